// Stand-ins of the routines the incoming-invoice screens call: situation and emission-mode texts,
// the situation captions and colours of the list boxes, the invoice update package and the
// chart-of-accounts child test.
#include <atomic>
#include <cmath>
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"

namespace erpdb {

void registerInvoiceRoutines();
long long itemApportionmentCalls();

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

// The situation of an electronic fiscal document as the e-document manager names it; empty for
// a letter that is not one.
std::string descricaoSituacaoDocumento(const std::string& letra)
{
    static const std::pair<const char*, const char*> nomes[] = {
        {"D", "Digitação"}, {"P", "Processamento"}, {"A", "Autorizada"}, {"C", "Cancelada"},
        {"G", "Denegada"}, {"E", "Encerrada"}, {"B", "Não Transmitida"}, {"X", "Consumo Indevido"}};
    for (const auto& [l, nome] : nomes)
        if (letra == l) return nome;
    return {};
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

// How many times the item apportionment has run in this process.
std::atomic<long long> rateios{0};

} // namespace

long long itemApportionmentCalls() { return rateios.load(); }

void registerInvoiceRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();

        // (situacao[, tipo]): with a type, the list's name of an issued NF-e ("NF") or of an
        // incoming invoice ("NE"); without one, the e-document manager's name of the situation.
        reg.addFunction("KALVO_NFE.DESCRICAO_SITUACAO", [](RoutineContext&, const std::vector<Value>& args) {
            std::string letra = args[0].isNull() ? std::string() : args[0].asText();
            if (args.size() < 2) return Value(descricaoSituacaoDocumento(letra));
            std::string tipo = !args[1].isNull() ? args[1].asText() : std::string("NE");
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

        // Whether the invoice open in this session is a supply invoice (1) or not (0); the
        // item triggers of the ERP read it. GET_NOTA_SUPRIMENTO reads it back (0 when unset).
        reg.addProcedure("KALVO_MAT.PKG_NOTA_ENTRADA.SET_NOTA_SUPRIMENTO", [](RoutineContext& ctx, std::vector<Value>& args) {
            ctx.connection.session().vars["KALVO_MAT.PKG_NOTA_ENTRADA.NOTA_SUPRIMENTO"] =
                Value(args.empty() || args[0].isNull() ? std::int64_t(0) : args[0].asInteger());
        }, {ParamMode::In});
        reg.addFunction("KALVO_MAT.PKG_NOTA_ENTRADA.GET_NOTA_SUPRIMENTO", [](RoutineContext& ctx, const std::vector<Value>&) {
            auto& vars = ctx.connection.session().vars;
            auto it = vars.find("KALVO_MAT.PKG_NOTA_ENTRADA.NOTA_SUPRIMENTO");
            return it == vars.end() ? Value(std::int64_t(0)) : it->second;
        }, 0, 0);

        // Checks the invoice's taxes against its items after a tax row changed; the stand-in
        // only requires the invoice to exist.
        reg.addProcedure("KALVO_MAT.PKG_NOTA_ENTRADA.VALIDAR_NOTA_IMPOSTO", [](RoutineContext& ctx, std::vector<Value>& args) {
            if (args.empty() || args[0].isNull())
                engine::raiseApplicationError(20001, "Nota de entrada não informada.");
            Value n = ctx.connection.scalar("SELECT COUNT(*) FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :seq",
                                            {Value(args[0].asReal())});
            if (n.asInteger() == 0) engine::raiseApplicationError(20002, "Nota de entrada não encontrada.");
        }, {ParamMode::In});

        // Apportions the invoice's discount over its material items by their value (the last
        // item takes the rounding remainder) and clears their manual-tax marks, as the ERP's
        // tax recalculation does; each run is counted.
        reg.addProcedure("KALVO_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_RATEIO_ITENS", [](RoutineContext& ctx, std::vector<Value>& args) {
            if (args.empty() || args[0].isNull())
                engine::raiseApplicationError(20001, "Nota de entrada não informada.");
            ++rateios;
            const Value seq(args[0].asReal());
            engine::Connection& c = ctx.connection;
            const Value desconto = c.scalar("SELECT NVL(DESCONTOS, 0) FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :seq", {seq});
            const Value total = c.scalar("SELECT NVL(SUM(VALOR_TOTAL), 0) FROM KALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :seq", {seq});
            const double d = desconto.isNull() ? 0.0 : desconto.asReal();
            const double t = total.isNull() ? 0.0 : total.asReal();
            auto st = c.prepare("SELECT SEQUENCIAL_ITEM_ENTRADA, NVL(VALOR_TOTAL, 0) FROM KALVO_MAT.ITEM_ENTRADA "
                                "WHERE SEQUENCIAL_NOTA_ENTRADA = :seq ORDER BY SEQUENCIAL_ITEM_ENTRADA");
            st->bind("seq", seq);
            std::vector<std::pair<double, double>> itens;
            while (st->next()) itens.emplace_back(st->column(0).asReal(), st->column(1).asReal());
            double resto = d;
            for (size_t i = 0; i < itens.size(); ++i) {
                double parte = i + 1 == itens.size() ? resto : (t > 0 ? std::round(d * itens[i].second / t * 100.0) / 100.0 : 0.0);
                resto -= parte;
                c.execute("UPDATE KALVO_MAT.ITEM_ENTRADA SET VALOR_DESCONTO = :v, TRIBUTACAO_ALTERADA_MANUAL = NULL "
                          "WHERE SEQUENCIAL_ITEM_ENTRADA = :i", {Value(std::round(parte * 100.0) / 100.0), Value(itens[i].first)});
            }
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
