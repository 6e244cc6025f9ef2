// Stand-ins of the item routines of incoming invoices: the digits of a code, the stock-unit
// conversion of a quantity and the tax generation that writes an invoice's generated tax rows
// (ORIGEM 'A') from its items.
#include <cmath>
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"

namespace erpdb {

void registerInvoiceItemRoutines();

namespace {

using engine::ParamMode;
using engine::RoutineContext;
using engine::Value;

double real(const Value& v) { return v.isNull() ? 0.0 : v.asReal(); }
double cents(double v) { return std::round(v * 100.0) / 100.0; }

Value notaInformada(const std::vector<Value>& args)
{
    if (args.empty() || args[0].isNull()) engine::raiseApplicationError(20001, "Nota de entrada não informada.");
    return Value(args[0].asReal());
}

// One generated tax row per tax, taxation type and CFOP, from a grouped select over the items
// (columns: CFOP, taxation type, base, rate, tax).
void gravaGrupos(engine::Connection& c, const Value& seq, int tipoImposto, const std::string& select)
{
    auto st = c.prepare(select);
    st->bind("seq", seq);
    struct Linha { Value cfop; double tipo, base, aliquota, imposto; };
    std::vector<Linha> linhas;
    while (st->next())
        linhas.push_back({st->column(0), real(st->column(1)), real(st->column(2)), real(st->column(3)), real(st->column(4))});
    for (const Linha& l : linhas) {
        if (l.base == 0 && l.imposto == 0) continue;
        const Value id = c.scalar("SELECT KALVO_MAT.SQ_TRIBUTACAO_ENTRADA.NEXTVAL FROM DUAL");
        c.execute("INSERT INTO KALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                  "CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, "
                  "IMPOSTO_CREDITADO, IMPOSTO_CALCULADO, REDUCAO_BASE_ICMS, ALIQUOTA_ICMS_CORRESP, ORIGEM, DESTACADO) "
                  "VALUES (:id, :seq, :imp, :trib, :cfop, :base, :aliq, :cred, :calc, 0, :aliq2, 'A', 1)",
                  {id, seq, Value(tipoImposto), Value(l.tipo == 0 ? 3.0 : l.tipo), l.cfop, Value(cents(l.base)),
                   Value(l.aliquota), Value(cents(l.imposto)), Value(cents(l.imposto)), Value(l.aliquota)});
    }
}

// A tax taxed when the item states its value, else "other", grouped by CFOP.
void gravaPorValor(engine::Connection& c, const Value& seq, int tipoImposto, const std::string& de,
                   const std::string& base, const std::string& aliquota, const std::string& valor)
{
    const std::string tipo = "CASE WHEN NVL(I." + valor + ", 0) > 0 THEN 1 ELSE 3 END";
    gravaGrupos(c, seq, tipoImposto,
                "SELECT I.CODIGO_NATUREZA_OPERACAO, " + tipo + ", SUM(" + base + "), MAX(NVL(I." + aliquota + ", 0)), SUM(NVL(I." +
                    valor + ", 0))" + de + " GROUP BY I.CODIGO_NATUREZA_OPERACAO, " + tipo);
}

void apagaGerados(engine::Connection& c, const Value& seq)
{
    c.execute("DELETE FROM KALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = :seq "
              "AND ORIGEM = 'A' AND CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4)", {seq});
}

// ICMS (with ST as its own taxation type 5), IPI, PIS and COFINS of the material items.
void geraDosItensDeMaterial(engine::Connection& c, const Value& seq)
{
    const std::string de =
        "  FROM KALVO_MAT.ITEM_ENTRADA I"
        "  LEFT JOIN KALVO_FIS.SITUACAO_TRIBUTARIA S ON S.CODIGO_SITUACAO_TRIBUTARIA = I.CODIGO_SITUACAO_TRIBUTARIA"
        " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :seq";
    gravaGrupos(c, seq, 1,
                "SELECT I.CODIGO_NATUREZA_OPERACAO, NVL(S.CODIGO_TIPO_TRIBUTACAO, 1), "
                "SUM(NVL(I.BASE_CALCULO_ICMS, I.VALOR_TOTAL)), MAX(NVL(I.ICMS, 0)), SUM(NVL(I.VALOR_ICMS_NFE, 0))" + de +
                " GROUP BY I.CODIGO_NATUREZA_OPERACAO, NVL(S.CODIGO_TIPO_TRIBUTACAO, 1)");
    gravaGrupos(c, seq, 1,
                "SELECT I.CODIGO_NATUREZA_OPERACAO, 5, SUM(NVL(I.BASE_CALCULO_ICMS_ST, 0)), MAX(NVL(I.ALIQUOTA_ICMS_ST, 0)), "
                "SUM(NVL(I.VALOR_ICMS_ST, 0))" + de + " AND NVL(I.VALOR_ICMS_ST, 0) > 0 GROUP BY I.CODIGO_NATUREZA_OPERACAO");
    gravaPorValor(c, seq, 2, de, "NVL(I.BASE_CALCULO_IPI, 0)", "IPI", "VALOR_IPI_NFE");
    gravaPorValor(c, seq, 3, de, "NVL(I.BASE_CALCULO_PIS, 0)", "ALIQUOTA_PIS", "VALOR_PIS");
    gravaPorValor(c, seq, 4, de, "NVL(I.BASE_CALCULO_COFINS, 0)", "ALIQUOTA_COFINS", "VALOR_COFINS");
}

// ICMS and IPI of the free-description items (loose cattle, services).
void geraDosItensDeDescricao(engine::Connection& c, const Value& seq)
{
    const std::string de =
        "  FROM KALVO_PEC.ITEM_DESCRICAO_NOTA I"
        "  LEFT JOIN KALVO_FIS.SITUACAO_TRIBUTARIA S ON S.CODIGO_SITUACAO_TRIBUTARIA = I.CODIGO_SITUACAO_TRIBUTARIA"
        " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :seq";
    const std::string total = "NVL(I.VALOR_TOTAL_ITEM, CASE WHEN I.CODIGO_UNIDADE_MEDIDA = 'KG' THEN I.VALOR_UNITARIO * I.PESO ELSE I.VALOR_UNITARIO * I.QUANTIDADE END)";
    gravaGrupos(c, seq, 1,
                "SELECT I.CODIGO_NATUREZA_OPERACAO, NVL(S.CODIGO_TIPO_TRIBUTACAO, 1), SUM(" + total + "), "
                "MAX(NVL(I.ALIQUOTA_ICMS, 0)), SUM(NVL(I.VALOR_ICMS_NFE, 0))" + de +
                " GROUP BY I.CODIGO_NATUREZA_OPERACAO, NVL(S.CODIGO_TIPO_TRIBUTACAO, 1)");
    gravaPorValor(c, seq, 2, de, total, "ALIQUOTA_IPI", "VALOR_IPI");
}

// ICMS (with ST) and IPI of the livestock-species items.
void geraDosItensDeEspecie(engine::Connection& c, const Value& seq)
{
    const std::string de =
        "  FROM KALVO_PEC.ITEM_ESPECIE_NOTA I"
        "  LEFT JOIN KALVO_FIS.SITUACAO_TRIBUTARIA S ON S.CODIGO_SITUACAO_TRIBUTARIA = I.CODIGO_SITUACAO_TRIBUTARIA"
        " WHERE I.SEQUENCIAL_NOTA_ENTRADA = :seq";
    gravaGrupos(c, seq, 1,
                "SELECT I.CODIGO_NATUREZA_OPERACAO, NVL(S.CODIGO_TIPO_TRIBUTACAO, 1), "
                "SUM(NVL(I.BASE_CALCULO_ICMS, NVL(I.VALOR_TOTAL, I.QUANTIDADE * I.VALOR_UNITARIO))), MAX(NVL(I.ALIQUOTA_ICMS, 0)), "
                "SUM(NVL(I.VALOR_ICMS_NFE, 0))" + de + " GROUP BY I.CODIGO_NATUREZA_OPERACAO, NVL(S.CODIGO_TIPO_TRIBUTACAO, 1)");
    gravaGrupos(c, seq, 1,
                "SELECT I.CODIGO_NATUREZA_OPERACAO, 5, SUM(NVL(I.BASE_CALCULO_ICMS_ST, 0)), MAX(NVL(I.ALIQUOTA_ICMS_ST, 0)), "
                "SUM(NVL(I.VALOR_ICMS_ST, 0))" + de + " AND NVL(I.VALOR_ICMS_ST, 0) > 0 GROUP BY I.CODIGO_NATUREZA_OPERACAO");
    gravaPorValor(c, seq, 2, de, "NVL(I.BASE_CALCULO_IPI, 0)", "ALIQUOTA_IPI_NFE", "VALOR_IPI_NFE");
}

} // namespace

void registerInvoiceItemRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();

