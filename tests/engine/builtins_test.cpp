// Oracle built-ins on a plain SQLite connection: each case runs "SELECT <expr>" and checks the
// storage class and value of the result (or the Oracle error text).
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cmath>
#include <cstdint>
#include <ostream>
#include <string>

#include "engine/builtins.h"
#include "engine/connection.h"
#include "engine/dates.h"

namespace {

// A default Expect stands for SQL NULL. Only the member that matches kind is ever compared; the
// others keep their zero or empty defaults.
struct Expect {
    enum Kind { Null, Int, Real, Text, Error } kind = Null;
    std::int64_t i = 0;
    double d = 0;
    std::string s;   // text, or a fragment of the error message
};

// The empty braces pick the member defaults, so kind is Null. The helpers below set kind and the
// one member check() reads for it, which keeps each table row to one line.
Expect N() { return {}; }
Expect I(std::int64_t v) { Expect e; e.kind = Expect::Int; e.i = v; return e; }
Expect R(double v) { Expect e; e.kind = Expect::Real; e.d = v; return e; }
Expect T(std::string v) { Expect e; e.kind = Expect::Text; e.s = std::move(v); return e; }
// The string is searched for inside the error message, so a row may give just the code,
// "ORA-01722", or the code with its text, "ORA-01722: invalid number".
Expect E(std::string v) { Expect e; e.kind = Expect::Error; e.s = std::move(v); return e; }

struct Case {
    const char* expr;
    Expect want;
};

// gtest finds this through the namespace of Case and uses it to print the parameter, so a failing
// row shows its SQL expression instead of raw bytes.
std::ostream& operator<<(std::ostream& os, const Case& c) { return os << c.expr; }

class Db {
public:
    Db()
    {
        sqlite3_open(":memory:", &db_);
        // No session connection is passed here, so the rows also fix what the functions answer
        // without one: in the date table ORA_USER() gives KALVO and ORA_NEXTVAL raises ORA-02289.
        engine::registerBuiltins(db_, nullptr);
    }
    ~Db() { sqlite3_close(db_); }
    sqlite3* get() const { return db_; }

private:
    sqlite3* db_ = nullptr;
};

// The connection is opened at the first call and stays open until the program ends. Every test
// that calls this sees the same database, so a test that creates a table must drop it again.
sqlite3* sharedDb()
{
    static Db db;
    return db.get();
}

// Prepares, steps once and compares column 0. Preparing must succeed even for the rows that expect
// an error, so an Oracle error counts only when it is raised while the expression runs; an unknown
// function would already stop the test at the prepare.
void check(const Case& c)
{
    sqlite3_stmt* st = nullptr;
    const std::string sql = std::string("SELECT ") + c.expr;
    ASSERT_EQ(sqlite3_prepare_v2(sharedDb(), sql.c_str(), -1, &st, nullptr), SQLITE_OK)
        << sqlite3_errmsg(sharedDb());
    const int rc = sqlite3_step(st);
    // Expected errors leave before the storage class is read, because a failed step has no row to
    // look at. The message is read before the statement is finalized, as sqlite3_errmsg describes
    // the latest call on the connection.
    if (c.want.kind == Expect::Error) {
        EXPECT_EQ(rc, SQLITE_ERROR);
        EXPECT_NE(std::string(sqlite3_errmsg(sharedDb())).find(c.want.s), std::string::npos)
            << "message: " << sqlite3_errmsg(sharedDb());
        sqlite3_finalize(st);
        return;
    }
    ASSERT_EQ(rc, SQLITE_ROW) << sqlite3_errmsg(sharedDb());
    // The class is taken before any value is read, since SQLite's column readers convert silently:
    // sqlite3_column_int64 on 3.0 returns 3, and the value alone would not show that a REAL came
    // back instead of an INTEGER.
    const int type = sqlite3_column_type(st, 0);
    switch (c.want.kind) {
    case Expect::Null: EXPECT_EQ(type, SQLITE_NULL); break;
    case Expect::Int:
        EXPECT_EQ(type, SQLITE_INTEGER);
        EXPECT_EQ(sqlite3_column_int64(st, 0), c.want.i);
        break;
    case Expect::Real:
        EXPECT_EQ(type, SQLITE_FLOAT);
        // The tolerance absorbs binary noise in results such as 2.68 or 1 - 30.0 / 31, which need
        // not match to the last bit.
        EXPECT_NEAR(sqlite3_column_double(st, 0), c.want.d, 1e-9);
        break;
    case Expect::Text:
        EXPECT_EQ(type, SQLITE_TEXT);
        // sqlite3_column_text returns null for SQL NULL, and building a std::string from a null
        // pointer is undefined, so the value is compared only once the class is right.
        if (type == SQLITE_TEXT) {
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, 0))), c.want.s);
        }
        break;
    case Expect::Error: break;
    }
    sqlite3_finalize(st);
}

