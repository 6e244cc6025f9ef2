#pragma once
// A navigator bar over a data source: first, prior, next, last, insert, delete, edit, post,
// cancel and refresh buttons, enabled by the dataset's state; screens choose the buttons shown.
#include <functional>
#include <QWidget>
#include "platform/db/DataSource.h"

class QToolButton;

namespace plat::ui::grid {

enum class NavButton : unsigned { First = 1u << 0, Prior = 1u << 1, Next = 1u << 2, Last = 1u << 3,
                                  Insert = 1u << 4, Delete = 1u << 5, Edit = 1u << 6, Post = 1u << 7,
                                  Cancel = 1u << 8, Refresh = 1u << 9 };
constexpr unsigned kAllNavButtons = (1u << 10) - 1;

class Navigator : public QWidget {
public:
    explicit Navigator(QWidget* parent = nullptr);
    ~Navigator() override;

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return link_.dataSource(); }

    void setVisibleButtons(unsigned buttons);   // NavButton flags
    unsigned visibleButtons() const { return visible_; }
    QToolButton* button(NavButton b) const;
    bool buttonEnabled(NavButton b) const;

    bool confirmDelete = true;                  // ask before deleting the current record
    // Runs a button's action as a click does (through the handler wrapper); false when refused.
    bool click(NavButton b);

    std::function<void(Navigator&, NavButton)> beforeAction;   // may abort silently
    std::function<void(Navigator&, NavButton)> onClick;        // after the action

private:
    void act(NavButton b);
    void updateButtons();
    db::DataLink link_;
    QToolButton* buttons_[10] = {};
    unsigned visible_ = kAllNavButtons;
};

} // namespace plat::ui::grid
