-- The head office's events query goes to the demo's e-document manager simulator (its port and
-- the account's password are the installation's settings, written when the database is made).
UPDATE KALVO_NFE.PARAMETROS
   SET XML_HOST = '127.0.0.1', XML_PORTA = 47100, XML_GRUPO = 'KALVO', XML_USUARIO = 'KALVO'
 WHERE CODIGO_EMPRESA = 1;

-- The freight change of the cattle purchase 1, and the driver's plate typed the next day.
UPDATE KALVO_MAT.HISTORICO_ALTERACAO_NF_ENTRADA
   SET NOME_TABELA = 'NOTA_ENTRADA', NOME_CAMPO = 'FRETE', VALOR_ANTERIOR = '0,00', VALOR_NOVO = '1.850,00'
 WHERE ID_HISTORICO = 1;
INSERT INTO KALVO_MAT.HISTORICO_ALTERACAO_NF_ENTRADA (ID_HISTORICO, SEQUENCIAL_NOTA_ENTRADA, USUARIO, DATA, DESCRICAO, NOME_TABELA, NOME_CAMPO, VALOR_ANTERIOR, VALOR_NOVO)
  VALUES (2, 1, 'COMPRAS', TRUNC(SYSDATE) - 1 + 0.6, 'Placa alterada.', 'NOTA_ENTRADA', 'PLACA_VEICULO', NULL, 'QAB1C23');
