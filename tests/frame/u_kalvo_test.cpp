/*
 * Drives the text, SQL, fiscal and scrambling routines of U_KALVO and checks their results, their
 * messages and their refusals. Tests that need data derive from one fixture, which gives each test
 * a fresh demo database as the session the routines use without being handed a connection, plus a
 * recorder for the dialogs they show. A test usually changes a session field or a table row
 * through the raw connection, calls the routine, and then reads the tables or the recorded
 * dialogs. Parameterised suites keep their rows in small case structs, where a null expected value
 * often means a null result or a refusal. The scrambler tests need no database, but they do need
 * the environment prepared by their own fixture.
 */
#include <cstdlib>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <tuple>
#include <vector>
#include <gtest/gtest.h>
#include <QBuffer>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include "engine/connection.h"
#include "erpdb/erpdb.h"
#include "tests/support/CompanyDatabase.h"
#include "frame/Rotinas.h"
#include "frame/U_KALVO.h"
#include "platform/db/Database.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/Environment.h"
#include "tests/support/Text.h"
#include "platform/core/Utf8.h"

namespace erpdb { void registerFiscalRoutines(); }

using namespace U_KALVO;
using plat::DateTime;
using plat::Variant;
using plat::db::Database;
using plat::db::Query;

namespace {

using plat::u;
using kalvotest::s;

// A fresh demo company database adopted as the shared session "Data_Base".
class ComBanco : public ::testing::Test {
protected:
    // GoogleTest runs this once per suite, and the parameterised fixtures below inherit it, so the
    // registration happens several times in one process and has to tolerate that.
    static void SetUpTestSuite() { erpdb::registerFiscalRoutines(); }
    void SetUp() override
    {
        db = std::make_unique<Database>(QStringLiteral("Data_Base"));
        db->adopt(kalvotest::companyDatabase(true));
        // The flag is a global of the routines' namespace and outlives the test object. It is
        // cleared here and again in TearDown, so an audit test that sets it cannot change what a
        // later test writes to the log.
        ExisteTelaLista = false;
    }
    void TearDown() override { ExisteTelaLista = false; }
    // The warnings shown, as (type, title, text).
    std::vector<std::tuple<plat::ui::MsgType, std::string, std::string>> avisos()
    {
        std::vector<std::tuple<plat::ui::MsgType, std::string, std::string>> r;
        for (const auto& d : dialogos->records()) {
            // Checking the buttons here means that a test reading the warnings also proves that
            // the user was offered nothing but Ok. The check does not stop the loop, so the
            // remaining dialogs are still collected.
            EXPECT_EQ(d.request.buttons, plat::ui::Btn::Ok);
            r.emplace_back(d.request.type, s(d.request.title), s(d.request.text));
        }
        return r;
    }
    engine::Connection& conn() { return db->connection(); }
    // Goes straight to the connection instead of through the routines under test, so a count can
    // serve as independent evidence of what they did or did not change.
    long long conta(const std::string& sql) { return conn().scalar(sql).asInteger(); }

