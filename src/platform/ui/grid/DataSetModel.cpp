/*
 * Presents a database dataset as a Qt table model whose rows can be sorted, filtered by cell text
 * or folded into groups. Dataset events arrive through link_ and end in relink, refresh,
 * rowsFetched or rowChanged, which rebuild the row maps where needed and emit Qt's model signals.
 * buildOrder picks the mapping: plain dataset order, order_ with inverse_ for a sort or filter
 * done here, or items_ with recView_ for groups. dataSetRow and viewRow translate between view
 * rows and dataset records for reading, painting and editing. Fields must be bound before
 * buildOrder runs, and grouped or filtered rows can be counted only after it.
 */
#include "platform/ui/grid/DataSetModel.h"
#include <algorithm>
#include <QFont>
#include <QGuiApplication>
#include <QPalette>
#include "platform/core/Formats.h"
#include "platform/ui/Handlers.h"

namespace plat::ui::grid {

using db::DataSet;
using db::DataSetState;
using db::Field;
using db::FieldType;

namespace {

bool isDateType(FieldType t) { return t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Time; }

// Empty and null count as the same value. If one side is a number, the other is converted to one,
// so the number 1 matches the text "1"; text that does not convert means the values differ.
bool sameValue(const Variant& a, const Variant& b)
{
    if (a.isEmptyOrNull() || b.isEmptyOrNull()) return a.isEmptyOrNull() && b.isEmptyOrNull();
    try {
        if ((a.isNumeric() || a.type() == VarType::Boolean) && (b.isNumeric() || b.type() == VarType::Boolean))
            return a.toDouble() == b.toDouble();
        if (a.isNumeric() || b.isNumeric()) return a.toDouble() == b.toDouble();
    } catch (const ConversionError&) {
        return false;
    }
    // Reached when neither side is numeric, for example a Boolean against a text. This comparison
    // is case-sensitive, unlike compareValues.
    return a.toString() == b.toString();
}

} // namespace

// ---- values and texts ------------------------------------------------------------------------

QString formatValue(const Field& f, const Variant& v)
{
    if (v.isEmptyOrNull()) return {};
    // A value that does not fit the field's type is not an error here: the empty catch lets it
    // fall through to its plain text at the end.
    try {
        const FieldType t = f.dataType();
        // A date value held in a field of another type takes this path too. The field's own format
        // wins; without one, the field type decides between the date alone, the time alone and the
        // full text.
        if (isDateType(t) || v.type() == VarType::DateTime) {
            const DateTime d = v.toDateTime();
            if (!f.displayFormat.isEmpty()) return d.format(f.displayFormat);
            if (t == FieldType::Date) return d.format(formatSettings().shortDateFormat);
            if (t == FieldType::Time) return d.format(formatSettings().longTimeFormat);
            return d.toString();
        }
        if (db::isNumericType(t) && !f.displayFormat.isEmpty()) return formatFloat(f.displayFormat, v.toDouble());
    } catch (const ConversionError&) {
    }
    return v.toString();
}

// Gives -1, 0 or 1, or any negative or positive number for texts, so callers must test the sign
// only. Sorting, grouping and Min/Max all use this order.
int compareValues(const Variant& a, const Variant& b)
{
    const bool an = a.isEmptyOrNull(), bn = b.isEmptyOrNull();
    // Nulls and empties are equal to each other and come before everything else: first in an
    // ascending sort, last in a descending one.
    if (an || bn) return an == bn ? 0 : an ? -1 : 1;
    // Numbers, Booleans and dates share one numeric scale, with a date taken as its count of days,
    // so a column that mixes them still has an order.
    auto num = [](const Variant& v) { return v.isNumeric() || v.type() == VarType::Boolean || v.type() == VarType::DateTime; };
    if (num(a) && num(b)) {
        const double x = a.type() == VarType::DateTime ? a.toDateTime().days() : a.toDouble();
        const double y = b.type() == VarType::DateTime ? b.toDateTime().days() : b.toDouble();
        return x < y ? -1 : x > y ? 1 : 0;
    }
    // "Rome" and "ROME" compare as equal, so a stable sort leaves them in dataset order and
    // grouping puts them together.
    return QString::compare(a.toString(), b.toString(), Qt::CaseInsensitive);
}

Variant CellInfo::value() const { return model.value(row, column); }
Variant CellInfo::value(const QString& fieldName) const { return model.fieldValue(row, fieldName); }

// ---- model -----------------------------------------------------------------------------------

DataSetModel::DataSetModel(QObject* parent) : QAbstractTableModel(parent)
{
    link_.activeChanged = [this] { relink(); };
    link_.dataSetChanged = [this] {
        // ordering_ is set while orderDataSet reorders the dataset. Reacting to events raised then
        // would start a second layout inside the first.
        if (ordering_) return;
        // Once the data changes after the dataset sorted it, that order can no longer be relied
        // on. The flag stays set until the columns, the sort or the link are set up again, and the
        // view sorts the rows meanwhile.
        sqlStale_ = sqlStale_ || sqlSorted_;
        refresh();
    };
    link_.recordChanged = [this](Field* f) {
        if (ordering_) return;
        rowChanged();
        // A null field stands for a change of the whole record, such as a move; a change to one
        // field only repaints the row.
        if (!f && onCurrentMoved) onCurrentMoved();
    };
    link_.rowsFetched = [this] { if (!ordering_) rowsFetched(); };
    link_.editingChanged = [this] {
        if (ordering_) return;
        // Starting or ending an insert adds or removes a view row, which shows as a different
        // count and needs a new layout. Other state changes leave the rows alone.
        if (computeRows() != rows_) refresh();
        else if (onCurrentMoved) onCurrentMoved();
    };
}

DataSetModel::~DataSetModel()
{
    // Cleared before the source is detached, as the detaching reports through activeChanged and
    // would run relink on a model being destroyed.
    link_.activeChanged = nullptr;
    link_.setDataSource(nullptr);
}

void DataSetModel::setDataSource(db::DataSource* source)
{
    // A new source relinks through the link's activeChanged; the same one is laid out again.
    if (link_.dataSource() != source) link_.setDataSource(source);
    else relink();
}

// Replaces all columns. An empty list switches to automatic columns, which bindFields makes from
// the dataset's visible fields. If several columns carry a sort state, the first one becomes the
// sort column.
void DataSetModel::setColumns(std::vector<Column> columns)
{
    // The reset must span every change up to rows_, so that views never ask for cells while
    // columns, bindings and row maps disagree.
    beginResetModel();
    autoColumns_ = columns.empty();
    columns_ = std::move(columns);
    sortColumn_ = -1;
    sqlStale_ = false;
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].sort != SortState::None) { sortColumn_ = int(i); break; }
    bindFields();
    buildOrder();
    rows_ = computeRows();
    sumsDirty_ = true;
    endResetModel();
    if (onRefreshed) onRefreshed();
}

int DataSetModel::addColumn(Column c)
{
    // Automatic columns are dropped first, so adding a column to an automatic grid leaves just the
    // new one, and setColumns then turns the automatic mode off.
    if (autoColumns_) columns_.clear();
    std::vector<Column> cols = columns_;
    cols.push_back(std::move(c));
    setColumns(std::move(cols));
    return int(columns_.size()) - 1;
}

