/*
 * Builds SOAP request envelopes, posts them and reads the replies, for SOAP 1.1 RPC calls and SOAP
 * 1.2 document calls. callString and v12::post each write their own envelope and then share
 * postEnvelope, parsedEnvelope and bodyElement, where a Fault of either version becomes an
 * exception. Interfaces live in one process-wide map keyed by upper-cased name; callers look one
 * up and pass it to the 1.1 functions. The 1.2 readers check a reply through the DOM, then cut the
 * element out of the original text.
 */
#include "platform/net/Soap.h"

#include <map>
#include <QDomDocument>
#include <QDomElement>
#include <QXmlStreamReader>
#include <QUrl>
#include "platform/net/HttpClient.h"
#include "platform/net/SoapEnvelope.h"

namespace plat::net::soap {

namespace {

// The envelope's namespace is what tells SOAP 1.1 from 1.2 in bodyElement.
const QString kEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kEnv12Ns = QStringLiteral("http://www.w3.org/2003/05/soap-envelope");
const QString kEncNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");

// A function-local static is built on first use, so interfaces can be registered from static
// initializers in other files. No lock guards changes to the map, so registration should be over
// before other threads search it.
std::map<QString, Interface>& interfaces()
{
    static std::map<QString, Interface> registered;
    return registered;
}

enum class Charset { Utf8, Latin1, Ascii };

// Names not listed here count as UTF-8. The XML declaration repeats the interface's encoding name
// as given, so an interface should use UTF-8 or one of these names.
Charset charsetOf(const QString& encoding)
{
    const QString e = encoding.trimmed().toUpper();
    if (e == QLatin1String("ISO-8859-1") || e == QLatin1String("LATIN1") || e == QLatin1String("ISO8859-1"))
        return Charset::Latin1;
    if (e == QLatin1String("US-ASCII") || e == QLatin1String("ASCII")) return Charset::Ascii;
    return Charset::Utf8;
}

// The text as XML character data; characters the charset cannot hold become references.
QString escaped(const QString& text, Charset cs)
{
    QString out;
    out.reserve(text.size() + 16);
    // Works on whole code points, so a character outside the basic plane becomes one reference and
    // not two surrogate halves: U+1F600 in Latin-1 gives "&#128512;".
    const QList<uint> codes = text.toUcs4();
    for (uint c : codes) {
        switch (c) {
        case '&': out += QLatin1String("&amp;"); continue;
        case '<': out += QLatin1String("&lt;"); continue;
        case '>': out += QLatin1String("&gt;"); continue;
        case '"': out += QLatin1String("&quot;"); continue;
        case '\'': out += QLatin1String("&apos;"); continue;
        // A parser normalizes a raw CR LF to LF; as a reference the CR survives.
        case '\r': out += QLatin1String("&#13;"); continue;
        default: break;
        }
        // The euro sign, U+20AC, does not fit Latin-1 and becomes "&#8364;"; U+00E9 fits Latin-1
        // but becomes "&#233;" in ASCII.
        const bool fits = cs == Charset::Utf8 || (cs == Charset::Latin1 ? c <= 0xFF : c <= 0x7F);
        if (fits) out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        else out += QStringLiteral("&#%1;").arg(c);
    }
    return out;
}

// Latin-1 bytes serve ASCII as well, since escaped() has already replaced everything above 0x7F in
// the values.
QByteArray encoded(const QString& text, Charset cs)
{
    return cs == Charset::Utf8 ? text.toUtf8() : text.toLatin1();   // references already made
}

QString whatOf(const QString& operation) { return QStringLiteral(" (operação %1)").arg(operation); }

QDomElement firstElement(const QDomNode& parent)
{
    for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isElement()) return n.toElement();
    return {};
}

// QDom leaves localName() empty for nodes made without namespace processing; then the prefix is
// cut from the tag name, so "NS1:getX" gives "getX".
QString localName(const QDomElement& e)
{
    const QString n = e.localName().isEmpty() ? e.tagName() : e.localName();
    const int colon = n.indexOf(QLatin1Char(':'));
    return colon >= 0 ? n.mid(colon + 1) : n;
}

// Ignores case and namespace. A null parent gives a null result, so lookups can be chained without
// checks in between.
QDomElement childNamed(const QDomElement& parent, const QString& name)
{
    for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isElement() && localName(n.toElement()).compare(name, Qt::CaseInsensitive) == 0) return n.toElement();
    return {};
}

} // namespace

