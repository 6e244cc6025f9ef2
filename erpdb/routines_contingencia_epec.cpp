// Stand-ins of the invoice packages' regeneration of an NF-e from its source document: the
// invoice's header and each of its items. They record their calls in the NF-e send's record
// (after the replication switches around them) and can be told to fail one call.
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"

namespace erpdb {

void registerEpecContingencyRoutines();
void recordNfeSendCall(const std::string& chamada);
// The call that fails from now on ("gerar_nfe(<sequencial>|<origem>|<flag>)" or
// "gerar_item_nfe(<item>|<origem>|<flag>)"), with ORA-20071; empty: none fails.
void failNfeRegenerationCall(const std::string& chamada);

namespace {

using engine::ParamMode;
using engine::RoutineContext;
using engine::Value;

std::mutex travaEpec;
std::string falha;

std::string textoEpec(const Value& v) { return v.isNull() ? std::string("null") : v.asText(); }

void chamar(const char* nome, const std::vector<Value>& args)
{
    const std::string chamada = std::string(nome) + "(" + textoEpec(args[0]) + "|" + textoEpec(args[1]) + "|" + textoEpec(args[2]) + ")";
    recordNfeSendCall(chamada);
    std::string falhando;
    {
        std::lock_guard<std::mutex> l(travaEpec);
        falhando = falha;
    }
    if (!falhando.empty() && falhando == chamada) engine::raiseApplicationError(20071, "Falha ao gerar " + chamada);
}

} // namespace

void failNfeRegenerationCall(const std::string& chamada)
{
    std::lock_guard<std::mutex> l(travaEpec);
    falha = chamada;
}

void registerEpecContingencyRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();
        // (source document, origin, flag): the invoice's header made again from its source.
        reg.addProcedure("KALVO_NFE.PKG_NOTA_FISCAL.GERAR_NFE",
                         [](RoutineContext&, std::vector<Value>& args) { chamar("gerar_nfe", args); },
                         {ParamMode::In, ParamMode::In, ParamMode::In});
        // (source item, origin, flag): one item of the invoice made again from its source.
        reg.addProcedure("KALVO_NFE.PKG_ITEM_NOTA.GERAR_ITEM_NFE",
                         [](RoutineContext&, std::vector<Value>& args) { chamar("gerar_item_nfe", args); },
                         {ParamMode::In, ParamMode::In, ParamMode::In});
    });
}

} // namespace erpdb
