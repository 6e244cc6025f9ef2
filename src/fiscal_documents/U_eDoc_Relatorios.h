#pragma once
// The reports of the Manager screen's follow-ups and paper forms: the conference reports of the
// NF-e and NFS-e not yet authorized with their queries, and the run-time report of a paper
// invoice with its data sources and pipelines. Private to the screen's units.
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
    // The run-time paper report (replaced for every invoice) and what its template reads.
    std::unique_ptr<plat::report::Report> reportNota;
    plat::db::Query ppQ_Reports;
    plat::db::Query Q_NotaFiscal;
    plat::db::Query Q_ItemNota;
    std::unique_ptr<plat::db::DataSource> DS_NotaFiscal, DS_ItemNota;
    std::unique_ptr<U_Relatorio_Default::TDataSetPipeline> RBpp_NotaFiscal, RBpp_ItemNota;
};

} // namespace U_eDoc
