/*
 * Sends HTTP and HTTPS requests through a QNetworkAccessManager and makes them blocking: perform
 * starts the request and runs a local event loop until the reply ends. send, get, postForm and
 * postRaw go through it with the answer kept in memory, while downloadToFile hands it a file to
 * write to. While the loop runs, running_ points to a record on perform's stack, which refuses a
 * second request and lets the destructor stop the first. Transport failures become HttpError with
 * a kind; an HTTP error status is a normal response that the convenience methods turn into an
 * error through checkStatus. The text functions convert between bytes and QString by charset name.
 */
#include "platform/net/HttpClient.h"

#include <dlfcn.h>

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkCookie>
#include <QNetworkCookieJar>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QFile>
#include <QSaveFile>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace plat::net {

HttpError::HttpError(Kind kind, const QString& text, int status)
    : std::runtime_error(text.toStdString()), kind_(kind), status_(status)
{
}

namespace {

// Qt Network ties itself to the application object once a request manager exists. In a plug-in
// that the host unloads before its application object goes, that code would go with it: the
// module stays loaded for the life of the process.
void manterQtNetworkCarregado()
{
    // A static initializer runs once per process. dladdr finds the library file that holds the
    // symbol; RTLD_NOLOAD makes dlopen touch only a library already loaded, and RTLD_NODELETE
    // keeps it from being unloaded.
    static const bool feito = [] {
        Dl_info info{};
        if (dladdr(reinterpret_cast<const void*>(&QNetworkAccessManager::staticMetaObject), &info) && info.dli_fname)
            dlopen(info.dli_fname, RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
        return true;
    }();
    (void)feito;
}

// "GET http://host:port/path": what an error may say of the request.
QString where(const QByteArray& method, const QString& url)
{
    // User info, query and fragment may carry passwords or tokens, so they are cut before the
    // address gets into an error text.
    const QUrl u(url, QUrl::TolerantMode);
    const QString shown = u.isValid()
        ? u.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment).toString()
        : QStringLiteral("(endereço inválido)");
    return QStringLiteral(" (%1 %2)").arg(QString::fromLatin1(method), shown);
}

bool sameName(const QByteArray& a, const QByteArray& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

// Replaces a header of the same name in place or appends it, so there is one entry per name and
// the last source to call this wins. The spelling of the first entry's name stays.
void put(QList<Header>& headers, const Header& h)
{
    for (auto& e : headers) {
        if (sameName(e.first, h.first)) {
            e.second = h.second;
            return;
        }
    }
    headers.append(h);
}

// The authorities a secure request trusts: the file's certificates when one is named (the
// client's own, else KALVO_CA_FILE), the system's otherwise.
QSslConfiguration tlsConfiguration(const QString& caFile, const QString& at)
{
    QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
    tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
    // The client's own file goes before the environment variable. An unset variable gives an empty
    // string, and then the default authorities stay.
    const QString file = caFile.isEmpty() ? qEnvironmentVariable("KALVO_CA_FILE") : caFile;
    if (!file.isEmpty()) {
        const QList<QSslCertificate> authorities = QSslCertificate::fromPath(file, QSsl::Pem);
        // A named file without a readable PEM certificate is an error. Falling back to the
        // system's authorities would silently trust others than the ones asked for.
        if (authorities.isEmpty())
            throw HttpError(HttpError::Kind::Tls,
                            QStringLiteral("Nenhum certificado de autoridade legível em %1").arg(file) + at);
        tls.setCaCertificates(authorities);
    }
    return tls;
}

// Windows-1252 is Latin-1 with these printable characters in 0x80 to 0x9F (0: unused byte).
const char16_t altos[32] = {0x20AC, 0, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                            0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0, 0x017D, 0,
                            0, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                            0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0, 0x017E, 0x0178};

// Expects the name already in lower case.
bool isWindows1252(const QByteArray& name) { return name == "windows-1252" || name == "cp1252"; }

} // namespace

// Handles Windows-1252 itself and leaves other charsets to decodeBody, which in turn calls back
// only for Windows-1252, so the two cannot loop.
QString decodeText(const QByteArray& bytes, const QByteArray& charset)
{
    const QByteArray name = charset.trimmed().toLower();
    if (!isWindows1252(name)) return decodeBody(bytes, "text/plain; charset=" + name);
    QString out;
    out.reserve(bytes.size());
    for (const char b : bytes) {
        const unsigned char c = static_cast<unsigned char>(b);
        // Outside 0x80 to 0x9F the byte equals the code point: 0xE7 becomes U+00E7. Inside, the
        // table decides: 0x80 gives the euro sign U+20AC, and the unused 0x81 gives the
        // replacement mark U+FFFD.
        if (c < 0x80 || c >= 0xA0) out.append(QChar(char16_t(c)));
        else out.append(QChar(altos[c - 0x80] ? altos[c - 0x80] : char16_t(0xFFFD)));
    }
    return out;
}

// Does not fail on text the charset cannot hold: such characters become "?". A charset name that
// Qt does not know gives UTF-8.
QByteArray encodeText(const QString& text, const QByteArray& charset)
{
    const QByteArray name = charset.trimmed().toLower();
    if (name.isEmpty() || name == "utf-8" || name == "utf8") return text.toUtf8();
    if (isWindows1252(name)) {
        QByteArray out;
        out.reserve(text.size());
        for (qsizetype i = 0; i < text.size(); ++i) {
            const char16_t c = text.at(i).unicode();
            if (c < 0x80 || (c >= 0xA0 && c < 0x100)) {
                out.append(char(c));
                continue;
            }
            char b = '?';
            // Reverse lookup in the table: U+20AC is found at k = 0 and gives 0x80. Zero entries
            // mark unused bytes and must not match.
            for (int k = 0; k < 32; ++k)
                if (altos[k] != 0 && altos[k] == c) b = char(0x80 + k);
            // A character made of a surrogate pair takes two units, and skipping the second yields
            // one "?" instead of two.
            if (QChar::isHighSurrogate(c) && i + 1 < text.size() && text.at(i + 1).isLowSurrogate()) ++i;
            out.append(b);
        }
        return out;
    }
    if (name == "iso-8859-1" || name == "latin1" || name == "us-ascii" || name == "ascii") {
        const bool ascii = name.contains("ascii");
        QByteArray out;
        out.reserve(text.size());
        for (const QChar c : text) out.append(c.unicode() < (ascii ? 0x80 : 0x100) ? char(c.unicode()) : '?');
        return out;
    }
    // This encoder only tests whether the name is known. The text itself goes through the ones
    // made in the loop.
    QStringEncoder encoder(name.constData(), QStringConverter::Flag::Stateless);
    if (!encoder.isValid()) return text.toUtf8();
    // Each character on its own, so that one the set cannot hold is a "?" and not an error mark.
    QByteArray out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const qsizetype n = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        // A new encoder for each character keeps an error in one from marking those after it.
        QStringEncoder one(name.constData(), QStringConverter::Flag::Stateless);
        const QByteArray bytes = one.encode(QStringView(text).mid(i, n));
        out.append(one.hasError() || bytes.isEmpty() ? QByteArray("?") : bytes);
        // Skips the second half of a surrogate pair; the loop's own step covers the first.
        i += n - 1;
    }
    return out;
}

