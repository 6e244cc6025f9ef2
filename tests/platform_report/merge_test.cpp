// Joining PDF files: pages in order; a bad input fails clearly and writes nothing.
#include <gtest/gtest.h>

#include <QFile>

#include "Support.h"
#include "platform/report/Output.h"
#include "platform/report/PdfMerge.h"

using namespace plat::report;

namespace {

// A PDF of `pages` pages whose texts are "<tag> page N".
QString makePdf(const QString& path, const QString& tag, int pages)
{
    MemoryDataSource d({"T"}, {});
    for (int i = 1; i <= pages; ++i) d.addRow({QStringLiteral("%1 page %2").arg(tag).arg(i)});
    Report r;
    r.data = &d;
    Band& b = r.addBand(BandKind::Detail, 10);
    // Gives each row its own page, so the number of rows is the number of pages. The last row adds
    // no blank page after it, as the count below confirms.
    b.newPageAfter = true;
    Printable p;
    p.kind = ItemKind::DataText;
    p.field = "T";
    p.rect = QRectF(0, 0, 100, 10);
    b.add(p);
    const Document doc = r.render();
    // EXPECT rather than ASSERT, because ASSERT macros only compile in functions that return void.
    EXPECT_EQ(doc.pageCount(), pages);
    EXPECT_TRUE(writePdf(doc, path));
    // The path is handed back so that a call can stand directly in a list of inputs.
    return path;
}

TEST(PdfMerge, ThreeFilesGiveTheirPagesInOrder)
{
    report_test::app();
    QTemporaryDir dir;
    // The names are out of alphabetical order, so the result shows that the pages follow the list
    // and not the file names. One name holds a space, which the merge must cope with.
    const QStringList in = {makePdf(dir.filePath("b.pdf"), "Bravo", 2), makePdf(dir.filePath("a.pdf"), "Alfa", 1),
                            makePdf(dir.filePath("c d.pdf"), "Charlie", 3)};
    const QString out = dir.filePath("merged.pdf");
    QString error;
    ASSERT_TRUE(mergePdfs(in, out, &error)) << error.toStdString();
    ASSERT_EQ(pdfPageCount(out), 6);
    const QStringList expected = {"Bravo page 1", "Bravo page 2", "Alfa page 1", "Charlie page 1", "Charlie page 2",
                                  "Charlie page 3"};
    // PDF pages count from 1 and the list from 0. trimmed() removes the line end and form feed
    // that pdftotext puts after the text.
    for (int p = 1; p <= 6; ++p) EXPECT_EQ(report_test::pdfText(out, p).trimmed(), expected[p - 1]) << p;
}

TEST(PdfMerge, TheSameFileTwiceRepeatsItsPages)
{
    report_test::app();
    QTemporaryDir dir;
    const QString a = makePdf(dir.filePath("a.pdf"), "Alfa", 2);
    ASSERT_TRUE(mergePdfs({a, a}, dir.filePath("out.pdf")));
    EXPECT_EQ(pdfPageCount(dir.filePath("out.pdf")), 4);
    // Page 3 is the first page of the second copy, after the two pages of the first.
    EXPECT_EQ(report_test::pdfText(dir.filePath("out.pdf"), 3).trimmed(), "Alfa page 1");
}

// One unusable input and a word its error message must contain. When exists is false no file is
// created and the other content fields are not used.
struct BadInput {
    const char* name;
    QByteArray content;
    bool exists;
    int keepBytes;        // > 0: the start of a real PDF instead of `content`
    const char* mentions;
};

class PdfMergeErrors : public ::testing::TestWithParam<BadInput> {};

TEST_P(PdfMergeErrors, NameTheBadInputAndLeaveNoOutput)
{
    report_test::app();
    const BadInput& c = GetParam();
    QTemporaryDir dir;
    // The bad file will stand between two uses of this good one, so the merge meets the error with
    // a usable input already before it.
    const QString good = makePdf(dir.filePath("good.pdf"), "Good", 1);
    const QString bad = dir.filePath("bad input.pdf");
    if (c.exists) {
        QByteArray bytes = c.content;
        if (c.keepBytes > 0) {
            QFile whole(makePdf(dir.filePath("whole.pdf"), "W", 2));
            ASSERT_TRUE(whole.open(QIODevice::ReadOnly));
            // The first bytes keep the start of a PDF but lose the cross-reference data at its
            // end. left() returns everything when the file is shorter, so the whole PDF must
            // exceed keepBytes for the case to mean anything.
            bytes = whole.readAll().left(c.keepBytes);
        }
        // Opening for writing creates the file even when there are no bytes to write, which gives
        // the empty-file case. The QFile closes at the end of this block, so the content is on
        // disk before the merge reads it.
        QFile f(bad);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    const QString out = dir.filePath("out.pdf");
    QString error;
    EXPECT_FALSE(mergePdfs({good, bad, good}, out, &error));
    EXPECT_TRUE(error.contains(bad)) << error.toStdString();
    EXPECT_TRUE(error.contains(QString::fromUtf8(c.mentions))) << error.toStdString();
    // A failed merge must not leave a partial file that a caller could take for the result.
    EXPECT_FALSE(QFile::exists(out));
}

// "Missing" and "EmptyFile" differ only in whether the file exists, and that alone changes the
// expected message from not found to invalid.
INSTANTIATE_TEST_SUITE_P(
    Inputs, PdfMergeErrors,
    ::testing::Values(BadInput{"Missing", {}, false, 0, "não encontrado"},
                      BadInput{"EmptyFile", {}, true, 0, "inválido"},
                      BadInput{"NotAPdf", QByteArray("this is a text file\n"), true, 0, "inválido"},
                      BadInput{"Truncated", {}, true, 600, "inválido"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PdfMerge, NoInputsIsAnError)
{
    QString error;
    EXPECT_FALSE(mergePdfs({}, "/nonexistent/out.pdf", &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
