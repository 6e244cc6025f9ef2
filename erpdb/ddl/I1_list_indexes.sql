-- Indexes the lists read their sort keys through (the embedded company database; a customer's
-- DBA keeps the indexes of their own server). The invoice list's key pass reads every listed
-- invoice's filters, its situation and the columns the invoice view joins on from the first one
-- alone, and the NF-e's issuer and situation from the second, without reading an invoice's or an
-- NF-e's row.
CREATE INDEX KALVO_MAT.IX_NOTA_ENTRADA_LISTA ON KALVO_MAT.NOTA_ENTRADA (CODIGO_EMPRESA, DATA_LIVRO, SITUACAO, ORIGEM,
  SEQUENCIAL_CATEGORIA_ENTRADA, CODIGO_INDICE, ID_NOTA_FISCAL, DATA_BAIXA_DIVERGENCIA, CODIGO_FORNECEDOR, CODIGO_EMPENHO,
  CODIGO_OBJETO_CUSTO);
CREATE INDEX KALVO_NFE.IX_NOTA_FISCAL_SITUACAO ON KALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, EMITENTE, SITUACAO);
