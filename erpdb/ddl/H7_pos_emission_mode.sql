-- The emission mode of the points of sale and its log, the cash closings and the coupon's
-- cancellation protocol. PDV.TIPO_EMISSAO: the point of sale's emission-mode code (1 normal, 9
-- offline contingency); CONTINGENCIA_DATA: since when it is in contingency; ATIVO 1: in use;
-- MODO_INTEGRACAO: ONLINE (talks to the head office) or OFFLINE.
ALTER TABLE KALVO_PDV.PDV ADD (
  TIPO_EMISSAO       VARCHAR2(10),
  CONTINGENCIA_DATA  DATE,
  ATIVO              NUMBER(1) DEFAULT 1,
  MODO_INTEGRACAO    VARCHAR2(10) DEFAULT 'ONLINE'
);

-- When the coupon was made (the cash closings are compared with it) and the protocol of its
-- cancellation event.
ALTER TABLE KALVO_PDV.CUPOM ADD (
  CRIACAO_DATA            DATE,
  CANCELAMENTO_PROTOCOLO  VARCHAR2(60)
);

-- One row per change of the emission mode and active online point of sale of the company.
CREATE TABLE KALVO_PDV.PDV_LOG_TIPO_EMISSAO (
  ID_PDV_LOG_TIPO_EMISSAO  NUMBER(10) NOT NULL,
  SEQUENCIAL_PDV           NUMBER(10) NOT NULL,
  DATA                     DATE,
  MOTIVO                   VARCHAR2(4000),
  TIPO_EMISSAO             NUMBER(2),
  USUARIO                  VARCHAR2(30),
  ID_USUARIO               NUMBER(10),
  CONTINGENCIA_FORMA       VARCHAR2(20),
  CONSTRAINT PK_PDV_LOG_TIPO_EMISSAO PRIMARY KEY (ID_PDV_LOG_TIPO_EMISSAO)
);

-- The cash closings of a point of sale: its coupons made up to DATA_FECHAMENTO are closed.
CREATE TABLE KALVO_PDV.FECHAMENTO (
  ID_FECHAMENTO    NUMBER(10) NOT NULL,
  SEQUENCIAL_PDV   NUMBER(10) NOT NULL,
  DATA_FECHAMENTO  DATE NOT NULL,
  USUARIO          VARCHAR2(30),
  CONSTRAINT PK_PDV_FECHAMENTO PRIMARY KEY (ID_FECHAMENTO)
);

-- Drawn on by KALVO_PDV.SQ_PDV_LOG_TIPO_EMISSAO, the key the log is written with.
CREATE SEQUENCE KALVO_PDV.SQ_PDV_LOG_TIPO_EMISSAO_ID START WITH 1;
