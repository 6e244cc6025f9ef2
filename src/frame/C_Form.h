#pragma once
// The older base of single-purpose screens: the tool-bar frame with an exit button, Esc on the
// popup menu clicking it, and Enter moving to the next control everywhere.
#include "frame/C_Global_Form.h"

namespace plat::ui { class MenuItem; class PopupMenu; class ToolButton; }

namespace C_Form {

class TF_Single_Form : public C_Global_Form::TF_Global_Form {
public:
    explicit TF_Single_Form(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Single_Form"));

    plat::ui::PopupMenu* PopupMenu3;
    plat::ui::MenuItem* Sair1;
    plat::ui::ToolButton* B_Sair;

    // Handlers bound by the base; a descendant that binds its own calls these first.
    void B_SairClick();
    void FormCreate();
    void FormKeyPress(QChar& key);
    void Sair1Click();   // clicks B_Sair, so whatever handler the button has runs
};

} // namespace C_Form
