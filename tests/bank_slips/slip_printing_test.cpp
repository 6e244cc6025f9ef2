// The printing operations of the slip title: the PDF file and its name, the operation and origin
// of GerarPDF, printing and preview, failures, and the slip images.
#include <gtest/gtest.h>
#include <algorithm>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTemporaryDir>
#include "bank_slips/gbBoleto.h"
#include "bank_slips/gbCobImpressao.h"
#include "frame/U_Preview.h"
#include "platform/ui/Controls.h"
#include "platform/report/Preview.h"
#include "tests/bank_slips/Boletos.h"
#include "tests/bank_slips/LeituraCodigo.h"
#include "tests/support/Dialogs.h"

namespace {

using gbCobranca::TgbTitulo;
using plat::ui::Form;
using namespace slipstest;

// The closing space matters: tests append one more pair such as NossoNumero=71001 straight after
// it.
const char* const k237 = "Banco=237 CodigoAgencia=1234 Carteira=09 CodigoCedente=12345 NumeroConta=12345 ";

// One slip sent to a printer.
struct Impresso {
    // Empty when the layout kept its own printer instead of being pointed at a named one.
    QString impressora;
    QString titulo;
    int paginas = 0;
};

// A temporary folder of the test's own, a recording printer and a printer list of the test's.
class SlipPrinting : public kalvotest::DialogTest {
protected:
    // Redirects what the slip code would share with the machine: the temporary folder through
    // TMPDIR, the printer and the printer list through two hooks. The members are already built
    // when this body runs, so pasta has a path to give.
    SlipPrinting()
    {
        // qgetenv gives a null array for an unset variable and an empty one for a variable set to
        // nothing; the destructor relies on that difference to put back exactly what was there.
        antigo_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", pasta.path().toUtf8());
        gbCobImpressao::DefineImpressao([this](const plat::report::Document& d, const QString& impressora) {
            impressos.push_back({impressora, d.title, d.pageCount()});
        });
        // The list is read through this at every call, so a test can replace impressoras halfway
        // and the next GerarPDF sees the new one.
        gbCobImpressao::DefineListaImpressoras([this] { return impressoras; });
    }
    ~SlipPrinting() override
    {
        // Both hooks hold a pointer to this fixture and live longer than it, so they must be
        // emptied before its members go.
        gbCobImpressao::DefineImpressao({});
        gbCobImpressao::DefineListaImpressoras({});
        if (antigo_.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", antigo_);
    }

    // Builds the PDF and drops the instruction lines. The defaults X and A neither print nor
    // preview, nor do they choose another printer.
    QString gera(TgbTitulo& t, const QString& operacao = QStringLiteral("X"), const QString& origem = QStringLiteral("A"))
    {
        QStringList linhas;
        return t.GerarPDF(operacao, origem, linhas);
    }
    QString temp() const { return QDir(pasta.path()).absolutePath() + u'/'; }

    // Its destructor removes the folder with the PDFs in it, after the fixture's destructor has
    // already put TMPDIR back.
    QTemporaryDir pasta;
    // Holds the time still, so that names can be compared whole: 03032025140509 is 03/03/2025 at
    // 14:05:09.
    RelogioFixo relogio;
    std::vector<Impresso> impressos;
    // The two PDF names differ in case and stand after a laser printer, so a test can tell a
    // search that ignores case and takes the first match from one that takes the first printer or
    // the last match.
    QStringList impressoras{QStringLiteral("Laser do Financeiro"), QStringLiteral("Microsoft Print to pdf"),
                            QStringLiteral("Outra PDF")};

private:
    QByteArray antigo_;
};

// The expected name is Tit, then 71001, then 000123/01 with its slash turned into an underscore,
// then the fourteen digits of the clock.
TEST_F(SlipPrinting, FileNameIsTitOurNumberDocumentAndTheFourteenDigitsInTheTemporaryFolder)
{
    TgbTitulo t = boleto(QString::fromLatin1(k237) + QStringLiteral("NossoNumero=71001"));
    t.NumeroDocumento = QStringLiteral("000123/01");   // the "/" stays inside the folder
    const QString caminho = gera(t);
    EXPECT_EQ(caminho, temp() + QStringLiteral("Tit71001000123_0103032025140509.pdf"));
    EXPECT_TRUE(QFileInfo(caminho).isFile());
    // Folders are listed too: a slash left in the name would show here as a subfolder 71001000123
    // or a similar stray entry.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
              QStringList{QStringLiteral("Tit71001000123_0103032025140509.pdf")});
    // Only the file name is altered; the slip still prints the document number with its slash.
    EXPECT_TRUE(textoPdf(caminho, false).contains(QStringLiteral("000123/01")));

