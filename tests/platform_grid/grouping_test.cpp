/*
 * Tests how a DataGrid shows its dataset's rows in groups and how a field's get-text handler
 * supplies the cell texts. The grouping cases mostly fill the five default records, build a grid
 * and group it by SITUACAO. They then act through the grid, the dataset or simulated input, and
 * compare the resulting rows with a compact string. Dataset and grid share the current record, so
 * many checks look at both sides after a step. The export is checked by reading the written sheet
 * back. The get-text cases install a handler that reads two fields, and check that showing other
 * rows leaves the current record where it was.
 */
#include <functional>
#include <map>
#include <stdexcept>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QToolButton>
#include <QProcess>
#include <QXmlStreamReader>
#include "GridTestSupport.h"
#include "platform/ui/grid/GridExport.h"

namespace gridtest {
namespace {

// The view's rows in order: group rows as "value(count)" ("+" when expanded), records by name.
QString layout(const DataGrid& g)
{
    // Entries are joined with a bar, so a grid without rows gives an empty string. Each nesting
    // level adds two dots: "..0(1)+" is an open second-level group with value 0 and one record.
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r) {
        const DataSetModel& m = g.model();
        if (m.isGroupRow(r))
            out << QString(m.groupLevel(r) * 2, u'.') + m.groupValue(r).toString()
                       + QStringLiteral("(%1)").arg(m.groupRecordCount(r)) + (m.isExpanded(r) ? "+" : "");
        else if (m.dataSetRow(r) == -1)
            out << "<new>";
        else
            out << g.value(r, "NOME").toString();
    }
    return out.join(u'|');
}

// Gives a view row, not a record number, and -1 when the record is not shown, for example because
// its group is collapsed.
int rowOf(const DataGrid& g, const QString& nome)
{
    for (int r = 0; r < g.rowCount(); ++r)
        if (!g.isGroupRow(r) && g.value(r, "NOME").toString() == nome) return r;
    return -1;
}

// Matches at any nesting level and returns the topmost hit, so with two group levels a value
// repeated under several parents finds only the first of them.
int groupRowOf(const DataGrid& g, const QString& value)
{
    for (int r = 0; r < g.rowCount(); ++r)
        if (g.isGroupRow(r) && g.model().groupValue(r).toString() == value) return r;
    return -1;
}

// Default rows: F: Alfa, Gama; C: Beta, Epsilon; R: Delta. Beta alone has SELECAO 1.
struct LayoutCase {
    // Becomes the suffix of the test's name, so it must be unique and hold only letters, digits
    // and underscores.
    const char* name;
    // Runs once the grid is already grouped by SITUACAO, with the current record's group open.
    std::function<void(DataSet&, DataGrid&)> act;
    const char* layout;
};

class GroupLayouts : public GridTest, public ::testing::WithParamInterface<LayoutCase> {};

// The fixture's mouse and key helpers, for the cases' actions.
struct Ui : GridTest {
    using GridTest::click;
    using GridTest::key;
};

TEST_P(GroupLayouts, ShowGroupRowsAboveTheirRecords)
{
    fillDefault();
    auto g = makeGrid();
    // Grouping happens before the case's action, so every case starts from
    // "C(2)|F(2)+|Alfa|Gama|R(1)".
    g->groupBy(g->columnOf("SITUACAO"));
    GetParam().act(ds, *g);
    EXPECT_EQ(layout(*g), GetParam().layout);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// A click toggles the group. The ASSERT leaves only this function, so after a missing group the
// calling test still runs on, though it is marked as failed.
void clickGroup(DataGrid& g, const char* value)
{
    const int r = groupRowOf(g, value);
    ASSERT_GE(r, 0);
    Ui::click(g, r, 2);
}

INSTANTIATE_TEST_SUITE_P(Cases, GroupLayouts,
    ::testing::Values(
        // Grouping opens the group of the current record (Alfa) only.
        LayoutCase{"CurrentRecordsGroupOpens", [](DataSet&, DataGrid&) {}, "C(2)|F(2)+|Alfa|Gama|R(1)"},
        LayoutCase{"ExpandAll", [](DataSet&, DataGrid& g) { g.expandAll(); },
                   "C(2)+|Beta|Epsilon|F(2)+|Alfa|Gama|R(1)+|Delta"},
        LayoutCase{"CollapseAll", [](DataSet&, DataGrid& g) { g.collapseAll(); }, "C(2)|F(2)|R(1)"},
        LayoutCase{"ClickOpensAndClosesAGroup",
                   [](DataSet&, DataGrid& g) {
                       // C starts closed and opens; F starts open, as it holds the current record,
                       // and closes.
                       clickGroup(g, "C");
                       clickGroup(g, "F");
                   },
                   "C(2)+|Beta|Epsilon|F(2)|R(1)"},
        LayoutCase{"KeysOnAGroupRow",
                   [](DataSet&, DataGrid& g) {
                       // Closes F as well, so that only the keys decide what is open at the end.
                       g.collapseAll();
                       g.view()->setCurrentIndex(g.model().index(groupRowOf(g, "R"), 1));
                       Ui::key(g, Qt::Key_Right);
                       g.view()->setCurrentIndex(g.model().index(groupRowOf(g, "C"), 1));
                       Ui::key(g, Qt::Key_Right);
                       // Right opened C and Left closes it again, while R got only Right and stays
                       // open.
                       Ui::key(g, Qt::Key_Left);
                   },
                   "C(2)|F(2)|R(1)+|Delta"},
        LayoutCase{"SortedInsideGroups",
                   [](DataSet&, DataGrid& g) {
                       // The sort orders records within a group; the groups themselves stay in the
                       // order C, F, R.
                       g.sortBy(g.columnOf("NOME"), SortState::Descending);
                       g.expandAll();
                   },
                   "C(2)+|Epsilon|Beta|F(2)+|Gama|Alfa|R(1)+|Delta"},
        LayoutCase{"TwoLevels",
                   [](DataSet&, DataGrid& g) {
                       // A second groupBy adds an inner level. C splits into 0 with Epsilon and 1
                       // with Beta, while F and R hold only 0.
                       g.groupBy(g.columnOf("SELECAO"));
                       g.expandAll();
                   },
                   "C(2)+|..0(1)+|Epsilon|..1(1)+|Beta|F(2)+|..0(2)+|Alfa|Gama|R(1)+|..0(1)+|Delta"},
        LayoutCase{"InnerColumnMovedOutermost",
                   [](DataSet&, DataGrid& g) {
                       g.groupBy(g.columnOf("SELECAO"));
                       // Grouping again by a column already in use moves it to the given position
                       // instead of adding it twice. Collapsed, only the outer SELECAO groups
                       // show: four records with 0 and Beta with 1.
                       g.groupBy(g.columnOf("SELECAO"), 0);
                       g.collapseAll();
                   },
                   "0(4)|1(1)"},
        LayoutCase{"UngroupGivesThePlainRows",
                   [](DataSet&, DataGrid& g) { g.ungroup(g.columnOf("SITUACAO")); },
                   "Alfa|Beta|Gama|Delta|Epsilon"},
        LayoutCase{"PostMovesARecordToItsNewGroup",
                   [](DataSet& d, DataGrid&) {
                       d.edit();   // Alfa, current and shown, goes from F to R and stays in sight
                       d.field("SITUACAO").setValue("R");
                       d.post();
                   },
                   "C(2)|F(1)+|Gama|R(2)+|Alfa|Delta"},
        LayoutCase{"NewRowComesLast",
                   [](DataSet& d, DataGrid&) { d.append(); }, "C(2)|F(2)+|Alfa|Gama|R(1)|<new>"},
        LayoutCase{"RowsAddedWhileDisabledShowWhenEnabled",
                   [](DataSet& d, DataGrid&) {
                       // Both rows are posted while the grid gets no updates, so it has to rebuild
                       // its groups when the controls are enabled again.
                       d.disableControls();
                       for (const char* nome : {"Zeta", "Eta"}) {
                           d.append();
                           d.field("NOME").setValue(nome);
                           d.field("SITUACAO").setValue("c");   // texts group regardless of case
                           d.post();
                       }
                       // Eta was posted last and is current, so C opens around it and counts four
                       // records. F stays open from before.
                       d.enableControls();
                   },
                   "C(4)+|Beta|Epsilon|Zeta|Eta|F(2)+|Alfa|Gama|R(1)"},
        LayoutCase{"EmptyDataSetHasNoGroups",
                   [](DataSet& d, DataGrid&) {
                       while (!d.isEmpty()) d.remove();
                   },
                   ""}),
    [](const auto& info) { return std::string(info.param.name); });

class GroupingTest : public GridTest {};

TEST_F(GroupingTest, GroupRowsGiveTheirValueCountAndSummaries)
{
    fillDefault();
    auto g = makeGrid();
    // The footer is set directly on the column, and columnsChanged() then tells the grid about it.
    // The same summary kind serves the whole grid and each group.
    g->column(g->columnOf("VALOR")).footer = Summary::Sum;
    g->columnsChanged();
    g->groupBy(g->columnOf("SITUACAO"));
    g->collapseAll();
    ASSERT_EQ(g->rowCount(), 3);
    // Collapsed groups hide rows, not records: the footer still adds every one.
    EXPECT_DOUBLE_EQ(g->model().summary(g->columnOf("VALOR")).toDouble(), 150.75);
    const int valor = g->columnOf("VALOR");
    // C gives 70 and F 40.75, which leaves 40 for R out of the total of 150.75.
    EXPECT_DOUBLE_EQ(g->model().groupSummary(groupRowOf(*g, "C"), valor).toDouble(), 70.0);
    EXPECT_DOUBLE_EQ(g->model().groupSummary(groupRowOf(*g, "F"), valor).toDouble(), 40.75);
    // NOME was given no footer here, so its group summary is null rather than zero.
    EXPECT_TRUE(g->model().groupSummary(groupRowOf(*g, "F"), g->columnOf("NOME")).isNull());
    // On a group row the text is the whole title, made of column title, value, record count and
    // then the summaries.
    const QString title = g->displayText(groupRowOf(*g, "C"), valor);
    EXPECT_TRUE(title.startsWith("Situação: C (2)")) << title.toStdString();
    EXPECT_TRUE(title.contains("Valor: 70")) << title.toStdString();
    // With everything collapsed row 0 is the group row of C, which has no field values of its own.
    EXPECT_TRUE(g->value(0, "NOME").isNull());
}

TEST_F(GroupingTest, GroupRowsAreNeitherEditedNorStyledNorSelectedAsRecords)
{
    fillDefault();
    auto g = makeGrid();
    g->setMultiSelect(true);
    // Counts the handler's calls, because the check inside the handler would pass unnoticed if it
    // never ran.
    int styled = 0;
    g->setCellStyleHandler([&](const CellInfo& c, CellStyle&) {
        ++styled;
        EXPECT_FALSE(c.model.isGroupRow(c.row));
    });
    g->groupBy(g->columnOf("SITUACAO"));
    const int c = groupRowOf(*g, "C");
    const DataSetModel& m = g->model();
    EXPECT_FALSE(m.flags(m.index(c, g->columnOf("NOME"))) & Qt::ItemIsEditable);
    // Both a check box change and a typed text are refused on a group row, and neither attempt may
    // put the dataset into edit state or move it.
    EXPECT_FALSE(g->model().setData(m.index(c, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(g->model().setData(m.index(c, g->columnOf("NOME")), "X", Qt::EditRole));
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.field("NOME").asString(), "Alfa");
    // Rendering the widget makes the grid paint its cells, which is what calls the style handler.
    g->grab();
    EXPECT_GT(styled, 0);
    g->selectAll();
    // Record numbers count from 1. Beta, Delta and Epsilon are in closed groups and are not
    // selected.
    EXPECT_EQ(g->selectedRecords(), (std::vector<int>{1, 3}));   // Alfa and Gama shown, group rows left out
}

TEST_F(GroupingTest, SelectionAndDataSetFollowEachOtherInsideGroups)
{
    fillDefault();
    auto g = makeGrid();
    g->sortBy(g->columnOf("NOME"), SortState::Ascending);
    g->groupBy(g->columnOf("SITUACAO"));
    g->collapseAll();
    EXPECT_EQ(viewRow(*g), groupRowOf(*g, "F"));   // the current record's collapsed group

    ds.locate("NOME", Variant("Delta"));           // its group opens and its row is selected
    ASSERT_GE(rowOf(*g, "Delta"), 0);
    EXPECT_EQ(viewRow(*g), rowOf(*g, "Delta"));
    EXPECT_TRUE(rowSelected(*g, rowOf(*g, "Delta")));

    clickGroup(*g, "C");                           // opening a group does not move the dataset
    EXPECT_EQ(ds.field("NOME").asString(), "Delta");
    click(*g, rowOf(*g, "Epsilon"), 2);
    EXPECT_EQ(ds.field("NOME").asString(), "Epsilon");
    // dataSetRow() counts from 0 and recNo() from 1, hence the subtraction.
    EXPECT_EQ(g->model().dataSetRow(viewRow(*g)), ds.recNo() - 1);

    ds.first();                                    // Alfa, in F, still collapsed
    EXPECT_EQ(viewRow(*g), rowOf(*g, "Alfa"));
    // Moving the dataset opens the group it needs and closes none, so C and R are still open from
    // the earlier steps.
    EXPECT_EQ(layout(*g), "C(2)+|Beta|Epsilon|F(2)+|Alfa|Gama|R(1)+|Delta");

    // Collapsing the current record's group leaves its group row selected, the record current.
    clickGroup(*g, "F");
    EXPECT_EQ(viewRow(*g), groupRowOf(*g, "F"));
    EXPECT_EQ(ds.field("NOME").asString(), "Alfa");
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(GroupingTest, LeavingAnEditedRowPostsItIntoItsNewGroup)
{
    fillDefault();
    auto g = makeGrid();
    g->groupBy(g->columnOf("SITUACAO"));
    g->expandAll();
    DataSetModel& m = g->model();
    // Typing in Alfa's cell, then clicking Delta: the post regroups the rows under the click.
    ASSERT_TRUE(m.setData(m.index(rowOf(*g, "Alfa"), g->columnOf("SITUACAO")), "R", Qt::EditRole));
    // Setting the cell only starts the edit; nothing is posted until the row is left.
    ASSERT_EQ(ds.state(), DataSetState::Edit);
    // Delta is on view row 7 before and after the post, since Alfa leaves F above it and lands in
    // R, again above it. The group row of R, however, moves up from 6 to 5.
    click(*g, rowOf(*g, "Delta"), 2);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.field("NOME").asString(), "Delta");
    EXPECT_EQ(layout(*g), "C(2)+|Beta|Epsilon|F(1)+|Gama|R(2)+|Alfa|Delta");
    EXPECT_EQ(viewRow(*g), rowOf(*g, "Delta"));
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(GroupingTest, DroppingATitleOnTheBoxGroupsAndItsButtonUngroups)
{
    fillDefault();
    auto g = makeGrid();
    g->setGroupByBoxVisible(true);
    QWidget* box = g->findChild<QWidget*>("GroupByBox");
    ASSERT_NE(box, nullptr);
    // Sends the enter and drop events straight to the box, as no real drag takes place. The
    // payload is the column index as decimal text.
    auto drop = [&](int column) {
        QMimeData mime;
        mime.setData("application/x-grid-column", QByteArray::number(column));
        // Near the right edge, so that a second column is dropped after the first one's button and
        // becomes the inner level.
        const QPointF at(box->width() - 2, box->height() / 2);
        QDragEnterEvent enter(at.toPoint(), Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent dropEvent(at, Qt::MoveAction, &mime, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(box, &dropEvent);
        QApplication::processEvents();
    };
    drop(g->columnOf("SITUACAO"));
    drop(g->columnOf("SELECAO"));
    EXPECT_EQ(g->groupColumns(), (std::vector<int>{g->columnOf("SITUACAO"), g->columnOf("SELECAO")}));
    // The box names each button "Group." followed by the field name, which is how the test finds
    // it.
    auto* button = box->findChild<QToolButton*>("Group.SITUACAO");
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->text(), "Situação");
    button->click();
    QApplication::processEvents();
    EXPECT_EQ(g->groupColumns(), (std::vector<int>{g->columnOf("SELECAO")}));
    // Searched for by name again, because the earlier pointer may no longer be valid once the
    // column is ungrouped.
    EXPECT_EQ(box->findChild<QToolButton*>("Group.SITUACAO"), nullptr);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(GroupingTest, ExportWritesEveryRecordWithGroupsExpanded)
{
    fillDefault();
    auto g = makeGrid();
    g->groupBy(g->columnOf("SITUACAO"));
    g->collapseAll();
    QTemporaryDir dir;
    const QString path = dir.filePath("grupos.xlsx");
    const ExportResult r = exportXlsx(*g, path);
    // Counts records only; the three group titles are not included.
    EXPECT_EQ(r.rows, 5);
    EXPECT_EQ(g->rowCount(), 3);   // the view stays collapsed

    QProcess unzip;
    // Option -p writes the archive member to standard output. The test needs the unzip program on
    // the path.
    unzip.start("unzip", {"-p", path, "xl/worksheets/sheet1.xml"});
    unzip.waitForFinished(-1);
    // Cell contents by reference: group titles in column A, codes in B, names in C.
    std::map<QString, QString> cells;
    // Holds the reference of the cell last opened, so that the value or text element found inside
    // it can be filed under that cell.
    QString ref;
    for (QXmlStreamReader x(unzip.readAllStandardOutput()); !x.atEnd();) {
        if (x.readNext() != QXmlStreamReader::StartElement) continue;
        if (x.name() == u"c") ref = x.attributes().value("r").toString();
        else if (x.name() == u"v" || x.name() == u"t") cells[ref] = x.readElementText();
    }
    // Looks the key up first, because operator[] would insert an empty entry for a missing cell.
    auto text = [&](const QString& r) { return cells.count(r) ? cells[r] : QString(); };
    // Titles and records share one run of rows: C in row 2 with its records in 3 and 4, F in 5
    // with 6 and 7, R in 8 with Delta in 9, and nothing in row 10.
    EXPECT_TRUE(text("A2").startsWith("Situação: C (2)"));
    EXPECT_EQ(cells["B3"], "2");
    EXPECT_EQ(text("C3"), "Beta");
    EXPECT_EQ(text("C4"), "Epsilon");
    EXPECT_TRUE(text("A5").startsWith("Situação: F (2)"));
    EXPECT_EQ(text("C6"), "Alfa");
    EXPECT_EQ(text("C7"), "Gama");
    EXPECT_TRUE(text("A8").startsWith("Situação: R (1)"));
    EXPECT_EQ(cells["B9"], "4");
    EXPECT_FALSE(cells.count("A10") || cells.count("B10"));
}

// ---- texts from a field's get-text handler ---------------------------------------------------

class GetTextTest : public GridTest {
protected:
    void SetUp() override
    {
        GridTest::SetUp();
        fillDefault();
        // The handler reads its own field and another one of the same record.
        ds.field("SITUACAO").onGetText = [](Field& f, QString& text, bool) {
            // asString() gives the stored code, so F in Alfa's record becomes "Fechada / Alfa". A
            // code other than F or C, even an empty one, becomes "Outra".
            const QString s = f.asString();
            text = (s == "F" ? "Fechada" : s == "C" ? "Cancelada" : "Outra") + QString(" / ")
                 + f.dataSet().field("NOME").asString();
        };
        ds.afterScroll = [this](DataSet&) { ++scrolls; };
    }
    // Counts every scroll of the dataset, including those a test causes itself, so it must be
    // zeroed before the part being measured.
    int scrolls = 0;
};

TEST_F(GetTextTest, RunsOnEveryShownRowWithoutMovingTheDataSet)
{
    auto g = makeGrid();
    // Beta is made current so that the loop shows rows both before and after the current one.
    ds.setRecNo(2);
    scrolls = 0;
    const int c = g->columnOf("SITUACAO");
    const QStringList expected{"Fechada / Alfa", "Cancelada / Beta", "Fechada / Gama", "Outra / Delta",
                               "Cancelada / Epsilon"};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(g->displayText(r, c), expected[r]) << r;
        // Asked through both the grid and the model, since both must apply the handler.
        EXPECT_EQ(g->model().data(g->model().index(r, c), Qt::DisplayRole).toString(), expected[r]) << r;
    }
    g->grab();
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(scrolls, 0);
    EXPECT_EQ(ds.field("NOME").asString(), "Beta");   // the fields read the current record again
}

TEST_F(GetTextTest, EditedRecordShowsItsBufferAndOthersTheirStoredValues)
{
    auto g = makeGrid();
    ds.setRecNo(3);
    ds.edit();
    ds.field("SITUACAO").setValue("C");
    const int c = g->columnOf("SITUACAO");
    // Record 3 is view row 2 here, as the grid is not grouped. The handler sees the unposted C.
    EXPECT_EQ(g->displayText(2, c), "Cancelada / Gama");
    EXPECT_EQ(g->displayText(0, c), "Fechada / Alfa");
    EXPECT_EQ(ds.field("SITUACAO").displayTextAt(2), "Cancelada / Gama");
    EXPECT_EQ(ds.field("SITUACAO").displayTextAt(4), "Cancelada / Epsilon");
    // displayTextAt() takes a record index from 0; 9 is past the five records and gives an empty
    // text.
    EXPECT_EQ(ds.field("SITUACAO").displayTextAt(9), "");
    ds.cancel();
    ds.insert();   // the row being inserted shows its own empty buffer, the others their records
    const int inserted = g->model().currentRow();
    EXPECT_EQ(g->model().dataSetRow(inserted), -1);
    EXPECT_EQ(g->displayText(inserted, c), "Outra / ");
    // The inserted row stands directly above Gama, which was current when insert() was called.
    EXPECT_EQ(g->displayText(inserted + 1, c), "Fechada / Gama");
}

TEST_F(GetTextTest, GroupedRowsAndExportUseTheHandlerAndAFailingOneLeavesThePlainText)
{
    auto g = makeGrid();
    g->groupBy(g->columnOf("NOME"));
    g->expandAll();
    const int c = g->columnOf("SITUACAO");
    EXPECT_EQ(g->displayText(rowOf(*g, "Delta"), c), "Outra / Delta");
    // recordText() takes a record index, not a view row: index 1 is Beta, although view row 1 is
    // Alfa under its own group title.
    EXPECT_EQ(g->model().recordText(1, c), "Cancelada / Beta");
    // Replaces the handler from SetUp. It throws for Gama alone and never sets a text, so Gama has
    // to fall back to the stored "F".
    ds.field("SITUACAO").onGetText = [](Field& f, QString&, bool) {
        if (f.dataSet().field("NOME").asString() == "Gama") throw std::runtime_error("falhou");
    };
    EXPECT_EQ(g->displayText(rowOf(*g, "Gama"), c), "F");
    EXPECT_EQ(ds.field("NOME").asString(), "Alfa");   // the throw did not leave the fields on Gama
}

} // namespace
} // namespace gridtest
