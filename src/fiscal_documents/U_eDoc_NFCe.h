#pragma once
// What the Manager screen keeps for the retail coupons of a point of sale: who drives the coupon
// operations, the connection their coupon queries run on, the point of sale's parameter row and
// the coupon row, and the attributes the next line of the caller's coupon log is written with.
#include <QColor>
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "platform/db/Query.h"

namespace plat::db { class Database; }

namespace U_eDoc {

// Who drives the coupon operations; it decides what the coupon log writes to the database.
enum class TOrigemEnvio_Log { oePDV = 0, oeGerenciadoreDOC = 1, oeThreadEnvio = 2 };

struct TEstadoNFCe {
    U_ControleTipoDocumento::TTipoConexao FtipoConexao = U_ControleTipoDocumento::TTipoConexao::tcBDE;
    TOrigemEnvio_Log fOrigemEnvioNota = TOrigemEnvio_Log::oePDV;
    // The point of sale's connection handed over by the set-up (tcDBE); null: the shared one.
    plat::db::Database* conexaoPDV = nullptr;
    // Whether a set-up found the Manager settings.
    bool configurado = false;
    plat::db::Query Q_Parametros_NFCe_DBE;
    plat::db::Query Q_NFCe;
    // The caller's selection attributes for the next log line.
    QColor cor = Qt::black;
    bool negrito = false;
};

} // namespace U_eDoc
