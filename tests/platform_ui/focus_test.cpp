/*
 * Checks the protocol a Form runs when the focus moves: the old control's exit first, then the new
 * one's enter, where an exit can refuse the move by throwing. The screens log these events in
 * trail. Tests move the focus by keyboard, tool button or the form's own calls, then compare the
 * trail with the active control and with Qt's focus widget, as the two must agree. Later parts
 * cover a modal dialog's OK, a radio group as a single stop and Enter used as Tab.
 */
#include <QApplication>
#include <QStandardItemModel>
#include <QTableView>
#include <QVBoxLayout>
#include "UiTestSupport.h"
#include "platform/core/Variant.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Form.h"

using namespace plat::ui;

namespace {

// A screen with three edits, a memo, a grid and a tool bar; every enter and exit is logged.
class TF_Focus : public Form {
public:
    // The order of creation is the Tab order the tests expect: E_Um, E_Dois, E_Tres, M_Obs,
    // G_Itens, E_Fim. A control put in between changes their results.
    TF_Focus() : Form(nullptr, "F_Focus")
    {
        auto* lay = new QVBoxLayout(this);
        bar = new ToolBar(this);
        bar->setObjectName("ToolBar1");
        locate = bar->addButton("B_Localiza", "&Localizar", "Localiza um registro");
        lay->addWidget(bar);
        for (const char* n : {"E_Um", "E_Dois", "E_Tres"}) {
            auto* e = new Edit(this);
            e->setObjectName(n);
            lay->addWidget(e);
            log(e);
        }
        memo = new Memo(this);
        memo->setObjectName("M_Obs");
        lay->addWidget(memo);
        log(memo);
        grid = new QTableView(this);
        grid->setObjectName("G_Itens");
        model.setRowCount(2);
        // Three columns make index 2 the last one, which the Enter cases for the grid use.
        model.setColumnCount(3);
        grid->setModel(&model);
        lay->addWidget(grid);
        log(grid);
        last = new Edit(this);
        last->setObjectName("E_Fim");
        lay->addWidget(last);
        log(last);
        resize(300, 400);
    }
    // Each event holds one handler, so a test that assigns its own onExit replaces this one and
    // must add to the trail itself.
    void log(QWidget* w)
    {
        events(w).onEnter = [this](QWidget* s) { trail << "enter " + s->objectName(); };
        // The line is added before the refusal, so a refused exit is in the trail too.
        events(w).onExit = [this](QWidget* s) {
            trail << "exit " + s->objectName();
            // Logged controls need an object name: exitFails is empty by default, and an unnamed
            // control would match it and refuse its exit.
            if (exitFails == s->objectName()) {
                // Without an error text the exit is refused silently: the move stops, but nothing
                // reaches the exception handler.
                if (exitError.isEmpty()) plat::abortSilently();
                throw std::runtime_error(exitError.toStdString());
            }
        };
    }
    QWidget* w(const char* name) { return findControl(this, name); }
    QStringList trail;
    // exitFails names the control whose exit refuses, empty for none; exitError is the message it
    // throws.
    QString exitFails, exitError;
    ToolBar* bar;
    ToolButton* locate;
    Memo* memo;
    QTableView* grid;
    Edit* last;
    // A member and not a child, so it is destroyed before the grid that shows it; a Qt view lets
    // go of a model that is destroyed.
    QStandardItemModel model;
};

class FocusTest : public uitest::ScreenTest {
protected:
    // Each test starts with E_Um active. The trail is cleared last, so that showing the form and
    // this first focus are not in it.
    void SetUp() override
    {
        ASSERT_TRUE(showAndActivate(&form));
        focus(form.w("E_Um"));
        form.trail.clear();
    }
    TF_Focus form;
};

TEST_F(FocusTest, ExitOfTheOldControlRunsBeforeEnterOfTheNew)
{
    leave(form.w("E_Um"));
    EXPECT_EQ(form.trail, (QStringList{"exit E_Um", "enter E_Dois"}));
    EXPECT_EQ(form.activeControl(), form.w("E_Dois"));
    EXPECT_EQ(QApplication::focusWidget(), form.w("E_Dois"));
}

struct RefusalCase {
    const char* name;
    const char* error;   // empty: silent abort
    // What the exception handler must have received after the refused exit.
    std::vector<QString> reported;
};

class ExitRefusal : public FocusTest, public ::testing::WithParamInterface<RefusalCase> {};

// A silent abort and an error hold the focus alike; they differ only in whether the handler hears
// of it.
TEST_P(ExitRefusal, RefusingExitKeepsTheFocusAndSkipsTheEnter)
{
    form.exitFails = "E_Um";
    form.exitError = GetParam().error;
    leave(form.w("E_Um"));
    EXPECT_EQ(form.trail, QStringList{"exit E_Um"});
    EXPECT_EQ(QApplication::focusWidget(), form.w("E_Um"));
    EXPECT_EQ(form.activeControl(), form.w("E_Um"));
    EXPECT_EQ(errors, GetParam().reported);
    // Once the value is fixed the focus moves on normally.
    form.exitFails.clear();
    // Drops the refused exit, so the list below shows the second attempt alone.
    form.trail.clear();
    leave(form.w("E_Um"));
    EXPECT_EQ(form.trail, (QStringList{"exit E_Um", "enter E_Dois"}));
}

INSTANTIATE_TEST_SUITE_P(Kinds, ExitRefusal,
                         ::testing::Values(RefusalCase{"SilentAbort", "", {}},
                                           RefusalCase{"Error", "Data inválida", {"Data inválida"}}),
                         [](const auto& info) { return std::string(info.param.name); });

// The button's focus policy is NoFocus, so the edit never loses the focus and its exit has no
// reason to run.
TEST_F(FocusTest, ToolbarClickDoesNotFireTheFocusedEditsExit)
{
    int clicks = 0;
    events(form.locate).onClick = [&](QWidget*) { ++clicks; };
    click(form.locate);
    EXPECT_EQ(clicks, 1);
    EXPECT_TRUE(form.trail.isEmpty());
    EXPECT_EQ(QApplication::focusWidget(), form.w("E_Um"));
    EXPECT_EQ(form.locate->focusPolicy(), Qt::NoFocus);
}

// The exit runs inside setActiveControl, before it returns, so "exit E_Um" comes ahead of
// "locate".
TEST_F(FocusTest, ClearingTheActiveControlRunsItsExit)
{
    events(form.locate).onClick = [&](QWidget*) {
        form.setActiveControl(nullptr);
        form.trail << "locate";
    };
    click(form.locate);
    EXPECT_EQ(form.trail, (QStringList{"exit E_Um", "locate"}));
    EXPECT_EQ(form.activeControl(), nullptr);
    // Focusing the same edit again is a new enter.
    focus(form.w("E_Um"));
    EXPECT_EQ(form.trail.last(), "enter E_Um");
}

// The refusal passes out through setActiveControl and ends the click handler, so code after that
// call can rely on the exit having succeeded. exitError is empty here, hence no reported error.
TEST_F(FocusTest, ClearingWithARefusingExitEndsTheCallerAndKeepsTheFocus)
{
    form.exitFails = "E_Um";
    events(form.locate).onClick = [&](QWidget*) {
        form.setActiveControl(nullptr);
        form.trail << "locate";   // not reached
    };
    click(form.locate);
    EXPECT_EQ(form.trail, QStringList{"exit E_Um"});
    EXPECT_EQ(form.activeControl(), form.w("E_Um"));
    EXPECT_EQ(QApplication::focusWidget(), form.w("E_Um"));
    EXPECT_TRUE(errors.empty());
}

// The move goes straight to its target: E_Dois, which lies between the two, gets neither enter nor
// exit.
TEST_F(FocusTest, SettingTheActiveControlRunsExitThenEnter)
{
    form.setActiveControl(form.w("E_Tres"));
    EXPECT_EQ(form.trail, (QStringList{"exit E_Um", "enter E_Tres"}));
    EXPECT_EQ(QApplication::focusWidget(), form.w("E_Tres"));
}

// The keyboard was heading for E_Dois. As the handler has already moved the focus to E_Fim, that
// target is dropped and never gets an enter.
TEST_F(FocusTest, ExitHandlerMovingTheFocusItselfWins)
{
    events(form.w("E_Um")).onExit = [&](QWidget*) {
        form.trail << "exit E_Um";
        form.w("E_Fim")->setFocus();
    };
    leave(form.w("E_Um"));
    EXPECT_EQ(form.trail, (QStringList{"exit E_Um", "enter E_Fim"}));
    EXPECT_EQ(form.activeControl(), form.w("E_Fim"));
}

// An exit handler that sends the focus on through the protocol, whether the control is left by
// the keyboard or by another handler's focus move: its exit runs once and its move stands.
struct ExitMoveCase {
    const char* name;
    bool byKeyboard;
};

class ExitHandlerMove : public FocusTest, public ::testing::WithParamInterface<ExitMoveCase> {};

// The handler starts a second move while the first is still running. The inner one must not run
// the same exit again, and the outer one must not go on to its own target afterwards: with
// AnotherHandler that is E_Tres, which never appears in the trail.
TEST_P(ExitHandlerMove, SettingTheActiveControlFromAnExitRunsThatExitOnce)
{
    events(form.w("E_Um")).onExit = [&](QWidget*) {
        form.trail << "exit E_Um";
        form.setActiveControl(form.w("E_Fim"));
    };
    if (GetParam().byKeyboard) leave(form.w("E_Um"));
    else form.setActiveControl(form.w("E_Tres"));
    EXPECT_EQ(form.trail, (QStringList{"exit E_Um", "enter E_Fim"}));
    EXPECT_EQ(form.activeControl(), form.w("E_Fim"));
    EXPECT_EQ(QApplication::focusWidget(), form.w("E_Fim"));
    // The protocol goes on from there as usual.
    form.trail.clear();
    // Shows that the nested move left nothing behind: E_Fim now has its own exit and E_Dois its
    // enter.
    form.setActiveControl(form.w("E_Dois"));
    EXPECT_EQ(form.trail, (QStringList{"exit E_Fim", "enter E_Dois"}));
}

INSTANTIATE_TEST_SUITE_P(Paths, ExitHandlerMove,
                         ::testing::Values(ExitMoveCase{"Keyboard", true}, ExitMoveCase{"AnotherHandler", false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FocusTest, SelectNextSkipsControlsThatCannotTakeTheFocus)
{
    form.w("E_Dois")->setEnabled(false);
    setTabStop(form.w("E_Tres"), false);
    // From E_Um, E_Dois is disabled and E_Tres has no tab stop, so the memo is next.
    EXPECT_TRUE(form.selectNext());
    EXPECT_EQ(form.activeControl(), form.memo);
    // Without a control the search starts at the active one; false makes it go backwards, past the
    // same two edits.
    EXPECT_TRUE(form.selectNext(nullptr, false));
    EXPECT_EQ(form.activeControl(), form.w("E_Um"));
    // Without the tab-stop check the next is the edit that only lost its tab stop.
    EXPECT_TRUE(form.selectNext(nullptr, true, false));
    EXPECT_EQ(form.activeControl(), form.w("E_Tres"));
    form.w("E_Dois")->setEnabled(true);
}

// The refusal comes before the protocol starts, so E_Um does not even get an exit.
TEST_F(FocusTest, FocusingAHiddenControlIsRefused)
{
    form.w("E_Dois")->hide();
    EXPECT_FALSE(form.canFocus(form.w("E_Dois")));
    EXPECT_THROW(form.focusControl(form.w("E_Dois")), std::runtime_error);
    EXPECT_TRUE(form.trail.isEmpty());
}

TEST_F(FocusTest, OkOfAModalDialogRunsTheFocusedEditsExitBeforeClosing)
{
    // SetUp has already shown the form; it is hidden so that showModal can open it itself.
    form.hide();
    events(form.locate).onClick = [&](QWidget*) {
        // Has to come before the modal result: the button takes no focus, so this call is what
        // runs the edit's exit.
        form.setActiveControl(nullptr);
        form.setModalResult(Result::Ok);
    };
    form.onClose = [&](Form&, CloseAction&) { form.trail << "close"; };
    // Only queued here; it plays the user once showModal below has opened the dialog.
    modal->then([&](Form& f) {
        focus(findControl(&f, "E_Dois"));
        f.findChild<Edit*>("E_Dois")->setText("10");
        click(form.locate);
    });
    EXPECT_EQ(form.showModal(), Result::Ok);
    // Cut at E_Dois, because opening the dialog may log other events first.
    EXPECT_EQ(form.trail.mid(form.trail.indexOf("enter E_Dois")), (QStringList{"enter E_Dois", "exit E_Dois", "close"}));
}

// The abort leaves the click handler before setModalResult, so the result stays None and the
// dialog stays open.
TEST_F(FocusTest, AbortingExitOnOkKeepsTheModalDialogOpen)
{
    form.hide();
    form.exitFails = "E_Dois";
    events(form.locate).onClick = [&](QWidget*) {
        form.setActiveControl(nullptr);
        form.setModalResult(Result::Ok);
    };
    modal->then([&](Form& f) {
        focus(findControl(&f, "E_Dois"));
        click(form.locate);
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.modalResult(), Result::None);
        // With the exit allowed again the second click closes the dialog, which lets showModal
        // return.
        form.exitFails.clear();
        click(form.locate);
    });
    EXPECT_EQ(form.showModal(), Result::Ok);
}

// ---- radio groups ----

// A radio group between two edits: its items are the group as far as enter and exit go.
class TF_Grupo : public Form {
public:
    TF_Grupo() : Form(nullptr, "F_Grupo")
    {
        auto* lay = new QVBoxLayout(this);
        antes = new Edit(this);
        antes->setObjectName("E_Antes");
        grupo = new RadioGroup("Tipo", this);
        grupo->setObjectName("RG_Tipo");
        grupo->setItems({"Um", "Dois", "Tres"});
        depois = new Edit(this);
        depois->setObjectName("E_Depois");
        // The list type is spelled out because the three pointers have different types. The
        // handlers sit on the group and not on its items.
        for (QWidget* w : std::initializer_list<QWidget*>{antes, grupo, depois}) {
            lay->addWidget(w);
            events(w).onEnter = [this](QWidget* s) { trail << "enter " + s->objectName(); };
            events(w).onExit = [this](QWidget* s) { trail << "exit " + s->objectName(); };
        }
    }
    QStringList trail;
    Edit* antes;
    RadioGroup* grupo;
    Edit* depois;
};

class RadioGroupFocus : public uitest::ScreenTest {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(showAndActivate(&form));
        focus(form.antes);
        form.trail.clear();
    }
    TF_Grupo form;
};

// Qt's focus is on an item while the form's active control is the group. Leaving item 1 goes to
// E_Depois and not to item 2, so the group is a single stop.
TEST_F(RadioGroupFocus, ClickingAnItemEntersTheGroupAndTabLeavesItAtOnce)
{
    click(form.grupo->item(1));
    EXPECT_EQ(form.grupo->itemIndex(), 1);
    EXPECT_EQ(form.activeControl(), form.grupo);
    leave(form.grupo->item(1));
    EXPECT_EQ(form.trail, (QStringList{"exit E_Antes", "enter RG_Tipo", "exit RG_Tipo", "enter E_Depois"}));
    // Tab and Enter as Tab come back to the chosen item.
    form.trail.clear();
    // The search starts after E_Antes although E_Depois is active, so it is E_Depois that gets the
    // exit.
    EXPECT_TRUE(form.selectNext(form.antes));
    // Coming back lands on the chosen item, not on the first one.
    EXPECT_EQ(QApplication::focusWidget(), form.grupo->item(1));
    EXPECT_EQ(form.trail, (QStringList{"exit E_Depois", "enter RG_Tipo"}));
}

// ---- Enter as Tab ----

enum class Start { Edit, Memo, GridLastColumn, GridFirstColumn, Nothing };

// One press of Enter: where it starts, the rules in force, and what must hold afterwards.
struct EnterCase {
    const char* name;
    EnterRules rules;
    Start start;
    const char* focusAfter;   // objectName, or "" for none
    QString memoText;
    int gridColumn;           // -1: not checked
};

class EnterAsTab : public FocusTest, public ::testing::WithParamInterface<EnterCase> {};

TEST_P(EnterAsTab, EnterFollowsTheRulesOfTheActiveControl)
{
    const EnterCase& c = GetParam();
    // Lets the form's onKeyPress see a key that is sent to one of its controls.
    form.keyPreview = true;
    const EnterRules rules = c.rules;
    // Holds its own copy of the rules, as the form keeps the handler after this function has
    // ended.
    form.onKeyPress = [rules](Form& f, QChar& key) { enterAsTab(f, key, rules); };
    QWidget* target = form.w("E_Um");
    switch (c.start) {
    case Start::Edit: break;
    case Start::Memo: target = form.memo; break;
    case Start::GridLastColumn:
    case Start::GridFirstColumn:
        target = form.grid;
        // Row 0, in the last column (2) or the first (0).
        form.grid->setCurrentIndex(form.model.index(0, c.start == Start::GridLastColumn ? 2 : 0));
        break;
    case Start::Nothing: form.setActiveControl(nullptr); break;
    }
    if (c.start != Start::Nothing) {
        focus(target);
        pressEnter(target);
    } else {
        // No control is active, so the key goes to the form itself.
        pressEnter(&form);
    }
    QWidget* f = QApplication::focusWidget();
    // No focus widget reads as an empty name, which is what "" in the case stands for.
    EXPECT_EQ(f ? f->objectName() : QString(), QString(c.focusAfter));
    // A line break here means that Enter reached the memo; in the other cases the text must stay
    // empty.
    EXPECT_EQ(form.memo->toPlainText(), c.memoText);
    if (c.gridColumn >= 0) {
        EXPECT_EQ(form.grid->currentIndex().column(), c.gridColumn);
    }
}

// Sets the rules for a memo and for no active control; the others keep the defaults of EnterRules.
EnterRules rules(EnterAction memo, EnterAction none = EnterAction::NextControl)
{
    EnterRules r;
    r.memo = memo;
    r.none = none;
    return r;
}

// The memo rule touches only the memo: with Pass the edit still moves on to E_Dois. In the grid
// Enter goes column by column, 0 to 1, and from the last one, 2, back to 0, while the focus stays
// in the grid.
INSTANTIATE_TEST_SUITE_P(
    Variants, EnterAsTab,
    ::testing::Values(
        EnterCase{"EditMovesToNext", rules(EnterAction::Pass), Start::Edit, "E_Dois", "", -1},
        EnterCase{"MemoKeepsEnter", rules(EnterAction::Pass), Start::Memo, "M_Obs", "\n", -1},
        EnterCase{"MemoMovesWhenTold", rules(EnterAction::NextControl), Start::Memo, "G_Itens", "", -1},
        EnterCase{"GridLastColumnWraps", rules(EnterAction::Pass), Start::GridLastColumn, "G_Itens", "", 0},
        EnterCase{"GridNextColumn", rules(EnterAction::Pass), Start::GridFirstColumn, "G_Itens", "", 1},
        EnterCase{"NoControlPasses", rules(EnterAction::Pass, EnterAction::Pass), Start::Nothing, "", "", -1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
