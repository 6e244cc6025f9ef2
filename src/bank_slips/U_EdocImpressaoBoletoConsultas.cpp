// The bank-slip run's SQL. Both selection variants come from one text: the invoice-bound one
// reaches the title only through an output invoice and differs in the columns its rules name.
#include "bank_slips/U_EdocImpressaoBoletoConsultas.h"

#include <QString>

namespace U_EdocImpressaoBoleto {

namespace {

// A charge-instruction complement read as a number: blanks removed, "." read as the decimal
// comma (whatever the session's separators), empty or a lone comma read as 0.
const char* const kComplementoNumero =
    "TO_NUMBER(NVL(DECODE(REPLACE(REPLACE(IT.COMPLEMENTO, ' ', ''), '.', ','), ',', '0', "
    "REPLACE(REPLACE(IT.COMPLEMENTO, ' ', ''), '.', ',')), '0'), '99999999999990D999999', "
    "'NLS_NUMERIC_CHARACTERS='',.''')";

// Builds the statement one text line at a time, with avulsa choosing the differing fragments. The
// inner query T settles the due date, amount and beneficiary code. The outer query derives further
// columns from those aliases, so the CASE rules are written only once. The caller binds
// :OPCAO_VALOR and :DATA_BASE and loads the IN-list keys before running it.
QStringList selecao(bool avulsa)
{
    QStringList s;
    const auto add = [&s](const QString& linha) { s << linha; };
    add(QStringLiteral("SELECT /*PRG #5106*/ T.*,"));
    // The CASE has no ELSE, so zero or null protest days leave the date null. A title due on
    // 10/03/2024 with 5 days gives '15/03/2024'.
    add(QStringLiteral("       CASE WHEN T.DIAS_PROTESTO > 0 THEN TO_CHAR(T.DATA_VENCIMENTO + T.DIAS_PROTESTO, 'DD/MM/RRRR') END DATA_PROTESTO,"));
    // The discount is a percentage of the amount chosen in T, not of the stored title amount:
    // 1000.00 at 2.5 gives 25.00. A null discount gives null.
    add(QStringLiteral("       ROUND(T.VALOR * T.DESCONTO / 100, 2) VALOR_DESCONTO,"));
    // Three digits for the day of the year followed by the last digit of the year: 01/02/2025 is
    // day 032 of a year ending in 5, so the result is '0325'.
    add(QStringLiteral("       TO_CHAR(T.DATA_VENCIMENTO, 'DDD') || SUBSTR(TO_CHAR(T.DATA_VENCIMENTO, 'YYYY'), 4, 1) VENCIMENTO_JULIANO,"));
    add(QStringLiteral("       KALVO_FIN.PKG_REMESSA.FORMATA_CODIGO_CEDENTE(T.CODIGO_BANCO, T.CODIGO_CEDENTE || T.DIGITO_CEDENTE) CODIGO_CEDENTE_FORMATADO"));
    // The relationship and customer-instruction joins can repeat a title. DISTINCT merges only
    // rows equal in every column, so a title tied to two invoices with different numbers still
    // gives two rows.
    add(QStringLiteral("  FROM (SELECT DISTINCT"));
    add(QStringLiteral("               TR.SEQUENCIAL_TITULO_RECEBER, TR.DATA_EMISSAO, TR.NUMERO_TITULO_BANCO, TR.DESCONTO, TR.DATA_DESCONTO,"));
    add(QStringLiteral("               TR.MORA_DIARIA, TR.SEQ_CONTA_CORRESPONDENTE, TR.BANCO_CORRESPONDENTE, TR.SUPPLIER_CODIGO_AUTORIZACAO,"));
    // The bank decides which number is printed: 'P' takes the order, 'N' the invoice, anything
    // else the title. The outer NVL returns to the title number when the order or invoice is
    // missing. TO_CHAR keeps the DECODE results textual, like the title number.
    add(QStringLiteral("               NVL(DECODE(B.NUMERO_DOCUMENTO_BOLETO, 'P', TO_CHAR(P.NUMERO_PEDIDO), 'N', TO_CHAR(NVL(NS.NOTA_SAIDA, NSR.NOTA_SAIDA)), TR.NUMERO_TITULO),"));
    add(QStringLiteral("                   TR.NUMERO_TITULO) NUMERO_TITULO,"));
    // Option 2 replaces the due date with :DATA_BASE before the collection kind is looked at. The
    // protest date and the day-of-year code in the outer query follow whatever is chosen here.
    add(QStringLiteral("               CASE WHEN :OPCAO_VALOR = 2 THEN :DATA_BASE"));
    add(QStringLiteral("                    WHEN E.IMPRESSAO_VENCIMENTO_FAT = 'O' THEN TR.DATA_VENCIMENTO_ORIGINAL"));
    add(QStringLiteral("                    ELSE TR.DATA_VENCIMENTO END DATA_VENCIMENTO,"));
    // This date does not look at :OPCAO_VALOR, so under option 2 it keeps the title's own due date
    // while DATA_VENCIMENTO becomes :DATA_BASE. 05/03/2024 gives '050324'.
    add(QStringLiteral("               TO_CHAR(CASE WHEN E.IMPRESSAO_VENCIMENTO_FAT = 'O' THEN TR.DATA_VENCIMENTO_ORIGINAL"));
    add(QStringLiteral("                            ELSE TR.DATA_VENCIMENTO END, 'DDMMYY') DATA_VENCIMENTO_HSBC,"));
    // Option 0 takes the stored amount and option 1 the open amount, as of today for index 1 or no
    // index and as of :DATA_BASE for other indexes. Any other option, a null one included, falls
    // to the updated amount. A null result becomes 0.
    add(QStringLiteral("               NVL(CASE WHEN :OPCAO_VALOR = 0 THEN TR.VALOR"));
    add(QStringLiteral("                        WHEN :OPCAO_VALOR = 1 THEN KALVO_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(TR.SEQUENCIAL_TITULO_RECEBER,"));
    add(QStringLiteral("                               CASE WHEN NVL(TR.CODIGO_INDICE, 1) = 1 THEN SYSDATE ELSE :DATA_BASE END)"));
    add(QStringLiteral("                        ELSE KALVO_FIN.PKG_TITULO_RECEBER.VALOR_ATUALIZADO(TR.SEQUENCIAL_TITULO_RECEBER, :DATA_BASE) END, 0) VALOR,"));
    add(QStringLiteral("               TR.CODIGO_EMPRESA_LOCAL EMPRESA_LOCAL,"));
    add(QStringLiteral("               C.RAZAO_SOCIAL, C.RAZAO_SOCIAL NOME_CLIENTE,"));
    // The invoice-bound variant returns the customer's number as stored, while the standard one
    // strips the punctuation: '12.345.678/0001-90' becomes '12345678000190'. Code reading this
    // field from both variants has to accept either form.
    add(avulsa ? QStringLiteral("               C.CGC CNPJ_CLIENTE,")
               : QStringLiteral("               REPLACE(REPLACE(REPLACE(C.CGC, '.', ''), '/', ''), '-', '') CNPJ_CLIENTE,"));
    add(QStringLiteral("               C.ENDERECO || ' ' || C.NUMERO || ' - ' || C.BAIRRO ENDERECO_BAIRRO_CLIENTE,"));
    add(QStringLiteral("               'CEP: ' || C.CEP_COBRANCA || ' - ' || CIB.NOME CEP_CIDADE_CLIENTE,"));
    add(QStringLiteral("               CASE WHEN EMC.CEP IS NOT NULL THEN EMC.CEP || ' ' || CIC.NOME || ' ' || CIC.UF"));
    add(QStringLiteral("                    ELSE EM.CEP || ' ' || EM.CIDADE || ' ' || EM.UF END COMPLEMENTO_CEDENTE,"));
    // One test is shared by street, district and postal code, so the three come from the same
    // address. In the standard variant a house number alone is enough to select the billing
    // address. With both parts empty, TRIM leaves an empty string, which Oracle treats as null.
    const QString cobranca = avulsa ? QStringLiteral("C.ENDERECO_COBRANCA IS NOT NULL")
                                    : QStringLiteral("TRIM(C.ENDERECO_COBRANCA || ' ' || C.NUMERO_COBRANCA) IS NOT NULL");
    add(QStringLiteral("               CASE WHEN %1 THEN C.ENDERECO_COBRANCA || ' ' || C.NUMERO_COBRANCA").arg(cobranca));
    add(QStringLiteral("                    ELSE C.ENDERECO || ' ' || C.NUMERO END ENDERECO,"));
    add(QStringLiteral("               CASE WHEN %1 THEN C.BAIRRO_COBRANCA ELSE C.BAIRRO END BAIRRO,").arg(cobranca));
    add(QStringLiteral("               KALVO.SO_NUMERO(CASE WHEN %1 THEN C.CEP_COBRANCA ELSE C.CEP END) CEP,").arg(cobranca));
    add(QStringLiteral("               C.TIPO_PESSOA TIPO_INSCRICAO,"));
    // The representative comes from the title in the invoice-bound variant and from the order in
    // the standard one. Without an order the standard text ends at the slash: customer 120 gives
    // '120/'. The separate representative column below follows the same choice.
    add(avulsa ? QStringLiteral("               C.CODIGO_CLIENTE || '/' || TR.CODIGO_REPRESENTANTE CODIGO_CLIENTE_REPRESENTANTE,")
               : QStringLiteral("               C.CODIGO_CLIENTE || '/' || P.CODIGO_REPRESENTANTE CODIGO_CLIENTE_REPRESENTANTE,"));
    add(QStringLiteral("               CI.UF, CI.NOME CIDADE,"));
    add(QStringLiteral("               EM.CODIGO_EMPRESA, EM.CGC CNPJ, EM.RAZAO_SOCIAL NOME_EMPRESA,"));
    add(avulsa ? QStringLiteral("               TR.CODIGO_REPRESENTANTE, C.CODIGO_CLIENTE,")
               : QStringLiteral("               P.CODIGO_REPRESENTANTE, C.CODIGO_CLIENTE,"));
    add(QStringLiteral("               E.VALOR_MINIMO VALOR_MINIMO_BOLETO, E.TAXA_ADICIONAL, E.MULTA, E.PERCENTUAL_MORA_DIARIA,"));
    add(QStringLiteral("               E.IMPRESSAO_VENCIMENTO_FAT, E.ID_ESPECIE_COBRANCA,"));
    add(QStringLiteral("               NVL(E.NAO_EMITE_BOLETO_FATURAMENTO, 0) NAO_EMITE_BOLETO_FATURAMENTO,"));
    // Constant blanks: both columns exist in the result but carry no text from the tables.
    add(QStringLiteral("               ' ' INSTRUCAO, ' ' OBSERVACAO_ESPECIE,"));
    // The division applies to the whole CASE, so the customer's rate and the collection kind's
    // rate both become fractions: 0.2 percent gives 0.002.
    add(QStringLiteral("               CASE WHEN C.UTILIZA_MORA_DIARIA = 1 THEN C.PERCENTUAL_MORA_DIARIA ELSE E.PERCENTUAL_MORA_DIARIA END / 100 MORA,"));
    add(QStringLiteral("               B.CODIGO_BANCO,"));
    // A correspondent account on the title switches the payment place to that account's bank,
    // reached through its agency (CCR, AGR, BR). There is no return to the title's bank if that
    // one has no text.
    add(QStringLiteral("               CASE WHEN TR.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN BR.LOCAL_PAGAMENTO ELSE B.LOCAL_PAGAMENTO END LOCAL_PAGAMENTO,"));
    add(QStringLiteral("               E.CODIGO_CARTEIRA CARTEIRA, CA.CARTEIRA_IMPRESSAO, CA.ESPECIE_BOLETO, CA.DIAS_PROTESTO,"));
    add(QStringLiteral("               NVL(CA.TIPO_COBRANCA, 0) TIPO_COBRANCA_CARTEIRA,"));
    add(QStringLiteral("               CC.NOME NOME_CEDENTE, CC.IMPRIME_ENDERECO_CEDENTE, CC.USO_BANCO_COBRANCA, CC.IMPRIME_DIGITO_VERIFICADOR,"));
    add(QStringLiteral("               CC.NOSSO_NUMERO_REGRA_PADRAO, CC.ACEITE_COBRANCA, CC.CODIGO_EMPRESA_BANCO, CC.IDENTIFICACAO_EMPRESA_COBRANCA,"));
    add(QStringLiteral("               CC.UTILIZA_COBREBEMX, CC.LINHA_DIGITAVEL_RECIB_PAGADOR, CC.NOME_BENEFICIARIO, CC.NOSSO_NUMERO_INI,"));
    add(QStringLiteral("               CC.NOSSO_NUMERO_FIM, CC.PREFIXO_BOLETO, CC.QUANTIDADE_RESTA_MSG, CC.FLAG_MENSAGEM,"));
    // The beneficiary address has three sources in order: the account's own address when its flag
    // is 1, then the company owning the account, then the title's company.
    add(QStringLiteral("               CASE WHEN CC.IMPRIME_ENDERECO_CEDENTE = 1"));
    add(QStringLiteral("                    THEN CC.ENDERECO || ',' || CC.NUMERO || ' - ' || CC.BAIRRO || ' - ' || CC.CIDADE || ' - ' || CC.UF || ' - CEP: ' || CC.CEP"));
    add(QStringLiteral("                    WHEN EMC.ENDERECO IS NOT NULL THEN EMC.ENDERECO || ', ' || EMC.NUMERO || ' ' || EMC.BAIRRO"));
    add(QStringLiteral("                    ELSE EM.ENDERECO || ', ' || EM.NUMERO || ' ' || EM.BAIRRO END ENDERECO_CEDENTE,"));
    // The guarantor's flag, name and tax number use the same correspondent test, so they describe
    // one account. Only the tax number has a fallback, the company's own.
    add(QStringLiteral("               CASE WHEN TR.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CCR.IMPRIME_SACADOR_AVALISTA ELSE CC.IMPRIME_SACADOR_AVALISTA END IMPRIME_SACADOR_AVALISTA,"));
    add(QStringLiteral("               CASE WHEN TR.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CCR.SACADOR_AVALISTA ELSE CC.SACADOR_AVALISTA END SACADOR_AVALISTA,"));
    add(QStringLiteral("               NVL(CASE WHEN TR.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CCR.CPF_CNPJ_AVALISTA ELSE CC.CPF_CNPJ_AVALISTA END,"));
    add(QStringLiteral("                   EM.CGC) SACADOR_AVALISTA_CNPJ,"));
    // Type 'B' takes the code registered at the bank; other types, and a null one, take the
    // account's. Code and digit must keep the same test because the outer query joins them into
    // one value for formatting.
    add(QStringLiteral("               CASE WHEN B.TIPO_NUMERACAO_BOLETO = 'B' THEN B.CODIGO_EMPRESA_BANCO ELSE CC.CODIGO_CEDENTE END CODIGO_CEDENTE,"));
    add(QStringLiteral("               CASE WHEN B.TIPO_NUMERACAO_BOLETO = 'B' THEN B.DIGITO_EMPRESA_BANCO ELSE CC.DIGITO_CEDENTE END DIGITO_CEDENTE,"));
    add(QStringLiteral("               CC.SEQUENCIAL_CONTA_CORRENTE SEQ_CONTA_CORRENTE_DEFAULT, CC.NUMERO_CONTA CONTA_CORRENTE_DEFAULT,"));
    add(QStringLiteral("               CC.DIGITO DIGITO_CONTA_CORRENTE_DEFAULT, CC.ID_TIPO_CONTA TIPO_CONTA,"));
    // Only the standard variant has this column, so shared code cannot count on the field. It is
    // read from the bank's default account (CCB), not from the title's account.
    if (!avulsa) add(QStringLiteral("               NVL(CCB.TIPO_IMPRESSAO_PLUGBOLETO, 0) TIPO_IMPRESSAO_PLUGBOLETO,"));
    // At most one of NS and NSR is filled on a row: NS needs an invoice key in the relationship
    // and NSR needs that key to be null. NVL therefore picks whichever join matched.
    add(QStringLiteral("               NVL(NS.NOTA_SAIDA, NSR.NOTA_SAIDA) NOTA_SAIDA, NVL(NS.SEQUENCIAL_NOTA_SAIDA, NSR.SEQUENCIAL_NOTA_SAIDA) SEQUENCIAL_NOTA_SAIDA,"));
    add(QStringLiteral("               IC.COMPLEMENTO,"));
    // Sums the numeric complements of the title's instructions, negative for type 'S' and positive
    // for the others: '10.50' of type 'S' and '20' of another type give 9.5. A subquery is used so
    // that several instructions do not multiply the title's rows. No matching instruction gives 0.
    add(QStringLiteral("               NVL((SELECT SUM(DECODE(ICB.TIPO_MODIFICACAO, 'S', -1, 1) * %1)").arg(QLatin1String(kComplementoNumero)));
    add(QStringLiteral("                      FROM KALVO_FIN.INSTRUCAO_TITULO IT, KALVO_FIN.INSTRUCAO_COBRANCA ICB"));
    add(QStringLiteral("                     WHERE ICB.ID_INSTRUCAO_COBRANCA = IT.ID_INSTRUCAO_COBRANCA"));
    add(QStringLiteral("                       AND IT.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER"));
    add(QStringLiteral("                       AND ICB.CAMPO_MODIFICACAO = 'A' AND ICB.TIPO_COMPLEMENTO = 'N'"));
    // The standard variant leaves out instructions that the title's bank marks as not to be sent;
    // the invoice-bound one counts them.
    if (!avulsa) {
        add(QStringLiteral("                       AND NOT EXISTS (SELECT 1 FROM KALVO_FIN.INSTRUCAO_BANCO IB"));
        add(QStringLiteral("                                        WHERE IB.CODIGO_BANCO = TR.CODIGO_BANCO"));
        add(QStringLiteral("                                          AND IB.ID_INSTRUCAO_COBRANCA = IT.ID_INSTRUCAO_COBRANCA"));
        add(QStringLiteral("                                          AND IB.NAO_ENVIAR = 1)"));
    }
    add(QStringLiteral("                   ), 0) DESCONTO_ABATIMENTO,"));
    // Missing settings of the collection kind get fixed defaults here, 4 for the identifier type
    // and 1 for registered billing, so readers do not receive null.
    add(QStringLiteral("               NVL(E.TIPO_IDENTIFICADOR_BOLETO, 4) TIPO_IDENTIFICADOR_BOLETO,"));
    add(QStringLiteral("               NVL(E.COBRANCA_REGISTRADA, 1) COBRANCA_REGISTRADA,"));
    // In the standard variant a title of bank 756 gets '001' whatever its instalment. Other banks,
    // and titles without a bank, use the PARCELA function as the invoice-bound variant does.
    add(avulsa ? QStringLiteral("               KALVO_FIN.PARCELA(TR.SEQUENCIAL_TITULO_RECEBER) PARCELA,")
               : QStringLiteral("               DECODE(TR.CODIGO_BANCO, 756, '001', KALVO_FIN.PARCELA(TR.SEQUENCIAL_TITULO_RECEBER)) PARCELA,"));
    add(QStringLiteral("               EM.EMAIL_FINANCEIRO,"));
    add(QStringLiteral("               NVL(CC.CIP, '000') CIP,"));
    // Follows the same bank setting as NUMERO_TITULO, but looks at all relationships of the title
    // and takes the smallest number. Orders 510 and 498 give '498' on every row of the title. The
    // key 9 invoice list does not affect it.
    add(QStringLiteral("               NVL(DECODE(B.NUMERO_DOCUMENTO_BOLETO,"));
    add(QStringLiteral("                          'P', (SELECT TO_CHAR(MIN(P2.NUMERO_PEDIDO)) FROM KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R2, KALVO_VEN.PEDIDO P2"));
    add(QStringLiteral("                                 WHERE P2.SEQUENCIAL_PEDIDO = R2.SEQUENCIAL_PEDIDO"));
    add(QStringLiteral("                                   AND R2.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER),"));
    add(QStringLiteral("                          'N', (SELECT TO_CHAR(MIN(N2.NOTA_SAIDA)) FROM KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R2, KALVO_MAT.NOTA_SAIDA N2"));
    add(QStringLiteral("                                 WHERE N2.SEQUENCIAL_NOTA_SAIDA = R2.SEQUENCIAL_NOTA_SAIDA"));
    add(QStringLiteral("                                   AND R2.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER),"));
    add(QStringLiteral("                          TR.NUMERO_TITULO), TR.NUMERO_TITULO) NUMERO_DOCUMENTO,"));
    // The fine is taken on the stored title amount, so :OPCAO_VALOR does not change it: 500.00 at
    // 2 percent gives 10.00.
    add(QStringLiteral("               ROUND(TR.VALOR * TR.MULTA / 100, 2) VALOR_MULTA,"));
    // The default 'B' applies only without a correspondent account; a correspondent account with
    // no value leaves the column null.
    add(QStringLiteral("               CASE WHEN TR.SEQ_CONTA_CORRESPONDENTE IS NOT NULL THEN CCR.BOLETO_RESPONSABILIDADE"));
    add(QStringLiteral("                    ELSE NVL(CC.BOLETO_RESPONSABILIDADE, 'B') END BOLETO_RESPONSABILIDADE,"));
    add(QStringLiteral("               CCT.CODIGO_CONVENIO_PAGAMENTO,"));
    // Both branches must give the same column names. The invoice-bound one reads the collection
    // parameters (PC), which are joined only in that variant, so this choice and that join have to
    // change together.
    if (avulsa) {
        add(QStringLiteral("               PC.CODIGO_OPERACAO OPERACAO_DAYCOVAL, PC.CODIGO_CEDENTE CODIGO_CEDENTE_DAYCOVAL,"));
        add(QStringLiteral("               PC.DIGITO_CEDENTE DIGITO_CEDENTE_DAYCOVAL,"));
    } else {
        add(QStringLiteral("               CCT.CODIGO_OPERACAO OPERACAO_DAYCOVAL, CC.CODIGO_CEDENTE CODIGO_CEDENTE_DAYCOVAL,"));
        add(QStringLiteral("               CC.DIGITO_CEDENTE DIGITO_CEDENTE_DAYCOVAL,"));
    }
    add(QStringLiteral("               B.NUMERO_DOCUMENTO_BOLETO,"));
    // A title with no approval status counts as 'A'.
    add(QStringLiteral("               NVL(TR.SITUACAO_APROVACAO, 'A') SITUACAO_APROVACAO"));
    add(QStringLiteral("          FROM KALVO_FIN.TITULO_RECEBER TR"));
    // An inner join that also filters: titles whose collection kind is not of type 'CO' never
    // reach the result.
    add(QStringLiteral("          JOIN KALVO_FIN.ESPECIE_COBRANCA E ON E.ID_ESPECIE_COBRANCA = TR.ID_ESPECIE_COBRANCA AND E.TIPO = 'CO'"));
    add(QStringLiteral("          JOIN KALVO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = TR.CODIGO_CLIENTE"));
    // A customer with several instruction rows gives one result row for each different
    // COMPLEMENTO, since that column is part of the DISTINCT list.
    add(QStringLiteral("          LEFT JOIN KALVO_FIN.INSTRUCAO_CLIENTE IC ON IC.CODIGO_CLIENTE = C.CODIGO_CLIENTE"));
    // CP finds the city for the printed address from the billing or the main postal code. CPB
    // below looks only at the billing code and serves just the combined postal code and city text.
    add(QStringLiteral("          LEFT JOIN KALVO_FIN.CEP CP"));
    add(QStringLiteral("            ON CP.CEP = CASE WHEN C.ENDERECO_COBRANCA IS NOT NULL THEN C.CEP_COBRANCA ELSE C.CEP END"));
    add(QStringLiteral("          LEFT JOIN KALVO_FIN.CIDADE CI ON CI.CODIGO_CIDADE = CP.CODIGO_CIDADE"));
    add(QStringLiteral("          LEFT JOIN KALVO_FIN.CEP CPB ON CPB.CEP = C.CEP_COBRANCA"));
    add(QStringLiteral("          LEFT JOIN KALVO_FIN.CIDADE CIB ON CIB.CODIGO_CIDADE = CPB.CODIGO_CIDADE"));
    add(QStringLiteral("          JOIN KALVO_FIS.EMPRESA EM ON EM.CODIGO_EMPRESA = TR.CODIGO_EMPRESA"));
    // The inner join of the invoice-bound variant drops titles without a bank. The standard
    // variant keeps them, with the bank columns null unless a default is given.
    add(avulsa ? QStringLiteral("          JOIN KALVO_FIN.BANCO B ON B.CODIGO_BANCO = TR.CODIGO_BANCO")
               : QStringLiteral("          LEFT JOIN KALVO_FIN.BANCO B ON B.CODIGO_BANCO = TR.CODIGO_BANCO"));
    // Three roles of the same table: CCB is the bank's default account, CCT the title's own
    // account, and CC the one in effect, which is the title's or, failing that, the bank's. Most
    // beneficiary columns read CC.
    add(QStringLiteral("          LEFT JOIN KALVO_FIN.CONTA_CORRENTE CCB ON CCB.SEQUENCIAL_CONTA_CORRENTE = B.SEQUENCIAL_CONTA_CORRENTE"));
    add(QStringLiteral("          LEFT JOIN KALVO_FIN.CONTA_CORRENTE CCT ON CCT.SEQUENCIAL_CONTA_CORRENTE = TR.SEQUENCIAL_CONTA_CORRENTE"));
    add(QStringLiteral("          LEFT JOIN KALVO_FIN.CONTA_CORRENTE CC"));
    add(QStringLiteral("            ON CC.SEQUENCIAL_CONTA_CORRENTE = NVL(TR.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE)"));
    add(QStringLiteral("          LEFT JOIN KALVO_FIS.EMPRESA EMC ON EMC.CODIGO_EMPRESA = CC.CODIGO_EMPRESA"));
    add(QStringLiteral("          LEFT JOIN KALVO_FIN.CEP CPC ON CPC.CEP = EMC.CEP"));
    add(QStringLiteral("          LEFT JOIN KALVO_FIN.CIDADE CIC ON CIC.CODIGO_CIDADE = CPC.CODIGO_CIDADE"));
    // The correspondent chain of account, agency and bank. It stays empty when the title names no
    // correspondent account, which is why the columns above test that key first.
    add(QStringLiteral("          LEFT JOIN KALVO_FIN.CONTA_CORRENTE CCR ON CCR.SEQUENCIAL_CONTA_CORRENTE = TR.SEQ_CONTA_CORRESPONDENTE"));
    add(QStringLiteral("          LEFT JOIN KALVO_FIN.AGENCIA AGR ON AGR.SEQUENCIAL_AGENCIA = CCR.SEQUENCIAL_AGENCIA"));
    add(QStringLiteral("          LEFT JOIN KALVO_FIN.BANCO BR ON BR.CODIGO_BANCO = AGR.CODIGO_BANCO"));
    add(QStringLiteral("          LEFT JOIN KALVO_FIN.CARTEIRA CA ON CA.CODIGO_CARTEIRA = E.CODIGO_CARTEIRA"));
    // The output invoice of the relationship; a relationship row without an invoice matches every
    // invoice whose internal sequence equals its own number (NSR).
    const auto criterio01 = [](const char* alias) {
        // Used inside ON clauses, this filter only stops an invoice from matching and leaves the
        // title row with null invoice columns. Removing rows is left to the similar block in the
        // WHERE clause.
        return QStringLiteral("/*CRITERIO-01(I)*/ AND %1.SEQUENCIAL_NOTA_SAIDA IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 9) "
                              "/*CRITERIO-01(F)*/").arg(QLatin1String(alias));
    };
    // The placeholder becomes empty or LEFT: the invoice-bound variant requires a relationship
    // row, while the standard join tolerates its absence.
    add(QStringLiteral("          %1 JOIN KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER R ON R.SEQUENCIAL_TITULO_RECEBER = TR.SEQUENCIAL_TITULO_RECEBER")
            .arg(avulsa ? QString() : QStringLiteral("LEFT")));
    add(QStringLiteral("          LEFT JOIN KALVO_MAT.NOTA_SAIDA NS ON NS.SEQUENCIAL_NOTA_SAIDA = R.SEQUENCIAL_NOTA_SAIDA"));
    add(QStringLiteral("               ") + criterio01("NS"));
    add(QStringLiteral("          LEFT JOIN KALVO_MAT.NOTA_SAIDA NSR"));
    add(QStringLiteral("            ON R.ID_RELACIONAMENTO IS NOT NULL AND R.SEQUENCIAL_NOTA_SAIDA IS NULL AND NSR.SEQUENCIAL_NOTA_SAIDA = NSR.NOTA_SAIDA"));
    add(QStringLiteral("               ") + criterio01("NSR"));
    // The order is reached through the invoice here and directly through the relationship in the
    // other branch, so an order number can differ between the variants for one title.
    if (avulsa) {
        add(QStringLiteral("          LEFT JOIN KALVO_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = NVL(NS.SEQUENCIAL_PEDIDO, NSR.SEQUENCIAL_PEDIDO)"));
        add(QStringLiteral("          LEFT JOIN KALVO_FIN.PARAMETROS_COBRANCA PC"));
        // The same NVL as in the CC join, so the parameters belong to the account in effect. The
        // collection kind in the next line completes the key.
        add(QStringLiteral("            ON PC.SEQUENCIAL_CONTA_CORRENTE = NVL(TR.SEQUENCIAL_CONTA_CORRENTE, B.SEQUENCIAL_CONTA_CORRENTE)"));
        add(QStringLiteral("           AND PC.ID_ESPECIE_COBRANCA = TR.ID_ESPECIE_COBRANCA"));
    } else {
        add(QStringLiteral("          LEFT JOIN KALVO_VEN.PEDIDO P ON P.SEQUENCIAL_PEDIDO = R.SEQUENCIAL_PEDIDO"));
    }
    // Titles with a settlement date are excluded in both variants.
    add(QStringLiteral("         WHERE TR.DATA_BAIXA IS NULL"));
    // The title list must already be in the IN-list table under key 10; with no rows there the
    // query returns nothing.
    add(QStringLiteral("           /*CRITERIO-00(I)*/ AND TR.SEQUENCIAL_TITULO_RECEBER IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 10) /*CRITERIO-00(F)*/"));
    // The invoice-bound variant needs the invoice.
    if (avulsa) add(QStringLiteral("           AND NVL(NS.SEQUENCIAL_NOTA_SAIDA, NSR.SEQUENCIAL_NOTA_SAIDA) IS NOT NULL"));
    // A null is never IN a list, so with this block in the text a title without a matching invoice
    // is dropped from the standard variant as well, despite its LEFT JOIN.
    add(QStringLiteral("           /*CRITERIO-01(I)*/ AND NVL(NS.SEQUENCIAL_NOTA_SAIDA, NSR.SEQUENCIAL_NOTA_SAIDA) IN"));
    add(QStringLiteral("               (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 9) /*CRITERIO-01(F)*/"));
    add(QStringLiteral("       ) T"));
    return s;
}

} // namespace

// The standard variant: bank and relationship are outer joins, and the order comes from the
// relationship.
QStringList SqlImpressaoBoletoLaser() { return selecao(false); }
// The invoice-bound variant: bank and relationship are required, and the order comes from the
// invoice.
QStringList SqlImpressaoBoletoAvulsaLaser() { return selecao(true); }

// Reads the sales-side defaults of one company. A company without a parameter row gives an empty
// result, so the caller needs its own fallback.
QStringList SqlParametros()
{
    return {QStringLiteral("SELECT /*PRG #5106*/ VALOR_MINIMO_BOLETO, TAXA_ADICIONAL, DESCONTO_ABATIMENTO_BOLETO"),
            QStringLiteral("  FROM KALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :codigo_empresa")};
}

// Reads the finance-side table, a different PARAMETROS from the sales one, again keyed by company.
QStringList SqlParametrosFinanceiro()
{
    return {QStringLiteral("SELECT /*PRG #5106*/ IMPRIME_COMPROVANTE_ENTREGA, CAMINHO_IMAGENS_COBREBEMX"),
            QStringLiteral("  FROM KALVO_FIN.PARAMETROS WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")};
}

// MAX without grouping makes the subquery return exactly one row even if the configuration table
// is empty; the comparison then fails and :EMPRESA is used unchanged. Under 'METODO_E' company 1
// becomes 3 and 2 becomes 4, while 5 stays 5.
QStringList SqlDadosCedente()
{
    // With the "METODO_E" billing, companies 1 and 2 issue as companies 3 and 4.
    return {QStringLiteral("SELECT /*PRG #5106*/ E.RAZAO_SOCIAL CEDENTE, E.CGC, E.ENDERECO, E.CEP, E.BAIRRO, E.CIDADE, E.UF"),
            QStringLiteral("  FROM KALVO_FIS.EMPRESA E"),
            QStringLiteral(" WHERE E.CODIGO_EMPRESA = (SELECT CASE WHEN MAX(K.CALCULO_FATURAMENTO) = 'METODO_E'"),
            QStringLiteral("                                       THEN DECODE(:EMPRESA, 1, 3, 2, 4, :EMPRESA) ELSE :EMPRESA END"),
            QStringLiteral("                              FROM KALVO.CONFIG_KALVO K)")};
}

// The account's text replaces the bank's only when its flag is 1, and then even if that text is
// null. The variables flag is forced to 0 for the bank's text. The LEFT JOIN keeps the bank's row
// when no account matches.
QStringList SqlObservacaoBanco()
{
    return {QStringLiteral("SELECT /*PRG #5106*/"),
            QStringLiteral("       CASE WHEN CC.UTILIZA_OBSERVACAO_BOLETO = 1 THEN CC.OBSERVACAO_BOLETO ELSE B.OBSERVACAO_BOLETO END OBSERVACAO_BOLETO,"),
            QStringLiteral("       CASE WHEN CC.UTILIZA_OBSERVACAO_BOLETO = 1 THEN NVL(CC.GERAR_OBS_PADRAO_VARIAVEIS, 0) ELSE 0 END GERAR_OBS_PADRAO_VARIAVEIS"),
            QStringLiteral("  FROM KALVO_FIN.BANCO B"),
            QStringLiteral("  LEFT JOIN KALVO_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = :SEQUENCIAL_CONTA_CORRENTE"),
            QStringLiteral(" WHERE B.CODIGO_BANCO = :BANCO")};
}

// Each half of the union fills its own columns and leaves the other's null; MAX skips nulls and
// folds both into one row. That row comes back even when neither account exists, with all columns
// null. POSTO_AGENCIA is filled by both halves, so the greater value wins. Union columns match by
// position, so both lists must keep the same order.
QStringList SqlAgenciaBoleto()
{
    return {QStringLiteral("SELECT /*PRG #5106*/ MAX(CODIGO_AGENCIA_DEFAULT) CODIGO_AGENCIA_DEFAULT, MAX(DIGITO_AGENCIA_DEFAULT) DIGITO_AGENCIA_DEFAULT,"),
            QStringLiteral("       MAX(NUMERO_CONTA_DEFAULT) NUMERO_CONTA_DEFAULT, MAX(DIGITO_CONTA_DEFAULT) DIGITO_CONTA_DEFAULT,"),
            QStringLiteral("       MAX(PREFIXO_BOLETO_DEFAULT) PREFIXO_BOLETO_DEFAULT,"),
            QStringLiteral("       MAX(CODIGO_AGENCIA_CORRESPONDENTE) CODIGO_AGENCIA_CORRESPONDENTE,"),
            QStringLiteral("       MAX(DIGITO_AGENCIA_CORRESPONDENTE) DIGITO_AGENCIA_CORRESPONDENTE,"),
            QStringLiteral("       MAX(NUMERO_CONTA_CORRESPONDENTE) NUMERO_CONTA_CORRESPONDENTE,"),
            QStringLiteral("       MAX(DIGITO_CONTA_CORRESPONDENTE) DIGITO_CONTA_CORRESPONDENTE,"),
            QStringLiteral("       MAX(PREFIXO_BOLETO_CORRESPONDENTE) PREFIXO_BOLETO_CORRESPONDENTE,"),
            QStringLiteral("       MAX(POSTO_AGENCIA) POSTO_AGENCIA"),
            QStringLiteral("  FROM (SELECT AG.CODIGO_AGENCIA CODIGO_AGENCIA_DEFAULT, AG.DIGITO DIGITO_AGENCIA_DEFAULT,"),
            QStringLiteral("               CC.NUMERO_CONTA NUMERO_CONTA_DEFAULT, CC.DIGITO DIGITO_CONTA_DEFAULT, CC.PREFIXO_BOLETO PREFIXO_BOLETO_DEFAULT,"),
            QStringLiteral("               NULL CODIGO_AGENCIA_CORRESPONDENTE, NULL DIGITO_AGENCIA_CORRESPONDENTE, NULL NUMERO_CONTA_CORRESPONDENTE,"),
            QStringLiteral("               NULL DIGITO_CONTA_CORRESPONDENTE, NULL PREFIXO_BOLETO_CORRESPONDENTE, CC.POSTO_AGENCIA"),
            QStringLiteral("          FROM KALVO_FIN.CONTA_CORRENTE CC, KALVO_FIN.AGENCIA AG"),
            QStringLiteral("         WHERE AG.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA"),
            QStringLiteral("           AND CC.SEQUENCIAL_CONTA_CORRENTE = :seq_conta_corrente_default"),
            QStringLiteral("        UNION ALL"),
            QStringLiteral("        SELECT NULL, NULL, NULL, NULL, NULL,"),
            QStringLiteral("               AG.CODIGO_AGENCIA, AG.DIGITO, CC.NUMERO_CONTA, CC.DIGITO, CC.PREFIXO_BOLETO, CC.POSTO_AGENCIA"),
            QStringLiteral("          FROM KALVO_FIN.CONTA_CORRENTE CC, KALVO_FIN.AGENCIA AG"),
            QStringLiteral("         WHERE AG.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA"),
            QStringLiteral("           AND CC.SEQUENCIAL_CONTA_CORRENTE = :seq_conta_correspondente)")};
}

// The numbering type selects the counter: 'B', also used for null, reads the bank's, and 'C' the
// account's, each with null read as 0. Another type leaves NUMERO_BOLETO null. The inner joins
// return no row when the account does not belong to an agency of the given bank.
QStringList SqlFaixaNossoNumero()
{
    return {QStringLiteral("SELECT /*PRG #5106*/ NVL(B.TIPO_NUMERACAO_BOLETO, 'B') TIPO_NUMERACAO_BOLETO,"),
            QStringLiteral("       CASE NVL(B.TIPO_NUMERACAO_BOLETO, 'B') WHEN 'B' THEN NVL(B.NUMERO_BOLETO, 0)"),
            QStringLiteral("                                              WHEN 'C' THEN NVL(CC.NUMERO_BOLETO, 0) END NUMERO_BOLETO,"),
            QStringLiteral("       B.NOME NOME_BANCO,"),
            QStringLiteral("       CC.NUMERO_CONTA || '-' || CC.DIGITO || '(' || CC.NOME || ')' NOME_CONTA,"),
            QStringLiteral("       CC.NOSSO_NUMERO_INI, CC.NOSSO_NUMERO_FIM, CC.FLAG_MENSAGEM, CC.QUANTIDADE_RESTA_MSG"),
            QStringLiteral("  FROM KALVO_FIN.BANCO B, KALVO_FIN.AGENCIA AG, KALVO_FIN.CONTA_CORRENTE CC"),
            QStringLiteral(" WHERE AG.CODIGO_BANCO = B.CODIGO_BANCO"),
            QStringLiteral("   AND CC.SEQUENCIAL_AGENCIA = AG.SEQUENCIAL_AGENCIA"),
            QStringLiteral("   AND B.CODIGO_BANCO = :CODIGO_BANCO"),
            QStringLiteral("   AND CC.SEQUENCIAL_CONTA_CORRENTE = :SEQ_NUMERO_CONTA")};
}

} // namespace U_EdocImpressaoBoleto
