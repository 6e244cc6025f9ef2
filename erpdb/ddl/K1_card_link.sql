-- The card payment link of a sales order at the checkout service: the link and the order number
-- of its payment, the card situation (P pending, A authorized, C cancelled, R refused) and when
-- it last changed.
ALTER TABLE KALVO_VEN.PEDIDO ADD (
  ID_LINK            VARCHAR2(60),
  URL_LINK           VARCHAR2(400),
  ORDER_NUMBER_LINK  VARCHAR2(60),
  CARTAO_SITUACAO    VARCHAR2(1),
  DATA_ALTERACAO     DATE
);

-- The integration API that charges a collection species (with TIPO_INTEGRACAO_API 1, the
-- checkout service).
ALTER TABLE KALVO_FIN.ESPECIE_COBRANCA ADD (ID_INTEGRACAO_API NUMBER(10));

-- The card history's event date and the link the pre-authorization was made through; OPERACAO
-- A a link made, C cancelled or refused, V a capture, F and P a payment read by its order
-- number or through its link.
ALTER TABLE KALVO_VEN.HISTORICO_TRANSACAO_CARTAO ADD (
  DATA_EVENTO          DATE,
  LINK_PREAUTORIZACAO  VARCHAR2(400)
);
CREATE SEQUENCE KALVO_VEN.SQ_HISTORICO_TRANSACAO_CARTAO START WITH 100000;

-- The unit a product is weighed in (KG, ...); its unit of measure when none.
ALTER TABLE KALVO_VEN.PRODUTO ADD (UNIDADE_PESO VARCHAR2(6));
