// Stand-ins of the purchase-unit functions of the material item editor: the purchase unit of a
// material on an invoice and the factor from a purchase unit into the material's stock unit.
#include <mutex>
#include <vector>
#include "engine/connection.h"
#include "engine/registry.h"

namespace erpdb {

void registerItemEditorRoutines();

void registerItemEditorRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::RoutineContext;
        using engine::Value;
        auto& reg = engine::Registry::instance();

        // (invoice key, material): the unit the invoice's item of that material was bought in;
        // without one, the material's first purchase unit, else its stock unit.
        reg.addFunction("KALVO_MAT.F_UNIDADE_COMPRA", [](RoutineContext& ctx, const std::vector<Value>& a) {
            Value u = ctx.connection.scalar(
                "SELECT MIN(CODIGO_UNIDADE_MEDIDA) FROM KALVO_MAT.ITEM_ENTRADA "
                " WHERE SEQUENCIAL_NOTA_ENTRADA = :nota AND CODIGO_MATERIAL = :material", {a[0], a[1]});
            if (u.isNull())
                u = ctx.connection.scalar("SELECT MIN(UNIDADE_MEDIDA_CONVERSAO) FROM KALVO_MAT.CONVERSAO_UNIDADE "
                                          " WHERE CODIGO_MATERIAL = :material", {a[1]});
            if (u.isNull())
                u = ctx.connection.scalar("SELECT CODIGO_UNIDADE_MEDIDA FROM KALVO_MAT.MATERIAL WHERE CODIGO_MATERIAL = :material", {a[1]});
            return u;
        }, 2, 2);

        // (material, purchase unit): how many stock units one purchase unit holds; 1 for the
        // stock unit itself and for a unit without a conversion row.
        reg.addFunction("KALVO_MAT.F_FATOR_CONVERSAO_COMPRA", [](RoutineContext& ctx, const std::vector<Value>& a) {
            const Value f = ctx.connection.scalar(
                "SELECT FATOR_CONVERSAO FROM KALVO_MAT.CONVERSAO_UNIDADE "
                " WHERE CODIGO_MATERIAL = :material AND UPPER(UNIDADE_MEDIDA_CONVERSAO) = UPPER(:unidade)", {a[0], a[1]});
            return f.isNull() ? Value(1.0) : f;
        }, 2, 2);
    });
}

} // namespace erpdb