    // A number that climbs out of the folder must still end in a file directly inside it.
    t.NumeroDocumento = QStringLiteral("../../x");
    EXPECT_EQ(QFileInfo(gera(t)).absolutePath() + u'/', temp());
}

TEST_F(SlipPrinting, ANameWrittenBeforeInThisRunGetsTheNextNumberAndAnOldFileIsOverwritten)
{
    // A file an earlier run left under the name: overwritten, no suffix.
    const QString antigo = temp() + QStringLiteral("Tit7200134503032025140509.pdf");
    {
        // The inner block closes the file, and so flushes it, before GerarPDF writes to the same
        // name.
        QFile f(antigo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("restos");
    }
    TgbTitulo a = boleto(QString::fromLatin1(k237) + QStringLiteral("NossoNumero=72001"));
    a.NumeroDocumento = QStringLiteral("345");
    EXPECT_EQ(gera(a), antigo);
    // pdfinfo finds a page count only in a real PDF, so the old text is gone and not merely left
    // in place.
    EXPECT_TRUE(roda(QStringLiteral("pdfinfo"), {antigo}).contains(QStringLiteral("Pages:")));

    // The same title again in the same second, and a title whose numbers join alike.
    EXPECT_EQ(gera(a), temp() + QStringLiteral("Tit7200134503032025140509-2.pdf"));
    // 720013 followed by 45 gives the same 72001345 as 72001 followed by 345. The counter
    // therefore goes by the finished name and not by the title, and this one is the third.
    TgbTitulo b = boleto(QString::fromLatin1(k237) + QStringLiteral("NossoNumero=720013"));
    b.NumeroDocumento = QStringLiteral("45");
    EXPECT_EQ(gera(b), temp() + QStringLiteral("Tit7200134503032025140509-3.pdf"));
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files).size(), 3);
    // The suffixed file must hold the second title, not another copy of the first.
    EXPECT_TRUE(textoPdf(temp() + QStringLiteral("Tit7200134503032025140509-3.pdf"), false).contains(QStringLiteral("720013")));
}

TEST_F(SlipPrinting, InstructionLinesComeBackAsPrintedTitleLinesFirstForBank329)
{
    TgbTitulo t = boleto(QStringLiteral("Banco=329 CodigoAgencia=3333 CodigoCedente=1234567 DigitoCodigoCedente=8 NumeroConta=1234 "
                                        "Carteira=01 NossoNumero=55 GeraObsevacaoPadraoVariaveis=1 ValorMoraJuros=0,41 "
                                        "DataMoraJuros=11/03/2025 DataProtesto=20/03/2025"));
    // The old entry shows that GerarPDF replaces the caller's list instead of adding to it.
    QStringList linhas{QStringLiteral("antiga")};
    const QString caminho = t.GerarPDF(QStringLiteral("X"), QStringLiteral("A"), linhas);
    // The protest line carries DataProtesto and the interest line carries ValorMoraJuros and
    // DataMoraJuros; both come after the line that uses none of these values.
    const QStringList esperadas{QString::fromUtf8("Não receber após 30 dias do vencimento"),
                                QStringLiteral("Protestar em 20/03/2025"),
                                QStringLiteral("Cobrar juros de R$ 0,41 por dia de atraso para pagamento a partir de 11/03/2025")};
    EXPECT_EQ(linhas, esperadas);
    const QString texto = textoPdf(caminho, false);
    for (const QString& l : esperadas) EXPECT_EQ(texto.count(l), 2) << l.toStdString();   // receipt and stub
    // Filling a layout by hand, without GerarPDF, must put the same three lines in both
    // instruction fields, in the same order.
    gbBoleto::TBoleto l;
    gbBoleto::PreencherBoleto(l, t);
    EXPECT_EQ(l.Linhas(QStringLiteral("txtInstrucoes")), esperadas);
    EXPECT_EQ(l.Linhas(QStringLiteral("txtInstrucoes3")), esperadas);
}

