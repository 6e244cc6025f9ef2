#pragma once
// The base of the screens that print a report: "Visualiza", "Imprime" and "Sair" on the tool
// bar, a guard that runs one button action at a time, and Enter as Tab.
#include "frame/C_Consult_Form5.h"
#include "frame/C_Global_Form.h"
#include "platform/ui/Events.h"

namespace plat::ui { class MenuItem; class PopupMenu; class ToolButton; }

namespace C_Print_Form {

class TF_Print_Form : public C_Global_Form::TF_Global_Form {
public:
    explicit TF_Print_Form(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Print_Form"));

    plat::ui::ToolButton* B_Visualiza;
    plat::ui::ToolButton* B_Imprime;
    QWidget* ToolButton1;               // divider before the exit button
    plat::ui::ToolButton* B_Sair;
    C_Consult_Form5::TPrintDialog PrintDialog1;
    plat::ui::PopupMenu* PopupMenu1 = nullptr;   // bound to nothing by the base
    plat::ui::MenuItem* Visualiza1 = nullptr;
    plat::ui::MenuItem* Imprime1 = nullptr;
    plat::ui::MenuItem* Sair1 = nullptr;

    // The descendant's click handlers of the two buttons, taken over by the guard at creation.
    plat::ui::ControlEvents::Notify EventoVisualizaFilho;
    plat::ui::ControlEvents::Notify EventoImprimeFilho;
    bool BotaoClicado = false;          // a button action is running

    // Empty base handlers for the descendants.
    virtual void B_VisualizaClick() {}
    virtual void B_ImprimeClick() {}
    void B_SairClick();

    void FormCreate();                  // takes the handlers over (descendants' onCreate calls it first)
    void FormShow();
    void FormKeyPress(QChar& key);

protected:
    TF_Print_Form(QWidget* owner, const QString& name, bool versao5);
    // Runs a button action unless one is running: the active control is left first (its exit
    // handler may refuse), and the flag is cleared whatever the action does.
    void Guarda(const plat::ui::ControlEvents::Notify& acao, QWidget* sender);

private:
    bool versao5_;
};

} // namespace C_Print_Form
