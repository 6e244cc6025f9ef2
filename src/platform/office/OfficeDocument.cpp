/*
 * Fills tags in a DOCX or ODT by editing the XML text directly, without building a tree, so markup
 * around a replacement stays as it was. readZip unpacks the entries, fromBytes picks the format
 * and copies the text parts into Part objects, and Part::replace edits those. The raw entries stay
 * untouched; toBytes puts the changed parts in their place and writeZip packs the result.
 * Part::paragraphs is the shared scanner under both replacement and plainText, and it runs afresh
 * on each call because an edit moves the offsets it returns.
 */
#include "platform/office/OfficeDocument.h"

#include <algorithm>
#include <array>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSaveFile>
#include <QTemporaryDir>
#include <minizip/unzip.h>
#include <minizip/zip.h>

namespace plat::office {

namespace {

[[noreturn]] void falha(const QString& text) { throw OfficeError(text.toStdString()); }

// Turns character data into plain text so that a tag stored as "&lt;&lt;NOME&gt;&gt;" can be found
// as "<<NOME>>". Numeric references are read in decimal or hexadecimal ("&#65;" and "&#x41;" both
// give "A"); an unknown entity is kept as written.
QString decode(QStringView raw)
{
    if (!raw.contains(u'&')) return raw.toString();
    QString out;
    out.reserve(raw.size());
    for (qsizetype i = 0; i < raw.size(); ++i) {
        if (raw[i] != u'&') {
            out += raw[i];
            continue;
        }
        const qsizetype end = raw.indexOf(u';', i);
        // With no semicolon left, no further entity can be complete, so the rest is copied as it
        // stands.
        if (end < 0) {
            out += raw.mid(i);
            break;
        }
        const QStringView ent = raw.mid(i + 1, end - i - 1);
        if (ent == u"amp") out += u'&';
        else if (ent == u"lt") out += u'<';
        else if (ent == u"gt") out += u'>';
        else if (ent == u"quot") out += u'"';
        else if (ent == u"apos") out += u'\'';
        else if (ent.startsWith(u"#x") || ent.startsWith(u"#X")) out += QString::fromUcs4(std::array<char32_t, 1>{char32_t(ent.mid(2).toUInt(nullptr, 16))}.data(), 1);
        else if (ent.startsWith(u'#')) out += QString::fromUcs4(std::array<char32_t, 1>{char32_t(ent.mid(1).toUInt())}.data(), 1);
        else out += raw.mid(i, end - i + 1);
        i = end;
    }
    return out;
}

// Escapes text for element content, where quotes need no escape; the result is not fit for an
// attribute value. Carriage returns are dropped, so "a\r\nb" becomes "a\nb".
QString encode(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar c : text) {
        if (c == u'&') out += QStringLiteral("&amp;");
        else if (c == u'<') out += QStringLiteral("&lt;");
        else if (c == u'>') out += QStringLiteral("&gt;");
        else if (c == u'\r') continue;
        else out += c;
    }
    return out;
}

// Tells which entries are searched for tags. For DOCX "word/header2.xml" matches, while
// "word/footnotes.xml" does not and passes through unchanged.
bool parteDeTexto(Format f, const QString& nome)
{
    if (f == Format::Odt) return nome == u"content.xml" || nome == u"styles.xml";
    static const QRegularExpression re(QStringLiteral("^word/(document|header[0-9]*|footer[0-9]*)\\.xml$"));
    return re.match(nome).hasMatch();
}

} // namespace

// One XML text part: its text, and per paragraph the character data that is the paragraph's
// text (each piece with its place in the XML and, for DOCX, the run's opening tag).
struct Document::Part {
    QString name;
    QString xml;
    // Set once a replacement has altered xml; toBytes takes the stored bytes for a part where it
    // is false.
    bool dirty = false;

    // The offsets hold only for the xml they were scanned from. An edit to an earlier place makes
    // them stale.
    struct Trecho {
        qsizetype from = 0, to = 0;        // the character data in xml
        qsizetype tagFrom = -1, tagTo = -1;   // DOCX: the opening <w:t> tag
        QString text;                      // decoded
        bool changed = false;
    };
    using Paragrafo = std::vector<Trecho>;

