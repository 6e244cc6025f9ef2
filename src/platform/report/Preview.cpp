/*
 * Shows one page of a document as an image in a label inside a scroll area. Page and zoom changes
 * lead to refresh(), which works out the scale, redraws the page and updates the status text. In
 * the fitting modes the scale follows the viewport, so resize events lead there as well, with a
 * flag that stops a redraw from starting another one. The page number counts from 1, and 0 means
 * there is nothing to show.
 */
#include "platform/report/Preview.h"

#include <algorithm>
#include <QEvent>
#include <QLabel>
#include <QPixmap>
#include <QScrollBar>

#include "platform/report/Output.h"

namespace plat::report {

ReportPreview::ReportPreview(QWidget* parent) : QScrollArea(parent)
{
    setObjectName(QStringLiteral("ReportPreview"));
    view_ = new QLabel;
    view_->setObjectName(QStringLiteral("ReportPreview.Page"));
    view_->setAlignment(Qt::AlignCenter);
    view_->setStyleSheet(QStringLiteral("background: white;"));
    // The scroll area takes ownership of the label, so it needs no parent and no delete.
    setWidget(view_);
    setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    setBackgroundRole(QPalette::Dark);
    verticalScrollBar()->setSingleStep(20);
    horizontalScrollBar()->setSingleStep(20);
    setStatus();
}

void ReportPreview::setDocument(Document doc)
{
    doc_ = std::move(doc);
    page_ = doc_.pageCount() > 0 ? 1 : 0;
    refresh();
    emit pageChanged(page_);
}

// These four rely on the range check in goToPage(): a step past either end, or any step in an
// empty document, changes nothing.
void ReportPreview::firstPage() { goToPage(1); }
void ReportPreview::previousPage() { goToPage(page_ - 1); }
void ReportPreview::nextPage() { goToPage(page_ + 1); }
void ReportPreview::lastPage() { goToPage(pageCount()); }

bool ReportPreview::goToPage(int page)
{
    if (page < 1 || page > pageCount()) return false;
    // Staying on the same page counts as success but neither redraws, scrolls nor signals.
    if (page == page_) return true;
    page_ = page;
    refresh();
    scrollToTop();
    emit pageChanged(page_);
    return true;
}

// An inch is 25.4 mm, so a 96 dpi screen gives about 3.78 pixels per millimetre.
double ReportPreview::screenPixelsPerMm() const
{
    return logicalDpiX() / 25.4;
}

void ReportPreview::setZoom(ZoomMode mode, int percent)
{
    mode_ = mode;
    percent_ = std::clamp(percent, 5, 800);
    refresh();
}

double ReportPreview::zoomPercent() const
{
    return scale_ / screenPixelsPerMm() * 100.0;
}

QStringList ReportPreview::zoomChoices()
{
    return {QStringLiteral("Largura da Página"), QStringLiteral("Página Inteira"), QStringLiteral("Tamanho Normal"),
            QStringLiteral("10%"), QStringLiteral("25%"), QStringLiteral("50%"), QStringLiteral("75%"),
            QStringLiteral("100%"), QStringLiteral("150%")};
}

bool ReportPreview::setZoomChoice(const QString& choice)
{
    const QString c = choice.trimmed();
    // The texts are matched by position, so the first three entries of zoomChoices() must keep
    // their order.
    if (c == zoomChoices()[0]) setZoom(ZoomMode::PageWidth);
    else if (c == zoomChoices()[1]) setZoom(ZoomMode::WholePage);
    else if (c == zoomChoices()[2]) setZoom(ZoomMode::Percent, 100);
    else if (c.endsWith(u'%')) {
        bool ok = false;
        // Both "75%" and "75 %" give 75. "0%" is refused, while "1000%" is accepted and limited to
        // 800 by setZoom().
        const int p = c.chopped(1).trimmed().toInt(&ok);
        if (!ok || p <= 0) return false;
        setZoom(ZoomMode::Percent, p);
    } else return false;
    return true;
}

void ReportPreview::refresh()
{
    // Resizing the label can show or hide a scroll bar, which resizes the viewport; the flag keeps
    // viewportEvent() from calling back in here meanwhile.
    refreshing_ = true;
    const QSizeF mm = doc_.pageSize;
    const QSize avail = viewport()->size();
    const double gap = 8;   // pixels around the page in the fitting modes
    double s = screenPixelsPerMm() * percent_ / 100.0;
    if (mode_ == ZoomMode::PageWidth && mm.width() > 0) {
        // Leave room for the vertical scroll bar the long page will need.
        const double w = avail.width() - gap - (verticalScrollBar()->isVisible() ? 0 : verticalScrollBar()->sizeHint().width());
        // For a viewport 820 pixels wide, a hidden scroll bar of 16 and a 210 mm page, this is
        // (820 - 8 - 16) / 210, about 3.79 pixels per millimetre. The lower limit keeps the scale
        // positive when the view is tiny.
        s = std::max(0.1, w / mm.width());
    } else if (mode_ == ZoomMode::WholePage && mm.width() > 0 && mm.height() > 0) {
        s = std::max(0.1, std::min((avail.width() - gap) / mm.width(), (avail.height() - gap) / mm.height()));
    }
    const double old = scale_;
    scale_ = s;
    if (page_ > 0) {
        // page_ counts from 1, the document's pages from 0.
        image_ = pageImage(doc_, page_ - 1, scale_);
        view_->setPixmap(QPixmap::fromImage(image_));
        view_->resize(image_.size());
    } else {
        image_ = QImage();
        view_->setPixmap(QPixmap());
        view_->resize(avail);
    }
    const int pageStep = std::max(1, viewport()->height() / 2);
    verticalScrollBar()->setPageStep(pageStep);
    refreshing_ = false;
    // Signalled after the flag is cleared and only for a real change, so turning pages at a fixed
    // scale stays silent.
    if (old != scale_) emit zoomChanged(zoomPercent());
    setStatus();
}

void ReportPreview::setStatus()
{
    const QString s = page_ > 0 ? QStringLiteral("Página %1 de %2 - Zoom %3%")
                                      .arg(page_).arg(pageCount()).arg(qRound(zoomPercent()))
                                : QStringLiteral("Nenhuma página");
    if (s == status_) return;
    status_ = s;
    emit statusChanged(status_);
}

void ReportPreview::resizeEvent(QResizeEvent* event)
{
    QScrollArea::resizeEvent(event);
    // A percentage does not depend on the size of the view, so only the fitting modes redraw.
    if (mode_ != ZoomMode::Percent) refresh();
}

bool ReportPreview::viewportEvent(QEvent* event)
{
    // Scroll bars coming or going change the room the fitting modes fit into.
    const bool r = QScrollArea::viewportEvent(event);
    if (event->type() == QEvent::Resize && mode_ != ZoomMode::Percent && !refreshing_) refresh();
    return r;
}

void ReportPreview::scrollSteps(int horizontal, int vertical)
{
    QScrollBar* h = horizontalScrollBar();
    QScrollBar* v = verticalScrollBar();
    // The scroll bar limits the value to its own range, so large steps stop at the edge.
    h->setValue(h->value() + horizontal * h->singleStep());
    v->setValue(v->value() + vertical * v->singleStep());
}

void ReportPreview::scrollToTop() { verticalScrollBar()->setValue(verticalScrollBar()->minimum()); }
void ReportPreview::scrollToBottom() { verticalScrollBar()->setValue(verticalScrollBar()->maximum()); }
bool ReportPreview::atTop() const { return verticalScrollBar()->value() <= verticalScrollBar()->minimum(); }
bool ReportPreview::atBottom() const { return verticalScrollBar()->value() >= verticalScrollBar()->maximum(); }

void ReportPreview::pageUpKey()
{
    if (atTop()) {
        if (page_ > 1) {
            // goToPage() scrolls to the top, so the jump to the bottom has to follow it.
            goToPage(page_ - 1);
            scrollToBottom();
        }
        return;
    }
    // Ten steps of the 20 pixels set in the constructor move the page by 200.
    scrollSteps(0, -10);
}

void ReportPreview::pageDownKey()
{
    // A page that fits the view is at its top and bottom at once, so each press of a page key
    // turns the page. On the last page nothing happens.
    if (atBottom()) {
        if (page_ < pageCount()) {
            goToPage(page_ + 1);
            scrollToTop();
        }
        return;
    }
    scrollSteps(0, 10);
}

bool ReportPreview::print(const QString& printerName, QString* error)
{
    return printDocument(doc_, printerName, error);
}

} // namespace plat::report
