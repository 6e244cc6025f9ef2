/*
 * Reads PDF files with qpdf, copies their pages into a new document in memory and saves the result
 * in one step. The inputs are opened and checked in a first pass, so a bad one stops the merge
 * before the output is touched. Exceptions from qpdf are caught here and turned into messages, and
 * counting pages goes through the same strict opening as merging.
 */
#include "platform/report/PdfMerge.h"

#include <memory>
#include <vector>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

// Use qpdf without its old smart-pointer compatibility layer.
#define POINTERHOLDER_TRANSITION 4
#include <qpdf/Buffer.hh>
#include <qpdf/QPDF.hh>
#include <qpdf/QPDFPageDocumentHelper.hh>
#include <qpdf/QPDFWriter.hh>

namespace plat::report {

namespace {

bool fail(QString* error, const QString& text)
{
    if (error) *error = text;
    return false;
}

// Reads a file with qpdf. Damage that qpdf only warns about (and repairs) is refused too: a
// merged document must not carry silently rebuilt pages.
std::shared_ptr<QPDF> open(const QString& path, QString* why)
{
    auto pdf = std::make_shared<QPDF>();
    pdf->setSuppressWarnings(true);
    pdf->setAttemptRecovery(false);
    // qpdf takes a byte path, so the name is converted to the encoding the file system uses.
    const QByteArray local = QFile::encodeName(path);
    try {
        pdf->processFile(local.constData());
        if (QPDFPageDocumentHelper(*pdf).getAllPages().empty()) {
            *why = QStringLiteral("o arquivo não tem páginas");
            return {};
        }
    } catch (const std::exception& e) {
        *why = QString::fromLocal8Bit(e.what());
        return {};
    }
    return pdf;
}

} // namespace

bool mergePdfs(const QStringList& inputs, const QString& output, QString* error)
{
    if (inputs.isEmpty()) return fail(error, QStringLiteral("Nenhum arquivo PDF para juntar."));
    // The sources must stay open until the writer has finished, because qpdf may fetch the stream
    // data of copied pages from them only while writing.
    std::vector<std::shared_ptr<QPDF>> docs;
    for (const QString& in : inputs) {
        if (!QFileInfo(in).isFile()) return fail(error, QStringLiteral("Arquivo PDF não encontrado: %1").arg(in));
        QString why;
        auto pdf = open(in, &why);
        if (!pdf) return fail(error, QStringLiteral("Arquivo PDF inválido: %1 (%2)").arg(in, why));
        docs.push_back(std::move(pdf));
    }
    QByteArray bytes;
    try {
        QPDF out;
        out.emptyPDF();
        QPDFPageDocumentHelper outPages(out);
        // The false argument appends at the end, which keeps the order of the inputs and of their
        // pages.
        for (const auto& d : docs)
            for (QPDFPageObjectHelper& page : QPDFPageDocumentHelper(*d).getAllPages()) outPages.addPage(page, false);
        QPDFWriter writer(out);
        writer.setOutputMemory();
        writer.write();
        // getBuffer() hands the buffer over to the caller, so the unique_ptr has to free it.
        std::unique_ptr<Buffer> buffer(writer.getBuffer());
        bytes = QByteArray(reinterpret_cast<const char*>(buffer->getBuffer()), qsizetype(buffer->getSize()));
    } catch (const std::exception& e) {
        return fail(error, QStringLiteral("Não foi possível juntar os arquivos PDF: %1").arg(QString::fromLocal8Bit(e.what())));
    }
    // QSaveFile writes to a temporary file and replaces the target only on commit(). After a short
    // write the commit is skipped, and a file already at that path stays as it was.
    QSaveFile f(output);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        return fail(error, QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(output, f.errorString()));
    return true;
}

// A file without pages is refused by open(), so the result is at least 1 or the failure value,
// never 0.
int pdfPageCount(const QString& path)
{
    QString why;
    auto pdf = open(path, &why);
    return pdf ? int(QPDFPageDocumentHelper(*pdf).getAllPages().size()) : -1;
}

} // namespace plat::report
