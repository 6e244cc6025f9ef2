// What a payable title is worth on the detail, its payment history and summary, the advance
// balance, the currency rates and conversions, and the re-read of the title.
#include "payables/U_Titulo_Pagar_Detalhe_Valores.h"

#include <cmath>
#include <QDate>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLayout>
#include <QTableView>
#include <QVBoxLayout>
#include "frame/U_KALVO.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/core/DateTime.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_Titulo_Pagar_Detalhe_Valores {

using plat::Currency;
using plat::Variant;
using plat::db::Field;
using plat::db::Query;
using namespace plat::ui;

namespace {

// Looked up by name with findDataSource at run time, so the list form's source need not exist when
// this object is built.
const char* const DataSourceLista = "F_Titulo_Pagar.DS_TituloPagar";
const char* const FormatoValor = "##,###,##0.00";
const char* const FormatoResumo = ",0.00";

using plat::u;

// 1899-12-30, day 0, was a Saturday.
int diaDaSemana(int dia) { return QDate(1899, 12, 30).addDays(dia).dayOfWeek(); }

// The whole day by the server's clock. It is bound to :HOJE of the payment history and to :DATA of
// CotacaoIndiceHoje; ApuraValorLiquido takes its day from DateTime::now instead.
double hojeServidor() { return std::floor(U_KALVO::DataHoraServidor().days()); }

// Sets one display mask on several columns. A column the result does not have is skipped, so a
// name dropped from a statement causes no error here, only an unformatted or absent value.
void formato(Query& q, std::initializer_list<const char*> campos, const QString& mascara)
{
    for (const char* c : campos)
        if (Field* f = q.findField(QString::fromLatin1(c))) f->displayFormat = mascara;
}

// The payment history: payments, invoice settlements, settlements awaiting approval, reversed
// payments and their reversal entries; the open and the liquidated values over them.
QStringList sqlBaixa()
{
    // Column fragments shared by the branches that reach a bank movement. They read the aliases A
    // and CC, so a branch using them must also include the joins in contas. The NVL defaults are
    // needed because those joins are outer: a payment without a movement still gives a row, with
    // bank 0 and account '0'.
    const QString banco = QStringLiteral(
        "       NVL(A.CODIGO_BANCO, 0) CODIGO_BANCO, NVL(A.CODIGO_AGENCIA, '0') CODIGO_AGENCIA, NVL(CC.NUMERO_CONTA, '0') NUMERO_CONTA,");
    // Reads the movement M; when the outer join finds none, the column shows "(0) 0".
    const QString documento = QStringLiteral("       '(' || NVL(M.ESPECIE, '0') || ') ' || NVL(M.DOCUMENTO, '0') DOCUMENTO,");
    // Has to come after the join that defines M, since its first condition reads M's account.
    const QString contas = QStringLiteral(
        "  LEFT JOIN KALVO_FIN.CONTA_CORRENTE CC ON CC.SEQUENCIAL_CONTA_CORRENTE = M.SEQUENCIAL_CONTA_CORRENTE\n"
        "  LEFT JOIN KALVO_FIN.AGENCIA A ON A.SEQUENCIAL_AGENCIA = CC.SEQUENCIAL_AGENCIA");
    // Picks the currency symbol for an invoice settlement: a title in MOEDA_ESTRANGEIRA1 gets that
    // currency's symbol, and the DECODE default gives the national one to every other title, also
    // to one without an index.
    const QString cifraFatura = QStringLiteral(
        "       (SELECT I.CIFRA FROM KALVO_FIN.INDICE I, KALVO.CONFIG_KALVO CK"
        " WHERE I.CODIGO_INDICE = DECODE(T.CODIGO_INDICE, CK.MOEDA_ESTRANGEIRA1, CK.MOEDA_ESTRANGEIRA1, CK.MOEDA_NACIONAL)) CIFRA,");
    // Needs the invoice title as TF and its species as EF in the branch that uses it.
    const QString docFatura = QStringLiteral("'(' || EF.CODIGO_ESPECIE || ') ' || TF.NUMERO_TITULO");
    // One template for both sides of a reversal. The markers are: %1 the ESTORNO flag, %2 the
    // date, %3 the user, %4 the creation date, %5 and %6 the bank and document columns, %7 the
    // column of ESTORNO_PAGAMENTO that leads to the movement, %8 the account joins. The column
    // order must stay that of the first branch of the history, because UNION ALL matches columns
    // by position, not by name.
    const QString estorno = QStringLiteral(
        "SELECT %1 ESTORNO, 'Aprovado' SITUACAO, %2 DATA, EPT.CODIGO_TIPO_BAIXA, %3 USUARIO, %4 DATA_CRIACAO,\n%5\n%6\n"
        "       NVL(EPT.ACRESCIMO1, 0) + NVL(EPT.ACRESCIMO2, 0) ACRESCIMOS, NVL(EPT.DESCONTO1, 0) + NVL(EPT.DESCONTO2, 0) DESCONTOS,\n"
        "       NVL(EPT.VALOR_LIQUIDO, EPT.VALOR_BRUTO) VALOR_LIQUIDO, EPT.VALOR_BRUTO, T.DESCONTO_DIARIO,\n"
        "       DECODE(M.SITUACAO, 'C', '*', '') CONCILIADO, I.CIFRA, EPT.VALOR_COTACAO, '' OBSERVACAO,\n"
        "       'LTP' ORIGEM_LANCAMENTO, 'Pagar' DESCRICAO_ORIGEM_LANCAMENTO\n"
        "  FROM KALVO_FIN.ESTORNO_PAGAMENTO_TITULO EPT\n"
        " INNER JOIN KALVO_FIN.ESTORNO_PAGAMENTO EP ON EP.ID_ESTORNO_PAGAMENTO = EPT.ID_ESTORNO_PAGAMENTO\n"
        " INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = EPT.SEQUENCIAL_TITULO_PAGAR\n"
        "  LEFT JOIN KALVO_FIN.MOVIMENTO_BANCARIO M ON M.SEQUENCIAL_MOVIMENTO_BANCARIO = EP.%7\n%8\n"
        "  LEFT JOIN KALVO_FIN.INDICE I ON I.CODIGO_INDICE = EPT.MOEDA_PAGAMENTO\n"
        " WHERE EPT.SEQUENCIAL_TITULO_PAGAR = :sequencial");
    // Each branch gives the same 21 columns in the same order; a column added to one must be added
    // to all, and its name comes from the first. VALOR_ABERTO and VALOR_LIQUIDADO are computed
    // outside the union and repeat on every row, so any current row can feed the totals. For a
    // foreign title the open value is what is left in its own currency times the day's rate: 1000
    // less 400 settled, at 5.00, gives 3000. The FILTRO marker stands alone in the bank payments
    // branch for TotalBrutoBaixado to replace.
    QStringList l{
        QStringLiteral("SELECT /*PRG #4044*/ B.*,"),
        QStringLiteral("       (SELECT CASE WHEN NVL(T.CODIGO_INDICE, 0) <> NVL((SELECT CK.MOEDA_NACIONAL FROM KALVO.CONFIG_KALVO CK), 0)"),
        QStringLiteral("                    THEN (T.VALOR - ROUND(KALVO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE, T.CODIGO_INDICE), 2))"),
        QStringLiteral("                         * KALVO_FIN.VALOR_INDICE(T.CODIGO_INDICE, :HOJE)"),
        QStringLiteral("                    ELSE KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE) END"),
        QStringLiteral("          FROM KALVO_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = :sequencial) VALOR_ABERTO,"),
        // A reversal entry takes back what its reversed payment settled.
        QStringLiteral("       SUM(CASE WHEN B.SITUACAO = 'Aprovado' THEN DECODE(B.ESTORNO, 0, B.VALOR_LIQUIDO, -B.VALOR_LIQUIDO) ELSE 0 END) OVER () VALOR_LIQUIDADO"),
        QStringLiteral("  FROM ("),
        // Payments through the bank.
        QStringLiteral("SELECT 0 ESTORNO, 'Aprovado' SITUACAO, PAGAMENTO_TITULO.DATA, PAGAMENTO_TITULO.CODIGO_TIPO_BAIXA, PAGAMENTO_TITULO.USUARIO, PAGAMENTO_TITULO.DATA_CRIACAO,"),
        banco, documento,
        QStringLiteral("       NVL(PAGAMENTO_TITULO.ACRESCIMO1, 0) + NVL(PAGAMENTO_TITULO.ACRESCIMO2, 0) ACRESCIMOS, NVL(PAGAMENTO_TITULO.DESCONTO1, 0) + NVL(PAGAMENTO_TITULO.DESCONTO2, 0) DESCONTOS,"),
        QStringLiteral("       NVL(PAGAMENTO_TITULO.VALOR_LIQUIDO, PAGAMENTO_TITULO.VALOR) VALOR_LIQUIDO, NVL(PAGAMENTO_TITULO.VALOR_BRUTO, PAGAMENTO_TITULO.VALOR) VALOR_BRUTO, T.DESCONTO_DIARIO,"),
        QStringLiteral("       DECODE(M.SITUACAO, 'C', '*', '') CONCILIADO, I.CIFRA, PAGAMENTO_TITULO.VALOR_COTACAO, PAGAMENTO_TITULO.OBSERVACAO,"),
        QStringLiteral("       'LTP' ORIGEM_LANCAMENTO, 'Pagar' DESCRICAO_ORIGEM_LANCAMENTO"),
        QStringLiteral("  FROM KALVO_FIN.PAGAMENTO_TITULO PAGAMENTO_TITULO"),
        QStringLiteral(" INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = PAGAMENTO_TITULO.SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.MOVIMENTO_BANCARIO M ON M.SEQUENCIAL_MOVIMENTO_BANCARIO = PAGAMENTO_TITULO.SEQUENCIAL_MOVIMENTO_BANCARIO"),
        contas,
        QStringLiteral("  LEFT JOIN KALVO_FIN.INDICE I ON I.CODIGO_INDICE = PAGAMENTO_TITULO.MOEDA_PAGAMENTO"),
        QStringLiteral(" WHERE PAGAMENTO_TITULO.SEQUENCIAL_TITULO_PAGAR = :sequencial"),
        QStringLiteral("/*FILTRO*/"),
        QStringLiteral("UNION ALL"),
        // Invoice settlements, with the return note they offset.
        QStringLiteral("SELECT 0, 'Aprovado', PF.DATA, PF.CODIGO_TIPO_BAIXA, PF.USUARIO, PF.DATA_CRIACAO, 0, '', '0',"),
        QStringLiteral("       CASE WHEN ND.SEQUENCIAL_NOTA_DEVOLUCAO IS NOT NULL THEN '(DEV-NF: ' || ND.NUMERO_NOTA || ')' ELSE %1 END,").arg(docFatura),
        QStringLiteral("       NVL(PF.ACRESCIMOS, 0), NVL(PF.DESCONTOS, 0), PF.VALOR_LIQUIDO, PF.VALOR_BRUTO, T.DESCONTO_DIARIO, '',"),
        cifraFatura,
        QStringLiteral("       0, PF.OBSERVACAO, NVL(PF.ORIGEM_LANCAMENTO, 'LTP'), DECODE(NVL(PF.ORIGEM_LANCAMENTO, 'LTP'), 'LTR', 'Receber', 'Pagar')"),
        QStringLiteral("  FROM KALVO_FIN.PAGAMENTO_FATURA PF"),
        QStringLiteral(" INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = PF.SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.TITULO_PAGAR TF ON TF.SEQUENCIAL_TITULO_PAGAR = PF.SEQUENCIAL_TITULO_FATURA"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.ESPECIE_TITULO EF ON EF.SEQUENCIAL_ESPECIE_TITULO = TF.SEQUENCIAL_ESPECIE_TITULO"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.NOTA_DEVOLUCAO_ABATIMENTO NDA ON NDA.ID_PAGAMENTO_FATURA = PF.ID_PAGAMENTO_FATURA"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.NOTA_DEVOLUCAO ND ON ND.SEQUENCIAL_NOTA_DEVOLUCAO = NDA.SEQUENCIAL_NOTA_DEVOLUCAO"),
        QStringLiteral(" WHERE PF.SEQUENCIAL_TITULO_PAGAR = :sequencial"),
        QStringLiteral("UNION ALL"),
        // Settlements awaiting approval.
        QStringLiteral("SELECT 0, 'Aguardando Aprovação', PW.DATA, PW.CODIGO_TIPO_BAIXA, PW.USUARIO, PW.DATA_CRIACAO, 0, '', '0',"),
        QStringLiteral("       %1,").arg(docFatura),
        QStringLiteral("       NVL(PW.ACRESCIMOS, 0), NVL(PW.DESCONTOS, 0), PW.VALOR_LIQUIDO, PW.VALOR_BRUTO, T.DESCONTO_DIARIO, '',"),
        cifraFatura,
        QStringLiteral("       0, PW.OBSERVACAO, 'LTP', 'Pagar'"),
        QStringLiteral("  FROM KALVO_GER.PAGAMENTO_FATURA_WF PW"),
        QStringLiteral(" INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = PW.SEQUENCIAL_TITULO_PAGAR"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.TITULO_PAGAR TF ON TF.SEQUENCIAL_TITULO_PAGAR = PW.SEQUENCIAL_TITULO_FATURA"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.ESPECIE_TITULO EF ON EF.SEQUENCIAL_ESPECIE_TITULO = TF.SEQUENCIAL_ESPECIE_TITULO"),
        QStringLiteral(" WHERE PW.SEQUENCIAL_TITULO_PAGAR = :sequencial AND PW.SITUACAO = 'P'"),
        QStringLiteral("UNION ALL"),
    };
    // Reversed payments, on the movement reversed; reversal entries, on the movement generated.
    l << estorno.arg(QStringLiteral("0"), QStringLiteral("EPT.DATA"), QStringLiteral("M.USUARIO"), QStringLiteral("M.DATA_CRIACAO"),
                     banco, documento, QStringLiteral("SEQUENCIAL_MOVIMENTO_ESTORNADO"), contas)
                 .split(u'\n');
    // UNION ALL throughout: a plain UNION would merge two equal settlements into one row and lower
    // the totals.
    l << QStringLiteral("UNION ALL");
    // The same reversal rows a second time, now flagged 1 and with the reversal's own date and
    // user. A reversed payment of 200 thus appears as +200 in the branch above and as -200 here,
    // and adds nothing to VALOR_LIQUIDADO.
    l << estorno.arg(QStringLiteral("1"), QStringLiteral("EP.DATA"), QStringLiteral("EP.USUARIO"), QStringLiteral("EP.DATA_CRIACAO"),
                     banco, documento, QStringLiteral("SEQUENCIAL_MOVIMENTO_ESTORNO"), contas)
                 .split(u'\n');
    // Entries of the same day follow the order in which they were recorded.
    l << QStringLiteral(") B") << QStringLiteral(" ORDER BY B.DATA, B.DATA_CRIACAO");
    return l;
}

// Payments summed by currency: bank payments by their payment currency, invoice settlements by
// the title's currency.
QStringList sqlResumo()
{
    // %1 is the condition, %2 the value and %3 the column's alias. The NVL turns the sum over no
    // rows into 0, so the outer comparisons with 0 work for a title without payments.
    const QString soma = QStringLiteral("NVL(SUM(CASE WHEN %1 THEN %2 ELSE 0 END), 0) %3,");
    // Builds the five sums of one source: N national, E1 and E2 the configured foreign currencies,
    // I1 and I2 the two currencies passed as parameters. Both sources must give the five in this
    // order for the union. The last column loses its trailing comma through chopped(1). A null
    // parameter equals nothing, so its sum stays 0.
    auto fonte = [&](const QString& moeda, const QString& nacional, const QString& valor) {
        return QStringList{
            QStringLiteral("SELECT ") + soma.arg(nacional, valor, QStringLiteral("N")),
            QStringLiteral("       ") + soma.arg(moeda + QStringLiteral(" = CK.MOEDA_ESTRANGEIRA1"), valor, QStringLiteral("E1")),
            QStringLiteral("       ") + soma.arg(moeda + QStringLiteral(" = CK.MOEDA_ESTRANGEIRA2"), valor, QStringLiteral("E2")),
            QStringLiteral("       ") + soma.arg(moeda + QStringLiteral(" = :moeda_internacional1"), valor, QStringLiteral("I1")),
            QStringLiteral("       ") + soma.arg(moeda + QStringLiteral(" = :moeda_internacional2"), valor, QStringLiteral("I2")).chopped(1)};
    };
    // Each foreign total takes the configured currency's sum when CONTA_MOEDA_INTERNACIONAL is 0
    // or null and that sum is not 0; otherwise it takes the sum of the currency AbreConsultas
    // passed. CONFIG_KALVO is joined without a condition, so the totals hold only while that table
    // has a single row.
    QStringList l{QStringLiteral("SELECT /*PRG #4044*/ SUM(N) VALOR_LIQUIDADO_N,"),
                  QStringLiteral("       CASE WHEN NVL(MAX(CK.CONTA_MOEDA_INTERNACIONAL), 0) = 0 AND SUM(E1) <> 0 THEN SUM(E1) ELSE SUM(I1) END VALOR_LIQUIDADO1_E,"),
                  QStringLiteral("       CASE WHEN NVL(MAX(CK.CONTA_MOEDA_INTERNACIONAL), 0) = 0 AND SUM(E2) <> 0 THEN SUM(E2) ELSE SUM(I2) END VALOR_LIQUIDADO2_E"),
                  QStringLiteral("  FROM (")};
    // A bank payment without VALOR_LIQUIDO counts with its VALOR, as it does in the history.
    l << fonte(QStringLiteral("P.MOEDA_PAGAMENTO"), QStringLiteral("P.MOEDA_PAGAMENTO = CK.MOEDA_NACIONAL"),
               QStringLiteral("NVL(P.VALOR_LIQUIDO, P.VALOR)"));
    l << QStringLiteral("  FROM KALVO_FIN.PAGAMENTO_TITULO P, KALVO.CONFIG_KALVO CK WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial")
      << QStringLiteral("UNION ALL");
    // The settlement has no currency of its own here, so the title's decides. A title without an
    // index compares as 0 and falls under N once a first foreign currency is configured.
    l << fonte(QStringLiteral("T.CODIGO_INDICE"), QStringLiteral("NVL(T.CODIGO_INDICE, 0) <> NVL(CK.MOEDA_ESTRANGEIRA1, 0)"),
               QStringLiteral("PF.VALOR_LIQUIDO"));
    l << QStringLiteral("  FROM KALVO_FIN.PAGAMENTO_FATURA PF, KALVO_FIN.TITULO_PAGAR T, KALVO.CONFIG_KALVO CK")
      << QStringLiteral(" WHERE PF.SEQUENCIAL_TITULO_PAGAR = :sequencial AND T.SEQUENCIAL_TITULO_PAGAR = PF.SEQUENCIAL_TITULO_PAGAR")
      << QStringLiteral(") X, KALVO.CONFIG_KALVO CK");
    return l;
}

// The advance's value with what was compensated and refunded. Every contribution but the
// settlements with the advance needs an advance title with a committed distribution that is
// not a trip advance.
QStringList sqlTotal()
{
    // Inserted after a WHERE clause, hence the leading AND, and tied to the alias T. A title
    // without an approval status counts as 'N' and passes; 'R' is kept out.
    const QString adiantamento = QStringLiteral(
        "   AND T.ORIGEM = 'A' AND NVL(T.SITUACAO_APROVACAO, 'N') <> 'R'\n"
        "   AND EXISTS (SELECT 1 FROM KALVO_FIN.CUSTO_TITULO_PAGAR C, KALVO_GER.EMPENHO E\n"
        "                WHERE C.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND E.CODIGO_EMPENHO = C.CODIGO_EMPENHO)\n"
        "   AND NOT EXISTS (SELECT 1 FROM KALVO_VEN.ADIANTAMENTO_VIAGEM AV WHERE AV.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)");
    // Null when the title has no due dates, so the place that subtracts it wraps it in NVL.
    const QString vencimentos = QStringLiteral(
        "(SELECT SUM(V.VALOR_PAGO) FROM KALVO_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)");
    // Correlated with T of the enclosing query; the aliases carry a 2 so as not to clash with AF
    // and AR of the refund branch.
    const QString ressarcimentos = QStringLiteral(
        "SELECT 1 FROM KALVO_FIN.ADIANTAMENTO_FORNECEDOR AF2, KALVO_FIN.ADIANTAMENTO_RESARCIMENTO AR2"
        " WHERE AF2.ID_ADIANTAMENTO_FORNECEDOR = T.ID_ADIANTAMENTO_FORNECEDOR AND AR2.ID_ADIANTAMENTO_FORNECEDOR = AF2.ID_ADIANTAMENTO_FORNECEDOR");
    // Each branch gives the advance's value, a compensated part and a refunded part, and the outer
    // query sums them per advance value. Branches fold into one row only where that first column
    // is equal. With an advance of 1000, due dates paid for 300 and 200 received back, SALDO is
    // 500. If the advance occurrence is recorded as well, its branch adds the remaining 700 (1000
    // - 300) rather than the full value, so the due dates are not counted twice. What was received
    // back is the receivable's value less its open value.
    QString s = QStringLiteral(
        "SELECT /*PRG #4044*/ VALOR_ADIANTAMENTO, SUM(COMPENSADO) T_COMPENSADO, SUM(RESARCIDO) T_RESARCIDO,\n"
        "       VALOR_ADIANTAMENTO - (SUM(COMPENSADO) + SUM(RESARCIDO)) SALDO\n"
        "  FROM (\n"
        // Refunds through receivables.
        "SELECT AF.VALOR_ADIANTAMENTO, 0 COMPENSADO,\n"
        "       TR.VALOR - NVL(KALVO_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO(TR.SEQUENCIAL_TITULO_RECEBER, TRUNC(SYSDATE)), 0) RESARCIDO\n"
        "  FROM KALVO_FIN.TITULO_PAGAR T\n"
        " INNER JOIN KALVO_FIN.ADIANTAMENTO_FORNECEDOR AF ON AF.ID_ADIANTAMENTO_FORNECEDOR = T.ID_ADIANTAMENTO_FORNECEDOR\n"
        " INNER JOIN KALVO_FIN.ADIANTAMENTO_RESARCIMENTO AR ON AR.ID_ADIANTAMENTO_FORNECEDOR = AF.ID_ADIANTAMENTO_FORNECEDOR\n"
        " INNER JOIN KALVO_FIN.TITULO_RECEBER TR ON TR.SEQUENCIAL_TITULO_RECEBER = AR.SEQUENCIAL_TITULO_RECEBER\n"
        " WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE\n%1\n"
        "UNION ALL\n"
        // Invoice due dates paid from the advance.
        "SELECT T.VALOR, NVL(V.VALOR_PAGO, 0), 0\n"
        "  FROM KALVO_FIN.TITULO_PAGAR T\n"
        " INNER JOIN KALVO_MAT.VENCIMENTOS_NOTA V ON V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR\n"
        " WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE\n%1\n"
        "UNION ALL\n"
        // Compensated by the company's advance occurrence.
        "SELECT T.VALOR, T.VALOR - NVL(%2, 0), 0\n"
        "  FROM KALVO_FIN.TITULO_PAGAR T\n"
        " WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE\n%1\n"
        "   AND EXISTS (SELECT 1 FROM KALVO_FIN.HISTORICO_OCORRENCIA H, KALVO_FIN.PARAMETROS PR\n"
        "                WHERE H.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND PR.CODIGO_EMPRESA = T.CODIGO_EMPRESA\n"
        "                  AND H.ID_OCORRENCIA_PAGAR = PR.OCORRENCIA_ADIANTAMENTO)\n"
        "UNION ALL\n"
        // One invoice without due dates.
        "SELECT T.VALOR, CASE WHEN N.VALOR_TOTAL < T.VALOR THEN N.VALOR_TOTAL ELSE T.VALOR END, 0\n"
        "  FROM KALVO_FIN.TITULO_PAGAR T\n"
        " INNER JOIN KALVO_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = T.SEQUENCIAL_NOTA_ENTRADA\n"
        " WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE\n%1\n"
        "   AND NOT EXISTS (SELECT 1 FROM KALVO_MAT.VENCIMENTOS_NOTA V WHERE V.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR)\n"
        "UNION ALL\n"
        // Titles settled with the advance.
        "SELECT T.VALOR, NVL(PA.VALOR_PAGO, 0), 0\n"
        "  FROM KALVO_FIN.TITULO_PAGAR T\n"
        " INNER JOIN KALVO_FIN.PAGAMENTO_TIT_COM_ADIANTAMENTO PA ON PA.SEQUENCIAL_TITULO_ADIANTAMENTO = T.SEQUENCIAL_TITULO_PAGAR\n"
        " WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE\n"
        "UNION ALL\n"
        // An advance with neither invoice nor refund records.
        "SELECT T.VALOR, 0, 0\n"
        "  FROM KALVO_FIN.TITULO_PAGAR T\n"
        " WHERE T.SEQUENCIAL_TITULO_PAGAR = :CHAVE\n%1\n"
        "   AND T.SEQUENCIAL_NOTA_ENTRADA IS NULL AND NOT EXISTS (%3)\n"
        ")\n"
        " GROUP BY VALOR_ADIANTAMENTO");
    // The three-argument arg fills every %1 in a single pass, so the advance condition lands in
    // each branch that carries the marker. The branch of titles settled with the advance has none
    // and applies without it.
    return s.arg(adiantamento, vencimentos, ressarcimentos).split(u'\n');
}

// The titles on one side of a conversion. The quoted aliases are at once the field names and the
// captions that criaConversao uses, so a change here must be repeated there.
QStringList sqlConversao(bool origem)
{
    // The same item row holds both the source and the destination title; this column decides which
    // of them is joined as T.
    const QString item = origem ? QStringLiteral("SEQUENCIAL_TITULO_ORIGEM") : QStringLiteral("SEQUENCIAL_TITULO_DESTINO");
    // Sources are listed per item with the value that item took, so a source used in two items
    // shows twice. Destinations show the title's whole value, and DISTINCT folds the rows repeated
    // when several items lead to the same title. ORDER BY 1 sorts by the title's key.
    return {
        QStringLiteral("SELECT /*PRG #4044*/ %1 T.SEQUENCIAL_TITULO_PAGAR \"Chave\", F.RAZAO_SOCIAL \"Fornecedor\", T.DATA_EMISSAO \"Emissão\",")
            .arg(origem ? QString() : QStringLiteral("DISTINCT")),
        QStringLiteral("       T.DATA_VENCIMENTO \"Vencimento\", %1 \"Valor\", T.CODIGO_EMPRESA_LOCAL \"Local\", T.CODIGO_EMPRESA \"Empresa\",")
            .arg(origem ? QStringLiteral("I.VALOR") : QStringLiteral("T.VALOR")),
        QStringLiteral("       T.NUMERO_TITULO \"Número Título\", C.SEQUENCIAL_CONVERSAO \"Conversão\", C.DATA \"Data\", E.CODIGO_ESPECIE \"Esp\""),
        QStringLiteral("  FROM KALVO_FIN.CONVERSAO_TITULO_PAGAR C"),
        QStringLiteral(" INNER JOIN KALVO_FIN.ITEM_CONVERSAO_PAGAR I ON I.SEQUENCIAL_CONVERSAO = C.SEQUENCIAL_CONVERSAO"),
        QStringLiteral(" INNER JOIN KALVO_FIN.TITULO_PAGAR T ON T.SEQUENCIAL_TITULO_PAGAR = I.%1 AND T.CODIGO_EMPRESA = C.CODIGO_EMPRESA").arg(item),
        QStringLiteral("  LEFT JOIN KALVO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR"),
        QStringLiteral("  LEFT JOIN KALVO_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO"),
        QStringLiteral(" WHERE C.SEQUENCIAL_CONVERSAO = :SEQUENCIAL_CONVERSAO"),
        QStringLiteral(" ORDER BY 1")};
}

// Creates a text bound to a field but not to a data source; the caller sets the source at once or
// leaves it to AbreConsultas. The parent widget owns it. A null name leaves the object unnamed for
// the caller to name.
DbText* texto(QWidget* pai, const char* nome, const char* campo)
{
    auto* t = new DbText(pai);
    if (nome) t->setObjectName(QString::fromLatin1(nome));
    t->setDataField(QString::fromLatin1(campo));
    return t;
}

Panel* painel(QWidget* pai, const char* nome)
{
    auto* p = new Panel(pai);
    p->setObjectName(QString::fromLatin1(nome));
    return p;
}

} // namespace

// ---- pure rules ----

int VencimentoReferencia(int vencimentoOriginal, int hoje)
{
    // The shift applies only when today is a Monday. Day 7 is a Saturday: on Monday, day 9, the
    // title counts as due on day 9 and is not late; on Tuesday, day 10, it counts from day 7 and
    // is 3 days late.
    if (diaDaSemana(hoje) != Qt::Monday) return vencimentoOriginal;
    // QDate numbers the days from Monday 1 to Sunday 7, which matches the Qt::DayOfWeek constants.
    switch (diaDaSemana(vencimentoOriginal)) {
    case Qt::Saturday: return vencimentoOriginal + 2;
    case Qt::Sunday: return vencimentoOriginal + 1;
    default: return vencimentoOriginal;
    }
}

// Works on the given figures alone, with no dataset or clock, so the same input gives the same
// result. For a title of 1000, 4 days late, with a fine of 20, 1.50 a day and a slip fee of 3, it
// gives 1000 + 20 + 6 + 3 = 1029.
Currency ValorLiquido(const DadosValorLiquido& d, int hoje)
{
    const Currency zero;
    // A settled title is worth nothing more, not even the slip fee.
    if (d.baixado) return zero;
    Currency base = d.valor;
    // Negative amounts are ignored here and in the tests below: a component counts when it is
    // above zero.
    if (d.abatimento > zero) base -= d.abatimento;
    // Without an original due date the title is not overdue.
    const int atraso = d.vencimentoOriginal ? hoje - VencimentoReferencia(*d.vencimentoOriginal, hoje) : 0;
    // The fine is charged once, however many days have passed; the daily interest below grows with
    // each day.
    const Currency multa = atraso > 0 && d.multa > zero ? d.multa : zero;
    const Currency mora = atraso > 0 && d.moraDiaria > zero ? d.moraDiaria * double(atraso) : zero;
    // Fixed interest does not depend on the delay; it also counts on a title not yet due.
    const Currency juros = d.valorJuros > zero ? d.valorJuros : zero;
    Currency desconto;
    // The limit day itself still earns the discount, and without a limit date there is none. A
    // percentage is taken from the full value, before the rebate: 5 percent of 1000 is 50, even
    // when a rebate of 100 has brought the base to 900.
    if (d.dataDesconto && hoje <= *d.dataDesconto && d.desconto > zero)
        desconto = d.descontoPercentual ? d.valor * (d.desconto.toDouble() / 100.0) : d.desconto;
    Currency diario;
    // Counts the days still missing to the original due date itself, not to the date shifted past
    // the weekend. Paid 5 days early at 2.00 a day, the title is 10.00 cheaper; on the due date
    // nothing is left.
    if (d.vencimentoOriginal && hoje < *d.vencimentoOriginal && d.descontoDiario > zero)
        diario = d.descontoDiario * double(*d.vencimentoOriginal - hoje);
    Currency n = base + multa + mora + juros;
    // Without a rebate both discounts are taken. With one, a single discount applies: the fixed
    // one if there is any, otherwise the daily one.
    if (d.abatimento <= zero) n = n - desconto - diario;
    else n -= desconto > zero ? desconto : diario;
    // The fee is added last, so no percentage or discount touches it.
    return n + d.taxaBoleto;
}

// ---- construction ----

TValoresTitulo::TValoresTitulo(U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe& detalhe) : QObject(&detalhe), d_(detalhe)
{
    // The base class receives the detail as parent, so the detail owns this object and deletes it
    // along with the queries and sources created below.
    setObjectName(QStringLiteral("Valores"));
    auto query = [this](const char* nome, const QStringList& sql) {
        auto* q = new Query(&d_);
        q->setObjectName(QString::fromLatin1(nome));
        q->sql.assign(sql);
        return q;
    };
    // The detail already owns Q_Baixa, Q_Total and the two conversion queries; they only receive
    // their statements here.
    d_.Q_Baixa->sql.assign(sqlBaixa());
    // Keeps the statement with the FILTRO marker still in it. TotalBrutoBaixado replaces the
    // marker in the query and starts again from this copy on its next call.
    d_.sql_baixa = d_.Q_Baixa->sql.text();
    d_.Q_Total->sql.assign(sqlTotal());
    d_.Q_ConversaoOrigem->sql.assign(sqlConversao(true));
    d_.Q_ConversaoDestino->sql.assign(sqlConversao(false));
    Q_Resumo = query("Q_Resumo", sqlResumo());
    // Gives one row for each payment made in a currency other than the national one, in the order
    // of the bank movements. Payments without a currency fall out, as a null never satisfies the
    // comparison.
    Q_ConfigKalvo = query("Q_ConfigKalvo", {
        QStringLiteral("SELECT /*PRG #4044*/ P.MOEDA_PAGAMENTO FROM KALVO_FIN.PAGAMENTO_TITULO P, KALVO.CONFIG_KALVO CK"),
        QStringLiteral(" WHERE P.SEQUENCIAL_TITULO_PAGAR = :sequencial AND P.MOEDA_PAGAMENTO <> NVL(CK.MOEDA_NACIONAL, 0)"),
        QStringLiteral(" ORDER BY P.SEQUENCIAL_MOVIMENTO_BANCARIO")});
    // With origin 'T' the rate passed in :VALOR is returned as it is; otherwise the rate is looked
    // up for :HOJE. abreCotacao binds the issue date to :HOJE, so COTACAO_HOJE is the rate of that
    // day despite its name.
    Q_Cotacao = query("Q_Cotacao", {
        QStringLiteral("SELECT /*PRG #4044*/ DECODE(:ORIGEM, 'T', :VALOR, KALVO_FIN.VALOR_INDICE(:CODIGO_INDICE,:HOJE)) VALOR_CAMBIO,"),
        QStringLiteral("       KALVO_FIN.VALOR_INDICE(:CODIGO_INDICE,:HOJE) COTACAO_HOJE FROM DUAL")});
    // Reads the value as the database computes it for its own current date, from the title's key
    // alone; edits not yet written to the table cannot affect it.
    Q_ValorAtualizado = query("Q_ValorAtualizado", {
        QStringLiteral("SELECT /* PRG #4044 */ KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) valor_atualizado"),
        QStringLiteral("  FROM kalvo_fin.titulo_pagar T WHERE T.SEQUENCIAL_TITULO_PAGAR = :sequencial_titulo_pagar")});
    // Has to exist before criaHistorico runs, which binds the settled totals to it.
    DS_Resumo = new plat::db::DataSource(&d_);
    DS_Resumo->setObjectName(QStringLiteral("DS_Resumo"));
    DS_Resumo->setDataSet(Q_Resumo);
    DS_ConversaoOrigem = new plat::db::DataSource(&d_);
    DS_ConversaoOrigem->setObjectName(QStringLiteral("DS_ConversaoOrigem"));
    DS_ConversaoOrigem->setDataSet(d_.Q_ConversaoOrigem);

    // Uses DBText11, which criaHistorico creates further down, so Q_Baixa must not be opened
    // before the constructor has finished.
    d_.Q_Baixa->afterOpen = [this](plat::db::DataSet&) {
        Query& b = *d_.Q_Baixa;
        formato(b, {"ACRESCIMOS", "DESCONTOS", "VALOR_LIQUIDO", "VALOR_BRUTO", "DESCONTO_DIARIO", "VALOR_ABERTO", "VALOR_COTACAO"},
                QString::fromLatin1(FormatoValor));
        // Takes over the mask just given to VALOR_ABERTO, so it has to come after the formato
        // call.
        if (Field* l = b.findField(QStringLiteral("VALOR_LIQUIDADO")))
            if (Field* a = b.findField(QStringLiteral("VALOR_ABERTO"))) l->displayFormat = a->displayFormat;
        // "Em Aberto": the history's open value, or the title's updated value when nothing was paid.
        if (b.isEmpty()) {
            // VALOR_ABERTO is a column of the history's rows. With no rows there is nothing to
            // read it from, so the text turns to the list's row.
            DBText11->setDataSource(plat::db::findDataSource(QString::fromLatin1(DataSourceLista)));
            DBText11->setDataField(QStringLiteral("VALOR_ATUALIZADO"));
        } else {
            // Undoes the switch above when a title without payments was shown before.
            DBText11->setDataSource(d_.DS_Baixa);
            DBText11->setDataField(QStringLiteral("VALOR_ABERTO"));
        }
    };
    Q_Resumo->afterOpen = [this](plat::db::DataSet&) {
        formato(*Q_Resumo, {"VALOR_LIQUIDADO_N", "VALOR_LIQUIDADO1_E", "VALOR_LIQUIDADO2_E"}, QString::fromLatin1(FormatoResumo));
    };
    Q_Cotacao->afterOpen = [this](plat::db::DataSet&) {
        formato(*Q_Cotacao, {"VALOR_CAMBIO", "COTACAO_HOJE"}, QString::fromLatin1(FormatoResumo));
    };
    // Shared by two queries. The approval history can open while Q_Total is still closed, hence
    // the test before its fields are touched.
    auto totais = [this](plat::db::DataSet&) {
        if (d_.Q_Total->active())
            formato(*d_.Q_Total, {"SALDO", "VALOR_ADIANTAMENTO", "T_RESARCIDO", "T_COMPENSADO"}, QString::fromLatin1(FormatoValor));
    };
    d_.Q_Total->afterOpen = totais;
    d_.Q_HistoricoAprovacao->afterOpen = totais;
    // The lambda copies the pointer q, as the loop variable is gone by the time the query opens.
    // The mask's second section is the one for negative values.
    for (Query* q : {d_.Q_ConversaoOrigem, d_.Q_ConversaoDestino})
        q->afterOpen = [q](plat::db::DataSet&) { formato(*q, {"Valor"}, QStringLiteral(",0.00;-,0.00")); };

    // Comes last because these steps use the queries and data sources prepared above.
    criaHistorico();
    criaConversao();
    ligaSaidas();
}

void TValoresTitulo::criaHistorico()
{
    grid::DataGrid* g = d_.gridBaixa;
    // The field names must match the columns sqlBaixa returns. VALOR_ABERTO and VALOR_LIQUIDADO
    // are left out because they repeat the same total on each row.
    static const struct { const char* caption; const char* campo; } colunas[] = {
        {"Conc.", "CONCILIADO"}, {"Data", "DATA"}, {"Tipo", "CODIGO_TIPO_BAIXA"}, {"Moeda", "CIFRA"},
        {"Bruto", "VALOR_BRUTO"}, {"Acréscimos", "ACRESCIMOS"}, {"Descontos", "DESCONTOS"}, {"Líquido", "VALOR_LIQUIDO"},
        {"Cotação", "VALOR_COTACAO"}, {"Banco", "CODIGO_BANCO"}, {"Agência", "CODIGO_AGENCIA"}, {"Conta", "NUMERO_CONTA"},
        {"Situação", "SITUACAO"}, {"Documento", "DOCUMENTO"}, {"Observações", "OBSERVACAO"}, {"Usuário", "USUARIO"},
        {"Data Criação", "DATA_CRIACAO"}, {"Origem", "DESCRICAO_ORIGEM_LANCAMENTO"}};
    for (const auto& c : colunas) g->addColumn(QString::fromLatin1(c.campo), u(c.caption));
    g->setReadOnly(true);
    // Reversal entries in red.
    g->setCellStyleHandler([](const grid::CellInfo& c, grid::CellStyle& s) {
        // Only the reversal entries carry 1 here. The payments they reverse carry 0 and keep the
        // normal colour.
        const Variant e = c.value(QStringLiteral("ESTORNO"));
        if (!e.isEmptyOrNull() && e.toDouble() != 0) s.text = QColor(Qt::red);
    });

    QWidget* aba = d_.TabSheet3;
    Panel* rodape = painel(aba, "Panel_Valores");
    auto* h = new QHBoxLayout(rodape);
    pLegenda = painel(rodape, "pLegenda");
    pMoedaNacional = painel(rodape, "pMoedaNacional");
    pCotacao = painel(rodape, "pCotacao");
    pMoedaEstrangeira = painel(rodape, "pMoedaEstrangeira");
    for (Panel* p : {pLegenda, pMoedaNacional, pCotacao, pMoedaEstrangeira}) h->addWidget(p);
    h->addStretch(1);

    auto* vl = new QVBoxLayout(pLegenda);
    auto* liq = new Label(u("Liquidação"), pLegenda);
    liq->setObjectName(QStringLiteral("lbLegendaLiquidacao"));
    auto* est = new Label(u("Estorno"), pLegenda);
    est->setObjectName(QStringLiteral("lbLegendaEstorno"));
    setFontColor(est, QColor(Qt::red));
    vl->addWidget(liq);
    vl->addWidget(est);
    vl->addStretch(1);

    // National currency: the rows' captions on the left.
    auto* gn = new QGridLayout(pMoedaNacional);
    // This label belongs to the detail already; adding it to the layout moves it into the panel.
    // The same goes for the other d_ texts and labels placed below.
    gn->addWidget(d_.lbMoedaNacional, 0, 1);
    // Row 0 holds the currency label, so the values start at 1.
    int linha = 1;
    // Adds one row and moves on to the next. When a ready label is passed it takes the caption's
    // place, and the caption may then be null.
    auto valorNacional = [&](const char* caption, QWidget* w, QWidget* rotulo = nullptr) {
        gn->addWidget(rotulo ? rotulo : new Label(u(caption), pMoedaNacional), linha, 0);
        gn->addWidget(w, linha++, 1);
    };
    valorNacional("Original", texto(pMoedaNacional, "DBTextValorTitulo", "VALOR_TITULO"));
    valorNacional("Atualizado", texto(pMoedaNacional, "DBTextValorAtualizado", "VALOR_ATUALIZADO"));
    // Kept in a variable because the loop at the end must leave it out: it reads the summary, not
    // the list's row.
    auto* liqN = texto(pMoedaNacional, "DBTextLiquidadoN", "VALOR_LIQUIDADO_N");
    liqN->setDataSource(DS_Resumo);
    valorNacional("Liquidado", liqN);
    // The foreign totals share this panel; their captions are labels of the detail rather than
    // fixed texts.
    d_.DBText27->setDataField(QStringLiteral("VALOR_LIQUIDADO1_E"));
    d_.DBText27->setDataSource(DS_Resumo);
    valorNacional(nullptr, d_.DBText27, d_.LbEstrangeira1);
    d_.DBText15->setDataField(QStringLiteral("VALOR_LIQUIDADO2_E"));
    d_.DBText15->setDataSource(DS_Resumo);
    valorNacional(nullptr, d_.DBText15, d_.LbEstrangeira2);
    // The data source is left open here; the afterOpen handler of Q_Baixa chooses it each time the
    // history is read.
    DBText11 = texto(pMoedaNacional, "DBText11", "VALOR_ATUALIZADO");
    valorNacional("Em Aberto", DBText11);

    auto* gc = new QVBoxLayout(pCotacao);
    gc->addWidget(new Label(u("Cotação"), pCotacao));
    gc->addWidget(texto(pCotacao, "DBTextValorCambio", "VALOR_CAMBIO"));
    gc->addWidget(texto(pCotacao, "DBTextCotacaoHoje", "COTACAO_HOJE"));
    gc->addWidget(texto(pCotacao, "DBTextCotacaoHoje2", "COTACAO_HOJE"));
    gc->addStretch(1);

    auto* ge = new QVBoxLayout(pMoedaEstrangeira);
    ge->addWidget(d_.lbMoedaEstrangeira);
    ge->addWidget(texto(pMoedaEstrangeira, "DBTextValorTotal", "VALOR_TOTAL"));
    ge->addWidget(texto(pMoedaEstrangeira, "DBTextAtualizadoDolar", "VALOR_ATUALIZADO_DOLAR"));
    ge->addWidget(texto(pMoedaEstrangeira, "DBTextLiquidoDolar", "VALOR_LIQUIDO_DOLAR"));
    d_.DBText41->setDataField(QStringLiteral("VALOR_LIQUIDO_DOLAR"));
    d_.DBText43->setDataField(QStringLiteral("VALOR_LIQUIDO_DOLAR"));
    ge->addWidget(d_.DBText41);
    ge->addWidget(d_.DBText43);
    ge->addWidget(texto(pMoedaEstrangeira, "DBTextAbertoDolar", "VALOR_ATUALIZADO_DOLAR"));
    ge->addStretch(1);

    // The footer joins the tab only if the tab has a box layout; with any other layout the cast
    // gives null and the step is skipped. The loop after it gathers the texts that read the list's
    // row, so that AbreConsultas can bind them together. The four texts with a source of their own
    // are excluded, otherwise they would be pulled away from it.
    if (auto* v = qobject_cast<QBoxLayout*>(aba->layout())) v->addWidget(rodape);
    // The texts of the title's own values.
    for (QWidget* p : {static_cast<QWidget*>(pMoedaNacional), static_cast<QWidget*>(pCotacao), static_cast<QWidget*>(pMoedaEstrangeira)})
        for (QObject* o : p->findChildren<QObject*>())
            if (auto* x = dynamic_cast<DbText*>(o); x && x != liqN && x != d_.DBText27 && x != d_.DBText15 && x != DBText11)
                textosLista_ << x;
}

void TValoresTitulo::criaConversao()
{
    QWidget* aba = d_.tbs_Conversao;
    // The detail's single grid gives way to the two built here, one for sources and one for
    // destinations.
    d_.gridConversao->setVisible(false);
    auto* cab = painel(aba, "pConversao");
    auto* h = new QHBoxLayout(cab);
    for (const char* c : {"Conversão", "Data", "Valor"}) {
        h->addWidget(new Label(u(c), cab));
        auto* t = texto(cab, nullptr, c);
        // The label has been added and the text not yet, so the count is 1, 3 and 5 and the names
        // are lblConversao1, lblConversao3 and lblConversao5.
        t->setObjectName(QStringLiteral("lblConversao") + QString::number(h->count()));
        // Sets the field name a second time: texto reads it as Latin-1, which does not suit an
        // accented name such as "Conversão".
        t->setDataField(u(c));
        // The heading follows the current row of the destination grid, so "Valor" is the value of
        // the destination title selected there.
        t->setDataSource(d_.DS_ConversaoDestino);
        h->addWidget(t);
    }
    h->addStretch(1);
    // Both grids come from this one builder and differ in name and data source only.
    auto grade = [&](const char* nome, plat::db::DataSource* s) {
        auto* g = new grid::DataGrid(aba);
        g->setObjectName(QString::fromLatin1(nome));
        g->setDataSource(s);
        g->allowInsert = false;
        g->allowDelete = false;
        // These are the quoted aliases of sqlConversao, used both as field and as caption.
        for (const char* c : {"Local", "Empresa", "Chave", "Esp", "Número Título", "Emissão", "Vencimento", "Valor"})
            g->addColumn(u(c), u(c));
        g->setReadOnly(true);
        g->view()->setSelectionBehavior(QAbstractItemView::SelectRows);
        // The title open in the detail in navy and bold.
        g->setCellStyleHandler([this, g](const grid::CellInfo& c, grid::CellStyle& s) {
            // Starts from the grid's own font on each call, so bold from one cell does not carry
            // over to the next. The handler runs long after criaConversao has returned, which is
            // why it captures g by value.
            QFont fonte = g->font();
            // A selected cell in the focused grid gets white text and returns early, so the mark
            // of the open title does not show there.
            if (c.selected && g->view()->hasFocus()) {
                s.selectedText = QColor(Qt::white);
                return;
            }
            // Looked up on every call, because the detail may have no table or may have moved to
            // another title.
            Field* chave = d_.MainTable ? d_.MainTable->findField(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")) : nullptr;
            const Variant v = c.value(QStringLiteral("Chave"));
            const bool atual = chave && !v.isEmptyOrNull() && v.toDouble() == chave->asFloat();
            fonte.setBold(atual);
            s.text = atual ? QColor(0, 0, 128) : QColor(Qt::black);
            s.font = fonte;
        });
        return g;
    };
    // Sources use the data source created in the constructor; destinations use the one the detail
    // already has.
    dbg_Origem = grade("dbg_Origem", DS_ConversaoOrigem);
    dbg_Destino = grade("dbg_Destino", d_.DS_ConversaoDestino);
    if (auto* v = qobject_cast<QBoxLayout*>(aba->layout())) {
        // The heading keeps its own height; the two grids share the remaining space equally
        // through their stretch of 1.
        v->addWidget(cab);
        v->addWidget(new Label(u("Títulos de Origem"), aba));
        v->addWidget(dbg_Origem, 1);
        v->addWidget(new Label(u("Títulos de Destino"), aba));
        v->addWidget(dbg_Destino, 1);
    }
}

void TValoresTitulo::ligaSaidas()
{
    // Pairs a control with the method to run when the focus leaves it.
    struct Saida { QWidget* w; void (TValoresTitulo::*f)(); };
    // Some controls share a handler: DBEdit7 with DBEdit3, and DBEdit8 with DBDateEdit4. Those
    // handlers must therefore not assume which control was left.
    for (const Saida& s : {Saida{d_.DBEdit7, &TValoresTitulo::DBEdit7Exit}, Saida{d_.DBEdit3, &TValoresTitulo::DBEdit7Exit},
                           Saida{d_.dbMultaPerc, &TValoresTitulo::dbMultaPercExit},
                           Saida{d_.DBEdit8, &TValoresTitulo::DBEdit8Exit}, Saida{d_.DBDateEdit4, &TValoresTitulo::DBEdit8Exit},
                           Saida{d_.dbMoraPerc, &TValoresTitulo::dbMoraPercExit}, Saida{d_.DBEdit9, &TValoresTitulo::DBEdit9Exit},
                           Saida{d_.DBEdit12, &TValoresTitulo::DBEdit12Exit},
                           Saida{d_.AdrockDBCalcEdit4, &TValoresTitulo::AdrockDBCalcEdit4Exit},
                           Saida{d_.DBComboBox1, &TValoresTitulo::DBComboBox1Exit}, Saida{d_.DBEdit16, &TValoresTitulo::DBEdit16Exit},
                           Saida{d_.dbEdtTaxaBoleto, &TValoresTitulo::dbEdtTaxaBoletoExit}}) {
        // Copied out of s, whose list is gone when the exit event finally fires; capturing s by
        // reference would leave the lambda with a dead object.
        auto f = s.f;
        events(s.w).onExit = [this, f](QWidget*) { (this->*f)(); };
    }
}

// ---- helpers ----

bool TValoresTitulo::editando() const
{
    // Insert counts as editing too. The methods below test this before writing, as a field may be
    // changed only in one of these two states.
    const Query* t = d_.MainTable;
    return t && (t->state() == plat::db::DataSetState::Edit || t->state() == plat::db::DataSetState::Insert);
}

bool TValoresTitulo::estrangeira() const
{
    // A title without an index and a missing configuration both count as 0, the same comparison
    // sqlBaixa makes for the open value. With neither set, the title is national.
    Field* indice = d_.MainTable ? d_.MainTable->findField(QStringLiteral("CODIGO_INDICE")) : nullptr;
    const Variant nacional = U_KALVO::LeConfiguracao(QStringLiteral("MOEDA_NACIONAL"));
    const double codigo = indice && !indice->isNull() ? indice->asFloat() : 0;
    return codigo != (nacional.isEmptyOrNull() ? 0 : nacional.toDouble());
}

namespace {

// An absent field and a null both read as zero, so the callers cannot tell "not filled in" from 0.
Currency moeda(Query& t, const char* campo)
{
    Field* f = t.findField(QString::fromLatin1(campo));
    return f && !f->isNull() ? Currency::fromDouble(f->asFloat()) : Currency();
}

// Drops the time of day, so dates compare as whole days. An empty result means no date, which
// ValorLiquido treats differently from any day number.
std::optional<int> dia(Query& t, const char* campo)
{
    Field* f = t.findField(QString::fromLatin1(campo));
    if (!f || f->isNull()) return std::nullopt;
    return int(std::floor(f->asFloat()));
}

// Does nothing when the field is absent. The caller must already have the row in edit or insert
// state.
void defineMoeda(Query& t, const char* campo, Currency v)
{
    if (Field* f = t.findField(QString::fromLatin1(campo))) f->setAsFloat(v.toDouble());
}

} // namespace

// ---- values ----

Currency TValoresTitulo::ApuraValorLiquido() const
{
    // With no open title the value is zero.
    if (!d_.MainTable || !d_.MainTable->active()) return {};
    Query& t = *d_.MainTable;
    DadosValorLiquido v;
    // The presence of a settlement date is what marks the title as settled; the date itself does
    // not matter.
    v.baixado = dia(t, "DATA_BAIXA").has_value();
    v.valor = moeda(t, "VALOR");
    v.abatimento = moeda(t, "ABATIMENTO");
    v.multa = moeda(t, "MULTA");
    v.moraDiaria = moeda(t, "MORA_DIARIA");
    v.valorJuros = moeda(t, "VALOR_JUROS");
    v.desconto = moeda(t, "DESCONTO");
    v.descontoDiario = moeda(t, "DESCONTO_DIARIO");
    v.taxaBoleto = moeda(t, "TAXA_BOLETO");
    v.vencimentoOriginal = dia(t, "DATA_VENCIMENTO_ORIGINAL");
    v.dataDesconto = dia(t, "DATA_DESCONTO");
    Field* tipo = t.findField(QStringLiteral("DESC_TIPO_DESCONTO"));
    // Any other text, or none, makes DESCONTO an amount instead of a percentage.
    v.descontoPercentual = tipo && tipo->asString() == u"%";
    return ValorLiquido(v, int(std::floor(plat::DateTime::now().days())));
}

void TValoresTitulo::Calcula_Valor_Liquido()
{
    // Runs on nearly every exit of a value field, so it has to accept a detail without an open
    // title.
    if (!d_.MainTable || !d_.MainTable->active()) return;
    Query& t = *d_.MainTable;
    Field* chave = t.findField(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"));
    // Closed first so that open runs the statement again with the new key and does not keep the
    // earlier result.
    Q_ValorAtualizado->close();
    Q_ValorAtualizado->params.byName(QStringLiteral("sequencial_titulo_pagar")).setValue(chave ? chave->value() : Variant::null());
    Q_ValorAtualizado->open();
    // While the title is only being viewed the query above is refreshed, but the row's fields stay
    // untouched.
    if (!editando()) return;
    // A title being inserted has no stored row yet, so the query is empty and the updated value
    // becomes zero.
    const Currency atualizado = Q_ValorAtualizado->isEmpty()
                                    ? Currency()
                                    : Currency::fromDouble(Q_ValorAtualizado->field(QStringLiteral("valor_atualizado")).asFloat());
    // The two values have different sources: VALOR_ATUALIZADO comes from the stored row,
    // VALOR_LIQUIDO from the fields as they stand on the screen, saved or not.
    defineMoeda(t, "VALOR_ATUALIZADO", atualizado);
    defineMoeda(t, "VALOR_LIQUIDO", ApuraValorLiquido());
}

Currency TValoresTitulo::TotalBrutoBaixado()
{
    Query& b = *d_.Q_Baixa;
    b.close();
    // Restores the full statement, because an earlier call has already replaced the marker in the
    // query.
    b.sql.assign(d_.sql_baixa.split(u'\n'));
    // Narrows the bank payments to those without a modality; the invoice settlements and reversals
    // stay in. Q_Baixa is left open with this filter, so the grid shows the narrowed history
    // afterwards.
    U_KALVO::SubstituiNoSQL(b, QStringLiteral("/*FILTRO*/"), QStringLiteral("AND pagamento_titulo.id_titulo_pagar_modalidade is null"));
    Field* chave = d_.MainTable ? d_.MainTable->findField(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")) : nullptr;
    // The parameters are bound after the text has changed, so that they belong to the statement
    // about to run.
    b.params.byName(QStringLiteral("sequencial")).setValue(chave ? chave->value() : Variant::null());
    b.params.byName(QStringLiteral("HOJE")).setValue(Variant(plat::DateTime(hojeServidor())));
    b.open();
    Currency total;
    // Returns before a bookmark is taken, as there is no row to mark.
    if (b.isEmpty()) return total;
    const plat::db::Bookmark marca = b.bookmark();
    // Keeps the grid and texts from following the loop row by row.
    b.disableControls();
    for (b.first(); !b.eof(); b.next()) {
        const Currency bruto = Currency::fromDouble(b.field(QStringLiteral("VALOR_BRUTO")).asFloat());
        // Reversal entries cancel the payments they reverse: 300 paid, plus 200 paid and reversed,
        // gives 300 + 200 - 200 = 300. The rows awaiting approval carry the flag 0 and are added
        // as well.
        if (b.field(QStringLiteral("ESTORNO")).asFloat() == 0) total += bruto;
        else total -= bruto;
    }
    // The row is restored before the controls are enabled again, so the user sees the selection
    // where it was.
    b.gotoBookmark(marca);
    b.enableControls();
    return total;
}

// ---- currency ----

QString TValoresTitulo::BuscaCifraMoeda(const Variant& indice)
{
    // An unknown or null index gives an empty symbol.
    Query q;
    q.sql.assign({QStringLiteral("SELECT CIFRA FROM KALVO_FIN.INDICE WHERE CODIGO_INDICE = :CODIGO_MOEDA")});
    q.params.byName(QStringLiteral("CODIGO_MOEDA")).setValue(indice);
    q.open();
    return q.isEmpty() ? QString() : q.field(0).asString();
}

double TValoresTitulo::CotacaoIndiceHoje(const Variant& indice)
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT KALVO_FIN.VALOR_INDICE(:INDICE, :DATA) FROM DUAL")});
    q.params.byName(QStringLiteral("INDICE")).setValue(indice);
    q.params.byName(QStringLiteral("DATA")).setValue(Variant(plat::DateTime(hojeServidor())));
    q.open();
    // A missing rate counts as 1.
    return q.isEmpty() || q.field(0).isNull() ? 1.0 : q.field(0).asFloat();
}

void TValoresTitulo::VerificaFechamentoCambio()
{
    Panel* painelCambio = d_.pnlFechamentoCambio;
    if (!d_.MainTable || !d_.MainTable->active()) return;
    Query& t = *d_.MainTable;
    try {
        Query q;
        q.sql.assign({QStringLiteral("SELECT /*PRG #4044*/ moeda_nacional FROM kalvo.config_kalvo")});
        q.open();
        if (!q.isEmpty()) {
            Field* indice = t.findField(QStringLiteral("CODIGO_INDICE"));
            const Variant nacional = q.field(0).value();
            // A missing value on either side never counts as equal, so the exchange panel is shown
            // for a title without a currency. If the configuration has no row, the panel stays as
            // it was.
            const bool igual = indice && !indice->isNull() && !nacional.isEmptyOrNull() && indice->asFloat() == nacional.toDouble();
            painelCambio->setVisible(!igual);
        }
    } catch (const std::exception&) {
        painelCambio->setVisible(false);
    }
    // Tests the panel's own hidden flag. isVisible would also be false whenever a parent is
    // hidden, for example while another tab is in front, and a foreign title would then lose its
    // closing data.
    if (!painelCambio->isHidden()) return;
    // A national title keeps no exchange closing; the row is edited only when there is one to clear.
    Field* data = t.findField(QStringLiteral("DATA_FECHAMENTO_CAMBIO"));
    Field* valor = t.findField(QStringLiteral("VALOR_FECHAMENTO_CAMBIO"));
    // A value of 0 counts as already clear, so opening a national title does not put it into edit
    // state for nothing.
    const bool limpar = (data && !data->isNull()) || (valor && !valor->isNull() && valor->asFloat() != 0);
    if (!limpar) return;
    // The title may be open for viewing only; without this step the fields could not be cleared.
    if (!editando()) t.edit();
    if (data) data->clear();
    if (valor) valor->setAsFloat(0);
}

void TValoresTitulo::AjustaPaineisMoeda(bool estrangeira)
{
    pLegenda->setVisible(true);
    pMoedaNacional->setVisible(true);
    pCotacao->setVisible(estrangeira);
    pMoedaEstrangeira->setVisible(estrangeira);
    // Reads the hidden flag for the same reason as VerificaFechamentoCambio: this can run before
    // the tab is on the screen.
    if (!pCotacao->isHidden()) {
        for (Panel* p : {pCotacao, pMoedaEstrangeira, pMoedaNacional}) p->raise();
        // Narrower here to leave room for the rate and foreign currency panels beside it; the
        // other width applies when those are hidden.
        pMoedaNacional->setFixedWidth(409);
    } else {
        pMoedaNacional->setFixedWidth(608);
    }
}

void TValoresTitulo::EntraHistorico()
{
    const bool e = estrangeira();
    AjustaPaineisMoeda(e);
    if (e) {
        // Reads MainTable without a test of its own, so a caller must have the title open, as
        // MoedaAlterada and AbreConsultas make sure of.
        Field* indice = d_.MainTable->findField(QStringLiteral("CODIGO_INDICE"));
        d_.lbMoedaEstrangeira->setText(BuscaCifraMoeda(indice ? indice->value() : Variant::null()));
    }
}

void TValoresTitulo::MoedaAlterada()
{
    if (!d_.MainTable || !d_.MainTable->active()) return;
    Query& t = *d_.MainTable;
    Field* indice = t.findField(QStringLiteral("CODIGO_INDICE"));
    const Variant nacional = U_KALVO::LeConfiguracao(QStringLiteral("MOEDA_NACIONAL"));
    const Variant estrangeira1 = U_KALVO::LeConfiguracao(QStringLiteral("MOEDA_ESTRANGEIRA1"));
    // A currency that is not configured counts as different. The lambda reads indice without a
    // test, so it may be called only after the null checks in the line below, which stop the
    // evaluation first.
    auto difere = [&](const Variant& v) { return v.isEmptyOrNull() || indice->asFloat() != v.toDouble(); };
    // The rate of the day is shown for a currency that is neither the national one nor the first
    // foreign one.
    const bool cotacao = indice && !indice->isNull() && difere(nacional) && difere(estrangeira1);
    if (cotacao && editando()) {
        Query q;
        // Builds a ready text from the date and the rate with three decimals, so 5.4321 ends in
        // 5.432; the date format and the decimal separator are those of the database session.
        q.sql.assign({QStringLiteral("SELECT /*PRG #4044*/ trunc(sysdate) || ' - ' || TO_CHAR(kalvo_fin.valor_indice(:codigo_indice,TRUNC(SYSDATE)),'FM9990D000') Cotacao_Dia From dual")});
        q.params.byName(QStringLiteral("codigo_indice")).setValue(indice->value());
        q.open();
        if (Field* dia = t.findField(QStringLiteral("COTACAO_DIA")); dia && !q.isEmpty()) dia->setValue(q.field(0).value());
    }
    // The label and text follow the currency even when the row is not being edited; only the
    // writing of COTACAO_DIA depends on that.
    d_.Label45->setVisible(cotacao);
    d_.DBText28->setVisible(cotacao);
    // May put the row into edit state, when the new currency is the national one and there is
    // closing data to clear.
    VerificaFechamentoCambio();
    EntraHistorico();
}

void TValoresTitulo::AbreConsultas()
{
    if (!d_.MainTable || !d_.MainTable->active()) return;
    Query& t = *d_.MainTable;
    plat::db::DataSource* lista = plat::db::findDataSource(QString::fromLatin1(DataSourceLista));
    // Bound again on each call, since the list's source is found by name and may have changed
    // since the last time.
    for (DbText* x : textosLista_) x->setDataSource(lista);
    const Variant chave = t.field(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).value();
    // The first two payment currencies other than the national one.
    Q_ConfigKalvo->close();
    Q_ConfigKalvo->params.byName(QStringLiteral("sequencial")).setValue(chave);
    Q_ConfigKalvo->open();
    // Unused places stay null; a null matches no currency in sqlResumo, so its total stays 0.
    Variant internacional[2] = {Variant::null(), Variant::null()};
    int n = 0;
    // Stops after two, the number of foreign totals the panel can show.
    for (Q_ConfigKalvo->first(); !Q_ConfigKalvo->eof() && n < 2; Q_ConfigKalvo->next())
        internacional[n++] = Q_ConfigKalvo->field(0).value();
    Q_Resumo->close();
    Q_Resumo->params.byName(QStringLiteral("sequencial")).setValue(chave);
    // These must be set before the summary opens, which is why the payment currencies are read
    // first.
    Q_Resumo->params.byName(QStringLiteral("moeda_internacional1")).setValue(internacional[0]);
    Q_Resumo->params.byName(QStringLiteral("moeda_internacional2")).setValue(internacional[1]);
    Q_Resumo->open();
    abreCotacao();
    VerificaFechamentoCambio();
    EntraHistorico();
}

// The rate of the issue date; a contract keeps its own.
void TValoresTitulo::abreCotacao()
{
    Query& t = *d_.MainTable;
    Q_Cotacao->close();
    Field* cambio = t.findField(QStringLiteral("VALOR_CAMBIO"));
    // The origin decides in the query whether VALOR or the looked-up rate is used; 'T' keeps the
    // title's own VALOR_CAMBIO.
    Q_Cotacao->params.byName(QStringLiteral("ORIGEM")).setValue(d_.RG_Origem->value());
    Q_Cotacao->params.byName(QStringLiteral("VALOR")).setValue(cambio ? cambio->value() : Variant::null());
    Field* emissao = t.findField(QStringLiteral("DATA_EMISSAO"));
    // The title's issue date, not today. Without one the parameter is null.
    Q_Cotacao->params.byName(QStringLiteral("HOJE")).setValue(emissao && !emissao->isNull() ? Variant(emissao->asDateTime()) : Variant::null());
    Q_Cotacao->params.byName(QStringLiteral("CODIGO_INDICE")).setValue(t.field(QStringLiteral("CODIGO_INDICE")).value());
    Q_Cotacao->open();
}

// ---- exits ----

void TValoresTitulo::dbMultaPercExit()
{
    Query* t = d_.MainTable;
    if (!t || !t->active()) return;
    const double perc = t->field(QStringLiteral("JUROS_MULTA")).asFloat();
    // The percentage is of the title's full value: 2 percent of 1000 sets a fine of 20. With a
    // percentage of 0, a fine typed by hand is kept.
    if (perc > 0 && editando()) defineMoeda(*t, "MULTA", moeda(*t, "VALOR") * (perc / 100.0));
    Calcula_Valor_Liquido();
}

void TValoresTitulo::dbMoraPercExit()
{
    if (!editando()) return;
    Query& t = *d_.MainTable;
    const double perc = t.field(QStringLiteral("JUROS_MORA")).asFloat();
    // The result is an amount per day: 0.1 percent of 1000 is 1.00 for each day late.
    if (perc > 0) defineMoeda(t, "MORA_DIARIA", moeda(t, "VALOR") * (perc / 100.0));
    // Daily and fixed interest exclude each other. Leaving this field with both filled keeps the
    // daily interest; DBEdit12Exit decides the other way.
    if (moeda(t, "MORA_DIARIA") != Currency() && moeda(t, "VALOR_JUROS") != Currency()) defineMoeda(t, "VALOR_JUROS", {});
    Calcula_Valor_Liquido();
}

void TValoresTitulo::DBEdit12Exit()
{
    if (!editando()) return;
    Query& t = *d_.MainTable;
    if (moeda(t, "VALOR_JUROS") != Currency() && moeda(t, "MORA_DIARIA") != Currency()) {
        defineMoeda(t, "MORA_DIARIA", {});
        // The percentage has to go too. If it stayed, the next dbMoraPercExit, which DBEdit7Exit
        // also calls, would compute the daily interest again and wipe the fixed interest just
        // entered.
        t.field(QStringLiteral("JUROS_MORA")).setAsFloat(0);
    }
    Calcula_Valor_Liquido();
}

void TValoresTitulo::DBEdit9Exit() { Calcula_Valor_Liquido(); }

void TValoresTitulo::DBEdit8Exit()
{
    Query* t = d_.MainTable;
    if (t && t->active()) {
        const std::optional<int> venc = dia(*t, "DATA_VENCIMENTO"), desconto = dia(*t, "DATA_DESCONTO");
        // Both dates must be present for the check, and a limit on the due date itself is
        // accepted.
        if (venc && desconto && *venc < *desconto) {
            messageDlg(u("ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do Título!"), MsgType::Information);
            // Cleared before the calculation below, so the discount with the refused date does not
            // enter the net value. When the title is only being viewed, the message appears and
            // nothing changes.
            if (editando()) t->field(QStringLiteral("DATA_DESCONTO")).clear();
            if (d_.canFocus(d_.DBDateEdit4)) d_.setActiveControl(d_.DBDateEdit4);
        }
    }
    Calcula_Valor_Liquido();
}

void TValoresTitulo::AdrockDBCalcEdit4Exit()
{
    if (!editando()) return;
    Query& t = *d_.MainTable;
    const bool comDesconto = moeda(t, "DESCONTO") != Currency();
    // The limit date and the discount type make sense only with a discount, so both controls
    // follow its amount.
    d_.DBDateEdit4->setEnabled(comDesconto);
    d_.DBComboBox1->setEnabled(comDesconto);
    setColor(d_.DBComboBox1, comDesconto ? colors::window() : colorFromName(QStringLiteral("clMenu")));
    if (comDesconto) {
        // The fixed discount replaces the daily one; DBEdit16Exit does the reverse.
        if (moeda(t, "DESCONTO_DIARIO") != Currency()) defineMoeda(t, "DESCONTO_DIARIO", {});
        Calcula_Valor_Liquido();
        // Leads the user on to the discount's type, or, without a discount, straight to the daily
        // discount. canFocus is asked first because the control may be hidden or disabled.
        if (d_.canFocus(d_.DBComboBox1)) d_.setActiveControl(d_.DBComboBox1);
    } else {
        // Without a discount a limit date left behind would have no meaning, so it is removed
        // before the recalculation.
        t.field(QStringLiteral("DATA_DESCONTO")).clear();
        Calcula_Valor_Liquido();
        if (d_.canFocus(d_.DBEdit16)) d_.setActiveControl(d_.DBEdit16);
    }
}

void TValoresTitulo::DBComboBox1Exit()
{
    if (!editando()) return;
    Query& t = *d_.MainTable;
    if (moeda(t, "DESCONTO") != Currency()) {
        // Enabled before the focus moves there further down; a disabled control cannot take the
        // focus.
        d_.DBDateEdit4->setEnabled(true);
        if (moeda(t, "DESCONTO_DIARIO") != Currency()) defineMoeda(t, "DESCONTO_DIARIO", {});
        Calcula_Valor_Liquido();
        if (d_.canFocus(d_.DBDateEdit4)) d_.setActiveControl(d_.DBDateEdit4);
    } else {
        t.field(QStringLiteral("DATA_DESCONTO")).clear();
        d_.DBDateEdit4->setEnabled(false);
        Calcula_Valor_Liquido();
        if (d_.canFocus(d_.DBEdit16)) d_.setActiveControl(d_.DBEdit16);
    }
}

void TValoresTitulo::DBEdit16Exit()
{
    if (!editando()) return;
    Query& t = *d_.MainTable;
    // Both filled means the daily discount was entered last, so the fixed one gives way together
    // with its limit date.
    if (moeda(t, "DESCONTO_DIARIO") > Currency() && moeda(t, "DESCONTO") > Currency()) {
        defineMoeda(t, "DESCONTO", {});
        t.field(QStringLiteral("DATA_DESCONTO")).clear();
    }
    Calcula_Valor_Liquido();
}

void TValoresTitulo::dbEdtTaxaBoletoExit()
{
    if (editando() && moeda(*d_.MainTable, "TAXA_BOLETO") != Currency()) Calcula_Valor_Liquido();
}

void TValoresTitulo::DBEdit7Exit()
{
    // The hook may be unset; the rest of the exit works without it.
    if (GeraCustoTituloPagar) GeraCustoTituloPagar();
    // Fine and daily interest may be percentages of VALOR, so a new value has to pass through both
    // before anything else uses them.
    dbMultaPercExit();
    dbMoraPercExit();
    Query* t = d_.MainTable;
    // The conversions below fill in a new title only; for one already stored they are left as
    // read.
    if (!t || t->state() != plat::db::DataSetState::Insert) return;
    // Reopened because the value, currency or issue date may have changed since the last read; the
    // last two lines of this method copy from it.
    abreCotacao();
    const Variant indice = t->field(QStringLiteral("CODIGO_INDICE")).value();
    // Today's rate, while Q_Cotacao holds the rate of the issue date, so the two can differ within
    // the same title.
    const double r = CotacaoIndiceHoje(indice);
    const Currency valor = moeda(*t, "VALOR");
    const Currency convertido = valor * r;
    // The literal index 1 is compared here, not the national currency.
    const bool indiceUm = !indice.isEmptyOrNull() && indice.toDouble() == 1;
    // The typed value and its conversion trade places depending on the index. With index 2, a
    // value of 100 and a rate of 5, VALOR_TOTAL is 100 and VALOR_TITULO 500; with index 1 it is
    // the other way round. VALOR_ATUALIZADO takes the converted value and VALOR_ABERTO the typed
    // one in both cases.
    defineMoeda(*t, "VALOR_TOTAL", indiceUm ? convertido : valor);
    defineMoeda(*t, "VALOR_TITULO", indiceUm ? valor : convertido);
    defineMoeda(*t, "VALOR_ATUALIZADO", convertido);
    defineMoeda(*t, "VALOR_ABERTO", valor);
    if (Field* f = t->findField(QStringLiteral("VALOR_CAMBIO"))) f->setValue(Q_Cotacao->field(QStringLiteral("VALOR_CAMBIO")).value());
    if (Field* f = t->findField(QStringLiteral("COTACAO_HOJE"))) f->setValue(Q_Cotacao->field(QStringLiteral("COTACAO_HOJE")).value());
}

// ---- re-read ----

void TValoresTitulo::travaCabecalho()
{
    // Blocks the title's identifying fields after a re-read. Nothing here enables them again.
    for (QWidget* w : std::initializer_list<QWidget*>{d_.RG_Origem, d_.DBEdit20, d_.b_Empresa, d_.DBEdit15, d_.B_Especie, d_.DBEdit1,
                                                      d_.DBDateEdit2, d_.DBDateEdit3, d_.DBEdit4, d_.b_indice, d_.DBEdit7,
                                                      d_.DBEdit2, d_.b_Fornecedor})
        w->setEnabled(false);
    d_.Label32->setVisible(false);
    d_.PageControl1->setTabVisible(d_.TabSheet6, false);
}

void TValoresTitulo::RecarregaTitulo()
{
    Query& t = *d_.MainTable;
    // Its destructor runs on every way out of this method: the normal end, the early return for a
    // missing row, and an exception. The costs are reloaded and the header is locked in each case.
    struct Limpeza {
        TValoresTitulo& v;
        ~Limpeza()
        {
            // An exception leaving a destructor ends the program, so a failure of the cost query
            // stops here.
            try {
                Query& c = *v.d_.Q_Custo_Titulo_Pagar;
                c.close();
                c.params.byName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR"))
                    .setValue(v.d_.MainTable->field(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).value());
                c.open();
            } catch (...) {
            }
            // Stands outside the try block so that the header is locked even when the costs could
            // not be read.
            v.travaCabecalho();
        }
    } limpeza{*this};
    Query q;
    // VALOR_LIQUIDO is filled with the same updated value as VALOR_ATUALIZADO, both computed by
    // the database. The species is an inner join, so a title without one returns no row.
    q.sql.assign({QStringLiteral("SELECT /*PRG #4043*/ T.*, E.CODIGO_ESPECIE,"),
                  QStringLiteral("       KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_LIQUIDO,"),
                  QStringLiteral("       KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, TRUNC(SYSDATE)) VALOR_ATUALIZADO"),
                  QStringLiteral("  FROM KALVO_FIN.TITULO_PAGAR T"),
                  QStringLiteral(" INNER JOIN KALVO_FIN.ESPECIE_TITULO E ON E.SEQUENCIAL_ESPECIE_TITULO = T.SEQUENCIAL_ESPECIE_TITULO"),
                  QStringLiteral(" WHERE T.SEQUENCIAL_TITULO_PAGAR = :SEQUENCIAL_TITULO_PAGAR")});
    q.params.byName(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).setValue(t.field(QStringLiteral("SEQUENCIAL_TITULO_PAGAR")).value());
    q.open();
    // The row shown stays as it was if the title is no longer found.
    if (q.isEmpty()) return;
    // The stored row becomes the cached row as read: nothing is written back.
    if (t.state() != plat::db::DataSetState::Edit && t.state() != plat::db::DataSetState::Insert) t.edit();
    // Copies by name: a column the detail does not have is skipped, and calculated fields are left
    // to the dataset, which derives them itself.
    for (int i = 0; i < q.fieldCount(); ++i) {
        Field& origem = q.field(i);
        if (Field* destino = t.findField(origem.fieldName()); destino && !destino->isCalculated()) destino->setValue(origem.value());
    }
    // The post must come before commitUpdates, which then drops the pending change it has just put
    // in the cache.
    t.post();
    t.commitUpdates();
}

} // namespace U_Titulo_Pagar_Detalhe_Valores
