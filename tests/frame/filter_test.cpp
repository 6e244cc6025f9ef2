// The filter builders of the list screens: the free criterion parsed into columns, operators and
// bound literals (anything else refused before anything runs), the ordering, the wrapped SQL and
// its test; and the criteria rows that replace the WHERE block of the list's query between its
// markers, with every value bound and the ordering block kept.
#include "tests/support/LibraryTestSupport.h"

#include <QListWidget>
#include "frame/C_FiltroGlobal.h"
#include "frame/C_FiltroGlobal2.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/grid/ControlGrid.h"
#include "platform/ui/grid/Navigator.h"

namespace {

using C_FiltroGlobal::CriterioInvalido;
using C_FiltroGlobal::ParseCriterio;
using C_FiltroGlobal::TF_FiltroGlobal;
using C_FiltroGlobal2::TF_FiltroGlobal2;
using plat::ui::Form;

// These are the columns ParseCriterio may accept, in upper case. Names in a criterion are matched
// against them whatever their case, so nome becomes "NOME", while SENHA or the quoted "ROWID" is
// refused.
const QStringList Colunas = {QStringLiteral("CODIGO"), QStringLiteral("NOME"), QStringLiteral("EMISSAO"),
                             QStringLiteral("VALOR")};
const QString SqlLista = QStringLiteral("SELECT CODIGO, NOME, EMISSAO, VALOR FROM KALVO.FILTRO_TESTE");

// ---- the criterion parser --------------------------------------------------------------------

struct AceitoCase {
    // The label becomes the last part of the test's name through the lambda at the end of the
    // suite, so it must be unique in its suite and hold only letters, digits or underscores.
    const char* label;
    QString criterio;
    QString sql;
    QStringList valores;   // the bound literals, as text
};

class CriterioAceito : public ::testing::TestWithParam<AceitoCase> {};

// Compares both halves of the result: the rewritten text, which holds placeholders where the
// literals stood, and the values, in the order they appear. Values are compared as text, and the
// number 1.5 comes out as "1,5" with a decimal comma.
TEST_P(CriterioAceito, BecomesColumnsOperatorsAndBoundLiterals)
{
    const AceitoCase& c = GetParam();
    const C_FiltroGlobal::CriterioSeguro r = ParseCriterio(c.criterio, Colunas);
    EXPECT_EQ(r.sql, c.sql);
    QStringList valores;
    for (const auto& p : r.parametros) valores << p.valor.toString();
    EXPECT_EQ(valores, c.valores);
    // Names count from 1 in order of appearance, so parametros[0] is FILTRO_1. The SQL text refers
    // to the values by these names alone, so a shifted number would bind a value to the wrong
    // place.
    for (size_t i = 0; i < r.parametros.size(); ++i)
        EXPECT_EQ(r.parametros[i].nome, QStringLiteral("FILTRO_%1").arg(i + 1));
}

// Doubled apostrophes show why values are bound: 'x'' OR ''1''=''1' is one literal, stored as x'
// OR '1'='1, and its OR never becomes SQL. Keywords and columns come back in upper case, columns
// also quoted, and each argument of TO_DATE gets its own placeholder, the format included.
// Parentheses are kept as typed, both around an expression and around a whole comparison, and a
// blank criterion gives an empty text without parameters.
INSTANTIATE_TEST_SUITE_P(
    Filtro, CriterioAceito,
    ::testing::Values(
        AceitoCase{"QuotedColumnAndText", QStringLiteral(" \"NOME\" = 'Ana'"), QStringLiteral("\"NOME\" = :FILTRO_1"), {"Ana"}},
        AceitoCase{"ApostropheStaysInsideTheValue", QStringLiteral("\"NOME\" = 'x'' OR ''1''=''1'"),
                   QStringLiteral("\"NOME\" = :FILTRO_1"), {"x' OR '1'='1"}},
        AceitoCase{"BareNamesAnyCaseAndPrecedence",
                   QStringLiteral("nome like 'A%' and (codigo > 2 OR valor between 1.5 and 10)"),
                   QStringLiteral("\"NOME\" LIKE :FILTRO_1 AND (\"CODIGO\" > :FILTRO_2 OR \"VALOR\" BETWEEN :FILTRO_3 AND :FILTRO_4)"),
                   {"A%", "2", "1,5", "10"}},
        AceitoCase{"DateFunctionArgumentsBound",
                   QStringLiteral("\"EMISSAO\" = TO_DATE('15/01/2026', 'DD-MM-YYYY')"),
                   QStringLiteral("\"EMISSAO\" = TO_DATE(:FILTRO_1, :FILTRO_2)"), {"15/01/2026", "DD-MM-YYYY"}},
        AceitoCase{"ParenthesisedExpressionStartsAComparison", QStringLiteral("(\"VALOR\" + 1) >= 2"),
                   QStringLiteral("(\"VALOR\" + :FILTRO_1) >= :FILTRO_2"), {"1", "2"}},
        AceitoCase{"InListNullTestsAndNot",
                   QStringLiteral("NOT CODIGO IN (1, 3) AND NOME IS NOT NULL OR EMISSAO IS NULL"),
                   QStringLiteral("NOT \"CODIGO\" IN (:FILTRO_1, :FILTRO_2) AND \"NOME\" IS NOT NULL OR \"EMISSAO\" IS NULL"),
                   {"1", "3"}},
        AceitoCase{"NestedExpressionParentheses", QStringLiteral("((((((((((VALOR + 1)))))))))) > 2 AND ((NOME = 'a'))"),
                   QStringLiteral("((((((((((\"VALOR\" + :FILTRO_1)))))))))) > :FILTRO_2 AND ((\"NOME\" = :FILTRO_3))"),
                   {"1", "2", "a"}},
        AceitoCase{"BlankIsNoCriterion", QStringLiteral("  \n "), QString(), {}}),
    [](const auto& info) { return std::string(info.param.label); });

struct RecusadoCase {
    const char* label;
    QString criterio;
    // Only a fragment is compared, so the wording around it may change. It still has to name the
    // right reason, because a refusal for some other cause would otherwise pass unnoticed.
    QString motivo;   // part of the message
};

class CriterioRecusado : public ::testing::TestWithParam<RecusadoCase> {};

TEST_P(CriterioRecusado, IsRefusedWithItsReason)
{
    try {
        // Only CriterioInvalido is caught below. An exception of another type leaves the test body
        // and fails the test, so the type of the refusal is checked along with its text.
        ParseCriterio(GetParam().criterio, Colunas);
        ADD_FAILURE() << "accepted";
    } catch (const CriterioInvalido& e) {
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(GetParam().motivo)) << e.what();
    }
}

