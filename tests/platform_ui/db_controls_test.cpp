/*
 * Checks that data-bound controls and their dataset stay in step, using datasets held in memory.
 * One way, a scroll or a field change passes through the DataSource into the control. The other
 * way, a user's change puts the dataset in Edit at once, but an edit, combo or check box writes
 * its value only when it is left, when updateRecord is called or, for the focused edit, when the
 * dataset posts; a radio group writes straight away. A refused write ends up in the fixture's
 * errors and leaves the focus where it was.
 */
#include <QApplication>
#include <QVBoxLayout>
#include "UiTestSupport.h"
#include "platform/core/Variant.h"
#include "platform/db/DataSet.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Form.h"

using namespace plat::ui;
using plat::db::DataSetState;
using plat::db::FieldType;

namespace {

// An invoice header in memory, two rows, bound to an edit, a check box and a memo.
class TF_Nota : public Form {
public:
    // The order in which the controls are made is also the order Tab follows, and the tests count
    // on it: leaving nr must arrive at obs.
    TF_Nota() : Form(nullptr, "F_Nota")
    {
        q = new plat::db::DataSet(this);
        q->setObjectName("Q_Nota");
        q->addField("NR_NOTA", FieldType::String, 10);
        q->addField("OBS", FieldType::String, 20);
        q->addField("FL_ATIVA", FieldType::String, 1);
        q->addField("VL_TOTAL", FieldType::Float);
        q->openClientOnly();
        // OBS and VL_TOTAL stay unset in both rows; some tests rely on OBS starting out empty.
        for (auto [nr, ativa] : {std::pair{"100", "S"}, std::pair{"101", "N"}}) {
            q->append();
            q->field("NR_NOTA").setAsString(nr);
            q->field("FL_ATIVA").setAsString(ativa);
            q->post();
        }
        // The loop ends on row 101, so the cursor goes back to make 100 the record each test
        // starts on.
        q->first();
        ds = new plat::db::DataSource(this);
        ds->setObjectName("DS_Nota");
        ds->setDataSet(q);
        auto* lay = new QVBoxLayout(this);
        nr = new DbEdit(this);
        nr->setObjectName("E_Nr_Nota");
        nr->setDataSource(ds);
        nr->setDataField("NR_NOTA");
        lay->addWidget(nr);
        obs = new DbEdit(this);
        obs->setObjectName("E_Obs");
        obs->setDataSource(ds);
        obs->setDataField("OBS");
        lay->addWidget(obs);
        ativa = new DbCheckBox("Ativa", this);
        ativa->setObjectName("CB_Ativa");
        // Set before the field is bound, so the first record's "S" already shows as checked.
        ativa->valueChecked = "S";
        ativa->valueUnchecked = "N";
        ativa->setDataSource(ds);
        ativa->setDataField("FL_ATIVA");
        lay->addWidget(ativa);
        bar = new ToolBar(this);
        grava = bar->addButton("B_Grava", "&Grava");
        lay->addWidget(bar);
    }
    // Created with the form as parent, so the form deletes it; the same goes for the data source
    // and the controls.
    plat::db::DataSet* q;
    plat::db::DataSource* ds;
    DbEdit *nr, *obs;
    DbCheckBox* ativa;
    ToolBar* bar;
    ToolButton* grava;
};

class DbControlTest : public uitest::ScreenTest {
protected:
    // A fatal failure here makes gtest skip the test body, which could not check the focus without
    // an active window.
    void SetUp() override { ASSERT_TRUE(showAndActivate(&form)); }
    // A new form, and so two fresh rows, for each test. It is destroyed before the base class
    // removes its exception handler.
    TF_Nota form;
};

TEST_F(DbControlTest, ShowsTheCurrentRecordAndFollowsScrolling)
{
    EXPECT_EQ(form.nr->text(), "100");
    EXPECT_TRUE(form.ativa->isChecked());
    form.q->next();
    EXPECT_EQ(form.nr->text(), "101");
    EXPECT_FALSE(form.ativa->isChecked());
}

// The first key puts the dataset in Edit, but the field keeps its old value until the exit. The
// write comes before onExit, so an exit handler can read the new value from the field.
TEST_F(DbControlTest, TypingEditsTheDatasetAndExitSeesTheFieldAlreadyWritten)
{
    QString seen;
    // Takes the field's value at the moment of the exit; checking it after leave() would not prove
    // the order.
    events(form.nr).onExit = [&](QWidget*) { seen = form.q->field("NR_NOTA").asString(); };
    focus(form.nr);
    // The typed text then replaces "100" instead of being added to it.
    form.nr->selectAll();
    EXPECT_EQ(form.q->state(), DataSetState::Browse);
    typeText(form.nr, "4512");
    EXPECT_EQ(form.q->state(), DataSetState::Edit);
    EXPECT_EQ(form.q->field("NR_NOTA").asString(), "100");   // not yet: the focus is still here
    leave(form.nr);
    EXPECT_EQ(seen, "4512");
    EXPECT_EQ(QApplication::focusWidget(), form.obs);
}

// Leaving the edit writes its text, and the write runs onValidate. When that throws, the exit
// stops there: onExit does not run, the focus stays and the typed text is kept so the user can
// correct it.
TEST_F(DbControlTest, FieldValidationRefusesTheExitAndKeepsTheFocus)
{
    // The field already gives the new value inside onValidate, so the handler sees "0" and not
    // "100".
    form.q->field("NR_NOTA").onValidate = [](plat::db::Field& f) {
        if (f.asString().startsWith(u'0')) throw std::runtime_error("Número inválido");
    };
    bool exitRan = false;
    events(form.nr).onExit = [&](QWidget*) { exitRan = true; };
    focus(form.nr);
    form.nr->selectAll();
    typeText(form.nr, "0");
    leave(form.nr);
    EXPECT_FALSE(exitRan);
    EXPECT_EQ(errors, std::vector<QString>{"Número inválido"});
    EXPECT_EQ(QApplication::focusWidget(), form.nr);
    EXPECT_EQ(form.nr->text(), "0");
}

// A tool button does not take the focus, so no exit has written the edit's text when the click
// handler runs. post() itself has to collect it, or "urgente" would be lost.
TEST_F(DbControlTest, PostFromAToolbarButtonTakesTheFocusedEditsText)
{
    events(form.grava).onClick = [&](QWidget*) { form.q->post(); };
    focus(form.obs);
    typeText(form.obs, "urgente");
    click(form.grava);
    EXPECT_EQ(form.q->state(), DataSetState::Browse);
    EXPECT_EQ(form.q->field("OBS").asString(), "urgente");
    EXPECT_EQ(QApplication::focusWidget(), form.obs);
}

// Setting no active control counts as leaving the edit, so its text is written just as on a Tab.
TEST_F(DbControlTest, ClearingTheActiveControlWritesTheEditsText)
{
    focus(form.obs);
    typeText(form.obs, "frete");
    form.setActiveControl(nullptr);
    EXPECT_EQ(form.q->field("OBS").asString(), "frete");
    EXPECT_EQ(form.activeControl(), nullptr);
}

// Two separate obstacles are tried in turn: a data source that may not start an edit, then a field
// that is read-only.
TEST_F(DbControlTest, KeysAreRefusedWhenTheDatasetCannotEdit)
{
    form.ds->autoEdit = false;
    focus(form.nr);
    typeText(form.nr, "9");
    EXPECT_EQ(form.nr->text(), "100");
    EXPECT_EQ(form.q->state(), DataSetState::Browse);
    form.q->field("NR_NOTA").readOnly = true;
    // Allowed again, so that only the read-only field can refuse the second key.
    form.ds->autoEdit = true;
    typeText(form.nr, "9");
    EXPECT_EQ(form.nr->text(), "100");
}

TEST_F(DbControlTest, MaskedFieldIsEditedWithItsMaskAndKeptWithoutLiterals)
{
    // The mask has places for 14 digits (2+3+3+4+2). The field holds the bare digits, and the
    // dots, slash and dash exist only in the edit: 12345678000190 shows as 12.345.678/0001-90.
    form.q->field("OBS").editMask = "00.000.000/0000-00;0;_";
    form.q->edit();
    form.q->field("OBS").setAsString("12345678000190");
    form.q->post();
    EXPECT_EQ(form.obs->text(), "12.345.678/0001-90");
    focus(form.obs);
    // From the start, the 14 typed digits fall on the 14 places in order.
    form.obs->setCursorPosition(0);
    typeText(form.obs, "98765432000110");
    leave(form.obs);
    EXPECT_EQ(form.q->field("OBS").asString(), "98765432000110");
}

TEST_F(DbControlTest, ComboChoiceEditsTheDatasetAndIsWrittenOnExit)
{
    auto* combo = new DbComboBox(&form);
    combo->addItems({"S", "N"});
    combo->setDataSource(form.ds);
    combo->setDataField("FL_ATIVA");
    EXPECT_EQ(combo->currentText(), "S");
    form.q->next();
    EXPECT_EQ(combo->currentText(), "N");
    EXPECT_EQ(form.q->state(), DataSetState::Browse);   // following the record is no edit
    // The record holds "N" here, so picking "S" is a real change and starts the edit.
    combo->setCurrentIndex(0);
    EXPECT_EQ(form.q->state(), DataSetState::Edit);
    // Writes the choice without having to move the focus away.
    combo->updateRecord();
    EXPECT_EQ(form.q->field("FL_ATIVA").asString(), "S");
    delete combo;
}

TEST_F(DbControlTest, FieldNameCanChangeAtRunTime)
{
    form.obs->setDataField("NR_NOTA");
    EXPECT_EQ(form.obs->text(), "100");
    // A field name the dataset does not have empties the edit and raises no error.
    form.obs->setDataField("SEM_CAMPO");
    EXPECT_EQ(form.obs->text(), "");
}

// The values in sets go to setChecked one after the other; clicks is how many of them should run
// the handler.
struct CheckCase {
    // Becomes the end of the test's name, so it must be unique in the list and made of letters and
    // digits.
    const char* name;
    bool initial;
    std::vector<bool> sets;
    int clicks;
};

class CheckClick : public uitest::ScreenTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckClick, ClickHandlerRunsOnlyWhenTheStateChanges)
{
    const CheckCase& c = GetParam();
    // Both kinds of check box must follow the same rule, so each case runs once with each.
    for (int dataAware = 0; dataAware < 2; ++dataAware) {
        Form form(nullptr, "F_Check");
        QCheckBox* box = dataAware ? static_cast<QCheckBox*>(new DbCheckBox("x", &form))
                                   : static_cast<QCheckBox*>(new CheckBox("x", &form));
        // Set before the handler is attached, so the starting state is not counted.
        box->setChecked(c.initial);
        int clicks = 0;
        events(box).onClick = [&](QWidget*) { ++clicks; };
        for (bool v : c.sets) box->setChecked(v);
        EXPECT_EQ(clicks, c.clicks) << (dataAware ? "data-aware" : "plain");
    }
}