// Applies columns edited in place by sending them through setColumns again. Automatic mode stays
// on only if it was on and there are still no columns; otherwise the edited set survives a later
// bindFields instead of being generated anew.
void DataSetModel::columnsChanged()
{
    std::vector<Column> cols = columns_;
    const bool wasAuto = autoColumns_;
    setColumns(std::move(cols));
    autoColumns_ = wasAuto && columns_.empty();
}

// Gives the first match, or -1. Case must be ignored because filters_ is keyed by upper-case field
// names, which boundFilters looks up here.
int DataSetModel::columnOf(const QString& fieldName) const
{
    for (size_t i = 0; i < columns_.size(); ++i)
        if (columns_[i].fieldName.compare(fieldName, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

// Null for a column without a field, and also while no dataset is linked. The check against
// fieldCount covers an index bound before the dataset's fields changed.
Field* DataSetModel::field(int column) const
{
    DataSet* ds = dataSet();
    if (!ds || column < 0 || column >= int(fieldIdx_.size())) return nullptr;
    const int fi = fieldIdx_[size_t(column)];
    if (fi < 0 || fi >= ds->fieldCount()) return nullptr;
    return &ds->field(fi);
}

// The column must be in range. The column's own caption comes first, then the field's label, then
// the field name; a check-box column with no caption keeps an empty title.
QString DataSetModel::caption(int column) const
{
    const Column& c = columns_[size_t(column)];
    if (!c.caption.isEmpty() || c.checkBox) return c.caption;
    if (Field* f = field(column)) return f->label();
    return c.fieldName;
}

// Looks up field names once and stores their indexes, so that reading a cell needs no search by
// name. Automatic columns are rebuilt on each call, which leaves none while the dataset is closed.
void DataSetModel::bindFields()
{
    DataSet* ds = dataSet();
    const bool active = ds && ds->active();
    if (autoColumns_) {
        columns_.clear();
        if (active)
            for (int i = 0; i < ds->fieldCount(); ++i)
                if (ds->field(i).visible) {
                    Column c;
                    c.fieldName = ds->field(i).fieldName();
                    columns_.push_back(std::move(c));
                }
    }
    // -1 marks a column or group level with no matching field. Such cells read as null, and the
    // lists keep the same length as the columns and group fields they follow.
    fieldIdx_.assign(columns_.size(), -1);
    groupFieldIdx_.assign(size_t(groupFields_.size()), -1);
    if (!active) return;
    for (size_t i = 0; i < columns_.size(); ++i)
        if (Field* f = ds->findField(columns_[i].fieldName)) fieldIdx_[i] = f->index();
    for (qsizetype i = 0; i < groupFields_.size(); ++i)
        if (Field* f = ds->findField(groupFields_[i])) groupFieldIdx_[size_t(i)] = f->index();
}

int DataSetModel::computeRows() const
{
    DataSet* ds = dataSet();
    if (!ds || !ds->active() || !dataSource()->enabled) return 0;
    // A view sort holds every record; a filter only those it let through when last laid out (a
    // filtered view is laid out again on every change before its rows are counted).
    const int records = grouped() ? int(items_.size()) : mapped_ && filtered() ? int(order_.size()) : ds->fetchedCount();
    // A record being inserted is not among the stored ones, so it adds a row of its own: 40
    // fetched records with an insert open give 41 rows.
    return records + (ds->insertRow() >= 0 ? 1 : 0);
}

// The view row of the record being inserted, or -1. In plain dataset order it stands where the
// dataset puts it, but a sorted, filtered or grouped view has no natural place for it and shows it
// last.
int DataSetModel::insertViewRow() const
{
    DataSet* ds = dataSet();
    if (!ds || ds->insertRow() < 0 || rows_ == 0) return -1;
    if (mapped_ || grouped()) return rows_ - 1;
    return std::clamp(ds->insertRow(), 0, rows_ - 1);
}

void DataSetModel::readAll() const
{
    // The rows read here reach the view through rowsFetched, unless a reset under way counts
    // them itself.
    DataSet* ds = dataSet();
    if (ds && ds->active() && ds->fetchPending()) ds->fetchRest();
}

void DataSetModel::orderDataSet()
{
    // Only the sort needs every row: the dataset orders them, and they come on demand.
    DataSet* ds = dataSet();
    sqlSorted_ = false;
    // Rows changed since the dataset ordered them: the view sorts them as they stand.
    if (!ds || !ds->active() || !dataSource()->enabled || ordering_ || sqlStale_) return;
    // -1 when no sort is set or the sort column has no field. Groups need their own order, so a
    // grouped view never asks the dataset to sort.
    const int fi = sortColumn_ >= 0 && sortColumn_ < int(fieldIdx_.size()) ? fieldIdx_[size_t(sortColumn_)] : -1;
    const bool wanted = !grouped() && fi >= 0;
    const bool desc = sortColumn_ >= 0 && columns_[size_t(sortColumn_)].sort == SortState::Descending;
    // From here until the flag is cleared, the link's data, record, fetch and editing callbacks do
    // nothing.
    ordering_ = true;
    try {
        // If the dataset declines the order, sqlSorted_ stays false and buildOrder sorts the
        // records itself.
        if (wanted) sqlSorted_ = ds->orderBy(ds->field(fi).fieldName(), desc);
        // A sort the view does itself starts from the dataset's own order.
        if (!sqlSorted_ && !ds->orderField().isEmpty()) ds->orderBy({}, false);
    } catch (...) {
        // Without this reset a failed ordering would leave the model deaf to later dataset events.
        ordering_ = false;
        throw;
    }
    ordering_ = false;
}

// Rebuilds the maps between view rows and records. The steps depend on each other: the dataset is
// asked to sort first, because its answer decides whether the view must, and just then are all
// rows read. Callers wrap this in a model reset or a layout change.
void DataSetModel::buildOrder()
{
    order_.clear();
    inverse_.clear();
    mapped_ = false;
    DataSet* ds = dataSet();
    orderDataSet();
    // laying_ makes rowsFetched ignore the rows read below, as the caller counts them itself. The
    // old value is restored rather than cleared, so an inner call does not end an outer layout.
    const bool wasLaying = laying_;
    laying_ = true;
    if ((grouped() || viewSorted() || filtered()) && ds && ds->active() && dataSource()->enabled) readAll();
    laying_ = wasLaying;
    if (grouped()) {
        groups_.clear();
        grouped_.clear();
        leafOf_.clear();
        if (ds && ds->active() && dataSource()->enabled) {
            std::vector<std::vector<Variant>> keys;
            buildGroups(keys);
        }
        // Runs for a closed dataset as well, where the emptied groups leave items_ empty and
        // computeRows finds no stale rows.
        buildItems();
        return;
    }
    if (!ds || !ds->active() || !dataSource()->enabled) return;
    const int fi = viewSorted() && sortColumn_ < int(fieldIdx_.size()) ? fieldIdx_[size_t(sortColumn_)] : -1;
    const BoundFilters filters = boundFilters();
    // With nothing to sort here and nothing to filter, mapped_ stays false and view rows equal
    // record numbers.
    if (fi < 0 && filters.empty()) return;
    const int n = ds->recordCount();
    order_.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        if (passes(i, filters)) order_.push_back(i);
    if (fi >= 0) {
        // Keys are stored by record number, not by position in order_, so the comparison can look
        // them up directly while order_ is being shuffled.
        std::vector<Variant> keys(static_cast<size_t>(n));
        const bool calc = ds->field(fi).isCalculated();
        // recValue gives a calculated field's value for the current record alone, so there is
        // nothing to sort the others by. Equal null keys make the stable sort keep the dataset's
        // order.
        for (int i : order_) keys[size_t(i)] = calc ? Variant::null() : ds->valueAt(i, fi);
        const bool desc = columns_[size_t(sortColumn_)].sort == SortState::Descending;
        std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
            const int c = compareValues(keys[size_t(a)], keys[size_t(b)]);
            // Descending turns the test round instead of reversing the result, so records with
            // equal keys keep their dataset order in both directions.
            return desc ? c > 0 : c < 0;
        });
    }
    // inverse_ leads from record to view row, with -1 for a record the filter hides. With four
    // records and order_ {2, 0, 3} it becomes {1, -1, 0, 2}.
    inverse_.assign(size_t(n), -1);
    for (size_t v = 0; v < order_.size(); ++v) inverse_[size_t(order_[v])] = int(v);
    mapped_ = true;
}

// Used when the dataset opens, closes or is replaced: field indexes may differ, and an earlier
// stale sort no longer counts.
void DataSetModel::relink()
{
    sqlStale_ = false;
    relayout(true);
}

// Lays everything out again under one reset. Rebinding is needed when the columns' fields or the
// group fields may have changed. The callbacks come after endResetModel, so they see a finished
// model.
void DataSetModel::relayout(bool rebind)
{
    beginResetModel();
    if (rebind) bindFields();
    buildOrder();
    rows_ = computeRows();
    sumsDirty_ = true;
    endResetModel();
    if (onRefreshed) onRefreshed();
    if (onCurrentMoved) onCurrentMoved();
}

// Picks the mildest signal that fits the change: a repaint when rows and order stand, a layout
// change when the order alone may differ, and a reset for the rest.
void DataSetModel::refresh()
{
    DataSet* ds = dataSet();
    // Columns not yet bound to this dataset would be read through missing indexes, so everything
    // is bound first.
    if (ds && ds->active() && fieldIdx_.size() != columns_.size()) { relink(); return; }
    if (grouped() || sortColumn_ >= 0 || filtered()) {
        // Makes the view take over a sort the dataset had done before its rows changed.
        if (sqlStale_) sqlSorted_ = false;
        const bool wasLaying = laying_;
        laying_ = true;
        // Read before counting, so that computeRows below sees the final number of rows.
        readAll();
        laying_ = wasLaying;
    }
    if (grouped() || filtered()) {
        // Groups, counts, the records a filter lets through and positions may all change: the
        // rows are laid out again.
        beginResetModel();
        buildOrder();
        rows_ = computeRows();
        endResetModel();
        sumsDirty_ = true;
        if (onRefreshed) onRefreshed();
        if (onCurrentMoved) onCurrentMoved();
        return;
    }
    const int n = computeRows();
    // While a record is being inserted its row shifts the others, so that case goes to the reset
    // below.
    if (n == rows_ && sortColumn_ >= 0 && insertViewRow() < 0) {
        // Same rows, maybe in a new order: a layout change keeps the selection on its records.
        emit layoutAboutToBeChanged();
        // Persistent indexes hold view rows, which are about to change meaning. They are turned
        // into record numbers before buildOrder and back afterwards: a selected row 0 showing
        // record 7 moves to row 4 if that is where record 7 lands.
        const QModelIndexList before = persistentIndexList();
        std::vector<int> records;
        records.reserve(size_t(before.size()));
        for (const QModelIndex& i : before) records.push_back(dataSetRow(i.row()));
        buildOrder();
        QModelIndexList after;
        after.reserve(before.size());
        for (qsizetype k = 0; k < before.size(); ++k) {
            // Rows that stood for no stored record, and records no longer shown, end as invalid
            // indexes.
            const int v = records[size_t(k)] >= 0 ? viewRow(records[size_t(k)]) : -1;
            after << (v >= 0 ? index(v, before[k].column()) : QModelIndex());
        }
        changePersistentIndexList(before, after);
        emit layoutChanged();
    } else if (n != rows_ || sortColumn_ >= 0) {
        beginResetModel();
        // The count may be set before buildOrder here, because without groups or a filter it
        // depends on the fetched records and not on the order.
        rows_ = n;
        buildOrder();
        endResetModel();
    } else if (rows_ > 0 && !columns_.empty()) {
        emit dataChanged(index(0, 0), index(rows_ - 1, int(columns_.size()) - 1));
    }
    sumsDirty_ = true;
    if (onRefreshed) onRefreshed();
    if (onCurrentMoved) onCurrentMoved();
}

// Called when the dataset has read more rows. In plain order these can be appended, which spares
// the view a reset and so keeps its selection and scroll position.
void DataSetModel::rowsFetched()
{
    if (laying_) return;
    DataSet* ds = dataSet();
    if (!ds || !ds->active()) return;
    // In a mapped or grouped view new records may belong anywhere, and an insert row shifts those
    // below it, so appending at the end would be wrong.
    if (grouped() || mapped_ || filtered() || insertViewRow() >= 0) {
        refresh();
        return;
    }
    const int n = computeRows();
    if (n > rows_) {
        // Qt wants the first and last new row, both inclusive: going from 100 to 150 rows
        // announces 100 to 149.
        beginInsertRows({}, rows_, n - 1);
        rows_ = n;
        endInsertRows();
    }
    sumsDirty_ = true;
    if (onRefreshed) onRefreshed();
}

// Qt views ask this near the end of the rows they know, and then call fetchMore. Only the root can
// grow, since a table's cells have no children.
bool DataSetModel::canFetchMore(const QModelIndex& parent) const
{
    DataSet* ds = dataSet();
    return !parent.isValid() && ds && ds->active() && ds->fetchPending() && dataSource()->enabled;
}

void DataSetModel::fetchMore(const QModelIndex& parent)
{
    DataSet* ds = dataSet();
    if (parent.isValid() || !ds || !ds->active()) return;
    // No insert signal is sent here: the dataset reports the new rows through the link, and
    // rowsFetched announces them.
    runHandler(this, [&] { ds->fetchMore(kFetchStep); });
}

// Repaints just the current row and marks the footer for recalculation. The row is not moved, even
// if the edit touched the sort column.
void DataSetModel::rowChanged()
{
    sumsDirty_ = true;
    const int r = currentRow();
    if (r >= 0 && r < rows_ && !columns_.empty())
        emit dataChanged(index(r, 0), index(r, int(columns_.size()) - 1));
    if (onRefreshed) onRefreshed();
}

// ---- rows ------------------------------------------------------------------------------------

int DataSetModel::dataSetRow(int v) const
{
    // Gives a record number from 0, -1 for the record being inserted, or -2 for a row with no
    // record: a group title or a row out of range. Callers depend on telling -1 from -2.
    if (v < 0 || v >= rows_) return -2;
    const int ins = insertViewRow();
    if (ins >= 0) {
        if (v == ins) return -1;
        // Rows below the insert row stand one lower than their records. With the insert at row 3,
        // view row 5 is record 4.
        if (v > ins) --v;
    }
    if (grouped()) {
        if (v >= int(items_.size())) return -2;
        // Negative entries in items_ are group titles, not records.
        return items_[size_t(v)] >= 0 ? items_[size_t(v)] : -2;
    }
    if (mapped_) return v < int(order_.size()) ? order_[size_t(v)] : -2;
    return v;
}

// The opposite of dataSetRow. -1 means the record has no row at present, because a filter hides
// it, its group is collapsed or it has not been counted yet.
int DataSetModel::viewRow(int d) const
{
    if (d < 0) return -1;
    // No shift for an insert is needed here, as a grouped view shows the inserted record after all
    // others.
    if (grouped()) return d < int(recView_.size()) ? recView_[size_t(d)] : -1;
    int v = d;
    if (mapped_) {
        if (d >= int(inverse_.size()) || inverse_[size_t(d)] < 0) return -1;
        v = inverse_[size_t(d)];
    }
    const int ins = insertViewRow();
    // With the insert at row 3, records 0 to 2 keep their rows and record 3 moves to row 4.
    if (ins >= 0 && v >= ins) ++v;
    return v < rows_ ? v : -1;
}

int DataSetModel::currentRow() const
{
    DataSet* ds = dataSet();
    if (!ds || !ds->active() || rows_ == 0) return -1;
    if (ds->state() == DataSetState::Insert) return insertViewRow();
    // recNo counts from 1, records here from 0. A current record that is filtered out or inside a
    // collapsed group gives -1.
    return viewRow(ds->recNo() - 1);
}

Variant DataSetModel::valueOf(int v, int fi) const { return recValue(dataSetRow(v), fi); }

// Reads by record number, with -1 for the record being inserted. Unknown fields, records not
// fetched and a closed dataset give null, so callers need no checks of their own.
Variant DataSetModel::recValue(int d, int fi) const
{
    DataSet* ds = dataSet();
    if (!ds || !ds->active() || fi < 0 || fi >= ds->fieldCount()) return Variant::null();
    // The new record lives only in the fields' buffer, so it is read from there.
    if (d == -1) return ds->field(fi).value();
    if (d < 0 || d >= ds->fetchedCount()) return Variant::null();
    // A calculated field has its value for the current record alone; null is better than showing
    // that value on other rows.
    if (ds->field(fi).isCalculated() && d != ds->recNo() - 1) return Variant::null();
    return ds->valueAt(d, fi);
}

Variant DataSetModel::value(int v, int column) const
{
    if (column < 0 || column >= int(fieldIdx_.size())) return Variant::null();
    return valueOf(v, fieldIdx_[size_t(column)]);
}

// Finds the field by name in the dataset, so draw handlers can also read fields that have no
// column.
Variant DataSetModel::fieldValue(int v, const QString& fieldName) const
{
    DataSet* ds = dataSet();
    Field* f = ds && ds->active() ? ds->findField(fieldName) : nullptr;
    return f ? valueOf(v, f->index()) : Variant::null();
}

QString DataSetModel::displayText(int v, int column) const
{
    // A group row gives its title whichever column is asked for.
    if (const int g = groupAt(v); g >= 0) return groupTitle(g);
    const int d = dataSetRow(v);
    return d >= -1 ? recordText(d, column) : QString();
}

Variant DataSetModel::recordValue(int d, int column) const
{
    if (column < 0 || column >= int(fieldIdx_.size())) return Variant::null();
    return recValue(d, fieldIdx_[size_t(column)]);
}

QString DataSetModel::recordText(int d, int column) const
{
    Field* f = field(column);
    // A check-box column has no text; its state is given through Qt::CheckStateRole.
    if (!f || columns_[size_t(column)].checkBox) return {};
    if (f->onGetText) {
        // The handler decides the text of every row; the current record (and the one being
        // inserted) through its buffer, the others read in place.
        DataSet* ds = dataSet();
        // During an insert the buffer holds the new record, so no stored record may be read
        // through it, whatever recNo says.
        const bool current = d == -1 || (ds->state() != DataSetState::Insert && d == ds->recNo() - 1);
        try {
            return current ? f->displayText() : f->displayTextAt(d);
        } catch (...) {
            // A painted cell must not fail: a faulty handler leaves the plain text.
        }
    }
    return formatValue(*f, recordValue(d, column));
}

// Makes the record of a view row current. Group rows and the row being inserted return early and
// leave the dataset where it is.
void DataSetModel::moveTo(int v)
{
    DataSet* ds = dataSet();
    if (!ds || !ds->active()) return;
    // Translated before checkBrowseMode, because ending an insert can change the rows and give v
    // another meaning.
    int d = dataSetRow(v);
    if (d < 0) return;
    if (ds->state() == DataSetState::Insert) {
        const int ins = ds->insertRow();
        const int before = ds->fetchedCount();
        ds->checkBrowseMode();
        // If ending the insert stored the new record, those from its position on move down by one.
        // With the insert at 2, a target of record 5 becomes record 6.
        if (ds->fetchedCount() > before && d >= ins) ++d;
    }
    if (ds->recNo() != d + 1) ds->setRecNo(d + 1);
}

// ---- sorting ---------------------------------------------------------------------------------

void DataSetModel::sortBy(int column, SortState state)
{
    // One column sorts at a time. SortState::None or a column out of range, such as -1, removes
    // the sort.
    for (auto& c : columns_) c.sort = SortState::None;
    sortColumn_ = -1;
    if (column >= 0 && column < int(columns_.size()) && state != SortState::None) {
        columns_[size_t(column)].sort = state;
        sortColumn_ = column;
    }
    // A fresh choice gives the dataset another chance to do the sorting itself.
    sqlStale_ = false;
    relayout();
}

void DataSetModel::sort(int column, Qt::SortOrder order)
{
    sortBy(column, order == Qt::AscendingOrder ? SortState::Ascending : SortState::Descending);
}

// ---- filter ----------------------------------------------------------------------------------

void DataSetModel::setColumnFilter(int column, const QStringList& texts)
{
    if (column < 0 || column >= int(columns_.size())) return;
    // Filters are kept by field name, not by column index, so they stay with their field when
    // columns are rearranged.
    const QString key = columns_[size_t(column)].fieldName.toUpper();
    // An empty list removes the column's filter, and a new layout follows only if there was one.
    if (texts.isEmpty()) {
        if (!filters_.erase(key)) return;
    } else {
        // As a set, order and repeats do not matter, so picking the same texts again returns
        // without a new layout.
        const QSet<QString> picked(texts.begin(), texts.end());
        auto it = filters_.find(key);
        if (it != filters_.end() && it->second == picked) return;
        filters_[key] = picked;
    }
    relayout();
}

QStringList DataSetModel::columnFilter(int column) const
{
    if (column < 0 || column >= int(columns_.size())) return {};
    const auto it = filters_.find(columns_[size_t(column)].fieldName.toUpper());
    if (it == filters_.end()) return {};
    QStringList out(it->second.begin(), it->second.end());
    // A QSet has no fixed order; sorting keeps the header's tooltip the same from one call to the
    // next.
    out.sort();
    return out;
}

void DataSetModel::clearFilter()
{
    if (filters_.empty()) return;
    filters_.clear();
    relayout();
}

// Goes through all records, including those the present filters hide, so that a value left out
// earlier can be picked again. An empty text counts as a value too.
QStringList DataSetModel::filterValues(int column) const
{
    DataSet* ds = dataSet();
    if (!ds || !ds->active() || column < 0 || column >= int(columns_.size())) return {};
    readAll();
    QSet<QString> seen;
    QStringList out;
    for (int d = 0; d < ds->recordCount(); ++d) {
        const QString t = filterText(d, column);
        // Distinct by exact text, though the list is sorted without regard to case: "Rome" and
        // "ROME" are two entries, as passes also tells them apart.
        if (!seen.contains(t)) {
            seen.insert(t);
            out << t;
        }
    }
    std::sort(out.begin(), out.end(), [](const QString& a, const QString& b) {
        return QString::compare(a, b, Qt::CaseInsensitive) < 0;
    });
    return out;
}

// Pairs each usable filter with its column index. A filter whose column is gone or has no field is
// left out, as comparing its empty texts would hide rows for no visible reason. The pointers lead
// into filters_, so the result must not outlive a change to it.
DataSetModel::BoundFilters DataSetModel::boundFilters() const
{
    BoundFilters out;
    for (const auto& [fieldName, picked] : filters_)
        if (const int c = columnOf(fieldName); c >= 0 && c < int(fieldIdx_.size()) && fieldIdx_[size_t(c)] >= 0)
            out.emplace_back(c, &picked);
    return out;
}

QString DataSetModel::filterText(int d, int column) const
{
    // A check-box column filters by its stored value; any other by the text the grid shows.
    if (columns_[size_t(column)].checkBox) return recordValue(d, column).toString();
    return recordText(d, column);
}

// A record must match in every filtered column, but any one of the texts picked for a column is
// enough. With no filters everything passes.
bool DataSetModel::passes(int d, const BoundFilters& filters) const
{
    for (const auto& [column, picked] : filters)
        if (!picked->contains(filterText(d, column))) return false;
    return true;
}

// ---- footer ----------------------------------------------------------------------------------

namespace {

// One summary over the values a source gives (each(fn) calls fn per value).
template <class Each> Variant summarize(Summary kind, Each each)
{
    double sum = 0;
    int count = 0;
    Variant best = Variant::null();
    each([&](const Variant& x) {
        // Empty values count for nothing, not even in Count or Average: 4, null and 8 give a sum
        // of 12, a count of 2 and an average of 6.
        if (x.isEmptyOrNull()) return;
        ++count;
        if (kind == Summary::Sum || kind == Summary::Average) {
            try { sum += x.toDouble(); } catch (const ConversionError&) {}
        } else if (kind == Summary::Min || kind == Summary::Max) {
            // A null best means no value has been seen yet, which is unambiguous because nulls
            // were dropped above. On a tie the first value stays.
            const int cmp = best.isNull() ? 0 : compareValues(x, best);
            if (best.isNull() || (kind == Summary::Min ? cmp < 0 : cmp > 0)) best = x;
        }
    });
    switch (kind) {
    case Summary::Sum: return Variant(sum);
    case Summary::Count: return Variant(count);
    // Without values the average is null and its footer stays blank, while a sum gives 0.
    case Summary::Average: return count ? Variant(sum / count) : Variant::null();
    case Summary::Min:
    case Summary::Max: return best;
    case Summary::None: break;
    }
    return Variant::null();
}

} // namespace

// Works out the summaries of all columns together and keeps them in sums_ until sumsDirty_ is set
// again, so a footer repaint does not go through the records.
Variant DataSetModel::summary(int column) const
{
    if (column < 0 || column >= int(columns_.size())) return Variant::null();
    // Comes before the sumsDirty_ test, because rows arriving now set that flag through
    // rowsFetched.
    readAll();
    if (sumsDirty_) {
        sums_.assign(columns_.size(), Variant::null());
        DataSet* ds = dataSet();
        for (size_t c = 0; c < columns_.size(); ++c) {
            const Summary kind = columns_[c].footer;
            if (kind == Summary::None || fieldIdx_.size() <= c || fieldIdx_[c] < 0) continue;
            const int fi = fieldIdx_[c];
            if (!grouped()) {
                sums_[c] = summarize(kind, [&](auto&& add) {
                    // View rows already leave out filtered records and include the one being
                    // inserted.
                    for (int v = 0; v < rows_; ++v) add(valueOf(v, fi));
                });
            } else {
                // Collapsed groups hide rows, not records: every record the filter shows counts.
                sums_[c] = summarize(kind, [&](auto&& add) {
                    if (rows_ == 0) return;
                    for (int d : grouped_) add(recValue(d, fi));
                    // grouped_ holds stored records only, so the one being inserted is added
                    // separately.
                    if (ds->insertRow() >= 0) add(recValue(-1, fi));
                });
            }
        }
        sumsDirty_ = false;
    }
    return sums_[size_t(column)];
}

QString DataSetModel::footerText(int column) const { return formatSummary(column, summary(column)); }

// Uses the column's footer format first, then the field's display format, then plain number text.
QString DataSetModel::formatSummary(int column, const Variant& s) const
{
    if (s.isEmptyOrNull()) return {};
    const Column& c = columns_[size_t(column)];
    const bool minMax = c.footer == Summary::Min || c.footer == Summary::Max;
    // Min and Max return one of the field's own values, so in a date or text field they are shown
    // as that field shows them, even if the value is stored as a number.
    const bool number = s.isNumeric() && (!minMax || !field(column) || db::isNumericType(field(column)->dataType()));
    if (number) {
        if (!c.footerFormat.isEmpty()) return formatFloat(c.footerFormat, s.toDouble());
        // Count skips the field's format: three records in a column with two decimals should read
        // 3, not 3.00.
        if (Field* f = field(column); f && c.footer != Summary::Count && !f->displayFormat.isEmpty())
            return formatFloat(f->displayFormat, s.toDouble());
        return floatToStr(s.toDouble());
    }
    if (Field* f = field(column)) return formatValue(*f, s);
    return s.toString();
}

// ---- styles ----------------------------------------------------------------------------------

CellStyle DataSetModel::cellStyle(int v, int column, bool selected) const
{
    CellStyle s;
    if (!onCellStyle || v < 0 || v >= rows_ || isGroupRow(v)) return s;
    // While a cell is being painted, its background, text colour and font are asked for
    // separately, and the remembered answer spares the handler a run for each. The key includes
    // the selection, as the handler may style by it.
    if (paintingCell_ > 0)
        for (const AskedStyle& a : cellStyles_)
            if (a.row == v && a.column == column && a.selected == selected) return a.style;
    // A draw handler runs on every paint: its failures must neither cross the event loop nor
    // raise a dialog per painted cell, so they leave the cell in the default style.
    try {
        onCellStyle(CellInfo{*this, v, column, selected}, s);
    } catch (...) {
        // Drops whatever the handler had set before it failed, so no half-made style is painted.
        s = CellStyle{};
    }
    if (paintingCell_ > 0) cellStyles_.push_back(AskedStyle{v, column, selected, s});
    return s;
}

// Collects text, alignment and style for cells that can be drawn as simple text. False means a
// check box, a group title or a cell out of range, and leaves the output untouched.
bool DataSetModel::plainCell(int v, int column, PlainCell& out) const
{
    if (v < 0 || v >= rows_ || column < 0 || column >= int(columns_.size()) || columns_[size_t(column)].checkBox
        || isGroupRow(v))
        return false;
    out.text = displayText(v, column);
    // Qt's text layout breaks a line at this character and not at a newline.
    out.text.replace(u'\n', QChar::LineSeparator);
    out.alignment = alignmentOf(column);
    out.style = cellStyle(v, column, false);
    return true;
}

// The column's own alignment wins over the field's. A numeric field set to Left is shown on the
// right, because Left is treated as no choice; numbers on the left need the alignment set on the
// column.
Qt::Alignment DataSetModel::alignmentOf(int column) const
{
    const Column& col = columns_[size_t(column)];
    Field* f = field(column);
    db::Alignment a = db::Alignment::Left;
    if (col.alignment) a = *col.alignment;
    else if (f) a = f->alignment == db::Alignment::Left && db::isNumericType(f->dataType()) ? db::Alignment::Right
                                                                                            : f->alignment;
    const Qt::Alignment h = a == db::Alignment::Right ? Qt::AlignRight : a == db::Alignment::Center ? Qt::AlignHCenter
                                                                                                    : Qt::AlignLeft;
    return h | Qt::AlignVCenter;
}

// ---- QAbstractItemModel ----------------------------------------------------------------------

int DataSetModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : rows_; }

int DataSetModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(columns_.size());
}

// The one test for both flags and setData, so a cell that is not offered for editing cannot be
// written through the model either. The model, dataset, column and field can each forbid it.
bool DataSetModel::cellEditable(int v, int column) const
{
    DataSet* ds = dataSet();
    if (readOnly || !ds || !ds->active() || !ds->canModify() || v < 0 || v >= rows_ || isGroupRow(v)) return false;
    if (column < 0 || column >= int(columns_.size()) || columns_[size_t(column)].readOnly) return false;
    Field* f = field(column);
    return f && !f->readOnly && !f->isCalculated();
}

QVariant DataSetModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || index.row() >= rows_ || index.column() >= int(columns_.size())) return {};
    const int v = index.row(), c = index.column();
    const Column& col = columns_[size_t(c)];
    // A group title answers with the same text, font and colours for every column, and the switch
    // below is never reached for it.
    if (const int g = groupAt(v); g >= 0) {
        switch (role) {
        case Qt::DisplayRole: {
            const Group& gr = groups_[size_t(g)];
            const bool open = expanded_.count(gr.key) > 0;
            // Four spaces of indent per level, then an arrow pointing down when open and right
            // when collapsed: a third-level title starts after eight spaces.
            return QString(gr.level * 4, u' ') + (open ? QStringLiteral("\u25BE ") : QStringLiteral("\u25B8 "))
                 + groupTitle(g);
        }
        case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::AlignLeft | Qt::AlignVCenter);
        case Qt::BackgroundRole: return QGuiApplication::palette().color(QPalette::Button);
        case Qt::FontRole: {
            QFont f = QGuiApplication::font();
            f.setBold(true);
            return f;
        }
        default: return {};
        }
    }
    switch (role) {
    case Qt::DisplayRole:
        return displayText(v, c);
    case Qt::EditRole: {
        Field* f = field(c);
        if (!f) return {};
        // The current record is read through its buffer, so an editor opens on text that has been
        // changed but not yet posted.
        if (v == currentRow()) return f->text();
        return value(v, c).toString();
    }
    case Qt::CheckStateRole:
        if (!col.checkBox) return {};
        // Any value that does not match checkedValue shows as unchecked, so there is no third
        // state for unknown values.
        return sameValue(value(v, c), col.checkedValue) ? Qt::Checked : Qt::Unchecked;
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(alignmentOf(c));
    case Qt::BackgroundRole:
        if (auto s = cellStyle(v, c, false); s.background) return *s.background;
        return {};
    case Qt::ForegroundRole:
        if (auto s = cellStyle(v, c, false); s.text) return *s.text;
        return {};
    case Qt::FontRole:
        if (auto s = cellStyle(v, c, false); s.font) return *s.font;
        return {};
    default:
        return {};
    }
}

