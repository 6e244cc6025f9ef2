#include "platform/ui/grid/DataGrid.h"
#include <algorithm>
#include <climits>
#include <memory>
#include <vector>
#include <QApplication>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QHash>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMimeData>
#include <QMouseEvent>
#include <QToolButton>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSet>
#include <QStyledItemDelegate>
#include <QTableView>
#include <QTextLayout>
#include <QTimer>
#include <QVBoxLayout>
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace plat::ui::grid {

using db::DataSetState;

// While the footer waits for the rows still to read, they are read in slices of about this long
// (whole steps of rows), each after the events waiting (the first page paints first).
constexpr int kRestSliceMs = 40;
constexpr int kRestStep = 100;
constexpr int kPaintWaitMs = 200;   // longest wait for the view's paint

// ---- the table view: keys go to the grid first ------------------------------------------------

class DataGrid::View : public QTableView {
public:
    explicit View(DataGrid* grid) : QTableView(grid), grid_(grid) {}

protected:
    // The rows still to read wait until the rows in hand have been painted.
    void paintEvent(QPaintEvent* e) override
    {
        QTableView::paintEvent(e);
        if (showGrid() && gridStyle() == Qt::NoPen && ownGrid) paintGrid(*e);
        grid_->rowsPainted_ = true;
        if (grid_->restAfterPaint_) {
            grid_->restAfterPaint_ = false;
            grid_->readRestLater();
        }
    }

    void changeEvent(QEvent* e) override
    {
        QTableView::changeEvent(e);
        if (e->type() == QEvent::StyleChange && grid_->view_ == this) grid_->applyGridStyle();
    }

    void keyPressEvent(QKeyEvent* e) override
    {
        if (state() != EditingState && grid_->handleKey(e->key(), e->modifiers())) {
            e->accept();
            return;
        }
        QTableView::keyPressEvent(e);
    }

public:
    // The grid's solid lines are filled here as one-pixel rectangles (the table view's own grid
    // style is then NoPen): the table view strokes them as lines, which blends a vertical line one
    // scan line at a time and hands those to worker threads, a good part of each paint. The pixels
    // are the ones the table view draws: the line below each row and right of each column, over
    // the same stretch of each painted rectangle.
    bool ownGrid = false;

private:
    void paintGrid(const QPaintEvent& e)
    {
        const QHeaderView* vh = verticalHeader();
        const QHeaderView* hh = horizontalHeader();
        if (hh->count() == 0 || vh->count() == 0) return;
        QStyleOptionViewItem option;
        initViewItemOption(&option);
        const QColor color = QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
        const bool rtl = isRightToLeft();
        const int lastX = hh->length() - hh->offset() - (rtl ? 0 : 1);
        const int lastY = vh->length() - vh->offset() - 1;
        QPainter p(viewport());
        for (QRect dirty : e.region()) {
            dirty.setBottom(std::min(dirty.bottom(), lastY));
            if (rtl) dirty.setLeft(std::max(dirty.left(), viewport()->width() - lastX));
            else dirty.setRight(std::min(dirty.right(), lastX));
            if (!dirty.isValid()) continue;
            int left = hh->visualIndexAt(dirty.left());
            int right = hh->visualIndexAt(dirty.right());
            if (rtl) std::swap(left, right);
            if (left == -1) left = 0;
            if (right == -1) right = hh->count() - 1;
            int bottom = vh->visualIndexAt(dirty.bottom());
            if (bottom == -1) bottom = vh->count() - 1;
            const int top = vh->visualIndexAt(dirty.top());
            if (top == -1 || top > bottom) continue;
            while (bottom > top && vh->isSectionHidden(vh->logicalIndex(bottom))) --bottom;
            for (int v = top; v <= bottom; ++v) {
                const int row = vh->logicalIndex(v);
                if (vh->isSectionHidden(row)) continue;
                const int y = rowViewportPosition(row) + rowHeight(row) - 1;
                p.fillRect(QRect(dirty.left(), y, dirty.width(), 1), color);
            }
            for (int h = left; h <= right; ++h) {
                const int col = hh->logicalIndex(h);
                if (hh->isSectionHidden(col)) continue;
                const int x = columnViewportPosition(col) + (rtl ? 0 : columnWidth(col) - 1);
                p.fillRect(QRect(x, dirty.top(), 1, dirty.height()), color);
            }
        }
    }

    DataGrid* grid_;
};

// ---- cell painting and editors -----------------------------------------------------------------

namespace {

// Lines of cell text laid out once: a grid paints the same short texts (codes, states, amounts)
// again and again, and laying a line out (shaping its glyphs) costs more than drawing it. A text
// is kept from its second painting on, per font; a kept line is drawn where the painter's own
// text routine puts a single line, so the pixels are the same. Texts that routine treats
// specially (controls, spaces at either end, right-to-left or combining characters, a right-to-
// left painter, fonts with lines) go to it.
class CellLines {
public:
    // As p->drawText(r, alignment | Qt::TextSingleLine, text), inside the painter's own clip.
    void draw(QPainter* p, const QRect& r, Qt::Alignment alignment, const QString& text)
    {
        const QFont& font = p->font();
        QTextLayout* line = nullptr;
        if (p->layoutDirection() != Qt::RightToLeft && plain(text) && !font.underline() && !font.overline()
            && !font.strikeOut())
            line = kept(font, p->device() ? p->device()->logicalDpiY() : 0, text);
        if (!line) {
            p->drawText(r, int(alignment) | Qt::TextSingleLine, text);
            return;
        }
        const QTextLine l = line->lineAt(0);
        const QRectF box(r);
        const qreal height = l.ascent() + l.descent();   // unrounded, as the painter centres it
        qreal y = 0;
        if (alignment & Qt::AlignBottom) y = box.height() - height;
        else if (alignment & Qt::AlignVCenter) y = (box.height() - height) / 2;
        qreal x = 0;
        if (alignment & Qt::AlignRight) x = box.width() - l.horizontalAdvance();
        else if (alignment & Qt::AlignHCenter) x = (box.width() - l.horizontalAdvance()) / 2;
        l.draw(p, QPointF(box.x() + x, box.y() + y));
    }

private:
    static constexpr int kFonts = 3;
    static constexpr qsizetype kLines = 256;    // kept lines per font
    static constexpr qsizetype kSeen = 1024;    // texts painted once, per font

    struct Font {
        QFont font;
        int dpi;
        QHash<QString, std::shared_ptr<QTextLayout>> lines;
        QSet<QString> seen;
    };

    static bool plain(const QString& text)
    {
        if (text.isEmpty() || text.front() == u' ' || text.back() == u' ' || text.front() == u'\u00a0'
            || text.back() == u'\u00a0')
            return false;
        for (QChar c : text) {
            const char16_t u = c.unicode();
            if (u < 0x20 || (u >= 0x7f && u < 0xa0) || u >= 0x300) return false;
        }
        return true;
    }

    QTextLayout* kept(const QFont& font, int dpi, const QString& text)
    {
        auto f = std::find_if(fonts_.begin(), fonts_.end(), [&](const Font& k) { return k.dpi == dpi && k.font == font; });
        if (f == fonts_.end()) {
            if (fonts_.size() >= kFonts) fonts_.erase(fonts_.begin());
            fonts_.push_back(Font{font, dpi, {}, {}});
            f = fonts_.end() - 1;
        }
        if (auto it = f->lines.constFind(text); it != f->lines.constEnd()) return it->get();
        if (!f->seen.contains(text)) {
            if (f->seen.size() >= kSeen) f->seen.clear();
            f->seen.insert(text);
            return nullptr;
        }
        f->seen.remove(text);
        if (f->lines.size() >= kLines) f->lines.clear();
        // Laid out as the painter lays a single line out: left to right, aligned by the caller,
        // no width limit, at the top.
        auto layout = std::make_shared<QTextLayout>(text, font);
        QTextOption option;
        option.setTextDirection(Qt::LeftToRight);
        option.setAlignment(Qt::AlignLeft);
        layout->setTextOption(option);
        layout->setCacheEnabled(true);
        layout->beginLayout();
        QTextLine l = layout->createLine();
        l.setLineWidth(0x01000000);
        l.setPosition(QPointF(0, 0));
        layout->endLayout();
        QTextLayout* out = layout.get();
        f->lines.insert(text, std::move(layout));
        return out;
    }

    std::vector<Font> fonts_;
};

} // namespace

class DataGrid::Delegate : public QStyledItemDelegate {
public:
    Delegate(DataGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}

    void initStyleOption(QStyleOptionViewItem* opt, const QModelIndex& index) const override
    {
        QStyledItemDelegate::initStyleOption(opt, index);
        if (!(opt->state & QStyle::State_Selected)) return;
        const CellStyle s = grid_->model().cellStyle(index.row(), index.column(), true);
        if (s.selectedBackground) opt->palette.setColor(QPalette::Highlight, *s.selectedBackground);
        if (s.selectedText) opt->palette.setColor(QPalette::HighlightedText, *s.selectedText);
    }

    // Cells of text are drawn directly (background, one clipped line): the general item painting
    // lays every cell's text out for wrapping, which costs more than the grid's own reading. A
    // plain cell takes what it shows from the model in one call (the style option's roles would
    // each go through a variant); check boxes, pictures of the model and group rows fill the
    // general option.
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const DataSetModel& m = grid_->model();
        const DataSetModel::PaintingCell painting(m);
        DataSetModel::PlainCell cell;
        if (index.model() == &m && m.plainCell(index.row(), index.column(), cell)) {
            const bool selected = option.state & QStyle::State_Selected;
            const QPalette::ColorGroup cg = colorGroup(option.state);
            if (!selected) {
                paintCell(p, option.rect, cell.style.background ? QBrush(*cell.style.background) : QBrush(), cell.style,
                          cell.text, cell.style.font ? cell.style.font->resolve(option.font) : option.font,
                          cell.style.text ? *cell.style.text : option.palette.color(cg, QPalette::Text), cell.alignment);
                return;
            }
            const CellStyle chosen = m.cellStyle(index.row(), index.column(), true);   // selection colours, picture
            paintCell(p, option.rect,
                      chosen.selectedBackground ? QBrush(*chosen.selectedBackground) : option.palette.brush(cg, QPalette::Highlight),
                      chosen, cell.text, cell.style.font ? cell.style.font->resolve(option.font) : option.font,
                      chosen.selectedText ? *chosen.selectedText : option.palette.color(cg, QPalette::HighlightedText),
                      cell.alignment);
            return;
        }
        QStyleOptionViewItem opt = option;
        initStyleOption(&opt, index);
        if (opt.features & (QStyleOptionViewItem::HasCheckIndicator | QStyleOptionViewItem::HasDecoration)) {
            QStyledItemDelegate::paint(p, option, index);
            return;
        }
        const bool selected = opt.state & QStyle::State_Selected;
        const QPalette::ColorGroup cg = colorGroup(opt.state);
        paintCell(p, opt.rect, selected ? opt.palette.brush(cg, QPalette::Highlight) : opt.backgroundBrush,
                  m.cellStyle(index.row(), index.column(), selected), opt.text, opt.font,
                  opt.palette.color(cg, selected ? QPalette::HighlightedText : QPalette::Text), opt.displayAlignment);
    }

    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        if (isMemo(index)) {
            auto* e = new QPlainTextEdit(parent);
            e->setObjectName(QStringLiteral("MemoPopup"));
            return e;
        }
        return QStyledItemDelegate::createEditor(parent, opt, index);
    }
    void setEditorData(QWidget* editor, const QModelIndex& index) const override
    {
        if (auto* e = qobject_cast<QPlainTextEdit*>(editor)) {
            e->setPlainText(index.data(Qt::EditRole).toString());
            return;
        }
        QStyledItemDelegate::setEditorData(editor, index);
    }
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override
    {
        if (auto* e = qobject_cast<QPlainTextEdit*>(editor)) {
            model->setData(index, e->toPlainText(), Qt::EditRole);
            return;
        }
        QStyledItemDelegate::setModelData(editor, model, index);
    }
    void updateEditorGeometry(QWidget* editor, const QStyleOptionViewItem& opt, const QModelIndex& index) const override
    {
        if (isMemo(index)) {
            // The memo pops up larger than its cell so that several lines can be read.
            QRect r = opt.rect;
            r.setWidth(std::max(r.width(), 260));
            r.setHeight(std::max(r.height(), 120));
            editor->setGeometry(r);
            return;
        }
        QStyledItemDelegate::updateEditorGeometry(editor, opt, index);
    }

