// The screen half of the global routines: control state, focus through tabs, the workstation
// name, the desktop shell, the grid export and the PDF merge.
#include <memory>
#include <optional>
#include <string>
#include <type_traits>
#include <vector>
#include <gtest/gtest.h>
#include <QBoxLayout>
#include <QDateEdit>
#include <QDoubleSpinBox>
#include <QSpinBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QScrollArea>
#include <QTabBar>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include "tests/support/LibraryTestSupport.h"
#include "engine/connection.h"
#include "erpdb/erpdb.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Files.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/report/PdfMerge.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Form.h"
#include "platform/ui/ScriptedDialogs.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/core/Utf8.h"

// Use qpdf without its old smart-pointer compatibility layer.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>

using namespace U_KALVO;
using namespace plat::ui;
using librarytest::EnvVar;

namespace {

using plat::u;

// Edits paint their text background with the palette's Base role, so a colour the routines set on
// the widget is read back from there.
QColor fundo(const QWidget* w) { return w->palette().color(QPalette::Base); }
const QColor kBranco(Qt::white);
// A function, unlike the constant above, so the name is resolved while a test is running and the
// application already exists.
QColor menu() { return colorFromName("clMenu"); }

// A screen of plain and data-aware controls inside panels, as the editors build them.
class TelaControles : public Form {
public:
    // The form is the Qt parent of what is built here, directly or through a panel, so deleting it
    // frees the lot. The two panels differ on purpose: P_Dois holds two edits and P_Um holds one,
    // which is the difference HabilitaEdicao acts on. Object names matter as much as the members,
    // because the tests look most controls up by name.
    TelaControles() : Form(nullptr, "F_TesteControles")
    {
        auto* lay = new QVBoxLayout(this);
        q = new plat::db::DataSet(this);
        q->setObjectName("Q_Item");
        q->addField("CODIGO", plat::db::FieldType::String, 10);
        q->addField("VL_DIFERIMENTO", plat::db::FieldType::Float);
        q->openClientOnly();
        q->append();
        // A value other than zero, so that a test can tell a field that was zeroed from one that
        // was left alone.
        q->field("VL_DIFERIMENTO").setValue(12.5);
        // Posting takes the dataset out of edit mode. A test that expects the field to be written
        // must call edit() first, and one test relies on this not having happened.
        q->post();
        ds = new plat::db::DataSource(this);
        ds->setObjectName("DS_Item");
        ds->setDataSet(q);

        P_Dois = painel("P_Dois", lay);
        E_Codigo = filho<DbEdit>(P_Dois, "E_Codigo");
        E_Codigo->setDataSource(ds);
        E_Codigo->setDataField("CODIGO");
        E_Nome = filho<Edit>(P_Dois, "E_Nome");
        P_Um = painel("P_Um", lay);
        E_Sozinho = filho<Edit>(P_Um, "E_Sozinho");
        M_Obs = filho<Memo>(this, "M_Obs");
        lay->addWidget(M_Obs);
        E_Mascara = filho<MaskEdit>(this, "E_Mascara");
        lay->addWidget(E_Mascara);
        B_Grava = filho<Button>(this, "B_Grava");
        lay->addWidget(B_Grava);
        C_Ativo = filho<CheckBox>(this, "C_Ativo");
        lay->addWidget(C_Ativo);
        R_Tipo = filho<RadioGroup>(this, "R_Tipo");
        R_Tipo->setItems({"A", "B"});
        lay->addWidget(R_Tipo);
        CB_Uf = filho<DbComboBox>(this, "CB_Uf");
        lay->addWidget(CB_Uf);
        L_Titulo = filho<Label>(this, "L_Titulo");
        lay->addWidget(L_Titulo);
        E_Diferimento = filho<DbEdit>(this, "E_Diferimento");
        E_Diferimento->setDataSource(ds);
        E_Diferimento->setDataField("VL_DIFERIMENTO");
        lay->addWidget(E_Diferimento);
        // The list type is spelled out because the pointers have different classes, from which no
        // common element type could be deduced. These controls have no member variable and are
        // reached by name.
        for (QWidget* w : std::initializer_list<QWidget*>{filho<QDateEdit>(this, "D_Emissao"),
                                                          filho<QDateTimeEdit>(this, "D_Entrada"),
                                                          filho<QDoubleSpinBox>(this, "V_Total"),
                                                          filho<QSpinBox>(this, "S_Volumes")})
            lay->addWidget(w);
    }

    // Builds a child of type T with whichever constructor it offers: T(parent) if that exists,
    // otherwise T(text, parent) with an empty text. A child of a panel goes straight into the
    // panel's layout, so the panel must already have one. A direct child of the form is left for
    // the caller to place.
    template <class T>
    T* filho(QWidget* pai, const char* nome)
    {
        T* w;
        if constexpr (std::is_constructible_v<T, QWidget*>) w = new T(pai);
        else w = new T(QString(), pai);
        w->setObjectName(nome);
        if (pai != this) pai->layout()->addWidget(w);
        return w;
    }
    // Creates a named panel and adds it to the form's layout.
    Panel* painel(const char* nome, QVBoxLayout* lay)
    {
        auto* p = new Panel(this);
        p->setObjectName(nome);
        // The constructor installs the layout on the panel. Without it filho() would dereference a
        // null layout when it adds the first child.
        new QHBoxLayout(p);
        lay->addWidget(p);
        return p;
    }

