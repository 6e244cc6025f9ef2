/*
 * Assembles a screen frame in the constructor alone: MontaBarra creates the bar widgets in the
 * Novo style, and the class keeps the pointers it hands back.
 */
#include "frame/C_Global_Form5.h"

#include <QBoxLayout>
#include "platform/ui/Controls.h"

namespace C_Global_Form5 {

using namespace plat::ui;

TF_Global_Form5::TF_Global_Form5(QWidget* owner, const QString& name) : Form(owner, name)
{
    const C_Global_Form::BarraFerramentas b = C_Global_Form::MontaBarra(*this, C_Global_Form::EstiloBarra::Novo);
    Panel_ToolBar = b.Panel_ToolBar;
    Panel_TopToolBar = b.Panel_TopToolBar;
    ToolBar1 = b.ToolBar1;
    Bevel_Panel = b.Bevel_Panel;
    // A thin white gap between the strip and the screen's own controls.
    Panel_Separator_1 = new Panel(this);
    Panel_Separator_1->setObjectName(QStringLiteral("Panel_Separator_1"));
    Panel_Separator_1->setFrameShape(QFrame::NoFrame);
    Panel_Separator_1->setFixedHeight(2);
    // Index 1 is the second place in the screen's layout; controls appended later come below the
    // gap.
    C_Global_Form::LayoutTela(*this)->insertWidget(1, Panel_Separator_1);
    setBorderStyle(BorderStyle::Single);
    setPosition(FormPosition::ScreenCenter);
    setCaption(QStringLiteral("<Inserir um Título>"));
}

} // namespace C_Global_Form5
