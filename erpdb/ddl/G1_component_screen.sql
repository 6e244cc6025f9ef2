-- The component back-end of the e-document manager: the receipt of the batch that carried an
-- NF-e and the company's SMTP settings of the NF-e e-mail (the cancellation record of a retail
-- coupon is in the retail coupons' file).
ALTER TABLE KALVO_NFE.NOTA_FISCAL ADD (NUMERO_RECIBO VARCHAR2(20));
ALTER TABLE KALVO_NFE.PARAMETROS ADD (SERVIDOR_SMTP VARCHAR2(100), PORTA_SMTP NUMBER(5), EMAIL_REMETENTE VARCHAR2(200),
                                      USUARIO_AUT_SMTP VARCHAR2(200), SENHA_EMAIL VARCHAR2(100));
