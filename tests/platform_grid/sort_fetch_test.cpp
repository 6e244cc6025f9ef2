// A grid sorted on a list that reads its rows on demand: the dataset orders them, and the rows
// come in the very order a sort of every row gives (ties in the query's order, nulls, case).
#include <gtest/gtest.h>
#include <sqlite3.h>
#include <algorithm>
#include <numeric>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/grid/DataSetModel.h"
#include "tests/support/Support.h"

using namespace plat;
using namespace plat::db;
using namespace plat::ui::grid;

namespace {

constexpr int kRows = 260;   // well past the rows read at open

const char* const kNames[] = {"beta", "Alfa", nullptr, "alfa", "", "Gama", "BETA", "_x", "Ábaco", "ábaco", "Zeta"};

// The rows are stored out of id order, so ties must keep the query's order, not the ids'.
const char* const kSql = "SELECT ID, NOME, VALOR, DIA FROM KALVO.S";

class SortOnDemand : public ::testing::Test {
protected:
    void SetUp() override
    {
        kalvotest::app();
        db.adopt(engine::Connection::open(":memory:"));
        auto& c = db.connection();
        c.execute("CREATE TABLE KALVO.S (ID NUMBER(10), NOME VARCHAR2(20), VALOR NUMBER(15,2), DIA DATE)");
        c.begin();
        auto ins = c.prepare("INSERT INTO KALVO.S VALUES (:1, :2, :3, :4)");
        for (int k = 0; k < kRows; ++k) {
            const int i = (k * 97) % kRows + 1;
            const char* n = kNames[size_t(i) % std::size(kNames)];
            ins->bind(0, engine::Value(i));
            ins->bind(1, n ? engine::Value(std::string(n)) : engine::Value());
            ins->bind(2, i % 7 == 0 ? engine::Value() : engine::Value((i * 37) % 11 * 0.5));
            ins->bind(3, i % 9 == 0 ? engine::Value() : engine::Value(45000.0 + i % 13));
            ins->execute();
        }
        c.commit();
    }

    void open(Query& q, const char* sql = kSql)
    {
        q.setDatabase(&db);
        q.sql.add(sql);
        q.cachedUpdates = true;
        q.open();
    }

    // What a sort of every row read in the query's order gives: the ids in view order (no
    // field: the query's order).
    std::vector<int> fullSort(const QString& field, bool desc)
    {
        if (field.isEmpty()) return fullSort(QStringLiteral("ID"), false, true);
        return fullSort(field, desc, false);
    }
    // tie: equal keys by that field (as a list with a key pass orders them by its identity),
    // then in the query's order.
    std::vector<int> fullSort(const QString& field, bool desc, bool unsorted, const char* sql = kSql, const char* tie = nullptr)
    {
        Query q;
        open(q, sql);
        q.fetchRest();
        std::vector<int> ids;
        std::vector<Variant> keys, ties;
        for (q.first(); !q.eof(); q.next()) {
            ids.push_back(int(q.field("ID").asInteger()));
            keys.push_back(q.field(field).value());
            if (tie) ties.push_back(q.field(tie).value());
        }
        std::vector<int> order(ids.size());
        std::iota(order.begin(), order.end(), 0);
        if (!unsorted) std::stable_sort(order.begin(), order.end(), [&](int a, int b) {
            const int c = compareValues(keys[size_t(a)], keys[size_t(b)]);
            if (c == 0 && tie) return compareValues(ties[size_t(a)], ties[size_t(b)]) < 0;
            return desc ? c > 0 : c < 0;
        });
        std::vector<int> out;
        for (int i : order) out.push_back(ids[size_t(i)]);
        return out;
    }

    // The ids as the model shows them, reading on as a view scrolling down would.
    static std::vector<int> viewIds(DataSetModel& m)
    {
        while (m.canFetchMore({})) m.fetchMore({});
        std::vector<int> ids;
        for (int v = 0; v < m.rows(); ++v) ids.push_back(int(m.value(v, 0).toInt64()));
        return ids;
    }

