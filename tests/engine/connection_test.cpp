/*
 * Runs Oracle-style SQL through engine::Connection on in-memory databases and checks the values,
 * the error texts and the reuse of prepared statements. Apart from the adoption and script tests,
 * each test starts from clienteFixture, so no rows carry over between them. Routines are
 * different: they go into Registry::instance(), not into a connection, and each test therefore
 * registers under names of its own. Failures surface as engine::Error, whose text and code are
 * compared with Oracle's.
 */
#include <gtest/gtest.h>
#include <sqlite3.h>
#include "engine/connection.h"
#include "engine/registry.h"

using engine::Connection;
using engine::Value;

namespace {

// The primary key and the NOT NULL on NOME are there for the error test to violate. The sequence
// starts at 10 in steps of 5, which gives the 10, 15, 20, 25 and 30 expected further down.
std::shared_ptr<Connection> clienteFixture()
{
    auto c = Connection::open(":memory:");
    c->execute("CREATE TABLE KALVO.CLIENTE (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40) NOT NULL, "
               "LIMITE NUMBER(15,2), CADASTRO DATE)");
    c->execute("CREATE SEQUENCE KALVO.SQ_CLIENTE START WITH 10 INCREMENT BY 5");
    return c;
}

} // namespace

TEST(ConnectionTransactions, AutocommitOutsideAndRollbackInside)
{
    auto c = clienteFixture();
    EXPECT_FALSE(c->inTransaction());
    c->execute("INSERT INTO KALVO.CLIENTE (ID, NOME) VALUES (1, 'Frigorífico Sul')");
    c->begin();
    EXPECT_TRUE(c->inTransaction());
    // The refused second begin must leave the first transaction open, since the rollback below
    // still has to undo row 2.
    EXPECT_THROW(c->begin(), engine::Error);
    c->execute("INSERT INTO KALVO.CLIENTE (ID, NOME) VALUES (2, 'Granja Norte')");
    c->rollback();
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM KALVO.CLIENTE").asInteger(), 1);
    c->begin();
    c->execute("INSERT INTO KALVO.CLIENTE (ID, NOME) VALUES (3, 'Laticínios Leste')");
    c->commit();
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM KALVO.CLIENTE").asInteger(), 2);
}

TEST(ConnectionErrors, CarryOracleTexts)
{
    auto c = clienteFixture();
    c->execute("INSERT INTO KALVO.CLIENTE (ID, NOME) VALUES (1, 'A')");
    struct Case { const char* sql; const char* prefix; int code; };
    const Case cases[] = {
        {"SELECT * FROM KALVO.NAO_EXISTE", "ORA-00942: table or view does not exist", 942},
        {"INSERT INTO KALVO.CLIENTE (ID, NOME) VALUES (1, 'B')", "ORA-00001: unique constraint", 1},
        {"INSERT INTO KALVO.CLIENTE (ID, NOME) VALUES (5, '')", "ORA-01400: cannot insert NULL", 1400},
        {"SELECT KALVO.SQ_NENHUMA.NEXTVAL FROM DUAL", "ORA-02289: sequence does not exist", 2289},
    };
    for (const auto& k : cases) {
        try {
            c->execute(k.sql);
            ADD_FAILURE() << "no error for " << k.sql;
        } catch (const engine::Error& e) {
            // rfind with position 0 can match only at the start, so this tests for a prefix and
            // lets the rest of the message vary.
            EXPECT_EQ(std::string(e.what()).rfind(k.prefix, 0), 0u) << e.what();
            EXPECT_EQ(e.code(), k.code) << k.sql;
            // A schema-qualified table is stored under a name joined by two underscores, KALVO__T
            // for KALVO.T, and that form must not appear in messages.
            EXPECT_EQ(std::string(e.what()).find("__"), std::string::npos) << "storage name leaked: " << e.what();
        }
    }
}

TEST(ConnectionSequences, NextvalCurrvalAndNoReuseAfterRollback)
{
    auto c = clienteFixture();
    EXPECT_THROW(c->scalar("SELECT KALVO.SQ_CLIENTE.CURRVAL FROM DUAL"), engine::Error);
    EXPECT_EQ(c->scalar("SELECT KALVO.SQ_CLIENTE.NEXTVAL SEQUENCIAL FROM DUAL").asInteger(), 10);
    EXPECT_EQ(c->scalar("SELECT SQ_CLIENTE.NEXTVAL FROM DUAL").asInteger(), 15);
    // Reading CURRVAL must not advance the sequence, whatever the letter case: the next draw is
    // 20.
    EXPECT_EQ(c->scalar("SELECT kalvo.sq_cliente.currval FROM dual").asInteger(), 15);
    c->begin();
    EXPECT_EQ(c->scalar("SELECT KALVO.SQ_CLIENTE.NEXTVAL FROM DUAL").asInteger(), 20);
    c->rollback();
    // Oracle never hands out a number twice, even after a rollback.
    EXPECT_EQ(c->scalar("SELECT KALVO.SQ_CLIENTE.NEXTVAL FROM DUAL").asInteger(), 25);
    // The draw inside the INSERT follows 25, so the new row gets ID 30, the highest in the table.
    c->execute("INSERT INTO KALVO.CLIENTE (ID, NOME) VALUES (KALVO.SQ_CLIENTE.NEXTVAL, 'X')");
    EXPECT_EQ(c->scalar("SELECT MAX(ID) FROM KALVO.CLIENTE").asInteger(), 30);
}

