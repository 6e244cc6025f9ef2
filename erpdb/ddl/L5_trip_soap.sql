-- The SOAP trip service (layout "R") and the risk-management requests (layout "A"): the company's
-- service settings, the manifest's departure, operation type, region, weighing and copies of the
-- exchanged envelopes, the transport operation types with their risk-management code, the
-- vehicles' trackers, and what the trip builder reads of invoices, items, batches, packaging,
-- representatives, regions and weighings.

-- WEB_SERVICE_SENHA: the trip service's password, read only to be sent.
ALTER TABLE KALVO_VEN.PARAMETROS ADD (
  WEB_SERVICE_URL         VARCHAR2(400),
  WEB_SERVICE_USUARIO     VARCHAR2(100),
  WEB_SERVICE_SENHA       VARCHAR2(100),
  WEB_SERVICE_HOST        VARCHAR2(200),
  CODIGO_CANCELAMENTO     VARCHAR2(20),
  CAMINHO_EXPORTACAO_XML  VARCHAR2(255),
  TIPO_MONITORAMENTO      VARCHAR2(20),
  TEMPERATURA_MINIMA      NUMBER(5),
  TEMPERATURA_MAXIMA      NUMBER(5)
);

-- STATUS_MONITORAMENTO holds the trip service's letters too ("P", "A", "C", "M").
ALTER TABLE KALVO_VEN.ROMANEIO ADD (
  XML_ENVIO_MONITORAMENTO      CLOB,
  XML_RETORNO_MONITORAMENTO    CLOB,
  DATA_ENVIO_MONITORAMENTO     DATE,
  USUARIO_ENVIO_MONITORAMENTO  VARCHAR2(30),
  DATA_CANCELAMENTO_MONI       DATE,
  USUARIO_CANCELAMENTO_MONI    VARCHAR2(30),
  HORARIO_SAIDA                DATE,
  OBSERVACOES                  VARCHAR2(2000),
  ID_TIPO_OPERACAO_TRANSP      NUMBER(6),
  SEQUENCIAL_REGIAO_VENDA      NUMBER(6),
  ID_PESAGEM                   NUMBER(10)
);

CREATE TABLE KALVO_VEN.TIPO_OPERACAO_TRANSP (
  ID_TIPO_OPERACAO_TRANSP      NUMBER(6) NOT NULL,
  DESCRICAO                    VARCHAR2(60),
  CODIGO_INTEGRACAO_APISULLOG  NUMBER(5),
  CONSTRAINT PK_TIPO_OPERACAO_TRANSP PRIMARY KEY (ID_TIPO_OPERACAO_TRANSP)
);

-- The tracker of a vehicle: its number, maker and communication type at the risk-management service.
ALTER TABLE KALVO_FRO.EQUIPAMENTO ADD (
  RASTREADOR           VARCHAR2(30),
  ID_FABRICANTE        NUMBER(10),
  ID_TIPO_COMUNICACAO  NUMBER(3)
);

ALTER TABLE KALVO_VEN.ENTIDADE ADD (FONE VARCHAR2(20));

ALTER TABLE KALVO_FIN.LOCAL_ENTREGA ADD (CODIGO_LOCAL VARCHAR2(20));

ALTER TABLE KALVO_FIN.REPRESENTANTE ADD (
  RAZAO_SOCIAL  VARCHAR2(100),
  FONE          VARCHAR2(20),
  E_MAIL        VARCHAR2(200)
);

CREATE TABLE KALVO_FIN.REGIAO_VENDA (
  SEQUENCIAL_REGIAO_VENDA  NUMBER(6) NOT NULL,
  NOME                     VARCHAR2(60),
  CONSTRAINT PK_REGIAO_VENDA PRIMARY KEY (SEQUENCIAL_REGIAO_VENDA)
);

-- The weighing of a manifest's truck.
CREATE TABLE KALVO_PEC.PESAGEM (
  ID_PESAGEM  NUMBER(10) NOT NULL,
  PESO_BRUTO  NUMBER(15,3),
  PESO_TARA   NUMBER(15,3),
  CONSTRAINT PK_PESAGEM PRIMARY KEY (ID_PESAGEM)
);

ALTER TABLE KALVO_MAT.NOTA_SAIDA ADD (
  SERIE                   VARCHAR2(3),
  DATA_SAIDA              DATE,
  OBSERVACOES_ADICIONAIS  VARCHAR2(4000)
);

-- The product lines of an outgoing invoice: unit price, weight and unit.
ALTER TABLE KALVO_VEN.ITEM_SAIDA_PRODUTO ADD (
  VALOR_UNITARIO         NUMBER(15,4),
  PESO                   NUMBER(15,3),
  CODIGO_UNIDADE_MEDIDA  VARCHAR2(6)
);

-- Packagings and what the gross weight of a shipped item adds to its weighed quantity: the
-- product's units per package, unit and collective packaging weights, production tare, its
-- packaging and classification ('CCO' adds nothing).
CREATE TABLE KALVO_VEN.EMBALAGEM (
  ID_EMBALAGEM  NUMBER(10) NOT NULL,
  DESCRICAO     VARCHAR2(60),
  PESO          NUMBER(15,4),
  CONSTRAINT PK_EMBALAGEM PRIMARY KEY (ID_EMBALAGEM)
);

ALTER TABLE KALVO_VEN.PRODUTO ADD (
  QUANTIDADE_EMBALAGEM      NUMBER(10,3),
  PESO_EMBALAGEM_UNITARIA   NUMBER(15,4),
  PESO_EMBALAGEM_COLETIVA   NUMBER(15,4),
  TARA_PRODUCAO             NUMBER(15,4),
  TIPO_CLASSIFICACAO        VARCHAR2(3),
  ID_EMBALAGEM              NUMBER(10)
);

-- MODO_EMBARQUE 'B': shipped by its gross quantity.
ALTER TABLE KALVO_VEN.ITEM_PEDIDO ADD (
  QUANTIDADE_BRUTA     NUMBER(15,4),
  QUANTIDADE_FATURADA  NUMBER(15,4)
);

-- The batches an order item ships: production and expiry dates and tare of each batch entry.
ALTER TABLE KALVO_VEN.ITEM_PEDIDO_LOTE ADD (ID_LOTE_ENTRADA NUMBER(12));

ALTER TABLE KALVO_PCP.LOTE_ENTRADA ADD (
  DATA_PRODUCAO  DATE,
  DATA_VALIDADE  DATE,
  TARA_TOTAL     NUMBER(15,3)
);
