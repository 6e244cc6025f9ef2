#pragma once
// The newer OK/Cancel parameter dialog: both buttons let the focused edit's exit handler run
// before the dialog ends; Enter as Tab everywhere but with no active control.
#include "frame/C_Global_Form.h"

namespace plat::ui { class Bevel; class Panel; class ToolBar; class ToolButton; }

namespace C_Filter5 {

class TFilter5 : public plat::ui::Form {
public:
    explicit TFilter5(QWidget* owner = nullptr, const QString& name = QStringLiteral("Filter5"));

    plat::ui::Panel* Panel_ToolBar;
    plat::ui::Bevel* Bevel_Panel;
    plat::ui::Panel* Panel_TopToolBar;
    plat::ui::ToolBar* ToolBar1;
    plat::ui::ToolButton* SpeedButton2;   // OK
    plat::ui::ToolButton* SpeedButton1;   // Cancel

    // Clear the active control (an exit handler that refuses keeps the dialog open), then end
    // the modal showing with OK or Cancel.
    void SpeedButton2Click();
    void SpeedButton1Click();
    void FormKeyPress(QChar& key);
};

} // namespace C_Filter5
