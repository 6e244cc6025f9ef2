/*
 * Shows a window of consecutive dataset records on a fixed set of panels. Changes reported by the
 * data link go to follow(), which shifts the window to hold the current record, sets the scroll
 * bar and refills the panels through refresh(). The scroll bar and clicks work the other way and
 * move the dataset's record. The constructor builds panels before createPanel can be set, so
 * setPanelCount() has to follow that assignment for the controls to be made.
 */
#include "platform/ui/grid/ControlGrid.h"
#include <algorithm>
#include <QEvent>
#include <QFrame>
#include <QHBoxLayout>
#include <QScrollBar>
#include <QVBoxLayout>
#include "platform/ui/Handlers.h"

namespace plat::ui::grid {

ControlGrid::ControlGrid(QWidget* parent) : QWidget(parent)
{
    auto* lay = new QHBoxLayout(this);
    lay->setContentsMargins(0, 0, 0, 0);
    lay->setSpacing(0);
    area_ = new QWidget(this);
    auto* col = new QVBoxLayout(area_);
    col->setContentsMargins(0, 0, 0, 0);
    col->setSpacing(0);
    bar_ = new QScrollBar(Qt::Vertical, this);
    lay->addWidget(area_, 1);
    lay->addWidget(bar_);
    connect(bar_, &QScrollBar::valueChanged, this, [this](int v) {
        // follow() sets the bar itself; without this test that would move the current record.
        if (filling_) return;
        db::DataSet* ds = link_.dataSet();
        if (!ds || !ds->active()) return;
        runHandler(this, [&] {
            // Scrolling moves the current record along, as a grid of records does.
            const int cur = std::max(ds->recNo() - 1, 0);
            // The current record keeps its panel: with cur 4 and top_ 3, scrolling to 6 gives 4 -
            // 3 + 6 = 7, record 8. The clamp holds it within the new window.
            const int target = std::clamp(cur - top_ + v, v, v + count_ - 1);
            top_ = v;
            if (target + 1 != ds->recNo()) ds->setRecNo(target + 1);
            refresh();
        });
    });
    link_.activeChanged = [this] { follow(); };
    link_.dataSetChanged = [this] { follow(); };
    link_.editingChanged = [this] { follow(); };
    link_.recordChanged = [this](db::Field* f) { if (!f) follow(); };
    rebuild();
}

ControlGrid::~ControlGrid()
{
    // Cleared before detaching, so that the link cannot call follow() through it on a grid being
    // destroyed.
    link_.activeChanged = nullptr;
    link_.setDataSource(nullptr);
}

void ControlGrid::setDataSource(db::DataSource* source)
{
    link_.setDataSource(source);
    top_ = 0;
    follow();
}

void ControlGrid::setPanelCount(int n)
{
    count_ = std::max(n, 1);
    rebuild();
}

// Mouse and focus events go to the control under them, so the filter is needed on each nested
// widget, not just the panel.
void ControlGrid::watch(QObject* o)
{
    o->installEventFilter(this);
    for (QObject* c : o->children())
        if (c->isWidgetType()) watch(c);
}

void ControlGrid::rebuild()
{
    // Pointers obtained earlier from panel() are invalid after this.
    for (QWidget* p : panels_) delete p;
    panels_.clear();
    auto* col = static_cast<QVBoxLayout*>(area_->layout());
    for (int i = 0; i < count_; ++i) {
        auto* p = new QFrame(area_);
        p->setObjectName(QStringLiteral("Panel%1").arg(i + 1));
        p->setFrameShape(QFrame::StyledPanel);
        p->setAutoFillBackground(true);
        if (createPanel) createPanel(*p);
        // After createPanel, so that the controls it made are watched too.
        watch(p);
        col->addWidget(p, 1);
        panels_.push_back(p);
    }
    follow();
}

int ControlGrid::panelRecord(int i) const
{
    db::DataSet* ds = link_.dataSet();
    if (!ds || !ds->active() || i < 0 || i >= count_) return 0;
    // With top_ 4, panel 2 stands for record 7; if there are only 6 records it gets 0.
    const int rec = top_ + i + 1;
    return rec <= ds->recordCount() ? rec : 0;
}

int ControlGrid::currentPanel() const
{
    db::DataSet* ds = link_.dataSet();
    if (!ds || !ds->active() || ds->recNo() <= 0) return -1;
    const int i = ds->recNo() - 1 - top_;
    return i >= 0 && i < count_ ? i : -1;
}

void ControlGrid::follow()
{
    db::DataSet* ds = link_.dataSet();
    const int n = ds && ds->active() ? ds->recordCount() : 0;
    const int cur = ds && ds->active() ? ds->recNo() - 1 : -1;
    // The window moves no further than needed: with 3 panels and top_ 0, cur 5 gives top_ 3,
    // showing records 4 to 6.
    if (cur >= 0) {
        if (cur < top_) top_ = cur;
        if (cur >= top_ + count_) top_ = cur - count_ + 1;
    }
    // After deletions the window is pulled back, so panels stay empty only when there are fewer
    // records than panels.
    top_ = std::clamp(top_, 0, std::max(n - count_, 0));
    filling_ = true;
    bar_->setRange(0, std::max(n - count_, 0));
    bar_->setPageStep(count_);
    bar_->setValue(top_);
    filling_ = false;
    refresh();
}

void ControlGrid::refresh()
{
    const int cur = currentPanel();
    for (int i = 0; i < count_; ++i) {
        QWidget* p = panels_[size_t(i)];
        p->setBackgroundRole(i == cur ? QPalette::AlternateBase : QPalette::Window);
        p->setProperty("current", i == cur);
        if (fillPanel) runHandler(this, [&] { fillPanel(*p, panelRecord(i), i == cur); });
    }
}

void ControlGrid::clickPanel(int i)
{
    db::DataSet* ds = link_.dataSet();
    const int rec = panelRecord(i);
    if (!ds || rec <= 0 || rec == ds->recNo()) return;
    runHandler(this, [&] { ds->setRecNo(rec); });
}

bool ControlGrid::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::MouseButtonPress || event->type() == QEvent::FocusIn) {
        for (int i = 0; i < count_; ++i) {
            // Climbs from the control that got the event to the panel holding it.
            QObject* o = watched;
            while (o && o != panels_[size_t(i)]) o = o->parent();
            if (o) {
                clickPanel(i);
                break;
            }
        }
    }
    // The event is not consumed: the control still gets its click or focus, after the record has
    // been moved.
    return QWidget::eventFilter(watched, event);
}

} // namespace plat::ui::grid
