#pragma once
// The tool-bar frame of the newer screens (buttons with the glyph above the caption).
#include "frame/C_Global_Form.h"

namespace plat::ui { class Bevel; class Panel; class ToolBar; }

namespace C_Global_Form5 {

class TF_Global_Form5 : public plat::ui::Form {
public:
    explicit TF_Global_Form5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Global_Form5"));

    plat::ui::Panel* Panel_ToolBar;
    plat::ui::Panel* Panel_TopToolBar;
    plat::ui::ToolBar* ToolBar1;
    plat::ui::Bevel* Bevel_Panel;
    plat::ui::Panel* Panel_Separator_1;
};

} // namespace C_Global_Form5
