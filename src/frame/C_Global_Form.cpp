/*
 * Assembles the tool-bar strip and exit controls of a screen and decides what Enter does in it.
 * Screens call MontaBarra first, since MontaSaida and the button helpers need the ToolBar it
 * returns; the widgets are parented to the form or the strip, and the returned structs carry plain
 * pointers to them. At run time EnterComoTab classifies the active control, picks the action from
 * the caller's rules and applies it to the key and the focus.
 */
#include "frame/C_Global_Form.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QBoxLayout>
#include <QFrame>
#include <QPlainTextEdit>
#include <QTableView>
#include <QTextEdit>
#include "platform/ui/Controls.h"
#include "platform/ui/Events.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace C_Global_Form {

using namespace plat::ui;

QVBoxLayout* LayoutTela(Form& form)
{
    // Reuses the layout so the strip and the screen's controls share one column. The form must
    // have no layout or a QVBoxLayout, because Qt does not install a second layout on a widget.
    if (auto* l = qobject_cast<QVBoxLayout*>(form.layout())) return l;
    auto* l = new QVBoxLayout(&form);
    l->setContentsMargins(0, 0, 0, 0);
    l->setSpacing(0);
    return l;
}

namespace {

Panel* painelBranco(QWidget* parent, const QString& nome, int altura)
{
    auto* p = new Panel(parent);
    p->setObjectName(nome);
    p->setFrameShape(QFrame::NoFrame);   // no bevel
    setColor(p, Qt::white);
    p->setFixedHeight(altura);
    return p;
}

} // namespace

BarraFerramentas MontaBarra(Form& form, EstiloBarra estilo)
{
    BarraFerramentas b;
    // The 38 pixels are shared by the 5 of Panel_TopToolBar, the 3 of Bevel_Panel and the 30 left
    // for ToolBar1, enough for buttons 25 or 26 high.
    b.Panel_ToolBar = painelBranco(&form, QStringLiteral("Panel_ToolBar"), 38);
    auto* coluna = new QVBoxLayout(b.Panel_ToolBar);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    b.Panel_TopToolBar = painelBranco(b.Panel_ToolBar, QStringLiteral("Panel_TopToolBar"), 5);
    b.ToolBar1 = new ToolBar(b.Panel_ToolBar);
    b.ToolBar1->setObjectName(QStringLiteral("ToolBar1"));
    setColor(b.ToolBar1, Qt::white);
    if (estilo == EstiloBarra::Novo) b.ToolBar1->setButtonSize(70, 26);
    else b.ToolBar1->setButtonSize(67, 25);
    b.Bevel_Panel = new Bevel(Bevel::Shape::BottomLine, b.Panel_ToolBar);
    b.Bevel_Panel->setObjectName(QStringLiteral("Bevel_Panel"));
    b.Bevel_Panel->setFixedHeight(3);
    coluna->addWidget(b.Panel_TopToolBar);
    coluna->addWidget(b.ToolBar1);
    coluna->addWidget(b.Bevel_Panel);
    QVBoxLayout* tela = LayoutTela(form);
    // Index 0 keeps the strip on top even when the layout already holds controls.
    tela->insertWidget(0, b.Panel_ToolBar);
    return b;
}

ToolButton* AdicionaBotao(ToolBar& barra, EstiloBarra estilo, const QString& nome, const QString& caption,
                          const QString& hint)
{
    ToolButton* b = barra.addButton(nome, caption, hint);
    QFont f(QStringLiteral("MS Sans Serif"));
    f.setPixelSize(11);
    f.setBold(true);
    b->setFont(f);
    setFontColor(b, QColor(0x00, 0x00, 0x80));
    b->setToolButtonStyle(estilo == EstiloBarra::Novo ? Qt::ToolButtonTextUnderIcon : Qt::ToolButtonTextBesideIcon);
    // The bar's width where the caption fits; wider where it would be clipped.
    if (b->sizeHint().width() > b->width()) b->setFixedWidth(b->sizeHint().width());
    return b;
}