// Takes the charset from the Content-Type parameters, with or without quotes. Without a charset,
// or with one that Qt does not know, the body is read as UTF-8.
QString decodeBody(const QByteArray& body, const QByteArray& contentType)
{
    QByteArray charset;
    for (const QByteArray& part : contentType.split(';')) {
        const QByteArray p = part.trimmed();
        // "charset=" has 8 characters, so the size test asks for at least one character of value.
        if (p.size() > 8 && p.left(8).compare("charset=", Qt::CaseInsensitive) == 0) {
            charset = p.mid(8).trimmed();
            if (charset.size() >= 2 && charset.startsWith('"') && charset.endsWith('"'))
                charset = charset.mid(1, charset.size() - 2);
        }
    }
    const QByteArray name = charset.toLower();
    if (isWindows1252(name)) return decodeText(body, name);
    if (name == "iso-8859-1" || name == "iso8859-1" || name == "iso_8859-1" || name == "latin1"
        || name == "l1" || name == "us-ascii" || name == "ascii")
        return QString::fromLatin1(body);
    if (!name.isEmpty()) {
        QStringDecoder decoder(name.constData());
        if (decoder.isValid()) return decoder.decode(body);
    }
    return QString::fromUtf8(body);
}

// The state of the request in progress, on the caller's stack.
struct HttpClient::Run {
    QEventLoop loop;
    // Null until perform has started the request, which is why the destructor tests it before
    // aborting.
    QNetworkReply* reply = nullptr;
};

