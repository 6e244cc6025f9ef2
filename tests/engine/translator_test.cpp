/*
 * Checks the translation of Oracle SQL into SQLite's, first through `translate` alone and then
 * through a whole `Connection`. The first part compares the generated text, parameters, column
 * hints and errors, and runs translated statements on a bare SQLite database with simple
 * replacements for the ORA_* functions. The second part uses the engine's own functions, so dates,
 * conversions, outer joins and the dictionary are judged by the rows they give. Rows are flattened
 * into one text, with '|' between rows and ',' between columns. Cases that expect a certain
 * rewrite check the SQL or the plan beside the rows, as a correct result alone wouldn't show it.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include "tests/engine/query_plan.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/connection.h"
#include "engine/dates.h"
#include "engine/error.h"
#include "engine/registry.h"
#include "engine/translator.h"

using engine::StatementKind;
using engine::Translation;

namespace {

// ---- fixture: an in-memory database with small stand-ins for the engine's ORA_* functions -------

const char* text(sqlite3_value* v) { return reinterpret_cast<const char*>(sqlite3_value_text(v)); }

// Follows Oracle's rule that a null adds nothing to a concatenation: 'a' || NULL || 'b' gives
// "ab". The result is null when nothing is left, since an empty text is null in Oracle.
void oraConcat(sqlite3_context* c, int n, sqlite3_value** a)
{
    std::string r;
    bool any = false;
    for (int i = 0; i < n; ++i)
        if (sqlite3_value_type(a[i]) != SQLITE_NULL) {
            r += text(a[i]);
            any = true;
        }
    // `r` is gone when the function returns, so SQLITE_TRANSIENT makes SQLite take its own copy.
    if (any && !r.empty()) sqlite3_result_text(c, r.c_str(), -1, SQLITE_TRANSIENT);
    else sqlite3_result_null(c);
}
// A fixed moment makes the results predictable. Dates are day numbers here, so the half is half a
// day, and CURRENT_DATE - 0.5 is expected as 46000.0.
void oraSysdate(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_double(c, 46000.5); }
// The literal lives as long as the program, so SQLITE_STATIC lets SQLite use it without a copy.
void oraUser(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_text(c, "KALVO", -1, SQLITE_STATIC); }
void oraUid(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 7); }
// Returns the arguments as text behind a tag, which lets a test read what the translator passed.
// For KALVO.SQ_X.NEXTVAL the row is "next:KALVO.SQ_X"; EXTRACT has an empty tag and gives
// "MONTH:46000".
void tagged(sqlite3_context* c, const std::string& tag, int n, sqlite3_value** a)
{
    std::string r = tag;
    for (int i = 0; i < n; ++i) r += std::string(i ? ":" : "") + (text(a[i]) ? text(a[i]) : "null");
    sqlite3_result_text(c, r.c_str(), -1, SQLITE_TRANSIENT);
}
void oraNextval(sqlite3_context* c, int n, sqlite3_value** a) { tagged(c, "next:", n, a); }
void oraCurrval(sqlite3_context* c, int n, sqlite3_value** a) { tagged(c, "curr:", n, a); }
void oraExtract(sqlite3_context* c, int n, sqlite3_value** a) { tagged(c, "", n, a); }
void nvl(sqlite3_context* c, int, sqlite3_value** a)
{
    // Hands the chosen value on whole, so a number stays a number and a text stays a text in the
    // comparison around it.
    sqlite3_result_value(c, sqlite3_value_type(a[0]) == SQLITE_NULL ? a[1] : a[0]);
}
// Returns 3, while the routine registered under the same Oracle name in `SetUp` returns null. An
// expected 3 therefore shows that the generated SQL called this function.
void getEmpresa(sqlite3_context* c, int, sqlite3_value**) { sqlite3_result_int(c, 3); }

// Drives a raw `sqlite3` handle instead of a `Connection`, so a failure here points at the
// generated SQL and not at the engine's conversions. `run` and `oracleQuery` translate first;
// `exec` and `query` take SQLite's text and need storage names such as KALVO__LOG_KALVO.
class TranslatorDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        // This entry makes the package function known by name, so that it can be written without
        // parentheses in Oracle's way. Its body isn't what runs on this database.
        engine::Registry::instance().addFunction(
            "KALVO.PKG_KALVO.GET_EMPRESA",
            [](engine::RoutineContext&, const std::vector<engine::Value>&) { return engine::Value(); });
        ASSERT_EQ(sqlite3_open(":memory:", &db_), SQLITE_OK);
        // `args` is the number of arguments SQLite accepts for the function, with -1 for any
        // number; a call with another count fails when the statement is prepared.
        struct F { const char* name; int args; void (*fn)(sqlite3_context*, int, sqlite3_value**); };
        for (const F& f : {F{"ORA_CONCAT", -1, oraConcat}, F{"ORA_SYSDATE", 0, oraSysdate}, F{"ORA_USER", 0, oraUser},
                           F{"ORA_UID", 0, oraUid}, F{"ORA_NEXTVAL", 1, oraNextval}, F{"ORA_CURRVAL", 1, oraCurrval},
                           F{"ORA_EXTRACT", 2, oraExtract}, F{"NVL", 2, nvl},
                           F{"KALVO__PKG_KALVO__GET_EMPRESA", 0, getEmpresa}})
            sqlite3_create_function(db_, f.name, f.args, SQLITE_UTF8, nullptr, f.fn, nullptr, nullptr);
        // Finds the stored table for a name written without a schema. It reads `sqlite_master` at
        // each call, so a table can be found as soon as it has been created. `n` is compared with
        // upper-cased names and therefore has to come in capitals.
        catalog_.resolveBareTable = [this](const std::string& n) -> std::optional<std::string> {
            // Both spellings may exist, and ordering by length puts the bare one first: DUAL is
            // found as itself, CONFIG_KALVO as KALVO__CONFIG_KALVO.
            auto r = query("SELECT name FROM sqlite_master WHERE upper(name) IN ('" + n + "', 'KALVO__" + n +
                           "') ORDER BY length(name)");
            if (r.empty()) return std::nullopt;
            // `query` joins rows with '|', so the part before the first bar is the best match.
            // With a single row there is no bar, and `substr` keeps the whole text.
            return r.substr(0, r.find('|'));
        };
        // Written in SQLite's own SQL because DUAL keeps its name without a schema prefix. It
        // comes first, as statements below and in the cases select from it.
        exec("CREATE TABLE DUAL (DUMMY VARCHAR2(1)); INSERT INTO DUAL VALUES ('X');");
        run("CREATE TABLE KALVO.KALVO_SESSION (NAME VARCHAR2(60), N_VALUE NUMBER(10), VALOR VARCHAR2(20))");
        // The rows are made for the edge cases: '090' equals 90 as a number but not as text, the
        // next row has no N_VALUE, and the third has no VALOR. They feed the cases on null
        // ordering and on IN lists.
        run("INSERT INTO KALVO.KALVO_SESSION (NAME, N_VALUE, VALOR) VALUES ('*BDE*A', 2, '090')");
        run("INSERT INTO KALVO.KALVO_SESSION (NAME, N_VALUE, VALOR) VALUES ('*BDE*B', NULL, '5')");
        run("INSERT INTO KALVO.KALVO_SESSION (NAME, N_VALUE, VALOR) VALUES ('OUTRO', 1, NULL)");
        run("CREATE TABLE KALVO.LOG_KALVO (ID NUMBER(10) PRIMARY KEY, USUARIO VARCHAR2(30), DT DATE)");
        run("INSERT INTO KALVO.LOG_KALVO (ID, USUARIO, DT) VALUES (1, 'ANA', 46000)");
        run("INSERT INTO KALVO.LOG_KALVO (ID, USUARIO, DT) VALUES (2, 'BIA', NULL)");
        run("INSERT INTO KALVO.LOG_KALVO (ID, USUARIO, DT) VALUES (3, NULL, 45999)");
        run("CREATE TABLE KALVO.CONFIG_KALVO (CHAVE VARCHAR2(30), VALOR VARCHAR2(30))");
        run("INSERT INTO KALVO.CONFIG_KALVO VALUES ('EMPRESA', '3')");
    }
    void TearDown() override { sqlite3_close(db_); }

    // The assertion returns from this helper alone, so after a failure the caller goes on with its
    // next statement and the test is still marked as failed.
    void exec(const std::string& sql)
    {
        char* err = nullptr;
        // Runs every statement in the text, which `run` needs: replacing a view is translated into
        // a DROP and a CREATE.
        int rc = sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, &err);
        std::string m = err ? err : "";
        // The message is allocated by SQLite and must be released by it; its text has already been
        // copied into `m`.
        sqlite3_free(err);
        ASSERT_EQ(rc, SQLITE_OK) << m << "\n" << sql;
    }
    // Translates and runs an Oracle statement.
    void run(const std::string& oracle)
    {
        Translation t = engine::translate(oracle, catalog_);
        exec(t.sql);
    }
    // Rows joined by '|', columns by ','; NULL as "null". Positional values bound in order.
    std::string query(const std::string& sql, const std::vector<std::string>& binds = {})
    {
        sqlite3_stmt* st = nullptr;
        // A statement that doesn't compile comes back as text in place of rows, so the caller's
        // comparison fails and prints both SQLite's reason and the SQL.
        if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK)
            return std::string("prepare failed: ") + sqlite3_errmsg(db_) + " in " + sql;
        // SQLite numbers parameters from 1 and the vector from 0. All values are bound as text.
        for (std::size_t i = 0; i < binds.size(); ++i)
            sqlite3_bind_text(st, int(i + 1), binds[i].c_str(), -1, SQLITE_TRANSIENT);
        std::string r;
        bool first = true;
        while (sqlite3_step(st) == SQLITE_ROW) {
            // A separate flag is needed because the first row may be an empty text, and then
            // testing `r` for emptiness would lose the bar after it.
            if (!first) r += '|';
            first = false;
            for (int c = 0; c < sqlite3_column_count(st); ++c) {
                if (c) r += ',';
                // SQLite returns a null pointer for a NULL column. Writing "null" keeps it apart
                // from an empty text.
                const unsigned char* v = sqlite3_column_text(st, c);
                r += v ? reinterpret_cast<const char*>(v) : "null";
            }
        }
        sqlite3_finalize(st);
        return r;
    }
    std::string oracleQuery(const std::string& oracle, const std::vector<std::string>& binds = {})
    {
        // The values follow the order in which the parameter names first appear in the Oracle
        // text, since the translation numbers them that way.
        return query(engine::translate(oracle, catalog_).sql, binds);
    }

    sqlite3* db_ = nullptr;
    // Its resolver captures `this` and queries `db_`, so it can be used while the fixture lives
    // and the database is open, from `SetUp` until `TearDown`.
    engine::Catalog catalog_;
};

struct RunCase {
    const char* oracle;
    const char* rows;
};

class TranslatorRuns : public TranslatorDb, public ::testing::WithParamInterface<RunCase> {};

// Turns each run of blanks, tabs and line ends into one space and drops those at both ends, so
// layout doesn't count in a comparison. Blanks inside quoted texts are reduced as well, which
// matters when writing an expected text.
std::string normalized(const std::string& s)
{
    std::string r;
    for (char c : s) {
        bool blank = c == ' ' || c == '\n' || c == '\t' || c == '\r';
        if (blank) {
            // With `r` still empty there is nothing to separate, which is how leading blanks
            // vanish; the check on the last character stops a second space.
            if (!r.empty() && r.back() != ' ') r += ' ';
        } else {
            r += c;
        }
    }
    if (!r.empty() && r.back() == ' ') r.pop_back();
    return r;
}

} // namespace

TEST_P(TranslatorRuns, GivesOracleResults)
{
    const RunCase& c = GetParam();
    // Kept in a variable so that a failing case can print the SQL beside the Oracle statement.
    Translation t = engine::translate(c.oracle, catalog_);
    EXPECT_EQ(query(t.sql), c.rows) << c.oracle << "\n -> " << t.sql;
}

// `||` ranks with + and - and goes left to right: 1 + 2 || 3 is 3 then 3, "33", and 2 || 3 + 1 is
// 23 + 1 = 24. Division keeps its fraction, so 7/2 is 3.5. Nulls sort last ascending and first
// descending. NAME NOT IN ('X', '', 'Y') finds no row because '' is a null in the list. A ROWNUM
// filter over a sorted sub-select takes the first sorted rows: 3 and 2 of three keys.
INSTANTIATE_TEST_SUITE_P(TranslatorQueries, TranslatorRuns, ::testing::Values(
    // schemas, implicit aliases, nulls last / first
    RunCase{"select * from kalvo.kalvo_session where name like '*BDE*%' order by n_value", "*BDE*A,2,090|*BDE*B,null,5"},
    RunCase{"select name from kalvo.kalvo_session order by n_value desc", "*BDE*B|*BDE*A|OUTRO"},
    RunCase{"SELECT USUARIO, ID FROM KALVO.LOG_KALVO ORDER BY 1", "ANA,1|BIA,2|null,3"},
    RunCase{"SELECT LOG_KALVO.USUARIO FROM KALVO.LOG_KALVO WHERE KALVO.LOG_KALVO.ID = 2", "BIA"},
    RunCase{"SELECT VALOR FROM CONFIG_KALVO WHERE CONFIG_KALVO.CHAVE = 'EMPRESA'", "3"},
    RunCase{"SELECT DUMMY FROM kalvo.dual", "X"}, RunCase{"SELECT DUMMY FROM SYS.DUAL D", "X"},
    // division and || with Oracle's precedence
    RunCase{"SELECT 7/2, -7 / 2, 2 * 3 / 4, 1 + 7 / 2 * 2 FROM DUAL", "3.5,-3.5,1.5,8.0"},
    RunCase{"SELECT 'a' || NULL || 'b', NULL || NULL FROM DUAL", "ab,null"},
    RunCase{"SELECT 1 + 2 || 3, 'x' || 2 * 3, -1 || 'a', 10 - 2 || 'x', 2 || 3 + 1 FROM DUAL", "33,x6,-1a,8x,24"},
    RunCase{"SELECT (1 + 1) || NVL(NULL, 'z') || CASE WHEN 1 = 1 THEN 'c' END || 'd' FROM DUAL", "2zcd"},
    RunCase{"SELECT LOG_KALVO.USUARIO || '-' || KALVO.LOG_KALVO.ID FROM KALVO.LOG_KALVO WHERE ID = 1", "ANA-1"},
    RunCase{"SELECT USUARIO || (SELECT MAX(ID) FROM KALVO.LOG_KALVO) FROM KALVO.LOG_KALVO WHERE ID = 1", "ANA3"},
    // text compared with numbers compares as numbers; '' is null
    RunCase{"SELECT NAME FROM KALVO.KALVO_SESSION WHERE VALOR = 90", "*BDE*A"},
    RunCase{"SELECT NAME FROM KALVO.KALVO_SESSION WHERE 90 = VALOR", "*BDE*A"},
    RunCase{"SELECT NAME FROM KALVO.KALVO_SESSION WHERE VALOR > 10", "*BDE*A"},
    RunCase{"SELECT NAME FROM KALVO.KALVO_SESSION WHERE VALOR BETWEEN 4 AND 6", "*BDE*B"},
    RunCase{"SELECT NAME FROM KALVO.KALVO_SESSION WHERE VALOR IN (5, 6) OR VALOR NOT IN (90, 5)", "*BDE*B"},
    // a column against a list of texts: nulls match nothing, '' in the list is null, a number
    // column compares the texts as numbers
    RunCase{"SELECT NAME FROM KALVO.KALVO_SESSION WHERE NAME IN ('*BDE*A', 'OUTRO', 'X') ORDER BY NAME", "*BDE*A|OUTRO"},
    RunCase{"SELECT NAME FROM KALVO.KALVO_SESSION WHERE NAME NOT IN ('*BDE*A', 'X', 'Y') ORDER BY NAME", "*BDE*B|OUTRO"},
    RunCase{"SELECT NAME FROM KALVO.KALVO_SESSION WHERE NOT NAME IN ('*BDE*A', 'X', 'Y') ORDER BY NAME", "*BDE*B|OUTRO"},
    RunCase{"SELECT COUNT(*) FROM KALVO.KALVO_SESSION WHERE VALOR NOT IN ('1', '2', '3')", "2"},
    RunCase{"SELECT COUNT(*) FROM KALVO.KALVO_SESSION S WHERE S.VALOR IN ('1', '2', '3')", "0"},
    RunCase{"SELECT NAME FROM KALVO.KALVO_SESSION WHERE VALOR IN ('90', '5', '6')", "*BDE*B"},
    RunCase{"SELECT NAME FROM KALVO.KALVO_SESSION WHERE N_VALUE IN ('2', '3', '4')", "*BDE*A"},
    RunCase{"SELECT NAME FROM KALVO.KALVO_SESSION WHERE NAME IN ('OUTRO', '', 'Y')", "OUTRO"},
    RunCase{"SELECT COUNT(*) FROM KALVO.KALVO_SESSION WHERE NAME NOT IN ('X', '', 'Y')", "0"},
    RunCase{"SELECT NAME, CASE WHEN VALOR IN ('5', '6', '7') THEN 'S' ELSE 'N' END FROM KALVO.KALVO_SESSION ORDER BY NAME",
            "*BDE*A,N|*BDE*B,S|OUTRO,N"},
    RunCase{"SELECT COUNT(*) FROM KALVO.KALVO_SESSION WHERE N_VALUE = 2 AND NAME IN ('A', 'B', '*BDE*A') OR NAME = 'OUTRO'", "2"},
    RunCase{"SELECT COUNT(*) FROM DUAL WHERE '090' = 90 AND 90 = '090' AND 090 = 90", "1"},
    RunCase{"SELECT COUNT(*) FROM KALVO.KALVO_SESSION WHERE VALOR != 90 AND VALOR ^= -1", "1"},
    RunCase{"SELECT COUNT(*) FROM KALVO.KALVO_SESSION WHERE NVL(VALOR, '') IS NULL", "1"},
    RunCase{"SELECT COUNT(*) FROM KALVO.KALVO_SESSION WHERE VALOR = ''", "0"},
    // ROWNUM limits
    RunCase{"SELECT ID FROM KALVO.LOG_KALVO WHERE ROWNUM <= 2 ORDER BY ID", "1|2"},
    RunCase{"SELECT ID FROM KALVO.LOG_KALVO WHERE ID > 1 AND ROWNUM = 1 ORDER BY ID DESC", "3"},
    RunCase{"SELECT ID FROM KALVO.LOG_KALVO WHERE ROWNUM < 3 AND ID > 0 ORDER BY ID", "1|2"},
    RunCase{"SELECT * FROM (SELECT ID FROM KALVO.LOG_KALVO ORDER BY ID DESC) WHERE ROWNUM < 3", "3|2"},
    RunCase{"SELECT ID FROM KALVO.LOG_KALVO WHERE ID IN (SELECT ID FROM KALVO.LOG_KALVO WHERE ROWNUM = 1 ORDER BY ID DESC)", "3"},
    RunCase{"SELECT COUNT(*) FROM KALVO.LOG_KALVO WHERE ROWNUM = 1", "1"},
    RunCase{"SELECT COUNT(*), MAX(L.ID) FROM KALVO.LOG_KALVO L WHERE L.ID >= 2 AND ROWNUM <= 5", "2,3"},
    RunCase{"SELECT DISTINCT 1 FROM KALVO.LOG_KALVO WHERE ROWNUM <= 2", "1"},
    RunCase{"SELECT ID FROM KALVO.LOG_KALVO ORDER BY ID DESC FETCH FIRST 2 ROWS ONLY", "3|2"},
    RunCase{"SELECT ID FROM KALVO.LOG_KALVO ORDER BY ID OFFSET 1 ROWS FETCH NEXT 1 ROW ONLY", "2"},
    RunCase{"SELECT ID FROM KALVO.LOG_KALVO ORDER BY ID OFFSET 2 ROWS", "3"},
    RunCase{"SELECT ROWNUM, ID FROM (SELECT ID FROM KALVO.LOG_KALVO ORDER BY ID DESC)", "1,3|2,2|3,1"},
    RunCase{"SELECT ID FROM (SELECT A.*, ROWNUM RN FROM (SELECT ID FROM KALVO.LOG_KALVO ORDER BY ID DESC) A "
            "WHERE ROWNUM <= 2) WHERE RN > 1", "2"},
    // sequences, stored routines, pseudo-columns
    RunCase{"SELECT KALVO.SQ_X.NEXTVAL SEQUENCIAL FROM DUAL", "next:KALVO.SQ_X"},
    RunCase{"SELECT sq_y.currval FROM DUAL", "curr:SQ_Y"},
    RunCase{"select KALVO.PKG_KALVO.Get_Empresa EMPRESA from dual", "3"},
    RunCase{"SELECT kalvo.pkg_kalvo.get_empresa() + 1 FROM DUAL", "4"},
    RunCase{"SELECT SYSDATE, USER, UID, CURRENT_DATE - 0.5 FROM DUAL", "46000.5,KALVO,7,46000.0"},
    RunCase{"SELECT T.USER FROM (SELECT 'u' USER FROM DUAL) T", "u"},
    RunCase{"SELECT EXTRACT(MONTH FROM DT) FROM KALVO.LOG_KALVO WHERE ID = 1", "MONTH:46000"},
    // set operators, sub-selects, FOR UPDATE, comments
    RunCase{"SELECT ID FROM KALVO.LOG_KALVO MINUS SELECT 2 FROM DUAL ORDER BY 1", "1|3"},
    RunCase{"SELECT USUARIO \"Usuário Nome\" FROM KALVO.LOG_KALVO UNION ALL SELECT 'ZZ' FROM DUAL "
            "ORDER BY \"Usuário Nome\" DESC", "null|ZZ|BIA|ANA"},
    RunCase{"(SELECT ID FROM KALVO.LOG_KALVO WHERE ID = 1) UNION (SELECT 5 FROM DUAL) ORDER BY 1", "1|5"},
    RunCase{"SELECT COUNT(*) FROM (SELECT ID FROM KALVO.LOG_KALVO)", "3"},
    RunCase{"SELECT T.*  FROM (\nSELECT USUARIO \"Nome\", ID FROM KALVO.LOG_KALVO\n) T \n/* Clausula WHERE */\n"
            "WHERE UPPER(T.\"Nome\") LIKE 'B%' -- busca\n/* Clausula ORDER BY */\nORDER BY 1", "BIA,2"},
    RunCase{"select * from( select ID, '(' || ID || ') ' || USUARIO NOME from KALVO.LOG_KALVO where ID < 3 "
            "union all select 0, '<Todas>' from dual ) order by 2", "1,(1) ANA|2,(2) BIA|0,<Todas>"},
    RunCase{"WITH CONFIG_KALVO AS (SELECT 'local' VALOR FROM DUAL) SELECT VALOR FROM CONFIG_KALVO", "local"},
    RunCase{"SELECT X.ID FROM (SELECT ID FROM KALVO.LOG_KALVO WHERE ID = 3) X", "3"},
    RunCase{"SELECT A.ID, B.NAME FROM KALVO.LOG_KALVO A LEFT JOIN KALVO.KALVO_SESSION B ON B.N_VALUE = A.ID "
            "ORDER BY A.ID", "1,OUTRO|2,*BDE*A|3,null"},
    RunCase{"SELECT ID FROM KALVO.LOG_KALVO WHERE ID = 1 FOR UPDATE NOWAIT", "1"},
    RunCase{"SELECT /*PRG# 6773*/ ID FROM KALVO.LOG_KALVO -- :x\n WHERE /*CRITERIO-01(I)*/ ID = 1 /*CRITERIO-01(F)*/",
            "1"},
    RunCase{"SELECT CASE WHEN DT > 45999.5 THEN 'N' ELSE 'V' END FROM KALVO.LOG_KALVO WHERE DT IS NOT NULL ORDER BY ID",
            "N|V"}));

