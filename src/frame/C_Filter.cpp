/*
 * Builds a small dialog shell with an OK and a Cancel button and moves the focus on Enter.
 * MontaBarra creates the strip, the members keep its parts within reach of descendants, and the
 * handlers are bound last, once the buttons exist. Neither button records a result here: both just
 * call close.
 */
#include "frame/C_Filter.h"

#include "platform/ui/Controls.h"

namespace C_Filter {

using namespace plat::ui;
using C_Global_Form::AcaoEnter;

TFilter::TFilter(QWidget* owner, const QString& name) : Form(owner, name)
{
    using C_Global_Form::EstiloBarra;
    const C_Global_Form::BarraFerramentas b = C_Global_Form::MontaBarra(*this, EstiloBarra::Antigo);
    Panel_ToolBar = b.Panel_ToolBar;
    Panel_TopToolBar = b.Panel_TopToolBar;
    ToolBar1 = b.ToolBar1;
    Bevel_Panel = b.Bevel_Panel;
    B_OK = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Antigo, QStringLiteral("B_OK"), QStringLiteral("&OK"));
    B_Cancela = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Antigo, QStringLiteral("B_Cancela"),
                                             QStringLiteral("&Cancela"));
    setBorderStyle(BorderStyle::Single);
    setPosition(FormPosition::ScreenCenter);
    keyPreview = true;
    setCaption(QStringLiteral("Filter"));

    events(B_OK).onClick = [this](QWidget*) { B_OKClick(); };
    events(B_Cancela).onClick = [this](QWidget*) { B_CancelaClick(); };
    onKeyPress = [this](Form&, QChar& key) { FormKeyPress(key); };
}

void TFilter::B_OKClick() { close(); }

void TFilter::B_CancelaClick() { close(); }

void TFilter::FormKeyPress(QChar& key)
{
    // Static, so the rules are built on the first key press and then shared by all dialogs of this
    // class.
    static const C_Global_Form::RegrasEnter regras{AcaoEnter::ProximaColuna, AcaoEnter::Passa,
                                                   AcaoEnter::ProximoControle, AcaoEnter::ProximoControle,
                                                   AcaoEnter::ProximoControle};
    C_Global_Form::EnterComoTab(*this, key, regras);
}

} // namespace C_Filter