    // Plain pointers without ownership: the form deletes these objects through the Qt parent
    // chain, so they are valid for as long as the form is.
    plat::db::DataSet* q;
    plat::db::DataSource* ds;
    Panel *P_Dois, *P_Um;
    DbEdit *E_Codigo, *E_Diferimento;
    Edit *E_Nome, *E_Sozinho;
    Memo* M_Obs;
    MaskEdit* E_Mascara;
    Button* B_Grava;
    CheckBox* C_Ativo;
    RadioGroup* R_Tipo;
    DbComboBox* CB_Uf;
    Label* L_Titulo;
};

// The application exists before any member widget is built.
struct ComAplicacaoInterface {
    // Used as a base class because C++ constructs bases before members. A call in the fixture's
    // constructor body would come too late, after the member widgets had been built.
    ComAplicacaoInterface() { librarytest::app(); }
};

class ControlesTest : public ::testing::Test, private ComAplicacaoInterface {
protected:
    // Declared before the screen, so it is built first and destroyed last, and is in place for the
    // screen's whole life.
    ScopedScriptedDialogs dialogos;
    std::unique_ptr<TelaControles> tela = std::make_unique<TelaControles>();
    template <class T>
    T* c(const char* nome) { return control<T>(tela.get(), nome); }
};

TEST_F(ControlesTest, HabilitaEdicaoEntersOnlyContainersOfMoreThanOneControl)
{
    // Mode 0 locks the screen: edits become read-only while buttons, check boxes and radio groups
    // are disabled outright.
    HabilitaEdicao(tela.get(), 0);
    // The panel of two edits is entered; the panel of one edit is not.
    for (const char* nome : {"E_Codigo", "E_Nome"}) {
        SCOPED_TRACE(nome);
        EXPECT_TRUE(SomenteLeitura(c<QLineEdit>(nome)));
        EXPECT_FALSE(tabStop(c<QWidget>(nome)));
        EXPECT_EQ(fundo(c<QWidget>(nome)), menu());
    }
    EXPECT_FALSE(SomenteLeitura(c<QLineEdit>("E_Sozinho")));
    EXPECT_TRUE(tabStop(c<QWidget>("E_Sozinho")));
    // A memo turns read-only and menu-coloured but stays in the tab order.
    EXPECT_TRUE(SomenteLeitura(c<Memo>("M_Obs")));
    EXPECT_TRUE(tabStop(c<Memo>("M_Obs")));
    EXPECT_EQ(fundo(c<Memo>("M_Obs")), menu());
    // A descendant edit class is not one the routine knows.
    EXPECT_FALSE(SomenteLeitura(c<MaskEdit>("E_Mascara")));
    for (const char* nome : {"B_Grava", "C_Ativo", "R_Tipo"}) EXPECT_FALSE(c<QWidget>(nome)->isEnabled()) << nome;
    EXPECT_TRUE(SomenteLeitura(c<DbComboBox>("CB_Uf")));

    // Mode 1 must undo all that mode 0 changed: read-only state, tab stop, colour and enabled
    // state. It runs on the same screen, so anything left over from the lock shows up here.
    HabilitaEdicao(tela.get(), 1);
    for (const char* nome : {"E_Codigo", "E_Nome", "M_Obs", "E_Diferimento"}) {
        SCOPED_TRACE(nome);
        QWidget* w = c<QWidget>(nome);
        EXPECT_FALSE(SomenteLeitura(w));
        EXPECT_TRUE(w->isEnabled());
        EXPECT_TRUE(tabStop(w));
        EXPECT_EQ(fundo(w), kBranco);
    }
    for (const char* nome : {"B_Grava", "C_Ativo", "R_Tipo", "CB_Uf"}) EXPECT_TRUE(c<QWidget>(nome)->isEnabled()) << nome;
    EXPECT_FALSE(SomenteLeitura(c<DbComboBox>("CB_Uf")));
}

// Date and calc edits switch with the other edits; a spin edit is enabled and disabled only by
// HabilitaControles, a calc edit only by HabilitaEdicao.
TEST_F(ControlesTest, DateAndCalcEditsFollowTheModeOfTheirRoutine)
{
    // One row per control, with one flag for each routine, so that the same table drives both the
    // locking and the unlocking checks.
    struct Caso {
        const char* nome;
        bool porEdicao;     // switched by HabilitaEdicao
        bool porControles;  // disabled by HabilitaControles(false)
    };
    // The last two rows are opposites: V_Total is locked by HabilitaEdicao and ignored by
    // HabilitaControles, S_Volumes the other way round. The two date edits answer to both.
    const Caso casos[] = {{"D_Emissao", true, true}, {"D_Entrada", true, true}, {"V_Total", true, false},
                          {"S_Volumes", false, true}};
    HabilitaEdicao(tela.get(), 0);
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        QWidget* w = c<QWidget>(k.nome);
        EXPECT_EQ(SomenteLeitura(w), k.porEdicao);
        // Unlike a memo, an edit locked by this routine also leaves the tab order, so the tab stop
        // is the reverse of the read-only state.
        EXPECT_EQ(tabStop(w), !k.porEdicao);
        // The colour is checked just for the controls that the routine switches; the spin edit
        // keeps whatever background it had.
        if (k.porEdicao) {
            EXPECT_EQ(fundo(w), menu());
        }
    }
    HabilitaEdicao(tela.get(), 1);
    for (const Caso& k : casos) {
        SCOPED_TRACE(k.nome);
        QWidget* w = c<QWidget>(k.nome);
        EXPECT_FALSE(SomenteLeitura(w));
        EXPECT_TRUE(tabStop(w));
        if (k.porEdicao) {
            EXPECT_EQ(fundo(w), kBranco);
        }
    }
    // The mode 1 call above left the controls unlocked, so a control found disabled now was
    // disabled by this call.
    HabilitaControles(tela.get(), false);
    for (const Caso& k : casos) EXPECT_EQ(c<QWidget>(k.nome)->isEnabled(), !k.porControles) << k.nome;
    HabilitaControles(tela.get(), true);
    for (const Caso& k : casos) EXPECT_TRUE(c<QWidget>(k.nome)->isEnabled()) << k.nome;
}