// Exact texts the other parts rely on (blanks normalised).
struct TextCase {
    const char* oracle;
    // Compared after `normalized`, so it must be written with single spaces and none at either
    // end.
    const char* sqlite;
};
class TranslatorText : public ::testing::TestWithParam<TextCase> {};

TEST_P(TranslatorText, WritesSqlite)
{
    // These cases have no database fixture, and one of them may be run alone, so the routine is
    // registered again here.
    engine::Registry::instance().addFunction(
        "KALVO.PKG_KALVO.GET_EMPRESA",
        [](engine::RoutineContext&, const std::vector<engine::Value>&) { return engine::Value(); });
    // An empty catalog gives the translator no tables and no column types. Names without a schema
    // therefore stay as written, and the expected texts show what it does when a column's type is
    // unknown.
    engine::Catalog none;
    EXPECT_EQ(normalized(engine::translate(GetParam().oracle, none).sql), GetParam().sqlite) << GetParam().oracle;
}

// With A.Y of unknown type, (A.Y)+0 = 2 forces a comparison as numbers. ROWNUM < 1 leaves no row
// and becomes LIMIT 0. An empty text is written as NULL. SQLite allows just numbers in a type's
// parentheses, so VARCHAR2(40 BYTE) is written VARCHAR2 BYTE(40). Defaults are put in parentheses,
// which SQLite requires for an expression such as a function call. Storage clauses like TABLESPACE
// are dropped.
INSTANTIATE_TEST_SUITE_P(TranslatorTexts, TranslatorText, ::testing::Values(
    TextCase{"select * from kalvo.kalvo_session where name like '*BDE*%' order by n_value",
             "SELECT * FROM KALVO__KALVO_SESSION KALVO_SESSION WHERE name like '*BDE*%' ORDER BY n_value NULLS LAST"},
    TextCase{"delete kalvo.kalvo_session where name like '*BDE*%'",
             "DELETE FROM KALVO__KALVO_SESSION AS KALVO_SESSION where name like '*BDE*%'"},
    TextCase{"SELECT KALVO.SQ_X.NEXTVAL SEQUENCIAL FROM DUAL", "SELECT ORA_NEXTVAL('KALVO.SQ_X') SEQUENCIAL FROM DUAL"},
    TextCase{"select KALVO.PKG_KALVO.Get_Empresa EMPRESA from dual",
             "SELECT KALVO__PKG_KALVO__GET_EMPRESA() EMPRESA FROM DUAL"},
    TextCase{"UPDATE DUAL SET DUMMY = DUMMY", "UPDATE DUAL SET DUMMY = DUMMY"},
    TextCase{"UPDATE KALVO.T A SET A.X = 1 WHERE A.Y = 2", "UPDATE KALVO__T AS A SET X = 1 WHERE (A.Y)+0 = 2"},
    TextCase{"SELECT A FROM KALVO.T WHERE ROWNUM <= 10", "SELECT A FROM KALVO__T T LIMIT 10"},
    TextCase{"SELECT A FROM KALVO.T WHERE ROWNUM <= :n", "SELECT A FROM KALVO__T T LIMIT ?1"},
    TextCase{"SELECT A X FROM KALVO.T WHERE EXISTS (SELECT 1 FROM KALVO.U WHERE ROWNUM = 1 AND U.B = T.A)",
             "SELECT A X FROM KALVO__T T WHERE EXISTS (SELECT 1 FROM KALVO__U U WHERE U.B = T.A LIMIT 1)"},
    TextCase{"SELECT EXTRACT(YEAR FROM D) Y FROM T", "SELECT ORA_EXTRACT('YEAR', D) Y FROM T"},
    TextCase{"SELECT A || B C FROM T", "SELECT ORA_CONCAT(A, B) C FROM T"},
    TextCase{"SELECT A FROM T1 MINUS SELECT A FROM T2", "SELECT A FROM T1 EXCEPT SELECT A FROM T2"},
    TextCase{"SELECT A FROM T WHERE B != C AND D ^= E", "SELECT A FROM T WHERE B <> C AND D <> E"},
    TextCase{"SELECT A FROM T ORDER BY A ASC, B DESC, C NULLS FIRST",
             "SELECT A FROM T ORDER BY A ASC NULLS LAST, B DESC NULLS FIRST, C NULLS FIRST"},
    TextCase{"SELECT SYSDATE FROM DUAL", "SELECT ORA_SYSDATE() AS \"SYSDATE\" FROM DUAL"},
    TextCase{"INSERT INTO KALVO.T (T.A, B) VALUES (:a, '')", "INSERT INTO KALVO__T AS T (A, B) VALUES (?1, NULL)"},
    TextCase{"SELECT /*PRG# 6773*/ A FROM T /*CRITERIO-01(I)*/ WHERE A = :a -- fim",
             "SELECT /*PRG# 6773*/ A FROM T /*CRITERIO-01(I)*/ WHERE A = ?1 -- fim"},
    TextCase{"SELECT A FROM T FOR UPDATE", "SELECT A FROM T"},
    TextCase{"SELECT A FROM T WHERE D = DATE '2025-12-09'",
             "SELECT A FROM T WHERE D = TO_DATE('2025-12-09', 'YYYY-MM-DD')"},
    TextCase{"SELECT NUM# FROM KALVO.T# WHERE ROWNUM < 1",
             "SELECT \"NUM#\" FROM \"KALVO__T#\" \"T#\" LIMIT 0"},
    TextCase{"CREATE TABLE KALVO.T (ID NUMBER(15,2) NOT NULL, NOME VARCHAR2(40 BYTE) DEFAULT 'x', DT DATE DEFAULT "
             "SYSDATE, OBS CLOB, FOTO BLOB, ATIVO CHAR(1) DEFAULT 'S', QT INTEGER DEFAULT 0, "
             "CONSTRAINT PK_T PRIMARY KEY (ID, DT) USING INDEX TABLESPACE IDX, UNIQUE (NOME)) "
             "TABLESPACE KALVO_DATA STORAGE (INITIAL 1M) NOLOGGING",
             "CREATE TABLE KALVO__T (ID NUMBER(15,2) NOT NULL, NOME VARCHAR2 BYTE(40) DEFAULT ('x'), DT DATE DEFAULT "
             "(ORA_SYSDATE()), OBS CLOB, FOTO BLOB, ATIVO CHAR(1) DEFAULT ('S'), QT INTEGER DEFAULT (0), "
             "CONSTRAINT PK_T PRIMARY KEY (ID, DT), UNIQUE (NOME))"},
    TextCase{"CREATE OR REPLACE VIEW KALVO.V AS SELECT A FROM KALVO.T WITH READ ONLY",
             "DROP VIEW IF EXISTS KALVO__V; CREATE VIEW KALVO__V AS SELECT A FROM KALVO__T T"},
    TextCase{"CREATE UNIQUE INDEX KALVO.IX_T ON KALVO.T (A, B DESC) TABLESPACE IDX",
             "CREATE UNIQUE INDEX KALVO__IX_T ON KALVO__T (A, B DESC)"},
    TextCase{"DROP TABLE KALVO.T CASCADE CONSTRAINTS", "DROP TABLE KALVO__T"},
    TextCase{"DROP SEQUENCE KALVO.SQ_T", "DELETE FROM ORA_SEQUENCES WHERE NAME = 'KALVO.SQ_T'"}));

