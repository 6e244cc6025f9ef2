// Stand-ins of the database functions the e-document manager screen reads: the situation names
// of a CT-e and of an MDF-e, the date a technical note of the fiscal layout applies from, and
// the typeable line of an invoice's bank slip.
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/registry.h"

namespace erpdb {

void registerEdocScreenRoutines();

namespace {

std::string nomeSituacao(const std::string& letra)
{
    static const std::pair<const char*, const char*> nomes[] = {
        {"D", "Digitação"}, {"P", "Processamento"}, {"A", "Autorizado"}, {"C", "Cancelado"},
        {"G", "Denegado"}, {"E", "Encerrado"}, {"X", "Consumo Indevido"}};
    for (const auto& [l, nome] : nomes)
        if (letra == l) return nome;
    return {};
}

} // namespace

void registerEdocScreenRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::RoutineContext;
        using engine::Value;
        auto& reg = engine::Registry::instance();

        for (const char* nome : {"KALVO_FIS.PKG_CTE.DESCRICAO_SITUACAO", "KALVO_FIS.PKG_MDFE.DESCRICAO_SITUACAO"})
            reg.addFunction(nome, [](RoutineContext&, const std::vector<Value>& args) {
                return Value(nomeSituacao(args[0].isNull() ? std::string() : args[0].asText()));
            }, 1, 1, true);

        // The manifest's emission form and emitter type as the MDF-e list shows them.
        reg.addFunction("KALVO_FIS.PKG_MDFE.DESCRICAO_FORMA_EMISSAO", [](RoutineContext&, const std::vector<Value>& args) {
            const bool contingencia = !args[0].isNull() && args[0].asText() == "2";
            return Value(std::string(contingencia ? "CONTINGÊNCIA" : "NORMAL"));
        }, 1, 1, true);
        reg.addFunction("KALVO_FIS.PKG_MDFE.DESCRICAO_TIPO_EMITENTE", [](RoutineContext&, const std::vector<Value>& args) {
            const std::string tipo = args[0].isNull() ? std::string() : args[0].asText();
            if (tipo == "1") return Value(std::string("Prestador de Serviço"));
            if (tipo == "2") return Value(std::string("Carga Própria"));
            if (tipo == "3") return Value(std::string("CT-e Globalizado"));
            return Value(nullptr);
        }, 1, 1, true);

        // KALVO_PDV.DATAVIGENCIANOTATECNICA reads the notes' dates of KALVO_PDV.VIGENCIA_NOTA_TECNICA
        // (registered with the NF-e text's routines).

        // (id_nota_fiscal): the typeable line of the invoice's bank slip; none in the demo.
        reg.addFunction("KALVO_NFE.PKG_NOTA_FISCAL.LINHA_DIGITAVEL_NOTA", [](RoutineContext&, const std::vector<Value>&) {
            return Value(nullptr);
        }, 1, 1, true);
    });
}

} // namespace erpdb
