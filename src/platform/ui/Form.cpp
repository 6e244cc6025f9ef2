#include "platform/ui/Form.h"
#include <stdexcept>
#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QAction>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QTextEdit>
#include "platform/db/DataSource.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/Modal.h"

namespace plat::ui {

namespace {
QList<QPointer<Form>>& appForms()
{
    static QList<QPointer<Form>> list;
    return list;
}

// Runs a handler stored in a member; a copy, because the handler may rebind the member.
template <class F, class... A>
void call(const F& member, A&&... args)
{
    if (!member) return;
    const F fn = member;
    fn(std::forward<A>(args)...);
}
} // namespace

Form::Form(QWidget* owner, const QString& name) : QWidget(owner, Qt::Window), owner_(owner)
{
    setObjectName(name);
    setAttribute(Qt::WA_DeleteOnClose, false);
    if (!name.isEmpty()) plat::db::registerForm(this, name);
    if (!owner) appForms().append(this);
    if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        focusConnection_ = connect(app, &QApplication::focusChanged, this,
                                   [this](QWidget* o, QWidget* n) { focusChanged(o, n); });
        app->installEventFilter(this);
    }
}

Form::~Form()
{
    runHandler(this, [&] { call(onDestroy, *this); });
    // The children go after this body: their focus changes must not reach a half-gone form.
    disconnect(focusConnection_);
    quiet_ = true;
    active_ = nullptr;
    if (auto* app = QCoreApplication::instance()) app->removeEventFilter(this);
    plat::db::unregisterForm(this);
    appForms().removeAll(QPointer<Form>(this));
    appForms().removeAll(QPointer<Form>());
    if (clearGlobal_) clearGlobal_(this);
}

void Form::finishCreate()
{
    if (created_) return;
    created_ = true;
    runHandler(this, [&] { call(onCreate, *this); });
}

void Form::setBounds(int left, int top, int width, int height)
{
    move(left, top);
    resize(width, height);
}

void Form::setBorderStyle(BorderStyle b)
{
    border_ = b;
    Qt::WindowFlags f = Qt::Window;
    switch (b) {
    case BorderStyle::None: f |= Qt::FramelessWindowHint; break;
    case BorderStyle::Single: f |= Qt::MSWindowsFixedSizeDialogHint; break;
    case BorderStyle::Sizeable: break;
    case BorderStyle::Dialog: f = Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint; break;
    case BorderStyle::ToolWindow:
    case BorderStyle::SizeToolWin: f = Qt::Tool; break;
    }
    const bool wasVisible = isVisible();
    setWindowFlags(f);
    if (wasVisible) show();
}

void Form::showEvent(QShowEvent* e)
{
    QWidget::showEvent(e);
    if (e->spontaneous()) return;
    finishCreate();
    if (position_ == FormPosition::ScreenCenter || position_ == FormPosition::OwnerCenter) {
        QRect area;
        if (position_ == FormPosition::OwnerCenter && owner_) area = owner_->window()->frameGeometry();
        else if (QScreen* s = screen()) area = s->availableGeometry();
        if (area.isValid()) move(area.center() - rect().center());
    }
    runHandler(this, [&] { call(onShow, *this); });
}

void Form::hideEvent(QHideEvent* e)
{
    QWidget::hideEvent(e);
    if (!e->spontaneous()) runHandler(this, [&] { call(onHide, *this); });
}

bool Form::event(QEvent* e)
{
    if (e->type() == QEvent::WindowActivate) runHandler(this, [&] { call(onActivate, *this); });
    else if (e->type() == QEvent::WindowDeactivate) runHandler(this, [&] { call(onDeactivate, *this); });
    return QWidget::event(e);
}

bool Form::closeQuery()
{
    bool canClose = true;
    call(onCloseQuery, *this, canClose);
    return canClose;
}

void Form::closeEvent(QCloseEvent* e)
{
    if (modal_) {
        e->ignore();
        runHandler(this, [&] { setModalResult(Result::Cancel); });
        return;
    }
    CloseAction action = CloseAction::Hide;
    const bool ok = runHandler(this, [&] {
        if (!closeQuery()) {
            action = CloseAction::None;
            return;
        }
        call(onClose, *this, action);
    });
    if (!ok) action = CloseAction::None;
    switch (action) {
    case CloseAction::None: e->ignore(); break;
    case CloseAction::Hide: e->accept(); break;
    case CloseAction::Free: e->accept(); deleteLater(); break;
    case CloseAction::Minimize: e->ignore(); showMinimized(); break;
    }
}

int Form::showModal()
{
    if (modal_) throw std::runtime_error("Cannot make a visible window modal");
    finishCreate();
    modalResult_ = Result::None;
    modal_ = true;
    freeAfterModal_ = false;
    QPointer<Form> guard(this);
    const int r = modalService().run(*this);
    if (!guard) return r;
    modal_ = false;
    if (freeAfterModal_) deleteLater();
    return r;
}

