// The search dialogs over the company database: the caller's query with :WordSearch, the
// field/operator searches with the word always bound, ROWID hidden, a single hit accepted at once,
// title ordering, and the multiple-selection dialog with its active/inactive filter.
#include "tests/support/LibraryTestSupport.h"

#include <QHeaderView>
#include <QTableView>
#include "frame/C_PesquisaGlobal.h"
#include "frame/C_PesquisaGlobal2.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/C_PesquisaGlobal5Report.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace {

using namespace C_PesquisaGlobal;
using C_PesquisaGlobal2::F_PesquisaGlobal2;
using C_PesquisaGlobal2::TF_PesquisaGlobal2;
using C_PesquisaGlobal5::F_PesquisaGlobal5;
using C_PesquisaGlobal5::TF_PesquisaGlobal5;
using C_PesquisaGlobal5Report::F_PesquisaGlobal5Report;
using C_PesquisaGlobal5Report::TF_PesquisaGlobal5Report;
using plat::ui::Form;

// Positions passed to the dialogs' Open count these columns from 1, so 1 is "Código", 2 is "Nome"
// and 3 is "Ativa". The quoted aliases double as the captions the searches and orderings refer to.
const QString SqlEntidades =
    QStringLiteral("SELECT ID_ENTIDADE \"Código\", NOME \"Nome\", ATIVA \"Ativa\" FROM KALVO_VEN.ENTIDADE");

// Counts the SQL lines that begin with the given text, case-sensitively. Passing "WHERE " with its
// trailing space picks out the clause line apart from its marker line, so a result of 1 shows that
// a repeated search replaced its condition instead of stacking a second one.
int contaLinhas(const plat::db::Query& q, const QString& inicio)
{
    int n = 0;
    for (const QString& l : q.sql.lines())
        if (l.startsWith(inicio)) ++n;
    return n;
}

// Reads one field from the first row to the last as text, so a comparison checks both which rows
// were found and their order. An empty dataset gives an empty list without looking the field up.
QStringList coluna(plat::db::DataSet& ds, const QString& campo)
{
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r) out << ds.valueAt(r, ds.field(campo).index()).toString();
    return out;
}

class SearchDialogs : public librarytest::LibraryTest {
protected:
    SearchDialogs() : librarytest::LibraryTest(true)
    {
        // The row counts expected further down include the three rows inserted here, so adding or
        // removing one changes those numbers.
        sync();
        // The doubled apostrophe stores D'Avila. This row and 5002 are a pair: a search containing
        // "avila" finds both, "d'avila" finds 5001 alone, and "starts with avila" finds 5002
        // alone.
        host->execute("INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CNPJ_CPF, TIPO, ATIVA) "
                      "VALUES (5001, 'Frigorifico D''Avila Ltda', NULL, 'C', 1)");
        host->execute("INSERT INTO KALVO_VEN.ENTIDADE (ID_ENTIDADE, NOME, CNPJ_CPF, TIPO, ATIVA) "
                      "VALUES (5002, 'Avila Carnes', NULL, 'C', 1)");
        // ATIVO is 0, which gives the active/inactive filter test a second inactive material next
        // to 8002.
        host->execute("INSERT INTO KALVO_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, CODIGO_UNIDADE_MEDIDA, ATIVO) "
                      "VALUES (9900, 'Barbante de algodão - descontinuado', 'UN', 0)");
        // Fresh dialogs per test (the library's own ones, when it has created them, are left alone).
        own_.push_back(plat::ui::createForm<C_PesquisaGlobal::TF_PesquisaGlobal>(F_PesquisaGlobal));
        // The tests reach the dialogs through these global pointers, so a dialog has to be created
        // here before a test body uses it.
        own_.push_back(plat::ui::createForm<TF_PesquisaGlobal2>(F_PesquisaGlobal2));
        own_.push_back(plat::ui::createForm<TF_PesquisaGlobal5>(F_PesquisaGlobal5));
        own_.push_back(plat::ui::createForm<TF_PesquisaGlobal5Report>(F_PesquisaGlobal5Report));
    }
    ~SearchDialogs() override
    {
        // Deletes in the reverse order of creation. A form that is already gone left its QPointer
        // null, and deleting null does nothing.
        for (auto it = own_.rbegin(); it != own_.rend(); ++it) delete it->data();
    }
    // QPointer turns null when its form is destroyed elsewhere, which keeps the destructor from
    // deleting the same form twice.
    std::vector<QPointer<Form>> own_;
    // Every entity the query lists: the demo's and the two above.
    int entidades() { return int(host->scalar("SELECT COUNT(*) FROM KALVO_VEN.ENTIDADE").asReal()); }
    // Emits the header's signal directly instead of simulating a mouse click, so the section's
    // place on the screen doesn't matter. The column is the zero-based logical index, unlike the
    // one-based positions given to Open.
    static void clickTitle(plat::ui::grid::DataGrid* g, int column)
    {
        emit g->view()->horizontalHeader()->sectionClicked(column);
    }
};

// ---- building the WHERE and ORDER BY lines ---------------------------------------------------

struct WhereCase {
    const char* label;
    // campo is the column caption without quotes; operador is a caption from the operator list,
    // such as "Contendo", or a comparison sign.
    QString campo, operador;
    ModoCaixa caixa;
    QString palavra;
    // linha is the exact clause line expected in the SQL, and valor is the text expected in the
    // bound parameter.
    QString linha, valor;
};
// GoogleTest finds this overload through the argument's type and prints the label in its output
// instead of the raw bytes of the struct. The other case types have the same overload for the same
// reason.
void PrintTo(const WhereCase& c, std::ostream* os) { *os << c.label; }

class WhereLine : public ::testing::TestWithParam<WhereCase> {};

