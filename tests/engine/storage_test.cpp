#include <gtest/gtest.h>
#include <sqlite3.h>
#include "engine/connection.h"
#include "tests/engine/query_plan.h"

using engine::Connection;

namespace {

// Comparisons with a number: Oracle's result, and whether the key's index is used.
struct CompareCase {
    const char* name;
    const char* sql;        // a COUNT(*) over KALVO.S
    long long count;
    bool searchesIndex;     // the plan looks the rows up instead of scanning
};

class NumericComparison : public ::testing::TestWithParam<CompareCase> {
protected:
    void SetUp() override
    {
        c = Connection::open(":memory:");
        c->execute("CREATE TABLE KALVO.S (ID NUMBER(10) PRIMARY KEY, CODIGO VARCHAR2(10), VALOR NUMBER(15,2))");
        c->execute("CREATE INDEX KALVO.IX_S_CODIGO ON KALVO.S (CODIGO)");
        c->execute("INSERT INTO KALVO.S VALUES (1, '10', 5)");
        c->execute("INSERT INTO KALVO.S VALUES (2, '9', 10)");
        c->execute("INSERT INTO KALVO.S VALUES (3, '010', 15)");
    }
    std::string plan(const std::string& oracleSql) { return queryPlan(*c, oracleSql); }
    std::shared_ptr<Connection> c;
};

TEST_P(NumericComparison, KeepsOraclesResultAndTheIndexOfNumericColumns)
{
    const auto& p = GetParam();
    EXPECT_EQ(c->scalar(p.sql).asInteger(), p.count) << c->translationOf(p.sql)->sql;
    const std::string steps = plan(p.sql);
    const bool searches = steps.find("SEARCH") != std::string::npos && steps.find("SCAN") == std::string::npos;
    EXPECT_EQ(searches, p.searchesIndex) << steps;
}

INSTANTIATE_TEST_SUITE_P(Cases, NumericComparison, ::testing::Values(
    CompareCase{"KeyEqualsNumber", "SELECT COUNT(*) FROM KALVO.S WHERE ID = 2", 1, true},
    CompareCase{"AliasedKeyInList", "SELECT COUNT(*) FROM KALVO.S S WHERE S.ID IN (1, 3)", 2, true},
    CompareCase{"KeyBetweenNumbers", "SELECT COUNT(*) FROM KALVO.S WHERE ID BETWEEN 2 AND 3", 2, true},
    CompareCase{"JoinedKey", "SELECT COUNT(*) FROM KALVO.S A JOIN KALVO.S B ON B.ID = A.ID WHERE A.ID = 3", 1, true},
    // A text column compared with a number compares as numbers, as in Oracle ('010' = 10).
    CompareCase{"TextColumnAsNumber", "SELECT COUNT(*) FROM KALVO.S WHERE CODIGO = 10", 2, false},
    CompareCase{"SubSelectColumnAsNumber", "SELECT COUNT(*) FROM (SELECT CODIGO C FROM KALVO.S) WHERE C = 9", 1, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The coercion marks columns with control characters until the tables are known; a statement
// that holds those characters itself keeps its text and still compares as Oracle does.
TEST_F(NumericComparison, TextHoldingTheMarkerCharactersIsLeftAsWritten)
{
    const std::string literal = std::string("a\x01") + "0" + "\x02b";
    const std::string sql = "SELECT COUNT(*) FROM KALVO.S WHERE CODIGO = 10 AND '" + literal + "' IS NOT NULL";
    EXPECT_EQ(c->scalar(sql).asInteger(), 2);
    EXPECT_NE(c->translationOf(sql)->sql.find(literal), std::string::npos);
    EXPECT_NO_THROW(c->translationOf("SELECT 1 FROM KALVO.S WHERE ID = 1 AND '\x01' || '\x02' IS NOT NULL"));
    EXPECT_NO_THROW(c->translationOf("SELECT 1 FROM KALVO.S WHERE ID = 1 AND '\x01x' IS NOT NULL"));
}

} // namespace
