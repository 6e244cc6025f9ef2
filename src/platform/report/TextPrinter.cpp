#include "platform/report/TextPrinter.h"

#include <QDir>
#include <QTemporaryFile>

#include "platform/core/Files.h"
#include "platform/report/Report.h"

namespace plat::report {

// Sizes below 1 become 1, so a page has at least one cell. The next-job sizes copy the clamped
// values, which relies on columns_ and rows_ being declared before them.
TextPrinter::TextPrinter(int columns, int rowsPerPage)
    : columns_(std::max(1, columns)), rows_(std::max(1, rowsPerPage)), nextColumns_(columns_), nextRows_(rows_)
{
    // put writes to pages_.back(), so a page must exist before its first call.
    newPage();
}

void TextPrinter::newPage()
{
    pages_.emplace_back(size_t(rows_), QString(columns_, u' '));
    styles_.emplace_back(size_t(rows_), QByteArray(columns_, '\0'));
}

bool TextPrinter::put(int row, int column, const QString& text)
{
    if (row < 1 || row > rows_ || column < 1 || column > columns_) return false;
    QString& line = pages_.back()[size_t(row - 1)];
    QString t = text;
    // Each control character becomes one blank, so a character still fills one cell and the text
    // cannot break the row or eject the page.
    t.replace(u'\t', u' ').replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\f', u' ');
    // With 80 columns, "ABCDE" at column 78 has room for 3, so "ABC" replaces the last three cells
    // and the row stays 80 characters long.
    const qsizetype room = columns_ - (column - 1);
    line.replace(column - 1, std::min(room, t.size()), t.left(room));
    QByteArray& marks = styles_.back()[size_t(row - 1)];
    for (qsizetype i = 0; i < std::min(room, t.size()); ++i) marks[column - 1 + i] = char(putStyle_);
    return true;
}

QStringList TextPrinter::pageLines(int page) const
{
    QStringList out;
    if (page < 1 || page > pageCount()) return out;
    for (const QString& l : pages_[size_t(page - 1)]) {
        // Trims a copy, because the stored row must keep its full width for later writes.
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
        // Without form feeds only the line count separates pages: 3 used lines on a 66-row page
        // are followed by 63 empty ones.
        if (!formFeed_)
            while (lines.size() < rows_) lines << QString();
        for (const QString& l : lines) out += l + QStringLiteral("\r\n");
        if (formFeed_) out += u'\f';
    }
    return out;
}

QString TextPrinter::withoutAccents(const QString& text)
{
    // Form D splits an accented letter into its base letter and combining marks. The loop drops
    // the marks and turns whatever is still outside ASCII into '?', as happens to '€'.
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
        // 'ã' (U+00E3) fits and is kept, while 'ő' (U+0151) does not and becomes 'o'.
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
    // Closing flushes the buffered bytes, so the print system finds the complete file.
    f.close();
    if (!plat::files::printRaw(f.fileName(), queue))
        return fail(QStringLiteral("Não foi possível enviar à fila %1.").arg(queue));
    return true;
}

// ---- print jobs ----

namespace {

// One previewer serves all printers. It starts empty, so callers must test it before calling it.
TextPrinter::Previewer& previewer()
{
    static TextPrinter::Previewer p;
    return p;
}

constexpr char ESC = 0x1b;

// The pitch's code: 10 pica (DC2), 12 elite (ESC M), 17 condensed pica (SI), 20 condensed elite.
QByteArray pitch(int cpi)
{
    // Each sequence sets both the character width and the condensed mode, so it replaces any
    // earlier pitch completely: 17 sends SI, and the DC2 sent for 10 cancels it.
    switch (cpi) {
    case 12: return QByteArray(1, ESC) + 'M' + char(0x12);
    case 17: return QByteArray(1, ESC) + 'P' + char(0x0f);
    case 20: return QByteArray(1, ESC) + 'M' + char(0x0f);
    default: return QByteArray(1, ESC) + 'P' + char(0x12);
    }
}

} // namespace

// Returns the previous previewer so that a caller can put it back later.
TextPrinter::Previewer TextPrinter::setPreviewer(Previewer p)
{
    Previewer anterior = std::move(previewer());
    previewer() = std::move(p);
    return anterior;
}

void TextPrinter::setLines(int lines) { nextRows_ = std::max(1, lines); }
void TextPrinter::setColumns(int columns) { nextColumns_ = std::max(1, columns); }

bool TextPrinter::setLinesPerInch(int lpi)
{
    if (lpi != 6 && lpi != 8) return false;
    lpi_ = lpi;
    return true;
}

bool TextPrinter::setCharsPerInch(int cpi)
{
    if (cpi != 10 && cpi != 12 && cpi != 17 && cpi != 20) return false;
    cpi_ = cpi;
    return true;
}

void TextPrinter::openJob()
{
    // The sizes must be taken over before newPage, which builds its grids from them.
    columns_ = nextColumns_;
    rows_ = nextRows_;
    pages_.clear();
    styles_.clear();
    newPage();
    open_ = true;
}

bool TextPrinter::print(int line, int column, const QString& text, Style style)
{
    putStyle_ = style == Style::Normal ? 1 : 0;
    const bool escreveu = put(line, column, text);
    // Back to 0, so that direct calls of put mark their cells as compressed.
    putStyle_ = 0;
    return escreveu;
}

// Positions outside the page and cells never written both count as Compressed.
TextPrinter::Style TextPrinter::styleAt(int page, int line, int column) const
{
    if (page < 1 || page > pageCount() || line < 1 || line > int(styles_[size_t(page - 1)].size())) return Style::Compressed;
    const QByteArray& marks = styles_[size_t(page - 1)][size_t(line - 1)];
    return column >= 1 && column <= marks.size() && marks[column - 1] ? Style::Normal : Style::Compressed;
}

bool TextPrinter::closeJob(QString* error)
{
    if (!open_) return true;
    // Cleared before any output, so the job is closed even when printing fails. The pages remain
    // until the next openJob, and output can be called again.
    open_ = false;
    if (preview_) {
        if (previewer()) previewer()(toDocument());
        return true;
    }
    return output(error);
}

bool TextPrinter::output(QString* error) const
{
    // The file setting wins over the queue, and a value of only blanks counts as not set.
    const QString arquivo = qEnvironmentVariable("KALVO_TEXT_PRINTER_FILE").trimmed();
    if (!arquivo.isEmpty()) {
        try {
            // This path goes through bytes, so the file gets the prologue and text without pitch
            // or spacing codes.
            writeToFile(arquivo, encoding_);
        } catch (const std::exception& e) {
            if (error) *error = QString::fromUtf8(e.what());
            return false;
        }
        return true;
    }
    if (queue_.isEmpty()) {
        if (error) *error = QStringLiteral("Fila de impressão não informada.");
        return false;
    }
    QTemporaryFile f(plat::files::tempFolder() + QStringLiteral("kalvo-texto-XXXXXX.prn"));
    f.setAutoRemove(false);
    const QByteArray b = jobBytes();
    if (!f.open() || f.write(b) != b.size()) {
        if (error) *error = QStringLiteral("Não foi possível gravar o arquivo de impressão.");
        return false;
    }
    f.close();
    if (!plat::files::printRaw(f.fileName(), queue_)) {
        if (error) *error = QStringLiteral("Não foi possível enviar à fila %1.").arg(queue_);
        return false;
    }
    return true;
}

QByteArray TextPrinter::jobBytes() const
{
    auto codificar = [this](const QString& t) {
        switch (encoding_) {
        case Encoding::Utf8: return t.toUtf8();
        case Encoding::Ascii: return withoutAccents(t).toLatin1();
        case Encoding::Latin1: break;
        }
        QString safe;
        for (QChar c : t) safe += c.unicode() <= 0xff ? QString(c) : withoutAccents(QString(c));
        return safe.toLatin1();
    };
    QByteArray out = prologue_;
    out += QByteArray(1, ESC) + '@';                                      // reset
    out += QByteArray(1, ESC) + (lpi_ == 8 ? '0' : '2');                  // 1/8 or 1/6 inch
    // The job's own pitch is the resting state, and Normal cells switch away from it. At 10
    // characters per inch the two sequences are equal.
    const QByteArray base = pitch(cpi_);
    const QByteArray normal = pitch(10);
    out += base;
    for (int p = 1; p <= pageCount(); ++p) {
        const auto& linhas = pages_[size_t(p - 1)];
        const auto& marcas = styles_[size_t(p - 1)];
        for (size_t l = 0; l < linhas.size(); ++l) {
            QString linha = linhas[l];
            while (!linha.isEmpty() && linha.back() == u' ') linha.chop(1);
            bool emNormal = false;
            for (qsizetype c = 0; c < linha.size(); ++c) {
                const bool n = marcas[l][c] != 0;
                // Codes go out only where the style changes: compressed "AB" followed by normal
                // "CD" gives AB, the normal code, CD, then the base code at the end of the line.
                if (n != emNormal) {
                    out += n ? normal : base;
                    emNormal = n;
                }
                out += codificar(QString(linha[c]));
            }
            // Each line must end in the base pitch, because emNormal starts as false on the next
            // one.
            if (emNormal) out += base;
            out += "\r\n";
        }
        out += '\f';
    }
    return out;
}

Document TextPrinter::toDocument() const
{
    Document doc;
    doc.title = QStringLiteral("Impressão");
    const double cell = 25.4 / cpi_;           // millimetres per character
    const double line = 25.4 / lpi_;
    const double margem = 5;
    // With 80 columns at 17 per inch and 66 rows at 6 per inch, the sheet is about 129.5 by 289.4
    // mm, margins included.
    doc.pageSize = QSizeF(columns_ * cell + 2 * margem, rows_ * line + 2 * margem);
    for (int p = 1; p <= pageCount(); ++p) {
        Page page;
        const auto& linhas = pages_[size_t(p - 1)];
        const auto& marcas = styles_[size_t(p - 1)];
        for (size_t l = 0; l < linhas.size(); ++l) {
            const QString& texto = linhas[l];
            qsizetype c = 0;
            while (c < texto.size()) {
                if (texto[c] == u' ') {
                    ++c;
                    continue;
                }
                // One item per run of the same style up to the next double blank.
                const bool normal = marcas[l][c] != 0;
                qsizetype fim = c;
                // "AB CD  EF" gives two items, "AB CD" from cell 0 and "EF" from cell 7, so each
                // column of a form is placed by its own cell. The run starts on a non-blank cell,
                // so fim moves at least once and the outer loop ends.
                while (fim < texto.size() && (marcas[l][fim] != 0) == normal
                       && !(texto[fim] == u' ' && fim + 1 < texto.size() && texto[fim + 1] == u' '))
                    ++fim;
                PageItem item;
                item.kind = ItemKind::Label;
                item.text = texto.mid(c, fim - c).trimmed();
                // Normal text is wider than its cells: at 17 per inch, 4 characters take 5.98 mm
                // compressed and 10.16 mm normal. The left edge still comes from the cell index.
                item.rect = QRectF(margem + c * cell, margem + double(l) * line, (fim - c) * cell * (normal ? 1.7 : 1), line);
                item.font.family = QStringLiteral("DejaVu Sans Mono");
                item.font.pointSize = normal ? 9 : 6;
                item.alignment = Qt::AlignLeft | Qt::AlignVCenter;
                item.color = Qt::black;
                page.items.push_back(item);
                c = fim;
            }
        }
        doc.pages.push_back(std::move(page));
    }
    return doc;
}

} // namespace plat::report
