#pragma once
// A grid over a dataset: the table view on a DataSetModel, with header bands, a footer of
// summaries, an optional group-by box, custom cell styles, check-box and memo columns, and the
// keys of a data grid (append past the last row, insert, delete). The current row of the view and
// the current record of the dataset follow each other.
#include <functional>
#include <vector>
#include <QWidget>
#include "platform/ui/grid/DataSetModel.h"

class QLabel;
class QMenu;
class QTableView;

namespace plat::ui::grid {

class DataGrid : public QWidget {
public:
    explicit DataGrid(QWidget* parent = nullptr);
    ~DataGrid() override;

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return model_->dataSource(); }
    db::DataSet* dataSet() const { return model_->dataSet(); }
    DataSetModel& model() const { return *model_; }
    QTableView* view() const { return view_; }

    // Columns (none declared: every visible field). Edit a column in place, then columnsChanged().
    int addColumn(const QString& fieldName, const QString& caption = {}, int width = 0);
    int addColumn(Column c);
    void setColumns(std::vector<Column> columns);
    int columnCount() const { return model_->columnCount(); }
    Column& column(int i) { return model_->column(i); }
    int columnOf(const QString& fieldName) const { return model_->columnOf(fieldName); }
    void columnsChanged();
    void setColumnVisible(int column, bool visible);

    // Bands: header groups over the columns whose band is their index.
    int addBand(const QString& caption);
    int bandCount() const { return int(bands_.size()); }
    QString bandCaption(int band) const { return bands_[size_t(band)]; }

    // Behaviour.
    void setReadOnly(bool on);
    bool isReadOnly() const { return model_->readOnly; }
    void setMultiSelect(bool on);
    bool multiSelect() const { return multiSelect_; }
    bool allowInsert = true;        // Insert key, and Down on the last row appends a row
    bool allowDelete = true;        // Ctrl+Del removes the current record
    bool confirmDelete = true;      // asks before Ctrl+Del removes
    bool sortOnTitleClick = false;  // a title click toggles the view's sort by that column
    void setFooterVisible(bool on);
    bool footerVisible() const;
    void setGroupByBoxVisible(bool on);
    bool groupByBoxVisible() const;
    void setAlternatingRowColors(bool on);
    // Grouping by columns, outermost first (the user drops a column title on the group-by box,
    // and clicks a grouped column's button there to ungroup it). Clicking a group row, or
    // Left/Right (-/+) on it, collapses and expands it.
    void groupBy(int column, int position = -1);
    void ungroup(int column);
    void setGroupColumns(const std::vector<int>& columns);
    std::vector<int> groupColumns() const { return model_->groupColumns(); }
    bool isGroupRow(int row) const { return model_->isGroupRow(row); }
    void setExpanded(int row, bool on);
    void expandAll();
    void collapseAll();

    // Selection: records marked in a multi-row grid (1-based record numbers of the dataset).
    std::vector<int> selectedRecords() const;
    void selectAll();
    void clearSelection();
    int selectedColumn() const;
    void setSelectedColumn(int column);
    int currentRow() const { return model_->currentRow(); }

    // Iteration over the view's rows, in the view's order.
    int rowCount() const { return model_->rows(); }
    Variant value(int row, int column) const { return model_->value(row, column); }
    Variant value(int row, const QString& fieldName) const { return model_->fieldValue(row, fieldName); }
    QString displayText(int row, int column) const { return model_->displayText(row, column); }

    // Sorting of the view.
    void sortBy(int column, SortState state);
    SortState sortState(int column) const { return model_->column(column).sort; }

    // The user's filter of the view (a right click on a column's title opens the menu of its
    // values): a filtered column shows only the records whose text is one of its picked texts.
    void setColumnFilter(int column, const QStringList& texts) { model_->setColumnFilter(column, texts); }
    QStringList columnFilter(int column) const { return model_->columnFilter(column); }
    void clearFilter() { model_->clearFilter(); }
    bool filtered() const { return model_->filtered(); }
    bool filterOnTitleMenu = true;
    // The filter menu of a column, made for the caller: "(Todos)" shows every value again, each
    // value's entry adds it to the shown ones or takes it away.
    QMenu* filterMenu(int column, QWidget* parent = nullptr);

    QString footerText(int column) const { return model_->footerText(column); }
    CellStyle cellStyle(int row, int column, bool selected = false) const
    {
        return model_->cellStyle(row, column, selected);
    }

    // Events (every one runs through the screens' handler wrapper).
    std::function<void(DataGrid&, int column)> onTitleClick;    // header click; column(i).fieldName
    std::function<void(DataGrid&, int column)> onColumnExit;    // before the current column changes
    std::function<void(DataGrid&)> onDoubleClick;
    std::function<void(DataGrid&, int column)> onCellClick;     // a click on a cell of a record row
    // A click on a cell as the user makes it: the row becomes current, then onCellClick.
    void clickCell(int row, int column);
    void setCellStyleHandler(std::function<void(const CellInfo&, CellStyle&)> handler);

    // Key handling of the view (public for the view; screens use the flags above).
    bool handleKey(int key, Qt::KeyboardModifiers mods);

private:
    class View;
    class Delegate;
    class Bar;
    class GroupBox;
    void followDataSet();
    void viewCurrentChanged(const QModelIndex& cur, const QModelIndex& prev);
    void applyColumns();
    void updateBars();
    void applySpans();
    void applyGridStyle();         // who draws the grid's lines: the grid, or the table view
    void groupingChanged();
    void readRestLater();          // footer summaries wait for the rows still to read
    bool eventFilter(QObject* o, QEvent* e) override;

    DataSetModel* model_;
    QTableView* view_;
    GroupBox* groupBox_ = nullptr;  // made when first shown
    Bar* bandBar_;
    Bar* footerBar_;
    std::vector<QString> bands_;
    QStringList appliedFields_;
    bool multiSelect_ = false;
    bool syncing_ = false;
    bool spans_ = false;           // group rows span the columns
    int followed_ = -1;            // record the view last followed (grouped grids)
    bool followedShown_ = false;   // and whether it had a row of its own
    QPoint pressPos_;              // title press, to start dragging it to the group-by box
    int pressSection_ = -1;
    bool readingRest_ = false;     // a step of reading the rest is scheduled
    bool rowsPainted_ = false;     // the view has painted since the model last changed its rows
    bool restAfterPaint_ = false;  // and the reading of the rest waits for that
    friend class Bar;
};

} // namespace plat::ui::grid
