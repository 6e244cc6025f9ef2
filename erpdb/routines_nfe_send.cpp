// Stand-ins of the database routines the NF-e send and cancellation call: the invoice package's
// cancellation (which records its arguments and tolerates a second call), the denial and the
// emission-form writers, and the replication switches (which record the order of their calls).
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"

namespace erpdb {

void registerNfeSendRoutines();
// The calls recorded since the last clear: "cancelar_nfe(<id>|<reimprime>|<justificativa>|<motivo>|
// <recepcao>|<pedido>)", "enable_replication_mode", "disable_replication_mode".
std::vector<std::string> nfeSendCalls();
void clearNfeSendCalls();
// Adds a call of another stand-in to the same record, so that the order of both shows.
void recordNfeSendCall(const std::string& chamada);

namespace {

using engine::ParamMode;
using engine::RoutineContext;
using engine::Value;

std::mutex trava;
std::vector<std::string> chamadas;

void registrar(const std::string& chamada)
{
    std::lock_guard<std::mutex> l(trava);
    chamadas.push_back(chamada);
}

std::string texto(const Value& v) { return v.isNull() ? std::string("null") : v.asText(); }

} // namespace

std::vector<std::string> nfeSendCalls()
{
    std::lock_guard<std::mutex> l(trava);
    return chamadas;
}

void clearNfeSendCalls()
{
    std::lock_guard<std::mutex> l(trava);
    chamadas.clear();
}

void recordNfeSendCall(const std::string& chamada) { registrar(chamada); }

void registerNfeSendRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();

        // (invoice, reprint, justification, date, reason, physical reception, destination order):
        // the database side of a cancellation: the invoice cancelled with its justification; a
        // second call for an invoice already cancelled changes nothing more.
        reg.addProcedure("KALVO_NFE.PKG_NOTA_FISCAL.CANCELAR_NFE", [](RoutineContext& ctx, std::vector<Value>& args) {
            if (args.empty() || args[0].isNull()) engine::raiseApplicationError(20060, "Nota fiscal não informada.");
            registrar("cancelar_nfe(" + texto(args[0]) + "|" + texto(args[1]) + "|" + texto(args[2]) + "|"
                      + texto(args[4]) + "|" + texto(args[5]) + "|" + texto(args[6]) + ")");
            ctx.connection.execute("UPDATE KALVO_NFE.NOTA_FISCAL SET JUSTIFICATIVA_CANCELAMENTO = NVL(:j, JUSTIFICATIVA_CANCELAMENTO), "
                                   "USUARIO_CANCELAMENTO = USER, SITUACAO = 'C' WHERE ID_NOTA_FISCAL = :id",
                                   {args[2], args[0]});
        }, {ParamMode::In, ParamMode::In, ParamMode::In, ParamMode::In, ParamMode::In, ParamMode::In, ParamMode::In});

        // (invoice) -> the invoice denied by the tax authority.
        reg.addProcedure("KALVO_NFE.PKG_NOTA_FISCAL.DENEGAR_NFE_FACADE", [](RoutineContext& ctx, std::vector<Value>& args) {
            ctx.connection.execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'G' WHERE ID_NOTA_FISCAL = :id", {args[0]});
        }, {ParamMode::In});

        // (invoice, form, justification) -> the invoice's emission form and, outside the normal
        // form, the contingency's justification and time.
        reg.addProcedure("KALVO_NFE.PKG_NOTA_FISCAL.SETARFORMAEMISSAO", [](RoutineContext& ctx, std::vector<Value>& args) {
            ctx.connection.execute(
                "UPDATE KALVO_NFE.NOTA_FISCAL SET FORMA_EMISSAO = :f, "
                "JUSTIFICATIVA_CONTINGENCIA = CASE WHEN :f2 = 1 THEN NULL ELSE :j END, "
                "DATA_CONTINGENCIA = CASE WHEN :f3 = 1 THEN NULL ELSE SYSDATE END WHERE ID_NOTA_FISCAL = :id",
                {args[1], args[1], args[2], args[1], args[0]});
        }, {ParamMode::In, ParamMode::In, ParamMode::In});

        // At a database link the call is recorded with "@LINK".
        reg.addProcedure("KALVO.PKG_RPL.ENABLE_REPLICATION_MODE", [](RoutineContext& ctx, std::vector<Value>&) {
            const std::string& link = ctx.connection.activeLink();
            registrar("enable_replication_mode" + (link.empty() ? std::string() : "@" + link));
        });
        reg.addProcedure("KALVO.PKG_RPL.DISABLE_REPLICATION_MODE", [](RoutineContext& ctx, std::vector<Value>&) {
            const std::string& link = ctx.connection.activeLink();
            registrar("disable_replication_mode" + (link.empty() ? std::string() : "@" + link));
        });
    });
}

} // namespace erpdb
