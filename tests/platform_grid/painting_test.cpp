// The grid paints its cells and lines by shorter paths than the table view's general ones: the
// pixels must be the ones the general paths give.
#include <functional>
#include <map>
#include <tuple>
#include <QHeaderView>
#include <QImage>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyledItemDelegate>
#include "GridTestSupport.h"

namespace gridtest {
namespace {

// The viewport as painted for the given region (the whole viewport when empty), each pixel where
// it is on the viewport.
QImage paintViewport(DataGrid& g, const QRegion& region = {})
{
    // The image is always as big as the viewport, even for a partial region, so tests can look up
    // a pixel by its viewport coordinates.
    QWidget* vp = g.view()->viewport();
    QImage img(vp->size(), QImage::Format_ARGB32_Premultiplied);
    // A new QImage holds undefined memory. With one fixed fill, pixels outside the painted region
    // are equal in both images, and whole images can be compared.
    img.fill(Qt::magenta);
    const QRegion painted = region.isEmpty() ? QRegion(vp->rect()) : region;
    // render() puts the top left of the region's bounds at the target offset. Passing that same
    // corner keeps positions unshifted: a region starting at (5, 7) lands at (5, 7), where an
    // offset of (0, 0) would move it up and left.
    vp->render(&img, painted.boundingRect().topLeft(), painted, QWidget::DrawChildren);
    return img;
}

// One arrangement of the grid to compare. The test runs arrange on a laid out grid and paints
// afterwards, so arrange may read scroll ranges and column positions.
struct LinesCase {
    const char* name;
    std::function<void(DataGrid&)> arrange;
    QRegion region;   // painted part of the viewport, empty: all of it
};

class GridLines : public GridTest, public ::testing::WithParamInterface<LinesCase> {};

// Paints the same view twice and changes only the grid style in between, so any difference between
// the images comes from who drew the lines.
TEST_P(GridLines, AreThePixelsTheTableViewDraws)
{
    fill({{1, "Alfa", 10.5, "F", 0}, {2, "Beta", 20, "C", 1}, {3, "Gama", 30.25, "F", 0}, {4, "Delta", 40, "R", 0},
          {5, "Epsilon", 50, "C", 0}, {6, "Zeta", 60, "F", 0}, {7, "Eta", 70, "F", 1}, {8, "Teta", 80, "C", 0},
          {9, "Iota", 90, "F", 0}, {10, "Capa", 100, "R", 0}, {11, "Lambda", 110, "F", 0}, {12, "Mi", 120, "F", 0},
          {13, "Ni", 130, "C", 0}, {14, "Csi", 140, "F", 0}, {15, "Omicron", 150, "F", 0}});
    auto g = makeGrid();
    g->resize(380, 200);   // narrower and shorter than the rows: both scroll bars
    // The layout must settle before arrange runs: ScrolledBothWays takes half of the scroll bar's
    // maximum, which depends on the new size.
    QApplication::processEvents();
    GetParam().arrange(*g);
    QApplication::processEvents();
    QTableView* v = g->view();
    // If the view already had a pen here, both images would come from the table view's own lines
    // and their equality would prove nothing.
    ASSERT_EQ(v->gridStyle(), Qt::NoPen) << "the grid draws its own lines";
    const QImage own = paintViewport(*g, GetParam().region);
    v->setGridStyle(Qt::SolidLine);   // the table view's own stroking
    const QImage general = paintViewport(*g, GetParam().region);
    EXPECT_TRUE(own == general);
    // Not two empty pictures: the lines below and right of the first shown cell are there.
    QStyleOptionViewItem opt;
    // The style gives the colour as a signed int holding ARGB bits. The cast to QRgb brings back
    // the unsigned value, and fromRgba keeps its alpha.
    const QColor line = QColor::fromRgba(QRgb(v->style()->styleHint(QStyle::SH_Table_GridLineColor, &opt, v)));
    // The first shown column touches the right edge of the viewport in a right to left layout and
    // the left edge otherwise. Asking the header by position also copes with scrolled and hidden
    // columns.
    const int col = v->horizontalHeader()->logicalIndexAt(v->isRightToLeft() ? v->viewport()->width() - 1 : 0);
    const QRect cell = v->visualRect(v->model()->index(v->rowAt(0), col));
    ASSERT_TRUE(cell.isValid());
    const QRegion painted = GetParam().region.isEmpty() ? QRegion(v->viewport()->rect()) : GetParam().region;
    int checked = 0;
    // visualRect leaves the grid line out of the cell's height, so the line is one pixel past it:
    // a cell whose bottom is 28 has its line at y 29.
    const QPoint below(cell.center().x(), cell.bottom() + 1);
    // (right to left, a column's line is its left edge)
    const QPoint beside(v->isRightToLeft() ? cell.left() : cell.right() + 1, cell.center().y());
    for (const QPoint& p : {below, beside})
        if (painted.contains(p)) {
            EXPECT_EQ(own.pixelColor(p), line) << p.x() << "," << p.y();
            ++checked;
        }
    // A point outside the painted region still has the fill colour and is skipped above. At least
    // one must remain, or the case would pass without looking at a line.
    EXPECT_GT(checked, 0);
}

INSTANTIATE_TEST_SUITE_P(
    Views, GridLines,
    ::testing::Values(
        LinesCase{"Top", [](DataGrid&) {}, {}},
        LinesCase{"ScrolledBothWays",
                  [](DataGrid& g) {
                      g.view()->verticalScrollBar()->setValue(g.view()->verticalScrollBar()->maximum() / 2);
                      g.view()->horizontalScrollBar()->setValue(37);
                  },
                  {}},
        LinesCase{"PartOfTheView", [](DataGrid&) {}, QRegion(5, 7, 120, 41) + QRegion(40, 10, 200, 90)},
        LinesCase{"HiddenColumnAndWiderRow",
                  [](DataGrid& g) {
                      g.setColumnVisible(g.columnOf("NOME"), false);
                      // The resize mode is set before the height so that the explicit height can
                      // hold. Only row 1 becomes 40 high, so the lines after it no longer follow
                      // an even spacing.
                      g.view()->verticalHeader()->setSectionResizeMode(QHeaderView::Interactive);
                      g.view()->setRowHeight(1, 40);
                  },
                  {}},
        LinesCase{"RightToLeft", [](DataGrid& g) { g.setLayoutDirection(Qt::RightToLeft); }, {}},
        LinesCase{"PastTheLastRowAndColumn",
                  [](DataGrid& g) {
                      // The fixture's usual 380 by 200 is too small for the rows. This size leaves
                      // bare viewport below the last row and beside the last column, where lines
                      // must stop in the same places.
                      g.resize(900, 600);
                      g.view()->verticalScrollBar()->setValue(0);
                  },
                  {}}),
    [](const auto& info) { return std::string(info.param.name); });

// The cell painting as the grid did it through the general style option (every role asked from
// the model as a variant, the text clipped inside a saved painter state): the shorter paths must
// give its pixels.
class GeneralCellDelegate : public QStyledItemDelegate {
public:
    // Keeps a reference, so the grid must outlive the delegate.
    explicit GeneralCellDelegate(DataGrid& g) : grid_(g) {}

