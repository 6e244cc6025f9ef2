// One prepared Oracle-dialect SELECT executed 100,000 times through the engine, against the same
// SQLite statement run directly. Prints the ratios of rows inserted into columns of limited length
// and precision and of a query comparing a date column with a bound text, then the main figure
// last: "bench_engine ratio X.XX" (engine time / direct time).
#include <sqlite3.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <utility>
#include <string>
#include "bench/BenchSupport.h"
#include "engine/connection.h"
#include "engine/dates.h"

namespace {

// With 1,000 rows, each key is looked up 100 times in a run.
constexpr int kRuns = 100000;
constexpr int kRows = 1000;

using bench::seconds;

} // namespace

int main()
{
    auto conn = engine::Connection::open(":memory:");
    conn->execute("CREATE TABLE KALVO.PRODUTO (CODIGO NUMBER(10) PRIMARY KEY, NOME VARCHAR2(60), "
                  "PRECO NUMBER(15,2), DATA_CADASTRO DATE)");
    conn->begin();
    auto ins = conn->prepare("INSERT INTO KALVO.PRODUTO (CODIGO, NOME, PRECO, DATA_CADASTRO) "
                             "VALUES (:c, :n, :p, SYSDATE)");
    for (int i = 1; i <= kRows; ++i) {
        ins->bind(0, engine::Value(i));
        ins->bind(1, engine::Value("Produto " + std::to_string(i)));
        ins->bind(2, engine::Value(i * 1.25));
        ins->execute();
    }
    conn->commit();

    double sum = 0;
    std::size_t chars = 0;
    // Both sides hand their columns to this one function. The totals are printed at the end, so
    // the reads have a visible result and can't be optimized away.
    auto readRow = [&](std::string_view nome, double preco) {
        chars += nome.size();
        sum += preco;
    };

    // One query through the engine (binds from `bindEngine`) against the same SQLite statement.
    auto measure = [&](const char* oracle, const char* direct, auto bindEngine, auto bindDirect) {
        // Prepared once, before the clock, as the direct statement is, so translation and
        // preparation are in neither time.
        auto st = conn->prepare(oracle);
        double engineTime = bench::best([&] {
            auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kRuns; ++i) {
                // The keys go round the table: i = 0 looks up 1, i = 999 looks up 1000 and i =
                // 1000 looks up 1 again. CODIGO is the primary key, so a lookup finds at most one
                // row.
                bindEngine(*st, 1 + i % kRows);
                while (st->next()) readRow(st->columnText(0), st->columnReal(1));
            }
            return seconds(t0, std::chrono::steady_clock::now());
        });
        sqlite3_stmt* raw = nullptr;
        // Runs on the engine's own SQLite handle and so on the same data, where KALVO.PRODUTO is
        // the table KALVO__PRODUTO. The persistent flag tells SQLite that the statement will be
        // kept and reused. Without a direct statement there is nothing to compare, hence the exit
        // with 1.
        if (sqlite3_prepare_v3(conn->handle(), direct, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
            std::fprintf(stderr, "%s\n", sqlite3_errmsg(conn->handle()));
            std::exit(1);
        }
        double directTime = bench::best([&] {
            auto t0 = std::chrono::steady_clock::now();
            for (int i = 0; i < kRuns; ++i) {
                // SQLite refuses to bind to a statement that has been stepped and not reset, so
                // the reset must come first.
                sqlite3_reset(raw);
                bindDirect(raw, 1 + i % kRows);
                while (sqlite3_step(raw) == SQLITE_ROW)
                    readRow(std::string_view(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)),
                                             size_t(sqlite3_column_bytes(raw, 0))),
                            sqlite3_column_double(raw, 1));
            }
            return seconds(t0, std::chrono::steady_clock::now());
        });
        sqlite3_finalize(raw);
        return std::pair{engineTime, directTime};
    };

    // The two binders differ in numbering: the engine's parameters start at 0, SQLite's at 1.
    auto [engineTime, directTime] = measure(
        "SELECT NOME, PRECO FROM KALVO.PRODUTO WHERE CODIGO = :cod", "SELECT NOME, PRECO FROM KALVO__PRODUTO WHERE CODIGO = ?1",
        [](engine::Statement& st, int cod) { st.bind(0, engine::Value(cod)); },
        [](sqlite3_stmt* raw, int cod) { sqlite3_bind_int64(raw, 1, cod); });
    // A date column compared with a bound text: the engine reads the text as a date on every run.
    const double since = engine::dates::encode({2000, 1, 1, 0, 0, 0});
    // The rows were inserted with SYSDATE, so the date condition holds and each lookup still
    // returns its row. The work on the rows is that of the first query; what is added is the date
    // comparison and, on the engine's side, reading the text.
    auto [dateEngine, dateDirect] = measure(
        "SELECT NOME, PRECO FROM KALVO.PRODUTO WHERE CODIGO = :cod AND DATA_CADASTRO >= :desde",
        "SELECT NOME, PRECO FROM KALVO__PRODUTO WHERE CODIGO = ?1 AND DATA_CADASTRO >= ?2",
        [](engine::Statement& st, int cod) {
            st.bind(0, engine::Value(cod));
            st.bind(1, engine::Value("01/01/2000"));
        },
        [&](sqlite3_stmt* raw, int cod) {
            // The direct side binds the date as a number encoded once before the runs, so it pays
            // for no text conversion.
            sqlite3_bind_int64(raw, 1, cod);
            sqlite3_bind_double(raw, 2, since);
        });

    // Rows inserted into a key, a text of limited length and numbers of limited precision.
    constexpr int kInserted = 100000;
    conn->execute("CREATE TABLE KALVO.PRODUTO_CARGA (CODIGO NUMBER(10) PRIMARY KEY, NOME VARCHAR2(60), "
                  "PRECO NUMBER(15,2), QUANTIDADE NUMBER(12,4), ATIVO NUMBER(1))");
    // Times kInserted calls of insertRow in one transaction, commit included, and returns the best
    // of five. Both sides go through it, so they differ only in how a row is bound and executed.
    auto insertRuns = [&](auto insertRow) {
        return bench::best([&] {
            // Empties the table before the clock starts. Each run inserts keys 1 to 100,000 again,
            // and rows left from the previous run, or from the other side, would violate the
            // primary key.
            conn->execute("DELETE FROM KALVO.PRODUTO_CARGA");
            auto t0 = std::chrono::steady_clock::now();
            conn->begin();
            for (int i = 1; i <= kInserted; ++i) insertRow(i);
            conn->commit();
            return seconds(t0, std::chrono::steady_clock::now());
        });
    };
    const std::string nome = "Carcaça bovina resfriada lote ";
    auto insEngine = conn->prepare("INSERT INTO KALVO.PRODUTO_CARGA (CODIGO, NOME, PRECO, QUANTIDADE, ATIVO) "
                                   "VALUES (:c, :n, :p, :q, :a)");
    // The direct insert below repeats these formulas and must change with them. Row 14, for
    // example, has price 17.5, quantity 0.5 (14 % 13 = 1, times 0.5) and ATIVO 0. The longest name
    // has 36 characters, within the column's 60.
    const double insertEngine = insertRuns([&](int i) {
        insEngine->bind(0, engine::Value(i));
        insEngine->bind(1, engine::Value(nome + std::to_string(i)));
        insEngine->bind(2, engine::Value(i * 1.25));
        insEngine->bind(3, engine::Value(i % 13 * 0.5));
        insEngine->bind(4, engine::Value(i % 2));
        insEngine->execute();
    });
    sqlite3_stmt* insRaw = nullptr;
    sqlite3_prepare_v3(conn->handle(), "INSERT INTO KALVO__PRODUTO_CARGA (CODIGO, NOME, PRECO, QUANTIDADE, ATIVO) "
                       "VALUES (?1, ?2, ?3, ?4, ?5)", -1, SQLITE_PREPARE_PERSISTENT, &insRaw, nullptr);
    const double insertDirect = insertRuns([&](int i) {
        // As in the query loop, the statement has to be reset before its parameters are bound
        // again.
        sqlite3_reset(insRaw);
        const std::string n = nome + std::to_string(i);
        sqlite3_bind_int64(insRaw, 1, i);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text. The string n is gone when
        // this call returns, while the binding stays in the statement until the next row replaces
        // it.
        sqlite3_bind_text(insRaw, 2, n.c_str(), int(n.size()), SQLITE_TRANSIENT);
        sqlite3_bind_double(insRaw, 3, i * 1.25);
        sqlite3_bind_double(insRaw, 4, i % 13 * 0.5);
        sqlite3_bind_int64(insRaw, 5, i % 2);
        sqlite3_step(insRaw);
    });
    sqlite3_finalize(insRaw);

    // The checksum covers both queries, both sides and all five runs, or 2,000,000 rows read. One
    // pass over the 1,000 prices adds 625,625, so the sum should print as 1251250000; another
    // figure means that some lookup missed its row.
    std::printf("engine %.3f s, direct %.3f s (checksum %.0f %zu)\n", engineTime, directTime, sum, chars);
    std::printf("bench_engine insert ratio %.2f (engine %.3f s, direct %.3f s)\n", insertEngine / insertDirect,
                insertEngine, insertDirect);
    std::printf("bench_engine date ratio %.2f (engine %.3f s, direct %.3f s)\n", dateEngine / dateDirect, dateEngine,
                dateDirect);
    // The main figure comes from the lookup by key alone; the insert and date ratios have their
    // own lines above.
    std::printf("bench_engine ratio %.2f\n", engineTime / directTime);
    return 0;
}
