// The preview widget offscreen: paging, zoom modes, status text, scrolling across pages.
#include <gtest/gtest.h>

#include <QScrollBar>

#include "Support.h"
#include "platform/report/Preview.h"

using namespace plat::report;

namespace {

Document threePages()
{
    MemoryDataSource d({"T"}, {{"primeira"}, {"segunda"}, {"terceira"}});
    Report r;
    r.data = &d;
    // The lambda is called on the spot, so the item can be filled in and added in one expression.
    r.addBand(BandKind::PageHeader, 15).add([] {
        Printable p;
        p.text = "Prévia";
        p.rect = QRectF(0, 0, 190, 12);
        p.font = Font{"DejaVu Sans", 20, true};
        return p;
    }());
    Band& b = r.addBand(BandKind::Detail, 20);
    // One page per row. The pages differ only in the row's text, which is enough to make their
    // images unequal in the navigation test.
    b.newPageAfter = true;
    Printable t;
    t.kind = ItemKind::DataText;
    t.field = "T";
    t.rect = QRectF(0, 0, 190, 20);
    t.font.pointSize = 16;
    b.add(t);
    Printable box;
    box.kind = ItemKind::Rectangle;
    // The box reaches far below its 20 mm band: it ends 230 mm under the band's top, which with
    // the 15 mm header is 245 of the 277 mm available.
    box.rect = QRectF(0, 30, 190, 200);
    box.background = QColor(230, 230, 250);
    b.add(box);
    return r.render();
}

class Preview : public ::testing::Test {
protected:
    void SetUp() override
    {
        report_test::app();
        // A widget needs the application object to exist, so it is held by pointer and created
        // only after app().
        view = std::make_unique<ReportPreview>();
        view->resize(800, 600);
        view->show();
        // Delivers the show and resize events, so the viewport has its real size when the document
        // is set.
        QApplication::processEvents();
        view->setDocument(threePages());
        QApplication::processEvents();
    }
    std::unique_ptr<ReportPreview> view;
};

TEST_F(Preview, NavigationMovesBetweenPagesAndStopsAtTheEnds)
{
    int changes = 0;
    // Connected after SetUp has loaded the document, so only the moves below are counted.
    QObject::connect(view.get(), &ReportPreview::pageChanged, [&](int) { ++changes; });
    ASSERT_EQ(view->pageCount(), 3);
    EXPECT_EQ(view->currentPage(), 1);
    const QImage first = view->shownImage();
    struct Step { std::function<void()> act; int page; };
    // Of the eight steps four change the page: 1 to 2, 2 to 3, 3 to 2 and 2 to 1. Requests past
    // either end, or for page 0 or 4, leave it where it is.
    const std::vector<Step> steps = {
        {[&] { view->previousPage(); }, 1}, {[&] { view->nextPage(); }, 2}, {[&] { view->lastPage(); }, 3},
        {[&] { view->nextPage(); }, 3},     {[&] { view->goToPage(0); }, 3}, {[&] { view->goToPage(4); }, 3},
        {[&] { view->goToPage(2); }, 2},    {[&] { view->firstPage(); }, 1}};
    for (size_t i = 0; i < steps.size(); ++i) {
        steps[i].act();
        EXPECT_EQ(view->currentPage(), steps[i].page) << "step " << i;
        // Only the start is compared, because the status text goes on with the zoom.
        EXPECT_EQ(view->statusText().left(QStringLiteral("Página %1 de 3").arg(steps[i].page).size()),
                  QStringLiteral("Página %1 de 3").arg(steps[i].page));
    }
    EXPECT_EQ(changes, 4);   // only real changes are signalled
    EXPECT_EQ(view->shownImage(), first);
    view->nextPage();
    EXPECT_NE(view->shownImage(), first);   // another page is shown
}

TEST_F(Preview, ZoomModesSetTheScale)
{
    // Pixels per millimetre at 100 %. At 96 dpi that is 3.78, which makes a 210 mm page about 794
    // pixels wide.
    const double life = view->logicalDpiX() / 25.4;
    const int vw = view->viewport()->width();
    const int vh = view->viewport()->height();

    view->setZoom(ReportPreview::ZoomMode::PageWidth);
    QApplication::processEvents();
    // The viewport is measured again here, since a scroll bar appearing takes width from it. The
    // page leaves 8 pixels free in all, and 2 are allowed for rounding.
    EXPECT_NEAR(view->shownImage().width(), view->viewport()->width() - 8, 2.0);
    EXPECT_GT(view->shownImage().height(), view->viewport()->height());   // taller than the view: it scrolls
    EXPECT_GT(view->verticalScrollBar()->maximum(), 0);

    view->setZoom(ReportPreview::ZoomMode::WholePage);
    QApplication::processEvents();
    EXPECT_LE(view->shownImage().height(), vh);
    EXPECT_LE(view->shownImage().width(), vw);
    EXPECT_NEAR(view->shownImage().height(), view->viewport()->height() - 8, 2.0);

    struct Case { const char* choice; double percent; };
    for (const Case c : {Case{"Tamanho Normal", 100}, Case{"10%", 10}, Case{"50%", 50}, Case{"150%", 150},
                         Case{"75 %", 75}}) {
        // A choice may be a named size or a percentage, with or without a blank before the sign.
        // Both kinds end in Percent mode, and the scale must match in the pixels per millimetre,
        // the image and the status text.
        ASSERT_TRUE(view->setZoomChoice(QString::fromUtf8(c.choice))) << c.choice;
        EXPECT_EQ(view->zoomMode(), ReportPreview::ZoomMode::Percent);
        EXPECT_NEAR(view->pixelsPerMm(), life * c.percent / 100, 0.01) << c.choice;
        EXPECT_NEAR(view->shownImage().width(), 210 * life * c.percent / 100, 2.0) << c.choice;
        EXPECT_TRUE(view->statusText().endsWith(QStringLiteral("Zoom %1%").arg(c.percent))) << view->statusText().toStdString();
    }
    // Empty text, no number, a negative value and an unknown name are each refused with false.
    for (const char* bad : {"", "x%", "-5%", "Grande"}) EXPECT_FALSE(view->setZoomChoice(bad)) << bad;
    EXPECT_EQ(ReportPreview::zoomChoices().size(), 9);
}

TEST_F(Preview, PageKeysScrollByTenIncrementsAndCrossPagesAtTheEdges)
{
    view->setZoom(ReportPreview::ZoomMode::Percent, 150);
    QScrollBar* v = view->verticalScrollBar();
    const int step = v->singleStep();
    // Without room for more than ten steps the first key press would stop at the bottom, and the
    // exact values below would not hold.
    ASSERT_GT(v->maximum(), 10 * step);
    view->pageDownKey();
    EXPECT_EQ(v->value(), 10 * step);
    EXPECT_EQ(view->currentPage(), 1);
    // The arguments are horizontal and vertical steps; a negative one scrolls back.
    view->scrollSteps(0, -1);
    EXPECT_EQ(v->value(), 9 * step);
    view->scrollToBottom();
    EXPECT_TRUE(view->atBottom());
    view->pageDownKey();   // at the bottom: next page, from its top
    EXPECT_EQ(view->currentPage(), 2);
    EXPECT_TRUE(view->atTop());
    view->pageUpKey();     // at the top: previous page, at its bottom
    EXPECT_EQ(view->currentPage(), 1);
    EXPECT_TRUE(view->atBottom());
    view->firstPage();
    // A page key leaves the page only from its edge, so the view has to be at the top for the next
    // key to try going before page 1.
    view->scrollToTop();
    view->pageUpKey();     // nothing before page 1
    EXPECT_EQ(view->currentPage(), 1);
    view->lastPage();
    view->scrollToBottom();
    view->pageDownKey();   // nothing after the last page
    EXPECT_EQ(view->currentPage(), 3);
    const int h = view->horizontalScrollBar()->value();
    view->scrollSteps(1, 0);
    EXPECT_EQ(view->horizontalScrollBar()->value(), h + view->horizontalScrollBar()->singleStep());
}

TEST_F(Preview, ScreenshotAtPageWidth)
{
    view->setZoom(ReportPreview::ZoomMode::PageWidth);
    QApplication::processEvents();
    const QImage shot = view->grab().toImage();
    ASSERT_FALSE(shot.isNull());
    EXPECT_EQ(shot.size(), view->size());
    // The page's white fills the view's width: the shot's middle row is mostly page.
    int white = 0;
    // Counts the white pixels along y = 5, each comparison adding 0 or 1. In the 800 pixel wide
    // view more than 640 must be white.
    for (int x = 0; x < shot.width(); ++x) white += shot.pixelColor(x, 5) == QColor(Qt::white);
    EXPECT_GT(white, shot.width() * 8 / 10);
    // The picture is kept only when a reference path is given; otherwise nothing is written.
    if (const QString ref = report_test::referencePath("preview-page-width.png"); !ref.isEmpty()) shot.save(ref);
}

TEST(PreviewEmpty, ADocumentWithoutPagesShowsNoPage)
{
    report_test::app();
    ReportPreview view;
    view.setDocument(Document{});
    // Pages count from 1, so 0 stands for no page, and neither goToPage nor nextPage can leave
    // that state.
    EXPECT_EQ(view.currentPage(), 0);
    EXPECT_FALSE(view.goToPage(1));
    view.nextPage();
    EXPECT_EQ(view.currentPage(), 0);
    EXPECT_EQ(view.statusText(), "Nenhuma página");
}

} // namespace
