/*
 * Shows a report in a modal window with paging, zoom and printing. The three Execute overloads
 * wrap their argument in a function that yields a Document, and executa stores it in produtor_ and
 * opens the window. Nothing is laid out at that moment: FormShow clears Executed and moves the
 * focus to NumEdit1, and entering that edit runs produtor_ and fills the viewer. From then on
 * NumEdit1 holds the keyboard, so its key handler drives scrolling and paging, while the viewer's
 * signals write the page number and the status back. The Visualiza functions create the window,
 * run it and delete it.
 */
#include "frame/U_Preview.h"

#include <algorithm>
#include <stdexcept>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>
#include "frame/U_Relatorio_Default.h"
#include "platform/report/Preview.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/Menus.h"

namespace U_Preview {

using namespace plat::ui;
using plat::report::ReportPreview;

TF_Preview* F_Preview = nullptr;

namespace {

ToolButton* botao(ToolBar& barra, const QString& nome, const QString& caption, const QString& hint)
{
    return barra.addButton(nome, caption, hint);
}

// A control on the tool bar after its buttons (before the closing stretch).
void naBarra(ToolBar& barra, QWidget* w)
{
    // The cast is unchecked, so the tool bar's layout must be a QBoxLayout. Inserting at count - 1
    // puts the widget before the last item: with 8 items it lands at index 7 and the stretch moves
    // to 8, so successive calls line up from left to right. The max keeps an empty layout from
    // giving -1.
    auto* l = static_cast<QBoxLayout*>(barra.layout());
    l->insertWidget(std::max(0, l->count() - 1), w);
}

} // namespace

TF_Preview::TF_Preview(QWidget* owner, const QString& name) : Form(owner, name)
{
    setCaption(QString::fromUtf8("Visualização"));
    setPosition(FormPosition::ScreenCenter);
    setWindowState(Qt::WindowMaximized);
    keyPreview = false;

    auto* coluna = new QVBoxLayout(this);
    coluna->setContentsMargins(0, 0, 0, 0);
    coluna->setSpacing(0);
    auto* barra = new ToolBar(this);
    barra->setObjectName(QStringLiteral("ToolBar1"));
    coluna->addWidget(barra);

    B_Sair = botao(*barra, QStringLiteral("B_Sair"), QStringLiteral("&Sair"), QStringLiteral("Fechar a visualização"));
    B_Imprime = botao(*barra, QStringLiteral("B_Imprime"), QStringLiteral("&Imprime"), QStringLiteral("Imprimir o relatório"));
    barra->addSeparator();
    B_PrimeiraPagina = botao(*barra, QStringLiteral("B_PrimeiraPagina"), QStringLiteral("|<"), QString::fromUtf8("Primeira página"));
    B_PaginaAnterior = botao(*barra, QStringLiteral("B_PaginaAnterior"), QStringLiteral("<"), QString::fromUtf8("Página anterior"));
    B_ProximaPagina = botao(*barra, QStringLiteral("B_ProximaPagina"), QStringLiteral(">"), QString::fromUtf8("Próxima página"));
    B_UltimaPagina = botao(*barra, QStringLiteral("B_UltimaPagina"), QStringLiteral(">|"), QString::fromUtf8("Última página"));

    auto* lPagina = new Label(QString::fromUtf8("Paginação"), barra);
    naBarra(*barra, lPagina);
    NumEdit1 = new Edit(barra);
    NumEdit1->setObjectName(QStringLiteral("NumEdit1"));
    NumEdit1->setText(QStringLiteral("1"));
    NumEdit1->setFixedWidth(60);
    naBarra(*barra, NumEdit1);
    auto* lZoom = new Label(QStringLiteral("Zoom"), barra);
    naBarra(*barra, lZoom);
    AdrockComboBox1 = new ComboBox(barra);
    AdrockComboBox1->setObjectName(QStringLiteral("AdrockComboBox1"));
    AdrockComboBox1->addItems(ReportPreview::zoomChoices());
    naBarra(*barra, AdrockComboBox1);

    ppViewer1 = new ReportPreview(this);
    ppViewer1->setObjectName(QStringLiteral("ppViewer1"));
    // A click on the viewer must not take the focus, because the scrolling and paging keys are
    // handled by NumEdit1's onKeyDown.
    ppViewer1->setFocusPolicy(Qt::NoFocus);
    coluna->addWidget(ppViewer1, 1);

    auto* rodape = new Panel(this);
    rodape->setObjectName(QStringLiteral("Panel1"));
    auto* linha = new QHBoxLayout(rodape);
    linha->setContentsMargins(4, 2, 4, 2);
    L_Status = new Label(QString(), rodape);
    L_Status->setObjectName(QStringLiteral("L_Status"));
    linha->addWidget(L_Status);
    coluna->addWidget(rodape);

    PopupMenu1 = new PopupMenu(QStringLiteral("PopupMenu1"), this);
    Imprime1 = PopupMenu1->addItem(QStringLiteral("Imprime1"), QStringLiteral("Imprime"), QStringLiteral("Ctrl+P"));
    IrParaPagina1 = PopupMenu1->addItem(QStringLiteral("IrParaPagina1"), QString::fromUtf8("Ir para página ..."),
                                        QStringLiteral("Ctrl+G"));
    Zoom1 = PopupMenu1->addItem(QStringLiteral("Zoom1"), QStringLiteral("Zoom"), QStringLiteral("Ctrl+Z"));
    Sair1 = PopupMenu1->addItem(QStringLiteral("Sair1"), QStringLiteral("Sair"), QStringLiteral("Esc"));
    PopupMenu1->attachTo(ppViewer1);

    // The page-number edit takes the focus first, which produces the report.
    setTabOrder(NumEdit1, AdrockComboBox1);

    onShow = [this](Form&) { FormShow(); };
    events(B_Sair).onClick = [this](QWidget*) { B_SairClick(); };
    events(B_Imprime).onClick = [this](QWidget*) { B_ImprimeClick(); };
    events(B_PrimeiraPagina).onClick = [this](QWidget*) { ppViewer1->firstPage(); };
    events(B_PaginaAnterior).onClick = [this](QWidget*) { ppViewer1->previousPage(); };
    events(B_ProximaPagina).onClick = [this](QWidget*) { ppViewer1->nextPage(); };
    events(B_UltimaPagina).onClick = [this](QWidget*) { ppViewer1->lastPage(); };
    events(NumEdit1).onEnter = [this](QWidget*) { NumEdit1Enter(); };
    events(NumEdit1).onExit = [this](QWidget*) { NumEdit1Exit(); };
    events(NumEdit1).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers mods) { NumEdit1KeyDown(key, mods); };
    // activated is emitted for a choice made by the user and not for setCurrentIndex, so the reset
    // in FormShow does not run AdrockComboBox1Change.
    QObject::connect(AdrockComboBox1, &QComboBox::activated, this,
                     guarded(AdrockComboBox1, [this](int) { AdrockComboBox1Change(); }));
    // Clicking the button keeps the menu and the tool bar on one path, B_ImprimeClick; Sair1 does
    // the same with B_Sair.
    Imprime1->onClick = [this](MenuItem&) { B_Imprime->click(); };
    IrParaPagina1->onClick = [this](MenuItem&) { setActiveControl(NumEdit1); };
    Zoom1->onClick = [this](MenuItem&) { setActiveControl(AdrockComboBox1); };
    Sair1->onClick = [this](MenuItem&) { B_Sair->click(); };
    QObject::connect(ppViewer1, &ReportPreview::statusChanged, L_Status, &QLabel::setText);
    QObject::connect(ppViewer1, &ReportPreview::pageChanged, NumEdit1,
                     [this](int page) { NumEdit1->setText(QString::number(page)); });
}