// ChangeAndBack starts unchecked: true changes it (1), the second true does not, false changes it
// again (2).
INSTANTIATE_TEST_SUITE_P(Cases, CheckClick,
                         ::testing::Values(CheckCase{"SameValue", true, {true}, 0},
                                           CheckCase{"Change", false, {true}, 1},
                                           CheckCase{"ChangeAndBack", false, {true, true, false}, 2},
                                           CheckCase{"RepeatedFalse", false, {false, false}, 0}),
                         [](const auto& info) { return std::string(info.param.name); });

// The click handler follows the state, whatever changed it: here a record change runs it too,
// unlike in the radio groups further down.
TEST_F(DbControlTest, CheckBoxClickEditsAndWritesTheValueCheckedOnExit)
{
    int clicks = 0;
    events(form.ativa).onClick = [&](QWidget*) { ++clicks; };
    form.q->next();                        // "N": the state changes, the handler runs
    EXPECT_EQ(clicks, 1);
    form.q->next();                        // stays on the last row: no change, no click
    EXPECT_EQ(clicks, 1);
    focus(form.ativa);
    click(form.ativa);
    EXPECT_TRUE(form.ativa->isChecked());
    EXPECT_EQ(clicks, 2);
    EXPECT_EQ(form.q->state(), DataSetState::Edit);
    // The box writes on exit, and being checked it writes valueChecked.
    leave(form.ativa);
    EXPECT_EQ(form.q->field("FL_ATIVA").asString(), "S");
}