// UnbalancedParenthesis matters because Filtro puts the criterion in parentheses before adding the
// extra condition: 1 = 1) OR (1 = 1 would read as where (1 = 1) OR (1 = 1) AND (...), and the
// extra condition would no longer limit the rows. DeepNesting sends 200 levels and must end in an
// ordinary refusal, while the shallower nesting of the accepted cases still has to parse.
INSTANTIATE_TEST_SUITE_P(
    Filtro, CriterioRecusado,
    ::testing::Values(
        RecusadoCase{"Semicolon", QStringLiteral("\"NOME\" = 'x'; DELETE FROM KALVO.FILTRO_TESTE"), QStringLiteral(";")},
        RecusadoCase{"SubSelect", QStringLiteral("\"CODIGO\" = (SELECT MAX(CODIGO) FROM KALVO.FILTRO_TESTE)"),
                     QStringLiteral("Sub-consultas")},
        RecusadoCase{"SubSelectInAnInList", QStringLiteral("\"CODIGO\" IN (select 1 from dual)"), QStringLiteral("Sub-consultas")},
        RecusadoCase{"StrayApostrophe", QStringLiteral("\"NOME\" = 'O'Brien'"), QStringLiteral("apóstrofo")},
        RecusadoCase{"WordAfterAQuote", QStringLiteral("\"NOME\" = 'O' Brien"), QStringLiteral("Brien")},
        RecusadoCase{"LineComment", QStringLiteral("\"NOME\" = 'x' -- e o resto"), QStringLiteral("Comentários")},
        RecusadoCase{"BlockComment", QStringLiteral("\"NOME\" = 'x' /* */"), QStringLiteral("Comentários")},
        RecusadoCase{"UnknownColumn", QStringLiteral("SENHA = 'x'"), QStringLiteral("SENHA não é um campo")},
        RecusadoCase{"UnknownQuotedColumn", QStringLiteral("\"ROWID\" = 'x'"), QStringLiteral("não é um campo")},
        RecusadoCase{"FunctionNotAllowed", QStringLiteral("\"NOME\" = CHR(39)"), QStringLiteral("CHR")},
        RecusadoCase{"Parameter", QStringLiteral("\"NOME\" = :SENHA"), QStringLiteral("Parâmetros")},
        RecusadoCase{"MissingOperator", QStringLiteral("\"NOME\" \"CODIGO\""), QStringLiteral("operador")},
        RecusadoCase{"UnbalancedParenthesis", QStringLiteral("1 = 1) OR (1 = 1"), QStringLiteral("inesperado")},
        RecusadoCase{"Unfinished", QStringLiteral("\"CODIGO\" = 1 AND"), QStringLiteral("termina")},
        RecusadoCase{"DeepNesting", QString(200, u'(') + QStringLiteral("VALOR + 1") + QString(200, u')') + QStringLiteral(" > 2"),
                     QStringLiteral("complexo demais")}),
    [](const auto& info) { return std::string(info.param.label); });

// Two formats are in play. The comma text quotes a whole item that has a space, direction
// included, as in "CODIGO desc". FormataOrdenacao turns that into SQL by closing the quote before
// the direction, giving "CODIGO" desc, since the quoted whole would name a column called CODIGO
// desc. "Nome Fantasia" has no direction and keeps its quotes around both words.
TEST(FiltroOrdenacao, CommaTextQuotesItemsWithSpacesAndTheOrderingMovesTheQuote)
{
    const QStringList itens = {QStringLiteral("NOME"), QStringLiteral("CODIGO desc"), QStringLiteral("Nome Fantasia")};
    const QString ct = C_FiltroGlobal::CommaText(itens);
    EXPECT_EQ(ct, QStringLiteral("NOME,\"CODIGO desc\",\"Nome Fantasia\""));
    EXPECT_EQ(C_FiltroGlobal::FromCommaText(ct), itens);
    EXPECT_EQ(C_FiltroGlobal::FormataOrdenacao(ct), QStringLiteral("NOME,\"CODIGO\" desc,\"Nome Fantasia\""));
    EXPECT_TRUE(C_FiltroGlobal::FromCommaText(QString()).isEmpty());
    // A title click leaves the field in double quotes; a bare item keeps its direction.
    EXPECT_EQ(C_FiltroGlobal::FromCommaText(QStringLiteral("\"NOME\"")), QStringList{"NOME"});
    // Only commas separate bare items: the space inside CODIGO desc does not split it, and the
    // blanks around each item are dropped.
    EXPECT_EQ(C_FiltroGlobal::FromCommaText(QStringLiteral(" CODIGO desc , NOME")), (QStringList{"CODIGO desc", "NOME"}));
}

// ---- the dialogs over a fixture table ----------------------------------------------------------

