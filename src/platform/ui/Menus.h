#pragma once
// Main and popup menus with shortcuts. A shortcut is written as the screens write it ("Ins",
// "Alt+Enter", "Ctrl+Del", "Esc", "F9", "Ctrl+S"); items fire their click handler through the
// wrapper, from the menu or from the shortcut while their form is active.
#include <functional>
#include <vector>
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

// The keys of a popup menu inside one grid, before the form's own shortcuts on the same keys
// (New on Ins): a filter on the application hands them to the enabled items, once, to the
// control that has the focus. The items' actions leave the window, so outside the grid their
// keys are the form's. The filter goes with the grid.
class GridMenuKeys : public QObject {
public:
    GridMenuKeys(QWidget* grid, std::vector<MenuItem*> items);

protected:
    bool eventFilter(QObject* obj, QEvent* e) override;

private:
    QWidget* grid_;
    std::vector<MenuItem*> items_;
};

class MainMenu : public QMenuBar {
public:
    MainMenu(const QString& name, QWidget* form);
    QMenu* addGroup(const QString& name, const QString& caption);
    MenuItem* addItem(QMenu* group, const QString& name, const QString& caption, const QString& shortcut = {});
};

} // namespace plat::ui
