/*
 * Prints payment receipts for the payable titles whose numbers are listed in KALVO.CLAUSULA_IN
 * under key 0, after a small dialog has asked for the payment date. SQL builders compose the
 * queries from shared fragments, and layout builders write report templates as text, which the
 * dialog parses once when it is constructed. While a report runs, a band's handler reads the
 * current receipt row, reopens the payment queries for that payee and stores computed texts in the
 * receipt source, where templates read them as "VAR." fields. The rows in CLAUSULA_IN and the
 * typed date must therefore be in place before the receipt query opens, and that query must stay
 * on its row while the handlers work.
 */
#include "payables/U_Titulo_Pagar_DataPagamento.h"

#include <cmath>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include "frame/C_EntryGrid.h"
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "payables/U_Extenso.h"
#include "platform/core/QtValues.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/report/Template.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"

namespace U_Titulo_Pagar_DataPagamento {

using plat::DateTime;
using plat::Variant;
using plat::db::Query;
using plat::report::Band;
using plat::report::BandKind;
using plat::report::PrintContext;
using plat::report::Report;

// Not owned through this pointer; the destructor sets it back to null when it still points at the
// dialog being destroyed.
TF_Titulo_Pagar_DataPagamento* F_Titulo_Pagar_DataPagamento = nullptr;

namespace {

using plat::u;

// The section after the semicolon is for negative values. Template number fields and FormataValor
// share this mask, so an amount looks the same whether the report formats it or it arrives as
// ready text.
const char* const kFormatoValor = "#,0.00;-#,0.00";

// ---- SQL ----

const char* const kSelecionados = "T.SEQUENCIAL_TITULO_PAGAR IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 0)";
// The customer's code wins when a title has both, the same precedence as doFavorecido, so code,
// name and address come from the same party. Queries return it under the alias CODIGO_FORNECEDOR,
// which can therefore hold a customer's code.
const char* const kFavorecido = "NVL(T.CODIGO_CLIENTE, T.CODIGO_FORNECEDOR)";

// The payee's value: the customer's for a title with a customer, else the supplier's.
QString doFavorecido(const QString& fornecedor, const QString& cliente)
{
    // Both texts go in with one arg call, so a percent marker inside the first is not taken for a
    // place of the second.
    return QStringLiteral("CASE WHEN T.CODIGO_CLIENTE IS NULL THEN %1 ELSE %2 END").arg(fornecedor, cliente);
}

// Takes an SQL date expression, not a value, and gives the month's Portuguese name. Spelling the
// names out keeps the text independent of the database session's language; a null date gives null.
QString nomeMes(const QString& data)
{
    return QStringLiteral("DECODE(TO_CHAR(%1, 'MM'), '01', 'Janeiro', '02', 'Fevereiro', '03', 'Março', '04', 'Abril', "
                          "'05', 'Maio', '06', 'Junho', '07', 'Julho', '08', 'Agosto', '09', 'Setembro', "
                          "'10', 'Outubro', '11', 'Novembro', '12', 'Dezembro')").arg(data);
}

// Both parameters are SQL expressions. Only type 'J' is formatted as a CNPJ; any other type, null
// included, goes through the CPF function.
QString cgcFormatado(const QString& tipo, const QString& numero)
{
    return QStringLiteral("CASE WHEN %1 = 'J' THEN KALVO.FORMATA_CNPJ(%2) ELSE KALVO.FORMATA_CPF(%2) END").arg(tipo, numero);
}

// The joins of a title with its payee and company.
const char* const kJuncoesFavorecido =
    "  LEFT JOIN KALVO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR\n"
    "  LEFT JOIN KALVO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE\n"
    " INNER JOIN KALVO_FIS.EMPRESA E ON E.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n";

// The aliases are read by name in sqlRecibo, so a rename here must be repeated there. Bank, branch
// and account exist only on the supplier's side: a title with a customer gets NULL for them.
QString colunasFavorecido()
{
    return QStringList{
        doFavorecido("F.RAZAO_SOCIAL", "C.RAZAO_SOCIAL") + " RAZAO_SOCIAL_FORNECEDOR",
        doFavorecido("F.ENDERECO || ' ' || F.NUMERO", "C.ENDERECO || ' ' || C.NUMERO") + " ENDERECO_FORNECEDOR",
        doFavorecido("F.UF", "C.UF") + " UF",
        doFavorecido("F.CIDADE", "C.CIDADE") + " CIDADE_FORNECEDOR",
        doFavorecido("F.CGC", "C.CGC") + " CNPJ",
        doFavorecido("F.FONE", "C.FONE") + " FONE",
        doFavorecido("F.TIPO_PESSOA", "C.TIPO_PESSOA") + " TIPO_PESSOA",
        doFavorecido("F.CODIGO_BANCO", "NULL") + " CODIGO_BANCO",
        doFavorecido("F.CODIGO_AGENCIA || '-' || F.DIGITO_AGENCIA", "NULL") + " CODIGO_AGENCIA",
        doFavorecido("F.CONTA_CORRENTE_FORNECEDOR || '-' || F.DIGITO_CONTA_CORRENTE", "NULL") + " CONTA_CORRENTE_FORNECEDOR",
    }.join(QStringLiteral(",\n       "));
}

// Charges and discounts of a title as the receipts compute them (today: the server's date).
const char* const kDiasAtraso = "(TRUNC(SYSDATE) - T.DATA_VENCIMENTO_ORIGINAL)";
// Counts whole days past the original due date. Due on the 10th, today the 15th and a daily charge
// of 2.00 give 5 * 2.00 = 10.00; on the due day or before it the result is 0.
QString moraDoDia()
{
    return QStringLiteral("CASE WHEN TRUNC(SYSDATE) > T.DATA_VENCIMENTO_ORIGINAL THEN %1 * NVL(T.MORA_DIARIA, 0) ELSE 0 END")
        .arg(QLatin1String(kDiasAtraso));
}
// Takes the column with a daily amount and multiplies it by the days between the current due date
// and the settlement, or now while the title is open. It gives 0 while the title's value equals
// its net value. Settled 3 days after the due date with 1.50 in the column, and a net value that
// differs, it gives 4.50.
QString porDiasAteABaixa(const QString& coluna)
{
    return QStringLiteral("CASE WHEN T.VALOR = KALVO_FIN.VALOR_LIQUIDO_PAGAR(T.SEQUENCIAL_TITULO_PAGAR) THEN 0 "
                          "ELSE (NVL(T.DATA_BAIXA, SYSDATE) - T.DATA_VENCIMENTO) * NVL(%1, 0) END").arg(coluna);
}
// The mirror of moraDoDia for days still to run: due on the 20th, today the 15th and 0.50 a day
// give 2.50. On the due day itself both give 0, so a title never gets the late charge and the
// early discount together.
QString descontoDiario()
{
    return QStringLiteral("CASE WHEN TRUNC(SYSDATE) < T.DATA_VENCIMENTO_ORIGINAL "
                          "THEN (T.DATA_VENCIMENTO_ORIGINAL - TRUNC(SYSDATE)) * NVL(T.DESCONTO_DIARIO, 0) ELSE 0 END");
}

// The selected titles of the receipt, one row each (layouts C and D: only those paid on :data).
QString titulosDoRecibo()
{
    // The layout setting is read with MAX in a subquery, so an empty configuration table yields
    // NULL and falls back to LAYOUT_A instead of dropping the titles. The payment is tested with
    // EXISTS rather than joined, so a title paid twice on the day still comes once and its value
    // is not summed twice. For layouts C and D a null :data matches no payment and leaves no
    // titles.
    return QStringLiteral(
        "SELECT %1 CODIGO_FORNECEDOR,\n       %2,\n"
        "       T.CODIGO_EMPRESA, E.RAZAO_SOCIAL RAZAO_SOCIAL_EMPRESA, E.CIDADE CIDADE_EMPRESA,\n"
        "       KALVO_FIN.VALOR_LIQUIDO_PAGAR(T.SEQUENCIAL_TITULO_PAGAR) VALOR_LIQUIDO,\n"
        "       CASE WHEN TRUNC(SYSDATE) > T.DATA_VENCIMENTO_ORIGINAL THEN NVL(T.MULTA, 0) ELSE 0 END + %3 + NVL(T.VALOR_JUROS, 0) ACRESCIMOS,\n"
        "       %4 + NVL(T.ABATIMENTO, 0) + %5 DESCONTOS,\n"
        "       T.VALOR, CASE WHEN T.DATA_BAIXA IS NULL THEN 0 ELSE 1 END BAIXA_LIQUIDADA, T.SEQUENCIAL_TITULO_PAGAR\n"
        "  FROM KALVO_FIN.TITULO_PAGAR T\n%6"
        " WHERE %7\n"
        "   AND T.CODIGO_EMPRESA IN (SELECT P.CODIGO_EMPRESA FROM KALVO.EMPRESAS_PERMITIDAS P)\n"
        "   AND (NVL((SELECT MAX(K.IMPRIME_RECIBO_PAGAR) FROM KALVO.CONFIG_KALVO K), 'LAYOUT_A') NOT IN ('LAYOUT_C', 'LAYOUT_D')\n"
        "        OR EXISTS (SELECT 1 FROM KALVO_FIN.PAGAMENTO_TITULO PG\n"
        "                    WHERE PG.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND TRUNC(PG.DATA) = :data))")
        .arg(QLatin1String(kFavorecido), colunasFavorecido(), moraDoDia(), porDiasAteABaixa("T.DESCONTO"),
             descontoDiario(), QLatin1String(kJuncoesFavorecido), QLatin1String(kSelecionados));
}

// Groups the selected titles into one row per payee and settled state, so a payee with both open
// and settled titles gets two receipts. CHAVE_RECIBO joins the two: payee 120 with settled titles
// gives '120-1', with open ones '120-0'. Layout D groups its bands on that key.
QString sqlRecibo()
{
    const QString titulos = titulosDoRecibo();
    // Without a date the receipt is dated today.
    const QString data = QStringLiteral("NVL(:data, SYSDATE)");
    // A pattern for the package functions that join the texts of a payee's titles; only the
    // function name is filled in below.
    const QString concatena = QStringLiteral("KALVO_FIN.PKG_TITULO_PAGAR.%1(X.CODIGO_FORNECEDOR, :data)");
    // VALOR_TITULO depends on LISTA_VALOR_LIQUIDADO. With 'N' it is the face value of all the
    // payee's selected titles, across both settled states: 100 settled and 50 open give 150 on
    // either row. Otherwise it is the net value of the row's own group. The ORDER BY goes by
    // position (payee's name, code, settled state), so a column inserted among the first four
    // changes the sort.
    return QStringLiteral(
        "SELECT /*PRG #4043*/ X.CODIGO_FORNECEDOR, X.BAIXA_LIQUIDADA, X.CODIGO_FORNECEDOR || '-' || X.BAIXA_LIQUIDADA CHAVE_RECIBO,\n"
        "       MAX(X.RAZAO_SOCIAL_FORNECEDOR) RAZAO_SOCIAL_FORNECEDOR, MAX(X.ENDERECO_FORNECEDOR) ENDERECO_FORNECEDOR,\n"
        "       MAX(X.UF) UF, MAX(X.CIDADE_FORNECEDOR) CIDADE_FORNECEDOR, MAX(X.CNPJ) CNPJ, MAX(X.FONE) FONE,\n"
        "       MAX(X.TIPO_PESSOA) TIPO_PESSOA, MAX(X.CODIGO_BANCO) CODIGO_BANCO, MAX(X.CODIGO_AGENCIA) CODIGO_AGENCIA,\n"
        "       MAX(X.CONTA_CORRENTE_FORNECEDOR) CONTA_CORRENTE_FORNECEDOR, %1 CGC,\n"
        "       MAX(X.CODIGO_EMPRESA) CODIGO_EMPRESA, MAX(X.RAZAO_SOCIAL_EMPRESA) RAZAO_SOCIAL_EMPRESA,\n"
        "       MAX(X.CIDADE_EMPRESA) CIDADE_EMPRESA,\n"
        "       TO_CHAR(%2, 'DD') || ' de ' || %3 || ' de ' || TO_CHAR(%2, 'YYYY') ATUAL_EMISSAO,\n"
        "       %4 NUMERO_TITULO, TRIM(%5) EMISSAO, %6 VENCIMENTO, TRIM(%7) OBSERVACAO,\n"
        "       SUM(X.VALOR_LIQUIDO) VALOR_LIQUIDO, SUM(X.ACRESCIMOS) ACRESCIMOS, SUM(X.DESCONTOS) DESCONTOS,\n"
        "       SUM(X.VALOR) VALOR_TOTAL,\n"
        "       CASE WHEN NVL(:LISTA_VALOR_LIQUIDADO, 'N') = 'N'\n"
        "            THEN (SELECT SUM(Y.VALOR) FROM (%8) Y WHERE Y.CODIGO_FORNECEDOR = X.CODIGO_FORNECEDOR)\n"
        "            ELSE SUM(X.VALOR_LIQUIDO) END VALOR_TITULO,\n"
        "       CASE WHEN NVL(:LISTA_VALOR_LIQUIDADO, 'N') = 'N' THEN 0 ELSE MAX(X.SEQUENCIAL_TITULO_PAGAR) END SEQUENCIAL_TITULO_PAGAR\n"
        "  FROM (%8) X\n"
        " GROUP BY X.CODIGO_FORNECEDOR, X.BAIXA_LIQUIDADA\n"
        " ORDER BY 4, 1, 2")
        .arg(cgcFormatado("MAX(X.TIPO_PESSOA)", "MAX(X.CNPJ)"), data, nomeMes(data),
             concatena.arg("CONCATENA_NUMERO_TITULO"), concatena.arg("CONCATENA_DATA_EMISSAO"),
             concatena.arg("CONCATENA_DATA_VENCIMENTO"), concatena.arg("CONCATENA_OBS_TITULO_RECIBO"), titulos);
}

// Some aliases differ from what they carry: FILIAL is the street and number, ENDERECO the city and
// CEP, and FAX the FONE column. The templates read these aliases, so keep them when changing the
// expressions.
QString sqlEmpresa(bool formatados)
{
    QString s = QStringLiteral(
        "SELECT /*PRG #4043*/ E.CODIGO_EMPRESA, E.RAZAO_SOCIAL, E.UF, E.ENDERECO || ' ' || E.NUMERO FILIAL,\n"
        "       E.CIDADE || '-' || E.CEP ENDERECO, E.CIDADE, E.CIDADE || ' - ' || E.UF CIDADE_UF, E.FONE FAX,\n"
        "       E.CGC, E.INSCRICAO_ESTADUAL");
    // The two formatted columns are read by layout F only, through Q_Empresa_Report.
    if (formatados)
        s += QStringLiteral(",\n       %1 CGC_FORMATADO,\n"
                            "       KALVO.FORMATA_RG_INSCRICAO(E.INSCRICAO_ESTADUAL, E.TIPO_PESSOA, E.UF) INSCRICAO_ESTADUAL_FORMATADO")
                 .arg(cgcFormatado("E.TIPO_PESSOA", "E.CGC"));
    return s + QStringLiteral("\n  FROM KALVO_FIS.EMPRESA E\n WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA");
}

// Needs the payment type table under the alias TB. The day's payments and the count of a title's
// payments both use it, so the two agree on which types count as paying.
const char* const kTipoPagador = "TB.PAGAR = 1 AND TB.TIPO IN ('B', 'C', 'D')";
// Null interest, fine and discount count as zero. A payment of 100 with interest 2, fine 1 and
// discount 3 nets 100 + 2 + 1 - 3 = 100.
const char* const kLiquidoPagamento = "P.VALOR + NVL(P.VALOR_JUROS, 0) + NVL(P.VALOR_MULTA, 0) - NVL(P.VALOR_DESCONTO, 0)";

// The payments on :Data of the payee's selected titles, title and invoice payments of a paying type.
QString pagamentosNaData()
{
    // The two halves must keep the same columns in the same order. Bank data hangs on left joins,
    // so a payment without a bank movement stays in, with document '0' and bank 0. Invoice
    // payments use the title's number as document and have no bank; their currency is the foreign
    // one when the title is in it, else the national one. FATURA and ORDEM exist for the later
    // sort, and FATURA also decides the description.
    return QStringLiteral(
        "SELECT TRUNC(P.DATA) DATA_PAGAMENTO, T.DATA_BAIXA, T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, P.CODIGO_TIPO_BAIXA,\n"
        "       TB.DESCRICAO DESCRICAO_TIPO, NVL(M.DOCUMENTO, '0') DOCUMENTO, NVL(A.CODIGO_BANCO, 0) CODIGO_BANCO,\n"
        "       B.NOME NOME_BANCO, I.CIFRA, %1 VALOR_LIQUIDO, P.OBSERVACAO, 0 FATURA, P.SEQUENCIAL_PAGAMENTO ORDEM\n"
        "  FROM KALVO_FIN.PAGAMENTO_TITULO P\n"
        " INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR\n"
        " INNER JOIN KALVO_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA\n"
        "  LEFT JOIN KALVO_FIN.MOVIMENTO_BANCARIO M ON M.SEQUENCIAL_MOVIMENTO_BANCARIO = P.SEQUENCIAL_MOVIMENTO_BANCARIO\n"
        "  LEFT JOIN KALVO_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = M.SEQUENCIAL_CONTA_CORRENTE\n"
        "  LEFT JOIN KALVO_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA\n"
        "  LEFT JOIN KALVO_FIN.BANCO B ON B.CODIGO_BANCO = A.CODIGO_BANCO\n"
        "  LEFT JOIN KALVO_FIN.INDICE I ON I.CODIGO_INDICE = P.CODIGO_INDICE\n"
        " WHERE %2 AND %3 = :CODIGO_FORNECEDOR AND %4 AND TRUNC(P.DATA) = :Data\n"
        "UNION ALL\n"
        "SELECT TRUNC(P.DATA), T.DATA_BAIXA, T.SEQUENCIAL_TITULO_PAGAR, T.NUMERO_TITULO, P.CODIGO_TIPO_BAIXA,\n"
        "       TB.DESCRICAO, T.NUMERO_TITULO, 0, '', I.CIFRA, P.VALOR_LIQUIDO, P.OBSERVACAO, 1, P.ID_PAGAMENTO_FATURA\n"
        "  FROM KALVO_FIN.PAGAMENTO_FATURA P\n"
        " INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR\n"
        " INNER JOIN KALVO_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA\n"
        "  LEFT JOIN KALVO_FIN.INDICE I ON I.CODIGO_INDICE =\n"
        "       (SELECT CASE WHEN T.CODIGO_INDICE = K.MOEDA_ESTRANGEIRA1 THEN K.MOEDA_ESTRANGEIRA1 ELSE K.MOEDA_NACIONAL END\n"
        "          FROM KALVO.CONFIG_KALVO K)\n"
        " WHERE %2 AND %3 = :CODIGO_FORNECEDOR AND %4 AND TRUNC(P.DATA) = :Data")
        .arg(QLatin1String(kLiquidoPagamento), QLatin1String(kSelecionados), QLatin1String(kFavorecido),
             QLatin1String(kTipoPagador));
}

// Gives one described line per payment of the day. TOTAL_VALOR_LIQUIDO repeats the day's total on
// each row, so HistoricoDoFornecedor can take it from the first row alone.
QString sqlHistoricoPagamento()
{
    const QString pagamentos = pagamentosNaData();
    // Counts a title's paying payments on any date, unlike the rows themselves, which are limited
    // to :Data. A title paid in March and again today thus has a count of 2, which TextoReferencia
    // needs to tell a final payment from a total one.
    const QString qtd = QStringLiteral(
        "(SELECT COUNT(*) FROM KALVO_FIN.PAGAMENTO_TITULO P2 INNER JOIN KALVO_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P2.CODIGO_TIPO_BAIXA\n"
        "   WHERE P2.SEQUENCIAL_TITULO_PAGAR = U.SEQUENCIAL_TITULO_PAGAR AND %1)\n"
        " + (SELECT COUNT(*) FROM KALVO_FIN.PAGAMENTO_FATURA P2 INNER JOIN KALVO_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P2.CODIGO_TIPO_BAIXA\n"
        "   WHERE P2.SEQUENCIAL_TITULO_PAGAR = U.SEQUENCIAL_TITULO_PAGAR AND %1)").arg(QLatin1String(kTipoPagador));
    // Type 29 leaves the document number out of the description. The amount is added only for an
    // invoice payment or when the title has more than one payment; otherwise the CASE gives NULL,
    // which Oracle's concatenation treats as empty text. The payments query is embedded twice,
    // once for the total and once for the rows.
    return QStringLiteral(
        "SELECT /*PRG #4044*/ V.DATA_PAGAMENTO, V.DATA_BAIXA,\n"
        "       (SELECT SUM(W.VALOR_LIQUIDO) FROM (%1) W) TOTAL_VALOR_LIQUIDO,\n"
        "       V.QTD QTD_BAIXAS,\n"
        "       CASE WHEN V.CODIGO_TIPO_BAIXA = 29\n"
        "            THEN V.DESCRICAO_TIPO || ' do Banco ' || V.CODIGO_BANCO || ' - ' || V.NOME_BANCO\n"
        "            ELSE V.DESCRICAO_TIPO || ' Nº ' || V.DOCUMENTO || ' do Banco ' || V.CODIGO_BANCO || ' - ' || V.NOME_BANCO END\n"
        "       || CASE WHEN V.FATURA = 1 OR V.QTD > 1\n"
        "               THEN ' no valor de ' || V.CIFRA || TO_CHAR(V.VALOR_LIQUIDO, 'FM99G999G990D00') END DESCRICAO,\n"
        "       V.SEQUENCIAL_TITULO_PAGAR, 'Título No. ' || V.NUMERO_TITULO || ': ' NUMERO_TITULO, V.OBSERVACAO\n"
        "  FROM (SELECT U.*, %2 QTD FROM (%1) U) V\n"
        " ORDER BY V.DATA_PAGAMENTO, V.SEQUENCIAL_TITULO_PAGAR, V.FATURA, V.ORDEM")
        .arg(pagamentos, qtd);
}

// Gives one row per title instead of one per payee, and takes no payment date: the printed date is
// the due date. The charges are computed in the inner query because the outer sums refer to them
// by alias. The month is padded to 9 characters, the length of "Fevereiro".
QString sqlReciboLayoutA()
{
    // The places are filled in two rounds: the first arg call takes %1 to %9 and the second %10 to
    // %17. The second round scans the text put in by the first, so those fragments must not
    // contain a percent sign followed by a digit.
    return QStringLiteral(
        "SELECT /*PRG #4043*/ Y.*,\n"
        "       NVL(Y.MULTA, 0) + NVL(Y.MORA_DIARIA, 0) + NVL(Y.VALOR_JUROS, 0) ACRESCIMOS,\n"
        "       NVL(Y.DESCONTO, 0) + NVL(Y.ABATIMENTO, 0) + NVL(Y.DESCONTO_DIARIO, 0) DESCONTOS\n"
        "  FROM (SELECT T.SEQUENCIAL_TITULO_PAGAR,\n"
        "               %1 RAZAO_SOCIAL, %2 ENDERECO, %3 UF, %4 CIDADE, %5 CNPJ, %6 FONE,\n"
        "               %7 CODIGO_BANCO, %8 CODIGO_AGENCIA, %9 CONTA_CORRENTE_FORNECEDOR,\n"
        "               T.VALOR, T.NUMERO_TITULO, %10 MORA_DIARIA, T.VALOR_JUROS,\n"
        "               %11 MULTA, %12 DESCONTO, T.ABATIMENTO, %13 DESCONTO_DIARIO,\n"
        "               TRUNC(SYSDATE) - T.DATA_VENCIMENTO DIAS, T.DATA_VENCIMENTO,\n"
        "               KALVO_FIN.VALOR_LIQUIDO_PAGAR(T.SEQUENCIAL_TITULO_PAGAR) VALOR_LIQUIDO,\n"
        "               UPPER(E.CIDADE) || ', ' || TO_CHAR(T.DATA_VENCIMENTO, 'DD') || ' de ' || RPAD(%14, 9) || ' de '\n"
        "                 || TO_CHAR(T.DATA_VENCIMENTO, 'YYYY') DATA_VENCIMENTO_DESC,\n"
        "               'Recebemos de ' || UPPER(E.RAZAO_SOCIAL) RECEBEMOS_DE,\n"
        "               %15 CGC\n"
        "          FROM KALVO_FIN.V_TITULO_PAGAR T\n%16"
        "         WHERE %17) Y\n"
        " ORDER BY Y.NUMERO_TITULO, Y.SEQUENCIAL_TITULO_PAGAR")
        .arg(doFavorecido("F.RAZAO_SOCIAL", "C.RAZAO_SOCIAL"), doFavorecido("F.ENDERECO || ' ' || F.NUMERO", "C.ENDERECO || ' ' || C.NUMERO"),
             doFavorecido("F.UF", "C.UF"), doFavorecido("F.CIDADE", "C.CIDADE"), doFavorecido("F.CGC", "C.CGC"),
             doFavorecido("F.FONE", "C.FONE"), doFavorecido("F.CODIGO_BANCO", "NULL"),
             doFavorecido("F.CODIGO_AGENCIA || '-' || F.DIGITO_AGENCIA", "NULL"),
             doFavorecido("F.CONTA_CORRENTE_FORNECEDOR || '-' || F.DIGITO_CONTA_CORRENTE", "NULL"))
        .arg(moraDoDia(), porDiasAteABaixa("T.MULTA"), porDiasAteABaixa("T.DESCONTO"), descontoDiario(),
             nomeMes("T.DATA_VENCIMENTO"),
             cgcFormatado(doFavorecido("F.TIPO_PESSOA", "C.TIPO_PESSOA"), doFavorecido("F.CGC", "C.CGC")),
             QLatin1String(kJuncoesFavorecido), QLatin1String(kSelecionados));
}

// Every payment line of the payee's selected titles: title payments, invoice payments and the
// rebates of occurrences.
QString linhasDePagamento()
{
    // Unlike pagamentosNaData, this has no date condition and no filter on the payment type; the
    // type is a left join, so a payment whose type is not found stays in. The third part takes its
    // amount from the occurrence's complement, which is text and needs TO_NUMBER; the conditions
    // on O select the numeric ones.
    return QStringLiteral(
        "SELECT P.DATA, TB.DESCRICAO DESCRICAO_TIPO, '(' || M.ESPECIE || ') ' || M.DOCUMENTO DOCUMENTO,\n"
        "       %1 VALOR_LIQUIDO, P.SEQUENCIAL_PAGAMENTO ORDEM\n"
        "  FROM KALVO_FIN.PAGAMENTO_TITULO P\n"
        " INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR\n"
        "  LEFT JOIN KALVO_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA\n"
        "  LEFT JOIN KALVO_FIN.MOVIMENTO_BANCARIO M ON M.SEQUENCIAL_MOVIMENTO_BANCARIO = P.SEQUENCIAL_MOVIMENTO_BANCARIO\n"
        " WHERE %2 AND %3 = :codigo_fornecedor\n"
        "UNION ALL\n"
        "SELECT P.DATA, TB.DESCRICAO, '(' || T.CODIGO_ESPECIE || ') ' || T.NUMERO_TITULO, P.VALOR_LIQUIDO, P.ID_PAGAMENTO_FATURA\n"
        "  FROM KALVO_FIN.PAGAMENTO_FATURA P\n"
        " INNER JOIN KALVO_FIN.V_TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = P.SEQUENCIAL_TITULO_PAGAR\n"
        "  LEFT JOIN KALVO_FIN.TIPO_BAIXA TB ON TB.CODIGO_TIPO_BAIXA = P.CODIGO_TIPO_BAIXA\n"
        " WHERE %2 AND %3 = :codigo_fornecedor\n"
        "UNION ALL\n"
        "SELECT H.DATA, O.DESCRICAO, '(OCOR.)', TO_NUMBER(H.COMPLEMENTO), H.ID_HISTORICO_OCORRENCIA\n"
        "  FROM KALVO_FIN.HISTORICO_OCORRENCIA H\n"
        " INNER JOIN KALVO_FIN.OCORRENCIA_PAGAR O ON O.ID_OCORRENCIA_PAGAR = H.ID_OCORRENCIA_PAGAR\n"
        " INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = H.SEQUENCIAL_TITULO_PAGAR\n"
        " WHERE %2 AND %3 = :codigo_fornecedor\n"
        "   AND O.COMPLEMENTO = 1 AND O.TIPO_COMPLEMENTO = 'N' AND O.ATUALIZA_TITULO = 1 AND O.CAMPO_MODIFICACAO = 'A'")
        .arg(QLatin1String(kLiquidoPagamento), QLatin1String(kSelecionados), QLatin1String(kFavorecido));
}

// Pads type and document to fixed widths so that the columns line up in the monospaced memo of
// layout F. The NVL to one blank is needed because Oracle's RPAD of NULL is NULL, which would lose
// the padding.
QString sqlFormaPagamento()
{
    return QStringLiteral(
        "SELECT /*PRG #4043*/ 'Tipo: ' || RPAD(NVL(L.DESCRICAO_TIPO, ' '), 30) TIPO,\n"
        "       'Documento: ' || RPAD(NVL(L.DOCUMENTO, ' '), 35) DOCUMENTO,\n"
        "       'Data: ' || TO_CHAR(L.DATA, 'dd/mm/rrrr') DATA,\n"
        "       'Valor : ' || TO_CHAR(L.VALOR_LIQUIDO, 'FM99G999G990D00') VALOR,\n"
        "       NVL(:lista_valor_liquidado, 'N') LISTA_VALOR_LIQUIDADO\n"
        "  FROM (%1) L\n"
        " ORDER BY L.DATA, L.ORDEM").arg(linhasDePagamento());
}

// Sums the same lines that sqlFormaPagamento lists, so the paid amount agrees with the list
// printed above it. An aggregate without GROUP BY returns one row even when there are no payments,
// and NVL then makes it 0.
QString sqlPagamento()
{
    return QStringLiteral(
        "SELECT /*PRG #4043*/ NVL(SUM(L.VALOR_LIQUIDO), 0) VALOR_PAGO, NVL(:lista_valor_liquidado, 'N') LISTA_VALOR_LIQUIDADO\n"
        "  FROM (%1) L").arg(linhasDePagamento());
}

// ---- Layouts ----

// A template under construction: printables placed from a vertical offset.
struct Molde {
    // The template text so far, one printable or band per line.
    QString texto;
    // Added to the top of labels and fields, so the same drawing code can serve for a second copy
    // further down the page.
    double y = 0;

