/*
 * Lets a host drive the library's screens from a script: open a screen, act on its controls as a
 * user would, read back texts and answer dialogs through a callback. Answering works by replacing
 * the dialog and modal services, with the previous ones kept in two function-local statics until a
 * null callback puts them back. Actions go through the platform's click, focus, typing and leave
 * functions, or Qt events and calls, so that the screens' own handlers run. Requests that cannot
 * be carried out are thrown by falha out of the exported function, while a value that does not
 * exist is returned as null.
 */
#include "plugin/KalvoDemo.h"

#include <memory>
#include <stdexcept>
#include <QAbstractButton>
#include <QAbstractSpinBox>
#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QPointer>
#include <QTabWidget>
#include <QTableView>
#include <QTextEdit>
#include <cstdio>
#include "platform/ui/Handlers.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_Erro.h"
#include "platform/core/Files.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Form.h"
#include "platform/ui/Modal.h"
#include "platform/report/Output.h"
#include "platform/report/Preview.h"
#include "platform/ui/grid/DataGrid.h"

namespace {

using plat::ui::Btn;
using plat::ui::DialogKind;
using plat::ui::DialogRequest;

// Being noreturn, it lets callers use the checked pointer or index right after the test without
// another branch.
[[noreturn]] void falha(const QString& text) { throw std::runtime_error(text.toStdString()); }

// ---- dialogs answered by the host ----

const char* nomeBotao(unsigned b)
{
    // These words are the vocabulary shared with the host: ask sends them as the offered buttons
    // and compares the answer with them. A flag without a case of its own goes out as "Help".
    switch (b) {
    case Btn::Yes: return "Yes";
    case Btn::No: return "No";
    case Btn::Ok: return "OK";
    case Btn::Cancel: return "Cancel";
    case Btn::Abort: return "Abort";
    case Btn::Retry: return "Retry";
    case Btn::Ignore: return "Ignore";
    case Btn::All: return "All";
    case Btn::NoToAll: return "NoToAll";
    case Btn::YesToAll: return "YesToAll";
    default: return "Help";
    }
}

const char* nomeTipo(const DialogRequest& r)
{
    // Choosers and inputs are named by their kind and return here; only the two message kinds go
    // on to be named by their message type.
    switch (r.kind) {
    case DialogKind::Input: return "Input";
    case DialogKind::OpenFile: return "OpenFile";
    case DialogKind::SaveFile: return "SaveFile";
    case DialogKind::Folder: return "Folder";
    case DialogKind::Printer: return "Printer";
    case DialogKind::Message:
    case DialogKind::MessageBox: break;
    }
    switch (r.type) {
    case plat::ui::MsgType::Warning: return "Warning";
    case plat::ui::MsgType::Error: return "Error";
    case plat::ui::MsgType::Information: return "Information";
    case plat::ui::MsgType::Confirmation: return "Confirmation";
    case plat::ui::MsgType::Custom: break;
    }
    return "Custom";
}

// Keeps the callback and its context as plain pointers without owning them, so both must stay
// valid for as long as this service is installed.
class DialogosDoHospedeiro : public plat::ui::DialogService {
public:
    DialogosDoHospedeiro(KalvoDemo_Resposta resposta, void* contexto) : resposta_(resposta), contexto_(contexto) {}

