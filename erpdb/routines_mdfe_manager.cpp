// Stand-in of the database function the MDF-e text reads: the contingency data line of an NF-e
// issued on security paper (form 5), as printed in the second bar code of its DANFE.
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/registry.h"

namespace erpdb {

void registerMdfeManagerRoutines();

namespace {

// The modulo-11 check digit of the layout (weights 2 to 9 from the right; 0 for 10 and 11).
char digitoModulo11(const std::string& s)
{
    int soma = 0, peso = 2;
    for (auto it = s.rbegin(); it != s.rend(); ++it) {
        soma += (*it - '0') * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    const int resto = soma % 11;
    return resto < 2 ? '0' : char('0' + 11 - resto);
}

std::string esquerda(std::string s, size_t n)
{
    while (s.size() < n) s.insert(s.begin(), '0');
    return s.substr(s.size() - n);
}

} // namespace

void registerMdfeManagerRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::RoutineContext;
        using engine::Value;
        auto& reg = engine::Registry::instance();

        // (id_nota_fiscal): state code, form 5, issuer CNPJ, invoice total in cents (14), ICMS
        // own and substitution flags (2 when none), day of issue, check digit; 36 digits.
        reg.addFunction("KALVO_NFE.CHAVE_ACESSO_CONTINGENCIA", [](RoutineContext& ctx, const std::vector<Value>& args) {
            if (args.empty() || args[0].isNull()) return Value(nullptr);
            auto& c = ctx.connection;
            const Value chave = c.scalar("SELECT CHAVE_ACESSO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :1", {args[0]});
            if (chave.isNull() || chave.asText().size() < 20) return Value(nullptr);
            const std::string k = chave.asText();
            const Value total = c.scalar("SELECT TO_CHAR(ROUND(NVL(VALOR_TOTAL, 0) * 100)) FROM KALVO_NFE.NOTA_FISCAL "
                                         "WHERE ID_NOTA_FISCAL = :1", {args[0]});
            const Value dia = c.scalar("SELECT TO_CHAR(NVL(DATA_EMISSAO, SYSDATE), 'DD') FROM KALVO_NFE.NOTA_FISCAL "
                                       "WHERE ID_NOTA_FISCAL = :1", {args[0]});
            std::string linha = k.substr(0, 2) + "5" + k.substr(6, 14) + esquerda(total.isNull() ? "0" : total.asText(), 14) +
                                "22" + esquerda(dia.isNull() ? "1" : dia.asText(), 2);
            linha += digitoModulo11(linha);
            return Value(linha);
        }, 1, 1, false);
    });
}

} // namespace erpdb