TEST_P(WhereLine, ComparesTheQuotedColumnWithTheBoundWord)
{
    const WhereCase& c = GetParam();
    plat::db::Query q;
    // The two markers frame the place where the condition goes. Starting from these six lines, the
    // clause is inserted at index 4, between the WHERE marker at 3 and the ORDER BY marker pushed
    // to 5; the checks on i - 1 and i + 1 hold it there.
    q.sql.assign({SubSelectInicio, QStringLiteral("SELECT 1 X FROM DUAL"), SubSelectFim, MarcadorWhere,
                  MarcadorOrderBy, QStringLiteral("ORDER BY \"X\"")});
    const int i = SubstituiClausulaWhere(q, c.campo, c.operador, c.caixa, c.palavra);
    EXPECT_EQ(q.sql[i], c.linha);
    EXPECT_EQ(q.sql[i - 1], MarcadorWhere);
    EXPECT_EQ(q.sql[i + 1], MarcadorOrderBy);
    EXPECT_EQ(q.param(ParametroPalavra).asString(), c.valor);
    // An empty word is left out because every string contains the empty string, so the check would
    // fail for no reason. The comparison ignores case since the word may have been turned into
    // capitals or small letters before binding.
    if (!c.palavra.trimmed().isEmpty()) {
        EXPECT_FALSE(q.sql.text().contains(c.palavra.trimmed(), Qt::CaseInsensitive)) << "the word is never in the SQL";
    }
}

// Blanks around the word are dropped, the case mode is applied to both column and word, and the
// operator decides the wildcards: "  d'avila " with Contendo and capitals becomes %D'AVILA%.
// Comparison signs add no wildcard. An empty word gives %%, which matches any name that isn't
// null. A quote inside the caption is doubled to stay within the quoted identifier, while quotes
// in the word stay untouched because it is a parameter value.
INSTANTIATE_TEST_SUITE_P(Operators, WhereLine, ::testing::Values(
    WhereCase{"ContainsInCapitals", "Nome", "Contendo", ModoCaixa::Maiusculas, "  d'avila ",
              "WHERE Upper(\"Nome\") LIKE :PALAVRA_PESQUISA", "%D'AVILA%"},
    WhereCase{"StartsInSmallLetters", "Nome", "Iniciado", ModoCaixa::Minusculas, "AVI",
              "WHERE Lower(\"Nome\") LIKE :PALAVRA_PESQUISA", "avi%"},
    WhereCase{"EndsAsTyped", "Nome", "Finalizado", ModoCaixa::Identico, "Ltda",
              "WHERE \"Nome\" LIKE :PALAVRA_PESQUISA", "%Ltda"},
    WhereCase{"ComparisonOperator", "Código", ">=", ModoCaixa::Identico, "2001",
              "WHERE \"Código\" >= :PALAVRA_PESQUISA", "2001"},
    WhereCase{"EmptyWordContainsEverything", "Nome", "Contendo", ModoCaixa::Maiusculas, "",
              "WHERE Upper(\"Nome\") LIKE :PALAVRA_PESQUISA", "%%"},
    WhereCase{"QuoteInTheAliasIsDoubled", "Raz\"ao", "<>", ModoCaixa::Identico, "x' OR '1'='1",
              "WHERE \"Raz\"\"ao\" <> :PALAVRA_PESQUISA", "x' OR '1'='1"}));

// The operator has to be one of the captions or signs the function knows. "LIKE" is SQL but not a
// caption, so it raises an error instead of being copied into the statement.
TEST(WhereLineErrors, UnknownOperatorIsRefused)
{
    plat::db::Query q;
    q.sql.assign({MarcadorWhere, MarcadorOrderBy});
    EXPECT_THROW(SubstituiClausulaWhere(q, "Nome", "LIKE", ModoCaixa::Identico, "x"), std::runtime_error);
}

TEST(WhereLineBlocks, RepeatedSearchesLeaveOneBlockAndTheOrderingStays)
{
    plat::db::Query q;
    q.sql.assign({SubSelectInicio, QStringLiteral("SELECT 1 X FROM DUAL"), SubSelectFim, MarcadorWhere,
                  MarcadorOrderBy, QStringLiteral("ORDER BY \"X\"")});
    // The first call adds the clause line and the second has to overwrite it, including the change
    // from Upper(...) LIKE to a plain comparison. The two ordering calls do the same in their own
    // block, so "Y" replaces "X" and the WHERE line is left alone.
    SubstituiClausulaWhere(q, "X", "Contendo", ModoCaixa::Maiusculas, "a");
    SubstituiClausulaWhere(q, "X", "=", ModoCaixa::Identico, "b");
    SubstituiOrderBy(q, "X");
    SubstituiOrderBy(q, "Y");
    EXPECT_EQ(q.sql.lines(), QStringList({SubSelectInicio, "SELECT 1 X FROM DUAL", SubSelectFim, MarcadorWhere,
                                          "WHERE \"X\" = :PALAVRA_PESQUISA", MarcadorOrderBy, "ORDER BY \"Y\""}));
}

struct OrderCase {
    const char* label;
    // sql is the statement before the title click, campo the clicked column, and esperado the
    // whole statement after it, spaces and line breaks included.
    QString sql, campo, esperado;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.label; }

class TitleOrdering : public ::testing::TestWithParam<OrderCase> {};

TEST_P(TitleOrdering, SplitsTheMainClausesAndSetsTheDirection)
{
    EXPECT_EQ(TextoOrdenado(GetParam().sql, GetParam().campo), GetParam().esperado);
}

// The direction is remembered in the SQL itself, by the trailing ORDER comment: the same column
// with ASC turns to DESC and back, and another column starts at ASC. The double space in some
// results comes from the blank that stood before the old ordering plus the one that opens the new
// text. An existing ordering by the same quoted field without that comment is removed and nothing
// is added. An ORDER BY located before the main WHERE belongs to the sub-select and stays.
INSTANTIATE_TEST_SUITE_P(Texts, TitleOrdering, ::testing::Values(
    OrderCase{"NoClauses", "SELECT A FROM T\n", "A", "SELECT A FROM T order by \"A\" ASC /* ORDER ASC */"},
    OrderCase{"ConditionKept", "SELECT A FROM T\nWHERE B = :B\n", "A",
              "SELECT A FROM T\n where B = :B order by \"A\" ASC /* ORDER ASC */"},
    OrderCase{"OldOrderingReplaced", "SELECT A FROM T\nWHERE B = 1\nORDER BY C\n", "A",
              "SELECT A FROM T\n where B = 1 order by \"A\" ASC /* ORDER ASC */"},
    OrderCase{"SameTitleTurnsDescending", "SELECT A FROM T order by \"A\" ASC /* ORDER ASC */\n", "A",
              "SELECT A FROM T  order by \"A\" DESC /* ORDER DESC */"},
    OrderCase{"DescendingTurnsAscending", "SELECT A FROM T order by \"A\" DESC /* ORDER DESC */\n", "A",
              "SELECT A FROM T  order by \"A\" ASC /* ORDER ASC */"},
    OrderCase{"OtherTitleStartsAscending", "SELECT A, B FROM T order by \"A\" ASC /* ORDER ASC */\n", "B",
              "SELECT A, B FROM T  order by \"B\" ASC /* ORDER ASC */"},
    OrderCase{"BareFieldOrderingAppendsNothing", "SELECT A FROM T ORDER BY \"A\"\n", "A", "SELECT A FROM T "},
    OrderCase{"ConditionAfterASubSelectOrderingKept", "SELECT * FROM (SELECT A FROM T ORDER BY A) X\nWHERE A > 1\n",
              "A", "SELECT * FROM (SELECT A FROM T ORDER BY A) X\n where A > 1 order by \"A\" ASC /* ORDER ASC */"}));

