-- The demo user reprints freight letters through the second-copy question.
INSERT INTO KALVO_FIS.PARAMETROS_USUARIO_2VIA (USUARIO) VALUES ('KALVO');
