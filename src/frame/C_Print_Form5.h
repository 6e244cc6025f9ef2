#pragma once
// The newer print dialog base: the same buttons and guard, plus (hidden) "Exportar" and "Envia",
// and the export operations its descendants may offer: a query to a spreadsheet, a report to a
// PDF file, and the export dialog.
#include <functional>
#include <QString>
#include "frame/C_Print_Form.h"

namespace plat::db { class DataSet; }
namespace plat::report { class Report; }

namespace C_Print_Form5 {

class TF_Print_Form5 : public C_Print_Form::TF_Print_Form {
public:
    explicit TF_Print_Form5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Print_Form5"));

    plat::ui::ToolButton* B_Exportar;   // hidden in the base
    plat::ui::ToolButton* B_Envia;      // hidden in the base

    // Creates F_Preview, shows the report and releases the window, also on failure.
    void Preview(QObject* sender, plat::report::Report& report);

    // The query's rows to a spreadsheet file, cell by cell (XLSX: there is no office automation
    // here, so the file is written directly): texts that read as numbers or dates become typed
    // cells, columns widen to their captions and values. NumeroTotalColunas 0: every field, else
    // the first ones. Asks before replacing an existing file; errors go to the error dialog.
    void exportar_excel(plat::db::DataSet& Q_Registro, const QString& caminho, int NumeroTotalColunas);
    // Every field of the query to an XLSX file, then offers to open it; failures are reported
    // with the operation's own message.
    void exportar_excel2(plat::db::DataSet& Q_Registro, const QString& caminho);
    // The report to a PDF file; asks before replacing an existing file.
    void exportar_pdf(plat::report::Report& ppRelatorio, const QString& caminho);
    // The export dialog over the query and the report.
    void exportar_relatorio(plat::db::DataSet* Q_Registro, plat::report::Report* ppRelatorio, int NumeroTotalColunas);

private:
    void AbrePlanilha(const QString& caminho);
};

extern TF_Print_Form5* F_Print_Form5;

// Opens a file with the desktop's program for it (replaceable by tests); false when it failed.
using AbridorArquivo = std::function<bool(const QString& caminho)>;
AbridorArquivo DefineAbridorArquivo(AbridorArquivo abridor);

} // namespace C_Print_Form5
