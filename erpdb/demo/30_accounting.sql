-- Two postings of the head office that the online accounting could not place.
INSERT INTO KALVO_FIS.CONTABILIZACAO_PENDENCIA (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO)
  VALUES (1, TO_DATE('14/12/2026','DD/MM/YYYY'), 10452, 'NOTA ENTRADA', '000018734',
    'Conta contábil não cadastrada para a natureza de operação 1101 do fornecedor 3120.');
INSERT INTO KALVO_FIS.CONTABILIZACAO_PENDENCIA (CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO)
  VALUES (1, TO_DATE('15/12/2026','DD/MM/YYYY'), 10461, 'TITULO PAGAR', '000018740/1',
    'Centro de custo inativo no lançamento do título.');
