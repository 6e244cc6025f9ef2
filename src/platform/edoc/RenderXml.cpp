/*
 * Reads the text of one or more fiscal documents into Printed records and formats their values for
 * the printed forms. The text goes under one synthetic root, then the documents and protocols are
 * collected from that tree and joined by key. Cancellation is looked for in three places in turn:
 * the matching protocol, the events in the same text, and an event file named after the key.
 * Lookups go by local name, so a namespace prefix makes no difference. The formatting functions
 * are independent of the reading and return input they do not recognise unchanged.
 */
#include "platform/edoc/RenderXml.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>

#include "platform/edoc/Render.h"

namespace plat::edoc::render {

namespace {

QString localName(const QDomElement& e)
{
    // QDom leaves localName() empty on elements made without namespace processing, so the tag name
    // is cut after its colon instead: "x:infNFe" gives "infNFe".
    const QString n = e.localName();
    if (!n.isEmpty()) return n;
    const QString t = e.tagName();
    const qsizetype colon = t.indexOf(u':');
    return colon < 0 ? t : t.mid(colon + 1);
}

QDomElement child(const QDomElement& e, const QString& name)
{
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        if (localName(c) == name) return c;
    return {};
}

// Every element of that local name under the node, in document order.
void collect(const QDomElement& e, const QString& name, QList<QDomElement>& out)
{
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement()) {
        // A match is not searched any deeper, so an element nested in one of the same name is not
        // reported separately.
        if (localName(c) == name) out << c;
        else collect(c, name, out);
    }
}

// The names that differ by kind. prefix stands before the key in the Id attribute; keyTag is the
// element that repeats the key inside protocols and events.
struct KindNames {
    QString doc, inf, prot, keyTag, prefix, proc;
};

KindNames namesOf(DocumentKind kind)
{
    switch (kind) {
    case DocumentKind::CTe: return {QStringLiteral("CTe"), QStringLiteral("infCte"), QStringLiteral("protCTe"), QStringLiteral("chCTe"), QStringLiteral("CTe"), QStringLiteral("cteProc")};
    case DocumentKind::MDFe: return {QStringLiteral("MDFe"), QStringLiteral("infMDFe"), QStringLiteral("protMDFe"), QStringLiteral("chMDFe"), QStringLiteral("MDFe"), QStringLiteral("mdfeProc")};
    // Both kinds share one set of names and leave the switch for the return below; findDocuments
    // tells them apart by model.
    case DocumentKind::NFe:
    case DocumentKind::NFCe: break;
    }
    return {QStringLiteral("NFe"), QStringLiteral("infNFe"), QStringLiteral("protNFe"), QStringLiteral("chNFe"), QStringLiteral("NFe"), QStringLiteral("nfeProc")};
}

// The text read as one document: declarations dropped, the roots under one element.
QDomDocument parseAll(const QString& xml)
{
    QString body = xml;
    // A declaration is legal only at the very start of a document, so one left inside the wrapper,
    // or between two joined documents, would make the parse fail.
    body.remove(QRegularExpression(QStringLiteral("<\\?xml[^>]*\\?>")));
    QDomDocument d;
    QString message;
    int line = 0, column = 0;
    if (!d.setContent(QStringLiteral("<lote>") + body + QStringLiteral("</lote>"), true, &message, &line, &column))
        throw RenderError(QStringLiteral("O XML do documento não pôde ser lido (linha %1, coluna %2): %3")
                              .arg(line).arg(column).arg(message));
    return d;
}

const QStringList kAccepted = {QStringLiteral("135"), QStringLiteral("136"), QStringLiteral("155")};
const QString kCancelEvent = QStringLiteral("110111");

// An accepted cancellation of the key among the events of the text: its protocol and date.
bool findCancellation(const QDomElement& root, const KindNames& n, const QString& key, QString& protocol, QString& date)
{
    QList<QDomElement> infos;
    collect(root, QStringLiteral("infEvento"), infos);
    bool asked = false;
    for (const QDomElement& i : infos) {
        if (text(i, n.keyTag) != key) continue;
        if (text(i, QStringLiteral("tpEvento")) == kCancelEvent) asked = true;
        // The authority's answer (retEvento/infEvento) carries the status and protocol.
        if (asked && kAccepted.contains(text(i, QStringLiteral("cStat")))
            && (text(i, QStringLiteral("tpEvento")).isEmpty() || text(i, QStringLiteral("tpEvento")) == kCancelEvent)) {
            protocol = text(i, QStringLiteral("nProt"));
            date = text(i, QStringLiteral("dhRegEvento"));
            return true;
        }
    }
    return false;
}

} // namespace

QDomElement at(const QDomElement& e, const QString& path)
{
    QDomElement cur = e;
    for (const QString& part : path.split(u'/')) {
        // A missing step ends the walk with a null element, so callers can ask for a deep path
        // without testing each level.
        if (cur.isNull()) break;
        cur = child(cur, part);
    }
    return cur;
}

QString text(const QDomElement& e, const QString& path)
{
    const QDomElement x = at(e, path);
    return x.isNull() ? QString() : x.text().trimmed();
}

QList<QDomElement> children(const QDomElement& e, const QString& name)
{
    QList<QDomElement> out;
    for (QDomElement c = e.firstChildElement(); !c.isNull(); c = c.nextSiblingElement())
        if (localName(c) == name) out << c;
    return out;
}

