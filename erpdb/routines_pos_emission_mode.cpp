// Stand-ins of the point-of-sale routines the emission mode of the points of sale reads: the
// date of the application's text form and the key of the emission-mode log.
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/dates.h"
#include "engine/error.h"
#include "engine/registry.h"

namespace erpdb {

void registerPosEmissionModeRoutines();

void registerPosEmissionModeRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();

        // ('DD/MM/YYYY HH24:MI:SS', the time optional) -> the date; null stays null.
        reg.addFunction("KALVO_PDV.FORMAT_DATE_PDV", [](engine::RoutineContext&, const std::vector<engine::Value>& args) {
            if (args.empty() || args[0].isNull()) return engine::Value();
            const std::string text = args[0].asText();
            std::string error;
            auto d = engine::dates::parse(text, "DD/MM/YYYY HH24:MI:SS", &error);
            if (!d) d = engine::dates::parse(text, "DD/MM/YYYY", &error);
            if (!d) throw engine::Error(error);
            return engine::Value(*d);
        }, 1, 1, true);

        // A new key of KALVO_PDV.PDV_LOG_TIPO_EMISSAO each time it is read.
        reg.addFunction("KALVO_PDV.SQ_PDV_LOG_TIPO_EMISSAO", [](engine::RoutineContext& ctx, const std::vector<engine::Value>&) {
            return engine::Value(ctx.connection.nextval("KALVO_PDV.SQ_PDV_LOG_TIPO_EMISSAO_ID"));
        }, 0, 0);
    });
}

} // namespace erpdb
