#include "platform/report/Output.h"

#include <QBuffer>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include "platform/core/Files.h"

namespace plat::report {

namespace {

bool fail(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}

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

bool printDocument(const Document& doc, const QString& printerName, QString* error)
{
    const QPrinterInfo info = printerName.isEmpty() ? QPrinterInfo::defaultPrinter()
                                                    : QPrinterInfo::printerInfo(printerName);
    if (info.isNull())
        return fail(error, printerName.isEmpty() ? QStringLiteral("Não há impressora padrão configurada.")
                                                 : QStringLiteral("Impressora não encontrada: %1").arg(printerName));
    QPrinter printer(info, QPrinter::HighResolution);
    return printDocument(doc, printer, error);
}

} // namespace plat::report