// The list shows DS_CFOP, but what goes into the bound field is CD_CFOP of the chosen row: index 1
// shows "Devolução" and stores "1202".
TEST_F(DbControlTest, LookupComboKeepsTheKeyOfTheChosenListRow)
{
    plat::db::DataSet cfop;
    cfop.addField("CD_CFOP", FieldType::String, 4);
    cfop.addField("DS_CFOP", FieldType::String, 40);
    cfop.openClientOnly();
    for (auto [cd, ds] : {std::pair{"1102", "Compra"}, std::pair{"1202", "Devolução"}}) {
        cfop.append();
        cfop.field("CD_CFOP").setAsString(cd);
        cfop.field("DS_CFOP").setAsString(ds);
        cfop.post();
    }
    plat::db::DataSource listSource;
    listSource.setDataSet(&cfop);
    auto* combo = new DbLookupCombo(&form);
    combo->keyField = "CD_CFOP";
    combo->listField = "DS_CFOP";
    combo->setListSource(&listSource);
    combo->setDataSource(form.ds);
    combo->setDataField("OBS");
    EXPECT_EQ(combo->count(), 2);
    // OBS is still empty and matches no key, so no row is chosen.
    EXPECT_EQ(combo->currentIndex(), -1);
    combo->setCurrentIndex(1);
    EXPECT_EQ(form.q->state(), DataSetState::Edit);
    combo->updateRecord();
    EXPECT_EQ(form.q->field("OBS").asString(), "1202");
    form.q->cancel();
    form.q->field("OBS");
    // The combo is a child of the fixture's form and would outlive listSource and cfop, which end
    // with this function, so it goes first.
    delete combo;
}

} // namespace

