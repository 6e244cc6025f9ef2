/*
 * Checks the UI layer from text conversion up to whole forms. The table-driven cases pass shortcut
 * texts and edit masks through plain conversion functions. The menu cases build a Form with a
 * PopupMenu and fire its items from code or by key presses sent to a focused Edit. The last test
 * opens the gallery form and reads back what its controls show.
 */
#include <QApplication>
#include "UiTestSupport.h"
#include "gallery/GalleryForm.h"
#include "platform/ui/Components.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"

using namespace plat::ui;

namespace {

struct ShortcutCase {
    const char* text;
    QKeyCombination key;
};

class Shortcuts : public ::testing::TestWithParam<ShortcutCase> {};

TEST_P(Shortcuts, ScreenNotationGivesTheKey)
{
    // The count is a fatal check because comparing seq[0] proves nothing when the text gave no
    // key, or a chord of several.
    const QKeySequence seq = shortcutFromText(GetParam().text);
    ASSERT_EQ(seq.count(), 1) << GetParam().text;
    EXPECT_EQ(seq[0], GetParam().key) << GetParam().text;
}

// "Enter" must give Key_Return, the main key, and not Key_Enter, which Qt keeps for the keypad.
// The last row shows that letter case does not matter.
INSTANTIATE_TEST_SUITE_P(
    Keys, Shortcuts,
    ::testing::Values(ShortcutCase{"Ins", QKeyCombination(Qt::Key_Insert)},
                      ShortcutCase{"Alt+Enter", QKeyCombination(Qt::AltModifier, Qt::Key_Return)},
                      ShortcutCase{"Enter", QKeyCombination(Qt::Key_Return)},
                      ShortcutCase{"Ctrl+Del", QKeyCombination(Qt::ControlModifier, Qt::Key_Delete)},
                      ShortcutCase{"Ctrl+F", QKeyCombination(Qt::ControlModifier, Qt::Key_F)},
                      ShortcutCase{"Ctrl+P", QKeyCombination(Qt::ControlModifier, Qt::Key_P)},
                      ShortcutCase{"Ctrl+S", QKeyCombination(Qt::ControlModifier, Qt::Key_S)},
                      ShortcutCase{"Esc", QKeyCombination(Qt::Key_Escape)},
                      ShortcutCase{"Alt+F4", QKeyCombination(Qt::AltModifier, Qt::Key_F4)},
                      ShortcutCase{"F3", QKeyCombination(Qt::Key_F3)},
                      ShortcutCase{"F9", QKeyCombination(Qt::Key_F9)},
                      ShortcutCase{"ctrl+del", QKeyCombination(Qt::ControlModifier, Qt::Key_Delete)}));

class MenuTest : public uitest::ScreenTest {};

TEST_F(MenuTest, ItemsRunThroughTheWrapperAndShortcutsLiveOnTheForm)
{
    Form form(nullptr, "F_Menu");
    auto* popup = new PopupMenu("PopupMenu3", &form);
    MenuItem* sair = popup->addItem("Sair1", "&Sair", "Esc");
    int runs = 0;
    // The handler counts before it throws, so the test can tell that it ran and also that its
    // exception was caught on the way out.
    sair->onClick = [&](MenuItem&) {
        ++runs;
        throw std::runtime_error("falha ao sair");
    };
    // The popup is never shown here, and Qt fires a shortcut only for an action attached to a
    // widget in use, so the item has to be among the form's own actions.
    EXPECT_TRUE(form.actions().contains(sair));
    EXPECT_EQ(sair->shortcut(), QKeySequence(Qt::Key_Escape));
    // trigger() has to return normally: the exception's text ends up in errors instead of reaching
    // this test.
    sair->trigger();
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(errors, std::vector<QString>{"falha ao sair"});
    // A disabled item ignores click(), so the count stays at 1.
    sair->setEnabled(false);
    sair->click();
    EXPECT_EQ(runs, 1);
}

struct KeyRouteCase {
    // Becomes part of the test's name, where GoogleTest takes only letters, digits and
    // underscores: "Ctrl+Del" is written CtrlDel.
    const char* name;
    const char* shortcut;
    // The press sent to the edit. With mods it must be the same key that shortcut spells, or the
    // item never runs.
    int key;
    Qt::KeyboardModifiers mods;
};

class ShortcutBeforeControl : public uitest::ScreenTest, public ::testing::WithParamInterface<KeyRouteCase> {};

TEST_P(ShortcutBeforeControl, FormShortcutWinsOverTheFocusedEdit)
{
    const KeyRouteCase& c = GetParam();
    Form form(nullptr, "F_Atalho");
    auto* edit = new Edit(&form);
    edit->setObjectName("E_Texto");
    auto* popup = new PopupMenu("PopupMenu1", &form);
    MenuItem* item = popup->addItem("Item1", "Item", c.shortcut);
    int runs = 0;
    item->onClick = [&](MenuItem&) { ++runs; };
    // Window shortcuts fire only in the active window, so the test stops here if the form cannot
    // be activated.
    ASSERT_TRUE(showAndActivate(&form));
    focus(edit);
    typeText(edit, "abc");
    pressKey(edit, c.key, c.mods);
    EXPECT_EQ(runs, 1);
    EXPECT_EQ(edit->text(), "abc");
    item->setEnabled(false);
    pressKey(edit, Qt::Key_Backspace);   // other keys still reach the edit
    // In the Home case this also proves that the edit never saw the key: with the caret moved to
    // the start, Backspace would have left "abc".
    EXPECT_EQ(edit->text(), "ab");
}

INSTANTIATE_TEST_SUITE_P(
    Keys, ShortcutBeforeControl,
    ::testing::Values(KeyRouteCase{"CtrlDel", "Ctrl+Del", Qt::Key_Delete, Qt::ControlModifier},
                      KeyRouteCase{"Esc", "Esc", Qt::Key_Escape, Qt::NoModifier},
                      KeyRouteCase{"Enter", "Enter", Qt::Key_Return, Qt::NoModifier},
                      KeyRouteCase{"CtrlS", "Ctrl+S", Qt::Key_S, Qt::ControlModifier},
                      KeyRouteCase{"F9", "F9", Qt::Key_F9, Qt::NoModifier},
                      KeyRouteCase{"Del", "Del", Qt::Key_Delete, Qt::NoModifier},
                      KeyRouteCase{"Home", "Home", Qt::Key_Home, Qt::NoModifier}),
    [](const auto& info) { return std::string(info.param.name); });

struct MaskCase {
    // Three parts split by semicolons: the pattern, then 1 to keep literals in the value or 0 to
    // drop them, then the blank character.
    const char* mask;
    const char* qt;
    const char* text;    // as shown, literals included
    const char* value;   // as kept
};

class Masks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(Masks, ConvertToQtNotationAndKeepLiteralsOnlyWhenAsked)
{
    EXPECT_EQ(qtInputMask(GetParam().mask), GetParam().qt);
    EXPECT_EQ(maskedValue(GetParam().mask, GetParam().text), GetParam().value);
}

// Digits swap meaning between the notations: a required digit is 0 in the screen's mask and 9 in
// Qt's, an optional one the reverse, so "00000-999" becomes "99999-000". With flag 0, "01310-1  "
// loses its hyphen and its two unfilled blanks and is kept as "013101". An empty mask leaves the
// text as it is.
INSTANTIATE_TEST_SUITE_P(
    Cases, Masks,
    ::testing::Values(MaskCase{"00.000.000/0000-00;1;_", "99.999.999/9999-99;_", "12.345.678/0001-90", "12.345.678/0001-90"},
                      MaskCase{"00.000.000/0000-00;0;_", "99.999.999/9999-99;_", "12.345.678/0001-90", "12345678000190"},
                      MaskCase{"00000-999;0;_", "99999-000;_", "01310-1  ", "013101"},
                      MaskCase{">LL;1;_", ">LL;_", "SP", "SP"},
                      // "!" trims blanks: it takes no position of the text.
                      MaskCase{"!99/99/0000;0;", "00/00/9999", "15/01/2027", "15012027"},
                      MaskCase{"(00) 0000-0000;0; ", "(99) 9999-9999; ", "(11) 3333-   ", "113333"},
                      MaskCase{"", "", "abc", "abc"}));

TEST(NumericEdit, ValueRoundTripsInTheScreenFormat)
{
    // A widget cannot be built before the application exists, and this test has no fixture to make
    // it.
    uitest::app();
    // The second argument is the number of decimals, so 320.5 shows as "320,500". The third, used
    // for valor below, adds points between thousands: 15432.75 shows as "15.432,75".
    NumericEdit qtd(nullptr, 3);
    qtd.setValue(320.5);
    EXPECT_EQ(qtd.text(), "320,500");
    EXPECT_DOUBLE_EQ(qtd.value(), 320.5);
    NumericEdit valor(nullptr, 2, true);
    valor.setValue(15432.75);
    EXPECT_EQ(valor.text(), "15.432,75");
    EXPECT_DOUBLE_EQ(valor.value(), 15432.75);
    // Text that is not a number reads as zero rather than throwing.
    valor.setText("abc");
    EXPECT_DOUBLE_EQ(valor.value(), 0.0);
}

class GalleryTest : public uitest::ScreenTest {};

TEST_F(GalleryTest, ShowsEveryKindOfControlBoundToTheFixture)
{
    gallery::GalleryForm form;
    form.finishCreate();
    ASSERT_TRUE(showAndActivate(&form));
    EXPECT_EQ(control<DbEdit>(&form, "E_Nr_Nota")->text(), "004512");
    EXPECT_TRUE(control<DbCheckBox>(&form, "CB_Ativa")->isChecked());
    EXPECT_EQ(control<DbLookupCombo>(&form, "LC_Cfop")->currentText(), "Compra para comercialização");
    EXPECT_EQ(control<DbMemo>(&form, "M_Obs")->toPlainText(), "Carga de 320 cabeças\nEntrega no frigorífico 2");
    EXPECT_EQ(control<MaskEdit>(&form, "ME_Cnpj")->text(), "12.345.678/0001-90");
    // For the remaining kinds it is enough that the form holds at least one.
    EXPECT_FALSE(componentsOf<ToolButton>(&form).isEmpty());
    EXPECT_FALSE(componentsOf<ListView>(&form).isEmpty());
    EXPECT_FALSE(componentsOf<RichLog>(&form).isEmpty());
    EXPECT_FALSE(componentsOf<PageControl>(&form).isEmpty());
    EXPECT_FALSE(componentsOf<StatusBar>(&form).isEmpty());
    // grab() paints the whole form into a pixmap, so each visible control's drawing code runs too.
    EXPECT_FALSE(form.grab().isNull());
}

} // namespace