class FilterTest : public librarytest::LibraryTest {
protected:
    // Builds five rows that the expected code lists of all the dialog tests below depend on.
    // Changing a name, date or value here means working those lists out again.
    FilterTest()
    {
        sync();
        host->execute("CREATE TABLE KALVO.FILTRO_TESTE (CODIGO NUMBER(10) NOT NULL, NOME VARCHAR2(40), "
                      "EMISSAO DATE, VALOR NUMBER(15,2))");
        host->execute("INSERT INTO KALVO.FILTRO_TESTE VALUES (1, 'Ana Carnes', TO_DATE('10/01/2026', 'DD/MM/YYYY'), 50)");
        // The doubled apostrophe stores Frigorifico D'Avila Ltda. This row proves that a value
        // with an apostrophe survives both the quoted text of the criterion and the bound
        // parameters.
        host->execute("INSERT INTO KALVO.FILTRO_TESTE VALUES (2, 'Frigorifico D''Avila Ltda', TO_DATE('15/01/2026', 'DD/MM/YYYY'), 150.5)");
        host->execute("INSERT INTO KALVO.FILTRO_TESTE VALUES (3, 'Avila Couros', TO_DATE('20/01/2026', 'DD/MM/YYYY'), 300)");
        // The row without name and date passes only tests that do not compare those columns,
        // because a comparison with NULL is not true in SQL. It is the single match for NULO and
        // drops out of every LIKE on NOME.
        host->execute("INSERT INTO KALVO.FILTRO_TESTE VALUES (4, NULL, NULL, 100)");
        host->execute("INSERT INTO KALVO.FILTRO_TESTE VALUES (5, 'Bovinos Ltda', TO_DATE('01/02/2026', 'DD/MM/YYYY'), 99.99)");
        lista.setObjectName(QStringLiteral("MainTable"));
        lista.sql.setText(SqlLista);
        lista.open();
    }
    // This body runs before the base class is torn down, so the query is closed while everything
    // the fixture inherits still exists.
    ~FilterTest() override { lista.close(); }

    // Codes of the list's rows, in order.
    QList<int> codigos(plat::db::DataSet& ds) const
    {
        QList<int> out;
        for (int r = 0; r < ds.recordCount(); ++r) out << ds.valueAt(r, ds.field("CODIGO").index()).toInt();
        return out;
    }
    // Counts through a query of its own, so the filter on the list has no influence. A result of 5
    // after a refused criterion shows that no row was removed or added.
    int linhasNaTabela()
    {
        plat::db::Query q;
        q.sql.setText("SELECT COUNT(*) N FROM KALVO.FILTRO_TESTE");
        q.open();
        return q.field(0).asInteger();
    }
    // What the list does with the builder's result: the SQL, then every saved parameter by name.
    void aplica(const TF_FiltroGlobal& f, const QString& sql)
    {
        // The order matters: the list is closed, then gets the new SQL, and only then the values,
        // because names such as FILTRO_1 occur only in the new text. The type is set before the
        // value, and the list opens once everything is bound.
        lista.close();
        lista.sql.setText(sql);
        for (const auto& p : f.ParametersValues) {
            plat::db::Param& q = lista.param(p.nome);
            q.setDataType(p.tipo);
            q.setValue(p.valor);
        }
        lista.open();
    }
    // Returns void because ASSERT_EQ needs that. A failed assertion leaves only this helper, not
    // the calling test, which then goes on with the selection it had before.
    static void seleciona(QListWidget* l, const QString& texto)
    {
        const auto achados = l->findItems(texto, Qt::MatchExactly);
        ASSERT_EQ(achados.size(), 1) << texto.toStdString();
        l->setCurrentItem(achados.first());
    }

    plat::db::Query lista;
};

// Traces a complete rewrite. The criterion is put in parentheses before the extra condition is
// added, so the AND limits both sides of the OR. %Ltda finds codes 2 and 5, Avila% finds 3, and
// all three have a VALOR above 60. Sorted by NOME they read Avila, Bovinos, Frigorifico, hence 3,
// 5, 2.
TEST_F(FilterTest, CriterionExtraConditionAndOrderingRewriteTheSqlWithBoundValues)
{
    TF_FiltroGlobal f;
    f.SQL_MAINTABLE = SqlLista;
    // Unlike the criterion, this condition appears in the result exactly as written, with its 60
    // as a literal and no parameter.
    f.CONDICAO_EXTRA = QStringLiteral("VALOR > 60");
    f.SetCriterio(QStringLiteral("\"NOME\" like '%Ltda' OR \"NOME\" like 'Avila%'"));
    f.SetOrdenacao(QStringLiteral("NOME,\"CODIGO desc\""));
    const QString r = f.Filtro(lista, true);
    EXPECT_EQ(r, QStringLiteral("SELECT * FROM ( ") + SqlLista
                     + QStringLiteral(") X where (\"NOME\" LIKE :FILTRO_1 OR \"NOME\" LIKE :FILTRO_2) AND (VALOR > 60)"
                                      "/* Clausula ORDER BY */ order by NOME,\"CODIGO\" desc"));
    ASSERT_EQ(f.ParametersCount, 2);
    EXPECT_EQ(f.ParametersValues[0].nome, "FILTRO_1");
    EXPECT_EQ(f.ParametersValues[0].valor.toString(), "%Ltda");
    EXPECT_FALSE(f.Query1->active());
    // Criterio gives back the text as it was typed, with lower case like and its literals. The
    // form with placeholders exists only in the returned SQL.
    EXPECT_EQ(f.Criterio(), QStringLiteral("\"NOME\" like '%Ltda' OR \"NOME\" like 'Avila%'"));
    aplica(f, r);
    EXPECT_EQ(codigos(lista), (QList<int>{3, 5, 2}));
}

// The list's own parameters come first in ParametersValues, followed by those of the criterion:
// PCOD, then FILTRO_1. Both must be saved, because aplica replaces the SQL and binds again from
// this list alone. Codes from 2 upwards with VALOR below 200 are 2, 4 and 5; code 3 has 300.
TEST_F(FilterTest, ListParametersTravelWithTheCriterionAndEarlierCriteriaAreDropped)
{
    const QString sql = SqlLista + QStringLiteral(" WHERE CODIGO >= :PCOD");
    lista.close();
    lista.sql.setText(sql);
    lista.param("PCOD").setAsInteger(2);
    lista.open();
    TF_FiltroGlobal f;
    f.SQL_MAINTABLE = sql;
    f.SetCriterio(QStringLiteral("VALOR < 200"));
    const QString r = f.Filtro(lista, true);
    ASSERT_EQ(f.ParametersCount, 2);
    EXPECT_EQ(f.ParametersValues[0].nome, "PCOD");
    aplica(f, r);
    EXPECT_EQ(codigos(lista), (QList<int>{2, 4, 5}));

    // The next filter starts from the unfiltered SQL: the old criterion's parameter stays behind.
    TF_FiltroGlobal g;
    // By now the list runs the filtered SQL with PCOD and FILTRO_1. Starting again from the plain
    // SQL keeps the count at 2 and lets the new value use the name FILTRO_1. Only code 3 lies
    // above 200.
    g.SQL_MAINTABLE = sql;
    g.SetCriterio(QStringLiteral("VALOR > 200"));
    const QString r2 = g.Filtro(lista, true);
    ASSERT_EQ(g.ParametersCount, 2);
    EXPECT_EQ(g.ParametersValues[1].nome, "FILTRO_1");
    aplica(g, r2);
    EXPECT_EQ(codigos(lista), (QList<int>{3}));
}

