#pragma once
// The keys of a tab's popup menu inside its grid, before the screen's own shortcuts on the same
// keys (New on Ins): a filter on the application hands them to the menu's items. The filter goes
// with the grid.
#include <vector>
#include <QApplication>
#include <QKeyEvent>
#include <QKeySequence>
#include <QWidget>
#include "platform/ui/Menus.h"

namespace payables {

class TeclasDaGrade : public QObject {
public:
    TeclasDaGrade(QWidget* grade, std::vector<plat::ui::MenuItem*> itens) : QObject(grade), grade_(grade), itens_(std::move(itens))
    {
        for (plat::ui::MenuItem* m : itens_)
            if (QWidget* janela = grade->window()) janela->removeAction(m);
        if (QCoreApplication* app = QCoreApplication::instance()) app->installEventFilter(this);
    }

protected:
    bool eventFilter(QObject* obj, QEvent* e) override
    {
        if (e->type() != QEvent::ShortcutOverride && e->type() != QEvent::KeyPress) return false;
        if (!obj->isWidgetType()) return false;
        auto* w = static_cast<QWidget*>(obj);
        if (w->window() != grade_->window() || (w != grade_ && !grade_->isAncestorOf(w))) return false;
        const QKeySequence tecla(static_cast<QKeyEvent*>(e)->keyCombination());
        for (plat::ui::MenuItem* m : itens_) {
            if (!m->isEnabled() || m->shortcut().isEmpty() || m->shortcut() != tecla) continue;
            if (e->type() == QEvent::ShortcutOverride) {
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

private:
    QWidget* grade_;
    std::vector<plat::ui::MenuItem*> itens_;
};

} // namespace payables