// The fixture holds no state. The single test body below runs once for each row of the five tables
// instantiated on it, so a new check needs only a new row.
class BuiltinSql : public ::testing::TestWithParam<Case> {};
TEST_P(BuiltinSql, Evaluates) { check(GetParam()); }

// An empty text counts as NULL throughout, and DECODE lets NULL match NULL. The first operand sets
// how values are compared: DECODE(2, '02') matches as numbers, while DECODE('02', 2) compares '02'
// with '2' and falls to the default. GREATEST(1, '10', 9) likewise gives the number 10, but
// LEAST('10', '9') gives '10' because text order puts '1' before '9'.
const Case kNulls[] = {
    {"NVL(NULL, 2)", I(2)},
    {"NVL('', 'x')", T("x")},
    {"NVL('a', 'x')", T("a")},
    {"NVL(NULL, '')", N()},
    {"NVL(0, 5)", I(0)},
    {"NVL2(NULL, 1, 2)", I(2)},
    {"NVL2('', 1, 2)", I(2)},
    {"NVL2('x', 1, 2)", I(1)},
    {"COALESCE('', NULL, 'z')", T("z")},
    {"COALESCE('', NULL)", N()},
    {"DECODE(NULL, NULL, 'null matches', 'no')", T("null matches")},
    {"DECODE('', NULL, 'empty is null', 'no')", T("empty is null")},
    {"DECODE(1, 1.0, 'numeric')", T("numeric")},
    {"DECODE(2, '02', 'text to number')", T("text to number")},
    {"DECODE('02', 2, 'x', 'text compares as text')", T("text compares as text")},
    {"DECODE(3, 1, 'a', 2, 'b')", N()},
    {"DECODE(3, 1, 'a', 2, 'b', 'other')", T("other")},
    {"DECODE(2, 1, 'a', 2, 'b', 'other')", T("b")},
    {"DECODE(1, NULL, 'x', 'default')", T("default")},
    {"DECODE(1, 2)", E("ORA-00938")},
    {"GREATEST(1, 3.5, 2)", R(3.5)},
    {"GREATEST(1, '10', 9)", I(10)},
    {"GREATEST('b', 'abc', 'a')", T("b")},
    {"GREATEST(1, NULL, 3)", N()},
    {"LEAST(5, 3, 4)", I(3)},
    {"LEAST('10', '9')", T("10")},
    {"LEAST(1, 'x')", E("ORA-01722")},
};
// gtest numbers the generated tests by position in the array, as in
// BuiltinNulls/BuiltinSql.Evaluates/0. A row inserted in the middle shifts the names of those
// after it.
INSTANTIATE_TEST_SUITE_P(BuiltinNulls, BuiltinSql, ::testing::ValuesIn(kNulls));

