-- The material item editor: units of measure and the conversion of a material's purchase units
-- into its stock unit, the suppliers' own codes of a material, the material's name and type,
-- the box count of an entry category, the purchase-grid switch and the invoice a complementary
-- invoice complements (its number and series).

CREATE TABLE KALVO_MAT.UNIDADE_MEDIDA (
  CODIGO_UNIDADE_MEDIDA  VARCHAR2(6) NOT NULL,
  DESCRICAO              VARCHAR2(60) NOT NULL,
  CONSTRAINT PK_UNIDADE_MEDIDA PRIMARY KEY (CODIGO_UNIDADE_MEDIDA)
);

-- A purchase unit of a material: one UNIDADE_MEDIDA_CONVERSAO is FATOR_CONVERSAO stock units.
CREATE TABLE KALVO_MAT.CONVERSAO_UNIDADE (
  CODIGO_MATERIAL           NUMBER(10) NOT NULL,
  UNIDADE_MEDIDA_CONVERSAO  VARCHAR2(6) NOT NULL,
  FATOR_CONVERSAO           NUMBER(18,6) NOT NULL,
  CONSTRAINT PK_CONVERSAO_UNIDADE PRIMARY KEY (CODIGO_MATERIAL, UNIDADE_MEDIDA_CONVERSAO)
);

-- Further units the stock of a material may be kept in.
CREATE TABLE KALVO_MAT.UNIDADE_EQUIVALENTE (
  CODIGO_MATERIAL        NUMBER(10) NOT NULL,
  CODIGO_UNIDADE_MEDIDA  VARCHAR2(6) NOT NULL,
  CONSTRAINT PK_UNIDADE_EQUIVALENTE PRIMARY KEY (CODIGO_MATERIAL, CODIGO_UNIDADE_MEDIDA)
);

-- The code a supplier gives a material on its invoices.
CREATE TABLE KALVO_MAT.MATERIAL_FORNECEDOR (
  CODIGO_MATERIAL             NUMBER(10) NOT NULL,
  CODIGO_FORNECEDOR           NUMBER(8) NOT NULL,
  CODIGO_MATERIAL_FORNECEDOR  VARCHAR2(30) NOT NULL,
  CONSTRAINT PK_MATERIAL_FORNECEDOR PRIMARY KEY (CODIGO_FORNECEDOR, CODIGO_MATERIAL_FORNECEDOR)
);

-- TIPO_MATERIAL 'S': a service material, whose stock quantity may be 0.
ALTER TABLE KALVO_MAT.MATERIAL ADD (
  NOME           VARCHAR2(120),
  TIPO_MATERIAL  VARCHAR2(1)
);

-- UTILIZA_QUANTIDADE_CAIXA 1: the category's items carry a box or piece count.
ALTER TABLE KALVO_MAT.CATEGORIA_NOTA_ENTRADA ADD (UTILIZA_QUANTIDADE_CAIXA NUMBER(1));

-- COMPRA_GRADE 1: purchases by grid; the item editor then keeps the material of an item.
ALTER TABLE KALVO.CONFIG_KALVO ADD (COMPRA_GRADE NUMBER(1));

-- A complementary invoice names the invoice it complements (same supplier, or customer for a
-- return) by its number and series.
ALTER TABLE KALVO_MAT.NOTA_ENTRADA ADD (
  NOTA_COMPLEMENTO   NUMBER(10),
  SERIE_COMPLEMENTO  VARCHAR2(3)
);

-- The item's PIS and COFINS as the NF-e states them, and the material's fiscal classification.
ALTER TABLE KALVO_MAT.ITEM_ENTRADA ADD (
  VALOR_PIS_NFE            NUMBER(15,2),
  VALOR_COFINS_NFE         NUMBER(15,2),
  ID_CLASSIFICACAO_FISCAL  NUMBER(10)
);

-- The item's use is a letter ("C": consumption), not a number.
ALTER TABLE KALVO_MAT.ITEM_ENTRADA MODIFY (UTILIZACAO VARCHAR2(1));
