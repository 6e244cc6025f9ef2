-- The webhook service with its reclassification resource; its address and credentials are set
-- by the integration console (none: nothing is sent).
INSERT INTO KALVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, DOMINIO, USUARIO, SENHA, TOKEN, VALIDADE_TOKEN)
  VALUES (51, 'CorvantaWebhooks', NULL, NULL, 'kalvo.webhooks', NULL, NULL, NULL);
INSERT INTO KALVO_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE, PONTEIRO_INTEGRACAO, FREQUENCIA)
  VALUES (511, 51, 'Reclassificacao', 'webhooks/reclassificacao', NULL, NULL);
