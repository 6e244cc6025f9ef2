// Stand-in of the batch routine of incoming-invoice items: the batch an item is received in,
// made when the item has none yet.
#include <mutex>
#include <vector>
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"

namespace erpdb {

void registerItemCostRoutines();

void registerItemCostRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::ParamMode;
        using engine::RoutineContext;
        using engine::Value;
        auto& reg = engine::Registry::instance();

        // gera_lote_validade(sequencial_item, codigo_material): one batch of the material's
        // product with the item's stock quantity (the stand-in converts units one to one); the
        // validity and the manufacturer's batch number are left for the user. An item that has
        // batches keeps them.
        reg.addProcedure("KALVO_MAT.PKG_LOTE_VALIDADE.GERA_LOTE_VALIDADE", [](RoutineContext& ctx, std::vector<Value>& args) {
            if (args.size() < 2 || args[0].isNull()) engine::raiseApplicationError(20001, "Item de entrada não informado.");
            engine::Connection& c = ctx.connection;
            const Value item(args[0].asReal());
            if (c.scalar("SELECT COUNT(*) FROM KALVO_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = :item", {item}).asInteger() > 0)
                return;
            const Value produto = c.scalar("SELECT MIN(SEQUENCIAL_PRODUTO) FROM KALVO_VEN.PRODUTO WHERE CODIGO_MATERIAL = :material",
                                           {args[1].isNull() ? Value() : Value(args[1].asReal())});
            if (produto.isNull()) return;
            const Value quantidade = c.scalar(
                "SELECT NVL(QUANTIDADE_UND, QUANTIDADE) FROM KALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = :item", {item});
            const Value id = c.scalar("SELECT KALVO_MAT.SQ_LOTE_VALIDADE.NEXTVAL FROM DUAL");
            c.execute("INSERT INTO KALVO_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE, "
                      "ETIQUETA_IMPRESSA) VALUES (:id, :item, :produto, :quantidade, 0)",
                      {id, item, produto, quantidade.isNull() ? Value(0) : quantidade});
        }, {ParamMode::In, ParamMode::In});
    });
}

} // namespace erpdb
