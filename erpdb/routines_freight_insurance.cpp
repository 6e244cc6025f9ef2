// Stand-ins of the CT-e package's routines the freight follow-ups of the manager screens call:
// undoing the invoicing of a trip's CT-e or of a shipment's CT-e, and the incoming invoice of a
// freight letter. Each records its arguments (in memory, and the two undo routines also in
// KALVO.LOG_KALVO: FORM "KALVO_FIS.PKG_CTE", ACTION the routine, OBSERVACAO its arguments) and
// commits nothing of its own; a call made to fail raises ORA-20071 after it is recorded.
#include <map>
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"

namespace erpdb {

void registerFreightInsuranceRoutines();
// "desfaturar_cte(<trip>|<cte>)", "desfaturar_cte_romaneio(<shipment>|<cte>)" and
// "gerar_nota_entrada_carta_frete(<cte>)" since the last clear.
std::vector<std::string> freightCalls();
void clearFreightCalls();
// The call of that text ("desfaturar_cte(<trip>|<cte>)", ...) raises the message (tests).
void failFreightCall(const std::string& call, const std::string& message);
void clearFreightFailures();

namespace {

using engine::ParamMode;
using engine::RoutineContext;
using engine::Value;

std::mutex trava;
std::vector<std::string> chamadas;
std::map<std::string, std::string> falhas;

std::string texto(const Value& v)
{
    if (v.isNull()) return std::string("null");
    std::string t = v.asText();
    if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0) t.resize(t.size() - 2);
    return t;
}

void registrar(const std::string& chamada)
{
    std::lock_guard<std::mutex> l(trava);
    chamadas.push_back(chamada);
}

// The undo routines also leave their row in the audit log, then fail when told to.
void registrarDesfaturamento(RoutineContext& ctx, const std::string& rotina, const std::string& argumentos)
{
    const std::string chamada = rotina + "(" + argumentos + ")";
    registrar(chamada);
    ctx.connection.execute("INSERT INTO KALVO.LOG_KALVO (USUARIO, DATA, FORM, ACTION, OBSERVACAO) "
                           "VALUES (USER, SYSDATE, 'KALVO_FIS.PKG_CTE', :1, :2)",
                           {Value(rotina), Value(argumentos)});
    std::string mensagem;
    {
        std::lock_guard<std::mutex> l(trava);
        if (auto it = falhas.find(chamada); it != falhas.end()) mensagem = it->second;
    }
    if (!mensagem.empty()) engine::raiseApplicationError(20071, mensagem);
}

} // namespace

std::vector<std::string> freightCalls()
{
    std::lock_guard<std::mutex> l(trava);
    return chamadas;
}

void clearFreightCalls()
{
    std::lock_guard<std::mutex> l(trava);
    chamadas.clear();
}

void failFreightCall(const std::string& call, const std::string& message)
{
    std::lock_guard<std::mutex> l(trava);
    falhas[call] = message;
}

void clearFreightFailures()
{
    std::lock_guard<std::mutex> l(trava);
    falhas.clear();
}

void registerFreightInsuranceRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();
        // (trip, CT-e): the CT-e leaves the trip's invoicing; an unknown CT-e is refused.
        reg.addProcedure("KALVO_FIS.PKG_CTE.DESFATURAR_CTE", [](RoutineContext& ctx, std::vector<Value>& args) {
            if (ctx.connection.scalar("SELECT COUNT(*) FROM KALVO_FIS.CTE WHERE ID_CTE = :1", {args[1]}).asInteger() == 0)
                engine::raiseApplicationError(20071, "CTe " + texto(args[1]) + " não encontrado.");
            registrarDesfaturamento(ctx, "desfaturar_cte", texto(args[0]) + "|" + texto(args[1]));
        }, {ParamMode::In, ParamMode::In});
        // (shipment, CT-e): the same for the CT-e of a shipment.
        reg.addProcedure("KALVO_FIS.PKG_CTE.DESFATURAR_CTE_ROMANEIO", [](RoutineContext& ctx, std::vector<Value>& args) {
            if (ctx.connection.scalar("SELECT COUNT(*) FROM KALVO_FIS.CTE WHERE ID_CTE = :1", {args[1]}).asInteger() == 0)
                engine::raiseApplicationError(20071, "CTe " + texto(args[1]) + " não encontrado.");
            registrarDesfaturamento(ctx, "desfaturar_cte_romaneio", texto(args[0]) + "|" + texto(args[1]));
        }, {ParamMode::In, ParamMode::In});
        // (CT-e): the incoming invoice of the CT-e's freight letter.
        reg.addProcedure("KALVO_FIS.PKG_CTE.GERAR_NOTA_ENTRADA_CARTA_FRETE", [](RoutineContext&, std::vector<Value>& args) {
            registrar("gerar_nota_entrada_carta_frete(" + texto(args[0]) + ")");
        }, {ParamMode::In});
    });
}

} // namespace erpdb
