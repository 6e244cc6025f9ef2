#pragma once
// An item model over a dataset's record buffer: rows are read straight from the dataset when the
// view asks for them (nothing is copied per row), the row being inserted shows its edit buffer,
// and the model follows the dataset through a data link (DisableControls holds it still).
#include <functional>
#include <vector>
#include <QAbstractTableModel>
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

    // Sorting by one column (view order only; the dataset keeps its own order).
    void sortBy(int column, SortState state);
    void sort(int column, Qt::SortOrder order) override;
    int sortColumn() const { return sortColumn_; }

    // Footer summaries over every row (recomputed lazily after a change).
    Variant summary(int column) const;
    QString footerText(int column) const;

    // Custom drawing: the style of a cell from its row's values.
    std::function<void(const CellInfo&, CellStyle&)> onCellStyle;
    CellStyle cellStyle(int viewRow, int column, bool selected) const;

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

    bool cellEditable(int viewRow, int column) const;
    QString caption(int column) const;

private:
    void relink();              // dataset opened, closed, replaced: everything again
    void refresh();             // rows may have come or gone, values changed
    void rowChanged();          // values of the current record changed
    void bindFields();
    void buildOrder();
    int computeRows() const;
    int insertViewRow() const;
    Variant valueOf(int viewRow, int fieldIndex) const;

    db::DataLink link_;
    std::vector<Column> columns_;
    bool autoColumns_ = true;
    std::vector<int> fieldIdx_;          // per column, -1 unbound
    int rows_ = 0;
    int sortColumn_ = -1;
    std::vector<int> order_;             // view row -> dataset row when sorted
    std::vector<int> inverse_;
    mutable std::vector<Variant> sums_;
    mutable bool sumsDirty_ = true;
};

// Text of a value as a field shows it (display format, dates, numbers with the library's
// separators).
QString formatValue(const db::Field& f, const Variant& v);
// Orders values for sorting: null first, numbers and dates by value, texts case-insensitively.
int compareValues(const Variant& a, const Variant& b);

} // namespace plat::ui::grid