// ---- TF_PesquisaGlobal ---------------------------------------------------------------------------

TEST_F(SearchDialogs, CallersQueryKeepsTheAcceptedRowAndCancelReturnsNull)
{
    auto* dlg = F_PesquisaGlobal;
    dlg->Query->sql.assign({"SELECT ID_ENTIDADE, NOME FROM KALVO_VEN.ENTIDADE", "WHERE UPPER(NOME) LIKE :WordSearch",
                            "ORDER BY ID_ENTIDADE"});
    // Counted from 1, so Open returns NOME for the accepted row.
    dlg->ResultField = 2;
    dlg->WordSearch = true;
    // Leftover text must be gone when the dialog appears; otherwise the first listing would be
    // filtered by an old word instead of showing all entities.
    dlg->Word_Search->setText("left from before");
    // The steps are registered before Open because Open returns only after the dialog has closed;
    // they run while it is showing. The checks on the result therefore come after the Open call.
    modal->then([&](Form&) {
        EXPECT_TRUE(dlg->Word_Search->text().isEmpty());
        EXPECT_TRUE(dlg->Pesquisar1->isEnabled());
        EXPECT_EQ(dlg->Query->recordCount(), entidades());
        // Selects "starts with", so " avila" is bound as AVILA%. Entity 5001 contains the word but
        // begins with another one, which leaves 5002 as the single row.
        dlg->RadioButton2->setChecked(true);
        plat::ui::typeText(dlg->Word_Search, " avila");
        plat::ui::pressEnter(dlg->Word_Search);   // searches and moves to the grid
        EXPECT_EQ(dlg->Query->param("WordSearch").asString(), "AVILA%");
        EXPECT_EQ(coluna(*dlg->Query, "ID_ENTIDADE"), QStringList({"5002"}));
        // The focus sits on a widget inside the grid, hence the ancestor check. The next Enter
        // accepts the row only because the first one moved the focus here.
        EXPECT_TRUE(dlg->DBGrid1->isAncestorOf(QApplication::focusWidget()));
        plat::ui::pressEnter(dlg->DBGrid1->view());   // accepts
    }, "F_PesquisaGlobal");
    EXPECT_EQ(dlg->Open().toString(), "Avila Carnes");
    // The query is already closed when Open returns, yet GetResults still answers, so the accepted
    // row's values are held apart from the dataset.
    EXPECT_FALSE(dlg->Query->active());
    EXPECT_EQ(dlg->GetResults(1).toInt(), 5002);

    // A cancelled call returns null but doesn't wipe the row kept from the previous accepted one.
    // Position 3 is past the two columns of this query and reads as null.
    modal->then([&](Form&) { plat::ui::pressKey(dlg->DBGrid1->view(), Qt::Key_Escape); });
    EXPECT_TRUE(dlg->Open().isNull());
    EXPECT_EQ(dlg->GetResults(1).toInt(), 5002);
    EXPECT_EQ(dlg->GetResults(2).toString(), "Avila Carnes");
    EXPECT_TRUE(dlg->GetResults(3).isNull());
}

struct ModeCase {
    const char* label;
    int radio;
    QString valor;
};
void PrintTo(const ModeCase& c, std::ostream* os) { *os << c.label; }

class WordSearchModes : public SearchDialogs, public ::testing::WithParamInterface<ModeCase> {};

// Calls DefineParametro directly, with no dialog open, to check the binding alone. "  d'av " loses
// its blanks and becomes D'AV, and the chosen radio button decides on which side the % goes.
TEST_P(WordSearchModes, ParameterIsTheTrimmedWordInCapitalsWithWildcards)
{
    auto* dlg = F_PesquisaGlobal;
    dlg->Query->sql.assign({"SELECT NOME FROM KALVO_VEN.ENTIDADE WHERE UPPER(NOME) LIKE :WordSearch"});
    (GetParam().radio == 1 ? dlg->RadioButton1 : GetParam().radio == 2 ? dlg->RadioButton2 : dlg->RadioButton3)
        ->setChecked(true);
    dlg->Word_Search->setText("  d'av ");
    dlg->DefineParametro();
    EXPECT_EQ(dlg->Query->param("WordSearch").asString(), GetParam().valor);
}

INSTANTIATE_TEST_SUITE_P(Radios, WordSearchModes, ::testing::Values(ModeCase{"Content", 1, "%D'AV%"},
                                                                    ModeCase{"StartsWith", 2, "D'AV%"},
                                                                    ModeCase{"EndsWith", 3, "%D'AV"}));

