// Applies 10,000 cached modifications of a dataset in one transaction, against the same UPDATE
// run directly through the engine with the same values. Prints "bench_cached_apply ratio X.XX"
// (apply time / direct time) last.
#include <algorithm>
#include <array>
#include <vector>
#include <chrono>
#include <cstdio>
#include <string>
#include "bench/BenchSupport.h"
#include "engine/connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace {

// Number of rows in the table, and so of pending modifications and of UPDATEs on each side per
// run.
constexpr int kRows = 10000;
// Both sides run this one text. Its parameters are bound by position on the direct side, in the
// order they appear: VALOR 0, HISTORICO 1, VENCIMENTO 2, OLD_ID 3. Reordering them here means
// reordering the array filled from the dataset below.
const char* kUpdate = "UPDATE KALVO.TITULO_BENCH SET VALOR = :VALOR, HISTORICO = :HISTORICO, "
                      "VENCIMENTO = :VENCIMENTO WHERE ID = :OLD_ID";

using bench::seconds;

} // namespace

int main()
{
    auto conn = engine::Connection::open(":memory:");
    conn->execute("CREATE TABLE KALVO.TITULO_BENCH (ID NUMBER(10) PRIMARY KEY, VALOR NUMBER(15,2), "
                  "HISTORICO VARCHAR2(80), VENCIMENTO DATE, SITUACAO VARCHAR2(1))");
    conn->begin();
    auto ins = conn->prepare("INSERT INTO KALVO.TITULO_BENCH VALUES (:1, :2, :3, :4, 'A')");
    for (int i = 1; i <= kRows; ++i) {
        ins->bind(0, engine::Value(i));
        ins->bind(1, engine::Value(i * 2.5));
        ins->bind(2, engine::Value("Titulo " + std::to_string(i)));
        ins->bind(3, engine::Value(45000.0 + i % 90));
        ins->execute();
    }
    conn->commit();

    plat::db::Database db("Bench_Base");
    // The dataset works on the same connection as the direct statement, so both see one in-memory
    // database and db's transactions cover the direct updates too.
    db.adopt(conn);
    plat::db::UpdateSql upd;
    upd.modifySql.add(kUpdate);
    plat::db::Query q(&db);
    q.sql.add("SELECT ID, VALOR, HISTORICO, VENCIMENTO, SITUACAO FROM KALVO.TITULO_BENCH ORDER BY ID");
    q.cachedUpdates = true;
    q.setUpdateObject(&upd);

    double applyTime = 1e9, directTime = 1e9;
    // Prepared once, outside the runs, so the direct time holds only binding and execution.
    auto direct = conn->prepare(kUpdate);
    for (int run = 0; run < 5; ++run) {
        // The cached changes of this run.
        q.open();
        for (; !q.eof(); q.next()) {
            q.edit();
            // Adding run + 1 makes every row really change. The table is rolled back after each
            // run, so row 1 starts from 2.5 each time and becomes 3.5 in run 0 and 7.5 in run 4.
            q.field("VALOR").setAsFloat(q.field("VALOR").asFloat() + run + 1);
            q.field("HISTORICO").setAsString("Titulo " + QString::number(q.field("ID").asInteger()) + " r" +
                                             QString::number(run));
            q.field("VENCIMENTO").setAsDateTime(q.field("VENCIMENTO").asDateTime().addDays(1));
            q.post();
        }
        // The transaction opens before the clock starts and is rolled back after it is read, so
        // neither is part of the apply time.
        db.startTransaction();
        auto t0 = std::chrono::steady_clock::now();
        q.applyUpdates();
        applyTime = std::min(applyTime, seconds(t0, std::chrono::steady_clock::now()));
        // Puts the table back as it was filled, so the direct updates below start from the same
        // rows.
        db.rollback();

        // The same statements with the same values, straight through the engine.
        std::vector<std::array<engine::Value, 4>> rows;
        rows.reserve(kRows);
        // The values come from the dataset, not from the table, which the rollback has already
        // restored. Collecting them before the clock starts keeps the field reads out of the
        // direct time.
        for (q.first(); !q.eof(); q.next())
            rows.push_back({engine::Value(q.field("VALOR").asFloat()),
                            engine::Value(q.field("HISTORICO").asString().toStdString()),
                            engine::Value(q.field("VENCIMENTO").asDateTime().days()),
                            engine::Value(q.field("ID").asLargeInt())});
        db.startTransaction();
        t0 = std::chrono::steady_clock::now();
        for (const auto& r : rows) {
            for (int i = 0; i < 4; ++i) direct->bind(i, r[size_t(i)]);
            direct->execute();
        }
        directTime = std::min(directTime, seconds(t0, std::chrono::steady_clock::now()));
        db.rollback();
        // Drops this run's changes before the dataset is closed and opened again on the unchanged
        // table.
        q.cancelUpdates();
        q.close();
    }
    std::printf("bench_cached_apply rows %d, apply %.4f s, direct %.4f s\n", kRows, applyTime, directTime);
    std::printf("bench_cached_apply ratio %.2f\n", applyTime / directTime);
    return 0;
}
