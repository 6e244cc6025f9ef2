// Stand-ins of the e-document functions of the database that the manager screens call.
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/registry.h"

namespace erpdb {

void registerEdocRoutines();

void registerEdocRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        using engine::RoutineContext;
        using engine::Value;
        auto& reg = engine::Registry::instance();

        // (situacao): the name of a fiscal document's situation letter; null for a letter the
        // database does not know.
        reg.addFunction("KALVO_NFE.DESCRICAO_SITUACAO", [](RoutineContext&, const std::vector<Value>& args) {
            if (args.empty() || args[0].isNull()) return Value();
            static const std::vector<std::pair<std::string, std::string>> nomes = {
                {"D", "Digitação"}, {"P", "Processamento"}, {"A", "Autorizada"}, {"C", "Cancelada"},
                {"G", "Denegada"}, {"E", "Encerrada"}, {"B", "Não Transmitida"},
                {"X", "Consumo Indevido"}, {"I", "Ignorada"}, {"R", "Registrada em Contingência"}};
            const std::string letra = args[0].asText();
            for (const auto& [l, nome] : nomes)
                if (l == letra) return Value(nome);
            return Value();
        }, 1, 1, true);
    });
}

} // namespace erpdb
