#pragma once
// The report preview window: the viewer over the whole window, a tool bar with print, exit,
// page navigation, the page-number edit and the zoom list, and the status line at the bottom.
#include <functional>
#include "platform/report/Report.h"
#include "platform/ui/Form.h"

namespace plat::report { class ReportPreview; }
namespace plat::ui { class ComboBox; class Edit; class Label; class MenuItem; class PopupMenu; class ToolButton; }
namespace U_Relatorio_Default { class TF_Relatorio_Default; }

namespace U_Preview {

class TF_Preview : public plat::ui::Form {
public:
    explicit TF_Preview(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Preview"));

    plat::report::ReportPreview* ppViewer1;
    plat::ui::Label* L_Status;
    plat::ui::ToolButton* B_Sair;
    plat::ui::ToolButton* B_Imprime;
    plat::ui::ToolButton* B_PrimeiraPagina;
    plat::ui::ToolButton* B_PaginaAnterior;
    plat::ui::ToolButton* B_ProximaPagina;
    plat::ui::ToolButton* B_UltimaPagina;
    plat::ui::Edit* NumEdit1;               // "Paginação"
    plat::ui::ComboBox* AdrockComboBox1;    // "Zoom"
    plat::ui::PopupMenu* PopupMenu1;
    plat::ui::MenuItem* Imprime1;
    plat::ui::MenuItem* IrParaPagina1;
    plat::ui::MenuItem* Zoom1;
    plat::ui::MenuItem* Sair1;
    bool Executed = false;

    // Gives the report to the viewer and shows the window modally; returns when it is closed.
    void Execute(plat::report::Report& report);
    void Execute(U_Relatorio_Default::TF_Relatorio_Default& report);
    // A document already laid out (a text printer's pages).
    void Execute(const plat::report::Document& document);

    // Handlers (bound by the constructor).
    void FormShow();
    void NumEdit1Enter();
    void NumEdit1Exit();
    void NumEdit1KeyDown(int& key, Qt::KeyboardModifiers mods);
    void AdrockComboBox1Change();
    void B_ImprimeClick();
    void B_SairClick();

private:
    void executa(std::function<plat::report::Document()> produtor);
    void vaiParaPaginaDigitada();
    std::function<plat::report::Document()> produtor_;
};

extern TF_Preview* F_Preview;

// Creates F_Preview, shows the report in it and releases the window, also on failure.
void Visualiza(plat::report::Report& report);
void Visualiza(U_Relatorio_Default::TF_Relatorio_Default& report);
void Visualiza(const plat::report::Document& document);

} // namespace U_Preview