        // The digits of a text ('3920.62.19' -> '39206219'); null stays null.
        reg.addFunction("KALVO.SO_NUMERO", [](RoutineContext&, const std::vector<Value>& args) {
            if (args.empty() || args[0].isNull()) return Value();
            std::string d;
            for (char ch : args[0].asText())
                if (ch >= '0' && ch <= '9') d += ch;
            return Value(d);
        }, 1, 1, true);

        // A quantity in the stock unit of the material (product). The stand-in has no unit
        // conversion table: every unit counts one to one.
        reg.addFunction("KALVO_MAT.PKG_CONTA_CORRENTE_ESTOQUE.QUANTIDADE_CONVERTIDA", [](RoutineContext&, const std::vector<Value>& args) {
            return args.size() > 1 ? args[1] : Value();
        }, 2, 3);
        reg.addFunction("KALVO_VEN.PKG_CONTA_CORRENTE_PRODUTO.QUANTIDADE_CONVERTIDA", [](RoutineContext&, const std::vector<Value>& args) {
            return args.size() > 1 ? args[1] : Value();
        }, 2, 2);

        // The invoice's generated tax rows from its material items.
        reg.addProcedure("KALVO_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_ITEM", [](RoutineContext& ctx, std::vector<Value>& args) {
            const Value seq = notaInformada(args);
            apagaGerados(ctx.connection, seq);
            geraDosItensDeMaterial(ctx.connection, seq);
        }, {ParamMode::In});
        // The same from every kind of item the invoice holds.
        reg.addProcedure("KALVO_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIBUTACAO_RESUMIDA", [](RoutineContext& ctx, std::vector<Value>& args) {
            const Value seq = notaInformada(args);
            apagaGerados(ctx.connection, seq);
            geraDosItensDeMaterial(ctx.connection, seq);
            geraDosItensDeDescricao(ctx.connection, seq);
            geraDosItensDeEspecie(ctx.connection, seq);
        }, {ParamMode::In});
        // The tax rows of a loose-cattle invoice from its free-description items.
        reg.addProcedure("KALVO_MAT.PKG_TRIBUTACAO_ENTRADA.GERA_TRIB_GADO_AVULSA", [](RoutineContext& ctx, std::vector<Value>& args) {
            const Value seq = notaInformada(args);
            apagaGerados(ctx.connection, seq);
            geraDosItensDeDescricao(ctx.connection, seq);
        }, {ParamMode::In, ParamMode::In});