    static std::vector<Column> columns()
    {
        std::vector<Column> cols;
        for (const char* f : {"ID", "NOME", "VALOR", "DIA"}) {
            Column c;
            c.fieldName = f;
            cols.push_back(c);
        }
        return cols;
    }

    // The model shows the id, the name and the situation of q.
    static void showSituation(DataSetModel& m, DataSource& src, Query& q)
    {
        src.setDataSet(&q);
        m.setDataSource(&src);
        std::vector<Column> cols;
        for (const char* f : {"ID", "NOME", "SITUACAO"}) {
            Column c;
            c.fieldName = f;
            cols.push_back(c);
        }
        m.setColumns(cols);
    }

    // The model shows the id and one other field of q.
    static void showIdAnd(DataSetModel& m, DataSource& src, Query& q, const char* field)
    {
        src.setDataSet(&q);
        m.setDataSource(&src);
        std::vector<Column> cols(2);
        cols[0].fieldName = "ID";
        cols[1].fieldName = field;
        m.setColumns(cols);
    }

    Database db{QStringLiteral("Sort_Base")};
};

struct SortCase {
    const char* field;
    bool desc;
};

class SortedByTheDataSet : public SortOnDemand, public ::testing::WithParamInterface<SortCase> {};

TEST_P(SortedByTheDataSet, ShowsTheRowsOfAFullSortWhileReadingOnDemand)
{
    const auto& p = GetParam();
    Query q;
    open(q);
    DataSource src;
    src.setDataSet(&q);
    DataSetModel m;
    m.setDataSource(&src);
    m.setColumns(columns());
    m.sortBy(m.columnOf(p.field), p.desc ? SortState::Descending : SortState::Ascending);
    EXPECT_TRUE(m.sortedByDataSet());
    EXPECT_TRUE(q.fetchPending());
    EXPECT_EQ(m.rows(), DataSet::kFirstRows);
    EXPECT_EQ(viewIds(m), fullSort(p.field, p.desc));
    EXPECT_EQ(q.recNo(), 1);

    // No sort: the query's own order again.
    m.sortBy(-1, SortState::None);
    EXPECT_EQ(q.orderField(), QString());
    EXPECT_EQ(viewIds(m), fullSort({}, false));
}

INSTANTIATE_TEST_SUITE_P(Sorts, SortedByTheDataSet,
                         ::testing::Values(SortCase{"NOME", false}, SortCase{"NOME", true}, SortCase{"VALOR", false},
                                           SortCase{"VALOR", true}, SortCase{"DIA", false}, SortCase{"DIA", true}),
                         [](const ::testing::TestParamInfo<SortCase>& i) {
                             return std::string(i.param.field) + (i.param.desc ? "Descending" : "Ascending");
                         });

// A column of a few values computed over a UNION ALL with a join of its own (a situation, say):
// the rows come key by key, each group in the query's order, as a stable sort of every row
// orders them, and the first rows come before the other groups are read.
TEST_F(SortOnDemand, FewValuedColumnIsReadGroupByGroup)
{
    const char* const sql =
        "SELECT V.ID, V.NOME, CASE WHEN P.ID IS NULL THEN 'Sem par' WHEN MOD(P.ID, 3) = 0 THEN NULL "
        "ELSE DECODE(MOD(V.ID, 4), 0, 'fechada', 1, 'Aberta', 'FECHADA') END SITUACAO "
        "FROM (SELECT ID, NOME FROM KALVO.S WHERE VALOR > 2 UNION ALL SELECT ID, NOME FROM KALVO.S WHERE NVL(VALOR, 0) <= 2) V "
        "LEFT JOIN KALVO.S P ON P.ID = V.ID * 2";
    std::vector<std::string> statements;
    sqlite3_trace_v2(db.connection().handle(), SQLITE_TRACE_STMT, [](unsigned, void* ctx, void* st, void*) {
        if (const char* t = sqlite3_sql(static_cast<sqlite3_stmt*>(st))) static_cast<std::vector<std::string>*>(ctx)->push_back(t);
        return 0;
    }, &statements);
    for (int pass = 0; pass < 4; ++pass) {
        const bool desc = pass % 2 == 1, all = pass >= 2;   // scrolling on, or every row at once
        Query q;
        open(q, sql);
        DataSource src;
        DataSetModel m;
        showSituation(m, src, q);
        statements.clear();
        m.sortBy(m.columnOf("SITUACAO"), desc ? SortState::Descending : SortState::Ascending);
        EXPECT_TRUE(m.sortedByDataSet());
        EXPECT_TRUE(q.fetchPending());
        const auto groups = std::count_if(statements.begin(), statements.end(),
                                          [](const std::string& t) { return t.find("SORT_SEQ_") != std::string::npos; });
        EXPECT_GE(groups, 1);
        EXPECT_LT(groups, 4) << "the first rows come before every group is read";
        if (all) {
            q.last();
            EXPECT_FALSE(q.fetchPending());
        }
        EXPECT_EQ(viewIds(m), fullSort("SITUACAO", desc, false, sql)) << (all ? "read at once" : "scrolled");
    }
    sqlite3_trace_v2(db.connection().handle(), 0, nullptr, nullptr);
}

// Every row wanted while the rows read end inside a group (the null group too, first ascending
// and last descending): the rows read stay, the others follow in the order of a full sort.
TEST_F(SortOnDemand, EveryRowAtOnceFromInsideAGroup)
{
    const char* const sql = "SELECT ID, NOME, CASE WHEN MOD(ID, 5) > 0 THEN NULL WHEN MOD(ID, 2) = 0 THEN 'Par' "
                            "ELSE 'impar' END SITUACAO FROM KALVO.S";
    for (bool desc : {false, true}) {
        for (int more : {0, 30}) {
            Query q;
            open(q, sql);
            DataSource src;
            DataSetModel m;
            showSituation(m, src, q);
            m.sortBy(m.columnOf("SITUACAO"), desc ? SortState::Descending : SortState::Ascending);
            ASSERT_TRUE(m.sortedByDataSet());
            q.fetchMore(more);
            ASSERT_TRUE(q.fetchPending());
            EXPECT_EQ(q.recordCount(), kRows);
            EXPECT_EQ(viewIds(m), fullSort("SITUACAO", desc, false, sql)) << desc << " " << more;
            // Undoing the cache keeps that order.
            q.first();
            q.remove();
            q.cancelUpdates();
            EXPECT_EQ(viewIds(m), fullSort("SITUACAO", desc, false, sql)) << desc << " " << more;
        }
    }
}

// Sorts the dataset cannot take (changes in its cache, a calculated field, a query that orders
// itself) read every row and sort in the view, with the same result.
TEST_F(SortOnDemand, ViewSortsWhatTheDataSetCannot)
{
    Query q;
    q.addField("ID", FieldType::Integer);
    q.addField("NOME", FieldType::String, 20);
    q.addField("VALOR", FieldType::Float);
    q.addField("DIA", FieldType::Date);
    q.addField("DOBRO", FieldType::Float, 0, FieldKind::Calculated);
    q.onCalcFields = [](DataSet& d) { d.field("DOBRO").setValue(d.field("ID").asInteger() * 2); };
    open(q);
    DataSource src;
    src.setDataSet(&q);
    DataSetModel m;
    m.setDataSource(&src);
    auto cols = columns();
    Column dobro;
    dobro.fieldName = "DOBRO";
    cols.push_back(dobro);
    m.setColumns(cols);

    m.sortBy(m.columnOf("DOBRO"), SortState::Descending);
    EXPECT_FALSE(m.sortedByDataSet());
    EXPECT_FALSE(q.fetchPending());

    q.close();
    q.open();
    q.edit();
    q.field("VALOR").setValue(99);
    q.post();
    m.sortBy(m.columnOf("NOME"), SortState::Ascending);
    EXPECT_FALSE(m.sortedByDataSet());
    EXPECT_EQ(viewIds(m), fullSort("NOME", false));

    Query ordered;
    ordered.setDatabase(&db);
    ordered.sql.add(QStringLiteral("%1 ORDER BY ID").arg(QLatin1String(kSql)));
    ordered.open();
    src.setDataSet(&ordered);
    m.sortBy(m.columnOf("NOME"), SortState::Ascending);
    EXPECT_FALSE(m.sortedByDataSet());
    EXPECT_EQ(ordered.orderField(), QString());
}

} // namespace