struct InjecaoCase {
    const char* label;
    QString criterio;
};

// The fixture already derives from the test base class, so only the parameter interface is added.
// TestWithParam would bring in a second copy of that base.
class FilterInjection : public FilterTest, public ::testing::WithParamInterface<InjecaoCase> {};

TEST_P(FilterInjection, IsRefusedTheDialogStaysOpenAndNothingRuns)
{
    TF_FiltroGlobal f;
    f.SQL_MAINTABLE = SqlLista;
    const QString antes = lista.sql.text();
    // The value -1 stands for a script that did not run, so the check for None below cannot pass
    // by accident.
    int resultadoAposOk = -1;
    // The steps are queued first because Filtro does not return until the dialog closes. After the
    // refused OK the modal result must still be None, which means the dialog stays open, and the
    // Cancel click is what ends it.
    modal->then([&](Form&) {
        f.SetCriterio(GetParam().criterio);
        f.B_OK->click();
        resultadoAposOk = f.modalResult();
        f.B_Cancela->click();
    });
    dialogs->answer(plat::ui::Result::Ok, QStringLiteral("Erro no filtro!"));
    EXPECT_EQ(f.Filtro(lista, false), antes);
    EXPECT_EQ(resultadoAposOk, plat::ui::Result::None);
    // Query1 is the query that tries the SQL out. An empty text shows that the refusal came from
    // the parser, before any statement was put together for the database.
    EXPECT_TRUE(f.Query1->sql.isEmpty()) << "nothing may reach the database";
    EXPECT_EQ(linhasNaTabela(), 5);
    ASSERT_EQ(dialogs->records().size(), 1u);
    EXPECT_EQ(dialogs->records()[0].request.type, plat::ui::MsgType::Error);
}

INSTANTIATE_TEST_SUITE_P(
    Filtro, FilterInjection,
    ::testing::Values(InjecaoCase{"Quote", QStringLiteral("\"NOME\" = 'O'Brien' OR '1'='1'")},
                      InjecaoCase{"Semicolon", QStringLiteral("\"CODIGO\" = 1; DELETE FROM KALVO.FILTRO_TESTE")},
                      InjecaoCase{"SubSelect", QStringLiteral("\"CODIGO\" IN (SELECT CODIGO FROM KALVO.FILTRO_TESTE)")}),
    [](const auto& info) { return std::string(info.param.label); });

// Covers the two stages that can fail after the criterion is set: an ordering item that is no
// column with an optional direction, and SQL that only the database can refuse. Each shows one
// message and ends in SilentAbort.
TEST_F(FilterTest, AWrongOrderingItemIsRefusedAndAFailingTestKeepsTheDialogOpen)
{
    TF_FiltroGlobal f;
    f.SQL_MAINTABLE = SqlLista;
    // The quotes make this a single item of the comma text, NOME; DROP desc. Without its
    // direction, what remains is NOME; DROP, which is not a column of the list.
    f.SetOrdenacao(QStringLiteral("\"NOME; DROP desc\""));
    dialogs->answer(plat::ui::Result::Ok, QStringLiteral("classificação"));
    EXPECT_THROW(f.Filtro(lista, true), plat::SilentAbort);

    // A criterion the parser accepts but the database refuses: its text follows the message.
    TF_FiltroGlobal g;
    g.SQL_MAINTABLE = SqlLista;
    g.SetCriterio(QStringLiteral("TO_NUMBER(NOME, 'x', 'y', 'z') = 1"));
    dialogs->answer(plat::ui::Result::Ok, QStringLiteral("Erro no filtro!\rVerifique se o CRITÉRIO DE SELEÇÃO não possui erros.\r"));
    EXPECT_THROW(g.Filtro(lista, true), plat::SilentAbort);
    // After a failed trial no result may be left behind and the trial query must be closed,
    // otherwise a caller could pick up SQL that does not run.
    EXPECT_TRUE(g.ResultCommand.isEmpty());
    EXPECT_FALSE(g.Query1->active());
}

TEST_F(FilterTest, CancelReturnsTheListsCurrentSqlAndEmptyCriteriaTheWholeList)
{
    TF_FiltroGlobal f;
    f.SQL_MAINTABLE = SqlLista;
    modal->then([&](Form&) { f.B_Cancela->click(); });
    EXPECT_EQ(f.Filtro(lista, false), lista.sql.text());

    // With neither criterion nor ordering, only the wrapping SELECT is added. The where and order
    // by parts are left out completely, since an empty where () would not be valid SQL.
    TF_FiltroGlobal g;
    g.SQL_MAINTABLE = SqlLista;
    const QString r = g.Filtro(lista, true);
    EXPECT_EQ(r, QStringLiteral("SELECT * FROM ( ") + SqlLista + QStringLiteral(") X"));
    aplica(g, r);
    EXPECT_EQ(codigos(lista), (QList<int>{1, 2, 3, 4, 5}));
}

