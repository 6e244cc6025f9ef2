// The printed forms of the components: DANFE, DANFCE, DACTE and DAMDFE from the documents' XML,
// as PDF files read back (text, bar and QR codes) and as laid-out pages.
#include <gtest/gtest.h>
#include <QDir>
#include <QRegularExpression>
#include <QTemporaryDir>

#include "platform/edoc/Components.h"
#include "platform/edoc/Render.h"
#include "platform/edoc/RenderXml.h"
#include "platform/report/Report.h"
#include "tests/platform_edoc/RenderTestSupport.h"
#include "tests/support/Application.h"
#include "tests/support/Printers.h"

using namespace plat::edoc;
using edoc_test::authorizedNFe;
using edoc_test::cancellationEvent;

namespace {

// Gives each test a component of its own whose progress lines are collected in `log` and whose
// recipients' folder is temporary. Tests check the log for warnings, and an empty log means the
// form was printed without remarks.
class PrintedForms : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Qt needs an application object before it can use fonts and paint, so this comes before
        // any rendering.
        kalvotest::app();
        nfe.setProgressLog([this](const QString& l) { log << l; });
        nfe.setRecipientXmlFolder(dir.path());
    }
    QString file(const QString& name) const { return dir.filePath(name); }
    // Every text of every page, in reading order.
    static QString allTexts(const plat::report::Document& d)
    {
        // Joining with a line feed keeps a search phrase from matching across the end of one text
        // and the start of the next.
        QStringList t;
        for (int i = 0; i < d.pageCount(); ++i) t << d.texts(i);
        return t.join(u'\n');
    }

    // Declared before the component, so the folder is deleted only after the component is gone.
    QTemporaryDir dir;
    NFeComponent nfe;
    QStringList log;
};

} // namespace

TEST_F(PrintedForms, DanfePdfHoldsKeyRecipientItemsTotalsAndABarCodeOfTheKey)
{
    QString key;
    const QString xml = authorizedNFe(&key);
    ASSERT_FALSE(xml.isEmpty());
    const QString pdf = file(key + QStringLiteral(".pdf"));
    // The 1 before the file name is the export format, PDF; a test below shows 2 being refused.
    // The empty string is the template, so the built-in form is used.
    nfe.exportarDanfe(QStringLiteral("1"), xml, QString(), 1, pdf, false);

    const QString text = edoc_test::pdfText(pdf);
    ASSERT_FALSE(text.isEmpty()) << "pdftotext (poppler-utils) is needed";
    // pdftotext breaks lines and pads columns as the page is laid out. With each run of blanks
    // reduced to one, the phrases below can be found wherever they were wrapped.
    const QString flat = QString(text).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    // The values are written as the form prints them: 5361.50 becomes 5.361,50 and number 4601 is
    // padded to 000.004.601. Compatibility normalization rewrites signs such as º, so "Nº" is
    // looked for as "No".
    for (const QString& expected : {QStringLiteral("DANFE"), render::keyGroups(key), QStringLiteral("Supermercados Pantanal S.A."),
                                    QStringLiteral("Frigorífico Rio Clarete Ltda"), QStringLiteral("PIC-001"),
                                    QStringLiteral("PICANHA BOVINA RESFRIADA"), QStringLiteral("CTF-002"),
                                    QStringLiteral("ÓLEO DIESEL S10"), QStringLiteral("5.361,50"),
                                    QStringLiteral("150260000046011 - 10/03/2026 10:15:30"), QStringLiteral("Nº 000.004.601"),
                                    QStringLiteral("VENDA DE PRODUCAO DO ESTABELECIMENTO"), QStringLiteral("FOLHA 1 de 1")})
        EXPECT_TRUE(flat.contains(expected.normalized(QString::NormalizationForm_KC))) << expected.toStdString();
    EXPECT_FALSE(flat.contains(QStringLiteral("CANCELADA")));
    // Comparing whole lists asks for exactly one Code 128 on the form, holding the key's bare
    // digits without the spaces of the printed groups.
    EXPECT_EQ(edoc_test::pdfCodes(pdf, ZXing::BarcodeFormat::Code128), QStringList{key});
    EXPECT_TRUE(log.isEmpty()) << log.join(u'\n').toStdString();

    // Off unless the variable names a folder. The picture is rendered again from the XML and
    // checks nothing: it is there for a person to look at.
    if (const QByteArray shots = qgetenv("KALVO_DOCS_SCREENSHOTS"); !shots.isEmpty()) {
        const plat::report::Document d = renderDocuments(DocumentKind::NFe, xml);
        plat::report::pageImage(d, 0, 6).save(QString::fromUtf8(shots) + QStringLiteral("/danfe.png"));
    }
}