    // Puts the handler's selection colours into the option's palette, where paint() reads them
    // back. A colour the handler leaves unset keeps the palette's own, and unselected cells return
    // early because they use neither entry.
    void initStyleOption(QStyleOptionViewItem* opt, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(opt, index);
        if (!(opt->state & QStyle::State_Selected)) return;
        const CellStyle s = grid_.model().cellStyle(index.row(), index.column(), true);
        if (s.selectedBackground) opt->palette.setColor(QPalette::Highlight, *s.selectedBackground);
        if (s.selectedText) opt->palette.setColor(QPalette::HighlightedText, *s.selectedText);
    }

    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        // A named local, so it lives until paint() returns, through the model calls below and on
        // each early return.
        const DataSetModel::PaintingCell painting(grid_.model());
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        // Check boxes and decorations go to the base class. It gets the untouched option because
        // its paint() calls initStyleOption itself.
        if (opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const bool selected = opt.state & QStyle::State_Selected;
        // Disabled is tested first, so a disabled cell uses the disabled colours even in an active
        // window.
        const QPalette::ColorGroup cg = !(opt.state & QStyle::State_Enabled) ? QPalette::Disabled
                                      : opt.state & QStyle::State_Active     ? QPalette::Normal
                                                                             : QPalette::Inactive;
        // The highlight replaces the cell's own background instead of being drawn over it, so a
        // selected cell ignores backgroundBrush.
        if (selected) p->fillRect(opt.rect, opt.palette.brush(cg, QPalette::Highlight));
        else if (opt.backgroundBrush.style() != Qt::NoBrush) p->fillRect(opt.rect, opt.backgroundBrush);
        // An icon takes the place of the text: the background is already filled, and the return
        // skips the text drawing.
        if (const CellStyle s = grid_.model().cellStyle(index.row(), index.column(), selected); s.icon) {
            p->drawImage(opt.rect.topLeft() + s.iconOffset, *s.icon);
            return;
        }
        if (opt.text.isEmpty()) return;
        // Three pixels are kept free on each side, so a cell 100 wide gives its text 94.
        const QRect r = opt.rect.adjusted(3, 0, -3, 0);
        p->save();
        p->setFont(opt.font);
        p->setPen(opt.palette.color(cg, selected ? QPalette::HighlightedText : QPalette::Text));
        // Intersecting keeps the clip the view has already set for the exposed region. Replacing
        // it would let a long text paint outside that region. The surrounding save and restore
        // stop this clip, the font and the pen from reaching the next cell.
        p->setClipRect(r, Qt::IntersectClip);
        // TextSingleLine treats line breaks as spaces, so the text with a newline in the cases
        // below stays on one line.
        p->drawText(r, int(opt.displayAlignment) | Qt::TextSingleLine, opt.text);
        p->restore();
    }

private:
    DataGrid& grid_;
};

// Unlike LinesCase, each case brings its own rows, since the texts themselves are what some cases
// examine.
struct CellsCase {
    const char* name;
    std::vector<Row> rows;
    std::function<void(DataGrid&)> arrange;
};

class GridCells : public GridTest, public ::testing::WithParamInterface<CellsCase> {};

// Paints with the grid's delegate, then with GeneralCellDelegate on the same view in the same
// state, and compares every pixel.
TEST_P(GridCells, AreThePixelsOfTheGeneralCellPainting)
{
    fill(GetParam().rows);
    auto g = makeGrid();
    g->resize(520, 240);
    QApplication::processEvents();
    GetParam().arrange(*g);
    QApplication::processEvents();
    QTableView* v = g->view();
    paintViewport(*g);   // the texts painted before are drawn again from their kept lines
    const QImage own = paintViewport(*g);
    // The view does not own its delegates. The grid's own is remembered and put back, because
    // general is a local destroyed before the grid and the view must not keep pointing to it.
    QAbstractItemDelegate* grids = v->itemDelegate();
    GeneralCellDelegate general(*g);
    v->setItemDelegate(&general);
    const QImage reference = paintViewport(*g);
    v->setItemDelegate(grids);
    EXPECT_TRUE(own == reference);
    // Not two empty pictures: a name is drawn.
    const int nome = g->columnOf("NOME");
    int inked = 0;
    // Stops at the first row with ink. A row with an empty name adds nothing, so in
    // EmptyAndNullCells the search goes on from the first row to "Beta".
    for (int row = 0; row < v->model()->rowCount() && inked == 0; ++row) {
        // The inset keeps grid lines at the cell's edge out of the count. The corner pixel serves
        // as the background, so coloured and selected cells can be judged too.
        const QRect cell = v->visualRect(v->model()->index(row, nome)).adjusted(1, 1, -1, -1);
        for (int x = cell.left(); x <= cell.right(); ++x)
            for (int y = cell.top(); y <= cell.bottom(); ++y) inked += own.pixel(x, y) != own.pixel(cell.topLeft());
    }
    EXPECT_GT(inked, 0);
}

const std::vector<Row> kPlainRows{{1, "Alfa", 10.5, "F", 0}, {2, "Beta", 20, "C", 1}, {3, "Gama", 30.25, "F", 0},
                                  {4, "Delta", 40, "R", 0}, {5, "Epsilon", 50, "C", 0}};

// Mixes styles by parity so that they overlap: cell (1, 1) gets both background and text colour,
// (2, 3) a background and the larger bold italic font, while (0, 0) unselected is left as it was.
void styleEveryCell(DataGrid& g)
{
    g.setCellStyleHandler([](const CellInfo& cell, CellStyle& s) {
        if (cell.column % 2) s.background = QColor(250, 240, 200);
        if (cell.row % 2) s.text = QColor(20, 90, 160);
        if (cell.row == 2) {
            QFont f = QGuiApplication::font();
            f.setBold(true);
            f.setItalic(true);
            f.setPointSize(f.pointSize() + 2);
            s.font = f;
        }
        if (cell.selected) {
            s.selectedBackground = QColor(30, 120, 60);
            s.selectedText = QColor(255, 255, 210);
        }
    });
}

INSTANTIATE_TEST_SUITE_P(
    Cells, GridCells,
    ::testing::Values(
        CellsCase{"LeftRightAndCentred", kPlainRows,
                  [](DataGrid& g) {
                      g.column(g.columnOf("SITUACAO")).alignment = db::Alignment::Center;
                      g.column(g.columnOf("ID")).alignment = db::Alignment::Left;
                      // The alignments were written straight into the columns, so the grid is told
                      // once, after both changes.
                      g.columnsChanged();
                  }},
        CellsCase{"SelectedRowWithItsColours", kPlainRows,
                  [](DataGrid& g) {
                      styleEveryCell(g);
                      g.view()->setFocus();
                      // Moves to the third record, row 2, the one styleEveryCell gives its own
                      // font, so selection colours and a changed font meet in the same cells.
                      g.dataSet()->first();
                      g.dataSet()->next();
                      g.dataSet()->next();
                  }},
        CellsCase{"SelectedRowOfAnInactiveView", kPlainRows, [](DataGrid& g) { g.view()->clearFocus(); }},
        CellsCase{"TextsLongerThanTheirCells",
                  {{123456789, "Nome muito comprido que não cabe na coluna do nome", 123456789.75, "Fechado", 0},
                   {2, "WWWWWWWWWWWWWWWWWWWWWWWWWWWWW", -98765432.5, "jjjjjjjjjjjj", 1},
                   {3, "fffffffffffffffffffffffffff", 0.001, "ÇÇÇÇÇÇÇÇÇÇÇ", 0}},
                  [](DataGrid& g) { g.view()->setColumnWidth(g.columnOf("SITUACAO"), 30); }},
        CellsCase{"EmptyAndNullCells", {{1, "", 0, "", 0}, {2, "Beta", 0, "", 0}},
                  [](DataGrid& g) {
                      // Rows given to fill() hold zeros and empty texts, so real nulls are made
                      // through the dataset. The record must be in edit state before its fields
                      // are cleared.
                      g.dataSet()->last();
                      g.dataSet()->edit();
                      g.dataSet()->field("VALOR").clear();
                      g.dataSet()->field("DATA").clear();
                      g.dataSet()->post();
                  }},
        CellsCase{"NonAsciiAndRightToLeftTexts",
                  {{1, "Ação de cobrança: €, ñ, ü, ß", 1, "É", 0}, {2, "שלום עולם", 2, "א", 0},
                   {3, "مرحبا بالعالم 123", 3, "ب", 0}, {4, "Mixed עברית text", 4, "ø", 0},
                   {5, "  espaços  ", 5, " ", 0}, {6, "linha um\nlinha dois\tcom tab", 6, "&", 0}},
                  [](DataGrid&) {}},
        CellsCase{"RightToLeftGrid", kPlainRows, [](DataGrid& g) { g.setLayoutDirection(Qt::RightToLeft); }},
        CellsCase{"CellStylesWithFontsAndColours", kPlainRows, styleEveryCell},
        CellsCase{"PictureAndCheckBoxCells", kPlainRows,
                  [](DataGrid& g) {
                      g.setCellStyleHandler([](const CellInfo& cell, CellStyle& s) {
                          // Only one cell gets the picture, so the others still go through the
                          // ordinary text and check box painting.
                          if (cell.row != 1 || cell.column != 2) return;
                          QImage icon(8, 8, QImage::Format_ARGB32_Premultiplied);
                          icon.fill(QColor(200, 20, 20));
                          s.icon = icon;
                          s.iconOffset = QPoint(2, 3);
                      });
                  }},
        CellsCase{"GroupRows", kPlainRows, [](DataGrid& g) {
                      // The plain rows hold F, C and R, which makes three groups. Expanding them
                      // puts data rows and group rows in the same image.
                      g.groupBy(g.columnOf("SITUACAO"));
                      g.expandAll();
                  }}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(GridTest, GroupedAndUngroupedGridsSwitchWhoDrawsTheLines)
{
    fillDefault();
    auto g = makeGrid();
    EXPECT_EQ(g->view()->gridStyle(), Qt::NoPen);
    // Group rows span the columns: the table view cuts its lines around them.
    g->groupBy(g->columnOf("SITUACAO"));
    QApplication::processEvents();
    EXPECT_EQ(g->view()->gridStyle(), Qt::SolidLine);
    g->ungroup(g->columnOf("SITUACAO"));
    QApplication::processEvents();
    EXPECT_EQ(g->view()->gridStyle(), Qt::NoPen);
}

// A style that draws lines along hidden headers has the table view draw every line.
class LinesAlongHiddenHeaders : public QProxyStyle {
public:
    // Changes the answer to a single hint and leaves the others to the proxied style, so the line
    // colour and metrics stay the same.
    int styleHint(StyleHint hint, const QStyleOption* opt, const QWidget* w, QStyleHintReturn* ret) const override
    {
        if (hint == SH_Table_AlwaysDrawLeftTopGridLines) return 1;
        return QProxyStyle::styleHint(hint, opt, w, ret);
    }
};

TEST_F(GridTest, AStyleWithLinesAlongHiddenHeadersDrawsThemAll)
{
    fillDefault();
    auto g = makeGrid();
    ASSERT_EQ(g->view()->gridStyle(), Qt::NoPen);
    // setStyle does not take ownership. The style is declared after the grid and so dies first,
    // which is why the test detaches it at the end; that also checks the way back to the grid's
    // own lines.
    LinesAlongHiddenHeaders style;
    g->view()->setStyle(&style);
    EXPECT_EQ(g->view()->gridStyle(), Qt::SolidLine);
    g->view()->setStyle(nullptr);
    EXPECT_EQ(g->view()->gridStyle(), Qt::NoPen);
}

// The draw handler is asked once per painted cell (and once more, as selected, for the cells of
// the selected row), and again on the next paint: what it answers may have changed since.
TEST_F(GridTest, DrawHandlerIsAskedOncePerCellAndPaint)
{
    fillDefault();
    auto g = makeGrid();
    // Counts calls by row, column and whether the cell was asked as selected.
    std::map<std::tuple<int, int, bool>, int> asked;
    QColor colour(200, 30, 30);
    g->setCellStyleHandler([&](const CellInfo& cell, CellStyle& s) {
        ++asked[{cell.row, cell.column, cell.selected}];
        s.background = colour;
        s.selectedBackground = QColor(20, 40, 200);
    });
    g->view()->clearFocus();
    const int nome = g->columnOf("NOME");
    for (const QColor& wanted : {QColor(200, 30, 30), QColor(30, 160, 40)}) {
        SCOPED_TRACE(wanted.name().toStdString());
        colour = wanted;
        // Drops calls made before this paint, so the counts belong to one paint only.
        asked.clear();
        const QImage img = paintViewport(*g);
        const int current = g->currentRow();
        ASSERT_GE(current, 0);
        for (int row = 0; row < g->rowCount(); ++row)
            for (int col = 0; col < g->columnCount(); ++col) {
                EXPECT_EQ((asked[{row, col, false}]), 1) << row << "," << col;
                // operator[] adds a zero for a key that was never asked, so a missing call reads
                // as 0. With row 0 current, its cells expect 1 here and those of the other rows 0.
                EXPECT_EQ((asked[{row, col, true}]), row == current ? 1 : 0) << row << "," << col;
            }
        // Looks at a row other than the current one, whose cells show the selected background.
        // Near the right edge, the short name leaves the background bare.
        const QRect other = g->view()->visualRect(g->model().index(current == 0 ? 1 : 0, nome));
        EXPECT_EQ(img.pixelColor(other.right() - 4, other.center().y()), wanted);
    }
}

} // namespace
} // namespace gridtest