// Each operator button asks for a value and appends field, operator and literal to the criterion,
// while SpeedButton8 and SpeedButton9 append OR and AND. AND binds tighter than OR: code 2 passes
// by its name, codes 3 and 5 by their date, and 5 is then dropped because its VALOR is 99.99. That
// leaves 2 and 3.
TEST_F(FilterTest, OperatorButtonsFormatTheValueByTheFieldsType)
{
    TF_FiltroGlobal f;
    f.SQL_MAINTABLE = SqlLista;
    modal->then([&](Form&) {
        // No field chosen yet: the value is asked, then the user is told.
        dialogs->answerValue(QStringLiteral("1"));
        dialogs->answer(plat::ui::Result::Ok, QStringLiteral("Selecione um campo disponível!"));
        f.SpeedButton3->click();
        EXPECT_EQ(f.Criterio(), QString());

        seleciona(f.ListFieldWhere, QStringLiteral("NOME"));
        dialogs->answerValue(QStringLiteral("Frigorifico D'Avila Ltda"));
        f.SpeedButton3->click();
        f.SpeedButton8->click();
        seleciona(f.ListFieldWhere, QStringLiteral("EMISSAO"));
        // A day or month of one digit is accepted and padded, so 20/1/2026 goes into the criterion
        // as 20/01/2026.
        dialogs->answerValue(QStringLiteral("20/1/2026"));
        f.SpeedButton15->click();
        // The 31st of February is refused with a message and appends nothing. The criterion
        // checked below therefore goes straight from the first date to AND.
        dialogs->answerValue(QStringLiteral("31/02/2026"));
        dialogs->answer(plat::ui::Result::Ok, QStringLiteral("Data Inválida!\n\rEstilo válido : DD/MM/AAAA"));
        f.SpeedButton14->click();
        f.SpeedButton9->click();
        seleciona(f.ListFieldWhere, QStringLiteral("VALOR"));
        // The value is typed with a decimal comma but written into the criterion as 99.99, because
        // a comma in SQL text would separate two items.
        dialogs->answerValue(QStringLiteral("99,99"));
        f.SpeedButton6->click();
        EXPECT_EQ(f.Criterio(), QStringLiteral(" \"NOME\" = 'Frigorifico D''Avila Ltda' OR  \"EMISSAO\" >= "
                                               "TO_DATE('20/01/2026', 'DD-MM-YYYY') AND  \"VALOR\" <> 99.99"));
        f.B_OK->click();
    });
    const QString r = f.Filtro(lista, false);
    aplica(f, r);
    EXPECT_EQ(codigos(lista), (QList<int>{2, 3}));
}

TEST_F(FilterTest, LikeAndPeriodButtons)
{
    TF_FiltroGlobal f;
    f.SQL_MAINTABLE = SqlLista;
    f.Filtro(lista, true);   // fills the field lists
    // No field is selected yet, and a direct call then throws instead of showing a message.
    EXPECT_THROW(f.ExpressaoLike(1), std::runtime_error);
    seleciona(f.ListFieldWhere, QStringLiteral("NOME"));
    // The blanks around the typed value are dropped before the percent signs are added, so " Avila
    // " becomes '%Avila%'. An empty answer gives an empty expression rather than a LIKE that
    // matches every name.
    dialogs->answerValue(QStringLiteral(" Avila "));
    EXPECT_EQ(f.ExpressaoLike(2), QStringLiteral("\"NOME\" like '%Avila%'"));
    dialogs->answerValue(QString());
    EXPECT_EQ(f.ExpressaoLike(3), QString());

    // An empty initial value on a text field is an empty text; on a date field it is no date.
    dialogs->answerValue(QString());
    // Answers are used in the order they were queued: the first is the initial value, the second
    // the final one.
    dialogs->answerValue(QStringLiteral("B"));
    f.Periodo();
    EXPECT_EQ(f.Criterio(), QStringLiteral(" \"NOME\" BETWEEN '' AND 'B'"));
    seleciona(f.ListFieldWhere, QStringLiteral("EMISSAO"));
    dialogs->answerValue(QString());
    dialogs->answerValue(QStringLiteral("31/01/2026"));
    dialogs->answer(plat::ui::Result::Ok, QStringLiteral("Data Inválida!"));
    EXPECT_THROW(f.Periodo(), plat::SilentAbort);
    // The failed period must leave the criterion as it was, without half a BETWEEN at its end.
    EXPECT_EQ(f.Criterio(), QStringLiteral(" \"NOME\" BETWEEN '' AND 'B'"));
}

// Moves fields between the available list and the chosen one. A field chosen beforehand is missing
// from the available list, even when it was chosen with a direction, and the rest are shown in
// alphabetical order, not in the order of the SELECT.
TEST_F(FilterTest, OrderingPageMovesFieldsBothWays)
{
    TF_FiltroGlobal f;
    f.SQL_MAINTABLE = SqlLista;
    f.SetOrdenacao(QStringLiteral("\"VALOR desc\""));
    f.SetCriterio(QStringLiteral("NOME IS NOT NULL"));
    modal->then([&](Form&) {
        QStringList disponiveis;
        for (int i = 0; i < f.ListFieldOrder->count(); ++i) disponiveis << f.ListFieldOrder->item(i)->text();
        EXPECT_EQ(disponiveis, (QStringList{"CODIGO", "EMISSAO", "NOME"}));
        f.B_adiciona->click();   // nothing selected: nothing moves
        EXPECT_EQ(f.ListFieldOrderSelect->count(), 1);
        seleciona(f.ListFieldOrder, QStringLiteral("NOME"));
        f.B_adiciona->click();
        // The check box acts on fields added from now on: NOME, added before it, keeps no
        // direction, while CODIGO becomes CODIGO desc.
        f.ckDesc->setChecked(true);
        seleciona(f.ListFieldOrder, QStringLiteral("CODIGO"));
        f.B_adiciona->click();
        EXPECT_EQ(f.Ordenacao(), QStringLiteral("\"VALOR desc\",NOME,\"CODIGO desc\""));
        seleciona(f.ListFieldOrderSelect, QStringLiteral("VALOR desc"));
        f.B_Remove->click();
        // A removed item loses its direction and returns to its sorted place. With NOME and CODIGO
        // chosen, the available list is EMISSAO, VALOR, so VALOR is at index 1.
        EXPECT_EQ(f.ListFieldOrder->item(1)->text(), QStringLiteral("VALOR"));
        f.B_OK->click();
    });
    const QString r = f.Filtro(lista, false);
    EXPECT_TRUE(r.endsWith(QStringLiteral("/* Clausula ORDER BY */ order by NOME,\"CODIGO\" desc"))) << r.toStdString();
    EXPECT_EQ(f.Ordenacao(), QStringLiteral("NOME,\"CODIGO desc\""));
    aplica(f, r);
    EXPECT_EQ(codigos(lista), (QList<int>{1, 3, 5, 2}));
}

