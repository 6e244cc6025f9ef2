// Stand-in of the entity package's telephone function that the route-planning provider's
// registry reads: the entity's TELEFONE by its id (the second argument, the telephone kind, is
// not told apart here); null when the id names no entity.
#include <mutex>
#include "engine/connection.h"
#include "engine/registry.h"

namespace erpdb {

void registerTripProviderRoutines();

void registerTripProviderRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::RoutineContext;
        using engine::Value;
        engine::Registry::instance().addFunction(
            "KALVO_VEN.PKG_ENTIDADE.TELEFONE_ENTIDADE",
            [](RoutineContext& ctx, const std::vector<Value>& args) {
                if (args.empty() || args[0].isNull()) return Value();
                return ctx.connection.scalar("SELECT MAX(TELEFONE) FROM KALVO_VEN.ENTIDADE WHERE ID_ENTIDADE = :1", {args[0]});
            },
            1, 2);
    });
}

} // namespace erpdb
