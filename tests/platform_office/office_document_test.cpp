// Filling word-processor documents: tags in the body and the header, split over runs, repeated,
// with empty values and with markup characters, in both formats; the copies written and read
// back; the spooler wait with a queue that empties and one that never does.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "platform/office/Office.h"
#include "platform/office/OfficeDocument.h"
#include "tests/platform_office/OfficeFixtures.h"
#include "tests/support/Text.h"

namespace {

using plat::office::Document;
using plat::office::Format;

using kalvotest::u;

// One filling: the document, the tag and its value, and what must come of it. The count is of tags
// replaced, not of paragraphs touched.
struct Caso {
    const char* nome;
    QStringList corpo;
    QString cabecalho;
    const char* tag;
    const char* valor;
    int trocas;
    QString esperado;   // the whole text afterwards, paragraph per line, the header's last
};

class FillTest : public ::testing::TestWithParam<Format> {
protected:
    // Builds the document in the format under test and opens it from memory, so each case starts
    // from a fresh one.
    std::unique_ptr<Document> abre(const QStringList& corpo, const QString& cabecalho)
    {
        const QByteArray b = GetParam() == Format::Docx ? officetest::docx(corpo, cabecalho) : officetest::odt(corpo, cabecalho);
        return Document::fromBytes(b, QStringLiteral("modelo"));
    }
};

TEST_P(FillTest, ReplacesEveryOccurrenceWhereverTheTagLies)
{
    // Most expected texts end in a line break because the empty header paragraph still counts as
    // the last line. In the case split at the brackets, the third run, "> e <<", closes one tag
    // and opens the next, so a single run takes part in two replacements. In the case whose value
    // holds the tag, the count is 1: inserted text is not searched again, or the filling would
    // never end.
    const Caso casos[] = {
        {"repeated", {u("Contratante: <<NOME>>, <<NOME>>."), u("Fim <<NOME>>")}, {}, "<<NOME>>", "Frigorífico", 3,
         u("Contratante: Frigorífico, Frigorífico.\nFim Frigorífico\n")},
        {"null field", {u("Placa: <<PLACA>>!")}, {}, "<<PLACA>>", "", 1, u("Placa: !\n")},
        {"split over runs", {u("Valor: <<VAL|OR_F|RETE>> reais")}, {}, "<<VALOR_FRETE>>", "1.500,00", 1,
         u("Valor: 1.500,00 reais\n")},
        {"split at the brackets", {u("<|<CTE>|> e <<|CTE>>")}, {}, "<<CTE>>", "812", 2, u("812 e 812\n")},
        {"header", {u("Corpo")}, u("CT-e <<NUMERO>>"), "<<NUMERO>>", "4411", 1, u("Corpo\nCT-e 4411")},
        {"markup characters", {u("<<OBS>>")}, {}, "<<OBS>>", "A & B <C>", 1, u("A & B <C>\n")},
        {"value holding the tag", {u("<<X>>")}, {}, "<<X>>", "<<X>><<X>>", 1, u("<<X>><<X>>\n")},
        {"other tag untouched", {u("<<OUTRO>> <<X>>")}, {}, "<<X>>", "1", 1, u("<<OUTRO>> 1\n")},
    };
    for (const Caso& c : casos) {
        auto d = abre(c.corpo, c.cabecalho);
        // The count covers the body and the header together. The repeated case gives 3, two in the
        // first paragraph and one in the second.
        EXPECT_EQ(d->replaceAll(u(c.tag), u(c.valor)), c.trocas) << c.nome;
        // Written and read again: the file holds what was filled.
        auto lido = Document::fromBytes(d->toBytes());
        EXPECT_EQ(lido->plainText(), c.esperado) << c.nome;
    }
}

INSTANTIATE_TEST_SUITE_P(Formats, FillTest, ::testing::Values(Format::Docx, Format::Odt),
                         [](const auto& i) { return i.param == Format::Docx ? std::string("Docx") : std::string("Odt"); });

TEST(OfficeDocumentTest, RefusesWhatIsNotADocument)
{
    EXPECT_THROW(Document::fromBytes(QByteArrayLiteral("not a zip"), QStringLiteral("x")), plat::office::OfficeError);
    // A proper zip without the parts of either format: being able to open the package is not
    // enough.
    const QByteArray zip = plat::office::writeZip({{QStringLiteral("a.txt"), QByteArrayLiteral("a")}});
    EXPECT_THROW(Document::fromBytes(zip, QStringLiteral("x")), plat::office::OfficeError);
}

TEST(OfficeDocumentTest, OdtKeepsItsMediaTypeFirstAndStored)
{
    auto d = Document::fromBytes(officetest::odt({u("<<A>>")}));
    d->replaceAll(QStringLiteral("<<A>>"), QStringLiteral("b"));
    // The fixed part of a zip local header takes 30 bytes. The name mimetype fills the next 8, so
    // with no extra field the data starts at byte 38, and the media type is 39 characters long.
    // Compression, another order or an extra field would each shift or change these bytes.
    const QByteArray bytes = d->toBytes();
    // A stored first entry: its name and then its data follow the local header uncompressed.
    EXPECT_EQ(bytes.mid(30, 8), QByteArrayLiteral("mimetype"));
    EXPECT_EQ(bytes.mid(38, 39), QByteArrayLiteral("application/vnd.oasis.opendocument.text"));
}

TEST(OfficeApplicationTest, CopiesAreSavedUnderTheModelsPathAndNumberAndPrinted)
{
    QTemporaryDir dir;
    // The model has no extension. The copies are named by adding the number and ".doc" to its
    // path, as in contrato0.doc, though their content is DOCX.
    const QString modelo = dir.filePath(QStringLiteral("contrato"));
    {
        QFile f(modelo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(officetest::docx({u("Nº <<N>>")}));
    }
    QStringList impressos, abertos;
    // The functions that print and open files are swapped for ones that only take notes, so no
    // printer or program is needed. The earlier ones are kept to be put back.
    auto p = plat::office::setPrintFile([&](const QString& f, const QString& imp, int c) {
        impressos << QStringLiteral("%1 %2 %3").arg(QFileInfo(f).fileName(), imp).arg(c);
        return true;
    });
    auto o = plat::office::setOpenFile([&](const QString& f) {
        abertos << QFileInfo(f).fileName();
        return true;
    });
    plat::office::Application app(Format::Docx);
    app.open(modelo, 0).replaceAll(QStringLiteral("<<N>>"), QStringLiteral("1"));
    // A reference to a document that the application keeps; the test does not own it.
    plat::office::Document& segunda = app.open(modelo, 1);
    segunda.replaceAll(QStringLiteral("<<N>>"), QStringLiteral("2"));
    EXPECT_TRUE(app.print(segunda, QStringLiteral("Laser"), 2));
    app.setVisible(true);
    // The second call must change nothing: each copy appears once in the list of opened files.
    app.setVisible(true);
    plat::office::setPrintFile(std::move(p));
    plat::office::setOpenFile(std::move(o));
    EXPECT_EQ(impressos, QStringList{QStringLiteral("contrato1.doc Laser 2")});
    EXPECT_EQ(abertos, (QStringList{QStringLiteral("contrato0.doc"), QStringLiteral("contrato1.doc")}));
    // Read from disk: both copies must have been saved with their own values, although only the
    // second was printed.
    EXPECT_EQ(Document::open(modelo + QStringLiteral("0.doc"))->plainText(), u("Nº 1\n"));
    EXPECT_EQ(Document::open(modelo + QStringLiteral("1.doc"))->plainText(), u("Nº 2\n"));
}

// ---- spooler wait -----------------------------------------------------------------------

class RelogioFalso : public plat::office::Clock {
public:
    // Time passes only through sleepMs, so the waits take no real time and the number of sleeps is
    // exact.
    qint64 agora = 0;
    int dormidas = 0;
    qint64 elapsedMs() override { return agora; }
    void sleepMs(int ms) override { agora += ms; ++dormidas; }
};

// A print queue that loses one job each time it is asked.
class FilaFalsa : public plat::office::PrintQueue {
public:
    explicit FilaFalsa(int n) : restantes(n) {}
    int restantes;   // -1: never empties
    // The count is returned before it is lowered: a queue of 3 answers 3, 2, 1 and then 0 from
    // there on. A negative one answers 3 every time.
    int jobs(const QString&) override { return restantes < 0 ? 3 : restantes > 0 ? restantes-- : 0; }
};

TEST(SpoolerWaitTest, SleepsUntilTheQueueEmptiesOrTheLimitPasses)
{
    // For a queue of 3 the sleeps are the first one and one after each of the answers 3, 2 and 1,
    // so 4; the answer 0 ends the wait. The two endless cases fit sleeps of 500 ms: four of them
    // reach the limit of 2000 and one reaches 500.
    struct C {
        int fila, limite;
        bool esvaziou;
        int dormidas;
    };
    // The first sleep always; one more per job seen; the limit stops a queue that never empties.
    const C casos[] = {{0, 10000, true, 1}, {3, 10000, true, 4}, {-1, 2000, false, 4}, {-1, 500, false, 1}};
    for (const C& c : casos) {
        // The plain pointer is kept to read the count later, while ownership passes to setClock.
        auto* r = new RelogioFalso;
        auto antigoRelogio = plat::office::setClock(std::unique_ptr<plat::office::Clock>(r));
        auto antigaFila = plat::office::setPrintQueue(std::make_unique<FilaFalsa>(c.fila));
        EXPECT_EQ(plat::office::waitForSpooler(QStringLiteral("Laser"), c.limite), c.esvaziou) << c.fila << " " << c.limite;
        EXPECT_EQ(r->dormidas, c.dormidas) << c.fila << " " << c.limite;
        // Putting the old clock back gives up the false one, so the count must be read before this
        // line.
        plat::office::setClock(std::move(antigoRelogio));
        plat::office::setPrintQueue(std::move(antigaFila));
    }
}

} // namespace
