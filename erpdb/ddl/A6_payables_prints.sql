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

-- A payment's own note, printed on the receipts.
ALTER TABLE KALVO_FIN.PAGAMENTO_TITULO ADD (OBSERVACAO VARCHAR2(500));

-- Settlements of titles through invoices (several titles paid at once); VALOR_LIQUIDO is what
-- was paid, in the title's currency.
CREATE TABLE KALVO_FIN.PAGAMENTO_FATURA (
  ID_PAGAMENTO_FATURA      NUMBER(12) NOT NULL,
  SEQUENCIAL_TITULO_PAGAR  NUMBER(12) NOT NULL,
  CODIGO_TIPO_BAIXA        NUMBER(4),
  DATA                     DATE NOT NULL,
  VALOR                    NUMBER(15,2),
  VALOR_LIQUIDO            NUMBER(15,2),
  OBSERVACAO               VARCHAR2(500),
  USUARIO                  VARCHAR2(30),
  CONSTRAINT PK_PAGAMENTO_FATURA PRIMARY KEY (ID_PAGAMENTO_FATURA)
);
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
