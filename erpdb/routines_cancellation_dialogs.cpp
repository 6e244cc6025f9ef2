// Stand-ins of the database routines the cancellation dialogs and records call: the CT-e
// package's cancellation (recording its arguments, no commit of its own), the virtual
// composition flag of a material, and a look at the last NF-e cancellation recorded for an
// invoice (for scripts that show what the invoice package was handed).
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"

namespace erpdb {

std::vector<std::string> nfeSendCalls();
void registerCancellationDialogRoutines();
// "cancelar_cte(<id>|<data>|<tipo>)" since the last clear.
std::vector<std::string> cteCancellationCalls();
void clearCteCancellationCalls();

namespace {

using engine::ParamMode;
using engine::RoutineContext;
using engine::Value;

std::mutex trava;
std::vector<std::string> chamadas;

std::string texto(const Value& v) { return v.isNull() ? std::string("null") : v.asText(); }

} // namespace

std::vector<std::string> cteCancellationCalls()
{
    std::lock_guard<std::mutex> l(trava);
    return chamadas;
}

void clearCteCancellationCalls()
{
    std::lock_guard<std::mutex> l(trava);
    chamadas.clear();
}

void registerCancellationDialogRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();

        // (CT-e, date text, kind C cancelled / G denied): the database side of a CT-e
        // cancellation; an unknown CT-e is refused.
        reg.addProcedure("KALVO_FIS.PKG_CTE.CANCELAR_CTE", [](RoutineContext& ctx, std::vector<Value>& args) {
            if (args.empty() || args[0].isNull()) engine::raiseApplicationError(20070, "CTe não informado.");
            {
                std::lock_guard<std::mutex> l(trava);
                chamadas.push_back("cancelar_cte(" + texto(args[0]) + "|" + texto(args[1]) + "|" + texto(args[2]) + ")");
            }
            ctx.connection.execute("UPDATE KALVO_FIS.CTE SET DATA_CANCELAMENTO = NVL(DATA_CANCELAMENTO, SYSDATE) WHERE ID_CTE = :id",
                                   {args[0]});
        }, {ParamMode::In, ParamMode::In, ParamMode::In});

        // (material) -> 1 when the material is sold as a virtual composition; none in the demo.
        reg.addFunction("KALVO_MAT.COMPOSICAO_VIRTUAL", [](RoutineContext&, const std::vector<Value>&) {
            return Value(0);
        }, 1, 1, true);

        // (invoice) -> the arguments of the last cancellation the invoice package recorded for it,
        // "<id>|<reprint>|<justification>|<reason>|<reception>|<order>"; null when none.
        reg.addFunction("KALVO_NFE.PKG_NOTA_FISCAL.ULTIMO_CANCELAMENTO", [](RoutineContext&, const std::vector<Value>& args) {
            const std::string prefixo = "cancelar_nfe(" + texto(args[0]) + "|";
            const std::vector<std::string> todas = nfeSendCalls();
            for (auto it = todas.rbegin(); it != todas.rend(); ++it)
                if (it->rfind(prefixo, 0) == 0) return Value(it->substr(13, it->size() - 14));
            return Value(nullptr);
        }, 1, 1, false);
    });
}

} // namespace erpdb