    plat::ui::DialogAnswer ask(const DialogRequest& r, QWidget*) override
    {
        const bool mensagem = r.kind == DialogKind::Message || r.kind == DialogKind::MessageBox;
        // A message that asks for no buttons is offered with OK alone. Inputs and choosers always
        // offer OK and Cancel, whatever r.buttons holds.
        const QList<unsigned> botoes = mensagem ? plat::ui::buttonOrder(r.buttons ? r.buttons : Btn::Ok)
                                                : QList<unsigned>{Btn::Ok, Btn::Cancel};
        // Enter presses the first button of a message and OK of an input; a chooser with
        // nothing chosen is cancelled.
        const bool escolha = !mensagem && r.kind != DialogKind::Input;
        const unsigned padrao = escolha ? Btn::Cancel : botoes.first();
        QStringList nomes;
        for (unsigned b : botoes) nomes << QString::fromLatin1(nomeBotao(b));
        const QString texto = r.text.isEmpty() ? r.title : r.text;
        // The UTF-8 buffers are temporaries that live until this statement ends, so the callback
        // must copy any text it wants to keep. The string it returns is read afterwards, in the
        // loop below, and has to outlive the callback.
        const char* escolhido = resposta_(contexto_, nomeTipo(r), texto.toUtf8().constData(),
                                          nomes.join(u',').toUtf8().constData(), nomeBotao(padrao));
        // Stays the default when the answer is null or matches none of the offered buttons; "yes"
        // still matches "Yes".
        unsigned botao = padrao;
        for (unsigned b : botoes)
            if (escolhido && QString::fromUtf8(escolhido).compare(QLatin1String(nomeBotao(b)), Qt::CaseInsensitive) == 0)
                botao = b;
        plat::ui::DialogAnswer a;
        a.result = plat::ui::resultOf(botao);
        // The host picks a button but cannot supply a text: OK hands back the value the request
        // came with, and Cancel leaves the answer's value untouched.
        if (!mensagem && botao == Btn::Ok) a.value = r.value;
        return a;
    }

private:
    KalvoDemo_Resposta resposta_;
    void* contexto_;
};

// Holds the service that was in place before the host took over, and is empty until then. Being a
// function-local static, it is created on first use.
std::unique_ptr<plat::ui::DialogService>& dialogosAnteriores()
{
    static std::unique_ptr<plat::ui::DialogService> anteriores;
    return anteriores;
}

std::unique_ptr<plat::ui::ModalService>& modaisAnteriores()
{
    static std::unique_ptr<plat::ui::ModalService> anteriores;
    return anteriores;
}

// The error dialog is a message like the others: it goes to the host, which answers it, instead
// of waiting on a window nobody will close. Every other screen is shown as before.
class ModaisDoHospedeiro : public plat::ui::ModalService {
public:
    // Called in place of showing a form modally. For the error form only the memo's text is used:
    // messageDlg passes it to the installed dialog service, and the caller gets Ok whatever the
    // host answers.
    int run(plat::ui::Form& form) override
    {
        if (auto* erro = dynamic_cast<U_Erro::TF_Erro*>(&form)) {
            plat::ui::messageDlg(erro->Memo1->toPlainText(), plat::ui::MsgType::Error, Btn::Ok);
            return plat::ui::Result::Ok;
        }
        // Other forms go to the service that was replaced, or to a plain Qt one when none was
        // saved.
        if (modaisAnteriores()) return modaisAnteriores()->run(form);
        return plat::ui::QtModalService().run(form);
    }
};

// ---- controls ----

plat::ui::grid::DataGrid* gradeDe(QObject* o)
{
    // The search starts with the object itself and climbs its parents, so a grid's inner view also
    // finds the grid. A null start gives null, which KalvoDemo_Valor relies on when no child has
    // the name asked for.
    for (; o; o = o->parent())
        if (auto* g = dynamic_cast<plat::ui::grid::DataGrid*>(o)) return g;
    return nullptr;
}

QWidget* widget(QObject* o, const char* acao)
{
    // A QAction is a QObject but not a widget, so it is refused here with the action's name in the
    // message.
    auto* w = qobject_cast<QWidget*>(o);
    if (!w) falha(QStringLiteral("%1 is not a control that can take \"%2\"").arg(o->objectName(), QLatin1String(acao)));
    return w;
}

std::pair<int, Qt::KeyboardModifiers> tecla(const QString& texto)
{
    // "Enter" is the main Enter key, as on the screens' keyboards.
    QStringList partes = texto.trimmed().split(u'+');
    // Only the last part is the key, the ones before it are modifiers: "Ctrl+Enter" becomes
    // "Ctrl+Return".
    if (partes.last().compare(QLatin1String("Enter"), Qt::CaseInsensitive) == 0) partes.last() = QStringLiteral("Return");
    const QKeySequence seq = QKeySequence::fromString(partes.join(u'+'), QKeySequence::PortableText);
    // A key sequence may hold several strokes, or none for an empty text; exactly one is accepted.
    // The count is tested first so that seq[0] exists when it is read.
    if (seq.count() != 1 || seq[0].key() == Qt::Key_unknown) falha(QStringLiteral("unknown key \"%1\"").arg(texto));
    return {int(seq[0].key()), seq[0].keyboardModifiers()};
}

// Sends the four events Qt delivers for a real double click, where the second press arrives as
// MouseButtonDblClick. The point is in the widget's own coordinates.
void duploClique(QWidget* w, QPoint em)
{
    const QPointF local(em);
    const QPointF global(w->mapToGlobal(em));
    for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease, QEvent::MouseButtonDblClick,
                           QEvent::MouseButtonRelease}) {
        // The buttons argument tells what is still held down after the event, so it is empty on a
        // release although the left button caused it.
        const Qt::MouseButtons botoes = t == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(t, local, global, Qt::LeftButton, botoes, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
}

// A hidden column has no rectangle to click on, hence the search. Column 0 is the fallback when
// every column is hidden or there are none.
int primeiraColunaVisivel(const plat::ui::grid::DataGrid& g)
{
    for (int c = 0; c < g.columnCount(); ++c)
        if (!g.view()->isColumnHidden(c)) return c;
    return 0;
}

// A date or time is typed from its first section on; the edit moves on by itself when a section
// is full, and then the separator typed next is not a key the user needs.
void digitaDataHora(QDateTimeEdit* d, const QString& texto)
{
    d->setCurrentSectionIndex(0);
    // Selecting the section makes the first digit replace its contents instead of being added to
    // them.
    d->setSelectedSection(d->sectionAt(0));
    bool avancou = false;
    for (QChar c : texto) {
        // With day, month and year sections, the "1" of "01/02/2024" fills the day and the edit
        // moves to the month, so the "/" after it is dropped. Where the section did not move on,
        // the separator is typed as a key. Only one separator is dropped for each such move.
        if (!c.isLetterOrNumber() && avancou) {
            avancou = false;
            continue;
        }
        const int antes = d->currentSectionIndex();
        // Qt's key codes for letters are those of the upper-case characters, while the text
        // argument keeps the character as written.
        plat::ui::pressKey(d, c.toUpper().unicode(), Qt::NoModifier, QString(c));
        avancou = c.isLetterOrNumber() && d->currentSectionIndex() > antes;
    }
}

// Typing replaces what the control holds, as after selecting all of it.
void selecionaTudo(QWidget* w)
{
    // A combo box has a line edit only when it is editable; for a fixed list, and for other kinds
    // of widget, nothing is selected.
    if (auto* e = qobject_cast<QLineEdit*>(w)) e->selectAll();
    else if (auto* s = qobject_cast<QAbstractSpinBox*>(w)) s->selectAll();
    else if (auto* c = qobject_cast<QComboBox*>(w); c && c->lineEdit()) c->lineEdit()->selectAll();
    else if (auto* t = qobject_cast<QTextEdit*>(w)) t->selectAll();
    else if (auto* p = qobject_cast<QPlainTextEdit*>(w)) p->selectAll();
}

// tem tells a control without text from one whose text is empty: an empty line edit gives "" with
// tem true, an unsupported object gives "" with tem false.
QString textoDoControle(QObject* o, bool& tem)
{
    tem = true;
    if (auto* g = dynamic_cast<plat::ui::RadioGroup*>(o)) {
        const int i = g->itemIndex();
        // An index below zero means no item is chosen, which counts as an empty text.
        return i < 0 ? QString() : g->items().at(i);
    }
    if (auto* e = qobject_cast<QLineEdit*>(o)) return e->text();
    if (auto* s = qobject_cast<QAbstractSpinBox*>(o)) return s->text();
    if (auto* c = qobject_cast<QComboBox*>(o)) return c->currentText();
    // A check box or radio button gives its state as 1 or 0; a plain push button gives its
    // caption.
    if (auto* b = qobject_cast<QAbstractButton*>(o)) return b->isCheckable() ? QString::number(b->isChecked() ? 1 : 0) : b->text();
    if (auto* l = qobject_cast<QLabel*>(o)) return l->text();
    if (auto* t = qobject_cast<QTextEdit*>(o)) return t->toPlainText();
    if (auto* p = qobject_cast<QPlainTextEdit*>(o)) return p->toPlainText();
    if (auto* a = qobject_cast<QAction*>(o)) return a->text();
    // A screen itself: its caption.
    if (auto* j = qobject_cast<QWidget*>(o); j && j->isWindow()) return j->windowTitle();
    tem = false;
    return {};
}

QString textoDaColuna(const plat::ui::grid::DataGrid& g, const QString& campo, bool& tem)
{
    const int col = g.columnOf(campo);
    tem = col >= 0;
    if (!tem) return {};
    const plat::ui::grid::Column& c = g.model().column(col);
    // Tested before the footer, so a check-box column gives its count of ticked rows even when it
    // has a footer. Group title rows are left out, and values are compared as text: five rows with
    // one title and two ticks give "2".
    if (c.checkBox) {
        int marcadas = 0;
        for (int r = 0; r < g.rowCount(); ++r)
            if (!g.isGroupRow(r) && g.value(r, col).toString() == c.checkedValue.toString()) ++marcadas;
        return QString::number(marcadas);
    }
    if (c.footer != plat::ui::grid::Summary::None) return g.footerText(col);
    const int atual = g.currentRow();
    // Without a valid current row the text is empty, but tem stays true because the column exists.
    return atual >= 0 && atual < g.rowCount() ? g.displayText(atual, col) : QString();
}

// A click on a page's tab, as the user selects it: the page control's change handler runs.
void clicaAba(plat::ui::TabSheet* pagina)
{
    // Qt keeps the pages of a tab widget inside an inner stacked widget, so the tab widget is not
    // the page's direct parent and has to be searched for upwards.
    QObject* p = pagina->parent();
    while (p && !qobject_cast<QTabWidget*>(p)) p = p->parent();
    auto* abas = qobject_cast<QTabWidget*>(p);
    const int i = abas ? abas->indexOf(pagina) : -1;
    // A page outside any tab widget has i = -1 and fails on the first test, before abas is used.
    if (i < 0 || !abas->isTabVisible(i) || !abas->isTabEnabled(i))
        falha(QStringLiteral("the page %1 is not shown").arg(pagina->objectName()));
    // Qt signals a change only when the index differs, so choosing the page already in front runs
    // no change handler.
    abas->setCurrentIndex(i);
}

// A radio group's item chosen by its caption ("&" marks aside, any case) as a click on it; the group
// is then left, so its exit handler runs.
void escolheItem(plat::ui::RadioGroup* grupo, const QString& caption)
{
    // Applied to both sides of the comparison, so "&Sim" in the group matches "sim" in the script.
    // With equal captions the first item wins.
    const auto limpo = [](QString t) { return t.remove(u'&').trimmed(); };
    const QStringList itens = grupo->items();
    int i = 0;
    while (i < itens.size() && limpo(itens[i]).compare(limpo(caption), Qt::CaseInsensitive) != 0) ++i;
    if (i == itens.size())
        falha(QStringLiteral("%1 has no item \"%2\" (items: %3)").arg(grupo->objectName(), caption, itens.join(QStringLiteral(", "))));
    QRadioButton* item = grupo->item(i);
    // Checked before the click so that a script is told about a disabled item instead of going on
    // as if it had been chosen.
    if (!grupo->itemEnabled(i)) falha(QStringLiteral("the item \"%1\" of %2 is disabled").arg(itens[i], grupo->objectName()));
    plat::ui::click(item);
    plat::ui::leave(item);
}

// Searches all levels below raiz, not raiz itself, ignoring case, and returns the first match when
// a name occurs more than once.
QObject* filho(QObject* raiz, const QString& nome)
{
    for (QObject* o : raiz->findChildren<QObject*>())
        if (o->objectName().compare(nome, Qt::CaseInsensitive) == 0) return o;
    return nullptr;
}

} // namespace