// Rounding follows the decimal reading of a number and sends halves away from zero: 2.675 is
// stored slightly below its written value, yet must give 2.68. In binary 0.1 * 3 * 10 lands just
// above 3, where a plain ceil would give 4. Whole input stays INTEGER, while REAL input stays REAL
// even when the result is whole. MOD takes the sign of its first argument and returns that
// argument when the divisor is 0.
const Case kNumbers[] = {
    {"ROUND(2.675, 2)", R(2.68)},
    {"ROUND(2.5)", R(3)},
    {"ROUND(-2.5)", R(-3)},
    {"ROUND(1.005, 2)", R(1.01)},
    {"ROUND(0.285, 2)", R(0.29)},
    {"ROUND(1234.5678, -2)", R(1200)},
    {"ROUND(1250, -2)", I(1300)},
    {"ROUND(-1250, -2)", I(-1300)},
    {"ROUND(7, 2)", I(7)},
    {"ROUND(0.4)", R(0)},
    {"ROUND(99.995, 2)", R(100)},
    {"ROUND('2,5')", R(3)},
    {"ROUND(NULL, 2)", N()},
    {"TRUNC(2.999, 2)", R(2.99)},
    {"TRUNC(-2.7)", R(-2)},
    {"TRUNC(1999, -2)", I(1900)},
    {"TRUNC(0.1 * 3 * 10)", R(3)},
    {"TRUNC(46371.75)", R(46371)},
    {"TRUNC(5)", I(5)},
    {"MOD(10, 3)", I(1)},
    {"MOD(-10, 3)", I(-1)},
    {"MOD(10, -3)", I(1)},
    {"MOD(7, 0)", I(7)},
    {"MOD(5.5, 2)", R(1.5)},
    {"MOD(0.3, 0.1)", R(0)},
    {"MOD(-7.5, 2)", R(-1.5)},
    {"CEIL(1.1)", R(2)},
    {"CEIL(-1.1)", R(-1)},
    {"CEIL(0.1 * 3 * 10)", R(3)},
    {"FLOOR(-1.1)", R(-2)},
    {"FLOOR(4)", I(4)},
    {"ABS(-3)", I(3)},
    {"ABS(-2.5)", R(2.5)},
    {"SIGN(-0.001)", I(-1)},
    {"SIGN(0)", I(0)},
    {"POWER(2, 10)", I(1024)},
    {"POWER(2, -1)", R(0.5)},
    {"POWER(-8, 0.5)", E("ORA-01428")},
    {"SQRT(16)", R(4)},
    {"SQRT(-1)", E("ORA-01428")},
    {"ABS('abc')", E("ORA-01722: invalid number")},
    {"MOD('090', 7)", I(6)},
};
INSTANTIATE_TEST_SUITE_P(BuiltinNumbers, BuiltinSql, ::testing::ValuesIn(kNumbers));