private:
    // The background, then the cell's picture or its one line of text.
    void paintCell(QPainter* p, const QRect& rect, const QBrush& background, const CellStyle& style, const QString& text,
                   const QFont& font, const QColor& pen, Qt::Alignment alignment) const
    {
        if (background.style() != Qt::NoBrush) p->fillRect(rect, background);
        if (style.icon) {
            p->drawImage(rect.topLeft() + style.iconOffset, *style.icon);
            return;
        }
        if (!text.isEmpty()) drawText(p, rect, font, pen, alignment, text);
    }

    static QPalette::ColorGroup colorGroup(QStyle::State state)
    {
        return !(state & QStyle::State_Enabled) ? QPalette::Disabled
             : state & QStyle::State_Active     ? QPalette::Normal
                                                : QPalette::Inactive;
    }

    // One line inside the cell's margins; text longer than its cell is cut at the border. A
    // painter without a clip of its own needs no saved state for that: the clip is dropped again
    // after the text (the next cell sets its own font and pen). The pen of the last colour is
    // kept, and a font the painter has already is not set again: both would be built anew.
    void drawText(QPainter* p, const QRect& cell, const QFont& font, const QColor& pen, Qt::Alignment alignment,
                  const QString& text) const
    {
        const QRect r = cell.adjusted(3, 0, -3, 0);
        const bool saved = p->hasClipping();
        if (saved) p->save();
        if (!(p->font() == font)) p->setFont(font);
        if (pen_.color() != pen || pen_.style() != Qt::SolidLine) pen_ = QPen(pen.isValid() ? pen : QColor(Qt::black));
        p->setPen(pen_);
        p->setClipRect(r, Qt::IntersectClip);
        lines_.draw(p, r, alignment, text);
        if (saved) p->restore();
        else p->setClipping(false);
    }

    bool isMemo(const QModelIndex& index) const
    {
        const DataSetModel& m = grid_->model();
        if (index.column() < 0 || index.column() >= m.columnCount()) return false;
        if (m.column(index.column()).popupMemo) return true;
        db::Field* f = m.field(index.column());
        return f && f->dataType() == db::FieldType::Memo;
    }
    DataGrid* grid_;
    mutable CellLines lines_;
    mutable QPen pen_{Qt::NoPen};
};