    // Quotes a caption for the template. The backslash must be escaped first; done later, it would
    // double the backslashes that the other two replacements put in.
    static QString q(const QString& s)
    {
        QString e = s;
        e.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")).replace(u'\n', QStringLiteral("\\n"));
        return u'"' + e + u'"';
    }
    // Works on absolute positions: it is static and does not know the offset, so callers that use
    // it directly add y themselves. arg writes numbers with a decimal point whatever the locale,
    // which leaves the commas free to separate the four values.
    static QString at(double x, double top, double w, double h)
    {
        return QStringLiteral("at=%1,%2,%3,%4").arg(x).arg(top).arg(w).arg(h);
    }
    void linha(const QString& l) { texto += l + u'\n'; }
    // The top is relative to the offset: with y = 143, a top of 6 lands at 149. The extra text is
    // appended as it stands, so it must already be in template syntax.
    void rotulo(double x, double top, double w, double h, const QString& t, const QString& extra = {})
    {
        linha(QStringLiteral("label %1 text=%2 %3").arg(at(x, y + top, w, h), q(t), extra));
    }
    void campo(double x, double top, double w, double h, const QString& f, const QString& extra = {})
    {
        linha(QStringLiteral("text %1 field=%2 %3").arg(at(x, y + top, w, h), f, extra));
    }
    // A "VAR." field holds text that FormataValor has already formatted, so it is only aligned to
    // the right; a dataset field also gets the number mask.
    void valor(double x, double top, double w, double h, const QString& f)
    {
        campo(x, top, w, h, f, f.startsWith(QLatin1String("VAR.")) ? QStringLiteral("align=right")
                                                                   : QStringLiteral("align=right format=\"%1\"").arg(QLatin1String(kFormatoValor)));
    }
    void banda(const QString& b) { linha(QStringLiteral("band ") + b); }
};

const char* const kNegrito = "font=\"DejaVu Sans\",9,bold";
const char* const kFechamento = "Por ser verdade, firmo o presente recibo, dando ampla, geral e irrevogável quitação, nada mais tendo a receber. ";

// Options that let one pair of drawing functions serve layouts B to F. At most one of f,
// vencimento and formasC may be set, because their blocks all start at the same height.
struct Copia {
    bool f = false;            // layout F's captions and lines
    bool vencimento = false;   // layout E
    bool formasC = false;      // layout C's memos
    bool cima = true, baixo = true;
    QString valor;             // the field of the paid amount
    // Prints VAR.REFERENCIA, the total, partial or final wording from TextoReferencia, instead of
    // the fixed sentence.
    bool referenciaCalculada = false;
    int via = 1;
    // Number at the end of the image's name, so the two copies in one template have different
    // names.
    int logo = 1;
};

// The upper part of a copy (up to "Emissão(ões):" and what follows it); returns its height.
double parteDeCima(Molde& m, const Copia& c)
{
    // The image and the rule in the lower part are written without the label and field helpers, so
    // the offset has to be added by hand.
    m.linha(QStringLiteral("image name=ppImage%1 %2 resource=LOGO stretch=yes").arg(c.logo).arg(Molde::at(0, m.y, 42.863, 14.817)));
    m.rotulo(60, 3, 60, 8, QStringLiteral("  Recibo"), QStringLiteral("font=\"DejaVu Sans\",14,bold"));
    m.rotulo(140, 0, 50, 5, QStringLiteral("Valor Recebido"), QStringLiteral("align=right"));
    m.rotulo(140, 6, 8, 6, QStringLiteral("R$"));
    m.valor(148, 6, 42, 6, c.valor);
    m.rotulo(0, 17, 18, 4, QStringLiteral("Fone/Fax"));
    m.campo(18, 17, 40, 4, QStringLiteral("Q_Empresa_Report.FAX"));
    m.rotulo(60, 17, 18, 4, QStringLiteral("Empresa"));
    m.campo(78, 17, 112, 4, QStringLiteral("Q_Empresa_Report.RAZAO_SOCIAL"), QString::fromLatin1(kNegrito));
    m.rotulo(0, 22, 18, 4, c.f ? u("Endereço") : QStringLiteral("Filial"));
    m.campo(18, 22, 100, 4, QStringLiteral("Q_Empresa_Report.FILIAL"));
    m.rotulo(0, 27, 18, 4, u("Endereço"));
    m.campo(18, 27, 100, 4, QStringLiteral("Q_Empresa_Report.ENDERECO"));
    m.rotulo(120, 22, 28, 4, c.f ? u("Inscrição Estadual") : u("Inscr. Est."));
    m.campo(150, 22, 40, 4, c.f ? QStringLiteral("Q_Empresa_Report.INSCRICAO_ESTADUAL_FORMATADO") : QStringLiteral("Q_Empresa_Report.INSCRICAO_ESTADUAL"));
    m.rotulo(120, 27, 28, 4, QStringLiteral("CNPJ"));
    m.campo(150, 27, 40, 4, c.f ? QStringLiteral("Q_Empresa_Report.CGC_FORMATADO") : QStringLiteral("Q_Empresa_Report.CGC"));
    const QString declaro = c.f ? u("DECLARO, para os devidos fins de direito, ter recebido da empresa ")
                                : u("DECLARO, para os devidos fins de direito, ter recebido da firma");
    m.rotulo(0, 34, 105, 5, declaro);
    m.campo(106, 34, 84, 5, QStringLiteral("Q_Firma.RAZAO_SOCIAL"), QString::fromLatin1(kNegrito));
    m.rotulo(0, 40, 48, 5, u("a importância líquida de R$"));
    m.valor(48, 40, 40, 5, c.valor);
    m.campo(0, 46, 190, 9, QStringLiteral("VAR.EXTENSO"), QStringLiteral("wrap=yes align=left,top"));
    if (c.referenciaCalculada) m.campo(0, 56, 190, 5, QStringLiteral("VAR.REFERENCIA"));
    else m.rotulo(0, 56, 190, 5, QStringLiteral("referente ao pagamento do(s):"));
    m.rotulo(0, 62, 25, 4, u("Título(s):"));
    m.campo(25, 62, 165, 8, QStringLiteral("NUMERO_TITULO"), QStringLiteral("wrap=yes align=left,top"));
    m.rotulo(0, 71, 25, 4, c.f ? u("Data de Emissão:") : u("Emissão(ões):"));
    m.campo(25, 71, 165, 4, QStringLiteral("EMISSAO"), QStringLiteral("wrap=yes align=left,top"));
    // The height used so far. The optional blocks below start at 76 and raise it to 81 for layout
    // E, 109 for F and 96 for C. The lower part begins at the returned height, so a taller block
    // must raise this number with it.
    double alt = 76;
    if (c.vencimento) {
        m.rotulo(0, 76, 25, 4, QStringLiteral("Vencimento(s):"));
        m.campo(25, 76, 165, 4, QStringLiteral("VENCIMENTO"), QStringLiteral("wrap=yes align=left,top"));
        alt = 81;
    }
    if (c.f) {
        m.rotulo(0, 76, 25, 4, u("Observação:"));
        m.campo(25, 76, 165, 8, QStringLiteral("OBSERVACAO"), QStringLiteral("wrap=yes align=left,top"));
        m.rotulo(0, 85, 80, 4, u("Através das formas de Pagamento:"));
        m.campo(0, 90, 190, 18, QStringLiteral("VAR.FORMAS"), QStringLiteral("wrap=yes align=left,top font=\"DejaVu Sans Mono\",7"));
        alt = 109;
    }
    if (c.formasC) {
        m.rotulo(0, 76, 80, 4, u("Através das formas de pagamento:"));
        m.campo(0, 81, 95, 14, QStringLiteral("VAR.PAGAMENTOS"), QStringLiteral("wrap=yes align=left,top font=\"DejaVu Sans\",7"));
        m.rotulo(100, 76, 40, 4, u("Observações:"));
        m.campo(100, 81, 30, 14, QStringLiteral("VAR.TITULOS_OBS"), QStringLiteral("wrap=yes align=left,top font=\"DejaVu Sans\",7"));
        m.campo(130, 81, 60, 14, QStringLiteral("VAR.OBSERVACOES"), QStringLiteral("wrap=yes align=left,top font=\"DejaVu Sans\",7"));
        alt = 96;
    }
    return alt;
}

// The lower part: closing sentence, place and date, signature, payee and copy; returns its height.
double parteDeBaixo(Molde& m, const Copia& c)
{
    // Layout F's closing sentence depends on whether the titles are settled, so its band handler
    // defines it; the other layouts print the full one.
    if (c.f) m.campo(0, 0, 190, 9, QStringLiteral("VAR.FECHAMENTO"), QStringLiteral("wrap=yes align=left,top"));
    else m.rotulo(0, 0, 190, 9, u(kFechamento), QStringLiteral("wrap=yes align=left,top"));
    m.campo(0, 10, 50, 4, c.f ? QStringLiteral("Q_Firma.CIDADE_UF") : QStringLiteral("Q_Firma.CIDADE"), QStringLiteral("align=right"));
    m.rotulo(50, 10, 3, 4, QStringLiteral(","));
    m.campo(53, 10, 80, 4, QStringLiteral("ATUAL_EMISSAO"));
    m.linha(QStringLiteral("line %1 pen=0.2").arg(Molde::at(100, m.y + 19, 90, 0)));
    m.rotulo(100, 20, 90, 4, QStringLiteral("Assinatura"), QStringLiteral("align=center"));
    m.rotulo(0, 25, 20, 4, QStringLiteral("Nome"));
    m.campo(20, 25, 170, 4, QStringLiteral("RAZAO_SOCIAL_FORNECEDOR"), QString::fromLatin1(kNegrito));
    m.rotulo(0, 29, 20, 4, u("Endereço"));
    m.campo(20, 29, 170, 4, QStringLiteral("ENDERECO_FORNECEDOR"));
    m.rotulo(0, 33, 20, 4, QStringLiteral("Cidade"));
    m.campo(20, 33, 90, 4, QStringLiteral("CIDADE_FORNECEDOR"));
    m.rotulo(120, 33, 20, 4, QStringLiteral("CPF/CNPJ:"));
    m.campo(140, 33, 50, 4, QStringLiteral("CGC"));
    m.rotulo(160, 37, 30, 4, c.via == 1 ? u("1ª Via") : u("2ª Via"), QStringLiteral("align=right ") + QString::fromLatin1(kNegrito));
    return 42;
}

// Draws the lower part right below the upper one by moving the offset by the returned height, then
// puts the offset back so that the caller alone decides where the next copy starts. A plain layout
// B copy takes 76 + 42 = 118.
double copiaInteira(Molde& m, const Copia& c)
{
    const double inicio = m.y;
    m.y += parteDeCima(m, c);
    m.y += parteDeBaixo(m, c);
    const double alt = m.y - inicio;
    m.y = inicio;
    return alt;
}

// The source name must match the one given to bindData: RECIBO for the receipts per payee,
// RECIBO_A for layout A.
QString cabecalho(const QString& nome, const QString& source)
{
    return QStringLiteral("report name=%1 title=\"Recibo\" paper=210x297 orientation=portrait margins=6.35,6.35,6.35,6.35 source=%2\n")
        .arg(nome, source);
}

// Two copies on one page, one receipt per row (layouts B, C and E).
QString duasCopias(const QString& nome, Copia c)
{
    Molde m;
    m.texto = cabecalho(nome, QStringLiteral("RECIBO"));
    // The paper's 297 less two margins of 6.35 leaves 284.3, so this band fills the page.
    m.banda(QStringLiteral("kind=detail name=Detalhe height=284 newpage=yes"));
    c.via = 1;
    c.logo = 1;
    copiaInteira(m, c);
    // The second copy starts about half way down. The tallest copy here is layout C's, 96 + 42 =
    // 138, which fits above 143 and, from there, ends at 281 within the band of 284. A copy taller
    // than 141 would no longer fit.
    m.y = 143;
    c.via = 2;
    c.logo = 2;
    copiaInteira(m, c);
    return m.texto;
}

// Prints a single copy, spread over a group's bands so that the payment list has a band of its
// own. Header and footer heights equal what the two drawing functions return, 76 and 42. Each part
// is drawn from offset 0 because positions count from the top of its own band.
QString layoutD()
{
    Molde m;
    m.texto = cabecalho(QStringLiteral("ppReport3"), QStringLiteral("RECIBO"));
    Copia c;
    c.valor = QStringLiteral("VAR.VALOR");
    c.referenciaCalculada = true;
    m.banda(QStringLiteral("kind=groupheader name=ppGroupHeaderBand2 group=CHAVE_RECIBO height=76"));
    parteDeCima(m, c);
    m.banda(QStringLiteral("kind=detail name=Detalhe height=40"));
    m.rotulo(0, 0, 80, 4, u("Através das formas de pagamento:"));
    m.campo(0, 5, 190, 34, QStringLiteral("VAR.PAGAMENTOS"), QStringLiteral("wrap=yes align=left,top font=\"DejaVu Sans\",7"));
    m.banda(QStringLiteral("kind=groupfooter name=Rodape group=CHAVE_RECIBO height=42 newpage=yes"));
    parteDeBaixo(m, c);
    return m.texto;
}

// Gives each copy a band of its own: one takes 109 + 42 = 151, and two would need 302, more than
// the 284.3 a page offers. Only the first band has a handler, so the second copy prints the values
// computed for the first and must come after it.
QString layoutF()
{
    Molde m;
    m.texto = cabecalho(QStringLiteral("ppRLayout_F"), QStringLiteral("RECIBO"));
    Copia c;
    c.f = true;
    c.valor = QStringLiteral("Q_Pagamento.VALOR_PAGO");
    m.banda(QStringLiteral("kind=detail name=ppDetailBand6 height=151"));
    copiaInteira(m, c);
    c.via = 2;
    c.logo = 2;
    m.banda(QStringLiteral("kind=detail name=SegundaVia height=151 newpage=yes"));
    copiaInteira(m, c);
    return m.texto;
}

// Has no detail band: the group header on NUMERO_TITULO carries the whole receipt. The query sorts
// by that field first, which keeps equal numbers together.
QString layoutA()
{
    Molde m;
    m.texto = cabecalho(QStringLiteral("ppReport4"), QStringLiteral("RECIBO_A"));
    m.banda(QStringLiteral("kind=groupheader name=ppGroupHeaderBand4 group=NUMERO_TITULO height=120 newpage=yes"));
    m.linha(QStringLiteral("rect %1 pen=0.3").arg(Molde::at(0, 0, 197, 118)));
    m.rotulo(5, 4, 80, 8, QStringLiteral("R E C I B O"), QStringLiteral("font=\"DejaVu Sans\",14,bold"));
    // Captions with their fields, placed from 4 downwards in steps of 6, so at 4, 10, 16 and 22. A
    // fifth pair would land at 28 and run into the line at 32.
    const char* const linhas[][2] = {{"VALOR .....................", "VALOR"}, {"ACRÉSCIMOS..........", "ACRESCIMOS"},
                                     {"DESCONTOS...........", "DESCONTOS"}, {"LÍQUIDO...................", "VALOR_LIQUIDO"}};
    double y = 4;
    for (const auto& l : linhas) {
        m.rotulo(120, y, 40, 5, u(l[0]));
        m.rotulo(160, y, 8, 5, QStringLiteral("R$"));
        m.valor(168, y, 25, 5, QString::fromLatin1(l[1]));
        y += 6;
    }
    m.campo(5, 32, 187, 5, QStringLiteral("RECEBEMOS_DE"), QString::fromLatin1(kNegrito));
    m.rotulo(5, 39, 35, 5, u("A Importância de :"));
    m.campo(40, 39, 152, 10, QStringLiteral("VAR.EXTENSO"), QStringLiteral("wrap=yes align=left,top"));
    m.rotulo(5, 51, 25, 5, QStringLiteral("Referente a:"));
    m.campo(30, 51, 162, 5, QStringLiteral("NUMERO_TITULO"));
    m.campo(60, 60, 132, 5, QStringLiteral("DATA_VENCIMENTO_DESC"), QStringLiteral("align=right"));
    m.rotulo(5, 70, 20, 4, QStringLiteral("BANCO"));
    m.campo(5, 75, 20, 4, QStringLiteral("CODIGO_BANCO"));
    m.rotulo(30, 70, 25, 4, QStringLiteral("AGENCIA"));
    m.campo(30, 75, 25, 4, QStringLiteral("CODIGO_AGENCIA"));
    m.rotulo(60, 70, 35, 4, QStringLiteral("C/ CORRENTE"));
    m.campo(60, 75, 35, 4, QStringLiteral("CONTA_CORRENTE_FORNECEDOR"));
    m.linha(QStringLiteral("line %1 pen=0.2").arg(Molde::at(100, 86, 92, 0)));
    m.campo(100, 87, 92, 4, QStringLiteral("RAZAO_SOCIAL"), QString::fromLatin1(kNegrito));
    m.campo(100, 92, 92, 4, QStringLiteral("ENDERECO"));
    m.campo(100, 97, 80, 4, QStringLiteral("CIDADE"));
    m.campo(182, 97, 10, 4, QStringLiteral("UF"));
    m.rotulo(100, 102, 20, 4, QStringLiteral("CNPJ/CPF:"));
    m.campo(120, 102, 72, 4, QStringLiteral("CGC"));
    m.rotulo(100, 107, 20, 4, QStringLiteral("FONE:"));
    m.campo(120, 107, 72, 4, QStringLiteral("FONE"));
    return m.texto;
}

// Reads a null amount as zero, so that totals and words can still be made from it.
double numero(const plat::db::Field& f) { return f.isNull() ? 0.0 : f.asFloat(); }

} // namespace

// ---------------------------------------------------------------- data of a receipt

QString FonteRecibo::var(const QString& nome) const
{
    // The lookup is in upper case, so templates may write the name in any case. A name not defined
    // gives empty text rather than an error.
    const auto i = vars_.find(nome.toUpper());
    return i == vars_.end() ? QString() : i->second;
}

// Routes a template field by its prefix. "EMISSAO" has none and comes from the main query,
// "VAR.EXTENSO" from the computed texts and "Q_Firma.CIDADE" from the query registered under that
// name.
QVariant FonteRecibo::value(const QString& field) const
{
    const qsizetype ponto = field.indexOf(u'.');
    if (ponto < 0) return principal_.value(field);
    const QString dono = field.left(ponto).toUpper();
    const QString nome = field.mid(ponto + 1);
    if (dono == u"VAR") return var(nome);
    const auto i = outras_.find(dono);
    // An unknown, closed or empty query prints as blank, so a receipt still comes out when one of
    // its side queries has no row.
    if (i == outras_.end() || !i->second || !i->second->active() || i->second->isEmpty()) return {};
    const plat::db::Field* f = i->second->findField(nome);
    return f ? plat::toQVariant(f->value()) : QVariant();
}

// Follows the same routing as value. Computed texts ignore the format because they are ready to
// print. For other prefixed fields a given format is left to the base class; without one the
// dataset field's own display text is used.
QString FonteRecibo::displayText(const QString& field, const QString& format) const
{
    const qsizetype ponto = field.indexOf(u'.');
    if (ponto < 0) return principal_.displayText(field, format);
    if (field.left(ponto).compare(QLatin1String("VAR"), Qt::CaseInsensitive) == 0) return var(field.mid(ponto + 1));
    if (!format.isEmpty()) return DataSource::displayText(field, format);
    const auto i = outras_.find(field.left(ponto).toUpper());
    if (i == outras_.end() || !i->second || !i->second->active() || i->second->isEmpty()) return {};
    const plat::db::Field* f = i->second->findField(field.mid(ponto + 1));
    return f ? f->displayText() : QString();
}

// Chooses the wording from the title's number of payments and from whether it was settled on the
// payment day. One payment that settles it is "total", the last of several is "final", and a title
// still open or settled on another day is "parcial". No payments at all give empty text.
QString TextoReferencia(int qtdBaixas, const Variant& dataBaixa, const Variant& dataPagamento)
{
    if (qtdBaixas <= 0) return {};
    // Dropping the fraction compares days only: 45000.75 and 45000.00 are the same day.
    const bool iguais = !dataBaixa.isEmptyOrNull() && !dataPagamento.isEmptyOrNull()
                        && std::floor(dataBaixa.toDouble()) == std::floor(dataPagamento.toDouble());
    if (!iguais) return QStringLiteral("referente ao pagamento parcial do(s):");
    return qtdBaixas == 1 ? QStringLiteral("referente ao pagamento total do(s):")
                          : QStringLiteral("referente ao pagamento final do(s):");
}

QString FormataValor(double valor)
{
    return plat::report::DataSource::formatValue(QVariant(valor), QString::fromLatin1(kFormatoValor));
}

// ---------------------------------------------------------------- the dialog

TF_Titulo_Pagar_DataPagamento::TF_Titulo_Pagar_DataPagamento(QWidget* owner, const QString& name) : TFilter(owner, name)
{
    setCaption(QStringLiteral("Informe a data"));
    auto* corpo = new plat::ui::Panel(this);
    corpo->setObjectName(QStringLiteral("Panel1"));
    auto* linha = new QHBoxLayout(corpo);
    Label1 = new plat::ui::Label(QStringLiteral("Data Pagamento"), corpo);
    Label1->setObjectName(QStringLiteral("Label1"));
    data_pagamento = new plat::ui::Edit(corpo);
    data_pagamento->setObjectName(QStringLiteral("data_pagamento"));
    data_pagamento->setText(QString());
    linha->addWidget(Label1);
    linha->addWidget(data_pagamento);
    C_Global_Form::LayoutTela(*this)->addWidget(corpo);

    // The query names matter beyond this constructor: they become the prefixes by which templates
    // reach the fields, as in "Q_Empresa_Report.FAX".
    Q_Empresa_Report = query("Q_Empresa_Report", sqlEmpresa(true));
    Q_Firma = query("Q_Firma", sqlEmpresa(false));
    Q_Recibo = query("Q_Recibo", sqlRecibo());
    Q_HistoricoPagamento = query("Q_HistoricoPagamento", sqlHistoricoPagamento());
    Q_Recibo_layoutA = query("Q_Recibo_layoutA", sqlReciboLayoutA());
    Q_FormaPagamento = query("Q_FormaPagamento", sqlFormaPagamento());
    Q_Pagamento = query("Q_Pagamento", sqlPagamento());
    // These two queries fill their parameters at each opening, so whoever opens them need not.
    // Q_Pagamento and Q_HistoricoPagamento have no such hook and are set by the methods that open
    // them.
    Q_Recibo->beforeOpen = [this](plat::db::DataSet&) { Q_ReciboBeforeOpen(); };
    Q_FormaPagamento->beforeOpen = [this](plat::db::DataSet&) { Q_FormaPagamentoBeforeOpen(); };

    // Must exist before montaRelatorios, which binds the reports to plain pointers taken from
    // these two; the reports do not own them.
    fonteRecibo_ = std::make_unique<FonteRecibo>(Q_Recibo);
    fonteLayoutA_ = std::make_unique<FonteRecibo>(Q_Recibo_layoutA);
    for (FonteRecibo* f : {fonteRecibo_.get(), fonteLayoutA_.get()})
        for (Query* q : {Q_Empresa_Report, Q_Firma, Q_Pagamento, Q_HistoricoPagamento, Q_FormaPagamento}) f->outra(q->objectName(), q);
    montaRelatorios();

    events(B_OK).onClick = [this](QWidget*) { B_OKClick(); };
    onCreate = [this](plat::ui::Form&) { FormCreate(); };
}

TF_Titulo_Pagar_DataPagamento::~TF_Titulo_Pagar_DataPagamento()
{
    if (F_Titulo_Pagar_DataPagamento == this) F_Titulo_Pagar_DataPagamento = nullptr;
}

// NovaQuery takes the SQL as a list of lines, hence the split; the dialog is passed as the owner.
Query* TF_Titulo_Pagar_DataPagamento::query(const char* nome, const QString& sql)
{
    return C_EntryGrid::NovaQuery(this, nome, sql.split(u'\n'));
}

// Starts with face values; sqlRecibo switches to net values when this holds anything but 'N'.
void TF_Titulo_Pagar_DataPagamento::FormCreate() { v_lista_valor_liquidado = QStringLiteral("N"); }

// Parses the templates and attaches what must happen before printing. The band names looked up
// here must match those in the template text. The handlers capture this dialog, so the reports can
// be printed only while it exists.
void TF_Titulo_Pagar_DataPagamento::montaRelatorios()
{
    using plat::report::parseTemplate;
    Copia b;
    b.valor = QStringLiteral("Q_Pagamento.VALOR_PAGO");
    ppReport1 = parseTemplate(duasCopias(QStringLiteral("ppReport1"), b));
    Copia c;
    c.valor = QStringLiteral("VAR.VALOR");
    c.referenciaCalculada = true;
    c.formasC = true;
    ppReport2 = parseTemplate(duasCopias(QStringLiteral("ppReport2"), c));
    ppReport3 = parseTemplate(layoutD());
    ppReport4 = parseTemplate(layoutA());
    // Layout E is layout B with the due dates added.
    Copia e = b;
    e.vencimento = true;
    ppReport5 = parseTemplate(duasCopias(QStringLiteral("ppReport5"), e));
    ppRLayout_F = parseTemplate(layoutF());

    // Layout A is left out because it reads another source and has no logo image to fill.
    for (Report* r : {&ppReport1, &ppReport2, &ppReport3, &ppReport5, &ppRLayout_F}) {
        plat::report::bindData(*r, QStringLiteral("RECIBO"), fonteRecibo_.get());
        r->beforePrint = [this](Report& rel) { carregaLogotipo(rel); };
    }
    plat::report::bindData(ppReport4, QStringLiteral("RECIBO_A"), fonteLayoutA_.get());

    // The band steps: what each receipt computes before it prints.
    auto palavras = [this](FonteRecibo& f, const char* campo) {
        // Takes the amount from the query behind the given source. A missing field or a null value
        // is written out as zero.
        const plat::db::Field* v = (&f == fonteLayoutA_.get() ? Q_Recibo_layoutA : Q_Recibo)->findField(QString::fromLatin1(campo));
        f.define(QStringLiteral("EXTENSO"), U_Extenso::ExtensoEntreParenteses(v && !v->isNull() ? v->asFloat() : 0.0));
    };
    auto pagos = [this, palavras](Band&, const PrintContext&) {
        PagamentoDoFornecedor();
        palavras(*fonteRecibo_, "VALOR_TITULO");
    };
    ppReport1.band(QStringLiteral("Detalhe"))->beforePrint = pagos;   // ppDetailBand3
    ppReport5.band(QStringLiteral("Detalhe"))->beforePrint = pagos;   // ppDetailBand5
    // Layout C's memos are only 14 high, so it takes the first four payments; layout D has a band
    // for the list and takes them all.
    ppReport2.band(QStringLiteral("Detalhe"))->beforePrint = [this](Band&, const PrintContext&) { HistoricoDoFornecedor(2, true); };
    ppReport3.band(QStringLiteral("ppGroupHeaderBand2"))->beforePrint = [this](Band&, const PrintContext&) {
        HistoricoDoFornecedor(1, false);
    };
    ppReport4.band(QStringLiteral("ppGroupHeaderBand4"))->beforePrint = [this, palavras](Band&, const PrintContext&) {
        palavras(*fonteLayoutA_, "VALOR");
    };
    // Computes layout F's texts for both copies. No separate call for the paid amount is needed,
    // because FormasDoFornecedor ends by refreshing it.
    ppRLayout_F.band(QStringLiteral("ppDetailBand6"))->beforePrint = [this, palavras](Band&, const PrintContext&) {
        palavras(*fonteRecibo_, "VALOR_TITULO");
        const plat::db::Field* liquidada = Q_Recibo->findField(QStringLiteral("BAIXA_LIQUIDADA"));
        // BAIXA_LIQUIDADA comes as 0 or 1 from the query. A missing or null value counts as not
        // settled, so the sentence giving full discharge is printed only for settled titles.
        const bool quitado = liquidada && !liquidada->isNull() && liquidada->asString() != u"0";
        fonteRecibo_->define(QStringLiteral("FECHAMENTO"), quitado ? u(kFechamento) : QStringLiteral("Por ser verdade, firmo o presente recibo. "));
        FormasDoFornecedor();
    };
}

// Tells whether at least one image took the logo. A missing logo or a failure to load it gives
// false and does not stop the printing.
bool CarregaLogotipo(Report& r)
{
    try {
        if (std::unique_ptr<QImage> logo = U_KALVO::LogotipoEmpresa()) return plat::report::bindImage(r, QStringLiteral("LOGO"), *logo) > 0;
    } catch (const std::exception&) {
        // Printed without the logo.
    }
    return false;
}

// Remembers success per report, so a reprint does not load the logo again. A failed attempt is
// stored as false and is tried again at the next print.
void TF_Titulo_Pagar_DataPagamento::carregaLogotipo(Report& r)
{
    if (!logoCarregado_[&r]) logoCarregado_[&r] = CarregaLogotipo(r);
}

// The same two layouts are named in titulosDoRecibo, where they limit the titles to those paid on
// the date. Change both places together: a layout limited there but not asking here would run
// without a date and find no titles.
bool TF_Titulo_Pagar_DataPagamento::PedeData(const QString& layout)
{
    return layout == u"LAYOUT_C" || layout == u"LAYOUT_D";
}

// An empty or unknown setting falls to layout A, the same default the receipt query uses. The
// report returned belongs to the dialog.
Report& TF_Titulo_Pagar_DataPagamento::Relatorio(const QString& layout)
{
    if (layout == u"LAYOUT_B") return ppReport1;
    if (layout == u"LAYOUT_C") return ppReport2;
    if (layout == u"LAYOUT_D") return ppReport3;
    if (layout == u"LAYOUT_E") return ppReport5;
    if (layout == u"LAYOUT_F") return ppRLayout_F;
    return ppReport4;
}

// Has three outcomes: no value when nothing was typed, the day when it is valid, or a message
// followed by a silent abort. Callers must tell an empty result from an abort, since queries
// accept a missing date.
std::optional<DateTime> TF_Titulo_Pagar_DataPagamento::DataDigitada() const
{
    const QString texto = data_pagamento->text();
    QString digitos = texto;
    // Removes the separators and the blanks of an edit mask, so "__/__/____" counts as empty
    // rather than as an invalid date.
    digitos.remove(u'/').remove(u'_').remove(u' ');
    if (digitos.isEmpty()) return std::nullopt;
    DateTime d;
    if (!DateTime::tryParse(texto.trimmed(), QStringLiteral("dd/mm/yyyy"), d)) {
        plat::ui::messageDlg(u("Informe uma data válida !"), plat::ui::MsgType::Error);
        plat::abortSilently();
    }
    // A date outside the receipts' period is refused, never taken as no date at all.
    const DateTime inicio = DateTime::encode(1970, 1, 1);
    // 3650 days, roughly ten years ahead; both limits are themselves accepted.
    const DateTime fim = DateTime::today().addDays(3650);
    if (d < inicio || d > fim) {
        plat::ui::messageDlg(u("A data do recibo deve estar entre %1 e %2 !")
                                 .arg(inicio.format(QStringLiteral("dd/mm/yyyy")), fim.format(QStringLiteral("dd/mm/yyyy"))),
                             plat::ui::MsgType::Error);
        plat::abortSilently();
    }
    // The SQL compares with TRUNC of the payment's date, so a time of day left here would match
    // nothing.
    return d.datePart();
}

// Confirming requires a date, although DataDigitada itself allows none. On any refusal the modal
// result stays unset, so the dialog remains open with the focus on the date.
void TF_Titulo_Pagar_DataPagamento::B_OKClick()
{
    try {
        if (!DataDigitada()) {
            plat::ui::messageDlg(u("Informe uma data válida !"), plat::ui::MsgType::Error);
            setActiveControl(data_pagamento);
            return;
        }
    } catch (const plat::SilentAbort&) {
        setActiveControl(data_pagamento);
        return;
    }
    setModalResult(plat::ui::Result::Ok);
}

namespace {

// The type is set explicitly because a null value carries none of its own, and the parameter is
// used in date expressions.
void defineData(Query& q, const QString& nome, const std::optional<DateTime>& data)
{
    plat::db::Param& p = q.param(nome);
    p.setDataType(plat::db::FieldType::DateTime);
    p.setValue(data ? Variant(*data) : Variant::null());
}

} // namespace

// An invalid date aborts here, before the query runs. With no date the parameter is null, and the
// SQL then dates the receipt today.
void TF_Titulo_Pagar_DataPagamento::Q_ReciboBeforeOpen()
{
    defineData(*Q_Recibo, QStringLiteral("data"), DataDigitada());
    Q_Recibo->param(QStringLiteral("LISTA_VALOR_LIQUIDADO")).setValue(v_lista_valor_liquidado);
}

// Reads the payee from the current receipt row, so Q_Recibo must be open and on the row being
// printed.
void TF_Titulo_Pagar_DataPagamento::Q_FormaPagamentoBeforeOpen()
{
    Q_FormaPagamento->param(QStringLiteral("codigo_fornecedor")).setValue(Q_Recibo->field(QStringLiteral("CODIGO_FORNECEDOR")).value());
    Q_FormaPagamento->param(QStringLiteral("lista_valor_liquidado")).setValue(v_lista_valor_liquidado);
}

// Fetches the paid total for the payee of the current receipt row. The query is closed first so
// that it runs again with the new payee instead of keeping the previous one's total.
void TF_Titulo_Pagar_DataPagamento::PagamentoDoFornecedor()
{
    Q_Pagamento->close();
    Q_Pagamento->param(QStringLiteral("codigo_fornecedor")).setValue(Q_Recibo->field(QStringLiteral("CODIGO_FORNECEDOR")).value());
    Q_Pagamento->param(QStringLiteral("lista_valor_liquidado")).setValue(v_lista_valor_liquidado);
    Q_Pagamento->open();
}

// Joins the payments into one text, a line per payment and two blanks between its parts, because
// the template shows them in a single memo. The query fills its own parameters when it opens.
void TF_Titulo_Pagar_DataPagamento::FormasDoFornecedor()
{
    Q_FormaPagamento->close();
    Q_FormaPagamento->open();
    QStringList linhas;
    for (Q_FormaPagamento->first(); !Q_FormaPagamento->eof(); Q_FormaPagamento->next()) {
        QStringList partes;
        for (const char* c : {"TIPO", "DOCUMENTO", "DATA", "VALOR"}) partes << Q_FormaPagamento->field(QString::fromLatin1(c)).asString();
        linhas << partes.join(QStringLiteral("  "));
    }
    fonteRecibo_->define(QStringLiteral("FORMAS"), linhas.join(u'\n'));
    // Layout F prints the paid amount as well as the list, so both are brought to the same payee
    // here.
    PagamentoDoFornecedor();
}

// Computes all the "VAR." texts of layouts C and D for the payee of the current receipt row.
// Earlier texts are cleared first, so nothing from the previous payee can remain. With no payments
// on the date the amount is zero and the reference and lists are empty.
void TF_Titulo_Pagar_DataPagamento::HistoricoDoFornecedor(int /*copias*/, bool quatroPrimeiros)
{
    FonteRecibo& f = *fonteRecibo_;
    f.limpa();
    v_valor_titulo = 0;
    Query& h = *Q_HistoricoPagamento;
    h.close();
    h.param(QStringLiteral("CODIGO_FORNECEDOR")).setValue(Q_Recibo->field(QStringLiteral("CODIGO_FORNECEDOR")).value());
    defineData(h, QStringLiteral("Data"), DataDigitada());
    h.open();
    QString referencia;
    QStringList pagamentos, titulos, observacoes;
    if (!h.isEmpty()) {
        h.first();
        const plat::db::Field& qtd = h.field(QStringLiteral("QTD_BAIXAS"));
        // The wording is taken from the first row only: the first title in the query's order
        // decides between total, partial and final for the whole receipt.
        referencia = TextoReferencia(qtd.isNull() ? 0 : qtd.asInteger(), h.field(QStringLiteral("DATA_BAIXA")).value(),
                                     h.field(QStringLiteral("DATA_PAGAMENTO")).value());
        v_valor_titulo = numero(h.field(QStringLiteral("TOTAL_VALOR_LIQUIDO")));
        int n = 0, obs = 0;
        Variant tituloAnterior;
        for (; !h.eof(); h.next(), ++n) {
            // The total above comes from the query and covers all the day's payments, even those
            // not listed because of this limit.
            if (quatroPrimeiros && n >= 4) break;
            pagamentos << h.field(QStringLiteral("DESCRICAO")).asString();
            const QString observacao = h.field(QStringLiteral("OBSERVACAO")).asString().trimmed();
            // Observations are gathered for layout C only, and payments without one add no line.
            // The continue still moves to the next payment, because the loop header does the step.
            if (!quatroPrimeiros || observacao.isEmpty() || obs >= 4) continue;
            const Variant titulo = h.field(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).value();
            // The title's number stands beside its first observation only.
            titulos << (obs == 0 || titulo.toDouble() != tituloAnterior.toDouble()
                            ? h.field(QStringLiteral("NUMERO_TITULO")).asString() : QString());
            observacoes << observacao;
            tituloAnterior = titulo;
            ++obs;
        }
    }
    // Defined even when no payment was found, so the amount then prints as a formatted zero and
    // not as a blank.
    f.define(QStringLiteral("REFERENCIA"), referencia);
    f.define(QStringLiteral("VALOR"), FormataValor(v_valor_titulo));
    f.define(QStringLiteral("EXTENSO"), U_Extenso::ExtensoEntreParenteses(v_valor_titulo));
    f.define(QStringLiteral("PAGAMENTOS"), pagamentos.join(u'\n'));
    f.define(QStringLiteral("TITULOS_OBS"), titulos.join(u'\n'));
    f.define(QStringLiteral("OBSERVACOES"), observacoes.join(u'\n'));
}

} // namespace U_Titulo_Pagar_DataPagamento
