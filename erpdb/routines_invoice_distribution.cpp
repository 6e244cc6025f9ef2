// Stand-in of the distribution-table package the invoice detail calls: the invoice's remainder
// split over the table's commitments and cost objects by their percentages.
#include <cmath>
#include <vector>
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"

namespace erpdb {

void registerInvoiceDistributionRoutines();

namespace {

using engine::ParamMode;
using engine::RoutineContext;
using engine::Value;

double centavos(double v) { return std::round(v * 100.0) / 100.0; }

} // namespace

void registerInvoiceDistributionRoutines()
{
    auto& reg = engine::Registry::instance();

    // incluir_nota_entrada_custo(p_id_tabela_rateio, p_sequencial_nota_entrada): one row of origin
    // "T" per share of the table, of what the invoice has not distributed yet; the last share takes
    // the rounding. An unknown table or one without shares raises.
    reg.addProcedure("KALVO_GER.PKG_TABELA_RATEIO_ITEM.INCLUIR_NOTA_ENTRADA_CUSTO", [](RoutineContext& ctx, std::vector<Value>& args) {
        engine::Connection& c = ctx.connection;
        if (args.size() < 2 || args[0].isNull() || args[1].isNull())
            engine::raiseApplicationError(20001, "Tabela de rateio e nota de entrada devem ser informadas.");
        const Value tabela(args[0].asReal()), nota(args[1].asReal());
        struct Parte {
            Value empenho, objeto;
            double percentual;
        };
        std::vector<Parte> partes;
        auto st = c.prepare("SELECT CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO, NVL(PERCENTUAL, 0) FROM KALVO_GER.TABELA_RATEIO_ITEM "
                            "WHERE ID_TABELA_RATEIO = :t ORDER BY ID_TABELA_RATEIO_ITEM");
        st->bind("t", tabela);
        while (st->next()) partes.push_back({st->column(0), st->column(1), st->column(2).asReal()});
        if (partes.empty()) engine::raiseApplicationError(20002, "Tabela de rateio sem itens.");
        const double total = c.scalar("SELECT NVL(VALOR_TOTAL, 0) FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :n", {nota}).asReal();
        const double feito = c.scalar("SELECT NVL(SUM(VALOR), 0) FROM KALVO_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = :n", {nota}).asReal();
        const double saldo = centavos(total - feito);
        if (saldo <= 0) return;
        double resto = saldo;
        for (size_t i = 0; i < partes.size(); ++i) {
            const double valor = i + 1 == partes.size() ? centavos(resto) : centavos(saldo * partes[i].percentual / 100.0);
            resto -= valor;
            const Value id = c.scalar("SELECT KALVO_MAT.SQ_NOTA_ENTRADA_CUSTO.NEXTVAL FROM DUAL", {});
            c.execute("INSERT INTO KALVO_MAT.NOTA_ENTRADA_CUSTO (ID_NOTA_ENTRADA_CUSTO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPENHO, "
                      "CODIGO_OBJETO_CUSTO, VALOR, ORIGEM) VALUES (:id, :n, :e, :o, :v, 'T')",
                      {id, nota, partes[i].empenho, partes[i].objeto, Value(valor)});
        }
    }, {ParamMode::In, ParamMode::In});
}

} // namespace erpdb
