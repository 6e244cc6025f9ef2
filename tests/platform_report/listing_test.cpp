// A listing built at run time from a table of rows, written to PDF and read back with poppler.
#include <gtest/gtest.h>

#include <QFile>

#include "Support.h"
#include "platform/report/Listing.h"
#include "platform/report/Output.h"
#include "platform/report/PdfMerge.h"

using namespace plat::report;

namespace {

// The page every printed report of the system shares: logo and title on top, system name,
// print date and page number at the bottom.
void standardPage(Report& r, const QString& title, const QImage& logo)
{
    // bandWidth() is read further down to place the title and the page number, so the report's
    // orientation has to be set before this function is called.
    r.title = title;
    Band& head = r.addBand(BandKind::PageHeader, 20, QStringLiteral("Cabecalho"));
    Printable img;
    img.name = QStringLiteral("Logo");
    img.kind = ItemKind::Image;
    img.rect = QRectF(0, 1, 36, 16);
    img.image = logo;
    head.add(img);
    Printable t;
    t.name = QStringLiteral("Titulo");
    t.text = title;
    // The box starts 4 mm right of the logo (36 mm wide) and ends at the band's right edge: 190 -
    // 40 = 150 mm wide in portrait. With right alignment the title's end meets that edge.
    t.rect = QRectF(40, 4, r.bandWidth() - 40, 10);
    t.alignment = Qt::AlignRight | Qt::AlignVCenter;
    t.font = Font{QStringLiteral("DejaVu Sans"), 14, true};
    head.add(t);

    Band& foot = r.addBand(BandKind::PageFooter, 8, QStringLiteral("Rodape"));
    Printable sys;
    sys.text = QStringLiteral("KALVO - Sistemas Corporativos");
    sys.rect = QRectF(0, 2, 70, 5);
    sys.font.pointSize = 7;
    foot.add(sys);
    Printable when;
    when.name = QStringLiteral("Emissao");
    when.kind = ItemKind::SystemData;
    when.system = SystemValue::DateTime;
    // The text of a SystemData item is a pattern whose %1 takes the value. With the moment passed
    // to render() below, it prints as "Emissão: 15/12/2026 10:30:00".
    when.text = QStringLiteral("Emissão: %1");
    when.rect = QRectF(80, 2, 60, 5);
    when.font.pointSize = 7;
    foot.add(when);
    Printable page;
    page.name = QStringLiteral("Pagina");
    page.kind = ItemKind::SystemData;
    page.system = SystemValue::PageNumber;
    page.text = QStringLiteral("Página: %1");
    // Takes the last 30 mm of the band, from 160 to 190 in portrait, and is aligned right so the
    // number stays at the edge however many digits it has.
    page.rect = QRectF(r.bandWidth() - 30, 2, 30, 5);
    page.alignment = Qt::AlignRight | Qt::AlignVCenter;
    page.font.pointSize = 7;
    foot.add(page);
}

// Each value is derived from the row number, so a test can tell which row it sees. Row 1 is
// "Cliente 001", Concórdia (cities[1 % 4]), 2 January 2026 and 12.5; row 48 has the limit 48 *
// 12.5 = 600. The number in the name is padded to three digits, so no name is the beginning of
// another up to row 999.
MemoryDataSource clients(int rows)
{
    static const char* cities[] = {"Chapecó", "Concórdia", "Xanxerê", "Seara"};
    MemoryDataSource d({"CODIGO", "NOME", "CIDADE", "UF", "CADASTRO", "LIMITE"}, {});
    for (int i = 1; i <= rows; ++i)
        d.addRow({i, QStringLiteral("Cliente %1").arg(i, 3, 10, QChar(u'0')), QString::fromUtf8(cities[i % 4]),
                  QStringLiteral("SC"), QDate(2026, 1, 1).addDays(i), i * 12.5});
    return d;
}

// The widths add up to 165 mm, which leaves 25 mm of a 190 mm portrait band for the gaps between
// six columns. A wider column here could turn the page to landscape and break the orientation and
// row counts expected below. The "#,##0.00" format is what makes 12.5 print as "12,50".
const QList<ListingColumn>& clientColumns()
{
    static const QList<ListingColumn> c = {
        {"Código", "CODIGO", 15, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter, {}},
        {"Nome", "NOME", 55, Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter, {}},
        {"Cidade", "CIDADE", 35, Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter, {}},
        {"UF", "UF", 8, Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter, {}},
        {"Cadastro", "CADASTRO", 22, Qt::AlignLeft | Qt::AlignVCenter, Qt::AlignLeft | Qt::AlignVCenter, {}},
        {"Limite", "LIMITE", 30, Qt::AlignRight | Qt::AlignVCenter, Qt::AlignRight | Qt::AlignVCenter, "#,##0.00"},
    };
    return c;
}

TEST(Listing, RunTimeListingWritesThreePagesWithTheFirstPageTexts)
{
    report_test::app();
    MemoryDataSource data = clients(100);
    Report r;
    // The report keeps a pointer to the rows, so the data source has to live until render() has
    // run.
    r.data = &data;
    standardPage(r, QStringLiteral("Listagem de Clientes"), report_test::logo());
    Band& cols = r.addBand(BandKind::ColumnHeader, 6, QStringLiteral("Colunas"));
    cols.background = QColor(192, 192, 192);
    // cols is still used after this second addBand, so the test depends on a band staying at its
    // address when another one is added.
    Band& detail = r.addBand(BandKind::Detail, 5, QStringLiteral("Detalhe"));
    ListingLayout layout;
    layout.header = &cols;
    layout.detail = &detail;
    // The same layout goes into every call, and each call puts one column into both bands. A false
    // result means the column was dropped, which would make the text checks below pointless, hence
    // the ASSERT.
    for (const ListingColumn& c : clientColumns()) ASSERT_TRUE(addListingColumn(r, layout, c)) << c.caption.toStdString();
    EXPECT_EQ(r.orientation, Orientation::Portrait);

    // The print time is fixed so that the footer text can be compared. The bands leave 243 mm,
    // room for 48 whole rows of 5 mm with 3 mm over, so 100 rows split into 48, 48 and 4.
    const Document doc = r.render(QDateTime(QDate(2026, 12, 15), QTime(10, 30)));
    // 277 mm of page less header (20), column header (6) and footer (8): 48 rows a page.
    ASSERT_EQ(doc.pageCount(), 3);

    QTemporaryDir dir;
    const QString pdf = dir.filePath("listagem.pdf");
    QString error;
    ASSERT_TRUE(writePdf(doc, pdf, &error)) << error.toStdString();
    EXPECT_EQ(pdfPageCount(pdf), 3);

    const QString page1 = report_test::pdfText(pdf, 1);
    ASSERT_FALSE(page1.isEmpty()) << "pdftotext (poppler-utils) is needed";
    for (const char* expected : {"Listagem de Clientes", "Código", "Nome", "Cidade", "UF", "Cadastro", "Limite",
                                 "Cliente 001", "Concórdia", "02/01/2026", "12,50", "Cliente 048", "600,00",
                                 "KALVO - Sistemas Corporativos", "Emissão: 15/12/2026 10:30:00", "Página: 1"})
        EXPECT_TRUE(page1.contains(QString::fromUtf8(expected))) << expected << "\n" << page1.toStdString();
    // Row 49 is the first of page 2. Together with "Cliente 048" found above, this pins the page
    // break to the exact row.
    EXPECT_FALSE(page1.contains(QStringLiteral("Cliente 049")));
    const QString page3 = report_test::pdfText(pdf, 3);
    EXPECT_TRUE(page3.contains(QStringLiteral("Cliente 100")));
    EXPECT_TRUE(page3.contains(QStringLiteral("Página: 3")));
    EXPECT_TRUE(page3.contains(QStringLiteral("Código")));   // column header on every page

    // The picture of page 1, for a reviewer to see the layout.
    report_test::run(QStringLiteral("pdftoppm"),
                     {QStringLiteral("-png"), QStringLiteral("-r"), QStringLiteral("80"), QStringLiteral("-f"),
                      QStringLiteral("1"), QStringLiteral("-l"), QStringLiteral("1"), QStringLiteral("-singlefile"), pdf,
                      dir.filePath("page1")});
    // With -singlefile pdftoppm adds no page number to the name, only the extension, so "page1"
    // becomes page1.png.
    QImage picture(dir.filePath("page1.png"));
    ASSERT_FALSE(picture.isNull());
    EXPECT_LT(picture.width(), picture.height());   // portrait
    if (const QString ref = report_test::referencePath("listing-page1.png"); !ref.isEmpty()) {
        // QFile::copy refuses to overwrite, so an older picture has to go first.
        QFile::remove(ref);
        QFile::copy(dir.filePath("page1.png"), ref);
    }
}

// One row of the table: the widths offered in order, the orientation the report ends with, the
// indexes of the columns accepted, and how often the landscape callback ran.
struct ColumnCase {
    const char* name;
    std::vector<double> widths;
    Orientation orientation;
    std::vector<int> kept;
    int landscapeCalls;
};

class ListingColumns : public ::testing::TestWithParam<ColumnCase> {};

TEST_P(ListingColumns, TurnToLandscapeOnceAndDropWhatStillDoesNotFit)
{
    const ColumnCase& c = GetParam();
    Report r;   // A4: 190 mm of band in portrait, 277 mm in landscape
    Band& cols = r.addBand(BandKind::ColumnHeader, 6);
    Band& detail = r.addBand(BandKind::Detail, 5);
    int calls = 0;
    ListingLayout layout;
    layout.header = &cols;
    layout.detail = &detail;
    layout.onLandscape = [&](Report&) { ++calls; };
    std::vector<int> kept;
    for (size_t i = 0; i < c.widths.size(); ++i) {
        ListingColumn col;
        col.caption = QStringLiteral("C%1").arg(i);
        col.field = QStringLiteral("F%1").arg(i);
        col.width = c.widths[i];
        // Stores the index among the widths offered, not the position in the band, so a gap in the
        // numbers shows which column was dropped. The loop goes on after a refusal because a
        // later, narrower column may still fit.
        if (addListingColumn(r, layout, col)) kept.push_back(int(i));
    }
    EXPECT_EQ(r.orientation, c.orientation);
    EXPECT_EQ(kept, c.kept);
    EXPECT_EQ(calls, c.landscapeCalls);
    // Both bands must hold one item per kept column; the loop below uses one index for both.
    ASSERT_EQ(cols.items.size(), detail.items.size());
    for (size_t i = 0; i < cols.items.size(); ++i) {
        EXPECT_EQ(cols.items[i].rect.left(), detail.items[i].rect.left());
        // bandWidth() is read after all columns are in, so this is the limit of the final
        // orientation.
        EXPECT_LE(detail.items[i].right(), r.bandWidth());
        if (i > 0) {
            // Each kept column starts one gap after the previous kept one, so a dropped column
            // leaves no hole.
            EXPECT_DOUBLE_EQ(cols.items[i].rect.left(), cols.items[i - 1].right() + layout.gap);
        }
    }
}

// In "WideDroppedNarrowKept" the second 150 makes 300 mm, too much even for 277, so it is dropped,
// but the page stays landscape and the 20 still fits. In "TurnsOnceOnly" 200 mm exceeds 190 and
// turns the page, the third 100 would make 300 and is dropped, and the 60 ends at 260 plus gaps. A
// lone 300 turns the page too, although nothing is kept.
INSTANTIATE_TEST_SUITE_P(
    Widths, ListingColumns,
    ::testing::Values(ColumnCase{"FitPortrait", {60, 60, 60}, Orientation::Portrait, {0, 1, 2}, 0},
                      ColumnCase{"ExactlyFillsPortrait", {189.75}, Orientation::Portrait, {0}, 0},
                      ColumnCase{"SecondTurnsLandscape", {100, 100}, Orientation::Landscape, {0, 1}, 1},
                      ColumnCase{"WideDroppedNarrowKept", {150, 150, 20}, Orientation::Landscape, {0, 2}, 1},
                      ColumnCase{"TurnsOnceOnly", {100, 100, 100, 60}, Orientation::Landscape, {0, 1, 3}, 1},
                      ColumnCase{"TooWideEvenLandscape", {300}, Orientation::Landscape, {}, 1}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
