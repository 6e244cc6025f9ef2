-- Retail coupons issued through the e-document manager server as NFC-e (model 65) or as NF-e
-- (model 55): the point of sale's Manager session and layout versions, the coupon's situation,
-- texts and logs, the cancellation, the tax values of its items, its receipts with the card
-- operators and terminal operations, and the look-ups the TX2 text reads.

-- The Manager session of the company's points of sale (as on the e-document parameters), the
-- layout versions of the NFC-e and of the NF-e issued from a coupon, and the responsible technician.
ALTER TABLE KALVO_PDV.PARAMETROS ADD (
  EDOC_USUARIO               VARCHAR2(60),
  EDOC_HOST                  VARCHAR2(100),
  EDOC_PORTA                 NUMBER(5),
  EDOC_GRUPO                 VARCHAR2(60),
  EDOC_SENHA                 VARCHAR2(100),
  EDOC_SERIE_SCAN            VARCHAR2(10),
  EDOC_MOTIVOS_CONTINGENCIA  VARCHAR2(4000),
  EDOC_DELIMITADOR           VARCHAR2(10),
  VERSAO_XML_NFCE            VARCHAR2(10),
  VERSAO_XML                 VARCHAR2(10),
  IMPRESSORAS_EDOC           VARCHAR2(4000),
  CNPJ_RESP_TECNICO          VARCHAR2(18),
  NOME_RESP_TECNICO          VARCHAR2(60),
  EMAIL_RESP_TECNICO         VARCHAR2(100),
  FONE_RESP_TECNICO          VARCHAR2(20)
);

-- The printing and contingency settings of one point of sale. FORMA_IMPRESSAO: E the Manager's
-- printer, P the print manager, L a local PDF. TIPO_EMISSAO_CONTINGENCIA: the offline mode (9
-- when null or 0).
ALTER TABLE KALVO_PDV.PDV ADD (
  NFCE_IMPRESSORA            VARCHAR2(100),
  FORMA_IMPRESSAO            VARCHAR2(1),
  SERIE_NOTA                 VARCHAR2(10),
  CONTINGENCIA_FORMA         VARCHAR2(20),
  TIPO_EMISSAO_CONTINGENCIA  NUMBER(1),
  CONTINGENCIA_MOTIVO        VARCHAR2(255)
);

-- The issuer as the coupon's TX2 names it. REGIME_TRIBUTARIO: the CRT (1 simples nacional).
ALTER TABLE KALVO_PDV.EMPRESA ADD (
  CGC                VARCHAR2(18),
  NOME_FANTASIA      VARCHAR2(60),
  ENDERECO           VARCHAR2(100),
  NUMERO             VARCHAR2(10),
  BAIRRO             VARCHAR2(60),
  CIDADE             VARCHAR2(60),
  UF                 VARCHAR2(2),
  CEP                VARCHAR2(9),
  FONE               VARCHAR2(20),
  REGIME_TRIBUTARIO  NUMBER(1)
);

CREATE TABLE KALVO_PDV.PARAMETROS_VENDA (
  CODIGO_EMPRESA  NUMBER(4) NOT NULL,
  SERIE_NFE       VARCHAR2(10),
  CONSTRAINT PK_PDV_PARAMETROS_VENDA PRIMARY KEY (CODIGO_EMPRESA)
);

-- NAO_CONTRIBUINTE_ICMS 1: the entity pays no ICMS.
CREATE TABLE KALVO_PDV.ENTIDADE (
  ID_ENTIDADE            NUMBER(10) NOT NULL,
  CPF_CNPJ               VARCHAR2(18),
  NAO_CONTRIBUINTE_ICMS  NUMBER(1),
  CONSTRAINT PK_PDV_ENTIDADE PRIMARY KEY (ID_ENTIDADE)
);

-- TIPO_PESSOA: F person, J company, E foreign.
ALTER TABLE KALVO_PDV.CLIENTE ADD (
  RAZAO_SOCIAL        VARCHAR2(100),
  CIDADE              VARCHAR2(60),
  FONE                VARCHAR2(20),
  SUFRAMA             VARCHAR2(20),
  INSCRICAO_ESTADUAL  VARCHAR2(20),
  TIPO_PESSOA         VARCHAR2(1),
  ID_ENTIDADE         NUMBER(10)
);

ALTER TABLE KALVO_PDV.PROPRIEDADE_RURAL ADD (
  CNPJ_PROPRIEDADE  VARCHAR2(18),
  TELEFONE          VARCHAR2(20)
);

