-- The cancellation dialogs: physical receptions of returned goods, the orders' shipping mode
-- and shipped batches, the product groups of similar products, the company's return rules and
-- what the CT-e cancellation records.

-- Receptions of goods; TIPO_RECEPCAO N a normal one, closed when DATA_ENCERRAMENTO is set. A
-- return reception names the outgoing invoice it received back.
CREATE TABLE KALVO_VEN.RECEPCAO_PRODUTO (
  ID_RECEPCAO_PRODUTO    NUMBER(10) NOT NULL,
  CODIGO_EMPRESA         NUMBER(4),
  TIPO_RECEPCAO          VARCHAR2(1),
  DATA_RECEPCAO          DATE,
  DATA_ENCERRAMENTO      DATE,
  SEQUENCIAL_NOTA_SAIDA  NUMBER(10),
  CONSTRAINT PK_RECEPCAO_PRODUTO PRIMARY KEY (ID_RECEPCAO_PRODUTO)
);
CREATE TABLE KALVO_VEN.ITEM_RECEPCAO_PRODUTO (
  ID_ITEM_RECEPCAO_PRODUTO  NUMBER(10) NOT NULL,
  ID_RECEPCAO_PRODUTO       NUMBER(10) NOT NULL,
  SEQUENCIAL_PRODUTO        NUMBER(10),
  QUANTIDADE                NUMBER(15,4),
  CONSTRAINT PK_ITEM_RECEPCAO_PRODUTO PRIMARY KEY (ID_ITEM_RECEPCAO_PRODUTO)
);

-- Sales orders: situation (A approved), company, customer and date.
ALTER TABLE KALVO_VEN.PEDIDO ADD (
  SITUACAO             VARCHAR2(1),
  CODIGO_EMPRESA       NUMBER(4),
  CODIGO_CLIENTE       NUMBER(8),
  DATA_EMISSAO         DATE
);
-- A shipment whose goods left (1).
ALTER TABLE KALVO_VEN.ROMANEIO ADD (EXPEDIDO NUMBER(1));
-- Order items: the quantity and MODO_EMBARQUE (L shipped through the bar-code reader).
ALTER TABLE KALVO_VEN.ITEM_PEDIDO ADD (
  QUANTIDADE     NUMBER(15,4),
  MODO_EMBARQUE  VARCHAR2(1)
);
CREATE INDEX KALVO_VEN.IX_ITEM_PEDIDO_PEDIDO ON KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_PEDIDO);
-- Groups of similar products: a product and the one it replaces.
CREATE TABLE KALVO_VEN.GRUPO_PRODUTO (
  ID_GRUPO_PRODUTO     NUMBER(10) NOT NULL,
  SEQUENCIAL_PRODUTO   NUMBER(10),
  PRODUTO_SUBSTITUIDO  NUMBER(10),
  CONSTRAINT PK_GRUPO_PRODUTO PRIMARY KEY (ID_GRUPO_PRODUTO)
);
-- A product shipped by its composition (1).
ALTER TABLE KALVO_VEN.PRODUTO ADD (ROMANEIO_COMPOSICAO NUMBER(1));
-- The customer's trade name.
ALTER TABLE KALVO_VEN.ENTIDADE ADD (FANTASIA VARCHAR2(60));

-- A cancelled sale whose goods came back needs a closed reception (1); the return reception is
-- made automatically (1).
ALTER TABLE KALVO_VEN.PARAMETROS ADD (
  EXIGE_RECEPCAO_CANCELAMENTO  NUMBER(1),
  REALIZA_RECEPCAO_AUTO        NUMBER(1)
);

-- The item of a return incident: the product returned.
ALTER TABLE KALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM ADD (SEQUENCIAL_PRODUTO NUMBER(10));

-- What the CT-e cancellation records (the observations come with the manager's dispatch).
ALTER TABLE KALVO_FIS.CTE ADD (
  JUSTIFICATIVA_CANCELAMENTO  VARCHAR2(255),
  DATA_CANCELAMENTO           DATE
);