TEST(ConnectionAdopt, SameHandleSameSession)
{
    sqlite3* raw = nullptr;
    ASSERT_EQ(sqlite3_open(":memory:", &raw), SQLITE_OK);
    {
        auto a = Connection::adopt(raw);
        a->session().company = 7;
        auto b = Connection::adopt(raw);
        // Adopting a handle twice must return the same object, or the company set through a would
        // be lost to code that adopts the handle again.
        EXPECT_EQ(a.get(), b.get());
        EXPECT_EQ(Connection::find(raw).get(), a.get());
        EXPECT_EQ(b->scalar("SELECT DUMMY FROM KALVO.DUAL").asText(), "X");
    }
    // Both shared pointers ended with the inner block, so the lookup by handle must not keep a
    // connection alive by itself.
    EXPECT_EQ(Connection::find(raw), nullptr);
    // The adopted handle stays open for its owner.
    EXPECT_EQ(sqlite3_exec(raw, "SELECT 1", nullptr, nullptr, nullptr), SQLITE_OK);
    sqlite3_close(raw);
}

TEST(ConnectionStatements, ParametersByNameRebindAndOutOfRange)
{
    auto c = clienteFixture();
    auto ins = c->prepare("INSERT INTO KALVO.CLIENTE (ID, NOME, LIMITE) VALUES (:ID, :nome, :id * 10)");
    // :ID and :id are one parameter because names ignore case, which leaves two. Indexes start at
    // 0, so NOME is 1.
    ASSERT_EQ(ins->paramCount(), 2);
    EXPECT_EQ(ins->paramIndex("NOME"), 1);
    // One prepared insert serves all three rows; each round binds new values after the previous
    // execute. LIMITE becomes ten times the ID, hence the 30.0 read for client 3.
    for (int i = 1; i <= 3; ++i) {
        ins->bind("id", Value(i));
        ins->bind("NOME", Value("Cliente " + std::to_string(i)));
        EXPECT_EQ(ins->execute(), 1);
    }
    EXPECT_THROW(ins->bind("outro", Value(1)), engine::Error);
    auto q = c->prepare("SELECT NOME, LIMITE FROM KALVO.CLIENTE WHERE ID >= :id ORDER BY ID");
    q->bind(0, Value(2));
    std::vector<std::string> names;
    while (q->next()) names.push_back(q->column(0).asText());
    EXPECT_EQ(names, (std::vector<std::string>{"Cliente 2", "Cliente 3"}));
    q->bind(0, Value(3));   // a new value re-runs the query
    ASSERT_TRUE(q->next());
    EXPECT_EQ(q->column(0).asText(), "Cliente 3");
    EXPECT_EQ(q->column(1).asReal(), 30.0);
    EXPECT_EQ(q->columnName(0), "NOME");
    EXPECT_EQ(q->columnDeclType(1), "NUMBER(15,2)");
}

TEST(ConnectionScripts, SplitsStatementsBlocksAndSlashLines)
{
    const char* script =
        "-- clientes\n"
        "CREATE TABLE KALVO.A (X NUMBER);\n"
        "INSERT INTO KALVO.A VALUES (1);\n"
        "BEGIN\n  INSERT INTO KALVO.A VALUES (2);\n  BEGIN NULL; END;\nEND;\n"
        "INSERT INTO KALVO.A VALUES (3)\n/\n"
        "INSERT INTO KALVO.A VALUES (';')\n";
    auto parts = engine::splitScript(script);
    // The five parts are the CREATE with its leading comment, the first INSERT, the whole block,
    // the INSERT ended by the slash line, and the one whose semicolon sits inside a literal.
    ASSERT_EQ(parts.size(), 5u);
    EXPECT_EQ(parts[0].rfind("-- clientes\nCREATE TABLE", 0), 0u);
    EXPECT_EQ(parts[2].substr(0, 5), "BEGIN");
    // Semicolons inside the block, nested END included, do not split it, and the block keeps its
    // last one. Plain statements lose theirs, as the next checks show.
    EXPECT_EQ(parts[2].back(), ';');
    EXPECT_EQ(parts[3], "INSERT INTO KALVO.A VALUES (3)");
    EXPECT_EQ(parts[4], "INSERT INTO KALVO.A VALUES (';')");
}

