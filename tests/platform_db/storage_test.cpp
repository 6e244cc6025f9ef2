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

// A field's text is written over the buffer of the one it gave before only once no copy of that
// is held: texts kept (some, all or none of them) stay as they were read, ASCII or not, short,
// longer than the one before, or long.
TEST_F(StoredRows, TextsKeptStayAsReadWhileTheFieldReadsOn)
{
    const std::vector<std::string> texts{"abc", "abcdefghijklmnop", "ab", "ação ", std::string(1500, 'x'), "xyz", "Ω", "abcdefghijklmnopq"};
    conn().execute("CREATE TABLE KALVO.TX (ID NUMBER(10) PRIMARY KEY, T VARCHAR2(4000))");
    for (size_t i = 0; i < texts.size(); ++i)
        conn().execute("INSERT INTO KALVO.TX VALUES (:1, :2)", {engine::Value(int(i)), engine::Value(texts[i])});
    Query q;
    q.setDatabase(&db);
    q.sql.add("SELECT ID, T FROM KALVO.TX ORDER BY ID");
    q.open();
    for (int keepEvery : {1, 2, 0}) {
        std::vector<std::pair<size_t, QString>> kept;
        size_t row = 0;
        for (q.first(); !q.eof(); q.next(), ++row) {
            const QString t = q.field("T").asString();
            EXPECT_EQ(t.toStdString(), texts[row]) << row;
            if (keepEvery && row % size_t(keepEvery) == 0) kept.emplace_back(row, t);
        }
        for (const auto& [r, t] : kept) EXPECT_EQ(t.toStdString(), texts[r]) << "kept row " << r << " of every " << keepEvery;
    }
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
        if (!k.i.isNull()) { EXPECT_EQ(std::int64_t(q.field("I").value().toInt64()), k.i.asInteger()); }
        EXPECT_EQ(q.field("R").isNull(), k.r.isNull());
        if (!k.r.isNull()) { EXPECT_DOUBLE_EQ(q.field("R").asFloat(), k.r.asReal()); }
        EXPECT_EQ(q.field("D").isNull(), k.d.isNull());
        if (!k.d.isNull()) { EXPECT_DOUBLE_EQ(q.field("D").asFloat(), k.d.asReal()); }
        EXPECT_EQ(q.field("T").isNull(), k.t.isNull()) << "an empty text is null";
        if (!k.t.isNull()) { EXPECT_EQ(q.field("T").asString().toStdString(), k.t.asText()); }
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

namespace {

// One column per field type, read through a declared field of that type. A row holds `num` (the
// numeric types, dates and booleans) or `text` (texts and blobs); ROW_NULL's cells are null,
// ROW_EMPTY's empty texts and zeros, ROW_AGAIN repeats ROW_FULL (its texts are stored once), and
// ROW_LONG holds texts longer than a length byte says (and a row longer than 64 KiB).
struct StoredTypeCase {
    const char* column;
    const char* decl;
    FieldType type;
    double num;
    std::string text;
    bool isText() const { return type == FieldType::String || type == FieldType::Memo || type == FieldType::Blob; }
};

std::vector<StoredTypeCase> typeCases()
{
    return {
        {"C_STRING", "VARCHAR2(400)", FieldType::String, 0, "Situação fechada"},
        {"C_SMALL", "NUMBER(4)", FieldType::SmallInt, -1234, {}},
        {"C_INT", "NUMBER(9)", FieldType::Integer, -70000, {}},
        {"C_WORD", "NUMBER(5)", FieldType::Word, 65535, {}},
        {"C_LARGE", "NUMBER(19)", FieldType::LargeInt, 3000000000.0, {}},
        {"C_FLOAT", "NUMBER(15,3)", FieldType::Float, 1.125, {}},
        {"C_MONEY", "NUMBER(20,4)", FieldType::Currency, 1234.5678, {}},
        {"C_BOOL", "NUMBER(1)", FieldType::Boolean, 1, {}},
        {"C_DATE", "DATE", FieldType::Date, 45000, {}},
        {"C_TIME", "DATE", FieldType::Time, 0.75, {}},
        {"C_STAMP", "DATE", FieldType::DateTime, 45000.5, {}},
        {"C_MEMO", "CLOB", FieldType::Memo, 0, "linha 1\nlinha 2 — ç"},
        {"C_BLOB", "BLOB", FieldType::Blob, 0, std::string("\x01\x00\xff\x7f", 4)},
        // More texts, so that a row spans more than one group of cells.
        {"C_T1", "VARCHAR2(400)", FieldType::String, 0, "MATO GROSSO DO SUL"},
        {"C_T2", "VARCHAR2(400)", FieldType::String, 0, "FRIGORIFICO MODELO LTDA"},
        {"C_T3", "VARCHAR2(400)", FieldType::String, 0, "abc"},
        {"C_T4", "VARCHAR2(400)", FieldType::String, 0, "FISCAL 19/12/2026 08:30"},
        {"C_T5", "VARCHAR2(400)", FieldType::String, 0, "ÚLTIMA"},
    };
}

enum TypeRow { ROW_FULL = 1, ROW_NULL, ROW_AGAIN, ROW_EMPTY, ROW_LONG };

engine::Value storedIn(const StoredTypeCase& k, int row)
{
    if (row == ROW_NULL) return {};
    if (k.type == FieldType::Blob) {
        engine::Blob b;
        const std::string t = row == ROW_LONG ? std::string(300, '\x05') : row == ROW_EMPTY ? std::string() : k.text;
        b.bytes.assign(t.begin(), t.end());
        return engine::Value(std::move(b));
    }
    // The long memo makes the row longer than 64 KiB (its cells' places take 32 bits).
    const std::string longer(k.type == FieldType::Memo ? 70000 : 255, 'L');
    if (k.isText()) return engine::Value(row == ROW_EMPTY ? std::string() : row == ROW_LONG ? longer + k.text : k.text);
    return engine::Value(row == ROW_EMPTY ? 0.0 : k.num);
}

class FieldTypes : public ::testing::Test {
protected:
    void SetUp() override
    {
        db.adopt(engine::Connection::open(":memory:"));
        std::string ddl = "CREATE TABLE KALVO.TIPOS (ID NUMBER(10) PRIMARY KEY", cols = "ID", binds = ":0";
        int n = 0;
        for (const StoredTypeCase& k : typeCases()) {
            ddl += std::string(", ") + k.column + " " + k.decl;
            cols += std::string(", ") + k.column;
            binds += ", :" + std::to_string(++n);
        }
        db.connection().execute(ddl + ")");
        auto ins = db.connection().prepare("INSERT INTO KALVO.TIPOS (" + cols + ") VALUES (" + binds + ")");
        for (int row : {ROW_FULL, ROW_NULL, ROW_AGAIN, ROW_EMPTY, ROW_LONG}) {
            ins->bind(0, engine::Value(row));
            int p = 0;
            for (const StoredTypeCase& k : typeCases()) ins->bind(++p, storedIn(k, row));
            ins->execute();
        }
        q.setDatabase(&db);
        q.sql.add(QString::fromStdString("SELECT " + cols + " FROM KALVO.TIPOS"));
        q.addField("ID", FieldType::Integer);
        for (const StoredTypeCase& k : typeCases()) q.addField(k.column, k.type, k.isText() ? 400 : 0);
        q.cachedUpdates = true;
        q.open();
    }
    // The current row holds what `row` stored, each cell read as its field's type.
    void expectRow(int row)
    {
        ASSERT_EQ(q.field("ID").asInteger(), row);
        for (const StoredTypeCase& k : typeCases()) {
            SCOPED_TRACE(std::string(k.column) + " of row " + std::to_string(row));
            const Field& f = q.field(k.column);
            const engine::Value want = storedIn(k, row);
            const bool null = want.isNull() || (k.isText() && k.type != FieldType::Blob && want.asText().empty());
            EXPECT_EQ(f.isNull(), null) << "an empty text reads as null";
            if (null) continue;
            if (k.type == FieldType::Blob) {
                const QByteArray b = f.asBytes();
                const auto& bytes = std::get<engine::Blob>(want.storage()).bytes;
                EXPECT_EQ(std::string(b.constData(), size_t(b.size())), std::string(bytes.begin(), bytes.end()));
            } else if (k.isText()) {
                EXPECT_EQ(f.asString().toStdString(), want.asText());
            } else if (k.type == FieldType::Boolean) {
                EXPECT_EQ(f.asBoolean(), want.asReal() != 0);
            } else if (k.type == FieldType::Currency) {
                EXPECT_EQ(f.asCurrency(), plat::Currency::fromDouble(want.asReal()));
            } else {
                EXPECT_DOUBLE_EQ(f.asFloat(), want.asReal());
            }
        }
    }
    Database db{QStringLiteral("Types_Base")};
    Query q;
};

TEST_F(FieldTypes, EveryTypeReadsBackThroughCachedChangesAndTheirUndo)
{
    for (int row = ROW_FULL; row <= ROW_LONG; ++row) {
        ASSERT_TRUE(q.locate("ID", plat::Variant(row)));
        expectRow(row);
    }
    // A row whose texts repeat those of the row before keeps them when that row changes and its
    // change is kept.
    ASSERT_TRUE(q.locate("ID", plat::Variant(int(ROW_FULL))));
    q.edit();
    q.field("C_STRING").setValue(QStringLiteral("trocada"));
    q.field("C_T2").setValue(QStringLiteral("OUTRO FORNECEDOR"));
    q.field("C_INT").setValue(5);
    q.post();
    EXPECT_EQ(q.updateStatus(), UpdateStatus::Modified);
    EXPECT_EQ(q.field("C_STRING").asString(), QStringLiteral("trocada"));
    q.commitUpdates();
    EXPECT_EQ(q.field("C_T2").asString(), QStringLiteral("OUTRO FORNECEDOR"));
    EXPECT_EQ(q.field("C_INT").asInteger(), 5);
    ASSERT_TRUE(q.locate("ID", plat::Variant(int(ROW_AGAIN))));
    expectRow(ROW_AGAIN);
    // A change undone, a deleted row and an inserted one given up: the rows as read.
    q.edit();
    q.field("C_MEMO").setValue(QStringLiteral("outra"));
    q.field("C_DATE").clear();
    q.post();
    EXPECT_TRUE(q.field("C_DATE").isNull());
    q.revertRecord();
    EXPECT_EQ(q.updateStatus(), UpdateStatus::Unmodified);
    expectRow(ROW_AGAIN);
    ASSERT_TRUE(q.locate("ID", plat::Variant(int(ROW_NULL))));
    q.remove();
    q.append();
    q.field("ID").setValue(9);
    q.field("C_T5").setValue(QStringLiteral("nova"));
    q.post();
    EXPECT_EQ(q.recordCount(), 5);
    EXPECT_FALSE(q.locate("ID", plat::Variant(int(ROW_NULL))));
    q.cancelUpdates();
    EXPECT_EQ(q.recordCount(), 5);
    EXPECT_FALSE(q.locate("ID", plat::Variant(9)));
    for (int row = ROW_NULL; row <= ROW_LONG; ++row) {
        ASSERT_TRUE(q.locate("ID", plat::Variant(row)));
        expectRow(row);
    }
}

TEST_F(FieldTypes, SortedAndLocatedRowsKeepTheirCells)
{
    // On the texts of the long row, then the others as read (equal keys keep their order), the
    // nulls first; each row keeps its cells.
    ASSERT_TRUE(q.orderBy("C_T3", false));
    std::vector<int> order;
    for (q.first(); !q.eof(); q.next()) {
        order.push_back(q.field("ID").asInteger());
        expectRow(order.back());
    }
    EXPECT_EQ(order, (std::vector<int>{ROW_NULL, ROW_EMPTY, ROW_FULL, ROW_AGAIN, ROW_LONG}));
    ASSERT_TRUE(q.locate("C_T4", plat::Variant(QStringLiteral("fiscal 19/12")), {true, true}));
    EXPECT_EQ(q.field("ID").asInteger(), int(ROW_FULL));
    ASSERT_TRUE(q.locate("C_MEMO", plat::Variant(QString::fromStdString(storedIn(typeCases()[11], ROW_LONG).asText()))));
    expectRow(ROW_LONG);
    ASSERT_TRUE(q.locate("C_LARGE;C_BOOL", {plat::Variant(std::int64_t(3000000000)), plat::Variant(true)}));
    EXPECT_EQ(q.field("ID").asInteger(), int(ROW_FULL));
}

} // namespace
