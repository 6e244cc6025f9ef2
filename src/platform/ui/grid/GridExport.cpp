/*
 * Writes a grid, or a model on its own, to an XLSX sheet through libxlsxwriter. The entry points
 * choose the columns and turn each into a plan of cell kind, formats and width; one shared routine
 * then writes the title row and the records from top to bottom. The model supplies the values and
 * display texts, and the format helpers translate the fields' display masks into spreadsheet
 * syntax. A library error stops the export with an ExportError, while a value that fails to
 * convert goes out as text.
 */
#include "platform/ui/grid/GridExport.h"
#include <map>
#include <memory>
#include <vector>
#include <QFile>
#include <QFileInfo>
#include <QHeaderView>
#include <QTableView>
#include <xlsxwriter.h>
#include "platform/ui/grid/DataGrid.h"
#include "platform/ui/grid/DataSetModel.h"

namespace plat::ui::grid {

using db::FieldType;

// ---- formats ---------------------------------------------------------------------------------

namespace {

QString quoted(const QString& text)
{
    // No text gives no quotes at all, so callers can join an absent prefix or suffix without a
    // check.
    if (text.isEmpty()) return {};
    QString t = text;
    t.replace(u'"', QStringLiteral("\\\""));
    return u'"' + t + u'"';
}

// Splits one mask section into a literal prefix, a single run of digit placeholders and a literal
// suffix, then rebuilds the digits in spreadsheet form. "Total:,0" has the prefix "Total:" and the
// digits ",0", and comes out as the quoted prefix followed by #,##0.
QString numberSection(const QString& mask)
{
    // Literal text before and after the digit placeholders; quoted text is literal too.
    QString prefix, suffix, digits;
    bool inDigits = false, done = false;
    QChar quote;
    for (QChar ch : mask) {
        if (!quote.isNull()) {
            if (ch == quote) quote = QChar();
            else (inDigits || done ? suffix : prefix) += ch;
            continue;
        }
        if (ch == u'\'' || ch == u'"') {
            quote = ch;
            if (inDigits) { inDigits = false; done = true; }
            continue;
        }
        const bool placeholder = ch == u'0' || ch == u'#' || ch == u'.' || ch == u',';
        // Once the run of digits has ended, at a literal or at an opening quote, a later 0 or # is
        // plain suffix text.
        if (placeholder && !done) {
            inDigits = true;
            digits += ch;
        } else {
            if (inDigits) { inDigits = false; done = true; }
            (done ? suffix : prefix) += ch;
        }
    }
    if (digits.isEmpty()) return quoted(prefix + suffix);
    const qsizetype point = digits.indexOf(u'.');
    const QString intPart = point < 0 ? digits : digits.left(point);
    QString decimals;
    if (point >= 0)
        for (QChar ch : digits.mid(point + 1))
            if (ch == u'0' || ch == u'#') decimals += ch;
    const bool grouping = intPart.contains(u',');
    const int zeros = int(intPart.count(u'0'));
    QString out;
    if (grouping) {
        // Grouping needs at least four places to have a digit before the comma: one zero makes
        // ###0 and then #,##0, while five zeros make 00,000.
        QString d(std::max(zeros, 4), u'#');
        for (int i = 0; i < zeros; ++i) d[d.size() - 1 - i] = u'0';
        out = d.left(d.size() - 3) + u',' + d.right(3);
    } else {
        out = zeros > 0 ? QString(zeros, u'0') : QStringLiteral("#");
    }
    if (!decimals.isEmpty()) out += u'.' + decimals;
    return quoted(prefix) + out + quoted(suffix);
}

} // namespace

QString spreadsheetNumberFormat(const QString& mask)
{
    if (mask.trimmed().isEmpty()) return {};
    QStringList out;
    // An empty section stays empty, so the others keep their positions (positive, negative, zero).
    // The mask 0.00;(0.00) keeps its first section and gets quoted parentheses in its second.
    for (const QString& section : mask.split(u';')) out << numberSection(section);
    return out.join(u';');
}

// Copies the pattern through, quoting its literals and replacing the letters that differ:
// hh:nn:ss.zzz becomes hh:mm:ss.000. Spreadsheets read m as minutes next to hours or seconds, and
// as the month elsewhere.
QString spreadsheetDateFormat(const QString& pattern)
{
    QString out;
    QChar quote;
    QString lit;
    for (QChar ch : pattern) {
        if (!quote.isNull()) {
            if (ch == quote) {
                out += quoted(lit);
                lit.clear();
                quote = QChar();
            } else {
                lit += ch;
            }
            continue;
        }
        if (ch == u'\'' || ch == u'"') quote = ch;
        else if (ch == u'n' || ch == u'N') out += u'm';        // minutes
        else if (ch == u'z' || ch == u'Z') out += u'0';        // milliseconds
        else out += ch;
    }
    // Text after a quote that is never closed is still kept as a literal.
    if (!lit.isEmpty()) out += quoted(lit);
    return out;
}

// ---- writing ---------------------------------------------------------------------------------

namespace {

// Guess marks a column whose field type does not settle the kind; it is then picked value by value
// during writing.
enum class CellKind { Text, Number, Date, Boolean, Guess };

// The column member is the model's index. The sheet column is the entry's position in the vector,
// so skipped or moved grid columns leave no gaps.
struct ColumnOut {
    int column;
    CellKind kind;
    QByteArray numberFormat;
    QByteArray dateFormat;
    QByteArray dateTimeFormat;
    double width;
};

struct Workbook {
    lxw_workbook* wb = nullptr;
    // Closes the book when an exception leaves the writer early. The normal path clears wb first,
    // because closing also frees the workbook and must happen once.
    ~Workbook() { if (wb) workbook_close(wb); }
};

// Shares one library format among all cells with the same mask instead of adding one per cell. The
// workbook owns the formats, so the pointers die when it is closed. An empty mask gives nullptr,
// the default cell format.
class Formats {
public:
    explicit Formats(lxw_workbook* wb) : wb_(wb) {}
    lxw_format* get(const QByteArray& numFormat)
    {
        if (numFormat.isEmpty()) return nullptr;
        auto it = cache_.find(numFormat);
        if (it != cache_.end()) return it->second;
        lxw_format* f = workbook_add_format(wb_);
        format_set_num_format(f, numFormat.constData());
        cache_[numFormat] = f;
        return f;
    }

private:
    lxw_workbook* wb_;
    std::map<QByteArray, lxw_format*> cache_;
};

ColumnOut describe(const DataSetModel& m, int c, int pixelWidth)
{
    ColumnOut o{c, CellKind::Guess, {}, {}, {}, 0};
    // Sheet widths are in characters, taken here as 7 pixels each: 140 pixels give 20. A column
    // without a pixel width gets 14.
    o.width = pixelWidth > 0 ? std::clamp(pixelWidth / 7.0, 4.0, 80.0) : 14.0;
    const db::Field* f = m.field(c);
    // Tested before the field, so a check-box column exports its stored value as a number whatever
    // the field's type.
    if (m.column(c).checkBox) { o.kind = CellKind::Number; return o; }
    if (!f) { o.kind = CellKind::Text; return o; }
    const FieldType t = f->dataType();
    if (t == FieldType::Date || t == FieldType::DateTime || t == FieldType::Time) {
        o.kind = CellKind::Date;
        if (!f->displayFormat.isEmpty()) {
            o.dateFormat = o.dateTimeFormat = spreadsheetDateFormat(f->displayFormat).toUtf8();
        } else if (t == FieldType::Time) {
            o.dateFormat = o.dateTimeFormat = "hh:mm:ss";
        } else {
            // Two formats, because the writer picks one per value: a DateTime at midnight shows
            // the date alone. For a Date field both are the same, which keeps a stray time part
            // out of sight.
            o.dateFormat = "dd/mm/yyyy";
            o.dateTimeFormat = t == FieldType::Date ? "dd/mm/yyyy" : "dd/mm/yyyy hh:mm:ss";
        }
    } else if (db::isNumericType(t)) {
        o.kind = CellKind::Number;
        o.numberFormat = spreadsheetNumberFormat(f->displayFormat).toUtf8();
    } else if (t == FieldType::Boolean) {
        o.kind = CellKind::Boolean;
    } else if (db::isTextType(t)) {
        o.kind = CellKind::Text;
    }
    return o;
}

void check(lxw_error e, const QString& path)
{
    if (e != LXW_NO_ERROR)
        throw ExportError(QStringLiteral("Não foi possível gravar a planilha %1: %2").arg(path, QString::fromUtf8(lxw_strerror(e))));
}

ExportResult write(const DataSetModel& m, const std::vector<ColumnOut>& cols, const QString& path,
                   const QString& sheetName = {})
{
    lxw_workbook_options options{};
    // In this mode a row is flushed when the next one starts, so rows must be written in
    // increasing order.
    options.constant_memory = LXW_TRUE;   // rows go straight to disk: big grids stay small
    Workbook book;
    const QByteArray file = QFile::encodeName(path);
    book.wb = workbook_new_opt(file.constData(), &options);
    if (!book.wb) throw ExportError(QStringLiteral("Não foi possível criar a planilha %1").arg(path));
    const QByteArray sheet = sheetName.toUtf8();
    // A null name lets the library choose its default sheet name.
    lxw_worksheet* ws = workbook_add_worksheet(book.wb, sheet.isEmpty() ? nullptr : sheet.constData());
    if (!ws) throw ExportError(QStringLiteral("Nome de planilha inválido: %1").arg(sheetName));
    Formats formats(book.wb);
    lxw_format* bold = workbook_add_format(book.wb);
    format_set_bold(bold);

    for (size_t i = 0; i < cols.size(); ++i)
        check(worksheet_set_column(ws, lxw_col_t(i), lxw_col_t(i), cols[i].width, nullptr), path);
    for (size_t i = 0; i < cols.size(); ++i)
        check(worksheet_write_string(ws, 0, lxw_col_t(i), m.caption(cols[i].column).toUtf8().constData(), bold), path);
    worksheet_freeze_panes(ws, 1, 0);

    // One record's cells; value and text come by view row, or by record when grouped.
    auto writeRow = [&](lxw_row_t row, auto&& valueOf, auto&& textOf) {
        for (size_t i = 0; i < cols.size(); ++i) {
            const ColumnOut& c = cols[i];
            const lxw_col_t col = lxw_col_t(i);
            const Variant v = valueOf(c.column);
            if (v.isEmptyOrNull()) continue;
            CellKind kind = c.kind;
            if (kind == CellKind::Guess)
                kind = v.type() == VarType::DateTime ? CellKind::Date
                     : v.type() == VarType::Boolean  ? CellKind::Boolean
                     : v.isNumeric()                 ? CellKind::Number
                                                     : CellKind::Text;
            // Conversion happens before the library call, so a failed one has written nothing and
            // the cell can still be filled as text below. Each continue here moves on to the next
            // column.
            try {
                switch (kind) {
                case CellKind::Number:
                    check(worksheet_write_number(ws, row, col, v.toDouble(), formats.get(c.numberFormat)), path);
                    continue;
                case CellKind::Date: {
                    const DateTime d = v.toDateTime();
                    QByteArray fmt = d.timePart().days() != 0 ? c.dateTimeFormat : c.dateFormat;
                    // A column whose kind was guessed carries no date formats.
                    if (fmt.isEmpty()) fmt = d.timePart().days() != 0 ? "dd/mm/yyyy hh:mm:ss" : "dd/mm/yyyy";
                    // The sheet stores a date as a day number with the time as its fraction; the
                    // format alone makes it read as a date.
                    check(worksheet_write_number(ws, row, col, d.days(), formats.get(fmt)), path);
                    continue;
                }
                case CellKind::Boolean:
                    check(worksheet_write_boolean(ws, row, col, v.toBool() ? 1 : 0, nullptr), path);
                    continue;
                default:
                    break;
                }
            } catch (const ConversionError&) {
                // A value that does not convert goes out as its text.
            }
            QString text = textOf(c.column);
            if (text.isEmpty()) text = v.toString();
            // A spreadsheet cell holds at most 32767 characters. Longer text is cut, since the
            // library would refuse it and check would abort the export.
            check(worksheet_write_string(ws, row, col, text.left(32767).toUtf8().constData(), nullptr), path);
        }
    };

    // Counts records, not sheet rows: two groups of three records fill eight rows under the titles
    // but report 6.
    int rows = 0;
    if (!m.grouped()) {
        rows = m.rows();
        for (int r = 0; r < rows; ++r)
            writeRow(lxw_row_t(r + 1), [&](int c) { return m.value(r, c); }, [&](int c) { return m.displayText(r, c); });
    } else {
        // Every group expanded, whatever the view shows: each group's title in bold above its
        // records.
        lxw_row_t row = 1;
        for (const DataSetModel::RowRef& ref : m.expandedRows()) {
            if (ref.group >= 0) {
                check(worksheet_write_string(ws, row++, 0, m.groupTitle(ref.group).toUtf8().constData(), bold), path);
                continue;
            }
            writeRow(row++, [&](int c) { return m.recordValue(ref.record, c); },
                     [&](int c) { return m.recordText(ref.record, c); });
            ++rows;
        }
    }
    // Ownership is dropped before closing, as workbook_close frees the book even when it fails;
    // otherwise the destructor would close it again. The file is assembled at this point, so disk
    // errors can first appear here.
    lxw_workbook* wb = book.wb;
    book.wb = nullptr;
    check(workbook_close(wb), path);
    ExportResult res;
    res.path = path;
    res.rows = rows;
    return res;
}

} // namespace

ExportResult exportXlsx(const DataSetModel& model, const QString& path, const QString& sheetName)
{
    std::vector<ColumnOut> cols;
    // Without a view, the columns go out in model order with their declared widths.
    for (int c = 0; c < model.columnCount(); ++c)
        if (model.column(c).visible) cols.push_back(describe(model, c, model.column(c).width));
    return write(model, cols, path, sheetName);
}

ExportResult exportXlsx(const DataGrid& grid, const QString& path)
{
    const DataSetModel& m = grid.model();
    QHeaderView* h = grid.view()->horizontalHeader();
    std::vector<ColumnOut> cols;
    // Follows the header's visual order, so columns the user moved, resized or hid are exported as
    // they appear on screen.
    for (int visual = 0; visual < h->count(); ++visual) {
        const int c = h->logicalIndex(visual);
        if (c < 0 || c >= m.columnCount() || h->isSectionHidden(c) || !m.column(c).visible) continue;
        cols.push_back(describe(m, c, h->sectionSize(c)));
    }
    return write(m, cols, path);
}

QString xlsxPath(const QString& path)
{
    // A path already ending in .xlsx does not match and is returned as is. Cutting three
    // characters keeps the dot: Report.XLS becomes Report.xlsx.
    if (!path.endsWith(QLatin1String(".xls"), Qt::CaseInsensitive)) return path;
    return path.left(path.size() - 3) + QStringLiteral("xlsx");
}

QString xlsxPathNote(const QString& requested, const QString& written)
{
    if (requested == written) return {};
    return QStringLiteral("O formato XLS antigo não é gravado: a planilha foi gravada no formato XLSX como %1.")
        .arg(QFileInfo(written).fileName());
}

// Chooses by extension, ignoring case. For XLS the file lands at a different path from the one
// requested, so callers should read path and note in the result. Other extensions throw before any
// file is created.
ExportResult exportGrid(const DataGrid& grid, const QString& path)
{
    const QString ext = QFileInfo(path).suffix().toUpper();
    if (ext == QLatin1String("XLSX")) return exportXlsx(grid, path);
    if (ext == QLatin1String("XLS")) {
        const QString written = xlsxPath(path);
        ExportResult r = exportXlsx(grid, written);
        r.note = xlsxPathNote(path, written);
        return r;
    }
    throw ExportError(QStringLiteral("Extensão de arquivo não suportada!"));
}

} // namespace plat::ui::grid
