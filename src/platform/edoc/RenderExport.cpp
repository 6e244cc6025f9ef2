// The printed forms of the components: laid out from the XML, written as PDF or printed.
#include <algorithm>
#include <QFileInfo>
#include <QImage>
#include <zint.h>

#include "platform/edoc/Components.h"
#include "platform/edoc/Render.h"
#include "platform/edoc/RenderLayouts.h"
#include "platform/edoc/RenderXml.h"
#include "platform/report/Output.h"

namespace plat::edoc {

namespace {

// A picture of zint's symbol; null when zint refuses the data.
QImage zintImage(int symbology, const QByteArray& data, float scale, float height, int option1 = -1)
{
    // The symbol belongs to this function and is freed by ZBarcode_Delete below, so no return may
    // be added in between. A height of 0 and an option1 of -1 mean that zint's own default stays
    // in force.
    zint_symbol* symbol = ZBarcode_Create();
    symbol->symbology = symbology;
    symbol->show_hrt = 0;
    symbol->whitespace_width = 0;
    symbol->scale = scale;
    if (height > 0) symbol->height = height;
    if (option1 >= 0) symbol->option_1 = option1;
    if (symbology == BARCODE_QRCODE) symbol->input_mode = UNICODE_MODE;
    QImage image;
    // Codes below ZINT_ERROR are success or warnings, and a warning still yields a usable picture.
    // From ZINT_ERROR up the image stays null.
    if (ZBarcode_Encode_and_Buffer(symbol, reinterpret_cast<const unsigned char*>(data.constData()), int(data.size()), 0)
        < ZINT_ERROR) {
        // This QImage only borrows zint's bitmap. The conversion to RGB32 makes the copy that
        // outlives ZBarcode_Delete, so it cannot be dropped. The row length of width * 3 is given
        // because zint packs its rows, while QImage would otherwise expect rows padded to 4 bytes.
        image = QImage(symbol->bitmap, symbol->bitmap_width, symbol->bitmap_height, symbol->bitmap_width * 3,
                       QImage::Format_RGB888)
                    .convertToFormat(QImage::Format_RGB32);
    }
    ZBarcode_Delete(symbol);
    return image;
}

QString kindName(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::NFe: return QStringLiteral("DANFE");
    case DocumentKind::NFCe: return QStringLiteral("DANFCE");
    case DocumentKind::CTe: return QStringLiteral("DACTE");
    case DocumentKind::MDFe: return QStringLiteral("DAMDFE");
    }
    return {};
}

// The log callback holds a reference to the component, so these options must not outlive it.
// laidOut uses them only for the length of one renderDocuments call.
RenderOptions optionsOf(const Component& c)
{
    RenderOptions o;
    o.recipientXmlFolder = c.recipientXmlFolder();
    o.log = [&c](const QString& line) { c.progress(line); };
    const QString logo = c.printSettings().issuerLogo;
    if (!logo.isEmpty()) {
        o.issuerLogo = QImage(logo);
        // An unreadable logo is reported but does not stop the printing: the layouts treat the
        // null image as no logo.
        if (o.issuerLogo.isNull())
            c.progress(QStringLiteral("Logotipo do emitente não pôde ser lido: %1").arg(QFileInfo(logo).fileName()));
    }
    return o;
}

// The forms have their layouts built in: a template of the other report format is not read.
void noteTemplate(const Component& c, const QString& modelo)
{
    if (modelo.trimmed().isEmpty()) return;
    c.progress(QStringLiteral("Modelo de impressão %1 ignorado: o %2 usa o leiaute próprio do sistema.")
                   .arg(QFileInfo(modelo).fileName(), kindName(c.kind())));
}

void checkFormat(int formato)
{
    if (formato != 1)
        throw RenderError(QStringLiteral("Formato de exportação %1 não suportado: somente 1 (PDF).").arg(formato));
}

// The shared first half of export and print. The template is only reported and never changes the
// layout. Blank XML is refused here, with the name of the form in the message.
plat::report::Document laidOut(const Component& c, const QString& xml, const QString& modelo)
{
    noteTemplate(c, modelo);
    if (xml.trimmed().isEmpty()) throw RenderError(QStringLiteral("Nenhum XML informado para o %1.").arg(kindName(c.kind())));
    return renderDocuments(c.kind(), xml, optionsOf(c));
}

void exportPdf(const Component& c, const QString& xml, const QString& modelo, int formato, const QString& file)
{
    // The format and the file name are checked before the layout, so a wrong call fails without
    // parsing the XML.
    checkFormat(formato);
    if (file.trimmed().isEmpty()) throw RenderError(QStringLiteral("Nenhum arquivo informado para o %1.").arg(kindName(c.kind())));
    const plat::report::Document doc = laidOut(c, xml, modelo);
    QString error;
    if (!plat::report::writePdf(doc, file, &error))
        throw RenderError(QStringLiteral("Não foi possível gravar o %1 em %2: %3").arg(kindName(c.kind()), file, error));
}

void print(const Component& c, const QString& xml, const QString& modelo, const QString& printer)
{
    const plat::report::Document doc = laidOut(c, xml, modelo);
    QString error;
    if (!plat::report::printDocument(doc, printer, &error))
        throw RenderError(QStringLiteral("Não foi possível imprimir o %1: %2").arg(kindName(c.kind()), error));
}

} // namespace

