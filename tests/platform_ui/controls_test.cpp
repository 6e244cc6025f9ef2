/*
 * Checks the colour, component and translation helpers and the widgets that work without a
 * dataset. Screens are built as a Form on the stack whose child widgets it deletes; where focus or
 * visible sheets matter, the test shows the form first. Handlers count into local variables, so a
 * test can compare a widget's state with how often it reported a change. The active language is
 * shared by the whole process, so the translation fixture puts it back.
 */
#include <QApplication>
#include <QLineEdit>
#include <QTextBlock>
#include "UiTestSupport.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Components.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Form.h"
#include "platform/ui/Translation.h"

using namespace plat::ui;

namespace {

struct ColorCase {
    const char* name;
    int r, g, b;   // -1: invalid
};

class ColorNames : public uitest::ScreenTest, public ::testing::WithParamInterface<ColorCase> {};

TEST_P(ColorNames, NamesAndBgrLiteralsGiveTheirColour)
{
    const ColorCase& c = GetParam();
    const QColor got = colorFromName(c.name);
    // A negative r alone marks the invalid cases; g and b are then not read.
    if (c.r < 0) {
        EXPECT_FALSE(got.isValid());
        return;
    }
    EXPECT_EQ(got, QColor(c.r, c.g, c.b)) << got.name().toStdString();
}

// Numbers hold blue in the high byte and red in the low one: $00AEFFFF gives red 0xFF, green 0xFF,
// blue 0xAE, and 11468799 is the same number in decimal. Names match in either case and with or
// without the cl prefix. $1000000 needs more than 24 bits, so it is refused.
INSTANTIATE_TEST_SUITE_P(
    Colors, ColorNames,
    ::testing::Values(ColorCase{"clRed", 255, 0, 0}, ColorCase{"CLBLUE", 0, 0, 255}, ColorCase{"navy", 0, 0, 128},
                      ColorCase{"clGray", 128, 128, 128}, ColorCase{"$00AEFFFF", 0xFF, 0xFF, 0xAE},
                      ColorCase{"0x6A240A", 0x0A, 0x24, 0x6A}, ColorCase{"11468799", 0xFF, 0xFF, 0xAE},
                      ColorCase{"clInactiveBorder", 0xF4, 0xF7, 0xFC}, ColorCase{"clNada", -1, 0, 0},
                      ColorCase{"$1000000", -1, 0, 0}, ColorCase{"", -1, 0, 0}));

// Runs once without a parameter, so GetParam() must not be called here although the fixture offers
// it.
TEST_F(ColorNames, SystemColoursFollowThePaletteAndNamesRoundTrip)
{
    EXPECT_EQ(colorFromName("clWindow"), QApplication::palette().color(QPalette::Base));
    EXPECT_EQ(colorFromName("clBtnFace"), QApplication::palette().color(QPalette::Button));
    // A colour without a name comes back as its BGR number, one with a name as that name.
    EXPECT_EQ(colorName(colorFromBgr(0xAEFFFF)), "$00AEFFFF");
    EXPECT_EQ(colorName(QColor(255, 0, 0)), "clRed");
    EXPECT_EQ(bgrOf(colorFromBgr(0x6A240A)), 0x6A240Au);
}

class ComponentTest : public uitest::ScreenTest {};

// A descendant of the edit class must not pass for the edit itself.
class SpecialEdit : public Edit {
public:
    using Edit::Edit;
};

TEST_F(ComponentTest, EnumeratesNamedComponentsTellingExactClassFromDescendant)
{
    Form form(nullptr, "F_Comp");
    auto* e = new Edit(&form);
    e->setObjectName("E_A");
    auto* s = new SpecialEdit(&form);
    s->setObjectName("E_B");
    auto* panel = new Panel(&form);
    panel->setObjectName("Panel1");
    auto* inner = new DbEdit(panel);
    inner->setObjectName("E_C");
    auto* ds = new plat::db::DataSource(&form);
    ds->setObjectName("DS_X");
    new QLineEdit(&form);   // unnamed: not a component
    QStringList names;
    for (QObject* o : components(&form)) names << o->objectName();
    // E_C sits inside Panel1 and is listed right after it, so the search goes down into
    // containers.
    EXPECT_EQ(names, (QStringList{"E_A", "E_B", "Panel1", "E_C", "DS_X"}));
    EXPECT_TRUE(isExactly<Edit>(e));
    EXPECT_FALSE(isExactly<Edit>(s));
    EXPECT_TRUE(isKindOf<Edit>(s));
    // DbEdit shares only the Qt base with Edit, which is why the QLineEdit search below still
    // finds it.
    EXPECT_FALSE(isKindOf<Edit>(inner));
    // E_A, E_B and E_C.
    EXPECT_EQ(componentsOf<QLineEdit>(&form).size(), 3);   // named ones only
    EXPECT_EQ(componentsOf<plat::db::DataSource>(&form), QList<plat::db::DataSource*>{ds});
}

class TranslationTest : public uitest::ScreenTest {
protected:
    // Runs even when a check failed half-way; otherwise the next test would start in Spanish or
    // English.
    ~TranslationTest() override { setActiveLanguage(Portuguese); }
};

TEST_F(TranslationTest, ScreensFollowTheActiveLanguage)
{
    EXPECT_EQ(activeLanguage(), Portuguese);
    EXPECT_EQ(languageName(2), "Spanish");
    Form form(nullptr, "F_Trad");
    auto* b = new Button("", &form);
    auto* tr = new Translation(&form);
    // Texts are given in the order Portuguese, Spanish, English.
    tr->setCaptions(&form, {"Notas de entrada", "Notas de entrada (es)", "Incoming invoices"});
    tr->setCaptions(b, {"&Sair", "&Salir", "E&xit"});
    // Only two texts, so English has none of its own and falls back to the first.
    tr->setTexts("IDS_0", {"Deseja excluir registro?", "¿Desea eliminar el registro?"});
    EXPECT_EQ(b->text(), "&Sair");
    // The key is found whatever its case.
    EXPECT_EQ(tr->text("ids_0"), "Deseja excluir registro?");
    setActiveLanguage(English);
    EXPECT_EQ(form.caption(), "Incoming invoices");
    EXPECT_EQ(b->text(), "E&xit");
    EXPECT_EQ(tr->text("IDS_0"), "Deseja excluir registro?");   // no English text: Portuguese
    setActiveLanguage(Spanish);
    EXPECT_EQ(tr->text("IDS_0"), "¿Desea eliminar el registro?");
    // A refused language number leaves the active one as it was.
    EXPECT_THROW(setActiveLanguage(4), std::invalid_argument);
    EXPECT_EQ(activeLanguage(), Spanish);
}

class PageControlTest : public uitest::ScreenTest {};

TEST_F(PageControlTest, HiddenSheetsKeepTheirPlaceAndCodeChangesDoNotFireOnChange)
{
    Form form(nullptr, "F_Pages");
    auto* pc = new PageControl(&form);
    TabSheet* a = pc->addSheet("TS_Geral", "Geral");
    TabSheet* b = pc->addSheet("TS_Itens", "Itens");
    TabSheet* c = pc->addSheet("TS_Impostos", "Impostos");
    int changes = 0, shows = 0;
    pc->onChange = [&](PageControl&) { ++changes; };
    c->onShow = [&](TabSheet&) { ++shows; };
    showAndActivate(&form);
    EXPECT_EQ(pc->activePage(), a);
    pc->setTabVisible(b, false);
    pc->setActivePage(b);               // hidden: refused
    EXPECT_EQ(pc->activePage(), a);
    // A move by code runs the sheet's onShow but not the page control's onChange.
    pc->setActivePage(c);
    EXPECT_EQ(pc->activePage(), c);
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(shows, 1);
    pc->setTabVisible(b, true);
    // Hiding b did not shift the others: it comes back between a and c.
    EXPECT_EQ(pc->indexOf(b), 1);
    pc->setCurrentIndex(0);             // as a user's tab click does
    EXPECT_EQ(changes, 1);
    pc->setTabVisible(a, false);        // the active sheet hides: the next visible takes over
    EXPECT_EQ(pc->activePage(), b);
}

// Being enabled is not enough for canFocus: the sheet that holds the control must be the active
// one.
TEST_F(PageControlTest, ControlOnAnInactiveSheetCannotTakeTheFocus)
{
    Form form(nullptr, "F_Pages");
    auto* pc = new PageControl(&form);
    TabSheet* a = pc->addSheet("TS_A", "A");
    TabSheet* b = pc->addSheet("TS_B", "B");
    auto* ea = new Edit(a);
    auto* eb = new Edit(b);
    showAndActivate(&form);
    EXPECT_TRUE(form.canFocus(ea));
    EXPECT_FALSE(form.canFocus(eb));
    pc->setActivePage(b);
    EXPECT_TRUE(form.canFocus(eb));
    form.focusControl(eb);
    EXPECT_EQ(form.activeControl(), eb);
}

TEST_F(ComponentTest, RadioGroupItemsAreEnabledOneByOne)
{
    Form form(nullptr, "F_Radio");
    auto* rg = new RadioGroup("Tipo", &form);
    rg->setItems({"Entrada", "Saída", "Ambas"});
    int clicks = 0;
    events(rg).onClick = [&](QWidget*) { ++clicks; };
    EXPECT_EQ(rg->itemIndex(), -1);
    rg->setItemIndex(2);
    EXPECT_EQ(rg->itemIndex(), 2);
    // Choosing the same item again is no change, so the count stays at 1; the later -1 is a change
    // and makes it 2.
    rg->setItemIndex(2);
    EXPECT_EQ(clicks, 1);
    rg->setItemEnabled(1, false);
    EXPECT_FALSE(rg->itemEnabled(1));
    EXPECT_TRUE(rg->itemEnabled(0));
    rg->setItemIndex(-1);
    EXPECT_EQ(rg->itemIndex(), -1);
    EXPECT_EQ(clicks, 2);
}

TEST_F(ComponentTest, RichLogBoldsColouredLinesOnly)
{
    RichLog log;
    log.addLine("Importando nota 100");
    log.addLine("Erro na nota 101", Qt::red);
    EXPECT_EQ(log.lines(), (QStringList{"Importando nota 100", "Erro na nota 101"}));
    QTextCursor c(log.document()->findBlockByNumber(0));
    // charFormat() gives the format of the character before the cursor, so the cursor goes to the
    // end of the line to read that line's own text.
    c.movePosition(QTextCursor::EndOfBlock);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Normal);
    QTextCursor d(log.document()->findBlockByNumber(1));
    d.movePosition(QTextCursor::EndOfBlock);
    EXPECT_EQ(d.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(d.charFormat().foreground().color(), QColor(Qt::red));
}

TEST_F(ComponentTest, TimerHandlerErrorsAreReportedAndTheTimerKeepsRunning)
{
    Timer t(nullptr, 0);
    int ticks = 0;
    t.onTimer = [&](Timer&) {
        ++ticks;
        // Leaves the handler on purpose; the fixture's exception handler catches it and stores the
        // text in errors.
        throw std::runtime_error("falha no monitor");
    };
    t.setEnabled(true);
    // At most 50 passes, so a timer that stopped after its first error fails the check below
    // instead of hanging the test.
    for (int i = 0; i < 50 && ticks < 2; ++i) QCoreApplication::processEvents();
    t.setEnabled(false);
    EXPECT_GE(ticks, 2);
    EXPECT_EQ(errors.front(), "falha no monitor");
    EXPECT_FALSE(t.enabled());
}

} // namespace
