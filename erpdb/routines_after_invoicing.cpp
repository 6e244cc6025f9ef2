// Stand-ins of the database routines called after invoicing and when it is undone: the
// supplier-payment package (pre-authorization, billing, slip request, billing cancellation) and
// the undo of a shipment's invoicing. Each records its call in memory and in KALVO.LOG_KALVO
// (FORM the package, ACTION the routine, OBSERVACAO the arguments), so a script can read it.
#include "erpdb/routines_after_invoicing.h"

#include <map>
#include <mutex>
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"

namespace erpdb {

void registerAfterInvoicingRoutines();

namespace after_invoicing {
namespace {
std::mutex trava;
std::vector<std::string> registradas;
std::map<std::string, std::string> falhas;
} // namespace

std::vector<std::string> chamadas()
{
    std::lock_guard<std::mutex> l(trava);
    return registradas;
}

void limpaChamadas()
{
    std::lock_guard<std::mutex> l(trava);
    registradas.clear();
}

void falha(const std::string& chamada, const std::string& mensagem)
{
    std::lock_guard<std::mutex> l(trava);
    falhas[chamada] = mensagem;
}

void limpaFalhas()
{
    std::lock_guard<std::mutex> l(trava);
    falhas.clear();
}
} // namespace after_invoicing

namespace {

using engine::ParamMode;
using engine::RoutineContext;
using engine::Value;

std::string texto(const Value& v)
{
    if (v.isNull()) return "null";
    const std::string t = v.asText();
    // Whole numbers as integers ("4001", not "4001.0").
    if (t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0) return t.substr(0, t.size() - 2);
    return t;
}

} // namespace

void after_invoicing::registrar(RoutineContext& ctx, const std::string& pacote, const std::string& rotina,
                                const std::string& argumentos)
{
    const std::string& link = ctx.connection.activeLink();
    const std::string chamada = rotina + (link.empty() ? "" : "@" + link) + "(" + argumentos + ")";
    std::string mensagem;
    {
        std::lock_guard<std::mutex> l(after_invoicing::trava);
        after_invoicing::registradas.push_back(chamada);
        auto it = after_invoicing::falhas.find(chamada);
        if (it != after_invoicing::falhas.end()) mensagem = it->second;
    }
    ctx.connection.execute("INSERT INTO KALVO.LOG_KALVO (USUARIO, DATA, FORM, ACTION, OBSERVACAO) "
                           "VALUES (USER, SYSDATE, :1, :2, :3)",
                           {Value(pacote), Value(rotina), Value(argumentos)});
    if (!mensagem.empty()) engine::raiseApplicationError(20120, mensagem);
}

namespace {

using after_invoicing::registrar;

void supplierPay(engine::Registry& reg, const std::string& rotina)
{
    reg.addProcedure("KALVO_VEN.PKG_SUPPLIER_PAY." + rotina, [rotina](RoutineContext& ctx, std::vector<Value>& args) {
        registrar(ctx, "KALVO_VEN.PKG_SUPPLIER_PAY", rotina, texto(args.empty() ? Value() : args[0]));
        // The cancellation is recorded on the note, so it is asked once.
        if (rotina == "CANCELARFATURAMENTO")
            ctx.connection.execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SUPPLIER_PAY_DATA_CANCELADA = SYSDATE "
                                   "WHERE ID_NOTA_FISCAL = :1", {args[0]});
    }, {ParamMode::In});
}

} // namespace

void registerAfterInvoicingRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();
        // (note): the supplier-payment service's steps for one note.
        for (const char* r : {"REVALIDARPREAUTORIZACAO", "ENVIARFATURAMENTO", "SOLICITARBOLETOS", "CANCELARFATURAMENTO"})
            supplierPay(reg, r);
        // (shipment, order): the order's invoicing undone; its notes go back to typing.
        reg.addProcedure("KALVO_VEN.PKG_NOTA_SAIDA.DESFAZER_FATURAMENTO", [](RoutineContext& ctx, std::vector<Value>& args) {
            registrar(ctx, "KALVO_VEN.PKG_NOTA_SAIDA", "DESFAZER_FATURAMENTO", texto(args[0]) + "|" + texto(args[1]));
        }, {ParamMode::In, ParamMode::In});
    });
}

} // namespace erpdb
