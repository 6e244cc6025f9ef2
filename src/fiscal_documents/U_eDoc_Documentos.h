#pragma once
// The candidate SQL texts of a duplicata with the check that chooses them (the papers after
// invoicing are the shared base's, C_eDoc_Relatorios.h). Private to the Manager screen's units.
#include <functional>
#include <memory>
#include <vector>
#include <QStringList>
#include "fiscal_documents/U_eDoc.h"
#include "platform/db/Query.h"

namespace U_eDoc {

// A duplicata print routine the installation may export under one of the known layout names: it
// gets the manager screen's global instance and reads the screen (sql_impressao_duplicata).
using TRotinaImpressaoDuplicata = std::function<void(TF_eDoc*& tela)>;

struct TF_eDoc::TDocumentos {
    plat::db::Query Q_VerificaMarchant;
    // The duplicata candidates (statements without a note filter).
    QString Q_Impressao_Duplicata, Q_Impressao_Duplicata_MetodoC, Q_Duplicata_Marchant, Q_DuplicataSemTitulo;
};

std::unique_ptr<TF_eDoc::TDocumentos, void (*)(TF_eDoc::TDocumentos*)> criarDocumentos();

} // namespace U_eDoc
