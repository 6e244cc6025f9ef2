#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/connection.h"
#include "engine/dates.h"
#include "engine/error.h"
#include "engine/lexer.h"
#include "engine/plsql.h"
#include "engine/registry.h"

using engine::Connection;
using engine::ParamMode;
using engine::RoutineContext;
using engine::Value;

namespace {

using Binds = std::map<std::string, Value>;

// Runs a block with binds by name; returns every parameter's value after the run.
Binds run(Connection& c, const std::string& text, const Binds& in = {})
{
    // Names given in the input are bound and the others are left alone, so a block may have output
    // parameters the caller does not mention. A failure in prepare, bind or execute leaves as an
    // exception, and no partial result is returned.
    auto st = c.prepare(text);
    for (const auto& [name, v] : in) st->bind(name, v);
    st->execute();
    Binds out;
    // paramName keeps the spelling used in the block, so keys are put in upper case and tests can
    // look up TOTAL whatever the text says.
    for (int i = 0; i < st->paramCount(); ++i) out[engine::toUpper(st->paramName(i))] = st->boundValue(i);
    return out;
}

// The error text a block fails with ("" when it runs).

// The binds after a run and the error text ("" when it runs).
struct Outcome {
    Binds out;
    std::string error;
};
// Only engine errors are turned into text; another kind of exception still fails the test. After
// an error the binds stay empty, because run threw before the assignment took place.
Outcome attempt(Connection& c, const std::string& text, const Binds& in = {})
{
    Outcome o;
    try {
        o.out = run(c, text, in);
    } catch (const engine::Error& e) {
        o.error = e.what();
    }
    return o;
}

// For tests that care about the error alone. An empty result means the block was both parsed and
// run without an error.
std::string failure(Connection& c, const std::string& text, const Binds& in = {})
{
    return attempt(c, text, in).error;
}

// The condition goes into the statement as it is written, and the default counts the whole table.
long long count(Connection& c, const std::string& where = "1 = 1")
{
    return c.scalar("SELECT COUNT(*) FROM KALVO.T WHERE " + where).asInteger();
}

// Each test gets a fresh database and session, but the registry is a single shared instance. SetUp
// registers the same names again before every test, so a routine body must take its state from the
// context it is given.
class Plsql : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto& reg = engine::Registry::instance();
        reg.addProcedure("KALVO.PKG_KALVO.SET_EMPRESA", [](RoutineContext& rc, std::vector<Value>& a) {
            rc.connection.session().company = a.at(0).asReal();
        });
        reg.addProcedure("KALVO.SET_NLS_PARAMETERS", [](RoutineContext& rc, std::vector<Value>&) {
            // The reference points into the session's variables, so the assignment below updates
            // the counter in place. The first call finds an empty value, which counts as 0.
            auto& v = rc.connection.session().vars["NLS_CALLS"];
            v = Value(v.asInteger() + 1);
        });
        // DIVIDE(a IN, b IN, quotient OUT, total IN OUT): total += quotient
        reg.addProcedure("KALVO.PKG_BLOCO.DIVIDE", [](RoutineContext&, std::vector<Value>& a) {
            // The check comes before the arguments are written, so a division by zero leaves
            // quotient and total as they were handed in.
            if (a.at(1).asInteger() == 0) throw engine::Error(1476, "divisor is equal to zero");
            std::int64_t q = a.at(0).asInteger() / a.at(1).asInteger();
            a.at(2) = Value(q);
            // Integer division drops the remainder, and the total is read before it is written,
            // which is why the last argument has to be IN OUT.
            a.at(3) = Value(a.at(3).asInteger() + q);
        }, {ParamMode::In, ParamMode::In, ParamMode::Out, ParamMode::InOut});
        reg.addProcedure("KALVO.PKG_BLOCO.RECUSA", [](RoutineContext&, std::vector<Value>& a) {
            // The number is negative here, as in Oracle, while the error's code() later gives
            // 20001. Without an argument a fixed text is used.
            engine::raiseApplicationError(-20001, a.empty() ? std::string("recusado") : a[0].asText());
        });
        // Writes a row, then fails: the row stays unless the whole block fails.
        reg.addProcedure("KALVO.PKG_BLOCO.GRAVA_E_FALHA", [](RoutineContext& rc, std::vector<Value>& a) {
            // The insert uses the caller's connection and so belongs to the block's transaction.
            // The error after it shows whether a partial write is kept or undone.
            rc.connection.execute("INSERT INTO KALVO.T (ID, NOME) VALUES (:1, 'parcial')", {a.at(0)});
            engine::raiseApplicationError(-20002, "falhou depois de gravar");
        });
        reg.addFunction("KALVO_NFE.DESCRICAO_SITUACAO", [](RoutineContext&, const std::vector<Value>& a) {
            switch (a.at(0).asInteger()) {
            case 100: return Value("Autorizada");
            case 101: return Value("Cancelada");
            default: return Value("Situação " + a.at(0).asText());
            }
        }, 1, 1, true);
        // A SQLite in-memory database is private to its connection and starts empty, so no rows
        // are carried from one test to the next.
        c = Connection::open(":memory:");
        c->execute("CREATE TABLE KALVO.T (ID NUMBER(10) PRIMARY KEY, NOME VARCHAR2(40), GRUPO NUMBER(5))");
    }
    // The inserts go through the test's connection, so after begin() they belong to the open
    // transaction. Some transaction tests rely on that.
    void rows(std::initializer_list<std::tuple<int, const char*, int>> list)
    {
        for (const auto& [id, nome, grupo] : list)
            c->execute("INSERT INTO KALVO.T (ID, NOME, GRUPO) VALUES (:1, :2, :3)", {id, nome, grupo});
    }
    std::shared_ptr<Connection> c;
};

// ---------------------------------------------------------------------------------------------
// Calls of stored procedures

TEST_F(Plsql, RunsTheSystemsCallBlocks)
{
    run(*c, "BEGIN KALVO.PKG_KALVO.SET_EMPRESA(:empresa); END;", {{"empresa", 7}});
    EXPECT_EQ(c->session().company, 7);
    run(*c, "BEGIN KALVO.SET_NLS_PARAMETERS; END;");
    run(*c, "begin kalvo.set_nls_parameters; end;");
    // The procedure was called once in upper and once in lower case. A count of 2 shows that both
    // spellings reach the same routine and that a call may leave out the parentheses.
    EXPECT_EQ(c->session().vars["NLS_CALLS"].asInteger(), 2);
}

TEST_F(Plsql, WritesBackOutAndInOutArguments)
{
    auto out = run(*c, "BEGIN KALVO.PKG_BLOCO.DIVIDE(:a, :b, :q, :total); END;",
                   {{"a", 17}, {"b", 5}, {"q", 99}, {"total", 10}});
    EXPECT_EQ(out["Q"].asInteger(), 3);       // OUT starts as null, not as the bound 99
    // 17 / 5 gives 3, added to the 10 that was passed in. An IN OUT argument keeps its incoming
    // value where an OUT argument does not.
    EXPECT_EQ(out["TOTAL"].asInteger(), 13);
    EXPECT_EQ(out["A"].asInteger(), 17);      // IN untouched

    // IN arguments may be expressions; an IN OUT bind feeds the next call of the same block
    out = run(*c, "BEGIN KALVO.PKG_BLOCO.DIVIDE(:a * 2 + 1, 3, :q, :total); "
                  "KALVO.PKG_BLOCO.DIVIDE(100, :q, :q, :total); END;",
              {{"a", 4}, {"total", 0}});
    // The first call divides 4 * 2 + 1 = 9 by 3, so q and total become 3. The second passes q as
    // divisor and as quotient: the 3 must be read before the OUT side is cleared, giving 100 / 3 =
    // 33 and a total of 36.
    EXPECT_EQ(out["Q"].asInteger(), 33);
    EXPECT_EQ(out["TOTAL"].asInteger(), 3 + 33);
}

