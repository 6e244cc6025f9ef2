/*
 * Verifies that a Query reading its rows on demand behaves like one that has read them all. The
 * fixture fills an in-memory table with kRows rows, and openList() opens a query that holds just
 * the first of them. NeedsEveryRow and RowHeldAhead run the same operations on a partly read and a
 * fully read query and compare the results as text. WritesWhileReading changes the table under an
 * open query, which must read its remaining rows before the write takes effect, as both share one
 * connection.
 */
#include <gtest/gtest.h>
#include <functional>
#include <string>
#include "engine/connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

using namespace plat;
using namespace plat::db;

namespace {

constexpr int kRows = 17000;  // well past the rows read at open and past a block of stored cells

// The sum of VALOR over every row, walked from the first.
double total(Query& q)
{
    // The walk makes the query read all its remaining rows and leaves it at eof, so callers that
    // need the cursor's position take it beforehand.
    double s = 0;
    for (q.first(); !q.eof(); q.next()) s += q.field("VALOR").asFloat();
    return s;
}

// A list query over more rows than an open reads: what it holds before and after the rest.
class FetchOnDemand : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.adopt(engine::Connection::open(":memory:"));
        conn().execute("CREATE TABLE KALVO.F (ID NUMBER(10) PRIMARY KEY, GRUPO VARCHAR2(1), VALOR NUMBER(15,2), "
                       "SELECAO NUMBER(1))");
        // One transaction and one prepared statement serve all the inserts, which spares a commit
        // per row.
        conn().begin();
        auto ins = conn().prepare("INSERT INTO KALVO.F VALUES (:1, :2, :3, 0)");
        for (int i = 1; i <= kRows; ++i) {
            // bind() counts from 0 while the placeholders count from 1, so index 0 fills :1.
            ins->bind(0, engine::Value(i));
            // The groups rotate with the ID: row 1 gets B, row 2 gets C and row 3 gets A.
            ins->bind(1, engine::Value(std::string(1, "ABC"[i % 3])));
            // Quarters are exact in binary, so sums do not drift. The whole table adds up to 0.25
            // * 17000 * 17001 / 2 = 36127125.
            ins->bind(2, engine::Value(i * 0.25));
            ins->execute();
        }
        conn().commit();
    }
    engine::Connection& conn() { return db.connection(); }
    void openList(Query& q)
    {
        q.setDatabase(&db);
        // The order makes a row's position equal to its ID, which the tests use to predict recNo.
        q.sql.add("SELECT ID, GRUPO, VALOR, SELECAO FROM KALVO.F ORDER BY ID");
        // Edits stay inside the query and do not reach the table. Two queries compared in one test
        // therefore cannot see each other's changes.
        q.cachedUpdates = true;
        q.open();
    }
    // A member of the fixture, so it outlives the queries declared in the test bodies.
    Database db{QStringLiteral("Fetch_Base")};
};

TEST_F(FetchOnDemand, OpenReadsTheFirstRowsAndNavigationReadsOn)
{
    Query q;
    openList(q);
    EXPECT_TRUE(q.fetchPending());
    EXPECT_EQ(q.fetchedCount(), DataSet::kFirstRows);
    // The move starts on row 1 and returns the number of rows moved, so it ends on ID kFirstRows +
    // 11, reading on past the first batch.
    EXPECT_EQ(q.moveBy(DataSet::kFirstRows + 10), DataSet::kFirstRows + 10);
    EXPECT_EQ(q.field("ID").asInteger(), DataSet::kFirstRows + 11);
    // Returns how many rows were read: 5 here, and 0 once none are left.
    EXPECT_EQ(q.fetchMore(5), 5);
    EXPECT_TRUE(q.fetchPending());
    q.fetchRest();
    EXPECT_FALSE(q.fetchPending());
    EXPECT_EQ(q.fetchMore(5), 0);
    EXPECT_EQ(q.fetchedCount(), kRows);
}

// Each operation gives on a query that still has rows to read what it gives on one that has
// read them all.
struct WholeCase {
    const char* name;
    // Runs the operation and returns all that should match as one text, so a case can compare
    // position, values and counts together.
    std::function<std::string(Query&)> run;
};
void PrintTo(const WholeCase& c, std::ostream* os) { *os << c.name; }

class NeedsEveryRow : public FetchOnDemand, public ::testing::WithParamInterface<WholeCase> {};

