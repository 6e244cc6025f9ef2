-- Financial documents after invoicing: how a shipment's notes are distributed ("C": by the
-- customer's own representative), the representatives with their commission type, and the
-- commission types with their composition ("R": the representative is the customer itself).
ALTER TABLE KALVO_VEN.ROMANEIO ADD (DISTRIBUIR VARCHAR2(1));

CREATE TABLE KALVO_FIN.TIPO_COMISSAO (
  TIPO_COMISSAO  NUMBER(4) NOT NULL,
  DESCRICAO      VARCHAR2(60),
  COMPOSICAO     VARCHAR2(1),
  CONSTRAINT PK_TIPO_COMISSAO PRIMARY KEY (TIPO_COMISSAO)
);

CREATE TABLE KALVO_FIN.REPRESENTANTE (
  CODIGO_REPRESENTANTE  NUMBER(8) NOT NULL,
  NOME                  VARCHAR2(60),
  CODIGO_CLIENTE        NUMBER(8),
  TIPO_COMISSAO         NUMBER(4),
  CONSTRAINT PK_REPRESENTANTE PRIMARY KEY (CODIGO_REPRESENTANTE)
);