// ---- band header and footer bars ---------------------------------------------------------------

class DataGrid::Bar : public QWidget {
public:
    enum Kind { Bands, Footer };
    Bar(DataGrid* grid, Kind kind) : QWidget(grid), grid_(grid), kind_(kind)
    {
        setObjectName(kind == Bands ? QStringLiteral("Bands") : QStringLiteral("Footer"));
        setFixedHeight(fontMetrics().height() + 8);
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter p(this);
        const QPalette pal = palette();
        p.fillRect(rect(), pal.color(QPalette::Button));
        QTableView* v = grid_->view_;
        QHeaderView* h = v->horizontalHeader();
        const int x0 = v->viewport()->geometry().left();
        const DataSetModel& m = grid_->model();
        p.setPen(pal.color(QPalette::ButtonText));
        if (kind_ == Footer) {
            // Rows still to read: the summaries fill in once they are read, step by step.
            const db::DataSet* ds = m.dataSet();
            bool pending = ds && ds->active() && ds->fetchPending();
            if (pending) {
                bool summaries = false;
                for (int c = 0; c < m.columnCount(); ++c) summaries = summaries || m.column(c).footer != Summary::None;
                if (summaries) grid_->readRestLater();
                else pending = false;
            }
            for (int c = 0; c < m.columnCount(); ++c) {
                if (h->isSectionHidden(c) || m.column(c).footer == Summary::None) continue;
                const QRect r(x0 + h->sectionViewportPosition(c), 0, h->sectionSize(c), height());
                p.drawRect(r.adjusted(0, 0, -1, -1));
                Qt::Alignment a = Qt::AlignRight | Qt::AlignVCenter;
                if (m.rows() > 0) a = m.data(m.index(0, c), Qt::TextAlignmentRole).value<Qt::Alignment>();
                if (!pending) p.drawText(r.adjusted(3, 0, -3, 0), int(a), m.footerText(c));
            }
            return;
        }
        for (int b = 0; b < grid_->bandCount(); ++b) {
            int left = INT_MAX, right = INT_MIN;
            for (int c = 0; c < m.columnCount(); ++c) {
                if (h->isSectionHidden(c) || m.column(c).band != b) continue;
                left = std::min(left, h->sectionViewportPosition(c));
                right = std::max(right, h->sectionViewportPosition(c) + h->sectionSize(c));
            }
            if (left > right) continue;
            const QRect r(x0 + left, 0, right - left, height());
            p.drawRect(r.adjusted(0, 0, -1, -1));
            p.drawText(r, Qt::AlignCenter, grid_->bandCaption(b));
        }
    }

private:
    DataGrid* grid_;
    Kind kind_;
};