void TF_Preview::FormShow()
{
    // Must be cleared before the focus moves: NumEdit1Enter returns at once while Executed is
    // true, and the viewer would keep its previous document.
    Executed = false;
    AdrockComboBox1->setCurrentIndex(0);
    setActiveControl(NumEdit1);
}

void TF_Preview::NumEdit1Enter()
{
    // The edit is entered again after each zoom choice or "go to page", and those entries must not
    // render the report a second time. Without a producer there is nothing to show.
    if (Executed || !produtor_) return;
    ppViewer1->setDocument(produtor_());
    ppViewer1->setZoom(ReportPreview::ZoomMode::PageWidth);
    // Set only after the producer has returned, so a report that throws leaves the flag false and
    // the next entry tries again.
    Executed = true;
    L_Status->setText(ppViewer1->statusText());
    NumEdit1->setText(QString::number(ppViewer1->currentPage()));
}

void TF_Preview::vaiParaPaginaDigitada()
{
    bool ok = false;
    // " 3 " gives page 3, while an empty text, "abc" or "2,5" leaves ok false and goToPage is not
    // called.
    const int pagina = NumEdit1->text().trimmed().toInt(&ok);
    // A page outside the report leaves the viewer where it is and shows its page again.
    if (!ok || !ppViewer1->goToPage(pagina)) NumEdit1->setText(QString::number(ppViewer1->currentPage()));
}

