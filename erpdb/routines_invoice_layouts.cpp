// Stand-ins of the routines the paper invoices and the IVA retention vouchers read: an amount in
// Spanish and in English words with the currency of an index, and the payable titles a
// retention voucher covers.
#include <cmath>
#include <string>
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"

namespace erpdb {

// Turns an amount into words by splitting it into whole units and hundredths, spelling the whole
// part in groups of millions, thousands and a rest below one thousand, then adding a currency name
// read from the database and the hundredths as a fraction. Both languages follow this path and
// differ in their word builders and the word before the fraction. The builders for a group below
// one thousand return an empty text for zero, which the joining step skips. A separate query
// collects title numbers into one text. Callers reach all this by name through the registry, so
// registration has to run first.
void registerInvoiceLayoutRoutines();

namespace {

using engine::RoutineContext;
using engine::Value;

// ---- Spanish ----

std::string centenasEs(int n)
{
    // The index is the number itself. The table runs to 29 because Spanish writes 21 to 29 as one
    // word.
    static const char* const unidades[] = {"", "UNO", "DOS", "TRES", "CUATRO", "CINCO", "SEIS", "SIETE", "OCHO", "NUEVE",
                                           "DIEZ", "ONCE", "DOCE", "TRECE", "CATORCE", "QUINCE", "DIECISEIS",
                                           "DIECISIETE", "DIECIOCHO", "DIECINUEVE", "VEINTE", "VEINTIUNO", "VEINTIDOS",
                                           "VEINTITRES", "VEINTICUATRO", "VEINTICINCO", "VEINTISEIS", "VEINTISIETE",
                                           "VEINTIOCHO", "VEINTINUEVE"};
    // Entries 0 to 2 only keep the index equal to the tens digit; a rest below 30 has already
    // returned by then.
    static const char* const decenas[] = {"", "", "", "TREINTA", "CUARENTA", "CINCUENTA", "SESENTA", "SETENTA", "OCHENTA",
                                          "NOVENTA"};
    static const char* const centenas[] = {"", "CIENTO", "DOSCIENTOS", "TRESCIENTOS", "CUATROCIENTOS", "QUINIENTOS",
                                           "SEISCIENTOS", "SETECIENTOS", "OCHOCIENTOS", "NOVECIENTOS"};
    // Exactly 100 is CIEN, while 101 to 199 start with CIENTO from the table, so this test must
    // come first. It also yields CIEN MIL for 100000.
    if (n == 100) return "CIEN";
    std::string out;
    if (n >= 100) out = centenas[n / 100];
    const int resto = n % 100;
    if (resto == 0) return out;
    if (!out.empty()) out += ' ';
    if (resto < 30) return out + unidades[resto];
    out += decenas[resto / 10];
    if (resto % 10) out += std::string(" Y ") + unidades[resto % 10];
    return out;
}

// Expects n not to be negative. 2001045 splits into 2, 1 and 45 and gives "DOS MILLONES MIL
// CUARENTA Y CINCO".
std::string inteiroEs(long long n)
{
    if (n == 0) return "CERO";
    std::string out;
    auto junta = [&](const std::string& s) {
        if (s.empty()) return;
        if (!out.empty()) out += ' ';
        out += s;
    };
    const long long milhoes = n / 1000000;
    const long long milhares = (n / 1000) % 1000;
    const int resto = int(n % 1000);
    // One million takes the singular. Larger counts are spelled by recursion, so 1000000000
    // becomes "MIL MILLONES".
    if (milhoes == 1) junta("UN MILLON");
    else if (milhoes > 1) junta(inteiroEs(milhoes) + " MILLONES");
    if (milhares == 1) junta("MIL");
    else if (milhares > 1) junta(centenasEs(int(milhares)) + " MIL");
    junta(centenasEs(resto));
    return out;
}

// ---- English ----

std::string centenasEn(int n)
{
    static const char* const unidades[] = {"", "ONE", "TWO", "THREE", "FOUR", "FIVE", "SIX", "SEVEN", "EIGHT", "NINE",
                                           "TEN", "ELEVEN", "TWELVE", "THIRTEEN", "FOURTEEN", "FIFTEEN", "SIXTEEN",
                                           "SEVENTEEN", "EIGHTEEN", "NINETEEN"};
    static const char* const decenas[] = {"", "", "TWENTY", "THIRTY", "FORTY", "FIFTY", "SIXTY", "SEVENTY", "EIGHTY", "NINETY"};
    std::string out;
    if (n >= 100) out = std::string(unidades[n / 100]) + " HUNDRED";
    const int resto = n % 100;
    if (resto == 0) return out;
    // AND appears only between the hundreds and a rest: 342 is "THREE HUNDRED AND FORTY-TWO", 42
    // just "FORTY-TWO".
    if (!out.empty()) out += " AND ";
    if (resto < 20) return out + unidades[resto];
    out += decenas[resto / 10];
    if (resto % 10) out += std::string("-") + unidades[resto % 10];
    return out;
}

std::string inteiroEn(long long n)
{
    if (n == 0) return "ZERO";
    std::string out;
    auto junta = [&](const std::string& s) {
        if (s.empty()) return;
        if (!out.empty()) out += ' ';
        out += s;
    };
    const long long milhoes = n / 1000000;
    const long long milhares = (n / 1000) % 1000;
    // Recursion spells the count of millions, so 1000000000 reads "ONE THOUSAND MILLION".
    if (milhoes) junta(inteiroEn(milhoes) + " MILLION");
    if (milhares) junta(centenasEn(int(milhares)) + " THOUSAND");
    junta(centenasEn(int(n % 1000)));
    return out;
}

// The index's currency name (its description), empty when none.
std::string moeda(RoutineContext& ctx, const Value& indice)
{
    if (indice.isNull()) return {};
    const Value d = ctx.connection.scalar("SELECT DESCRICAO FROM KALVO_FIN.INDICE WHERE CODIGO_INDICE = :1", {indice});
    return d.isNull() ? std::string() : d.asText();
}

// "<words> <currency> CON 50/100" (Spanish) or "<words> <currency> AND 50/100" (English).
Value porExtenso(RoutineContext& ctx, const std::vector<Value>& args, bool espanhol)
{
    if (args[0].isNull()) return Value();
    // The sign is dropped: -5 and 5 give the same words.
    const double valor = std::fabs(args[0].asReal());
    long long inteiro = (long long)std::floor(valor);
    int centavos = int(std::lround((valor - double(inteiro)) * 100));
    // Rounding can reach a full unit: 1.999 splits into 1 and 100 hundredths, which must carry
    // over to 2 and 00/100.
    if (centavos == 100) {
        ++inteiro;
        centavos = 0;
    }
    std::string out = espanhol ? inteiroEs(inteiro) : inteiroEn(inteiro);
    const std::string m = moeda(ctx, args.size() > 1 ? args[1] : Value());
    if (!m.empty()) out += ' ' + m;
    char cent[16];
    std::snprintf(cent, sizeof cent, "%02d/100", centavos);
    // Without a currency, 1234.5 gives "MIL DOSCIENTOS TREINTA Y CUATRO CON 50/100".
    out += (espanhol ? " CON " : " AND ") + std::string(cent);
    return Value(out);
}

} // namespace

void registerInvoiceLayoutRoutines()
{
    auto& reg = engine::Registry::instance();
    reg.addFunction("KALVO.EXTENSO_ESPANHOL", [](RoutineContext& ctx, const std::vector<Value>& args) {
        return porExtenso(ctx, args, true);
    }, 1, 2);
    reg.addFunction("KALVO.EXTENSO_INGLES", [](RoutineContext& ctx, const std::vector<Value>& args) {
        return porExtenso(ctx, args, false);
    }, 1, 2);
    // The numbers of the payable titles of a retention voucher, in number order, comma-separated.
    reg.addFunction("KALVO_FIS.PKG_COMPROVANTE_RETENCAO_IVA.RETORNA_TITULOS_COMPROVANTE",
                    [](RoutineContext& ctx, const std::vector<Value>& args) {
        if (args[0].isNull()) return Value();
        auto st = ctx.connection.prepare("SELECT NUMERO_TITULO FROM KALVO_FIN.TITULO_PAGAR "
                                         "WHERE ID_RELACIONAMENTO_RETENCAO_IVA = :1 ORDER BY NUMERO_TITULO");
        st->bind(0, args[0]);
        std::string out;
        while (st->next()) {
            // A title without a number is skipped, so the list gets no empty entry.
            if (st->columnIsNull(0)) continue;
            if (!out.empty()) out += ", ";
            out += std::string(st->columnText(0));
        }
        // No numbered title gives null, not an empty text.
        return out.empty() ? Value() : Value(out);
    }, 1, 1);
}

} // namespace erpdb