void MoveParaFim(ToolBar& barra, QWidget* w)
{
    auto* l = qobject_cast<QBoxLayout*>(barra.layout());
    if (!l || !w) return;
    l->removeWidget(w);
    // count() is read after the removal: two buttons and the stretch make 3 items, the removal
    // leaves 2, and inserting at 1 puts the widget right before the stretch.
    l->insertWidget(l->count() - 1, w);   // the last item is the stretch
}

QWidget* AdicionaDivisor(ToolBar& barra)
{
    auto* divisor = new QFrame(&barra);
    divisor->setObjectName(QStringLiteral("ToolButton1"));
    divisor->setFrameShape(QFrame::VLine);
    divisor->setFrameShadow(QFrame::Sunken);
    MoveParaFim(barra, divisor);
    return divisor;
}

SaidaTela MontaSaida(Form& form, ToolBar& barra, EstiloBarra estilo, const QString& hint, const QString& captionSair1,
                     std::function<void()> sair, std::function<void()> sairItem)
{
    form.setBorderStyle(BorderStyle::Sizeable);
    // In Qt, changing the window flags hides a widget that is already visible, so this belongs in
    // construction, before the form is shown.
    form.setWindowFlags(form.windowFlags() | Qt::WindowSystemMenuHint | Qt::WindowMinimizeButtonHint);
    form.keyPreview = true;
    SaidaTela s;
    s.B_Sair = AdicionaBotao(barra, estilo, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), hint);
    s.PopupMenu3 = new PopupMenu(QStringLiteral("PopupMenu3"), &form);
    s.Sair1 = s.PopupMenu3->addItem(QStringLiteral("Sair1"), captionSair1, QStringLiteral("Esc"));
    s.PopupMenu3->attachTo(&form);
    events(s.B_Sair).onClick = [sair = std::move(sair)](QWidget*) { sair(); };
    s.Sair1->onClick = [sairItem = std::move(sairItem)](MenuItem&) { sairItem(); };
    return s;
}

void ProcessaMensagensPendentes() { QApplication::processEvents(); }

void EnterComoTab(Form& form, QChar& key, const RegrasEnter& regras)
{
    if (key != QChar(u'\r')) return;
    QWidget* ativo = form.activeControl();
    AcaoEnter acao = regras.nenhum;
    if (ativo) {
        // This test goes before the QTableView one: a table view whose parent is a DataGrid would
        // match both and must take the gridSuite rule.
        if (dynamic_cast<grid::DataGrid*>(ativo->parentWidget()) && qobject_cast<QAbstractItemView*>(ativo)) {
            acao = regras.gridSuite;
        } else if (qobject_cast<QTableView*>(ativo)) {
            acao = regras.gridDados;   // lists and trees are plain controls
        } else if (qobject_cast<QPlainTextEdit*>(ativo) || qobject_cast<QTextEdit*>(ativo)) {
            acao = regras.memo;
        } else {
            acao = regras.outro;
        }
    }
    switch (acao) {
    case AcaoEnter::Passa: return;
    case AcaoEnter::ProximaColuna: {
        EnterRules r;
        r.grid = EnterAction::NextColumn;
        enterAsTab(form, key, r);
        return;
    }
    case AcaoEnter::ProximoControle:
        // Cleared before the focus moves, so the key is swallowed even when selectNext throws.
        key = QChar();
        if (!regras.ignoraErros) {
            form.selectNext(ativo, true, true);
            return;
        }
        try {
            form.selectNext(ativo, true, true);
        } catch (...) {
        }
        return;
    }
}

TF_Global_Form::TF_Global_Form(QWidget* owner, const QString& name) : Form(owner, name)
{
    const BarraFerramentas b = MontaBarra(*this, EstiloBarra::Antigo);
    Panel_ToolBar = b.Panel_ToolBar;
    Panel_TopToolBar = b.Panel_TopToolBar;
    ToolBar1 = b.ToolBar1;
    Bevel_Panel = b.Bevel_Panel;
    // A default that MontaSaida replaces with Sizeable when a TF_Single_Form is built, since this
    // base constructor runs first.
    setBorderStyle(BorderStyle::Single);
    setPosition(FormPosition::ScreenCenter);
    setCaption(QStringLiteral("<Inserir um Título>"));
}

void TF_Global_Form::B_SairClick() { close(); }

} // namespace C_Global_Form
