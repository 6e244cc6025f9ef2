// Templates stored as text in a database column give the same pages as reports built in code.
#include <gtest/gtest.h>

#include "Support.h"
#include "engine/connection.h"
#include "platform/report/Output.h"
#include "platform/report/Template.h"

using namespace plat::report;

namespace {

// Both reports of a comparison render with this moment, so the date and time in the footer cannot
// make them differ.
const QDateTime kWhenTemplate(QDate(2026, 5, 4), QTime(17, 0));

// Printables belong to the band line above them, and their positions are millimetres within that
// band. A # starts a comment only at the head of a line; within one, as in background=#c0c0c0, it
// is part of the value. The 273 mm boxes fill the landscape width, 297 less 12 on either side. A
// change here needs the same change in pedidosInCode, or the page comparison fails.
const char* kPedidos = R"(# Pedidos por cliente
report name=Pedidos title="Pedidos \"abertos\"" paper=210x297 orientation=landscape margins=12,10,12,10 source=PEDIDOS
band kind=pageheader height=18 name=Cabecalho
image name=Logo at=0,1,30,15 resource=LOGO stretch=no
label name=Titulo at=40,3,225,10 text="Pedidos \"abertos\"" align=right,vcenter font="DejaVu Sans",14,bold
line at=0,17,273,0.5 pen=0.3
band kind=columnheader height=6 background=#c0c0c0
label at=0,0,20,6 text=Pedido font="DejaVu Sans",8,bold
label at=25,0,60,6 text=Cliente font="DejaVu Sans",8,bold
label at=90,0,30,6 text=Valor align=right font="DejaVu Sans",8,bold
label at=125,0,12,6 text=Pago font="DejaVu Sans",8,bold
band kind=groupheader height=6 group=CLIENTE
text at=0,0,100,6 field=CLIENTE font="DejaVu Sans",9,italic color=#003366
band kind=detail height=5
text name=Numero at=0,0,20,5 field=PEDIDO align=right format=000000
text at=25,0,60,5 field=CLIENTE
text at=90,0,30,5 field=VALOR format=#,##0.00 align=right
check at=128,0.5,4,4 field=PAGO
band kind=pagefooter height=8
rect at=0,0,273,8 pen=0.2
sysdata at=2,1,80,6 value=datetime text="Emissão: %1"
sysdata at=190,1,80,6 value=pageof text="Página %1" align=right
)";