// Handles two kinds of edit: a check box is written and posted at once, while a text goes into the
// record's buffer and stays there until something posts it.
bool DataSetModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || !cellEditable(index.row(), index.column())) return false;
    const Column& col = columns_[size_t(index.column())];
    DataSet* ds = dataSet();
    if (role == Qt::CheckStateRole && col.checkBox) {
        const bool on = value.toInt() == Qt::Checked;
        const Variant newValue = on ? col.checkedValue : col.uncheckedValue;
        // The name, row and new value are copied first. moveTo can raise dataset events that
        // rebuild columns_, after which col would refer to freed memory.
        const QString name = col.fieldName;
        const int row = index.row();
        return runHandler(this, [&] {
            moveTo(row);
            // A record already being edited is not opened again, so the post below also stores its
            // other pending changes.
            if (ds->state() == DataSetState::Browse) ds->edit();
            try {
                ds->field(name).setValue(newValue);
                ds->post();
            } catch (...) {
                // A refused value or post must not leave the dataset in edit state over a click;
                // the error then goes on to runHandler.
                ds->cancel();
                throw;
            }
        });
    }
    if (role == Qt::EditRole && !col.checkBox) {
        const QString text = value.toString();
        const QString name = col.fieldName;
        const int row = index.row();
        return runHandler(this, [&] {
            moveTo(row);
            if (ds->state() == DataSetState::Browse) {
                // Typing begins an edit by itself only if the source has autoEdit; otherwise the
                // record must already be in edit or insert state.
                if (!dataSource()->autoEdit) abortSilently();
                ds->edit();
            }
            db::Field& f = ds->field(name);
            // Leaving an editor without a change does not write to the field.
            if (f.text() != text) f.setText(text);
        });
    }
    return false;
}