TEST_F(ControlesTest, HabilitaEdicaoModeTwoMakesEditsEditableButButtonsDisabled)
{
    // Mode 2 splits what modes 0 and 1 do together: the edit can be typed in, as in mode 1, while
    // the button stays disabled, as in mode 0.
    HabilitaEdicao(tela.get(), 2);
    EXPECT_FALSE(SomenteLeitura(c<QLineEdit>("E_Nome")));
    EXPECT_FALSE(c<Button>("B_Grava")->isEnabled());
}

TEST_F(ControlesTest, HabilitaControlesKeepsSingleLineEditsEnabledAndLeavesListsAlone)
{
    // Single-line edits are locked by read-only alone and stay enabled. The lone edit in P_Um and
    // the mask edit are locked too, although HabilitaEdicao passes over both. The memo is disabled
    // here, where HabilitaEdicao makes it read-only.
    HabilitaControles(tela.get(), false);
    for (const char* nome : {"E_Codigo", "E_Nome", "E_Sozinho", "E_Mascara"}) {
        SCOPED_TRACE(nome);
        EXPECT_TRUE(c<QLineEdit>(nome)->isEnabled());
        EXPECT_TRUE(SomenteLeitura(c<QLineEdit>(nome)));
    }
    for (const char* nome : {"M_Obs", "B_Grava", "C_Ativo", "R_Tipo"}) EXPECT_FALSE(c<QWidget>(nome)->isEnabled()) << nome;
    // Data-aware combo boxes and labels are not touched; the radio group's items keep their state.
    EXPECT_TRUE(c<DbComboBox>("CB_Uf")->isEnabled());
    EXPECT_TRUE(c<Label>("L_Titulo")->isEnabled());
    // isEnabled() would be false for any child of a disabled group. isEnabledTo() ignores the
    // group's own state and tells whether the item itself was disabled.
    EXPECT_TRUE(c<RadioGroup>("R_Tipo")->item(1)->isEnabledTo(c<RadioGroup>("R_Tipo")));

    HabilitaControles(tela.get(), true);
    for (const char* nome : {"E_Codigo", "E_Nome", "M_Obs", "B_Grava", "C_Ativo", "R_Tipo"}) {
        EXPECT_TRUE(c<QWidget>(nome)->isEnabled()) << nome;
        EXPECT_FALSE(SomenteLeitura(c<QWidget>(nome))) << nome;
    }
}

TEST(HabilitaEdicaoTabs, ReachesEditsOnTabSheetsAndInScrollBoxesButNotTheTabBar)
{
    librarytest::app();
    Form form(nullptr, "F_TesteAbas");
    auto* lay = new QVBoxLayout(&form);
    auto* paginas = new PageControl(&form);
    lay->addWidget(paginas);
    QList<QLineEdit*> edits;
    // Puts two edits in a container, since HabilitaEdicao does not enter one that holds a single
    // control. Names come from the list size before the edit is added, so the three calls produce
    // E_0 to E_5.
    auto duasEdits = [&](QWidget* pai) {
        auto* l = new QVBoxLayout(pai);
        for (int i = 0; i < 2; ++i) {
            auto* e = new Edit(pai);
            e->setObjectName(QString("E_%1").arg(edits.size()));
            l->addWidget(e);
            edits << e;
        }
    };
    duasEdits(paginas->addSheet("TS_Um", "Um"));
    duasEdits(paginas->addSheet("TS_Dois", "Dois"));
    auto* rolagem = new QScrollArea(&form);
    // Created without a parent because setWidget() hands it over to the scroll area, which then
    // deletes it.
    auto* conteudo = new QWidget;
    duasEdits(conteudo);
    rolagem->setWidget(conteudo);
    lay->addWidget(rolagem);
    // These buttons are the tab bar's own scroll arrows, made by Qt and not by the screen. A
    // routine that disabled each button it found would take them too and leave the user unable to
    // reach hidden tabs.
    const QList<QAbstractButton*> setasDasAbas = paginas->tabBar()->findChildren<QAbstractButton*>();

    HabilitaEdicao(&form, 0);
    for (QLineEdit* e : edits) EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
    HabilitaControles(&form, false);
    // Measured relative to the tab bar, so the state of anything above it does not count.
    for (QAbstractButton* b : setasDasAbas) EXPECT_TRUE(b->isEnabledTo(paginas->tabBar()));
    HabilitaEdicao(&form, 1);
    for (QLineEdit* e : edits) EXPECT_FALSE(e->isReadOnly()) << e->objectName().toStdString();
}

// ---- HabilitaDiferimento ----

struct DiferimentoCase {
    const char* name;
    const char* codigo;
    // 1 enables the field and -1 looks the situation up in the database. The other values tried
    // here, 0 and 7, disable it.
    int flag;
    std::optional<int> diferimentoDaSituacao;   // the situation's flag in the database
    bool habilitado;
};

// Takes the screen from ControlesTest and adds the case parameter and a company database, which
// the -1 flag needs for its look-up.
class DiferimentoTest : public ControlesTest, public ::testing::WithParamInterface<DiferimentoCase> {
protected:
    void SetUp() override
    {
        // The calls to HabilitaDiferimento pass no database, so its look-up has to find the one
        // opened here. It must stay alive until the test ends.
        db = std::make_unique<plat::db::Database>(QStringLiteral("Data_Base"));
        db->adopt(kalvotest::companyDatabase(true));
        // A situation of its own, so each case sets the deferral flag it needs.
        db->connection().execute("DELETE KALVO_FIS.SITUACAO_TRIBUTARIA WHERE CODIGO_SITUACAO_TRIBUTARIA = '051'");
    }
    std::unique_ptr<plat::db::Database> db;
};