void TF_Preview::NumEdit1Exit() { vaiParaPaginaDigitada(); }

void TF_Preview::NumEdit1KeyDown(int& key, Qt::KeyboardModifiers mods)
{
    // An exact comparison: Ctrl+End goes to the last page, but Ctrl+Shift+End counts as plain End
    // and scrolls within the page.
    const bool ctrl = mods == Qt::ControlModifier;
    switch (key) {
    case Qt::Key_Return:
    // key is a reference; setting it to 0 marks the key as used here, and keys under default keep
    // their value.
    case Qt::Key_Enter: vaiParaPaginaDigitada(); key = 0; break;
    case Qt::Key_PageUp: ppViewer1->pageUpKey(); key = 0; break;
    case Qt::Key_PageDown: ppViewer1->pageDownKey(); key = 0; break;
    case Qt::Key_End:
        if (ctrl) ppViewer1->lastPage();
        else ppViewer1->scrollToBottom();
        key = 0;
        break;
    case Qt::Key_Home:
        if (ctrl) ppViewer1->firstPage();
        else ppViewer1->scrollToTop();
        key = 0;
        break;
    case Qt::Key_Left: ppViewer1->scrollSteps(-1, 0); key = 0; break;
    case Qt::Key_Right: ppViewer1->scrollSteps(1, 0); key = 0; break;
    case Qt::Key_Up: ppViewer1->scrollSteps(0, -1); key = 0; break;
    case Qt::Key_Down: ppViewer1->scrollSteps(0, 1); key = 0; break;
    default: break;
    }
}

void TF_Preview::AdrockComboBox1Change()
{
    ppViewer1->setZoomChoice(AdrockComboBox1->currentText());
    // Returns the keyboard to the edit so that the scrolling keys work again right after a zoom
    // choice.
    setActiveControl(NumEdit1);
}

void TF_Preview::B_ImprimeClick()
{
    // With no pages the printer dialog is not opened; an empty printer name afterwards also ends
    // the print without an error.
    if (ppViewer1->pageCount() == 0) return;
    const QString impressora = choosePrinter(QStringLiteral("Imprimir"));
    if (impressora.isEmpty()) return;
    QString erro;
    if (!ppViewer1->print(impressora, &erro)) throw std::runtime_error(erro.toStdString());
}

void TF_Preview::B_SairClick()
{
    // A modal showing ends through its result, which lets showModal in executa return; close()
    // serves a window shown without executa.
    if (isModal()) setModalResult(Result::Cancel);
    else close();
}

void TF_Preview::executa(std::function<plat::report::Document()> produtor)
{
    // Stored before showModal, because the focus change during showing already calls it.
    produtor_ = std::move(produtor);
    Executed = false;
    showModal();
}

void TF_Preview::Execute(plat::report::Report& report)
{
    // The report is captured by reference and rendered later, while the window is open. That holds
    // because executa returns only after the window closes, so the caller's object is still alive.
    executa([&report] { return report.render(); });
}

void TF_Preview::Execute(U_Relatorio_Default::TF_Relatorio_Default& report)
{
    executa([&report] { return report.Render(); });
}

void TF_Preview::Execute(const plat::report::Document& document)
{
    // Captured by value, so the producer owns its own copy of the pages.
    executa([document] { return document; });
}

namespace {

template <class R>
void visualiza(R& report)
{
    TF_Preview* f = createForm<TF_Preview>(F_Preview, nullptr, QStringLiteral("F_Preview"));
    // The destructor also runs when Execute throws, for example on a failed render, so the window
    // is deleted on both ways out.
    struct Libera {
        TF_Preview* f;
        ~Libera() { delete f; }
    } libera{f};
    f->Execute(report);
}

} // namespace

void Visualiza(plat::report::Report& report) { visualiza(report); }
void Visualiza(U_Relatorio_Default::TF_Relatorio_Default& report) { visualiza(report); }
void Visualiza(const plat::report::Document& document)
{
    plat::report::Document d = document;
    visualiza(d);
}

} // namespace U_Preview
