#pragma once
// The list of accounting inconsistencies that the error dialog opens for an error of the online
// accounting, with its direct print.
#include <functional>
#include <memory>
#include <QString>
#include "platform/ui/Form.h"

class QFrame;

namespace plat::db { class DataSource; class Query; }
namespace plat::report { class Report; struct Document; }
namespace plat::ui { class ToolBar; class ToolButton; }
namespace plat::ui::grid { class DataGrid; }

namespace U_ProcessarContabilizacaoInconsistencia {

// Tool-bar strip, exit button with Esc and Enter as Tab, as every single-purpose screen has.
// TODO(screen bases): derive from TF_Single_Form5 once the screen bases land; this strip stands
// in for it with the same component names.
class TF_ProcessarContabilizacaoInconsistencia : public plat::ui::Form {
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner = nullptr,
                                                     const QString& name = QStringLiteral(
                                                         "F_ProcessarContabilizacaoInconsistencia"));
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    QFrame* Panel_ToolBar;
    plat::ui::ToolBar* ToolBar1;
    plat::ui::ToolButton* B_Sair;
    plat::ui::ToolButton* B_Imprime;
    plat::db::Query* Q_Inconsistencia;
    plat::db::DataSource* DS_Inconsistencia;
    plat::ui::grid::DataGrid* cxGrid1;   // one table view over DS_Inconsistencia

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    void FormCreate();
    void FormShow();
    void B_SairClick();
    void B_ImprimeClick();

    // The report over the list's rows, with company and period in its header. Printing lays it
    // out and sends it to the default printer; tests and previews lay it out themselves.
    std::unique_ptr<plat::report::Report> Relatorio();
    plat::report::Document RelatorioDocumento();

    // Where B_Imprime sends the laid-out report (the default printer unless replaced).
    using Impressora = std::function<void(const plat::report::Document&)>;
    static Impressora setImpressora(Impressora impressora);

private:
    struct Relatorio_;
    std::unique_ptr<Relatorio_> relatorio_;
};

extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;

} // namespace U_ProcessarContabilizacaoInconsistencia