// ---- criteria rows ---------------------------------------------------------------------------

class CriteriaTest : public FilterTest {
protected:
    CriteriaTest()
    {
        lista.close();
        // CODIGO = 99 matches no row, so the list starts empty. Any code found after a filter
        // proves that the block between the two markers was replaced and not merely extended.
        lista.sql.assign({SqlLista, QStringLiteral("/* Clausula WHERE */"), QStringLiteral("WHERE CODIGO = 99"),
                          QStringLiteral("/* Clausula ORDER BY */"), QStringLiteral("ORDER BY CODIGO DESC")});
        lista.open();
    }
    // Writes a row directly into the query behind the grid, without using the dialog's controls.
    // The values are not checked here, which lets the tests below pass in bad operators and field
    // names.
    static void linha(TF_FiltroGlobal2& f, const QString& conector, const QString& campo, const QString& op,
                      const QString& v1 = {}, const QString& v2 = {})
    {
        plat::db::Query& q = *f.Q_Criterio;
        q.append();
        q.field("CONECTOR").setAsString(conector);
        q.field("CAMPO").setAsString(campo);
        q.field("OPERADOR").setAsString(op);
        q.field("VALOR1").setAsString(v1);
        q.field("VALOR2").setAsString(v2);
        q.post();
    }
    // This dialog changes the SQL of the list itself and reopens it, reporting the outcome in OK.
    // The tests therefore read the list directly afterwards and have no use for aplica.
    void filtra(TF_FiltroGlobal2& f)
    {
        modal->then([&](Form&) { f.B_OK->click(); });
        f.Filtro(lista);
    }
};

struct OperadorCase {
    const char* label;
    QString campo, operador, valor1, valor2;
    QString linhaSql;
    QList<int> codigos;   // ordered by CODIGO DESC
};

class CriteriaOperator : public CriteriaTest, public ::testing::WithParamInterface<OperadorCase> {};

TEST_P(CriteriaOperator, BuildsItsLineWithBoundValues)
{
    const OperadorCase& c = GetParam();
    TF_FiltroGlobal2 f;
    linha(f, "E", c.campo, c.operador, c.valor1, c.valor2);
    filtra(f);
    ASSERT_TRUE(f.OK);
    // Stops before the index below if the SQL has fewer than four lines.
    ASSERT_GE(lista.sql.count(), 4);
    EXPECT_EQ(lista.sql[3], c.linhaSql);
    EXPECT_EQ(codigos(lista), c.codigos);
}

// Placeholders are named by row and then by value, so the second limit of ENTRE in row 1 is
// FILTRO2_1_2. ENTRE includes both ends: 99,99 to 150,5 finds 5, 4 and 2. DENTRO drops blanks,
// either kind of quote and the empty item after a last comma, so 1, '3',"5", gives three values.
// The text with OR in IGUAL finds nothing because it is compared as a name.
INSTANTIATE_TEST_SUITE_P(
    Filtro2, CriteriaOperator,
    ::testing::Values(
        OperadorCase{"Contendo", "NOME", "CONTENDO", " Avila ", "", "  \"NOME\" LIKE :FILTRO2_1_1", {3, 2}},
        OperadorCase{"Iniciado", "NOME", "INICIADO", "Avila", "", "  \"NOME\" LIKE :FILTRO2_1_1", {3}},
        OperadorCase{"Finalizado", "NOME", "FINALIZADO", "Ltda", "", "  \"NOME\" LIKE :FILTRO2_1_1", {5, 2}},
        OperadorCase{"IgualWithApostrophe", "NOME", "IGUAL", "Frigorifico D'Avila Ltda", "", "  \"NOME\" = :FILTRO2_1_1", {2}},
        OperadorCase{"IgualInjectionIsJustAValue", "NOME", "IGUAL", "x' OR '1'='1", "", "  \"NOME\" = :FILTRO2_1_1", {}},
        OperadorCase{"Diferente", "CODIGO", "DIFERENTE", "2", "", "  \"CODIGO\" <> :FILTRO2_1_1", {5, 4, 3, 1}},
        OperadorCase{"Entre", "VALOR", "ENTRE", "99,99", "150,5", "  \"VALOR\" BETWEEN :FILTRO2_1_1 AND :FILTRO2_1_2", {5, 4, 2}},
        OperadorCase{"DentroWithQuotes", "CODIGO", "DENTRO", "1, '3',\"5\",", "",
                     "  \"CODIGO\" IN (:FILTRO2_1_1, :FILTRO2_1_2, :FILTRO2_1_3)", {5, 3, 1}},
        OperadorCase{"DentroTexts", "NOME", "DENTRO", "'Ana Carnes','Avila Couros'", "",
                     "  \"NOME\" IN (:FILTRO2_1_1, :FILTRO2_1_2)", {3, 1}},
        OperadorCase{"Maior", "VALOR", "MAIOR", "100", "", "  \"VALOR\" > :FILTRO2_1_1", {3, 2}},
        OperadorCase{"MaiorIgual", "VALOR", "MAIOR IGUAL", "100", "", "  \"VALOR\" >= :FILTRO2_1_1", {4, 3, 2}},
        OperadorCase{"Menor", "VALOR", "MENOR", "100", "", "  \"VALOR\" < :FILTRO2_1_1", {5, 1}},
        OperadorCase{"MenorIgual", "CODIGO", "MENOR IGUAL", "2", "", "  \"CODIGO\" <= :FILTRO2_1_1", {2, 1}},
        OperadorCase{"DateEqual", "EMISSAO", "IGUAL", "15/01/2026", "", "  \"EMISSAO\" = :FILTRO2_1_1", {2}},
        OperadorCase{"DateBetween", "EMISSAO", "ENTRE", "11/01/2026", "01/02/2026",
                     "  \"EMISSAO\" BETWEEN :FILTRO2_1_1 AND :FILTRO2_1_2", {5, 3, 2}},
        OperadorCase{"Nulo", "NOME", "NULO", "", "", "  \"NOME\" IS NULL ", {4}}),
    [](const auto& info) { return std::string(info.param.label); });

