#pragma once
// The benchmarks that compare a screen's work with the same statements run raw on SQLite: a
// recorder of what SQLite ran and a replay of one statement.
#include <sqlite3.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace bench {

// The top-level statements SQLite runs while recording, each with its bound values expanded.
struct Recorder {
    bool on = false;
    std::vector<std::string> statements;
};

// The trace callback for sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traced, &recorder).
inline int traced(unsigned type, void* ctx, void* p, void*)
{
    auto* r = static_cast<Recorder*>(ctx);
    if (type != SQLITE_TRACE_STMT || !r->on) return 0;
    auto* st = static_cast<sqlite3_stmt*>(p);
    char* text = sqlite3_expanded_sql(st);
    if (text) {
        // Statements of triggers come as comments; only what was prepared counts.
        if (std::strncmp(text, "--", 2) != 0) r->statements.emplace_back(text);
        sqlite3_free(text);
    }
    return 0;
}

// Prepares, steps to the last row reading every column, finalizes; false when it fails.
inline bool replay(sqlite3* db, const std::string& sql, double& checksum)
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) return false;
    const int n = sqlite3_column_count(st);
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(st, c)) {
            case SQLITE_INTEGER: checksum += double(sqlite3_column_int64(st, c)); break;
            case SQLITE_FLOAT: checksum += sqlite3_column_double(st, c); break;
            case SQLITE_TEXT: case SQLITE_BLOB:
                sqlite3_column_blob(st, c);
                checksum += sqlite3_column_bytes(st, c);
                break;
            default: break;
            }
        }
    }
    sqlite3_finalize(st);
    return rc == SQLITE_DONE;
}

// The statements SQLite runs while `work` runs once.
template <class Work>
std::vector<std::string> recordStatements(sqlite3* db, Work&& work)
{
    Recorder recorder;
    sqlite3_trace_v2(db, SQLITE_TRACE_STMT, traced, &recorder);
    recorder.on = true;
    work();
    recorder.on = false;
    sqlite3_trace_v2(db, 0, nullptr, nullptr);
    return recorder.statements;
}

// The best time in seconds of `passes` replays of every statement; `failed` counts those of the
// last pass that could not run raw.
inline double replayAll(sqlite3* db, const std::vector<std::string>& statements, int passes, double& checksum, int& failed)
{
    double best = 1e9;
    for (int r = 0; r < passes; ++r) {
        failed = 0;
        const auto a = std::chrono::steady_clock::now();
        for (const std::string& s : statements)
            if (!replay(db, s, checksum)) ++failed;
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - a).count());
    }
    return best;
}

} // namespace bench
