-- What a payable title is worth and what was paid on it: the payment details of the bank
-- payments, invoice settlements (approved and awaiting approval) with the return notes they
-- offset, reversed payments, currency conversions of titles, supplier advances with their
-- refunds through receivables, and the trip advances an advance title may belong to.

-- The second foreign currency and whether payments are summed by the international payment
-- currency (1) or by the title's foreign currencies (0).
ALTER TABLE KALVO.CONFIG_KALVO ADD (
  MOEDA_ESTRANGEIRA2           NUMBER(4),
  CONTA_MOEDA_INTERNACIONAL    NUMBER(1)
);

-- A payment's amounts: charges and reductions in two parts each, gross and net amounts, the
-- currency and rate it was paid in, its note, when it was entered and the payment instruction
-- it settled (empty for a payment made outside the instructions).
ALTER TABLE KALVO_FIN.PAGAMENTO_TITULO ADD (
  ACRESCIMO1                   NUMBER(15,2),
  ACRESCIMO2                   NUMBER(15,2),
  DESCONTO1                    NUMBER(15,2),
  DESCONTO2                    NUMBER(15,2),
  VALOR_BRUTO                  NUMBER(15,2),
  VALOR_LIQUIDO                NUMBER(15,2),
  MOEDA_PAGAMENTO              NUMBER(4),
  VALOR_COTACAO                NUMBER(18,8),
  OBSERVACAO                   VARCHAR2(500),
  DATA_CRIACAO                 DATE,
  ID_TITULO_PAGAR_MODALIDADE   NUMBER(12)
);

-- A bank movement's situation (C reconciled), who entered it and when.
ALTER TABLE KALVO_FIN.MOVIMENTO_BANCARIO ADD (
  SITUACAO                     VARCHAR2(1),
  USUARIO                      VARCHAR2(30),
  DATA_CRIACAO                 DATE
);

-- A title settled through an invoice (a grouping title): the invoice title, the amounts and
-- where the settlement came from (LTP payables, LTR receivables).
CREATE TABLE KALVO_FIN.PAGAMENTO_FATURA (
  ID_PAGAMENTO_FATURA          NUMBER(12) NOT NULL,
  SEQUENCIAL_TITULO_PAGAR      NUMBER(12) NOT NULL,
  SEQUENCIAL_TITULO_FATURA     NUMBER(12),
  DATA                         DATE NOT NULL,
  CODIGO_TIPO_BAIXA            NUMBER(4),
  USUARIO                      VARCHAR2(30),
  DATA_CRIACAO                 DATE,
  ACRESCIMOS                   NUMBER(15,2),
  DESCONTOS                    NUMBER(15,2),
  VALOR_BRUTO                  NUMBER(15,2),
  VALOR_LIQUIDO                NUMBER(15,2),
  OBSERVACAO                   VARCHAR2(500),
  ORIGEM_LANCAMENTO            VARCHAR2(3),
  CONSTRAINT PK_PAGAMENTO_FATURA PRIMARY KEY (ID_PAGAMENTO_FATURA)
);

-- Invoice settlements waiting for their approval (SITUACAO P pending, A approved, R refused).
CREATE TABLE KALVO_GER.PAGAMENTO_FATURA_WF (
  ID_PAGAMENTO_FATURA_WF       NUMBER(12) NOT NULL,
  SEQUENCIAL_TITULO_PAGAR      NUMBER(12) NOT NULL,
  SEQUENCIAL_TITULO_FATURA     NUMBER(12),
  DATA                         DATE NOT NULL,
  CODIGO_TIPO_BAIXA            NUMBER(4),
  USUARIO                      VARCHAR2(30),
  DATA_CRIACAO                 DATE,
  ACRESCIMOS                   NUMBER(15,2),
  DESCONTOS                    NUMBER(15,2),
  VALOR_BRUTO                  NUMBER(15,2),
  VALOR_LIQUIDO                NUMBER(15,2),
  OBSERVACAO                   VARCHAR2(500),
  SITUACAO                     VARCHAR2(1),
  CONSTRAINT PK_PAGAMENTO_FATURA_WF PRIMARY KEY (ID_PAGAMENTO_FATURA_WF)
);

-- A return note sent to a supplier, and the invoice settlements it offset.
CREATE TABLE KALVO_MAT.NOTA_DEVOLUCAO (
  SEQUENCIAL_NOTA_DEVOLUCAO    NUMBER(10) NOT NULL,
  NUMERO_NOTA                  NUMBER(10),
  CODIGO_FORNECEDOR            NUMBER(10),
  DATA_EMISSAO                 DATE,
  VALOR_TOTAL                  NUMBER(15,2),
  CONSTRAINT PK_NOTA_DEVOLUCAO PRIMARY KEY (SEQUENCIAL_NOTA_DEVOLUCAO)
);
CREATE TABLE KALVO_MAT.NOTA_DEVOLUCAO_ABATIMENTO (
  ID_NOTA_DEVOLUCAO_ABATIMENTO NUMBER(12) NOT NULL,
  SEQUENCIAL_NOTA_DEVOLUCAO    NUMBER(10) NOT NULL,
  ID_PAGAMENTO_FATURA          NUMBER(12) NOT NULL,
  VALOR                        NUMBER(15,2),
  CONSTRAINT PK_NOTA_DEVOLUCAO_ABATIMENTO PRIMARY KEY (ID_NOTA_DEVOLUCAO_ABATIMENTO)
);