Qt::ItemFlags DataSetModel::flags(const QModelIndex& index) const
{
    if (!index.isValid()) return Qt::NoItemFlags;
    Qt::ItemFlags fl = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (cellEditable(index.row(), index.column()))
        fl |= columns_[size_t(index.column())].checkBox ? Qt::ItemIsUserCheckable : Qt::ItemIsEditable;
    return fl;
}

QVariant DataSetModel::headerData(int section, Qt::Orientation o, int role) const
{
    if (o != Qt::Horizontal || section < 0 || section >= int(columns_.size())) return {};
    if (role == Qt::DisplayRole) return caption(section);
    // A filtered column's title stands out and names what it shows.
    if (role == Qt::FontRole || role == Qt::ToolTipRole) {
        const QStringList picked = columnFilter(section);
        if (picked.isEmpty()) return {};
        if (role == Qt::ToolTipRole) return QStringLiteral("Filtro: ") + picked.join(QStringLiteral(", "));
        QFont f = QGuiApplication::font();
        f.setBold(true);
        f.setItalic(true);
        return f;
    }
    if (role == Qt::TextAlignmentRole) {
        const auto& a = columns_[size_t(section)].headerAlignment;
        // An empty answer lets the header view use its own default alignment.
        if (!a) return {};
        const Qt::Alignment h = *a == db::Alignment::Right ? Qt::AlignRight : *a == db::Alignment::Center ? Qt::AlignHCenter
                                                                                                         : Qt::AlignLeft;
        return QVariant::fromValue(h | Qt::AlignVCenter);
    }
    return {};
}

