// kalvo-erpdb: arguments, exit codes, and never losing an existing file without --force.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "engine/connection.h"
#include "erpdb/erpdb.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// Each test gets its own fixture object, so the scratch folder, the streams and the target path
// start fresh and no test sees another's database.
class Tool : public ::testing::Test {
protected:
    void SetUp() override { env.set("KALVO_ROLE_PASSWORD", "tool-test-pw"); }
    // Runs the tool in-process and returns its exit code: 0 for success, 1 when the target can't
    // be written, 2 for wrong arguments, 3 when the file exists and --force is absent. Both
    // streams are emptied first, so checks see only the latest run's output.
    int run(std::vector<std::string> args)
    {
        out.str("");
        err.str("");
        // Parameter cases are built before a fixture exists and can't know the scratch path, so
        // they write FILE. Only an argument equal to it is swapped: {"create", "FILE"} becomes
        // create plus the value of file at that moment.
        for (auto& a : args)
            if (a == "FILE") a = file;
        return erpdb::runTool(args, out, err);
    }
    long long companies(const std::string& path)
    {
        return engine::Connection::open(path)->scalar("SELECT COUNT(*) FROM KALVO_FIS.EMPRESA").asInteger();
    }
    static std::string contents(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }
    erpdb_test::EnvGuard env;
    erpdb_test::ScratchDir dir;
    // Must stay declared after dir, because members initialise in declaration order and this one
    // calls dir.
    std::string file = dir.file("empresa.db");
    std::ostringstream out, err;
};

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    int code;
};

class ToolUsage : public Tool, public ::testing::WithParamInterface<UsageCase> {};

TEST_P(ToolUsage, WrongArgumentsCreateNothing)
{
    EXPECT_EQ(run(GetParam().args), GetParam().code);
    EXPECT_NE(err.str().find("usage"), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(file));
}

// The lambda turns name into the test's suffix, so names must be unique and hold only letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Arguments, ToolUsage, ::testing::Values(
    UsageCase{"None", {}, 2},
    UsageCase{"NoFile", {"create"}, 2},
    UsageCase{"UnknownCommand", {"drop", "FILE"}, 2},
    UsageCase{"UnknownOption", {"create", "FILE", "--replace"}, 2},
    UsageCase{"TwoFiles", {"demo", "FILE", "other.db"}, 2},
    UsageCase{"MasterWithACommand", {"--master", "demo", "FILE"}, 2},
    UsageCase{"MasterWithoutFile", {"--master"}, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Tool, CreateGivesAnEmptyDatabaseAndDemoTheDemoRows)
{
    EXPECT_EQ(run({"create", "FILE"}), 0) << err.str();
    EXPECT_EQ(companies(file), 0);
    // Without this removal the demo run would find the created file and return 3.
    fs::remove(file);
    EXPECT_EQ(run({"demo", "FILE"}), 0) << err.str();
    EXPECT_EQ(companies(file), 6);   // the head office, its four branches and the depot
    EXPECT_NE(out.str().find(file), std::string::npos);
}

TEST_F(Tool, MasterGivesTheDemosMasterDatabase)
{
    EXPECT_EQ(run({"--master", "FILE"}), 0) << err.str();
    EXPECT_EQ(companies(file), 1);
    auto c = engine::Connection::open(file);
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM KALVO_PEC.REGISTRO_ABATE").asInteger(), 1);
    EXPECT_EQ(c->scalar("SELECT SITUACAO FROM KALVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 5671").asText(), "A");
    EXPECT_EQ(run({"--master", "FILE"}), 3);
    EXPECT_EQ(run({"--master", "FILE", "--force"}), 0) << err.str();
}

TEST_F(Tool, RefusesToOverwriteWithoutForce)
{
    // The temporary stream closes at the end of the statement, so the text is on disk before the
    // tool runs.
    std::ofstream(file, std::ios::binary) << "kept as it was";
    EXPECT_EQ(run({"demo", "FILE"}), 3);
    EXPECT_NE(err.str().find("--force"), std::string::npos) << err.str();
    EXPECT_EQ(contents(file), "kept as it was");
}

TEST_F(Tool, RefusesToOverwriteAnExistingDatabaseWithoutForce)
{
    ASSERT_EQ(run({"create", "FILE"}), 0) << err.str();
    EXPECT_EQ(run({"demo", "FILE"}), 3);
    // Still 0 companies; a demo run that got through would have left 6.
    EXPECT_EQ(companies(file), 0);
}

TEST_F(Tool, ForceReplacesTheFile)
{
    std::ofstream(file, std::ios::binary) << "not a database";
    std::ofstream(file + "-journal", std::ios::binary) << "stale journal";
    // Here the option comes before the command, while other tests put it last; both orders are
    // accepted.
    EXPECT_EQ(run({"--force", "demo", "FILE"}), 0) << err.str();
    EXPECT_EQ(companies(file), 6);   // the head office, its four branches and the depot
}

TEST_F(Tool, FolderIsNeverReplaced)
{
    fs::create_directory(file);
    // The result is 1, not 3: --force doesn't help against a folder.
    EXPECT_EQ(run({"create", "FILE", "--force"}), 1);
    EXPECT_TRUE(fs::is_directory(file));
}

TEST_F(Tool, MissingFolderFailsAndLeavesNothing)
{
    // run() reads file on each call, so reassigning it redirects FILE.
    file = dir.file("no/such/folder/empresa.db");
    EXPECT_EQ(run({"create", "FILE"}), 1);
    EXPECT_NE(err.str().find(file), std::string::npos) << err.str();
    EXPECT_FALSE(fs::exists(file));
}

} // namespace
