/*
 * Builds menu items whose click handlers run through runHandler, whether the click comes from the
 * menu, a shortcut or a key pressed inside a grid. Adding an item sets its shortcut from text,
 * puts it in the menu and also registers it with the form's window, where Qt fires the shortcut.
 * GridMenuKeys takes its items back out of that window and calls their click itself, so it has to
 * be created after the items are added.
 */
#include "platform/ui/Menus.h"
#include "platform/ui/Handlers.h"

#include <QApplication>
#include <QKeyEvent>
#include <QWidget>

namespace plat::ui {

QKeySequence shortcutFromText(const QString& text)
{
    QString t = text.trimmed();
    if (t.isEmpty()) return {};
    QStringList parts = t.split(u'+');
    QString key = parts.takeLast().trimmed();
    static const std::pair<const char*, const char*> names[] = {
        {"Ins", "Ins"}, {"Insert", "Ins"}, {"Del", "Del"}, {"Delete", "Del"}, {"Enter", "Return"},
        {"Return", "Return"}, {"Esc", "Esc"}, {"Escape", "Esc"}, {"BkSp", "Backspace"},
        {"PgUp", "PgUp"}, {"PgDn", "PgDown"}, {"Space", "Space"}};
    // QKeySequence's portable names differ from some spellings used here, so only the last part is
    // translated: "Alt+Enter" splits into "Alt" and "Enter" and becomes "Alt+Return". A key
    // without an entry, such as F9, stays as written.
    for (auto [from, to] : names)
        if (key.compare(QLatin1String(from), Qt::CaseInsensitive) == 0) key = QLatin1String(to);
    parts << key;
    return QKeySequence::fromString(parts.join(u'+'), QKeySequence::PortableText);
}

MenuItem::MenuItem(const QString& name, const QString& caption, QObject* parent) : QAction(caption, parent)
{
    setObjectName(name);
    setShortcutContext(Qt::WindowShortcut);
    connect(this, &QAction::triggered, this, [this] { click(); });
}

void MenuItem::click()
{
    if (!isEnabled() || !onClick) return;
    // Running a copy keeps the callable alive even if the handler assigns a new onClick meanwhile.
    const auto fn = onClick;
    runHandler(this, [&] { fn(*this); });
}

PopupMenu::PopupMenu(const QString& name, QWidget* form) : QMenu(form) { setObjectName(name); }

MenuItem* PopupMenu::addItem(const QString& name, const QString& caption, const QString& shortcut)
{
    auto* item = new MenuItem(name, caption, this);
    item->setShortcutText(shortcut);
    addAction(item);
    // The shortcut is live while the form is active, not only while the menu is open.
    if (QWidget* form = parentWidget()) form->window()->addAction(item);
    return item;
}

void PopupMenu::attachTo(QWidget* control)
{
    control->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(control, &QWidget::customContextMenuRequested, this,
            [this, control](const QPoint& p) { popup(control->mapToGlobal(p)); });
}

MainMenu::MainMenu(const QString& name, QWidget* form) : QMenuBar(form) { setObjectName(name); }

QMenu* MainMenu::addGroup(const QString& name, const QString& caption)
{
    QMenu* m = addMenu(caption);
    m->setObjectName(name);
    return m;
}

MenuItem* MainMenu::addItem(QMenu* group, const QString& name, const QString& caption, const QString& shortcut)
{
    auto* item = new MenuItem(name, caption, group);
    item->setShortcutText(shortcut);
    group->addAction(item);
    // The window is looked up at this moment, so the menu's parent must already sit in the window
    // that is to own the shortcut.
    if (QWidget* form = parentWidget()) form->window()->addAction(item);
    return item;
}

GridMenuKeys::GridMenuKeys(QWidget* grid, std::vector<MenuItem*> items) : QObject(grid), grid_(grid), items_(std::move(items))
{
    for (MenuItem* m : items_)
        if (QWidget* janela = grid->window()) janela->removeAction(m);
    if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
}

bool GridMenuKeys::eventFilter(QObject* obj, QEvent* e)
{
    if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return false;
    // An application filter also sees events for objects that are not widgets, which the cast
    // below could not take.
    if (!obj->isWidgetType()) return false;
    auto* w = static_cast<QWidget*>(obj);
    if (w->window() != grid_->window() || (w != grid_ && !grid_->isAncestorOf(w))) return false;
    const QKeySequence key(static_cast<QKeyEvent*>(e)->keyCombination());
    for (MenuItem* m : items_) {
        // A disabled item leaves its key untouched, free for the form's own shortcut.
        if (!m->isEnabled() || m->shortcut().isEmpty() || m->shortcut() != key) continue;
        if (e->type() == QEvent::ShortcutOverride) {
            // Accepting the override makes Qt deliver the key as a normal KeyPress instead of
            // firing a window shortcut; that second event is the one that clicks.
            e->accept();
            return true;
        }
        // Only the first delivery of the key, to the control that has the focus.
        if (obj != QApplication::focusWidget()) return false;
        m->click();
        return true;
    }
    return false;
}

} // namespace plat::ui
