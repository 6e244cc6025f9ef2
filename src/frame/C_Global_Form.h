#pragma once
// The tool-bar frame of the older screens, and what every screen base shares: the white
// tool-bar strip at the top with its flat, bold, navy buttons, and the Enter-as-Tab keyboard
// convention in its variants.
#include <functional>
#include <QString>
#include "platform/ui/Form.h"

class QVBoxLayout;

namespace plat::ui { class Bevel; class MenuItem; class Panel; class PopupMenu; class ToolBar; class ToolButton; }

namespace C_Global_Form {

// The strip: Panel_ToolBar (white, top) holding Panel_TopToolBar, ToolBar1 and Bevel_Panel.
struct BarraFerramentas {
    plat::ui::Panel* Panel_ToolBar = nullptr;
    plat::ui::Panel* Panel_TopToolBar = nullptr;
    plat::ui::ToolBar* ToolBar1 = nullptr;
    plat::ui::Bevel* Bevel_Panel = nullptr;
};

enum class EstiloBarra { Antigo, Novo };   // 67x25 buttons, or 70x26 with the glyph above

// Builds the strip at the top of the form's column layout (created here when the form has
// none); the screen's own controls go below it in the same layout.
BarraFerramentas MontaBarra(plat::ui::Form& form, EstiloBarra estilo);
// A button at the end of the strip (before any button moved to the end with MoveParaFim).
plat::ui::ToolButton* AdicionaBotao(plat::ui::ToolBar& barra, EstiloBarra estilo, const QString& nome,
                                    const QString& caption, const QString& hint = {});
// Moves a button or divider of the strip to its end.
void MoveParaFim(plat::ui::ToolBar& barra, QWidget* w);
// The divider before the exit button (object name "ToolButton1"), moved to the end of the strip.
QWidget* AdicionaDivisor(plat::ui::ToolBar& barra);
// The form's column layout (the strip on top, the screen's controls below).
QVBoxLayout* LayoutTela(plat::ui::Form& form);

// The exit of a single-purpose screen: sizeable with the system menu and minimize, key preview
// on, the exit button on the strip and the form's popup menu PopupMenu3 with Sair1 (Esc).
// `sair` runs on the button, `sairItem` on the item, `cria` on creation.
struct SaidaTela {
    plat::ui::ToolButton* B_Sair;
    plat::ui::PopupMenu* PopupMenu3;
    plat::ui::MenuItem* Sair1;
};
SaidaTela MontaSaida(plat::ui::Form& form, plat::ui::ToolBar& barra, EstiloBarra estilo, const QString& hint,
                     const QString& captionSair1, std::function<void()> sair, std::function<void()> sairItem);
// Pending repaints of the screens below go before a screen's creation code.
void ProcessaMensagensPendentes();

// What Enter does, by the kind of the active control.
enum class AcaoEnter { ProximoControle, Passa, ProximaColuna };
struct RegrasEnter {
    AcaoEnter gridDados;     // a table view over data, other than the grid suite's own
    AcaoEnter memo;          // multi-line text
    AcaoEnter gridSuite;     // the view inside a DataGrid
    AcaoEnter outro;
    AcaoEnter nenhum;        // no active control
    bool ignoraErros = false;   // errors while moving the focus are dropped
};
// Enter (character 13) follows the rules; every other key passes untouched. Moving to the next
// control swallows the key (sets it to 0); moving to the next column leaves it to the grid.
void EnterComoTab(plat::ui::Form& form, QChar& key, const RegrasEnter& regras);

class TF_Global_Form : public plat::ui::Form {
public:
    explicit TF_Global_Form(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_Global_Form"));

    plat::ui::Panel* Panel_ToolBar;
    plat::ui::Panel* Panel_TopToolBar;
    plat::ui::ToolBar* ToolBar1;
    plat::ui::Bevel* Bevel_Panel;

    // Closes the form.
    void B_SairClick();
};

} // namespace C_Global_Form
