// Stand-ins of the routines the incoming-invoice screens call: situation and emission-mode texts,
// the situation captions and colours of the list boxes, the invoice update package and the
// chart-of-accounts child test.
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"

namespace erpdb {

void registerInvoiceRoutines();

namespace {

using engine::ParamMode;
using engine::RoutineContext;
using engine::Value;

// Text of a situation letter. 'NF' reads the NF-e's letters, 'NE' the invoice's.
std::string descricaoSituacao(const std::string& letra, const std::string& tipo)
{
    if (tipo == "NF") {
        if (letra == "A") return "AUTORIZADA";
        if (letra == "C") return "CANCELADA";
        if (letra == "R") return "DENEGADA";
        if (letra == "D") return "DIGITADA";
        if (letra == "T") return "TRANSMITIDA";
        if (letra == "I") return "INUTILIZADA";
        if (letra == "E") return "REJEITADA";
        return "DIGITADA";
    }
    if (letra == "A") return "ABERTA";
    if (letra == "D") return "DIVERGÊNCIAS";
    if (letra == "V") return "ADVERTÊNCIAS";
    if (letra == "C") return "CANCELADA";
    if (letra == "R") return "DENEGADA";
    return "FECHADA";
}

std::string descricaoFormaEmissao(long long forma)
{
    switch (forma) {
    case 1: return "NORMAL";
    case 2: return "CONTINGÊNCIA FS";
    case 3: return "CONTINGÊNCIA SCAN";
    case 4: return "CONTINGÊNCIA EPEC";
    case 5: return "CONTINGÊNCIA FS-DA";
    case 6: return "CONTINGÊNCIA SVC-AN";
    case 7: return "CONTINGÊNCIA SVC-RS";
    default: return "NORMAL";
    }
}

} // namespace

void registerInvoiceRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();

        reg.addFunction("KALVO_NFE.DESCRICAO_SITUACAO", [](RoutineContext&, const std::vector<Value>& args) {
            std::string letra = args[0].isNull() ? std::string() : args[0].asText();
            std::string tipo = args.size() > 1 && !args[1].isNull() ? args[1].asText() : std::string("NE");
            return Value(descricaoSituacao(letra, tipo));
        }, 1, 2, true);

        reg.addFunction("KALVO_NFE.DESCRICAO_FORMA_EMISSAO", [](RoutineContext&, const std::vector<Value>& args) {
            return Value(descricaoFormaEmissao(args[0].isNull() ? 1 : args[0].asInteger()));
        }, 1, 1, true);

        // The caption and the colour name every screen uses for the situation boxes:
        // SITUACAO comes in as a letter and goes out as its caption.
        reg.addProcedure("KALVO_NFE.DESCRICAO_SITUACAO_TELAS", [](RoutineContext&, std::vector<Value>& args) {
            std::string letra = args[0].isNull() ? std::string() : args[0].asText();
            std::string texto = "Fechadas", cor = "clGreen";
            if (letra == "C") { texto = "Canceladas"; cor = "clRed"; }
            else if (letra == "R") { texto = "Denegadas"; cor = "clPurple"; }
            else if (letra == "A") { texto = "Abertas"; cor = "clBlack"; }
            args[0] = Value(texto);
            if (args.size() > 1) args[1] = Value(cor);
        }, {ParamMode::InOut, ParamMode::Out});

        // Refreshes what the ERP derives from the invoice header; here it stamps the update.
        reg.addProcedure("KALVO_MAT.ATUALIZA_NOTA_ENTRADA", [](RoutineContext& ctx, std::vector<Value>& args) {
            if (args.empty() || args[0].isNull())
                engine::raiseApplicationError(20001, "Nota de entrada não informada.");
            ctx.connection.execute(
                "UPDATE KALVO_MAT.NOTA_ENTRADA SET DATA_ATUALIZACAO = SYSDATE "
                "WHERE SEQUENCIAL_NOTA_ENTRADA = :seq", {Value(args[0].asReal())});
        }, {ParamMode::In});

        // 1 when an account of the chart has child accounts (an account whose code begins
        // with its own followed by a separator), else 0.
        reg.addFunction("KALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS", [](RoutineContext& ctx, const std::vector<Value>& args) {
            if (args.empty() || args[0].isNull()) return Value(0);
            Value n = ctx.connection.scalar(
                "SELECT COUNT(*) FROM KALVO_FIS.CONTA_CONTABIL C, KALVO_FIS.CONTA_CONTABIL P "
                "WHERE P.CODIGO_CONTA_CONTABIL = :conta AND C.CODIGO_EMPRESA = P.CODIGO_EMPRESA "
                "AND C.CONTA LIKE P.CONTA || '.%'", {Value(args[0].asReal())});
            return Value(n.asInteger() > 0 ? 1 : 0);
        }, 1, 1);
    });
}

} // namespace erpdb