namespace {

// A data-aware radio group over the invoice's active flag.
class DbRadioGroupTest : public uitest::ScreenTest {
protected:
    // The handlers are attached before the group is bound, so the value loaded from the first
    // record is logged as well.
    void SetUp() override
    {
        grupo = new DbRadioGroup("Ativa", &form);
        grupo->setItems({"Sim", "Não"});
        grupo->setValues({"S", "N"});
        // Logs the field and not the group, which shows whether the value was written before the
        // click handler ran.
        events(grupo).onClick = [this](QWidget*) { cliques << form.q->field("FL_ATIVA").asString(); };
        events(grupo).onChange = [this](QWidget*) { mudancas << grupo->value(); };
        grupo->setDataSource(form.ds);
        grupo->setDataField("FL_ATIVA");
        ASSERT_TRUE(showAndActivate(&form));
    }
    TF_Nota form;
    DbRadioGroup* grupo = nullptr;
    QStringList cliques, mudancas;
};

// onChange follows the value wherever it comes from, onClick only the user's choice. So the first
// record's "S" is in mudancas but not in cliques.
TEST_F(DbRadioGroupTest, UsersChoiceWritesTheValueBeforeTheClickAndRecordsChangeTheItem)
{
    EXPECT_EQ(grupo->itemIndex(), 0);
    EXPECT_EQ(mudancas, QStringList{"S"});
    grupo->item(1)->click();
    EXPECT_EQ(form.q->state(), DataSetState::Edit);
    EXPECT_EQ(form.q->field("FL_ATIVA").asString(), "N");
    EXPECT_EQ(cliques, QStringList{"N"});
    EXPECT_EQ(mudancas, (QStringList{"S", "N"}));
    // Drops the "N" just written, so the record is "S" again and next() really changes the item.
    form.q->cancel();
    form.q->next();   // a record change moves the item without a click
    EXPECT_EQ(grupo->itemIndex(), 1);
    EXPECT_EQ(cliques.size(), 1);
    form.q->edit();
    form.q->field("FL_ATIVA").setAsString("X");   // no item's value: none chosen
    EXPECT_EQ(grupo->itemIndex(), -1);
}

// The item is clicked as a user would, yet the group returns to the record's value, with no edit
// started and no click reported.
TEST_F(DbRadioGroupTest, ReadOnlyGroupGivesTheChoiceBack)
{
    grupo->readOnly = true;
    grupo->item(1)->click();
    EXPECT_EQ(grupo->itemIndex(), 0);
    EXPECT_EQ(form.q->state(), DataSetState::Browse);
    EXPECT_TRUE(cliques.isEmpty());
}

// A radio group over a numeric code: the record's value shows without a click, a user's choice
// writes the value (putting the dataset in edit) and runs the click handler once.
class DbRadioGroupCodeTest : public uitest::ScreenTest {};

TEST_F(DbRadioGroupCodeTest, RecordValueShowsQuietlyAndAUsersChoiceWritesIt)
{
    Form form(nullptr, "F_Radio");
    auto* q = new plat::db::DataSet(&form);
    q->addField("TIPO", FieldType::Integer);
    q->openClientOnly();
    // 2 is the value of the second item; 7 belongs to none.
    for (int v : {2, 7}) {
        q->append();
        q->field("TIPO").setAsInteger(v);
        q->post();
    }
    q->first();
    auto* ds = new plat::db::DataSource(&form);
    ds->setDataSet(q);
    auto* grupo = new DbRadioGroup("Tipo", &form);
    // The values are text while TIPO is an integer: 2 finds "2" and shows "Dois", and choosing
    // "Onze" stores the number 11.
    grupo->setItems({"Um", "Dois", "Onze"}, {"1", "2", "11"});
    int cliques = 0;
    events(grupo).onClick = [&](QWidget*) { ++cliques; };
    grupo->setDataSource(ds);
    grupo->setDataField("TIPO");
    ASSERT_TRUE(showAndActivate(&form));
    EXPECT_EQ(grupo->itemIndex(), 1);
    q->next();   // 7 is none of the values
    EXPECT_EQ(grupo->itemIndex(), -1);
    EXPECT_EQ(cliques, 0);
    // The cursor is on the record with 7, so that one becomes 11 and the first record keeps its 2.
    grupo->item(2)->click();
    EXPECT_EQ(cliques, 1);
    EXPECT_EQ(q->state(), DataSetState::Edit);
    EXPECT_EQ(q->field("TIPO").asInteger(), 11);
    q->post();
    q->first();
    // Posting and going back to the first record moves the item without adding a click.
    EXPECT_EQ(grupo->itemIndex(), 1);
    EXPECT_EQ(cliques, 1);
}

} // namespace