TEST_P(DiferimentoTest, EnablesOrDisablesAndZeroesTheField)
{
    const DiferimentoCase& k = GetParam();
    // The row is inserted for each case, even those that ask for another code. With code 999 the
    // table therefore holds 051, and the look-up must still find nothing.
    db->connection().execute("INSERT INTO KALVO_FIS.SITUACAO_TRIBUTARIA (CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO) "
                             "VALUES ('051', 'Diferimento')");
    // Without a value the row keeps what the INSERT gave it, a column that was not named. This is
    // how the null flag case differs from the case with an explicit 0.
    if (k.diferimentoDaSituacao)
        db->connection().execute("UPDATE KALVO_FIS.SITUACAO_TRIBUTARIA SET DIFERIMENTO = :1 "
                                 "WHERE CODIGO_SITUACAO_TRIBUTARIA = '051'",
                                 {engine::Value(*k.diferimentoDaSituacao)});
    // Disabling writes zero into the field, which the dataset accepts only while it is being
    // edited.
    tela->q->edit();
    HabilitaDiferimento(u(k.codigo), tela->E_Diferimento, k.flag);
    EXPECT_EQ(tela->E_Diferimento->isEnabled(), k.habilitado);
    EXPECT_EQ(fundo(tela->E_Diferimento), k.habilitado ? kBranco : menu());
    // The field starts at 12.5. Enabling must leave that value alone, and disabling must replace
    // it with zero in the dataset, not just grey out the control.
    EXPECT_DOUBLE_EQ(tela->q->field("VL_DIFERIMENTO").asFloat(), k.habilitado ? 12.5 : 0.0);
}