namespace {

// A list whose sort key is computed over a UNION ALL with outer joins, and its key pass: the
// identity (ID with VALOR) and the key over the same rows, without the join that adds columns.
const char* const kKeyedSql =
    "SELECT V.ID, V.NOME, V.VALOR, CASE WHEN P.ID IS NULL THEN 'Sem par' WHEN MOD(P.ID, 3) = 0 THEN NULL "
    "ELSE DECODE(MOD(V.ID, 4), 0, 'fechada', 1, 'Aberta', 'FECHADA') END SITUACAO, Q.NOME NOME_SEGUINTE "
    "FROM (SELECT ID, NOME, VALOR FROM KALVO.S WHERE VALOR > 2 UNION ALL "
    "SELECT ID, NOME, VALOR FROM KALVO.S WHERE NVL(VALOR, 0) <= 2) V "
    "LEFT JOIN KALVO.S P ON P.ID = V.ID * 2 LEFT JOIN KALVO.S Q ON Q.ID = V.ID + 1";
// Its branches come the other way round, so it reads the rows in another order than the list.
const char* const kKeyedKeys =
    "SELECT V.ID, V.VALOR, CASE WHEN P.ID IS NULL THEN 'Sem par' WHEN MOD(P.ID, 3) = 0 THEN NULL "
    "ELSE DECODE(MOD(V.ID, 4), 0, 'fechada', 1, 'Aberta', 'FECHADA') END SITUACAO "
    "FROM (SELECT ID, VALOR FROM KALVO.S WHERE NVL(VALOR, 0) <= 2 UNION ALL SELECT ID, VALOR FROM KALVO.S WHERE VALOR > 2) V "
    "LEFT JOIN KALVO.S P ON P.ID = V.ID * 2";

class KeyPass : public SortOnDemand {
protected:
    void openKeyed(Query& q, DataSource& src, DataSetModel& m, bool desc)
    {
        q.keySql.add(kKeyedKeys);
        q.keyIdentity = QStringLiteral("ID;VALOR");
        open(q, kKeyedSql);
        showSituation(m, src, q);
        statements.clear();
        m.sortBy(m.columnOf("SITUACAO"), desc ? SortState::Descending : SortState::Ascending);
        ASSERT_TRUE(m.sortedByDataSet());
    }
    void SetUp() override
    {
        SortOnDemand::SetUp();
        sqlite3_trace_v2(db.connection().handle(), SQLITE_TRACE_STMT, [](unsigned, void* ctx, void* st, void*) {
            if (const char* t = sqlite3_sql(static_cast<sqlite3_stmt*>(st))) static_cast<std::vector<std::string>*>(ctx)->push_back(t);
            return 0;
        }, &statements);
    }
    void TearDown() override { sqlite3_trace_v2(db.connection().handle(), 0, nullptr, nullptr); }
    // Statements run over the list's whole query (neither the key pass nor a page by identity).
    long wholeReads() const
    {
        return std::count_if(statements.begin(), statements.end(), [](const std::string& t) {
            return t.find("NOME_SEGUINTE") != std::string::npos && t.find("ID_ROW_") == std::string::npos &&
                   t.find(" IN (") == std::string::npos;
        });
    }
    std::vector<std::string> statements;
};

// The first rows come from the key pass and one page read by identity; scrolling on (which also
// reads on through the query in its own order), every row at once (the count, the end, a search, sums, selecting every row) and undoing the cache give
// the rows of a stable sort of every row, with their values.
TEST_F(KeyPass, RowsShownAreThoseOfAFullSort)
{
    enum Reach { Scroll, Count, Last, Locate, Sum, SelectAll };
    for (bool desc : {false, true}) {
        for (Reach reach : {Scroll, Count, Last, Locate, Sum, SelectAll}) {
            SCOPED_TRACE(std::to_string(desc) + " " + std::to_string(int(reach)));
            const std::vector<int> want = fullSort("SITUACAO", desc, false, kKeyedSql, "ID");
            double full = 0;
            {
                Query all;
                open(all, kKeyedSql);
                for (all.first(); !all.eof(); all.next()) full += all.field("VALOR").asFloat();
            }
            Query q;
            DataSource src;
            DataSetModel m;
            openKeyed(q, src, m, desc);
            EXPECT_TRUE(q.fetchPending());
            EXPECT_EQ(q.fetchedCount(), DataSet::kFirstRows);
            EXPECT_EQ(wholeReads(), 0) << "the first page reads no row of the whole query";
            std::vector<int> first;
            for (int r = 0; r < q.fetchedCount(); ++r) first.push_back(int(q.valueAt(r, q.field("ID").index()).toInt64()));
            EXPECT_EQ(first, std::vector<int>(want.begin(), want.begin() + DataSet::kFirstRows));
            switch (reach) {
            case Scroll: q.fetchMore(DataSet::kFirstRows); break;
            case Count: EXPECT_EQ(q.recordCount(), kRows); break;
            case Last: q.last(); EXPECT_EQ(q.field("ID").asInteger(), want.back()); break;
            case Locate:
                EXPECT_TRUE(q.locate("ID", Variant(want.back())));
                EXPECT_EQ(q.recNo(), kRows);
                break;
            case Sum: {
                double sum = 0;
                for (q.first(); !q.eof(); q.next()) sum += q.field("VALOR").asFloat();
                EXPECT_DOUBLE_EQ(sum, full);
                break;
            }
            case SelectAll:
                for (q.first(); !q.eof(); q.next()) {
                    q.edit();
                    q.field("NOME").setValue(QStringLiteral("marcada"));
                    q.post();
                }
                EXPECT_EQ(q.recordCount(), kRows);
                q.cancelUpdates();
                break;
            }
            EXPECT_LE(wholeReads(), 1) << "every row is read in one pass";
            EXPECT_EQ(viewIds(m), want);
            // Each row holds its own values, whichever way it was read.
            Query all;
            open(all, kKeyedSql);
            for (all.first(); !all.eof(); all.next()) {
                ASSERT_TRUE(q.locate("ID", all.field("ID").value()));
                for (const char* f : {"NOME", "VALOR", "SITUACAO", "NOME_SEGUINTE"})
                    EXPECT_EQ(q.field(f).asString(), all.field(f).asString()) << f << " of " << all.field("ID").asInteger();
            }
        }
    }
}

// A write on the connection while rows are still to read: the rest is read first, as of the open.
TEST_F(KeyPass, WriteBeforeTheRestIsReadDoesNotShow)
{
    const std::vector<int> want = fullSort("SITUACAO", false, false, kKeyedSql, "ID");
    Query q;
    DataSource src;
    DataSetModel m;
    openKeyed(q, src, m, false);
    ASSERT_TRUE(q.fetchPending());
    const int unread = want.back();
    db.connection().execute("UPDATE KALVO.S SET NOME = 'escrita' WHERE ID = " + std::to_string(unread));
    db.connection().execute("DELETE FROM KALVO.S WHERE ID = " + std::to_string(want[want.size() - 2]));
    EXPECT_FALSE(q.fetchPending());
    EXPECT_EQ(viewIds(m), want);
    ASSERT_TRUE(q.locate("ID", Variant(unread)));
    EXPECT_NE(q.field("NOME").asString(), QStringLiteral("escrita"));
}

// A key statement that does not give the column sorted on, or identities that repeat: the rows
// are sorted as without a key pass, with the same result. On a column the key statement gives,
// the database's sort orders equal keys by the identity too, as the key pass would.
TEST_F(KeyPass, WithoutAUsableKeyPassTheSortStaysRight)
{
    const std::string twice = std::string(kKeyedKeys) + " UNION ALL SELECT ID, VALOR, 'x' FROM KALVO.S WHERE ID = 5";
    struct Case {
        const char* identity;
        std::string keys;
        const char* column;
        const char* tie;   // what orders equal keys before the query's order
    } cases[] = {
        {"ID", kKeyedKeys, "NOME", nullptr},            // not given: the query's order
        {"VALOR", kKeyedKeys, "SITUACAO", "VALOR"},     // repeated identities
        {"ID;VALOR", twice, "SITUACAO", "ID"},          // a row given twice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.identity);
        Query q;
        q.keySql.add(QString::fromStdString(c.keys));
        q.keyIdentity = QString::fromLatin1(c.identity);
        open(q, kKeyedSql);
        DataSource src;
        DataSetModel m;
        showIdAnd(m, src, q, c.column);
        m.sortBy(1, SortState::Ascending);
        EXPECT_TRUE(m.sortedByDataSet());
        EXPECT_EQ(viewIds(m), fullSort(c.column, false, false, kKeyedSql, c.tie));
    }
}

// A text key with empty texts, nulls, case and accents, and identities on both sides of 32 bits:
// the key pass orders equal keys by identity and an empty key with the nulls, as the database's
// sort does; the first page, the page after it and every row come in that order, with their
// own values.
TEST_F(KeyPass, EmptyKeysAndWideIdentitiesKeepTheSortOfEveryRow)
{
    auto& c = db.connection();
    c.execute("CREATE TABLE KALVO.K (ID NUMBER(19), NOME VARCHAR2(20), VALOR NUMBER(15,2))");
    c.begin();
    auto ins = c.prepare("INSERT INTO KALVO.K VALUES (:1, :2, :3)");
    const std::int64_t bases[] = {-9000000000000LL, -3000000000LL, -2147483649LL, -5, 0, 2147483647LL, 2147483648LL, 9000000000000LL};
    for (int k = 0; k < kRows; ++k) {
        const std::int64_t id = bases[k % std::size(bases)] + (k / std::ptrdiff_t(std::size(bases))) * 7;
        const char* n = kNames[size_t(k * 5) % std::size(kNames)];
        ins->bind(0, engine::Value(id));
        ins->bind(1, n ? engine::Value(std::string(n)) : engine::Value());
        ins->bind(2, engine::Value(k * 0.5));
        ins->execute();
    }
    c.commit();
    const char* sql = "SELECT ID, NOME, VALOR FROM KALVO.K";
    struct Case {
        bool desc;
        bool whole;
    } cases[] = {{false, false}, {false, true}, {true, false}, {true, true}};
    for (const Case& k : cases) {
        SCOPED_TRACE(std::to_string(k.desc) + " " + std::to_string(k.whole));
        // What a sort of every row gives, equal names by their id.
        Query all;
        open(all, sql);
        std::vector<std::int64_t> ids;
        std::vector<Variant> keys;
        for (all.first(); !all.eof(); all.next()) {
            ids.push_back(all.field("ID").value().toInt64());
            keys.push_back(all.field("NOME").value());
        }
        std::vector<size_t> order(ids.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
            const int r = compareValues(keys[a], keys[b]);
            if (r != 0) return k.desc ? r > 0 : r < 0;
            return ids[a] < ids[b];
        });
        std::vector<std::int64_t> want;
        for (size_t i : order) want.push_back(ids[i]);

        Query q;
        q.keySql.add("SELECT ID, NOME FROM KALVO.K");
        q.keyIdentity = QStringLiteral("ID");
        open(q, sql);
        DataSource src;
        DataSetModel m;
        showIdAnd(m, src, q, "NOME");
        m.sortBy(1, k.desc ? SortState::Descending : SortState::Ascending);
        ASSERT_TRUE(m.sortedByDataSet());
        EXPECT_TRUE(q.fetchPending()) << "the first page comes from the key pass";
        if (k.whole) q.fetchRest();
        else q.fetchMore(DataSet::kFirstRows);
        // Reading on past the first page may read further (the query in its own order).
        const int n = q.fetchedCount();
        if (k.whole) ASSERT_EQ(n, kRows);
        else ASSERT_GE(n, 2 * DataSet::kFirstRows);
        for (int r = 0; r < n; ++r) {
            ASSERT_EQ(q.valueAt(r, q.field("ID").index()).toInt64(), want[size_t(r)]) << "row " << r;
            const size_t at = size_t(std::find(ids.begin(), ids.end(), want[size_t(r)]) - ids.begin());
            EXPECT_EQ(q.valueAt(r, q.field("VALOR").index()).toDouble(), double(at) * 0.5) << "row " << r;
        }
    }
}