TEST_F(SearchDialogs, TitleClicksToggleAscendingAndDescendingKeepingTheParameter)
{
    auto* dlg = F_PesquisaGlobal;
    dlg->Query->sql.assign({"SELECT ID_ENTIDADE, NOME FROM KALVO_VEN.ENTIDADE", "WHERE UPPER(NOME) LIKE :WordSearch"});
    // ResultField 1 is ID_ENTIDADE counted from 1, while column 1 in the title clicks below is
    // NOME counted from 0.
    dlg->ResultField = 1;
    dlg->WordSearch = true;
    modal->then([&](Form&) {
        plat::ui::typeText(dlg->Word_Search, "LTDA");
        dlg->B_Pesquisa->click();
        // The click rewrites the SQL text and reopens the query. The word bound before must
        // survive that, or the nine rows containing LTDA would no longer be what is listed; the
        // parameter is checked again after the second click.
        clickTitle(dlg->DBGrid1, 1);
        EXPECT_TRUE(dlg->Query->sql.text().contains("order by \"NOME\" ASC /* ORDER ASC */"));
        EXPECT_EQ(coluna(*dlg->Query, "NOME"),
                  QStringList({"Agropecuária Boa Vista Ltda", "Casa de Carnes D'Oeste Ltda", "Frigorifico D'Avila Ltda",
                               "Frio Pantaneiro Transportes Ltda", "Hotel Serra Azul Ltda", "Mercado Bom Jardim Ltda",
                               "Supermercados Pantanal Ltda", "Transportes Agregados Ribeiro Ltda",
                               "Transportes Frio Sul Ltda"}));
        // The second click on the same title finds the ASC comment left by the first and turns to
        // DESC, so the last name of the previous list comes first.
        clickTitle(dlg->DBGrid1, 1);
        EXPECT_TRUE(dlg->Query->sql.text().contains("order by \"NOME\" DESC /* ORDER DESC */"));
        EXPECT_EQ(coluna(*dlg->Query, "NOME").first(), "Transportes Frio Sul Ltda");
        EXPECT_EQ(dlg->Query->param("WordSearch").asString(), "%LTDA%");
        dlg->B_Cancela->click();
    });
    EXPECT_TRUE(dlg->Open().isNull());
}

TEST_F(SearchDialogs, FailedOrderingSaysSoAndPutsTheQueryBack)
{
    auto* dlg = F_PesquisaGlobal;
    // An ordering inside a sub-select is taken for the main one: the split breaks the SQL.
    const QString sql = "SELECT NOME FROM KALVO_VEN.ENTIDADE WHERE ID_ENTIDADE IN "
                        "(SELECT ID_ENTIDADE FROM KALVO_VEN.ENTIDADE ORDER BY 1)\n";
    dlg->Query->sql.setText(sql);
    dlg->WordSearch = false;
    // The text from the inner ORDER BY onwards, closing parenthesis included, is taken for the old
    // ordering and replaced, which leaves the sub-select unclosed and the reopening fails. The
    // dialog then has to restore the exact earlier text and reopen it, so the user still sees the
    // full list.
    modal->then([&](Form&) {
        clickTitle(dlg->DBGrid1, 0);
        EXPECT_EQ(dlg->Query->sql.text(), sql);
        EXPECT_TRUE(dlg->Query->active());
        EXPECT_EQ(dlg->Query->recordCount(), entidades());
        dlg->B_Cancela->click();
    });
    // The message appears while Open is running, so the expectation has to be set before that
    // call.
    dialogs->expect(plat::ui::MsgType::Error, "Erro no filtro!");
    dlg->Open();
    // Fatal on purpose: the next lines index the first record, which must exist.
    ASSERT_EQ(dialogs->records().size(), 1u);
    EXPECT_EQ(dialogs->records()[0].request.text, "Erro no filtro!");
    EXPECT_EQ(dialogs->records()[0].request.type, plat::ui::MsgType::Error);
}

// A statement that can't run fails before a dialog is shown, and the exception passes through Open
// to the caller. No steps are registered with modal for that reason. TF_PesquisaGlobal5Report
// behaves differently and returns no list instead of throwing.
TEST_F(SearchDialogs, ErrorOfTheCallersSqlReachesTheCallerWithoutShowing)
{
    F_PesquisaGlobal->Query->sql.assign({"SELECT NADA FROM KALVO_VEN.TABELA_INEXISTENTE"});
    EXPECT_ANY_THROW(F_PesquisaGlobal->Open());
    EXPECT_ANY_THROW(F_PesquisaGlobal5->Open("SELECT NADA FROM KALVO_VEN.TABELA_INEXISTENTE", 1, 1, 1,
                                             C_PesquisaGlobal5::pgWordSearch, {}));
    EXPECT_TRUE(modal->shown().isEmpty());
}

// ---- TF_PesquisaGlobal2 / TF_PesquisaGlobal5 ---------------------------------------------------

struct OperatorCase {
    const char* label;
    // True opens F_PesquisaGlobal5, false F_PesquisaGlobal2.
    bool quinto;
    // Counted from 1 in the operator list of the dialog being opened.
    int posicao;
    QString operador;
};
void PrintTo(const OperatorCase& c, std::ostream* os) { *os << c.label; }

class DefaultOperator : public SearchDialogs, public ::testing::WithParamInterface<OperatorCase> {};

TEST_P(DefaultOperator, IsAPositionInTheDialogsOwnList)
{
    const OperatorCase& c = GetParam();
    QString escolhido, campo;
    modal->then([&](Form& f) {
        // The cast relies on both dialogs of this test deriving from TF_PesquisaPorCampo, which
        // holds the controls they share. Opening a dialog of another type here would make it
        // invalid.
        auto& d = static_cast<C_PesquisaGlobal2::TF_PesquisaPorCampo&>(f);
        escolhido = d.ComboBox2->currentText();
        campo = d.ComboBox1->currentText();
        d.B_Cancela->click();
    });
    // The numbers after the SQL are the result column, the default field and the default operator,
    // so field 2 preselects "Nome" in both dialogs.
    const plat::Variant r = c.quinto ? F_PesquisaGlobal5->Open(SqlEntidades, 1, 2, c.posicao, C_PesquisaGlobal5::pgWordSearch, {})
                                     : F_PesquisaGlobal2->Open(SqlEntidades, 1, 2, c.posicao, C_PesquisaGlobal2::pgWordSearch);
    EXPECT_TRUE(r.isNull());
    EXPECT_EQ(escolhido, c.operador);
    EXPECT_EQ(campo, "Nome");
}

// The same number can mean different operators: 1 is "Contendo" in the second dialog but
// "Iniciado" in the fifth, where "Contendo" is 3. A caller moving from one dialog to the other has
// to change the number.
INSTANTIATE_TEST_SUITE_P(Positions, DefaultOperator, ::testing::Values(
    OperatorCase{"SecondFirstIsContaining", false, 1, "Contendo"},
    OperatorCase{"SecondLastIsDifferent", false, 9, "<>"},
    OperatorCase{"FifthFirstIsStarting", true, 1, "Iniciado"},
    OperatorCase{"FifthThirdIsContaining", true, 3, "Contendo"},
    OperatorCase{"FifthFourthIsEqual", true, 4, "="}));

