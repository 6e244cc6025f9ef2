// Layout of band reports: pages, empty data, groups, events, sub-details, copies, system data.
#include <gtest/gtest.h>

#include <algorithm>

#include <QBuffer>

#include "Support.h"
#include "platform/report/Report.h"

using namespace plat::report;

namespace {

// Every render uses this fixed moment, so printed dates and times are the same on each run.
// One-digit day, month and hour values show the zero padding, as in 09/03/2026 08:05:07.
const QDateTime kWhen(QDate(2026, 3, 9), QTime(8, 5, 7));

// Sets no kind and so relies on Printable's default to print the text as it stands. The rectangle
// is in millimetres from the band's corner, not the page's.
Printable label(const QString& text, QRectF rect = QRectF(0, 0, 40, 5))
{
    Printable p;
    p.text = text;
    p.rect = rect;
    return p;
}

// The text stays empty here; what prints is the field's value in the current row, put through the
// format.
Printable dataText(const QString& field, const QString& format = {}, QRectF rect = QRectF(0, 0, 40, 5))
{
    Printable p;
    p.kind = ItemKind::DataText;
    p.field = field;
    p.format = format;
    p.rect = rect;
    return p;
}

// The pattern travels in the text member. The value replaces %1 in it, or follows the pattern when
// there is no %1. The box starts at 100 mm, clear of the 40 mm wide label that shares the page
// header in the copies test.
Printable sysData(SystemValue v, const QString& pattern = {}, const QString& format = {})
{
    Printable p;
    p.kind = ItemKind::SystemData;
    p.system = v;
    p.text = pattern;
    p.format = format;
    p.rect = QRectF(100, 0, 60, 5);
    return p;
}

// Rows hold 1 to n in order, so the text of a printed row is also its record number, which the
// paging tests use to tell which rows landed on a page.
MemoryDataSource numbers(int n)
{
    MemoryDataSource d({"N"}, {});
    for (int i = 1; i <= n; ++i) d.addRow({i});
    return d;
}

// A report with a header, a 10 mm detail of field N and a footer with the page number.
Report simple(DataSource* data, double detailHeight = 10)
{
    // The report keeps only the pointer, so the source must outlive each render of the returned
    // report. Null is allowed and means a report without data.
    Report r;
    r.data = data;
    r.addBand(BandKind::PageHeader, 10, "H").add(label("Cabeçalho"));
    r.addBand(BandKind::Detail, detailHeight, "D").add(dataText("N"));
    r.addBand(BandKind::PageFooter, 10, "F").add(sysData(SystemValue::PageOfCount, "Página %1"));
    return r;
}

// Heights are in millimetres, and pages is the page count expected for that many rows.
struct PagingCase {
    int rows;
    double detail;
    int pages;
};

class Paging : public ::testing::TestWithParam<PagingCase> {};

// Content: 297 - 20 margins - 10 header - 10 footer = 257 mm.
TEST_P(Paging, DetailsBreakWhenTheNextBandWouldCoverTheFooter)
{
    // With 257 mm of content, 10 mm details fit 25 to a page: 25 rows give one page, 26 and 50
    // give two, 51 give three.
    const PagingCase& c = GetParam();
    MemoryDataSource d = numbers(c.rows);
    Report r = simple(&d, c.detail);
    const Document doc = r.render(kWhen);
    // Has to stop the test on a mismatch, as the loop below checks each footer against the
    // expected count.
    ASSERT_EQ(doc.pageCount(), c.pages);
    int printed = 0;
    for (int p = 0; p < doc.pageCount(); ++p) {
        const QStringList t = doc.texts(p);
        // Texts come in print order, so the page header is the first entry and the page footer the
        // last.
        EXPECT_EQ(t.front(), "Cabeçalho");
        EXPECT_EQ(t.back(), QStringLiteral("Página %1 de %2").arg(p + 1).arg(c.pages));
        // Takes off the header and the footer text; the rest are detail rows. Added up over the
        // pages they must give the row count, which shows that no row is lost or printed twice at
        // a break.
        printed += int(t.size()) - 2;
        for (const PageItem& i : doc.pages[size_t(p)].items)
            if (i.kind == ItemKind::DataText) {
                // The footer's top edge is at 277 mm, and the small slack absorbs rounding. The
                // field is 5 mm high at the top of its band, so it ends at 25 mm even in the case
                // where the band is taller than the page.
                EXPECT_LE(i.rect.bottom(), 297 - 10 - 10 + 1e-9);
            }
    }
    EXPECT_EQ(printed, c.rows);
}

INSTANTIATE_TEST_SUITE_P(Rows, Paging,
                         ::testing::Values(PagingCase{1, 10, 1}, PagingCase{25, 10, 1}, PagingCase{26, 10, 2},
                                           PagingCase{50, 10, 2}, PagingCase{51, 10, 3},
                                           PagingCase{2, 257, 2},       // one band fills a page exactly
                                           PagingCase{2, 300, 2}),      // taller than a page: one a page
                         [](const auto& info) {
                             // Gtest allows only letters, digits and underscores in these names
                             // and needs them unique, hence names such as Rows26Detail10Pages2.
                             // The height is cut to a whole number to keep a decimal point out.
                             return "Rows" + std::to_string(info.param.rows) + "Detail" +
                                    std::to_string(int(info.param.detail)) + "Pages" + std::to_string(info.param.pages);
                         });

TEST(Report, EmptyDataPrintsNothingOrAnEmptyPageAsTheReportSays)
{
    MemoryDataSource empty({"N"}, {});
    // The default setting gives a document with no pages at all when the source has no rows, not
    // even a header.
    Report r = simple(&empty);
    EXPECT_EQ(r.render(kWhen).pageCount(), 0);
    // The same report renders again with the new setting. The page then carries header and footer,
    // but no detail, so no blank row text shows up between them.
    r.emptyData = EmptyData::PrintEmptyPage;
    const Document doc = r.render(kWhen);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.texts(0), QStringList({"Cabeçalho", "Página 1 de 1"}));
}

