#pragma once
// A control grid: a fixed number of panels, one per record, built once by the screen and filled
// with the values of the records they show. A click on a panel makes its record current; the
// panels scroll so that the current record is always on one of them.
#include <functional>
#include <vector>
#include <QWidget>
#include "platform/db/DataSource.h"

class QScrollBar;

namespace plat::ui::grid {

class ControlGrid : public QWidget {
public:
    explicit ControlGrid(QWidget* parent = nullptr);
    ~ControlGrid() override;

    void setDataSource(db::DataSource* source);
    db::DataSource* dataSource() const { return link_.dataSource(); }

    // Builds the controls of one panel (called once per panel, also after setPanelCount).
    std::function<void(QWidget& panel)> createPanel;
    // Shows a record on a panel: 1-based record number, 0 for a panel with no record; current
    // tells the panel that holds the dataset's current record.
    std::function<void(QWidget& panel, int recNo, bool current)> fillPanel;

    void setPanelCount(int n);
    int panelCount() const { return int(panels_.size()); }
    QWidget* panel(int i) const { return panels_[size_t(i)]; }
    int panelRecord(int i) const;          // 1-based record shown on a panel, 0 for none
    int currentPanel() const;              // -1 when the dataset has no current record
    int topRecord() const { return top_ + 1; }
    void clickPanel(int i);                // as a click on the panel

    void refresh();                        // fills every panel again

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void rebuild();
    void follow();
    void watch(QObject* o);
    db::DataLink link_;
    std::vector<QWidget*> panels_;
    QWidget* area_;
    QScrollBar* bar_;
    int top_ = 0;                          // 0-based first record shown
    int count_ = 3;
    bool filling_ = false;
};

} // namespace plat::ui::grid
