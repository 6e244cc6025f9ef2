#pragma once
// The editor of one invoice print layout: its number and description, and the designer of its
// report template, offered the invoice header and item data of the manager screens' paper print
// (under the pipelines the print gives the layout) and the IVA retention voucher. The template is
// the report layer's text form, kept in the layout row's LAYOUT.
#include <memory>
#include <QPointer>
#include <QString>
#include "frame/C_DetailGrid5.h"

class QListWidget;
namespace plat::db { class DataSource; class Query; class UpdateSql; }
namespace plat::ui { class DbEdit; class DbText; class GroupBox; class Memo; class ToolButton; }
namespace U_Relatorio_Default { class TDataSetPipeline; }
namespace U_LayoutNotaFiscal { class TF_LayoutNotaFiscal; }

namespace U_LayoutNotaFiscalDetalhe {

// The report being designed: its template text and the template settings of the layouts.
struct TRelatorioLayout {
    QString templateName;                        // the layout's description
    QString nameField = QStringLiteral("DESCRICAO");
    QString templateField = QStringLiteral("LAYOUT");
    QString printerName = QStringLiteral("Epson LX-300");
    bool allowPrintToArchive = true;
    bool allowPrintToFile = true;
    bool saveToDatabase = true;
    bool cachePages = true;
    bool onePass = true;
    QString text;                                // empty: an empty report
};

// The end-user designer of a layout: the template's text, the fields of the pipelines (a double
// click or "Inserir Campo" writes a data text of the field), saving to a file, and the close.
class TF_DesignerLayout : public plat::ui::Form {
public:
    explicit TF_DesignerLayout(QWidget* owner, TRelatorioLayout& relatorio);

    plat::ui::Memo* mmModelo;
    QListWidget* lstCampos;
    plat::ui::ToolButton* btnInserirCampo;
    plat::ui::ToolButton* btnSalvarArquivo;
    plat::ui::ToolButton* B_Sair;

    TRelatorioLayout& relatorio() { return relatorio_; }
    bool modificado() const;
    void setModificado(bool on);
    // The pipeline's fields offered to the template ("RBpp_NotaFiscal.NOTA_FISCAL").
    void adicionarCampos(const QString& pipeline, const QStringList& campos);
    void inserirCampo();
    void salvarArquivo();

private:
    TRelatorioLayout& relatorio_;
};

class TF_LayoutNotaFiscalDetalhe : public C_DetailGrid5::TF_DetailGrid5 {
public:
    explicit TF_LayoutNotaFiscalDetalhe(QWidget* owner = nullptr,
                                        const QString& name = QStringLiteral("F_LayoutNotaFiscalDetalhe"));
    ~TF_LayoutNotaFiscalDetalhe() override;

    // The list whose rows the editor edits (its DS_MainTable).
    QPointer<U_LayoutNotaFiscal::TF_LayoutNotaFiscal> Lista;

    plat::ui::DbText* DBText1;
    plat::ui::DbEdit* DBEditDescricao;
    plat::ui::GroupBox* GroupBoxLayout;
    plat::ui::ToolButton* B_AbrirArquivo;
    plat::db::Query* Q_NotaFiscal;
    plat::db::DataSource* DS_NotaFiscal;
    plat::db::Query* Q_ItemNota;
    plat::db::DataSource* DS_ItemNota;
    plat::db::Query* Q_Imprime_Comprovante_Retencao;
    plat::db::DataSource* DS_Imprime_Comprovante_Retencao;
    plat::db::Query* ppQ_Reports;
    plat::db::UpdateSql* ppUpd_Reports;
    plat::db::DataSource* ppDTS_Reports;
    std::unique_ptr<U_Relatorio_Default::TDataSetPipeline> pp_Reports;   // user name "_Reports"
    // The design-time pipelines ("RBpp_NotaFiscal", "RBpp_ItemNota",
    // "RBpp_Imprime_Comprovante_Retencao"), made by AtualizaQuerysReport.
    std::unique_ptr<U_Relatorio_Default::TDataSetPipeline> RBpp_NotaFiscal, RBpp_ItemNota, RBpp_Imprime_Comprovante_Retencao;

    QPointer<TF_DesignerLayout> RB_Designer;
    std::unique_ptr<TRelatorioLayout> CurrentReport;

    void NewReport();
    void LoadReport();
    void DesignReport();
    void AtualizaQuerysReport();
    void DestroiFonteDados();
    void DesignerClose(plat::ui::CloseAction& action);
    void ppQ_ReportsAfterPost();
    void B_AbrirArquivoClick();

private:
    // The list row's description (what the user typed, before it is saved).
    QString descricao() const;
};

extern TF_LayoutNotaFiscalDetalhe* F_LayoutNotaFiscalDetalhe;

} // namespace U_LayoutNotaFiscalDetalhe
