// Stand-in of the fleet's description function that the trip monitoring reads: the vehicle's
// DESCRICAO by its code (null when the code names no vehicle).
#include <mutex>
#include "engine/connection.h"
#include "engine/registry.h"

namespace erpdb {

void registerTripMonitoringRoutines();

void registerTripMonitoringRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::RoutineContext;
        using engine::Value;
        engine::Registry::instance().addFunction(
            "KALVO_FRO.DESCRICAO_EQUIPAMENTO",
            [](RoutineContext& ctx, const std::vector<Value>& args) {
                if (args.empty() || args[0].isNull()) return Value();
                return ctx.connection.scalar(
                    "SELECT MAX(DESCRICAO) FROM KALVO_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = :1", {args[0]});
            },
            1, 1);
    });
}

} // namespace erpdb