TEST_P(NeedsEveryRow, SameResultAsOnAFullyReadQuery)
{
    Query partly, whole;
    openList(partly);
    openList(whole);
    whole.fetchRest();
    // Without rows still to read, both queries would be alike and the comparison would prove
    // nothing.
    ASSERT_TRUE(partly.fetchPending());
    const std::string expected = GetParam().run(whole);
    EXPECT_EQ(GetParam().run(partly), expected);
}

// Position and ID together, as in "3:3"; a row in the wrong place shows up even when its ID is
// right.
std::string at(Query& q) { return std::to_string(q.recNo()) + ":" + q.field("ID").asString().toStdString(); }

// The same with a row found by its key ahead of the rows read (a dataset that follows another
// one's row): both queries stand on that row first.
constexpr int kHeld = kRows - 40;
// Inherits the fixture and the case parameter; the tests of NeedsEveryRow do not run again under
// this name.
class RowHeldAhead : public NeedsEveryRow {};

TEST_P(RowHeldAhead, SameResultAsOnAFullyReadQuery)
{
    Query partly, whole;
    // Set for this query alone: it fetches the wanted row by its key, while the other finds it
    // among rows already read.
    partly.keyedLocate = true;
    openList(partly);
    openList(whole);
    whole.fetchRest();
    ASSERT_TRUE(whole.locate("ID", Variant(kHeld)));
    ASSERT_TRUE(partly.locate("ID", Variant(kHeld)));
    ASSERT_TRUE(partly.fetchPending());
    ASSERT_EQ(partly.fetchedCount(), DataSet::kFirstRows);   // found without reading the rows before it
    EXPECT_EQ(partly.field("VALOR").asFloat(), whole.field("VALOR").asFloat());
    const std::string expected = GetParam().run(whole);
    EXPECT_EQ(GetParam().run(partly), expected);
}

// Shared by both suites, so the start differs: row 1 in NeedsEveryRow, row 16960 in RowHeldAhead.
// "Prior", for example, stays on row 1 in the first and goes to 16959 in the second.
const auto kWholeCases = ::testing::Values(
    WholeCase{"RecordCount", [](Query& q) { return std::to_string(q.recordCount()); }},
    WholeCase{"Last", [](Query& q) { q.last(); return at(q) + (q.eof() ? " eof" : ""); }},
    WholeCase{"LocateLastRow", [](Query& q) {
        // The bool prints as 1 or 0, so a hit reads "1 17000:17000".
        return std::to_string(q.locate("ID", Variant(kRows))) + " " + at(q);
    }},
    WholeCase{"LocateMissing", [](Query& q) { return std::to_string(q.locate("ID", Variant(kRows + 1))) + " " + at(q); }},
    WholeCase{"Lookup", [](Query& q) { return q.lookup("ID", {Variant(kRows - 1)}, "VALOR").toString().toStdString(); }},
    WholeCase{"RecNoPastTheRowsRead", [](Query& q) { q.setRecNo(kRows - 3); return at(q); }},
    WholeCase{"WalkSums", [](Query& q) {
        double s = 0;
        for (q.first(); !q.eof(); q.next()) s += q.field("VALOR").asFloat();
        return std::to_string(s);
    }},
    WholeCase{"SelectAllAndCount", [](Query& q) {
        for (q.first(); !q.eof(); q.next()) {
            // Edits and posts while the walk is still reading rows, so a posted change must
            // survive the arrival of later batches.
            q.edit();
            q.field("SELECAO").setValue(1);
            q.post();
        }
        int marked = 0;
        for (q.first(); !q.eof(); q.next()) marked += q.field("SELECAO").asInteger();
        return std::to_string(marked) + " " + std::to_string(q.recordCount());
    }},
    WholeCase{"AppendGoesLast", [](Query& q) {
        // The new row belongs after the rows not yet read, not after the last one in memory.
        q.append();
        q.field("ID").setValue(kRows + 1);
        q.post();
        q.last();
        return at(q);
    }},
    WholeCase{"RecNoAndNext", [](Query& q) {
        // Taken before next(), as at() describes the row that is current at the time of the call.
        const std::string here = at(q);
        q.next();
        return here + " " + at(q);
    }},
    WholeCase{"Prior", [](Query& q) { q.prior(); return at(q); }},
    WholeCase{"EditPostThenWalk", [](Query& q) {
        q.edit();
        q.field("SELECAO").setValue(7);
        q.post();
        q.locate("ID", Variant(3));
        q.locate("ID", Variant(kHeld));   // a row the locate had found: the cached change is there
        std::string r = std::to_string(q.field("SELECAO").asInteger());
        int rows = 0, marked = 0;
        // Counts the rows as well as the marks: a row held ahead and then read again in its turn
        // would give one row too many, or lose the cached 7.
        for (q.first(); !q.eof(); q.next()) {
            ++rows;
            marked += q.field("SELECAO").asInteger();
        }
        return r + " " + std::to_string(rows) + " " + std::to_string(marked);
    }},
    WholeCase{"KeyChangedInTheCache", [](Query& q) {
        q.locate("ID", Variant(5));
        q.edit();
        q.field("ID").setValue(kRows + 7);
        q.post();
        // The table still has ID 5, so a search by key must respect the cached change and not
        // bring the old row back.
        const bool old = q.locate("ID", Variant(5));
        const bool changed = q.locate("ID", Variant(kRows + 7));
        return std::to_string(old) + std::to_string(changed) + " " + at(q);
    }},
    WholeCase{"SeveralRowsFoundThenBookmarks", [](Query& q) {
        // The bookmark is taken on the starting row and must lead back there after two other rows
        // have been found ahead.
        const Bookmark b = q.bookmark();
        q.locate("ID", Variant(kRows - 10));
        q.locate("ID", Variant(kRows - 20));
        q.gotoBookmark(b);
        std::string r = at(q);
        q.locate("ID", Variant(kRows - 10));
        r += " " + at(q);
        return r + " " + std::to_string(q.recordCount()) + " " + std::to_string(total(q));
    }},
    WholeCase{"DeleteThenCount", [](Query& q) {
        q.remove();
        // The row after the removed one becomes current, so starting from row 1 this reads "1:2".
        const std::string here = at(q);
        return here + " " + std::to_string(q.recordCount()) + " " + std::to_string(total(q));
    }},
    WholeCase{"DeleteTheLastRowRead", [](Query& q) {
        // The row removed is the last of the first batch, so the one that follows has to be read
        // before it can become current.
        q.setRecNo(DataSet::kFirstRows);
        q.remove();
        return at(q);
    }},
    WholeCase{"InsertBefore", [](Query& q) {
        q.insert();
        q.field("ID").setValue(-1);
        q.post();
        // Starting from row 1, the new row stands at "1:-1" and next() leads to "2:1": the former
        // current row moved down by one.
        const std::string here = at(q);
        q.next();
        return here + " " + at(q) + " " + std::to_string(q.recordCount());
    }},
    WholeCase{"CancelUpdatesKeepsTheOrder", [](Query& q) {
        q.edit();
        q.field("SELECAO").setValue(1);
        q.post();
        q.first();
        q.remove();
        q.cancelUpdates();
        std::string ids;
        // Starts from wherever cancelUpdates() left the cursor, so that position is compared along
        // with the order of the rows.
        for (int i = 0; i < 3; ++i, q.next()) ids += q.field("ID").asString().toStdString() + ",";
        q.last();
        return ids + at(q);
    }});

