// The stand-in stored routines, called as the library calls them.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "engine/connection.h"
#include "engine/error.h"
#include "engine/registry.h"
#include "erpdb/erpdb.h"
#include "tests/support/CompanyDatabase.h"

namespace {

using engine::Value;

// Calls the routines through SQL, as BEGIN blocks where they change the session and as selects
// where they return a value, then checks the result or the session. The fixture opens a demo
// company database for each test, and the parameterized suites derive from it so that one body
// runs over a table of cases. The company and user held by the session steer what later calls on
// the same connection return. The payables tests read the demo titles relative to TRUNC(SYSDATE),
// so their expected amounts hold on whatever day they run.
class Routines : public ::testing::Test {
protected:
    void SetUp() override { conn = kalvotest::companyDatabase(true); }
    void setCompany(const Value& v) { conn->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(:empresa); END;", {v}); }
    std::shared_ptr<engine::Connection> conn;
};

TEST(Registration, RepeatedCallsChangeNothing)
{
    erpdb::registerRoutines();
    // Read after a first registration, so the comparison holds whether or not an earlier test in
    // this process had already registered the routines.
    unsigned version = engine::Registry::instance().version();
    erpdb::registerRoutines();
    EXPECT_EQ(engine::Registry::instance().version(), version);
    // One name is in lower case on purpose: the registry must find it regardless of case.
    for (const char* name : {"KALVO.PKG_KALVO.SET_EMPRESA", "kalvo.pkg_kalvo.get_empresa", "KALVO.PKG_KALVO.SET_USUARIO",
                             "KALVO.SET_NLS_PARAMETERS", "KALVO.PKG_ERRO.MENSAGEM_PKG", "KALVO.PERMISSAO_EMPRESA"})
        EXPECT_NE(engine::Registry::instance().find(name), nullptr) << name;
}

class CurrentCompany : public Routines, public ::testing::WithParamInterface<const char*> {};

TEST_P(CurrentCompany, ReadsTheSessionsCompany)
{
    // Set directly on the session, so the getter is tested without relying on SET_EMPRESA.
    conn->session().company = 2;
    Value v = conn->scalar(GetParam());
    // A whole company number must come back as an integer; FractionalCompanyStaysAsGiven covers
    // 1.5, which stays a real.
    ASSERT_TRUE(v.isInteger()) << v.asText();
    EXPECT_EQ(v.asInteger(), 2);
}

// The call must work without parentheses, with empty ones, in any case, and from DUAL with or
// without its schema.
INSTANTIATE_TEST_SUITE_P(Spellings, CurrentCompany, ::testing::Values(
    "select KALVO.PKG_KALVO.Get_Empresa EMPRESA from dual",
    "select kalvo.pkg_kalvo.get_empresa() empresa from dual",
    "SELECT KALVO.PKG_KALVO.GET_EMPRESA FROM KALVO.DUAL"));

TEST_F(Routines, SetEmpresaThenGetEmpresaInOneSession)
{
    setCompany(2.0);
    EXPECT_DOUBLE_EQ(conn->session().company, 2.0);
    EXPECT_EQ(conn->scalar("select KALVO.PKG_KALVO.Get_Empresa EMPRESA from dual").asInteger(), 2);
    // A company given as text, as a host may bind it.
    setCompany("1");
    EXPECT_EQ(conn->scalar("select KALVO.PKG_KALVO.Get_Empresa EMPRESA from dual").asInteger(), 1);
}

TEST_F(Routines, CompanyIsPerSession)
{
    // A second, separate in-memory database in which no company schema is created. GET_EMPRESA
    // still answers there, with the starting company 1, since it reads the session and not a
    // table.
    auto other = engine::Connection::open(":memory:");
    setCompany(2.0);
    EXPECT_EQ(other->scalar("select KALVO.PKG_KALVO.Get_Empresa EMPRESA from dual").asInteger(), 1);
    EXPECT_EQ(conn->scalar("select KALVO.PKG_KALVO.Get_Empresa EMPRESA from dual").asInteger(), 2);
}

TEST_F(Routines, FractionalCompanyStaysAsGiven)
{
    setCompany(1.5);
    EXPECT_DOUBLE_EQ(conn->scalar("select KALVO.PKG_KALVO.Get_Empresa EMPRESA from dual").asReal(), 1.5);
}

TEST_F(Routines, NullCompanyIsRefusedAndKeepsTheOldOne)
{
    setCompany(2.0);
    try {
        setCompany(Value());
        FAIL() << "null company accepted";
    } catch (const engine::Error& e) {
        EXPECT_EQ(e.code(), 20001) << e.what();
    }
    // The refusal must come before the session is touched: company 2 from the first call is still
    // current.
    EXPECT_DOUBLE_EQ(conn->session().company, 2.0);
}

TEST_F(Routines, SetUsuarioChangesTheSessionUser)
{
    conn->execute("BEGIN KALVO.PKG_KALVO.SET_USUARIO(:usuario); END;", {"FISCAL"});
    EXPECT_EQ(conn->session().user, "FISCAL");
    // The alias is quoted because USER is a reserved word in Oracle.
    EXPECT_EQ(conn->scalar("select user \"USER\" from dual").asText(), "FISCAL");
    // The form the fiscal packages use: the user re-stated as itself.
    conn->execute("BEGIN KALVO.PKG_KALVO.SET_USUARIO(USER); END;");
    // USER is evaluated to the current session user, FISCAL, before the routine runs, so the call
    // leaves it unchanged.
    EXPECT_EQ(conn->session().user, "FISCAL");
}

TEST_F(Routines, NlsParametersSetTheDayMonthYearFormat)
{
    // Starts from another format, so the test cannot pass merely because the session already had
    // DD/MM/YYYY.
    conn->session().dateFormat = "YYYY-MM-DD";
    conn->execute("BEGIN KALVO.SET_NLS_PARAMETERS; END;");
    EXPECT_EQ(conn->session().dateFormat, "DD/MM/YYYY");
}

// ---- company permissions ----

struct PermissionCase {
    const char* user;
    std::optional<double> company;
    int expected;
};

// GoogleTest uses this to print the case when it fails. std::to_string writes six decimals, so a
// row shows as "COMPRAS/1.000000".
std::ostream& operator<<(std::ostream& os, const PermissionCase& c)
{
    return os << c.user << "/" << (c.company ? std::to_string(*c.company) : "null");
}

class Permission : public Routines, public ::testing::WithParamInterface<PermissionCase> {};

TEST_P(Permission, FollowsTheUsersCompanies)
{
    const auto& c = GetParam();
    conn->session().user = c.user;
    Value company = c.company ? Value(*c.company) : Value();
    EXPECT_EQ(conn->scalar("select KALVO.PERMISSAO_EMPRESA(:empresa) P from dual", {company}).asInteger(), c.expected);
}

// The answer is 1 or 0, and a null company gives 0, not null, so a condition such as "= 1" is
// plainly false for it.
INSTANTIATE_TEST_SUITE_P(DemoUsers, Permission, ::testing::Values(
    PermissionCase{"KALVO", 1.0, 1},      // the schema owner works on every company
    PermissionCase{"KALVO", 2.0, 1},
    PermissionCase{"COMPRAS", 1.0, 1},
    PermissionCase{"COMPRAS", 2.0, 0},
    PermissionCase{"compras", 1.0, 1},    // user names compare regardless of case
    PermissionCase{"FISCAL", 2.0, 1},
    PermissionCase{"VENDAS", 1.0, 0},     // no row at all
    PermissionCase{"COMPRAS", std::nullopt, 0}));

TEST_F(Routines, PermittedCompaniesViewAndListQuery)
{
    conn->session().user = "COMPRAS";
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM KALVO.EMPRESAS_PERMITIDAS").asInteger(), 1);
    // The function, called for each company row, must agree with the view above for the same user.
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM KALVO_FIS.EMPRESA E "
                           "WHERE KALVO.PERMISSAO_EMPRESA(E.CODIGO_EMPRESA) = 1").asInteger(), 1);
    conn->session().user = "FISCAL";
    // Only the session user changed, on the same connection, so the view has to look the user up
    // when it is queried.
    EXPECT_EQ(conn->scalar("SELECT COUNT(*) FROM KALVO.EMPRESAS_PERMITIDAS").asInteger(), 2);
}

