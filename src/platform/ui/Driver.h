#pragma once
// Driving screens without a user (tests, the gallery): find controls by objectName, type, press
// keys, click and leave a control, all through the same events a user's input produces.
#include <stdexcept>
#include <QString>
#include <QWidget>

namespace plat::ui {

// The descendant of root with this objectName (case-insensitive), or nullptr.
QWidget* findControl(QWidget* root, const QString& name);

template <class T>
T* control(QWidget* root, const QString& name)
{
    T* w = dynamic_cast<T*>(findControl(root, name));
    if (!w) throw std::runtime_error(("No control " + name + " of the expected class").toStdString());
    return w;
}

// Focuses w (through the form's focus protocol) and sends a key press and release.
void pressKey(QWidget* w, int key, Qt::KeyboardModifiers mods = Qt::NoModifier, const QString& text = {});
void pressEnter(QWidget* w);
// Focuses w and types each character as a key press.
void typeText(QWidget* w, const QString& text);
// A left click in the middle of w: the focus moves only when w takes focus on clicks.
void click(QWidget* w);
// Moves the focus on with Tab, so that w's exit protocol runs.
void leave(QWidget* w);
// Gives w the focus the way a click or Tab would (the protocol runs).
void focus(QWidget* w);

} // namespace plat::ui
