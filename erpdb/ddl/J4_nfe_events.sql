-- The events the tax authority or the e-document manager server recorded for an NF-e
-- (cancellation, correction letters, ...), as the NF-e events query stores them. HANDLE_EDOC is
-- the manager server's handle of the event (empty for events read from the tax authority);
-- XML the event's XML (the whole consult reply for those).
CREATE TABLE KALVO_NFE.NOTA_FISCAL_EVENTOS (
  ID_NOTA_FISCAL_EVENTOS  NUMBER(10) NOT NULL,
  ID_NOTA_FISCAL          NUMBER(10) NOT NULL,
  HANDLE_EDOC             NUMBER(15),
  DATA_HORA               DATE,
  TIPO                    VARCHAR2(100),
  PROTOCOLO               VARCHAR2(30),
  SITUACAO                VARCHAR2(10),
  MOTIVO                  VARCHAR2(500),
  XML                     BLOB,
  CONSTRAINT PK_NOTA_FISCAL_EVENTOS PRIMARY KEY (ID_NOTA_FISCAL_EVENTOS)
);
CREATE INDEX KALVO_NFE.IX_NOTA_FISCAL_EVENTOS_NF ON KALVO_NFE.NOTA_FISCAL_EVENTOS (ID_NOTA_FISCAL);
CREATE SEQUENCE KALVO_NFE.SQ_NOTA_FISCAL_EVENTOS START WITH 1;

-- The company's session with the e-document manager server's query service (the events query).
ALTER TABLE KALVO_NFE.PARAMETROS ADD (
  XML_HOST     VARCHAR2(100),
  XML_PORTA    NUMBER(5),
  XML_GRUPO    VARCHAR2(60),
  XML_USUARIO  VARCHAR2(60),
  XML_SENHA    VARCHAR2(100)
);

-- One changed value of an incoming invoice: the table and column, the value before and after.
ALTER TABLE KALVO_MAT.HISTORICO_ALTERACAO_NF_ENTRADA ADD (
  NOME_TABELA     VARCHAR2(30),
  NOME_CAMPO      VARCHAR2(30),
  VALOR_ANTERIOR  VARCHAR2(4000),
  VALOR_NOVO      VARCHAR2(4000)
);
