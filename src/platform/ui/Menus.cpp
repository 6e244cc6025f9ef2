#include "platform/ui/Menus.h"
#include "platform/ui/Handlers.h"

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
    if (QWidget* form = parentWidget()) form->window()->addAction(item);
    return item;
}

} // namespace plat::ui
