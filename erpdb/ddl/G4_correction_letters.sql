-- Correction letters (the NF-e event 110110) of the two correction-letter screens: the letter's
-- text as typed, its event sequence and protocol, the registered event's XML and its last
-- e-mail; the company's mail settings and the component back-end's SMTP account. The NF-e's
-- state is the tax-authority code its access key begins with.

ALTER TABLE KALVO_NFE.NOTA_FISCAL_CCE ADD (
  TEXTO_CORRECAO        VARCHAR2(1000),
  SEQUENCIAL_EVENTO     NUMBER(3),
  DATA_REGISTRO_EVENTO  DATE,
  XML                   CLOB,
  NUMERO_PROTOCOLO      VARCHAR2(30),
  DATA_ULTIMO_EMAIL     DATE,
  USUARIO_ULTIMO_EMAIL  VARCHAR2(30),
  DATA_CRIACAO          DATE DEFAULT SYSDATE,
  USUARIO_CRIACAO       VARCHAR2(30) DEFAULT USER
);
CREATE SEQUENCE KALVO_NFE.SQ_NOTA_FISCAL_CCE START WITH 100;

-- The company's outgoing invoicing mail account and its server.
ALTER TABLE KALVO_FIS.EMPRESA ADD (
  MAIL_FATURAMENTO_SAIDA          VARCHAR2(100),
  SMTP                            VARCHAR2(100),
  SENHA_FATURAMENTO               VARCHAR2(100),
  PORTA                           NUMBER(5),
  UTILIZA_AUTENTICACAO_SERVIDOR   NUMBER(1),
  POSSUI_CONEXAO_SEGURA_SSL       NUMBER(1),
  POSSUI_CONEXAO_SEGURA_TLS       NUMBER(1)
);

-- The SMTP account the NF-e component mails the recipients' XML with is the company's (component
-- screen's file).