// Each of the other forms from its fixture: its texts, and the key's bar code (or, for the
// DANFCE, its QR code) read back from the PDF.
struct FormCase {
    // Becomes the suffix of the test's name and, in lower case, the name of its picture.
    // GoogleTest requires it to be unique and to hold only letters and digits.
    const char* name;
    DocumentKind kind;
    const char* fixture;
    const char* key;
    // Phrases as they appear on the page, with Brazilian number format, each of which must be
    // found in the PDF's text.
    std::vector<const char*> texts;
};

// Stands apart from PrintedForms because each case creates the component of its own document kind.
class OtherForms : public ::testing::TestWithParam<FormCase> {
protected:
    void SetUp() override { kalvotest::app(); }
    QTemporaryDir dir;
};

TEST_P(OtherForms, PdfHoldsTheDocumentAndItsCode)
{
    const FormCase& c = GetParam();
    const QString xml = edoc_test::fixture(QString::fromLatin1(c.fixture));
    ASSERT_FALSE(xml.isEmpty());
    const QString pdf = dir.filePath(QStringLiteral("doc.pdf"));
    // Every component has its own method and order of arguments. NF-e is listed only to complete
    // the switch: it would write no PDF and fail at the empty text below, and the table has no
    // such case.
    switch (c.kind) {
    case DocumentKind::NFCe: NFCeComponent().exportarDanfce(QStringLiteral("1"), xml, QString(), 1, pdf); break;
    case DocumentKind::CTe: CTeComponent().exportarDacteParaPdf(xml, QString(), 1, pdf); break;
    case DocumentKind::MDFe: MDFeComponent().exportarMdfe(xml, QString(), pdf, 1); break;
    case DocumentKind::NFe: break;
    }
    const QString flat = edoc_test::pdfText(pdf).replace(QRegularExpression(QStringLiteral("\\s+")), QStringLiteral(" "));
    ASSERT_FALSE(flat.isEmpty());
    if (const QByteArray shots = qgetenv("KALVO_DOCS_SCREENSHOTS"); !shots.isEmpty())
        plat::report::pageImage(renderDocuments(c.kind, xml), 0, 6)
            .save(QString::fromUtf8(shots) + u'/' + QString::fromLatin1(c.name).toLower() + QStringLiteral(".png"));
    for (const char* t : c.texts) EXPECT_TRUE(flat.contains(QString::fromUtf8(t).normalized(QString::NormalizationForm_KC))) << t;
    EXPECT_TRUE(flat.contains(render::keyGroups(QString::fromLatin1(c.key))));
    // The consumer's form carries a QR code in place of the bar code, so the Code 128 reading must
    // be empty there. The address is checked only up to the key, since more parameters may follow
    // it.
    if (c.kind == DocumentKind::NFCe) {
        const QStringList qr = edoc_test::pdfCodes(pdf, ZXing::BarcodeFormat::QRCode);
        // Stops the test before qr[0] is read from an empty list.
        ASSERT_EQ(qr.size(), 1);
        EXPECT_TRUE(qr[0].startsWith(QStringLiteral("https://www.dfe.ms.gov.br/nfce/qrcode?p=") + QString::fromLatin1(c.key)));
        EXPECT_TRUE(edoc_test::pdfCodes(pdf, ZXing::BarcodeFormat::Code128).isEmpty());
    } else {
        EXPECT_EQ(edoc_test::pdfCodes(pdf, ZXing::BarcodeFormat::Code128), QStringList{QString::fromLatin1(c.key)});
    }
}

