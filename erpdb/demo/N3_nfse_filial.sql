-- The branch (component back-end) sends its service invoices through the same e-document
-- manager server as the head office: its session settings (the port and the account's password
-- are the installation's, written when the database is made). Its typing NFS-e 61 and 62 take
-- the generic layout while the branch stands in Rondonópolis and the municipal one when it is set
-- in Birigui.
UPDATE KALVO_NFE.PARAMETROS
   SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = 47100, EDOC_GRUPO = 'KALVO', EDOC_USUARIO = 'KALVO',
       EDOC_DELIMITADOR = '|'
 WHERE CODIGO_EMPRESA = 2;