// The key is upper-cased but the stored name keeps its spelling. Registering a name again
// overwrites the entry in place.
void registerInterface(const Interface& iface) { interfaces()[iface.name.toUpper()] = iface; }

// The pointer refers to the map's own entry: it stays valid when others are added, shows new
// contents after a re-registration, and dangles once the name is unregistered.
const Interface* findInterface(const QString& name)
{
    auto it = interfaces().find(name.toUpper());
    return it == interfaces().end() ? nullptr : &it->second;
}

void unregisterInterface(const QString& name) { interfaces().erase(name.toUpper()); }

// A pattern without the placeholder is returned unchanged, so all operations then share one
// action.
QString soapAction(const Interface& iface, const QString& operation)
{
    QString a = iface.actionPattern;
    a.replace(QLatin1String("%operationName%"), operation);
    return a;
}

QByteArray envelope(const Interface& iface, const QString& operation, const QList<Argument>& arguments)
{
    // Operation names are matched with case, unlike interface names.
    if (!iface.operations.contains(operation))
        throw std::invalid_argument(("A interface " + iface.name + " não declara a operação " + operation + ".").toStdString());
    const Charset cs = charsetOf(iface.encoding);
    QString x;
    x += QStringLiteral("<?xml version=\"1.0\" encoding=\"%1\"?>\n").arg(iface.encoding);
    x += QStringLiteral("<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"%1\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                        "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:SOAP-ENC=\"%2\">\n")
             .arg(kEnvNs, kEncNs);
    x += QStringLiteral("<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"%1\">\n").arg(kEncNs);
    x += QStringLiteral("<NS1:%1 xmlns:NS1=\"%2\">\n").arg(operation, escaped(iface.ns, cs));
    // Argument names go in unescaped and must be valid XML names. The two-string form of arg()
    // fills both places in one pass, so a value that contains "%1" is not substituted again.
    for (const Argument& a : arguments)
        x += QStringLiteral("<%1 xsi:type=\"xsd:string\">%2</%1>\n").arg(a.first, escaped(a.second, cs));
    x += QStringLiteral("</NS1:%1>\n</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>\n").arg(operation);
    return encoded(x, cs);
}

Fault::Fault(const QString& code, const QString& text) : std::runtime_error(text.toStdString()), code_(code), text_(text) {}

// Searches the document operations, matching case; the result points into iface and is valid only
// while that list is unchanged.
const DocumentOperation* findOperation(const Interface& iface, const QString& operation)
{
    for (const DocumentOperation& o : iface.documents)
        if (o.name == operation) return &o;
    return nullptr;
}

