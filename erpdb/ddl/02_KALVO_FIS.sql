-- Schema KALVO_FIS: companies of the group and their fiscal data.

CREATE TABLE KALVO_FIS.EMPRESA (
  CODIGO_EMPRESA              NUMBER(4) NOT NULL,
  RAZAO_SOCIAL                VARCHAR2(100) NOT NULL,
  NOME_FANTASIA               VARCHAR2(60),
  CGC                         VARCHAR2(18),
  INSCRICAO_ESTADUAL          VARCHAR2(20),
  ENDERECO                    VARCHAR2(100),
  NUMERO                      VARCHAR2(10),
  COMPLEMENTO                 VARCHAR2(60),
  BAIRRO                      VARCHAR2(60),
  CIDADE                      VARCHAR2(60),
  CODIGO_MUNICIPIO            NUMBER(7),
  UF                          CHAR(2),
  CEP                         VARCHAR2(9),
  TELEFONE                    VARCHAR2(20),
  EMAIL                       VARCHAR2(100),
  ID_PAIS                     NUMBER(5),
  RAMO_ATIVIDADE              VARCHAR2(10),
  INCIDENCIA_TRIB_PIS_COFINS  NUMBER(1),
  DATA_CADASTRO               DATE,
  LOGOTIPO                    BLOB,
  CONSTRAINT PK_EMPRESA PRIMARY KEY (CODIGO_EMPRESA)
);
