#pragma once
// The export of the XML or the DANFE of the invoices chosen in the invoice list into a folder.
#include <QString>
#include "frame/C_Form5.h"

namespace plat::ui { class Edit; class RadioGroup; class ToolButton; }

namespace U_ExportarDocumentos {

class TF_ExportarDocumentos : public C_Form5::TF_Single_Form5 {
public:
    explicit TF_ExportarDocumentos(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_ExportarDocumentos"));

    plat::ui::RadioGroup* rgTipoArquivo;
    plat::ui::Edit* edtCaminho;
    plat::ui::ToolButton* btnPesquisa;
    plat::ui::ToolButton* btnExportar;

    // Keeps the number of invoices, the company and its DANFE template, and shows the dialog
    // modally. The invoices' NF-e ids stand under key 25 of the IN-list table.
    void pCarregarParametros(int pQtdRegistros, int pCodigoEmpresa, const QString& pCaminhoRTM);

    void FormShow();
    void btnPesquisaClick();
    void btnExportarClick();

private:
    int vQtdRegistros = 0;
    int vCodigoEmpresa = 0;
    QString vCaminhoRTM;
};

extern TF_ExportarDocumentos* F_ExportarDocumentos;

} // namespace U_ExportarDocumentos