TEST(ConnectionRoutines, FunctionsRegisteredLaterReachOpenConnections)
{
    auto c = clienteFixture();
    // The connection is already open at this point, so the call below works only if later
    // registrations reach it.
    engine::Registry::instance().addFunction(
        "KALVO.PKG_TESTE.DOBRO", [](engine::RoutineContext&, const std::vector<Value>& a) {
            return Value(a.at(0).asInteger() * 2);
        }, 1, 1, true);
    EXPECT_EQ(c->scalar("SELECT kalvo.pkg_teste.dobro(21) FROM DUAL").asInteger(), 42);
    engine::Registry::instance().addFunction(
        "KALVO.PKG_TESTE.FALHA", [](engine::RoutineContext&, const std::vector<Value>&) -> Value {
            engine::raiseApplicationError(-20042, "Empresa não permitida");
        });
    try {
        c->scalar("SELECT KALVO.PKG_TESTE.FALHA FROM DUAL");
        ADD_FAILURE();
    } catch (const engine::Error& e) {
        // The number is raised as -20042, but both the text and code() carry it without the sign.
        EXPECT_STREQ(e.what(), "ORA-20042: Empresa não permitida");
        EXPECT_EQ(e.code(), 20042);
    }
}

// A deterministic routine is computed once per distinct input of a statement's rows; a new body
// registered under its name is called again.
TEST(ConnectionRoutines, DeterministicRoutineOncePerDistinctInput)
{
    auto c = clienteFixture();
    // Every fourth row has a NULL LIMITE. The other 45 take i % 3, which gives 15 rows each of 0,
    // 1 and 2, and so the sum 15 + 2 * 15 used below.
    for (int i = 1; i <= 60; ++i)
        c->execute("INSERT INTO KALVO.CLIENTE (ID, NOME, LIMITE) VALUES (" + std::to_string(i) + ", 'C', " +
                   (i % 4 == 0 ? std::string("NULL") : std::to_string(i % 3)) + ")");
    // Static because the registered lambda stays in the registry after the test returns and must
    // not refer to a dead local.
    static int calls = 0;
    auto define = [](int factor) {
        engine::Registry::instance().addFunction(
            "KALVO.PKG_TESTE.VEZES", [factor](engine::RoutineContext&, const std::vector<Value>& a) {
                ++calls;
                return a.at(0).isNull() ? Value("nenhum") : Value(a.at(0).asInteger() * factor);
            }, 1, 1, true);
    };
    define(10);
    calls = 0;
    // The routine appears in both the SELECT and the WHERE, so without reuse it would run more
    // than 60 times. Rows with a NULL LIMITE yield 'nenhum' and are filtered out before the sum.
    const char* sum = "SELECT SUM(NVL(KALVO.PKG_TESTE.VEZES(LIMITE), 0) + 0) FROM KALVO.CLIENTE WHERE NVL(KALVO.PKG_TESTE.VEZES(LIMITE), 'x') <> 'nenhum'";
    EXPECT_EQ(c->scalar(sum).asInteger(), 10 * (15 + 2 * 15));
    EXPECT_LE(calls, 4) << "three numbers and a null";
    define(100);
    // A result kept from the first body would give 450 here instead of 4500.
    EXPECT_EQ(c->scalar(sum).asInteger(), 100 * (15 + 2 * 15));
}

