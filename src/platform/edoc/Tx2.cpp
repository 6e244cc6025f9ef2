/*
 * Parses line-based text of field=value pairs and INCLUIR/SALVAR markers into a tree of documents
 * and nested blocks. Both readers go line by line with a stack of open blocks: an opening marker
 * pushes, a closing one must match the top, and a field goes to the innermost block. They differ
 * in the markers they know and in what happens outside a block: one sends loose fields to the
 * header, the other attaches fields and groups to the latest document once there is one. The first
 * violation throws a Tx2Error with its line number.
 */
#include "platform/edoc/Tx2.h"

#include <algorithm>

namespace plat::edoc {

namespace {

enum class Marker { None, Open, Close };

// Recognises a block marker; name is "" for the document, "ITEM", "COBRANCA" or the part.
Marker marker(const QString& line, QString* name)
{
    // Matching works on the upper-cased line, so names come out in capitals: "IncluirParte =
    // volumes" gives Open with "VOLUMES".
    const QString upper = line.toUpper();
    for (const auto& [prefix, kind] : {std::pair{QStringLiteral("INCLUIR"), Marker::Open},
                                       std::pair{QStringLiteral("SALVAR"), Marker::Close}}) {
        if (!upper.startsWith(prefix))
            continue;
        const QString rest = upper.mid(prefix.size()).trimmed();
        if (rest.isEmpty() || rest == u"ITEM" || rest == u"COBRANCA") {
            *name = rest;
            return kind;
        }
        if (rest.startsWith(u"PARTE")) {
            const QString tail = rest.mid(5).trimmed();
            if (tail.startsWith(u'=') && !tail.mid(1).trimmed().isEmpty()) {
                *name = tail.mid(1).trimmed();
                return kind;
            }
        }
    }
    return Marker::None;
}

// A line of the text without its carriage return (and the first one without its byte-order mark).
QString lineAt(const QStringList& lines, qsizetype i)
{
    QString line = lines[i];
    if (line.endsWith(u'\r'))
        line.chop(1);
    // A byte-order mark left in place would keep a marker on the first line from being recognised.
    if (i == 0 && line.startsWith(QChar(0xFEFF)))
        line.remove(0, 1);
    return line;
}

// Rebuilds the opening marker from a block name for error messages, the reverse of what marker()
// does.
QString blockLabel(const QString& name)
{
    if (name.isEmpty())
        return QStringLiteral("INCLUIR");
    if (name == u"ITEM" || name == u"COBRANCA")
        return QStringLiteral("INCLUIR") + name;
    return QStringLiteral("INCLUIRPARTE=") + name;
}

} // namespace

Tx2Batch readTx2(const QString& text)
{
    Tx2Batch batch;
    // Borrowed pointers, outermost block first. The blocks are owned through unique_ptr in the
    // batch, so their addresses hold while the lists around them grow.
    std::vector<Tx2Block*> open;
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNo = int(i + 1);
        const QString line = lineAt(lines, i);
        if (line.trimmed().isEmpty())
            continue;
        QString name;
        const Marker m = marker(line.trimmed(), &name);
        if (m == Marker::Open) {
            // A document may open only when nothing is open, and a named block only inside
            // something, so the two conditions must agree. When they differ and the name is empty,
            // a block is open, which makes back() valid in that message.
            if (name.isEmpty() != open.empty())
                throw Tx2Error(name.isEmpty()
                                   ? QStringLiteral("Linha %1: INCLUIR dentro do bloco %2 aberto na linha %3")
                                         .arg(lineNo).arg(blockLabel(open.back()->name)).arg(open.back()->line)
                                   : QStringLiteral("Linha %1: %2 fora de um documento (falta INCLUIR)")
                                         .arg(lineNo).arg(blockLabel(name)));
            auto block = std::make_unique<Tx2Block>();
            block->name = name;
            block->line = lineNo;
            // Taken before the move below, after which block is null.
            Tx2Block* raw = block.get();
            if (open.empty()) {
                batch.documents.push_back(std::move(block));
            } else {
                Tx2Block::Entry e;
                e.block = std::move(block);
                open.back()->entries.push_back(std::move(e));
            }
            open.push_back(raw);
            continue;
        }
        if (m == Marker::Close) {
            // "INCLUIR" has seven letters, so "INCLUIRITEM" turns into "SALVARITEM".
            const QString closing = blockLabel(name).replace(0, 7, QStringLiteral("SALVAR"));
            // Separates a close whose block was never opened from one that arrives while an inner
            // block is still open. It also covers the empty stack, so back() can be used
            // afterwards.
            if (std::none_of(open.begin(), open.end(), [&](const Tx2Block* b) { return b->name == name; }))
                throw Tx2Error(QStringLiteral("Linha %1: %2 sem a abertura correspondente")
                                   .arg(lineNo).arg(closing));
            if (open.back()->name != name)
                throw Tx2Error(QStringLiteral("Linha %1: %2 fecha o bloco %3 aberto na linha %4")
                                   .arg(lineNo).arg(closing, blockLabel(open.back()->name))
                                   .arg(open.back()->line));
            open.pop_back();
            continue;
        }
        // Only the first equals sign splits the line: "a=b=c" is field "a" with value "b=c". The
        // value keeps its spaces, while the name is trimmed.
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0) {
            const QString upper = line.trimmed().toUpper();
            // A misspelt marker without an equals sign gets its own message instead of the general
            // one about campo=valor.
            if (upper.startsWith(u"INCLUIR") || upper.startsWith(u"SALVAR"))
                throw Tx2Error(QStringLiteral("Linha %1: bloco desconhecido \"%2\"")
                                   .arg(lineNo).arg(line.trimmed()));
            throw Tx2Error(QStringLiteral("Linha %1: esperava campo=valor").arg(lineNo));
        }
        Tx2Field field{line.left(eq).trimmed(), line.mid(eq + 1), lineNo};
        // Fields outside a document go to the header, even those that come after a document was
        // closed.
        if (open.empty()) {
            batch.header.append(field);
        } else {
            Tx2Block::Entry e;
            // Fields and blocks share one entry list, which preserves their order in the text.
            e.field = field;
            open.back()->entries.push_back(std::move(e));
        }
    }
    if (!open.empty())
        throw Tx2Error(QStringLiteral("Linha %1: bloco %2 não foi fechado")
                           .arg(open.back()->line).arg(blockLabel(open.back()->name)));
    return batch;
}