// The item line of the first case shows the rounding: 1.250 × 79.90 is 99.875, printed as 99,88.
// The long grouped numbers are the keys of the documents carried: an NF-e (model 55) on the DACTE
// and, on the DAMDFE, the very CT-e of the case before it.
INSTANTIATE_TEST_SUITE_P(
    Formularios, OtherForms,
    ::testing::Values(
        FormCase{"Danfce", DocumentKind::NFCe, "nfce_autorizada.xml", "50260347318625000160650010000001231000001234",
                 {"DANFE NFC-e", "PICANHA BOVINA KG", "1,250 KG x 79,90 = 99,88", "VALOR A PAGAR R$ 148,88", "PIX",
                  "CPF/CNPJ: 123.456.789-09", "Protocolo de autorização: 150260000012345", "NFC-e nº 123 Série 1"}},
        FormCase{"Dacte", DocumentKind::CTe, "cte_autorizado.xml", "50260347318625000160570010000007771000007770",
                 {"DACTE", "RODOVIÁRIO", "SUPERMERCADO PAULISTA SA", "FRETE PESO", "3.500,00", "420,00",
                  "CARNE BOVINA CONGELADA", "5026 0347 3186 2500 0160 5500 1000 0046 0114 6010 0010", "150260000077777",
                  "Carga refrigerada"}},
        FormCase{"Damdfe", DocumentKind::MDFe, "mdfe_autorizado.xml", "50260347318625000160580010000000421000000422",
                 {"DAMDFE", "ABC1D23", "XYZ9K87", "987.654.321-00 - JOAO MOTORISTA", "98.500,00",
                  "5026 0347 3186 2500 0160 5700 1000 0007 7710 0000 7770", "Sao Paulo", "950260000004242", "Entrega agendada"}}),
    [](const ::testing::TestParamInfo<FormCase>& i) { return std::string(i.param.name); });

// Where a cancellation is found: in the text given, in the component's folder, in the protocol.
struct CancelCase {
    const char* name;
    const char* where;   // "text", "folder", "protocol", "none", "refused"
};

// Adds only the parameter interface, because TestWithParam would bring in a second ::testing::Test
// next to the one PrintedForms already has.
class CancelledMark : public PrintedForms, public ::testing::WithParamInterface<CancelCase> {};