// Builds one record per document element, then fills in protocol and cancellation by comparing
// keys. A document without its inner element, or of the other model, is left out; if that leaves
// nothing, the function throws.
QList<Printed> findDocuments(DocumentKind kind, const QString& xml, const QString& recipientXmlFolder)
{
    const KindNames n = namesOf(kind);
    const QDomDocument d = parseAll(xml);
    const QDomElement root = d.documentElement();
    QList<QDomElement> docs, prots;
    collect(root, n.doc, docs);
    collect(root, n.prot, prots);
    QList<Printed> out;
    for (const QDomElement& e : docs) {
        Printed p;
        p.kind = kind;
        // The record keeps its own handle on the tree that doc and inf point into, since the local
        // one ends with this function.
        p.owner = d;
        p.doc = e;
        p.inf = child(e, n.inf);
        if (p.inf.isNull()) continue;
        p.key = p.inf.attribute(QStringLiteral("Id"));
        // The Id is the prefix followed by the key, while protocols and events carry the bare key,
        // so the prefix must go before any comparison.
        if (p.key.startsWith(n.prefix)) p.key = p.key.mid(n.prefix.size());
        if (kind == DocumentKind::NFe || kind == DocumentKind::NFCe) {
            // A DANFE prints model 55, a DANFCE model 65.
            const QString model = text(p.inf, QStringLiteral("ide/mod"));
            // Only the opposite model is dropped; a document with a missing or different model is
            // kept.
            if (model == u"65" && kind == DocumentKind::NFe) continue;
            if (model == u"55" && kind == DocumentKind::NFCe) continue;
        }
        p.homologation = text(p.inf, QStringLiteral("ide/tpAmb")) == u"2";
        // There is no early exit: with several protocols for one key the last gives protocol and
        // protocolDate, but a cancelled status seen on any of them stays.
        for (const QDomElement& pr : prots) {
            const QDomElement info = child(pr, QStringLiteral("infProt"));
            if (text(info, n.keyTag) != p.key) continue;
            const QString status = text(info, QStringLiteral("cStat"));
            p.protocol = text(info, QStringLiteral("nProt"));
            p.protocolDate = text(info, QStringLiteral("dhRecbto"));
            if (status == u"101" || status == u"151") {   // authorization answered as cancelled
                p.cancelled = true;
                p.cancelProtocol = p.protocol;
                p.cancelDate = p.protocolDate;
            }
        }
        if (!p.cancelled)
            p.cancelled = findCancellation(root, n, p.key, p.cancelProtocol, p.cancelDate);
        // The key becomes part of a file name, so the folder is consulted only for a key of 44
        // digits, and only when the text itself showed no cancellation.
        if (!p.cancelled && !recipientXmlFolder.isEmpty() && QRegularExpression(QStringLiteral("^\\d{44}$")).match(p.key).hasMatch()) {
            QFile f(QDir(recipientXmlFolder).filePath(p.key + QStringLiteral("-caneve.xml")));
            if (f.open(QIODevice::ReadOnly)) {
                try {
                    const QDomDocument ev = parseAll(QString::fromUtf8(f.readAll()));
                    p.cancelled = findCancellation(ev.documentElement(), n, p.key, p.cancelProtocol, p.cancelDate);
                } catch (const RenderError&) {
                    // An unreadable event file says nothing of the document.
                }
            }
        }
        out << p;
    }
    if (out.isEmpty())
        throw RenderError(QStringLiteral("O XML não contém nenhum documento %1 para imprimir.")
                              .arg(kind == DocumentKind::NFCe ? QStringLiteral("NFC-e") : kind == DocumentKind::NFe
                                       ? QStringLiteral("NF-e") : kind == DocumentKind::CTe ? QStringLiteral("CT-e")
                                                                                             : QStringLiteral("MDF-e")));
    return out;
}

QString number(const QString& value, int decimals)
{
    if (value.isEmpty()) return {};
    bool ok = false;
    const double v = value.toDouble(&ok);
    if (!ok) return value;
    return QLocale(QLocale::Portuguese, QLocale::Brazil).toString(v, 'f', decimals);
}

QString dateOf(const QString& dh)
{
    if (dh.size() < 10) return dh;
    // Cuts by position from yyyy-MM-dd: day at 8, month at 5, year at 0. Only the length is
    // checked.
    return dh.mid(8, 2) + u'/' + dh.mid(5, 2) + u'/' + dh.left(4);
}

QString timeOf(const QString& dh) { return dh.size() >= 19 ? dh.mid(11, 8) : QString(); }

QString dateTimeOf(const QString& dh)
{
    const QString t = timeOf(dh);
    return t.isEmpty() ? dateOf(dh) : dateOf(dh) + u' ' + t;
}

QString cnpjCpf(const QString& d)
{
    // The length alone picks the mask: "12345678901234" becomes "12.345.678/9012-34".
    if (d.size() == 14)
        return d.left(2) + u'.' + d.mid(2, 3) + u'.' + d.mid(5, 3) + u'/' + d.mid(8, 4) + u'-' + d.mid(12, 2);
    if (d.size() == 11) return d.left(3) + u'.' + d.mid(3, 3) + u'.' + d.mid(6, 3) + u'-' + d.mid(9, 2);
    return d;
}

QString cep(const QString& d) { return d.size() == 8 ? d.left(5) + u'-' + d.mid(5) : d; }

QString keyGroups(const QString& key)
{
    QStringList g;
    // mid() stops at the end of the text, so a length that is no multiple of four leaves a shorter
    // last group; 44 digits give eleven full ones.
    for (qsizetype i = 0; i < key.size(); i += 4) g << key.mid(i, 4);
    return g.join(u' ');
}

QString documentNumber(const QString& n)
{
    // Padding never shortens: "4601" becomes "000004601" and then "000.004.601", while more than
    // nine characters come back unchanged.
    const QString p = n.rightJustified(9, u'0');
    if (p.size() != 9) return n;
    return p.left(3) + u'.' + p.mid(3, 3) + u'.' + p.mid(6, 3);
}

} // namespace plat::edoc::render