void Form::setModalResult(int r)
{
    modalResult_ = r;
    if (!modal_ || r == Result::None) return;
    if (!endModal()) modalResult_ = Result::None;
}

bool Form::endModal()
{
    if (!closeQuery()) return false;
    CloseAction action = CloseAction::Hide;
    call(onClose, *this, action);
    if (action == CloseAction::None) return false;
    if (action == CloseAction::Free) freeAfterModal_ = true;
    hide();
    if (modalEnd_) call(modalEnd_);
    return true;
}

void Form::release() { deleteLater(); }

// ---- focus protocol ----

QWidget* Form::controlOf(QWidget* w) const
{
    if (!w) return nullptr;
    // A radio group's items are parts of the group, as an edit's inner line is.
    QWidget* control = w;
    for (QWidget* p = w->parentWidget(); p && p != this; p = p->parentWidget())
        if (qobject_cast<QAbstractSpinBox*>(p) || qobject_cast<QComboBox*>(p) || dynamic_cast<RadioGroup*>(p)) control = p;
    return control;
}

void Form::exitControl(QWidget* w)
{
    if (auto* dc = dynamic_cast<DataControl*>(w)) dc->updateRecord();
    if (ControlEvents* ev = findEvents(w)) call(ev->onExit, w);
}

// The exit protocol of w, with the focus moves of its handler kept out of the protocol (quiet)
// unless the handler asks for one through setActiveControl; may throw (a refused exit).
void Form::runExit(QWidget* w)
{
    struct Restore {
        Form& f;
        QPointer<QWidget> exiting;
        bool quiet;
        ~Restore()
        {
            f.exiting_ = exiting;
            f.quiet_ = quiet;
        }
    } restore{*this, exiting_, quiet_};
    exiting_ = w;
    quiet_ = true;
    exitControl(w);
}

void Form::enterControl(QWidget* w)
{
    if (ControlEvents* ev = findEvents(w)) call(ev->onEnter, w);
}

void Form::focusQuietly(QWidget* w)
{
    const bool was = quiet_;
    quiet_ = true;
    if (w) w->setFocus(Qt::OtherFocusReason);
    quiet_ = was;
}

void Form::focusChanged(QWidget*, QWidget* now)
{
    if (quiet_) return;
    // Focus going to another window (or nowhere) is no exit: the control stays active here.
    if (!now || now->window() != this) return;
    // A hidden form (closed, or a late activation after a modal end) runs no protocol.
    if (!isVisible()) return;
    QWidget* target = controlOf(now);
    QWidget* prev = active_.data();
    if (target == prev) return;
    if (prev) {
        // Focus moves made by the exit handler itself are not new transitions.
        const bool ok = runHandler(prev, [&] { runExit(prev); });
        // The handler moved the focus through the protocol: that move is done.
        if (active_ != prev) return;
        QWidget* focused = controlOf(QApplication::focusWidget());
        if (!ok) {
            if (active_ == prev && (focused == target || !focused) && canFocus(prev)) {
                focusQuietly(prev);
                return;
            }
        }
        if (focused && focused != target && focused->window() == this) target = focused;
    }
    active_ = target;
    runHandler(target, [&] { enterControl(target); });
}

void Form::setActiveControl(QWidget* control)
{
    control = controlOf(control);
    QWidget* prev = active_.data();
    if (control == prev) {
        if (control && !control->hasFocus()) focusQuietly(control);
        return;
    }
    // From inside prev's own exit handler the exit is already running: no second one.
    if (prev && prev != exiting_) {
        runExit(prev);   // a refusal ends the caller's handler: the focus stays where it was
        if (active_ != prev) return;   // the exit handler moved the focus itself
    }
    active_ = control;
    if (control) {
        focusQuietly(control);
        enterControl(control);
    } else if (QWidget* f = QApplication::focusWidget(); f && f->window() == this) {
        const bool was = quiet_;
        quiet_ = true;
        f->clearFocus();
        quiet_ = was;
    }
}

bool Form::canFocus(const QWidget* c) const
{
    if (!c || c->window() != this) return false;
    return c->isVisible() && c->isEnabled() && c->focusPolicy() != Qt::NoFocus;
}

void Form::focusControl(QWidget* control)
{
    if (!canFocus(control)) throw std::runtime_error("Não é possível pôr o foco num controle desabilitado ou invisível");
    setActiveControl(control);
}