TEST_F(Plsql, RejectsBadCallsWhenParsing)
{
    struct Case { const char* block; const char* fragment; };
    // The rows cover an unknown procedure, a function called as a statement, a literal in an OUT
    // position, an expression in an IN OUT position, and named notation. An argument the routine
    // writes to has to be something that can be assigned.
    const Case cases[] = {
        {"BEGIN KALVO.PKG_BLOCO.NAO_EXISTE(1); END;", "PLS-00201: identifier 'KALVO.PKG_BLOCO.NAO_EXISTE'"},
        {"BEGIN KALVO_NFE.DESCRICAO_SITUACAO(100); END;", "PLS-00221"},
        {"BEGIN KALVO.PKG_BLOCO.DIVIDE(1, 2, 3, :t); END;", "PLS-00363"},
        {"BEGIN KALVO.PKG_BLOCO.DIVIDE(1, 2, :q, :t + 1); END;", "PLS-00363"},
        {"BEGIN KALVO.PKG_BLOCO.DIVIDE(a => 1, b => 2, q => :q, t => :t); END;", "named notation"},
    };
    for (const auto& k : cases) {
        try {
            // Nothing is executed here: the error must come from prepare, before a statement of
            // the block could have changed data.
            c->prepare(k.block);
            ADD_FAILURE() << "parsed: " << k.block;
        } catch (const engine::Error& e) {
            EXPECT_NE(std::string(e.what()).find(k.fragment), std::string::npos) << e.what();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Assignments: quick paths (binds, literals) and expressions through SQL give the same values

struct AssignCase {
    const char* expr;
    Value a;
    Value expected;
};
void PrintTo(const AssignCase& k, std::ostream* os) { *os << k.expr; }
// Plsql already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface. TestWithParam would bring in a second Test base.
class PlsqlAssign : public Plsql, public ::testing::WithParamInterface<AssignCase> {};

TEST_P(PlsqlAssign, AssignsTheValue)
{
    const auto& k = GetParam();
    // The target starts with a text, so a result of NULL proves that the assignment wrote it and
    // did not merely leave an empty bind alone.
    Binds in{{"x", "antes"}};
    // The bind is supplied just for expressions that name :a, because the literal rows have no
    // such parameter.
    if (std::string(k.expr).find(":a") != std::string::npos) in["a"] = k.a;
    auto out = run(*c, std::string("BEGIN :x := ") + k.expr + "; END;", in);
    EXPECT_EQ(out["X"], k.expected) << k.expr << " gave " << out["X"].asText();
}

// The empty string literal gives NULL, as in Oracle. A null :a passes through NVL and gives 0 * 2
// = 0. Code 135 takes the default branch of the function, and the lower-case call must find the
// same function as the upper-case one.
INSTANTIATE_TEST_SUITE_P(Plsql, PlsqlAssign, ::testing::Values(
    AssignCase{"5", {}, 5},
    AssignCase{"-2.5", {}, -2.5},
    AssignCase{"'texto'", {}, "texto"},
    AssignCase{"''", {}, Value()},
    AssignCase{"NULL", {}, Value()},
    AssignCase{":a", 12, 12},
    AssignCase{":a + 1", 41, 42},
    AssignCase{"'NF ' || :a", 77, "NF 77"},
    AssignCase{"NVL(:a, 0) * 2", Value(), 0},
    AssignCase{"KALVO_NFE.DESCRICAO_SITUACAO(:a)", 100, "Autorizada"},
    AssignCase{"kalvo_nfe.descricao_situacao(:a)", 135, "Situação 135"},
    AssignCase{"CASE WHEN :a > 0 THEN 'pos' ELSE 'neg' END", -1, "neg"}));

// ---------------------------------------------------------------------------------------------
// SQL statements inside blocks

TEST_F(Plsql, RunsStatementListsWithRepeatedBinds)
{
    // Bind names ignore case, so :id and :ID are one parameter. The block inserts Boi as row 1 and
    // Boi2 as row 2, both in group 3, turns row 1's group into 30 and deletes row 2. The single
    // row left reads Boi30.
    run(*c,
        "BEGIN\n"
        "  INSERT INTO KALVO.T (ID, NOME, GRUPO) VALUES (:id, :nome, :grupo);\n"
        "  INSERT INTO KALVO.T (ID, NOME, GRUPO) VALUES (:id + 1, :NOME || '2', :Grupo);\n"
        "  UPDATE KALVO.T SET GRUPO = GRUPO * 10 WHERE ID = :ID;\n"
        "  DELETE KALVO.T WHERE ID = :apagar;\n"
        "  NULL;\n"
        "END;",
        {{"id", 1}, {"nome", "Boi"}, {"grupo", 3}, {"apagar", 2}});
    EXPECT_EQ(count(*c), 1);
    EXPECT_EQ(c->scalar("SELECT NOME || GRUPO FROM KALVO.T").asText(), "Boi30");
}

TEST_F(Plsql, RunsTheSystemsStatementBlocks)
{
    c->execute("CREATE TABLE KALVO_PDV.CUPOM (ID_CUPOM NUMBER(10) PRIMARY KEY, DATA_EMISSAO DATE, "
               "DATA_AUTORIZACAO DATE, CANCELAMENTO_PROTOCOLO VARCHAR2(60))");
    c->execute("CREATE TABLE KALVO_FIS.INCONSISTENCIA_CONTABILIZACAO (ID NUMBER(10))");
    c->execute("INSERT INTO KALVO_FIS.INCONSISTENCIA_CONTABILIZACAO (ID) VALUES (1)");
    // the server clock at mid-month, so "the current month" does not depend on when the test runs
    c->session().clockOffsetDays = engine::dates::encode({2026, 6, 15, 12, 0, 0}) - engine::dates::now();
    // With the clock at 15 June, row 1 is dated 14 June and row 2 falls in April. The block's
    // month test therefore lets through row 1 alone.
    c->execute("INSERT INTO KALVO_PDV.CUPOM (ID_CUPOM, DATA_EMISSAO) VALUES (1, SYSDATE - 1)");
    c->execute("INSERT INTO KALVO_PDV.CUPOM (ID_CUPOM, DATA_EMISSAO) VALUES (2, ADD_MONTHS(SYSDATE, -2))");
    engine::Registry::instance().addProcedure("KALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.ZERA_INCONSISTENCIA",
                                              [](RoutineContext&, std::vector<Value>&) {});
    c->begin();
    // The column is written with schema and table in SET and with the table alone in WHERE. Both
    // forms, the irregular blanks and the COMMIT inside the block have to be accepted.
    const char* fixDate =
        "BEGIN   UPDATE KALVO_PDV.CUPOM      SET KALVO_PDV.CUPOM.DATA_EMISSAO = current_date        WHERE "
        "KALVO_PDV.CUPOM.ID_CUPOM     = :PID_CUPOM      and extract(MONTH FROM CUPOM.DATA_EMISSAO)  =  extract(MONTH "
        "FROM sysdate)      and extract(year FROM CUPOM.DATA_EMISSAO)   =  extract(year FROM sysdate)       and "
        "CUPOM.DATA_AUTORIZACAO IS NULL ;                                          COMMIT; END; ";
    for (int id : {1, 2}) run(*c, fixDate, {{"PID_CUPOM", id}});
    // The COMMIT inside the block ended the transaction that the test opened with begin(). The
    // second run had none open and its COMMIT still passed.
    EXPECT_FALSE(c->inTransaction());
    // 1/24 is one hour, so this finds rows whose date was just set to the current time. The count
    // below then proves that row 2 was not touched.
    EXPECT_EQ(c->scalar("SELECT ID_CUPOM FROM KALVO_PDV.CUPOM WHERE DATA_EMISSAO > SYSDATE - 1/24").asInteger(), 1);
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM KALVO_PDV.CUPOM WHERE DATA_EMISSAO > SYSDATE - 1/24").asInteger(), 1);
    run(*c,
        " BEGIN    UPDATE KALVO_PDV.CUPOM      SET KALVO_PDV.CUPOM.CANCELAMENTO_PROTOCOLO = :CANCELAMENTO_PROTOCOLO     "
        "WHERE KALVO_PDV.CUPOM.ID_CUPOM  = :P_ID_CUPOM;  COMMIT; END; ",
        {{"CANCELAMENTO_PROTOCOLO", "135260000000001"}, {"P_ID_CUPOM", 2}});
    EXPECT_EQ(c->scalar("SELECT CANCELAMENTO_PROTOCOLO FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = 2").asText(),
              "135260000000001");
    run(*c, "BEGIN  KALVO_FIS.PKG_INCONSISTENCIA_CONTABIL.zera_inconsistencia;  DELETE "
            "KALVO_FIS.INCONSISTENCIA_CONTABILIZACAO;END;");
    EXPECT_EQ(c->scalar("SELECT COUNT(*) FROM KALVO_FIS.INCONSISTENCIA_CONTABILIZACAO").asInteger(), 0);
}

struct IntoCase {
    int grupo;
    const char* expected;   // NOME, or the error text's start
};
void PrintTo(const IntoCase& k, std::ostream* os) { *os << k.grupo; }
// Takes the fixture from Plsql and the parameter from the interface class, as PlsqlAssign does.
class PlsqlSelectInto : public Plsql, public ::testing::WithParamInterface<IntoCase> {};

TEST_P(PlsqlSelectInto, NeedsExactlyOneRow)
{
    rows({{1, "Alcatra", 10}, {2, "Picanha", 20}, {3, "Maminha", 20}});
    const auto& k = GetParam();
    Binds out;
    std::string err;
    try {
        // NOME and ID are both filled from one row. The bind starts as a text, so the expected
        // name can only come from the query.
        out = run(*c, "BEGIN SELECT NOME, ID INTO :nome, :id FROM KALVO.T WHERE GRUPO = :g; END;",
                  {{"g", k.grupo}, {"nome", "antes"}});
    } catch (const engine::Error& e) {
        err = e.what();
    }
    // The expected text also selects the check: a value starting with ORA- is compared with the
    // start of the error, anything else with the name that was fetched.
    if (std::string(k.expected).rfind("ORA-", 0) == 0) {
        EXPECT_EQ(err.rfind(k.expected, 0), 0u) << err;
    } else {
        EXPECT_EQ(err, "");
        EXPECT_EQ(out["NOME"].asText(), k.expected);
        EXPECT_EQ(out["ID"].asInteger(), 1);
    }
}

// With the three rows above, group 10 has one match, group 30 has none and group 20 has two. Both
// zero and several rows are errors, unlike in a plain query.
INSTANTIATE_TEST_SUITE_P(Plsql, PlsqlSelectInto, ::testing::Values(
    IntoCase{10, "Alcatra"},
    IntoCase{30, "ORA-01403: no data found"},
    IntoCase{20, "ORA-01422: exact fetch returns more than requested number of rows"}));

TEST_F(Plsql, SelectIntoChecksTheTargetCount)
{
    rows({{1, "Alcatra", 10}});
    // Two columns for one target are too many values, and one column for two targets is not
    // enough. A SELECT without INTO is refused inside a block, since its rows would have nowhere
    // to go.
    EXPECT_EQ(failure(*c, "BEGIN SELECT NOME, ID INTO :n FROM KALVO.T; END;").rfind("ORA-00913", 0), 0u);
    EXPECT_EQ(failure(*c, "BEGIN SELECT NOME INTO :n, :i FROM KALVO.T; END;").rfind("ORA-00947", 0), 0u);
    EXPECT_NE(failure(*c, "BEGIN SELECT NOME FROM KALVO.T; END;").find("PLS-00428"), std::string::npos);
}

TEST_F(Plsql, ListsParametersInOrderAlsoFromComments)
{
    auto st = c->prepare(
        "BEGIN\n"
        "  -- grava :Extra quando houver\n"
        "  INSERT INTO KALVO.T (ID, NOME) VALUES (:id, :Nome); /* :id de novo, :outro */\n"
        "  UPDATE KALVO.T SET GRUPO = :ID WHERE NOME = :NOME;\n"
        "END;");
    std::vector<std::string> names;
    for (int i = 0; i < st->paramCount(); ++i) names.push_back(st->paramName(i));
    // Parameters are listed once, in order of first appearance and with their first spelling,
    // comments included. :Extra comes first because its comment stands before the INSERT, and the
    // later :ID and :NOME add nothing.
    EXPECT_EQ(names, (std::vector<std::string>{"Extra", "id", "Nome", "outro"}));
    // Extra and outro occur only in comments and stay unbound, and the block still runs. Binding
    // finds a name whatever its letter case.
    st->bind("ID", 4);
    st->bind("nome", "Fraldinha");
    st->execute();
    EXPECT_EQ(c->scalar("SELECT GRUPO FROM KALVO.T WHERE NOME = 'Fraldinha'").asInteger(), 4);
}

TEST_F(Plsql, BlockRunsAgainWithOtherValues)
{
    const std::string block =
        "BEGIN INSERT INTO KALVO.T (ID, NOME) VALUES (:id, KALVO_NFE.DESCRICAO_SITUACAO(:s));"
        " SELECT COUNT(*) INTO :n FROM KALVO.T; :d := KALVO_NFE.DESCRICAO_SITUACAO(:s); END;";
    auto st = c->prepare(block);
    std::vector<std::string> seen;
    for (int i = 1; i <= 3; ++i) {
        st->bind("id", i);
        // The values are 100, 101 and 102: two known codes and one for the default branch. New
        // binds are enough to run the prepared block again, with no reset in between.
        st->bind("s", 99 + i);
        st->execute();
        EXPECT_EQ(st->boundValue(st->paramIndex("n")).asInteger(), i);
        seen.push_back(st->boundValue(st->paramIndex("d")).asText());
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"Autorizada", "Cancelada", "Situação 102"}));
    // the same text through a fresh statement uses the connection's cached block
    auto out = run(*c, block, {{"id", 9}, {"s", 135}});
    // The loop left three rows and this run inserts its own before counting, so the answer is 4.
    EXPECT_EQ(out["N"].asInteger(), 4);
    EXPECT_EQ(c->scalar("SELECT NOME FROM KALVO.T WHERE ID = 9").asText(), "Situação 135");
}

TEST_F(Plsql, RoutineMayRunTheSameBlockWhileItRuns)
{
    // DEPTH(n) runs the block below for n - 1 from inside the block's own SELECT
    static const std::string block = "BEGIN SELECT KALVO.PKG_BLOCO.DEPTH(:n) INTO :r FROM DUAL; "
                                     "INSERT INTO KALVO.T (ID) VALUES (:n); END;";
    // The lambda captures nothing. The block text is static, so it stays valid for as long as the
    // registry keeps the function.
    engine::Registry::instance().addFunction("KALVO.PKG_BLOCO.DEPTH", [](RoutineContext& rc, const std::vector<Value>& a) {
        std::int64_t n = a.at(0).asInteger();
        // Ends the recursion: without it each run of the block would start another.
        if (n <= 0) return Value(0);
        auto st = rc.connection.prepare(block);
        st->bind("n", n - 1);
        st->execute();
        return Value(st->boundValue(st->paramIndex("r")).asInteger() + 1);
    }, 1, 1);
    // DEPTH(0) gives 0 and each of the three levels above adds 1. All the runs share one block
    // text, so binds and results must belong to the run and not to the parsed block, or an inner
    // run would overwrite the outer n and r.
    EXPECT_EQ(run(*c, block, {{"n", 3}})["R"].asInteger(), 3);
    EXPECT_EQ(count(*c), 4);   // 3, 2, 1 and 0
}

// ---------------------------------------------------------------------------------------------
// Errors and handlers

TEST_F(Plsql, InnerHandlerSwallowsAndOuterBlockGoesOn)
{
    // Row 1 exists beforehand so that the later insert with ID 1 breaks the primary key.
    rows({{1, "existente", 0}});
    run(*c,
        "BEGIN\n"
        "  INSERT INTO KALVO.T (ID, NOME) VALUES (10, 'antes');\n"
        "  BEGIN\n"
        "    INSERT INTO KALVO.T (ID, NOME) VALUES (11, 'no bloco, antes da falha');\n"
        "    INSERT INTO KALVO.T (ID, NOME) VALUES (1, 'duplicado');\n"
        "    INSERT INTO KALVO.T (ID, NOME) VALUES (12, 'nunca');\n"
        "  EXCEPTION WHEN others THEN null;\n"
        "  END;\n"
        "  INSERT INTO KALVO.T (ID, NOME) VALUES (13, 'depois');\n"
        "END;");
    // what ran before the failure stays: handlers do not undo work
    EXPECT_EQ(count(*c, "ID IN (10, 11, 13)"), 3);
    // Row 12 follows the failing statement in the same inner block. Control goes straight to the
    // handler and then on to the statement after the inner block.
    EXPECT_EQ(count(*c, "ID = 12"), 0);
    EXPECT_EQ(count(*c, "NOME = 'duplicado'"), 0);
}

struct HandlerCase {
    const char* failing;      // statement that fails inside the inner block
    const char* handlers;     // the inner block's EXCEPTION part
    const char* expected;     // :r after the run, or the start of the error that escapes
};
void PrintTo(const HandlerCase& k, std::ostream* os) { *os << k.failing; }
class PlsqlHandler : public Plsql, public ::testing::WithParamInterface<HandlerCase> {};

TEST_P(PlsqlHandler, PicksTheMatchingHandler)
{
    rows({{1, "Alcatra", 10}, {2, "Picanha", 20}, {3, "Maminha", 20}});
    const auto& k = GetParam();
    // The result starts as 'nenhum', so a handler that did not run can be told from one that did.
    // The outer block has no handler, and an error the inner one does not take therefore leaves
    // the whole block.
    std::string block = std::string("BEGIN :r := 'nenhum'; BEGIN ") + k.failing + " EXCEPTION " + k.handlers +
                        " END; END;";
    Binds out;
    std::string err;
    try {
        out = run(*c, block);
    } catch (const engine::Error& e) {
        err = e.what();
    }
    // An expected value starting with ORA- means that the error must escape. The row whose handler
    // stores SQLERRM starts with -1422 and so is compared as a value.
    if (std::string(k.expected).rfind("ORA-", 0) == 0) EXPECT_EQ(err.rfind(k.expected, 0), 0u) << err;
    else EXPECT_EQ(out["R"].asText(), k.expected) << err;
}

// A handler that does not match is passed over, wherever it stands in the list. OR joins names in
// one handler. RAISE without a name sends the same error on, while raising a new one inside the
// handler replaces it, with SQLERRM still giving the text of the old.
INSTANTIATE_TEST_SUITE_P(Plsql, PlsqlHandler, ::testing::Values(
    HandlerCase{"SELECT NOME INTO :n FROM KALVO.T WHERE GRUPO = 99;",
                "WHEN DUP_VAL_ON_INDEX THEN :r := 'dup'; WHEN NO_DATA_FOUND THEN :r := 'vazio';", "vazio"},
    HandlerCase{"INSERT INTO KALVO.T (ID) VALUES (1);",
                "WHEN NO_DATA_FOUND THEN :r := 'vazio'; WHEN DUP_VAL_ON_INDEX THEN :r := 'dup';", "dup"},
    HandlerCase{"SELECT NOME INTO :n FROM KALVO.T WHERE GRUPO = 20;",
                "WHEN NO_DATA_FOUND OR TOO_MANY_ROWS THEN :r := 'um so';", "um so"},
    HandlerCase{"SELECT NOME INTO :n FROM KALVO.T WHERE GRUPO = 20;",
                "WHEN NO_DATA_FOUND THEN :r := 'vazio'; WHEN OTHERS THEN :r := SQLCODE || ' ' || SQLERRM;",
                "-1422 ORA-01422: exact fetch returns more than requested number of rows"},
    HandlerCase{"KALVO.PKG_BLOCO.RECUSA('Nota bloqueada');", "WHEN NO_DATA_FOUND THEN :r := 'vazio';",
                "ORA-20001: Nota bloqueada"},
    HandlerCase{"KALVO.PKG_BLOCO.RECUSA('Nota bloqueada');", "WHEN OTHERS THEN :r := 'x'; RAISE;",
                "ORA-20001: Nota bloqueada"},
    HandlerCase{"INSERT INTO KALVO.NAO_EXISTE (ID) VALUES (1);", "WHEN OTHERS THEN :r := 'sem tabela';",
                "sem tabela"},
    HandlerCase{"RAISE NO_DATA_FOUND;", "WHEN NO_DATA_FOUND THEN :r := 'levantado';", "levantado"},
    HandlerCase{"RAISE_APPLICATION_ERROR(-20005, 'Nota ' || 12 || ' bloqueada');",
                "WHEN OTHERS THEN RAISE_APPLICATION_ERROR(-20006, 'pego: ' || SQLERRM);",
                "ORA-20006: pego: ORA-20005: Nota 12 bloqueada"}));

// The whole message is compared and not just its start, so text added around the error, such as a
// line number, would break the test.
TEST_F(Plsql, UnhandledErrorsKeepTheirOracleText)
{
    struct Case { const char* block; const char* text; int code; };
    const Case cases[] = {
        {"BEGIN KALVO.PKG_BLOCO.RECUSA('Empresa não permitida'); END;", "ORA-20001: Empresa não permitida", 20001},
        {"BEGIN RAISE_APPLICATION_ERROR(-20010, 'Fora do prazo'); END;", "ORA-20010: Fora do prazo", 20010},
        {"BEGIN KALVO.PKG_BLOCO.DIVIDE(1, 0, :q, :t); END;", "ORA-01476: divisor is equal to zero", 1476},
    };
    for (const auto& k : cases) {
        try {
            run(*c, k.block);
            ADD_FAILURE() << "no error: " << k.block;
        } catch (const engine::Error& e) {
            EXPECT_STREQ(e.what(), k.text);
            // code() is positive even for errors raised with a negative number: -20010 is reported
            // as 20010.
            EXPECT_EQ(e.code(), k.code);
        }
    }
    std::string missing = failure(*c, "BEGIN INSERT INTO KALVO.NAO_EXISTE (ID) VALUES (1); END;");
    EXPECT_EQ(missing.rfind("ORA-00942", 0), 0u) << missing;
    // Application errors must lie between -20999 and -20000, so -1 gives ORA-21000 in place of the
    // error asked for.
    EXPECT_NE(failure(*c, "BEGIN RAISE_APPLICATION_ERROR(-1, 'x'); END;").find("ORA-21000"), std::string::npos);
}

TEST_F(Plsql, FailedBlockUndoesItsOwnWorkOnly)
{
    rows({{1, "antes do bloco", 0}});
    c->begin();
    c->execute("INSERT INTO KALVO.T (ID, NOME) VALUES (2, 'na transação')");
    // Row 3 comes from the block and row 4 from the routine it calls. The failure of the block
    // undoes both, while row 2, written earlier in the same transaction, stays and can still be
    // committed.
    std::string err = failure(*c, "BEGIN INSERT INTO KALVO.T (ID, NOME) VALUES (3, 'no bloco');"
                                  " KALVO.PKG_BLOCO.GRAVA_E_FALHA(4); END;");
    EXPECT_EQ(err, "ORA-20002: falhou depois de gravar");
    EXPECT_TRUE(c->inTransaction());
    EXPECT_EQ(count(*c, "ID IN (1, 2)"), 2);
    EXPECT_EQ(count(*c, "ID IN (3, 4)"), 0);
    c->commit();

    // in autocommit mode too; a handled failure keeps the routine's partial row
    EXPECT_NE(failure(*c, "BEGIN INSERT INTO KALVO.T (ID) VALUES (5); INSERT INTO KALVO.T (ID) VALUES (1); END;"), "");
    // Row 1 already exists, so the second insert failed and took row 5 with it. The block is
    // undone as a unit even when no transaction was open before it.
    EXPECT_EQ(count(*c, "ID = 5"), 0);
    run(*c, "BEGIN BEGIN KALVO.PKG_BLOCO.GRAVA_E_FALHA(6); EXCEPTION WHEN OTHERS THEN NULL; END; END;");
    // Here the inner handler takes the error, so the block as a whole succeeds and the row written
    // before the failure is kept.
    EXPECT_EQ(count(*c, "ID = 6"), 1);
    EXPECT_FALSE(c->inTransaction());
}

// ---------------------------------------------------------------------------------------------
// Transactions

const char* kAudit =
    "BEGIN\n  BEGIN\n    INSERT INTO KALVO.LOG_KALVO (USUARIO, DATA, FORM, ACTION, OBSERVACAO) VALUES (USER, SYSDATE, "
    ":FORM, :ACTION, :OBS);\n    COMMIT;\n  EXCEPTION WHEN others THEN null;\n  END;\nEND;";

// The COMMIT stands in the inner block but ends the transaction of the whole session, the caller's
// pending row included.
TEST_F(Plsql, AuditBlockWritesAndCommits)
{
    c->execute("CREATE TABLE KALVO.LOG_KALVO (USUARIO VARCHAR2(30), DATA DATE, FORM VARCHAR2(60), "
               "ACTION VARCHAR2(60), OBSERVACAO VARCHAR2(400))");
    c->begin();
    rows({{1, "pendente", 0}});
    run(*c, kAudit, {{"FORM", "F_NotasEntrada"}, {"ACTION", "Grava"}, {"OBS", "Nota 12"}});
    EXPECT_FALSE(c->inTransaction());
    c->rollback();   // nothing left to undo: the block committed the session's work
    EXPECT_EQ(count(*c), 1);
    // USER gives KALVO for this session, and the other two parts come from the binds.
    EXPECT_EQ(c->scalar("SELECT USUARIO || '/' || FORM || '/' || OBSERVACAO FROM KALVO.LOG_KALVO").asText(),
              "KALVO/F_NotasEntrada/Nota 12");
    // SYSDATE is stored as a day number, so a plain comparison shows that a real date was written.
    EXPECT_GT(c->scalar("SELECT DATA FROM KALVO.LOG_KALVO").asReal(), 40000);
}

// LOG_KALVO is not created in this test. The missing table has to be an error of the run and not
// of the parse, or the block's handler could not take it and the caller would see a failure.
TEST_F(Plsql, AuditBlockWithoutTableLetsTheSessionGoOn)
{
    c->begin();
    rows({{1, "pendente", 0}});
    EXPECT_EQ(failure(*c, kAudit, {{"FORM", "F"}, {"ACTION", "A"}, {"OBS", "O"}}), "");
    EXPECT_TRUE(c->inTransaction());   // the failed INSERT never reached the COMMIT
    rows({{2, "segue", 0}});
    // The transaction is still usable after the swallowed error: row 1 from before the block and
    // row 2 from after it are committed together.
    c->commit();
    EXPECT_EQ(count(*c), 2);
}

TEST_F(Plsql, CommitAndRollbackEndTheSessionsTransaction)
{
    c->begin();
    rows({{1, "fora", 0}});
    // Row 1 was pending when the block began, and COMMIT saves it together with row 2. Row 3 comes
    // after it and is kept when the block ends, with no transaction left open for the caller.
    run(*c, "BEGIN INSERT INTO KALVO.T (ID) VALUES (2); COMMIT; INSERT INTO KALVO.T (ID) VALUES (3); END;");
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(count(*c), 3);

    c->begin();
    rows({{4, "fora", 0}});
    // ROLLBACK undoes row 5 and also row 4, which the caller wrote before the block. Row 6 comes
    // after the rollback and is kept.
    run(*c, "BEGIN INSERT INTO KALVO.T (ID) VALUES (5); ROLLBACK WORK; INSERT INTO KALVO.T (ID) VALUES (6); END;");
    EXPECT_FALSE(c->inTransaction());
    EXPECT_EQ(count(*c, "ID IN (4, 5)"), 0);
    EXPECT_EQ(count(*c, "ID = 6"), 1);

    // no transaction at all: both are harmless
    run(*c, "BEGIN COMMIT; ROLLBACK; END;");
    EXPECT_FALSE(c->inTransaction());
}

// ---------------------------------------------------------------------------------------------
// DECLARE, locals and IF

struct IfCase {
    Value a;
    const char* expected;
};
void PrintTo(const IfCase& k, std::ostream* os) { *os << k.a.asText(); }
class PlsqlIf : public Plsql, public ::testing::WithParamInterface<IfCase> {};

TEST_P(PlsqlIf, TakesTheFirstTrueBranch)
{
    // The input is doubled before it is compared: 6 gives 12 and 'grande', 5 gives 10 and 'medio',
    // 2 gives 4 and 'pequeno'. A null makes the first two conditions neither true nor false, so
    // control reaches the IS NULL branch.
    auto out = run(*c,
                   "DECLARE\n  v NUMBER := :a;\n  t VARCHAR2(10) DEFAULT 'x';\nBEGIN\n  v := v * 2;\n"
                   "  IF v > 10 THEN t := 'grande';\n  ELSIF v > 4 AND v <= 10 THEN t := 'medio';\n"
                   "  ELSIF v IS NULL THEN t := 'nulo';\n  ELSE t := 'pequeno';\n  END IF;\n  :r := t;\nEND;",
                   {{"a", GetParam().a}});
    EXPECT_EQ(out["R"].asText(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Plsql, PlsqlIf, ::testing::Values(
    IfCase{6, "grande"}, IfCase{5, "medio"}, IfCase{3, "medio"}, IfCase{2, "pequeno"}, IfCase{Value(), "nulo"},
    IfCase{"4", "medio"}));   // text converted on assignment to NUMBER

TEST_F(Plsql, LocalsWorkInsideStatements)
{
    rows({{1, "Alcatra", 10}, {2, "Picanha", 20}});
    // The highest ID is 2, so the new row gets 3 and the name Cupim 3. SQL%ROWCOUNT is read right
    // after each statement because the next one replaces it: 1 for the insert, then 3 for the
    // update of groups 10, 20 and 30.
    auto out = run(*c,
                   "DECLARE\n  v_id NUMBER;\n  v_nome VARCHAR2(40);\n  v_data DATE;\nBEGIN\n"
                   "  SELECT MAX(ID) INTO v_id FROM KALVO.T;\n"
                   "  v_id := v_id + 1;\n"
                   "  v_nome := 'Cupim ' || v_id;\n"
                   "  INSERT INTO KALVO.T (ID, NOME, GRUPO) VALUES (v_id, v_nome, :g);\n"
                   "  :linhas := SQL%ROWCOUNT;\n"
                   "  UPDATE KALVO.T SET GRUPO = GRUPO + 1 WHERE GRUPO >= 10;\n"
                   "  :mudadas := SQL%ROWCOUNT;\n"
                   "  SELECT T.NOME INTO v_nome FROM KALVO.T T WHERE T.ID = v_id;\n"
                   "  v_data := '15/12/2026';\n"
                   "  :nome := v_nome; :id := v_id; :data := v_data;\n"
                   "END;",
                   {{"g", 30}});
    EXPECT_EQ(out["ID"].asInteger(), 3);
    EXPECT_EQ(out["NOME"].asText(), "Cupim 3");
    EXPECT_EQ(out["LINHAS"].asInteger(), 1);
    EXPECT_EQ(out["MUDADAS"].asInteger(), 3);
    EXPECT_EQ(out["DATA"].asReal(), 46371);   // text read as a session date
    // The new row was inserted with group 30 and the update, which came after it, added 1.
    EXPECT_EQ(c->scalar("SELECT GRUPO FROM KALVO.T WHERE ID = 3").asInteger(), 31);
}

TEST_F(Plsql, LocalsNamedLikeColumnsLeaveColumnListsAlone)
{
    // Locals and columns share their names here. In the INSERT column list and to the left of = in
    // SET the name is the column, and in the values it is the local, so the group becomes 3 + 1 =
    // 4. WHERE writes the column with its table to keep it apart from the local.
    run(*c,
        "DECLARE id NUMBER := 7; nome VARCHAR2(40) := 'Cupim'; grupo NUMBER := 3; BEGIN\n"
        "  INSERT INTO KALVO.T (ID, NOME, GRUPO) VALUES (id, nome, grupo);\n"
        "  UPDATE KALVO.T SET NOME = nome || '!', GRUPO = grupo + 1 WHERE KALVO.T.ID = 7;\n"
        "END;");
    EXPECT_EQ(c->scalar("SELECT NOME || '/' || GRUPO FROM KALVO.T WHERE ID = 7").asText(), "Cupim!/4");
}

TEST_F(Plsql, LocalsAreScopedAndResetOnEachRun)
{
    // The inner v hides the outer one, so it ends at 11 while the outer keeps 1. Assigning to the
    // name inside the nested block must not reach the outer variable.
    auto out = run(*c,
                   "DECLARE v NUMBER := 1; BEGIN\n"
                   "  DECLARE v NUMBER := 10; BEGIN v := v + 1; :inner := v; END;\n"
                   "  :outer := v; :fresh := :fresh; END;", {{"fresh", 5}});
    EXPECT_EQ(out["INNER"].asInteger(), 11);
    EXPECT_EQ(out["OUTER"].asInteger(), 1);
    const std::string counter = "DECLARE n NUMBER; BEGIN n := NVL(n, 0) + 1; :n := n; END;";
    // The same text is run twice on one connection. A local without a default has to be null again
    // on every run, so the answer is 1 both times and not 2.
    EXPECT_EQ(run(*c, counter)["N"].asInteger(), 1);
    EXPECT_EQ(run(*c, counter)["N"].asInteger(), 1);
}

TEST_F(Plsql, DeclaredTypesAreEnforced)
{
    // %TYPE takes the column's type and length
    EXPECT_EQ(failure(*c, "DECLARE v KALVO.T.NOME%TYPE; BEGIN v := RPAD('x', 41, 'x'); END;").rfind("ORA-06502", 0), 0u);
    // A record field has the type of its column, so the text 'doze' cannot go into the numeric ID.
    EXPECT_EQ(failure(*c, "DECLARE r KALVO.T%ROWTYPE; BEGIN r.ID := 'doze'; END;").rfind("ORA-06502", 0), 0u);
    EXPECT_EQ(failure(*c, "DECLARE t VARCHAR2(3); BEGIN t := 'abcd'; END;").rfind("ORA-06502", 0), 0u);
    EXPECT_EQ(failure(*c, "DECLARE t VARCHAR2(4); BEGIN t := 'ação'; :r := t; END;"), "");   // characters, not bytes
    EXPECT_EQ(failure(*c, "DECLARE n NUMBER; BEGIN n := 'doze'; END;").rfind("ORA-06502", 0), 0u);
    // Assigning to a constant is a parse fault, unlike the length and conversion errors above,
    // which depend on the value and come from the run.
    EXPECT_NE(failure(*c, "DECLARE k CONSTANT NUMBER := 1; BEGIN k := 2; END;").find("PLS-00363"), std::string::npos);
    // an error in the declarations is not taken by the block's own handler
    EXPECT_EQ(run(*c, "BEGIN DECLARE t VARCHAR2(1) := 'xy'; BEGIN NULL; EXCEPTION WHEN OTHERS THEN :r := 1; END;"
                      " EXCEPTION WHEN VALUE_ERROR THEN :r := 2; END;")["R"].asInteger(), 2);
}

// ---------------------------------------------------------------------------------------------
// What is not supported fails when parsing, naming it, even under WHEN OTHERS

struct UnsupportedCase {
    const char* block;
    const char* construct;
};
void PrintTo(const UnsupportedCase& k, std::ostream* os) { *os << k.block; }
class PlsqlUnsupported : public Plsql, public ::testing::WithParamInterface<UnsupportedCase> {};

TEST_P(PlsqlUnsupported, FailsNamingTheConstruct)
{
    const auto& k = GetParam();
    try {
        // prepare has to throw by itself. Were the refusal left to the run, a WHEN OTHERS handler
        // in the block could swallow it and the missing feature would go unnoticed.
        c->prepare(k.block);
        ADD_FAILURE() << "parsed: " << k.block;
    } catch (const engine::Error& e) {
        // 3001 is Oracle's number for an unimplemented feature, which keeps these refusals apart
        // from the syntax errors below, which carry 6550.
        EXPECT_EQ(e.code(), 3001) << e.what();
        EXPECT_NE(std::string(e.what()).find(k.construct), std::string::npos) << e.what();
    }
}

// Several constructs sit inside loops, nested blocks or a cursor declaration, so the parser has to
// look through the whole text and not just the top level. CONTINUE and EXIT with a label are
// refused even though plain EXIT and loops are supported.
INSTANTIATE_TEST_SUITE_P(Plsql, PlsqlUnsupported, ::testing::Values(
    UnsupportedCase{"BEGIN LOOP CONTINUE; END LOOP; END;", "PL/SQL CONTINUE"},
    UnsupportedCase{"BEGIN <<fora>> LOOP EXIT fora; END LOOP; END;", "label"},
    UnsupportedCase{"BEGIN LOOP EXIT fora; END LOOP; END;", "label"},
    UnsupportedCase{"BEGIN LOOP EXIT; END LOOP fora; END;", "label"},
    UnsupportedCase{"DECLARE CURSOR c IS SELECT ID FROM KALVO.T; BEGIN OPEN c FOR SELECT 1 FROM DUAL; END;",
                    "OPEN FOR"},
    UnsupportedCase{"DECLARE CURSOR c IS SELECT ID FROM KALVO.T; n NUMBER; BEGIN FETCH c BULK COLLECT INTO n; END;",
                    "BULK COLLECT"},
    UnsupportedCase{"DECLARE r KALVO.T%ROWTYPE; s KALVO.T%ROWTYPE; BEGIN r := s; END;", "record assignment"},
    UnsupportedCase{"DECLARE CURSOR c IS SELECT ID FROM KALVO.T FOR UPDATE; BEGIN FOR r IN c LOOP\n"
                    "  UPDATE KALVO.T SET GRUPO = 1 WHERE CURRENT OF c; END LOOP; END;", "CURRENT OF"},
    UnsupportedCase{"BEGIN FOR r IN (SELECT ID FROM KALVO.T) LOOP EXECUTE IMMEDIATE 'X'; END LOOP; END;",
                    "EXECUTE IMMEDIATE"},
    UnsupportedCase{"BEGIN EXECUTE IMMEDIATE 'DROP TABLE X'; END;", "EXECUTE IMMEDIATE"},
    UnsupportedCase{"BEGIN BEGIN EXECUTE IMMEDIATE 'X'; EXCEPTION WHEN OTHERS THEN NULL; END; END;", "EXECUTE IMMEDIATE"},
    UnsupportedCase{"DECLARE CURSOR c RETURN KALVO.T%ROWTYPE IS SELECT * FROM KALVO.T; BEGIN NULL; END;",
                    "cursor RETURN"},
    UnsupportedCase{"DECLARE e EXCEPTION; BEGIN NULL; END;", "user-defined exception"},
    UnsupportedCase{"BEGIN NULL; EXCEPTION WHEN minha_excecao THEN NULL; END;", "user-defined exception"},
    UnsupportedCase{"BEGIN MERGE INTO KALVO.T USING DUAL ON (1 = 1) WHEN MATCHED THEN UPDATE SET NOME = 'x'; END;",
                    "MERGE"},
    UnsupportedCase{"BEGIN INSERT INTO KALVO.T (ID) VALUES (1) RETURNING ID INTO :id; END;", "RETURNING INTO"},
    UnsupportedCase{"BEGIN SAVEPOINT s1; END;", "SAVEPOINT"},
    UnsupportedCase{"BEGIN ROLLBACK TO s1; END;", "ROLLBACK TO SAVEPOINT"},
    UnsupportedCase{"BEGIN CASE WHEN 1 = 1 THEN NULL; END CASE; END;", "CASE statement"},
    UnsupportedCase{"BEGIN <<l>> NULL; END;", "label"}));

TEST_F(Plsql, SyntaxErrorsNameTheLine)
{
    struct Case { const char* block; const char* fragment; };
    const Case cases[] = {
        {"BEGIN NULL; ", "end-of-file"},
        {"BEGIN\n  NULL\nEND;", "line 3, column 1:\nPLS-00103: Encountered the symbol \"END\""},
        {"BEGIN :x := ; END;", "PLS-00103"},
        {"BEGIN IF :a > 1 :r := 1; END IF; END;", "PLS-00103"},
        {"BEGIN NULL; END; NULL;", "PLS-00103"},
        {"BEGIN v := 1; END;", "PLS-00201: identifier 'V' must be declared"},
        {"BEGIN RAISE; END;", "PLS-00367"},
        // loop bodies are parsed with the block: their faults show before anything runs
        {"BEGIN LOOP NULL END LOOP; END;", "PLS-00103: Encountered the symbol \"END\""},
        {"BEGIN WHILE :a < 3 LOOP :a := ; END LOOP; END;", "PLS-00103"},
        {"BEGIN FOR i IN 1..3 LOOP IF i > 1 THEN :r := i; END LOOP; END;", "PLS-00103"},
        {"BEGIN FOR r IN (SELECT ID FROM KALVO.T) LOOP x := r.ID; END LOOP; END;", "PLS-00201: identifier 'X'"},
        {"BEGIN FOR i IN 1..3 LOOP i := 2; END LOOP; END;", "PLS-00363"},
        {"BEGIN FOR i IN 1 3 LOOP NULL; END LOOP; END;", "PLS-00103"},
        {"BEGIN LOOP NULL; END; END;", "PLS-00103"},
        {"BEGIN EXIT; END;", "PLS-00376"},
        {"BEGIN IF 1 = 1 THEN EXIT WHEN 1 = 1; END IF; END;", "PLS-00376"},
        {"DECLARE r KALVO.T%ROWTYPE; BEGIN :r := r.PRECO; END;", "PLS-00302: component 'PRECO' must be declared"},
        {"DECLARE r KALVO.NAO_EXISTE%ROWTYPE; BEGIN NULL; END;", "PLS-00201: identifier 'KALVO.NAO_EXISTE'"},
        {"DECLARE v KALVO.T.PRECO%TYPE; BEGIN NULL; END;", "PLS-00201: identifier 'KALVO.T.PRECO'"},
        {"DECLARE v NUMBER; BEGIN FETCH v INTO v; END;", "PLS-00456"},
        {"BEGIN CLOSE c; END;", "PLS-00201: identifier 'C'"},
        {"DECLARE CURSOR c (g NUMBER) IS SELECT ID FROM KALVO.T WHERE GRUPO = g; BEGIN OPEN c; END;", "PLS-00306"},
        {"DECLARE CURSOR c IS SELECT ID FROM KALVO.T; BEGIN FOR r IN c(1) LOOP NULL; END LOOP; END;", "PLS-00306"},
        {"DECLARE r KALVO.T%ROWTYPE; n NUMBER; BEGIN SELECT * INTO r, n FROM KALVO.T; END;", "PLS-00494"},
    };
    for (const auto& k : cases) {
        try {
            c->prepare(k.block);
            ADD_FAILURE() << "parsed: " << k.block;
        } catch (const engine::Error& e) {
            // 6550 is Oracle's number for a PL/SQL compilation error; the PLS code that follows in
            // the text tells the faults apart.
            EXPECT_EQ(e.code(), 6550) << e.what();
            EXPECT_NE(std::string(e.what()).find(k.fragment), std::string::npos) << e.what();
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Loops and cursors: each block leaves its answer in :r (rows 1 Alcatra/10, 2 Picanha/20,
// 3 Maminha/20); the expected values are Oracle's.

struct LoopCase {
    const char* name;
    const char* block;
    Value expected;   // :r after the run
};
void PrintTo(const LoopCase& k, std::ostream* os) { *os << k.name; }
class PlsqlLoop : public Plsql, public ::testing::WithParamInterface<LoopCase> {};

// Results are gathered by appending to :r, which starts as null. In a concatenation a null counts
// as an empty text, so the blocks need no first assignment.
TEST_P(PlsqlLoop, GivesOraclesResult)
{
    rows({{1, "Alcatra", 10}, {2, "Picanha", 20}, {3, "Maminha", 20}});
    const auto& k = GetParam();
    Binds in;
    // :g is bound to 20 just for blocks that use it, as the others have no such parameter.
    if (std::string(k.block).find(":g") != std::string::npos) in["g"] = 20;
    auto [out, err] = attempt(*c, k.block, in);
    // The error is checked first: after a failure the map is empty, and the second check alone
    // would report a null without its cause.
    EXPECT_EQ(err, "");
    EXPECT_EQ(out["R"], k.expected) << k.block << "\ngave " << out["R"].asText();
}

// The doubled groups are 20 + 40 + 40 = 100, and the copy of Picanha makes four rows. A query loop
// keeps the rows it started with, so inserting inside it gives 3 + 3 = 6 and does not run on.
// Bounds are rounded: 1.5..3.4 becomes 2..3. A fetch past the end leaves the variable and
// %ROWCOUNT as they were, hence 'fim 2 1'. A cursor loop closes its cursor when it ends, is left
// by EXIT or fails, so the cursor can be opened again.
INSTANTIATE_TEST_SUITE_P(Plsql, PlsqlLoop, ::testing::Values(
    LoopCase{"QueryForWithBind",
             "BEGIN FOR r IN (SELECT ID, NOME FROM KALVO.T WHERE GRUPO = :g ORDER BY ID) LOOP\n"
             "  :r := :r || r.ID || '=' || r.nome || ';';\nEND LOOP; END;",
             "2=Picanha;3=Maminha;"},
    LoopCase{"QueryForRecordInStatements",
             "BEGIN FOR x IN (SELECT ID, NOME, GRUPO * 2 DOBRO FROM KALVO.T) LOOP\n"
             "  UPDATE KALVO.T SET GRUPO = x.DOBRO WHERE ID = x.ID;\n"
             "  IF x.NOME LIKE 'P%' THEN INSERT INTO KALVO.T (ID, NOME) VALUES (x.ID + 10, x.NOME); END IF;\n"
             "END LOOP;\n"
             "SELECT SUM(GRUPO) || '/' || COUNT(*) INTO :r FROM KALVO.T; END;",
             "100/4"},
    LoopCase{"QueryForSeesRowsAsOfItsStart",
             "BEGIN FOR x IN (SELECT ID FROM KALVO.T) LOOP\n"
             "  INSERT INTO KALVO.T (ID) VALUES (x.ID + 100);\nEND LOOP;\n"
             "SELECT COUNT(*) INTO :r FROM KALVO.T; END;",
             6},
    LoopCase{"QueryForWithNoRows",
             "BEGIN :r := 'nada'; FOR x IN (SELECT ID FROM KALVO.T WHERE 1 = 0) LOOP :r := x.ID; END LOOP; END;",
             "nada"},
    LoopCase{"AliasOfTheStatementWinsOverTheRecord",
             "BEGIN FOR t IN (SELECT ID FROM KALVO.T WHERE ID = 1) LOOP\n"
             "  SELECT t.NOME INTO :r FROM KALVO.T t WHERE t.ID = 2;\nEND LOOP; END;",
             "Picanha"},
    LoopCase{"LoopExitWhen",
             "DECLARE n NUMBER := 0; BEGIN LOOP n := n + 1; EXIT WHEN n >= 4; END LOOP; :r := n; END;", 4},
    LoopCase{"PlainExitInsideIf",
             "DECLARE n NUMBER := 0; BEGIN LOOP n := n + 1; IF n * n > 20 THEN EXIT; END IF; END LOOP;"
             " :r := n; END;", 5},
    LoopCase{"ExitLeavesOnlyTheInnerLoop",
             "DECLARE n NUMBER := 0; BEGIN FOR i IN 1..3 LOOP LOOP n := n + 1; EXIT; END LOOP; END LOOP;"
             " :r := n; END;", 3},
    LoopCase{"ExitFromNestedBlockAndHandler",
             "DECLARE n NUMBER := 0; BEGIN LOOP n := n + 1; BEGIN RAISE NO_DATA_FOUND;"
             " EXCEPTION WHEN NO_DATA_FOUND THEN EXIT WHEN n = 2; END; END LOOP; :r := n; END;", 2},
    LoopCase{"WhileNeverTrueRunsNothing",
             "DECLARE n NUMBER; BEGIN :r := 'x'; WHILE n > 0 LOOP :r := 'rodou'; END LOOP; END;", "x"},
    LoopCase{"While",
             "DECLARE n NUMBER := 1; BEGIN WHILE n < 100 AND n IS NOT NULL LOOP n := n * 3; END LOOP; :r := n; END;",
             243},
    LoopCase{"NumericFor",
             "BEGIN FOR i IN 1..4 LOOP :r := :r || i; END LOOP; END;", "1234"},
    LoopCase{"NumericForReverseWithSpaces",
             "BEGIN FOR i IN REVERSE 1 .. :g / 10 LOOP :r := :r || i; END LOOP; END;", "21"},
    LoopCase{"NumericForEmptyRange",
             "BEGIN :r := 'vazio'; FOR i IN 3..1 LOOP :r := i; END LOOP; END;", "vazio"},
    LoopCase{"NumericForRoundsBounds",
             "BEGIN FOR i IN 1.5..3.4 LOOP :r := :r || i; END LOOP; END;", "23"},
    LoopCase{"NumericForIndexInSql",
             "BEGIN FOR i IN 1..3 LOOP UPDATE KALVO.T SET GRUPO = i * 100 WHERE ID = i; END LOOP;"
             " SELECT SUM(GRUPO) INTO :r FROM KALVO.T; END;", 600},
    LoopCase{"ExplicitCursor",
             "DECLARE CURSOR c IS SELECT ID, NOME FROM KALVO.T ORDER BY ID DESC; v_id NUMBER; v_nome VARCHAR2(40);\n"
             "BEGIN OPEN c; :r := CASE WHEN c%ISOPEN THEN 'aberto ' END;\n"
             "  LOOP FETCH c INTO v_id, v_nome; EXIT WHEN c%NOTFOUND; :r := :r || v_nome || c%ROWCOUNT || ' '; END LOOP;\n"
             "  :r := :r || c%ROWCOUNT; CLOSE c;\n"
             "  IF NOT c%ISOPEN THEN :r := :r || ' fechado'; END IF; END;",
             "aberto Maminha1 Picanha2 Alcatra3 3 fechado"},
    LoopCase{"CursorAttributesBeforeAndAfterFetch",
             "DECLARE CURSOR c IS SELECT ID FROM KALVO.T WHERE ID = 2; n NUMBER;\n"
             "BEGIN OPEN c; IF c%FOUND IS NULL THEN :r := 'nulo'; END IF;\n"
             "  FETCH c INTO n; IF c%FOUND THEN :r := :r || ' achou ' || n; END IF;\n"
             "  FETCH c INTO n; IF c%NOTFOUND THEN :r := :r || ' fim ' || n || ' ' || c%ROWCOUNT; END IF;\n"
             "  CLOSE c; END;",
             "nulo achou 2 fim 2 1"},
    LoopCase{"CursorWithParameters",
             "DECLARE CURSOR c (p_grupo NUMBER, p_min IN NUMBER := 0) IS\n"
             "  SELECT NOME FROM KALVO.T WHERE GRUPO = p_grupo AND ID > p_min ORDER BY ID;\n"
             "  n VARCHAR2(40);\n"
             "BEGIN OPEN c(20, 2); FETCH c INTO n; CLOSE c; :r := n;\n"
             "  OPEN c(:g / 2); FETCH c INTO n; :r := :r || '/' || n; CLOSE c;\n"
             "  FOR x IN c(20) LOOP :r := :r || '/' || x.NOME; END LOOP; END;",
             "Maminha/Alcatra/Picanha/Maminha"},
    LoopCase{"CursorForWithRowcount",
             "DECLARE CURSOR c IS SELECT ID, NOME FROM KALVO.T ORDER BY NOME;\n"
             "BEGIN FOR x IN c LOOP :r := :r || c%ROWCOUNT || x.NOME; END LOOP;\n"
             "  :r := :r || CASE WHEN c%ISOPEN THEN ' aberto' ELSE ' fechado' END; END;",
             "1Alcatra2Maminha3Picanha fechado"},
    LoopCase{"CursorReopensAfterExit",
             "DECLARE CURSOR c IS SELECT ID FROM KALVO.T ORDER BY ID;\n"
             "BEGIN FOR x IN c LOOP EXIT; END LOOP; FOR x IN c LOOP :r := :r || x.ID; END LOOP; END;",
             "123"},
    LoopCase{"CursorForClosesOnError",
             "DECLARE CURSOR c IS SELECT ID FROM KALVO.T;\n"
             "BEGIN BEGIN FOR x IN c LOOP RAISE NO_DATA_FOUND; END LOOP; EXCEPTION WHEN NO_DATA_FOUND THEN NULL; END;\n"
             "  OPEN c; :r := CASE WHEN c%ISOPEN THEN 'reaberto' END; CLOSE c; END;",
             "reaberto"},
    LoopCase{"CommitInsideCursorLoop",
             "BEGIN FOR x IN (SELECT ID FROM KALVO.T ORDER BY ID) LOOP\n"
             "  UPDATE KALVO.T SET GRUPO = 0 WHERE ID = x.ID; COMMIT; END LOOP;\n"
             "  SELECT COUNT(*) INTO :r FROM KALVO.T WHERE GRUPO = 0; END;",
             3},
    LoopCase{"CursorRowtypeRecord",
             "DECLARE CURSOR c IS SELECT NOME, GRUPO * 10 G FROM KALVO.T ORDER BY ID; r c%ROWTYPE;\n"
             "BEGIN OPEN c; FETCH c INTO r; FETCH c INTO r; CLOSE c; :r := r.NOME || r.G; END;",
             "Picanha200"},
    LoopCase{"TableRowtypeSelectInto",
             "DECLARE r KALVO.T%ROWTYPE; BEGIN SELECT * INTO r FROM KALVO.T WHERE ID = 3;\n"
             "  r.GRUPO := r.GRUPO + 1; :r := r.ID || r.NOME || r.GRUPO; END;",
             "3Maminha21"},
    LoopCase{"TableRowtypeTakesColumnsByPosition",
             "DECLARE r T%ROWTYPE; BEGIN SELECT 9, 'x' || NOME, 0 INTO r FROM KALVO.T WHERE ID = 1;\n"
             "  INSERT INTO KALVO.T (ID, NOME, GRUPO) VALUES (r.ID, r.NOME, r.GRUPO);\n"
             "  SELECT NOME INTO :r FROM KALVO.T WHERE ID = 9; END;",
             "xAlcatra"},
    LoopCase{"TableRowtypeFetch",
             "DECLARE CURSOR c IS SELECT * FROM KALVO.T WHERE GRUPO = 10; r KALVO.T%ROWTYPE;\n"
             "BEGIN OPEN c; FETCH c INTO r; CLOSE c; :r := r.NOME; END;",
             "Alcatra"},
    LoopCase{"RowtypeFieldsStartEmptyEachEntry",
             "BEGIN FOR i IN 1..2 LOOP DECLARE r KALVO.T%ROWTYPE; BEGIN\n"
             "  :r := :r || NVL(r.NOME, '-'); r.NOME := 'cheio'; END; END LOOP; END;",
             "--"},
    LoopCase{"AnchoredTypes",
             "DECLARE v KALVO.T.NOME%TYPE := 'Cupim'; n T.GRUPO%TYPE := '7'; w v%TYPE := v || '!';\n"
             "  r KALVO.T%ROWTYPE; g r.GRUPO%TYPE := n + 1;\n"
             "BEGIN :r := w || n || g; END;",
             "Cupim!78"},
    LoopCase{"SqlCursorAttributes",
             "BEGIN UPDATE KALVO.T SET GRUPO = 0 WHERE GRUPO = :g;\n"
             "  IF SQL%FOUND THEN :r := SQL%ROWCOUNT; END IF;\n"
             "  DELETE KALVO.T WHERE ID = 99; IF SQL%NOTFOUND THEN :r := :r || ' nada'; END IF; END;",
             "2 nada"}));

// SQLCODE and SQLERRM in a handler: Oracle's numbers and texts.
struct SqlErrorCase {
    const char* failing;
    const char* expected;   // "SQLCODE|SQLERRM"
};
void PrintTo(const SqlErrorCase& k, std::ostream* os) { *os << k.failing; }
class PlsqlSqlError : public Plsql, public ::testing::WithParamInterface<SqlErrorCase> {};

TEST_P(PlsqlSqlError, HandlerSeesOraclesCodeAndText)
{
    rows({{1, "Alcatra", 10}, {2, "Picanha", 20}, {3, "Maminha", 20}});
    const auto& k = GetParam();
    // Cursor c and the null number n are declared for every row, whether it uses them or not. The
    // handler writes :r, so a row that does not fail has to set :r by itself, as the first two do.
    std::string block = std::string("DECLARE CURSOR c IS SELECT ID FROM KALVO.T; n NUMBER; BEGIN ") + k.failing +
                        " EXCEPTION WHEN OTHERS THEN :r := SQLCODE || '|' || SQLERRM; END;";
    auto [out, err] = attempt(*c, block);
    // WHEN OTHERS takes the failure, so nothing may escape from the block.
    EXPECT_EQ(err, "");
    EXPECT_EQ(out["R"].asText(), k.expected);
}

// Outside a handler SQLCODE is 0, also after an inner handler has dealt with an error.
// NO_DATA_FOUND is the exception among the numbers: SQLCODE gives 100 although the text says
// ORA-01403. A null loop bound is a value error, and reading %ROWCOUNT of a closed cursor is an
// invalid cursor.
INSTANTIATE_TEST_SUITE_P(Plsql, PlsqlSqlError, ::testing::Values(
    SqlErrorCase{":r := SQLCODE || '|' || SQLERRM;", "0|ORA-0000: normal, successful completion"},
    SqlErrorCase{"BEGIN RAISE NO_DATA_FOUND; EXCEPTION WHEN OTHERS THEN NULL; END; :r := SQLCODE || '|' || SQLERRM;",
                 "0|ORA-0000: normal, successful completion"},
    SqlErrorCase{"RAISE ZERO_DIVIDE;", "-1476|ORA-01476: divisor is equal to zero"},
    SqlErrorCase{"KALVO.PKG_BLOCO.DIVIDE(1, 0, :q, :t);", "-1476|ORA-01476: divisor is equal to zero"},
    SqlErrorCase{"SELECT ID INTO n FROM KALVO.T WHERE ID = 99;", "100|ORA-01403: no data found"},
    SqlErrorCase{"SELECT ID INTO n FROM KALVO.T;",
                 "-1422|ORA-01422: exact fetch returns more than requested number of rows"},
    SqlErrorCase{"RAISE_APPLICATION_ERROR(-20042, 'Pedido ' || 7 || ' travado');", "-20042|ORA-20042: Pedido 7 travado"},
    SqlErrorCase{"KALVO.PKG_BLOCO.RECUSA('Sem saldo');", "-20001|ORA-20001: Sem saldo"},
    SqlErrorCase{"FETCH c INTO n;", "-1001|ORA-01001: invalid cursor"},
    SqlErrorCase{"OPEN c; CLOSE c; CLOSE c;", "-1001|ORA-01001: invalid cursor"},
    SqlErrorCase{"OPEN c; :r := c%ROWCOUNT; CLOSE c; :r := c%ROWCOUNT;", "-1001|ORA-01001: invalid cursor"},
    SqlErrorCase{"OPEN c; FOR x IN c LOOP NULL; END LOOP;", "-6511|ORA-06511: PL/SQL: cursor already open"},
    SqlErrorCase{"FOR i IN 1..n LOOP NULL; END LOOP;", "-6502|ORA-06502: PL/SQL: numeric or value error"}));

TEST(BlockDetection, FirstWordDecides)
{
    struct Case { const char* text; bool block; };
    // Comments before the first word are skipped, and DECLARE counts as well as BEGIN. The word
    // has to match as a whole, so BEGINNING is not a block, and neither is a SELECT with BEGIN
    // inside a string. Text with no word at all is no block either.
    const Case cases[] = {
        {"BEGIN NULL; END;", true},
        {"  -- comentário\n/* outro */ declare v number; begin null; end;", true},
        {"SELECT 'BEGIN' FROM DUAL", false},
        {"BEGINNING", false},
        {"", false},
        {"-- só comentário", false},
    };
    for (const auto& k : cases) EXPECT_EQ(engine::isBlock(engine::tokenize(k.text)), k.block) << k.text;
}

} // namespace

// Found by fuzzing: names that look like the executor's own local slots, and absurd lengths,
// are refused or run, never crash.
TEST(PlsqlHostile, LocalSlotLookalikesAndHugeLengths)
{
    auto conn = engine::Connection::open(":memory:");
    auto st = conn->prepare("BEGIN SELECT 1 INTO :$Lx FROM DUAL; END;");
    st->execute();
    // The parameter is an ordinary one to the caller: it has index 0 and receives the 1 that was
    // selected, although its name starts with a dollar sign.
    EXPECT_EQ(st->boundValue(0).asInteger(), 1);
    // The length has twenty digits and does not fit in 64 bits. It must be refused as an engine
    // error during the parse and not escape as a conversion exception of the standard library.
    EXPECT_THROW(conn->prepare("DECLARE v VARCHAR2(99999999999999999999); BEGIN NULL; END;"), engine::Error);
}
