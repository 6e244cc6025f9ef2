/*
 * Gives the newer frame its exit button, Esc menu item and keyboard rules. The constructor hands
 * MontaSaida two callbacks: the button's closes the form, the menu item's clicks the button, so
 * both ways out share one path.
 */
#include "frame/C_Form5.h"

#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"

namespace C_Form5 {

using namespace plat::ui;
using C_Global_Form::AcaoEnter;

TF_Single_Form5::TF_Single_Form5(QWidget* owner, const QString& name) : TF_Global_Form5(owner, name)
{
    const C_Global_Form::SaidaTela saida =
        C_Global_Form::MontaSaida(*this, *ToolBar1, C_Global_Form::EstiloBarra::Novo, QStringLiteral("Fechar a tela"),
                                  QStringLiteral("&Sair"), [this] { B_SairClick(); }, [this] { Sair1Click(); });
    B_Sair = saida.B_Sair;
    PopupMenu3 = saida.PopupMenu3;
    Sair1 = saida.Sair1;
    onCreate = [this](Form&) { FormCreate(); };
    onKeyPress = [this](Form&, QChar& key) { FormKeyPress(key); };
}

void TF_Single_Form5::B_SairClick() { close(); }

void TF_Single_Form5::FormCreate()
{
    C_Global_Form::ProcessaMensagensPendentes();
}

void TF_Single_Form5::FormKeyPress(QChar& key)
{
    // Memo and grid suite are Passa, so EnterComoTab returns there with the key unchanged; with no
    // active control the focus still moves on.
    static const C_Global_Form::RegrasEnter regras{AcaoEnter::ProximaColuna, AcaoEnter::Passa, AcaoEnter::Passa,
                                                   AcaoEnter::ProximoControle, AcaoEnter::ProximoControle};
    C_Global_Form::EnterComoTab(*this, key, regras);
}

void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

} // namespace C_Form5