// ---- group-by box: column titles dropped here group the rows -----------------------------------

namespace {
const char* const kColumnMime = "application/x-grid-column";
}

class DataGrid::GroupBox : public QWidget {
public:
    explicit GroupBox(DataGrid* grid) : QWidget(grid), grid_(grid)
    {
        setObjectName(QStringLiteral("GroupByBox"));
        setAcceptDrops(true);
        auto* lay = new QHBoxLayout(this);
        lay->setContentsMargins(4, 2, 4, 2);
        hint_ = new QLabel(QStringLiteral("Arraste o título de uma coluna para cá para agrupar por ela"), this);
        lay->addWidget(hint_);
        lay->addStretch(1);
    }

    // One button per grouped column, in grouping order; a click ungroups it.
    void rebuild()
    {
        for (QToolButton* b : buttons_) {
            // The clicked one may be running its own slot: it goes later, out of sight now.
            b->setObjectName(QString());
            b->hide();
            b->deleteLater();
        }
        buttons_.clear();
        auto* lay = static_cast<QHBoxLayout*>(layout());
        const DataSetModel& m = grid_->model();
        int at = 0;
        for (int c : m.groupColumns()) {
            auto* b = new QToolButton(this);
            b->setObjectName(QStringLiteral("Group.") + m.column(c).fieldName);
            b->setText(m.caption(c));
            b->setToolTip(QStringLiteral("Clique para desagrupar"));
            const QString name = m.column(c).fieldName;
            connect(b, &QToolButton::clicked, grid_, [g = grid_, name] {
                runHandler(g, [&] { g->ungroup(g->columnOf(name)); });
            });
            lay->insertWidget(at++, b);
            buttons_.push_back(b);
        }
        hint_->setVisible(buttons_.empty());
    }

protected:
    void dragEnterEvent(QDragEnterEvent* e) override
    {
        if (e->mimeData()->hasFormat(kColumnMime)) e->acceptProposedAction();
    }
    void dragMoveEvent(QDragMoveEvent* e) override
    {
        if (e->mimeData()->hasFormat(kColumnMime)) e->acceptProposedAction();
    }
    void dropEvent(QDropEvent* e) override
    {
        if (!e->mimeData()->hasFormat(kColumnMime)) return;
        bool ok = false;
        const int column = e->mimeData()->data(kColumnMime).toInt(&ok);
        if (!ok || column < 0 || column >= grid_->columnCount()) return;
        // Dropped left of a grouped column's button: it goes before that one.
        int position = 0;
        for (QToolButton* b : buttons_)
            if (e->position().x() > b->geometry().center().x()) ++position;
        e->acceptProposedAction();
        runHandler(grid_, [&] { grid_->groupBy(column, position); });
    }

private:
    DataGrid* grid_;
    QLabel* hint_;
    std::vector<QToolButton*> buttons_;
};

