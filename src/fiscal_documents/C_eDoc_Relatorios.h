#pragma once
// The reports both e-document manager screens hold, each screen its own (the company logo is
// loaded on a report's first print in the screen's life): the papers after invoicing (the
// customer-return voucher, the pending-stubs list, the pallet voucher) and the conference
// reports of the NF-e and NFS-e not yet authorized, with their queries. Private to the screens'
// units (and their tests).
#include "fiscal_documents/C_eDoc.h"
#include "frame/U_Relatorio_Default.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"

namespace C_eDoc {

struct TF_eDocBase::TDocumentosNota {
    plat::db::Query QVoucher, Q_Relatorio, Q_ValePallet;
    U_Relatorio_Default::TDataSetPipeline ppDBVoucher, ppDBRelatorio, ppDBValePallet;
    plat::report::Report ppVoucher, ppRelatorio, ValePallet;
    // The logo was loaded into ppImage3, ppImage9, ppImage7.
    int tagRelatorio = 0, tagValePallet = 0, tagVoucher = 0;
};

struct TF_eDocBase::TConferencia {
    // The invoices under IN-list key 5 (the NF-e's and the NFS-e's query), one group per
    // invoice; its instalments and items reopened for the invoice printing.
    plat::db::Query Q_DanfeConferencia, Q_DanfeConferenciaNFSe;
    plat::db::Query Q_DanfeConferenciaItem, Q_DanfeConferenciaFatura;
    U_Relatorio_Default::TDataSetPipeline ppConferencia, ppConferenciaNFSe, ppItens, ppFaturas;
    plat::report::Report Relatorio, RelatorioNFSe;
    // The logo was loaded into the report's image (Relatorio's ppImage1, RelatorioNFSe's ppImage5).
    int tagRelatorio = 0, tagRelatorioNFSe = 0;
};

} // namespace C_eDoc
