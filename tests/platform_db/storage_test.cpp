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

constexpr int kRows = 3000;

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
        for (int i = 1; i <= kRows; ++i) {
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
    EXPECT_EQ(check(*first), kRows);
    // A second dataset takes blocks while the first holds its own; a third reuses those the
    // second gave back.
    {
        auto second = open();
        EXPECT_EQ(check(*second), kRows);
    }
    auto third = open();
    third->moveBy(kRows / 2);
    EXPECT_EQ(check(*first), kRows);
    EXPECT_EQ(check(*third), kRows);
}

TEST_F(StoredRows, RowsAddedAfterEverythingWasReadKeepTheirValues)
{
    auto q = open();
    UpdateSql upd;
    upd.insertSql.add("INSERT INTO KALVO.S (ID, T, B) VALUES (:ID, :T, :B)");
    q->setUpdateObject(&upd);            // written at once: the row goes to the stored rows
    q->last();                           // every row read: the storage is trimmed to what it holds
    const std::string big(70000, 'z');   // longer than a block
    for (int id : {kRows + 1, kRows + 2}) {
        q->append();
        q->field("ID").setValue(id);
        q->field("T").setValue(QString::fromStdString(textOf(id)));
        if (id == kRows + 1) q->field("B").setValue(QString::fromLatin1(big.data(), qsizetype(big.size())));
        q->post();
    }
    int n = 0;
    for (q->first(); !q->eof(); q->next(), ++n) {
        const int id = int(q->field("ID").asInteger());
        ASSERT_EQ(q->field("T").asString().toStdString(), textOf(id)) << "row " << id;
        const QByteArray b = q->field("B").asBytes();
        ASSERT_EQ(std::string(b.constData(), size_t(b.size())), id == kRows + 1 ? big : id > kRows ? "" : blobOf(id))
            << "row " << id;
    }
    EXPECT_EQ(n, kRows + 2);
    q->setUpdateObject(nullptr);
}

} // namespace
