// Stand-ins of the item package functions that compute the DIFAL (the ICMS rate difference due
// to the destination state on an interstate entry) of an incoming item.
//
// Forms: "U" single base: the base is the goods value and the DIFAL is the base times the
// difference of the rates. "D" double base: the base is recomputed "por dentro" with the
// destination's internal rate, (value - origin ICMS) / (1 - internal rate / 100), and the DIFAL is
// that base times the internal rate less the origin ICMS (value times the interstate rate). Any
// other form (empty included) counts as "U". No DIFAL is due when the internal rate is not above
// the interstate one. Amounts are rounded to the cent by the database's ROUND.
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/registry.h"

namespace erpdb {

void registerTaxRuleRoutines();

namespace {

using engine::RoutineContext;
using engine::Value;

double numero(const Value& v) { return v.isNull() ? 0.0 : v.asReal(); }

bool baseDupla(const Value& forma)
{
    if (forma.isNull()) return false;
    std::string f = forma.asText();
    while (!f.empty() && f.back() == ' ') f.pop_back();
    return f == "D" || f == "d";
}

} // namespace

void registerTaxRuleRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();

        // (p_forma_calculo_difal, p_valor_mercadoria, p_diferencial_aliquota,
        //  p_aliquota_estado_origem, p_aliquota_icms_interno, p_libera_base_dif_aliquota,
        //  p_base_diferencial_aliquota): the DIFAL base; a released base (1) is kept as typed.
        reg.addFunction("KALVO_MAT.PKG_ITEM_ENTRADA.CALCULA_BASE_DIF_ALIQUOTA",
            [](RoutineContext& ctx, const std::vector<Value>& a) {
                if (numero(a[5]) == 1) return Value(numero(a[6]));
                const double valor = numero(a[1]), origem = numero(a[3]), interno = numero(a[4]);
                if (baseDupla(a[0]) && interno < 100)
                    return ctx.connection.scalar(
                        "SELECT ROUND((:valor - ROUND(:valor * :origem / 100, 2)) / (1 - :interno / 100), 2) FROM DUAL",
                        {Value(valor), Value(origem), Value(interno)});
                return ctx.connection.scalar("SELECT ROUND(:valor, 2) FROM DUAL", {Value(valor)});
            }, 7, 7);

        // (p_forma_calculo_difal, p_valor_mercadoria, p_base_diferencial_aliquota,
        //  p_diferencial_aliquota, p_aliquota_icms_interno, p_aliquota_estado_origem): the DIFAL
        //  value on the given base.
        reg.addFunction("KALVO_MAT.PKG_ITEM_ENTRADA.CALCULA_VALOR_DIF_ALIQUOTA",
            [](RoutineContext& ctx, const std::vector<Value>& a) {
                const double valor = numero(a[1]), base = numero(a[2]), diferencial = numero(a[3]);
                const double interno = numero(a[4]), origem = numero(a[5]);
                if (interno <= origem) return Value(0.0);
                if (baseDupla(a[0])) {
                    const double v = numero(ctx.connection.scalar(
                        "SELECT ROUND(:base * :interno / 100, 2) - ROUND(:valor * :origem / 100, 2) FROM DUAL",
                        {Value(base), Value(interno), Value(valor), Value(origem)}));
                    return Value(v > 0 ? v : 0.0);
                }
                return ctx.connection.scalar("SELECT ROUND(:base * :diferencial / 100, 2) FROM DUAL",
                                             {Value(base), Value(diferencial)});
            }, 6, 6);
    });
}

} // namespace erpdb
