/*
 * Checks the parameter side of the database layer with no database attached: finding names in SQL
 * text, keeping a query's parameter list in step with its SQL lines, turning a parameter into an
 * engine::Value, and mapping declared column types to field types. The table-driven suites pair a
 * case struct with a PrintTo overload, which googletest uses to show the case, and one TEST_P body
 * run for each row. The Query tests depend on the order of their steps, since each edit starts
 * from the text and values the one before left.
 */
#include <gtest/gtest.h>
#include "engine/value.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"

using namespace plat;
using namespace plat::db;

namespace {

// The expected names stand in order of first appearance and in the spelling used there; the test
// compares them as an ordered, case-sensitive list.
struct ParseCase { const char* sql; std::vector<const char*> names; };
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.sql; }

class ParamParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParamParsing, FindsNamesAsTheEngineDoes)
{
    const auto& c = GetParam();
    QStringList want;
    for (const char* n : c.names) want << QString::fromUtf8(n);
    EXPECT_EQ(parseParamNames(QString::fromUtf8(c.sql)), want) << c.sql;
}

// A name seen again in another case adds nothing, so :a, :A and :b give a and b. Names inside
// comments do count, while those inside single quotes do not: :ID_COMENTADO and :BLOCO are found,
// :X and :Y in the second literal case are not.
INSTANTIATE_TEST_SUITE_P(Texts, ParamParsing, ::testing::Values(
    ParseCase{"SELECT * FROM T WHERE ID = :ID", {"ID"}},
    ParseCase{"SELECT * FROM T WHERE A = :a AND B = :A OR C = :b", {"a", "b"}},     // repeated once
    ParseCase{"SELECT ':X' FROM T WHERE N = 'it''s :Y' AND Z = :Z", {"Z"}},          // literals skip
    ParseCase{"SELECT * FROM T -- WHERE ID = :ID_COMENTADO\nWHERE X = :X", {"ID_COMENTADO", "X"}},
    ParseCase{"SELECT /* :BLOCO */ 1 FROM DUAL", {"BLOCO"}},
    ParseCase{"SELECT TO_CHAR(D, 'HH24::MI') FROM T WHERE A::B = :C", {"C"}},         // :: literal
    ParseCase{"UPDATE T SET V = :V WHERE ID = :OLD_ID", {"V", "OLD_ID"}},
    ParseCase{"SELECT :1, :2 FROM DUAL", {"1", "2"}},
    ParseCase{"BEGIN :RESULT := F(:P_ID#); X := 1; END;", {"RESULT", "P_ID#"}},        // := is no param
    ParseCase{"SELECT * FROM T WHERE D = 'unterminated", {}},
    ParseCase{"SELECT \"A:B\" FROM T", {}}));

// Values follow names across text changes without regard to case: the "x" set on B passes to :b,
// which now comes first, while A can no longer be reached once it leaves the text.
TEST(QueryParams, ChangingTheSqlKeepsValuesOfNamesThatStay)
{
    Query q;
    q.sql.add("SELECT * FROM T WHERE A = :A AND B = :B");
    q.param("a").setAsInteger(7);
    q.param("B").setAsString("x");
    q.sql.setText("SELECT * FROM T\nWHERE B = :b AND C = :C");
    ASSERT_EQ(q.paramCount(), 2);
    EXPECT_EQ(q.params[0].name(), "b");
    EXPECT_EQ(q.params[0].asString(), "x");
    EXPECT_EQ(q.params[0].dataType(), FieldType::String);
    EXPECT_FALSE(q.params[1].isBound());
    EXPECT_EQ(q.params.find("A"), nullptr);
    EXPECT_THROW(q.param("A"), DatabaseError);
    EXPECT_THROW(q.params[5], DatabaseError);
    q.sql.clear();   // a cleared text has no parameters left...
    EXPECT_EQ(q.paramCount(), 0);
    q.sql.add("SELECT * FROM T");
    q.sql.add("WHERE B = :B");   // ...but one written again gets its value back
    EXPECT_EQ(q.param("B").asString(), "x");
    q.sql.beginUpdate();
    q.sql.clear();
    q.sql.add("SELECT * FROM T WHERE D = :D");
    EXPECT_EQ(q.paramCount(), 1);   // not re-parsed until the update ends
    // Ending the update parses the text as it now stands, so the list holds D in place of B.
    q.sql.endUpdate();
    EXPECT_EQ(q.params[0].name(), "D");
}

