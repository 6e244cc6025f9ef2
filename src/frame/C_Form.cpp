#include "frame/C_Form.h"

#include <QApplication>
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"

namespace C_Form {

using namespace plat::ui;
using C_Global_Form::AcaoEnter;

TF_Single_Form::TF_Single_Form(QWidget* owner, const QString& name) : TF_Global_Form(owner, name)
{
    setBorderStyle(BorderStyle::Sizeable);
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    keyPreview = true;

    B_Sair = C_Global_Form::AdicionaBotao(*ToolBar1, C_Global_Form::EstiloBarra::Antigo, QStringLiteral("B_Sair"),
                                          QStringLiteral("&Sair"), QStringLiteral("Cerra la pantalla"));
    PopupMenu3 = new PopupMenu(QStringLiteral("PopupMenu3"), this);
    Sair1 = PopupMenu3->addItem(QStringLiteral("Sair1"), QStringLiteral("&Salir"), QStringLiteral("Esc"));
    PopupMenu3->attachTo(this);

    events(B_Sair).onClick = [this](QWidget*) { B_SairClick(); };
    Sair1->onClick = [this](MenuItem&) { Sair1Click(); };
    onCreate = [this](Form&) { FormCreate(); };
    onKeyPress = [this](Form&, QChar& key) { FormKeyPress(key); };
}

void TF_Single_Form::B_SairClick()
{
    TF_Global_Form::B_SairClick();
}

void TF_Single_Form::FormCreate()
{
    // Pending repaints of the screens below go first.
    QApplication::processEvents();
}

void TF_Single_Form::FormKeyPress(QChar& key)
{
    static const C_Global_Form::RegrasEnter regras{AcaoEnter::ProximaColuna, AcaoEnter::ProximoControle,
                                                   AcaoEnter::ProximoControle, AcaoEnter::ProximoControle,
                                                   AcaoEnter::ProximoControle};
    C_Global_Form::EnterComoTab(*this, key, regras);
}

void TF_Single_Form::Sair1Click() { B_Sair->click(); }

} // namespace C_Form
