#pragma once
// The steps of SQLite's plan for an Oracle statement, one detail per line.
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <string>
#include "engine/connection.h"

inline std::string queryPlan(engine::Connection& c, const std::string& oracleSql)
{
    sqlite3_stmt* st = nullptr;
    const std::string text = "EXPLAIN QUERY PLAN " + c.translationOf(oracleSql)->sql;
    EXPECT_EQ(sqlite3_prepare_v2(c.handle(), text.c_str(), -1, &st, nullptr), SQLITE_OK) << text;
    std::string out;
    while (sqlite3_step(st) == SQLITE_ROW) out += std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 3))) + "\n";
    sqlite3_finalize(st);
    return out;
}
