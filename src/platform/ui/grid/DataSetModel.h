#pragma once
// An item model over a dataset's record buffer: rows are read straight from the dataset when the
// view asks for them (nothing is copied per row), the row being inserted shows its edit buffer,
// and the model follows the dataset through a data link (DisableControls holds it still).
#include <functional>
#include <map>
#include <set>
#include <vector>
#include <QAbstractTableModel>
#include <QSet>
#include <QStringList>
#include "platform/db/DataSource.h"
#include "platform/ui/grid/GridColumn.h"

namespace plat::ui::grid {

class DataSetModel;

// The cell a custom-draw handler is asked about.
struct CellInfo {
    const DataSetModel& model;
    int row;                 // view row
    int column;              // grid column
    bool selected;
    Variant value() const;                          // this cell's value
    Variant value(const QString& fieldName) const;  // another field of the same row
};

class DataSetModel : public QAbstractTableModel {
public:
    explicit DataSetModel(QObject* parent = nullptr);
    ~DataSetModel() override;

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return link_.dataSource(); }
    db::DataSet* dataSet() const { return link_.dataSet(); }

    // Columns; with none declared the grid shows every visible field of the dataset.
    void setColumns(std::vector<Column> columns);
    const std::vector<Column>& columns() const { return columns_; }
    Column& column(int i) { return columns_[size_t(i)]; }
    const Column& column(int i) const { return columns_[size_t(i)]; }
    int addColumn(Column c);
    int columnOf(const QString& fieldName) const;   // -1 when no column shows the field
    void columnsChanged();                          // after editing columns in place
    db::Field* field(int column) const;             // nullptr when the dataset lacks it

    bool readOnly = false;

    // Rows as the view shows them (sorted when a column is sorted; the row being inserted last).
    int rows() const { return rows_; }
    int dataSetRow(int viewRow) const;              // 0-based dataset row, -1 for the new row
    int viewRow(int dataSetRow) const;
    int currentRow() const;                          // view row of the current record, -1 none
    Variant value(int viewRow, int column) const;
    Variant fieldValue(int viewRow, const QString& fieldName) const;
    QString displayText(int viewRow, int column) const;
    // Moves the dataset to the record of a view row (posting a pending edit first).
    void moveTo(int viewRow);

    // Sorting by one column. A plain stored column is sorted by the dataset when it can (the
    // rows are read again in that order and on demand); otherwise the view orders every row
    // and the dataset keeps its own order.
    void sortBy(int column, SortState state);
    void sort(int column, Qt::SortOrder order) override;
    int sortColumn() const { return sortColumn_; }
    bool sortedByDataSet() const { return sqlSorted_; }

    // The user's filter of the view: a filtered column shows only the records whose text in it
    // (as the grid shows it) is one of the texts picked for it, every filtered column at once.
    // The filter belongs to the view: the dataset keeps every record, a reopened or refreshed
    // dataset is filtered again, and the summaries, groups and exports see the shown records.
    void setColumnFilter(int column, const QStringList& texts);   // empty: the column unfiltered
    QStringList columnFilter(int column) const;
    void clearFilter();
    bool filtered() const { return !filters_.empty(); }
    // The distinct texts of a column over every record, sorted: what the user picks from.
    QStringList filterValues(int column) const;

    // Footer summaries over every row (recomputed lazily after a change).
    Variant summary(int column) const;
    QString footerText(int column) const;

    // Grouping by one or more columns, outermost first: every group shows as a group row (its
    // value and record count) above its records. Groups start collapsed; the dataset keeps its
    // own order. A column keeps its place in the grouping while the columns are edited.
    void setGroupColumns(const std::vector<int>& columns);
    std::vector<int> groupColumns() const;
    void groupBy(int column, int position = -1);     // adds a column, or moves it to position
    void ungroup(int column);
    bool grouped() const { return !groupFields_.isEmpty(); }
    bool isGroupRow(int viewRow) const { return groupAt(viewRow) >= 0; }
    int groupLevel(int viewRow) const;               // 0 outermost, -1 when not a group row
    Variant groupValue(int viewRow) const;
    int groupRecordCount(int viewRow) const;         // records under the group, at every depth
    QString groupText(int viewRow) const;            // "Caption: value (count)", summaries after
    Variant groupSummary(int viewRow, int column) const;   // the column's footer kind, per group
    bool isExpanded(int viewRow) const;
    void setExpanded(int viewRow, bool on);
    void expandAll();
    void collapseAll();
    // Expands the groups around a record so that it has a view row; true when rows changed.
    bool ensureVisible(int dataSetRow);
    // The record's view row, or the row of the collapsed group that hides it; -1 when none.
    int visibleRowOf(int dataSetRow) const;

    // Every row as if every group were expanded (group rows and records in view order, the row
    // being inserted last): what an export writes.
    struct RowRef {
        int group;     // >= 0: a group row (pass to groupTitle)
        int record;    // else the dataset row, -1 for the row being inserted
    };
    std::vector<RowRef> expandedRows() const;
    QString groupTitle(int group) const;
    Variant recordValue(int dataSetRow, int column) const;
    QString recordText(int dataSetRow, int column) const;

