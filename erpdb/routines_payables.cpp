// Stand-ins of the payables functions the list and the detail call per title: the rate of an
// index on a date, the amounts settled, paid, open and updated of a title on a date (from its
// stored payments, invoice settlements and charges), a receivable's open value, the payee's
// description, a supplier's situation and the purchase orders of an invoice.
#include <sqlite3.h>
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "engine/registry.h"

namespace erpdb {

void registerPayablesRoutines();

namespace {

using engine::RoutineContext;
using engine::Value;

double round2(double v) { return std::round(v * 100.0) / 100.0; }

// What the database looks like now: a read repeated for the same arguments gives the same answer
// until this connection or any other one changes the database. Inside a transaction (which may
// still roll back) nothing is kept, and what was kept for a connection that is gone is never
// taken for another one opened in its place.
struct Versao {
    sqlite3* db = nullptr;
    std::int64_t alteracoes = -1;
    unsigned dados = 0;
    const engine::Connection* conexao = nullptr;
    std::weak_ptr<engine::Connection> viva;   // set on what is kept
    // Whether what was kept at this version still holds at `agora`.
    bool vale(const Versao& agora) const
    {
        return db && db == agora.db && alteracoes == agora.alteracoes && dados == agora.dados &&
               conexao == agora.conexao && !viva.expired();
    }
};
Versao versaoDe(engine::Connection& c)
{
    Versao v;
    if (!sqlite3_get_autocommit(c.handle())) return v;
    v.db = c.handle();
    v.alteracoes = sqlite3_total_changes64(v.db);
    sqlite3_file_control(v.db, "main", SQLITE_FCNTL_DATA_VERSION, &v.dados);
    v.conexao = &c;
    return v;
}
// The version `agora` of `c`, for what is kept now.
Versao guardada(const Versao& agora, engine::Connection& c)
{
    Versao v = agora;
    v.viva = engine::Connection::find(c.handle());
    return v;
}

// The rate of an index on a date: the latest one on or before it; 1 when there is none (the
// screens count a missing rate as 1). A list reads it several times per row: the last answer is
// kept for as long as the database is unchanged.
Value valorIndice(engine::Connection& c, const Value& indice, const Value& data)
{
    if (indice.isNull()) return Value(1.0);
    struct Ultima { Versao versao; double indice = 0, dia = 0; Value taxa; bool valida = false; };
    static thread_local Ultima ultima;
    const Versao agora = versaoDe(c);
    const double dia = data.isNull() ? 1e9 : std::floor(data.asReal());
    if (ultima.valida && ultima.versao.vale(agora) && ultima.indice == indice.asReal() && ultima.dia == dia) return ultima.taxa;
    Value v = c.scalar("SELECT VALOR FROM KALVO_FIN.COTACAO_INDICE WHERE CODIGO_INDICE = :indice "
                       "AND DATA = (SELECT MAX(DATA) FROM KALVO_FIN.COTACAO_INDICE WHERE CODIGO_INDICE = :indice "
                       "AND DATA <= :data)",
                       {Value(indice.asReal()), Value(dia)});
    ultima = {guardada(agora, c), indice.asReal(), dia, v.isNull() ? Value(1.0) : v, true};
    return ultima.taxa;
}

// What a title's amounts are computed from, read in one statement.
struct Titulo {
    bool existe = false;
    double valor = 0, abatimento = 0, multa = 0, moraDiaria = 0, valorJuros = 0, despesas = 0, taxaBoleto = 0,
           desconto = 0, descontoDiario = 0, jurosMulta = 0;
    bool baixado = false;                  // settled on or before the date
    bool temVencimento = false, temDataDesconto = false;
    double vencimento = 0, dataDesconto = 0;
    std::string tipoDesconto;
    double liquidado = 0;                  // principal settled up to the date
    double pago = 0;                       // paid up to the date, charges included
};

// The title's own columns a title's amounts are computed from, in this order.
const std::string kColunasTitulo =
    "T.VALOR, T.ABATIMENTO, T.MULTA, T.MORA_DIARIA, T.VALOR_JUROS, T.DESPESAS, T.TAXA_BOLETO, T.DESCONTO, "
    "T.DESCONTO_DIARIO, T.JUROS_MULTA, T.DATA_BAIXA, T.DATA_VENCIMENTO, T.DATA_DESCONTO, T.TIPO_DESCONTO";

// Those columns from column `c0` of a statement's row on; what is not settled is left as it is.
void leColunasTitulo(const engine::Statement& st, int c0, double dia, Titulo& t)
{
    auto n = [&](int i) { return st.columnIsNull(c0 + i) ? 0.0 : st.columnReal(c0 + i); };
    t.existe = true;
    t.valor = n(0);
    t.abatimento = n(1);
    t.multa = n(2);
    t.moraDiaria = n(3);
    t.valorJuros = n(4);
    t.despesas = n(5);
    t.taxaBoleto = n(6);
    t.desconto = n(7);
    t.descontoDiario = n(8);
    t.jurosMulta = n(9);
    t.baixado = !st.columnIsNull(c0 + 10) && std::floor(st.columnReal(c0 + 10)) <= dia;
    t.temVencimento = !st.columnIsNull(c0 + 11);
    t.vencimento = n(11);
    t.temDataDesconto = !st.columnIsNull(c0 + 12);
    t.dataDesconto = n(12);
    t.tipoDesconto = st.columnIsNull(c0 + 13) ? std::string() : std::string(st.columnText(c0 + 13));
}

Titulo leTituloDoBanco(engine::Connection& c, const Value& seq, double dia)
{
    Titulo t;
    static const std::string sql =
        "SELECT " + kColunasTitulo + ", "
        "NVL((SELECT SUM(P.VALOR) FROM KALVO_FIN.PAGAMENTO_TITULO P WHERE P.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR "
        "AND P.DATA <= :dia), 0) + NVL((SELECT SUM(PF.VALOR_BRUTO) FROM KALVO_FIN.PAGAMENTO_FATURA PF "
        "WHERE PF.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND PF.DATA <= :dia), 0), "
        "(SELECT SUM(P.VALOR + NVL(P.VALOR_JUROS, 0) + NVL(P.VALOR_MULTA, 0) - NVL(P.VALOR_DESCONTO, 0)) "
        "FROM KALVO_FIN.PAGAMENTO_TITULO P WHERE P.SEQUENCIAL_TITULO_PAGAR = T.SEQUENCIAL_TITULO_PAGAR AND P.DATA <= :dia) "
        "FROM KALVO_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR = :seq";
    auto st = c.prepare(sql);
    st->bind("dia", Value(dia));
    st->bind("seq", Value(seq.asReal()));
    if (!st->next()) return t;
    leColunasTitulo(*st, 0, dia, t);
    t.liquidado = st->columnIsNull(14) ? 0.0 : st->columnReal(14);
    t.pago = st->columnIsNull(15) ? 0.0 : st->columnReal(15);
    return t;
}

// The same for every title of a range of keys, in three statements: the titles, their payments
// and their invoice settlements up to the date, each summed per title. A key without a title
// gives a title that does not exist.
std::vector<Titulo> leFaixaDoBanco(engine::Connection& c, std::int64_t primeiro, std::int64_t ultimo, double dia)
{
    std::vector<Titulo> faixa(std::size_t(ultimo - primeiro + 1));
    // Each statement gives the title's key first; `ler` takes the rest of a row.
    auto percorre = [&](const std::string& sql, auto ler) {
        auto st = c.prepare(sql);
        st->bind("primeiro", Value(primeiro));
        st->bind("ultimo", Value(ultimo));
        if (st->paramIndex("dia") >= 0) st->bind("dia", Value(dia));
        while (st->next()) {
            if (st->columnIsNull(0)) continue;
            const double seq = st->columnReal(0);
            if (seq != std::floor(seq) || seq < double(primeiro) || seq > double(ultimo)) continue;
            ler(*st, faixa[std::size_t(std::int64_t(seq) - primeiro)]);
        }
    };
    static const std::string titulos = "SELECT T.SEQUENCIAL_TITULO_PAGAR, " + kColunasTitulo +
                                       " FROM KALVO_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR BETWEEN :primeiro AND :ultimo";
    percorre(titulos,
             [&](const engine::Statement& st, Titulo& t) { leColunasTitulo(st, 1, dia, t); });
    percorre("SELECT P.SEQUENCIAL_TITULO_PAGAR, SUM(P.VALOR), "
             "SUM(P.VALOR + NVL(P.VALOR_JUROS, 0) + NVL(P.VALOR_MULTA, 0) - NVL(P.VALOR_DESCONTO, 0)) "
             "FROM KALVO_FIN.PAGAMENTO_TITULO P WHERE P.SEQUENCIAL_TITULO_PAGAR BETWEEN :primeiro AND :ultimo "
             "AND P.DATA <= :dia GROUP BY P.SEQUENCIAL_TITULO_PAGAR",
             [](const engine::Statement& st, Titulo& t) {
                 if (!st.columnIsNull(1)) t.liquidado += st.columnReal(1);
                 if (!st.columnIsNull(2)) t.pago += st.columnReal(2);
             });
    percorre("SELECT PF.SEQUENCIAL_TITULO_PAGAR, SUM(PF.VALOR_BRUTO) FROM KALVO_FIN.PAGAMENTO_FATURA PF "
             "WHERE PF.SEQUENCIAL_TITULO_PAGAR BETWEEN :primeiro AND :ultimo AND PF.DATA <= :dia "
             "GROUP BY PF.SEQUENCIAL_TITULO_PAGAR",
             [](const engine::Statement& st, Titulo& t) {
                 if (!st.columnIsNull(1)) t.liquidado += st.columnReal(1);
             });
    for (Titulo& x : faixa)
        if (!x.existe) x = Titulo();
    return faixa;
}

// A list asks for several amounts of the same title in one row, and for the titles in the order
// of their keys when it reads them in its own order: the titles read are kept for as long as the
// database is unchanged. A title asked right after the range read before it reads the next
// range, twice as long each time (up to a limit); a title asked out of that order is read alone
// and starts again from a single title.
const Titulo& leTitulo(engine::Connection& c, const Value& seq, const Value& data)
{
    static const Titulo nenhum;
    if (seq.isNull()) return nenhum;
    constexpr std::int64_t kFaixaMaxima = 512;
    struct Lidos {
        Versao versao;
        double dia = 0;
        std::int64_t primeiro = 0;          // the key of faixa[0]
        std::vector<Titulo> faixa;          // consecutive keys
        std::int64_t passo = 1;             // the length of the next range read
        bool validos = false;
    };
    static thread_local Lidos lidos;
    const Versao agora = versaoDe(c);
    const double dia = data.isNull() ? 1e9 : std::floor(data.asReal());
    const double chave = seq.asReal();
    const bool inteira = chave == std::floor(chave) && std::fabs(chave) < 1e15;
    const bool mesmos = lidos.validos && lidos.versao.vale(agora) && lidos.dia == dia;
    const std::int64_t fim = lidos.primeiro + std::int64_t(lidos.faixa.size());   // one past the last key read
    if (mesmos && inteira) {
        const std::int64_t k = std::int64_t(chave);
        if (k >= lidos.primeiro && k < fim) return lidos.faixa[std::size_t(k - lidos.primeiro)];
    }
    if (!inteira || !agora.db) {
        // Not a key that ranges hold, or inside a transaction: read alone, kept for this call.
        lidos.validos = false;
        lidos.faixa.assign(1, leTituloDoBanco(c, seq, dia));
        return lidos.faixa.front();
    }
    const std::int64_t k = std::int64_t(chave);
    // Right after the range read last: the list walks the keys in order.
    const bool seguinte = mesmos && k >= fim && k < fim + std::max<std::int64_t>(lidos.passo, 64);
    lidos.passo = seguinte ? std::min(kFaixaMaxima, lidos.passo * 2) : 1;
    if (!mesmos) lidos.versao = guardada(agora, c);
    lidos.dia = dia;
    lidos.primeiro = k;
    if (lidos.passo == 1) {
        lidos.faixa.assign(1, leTituloDoBanco(c, seq, dia));
    } else {
        lidos.faixa = leFaixaDoBanco(c, k, k + lidos.passo - 1, dia);
    }
    lidos.validos = true;
    return lidos.faixa.front();
}

double aberto(const Titulo& t)
{
    if (!t.existe || t.baixado) return 0;
    return std::max(0.0, round2(t.valor - t.abatimento - t.liquidado));
}

// The open value with the charges of the date: fine, daily interest and interest once overdue;
// expenses and slip fee; the discount up to its limit date and the daily discount before the
// due date.
double atualizado(const Titulo& t, double dia)
{
    const double a = aberto(t);
    if (a <= 0) return 0;
    double v = a + t.despesas + t.taxaBoleto;
    const double atraso = t.temVencimento ? dia - std::floor(t.vencimento) : 0;
    if (atraso > 0) {
        v += t.multa > 0 ? t.multa : a * t.jurosMulta / 100.0;
        v += t.moraDiaria * atraso + t.valorJuros;
    } else {
        if (t.temDataDesconto && dia <= std::floor(t.dataDesconto))
            v -= t.tipoDesconto == "V" ? t.desconto : a * t.desconto / 100.0;
        if (atraso < 0) v -= t.descontoDiario * -atraso;
    }
    return std::max(0.0, round2(v));
}

double diaDe(const Value& data) { return data.isNull() ? 1e9 : std::floor(data.asReal()); }

} // namespace

void registerPayablesRoutines()
{
    static std::once_flag once;
    std::call_once(once, [] {
        auto& reg = engine::Registry::instance();

        // (index, date) -> the rate.
        reg.addFunction("KALVO_FIN.VALOR_INDICE", [](RoutineContext& ctx, const std::vector<Value>& a) {
            return valorIndice(ctx.connection, a[0], a.size() > 1 ? a[1] : Value());
        }, 1, 2);

        // (title, date, index) -> the principal settled up to the date.
        reg.addFunction("KALVO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO", [](RoutineContext& ctx, const std::vector<Value>& a) {
            const Titulo& t = leTitulo(ctx.connection, a[0], a.size() > 1 ? a[1] : Value());
            return t.existe ? Value(round2(t.liquidado)) : Value();
        }, 1, 3);
        // (title, date) -> paid up to the date, charges included.
        reg.addFunction("KALVO_FIN.PKG_TITULO_PAGAR.VALOR_PAGO", [](RoutineContext& ctx, const std::vector<Value>& a) {
            const Titulo& t = leTitulo(ctx.connection, a[0], a.size() > 1 ? a[1] : Value());
            return t.existe ? Value(round2(t.pago)) : Value();
        }, 1, 2);
        // (title, date) -> value less rebate less settled; 0 once settled.
        reg.addFunction("KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO", [](RoutineContext& ctx, const std::vector<Value>& a) {
            const Titulo& t = leTitulo(ctx.connection, a[0], a.size() > 1 ? a[1] : Value());
            return t.existe ? Value(aberto(t)) : Value();
        }, 1, 2);
        // (title, date) -> the open value with the charges and discounts of the date.
        reg.addFunction("KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO", [](RoutineContext& ctx, const std::vector<Value>& a) {
            const Value data = a.size() > 1 ? a[1] : Value();
            const Titulo& t = leTitulo(ctx.connection, a[0], data);
            return t.existe ? Value(atualizado(t, diaDe(data))) : Value();
        }, 1, 2);

        // (receivable, date) -> its value less what was received; 0 once settled.
        reg.addFunction("KALVO_FIN.PKG_TITULO_RECEBER.VALOR_ABERTO", [](RoutineContext& ctx, const std::vector<Value>& a) {
            if (a[0].isNull()) return Value();
            return ctx.connection.scalar(
                "SELECT CASE WHEN DATA_BAIXA IS NOT NULL THEN 0 ELSE NVL(VALOR, 0) - NVL(VALOR_RECEBIDO, 0) END "
                "FROM KALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = :seq", {Value(a[0].asReal())});
        }, 1, 2);

        // (title) -> who the title is paid to: the payee stored on it, else the favoured
        // supplier, else the supplier, else the customer.
        reg.addFunction("KALVO_FIN.DESCRICAO_TITULO", [](RoutineContext& ctx, const std::vector<Value>& a) {
            if (a[0].isNull()) return Value();
            return ctx.connection.scalar(
                "SELECT COALESCE(T.RAZAO_SOCIAL_FAVORECIDO, FV.RAZAO_SOCIAL, F.RAZAO_SOCIAL, C.RAZAO_SOCIAL) "
                "FROM KALVO_FIN.TITULO_PAGAR T "
                "LEFT JOIN KALVO_MAT.FORNECEDOR FV ON FV.CODIGO_FORNECEDOR = T.CODIGO_FAVORECIDO "
                "LEFT JOIN KALVO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = T.CODIGO_FORNECEDOR "
                "LEFT JOIN KALVO_FIN.CLIENTE C ON C.CODIGO_CLIENTE = T.CODIGO_CLIENTE "
                "WHERE T.SEQUENCIAL_TITULO_PAGAR = :seq", {Value(a[0].asReal())});
        }, 1, 1);

        // (supplier) -> its current situation letter (A active, I inactive, B blocked).
        reg.addFunction("KALVO_MAT.SITUACAO_FORNECEDOR", [](RoutineContext& ctx, const std::vector<Value>& a) {
            if (a[0].isNull()) return Value();
            return ctx.connection.scalar("SELECT NVL(SITUACAO, 'A') FROM KALVO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = :f",
                                         {Value(a[0].asReal())});
        }, 1, 1);

        // (invoice) -> the purchase orders it delivered, joined with commas.
        reg.addFunction("KALVO_MAT.PKG_ORDEM_COMPRA_ENTREGUE.CONCATENA_ORDEM_COMPRA",
            [](RoutineContext& ctx, const std::vector<Value>& a) {
                if (a[0].isNull()) return Value();
                auto st = ctx.connection.prepare("SELECT ID_ORDEM_COMPRA FROM KALVO_MAT.ORDEM_COMPRA_ENTREGUE "
                                                 "WHERE SEQUENCIAL_NOTA_ENTRADA = :nota ORDER BY ID_ORDEM_COMPRA");
                st->bind("nota", Value(a[0].asReal()));
                std::string out;
                while (st->next()) {
                    if (!out.empty()) out += ",";
                    out += st->column(0).asText();
                }
                return Value(out);
            }, 1, 1);

    });
}

} // namespace erpdb