TEST(Report, WithoutDataTheDetailPrintsOnce)
{
    // A null source is not the same as a source without rows: here the detail still prints once.
    Report r = simple(nullptr);
    // The band also holds the field N, which has no source to read. The expected list has no entry
    // for it, so a printable without text adds nothing to texts().
    r.band("D")->add(label("linha", QRectF(50, 0, 20, 5)));
    const Document doc = r.render(kWhen);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.texts(0), QStringList({"Cabeçalho", "linha", "Página 1 de 1"}));
}

TEST(Report, FirstPageHeaderAndLastPageFooterOptions)
{
    // Thirty rows of 10 mm need two pages whether a page has room for 25 or for 26 of them, so the
    // count does not hinge on the space a missing header or footer frees.
    MemoryDataSource d = numbers(30);
    Report r = simple(&d);
    r.firstPageHeader = false;
    r.lastPageFooter = false;
    const Document doc = r.render(kWhen);
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.texts(0).front(), "1");             // no header on page 1
    EXPECT_EQ(doc.texts(0).back(), "Página 1 de 2");
    EXPECT_EQ(doc.texts(1).front(), "Cabeçalho");
    EXPECT_EQ(doc.texts(1).back(), "30");             // no footer on the last page
}

TEST(Report, TitleBandOnlyOnTheFirstPageAndSummaryAtTheEnd)
{
    MemoryDataSource d = numbers(30);
    Report r = simple(&d);
    // Both bands are added after the detail and the page footer. Their kind decides where they
    // print, not the order of the addBand calls.
    r.addBand(BandKind::Title, 10, "T").add(label("Título"));
    r.addBand(BandKind::Summary, 10, "S").add(label("Fim"));
    const Document doc = r.render(kWhen);
    // The title takes 10 mm of page one, which leaves 247 mm or 24 rows; the other 6 rows and the
    // summary go to page two.
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.texts(0).mid(0, 2), QStringList({"Cabeçalho", "Título"}));
    EXPECT_FALSE(doc.texts(1).contains("Título"));
    // The page footer is the last text, so the summary is the one before it.
    EXPECT_EQ(doc.texts(1).at(doc.texts(1).size() - 2), "Fim");
}