// The comma expression pins the Qt Network library before the first manager exists. Proxies are
// off until setProxy is called, and redirects are not followed unless perform sets another policy
// on the request.
HttpClient::HttpClient()
    : manager_((manterQtNetworkCarregado(), std::make_unique<QNetworkAccessManager>())),
      alive_(std::make_shared<bool>(true))
{
    manager_->setProxy(QNetworkProxy::NoProxy);
    manager_->setRedirectPolicy(QNetworkRequest::ManualRedirectPolicy);
}

// The client may be destroyed by a handler that runs inside perform's event loop. The flag is
// cleared first, then the reply is aborted and the loop told to end; perform holds its own share
// of the flag and so learns that it must not touch the members any more.
HttpClient::~HttpClient()
{
    *alive_ = false;
    if (running_) {
        if (running_->reply) running_->reply->abort();
        running_->loop.quit();
    }
}

// Parses all lines before storing any, so a bad line throws and leaves the earlier headers in
// force. Blank lines are skipped, and of two lines with the same name the later one counts.
void HttpClient::setCustomHeaders(const QString& text)
{
    QList<Header> parsed;
    for (QString line : text.split(QLatin1Char('\n'))) {
        if (line.endsWith(QLatin1Char('\r'))) line.chop(1);
        if (line.trimmed().isEmpty()) continue;
        const qsizetype colon = line.indexOf(QLatin1Char(':'));
        // A colon at position 0 means there is no name. A carriage return left inside the line
        // could split the header in two on the wire, so it is refused.
        if (colon <= 0 || line.contains(QLatin1Char('\r')))
            throw std::invalid_argument("a custom header line needs a name, a colon and a value");
        // Splits at the first colon, so "X-Id: a:b" gives the value "a:b".
        put(parsed, {line.left(colon).trimmed().toLatin1(), line.mid(colon + 1).trimmed().toUtf8()});
    }
    custom_ = parsed;
    customText_ = text;
}

// An empty basic_ means that no Authorization header is sent. With always set, the header is made
// even for an empty user. It goes out with the first request, without waiting for the server to
// ask.
void HttpClient::setBasicAuthentication(const QString& user, const QString& password, bool always)
{
    basic_ = user.isEmpty() && !always ? QByteArray()
                            : "Basic " + (user + QLatin1Char(':') + password).toUtf8().toBase64();
}

void HttpClient::setProxy(const QNetworkProxy& proxy) { manager_->setProxy(proxy); }

void HttpClient::setClientCertificate(const QSslCertificate& certificate, const QSslKey& key)
{
    if (certificate != clientCertificate_)
        manager_->clearConnectionCache();   // a kept connection would go on with the old identity
    clientCertificate_ = certificate;
    clientKey_ = key;
}

void HttpClient::setCaCertificates(const QList<QSslCertificate>& authorities)
{
    // Kept connections were accepted under the old authorities, so a change drops them and the
    // next request shakes hands anew.
    if (authorities != caCertificates_)
        manager_->clearConnectionCache();
    caCertificates_ = authorities;
}