namespace {

// "incluirInfNFe" → (Open, "INFNFE"); a rest that is not a plain name is no marker.
Marker namedMarker(const QString& line, QString* name)
{
    const QString upper = line.toUpper();
    for (const auto& [prefix, kind] : {std::pair{QStringLiteral("INCLUIR"), Marker::Open},
                                       std::pair{QStringLiteral("SALVAR"), Marker::Close}}) {
        if (!upper.startsWith(prefix))
            continue;
        const QString rest = upper.mid(prefix.size());
        // Unlike marker(), this takes any name of ASCII letters and digits but no spaces, and a
        // bare INCLUIR or SALVAR does not count.
        if (rest.isEmpty() || !std::all_of(rest.begin(), rest.end(), [](QChar c) { return c.isLetterOrNumber() && c.unicode() < 128; }))
            return Marker::None;
        *name = rest;
        return kind;
    }
    return Marker::None;
}

} // namespace

// Reads the layout where each marker carries its block's name and groups may follow the document's
// closing marker. With documentBlock "CTe", a group opened after salvarCTe still becomes an entry
// of that document.
Tx2Batch readTx2GroupsAfterDocument(const QString& text, const QString& documentBlock)
{
    // Markers yield upper-case names, so the document's name must be upper-cased for the
    // comparisons.
    const QString documento = documentBlock.toUpper();
    const QString rotulo = documentBlock == u"CTe" ? QStringLiteral("CT-e")
                           : documentBlock == u"enviMDFe" ? QStringLiteral("MDF-e") : documentBlock;
    Tx2Batch batch;
    std::vector<Tx2Block*> open;   // the document or the group blocks being filled
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const int lineNo = int(i + 1);
        const QString line = lineAt(lines, i);
        if (line.trimmed().isEmpty())
            continue;
        QString name;
        const Marker m = line.contains(u'=') ? Marker::None : namedMarker(line.trimmed(), &name);
        if (m == Marker::Open) {
            auto block = std::make_unique<Tx2Block>();
            block->line = lineNo;
            Tx2Block* raw = block.get();
            if (name == documento) {
                if (!open.empty())
                    throw Tx2Error(QStringLiteral("Linha %1: incluir%4 dentro do bloco %2 aberto na linha %3")
                                       .arg(lineNo).arg(open.back()->name.isEmpty() ? documento : open.back()->name)
                                       .arg(open.back()->line).arg(documentBlock));
                // The document's block keeps an empty name; messages and the closing check
                // substitute documento for it.
                batch.documents.push_back(std::move(block));
            } else {
                // The parent is the innermost open block, or else the latest document even if
                // already closed; with neither, the group has nowhere to go.
                Tx2Block* parent = !open.empty() ? open.back() : batch.documents.empty() ? nullptr : batch.documents.back().get();
                if (!parent)
                    throw Tx2Error(QStringLiteral("Linha %1: bloco %2 antes de qualquer %3 (falta incluir%4)")
                                       .arg(lineNo).arg(line.trimmed(), rotulo, documentBlock));
                raw->name = name;
                Tx2Block::Entry e;
                e.block = std::move(block);
                parent->entries.push_back(std::move(e));
            }
            open.push_back(raw);
            continue;
        }
        if (m == Marker::Close) {
            const QString aberto = open.empty() ? QString() : open.back()->name.isEmpty() ? documento : open.back()->name;
            // Only the innermost block can be closed; an empty stack and a wrong name share this
            // test but get different messages.
            if (open.empty() || aberto != name)
                throw Tx2Error(open.empty() ? QStringLiteral("Linha %1: %2 sem a abertura correspondente").arg(lineNo).arg(line.trimmed())
                                            : QStringLiteral("Linha %1: %2 fecha o bloco %3 aberto na linha %4")
                                                  .arg(lineNo).arg(line.trimmed(), aberto).arg(open.back()->line));
            open.pop_back();
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        if (eq <= 0)
            throw Tx2Error(QStringLiteral("Linha %1: esperava campo=valor").arg(lineNo));
        Tx2Block::Entry e;
        e.field = Tx2Field{line.left(eq).trimmed(), line.mid(eq + 1), lineNo};
        // The same fallback as for groups, so the header receives only fields that come before the
        // first document.
        if (!open.empty())
            open.back()->entries.push_back(std::move(e));
        else if (!batch.documents.empty())
            batch.documents.back()->entries.push_back(std::move(e));
        else
            batch.header.append(e.field);
    }
    // Groups must be closed as well as documents; the message names the innermost one left open
    // and the line where it began.
    if (!open.empty())
        throw Tx2Error(QStringLiteral("Linha %1: bloco %2 não foi fechado")
                           .arg(open.back()->line).arg(open.back()->name.isEmpty() ? documento : open.back()->name));
    return batch;
}

} // namespace plat::edoc
