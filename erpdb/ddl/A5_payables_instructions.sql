-- Payment instructions of payable titles: every column of an instruction row, its key sequence,
-- the electronic-payment item it was sent in, the banks' remittance layouts, the suppliers' PIX
-- keys and account type, the active flag of the entities' accounts, the INSS payment
-- parameters and the payee-document check setting.

-- The rest of an instruction's columns: the credited account, the payee, the bank slip and its
-- bar code, tax and FGTS collection data, the PIX key or QR code.
ALTER TABLE KALVO_FIN.TITULO_PAGAR_MODALIDADE ADD (
  RAZAO_SOCIAL_FAVORECIDO        VARCHAR2(100),
  TIPO_PESSOA_FAVORECIDO         VARCHAR2(1),
  CNPJ_CPF_FAVORECIDO            VARCHAR2(18),
  CODIGO_BANCO_FORNECEDOR        NUMBER(4),
  CODIGO_AGENCIA_FORNECEDOR      NUMBER(10),
  DIGITO_AGENCIA_FORNECEDOR      VARCHAR2(2),
  CONTA_CORRENTE_FORNECEDOR      NUMBER(20),
  DIGITO_CONTA_FORNECEDOR        VARCHAR2(2),
  TIPO_DOCUMENTO                 VARCHAR2(3),
  CAMPO_LIVRE                    VARCHAR2(25),
  FINALIDADE_DOC                 VARCHAR2(5),
  TIPO_CONTA                     VARCHAR2(2),
  INSTRUCAO                      VARCHAR2(200),
  CARTEIRA                       VARCHAR2(5),
  VALOR_DOCUMENTO                NUMBER(15,2),
  FATOR_VENCIMENTO               VARCHAR2(4),
  CODIGO_BANCO                   NUMBER(4),
  CODIGO_EMPRESA_LOCAL           VARCHAR2(10),
  DIGITO_CODIGO_BARRA            VARCHAR2(1),
  NOSSO_NUMERO                   VARCHAR2(20),
  HORA_CONSULTA_SALDO            DATE,
  CODIGO_COMPENSACAO             VARCHAR2(3),
  ID_PARAMETRO_PAGAMENTO_INSS    NUMBER(10),
  TIPO_CONTRIBUINTE              NUMBER(2),
  ID_CONTRIBUINTE                VARCHAR2(20),
  NOME_CONTRIBUINTE              VARCHAR2(100),
  CODIGO_RECEITA_TRIBUTO         VARCHAR2(10),
  NUMERO_REFERENCIA_TRIBUTO      VARCHAR2(20),
  CODIGO_DIVIDA_ATIVA            VARCHAR2(20),
  INSCRICAO_ESTADUAL             VARCHAR2(20),
  NUMERO_PARCELA_NOTIFICACAO     VARCHAR2(20),
  EXERCICIO                      VARCHAR2(4),
  RENAVAM                        VARCHAR2(20),
  UNIDADE_FEDERATIVA             VARCHAR2(2),
  CODIGO_MUNICIPIO               VARCHAR2(10),
  PLACA                          VARCHAR2(10),
  VALOR_RECEITA_BRUTA_ACUMULADA  NUMBER(15,2),
  PAGAMENTO_FGTS                 NUMBER(1),
  ID_FGTS                        VARCHAR2(20),
  NUMERO_LACRE_CONECT_SOCIAL     VARCHAR2(20),
  DIGITO_LACRE_CONECT_SOCIAL     VARCHAR2(2),
  CODIGO_FILIAL                  VARCHAR2(3),
  LINHA_DIGITAVEL_BOLETO         VARCHAR2(60),
  VALOR_HONORARIO                NUMBER(15,2),
  CODIGO_INDICE                  NUMBER(4),
  CODIGO_BARRA_BOLETO            VARCHAR2(48),
  VALOR_OUTRAS_ENTIDADES         NUMBER(15,2),
  ID_TIPO_CODBAR                 NUMBER(10),
  NOVO_RENAVAM                   VARCHAR2(20),
  CODIGO_RASTREAMENTO            VARCHAR2(30),
  RECONHECIMENTO_DIVIDA          VARCHAR2(2),
  CODIGO_MOTIVO_ALEGACAO         VARCHAR2(4),
  MOEDA                          VARCHAR2(1),
  DATA_VENCIMENTO_BOLETO         DATE,
  DATA_PAGAMENTO_BOLETO          DATE,
  RAZAO_SOCIAL_PAGADOR           VARCHAR2(100),
  TIPO_PESSOA_PAGADOR            VARCHAR2(1),
  CNPJ_CPF_PAGADOR               VARCHAR2(18),
  RAZAO_SOCIAL_SACADOR           VARCHAR2(100),
  TIPO_PESSOA_SACADOR            VARCHAR2(1),
  CNPJ_CPF_SACADOR               VARCHAR2(18),
  TIPO_CHAVE                     VARCHAR2(2),
  CHAVE_PIX                      VARCHAR2(100),
  PIX_QRCODE                     VARCHAR2(500),
  INDICATIVO_FORMA_PAGAMENTO     VARCHAR2(2),
  COMP_TIPO_SERVICO              VARCHAR2(5),
  FINALIDADE_TED                 VARCHAR2(5)
);
CREATE SEQUENCE KALVO_FIN.SQ_TITULO_PAGAR_MODALIDADE START WITH 5000;

-- The instruction an electronic-payment item paid (RETORNO O: paid, R: rejected by the bank).
ALTER TABLE KALVO_FIN.ITEM_PAGAMENTO_ELETRONICO ADD (ID_TITULO_PAGAR_MODALIDADE NUMBER(12));
CREATE INDEX KALVO_FIN.IX_ITEM_PAG_ELETRONICO_MODALID ON KALVO_FIN.ITEM_PAGAMENTO_ELETRONICO (ID_TITULO_PAGAR_MODALIDADE);

-- A bank's electronic-payment remittance layout ("CNAB 240", "CNAB 320", "CNAB 400", "CNAB 500",
-- "CNAB 600").
ALTER TABLE KALVO_FIN.BANCO ADD (LEIAUTE_PAGFOR VARCHAR2(10));

-- A supplier's PIX key with its type and the type of its account ("1" current, "2" savings).
ALTER TABLE KALVO_MAT.FORNECEDOR ADD (
  TIPO_CHAVE  VARCHAR2(2),
  CHAVE_PIX   VARCHAR2(100),
  TIPO_CONTA  VARCHAR2(2)
);

-- Whether an entity's account is in use (1 active).
ALTER TABLE KALVO_FIN.CONTA_CORRENTE_ENTIDADE ADD (ATIVA NUMBER(1));

-- INSS payment parameters of the payroll (payment codes of the social-security collection).
CREATE TABLE KALVO_RH.PARAMETRO_PAGAMENTO_INSS (
  ID_PARAMETRO_PAGAMENTO_INSS  NUMBER(10) NOT NULL,
  CODIGO                       NUMBER(6) NOT NULL,
  DESCRICAO                    VARCHAR2(500),
  CONSTRAINT PK_PARAMETRO_PAGAMENTO_INSS PRIMARY KEY (ID_PARAMETRO_PAGAMENTO_INSS)
);

-- 1: the payee's CNPJ or CPF of a payment instruction is checked before it is stored.
ALTER TABLE KALVO.CONFIG_KALVO ADD (VALIDAR_CNPJ_CPF NUMBER(1));
