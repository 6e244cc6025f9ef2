-- The CF-e SAT settings of a point of sale: the local SAT service's port and address, the SAT's
-- series, layout version, document model and activation signature, and the software house's
-- CNPJ the coupons carry.
ALTER TABLE KALVO_PDV.PDV ADD (
  SAT_PORTA                NUMBER(5),
  SAT_IP                   VARCHAR2(100),
  SAT_SERIE                VARCHAR2(10),
  SAT_VERSAO               VARCHAR2(10),
  SAT_ID_MODELO_DOCUMENTO  NUMBER(10),
  SAT_SIGN_AC              VARCHAR2(400),
  CNPJ_SOFTWARE_HOUSE      VARCHAR2(18)
);

-- The field delimiter of the SAT service's replies.
ALTER TABLE KALVO_PDV.PARAMETROS ADD (SAT_DELIMITADOR VARCHAR2(10));

-- The coupon's TX2 text as last sent.
ALTER TABLE KALVO_PDV.CUPOM ADD (TXT2 CLOB);

-- The insurer's account at the cargo-insurance registration service (UTILIZA_WEB_SERVICE 1:
-- registrations go through the service).
ALTER TABLE KALVO_FIS.SEGURADORA ADD (
  UTILIZA_WEB_SERVICE  NUMBER(1),
  CODIGO_ATM           VARCHAR2(20),
  USUARIO_WEB_SERVICE  VARCHAR2(60),
  SENHA_WEB_SERVICE    VARCHAR2(100)
);

-- The CT-e's insurance rows already say who insures the cargo (RESPONSAVEL_SEGURO, 4 the carrier
-- issuing the CT-e) and the registration's state (SITUACAO_AVERBACAO: P pending, also when null,
-- A registered, C registration cancelled); the registration adds the insurer and its policy.
ALTER TABLE KALVO_FIS.CTE_SEGURO ADD (
  CODIGO_SEGURADORA  NUMBER(6),
  NUMERO_APOLICE     VARCHAR2(20)
);

-- The CT-e's authorised XML and its cancellation XML.
ALTER TABLE KALVO_FIS.CTE ADD (ARQUIVO_CTE CLOB, XML_CANCELAMENTO CLOB);