INSTANTIATE_TEST_SUITE_P(Operations, NeedsEveryRow, kWholeCases);
INSTANTIATE_TEST_SUITE_P(Operations, RowHeldAhead, kWholeCases);

// A key the query holds twice: the first of its rows in the query's order, as a full read finds.
TEST_F(FetchOnDemand, KeyedLocateOfARepeatedKeyFindsTheFirstRow)
{
    Query q;
    q.keyedLocate = true;
    q.setDatabase(&db);
    // The second part adds one more row with ID 16000 and a negated VALOR, so the query has 17001
    // rows and the sign tells the two apart: 4000 for the first, -4000 for the last.
    q.sql.add("SELECT ID, VALOR FROM KALVO.F UNION ALL SELECT ID, -VALOR FROM KALVO.F WHERE ID = 16000");
    q.open();
    ASSERT_TRUE(q.locate("ID", Variant(16000)));
    EXPECT_GT(q.field("VALOR").asFloat(), 0);
    EXPECT_EQ(q.recNo(), 16000);
    q.last();
    EXPECT_EQ(q.recNo(), kRows + 1);
    EXPECT_LT(q.field("VALOR").asFloat(), 0);
}

// The row looked up is the one of the open: the parameters set since do not count.
TEST_F(FetchOnDemand, KeyedLocateReadsWithTheParametersOfTheOpen)
{
    Query q;
    q.keyedLocate = true;
    q.setDatabase(&db);
    q.sql.add("SELECT ID, VALOR FROM KALVO.F WHERE ID <= :MAXIMO");
    q.param("MAXIMO").setValue(kRows);
    q.open();
    // Had the search used this new value, the condition ID <= 10 would have excluded the row
    // looked for below.
    q.param("MAXIMO").setValue(10);
    ASSERT_TRUE(q.locate("ID", Variant(kRows - 1)));
    EXPECT_EQ(q.fetchedCount(), DataSet::kFirstRows);
    EXPECT_DOUBLE_EQ(q.field("VALOR").asFloat(), (kRows - 1) * 0.25);
    // A key that is not found makes the query read all its remaining rows, where a hit leaves them
    // unread.
    EXPECT_FALSE(q.locate("ID", Variant(kRows + 1)));
    EXPECT_FALSE(q.fetchPending());
    EXPECT_EQ(q.recordCount(), kRows);
}