// ---- grouping --------------------------------------------------------------------------------

void DataSetModel::setGroupColumns(const std::vector<int>& columns)
{
    // Groups are kept as field names, so they outlast a rearrangement of columns. Invalid and
    // repeated columns are dropped, and an unchanged list causes no new layout.
    QStringList fields;
    for (int c : columns)
        if (c >= 0 && c < int(columns_.size()) && !fields.contains(columns_[size_t(c)].fieldName, Qt::CaseInsensitive))
            fields << columns_[size_t(c)].fieldName;
    if (fields == groupFields_) return;
    groupFields_ = fields;
    // Must rebind, as groupFieldIdx_ has to match the new list before the groups are built.
    relayout(true);
}

// Group fields without a column are left out. groupBy and ungroup start from this list, so they
// drop such fields from the grouping.
std::vector<int> DataSetModel::groupColumns() const
{
    std::vector<int> out;
    for (const QString& f : groupFields_)
        if (const int c = columnOf(f); c >= 0) out.push_back(c);
    return out;
}

void DataSetModel::groupBy(int column, int position)
{
    if (column < 0 || column >= int(columns_.size())) return;
    std::vector<int> cols = groupColumns();
    // Removing the column first turns a repeated call into a move, and position counts in the
    // shortened list: with groups 2, 5, 7, moving column 2 to position 1 gives 5, 2, 7. A negative
    // or too large position means last.
    cols.erase(std::remove(cols.begin(), cols.end(), column), cols.end());
    const auto at = position < 0 || position > int(cols.size()) ? cols.end() : cols.begin() + position;
    cols.insert(at, column);
    setGroupColumns(cols);
}

