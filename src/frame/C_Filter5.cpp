/*
 * Builds the same kind of OK and Cancel dialog shell as TFilter, but with a sizeable border and
 * with buttons that set a modal result. Each button gives up the active control before it ends the
 * dialog, so both steps must stay in that order. Key presses go through one shared set of Enter
 * rules.
 */
#include "frame/C_Filter5.h"

#include "platform/ui/Controls.h"

namespace C_Filter5 {

using namespace plat::ui;
using C_Global_Form::AcaoEnter;

TFilter5::TFilter5(QWidget* owner, const QString& name) : Form(owner, name)
{
    using C_Global_Form::EstiloBarra;
    const C_Global_Form::BarraFerramentas b = C_Global_Form::MontaBarra(*this, EstiloBarra::Antigo);
    Panel_ToolBar = b.Panel_ToolBar;
    Panel_TopToolBar = b.Panel_TopToolBar;
    ToolBar1 = b.ToolBar1;
    Bevel_Panel = b.Bevel_Panel;
    SpeedButton2 = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Antigo, QStringLiteral("SpeedButton2"),
                                                QStringLiteral("&OK"));
    SpeedButton1 = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Antigo, QStringLiteral("SpeedButton1"),
                                                QStringLiteral("&Cancela"));
    setBorderStyle(BorderStyle::Sizeable);
    setPosition(FormPosition::Default);
    keyPreview = true;
    setCaption(QStringLiteral("Filter5"));

    events(SpeedButton2).onClick = [this](QWidget*) { SpeedButton2Click(); };
    events(SpeedButton1).onClick = [this](QWidget*) { SpeedButton1Click(); };
    onKeyPress = [this](Form&, QChar& key) { FormKeyPress(key); };
}

void TFilter5::SpeedButton2Click()
{
    // Must precede setModalResult: with the order reversed, the result would already be set when
    // an exit handler refuses.
    setActiveControl(nullptr);
    setModalResult(Result::Ok);
}

void TFilter5::SpeedButton1Click()
{
    // Cancelling gives up the active control too, so a value its exit handler refuses holds up
    // Cancel as well.
    setActiveControl(nullptr);
    setModalResult(Result::Cancel);
}

void TFilter5::FormKeyPress(QChar& key)
{
    static const C_Global_Form::RegrasEnter regras{AcaoEnter::ProximaColuna, AcaoEnter::ProximoControle,
                                                   AcaoEnter::ProximoControle, AcaoEnter::ProximoControle,
                                                   AcaoEnter::Passa, true};
    C_Global_Form::EnterComoTab(*this, key, regras);
}

} // namespace C_Filter5
