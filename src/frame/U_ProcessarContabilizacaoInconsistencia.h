#pragma once
// The list of accounting inconsistencies that the error dialog opens for an error of the online
// accounting, with its direct print.
#include <functional>
#include <memory>
#include <QString>
#include "frame/C_Form5.h"

namespace plat::db { class DataSource; class Query; }
namespace plat::report { class Report; struct Document; }
namespace plat::ui { class ToolButton; }
namespace plat::ui::grid { class DataGrid; }

namespace U_ProcessarContabilizacaoInconsistencia {

// A single-purpose screen: the tool bar, the exit button (B_Sair) with Esc and Enter as Tab come
// from the base; this screen adds the print button and the grid below the strip.
class TF_ProcessarContabilizacaoInconsistencia : public C_Form5::TF_Single_Form5 {
public:
    explicit TF_ProcessarContabilizacaoInconsistencia(QWidget* owner = nullptr,
                                                     const QString& name = QStringLiteral(
                                                         "F_ProcessarContabilizacaoInconsistencia"));
    ~TF_ProcessarContabilizacaoInconsistencia() override;

    plat::ui::ToolButton* B_Imprime;   // after a divider, behind the inherited B_Sair
    plat::db::Query* Q_Inconsistencia;
    plat::db::DataSource* DS_Inconsistencia;
    plat::ui::grid::DataGrid* cxGrid1;   // one table view over DS_Inconsistencia

    QString sEmpresaContabil;
    QString sPeriodoContabil;

    // The base's creation handler, then company and period; opens the list.
    void FormCreate();
    // The inherited show handler only.
    void FormShow();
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
    std::function<void(plat::ui::Form&)> showHerdado_;
};

extern TF_ProcessarContabilizacaoInconsistencia* F_ProcessarContabilizacaoInconsistencia;

} // namespace U_ProcessarContabilizacaoInconsistencia
