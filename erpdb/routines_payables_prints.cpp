// Stand-ins of the functions the payment receipts call: the formatted tax numbers, the net
// value of a title, and the concatenated numbers, dates and notes of a payee's selected titles
// (the titles under key 0 of KALVO.CLAUSULA_IN).
#include <string>
#include "engine/connection.h"
#include "engine/registry.h"

namespace erpdb {

void registerPayablePrintRoutines();

namespace {

using engine::RoutineContext;
using engine::Value;

std::string digitos(const std::string& s)
{
    std::string d;
    for (char c : s)
        if (c >= '0' && c <= '9') d += c;
    return d;
}

// The digits laid into a mask where '9' takes a digit; other lengths come back as stored.
Value mascara(const Value& v, const std::string& mask, size_t n)
{
    if (v.isNull()) return Value();
    const std::string d = digitos(v.asText());
    if (d.size() != n) return Value(v.asText());
    std::string out;
    size_t i = 0;
    for (char m : mask) out += m == '9' ? d[i++] : m;
    return Value(out);
}

// The payee's selected titles, one column joined with `sep` in key order.
Value concatena(RoutineContext& ctx, const std::vector<Value>& a, const std::string& coluna, const std::string& sep)
{
    if (a.empty() || a[0].isNull()) return Value();
    auto st = ctx.connection.prepare(
        "SELECT " + coluna + " FROM KALVO_FIN.TITULO_PAGAR T "
        "WHERE T.SEQUENCIAL_TITULO_PAGAR IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 0) "
        "AND NVL(T.CODIGO_CLIENTE, T.CODIGO_FORNECEDOR) = :payee ORDER BY T.SEQUENCIAL_TITULO_PAGAR");
    st->bind("payee", Value(a[0].asReal()));
    std::string out;
    while (st->next()) {
        const Value v = st->column(0);
        if (v.isNull() || v.asText().empty()) continue;
        if (!out.empty()) out += sep;
        out += v.asText();
    }
    return out.empty() ? Value() : Value(out);
}

} // namespace

void registerPayablePrintRoutines()
{
    auto& reg = engine::Registry::instance();
    reg.addFunction("KALVO.FORMATA_CNPJ", [](RoutineContext&, const std::vector<Value>& a) {
        return mascara(a[0], "99.999.999/9999-99", 14);
    }, 1, 1);
    reg.addFunction("KALVO.FORMATA_CPF", [](RoutineContext&, const std::vector<Value>& a) {
        return mascara(a[0], "999.999.999-99", 11);
    }, 1, 1);
    // (registration, person type, state) -> as stored: the states' masks belong to the database.
    reg.addFunction("KALVO.FORMATA_RG_INSCRICAO", [](RoutineContext&, const std::vector<Value>& a) {
        return a[0];
    }, 1, 3);
    // (title) -> its value less the rebate plus interest and expenses.
    reg.addFunction("KALVO_FIN.VALOR_LIQUIDO_PAGAR", [](RoutineContext& ctx, const std::vector<Value>& a) {
        if (a[0].isNull()) return Value();
        return ctx.connection.scalar(
            "SELECT NVL(VALOR, 0) - NVL(ABATIMENTO, 0) + NVL(VALOR_JUROS, 0) + NVL(DESPESAS, 0) "
            "FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :t", {Value(a[0].asReal())});
    }, 1, 1);
    // (payee, date) -> the numbers, issue dates, due dates and notes of the payee's selected titles.
    reg.addFunction("KALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_NUMERO_TITULO", [](RoutineContext& ctx, const std::vector<Value>& a) {
        return concatena(ctx, a, "T.NUMERO_TITULO", ", ");
    }, 1, 2);
    reg.addFunction("KALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_EMISSAO", [](RoutineContext& ctx, const std::vector<Value>& a) {
        return concatena(ctx, a, "TO_CHAR(T.DATA_EMISSAO, 'DD/MM/YYYY')", ", ");
    }, 1, 2);
    reg.addFunction("KALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_DATA_VENCIMENTO", [](RoutineContext& ctx, const std::vector<Value>& a) {
        return concatena(ctx, a, "TO_CHAR(T.DATA_VENCIMENTO, 'DD/MM/YYYY')", ", ");
    }, 1, 2);
    reg.addFunction("KALVO_FIN.PKG_TITULO_PAGAR.CONCATENA_OBS_TITULO_RECIBO", [](RoutineContext& ctx, const std::vector<Value>& a) {
        return concatena(ctx, a, "T.OBSERVACAO", "; ");
    }, 1, 2);
}

} // namespace erpdb
