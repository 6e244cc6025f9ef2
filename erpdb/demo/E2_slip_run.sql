-- The slip run: the demo user opens the merged slips; the main company e-mails its slips with
-- the financial process's template; the restaurant customer is the entity with two financial
-- addresses, the private customer the one with none.
UPDATE KALVO_RH.FUNCIONARIO SET MODO_EMISSAO_DOCUMENTO_EDOC = 'V' WHERE USERNAME = 'KALVO';
UPDATE KALVO_FIN.PARAMETROS SET ENVIAR_EMAIL_BOLETO = 1, ID_AUTO_TEXTO = 4 WHERE CODIGO_EMPRESA = 1;
INSERT INTO KALVO.AUTO_TEXTO (ID_AUTO_TEXTO, ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO)
  VALUES (4, 'Boleto da nota <TITULO_NUMERO_NOTA>', 'Prezado(a) <CLIENTE_RAZAO_SOCIAL>, segue o boleto da nota <TITULO_NUMERO_NOTA> com vencimento em <TITULO_DATA_VENCIMENTO>. <EMPRESA_RAZAO_SOCIAL> - CNPJ <EMPRESA_CNPJ>. Anexo: <LISTA_ANEXO>', 1);
UPDATE KALVO_FIN.CLIENTE SET ID_ENTIDADE = 1001 WHERE CODIGO_CLIENTE = 9001;
UPDATE KALVO_FIN.CLIENTE SET ID_ENTIDADE = 1002 WHERE CODIGO_CLIENTE = 9002;
