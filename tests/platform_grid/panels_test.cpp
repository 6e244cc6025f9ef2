/*
 * Connects a Navigator and a ControlGrid to the fixture's dataset through its data source, and
 * checks that both follow the dataset and act on it. The navigator tests click buttons or change
 * the dataset's state, then look at records, dialogs and enabled buttons. The control grid tests
 * move the current record or click a panel, then compare the panels' texts with record numbers.
 * The data source links both directions, so a test may start from either side.
 */
#include <QLabel>
#include <QToolButton>
#include "GridTestSupport.h"
#include "platform/ui/grid/ControlGrid.h"
#include "platform/ui/grid/Navigator.h"

namespace gridtest {
namespace {

// ---- navigator -------------------------------------------------------------------------------

TEST_F(GridTest, NavigatorDeletesWithoutAskingWhenTheScreenSaysSo)
{
    fillDefault();
    Navigator nav;
    nav.setDataSource(&src);
    nav.setVisibleButtons(unsigned(NavButton::Insert) | unsigned(NavButton::Delete));
    // With confirmation off, the delete must leave the dialog records empty, and one of the five
    // records goes.
    nav.confirmDelete = false;
    EXPECT_TRUE(nav.button(NavButton::First)->isHidden());
    EXPECT_FALSE(nav.button(NavButton::Delete)->isHidden());
    ds.setRecNo(2);
    EXPECT_TRUE(nav.click(NavButton::Delete));
    EXPECT_EQ(ds.recordCount(), 4);
    EXPECT_TRUE(dialogs->records().empty());
    EXPECT_TRUE(nav.click(NavButton::Insert));
    EXPECT_EQ(ds.state(), DataSetState::Insert);
}

TEST_F(GridTest, NavigatorAsksBeforeDeletingByDefault)
{
    fillDefault();
    Navigator nav;
    nav.setDataSource(&src);
    // The answer is queued before the click because the question is asked while click() runs.
    dialogs->answer(plat::ui::Result::No, "Excluir");
    nav.click(NavButton::Delete);
    EXPECT_EQ(ds.recordCount(), 5);
    EXPECT_EQ(dialogs->records().size(), 1u);
}

struct NavStateCase {
    const char* name;
    std::function<void(DataSet&)> setup;
    NavButton button;
    bool enabled;
};

class NavigatorButtons : public GridTest, public ::testing::WithParamInterface<NavStateCase> {};

TEST_P(NavigatorButtons, FollowTheDataSetsState)
{
    fillDefault();
    Navigator nav;
    nav.setDataSource(&src);
    GetParam().setup(ds);
    EXPECT_EQ(nav.buttonEnabled(GetParam().button), GetParam().enabled);
}

// The setups that empty the dataset remove record by record until isEmpty(), so they do not depend
// on how many rows the fixture fills.
INSTANTIATE_TEST_SUITE_P(States, NavigatorButtons,
    ::testing::Values(
        NavStateCase{"FirstAtTop", [](DataSet&) {}, NavButton::First, false},
        NavStateCase{"NextAtTop", [](DataSet&) {}, NavButton::Next, true},
        NavStateCase{"NextAtEnd", [](DataSet& d) { d.last(); }, NavButton::Next, false},
        NavStateCase{"PostInBrowse", [](DataSet&) {}, NavButton::Post, false},
        NavStateCase{"PostInEdit", [](DataSet& d) { d.edit(); }, NavButton::Post, true},
        NavStateCase{"EditInEdit", [](DataSet& d) { d.edit(); }, NavButton::Edit, false},
        NavStateCase{"DeleteWhenEmpty", [](DataSet& d) { while (!d.isEmpty()) d.remove(); }, NavButton::Delete, false},
        NavStateCase{"InsertWhenEmpty", [](DataSet& d) { while (!d.isEmpty()) d.remove(); }, NavButton::Insert, true},
        NavStateCase{"AllWhenClosed", [](DataSet& d) { d.close(); }, NavButton::Refresh, false}),
    [](const auto& info) { return std::string(info.param.name); });

// ---- control grid ----------------------------------------------------------------------------

class ControlGridTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        std::vector<Row> rows;
        // IDs run from 1 to 10 in record order, so a panel's text is also its record number.
        for (int i = 1; i <= 10; ++i) rows.push_back({i, "Campo", double(i), "F", 0});
        fill(rows);
        // The label is a child of the panel, which owns it, and fillPanel finds it again by type.
        cg.createPanel = [](QWidget& p) { new QLabel(&p); };
        cg.fillPanel = [this](QWidget& p, int rec, bool current) {
            auto* l = p.findChild<QLabel*>();
            // rec counts from 1 and is 0 for a panel without a record, while valueAt counts from
            // 0, hence rec - 1. Reading this way leaves the current record where it is.
            l->setText(rec ? QString::number(ds.valueAt(rec - 1, ds.field("ID").index()).toInt()) : QString());
            if (current) currentText = l->text();
        };
        // Both callbacks are set before panels or data exist, so they are ready when the panels
        // are made and filled.
        cg.setPanelCount(8);
        cg.setDataSource(&src);
    }
    QString panelText(int i) const { return cg.panel(i)->findChild<QLabel*>()->text(); }
    ControlGrid cg;
    QString currentText;
};

TEST_F(ControlGridTest, PanelsShowConsecutiveRecordsAndFollowTheCurrentOne)
{
    EXPECT_EQ(cg.panelCount(), 8);
    EXPECT_EQ(panelText(0), "1");
    EXPECT_EQ(panelText(7), "8");
    EXPECT_EQ(cg.currentPanel(), 0);
    ds.last();
    // Record 10 lands in the last of eight panels, so the top is 10 - 8 + 1 = 3.
    EXPECT_EQ(cg.topRecord(), 3);
    EXPECT_EQ(cg.currentPanel(), 7);
    EXPECT_EQ(panelText(7), "10");
    EXPECT_EQ(currentText, "10");
    ds.setRecNo(2);
    // Record 2 lies just above the top record 3, so the panels move up by one and it takes the
    // first.
    EXPECT_EQ(cg.topRecord(), 2);
    EXPECT_EQ(cg.currentPanel(), 0);
}

TEST_F(ControlGridTest, ClickingAPanelMakesItsRecordCurrent)
{
    cg.clickPanel(4);
    EXPECT_EQ(ds.recNo(), 5);
    EXPECT_EQ(cg.currentPanel(), 4);
    EXPECT_EQ(currentText, "5");
}

TEST_F(ControlGridTest, PanelsBeyondTheLastRecordAreEmpty)
{
    while (ds.recordCount() > 3) ds.remove();
    // Panels count from 0 and records from 1: panel 2 holds the third and last record, and panel 3
    // reports 0 for none.
    EXPECT_EQ(cg.panelRecord(2), 3);
    EXPECT_EQ(cg.panelRecord(3), 0);
    EXPECT_EQ(panelText(3), "");
    cg.clickPanel(5);   // no record there: nothing moves
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_TRUE(errors.isEmpty());
}

} // namespace
} // namespace gridtest