-- The order category's marketplace: UTILIZA_INTERMEDIADOR 1 when the sale came through one.
CREATE TABLE KALVO_PDV.CATEGORIA_PEDIDO (
  SEQUENCIAL_CATEGORIA_PEDIDO  NUMBER(10) NOT NULL,
  DESCRICAO                    VARCHAR2(60),
  UTILIZA_INTERMEDIADOR        NUMBER(1),
  CNPJ_INTERMEDIADOR           VARCHAR2(18),
  IDENTIFICACAO_PERFIL         VARCHAR2(60),
  CONSTRAINT PK_PDV_CATEGORIA_PEDIDO PRIMARY KEY (SEQUENCIAL_CATEGORIA_PEDIDO)
);

CREATE TABLE KALVO_PDV.MODELO_DOCUMENTO_EFD (
  ID_MODELO_DOCUMENTO_EFD  NUMBER(10) NOT NULL,
  CODIGO                   VARCHAR2(2),
  DESCRICAO                VARCHAR2(60),
  CONSTRAINT PK_PDV_MODELO_DOCUMENTO_EFD PRIMARY KEY (ID_MODELO_DOCUMENTO_EFD)
);

CREATE TABLE KALVO_PDV.NATUREZA_OPERACAO (
  CODIGO_NATUREZA_OPERACAO  NUMBER(4) NOT NULL,
  DESCRICAO                 VARCHAR2(100),
  CONSTRAINT PK_PDV_NATUREZA_OPERACAO PRIMARY KEY (CODIGO_NATUREZA_OPERACAO)
);

CREATE TABLE KALVO_PDV.CLASSIFICACAO_FISCAL (
  ID_CLASSIFICACAO_FISCAL  NUMBER(10) NOT NULL,
  CODIGO_NCM               VARCHAR2(10),
  CODIGO_CEST              VARCHAR2(9),
  CONSTRAINT PK_PDV_CLASSIFICACAO_FISCAL PRIMARY KEY (ID_CLASSIFICACAO_FISCAL)
);

CREATE TABLE KALVO_PDV.PRODUTO (
  CODIGO_PRODUTO           VARCHAR2(20) NOT NULL,
  DESCRICAO                VARCHAR2(120),
  CODIGO_UNIDADE_MEDIDA    VARCHAR2(6),
  ID_CLASSIFICACAO_FISCAL  NUMBER(10),
  CONSTRAINT PK_PDV_PRODUTO PRIMARY KEY (CODIGO_PRODUTO)
);

