/*
 * Loads the chosen payable titles into one query and prints them as a page report. The constructor
 * builds the query and ties it to the pipeline; AbreTitulos then has to run before Imprime,
 * because it fills the query and hands the pipeline to the report. Printing through
 * ImprimeComImpressorAtual passes by a replaceable function held for the whole process, which by
 * default calls Imprime.
 */
#include "payables/U_Relatorio_Solicitacao_Cheque.h"

#include <functional>
#include <QStringList>
#include "frame/C_EntryGrid.h"
#include "platform/db/Query.h"
#include "platform/report/Output.h"

namespace U_Relatorio_Solicitacao_Cheque {

namespace {

Impressor& impressorAtual()
{
    static Impressor i = [](TF_Relatorio_Solicitacao_Cheque& r, const QString& impressora, QString* erro) {
        return r.Imprime(impressora, erro);
    };
    return i;
}

} // namespace

Impressor DefineImpressor(Impressor impressor)
{
    // The old printer is returned so that a caller can put it back when it is done.
    Impressor anterior = impressorAtual();
    impressorAtual() = std::move(impressor);
    return anterior;
}

TF_Relatorio_Solicitacao_Cheque::TF_Relatorio_Solicitacao_Cheque()
{
    Q_Relatorio = C_EntryGrid::NovaQuery(nullptr, "Q_Relatorio", {});
    QuickRep1.name = QStringLiteral("QuickRep1");
    QuickRep1.title = QString::fromUtf8("Solicitação de Cheque");
    QuickRep1.margins = {6.35, 6.35, 6.35, 6.35};
    pipeline_.setDataSet(Q_Relatorio);
}

TF_Relatorio_Solicitacao_Cheque::~TF_Relatorio_Solicitacao_Cheque() { delete Q_Relatorio; }

void TF_Relatorio_Solicitacao_Cheque::AbreTitulos(const std::vector<qint64>& chaves)
{
    QStringList lista;
    for (qint64 c : chaves) lista << QString::number(c);   // keys read from the list's dataset, numbers only
    Q_Relatorio->close();
    // The keys go into the IN list as text, so at least one is needed. A title with a daily charge
    // of 2.00 that is 3 days late gets a VALOR_MORA of 6.00.
    Q_Relatorio->sql.assign({
        QStringLiteral("SELECT /*PRG #4043*/ V_TITULO_PAGAR.*,"),
        QStringLiteral("       NVL(V_TITULO_PAGAR.MORA_DIARIA, 0) * (TRUNC(SYSDATE) - TRUNC(V_TITULO_PAGAR.DATA_VENCIMENTO)) VALOR_MORA,"),
        QStringLiteral("       NVL(V_TITULO_PAGAR.VALOR, 0) * NVL(V_TITULO_PAGAR.DESCONTO, 0) / 100 VALOR_DESCONTO"),
        QStringLiteral("  FROM KALVO_FIN.V_TITULO_PAGAR"),
        QStringLiteral(" WHERE V_TITULO_PAGAR.SEQUENCIAL_TITULO_PAGAR IN (%1)").arg(lista.join(QStringLiteral(", ")))});
    Q_Relatorio->open();
    QuickRep1.data = &pipeline_;
}

bool TF_Relatorio_Solicitacao_Cheque::Imprime(const QString& impressora, QString* erro)
{
    const plat::report::Document doc = QuickRep1.render();
    return plat::report::printDocument(doc, impressora, erro);
}

bool ImprimeComImpressorAtual(TF_Relatorio_Solicitacao_Cheque& r, const QString& impressora, QString* erro)
{
    return impressorAtual()(r, impressora, erro);
}

} // namespace U_Relatorio_Solicitacao_Cheque
