-- The cost distribution of a payable title as its tab and row dialog use it: the rows hold the
-- commitment code as the commitment register keeps it (text: under the unified chart it is the
-- account's code), the commitment parameters are keyed the same way, and the accounting
-- histories a row may name.
ALTER TABLE KALVO_FIN.CUSTO_TITULO_PAGAR MODIFY (CODIGO_EMPENHO VARCHAR2(30));
ALTER TABLE KALVO_FIN.PARAMETROS_EMPENHO MODIFY (CODIGO_EMPENHO VARCHAR2(30));

-- Accounting histories (the typed code, the key the rows keep, the text).
CREATE TABLE KALVO_FIS.HISTORICO (
  ID_HISTORICO      NUMBER(10) NOT NULL,
  CODIGO_HISTORICO  NUMBER(10) NOT NULL,
  DESCRICAO         VARCHAR2(200),
  CONSTRAINT PK_HISTORICO PRIMARY KEY (ID_HISTORICO)
);
CREATE UNIQUE INDEX KALVO_FIS.UK_HISTORICO_CODIGO ON KALVO_FIS.HISTORICO (CODIGO_HISTORICO);
