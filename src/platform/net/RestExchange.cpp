/*
 * Collects the parts of one request through setters, then execute assembles and sends them and
 * keeps the answer for lastStatus and lastContent. The parts stay after execute, so a second call
 * repeats the request unless reset runs first. Authorization lives outside that cycle and lasts
 * until it is replaced or cleared.
 */
#include "platform/net/RestExchange.h"

#include <QUrl>

namespace plat::net {

namespace {
constexpr int kTimeoutMs = 30000;
} // namespace

RestExchange::RestExchange()
{
    // Set once here; reset restores the timeout but does not touch redirects.
    http_.setFollowRedirects(true);
    http_.setTimeout(kTimeoutMs);
}

void RestExchange::reset()
{
    url_.clear();
    method_ = "GET";
    headers_.clear();
    body_.clear();
    contentType_.clear();
    form_.clear();
    last_ = {};
    http_.setTimeout(kTimeoutMs);
}

void RestExchange::addHeader(const QByteArray& name, const QString& value) { headers_.append({name, value.toUtf8()}); }

void RestExchange::setBody(const QString& text, const QByteArray& contentType)
{
    body_ = text;
    contentType_ = contentType;
    // Body and form fields exclude each other and the later call wins: execute prefers a non-empty
    // form_, so fields left here would hide the new text.
    form_.clear();
}

void RestExchange::addFormField(const QString& name, const QString& value)
{
    form_.append({name, value});
    body_.clear();
    contentType_ = "application/x-www-form-urlencoded";
}

void RestExchange::setBasicAuthentication(const QString& user, const QString& password)
{
    authorization_ = "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

void RestExchange::setBearerToken(const QString& token) { authorization_ = "Bearer " + token.toUtf8(); }

RestResponse RestExchange::execute()
{
    // Cleared before sending, so that when send throws the previous answer is not taken for this
    // one.
    last_ = {};
    HttpRequest r;
    r.method = method_;
    r.url = url_;
    r.headers = headers_;
    r.headers.prepend(Header{"Accept", "application/json"});
    if (!authorization_.isEmpty()) r.headers.append(Header{"Authorization", authorization_});
    if (!form_.isEmpty()) {
        QByteArrayList pairs;
        // Encoding comes before joining, so "=" and "&" inside a value cannot split a pair: "a b"
        // with "1&2" becomes "a%20b=1%262".
        for (const auto& [name, value] : form_)
            pairs.append(QUrl::toPercentEncoding(name) + '=' + QUrl::toPercentEncoding(value));
        r.body = pairs.join('&');
    } else {
        r.body = body_.toUtf8();
    }
    r.contentType = contentType_;
    const HttpResponse answer = http_.send(r);
    last_ = {answer.status, answer.text, answer.raw, answer.contentType};
    return last_;
}

QString percentEncoded(const QString& text) { return QString::fromLatin1(QUrl::toPercentEncoding(text)); }

QString isoLocalDateTime(const QDateTime& moment)
{
    const QDateTime local = moment.toLocalTime();
    const int offset = local.offsetFromUtc();
    // The sign is written separately, so the division works on a positive number: -12600 seconds
    // gives 210 minutes, then "-03:30".
    const int minutes = (offset < 0 ? -offset : offset) / 60;
    return local.toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzz")) + (offset < 0 ? QLatin1Char('-') : QLatin1Char('+'))
         + QStringLiteral("%1:%2").arg(minutes / 60, 2, 10, QLatin1Char('0')).arg(minutes % 60, 2, 10, QLatin1Char('0'));
}

} // namespace plat::net
