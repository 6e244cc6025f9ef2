// Slip PDFs: 200 generic slips written one file each (layout built, filled, laid out and written
// per slip), against one 200-page band report carrying the same items, written once.
// Prints "slip_pdf ratio X.XX" (slips time / report time) last.
#include <cstdio>
#include <QApplication>
#include <QTemporaryDir>
#include "BenchSupport.h"
#include "bank_slips/gbBoleto.h"
#include "bank_slips/gbCobImpressao.h"
#include "platform/report/Output.h"

namespace {

// Sets both the number of slip files and the number of rows in the report. The two sides must stay
// equal for the ratio to compare the same number of pages.
constexpr int kSlips = 200;

// Builds the sample title that all slips share. NossoNumero is not set here; the slip loop in main
// gives each slip its own.
gbCobranca::TgbTitulo titulo()
{
    gbCobranca::TgbTitulo t;
    t.Cedente.ContaBancaria.Banco.SetCodigo(QStringLiteral("237"));
    t.Cedente.ContaBancaria.CodigoAgencia = QStringLiteral("1234");
    t.Cedente.ContaBancaria.NumeroConta = QStringLiteral("12345");
    t.Cedente.CodigoCedente = QStringLiteral("12345");
    t.Cedente.Nome = QStringLiteral("Frigorifico Modelo Ltda");
    t.Cedente.EnderecoCedente = QStringLiteral("Rua das Industrias, 100 - Chapeco/SC");
    t.Carteira = QStringLiteral("09");
    t.NumeroDocumento = QStringLiteral("000123/01");
    t.ValorDocumento = plat::Currency::fromDouble(1234.5);
    t.DataVencimento = plat::DateTime::encode(2025, 3, 10);
    t.DataDocumento = plat::DateTime::encode(2025, 3, 1);
    t.Sacado.Nome = QStringLiteral("Mercado Central S.A.");
    t.Sacado.NumeroCPFCGC = QStringLiteral("98765432000110");
    t.Sacado.TipoInscricao = gbCobranca::TTipoInscricao::tiPessoaJuridica;
    t.Instrucoes = QStringList{QStringLiteral("Nao receber apos 30 dias do vencimento")};
    return t;
}

// The items of a laid-out slip page as the printables of one page-high detail band.
plat::report::Report relatorioCom(const plat::report::Document& doc, plat::report::DataSource& linhas)
{
    plat::report::Report r;
    // Item rectangles are copied unchanged from a laid-out page, so the report must add no margin
    // of its own or everything would shift.
    r.margins = {0, 0, 0, 0};
    // The report holds only a pointer, so the data source has to outlive it.
    r.data = &linhas;
    // A band as tall as the page leaves room for one row a page, so 200 rows make 200 pages.
    plat::report::Band& b = r.addBand(plat::report::BandKind::Detail, doc.pageSize.height(), QStringLiteral("Pagina"));
    // Takes the first page only, and the document must have one.
    for (const plat::report::PageItem& i : doc.pages[0].items) {
        plat::report::Printable p;
        p.kind = i.kind;
        p.name = i.name;
        p.rect = i.rect;
        p.text = i.text;
        p.alignment = i.alignment;
        p.font = i.font;
        p.color = i.color;
        p.background = i.background;
        p.wordWrap = i.wordWrap;
        p.image = i.image;
        p.stretch = i.stretch;
        p.penWidth = i.penWidth;
        b.add(std::move(p));
    }
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    // The folder and the PDFs in it are removed when this object goes out of scope.
    QTemporaryDir pasta;
    gbCobranca::TgbTitulo t = titulo();

    const double boletos = bench::best(
        [&] {
            const auto a = bench::Clock::now();
            for (int i = 0; i < kSlips; ++i) {
                // Numbers run from 10000 to 10199, so the content changes from slip to slip. The
                // file names repeat in each round, which overwrites the earlier files.
                t.NossoNumero = QString::number(10000 + i);
                gbCobImpressao::ExportarPDF(t, pasta.filePath(QStringLiteral("boleto%1.pdf").arg(i)));
            }
            return bench::seconds(a, bench::Clock::now());
        },
        3);

    gbBoleto::TBoleto l;
    gbBoleto::PreencherBoleto(l, t);
    // The slip is laid out once, outside the clock; the timed report below repeats only its own
    // rendering and writing. The title still carries the last number of the loop, 10199.
    const plat::report::Document pagina = l.Relatorio.render();
    plat::report::MemoryDataSource linhas(QStringList{QStringLiteral("N")}, {});
    // No printable refers to N; the rows serve only to make the band repeat.
    for (int i = 0; i < kSlips; ++i) linhas.addRow({i});
    plat::report::Report relatorio = relatorioCom(pagina, linhas);
    const double unico = bench::best(
        [&] {
            const auto a = bench::Clock::now();
            const plat::report::Document doc = relatorio.render();
            // A different page count is only reported and the run goes on, so a ratio printed
            // after this message compares unequal work.
            if (doc.pageCount() != kSlips) std::fprintf(stderr, "report of %d pages\n", doc.pageCount());
            QString erro;
            if (!plat::report::writePdf(doc, pasta.filePath(QStringLiteral("relatorio.pdf")), &erro))
                std::fprintf(stderr, "%s\n", erro.toUtf8().constData());
            return bench::seconds(a, bench::Clock::now());
        },
        3);

    std::printf("%d slips, one file each: %.3f s\n", kSlips, boletos);
    std::printf("one %d-page report: %.3f s\n", kSlips, unico);
    std::printf("slip_pdf ratio %.2f\n", boletos / unico);
    return 0;
}
