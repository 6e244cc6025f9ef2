#pragma once
// One REST exchange at a time in the form the integration clients set up every request: reset
// (base address, parameters, headers, body; the authentication stays), the base address, the
// method, header lines, a body on any method (a JSON text or form fields in the order added),
// execute; redirects followed; 30000 ms without traffic abort the request. The last status and
// reply text stay readable after the exchange. Also the text helpers those clients share.
#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include "platform/net/RestClient.h"

namespace plat::net {

class RestExchange {
public:
    RestExchange();

    // Clears the base address, method (GET), headers, body and form fields and the last
    // answer; the timeout goes back to 30000 ms. The authentication set last stays.
    void reset();
    void setBaseUrl(const QString& url) { url_ = url; }
    QString baseUrl() const { return url_; }
    void setMethod(const QByteArray& method) { method_ = method; }
    QByteArray method() const { return method_; }
    void addHeader(const QByteArray& name, const QString& value);
    // The body as written, sent as UTF-8 under the content type.
    void setBody(const QString& text, const QByteArray& contentType = "application/json");
    QString body() const { return body_; }
    // Form fields: sent application/x-www-form-urlencoded, each name and value percent-encoded,
    // in the order added; they replace a body.
    void addFormField(const QString& name, const QString& value);
    void setTimeout(int milliseconds) { http_.setTimeout(milliseconds); }
    int timeout() const { return http_.timeout(); }

    // The authentication of every later exchange: HTTP basic, a bearer token, or none.
    void setBasicAuthentication(const QString& user, const QString& password);
    void setBearerToken(const QString& token);
    void clearAuthentication() { authorization_.clear(); }
    bool hasAuthentication() const { return !authorization_.isEmpty(); }

    // Runs the exchange; an HTTP error status is an answer, transport failures raise HttpError
    // (the last status is then 0).
    RestResponse execute();
    int lastStatus() const { return last_.status; }
    QString lastContent() const { return last_.body; }

    HttpClient& http() { return http_; }

private:
    HttpClient http_;
    QString url_;
    QByteArray method_ = "GET";
    QList<Header> headers_;
    QString body_;
    QByteArray contentType_;
    QList<std::pair<QString, QString>> form_;
    QByteArray authorization_;
    RestResponse last_;
};

// The text percent-encoded for a path segment or query value (UTF-8; letters, digits and "-._~"
// stay as they are).
QString percentEncoded(const QString& text);

// ISO 8601 local date and time with milliseconds and the offset from UTC:
// "2026-12-18T10:15:30.000-03:00".
QString isoLocalDateTime(const QDateTime& moment);

} // namespace plat::net