// OU becomes OR and E becomes AND, with no parentheses between rows, so SQL precedence decides.
// VALOR from 150 finds 2 and 3; the name starting with Ana together with CODIGO <> 3 finds 1. Code
// 3 stays in because the first condition alone admits it.
TEST_F(CriteriaTest, RowsReplaceTheWhereBlockAndTheOrderingBlockSurvivesEveryFilter)
{
    TF_FiltroGlobal2 f;
    linha(f, "", "VALOR", "MAIOR IGUAL", "150");
    linha(f, "OU", "NOME", "INICIADO", "Ana");
    linha(f, "E", "CODIGO", "DIFERENTE", "3");
    filtra(f);
    ASSERT_TRUE(f.OK);
    EXPECT_EQ(lista.sql.lines(),
              (QStringList{SqlLista, "/* Clausula WHERE */", "WHERE ", "  \"VALOR\" >= :FILTRO2_1_1",
                           "OR  \"NOME\" LIKE :FILTRO2_2_1", "AND  \"CODIGO\" <> :FILTRO2_3_1",
                           "/* Clausula ORDER BY */", "ORDER BY CODIGO DESC"}));
    EXPECT_EQ(codigos(lista), (QList<int>{3, 2, 1}));
    EXPECT_TRUE(f.ParametersValues.empty());

    // The rows stay in the dialog for the list to copy; removing them all shows every row again.
    EXPECT_EQ(f.Q_Criterio->recordCount(), 3);
    TF_FiltroGlobal2 g;
    filtra(g);
    ASSERT_TRUE(g.OK);
    // Without rows the WHERE marker goes too, not just the conditions, and the ordering block is
    // left as it was.
    EXPECT_EQ(lista.sql.lines(), (QStringList{SqlLista, "/* Clausula ORDER BY */", "ORDER BY CODIGO DESC"}));
    EXPECT_EQ(codigos(lista), (QList<int>{5, 4, 3, 2, 1}));
}

// The list already has a parameter with the name the first value would get. The criterion moves to
// FILTRO2_X_1_1, since sharing the name would give both conditions one value. It also shows that a
// WHERE block is inserted before the ordering marker when the SQL has none.
TEST_F(CriteriaTest, ListParametersKeepTheirValuesAndNamesNeverClash)
{
    lista.close();
    lista.sql.assign({QStringLiteral("SELECT * FROM (") + SqlLista + QStringLiteral(" WHERE CODIGO >= :FILTRO2_1_1) X"),
                      QStringLiteral("/* Clausula ORDER BY */"),
                      QStringLiteral("ORDER BY CODIGO")});
    lista.param("FILTRO2_1_1").setAsInteger(2);
    lista.open();
    TF_FiltroGlobal2 f;
    linha(f, "E", "VALOR", "MENOR", "200");
    filtra(f);
    ASSERT_TRUE(f.OK);
    EXPECT_EQ(lista.sql[3], QStringLiteral("  \"VALOR\" < :FILTRO2_X_1_1"));
    EXPECT_EQ(lista.param("FILTRO2_1_1").asInteger(), 2);
    EXPECT_EQ(codigos(lista), (QList<int>{2, 4, 5}));
}

struct InvalidoCase {
    const char* label;
    QString campo, operador, valor1;
};

class CriteriaInvalid : public CriteriaTest, public ::testing::WithParamInterface<InvalidoCase> {};

// A row that cannot be turned into a condition must change nothing: OK stays false, the SQL keeps
// its lines and the list remains open for the user.
TEST_P(CriteriaInvalid, ShowsTheCriteriaErrorAndLeavesTheListAlone)
{
    const QStringList antes = lista.sql.lines();
    TF_FiltroGlobal2 f;
    linha(f, "E", GetParam().campo, GetParam().operador, GetParam().valor1);
    dialogs->answer(plat::ui::Result::Ok, QStringLiteral("Erro no Critério de Seleção!"));
    filtra(f);
    EXPECT_FALSE(f.OK);
    EXPECT_EQ(lista.sql.lines(), antes);
    EXPECT_TRUE(lista.active());
    EXPECT_EQ(linhasNaTabela(), 5);
}

// Field and operator become part of the SQL text and cannot be bound, so both have to match known
// names exactly. DentroWithoutItems has a comma and an empty quoted item, which leaves no value,
// and an IN list may not be empty.
INSTANTIATE_TEST_SUITE_P(
    Filtro2, CriteriaInvalid,
    ::testing::Values(InvalidoCase{"NotANumber", "VALOR", "IGUAL", "abc"},
                      InvalidoCase{"FieldNotInTheList", "SENHA\" = 'x' OR \"NOME", "IGUAL", "x"},
                      InvalidoCase{"UnknownOperator", "NOME", "= 'x' OR 1 =", "1"},
                      InvalidoCase{"DentroWithoutItems", "CODIGO", "DENTRO", " , ''"}),
    [](const auto& info) { return std::string(info.param.label); });

// A wrong date behaves differently from the other bad values: after its own message it ends Filtro
// with SilentAbort instead of returning with OK false. The list's SQL is untouched in both cases.
TEST_F(CriteriaTest, AnInvalidDateEndsTheActionSilently)
{
    const QStringList antes = lista.sql.lines();
    TF_FiltroGlobal2 f;
    linha(f, "E", "EMISSAO", "IGUAL", "32/01/2026");
    dialogs->answer(plat::ui::Result::Ok, QStringLiteral("Data Inválida!\n\rFormato válido : DD/MM/AAAA"));
    modal->then([&](Form&) { f.B_OK->click(); });
    EXPECT_THROW(f.Filtro(lista), plat::SilentAbort);
    EXPECT_FALSE(f.OK);
    EXPECT_EQ(lista.sql.lines(), antes);
}

