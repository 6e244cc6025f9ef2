// PDF and printer output: page size and orientation, the printer path, and what is refused.
#include <gtest/gtest.h>

#include <QFile>
#include <QPrinter>

#include "Support.h"
#include "platform/report/Output.h"
#include "platform/report/PdfMerge.h"

using namespace plat::report;

namespace {

// Gives a document of n pages, where page i carries only the text "linha i", so a page read back
// identifies itself. The report and its rows end with this function, so the Document returned has
// to stand without them.
Document pages(int n, Orientation o)
{
    MemoryDataSource d({"T"}, {});
    for (int i = 1; i <= n; ++i) d.addRow({QStringLiteral("linha %1").arg(i)});
    Report r;
    r.orientation = o;
    r.data = &d;
    Band& b = r.addBand(BandKind::Detail, 10);
    b.newPageAfter = true;
    Printable p;
    p.kind = ItemKind::DataText;
    p.field = "T";
    p.rect = QRectF(0, 0, 100, 10);
    b.add(p);
    return r.render();
}

// An orientation and the size pdfinfo reports for it. A4 is 210 x 297 mm; at 72 points to 25.4 mm
// that is 595 x 842 points, with the two swapped in landscape.
struct SizeCase {
    Orientation orientation;
    const char* pdfinfoSize;
};

class PdfPageSize : public ::testing::TestWithParam<SizeCase> {};

TEST_P(PdfPageSize, FollowsTheReportsOrientation)
{
    report_test::app();
    QTemporaryDir dir;
    const QString pdf = dir.filePath("o.pdf");
    ASSERT_TRUE(writePdf(pages(2, GetParam().orientation), pdf));
    // Given a page range, pdfinfo prints one size line per page, so the text must occur twice: the
    // second page has to follow the orientation as well.
    const QString info = report_test::run("pdfinfo", {"-f", "1", "-l", "2", pdf});
    EXPECT_EQ(info.count(QString::fromUtf8(GetParam().pdfinfoSize)), 2) << info.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Orientations, PdfPageSize,
                         ::testing::Values(SizeCase{Orientation::Portrait, "595 x 842 pts (A4)"},
                                           SizeCase{Orientation::Landscape, "842 x 595 pts (A4)"}),
                         [](const auto& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names and needs each to be unique.
                             return std::string(info.param.orientation == Orientation::Portrait ? "Portrait" : "Landscape");
                         });

TEST(Output, ADocumentWithoutPagesWritesNoFile)
{
    QTemporaryDir dir;
    const QString pdf = dir.filePath("vazio.pdf");
    QString error;
    // Having nothing to write counts as a failure with a message, so a caller with a possibly
    // empty report must be ready for false.
    EXPECT_FALSE(writePdf(Document{}, pdf, &error));
    EXPECT_FALSE(error.isEmpty());
    EXPECT_FALSE(QFile::exists(pdf));
}

TEST(Output, AnUnwritablePathFailsWithTheReason)
{
    report_test::app();
    QString error;
    // The document has a page, so the refusal of empty documents cannot be what fails here; the
    // folder is.
    EXPECT_FALSE(writePdf(pages(1, Orientation::Portrait), "/nonexistent-folder/x.pdf", &error));
    EXPECT_TRUE(error.contains("/nonexistent-folder/x.pdf")) << error.toStdString();
}

TEST(Output, PrinterPathPrintsEveryPage)
{
    report_test::app();
    QTemporaryDir dir;
    QPrinter printer(QPrinter::HighResolution);
    // Printing to a PDF file runs the QPrinter overload without needing a device.
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(dir.filePath("printed.pdf"));
    QString error;
    ASSERT_TRUE(printDocument(pages(3, Orientation::Landscape), printer, &error)) << error.toStdString();
    // The file is read right after the call, so printDocument has to finish the job before it
    // returns.
    EXPECT_EQ(pdfPageCount(dir.filePath("printed.pdf")), 3);
    EXPECT_EQ(report_test::pdfText(dir.filePath("printed.pdf"), 3).trimmed(), "linha 3");
    // A new QPrinter is portrait, so printDocument changes the caller's printer to match the
    // document, and that setting remains afterwards.
    EXPECT_EQ(printer.pageLayout().orientation(), QPageLayout::Landscape);
}

TEST(Output, AnUnknownPrinterNameIsAnError)
{
    report_test::app();
    QString error;
    // This overload looks the printer up by name. An unknown name is reported and does not fall
    // back to another printer.
    EXPECT_FALSE(printDocument(pages(1, Orientation::Portrait), QStringLiteral("Impressora-Que-Nao-Existe"), &error));
    EXPECT_TRUE(error.contains("Impressora-Que-Nao-Existe")) << error.toStdString();
}

} // namespace
