// A dataset's stored rows: texts and blobs of every length, across the storage blocks, read back
// as they were stored, however datasets come and go.
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include "engine/connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

using namespace plat::db;

namespace {

constexpr int kRowsStorage = 3000;

// The text of a row: lengths from 1 to 3,999 bytes, so that texts fall across the 64 KiB blocks.
std::string textOf(int id)
{
    std::string s(size_t(id * 37 % 3999 + 1), 'a');
    for (size_t i = 0; i < s.size(); ++i) s[i] = char('a' + (size_t(id) + i) % 26);
    return s;
}

// The blob of a row: one row in 150 holds more than a block (up to 200 KiB), one in 10 a few
// bytes, the others none.
std::string blobOf(int id)
{
    size_t n = id % 150 == 0 ? size_t(65536 + id * 31 % 140000) : id % 10 == 0 ? size_t(id % 7 + 1) : 0;
    std::string s(n, '\0');
    for (size_t i = 0; i < n; ++i) s[i] = char((size_t(id) * 7 + i) % 251);
    return s;
}

class StoredRows : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.adopt(engine::Connection::open(":memory:"));
        conn().execute("CREATE TABLE KALVO.S (ID NUMBER(10) PRIMARY KEY, T VARCHAR2(4000), B BLOB)");
        conn().begin();
        auto ins = conn().prepare("INSERT INTO KALVO.S VALUES (:1, :2, :3)");
        for (int i = 1; i <= kRowsStorage; ++i) {
            ins->bind(0, engine::Value(i));
            ins->bind(1, engine::Value(textOf(i)));
            const std::string b = blobOf(i);
            ins->bind(2, b.empty() ? engine::Value() : engine::Value(engine::Blob{std::vector<unsigned char>(b.begin(), b.end())}));
            ins->execute();
        }
        conn().commit();
    }
    engine::Connection& conn() { return db.connection(); }
    std::unique_ptr<Query> open()
    {
        auto q = std::make_unique<Query>();
        q->setDatabase(&db);
        q->sql.add("SELECT ID, T, B FROM KALVO.S ORDER BY ID");
        q->open();
        return q;
    }
    // Every row of q read back and compared with what was stored; the number of rows read.
    static int check(Query& q)
    {
        int n = 0;
        for (q.first(); !q.eof(); q.next()) {
            const int id = int(q.field("ID").asInteger());
            EXPECT_EQ(q.field("T").asString().toStdString(), textOf(id)) << "row " << id;
            const QByteArray b = q.field("B").asBytes();
            EXPECT_EQ(std::string(b.constData(), size_t(b.size())), blobOf(id)) << "row " << id;
            ++n;
        }
        return n;
    }
    Database db{QStringLiteral("Storage_Base")};
};

TEST_F(StoredRows, ReadBackAsStoredWhileOthersComeAndGo)
{
    auto first = open();
    EXPECT_EQ(check(*first), kRowsStorage);
    // A second dataset takes blocks while the first holds its own; a third reuses those the
    // second gave back.
    {
        auto second = open();
        EXPECT_EQ(check(*second), kRowsStorage);
    }
    auto third = open();
    third->moveBy(kRowsStorage / 2);
    EXPECT_EQ(check(*first), kRowsStorage);
    EXPECT_EQ(check(*third), kRowsStorage);
}

TEST_F(StoredRows, RowsAddedAfterEverythingWasReadKeepTheirValues)
{
    auto q = open();
    UpdateSql upd;
    upd.insertSql.add("INSERT INTO KALVO.S (ID, T, B) VALUES (:ID, :T, :B)");
    q->setUpdateObject(&upd);            // written at once: the row goes to the stored rows
    q->last();                           // every row read: the storage is trimmed to what it holds
    const std::string big(70000, 'z');   // longer than a block
    for (int id : {kRowsStorage + 1, kRowsStorage + 2}) {
        q->append();
        q->field("ID").setValue(id);
        q->field("T").setValue(QString::fromStdString(textOf(id)));
        if (id == kRowsStorage + 1) q->field("B").setValue(QString::fromLatin1(big.data(), qsizetype(big.size())));
        q->post();
    }
    int n = 0;
    for (q->first(); !q->eof(); q->next(), ++n) {
        const int id = int(q->field("ID").asInteger());
        ASSERT_EQ(q->field("T").asString().toStdString(), textOf(id)) << "row " << id;
        const QByteArray b = q->field("B").asBytes();
        ASSERT_EQ(std::string(b.constData(), size_t(b.size())), id == kRowsStorage + 1 ? big : id > kRowsStorage ? "" : blobOf(id))
            << "row " << id;
    }
    EXPECT_EQ(n, kRowsStorage + 2);
    q->setUpdateObject(nullptr);
}

} // namespace