// Constructs that must fail naming themselves instead of running differently.
struct FailCase {
    const char* oracle;
    // Looked for anywhere in the message, so a case can give just the construct's name, such as
    // "PIVOT".
    const char* named;   // part of the message
    // The constructs that aren't supported share 3001, while statements broken in themselves carry
    // Oracle's own syntax codes, such as 923 or 936.
    int code;
};
// Lets GoogleTest print the statement for a failing case; without it the struct would be shown as
// raw bytes.
void PrintTo(const FailCase& c, std::ostream* os) { *os << c.oracle; }
class TranslatorRefuses : public ::testing::TestWithParam<FailCase> {};

TEST_P(TranslatorRefuses, NamesTheConstruct)
{
    engine::Catalog none;
    try {
        engine::translate(GetParam().oracle, none);
        // Reached when nothing was thrown. FAIL records the failure and returns, so it doesn't
        // pass through the handler below.
        FAIL() << "translated: " << GetParam().oracle;
    } catch (const engine::Error& e) {
        EXPECT_NE(std::string(e.what()).find(GetParam().named), std::string::npos) << e.what();
        EXPECT_EQ(e.code(), GetParam().code) << e.what();
    }
}

// ROWNUM is accepted where a row limit gives the same rows. Under an OR, in a DELETE, in one
// branch of a UNION, or as ROWNUM > 1 it is refused, and so is selecting it beside an ORDER BY,
// where Oracle numbers the rows before sorting them. The `(+)` cases tell apart a mark in an ANSI
// join, one on an unqualified column and one after an expression.
INSTANTIATE_TEST_SUITE_P(TranslatorUnsupported, TranslatorRefuses, ::testing::Values(
    FailCase{"SELECT NOME NO where FROM KALVO.E", "FROM keyword not found", 923},
    FailCase{"SELECT NOME NO where , ID FROM KALVO.E", "FROM keyword not found", 923},
    FailCase{"SELECT NOME FROM KALVO.E WHERE /* nada */ ORDER BY 1", "missing expression", 936},
    FailCase{"SELECT ID FROM T START WITH ID = 1 CONNECT BY PRIOR ID = PAI", "CONNECT BY", 3001},
    FailCase{"SELECT ID FROM T START WITH ID = 1", "START WITH", 3001},
    FailCase{"SELECT B.ID(+) FROM T A, U B WHERE A.ID = B.ID", "(+)", 3001},
    FailCase{"SELECT A.ID FROM T A LEFT JOIN U B ON A.ID = B.ID (+)", "(+)", 3001},
    FailCase{"SELECT A.ID FROM T A, U B WHERE A.ID = ID (+)", "(+) on a column not qualified", 3001},
    FailCase{"SELECT A.ID FROM T A, U B WHERE A.ID = NVL(B.ID, 0) (+)", "(+) after something other", 3001},
    FailCase{"MERGE INTO T USING U ON (T.ID = U.ID) WHEN MATCHED THEN UPDATE SET T.X = 1", "MERGE", 3001},
    FailCase{"SELECT * FROM T PIVOT (SUM(X) FOR Y IN (1, 2))", "PIVOT", 3001},
    FailCase{"SELECT ROWNUM, ID FROM T ORDER BY ID", "ROWNUM", 3001},
    FailCase{"SELECT COUNT(*), ROWNUM FROM T", "ROWNUM", 3001},
    FailCase{"SELECT ROWNUM FROM T UNION SELECT 1 FROM DUAL", "ROWNUM", 3001},
    FailCase{"SELECT ID FROM T WHERE ROWNUM > 1", "ROWNUM", 3001},
    FailCase{"SELECT ID FROM T WHERE ROWNUM = 2", "ROWNUM", 3001},
    FailCase{"SELECT ID FROM T WHERE A = 1 OR ROWNUM = 1", "ROWNUM", 3001},
    FailCase{"SELECT ID FROM T WHERE ROWNUM = 1 UNION SELECT ID FROM U", "ROWNUM", 3001},
    FailCase{"SELECT COUNT(*) FROM T, U WHERE ROWNUM = 1", "ROWNUM", 3001},
    FailCase{"SELECT ID FROM T ORDER BY ROWNUM", "ROWNUM", 3001},
    FailCase{"DELETE FROM T WHERE ROWNUM = 1", "ROWNUM", 3001},
    FailCase{"SELECT ID FROM T@REMOTO", "database link", 3001},
    FailCase{"ALTER TABLE T RENAME TO U", "ALTER TABLE RENAME", 3001},
    FailCase{"ALTER SESSION SET NLS_DATE_FORMAT = 'DD/MM/YYYY'", "ALTER SESSION", 3001},
    FailCase{"CREATE TABLE KALVO.T (ID NUMBER) ORGANIZATION INDEX", "ORGANIZATION", 3001},
    FailCase{"CREATE GLOBAL TEMPORARY TABLE KALVO.T (ID NUMBER)", "GLOBAL TEMPORARY", 3001},
    FailCase{"CREATE SEQUENCE KALVO.S CYCLE", "CYCLE", 3001},
    FailCase{"ROLLBACK TO SAVEPOINT A", "SAVEPOINT", 3001},
    FailCase{"SELECT ID INTO :x FROM T", "INTO", 3001},
    FailCase{"INSERT INTO T (ID) VALUES (1) RETURNING ID INTO :x", "RETURNING", 3001},
    FailCase{"SELECT LEVEL FROM DUAL", "LEVEL", 3001},
    FailCase{"SELECT ID FROM T ORDER BY ID FETCH FIRST 10 PERCENT ROWS ONLY", "FETCH", 3001},
    FailCase{"SELECT ID FROM T ORDER BY ID FETCH FIRST 3 ROWS WITH TIES", "FETCH", 3001},
    FailCase{"select (1 from dual", "missing right parenthesis", 907},
    FailCase{"select 1) from dual", "not properly ended", 933},
    FailCase{"SELECT CASE WHEN 1 = 1 THEN 1 FROM DUAL", "missing keyword", 905},
    FailCase{"SELECT 1 FROM DUAL; SELECT 2 FROM DUAL", "not properly ended", 933}));

