-- Codes and e-mail addresses of the demo entities.
UPDATE KALVO_VEN.ENTIDADE SET CODIGO_ENTIDADE = ID_ENTIDADE;
UPDATE KALVO_VEN.ENTIDADE SET E_MAIL = 'compras@pantanalsupermercados.com.br' WHERE ID_ENTIDADE = 1001;
UPDATE KALVO_VEN.ENTIDADE SET E_MAIL = 'financeiro@redepaulista.com.br' WHERE ID_ENTIDADE = 1002;
UPDATE KALVO_VEN.ENTIDADE SET E_MAIL = 'contato@casadecarnesdoeste.com.br' WHERE ID_ENTIDADE = 1003;
UPDATE KALVO_VEN.ENTIDADE SET E_MAIL = 'logistica@friosul.com.br' WHERE ID_ENTIDADE = 2001;