struct Operacao {
    const char* operacao;
    bool imprime, visualiza;
};

// Found by googletest through the namespace of Operacao; without it a failing case would be shown
// as raw bytes.
void PrintTo(const Operacao& o, std::ostream* os) { *os << '"' << o.operacao << '"'; }

class SlipPrintingOperation : public SlipPrinting, public ::testing::WithParamInterface<Operacao> {};

// Runs GerarPDF once for each operation and checks the three outcomes together: the file is
// written in every case, while printing and preview follow the flags of the case.
TEST_P(SlipPrintingOperation, OnlyTheFirstCharacterChoosesPrintOrPreview)
{
    const Operacao o = GetParam();
    TgbTitulo t = boleto(QString::fromLatin1(k237) + QStringLiteral("NossoNumero=73001"));
    const QString linha = t.CodigoBarra().LinhaDigitavel();
    bool viu = false;
    // The answer to the preview must be queued before gera, because the call does not return until
    // the modal form is closed.
    if (o.visualiza)
        modal->then(
            [&](Form& f) {
                // A cast to a reference throws when the form is of another class, so a wrong
                // dialog cannot pass unnoticed.
                auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
                viu = true;
                EXPECT_EQ(p.ppViewer1->pageCount(), 1);
                EXPECT_TRUE(p.ppViewer1->document().texts(0).contains(linha));
                // One layout is alive while the preview shows; the check after gera expects none,
                // so the layout is freed on the way out.
                EXPECT_EQ(gbBoleto::TBoletoLeiaute::Vivos(), 1);
                p.B_Sair->click();
            },
            "F_Preview");
    const QString caminho = gera(t, QString::fromLatin1(o.operacao));
    EXPECT_TRUE(QFileInfo(caminho).isFile());
    EXPECT_EQ(viu, o.visualiza);
    // Stops the test on a wrong count, since impressos[0] is read next.
    ASSERT_EQ(impressos.size(), o.imprime ? 1u : 0u);
    if (o.imprime) {
        EXPECT_EQ(impressos[0].paginas, 1);
        // This title starts with a space and has two after the document number. The one Imprimir
        // gives, checked in PrintAndPreviewUseTheLayoutOfTheBank, has neither.
        EXPECT_EQ(impressos[0].titulo, QString::fromUtf8(" Cobrança - 000123/01  ") + t.Cedente.ContaBancaria.Banco.Nome()
                                           + QStringLiteral(" - Sacado: Mercado Central S.A."));
    }
    EXPECT_EQ(gbBoleto::TBoletoLeiaute::Vivos(), 0);
}

INSTANTIATE_TEST_SUITE_P(Operacoes, SlipPrintingOperation,
                         ::testing::Values(Operacao{"X", false, false}, Operacao{"", false, false},
                                           Operacao{"Imprimir", true, false}, Operacao{"I", true, false},
                                           Operacao{"Visualizar", false, true}, Operacao{"imprimir", false, false},
                                           Operacao{"XImprimir", false, false}));

TEST_F(SlipPrinting, OriginOtherThanAPointsTheLayoutAtTheFirstPdfPrinter)
{
    TgbTitulo t = boleto(QString::fromLatin1(k237) + QStringLiteral("NossoNumero=74001"));
    gera(t, QStringLiteral("I"), QStringLiteral("A"));
    gera(t, QStringLiteral("I"), QStringLiteral("G"));
    // A null origin counts as other than A and gets the PDF printer, just as G does.
    gera(t, QStringLiteral("I"), QString());
    impressoras = QStringList{QStringLiteral("Laser do Financeiro")};
    gera(t, QStringLiteral("I"), QStringLiteral("G"));
    ASSERT_EQ(impressos.size(), 4u);
    EXPECT_EQ(impressos[0].impressora, QString());
    EXPECT_EQ(impressos[1].impressora, QStringLiteral("Microsoft Print to pdf"));
    EXPECT_EQ(impressos[2].impressora, QStringLiteral("Microsoft Print to pdf"));
    EXPECT_EQ(impressos[3].impressora, QString());   // no PDF printer: the layout's own
}