const Case kConversions[] = {
    // numbers to text: ',' decimal, '.' group
    {"TO_CHAR(1.5)", T("1,5")},
    {"TO_CHAR(0.5)", T(",5")},
    {"TO_CHAR(-0.25)", T("-,25")},
    {"TO_CHAR(12)", T("12")},
    {"TO_CHAR(2.0)", T("2")},
    {"TO_CHAR(0.1 + 0.2)", T(",3")},
    {"TO_CHAR(1e20)", T("100000000000000000000")},
    {"TO_CHAR('abc')", T("abc")},
    {"TO_CHAR(NULL)", N()},
    {"TO_CHAR(5, '09')", T(" 05")},
    {"TO_CHAR(5, 'FM09')", T("05")},
    {"TO_CHAR(42, '000000')", T(" 000042")},
    {"TO_CHAR(42, 'FM0000')", T("0042")},
    {"TO_CHAR(1234567.891, '999G999G999D00')", T("   1.234.567,89")},
    {"TO_CHAR(1234567.891, 'FM999G999G999D00')", T("1.234.567,89")},
    {"TO_CHAR(-1234.5, 'FM999G999D00')", T("-1.234,50")},
    {"TO_CHAR(-1234.5, '999G999D00')", T("  -1.234,50")},
    {"TO_CHAR(0.5, '990D00')", T("   0,50")},
    {"TO_CHAR(0.5, '999D99')", T("    ,50")},
    {"TO_CHAR(0, '9999')", T("    0")},
    {"TO_CHAR(0.4, 'FM9999')", T("0")},
    {"TO_CHAR(1.5, 'FM999D99')", T("1,5")},
    {"TO_CHAR(12345, '9999')", T("#####")},
    {"TO_CHAR(999.996, '999D99')", T("#######")},
    {"TO_CHAR(2.675, 'FM0D00')", T("2,68")},
    {"TO_CHAR(12345.678, '999G999G990D000', 'NLS_NUMERIC_CHARACTERS = ''.,''')", T("      12,345.678")},
    {"TO_CHAR(0.5, '999G999G990D000', 'nls_numeric_characters=''.,''')", T("           0.500")},
    {"TO_CHAR(1234.5, 'FM9G990D00', 'NLS_NUMERIC_CHARACTERS='',.''')", T("1.234,50")},
    {"TO_CHAR(1, '9D9', 'NLS_DATE_LANGUAGE=''PORTUGUESE''')", E("ORA-12702")},
    {"TO_CHAR(1234.5, '9,999.99')", T(" 1,234.50")},
    {"TO_CHAR(5, 'S99')", T(" +5")},
    {"TO_CHAR(-5, 'FM99MI')", T("5-")},
    {"TO_CHAR(255, 'FMXX')", T("FF")},
    {"TO_CHAR(1, '9Z9')", E("ORA-01481")},
    {"TO_CHAR('12,5', 'FM99D00')", T("12,50")},
    {"TO_CHAR('x', '99')", E("ORA-01722")},
    {"TO_CHAR(5, NULL)", N()},
    // text to numbers
    {"TO_NUMBER('090')", I(90)},
    {"TO_NUMBER(' 1,5 ')", R(1.5)},
    {"TO_NUMBER('1.5')", R(1.5)},
    {"TO_NUMBER('-12')", I(-12)},
    {"TO_NUMBER('1e3')", R(1000)},
    {"TO_NUMBER('1.234,56', '999G999D99')", R(1234.56)},
    {"TO_NUMBER('1,234.56', '9,999.99')", R(1234.56)},
    {"TO_NUMBER('FF', 'XX')", I(255)},
    {"TO_NUMBER('1,2,3')", E("ORA-01722: invalid number")},
    {"TO_NUMBER('12a')", E("ORA-01722")},
    {"TO_NUMBER('')", N()},
    {"TO_NUMBER(7)", I(7)},
    // text to dates
    {"TO_DATE('15/12/2026', 'DD/MM/YYYY')", R(46371)},
    {"TO_DATE('15/12/2026')", R(46371)},
    {"TO_DATE('15/12/2026 18:00:00')", R(46371.75)},
    {"TO_DATE('2026-12-15 06:00', 'YYYY-MM-DD HH24:MI')", R(46371.25)},
    {"TO_DATE('15/12/2026 06:00 PM', 'DD/MM/YYYY HH:MI AM')", R(46371.75)},
    {"TO_DATE('15-DEZ-2026', 'DD-MON-YYYY')", R(46371)},
    {"TO_DATE(46371.5)", R(46371.5)},
    {"TO_DATE('32/01/2026', 'DD/MM/YYYY')", E("ORA-01847")},
    {"TO_DATE('29/02/2025', 'DD/MM/YYYY')", E("ORA-01847")},
    {"TO_DATE('01/13/2026', 'DD/MM/YYYY')", E("ORA-01843")},
    {"TO_DATE('15/12/2026x', 'DD/MM/YYYY')", E("ORA-01830")},
    {"TO_DATE('15/12/0000', 'DD/MM/YYYY')", E("ORA-01841")},
    {"TO_DATE('ab/12/2026', 'DD/MM/YYYY')", E("ORA-01858")},
    {"TO_DATE('', 'DD/MM/YYYY')", N()},
};
INSTANTIATE_TEST_SUITE_P(BuiltinConversions, BuiltinSql, ::testing::ValuesIn(kConversions));

