/*
 * Base form for report dialogs, with buttons to preview, print and leave. The constructor wires
 * the buttons, and FormCreate then replaces the preview and print handlers with guarded ones that
 * pass through Guarda, so that one report action cannot start while another is running. Both
 * buttons share the flag BotaoClicado. The versao5_ variant has no popup menu or permission check
 * here and treats Enter differently.
 */
#include "frame/C_Print_Form.h"

#include <QApplication>
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Variant.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Menus.h"

namespace C_Print_Form {

using namespace plat::ui;
using C_Global_Form::AcaoEnter;
using C_Global_Form::EstiloBarra;

TF_Print_Form::TF_Print_Form(QWidget* owner, const QString& name) : TF_Print_Form(owner, name, false) {}

TF_Print_Form::TF_Print_Form(QWidget* owner, const QString& name, bool versao5)
    : TF_Global_Form(owner, name), versao5_(versao5)
{
    setCaption(QStringLiteral("Relatorio"));
    setBorderStyle(BorderStyle::Single);
    setWindowFlags(Qt::Window | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);
    setPosition(FormPosition::ScreenCenter);
    keyPreview = true;

    B_Visualiza = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Antigo, QStringLiteral("B_Visualiza"),
                                               QStringLiteral("&Visualiza"), QStringLiteral("Visualiza o relatório"));
    B_Imprime = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Antigo, QStringLiteral("B_Imprime"),
                                             QStringLiteral("&Imprime"), QStringLiteral("Imprime o relatório"));
    ToolButton1 = C_Global_Form::AdicionaDivisor(*ToolBar1);
    B_Sair = C_Global_Form::AdicionaBotao(*ToolBar1, EstiloBarra::Antigo, QStringLiteral("B_Sair"),
                                          QStringLiteral("&Sair"), QStringLiteral("Fechar a tela"));
    C_Global_Form::MoveParaFim(*ToolBar1, B_Sair);
    PrintDialog1.title = QStringLiteral("Imprimir");

    if (!versao5_) {
        PopupMenu1 = new PopupMenu(QStringLiteral("PopupMenu1"), this);
        Visualiza1 = PopupMenu1->addItem(QStringLiteral("Visualiza1"), QStringLiteral("&Visualiza"), QStringLiteral("Ctrl+L"));
        Imprime1 = PopupMenu1->addItem(QStringLiteral("Imprime1"), QStringLiteral("&Imprime"), QStringLiteral("Ctrl+P"));
        Sair1 = PopupMenu1->addItem(QStringLiteral("Sair1"), QStringLiteral("&Sair"), QStringLiteral("Esc"));
        PopupMenu1->attachTo(this);
    }

    events(B_Visualiza).onClick = [this](QWidget*) { B_VisualizaClick(); };
    events(B_Imprime).onClick = [this](QWidget*) { B_ImprimeClick(); };
    events(B_Sair).onClick = [this](QWidget*) { B_SairClick(); };
    onCreate = [this](Form&) { FormCreate(); };
    onShow = [this](Form&) { FormShow(); };
    onKeyPress = [this](Form&, QChar& key) { FormKeyPress(key); };
}

void TF_Print_Form::B_SairClick() { close(); }

void TF_Print_Form::FormCreate()
{
    QApplication::processEvents();
    // Takes over whatever handlers are in place at this moment, so a form must assign its own
    // before this runs; one assigned later would replace the guard. Running this twice would make
    // the guard store itself as the action.
    EventoVisualizaFilho = events(B_Visualiza).onClick;
    EventoImprimeFilho = events(B_Imprime).onClick;
    BotaoClicado = false;
    events(B_Visualiza).onClick = [this](QWidget* s) { Guarda(EventoVisualizaFilho, s); };
    events(B_Imprime).onClick = [this](QWidget* s) { Guarda(EventoImprimeFilho, s); };
}

// A click that arrives while an action is running, for instance when the action processes events,
// is aborted silently. That test comes before limpa exists, so the refused click does not clear
// the flag that belongs to the running action.
void TF_Print_Form::Guarda(const ControlEvents::Notify& acao, QWidget* sender)
{
    setActiveControl(nullptr);
    if (BotaoClicado) plat::abortSilently();
    BotaoClicado = true;
    // The destructor resets the flag even when the action throws; otherwise both buttons would
    // refuse every later click.
    struct Limpa {
        bool& flag;
        ~Limpa() { flag = false; }
    } limpa{BotaoClicado};
    if (acao) acao(sender);
}

void TF_Print_Form::FormShow()
{
    if (versao5_) return;
    // The permission is looked up under the form's object name, so renaming a form changes which
    // permission applies to it. Preview and print are allowed or refused together.
    const bool pode = U_KALVO::VerificaPermissao(QStringLiteral("print"), objectName());
    B_Imprime->setEnabled(pode);
    B_Visualiza->setEnabled(pode);
}

void TF_Print_Form::FormKeyPress(QChar& key)
{
    // Only the second rule depends on the variant: Passa for versao5_, ProximoControle for the
    // others.
    const C_Global_Form::RegrasEnter regras{AcaoEnter::ProximaColuna,
                                            versao5_ ? AcaoEnter::Passa : AcaoEnter::ProximoControle,
                                            AcaoEnter::ProximaColuna, AcaoEnter::ProximoControle,
                                            AcaoEnter::ProximoControle};
    C_Global_Form::EnterComoTab(*this, key, regras);
}

} // namespace C_Print_Form
