#pragma once
// The report viewer: shows one page of a laid-out document at a zoom, pages through it, scrolls
// by increments and prints it. Screens put their own tool bar around it.
#include <QScrollArea>
#include <QString>
#include <QStringList>

#include "platform/report/Report.h"

class QLabel;

namespace plat::report {

class ReportPreview : public QScrollArea {
    Q_OBJECT
public:
    enum class ZoomMode { PageWidth, WholePage, Percent };

    explicit ReportPreview(QWidget* parent = nullptr);

    void setDocument(Document doc);
    const Document& document() const { return doc_; }
    int pageCount() const { return doc_.pageCount(); }
    int currentPage() const { return page_; }    // 1-based; 0 without pages

    void firstPage();
    void previousPage();
    void nextPage();
    void lastPage();
    // Goes to a page; false (and no change) for a page outside the document.
    bool goToPage(int page);

    // Zoom: the page's width fits the view, the whole page fits it, or a percentage of the
    // page's real size on the screen (100 = life size).
    void setZoom(ZoomMode mode, int percent = 100);
    ZoomMode zoomMode() const { return mode_; }
    // The percentage of life size shown now (for the fitting modes, the one they came to).
    double zoomPercent() const;
    double pixelsPerMm() const { return scale_; }
    // The choices a zoom list offers, in order, and choosing one by its text.
    static QStringList zoomChoices();
    bool setZoomChoice(const QString& choice);

    QString statusText() const { return status_; }

    // Scrolling by increments of the scroll bars; the page keys cross to the neighbouring page
    // at the top or bottom of the page.
    void scrollSteps(int horizontal, int vertical);
    void scrollToTop();
    void scrollToBottom();
    bool atTop() const;
    bool atBottom() const;
    void pageUpKey();     // 10 increments up; at the top, the previous page from its bottom
    void pageDownKey();   // 10 increments down; at the bottom, the next page from its top

    // Prints the whole document (default printer when the name is empty).
    bool print(const QString& printerName = {}, QString* error = nullptr);

    // The picture of the page being shown.
    QImage shownImage() const { return image_; }

signals:
    void pageChanged(int page);
    void statusChanged(const QString& text);
    void zoomChanged(double percent);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    void refresh();
    void setStatus();
    double screenPixelsPerMm() const;

    Document doc_;
    int page_ = 0;
    ZoomMode mode_ = ZoomMode::PageWidth;
    int percent_ = 100;
    double scale_ = 1;
    QImage image_;
    QLabel* view_ = nullptr;
    QString status_;
    bool refreshing_ = false;
};

} // namespace plat::report