// Lengths and positions count characters, not bytes: 'ação' takes six bytes in UTF-8 but has
// length 4. A result with no characters becomes NULL. A negative INSTR start counts from the end
// and searches backwards: in 'ação ação', -3 is position 7, so the 'ã' at 8 is passed over and the
// answer is 3. TRANSLATE('a1b2', '12ab', 'xy') maps 1 to x and 2 to y, then drops a and b, which
// have no partner. CHR(50089) is 0xC3A9, the UTF-8 bytes of 'é'.
const Case kText[] = {
    {"LENGTH('ação')", I(4)},
    {"LENGTH('')", N()},
    {"LENGTH(12.5)", I(4)},
    {"UPPER('ação é ótima')", T("AÇÃO É ÓTIMA")},
    {"LOWER('AÇÃO ÑANDÚ')", T("ação ñandú")},
    {"UPPER('łódź ÿ')", T("ŁÓDŹ Ÿ")},
    {"LOWER('ŁÓDŹ Ÿ')", T("łódź ÿ")},
    {"UPPER('abc')", T("ABC")},
    {"UPPER('straße')", T("STRAßE")},
    {"LOWER('ΑΒΓ ПРИВЕТ')", T("αβγ привет")},
    {"UPPER('')", N()},
    {"INITCAP('joão DA silva-ávila')", T("João Da Silva-Ávila")},
    {"INITCAP('o''neil 2abc')", T("O'Neil 2abc")},
    {"SUBSTR('ação', 2, 2)", T("çã")},
    {"SUBSTR('abcdef', 0, 2)", T("ab")},
    {"SUBSTR('abcdef', -2)", T("ef")},
    {"SUBSTR('abcdef', -7)", N()},
    {"SUBSTR('abcdef', 7)", N()},
    {"SUBSTR('abcdef', 2, 0)", N()},
    {"SUBSTR('abcdef', 5, 10)", T("ef")},
    {"SUBSTR('abcdef', 2.9, 2)", T("bc")},
    {"SUBSTR(12345, 2, 3)", T("234")},
    {"INSTR('ação ação', 'ão')", I(3)},
    {"INSTR('abcabc', 'bc', 3)", I(5)},
    {"INSTR('aaa', 'aa', 1, 2)", I(2)},
    {"INSTR('abcabc', 'bc', -1)", I(5)},
    {"INSTR('abcabc', 'bc', -1, 2)", I(2)},
    {"INSTR('abcabc', 'ab', -1)", I(4)},
    {"INSTR('abcabc', 'x')", I(0)},
    {"INSTR('ação ação', 'ã', -1)", I(8)},
    {"INSTR('ação ação', 'ã', -3)", I(3)},
    {"INSTR('abc', 'b', 0)", I(0)},
    {"INSTR('abc', 'b', 1, 0)", E("ORA-01428")},
    {"INSTR('abc', '')", N()},
    {"LPAD('7', 3, '0')", T("007")},
    {"LPAD('ação', 6, '*')", T("**ação")},
    {"LPAD('abcdef', 3)", T("abc")},
    {"LPAD('ab', 7, 'xyz')", T("xyzxyab")},
    {"LPAD('ab', 0)", N()},
    {"LPAD(5, 3)", T("  5")},
    {"RPAD('ação', 6, 'é')", T("açãoéé")},
    {"RPAD('ab', 4)", T("ab  ")},
    {"RPAD('ab', 4, NULL)", N()},
    {"TRIM('  a b  ')", T("a b")},
    {"TRIM('   ')", N()},
    {"LTRIM('xxyaxy', 'xy')", T("axy")},
    {"RTRIM('açãoãã', 'ã')", T("ação")},
    {"RTRIM('abc  ')", T("abc")},
    {"REPLACE('a-b-c', '-', '+')", T("a+b+c")},
    {"REPLACE('a-b-c', '-')", T("abc")},
    {"REPLACE('a-b-c', '-', NULL)", T("abc")},
    {"REPLACE('abc', '', 'x')", T("abc")},
    {"REPLACE('--', '-')", N()},
    {"TRANSLATE('ação', 'çã', 'ca')", T("acao")},
    {"TRANSLATE('a1b2', '12ab', 'xy')", T("xy")},
    {"TRANSLATE('abc', 'b', NULL)", N()},
    {"CHR(65)", T("A")},
    {"CHR(233)", T("é")},
    {"CHR(50089)", T("é")},
    {"CHR(8364)", T("€")},
    {"ASCII('A')", I(65)},
    {"ASCII('é')", I(233)},
    {"ASCII(CHR(8364))", I(0xE282AC)},
    {"ASCII('')", N()},
    {"ORA_CONCAT('a', NULL, 1.5, 2)", T("a1,52")},
    {"ORA_CONCAT(NULL, '')", N()},
    {"ORA_CONCAT(0.5)", T(",5")},
};
INSTANTIATE_TEST_SUITE_P(BuiltinText, BuiltinSql, ::testing::ValuesIn(kText));