struct EnterCaseSearch {
    const char* label;
    bool quinto;
    bool buscaPelaListaDeCampos;   // Enter in the field list searches too
};
void PrintTo(const EnterCaseSearch& c, std::ostream* os) { *os << c.label; }

class EnterInThePanel : public SearchDialogs, public ::testing::WithParamInterface<EnterCaseSearch> {};

TEST_P(EnterInThePanel, SearchesFromTheFieldsTheDialogTakesItFrom)
{
    const EnterCaseSearch& c = GetParam();
    modal->then([&](Form& f) {
        auto& d = static_cast<C_PesquisaGlobal2::TF_PesquisaPorCampo&>(f);
        d.Word_Search->setText("avila");   // two hits: the dialog stays open
        EXPECT_TRUE(d.Panel1->isAncestorOf(d.DBGrid1->previousInFocusChain())) << "Tab goes from the panel to the grid";
        // The word is already filled in, so whether a WHERE line appears depends only on the
        // dialog reacting to Enter in this list: the second searches, the fifth doesn't.
        plat::ui::pressEnter(d.ComboBox1);
        EXPECT_EQ(contaLinhas(*d.Query, "WHERE "), c.buscaPelaListaDeCampos ? 1 : 0);
        // Both dialogs search from the word box. For the second one this is the repeat of the same
        // search, and there must still be one WHERE line.
        plat::ui::pressEnter(d.Word_Search);
        EXPECT_EQ(contaLinhas(*d.Query, "WHERE "), 1);
        EXPECT_EQ(d.Query->recordCount(), 2);
        EXPECT_EQ(QApplication::focusWidget(), d.DBGrid1->view());
        d.B_Cancela->click();
    });
    // Operators 3 and 1 both select "Contendo" in their own dialogs, so the two cases run the same
    // search and find the same two rows.
    const plat::Variant r = c.quinto ? F_PesquisaGlobal5->Open(SqlEntidades, 1, 2, 3, C_PesquisaGlobal5::pgWordSearch, {})
                                     : F_PesquisaGlobal2->Open(SqlEntidades, 1, 2, 1, C_PesquisaGlobal2::pgWordSearch);
    EXPECT_TRUE(r.isNull());
}

INSTANTIATE_TEST_SUITE_P(Dialogs, EnterInThePanel, ::testing::Values(
    EnterCaseSearch{"SecondSearchesFromTheWholePanel", false, true},
    EnterCaseSearch{"FifthSearchesFromTheWordOnly", true, false}));

TEST_F(SearchDialogs, ApostropheIsSearchedLiterallyAndASingleHitClosesWithItsRow)
{
    auto* dlg = F_PesquisaGlobal5;
    modal->then([&](Form&) {
        // The search button follows the word: disabled while the box is empty, enabled once
        // something is typed.
        EXPECT_FALSE(dlg->B_Localiza->isEnabled());
        EXPECT_EQ(QApplication::focusWidget(), dlg->Word_Search);
        plat::ui::typeText(dlg->Word_Search, "d'avila");
        EXPECT_TRUE(dlg->B_Localiza->isEnabled());
        plat::ui::pressEnter(dlg->Word_Search);   // one hit: OK at once
        EXPECT_FALSE(dlg->isVisible());
    }, "F_PesquisaGlobal5");
    // The last argument names the column of the initial ordering. Result column 1 returns the code
    // of the single hit, 5001.
    const plat::Variant r = dlg->Open(SqlEntidades, 1, 2, 3, C_PesquisaGlobal5::pgWordSearch, "Código");
    EXPECT_EQ(r.toInt(), 5001);
    // The word is looked for in the SQL without regard to case, as it is bound in capitals. The
    // parameter can still be read although the query has been closed.
    EXPECT_FALSE(dlg->Query->sql.text().contains("AVILA", Qt::CaseInsensitive));
    EXPECT_EQ(dlg->Query->param(ParametroPalavra).asString(), "%D'AVILA%");
    EXPECT_FALSE(dlg->Query->active());
}

TEST_F(SearchDialogs, TwoHitsStayOnTheFirstRowAndSearchesAndTitlesKeepOneWhereBlock)
{
    auto* dlg = F_PesquisaGlobal5;
    modal->then([&](Form&) {
        const QStringList& linhas = dlg->Query->sql.lines();
        EXPECT_EQ(linhas.last(), "ORDER BY \"Código\"");
        // Two rows match, so the dialog can't choose by itself: it stays open with the first row
        // current.
        dlg->Word_Search->setText("avila");
        dlg->B_Localiza->click();
        EXPECT_TRUE(dlg->isVisible());
        EXPECT_EQ(dlg->Query->recordCount(), 2);
        EXPECT_EQ(dlg->Query->recNo(), 1);
        // The second search changes case mode, operator and word together. Index 1, counted from
        // 0, is "Finalizado", so %Ltda is bound as typed and compared with the bare column, which
        // gives nine rows.
        dlg->RadioIdentico->setChecked(true);
        dlg->ComboBox2->setCurrentIndex(1);   // Finalizado
        dlg->Word_Search->setText("Ltda");
        dlg->Pesquisar1->click();             // F3
        EXPECT_EQ(contaLinhas(*dlg->Query, MarcadorWhere), 1);
        EXPECT_EQ(contaLinhas(*dlg->Query, "WHERE "), 1);
        EXPECT_EQ(dlg->Query->recordCount(), 9);
        // A title click in this dialog replaces the line under the ORDER BY marker, with no
        // direction comment, and leaves the condition alone. The last two lines are compared to
        // show that nothing was appended after them.
        clickTitle(dlg->DBGrid1, dlg->DBGrid1->columnOf("Nome"));
        EXPECT_EQ(dlg->Query->sql.lines().mid(dlg->Query->sql.count() - 2),
                  QStringList({MarcadorOrderBy, "ORDER BY \"Nome\""}));
        EXPECT_EQ(contaLinhas(*dlg->Query, "WHERE \"Nome\" LIKE"), 1);
        EXPECT_EQ(coluna(*dlg->Query, "Nome"),
                  QStringList({"Agropecuária Boa Vista Ltda", "Casa de Carnes D'Oeste Ltda", "Frigorifico D'Avila Ltda",
                               "Frio Pantaneiro Transportes Ltda", "Hotel Serra Azul Ltda", "Mercado Bom Jardim Ltda",
                               "Supermercados Pantanal Ltda", "Transportes Agregados Ribeiro Ltda",
                               "Transportes Frio Sul Ltda"}));
        // Moves to the last row of the new ordering before accepting, so the value returned proves
        // that the current row is used and not the first one.
        dlg->Query->last();
        plat::ui::pressEnter(dlg->DBGrid1->view());
    });
    // The caption is passed with blanks around it and still yields ORDER BY "Código", as checked
    // when the dialog opens. Result column 2 is the name.
    EXPECT_EQ(dlg->Open(SqlEntidades, 2, 2, 3, C_PesquisaGlobal5::pgWordSearch, " Código ").toString(),
              "Transportes Frio Sul Ltda");
}