namespace detail {

// These two give other source files access to helpers that are local to this one.
QString localNameOf(const QDomElement& e) { return localName(e); }
QDomElement firstChildElement(const QDomNode& parent) { return firstElement(parent); }

// The first element of the body of a SOAP envelope of either version; a Fault raises Fault.
QDomElement bodyElement(const QDomDocument& doc, const QString& what)
{
    const QDomElement env = doc.documentElement();
    const QString ns = env.namespaceURI();
    if (localName(env) != QLatin1String("Envelope") || (ns != kEnvNs && ns != kEnv12Ns))
        throw ReplyError(("A resposta do serviço não é um envelope SOAP" + what + ".").toStdString());
    const QDomElement body = childNamed(env, QStringLiteral("Body"));
    // A missing Body comes back null and then has no first element, so it ends in the same error
    // as an empty one.
    const QDomElement first = firstElement(body);
    if (first.isNull())
        throw ReplyError(("A resposta do serviço não traz corpo" + what + ".").toStdString());
    // The Fault must share the envelope's namespace; a service's own element that happens to be
    // called Fault is returned as normal content.
    if (localName(first) == QLatin1String("Fault") && first.namespaceURI() == ns) {
        if (ns == kEnvNs)
            throw Fault(childNamed(first, QStringLiteral("faultcode")).text().trimmed(),
                        childNamed(first, QStringLiteral("faultstring")).text().trimmed());
        // SOAP 1.2 nests the values: the code is in Code/Value and the text in Reason/Text. With
        // several Text elements the first is used.
        const QDomElement code = childNamed(first, QStringLiteral("Code"));
        const QDomElement reason = childNamed(first, QStringLiteral("Reason"));
        throw Fault(childNamed(code, QStringLiteral("Value")).text().trimmed(),
                    childNamed(reason, QStringLiteral("Text")).text().trimmed());
    }
    return first;
}

QDomDocument parsedEnvelope(const QByteArray& reply, const QString& what)
{
    QDomDocument doc;
    QString erro;
    // The true argument turns on namespace processing; without it namespaceURI() would be empty
    // and bodyElement would reject every envelope.
    if (!doc.setContent(reply, true, &erro))
        throw ReplyError(("A resposta do serviço não é um envelope SOAP" + what + ": " + erro).toStdString());
    return doc;
}

// Posts an envelope; a Fault raises Fault whatever the status, any other error status HttpError.
HttpResponse postEnvelope(HttpClient& http, const QString& endpoint, HttpRequest r, const QString& what)
{
    // The caller fills in body, content type and headers; r is a copy, so the method and address
    // set here do not reach the caller's request.
    r.method = "POST";
    r.url = endpoint;
    const HttpResponse resp = http.send(r);
    // A Fault leaves through the rethrow. An unreadable body is ignored, and a readable one
    // without a Fault is dropped, so both end in the HttpError with the status. Below 400 the body
    // is not examined here; the callers look for a Fault themselves.
    if (resp.status >= 400) {
        try {
            bodyElement(parsedEnvelope(resp.raw, what), what);
        } catch (const Fault&) {
            throw;
        } catch (const ReplyError&) {
        }
        // User information and query are stripped from the endpoint before it enters the error
        // text.
        throw HttpError(HttpError::Kind::Status,
                        QStringLiteral("O serviço respondeu com o status HTTP %1 (POST %2).").arg(resp.status).arg(
                            QUrl(endpoint).adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString()),
                        resp.status);
    }
    return resp;
}

} // namespace detail

using detail::bodyElement;
using detail::parsedEnvelope;
using detail::postEnvelope;

QString readStringReturn(const QByteArray& reply, const QString& operation)
{
    const QString what = whatOf(operation);
    const QDomElement first = bodyElement(parsedEnvelope(reply, what), what);
    // For operation "getX" the element must be "getXResponse", matched with case but without its
    // prefix.
    if (localName(first) != operation + QLatin1String("Response"))
        throw ReplyError(("A resposta do serviço não é a da operação" + what + ".").toStdString());
    // The first child is taken whatever its name. An empty element returns an empty string; only a
    // missing one is an error.
    const QDomElement valor = firstElement(first);
    if (valor.isNull())
        throw ReplyError(("A resposta do serviço não traz o retorno" + what + ".").toStdString());
    return valor.text();
}

QString callString(HttpClient& http, const QString& endpoint, const Interface& iface, const QString& operation,
                   const QList<Argument>& arguments)
{
    HttpRequest r;
    // An undeclared operation throws here, before anything is sent.
    r.body = envelope(iface, operation, arguments);
    r.contentType = "text/xml; charset=" + iface.encoding.toLatin1();
    r.headers.append({QByteArray("SOAPAction"), QByteArray("\"") + soapAction(iface, operation).toUtf8() + QByteArray("\"")});
    return readStringReturn(postEnvelope(http, endpoint, r, whatOf(operation)).raw, operation);
}