// Dates are shown through TO_CHAR so the cases read as dates.
const Case kDates[] = {
    {"TO_CHAR(ADD_MONTHS(TO_DATE('31/01/2024', 'DD/MM/YYYY'), 1), 'DD/MM/YYYY')", T("29/02/2024")},
    {"TO_CHAR(ADD_MONTHS(TO_DATE('31/01/2025', 'DD/MM/YYYY'), 1), 'DD/MM/YYYY')", T("28/02/2025")},
    {"TO_CHAR(ADD_MONTHS(TO_DATE('28/02/2025', 'DD/MM/YYYY'), 1), 'DD/MM/YYYY')", T("31/03/2025")},
    {"TO_CHAR(ADD_MONTHS(TO_DATE('15/01/2026 10:30', 'DD/MM/YYYY HH24:MI'), -13), 'DD/MM/YYYY HH24:MI')",
     T("15/12/2024 10:30")},
    {"TO_CHAR(ADD_MONTHS(TO_DATE('30/04/2026', 'DD/MM/YYYY'), 1.9), 'DD/MM/YYYY')", T("31/05/2026")},
    {"TO_CHAR(LAST_DAY(TO_DATE('10/02/2028 08:00', 'DD/MM/YYYY HH24:MI')), 'DD/MM/YYYY HH24:MI')",
     T("29/02/2028 08:00")},
    {"TO_CHAR(LAST_DAY(TO_DATE('10/02/2100', 'DD/MM/YYYY')), 'DD')", T("28")},
    {"MONTHS_BETWEEN(TO_DATE('31/03/2026', 'DD/MM/YYYY'), TO_DATE('28/02/2026', 'DD/MM/YYYY'))", R(1)},
    {"MONTHS_BETWEEN(TO_DATE('15/03/2026', 'DD/MM/YYYY'), TO_DATE('15/01/2026', 'DD/MM/YYYY'))", R(2)},
    {"MONTHS_BETWEEN(TO_DATE('01/02/2026', 'DD/MM/YYYY'), TO_DATE('31/01/2026', 'DD/MM/YYYY'))", R(1 - 30.0 / 31)},
    {"MONTHS_BETWEEN(TO_DATE('15/01/2026', 'DD/MM/YYYY'), TO_DATE('15/03/2026', 'DD/MM/YYYY'))", R(-2)},
    {"TO_CHAR(TRUNC(TO_DATE('15/12/2026 18:30', 'DD/MM/YYYY HH24:MI'), 'MM'), 'DD/MM/YYYY HH24:MI')",
     T("01/12/2026 00:00")},
    {"TO_CHAR(TRUNC(TO_DATE('15/12/2026', 'DD/MM/YYYY'), 'YYYY'), 'DD/MM/YYYY')", T("01/01/2026")},
    {"TO_CHAR(TRUNC(TO_DATE('15/08/2026', 'DD/MM/YYYY'), 'Q'), 'DD/MM/YYYY')", T("01/07/2026")},
    {"TO_CHAR(TRUNC(TO_DATE('17/12/2026', 'DD/MM/YYYY'), 'D'), 'DD/MM/YYYY DY')", T("13/12/2026 DOM")},
    {"TO_CHAR(TRUNC(TO_DATE('15/12/2026 18:30', 'DD/MM/YYYY HH24:MI'), 'DD'), 'HH24:MI')", T("00:00")},
    {"TRUNC(46371.99)", R(46371)},
    {"TRUNC(46371.5, 'XX')", E("ORA-01821")},
    {"TO_CHAR(ROUND(TO_DATE('15/12/2026 12:00', 'DD/MM/YYYY HH24:MI'), 'DD'), 'DD/MM/YYYY')", T("16/12/2026")},
    {"TO_CHAR(ROUND(TO_DATE('16/12/2026', 'DD/MM/YYYY'), 'MM'), 'DD/MM/YYYY')", T("01/01/2027")},
    {"TO_CHAR(46371.75, 'DD/MM/YYYY HH24:MI:SS')", T("15/12/2026 18:00:00")},
    {"TO_CHAR(46371.75, 'HH12:MI AM')", T("06:00 PM")},
    {"TO_CHAR(46371, 'D DY Day Month')", T("3 TER Terça-feira   Dezembro ")},
    {"TO_CHAR(46371, 'FMDay, DD \"de\" Month')", T("Terça-feira, 15 de Dezembro")},
    {"TO_CHAR(46090, 'FMDD/MM/RR')", T("9/3/26")},
    {"TO_CHAR(46090, 'MON yyyy')", T("MAR 2026")},
    {"TO_CHAR('15/12/2026', 'YYYY')", T("2026")},
    {"ORA_EXTRACT('YEAR', 46371.75)", I(2026)},
    {"ORA_EXTRACT('month', 46371.75)", I(12)},
    {"ORA_EXTRACT('HOUR', 46371.75)", I(18)},
    {"ORA_EXTRACT('WEEK', 46371.75)", E("ORA-30076")},
    {"ORA_SYSDATE() > 46000", I(1)},
    {"ORA_USER()", T("KALVO")},
    {"ORA_NEXTVAL('KALVO.SQ_X')", E("ORA-02289")},
};
// The date rows above turn on month ends. ADD_MONTHS moves a last day to a last day, so 28/02/2025
// plus one month is 31/03/2025, and it cuts 1.9 months to 1. MONTHS_BETWEEN is whole for equal
// days or two month ends; otherwise the day difference is divided by 31: 01/02 against 31/01 gives
// 1 + (1 - 31) / 31, about 0.032. TRUNC to 'D' goes back to Sunday, and ROUND to 'MM' goes up from
// the 16th.
INSTANTIATE_TEST_SUITE_P(BuiltinDates, BuiltinSql, ::testing::ValuesIn(kDates));

