// The correction letter's printed form: a generic page with the title, the NF-e's access key and
// its bar code, the event's sequence, protocol and date, and the correction text.
#include <QDomDocument>
#include <QDir>
#include <QTemporaryFile>
#include "platform/core/Files.h"
#include "platform/edoc/Components.h"
#include "platform/edoc/Render.h"
#include "platform/report/Output.h"

namespace plat::edoc {

namespace {

// Every field is plain text taken straight from the XML. A tag that is absent leaves its field
// empty, and only an empty key makes lerCarta refuse the letter.
struct Carta {
    QString chave, sequencia, correcao, protocolo, registro, cnpj;
};

// Takes the first element of that name in document order, at whatever depth, so the caller need
// not know which envelope surrounds the event. No match gives an empty string, not an error.
QString primeiro(const QDomDocument& doc, const char* nome)
{
    const QDomNodeList l = doc.elementsByTagName(QString::fromLatin1(nome));
    return l.isEmpty() ? QString() : l.at(0).toElement().text();
}

Carta lerCarta(const QString& xml)
{
    QDomDocument doc;
    if (xml.trimmed().isEmpty() || !doc.setContent(xml))
        throw RenderError(QStringLiteral("O XML da carta de correção não pôde ser lido."));
    Carta c;
    c.chave = primeiro(doc, "chNFe");
    c.sequencia = primeiro(doc, "nSeqEvento");
    c.correcao = primeiro(doc, "xCorrecao");
    c.protocolo = primeiro(doc, "nProt");
    c.registro = primeiro(doc, "dhRegEvento");
    c.cnpj = primeiro(doc, "CNPJ");
    // A missing event type reads as empty text and so fails this comparison too. Any other kind of
    // event is refused here, before a page is laid out.
    if (c.chave.isEmpty() || primeiro(doc, "tpEvento") != u"110110")
        throw RenderError(QStringLiteral("O XML informado não é de uma carta de correção."));
    return c;
}

plat::report::PageItem rotulo(const QRectF& r, const QString& texto, double pontos = 9, bool negrito = false)
{
    plat::report::PageItem i;
    i.kind = plat::report::ItemKind::Label;
    i.rect = r;
    i.text = texto;
    i.alignment = Qt::AlignLeft | Qt::AlignTop;
    i.font.pointSize = pontos;
    i.font.bold = negrito;
    i.color = Qt::black;
    i.wordWrap = true;
    return i;
}

// Builds the single page directly, without report bands, so every rectangle is a fixed place on
// the sheet: starting at 15 with a width of 180, the text ends at 195. The letter is parsed first,
// so a bad XML throws before anything is built.
plat::report::Document layout(const QString& xml)
{
    const Carta c = lerCarta(xml);
    plat::report::Document d;
    d.title = QStringLiteral("CC-e ") + c.chave;
    plat::report::Page p;
    p.items.push_back(rotulo({15, 15, 180, 10}, QStringLiteral("CARTA DE CORREÇÃO ELETRÔNICA"), 14, true));
    p.items.push_back(rotulo({15, 30, 180, 6}, QStringLiteral("Chave de acesso da NF-e"), 8, true));
    p.items.push_back(rotulo({15, 36, 180, 6}, c.chave, 10));
    plat::report::PageItem barras;
    barras.kind = plat::report::ItemKind::Image;
    barras.rect = {15, 43, 120, 14};
    barras.image = accessKeyBarcode(c.chave);
    barras.name = QStringLiteral("CODIGO_BARRAS");
    p.items.push_back(barras);
    p.items.push_back(rotulo({15, 62, 60, 6}, QStringLiteral("Sequência do evento: ") + c.sequencia));
    p.items.push_back(rotulo({80, 62, 115, 6}, QStringLiteral("Protocolo: ") + c.protocolo));
    p.items.push_back(rotulo({15, 69, 180, 6}, QStringLiteral("Registrado em: ") + c.registro));
    p.items.push_back(rotulo({15, 76, 180, 6}, QStringLiteral("CNPJ do emitente: ") + c.cnpj));
    p.items.push_back(rotulo({15, 88, 180, 6}, QStringLiteral("Correção"), 9, true));
    p.items.push_back(rotulo({15, 95, 180, 120}, c.correcao, 10));
    d.pages.push_back(std::move(p));
    return d;
}

} // namespace

void NFeComponent::exportarCCe(const QString& xmlCCe, const QString& salvarComo) const
{
    if (salvarComo.trimmed().isEmpty()) throw RenderError(QStringLiteral("Nenhum arquivo informado para a CC-e."));
    QString erro;
    // layout runs before writePdf, so its own RenderError reaches the caller unchanged and no file
    // is written for an XML that was refused.
    if (!plat::report::writePdf(layout(xmlCCe), salvarComo, &erro))
        throw RenderError(QStringLiteral("Não foi possível gravar a CC-e em %1: %2").arg(salvarComo, erro));
}

void NFeComponent::imprimirCCe(const QString& xmlCCe, const QString& impressora) const
{
    // Laid out before the temporary file is created, so a refused XML leaves no stray file behind.
    const plat::report::Document d = layout(xmlCCe);
    // The print system reads the file after this returns: it stays in the temporary folder.
    QTemporaryFile reservado(QDir::temp().filePath(QStringLiteral("cce-XXXXXX.pdf")));
    // Otherwise the destructor would delete the file on return, possibly before the print system
    // has opened it.
    reservado.setAutoRemove(false);
    // The unique name exists only once open has created the file. An empty name stands for a
    // failed open, and the test below then skips writePdf.
    const QString arquivo = reservado.open() ? reservado.fileName() : QString();
    // Closing releases the handle but keeps the file, so writePdf can write to it by name.
    reservado.close();
    QString erro;
    if (arquivo.isEmpty() || !plat::report::writePdf(d, arquivo, &erro))
        throw RenderError(QStringLiteral("Não foi possível preparar a impressão da CC-e: %1").arg(erro));
    if (!plat::files::printWithDesktop(arquivo, impressora))
        throw RenderError(QStringLiteral("Não foi possível imprimir a CC-e."));
}

} // namespace plat::edoc
