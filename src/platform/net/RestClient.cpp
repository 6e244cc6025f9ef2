/*
 * Turns a method, a path and an optional body into an HttpRequest and hands back the answer
 * whatever its status. send and sendText differ only in how they build the body; both end in
 * exchange, which settles the address, adds the shared headers and runs the transport. The
 * authorization is kept as a finished header value, so setting basic or bearer replaces the other.
 */
#include "platform/net/RestClient.h"

namespace plat::net {

Json RestResponse::json() const
{
    const QByteArray utf8 = body.toUtf8();
    // The parser throws on empty input, so a reply of nothing but whitespace is answered here with
    // a JSON null.
    if (utf8.trimmed().isEmpty()) return nullptr;
    return Json::parse(utf8.constData(), utf8.constData() + utf8.size());
}

RestClient::RestClient(const QString& baseUrl) : base_(baseUrl) {}

void RestClient::setBasicAuthorization(const QString& user, const QString& password)
{
    authorization_ = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

void RestClient::setBearerToken(const QString& token) { authorization_ = "Bearer " + token.toUtf8(); }

RestResponse RestClient::exchange(HttpRequest r, const QString& path)
{
    const bool absolute = path.startsWith(QLatin1String("http://"), Qt::CaseInsensitive)
                       || path.startsWith(QLatin1String("https://"), Qt::CaseInsensitive);
    if (absolute || base_.isEmpty()) {
        r.url = path;
    } else {
        QString base = base_;
        while (base.endsWith(QLatin1Char('/'))) base.chop(1);
        r.url = path.startsWith(QLatin1Char('/')) ? base + path : base + QLatin1Char('/') + path;
    }
    r.headers.append(Header{"Accept", "application/json"});
    if (!authorization_.isEmpty()) r.headers.append(Header{"Authorization", authorization_});
    const HttpResponse answer = http_.send(r);
    return {answer.status, answer.text, answer.raw, answer.contentType};
}

RestResponse RestClient::send(const QByteArray& method, const QString& path, const std::optional<Json>& body)
{
    HttpRequest r;
    r.method = method;
    // No body and a JSON null differ: the null is sent as the text "null" with a content type.
    if (body) {
        r.body = QByteArray::fromStdString(body->dump());
        r.contentType = "application/json";
    }
    return exchange(std::move(r), path);
}

RestResponse RestClient::sendText(const QByteArray& method, const QString& path, const QString& body,
                                  const QByteArray& charset, const QByteArray& contentType)
{
    HttpRequest r;
    r.method = method;
    // The character set decides only the bytes; it is not added to the content type, so a caller
    // who needs it declared writes it there.
    r.body = encodeText(body, charset);
    r.contentType = contentType;
    return exchange(std::move(r), path);
}

} // namespace plat::net