extern "C" KALVO_EXPORT void KalvoDemo_AbreTela(const char* name, bool modal)
{
    // Screens can be opened before any other call of the host, so the library is loaded here when
    // it has not been yet.
    if (!LibraryMain::Carregada()) LibraryMain::CarregaBiblioteca();
    QPointer<plat::ui::Form> tela = ScreenRegistry::create(QString::fromUtf8(name ? name : ""));
    // A name that creates no screen ends the call quietly, without an exception.
    if (!tela) return;
    if (!modal) {
        tela->show();
        return;
    }
    // Frees the modal screen however showModal ends, by return or by exception. The QPointer turns
    // null if the screen was already deleted, and deleting null does nothing.
    struct Libera {
        QPointer<plat::ui::Form>& tela;
        ~Libera() { delete tela.data(); }
    } libera{tela};
    tela->showModal();
}

extern "C" KALVO_EXPORT bool KalvoDemo_EmRepouso() { return plat::ui::atRest(); }

extern "C" KALVO_EXPORT void KalvoDemo_RespondeDialogos(KalvoDemo_Resposta answer, void* context)
{
    if (!answer) {
        // Only a saved service is put back, so a null answer with no earlier takeover leaves the
        // services alone.
        if (dialogosAnteriores()) plat::ui::setDialogService(std::move(dialogosAnteriores()));
        if (modaisAnteriores()) plat::ui::setModalService(std::move(modaisAnteriores()));
        // An empty launcher takes the place of the one set below, which only prints.
        plat::files::setLauncher({});
        return;
    }
    // A scripted run starts no desktop program (opening a file, printing): it tells what it
    // would have started.
    plat::files::setLauncher([](const QString& program, const QStringList& arguments) {
        std::fprintf(stderr, "kalvo: not started in a scripted run: %s %s\n", program.toLocal8Bit().constData(),
                     arguments.join(u' ').toLocal8Bit().constData());
        return true;
    });
    // On a second call with another callback this returns the earlier host service, which is
    // dropped at the end of the function; the slot keeps the service from before the first
    // takeover.
    auto anteriores = plat::ui::setDialogService(std::make_unique<DialogosDoHospedeiro>(answer, context));
    if (!dialogosAnteriores()) dialogosAnteriores() = std::move(anteriores);
    // Installed once only: it holds no callback and reaches the host through messageDlg, so a
    // newer callback needs no new modal service.
    if (!modaisAnteriores()) modaisAnteriores() = plat::ui::setModalService(std::make_unique<ModaisDoHospedeiro>());
}

