// Stand-ins of the online accounting's inconsistency package: recording moves the pending
// errors into the listed table, resetting empties it.
#include <mutex>
#include <vector>
#include "engine/connection.h"
#include "engine/registry.h"

namespace erpdb {

// Registers two procedures that work on the tables through the calling connection and ignore their
// arguments. Rows wait in CONTABILIZACAO_PENDENCIA until the first procedure moves them, for every
// company at once, into the table that the second one empties.
void registerAccountingRoutines();

void registerAccountingRoutines()
{
    // A repeated call registers nothing again.
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::RoutineContext;
        using engine::Value;
        auto& reg = engine::Registry::instance();

        reg.addProcedure("KALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.GRAVA_INCONSISTENCIA",
            [](RoutineContext& ctx, std::vector<Value>&) {
                // The copy must come before the delete, which would otherwise leave nothing to
                // copy.
                ctx.connection.execute(
                    "INSERT INTO KALVO_FIS.INCONSISTENCIA_CONTABILIZACAO "
                    "(CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO) "
                    "SELECT CODIGO_EMPRESA, DATA, CHAVE, ESPECIE, DOCUMENTO, DESCRICAO_ERRO "
                    "FROM KALVO_FIS.CONTABILIZACAO_PENDENCIA");
                ctx.connection.execute("DELETE FROM KALVO_FIS.CONTABILIZACAO_PENDENCIA");
            });
        reg.addProcedure("KALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA",
            [](RoutineContext& ctx, std::vector<Value>&) {
                // Pending rows stay untouched.
                ctx.connection.execute("DELETE FROM KALVO_FIS.INCONSISTENCIA_CONTABILIZACAO");
            });
    });
}

} // namespace erpdb
