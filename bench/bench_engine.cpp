// One prepared Oracle-dialect SELECT executed 100,000 times through the engine, against the same
// SQLite statement run directly. Prints "bench_engine ratio X.XX" (engine time / direct time).
#include <sqlite3.h>
#include <chrono>
#include <cstdio>
#include <string>
#include "bench/BenchSupport.h"
#include "engine/connection.h"

namespace {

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

    const char* oracle = "SELECT NOME, PRECO FROM KALVO.PRODUTO WHERE CODIGO = :cod";
    const char* direct = "SELECT NOME, PRECO FROM KALVO__PRODUTO WHERE CODIGO = ?1";
    double sum = 0;
    std::size_t chars = 0;

    auto best = [](auto&& fn) {
        double b = 1e9;
        for (int r = 0; r < 5; ++r) b = std::min(b, fn());
        return b;
    };

    auto st = conn->prepare(oracle);
    double engineTime = best([&] {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRuns; ++i) {
            st->bind(0, engine::Value(1 + i % kRows));
            while (st->next()) {
                std::string nome(st->columnText(0));
                chars += nome.size();
                sum += st->columnReal(1);
            }
        }
        return seconds(t0, std::chrono::steady_clock::now());
    });

    sqlite3_stmt* raw = nullptr;
    if (sqlite3_prepare_v3(conn->handle(), direct, -1, SQLITE_PREPARE_PERSISTENT, &raw, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s\n", sqlite3_errmsg(conn->handle()));
        return 1;
    }
    double directTime = best([&] {
        auto t0 = std::chrono::steady_clock::now();
        for (int i = 0; i < kRuns; ++i) {
            sqlite3_reset(raw);
            sqlite3_bind_int64(raw, 1, 1 + i % kRows);
            while (sqlite3_step(raw) == SQLITE_ROW) {
                std::string nome(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0)),
                                 size_t(sqlite3_column_bytes(raw, 0)));
                chars += nome.size();
                sum += sqlite3_column_double(raw, 1);
            }
        }
        return seconds(t0, std::chrono::steady_clock::now());
    });
    sqlite3_finalize(raw);

    std::printf("engine %.3f s, direct %.3f s (checksum %.0f %zu)\n", engineTime, directTime, sum, chars);
    std::printf("bench_engine ratio %.2f\n", engineTime / directTime);
    return 0;
}
