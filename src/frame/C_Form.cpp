/*
 * Adds the way out and the Enter convention to the older tool-bar frame. The base constructor has
 * already built ToolBar1 when MontaSaida puts the exit button and popup menu on it; Esc reaches
 * Sair1Click, which clicks the button, whose handler closes the form.
 */
#include "frame/C_Form.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"

namespace C_Form {

using namespace plat::ui;
using C_Global_Form::AcaoEnter;

TF_Single_Form::TF_Single_Form(QWidget* owner, const QString& name) : TF_Global_Form(owner, name)
{
    const C_Global_Form::SaidaTela saida =
        C_Global_Form::MontaSaida(*this, *ToolBar1, C_Global_Form::EstiloBarra::Antigo, QStringLiteral("Cerra la pantalla"),
                                  QStringLiteral("&Salir"), [this] { B_SairClick(); }, [this] { Sair1Click(); });
    B_Sair = saida.B_Sair;
    PopupMenu3 = saida.PopupMenu3;
    Sair1 = saida.Sair1;
    onCreate = [this](Form&) { FormCreate(); };
    onKeyPress = [this](Form&, QChar& key) { FormKeyPress(key); };
}

void TF_Single_Form::B_SairClick()
{
    TF_Global_Form::B_SairClick();
}

void TF_Single_Form::FormCreate()
{
    C_Global_Form::ProcessaMensagensPendentes();
}

void TF_Single_Form::FormKeyPress(QChar& key)
{
    // The order is data grid, memo, grid suite, other control, none: Enter in a memo therefore
    // moves the focus on with the key cleared.
    static const C_Global_Form::RegrasEnter regras{AcaoEnter::ProximaColuna, AcaoEnter::ProximoControle,
                                                   AcaoEnter::ProximoControle, AcaoEnter::ProximoControle,
                                                   AcaoEnter::ProximoControle};
    C_Global_Form::EnterComoTab(*this, key, regras);
}

void TF_Single_Form::Sair1Click() { B_Sair->click(); }

} // namespace C_Form