// A band aligned to the bottom prints right over the page footer, on the next page's foot when
// the rows before it leave no room.
TEST(Report, BandAlignedToTheBottomPrintsAtTheFootOfThePage)
{
    // Three rows leave plenty of room on the first page. Twenty-five rows use 250 of the 257 mm,
    // and the 7 mm left cannot take a 20 mm band, so it moves to the page with index 1.
    for (const auto& [rows, page] : {std::pair{3, 0}, std::pair{25, 1}}) {
        MemoryDataSource d = numbers(rows);
        Report r = simple(&d);
        Band& s = r.addBand(BandKind::Summary, 20, "S");
        s.alignToBottom = true;
        s.add(label("Rodapé do boleto"));
        const Document doc = r.render(kWhen);
        ASSERT_EQ(doc.pageCount(), page + 1) << rows;
        const auto& items = doc.pages[size_t(page)].items;
        // Looked up by its text, because the index among the items depends on how many rows share
        // the page.
        const auto it = std::find_if(items.begin(), items.end(), [](const PageItem& i) { return i.text == "Rodapé do boleto"; });
        ASSERT_NE(it, items.end()) << rows;
        EXPECT_DOUBLE_EQ(it->rect.top(), 297 - 10 - 10 - 20) << rows;   // footer top less the band
    }
}

TEST(Report, GroupsBreakOnTheFieldAndFootersShowTheGroupsLastRow)
{
    // Rows of one group stand next to each other, and the groups print in row order without
    // sorting: RS comes after SC.
    MemoryDataSource d({"UF", "CIDADE"}, {{"PR", "Cascavel"}, {"PR", "Toledo"}, {"SC", "Chapecó"}, {"SC", "Seara"},
                                          {"SC", "Xaxim"}, {"RS", "Erechim"}});
    Report r;
    r.data = &d;
    // Each band is filled before the next addBand call, so no Band reference is used after the
    // list of bands has grown.
    Band& gh = r.addBand(BandKind::GroupHeader, 5, "GH");
    gh.groupField = "UF";
    gh.add(dataText("UF"));
    r.addBand(BandKind::Detail, 5, "D").add(dataText("CIDADE"));
    Band& gf = r.addBand(BandKind::GroupFooter, 5, "GF");
    gf.groupField = "UF";
    // A group's end shows only once the next row has another UF, or the data ends. The footer must
    // still print the row before that: Toledo for PR, not Chapecó.
    Printable last = dataText("CIDADE");
    // A data text prints its field, so this text must not turn up in the output.
    last.text = "ignored";
    gf.add(last);
    const Document doc = r.render(kWhen);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.texts(0), QStringList({"PR", "Cascavel", "Toledo", "Toledo", "SC", "Chapecó", "Seara", "Xaxim",
                                         "Xaxim", "RS", "Erechim", "Erechim"}));
}

TEST(Report, FooterAggregatesCoverTheirGroupAndTheSummaryTheWholeReport)
{
    // The null VALOR in the second row separates the two counts: counting the field gives 1 for
    // PR, counting rows gives 2. The average leaves the null out as well, 10 / 1 and not 10 / 2.
    MemoryDataSource d({"UF", "VALOR"}, {{"PR", 10.0}, {"PR", QVariant()}, {"SC", 5.0}, {"SC", 7.5}, {"SC", 2.5}});
    Report r;
    r.data = &d;
    Band& gh = r.addBand(BandKind::GroupHeader, 5);
    gh.groupField = "UF";
    gh.add(dataText("UF"));
    // The same six printables go into the group footer and the summary. Only the kind of band
    // decides which rows they cover.
    auto totals = [](Band& b) {
        const std::pair<Aggregate, const char*> kinds[] = {
            {Aggregate::Sum, "VALOR"}, {Aggregate::Count, "VALOR"}, {Aggregate::Count, ""},
            {Aggregate::Average, "VALOR"}, {Aggregate::Min, "VALOR"}, {Aggregate::Max, "VALOR"}};
        double x = 0;
        for (const auto& [agg, field] : kinds) {
            // Counts get no format and print as plain integers, while the other values print with
            // two decimals and a decimal comma.
            Printable p = dataText(field, agg == Aggregate::Count ? "" : "0.00", QRectF(x, 0, 20, 5));
            p.aggregate = agg;
            b.add(p);
            x += 25;
        }
    };
    // There is no detail band here; the rows still feed the aggregates although only headers,
    // footers and the summary print.
    Band& gf = r.addBand(BandKind::GroupFooter, 5);
    gf.groupField = "UF";
    totals(gf);
    totals(r.addBand(BandKind::Summary, 5));
    // SC adds up to 5 + 7.5 + 2.5 = 15 over 3 rows, average 5. The summary divides 25 by its 4
    // values, not by its 5 rows, and gets 6.25, so it is not an average of the group averages.
    const Document doc = r.render(kWhen);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.texts(0), QStringList({"PR", "10,00", "1", "2", "10,00", "10,00", "10,00",          //
                                         "SC", "15,00", "3", "3", "5,00", "2,50", "7,50",            //
                                         "25,00", "4", "5", "6,25", "2,50", "10,00"}));
}

