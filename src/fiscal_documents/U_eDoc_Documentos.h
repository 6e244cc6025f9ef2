#pragma once
// The reports of the papers after invoicing with their queries: the customer-return voucher, the
// pending-stubs list, the pallet voucher, and the candidate SQL texts of a duplicata. Private to the Manager screen's units.
#include <functional>
#include <memory>
#include <vector>
#include <QStringList>
#include "fiscal_documents/U_eDoc.h"
#include "frame/U_Relatorio_Default.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"

namespace U_eDoc {

// A duplicata print routine the installation may export under one of the known layout names: it
// gets the manager screen's global instance and reads the screen (sql_impressao_duplicata).
using TRotinaImpressaoDuplicata = std::function<void(TF_eDoc*& tela)>;

struct TF_eDoc::TDocumentos {
    plat::db::Query QVoucher, Q_Relatorio, Q_ValePallet, Q_VerificaMarchant;
    U_Relatorio_Default::TDataSetPipeline ppDBVoucher, ppDBRelatorio, ppDBValePallet;
    plat::report::Report ppVoucher, ppRelatorio, ValePallet;
    // The duplicata candidates (statements without a note filter).
    QString Q_Impressao_Duplicata, Q_Impressao_Duplicata_MetodoC, Q_Duplicata_Marchant, Q_DuplicataSemTitulo;
    // The logo was loaded into ppImage3, ppImage9, ppImage7.
    int tagRelatorio = 0, tagValePallet = 0, tagVoucher = 0;
};

std::unique_ptr<TF_eDoc::TDocumentos, void (*)(TF_eDoc::TDocumentos*)> criarDocumentos();

} // namespace U_eDoc
