// Stand-ins of the point-of-sale routines the retail coupons read through the e-document
// manager server: the dates of the NFC-e text, the payment indicator of a coupon, the names of
// the coupon situations and the batch number of the coupons' NF-e sends.
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/dates.h"
#include "engine/registry.h"

namespace erpdb {

void registerRetailCouponRoutines();

namespace {

using engine::RoutineContext;
using engine::Value;

std::string descricaoSituacaoCupom(const std::string& letra)
{
    if (letra == "D") return "Em Digitação";
    if (letra == "P") return "Em Processamento";
    if (letra == "A") return "Autorizada";
    if (letra == "G") return "Denegada";
    if (letra == "C") return "Cancelada";
    if (letra == "B") return "Não Transmitida";
    if (letra == "I") return "Inutilizada";
    if (letra == "R") return "Registrada em Contingência";
    return letra;
}

} // namespace

void registerRetailCouponRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();

        // A date and time in the layout's form with the local offset ("2026-11-10T09:15:00-03:00");
        // null stays null.
        reg.addFunction("KALVO_PDV.FORMAT_DATE_NFCE", [](RoutineContext&, const std::vector<Value>& args) {
            if (args.empty() || args[0].isNull()) return Value();
            const double d = args[0].asReal();
            return Value(engine::dates::format(d, "YYYY-MM-DD") + "T" + engine::dates::format(d, "HH24:MI:SS") + "-03:00");
        }, 1, 1, true);

        // The NF-e 3.10 payment indicator of a coupon: 0 paid at once when every receipt is
        // cash, debit or instant; 1 otherwise.
        reg.addFunction("KALVO_PDV.RETORNA_FORMA_PGTO_NFCE", [](RoutineContext& ctx, const std::vector<Value>& args) {
            if (args.empty() || args[0].isNull()) return Value(std::string("0"));
            const Value outros = ctx.connection.scalar(
                "SELECT COUNT(*) FROM KALVO_PDV.CUPOM_RECEBIMENTO CR, KALVO_PDV.FORMA_PAGAMENTO FP "
                "WHERE FP.CODIGO_FORMA_PAGAMENTO = CR.CODIGO_FORMA_PAGAMENTO AND CR.ID_CUPOM = :cupom "
                "AND NVL(FP.CODIGO_FORMA_PGTO_SEFAZ, '99') NOT IN ('01', '04', '17')",
                {args[0]});
            return Value(std::string(outros.asInteger() > 0 ? "1" : "0"));
        }, 1, 1);

        // (situation letter) -> its name on the point of sale's screens.
        reg.addFunction("KALVO_PDV.DESCRICAO_SITUACAO", [](RoutineContext&, const std::vector<Value>& args) {
            if (args.empty() || args[0].isNull()) return Value();
            return Value(descricaoSituacaoCupom(args[0].asText()));
        }, 1, 1, true);

        // The next batch number of the coupons' NF-e sends, read by name as the schema offers it.
        reg.addFunction("KALVO_PDV.SQ_NUMERO_LOTE_NFE", [](RoutineContext& ctx, const std::vector<Value>&) {
            return Value(ctx.connection.nextval("KALVO_PDV.SQ_NUMERO_LOTE_NFE_CUPOM"));
        }, 0, 0);
    });
}

} // namespace erpdb
