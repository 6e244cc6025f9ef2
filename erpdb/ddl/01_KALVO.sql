-- Schema KALVO: session hand-over, installation settings, IN-list table, audit log, permissions.

-- Rows the host leaves for the library ("*BDE*" + parameter name), read in N_VALUE order.
CREATE TABLE KALVO.KALVO_SESSION (
  NAME     VARCHAR2(100) NOT NULL,
  C_VALUE  VARCHAR2(4000),
  N_VALUE  NUMBER
);

-- Installation settings: one row, one column per setting.
-- ATIVA_LOG_AUDITORIA: 0 writes the audit log, anything else (or null) does not.
CREATE TABLE KALVO.CONFIG_KALVO (
  ATIVA_LOG_AUDITORIA  NUMBER(1),
  CODIGO_PAIS_EMPRESA  NUMBER(5),
  CALCULO_FATURAMENTO  VARCHAR2(20)
);

-- Values of one selection (CHAVE), each in the column of its type; read as sub-selects.
CREATE TABLE KALVO.CLAUSULA_IN (
  CHAVE     NUMBER(10) NOT NULL,
  NUMERO    NUMBER,
  CARACTER  VARCHAR2(4000),
  DATA      DATE
);

CREATE INDEX KALVO.IX_CLAUSULA_IN_CHAVE ON KALVO.CLAUSULA_IN (CHAVE);

-- Audit log of user actions.
CREATE TABLE KALVO.LOG_KALVO (
  USUARIO     VARCHAR2(30),
  DATA        DATE,
  FORM        VARCHAR2(100),
  ACTION      VARCHAR2(100),
  OBSERVACAO  VARCHAR2(4000)
);

-- The installation (its name is the least NAME).
CREATE TABLE KALVO.PARAMETERS (
  NAME  VARCHAR2(60) NOT NULL,
  CONSTRAINT PK_PARAMETERS PRIMARY KEY (NAME)
);

-- Companies each database user may work on; the schema owner may work on all.
CREATE TABLE KALVO.USUARIO_EMPRESA (
  USUARIO         VARCHAR2(30) NOT NULL,
  CODIGO_EMPRESA  NUMBER(4) NOT NULL,
  CONSTRAINT PK_USUARIO_EMPRESA PRIMARY KEY (USUARIO, CODIGO_EMPRESA)
);

-- The companies of KALVO_FIS.EMPRESA the current user may work on.
CREATE VIEW KALVO.EMPRESAS_PERMITIDAS AS
  SELECT E.CODIGO_EMPRESA, E.RAZAO_SOCIAL
    FROM KALVO_FIS.EMPRESA E
   WHERE KALVO.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1;
