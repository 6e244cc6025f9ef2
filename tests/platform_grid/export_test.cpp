/*
 * Exports grids into a temporary directory and reads the workbooks back from their XML parts, so
 * the assertions look at what was written and not at what the exporter reports. unzipEntry takes
 * one part out of the archive, Sheet turns the parts into cells by reference and formats by style
 * index, and the tests query that. Further tests cover the format chosen from a file name, the
 * worksheet name, a path that cannot be written, and the translation of number and date masks.
 */
#include <map>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include "GridTestSupport.h"
#include "engine/connection.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/grid/GridExport.h"

namespace gridtest {
namespace {

struct Cell {
    QString type;    // the t attribute: "" for numbers, "inlineStr"/"s"/"b" otherwise
    int style = 0;
    QString value;   // <v> or the inline text
};

// Needs the unzip program on the path; -p sends the entry's bytes to standard output. An entry
// that is not in the archive gives an empty array, which the XML readers in Sheet end on at once,
// so a workbook without shared strings just leaves that list empty.
QByteArray unzipEntry(const QString& zip, const QString& entry)
{
    QProcess p;
    p.start("unzip", {"-p", zip, entry});
    p.waitForFinished(-1);
    return p.readAllStandardOutput();
}

// The cells of the first sheet by reference ("A1"), and the number format of each cell style.
struct Sheet {
    std::map<QString, Cell> cells;
    std::vector<QString> styleFormat;   // style index -> format code ("" for General)
    QStringList sharedStrings;

