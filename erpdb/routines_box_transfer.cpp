// Stand-ins of the batch-item package the shipped-box transfer calls: the refresh of a box's
// reception consistency and of an order item from its boxes. Both record their calls the way the
// after-invoicing stand-ins do (also at a database link, in the linked file's log) and can be
// told to fail; the item refresh recounts the item's shipped boxes.
#include <mutex>
#include "engine/connection.h"
#include "engine/registry.h"
#include "erpdb/routines_after_invoicing.h"

namespace erpdb {

void registerBoxTransferRoutines();

namespace {

using engine::ParamMode;
using engine::RoutineContext;
using engine::Value;

std::string numero(const Value& v)
{
    if (v.isNull()) return "null";
    const std::string t = v.asText();
    return t.size() > 2 && t.compare(t.size() - 2, 2, ".0") == 0 ? t.substr(0, t.size() - 2) : t;
}

} // namespace

void registerBoxTransferRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();
        reg.addProcedure("KALVO_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_CONSIST_ITEM_RECEPCAO", [](RoutineContext& ctx, std::vector<Value>& args) {
            after_invoicing::registrar(ctx, "KALVO_VEN.PKG_ITEM_PEDIDO_LOTE", "ATUALIZA_CONSIST_ITEM_RECEPCAO",
                                       numero(args.empty() ? Value() : args[0]));
        }, {ParamMode::In});
        reg.addProcedure("KALVO_VEN.PKG_ITEM_PEDIDO_LOTE.ATUALIZA_ITEM_PEDIDO", [](RoutineContext& ctx, std::vector<Value>& args) {
            const Value item = args.empty() ? Value() : args[0];
            after_invoicing::registrar(ctx, "KALVO_VEN.PKG_ITEM_PEDIDO_LOTE", "ATUALIZA_ITEM_PEDIDO", numero(item));
            ctx.connection.execute("UPDATE KALVO_VEN.ITEM_PEDIDO SET QUANTIDADE_EXPEDIDO = (SELECT NVL(SUM(L.QUANTIDADE), 0) "
                                   "FROM KALVO_VEN.ITEM_PEDIDO_LOTE L WHERE L.SEQUENCIAL_ITEM_PEDIDO = :1) "
                                   "WHERE SEQUENCIAL_ITEM_PEDIDO = :2", {item, item});
        }, {ParamMode::In});
    });
}

} // namespace erpdb