// Identities of integers are found by their numbers, others by their bytes: an id the list
// computes as a whole real and the key statement as an integer, a second part null on some rows,
// and a text part that only later rows give, each read on past the first page and whole, give
// the rows of a sort of every row (equal names by id), each with its own values.
TEST_F(KeyPass, IdentitiesOfEveryKindPlaceEachRowReadWhole)
{
    struct Case {
        const char* name;
        const char* identity;
        const char* listId;    // the list's columns of the identity
        const char* keyId;     // the key statement's
    } cases[] = {
        {"integers", "ID", "ID", "ID"},
        {"whole real in the list", "ID", "ID * 1.0 ID", "ID"},
        {"second part null", "ID;PAR", "ID, DECODE(MOD(ID, 3), 0, NULL, MOD(ID, 5)) PAR",
         "ID, DECODE(MOD(ID, 3), 0, NULL, MOD(ID, 5)) PAR"},
        {"text after integers", "ID;PAR", "ID, CASE WHEN ID > 200 THEN 'x' || ID END PAR",
         "ID, CASE WHEN ID > 200 THEN 'x' || ID END PAR"},
    };
    for (const Case& c : cases) {
        for (bool whole : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (whole ? " whole" : " on"));
            const std::string list = std::string("SELECT ") + c.listId + ", NOME, VALOR FROM KALVO.S";
            const std::vector<int> want = fullSort("NOME", false, false, list.c_str(), "ID");
            Query q;
            q.keySql.add(QString::fromStdString(std::string("SELECT ") + c.keyId + ", NOME FROM KALVO.S"));
            q.keyIdentity = QString::fromLatin1(c.identity);
            open(q, list.c_str());
            DataSource src;
            DataSetModel m;
            showIdAnd(m, src, q, "NOME");
            m.sortBy(1, SortState::Ascending);
            ASSERT_TRUE(m.sortedByDataSet());
            EXPECT_TRUE(q.fetchPending()) << "the first page comes from the key pass";
            if (whole) q.fetchRest();
            else q.fetchMore(DataSet::kFirstRows);
            EXPECT_EQ(viewIds(m), want);
            Query all;
            open(all, list.c_str());
            for (all.first(); !all.eof(); all.next()) {
                ASSERT_TRUE(q.locate("ID", all.field("ID").value()));
                EXPECT_EQ(q.field("VALOR").asString(), all.field("VALOR").asString()) << all.field("ID").asInteger();
            }
        }
    }
}

} // namespace