namespace {

// A memo as the only control that takes the focus, as in a dialog whose buttons never do.
class TF_Observacao : public Form {
public:
    TF_Observacao() : Form(nullptr, "F_Observacao")
    {
        q = new plat::db::DataSet(this);
        q->addField("OBSERVACOES", FieldType::String, 200);
        q->openClientOnly();
        // Posted without values, which gives the memo one blank record to show and edit.
        q->append();
        q->post();
        ds = new plat::db::DataSource(this);
        ds->setDataSet(q);
        memo = new DbMemo(this);
        memo->setDataSource(ds);
        memo->setDataField("OBSERVACOES");
        (new QVBoxLayout(this))->addWidget(memo);
    }
    plat::db::DataSet* q;
    plat::db::DataSource* ds;
    DbMemo* memo;
};

class DbMemoTest : public uitest::ScreenTest {
protected:
    void SetUp() override { ASSERT_TRUE(showAndActivate(&form)); }
    TF_Observacao form;
};

// A Qt text edit takes a Tab that moves no focus as a character to insert. With the memo as the
// only stop, neither Tab nor Shift+Tab may change the text.
TEST_F(DbMemoTest, TabLeavesTheTextAsTypedWithNoOtherControlToMoveTo)
{
    focus(form.memo);
    typeText(form.memo, "Doca 3");
    leave(form.memo);
    EXPECT_EQ(form.memo->toPlainText(), "Doca 3");
    // Qt reports Shift+Tab as its own key, Backtab, so it needs a check of its own.
    pressKey(form.memo, Qt::Key_Backtab, Qt::ShiftModifier);
    EXPECT_EQ(form.memo->toPlainText(), "Doca 3");
}

} // namespace
