-- The freight letter's remaining data (driver documents, agreed freight, arrival weight and its
-- tolerance), the carrier that prints its letters without the issuer's header, the trips'
-- fuelling orders and the slaughter traceability of the orders' batches on the delivery receipt.

-- The issuing carrier's entity of a CT-e.
ALTER TABLE KALVO_FIS.CTE ADD (EMITENTE_ID_ENTIDADE NUMBER(10));

ALTER TABLE KALVO_FIS.CTE_CARTA_FRETE ADD (
  MOTORISTA_RG              VARCHAR2(20),
  MOTORISTA_FONE            VARCHAR2(20),
  MOTORISTA_CNH             VARCHAR2(20),
  MOTORISTA_VALIDADE_CNH    DATE,
  MOTORISTA_PIS             VARCHAR2(20),
  MOTORISTA_CIDADE          VARCHAR2(60),
  MOTORISTA_UF              VARCHAR2(2),
  VALOR_ACORDADO            NUMBER(15,2),
  QUANTIDADE_ENTREGUE       NUMBER(15,3),
  PERCENTUAL_TOLERANCIA     NUMBER(7,4),
  TIPO_TOLERANCIA           VARCHAR2(1)
);

-- The address and state registration of an entity (the subcontracted carrier of a letter).
ALTER TABLE KALVO_VEN.ENTIDADE ADD (
  ENDERECO            VARCHAR2(100),
  CIDADE              VARCHAR2(60),
  UF                  VARCHAR2(2),
  INSCRICAO_ESTADUAL  VARCHAR2(20)
);

-- The company's own carrier (its entity) and whether its freight letters leave the issuer's
-- header to the letters with a CIOT.
ALTER TABLE KALVO_VEN.PARAMETROS ADD (
  SEQUENCIAL_TRANSPORTADORA      NUMBER(10),
  RETIRAR_CABECALHO_CARTA_FRETE  NUMBER(1)
);

-- Fuelling orders of a trip at a supplier (a filling station): a quantity in litres or a full
-- tank; cancelled with date and user; SEQUENCIAL_NOTA_ENTRADA once its incoming invoice exists.
CREATE TABLE KALVO_FIS.CTE_VIAGEM_ABASTECIMENTO (
  ID_CTE_VIAGEM_ABASTECIMENTO  NUMBER(10) NOT NULL,
  ID_CTE_VIAGEM                NUMBER(10) NOT NULL,
  CODIGO_ORDEM_ABASTECIMENTO   NUMBER(10),
  ID_ENTIDADE_FORNECEDOR       NUMBER(10),
  FORNECEDOR_CIDADE            VARCHAR2(60),
  FORNECEDOR_UF                VARCHAR2(2),
  PLACA                        VARCHAR2(8),
  COMBUSTIVEL                  VARCHAR2(60),
  QUANTIDADE                   NUMBER(10,3),
  COMPLETAR_TANQUE             NUMBER(1),
  GESTOR                       VARCHAR2(100),
  DATA_CANCELAMENTO            DATE,
  USUARIO_CANCELAMENTO         VARCHAR2(30),
  SEQUENCIAL_NOTA_ENTRADA      NUMBER(10),
  CONSTRAINT PK_CTE_VIAGEM_ABASTECIMENTO PRIMARY KEY (ID_CTE_VIAGEM_ABASTECIMENTO)
);

-- The slaughter batch an order item's batch came from, with its unit value; the batch's
-- slaughter sequence and species.
ALTER TABLE KALVO_VEN.ITEM_PEDIDO_LOTE ADD (
  ID_LOTE_ABATE   NUMBER(10),
  VALOR_UNITARIO  NUMBER(15,4)
);
ALTER TABLE KALVO_PEC.LOTE_ABATE ADD (
  SEQUENCIA_ABATE  NUMBER(10),
  ESPECIE          VARCHAR2(40)
);
