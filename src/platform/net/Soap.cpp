#include "platform/net/Soap.h"

#include <map>
#include <QDomDocument>
#include <QDomElement>
#include <QUrl>
#include "platform/net/HttpClient.h"

namespace plat::net::soap {

namespace {

const QString kEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kEncNs = QStringLiteral("http://schemas.xmlsoap.org/soap/encoding/");

std::map<QString, Interface>& interfaces()
{
    static std::map<QString, Interface> registered;
    return registered;
}

enum class Charset { Utf8, Latin1, Ascii };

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
    const QList<uint> codes = text.toUcs4();
    for (uint c : codes) {
        switch (c) {
        case '&': out += QLatin1String("&amp;"); continue;
        case '<': out += QLatin1String("&lt;"); continue;
        case '>': out += QLatin1String("&gt;"); continue;
        case '"': out += QLatin1String("&quot;"); continue;
        case '\'': out += QLatin1String("&apos;"); continue;
        case '\r': out += QLatin1String("&#13;"); continue;
        default: break;
        }
        const bool fits = cs == Charset::Utf8 || (cs == Charset::Latin1 ? c <= 0xFF : c <= 0x7F);
        if (fits) out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&c), 1);
        else out += QStringLiteral("&#%1;").arg(c);
    }
    return out;
}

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

QString localName(const QDomElement& e)
{
    const QString n = e.localName().isEmpty() ? e.tagName() : e.localName();
    const int colon = n.indexOf(QLatin1Char(':'));
    return colon >= 0 ? n.mid(colon + 1) : n;
}

QDomElement childNamed(const QDomElement& parent, const QString& name)
{
    for (QDomNode n = parent.firstChild(); !n.isNull(); n = n.nextSibling())
        if (n.isElement() && localName(n.toElement()).compare(name, Qt::CaseInsensitive) == 0) return n.toElement();
    return {};
}

} // namespace

void registerInterface(const Interface& iface) { interfaces()[iface.name.toUpper()] = iface; }

const Interface* findInterface(const QString& name)
{
    auto it = interfaces().find(name.toUpper());
    return it == interfaces().end() ? nullptr : &it->second;
}

void unregisterInterface(const QString& name) { interfaces().erase(name.toUpper()); }

QString soapAction(const Interface& iface, const QString& operation)
{
    QString a = iface.actionPattern;
    a.replace(QLatin1String("%operationName%"), operation);
    return a;
}

QByteArray envelope(const Interface& iface, const QString& operation, const QList<Argument>& arguments)
{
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
    for (const Argument& a : arguments)
        x += QStringLiteral("<%1 xsi:type=\"xsd:string\">%2</%1>\n").arg(a.first, escaped(a.second, cs));
    x += QStringLiteral("</NS1:%1>\n</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>\n").arg(operation);
    return encoded(x, cs);
}

Fault::Fault(const QString& code, const QString& text) : std::runtime_error(text.toStdString()), code_(code), text_(text) {}

QString readStringReturn(const QByteArray& reply, const QString& operation)
{
    QDomDocument doc;
    QString erro;
    if (!doc.setContent(reply, true, &erro))
        throw ReplyError(("A resposta do serviço não é um envelope SOAP" + whatOf(operation) + ": " + erro).toStdString());
    const QDomElement env = doc.documentElement();
    if (localName(env) != QLatin1String("Envelope") || env.namespaceURI() != kEnvNs)
        throw ReplyError(("A resposta do serviço não é um envelope SOAP" + whatOf(operation) + ".").toStdString());
    const QDomElement body = childNamed(env, QStringLiteral("Body"));
    const QDomElement first = firstElement(body);
    if (first.isNull())
        throw ReplyError(("A resposta do serviço não traz corpo" + whatOf(operation) + ".").toStdString());
    if (localName(first) == QLatin1String("Fault") && first.namespaceURI() == kEnvNs)
        throw Fault(childNamed(first, QStringLiteral("faultcode")).text().trimmed(),
                    childNamed(first, QStringLiteral("faultstring")).text().trimmed());
    if (localName(first) != operation + QLatin1String("Response"))
        throw ReplyError(("A resposta do serviço não é a da operação" + whatOf(operation) + ".").toStdString());
    const QDomElement valor = firstElement(first);
    if (valor.isNull())
        throw ReplyError(("A resposta do serviço não traz o retorno" + whatOf(operation) + ".").toStdString());
    return valor.text();
}

QString callString(HttpClient& http, const QString& endpoint, const Interface& iface, const QString& operation,
                   const QList<Argument>& arguments)
{
    HttpRequest r;
    r.method = "POST";
    r.url = endpoint;
    r.body = envelope(iface, operation, arguments);
    r.contentType = "text/xml; charset=" + iface.encoding.toLatin1();
    r.headers.append({QByteArray("SOAPAction"), QByteArray("\"") + soapAction(iface, operation).toUtf8() + QByteArray("\"")});
    const HttpResponse resp = http.send(r);
    // A Fault comes with status 500; any other error status without an envelope is a transport error.
    if (resp.status >= 400) {
        try {
            readStringReturn(resp.raw, operation);
        } catch (const Fault&) {
            throw;
        } catch (const ReplyError&) {
        }
        throw HttpError(HttpError::Kind::Status,
                        QStringLiteral("O serviço respondeu com o status HTTP %1 (POST %2).").arg(resp.status).arg(
                            QUrl(endpoint).adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery).toString()),
                        resp.status);
    }
    return readStringReturn(resp.raw, operation);
}

} // namespace plat::net::soap