TEST(BuiltinFlags, SessionFunctionsAreNotConstantFolded)
{
    // Index expressions accept only deterministic functions: pure built-ins qualify, SYSDATE not.
    sqlite3* db = sharedDb();
    char* err = nullptr;
    // The table is still empty when the index is built, so TRUNC is never run on a row; the
    // outcome depends only on whether SQLite accepts the function in an index.
    EXPECT_EQ(sqlite3_exec(db, "CREATE TABLE T_IDX (D REAL); CREATE INDEX T_IDX_1 ON T_IDX (TRUNC(D, 'MM'))", nullptr,
                           nullptr, &err),
              SQLITE_OK)
        << (err ? err : "");
    // The caller owns the message from sqlite3_exec. Success leaves it null, which sqlite3_free
    // accepts.
    sqlite3_free(err);
    err = nullptr;
    EXPECT_NE(sqlite3_exec(db, "CREATE INDEX T_IDX_2 ON T_IDX (D + ORA_SYSDATE())", nullptr, nullptr, &err),
              SQLITE_OK);
    sqlite3_free(err);
    // The connection is shared and outlives this test, so a table left behind would make the
    // CREATE TABLE fail when the test is repeated in the same process. Dropping the table removes
    // its index too.
    sqlite3_exec(db, "DROP TABLE T_IDX", nullptr, nullptr, nullptr);
}