// The operator decides how many values a row keeps: ENTRE two, MAIOR and MENOR one, NULO none.
// Switching clears the values that no longer apply, and clicking such a field makes it read-only.
// The row ends as CODIGO MENOR 3, which finds codes 2 and 1.
TEST_F(CriteriaTest, RowEditingDefaultsAndTheOperatorDecidesTheValues)
{
    TF_FiltroGlobal2 f;
    modal->then([&](Form&) {
        ASSERT_TRUE(f.DBNavigator1->click(plat::ui::grid::NavButton::Insert));
        plat::db::Query& q = *f.Q_Criterio;
        // Insert stores the new row at once with its defaults, so the query is back in browse
        // state and has to be put into edit before fields are set.
        EXPECT_EQ(q.state(), plat::db::DataSetState::Browse);
        EXPECT_EQ(q.field("CONECTOR").asString(), "E");
        EXPECT_EQ(q.field("OPERADOR").asString(), "IGUAL");
        EXPECT_EQ(q.field("CAMPO").asString(), "CODIGO");
        const int p = f.DBCtrlGrid1->currentPanel();
        ASSERT_GE(p, 0);
        q.edit();
        q.field("VALOR1").setAsString("1");
        q.field("VALOR2").setAsString("9");
        f.DBComboBox2(p)->setCurrentText("ENTRE");
        EXPECT_EQ(q.field("OPERADOR").asString(), "ENTRE");
        EXPECT_EQ(q.field("VALOR2").asString(), "9");
        f.DBEdit2Click(p);
        EXPECT_FALSE(f.DBEdit2(p)->isReadOnly());
        f.DBComboBox2(p)->setCurrentText("MAIOR");
        EXPECT_EQ(q.field("VALOR1").asString(), "1");
        EXPECT_EQ(q.field("VALOR2").asString(), "");
        f.DBEdit2Click(p);
        EXPECT_TRUE(f.DBEdit2(p)->isReadOnly());
        EXPECT_EQ(f.DBEdit2(p)->cursor().shape(), Qt::ForbiddenCursor);
        f.DBComboBox2(p)->setCurrentText("NULO");
        EXPECT_EQ(q.field("VALOR1").asString(), "");
        f.DBEdit1Click(p);
        EXPECT_TRUE(f.DBEdit1(p)->isReadOnly());
        f.DBComboBox2(p)->setCurrentText("MENOR");
        q.field("VALOR1").setAsString("3");
        // The navigator deletes without asking.
        ASSERT_TRUE(f.DBNavigator1->click(plat::ui::grid::NavButton::Insert));
        ASSERT_TRUE(f.DBNavigator1->click(plat::ui::grid::NavButton::Delete));
        // The second Insert and the Delete cancel out. The first row keeps the MENOR and the 3 it
        // was given just before, as the filtered codes at the end show.
        EXPECT_EQ(q.recordCount(), 1);
        f.B_OK->click();
    });
    f.Filtro(lista);
    ASSERT_TRUE(f.OK);
    EXPECT_EQ(codigos(lista), (QList<int>{2, 1}));
}

TEST_F(CriteriaTest, EveryRowShowsItsValuesOnItsPanelAndOnlyTheCurrentOneIsBound)
{
    TF_FiltroGlobal2 f;
    linha(f, "E", "NOME", "CONTENDO", "Avila");
    linha(f, "OU", "VALOR", "ENTRE", "1", "2");
    modal->then([&](Form&) {
        // Reads the plain text boxes of a panel, numbered from 1 in the order connector, field,
        // operator, first value, second value. They show a row's content even while the editing
        // controls are bound to another row.
        auto texto = [&](int panel, int i) {
            return f.DBCtrlGrid1->panel(panel)->findChild<QLineEdit*>(QStringLiteral("Texto%1").arg(i))->text();
        };
        EXPECT_EQ(f.DBCtrlGrid1->currentPanel(), 0);
        EXPECT_EQ(f.DBComboBox2(0)->currentText(), "CONTENDO");
        EXPECT_EQ(f.DBEdit1(0)->text(), "Avila");
        EXPECT_EQ((QStringList{texto(1, 1), texto(1, 2), texto(1, 3), texto(1, 4), texto(1, 5)}),
                  (QStringList{"OU", "VALOR", "ENTRE", "1", "2"}));
        // There are only two rows, so the third panel must be blank and not repeat the last row.
        EXPECT_EQ(texto(2, 2), QString());
        f.DBCtrlGrid1->clickPanel(1);
        // Panels count from 0 and records from 1, so clicking panel 1 moves to record 2.
        EXPECT_EQ(f.Q_Criterio->recNo(), 2);
        EXPECT_EQ(f.DBEdit2(1)->text(), "2");
        EXPECT_EQ(texto(0, 4), "Avila");
        f.B_Cancela->click();
    });
    f.Filtro(lista);
    EXPECT_FALSE(f.OK);
    EXPECT_EQ(lista.sql[2], QStringLiteral("WHERE CODIGO = 99"));
}

TEST_F(CriteriaTest, CriteriaRowsCopyInAndOutOfTheDialog)
{
    // The list's saved copy of the rows, with the same columns and a cache-only update object.
    TF_FiltroGlobal2 primeiro;
    linha(primeiro, "E", "NOME", "CONTENDO", "Avila");
    filtra(primeiro);
    ASSERT_TRUE(primeiro.OK);

    TF_FiltroGlobal2 segundo;
    plat::db::Query& alvo = *segundo.Q_Criterio;
    linha(segundo, "E", "CODIGO", "IGUAL", "1");
    // Reopening over the database empties the rows (its SQL returns none), as a copy starts.
    alvo.close();
    alvo.open();
    EXPECT_EQ(alvo.recordCount(), 0);
    plat::db::Query& fonte = *primeiro.Q_Criterio;
    for (fonte.first(); !fonte.eof(); fonte.next()) {
        alvo.append();
        // Fields are copied by position, which works because both dialogs build their rows with
        // the same columns in the same order.
        for (int i = 0; i < fonte.fieldCount(); ++i) alvo.field(i).setValue(fonte.field(i).value());
        alvo.post();
    }
    EXPECT_FALSE(alvo.updateObject() == nullptr);
    filtra(segundo);
    ASSERT_TRUE(segundo.OK);
    // Codes 3 and 2 are the names containing Avila, so the copied row is the one in force. The
    // earlier row of the second dialog, CODIGO equal to 1, went away when its query was reopened.
    EXPECT_EQ(codigos(lista), (QList<int>{3, 2}));
    EXPECT_EQ(linhasNaTabela(), 5);
}

} // namespace