// Mirrors kPedidos line for line. Values left unset here, such as the paper size, rest on defaults
// that must equal what the template spells out.
Report pedidosInCode()
{
    Report r;
    r.name = "Pedidos";
    r.title = "Pedidos \"abertos\"";
    r.orientation = Orientation::Landscape;
    r.margins = Margins{12, 10, 12, 10};
    Band& h = r.addBand(BandKind::PageHeader, 18, "Cabecalho");
    Printable logo;
    logo.name = "Logo";
    logo.kind = ItemKind::Image;
    logo.rect = QRectF(0, 1, 30, 15);
    logo.stretch = false;
    // Set directly here, while the parsed report only knows the name LOGO until bindImage supplies
    // the picture.
    logo.image = report_test::logo();
    h.add(logo);
    Printable title;
    title.name = "Titulo";
    title.text = r.title;
    title.rect = QRectF(40, 3, 225, 10);
    // The template's align=right,vcenter. A plain align=right has to give the same pair, because
    // the columns below use it for that.
    title.alignment = Qt::AlignRight | Qt::AlignVCenter;
    title.font = Font{"DejaVu Sans", 14, true};
    h.add(title);
    Printable line;
    line.kind = ItemKind::Line;
    line.rect = QRectF(0, 17, 273, 0.5);
    line.penWidth = 0.3;
    h.add(line);

    Band& c = r.addBand(BandKind::ColumnHeader, 6);
    c.background = QColor(192, 192, 192);
    // Left edges and widths repeat those of the detail fields, so that headings stand over their
    // columns. The check box is the exception: it is 4 mm wide and set in a little from its
    // heading.
    const struct { const char* t; double x, w; bool right; } cols[] = {
        {"Pedido", 0, 20, false}, {"Cliente", 25, 60, false}, {"Valor", 90, 30, true}, {"Pago", 125, 12, false}};
    for (const auto& col : cols) {
        Printable p;
        p.text = col.t;
        p.rect = QRectF(col.x, 0, col.w, 6);
        p.font = Font{"DejaVu Sans", 8, true};
        if (col.right) p.alignment = Qt::AlignRight | Qt::AlignVCenter;
        c.add(p);
    }
    Band& g = r.addBand(BandKind::GroupHeader, 6);
    g.groupField = "CLIENTE";
    Printable gt;
    gt.kind = ItemKind::DataText;
    gt.field = "CLIENTE";
    gt.rect = QRectF(0, 0, 100, 6);
    // The third value is bold and the fourth italic, so this is the template's 9,italic.
    gt.font = Font{"DejaVu Sans", 9, false, true};
    gt.color = QColor(0, 0x33, 0x66);
    g.add(gt);

    Band& d = r.addBand(BandKind::Detail, 5);
    // Covers the three text fields of the detail, which differ only in field, column, format and
    // alignment and fill the band's 5 mm height.
    auto text = [&](const char* field, double x, double w, const char* format, bool right) {
        Printable p;
        p.kind = ItemKind::DataText;
        p.field = field;
        p.format = format;
        p.rect = QRectF(x, 0, w, 5);
        if (right) p.alignment = Qt::AlignRight | Qt::AlignVCenter;
        return p;
    };
    d.add(text("PEDIDO", 0, 20, "000000", true)).name = "Numero";
    d.add(text("CLIENTE", 25, 60, "", false));
    d.add(text("VALOR", 90, 30, "#,##0.00", true));
    Printable chk;
    chk.kind = ItemKind::CheckBox;
    chk.field = "PAGO";
    // Half a millimetre down centres the 4 mm box in the 5 mm band.
    chk.rect = QRectF(128, 0.5, 4, 4);
    d.add(chk);

    Band& f = r.addBand(BandKind::PageFooter, 8);
    // No pen width is set, so the default must match the template's pen=0.2 for the pages to be
    // equal.
    Printable box;
    box.kind = ItemKind::Rectangle;
    box.rect = QRectF(0, 0, 273, 8);
    f.add(box);
    Printable when;
    when.kind = ItemKind::SystemData;
    when.system = SystemValue::DateTime;
    when.text = "Emissão: %1";
    when.rect = QRectF(2, 1, 80, 6);
    f.add(when);
    Printable page;
    page.kind = ItemKind::SystemData;
    page.system = SystemValue::PageOfCount;
    page.text = "Página %1";
    page.rect = QRectF(190, 1, 80, 6);
    page.alignment = Qt::AlignRight | Qt::AlignVCenter;
    f.add(page);
    return r;
}

MemoryDataSource pedidos()
{
    MemoryDataSource d({"PEDIDO", "CLIENTE", "VALOR", "PAGO"}, {});
    // Orders 1 to 30 go to the first client, 31 to 60 to the second and 61 to 90 to the third,
    // since (i - 1) / 30 is an integer division. Keeping them together matters, because a group
    // header prints whenever CLIENTE changes.
    const char* clients[] = {"Frigorífico Alfa", "Mercado Beta", "Açougue Gama"};
    for (int i = 1; i <= 90; ++i) d.addRow({1000 + i, QString::fromUtf8(clients[(i - 1) / 30]), i * 3.75, i % 3 == 0 ? "S" : "N"});
    return d;
}

