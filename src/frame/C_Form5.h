#pragma once
// The base of single-purpose screens: the newer tool-bar frame with an exit button, Esc on the
// popup menu clicking it, and Enter as Tab that lets memos and the grid suite keep Enter.
#include "frame/C_Global_Form5.h"

namespace plat::ui { class MenuItem; class PopupMenu; class ToolButton; }

namespace C_Form5 {

class TF_Single_Form5 : public C_Global_Form5::TF_Global_Form5 {
public:
    explicit TF_Single_Form5(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Single_Form5"));

    plat::ui::ToolButton* B_Sair;
    plat::ui::PopupMenu* PopupMenu3;
    plat::ui::MenuItem* Sair1;

    // Handlers bound by the base; a descendant that binds its own calls these first.
    void B_SairClick();
    void FormCreate();
    void FormKeyPress(QChar& key);
    void Sair1Click();   // clicks B_Sair, so whatever handler the button has runs
};

} // namespace C_Form5
