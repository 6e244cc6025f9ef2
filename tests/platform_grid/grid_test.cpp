/*
 * Drives a DataGrid offscreen and checks that it and its dataset stay in step in both directions.
 * Most tests fill the shared dataset, build a grid, act on one side through a key, a click, a
 * model write or a dataset call, and then compare the view's row, the dataset's record number and
 * state, and the reported errors. Record numbers count from 1 and view rows from 0, so in an
 * unsorted grid they differ by one. The last part replaces the shared dataset with queries that
 * read only their first rows when opened, and checks when and how the grid gets the rest.
 */
#include <functional>
#include <QElapsedTimer>
#include <QHeaderView>
#include <QImage>
#include <QPlainTextEdit>
#include "GridTestSupport.h"
#include "engine/connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"

namespace gridtest {
namespace {

// ---- current row both ways -------------------------------------------------------------------

struct MoveCase {
    const char* name;
    std::function<void(DataSet&)> move;
    // The record number expected after the move, counted from 1.
    int recNo;
};

class SelectionFollowsDataSet : public GridTest, public ::testing::WithParamInterface<MoveCase> {};

TEST_P(SelectionFollowsDataSet, ViewSelectsTheCurrentRecord)
{
    fillDefault();
    auto g = makeGrid();
    // Only the dataset is moved, so the view can reach the right row only by being told through
    // the data source. The single selected row checked below shows that the old selection was
    // dropped.
    GetParam().move(ds);
    ASSERT_EQ(ds.recNo(), GetParam().recNo);
    EXPECT_EQ(viewRow(*g), GetParam().recNo - 1);
    EXPECT_TRUE(rowSelected(*g, GetParam().recNo - 1));
    EXPECT_EQ(g->view()->selectionModel()->selectedRows().size(), 1);
}

// DeleteLast removes record 5, which leaves record 4 current. LastThenFirst moves away before it
// comes back, because record 1 is already current after the fill and first() alone would prove
// nothing.
INSTANTIATE_TEST_SUITE_P(Moves, SelectionFollowsDataSet,
    ::testing::Values(MoveCase{"Last", [](DataSet& d) { d.last(); }, 5},
                      MoveCase{"LastThenFirst", [](DataSet& d) { d.last(); d.first(); }, 1},
                      MoveCase{"RecNo", [](DataSet& d) { d.setRecNo(3); }, 3},
                      MoveCase{"NextTwice", [](DataSet& d) { d.next(); d.next(); }, 3},
                      MoveCase{"Locate", [](DataSet& d) { d.locate("NOME", Variant("Delta")); }, 4},
                      MoveCase{"DeleteLast", [](DataSet& d) { d.last(); d.remove(); }, 4}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridTest, ClickingARowMovesTheDataSet)
{
    fillDefault();
    auto g = makeGrid();
    click(*g, 3, 2);
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_EQ(ds.field("NOME").asString(), "Delta");
    click(*g, 0, 1);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(GridTest, SortedViewMapsRowsToTheirRecords)
{
    fillDefault();
    auto g = makeGrid();
    g->sortBy(g->columnOf("NOME"), SortState::Descending);   // Gama, Epsilon, Delta, Beta, Alfa
    EXPECT_EQ(g->value(0, "NOME").toString(), "Gama");
    EXPECT_EQ(g->value(4, "NOME").toString(), "Alfa");
    // View row 1 holds Epsilon, which is record 5. Taking the clicked row as a record number would
    // land on Beta instead.
    click(*g, 1, 2);
    EXPECT_EQ(ds.field("NOME").asString(), "Epsilon");
    ds.first();   // Alfa, last in the view
    EXPECT_EQ(viewRow(*g), 4);
    ds.edit();                // Alfa becomes Zulu: first in the view now, and still current
    ds.field("NOME").setValue("Zulu");
    ds.post();
    EXPECT_EQ(g->value(0, "NOME").toString(), "Zulu");
    EXPECT_EQ(viewRow(*g), 0);
    ds.last();
    EXPECT_EQ(viewRow(*g), 2);   // Epsilon, after Zulu and Gama
    // Without a sort the view returns to the dataset's order, so the current record, Epsilon, goes
    // from row 2 to row 4 while the dataset stays where it is.
    g->sortBy(g->columnOf("NOME"), SortState::None);
    EXPECT_EQ(viewRow(*g), 4);
    ds.first();
    EXPECT_EQ(viewRow(*g), 0);
}

TEST_F(GridTest, LeavingAnEditedRowPostsIt)
{
    fillDefault();
    auto g = makeGrid();
    const QModelIndex nome = g->model().index(1, g->columnOf("NOME"));
    click(*g, 1, 2);
    // Writing a cell puts the dataset in Edit state and leaves it there; the post comes only when
    // the click below moves to another row.
    ASSERT_TRUE(g->model().setData(nome, "Beta 2", Qt::EditRole));
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    click(*g, 2, 2);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(g->value(1, "NOME").toString(), "Beta 2");
}

TEST_F(GridTest, RefusedPostKeepsTheViewOnTheEditedRecord)
{
    fillDefault();
    auto g = makeGrid();
    // The abort happens inside the post that leaving the row triggers. The move to row 3 must then
    // be given up as a whole: the dataset stays in Edit on record 2 and the view's current row is
    // 1, not the clicked one.
    ds.beforePost = [](DataSet&) { abortSilently(); };
    click(*g, 1, 2);
    ASSERT_TRUE(g->model().setData(g->model().index(1, g->columnOf("NOME")), "X", Qt::EditRole));
    click(*g, 3, 2);
    EXPECT_EQ(ds.state(), DataSetState::Edit);
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_EQ(viewRow(*g), 1);
    EXPECT_TRUE(errors.isEmpty());   // a silent abort says nothing
}

TEST_F(GridTest, DisabledControlsHoldTheGridUntilEnabled)
{
    fillDefault();
    auto g = makeGrid();
    ds.disableControls();
    ds.last();
    ds.append();
    ds.field("ID").setValue(6);
    ds.field("NOME").setValue("Zeta");
    ds.post();
    // The dataset already has six records and stands on the last, but the grid keeps its five rows
    // and its old current row until enableControls lets both changes through.
    EXPECT_EQ(g->rowCount(), 5);
    EXPECT_EQ(viewRow(*g), 0);
    ds.enableControls();
    EXPECT_EQ(g->rowCount(), 6);
    EXPECT_EQ(viewRow(*g), 5);
    EXPECT_EQ(g->displayText(5, g->columnOf("NOME")), "Zeta");
}

TEST_F(GridTest, DetachedSourceEmptiesTheGridAndReattachingRestoresIt)
{
    fillDefault();
    auto g = makeGrid(false);   // every field, as no column is declared
    EXPECT_EQ(g->columnCount(), ds.fieldCount());
    g->setDataSource(nullptr);
    EXPECT_EQ(g->rowCount(), 0);
    g->setDataSource(&src);
    EXPECT_EQ(g->rowCount(), 5);

    DataSet other;
    other.addField("CODIGO", FieldType::Integer);
    other.openClientOnly();
    other.append();
    other.field("CODIGO").setValue(7);
    other.post();
    // No column was declared, so the columns follow the dataset: they are rebuilt from the single
    // field of other.
    src.setDataSet(&other);
    EXPECT_EQ(g->columnCount(), 1);
    EXPECT_EQ(g->rowCount(), 1);
    EXPECT_EQ(g->value(0, 0).toInt(), 7);
    // other is a local and is destroyed before src, so src has to let go of it before the test
    // ends.
    src.setDataSet(nullptr);
    EXPECT_EQ(g->rowCount(), 0);
    // A closed dataset counts as empty: attaching it again must give no rows, although it had five
    // before.
    ds.close();
    src.setDataSet(&ds);
    EXPECT_EQ(g->rowCount(), 0);
}

// Linking a source lays the rows out once; linking the same source again lays them out anew.
TEST_F(GridTest, LinkingASourceLaysTheRowsOutOnce)
{
    fillDefault();
    DataGrid g;
    // Counts the model's resets, the signal that the rows were laid out from scratch; more than
    // one for a single link would mean repeated work.
    int resets = 0;
    QObject::connect(&g.model(), &QAbstractItemModel::modelReset, [&] { ++resets; });
    g.setDataSource(&src);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(g.rowCount(), 5);
    ds.disableControls();
    ds.last();
    ds.append();
    ds.field("ID").setValue(6);
    ds.post();
    ds.enableControls();
    // Enabling the controls may have reset the model as well, so the count starts again here and
    // covers only the second link.
    resets = 0;
    g.setDataSource(&src);
    EXPECT_EQ(resets, 1);
    EXPECT_EQ(g.rowCount(), 6);
    // The appended record stayed current while the source was linked again, so the view must stand
    // on row 5 and not fall back to the top.
    EXPECT_EQ(g.currentRow(), 5);
}

// ---- check boxes -----------------------------------------------------------------------------

struct CheckCase {
    // The view row, counted from 0, then the value of SELECAO before and after the key.
    int row;
    int before;
    int after;
};

class CheckBoxPostsAtOnce : public GridTest, public ::testing::WithParamInterface<CheckCase> {};

TEST_P(CheckBoxPostsAtOnce, SpaceTogglesAndPosts)
{
    fillDefault();
    ds.cachedUpdates = true;   // the marks stay in the client
    auto g = makeGrid();
    const CheckCase c = GetParam();
    ASSERT_EQ(g->value(c.row, "SELECAO").toInt(), c.before);
    // NoUpdate moves the current cell without touching the selection, so the space key acts on the
    // check box in column 0 of the row under test.
    g->view()->selectionModel()->setCurrentIndex(g->model().index(c.row, 0), QItemSelectionModel::NoUpdate);
    key(*g, Qt::Key_Space);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.recNo(), c.row + 1);
    EXPECT_EQ(ds.field("SELECAO").asInteger(), c.after);
    // With cached updates a posted change is kept as pending, so Modified shows that the mark was
    // really posted and not just displayed.
    EXPECT_EQ(ds.updateStatus(), UpdateStatus::Modified);
    EXPECT_EQ(g->model().data(g->model().index(c.row, 0), Qt::CheckStateRole).toInt(),
              c.after ? Qt::Checked : Qt::Unchecked);
}

// Covers setting a mark on the row that is already current, clearing the mark Beta starts with,
// and setting one on the last row.
INSTANTIATE_TEST_SUITE_P(Rows, CheckBoxPostsAtOnce,
    ::testing::Values(CheckCase{0, 0, 1}, CheckCase{1, 1, 0}, CheckCase{4, 0, 1}));

TEST_F(GridTest, CheckBoxOnAnotherRowMovesThereFirst)
{
    fillDefault();
    auto g = makeGrid();
    // Record 1 is current when row 3 is ticked. The dataset has to move to record 4 before it
    // edits, or the mark would be written to Alfa.
    ASSERT_TRUE(g->model().setData(g->model().index(3, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(ds.recNo(), 4);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.field("SELECAO").asInteger(), 1);
}

TEST_F(GridTest, ReadOnlyGridRefusesCheckBoxesAndEdits)
{
    fillDefault();
    auto g = makeGrid();
    g->setReadOnly(true);
    EXPECT_FALSE(g->model().flags(g->model().index(0, 0)) & Qt::ItemIsUserCheckable);
    EXPECT_FALSE(g->model().setData(g->model().index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_FALSE(g->model().setData(g->model().index(0, 2), "X", Qt::EditRole));
    // The insert key has to be refused as well: the dataset stays in Browse and no new row is
    // started.
    key(*g, Qt::Key_Insert);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.field("SELECAO").asInteger(), 0);
    g->setReadOnly(false);
    EXPECT_TRUE(g->model().flags(g->model().index(0, 0)) & Qt::ItemIsUserCheckable);
}

TEST_F(GridTest, FailedCheckBoxPostLeavesTheRecordAsItWas)
{
    fillDefault();
    auto g = makeGrid();
    // Unlike a silent abort, this exception carries a message. The model must catch it, cancel the
    // edit so that the record returns to 0 and Browse, return false, and let the message reach the
    // handler exactly once.
    ds.beforePost = [](DataSet&) { throw DatabaseError("recusado"); };
    EXPECT_FALSE(g->model().setData(g->model().index(0, 0), Qt::Checked, Qt::CheckStateRole));
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.field("SELECAO").asInteger(), 0);
    ASSERT_EQ(errors.size(), 1);
    EXPECT_EQ(errors[0], "recusado");
}

// ---- custom drawing --------------------------------------------------------------------------

QColor pixelOf(DataGrid& g, int row, int column)
{
    QTableView* v = g.view();
    const QRect r = v->visualRect(v->model()->index(row, column));
    const QImage img = v->viewport()->grab().toImage();
    // Samples the painted cell 4 pixels in from its right edge at half height, away from where a
    // short left-aligned name is drawn, so the colour read is the background.
    return img.pixelColor(r.right() - 4, r.center().y());
}

TEST_F(GridTest, CustomDrawColoursRowsByFieldValue)
{
    fillDefault();
    auto g = makeGrid();
    const QColor red(220, 30, 30), blue(20, 40, 200), white(255, 255, 255);
    // Sets red only for rows whose status is C but the selection colours for every row, so the
    // test can tell which of the two wins on a cancelled row that is also current.
    g->setCellStyleHandler([&](const CellInfo& cell, CellStyle& s) {
        if (cell.value("SITUACAO").toString() == "C") s.background = red;
        s.selectedBackground = blue;
        s.selectedText = white;
    });
    const int nome = g->columnOf("NOME");
    // Rows 2 and 5 are cancelled; the current row (1) shows the selection colour instead.
    for (int row = 0; row < 5; ++row) {
        const bool cancelled = g->value(row, "SITUACAO").toString() == "C";
        // The model reports the handler's background without regard to selection; only the
        // painting further down swaps in the selection colour.
        EXPECT_EQ(g->model().data(g->model().index(row, nome), Qt::BackgroundRole).value<QColor>() == red, cancelled)
            << row;
    }
    g->view()->clearFocus();
    EXPECT_EQ(pixelOf(*g, 1, nome), red);
    EXPECT_EQ(pixelOf(*g, 4, nome), red);
    EXPECT_NE(pixelOf(*g, 2, nome), red);
    EXPECT_EQ(pixelOf(*g, 0, nome), blue);
    // Row 1 is cancelled and was red until now. Once it is current the selection colour covers the
    // red, and row 0 loses its blue.
    click(*g, 1, nome);
    EXPECT_EQ(pixelOf(*g, 1, nome), blue);
    EXPECT_NE(pixelOf(*g, 0, nome), blue);
}

TEST_F(GridTest, FailingDrawHandlerLeavesTheDefaultStyle)
{
    fillDefault();
    auto g = makeGrid();
    // The handler is called while cells are being drawn, so an exception from it is swallowed: the
    // cell falls back to its default style, the paint goes on, and nothing is reported.
    g->setCellStyleHandler([](const CellInfo&, CellStyle&) { throw DatabaseError("boom"); });
    EXPECT_FALSE(g->model().data(g->model().index(0, 2), Qt::BackgroundRole).isValid());
    g->view()->viewport()->grab();
    EXPECT_TRUE(errors.isEmpty());
}

// ---- footer ----------------------------------------------------------------------------------

TEST_F(GridTest, FooterSumFollowsEdits)
{
    fillDefault();   // 10,5 + 20 + 30,25 + 40 + 50 = 150,75
    auto g = makeGrid();
    const int valor = g->columnOf("VALOR");
    g->column(valor).footer = Summary::Sum;
    g->column(valor).footerFormat = "Total:,0.00";
    g->columnsChanged();
    g->setFooterVisible(true);
    EXPECT_EQ(g->footerText(valor), "Total:150,75");

    ds.edit();                                   // typed, not yet posted
    // The sum has to include the value typed but not yet posted: 150.75 - 10.5 + 1000.5 = 1140.75.
    // The cancel then brings back 150.75.
    ds.field("VALOR").setValue(1000.5);
    EXPECT_EQ(g->footerText(valor), "Total:1.140,75");
    ds.cancel();
    EXPECT_EQ(g->footerText(valor), "Total:150,75");

    ds.setRecNo(2);
    // Beta goes from 20 to 25, so the sum rises by 5 to 155.75. Removing that record afterwards
    // takes off 25 and leaves 130.75.
    ASSERT_TRUE(g->model().setData(g->model().index(1, valor), "25", Qt::EditRole));
    ds.post();
    EXPECT_EQ(g->footerText(valor), "Total:155,75");
    ds.remove();
    EXPECT_EQ(g->footerText(valor), "Total:130,75");
    ds.append();
    ds.field("VALOR").setValue(0.25);
    // The new row counts as soon as it has a value, 130.75 + 0.25 = 131, and posting it must not
    // add it a second time.
    EXPECT_EQ(g->footerText(valor), "Total:131,00");
    ds.post();
    EXPECT_EQ(g->footerText(valor), "Total:131,00");
    g->view()->viewport()->grab();   // the footer bar paints without touching the model's rows
}

struct SummaryCase {
    Summary kind;
    const char* field;
    // When empty, the result is shown with the field's own default text.
    const char* format;
    const char* text;
};

class FooterSummaries : public GridTest, public ::testing::WithParamInterface<SummaryCase> {};

TEST_P(FooterSummaries, ComputeOverEveryRow)
{
    fill({{1, "Alfa", 10.5, "F", 0}, {2, "Beta", 20, "C", 1}, {3, "Gama", 30.25, "F", 0}});
    ds.first();
    ds.edit();
    ds.field("VALOR").clear();    // a null value counts for nothing
    ds.post();
    auto g = makeGrid();
    const int c = g->columnOf(GetParam().field);
    g->column(c).footer = GetParam().kind;
    g->column(c).footerFormat = GetParam().format;
    g->columnsChanged();
    EXPECT_EQ(g->footerText(c), GetParam().text);
}

// With Alfa's value cleared, 20 and 30.25 remain: the sum is 50.25, the count 2 and the average
// 50.25 / 2 = 25.125. Counting ID still gives 3, since no ID is null. Min and Max also work on
// dates and texts, and the earliest date is the one fill gave to id 1.
INSTANTIATE_TEST_SUITE_P(Kinds, FooterSummaries,
    ::testing::Values(SummaryCase{Summary::Sum, "VALOR", "", "50,25"},
                      SummaryCase{Summary::Count, "VALOR", "", "2"},
                      SummaryCase{Summary::Count, "ID", ",0 registros", "3 registros"},
                      SummaryCase{Summary::Average, "VALOR", "0.000", "25,125"},
                      SummaryCase{Summary::Min, "VALOR", "", "20"},
                      SummaryCase{Summary::Max, "NOME", "", "Gama"},
                      SummaryCase{Summary::Min, "DATA", "", "02/03/2024"}));

// ---- keys, editing, events -------------------------------------------------------------------

TEST_F(GridTest, DownOnTheLastRowAppendsOneNewRow)
{
    fillDefault();
    auto g = makeGrid();
    // The down key appends only from the last row, so the dataset is moved there first.
    ds.last();
    key(*g, Qt::Key_Down);
    EXPECT_EQ(ds.state(), DataSetState::Insert);
    EXPECT_EQ(g->rowCount(), 6);
    EXPECT_EQ(viewRow(*g), 5);
    key(*g, Qt::Key_Down);            // an untouched new row is not followed by another
    EXPECT_EQ(g->rowCount(), 6);
    key(*g, Qt::Key_Up);              // leaving it untouched drops it
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(g->rowCount(), 5);
    EXPECT_EQ(ds.recNo(), 5);
    EXPECT_EQ(viewRow(*g), 4);
}

TEST_F(GridTest, TypedNewRowIsPostedWhenLeft)
{
    fillDefault();
    auto g = makeGrid();
    ds.last();
    key(*g, Qt::Key_Down);
    const int nome = g->columnOf("NOME");
    // Typing into the new row makes it worth keeping: leaving it now posts it, whereas an
    // untouched new row is dropped.
    ASSERT_TRUE(g->model().setData(g->model().index(5, nome), "Novo", Qt::EditRole));
    EXPECT_EQ(g->displayText(5, nome), "Novo");
    click(*g, 0, nome);
    EXPECT_EQ(ds.state(), DataSetState::Browse);
    EXPECT_EQ(ds.recordCount(), 6);
    // The click on row 0 must both post the sixth record and complete the move to the first.
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(g->value(5, "NOME").toString(), "Novo");
}

struct KeyCase {
    const char* name;
    bool allowInsert;
    bool allowDelete;
    int key;
    Qt::KeyboardModifiers mods;
    // Counted from the five default rows: an accepted insert gives 6, an accepted delete 4 and a
    // refusal leaves 5.
    int rowsAfter;
    DataSetState state;
};

class GridKeys : public GridTest, public ::testing::WithParamInterface<KeyCase> {};

TEST_P(GridKeys, InsertAndDeleteFollowTheScreensFlags)
{
    fillDefault();
    auto g = makeGrid();
    g->allowInsert = GetParam().allowInsert;
    g->allowDelete = GetParam().allowDelete;
    // Confirmation is off, so an allowed delete happens without a question; the check at the end
    // that no dialog was recorded depends on it.
    g->confirmDelete = false;
    ds.setRecNo(3);
    key(*g, GetParam().key, GetParam().mods);
    EXPECT_EQ(g->rowCount(), GetParam().rowsAfter);
    EXPECT_EQ(ds.state(), GetParam().state);
    EXPECT_TRUE(dialogs->records().empty());
}

INSTANTIATE_TEST_SUITE_P(Flags, GridKeys,
    ::testing::Values(KeyCase{"InsertAllowed", true, true, Qt::Key_Insert, Qt::NoModifier, 6, DataSetState::Insert},
                      KeyCase{"InsertRefused", false, true, Qt::Key_Insert, Qt::NoModifier, 5, DataSetState::Browse},
                      KeyCase{"DeleteAllowed", true, true, Qt::Key_Delete, Qt::ControlModifier, 4, DataSetState::Browse},
                      KeyCase{"DeleteRefused", true, false, Qt::Key_Delete, Qt::ControlModifier, 5, DataSetState::Browse}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridTest, InsertedRowShowsAtTheCurrentPosition)
{
    fillDefault();
    auto g = makeGrid();
    ds.setRecNo(3);
    // insert opens the new row in front of the current record: it takes view row 2 and pushes Gama
    // down to row 3, and it keeps that place after the post.
    ds.insert();
    EXPECT_EQ(viewRow(*g), 2);
    EXPECT_EQ(g->value(3, "NOME").toString(), "Gama");
    ds.field("NOME").setValue("Meio");
    EXPECT_EQ(g->value(2, "NOME").toString(), "Meio");
    ds.post();
    EXPECT_EQ(ds.recNo(), 3);
    EXPECT_EQ(g->value(2, "NOME").toString(), "Meio");
    EXPECT_EQ(viewRow(*g), 2);
}

TEST_F(GridTest, DeleteAsksWhenConfirmationIsOn)
{
    fillDefault();
    auto g = makeGrid();
    // The answer has to be in place before the key is sent, because the question is asked and
    // answered while the key event is still being handled.
    dialogs->answer(plat::ui::Result::No, "Excluir");
    key(*g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(g->rowCount(), 5);
    dialogs->answer(plat::ui::Result::Yes, "Excluir");
    key(*g, Qt::Key_Delete, Qt::ControlModifier);
    EXPECT_EQ(g->rowCount(), 4);
    // One dialog for the refused delete and one for the accepted one, so each key press asked
    // exactly once.
    EXPECT_EQ(dialogs->records().size(), 2u);
}

TEST_F(GridTest, TitleClickGivesTheColumnAndTogglesTheSort)
{
    fillDefault();
    auto g = makeGrid();
    g->sortOnTitleClick = true;
    QStringList clicked;
    // Runs besides the built-in sorting and does not replace it: both clicks must be recorded and
    // both must change the sort.
    g->onTitleClick = [&](DataGrid& grid, int c) { clicked << grid.column(c).fieldName; };
    const int nome = g->columnOf("NOME");
    // Emitting the header's signal directly stands in for a mouse click on the title and needs no
    // header geometry.
    emit g->view()->horizontalHeader()->sectionClicked(nome);
    EXPECT_EQ(g->sortState(nome), SortState::Ascending);
    EXPECT_EQ(g->value(0, "NOME").toString(), "Alfa");
    emit g->view()->horizontalHeader()->sectionClicked(nome);
    EXPECT_EQ(g->sortState(nome), SortState::Descending);
    EXPECT_EQ(g->value(0, "NOME").toString(), "Gama");
    EXPECT_EQ(clicked, QStringList({"NOME", "NOME"}));
}

TEST_F(GridTest, ColumnExitNamesTheColumnLeftAndMayRefuse)
{
    fillDefault();
    auto g = makeGrid();
    std::vector<int> left;
    bool refuse = false;
    g->onColumnExit = [&](DataGrid&, int c) {
        left.push_back(c);
        if (refuse) abortSilently();
    };
    // This first call leaves whichever column was selected at the start, so left[0] is not
    // checked. The next call leaves column 2, which is left[1], and the refused click tries to
    // leave column 3, which is left[2].
    g->setSelectedColumn(2);
    g->setSelectedColumn(3);
    EXPECT_EQ(g->selectedColumn(), 3);
    refuse = true;
    click(*g, 2, 4);
    EXPECT_EQ(ds.recNo(), 1);   // the refused exit does not move the record either
    EXPECT_EQ(g->selectedColumn(), 3);
    // At least three and not exactly three, so a refused click may ask the handler more than once.
    ASSERT_GE(left.size(), 3u);
    EXPECT_EQ(left[1], 2);
    EXPECT_EQ(left[2], 3);
}

TEST_F(GridTest, MultiSelectionMarksRecordsWhileTheDataSetMoves)
{
    fillDefault();
    auto g = makeGrid();
    g->setMultiSelect(true);
    g->selectAll();
    EXPECT_EQ(g->selectedRecords(), std::vector<int>({1, 2, 3, 4, 5}));
    // With multiple selection on, moving the dataset changes only the current row. The five marks
    // must survive, although a single-selection grid would reselect just the new row.
    ds.setRecNo(4);
    EXPECT_EQ(g->selectedRecords().size(), 5u);
    EXPECT_EQ(viewRow(*g), 3);
    g->clearSelection();
    EXPECT_TRUE(g->selectedRecords().empty());
}

TEST_F(GridTest, MarksStayOnTheirRecordsWhenAPostReordersASortedGrid)
{
    fillDefault();
    auto g = makeGrid();
    g->setMultiSelect(true);
    g->sortBy(g->columnOf("NOME"), SortState::Ascending);   // Alfa, Beta, Delta, Epsilon, Gama
    auto* sel = g->view()->selectionModel();
    for (int row : {1, 3})   // Beta (record 2) and Epsilon (record 5)
        sel->select(g->model().index(row, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    // Renaming record 1 reorders the view to Beta, Delta, Epsilon, Gama, Omega. The marks belong
    // to records 2 and 5, so they have to move from rows 1 and 3 to rows 0 and 2; marks held by
    // row number would end up on Delta and Gama.
    ds.first();
    ds.edit();
    ds.field("NOME").setValue("Omega");                       // Alfa moves to the end
    ds.post();
    EXPECT_EQ(g->value(4, "NOME").toString(), "Omega");
    EXPECT_EQ(g->selectedRecords(), std::vector<int>({2, 5}));
    EXPECT_TRUE(rowSelected(*g, 0));   // Beta, now first
    EXPECT_TRUE(rowSelected(*g, 2));   // Epsilon, now third
    EXPECT_EQ(viewRow(*g), 4);
}

struct EditableCase {
    bool columnReadOnly;
    bool fieldReadOnly;
    bool gridReadOnly;
    bool editable;
};

class CellEditing : public GridTest, public ::testing::WithParamInterface<EditableCase> {};

TEST_P(CellEditing, EveryReadOnlyLevelRefusesTheEdit)
{
    fillDefault();
    auto g = makeGrid();
    const int nome = g->columnOf("NOME");
    g->column(nome).readOnly = GetParam().columnReadOnly;
    // Has to follow a change made through column(), so that the grid takes up the new read-only
    // setting.
    g->columnsChanged();
    ds.field("NOME").readOnly = GetParam().fieldReadOnly;
    g->setReadOnly(GetParam().gridReadOnly);
    const QModelIndex i = g->model().index(2, nome);
    EXPECT_EQ(bool(g->model().flags(i) & Qt::ItemIsEditable), GetParam().editable);
    EXPECT_EQ(g->model().setData(i, "Novo", Qt::EditRole), GetParam().editable);
    // An accepted text edit leaves the dataset in Edit, unlike a check box, which posts at once. A
    // refused one must not even start the edit.
    EXPECT_EQ(ds.state(), GetParam().editable ? DataSetState::Edit : DataSetState::Browse);
    EXPECT_EQ(g->value(2, "NOME").toString(), GetParam().editable ? "Novo" : "Gama");
}

// The first case has no level set and is the only editable one; each of the others sets a single
// level, which shows that any one of them is enough to refuse.
INSTANTIATE_TEST_SUITE_P(Levels, CellEditing,
    ::testing::Values(EditableCase{false, false, false, true}, EditableCase{true, false, false, false},
                      EditableCase{false, true, false, false}, EditableCase{false, false, true, false}));

TEST_F(GridTest, HiddenColumnsCaptionsAndFormats)
{
    fillDefault();
    ds.field("VALOR").displayFormat = "###,###,##0.00";
    auto g = makeGrid();
    // A hidden column keeps its index, so columnOf and the column numbers of its neighbours still
    // hold afterwards.
    g->setColumnVisible(g->columnOf("ID"), false);
    EXPECT_TRUE(g->view()->isColumnHidden(g->columnOf("ID")));
    EXPECT_EQ(g->model().headerData(g->columnOf("NOME"), Qt::Horizontal, Qt::DisplayRole).toString(), "Nome");
    EXPECT_EQ(g->displayText(4, g->columnOf("VALOR")), "50,00");
    EXPECT_EQ(g->displayText(0, g->columnOf("DATA")), "02/03/2024");
    EXPECT_EQ(g->displayText(0, 0), "");   // a check box shows no text
    const auto align = g->model().data(g->model().index(0, g->columnOf("VALOR")), Qt::TextAlignmentRole)
                           .value<Qt::Alignment>();
    EXPECT_TRUE(align & Qt::AlignRight);
    g->column(g->columnOf("NOME")).headerAlignment = Alignment::Center;
    g->columnsChanged();
    EXPECT_TRUE(g->model().headerData(g->columnOf("NOME"), Qt::Horizontal, Qt::TextAlignmentRole)
                    .value<Qt::Alignment>() & Qt::AlignHCenter);
}

TEST_F(GridTest, MemoColumnsEditInAPopup)
{
    fillDefault();
    auto g = makeGrid();
    // The shared grid has no column for the memo field, so one is added here, after the grid has
    // been shown.
    const int obs = g->addColumn("OBS", "Obs", 80);
    g->view()->setCurrentIndex(g->model().index(0, obs));
    g->view()->edit(g->model().index(0, obs));
    // The editor is looked up by its object name, which the grid has to set for this test to find
    // it.
    auto* memo = g->view()->findChild<QPlainTextEdit*>("MemoPopup");
    ASSERT_NE(memo, nullptr);
    EXPECT_GE(memo->height(), 120);
    memo->setPlainText("linha 1\nlinha 2");
    // Emits the delegate's signal as if the user had finished editing, and the view then writes
    // the text through the model into the field. The record is not posted, so the field is read
    // straight from the dataset.
    emit g->view()->itemDelegate()->commitData(memo);
    EXPECT_EQ(ds.field("OBS").asString(), "linha 1\nlinha 2");
}

TEST_F(GridTest, GroupBoxAndBandsAreShownOnRequest)
{
    fillDefault();
    auto g = makeGrid();
    EXPECT_FALSE(g->groupByBoxVisible());
    g->setGroupByBoxVisible(true);
    EXPECT_TRUE(g->groupByBoxVisible());
    const int band = g->addBand("Documento");
    g->column(g->columnOf("ID")).band = band;
    g->column(g->columnOf("NOME")).band = band;
    g->columnsChanged();
    // Nothing is grouped here, so this has no group to open and the five rows must still be there
    // at the end.
    g->expandAll();
    EXPECT_EQ(g->bandCaption(band), "Documento");
    // Forces a full paint with the group box and the bands in place.
    g->grab();
    EXPECT_EQ(g->rowCount(), 5);
}


// ---- lists read on demand --------------------------------------------------------------------

constexpr int kListRows = 1000;   // well past the rows an open reads

// A grid over a query with more rows than its open reads.
class ListOnDemand : public GridTest {
protected:
    void SetUp() override
    {
        // The base class installs the error handler and the dialog service that these tests use as
        // well, so it runs first.
        GridTest::SetUp();
        db.adopt(engine::Connection::open(":memory:"));
        db.connection().execute("CREATE TABLE KALVO.L (ID NUMBER(10) PRIMARY KEY, SITUACAO VARCHAR2(1), "
                                "VALOR NUMBER(15,2))");
        // One transaction around the thousand inserts, so that the database does not commit each
        // of them separately.
        db.connection().begin();
        auto ins = db.connection().prepare("INSERT INTO KALVO.L VALUES (:1, :2, :3)");
        for (int i = 1; i <= kListRows; ++i) {
            // bind counts from 0, so index 0 fills the placeholder :1.
            ins->bind(0, engine::Value(i));
            // 7 leaves a remainder of 1 when divided by 3, so the index equals i % 3: ids 1, 2 and
            // 3 get C, R and F, and the pattern repeats.
            ins->bind(1, engine::Value(std::string(1, "FCR"[(i * 7) % 3])));
            ins->bind(2, engine::Value(i * 0.5));
            ins->execute();
        }
        db.connection().commit();
        for (Query* q : {&partly, &whole}) {
            q->setDatabase(&db);
            q->sql.add("SELECT ID, SITUACAO, VALOR FROM KALVO.L ORDER BY ID");
            q->open();
        }
        // Only this query is read to its end. The other keeps rows pending, which is the state the
        // tests are about.
        whole.fetchRest();
        listSrc.setDataSet(&partly);
        wholeSrc.setDataSet(&whole);
    }
    std::unique_ptr<DataGrid> grid(DataSource& s)
    {
        auto g = std::make_unique<DataGrid>();
        g->addColumn("ID", "Código", 60);
        g->addColumn("SITUACAO", "Situação", 60);
        g->addColumn("VALOR", "Valor", 90);
        g->setDataSource(&s);
        g->resize(400, 300);
        g->show();
        QApplication::processEvents();
        return g;
    }
    Database db{QStringLiteral("List_Base")};
    // Declared after db and before the data sources, because members are destroyed in reverse: the
    // sources go first, then the queries they point to, then the database those use.
    Query partly, whole;
    DataSource listSrc, wholeSrc;
};

TEST_F(ListOnDemand, GridShowsTheRowsReadAndScrollsToTheEnd)
{
    auto g = grid(listSrc);
    ASSERT_TRUE(partly.fetchPending());
    EXPECT_EQ(g->rowCount(), partly.fetchedCount());
    EXPECT_LT(g->rowCount(), kListRows);
    // Each scroll to the bottom makes the grid ask for more rows. The step limit ends the loop if
    // fetching stalls, so the test fails on the assertion below instead of hanging.
    for (int step = 0; step < kListRows && partly.fetchPending(); ++step) {
        g->view()->scrollToBottom();
        QApplication::processEvents();
    }
    EXPECT_FALSE(partly.fetchPending());
    EXPECT_EQ(g->rowCount(), kListRows);
    key(*g, Qt::Key_End, Qt::ControlModifier);
    EXPECT_EQ(partly.field("ID").asInteger(), kListRows);
    EXPECT_EQ(viewRow(*g), kListRows - 1);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// What the grid needs every row for gives on a partly read query what it gives on a whole one.
struct ListCase {
    const char* name;
    // Acts on the grid and returns what it showed as text, so that the results from the two
    // queries can be compared directly.
    std::function<std::string(DataGrid&, Query&)> run;
};

class ListNeedsEveryRow : public ListOnDemand, public ::testing::WithParamInterface<ListCase> {};

TEST_P(ListNeedsEveryRow, SameAsOnAFullyReadQuery)
{
    auto gw = grid(wholeSrc);
    auto gp = grid(listSrc);
    // Merely showing the grid must not have read the rest; with nothing pending, both runs would
    // be the same and the comparison would prove nothing.
    ASSERT_TRUE(partly.fetchPending());
    const std::string expected = GetParam().run(*gw, whole);
    EXPECT_EQ(GetParam().run(*gp, partly), expected);
    EXPECT_EQ(gp->rowCount(), gw->rowCount());
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

// The first rows of the view, "ID SITUACAO;" each.
std::string firstRows(const DataGrid& g, int n)
{
    // Rows 0 to n - 1 are read without a check, so n must not exceed the grid's row count; the
    // callers ask for at most 5 of 1000.
    std::string s;
    for (int r = 0; r < n; ++r)
        s += (g.value(r, "ID").toString() + u' ' + g.value(r, "SITUACAO").toString()).toStdString() + ";";
    return s;
}

INSTANTIATE_TEST_SUITE_P(Operations, ListNeedsEveryRow,
    ::testing::Values(
        ListCase{"SortAscending", [](DataGrid& g, Query&) {
            g.sortBy(g.columnOf("SITUACAO"), SortState::Ascending);
            return firstRows(g, 5) + std::to_string(g.rowCount());
        }},
        ListCase{"SortDescending", [](DataGrid& g, Query&) {
            // The largest values sit in the last rows, so a sort of only the rows in hand would
            // miss them. The right answer starts with ids 1000, 999 and 998.
            g.sortBy(g.columnOf("VALOR"), SortState::Descending);
            return firstRows(g, 3);
        }},
        ListCase{"FooterSum", [](DataGrid& g, Query&) {
            const int c = g.columnOf("VALOR");
            g.column(c).footer = Summary::Sum;
            g.columnsChanged();
            // No events are processed between the column change and this call, so asking for the
            // text must itself make sure that every row is counted.
            return g.footerText(c).toStdString();
        }},
        ListCase{"FooterCount", [](DataGrid& g, Query&) {
            const int c = g.columnOf("ID");
            g.column(c).footer = Summary::Count;
            g.columnsChanged();
            return g.footerText(c).toStdString();
        }},
        ListCase{"LocateLastRow", [](DataGrid& g, Query& q) {
            // The id looked for is past the rows read at opening, so locate has to read on to find
            // it. Both the record number, 1000, and the view's row, 999, must match.
            q.locate("ID", Variant(kListRows));
            return std::to_string(q.recNo()) + " " + std::to_string(g.view()->currentIndex().row());
        }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ListOnDemand, FooterFillsInOnceTheRestIsRead)
{
    auto g = grid(listSrc);
    const int c = g->columnOf("VALOR");
    g->column(c).footer = Summary::Sum;
    g->columnsChanged();
    g->setFooterVisible(true);
    // The rest of the rows arrives through the event loop, so the test keeps running it in slices
    // of up to 20 milliseconds. It gives up after 10 seconds, and a read that never finishes shows
    // as a failed assertion.
    QElapsedTimer waited;
    waited.start();
    while (partly.fetchPending() && waited.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(partly.fetchPending());
    EXPECT_EQ(g->rowCount(), kListRows);
    // The values are i * 0.5 for i from 1 to 1000, so the sum is 0.5 * 1000 * 1001 / 2 = 250250.
    EXPECT_EQ(g->footerText(c), "250250");
}

// The rows in hand are painted before the footer's wait for the rest begins.
TEST_F(ListOnDemand, FirstRowsPaintBeforeTheRestIsRead)
{
    // Built by hand because grid() shows the widget and processes events before it returns, and
    // the first paint would be over before the filter could be installed.
    DataGrid g;
    g.addColumn("ID", "Código", 60);
    g.addColumn("VALOR", "Valor", 90);
    g.column(1).footer = Summary::Sum;
    g.setFooterVisible(true);
    g.setDataSource(&listSrc);
    g.resize(400, 300);
    // Stays at -1 if no paint is ever seen, which makes the comparison below fail.
    int rowsAtFirstPaint = -1;
    struct FirstPaint : QObject {
        std::function<void()> seen;
        bool eventFilter(QObject*, QEvent* e) override
        {
            // Empties seen before calling it, so only the first paint is recorded and later ones
            // pass by.
            if (e->type() == QEvent::Paint && seen) std::exchange(seen, nullptr)();
            // Lets the event go on to the viewport; returning true would swallow the paint being
            // watched.
            return false;
        }
    } watch;
    watch.seen = [&] { rowsAtFirstPaint = partly.fetchedCount(); };
    g.view()->viewport()->installEventFilter(&watch);
    g.show();
    QElapsedTimer waited;
    waited.start();
    while (partly.fetchPending() && waited.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    // At the first paint the query must hold just the rows read at opening. A larger number would
    // mean the footer had fetched the rest before anything was on screen.
    EXPECT_EQ(rowsAtFirstPaint, plat::db::DataSet::kFirstRows);
    EXPECT_FALSE(partly.fetchPending());
    EXPECT_EQ(g.footerText(1), "250250");
}

// A view that never paints (no room for it) does not keep the footer waiting.
TEST_F(ListOnDemand, FooterFillsInWhenTheViewDoesNotPaint)
{
    auto g = grid(listSrc);
    // A hidden view gets no paint event, so a footer that waited only for the first paint would
    // never start reading the rest.
    g->view()->hide();
    const int c = g->columnOf("VALOR");
    g->column(c).footer = Summary::Sum;
    g->columnsChanged();
    g->setFooterVisible(true);
    listSrc.setDataSet(nullptr);   // the model starts over: the rows are not painted yet
    listSrc.setDataSet(&partly);
    QElapsedTimer waited;
    waited.start();
    while (partly.fetchPending() && waited.elapsed() < 10000) QApplication::processEvents(QEventLoop::AllEvents, 20);
    EXPECT_FALSE(partly.fetchPending());
    EXPECT_EQ(g->footerText(c), "250250");
}

} // namespace
} // namespace gridtest
