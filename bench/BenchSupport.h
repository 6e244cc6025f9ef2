#pragma once
// What the benchmarks share: the clock, the best of several runs, and the 100,000-row item table
// that the dataset and grid benchmarks read.
#include <algorithm>
#include <chrono>
#include <string>
#include "engine/connection.h"

namespace erpdb {
void registerRoutines();
void registerAccountingRoutines();
void registerInvoiceRoutines();
void registerPermissionsRoutines();
}

namespace bench {

// The stand-ins of the database's routines the invoice screens call, as the host provides them.
inline void registerInvoiceRoutines()
{
    erpdb::registerRoutines();
    erpdb::registerAccountingRoutines();
    erpdb::registerInvoiceRoutines();
    erpdb::registerPermissionsRoutines();
}

using Clock = std::chrono::steady_clock;

inline double seconds(Clock::time_point a, Clock::time_point b)
{
    return std::chrono::duration<double>(b - a).count();
}

// Shortest of `runs` timings of fn (each call returns its own time in seconds).
template <class F>
double best(F&& fn, int runs = 5)
{
    double b = 1e9;
    for (int r = 0; r < runs; ++r) b = std::min(b, fn());
    return b;
}

constexpr int kItemRows = 100000;

inline const char* kItemSql = "SELECT ID, CODIGO, NOME, DESCRICAO, VALOR, QUANTIDADE, PRECO, DATA_EMISSAO, "
                              "DATA_ENTRADA, SITUACAO, OBSERVACAO, ATIVO FROM KALVO.ITEM_BENCH ORDER BY ID";

// Creates KALVO.ITEM_BENCH (12 columns of every type class) and fills it with `rows` rows.
inline void fillItemTable(engine::Connection& conn, int rows = kItemRows)
{
    conn.execute("CREATE TABLE KALVO.ITEM_BENCH (ID NUMBER(10) PRIMARY KEY, CODIGO NUMBER(6), "
                 "NOME VARCHAR2(40), DESCRICAO VARCHAR2(60), VALOR NUMBER(15,2), QUANTIDADE NUMBER(15,4), "
                 "PRECO NUMBER(15,4), DATA_EMISSAO DATE, DATA_ENTRADA DATE, SITUACAO VARCHAR2(1), "
                 "OBSERVACAO VARCHAR2(100), ATIVO NUMBER(1))");
    conn.begin();
    auto ins = conn.prepare("INSERT INTO KALVO.ITEM_BENCH VALUES (:1, :2, :3, :4, :5, :6, :7, :8, :9, :10, :11, :12)");
    for (int i = 1; i <= rows; ++i) {
        ins->bind(0, engine::Value(i));
        ins->bind(1, engine::Value(i % 100000));
        ins->bind(2, engine::Value("Produto " + std::to_string(i)));
        ins->bind(3, engine::Value("Carcaça bovina resfriada lote " + std::to_string(i % 977)));
        ins->bind(4, engine::Value(i * 1.25));
        ins->bind(5, engine::Value(i % 13 * 0.5));
        ins->bind(6, engine::Value(19.9 + i % 7));
        ins->bind(7, engine::Value(45000.0 + i % 400));
        ins->bind(8, engine::Value(45000.5 + i % 300));
        ins->bind(9, engine::Value(i % 3 ? "A" : "F"));
        ins->bind(10, i % 5 ? engine::Value() : engine::Value("Conferido na portaria"));
        ins->bind(11, engine::Value(i % 2));
        ins->execute();
    }
    conn.commit();
}

} // namespace bench
