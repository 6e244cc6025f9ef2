/*
 * Plays the user's keyboard and mouse by building Qt events and sending them directly, so the
 * handlers they trigger have run when a call returns. Typing, Enter and leaving a control go
 * through pressKey, which settles the focus first, offers the key to shortcuts and then sends
 * press and release. Clicks build their own mouse events. A null widget is ignored throughout.
 */
#include "platform/ui/Driver.h"
#include <QApplication>
#include <QCheckBox>
#include <QRadioButton>
#include <QKeyEvent>
#include <QMouseEvent>
#include "platform/ui/Form.h"

// Qt's own entry for the shortcut map (the one its test library uses): shortcuts of the window
// get the key before the focused widget does, as with real input.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                               const QString& text, bool autorep, ushort count);

namespace plat::ui {

// Searches all levels below root but not root itself; if names repeat, the first one found wins.
QWidget* findControl(QWidget* root, const QString& name)
{
    if (!root) return nullptr;
    const QList<QWidget*> all = root->findChildren<QWidget*>();
    for (QWidget* w : all)
        if (w->objectName().compare(name, Qt::CaseInsensitive) == 0) return w;
    return nullptr;
}

// The window must be active first: in an inactive one setFocus only notes the widget for later,
// and no focus change is signalled. activateWindow is a request to the window system, so
// setActiveWindow makes Qt act on it at once.
void focus(QWidget* w)
{
    if (!w) return;
    if (!w->window()->isActiveWindow()) {
        w->window()->activateWindow();
        QApplication::setActiveWindow(w->window());
    }
    w->setFocus(Qt::MouseFocusReason);
}

namespace {
// Supplies the character a keyboard would send with the key. Form::handleKey calls onKeyPress only
// for a text of exactly one character, so an empty result skips those handlers.
QString textOf(int key, Qt::KeyboardModifiers mods, const QString& text)
{
    if (!text.isEmpty()) return text;
    if (key == Qt::Key_Return || key == Qt::Key_Enter) return QStringLiteral("\r");
    if (key == Qt::Key_Escape) return QString(QChar(27));
    if (key == Qt::Key_Backspace) return QString(QChar(8));
    if (key == Qt::Key_Tab) return QStringLiteral("\t");
    if (mods & Qt::ControlModifier) {
        // Control characters count from 1: Ctrl+C gives 67 - 65 + 1 = 3.
        if (key >= Qt::Key_A && key <= Qt::Key_Z) return QString(QChar(key - Qt::Key_A + 1));
        return {};
    }
    // Letter key codes are those of the capitals, so Shift decides the case: Key_A alone gives
    // "a".
    if (key >= Qt::Key_Space && key <= Qt::Key_AsciiTilde) {
        const QChar c(key);
        return QString(mods & Qt::ShiftModifier ? c.toUpper() : c.toLower());
    }
    return {};
}
} // namespace

void pressKey(QWidget* w, int key, Qt::KeyboardModifiers mods, const QString& text)
{
    if (!w) return;
    if (!w->hasFocus() && w->focusPolicy() != Qt::NoFocus) focus(w);
    // The key goes where the focus actually is (an exit handler may have kept it elsewhere).
    QWidget* target = QApplication::focusWidget() ? QApplication::focusWidget() : w;
    const QString t = textOf(key, mods, text);
    if (qt_sendShortcutOverrideEvent(target, 0, key, mods, t, false, 1)) return;   // a shortcut took it
    QKeyEvent press(QEvent::KeyPress, key, mods, t);
    QCoreApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, key, mods, t);
    // The press may have moved the focus, as Tab does, and a real release reaches the new focus
    // widget.
    QCoreApplication::sendEvent(QApplication::focusWidget() ? QApplication::focusWidget() : target, &release);
}

void pressEnter(QWidget* w) { pressKey(w, Qt::Key_Return); }

void typeText(QWidget* w, const QString& text)
{
    for (QChar c : text) {
        // Key codes use the capital while the text keeps the typed case: "a" is sent as Key_A with
        // text "a".
        int key = c.toUpper().unicode();
        if (c == u'\n' || c == u'\r') key = Qt::Key_Return;
        pressKey(w, key, Qt::NoModifier, QString(c == u'\n' ? QChar(u'\r') : c));
    }
}

void click(QWidget* w)
{
    if (!w) return;
    // Check boxes and radio buttons answer clicks on their indicator and caption only.
    QPoint at = w->rect().center();
    // Eight pixels from the left edge, or half the width if narrower: a width of 10 gives 5.
    if (qobject_cast<QCheckBox*>(w) || qobject_cast<QRadioButton*>(w)) at.setX(qMin(8, w->width() / 2));
    const QPointF local = QPointF(at);
    const QPointF global = QPointF(w->mapToGlobal(at));
    if (w->focusPolicy() & Qt::ClickFocus) focus(w);
    QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &release);
}

// The Tab goes to the actual focus widget, which may be an inner part of w.
void leave(QWidget* w)
{
    if (!w) return;
    if (!w->hasFocus()) focus(w);
    pressKey(QApplication::focusWidget() ? QApplication::focusWidget() : w, Qt::Key_Tab);
}

} // namespace plat::ui
