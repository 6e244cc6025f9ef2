-- After invoicing: the trip-monitoring state of a shipment and its vehicle plate; the card
-- payments of an order and their history; the supplier-payment credit analysis of customers,
-- orders and notes; the carrier's trip flag and e-mail template; the slip account's remittance
-- type and registration id; the homologation flag of a slip account; the return note's slips;
-- the retained ICMS-ST units drawn from incoming notes; the product accounts and batches of the
-- order items (their reclassification).
ALTER TABLE KALVO_VEN.ROMANEIO ADD (
  STATUS_MONITORAMENTO   VARCHAR2(1),
  PROTOCOLO_ENVIO_MONI   NUMBER(10),
  PLACA_VEICULO          VARCHAR2(10)
);

ALTER TABLE KALVO_VEN.TRANSPORTADORA ADD (
  UTILIZA_SISTEMA_MONITORAMENTO  NUMBER(1),
  ENVIAR_EMAIL_TRANSPORTADORA    NUMBER(1),
  ID_AUTO_TEXTO                  NUMBER(10)
);

-- The company's sender address of the invoicing e-mails.
ALTER TABLE KALVO_VEN.PARAMETROS ADD (MAIL_FATURAMENTO_SAIDA VARCHAR2(100));

-- The collection species' card integration (1: the checkout payment link).
ALTER TABLE KALVO_FIN.ESPECIE_COBRANCA ADD (TIPO_INTEGRACAO_API NUMBER(2));

-- Credit analysis of the customer (2: the supplier-payment service) and its traceability flag.
ALTER TABLE KALVO_FIN.CLIENTE ADD (
  FORMA_ANALISE_CREDITO  NUMBER(2),
  ATIVO_SAFE_TRACE       NUMBER(1)
);

-- The credit-analysis types of the orders; SUPPLIER_ENVIO_NFE_FSDA 1: an FS-DA note is billed at
-- the supplier-payment service while still in processing.
CREATE TABLE KALVO_VEN.TIPO_ANALISE_CREDITO (
  ID_TIPO_ANALISE_CREDITO  NUMBER(6) NOT NULL,
  DESCRICAO                VARCHAR2(60),
  SUPPLIER_ENVIO_NFE_FSDA  NUMBER(1),
  CONSTRAINT PK_TIPO_ANALISE_CREDITO PRIMARY KEY (ID_TIPO_ANALISE_CREDITO)
);

ALTER TABLE KALVO_VEN.PEDIDO ADD (
  ID_ESPECIE_COBRANCA        NUMBER(6),
  ID_TIPO_ANALISE_CREDITO    NUMBER(6),
  SUPPLIER_CODIGO_TRANSACAO  VARCHAR2(60),
  SEQUENCIAL_ROMANEIO        NUMBER(10)
);

ALTER TABLE KALVO_MAT.NOTA_SAIDA ADD (
  ID_ESPECIE_COBRANCA          NUMBER(6),
  SEQUENCIAL_PEDIDO_FATURADO   NUMBER(10)
);

ALTER TABLE KALVO_NFE.NOTA_FISCAL ADD (SUPPLIER_PAY_DATA_CANCELADA DATE);

-- Card payments of an order: OPERACAO F the checkout payment (with the validity of its
-- pre-authorization and its status), C a capture.
ALTER TABLE KALVO_VEN.HISTORICO_TRANSACAO_CARTAO ADD (
  OPERACAO              VARCHAR2(1),
  DATA                  DATE,
  VIGENCIA_AUTORIZACAO  DATE,
  STATUS                NUMBER(2)
);

-- The slip account's account at the registration service (its remittance type, SM the slip
-- screen and PM, PA, PG the registration service, and the homologation mark came with the
-- registration).
ALTER TABLE KALVO_FIN.CONTA_CORRENTE ADD (ID_CONTA_PLUGBOLETO VARCHAR2(60));

-- 1: a return of goods received gets its slips too.
ALTER TABLE KALVO_MAT.PARAMETRO_MATERIAIS ADD (DEVOLUCAO_ENTRADA_BOLETO NUMBER(1));

-- Retained ICMS-ST units of an incoming note's material used by an outgoing note.
CREATE TABLE KALVO_VEN.CONTROLE_ICMSST_RETIDO (
  ID_CONTROLE_ICMSST_RETIDO  NUMBER(10) NOT NULL,
  SEQUENCIAL_NOTA_ENTRADA    NUMBER(10) NOT NULL,
  CODIGO_MATERIAL            NUMBER(10) NOT NULL,
  SEQUENCIAL_NOTA_SAIDA      NUMBER(10) NOT NULL,
  UNIDADES_UTILIZADAS        NUMBER(15,4),
  UNIDADES_DISPONIVEIS       NUMBER(15,4),
  CONSTRAINT PK_CONTROLE_ICMSST_RETIDO PRIMARY KEY (ID_CONTROLE_ICMSST_RETIDO)
);

-- The EFD item types of materials.
CREATE TABLE KALVO_FIS.TIPO_ITEM_EFD (
  ID_TIPO_ITEM_EFD  NUMBER(4) NOT NULL,
  DESCRICAO         VARCHAR2(60),
  CONSTRAINT PK_TIPO_ITEM_EFD PRIMARY KEY (ID_TIPO_ITEM_EFD)
);
ALTER TABLE KALVO_MAT.MATERIAL ADD (ID_TIPO_ITEM_EFD NUMBER(4));

-- Product current accounts (the stock an order item draws on) and the order items with their
-- batches.
CREATE TABLE KALVO_VEN.CONTA_CORRENTE_PRODUTO (
  SEQUENCIAL_CONTA_CORRENTE  NUMBER(10) NOT NULL,
  SEQUENCIAL_PRODUTO         NUMBER(10),
  CONSTRAINT PK_CONTA_CORRENTE_PRODUTO PRIMARY KEY (SEQUENCIAL_CONTA_CORRENTE)
);
CREATE TABLE KALVO_VEN.ITEM_PEDIDO (
  SEQUENCIAL_ITEM_PEDIDO      NUMBER(10) NOT NULL,
  SEQUENCIAL_PEDIDO           NUMBER(10) NOT NULL,
  SEQUENCIAL_PRODUTO          NUMBER(10),
  SEQ_CONTA_CORRENTE_ENTRADA  NUMBER(10),
  CONSTRAINT PK_ITEM_PEDIDO PRIMARY KEY (SEQUENCIAL_ITEM_PEDIDO)
);
CREATE TABLE KALVO_VEN.ITEM_PEDIDO_LOTE (
  ID_ITEM_PEDIDO_LOTE     NUMBER(10) NOT NULL,
  SEQUENCIAL_ITEM_PEDIDO  NUMBER(10) NOT NULL,
  SEQUENCIAL_PRODUTO      NUMBER(10),
  QUANTIDADE              NUMBER(15,4),
  CONSTRAINT PK_ITEM_PEDIDO_LOTE PRIMARY KEY (ID_ITEM_PEDIDO_LOTE)
);