TEST(Template, StoredInADatabaseColumnPrintsTheSamePagesAsTheReportBuiltInCode)
{
    // Qt needs an application object before it can work with fonts, so this comes before any
    // rendering or PDF output.
    report_test::app();
    auto db = engine::Connection::open(":memory:");
    db->execute("CREATE TABLE MODELO_RELATORIO (NOME VARCHAR2(40) PRIMARY KEY, MODELO CLOB)");
    // The template is bound as a parameter, so its quotes and line breaks reach the column without
    // any escaping in the SQL.
    db->execute("INSERT INTO MODELO_RELATORIO (NOME, MODELO) VALUES (:NOME, :MODELO)",
                {engine::Value("PEDIDOS"), engine::Value(std::string(kPedidos))});
    const engine::Value stored = db->scalar("SELECT MODELO FROM MODELO_RELATORIO WHERE NOME = :NOME", {engine::Value("PEDIDOS")});
    // The column must come back as text, because asText is called on it next.
    ASSERT_TRUE(stored.isText());

    // Each report gets a source of its own with equal rows, so neither render can depend on where
    // the other left its reading position.
    MemoryDataSource data1 = pedidos();
    Report loaded = parseTemplate(QString::fromStdString(stored.asText()));
    // The result is the number of places bound. The name is matched without regard to case, as the
    // template says PEDIDOS.
    EXPECT_EQ(bindData(loaded, "pedidos", &data1), 1);
    EXPECT_EQ(bindImage(loaded, "LOGO", report_test::logo()), 1);
    const Document a = loaded.render(kWhenTemplate);

    MemoryDataSource data2 = pedidos();
    Report built = pedidosInCode();
    built.data = &data2;
    const Document b = built.render(kWhenTemplate);

    // Has to stop the test when the counts differ, because the loop below uses the indexes of one
    // document on the other.
    ASSERT_EQ(a.pageCount(), b.pageCount());
    // Ninety rows of 5 mm are 450 mm, far more than a 210 mm high page, so the comparison also
    // covers page breaks and repeated headers.
    EXPECT_GE(a.pageCount(), 2);
    EXPECT_EQ(a.pageSize, QSizeF(297, 210));
    for (int p = 0; p < a.pageCount(); ++p) EXPECT_EQ(a.pages[size_t(p)], b.pages[size_t(p)]) << "page " << p + 1;
    // The logo and the line have no text, so the title comes first, then the column headings and
    // the first group's client.
    EXPECT_EQ(a.texts(0).mid(0, 6), QStringList({"Pedidos \"abertos\"", "Pedido", "Cliente", "Valor", "Pago",
                                                 "Frigorífico Alfa"}));
    // Order 1001 padded by the format 000000, and below it the first amount, 1 * 3.75, with a
    // decimal comma.
    EXPECT_TRUE(a.texts(0).contains("001001"));
    EXPECT_TRUE(a.texts(0).contains("3,75"));

    // And the PDF of both is the same text.
    QTemporaryDir dir;
    ASSERT_TRUE(writePdf(a, dir.filePath("a.pdf")));
    ASSERT_TRUE(writePdf(b, dir.filePath("b.pdf")));
    // PDF pages count from 1 here, unlike the document's pages, which count from 0.
    for (int p = 1; p <= a.pageCount(); ++p)
        EXPECT_EQ(report_test::pdfText(dir.filePath("a.pdf"), p), report_test::pdfText(dir.filePath("b.pdf"), p));
}

TEST(Template, WrittenTemplateReadsBackToTheSameReport)
{
    report_test::app();
    Report built = pedidosInCode();
    // The resource and source names are what the written template carries, and the binding calls
    // further down need them to find their places.
    built.bands[0].items[0].resource = "LOGO";
    built.source = "PEDIDOS";
    built.bands.push_back(Band{});
    built.bands.back().kind = BandKind::Summary;
    // Backslash, quotes and a line break inside one value. Unescaped, the break would split the
    // band line in two and the quotes would end the name early.
    built.bands.back().name = "Quebra \\ \"x\"\nfim";
    built.bands.back().visible = false;
    Printable total;
    total.kind = ItemKind::DataText;
    // A row count is the data text that may go without a field; a plain one without field= is
    // refused by the parser.
    total.aggregate = Aggregate::Count;
    total.rect = QRectF(0, 0, 20, 5);
    built.bands.back().add(total);
    const QString text = writeTemplate(built);
    Report again = parseTemplate(text);
    // Writing the parsed report again must give the same text. That alone would not notice a value
    // the writer drops both times, so the name is also compared directly.
    EXPECT_EQ(writeTemplate(again), text);
    EXPECT_EQ(again.bands.back().name, built.bands.back().name);

    MemoryDataSource d1 = pedidos(), d2 = pedidos();
    // A parsed report holds only names, so data and logo must be bound before rendering. The built
    // report has both already, except for its second source.
    bindData(again, "PEDIDOS", &d1);
    bindImage(again, "LOGO", report_test::logo());
    built.data = &d2;
    const Document a = again.render(kWhenTemplate), b = built.render(kWhenTemplate);
    ASSERT_EQ(a.pageCount(), b.pageCount());
    for (int p = 0; p < a.pageCount(); ++p) EXPECT_EQ(a.pages[size_t(p)], b.pages[size_t(p)]);
}

// The line counts from 1, and mentions is a piece of text the error message must contain.
struct BadCase {
    const char* name;
    const char* text;
    int line;
    const char* mentions;
};

class TemplateErrors : public ::testing::TestWithParam<BadCase> {};