TEST(Report, GroupFooterCanStartANewPage)
{
    // Group 1 has two rows but still gets one header and one footer, as there is no detail band to
    // print them.
    MemoryDataSource d({"G"}, {{1}, {1}, {2}});
    Report r;
    r.data = &d;
    Band& gh = r.addBand(BandKind::GroupHeader, 5, "GH");
    gh.groupField = "G";
    gh.add(dataText("G"));
    Band& gf = r.addBand(BandKind::GroupFooter, 5, "GF");
    gf.groupField = "G";
    gf.newPageAfter = true;
    gf.add(label("fim do grupo"));
    const Document doc = r.render(kWhen);
    // The break after the last group does not leave an empty page.
    ASSERT_EQ(doc.pageCount(), 2);
    EXPECT_EQ(doc.texts(0), QStringList({"1", "fim do grupo"}));
    EXPECT_EQ(doc.texts(1), QStringList({"2", "fim do grupo"}));
}

TEST(Report, EventsHideMoveAndChangeTextForOnePrintOnly)
{
    MemoryDataSource d = numbers(4);
    Report r;
    r.data = &d;
    Band& det = r.addBand(BandKind::Detail, 5, "D");
    Printable n = dataText("N");
    // The event runs before each print and may change the printable it is given. Row 1 prints as
    // it is, row 2 is hidden, row 3 moves right and row 4 turns into a label. Row 3 showing up at
    // all proves that the change made for row 2 did not stick.
    n.beforePrint = [](Printable& p, const PrintContext& ctx) {
        const int v = ctx.data->value("N").toInt();
        if (v == 2) p.visible = false;
        if (v == 3) p.rect.moveLeft(50);
        // The kind has to change too: as a data text it would go on printing the field and not
        // this text.
        if (v == 4) { p.kind = ItemKind::Label; p.text = "quatro"; }
    };
    det.add(n);
    Band& odd = r.addBand(BandKind::Detail, 5, "Impar");
    odd.add(label("ímpar"));
    // An event on the band hides all of it, here for the even rows 2 and 4.
    odd.beforePrint = [](Band& b, const PrintContext& ctx) { b.visible = ctx.data->value("N").toInt() % 2 == 1; };
    const Document doc = r.render(kWhen);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.texts(0), QStringList({"1", "ímpar", "3", "ímpar", "quatro"}));
    // The moved printable is at 50 mm plus the left margin; the band itself did not change.
    const auto& items = doc.pages[0].items;
    // Without a page header the first band starts at the 10 mm margin. Three bands of 5 mm come
    // before row 3: both bands of row 1 and the detail of row 2, whose only printable is hidden.
    // The odd band hidden for row 2 takes no height, so the text sits at 25 mm.
    auto three = std::find_if(items.begin(), items.end(), [](const PageItem& i) { return i.text == "3"; });
    ASSERT_NE(three, items.end());
    EXPECT_DOUBLE_EQ(three->rect.left(), 60);
    EXPECT_EQ(r.bands[0].items[0].rect.left(), 0);
    // A hidden row still takes its band's height: the odd band of row 3 follows 4 bands down.
    EXPECT_DOUBLE_EQ(three->rect.top(), 10 + 3 * 5);
}

TEST(Report, SubDetailRowsPrintUnderEveryMasterRow)
{
    // The two sources share no key, so nothing filters the items by master row.
    MemoryDataSource master({"ID"}, {{1}, {2}});
    MemoryDataSource items({"ITEM"}, {{"a"}, {"b"}});
    Report r;
    r.data = &master;
    r.addBand(BandKind::Detail, 5).add(dataText("ID"));
    Band& sub = r.addBand(BandKind::SubDetail, 5);
    // A band with its own source runs through all rows of it for each master row. The source has
    // to start again from its first row each time, or master 2 would print without a and b.
    sub.data = &items;
    sub.add(dataText("ITEM", {}, QRectF(10, 0, 20, 5)));
    const Document doc = r.render(kWhen);
    EXPECT_EQ(doc.texts(0), QStringList({"1", "a", "b", "2", "a", "b"}));
}