TEST_F(SearchDialogs, RowidIsNeitherAColumnNorAFieldChoice)
{
    auto* dlg = F_PesquisaGlobal5;
    QStringList itens;
    modal->then([&](Form&) {
        for (int i = 0; i < dlg->ComboBox1->count(); ++i) itens << dlg->ComboBox1->itemText(i);
        EXPECT_EQ(dlg->ComboBox1->currentText(), "Nome");   // DefaultField counts the ROWID
        // ROWID remains a column of the grid model, found by name, but its view column is hidden.
        // The later lookup in small letters finds it too. The ASSERT leaves the lambda alone, not
        // the whole test.
        const int c = dlg->DBGrid1->columnOf("ROWID");
        ASSERT_GE(c, 0);
        EXPECT_TRUE(dlg->DBGrid1->view()->isColumnHidden(c));
        EXPECT_FALSE(dlg->DBGrid1->view()->isColumnHidden(dlg->DBGrid1->columnOf("Nome")));
        dlg->Word_Search->setText("pantanal");
        dlg->B_Localiza->click();
        // Hidden again after the search reopened the query.
        EXPECT_TRUE(dlg->DBGrid1->view()->isColumnHidden(dlg->DBGrid1->columnOf("rowid")));
    });
    // Positions given by the caller follow the SELECT list, ROWID included: 2 is "Código" and 3 is
    // "Nome". The field list shown to the user omits ROWID, so "Nome" is its second entry. One
    // name contains "pantanal", hence 1001.
    const plat::Variant r = dlg->Open("SELECT E.ROWID, E.ID_ENTIDADE \"Código\", E.NOME \"Nome\" FROM KALVO_VEN.ENTIDADE E",
                                      2, 3, 3, C_PesquisaGlobal5::pgWordSearch, {});
    EXPECT_EQ(itens, QStringList({"Código", "Nome"}));
    EXPECT_EQ(r.toInt(), 1001);
}

TEST_F(SearchDialogs, WithoutWordSearchThePanelIsHiddenAndTheGridHasTheFocus)
{
    auto* dlg = F_PesquisaGlobal2;
    modal->then([&](Form&) {
        // With pgSingle there is no word to search by, so both the panel and the search menu
        // action are out of use and the user picks from the grid.
        EXPECT_FALSE(dlg->Panel1->isVisible());
        EXPECT_FALSE(dlg->Pesquisar1->isEnabled());
        // Makes the row with code 2001 current, then calls the grid's double-click handler
        // directly; that accepts the current row, and result column 2 returns its name.
        dlg->Query->locate("Código", 2001);
        dlg->DBGrid1->onDoubleClick(*dlg->DBGrid1);
    }, "F_PesquisaGlobal2");
    EXPECT_EQ(dlg->Open(SqlEntidades, 2, 1, 1, C_PesquisaGlobal2::pgSingle).toString(), "Transportes Frio Sul Ltda");
}

TEST_F(SearchDialogs, CompaniesOfTheDemoDatabaseAreListed)
{
    auto* dlg = F_PesquisaGlobal5;
    modal->then([&](Form&) {
        EXPECT_EQ(dlg->caption(), "Pesquisa ");
        EXPECT_EQ(dlg->DBGrid1->rowCount(), 6);   // the head office, its four branches and the depot
        // Model columns count from 0, so 1 is the second column, and its title is the alias
        // written in the SELECT.
        EXPECT_EQ(dlg->DBGrid1->model().caption(1), "Razão Social");
        // KALVO_SHOT_DIR: where to leave a picture of the dialog (for the documentation).
        if (const QByteArray dir = qgetenv("KALVO_SHOT_DIR"); !dir.isEmpty())
            dlg->grab().save(QString::fromLocal8Bit(dir) + "/F_PesquisaGlobal5.png");
        dlg->B_Cancela->click();
    });
    EXPECT_TRUE(dlg->Open("SELECT CODIGO_EMPRESA \"Código Empresa\", RAZAO_SOCIAL \"Razão Social\", "
                          "CIDADE \"Cidade\", UF FROM KALVO_FIS.EMPRESA",
                          1, 2, 3, C_PesquisaGlobal5::pgWordSearch, "Código Empresa")
                    .isNull());
}

// ---- TF_PesquisaGlobal5Report ------------------------------------------------------------------

class MultiSelect : public SearchDialogs {
protected:
    TF_PesquisaGlobal5Report* dlg() { return F_PesquisaGlobal5Report; }
    // Takes a zero-based view row and sets its check state through the model, the way a check box
    // in the view does. It returns void because ASSERT macros can't be used in a function that
    // returns a value.
    void tick(int viewRow)
    {
        auto& m = dlg()->cxGrid1->model();
        ASSERT_TRUE(m.setData(m.index(viewRow, TF_PesquisaGlobal5Report::ColunaSelecao), Qt::Checked, Qt::CheckStateRole));
    }
    // Open has to put the parameters back to these values however it ends: accepted, cancelled or
    // failed. Otherwise one caller's settings, such as multiple selection, would carry over to the
    // next call on the same dialog.
    void expectDefaults()
    {
        const auto& p = dlg()->parametrosPesquisa;
        EXPECT_TRUE(p.Sql.isEmpty());
        EXPECT_EQ(p.ResultField.toInt(), 1);
        EXPECT_EQ(p.DefaultField.toInt(), 2);
        EXPECT_EQ(p.DefaultOperator.toInt(), 3);
        EXPECT_TRUE(p.nomeCampoAtivo.isEmpty());
        EXPECT_FALSE(p.utilizaMultiplasSelecao);
    }
    // Positions skip the leading SEL column in this mode: ResultField 1 is CODIGO and DefaultField
    // 2 is NOME.
    void multi(const QString& sql)
    {
        dlg()->parametrosPesquisa.Sql = sql;
        dlg()->parametrosPesquisa.utilizaMultiplasSelecao = true;
        dlg()->parametrosPesquisa.DefaultField = 2;
    }
};