// ---- the grid --------------------------------------------------------------------------------

DataGrid::DataGrid(QWidget* parent) : QWidget(parent)
{
    model_ = new DataSetModel(this);
    view_ = new View(this);
    view_->setObjectName(QStringLiteral("View"));
    bandBar_ = new Bar(this, Bar::Bands);
    bandBar_->setVisible(false);
    footerBar_ = new Bar(this, Bar::Footer);
    footerBar_->setVisible(false);

    auto* lay = new QVBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    lay->addWidget(bandBar_);
    lay->addWidget(view_, 1);
    lay->addWidget(footerBar_);

    view_->setModel(model_);
    view_->setItemDelegate(new Delegate(this));
    view_->setSelectionBehavior(QAbstractItemView::SelectRows);
    view_->setSelectionMode(QAbstractItemView::SingleSelection);
    view_->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed
                           | QAbstractItemView::AnyKeyPressed);
    view_->setWordWrap(false);
    applyGridStyle();
    // Fixed row heights: the view never measures rows, so 100,000 of them cost nothing.
    QHeaderView* vh = view_->verticalHeader();
    vh->setSectionResizeMode(QHeaderView::Fixed);
    vh->setDefaultSectionSize(view_->fontMetrics().height() + 6);
    vh->setVisible(false);
    view_->horizontalHeader()->setHighlightSections(false);
    view_->horizontalHeader()->setSectionsClickable(true);

    model_->onCurrentMoved = [this] { followDataSet(); };
    model_->onRefreshed = [this] {
        applyColumns();
        applySpans();
        updateBars();
    };
    connect(model_, &QAbstractItemModel::modelReset, this, [this] { rowsPainted_ = false; });
    connect(view_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& cur, const QModelIndex& prev) { viewCurrentChanged(cur, prev); });
    connect(view_->horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int section) {
        runHandler(this, [&] {
            if (sortOnTitleClick) {
                const SortState s = model_->column(section).sort == SortState::Ascending ? SortState::Descending
                                                                                          : SortState::Ascending;
                sortBy(section, s);
            }
            if (onTitleClick) onTitleClick(*this, section);
        });
    });
    connect(view_, &QAbstractItemView::doubleClicked, this, [this](const QModelIndex& i) {
        if (model_->isGroupRow(i.row())) return;
        if (onDoubleClick) runHandler(this, [&] { onDoubleClick(*this); });
    });
    connect(view_, &QAbstractItemView::clicked, this, [this](const QModelIndex& i) {
        if (model_->isGroupRow(i.row())) runHandler(this, [&] { setExpanded(i.row(), !model_->isExpanded(i.row())); });
        else if (onCellClick) runHandler(this, [&] { onCellClick(*this, i.column()); });
    });
    view_->horizontalHeader()->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(view_->horizontalHeader(), &QHeaderView::customContextMenuRequested, this, [this](const QPoint& pos) {
        QHeaderView* h = view_->horizontalHeader();
        const int section = h->logicalIndexAt(pos);
        if (!filterOnTitleMenu || section < 0) return;
        QMenu* menu = filterMenu(section, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(h->viewport()->mapToGlobal(pos));
    });
    auto repaintBars = [this] { updateBars(); };
    connect(view_->horizontalHeader(), &QHeaderView::sectionResized, this, repaintBars);
    connect(view_->horizontalHeader(), &QHeaderView::sectionMoved, this, repaintBars);
    connect(view_->horizontalScrollBar(), &QScrollBar::valueChanged, this, repaintBars);
}

DataGrid::~DataGrid()
{
    model_->onCurrentMoved = nullptr;
    model_->onRefreshed = nullptr;
}

void DataGrid::setDataSource(db::DataSource* source) { model_->setDataSource(source); }

int DataGrid::addColumn(const QString& fieldName, const QString& caption, int width)
{
    Column c;
    c.fieldName = fieldName;
    c.caption = caption;
    c.width = width;
    return addColumn(std::move(c));
}

int DataGrid::addColumn(Column c)
{
    const int i = model_->addColumn(std::move(c));
    appliedFields_.clear();
    applyColumns();
    return i;
}

void DataGrid::setColumns(std::vector<Column> columns)
{
    appliedFields_.clear();
    model_->setColumns(std::move(columns));
}

void DataGrid::columnsChanged()
{
    appliedFields_.clear();
    model_->columnsChanged();
}

void DataGrid::setColumnVisible(int column, bool visible)
{
    model_->column(column).visible = visible;
    view_->setColumnHidden(column, !visible);
    applySpans();
    updateBars();
}

