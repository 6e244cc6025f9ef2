#pragma once
// Main and popup menus with shortcuts. A shortcut is written as the screens write it ("Ins",
// "Alt+Enter", "Ctrl+Del", "Esc", "F9", "Ctrl+S"); items fire their click handler through the
// wrapper, from the menu or from the shortcut while their form is active.
#include <functional>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

namespace plat::ui {

QKeySequence shortcutFromText(const QString& text);

class MenuItem : public QAction {
public:
    MenuItem(const QString& name, const QString& caption, QObject* parent);
    void setShortcutText(const QString& text) { setShortcut(shortcutFromText(text)); }
    std::function<void(MenuItem&)> onClick;
    // Runs the click handler as a chosen item or a pressed shortcut does.
    void click();
};

// A popup menu whose items' shortcuts work on the whole form.
class PopupMenu : public QMenu {
public:
    PopupMenu(const QString& name, QWidget* form);
    MenuItem* addItem(const QString& name, const QString& caption, const QString& shortcut = {});
    // Attaches the menu as the context menu of a control.
    void attachTo(QWidget* control);
};

class MainMenu : public QMenuBar {
public:
    MainMenu(const QString& name, QWidget* form);
    QMenu* addGroup(const QString& name, const QString& caption);
    MenuItem* addItem(QMenu* group, const QString& name, const QString& caption, const QString& shortcut = {});
};

} // namespace plat::ui