namespace {

// One row per case: integers of every width, reals, dates, texts (UTF-8, empty, long enough to
// widen the row's offsets), blobs and nulls, each read back as stored.
struct StoredCase {
    int id;
    engine::Value i, r, d, t, b;
};

std::vector<StoredCase> storedCases()
{
    const engine::Value null;
    auto blob = [](size_t n) {
        engine::Blob b;
        for (size_t k = 0; k < n; ++k) b.bytes.push_back((unsigned char)(k * 13 % 256));
        return engine::Value(std::move(b));
    };
    return {
        {1, engine::Value(0), engine::Value(1.5), engine::Value(45000.0), engine::Value("Ação"), blob(3)},
        {2, engine::Value(-1), engine::Value(-0.25), engine::Value(45000.75), engine::Value(std::string()), null},
        {3, engine::Value(127), null, null, engine::Value("x"), blob(1)},
        {4, engine::Value(-128), engine::Value(1e15), engine::Value(2.0), null, null},
        {5, engine::Value(300), engine::Value(0.0), engine::Value(73050.0), engine::Value(std::string(70000, 'z')), null},
        {6, engine::Value(-40000), engine::Value(3.25), null, engine::Value("ÿ€𝄞"), blob(70000)},
        {7, engine::Value(std::int64_t(3000000000)), null, engine::Value(45001.0), engine::Value("b"), null},
        {8, engine::Value(std::int64_t(-9000000000000000000)), engine::Value(-7.5), null, engine::Value("a"), blob(0)},
        {9, null, null, null, null, null},
    };
}

class RecordStore : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.adopt(engine::Connection::open(":memory:"));
        auto& c = db.connection();
        c.execute("CREATE TABLE KALVO.R (ID NUMBER(10) PRIMARY KEY, I NUMBER(19), R NUMBER(20,4), D DATE, T CLOB, B BLOB)");
        auto ins = c.prepare("INSERT INTO KALVO.R VALUES (:1, :2, :3, :4, :5, :6)");
        for (const StoredCase& k : storedCases()) {
            int p = 0;
            for (const engine::Value& v : {engine::Value(k.id), k.i, k.r, k.d, k.t, k.b}) ins->bind(p++, v);
            ins->execute();
        }
        q.setDatabase(&db);
        q.sql.add("SELECT ID, I, R, D, T, B FROM KALVO.R");
        q.cachedUpdates = true;
        q.open();
    }
    // The current row holds what case k stored.
    void expectCase(const StoredCase& k)
    {
        SCOPED_TRACE("case " + std::to_string(k.id));
        EXPECT_EQ(q.field("ID").asInteger(), k.id);
        EXPECT_EQ(q.field("I").isNull(), k.i.isNull());
        if (!k.i.isNull()) EXPECT_EQ(std::int64_t(q.field("I").value().toInt64()), k.i.asInteger());
        EXPECT_EQ(q.field("R").isNull(), k.r.isNull());
        if (!k.r.isNull()) EXPECT_DOUBLE_EQ(q.field("R").asFloat(), k.r.asReal());
        EXPECT_EQ(q.field("D").isNull(), k.d.isNull());
        if (!k.d.isNull()) EXPECT_DOUBLE_EQ(q.field("D").asFloat(), k.d.asReal());
        EXPECT_EQ(q.field("T").isNull(), k.t.isNull()) << "an empty text is null";
        if (!k.t.isNull()) EXPECT_EQ(q.field("T").asString().toStdString(), k.t.asText());
        const QByteArray b = q.field("B").asBytes();
        const auto* want = std::get_if<engine::Blob>(&k.b.storage());
        EXPECT_EQ(std::string(b.constData(), size_t(b.size())),
                  want ? std::string(want->bytes.begin(), want->bytes.end()) : std::string());
    }
    Database db{QStringLiteral("Record_Base")};
    Query q;
};

TEST_F(RecordStore, EveryKindReadsBackThroughChangesSortsAndLocates)
{
    const auto cases = storedCases();
    for (const StoredCase& k : cases) {
        ASSERT_TRUE(q.locate("ID", plat::Variant(k.id)));
        expectCase(k);
    }
    // Changes in the cache show, and their undo gives the stored values back.
    ASSERT_TRUE(q.locate("ID", plat::Variant(5)));
    q.edit();
    q.field("I").setValue(plat::Variant(std::int64_t(1) << 40));
    q.field("T").setValue(QStringLiteral("trocado"));
    q.post();
    EXPECT_EQ(q.field("T").asString(), QStringLiteral("trocado"));
    EXPECT_EQ(q.field("I").value().toInt64(), std::int64_t(1) << 40);
    q.append();
    q.field("ID").setValue(10);
    q.field("T").setValue(QStringLiteral("novo"));
    q.post();
    EXPECT_EQ(q.recordCount(), int(cases.size()) + 1);
    q.cancelUpdates();
    EXPECT_EQ(q.recordCount(), int(cases.size()));
    ASSERT_TRUE(q.locate("ID", plat::Variant(5)));
    expectCase(cases[4]);
    // Sorted on the integers, descending (nulls last), each row keeps its cells.
    ASSERT_TRUE(q.orderBy("I", true));
    std::vector<std::int64_t> order;
    for (q.first(); !q.eof(); q.next()) {
        order.push_back(q.field("ID").asInteger());
        expectCase(cases[size_t(q.field("ID").asInteger() - 1)]);
    }
    EXPECT_EQ(order, (std::vector<std::int64_t>{7, 5, 3, 1, 2, 4, 6, 8, 9}));
    ASSERT_TRUE(q.locate("T", plat::Variant(QString::fromUtf8("ÿ€𝄞"))));
    expectCase(cases[5]);
}

} // namespace
