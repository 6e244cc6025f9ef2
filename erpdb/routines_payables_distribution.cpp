// Stand-ins of the database routines the cost distribution of a payable title calls: the rows
// taken from the incoming invoice's distribution, the rows of a distribution table and the
// account a commitment posts to.
#include <cmath>
#include <cstdint>
#include <vector>
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"

namespace erpdb {

void registerPayablesDistributionRoutines();

namespace {

using engine::ParamMode;
using engine::RoutineContext;
using engine::Value;

// Amounts are split in whole cents.
std::int64_t centavos(double v) { return std::llround(v * 100.0); }
Value reais(std::int64_t c) { return Value(double(c) / 100.0); }

// The title's value less what its rows already hold, in cents.
std::int64_t saldoTitulo(engine::Connection& c, const Value& titulo)
{
    const double valor = c.scalar("SELECT NVL(VALOR, 0) FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :t", {titulo}).asReal();
    const double feito = c.scalar("SELECT NVL(SUM(VALOR), 0) FROM KALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :t", {titulo}).asReal();
    return centavos(valor) - centavos(feito);
}

struct Parte {
    Value empenho, objeto;
    double peso;
};

// One row per share, in the order given; each share its part of `total` by its weight over
// `pesoTotal`, the last one the rounding.
void insereRateio(engine::Connection& c, const Value& titulo, const std::vector<Parte>& partes, std::int64_t total,
                  double pesoTotal, const char* origem)
{
    std::int64_t resto = total;
    for (size_t i = 0; i < partes.size(); ++i) {
        const std::int64_t parte =
            i + 1 == partes.size() ? resto : std::llround(double(total) * partes[i].peso / pesoTotal);
        resto -= parte;
        const Value id = c.scalar("SELECT KALVO_FIN.SQ_CUSTO_TITULO_PAGAR.NEXTVAL FROM DUAL", {});
        c.execute("INSERT INTO KALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO, "
                  "CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES (:id, :t, :e, :o, :v, :origem)",
                  {id, titulo, partes[i].empenho, partes[i].objeto, reais(parte), Value(origem)});
    }
}

} // namespace

void registerPayablesDistributionRoutines()
{
    auto& reg = engine::Registry::instance();

    // gera_custo_titulo_pagar(p_sequencial_nota_entrada, p_sequencial_titulo_pagar, p_data_vencimento):
    // the title's rows of origin "A" are made again from the invoice's distribution, each row its
    // share of the title's value (the last one the rounding). An invoice without a distribution
    // leaves the title's rows as they are.
    reg.addProcedure("KALVO_MAT.PKG_NOTA_ENTRADA_CUSTO.GERA_CUSTO_TITULO_PAGAR", [](RoutineContext& ctx, std::vector<Value>& args) {
        engine::Connection& c = ctx.connection;
        if (args.size() < 2 || args[0].isNull() || args[1].isNull())
            engine::raiseApplicationError(20001, "Nota de entrada e título devem ser informados.");
        const Value nota(args[0].asReal()), titulo(args[1].asReal());
        std::vector<Parte> partes;
        double pesoTotal = 0;
        auto st = c.prepare("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, NVL(VALOR, 0) FROM KALVO_MAT.NOTA_ENTRADA_CUSTO "
                            "WHERE SEQUENCIAL_NOTA_ENTRADA = :n AND NVL(VALOR, 0) > 0 ORDER BY ID_NOTA_ENTRADA_CUSTO");
        st->bind("n", nota);
        while (st->next()) {
            partes.push_back({st->column(0), st->column(1), st->column(2).asReal()});
            pesoTotal += partes.back().peso;
        }
        if (partes.empty() || pesoTotal <= 0) return;
        c.execute("DELETE FROM KALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :t AND ORIGEM = 'A'", {titulo});
        const std::int64_t saldo = saldoTitulo(c, titulo);
        if (saldo <= 0) return;
        insereRateio(c, titulo, partes, saldo, pesoTotal, "A");
    }, {ParamMode::In, ParamMode::In, ParamMode::In});

    // incluir_custo_titulo_pagar(p_id_tabela_rateio, p_sequencial_titulo_pagar): one row of
    // origin "T" per share of the table, of what the title has not distributed yet. An unknown
    // table or one without shares raises.
    reg.addProcedure("KALVO_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_CUSTO_TITULO_PAGAR", [](RoutineContext& ctx, std::vector<Value>& args) {
        engine::Connection& c = ctx.connection;
        if (args.size() < 2 || args[0].isNull() || args[1].isNull())
            engine::raiseApplicationError(20001, "Tabela de rateio e título devem ser informados.");
        const Value tabela(args[0].asReal()), titulo(args[1].asReal());
        std::vector<Parte> partes;
        auto st = c.prepare("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, NVL(PERCENTUAL, 0) FROM KALVO_GER.TABELA_RATEIO_ITEM "
                            "WHERE ID_TABELA_RATEIO = :t ORDER BY ID_TABELA_RATEIO_ITEM");
        st->bind("t", tabela);
        while (st->next()) partes.push_back({st->column(0), st->column(1), st->column(2).asReal()});
        if (partes.empty()) engine::raiseApplicationError(20002, "Tabela de rateio sem itens.");
        const std::int64_t saldo = saldoTitulo(c, titulo);
        if (saldo <= 0) return;
        insereRateio(c, titulo, partes, saldo, 100.0, "T");
    }, {ParamMode::In, ParamMode::In});

    // procura_conta_empenho(codigo_empenho, codigo_empresa, codigo_objeto_custo): the code
    // (CONTA) of the account the commitment posts to for the company and cost object, else of
    // the commitment's own account, else of the company's account whose code is the commitment's;
    // null when there is none.
    reg.addFunction("KALVO_FIN.PROCURA_CONTA_EMPENHO", [](RoutineContext& ctx, const std::vector<Value>& args) {
        engine::Connection& c = ctx.connection;
        if (args.empty() || args[0].isNull()) return Value();
        const Value empenho(args[0].asText());
        const Value empresa = args.size() > 1 && !args[1].isNull() ? Value(args[1].asReal()) : Value();
        const Value objeto = args.size() > 2 && !args[2].isNull() ? Value(args[2].asReal()) : Value();
        Value conta = c.scalar("SELECT MIN(C.CONTA) FROM KALVO_GER.EMPENHO_CONTA EC, KALVO_FIS.CONTA_CONTABIL C "
                               "WHERE EC.CODIGO_EMPENHO = :e AND EC.CODIGO_EMPRESA = :emp AND EC.CODIGO_OBJETO_CUSTO = :o "
                               "AND C.CODIGO_CONTA_CONTABIL = EC.CODIGO_CONTA_CONTABIL",
                               {empenho, empresa, objeto});
        if (conta.isNull())
            conta = c.scalar("SELECT MIN(C.CONTA) FROM KALVO_GER.EMPENHO E, KALVO_FIS.CONTA_CONTABIL C "
                             "WHERE E.CODIGO_EMPENHO = :e AND C.CODIGO_CONTA_CONTABIL = E.CODIGO_CONTA_CONTABIL", {empenho});
        if (conta.isNull())
            conta = c.scalar("SELECT MIN(C.CONTA) FROM KALVO_FIS.CONTA_CONTABIL C WHERE C.CONTA = :e AND C.CODIGO_EMPRESA = :emp",
                             {empenho, empresa});
        return conta;
    }, 3, 3);
}

} // namespace erpdb
