// The printing operations of the slip title: preview, printer, PDF file and images.
#include "bank_slips/gbCobImpressao.h"

#include <set>
#include <stdexcept>
#include <QPainter>
#include <QPrinterInfo>
#include "bank_slips/gbBoleto.h"
#include "frame/U_Preview.h"
#include "platform/core/Files.h"
#include "platform/report/Output.h"

namespace gbCobImpressao {

namespace {

// The file names used by this process. Nothing is removed from the set, so a name stays taken
// until the program ends.
std::set<QString>& escritos()
{
    static std::set<QString> nomes;
    return nomes;
}

// The replacement printer; while it is empty, imprime uses the real one.
Impressao& impressao()
{
    static Impressao i;
    return i;
}

ListaImpressoras& listaImpressoras()
{
    static ListaImpressoras l;
    return l;
}

} // namespace

QString NomeArquivoPDF(const gbCobranca::TgbTitulo& ATitulo)
{
    // The time goes down to the second only, so the same title exported twice within one second
    // gives the same base name. The loop below settles that.
    QString digitos;
    for (QChar c : gbCobranca::Agora().format(QStringLiteral("dd/mm/yyyy hh:nn:ss")))
        if (c.isDigit()) digitos += c;
    // The document number often holds "/" ("000123/01"): the name stays one file of the folder.
    const QString base = plat::files::normaliseFileName(QStringLiteral("Tit") + ATitulo.NossoNumero
                                                        + ATitulo.NumeroDocumento + digitos);
    QString nome = base + QStringLiteral(".pdf");
    // The number is put on base, not on the last try, so a third file ends in "-3" and not in
    // "-2-3". The name is not reserved here: until RegistraArquivoPDF is called, another call can
    // return it again.
    for (int n = 2; escritos().count(nome); ++n) nome = base + u'-' + QString::number(n) + QStringLiteral(".pdf");
    return nome;
}

void RegistraArquivoPDF(const QString& nome) { escritos().insert(nome); }

QString SelecionarImpressoraPDF()
{
    // A replaced list is asked on each call, just as Qt's list is, so nothing is cached between
    // calls.
    const QStringList nomes = listaImpressoras() ? listaImpressoras()() : QPrinterInfo::availablePrinterNames();
    for (const QString& n : nomes)
        if (n.toUpper().contains(QStringLiteral("PDF"))) return n;
    return {};
}

void DefineImpressao(Impressao i) { impressao() = std::move(i); }
void DefineListaImpressoras(ListaImpressoras l) { listaImpressoras() = std::move(l); }

namespace {

void imprime(const plat::report::Document& doc, const QString& impressora)
{
    // A replacement takes over completely: the real printer is not touched, and an exception it
    // throws passes straight to the caller.
    if (impressao()) {
        impressao()(doc, impressora);
        return;
    }
    QString erro;
    if (!plat::report::printDocument(doc, impressora, &erro)) throw std::runtime_error(erro.toStdString());
}

QDateTime momento() { return gbCobranca::Agora().toQt(); }

// Chooses the layout for the title's bank, fills it and gives it to the caller to own. Printing,
// preview and PDF export all start here, so an error in the fill stops them before any output.
std::unique_ptr<gbBoleto::TBoletoLeiaute> leiautePreenchido(gbCobranca::TgbTitulo& t)
{
    auto l = gbBoleto::CriarLeiaute(gbCobPreparacao::EscolherLeiaute(t));
    gbBoleto::Preencher(*l, t);
    return l;
}

// ExportarPDF: the slip's pages, A4, into the file.
void exportarPDF(gbBoleto::TBoletoLeiaute& l, const QString& caminho)
{
    const plat::report::Document doc = l.Relatorio.render(momento());
    QString erro;
    if (!plat::report::writePdf(doc, caminho, &erro)) throw std::runtime_error(erro.toStdString());
}

} // namespace

// Writes to the given path without recording a name, so NomeArquivoPDF does not learn of this
// file.
void ExportarPDF(gbCobranca::TgbTitulo& ATitulo, const QString& caminho)
{
    auto l = leiautePreenchido(ATitulo);
    exportarPDF(*l, caminho);
}

} // namespace gbCobImpressao

namespace gbCobranca {

using namespace gbCobImpressao;

void TgbTitulo::Visualizar()
{
    auto l = leiautePreenchido(*this);
    // The preview gets the report itself, not a rendered document as printer and PDF do.
    U_Preview::Visualiza(l->Relatorio);
}

void TgbTitulo::Imprimir()
{
    auto l = leiautePreenchido(*this);
    imprime(l->Relatorio.render(momento()), l->Impressora);
}

QString TgbTitulo::GerarPDF(const QString& Operacao, const QString& OrigemGeracao, QStringList& MensagemInstrucao)
{
    const QString pasta = plat::files::tempFolder();
    const QString nome = NomeArquivoPDF(*this);
    const QString caminho = plat::files::pathInFolder(pasta, nome);
    auto l = leiautePreenchido(*this);
    MensagemInstrucao = l->Linhas(QStringLiteral("txtInstrucoes"));
    // For origin "A" the layout keeps its own printer. For any other origin a PDF printer takes
    // its place, but only if one is found.
    if (OrigemGeracao != u"A") {
        const QString pdf = SelecionarImpressoraPDF();
        if (!pdf.isEmpty()) l->Impressora = pdf;
    }
    exportarPDF(*l, caminho);
    // Recorded only after the file was written; if the export throws, the name stays free.
    RegistraArquivoPDF(nome);
    // "I" prints and "V" previews; with any other first letter the file is the only result. A
    // printing error is raised after the PDF is already in the folder.
    if (Operacao.startsWith(u'I')) imprime(l->Relatorio.render(momento()), l->Impressora);
    else if (Operacao.startsWith(u'V')) U_Preview::Visualiza(l->Relatorio);
    return caminho;
}

QImage TgbTitulo::ImagemBoleto()
{
    // This layout is used for every bank; EscolherLeiaute is not asked, so the picture can differ
    // from the printed slip.
    gbBoleto::TBoleto l;
    gbBoleto::PreencherBoleto(l, *this);
    const plat::report::Document doc = l.Relatorio.render(momento());
    // The scale is 96 dots per inch over 25.4 mm, about 3.78 pixels per millimetre, which makes an
    // A4 page roughly 794 by 1123 pixels. Only the first page, index 0, is drawn.
    const QImage pagina = plat::report::pageImage(doc, 0, 96.0 / 25.4);
    return pagina.convertToFormat(QImage::Format_Mono, Qt::ThresholdDither);
}

QImage TgbTitulo::ImagemFichaCompensacao()
{
    const QImage boleto = ImagemBoleto();
    const int w = boleto.width(), h = boleto.height();
    // Keeps the part of the page below row 719. The offsets are pixels at the scale of
    // ImagemBoleto and must change with it, and the page has to be more than 720 rows high.
    QImage ficha(w, h - 719, QImage::Format_RGB32);
    // A new QImage has undefined pixels, so it is filled before anything is drawn.
    ficha.fill(Qt::white);
    QPainter p(&ficha);
    // The source is 727 pixels wide and is stretched to the full width w: on a 794-pixel page that
    // is about 9 percent wider, while the height hardly changes.
    p.drawImage(QRect(0, 0, w, h - 719), boleto, QRect(35, 720, 762 - 35, h - 720));
    p.end();
    return ficha;
}

} // namespace gbCobranca
