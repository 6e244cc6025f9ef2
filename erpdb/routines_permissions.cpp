// Stand-ins of the permission functions of KALVO.PKG_KALVO the list screens and record editors
// read: the session's application user's row of KALVO.USUARIO_PERMISSAO_TELA, null without one.
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/registry.h"

namespace erpdb {

void registerPermissionsRoutines();

void registerPermissionsRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::RoutineContext;
        using engine::Value;
        auto& reg = engine::Registry::instance();
        for (const char* coluna : {"NO_INSERT", "NO_UPDATE", "NO_DELETE"}) {
            // The column name is one of the three above, never outside text.
            const std::string sql = std::string("SELECT MAX(") + coluna +
                                    ") FROM KALVO.USUARIO_PERMISSAO_TELA WHERE UPPER(USUARIO) = UPPER(:usuario)";
            reg.addFunction(std::string("KALVO.PKG_KALVO.GET_") + coluna,
                [sql](RoutineContext& ctx, const std::vector<Value>&) {
                    return ctx.connection.scalar(sql, {Value(ctx.connection.session().user)});
                }, 0, 0);
        }
    });
}

} // namespace erpdb