extern "C" KALVO_EXPORT void KalvoDemo_Acao(void* control, const char* action, const char* argument)
{
    // The cast from void* adjusts nothing, so the host must pass the address of the QObject
    // itself.
    auto* o = static_cast<QObject*>(control);
    if (!o) falha(QStringLiteral("no control"));
    const QString acao = QString::fromUtf8(action ? action : "");
    const QString arg = QString::fromUtf8(argument ? argument : "");
    if (acao == u"click") {
        // A menu action is no widget and a page is selected through its tab, so both are told
        // apart before the general click.
        if (auto* a = qobject_cast<QAction*>(o)) a->trigger();
        else if (auto* pagina = dynamic_cast<plat::ui::TabSheet*>(o)) clicaAba(pagina);
        else plat::ui::click(widget(o, action));
    } else if (acao == u"dblclick") {
        if (plat::ui::grid::DataGrid* g = gradeDe(o)) {
            QTableView* v = g->view();
            QModelIndex i = v->currentIndex();
            // With no current cell, the double click goes to the first row's first visible column.
            if (!i.isValid()) i = g->model().index(0, primeiraColunaVisivel(*g));
            plat::ui::focus(v);
            // visualRect is in the viewport's coordinates, and the viewport is the widget that
            // receives a table's mouse events.
            duploClique(v->viewport(), v->visualRect(i).center());
        } else {
            QWidget* w = widget(o, action);
            plat::ui::focus(w);
            duploClique(w, w->rect().center());
        }
    } else if (acao == u"set") {
        QWidget* w = widget(o, action);
        if (!w->isEnabled()) falha(QStringLiteral("%1 is disabled: nothing typed").arg(w->objectName()));
        if (auto* grupo = dynamic_cast<plat::ui::RadioGroup*>(w)) {
            // Does its own click and leave, so the focusing and typing below do not apply to a
            // radio group.
            escolheItem(grupo, arg);
            return;
        }
        plat::ui::focus(w);
        // The keys go where the focus is: a control that did not take it (a refused exit kept it
        // in another one) gets nothing, and neither does the other one.
        QWidget* foco = QApplication::focusWidget();
        // The focus may also sit in a child of the control, such as the line edit inside a combo
        // box.
        if (!foco || (foco != w && !w->isAncestorOf(foco)))
            falha(QStringLiteral("%1 did not take the focus: nothing typed").arg(w->objectName()));
        if (auto* d = qobject_cast<QDateTimeEdit*>(w)) {
            digitaDataHora(d, arg);
        } else {
            selecionaTudo(w);
            plat::ui::typeText(w, arg);
        }
        // Leaving comes last, once the whole text is in, so the control's exit handling sees the
        // finished value.
        plat::ui::leave(w);
    } else if (acao == u"key") {
        const auto [k, mods] = tecla(arg);
        plat::ui::pressKey(widget(o, action), k, mods);
    } else if (acao == u"row") {
        plat::ui::grid::DataGrid* g = gradeDe(o);
        if (!g) falha(QStringLiteral("%1 is not a grid").arg(o->objectName()));
        bool ok = false;
        const int n = arg.toInt(&ok);
        // Text that is no number, 0 and anything above the row count are refused. Group title rows
        // count, so N is the position in the grid as displayed; row 3 is model index 2.
        if (!ok || n < 1 || n > g->rowCount())
            falha(QStringLiteral("%1 has %2 rows, no row %3").arg(g->objectName()).arg(g->rowCount()).arg(arg));
        plat::ui::focus(g->view());
        g->view()->setCurrentIndex(g->model().index(n - 1, primeiraColunaVisivel(*g)));
    } else if (acao == u"pdf") {
        // The document of the report viewer at (or inside) the control, written whole.
        auto* v = dynamic_cast<plat::report::ReportPreview*>(o);
        // The control may be a whole screen, in which case the viewer is looked for at any depth
        // inside it.
        if (!v) v = o->findChild<plat::report::ReportPreview*>();
        if (!v) falha(QStringLiteral("%1 shows no report").arg(o->objectName()));
        QString erro;
        if (!plat::report::writePdf(v->document(), arg, &erro)) falha(erro);
    } else {
        falha(QStringLiteral("unknown action \"%1\"").arg(acao));
    }
}

