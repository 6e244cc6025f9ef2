#pragma once
// An SMTP client on Qt Network for the mail the library sends itself: synchronous for the caller,
// with a local event loop that keeps the windows painting (user-interface thread only), a timeout
// for every step, TLS from the start (port 465) or by STARTTLS whenever the server offers it, the
// server's certificate always verified (against a configured CA file, else the system's), and
// AUTH PLAIN or LOGIN. Error texts name the server and the step, never the password.
#include <stdexcept>
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace plat::net {

class SmtpError : public std::runtime_error {
public:
    enum class Kind {
        Refused,    // no connection, or the server closed it
        Timeout,    // the server did not answer in time
        Tls,        // the secure connection could not be set up or verified
        Auth,       // the server refused the user or password
        Rejected,   // the server refused the sender, a recipient or the message
        Protocol    // an answer that is no SMTP reply
    };
    SmtpError(Kind kind, const QString& text, int code = 0);
    Kind kind() const { return kind_; }
    int code() const { return code_; }   // the server's reply code, 0 when none

private:
    Kind kind_;
    int code_;
};

struct SmtpServer {
    QString host;
    int port = 25;
    QString user;          // empty: no authentication
    QString password;
    QString caFile;        // PEM certificates that verify the server; empty: the system's
    bool implicitTls = false;   // TLS from the first byte (set for port 465 by default)
    int timeoutMs = 60000;
};

class SmtpClient {
public:
    explicit SmtpClient(SmtpServer server);
    // Sends one message (its header and body as written, CR LF lines) to every recipient.
    void send(const QString& from, const QStringList& recipients, const QByteArray& message);

private:
    SmtpServer server_;
};

} // namespace plat::net