// Writes on the connection while a query still has rows to read: it keeps the rows of its open.
struct WriteCase {
    const char* name;
    std::function<void(engine::Connection&, Database&)> write;
};
void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }

class WritesWhileReading : public FetchOnDemand, public ::testing::WithParamInterface<WriteCase> {};

TEST_P(WritesWhileReading, DoNotShowUpInTheOpenQuery)
{
    Query q;
    openList(q);
    ASSERT_TRUE(q.fetchPending());
    // The write makes the open query read its remaining rows first; they are then in memory with
    // the values they had at the open.
    GetParam().write(conn(), db);
    EXPECT_FALSE(q.fetchPending());
    EXPECT_EQ(q.fetchedCount(), kRows);
    EXPECT_DOUBLE_EQ(total(q), 0.25 * kRows * (kRows + 1) / 2);
    q.last();
    EXPECT_EQ(q.field("ID").asInteger(), kRows);
}

// Same with a row found ahead of the rows read: it takes its place once, as of the open.
TEST_P(WritesWhileReading, DoNotShowUpWithARowHeldAhead)
{
    Query q;
    q.keyedLocate = true;
    openList(q);
    ASSERT_TRUE(q.locate("ID", Variant(kRows - 3)));
    ASSERT_TRUE(q.fetchPending());
    GetParam().write(conn(), db);
    EXPECT_FALSE(q.fetchPending());
    // The held row is not counted twice when the rest arrives: the count is 17000, not 17001, and
    // the cursor stays on row 16997 with its value 4249.25.
    EXPECT_EQ(q.fetchedCount(), kRows);
    EXPECT_EQ(q.recNo(), kRows - 3);
    EXPECT_DOUBLE_EQ(q.field("VALOR").asFloat(), 0.25 * (kRows - 3));
    EXPECT_DOUBLE_EQ(total(q), 0.25 * kRows * (kRows + 1) / 2);
}

// The cases reach the table by different routes: single statements, a block, another Query on the
// same Database, and a transaction that is undone.
INSTANTIATE_TEST_SUITE_P(Writes, WritesWhileReading, ::testing::Values(
    WriteCase{"Insert", [](engine::Connection& c, Database&) { c.execute("INSERT INTO KALVO.F VALUES (50000, 'A', 1, 0)"); }},
    WriteCase{"Update", [](engine::Connection& c, Database&) { c.execute("UPDATE KALVO.F SET VALOR = -1"); }},
    WriteCase{"Delete", [](engine::Connection& c, Database&) { c.execute("DELETE FROM KALVO.F WHERE ID > 500"); }},
    WriteCase{"Block", [](engine::Connection& c, Database&) { c.execute("BEGIN DELETE FROM KALVO.F WHERE ID > 10; END;"); }},
    WriteCase{"OtherQueryExecSql", [](engine::Connection&, Database& db) {
        Query w(&db);
        w.sql.add("UPDATE KALVO.F SET VALOR = 0 WHERE ID > 900");
        w.execSql();
    }},
    WriteCase{"UpdateRolledBack", [](engine::Connection& c, Database& db) {
        // The rollback undoes the update in the table, but the rows already taken in by the open
        // query must remain.
        db.startTransaction();
        c.execute("UPDATE KALVO.F SET VALOR = 2 WHERE ID < 10");
        db.rollback();
    }}));

TEST_F(FetchOnDemand, ClosingWithRowsToReadLeavesTheConnectionFree)
{
    Query q;
    openList(q);
    ASSERT_TRUE(q.fetchPending());
    // Closing discards the unread rows instead of reading them. The second open then sees the
    // update: 17000 rows of 1 add up to kRows.
    q.close();
    EXPECT_FALSE(q.fetchPending());
    conn().execute("UPDATE KALVO.F SET VALOR = 1");
    q.open();
    EXPECT_DOUBLE_EQ(total(q), kRows);
}

} // namespace