void DataGrid::applyColumns()
{
    QStringList fields;
    for (const Column& c : model_->columns()) fields << c.fieldName;
    if (fields == appliedFields_) return;
    appliedFields_ = fields;
    const int charWidth = view_->fontMetrics().averageCharWidth();
    for (int i = 0; i < model_->columnCount(); ++i) {
        const Column& c = model_->column(i);
        view_->setColumnHidden(i, !c.visible);
        int w = c.width;
        if (w <= 0)
            if (db::Field* f = model_->field(i); f && f->displayWidth > 0) w = f->displayWidth * charWidth + 8;
        if (c.checkBox && w <= 0) w = 24;
        if (w > 0) view_->setColumnWidth(i, w);
    }
    const int sorted = model_->sortColumn();
    view_->horizontalHeader()->setSortIndicatorShown(sorted >= 0);
    if (sorted >= 0)
        view_->horizontalHeader()->setSortIndicator(
            sorted, model_->column(sorted).sort == SortState::Descending ? Qt::DescendingOrder : Qt::AscendingOrder);
}

int DataGrid::addBand(const QString& caption)
{
    bands_.push_back(caption);
    bandBar_->setVisible(true);
    bandBar_->update();
    return int(bands_.size()) - 1;
}

void DataGrid::readRestLater()
{
    if (readingRest_) return;
    if (!rowsPainted_) {
        // Until the view has painted; a view that does not paint (no room) holds nothing up for long.
        if (!restAfterPaint_)
            QTimer::singleShot(kPaintWaitMs, this, [this] {
                if (!restAfterPaint_) return;
                restAfterPaint_ = false;
                rowsPainted_ = true;
                readRestLater();
            });
        restAfterPaint_ = true;
        return;
    }
    readingRest_ = true;
    // A timer, not a queued call: it runs after the paints already asked for.
    QTimer::singleShot(1, this, [this] {
        readingRest_ = false;
        db::DataSet* ds = model_->dataSet();
        if (!ds || !ds->active() || !ds->fetchPending() || footerBar_->isHidden()) return;
        QElapsedTimer slice;
        slice.start();
        runHandler(this, [&] {
            do ds->fetchMore(kRestStep);
            while (ds->active() && ds->fetchPending() && slice.elapsed() < kRestSliceMs);
        });
        if (ds->fetchPending()) readRestLater();
        else footerBar_->update();
    });
}

void DataGrid::updateBars()
{
    bandBar_->update();
    footerBar_->update();
}

void DataGrid::setReadOnly(bool on)
{
    model_->readOnly = on;
    view_->viewport()->update();
}

