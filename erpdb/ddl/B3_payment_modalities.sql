-- Payment modalities per paying bank: the banks' electronic-payment remittance setting and the
-- per-bank code lists the payment-instruction editor offers (modalities, DOC purposes, service
-- type complements and TED purposes).

-- The "Gera Remessa" setting of electronic payments: a bank without it sends no remittance.
ALTER TABLE KALVO_FIN.BANCO ADD (REMESSA_PAGAMENTO_ELETRONICO VARCHAR2(100));

-- The modalities of the banks whose lists live in the database (Banrisul 41, Safra 422,
-- Sofisa 637, SICOOB 756).
CREATE VIEW KALVO_FIN.V_DESCRICAO_MODALIDADE_PAGTO AS
SELECT 41 CODIGO_BANCO, '01' MODALIDADE_PAGAMENTO, 'Crédito em Conta Corrente' DESCRICAO_MODALIDADE, 'T' TIPO, 1 EVIAR_OBSERVACAO FROM DUAL
UNION ALL SELECT 41, '03', 'DOC/TED', 'T', 1 FROM DUAL
UNION ALL SELECT 41, '05', 'Crédito em Conta Poupança', 'T', 1 FROM DUAL
UNION ALL SELECT 41, '10', 'Ordem de Pagamento', 'T', 1 FROM DUAL
UNION ALL SELECT 41, '11', 'Pagamento de Contas e Tributos com Código de Barras', 'C', 0 FROM DUAL
UNION ALL SELECT 41, '16', 'Tributo - DARF Normal', 'I', 0 FROM DUAL
UNION ALL SELECT 41, '17', 'Tributo - GPS (Guia da Previdência Social)', 'I', 0 FROM DUAL
UNION ALL SELECT 41, '18', 'Tributo - DARF Simples', 'I', 0 FROM DUAL
UNION ALL SELECT 41, '20', 'Pagamento com Autenticação', 'B', 0 FROM DUAL
UNION ALL SELECT 41, '30', 'Liquidação de Títulos do Próprio Banco', 'B', 0 FROM DUAL
UNION ALL SELECT 41, '31', 'Pagamento de Títulos de Outros Bancos', 'B', 0 FROM DUAL
UNION ALL SELECT 41, '41', 'TED - Outra Titularidade', 'T', 1 FROM DUAL
UNION ALL SELECT 41, '43', 'TED - Mesma Titularidade', 'T', 1 FROM DUAL
UNION ALL SELECT 41, '45', 'Transferências via PIX', 'T', 1 FROM DUAL
UNION ALL SELECT 422, 'CC', 'Crédito em Conta Corrente', 'T', 1 FROM DUAL
UNION ALL SELECT 422, 'DOC', 'DOC', 'T', 1 FROM DUAL
UNION ALL SELECT 422, 'TED', 'TED', 'T', 1 FROM DUAL
UNION ALL SELECT 422, 'CHQ', 'Cheque Administrativo', 'T', 1 FROM DUAL
UNION ALL SELECT 422, 'CAB', 'Liquidação de Títulos do Próprio Banco', 'B', 0 FROM DUAL
UNION ALL SELECT 422, 'COB', 'Liquidação de Títulos de Outros Bancos', 'B', 0 FROM DUAL
UNION ALL SELECT 637, '01', 'Crédito em Conta Corrente', 'T', 1 FROM DUAL
UNION ALL SELECT 637, '03', 'DOC/TED', 'T', 1 FROM DUAL
UNION ALL SELECT 637, '04', 'Cartão Salário', 'T', 1 FROM DUAL
UNION ALL SELECT 637, '05', 'Crédito em Conta Poupança', 'T', 1 FROM DUAL
UNION ALL SELECT 637, '11', 'Pagamento de Contas e Tributos com Código de Barras', 'C', 0 FROM DUAL
UNION ALL SELECT 637, '16', 'Tributo - DARF Normal', 'I', 0 FROM DUAL
UNION ALL SELECT 637, '17', 'Tributo - GPS (Guia da Previdência Social)', 'I', 0 FROM DUAL
UNION ALL SELECT 637, '18', 'Tributo - DARF Simples', 'I', 0 FROM DUAL
UNION ALL SELECT 637, '21', 'Tributo - DARJ', 'I', 0 FROM DUAL
UNION ALL SELECT 637, '30', 'Liquidação de Títulos do Próprio Banco', 'B', 0 FROM DUAL
UNION ALL SELECT 637, '31', 'Pagamento de Títulos de Outros Bancos', 'B', 0 FROM DUAL
UNION ALL SELECT 637, '41', 'TED - Outra Titularidade', 'T', 1 FROM DUAL
UNION ALL SELECT 637, '43', 'TED - Mesma Titularidade', 'T', 1 FROM DUAL
UNION ALL SELECT 637, '45', 'PIX Transferência', 'P', 1 FROM DUAL
UNION ALL SELECT 637, '47', 'PIX QR-Code', 'P', 1 FROM DUAL
UNION ALL SELECT 756, '01', 'Crédito em Conta Corrente', 'T', 1 FROM DUAL
UNION ALL SELECT 756, '03', 'DOC/TED', 'T', 1 FROM DUAL
UNION ALL SELECT 756, '05', 'Crédito em Conta Poupança', 'T', 1 FROM DUAL
UNION ALL SELECT 756, '11', 'Pagamento de Contas e Tributos com Código de Barras', 'C', 0 FROM DUAL
UNION ALL SELECT 756, '16', 'Tributo - DARF Normal', 'I', 0 FROM DUAL
UNION ALL SELECT 756, '17', 'Tributo - GPS (Guia da Previdência Social)', 'I', 0 FROM DUAL
UNION ALL SELECT 756, '18', 'Tributo - DARF Simples', 'I', 0 FROM DUAL
UNION ALL SELECT 756, '30', 'Liquidação de Títulos do Próprio Banco', 'B', 0 FROM DUAL
UNION ALL SELECT 756, '31', 'Pagamento de Títulos de Outros Bancos', 'B', 0 FROM DUAL
UNION ALL SELECT 756, '41', 'TED - Outra Titularidade', 'T', 1 FROM DUAL
UNION ALL SELECT 756, '43', 'TED - Mesma Titularidade', 'T', 1 FROM DUAL;