bool Form::selectNext(QWidget* from, bool forward, bool checkTabStop)
{
    QWidget* start = from ? from : (active_ ? active_.data() : this);
    QWidget* w = start;
    for (int guard = 0; guard < 10000; ++guard) {
        w = forward ? w->nextInFocusChain() : w->previousInFocusChain();
        if (!w || w == start) return false;
        if (w == this || !isAncestorOf(w)) continue;
        // The inner parts of a control are skipped; a radio group is entered on its items.
        if (QWidget* c = controlOf(w); c != w && (!dynamic_cast<RadioGroup*>(c) || c == controlOf(start))) continue;
        if (!canFocus(w)) continue;
        if (checkTabStop && !(w->focusPolicy() & Qt::TabFocus)) continue;
        w->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
        return true;
    }
    return false;
}

// ---- keys ----

bool Form::eventFilter(QObject* obj, QEvent* e)
{
    if (e->type() == QEvent::ShortcutOverride && obj->isWidgetType() &&
        static_cast<QWidget*>(obj)->window() == this) {
        // The form's menu shortcuts come before the control's own use of the key (Ctrl+Del,
        // Esc, Enter in an edit): refusing the override lets the shortcut fire.
        auto* k = static_cast<QKeyEvent*>(e);
        const QKeySequence pressed(k->keyCombination());
        for (QAction* a : actions())
            if (a->isEnabled() && a->shortcut() == pressed) {
                e->ignore();
                return true;
            }
        return false;
    }
    if (e->type() != QEvent::KeyPress || !obj->isWidgetType() || replaying_) return false;
    auto* w = static_cast<QWidget*>(obj);
    if (w->window() != this) return false;
    // Only the first delivery: an unaccepted key travels on to the parents.
    QWidget* focus = QApplication::focusWidget();
    if (focus && focus->window() == this ? w != focus : w != this) return false;
    return handleKey(w, static_cast<QKeyEvent*>(e));
}

bool Form::handleKey(QWidget* w, QKeyEvent* e)
{
    const bool preview = keyPreview || w == this;
    QWidget* control = w == this ? nullptr : controlOf(w);
    ControlEvents* ev = control ? findEvents(control) : nullptr;
    int key = e->key();
    const Qt::KeyboardModifiers mods = e->modifiers();
    if (preview && onKeyDown) {
        if (!runHandler(this, [&] { call(onKeyDown, *this, key, mods); }) || key == 0) return true;
    }
    if (ev && ev->onKeyDown) {
        if (!runHandler(control, [&] { call(ev->onKeyDown, control, key, mods); }) || key == 0) return true;
    }
    const QString text = e->text();
    if (text.size() != 1) return false;
    const QChar original = text.at(0);
    QChar ch = original;
    if (preview && onKeyPress) {
        if (!runHandler(this, [&] { call(onKeyPress, *this, ch); }) || ch.isNull()) return true;
    }
    if (ev && ev->onKeyPress) {
        if (!runHandler(control, [&] { call(ev->onKeyPress, control, ch); }) || ch.isNull()) return true;
    }
    if (ch != original) {
        // A handler replaced the character (upper case, for example): the control gets the new one.
        const int code = ch == QChar(u'\r') ? int(Qt::Key_Return) : int(ch.toUpper().unicode());
        QKeyEvent replaced(QEvent::KeyPress, code, mods, QString(ch));
        const bool was = replaying_;
        replaying_ = true;
        QCoreApplication::sendEvent(w, &replaced);
        replaying_ = was;
        return true;
    }
    return false;
}

void enterAsTab(Form& form, QChar& key, const EnterRules& rules)
{
    if (key != QChar(u'\r')) return;
    QWidget* active = form.activeControl();
    EnterAction action = rules.none;
    if (active) {
        if (qobject_cast<QAbstractItemView*>(active)) action = rules.grid;
        else if (qobject_cast<QPlainTextEdit*>(active) || qobject_cast<QTextEdit*>(active)) action = rules.memo;
        else action = rules.other;
    }
    switch (action) {
    case EnterAction::Pass: return;
    case EnterAction::NextControl:
        key = QChar();
        form.selectNext(active, true, true);
        return;
    case EnterAction::NextColumn: {
        auto* view = qobject_cast<QAbstractItemView*>(active);
        if (!view || !view->model()) return;
        const int columns = view->model()->columnCount(view->rootIndex());
        if (columns <= 0) return;
        QModelIndex cur = view->currentIndex();
        const int row = cur.isValid() ? cur.row() : 0;
        const int col = cur.isValid() ? (cur.column() + 1) % columns : 0;
        view->setCurrentIndex(view->model()->index(row, col, view->rootIndex()));
        return;   // the key itself goes on to the grid
    }
    }
}

QList<Form*> applicationForms()
{
    QList<Form*> out;
    for (const QPointer<Form>& f : appForms())
        if (f) out << f.data();
    return out;
}

void destroyApplicationForms()
{
    // Guarded: a form may free others it owns (a list its detail) before their turn comes.
    QList<QPointer<Form>> forms;
    for (Form* f : applicationForms()) forms << f;
    for (const QPointer<Form>& f : forms)
        if (f) delete f.data();
}

} // namespace plat::ui
