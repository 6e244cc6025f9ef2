// The payables functions the title list calls for every row: their answers on the edge cases of
// a title's amounts (payments before and after the date, settlements, charges of an overdue
// title, discounts, invoice settlements, no due date, unknown titles) and of an index's rate,
// called one at a time and read together in one list-shaped query.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "engine/connection.h"
#include "tests/support/CompanyDatabase.h"

namespace {

using engine::Value;

constexpr double kDia = 46000;   // the date the amounts are asked on

class PayablesRoutines : public ::testing::Test {
protected:
    void SetUp() override
    {
        conn = kalvotest::companyDatabase(true);
        // The titles of the cases: value, rebate, charges, discounts and due date each.
        struct Titulo {
            int seq;
            double valor;
            const char* extra;   // further columns, as "COLUMN = value" pairs of an UPDATE
        };
        const Titulo titulos[] = {
            {5001, 1000, "DATA_VENCIMENTO = 46010"},
            {5002, 1000, "DATA_VENCIMENTO = 46010, ABATIMENTO = 50"},
            {5003, 1000, "DATA_VENCIMENTO = 46010, DATA_BAIXA = 45999"},
            {5004, 1000, "DATA_VENCIMENTO = 46010, DATA_BAIXA = 46002"},
            {5005, 1000, "DATA_VENCIMENTO = 45990, MULTA = 20, MORA_DIARIA = 1.5, VALOR_JUROS = 7, DESPESAS = 3, TAXA_BOLETO = 2.5"},
            {5006, 1234.56, "DATA_VENCIMENTO = 45996, JUROS_MULTA = 2, MORA_DIARIA = 0.25"},
            {5007, 1000, "DATA_VENCIMENTO = 46004, DATA_DESCONTO = 46000, TIPO_DESCONTO = 'V', DESCONTO = 40, DESCONTO_DIARIO = 0.5"},
            {5008, 1000, "DATA_VENCIMENTO = 46004, DATA_DESCONTO = 46001, TIPO_DESCONTO = 'P', DESCONTO = 5, DESCONTO_DIARIO = 0.5"},
            {5009, 1000, "DATA_VENCIMENTO = 46004, DATA_DESCONTO = 45999, TIPO_DESCONTO = 'V', DESCONTO = 40, DESCONTO_DIARIO = 0.5"},
            {5010, 1000, "DATA_VENCIMENTO = 46010"},
            {5011, 1000, "DATA_VENCIMENTO = 46001, DATA_DESCONTO = 46000, TIPO_DESCONTO = 'V', DESCONTO = 5000"},
            {5012, 100, "DATA_VENCIMENTO = 46010"},
            {5013, 500, "DESPESAS = 4.444"},
            {5014, 1000, "DATA_VENCIMENTO = 45990.75, MULTA = 10, DATA_BAIXA = 46000.8"},
        };
        for (const Titulo& t : titulos) {
            conn->execute("INSERT INTO KALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, CODIGO_EMPRESA_LOCAL, "
                          "SEQUENCIAL_ESPECIE_TITULO, ORIGEM, NUMERO_TITULO, CODIGO_FORNECEDOR, DATA_EMISSAO, VALOR, "
                          "CODIGO_INDICE) VALUES (:1, 1, 1, 1, 'M', :2, 2001, 45950, :3, 1)",
                          {Value(t.seq), Value("T-" + std::to_string(t.seq)), Value(t.valor)});
            conn->execute(std::string("UPDATE KALVO_FIN.TITULO_PAGAR SET ") + t.extra + " WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                          {Value(t.seq)});
        }
        // Payments: (key, title, date, principal, interest, fine, discount).
        struct Pagamento { int seq, titulo; double data, valor, juros, multa, desconto; };
        const Pagamento pagamentos[] = {
            {9001, 5002, 45995, 300, 10, 5, 2},
            {9002, 5002, 46003, 200, 0, 0, 0},        // after the date
            {9003, 5003, 45999, 1000, 0, 0, 0},
            {9004, 5004, 45998, 400, 0, 0, 0},
            {9005, 5010, 46000, 200, 0, 0, 0},        // on the date
            {9006, 5012, 45990, 150, 0, 0, 0},        // more than the title's value
        };
        for (const Pagamento& p : pagamentos)
            conn->execute("INSERT INTO KALVO_FIN.PAGAMENTO_TITULO (SEQUENCIAL_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, DATA, VALOR, "
                          "VALOR_JUROS, VALOR_MULTA, VALOR_DESCONTO) VALUES (:1, :2, :3, :4, :5, :6, :7)",
                          {Value(p.seq), Value(p.titulo), Value(p.data), Value(p.valor), Value(p.juros), Value(p.multa),
                           Value(p.desconto)});
        // Settlements through invoices: the gross amount counts as settled, not as paid.
        conn->execute("INSERT INTO KALVO_FIN.PAGAMENTO_FATURA (ID_PAGAMENTO_FATURA, SEQUENCIAL_TITULO_PAGAR, DATA, VALOR_BRUTO) "
                      "VALUES (9101, 5010, 45999, 100)");
        conn->execute("INSERT INTO KALVO_FIN.PAGAMENTO_FATURA (ID_PAGAMENTO_FATURA, SEQUENCIAL_TITULO_PAGAR, DATA, VALOR_BRUTO) "
                      "VALUES (9102, 5010, 46001, 50)");
        // An index with three rates.
        const std::pair<double, double> cotacoes[] = {{45980, 2.5}, {45995, 2.75}, {46000, 3.0}};
        for (auto [data, valor] : cotacoes)
            conn->execute("INSERT INTO KALVO_FIN.COTACAO_INDICE (CODIGO_INDICE, DATA, VALOR) VALUES (9, :1, :2)",
                          {Value(data), Value(valor)});
    }
    std::shared_ptr<engine::Connection> conn;
};

using Quantia = std::optional<double>;   // nullopt: null

// The amounts of a title on a date (nullopt: a null date).
struct CasoTitulo {
    const char* nome;
    std::optional<int> titulo;
    std::optional<double> data;
    Quantia aberto, atualizado, liquidado, pago;
};

const CasoTitulo kCasosTitulo[] = {
    {"open, nothing paid", 5001, kDia, 1000, 1000, 0, 0},
    {"partly paid less its rebate, a later payment left out, charges paid count as paid", 5002, kDia, 650, 650, 300, 313},
    {"a time of day on the date changes nothing", 5002, kDia + 0.9, 650, 650, 300, 313},
    {"without a date every payment counts", 5002, std::nullopt, 450, 450, 500, 513},
    {"settled before the date", 5003, kDia, 0, 0, 1000, 1000},
    {"settled after the date is still open on it", 5004, kDia, 600, 600, 400, 400},
    {"settled after the date is closed once the date reaches it", 5004, kDia + 2, 0, 0, 400, 400},
    {"overdue: fine, daily interest, interest, expenses and slip fee", 5005, kDia, 1000, 1047.5, 0, 0},
    {"overdue: the fine as a rate of the open value", 5006, kDia, 1234.56, 1260.25, 0, 0},
    {"before the due date: a value discount up to its date and the daily discount", 5007, kDia, 1000, 958, 0, 0},
    {"before the due date: a rate discount", 5008, kDia, 1000, 948, 0, 0},
    {"a discount whose date has passed is not given", 5009, kDia, 1000, 998, 0, 0},
    {"invoice settlements up to the date count as settled, not as paid", 5010, kDia, 700, 700, 300, 200},
    {"a discount larger than the value gives nothing to pay", 5011, kDia, 1000, 0, 0, 0},
    {"paid beyond its value: nothing open", 5012, kDia, 0, 0, 150, 150},
    {"no due date: neither overdue nor discounted", 5013, kDia, 500, 504.44, 0, 0},
    {"settled later on the date itself", 5014, kDia, 0, 0, 0, 0},
    {"settled later on the date, the day before", 5014, kDia - 1, 1000, 1000 + 10, 0, 0},
    {"an unknown title", 5999, kDia, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
    {"a null title", std::nullopt, kDia, std::nullopt, std::nullopt, std::nullopt, std::nullopt},
};

const char* const kFuncoes[] = {"KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO", "KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO",
                                "KALVO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO", "KALVO_FIN.PKG_TITULO_PAGAR.VALOR_PAGO"};

Quantia esperado(const CasoTitulo& c, int funcao)
{
    const Quantia q[] = {c.aberto, c.atualizado, c.liquidado, c.pago};
    return q[funcao];
}

Value opcional(const std::optional<int>& v) { return v ? Value(*v) : Value(); }
Value opcional(const std::optional<double>& v) { return v ? Value(*v) : Value(); }

void confere(const Value& v, const Quantia& q)
{
    if (!q) {
        EXPECT_TRUE(v.isNull()) << v.asText();
        return;
    }
    ASSERT_TRUE(v.isNumber()) << (v.isNull() ? "null" : v.asText());
    EXPECT_NEAR(v.asReal(), *q, 0.0005);
}

TEST_F(PayablesRoutines, TitleAmountsOnTheirEdgeCases)
{
    for (const CasoTitulo& c : kCasosTitulo) {
        for (int f = 0; f < 4; ++f) {
            SCOPED_TRACE(std::string(c.nome) + " / " + kFuncoes[f]);
            const Value v = conn->scalar(std::string("SELECT ") + kFuncoes[f] + "(:t, :d) FROM DUAL",
                                         {opcional(c.titulo), opcional(c.data)});
            confere(v, esperado(c, f));
        }
    }
}

// The list asks for every amount of every title in one statement, the functions of one row one
// after the other and some of them twice, in the order of the titles' keys (its own order), the
// other way round or in no order: each row gets its own title's answers. A key among them whose
// title is gone has none, even with a payment left on it.
const CasoTitulo* casoDoDia(int seq)
{
    for (const CasoTitulo& c : kCasosTitulo)
        if (c.titulo == seq && c.data == kDia) return &c;
    return nullptr;
}

TEST_F(PayablesRoutines, AListReadingEveryAmountOfEveryTitleGetsEachTitlesOwn)
{
    conn->execute("DELETE FROM KALVO_FIN.TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 5006");
    conn->execute("INSERT INTO KALVO_FIN.PAGAMENTO_TITULO (SEQUENCIAL_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, DATA, VALOR) "
                  "VALUES (9301, 5006, 45990, 75)");
    for (const char* ordem : {"T.SEQUENCIAL_TITULO_PAGAR", "T.SEQUENCIAL_TITULO_PAGAR DESC",
                              "MOD(T.SEQUENCIAL_TITULO_PAGAR, 3), T.SEQUENCIAL_TITULO_PAGAR DESC"}) {
        SCOPED_TRACE(ordem);
        auto st = conn->prepare(
            std::string("SELECT T.SEQUENCIAL_TITULO_PAGAR, KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE), "
                        "KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE), "
                        "ROUND(KALVO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE, T.CODIGO_INDICE), 2), "
                        "KALVO_FIN.PKG_TITULO_PAGAR.VALOR_PAGO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE), "
                        "KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO(T.SEQUENCIAL_TITULO_PAGAR, :HOJE), "
                        "KALVO_FIN.VALOR_INDICE(DECODE(MOD(T.SEQUENCIAL_TITULO_PAGAR, 2), 0, 9, 1), :HOJE) "
                        "FROM KALVO_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR BETWEEN 5001 AND 5014 ORDER BY ") +
            ordem);
        st->bind("HOJE", Value(kDia));
        int linhas = 0;
        while (st->next()) {
            ++linhas;
            const int seq = int(st->column(0).asInteger());
            const CasoTitulo* caso = casoDoDia(seq);
            ASSERT_NE(caso, nullptr) << seq;
            SCOPED_TRACE(caso->nome);
            for (int f = 0; f < 4; ++f) confere(st->column(1 + f), esperado(*caso, f));
            confere(st->column(5), caso->atualizado);
            EXPECT_DOUBLE_EQ(st->column(6).asReal(), seq % 2 == 0 ? 3.0 : 1.0);
        }
        EXPECT_EQ(linhas, 13);
        for (const char* f : kFuncoes)
            EXPECT_TRUE(conn->scalar(std::string("SELECT ") + f + "(5006, :d) FROM DUAL", {Value(kDia)}).isNull()) << f;
    }
}

struct CasoIndice {
    const char* nome;
    std::optional<int> indice;
    std::optional<double> data;
    double taxa;
};

const CasoIndice kCasosIndice[] = {
    {"the rate of the date", 9, kDia, 3.0},
    {"a time of day on the date", 9, kDia + 0.6, 3.0},
    {"the latest rate before the date", 9, kDia - 1, 2.75},
    {"a rate on its own date", 9, kDia - 5, 2.75},
    {"the day before a rate", 9, kDia - 6, 2.5},
    {"before the first rate: one", 9, kDia - 21, 1.0},
    {"without a date: the latest rate", 9, std::nullopt, 3.0},
    {"an index without rates: one", 8, kDia, 1.0},
    {"a null index: one", std::nullopt, kDia, 1.0},
};

TEST_F(PayablesRoutines, IndexRatesOnTheirEdgeCases)
{
    for (const CasoIndice& c : kCasosIndice) {
        SCOPED_TRACE(c.nome);
        const Value v = conn->scalar("SELECT KALVO_FIN.VALOR_INDICE(:i, :d) FROM DUAL", {opcional(c.indice), opcional(c.data)});
        ASSERT_TRUE(v.isNumber());
        EXPECT_DOUBLE_EQ(v.asReal(), c.taxa);
    }
    // Asked one after the other in one statement, as a list asks them row by row.
    auto st = conn->prepare("SELECT KALVO_FIN.VALOR_INDICE(X.I, X.D) FROM ("
                            "SELECT 9 I, 46000 D, 1 O FROM DUAL UNION ALL SELECT 9, 45994, 2 FROM DUAL UNION ALL "
                            "SELECT 1, 46000, 3 FROM DUAL UNION ALL SELECT 9, 46000, 4 FROM DUAL UNION ALL "
                            "SELECT 9, 45979, 5 FROM DUAL) X ORDER BY X.O");
    std::vector<double> taxas;
    while (st->next()) taxas.push_back(st->column(0).asReal());
    EXPECT_EQ(taxas, (std::vector<double>{3.0, 2.5, 1.0, 3.0, 1.0}));
}

// A list read again after a payment, inside a transaction that changes a title and after that
// transaction is undone: each read gives the amounts of the database as it then is.
TEST_F(PayablesRoutines, AListReadAgainFollowsTheDatabase)
{
    auto abertos = [&] {
        auto st = conn->prepare("SELECT KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(T.SEQUENCIAL_TITULO_PAGAR, 46000) "
                                "FROM KALVO_FIN.TITULO_PAGAR T WHERE T.SEQUENCIAL_TITULO_PAGAR BETWEEN 5001 AND 5014 "
                                "ORDER BY T.SEQUENCIAL_TITULO_PAGAR");
        std::vector<double> v;
        while (st->next()) v.push_back(st->column(0).asReal());
        return v;
    };
    std::vector<double> antes = abertos();
    ASSERT_EQ(antes.size(), 14u);
    EXPECT_DOUBLE_EQ(antes[6], 1000);   // 5007
    conn->execute("INSERT INTO KALVO_FIN.PAGAMENTO_TITULO (SEQUENCIAL_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, DATA, VALOR) "
                  "VALUES (9201, 5007, 45999, 250)");
    std::vector<double> depois = abertos();
    EXPECT_DOUBLE_EQ(depois[6], 750);
    conn->begin();
    conn->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET ABATIMENTO = 100 WHERE SEQUENCIAL_TITULO_PAGAR = 5007");
    EXPECT_DOUBLE_EQ(abertos()[6], 650);
    conn->rollback();
    EXPECT_EQ(abertos(), depois);
    depois[6] = antes[6];
    EXPECT_EQ(depois, antes) << "only the title paid changed";
}

} // namespace
