// Stand-in of the slip registration service's history package: one row per call in
// KALVO_FIN.HISTORICO_PLUGBOLETO.
#include "erpdb/routines_slip_registration.h"

#include <atomic>
#include <mutex>
#include "engine/connection.h"
#include "engine/registry.h"

namespace erpdb {

void registerSlipRegistrationRoutines();

namespace slip_registration {
namespace {
// Shared by the whole process and atomic, so a test may flip it while another thread is inside a
// call.
std::atomic<bool> falhar{false};
} // namespace
void falhaInserirLog(bool f) { falhar = f; }
} // namespace slip_registration

void registerSlipRegistrationRoutines()
{
    static std::once_flag once;
    // Later calls of the register function do nothing, so the procedure enters the registry once.
    std::call_once(once, [] {
        using engine::ParamMode;
        using engine::RoutineContext;
        using engine::Value;
        auto& reg = engine::Registry::instance();
        reg.addProcedure("KALVO_FIN.PKG_HISTORICO_PLUGBOLETO.INSERIR_LOG", [](RoutineContext& ctx, std::vector<Value>& args) {
            // Tested before the insert, so a forced failure leaves no row behind.
            if (slip_registration::falhar)
                engine::raiseApplicationError(20102, "Falha ao gravar o histórico do registro de boletos.");
            // Brings the list to exactly five values, so args[0] to args[4] can be read below even
            // when a call passes fewer: with three arguments, the fourth and fifth become default
            // Values.
            args.resize(5);
            ctx.connection.execute(
                "INSERT INTO KALVO_FIN.HISTORICO_PLUGBOLETO (ID_HISTORICO_PLUGBOLETO, SEQUENCIAL_TITULO_RECEBER, JSON_ENVIO, "
                "JSON_RETORNO, RESULTADO, MENSAGEM, USUARIO, DATA) VALUES (KALVO_FIN.SQ_HISTORICO_PLUGBOLETO.NEXTVAL, "
                ":1, :2, :3, :4, :5, USER, SYSDATE)",
                {args[0], args[1], args[2], args[3], args[4]});
        }, {ParamMode::In, ParamMode::In, ParamMode::In, ParamMode::In, ParamMode::In});
    });
}

} // namespace erpdb
