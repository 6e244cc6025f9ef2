/*
 * Runs Oracle statements through `Connection` on in-memory databases and checks what storage in
 * SQLite has to preserve: comparisons of text with numbers, integer keys held as row ids, and the
 * limits of declared columns. Each fixture creates its tables in `SetUp`, so the rows of one case
 * don't reach another. The parameter tables pair a statement with its expected outcome, and the
 * tests look at the query plan, SQLite's own table description or Oracle's error as well as at the
 * rows. Key and limit cases read the tables again after a refusal, because a refused statement
 * must leave them as they were.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include "engine/connection.h"
#include "engine/error.h"
#include "tests/engine/query_plan.h"

using engine::Connection;

namespace {

// Comparisons with a number: Oracle's result, and whether the key's index is used.
struct CompareCase {
    // The lambda given to `INSTANTIATE_TEST_SUITE_P` makes this the end of the test's name, so it
    // has to be unique within the table and made of letters, digits or underscores.
    const char* name;
    const char* sql;        // a COUNT(*) over KALVO.S
    long long count;
    // One SCAN step anywhere in the plan makes this false, even beside a SEARCH step, so a join
    // counts as searching when both of its tables are looked up.
    bool searchesIndex;     // the plan looks the rows up instead of scanning
};

class NumericComparison : public ::testing::TestWithParam<CompareCase> {
protected:
    void SetUp() override
    {
        c = Connection::open(":memory:");
        c->execute("CREATE TABLE KALVO.S (ID NUMBER(10) PRIMARY KEY, CODIGO VARCHAR2(10), VALOR NUMBER(15,2))");
        // The index is here so that a scan in the CODIGO cases means something: it is ordered by
        // text, where '010' and '10' lie apart, so it can't find the rows equal to the number 10.
        c->execute("CREATE INDEX KALVO.IX_S_CODIGO ON KALVO.S (CODIGO)");
        // The codes tell the two kinds of comparison apart. As text, 10 would match this row
        // alone; as a number it matches this one and '010', which gives the count of 2 expected
        // below.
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
    // A plan with neither word also gives false. Both tests are needed for the join, where one
    // table could be searched by key while the other is read whole.
    const bool searches = steps.find("SEARCH") != std::string::npos && steps.find("SCAN") == std::string::npos;
    EXPECT_EQ(searches, p.searchesIndex) << steps;
}

// In `JoinedKey`, A is found by the constant 3 and B by A's key, so neither side scans.
// `KeyBetweenNumbers` is a range search over keys 2 and 3. The two CODIGO cases give up the index
// for Oracle's result, and the second shows that the column's text type is still known after a
// sub-select renames it to C.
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
    // The added condition on the literal is true for every row, so the count depends on CODIGO =
    // 10 alone: rows 1 and 3 match as numbers, while a comparison as text would give 1.
    EXPECT_EQ(c->scalar(sql).asInteger(), 2);
    EXPECT_NE(c->translationOf(sql)->sql.find(literal), std::string::npos);
    // Here each marker character stands in a literal of its own, and in the next statement the
    // first one comes without the second. Neither arrangement may make the translation throw.
    EXPECT_NO_THROW(c->translationOf("SELECT 1 FROM KALVO.S WHERE ID = 1 AND '\x01' || '\x02' IS NOT NULL"));
    EXPECT_NO_THROW(c->translationOf("SELECT 1 FROM KALVO.S WHERE ID = 1 AND '\x01x' IS NOT NULL"));
}

// A single-column key declared as an integer NUMBER(p) is SQLite's row id (one b-tree descent
// per look-up), keeps its declared type for the fields, and takes only what Oracle takes.
class IntegerKey : public ::testing::Test {
protected:
    void SetUp() override
    {
        c = Connection::open(":memory:");
        // The tables differ in how the key is declared: inline here, as a named table constraint
        // with scale 0 in K2, and with two decimals in F, which must not become a row id.
        c->execute("CREATE TABLE KALVO.K (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(20))");
        c->execute("CREATE TABLE KALVO.K2 (ID NUMBER(6,0) NOT NULL, NOME VARCHAR2(20), CONSTRAINT PK_K2 PRIMARY KEY (ID))");
        c->execute("CREATE TABLE KALVO.F (ID NUMBER(10,2) PRIMARY KEY, NOME VARCHAR2(20))");
        c->execute("INSERT INTO KALVO.K (ID, NOME) VALUES (1, 'um')");
        c->execute("INSERT INTO KALVO.K2 VALUES (1, 'um')");
    }
    // Asks SQLite itself through the raw handle, past the translation, so `table` must be the
    // storage name such as KALVO__K. When the table or the column isn't found the result is empty,
    // which fails the caller's comparison.
    std::string rawType(const char* table)
    {
        sqlite3_stmt* st = nullptr;
        std::string t;
        const std::string q = std::string("SELECT type FROM pragma_table_info('") + table + "') WHERE name = 'ID'";
        if (sqlite3_prepare_v2(c->handle(), q.c_str(), -1, &st, nullptr) == SQLITE_OK && sqlite3_step(st) == SQLITE_ROW)
            t = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        // The type's text belongs to the statement, so it is copied into `t` before this call
        // releases it. Finalizing a null statement, left by a failed prepare, does nothing.
        sqlite3_finalize(st);
        return t;
    }
    std::shared_ptr<Connection> c;
};

TEST_F(IntegerKey, IsTheRowIdAndKeepsItsDeclaredType)
{
    EXPECT_EQ(rawType("KALVO__K"), "INTEGER");
    EXPECT_EQ(rawType("KALVO__K2"), "INTEGER");
    EXPECT_EQ(rawType("KALVO__F"), "NUMBER(10,2)");   // a fraction may be a key: not a row id
    // SQLite's plan writes INTEGER PRIMARY KEY when it reaches a row directly by its row id. A
    // separate index on the key would be named in the plan instead.
    EXPECT_NE(queryPlan(*c, "SELECT NOME FROM KALVO.K WHERE ID = 1").find("INTEGER PRIMARY KEY"), std::string::npos);
    EXPECT_NE(queryPlan(*c, "SELECT NOME FROM KALVO.K2 K WHERE K.ID = :ID").find("INTEGER PRIMARY KEY"), std::string::npos);
    auto st = c->prepare("SELECT ID, NOME FROM KALVO.K");
    // SQLite holds the type as INTEGER, as checked above, yet the statement has to report the
    // Oracle declaration. The catalog and the dictionary view are asked the same question below.
    EXPECT_EQ(st->columnDeclType(0), "NUMBER(10)");
    EXPECT_EQ(c->catalog().columnType("KALVO__K2", "ID"), "NUMBER(6,0)");
    EXPECT_EQ(c->scalar("SELECT DATA_TYPE FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'K' AND COLUMN_NAME = 'ID'").asText(),
              "NUMBER");
    // A wider integer key stays the row id, its rows kept.
    c->execute("ALTER TABLE KALVO.K MODIFY (ID NUMBER(12))");
    // The change of type must not turn the key into an ordinary column: SQLite's type stays
    // INTEGER while the reported one moves from NUMBER(10) to NUMBER(12).
    EXPECT_EQ(rawType("KALVO__K"), "INTEGER");
    EXPECT_EQ(c->prepare("SELECT ID FROM KALVO.K")->columnDeclType(0), "NUMBER(12)");
    EXPECT_EQ(c->scalar("SELECT NOME FROM KALVO.K WHERE ID = 1").asText(), "um");
}

struct KeyCase {
    const char* name;
    const char* sql;
    int code;   // Oracle's error; 0: accepted
};

// Joins the fixture to a parameter, so these cases start from the same three tables as the plain
// `IntegerKey` tests, with key 1 already taken in both K and K2.
class IntegerKeyValues : public IntegerKey, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(IntegerKeyValues, TakeWhatOracleTakes)
{
    const auto& p = GetParam();
    // The cases write to K or to K2, so the two counts are added; a row that slipped into either
    // table would change the sum.
    const long long before = c->scalar("SELECT COUNT(*) FROM KALVO.K").asInteger() +
                             c->scalar("SELECT COUNT(*) FROM KALVO.K2").asInteger();
    int code = 0;
    try {
        c->execute(p.sql);
    } catch (const engine::Error& e) {
        code = e.code();
        // Two underscores join schema and table in storage names such as KALVO__K. An error shown
        // to the user must speak of Oracle's names, so the separator may not appear in it.
        EXPECT_EQ(std::string(e.what()).find("__"), std::string::npos) << e.what();
    }
    EXPECT_EQ(code, p.code) << c->translationOf(p.sql)->sql;
    const long long after = c->scalar("SELECT COUNT(*) FROM KALVO.K").asInteger() +
                            c->scalar("SELECT COUNT(*) FROM KALVO.K2").asInteger();
    // Just for refused statements: an accepted insert raises the sum by one, while an accepted
    // update leaves it alone.
    if (p.code) EXPECT_EQ(after, before);
    // Never a key SQLite made up, never a fraction.
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM KALVO.K WHERE ID NOT IN (1, 2, 3, 12)").asInteger(), 0);
    // Catches a fraction stored as it came. With the list above, it limits K to the keys the
    // accepted cases can produce: 1, 2, 3 and 12.
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM KALVO.K WHERE ID <> TRUNC(ID)").asInteger(), 0);
}

// Rounding comes before the other checks. 1.5 becomes 2, which is free; 0.5 becomes 1, which is
// taken, so error 1 is raised; 999999.5 becomes 1000000, seven digits for a NUMBER(6,0), so 1438.
// In K2, 1 / 4 gives 0.25 and is stored as 0. A null key is 1400 on insert but 1407 on update, and
// an empty text counts as null.
INSTANTIATE_TEST_SUITE_P(Cases, IntegerKeyValues, ::testing::Values(
    KeyCase{"Integer", "INSERT INTO KALVO.K (ID, NOME) VALUES (2, 'dois')", 0},
    KeyCase{"WholeFloat", "INSERT INTO KALVO.K (ID, NOME) VALUES (3.0, 'tres')", 0},
    KeyCase{"NumericText", "INSERT INTO KALVO.K (NOME, ID) VALUES ('doze', '12')", 0},
    KeyCase{"Null", "INSERT INTO KALVO.K (ID, NOME) VALUES (NULL, 'nulo')", 1400},
    KeyCase{"EmptyText", "INSERT INTO KALVO.K VALUES ('', 'vazio')", 1400},
    KeyCase{"Omitted", "INSERT INTO KALVO.K (NOME) VALUES ('sem chave')", 1400},
    KeyCase{"NullFromSelect", "INSERT INTO KALVO.K2 (ID, NOME) SELECT NULL, NOME FROM KALVO.K", 1400},
    KeyCase{"NullInBlock", "BEGIN INSERT INTO KALVO.K2 (NOME, ID) VALUES ('x', NULL); END;", 1400},
    // a fraction rounds as NUMBER(p) does; more digits than p are refused
    KeyCase{"FractionRounds", "INSERT INTO KALVO.K (ID, NOME) VALUES (1.5, 'meio')", 0},
    KeyCase{"FractionFromSelectRounds", "INSERT INTO KALVO.K SELECT ID + 0.5, NOME FROM KALVO.K2", 0},
    KeyCase{"FractionRoundsOntoAKeyTaken", "INSERT INTO KALVO.K (ID, NOME) VALUES (0.5, 'meio')", 1},
    KeyCase{"TooManyDigits", "INSERT INTO KALVO.K (ID, NOME) VALUES (12345678901, 'longo')", 1438},
    KeyCase{"TooManyDigitsAfterRounding", "INSERT INTO KALVO.K2 (ID, NOME) VALUES (999999.5, 'longo')", 1438},
    KeyCase{"UpdateToTooManyDigits", "UPDATE KALVO.K SET ID = ID * 10000000000", 1438},
    KeyCase{"NotANumber", "INSERT INTO KALVO.K (ID, NOME) VALUES ('x1', 'letra')", 1722},
    KeyCase{"DuplicateKey", "INSERT INTO KALVO.K2 (ID, NOME) VALUES (1, 'outro')", 1},
    KeyCase{"UpdateToNull", "UPDATE KALVO.K SET ID = NULL WHERE ID = 1", 1407},
    KeyCase{"UpdateToFractionRounds", "UPDATE KALVO.K2 SET NOME = 'y', ID = ID / 4", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(IntegerKey, BoundNullIsRefused)
{
    auto st = c->prepare("INSERT INTO KALVO.K (ID, NOME) VALUES (:ID, :NOME)");
    // Positions count from 0 in the order of the names, so 0 is :ID and 1 is :NOME.
    st->bind(0, engine::Value());
    st->bind(1, engine::Value("x"));
    EXPECT_THROW(st->execute(), engine::Error);
    // The statement is used again after its failure with just the key bound anew. Finding 'x'
    // stored below shows that the other value outlived the refused run.
    st->bind(0, engine::Value(7));
    st->execute();
    EXPECT_EQ(c->scalar("SELECT NOME FROM KALVO.K WHERE ID = 7").asText(), "x");
}

// Texts longer than their column and numbers with more digits than it holds are refused with
// Oracle's errors, wherever the value comes from; more decimals than the scale round (halves away
// from zero). Lengths count characters unless the column says BYTE. A refused statement changes
// no row.
struct LimitCase {
    const char* name;
    const char* sql;
    // Bound from position 0 as texts, even for a number: `BoundTextNumber` passes "12,345", which
    // is read with the decimal comma and stored as 12.35.
    std::vector<std::string> binds;
    const char* error;   // Oracle's whole text; "" when accepted
    // Run after refused statements too, where it shows that the column aimed at still holds its
    // old content.
    const char* check;   // what is stored afterwards
    const char* stored;
};

class ColumnLimits : public ::testing::TestWithParam<LimitCase> {
protected:
    void SetUp() override
    {
        c = Connection::open(":memory:");
        // Table L has one column for each kind of limit, and row 1 leaves most of them null, so a
        // refused update is seen as a COUNT of 0. ORIGEM holds a 21-character text and the number
        // 12.345 for the cases that take their value from a select.
        c->executeScript(
            "CREATE TABLE KALVO.L (ID NUMBER(3) PRIMARY KEY, NOTA VARCHAR2(10), SIGLA CHAR(2), APELIDO NVARCHAR2(4), "
            "CURTO VARCHAR2(5 BYTE), LARGO VARCHAR2(5 CHAR), VALOR NUMBER(5,2), QTDE NUMBER(3), CENTENA NUMBER(4,-2), "
            "MILESIMO NUMBER(2,3), LIVRE NUMBER, TAXA FLOAT, INTEIRO INTEGER, TEXTO CLOB, EMISSAO DATE);\n"
            "INSERT INTO KALVO.L (ID, NOTA, VALOR) VALUES (1, 'nota', 1);\n"
            "CREATE TABLE KALVO.ORIGEM (TEXTO VARCHAR2(40), VALOR NUMBER);\n"
            "INSERT INTO KALVO.ORIGEM VALUES ('um texto longo demais', 12.345);\n");
    }
    // Packs the row count and three maxima into one text, "1:nota:1:1" at the start, so a single
    // comparison before and after shows whether a refused statement left a trace in them.
    std::string snapshot()
    {
        return c->scalar("SELECT COUNT(*) || ':' || MAX(NOTA) || ':' || MAX(VALOR) || ':' || MAX(ID) FROM KALVO.L").asText();
    }
    std::shared_ptr<Connection> c;
};

TEST_P(ColumnLimits, TakeWhatOracleTakes)
{
    const auto& p = GetParam();
    const std::string before = snapshot();
    std::string error;
    try {
        auto st = c->prepare(p.sql);
        for (std::size_t i = 0; i < p.binds.size(); ++i) st->bind(int(i), engine::Value(p.binds[i]));
        st->execute();
    } catch (const engine::Error& e) {
        error = e.what();
    }
    EXPECT_EQ(error, p.error) << c->translationOf(p.sql)->sql;
    // An empty expected text means the statement is accepted, and then the snapshot is allowed to
    // differ.
    if (*p.error) {
        EXPECT_EQ(snapshot(), before);
    }
    EXPECT_EQ(c->scalar(p.check).asText(), p.stored) << c->translationOf(p.sql)->sql;
}

// `column` has to be a string literal, since it is joined to its neighbours by the compiler, while
// the two lengths are turned into text by `#`. TOO_LARGE("NOTA", 11, 10) ends in (actual: 11,
// maximum: 10).
#define TOO_LARGE(column, actual, maximum) \
    "ORA-12899: value too large for column \"KALVO\".\"L\".\"" column "\" (actual: " #actual ", maximum: " #maximum ")"
#define TOO_PRECISE "ORA-01438: value larger than specified precision allowed for this column"
// 'ação' has 4 characters but 6 bytes in UTF-8, so it fails in a column of 5 bytes while 'ações'
// fits one of 5 characters. 999.995 rounds to 1000.00, too wide for NUMBER(5,2). NUMBER(4,-2)
// keeps hundreds, so 123449.99 is stored as 123400. NUMBER(2,3) holds at most 0.099: 0.0994 rounds
// to that, and 0.1 is refused.
INSTANTIATE_TEST_SUITE_P(Cases, ColumnLimits, ::testing::Values(
    // texts
    LimitCase{"TextTooLong", "INSERT INTO KALVO.L (ID, NOTA) VALUES (2, 'abcdefghijk')", {}, TOO_LARGE("NOTA", 11, 10),
              "SELECT COUNT(*) FROM KALVO.L", "1"},
    LimitCase{"TextOfItsLengthInCharacters", "INSERT INTO KALVO.L (ID, NOTA, LARGO) VALUES (2, 'ação óleos', 'ações')", {},
              "", "SELECT NOTA || LARGO FROM KALVO.L WHERE ID = 2", "ação óleosações"},
    LimitCase{"BoundTextTooLong", "UPDATE KALVO.L SET NOTA = :n WHERE ID = 1", {std::string(2000, 'x')},
              TOO_LARGE("NOTA", 2000, 10), "SELECT NOTA FROM KALVO.L", "nota"},
    LimitCase{"ByteColumnCountsBytes", "INSERT INTO KALVO.L (ID, CURTO) VALUES (2, 'ação')", {}, TOO_LARGE("CURTO", 6, 5),
              "SELECT COUNT(*) FROM KALVO.L", "1"},
    LimitCase{"CharTooLong", "UPDATE KALVO.L SET SIGLA = 'ABC'", {}, TOO_LARGE("SIGLA", 3, 2), "SELECT COUNT(SIGLA) FROM KALVO.L", "0"},
    LimitCase{"NationalTextTooLong", "UPDATE KALVO.L SET APELIDO = 'ações'", {}, TOO_LARGE("APELIDO", 5, 4),
              "SELECT COUNT(APELIDO) FROM KALVO.L", "0"},
    LimitCase{"NumberIntoTextCountsItsDigits", "UPDATE KALVO.L SET NOTA = 12345678901", {}, TOO_LARGE("NOTA", 11, 10),
              "SELECT NOTA FROM KALVO.L", "nota"},
    LimitCase{"TextFromSelect", "INSERT INTO KALVO.L (ID, NOTA) SELECT 2, TEXTO FROM KALVO.ORIGEM", {},
              TOO_LARGE("NOTA", 21, 10), "SELECT COUNT(*) FROM KALVO.L", "1"},
    LimitCase{"TextFromExpression", "UPDATE KALVO.L L SET L.NOTA = L.NOTA || ' revisada'", {}, TOO_LARGE("NOTA", 13, 10),
              "SELECT NOTA FROM KALVO.L", "nota"},
    LimitCase{"TextFromTupleOfSelect", "UPDATE KALVO.L L SET (VALOR, NOTA) = (SELECT O.VALOR, O.TEXTO FROM KALVO.ORIGEM O)",
              {}, TOO_LARGE("NOTA", 21, 10), "SELECT NOTA FROM KALVO.L", "nota"},
    LimitCase{"TextInBlock", "DECLARE V VARCHAR2(100) := 'abcdefghijkl'; BEGIN INSERT INTO KALVO.L (ID, NOTA) VALUES (2, V); END;",
              {}, TOO_LARGE("NOTA", 12, 10), "SELECT COUNT(*) FROM KALVO.L", "1"},
    LimitCase{"NullAndLongClobAndDateUnaffected",
              "UPDATE KALVO.L SET NOTA = NULL, TEXTO = RPAD('x', 5000, 'x'), EMISSAO = '01/02/2026'", {}, "",
              "SELECT NVL(NOTA, '-') || LENGTH(TEXTO) || TO_CHAR(EMISSAO, 'DD/MM/YYYY') FROM KALVO.L", "-500001/02/2026"},
    // numbers
    LimitCase{"TooManyIntegerDigits", "UPDATE KALVO.L SET VALOR = 1234.5", {}, TOO_PRECISE, "SELECT VALOR FROM KALVO.L", "1"},
    LimitCase{"DecimalsRoundHalfAwayFromZero",
              "INSERT INTO KALVO.L (ID, VALOR, QTDE, INTEIRO) VALUES (2, 1.005, 2.5, -2.5)", {}, "",
              "SELECT VALOR || ' ' || QTDE || ' ' || INTEIRO FROM KALVO.L WHERE ID = 2", "1,01 3 -3"},
    LimitCase{"NegativeHalvesRoundAwayFromZero", "UPDATE KALVO.L SET VALOR = -999.994, QTDE = -0.5", {}, "",
              "SELECT VALOR || ' ' || QTDE FROM KALVO.L", "-999,99 -1"},
    LimitCase{"RoundingUpPastThePrecision", "UPDATE KALVO.L SET VALOR = 999.995", {}, TOO_PRECISE, "SELECT VALOR FROM KALVO.L", "1"},
    LimitCase{"WholeNumberRoundingPastThePrecision", "UPDATE KALVO.L SET QTDE = 999.5", {}, TOO_PRECISE,
              "SELECT COUNT(QTDE) FROM KALVO.L", "0"},
    LimitCase{"NegativeScaleRoundsToHundreds", "UPDATE KALVO.L SET CENTENA = 123449.99", {}, "", "SELECT CENTENA FROM KALVO.L",
              "123400"},
    LimitCase{"ScaleBeyondPrecision", "UPDATE KALVO.L SET MILESIMO = 0.0994", {}, "", "SELECT MILESIMO FROM KALVO.L", "0.099"},
    LimitCase{"ScaleBeyondPrecisionTooLarge", "UPDATE KALVO.L SET MILESIMO = 0.1", {}, TOO_PRECISE,
              "SELECT COUNT(MILESIMO) FROM KALVO.L", "0"},
    LimitCase{"BoundTextNumber", "UPDATE KALVO.L SET VALOR = :v", {"12,345"}, "", "SELECT VALOR FROM KALVO.L", "12.35"},
    LimitCase{"NumberFromSelectRounds", "INSERT INTO KALVO.L (ID, VALOR) SELECT 2, VALOR FROM KALVO.ORIGEM", {}, "",
              "SELECT VALOR FROM KALVO.L WHERE ID = 2", "12.35"},
    LimitCase{"NumberInBlockTooLarge", "BEGIN UPDATE KALVO.L SET QTDE = 1000 WHERE ID = 1; END;", {}, TOO_PRECISE,
              "SELECT COUNT(QTDE) FROM KALVO.L", "0"},
    LimitCase{"PlainNumberAndFloatUnaffected",
              "INSERT INTO KALVO.L VALUES (2, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, 123456789.123456, "
              "0.000123456789, NULL, NULL, NULL)", {}, "", "SELECT LIVRE || ' ' || TAXA FROM KALVO.L WHERE ID = 2",
              "123456789,123456 ,000123456789"},
    LimitCase{"KeyRounds", "INSERT INTO KALVO.L (ID) VALUES (2.5)", {}, "", "SELECT MAX(ID) FROM KALVO.L", "3"},
    LimitCase{"KeyTooLarge", "INSERT INTO KALVO.L (ID) VALUES (1000)", {}, TOO_PRECISE, "SELECT COUNT(*) FROM KALVO.L", "1"}),
    [](const auto& info) { return std::string(info.param.name); });
#undef TOO_LARGE
#undef TOO_PRECISE

// The declared type keeps its BYTE length semantics for the fields and the dictionary.
TEST_F(ColumnLimits, KeepTheDeclaredLengthSemantics)
{
    auto st = c->prepare("SELECT CURTO, LARGO FROM KALVO.L");
    EXPECT_EQ(st->columnDeclType(0), "VARCHAR2(5 BYTE)");
    // CHAR is the default way of counting, so it drops out of the reported type; BYTE changes what
    // fits and has to stay.
    EXPECT_EQ(st->columnDeclType(1), "VARCHAR2(5)");
    // The expected text is the type VARCHAR2 followed directly by the length 5.
    EXPECT_EQ(c->scalar("SELECT DATA_TYPE || DATA_LENGTH FROM ALL_TAB_COLUMNS WHERE TABLE_NAME = 'L' AND "
                        "COLUMN_NAME = 'CURTO'").asText(), "VARCHAR25");
    // a wider column takes the longer text
    c->execute("ALTER TABLE KALVO.L MODIFY (CURTO VARCHAR2(6 BYTE))");
    // The 6 bytes of 'ação' now fit exactly. That stored value is also why going back to 5 bytes
    // must throw below.
    c->execute("UPDATE KALVO.L SET CURTO = 'ação'");
    EXPECT_EQ(c->scalar("SELECT CURTO FROM KALVO.L").asText(), "ação");
    EXPECT_THROW(c->execute("ALTER TABLE KALVO.L MODIFY (CURTO VARCHAR2(5 BYTE))"), engine::Error);
}

} // namespace
