#pragma once
// The benchmarks that drive the invoice screens: the library loaded on the connection as the host
// loads it, and the invoice list open with its query executed.
#include <cstdint>
#include <cstdio>
#include <QApplication>
#include "engine/connection.h"
#include "invoices/U_NotasEntrada.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "plugin/LibraryMain.h"

namespace bench {

// Loads the library on conn for user FISCAL of company 1, opens the invoice list, executes its
// query and stands the grid on invoice `sequencial`. Null, after saying so, when the invoice is
// not listed. The caller owns the list.
inline U_NotasEntrada::TF_NotasEntrada* abreListaNaNota(engine::Connection& conn, int sequencial)
{
    LibraryMain::CarregaBiblioteca();
    DBSync(0, reinterpret_cast<std::uintptr_t>(conn.handle()), 0);
    conn.session().user = "FISCAL";
    conn.execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");

    auto* lista = plat::ui::createForm(U_NotasEntrada::F_NotasEntrada);
    lista->show();
    QApplication::processEvents();
    lista->b_executa->click();
    QApplication::processEvents();
    if (!lista->qryGrid->locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), sequencial)) {
        std::fprintf(stderr, "the generated invoice is not in the list\n");
        delete lista;
        return nullptr;
    }
    return lista;
}

} // namespace bench