// Joins the lines with "&". With encodeForm_ off they go out as given and the caller must have
// encoded them.
QByteArray HttpClient::formBody(const QStringList& lines) const
{
    QByteArrayList parts;
    for (const QString& line : lines) {
        if (!encodeForm_) {
            parts.append(line.toUtf8());
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        if (eq < 0) {
            parts.append(QUrl::toPercentEncoding(line));
            continue;
        }
        // Name and value are encoded apart, so the first "=" stays a separator: "a=b=c d" becomes
        // "a=b%3Dc%20d".
        parts.append(QUrl::toPercentEncoding(line.left(eq)) + '='
                     + QUrl::toPercentEncoding(line.mid(eq + 1)));
    }
    return parts.join('&');
}

// Accepts only valid http and https addresses with a host. The error names just the scheme, not
// the address, which might hold a password.
void HttpClient::checkAddress(const QByteArray& method, const QString& url) const
{
    const QUrl u(url, QUrl::TolerantMode);
    const QString scheme = u.scheme().toLower();
    if (!u.isValid() || u.host().isEmpty() || (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        throw HttpError(HttpError::Kind::Unsupported,
                        QStringLiteral("Endereço não suportado: só http e https")
                            + (u.isValid() && !u.scheme().isEmpty()
                                   ? QStringLiteral(" (esquema \"%1\")").arg(u.scheme()) : QString()));
}

void HttpClient::checkStatus(const QByteArray& method, const QString& url, const HttpResponse& r) const
{
    // Statuses below 400 pass, including a redirect that was not followed, which the caller gets
    // as an ordinary response.
    if (r.status >= 400)
        throw HttpError(HttpError::Kind::Status,
                        QStringLiteral("O servidor respondeu HTTP %1").arg(r.status) + where(method, url),
                        r.status);
}

// Returns answers such as 404 or 500 as responses. Only get, postForm, postRaw and downloadToFile
// turn them into errors.
HttpResponse HttpClient::send(const HttpRequest& request) { return perform(request, nullptr); }

QString HttpClient::get(const QString& url)
{
    HttpRequest r;
    r.url = url;
    const HttpResponse response = send(r);
    checkStatus(r.method, url, response);
    return response.text;
}

QString HttpClient::postForm(const QString& url, const QStringList& lines)
{
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.body = formBody(lines);
    r.contentType = "application/x-www-form-urlencoded";
    const HttpResponse response = send(r);
    checkStatus(r.method, url, response);
    return response.text;
}

// The body is encoded by charset, but contentType goes out just as given, so a charset named there
// has to agree with the one passed here.
QString HttpClient::postRaw(const QString& url, const QString& body, const QByteArray& contentType,
                            const QByteArray& charset)
{
    HttpRequest r;
    r.method = "POST";
    r.url = url;
    r.body = encodeText(body, charset);
    r.contentType = contentType;
    const HttpResponse response = send(r);
    checkStatus(r.method, url, response);
    return response.text;
}

void HttpClient::downloadToFile(const QString& url, const QString& path)
{
    // Checked before the file is opened, so a bad address does not touch the disk.
    checkAddress("GET", url);
    // QSaveFile writes to a temporary file and puts it in place only on commit. Leaving by an
    // exception before that keeps an existing file at the path as it was.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        throw HttpError(HttpError::Kind::File,
                        QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
    HttpRequest r;
    r.url = url;
    const HttpResponse response = perform(r, &file);  // a failure discards the file
    // Comes before commit, so that the body of an error page does not end up as the downloaded
    // file.
    checkStatus(r.method, url, response);
    if (!file.commit())
        throw HttpError(HttpError::Kind::File,
                        QStringLiteral("Não foi possível gravar o arquivo %1: %2").arg(path, file.errorString()));
}

// Runs one request to its end and returns the response, or throws. With a sink the body is
// streamed into it, and raw and text stay empty.
HttpResponse HttpClient::perform(const HttpRequest& request, QIODevice* sink)
{
    // The manager may be used only on its own thread. A breach is a programming error, hence
    // logic_error and not HttpError.
    if (QThread::currentThread() != manager_->thread())
        throw std::logic_error("an HTTP client runs its requests on the thread it belongs to");
    const QByteArray method = request.method.toUpper();
    // The local event loop goes on delivering events, so a handler can call the same client again
    // while a request is under way. That call is refused here, before any state changes.
    if (running_)
        throw HttpError(HttpError::Kind::Busy,
                        QStringLiteral("Já existe uma requisição em andamento neste cliente") + where(method, request.url));
    checkAddress(method, request.url);

    const QUrl url(request.url, QUrl::TolerantMode);
    QNetworkRequest req(url);
    if (url.scheme().compare(QLatin1String("https"), Qt::CaseInsensitive) == 0)
        req.setSslConfiguration(tlsConfiguration(caFile_, where(method, request.url)));
    // Headers are laid down from weakest to strongest: these defaults, the custom ones, basic
    // authentication, then the request's own. put lets each later source replace an earlier one.
    QList<Header> headers{{"Accept", "*/*"}, {"Content-Language", "pt-br"}};
    const bool download = sink != nullptr;
    if (download) {
        // A file download carries no session headers and follows redirects that stay as safe.
        req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    } else {
        // Otherwise the manager's manual policy holds and a redirect comes back as the response.
        if (followRedirects_)
            req.setAttribute(QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
        for (const Header& h : custom_) put(headers, h);
        if (!basic_.isEmpty()) put(headers, {"Authorization", basic_});
    }
    for (const Header& h : request.headers) put(headers, h);

    // Cookies the server set join the Cookie line of the headers, so that there is one line.
    req.setAttribute(QNetworkRequest::CookieLoadControlAttribute, QNetworkRequest::Manual);
    if (!download) {
        // Manual loading stops Qt from adding cookies itself. Cookies from answers are still
        // stored in the jar, and the ones that match the address are read from it here.
        const QList<QNetworkCookie> jar = manager_->cookieJar()->cookiesForUrl(url);
        if (!jar.isEmpty()) {
            QByteArrayList pairs;
            for (const QNetworkCookie& c : jar) pairs.append(c.name() + '=' + c.value());
            Header line{"Cookie", pairs.join("; ")};
            for (const Header& h : headers)
                if (sameName(h.first, "Cookie")) line.second = h.second.trimmed() + ' ' + line.second;
            put(headers, line);
        }
    }
    for (const Header& h : headers) req.setRawHeader(h.first, h.second);
    req.setAttribute(QNetworkRequest::Http2AllowedAttribute, false);
    if (!clientCertificate_.isNull() || !caCertificates_.isEmpty()) {
        // Starts from the request's own settings, so the peer verification and authorities set
        // above stay in force when only a client certificate is added.
        QSslConfiguration tls = req.sslConfiguration();
        if (!clientCertificate_.isNull()) {
            tls.setLocalCertificate(clientCertificate_);
            tls.setPrivateKey(clientKey_);
        }
        // Authorities set on the client replace those read from the file or the environment.
        if (!caCertificates_.isEmpty())
            tls.setCaCertificates(caCertificates_);
        req.setSslConfiguration(tls);
    }
    // Set after the raw headers, so it replaces a Content-Type among them. A body without a type
    // is sent as plain bytes.
    if (!request.body.isEmpty() || !request.contentType.isEmpty())
        req.setHeader(QNetworkRequest::ContentTypeHeader,
                      request.contentType.isEmpty() ? QByteArray("application/octet-stream") : request.contentType);

    Run run;
    // From here until running_ is reset nothing may throw, or the member would be left pointing at
    // a stack frame that is gone.
    running_ = &run;
    // A share of its own, so the flag can still be read when the client has been destroyed during
    // the loop.
    const std::shared_ptr<bool> alive = alive_;
    // A GET with a body goes as a custom request, which sends it.
    QNetworkReply* reply = method == "GET" && request.body.isEmpty() ? manager_->get(req)
                         : method == "POST" ? manager_->post(req, request.body)
                         : manager_->sendCustomRequest(req, method, request.body);
    run.reply = reply;

    // Aborting ends the reply with the same error whatever the cause, so these flags record why it
    // was done.
    bool timedOut = false, answered = false, writeFailed = false;
    QString tlsProblem;
    // Only the first problem's text is kept for the error message. The errors are not ignored, so
    // the handshake still fails.
    QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError>& errors) {
        if (!errors.isEmpty() && tlsProblem.isEmpty()) tlsProblem = errors.first().errorString();
    });
    qint64 received = 0;
    QTimer idle;
    idle.setSingleShot(true);
    // A limit on silence, not on the whole request. Each sign of progress restarts it: with 30000
    // ms, a download of ten minutes goes through as long as no gap reaches 30 seconds.
    idle.setInterval(timeoutMs_);
    QObject::connect(&idle, &QTimer::timeout, reply, [&] { timedOut = true; reply->abort(); });
    const auto progress = [&] { idle.start(); };
    // Headers have arrived. This later tells a server that hung up without a word from one that
    // broke off its answer.
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] { answered = true; idle.start(); });
    QObject::connect(reply, &QNetworkReply::uploadProgress, reply, progress);
    QObject::connect(reply, &QNetworkReply::downloadProgress, reply, progress);
    if (sink) {
        // Writes each piece as it comes, so a large file is not held in memory. A failed write
        // sets a flag and aborts, because an exception must not pass through Qt's event loop.
        QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
            const QByteArray chunk = reply->readAll();
            received += chunk.size();
            if (sink->write(chunk) != chunk.size()) {
                writeFailed = true;
                reply->abort();
            }
        });
    }
    QObject::connect(reply, &QNetworkReply::finished, &run.loop, &QEventLoop::quit);
    idle.start();
    // A reply may already be finished here. Its signal would then not come again and the loop
    // would never end.
    if (!reply->isFinished()) run.loop.exec();
    // Has to be the first step after the loop. If the client is gone, so are its members and the
    // manager that owns the reply, and neither may be touched.
    if (!*alive) throw HttpError(HttpError::Kind::Network, QStringLiteral("Requisição interrompida") + where(method, request.url));
    running_ = nullptr;
    idle.stop();
    // Declared after the locals that the handlers capture, so the reply is destroyed before them.
    const std::unique_ptr<QNetworkReply> owned(reply);

    HttpResponse response;
    const QVariant status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
    // 0 means that no HTTP status was received at all.
    response.status = status.isValid() ? status.toInt() : 0;
    response.contentType = reply->header(QNetworkRequest::ContentTypeHeader).toByteArray();
    const QString at = where(method, request.url);
    const QNetworkReply::NetworkError error = reply->error();

    // The program's own aborts are sorted out before the reply's error code, which would show them
    // as a general communication failure.
    if (timedOut)
        throw HttpError(HttpError::Kind::Timeout,
                        QStringLiteral("Tempo de espera esgotado: nada recebido em %1 ms").arg(timeoutMs_) + at);
    if (writeFailed)
        throw HttpError(HttpError::Kind::File, QStringLiteral("Não foi possível gravar o arquivo baixado") + at);
    // An HTTP error status is an answer; everything below 200 is the transport's.
    const bool transport = error != QNetworkReply::NoError && (error < 200 || response.status == 0);
    // Qt numbers errors drawn from an HTTP status from 201 up: a 404 comes as 203 with status 404
    // and is no transport failure. Without a status, any error is one.
    if (transport) {
        switch (error) {
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::HostNotFoundError:
            throw HttpError(HttpError::Kind::Refused, QStringLiteral("Conexão recusada") + at);
        case QNetworkReply::RemoteHostClosedError:
            // A connection closed before any headers counts as refused; one closed later counts as
            // an interrupted answer.
            if (!answered)
                throw HttpError(HttpError::Kind::Refused,
                                QStringLiteral("O servidor fechou a conexão sem responder") + at);
            throw HttpError(HttpError::Kind::Network, QStringLiteral("A resposta do servidor foi interrompida") + at);
        case QNetworkReply::TimeoutError:
            throw HttpError(HttpError::Kind::Timeout, QStringLiteral("Tempo de espera esgotado") + at);
        case QNetworkReply::SslHandshakeFailedError:
            throw HttpError(HttpError::Kind::Tls, QStringLiteral("Falha na conexão segura (TLS)")
                                                      + (tlsProblem.isEmpty() ? QString() : QStringLiteral(": ") + tlsProblem) + at);
        case QNetworkReply::ProtocolUnknownError:
            throw HttpError(HttpError::Kind::Unsupported, QStringLiteral("Protocolo não suportado") + at);
        default:
            throw HttpError(HttpError::Kind::Network,
                            QStringLiteral("Falha de comunicação (código %1)").arg(int(error)) + at);
        }
    }
    if (sink) {
        // Picks up bytes that arrived after the last readyRead, and counts them for the length
        // check below. The loop is over, so a failed write can throw directly.
        const QByteArray rest = reply->readAll();
        received += rest.size();
        if (sink->write(rest) != rest.size())
            throw HttpError(HttpError::Kind::File, QStringLiteral("Não foi possível gravar o arquivo baixado") + at);
    } else {
        response.raw = reply->readAll();
        received = response.raw.size();
    }
    // A reply shorter than it announced was cut.
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // Announcing 1000 bytes and delivering 600 is an error. HEAD, 204 and 304 answers have no body
    // even when a length is given, and a body with a Content-Encoding may differ in size once
    // unpacked, so these are left out. Without a Content-Length nothing is compared.
    if (length.isValid() && method != "HEAD" && response.status != 204 && response.status != 304
        && length.toLongLong() != received && reply->rawHeader("Content-Encoding").isEmpty())
        throw HttpError(HttpError::Kind::Network, QStringLiteral("A resposta do servidor veio incompleta") + at);
    if (!sink) response.text = decodeBody(response.raw, response.contentType);
    return response;
}

} // namespace plat::net
