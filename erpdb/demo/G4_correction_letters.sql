-- Correction letters: the authorised NF-e 1 (head office, through the manager server) and 5
-- (branch, through the components) go to the carrier, which has two invoicing addresses; the
-- NF-e 4 already has a letter and goes to a customer without an invoicing address.
UPDATE KALVO_NFE.NOTA_FISCAL SET ID_ENTIDADE_DEST = 1002, CODIGO_ENTIDADE_DEST = 1002,
       NOME_DEST = 'Rede Paulista de Açougues S.A.', CNPJ_CPF_DEST = '33580112000144'
 WHERE ID_NOTA_FISCAL = 4;
UPDATE KALVO_NFE.NOTA_FISCAL SET CNPJ_CPF_DEST = '17663480000125' WHERE ID_NOTA_FISCAL IN (1, 5);
INSERT INTO KALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (KALVO_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, 2001, 'FA', 'faturamento@friosul.com.br');
INSERT INTO KALVO_VEN.ENTIDADE_EMAIL (ID_ENTIDADE_EMAIL, ID_ENTIDADE, TIPO_MAIL, EMAIL) VALUES (KALVO_VEN.SQ_ENTIDADE_EMAIL.NEXTVAL, 2001, 'FA', 'fiscal@friosul.com.br');

UPDATE KALVO_NFE.NOTA_FISCAL_CCE
   SET TEXTO_CORRECAO = CORRECAO, SEQUENCIAL_EVENTO = SEQUENCIA, DATA_REGISTRO_EVENTO = TRUNC(SYSDATE) - 2 + 0.40,
       NUMERO_PROTOCOLO = '150260000900001', DATA_CRIACAO = TRUNC(SYSDATE) - 2 + 0.40, USUARIO_CRIACAO = 'FISCAL',
       DATA_ULTIMO_EMAIL = TRUNC(SYSDATE) - 2 + 0.41, USUARIO_ULTIMO_EMAIL = 'FISCAL'
 WHERE ID_NOTA_FISCAL_CCE = 1;

-- The mail accounts: the head office's invoicing mailbox, the branch's SMTP account (its password
-- is the installation's setting, as the other secrets of the demo).
UPDATE KALVO_FIS.EMPRESA
   SET MAIL_FATURAMENTO_SAIDA = 'faturamento@rioclarete.com.br', SMTP = '127.0.0.1', PORTA = 2525,
       UTILIZA_AUTENTICACAO_SERVIDOR = 1, POSSUI_CONEXAO_SEGURA_SSL = 0, POSSUI_CONEXAO_SEGURA_TLS = 0
 WHERE CODIGO_EMPRESA IN (1, 2);
UPDATE KALVO_NFE.PARAMETROS
   SET SERVIDOR_SMTP = '127.0.0.1', EMAIL_REMETENTE = 'nfe.filial@rioclarete.com.br', PORTA_SMTP = 2525,
       USUARIO_AUT_SMTP = 'nfe.filial@rioclarete.com.br'
 WHERE CODIGO_EMPRESA = 2;
