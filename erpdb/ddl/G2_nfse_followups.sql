-- Service invoices (NFS-e), the e-document follow-ups and the paper invoice layouts.

-- The service items of an NFS-e: one row per item of KALVO_NFE.ITEM_NOTA, with the city-hall
-- taxes of the item (ISS rate and the CSLL, IRRF and INSS rates withheld, in percent).
CREATE TABLE KALVO_MAT.ITEM_NOTA_SERVICO (
  SEQUENCIAL_ITEM_NOTA_SERVICO  NUMBER(10) NOT NULL,
  ID_ITEM_NOTA                  NUMBER(10) NOT NULL,
  CODIGO_NATUREZA_OPERACAO      VARCHAR2(10),
  ALIQUOTA_ISSQN_NFE            NUMBER(7,4),
  CSLL                          NUMBER(7,4),
  IRRF                          NUMBER(7,4),
  INSS                          NUMBER(7,4),
  CONSTRAINT PK_ITEM_NOTA_SERVICO PRIMARY KEY (SEQUENCIAL_ITEM_NOTA_SERVICO)
);
CREATE INDEX KALVO_MAT.IX_ITEM_NOTA_SERVICO_ITEM ON KALVO_MAT.ITEM_NOTA_SERVICO (ID_ITEM_NOTA);

-- The municipal service code of an outgoing service invoice.
ALTER TABLE KALVO_MAT.NOTA_SAIDA ADD (CODIGO_ATIVIDADE_SERVICO VARCHAR2(20));
-- Municipal registrations of the company and of an entity.
ALTER TABLE KALVO_FIS.EMPRESA ADD (INSCRICAO_MUNICIPAL VARCHAR2(20));
ALTER TABLE KALVO_VEN.ENTIDADE ADD (INSCRICAO_MUNICIPAL VARCHAR2(20));
-- The recipient's kind of person on the document (F natural, J legal).
ALTER TABLE KALVO_NFE.NOTA_FISCAL ADD (TIPO_DEST VARCHAR2(1));

-- Report layouts of the invoices printed on paper forms: DESCRICAO names the template, LAYOUT
-- holds its text.
CREATE TABLE KALVO_FIS.LAYOUT_NOTA_FISCAL (
  ID_LAYOUT_NOTA_FISCAL  NUMBER(6) NOT NULL,
  DESCRICAO              VARCHAR2(100) NOT NULL,
  LAYOUT                 CLOB,
  CONSTRAINT PK_LAYOUT_NOTA_FISCAL PRIMARY KEY (ID_LAYOUT_NOTA_FISCAL)
);
-- The paper layout an order category's invoices print with.
ALTER TABLE KALVO_VEN.CATEGORIA_PEDIDO ADD (ID_LAYOUT_NOTA_FISCAL NUMBER(6));