// Session state reaches the helpers through the connection the functions were registered for.
std::string scalarText(sqlite3* db, const char* sql)
{
    sqlite3_stmt* st = nullptr;
    // This text survives only when the prepare fails. An error during the step returns SQLite's
    // message instead, which lets callers search the result for "ORA-", and a NULL comes back as
    // "<null>".
    std::string out = "<error>";
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) == SQLITE_OK) {
        const int rc = sqlite3_step(st);
        if (rc == SQLITE_ROW) out = sqlite3_column_type(st, 0) == SQLITE_NULL ? "<null>"
                                    : reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
        else out = sqlite3_errmsg(db);
    }
    // The text was copied into out first, because SQLite's pointer dies with the statement. After
    // a failed prepare st is null, which sqlite3_finalize ignores.
    sqlite3_finalize(st);
    return out;
}

TEST(BuiltinSession, ClockUserAndDateFormatComeFromTheSession)
{
    // A connection of its own keeps these session changes away from the shared database, whose
    // rows expect the default user and date format.
    auto c = engine::Connection::open(":memory:");
    sqlite3* db = c->handle();
    c->session().clockOffsetDays = 400;
    c->session().user = "ANA";
    c->session().uid = 7;
    c->session().dateFormat = "YYYY-MM-DD";
    // Taking the 400 days off again in SQL must lead back to the real clock. If the query failed,
    // std::stod would throw on the message and fail the test.
    const double shifted = std::stod(scalarText(db, "SELECT ORA_SYSDATE() - 400"));
    // The tolerance is in days: 0.01 is a little over 14 minutes.
    EXPECT_NEAR(shifted, engine::dates::now(), 0.01);   // the same day, whatever the machine speed
    EXPECT_EQ(scalarText(db, "SELECT ORA_USER()"), "ANA");
    EXPECT_EQ(scalarText(db, "SELECT ORA_UID()"), "7");
    // The ".0" is SQLite's text form of a REAL, so this also checks that a date at midnight is not
    // returned as an INTEGER.
    EXPECT_EQ(scalarText(db, "SELECT TO_DATE('2026-12-15')"), "46371.0");
    // The session mask has no time part, yet a time after the date is still accepted: 18:00 adds
    // 0.75.
    EXPECT_EQ(scalarText(db, "SELECT TO_DATE('2026-12-15 18:00:00')"), "46371.75");
    // LAST_DAY gets plain text here, so its implicit conversion has to follow the session format
    // as well.
    EXPECT_EQ(scalarText(db, "SELECT TO_CHAR(LAST_DAY('2026-02-10'), 'DD/MM/YYYY')"), "28/02/2026");
    EXPECT_NE(scalarText(db, "SELECT TO_DATE('15/12/2026')").find("ORA-"), std::string::npos);
}

TEST(BuiltinSession, SequencesAndTheirErrors)
{
    auto c = engine::Connection::open(":memory:");
    c->execute("CREATE SEQUENCE KALVO.SQ_BUILTIN START WITH 10 INCREMENT BY 5");
    sqlite3* db = c->handle();
    // CURRVAL has no value until the session has drawn a number, so this must come before the
    // first NEXTVAL.
    EXPECT_NE(scalarText(db, "SELECT ORA_CURRVAL('KALVO.SQ_BUILTIN')").find("ORA-"), std::string::npos);
    // The first draw returns the START WITH value itself, and the increment applies from the
    // second on.
    EXPECT_EQ(scalarText(db, "SELECT ORA_NEXTVAL('KALVO.SQ_BUILTIN')"), "10");
    EXPECT_EQ(scalarText(db, "SELECT ORA_NEXTVAL('KALVO.SQ_BUILTIN')"), "15");
    EXPECT_EQ(scalarText(db, "SELECT ORA_CURRVAL('KALVO.SQ_BUILTIN')"), "15");
    EXPECT_NE(scalarText(db, "SELECT ORA_NEXTVAL('KALVO.SQ_NONE')").find("ORA-02289"), std::string::npos);
}

} // namespace
