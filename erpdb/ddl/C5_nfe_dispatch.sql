-- The observations the manager screen's editors change: the incoming invoice's additional
-- observations, the outgoing invoice's body observations and the CT-e's general observations.
ALTER TABLE KALVO_MAT.NOTA_ENTRADA ADD (OBSERVACOES_ADICIONAIS VARCHAR2(4000));
ALTER TABLE KALVO_MAT.NOTA_SAIDA ADD (OBSERVACOES_CORPO VARCHAR2(4000));
ALTER TABLE KALVO_FIS.CTE ADD (OBSERVACOES_GERAIS VARCHAR2(4000));