TEST(TranslatorParams, NumbersDistinctNamesInFirstUseOrderIncludingComments)
{
    engine::Catalog none;
    auto t = engine::translate("SELECT :a, ':x', :B /* :c */ FROM DUAL WHERE :A = :1 AND :b :: 'y' -- :d", none);
    // Names are matched without regard to case and keep their first spelling, so :a and :A share
    // position 1, and :B and :b share 2. The ':x' inside a text is no parameter. Those in comments
    // do take a position: c is third and d fifth, which pushes :1 to fourth.
    EXPECT_EQ(t.params, (std::vector<std::string>{"a", "B", "c", "1", "d"}));
    std::string s = t.sql;
    EXPECT_NE(s.find("?1"), std::string::npos);
    EXPECT_NE(s.find("?2"), std::string::npos);
    EXPECT_NE(s.find("?4"), std::string::npos);
    EXPECT_EQ(s.find("?3"), std::string::npos);   // :c lives only in the comment
    // Comments are copied unchanged, so the name inside isn't turned into a number even though it
    // is listed in `params`.
    EXPECT_NE(s.find("/* :c */"), std::string::npos);
    EXPECT_NE(s.find("-- :d"), std::string::npos);
    EXPECT_NE(s.find("':x'"), std::string::npos);
    // The doubled colon comes out as one and starts no parameter, while :b before it reuses
    // position 2.
    EXPECT_NE(s.find("?2 : 'y'"), std::string::npos);
}

TEST_F(TranslatorDb, BindsSameNameOnce)
{
    // One value serves both spellings: ID = 1 OR ID = 1 + 1 finds keys 1 and 2. Were :id a second
    // parameter, it would be unbound, and so null, and key 2 would be missing.
    EXPECT_EQ(oracleQuery("SELECT ID FROM KALVO.LOG_KALVO WHERE ID = :ID OR ID = :id + 1 ORDER BY ID", {"1"}), "1|2");
}

TEST_F(TranslatorDb, DmlChangesTheRightRows)
{
    run("delete kalvo.kalvo_session where name like '*BDE*%'");
    EXPECT_EQ(query("SELECT NAME FROM KALVO__KALVO_SESSION"), "OUTRO");
    // The alias before a column in SET has to go, as SQLite takes a bare name there, while in the
    // expressions it stays. 1 / 2 must be 0.5 for DT to move from 46000 to 46000.5; the null DT of
    // row 2 stays null.
    run("UPDATE KALVO.LOG_KALVO L SET L.USUARIO = 'ZE' || L.ID, DT = DT + 1 / 2 WHERE L.ID = 2 OR L.ID = 1");
    EXPECT_EQ(query("SELECT USUARIO, DT FROM KALVO__LOG_KALVO WHERE ID <= 2 ORDER BY ID"), "ZE1,46000.5|ZE2,null");
    run("UPDATE DUAL SET DUMMY = DUMMY");
    EXPECT_EQ(query("SELECT DUMMY FROM DUAL"), "X");
    // Oracle lets the column list repeat the table's name, which SQLite's doesn't allow, so the
    // prefix has to be removed.
    run("INSERT INTO KALVO.LOG_KALVO (LOG_KALVO.ID, USUARIO, DT) VALUES (9, 'NOVO' || '!', SYSDATE)");
    EXPECT_EQ(query("SELECT USUARIO, DT FROM KALVO__LOG_KALVO WHERE ID = 9"), "NOVO!,46000.5");
    run("INSERT INTO KALVO.LOG_KALVO (ID, USUARIO) SELECT ID + 10, USUARIO FROM KALVO.LOG_KALVO WHERE ID = 3");
    // Key 3 gives 13, and its missing USUARIO must arrive as a null.
    EXPECT_EQ(query("SELECT COUNT(*) FROM KALVO__LOG_KALVO WHERE ID = 13 AND USUARIO IS NULL"), "1");
    // The table is named without a schema, so this also goes through the fixture's resolver.
    run("DELETE FROM CONFIG_KALVO C WHERE C.CHAVE = 'EMPRESA'");
    EXPECT_EQ(query("SELECT COUNT(*) FROM KALVO__CONFIG_KALVO"), "0");
}

TEST_F(TranslatorDb, DdlKeepsDeclaredTypesAndDefaults)
{
    run("CREATE TABLE KALVO.NOTA (ID NUMBER(15,2) NOT NULL, NOME VARCHAR2(40 CHAR), EMISSAO DATE DEFAULT SYSDATE, "
        "QT NUMBER DEFAULT -1, CONSTRAINT PK_NOTA PRIMARY KEY (ID))");
    // Asks SQLite for the types it kept. NUMBER(15,2) passes unchanged, while the CHAR in
    // VARCHAR2(40 CHAR) is left out because lengths count characters by default.
    EXPECT_EQ(query("SELECT group_concat(name || ' ' || type, ';') FROM pragma_table_info('KALVO__NOTA')"),
              "ID NUMBER(15,2);NOME VARCHAR2(40);EMISSAO DATE;QT NUMBER");
    // Naming ID alone leaves the other columns to their defaults. SYSDATE has to be evaluated at
    // the insert, giving the fixed 46000.5, and the negative default must keep its sign.
    run("INSERT INTO KALVO.NOTA (ID) VALUES (1)");
    EXPECT_EQ(query("SELECT EMISSAO, QT FROM KALVO__NOTA"), "46000.5,-1");
    run("CREATE OR REPLACE VIEW KALVO.V_NOTA AS SELECT ID, NOME || 'x' N FROM KALVO.NOTA");
    // SQLite has no CREATE OR REPLACE VIEW, so the translation drops the old view first. Reading
    // one column below shows that the second definition took effect.
    run("CREATE OR REPLACE VIEW KALVO.V_NOTA AS SELECT ID FROM KALVO.NOTA");   // replaces
    EXPECT_EQ(oracleQuery("SELECT * FROM KALVO.V_NOTA"), "1");
    run("CREATE INDEX KALVO.IX_NOTA ON KALVO.NOTA (NOME)");
    run("DROP INDEX KALVO.IX_NOTA");
    run("DROP VIEW KALVO.V_NOTA");
    run("DROP TABLE KALVO.NOTA PURGE");
    // The table, the view and the index all have names ending in NOTA, so one count shows that
    // every DROP worked.
    EXPECT_EQ(query("SELECT COUNT(*) FROM sqlite_master WHERE name LIKE 'KALVO__%NOTA'"), "0");
}

struct KindCase {
    const char* oracle;
    StatementKind kind;
    // In these cases it is true for CREATE and DROP statements and false for queries, data
    // changes, SET ROLE and the ends of transactions.
    bool changesCatalog;
};
class TranslatorKinds : public ::testing::TestWithParam<KindCase> {};

TEST_P(TranslatorKinds, ClassifiesStatements)
{
    engine::Catalog none;
    auto t = engine::translate(GetParam().oracle, none);
    EXPECT_EQ(t.kind, GetParam().kind) << GetParam().oracle;
    EXPECT_EQ(t.changesCatalog, GetParam().changesCatalog) << GetParam().oracle;
}

// The texts vary in form as well as in kind: leading blanks, a final semicolon, lower case and the
// optional WORK. A query that begins with WITH counts as Select, and a bitmap index as an ordinary
// index.
INSTANTIATE_TEST_SUITE_P(TranslatorKinds, TranslatorKinds, ::testing::Values(
    KindCase{"SELECT 1 FROM DUAL", StatementKind::Select, false},
    KindCase{"  WITH X AS (SELECT 1 A FROM DUAL) SELECT A FROM X", StatementKind::Select, false},
    KindCase{"INSERT INTO T (A) VALUES (1);", StatementKind::Insert, false},
    KindCase{"UPDATE T SET A = 1", StatementKind::Update, false},
    KindCase{"DELETE T", StatementKind::Delete, false},
    KindCase{"CREATE TABLE KALVO.T (A NUMBER)", StatementKind::CreateTable, true},
    KindCase{"CREATE VIEW KALVO.V AS SELECT 1 A FROM DUAL", StatementKind::CreateView, true},
    KindCase{"CREATE BITMAP INDEX IX ON KALVO.T (A)", StatementKind::CreateIndex, true},
    KindCase{"CREATE SEQUENCE KALVO.S", StatementKind::CreateSequence, true},
    KindCase{"DROP VIEW KALVO.V", StatementKind::Drop, true},
    KindCase{"SET ROLE R IDENTIFIED BY x", StatementKind::SetRole, false},
    KindCase{"COMMIT", StatementKind::Commit, false},
    KindCase{"commit work", StatementKind::Commit, false},
    KindCase{"ROLLBACK", StatementKind::Rollback, false}));

TEST(TranslatorDdl, SequenceAndRoleDetails)
{
    engine::Catalog none;
    auto s = engine::translate("CREATE SEQUENCE kalvo.sq_nota START WITH 100 INCREMENT BY -2 MINVALUE 1 "
                               "MAXVALUE 999999 NOCACHE NOCYCLE",
                               none);
    // The name is put in capitals with its schema, in the same form that ORA_NEXTVAL receives for
    // the sequence.
    EXPECT_EQ(s.sequence.name, "KALVO.SQ_NOTA");
    EXPECT_EQ(s.sequence.startWith, 100);
    EXPECT_EQ(s.sequence.incrementBy, -2);
    // There is no SQL to run for a sequence: the translation carries its settings in `sequence`
    // instead. SET ROLE below does the same with `role` and `rolePassword`.
    EXPECT_TRUE(s.sql.empty());
    auto d = engine::translate("CREATE SEQUENCE KALVO.SQ_D", none);
    // Without clauses, both the start and the step are 1, as in Oracle.
    EXPECT_EQ(d.sequence.startWith, 1);
    EXPECT_EQ(d.sequence.incrementBy, 1);
    auto r = engine::translate("SET ROLE R_KALVO IDENTIFIED BY \"Segr3do\"", none);
    EXPECT_EQ(r.role, "R_KALVO");
    // The quotes are removed but the spelling stays: a quoted word keeps its case, while role and
    // sequence names are in capitals.
    EXPECT_EQ(r.rolePassword, "Segr3do");
    EXPECT_TRUE(r.sql.empty());
}

// A column against a few text literals is compared item by item (SQLite would look each row up
// in a temporary table); anything else keeps IN.
TEST(TranslatorLists, AColumnAgainstAFewTextsIsComparedItemByItem)
{
    engine::Catalog none;
    struct Case { const char* where; const char* sql; };
    // Three plain texts are rewritten; two are too few and nine too many. A number, a bind, an
    // empty text, a sub-select or a function on the left also keeps IN. NOT IN turns into <>
    // joined by AND, while a NOT written in front stays there around the OR. Fragments that begin
    // with " IN" leave the left side out of the check.
    const Case cases[] = {
        {"A IN ('x', 'y', 'z')", "(A = 'x' OR A = 'y' OR A = 'z')"},
        {"T.A NOT IN ('x', 'y', 'z')", "(T.A <> 'x' AND T.A <> 'y' AND T.A <> 'z')"},
        {"B = 1 AND NOT A IN ('x', 'y', 'z')", "NOT (A = 'x' OR A = 'y' OR A = 'z')"},
        {"A IN ('x', 'y')", "A IN ('x', 'y')"},
        {"A IN (1, 2, 3)", " IN (1, 2, 3)"},
        {"UPPER(A) IN ('x', 'y', 'z')", " IN ('x', 'y', 'z')"},
        {"A IN ('x', :b, 'z')", " IN ('x', "},
        {"A IN ('x', '', 'z')", " IN ('x', NULL, 'z')"},
        {"A IN (SELECT A FROM T)", " IN (SELECT"},
        {"A IN ('1', '2', '3', '4', '5', '6', '7', '8', '9')", " IN ('1', "},
    };
    for (const Case& c : cases) {
        const std::string sql = engine::translate(std::string("SELECT 1 FROM T WHERE ") + c.where, none).sql;
        // Searches for a fragment, as most of the statement around it is the same in every case
        // and is covered by the exact texts above.
        EXPECT_NE(sql.find(c.sql), std::string::npos) << c.where << "\n -> " << sql;
    }
}