TEST_F(SlipPrinting, PrintAndPreviewUseTheLayoutOfTheBank)
{
    TgbTitulo t = boleto(QStringLiteral("Banco=399 CobrancaRegistrada=0 CodigoCedente=1234567 NossoNumero=1234567890123456 "
                                        "DataJuliana=0695 Carteira=CNR"));
    // Printing directly takes no origin, so the layout keeps its own printer.
    t.Imprimir();
    ASSERT_EQ(impressos.size(), 1u);
    EXPECT_EQ(impressos[0].impressora, QString());
    EXPECT_TRUE(impressos[0].titulo.startsWith(QString::fromUtf8("Cobrança - 000123/01 - HSBC - Sacado: ")));
    bool viu = false;
    modal->then(
        [&](Form& f) {
            auto& p = dynamic_cast<U_Preview::TF_Preview&>(f);
            viu = true;
            EXPECT_TRUE(p.ppViewer1->document().texts(0).contains(QString::fromUtf8("CNR - COBRANÇA NÃO REGISTRADA")));
            p.B_Sair->click();
        },
        "F_Preview");
    t.Visualizar();
    EXPECT_TRUE(viu);
    EXPECT_EQ(gbBoleto::TBoletoLeiaute::Vivos(), 0);
    // The global pointer to the preview must be null again once the form has closed.
    EXPECT_EQ(U_Preview::F_Preview, nullptr);
}

TEST_F(SlipPrinting, AFailingFillWritesNothingAndLeavesNoLayout)
{
    // Our number 0 is refused while the layout is being filled, before there is anything to write
    // or print.
    TgbTitulo t = boleto(QString::fromLatin1(k237) + QStringLiteral("NossoNumero=0"));
    QStringList linhas{QStringLiteral("antiga")};
    // The assignment in the next call never happens when GerarPDF throws, so this value must
    // survive.
    QString caminho = QStringLiteral("nada");
    EXPECT_EQ(erro([&] { caminho = t.GerarPDF(QStringLiteral("I"), QStringLiteral("G"), linhas); }),
              QString::fromUtf8("Nosso Número em branco ou Inválido (0)!"));
    EXPECT_EQ(caminho, QStringLiteral("nada"));
    EXPECT_EQ(linhas, QStringList{QStringLiteral("antiga")});
    EXPECT_EQ(gbBoleto::TBoletoLeiaute::Vivos(), 0);
    EXPECT_TRUE(QDir(pasta.path()).entryList(QDir::Files).isEmpty());
    EXPECT_TRUE(impressos.empty());
    EXPECT_FALSE(erro([&] { t.Imprimir(); }).isEmpty());
    EXPECT_EQ(gbBoleto::TBoletoLeiaute::Vivos(), 0);
}

TEST_F(SlipPrinting, APrinterFailurePassesOnAndThePdfWrittenStays)
{
    // Replaces the recording printer for this test; the fixture's destructor empties the hook
    // afterwards.
    gbCobImpressao::DefineImpressao([](const plat::report::Document&, const QString&) {
        throw std::runtime_error("impressora desligada");
    });
    TgbTitulo t = boleto(QString::fromLatin1(k237) + QStringLiteral("NossoNumero=75001"));
    QStringList linhas;
    try {
        t.GerarPDF(QStringLiteral("Imprimir"), QStringLiteral("A"), linhas);
        ADD_FAILURE() << "the printer's failure was swallowed";
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "impressora desligada");
    }
    EXPECT_EQ(gbBoleto::TBoletoLeiaute::Vivos(), 0);
    // The PDF is written before the print starts, so a printer that fails leaves a complete file
    // behind.
    EXPECT_EQ(QDir(pasta.path()).entryList(QDir::Files), QStringList{QStringLiteral("Tit75001000123_0103032025140509.pdf")});
}