TEST(QueryParams, SqlLinesEditAndFindMarkers)
{
    Query q;
    q.sql.add("SELECT * FROM T");
    q.sql.add("/* Clausula WHERE */");
    q.sql.add("/* Clausula ORDER BY */");
    q.sql.add("ORDER BY X");
    EXPECT_EQ(q.sql.indexOf("/* Clausula ORDER BY */"), 2);
    EXPECT_EQ(q.sql.indexOf("nada"), -1);
    q.sql.replace(3, "ORDER BY :ORD");
    EXPECT_EQ(q.paramCount(), 1);
    // Inserting at 1 pushes the later lines down, so the ORDER BY :ORD line moves from 3 to 4.
    q.sql.insert(1, "WHERE ID = :ID");
    EXPECT_EQ(q.sql.count(), 5);
    EXPECT_EQ(q.paramCount(), 2);
    q.sql.removeAt(4);
    q.sql.removeAt(3);
    EXPECT_EQ(q.sql.text(), "SELECT * FROM T\nWHERE ID = :ID\n/* Clausula WHERE */\n");
    EXPECT_EQ(q.paramCount(), 1);
    EXPECT_THROW(q.sql.removeAt(9), DatabaseError);
}

struct BindCase { Variant value; FieldType type; engine::Value expected; };
void PrintTo(const BindCase& c, std::ostream* os) { *os << c.value.toString().toStdString() << " as " << fieldTypeName(c.type); }

class ParamBinding : public ::testing::TestWithParam<BindCase> {};

// Both call orders must give the same engine value, so a caller may set the type before or after
// the value.
TEST_P(ParamBinding, ConvertsByTheDataTypeSetBeforeOrAfter)
{
    const auto& c = GetParam();
    Param before("P"), after("P");
    before.setDataType(c.type);
    before.setValue(c.value);
    after.setValue(c.value);
    after.setDataType(c.type);
    EXPECT_EQ(before.toEngine(), c.expected);
    EXPECT_EQ(after.toEngine(), c.expected);
}

// Dates are day numbers in which 45356 is 5 March 2024, so "05/03/2024" is read day first; the
// fraction is the time of day, .5 being noon. "12,5" is read with a decimal comma.
INSTANTIATE_TEST_SUITE_P(Values, ParamBinding, ::testing::Values(
    BindCase{Variant("05/03/2024"), FieldType::Date, engine::Value(45356.0)},
    BindCase{Variant("12,5"), FieldType::Float, engine::Value(12.5)},
    BindCase{Variant("42"), FieldType::Integer, engine::Value(std::int64_t(42))},
    BindCase{Variant(42), FieldType::String, engine::Value("42")},
    BindCase{Variant(""), FieldType::String, engine::Value()},                // empty text is null
    BindCase{Variant::null(), FieldType::Integer, engine::Value()},
    BindCase{Variant(), FieldType::Float, engine::Value()},
    BindCase{Variant(true), FieldType::Boolean, engine::Value(std::int64_t(1))},
    BindCase{Variant(DateTime(45356.5)), FieldType::DateTime, engine::Value(45356.5)}));

