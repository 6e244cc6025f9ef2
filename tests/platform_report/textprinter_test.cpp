// Text-mode printing: text at row/column positions, pages, encodings, file and queue output.
#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "platform/core/Files.h"
#include "platform/report/TextPrinter.h"

using plat::report::TextPrinter;

namespace {

// Rows and columns count from 1, and written is the result put must return.
struct PutCase {
    const char* name;
    int row, column;
    const char* text;
    bool written;
    const char* line;   // the row afterwards ("" when nothing lands there)
};

class TextPut : public ::testing::TestWithParam<PutCase> {};

TEST_P(TextPut, PlacesOrCutsOrIgnores)
{
    const PutCase& c = GetParam();
    // Ten columns by five rows, so that the cases reach each edge with short texts.
    TextPrinter p(10, 5);
    EXPECT_EQ(p.put(c.row, c.column, QString::fromUtf8(c.text)), c.written);
    const QStringList lines = p.pageLines(1);
    // Row 0 and row 6 are moved to the nearest real row, to show that a refused text did not land
    // there. The list can be shorter than the page, so a row beyond its end counts as empty.
    const int r = std::clamp(c.row, 1, 5);
    EXPECT_EQ(r <= lines.size() ? lines[r - 1] : QString(), QString::fromUtf8(c.line));
}

// Text past the last column is cut, and put still returns true: from column 8 of 10 only abc fits.
// Cells hold characters and not UTF-8 bytes, so "Guia nº 5" fills the nine cells from column 2.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextPut,
    ::testing::Values(PutCase{"Start", 1, 1, "abc", true, "abc"}, PutCase{"Column", 2, 4, "abc", true, "   abc"},
                      PutCase{"CutAtTheLastColumn", 1, 8, "abcdef", true, "       abc"},
                      PutCase{"LastCell", 5, 10, "xy", true, "         x"},
                      PutCase{"ControlCharactersBecomeBlanks", 1, 1, "a\nb\fc", true, "a b c"},
                      PutCase{"RowZero", 0, 1, "abc", false, ""}, PutCase{"RowPastPage", 6, 1, "abc", false, ""},
                      PutCase{"ColumnZero", 1, 0, "abc", false, ""}, PutCase{"ColumnPastLine", 1, 11, "abc", false, ""},
                      PutCase{"AccentsKept", 3, 2, "Guia nº 5 – ação", true, " Guia nº 5"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextPrinter, LaterTextOverwritesAndPagesEndWithAFormFeed)
{
    TextPrinter p(20, 4);
    p.put(1, 1, "AAAAAAAAAA");
    // Replaces only columns 4 and 5; the letters on both sides stay, which gives AAAbbAAAAA.
    p.put(1, 4, "bb");
    p.put(3, 2, "x");
    p.newPage();
    p.put(2, 1, "page 2");
    EXPECT_EQ(p.pageCount(), 2);
    // With form feeds the blank rows at the foot of a page are left out, and the last page ends
    // with one too.
    EXPECT_EQ(p.text(), "AAAbbAAAAA\r\n\r\n x\r\n\f\r\npage 2\r\n\f");
    // The setting acts on output, not on stored pages. Each page now has exactly four line ends,
    // one for each row.
    p.setFormFeed(false);   // blank rows fill the page instead
    EXPECT_EQ(p.text(), "AAAbbAAAAA\r\n\r\n x\r\n\r\n\r\npage 2\r\n\r\n\r\n");
}

struct EncodingCase {
    TextPrinter::Encoding encoding;
    QByteArray bytes;
};

class TextEncoding : public ::testing::TestWithParam<EncodingCase> {};

TEST_P(TextEncoding, BytesForThePrinter)
{
    TextPrinter p(20, 1);
    // These control bytes go out ahead of the first page as they are, whatever the encoding.
    p.setPrologue(QByteArray("\x1b\x0f", 2));
    p.put(1, 1, QString::fromUtf8("Ação €5"));
    EXPECT_EQ(p.bytes(GetParam().encoding), QByteArray("\x1b\x0f", 2) + GetParam().bytes + "\r\n\f");
}

// The euro sign has no place in Latin-1 or ASCII and becomes a question mark, while ASCII also
// reduces ç and ã to plain letters. The UTF-8 literal is split before the 5 because C++ would read
// that digit as part of the hex escape.
INSTANTIATE_TEST_SUITE_P(Encodings, TextEncoding,
                         ::testing::Values(EncodingCase{TextPrinter::Encoding::Latin1, QByteArray("A\xe7\xe3o ?5")},
                                           EncodingCase{TextPrinter::Encoding::Utf8, QByteArray("A\xc3\xa7\xc3\xa3o \xe2\x82\xac" "5")},
                                           EncodingCase{TextPrinter::Encoding::Ascii, QByteArray("Acao ?5")}),
                         [](const auto& info) {
                             switch (info.param.encoding) {
                             case TextPrinter::Encoding::Latin1: return std::string("Latin1");
                             case TextPrinter::Encoding::Utf8: return std::string("Utf8");
                             default: return std::string("Ascii");
                             }
                         });

TEST(TextPrinter, FileAndQueueOutput)
{
    TextPrinter p(10, 2);
    p.put(1, 1, "guia");
    QTemporaryDir dir;
    p.writeToFile(dir.filePath("guia.prn"));
    EXPECT_EQ(plat::files::readFileToBlob(dir.filePath("guia.prn")), QByteArray("guia\r\n\f"));

    QStringList call;
    // Stands in for starting a program and records the command line, so no real queue is needed.
    plat::files::setLauncher([&](const QString& program, const QStringList& args) {
        call = QStringList{program} + args;
        return true;
    });
    QString error;
    // An empty queue name is refused with a message.
    EXPECT_FALSE(p.sendToQueue("", TextPrinter::Encoding::Latin1, &error));
    EXPECT_FALSE(error.isEmpty());
    ASSERT_TRUE(p.sendToQueue("matricial", TextPrinter::Encoding::Latin1, &error)) << error.toStdString();
    // The launcher refers to the local call, so it must be removed before this test returns.
    plat::files::setLauncher({});
    // The program and five arguments, the last of which is the file to print; raw makes lp pass
    // the bytes on unfiltered.
    ASSERT_EQ(call.size(), 6);
    EXPECT_EQ(call.mid(0, 5), QStringList({"lp", "-d", "matricial", "-o", "raw"}));
    EXPECT_EQ(plat::files::readFileToBlob(call[5]), QByteArray("guia\r\n\f"));
    // The file outlives sendToQueue, so the test deletes it.
    QFile::remove(call[5]);
}

} // namespace