TEST(TranslatorColumns, HintsPerTopLevelItemOfTheFirstBranch)
{
    engine::Catalog none;
    // The second branch consists of numbers alone, so any DATE or VARCHAR2 in the result must have
    // come from the first. The items are grouped as dates, numbers, texts and columns of unknown
    // type, followed by a sub-select, a CASE and a DECODE.
    auto t = engine::translate(
        "SELECT SYSDATE, TO_DATE(:d, 'DD/MM/YYYY') D2, ADD_MONTHS(DT, 1), LAST_DAY(DT), TRUNC(SYSDATE), "
        "NVL(SYSDATE, DT), CURRENT_DATE, SYSDATE - 1, 1, COUNT(*), SUM(X), AVG(X), X + 1, TO_NUMBER('1'), "
        "ROUND(X, 2), SYSDATE - TO_DATE(:d, 'DD/MM/YYYY'), 'a', TO_CHAR(X), A || B, SUBSTR(A, 1, 2), UPPER(A), A, TRUNC(A), T.B, "
        "(SELECT COUNT(*) FROM U), CASE WHEN A = 1 THEN NULL WHEN A = 2 THEN SYSDATE END, "
        "DECODE(A, 1, 'x', 'y') "
        "FROM T UNION SELECT 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22, 23, 24, 25, "
        "26, 27 FROM DUAL",
        none);
    // A date less a number is still a date, but a date less a date is a number of days. An empty
    // hint means unknown: A, TRUNC(A) and T.B depend on column types that an empty catalog can't
    // give. The CASE is a DATE although its first result is NULL.
    std::vector<std::string> want{"DATE",   "DATE",     "DATE",     "DATE",     "DATE",     "DATE",   "DATE",
                                  "DATE",   "NUMBER",   "NUMBER",   "NUMBER",   "NUMBER",   "NUMBER", "NUMBER",
                                  "NUMBER", "NUMBER",   "VARCHAR2", "VARCHAR2", "VARCHAR2", "VARCHAR2",
                                  "VARCHAR2", "",       "",         "",         "NUMBER",   "DATE",   "VARCHAR2"};
    EXPECT_EQ(t.columnHints, want);
    // Without the table's columns the star stands for an unknown number of items, and a hint for
    // SYSDATE would have no certain position, so the whole list is left empty.
    EXPECT_TRUE(engine::translate("SELECT T.*, SYSDATE FROM T", none).columnHints.empty());
    EXPECT_TRUE(engine::translate("SELECT * FROM T", none).columnHints.empty());
}

TEST(TranslatorColumns, QuotedAliasesAndHeadings)
{
    engine::Catalog none;
    auto t = engine::translate("SELECT A \"Código\", B AS \"Nome do Cliente\", C D, NVL(E, 0) FROM T "
                               "ORDER BY \"Nome do Cliente\"",
                               none);
    // Lists quoted aliases in order and without their quotes. The plain alias D and the heading
    // made for NVL(E, 0) aren't among them.
    EXPECT_EQ(t.quotedAliases, (std::vector<std::string>{"Código", "Nome do Cliente"}));
    // Oracle heads a column without an alias with the text of its expression, less the blanks. The
    // translation adds that text as an alias so that the heading doesn't depend on SQLite.
    EXPECT_NE(t.sql.find(" AS \"NVL(E,0)\""), std::string::npos) << t.sql;
    // An alias used for sorting must keep its quotes, because without them the blanks would break
    // it into several words.
    EXPECT_NE(t.sql.find("ORDER BY \"Nome do Cliente\" NULLS LAST"), std::string::npos) << t.sql;
}

TEST(TranslatorSchemas, KnownAndAdded)
{
    EXPECT_TRUE(engine::isSchema("kalvo_fin"));
    EXPECT_TRUE(engine::isSchema("SYS"));
    // Has to come before `addSchema`, which changes a list that isn't tied to any catalog or
    // connection and so outlasts the objects made here.
    EXPECT_FALSE(engine::isSchema("KALVO_XYZ"));
    engine::addSchema("kalvo_xyz");
    EXPECT_TRUE(engine::isSchema("KALVO_XYZ"));
    EXPECT_EQ(engine::storageName("kalvo", "log_kalvo"), "KALVO__LOG_KALVO");
    engine::Catalog none;
    // The new schema counts as a prefix in both places: it becomes part of the stored table's
    // name, and it is dropped from the column, where the table's alias T is enough.
    EXPECT_EQ(normalized(engine::translate("SELECT KALVO_XYZ.T.A FROM KALVO_XYZ.T", none).sql),
              "SELECT T.A FROM KALVO_XYZ__T T");
}

TEST(TranslatorTokens, TranslatesAStatementInsideALargerText)
{
    // The UPDATE is followed by further statements that end in semicolons too, so the search below
    // must stop at the first one after it.
    const std::string src = "BEGIN\n  UPDATE kalvo.t SET a = :x || 'z' WHERE b = 1;\n  COMMIT;\nEND;";
    auto toks = engine::tokenize(src);
    std::size_t b = 0, e = 0;
    for (std::size_t i = 0; i < toks.size(); ++i) {
        if (toks[i].is("UPDATE")) b = i;
        // `e` is the position of the semicolon and isn't part of the range. Zero stands for "not
        // found yet" in both variables, which works because the text begins with BEGIN and neither
        // token can be at position 0.
        if (b && !e && toks[i].isOp(";")) e = i;
    }
    // Stops the test before a missing token could pass an empty or reversed range to the
    // translation.
    ASSERT_LT(b, e);
    engine::Catalog none;
    auto t = engine::translateTokens(toks, b, e, src, none);
    EXPECT_EQ(t.kind, StatementKind::Update);
    // The words around the range leave no trace in the SQL, and the numbering of parameters starts
    // at ?1 for this statement.
    EXPECT_EQ(normalized(t.sql), "UPDATE KALVO__T AS T SET a = ORA_CONCAT(?1, 'z') WHERE (b)+0 = 1");
    EXPECT_EQ(t.params, (std::vector<std::string>{"x"}));
}

TEST(TranslatorTokens, MadeUpTokensGetNoHeading)
{
    // Tokens a caller builds itself may carry no source position.
    std::vector<engine::Token> toks{{engine::Tok::Identifier, "SELECT", 0, 0}, {engine::Tok::Space, " ", 0, 0},
                                    {engine::Tok::Identifier, "SYSDATE", 0, 0}, {engine::Tok::Space, " ", 0, 0},
                                    {engine::Tok::Identifier, "FROM", 0, 0},    {engine::Tok::Space, " ", 0, 0},
                                    {engine::Tok::Identifier, "DUAL", 0, 0},    {engine::Tok::End, "", 0, 0}};
    engine::Catalog none;
    // The same query given as text is written with AS "SYSDATE". Here the positions are all 0 and
    // the source is empty, so there is no text from which a heading could be taken. The range ends
    // after the final End token.
    EXPECT_EQ(normalized(engine::translateTokens(toks, 0, toks.size(), "", none).sql),
              "SELECT ORA_SYSDATE() FROM DUAL");
}

// ---- the engine's own connection: column types, Oracle's conversions and the dictionary --------

namespace {

// Rows as the shell shows them: a column the statement types as a date shows as one.
std::string rowsOf(engine::Statement& st)
{
    std::string r;
    bool first = true;
    // Reads the statement to its end, so an error raised by a later row also reaches the caller;
    // the tests on refused statements count on that.
    while (st.next()) {
        if (!first) r += '|';
        first = false;
        for (int c = 0; c < st.columnCount(); ++c) {
            if (c) r += ',';
            engine::Value v = st.column(c);
            // A number is shown as a date when its column's declared type begins with DATE, and
            // the time is added when the value isn't a whole day: "20/01/2026" but "20/01/2026
            // 10:30". A text is printed as it is, so a date wrongly stored as text could look
            // right here.
            if (v.isNull()) r += "null";
            else if (v.isNumber() && engine::toUpper(st.columnDeclType(c)).rfind("DATE", 0) == 0)
                r += engine::dates::format(v.asReal(), v.asReal() == double(v.asInteger()) ? "DD/MM/YYYY"
                                                                                          : "DD/MM/YYYY HH24:MI");
            else r += v.asText();
        }
    }
    return r;
}

// Unlike `TranslatorDb`, this opens an `engine::Connection`, so the engine's own functions, date
// conversion and dictionary take part, and binds go through `engine::Value`.
class EngineDb : public ::testing::Test {
protected:
    void SetUp() override
    {
        c_ = engine::Connection::open(":memory:");
        // The gaps in the data carry the join cases. Note 3 has a state, 'XX', that ESTADO lacks,
        // and no items. Note 2 is from 'RS' while its item says 'SP', so joining on both the note
        // and the state finds nothing for it. Note 3 is also the one date with a time.
        c_->executeScript(
            "CREATE TABLE KALVO_FIS.NOTA (ID NUMBER(10) PRIMARY KEY, EMISSAO DATE, UF VARCHAR2(2), "
            "VALOR NUMBER(15,2) NOT NULL);\n"
            "INSERT INTO KALVO_FIS.NOTA VALUES (1, TO_DATE('15/01/2026', 'DD/MM/YYYY'), 'SP', 100);\n"
            "INSERT INTO KALVO_FIS.NOTA VALUES (2, TO_DATE('14/01/2026', 'DD/MM/YYYY'), 'RS', 12.5);\n"
            "INSERT INTO KALVO_FIS.NOTA VALUES (3, TO_DATE('20/01/2026 10:30', 'DD/MM/YYYY HH24:MI'), 'XX', 0);\n"
            "CREATE TABLE KALVO_MAT.ESTADO (UF VARCHAR2(2), NOME VARCHAR2(30), ATIVO CHAR(1));\n"
            "INSERT INTO KALVO_MAT.ESTADO VALUES ('SP', 'São Paulo', 'S');\n"
            "INSERT INTO KALVO_MAT.ESTADO VALUES ('RS', 'Rio Grande do Sul', 'N');\n"
            "CREATE TABLE KALVO_MAT.ITEM (NOTA NUMBER(10), UF VARCHAR2(2), PRODUTO VARCHAR2(10));\n"
            "INSERT INTO KALVO_MAT.ITEM VALUES (1, 'SP', 'BOI');\n"
            "INSERT INTO KALVO_MAT.ITEM VALUES (1, 'SP', 'AVE');\n"
            "INSERT INTO KALVO_MAT.ITEM VALUES (2, 'SP', 'SUINO');\n");
    }
    std::string rows(const std::string& sql, const std::vector<std::string>& binds = {})
    {
        auto st = c_->prepare(sql);
        // Positions start at 0 here, unlike in SQLite's own calls. The values go in as texts, so a
        // date parameter has to be converted by the engine.
        for (std::size_t i = 0; i < binds.size(); ++i) st->bind(int(i), engine::Value(binds[i]));
        return rowsOf(*st);
    }
    std::shared_ptr<engine::Connection> c_;
};

struct EngineCase {
    const char* oracle;
    const char* rows;
    // Empty by default, so cases without parameters can leave it out.
    std::vector<std::string> binds = {};
};
void PrintTo(const EngineCase& c, std::ostream* os) { *os << c.oracle; }
// Adds a parameter to the fixture, and each case gets a new database through `SetUp`, so the order
// of the cases doesn't matter.
class EngineRuns : public EngineDb, public ::testing::WithParamInterface<EngineCase> {};

} // namespace

