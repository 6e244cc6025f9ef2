-- What the customer-return, free-description and livestock-species item editors read and write.

-- Tax observations of an operation nature (CFOP) per tax type (3 PIS, 4 COFINS, ...); rows of a
-- company replace the general rows (CODIGO_EMPRESA null) of the same tax type.
CREATE TABLE KALVO_MAT.OBSERVACAO_IMPOSTO (
  ID_OBSERVACAO_IMPOSTO         NUMBER(10) NOT NULL,
  SEQUENCIAL_NATUREZA_OPERACAO  NUMBER(4) NOT NULL,
  CODIGO_EMPRESA                NUMBER(4),
  CODIGO_TIPO_IMPOSTO           NUMBER(4) NOT NULL,
  CODIGO_TIPO_TRIBUTACAO        NUMBER(2),
  OBSERVACAO                    VARCHAR2(400),
  CONSTRAINT PK_OBSERVACAO_IMPOSTO PRIMARY KEY (ID_OBSERVACAO_IMPOSTO)
);
CREATE INDEX KALVO_MAT.IX_OBSERVACAO_IMPOSTO_CFOP ON KALVO_MAT.OBSERVACAO_IMPOSTO (SEQUENCIAL_NATUREZA_OPERACAO);

-- The warehouse a returned product goes back to.
ALTER TABLE KALVO_VEN.PRODUTO ADD (CODIGO_ALMOXARIFADO NUMBER(4));

-- ISENCAO_PIS_COFINS 1: the classification is exempt from PIS/COFINS.
ALTER TABLE KALVO_FIS.CLASSIFICACAO_FISCAL ADD (ISENCAO_PIS_COFINS NUMBER(1));

-- The sex of a livestock species (M, F).
ALTER TABLE KALVO_PEC.ESPECIE_GADO ADD (SEXO VARCHAR2(1));

-- The sale terms of a returned item that its taxes depend on: a sale to a public body (1), the
-- promotional and granted discounts (%), the official guide price per unit, IPI added to the
-- ICMS base (1), the ST value-added margin and proportional annulment (%); and what the tax
-- computation leaves: the ICMS base modality (1 guide price, 3 operation value) and the base
-- reduction amount.
ALTER TABLE KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM ADD (
  VENDA_ORGAO_PUBLICO    NUMBER(1),
  DESCONTO_PROMOCIONAL   NUMBER(7,4),
  DESCONTO_CONCEDIDO     NUMBER(7,4),
  VALOR_UNITARIO_PAUTA   NUMBER(18,7),
  AGREGAR_IPI_ICMS       NUMBER(1),
  MARGEM_LUCRO           NUMBER(7,4),
  ANULACAO_PROPORCIONAL  NUMBER(7,4),
  MODALIDADE_ICMS        NUMBER(1),
  BASE_REDUCAO           NUMBER(15,2)
);
