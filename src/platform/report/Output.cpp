/*
 * Turns a laid-out document into a PDF or a print job through one shared painting loop. A job
 * given by printer name first looks for a target file in the environment, then settles which
 * printer to use, and then takes its paper either from the form selected for the application's
 * printer or from the document. Failures come back as false, with the reason in the optional error
 * string.
 */
#include "platform/report/Output.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/core/Files.h"
#include "platform/report/PaperForms.h"

namespace plat::report {

namespace {

bool fail(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}

// Qt takes the page size upright and the turn separately, so a 297 x 210 page becomes 210 x 297
// with Landscape. A square page counts as portrait.
QPageLayout layoutFor(const Document& doc)
{
    const QSizeF s = doc.pageSize;
    const bool landscape = s.width() > s.height();
    const QPageSize size(landscape ? s.transposed() : s, QPageSize::Millimeter);
    return QPageLayout(size, landscape ? QPageLayout::Landscape : QPageLayout::Portrait, QMarginsF(0, 0, 0, 0),
                       QPageLayout::Millimeter);
}

template <class Device>
bool paintAll(const Document& doc, Device& device, QString* error)
{
    QPainter painter;
    if (!painter.begin(&device)) return fail(error, QStringLiteral("Não foi possível iniciar a impressão."));
    for (int i = 0; i < doc.pageCount(); ++i) {
        // A started painter already stands on its first page, so a document of three pages asks
        // for newPage() twice.
        if (i > 0 && !device.newPage()) {
            painter.end();
            return fail(error, QStringLiteral("Não foi possível iniciar uma nova página."));
        }
        paintPage(painter, doc, i);
    }
    painter.end();
    return true;
}

} // namespace

bool writePdf(const Document& doc, const QString& path, QString* error)
{
    if (doc.pageCount() == 0) return fail(error, QStringLiteral("O relatório não tem páginas."));
    // The PDF is built in memory first, so a painting failure returns before the path is touched.
    QBuffer buffer;
    buffer.open(QIODevice::WriteOnly);
    {
        QPdfWriter writer(&buffer);
        writer.setResolution(600);
        writer.setTitle(doc.title);
        writer.setCreator(QStringLiteral("KALVO"));
        writer.setPageLayout(layoutFor(doc));
        if (!paintAll(doc, writer, error)) return false;
    }
    try {
        plat::files::writeBlobToFile(buffer.data(), path);
    } catch (const plat::files::FileError& e) {
        return fail(error, QString::fromStdString(e.what()));
    }
    return true;
}

bool printDocument(const Document& doc, QPrinter& printer, QString* error)
{
    if (doc.pageCount() == 0) return fail(error, QStringLiteral("O relatório não tem páginas."));
    printer.setFullPage(true);
    printer.setDocName(doc.title);
    printer.setPageLayout(layoutFor(doc));
    return paintAll(doc, printer, error);
}

// The counter moves only when the pattern holds %1: "out-%1.pdf" gives out-1.pdf, then out-2.pdf.
// Call this once per job, and printsToFile() just to ask.
QString printToFilePath()
{
    static int job = 0;
    const QString pattern = qEnvironmentVariable("KALVO_PRINT_FILE").trimmed();
    if (pattern.isEmpty()) return {};
    return pattern.contains(QStringLiteral("%1")) ? pattern.arg(++job) : pattern;
}

bool printsToFile() { return !qEnvironmentVariable("KALVO_PRINT_FILE").trimmed().isEmpty(); }

bool printDocument(const Document& doc, const QString& printerName, QString* error)
{
    const QString arquivo = printToFilePath();
    if (!arquivo.isEmpty()) return writePdf(doc, arquivo, error);
    ApplicationPrinter& app = applicationPrinter();
    QString device, driver, port;
    DeviceModeHandle mode;
    // This also creates the device mode that formPageSize() reads below, so it has to come first.
    if (printerName.isEmpty() && app.hasPrinters()) app.getPrinter(device, driver, port, mode);
    const QString nome = printerName.isEmpty() ? device : printerName;
    const QPrinterInfo info = nome.isEmpty() ? QPrinterInfo::defaultPrinter() : QPrinterInfo::printerInfo(nome);
    if (info.isNull())
        return fail(error, nome.isEmpty() ? QStringLiteral("Não há impressora padrão configurada.")
                                          : QStringLiteral("Impressora não encontrada: %1").arg(nome));
    QPrinter printer(info, QPrinter::HighResolution);
    // A name passed explicitly gets the selected form too when it matches the application's
    // printer, whatever its case.
    const bool naAplicacao = nome.compare(app.device(), Qt::CaseInsensitive) == 0;
    if (const auto form = naAplicacao ? app.formPageSize() : std::nullopt) {
        if (doc.pageCount() == 0) return fail(error, QStringLiteral("O relatório não tem páginas."));
        printer.setFullPage(true);
        printer.setDocName(doc.title);
        // Portrait keeps the form's width and height as they were registered, whichever way the
        // document is turned.
        printer.setPageLayout(QPageLayout(*form, QPageLayout::Portrait, QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter));
        return paintAll(doc, printer, error);
    }
    return printDocument(doc, printer, error);
}

} // namespace plat::report