// ---- error messages ----

struct MessageCase {
    const char* name;
    const char* text;
    const char* message;   // nullptr: no message of the application
};

class ErrorMessage : public Routines, public ::testing::WithParamInterface<MessageCase> {};

TEST_P(ErrorMessage, MensagemPkgGivesTheApplicationsText)
{
    const auto& c = GetParam();
    Value v = conn->scalar("select kalvo.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual", {c.text});
    if (c.message) EXPECT_EQ(v.asText(), c.message);
    else EXPECT_TRUE(v.isNull()) << v.asText();
}

TEST_P(ErrorMessage, MensagemErroAlwaysGivesSomethingToShow)
{
    const auto& c = GetParam();
    Value v = conn->scalar("select kalvo.pkg_erro.mensagem_erro(:1) mensagem from dual", {c.text});
    // Without an application message the whole input comes back: "ORA-21000: x" gives null from
    // MENSAGEM_PKG but "ORA-21000: x" here.
    EXPECT_EQ(v.asText(), c.message ? c.message : c.text);
}

// Only five-digit codes from 20000 to 20999 count as the application's. Text before the code is
// dropped, nested codes are peeled off ("ORA-20000: ORA-20105: Fornecedor bloqueado" leaves
// "Fornecedor bloqueado"), and the message runs on over line breaks until the ORA-06512 call
// stack.
INSTANTIATE_TEST_SUITE_P(Texts, ErrorMessage, ::testing::Values(
    MessageCase{"Plain", "ORA-20001: Nota já fechada!", "Nota já fechada!"},
    MessageCase{"WithCallStack", "ORA-20001: Nota já fechada!\nORA-06512: at \"KALVO_MAT.PKG_NOTA_ENTRADA\", line 12",
                "Nota já fechada!"},
    MessageCase{"ReRaised", "ORA-20000: ORA-20105: Fornecedor bloqueado", "Fornecedor bloqueado"},
    MessageCase{"AfterDriverText", "Erro geral de SQL.\nORA-20010: Saldo insuficiente\nna conta 12\nORA-06512: at line 3",
                "Saldo insuficiente\nna conta 12"},
    MessageCase{"HighestCode", "ORA-20999: Limite", "Limite"},
    MessageCase{"EmptyMessage", "ORA-20999: ", nullptr},
    MessageCase{"OracleError", "ORA-00001: unique constraint (KALVO.PK_PARAMETERS) violated", nullptr},
    MessageCase{"OutsideTheRange", "ORA-21000: x", nullptr},
    MessageCase{"ShortCode", "ORA-2001: x", nullptr},
    MessageCase{"NoCode", "Falha de comunicação", nullptr}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(Routines, NullErrorTextGivesNull)
{
    EXPECT_TRUE(conn->scalar("select kalvo.pkg_erro.MENSAGEM_PKG(:mensagem) mensagem from dual", {""}).isNull());
}

// The payables amounts of the demo titles today: open, overdue with fine and daily interest,
// partly paid (less its rebate), settled, in dollars.
struct CasoValor {
    const char* funcao;
    int titulo;
    double esperado;
};
class PayableAmounts : public Routines, public ::testing::WithParamInterface<CasoValor> {};

TEST_P(PayableAmounts, ComeFromThePaymentsAndChargesOfTheTitle)
{
    const CasoValor& c = GetParam();
    // A function name cannot be a bind variable, so it is joined into the SQL; the title number is
    // bound.
    const Value v = conn->scalar(std::string("SELECT ") + c.funcao + "(:t, TRUNC(SYSDATE)) FROM DUAL", {Value(c.titulo)});
    // Half a cent of tolerance absorbs binary rounding in sums such as 99150.00 + 1983.00 + 3 *
    // 33.05 = 101232.15.
    EXPECT_NEAR(v.asReal(), c.esperado, 0.005) << c.funcao << " " << c.titulo;
}

// Title 1005 leaves 18722.15 - 8000.00 - 250.00 = 10472.15 open, yet its settled amount is
// 8000.00: the rebate lowers the debt without counting as payment. Title 1001 carries no charges,
// so its open and updated amounts agree.
INSTANTIATE_TEST_SUITE_P(
    Demo, PayableAmounts,
    ::testing::Values(CasoValor{"KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO", 1001, 186420.00},
                      CasoValor{"KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO", 1001, 186420.00},
                      // 3 days overdue: the fine 1,983.00 and 3 x 33.05 of daily interest.
                      CasoValor{"KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO", 1002, 99150.00 + 1983.00 + 3 * 33.05},
                      CasoValor{"KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO", 1005, 18722.15 - 8000.00 - 250.00},
                      CasoValor{"KALVO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO", 1005, 8000.00},
                      CasoValor{"KALVO_FIN.PKG_TITULO_PAGAR.VALOR_PAGO", 1005, 8000.00},
                      CasoValor{"KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO", 1004, 0},
                      CasoValor{"KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ATUALIZADO", 1004, 0},
                      CasoValor{"KALVO_FIN.PKG_TITULO_PAGAR.VALOR_LIQUIDADO", 1004, 188450.00}));

TEST_F(Routines, IndexRateIsTheLatestOnOrBeforeTheDateAndOneWithoutAny)
{
    auto taxa = [&](int indice, int diasAtras) {
        return conn->scalar("SELECT KALVO_FIN.VALOR_INDICE(:i, TRUNC(SYSDATE) - :d) FROM DUAL", {Value(indice), Value(diasAtras)}).asReal();
    };
    EXPECT_DOUBLE_EQ(taxa(3, 0), 5.472);
    // Five days back an earlier rate applies, not today's 5.472, so the date argument really
    // selects the row.
    EXPECT_DOUBLE_EQ(taxa(3, 5), 5.5135);
    EXPECT_DOUBLE_EQ(taxa(3, 40), 1.0);   // before the first rate
    // An index without rates gives 1.0, which leaves an amount unchanged when multiplied.
    EXPECT_DOUBLE_EQ(taxa(1, 0), 1.0);
}

TEST_F(Routines, PayableAmountsFollowANewPaymentAtOnce)
{
    // The same query text runs after each change, so an amount remembered from an earlier run
    // would show up as a wrong result.
    const std::string aberto = "SELECT KALVO_FIN.PKG_TITULO_PAGAR.VALOR_ABERTO(1003, TRUNC(SYSDATE)) FROM DUAL";
    EXPECT_DOUBLE_EQ(conn->scalar(aberto).asReal(), 99150.00);
    conn->execute("INSERT INTO KALVO_FIN.PAGAMENTO_TITULO (SEQUENCIAL_PAGAMENTO, SEQUENCIAL_TITULO_PAGAR, DATA, VALOR) "
                  "VALUES (90, 1003, TRUNC(SYSDATE), 150)");
    // 99150.00 less the new payment of 150 is 99000.00.
    EXPECT_DOUBLE_EQ(conn->scalar(aberto).asReal(), 99000.00);
    conn->begin();
    conn->execute("DELETE FROM KALVO_FIN.PAGAMENTO_TITULO WHERE SEQUENCIAL_PAGAMENTO = 90");
    // Inside the transaction the deleted payment no longer counts; after the rollback it is back
    // and the amount returns to 99000.00.
    EXPECT_DOUBLE_EQ(conn->scalar(aberto).asReal(), 99150.00);
    conn->rollback();
    EXPECT_DOUBLE_EQ(conn->scalar(aberto).asReal(), 99000.00);
    conn->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET RAZAO_SOCIAL_FAVORECIDO = 'Favorecido X' WHERE SEQUENCIAL_TITULO_PAGAR = 1003");
    EXPECT_EQ(conn->scalar("SELECT KALVO_FIN.DESCRICAO_TITULO(1003) FROM DUAL").asText(), "Favorecido X");
    // Title 1002 was not updated, so its description must keep the demo's name.
    EXPECT_EQ(conn->scalar("SELECT KALVO_FIN.DESCRICAO_TITULO(1002) FROM DUAL").asText(), "Fazenda Santa Luzia - José Aparecido Moraes");
}

} // namespace