    // Walks the markup once and collects the character data of each paragraph. Paragraphs come out
    // in the order they close, so one nested in another (a text box, for instance) precedes the
    // paragraph around it. One that is never closed is left out.
    std::vector<Paragrafo> paragraphs(Format f) const
    {
        std::vector<Paragrafo> done;
        // A stack, since paragraphs can nest: text goes to the innermost open one, and the outer
        // one resumes when that closes.
        std::vector<Paragrafo> open;
        int inRun = 0;                      // DOCX: inside <w:t>
        qsizetype runTagFrom = -1, runTagTo = -1;
        const auto isPara = [f](QStringView n) {
            return f == Format::Docx ? n == u"w:p" : (n == u"text:p" || n == u"text:h");
        };
        qsizetype i = 0;
        const qsizetype n = xml.size();
        while (i < n) {
            if (xml[i] != u'<') {
                const qsizetype end = std::min<qsizetype>(xml.indexOf(u'<', i) < 0 ? n : xml.indexOf(u'<', i), n);
                // In DOCX only the text inside w:t counts, which leaves out field codes and the
                // white space between elements; in ODT all character data within a paragraph does.
                if (!open.empty() && (f == Format::Odt || inRun > 0)) {
                    Trecho t;
                    t.from = i;
                    t.to = end;
                    t.text = decode(QStringView(xml).mid(i, end - i));
                    if (f == Format::Docx) {
                        t.tagFrom = runTagFrom;
                        t.tagTo = runTagTo;
                    }
                    open.back().push_back(std::move(t));
                }
                i = end;
                continue;
            }
            // A comment may hold '<' and '>' of its own, so only "-->" ends it. An unterminated
            // one ends the scan.
            if (xml.mid(i, 4) == u"<!--") {
                const qsizetype e = xml.indexOf(QStringLiteral("-->"), i);
                i = e < 0 ? n : e + 3;
                continue;
            }
            if (xml.mid(i, 2) == u"<?" || xml.mid(i, 2) == u"<!") {
                const qsizetype e = xml.indexOf(u'>', i);
                i = e < 0 ? n : e + 1;
                continue;
            }
            // A tag: its end is the first '>' outside quotes.
            qsizetype j = i + 1;
            // XML allows '>' inside an attribute value, so the open quote is remembered and only
            // the same character closes it.
            QChar quote;
            for (; j < n; ++j) {
                const QChar c = xml[j];
                if (!quote.isNull()) {
                    if (c == quote) quote = QChar();
                } else if (c == u'"' || c == u'\'') {
                    quote = c;
                } else if (c == u'>') {
                    break;
                }
            }
            const bool closing = i + 1 < n && xml[i + 1] == u'/';
            const bool selfClosing = j > i && xml[j - 1] == u'/';
            qsizetype s = i + (closing ? 2 : 1), e = s;
            while (e < j && !xml[e].isSpace() && xml[e] != u'/' && xml[e] != u'>') ++e;
            const QStringView name = QStringView(xml).mid(s, e - s);
            if (isPara(name)) {
                if (closing) {
                    if (!open.empty()) {
                        done.push_back(std::move(open.back()));
                        open.pop_back();
                    }
                } else if (!selfClosing) {
                    open.emplace_back();
                }
            } else if (f == Format::Docx && name == u"w:t") {
                if (closing) {
                    inRun = 0;
                } else if (!selfClosing) {
                    inRun = 1;
                    // The tag's place is kept so that replace can add an attribute to it later.
                    runTagFrom = i;
                    runTagTo = j + 1;
                }
            }
            i = j + 1;
        }
        return done;
    }

