// The user's filter of a grid: the records whose texts the filtered columns picked are shown, in
// the view's order, with the sort, the grouping, the footer and the export rows all following
// it; the filter stays on the view while the dataset's records change or come again.
#include <functional>
#include <QAction>
#include <QMenu>
#include "GridTestSupport.h"

namespace gridtest {
namespace {

// The names of the records as the view shows them, group rows as "value(count)".
QString shown(const DataGrid& g)
{
    QStringList out;
    for (int r = 0; r < g.rowCount(); ++r)
        out << (g.isGroupRow(r) ? g.model().groupValue(r).toString() + QStringLiteral("(%1)").arg(g.model().groupRecordCount(r))
                                : g.value(r, "NOME").toString());
    return out.join(u'|');
}

QString exported(const DataGrid& g)
{
    QStringList out;
    for (const DataSetModel::RowRef& r : g.model().expandedRows())
        if (r.group < 0) out << g.model().recordText(r.record, g.columnOf("NOME"));
    return out.join(u'|');
}

// Default rows: Alfa 10.5 F, Beta 20 C, Gama 30.25 F, Delta 40 R, Epsilon 50 C.
struct FilterCase {
    const char* name;
    std::function<void(DataGrid&)> act;
    const char* shown;
};

void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }

class Filters : public GridTest, public ::testing::WithParamInterface<FilterCase> {};

TEST_P(Filters, ShowOnlyThePickedTextsInTheViewsOrder)
{
    fillDefault();
    auto g = makeGrid();
    GetParam().act(*g);
    EXPECT_EQ(shown(*g), GetParam().shown);
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

INSTANTIATE_TEST_SUITE_P(Cases, Filters,
    ::testing::Values(
        FilterCase{"OneValue", [](DataGrid& g) { g.setColumnFilter(g.columnOf("SITUACAO"), {"F"}); }, "Alfa|Gama"},
        FilterCase{"TwoValues", [](DataGrid& g) { g.setColumnFilter(g.columnOf("SITUACAO"), {"R", "F"}); },
                   "Alfa|Gama|Delta"},
        FilterCase{"TwoColumnsTogether", [](DataGrid& g) {
                       g.setColumnFilter(g.columnOf("SITUACAO"), {"F", "C"});
                       g.setColumnFilter(g.columnOf("NOME"), {"Gama", "Beta", "Delta"});
                   }, "Beta|Gama"},
        FilterCase{"ByTheShownText", [](DataGrid& g) { g.setColumnFilter(g.columnOf("VALOR"), {"30,25", "50"}); },
                   "Gama|Epsilon"},
        FilterCase{"SortedByTheView", [](DataGrid& g) {
                       g.setColumnFilter(g.columnOf("SITUACAO"), {"F", "C"});
                       g.sortBy(g.columnOf("VALOR"), SortState::Descending);
                   }, "Epsilon|Gama|Beta|Alfa"},
        FilterCase{"Grouped", [](DataGrid& g) {
                       g.setColumnFilter(g.columnOf("NOME"), {"Alfa", "Beta", "Delta"});
                       g.groupBy(g.columnOf("SITUACAO"));
                       g.expandAll();
                   }, "C(1)|Beta|F(1)|Alfa|R(1)|Delta"},
        FilterCase{"NothingPasses", [](DataGrid& g) { g.setColumnFilter(g.columnOf("SITUACAO"), {"X"}); }, ""},
        FilterCase{"Cleared", [](DataGrid& g) {
                       g.setColumnFilter(g.columnOf("SITUACAO"), {"F"});
                       g.setColumnFilter(g.columnOf("NOME"), {"Alfa"});
                       g.setColumnFilter(g.columnOf("SITUACAO"), {});
                       EXPECT_TRUE(g.filtered());
                       g.clearFilter();
                       EXPECT_FALSE(g.filtered());
                   }, "Alfa|Beta|Gama|Delta|Epsilon"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridTest, FooterAndExportSeeOnlyTheShownRecords)
{
    fillDefault();
    auto g = makeGrid();
    const int valor = g->columnOf("VALOR");
    g->column(valor).footer = Summary::Sum;
    g->columnsChanged();
    g->setColumnFilter(g->columnOf("SITUACAO"), {"C"});
    EXPECT_EQ(g->model().summary(valor).toDouble(), 70);
    EXPECT_EQ(exported(*g), "Beta|Epsilon");
    g->groupBy(g->columnOf("SITUACAO"));
    EXPECT_EQ(g->model().summary(valor).toDouble(), 70) << "collapsed groups still count their shown records";
    EXPECT_EQ(exported(*g), "Beta|Epsilon");
}

TEST_F(GridTest, FilterStaysWhileTheRecordsChangeAndComeAgain)
{
    fillDefault();
    auto g = makeGrid();
    g->setColumnFilter(g->columnOf("SITUACAO"), {"C"});

    // The current record hidden: the view has no current row; a shown one moved to is current.
    ds.first();
    EXPECT_EQ(g->currentRow(), -1);
    ASSERT_TRUE(ds.locate("NOME", Variant("Epsilon")));
    EXPECT_EQ(g->currentRow(), 1);

    // A shown record edited keeps its place; one changed out of the filter leaves the view.
    ds.edit();
    ds.field("VALOR").setValue(55);
    ds.post();
    EXPECT_EQ(shown(*g), "Beta|Epsilon");
    ds.edit();
    ds.field("SITUACAO").setValue("F");
    ds.post();
    EXPECT_EQ(shown(*g), "Beta");

    // A record appended that passes shows once posted.
    ds.append();
    ds.field("ID").setValue(6);
    ds.field("NOME").setValue("Zeta");
    ds.field("SITUACAO").setValue("C");
    ds.post();
    EXPECT_EQ(shown(*g), "Beta|Zeta");

    // The dataset closed and filled again: the view filters its new records.
    ds.close();
    EXPECT_EQ(g->rowCount(), 0);
    ds.openClientOnly();
    fill({{7, "Eta", 1, "C", 0}, {8, "Teta", 2, "F", 0}, {9, "Iota", 3, "C", 0}});
    EXPECT_EQ(shown(*g), "Eta|Iota");
    EXPECT_EQ(g->columnFilter(g->columnOf("SITUACAO")), QStringList{"C"});
    EXPECT_TRUE(errors.isEmpty()) << errors.join("; ").toStdString();
}

TEST_F(GridTest, TitleMenuPicksTheColumnsValues)
{
    fillDefault();
    auto g = makeGrid();
    const int situacao = g->columnOf("SITUACAO");
    auto pick = [&](const QString& text) {
        std::unique_ptr<QMenu> menu(g->filterMenu(situacao));
        QStringList entries;
        QAction* chosen = nullptr;
        for (QAction* a : menu->actions()) {
            if (a->isSeparator()) continue;
            entries << a->text() + (a->isChecked() ? "*" : "");
            if (a->text() == text) chosen = a;
        }
        if (chosen) chosen->trigger();
        return entries.join(u' ');
    };
    EXPECT_EQ(pick("C"), "(Todos)* C F R");
    EXPECT_EQ(shown(*g), "Beta|Epsilon");
    EXPECT_EQ(g->model().headerData(situacao, Qt::Horizontal, Qt::ToolTipRole).toString(), "Filtro: C");
    EXPECT_EQ(pick("R"), "(Todos) C* F R");
    EXPECT_EQ(shown(*g), "Beta|Delta|Epsilon");
    EXPECT_EQ(pick("C"), "(Todos) C* F R*");
    EXPECT_EQ(shown(*g), "Delta");
    EXPECT_EQ(pick("(Todos)"), "(Todos) C F R*");
    EXPECT_FALSE(g->filtered());
    EXPECT_EQ(shown(*g), "Alfa|Beta|Gama|Delta|Epsilon");
    EXPECT_FALSE(g->model().headerData(situacao, Qt::Horizontal, Qt::ToolTipRole).isValid());
}

} // namespace
} // namespace gridtest
