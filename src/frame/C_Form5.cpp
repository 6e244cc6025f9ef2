#include "frame/C_Form5.h"

#include <QApplication>
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"

namespace C_Form5 {

using namespace plat::ui;
using C_Global_Form::AcaoEnter;

TF_Single_Form5::TF_Single_Form5(QWidget* owner, const QString& name) : TF_Global_Form5(owner, name)
{
    setBorderStyle(BorderStyle::Sizeable);
    setWindowFlags(windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    keyPreview = true;

    B_Sair = C_Global_Form::AdicionaBotao(*ToolBar1, C_Global_Form::EstiloBarra::Novo, QStringLiteral("B_Sair"),
                                          QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"));
    PopupMenu3 = new PopupMenu(QStringLiteral("PopupMenu3"), this);
    Sair1 = PopupMenu3->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Esc"));
    PopupMenu3->attachTo(this);

    events(B_Sair).onClick = [this](QWidget*) { B_SairClick(); };
    Sair1->onClick = [this](MenuItem&) { Sair1Click(); };
    onCreate = [this](Form&) { FormCreate(); };
    onKeyPress = [this](Form&, QChar& key) { FormKeyPress(key); };
}

void TF_Single_Form5::B_SairClick() { close(); }

void TF_Single_Form5::FormCreate()
{
    // Pending repaints of the screens below go first.
    QApplication::processEvents();
}

void TF_Single_Form5::FormKeyPress(QChar& key)
{
    static const C_Global_Form::RegrasEnter regras{AcaoEnter::ProximaColuna, AcaoEnter::Passa, AcaoEnter::Passa,
                                                   AcaoEnter::ProximoControle, AcaoEnter::ProximoControle};
    C_Global_Form::EnterComoTab(*this, key, regras);
}

void TF_Single_Form5::Sair1Click() { B_Sair->click(); }

} // namespace C_Form5