void DataSetModel::ungroup(int column)
{
    std::vector<int> cols = groupColumns();
    cols.erase(std::remove(cols.begin(), cols.end(), column), cols.end());
    setGroupColumns(cols);
}

// Names a group by its path of values, so expanded_ still fits after a rebuild has given the
// groups new indexes. "Rome" under "Italy" becomes "italy", a separator and "rome", distinct from
// a "Rome" under another parent. Nulls get a control character of their own, which keeps them
// apart from ordinary text.
QString DataSetModel::groupKey(int level, const Variant& v, const QString& parentKey) const
{
    // Texts group case-insensitively (as they sort), so their key does too.
    const QString value = v.isEmptyOrNull() ? QStringLiteral("\x1e") : v.toString().toCaseFolded();
    return level == 0 ? value : parentKey + u'\x1f' + value;
}

// Sorts the records by group values and cuts the result into nested runs. keys holds one list per
// group level, plus a last one for the sort column, each indexed by record number.
void DataSetModel::buildGroups(std::vector<std::vector<Variant>>& keys)
{
    DataSet* ds = dataSet();
    const int n = ds->recordCount();
    const size_t levels = groupFieldIdx_.size();
    keys.assign(levels + 1, {});
    auto read = [&](int fi, std::vector<Variant>& out) {
        out.assign(size_t(n), Variant::null());
        // A field that is missing or calculated leaves its keys null, so all records fall into one
        // group at that level.
        if (fi < 0 || ds->field(fi).isCalculated()) return;
        for (int i = 0; i < n; ++i) out[size_t(i)] = ds->valueAt(i, fi);
    };
    for (size_t l = 0; l < levels; ++l) read(groupFieldIdx_[l], keys[l]);
    const bool sorted = sortColumn_ >= 0 && sortColumn_ < int(fieldIdx_.size()) && fieldIdx_[size_t(sortColumn_)] >= 0;
    if (sorted) read(fieldIdx_[size_t(sortColumn_)], keys[levels]);
    const bool desc = sorted && columns_[size_t(sortColumn_)].sort == SortState::Descending;
    const BoundFilters filters = boundFilters();
    grouped_.clear();
    grouped_.reserve(size_t(n));
    for (int i = 0; i < n; ++i)
        if (passes(i, filters)) grouped_.push_back(i);
    // Group values come first and always ascend; the chosen sort and its direction only order
    // records within the innermost groups.
    std::stable_sort(grouped_.begin(), grouped_.end(), [&](int a, int b) {
        for (size_t l = 0; l < levels; ++l)
            if (const int c = compareValues(keys[l][size_t(a)], keys[l][size_t(b)]); c != 0) return c < 0;
        if (!sorted) return false;
        const int c = compareValues(keys[levels][size_t(a)], keys[levels][size_t(b)]);
        return desc ? c > 0 : c < 0;
    });
    leafOf_.assign(size_t(n), -1);
    // Each group before its subgroups; a group's records are one run of the grouped order.
    std::function<void(size_t, int, int, int, const QString&)> split = [&](size_t level, int begin, int end, int parent,
                                                                           const QString& parentKey) {
        for (int i = begin; i < end;) {
            const Variant& v = keys[level][size_t(grouped_[size_t(i)])];
            int j = i + 1;
            while (j < end && compareValues(keys[level][size_t(grouped_[size_t(j)])], v) == 0) ++j;
            const int g = int(groups_.size());
            groups_.push_back(Group{int(level), v, i, j, -1, parent, groupKey(int(level), v, parentKey)});
            if (level + 1 < levels) {
                // Copied, because the recursive call adds to groups_ and may move its elements.
                // The group is reached by index afterwards for the same reason.
                const QString key = groups_.back().key;
                split(level + 1, i, j, g, key);
            } else {
                for (int k = i; k < j; ++k) leafOf_[size_t(grouped_[size_t(k)])] = g;
            }
            // Set after the subgroups are added, so next is the first group past the whole
            // subtree. For A with x and y, then B with x, the indexes run 0 to 4, and A's next is
            // 3.
            groups_[size_t(g)].next = int(groups_.size());
            i = j;
        }
    };
    if (levels > 0) split(0, 0, int(grouped_.size()), -1, QString());
}

// Lists the rows now visible, from groups_ and expanded_, with no access to the dataset. Groups
// and records missing from the list keep -1 in groupView_ and recView_.
void DataSetModel::buildItems()
{
    items_.clear();
    recView_.assign(leafOf_.size(), -1);
    groupView_.assign(groups_.size(), -1);
    const int last = int(groupFieldIdx_.size()) - 1;
    for (size_t g = 0; g < groups_.size();) {
        const Group& gr = groups_[g];
        groupView_[g] = int(items_.size());
        // The complement keeps groups negative, even the first: group 0 is stored as -1 and group
        // 3 as -4, while records stay at 0 and above.
        items_.push_back(~int(g));
        if (!expanded_.count(gr.key)) {
            // Jumps over all subgroups of a collapsed group, even those marked as expanded
            // themselves.
            g = size_t(gr.next);
            continue;
        }
        // Records are listed under the innermost level only; an outer group goes on to its first
        // subgroup, which is the next entry.
        if (gr.level == last)
            for (int k = gr.begin; k < gr.end; ++k) {
                recView_[size_t(grouped_[size_t(k)])] = int(items_.size());
                items_.push_back(grouped_[size_t(k)]);
            }
        ++g;
    }
}

