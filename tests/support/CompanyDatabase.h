#pragma once
// Company databases as the host makes them, copied from the ones the build makes from erpdb.
#include <memory>
#include <string>
#include <gtest/gtest.h>
#include "engine/connection.h"
#include "platform/db/Database.h"

namespace kalvotest {

// The company database file the build makes with kalvo-erpdb (empty, or with the demo rows).
// The demo rows' dates follow the day the file was made: a file made on an earlier day is made
// again first.
std::string companyDatabaseFile(bool demo);

// Makes a company database as the build makes its files: the demo's manager session (port and
// account password), which the making would take from the installation's settings, is left out
// whatever the process's environment holds.
std::shared_ptr<engine::Connection> createAsTheBuildDoes(const std::string& path, bool demo);

// A fresh company database (":memory:" or a file at `path`): a copy of companyDatabaseFile, with
// erpdb's stand-in routines registered for the process and the application role's password
// taken from the environment now.
std::shared_ptr<engine::Connection> companyDatabase(bool demo, const std::string& path = ":memory:");

// Fixture: a fresh company database adopted as the session "Data_Base", which the library's
// code finds by name.
class CompanyTest : public ::testing::Test {
protected:
    explicit CompanyTest(bool demo = true);
    engine::Connection& conn() { return db.connection(); }

    plat::db::Database db{QStringLiteral("Data_Base")};
};

} // namespace kalvotest