TEST(ParamBlobs, BindBytesAndMemosAndNullWhenEmpty)
{
    Param b("B");
    // The length is given because the data starts with a zero byte, at which a plain C string
    // would end.
    const QByteArray bytes("\x00\x01\xff", 3);
    b.setAsBlob(bytes);
    ASSERT_TRUE(b.toEngine().isBlob());
    EXPECT_EQ(b.toEngine().asBlob().bytes, (std::vector<unsigned char>{0, 1, 255}));
    b.setAsBlob(QByteArray());
    EXPECT_TRUE(b.toEngine().isNull());
    EXPECT_TRUE(b.isNull());
    Param m("M");
    m.setAsMemo(QString::fromUtf8("linha 1\nlinha 2 ção"));
    EXPECT_EQ(m.toEngine(), engine::Value(std::string("linha 1\nlinha 2 ção")));
}

// A size of -1 leaves the size unchecked.
struct TypeCase { const char* decl; FieldType type; int size; };
void PrintTo(const TypeCase& c, std::ostream* os) { *os << "\"" << c.decl << "\""; }

class FieldTypeClasses : public ::testing::TestWithParam<TypeCase> {};

TEST_P(FieldTypeClasses, ComeFromDeclaredTypesAndHints)
{
    const auto& c = GetParam();
    const auto info = fieldTypeFromDecl(QString::fromUtf8(c.decl));
    EXPECT_EQ(fieldTypeName(info.type), std::string(fieldTypeName(c.type))) << c.decl;
    if (c.size >= 0) {
        EXPECT_EQ(info.size, c.size) << c.decl;
    }
}

// NUMBER is sorted by precision and scale: 4 digits give SmallInt, 9 give Integer, 10 and 18 give
// LargeInt, while 38 digits, a non-zero scale or no precision give Float.
INSTANTIATE_TEST_SUITE_P(Decls, FieldTypeClasses, ::testing::Values(
    TypeCase{"VARCHAR2(40)", FieldType::String, 40}, TypeCase{"varchar2(40 char)", FieldType::String, 40},
    TypeCase{"CHAR(1)", FieldType::String, 1}, TypeCase{"CHAR", FieldType::String, 1},
    TypeCase{"VARCHAR2", FieldType::String, 4000},                       // expression hint
    TypeCase{"NUMBER(15,2)", FieldType::Float, -1}, TypeCase{"NUMBER(15, 4)", FieldType::Float, -1},
    TypeCase{"NUMBER", FieldType::Float, -1}, TypeCase{"NUMBER(4)", FieldType::SmallInt, -1},
    TypeCase{"NUMBER(9,0)", FieldType::Integer, -1}, TypeCase{"NUMBER(10)", FieldType::LargeInt, -1},
    TypeCase{"NUMBER(18)", FieldType::LargeInt, -1}, TypeCase{"NUMBER(38)", FieldType::Float, -1},
    TypeCase{"NUMBER(*,0)", FieldType::Float, -1}, TypeCase{"INTEGER", FieldType::Integer, -1},
    TypeCase{"FLOAT", FieldType::Float, -1}, TypeCase{"DATE", FieldType::DateTime, -1},
    TypeCase{"TIMESTAMP(6)", FieldType::DateTime, -1}, TypeCase{"CLOB", FieldType::Memo, -1},
    TypeCase{"LONG", FieldType::Memo, -1}, TypeCase{"BLOB", FieldType::Blob, -1},
    TypeCase{"LONG RAW", FieldType::Blob, -1}, TypeCase{"RAW(16)", FieldType::Blob, 16},
    TypeCase{"", FieldType::Unknown, -1}, TypeCase{"GEOMETRY", FieldType::Unknown, -1}));

TEST(BlankStatements, CommentsOnlyWriteNothing)
{
    EXPECT_TRUE(isBlankSql(""));
    EXPECT_TRUE(isBlankSql("  \n -- nada a gravar\n /* nem aqui */ "));
    // A comment ahead of a real statement does not make the text blank.
    EXPECT_FALSE(isBlankSql("/* x */ UPDATE DUAL SET DUMMY = DUMMY"));
}

} // namespace