TEST(Report, SecondCopyRestartsPageNumbers)
{
    MemoryDataSource d = numbers(30);
    Report r = simple(&d);
    // Each copy takes two pages, so the document has four, while the footer counts pages within
    // one copy. Index 2 is the first page of the second copy and reads page 1 of 2.
    r.copies = 2;
    r.firstBand(BandKind::PageHeader)->add(sysData(SystemValue::CopyNumber, "Via %1"));
    const Document doc = r.render(kWhen);
    ASSERT_EQ(doc.pageCount(), 4);
    EXPECT_EQ(doc.texts(2).back(), "Página 1 de 2");
    EXPECT_TRUE(doc.texts(2).contains("Via 2"));
    EXPECT_TRUE(doc.texts(1).contains("Via 1"));
}

// An empty pattern prints the value alone, and an empty format picks the default for that kind of
// value.
struct SystemCase {
    SystemValue value;
    const char* pattern;
    const char* format;
    const char* expected;
};

class SystemData : public ::testing::TestWithParam<SystemCase> {};

TEST_P(SystemData, FormatsTheValueIntoItsPattern)
{
    const SystemCase& c = GetParam();
    // One row on one page makes the page number, the page count and the record number all 1.
    MemoryDataSource d = numbers(1);
    Report r;
    r.title = "Relatório X";
    r.data = &d;
    r.addBand(BandKind::Detail, 5).add(sysData(c.value, c.pattern, c.format));
    const Document doc = r.render(kWhen);
    ASSERT_EQ(doc.pageCount(), 1);
    EXPECT_EQ(doc.texts(0), QStringList({QString::fromUtf8(c.expected)}));
}

// "Emissão: " has no %1 and gets the date appended. "%1 h" with the format dd/MM HH first turns
// the moment into 09/03 08 and then gives "09/03 08 h".
INSTANTIATE_TEST_SUITE_P(
    Values, SystemData,
    ::testing::Values(SystemCase{SystemValue::PageNumber, "", "", "1"},
                      SystemCase{SystemValue::PageCount, "de %1", "", "de 1"},
                      SystemCase{SystemValue::PageOfCount, "Página: %1", "", "Página: 1 de 1"},
                      SystemCase{SystemValue::Date, "Emissão: ", "", "Emissão: 09/03/2026"},
                      SystemCase{SystemValue::Time, "", "", "08:05:07"},
                      SystemCase{SystemValue::DateTime, "", "", "09/03/2026 08:05:07"},
                      SystemCase{SystemValue::DateTime, "%1 h", "dd/MM HH", "09/03 08 h"},
                      SystemCase{SystemValue::RecordNumber, "#%1", "", "#1"},
                      SystemCase{SystemValue::Title, "", "", "Relatório X"}),
    [](const auto& info) { return report_test::caseName(QString::fromUtf8(info.param.expected), info.index); });

struct DisplayCase {
    QVariant value;
    const char* format;
    const char* expected;
};

class DisplayText : public ::testing::TestWithParam<DisplayCase> {};

// Calls the formatting directly, without a report, so a failure here points at the value format
// and not at the layout.
TEST_P(DisplayText, DefaultDisplayFormats)
{
    const DisplayCase& c = GetParam();
    EXPECT_EQ(DataSource::formatValue(c.value, c.format), QString::fromUtf8(c.expected));
}

INSTANTIATE_TEST_SUITE_P(
    Values, DisplayText,
    ::testing::Values(DisplayCase{QVariant(), "", ""}, DisplayCase{QVariant(QMetaType(QMetaType::Double)), "#,##0.00", ""},
                      DisplayCase{1234567.891, "#,##0.00", "1.234.567,89"}, DisplayCase{-0.5, "0.00", "-0,50"},
                      DisplayCase{2.5, "", "2,5"}, DisplayCase{42, "", "42"}, DisplayCase{42, "000000", "000042"},
                      DisplayCase{QDate(2026, 2, 28), "", "28/02/2026"},
                      DisplayCase{QDateTime(QDate(2026, 2, 28), QTime(23, 59, 1)), "", "28/02/2026 23:59:01"},
                      DisplayCase{QDate(2026, 2, 28), "MM/yyyy", "02/2026"}, DisplayCase{true, "", "Sim"},
                      DisplayCase{QString("texto"), "", "texto"}),
    [](const auto& info) { return "Shows" + report_test::caseName(QString::fromUtf8(info.param.expected), info.index); });

