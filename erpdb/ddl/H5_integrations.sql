-- Integrations: the batch items' weight and warehouse, which the product reclassification of a
-- shipment sums and sends.
ALTER TABLE KALVO_VEN.ITEM_PEDIDO_LOTE ADD (
  PESO                 NUMBER(15,3),
  CODIGO_ALMOXARIFADO  NUMBER(6)
);
