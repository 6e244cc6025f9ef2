#include "platform/report/TextPrinter.h"

#include <QDir>
#include <QTemporaryFile>

#include "platform/core/Files.h"

namespace plat::report {

TextPrinter::TextPrinter(int columns, int rowsPerPage)
    : columns_(std::max(1, columns)), rows_(std::max(1, rowsPerPage))
{
    newPage();
}

void TextPrinter::newPage()
{
    pages_.emplace_back(size_t(rows_), QString(columns_, u' '));
}

bool TextPrinter::put(int row, int column, const QString& text)
{
    if (row < 1 || row > rows_ || column < 1 || column > columns_) return false;
    QString& line = pages_.back()[size_t(row - 1)];
    QString t = text;
    t.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\f', u' ');
    const qsizetype room = columns_ - (column - 1);
    line.replace(column - 1, std::min(room, t.size()), t.left(room));
    return true;
}

QStringList TextPrinter::pageLines(int page) const
{
    QStringList out;
    if (page < 1 || page > pageCount()) return out;
    for (const QString& l : pages_[size_t(page - 1)]) {
        QString s = l;
        while (!s.isEmpty() && s.back() == u' ') s.chop(1);
        out << s;
    }
    while (!out.isEmpty() && out.back().isEmpty()) out.removeLast();
    return out;
}

QString TextPrinter::text() const
{
    QString out;
    for (int p = 1; p <= pageCount(); ++p) {
        QStringList lines = pageLines(p);
        if (!formFeed_)
            while (lines.size() < rows_) lines << QString();
        for (const QString& l : lines) out += l + QStringLiteral("\r\n");
        if (formFeed_) out += u'\f';
    }
    return out;
}

QString TextPrinter::withoutAccents(const QString& text)
{
    const QString d = text.normalized(QString::NormalizationForm_D);
    QString out;
    out.reserve(d.size());
    for (QChar c : d) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        out += c.unicode() < 0x80 ? c : QChar(u'?');
    }
    return out;
}

QByteArray TextPrinter::bytes(Encoding encoding) const
{
    const QString t = text();
    QByteArray body;
    switch (encoding) {
    case Encoding::Utf8: body = t.toUtf8(); break;
    case Encoding::Ascii: body = withoutAccents(t).toLatin1(); break;
    case Encoding::Latin1: {
        // Characters Latin-1 lacks lose their accents instead of turning into garbage.
        QString safe;
        for (QChar c : t) safe += c.unicode() <= 0xff ? QString(c) : withoutAccents(QString(c));
        body = safe.toLatin1();
        break;
    }
    }
    return prologue_ + body;
}

void TextPrinter::writeToFile(const QString& path, Encoding encoding) const
{
    plat::files::writeBlobToFile(bytes(encoding), path);
}

bool TextPrinter::sendToQueue(const QString& queue, Encoding encoding, QString* error) const
{
    auto fail = [&](const QString& m) { if (error) *error = m; return false; };
    if (queue.isEmpty()) return fail(QStringLiteral("Fila de impressão não informada."));
    // The print system reads the file after we return, so it stays in the temporary folder.
    QTemporaryFile f(plat::files::tempFolder() + QStringLiteral("kalvo-texto-XXXXXX.prn"));
    f.setAutoRemove(false);
    if (!f.open()) return fail(QStringLiteral("Não foi possível criar o arquivo de impressão: %1").arg(f.errorString()));
    const QByteArray b = bytes(encoding);
    if (f.write(b) != b.size()) return fail(QStringLiteral("Não foi possível gravar o arquivo de impressão."));
    f.close();
    if (!plat::files::printRaw(f.fileName(), queue))
        return fail(QStringLiteral("Não foi possível enviar à fila %1.").arg(queue));
    return true;
}

} // namespace plat::report
