-- The head office issues through the e-document manager server (the demo's simulator on this
-- machine; its account's password is the installation's setting, written when the database is
-- made); the branch drives the e-document components itself.
UPDATE KALVO_NFE.PARAMETROS
   SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = 47100, EDOC_GRUPO = 'KALVO', EDOC_USUARIO = 'KALVO',
       EDOC_DELIMITADOR = '|', EDOC_SERIE_SCAN = 900,
       EDOC_MOTIVOS_CONTINGENCIA = 'Falha de comunicação com a SEFAZ',
       VERSAO_CTE_MODAL = '4.00', QTD_DIAS_NOTIFICACAO = 50, IDENTIFICACAO_AMBIENTE_NFE = 2,
       ENVIA_HASH_RESP_TECNICO = 0, ATIVA_CONTROLE_EPEC = 0, CONTROLE_EPEC_INTERVALO = 0
 WHERE CODIGO_EMPRESA = 1;
UPDATE KALVO_NFE.PARAMETROS
   SET IDENTIFICACAO_AMBIENTE_NFE = 2, TIPO_CERTIFICADO = 'A1',
       DIRETORIO_TEMPLATES = 'Templates', DIRETORIO_ESQUEMAS = 'Esquemas', DIRETORIO_LOG = 'Log',
       DIRETORIO_XML_DEST = 'XmlDestinatario', ARQUIVO_LOGO = 'logo_filial.bmp'
 WHERE CODIGO_EMPRESA = 2;

UPDATE KALVO_MAT.ESTADO SET FUSO_HORARIO = '-04:00' WHERE UF IN ('MS', 'MT');
UPDATE KALVO_MAT.ESTADO SET FUSO_HORARIO = '-03:00' WHERE UF NOT IN ('MS', 'MT');

UPDATE KALVO_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 0;