// The constant 0 named SEL starts each row unticked. The ordering by code fixes the row numbers
// the tests rely on: row 0 is 1001, row 1 is 1002, row 7 is 5002, out of twelve.
const QString SqlSelecao =
    QStringLiteral("SELECT 0 SEL, ID_ENTIDADE CODIGO, NOME FROM KALVO_VEN.ENTIDADE WHERE TIPO = 'C' ORDER BY ID_ENTIDADE");

TEST_F(MultiSelect, ReturnsTheTickedCodesInRowOrder)
{
    multi(SqlSelecao);
    modal->then([&](Form&) {
        EXPECT_TRUE(dlg()->pnlMultiplasSelecao->isVisible());
        EXPECT_FALSE(dlg()->pnlAtivo->isVisible());
        EXPECT_FALSE(dlg()->cxGrid1->view()->isColumnHidden(TF_PesquisaGlobal5Report::ColunaSelecao));
        EXPECT_EQ(dlg()->cxGrid1->model().caption(TF_PesquisaGlobal5Report::ColunaSelecao), "");
        EXPECT_EQ(dlg()->ComboBox1->currentText(), "NOME");
        EXPECT_EQ(dlg()->cxGrid1->column(1).fieldName, "CODIGO");
        ASSERT_EQ(dlg()->Query->recordCount(), 12);
        // Ticked from bottom to top on purpose: the list comes back as 1002, 5002, in row order
        // and not in the order of ticking.
        tick(7);
        tick(1);
        dlg()->B_OK->click();
    }, "F_PesquisaGlobal5Report");
    const auto r = dlg()->Open();
    // A cancelled or failed dialog gives no value, so this must hold before the result is
    // dereferenced.
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, QStringList({"1002", "5002"}));
    expectDefaults();
}

struct MarkCase {
    const char* label;
    // Object name of the tool button, looked up in the dialog when the test runs.
    const char* botao;
    QStringList esperado;
};
void PrintTo(const MarkCase& c, std::ostream* os) { *os << c.label; }

class SelectionButtons : public MultiSelect, public ::testing::WithParamInterface<MarkCase> {};

TEST_P(SelectionButtons, MarkEveryRowAndKeepTheCurrentOne)
{
    multi(SqlSelecao);
    modal->then([&](Form&) {
        // One row is ticked beforehand so that the three buttons give different results: inverting
        // must drop 1001, while selecting all must keep it.
        tick(0);
        // Marking goes over the rows of the dataset, so the test checks that it ends on the row
        // where it started and with no edit left pending.
        dlg()->Query->setRecNo(3);
        plat::ui::control<QToolButton>(dlg(), GetParam().botao)->click();
        EXPECT_EQ(dlg()->Query->recNo(), 3);
        EXPECT_EQ(dlg()->Query->state(), plat::db::DataSetState::Browse);
        dlg()->B_OK->click();
    });
    const auto r = dlg()->Open();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, GetParam().esperado);
}

// Accepting with nothing ticked gives an empty list, which is still a value; that is how the
// caller tells it from a cancelled dialog.
INSTANTIATE_TEST_SUITE_P(Buttons, SelectionButtons, ::testing::Values(
    MarkCase{"SelectAll", "b_SelecionarTodos", {"1001", "1002", "1003", "1101", "1102", "1103", "5001", "5002", "5201", "6101", "6102", "7790"}},
    MarkCase{"UnselectAll", "b_DesmarcarTodos", {}},
    MarkCase{"Invert", "b_InverterSelecao", {"1002", "1003", "1101", "1102", "1103", "5001", "5002", "5201", "6101", "6102", "7790"}}));

TEST_F(MultiSelect, DoubleClickTicksTheRowAndAccepts)
{
    multi(SqlSelecao);
    dlg()->parametrosPesquisa.ResultField = 2;
    modal->then([&](Form&) {
        // tick counts rows from 0 and setRecNo from 1, so these are two neighbouring rows, 1001
        // and 1002. The double click adds the current row to those already ticked, and both names
        // are returned because ResultField is 2.
        tick(0);
        dlg()->Query->setRecNo(2);
        dlg()->cxGrid1->onDoubleClick(*dlg()->cxGrid1);
    });
    const auto r = dlg()->Open();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, QStringList({"Supermercados Pantanal Ltda", "Rede Paulista de Açougues S.A."}));
}

// The dialog keeps the typed word between calls: a word matching one row ends the dialog as it
// opens. With multiple selection that row is the choice, and its ResultField column is returned
// (not every column of it).
struct OneRowCase {
    const char* label;
    bool multipla;
    QStringList esperado;
};
void PrintTo(const OneRowCase& c, std::ostream* os) { *os << c.label; }

class OneRow : public MultiSelect, public ::testing::WithParamInterface<OneRowCase> {};

TEST_P(OneRow, IsAcceptedAsTheDialogOpens)
{
    // The two queries differ as the modes do: the multiple one needs the SEL column in front, the
    // single one starts at CODIGO.
    if (GetParam().multipla) multi(SqlSelecao);
    else dlg()->parametrosPesquisa.Sql = "SELECT ID_ENTIDADE CODIGO, NOME FROM KALVO_VEN.ENTIDADE";
    // Set before Open, as if left from an earlier call. The default field is NOME and the default
    // operator "Contendo", so it matches 1001 alone.
    dlg()->Word_Search->setText("pantanal");
    modal->then([&](Form&) {
        // Lets pending events run before looking at the dialog, which must have closed by then
        // without a key or a click.
        QCoreApplication::processEvents();
        EXPECT_FALSE(dlg()->isVisible());
    });
    const auto r = dlg()->Open();
    ASSERT_TRUE(r.has_value());
    EXPECT_EQ(*r, GetParam().esperado);
    expectDefaults();
    dlg()->Word_Search->clear();
}

