/*
 * Keeps handlers in a table keyed by widget address, filled on the first events() call and emptied
 * when the widget is destroyed.
 */
#include "platform/ui/Events.h"
#include <memory>
#include <unordered_map>
#include <QAbstractButton>
#include <QWidget>
#include "platform/ui/Handlers.h"

namespace plat::ui {

namespace {
std::unordered_map<const QWidget*, std::unique_ptr<ControlEvents>>& table()
{
    static std::unordered_map<const QWidget*, std::unique_ptr<ControlEvents>> t;
    return t;
}
} // namespace

// Never adds an entry, so the form can query widgets that have no handlers.
ControlEvents* findEvents(const QWidget* control)
{
    auto it = table().find(control);
    return it == table().end() ? nullptr : it->second.get();
}

ControlEvents& events(QWidget* control)
{
    if (ControlEvents* e = findEvents(control)) return *e;
    // The heap object keeps its address when the table grows, so returned references stay valid
    // until the control is destroyed.
    auto& slot = table()[control];
    slot = std::make_unique<ControlEvents>();
    // Without this a new widget at the same address would inherit the old handlers.
    QObject::connect(control, &QObject::destroyed, [control] { table().erase(control); });
    if (auto* b = qobject_cast<QAbstractButton*>(control)) {
        // Check boxes and radio buttons click through their own classes (on a change of state).
        if (!b->isCheckable())
            QObject::connect(b, &QAbstractButton::clicked, b, [b] {
                ControlEvents* e = findEvents(b);
                if (!e || !e->onClick) return;
                const ControlEvents::Notify fn = e->onClick;   // the handler may rebind itself
                runHandler(b, [&] { fn(b); });
            });
    }
    return *slot;
}

} // namespace plat::ui
