-- The bank-slip run: how each user receives the e-document prints (V opens them, anything else
-- prints them), the slip e-mail template of a company and the outgoing invoice's NF-e.
ALTER TABLE KALVO_RH.FUNCIONARIO ADD (MODO_EMISSAO_DOCUMENTO_EDOC VARCHAR2(1));
ALTER TABLE KALVO_FIN.PARAMETROS ADD (ID_AUTO_TEXTO NUMBER(10));
-- KALVO_MAT.NOTA_SAIDA.ID_NOTA_FISCAL, the note's NF-e, comes with the manager screen's columns.
-- The invoice total the duplicata prints.
ALTER TABLE KALVO_MAT.NOTA_SAIDA ADD (VALOR_TOTAL NUMBER(15,2));
