#pragma once
// HTTP on Qt Network for the services the system calls: synchronous for the caller, with a local
// event loop that keeps the windows painting while a request runs (user-interface thread only),
// one request at a time per client, a timeout, and errors whose text never holds a header line,
// a body or a cookie. Secure addresses are verified: the server's certificate must chain to the
// system's trusted authorities (or to those of the file KALVO_CA_FILE names, in their place) and
// name the host the address names.
#include <memory>
#include <stdexcept>
#include <utility>
#include <QByteArray>
#include <QList>
#include <QNetworkProxy>
#include <QSslCertificate>
#include <QSslKey>
#include <QString>
#include <QStringList>

class QNetworkAccessManager;

namespace plat::net {

// A request that failed. The text names the method and the address without its query, user or
// fragment, and the cause; never a header line, a body or a cookie.
class HttpError : public std::runtime_error {
public:
    enum class Kind {
        Refused,      // no connection, or the server closed it without answering
        Timeout,      // nothing exchanged for the timeout; the request was aborted
        Tls,          // the secure connection could not be set up
        Status,       // the server answered with an HTTP error status (400 and above)
        Busy,         // the client is already running a request
        Unsupported,  // not an http or https address
        Network,      // any other transport failure (a reply cut short, ...)
        File          // the downloaded file could not be written
    };
    HttpError(Kind kind, const QString& text, int status = 0);
    Kind kind() const { return kind_; }
    // The HTTP status of a Status error (0 for the others).
    int status() const { return status_; }

private:
    Kind kind_;
    int status_;
};

// One header line of a request.
using Header = std::pair<QByteArray, QByteArray>;

// A request as the client sends it.
struct HttpRequest {
    QByteArray method = "GET";
    QString url;
    QByteArray body;
    QByteArray contentType;  // sent only with a body
    QList<Header> headers;   // on top of the client's own and its custom header text
};

// The server's answer, whatever its status.
struct HttpResponse {
    int status = 0;
    QByteArray contentType;
    QByteArray raw;
    // The body decoded in the response's character set (UTF-8 when none is declared).
    QString text;
};

// The text as bytes of the character set named (UTF-8 when empty or not known; ISO-8859-1,
// US-ASCII and windows-1252 always, others as Qt knows them); a character the set cannot hold
// becomes "?".
QByteArray encodeText(const QString& text, const QByteArray& charset);
// Bytes of that character set as text (as decodeBody reads them; windows-1252 always, its unused
// bytes as U+FFFD).
QString decodeText(const QByteArray& bytes, const QByteArray& charset);

// The body decoded by the charset parameter of a Content-Type value: UTF-8 when it names none
// (or one that is not known), ISO-8859-1 as Latin-1, windows-1252, UTF-16 and UTF-32 as declared.
QString decodeBody(const QByteArray& body, const QByteArray& contentType);

class HttpClient {
public:
    HttpClient();
    ~HttpClient();
    HttpClient(const HttpClient&) = delete;
    HttpClient& operator=(const HttpClient&) = delete;

    // Aborts a request that exchanges nothing for this long (default 60 s).
    void setTimeout(int milliseconds) { timeoutMs_ = milliseconds; }
    int timeout() const { return timeoutMs_; }

    // The custom header text: "Name: value" lines (CR LF or LF between them). Each assignment
    // replaces the whole text; an empty text sends none. A line without a colon is refused.
    void setCustomHeaders(const QString& text);
    QString customHeaders() const { return customText_; }

    // Form posts encode every name and value of their lines (UTF-8, percent-encoded) when set;
    // by default the lines go as they are and the caller encodes what needs it.
    void setEncodeFormFields(bool on) { encodeForm_ = on; }
    bool encodeFormFields() const { return encodeForm_; }

    // Follows redirects that stay as safe (https never goes to http) when set; by default a
    // redirect is the answer.
    void setFollowRedirects(bool on) { followRedirects_ = on; }
    bool followRedirects() const { return followRedirects_; }

    // Basic authentication on every request (empty user: none, the default). With `always` the
    // header goes also for an empty user and password ("Basic Og==", what some services expect).
    void setBasicAuthentication(const QString& user, const QString& password, bool always = false);
    // The authorities a secure server's certificate must chain to: the certificates of this PEM
    // file instead of the system's (empty: KALVO_CA_FILE when set, else the system's).
    void setCaFile(const QString& path) { caFile_ = path; }
    QString caFile() const { return caFile_; }
    // No proxy unless one is given.
    void setProxy(const QNetworkProxy& proxy);
    // The certificate an https request presents to a server that asks for one (none: a null
    // certificate), and the authorities the server's certificate must chain to (empty: the
    // system's).
    void setClientCertificate(const QSslCertificate& certificate, const QSslKey& key);
    void setCaCertificates(const QList<QSslCertificate>& authorities);

    // GET with the query string as given in the address; the decoded body. An HTTP error
    // status raises.
    QString get(const QString& url);
    // POST of name=value lines joined with "&" as application/x-www-form-urlencoded.
    QString postForm(const QString& url, const QStringList& lines);
    // POST of one text as it is, as bytes of the character set (UTF-8 by default).
    QString postRaw(const QString& url, const QString& body,
                    const QByteArray& contentType = "application/x-www-form-urlencoded",
                    const QByteArray& charset = {});

    // Any request; the answer whatever its status (transport failures still raise).
    HttpResponse send(const HttpRequest& request);

    // Writes what an http or https address serves to the file: beside it under a temporary
    // name, renamed when complete, so that a failure leaves no file (and an existing file as it
    // was). No custom headers go with it.
    void downloadToFile(const QString& url, const QString& path);

    // The form body of the lines as postForm sends it.
    QByteArray formBody(const QStringList& lines) const;

private:
    struct Run;
    HttpResponse perform(const HttpRequest& request, class QIODevice* sink);
    void checkAddress(const QByteArray& method, const QString& url) const;
    void checkStatus(const QByteArray& method, const QString& url, const HttpResponse& r) const;

    std::unique_ptr<QNetworkAccessManager> manager_;
    int timeoutMs_ = 60000;
    QString customText_;
    QList<Header> custom_;
    QByteArray basic_;
    QString caFile_;
    bool encodeForm_ = false;
    bool followRedirects_ = false;
    QSslCertificate clientCertificate_;
    QSslKey clientKey_;
    QList<QSslCertificate> caCertificates_;
    Run* running_ = nullptr;
    std::shared_ptr<bool> alive_;
};

} // namespace plat::net
