-- Payable prints: what the payment receipts, the payment-history print and the read-only views
-- of the title read beyond the payables schema.

-- The company's phone as the receipts print it and its person type (J company, F person).
ALTER TABLE KALVO_FIS.EMPRESA ADD (
  FONE         VARCHAR2(20),
  TIPO_PESSOA  VARCHAR2(1)
);

-- The payee's address and phone, as the receipts print them.
ALTER TABLE KALVO_MAT.FORNECEDOR ADD (
  ENDERECO  VARCHAR2(100),
  NUMERO    VARCHAR2(10),
  CIDADE    VARCHAR2(60),
  FONE      VARCHAR2(20)
);
ALTER TABLE KALVO_FIN.CLIENTE ADD (
  ENDERECO  VARCHAR2(100),
  NUMERO    VARCHAR2(10),
  FONE      VARCHAR2(20)
);

-- Settlements of titles through invoices: the gross amount settled, as the receipts print it.
ALTER TABLE KALVO_FIN.PAGAMENTO_FATURA ADD (VALOR NUMBER(15,2));
CREATE INDEX KALVO_FIN.IX_PAGAMENTO_FATURA_TITULO ON KALVO_FIN.PAGAMENTO_FATURA (SEQUENCIAL_TITULO_PAGAR);

-- Settlements that were cancelled (TIPO P: payables; ID_DOCUMENTO the title), kept as history.
CREATE TABLE KALVO_FIN.HISTORICO_CANCELAMENTO_LIQUIDA (
  ID_HISTORICO_CANCELAMENTO  NUMBER(12) NOT NULL,
  TIPO                       VARCHAR2(1) NOT NULL,
  ID_DOCUMENTO               NUMBER(12) NOT NULL,
  DATA                       DATE,
  VALOR                      NUMBER(15,2),
  USUARIO                    VARCHAR2(30),
  DATA_CRIACAO               DATE,
  CONSTRAINT PK_HISTORICO_CANCELAMENTO_LIQ PRIMARY KEY (ID_HISTORICO_CANCELAMENTO)
);
CREATE INDEX KALVO_FIN.IX_HIST_CANCELAMENTO_LIQ_DOC ON KALVO_FIN.HISTORICO_CANCELAMENTO_LIQUIDA (TIPO, ID_DOCUMENTO);