TEST_P(TemplateErrors, NameTheLineAndTheProblem)
{
    const BadCase& c = GetParam();
    // Caught by hand and not with EXPECT_THROW, because the line and the message need checking as
    // well.
    try {
        parseTemplate(QString::fromUtf8(c.text));
        FAIL() << "accepted";
    } catch (const TemplateError& e) {
        EXPECT_EQ(e.line(), c.line);
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.mentions))) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TemplateErrors,
    ::testing::Values(
        BadCase{"NoReportLine", "\n# x\nband kind=detail height=5\n", 3, "report"},
        BadCase{"Empty", "# nothing\n", 1, "report"},
        BadCase{"UnknownKeyword", "report\n\nlable at=0,0,1,1\n", 3, "lable"},
        BadCase{"UnknownAttribute", "report titel=x\n", 1, "titel"},
        BadCase{"PrintableBeforeBand", "report\nlabel at=0,0,1,1\n", 2, "band"},
        BadCase{"BandWithoutKind", "report\nband height=5\n", 2, "kind"},
        BadCase{"BadBandKind", "report\nband kind=footer\n", 2, "footer"},
        BadCase{"AtNeedsFourNumbers", "report\nband kind=detail\nlabel at=0,0,1\n", 3, "at="},
        BadCase{"AtNotANumber", "report\nband kind=detail\nlabel at=0,0,1,x\n", 3, "x"},
        BadCase{"MissingAt", "report\nband kind=detail\nlabel text=a\n", 3, "at="},
        BadCase{"DataTextWithoutField", "report\nband kind=detail\ntext at=0,0,1,1\n", 3, "field="},
        BadCase{"UnclosedQuote", "report title=\"abc\n", 1, "aspas"},
        BadCase{"MissingEquals", "report title\n", 1, "="},
        BadCase{"BadColour", "report\nband kind=detail background=silver\n", 2, "silver"},
        BadCase{"BadAlignment", "report\nband kind=detail\nlabel at=0,0,1,1 align=middle\n", 3, "middle"},
        BadCase{"BadFontStyle", "report\nband kind=detail\nlabel at=0,0,1,1 font=\"A\",9,heavy\n", 3, "heavy"},
        BadCase{"BadYesNo", "report firstpageheader=true\n", 1, "yes"},
        BadCase{"BadCopies", "report copies=0\n", 1, "copies"},
        BadCase{"TwoReportLines", "report\nreport\n", 2, "report"},
        BadCase{"CrLfLinesCountToo", "report\r\nband kind=detail\r\nimage at=1,1,1,1 size=3\r\n", 3, "size"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Template, AFixedImageTravelsInsideTheTemplate)
{
    report_test::app();
    Report r;
    Printable img;
    img.kind = ItemKind::Image;
    img.rect = QRectF(0, 0, 30, 15);
    // With no resource name set, the writer has to put the picture itself into the template as
    // data=.
    img.image = report_test::logo();
    r.addBand(BandKind::Detail, 20).add(img);
    const QString text = writeTemplate(r);
    ASSERT_TRUE(text.contains(" data="));
    Report back = parseTemplate(text);
    // Neither report has data, so each detail prints once and the pages differ only if the picture
    // changed on its way through the text.
    EXPECT_EQ(back.render(kWhenTemplate).pages, r.render(kWhenTemplate).pages);
    // The parser refuses this data value at once, where an unreadable picture from a field only
    // leaves a null image on the page.
    EXPECT_THROW(parseTemplate("report\nband kind=detail\nimage at=0,0,1,1 data=bm90IGFuIGltYWdl\n"), TemplateError);
}

TEST(Template, BindingByNameReachesTheReportAndItsSubDetails)
{
    // The two sub-detail sources differ only in case and must both match one name. The first
    // detail has no source at all.
    Report r = parseTemplate("report source=NOTA\nband kind=detail\nband kind=subdetail source=ITENS\n"
                             "band kind=subdetail source=itens\nimage at=0,0,1,1 resource=LOGO\n");
    // Nothing is rendered here, so empty sources will do; only their addresses are compared.
    MemoryDataSource nota, itens;
    EXPECT_EQ(bindData(r, "nota", &nota), 1);
    EXPECT_EQ(bindData(r, "ITENS", &itens), 2);
    EXPECT_EQ(bindData(r, "OUTRO", &itens), 0);
    // An empty name binds nothing, although the detail band has an empty source that would
    // otherwise match.
    EXPECT_EQ(bindData(r, "", &itens), 0);
    // The later calls with other names must have left the report's own source alone.
    EXPECT_EQ(r.data, &nota);
    EXPECT_EQ(r.bands[1].data, &itens);
    EXPECT_EQ(r.bands[2].data, &itens);
    // The count is 1 for the single image with that resource, again without regard to case.
    EXPECT_EQ(bindImage(r, "logo", QImage(2, 2, QImage::Format_RGB32)), 1);
    EXPECT_EQ(bindImage(r, "FOTO", QImage()), 0);
}

} // namespace
