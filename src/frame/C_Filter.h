#pragma once
// The older OK/Cancel parameter dialog: tool-bar strip with OK and Cancel, Enter as Tab (memos
// keep Enter).
#include "frame/C_Global_Form.h"

namespace plat::ui { class Bevel; class Panel; class ToolBar; class ToolButton; }

namespace C_Filter {

class TFilter : public plat::ui::Form {
public:
    explicit TFilter(QWidget* owner = nullptr, const QString& name = QStringLiteral("Filter"));

    plat::ui::Panel* Panel_ToolBar;
    plat::ui::Panel* Panel_TopToolBar;
    plat::ui::ToolBar* ToolBar1;
    plat::ui::ToolButton* B_OK;
    plat::ui::ToolButton* B_Cancela;
    plat::ui::Bevel* Bevel_Panel;

    // Both close the form (a modal showing so ends with Cancel); descendants bind their own,
    // which validate and end the dialog with OK or Cancel.
    void B_OKClick();
    void B_CancelaClick();
    void FormKeyPress(QChar& key);
};

} // namespace C_Filter