TEST_P(EngineRuns, GivesOracleResults)
{
    const EngineCase& c = GetParam();
    EXPECT_EQ(rows(c.oracle, c.binds), c.rows) << c.oracle << "\n -> " << c_->translationOf(c.oracle)->sql;
}

// With `ES.ATIVO (+) = 'S'` the condition belongs to the join: note 2 keeps its row with a null
// name, because its state is inactive. The shared quantity is 10 / 3 cut to 3.3333; three times
// that is 9.9999, and the missing 0.0001 makes the first row 3.3334. In the compound query sorted
// by DESCRICAO, "SUINO" comes before "São Paulo" since capitals sort before small letters.
INSTANTIATE_TEST_SUITE_P(EngineQueries, EngineRuns, ::testing::Values(
    // a date compared with a text reads the text in the session date format
    EngineCase{"SELECT ID FROM KALVO_FIS.NOTA WHERE EMISSAO >= '15/01/2026' ORDER BY ID", "1|3"},
    EngineCase{"SELECT N.ID FROM KALVO_FIS.NOTA N WHERE '15/01/2026' = N.EMISSAO", "1"},
    EngineCase{"SELECT ID FROM KALVO_FIS.NOTA WHERE EMISSAO < :d", "2", {"15/01/2026"}},
    EngineCase{"SELECT COUNT(*) FROM KALVO_FIS.NOTA WHERE EMISSAO BETWEEN '14/01/2026' AND :fim", "2", {"15/01/2026"}},
    EngineCase{"SELECT ID FROM KALVO_FIS.NOTA WHERE TRUNC(EMISSAO) IN ('20/01/2026', '14/01/2026') ORDER BY 1", "2|3"},
    EngineCase{"SELECT ID FROM KALVO_FIS.NOTA WHERE EMISSAO LIKE '14/%'", "2"},
    EngineCase{"SELECT ID FROM KALVO_FIS.NOTA WHERE EMISSAO > 46036.5 AND EMISSAO < SYSDATE ORDER BY ID", "1|3"},
    // a date stays a date through expressions, sub-selects and stars
    EngineCase{"SELECT TRUNC(EMISSAO), TRUNC(EMISSAO, 'MM') MES FROM KALVO_FIS.NOTA WHERE ID = 3", "20/01/2026,01/01/2026"},
    EngineCase{"SELECT MAX(EMISSAO), MIN(EMISSAO) FROM KALVO_FIS.NOTA", "20/01/2026 10:30,14/01/2026"},
    EngineCase{"SELECT CASE WHEN ID = 1 THEN EMISSAO END, DECODE(ID, 1, EMISSAO, NULL) FROM KALVO_FIS.NOTA "
               "WHERE ID = 1", "15/01/2026,15/01/2026"},
    EngineCase{"SELECT CAST('15/01/2026' AS DATE), CAST(EMISSAO AS VARCHAR2(10)) FROM KALVO_FIS.NOTA WHERE ID = 2",
               "15/01/2026,14/01/2026"},
    EngineCase{"SELECT (SELECT MAX(EMISSAO) FROM KALVO_FIS.NOTA) ULTIMA FROM DUAL", "20/01/2026 10:30"},
    EngineCase{"SELECT * FROM (SELECT ID, TRUNC(EMISSAO) DIA FROM KALVO_FIS.NOTA) X WHERE X.DIA = '14/01/2026'",
               "2,14/01/2026"},
    EngineCase{"SELECT T.* FROM (SELECT MIN(EMISSAO) PRIMEIRA, COUNT(*) N FROM KALVO_FIS.NOTA) T", "14/01/2026,3"},
    EngineCase{"SELECT EMISSAO || ' - ' || UF, TO_CHAR(EMISSAO) FROM KALVO_FIS.NOTA WHERE ID = 1",
               "15/01/2026 - SP,15/01/2026"},
    // old-style outer joins
    EngineCase{"SELECT N.ID, ES.NOME FROM KALVO_FIS.NOTA N, KALVO_MAT.ESTADO ES WHERE N.UF = ES.UF (+) ORDER BY N.ID",
               "1,São Paulo|2,Rio Grande do Sul|3,null"},
    EngineCase{"SELECT N.ID, ES.NOME FROM KALVO_FIS.NOTA N, KALVO_MAT.ESTADO ES WHERE ES.UF(+) = N.UF "
               "AND ES.ATIVO (+) = 'S' AND N.ID < 3 ORDER BY N.ID", "1,São Paulo|2,null"},
    EngineCase{"SELECT N.ID, I.PRODUTO FROM KALVO_FIS.NOTA N, KALVO_MAT.ITEM I WHERE N.ID = I.NOTA (+) "
               "AND N.UF = I.UF (+) ORDER BY N.ID, I.PRODUTO", "1,AVE|1,BOI|2,null|3,null"},
    EngineCase{"SELECT N.ID, I.PRODUTO, ES.NOME FROM KALVO_MAT.ITEM I, KALVO_FIS.NOTA N, KALVO_MAT.ESTADO ES "
               "WHERE N.ID = I.NOTA(+) AND I.UF = ES.UF(+) AND I.PRODUTO(+) <> 'AVE' ORDER BY N.ID",
               "1,BOI,São Paulo|2,SUINO,São Paulo|3,null,null"},
    EngineCase{"SELECT COUNT(*) FROM KALVO_FIS.NOTA N, KALVO_MAT.ESTADO ES WHERE N.UF = ES.UF(+) AND ES.NOME IS NULL",
               "1"},
    // lists of values
    EngineCase{"SELECT NOTA, LISTAGG(PRODUTO, ' / ') WITHIN GROUP (ORDER BY PRODUTO) FROM KALVO_MAT.ITEM "
               "GROUP BY NOTA ORDER BY NOTA", "1,AVE / BOI|2,SUINO"},
    EngineCase{"SELECT LISTAGG(VALOR, ';') WITHIN GROUP (ORDER BY VALOR DESC), LISTAGG(EMISSAO, ' ') WITHIN GROUP "
               "(ORDER BY ID) FROM KALVO_FIS.NOTA WHERE ID < 3", "100;12,5,15/01/2026 14/01/2026"},
    EngineCase{"SELECT WM_CONCAT(DISTINCT UF), WM_CONCAT(NOTA) FROM KALVO_MAT.ITEM WHERE NOTA = 1", "SP,1,1"},
    // a compound query sorts by the names of its first branch
    EngineCase{"SELECT UF, NOME DESCRICAO FROM KALVO_MAT.ESTADO WHERE UF = 'SP' UNION SELECT I.UF, I.PRODUTO "
               "FROM KALVO_MAT.ITEM I, KALVO_FIS.NOTA N WHERE I.NOTA = N.ID ORDER BY DESCRICAO",
               "SP,AVE|SP,BOI|SP,SUINO|SP,São Paulo"},
    EngineCase{"SELECT UF, NOME FROM KALVO_MAT.ESTADO UNION ALL SELECT I.UF, I.PRODUTO FROM KALVO_MAT.ITEM I, "
               "KALVO_FIS.NOTA N WHERE I.NOTA = N.ID AND N.ID = 2 ORDER BY UF DESC, NOME", "SP,SUINO|SP,São Paulo|RS,Rio Grande do Sul"},
    // layout branches: the branch that holds no row yields nothing, the rows keep the window's numbering
    EngineCase{"SELECT ROW_NUMBER() OVER (ORDER BY I.PRODUTO) \"nItem\", I.PRODUTO \"cProd\" FROM KALVO_MAT.ITEM I "
               "WHERE I.NOTA = 1 AND 1 = 0 UNION SELECT ROW_NUMBER() OVER (ORDER BY I.PRODUTO), I.PRODUTO FROM KALVO_MAT.ITEM I "
               "WHERE I.NOTA = 1 ORDER BY 1", "1,AVE|2,BOI"},
    // a quantity shared evenly among rows, truncated, the rest on the first, written with a point
    EngineCase{"SELECT TO_CHAR(TRUNC(10 / COUNT(*) OVER (), 4) + CASE WHEN ROW_NUMBER() OVER (ORDER BY I.PRODUTO) = 1 "
               "THEN 10 - TRUNC(10 / COUNT(*) OVER (), 4) * COUNT(*) OVER () ELSE 0 END, 'FM999999990.0000') "
               "FROM KALVO_MAT.ITEM I, KALVO_MAT.ITEM J WHERE J.PRODUTO = 'BOI' AND I.NOTA <= 2 ORDER BY I.PRODUTO",
               "3.3334|3.3333|3.3333"},
    EngineCase{"SELECT DECODE(UPPER(TRIM(:b)), 'VISA', '01', 'MASTERCARD', '02', 'ALELO', '10', '99') FROM DUAL", "10", {" alelo "}},
    EngineCase{"SELECT DECODE(UPPER(TRIM(:b)), 'VISA', '01', 'MASTERCARD', '02', 'ALELO', '10', '99') FROM DUAL", "99", {"BANCO X"}},
    // a quoted alias of an inline view filtered against a list of keys
    EngineCase{"SELECT * FROM (SELECT PRODUTO \"refNFe\", NOTA \"id\" FROM KALVO_MAT.ITEM) R WHERE R.\"refNFe\" IS NULL "
               "OR R.\"refNFe\" NOT IN (SELECT PRODUTO FROM KALVO_MAT.ITEM WHERE NOTA = 2) ORDER BY 1", "AVE,1|BOI,1"},
    // an outer join to a sub-select in the join condition, as the payment query reads the first title
    EngineCase{"SELECT N.ID, I.PRODUTO FROM KALVO_FIS.NOTA N LEFT JOIN KALVO_MAT.ITEM I ON I.NOTA = N.ID "
               "AND I.PRODUTO = (SELECT MIN(I2.PRODUTO) FROM KALVO_MAT.ITEM I2 WHERE I2.NOTA = N.ID) ORDER BY N.ID",
               "1,AVE|2,SUINO|3,null"},
    // the dictionary
    EngineCase{"SELECT COLUMN_NAME, DATA_TYPE, DATA_LENGTH, NULLABLE FROM ALL_TAB_COLUMNS WHERE OWNER = 'KALVO_FIS' "
               "AND TABLE_NAME = 'NOTA' ORDER BY COLUMN_NAME",
               "EMISSAO,DATE,7,Y|ID,NUMBER,22,N|UF,VARCHAR2,2,Y|VALOR,NUMBER,22,N"},
    EngineCase{"SELECT COUNT(*) FROM SYS.ALL_TAB_COLUMNS C WHERE C.OWNER = 'KALVO_MAT' AND C.COLUMN_NAME = :c",
               "2", {"UF"}}));

// An outer query joined to a UNION ALL sub-select: copied into each branch (which SQLite then
// flattens) only where the result is provably the same; the rows never change.
struct PushCase {
    const char* name;
    const char* oracle;
    // Compared in the order SQLite returns them, even in cases without ORDER BY: there the first
    // branch's rows come before the second's.
    const char* rows;
    // Checked through the plan and not through the SQL, so it tells whether SQLite really
    // flattened the union.
    bool pushed;   // one copy of the outer query per branch
};
void PrintTo(const PushCase& c, std::ostream* os) { *os << c.name; }
class UnionAllJoins : public EngineDb, public ::testing::WithParamInterface<PushCase> {
protected:
    // Passes the Oracle text to the shared helper, which translates it and asks SQLite for the
    // plan.
    std::string plan(const std::string& sql) { return queryPlan(*c_, sql); }
};

TEST_P(UnionAllJoins, PushesTheOuterJoinIntoEachBranchOnlyWhereTheResultIsTheSame)
{
    const PushCase& p = GetParam();
    const std::string sql = c_->translationOf(p.oracle)->sql;
    // Checked whether the case is pushed or not: the rewrite is there for speed, so it must not
    // change a row.
    EXPECT_EQ(rows(p.oracle), p.rows) << sql;
    // Flattened, SQLite reads each branch's rows straight; otherwise it copies the sub-select.
    const std::string steps = plan(p.oracle);
    // CO-ROUTINE and MATERIALIZE are SQLite's words for a sub-select evaluated on its own before
    // or beside the outer query. If neither appears, the branches were merged into it.
    const bool copies = steps.find("CO-ROUTINE") != std::string::npos || steps.find("MATERIALIZE") != std::string::npos;
    EXPECT_EQ(copies, !p.pushed) << sql << "\n" << steps;
}

