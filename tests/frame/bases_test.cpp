// The screen bases: Enter as Tab per base, the exit button and its Esc, the OK/Cancel dialogs,
// locate, and ordering a consultation grid by a clicked title.
#include <functional>
#include <memory>
#include <string>
#include <gtest/gtest.h>
#include <QApplication>
#include <QBoxLayout>
#include <QStandardItemModel>
#include <QTableView>
#include "tests/support/LibraryTestSupport.h"
#include "erpdb/erpdb.h"
#include "frame/C_Consult_Form5.h"
#include "frame/C_Filter.h"
#include "frame/C_Filter5.h"
#include "frame/C_Form.h"
#include "frame/C_Form5.h"
#include "platform/core/Variant.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

using namespace plat::ui;

namespace {

// The application exists before any member widget is built.
struct ComAplicacao {
    // A base-class constructor finishes before the first data member is built, so a fixture that
    // inherits this can hold a form by value. CliqueTituloTest relies on it for tela.
    ComAplicacao() { librarytest::app(); }
};

enum class Base { Single5, Single, Filter, Filter5 };

// The null parent leaves the returned pointer as the form's only owner. Each base gets the same
// object name, so the expectations can't depend on it.
std::unique_ptr<Form> novaBase(Base b)
{
    switch (b) {
    case Base::Single5: return std::make_unique<C_Form5::TF_Single_Form5>(nullptr, "F_Teste");
    case Base::Single: return std::make_unique<C_Form::TF_Single_Form>(nullptr, "F_Teste");
    case Base::Filter: return std::make_unique<C_Filter::TFilter>(nullptr, "F_Teste");
    case Base::Filter5: return std::make_unique<C_Filter5::TFilter5>(nullptr, "F_Teste");
    }
    // Reached only by a value outside the enumerators. TelaEnter dereferences the result at once,
    // so a new enumerator needs its own case above.
    return nullptr;
}

QVBoxLayout* layoutDe(Form& f) { return C_Global_Form::LayoutTela(f); }

// A base with an edit, a memo, a plain data view, a grid of the grid suite and a last edit.
struct TelaEnter {
    // The order of the add calls is the tab order that the cases expect: E_Um, M_Obs, G_Dados,
    // G_Suite, E_Dois, L_Lista and back to E_Um. Moving or inserting a control changes the
    // expected focus in the table of cases.
    explicit TelaEnter(Base b) : form(novaBase(b))
    {
        QVBoxLayout* lay = layoutDe(*form);
        // Names the widget and appends it to the layout in one step. It returns a plain QWidget,
        // so callers that need the concrete type cast it back.
        auto add = [&](QWidget* w, const char* nome) {
            w->setObjectName(nome);
            lay->addWidget(w);
            return w;
        };
        add(new Edit(form.get()), "E_Um");
        memo = static_cast<Memo*>(add(new Memo(form.get()), "M_Obs"));
        // Two rows and three columns let the wrap test start at row 1, column 2, and tell a wrap
        // within the row from a jump to the first cell.
        model.setRowCount(2);
        model.setColumnCount(3);
        dados = static_cast<QTableView*>(add(new QTableView(form.get()), "G_Dados"));
        dados->setModel(&model);
        ds_ = new plat::db::DataSet(form.get());
        ds_->addField("A", plat::db::FieldType::String, 5);
        ds_->addField("B", plat::db::FieldType::String, 5);
        ds_->openClientOnly();
        // One posted row without values is enough to give the suite grid a current record, and the
        // client-only dataset needs no database.
        ds_->append();
        ds_->post();
        src_ = new plat::db::DataSource(form.get());
        src_->setDataSet(ds_);
        suite = static_cast<grid::DataGrid*>(add(new grid::DataGrid(form.get()), "G_Suite"));
        suite->setDataSource(src_);
        // The inner view takes the keyboard focus, not the DataGrid around it, so it needs a name
        // of its own for the focus comparison.
        suite->view()->setObjectName("G_SuiteView");
        add(new Edit(form.get()), "E_Dois");
        lista = static_cast<ListView*>(add(new ListView(form.get()), "L_Lista"));
        lista->setColumns({"A", "B"});
        lista->addItem({"1", "2"});
        form->finishCreate();
    }
    // The raw pointers below refer to objects created with this form as their parent; the struct
    // itself never deletes them.
    std::unique_ptr<Form> form;
    QStandardItemModel model;
    Memo* memo;
    QTableView* dados;
    grid::DataGrid* suite;
    ListView* lista;
    plat::db::DataSet* ds_;
    plat::db::DataSource* src_;
};

// Where the focus is when Enter is pressed. GridDadosUltimaColuna also selects a cell, and Nenhum
// clears the active control and sends the key to the form itself.
enum class Inicio { Edit, Memo, GridDadosUltimaColuna, GridSuite, Lista, Nenhum };

struct EnterCase {
    // Becomes the suffix of the test's name, so it has to be unique in the list and made of
    // letters and digits.
    const char* name;
    Base base;
    Inicio inicio;
    const char* focoDepois;   // objectName of the focused widget, "" for none
    // True when the base leaves Enter to the memo, which then holds one newline; false when the
    // memo must stay empty.
    bool memoQuebraLinha;
};

class EnterComoTabTest : public ::testing::TestWithParam<EnterCase> {
protected:
    EnterComoTabTest() { librarytest::app(); }
};

TEST_P(EnterComoTabTest, EnterFollowsTheBasesRules)
{
    const EnterCase& k = GetParam();
    TelaEnter t(k.base);
    ASSERT_TRUE(showAndActivate(t.form.get()));
    QWidget* alvo = nullptr;
    switch (k.inicio) {
    case Inicio::Edit: alvo = findControl(t.form.get(), "E_Um"); break;
    case Inicio::Memo: alvo = t.memo; break;
    case Inicio::GridDadosUltimaColuna:
        alvo = t.dados;
        // Row 1, column 2 is the last cell of the 2 by 3 model, so an Enter that simply advanced
        // would have no cell to go to.
        t.dados->setCurrentIndex(t.model.index(1, 2));
        break;
    case Inicio::GridSuite: alvo = t.suite->view(); break;
    case Inicio::Lista: alvo = t.lista; break;
    case Inicio::Nenhum: break;
    }
    if (alvo) {
        focus(alvo);
        // Stops the case if the focus did not land on the starting control, since the result would
        // then say nothing about the base's rule.
        ASSERT_EQ(t.form->activeControl(), alvo);
        pressEnter(alvo);
    } else {
        t.form->setActiveControl(nullptr);
        pressEnter(t.form.get());
    }
    QWidget* f = QApplication::focusWidget();
    // A null focus widget turns into a null QString, which Qt compares as equal to the empty
    // string of the Filter5NoControlPasses case.
    EXPECT_EQ(f ? f->objectName() : QString(), QString(k.focoDepois));
    // Checked in each case, not only when starting in the memo: after SingleEdit the focus is in
    // M_Obs, and an empty text proves that the same Enter was not delivered there too.
    EXPECT_EQ(t.memo->toPlainText(), k.memoQuebraLinha ? QString("\n") : QString());
    if (k.inicio == Inicio::GridDadosUltimaColuna) {
        // From the last column Enter wraps to the first, in the same row.
        EXPECT_EQ(t.dados->currentIndex().column(), 0);
        EXPECT_EQ(t.dados->currentIndex().row(), 1);
    }
}

// The bases differ in three places. Single5 and Filter leave Enter to the memo, while Single and
// Filter5 move on. Only Single5 leaves it to the suite grid. With no active control, Filter5 does
// nothing and the other three go to E_Um. The plain data view wraps within its row in all four.
INSTANTIATE_TEST_SUITE_P(
    Bases, EnterComoTabTest,
    ::testing::Values(
        EnterCase{"Single5Edit", Base::Single5, Inicio::Edit, "M_Obs", false},
        EnterCase{"Single5MemoKeepsEnter", Base::Single5, Inicio::Memo, "M_Obs", true},
        EnterCase{"Single5GridWraps", Base::Single5, Inicio::GridDadosUltimaColuna, "G_Dados", false},
        EnterCase{"Single5SuiteGridKeepsEnter", Base::Single5, Inicio::GridSuite, "G_SuiteView", false},
        EnterCase{"Single5ListIsAPlainControl", Base::Single5, Inicio::Lista, "E_Um", false},
        EnterCase{"Single5NoControl", Base::Single5, Inicio::Nenhum, "E_Um", false},
        EnterCase{"SingleEdit", Base::Single, Inicio::Edit, "M_Obs", false},
        EnterCase{"SingleMemoMovesOn", Base::Single, Inicio::Memo, "G_Dados", false},
        EnterCase{"SingleGridWraps", Base::Single, Inicio::GridDadosUltimaColuna, "G_Dados", false},
        EnterCase{"SingleSuiteGridMovesOn", Base::Single, Inicio::GridSuite, "E_Dois", false},
        EnterCase{"SingleNoControl", Base::Single, Inicio::Nenhum, "E_Um", false},
        EnterCase{"FilterMemoKeepsEnter", Base::Filter, Inicio::Memo, "M_Obs", true},
        EnterCase{"FilterGridWraps", Base::Filter, Inicio::GridDadosUltimaColuna, "G_Dados", false},
        EnterCase{"FilterSuiteGridMovesOn", Base::Filter, Inicio::GridSuite, "E_Dois", false},
        EnterCase{"FilterNoControl", Base::Filter, Inicio::Nenhum, "E_Um", false},
        EnterCase{"Filter5Edit", Base::Filter5, Inicio::Edit, "M_Obs", false},
        EnterCase{"Filter5MemoMovesOn", Base::Filter5, Inicio::Memo, "G_Dados", false},
        EnterCase{"Filter5GridWraps", Base::Filter5, Inicio::GridDadosUltimaColuna, "G_Dados", false},
        EnterCase{"Filter5SuiteGridMovesOn", Base::Filter5, Inicio::GridSuite, "E_Dois", false},
        EnterCase{"Filter5NoControlPasses", Base::Filter5, Inicio::Nenhum, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// The counterpart of the Enter cases: ordinary letters must reach the edit and leave the focus
// where it is.
TEST(EnterComoTab, OtherKeysPassUntouched)
{
    librarytest::app();
    TelaEnter t(Base::Single);
    ASSERT_TRUE(showAndActivate(t.form.get()));
    QWidget* um = findControl(t.form.get(), "E_Um");
    typeText(um, "ab");
    EXPECT_EQ(static_cast<QLineEdit*>(um)->text(), "ab");
    EXPECT_EQ(QApplication::focusWidget(), um);
}

// ---- Exit ----

// A descendant that rebinds the exit button, calling the base's handler as its inherited one.
template <class B>
class TelaSaida : public B {
public:
    TelaSaida() : B(nullptr, "F_TesteSaida")
    {
        edit = new Edit(this);
        edit->setObjectName("E_Campo");
        C_Global_Form::LayoutTela(*this)->addWidget(edit);
        // Assigning onClick replaces whatever handler was there, so the screen closes only because
        // this one calls B_SairClick itself. The counter rises first and records the click even if
        // closing fails.
        events(this->B_Sair).onClick = [this](QWidget*) {
            ++saidas;
            B::B_SairClick();
        };
        this->finishCreate();
    }
    Edit* edit;
    int saidas = 0;
};

struct SaidaCase {
    const char* name;
    // A factory and not a form, so listing the cases builds no widget; the form is made inside the
    // test body, after the fixture has created the application.
    std::function<std::unique_ptr<Form>()> cria;
    const char* hint;
    const char* menu;
};

template <class B>
std::unique_ptr<Form> saida() { return std::make_unique<TelaSaida<B>>(); }

// The TelaSaida instances share no base that holds the counter, so each type is tried in turn. A
// screen of another type gives -1, which fails the comparison with 1; a new case in the table
// needs its line here.
int saidasDe(Form* f)
{
    if (auto* a = dynamic_cast<TelaSaida<C_Form5::TF_Single_Form5>*>(f)) return a->saidas;
    if (auto* b = dynamic_cast<TelaSaida<C_Form::TF_Single_Form>*>(f)) return b->saidas;
    if (auto* c = dynamic_cast<TelaSaida<C_Consult_Form5::TF_Consult_Form5>*>(f)) return c->saidas;
    return -1;
}

class SaidaTest : public ::testing::TestWithParam<SaidaCase> {
protected:
    SaidaTest() { librarytest::app(); }
};

// Follows one Esc from the focused edit to the exit button's click, to the rebound handler and to
// the base's close. Exactly one exit is expected, so a key handled twice would fail.
TEST_P(SaidaTest, EscRunsTheDescendantsExitHandlerWhichClosesTheScreen)
{
    std::unique_ptr<Form> f = GetParam().cria();
    EXPECT_EQ(control<ToolButton>(f.get(), "B_Sair")->hint(), QString::fromUtf8(GetParam().hint));
    auto* sair1 = f->findChild<MenuItem*>("Sair1");
    ASSERT_NE(sair1, nullptr);
    EXPECT_EQ(sair1->text(), GetParam().menu);
    ASSERT_TRUE(showAndActivate(f.get()));
    QWidget* campo = findControl(f.get(), "E_Campo");
    focus(campo);
    pressKey(campo, Qt::Key_Escape);
    EXPECT_EQ(saidasDe(f.get()), 1);
    // The test still owns the form after closing, so its visibility can be read here.
    EXPECT_FALSE(f->isVisible());
}

// The texts differ by base: Single speaks Spanish (&Salir), the other two Portuguese, with
// different hints.
INSTANTIATE_TEST_SUITE_P(
    Bases, SaidaTest,
    ::testing::Values(SaidaCase{"Single5", saida<C_Form5::TF_Single_Form5>, "Fechar a tela", "&Sair"},
                      SaidaCase{"Single", saida<C_Form::TF_Single_Form>, "Cerra la pantalla", "&Salir"},
                      SaidaCase{"Consult5", saida<C_Consult_Form5::TF_Consult_Form5>, "Fechar a janela", "&Sair"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Captions, EachBaseOpensWithItsTitle)
{
    librarytest::app();
    EXPECT_EQ(C_Global_Form::TF_Global_Form().caption(), QString::fromUtf8("<Inserir um Título>"));
    EXPECT_EQ(C_Global_Form5::TF_Global_Form5().caption(), QString::fromUtf8("<Inserir um Título>"));
    EXPECT_EQ(C_Filter::TFilter().caption(), "Filter");
    EXPECT_EQ(C_Filter5::TFilter5().caption(), "Filter5");
    C_Consult_Form5::TF_Consult_Form5 consulta;
    // Uses isHidden because the form is not shown: isVisible would be false for any button here,
    // hidden or not.
    EXPECT_TRUE(consulta.b_grafico->isHidden());
    EXPECT_EQ(consulta.B_Localiza->text(), "&Localizar");
}

// ---- Dialogs ----

class DialogoTest : public kalvotest::DialogTest {
protected:
    DialogoTest() : handler_([this](const std::exception& e, QObject*) { erros << errorText(e); }) {}
    // Declared before handler_, so it is built first and destroyed last; the handler writes into
    // it through this.
    QStringList erros;

private:
    ScopedExceptionHandler handler_;
};

// The dialog's edit with an exit handler that refuses while recusa is set.
struct Filtro5 : C_Filter5::TFilter5 {
    Filtro5() : TFilter5(nullptr, "F_TesteFiltro5")
    {
        data = new Edit(this);
        data->setObjectName("E_Data");
        C_Global_Form::LayoutTela(*this)->addWidget(data);
        // Counts before it refuses, so a refused exit is also in saidas.
        events(data).onExit = [this](QWidget*) {
            ++saidas;
            if (recusa) throw std::runtime_error("Data inválida");
        };
        finishCreate();
    }
    Edit* data;
    int saidas = 0;
    bool recusa = false;
};

struct Filtro5Case {
    const char* name;
    const char* botao;
    int resultado;
};

class Filtro5Test : public DialogoTest, public ::testing::WithParamInterface<Filtro5Case> {};

// The click must run the exit of the edit that has the focus before the dialog ends, and only
// once, although the dialog closes right afterwards.
TEST_P(Filtro5Test, ButtonsRunTheFocusedEditsExitBeforeEnding)
{
    Filtro5 f;
    // Registered before showModal, which blocks until the dialog ends; the function runs while the
    // dialog is up.
    modal->then([&](Form& shown) {
        focus(findControl(&shown, "E_Data"));
        click(findControl(&shown, GetParam().botao));
    });
    EXPECT_EQ(f.showModal(), GetParam().resultado);
    EXPECT_EQ(f.saidas, 1);
}

// The numbers run against the usual order: SpeedButton2 confirms and SpeedButton1 cancels.
INSTANTIATE_TEST_SUITE_P(Botoes, Filtro5Test,
                         ::testing::Values(Filtro5Case{"Ok", "SpeedButton2", Result::Ok},
                                           Filtro5Case{"Cancel", "SpeedButton1", Result::Cancel}),
                         [](const auto& info) { return std::string(info.param.name); });

// The first click makes the exit handler throw, which leaves the modal result at None and the
// dialog open. With recusa cleared, the second click goes through, so exactly one error is
// recorded.
TEST_F(DialogoTest, Filter5RefusedExitKeepsTheDialogOpen)
{
    Filtro5 f;
    f.recusa = true;
    modal->then([&](Form& shown) {
        focus(f.data);
        click(findControl(&shown, "SpeedButton2"));
        EXPECT_TRUE(shown.isVisible());
        EXPECT_EQ(shown.modalResult(), Result::None);
        f.recusa = false;
        click(findControl(&shown, "SpeedButton2"));
    });
    EXPECT_EQ(f.showModal(), Result::Ok);
    EXPECT_EQ(erros, QStringList{QString::fromUtf8("Data inválida")});
}

// The base's B_OK ends the dialog with Cancel. Only a descendant that sets its own result in
// onClick gets Ok, as the second run of the same form shows.
TEST_F(DialogoTest, FilterButtonsCloseWithCancelUnlessTheDescendantDecides)
{
    C_Filter::TFilter f(nullptr, "F_TesteFiltro");
    f.finishCreate();
    modal->then([](Form& shown) { click(findControl(&shown, "B_OK")); });
    EXPECT_EQ(f.showModal(), Result::Cancel);
    events(f.B_OK).onClick = [&](QWidget*) { f.setModalResult(Result::Ok); };
    modal->then([](Form& shown) { click(findControl(&shown, "B_OK")); });
    EXPECT_EQ(f.showModal(), Result::Ok);
}

// The local saidas counts exits of the edit, unlike the member of the same name, which counts
// clicks on the exit button. After the click no control is active.
TEST_F(DialogoTest, LocateRunsTheFocusedEditsExitFirst)
{
    TelaSaida<C_Consult_Form5::TF_Consult_Form5> f;
    int saidas = 0;
    events(f.edit).onExit = [&](QWidget*) { ++saidas; };
    ASSERT_TRUE(showAndActivate(&f));
    focus(f.edit);
    click(f.B_Localiza);
    EXPECT_EQ(saidas, 1);
    EXPECT_EQ(f.activeControl(), nullptr);
}

// ---- Title ordering ----

struct OrdemCase {
    const char* name;
    QStringList sql;
    int linhasMantidas;   // lines of the original SQL kept before the ordering block
    // True when the click has to add the WHERE marker itself, as in the NoMarkers case.
    bool acrescentaWhere;
};

class CliqueTituloTest : public kalvotest::CompanyTest, public ::testing::WithParamInterface<OrdemCase>,
                         private ComAplicacao {
protected:
    CliqueTituloTest()
    {
        q = new plat::db::Query(&db, &tela);
        q->setObjectName("Q_Consulta");
        ds = new plat::db::DataSource(&tela);
        ds->setDataSet(q);
        grade = new grid::DataGrid(&tela);
        grade->setObjectName("cxGrid1");
        grade->addColumn("CODIGO_SITUACAO_TRIBUTARIA", "Código");
        grade->addColumn("DESCRICAO", "Descrição");
        grade->setDataSource(ds);
        C_Global_Form::LayoutTela(tela)->addWidget(grade);
        // Routes the grid's title click to the screen, the way a descendant wires it; clica
        // depends on this.
        grade->onTitleClick = [this](grid::DataGrid& g, int c) { tela.CliqueTitulo(g, c); };
    }
    void clica(const QString& campo)
    {
        auto* g = control<grid::DataGrid>(&tela, "cxGrid1");
        const int c = g->columnOf(campo);
        // An assertion failure leaves only clica, not the calling test, which then goes on with
        // the old order.
        ASSERT_GE(c, 0) << campo.toStdString();
        g->onTitleClick(*g, c);
    }
    // Built after the ComAplicacao base, so the application already exists, and before the
    // constructor body, which uses it as parent for the query and the grid.
    C_Consult_Form5::TF_Consult_Form5 tela{nullptr, "F_TesteConsulta"};
    plat::db::Query* q;
    plat::db::DataSource* ds;
    grid::DataGrid* grade;
};

// Gives the plain TEST_F a suite of its own, apart from the parameterized one. Its tests have no
// parameter, so they must not call GetParam.
class CliqueTituloFalhaTest : public CliqueTituloTest {};

TEST_P(CliqueTituloTest, EachClickLeavesOneAscendingOrderingBlock)
{
    const OrdemCase& k = GetParam();
    q->sql.assign(k.sql);
    q->param("MONO").setValue(plat::Variant(1));
    q->open();
    ASSERT_EQ(q->recordCount(), 4);
    // The expected text is the kept head, the WHERE marker if needed, then the two ordering lines.
    // For MarkersPresent, mid(0, 3) keeps the SELECT, the marker and the condition, and drops the
    // old marker with ORDER BY 2 DESC.
    QStringList base = k.sql.mid(0, k.linhasMantidas);
    if (k.acrescentaWhere) base << "/* Clausula WHERE */";
    const auto esperado = [&](const char* campo) {
        return base + QStringList{"/* Clausula ORDER BY */", QString("ORDER BY \"%1\"").arg(campo)};
    };

    clica("DESCRICAO");
    EXPECT_EQ(q->sql.lines(), esperado("DESCRICAO"));
    ASSERT_TRUE(q->active());
    EXPECT_EQ(q->recordCount(), 4);   // the parameter's value stayed
    q->first();
    EXPECT_EQ(q->field("CODIGO_SITUACAO_TRIBUTARIA").asString(), "015");

    clica("CODIGO_SITUACAO_TRIBUTARIA");
    EXPECT_EQ(q->sql.lines(), esperado("CODIGO_SITUACAO_TRIBUTARIA"));
    q->first();
    EXPECT_EQ(q->field("CODIGO_SITUACAO_TRIBUTARIA").asString(), "002");

    // The same title again keeps the ascending order.
    clica("CODIGO_SITUACAO_TRIBUTARIA");
    EXPECT_EQ(q->sql.lines(), esperado("CODIGO_SITUACAO_TRIBUTARIA"));
    q->first();
    EXPECT_EQ(q->field("CODIGO_SITUACAO_TRIBUTARIA").asString(), "002");
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

const QString kSelect = "SELECT CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO FROM KALVO_FIS.SITUACAO_TRIBUTARIA";
const QString kWhere = "WHERE TRIBUTACAO_MONOFASICA = :MONO";

// In LastOfTwoOrderingMarkers the cut is at the second marker, index 3: the first marker stays,
// while ORDER BY 1 and the trailing "-- fim" go. No WHERE marker is added there, although the text
// has none.
INSTANTIATE_TEST_SUITE_P(
    Sql, CliqueTituloTest,
    ::testing::Values(
        OrdemCase{"NoMarkers", {kSelect, kWhere}, 2, true},
        OrdemCase{"MarkersPresent",
                  {kSelect, "/* Clausula WHERE */", kWhere, "/* Clausula ORDER BY */", "ORDER BY 2 DESC"}, 3, false},
        OrdemCase{"LastOfTwoOrderingMarkers",
                  {kSelect, "/* Clausula ORDER BY */", kWhere, "/* Clausula ORDER BY */", "ORDER BY 1", "-- fim"}, 3,
                  false}),
    [](const auto& info) { return std::string(info.param.name); });

// The SQL has no marker, so nothing is cut and the block lands after the existing ORDER BY; the
// reopen then fails. The error reaches the caller, the query stays closed with the new text, and
// the wait cursor must not remain.
TEST_F(CliqueTituloFalhaTest, FailedReopenKeepsTheRebuiltSqlAndRestoresTheCursor)
{
    // A screen SQL that cannot take a second ORDER BY.
    q->sql.assign({kSelect, "ORDER BY 1"});
    q->open();
    EXPECT_ANY_THROW(tela.CliqueTitulo(*grade, grade->columnOf("DESCRICAO")));
    EXPECT_EQ(q->sql.lines(), (QStringList{kSelect, "ORDER BY 1", "/* Clausula WHERE */", "/* Clausula ORDER BY */",
                                           "ORDER BY \"DESCRICAO\""}));
    EXPECT_FALSE(q->active());
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

// A quote inside a quoted SQL identifier is written twice, so the field A"B must appear as "A""B".
// Four lines result: the SELECT, the two markers and the ordering.
TEST(OrdenaPorCampo, DoublesAQuoteInsideTheFieldName)
{
    QStringList linhas{"SELECT 1 AS \"A\"\"B\" FROM DUAL"};
    C_Consult_Form5::OrdenaPorCampo(linhas, "A\"B");
    EXPECT_EQ(linhas.last(), "ORDER BY \"A\"\"B\"");
    EXPECT_EQ(linhas.size(), 4);
}

} // namespace
