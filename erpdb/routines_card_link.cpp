// Stand-ins of the order package's routines used by the card payment link: the pre-authorized
// value of an order (its value), the refresh of its pre-authorization percentage and the queued
// notification of a new link, both recorded in KALVO.LOG_KALVO (FORM the package, ACTION the
// routine, OBSERVACAO the order).
#include <mutex>
#include "engine/connection.h"
#include "engine/registry.h"

namespace erpdb {

void registerCardLinkRoutines();

namespace {

using engine::ParamMode;
using engine::RoutineContext;
using engine::Value;

void registrar(RoutineContext& ctx, const std::string& rotina, const Value& id)
{
    ctx.connection.execute("INSERT INTO KALVO.LOG_KALVO (USUARIO, DATA, FORM, ACTION, OBSERVACAO) "
                           "VALUES (USER, SYSDATE, 'KALVO_VEN.PKG_PEDIDO', :1, TO_CHAR(:2))",
                           {Value(rotina), id});
}

} // namespace

void registerCardLinkRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();
        reg.addFunction("KALVO_VEN.PKG_PEDIDO.BUSCA_VALOR_PRE_AUTORIZACAO", [](RoutineContext& ctx, const std::vector<Value>& args) {
            return ctx.connection.scalar("SELECT VALOR FROM KALVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = :1", {args[0]});
        }, 1, 1);
        reg.addProcedure("KALVO_VEN.PKG_PEDIDO.ATUALIZA_PERC_PRE_AUTORIZACAO", [](RoutineContext& ctx, std::vector<Value>& args) {
            registrar(ctx, "ATUALIZA_PERC_PRE_AUTORIZACAO", args[0]);
        }, {ParamMode::In});
        reg.addProcedure("KALVO_VEN.PKG_PEDIDO.INSERIR_NOTIFICACAO_LINK_PGTO", [](RoutineContext& ctx, std::vector<Value>& args) {
            registrar(ctx, "INSERIR_NOTIFICACAO_LINK_PGTO", args[0]);
        }, {ParamMode::In});
    });
}

} // namespace erpdb