    // Custom drawing: the style of a cell from its row's values.
    std::function<void(const CellInfo&, CellStyle&)> onCellStyle;
    CellStyle cellStyle(int viewRow, int column, bool selected) const;
    // While it lives, the handler's style of a cell is asked once per selection state: the
    // painting of one cell reads it for its colours, its font, its selection colours and its
    // picture, through several of the view's roles.
    class PaintingCell {
    public:
        explicit PaintingCell(const DataSetModel& m) : m_(m) { ++m_.paintingCell_; }
        ~PaintingCell()
        {
            if (--m_.paintingCell_ == 0) m_.cellStyles_.clear();
        }
        PaintingCell(const PaintingCell&) = delete;
        PaintingCell& operator=(const PaintingCell&) = delete;

    private:
        const DataSetModel& m_;
    };

    // What the painting of a plain cell reads, with the draw handler asked once: its text (line
    // breaks as the view's display text has them), its alignment and its unselected style. False
    // for group rows, check-box columns and cells out of range: those paint the general way.
    struct PlainCell {
        QString text;
        Qt::Alignment alignment;
        CellStyle style;
    };
    bool plainCell(int viewRow, int column, PlainCell& out) const;

    // Told after the model followed a dataset change: the current record may have moved.
    std::function<void()> onCurrentMoved;
    std::function<void()> onRefreshed;              // rows or summaries may have changed

    // QAbstractItemModel
    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    QVariant headerData(int section, Qt::Orientation o, int role) const override;
    // Rows still to read in the dataset: the view asks for them as it scrolls. A sorted or
    // grouped view holds every row already.
    bool canFetchMore(const QModelIndex& parent) const override;
    void fetchMore(const QModelIndex& parent) override;
    static constexpr int kFetchStep = 200;
    // Reads every row still to fetch (a sort, the summaries, an export need them all).
    void readAll() const;

    bool cellEditable(int viewRow, int column) const;
    QString caption(int column) const;

private:
    void relink();              // dataset opened, closed, replaced: everything again
    void refresh();             // rows may have come or gone, values changed
    void rowChanged();          // values of the current record changed
    void rowsFetched();         // the dataset read more rows after the ones shown
    void bindFields();
    void buildOrder();
    int computeRows() const;
    int insertViewRow() const;
    Qt::Alignment alignmentOf(int column) const;    // of a record's cell
    Variant valueOf(int viewRow, int fieldIndex) const;
    Variant recValue(int dataSetRow, int fieldIndex) const;
    QString formatSummary(int column, const Variant& s) const;
    int groupAt(int viewRow) const;                  // group index of a group row, else -1
    void buildGroups(std::vector<std::vector<Variant>>& keys);
    void buildItems();
    void regroup();                                  // after the grouping or expansion changed
    QString groupKey(int level, const Variant& v, const QString& parentKey) const;

    db::DataLink link_;
    std::vector<Column> columns_;
    bool autoColumns_ = true;
    std::vector<int> fieldIdx_;          // per column, -1 unbound
    int rows_ = 0;
    int sortColumn_ = -1;
    bool sqlSorted_ = false;             // the dataset holds its rows in the sort's order
    bool sqlStale_ = false;              // rows changed since: the view sorts them itself
    bool ordering_ = false;              // the dataset is reading its rows again for the sort
    bool viewSorted() const { return sortColumn_ >= 0 && !sqlSorted_; }
    void orderDataSet();
    bool mapped_ = false;                // view rows go through order_ (sorted by the view, filtered)
    std::vector<int> order_;             // view row -> dataset row when mapped
    std::vector<int> inverse_;           // dataset row -> view row, -1 filtered out
    std::map<QString, QSet<QString>> filters_;   // by upper-case field name
    // The filtered columns that the grid shows, with their picked texts.
    using BoundFilters = std::vector<std::pair<int, const QSet<QString>*>>;
    BoundFilters boundFilters() const;
    QString filterText(int dataSetRow, int column) const;
    bool passes(int dataSetRow, const BoundFilters& filters) const;
    // Lays every row out again (binding the fields first when asked) and tells the grid.
    void relayout(bool rebind = false);
    struct AskedStyle {
        int row, column;
        bool selected;
        CellStyle style;
    };
    mutable std::vector<AskedStyle> cellStyles_;   // while a cell paints
    mutable int paintingCell_ = 0;
    mutable std::vector<Variant> sums_;
    mutable bool sumsDirty_ = true;
    mutable bool laying_ = false;        // inside a reset that counts the rows itself

    struct Group {
        int level;
        Variant value;
        int begin, end;      // its records: grouped_[begin, end)
        int next;            // the group after its subtree
        int parent;          // -1 at the outermost level
        QString key;         // the values down to it: expansion survives rebuilding
    };
    QStringList groupFields_;            // grouping columns by field name, outermost first
    std::vector<int> groupFieldIdx_;     // their dataset fields (-1 unbound)
    std::vector<Group> groups_;          // in view order, each before its subgroups
    std::vector<int> grouped_;           // dataset rows in grouped order
    std::vector<int> leafOf_;            // dataset row -> innermost group
    std::vector<int> items_;             // view row -> dataset row (>= 0) or ~group
    std::vector<int> recView_;           // dataset row -> view row, -1 inside a collapsed group
    std::vector<int> groupView_;         // group -> view row, -1 inside a collapsed group
    std::set<QString> expanded_;         // keys of the expanded groups
};

// Text of a value as a field shows it (display format, dates, numbers with the library's
// separators).
QString formatValue(const db::Field& f, const Variant& v);
// Orders values for sorting: null first, numbers and dates by value, texts case-insensitively.
int compareValues(const Variant& a, const Variant& b);

} // namespace plat::ui::grid
