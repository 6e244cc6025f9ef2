// The statements the application frame runs on the company database, on the demo rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/connection.h"
#include "engine/error.h"
#include "erpdb/erpdb.h"
#include "tests/support/CompanyDatabase.h"

namespace {

using engine::Value;

class LibraryStatements : public ::testing::Test {
protected:
    // Runs before each test, so the tests take their connection from here and do not open one
    // themselves.
    void SetUp() override { conn = kalvotest::companyDatabase(true); }
    // Reads a single number, so the SQL must give one row with the number in its first column, as
    // COUNT(*) does. Parameters go in by position.
    long long count(const std::string& sql, const std::vector<Value>& params = {})
    {
        return conn->scalar(sql, params).asInteger();
    }
    std::shared_ptr<engine::Connection> conn;
};

// One case of the parameterized suite. The values in params are in the order of the placeholders
// and are bound by index, even where the SQL names them, as in :empresa.
struct Statement {
    const char* sql;
    std::vector<Value> params;
};

class RunsOnTheSchema : public LibraryStatements, public ::testing::WithParamInterface<Statement> {};

// Holds no expectation on the rows: a case passes when preparing, binding and running raise no
// error, so a query that finds nothing passes too.
TEST_P(RunsOnTheSchema, Runs)
{
    auto st = conn->prepare(GetParam().sql);
    // Indexes start at 0, so the value for a placeholder written :1 is bound at 0.
    for (size_t i = 0; i < GetParam().params.size(); ++i) st->bind(int(i), GetParam().params[i]);
    if (st->isQuery()) st->next();
    else st->execute();
}

// The company code is bound once as the number 1.0 and once as the text "1", so both kinds of
// value must be accepted against CODIGO_EMPRESA.
INSTANTIATE_TEST_SUITE_P(Frame, RunsOnTheSchema, ::testing::Values(
    Statement{"select * from kalvo.kalvo_session where name like '*BDE*%' order by n_value", {}},
    Statement{"delete kalvo.kalvo_session where name like '*BDE*%'", {}},
    Statement{"select KALVO.PKG_KALVO.Get_Empresa EMPRESA from dual", {}},
    Statement{"select RAZAO_SOCIAL NOME from KALVO_FIS.EMPRESA WHERE Codigo_Empresa=:empresa", {1.0}},
    Statement{"SELECT LOGOTIPO FROM KALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = KALVO.PKG_KALVO.GET_EMPRESA", {}},
    Statement{"select UPPER(min(name)) NAME from KALVO.parameters", {}},
    Statement{"SELECT ativa_log_auditoria FROM KALVO.CONFIG_KALVO", {}},
    Statement{"SELECT RAZAO_SOCIAL FROM KALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1", {"1"}},
    Statement{"DELETE KALVO.CLAUSULA_IN WHERE CHAVE = :Chave", {5}},
    Statement{"select kalvo.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual", {"ORA-20001: x"}},
    Statement{"BEGIN KALVO.SET_NLS_PARAMETERS; END;", {}},
    Statement{"BEGIN KALVO.PKG_KALVO.SET_EMPRESA(:empresa); END;", {1.0}}));

TEST_F(LibraryStatements, SessionRowsAreReadInOrderAndDeleted)
{
    const char* ins = "INSERT INTO KALVO.KALVO_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:1, :2, :3)";
    // Inserted against the order of N_VALUE (2, then 1), so the expected list only comes out right
    // if the ORDER BY is applied.
    conn->execute(ins, {"*BDE*LANGUAGE", "3", 2});
    conn->execute(ins, {"*BDE*DEFAULT COMPANY", "2", 1});
    // Lacks the *BDE* prefix and has the lowest N_VALUE, so it would come first in the list if the
    // LIKE let it through. The asterisks are plain characters there; only % is a wildcard.
    conn->execute(ins, {"HOST ONLY", "x", 0});
    auto st = conn->prepare("select * from kalvo.kalvo_session where name like '*BDE*%' order by n_value");
    std::vector<std::string> names;
    while (st->next()) names.push_back(st->column(0).asText());
    EXPECT_EQ(names, (std::vector<std::string>{"*BDE*DEFAULT COMPANY", "*BDE*LANGUAGE"}));
    st.reset();
    EXPECT_EQ(conn->execute("delete kalvo.kalvo_session where name like '*BDE*%'"), 2);
    // The row left is HOST ONLY.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KALVO.KALVO_SESSION"), 1);
}

TEST_F(LibraryStatements, InListRowsByType)
{
    // The check compares with a literal in the SQL instead of binding the value again, so it tests
    // what was stored and not just that two bindings agree.
    struct { const char* column; Value value; const char* check; } cases[] = {
        {"NUMERO", 42.5, "NUMERO = 42.5"},
        {"CARACTER", "SP", "CARACTER = 'SP'"},
        {"DATA", "15/12/2026", "DATA = TO_DATE('15/12/2026','DD/MM/YYYY')"},
    };
    for (const auto& c : cases) {
        // Clears the row of the case before, so the count of 1 below can only come from this
        // case's insert.
        conn->execute("DELETE KALVO.CLAUSULA_IN WHERE CHAVE = :Chave", {5});
        // Bound as the datasets bind text: a text that reads as a date becomes a date.
        auto ins = conn->prepare(std::string("INSERT INTO KALVO.CLAUSULA_IN ( CHAVE , \n") + c.column +
                                 " ) \nVALUES ( :CHAVE , :DADOS )");
        ins->bind("CHAVE", 5);
        // "15/12/2026" has to arrive as a date to equal the TO_DATE in its check, while "SP" stays
        // text.
        ins->bindSmart(ins->paramIndex("DADOS"), c.value);
        ins->execute();
        EXPECT_EQ(count(std::string("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE = 5 AND ") + c.check), 1)
            << c.column;
    }
    // Another key is not touched by clearing key 5.
    conn->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (6, 1)");
    // The DATA row of the last case is still under key 5 here; once it is gone, the total of 1 is
    // the row of key 6.
    conn->execute("DELETE KALVO.CLAUSULA_IN WHERE CHAVE = :Chave", {5});
    EXPECT_EQ(count("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN"), 1);
}

TEST_F(LibraryStatements, AuditBlockWritesItsRow)
{
    // The inner handler swallows every error, so a failed insert would not show in execute; only
    // the row counts below reveal it.
    const char* block =
        "begin\n"
        " begin\n"
        "  insert into KALVO.LOG_KALVO (USUARIO, DATA, FORM, ACTION, OBSERVACAO)\n"
        "    values (USER, sysdate, :form, :action, :log ); \n"
        "  commit;\n"
        " EXCEPTION WHEN others THEN\n"
        "   null;\n"
        " end;\n"
        "end;";
    // The block writes USER into USUARIO, so the session's user is set before it runs and looked
    // for afterwards.
    conn->session().user = "FISCAL";
    // Counted first so that the test does not depend on the log being empty.
    long long before = count("SELECT COUNT(*) FROM KALVO.LOG_KALVO");
    conn->execute(block, {"F_NotasEntrada", "ALTERACAO", "Número da nota alterado"});
    EXPECT_EQ(count("SELECT COUNT(*) FROM KALVO.LOG_KALVO"), before + 1);
    // DATA comes from sysdate and differs on each run, so it is only checked for not being null.
    // The accented text must come back equal to what was bound.
    EXPECT_EQ(count("SELECT COUNT(*) FROM KALVO.LOG_KALVO WHERE USUARIO = 'FISCAL' AND FORM = 'F_NotasEntrada' "
                    "AND ACTION = 'ALTERACAO' AND OBSERVACAO = :1 AND DATA IS NOT NULL",
                    {"Número da nota alterado"}),
              1);
}

} // namespace
