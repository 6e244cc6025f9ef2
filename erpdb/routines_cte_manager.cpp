// Stand-ins of the database routines the CT-e send and cancellation of the manager screen call:
// what was received on a receivable title (every receipt, cancelled ones excluded).
#include <mutex>
#include "engine/connection.h"
#include "engine/registry.h"

namespace erpdb {

void registerCteManagerRoutines();

void registerCteManagerRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();
        // (title) -> the value received on it; 0 for an unknown title.
        reg.addFunction("KALVO_FIN.PKG_TITULO_RECEBER.VALOR_RECEBIDO_TODOS",
                        [](engine::RoutineContext& ctx, const std::vector<engine::Value>& args) {
                            const engine::Value v = ctx.connection.scalar(
                                "SELECT NVL(VALOR_RECEBIDO, 0) FROM KALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :1", {args[0]});
                            return v.isNull() ? engine::Value(0) : v;
                        },
                        1, 1);
    });
}

} // namespace erpdb
