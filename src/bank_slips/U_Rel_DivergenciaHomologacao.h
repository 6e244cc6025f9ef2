#pragma once
// The report of the divergences the homologation check wrote (one line per changed setting, with
// the account, collection type, company, bank and agency in the header). The form is never
// shown: its caller creates it, previews the report and releases it.
#include "frame/C_Filter.h"
#include "frame/U_Relatorio_Default.h"
#include "platform/report/Report.h"

namespace plat::db { class Query; }
namespace plat::ui { class Label; }

namespace U_Rel_DivergenciaHomologacao {

class TF_Rel_DivergenciaHomologacao : public C_Filter::TFilter {
public:
    explicit TF_Rel_DivergenciaHomologacao(QWidget* owner = nullptr,
                                           const QString& name = QStringLiteral("F_Rel_DivergenciaHomologacao"));

    plat::db::Query* Q_DivergenciaHomologacaoBoleto;
    U_Relatorio_Default::TDataSetPipeline ppDB_DivergenciaHomologacao;
    plat::report::Report ppR_DivergenciaHomologacao;

    // Opens the query and previews the report (device "Screen"); the preview window is released
    // and the query closed also when the preview fails.
    void Pr_ImprimeDivergenciaHomologacao();
    // Puts the company logo into the header's image the first time it prints.
    void ppR_DivergenciaHomologacaoBeforePrint();
    // The report laid out over the query as it is open (what the preview shows).
    plat::report::Document Documento();

private:
    int logoCarregado_ = 0;
};

extern TF_Rel_DivergenciaHomologacao* F_Rel_DivergenciaHomologacao;

} // namespace U_Rel_DivergenciaHomologacao