extern "C" KALVO_EXPORT const char* KalvoDemo_Valor(void* control, const char* part)
{
    // Static so that the returned pointer stays good after the return; the next call that finds a
    // value overwrites it.
    static QByteArray valor;
    auto* o = static_cast<QObject*>(control);
    if (!o) return nullptr;
    const QString parte = QString::fromUtf8(part ? part : "");
    bool tem = false;
    QString texto;
    if (parte.isEmpty()) {
        texto = textoDoControle(o, tem);
    } else {
        const qsizetype ponto = parte.indexOf(u'.');
        // "Q1.Total" splits at the first dot into the object Q1 and the field Total. Without a
        // dot, or with nothing before it, f stays null, no branch below applies and the result is
        // null.
        QObject* f = ponto > 0 ? filho(o, parte.left(ponto)) : nullptr;
        const QString campo = parte.mid(ponto + 1);
        if (auto* ds = dynamic_cast<plat::db::DataSet*>(f)) {
            // An unknown field leaves tem false, so the host gets null and not an empty text.
            if (plat::db::Field* fld = ds->findField(campo)) {
                tem = true;
                texto = fld->asString();
            }
        } else if (auto* g = gradeDe(f)) {
            texto = textoDaColuna(*g, campo, tem);
        } else if (auto* w = qobject_cast<QWidget*>(f); w && campo == u"Visible") {
            // Whether the control shows on its screen: 1 or 0; a page, whether its tab shows.
            tem = true;
            // Asked relative to the window, so a control counts as visible even while the window
            // itself is not shown.
            bool visivel = w->isVisibleTo(w->window());
            if (auto* pagina = dynamic_cast<plat::ui::TabSheet*>(w)) {
                QObject* p = pagina->parent();
                while (p && !qobject_cast<QTabWidget*>(p)) p = p->parent();
                // A page behind another one is hidden although its tab can be seen, so for pages
                // the tab decides.
                if (auto* abas = qobject_cast<QTabWidget*>(p); abas && abas->indexOf(pagina) >= 0)
                    visivel = abas->isTabVisible(abas->indexOf(pagina));
            }
            texto = visivel ? QStringLiteral("1") : QStringLiteral("0");
        }
    }
    if (!tem) return nullptr;
    valor = texto.toUtf8();
    return valor.constData();
}
