// The spooler's paper forms of a printer and the application's printer: forms replaced by name,
// failures that change nothing, the selected form as the next job's page size; and the text
// printer as a print job: its geometry, styles, printer codes, preview and output to a file.
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include "platform/core/Files.h"
#include "platform/report/Output.h"
#include "platform/report/PaperForms.h"
#include "platform/report/Report.h"
#include "platform/report/TextPrinter.h"
#include "tests/platform_report/Support.h"
#include "tests/support/Environment.h"

namespace {

using namespace plat::report;

// The spooler and the application printer are reached through global functions and keep their
// state between tests. Resetting both before and after each test keeps forms, scripted failures
// and the selected device mode from leaking into the next one.
class PaperForms : public ::testing::Test {
protected:
    PaperForms()
    {
        printSpooler().reset();
        applicationPrinter().reset();
        // Added after the reset, which would otherwise remove it. It is the one printer these
        // tests can open.
        printSpooler().addPrinter(QStringLiteral("Matricial"));
    }
    ~PaperForms() override
    {
        printSpooler().reset();
        applicationPrinter().reset();
    }
    // Sizes are in thousandths of a millimetre: 180000 comes back as 180 mm in the page size test
    // below. The rectangle covers the whole form, so it has no margins.
    static PaperForm forma(const char* nome, int l, int a) { return {0, QString::fromLatin1(nome), QSize(l, a), QRect(0, 0, l, a)}; }
};

TEST_F(PaperForms, FormsAreKeptPerPrinterInTheirOrderAndReplacedByName)
{
    PrintSpooler& s = printSpooler();
    ASSERT_TRUE(s.openPrinter(QStringLiteral("matricial"))) << "printer names are not case-sensitive";
    EXPECT_FALSE(s.openPrinter(QStringLiteral("Laser")));
    EXPECT_TRUE(s.addForm(QStringLiteral("Matricial"), forma("A", 1000, 2000)));
    EXPECT_TRUE(s.addForm(QStringLiteral("Matricial"), forma("Custom", 180000, 180000)));
    // Form names ignore case too, and adding does not overwrite. Changing a form therefore means
    // deleting it first and then adding the new one.
    EXPECT_FALSE(s.addForm(QStringLiteral("Matricial"), forma("custom", 1, 1))) << "one form per name";
    EXPECT_FALSE(s.deleteForm(QStringLiteral("Matricial"), QStringLiteral("Outro")));
    EXPECT_FALSE(s.lastError().isEmpty());
    std::vector<PaperForm> formas;
    ASSERT_TRUE(s.enumForms(QStringLiteral("Matricial"), formas));
    ASSERT_EQ(formas.size(), 2u);
    EXPECT_EQ(formas[1].name, QStringLiteral("Custom"));
    EXPECT_TRUE(s.deleteForm(QStringLiteral("Matricial"), QStringLiteral("A")));
    // The vector still holds the two forms of the first call. Getting one back shows that
    // enumForms replaces the content instead of appending to it.
    ASSERT_TRUE(s.enumForms(QStringLiteral("Matricial"), formas));
    EXPECT_EQ(formas.size(), 1u);
}

TEST_F(PaperForms, AFailingOperationGivesTheScriptedMessageUntilCleared)
{
    PrintSpooler& s = printSpooler();
    struct Caso {
        SpoolerOperation op;
        std::function<bool()> chamada;
    };
    std::vector<PaperForm> formas;
    PrinterInfo info;
    // The order matters at the end: the successful Info call fills the info that the SetInfo case
    // then passes back.
    const Caso casos[] = {
        {SpoolerOperation::Open, [&] { return s.openPrinter(QStringLiteral("Matricial")); }},
        {SpoolerOperation::Enumerate, [&] { return s.enumForms(QStringLiteral("Matricial"), formas); }},
        {SpoolerOperation::Add, [&] { return s.addForm(QStringLiteral("Matricial"), forma("B", 1, 1)); }},
        {SpoolerOperation::InfoSize, [&] { return s.printerInfoSize(QStringLiteral("Matricial")) > 0; }},
        {SpoolerOperation::Info, [&] { return s.getPrinterInfo(QStringLiteral("Matricial"), info); }},
        {SpoolerOperation::SetInfo, [&] { return s.setPrinterInfo(QStringLiteral("Matricial"), info); }},
    };
    for (const Caso& c : casos) {
        // The failure is bound to one operation and stays until an empty message clears it. A
        // failing call must also change nothing: if the failed Add had stored form "B", the second
        // try would be refused as a duplicate name.
        s.setFailure(c.op, QStringLiteral("Acesso negado."));
        EXPECT_FALSE(c.chamada()) << int(c.op);
        EXPECT_EQ(s.lastError(), QStringLiteral("Acesso negado.")) << int(c.op);
        s.setFailure(c.op, {});
        EXPECT_TRUE(c.chamada()) << int(c.op);
    }
}

TEST_F(PaperForms, TheApplicationPrinterTakesTheFormItsDeviceModeNamesAsTheJobsPageSize)
{
    ApplicationPrinter& app = applicationPrinter();
    EXPECT_TRUE(app.hasPrinters());
    QString device, driver, port;
    DeviceModeHandle modo;
    // Fills all four variables. The device mode is a handle that may come back empty, so it is
    // tested before it is dereferenced.
    app.getPrinter(device, driver, port, modo);
    ASSERT_TRUE(modo) << "the current printer gets a device mode";
    EXPECT_FALSE(app.formPageSize()) << "no form selected yet";
    // The device mode carries only the form's name, so the form must be known to the spooler for
    // its size to be found.
    printSpooler().addForm(device, forma("Custom", 180000, 180000));
    // dmFields tells which members of a device mode count; without these bits the form name and
    // paper size set below would not be valid.
    modo->dmFields |= DM_FORMNAME | DM_PAPERSIZE;
    modo->dmFormName = QStringLiteral("Custom");
    modo->dmPaperSize = 1;
    // Hands the changed device mode back; the page size of the next job is then read from the form
    // it names.
    app.setPrinter(device, driver, port, modo);
    const auto tamanho = app.formPageSize();
    ASSERT_TRUE(tamanho);
    EXPECT_EQ(tamanho->name(), QStringLiteral("Custom"));
    EXPECT_NEAR(tamanho->size(QPageSize::Millimeter).width(), 180, 0.01);
    EXPECT_NEAR(tamanho->size(QPageSize::Millimeter).height(), 180, 0.01);
    app.setWithoutDeviceMode(true);
    // modo still held a device mode from before, so the empty result shows that getPrinter
    // overwrites it. Callers have to handle a printer without one.
    app.getPrinter(device, driver, port, modo);
    EXPECT_FALSE(modo);
}

TEST_F(PaperForms, ThePrintToFileSettingWritesEachJobAsAPdf)
{
    report_test::app();
    QTemporaryDir dir;
    // The %1 in the pattern gives each job its own file name, so the second job does not overwrite
    // the first.
    kalvotest::EnvVar arquivo("KALVO_PRINT_FILE", dir.filePath(QStringLiteral("job-%1.pdf")).toStdString());
    // Built by hand instead of rendered: a page with one placed item is enough for printing.
    Document d;
    d.pages.resize(1);
    PageItem item;
    item.text = QStringLiteral("Nota 3001");
    item.rect = QRectF(10, 10, 50, 5);
    d.pages[0].items.push_back(item);
    QString erro;
    // An empty name prints as well as a named printer, and both go to files while the setting is
    // present.
    ASSERT_TRUE(printDocument(d, QString(), &erro)) << erro.toStdString();
    ASSERT_TRUE(printDocument(d, QStringLiteral("Matricial"), &erro)) << erro.toStdString();
    const QStringList gravados = QDir(dir.path()).entryList({QStringLiteral("job-*.pdf")}, QDir::Files, QDir::Name);
    EXPECT_EQ(gravados.size(), 2);
}

// ---- text printer jobs ----

TEST(TextPrinterJob, GeometryAppliesFromTheNextJobAndOnlyKnownPitchesAreTaken)
{
    // 142 columns by 44 lines. The setters below only note the new geometry, which openJob takes
    // over.
    TextPrinter p(142, 44);
    EXPECT_FALSE(p.setLinesPerInch(7));
    EXPECT_FALSE(p.setCharsPerInch(15));
    EXPECT_TRUE(p.setLinesPerInch(8));
    EXPECT_TRUE(p.setCharsPerInch(20));
    p.setLines(57);
    p.setColumns(155);
    EXPECT_EQ(p.columns(), 142) << "the page being filled keeps its size";
    p.openJob();
    EXPECT_TRUE(p.jobOpen());
    EXPECT_EQ(p.columns(), 155);
    EXPECT_EQ(p.rowsPerPage(), 57);
    // Rows and columns count from 1, so row 57 is the last of the page. Text on row 58 is refused
    // with false and does not run on to another page.
    EXPECT_TRUE(p.print(57, 150, QStringLiteral("fim")));
    EXPECT_FALSE(p.print(58, 1, QStringLiteral("fora")));
}

TEST(TextPrinterJob, StylesReachThePrinterAsPitchChangesAndThePreviewAsFonts)
{
    report_test::app();
    TextPrinter p(40, 3);
    p.setLinesPerInch(6);
    p.setCharsPerInch(17);
    p.openJob();
    p.print(1, 1, QStringLiteral("CX"));
    p.print(1, 10, QStringLiteral("Campo Grande,"), TextPrinter::Style::Normal);
    EXPECT_EQ(p.styleAt(1, 1, 1), TextPrinter::Style::Compressed);
    EXPECT_EQ(p.styleAt(1, 1, 10), TextPrinter::Style::Normal);
    // The literal is split before the 2 because "\x1b2" would be read as one longer hex escape.
    // "CX" and seven blanks fill columns 1 to 9, so the second text starts at column 10. The pitch
    // is set back after it, then come three line ends for the three rows and a form feed for the
    // page.
    const QByteArray esperado = QByteArray("\x1b@\x1b" "2\x1bP\x0f", 7) + "CX       " + QByteArray("\x1bP\x12", 3) + "Campo Grande,"
                                + QByteArray("\x1bP\x0f", 3) + "\r\n\r\n\r\n\f";
    EXPECT_EQ(p.jobBytes(), esperado);
    const Document d = p.toDocument();
    ASSERT_EQ(d.pageCount(), 1);
    // Each run of one style becomes its own item, and the blanks between them are not part of the
    // text.
    EXPECT_EQ(d.texts(0), (QStringList{QStringLiteral("CX"), QStringLiteral("Campo Grande,")}));
    EXPECT_GT(d.pages[0].items[1].font.pointSize, d.pages[0].items[0].font.pointSize);
}

TEST(TextPrinterJob, ClosingPreviewsOrPrintsToTheFileOfTheSetting)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("guia.txt"));
    kalvotest::EnvVar saida("KALVO_TEXT_PRINTER_FILE", arquivo.toStdString());
    QStringList vistos;
    // The previewer is shared by all TextPrinter objects, and setting one returns the one before.
    // This one refers to a local list, so it has to be replaced again before the test ends.
    auto anterior = TextPrinter::setPreviewer([&](const Document& d) { vistos << d.texts(0).join(u'|'); });
    TextPrinter p(30, 2);
    p.setPreview(true);
    p.openJob();
    p.print(1, 1, QStringLiteral("Guia nº 5"));
    EXPECT_TRUE(p.closeJob());
    EXPECT_FALSE(p.jobOpen());
    // The preview keeps the characters as typed; only the job written to the file below loses its
    // accents.
    EXPECT_EQ(vistos, QStringList{QStringLiteral("Guia nº 5")});
    EXPECT_FALSE(QFile::exists(arquivo)) << "a preview prints nothing";
    p.setPreview(false);
    p.openJob();
    p.print(2, 3, QStringLiteral("Ação"));
    QString erro;
    ASSERT_TRUE(p.closeJob(&erro)) << erro.toStdString();
    // Row 1 is empty and gives just a line end; column 3 gives two blanks before the text. The
    // page has two rows, so the form feed follows at once.
    EXPECT_EQ(plat::files::readFileToBlob(arquivo), QByteArray("\r\n  Acao\r\n\f")) << "the job without accents";
    p.openJob();
    p.abortJob();
    EXPECT_FALSE(p.jobOpen());
    TextPrinter::setPreviewer(std::move(anterior));
}

} // namespace
