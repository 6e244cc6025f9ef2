#pragma once
// The cheque request of the payable-title list: a page report on A4 portrait over the chosen
// titles (their late charge to today and their discount), printed on the chosen printer.
#include <functional>
#include <vector>
#include <QString>
#include "platform/report/Report.h"
#include "frame/U_Relatorio_Default.h"

namespace plat::db { class Query; }

namespace U_Relatorio_Solicitacao_Cheque {

class TF_Relatorio_Solicitacao_Cheque {
public:
    TF_Relatorio_Solicitacao_Cheque();
    ~TF_Relatorio_Solicitacao_Cheque();
    TF_Relatorio_Solicitacao_Cheque(const TF_Relatorio_Solicitacao_Cheque&) = delete;
    TF_Relatorio_Solicitacao_Cheque& operator=(const TF_Relatorio_Solicitacao_Cheque&) = delete;

    plat::db::Query* Q_Relatorio;
    plat::report::Report QuickRep1;   // A4 portrait, no bands of its own

    // The query over the titles (keys of the list's dataset), opened.
    void AbreTitulos(const std::vector<qint64>& chaves);
    // Prints on the printer; false and the reason on failure.
    bool Imprime(const QString& impressora, QString* erro);

private:
    U_Relatorio_Default::TDataSetPipeline pipeline_;
};

// How the cheque request prints (replaceable by tests): the report and the chosen printer.
bool ImprimeComImpressorAtual(TF_Relatorio_Solicitacao_Cheque& r, const QString& impressora, QString* erro);
using Impressor = std::function<bool(TF_Relatorio_Solicitacao_Cheque&, const QString& impressora, QString* erro)>;
Impressor DefineImpressor(Impressor impressor);

} // namespace U_Relatorio_Solicitacao_Cheque