namespace v12 {

namespace {

// The source text of the body's first element (depth 3) or of that one's first child (depth 4),
// as the reply holds it; a namespace it inherits is declared on it.
QString elementSource(const QByteArray& reply, int wanted)
{
    // The reader gets the same decoded string that is cut below, so its character offsets can be
    // used as indexes into text.
    const QString text = QString::fromUtf8(reply);
    QXmlStreamReader r(text);
    int depth = 0;
    qint64 start = -1;
    QString ns, prefix;
    bool declares = false, inBody = false;
    while (!r.atEnd()) {
        // The offset before readNext is where the coming token starts, which gives the position of
        // the opening bracket.
        const qint64 before = r.characterOffset();
        const QXmlStreamReader::TokenType t = r.readNext();
        if (t == QXmlStreamReader::StartElement) {
            ++depth;
            // Envelope is depth 1 and Body depth 2. The flag keeps elements at the same depth
            // inside a Header from matching.
            if (depth == 2)
                inBody = r.name() == QLatin1String("Body");
            if (inBody && depth == wanted && start < 0) {
                start = before;
                ns = r.namespaceUri().toString();
                prefix = r.prefix().toString();
                for (const QXmlStreamNamespaceDeclaration& d : r.namespaceDeclarations())
                    declares = declares || d.prefix() == prefix;
            }
        } else if (t == QXmlStreamReader::EndElement) {
            // With start set, the first end tag at the wanted depth closes that same element,
            // since deeper ones end at higher depths. It is tested before depth is lowered.
            if (depth == wanted && start >= 0) {
                QString source = text.mid(start, r.characterOffset() - start);
                // Cut out of the envelope, the element would lose a namespace declared further up.
                // The declaration goes right after the tag name: for n:r that is index 4, and
                // xmlns:n is inserted there.
                if (!declares && !ns.isEmpty()) {
                    qsizetype at = 1;
                    while (at < source.size() && !source[at].isSpace() && source[at] != u'>' && source[at] != u'/')
                        ++at;
                    source.insert(at, QStringLiteral(" xmlns%1=\"%2\"").arg(prefix.isEmpty() ? QString() : u':' + prefix, ns));
                }
                return source;
            }
            --depth;
        }
    }
    // Reached when the element is absent or the reader stops at malformed XML.
    throw ReplyError("A resposta do serviço não pôde ser lida.");
}

// Names the action in error texts by its last path segment: "a/b/op" gives "op", and an action
// without a slash is used whole.
QString actionWhat(const QString& action)
{
    return QStringLiteral(" (ação %1)").arg(action.section(QLatin1Char('/'), -1));
}

} // namespace

QByteArray envelope(const Call& call)
{
    QByteArray x = "<?xml version=\"1.0\" encoding=\"utf-8\"?>"
                   "<soap12:Envelope xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
                   "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:soap12=\"" + kEnv12Ns.toUtf8() + "\">";
    // The Header element is written only when there is something to put in it.
    if (!call.headers.isEmpty()) {
        x += "<soap12:Header>";
        for (const QByteArray& h : call.headers)
            x += h;
        x += "</soap12:Header>";
    }
    x += "<soap12:Body>" + call.body + "</soap12:Body></soap12:Envelope>";
    return x;
}

QString readBody(const QByteArray& reply)
{
    // This pass only checks the envelope and raises a Fault; its result is dropped. The text comes
    // from elementSource, so QDom does not reserialize it.
    bodyElement(parsedEnvelope(reply, QString()), QString());
    return elementSource(reply, 3);
}

QString readBodyContent(const QByteArray& reply)
{
    const QDomElement wrapper = bodyElement(parsedEnvelope(reply, QString()), QString());
    const QDomElement inner = firstElement(wrapper);
    // Must precede elementSource, which with depth 4 would otherwise go on to a later sibling of
    // the empty wrapper.
    if (inner.isNull())
        throw ReplyError(("A resposta do serviço não traz a mensagem (" + localName(wrapper) + " vazio).").toStdString());
    return elementSource(reply, 4);
}

QByteArray post(HttpClient& http, const QString& endpoint, const Call& call)
{
    HttpRequest r;
    r.body = envelope(call);
    // SOAP 1.2 carries the action as a parameter of the content type, so no SOAPAction header is
    // added.
    r.contentType = "application/soap+xml; charset=utf-8; action=\"" + call.action.toUtf8() + "\"";
    const QString what = actionWhat(call.action);
    const HttpResponse resp = postEnvelope(http, endpoint, r, what);
    bodyElement(parsedEnvelope(resp.raw, what), what);   // a Fault with status 200 raises too
    return resp.raw;
}

} // namespace v12

} // namespace plat::net::soap
