#pragma once
// Event handlers of any control (plain Qt widgets included), kept beside the widget so that a
// screen can bind, detach and re-attach them at run time like every other property.
#include <functional>
#include <QChar>

class QWidget;

namespace plat::ui {

struct ControlEvents {
    using Notify = std::function<void(QWidget* sender)>;
    Notify onEnter, onExit, onClick, onDblClick, onChange;
    std::function<void(QWidget* sender, int& key, Qt::KeyboardModifiers mods)> onKeyDown;
    std::function<void(QWidget* sender, QChar& key)> onKeyPress;
};

// The handlers of a control, created on first use (buttons get their click wired then).
ControlEvents& events(QWidget* control);
ControlEvents* findEvents(const QWidget* control);

// A control that holds an edited value for a dataset field: the form calls updateRecord when the
// focus leaves it, before its exit handler, so the handler sees the field already written.
class DataControl {
public:
    virtual ~DataControl() = default;
    virtual void updateRecord() = 0;
};

} // namespace plat::ui