void DataGrid::setMultiSelect(bool on)
{
    multiSelect_ = on;
    view_->setSelectionMode(on ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
}

void DataGrid::setFooterVisible(bool on) { footerBar_->setVisible(on); }
bool DataGrid::footerVisible() const { return !footerBar_->isHidden(); }
void DataGrid::setGroupByBoxVisible(bool on)
{
    if (!groupBox_) {
        if (!on) return;
        // Made when first shown: a grid that never groups builds nothing for it.
        groupBox_ = new GroupBox(this);
        static_cast<QVBoxLayout*>(layout())->insertWidget(0, groupBox_);
        view_->horizontalHeader()->viewport()->installEventFilter(this);
    }
    groupBox_->setVisible(on);
    if (on) groupBox_->rebuild();
}
bool DataGrid::groupByBoxVisible() const { return groupBox_ && !groupBox_->isHidden(); }
void DataGrid::setAlternatingRowColors(bool on) { view_->setAlternatingRowColors(on); }

void DataGrid::setCellStyleHandler(std::function<void(const CellInfo&, CellStyle&)> handler)
{
    model_->onCellStyle = std::move(handler);
    view_->viewport()->update();
}

std::vector<int> DataGrid::selectedRecords() const
{
    std::vector<int> out;
    for (const QModelIndex& i : view_->selectionModel()->selectedRows()) {
        const int d = model_->dataSetRow(i.row());
        if (d >= 0) out.push_back(d + 1);
    }
    std::sort(out.begin(), out.end());
    return out;
}

void DataGrid::selectAll()
{
    if (multiSelect_) view_->selectAll();
}

void DataGrid::clearSelection()
{
    syncing_ = true;
    view_->selectionModel()->clearSelection();
    syncing_ = false;
}

void DataGrid::clickCell(int row, int column)
{
    const QModelIndex i = view_->model()->index(row, column);
    if (!i.isValid()) return;
    view_->setCurrentIndex(i);
    emit view_->clicked(i);
}

int DataGrid::selectedColumn() const
{
    const QModelIndex i = view_->currentIndex();
    return i.isValid() ? i.column() : -1;
}

void DataGrid::setSelectedColumn(int column)
{
    if (column < 0 || column >= model_->columnCount()) return;
    int row = view_->currentIndex().row();
    if (row < 0) row = model_->currentRow();
    if (row < 0) return;
    view_->selectionModel()->setCurrentIndex(model_->index(row, column), QItemSelectionModel::NoUpdate);
}

QMenu* DataGrid::filterMenu(int column, QWidget* parent)
{
    auto* menu = new QMenu(parent);
    menu->setObjectName(QStringLiteral("FilterMenu"));
    const QStringList picked = columnFilter(column);
    QAction* all = menu->addAction(QStringLiteral("(Todos)"));
    all->setCheckable(true);
    all->setChecked(picked.isEmpty());
    connect(all, &QAction::triggered, this, [this, column] { runHandler(this, [&] { setColumnFilter(column, {}); }); });
    menu->addSeparator();
    for (const QString& value : model_->filterValues(column)) {
        QAction* a = menu->addAction(value.isEmpty() ? QStringLiteral("(Vazios)") : value);
        a->setCheckable(true);
        a->setChecked(picked.contains(value));
        connect(a, &QAction::triggered, this, [this, column, value] {
            runHandler(this, [&] {
                QStringList now = columnFilter(column);
                if (now.contains(value)) now.removeAll(value);
                else now << value;
                setColumnFilter(column, now);
            });
        });
    }
    return menu;
}

void DataGrid::sortBy(int column, SortState state)
{
    model_->sortBy(column, state);
    appliedFields_.clear();
    applyColumns();
}

// ---- current row both ways -------------------------------------------------------------------

void DataGrid::followDataSet()
{
    if (syncing_) return;
    int row = model_->currentRow();
    if (model_->grouped()) {
        // A record the dataset moved to is shown, opening its groups, and so is one that a change
        // moved to another group; the current record hidden by a collapse the user made keeps
        // its group row selected.
        db::DataSet* ds = dataSet();
        const int d = ds && ds->active() && ds->state() != DataSetState::Insert ? ds->recNo() - 1 : -1;
        if (d >= 0 && (d != followed_ || followedShown_)) {
            syncing_ = true;   // a reset clears the view's current index: not a move of the user
            model_->ensureVisible(d);
            syncing_ = false;
        }
        followed_ = d;
        followedShown_ = d >= 0 && model_->viewRow(d) >= 0;
        row = d >= 0 ? model_->visibleRowOf(d) : model_->currentRow();
    }
    QItemSelectionModel* sel = view_->selectionModel();
    syncing_ = true;
    if (row < 0) {
        sel->clearCurrentIndex();
    } else {
        int col = sel->currentIndex().column();
        if (col < 0 || col >= model_->columnCount() || view_->isColumnHidden(col)) {
            col = 0;
            while (col < model_->columnCount() - 1 && view_->isColumnHidden(col)) ++col;
        }
        const QModelIndex idx = model_->index(row, col);
        if (sel->currentIndex() != idx || (!multiSelect_ && !sel->isRowSelected(row)))
            sel->setCurrentIndex(idx, multiSelect_ ? QItemSelectionModel::NoUpdate
                                                   : QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        view_->scrollTo(idx);
    }
    syncing_ = false;
    footerBar_->update();
}

void DataGrid::viewCurrentChanged(const QModelIndex& cur, const QModelIndex& prev)
{
    if (syncing_) return;
    const bool ok = runHandler(this, [&] {
        if (prev.isValid() && cur.isValid() && cur.column() != prev.column() && onColumnExit)
            onColumnExit(*this, prev.column());
        if (cur.isValid() && (!prev.isValid() || cur.row() != prev.row())) model_->moveTo(cur.row());
    });
    // Refused (a post failed, a handler aborted): the view goes back to the dataset's record.
    if (!ok) {
        syncing_ = true;
        const int row = model_->currentRow();
        if (row >= 0 && prev.isValid())
            view_->selectionModel()->setCurrentIndex(model_->index(row, prev.column()),
                                                     multiSelect_ ? QItemSelectionModel::NoUpdate
                                                                  : QItemSelectionModel::ClearAndSelect
                                                                        | QItemSelectionModel::Rows);
        syncing_ = false;
    }
}

// ---- keys ------------------------------------------------------------------------------------

bool DataGrid::handleKey(int key, Qt::KeyboardModifiers mods)
{
    db::DataSet* ds = dataSet();
    if (!ds || !ds->active()) return false;
    const bool canChange = !model_->readOnly && ds->canModify();
    bool handled = false;
    const int at = view_->currentIndex().row();
    if (model_->isGroupRow(at) && mods == Qt::NoModifier) {
        const bool open = model_->isExpanded(at);
        bool to = open;
        if (key == Qt::Key_Right || key == Qt::Key_Plus) to = true;
        else if (key == Qt::Key_Left || key == Qt::Key_Minus) to = false;
        else if (key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space) to = !open;
        else return false;
        runHandler(this, [&] { setExpanded(at, to); });
        return true;
    }
    runHandler(this, [&] {
        if (key == Qt::Key_Down && mods == Qt::NoModifier && allowInsert && canChange
            && model_->currentRow() == model_->rows() - 1) {
            // Past the last row a new one is appended, unless the last one is itself new.
            handled = true;
            if (ds->state() == DataSetState::Insert && !ds->recordModified()) return;
            ds->checkBrowseMode();
            ds->append();
        } else if (key == Qt::Key_Insert && mods == Qt::NoModifier && allowInsert && canChange) {
            handled = true;
            ds->insert();
        } else if (key == Qt::Key_Delete && mods == Qt::ControlModifier && allowDelete && canChange) {
            handled = true;
            if (ds->isEmpty()) return;
            if (confirmDelete && messageDlg(QStringLiteral("Excluir o registro?"), MsgType::Confirmation, Btn::YesNo)
                                     != Result::Yes)
                return;
            ds->remove();
        } else if (key == Qt::Key_Escape && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert)) {
            handled = true;
            ds->cancel();
        }
    });
    return handled;
}

// ---- grouping --------------------------------------------------------------------------------

void DataGrid::groupBy(int column, int position)
{
    model_->groupBy(column, position);
    groupingChanged();
}

void DataGrid::ungroup(int column)
{
    model_->ungroup(column);
    groupingChanged();
}

void DataGrid::setGroupColumns(const std::vector<int>& columns)
{
    model_->setGroupColumns(columns);
    groupingChanged();
}

void DataGrid::groupingChanged()
{
    followed_ = -1;   // the current record is shown again in the new layout
    if (groupBox_) groupBox_->rebuild();
    followDataSet();
}

void DataGrid::setExpanded(int row, bool on)
{
    if (!model_->isGroupRow(row)) return;
    const int level = model_->groupLevel(row);
    // The toggled group row stays the selected one: count the group rows above it, which a
    // toggle does not change.
    int before = 0;
    for (int r = 0; r < row; ++r) before += model_->isGroupRow(r) ? 1 : 0;
    model_->setExpanded(row, on);
    followedShown_ = followed_ >= 0 && model_->viewRow(followed_) >= 0;
    int target = -1;
    for (int r = 0, seen = 0; r < model_->rows(); ++r)
        if (model_->isGroupRow(r) && seen++ == before) { target = r; break; }
    if (target < 0 || model_->groupLevel(target) != level) return;
    syncing_ = true;
    const QModelIndex idx = model_->index(target, std::max(0, view_->currentIndex().column()));
    view_->selectionModel()->setCurrentIndex(idx, multiSelect_ ? QItemSelectionModel::NoUpdate
                                                               : QItemSelectionModel::ClearAndSelect
                                                                     | QItemSelectionModel::Rows);
    view_->scrollTo(idx);
    syncing_ = false;
}

void DataGrid::expandAll()
{
    model_->expandAll();
    followed_ = -1;
    followDataSet();
}

void DataGrid::collapseAll()
{
    model_->collapseAll();
    followedShown_ = false;
    followDataSet();
}

void DataGrid::applySpans()
{
    if (!model_->grouped() && !spans_) return;   // the plain grid never pays for spans
    view_->clearSpans();
    spans_ = false;
    if (model_->grouped()) {
        int first = 0;
        while (first < model_->columnCount() - 1 && view_->isColumnHidden(first)) ++first;
        const int width = model_->columnCount() - first;
        for (int r = 0; width > 1 && r < model_->rows(); ++r)
            if (model_->isGroupRow(r)) {
                view_->setSpan(r, first, 1, width);
                spans_ = true;
            }
    }
    applyGridStyle();
}

void DataGrid::applyGridStyle()
{
    // Spans cut the lines that cross them, and a style may add lines along hidden headers: those
    // grids leave their lines to the table view.
    auto* v = static_cast<View*>(view_);
    v->ownGrid = !spans_ && !v->style()->styleHint(QStyle::SH_Table_AlwaysDrawLeftTopGridLines, nullptr, v);
    const Qt::PenStyle style = v->ownGrid ? Qt::NoPen : Qt::SolidLine;
    if (v->gridStyle() != style) v->setGridStyle(style);
}

bool DataGrid::eventFilter(QObject* o, QEvent* e)
{
    // A title dragged from the header to the shown group-by box groups by its column.
    if (groupBox_ && o == view_->horizontalHeader()->viewport() && !groupBox_->isHidden()) {
        QHeaderView* h = view_->horizontalHeader();
        if (e->type() == QEvent::MouseButtonPress) {
            auto* me = static_cast<QMouseEvent*>(e);
            pressPos_ = me->position().toPoint();
            pressSection_ = me->button() == Qt::LeftButton ? h->logicalIndexAt(pressPos_) : -1;
        } else if (e->type() == QEvent::MouseMove && pressSection_ >= 0) {
            auto* me = static_cast<QMouseEvent*>(e);
            if ((me->buttons() & Qt::LeftButton)
                && (me->position().toPoint() - pressPos_).manhattanLength() >= QApplication::startDragDistance()) {
                auto* mime = new QMimeData;
                mime->setData(kColumnMime, QByteArray::number(pressSection_));
                pressSection_ = -1;
                auto* drag = new QDrag(h);
                drag->setMimeData(mime);
                drag->exec(Qt::MoveAction);
                return true;
            }
        } else if (e->type() == QEvent::MouseButtonRelease) {
            pressSection_ = -1;
        }
    }
    return QWidget::eventFilter(o, e);
}

} // namespace plat::ui::grid
