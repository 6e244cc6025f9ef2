#pragma once
// Export of a grid's rows to a spreadsheet file (XLSX): every row in the view's order, the shown
// columns with their captions as the first row, numbers and dates as typed cells with the
// fields' display formats. A grouped grid goes out with every group expanded, each group's
// title on a row of its own above its records.
#include <stdexcept>
#include <QString>

namespace plat::ui::grid {

class DataGrid;
class DataSetModel;

class ExportError : public std::runtime_error {
public:
    explicit ExportError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

struct ExportResult {
    QString path;
    int rows = 0;      // data rows written (the caption row and group title rows not counted)
    QString note;      // to be shown to the user when not empty
};

// Writes an XLSX workbook; columns in the model's order, hidden ones left out. The worksheet
// takes sheetName when one is given.
ExportResult exportXlsx(const DataSetModel& model, const QString& path, const QString& sheetName = {});
// Same, with the grid's columns in their on-screen order.
ExportResult exportXlsx(const DataGrid& grid, const QString& path);
// The name a spreadsheet export writes: a name ending in ".xls" (any case) gets ".xlsx" in its
// place, since the old binary format is not written and spreadsheet programs warn about XLSX
// content under the old extension; any other name stays as it is.
QString xlsxPath(const QString& path);
// The note that tells the user the file was written under another name ("" when it was not).
QString xlsxPathNote(const QString& requested, const QString& written);
// By extension (any case): ".xlsx" writes XLSX; ".xls" writes XLSX under xlsxPath and says so in
// the note; any other raises "Extensão de arquivo não suportada!".
ExportResult exportGrid(const DataGrid& grid, const QString& path);

// Spreadsheet number format of a number mask ("###,###,##0.00" -> "#,##0.00"); "" when empty.
QString spreadsheetNumberFormat(const QString& mask);
// Spreadsheet date format of a date pattern ("dd/mm/yyyy hh:nn" -> "dd/mm/yyyy hh:mm").
QString spreadsheetDateFormat(const QString& pattern);

} // namespace plat::ui::grid