QImage accessKeyBarcode(const QString& key)
{
    // The height of 25 is counted in modules: at two pixels a module it gives the 50 pixels
    // promised in the header.
    return zintImage(BARCODE_CODE128, key.toLatin1(), 1.0f, 25.0f);
}

QImage qrCodeImage(const QString& text)
{
    return zintImage(BARCODE_QRCODE, text.toUtf8(), 4.0f, 0, 2);   // error correction M, 8 pixels a module
}

// Finds the documents, lays out and renders each one with its own report, and joins the pages. An
// exception from one document leaves the function, so a batch gives either all its documents or
// none.
plat::report::Document renderDocuments(DocumentKind kind, const QString& xml, const RenderOptions& options)
{
    const QList<render::Printed> docs = render::findDocuments(kind, xml, options.recipientXmlFolder);
    plat::report::Document all;
    all.title = kindName(kind);
    for (const render::Printed& p : docs) {
        // The report reads its rows through a plain pointer into this Layout, so the layout has to
        // live until render has returned. It is destroyed at the end of each turn, when only the
        // rendered pages are kept.
        std::unique_ptr<render::Layout> l;
        switch (kind) {
        case DocumentKind::NFe: l = render::danfe(p, options); break;
        case DocumentKind::NFCe: l = render::danfce(p, options); break;
        case DocumentKind::CTe: l = render::dacte(p, options); break;
        case DocumentKind::MDFe: l = render::damdfe(p, options); break;
        }
        plat::report::Document one = l->report.render();
        // An empty page list marks the first document, which sets the page size. A lone document
        // also keeps its own title; with two or more, the title stays the plain name of the form.
        if (all.pages.empty()) {
            all.pageSize = one.pageSize;
            if (docs.size() == 1) all.title = one.title;
        }
        // Rolls of different lengths print on the longest.
        all.pageSize.setHeight(std::max(all.pageSize.height(), one.pageSize.height()));
        // The pages are moved, not copied, since this document's result is not used again after
        // the loop.
        for (plat::report::Page& page : one.pages) all.pages.push_back(std::move(page));
        if (options.log && p.cancelled)
            options.log(QStringLiteral("%1 %2 impresso como cancelado.").arg(kindName(kind), p.key));
    }
    return all;
}

void NFeComponent::exportarDanfe(const QString&, const QString& loteNotas, const QString& arquivoModelo, int formato,
                                 const QString& exportarParaArquivo, bool) const
{
    exportPdf(*this, loteNotas, arquivoModelo, formato, exportarParaArquivo);
}

void NFeComponent::imprimirDanfe(const QString&, const QString& loteNotas, const QString& arquivoModelo,
                                 const QString& impressora) const
{
    print(*this, loteNotas, arquivoModelo, impressora);
}

void NFCeComponent::exportarDanfce(const QString&, const QString& loteNotas, const QString& arquivoModelo, int formato,
                                   const QString& exportarParaArquivo) const
{
    exportPdf(*this, loteNotas, arquivoModelo, formato, exportarParaArquivo);
}

void NFCeComponent::imprimirDanfce(const QString&, const QString& loteNotas, const QString& arquivoModelo,
                                   const QString& impressora) const
{
    print(*this, loteNotas, arquivoModelo, impressora);
}

void CTeComponent::exportarDacteParaPdf(const QString& xml, const QString& arquivoModelo, int formato,
                                        const QString& arquivoPdf) const
{
    exportPdf(*this, xml, arquivoModelo, formato, arquivoPdf);
}

void CTeComponent::imprimirDacte(const QString& xml, const QString& arquivoModelo, const QString& impressora) const
{
    print(*this, xml, arquivoModelo, impressora);
}

void MDFeComponent::exportarMdfe(const QString& xml, const QString& arquivoModelo, const QString& arquivo, int formato) const
{
    // Here the file comes before the format, while exportPdf takes the format first, so the two
    // change places in this call.
    exportPdf(*this, xml, arquivoModelo, formato, arquivo);
}

void MDFeComponent::imprimirMdfe(const QString& xml, const QString& arquivoModelo, const QString& impressora) const
{
    print(*this, xml, arquivoModelo, impressora);
}

} // namespace plat::edoc
