-- Slip registration at the outside registration service and the homologation key of the slip
-- settings: the title's integration id and remittance kind, the account's remittance kind, the
-- key stored on the homologation row with its history, the divergences of the last check, and
-- the service's call history.

ALTER TABLE KALVO_FIN.TITULO_RECEBER ADD (
  ID_INTEGRACAO_PLUGBOLETO  VARCHAR2(60),
  TIPO_REMESSA              VARCHAR2(2)
);

-- The account's remittance kind ("PG": registered at the registration service); its print layout
-- at the service (TIPO_IMPRESSAO_PLUGBOLETO) came with the slip settings.
ALTER TABLE KALVO_FIN.CONTA_CORRENTE ADD (TIPO_REMESSA VARCHAR2(2));

-- homologado: 0 or empty while the account is in homologation, any other value once homologated.
-- chave_boleto holds the key scrambled; it is read only through the scrambler.
ALTER TABLE KALVO_FIN.HOMOLOGACAO_BOLETO ADD (
  HOMOLOGADO            NUMBER(1),
  CHAVE_BOLETO          CLOB,
  DATA_CHAVE_BOLETO     DATE,
  USUARIO_CHAVE_BOLETO  VARCHAR2(30),
  VERSAO_CHAVE_BOLETO   NUMBER(3)
);

-- One row per stored key (TIPO "B": a key stored by a generated slip).
CREATE TABLE KALVO_FIN.HISTORICO_HOMOLOGACAO (
  ID_HISTORICO_HOMOLOGACAO   NUMBER(12) NOT NULL,
  SEQUENCIAL_CONTA_CORRENTE  NUMBER(10),
  ID_ESPECIE_COBRANCA        NUMBER(6),
  TIPO                       VARCHAR2(1),
  SEQUENCIAL_TITULO_RECEBER  NUMBER(12),
  USUARIO                    VARCHAR2(30),
  DATA                       DATE,
  CONSTRAINT PK_HISTORICO_HOMOLOGACAO PRIMARY KEY (ID_HISTORICO_HOMOLOGACAO)
);
CREATE SEQUENCE KALVO_FIN.SQ_HISTORICO_HOMOLOGACAO START WITH 1;

-- The divergences of the last check made by any workstation (each check empties it first).
CREATE TABLE KALVO_FIN.DIVERGENCIA_HOMOLOGACAO_BOLETO (
  SEQUENCIAL_CONTA_CORRENTE  NUMBER(10),
  ID_ESPECIE_COBRANCA        NUMBER(6),
  SEQUENCIAL_TITULO_RECEBER  NUMBER(12),
  CAMPO_ALTERADO             VARCHAR2(200),
  VALOR_ANTIGO               VARCHAR2(4000),
  VALOR_NOVO                 VARCHAR2(4000)
);

-- The registration service's calls, written by KALVO_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG.
CREATE TABLE KALVO_FIN.HISTORICO_PLUGBOLETO (
  ID_HISTORICO_PLUGBOLETO    NUMBER(12) NOT NULL,
  SEQUENCIAL_TITULO_RECEBER  NUMBER(12),
  JSON_ENVIO                 CLOB,
  JSON_RETORNO               CLOB,
  RESULTADO                  VARCHAR2(20),
  MENSAGEM                   CLOB,
  USUARIO                    VARCHAR2(30),
  DATA                       DATE,
  CONSTRAINT PK_HISTORICO_PLUGBOLETO PRIMARY KEY (ID_HISTORICO_PLUGBOLETO)
);
CREATE SEQUENCE KALVO_FIN.SQ_HISTORICO_PLUGBOLETO START WITH 1;
