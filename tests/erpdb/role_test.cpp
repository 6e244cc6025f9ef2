// The application role: its password comes from the installation's setting, never from code.
#include <gtest/gtest.h>

#include <fstream>
#include <optional>
#include <string>

#include "engine/connection.h"
#include "engine/error.h"
#include "erpdb/erpdb.h"
#include "test_support.h"
#include "tests/support/CompanyDatabase.h"

namespace {

// Checks where the KALVO_USER role gets its password and what SET ROLE then accepts. Each RoleCase
// row becomes one RolePassword test: SetUp puts the row's values into the environment and a
// scratch directory, and the body makes a company database and tries one password. That order
// matters, because the role takes its password while the database is being made. The RoleTable
// tests read the stored row instead: a digest, null with a warning, or no database at all.
struct RoleCase {
    const char* name;
    std::optional<std::string> env;        // KALVO_ROLE_PASSWORD
    std::optional<std::string> file;       // contents of the file named by KALVO_ROLE_PASSWORD_FILE
    std::optional<std::string> home;       // contents of $HOME/.config/kalvo/role-password
    std::string tried;
    bool accepted;
};

class RolePassword : public ::testing::TestWithParam<RoleCase> {
protected:
    void SetUp() override
    {
        const auto& c = GetParam();
        // With HOME in the scratch directory, a role-password file of the person running the tests
        // cannot decide a case.
        env.set("HOME", dir.path().string());
        env.set("KALVO_ROLE_PASSWORD", c.env);
        env.set("KALVO_ROLE_PASSWORD_FILE", std::nullopt);
        if (c.file) {
            // The stream is a temporary, closed at the end of the statement, so the contents are
            // on disk before anything reads them. Binary mode keeps "\r\n" exactly as the row
            // gives it.
            std::ofstream(dir.file("pw.txt"), std::ios::binary) << *c.file;
            env.set("KALVO_ROLE_PASSWORD_FILE", dir.file("pw.txt"));
        }
        if (c.home) {
            std::filesystem::create_directories(dir.path() / ".config" / "kalvo");
            std::ofstream(dir.path() / ".config" / "kalvo" / "role-password", std::ios::binary) << *c.home;
        }
    }
    erpdb_test::ScratchDir dir;
    erpdb_test::EnvGuard env;
};

TEST_P(RolePassword, SetRoleChecksTheConfiguredPassword)
{
    const auto& c = GetParam();
    // A copy of the empty company file takes the role's password as the making does.
    ::testing::internal::CaptureStderr();
    auto conn = kalvotest::companyDatabase(false);
    std::string warnings = ::testing::internal::GetCapturedStderr();
    for (const auto& secret : {c.env, c.file, c.home})
        if (secret && !secret->empty()) {
            // Six characters stay within the first line: "fromfile\r\nsecond line\n" is searched
            // as "fromfi". Empty secrets are skipped above because an empty string is found in any
            // text.
            EXPECT_EQ(warnings.find(secret->substr(0, 6)), std::string::npos);
        }

    const std::string sql = "SET ROLE KALVO_USER IDENTIFIED BY " + c.tried;
    if (c.accepted) {
        EXPECT_NO_THROW(conn->execute(sql));
        EXPECT_EQ(conn->session().roles.count("KALVO_USER"), 1u);
    } else {
        try {
            conn->execute(sql);
            // ADD_FAILURE does not leave the test, so the check that the role stayed off still
            // runs.
            ADD_FAILURE() << "role enabled with a wrong password";
        } catch (const engine::Error& e) {
            EXPECT_EQ(e.code(), 1979) << e.what();
        }
        EXPECT_EQ(conn->session().roles.count("KALVO_USER"), 0u);
    }
}

// The environment wins over the named file, and the file over the one in HOME. The "Before" rows
// try the losing source's password and expect a refusal.
INSTANTIATE_TEST_SUITE_P(Settings, RolePassword, ::testing::Values(
    RoleCase{"EnvRight", "s3cr3t", {}, {}, "s3cr3t", true},
    RoleCase{"EnvWrong", "s3cr3t", {}, {}, "wrong", false},
    RoleCase{"EnvCaseMatters", "s3cr3t", {}, {}, "S3CR3T", false},
    RoleCase{"EnvBeforeFile", "s3cr3t", "fromfile\n", {}, "fromfile", false},
    RoleCase{"FileFirstLine", {}, "fromfile\r\nsecond line\n", {}, "fromfile", true},
    RoleCase{"FileOtherLineIgnored", {}, "fromfile\nsecond\n", {}, "second", false},
    RoleCase{"FileBeforeHome", {}, "fromfile", "fromhome", "fromhome", false},
    RoleCase{"HomeFile", {}, {}, "fromhome\n", "fromhome", true},
    RoleCase{"EmptyEnvFallsThrough", "", {}, "fromhome\n", "fromhome", true},
    RoleCase{"NoneSetNoPassword", {}, {}, {}, "anything", true}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RoleTable, HoldsTheDigestNotThePassword)
{
    erpdb_test::EnvGuard env;
    env.set("KALVO_ROLE_PASSWORD", "s3cr3t");
    auto conn = kalvotest::companyDatabase(false);
    EXPECT_EQ(conn->scalar("SELECT PASSWORD_HASH FROM ORA_ROLES WHERE NAME = 'KALVO_USER'").asText(),
              "4e738ca5563c06cfd0018299933d58db1dd8bf97f6973dc99bf6cdc64b5550bd");
}

TEST(RoleTable, WarnsWhenNoPasswordIsSet)
{
    erpdb_test::ScratchDir dir;
    erpdb_test::EnvGuard env;
    env.set("HOME", dir.path().string());
    env.set("KALVO_ROLE_PASSWORD", std::nullopt);
    env.set("KALVO_ROLE_PASSWORD_FILE", std::nullopt);
    ::testing::internal::CaptureStderr();
    auto conn = kalvotest::companyDatabase(false);
    EXPECT_NE(::testing::internal::GetCapturedStderr().find("KALVO_USER"), std::string::npos);
    // The null hash goes with the NoneSetNoPassword row above, where any password enables the
    // role.
    EXPECT_TRUE(conn->scalar("SELECT PASSWORD_HASH FROM ORA_ROLES WHERE NAME = 'KALVO_USER'").isNull());
}

TEST(RoleTable, UnreadablePasswordFileFailsTheCreation)
{
    erpdb_test::ScratchDir dir;
    erpdb_test::EnvGuard env;
    env.set("KALVO_ROLE_PASSWORD", std::nullopt);
    // The path is named but nothing is written there; creation must stop and name it, not go on to
    // another source.
    env.set("KALVO_ROLE_PASSWORD_FILE", dir.file("missing"));
    try {
        erpdb::createDatabase(":memory:", false);
        FAIL() << "created without the named password file";
    } catch (const engine::Error& e) {
        EXPECT_NE(std::string(e.what()).find(dir.file("missing")), std::string::npos) << e.what();
    }
}

} // namespace
