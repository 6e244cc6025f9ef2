-- Invoices printed on pre-printed forms: the layouts' numbering and the entry categories'
-- layout, what the paper invoice's template reads (payment conditions, the order's currency
-- and sales order, the shipment's vehicle and driver), the IVA retention vouchers, and the
-- sanitary certificates and transit guides printed on a text printer.

-- New layouts are numbered from here (the demo's own come before).
CREATE SEQUENCE KALVO_FIS.SQ_LAYOUT_NOTA_FISCAL START WITH 101;
-- The layout an entry category's invoices print with.
ALTER TABLE KALVO_MAT.CATEGORIA_NOTA_ENTRADA ADD (ID_LAYOUT_NOTA_FISCAL NUMBER(6));

-- Payment conditions of the sales orders: TIPO 0 cash, otherwise credit; one row per instalment
-- with its days.
CREATE TABLE KALVO_VEN.CONDICAO_PAGAMENTO (
  SEQUENCIAL_CONDICAO_PAGAMENTO  NUMBER(8) NOT NULL,
  DESCRICAO                      VARCHAR2(60),
  TIPO                           NUMBER(1),
  CONSTRAINT PK_CONDICAO_PAGAMENTO PRIMARY KEY (SEQUENCIAL_CONDICAO_PAGAMENTO)
);
CREATE TABLE KALVO_VEN.ITEM_CONDICAO_PAGAMENTO (
  SEQUENCIAL_CONDICAO_PAGAMENTO  NUMBER(8) NOT NULL,
  PARCELA                        NUMBER(3) NOT NULL,
  DIAS                           NUMBER(4),
  CONSTRAINT PK_ITEM_CONDICAO_PAGAMENTO PRIMARY KEY (SEQUENCIAL_CONDICAO_PAGAMENTO, PARCELA)
);
-- The order's payment condition, currency index and export sales order.
ALTER TABLE KALVO_VEN.PEDIDO ADD (
  SEQUENCIAL_CONDICAO_PAGAMENTO  NUMBER(8),
  CODIGO_INDICE                  NUMBER(4),
  ID_ORDEM_VENDA                 NUMBER(10)
);
-- The export data of a sales order.
ALTER TABLE KALVO_VEN.ORDEM_VENDA ADD (
  VALOR_ADIANTAMENTO   NUMBER(15,2),
  NOME_NAVIO           VARCHAR2(60),
  CODIGO_INCOTERMS     VARCHAR2(10),
  DESCRICAO_INCOTERMS  VARCHAR2(60)
);
-- The vehicle's make and the driver's identity document and address.
ALTER TABLE KALVO_FRO.EQUIPAMENTO ADD (MARCA VARCHAR2(40));
ALTER TABLE KALVO_RH.FUNCIONARIO ADD (RG VARCHAR2(20), ENDERECO VARCHAR2(100));

-- IVA retention: the company's parameters (the voucher's layout and the two retention rates)
-- and the vouchers of the supplier invoices paid.
CREATE TABLE KALVO_FIS.PARAMETRO_RETENCAO_IVA (
  CODIGO_EMPRESA                  NUMBER(4) NOT NULL,
  ID_LAYOUT_COMPROVANTE_RETENCAO  NUMBER(6),
  RETENCAO_ALIQUOTA_5             NUMBER(7,4),
  RETENCAO_ALIQUOTA_10            NUMBER(7,4),
  CONSTRAINT PK_PARAMETRO_RETENCAO_IVA PRIMARY KEY (CODIGO_EMPRESA)
);
CREATE TABLE KALVO_FIS.COMPROVANTE_RETENCAO_IVA (
  ID_RELACIONAMENTO_RETENCAO_IVA  NUMBER(10) NOT NULL,
  CODIGO_EMPRESA                  NUMBER(4),
  CODIGO_FORNECEDOR               NUMBER(8),
  CODIGO_INDICE                   NUMBER(4),
  NUMERO_COMPROVANTE_RETENCAO     VARCHAR2(20),
  DATA_PAGAMENTO_FATURA           DATE,
  DATA_CRIACAO                    DATE,
  VALOR_TRANSACAO                 NUMBER(15,2),
  IVA_INCLUIDO                    NUMBER(15,2),
  VALOR_TOTAL_TRANSACAO           NUMBER(15,2),
  VALOR_RETENCAO5                 NUMBER(15,2),
  VALOR_RETENCAO10                NUMBER(15,2),
  VALOR_TOTAL_RETENCAO            NUMBER(15,2),
  CONSTRAINT PK_COMPROVANTE_RETENCAO_IVA PRIMARY KEY (ID_RELACIONAMENTO_RETENCAO_IVA)
);
-- The payable titles a retention voucher covers.
ALTER TABLE KALVO_FIN.TITULO_PAGAR ADD (ID_RELACIONAMENTO_RETENCAO_IVA NUMBER(10));

-- Sanitary certificates and transit guides: the company's defaults of the print dialog (series,
-- degrees, copies), whether the inspection number is asked and whether the company's inspection
-- data print on the form; the company's inspection number; the products' edibility, certificate
-- description and volume species; the print routine of each document kind.
ALTER TABLE KALVO_VEN.PARAMETROS ADD (
  SERIE_CERTIFICADO          VARCHAR2(5),
  GRAUS_CERTIFICADO          VARCHAR2(10),
  VIAS_CERTIFICADO           NUMBER(2),
  INFORMAR_NUMERO_SIF        NUMBER(1),
  IMPRIME_DADOS_CERTIFICADO  NUMBER(1)
);
ALTER TABLE KALVO_FIS.EMPRESA ADD (SIF VARCHAR2(10));
ALTER TABLE KALVO_VEN.PRODUTO ADD (
  COMESTIVEL             NUMBER(1),
  DESCRICAO_CERTIFICADO  VARCHAR2(100),
  ESPECIE_VOLUME         VARCHAR2(30)
);
ALTER TABLE KALVO.CONFIG_KALVO ADD (
  IMPRIME_GUIA_TRANSITO         VARCHAR2(60),
  IMPRIME_CERTIFICADO_INSPECAO  VARCHAR2(60)
);