-- The coupon as the Manager issues it. SITUACAO: D typing, P processing, A authorized, G denied,
-- C cancelled, B not transmitted, I (the point of sale's own). TIPO_NOTA: NFCE or NFE.
-- LOG_OPERACAO_VENDA: the coupon log as rich text; LOG_OPERACAO_ENVIO: the last line logged
-- without a buffer. SITUACAO_WS_OFFLINE P: the cancellation still to reach the head office.
ALTER TABLE KALVO_PDV.CUPOM ADD (
  ID_TRANSMITIDO                 NUMBER(10),
  NUMERO_PROTOCOLO               VARCHAR2(60),
  XML_SEFAZ                      CLOB,
  RETORNO_SEFAZ                  CLOB,
  LOG_OPERACAO_VENDA             CLOB,
  LOG_OPERACAO_ENVIO             VARCHAR2(4000),
  RESOLVER_CONTINGENCIA_OFFLINE  NUMBER(1),
  SITUACAO_CUPOM_IGNORADO        VARCHAR2(1),
  CANCELAMENTO_DATA              DATE,
  CANCELAMENTO_MOTIVO            VARCHAR2(255),
  CANCELAMENTO_USER              VARCHAR2(30),
  SITUACAO_WS_OFFLINE            VARCHAR2(1),
  SENHA_CHAVE_ACESSO             VARCHAR2(8),
  CODIGO_MODELO_DOCUMENTO        VARCHAR2(2),
  ID_MODELO_DOCUMENTO_EFD        NUMBER(10),
  SERIE                          VARCHAR2(10),
  TIPO_NOTA                      VARCHAR2(4),
  INSCRICAO_ESTADUAL             VARCHAR2(20),
  OBSERVACOES                    VARCHAR2(4000),
  EMAIL                          VARCHAR2(200),
  SEQUENCIAL_CATEGORIA_PEDIDO    NUMBER(10),
  DESC_MEIO_PAGAMENTO_SEFAZ      VARCHAR2(60)
);

-- The item's values and taxes as the NFC-e reads them (ICMS_CST: three digits, CSOSN among them).
ALTER TABLE KALVO_PDV.CUPOM_ITEM ADD (
  CODIGO_BARRA                 VARCHAR2(14),
  VALOR_BRUTO                  NUMBER(15,2),
  VALOR_TOTAL                  NUMBER(15,2),
  ICMS_CST                     VARCHAR2(3),
  ICMS_MODALIDADE              NUMBER(1),
  ICMS_BASE_CALCULO            NUMBER(15,2),
  ICMS_ALIQUOTA                NUMBER(7,4),
  ICMS_VALOR                   NUMBER(15,2),
  ICMS_ALIQUOTA_REDUCAO        NUMBER(7,4),
  ICMS_ST_BASE_CALCULO         NUMBER(15,2),
  ICMS_ST_VALOR                NUMBER(15,2),
  ICMS_ST_MARGEM_LUCRO         NUMBER(7,4),
  VALOR_DESONERACAO_BENEFICIO  NUMBER(15,2),
  CODIGO_BENEFICIO_ICMS        VARCHAR2(10),
  IPI_CST                      VARCHAR2(3),
  IPI_BASE_CALCULO             NUMBER(15,2),
  IPI_ALIQUOTA                 NUMBER(7,4),
  IPI_VALOR                    NUMBER(15,2),
  PIS_CST                      VARCHAR2(2),
  PIS_BASE_CALCULO             NUMBER(15,2),
  PIS_ALIQUOTA                 NUMBER(7,4),
  PIS_VALOR                    NUMBER(15,2),
  COFINS_CST                   VARCHAR2(2),
  COFINS_BASE_CALCULO          NUMBER(15,2),
  COFINS_ALIQUOTA              NUMBER(7,4),
  COFINS_VALOR                 NUMBER(15,2)
);

-- ATIVO 1: offered at the points of sale. TIPO_PAGAMENTO 3: a card.
ALTER TABLE KALVO_PDV.FORMA_PAGAMENTO ADD (
  ATIVO                      NUMBER(1),
  TIPO_PAGAMENTO             NUMBER(2),
  DESC_MEIO_PAGAMENTO_SEFAZ  VARCHAR2(60)
);

-- The card operators (REDE: the acquirer's network).
CREATE TABLE KALVO_PDV.CARTAO_OPERADORA (
  ID_CARTAO_OPERADORA  NUMBER(10) NOT NULL,
  DESCRICAO            VARCHAR2(60),
  REDE                 VARCHAR2(30),
  ID_ENTIDADE          NUMBER(10),
  CONSTRAINT PK_PDV_CARTAO_OPERADORA PRIMARY KEY (ID_CARTAO_OPERADORA)
);

-- RECEBIMENTO_ENVIADO 0: the receipt is still to reach the head office.
ALTER TABLE KALVO_PDV.CUPOM_RECEBIMENTO ADD (
  RECEBIMENTO_ENVIADO    NUMBER(1),
  ID_CARTAO_OPERADORA    NUMBER(10),
  REDE_CARTAO            VARCHAR2(30),
  NOME_ADM_CARTAO        VARCHAR2(60),
  PROTOCOLO_AUTORIZACAO  VARCHAR2(60)
);

-- The card terminal's operations of a receipt (TEF_TIPO CRT a sale, CNC its cancellation).
CREATE TABLE KALVO_PDV.TEF_OPERACAO (
  ID_TEF_OPERACAO         NUMBER(10) NOT NULL,
  ID_CUPOM                NUMBER(10) NOT NULL,
  SEQUENCIAL_RECEBIMENTO  NUMBER(5) NOT NULL,
  TEF_TIPO                VARCHAR2(3),
  CONSTRAINT PK_PDV_TEF_OPERACAO PRIMARY KEY (ID_TEF_OPERACAO)
);

-- Batch numbers of the NFC-e sends; the NF-e sends of coupons read theirs through the function
-- KALVO_PDV.SQ_NUMERO_LOTE_NFE, which draws on the second sequence.
CREATE SEQUENCE KALVO_PDV.SQ_NUMERO_LOTE_NFCE START WITH 1;
CREATE SEQUENCE KALVO_PDV.SQ_NUMERO_LOTE_NFE_CUPOM START WITH 1;