struct CheckCase {
    QVariant value;
    bool checked;
};

class CheckBox : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckBox, ReadsTheFieldAsYesOrNo)
{
    // One row with one column, holding the case's value in its own type: boolean, text, number or
    // null.
    MemoryDataSource d({"F"}, {{GetParam().value}});
    Report r;
    r.data = &d;
    Printable c;
    c.kind = ItemKind::CheckBox;
    c.field = "F";
    c.rect = QRectF(0, 0, 4, 4);
    r.addBand(BandKind::Detail, 5).add(c);
    const Document doc = r.render(kWhen);
    // An unchecked box is still an item on the page; only its checked flag differs.
    ASSERT_EQ(doc.pages.at(0).items.size(), 1u);
    EXPECT_EQ(doc.pages[0].items[0].checked, GetParam().checked);
}

// Text counts as yes after trimming and without regard to case, so " s " is checked. Null, empty
// text, N and 0 all leave the box unchecked.
INSTANTIATE_TEST_SUITE_P(Values, CheckBox,
                         ::testing::Values(CheckCase{true, true}, CheckCase{false, false}, CheckCase{"S", true},
                                           CheckCase{"N", false}, CheckCase{" s ", true}, CheckCase{1, true},
                                           CheckCase{0, false}, CheckCase{QVariant(), false}, CheckCase{"", false}),
                         [](const auto& info) {
                             // A null value would give an empty name just like the empty text
                             // case, so it is named by hand.
                             return report_test::caseName(info.param.value.isNull() ? "null" : info.param.value.toString(),
                                                          info.index) + (info.param.checked ? "Checked" : "Unchecked");
                         });

TEST(Report, ImageFromABlobFieldOverridesTheFixedImage)
{
    report_test::app();
    QByteArray png;
    // The buffer writes into png and must be open for writing before the save. The result is the
    // encoded file as bytes, the way a blob column would hold it.
    QBuffer buf(&png);
    buf.open(QIODevice::WriteOnly);
    report_test::logo().save(&buf, "PNG");
    // The second row's bytes cannot be decoded. The row must still give an item, with a null
    // image, and the render must not fail.
    MemoryDataSource d({"FOTO"}, {{png}, {QByteArray("not an image")}});
    Report r;
    r.data = &d;
    Printable img;
    img.kind = ItemKind::Image;
    img.field = "FOTO";
    img.rect = QRectF(0, 0, 30, 15);
    r.addBand(BandKind::Detail, 20).add(img);
    const Document doc = r.render(kWhen);
    ASSERT_EQ(doc.pages.at(0).items.size(), 2u);
    // The item keeps the decoded picture at its own pixel size; fitting it into the 30 x 15 mm box
    // is left to the painting.
    EXPECT_EQ(doc.pages[0].items[0].image.size(), QSize(120, 60));
    EXPECT_TRUE(doc.pages[0].items[1].image.isNull());
    // Painted: the logo's blue shows inside the box on the page picture (4 px/mm).
    const QImage page = pageImage(doc, 0, 4);
    // The point lies 2 mm inside the first box: margin 10 plus 2, times 4 pixels, is pixel 48 both
    // ways.
    EXPECT_EQ(page.pixelColor(int((10 + 2) * 4), int((10 + 2) * 4)), QColor(20, 60, 140));
    // The second band starts 20 mm lower, so the same spot in its box is at y = 32 * 4 = 128. It
    // stays white because that row has no picture.
    EXPECT_EQ(page.pixelColor(int((10 + 2) * 4), int((10 + 22) * 4)), QColor(Qt::white));
}

TEST(Report, LandscapeSwapsThePageSidesWhateverTheSheetsOrder)
{
    Report r;
    // The sides are given the wrong way round for portrait on purpose. The orientation decides
    // which side is the width, so portrait still gives 210 x 297.
    r.paperWidth = 297;
    r.paperHeight = 210;
    EXPECT_EQ(r.pageSize(), QSizeF(210, 297));
    r.orientation = Orientation::Landscape;
    EXPECT_EQ(r.pageSize(), QSizeF(297, 210));
    // 297 mm less the 10 mm margin on either side.
    EXPECT_DOUBLE_EQ(r.bandWidth(), 277);
    r.addBand(BandKind::Detail, 5).add(label("x"));
    EXPECT_EQ(r.render(kWhen).pageSize, QSizeF(297, 210));
}

} // namespace
