-- Bar-code types of the banks and their layout fields: how the bar code or typeable line of a
-- slip paid through a bank is cut into the columns of a payment instruction.

-- One row per bar-code type of a bank; CODIGO_BARRA_PADRAO 1 marks the bank's default type.
CREATE TABLE KALVO_FIN.TIPO_CODBAR (
  ID_TIPO_CODBAR       NUMBER(10) NOT NULL,
  CODIGO_BANCO         NUMBER(4) NOT NULL,
  DESCRICAO            VARCHAR2(100),
  CODIGO_BARRA_PADRAO  NUMBER(1) DEFAULT 0,
  CONSTRAINT PK_TIPO_CODBAR PRIMARY KEY (ID_TIPO_CODBAR)
);
CREATE INDEX KALVO_FIN.IX_TIPO_CODBAR_BANCO ON KALVO_FIN.TIPO_CODBAR (CODIGO_BANCO);
CREATE SEQUENCE KALVO_FIN.SQ_TIPO_CODBAR START WITH 100;

-- One row per layout field of a type: the instruction column NOME_CAMPO receives the piece of
-- TAMANHO characters from POSICAO of the bar code (TIPO 0) or of the typeable line (TIPO 1).
CREATE TABLE KALVO_FIN.CONFIG_BOLETO (
  SEQUENCIAL_CONFIG_BOLETO  NUMBER(10) NOT NULL,
  CODIGO_BANCO              NUMBER(4),
  ID_TIPO_CODBAR            NUMBER(10),
  ORDEM                     NUMBER(4),
  DESCRICAO                 VARCHAR2(100),
  NOME_CAMPO                VARCHAR2(30),
  POSICAO                   NUMBER(4),
  TAMANHO                   NUMBER(4),
  TIPO                      NUMBER(1) DEFAULT 0,
  CONSTRAINT PK_CONFIG_BOLETO PRIMARY KEY (SEQUENCIAL_CONFIG_BOLETO)
);
CREATE INDEX KALVO_FIN.IX_CONFIG_BOLETO_TIPO ON KALVO_FIN.CONFIG_BOLETO (ID_TIPO_CODBAR, TIPO, ORDEM);
CREATE SEQUENCE KALVO_FIN.SQ_CONFIG_BOLETO START WITH 100;

-- The layout fields with the name of their kind.
CREATE VIEW KALVO_FIN.V_CONFIG_BOLETO AS
  SELECT C.SEQUENCIAL_CONFIG_BOLETO, C.CODIGO_BANCO, C.ID_TIPO_CODBAR, C.ORDEM, C.DESCRICAO, C.NOME_CAMPO,
         C.POSICAO, C.TAMANHO, C.TIPO,
         DECODE(C.TIPO, 1, 'Linha Digitável', 'Código Barra') DESCRICAO_TIPO
    FROM KALVO_FIN.CONFIG_BOLETO C;

-- The four 12-digit blocks of a collection code's typeable line, each with its check digit.
ALTER TABLE KALVO_FIN.TITULO_PAGAR_MODALIDADE ADD (
  LINHA_DIGITAVEL_BLOCO1  VARCHAR2(12),
  LINHA_DIGITAVEL_BLOCO2  VARCHAR2(12),
  LINHA_DIGITAVEL_BLOCO3  VARCHAR2(12),
  LINHA_DIGITAVEL_BLOCO4  VARCHAR2(12)
);