-- Purposes of a DOC or TED (the service type of the payment) per bank.
CREATE VIEW KALVO_FIN.V_FINALIDADE_DOC_PAGTO AS
SELECT B.CODIGO_BANCO, F.FINALIDADE_DOC, F.DESCRICAO_FINALIDADE_DOC
  FROM (SELECT 41 CODIGO_BANCO FROM DUAL UNION ALL SELECT 422 FROM DUAL UNION ALL SELECT 637 FROM DUAL UNION ALL SELECT 756 FROM DUAL) B,
       (SELECT '3' FINALIDADE_DOC, 'Pagamento de Duplicatas/Títulos' DESCRICAO_FINALIDADE_DOC FROM DUAL
        UNION ALL SELECT '20', 'Pagamento a Fornecedores' FROM DUAL
        UNION ALL SELECT '30', 'Pagamento de Salários' FROM DUAL
        UNION ALL SELECT '98', 'Pagamentos Diversos' FROM DUAL) F;

-- Complements of the service type per bank.
CREATE VIEW KALVO_FIN.V_COMP_TIPO_SERVICO_PAGTO AS
SELECT B.CODIGO_BANCO, C.COMP_TIPO_SERVICO, C.DESCRICAO_COMP_TIPO_SERVICO
  FROM (SELECT 41 CODIGO_BANCO FROM DUAL UNION ALL SELECT 422 FROM DUAL UNION ALL SELECT 637 FROM DUAL UNION ALL SELECT 756 FROM DUAL) B,
       (SELECT '01' COMP_TIPO_SERVICO, 'Crédito em Conta' DESCRICAO_COMP_TIPO_SERVICO FROM DUAL
        UNION ALL SELECT '03', 'Pagamento de Duplicata/Títulos' FROM DUAL
        UNION ALL SELECT '06', 'Pagamento de Salários' FROM DUAL
        UNION ALL SELECT '07', 'Pagamento a Fornecedores' FROM DUAL) C;

-- Purposes of a TED per bank.
CREATE VIEW KALVO_FIN.V_FINALIDADE_TED_PAGTO AS
SELECT B.CODIGO_BANCO, T.FINALIDADE_TED, T.DESCRICAO_FINALIDADE_TED
  FROM (SELECT 41 CODIGO_BANCO FROM DUAL UNION ALL SELECT 422 FROM DUAL UNION ALL SELECT 637 FROM DUAL UNION ALL SELECT 756 FROM DUAL) B,
       (SELECT '1' FINALIDADE_TED, 'Pagamento de Impostos, Tributos e Taxas' DESCRICAO_FINALIDADE_TED FROM DUAL
        UNION ALL SELECT '5', 'Pagamento de Fornecedores/Honorários' FROM DUAL
        UNION ALL SELECT '10', 'Crédito em Conta' FROM DUAL
        UNION ALL SELECT '99', 'Outros' FROM DUAL) T;