    // Owned by the fixture, so a test may reset it early to see how a routine behaves with no
    // session. TearDown therefore must not use it. Members are destroyed in reverse order, so the
    // dialog script goes before the database.
    std::unique_ptr<Database> db;
    plat::ui::ScopedScriptedDialogs dialogos;
};

// ---------------------------------------------------------------- who and where

TEST_F(ComBanco, ReportsSessionUserCompanyAndInstallation)
{
    EXPECT_EQ(s(UsuarioAtual()), "KALVO");
    EXPECT_EQ(CodigoUsuario(), 1);
    // The session fields are changed under a live connection, and the next calls must already
    // report the new values. A routine that remembered the first user or company would still
    // answer KALVO and 1.
    conn().session().user = "FISCAL";
    conn().session().uid = 57;
    conn().session().company = 2;
    EXPECT_EQ(s(UsuarioAtual()), "FISCAL");
    EXPECT_EQ(CodigoUsuario(), 57);
    const Variant empresa = EmpresaAtual();
    // The type is checked apart from the number, because toInt could also give 2 from a Variant of
    // another type, and callers may depend on receiving an Integer.
    EXPECT_EQ(empresa.type(), plat::VarType::Integer);
    EXPECT_EQ(empresa.toInt(), 2);
    EXPECT_EQ(s(NomeInstalacao()), "RIOCLARETE");
}

TEST_F(ComBanco, NamesCompanyInUpperCaseAllForZeroOrLessAndEmptyWhenUnknown)
{
    // The row holds the name in mixed case, as the look-up cases below show. Upper-casing has to
    // cover accented letters too: the í in Frigorífico must become Í, which a conversion limited
    // to ASCII would leave alone.
    EXPECT_EQ(s(NomeEmpresa(1)), "FRIGORÍFICO RIO CLARETE LTDA");
    EXPECT_EQ(s(NomeEmpresa(77)), "");
    EXPECT_EQ(s(NomeEmpresa(0)), "<Todas>");
    EXPECT_EQ(s(NomeEmpresa(-3)), "<Todas>");
    db.reset();   // no session at all: still no query for "all companies"
    EXPECT_EQ(s(NomeEmpresa(0)), "<Todas>");
}

TEST_F(ComBanco, ServerClockFollowsTheDatabase)
{
    const DateTime antes = DataHoraServidor();
    conn().session().clockOffsetDays = 10;
    // Subtracting two times gives days. The tolerance of 0.01 day is a little over 14 minutes,
    // enough to absorb the time that passes between the two calls and still far too small to hide
    // a missing offset of 10 days.
    EXPECT_NEAR(DataHoraServidor() - antes, 10.0, 0.01);
}

TEST_F(ComBanco, CompanyLogoIsReadAndAnyFailureMeansNone)
{
    // Clears the logo of every company first, so that the image stored below for company 1 is the
    // one source of a non-null result.
    conn().execute("UPDATE KALVO_FIS.EMPRESA SET LOGOTIPO = NULL");
    EXPECT_EQ(LogotipoEmpresa(), nullptr);
    // Width and height differ on purpose: a result of 4 by 3 shows that the stored picture itself
    // was decoded and that its sides were not swapped.
    QImage img(4, 3, QImage::Format_RGB32);
    img.fill(Qt::red);
    QByteArray png;
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    ASSERT_TRUE(img.save(&buf, "PNG"));
    Query q;
    q.sql.add("UPDATE KALVO_FIS.EMPRESA SET LOGOTIPO = :logo WHERE CODIGO_EMPRESA = :empresa");
    q.param("logo").setAsBlob(png);
    q.param("empresa").setAsInteger(1);
    q.execSql();
    auto logo = LogotipoEmpresa();
    // Must stop the test on failure, because the next line dereferences the pointer.
    ASSERT_NE(logo, nullptr);
    EXPECT_EQ(logo->size(), QSize(4, 3));

    conn().session().company = 2;   // the logo is the current company's
    EXPECT_EQ(LogotipoEmpresa(), nullptr);
    // The same statement is run again with new parameter values, this time giving company 2 bytes
    // that no image format accepts. The session is already on company 2, so the failed decoding is
    // what yields null here, not a missing row.
    q.param("logo").setAsBlob(QByteArray("not an image"));
    q.param("empresa").setAsInteger(2);
    q.execSql();
    EXPECT_EQ(LogotipoEmpresa(), nullptr);
    // Has to be the last step, since nothing after it could read the table. An SQL error ends in
    // the same null as an absent or unreadable logo, so a caller cannot tell these situations
    // apart.
    conn().execute("DROP TABLE KALVO_FIS.EMPRESA");
    EXPECT_EQ(LogotipoEmpresa(), nullptr);
}

// ---------------------------------------------------------------- look-ups

struct BuscaCase {
    // Shown through PrintTo when a case is listed or fails. The suites give no name generator, so
    // the test names themselves carry just an index.
    const char* nome;
    const char* tabela;
    const char* campo;
    const char* chave;
    const char* condicao;
    Variant valor;
    const char* esperado;   // nullptr: Null
    // The default lets most rows leave out the bound values. Only conditions that contain named
    // parameters fill it in.
    std::vector<ValorCondicao> valores = {};
};
// GoogleTest finds this overload by the argument's type. Without it a failing case would be
// printed as raw bytes of the struct. The other case structs have one for the same reason.
void PrintTo(const BuscaCase& c, std::ostream* os) { *os << c.nome; }

// The company's country look-up reads the demo's country table (Brazil: code 55).
class BuscaCampoCasos : public ComBanco, public ::testing::WithParamInterface<BuscaCase> {};

// Null is demanded exactly when no value is expected, whether the row is absent, the key is null
// or empty, or the column itself is null. The other branch first rules out null and empty, so a
// lost value is reported as such and not as a text difference.
TEST_P(BuscaCampoCasos, ReadsFirstColumnByBoundKey)
{
    const auto& c = GetParam();
    const Variant v = BuscaCampo(c.tabela, c.campo, c.chave, u(c.condicao), c.valor, c.valores);
    if (!c.esperado) {
        EXPECT_TRUE(v.isNull()) << s(v.toString());
    } else {
        ASSERT_FALSE(v.isEmptyOrNull());
        EXPECT_EQ(s(v.toString()), c.esperado);
    }
}

// The first rows vary the type of the key against number, date and text columns: the text 2 and
// the float 2.0 both find company 2, in MT. Later rows cover the condition. A semicolon is
// accepted inside a quoted literal, and an OR must stay confined to the condition so that it
// cannot loosen the key. In the join, customer 1002 matches on Campinas and region SE and gives
// São Paulo; the value named REGIAO serves the parameter :regiao, so case is ignored in those
// names.
INSTANTIATE_TEST_SUITE_P(Chaves, BuscaCampoCasos, ::testing::Values(
    BuscaCase{"IntegerKey", "KALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", Variant(1),
              "Frigorífico Rio Clarete Ltda"},
    BuscaCase{"TextKeyOnNumberColumn", "KALVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "", Variant("2"), "MT"},
    BuscaCase{"FloatKey", "KALVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "", Variant(2.0), "MT"},
    BuscaCase{"FractionKey", "KALVO_FIS.COMBUSTIVEIS_TRIB_MONOFASIC", "ID_COMBUSTIVEL", "ADREM_ICMS", "",
              Variant(1.12), "2"},
    BuscaCase{"CurrencyKey", "KALVO_FIS.COMBUSTIVEIS_TRIB_MONOFASIC", "ID_COMBUSTIVEL", "ADREM_ICMS", "",
              Variant(plat::Currency::fromDouble(1.47)), "3"},
    BuscaCase{"DateKey", "KALVO_FIN.HOMOLOGACAO_BOLETO", "ID_ESPECIE_COBRANCA", "DATA_HOMOLOGACAO", "",
              Variant(DateTime::encode(2025, 2, 10)), "12"},
    BuscaCase{"TextKey", "KALVO_MAT.ESTADO", "NOME", "UF", "", Variant("SP"), "São Paulo"},
    BuscaCase{"MixedCaseNames", "Kalvo_fis.Empresa", "razao_social", "codigo_empresa", "", Variant(1),
              "Frigorífico Rio Clarete Ltda"},
    BuscaCase{"ExtraConditionHolds", "KALVO_FIS.EMPRESA", "CIDADE", "CODIGO_EMPRESA", "UF = 'MS'", Variant(1),
              "Campo Grande"},
    BuscaCase{"ExtraConditionFails", "KALVO_FIS.EMPRESA", "CIDADE", "CODIGO_EMPRESA", "UF = 'MT' OR UF IS NULL",
              Variant(1), nullptr},
    BuscaCase{"ConditionWithParenthesesAndQuotedSemicolon", "KALVO_MAT.ESTADO", "UF", "CODIGO_IBGE",
              "(NOME <> 'a;b') AND (CODIGO_REGIAO_UF IN ('CO', 'SE'))", Variant(35), "SP"},
    BuscaCase{"NoRow", "KALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", Variant(99), nullptr},
    BuscaCase{"NullKey", "KALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", Variant::null(), nullptr},
    BuscaCase{"EmptyKey", "KALVO_FIS.EMPRESA", "RAZAO_SOCIAL", "CODIGO_EMPRESA", "", Variant(), nullptr},
    BuscaCase{"NullColumn", "KALVO_FIN.CLIENTE", "UF", "CODIGO_CLIENTE", "", Variant(1004), nullptr},
    BuscaCase{"CompanyCountryOverTwoTables", "kalvo_fis.pais, kalvo_fis.empresa", "pais.codigo_pais",
              "empresa.codigo_empresa", "pais.id_pais = empresa.id_pais", Variant(1), "55"},
    BuscaCase{"AliasedTable", "KALVO_FIS.EMPRESA E", "E.CIDADE", "E.CODIGO_EMPRESA", "E.UF = 'MT'", Variant(2),
              "Rondonópolis"},
    BuscaCase{"ExpressionField", "KALVO_FIN.CLIENTE", "nvl(UF,'x')", "CODIGO_CLIENTE", "", Variant(1004), "x"},
    BuscaCase{"JoinWithBoundValues", "KALVO_FIN.CLIENTE C, KALVO_MAT.ESTADO E", "E.NOME", "C.CODIGO_CLIENTE",
              "E.UF = C.UF AND C.CIDADE = :cidade AND E.CODIGO_REGIAO_UF IN (:regiao, 'X')", Variant(1002),
              "São Paulo", {{"cidade", Variant("Campinas")}, {"REGIAO", Variant("SE")}}},
    BuscaCase{"JoinWithBoundValuesNoRow", "KALVO_FIN.CLIENTE C, KALVO_MAT.ESTADO E", "E.NOME", "C.CODIGO_CLIENTE",
              "E.UF = C.UF AND C.CIDADE = :cidade", Variant(1002), nullptr, {{"cidade", Variant("Salvador")}}}));

// Holds the four texts that make up a look-up. In each row one of them is unacceptable and the
// rest are ordinary, so a refusal can be traced to that one.
struct NomeRuim {
    const char* nome;
    const char* tabela;
    const char* campo;
    const char* chave;
    const char* condicao;
};
void PrintTo(const NomeRuim& c, std::ostream* os) { *os << c.nome; }

class NomesRecusados : public ComBanco, public ::testing::WithParamInterface<NomeRuim> {};

// Names and conditions are the calling code's; anything that could carry other SQL is refused
// before it reaches the database, by both look-ups.
TEST_P(NomesRecusados, BeforeAnySqlRuns)
{
    const auto& c = GetParam();
    // Some of the texts contain a DELETE on this very table. Comparing its row count before and
    // after shows that the refusal came before any of them could take effect, which the exception
    // alone would not prove.
    const long long empresas = conta("SELECT COUNT(*) FROM KALVO_FIS.EMPRESA");
    EXPECT_THROW(BuscaCampo(u(c.tabela), u(c.campo), u(c.chave), u(c.condicao), Variant(1)), NomeInvalido);
    EXPECT_THROW(BuscaRegistro(u(c.tabela), u(c.campo), u(c.chave), u(c.condicao), Variant(1)), NomeInvalido);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_FIS.EMPRESA"), empresas);
}

// Rows sit close to the accepted forms above: one alias passes, two do not. The text 1=0) OR (1=1
// has as many opening as closing parentheses, so counting them is not enough; the depth falls
// below zero at the first closing one. In the double-quote row, the double quote lies inside a
// single-quoted literal and must count as plain text, which leaves the following parenthesis to
// take the depth below zero. The last row names a parameter for which no value is passed.
INSTANTIATE_TEST_SUITE_P(Casos, NomesRecusados, ::testing::Values(
    NomeRuim{"TableWithStatement", "KALVO_FIS.EMPRESA; DELETE KALVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", ""},
    NomeRuim{"TableWithTwoAliases", "KALVO_FIS.EMPRESA E X", "UF", "CODIGO_EMPRESA", ""},
    NomeRuim{"TableWithFourParts", "A.B.C.D", "UF", "CODIGO_EMPRESA", ""},
    NomeRuim{"EmptyTable", "", "UF", "CODIGO_EMPRESA", ""},
    NomeRuim{"EmptyItemInTableList", "KALVO_FIS.EMPRESA,", "UF", "CODIGO_EMPRESA", ""},
    NomeRuim{"EmptyField", "KALVO_FIS.EMPRESA", " ", "CODIGO_EMPRESA", ""},
    NomeRuim{"FieldWithStatement", "KALVO_FIS.EMPRESA", "UF FROM DUAL; DELETE KALVO_FIS.EMPRESA", "CODIGO_EMPRESA", ""},
    NomeRuim{"FieldWithComment", "KALVO_FIS.EMPRESA", "UF --", "CODIGO_EMPRESA", ""},
    NomeRuim{"FieldUnclosedQuote", "KALVO_FIS.EMPRESA", "nvl(UF,'x)", "CODIGO_EMPRESA", ""},
    NomeRuim{"KeyWithOr", "KALVO_FIS.EMPRESA", "UF", "1=1 OR CODIGO_EMPRESA", ""},
    NomeRuim{"KeyStartingWithDigit", "KALVO_FIS.EMPRESA", "UF", "1X", ""},
    NomeRuim{"ConditionLeavingParentheses", "KALVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "1=0) OR (1=1"},
    NomeRuim{"ConditionUnclosedParenthesis", "KALVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "(UF = 'MS'"},
    NomeRuim{"ConditionUnclosedQuote", "KALVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "UF = 'MS"},
    NomeRuim{"ConditionWithComment", "KALVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "UF = 'MS' --"},
    NomeRuim{"ConditionWithBlockComment", "KALVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "UF = 'MS' /* x */"},
    NomeRuim{"ConditionWithStatement", "KALVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "1=1; DELETE KALVO_FIS.EMPRESA"},
    NomeRuim{"ConditionDoubleQuoteInsideLiteral", "KALVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "UF = '\"') OR (1=1"},
    NomeRuim{"ConditionUnclosedQuotedName", "KALVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "\"UF = 'MS'"},
    NomeRuim{"ConditionWithParameter", "KALVO_FIS.EMPRESA", "UF", "CODIGO_EMPRESA", "UF = :uf"}));

// Values for the condition's parameters go with the names the condition uses, no more.
TEST_F(ComBanco, ConditionValuesMatchTheConditionsParameters)
{
    // One list is used three ways: it fits the condition, it is left over when the condition has
    // no parameter, and it falls short when the condition also names :cidade. Both mismatches are
    // refused, so a misspelled name shows up at once.
    const std::vector<ValorCondicao> uf{{"uf", Variant("MS")}};
    EXPECT_EQ(s(BuscaCampo("KALVO_FIS.EMPRESA", "CIDADE", "CODIGO_EMPRESA", "UF = :uf", Variant(1), uf).toString()),
              "Campo Grande");
    EXPECT_THROW(BuscaCampo("KALVO_FIS.EMPRESA", "CIDADE", "CODIGO_EMPRESA", "UF = 'MS'", Variant(1), uf), NomeInvalido);
    EXPECT_THROW(BuscaCampo("KALVO_FIS.EMPRESA", "CIDADE", "CODIGO_EMPRESA", "UF = :uf AND CIDADE = :cidade",
                            Variant(1), uf),
                 NomeInvalido);
    // Here the condition is empty, so any value is one too many; the name 1 is not an identifier
    // either.
    EXPECT_THROW(BuscaRegistro("KALVO_FIS.EMPRESA", "CIDADE", "CODIGO_EMPRESA", "", Variant(1), {{"1", Variant(2)}}),
                 NomeInvalido);
    // The computed column gets the alias ESTADO, which is the name the caller then uses to fetch
    // it. Company 2 is in MT, so the bound condition U.UF <> MS holds and the row is found.
    auto r = BuscaRegistro("KALVO_FIS.EMPRESA E, KALVO_MAT.ESTADO U", "E.CIDADE, nvl(U.NOME, '?') ESTADO",
                           "E.CODIGO_EMPRESA", "U.UF = E.UF AND U.UF <> :fora", Variant(2), {{"fora", Variant("MS")}});
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(s(r->byName("CIDADE").asString()), "Rondonópolis");
    EXPECT_EQ(s(r->byName("ESTADO").asString()), "Mato Grosso");
}

TEST_F(ComBanco, BuscaRegistroGivesEveryColumnAsTextTypedInputOutputParameters)
{
    // The column list is one text but gives one parameter per column, in the order written.
    // Customer 1004 is chosen because its UF is null.
    auto r = BuscaRegistro("KALVO_FIN.CLIENTE", "CODIGO_CLIENTE, RAZAO_SOCIAL, UF", "CODIGO_CLIENTE", "",
                           Variant(1004));
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->count(), 3);
    EXPECT_EQ(s((*r)[0].name()), "CODIGO_CLIENTE");
    EXPECT_EQ(s((*r)[1].name()), "RAZAO_SOCIAL");
    EXPECT_EQ(s((*r)[2].name()), "UF");
    for (int i = 0; i < 3; ++i) EXPECT_EQ((*r)[i].paramType, plat::db::ParamType::InputOutput);
    // The declared type stays numeric while the value next to it is text. Code that reads the
    // value must therefore expect the string 1004, not a number, even though dataType says
    // otherwise.
    EXPECT_TRUE(plat::db::isNumericType((*r)[0].dataType()));
    EXPECT_EQ((*r)[1].dataType(), plat::db::FieldType::String);
    EXPECT_EQ((*r)[0].value().type(), plat::VarType::String);
    EXPECT_EQ(s((*r)[0].value().toString()), "1004");
    EXPECT_EQ(s((*r)[1].asString()), "Exportadora de Carnes Paranaguá Ltda");
    EXPECT_EQ(s((*r)[2].asString()), "");   // null column as empty text

    // With a star, the columns are reached by name, since their order belongs to the table. PR
    // lies in region S, so the same look-up with region N finds nothing and returns null instead
    // of an empty set of parameters.
    auto todos = BuscaRegistro("KALVO_MAT.ESTADO", "*", "UF", "CODIGO_REGIAO_UF = 'S'", Variant("PR"));
    ASSERT_NE(todos, nullptr);
    EXPECT_EQ(s(todos->byName("NOME").asString()), "Paraná");
    EXPECT_EQ(BuscaRegistro("KALVO_MAT.ESTADO", "*", "UF", "CODIGO_REGIAO_UF = 'N'", Variant("PR")), nullptr);
    EXPECT_EQ(BuscaRegistro("KALVO_MAT.ESTADO", "UF", "UF", "", Variant("XX")), nullptr);
}

TEST_F(ComBanco, ReadsConfigurationColumnsAndNullWhenTableIsEmpty)
{
    EXPECT_EQ(LeConfiguracao("ativa_log_auditoria").toInt(), 0);
    EXPECT_EQ(s(LeConfiguracao("CALCULO_FATURAMENTO").toString()), "METODO_A");
    // The argument must be a bare column name. Even the correct column is refused when written
    // with its schema and table, as is a text that tries to continue the statement. An ordinary
    // name that the table lacks also raises, but the test does not fix which exception.
    EXPECT_THROW(LeConfiguracao("KALVO.CONFIG_KALVO.ATIVA_LOG_AUDITORIA"), NomeInvalido);
    EXPECT_THROW(LeConfiguracao("1 FROM DUAL UNION SELECT NAME"), NomeInvalido);
    EXPECT_THROW(LeConfiguracao("COLUNA_QUE_NAO_EXISTE"), std::exception);
    // With no configuration row left, the read gives Null and does not raise, so callers have to
    // be ready for a null setting.
    conn().execute("DELETE KALVO.CONFIG_KALVO");
    EXPECT_TRUE(LeConfiguracao("ativa_log_auditoria").isNull());
}

TEST_F(ComBanco, DrawsSequenceValuesAndNamesAMissingSequence)
{
    // The demo sequence gives 2 on its first draw here. Each successful call uses up a number, so
    // the expected values depend on the order of the calls in this test: 2, then 3, then 4 at the
    // end.
    EXPECT_EQ(ProximoSequencial("KALVO_FIN.SQ_HOMOLOGACAO_BOLETO"), 2.0);
    EXPECT_EQ(ProximoSequencial("  kalvo_fin.sq_homologacao_boleto "), 3.0);
    try {
        // The name is well formed but no such sequence exists, so the error must not be the one
        // for invalid names. That handler comes first, because the general one below would accept
        // any standard exception and hide the difference. The expected message shows the name
        // without the surrounding blanks.
        ProximoSequencial("  KALVO_FIN.SQ_NAO_EXISTE ");
        FAIL() << "no error";
    } catch (const NomeInvalido&) {
        FAIL() << "a valid name is not refused";
    } catch (const std::exception& e) {
        EXPECT_EQ(std::string(e.what()), "Sequence KALVO_FIN.SQ_NAO_EXISTE não existe!");
    }
    // A name that is not a sequence's fails the same way, before any SQL runs.
    for (const char* ruim : {"KALVO_FIN.SQ_HOMOLOGACAO_BOLETO.NEXTVAL, 1", "", "SQ; DELETE KALVO_FIS.EMPRESA"}) {
        try {
            ProximoSequencial(ruim);
            // Records the failure and goes on, so the remaining texts are still tried; FAIL would
            // leave the test at the first one.
            ADD_FAILURE() << ruim << ": no error";
        } catch (const std::exception& e) {
            // The message repeats the trimmed text as it was passed. For the empty name nothing
            // stands between the two fixed parts, which leaves two blanks in a row: one from each
            // part.
            EXPECT_EQ(std::string(e.what()), "Sequence " + s(u(ruim).trimmed()) + " não existe!");
        }
    }
    // Drawing 4 right after 3 proves that none of the refused texts took a number, not even the
    // first one, which starts with this sequence's name and asks for NEXTVAL.
    EXPECT_EQ(ProximoSequencial("KALVO_FIN.SQ_HOMOLOGACAO_BOLETO"), 4.0);
}

// ---------------------------------------------------------------- SQL routines

TEST_F(ComBanco, AbreQueryOpensAnOwnedQueryAndLeavesNoneOnFailure)
{
    // AbreQuery fills this pointer and also returns a reference to the same object. The caller
    // owns the query, and the reference is good only as long as the pointer holds it.
    std::unique_ptr<Query> q;
    Query& aberta = AbreQuery(q, "SELECT UF FROM KALVO_MAT.ESTADO\nWHERE CODIGO_REGIAO_UF = 'CO'\nORDER BY UF");
    ASSERT_TRUE(q);
    EXPECT_EQ(&aberta, q.get());
    EXPECT_TRUE(q->active());
    // The SQL went in as one text with two line breaks and is kept as three lines, which is the
    // form the routines that edit queries line by line work on.
    EXPECT_EQ(q->sql.count(), 3);
    EXPECT_EQ(q->recordCount(), 3);
    EXPECT_EQ(s(q->field("UF").asString()), "GO");
    // The pointer still holds the open query from above. After the failed call it is empty, so
    // neither the old query nor a half-opened new one remains, and the reference taken earlier
    // must no longer be used.
    EXPECT_THROW(AbreQuery(q, "SELECT * FROM KALVO.TABELA_INEXISTENTE"), std::exception);
    EXPECT_FALSE(q);
}

TEST_F(ComBanco, SubstituiNoSqlReplacesInEveryLine)
{
    Query q;
    q.sql.add("SELECT UF FROM KALVO_MAT.ESTADO WHERE CODIGO_REGIAO_UF = 'CO'");
    q.sql.add("   OR CODIGO_REGIAO_UF = 'CO'");
    // The quotes are part of the search text. A bare CO would also be found at the start of
    // CODIGO_REGIAO_UF and would spoil the column name. The query is opened only afterwards, so it
    // runs with the new region in both lines.
    SubstituiNoSQL(q, "'CO'", "'S'");
    EXPECT_EQ(s(q.sql[0]), "SELECT UF FROM KALVO_MAT.ESTADO WHERE CODIGO_REGIAO_UF = 'S'");
    EXPECT_EQ(s(q.sql[1]), "   OR CODIGO_REGIAO_UF = 'S'");
    q.open();
    EXPECT_EQ(q.recordCount(), 1);
}

// Gives the query's lines, the block names to switch, the direction, and the lines expected after
// the first switch. The way back needs no data of its own, because it must restore the starting
// lines.
struct TrechoCase {
    const char* nome;
    std::vector<const char*> linhas;
    QStringList nomes;
    bool ativar;
    std::vector<const char*> esperado;
};
void PrintTo(const TrechoCase& c, std::ostream* os) { *os << c.nome; }

class Trechos : public ::testing::TestWithParam<TrechoCase> {};

TEST_P(Trechos, SwitchesBlocksAndBackExactly)
{
    const auto& c = GetParam();
    Query q;
    for (const char* l : c.linhas) q.sql.add(u(l));
    const QStringList original = q.sql.lines();
    AtivaTrechosSQL(q, c.nomes, c.ativar);
    QStringList esperado;
    for (const char* l : c.esperado) esperado << u(l);
    // Joining with a bar keeps the line boundaries visible in the comparison: a block that moved
    // to another line would fail even if the text as a whole were unchanged.
    EXPECT_EQ(s(q.sql.lines().join(u'|')), s(esperado.join(u'|')));
    AtivaTrechosSQL(q, c.nomes, !c.ativar);
    EXPECT_EQ(s(q.sql.lines().join(u'|')), s(original.join(u'|')));
}

// Beyond the plain switch, the rows require that a block may span lines without changing their
// number, that each occurrence of a repeated name is switched, and that several names can go in
// one call. In the row with names A and C, block B keeps its markers and its single colon.
INSTANTIATE_TEST_SUITE_P(Casos, Trechos, ::testing::Values(
    TrechoCase{"OneBlockOff",
               {"SELECT * FROM T WHERE 1 = 1", "/*C1(I)*/ and a = :p /*C1(F)*/", "ORDER BY 1"}, {"C1"}, false,
               {"SELECT * FROM T WHERE 1 = 1", "/*C1(R) and a = ::p C1(R)*/", "ORDER BY 1"}},
    TrechoCase{"BlockOverLines",
               {"WHERE 1 = 1", "/*CRITERIO-01(I)*/", "AND X IN (:a, :b)", "/*CRITERIO-01(F)*/", "AND Y = :y"},
               {"CRITERIO-01"}, false,
               {"WHERE 1 = 1", "/*CRITERIO-01(R)", "AND X IN (::a, ::b)", "CRITERIO-01(R)*/", "AND Y = :y"}},
    TrechoCase{"SameNameTwice",
               {"/*A(I)*/ and x = :x /*A(F)*/ and z = :z /*A(I)*/ and y = :y /*A(F)*/"}, {"A"}, false,
               {"/*A(R) and x = ::x A(R)*/ and z = :z /*A(R) and y = ::y A(R)*/"}},
    TrechoCase{"TwoNamesOneCall",
               {"/*A(I)*/ and x = :x /*A(F)*/", "/*B(I)*/ and y = :y /*B(F)*/", "/*C(I)*/ and w = :w /*C(F)*/"},
               {"A", "C"}, false,
               {"/*A(R) and x = ::x A(R)*/", "/*B(I)*/ and y = :y /*B(F)*/", "/*C(R) and w = ::w C(R)*/"}},
    TrechoCase{"InactiveBlockOn",
               {"/*K(R) and k = ::k K(R)*/"}, {"K"}, true, {"/*K(I)*/ and k = :k /*K(F)*/"}},
    // A name that is the tail of another: the closing marker of "BA" also ends with "A(R)*/".
    TrechoCase{"TailNameBehindAnother",
               {"/*BA(R) and b = ::b BA(R)*/ /*A(R) and a = ::a A(R)*/"}, {"A"}, true,
               {"/*BA(R) and b = ::b BA(R)*/ /*A(I)*/ and a = :a /*A(F)*/"}}));

TEST_F(ComBanco, SwitchedOffBlockDropsItsParameterAndUnknownNameStillClosesTheQuery)
{
    Query q;
    q.sql.add("SELECT CODIGO_EMPRESA FROM KALVO_FIS.EMPRESA WHERE 1 = 1");
    q.sql.add("/*C1(I)*/ AND CODIGO_EMPRESA = :empresa /*C1(F)*/");
    q.param("empresa").setAsInteger(2);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);

    // Switching closes the open query, so the caller must open it again. With the block now a
    // comment and :empresa written as ::empresa, no parameter is left and the query returns all
    // the companies.
    AtivaTrechosSQL(q, {"C1"}, false);
    EXPECT_FALSE(q.active());
    EXPECT_EQ(q.paramCount(), 0);
    q.open();
    EXPECT_EQ(q.recordCount(), conta("SELECT COUNT(*) FROM KALVO_FIS.EMPRESA"));

    const QStringList antes = q.sql.lines();
    // No block has this name, so the lines stay as they were, yet the query that was open is
    // closed all the same. A caller cannot take the open state as a sign that nothing was
    // switched.
    AtivaTrechosSQL(q, {"NAO_EXISTE"}, true);
    EXPECT_FALSE(q.active());
    EXPECT_EQ(q.sql.lines(), antes);

    AtivaTrechosSQL(q, {"C1"}, true);
    // The parameter comes back together with the block. It is given a value again before opening,
    // since it had vanished from the list in between.
    ASSERT_EQ(q.paramCount(), 1);
    q.param("empresa").setAsInteger(1);
    q.open();
    EXPECT_EQ(q.recordCount(), 1);

    // The name becomes part of a comment marker. One containing the end-of-comment sign would
    // close the comment early and turn the rest into live SQL, and an empty one would identify no
    // block.
    EXPECT_THROW(AtivaTrechosSQL(q, {"X*/ DROP"}, true), NomeInvalido);
    EXPECT_THROW(AtivaTrechosSQL(q, {""}, true), NomeInvalido);
}

// ---------------------------------------------------------------- IN-list

struct InCase {
    // Pairs a value with the one column that must receive it and an SQL condition the stored row
    // has to meet. For refused values both are null pointers.
    const char* nome;
    Variant valor;
    const char* coluna;        // nullptr: refused
    const char* conferencia;   // SQL condition on the inserted row
};
void PrintTo(const InCase& c, std::ostream* os) { *os << c.nome; }

class ClausulaIn : public ComBanco, public ::testing::WithParamInterface<InCase> {};

TEST_P(ClausulaIn, InsertsIntoTheColumnOfTheValuesTypeOrRefuses)
{
    const auto& c = GetParam();
    // A row under another key acts as a witness: clearing key 5 must leave it in place. Key 5 is
    // also cleared before the first insert, as a caller would do before filling a list.
    conn().execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (6, 1)");
    LimpaClausulaIn(5);
    if (!c.coluna) {
        try {
            InsereClausulaIn(5, c.valor);
            FAIL() << "accepted";
        } catch (const std::exception& e) {
            EXPECT_EQ(std::string(e.what()), "Tipo de dado inválido!");
        }
        EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE = 5"), 0);
        // Leaving here matters for more than speed: the column and condition are null pointers in
        // refused cases, and the string built below must not be given them.
        return;
    }
    InsereClausulaIn(5, c.valor);
    // The same value goes in twice and both rows must be kept, so the list does not remove
    // duplicates. The count of 2 below depends on this.
    InsereClausulaIn(5, c.valor);
    EXPECT_EQ(conta(std::string("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE = 5 AND ") + c.coluna +
                    " IS NOT NULL AND " + c.conferencia), 2);
    LimpaClausulaIn(5);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE = 5"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE = 6"), 1);   // other keys stay
}

// The rows show that acceptance goes by the Variant's type, not by whether the value is a number:
// Integer, SmallInt and Byte are taken, while Int64 and Word are refused although they hold 5.
// Byte 200 would come out as -56 if it were read as signed. The DateTime row makes sure that the
// time of day is stored along with the date.
INSTANTIATE_TEST_SUITE_P(Tipos, ClausulaIn, ::testing::Values(
    InCase{"Text", Variant("MS"), "CARACTER", "CARACTER = 'MS' AND NUMERO IS NULL AND DATA IS NULL"},
    InCase{"Integer", Variant(1001), "NUMERO", "NUMERO = 1001 AND CARACTER IS NULL"},
    InCase{"SmallInt", Variant::smallInt(-7), "NUMERO", "NUMERO = -7"},
    InCase{"Byte", Variant::byte(200), "NUMERO", "NUMERO = 200"},
    InCase{"Double", Variant(12.5), "NUMERO", "NUMERO = 12.5"},
    InCase{"Single", Variant::single(0.25f), "NUMERO", "NUMERO = 0.25"},
    InCase{"Currency", Variant(plat::Currency::fromDouble(1234.5678)), "NUMERO", "NUMERO = 1234.5678"},
    InCase{"Date", Variant(DateTime::encode(2026, 12, 15)), "DATA", "DATA = TO_DATE('15/12/2026','DD/MM/YYYY')"},
    InCase{"DateTime", Variant(DateTime::encode(2026, 12, 15, 14, 30)), "DATA",
           "DATA = TO_DATE('15/12/2026 14:30','DD/MM/YYYY HH24:MI')"},
    InCase{"Boolean", Variant(true), nullptr, nullptr},
    InCase{"Int64", Variant(std::int64_t(5)), nullptr, nullptr},
    InCase{"Word", Variant::word(5), nullptr, nullptr},
    InCase{"Null", Variant::null(), nullptr, nullptr},
    InCase{"Empty", Variant(), nullptr, nullptr}));

TEST_F(ComBanco, InListFeedsASubSelect)
{
    LimpaClausulaIn(9);
    // Text values land in CARACTER, so the sub-select has to read that column; for numbers or
    // dates it would be NUMERO or DATA. The key ties the rows to this one query.
    for (const char* uf : {"MS", "SP", "PA"}) InsereClausulaIn(9, Variant(uf));
    Query q;
    q.sql.add("SELECT COUNT(*) N FROM KALVO_MAT.ESTADO");
    q.sql.add(" WHERE UF IN (SELECT CARACTER FROM KALVO.CLAUSULA_IN WHERE CHAVE = :chave)");
    q.param("chave").setAsInteger(9);
    q.open();
    EXPECT_EQ(q.field("N").asInteger(), 3);
}

// ---------------------------------------------------------------- audit and errors

struct AuditCase {
    const char* nome;
    // Pasted into the UPDATE as SQL text, not bound, which is how one row can set the column to
    // NULL.
    const char* config;   // value of ATIVA_LOG_AUDITORIA in SQL
    const char* usuario;
    bool telaLista;
    bool grava;
};
void PrintTo(const AuditCase& c, std::ostream* os) { *os << c.nome; }

class Auditoria : public ComBanco, public ::testing::WithParamInterface<AuditCase> {};

// The log is counted before and after the call, so rows already in the demo data do not matter.
// When a row is due, its text must come back unchanged, including accents and the apostrophe in
// O'Brien, which would end the literal early if the text were put into the SQL without escaping.
TEST_P(Auditoria, WritesOnlyWhenEnabledForAnOrdinaryUserAfterAListScreen)
{
    const auto& c = GetParam();
    conn().execute(std::string("UPDATE KALVO.CONFIG_KALVO SET ATIVA_LOG_AUDITORIA = ") + c.config);
    conn().session().user = c.usuario;
    ExisteTelaLista = c.telaLista;
    const long long antes = conta("SELECT COUNT(*) FROM KALVO.LOG_KALVO");
    GravaLogAcao(u("Número da nota alterado de 18452 para 18453 (O'Brien)"), "ALTERACAO", "F_NotasEntradaDetalhe");
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.LOG_KALVO"), antes + (c.grava ? 1 : 0));
    if (c.grava) {
        Query q;
        q.sql.add("SELECT USUARIO, FORM, ACTION, OBSERVACAO FROM KALVO.LOG_KALVO WHERE FORM = 'F_NotasEntradaDetalhe'");
        q.open();
        EXPECT_EQ(s(q.field("USUARIO").asString()), c.usuario);
        EXPECT_EQ(s(q.field("ACTION").asString()), "ALTERACAO");
        EXPECT_EQ(s(q.field("OBSERVACAO").asString()), "Número da nota alterado de 18452 para 18453 (O'Brien)");
    }
}

// The setting reads the opposite way to what its name suggests: 0 switches the log on, while 1 and
// NULL switch it off. The schema owner is left out by an exact comparison, so KALVO writes nothing
// but kalvo in small letters does.
INSTANTIATE_TEST_SUITE_P(Condicoes, Auditoria, ::testing::Values(
    AuditCase{"Enabled", "0", "FISCAL", true, true},
    AuditCase{"DisabledByOne", "1", "FISCAL", true, false},
    AuditCase{"DisabledByNull", "NULL", "FISCAL", true, false},
    AuditCase{"SchemaOwner", "0", "KALVO", true, false},
    AuditCase{"OwnerNameInOtherCase", "0", "kalvo", true, true},
    AuditCase{"NoListScreenYet", "0", "FISCAL", false, false}));

TEST_F(ComBanco, AuditBlockSwallowsItsOwnErrorsAndCommitsTheSession)
{
    conn().session().user = "FISCAL";
    ExisteTelaLista = true;
    // The transaction holds a row that the caller has not committed. Writing the log commits it
    // too, so GravaLogAcao must not be called in the middle of work that may still have to be
    // rolled back.
    db->startTransaction();
    conn().execute("INSERT INTO KALVO.PARAMETERS (NAME) VALUES ('PENDENTE')");
    GravaLogAcao("x", "y", "F_Teste");
    EXPECT_FALSE(conn().inTransaction());
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO.PARAMETERS WHERE NAME = 'PENDENTE'"), 1);

    // With its table gone the log entry is lost without any sign to the caller. An action is thus
    // never stopped by its audit record, but success of the call does not prove that the record
    // exists.
    conn().execute("DROP TABLE KALVO.LOG_KALVO");   // the insert fails inside the block
    EXPECT_NO_THROW(GravaLogAcao("x", "y", "F_Teste"));
}

// Names its cases by the input text itself, since the texts are short and distinct.
struct ErroCase {
    const char* texto;
    const char* esperado;
};
void PrintTo(const ErroCase& c, std::ostream* os) { *os << c.texto; }

class TraducaoErro : public ComBanco, public ::testing::WithParamInterface<ErroCase> {};

TEST_P(TraducaoErro, GivesTheDatabasesMessageOrTheTextItself)
{
    EXPECT_EQ(s(TraduzMensagemErro(u(GetParam().texto))), GetParam().esperado);
}

// In the first row the code and the second line with the call position are cut away, leaving the
// sentence written for the user. ORA-00942 is one of the server's own errors and stays whole. An
// ORA-20002 with nothing but blanks after the code also stays whole, because the cut would leave
// an empty message.
INSTANTIATE_TEST_SUITE_P(Textos, TraducaoErro, ::testing::Values(
    ErroCase{"ORA-20001: Nota fiscal já lançada para o fornecedor.\nORA-06512: at line 4",
             "Nota fiscal já lançada para o fornecedor."},
    ErroCase{"ORA-00942: table or view does not exist", "ORA-00942: table or view does not exist"},
    ErroCase{"ORA-20002:    \nORA-06512: at line 1", "ORA-20002:    \nORA-06512: at line 1"},
    ErroCase{"Falha sem código", "Falha sem código"},
    ErroCase{"", ""}));

// ---------------------------------------------------------------- RegistroAlterado

TEST_F(ComBanco, RegistroAlteradoComparesTextsInEditAndNonNullsInInsert)
{
    // A null pointer, a closed query and a query that is just browsing all count as unchanged, so
    // callers can ask without checking the state first.
    EXPECT_FALSE(RegistroAlterado(nullptr));
    Query q;
    q.sql.add("SELECT CODIGO_EMPRESA, CIDADE, UF, LOGOTIPO FROM KALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :e");
    q.param("e").setAsInteger(1);
    q.cachedUpdates = true;
    EXPECT_FALSE(RegistroAlterado(&q));   // closed
    q.open();
    EXPECT_FALSE(RegistroAlterado(&q));   // browsing

    q.edit();
    q.field("CIDADE").setAsString("Dourados");
    // The field has been assigned twice but ends with its original text. The answer must be no, so
    // the comparison is with the old value and not with a mark left by the assignment.
    q.field("CIDADE").setAsString("Campo Grande");   // typed back
    EXPECT_FALSE(RegistroAlterado(&q));
    q.field("UF").setAsString("MT");
    EXPECT_TRUE(RegistroAlterado(&q));
    q.cancel();

    q.edit();
    // Covers a binary column, where the change has to be noticed as well. The cancel before this
    // edit removed the UF change, so the logo alone accounts for the result.
    q.field("LOGOTIPO").setAsBytes("abc");
    EXPECT_TRUE(RegistroAlterado(&q));
    q.cancel();

    q.insert();
    // A new record has no earlier values to compare with, so the test there is whether some field
    // is not null. Straight after insert none is, and the first value typed changes the answer.
    EXPECT_FALSE(RegistroAlterado(&q));
    q.field("UF").setAsString("GO");
    EXPECT_TRUE(RegistroAlterado(&q));
    q.cancel();

    q.param("e").setAsInteger(99);
    // The new parameter value takes effect only when the query runs again, hence the close and
    // open. No company 99 exists, so the result is empty.
    q.close();
    q.open();
    EXPECT_FALSE(RegistroAlterado(&q));   // no current record
}

// ---------------------------------------------------------------- text routines

TEST(TextoKalvo, SubstituiTextoReplacesLeftToRightWithoutOverlap)
{
    // The first two letters become b and the search continues behind them, where a single a is
    // left: the result is ba. Replaced text is not searched again, which is also why turning a
    // colon into two colons comes to an end. An empty search text leaves the input as it is.
    EXPECT_EQ(s(SubstituiTexto("aaa", "aa", "b")), "ba");
    EXPECT_EQ(s(SubstituiTexto("Abc abc", "abc", "x")), "Abc x");
    EXPECT_EQ(s(SubstituiTexto("abc", "", "x")), "abc");
    EXPECT_EQ(s(SubstituiTexto(":a :b", ":", "::")), "::a ::b");
    EXPECT_EQ(s(SubstituiTexto("", "a", "b")), "");
}

TEST(TextoKalvo, JuntaLinhasTrimsEachLineAndJoinsWithOneBlank)
{
    EXPECT_EQ(s(U_KALVO::JuntaLinhas("  a  \r\n  b ")), "a b");
    // The three lines are a, an empty one and b. Joining them puts one blank on each side of the
    // empty line, hence two blanks in a row.
    EXPECT_EQ(s(U_KALVO::JuntaLinhas("a\n\nb")), "a  b");          // an empty line adds one blank
    EXPECT_EQ(s(U_KALVO::JuntaLinhas("a\r\nb\r\n")), "a b");       // final line break ends the last line
    EXPECT_EQ(s(U_KALVO::JuntaLinhas("\tSELECT *\n\tFROM T\n")), "SELECT * FROM T");
    EXPECT_EQ(s(U_KALVO::JuntaLinhas("")), "");
}

TEST(TextoKalvo, SeparaTextoDropsLineBreaksThenSplitsAtEveryDelimiter)
{
    // The line break is removed, not treated as a separator, so b and c run together. Each
    // character of the second argument is a delimiter of its own.
    EXPECT_EQ(SeparaTexto("a;b\r\nc", ";"), (QStringList{"a", "bc"}));
    EXPECT_EQ(SeparaTexto("a;b|c", ";|"), (QStringList{"a", "b", "c"}));
    EXPECT_EQ(SeparaTexto("a;", ";"), (QStringList{"a", ""}));
    // Empty pieces are kept: two delimiters give three pieces. Empty input is the exception and
    // gives an empty list, not a list with one empty text, and a text made only of line breaks is
    // treated the same once they are removed.
    EXPECT_EQ(SeparaTexto(";;", ";"), (QStringList{"", "", ""}));
    EXPECT_EQ(SeparaTexto("abc", ""), (QStringList{"abc"}));
    EXPECT_TRUE(SeparaTexto("", ";").isEmpty());
    EXPECT_TRUE(SeparaTexto("\r\n", ";").isEmpty());
}

TEST(TextoKalvo, VarIIfPicksByBooleanAndRefusesOtherConditions)
{
    // The condition is converted to a boolean first, so the number 0 and the text True are
    // accepted. A word with no boolean meaning raises instead of quietly choosing the second
    // value.
    EXPECT_EQ(VarIIf(true, Variant(1), Variant("x")), Variant(1));
    EXPECT_EQ(VarIIf(Variant(0), Variant(1), Variant("x")), Variant("x"));
    EXPECT_EQ(VarIIf(Variant("True"), Variant(2.5), Variant()), Variant(2.5));
    EXPECT_THROW(VarIIf(Variant("talvez"), Variant(1), Variant(2)), plat::ConversionError);
}

TEST(TextoKalvo, NomeMesInPortugueseAndEmptyOutsideTheYear)
{
    EXPECT_EQ(s(NomeMes(1)), "Janeiro");
    EXPECT_EQ(s(NomeMes(3)), "Março");
    EXPECT_EQ(s(NomeMes(12)), "Dezembro");
    // Months count from 1, and the numbers just outside the range give an empty text, not an
    // error, so a wrong month would simply leave a gap in a printed line.
    EXPECT_EQ(s(NomeMes(0)), "");
    EXPECT_EQ(s(NomeMes(13)), "");
}

// ---------------------------------------------------------------- access key

// A key of the parts, with its check digit.
QString chave(const char* uf, const char* aamm, const char* cnpj, const char* modelo, const char* serie,
              const char* numero, const char* resto = "112345678")
{
    // The parts have 2, 4, 14, 2, 3, 9 and 9 digits, 43 in all, and the check digit brings the key
    // to 44. The parts must be passed with their leading zeros. The last nine digits have no
    // counterpart among the values compared, so any digits will do there as long as the check
    // digit is computed over them.
    const QString base = u(uf) + u(aamm) + u(cnpj) + u(modelo) + u(serie) + u(numero) + u(resto);
    return base + Rotinas::DigitoModulo11(base, 9, false);
}

// These two lines enclose the list of fields that differ. Messages about the key's length or check
// digit stand alone, without them.
const char* const kCab = "Divergencia entre Chave de Acesso e Informação Digitada na Nota: \r\n";
const char* const kFim = "Por Favor Corrija a Informação e Tente Novamente!";

// Holds the key next to the values typed on the invoice, in the order of the validator's
// arguments. An empty expected text means that the two agree or that the comparison does not
// apply.
struct ChaveCase {
    const char* nome;
    QString chave;
    int uf;
    const char* cnpj;
    DateTime emissao;
    int modelo, serie, numero;
    const char* alternativo;
    std::string esperado;
};
void PrintTo(const ChaveCase& c, std::ostream* os) { *os << c.nome; }

class ChaveAcesso : public ::testing::TestWithParam<ChaveCase> {};

TEST_P(ChaveAcesso, ReportsEveryDivergence)
{
    const auto& c = GetParam();
    // Starts with leftover text on purpose: the routine has to replace it, since otherwise the
    // cases that expect no divergence would end with this text.
    QString divergencias = "lixo anterior";
    ValidaChaveAcesso(c.chave, c.uf, u(c.cnpj), c.emissao, c.modelo, c.serie, c.numero, u(c.alternativo),
                      divergencias);
    EXPECT_EQ(s(divergencias), c.esperado);
}

// Functions, not constants: the cases are built after static initialisation.
DateTime nov25() { return DateTime::encode(2025, 11, 20); }
// The key most cases start from: state 50, November 2025, model 55, series 1, number 18452. A case
// then alters either the key or one of the typed values.
QString boa() { return chave("50", "2511", "47318625000160", "55", "001", "000018452"); }

// Length is tested first, then the check digit, and a failure there ends the list. Adding 1 modulo
// 10 to the last digit always gives a different one. With an empty tax number nothing else is
// compared, although state, date, model, series and number all differ in that row. A differing tax
// number is reported in the rows that also give an alternative which fails to match. Series 890 is
// exempt from that check and 900 is not. The December key with a January issue date yields two
// messages, one for the month and one for the year.
INSTANTIATE_TEST_SUITE_P(Chaves, ChaveAcesso, ::testing::Values(
    ChaveCase{"Agrees", boa(), 50, "47318625000160", nov25(), 55, 1, 18452, "", ""},
    ChaveCase{"PublishedExampleAgrees", u("52060433009911002506550120000007800267301615"), 52, "33009911002506",
              DateTime::encode(2006, 4, 10), 55, 12, 780, "", ""},
    ChaveCase{"ShortKey", boa().left(43), 50, "47318625000160", nov25(), 55, 1, 18452, "",
              "Chave de Acesso deve possuir 44 dígitos\r\n"},
    ChaveCase{"LongKey", boa() + "0", 50, "47318625000160", nov25(), 55, 1, 18452, "",
              "Chave de Acesso deve possuir 44 dígitos\r\n"},
    ChaveCase{"WrongCheckDigit", boa().left(43) + QString::number((boa().right(1).toInt() + 1) % 10), 50,
              "47318625000160", nov25(), 55, 1, 18452, "", "Chave de Acesso Inválida!\r\n"},
    ChaveCase{"EmptyTaxNumberSkipsComparison", boa(), 35, "", DateTime::encode(2020, 1, 1), 57, 9, 1, "", ""},
    ChaveCase{"CnpjDiffersButAlternativeMatches", boa(), 50, "12406318000107", nov25(), 55, 1, 18452,
              "47318625000160", ""},
    ChaveCase{"CnpjDiffersFromBoth", boa(), 50, "12406318000107", nov25(), 55, 1, 18452, "33580112000144",
              std::string(kCab) + "   CNPJ/CPF inválido\r\n" + kFim},
    // The company's own entry invoice for cattle of a rural producer: the key carries the
    // company's CNPJ, the producer's CPF is typed, no alternative.
    ChaveCase{"OwnEntryInvoiceWithoutAlternative", boa(), 50, "40211873650", nov25(), 55, 1, 18452, "", ""},
    ChaveCase{"SeriesOfTheAuthorityExemptsCnpj", chave("50", "2511", "47318625000160", "55", "890", "000000077"),
              50, "12406318000107", nov25(), 55, 890, 77, "33580112000144", ""},
    ChaveCase{"SeriesAbove899IsNotExempt", chave("50", "2511", "47318625000160", "55", "900", "000000077"),
              50, "12406318000107", nov25(), 55, 900, 77, "33580112000144",
              std::string(kCab) + "   CNPJ/CPF inválido\r\n" + kFim},
    ChaveCase{"CpfWithThreeLeadingZeros", chave("51", "2511", "00040211873650", "55", "001", "000000310"),
              51, "40211873650", nov25(), 55, 1, 310, "", ""},
    ChaveCase{"DecemberKeyJanuaryIssue", chave("50", "2512", "47318625000160", "55", "001", "000018452"),
              50, "47318625000160", DateTime::encode(2026, 1, 5), 55, 1, 18452, "",
              std::string(kCab) + "   Mês Inválido\r\n   Ano Inválido\r\n" + kFim},
    ChaveCase{"EverythingDiffers", boa(), 35, "12406318000107", DateTime::encode(2024, 3, 1), 65, 2, 18453,
              "1", std::string(kCab) + "   Estado inválido\r\n   Mês Inválido\r\n   Ano Inválido\r\n"
                   "   CNPJ/CPF inválido\r\n   Modelo inválido\r\n   Série inválida\r\n   Número inválido\r\n" + kFim}));

TEST(ChaveAcessoFalhas, NonDigitsRaiseConversionErrors)
{
    QString d;
    QString letra = boa();
    // Position 10 lies among the 43 digits from which the check digit is computed, so a letter
    // there cannot be converted. The key keeps its 44 characters and gets past the length test.
    letra[10] = u'X';
    EXPECT_THROW(ValidaChaveAcesso(letra, 50, "47318625000160", nov25(), 55, 1, 18452, "", d), plat::ConversionError);
    QString digitoLetra = boa().left(43) + "X";   // the check digit itself is only compared
    ValidaChaveAcesso(digitoLetra, 50, "47318625000160", nov25(), 55, 1, 18452, "", d);
    EXPECT_EQ(s(d), "Chave de Acesso Inválida!\r\n");
}

// ---------------------------------------------------------------- fiscal look-ups

TEST_F(ComBanco, BoletoHomologadoWarnsOnlyWhenAsked)
{
    EXPECT_TRUE(BoletoHomologado("Banco 341 ag. 0912 c/c 44120-3", true, 3, 12));
    EXPECT_TRUE(avisos().empty());
    EXPECT_FALSE(BoletoHomologado("Banco 341 ag. 0912 c/c 44120-3", false, 3, 13));
    EXPECT_TRUE(avisos().empty());
    // The expected warning is announced before the call that shows it. The second call above has
    // the same negative result but asks for no warning, so the list must still be empty at this
    // point.
    dialogos->expect(plat::ui::MsgType::Warning, u("ATENÇÃO: Não está homologada"));
    EXPECT_FALSE(BoletoHomologado("Banco 001 c/c 7781-0", true, 4, 12));
    const auto a = avisos();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(std::get<0>(a[0]), plat::ui::MsgType::Warning);
    EXPECT_EQ(std::get<1>(a[0]), ".:: Advertência ::.");
    // The charge type was passed as 12 and appears padded to five digits, as 00012. The account is
    // identified by the description the caller supplies, not by its number.
    EXPECT_EQ(std::get<2>(a[0]), "ATENÇÃO: Não está homologada a impressão de boleto para a conta Banco 001 c/c "
                                 "7781-0, espécie de cobrança 00012  e não será possível a emissão do boleto, por "
                                 "favor, contacte o administrador do sistema!");
}

struct CteCase {
    const char* usuario;
    bool permitido;
};
void PrintTo(const CteCase& c, std::ostream* os) { *os << c.usuario; }

class PermissaoCTe : public ComBanco, public ::testing::WithParamInterface<CteCase> {};

TEST_P(PermissaoCTe, RefusesWithAWarningAndASilentAbort)
{
    conn().session().user = GetParam().usuario;
    if (GetParam().permitido) {
        EXPECT_NO_THROW(VerificaPermissaoFaturarCTe());
        EXPECT_TRUE(avisos().empty());
        // Permitted users end here. For the others the call must do two things in order: show one
        // warning, then throw SilentAbort, so that the calling action stops although the user has
        // already been told why.
        return;
    }
    dialogos->expect(plat::ui::MsgType::Warning, u("não tem Permissão para Manifestar um CTe"));
    EXPECT_THROW(VerificaPermissaoFaturarCTe(), plat::SilentAbort);
    const auto a = avisos();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(std::get<0>(a[0]), plat::ui::MsgType::Warning);
    EXPECT_EQ(std::get<2>(a[0]), "O seu Usuário não tem Permissão para Manifestar um CTe (Cadastro de Funcionário "
                                "aba \"Permissões\" sub-aba \"CTe\". Por Favor Verifique!");
}

INSTANTIATE_TEST_SUITE_P(Usuarios, PermissaoCTe, ::testing::Values(
    CteCase{"FISCAL", true}, CteCase{"EXPEDICAO", true},   // null setting counts as permitted
    CteCase{"COMPRAS", false}, CteCase{"VISITANTE", false}));   // no employee row is refused

TEST_F(ComBanco, EntityCompanyAndCustomerLookups)
{
    EXPECT_EQ(EntidadeAtiva(1001), 1);
    EXPECT_EQ(EntidadeAtiva(3001), 0);
    // An entity that does not exist gives the same 0 as one that is not active, so the result
    // cannot be used to find out whether the code is known.
    EXPECT_EQ(EntidadeAtiva(424242), 0);
    EXPECT_EQ(s(RamoAtividadeEmpresa(1)), "FRIG");
    EXPECT_EQ(s(RamoAtividadeEmpresa(9)), "");
    EXPECT_EQ(s(RegiaoUFCliente(1001)), "CO");
    EXPECT_EQ(s(RegiaoUFCliente(1003)), "NE");
    EXPECT_EQ(s(RegiaoUFCliente(1004)), "");   // customer without a state
    EXPECT_EQ(s(RegiaoUFCliente(5555)), "");   // no customer
    // The customer now points to a state that the state table lacks. This ends in the same empty
    // text as a customer without a state or no customer at all.
    conn().execute("UPDATE KALVO_FIN.CLIENTE SET UF = 'XX' WHERE CODIGO_CLIENTE = 1002");
    EXPECT_EQ(s(RegiaoUFCliente(1002)), "");   // unknown state
}

TEST_F(ComBanco, DueDateReleaseAsksTheDatabaseFunction)
{
    const DateTime venc = DateTime::encode(2026, 12, 20);
    EXPECT_EQ(LiberacaoVencimentoPagar("18452/1", "FISCAL", 1, 118, venc), 1);
    // Document, supplier code and date stay the same in all three calls. Changing only the company
    // or only the user turns the release from 1 to 0, so it holds for that combination alone.
    EXPECT_EQ(LiberacaoVencimentoPagar("18452/1", "FISCAL", 2, 118, venc), 0);
    EXPECT_EQ(LiberacaoVencimentoPagar("18452/1", "COMPRAS", 1, 118, venc), 0);
}

struct MonoCase {
    const char* codigo;
    bool esperado;
};
void PrintTo(const MonoCase& c, std::ostream* os) { *os << '"' << c.codigo << '"'; }

class Monofasica : public ComBanco, public ::testing::WithParamInterface<MonoCase> {};

// Each case has its own fresh database, so these rows are added anew every time. They carry the
// flag, so a false result for 1, 61, 090 or 2AB has to come from the code itself. The opposite
// check is 115, which passes with its last two digits 15 just as 015 does.
TEST_P(Monofasica, NeedsTheFlagAndASingleFuelSituation)
{
    // Flagged rows whose codes are not fuel situations, or too short to be read.
    conn().execute("INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, TRIBUTACAO_MONOFASICA) VALUES ('1', 'curto', 1)");
    conn().execute("INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, TRIBUTACAO_MONOFASICA) VALUES ('61', 'curto', 1)");
    conn().execute("INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, TRIBUTACAO_MONOFASICA) VALUES ('090', 'outros', 1)");
    conn().execute("INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, TRIBUTACAO_MONOFASICA) VALUES ('2AB', 'texto', 1)");
    conn().execute("INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO, TRIBUTACAO_MONOFASICA) VALUES ('115', 'outro', 1)");
    EXPECT_EQ(TributacaoMonofasica(u(GetParam().codigo)), GetParam().esperado);
}

INSTANTIATE_TEST_SUITE_P(Codigos, Monofasica, ::testing::Values(
    MonoCase{"002", true}, MonoCase{"015", true}, MonoCase{"053", true}, MonoCase{"061", true},
    MonoCase{"115", true}, MonoCase{"000", false}, MonoCase{"040", false}, MonoCase{"060", false},
    MonoCase{"1", false}, MonoCase{"61", false}, MonoCase{"090", false}, MonoCase{"2AB", false},
    MonoCase{"999", false}, MonoCase{"", false}));

TEST_F(ComBanco, ProductAndFuelTaxationLookups)
{
    EXPECT_EQ(ProdutoTributacaoMonofasica("P", 3), 1);
    EXPECT_EQ(ProdutoTributacaoMonofasica("P", 1), 0);
    EXPECT_EQ(ProdutoTributacaoMonofasica("P", 777), 0);
    EXPECT_EQ(s(UnidadeTributavelProduto(3)), "L");
    EXPECT_EQ(s(UnidadeTributavelProduto(1)), "KG");
    EXPECT_EQ(s(UnidadeTributavelProduto(4)), "");   // no fiscal classification
    EXPECT_EQ(s(UnidadeTributavelProduto(777)), "");
}

struct CombustivelCase {
    const char* nome;
    double material;
    DateTime entrada;
    double adRem, mistura;
};
void PrintTo(const CombustivelCase& c, std::ostream* os) { *os << c.nome; }

class Combustivel : public ComBanco, public ::testing::WithParamInterface<CombustivelCase> {};

TEST_P(Combustivel, PicksTheRateValidOnTheEntryDay)
{
    const auto& c = GetParam();
    // Neither value can be a real result, so the cases that expect 0 prove that both outputs are
    // written even when no rate applies, and do not keep what the caller had in them.
    double adRem = -1, mistura = -1;
    DadosCombustivelMonofasico(adRem, mistura, c.material, c.entrada);
    EXPECT_DOUBLE_EQ(adRem, c.adRem);
    EXPECT_DOUBLE_EQ(mistura, c.mistura);
}

// The first period ends on 31 January 2025. An entry at 23:59 on that day still gets 1.0635, so
// the time of day must not push it past the end date; one day later the rate is 1.12. Materials
// without a rate give 0 for both values and no error.
INSTANTIATE_TEST_SUITE_P(Entradas, Combustivel, ::testing::Values(
    CombustivelCase{"FirstPeriod", 7001, DateTime::encode(2024, 6, 15), 1.0635, 14},
    CombustivelCase{"LastDayOfFirstPeriodAtNight", 7001, DateTime::encode(2025, 1, 31, 23, 59), 1.0635, 14},
    CombustivelCase{"OpenEndedPeriod", 7001, DateTime::encode(2025, 2, 1), 1.12, 14},
    CombustivelCase{"Gasoline", 7002, DateTime::encode(2026, 12, 15), 1.47, 30},
    CombustivelCase{"BeforeAnyRate", 7001, DateTime::encode(2020, 1, 1), 0, 0},
    CombustivelCase{"NotAFuel", 9001, DateTime::encode(2026, 12, 15), 0, 0},
    CombustivelCase{"UnknownMaterial", 123, DateTime::encode(2026, 12, 15), 0, 0}));

TEST_F(ComBanco, ApiResourceNeedsAnAddress)
{
    // A resource counts as enabled only under the API it belongs to: enviarViagem works for
    // viagens but not for an unknown API, and viagens has no enviarRomaneio.
    EXPECT_TRUE(RecursoAPIHabilitado("viagens", "ENVIARVIAGEM"));
    EXPECT_TRUE(RecursoAPIHabilitado("MONITORAMENTO", "obterRotas"));
    EXPECT_FALSE(RecursoAPIHabilitado("viagens", "enviarRomaneio"));
    EXPECT_FALSE(RecursoAPIHabilitado("Rastreabilidade", "enviarRomaneio"));   // no URL
    EXPECT_FALSE(RecursoAPIHabilitado("Outra API", "enviarViagem"));
}

// ---------------------------------------------------------------- scrambler

// Sets the installation key for one test and restores the environment afterwards.
class Cifra : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The settings folder is looked up under HOME, so pointing it at an empty temporary folder
        // keeps a key file of the person running the tests out of play. The key variables that a
        // test later changes directly are first set through the guard here.
        env.set("HOME", dir.path().toStdString());
        env.set("KALVO_CIFRA_CHAVE_FILE", std::nullopt);
        env.set("KALVO_CIFRA_CHAVE", std::string(47, 'k'));
    }
    // Declared before the guard, and so destroyed after it: the folder still exists while HOME is
    // being restored.
    QTemporaryDir dir;
    kalvotest::EnvGuard env;
};

class CifraIdaVolta : public Cifra, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {};

TEST_P(CifraIdaVolta, UnscramblesToTheText)
{
    const QString texto = u(GetParam().first), chaveChamador = u(GetParam().second);
    const QString cifrado = CifraTexto("E", texto, chaveChamador);
    // One extra byte is written in front of the text, and each byte takes two hexadecimal digits.
    // The 8 characters of senha123 thus give 18 digits, and an empty text still gives 2.
    EXPECT_EQ(cifrado.size(), 2 * (texto.size() + 1));
    for (QChar c : cifrado) EXPECT_TRUE(QStringLiteral("0123456789ABCDEF").contains(c)) << s(cifrado);
    EXPECT_EQ(s(CifraTexto("D", cifrado, chaveChamador)), s(texto));
}

// The character þ has code 254, the highest that survives arithmetic modulo 255. The last text is
// longer than the 47-character installation key, so the key has to be used again from its start.
INSTANTIATE_TEST_SUITE_P(Textos, CifraIdaVolta, ::testing::Values(
    std::pair{"senha123", ""}, std::pair{"", ""},
    std::pair{"Frigorífico Rio Clarete Ltda - agência 0912", ""},
    std::pair{"þ\x01 çãõ ~\x7f", "chave do chamador"},
    std::pair{"texto mais longo que a chave inteira, para dar a volta nela pelo menos uma vez: "
              "0123456789abcdefghijklmnopqrstuvwxyz", "k"}));

TEST_F(Cifra, TwoScramblesDifferAndAKnownTextUnscrambles)
{
    std::set<std::string> saidas;
    for (int i = 0; i < 8; ++i) saidas.insert(s(CifraTexto("E", "boleto", "")));
    // The output depends on a leading byte that varies from call to call. Eight calls may repeat a
    // byte, so the test asks for more than one distinct result and not for eight.
    EXPECT_GT(saidas.size(), 1u);
    // b = 0x10; ((16 + 'A') mod 255) xor 'k' = 81 xor 107 = 0x3A
    EXPECT_EQ(s(CifraTexto("D", "103A", "")), "A");
    EXPECT_EQ(s(CifraTexto("D", "103a", "")), "A");
    EXPECT_EQ(s(CifraTexto("D", "7F", "")), "");
}

TEST_F(Cifra, OtherModesGiveEmptyText)
{
    // The mode must be exactly a capital E or D. Anything else returns an empty text without
    // raising, so a mistyped mode looks like the scrambled form of nothing.
    for (const char* modo : {"e", "d", "", "ED", "X"}) EXPECT_EQ(s(CifraTexto(modo, "abc", "")), "") << modo;
}

TEST_F(Cifra, MalformedScrambledTextsAndUnscramblableCharactersRaise)
{
    // Covers missing leading byte, odd lengths, a letter beyond F, a blank between the pairs, and
    // a minus sign that a lenient number conversion might let through.
    for (const char* t : {"", "A", "103", "10GA", "10 3A", "-1"})
        EXPECT_THROW(CifraTexto("D", t, ""), plat::ConversionError) << t;
    EXPECT_THROW(CifraTexto("E", u("agência – 1"), ""), plat::ConversionError);   // en dash
    // Modulo 255 the codes 0 and 255 cannot be told apart, so character 0 is refused rather than
    // returned as something else. The en dash has a code far above one byte, in the text as well
    // as in the caller's key.
    EXPECT_THROW(CifraTexto("E", QString(QChar(0)), ""), plat::ConversionError);
    EXPECT_THROW(CifraTexto("E", "abc", u("chave–x")), plat::ConversionError);
}

TEST_F(Cifra, KeyComesFromTheInstallation)
{
    const QString cifrado = CifraTexto("E", "segredo", "");
    // Another installation key does not give the text back.
    ::setenv("KALVO_CIFRA_CHAVE", std::string(47, 'z').c_str(), 1);
    EXPECT_NE(s(CifraTexto("D", cifrado, "")), "segredo");

    // From the file named by the variable, then from the user's settings folder.
    ::unsetenv("KALVO_CIFRA_CHAVE");
    const QString arquivo = dir.filePath("chave.txt");
    {
        // The inner block closes the file, and so writes it out, before the routine reads it. The
        // line break after the key must not become part of it, or the text scrambled earlier would
        // not come back.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray(47, 'k') + "\n");
    }
    ::setenv("KALVO_CIFRA_CHAVE_FILE", arquivo.toUtf8().constData(), 1);
    EXPECT_EQ(s(CifraTexto("D", cifrado, "")), "segredo");
    ::unsetenv("KALVO_CIFRA_CHAVE_FILE");
    EXPECT_THROW(CifraTexto("D", cifrado, ""), std::runtime_error);   // none configured
    ASSERT_TRUE(QDir(dir.path()).mkpath(".config/kalvo"));
    // The same key is now found in the settings folder under HOME, with both variables unset. The
    // path has to be created first, since QFile::copy does not make folders.
    ASSERT_TRUE(QFile::copy(arquivo, dir.filePath(".config/kalvo/cifra-chave")));
    EXPECT_EQ(s(CifraTexto("D", cifrado, "")), "segredo");

    ::setenv("KALVO_CIFRA_CHAVE", "curta", 1);
    // The file in the settings folder still holds a good key, but the variable is set and comes
    // first. Its short value must raise an error and not fall back to the file.
    try {
        CifraTexto("E", "x", "");
        FAIL() << "short key accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()).find("curta"), std::string::npos);   // never shows the key
    }
}

} // namespace