// (EXTRA is a stored column in one branch and a number in the other: SQLite does not flatten that)
#define UNION_OF_NOTES "(SELECT ID, UF, ID EXTRA FROM KALVO_FIS.NOTA WHERE ID < 3 UNION ALL SELECT NOTA ID, UF, 0 EXTRA " \
                       "FROM KALVO_MAT.ITEM I WHERE I.PRODUTO <> 'AVE') V "
// A copy per branch is wrong wherever the outer query looks at all rows together. COUNT would give
// two rows of 2 instead of 4, ROWNUM <= 3 would let through 2 + 2 = 4 rows, and DISTINCT would
// miss repeats between branches. With the union on the optional side of a LEFT JOIN, an unmatched
// state would appear once per branch: four rows instead of two. A plain UNION has to remove its
// duplicates first.
INSTANTIATE_TEST_SUITE_P(Cases, UnionAllJoins, ::testing::Values(
    PushCase{"PlainColumns", "SELECT V.*, ES.NOME FROM " UNION_OF_NOTES "LEFT JOIN KALVO_MAT.ESTADO ES ON ES.UF = V.UF",
             "1,SP,1,São Paulo|2,RS,2,Rio Grande do Sul|1,SP,0,São Paulo|2,SP,0,São Paulo", true},
    PushCase{"ConditionsAndCorrelatedSubSelect",
             "SELECT V.ID, NVL(ES.NOME, '-') NOME, (SELECT COUNT(*) FROM KALVO_MAT.ITEM X WHERE X.UF = ES.UF AND X.NOTA = V.ID) N "
             "FROM " UNION_OF_NOTES "LEFT OUTER JOIN KALVO_MAT.ESTADO ES ON ES.UF = V.UF AND ES.ATIVO = 'S' "
             "WHERE V.ID >= 1 AND V.UF <> 'XX'", "1,São Paulo,2|2,-,0|1,São Paulo,2|2,São Paulo,1", true},
    PushCase{"NamesDifferBetweenBranches",
             "SELECT V.ID, ES.NOME FROM (SELECT ID, UF, ID X FROM KALVO_FIS.NOTA WHERE ID = 1 UNION ALL SELECT NOTA, UF, 0 "
             "FROM KALVO_MAT.ITEM WHERE NOTA = 2) V LEFT JOIN KALVO_MAT.ESTADO ES ON ES.UF = V.UF", "1,São Paulo|2,São Paulo", false},
    PushCase{"JoinedColumnComputedInABranch",
             "SELECT V.ID, ES.NOME FROM (SELECT ID, UF FROM KALVO_FIS.NOTA WHERE ID = 2 UNION ALL SELECT NOTA ID, 'S' || 'P' UF "
             "FROM KALVO_MAT.ITEM WHERE NOTA = 2) V LEFT JOIN KALVO_MAT.ESTADO ES ON ES.UF = V.UF", "2,Rio Grande do Sul|2,São Paulo", false},
    PushCase{"NoJoinButAffinitiesDiffer",
             "SELECT Q.* FROM (SELECT ID, UF, 'SP' K FROM KALVO_FIS.NOTA WHERE ID < 3 UNION ALL SELECT NOTA ID, UF, "
             "SUBSTR(UF, 1, 2) K FROM KALVO_MAT.ITEM WHERE NOTA = 2 UNION ALL SELECT 0 ID, 'SP' UF, LOWER('SP') K FROM "
             "KALVO_MAT.ESTADO WHERE UF = 'RS') Q WHERE UPPER(Q.K) = 'SP'", "1,SP,SP|2,RS,SP|2,SP,SP|0,SP,sp", true},
    PushCase{"OverAnOuterQueryDistributedItself",
             "SELECT X.ID, X.NOME FROM (SELECT V.*, NVL(ES.NOME, 'nenhum') NOME FROM " UNION_OF_NOTES
             "LEFT JOIN KALVO_MAT.ESTADO ES ON ES.UF = V.UF AND ES.ATIVO = 'S') X WHERE X.NOME LIKE 'n%' OR X.ID = 2",
             "2,nenhum|2,São Paulo", true},
    PushCase{"NoJoinComparedColumnOfMixedKinds",
             "SELECT Q.* FROM (SELECT ID, UF FROM KALVO_FIS.NOTA WHERE ID = 1 UNION ALL SELECT 2, 'SP' FROM DUAL) Q "
             "WHERE Q.ID >= 1", "1,SP|2,SP", false},
    PushCase{"Distinct", "SELECT DISTINCT V.UF, ES.NOME FROM " UNION_OF_NOTES "LEFT JOIN KALVO_MAT.ESTADO ES ON ES.UF = V.UF",
             "SP,São Paulo|RS,Rio Grande do Sul", false},
    PushCase{"Count", "SELECT COUNT(*), COUNT(ES.NOME) FROM " UNION_OF_NOTES "LEFT JOIN KALVO_MAT.ESTADO ES ON ES.UF = V.UF",
             "4,4", false},
    PushCase{"Rownum", "SELECT V.ID, ES.NOME FROM " UNION_OF_NOTES "LEFT JOIN KALVO_MAT.ESTADO ES ON ES.UF = V.UF WHERE ROWNUM <= 3",
             "1,São Paulo|2,Rio Grande do Sul|1,São Paulo", false},
    PushCase{"SortedOuterQuery", "SELECT V.ID, ES.NOME FROM " UNION_OF_NOTES "LEFT JOIN KALVO_MAT.ESTADO ES ON ES.UF = V.UF "
             "ORDER BY V.ID DESC, 2", "2,Rio Grande do Sul|2,São Paulo|1,São Paulo|1,São Paulo", false},
    PushCase{"UnionWithoutAll",
             "SELECT V.ID, ES.NOME FROM (SELECT ID, UF FROM KALVO_FIS.NOTA WHERE ID = 1 UNION SELECT NOTA ID, UF FROM "
             "KALVO_MAT.ITEM) V LEFT JOIN KALVO_MAT.ESTADO ES ON ES.UF = V.UF", "1,São Paulo|2,São Paulo", false},
    PushCase{"UnionOnTheOptionalSide",
             "SELECT ES.UF, V.ID FROM KALVO_MAT.ESTADO ES LEFT JOIN (SELECT ID, UF FROM KALVO_FIS.NOTA WHERE ID = 9 UNION ALL "
             "SELECT NOTA ID, UF FROM KALVO_MAT.ITEM WHERE NOTA = 9) V ON V.UF = ES.UF ORDER BY 1", "RS,null|SP,null", false}),
    [](const auto& info) { return std::string(info.param.name); });
#undef UNION_OF_NOTES

// A sub-select of one table's rows of a key given by the outer query (EXISTS, COUNT(*)): the key
// looked up in the table's column, opened once for the statement, with the sub-select's results
// (a null key, a null in the column, a key the table lacks, a NOT around an OR).
struct LookupCase {
    const char* name;
    const char* oracle;
    const char* rows;
    // True when the translated SQL holds an IN over a sub-select, the form the key look-up takes.
    bool lookedUp;
};
void PrintTo(const LookupCase& c, std::ostream* os) { *os << c.name; }
// Extends the base data with the rows and objects that decide whether a look-up is allowed.
class KeyLookups : public EngineDb, public ::testing::WithParamInterface<LookupCase> {
protected:
    void SetUp() override
    {
        // Has to run first: it opens the connection and creates the ITEM table that the script
        // below adds to.
        EngineDb::SetUp();
        // The null NOTA is there for keys that match nothing, and 9 is a note that doesn't exist.
        // The index is what lets ITEM.NOTA be looked up, and the view offers the same column
        // without being a table.
        c_->executeScript("INSERT INTO KALVO_MAT.ITEM VALUES (NULL, 'RS', 'OVO');\n"
                          "INSERT INTO KALVO_MAT.ITEM VALUES (9, 'RS', 'LEITE');\n"
                          "CREATE INDEX KALVO_MAT.IX_ITEM_NOTA ON KALVO_MAT.ITEM (NOTA);\n"
                          "CREATE VIEW KALVO_MAT.V_ITEM AS SELECT NOTA, PRODUTO FROM KALVO_MAT.ITEM;\n");
    }
};

TEST_P(KeyLookups, GiveTheSubSelectsResults)
{
    const LookupCase& c = GetParam();
    const std::string sql = c_->translationOf(c.oracle)->sql;
    EXPECT_EQ(rows(c.oracle), c.rows) << sql;
    // None of the Oracle statements contains IN (SELECT itself, so finding it in the translation
    // means that the sub-select was rewritten.
    EXPECT_EQ(sql.find(" IN (SELECT ") != std::string::npos, c.lookedUp) << sql;
}