    // Joins each paragraph's pieces, finds the tag in the joined text and spreads the result back
    // over the pieces. Take "Dear <<NA" and "ME>>, hi" with the tag "<<NAME>>" and the value
    // "Ana": the match runs from 5 to 13, the first piece becomes "Dear Ana" and the second ",
    // hi". The xml itself is edited only after all paragraphs are done, since their offsets refer
    // to the text before any change.
    int replace(Format f, const QString& tag, const QString& value)
    {
        // An empty tag would match at every position and the loop below would not end.
        if (tag.isEmpty() || !xml.contains(tag.left(1))) return 0;
        std::vector<Paragrafo> paras = paragraphs(f);
        int count = 0;
        std::vector<Trecho> mudados;
        for (Paragrafo& p : paras) {
            QString all;
            for (const Trecho& t : p) all += t.text;
            qsizetype at = all.indexOf(tag);
            if (at < 0) continue;
            while (at >= 0) {
                // Starts of the pieces in the paragraph's text as it is now.
                std::vector<qsizetype> starts;
                qsizetype pos = 0;
                for (const Trecho& t : p) {
                    starts.push_back(pos);
                    pos += t.text.size();
                }
                const qsizetype end = at + tag.size();
                size_t a = 0, b = 0;
                // Finds the piece where the tag begins (a) and the one where it ends (b). The end
                // is exclusive, so a tag that finishes exactly at a piece's edge ends in that
                // piece and does not reach into the next.
                for (size_t k = 0; k < p.size(); ++k) {
                    if (starts[k] <= at && at < starts[k] + p[k].text.size()) { a = k; break; }
                }
                for (size_t k = a; k < p.size(); ++k) {
                    if (starts[k] < end && end <= starts[k] + p[k].text.size()) { b = k; break; }
                }
                Trecho& ta = p[a];
                // When the tag lies within one piece, the text after it must be saved here, since
                // the next line overwrites that piece.
                const QString resto = a == b ? ta.text.mid(end - starts[a]) : QString();
                ta.text = ta.text.left(at - starts[a]) + value + resto;
                ta.changed = true;
                // Pieces wholly inside the tag are emptied and the last keeps what follows the
                // tag. Their run elements stay in the document, with their formatting.
                for (size_t k = a + 1; k <= b && k < p.size(); ++k) {
                    p[k].text = k == b ? p[k].text.mid(end - starts[k]) : QString();
                    p[k].changed = true;
                }
                ++count;
                all.clear();
                for (const Trecho& t : p) all += t.text;
                // Resumes after the inserted value. In the example above that is 5 + 3 = 8, so the
                // value is not searched.
                at = all.indexOf(tag, at + value.size());
            }
            for (const Trecho& t : p)
                if (t.changed) mudados.push_back(t);
        }
        if (mudados.empty()) return 0;
        // Written back from the end, so that earlier places stay where they are.
        std::sort(mudados.begin(), mudados.end(), [](const Trecho& x, const Trecho& y) { return x.from > y.from; });
        for (const Trecho& t : mudados) {
            xml.replace(t.from, t.to - t.from, encode(t.text));
            if (f == Format::Docx && t.tagFrom >= 0) {
                const QStringView open = QStringView(xml).mid(t.tagFrom, t.tagTo - t.tagFrom);
                const bool margens = !t.text.isEmpty() && (t.text.front().isSpace() || t.text.back().isSpace());
                // Word drops blanks at the edges of a w:t that lacks this attribute, which would
                // join "Dear " to the next run. The offset 4 is the length of "<w:t". The tag lies
                // ahead of its text, so the insertion has to follow the replacement above.
                if (margens && !open.contains(u"xml:space")) xml.insert(t.tagFrom + 4, QStringLiteral(" xml:space=\"preserve\""));
            }
        }
        dirty = true;
        return count;
    }
};

Document::~Document() = default;

std::unique_ptr<Document> Document::open(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) falha(QStringLiteral("Não foi possível ler o documento %1: %2").arg(path, f.errorString()));
    return fromBytes(f.readAll(), path);
}

std::unique_ptr<Document> Document::fromBytes(const QByteArray& bytes, const QString& path)
{
    // The constructor is private, so make_unique cannot reach it.
    std::unique_ptr<Document> d(new Document);
    d->source_ = path;
    d->raw_ = readZip(bytes, path);
    bool docx = false, odt = false;
    for (const auto& [nome, dados] : d->raw_) {
        if (nome == u"word/document.xml") docx = true;
        if (nome == u"content.xml") odt = true;
    }
    if (!docx && !odt) falha(QStringLiteral("O arquivo %1 não é um documento DOCX ou ODT.").arg(path));
    // The main part decides the format, not the file's extension; if both are present, DOCX wins.
    d->format_ = docx ? Format::Docx : Format::Odt;
    for (const auto& [nome, dados] : d->raw_) {
        if (!parteDeTexto(d->format_, nome)) continue;
        auto p = std::make_unique<Part>();
        p->name = nome;
        p->xml = QString::fromUtf8(dados);
        d->parts_.push_back(std::move(p));
    }
    return d;
}

// Each part is searched by itself, and the counts are added up. The changes stay in memory until
// toBytes or saveAs.
int Document::replaceAll(const QString& tag, const QString& value)
{
    int n = 0;
    for (auto& p : parts_) n += p->replace(format_, tag, value);
    return n;
}

QString Document::plainText() const
{
    QStringList linhas;
    for (const auto& p : parts_)
        for (const Part::Paragrafo& para : p->paragraphs(format_)) {
            QString s;
            for (const Part::Trecho& t : para) s += t.text;
            linhas << s;
        }
    return linhas.join(u'\n');
}