// Enough when groups merely open or close: records, order and summaries stay valid, so nothing is
// read, sorted or added up again.
void DataSetModel::regroup()
{
    beginResetModel();
    buildItems();
    rows_ = computeRows();
    endResetModel();
    if (onRefreshed) onRefreshed();
}

// -1 for record rows and for the inserted record, whose row lies past the end of items_.
int DataSetModel::groupAt(int v) const
{
    if (!grouped() || v < 0 || v >= int(items_.size())) return -1;
    const int it = items_[size_t(v)];
    return it < 0 ? ~it : -1;
}

int DataSetModel::groupLevel(int v) const
{
    const int g = groupAt(v);
    return g < 0 ? -1 : groups_[size_t(g)].level;
}

Variant DataSetModel::groupValue(int v) const
{
    const int g = groupAt(v);
    return g < 0 ? Variant::null() : groups_[size_t(g)].value;
}

int DataSetModel::groupRecordCount(int v) const
{
    const int g = groupAt(v);
    // end is exclusive, so a run from 4 to 9 holds 5 records. Collapsed groups give their full
    // count.
    return g < 0 ? 0 : groups_[size_t(g)].end - groups_[size_t(g)].begin;
}

QString DataSetModel::groupTitle(int g) const
{
    if (g < 0 || g >= int(groups_.size())) return {};
    const Group& gr = groups_[size_t(g)];
    const QString fieldName = groupFields_.value(gr.level);
    const int column = columnOf(fieldName);
    DataSet* ds = dataSet();
    const int fi = size_t(gr.level) < groupFieldIdx_.size() ? groupFieldIdx_[size_t(gr.level)] : -1;
    QString value;
    if (fi >= 0 && ds) value = formatValue(ds->field(fi), gr.value);
    else value = gr.value.toString();
    // Gives for example "City: Rome (12)", with the field name in place of a caption if the field
    // has no column.
    QString text = (column >= 0 ? caption(column) : fieldName) + QStringLiteral(": ") + value
                 + QStringLiteral(" (%1)").arg(gr.end - gr.begin);
    // The footer summaries of the group's own records follow its title.
    for (int c = 0; c < int(columns_.size()); ++c) {
        if (columns_[size_t(c)].footer == Summary::None || !columns_[size_t(c)].visible) continue;
        const int fi = fieldIdx_[size_t(c)];
        if (fi < 0) continue;
        const QString s = formatSummary(c, summarize(columns_[size_t(c)].footer, [&](auto&& add) {
            // Worked out again on each call, unlike the cached footer, and independent of whether
            // the group is open.
            for (int k = gr.begin; k < gr.end; ++k) add(recValue(grouped_[size_t(k)], fi));
        }));
        if (!s.isEmpty()) text += QStringLiteral("  %1: %2").arg(caption(c), s);
    }
    return text;
}

Variant DataSetModel::groupSummary(int v, int column) const
{
    const int g = groupAt(v);
    if (g < 0 || column < 0 || column >= int(columns_.size()) || fieldIdx_[size_t(column)] < 0) return Variant::null();
    const Group& gr = groups_[size_t(g)];
    const int fi = fieldIdx_[size_t(column)];
    return summarize(columns_[size_t(column)].footer, [&](auto&& add) {
        for (int k = gr.begin; k < gr.end; ++k) add(recValue(grouped_[size_t(k)], fi));
    });
}

bool DataSetModel::isExpanded(int v) const
{
    const int g = groupAt(v);
    return g >= 0 && expanded_.count(groups_[size_t(g)].key) > 0;
}

// Remembers the state by key, so it still holds after a sort or refresh. A row that is no group,
// or is already in the wanted state, causes no reset.
void DataSetModel::setExpanded(int v, bool on)
{
    const int g = groupAt(v);
    if (g < 0 || (expanded_.count(groups_[size_t(g)].key) > 0) == on) return;
    if (on) expanded_.insert(groups_[size_t(g)].key);
    else expanded_.erase(groups_[size_t(g)].key);
    regroup();
}

void DataSetModel::expandAll()
{
    if (!grouped()) return;
    for (const Group& g : groups_) expanded_.insert(g.key);
    regroup();
}

void DataSetModel::collapseAll()
{
    if (!grouped()) return;
    // Also forgets keys of groups not present now, such as those a filter hides, so they come back
    // collapsed.
    expanded_.clear();
    regroup();
}

// Opens the groups around a record so that it gets a row. True means the rows were reset, and view
// row numbers taken earlier no longer hold; false means nothing was opened, because the record is
// already shown, filtered out or unknown.
bool DataSetModel::ensureVisible(int d)
{
    if (!grouped() || d < 0 || d >= int(leafOf_.size()) || leafOf_[size_t(d)] < 0 || recView_[size_t(d)] >= 0) return false;
    // Every ancestor must be open, as one collapsed level is enough to hide the record.
    for (int g = leafOf_[size_t(d)]; g >= 0; g = groups_[size_t(g)].parent) expanded_.insert(groups_[size_t(g)].key);
    regroup();
    return true;
}

int DataSetModel::visibleRowOf(int d) const
{
    if (const int v = viewRow(d); v >= 0 || !grouped()) return v;
    if (d < 0 || d >= int(leafOf_.size())) return -1;
    // The outermost collapsed group around the record is the row that shows it.
    int shown = -1;
    // Walks from the innermost group outwards, so the last collapsed one found is the outermost.
    // With a collapsed city inside a collapsed country, that is the country; the city has no row
    // itself.
    for (int g = leafOf_[size_t(d)]; g >= 0; g = groups_[size_t(g)].parent)
        if (!expanded_.count(groups_[size_t(g)].key)) shown = g;
    return shown >= 0 ? groupView_[size_t(shown)] : -1;
}

// Lists the rows as if every group were open, whatever expanded_ says. An entry with a group index
// and -2 is a title; one with -1 first carries a record number, or -1 for the record being
// inserted.
std::vector<DataSetModel::RowRef> DataSetModel::expandedRows() const
{
    std::vector<RowRef> out;
    DataSet* ds = dataSet();
    // Comes before rows_ is tested, since reading the rest can raise it through rowsFetched.
    readAll();
    if (rows_ == 0 || !ds) return out;
    if (!grouped()) {
        out.reserve(size_t(rows_));
        for (int v = 0; v < rows_; ++v) out.push_back(RowRef{-1, dataSetRow(v)});
        return out;
    }
    out.reserve(groups_.size() + grouped_.size() + 1);
    const int last = int(groupFieldIdx_.size()) - 1;
    for (size_t g = 0; g < groups_.size(); ++g) {
        out.push_back(RowRef{int(g), -2});
        if (groups_[g].level == last)
            for (int k = groups_[g].begin; k < groups_[g].end; ++k) out.push_back(RowRef{-1, grouped_[size_t(k)]});
    }
    // Placed last, as insertViewRow does for a grouped view.
    if (ds->insertRow() >= 0) out.push_back(RowRef{-1, -1});
    return out;
}

} // namespace plat::ui::grid
