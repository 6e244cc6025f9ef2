-- Rows the search dialogs show in the demo: a customer whose name has an apostrophe and a
-- material no longer in use (listed in red when inactive rows are asked for).
INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CNPJ_CPF, TIPO, ATIVA) VALUES (1003, 'Casa de Carnes D''Oeste Ltda', '21.774.905/0001-60', 'C', 1);
INSERT INTO KALVO_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA, ID_CLASSIFICACAO_FISCAL, ATIVO) VALUES (8002, 'Barbante de algodão para amarração - descontinuado', 'UN', NULL, 0);
