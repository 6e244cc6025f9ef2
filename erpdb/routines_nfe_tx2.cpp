// Stand-ins of the database routines the NF-e TX2 builder calls: the technical-note dates, the
// GTIN check, the state of a trailer plate, the early-slaughter map number of a settlement and
// the carrier rule of an invoice (which records its calls and can be told to fail).
#include <atomic>
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"

namespace erpdb {

void registerNfeTx2Routines();
long long carrierRuleCalls();
double lastCarrierRuleInvoice();
void failCarrierRule(bool fail);

namespace {

using engine::ParamMode;
using engine::RoutineContext;
using engine::Value;

std::atomic<long long> chamadasRegra{0};
std::atomic<double> ultimaNotaRegra{0};
std::atomic<bool> regraFalha{false};

// GTIN check digit: weights 3 and 1 from the right, the last digit excluded.
bool gtinValido(const std::string& codigo)
{
    if (codigo.size() < 8) return false;
    int soma = 0;
    for (size_t i = 0; i + 1 < codigo.size(); ++i) {
        char c = codigo[codigo.size() - 2 - i];
        if (c < '0' || c > '9') return false;
        soma += (c - '0') * (i % 2 == 0 ? 3 : 1);
    }
    char dv = codigo.back();
    return dv >= '0' && dv <= '9' && (10 - soma % 10) % 10 == dv - '0';
}

} // namespace

long long carrierRuleCalls() { return chamadasRegra.load(); }
double lastCarrierRuleInvoice() { return ultimaNotaRegra.load(); }
void failCarrierRule(bool fail) { regraFalha = fail; }

void registerNfeTx2Routines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();

        // (note, company, model, version, environment letter) -> the date from which the note's
        // version applies; null when the note has no date for that model and environment.
        reg.addFunction("KALVO_PDV.DATAVIGENCIANOTATECNICA", [](RoutineContext& ctx, const std::vector<Value>& args) {
            if (args[0].isNull() || args[3].isNull()) return Value();
            std::string modelo = args[2].isNull() ? std::string("55") : args[2].asText();
            std::string ambiente = args[4].isNull() ? std::string("P") : args[4].asText().substr(0, 1);
            return ctx.connection.scalar(
                "SELECT MAX(DATA_VIGENCIA) FROM KALVO_PDV.VIGENCIA_NOTA_TECNICA WHERE NOTA_TECNICA = :nota "
                "AND VERSAO = :versao AND MODELO = :modelo AND AMBIENTE = :ambiente",
                {args[0], Value(args[3].asReal()), Value(modelo), Value(ambiente)});
        }, 5, 5);

        // (code, kind) -> 1 when the code is a GTIN of that many digits ("14") with a right
        // check digit, else 0.
        reg.addFunction("KALVO.VALIDA_GTIN", [](RoutineContext&, const std::vector<Value>& args) {
            if (args[0].isNull()) return Value(std::int64_t(0));
            std::string codigo = args[0].asText();
            if (args.size() > 1 && !args[1].isNull() && codigo.size() != size_t(args[1].asInteger()))
                return Value(std::int64_t(0));
            return Value(std::int64_t(gtinValido(codigo) ? 1 : 0));
        }, 1, 2);

        // (plate) -> the state of the fleet equipment with that plate, null when none.
        reg.addFunction("KALVO_FRO.PKG_EQUIPAMENTO.UF_PLACA", [](RoutineContext& ctx, const std::vector<Value>& args) {
            if (args[0].isNull()) return Value();
            return ctx.connection.scalar(
                "SELECT MAX(UF_PLACA) FROM KALVO_FRO.EQUIPAMENTO "
                "WHERE REPLACE(REPLACE(UPPER(PLACA), '-', ''), ' ', '') = UPPER(:placa)", {args[0]});
        }, 1, 1);

        // (entry) -> the early-slaughter incentive map number of the entry's settlement.
        reg.addFunction("KALVO_PEC.PKG_ACERTO.NUMERO_MAPA_INCENTIVO_PRECOCE", [](RoutineContext& ctx, const std::vector<Value>& args) {
            if (args[0].isNull()) return Value();
            return ctx.connection.scalar(
                "SELECT MAX(A.NUMERO_MAPA_PRECOCE) FROM KALVO_PEC.ACERTO A, KALVO_PEC.ACERTO_NOTA_FISCAL AN "
                "WHERE AN.ID_ACERTO = A.ID_ACERTO AND AN.SEQUENCIAL_NOTA_ENTRADA = :entrada",
                {Value(args[0].asReal())});
        }, 1, 1);

        // (invoice) -> checks the carrier rules of the invoice; records the call.
        reg.addProcedure("KALVO_NFE.PKG_NOTA_FISCAL.VALIDAREGRATRANSPORTADORA", [](RoutineContext&, std::vector<Value>& args) {
            ++chamadasRegra;
            ultimaNotaRegra = args.empty() || args[0].isNull() ? 0.0 : args[0].asReal();
            if (regraFalha) engine::raiseApplicationError(20050, "Transportadora não permitida para a operação.");
        }, {ParamMode::In});
    });
}

} // namespace erpdb