    // The shared strings are read before the sheet, because a cell of type "s" holds only an index
    // into them and is resolved while the sheet is being parsed.
    explicit Sheet(const QString& path)
    {
        for (QXmlStreamReader x(unzipEntry(path, "xl/sharedStrings.xml")); !x.atEnd();)
            if (x.readNext() == QXmlStreamReader::StartElement && x.name() == u"t") sharedStrings << x.readElementText();
        QXmlStreamReader x(unzipEntry(path, "xl/worksheets/sheet1.xml"));
        // Remembers the last c element, since the v or t nested inside it carries no reference of
        // its own and stores its text under this key.
        QString ref;
        while (!x.atEnd()) {
            if (x.readNext() != QXmlStreamReader::StartElement) continue;
            if (x.name() == u"c") {
                ref = x.attributes().value("r").toString();
                // An absent s attribute converts to 0, the first cell style, and an absent t
                // leaves the type empty, which is how a number shows up.
                cells[ref] = Cell{x.attributes().value("t").toString(), x.attributes().value("s").toInt(), {}};
            } else if (x.name() == u"v" || x.name() == u"t") {
                Cell& c = cells[ref];
                c.value = x.readElementText();
                if (c.type == "s") c.value = sharedStrings.value(c.value.toInt());
            }
        }
        std::map<int, QString> fmts;
        // The styles part has xf elements outside cellXfs too, but a cell's style number counts
        // only those inside it. Without this flag the others would shift every index in
        // styleFormat.
        bool inXfs = false;
        for (QXmlStreamReader s(unzipEntry(path, "xl/styles.xml")); !s.atEnd();) {
            const auto t = s.readNext();
            if (t == QXmlStreamReader::StartElement && s.name() == u"numFmt")
                fmts[s.attributes().value("numFmtId").toInt()] = s.attributes().value("formatCode").toString();
            else if (t == QXmlStreamReader::StartElement && s.name() == u"cellXfs") inXfs = true;
            else if (t == QXmlStreamReader::EndElement && s.name() == u"cellXfs") inXfs = false;
            else if (t == QXmlStreamReader::StartElement && inXfs && s.name() == u"xf")
                styleFormat.push_back(fmts[s.attributes().value("numFmtId").toInt()]);
        }
    }
    // Returns an empty string for a missing cell as well as for a style without a declared format
    // code, so a test that expects "" here should also check has.
    QString format(const QString& ref) const
    {
        auto it = cells.find(ref);
        if (it == cells.end() || size_t(it->second.style) >= styleFormat.size()) return {};
        return styleFormat[size_t(it->second.style)];
    }
    bool has(const QString& ref) const { return cells.count(ref) > 0; }
    // Throws std::out_of_range for a cell that was not written; has is the way to assert that a
    // cell was left out.
    const Cell& at(const QString& ref) const { return cells.at(ref); }
};

class GridExportTest : public GridTest {
protected:
    QTemporaryDir dir;
    QString file(const QString& name) const { return dir.filePath(name); }
};

TEST_F(GridExportTest, WritesCaptionsAndTypedCellsInTheViewsOrder)
{
    fillDefault();
    ds.setRecNo(3);
    ds.edit();
    ds.field("VALOR").clear();   // Gama: no value, no cell
    ds.post();
    ds.field("VALOR").displayFormat = "###,###,##0.00";
    auto g = makeGrid();
    // The hidden column is dropped from the file and not left as a blank one, so the five visible
    // columns fill A to E and F1 must not exist.
    g->setColumnVisible(g->columnOf("SITUACAO"), false);
    g->sortBy(g->columnOf("NOME"), SortState::Ascending);   // Alfa, Beta, Delta, Epsilon, Gama
    const ExportResult r = exportXlsx(*g, file("notas.xlsx"));
    EXPECT_EQ(r.rows, 5);
    EXPECT_TRUE(r.note.isEmpty());

    const Sheet s(file("notas.xlsx"));
    // Columns: selection, Código, Nome, Valor, Data (Situação hidden).
    EXPECT_EQ(s.at("B1").value, "Código");
    EXPECT_EQ(s.at("E1").value, "Data");
    EXPECT_FALSE(s.has("F1"));
    // The captions take sheet row 1, so view row n lands on sheet row n + 2: Delta, at view row 2
    // after the sort, is found on row 4.
    EXPECT_EQ(s.at("C2").value, "Alfa");
    EXPECT_EQ(s.at("C4").value, "Delta");
    EXPECT_EQ(s.at("B4").type, "");           // numbers are numbers
    EXPECT_EQ(s.at("B4").value, "4");
    EXPECT_EQ(s.at("D2").value.toDouble(), 10.5);
    EXPECT_EQ(s.format("D2"), "#,##0.00");
    EXPECT_FALSE(s.has("D6"));                // Gama's null value
    EXPECT_EQ(s.at("C6").value, "Gama");
    EXPECT_EQ(s.at("A3").value, "1");         // Beta's selection mark
    EXPECT_EQ(s.at("E2").type, "");           // dates are numbers with a date format
    // Alfa has id 1, so fill gave it day 1 % 28 + 1 = 2, and the cell must hold that date's day
    // number.
    EXPECT_EQ(s.at("E2").value.toDouble(), DateTime::encode(2024, 3, 2).days());
    EXPECT_EQ(s.format("E2"), "dd/mm/yyyy");
}

TEST_F(GridExportTest, ExportsEveryRowOfALargeGrid)
{
    std::vector<Row> rows;
    for (int i = 1; i <= 3000; ++i) rows.push_back({i, "Item", i * 0.5, "F", i % 2});
    fill(rows);
    auto g = makeGrid();
    const ExportResult r = exportXlsx(*g, file("todas.xlsx"));
    EXPECT_EQ(r.rows, 3000);
    const Sheet s(file("todas.xlsx"));
    // Record 3000 is on sheet row 3001, below the captions, and its value is 3000 * 0.5 = 1500.
    // The view can show only a fraction of these rows, so the export cannot depend on what is
    // visible.
    EXPECT_EQ(s.at("B3001").value, "3000");
    EXPECT_EQ(s.at("D3001").value.toDouble(), 1500.0);
}

TEST_F(GridExportTest, QueryColumnsKeepTheirTypesOnScreenAndInTheFile)
{
    Database db("Grid_Export_Base");
    db.adopt(engine::Connection::open(":memory:"));
    db.connection().execute("CREATE TABLE KALVO.NF (ID NUMBER(10), VALOR NUMBER(15,2), EMISSAO DATE, "
                            "ENTRADA DATE, NOME VARCHAR2(20))");
    // Dates are stored as day numbers whose fraction is the time of day: 0.75 of a day is 18
    // hours, hence the 18:00 expected on screen.
    db.connection().execute("INSERT INTO KALVO.NF VALUES (1, 1234.5, 45356, 45356.75, 'Alfa')");
    // A row with nothing but its ID checks that nulls give empty text on screen and no cell at all
    // in the file.
    db.connection().execute("INSERT INTO KALVO.NF VALUES (2, NULL, NULL, NULL, NULL)");
    Query q(&db);
    q.sql.add("SELECT ID, VALOR, EMISSAO, ENTRADA, NOME FROM KALVO.NF ORDER BY ID");
    q.open();
    q.field("VALOR").displayFormat = ",0.00";
    q.field("ENTRADA").displayFormat = "dd/mm/yyyy hh:nn";
    DataSource qs;
    qs.setDataSet(&q);
    DataGrid g;
    // No column is declared, so the grid makes one for each of the five query fields, in the order
    // of the SELECT.
    g.setDataSource(&qs);
    ASSERT_EQ(g.columnCount(), 5);
    EXPECT_EQ(g.displayText(0, 1), "1.234,50");
    EXPECT_EQ(g.displayText(0, 2), DateTime(45356).format("dd/mm/yyyy"));
    EXPECT_EQ(g.displayText(0, 3), DateTime(45356.75).format("dd/mm/yyyy") + " 18:00");
    EXPECT_EQ(g.displayText(1, 1), "");

    exportXlsx(g, file("query.xlsx"));
    const Sheet s(file("query.xlsx"));
    EXPECT_EQ(s.at("B2").value.toDouble(), 1234.5);
    EXPECT_EQ(s.format("B2"), "#,##0.00");
    EXPECT_EQ(s.at("C2").value.toDouble(), 45356.0);
    EXPECT_EQ(s.format("C2"), "dd/mm/yyyy");
    EXPECT_EQ(s.at("D2").value.toDouble(), 45356.75);
    // The dataset's pattern writes minutes as nn, while a spreadsheet writes them as mm after the
    // hours, so the code has to change on the way out.
    EXPECT_EQ(s.format("D2"), "dd/mm/yyyy hh:mm");
    EXPECT_EQ(s.at("E2").value, "Alfa");
    EXPECT_TRUE(s.has("A3"));
    EXPECT_FALSE(s.has("B3"));
    EXPECT_FALSE(s.has("E3"));
}

struct ExtensionCase {
    const char* name;
    const char* writtenAs;   // nullptr: refused
};

class ExportByExtension : public GridExportTest, public ::testing::WithParamInterface<ExtensionCase> {};

TEST_P(ExportByExtension, ChoosesTheFormatOrRefuses)
{
    fillDefault();
    auto g = makeGrid();
    const QString path = file(GetParam().name);
    if (!GetParam().writtenAs) {
        try {
            exportGrid(*g, path);
            // Reached only if nothing was thrown; FAIL also returns from the test, so the check
            // for a leftover file is skipped.
            FAIL() << "exported";
        } catch (const ExportError& e) {
            EXPECT_STREQ(e.what(), "Extensão de arquivo não suportada!");
        }
        EXPECT_FALSE(QFile::exists(path));
        return;
    }
    const ExportResult r = exportGrid(*g, path);
    const QString written = file(GetParam().writtenAs);
    // The note must be empty exactly when the name was kept: b.Xlsx stays as it is, whatever its
    // letter case, while c.XLS is written as c.xlsx and the note has to mention the new name.
    EXPECT_EQ(r.path, written);
    // XLSX content only ever under an XLSX name; a changed name is told in the note.
    EXPECT_EQ(r.note.isEmpty(), written == path);
    if (written != path) {
        EXPECT_TRUE(r.note.contains(QFileInfo(written).fileName())) << r.note.toStdString();
        EXPECT_FALSE(QFile::exists(path));
    }
    EXPECT_EQ(Sheet(written).at("C2").value, "Alfa");
}

INSTANTIATE_TEST_SUITE_P(Names, ExportByExtension,
    ::testing::Values(ExtensionCase{"a.xlsx", "a.xlsx"}, ExtensionCase{"b.Xlsx", "b.Xlsx"},
                      ExtensionCase{"c.XLS", "c.xlsx"}, ExtensionCase{"e.xls", "e.xlsx"},
                      ExtensionCase{"d.csv", nullptr}, ExtensionCase{"semextensao", nullptr}));

TEST_F(GridExportTest, WorksheetTakesTheGivenName)
{
    fillDefault();
    auto g = makeGrid();
    exportXlsx(g->model(), file("nomeada.xlsx"), QString::fromUtf8("Relatório"));
    // The worksheet's name is stored in the workbook part, not in the sheet itself. It is decoded
    // as UTF-8 so that the accented letter compares correctly.
    EXPECT_TRUE(QString::fromUtf8(unzipEntry(file("nomeada.xlsx"), "xl/workbook.xml"))
                    .contains(QString::fromUtf8("name=\"Relatório\"")));
    exportXlsx(g->model(), file("padrao.xlsx"));
    EXPECT_TRUE(QString::fromUtf8(unzipEntry(file("padrao.xlsx"), "xl/workbook.xml")).contains("name=\"Sheet1\""));
}

TEST_F(GridExportTest, UnwritablePathFailsClearly)
{
    fillDefault();
    auto g = makeGrid();
    // The directories nao and existe are never created, so the export has to throw instead of
    // making them or returning normally.
    EXPECT_THROW(exportXlsx(*g, file("nao/existe/x.xlsx")), ExportError);
}

struct FormatCase {
    const char* in;
    const char* out;
};

class NumberFormats : public ::testing::TestWithParam<FormatCase> {};
TEST_P(NumberFormats, TranslateMasks) { EXPECT_EQ(spreadsheetNumberFormat(GetParam().in), GetParam().out); }
// A comma anywhere in the digits turns on grouping, so ",0.00" and "###,###,##0.00" both give
// "#,##0.00", while "#0.0000" has no comma and gives "0.0000". Literal text comes out in double
// quotes, even the brackets of a section after a semicolon, and an empty mask stays empty.
INSTANTIATE_TEST_SUITE_P(Masks, NumberFormats,
    ::testing::Values(FormatCase{"###,###,##0.00", "#,##0.00"}, FormatCase{",0.00", "#,##0.00"},
                      FormatCase{",0", "#,##0"}, FormatCase{"#0.0000", "0.0000"},
                      FormatCase{"###,##0.0000000", "#,##0.0000000"}, FormatCase{"00", "00"},
                      FormatCase{"Total:,0", "\"Total:\"#,##0"}, FormatCase{"0.00;(0.00)", "0.00;\"(\"0.00\")\""},
                      FormatCase{"0 'kg'", "0\" kg\""}, FormatCase{"", ""}));

class DateFormats : public ::testing::TestWithParam<FormatCase> {};
TEST_P(DateFormats, TranslatePatterns) { EXPECT_EQ(spreadsheetDateFormat(GetParam().in), GetParam().out); }
// Minutes change from nn to mm, milliseconds from zzz to 000, and text in single quotes is put in
// double quotes; the other parts pass through unchanged.
INSTANTIATE_TEST_SUITE_P(Patterns, DateFormats,
    ::testing::Values(FormatCase{"dd/mm/yyyy", "dd/mm/yyyy"}, FormatCase{"dd/mm/yyyy hh:nn:ss", "dd/mm/yyyy hh:mm:ss"},
                      FormatCase{"hh:nn:ss.zzz", "hh:mm:ss.000"}, FormatCase{"mmm/yy 'ref'", "mmm/yy \"ref\""}));

} // namespace
} // namespace gridtest