        // The invoice's goods and total values from the items of its customer return, with the
        // return's freight and insurance.
        reg.addProcedure("KALVO_VEN.PKG_DEVOLUCAO_CLIENTE.ATUALIZAR_NOTA", [](RoutineContext& ctx, std::vector<Value>& args) {
            if (args.size() < 2 || args[0].isNull() || args[1].isNull())
                engine::raiseApplicationError(20001, "Devolução ou nota de entrada não informada.");
            engine::Connection& c = ctx.connection;
            const Value id(args[0].asReal()), seq(args[1].asReal());
            const double produtos = real(c.scalar(
                "SELECT NVL(SUM(CASE WHEN P.CODIGO_UNIDADE_MEDIDA = 'KG' AND NVL(I.PESO, 0) <> 0 THEN ROUND(I.VALOR_UNITARIO * I.PESO, 2) "
                "ELSE ROUND(I.VALOR_UNITARIO * I.QUANTIDADE, 2) END), 0) FROM KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM I "
                "INNER JOIN KALVO_VEN.DEVOLUCAO_CLIENTE_NOTA N ON N.ID_DEVOLUCAO_CLIENTE_NOTA = I.ID_DEVOLUCAO_CLIENTE_NOTA "
                "LEFT JOIN KALVO_VEN.PRODUTO P ON P.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO "
                "WHERE N.ID_DEVOLUCAO_CLIENTE = :id", {id}));
            const double adicionais = real(c.scalar(
                "SELECT NVL(VALOR_FRETE, 0) + NVL(VALOR_SEGURO, 0) FROM KALVO_VEN.DEVOLUCAO_CLIENTE WHERE ID_DEVOLUCAO_CLIENTE = :id", {id}));
            c.execute("UPDATE KALVO_MAT.NOTA_ENTRADA SET TOTAL_PRODUTOS = :p, VALOR_TOTAL = :t WHERE SEQUENCIAL_NOTA_ENTRADA = :seq",
                      {Value(cents(produtos)), Value(cents(produtos + adicionais)), seq});
        }, {ParamMode::In, ParamMode::In});
    });
}

} // namespace erpdb