TEST_P(CancelledMark, MarksTheDanfeOnlyForAnAcceptedCancellation)
{
    // Held as a std::string so that the comparisons below look at the characters and not at
    // pointers.
    const std::string where = GetParam().where;
    QString key;
    // In the protocol case the document's own status is 101, cancelled, in place of 100, and there
    // is no event anywhere.
    QString xml = authorizedNFe(&key, where == "protocol" ? QStringLiteral("101") : QStringLiteral("100"));
    if (where == "text") xml += cancellationEvent(key);
    // An event answered with 573 is present but was not accepted, so the form must stay unmarked.
    if (where == "refused") xml += cancellationEvent(key, QStringLiteral("573"));
    if (where == "folder") {
        // The name is the key plus the suffix under which the folder is searched. The file object
        // ends with this block, which closes and flushes the file before the rendering reads it.
        QFile f(file(key + QStringLiteral("-caneve.xml")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(cancellationEvent(key).toUtf8());
    }
    RenderOptions o;
    // Set in every case, so the ones without a file also prove that an empty folder causes no
    // mark.
    o.recipientXmlFolder = dir.path();
    const QString texts = allTexts(renderDocuments(DocumentKind::NFe, xml, o));
    const bool cancelled = where == "text" || where == "folder" || where == "protocol";
    EXPECT_EQ(texts.contains(QStringLiteral("NF-e CANCELADA")), cancelled) << texts.toStdString();
    // The number and time of the cancellation are asked for only in the cases that supply an event
    // to take them from.
    if (where == "text" || where == "folder") {
        EXPECT_TRUE(texts.contains(QStringLiteral("Protocolo de cancelamento: 150260000099999 - 12/03/2026 16:20:00")));
    }
}

INSTANTIATE_TEST_SUITE_P(Origens, CancelledMark,
                         ::testing::Values(CancelCase{"EventInTheText", "text"}, CancelCase{"EventFileInTheFolder", "folder"},
                                           CancelCase{"ProtocolOfCancellation", "protocol"}, CancelCase{"NoEvent", "none"},
                                           CancelCase{"RefusedEvent", "refused"}),
                         [](const ::testing::TestParamInfo<CancelCase>& i) { return std::string(i.param.name); });

TEST_F(PrintedForms, CancelledDanfePdfSaysSo)
{
    QString key;
    QString xml = authorizedNFe(&key);
    xml += cancellationEvent(key);
    const QString pdf = file(QStringLiteral("c.pdf"));
    // Goes through the component and not through renderDocuments, since the log line checked below
    // is part of the result.
    nfe.exportarDanfe(QStringLiteral("1"), xml, QString(), 1, pdf);
    EXPECT_TRUE(edoc_test::pdfText(pdf).contains(QStringLiteral("NF-e CANCELADA")));
    EXPECT_TRUE(log.join(u'\n').contains(key + QStringLiteral(" impresso como cancelado")));
}

TEST_F(PrintedForms, ManyItemsRunOverPagesWithTheHeaderOnEachAndTheStubOnTheFirst)
{
    QString key;
    QString xml = authorizedNFe(&key);
    // Sixty items: the golden first item repeated.
    const qsizetype a = xml.indexOf(QStringLiteral("<det nItem=\"1\">")), b = xml.indexOf(QStringLiteral("</det>"), a) + 6;
    ASSERT_GT(a, 0);
    const QString item = xml.mid(a, b - a);
    QString more;
    for (int i = 0; i < 60; ++i) more += item;
    xml.insert(b, more);
    const plat::report::Document d = renderDocuments(DocumentKind::NFe, xml);
    ASSERT_GE(d.pageCount(), 2);
    // t is a list, so contains asks for a whole text: on the first of two pages one entry has to
    // read exactly "FOLHA 1 de 2". Key and page number stand on every page, receipt stub and
    // recipient only on the first, the additional information only on the last.
    for (int p = 0; p < d.pageCount(); ++p) {
        const QStringList t = d.texts(p);
        EXPECT_TRUE(t.contains(render::keyGroups(key))) << p;
        EXPECT_TRUE(t.contains(QStringLiteral("FOLHA %1 de %2").arg(p + 1).arg(d.pageCount()))) << p;
        EXPECT_EQ(t.contains(QStringLiteral("DATA DE RECEBIMENTO")), p == 0) << p;
        EXPECT_EQ(t.contains(QStringLiteral("DESTINATÁRIO / REMETENTE")), p == 0) << p;
        EXPECT_EQ(t.contains(QStringLiteral("INFORMAÇÕES COMPLEMENTARES")), p == d.pageCount() - 1) << p;
    }
    // The sixty copies and the original make 61, so no item is lost or printed twice where a page
    // ends.
    EXPECT_EQ(allTexts(d).count(QStringLiteral("PICANHA BOVINA RESFRIADA")), 61);
}

TEST_F(PrintedForms, TemplateOfAnotherReportFormatIsIgnoredWithALogLine)
{
    QString key;
    const QString pdf = file(QStringLiteral("t.pdf"));
    // The template is a file of another report program, given with a Windows path. The export goes
    // on with the built-in form, and the only trace is one log line that names the file.
    nfe.exportarDanfe(QStringLiteral("1"), authorizedNFe(&key), QStringLiteral("C:\\Templates\\Danfe\\retrato.rtm"), 1, pdf);
    EXPECT_TRUE(QFile::exists(pdf));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("retrato.rtm"))) << log[0].toStdString();
    EXPECT_TRUE(log[0].contains(QStringLiteral("ignorado")));
}

TEST_F(PrintedForms, HomologationDocumentIsMarkedWithoutFiscalValue)
{
    QString key;
    QString xml = authorizedNFe(&key);
    // tpAmb 1 is production and 2 is homologation, the tax authority's test environment; nothing
    // else in the document changes.
    xml.replace(QStringLiteral("<tpAmb>1</tpAmb>"), QStringLiteral("<tpAmb>2</tpAmb>"));
    EXPECT_TRUE(allTexts(renderDocuments(DocumentKind::NFe, xml)).contains(QStringLiteral("SEM VALOR FISCAL")));
}