// NVL and DECODE written in SQLite's own terms give what the engine's functions give.
TEST(ConnectionStatements, NativeNvlAndDecodeAsTheFunctions)
{
    auto c = clienteFixture();
    c->execute("CREATE TABLE KALVO.T (S VARCHAR2(5), N NUMBER(5), R NUMBER(7,2))");
    // The rows mix NULLs, letters that differ only in case and the text '02', the values on which
    // text and number comparison could part ways.
    const char* rows[] = {"NULL, NULL, NULL", "'A', 1, 1.5", "'B', 2, 0", "'02', 5, -2", "'a', 0, 2"};
    for (const char* r : rows) c->execute(std::string("INSERT INTO KALVO.T VALUES (") + r + ")");
    const char* exprs[] = {
        "NVL(S, 'x')", "NVL(N, 0)", "NVL(R, N)", "NVL(S, N)", "NVL(NULL, S)", "NVL((SELECT MAX(S) FROM KALVO.T WHERE N > 9), 'nada')",
        "DECODE(S, 'A', 'um', 'B', 'dois', 'outro')", "DECODE(S, NULL, 'nulo', 'A', 'um')",
        "DECODE(S, 'a', 1, 'A', 2)", "DECODE(N, '2', 'dois', 'outro')", "DECODE(S, '02', N, R)",
        "DECODE(N, 1, 'um', 2, 'dois', 'outro')", "DECODE(S, 'A', NVL(R, 9), NULL, -1, 0)"};
    for (const char* e : exprs) {
        // The translated statement against the engine's own function, called by its name.
        auto st = c->prepare(std::string("SELECT ") + e + " FROM KALVO.T ORDER BY ROWID");
        sqlite3_stmt* raw = nullptr;
        std::string direct = std::string("SELECT ") + e + " FROM KALVO.T ORDER BY ROWID";
        // The raw statement skips the engine's translation, so it must use the stored table name.
        // The loop also reaches the table in the subquery, and it ends because the new name no
        // longer contains the old one.
        for (size_t at; (at = direct.find("KALVO.T")) != std::string::npos;) direct.replace(at, 7, "KALVO__T");
        ASSERT_EQ(sqlite3_prepare_v2(c->handle(), direct.c_str(), -1, &raw, nullptr), SQLITE_OK) << sqlite3_errmsg(c->handle());
        for (int row = 0; st->next(); ++row) {
            ASSERT_EQ(sqlite3_step(raw), SQLITE_ROW) << e;
            // The raw column is wrapped according to its SQLite storage class, so the comparison
            // starts from the class the function really returned.
            EXPECT_EQ(st->column(0), engine::Value(sqlite3_column_type(raw, 0) == SQLITE_NULL ? engine::Value()
                                                   : sqlite3_column_type(raw, 0) == SQLITE_INTEGER ? engine::Value(std::int64_t(sqlite3_column_int64(raw, 0)))
                                                   : sqlite3_column_type(raw, 0) == SQLITE_FLOAT ? engine::Value(sqlite3_column_double(raw, 0))
                                                   : engine::Value(std::string(reinterpret_cast<const char*>(sqlite3_column_text(raw, 0))))))
                << e << " row " << row << " (" << st->translation().sql << ")";
        }
        sqlite3_finalize(raw);
    }
}

// NVL's second argument (a stored function, a subquery) is evaluated only for the rows whose first
// one is null; an empty text counts as null.
TEST(ConnectionStatements, NvlEvaluatesItsSecondArgumentOnlyWhenTheFirstIsNull)
{
    auto c = clienteFixture();
    c->execute("CREATE TABLE KALVO.T (S VARCHAR2(5))");
    for (const char* r : {"'A'", "NULL", "'B'", "''", "'C'"}) c->execute(std::string("INSERT INTO KALVO.T VALUES (") + r + ")");
    static int calls = 0;
    engine::Registry::instance().addFunction("KALVO.PKG_TESTE.CONTA", [](engine::RoutineContext&, const std::vector<Value>&) {
        ++calls;
        return Value("f");
    }, 0, 0);
    calls = 0;
    auto st = c->prepare("SELECT NVL(S, KALVO.PKG_TESTE.CONTA()) FROM KALVO.T ORDER BY ROWID");
    std::string got;
    while (st->next()) got += st->column(0).asText();
    // The rows are A, NULL, B, empty and C, so only the second and fourth take the "f", which also
    // accounts for the two calls.
    EXPECT_EQ(got, "AfBfC");
    EXPECT_EQ(calls, 2);
}

// A statement run again and again keeps its prepared form, also after many other texts have
// run once (a schema's creation, say).
TEST(ConnectionStatements, RepeatedStatementIsPreparedOnceAfterManyOthers)
{
    auto c = clienteFixture();
    // Each number makes a different statement text, so these are 600 separate statements.
    for (int i = 0; i < 600; ++i) c->scalar("SELECT " + std::to_string(i) + " FROM DUAL");
    const char* sql = "SELECT COUNT(*) FROM KALVO.CLIENTE WHERE ID > :1";
    for (int round = 0; round < 3; ++round) {
        // The statement object is released at the end of each round, so what survives has to be
        // held by the connection.
        auto st = c->prepare(sql);
        st->bind(0, Value(std::int64_t(round)));
        ASSERT_TRUE(st->next());
        EXPECT_EQ(st->column(0).asInteger(), 0);
        // The prepared statement counts every run it has had.
        EXPECT_EQ(sqlite3_stmt_status(st->raw(), SQLITE_STMTSTATUS_RUN, 0), round + 1) << "prepared again in round " << round;
    }
}

TEST(ConnectionStatements, UnknownQuotedNameIsAnErrorNotAText)
{
    auto c = clienteFixture();
    // By default SQLite reads an unknown double-quoted name as a text literal, and the ORDER BY
    // would then quietly sort by a constant.
    EXPECT_THROW(c->scalar("SELECT ID FROM KALVO.CLIENTE ORDER BY \"NAO_EXISTE\""), engine::Error);
}