// The explicit flags outrank the database: FlagZeroDisables has a situation marked 1 and still
// disables, and FlagOneEnables needs no code at all. With -1 the stored value decides, so code 051
// with 1 enables and keeps 12.5, while 0, no value, an empty code or an unknown code disables and
// zeroes.
INSTANTIATE_TEST_SUITE_P(
    Flags, DiferimentoTest,
    ::testing::Values(DiferimentoCase{"FlagOneEnables", "", 1, std::nullopt, true},
                      DiferimentoCase{"FlagZeroDisables", "051", 0, 1, false},
                      DiferimentoCase{"OtherFlagDisables", "051", 7, 1, false},
                      DiferimentoCase{"LookUpEmptyCodeDisables", "", -1, std::nullopt, false},
                      DiferimentoCase{"LookUpDeferredSituationEnables", "051", -1, 1, true},
                      DiferimentoCase{"LookUpPlainSituationDisables", "051", -1, 0, false},
                      DiferimentoCase{"LookUpNullFlagDisables", "051", -1, std::nullopt, false},
                      DiferimentoCase{"LookUpUnknownSituationDisables", "999", -1, std::nullopt, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The screen's constructor ended with post(), so the dataset is not in edit mode and the attempt
// to write zero raises. The error must reach the caller, and the stored 12.5 must survive.
TEST_F(ControlesTest, HabilitaDiferimentoOutsideEditLeavesTheDatasetsErrorToTheCaller)
{
    EXPECT_ANY_THROW(HabilitaDiferimento(QString(), tela->E_Diferimento, 0));
    EXPECT_DOUBLE_EQ(tela->q->field("VL_DIFERIMENTO").asFloat(), 12.5);
}

// ---- Focus and queries ----

TEST(FocaControle, ShowsTheTabSheetsOnTheWayAndFocusesTheControl)
{
    librarytest::app();
    Form form(nullptr, "F_TesteFoco");
    auto* lay = new QVBoxLayout(&form);
    auto* primeiro = new Edit(&form);
    primeiro->setObjectName("E_Primeiro");
    lay->addWidget(primeiro);
    auto* paginas = new PageControl(&form);
    paginas->setObjectName("PC_Dados");
    lay->addWidget(paginas);
    TabSheet* geral = paginas->addSheet("TS_Geral", "Geral");
    TabSheet* impostos = paginas->addSheet("TS_Impostos", "Impostos");
    new QVBoxLayout(geral);
    new QVBoxLayout(impostos);
    // A second page control inside the second sheet puts the target two tabs deep. Neither sheet
    // on the way to it is the first of its control, so both levels have to be switched.
    auto* interno = new PageControl(impostos);
    interno->setObjectName("PC_Impostos");
    impostos->layout()->addWidget(interno);
    interno->addSheet("TS_Icms", "ICMS");
    TabSheet* ipi = interno->addSheet("TS_Ipi", "IPI");
    new QVBoxLayout(ipi);
    auto* aliquota = new Edit(ipi);
    aliquota->setObjectName("E_AliquotaIpi");
    ipi->layout()->addWidget(aliquota);
    // The window must be shown and active first, because QApplication::focusWidget() reports a
    // widget only in the active window.
    ASSERT_TRUE(showAndActivate(&form));
    // Focus starts on a control outside the tabs, and the outer control starts on its first sheet.
    // The checks after the call can then pass only if the call changed both.
    focus(primeiro);
    ASSERT_EQ(paginas->activePage(), geral);

    FocaControle(aliquota);
    EXPECT_EQ(paginas->activePage(), impostos);
    EXPECT_EQ(interno->activePage(), ipi);
    EXPECT_EQ(form.activeControl(), aliquota);
    EXPECT_EQ(QApplication::focusWidget(), aliquota);
}

TEST(FechaQueriesForm, ClosesTheFormsOpenQueriesOnly)
{
    librarytest::app();
    // Declared before the form and the outside owner. Locals are destroyed in reverse order, so
    // the queries go first and the database they point to goes last.
    plat::db::Database db(QStringLiteral("Data_Base"));
    db.adopt(kalvotest::companyDatabase(true));
    Form form(nullptr, "F_TesteQueries");
    // Opens a query owned by the given object. Ownership is what the test varies, since the
    // routine is handed nothing but the form.
    auto nova = [&](QObject* dono, const char* nome) {
        auto* q = new plat::db::Query(&db, dono);
        q->setObjectName(nome);
        q->sql.setText("SELECT CODIGO_SITUACAO_TRIBUTARIA FROM KALVO_FIS.SITUACAO_TRIBUTARIA");
        q->open();
        return q;
    };
    plat::db::Query* a = nova(&form, "Q_A");
    plat::db::Query* b = nova(&form, "Q_B");
    // One query is closed beforehand, to show that the routine copes with a mixture of open and
    // closed ones.
    b->close();
    // An owner unrelated to the form. Its query uses the same database, so it would be closed as
    // well if the routine went by connection and not by owner.
    QObject fora;
    plat::db::Query* c = nova(&fora, "Q_Fora");
    FechaQueriesForm(&form);
    EXPECT_FALSE(a->active());
    EXPECT_FALSE(b->active());
    EXPECT_TRUE(c->active());
}

// ---- Workstation name ----

struct NomeCase {
    const char* name;
    // No value stands for a machine without a client session; a string is the name that the
    // session reports.
    std::optional<std::string> clientName;
    const char* expected;   // nullptr: the computer's name
};

class NomeComputadorTest : public ::testing::TestWithParam<NomeCase> {};

TEST_P(NomeComputadorTest, UsesARealClientNameElseTheComputer)
{
    const NomeCase& k = GetParam();
    EnvVar env("ClientName", k.clientName);
    // The computer's name differs from machine to machine, so the expected value is worked out at
    // run time and put in upper case as the routine does.
    const QString esperado = k.expected ? u(k.expected) : plat::files::workstationName().toUpper();
    EXPECT_EQ(NomeComputador(), esperado);
}

// A client name counts only if it is not blank, has at least four characters, is neither "Console"
// nor "MS Sans Serif", and contains no question mark or ÿ. "ABC" thus falls back to the computer's
// name while "ab12" becomes "AB12". The match on "Console" is exact, so "console" passes and comes
// out as "CONSOLE". Surrounding spaces are kept. The ÿ literal is written in two pieces because a
// hex escape would otherwise swallow the digits that follow it.
INSTANTIATE_TEST_SUITE_P(
    Sessions, NomeComputadorTest,
    ::testing::Values(NomeCase{"NoSession", std::nullopt, nullptr},
                      NomeCase{"Blank", std::string("    "), nullptr},
                      NomeCase{"Console", std::string("Console"), nullptr},
                      NomeCase{"FontNameOfABrokenClient", std::string("MS Sans Serif"), nullptr},
                      NomeCase{"ThreeCharacters", std::string("ABC"), nullptr},
                      NomeCase{"QuestionMark", std::string("EST?01"), nullptr},
                      NomeCase{"YDiaeresis", std::string("EST\xc3\xbf" "01"), nullptr},
                      NomeCase{"RealClientInUpperCase", std::string("caixa-02"), "CAIXA-02"},
                      NomeCase{"FourCharacters", std::string("ab12"), "AB12"},
                      NomeCase{"NotTrimmed", std::string(" pdv7 "), " PDV7 "},
                      NomeCase{"ConsoleIsCaseSensitive", std::string("console"), "CONSOLE"}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- File names ----

struct NomeArquivoCase {
    const char* name;
    const char* input;
    const char* expected;
};

class NormalizaNomeArquivoTest : public ::testing::TestWithParam<NomeArquivoCase> {};

TEST_P(NormalizaNomeArquivoTest, ReplacesTheNineCharactersAndStaysInItsFolder)
{
    EXPECT_EQ(NormalizaNomeArquivo(u(GetParam().input)), u(GetParam().expected));
}

// Each of the nine characters turns into one hyphen, so the length stays the same. In
// "../../etc/passwd" the three slashes are replaced and the dots remain, which leaves one
// harmless-looking name with no separator in it. Names that are exactly "." or ".." would still
// mean a folder, so their dots are replaced as well; "..." has no such meaning and is kept.
INSTANTIATE_TEST_SUITE_P(
    Names, NormalizaNomeArquivoTest,
    ::testing::Values(NomeArquivoCase{"ColonAndSlash", "NF 12:30/2026.pdf", "NF 12-30-2026.pdf"},
                      NomeArquivoCase{"AllNine", "a\"b*c/d:e<f>g?h\\i|j", "a-b-c-d-e-f-g-h-i-j"},
                      NomeArquivoCase{"ParentFolderLeavesNoSeparator", "../../etc/passwd", "..-..-etc-passwd"},
                      NomeArquivoCase{"DotIsNotTheFolder", ".", "-"},
                      NomeArquivoCase{"DotDotIsNotTheParent", "..", "--"},
                      NomeArquivoCase{"ThreeDotsStay", "...", "..."},
                      NomeArquivoCase{"AccentsAndControlsStay", "Ação\tNº 5", "Ação\tNº 5"},
                      NomeArquivoCase{"Empty", "", ""}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- Shell ----

class ShellTest : public ::testing::Test {
protected:
    // Swaps the program launcher for a recorder, so no viewer or printer is started. Returning
    // true tells the routines that the launch worked.
    ShellTest()
    {
        plat::files::setLauncher([this](const QString& p, const QStringList& a) {
            chamadas << (QStringList{p} + a);
            return true;
        });
    }
    // The recorder holds a pointer to this fixture, so it has to be removed before the fixture is
    // gone.
    ~ShellTest() override { plat::files::setLauncher({}); }
    // One entry per launch: the program first, then its arguments, each as a separate element.
    QList<QStringList> chamadas;
    QTemporaryDir dir;
};

TEST_F(ShellTest, OpenAndPrintHandTheExistingFileAsOneArgument)
{
    // The spaces, the semicolon and the dollar sign would split or change the name if it went
    // through a shell command line.
    const QString arquivo = dir.filePath("nota; rm -rf $HOME.pdf");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("%PDF-1.4\n");
    f.close();
    EXPECT_TRUE(AbreArquivo(arquivo));
    EXPECT_TRUE(ImprimeArquivo(arquivo));
    ASSERT_EQ(chamadas.size(), 2);
    // contains() on a string list compares whole elements, so this passes only if the path arrived
    // unsplit and unquoted as a single argument.
    EXPECT_TRUE(chamadas[0].contains(arquivo));
    EXPECT_TRUE(chamadas[1].contains(QFileInfo(arquivo).absoluteFilePath()));
}

TEST_F(ShellTest, MissingFileIsNeitherOpenedNorPrinted)
{
    // The return value alone would not prove that nothing was started, so the recorder is checked
    // for emptiness at the end. An empty path is treated like a missing file.
    EXPECT_FALSE(AbreArquivo(dir.filePath("nao-existe.pdf")));
    EXPECT_FALSE(ImprimeArquivo(dir.filePath("nao-existe.pdf")));
    EXPECT_FALSE(AbreArquivo(QString()));
    EXPECT_TRUE(chamadas.isEmpty());
}

TEST(Pastas, SpecialFolderNumbersMapToTheirFoldersAndUnknownOnesToEmpty)
{
    EXPECT_EQ(PastaDadosComuns(), plat::files::specialFolder(plat::files::SpecialFolder::CommonAppData));
    EXPECT_EQ(PastaEspecial(5), plat::files::specialFolder(plat::files::SpecialFolder::Documents));
    EXPECT_EQ(PastaSistema(), plat::files::specialFolder(plat::files::SpecialFolder::System));
    // A number with no folder behind it gives an empty string and not an error, so callers must
    // check for that before building a path.
    EXPECT_EQ(PastaEspecial(9999), QString());
    EXPECT_EQ(PastaEspecial(-1), QString());
}

TEST(DLLCarregavel, TellsWhetherALibraryLoads)
{
    // The C library's name on Linux with glibc: a library that the test process itself has loaded
    // there.
    EXPECT_TRUE(DLLCarregavel("libc.so.6"));
    EXPECT_FALSE(DLLCarregavel("PDFSplitMerge.DLL"));
    EXPECT_FALSE(DLLCarregavel("/nao/existe/libnada.so"));
    EXPECT_TRUE(VerificaPermissao("Imprimir", "F_Qualquer"));
}

// ---- PDF merge ----

struct MesclaCase {
    const char* name;
    int arquivos;
    // Joining n paths takes n - 1 bars: none for one file, two for three files.
    int barras;
};

class MesclaChamadaTest : public ::testing::TestWithParam<MesclaCase> {
protected:
    // The replaced merger refers to local variables of the test body. Resetting it here keeps
    // later tests from calling it, and happens even if an assertion ends the body early.
    ~MesclaChamadaTest() override { setMesclador({}); }
};

TEST_P(MesclaChamadaTest, JoinsThePathsInOrderWithBars)
{
    QString visto, destino;
    // Stands in for the real merge and just notes its two arguments, so the input paths below need
    // not exist.
    setMesclador([&](const QString& a, const QString& d) { visto = a; destino = d; });
    QStringList entradas;
    for (int i = 0; i < GetParam().arquivos; ++i) entradas << QString("/tmp/parte%1.pdf").arg(i);
    QString resultado;
    MesclaPDFs(entradas, "boletos.pdf", resultado);
    EXPECT_EQ(visto, entradas.join('|'));
    EXPECT_EQ(visto.count('|'), GetParam().barras);
    EXPECT_EQ(destino, plat::files::tempFolder() + "boletos.pdf");
    // The caller receives the absolute form of the very path that the merger was told to write.
    EXPECT_EQ(resultado, QFileInfo(destino).absoluteFilePath());
}

INSTANTIATE_TEST_SUITE_P(Counts, MesclaChamadaTest,
                         ::testing::Values(MesclaCase{"One", 1, 0}, MesclaCase{"Three", 3, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MesclaPDFs, TargetNameCannotLeaveTheTemporaryFolder)
{
    QString destino;
    setMesclador([&](const QString&, const QString& d) { destino = d; });
    QString resultado = "antes";
    // The slashes in the target name become hyphens, as in NormalizaNomeArquivo, so the name stays
    // a single component: "../../home/x.pdf" ends up as "..-..-home-x.pdf" directly inside the
    // temporary folder.
    MesclaPDFs({"/tmp/a.pdf"}, "../../home/x.pdf", resultado);
    // Reset before the local it captures by reference goes out of scope.
    setMesclador({});
    EXPECT_EQ(QFileInfo(destino).absolutePath(), QDir(plat::files::tempFolder()).absolutePath());
    EXPECT_EQ(QFileInfo(destino).fileName(), "..-..-home-x.pdf");
    EXPECT_EQ(resultado, QFileInfo(destino).absoluteFilePath());
}

TEST(MesclaPDFs, RejectsWhatTheMergeCallCannotCarry)
{
    int chamadas = 0;
    setMesclador([&](const QString&, const QString&) { ++chamadas; });
    QString resultado = "antes";
    // The bar separates the paths in the merge call, so "/tmp/a|b.pdf" would be taken for two
    // files. An empty list and a blank target name are refused as well.
    EXPECT_ANY_THROW(MesclaPDFs({"/tmp/a|b.pdf"}, "x.pdf", resultado));
    EXPECT_ANY_THROW(MesclaPDFs({}, "x.pdf", resultado));
    EXPECT_ANY_THROW(MesclaPDFs({"/tmp/a.pdf"}, " ", resultado));
    setMesclador({});
    // The checks must come before the merge: the merger is not called even once, and the caller's
    // result keeps its old value.
    EXPECT_EQ(chamadas, 0);
    EXPECT_EQ(resultado, "antes");
}

// One page per file, each of its own width, so the merged order can be read back.
QString pdfDeLargura(const QString& pasta, const QString& nome, double larguraMm)
{
    const QString caminho = pasta + '/' + nome;
    QPdfWriter w(caminho);
    // Set before the painter starts, so that it applies to the first page.
    w.setPageSize(QPageSize(QSizeF(larguraMm, 200), QPageSize::Millimeter));
    QPainter p(&w);
    p.drawText(100, 100, nome);
    // Ending the painter finishes the document. The writer is destroyed on return, so the caller
    // gets the path of a complete file.
    p.end();
    return caminho;
}

TEST(MesclaPDFs, MergesRealFilesInListOrder)
{
    librarytest::app();   // painting needs the application
    QTemporaryDir dir;
    // The widths are neither rising nor falling, so a merge that sorted or reversed its input
    // would give another sequence.
    const QStringList entradas{pdfDeLargura(dir.path(), "a.pdf", 100), pdfDeLargura(dir.path(), "b.pdf", 150),
                               pdfDeLargura(dir.path(), "c.pdf", 120)};
    // The result goes to the shared temporary folder, and the process number keeps test runs at
    // the same time from overwriting each other's file.
    const QString nome = QString("mescla-teste-%1.pdf").arg(QCoreApplication::applicationPid());
    QString resultado;
    MesclaPDFs(entradas, nome, resultado);
    ASSERT_TRUE(QFileInfo::exists(resultado));
    EXPECT_EQ(plat::report::pdfPageCount(resultado), 3);
    QPDF pdf;
    // Read back with qpdf directly, so that the order is not judged by the code under test.
    pdf.processFile(resultado.toLocal8Bit().constData());
    // Page sizes are stored in points, 72 to the inch, and are turned back into millimetres. A 100
    // mm page is about 283.5 points; 283.5 / 72 * 25.4 is about 100.0, and adding 0.5 before the
    // cut to int absorbs rounding in the file.
    std::vector<int> larguras;
    for (auto& page : QPDFPageDocumentHelper(pdf).getAllPages())
        larguras.push_back(int(page.getMediaBox().getArrayAsRectangle().urx / 72.0 * 25.4 + 0.5));
    EXPECT_EQ(larguras, (std::vector<int>{100, 150, 120}));
    // The merged file lies outside the test's own temporary directory, which would not clean it
    // up.
    QFile::remove(resultado);
}

TEST(MesclaPDFs, MissingInputRaisesAndLeavesTheResultAlone)
{
    librarytest::app();
    QTemporaryDir dir;
    QString resultado = "antes";
    // The first input is a real file, so it is the absent second one that makes the merge fail.
    // The result is assigned only after success, which is why "antes" survives.
    EXPECT_ANY_THROW(MesclaPDFs({pdfDeLargura(dir.path(), "a.pdf", 100), dir.filePath("falta.pdf")},
                                "mescla-falha.pdf", resultado));
    EXPECT_EQ(resultado, "antes");
}

// ---- Grid export ----

QByteArray unzipEntry(const QString& zip, const QString& entry)
{
    QProcess p;
    p.start("unzip", {"-p", zip, entry});
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// The cell texts of the first sheet, row by row (shared strings resolved).
std::vector<QStringList> leXlsx(const QString& path)
{
    QStringList compartilhadas;
    for (QXmlStreamReader x(unzipEntry(path, "xl/sharedStrings.xml")); !x.atEnd();)
        if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"t") compartilhadas << x.readElementText();
    std::vector<QStringList> linhas;
    QXmlStreamReader x(unzipEntry(path, "xl/worksheets/sheet1.xml"));
    QString tipo;
    while (!x.atEnd()) {
        x.readNext();
        if (!x.isStartElement()) continue;
        if (x.name() == u"row") linhas.emplace_back();
        else if (x.name() == u"c") tipo = x.attributes().value("t").toString();
        else if ((x.name() == u"v" || x.name() == u"t") && !linhas.empty()) {
            const QString v = x.readElementText();
            // value() returns an empty string for an index outside the table, so a damaged file
            // shows up as a wrong text and not as a crash.
            linhas.back() << (tipo == "s" ? compartilhadas.value(v.toInt()) : v);
        }
    }
    return linhas;
}

class ExportaGridTest : public kalvotest::CompanyTest, private ComAplicacaoInterface {
protected:
    // Builds a grid over a live query. The ORDER BY fixes the row order, which the comparison of
    // the exported rows with the dataset depends on.
    ExportaGridTest()
    {
        q = new plat::db::Query(&db, &form);
        q->setObjectName("Q_Situacao");
        q->sql.setText("SELECT CODIGO_SITUACAO_TRIBUTARIA, DESCRICAO FROM KALVO_FIS.SITUACAO_TRIBUTARIA "
                       "ORDER BY CODIGO_SITUACAO_TRIBUTARIA");
        q->open();
        ds = new plat::db::DataSource(&form);
        ds->setDataSet(q);
        grid = new grid::DataGrid(&form);
        grid->setObjectName("cxGrid1");
        grid->setDataSource(ds);
    }
    // The texts of the dialogs shown so far, in order. The file choice counts as one, and the list
    // keeps growing across several exports in the same test.
    QStringList textos()
    {
        QStringList t;
        for (const auto& r : dialogos->records()) t << r.request.text;
        return t;
    }
    // Declared ahead of the pointers that follow, which refer to its children and are filled in
    // the constructor body.
    Form form{nullptr, "F_TesteExporta"};
    plat::db::Query* q;
    plat::db::DataSource* ds;
    grid::DataGrid* grid;
    ScopedScriptedDialogs dialogos;
    QTemporaryDir dir;
};

TEST_F(ExportaGridTest, MixedCaseExtensionExportsAndReopensWithTheSameRows)
{
    const QString arquivo = dir.filePath("situacoes.Xlsx");
    // The script is laid down before the call: the path answers the file choice, and the
    // completion message must come after it.
    dialogos->answerValue(arquivo).expect(MsgType::Information, u("Exportação do grid concluída."));
    ExportaGridExcel(*control<grid::DataGrid>(&form, "cxGrid1"));
    const std::vector<QStringList> linhas = leXlsx(arquivo);
    // The sheet has one heading row above the records, so the loop below starts at 1 and moves the
    // dataset along with it.
    ASSERT_EQ(int(linhas.size()), q->recordCount() + 1);
    // The export may have left the dataset on another record, so it is brought back to the first
    // before comparing.
    q->first();
    for (size_t i = 1; i < linhas.size(); ++i, q->next()) {
        ASSERT_EQ(linhas[i].size(), 2);
        EXPECT_EQ(linhas[i][0], q->field("CODIGO_SITUACAO_TRIBUTARIA").asString());
        EXPECT_EQ(linhas[i][1], q->field("DESCRICAO").asString());
    }
    EXPECT_EQ(textos().last(), u("Exportação do grid concluída."));
    const DialogRequest& escolha = dialogos->records().front().request;
    EXPECT_EQ(escolha.title, "Exportar dados do grid");
    EXPECT_EQ(escolha.filter, "Excel XLSX (*.xlsx)|*.XLSX|Excel XLS (*.xls)|*.XLS");
}

TEST_F(ExportaGridTest, NameWithoutExtensionGetsTheCurrentFormat)
{
    // The typed name has no extension, and the file is written with ".xlsx" added.
    dialogos->answerValue(dir.filePath("sem-extensao")).expect(MsgType::Information, u("Exportação do grid concluída."));
    ExportaGridExcel(*grid);
    EXPECT_TRUE(QFileInfo::exists(dir.filePath("sem-extensao.xlsx")));
}

TEST_F(ExportaGridTest, ExistingFileIsReplacedOnlyWhenTheUserSaysYes)
{
    const QString arquivo = dir.filePath("existe.xlsx");
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    // Five bytes that are no spreadsheet. A size of 5 after the refusal shows that the file was
    // not touched.
    f.write("velho");
    f.close();
    dialogos->answerValue(arquivo).answer(Result::No, u("Arquivo já existe. Deseja substituí-lo?"));
    ExportaGridExcel(*grid);
    EXPECT_EQ(QFileInfo(arquivo).size(), 5);
    // Just the file choice and the question were shown; a completion message would make three.
    EXPECT_EQ(textos().size(), 2);

    // The same file is exported again, this time with consent. The five bytes must give way to a
    // readable sheet with the heading and all records.
    dialogos->answerValue(arquivo).answer(Result::Yes, u("Arquivo já existe")).expect(MsgType::Information, u("Exportação do grid concluída."));
    ExportaGridExcel(*grid);
    EXPECT_EQ(int(leXlsx(arquivo).size()), q->recordCount() + 1);
}

TEST_F(ExportaGridTest, LegacyExtensionIsWrittenAsTheCurrentFormatsNameAndSaysSo)
{
    // The replace question is about the file that will be written.
    QFile existente(dir.filePath("antigo.xlsx"));
    ASSERT_TRUE(existente.open(QIODevice::WriteOnly));
    existente.close();
    dialogos->answerValue(dir.filePath("antigo.XLS"))
        .answer(Result::Yes, u("Arquivo já existe. Deseja substituí-lo?"))
        .expect(MsgType::Information, u("O formato XLS antigo não é gravado"))
        .expect(MsgType::Information, u("Exportação do grid concluída."));
    ExportaGridExcel(*grid);
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("antigo.XLS")));
    EXPECT_EQ(int(leXlsx(dir.filePath("antigo.xlsx")).size()), q->recordCount() + 1);
    ASSERT_EQ(textos().size(), 4);   // the choice, the question, the note on the name, the completion
    EXPECT_EQ(textos()[2], u("O formato XLS antigo não é gravado: a planilha foi gravada no formato XLSX como "
                             "antigo.xlsx."));
    EXPECT_EQ(textos()[3], u("Exportação do grid concluída."));
}

TEST_F(ExportaGridTest, CancelExportsNothingAndOtherExtensionsAreRefused)
{
    // Cancelling the file choice ends the export quietly: one dialog, no message and no error.
    dialogos->answer(Result::Cancel);
    ExportaGridExcel(*grid);
    EXPECT_EQ(textos().size(), 1);

    // An unsupported extension is reported as an exception and not as a dialog, and it is raised
    // before any file is created.
    dialogos->answerValue(dir.filePath("dados.csv"));
    try {
        ExportaGridExcel(*grid);
        // Reached only if the call returns normally, which would otherwise let the test pass
        // without checking the message.
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(u(e.what()), u("Extensão de arquivo não suportada!"));
    }
    EXPECT_FALSE(QFileInfo::exists(dir.filePath("dados.csv")));
}

} // namespace
