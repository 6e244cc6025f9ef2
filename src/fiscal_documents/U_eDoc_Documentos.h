#pragma once
// The reports of the papers after invoicing with their queries: the customer-return voucher, the
// pending-stubs list, the pallet voucher, the delivery receipt and the list of stubs to sign, and
// the candidate SQL texts of a duplicata. Private to the Manager screen's units.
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
    plat::db::Query QVoucher, Q_Relatorio, Q_ValePallet, Q_Canhotos, Q_VerificaMarchant;
    plat::db::Query Q_ComprovanteQuebra, Q_Comprovante, Q_ComprovanteTotal, Q_ComprovanteTitulos;
    plat::db::Query Q_ComprovanteRastreabilidade;
    U_Relatorio_Default::TDataSetPipeline ppDBVoucher, ppDBRelatorio, ppDBValePallet, ppDBCanhotos;
    U_Relatorio_Default::TDataSetPipeline ppDBQuebra, ppDBComprovante, ppDBTitulos;
    plat::report::Report ppVoucher, ppRelatorio, ValePallet, ppComprovante, ppCanhotos;
    // The duplicata candidates (statements without a note filter).
    QString Q_Impressao_Duplicata, Q_Impressao_Duplicata_MetodoC, Q_Duplicata_Marchant, Q_DuplicataSemTitulo;
    // The receipt run: the detail band printed already; the piece being printed is the last of
    // its note; the company prints the payment receipt at the foot.
    bool detalheImpresso = false;
    bool ultimaPeca = false;
    bool imprimeRecibo = false;
    // The receipt's page footer shows the receiver's lines; the traceability logo was loaded.
    bool rodapeVisivel = true;
    int tagRastreabilidade = 0;
    QImage logoRastreabilidade;
    std::vector<QStringList> rastreabilidade;   // the summary's rows as printed
    // The logo was loaded into ppImage3, ppImage9, ppImage7.
    int tagRelatorio = 0, tagValePallet = 0, tagVoucher = 0;
};

std::unique_ptr<TF_eDoc::TDocumentos, void (*)(TF_eDoc::TDocumentos*)> criarDocumentos();

} // namespace U_eDoc
