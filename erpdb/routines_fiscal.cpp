// Stand-ins of the fiscal and payables functions the global routines call: the release of a
// short due date of a payable and the single-phase taxation flag of a product.
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/registry.h"

namespace erpdb {

void registerFiscalRoutines();

void registerFiscalRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::RoutineContext;
        using engine::Value;
        auto& reg = engine::Registry::instance();

        // (codigo_empresa, codigo_fornecedor, numero_titulo, usuario_liberado, data_vencimento):
        // 1 when the releasing user may shorten due dates at the company, else 0.
        reg.addFunction("KALVO_FIN.PKG_TITULO_PAGAR.LIBERACAOVENCIMENTOPAGAR",
            [](RoutineContext& ctx, const std::vector<Value>& args) {
                if (args[0].isNull() || args[3].isNull()) return Value(0);
                Value n = ctx.connection.scalar(
                    "SELECT COUNT(*) FROM KALVO_FIN.USUARIO_LIBERA_VENCIMENTO "
                    "WHERE UPPER(USUARIO) = UPPER(TRIM(:usuario)) AND CODIGO_EMPRESA = :empresa",
                    {args[3], Value(args[0].asReal())});
                return Value(n.asInteger() > 0 ? 1 : 0);
            }, 5, 5);

        // (sequencial_produto, tipo): 1 when the product is a fuel with a single-phase ICMS
        // rate (its ANP code has a row of the fuel taxation table), else 0.
        reg.addFunction("KALVO_VEN.PKG_PRODUTO_ORIGEM_COMBUSTIVEL.PRODUTO_TRIBUTACAO_MONOFASICA",
            [](RoutineContext& ctx, const std::vector<Value>& args) {
                if (args[0].isNull()) return Value(0);
                Value n = ctx.connection.scalar(
                    "SELECT COUNT(*) FROM KALVO_VEN.PRODUTO P, KALVO_FIS.COMBUSTIVEIS_TRIB_MONOFASIC C "
                    "WHERE P.SEQUENCIAL_PRODUTO = :produto AND C.CODIGO_PRODUTO_ANP = P.CODIGO_PRODUTO_ANP",
                    {Value(args[0].asReal())});
                return Value(n.asInteger() > 0 ? 1 : 0);
            }, 2, 2);
    });
}

} // namespace erpdb
