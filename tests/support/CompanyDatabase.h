#pragma once
// Fresh company databases made from erpdb, as the host makes them.
#include <memory>
#include <string>
#include <gtest/gtest.h>
#include "engine/connection.h"
#include "platform/db/Database.h"

namespace kalvotest {

// Registers erpdb's stand-in routines for the process and creates a company database from its
// DDL, with the demo rows when asked.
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
