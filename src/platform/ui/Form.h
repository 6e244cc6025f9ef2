#pragma once
// The base form of every screen: creation protocol, showing (also modal), closing with its
// questions and actions, key preview, and the focus protocol of the controls (enter and exit
// handlers, the active control, tab order).
#include <functional>
#include <QPointer>
#include <QWidget>
#include "platform/ui/Dialogs.h"

class QEventLoop;

namespace plat::ui {

enum class CloseAction { None, Hide, Free, Minimize };
enum class BorderStyle { None, Single, Sizeable, Dialog, ToolWindow, SizeToolWin };
enum class FormPosition { Designed, Default, ScreenCenter, OwnerCenter };

class Form : public QWidget {
public:
    // owner: another form (freed with it) or nullptr (owned by the application). name: the
    // form's global name, under which "Name.Component" paths resolve from this moment on.
    explicit Form(QWidget* owner = nullptr, const QString& name = {});
    ~Form() override;

    QString caption() const { return windowTitle(); }
    void setCaption(const QString& c) { setWindowTitle(c); }
    void setBounds(int left, int top, int width, int height);
    BorderStyle borderStyle() const { return border_; }
    void setBorderStyle(BorderStyle b);
    FormPosition position() const { return position_; }
    void setPosition(FormPosition p) { position_ = p; }
    QWidget* owner() const { return owner_; }

    bool keyPreview = false;

    std::function<void(Form&)> onCreate, onShow, onHide, onActivate, onDeactivate, onDestroy;
    std::function<void(Form&, CloseAction&)> onClose;
    std::function<void(Form&, bool& canClose)> onCloseQuery;
    std::function<void(Form&, int& key, Qt::KeyboardModifiers mods)> onKeyDown;
    std::function<void(Form&, QChar& key)> onKeyPress;

    // Runs the creation handler once (through the handler wrapper); createForm calls it after the
    // constructor of the descendant has built its controls and bound its handlers.
    void finishCreate();
    bool created() const { return created_; }

    // Shows the form and waits for its modal result (through the modal service).
    int showModal();
    bool isModal() const { return modal_; }
    int modalResult() const { return modalResult_; }
    // A result other than None ends a modal showing (after the close question and handler).
    void setModalResult(int r);
    // Runs the close question: false keeps the form open.
    bool closeQuery();
    // Frees the form once the current event is over.
    void release();

    // The control that holds the focus as far as the enter/exit protocol is concerned.
    QWidget* activeControl() const { return active_.data(); }
    // Moves the focus: the active control's exit handler runs first (it may throw to refuse;
    // the focus then stays), then the new control's enter handler. nullptr clears the focus.
    // Asked for from inside an exit handler, the move is that handler's own: the control being
    // left is not exited again, and the move stands over the one that started the exit.
    void setActiveControl(QWidget* control);
    // Moves to the next (or previous) control in tab order that can take the focus.
    bool selectNext(QWidget* from = nullptr, bool forward = true, bool checkTabStop = true);
    bool canFocus(const QWidget* control) const;
    // Focus with the platform's complaint when the control cannot take it.
    void focusControl(QWidget* control);

    // The control of the focus protocol a focused Qt widget belongs to (the spin box of its
    // inner line edit, for example).
    QWidget* controlOf(QWidget* w) const;

    // Called by modal services.
    void setModalEnd(std::function<void()> end) { modalEnd_ = std::move(end); }

    // Registers the global variable that names this form; it is cleared when the form goes.
    void setGlobalRef(std::function<void(Form*)> clear) { clearGlobal_ = std::move(clear); }

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    bool event(QEvent* e) override;
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    void focusChanged(QWidget* old, QWidget* now);
    void exitControl(QWidget* w);
    void runExit(QWidget* w);
    void enterControl(QWidget* w);
    void focusQuietly(QWidget* w);
    bool handleKey(QWidget* w, QKeyEvent* e);
    bool endModal();

    QWidget* owner_ = nullptr;
    BorderStyle border_ = BorderStyle::Sizeable;
    FormPosition position_ = FormPosition::Designed;
    bool created_ = false;
    bool modal_ = false;
    int modalResult_ = Result::None;
    bool quiet_ = false;                // focus moves of our own: no protocol
    bool freeAfterModal_ = false;
    bool replaying_ = false;            // a key a handler replaced, on its way to the control
    QPointer<QWidget> active_;
    QPointer<QWidget> exiting_;         // the control whose exit handler is running
    std::function<void()> modalEnd_;
    QMetaObject::Connection focusConnection_;
    std::function<void(Form*)> clearGlobal_;
};

// Creates a form, sets the global variable and only then runs the creation handler.
template <class T, class... A>
T* createForm(T*& global, A&&... args)
{
    T* f = new T(std::forward<A>(args)...);
    global = f;
    f->setGlobalRef([&global](Form* gone) { if (global == gone) global = nullptr; });
    f->finishCreate();
    return f;
}

template <class T, class... A>
T* createForm(A&&... args)
{
    T* f = new T(std::forward<A>(args)...);
    f->finishCreate();
    return f;
}

// Forms owned by the application (no owner form) that are still alive; freeing them is the
// host's last step.
QList<Form*> applicationForms();
void destroyApplicationForms();

// Enter as Tab: what the Enter key does for each kind of active control.
enum class EnterAction { NextControl, Pass, NextColumn };
struct EnterRules {
    EnterAction grid = EnterAction::NextColumn;   // item views
    EnterAction memo = EnterAction::Pass;         // multi-line text
    EnterAction other = EnterAction::NextControl;
    EnterAction none = EnterAction::NextControl;  // no active control
};
// For a key-press handler: Enter (character 13) follows the rules; other keys pass untouched.
// Swallowing sets key to 0.
void enterAsTab(Form& form, QChar& key, const EnterRules& rules = {});

} // namespace plat::ui
