-- The payable-title list groups every title's payments with their bank movements: the payments'
-- index also holds the movement of each payment, so that grouping reads the index alone, without
-- a table row per payment (the payables functions' sums up to a date read the same index).
DROP INDEX KALVO_FIN.IX_PAGAMENTO_TITULO_VALORES;
CREATE INDEX KALVO_FIN.IX_PAGAMENTO_TITULO_VALORES ON KALVO_FIN.PAGAMENTO_TITULO (SEQUENCIAL_TITULO_PAGAR, DATA, VALOR,
  VALOR_JUROS, VALOR_MULTA, VALOR_DESCONTO, SEQUENCIAL_MOVIMENTO_BANCARIO);
