#pragma once
// The reports of the Manager screen's follow-ups: the conference reports of the NF-e and NFS-e
// not yet authorized with their queries (the paper invoices' report is C_eDoc_Formulario's).
// Private to the screen's units.
#include <memory>
#include "fiscal_documents/U_eDoc.h"
#include "frame/U_Relatorio_Default.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"

namespace U_eDoc {

struct TF_eDoc::TRelatorios {
    // Conference report of the invoices under IN-list key 5: one group per invoice, its
    // instalments and items reopened for the invoice printing.
    plat::db::Query Q_DanfeConferencia;
    plat::db::Query Q_DanfeConferenciaItem;
    plat::db::Query Q_DanfeConferenciaFatura;
    U_Relatorio_Default::TDataSetPipeline ppConferencia, ppItens, ppFaturas;
    plat::report::Report Relatorio;
    plat::report::Report RelatorioNFSe;
    int ppImageTag = 0;   // the logo was loaded once
};

} // namespace U_eDoc