// NOT EXISTS is where a simple IN would go wrong. ITEM.NOTA holds a null, so 3 NOT IN (1, 1, 2,
// NULL, 9) is null in SQL and note 3 would be lost, yet it must be returned. In the same way OVO,
// whose own key is null, has no matching note and must appear. A count has to include repeats, 2
// for note 1, and give 0 instead of null for a missing key.
INSTANTIATE_TEST_SUITE_P(Cases, KeyLookups, ::testing::Values(
    LookupCase{"ExistsInASelectList", "SELECT N.ID, CASE WHEN EXISTS (SELECT 1 FROM KALVO_MAT.ITEM I WHERE I.NOTA = N.ID) "
               "THEN 'S' ELSE 'N' END FROM KALVO_FIS.NOTA N ORDER BY N.ID", "1,S|2,S|3,N", true},
    LookupCase{"NotExistsBesideANullInTheColumn", "SELECT N.ID FROM KALVO_FIS.NOTA N WHERE NOT EXISTS "
               "(SELECT 1 FROM KALVO_MAT.ITEM I WHERE N.ID = I.NOTA)", "3", true},
    LookupCase{"NotExistsOfANullKey", "SELECT I.PRODUTO FROM KALVO_MAT.ITEM I WHERE NOT EXISTS "
               "(SELECT 'X' FROM KALVO_FIS.NOTA N WHERE N.ID = I.NOTA) ORDER BY 1", "LEITE|OVO", true},
    LookupCase{"ExistsWithOtherConditions", "SELECT I.PRODUTO FROM KALVO_MAT.ITEM I WHERE EXISTS (SELECT 1 FROM "
               "KALVO_FIS.NOTA N WHERE N.ID = I.NOTA) AND I.UF = 'SP' ORDER BY 1", "AVE|BOI|SUINO", true},
    LookupCase{"NotAroundAnOr", "SELECT I.PRODUTO FROM KALVO_MAT.ITEM I WHERE NOT (EXISTS (SELECT 1 FROM KALVO_FIS.NOTA N "
               "WHERE N.ID = I.NOTA) OR I.UF = 'XX') ORDER BY 1", "LEITE|OVO", true},
    LookupCase{"CountOfAKey", "SELECT N.ID, (SELECT COUNT(*) FROM KALVO_MAT.ITEM I WHERE I.NOTA = N.ID) Q, "
               "NVL((SELECT COUNT(*) FROM KALVO_MAT.ITEM I WHERE I.NOTA = N.ID), 0) + 1 FROM KALVO_FIS.NOTA N ORDER BY N.ID",
               "1,2,3|2,1,2|3,0,1", true},
    LookupCase{"CountOfANullKey", "SELECT I.PRODUTO, (SELECT COUNT(*) FROM KALVO_FIS.NOTA N WHERE N.ID = I.NOTA) "
               "FROM KALVO_MAT.ITEM I WHERE I.UF = 'RS' ORDER BY 1", "LEITE,0|OVO,0", true},
    // other sub-selects stay as written
    LookupCase{"TwoConditions", "SELECT N.ID FROM KALVO_FIS.NOTA N WHERE EXISTS (SELECT 1 FROM KALVO_MAT.ITEM I "
               "WHERE I.NOTA = N.ID AND I.PRODUTO = 'SUINO')", "2", false},
    LookupCase{"TextColumns", "SELECT N.ID FROM KALVO_FIS.NOTA N WHERE EXISTS (SELECT 1 FROM KALVO_MAT.ESTADO ES "
               "WHERE ES.UF = N.UF) ORDER BY 1", "1|2", false},
    LookupCase{"ABoundKey", "SELECT N.ID FROM KALVO_FIS.NOTA N WHERE EXISTS (SELECT 1 FROM KALVO_MAT.ITEM I "
               "WHERE I.NOTA = :n) ORDER BY 1", "", false},
    LookupCase{"BothSidesInner", "SELECT N.ID FROM KALVO_FIS.NOTA N WHERE EXISTS (SELECT 1 FROM KALVO_MAT.ITEM N "
               "WHERE N.NOTA = N.NOTA) ORDER BY 1", "1|2|3", false},
    LookupCase{"AnotherAggregate", "SELECT N.ID, (SELECT MAX(I.NOTA) FROM KALVO_MAT.ITEM I WHERE I.NOTA = N.ID) "
               "FROM KALVO_FIS.NOTA N ORDER BY 1", "1,1|2,2|3,null", false},
    LookupCase{"AColumnWithoutIndex", "SELECT I.PRODUTO FROM KALVO_MAT.ITEM I WHERE NOT EXISTS (SELECT 1 FROM "
               "KALVO_FIS.NOTA N WHERE N.VALOR = I.NOTA) ORDER BY 1", "AVE|BOI|LEITE|OVO|SUINO", false},
    LookupCase{"AView", "SELECT N.ID FROM KALVO_FIS.NOTA N WHERE EXISTS (SELECT 1 FROM KALVO_MAT.V_ITEM I "
               "WHERE I.NOTA = N.ID) ORDER BY 1", "1|2", false},
    LookupCase{"ASubSelectInFrom", "SELECT N.ID FROM KALVO_FIS.NOTA N WHERE EXISTS (SELECT 1 FROM (SELECT NOTA FROM "
               "KALVO_MAT.ITEM) I WHERE I.NOTA = N.ID) ORDER BY 1", "1|2", false},
    LookupCase{"ARowLimit", "SELECT N.ID FROM KALVO_FIS.NOTA N WHERE EXISTS (SELECT 1 FROM KALVO_MAT.ITEM I "
               "WHERE I.NOTA = N.ID AND ROWNUM = 1) ORDER BY 1", "1|2", false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(EngineDb, AWriteKeepsItsSubSelectsAsWritten)
{
    c_->executeScript("INSERT INTO KALVO_MAT.ITEM VALUES (NULL, 'RS', 'OVO');\n");
    // Has the same condition as the `NotExistsOfANullKey` query, which is rewritten. In a DELETE
    // it must stay a plain NOT EXISTS.
    const char* del = "DELETE FROM KALVO_MAT.ITEM I WHERE NOT EXISTS (SELECT 1 FROM KALVO_FIS.NOTA N WHERE N.ID = I.NOTA)";
    EXPECT_EQ(c_->translationOf(del)->sql.find(" IN (SELECT "), std::string::npos);
    c_->prepare(del)->execute();
    // OVO has a null key, so no note matches and its row goes; the other three items belong to
    // notes 1 and 2 and stay.
    EXPECT_EQ(rows("SELECT PRODUTO FROM KALVO_MAT.ITEM ORDER BY 1"), "AVE|BOI|SUINO");
}

// Oracle's errors where SQLite would stay silent or say something else.
struct EngineFailCase {
    const char* oracle;
    int code;
    // Part of the message; for an unknown column it is the column's name, so the error has to tell
    // the user which one is meant.
    const char* named;
};
void PrintTo(const EngineFailCase& c, std::ostream* os) { *os << c.oracle; }
class EngineRefuses : public EngineDb, public ::testing::WithParamInterface<EngineFailCase> {};

TEST_P(EngineRefuses, WithOracleErrors)
{
    try {
        // Reads all rows and doesn't stop at preparing, since some errors depend on the data:
        // VALOR / (ID - 3) divides by zero just when note 3 is reached.
        rows(GetParam().oracle);
        FAIL() << "ran: " << GetParam().oracle;
    } catch (const engine::Error& e) {
        EXPECT_EQ(e.code(), GetParam().code) << e.what();
        EXPECT_NE(std::string(e.what()).find(GetParam().named), std::string::npos) << e.what();
    }
}

// SQLite gives null for a division by zero and would store a text in a date column, so these
// errors have to come from the engine. '2026-01-15' is refused because the session format starts
// with the day. The last cases cover `(+)` used under OR, twice in one condition, in both
// directions between two tables, beside an ANSI join and in a select list.
INSTANTIATE_TEST_SUITE_P(EngineErrors, EngineRefuses, ::testing::Values(
    EngineFailCase{"SELECT VALOR / (ID - 3) FROM KALVO_FIS.NOTA", 1476, "divisor is equal to zero"},
    EngineFailCase{"SELECT 1 / 0 FROM DUAL", 1476, "divisor is equal to zero"},
    EngineFailCase{"SELECT ID FROM KALVO_FIS.NOTA WHERE EMISSAO = 'ontem'", 1858, "non-numeric character"},
    EngineFailCase{"SELECT ID FROM KALVO_FIS.NOTA WHERE EMISSAO > '2026-01-15'", 1843, "not a valid month"},
    EngineFailCase{"INSERT INTO KALVO_FIS.NOTA (ID, VALOR, DESCONTO) VALUES (9, 1, 0)", 904, "\"DESCONTO\""},
    EngineFailCase{"UPDATE KALVO_FIS.NOTA SET DESCONTO = 0", 904, "DESCONTO"},
    EngineFailCase{"INSERT INTO KALVO_FIS.NOTA (ID, VALOR, EMISSAO) VALUES (9, 1, '31/02/2026')", 1847, "day of month"},
    EngineFailCase{"INSERT INTO KALVO_MAT.ESTADO VALUES ('PR', 'Paraná')", 947, "not enough values"},
    EngineFailCase{"INSERT INTO KALVO_MAT.ESTADO SELECT UF, UF FROM KALVO_FIS.NOTA", 947, "not enough values"},
    EngineFailCase{"INSERT INTO KALVO_MAT.ITEM (NOTA, UF) SELECT ID, UF, UF FROM KALVO_FIS.NOTA", 913, "too many values"},
    EngineFailCase{"SELECT N.ID FROM KALVO_FIS.NOTA N, KALVO_MAT.ESTADO ES WHERE N.UF = ES.UF(+) OR N.ID = 1", 1719,
                   "(+)"},
    EngineFailCase{"SELECT 1 FROM KALVO_FIS.NOTA N, KALVO_MAT.ESTADO ES, KALVO_MAT.ITEM I "
                   "WHERE N.UF = ES.UF(+) AND I.UF(+) = ES.UF(+)", 1468, "one outer-joined table"},
    EngineFailCase{"SELECT 1 FROM KALVO_FIS.NOTA N, KALVO_MAT.ESTADO ES WHERE N.UF(+) = ES.UF AND ES.UF(+) = N.UF",
                   1416, "outer-joined to each other"},
    EngineFailCase{"SELECT 1 FROM KALVO_FIS.NOTA N JOIN KALVO_MAT.ITEM I ON I.NOTA = N.ID, KALVO_MAT.ESTADO ES "
                   "WHERE N.UF = ES.UF(+)", 25156, "ANSI joins"},
    EngineFailCase{"SELECT ES.UF(+) FROM KALVO_MAT.ESTADO ES", 3001, "(+)"},
    EngineFailCase{"SELECT LISTAGG(UF, ',') WITHIN GROUP (ORDER BY UF) OVER (PARTITION BY NOME) FROM KALVO_MAT.ESTADO",
                   3001, "LISTAGG ... OVER"}));

TEST_F(EngineDb, TextsStoredInDateColumnsBecomeDates)
{
    // The three writes reach the column in different ways: a literal matched through the column
    // list, a bind matched by its position in the table, and a bind assigned through an alias.
    c_->execute("INSERT INTO KALVO_FIS.NOTA (ID, VALOR, EMISSAO) VALUES (4, 1, '21/01/2026')");
    c_->execute("INSERT INTO KALVO_FIS.NOTA VALUES (5, :d, 'PR', 2)", {engine::Value("22/01/2026 08:15")});
    c_->execute("UPDATE KALVO_FIS.NOTA N SET N.EMISSAO = :d, UF = 'SC' WHERE ID = 2", {engine::Value("01/02/2026")});
    EXPECT_EQ(rows("SELECT ID, EMISSAO, UF FROM KALVO_FIS.NOTA WHERE ID IN (2, 4, 5) ORDER BY ID"),
              "2,01/02/2026,SC|4,21/01/2026,null|5,22/01/2026 08:15,PR");
    // Needed beside the check above, because `rowsOf` prints a stored text unchanged and
    // '21/01/2026' would look the same either way.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM KALVO_FIS.NOTA WHERE TYPEOF(EMISSAO) = 'text'"), "0");
}

TEST_F(EngineDb, DatesFollowTheSessionDateFormat)
{
    // Affects the statements that follow in both directions: reading a text compared with a date,
    // and writing a date joined to a text.
    c_->session().dateFormat = "YYYY-MM-DD";
    EXPECT_EQ(rows("SELECT ID, EMISSAO || '' FROM KALVO_FIS.NOTA WHERE EMISSAO = '2026-01-14'"), "2,2026-01-14");
    // The day-first text was valid under the earlier format, so this shows that the setting is
    // used when the text is read.
    EXPECT_THROW(rows("SELECT ID FROM KALVO_FIS.NOTA WHERE EMISSAO = '14/01/2026'"), engine::Error);
    c_->session().dateFormat = "DD/MM/YYYY";
    // a bind read only as a date converts when bound; one also read as text stays text
    EXPECT_EQ(c_->translationOf("SELECT ID FROM KALVO_FIS.NOTA WHERE EMISSAO = :d")->dateParams, std::vector<int>{0});
    // The one bind is both joined as text and compared as a date. If it were converted when bound,
    // the output would begin with a day number instead of "14/01/2026".
    EXPECT_EQ(rows("SELECT :d || '!' FROM KALVO_FIS.NOTA WHERE EMISSAO = :d", {"14/01/2026"}), "14/01/2026!");
    try {
        // The first value is a good date and the second isn't, so each parameter of BETWEEN must
        // be converted and checked by itself.
        rows("SELECT ID FROM KALVO_FIS.NOTA WHERE EMISSAO BETWEEN :a AND :b", {"01/01/2026", "ontem"});
        ADD_FAILURE() << "a bad date text was bound";
    } catch (const engine::Error& e) {
        EXPECT_EQ(e.code(), 1858) << e.what();
    }
}

TEST_F(EngineDb, OuterJoinsBecomeLeftJoins)
{
    // The condition marked with `(+)` has to move into ON, while the one on E stays in WHERE. Were
    // E.ID = :id moved too, every other note would come back with a null state.
    EXPECT_EQ(normalized(c_->translationOf("SELECT E.UF, ES.NOME FROM KALVO_FIS.NOTA E, KALVO_MAT.ESTADO ES "
                                           "WHERE E.UF = ES.UF (+) AND E.ID = :id")->sql),
              "SELECT E.UF, ES.NOME FROM KALVO_FIS__NOTA E LEFT JOIN KALVO_MAT__ESTADO ES ON E.UF = ES.UF "
              "WHERE E.ID = ?1");
}

TEST_F(EngineDb, HintsReachThroughStarsOfSubselects)
{
    auto t = c_->translationOf("SELECT X.*, SYSDATE FROM (SELECT N.*, TRUNC(EMISSAO) DIA FROM KALVO_FIS.NOTA N) X");
    // The outer star runs through the inner one: the four stored columns of NOTA, then DIA as a
    // date, then SYSDATE. With an empty catalog the same kind of query gives no hints; here the
    // table's columns are known.
    EXPECT_EQ(t->columnHints, (std::vector<std::string>{"NUMBER", "DATE", "VARCHAR2", "NUMBER", "DATE", "DATE"}));
}