// ---------------------------------------------------------------- images

// A picture stretched from its own 405 pixels to 415: narrow bars 1 or 2 wide, wide ones 3 or 4.
char esticadas(int w) { return w <= 2 ? 'N' : w <= 4 ? 'W' : 0; }

// The bar code found on a row of a picture, from its first black pixel to its last.
QString codigoNaLinha(const QImage& img, int y)
{
    // First and last black columns, -1 until one is found. The mask in the loop drops the alpha
    // byte, so opaque black compares as 0.
    int a = -1, b = -1;
    for (int x = 0; x < img.width(); ++x)
        if ((img.pixel(x, y) & 0xFFFFFF) == 0) {
            if (a < 0) a = x;
            b = x;
        }
    // A row without black gives a null string, which cannot equal the expected digits.
    if (a < 0) return {};
    // Cutting the row down to a..b drops the white margins, so the runs start and end on a bar.
    // The copy is one row high, hence row 0.
    return decodifica(corridas(img.copy(a, y, b - a + 1, 1), 0), esticadas);
}

TEST_F(SlipPrinting, SlipImageIsTheGenericPageInMonochromeAndTheStubIsCutFromIt)
{
    // Bank 104 has its own layout; the images always use the generic one.
    TgbTitulo t = boleto(QStringLiteral("Banco=104 CodigoAgencia=1234 CodigoCedente=123456 DigitoCodigoCedente=7 Carteira=1 "
                                        "NossoNumero=14000000000012345"));
    const QString digitos = t.CodigoBarra().Codigo;
    // Converted to RGB32 so that pixels compare as plain colours. This variable hides the helper
    // boleto() for the rest of the test.
    const QImage boleto = t.ImagemBoleto().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(t.ImagemBoleto().format(), QImage::Format_Mono);
    ASSERT_EQ(boleto.size(), QSize(794, 1123));
    EXPECT_EQ(gbBoleto::TBoletoLeiaute::Vivos(), 0);
    // The stub's bar code at the foot of the page: 415 x 49 from (35, 1032).
    EXPECT_EQ(codigoNaLinha(boleto, 1032 + 24), digitos);

    const QImage ficha = t.ImagemFichaCompensacao().convertToFormat(QImage::Format_RGB32);
    // 1123 - 719 leaves 404 rows.
    ASSERT_EQ(ficha.size(), QSize(794, 1123 - 719));
    EXPECT_EQ(ficha.pixel(0, 0), boleto.pixel(35, 720));
    // Every pixel is the slip's at (35, 720) plus its place scaled back (727 columns stretched
    // over 794, the rows over one more), give or take the neighbouring source column.
    int diferentes = 0, pretos = 0;
    for (int y = 0; y < ficha.height(); ++y)
        for (int x = 0; x < ficha.width(); ++x) {
            const QRgb f = ficha.pixel(x, y) & 0xFFFFFF;
            pretos += f == 0;
            // Adding 0.5 samples the middle of a pixel. Column 0 maps to 35 and column 793 to 35 +
            // 726 = 761; row 403 maps to 720 + 402 = 1122, the last row of the page.
            const int sx = 35 + int((x + 0.5) * 727 / 794), sy = 720 + int((y + 0.5) * 403 / 404);
            bool igual = false;
            // Rounding may pick the neighbouring column when the picture is stretched; the clamp
            // keeps the trial inside columns 35 to 761 of the stub.
            for (int d : {0, -1, 1})
                igual = igual || f == (boleto.pixel(std::clamp(sx + d, 35, 761), sy) & 0xFFFFFF);
            diferentes += !igual;
        }
    // Two blank pictures would match everywhere, so a minimum of black is required first.
    EXPECT_GT(pretos, 10000);
    // 794 x 404 is 320776 pixels, so fewer than 320 may differ.
    EXPECT_LT(diferentes, ficha.width() * ficha.height() / 1000);
}

} // namespace
