// Stand-ins of the point-of-sale routines the CF-e SAT client's queries call: amounts written for
// the coupon texts and the digits of a code.
#include <cmath>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>
#include "engine/registry.h"

namespace erpdb {

void registerSatRoutines();

namespace {

using engine::RoutineContext;
using engine::Value;

} // namespace

void registerSatRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();

        // An amount with the given number of decimals and "." as separator (12.5, 2 -> "12.50");
        // null stays null. Halves round away from zero.
        reg.addFunction("KALVO_PDV.FORMAT_VALOR_NFCE", [](RoutineContext&, const std::vector<Value>& args) {
            if (args.empty() || args[0].isNull()) return Value();
            const int casas = args.size() > 1 && !args[1].isNull() ? int(args[1].asReal()) : 2;
            const double escala = std::pow(10.0, casas);
            const double v = std::round(args[0].asReal() * escala + (args[0].asReal() >= 0 ? 1e-9 : -1e-9)) / escala;
            char texto[64];
            std::snprintf(texto, sizeof texto, "%.*f", casas < 0 ? 0 : casas, v);
            return Value(std::string(texto));
        }, 1, 2, true);

        // The digits of a text ("47.318.625/0001-60" -> "47318625000160"); null stays null.
        reg.addFunction("KALVO_PDV.SO_NUMERO", [](RoutineContext&, const std::vector<Value>& args) {
            if (args.empty() || args[0].isNull()) return Value();
            std::string d;
            for (char ch : args[0].asText())
                if (ch >= '0' && ch <= '9') d += ch;
            return Value(d);
        }, 1, 1, true);
    });
}

} // namespace erpdb