// Entries without a change go out with the bytes they came in with. writeZip keeps the order
// given, so an entry's place is the one it had in the source file.
QByteArray Document::toBytes() const
{
    std::vector<std::pair<QString, QByteArray>> entries = raw_;
    for (auto& [nome, dados] : entries)
        for (const auto& p : parts_)
            if (p->name == nome && p->dirty) dados = p->xml.toUtf8();
    // The ODT package's media type comes first and uncompressed (readers sniff it there).
    return writeZip(entries, format_ == Format::Odt ? QStringList{QStringLiteral("mimetype")} : QStringList{});
}

void Document::saveAs(const QString& path)
{
    // Built before the target is touched, so a failure while packing leaves an existing file
    // alone.
    const QByteArray bytes = toBytes();
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit())
        falha(QStringLiteral("Não foi possível gravar o documento %1: %2").arg(path, f.errorString()));
    // Set only after the commit, so a failed save leaves the previous path in place.
    saved_ = path;
}

// minizip opens archives by file name here, so the bytes go through a temporary directory that is
// removed on return. An archive that opens but yields no entries counts as damaged.
std::vector<std::pair<QString, QByteArray>> readZip(const QByteArray& bytes, const QString& name)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("in.zip"));
    {
        // The inner block closes the file, and so flushes it, before unzOpen64 reads it.
        QFile f(arquivo);
        if (!dir.isValid() || !f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size())
            falha(QStringLiteral("Não foi possível ler o documento %1.").arg(name));
    }
    unzFile z = unzOpen64(QFile::encodeName(arquivo).constData());
    if (!z) falha(QStringLiteral("O arquivo %1 não é um documento DOCX ou ODT.").arg(name));
    std::vector<std::pair<QString, QByteArray>> out;
    bool ok = true;
    for (int r = unzGoToFirstFile(z); r == UNZ_OK; r = unzGoToNextFile(z)) {
        unz_file_info64 info{};
        char nome[1024];
        if (unzGetCurrentFileInfo64(z, &info, nome, sizeof nome, nullptr, 0, nullptr, 0) != UNZ_OK ||
            unzOpenCurrentFile(z) != UNZ_OK) {
            ok = false;
            break;
        }
        QByteArray dados;
        char buf[16384];
        int lidos;
        while ((lidos = unzReadCurrentFile(z, buf, sizeof buf)) > 0) dados.append(buf, lidos);
        // The loop ends on 0 at the end of the data and on a negative value for a read error.
        // Closing an entry that was read to its end also checks its CRC, so corrupt data is caught
        // here.
        if (unzCloseCurrentFile(z) != UNZ_OK || lidos < 0) {
            ok = false;
            break;
        }
        out.emplace_back(QString::fromUtf8(nome), dados);
    }
    unzClose(z);
    // Thrown only after unzClose, so that the handle is released on failure too.
    if (!ok || out.empty()) falha(QStringLiteral("O documento %1 está danificado.").arg(name));
    return out;
}

QByteArray writeZip(const std::vector<std::pair<QString, QByteArray>>& entries, const QStringList& stored)
{
    QTemporaryDir dir;
    const QString arquivo = dir.filePath(QStringLiteral("out.zip"));
    zipFile z = dir.isValid() ? zipOpen64(QFile::encodeName(arquivo).constData(), APPEND_STATUS_CREATE) : nullptr;
    if (!z) falha(QStringLiteral("Não foi possível gravar o documento."));
    bool ok = true;
    for (const auto& [nome, dados] : entries) {
        zip_fileinfo zi{};
        const bool semCompressao = stored.contains(nome);
        if (zipOpenNewFileInZip64(z, nome.toUtf8().constData(), &zi, nullptr, 0, nullptr, 0, nullptr,
                                  semCompressao ? 0 : Z_DEFLATED, semCompressao ? 0 : Z_DEFAULT_COMPRESSION, 0) != ZIP_OK ||
            zipWriteInFileInZip(z, dados.constData(), unsigned(dados.size())) != ZIP_OK || zipCloseFileInZip(z) != ZIP_OK) {
            ok = false;
            break;
        }
    }
    // Closing writes the zip's central directory, so it must come before the file is read back. It
    // also runs after a failed entry, to release the handle.
    if (zipClose(z, nullptr) != ZIP_OK) ok = false;
    QFile f(arquivo);
    if (!ok || !f.open(QIODevice::ReadOnly)) falha(QStringLiteral("Não foi possível gravar o documento."));
    return f.readAll();
}

} // namespace plat::office
