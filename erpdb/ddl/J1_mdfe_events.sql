-- The MDF-e events and follow-ups: where a manifest is closed (the issuer's state IBGE code and
-- municipality code), the recipient of a carried document that has neither a CT-e nor an NF-e
-- (the e-mail's parties), the function of an employee and the drivers' function (the further
-- driver's search).
ALTER TABLE KALVO_FIS.MDFE ADD (
  EMITENTE_UF_CODIGO_IBGE    NUMBER(2),
  EMITENTE_MUNICIPIO_CODIGO  NUMBER(7)
);
ALTER TABLE KALVO_FIS.MDFE_DOCUMENTO ADD (DESTINATARIO_ID_ENTIDADE NUMBER(10));
ALTER TABLE KALVO_RH.FUNCIONARIO ADD (CODIGO_FUNCAO NUMBER(6));
ALTER TABLE KALVO.CONFIG_KALVO ADD (CODIGO_FUNCAO_MOTORISTA NUMBER(6));