TEST_F(PrintedForms, RefusalsAreClearErrorsAndWriteNoFile)
{
    QString key;
    const QString good = authorizedNFe(&key);
    const QString pdf = file(QStringLiteral("x.pdf"));
    struct Case {
        const char* name;
        // The lambdas capture by reference, which works because they run in the loop below while
        // the fixture and the local texts are still alive.
        std::function<void()> call;
        const char* text;
    } cases[] = {
        {"not xml", [&] { nfe.exportarDanfe("1", QStringLiteral("<NFe><infNFe>"), {}, 1, pdf); }, "não pôde ser lido"},
        {"no document", [&] { nfe.exportarDanfe("1", edoc_test::fixture("cte_autorizado.xml"), {}, 1, pdf); }, "nenhum documento NF-e"},
        {"NFC-e to a DANFE", [&] { nfe.exportarDanfe("1", edoc_test::fixture("nfce_autorizada.xml"), {}, 1, pdf); }, "nenhum documento NF-e"},
        {"format", [&] { nfe.exportarDanfe("1", good, {}, 2, pdf); }, "Formato de exportação 2"},
        {"empty xml", [&] { nfe.exportarDanfe("1", QString(), {}, 1, pdf); }, "Nenhum XML"},
        {"no qr code",
         [&] {
             QString x = edoc_test::fixture("nfce_autorizada.xml");
             // Without this group the document has no address to draw the code from. The dot does
             // not match line breaks, so the fixture has to keep the group on one line.
             x.remove(QRegularExpression(QStringLiteral("<infNFeSupl>.*</infNFeSupl>")));
             NFCeComponent().exportarDanfce("1", x, {}, 1, pdf);
         },
         "QR Code"},
        {"printer", [&] { nfe.imprimirDanfe("1", good, {}, QStringLiteral("Impressora Inexistente 42")); },
         "Impressora não encontrada: Impressora Inexistente 42"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Only RenderError is caught, so an exception of another type fails the test, and so does
        // a call that returns normally.
        try {
            c.call();
            ADD_FAILURE() << "no error";
        } catch (const RenderError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.text))) << e.what();
        }
        // All cases share one path, so a file written by any of them would be noticed here.
        EXPECT_FALSE(QFile::exists(pdf));
    }
}

TEST_F(PrintedForms, SeveralDocumentsOfOneTextPrintOneAfterTheOther)
{
    QString key;
    const QString one = authorizedNFe(&key);
    QString other = one;
    // The second document keeps the key of the first and differs only in the recipient, so
    // documents must not be merged by key.
    other.replace(QStringLiteral("Supermercados Pantanal S.A."), QStringLiteral("Atacado Segundo Ltda"));
    // One declaration followed by two root elements is not a single well-formed XML document: the
    // renderer has to take the text as a sequence.
    const plat::report::Document d = renderDocuments(DocumentKind::NFe, QStringLiteral("<?xml version=\"1.0\"?>") + one + other);
    ASSERT_EQ(d.pageCount(), 2);
    EXPECT_TRUE(d.texts(0).contains(QStringLiteral("Supermercados Pantanal S.A.")));
    EXPECT_TRUE(d.texts(1).contains(QStringLiteral("Atacado Segundo Ltda")));
}

TEST_F(PrintedForms, IssuerLogoPrintsInItsBoxAndAnUnreadableOneIsLogged)
{
    QString key;
    const QString xml = authorizedNFe(&key);
    RenderOptions o;
    o.issuerLogo = QImage(40, 20, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before use.
    o.issuerLogo.fill(Qt::darkGreen);
    const plat::report::Document d = renderDocuments(DocumentKind::NFe, xml, o);
    ASSERT_EQ(d.pageCount(), 1);
    // The laid-out page is inspected directly: an item of that name must exist and really hold an
    // image, which the text of a PDF could not show.
    const auto& items = d.pages[0].items;
    EXPECT_TRUE(std::any_of(items.begin(), items.end(), [](const plat::report::PageItem& i) {
        return i.name == QStringLiteral("LOGOTIPO") && !i.image.isNull();
    }));

    // A path to a file that does not exist. The logo is optional, so the PDF is still written and
    // the log gets a single line naming the file.
    nfe.danfeSettings().issuerLogo = file(QStringLiteral("logo-que-falta.png"));
    const QString pdf = file(QStringLiteral("l.pdf"));
    nfe.exportarDanfe(QStringLiteral("1"), xml, QString(), 1, pdf);
    EXPECT_TRUE(QFile::exists(pdf));
    ASSERT_EQ(log.size(), 1);
    EXPECT_TRUE(log[0].contains(QStringLiteral("logo-que-falta.png")));
}