// The same row 1001 gives two values in single selection, code and name, and one value in multiple
// selection.
INSTANTIATE_TEST_SUITE_P(Modes, OneRow, ::testing::Values(
    OneRowCase{"SingleSelectionReturnsEveryColumn", false, {"1001", "Supermercados Pantanal Ltda"}},
    OneRowCase{"MultipleSelectionReturnsTheResultField", true, {"1001"}}));

TEST_F(MultiSelect, ActiveFilterListsActiveRowsAndPaintsInactiveOnesRed)
{
    auto& p = dlg()->parametrosPesquisa;
    p.Sql = "SELECT CODIGO_MATERIAL CODIGO, DESCRICAO, ATIVO FROM KALVO_MAT.MATERIAL ORDER BY CODIGO_MATERIAL";
    modal->then([&](Form&) {
        auto* q = dlg()->Query;
        // The filter panel appears because the query has an ATIVO column; the column itself is
        // hidden in the grid, as is the selection column while multiple selection is off.
        EXPECT_TRUE(dlg()->pnlAtivo->isVisible());
        EXPECT_FALSE(dlg()->pnlMultiplasSelecao->isVisible());
        EXPECT_TRUE(dlg()->cxGrid1->view()->isColumnHidden(TF_PesquisaGlobal5Report::ColunaSelecao));
        EXPECT_TRUE(dlg()->cxGrid1->view()->isColumnHidden(TF_PesquisaGlobal5Report::ColunaAtivo));
        EXPECT_EQ(dlg()->ComboBox1->count(), 2);   // the active column is no field choice
        // The dialog opens with active rows alone: 9 of the 11 materials, the other two being 8002
        // and 9900.
        EXPECT_EQ(q->recordCount(), 9);
        dlg()->chkInativos->setChecked(true);
        ASSERT_EQ(q->recordCount(), 11);
        const int descricao = dlg()->cxGrid1->columnOf("DESCRICAO");
        // Row 5 of the full list is an inactive material and row 0 an active one. When the row is
        // selected, the selection's own colours apply to the inactive one too.
        EXPECT_EQ(dlg()->cxGrid1->cellStyle(5, descricao).text, QColor(Qt::red));
        EXPECT_EQ(dlg()->cxGrid1->cellStyle(0, descricao).text, QColor(Qt::black));
        EXPECT_EQ(dlg()->cxGrid1->cellStyle(5, descricao, true).selectedBackground, QColor(10, 36, 106));
        EXPECT_EQ(dlg()->cxGrid1->cellStyle(5, descricao, true).selectedText, QColor(Qt::white));
        dlg()->chkAtivos->setChecked(false);
        EXPECT_EQ(coluna(*q, "CODIGO"), QStringList({"8002", "9900"}));
        // Neither state: said so, and the grid stays as it was.
        dlg()->chkInativos->setChecked(false);
        // With both boxes cleared there is no state to list, so the dialog shows its message and
        // doesn't run the search again: the two inactive rows remain.
        EXPECT_EQ(coluna(*q, "CODIGO"), QStringList({"8002", "9900"}));
        q->last();
        dlg()->B_OK->click();
    });
    dialogs->expect(plat::ui::MsgType::Information, TF_PesquisaGlobal5Report::MensagemSituacao);
    const auto r = dlg()->Open();
    ASSERT_TRUE(r.has_value());
    // Single selection returns every column of the accepted row as text, the hidden ATIVO
    // included, which is the final "0".
    EXPECT_EQ(*r, QStringList({"9900", "Barbante de algodão - descontinuado", "0"}));
    EXPECT_EQ(dialogs->texts(), QStringList({TF_PesquisaGlobal5Report::MensagemSituacao}));
}

TEST_F(MultiSelect, MentioningAtivoTurnsTheFilterOnOnlyWhenTheQueryHasTheColumn)
{
    // A reference to the dialog's own parameters, so after the first Open has reset them the
    // second query can be set through it.
    auto& p = dlg()->parametrosPesquisa;
    p.Sql = "SELECT CODIGO_MATERIAL CODIGO, DESCRICAO, ATIVO FROM KALVO_MAT.MATERIAL WHERE ativo IS NOT NULL";
    modal->then([&](Form&) {
        EXPECT_TRUE(dlg()->pnlAtivo->isVisible());
        // The caller's condition lets inactive rows through, yet 9 rows are listed, so the filter
        // is added to the query's own WHERE and doesn't replace it.
        EXPECT_EQ(dlg()->Query->recordCount(), 9);
        dlg()->B_Cancela->click();
    });
    EXPECT_FALSE(dlg()->Open().has_value());
    expectDefaults();

    // Without the column the filter would break every search: it stays off.
    p.Sql = "SELECT ID_ENTIDADE CODIGO, NOME FROM KALVO_VEN.ENTIDADE WHERE NOME <> 'ATIVO'";
    // Here the word ATIVO occurs only inside a text literal. The condition excludes no entity, so
    // the count equals the whole table.
    modal->then([&](Form&) {
        EXPECT_FALSE(dlg()->pnlAtivo->isVisible());
        EXPECT_EQ(dlg()->Query->recordCount(), entidades());
        dlg()->B_Cancela->click();
    });
    EXPECT_FALSE(dlg()->Open().has_value());
}

TEST_F(MultiSelect, AnErrorGivesNoListAndResetsTheParameters)
{
    auto& p = dlg()->parametrosPesquisa;
    p.Sql = "SELECT NADA FROM KALVO_VEN.TABELA_INEXISTENTE";
    p.utilizaMultiplasSelecao = true;
    // Differs from the default of 3, as does the multiple-selection flag from its default, so the
    // check after Open shows that a failure resets them as well.
    p.DefaultOperator = 1;
    // Unlike the other search dialogs, this one doesn't let the error out of Open: the caller gets
    // no value, the same as after a cancel, and the dialog isn't shown.
    EXPECT_FALSE(dlg()->Open().has_value());
    expectDefaults();
    EXPECT_TRUE(modal->shown().isEmpty());
}

} // namespace
