-- The e-document service: the company's session with the e-document manager server, the
-- component back-end's files, folders and certificate, and the values the manager screens read.
-- EDOC_DELIMITADOR: the field delimiter of the server's reply lines (one or more characters).
-- MENSAGEIRO "M" selects the manager back-end, anything else the component back-end.
ALTER TABLE KALVO_NFE.PARAMETROS ADD (
  EDOC_HOST                   VARCHAR2(100),
  EDOC_PORTA                  NUMBER(5),
  EDOC_GRUPO                  VARCHAR2(60),
  EDOC_USUARIO                VARCHAR2(60),
  EDOC_SENHA                  VARCHAR2(100),
  EDOC_DELIMITADOR            VARCHAR2(10),
  EDOC_SERIE_SCAN             NUMBER(3),
  EDOC_MOTIVOS_CONTINGENCIA   VARCHAR2(4000),
  IMPRESSORAS_EDOC            VARCHAR2(4000),
  VERSAO_CTE_MODAL            VARCHAR2(10),
  QTD_DIAS_NOTIFICACAO        NUMBER(4),
  IDENTIFICACAO_AMBIENTE_NFE  NUMBER(1),
  ID_CSRT_RESP_TECNICO        NUMBER(3),
  ENVIA_HASH_RESP_TECNICO     NUMBER(1),
  ATIVA_CONTROLE_EPEC         NUMBER(1),
  CONTROLE_EPEC_INTERVALO     NUMBER(5),
  ARQUIVO_SERVIDORES_HOM      VARCHAR2(255),
  ARQUIVO_SERVIDORES_PROD     VARCHAR2(255),
  DIRETORIO_ESQUEMAS          VARCHAR2(255),
  DIRETORIO_TEMPLATES         VARCHAR2(255),
  DIRETORIO_LOG               VARCHAR2(255),
  DIRETORIO_XML_DEST          VARCHAR2(255),
  TIPO_CERTIFICADO            VARCHAR2(20),
  CAMINHO_CERTIFICADO         VARCHAR2(255),
  SENHA_CERTIFICADO           VARCHAR2(100),
  ARQUIVO_LOGO                VARCHAR2(255)
);

-- The state's time zone as the documents write it ("-04:00").
ALTER TABLE KALVO_MAT.ESTADO ADD (FUSO_HORARIO VARCHAR2(6));

-- 1: the bank slips of an invoiced note go out by e-mail.
ALTER TABLE KALVO_FIN.PARAMETROS ADD (ENVIAR_EMAIL_BOLETO NUMBER(1));

-- The back-end parameter as typed: only an exact "M" selects the Manager server.
ALTER TABLE KALVO_NFE.PARAMETROS MODIFY (MENSAGEIRO VARCHAR2(10));
