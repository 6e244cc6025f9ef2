-- E-mail notifications: the queue another process of the ERP sends from, its attachments, the
-- business processes that queue them with their default sender, the message templates, and the
-- extra addresses of the commercial entities by purpose.

-- Business processes that send notifications (1 financial, 2 purchasing, ...).
CREATE TABLE KALVO.PROCESSO_NOTIFICACAO (
  ID_PROCESSO_NOTIFICACAO  NUMBER(10) NOT NULL,
  DESCRICAO                VARCHAR2(100),
  REMETENTE_DEFAULT        VARCHAR2(200),
  CONSTRAINT PK_PROCESSO_NOTIFICACAO PRIMARY KEY (ID_PROCESSO_NOTIFICACAO)
);

-- The queue: one row per notification (per recipient); ENVIADO 0 until the sender takes it.
CREATE TABLE KALVO.NOTIFICACAO (
  ID_NOTIFICACAO           NUMBER(15) NOT NULL,
  ID_PROCESSO_NOTIFICACAO  NUMBER(10),
  DATA_CRIACAO             DATE,
  USUARIO_CRIACAO          VARCHAR2(30),
  TIPO                     VARCHAR2(1),
  REMETENTE                VARCHAR2(200),
  DESTINATARIO             VARCHAR2(4000),
  ASSUNTO                  VARCHAR2(500),
  MENSAGEM                 VARCHAR2(4000),
  ENVIADO                  NUMBER(1),
  TABELA                   VARCHAR2(100),
  CHAVE                    VARCHAR2(100),
  CODIGO_EMPRESA           NUMBER(4),
  CONSTRAINT PK_NOTIFICACAO PRIMARY KEY (ID_NOTIFICACAO)
);
CREATE SEQUENCE KALVO.SQ_NOTIFICACAO START WITH 1;

-- Files sent with a notification (the file name without folder).
CREATE TABLE KALVO.NOTIFICACAO_ANEXO (
  ID_NOTIFICACAO_ANEXO  NUMBER(15) NOT NULL,
  ID_NOTIFICACAO        NUMBER(15) NOT NULL,
  ANEXO                 BLOB,
  NOME_ARQUIVO          VARCHAR2(255),
  CONSTRAINT PK_NOTIFICACAO_ANEXO PRIMARY KEY (ID_NOTIFICACAO_ANEXO)
);
CREATE SEQUENCE KALVO.SQ_NOTIFICACAO_ANEXO START WITH 1;

-- Message templates of a process (subject and text with their placeholders).
CREATE TABLE KALVO.AUTO_TEXTO (
  ID_AUTO_TEXTO            NUMBER(10) NOT NULL,
  ASSUNTO                  VARCHAR2(500),
  MENSAGEM                 VARCHAR2(4000),
  ID_PROCESSO_NOTIFICACAO  NUMBER(10),
  CONSTRAINT PK_AUTO_TEXTO PRIMARY KEY (ID_AUTO_TEXTO)
);

-- Addresses of an entity by purpose: FI financial, FA invoicing, CO commercial, EX export,
-- PE personal, CP purchasing.
CREATE TABLE KALVO_VEN.ENTIDADE_EMAIL (
  ID_ENTIDADE_EMAIL  NUMBER(10) NOT NULL,
  ID_ENTIDADE        NUMBER(10) NOT NULL,
  TIPO_MAIL          VARCHAR2(2),
  EMAIL              VARCHAR2(200),
  CONSTRAINT PK_ENTIDADE_EMAIL PRIMARY KEY (ID_ENTIDADE_EMAIL)
);
CREATE SEQUENCE KALVO_VEN.SQ_ENTIDADE_EMAIL START WITH 100;
