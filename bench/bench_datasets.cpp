// Opens a 100,000-row, 12-column query into a dataset and walks it reading every field, against
// a raw SQLite step loop reading the same columns of the same statement. Prints the memory the
// open dataset holds per row, then "bench_datasets ratio X.XX" (dataset time / raw time) last.
#include <sqlite3.h>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <string>
#include "bench/BenchSupport.h"
#include "engine/connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace {

constexpr int kRows = bench::kItemRows;
using bench::best;
using bench::seconds;

// Number that follows the key in the process's status file, in KiB for the memory entries: "VmRSS:
// 51200 kB" gives 51200, as stol skips the blanks and stops before the unit. The colon added to
// the key keeps it from matching a longer name. The result is 0 when the file can't be opened or
// has no such key.
long statusKib(const char* key)
{
    std::ifstream f("/proc/self/status");
    std::string line;
    const std::string k = std::string(key) + ":";
    while (std::getline(f, line))
        if (line.rfind(k, 0) == 0) return std::stol(line.substr(k.size()));
    return 0;
}

} // namespace

int main()
{
    auto conn = engine::Connection::open(":memory:");
    bench::fillItemTable(*conn, kRows);

    const char* sql = bench::kItemSql;
    // Prepared only to obtain the SQLite text of the query, so the raw loop steps the same
    // statement the dataset runs.
    const std::string translated = conn->prepare(sql)->translation().sql;

    double rawSum = 0;
    std::size_t rawChars = 0;
    const double rawTime = best([&] {
        // The raw time includes preparing and finalizing the statement, as the dataset time
        // includes opening the query.
        auto t0 = std::chrono::steady_clock::now();
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(conn->handle(), translated.c_str(), -1, &st, nullptr);
        const int n = sqlite3_column_count(st);
        while (sqlite3_step(st) == SQLITE_ROW) {
            for (int c = 0; c < n; ++c) {
                switch (sqlite3_column_type(st, c)) {
                case SQLITE_INTEGER: rawSum += double(sqlite3_column_int64(st, c)); break;
                case SQLITE_FLOAT: rawSum += sqlite3_column_double(st, c); break;
                case SQLITE_TEXT:
                    // Called before sqlite3_column_bytes so that the length is that of the UTF-8
                    // text. It counts bytes, while the dataset's size() counts QString units: the
                    // ç in DESCRICAO is 2 here and 1 there, so the two printed character counts
                    // differ.
                    sqlite3_column_text(st, c);
                    rawChars += std::size_t(sqlite3_column_bytes(st, c));
                    break;
                // NULL adds nothing; OBSERVACAO is NULL in four rows of five.
                default: break;
                }
            }
        }
        sqlite3_finalize(st);
        return seconds(t0, std::chrono::steady_clock::now());
    });

    plat::db::Database db("Bench_Base");
    db.adopt(conn);
    double dsSum = 0;
    std::size_t dsChars = 0;
    long heldKib = 0;
    const double dsTime = best([&] {
        const long before = statusKib("VmRSS");
        auto t0 = std::chrono::steady_clock::now();
        plat::db::Query q(&db);
        q.sql.add(sql);
        q.open();
        const int n = q.fieldCount();
        std::vector<plat::db::Field*> fs;
        // The fields are looked up once and the pointers reused for each row, so the loop measures
        // reading values rather than finding columns.
        for (int c = 0; c < n; ++c) fs.push_back(&q.field(c));
        for (; !q.eof(); q.next()) {
            for (plat::db::Field* f : fs) {
                switch (f->dataType()) {
                case plat::db::FieldType::String: dsChars += std::size_t(f->asString().size()); break;
                case plat::db::FieldType::DateTime: dsSum += f->asDateTime().days(); break;
                case plat::db::FieldType::Float: dsSum += f->asFloat(); break;
                default: dsSum += double(f->asLargeInt()); break;
                }
            }
        }
        const double t = seconds(t0, std::chrono::steady_clock::now());
        // Measured while q is still alive, so its rows are counted, and after the time was taken.
        // The largest of the five runs is kept, since a later run can reuse memory the earlier
        // ones released and grow less.
        heldKib = std::max(heldKib, statusKib("VmRSS") - before);
        return t;
    });

    std::printf("bench_datasets rows %d, raw %.3f s, dataset %.3f s (checksums %.0f/%.0f, %zu/%zu chars)\n",
                kRows, rawTime, dsTime, rawSum, dsSum, rawChars, dsChars);
    std::printf("bench_datasets peak_kib %ld\n", heldKib);
    // KiB to bytes, shared among the rows: 48,828 KiB over 100,000 rows prints 500.
    std::printf("bench_datasets bytes_per_row %.0f\n", heldKib * 1024.0 / kRows);
    std::printf("bench_datasets ratio %.2f\n", dsTime / rawTime);
    return 0;
}