-- A reversal: the movement reversed and the movement the reversal generated.
CREATE TABLE KALVO_FIN.ESTORNO_PAGAMENTO (
  ID_ESTORNO_PAGAMENTO         NUMBER(12) NOT NULL,
  SEQUENCIAL_MOVIMENTO_ESTORNADO NUMBER(12) NOT NULL,
  SEQUENCIAL_MOVIMENTO_ESTORNO NUMBER(12),
  DATA                         DATE NOT NULL,
  USUARIO                      VARCHAR2(30),
  DATA_CRIACAO                 DATE,
  OBSERVACAO                   VARCHAR2(500),
  CONSTRAINT PK_ESTORNO_PAGAMENTO PRIMARY KEY (ID_ESTORNO_PAGAMENTO)
);
-- The title payments a reversal undid, as they were.
CREATE TABLE KALVO_FIN.ESTORNO_PAGAMENTO_TITULO (
  ID_ESTORNO_PAGAMENTO_TITULO  NUMBER(12) NOT NULL,
  ID_ESTORNO_PAGAMENTO         NUMBER(12) NOT NULL,
  SEQUENCIAL_TITULO_PAGAR      NUMBER(12) NOT NULL,
  DATA                         DATE NOT NULL,
  CODIGO_TIPO_BAIXA            NUMBER(4),
  ACRESCIMO1                   NUMBER(15,2),
  ACRESCIMO2                   NUMBER(15,2),
  DESCONTO1                    NUMBER(15,2),
  DESCONTO2                    NUMBER(15,2),
  VALOR_BRUTO                  NUMBER(15,2),
  VALOR_LIQUIDO                NUMBER(15,2),
  MOEDA_PAGAMENTO              NUMBER(4),
  VALOR_COTACAO                NUMBER(18,8),
  OBSERVACAO                   VARCHAR2(500),
  CONSTRAINT PK_ESTORNO_PAGAMENTO_TITULO PRIMARY KEY (ID_ESTORNO_PAGAMENTO_TITULO)
);

-- A currency conversion of titles (its items are in ITEM_CONVERSAO_PAGAR).
CREATE TABLE KALVO_FIN.CONVERSAO_TITULO_PAGAR (
  SEQUENCIAL_CONVERSAO         NUMBER(10) NOT NULL,
  CODIGO_EMPRESA               NUMBER(4) NOT NULL,
  DATA                         DATE,
  CONSTRAINT PK_CONVERSAO_TITULO_PAGAR PRIMARY KEY (SEQUENCIAL_CONVERSAO)
);

-- A receivable title (only what the advance refunds read).
CREATE TABLE KALVO_FIN.TITULO_RECEBER (
  SEQUENCIAL_TITULO_RECEBER    NUMBER(12) NOT NULL,
  CODIGO_EMPRESA               NUMBER(4),
  NUMERO_TITULO                VARCHAR2(30),
  DATA_EMISSAO                 DATE,
  DATA_VENCIMENTO              DATE,
  VALOR                        NUMBER(15,2),
  VALOR_RECEBIDO               NUMBER(15,2),
  DATA_BAIXA                   DATE,
  CONSTRAINT PK_TITULO_RECEBER PRIMARY KEY (SEQUENCIAL_TITULO_RECEBER)
);

-- A supplier advance and the receivables raised to refund it.
CREATE TABLE KALVO_FIN.ADIANTAMENTO_FORNECEDOR (
  ID_ADIANTAMENTO_FORNECEDOR   NUMBER(12) NOT NULL,
  SEQUENCIAL_TITULO_PAGAR      NUMBER(12),
  CODIGO_FORNECEDOR            NUMBER(10),
  VALOR_ADIANTAMENTO           NUMBER(15,2),
  DATA                         DATE,
  CONSTRAINT PK_ADIANTAMENTO_FORNECEDOR PRIMARY KEY (ID_ADIANTAMENTO_FORNECEDOR)
);
CREATE TABLE KALVO_FIN.ADIANTAMENTO_RESARCIMENTO (
  ID_ADIANTAMENTO_RESARCIMENTO NUMBER(12) NOT NULL,
  ID_ADIANTAMENTO_FORNECEDOR   NUMBER(12) NOT NULL,
  SEQUENCIAL_TITULO_RECEBER    NUMBER(12) NOT NULL,
  CONSTRAINT PK_ADIANTAMENTO_RESARCIMENTO PRIMARY KEY (ID_ADIANTAMENTO_RESARCIMENTO)
);

-- A trip advance paid through a payable title.
CREATE TABLE KALVO_VEN.ADIANTAMENTO_VIAGEM (
  ID_ADIANTAMENTO_VIAGEM       NUMBER(12) NOT NULL,
  SEQUENCIAL_TITULO_PAGAR      NUMBER(12),
  DATA                         DATE,
  VALOR                        NUMBER(15,2),
  CONSTRAINT PK_ADIANTAMENTO_VIAGEM PRIMARY KEY (ID_ADIANTAMENTO_VIAGEM)
);
