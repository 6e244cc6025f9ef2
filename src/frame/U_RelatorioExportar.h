#pragma once
// The export dialog: a query to a spreadsheet or a report to a PDF file, at the path given.
#include <QPointer>
#include "frame/C_Consult_Form5.h"

namespace plat::db { class DataSet; }
namespace plat::report { class Report; }
namespace plat::ui { class ComboBox; class Edit; class ToolButton; }

namespace U_RelatorioExportar {

class TF_RelatorioExportar : public C_Consult_Form5::TF_Consult_Form5 {
public:
    explicit TF_RelatorioExportar(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_RelatorioExportar"));
    ~TF_RelatorioExportar() override;

    plat::db::DataSet* Q_Registro = nullptr;
    plat::report::Report* ppRelatorio = nullptr;
    int NumeroTotalColunas = 0;

    plat::ui::ComboBox* cxComboFormaExportar;   // "Formato": Excel, PDF
    plat::ui::Edit* caminho;                    // "Caminho"
    plat::ui::ToolButton* b_arquivo;
    plat::ui::FileDialogOptions SaveDialog1;

    void FormCreate();
    void FormShow();
    void b_arquivoClick();
    void B_SalvarClick();

private:
    QPointer<plat::ui::Form> exportador_;   // the print base this dialog created
};

extern TF_RelatorioExportar* F_RelatorioExportar;

} // namespace U_RelatorioExportar
