/*
 * Sends one mail message over SMTP, blocking the caller while Qt events keep running.
 * SmtpClient::send checks the settings and addresses first, then drives a Session through
 * greeting, EHLO, optional STARTTLS, optional AUTH, MAIL FROM, RCPT TO and DATA, in that order.
 * Session owns the socket and turns its signals into blocking steps: each wait goes through
 * waitUntil, which throws SmtpError on timeout, TLS trouble or a closed connection. Session only
 * parses replies; send decides which codes are acceptable.
 */
#include "platform/net/Smtp.h"

#include <functional>
#include <QEventLoop>
#include <QFile>
#include <QHostInfo>
#include <QNetworkProxy>
#include <QSslConfiguration>
#include <QSslSocket>
#include <QTimer>

namespace plat::net {

// The inherited what() holds the text as UTF-8.
SmtpError::SmtpError(Kind kind, const QString& text, int code)
    : std::runtime_error(text.toStdString()), kind_(kind), code_(code)
{
}

SmtpClient::SmtpClient(SmtpServer server) : server_(std::move(server)) {}

namespace {

// One server answer, possibly of several lines; text() joins them with spaces for error messages,
// while offers() looks at them one by one.
struct Reply {
    int code = 0;
    QStringList lines;   // the texts after the code
    QString text() const { return lines.join(u' ').trimmed(); }
};

// One connection, used for a single send. It keeps a reference to the server settings, so these
// must outlive it; send passes its own server_ member. Leaving send by an exception destroys the
// socket without a QUIT.
class Session {
public:
    explicit Session(const SmtpServer& s) : s_(s)
    {
        // Connects directly even when the application has set a default proxy.
        socket_.setProxy(QNetworkProxy::NoProxy);
        QSslConfiguration conf = socket_.sslConfiguration();
        conf.setPeerVerifyMode(QSslSocket::VerifyPeer);
        if (!s_.caFile.isEmpty()) {
            QFile f(s_.caFile);
            if (!f.open(QIODevice::ReadOnly))
                throw SmtpError(SmtpError::Kind::Tls, where() + QStringLiteral(": o arquivo de certificados %1 não pôde ser lido.").arg(s_.caFile));
            const QList<QSslCertificate> cas = QSslCertificate::fromData(f.readAll(), QSsl::Pem);
            if (cas.isEmpty())
                throw SmtpError(SmtpError::Kind::Tls, where() + QStringLiteral(": o arquivo %1 não contém certificados.").arg(s_.caFile));
            // Replaces the default certificates, it does not add to them: with a caFile, only the
            // authorities in that file count. An unreadable file or one without certificates
            // throws before any connection is tried.
            conf.setCaCertificates(cas);
        }
        socket_.setSslConfiguration(conf);
        socket_.setPeerVerifyName(s_.host);
    }

    QString where() const { return QStringLiteral("Servidor de e-mail %1:%2").arg(s_.host).arg(s_.port); }

    // The connect call must come before waitUntil, because a socket still in UnconnectedState is
    // taken there as a refused connection. The step texts used here are compared in waitUntil to
    // word that error, so change them in both places.
    void connect()
    {
        if (s_.implicitTls) {
            socket_.connectToHostEncrypted(s_.host, quint16(s_.port));
            waitUntil([this] { return socket_.isEncrypted(); }, QStringLiteral("conexão segura"));
        } else {
            socket_.connectToHost(s_.host, quint16(s_.port));
            waitUntil([this] { return socket_.state() == QAbstractSocket::ConnectedState; }, QStringLiteral("conexão"));
        }
    }

    // Call only after the server has answered 220 to STARTTLS; the handshake runs on the
    // connection that is already open.
    void startTls()
    {
        socket_.startClientEncryption();
        waitUntil([this] { return socket_.isEncrypted(); }, QStringLiteral("STARTTLS"));
    }

    bool encrypted() const { return socket_.isEncrypted(); }

    void write(const QByteArray& line) { socket_.write(line); }

    // The next complete reply ("250-..." lines up to "250 ...").
    Reply read(const QString& step)
    {
        Reply r;
        for (;;) {
            waitUntil([this] { return socket_.canReadLine(); }, step);
            QByteArray line = socket_.readLine();
            while (line.endsWith('\n') || line.endsWith('\r')) line.chop(1);
            bool ok = false;
            // A line under three characters leaves ok false and so ends as a Protocol error. A
            // bare "250" is accepted, with an empty text.
            const int code = line.size() >= 3 ? line.left(3).toInt(&ok) : 0;
            if (!ok || code < 200 || code > 599 || (line.size() > 3 && line[3] != ' ' && line[3] != '-'))
                throw SmtpError(SmtpError::Kind::Protocol,
                                where() + QStringLiteral(": resposta inválida em %1.").arg(step));
            r.code = code;
            r.lines << QString::fromUtf8(line.mid(4));
            // A space after the code, or nothing at all, marks the last line; a hyphen means more
            // follow. For "250-SIZE 1000" the loop stores "SIZE 1000" and reads on.
            if (line.size() == 3 || line[3] == ' ') return r;
        }
    }

    // Sends one command and waits for its answer, so replies cannot get out of step with commands.
    // The line must come without its CR LF.
    Reply command(const QByteArray& line, const QString& step)
    {
        write(line + "\r\n");
        return read(step);
    }

private:
    // Runs a local event loop until done() holds. The signals only wake the loop; the conditions
    // are then checked again, so a wake-up for another reason does no harm. Each call has the full
    // timeout to itself, so a reply of several lines may take longer than timeoutMs in total.
    void waitUntil(const std::function<bool()>& done, const QString& step)
    {
        // A line that is already buffered brings no new readyRead, so waiting for a signal here
        // could run into the timeout.
        if (done()) return;
        QEventLoop loop;
        QTimer timer;
        timer.setSingleShot(true);
        bool timedOut = false;
        QObject::connect(&timer, &QTimer::timeout, &loop, [&] { timedOut = true; loop.quit(); });
        QObject::connect(&socket_, &QIODevice::readyRead, &loop, &QEventLoop::quit);
        QObject::connect(&socket_, &QAbstractSocket::connected, &loop, &QEventLoop::quit);
        QObject::connect(&socket_, &QSslSocket::encrypted, &loop, &QEventLoop::quit);
        QObject::connect(&socket_, &QAbstractSocket::disconnected, &loop, &QEventLoop::quit);
        QObject::connect(&socket_, &QAbstractSocket::errorOccurred, &loop, &QEventLoop::quit);
        QString tlsProblem;
        QObject::connect(&socket_, &QSslSocket::sslErrors, &loop, [&](const QList<QSslError>& errors) {
            if (!errors.isEmpty()) tlsProblem = errors.first().errorString();
            loop.quit();
        });
        // Started once, outside the loop, so that partial data does not extend the wait.
        timer.start(s_.timeoutMs);
        // done() is tested before the error checks, so a reply that arrives together with the
        // timeout or the disconnect still counts.
        while (!done()) {
            if (timedOut) {
                socket_.abort();
                throw SmtpError(SmtpError::Kind::Timeout,
                                where() + QStringLiteral(": sem resposta em %1 s (%2).").arg(s_.timeoutMs / 1000.0).arg(step));
            }
            if (!tlsProblem.isEmpty() || socket_.error() == QAbstractSocket::SslHandshakeFailedError
                || socket_.error() == QAbstractSocket::SslInvalidUserDataError) {
                // The certificate error from sslErrors is more precise than the socket's general
                // text, so it is preferred.
                const QString why = tlsProblem.isEmpty() ? socket_.errorString() : tlsProblem;
                socket_.abort();
                throw SmtpError(SmtpError::Kind::Tls,
                                where() + QStringLiteral(": a conexão segura falhou (%1): %2").arg(step, why));
            }
            // Nothing more can arrive on a closed socket; without this check the loop would sit
            // until the timer fires.
            if (socket_.state() == QAbstractSocket::UnconnectedState && !socket_.canReadLine()) {
                const bool never = step == QStringLiteral("conexão") || step == QStringLiteral("conexão segura");
                throw SmtpError(SmtpError::Kind::Refused,
                                where() + (never ? QStringLiteral(": conexão recusada (%1).").arg(socket_.errorString())
                                                 : QStringLiteral(": o servidor encerrou a conexão (%1).").arg(step)));
            }
            loop.exec();
        }
    }

    const SmtpServer& s_;
    QSslSocket socket_;
};

// Matches a whole keyword: "AUTH PLAIN LOGIN" and "AUTH=LOGIN" both offer AUTH, with "PLAIN LOGIN"
// and "LOGIN" as rest. The text is upper-cased, so keyword must be upper case, and so is what
// comes back in rest. The first matching line wins.
bool offers(const Reply& ehlo, const QString& keyword, QString* rest = nullptr)
{
    for (const QString& l : ehlo.lines) {
        const QString u = l.trimmed().toUpper();
        if (u == keyword || u.startsWith(keyword + u' ') || u.startsWith(keyword + u'=')) {
            if (rest) *rest = u.mid(keyword.size() + 1);
            return true;
        }
    }
    return false;
}

// Returns the address in angle brackets. A CR or LF would end the command line early, and an inner
// bracket would end the address early, so both are refused.
QByteArray address(const QString& a)
{
    const QString t = a.trimmed();
    if (t.isEmpty() || t.contains(u'\r') || t.contains(u'\n') || t.contains(u'<') || t.contains(u'>'))
        throw SmtpError(SmtpError::Kind::Rejected, QStringLiteral("Endereço de e-mail inválido: \"%1\".").arg(t.left(80)));
    return "<" + t.toUtf8() + ">";
}

} // namespace

void SmtpClient::send(const QString& from, const QStringList& recipients, const QByteArray& message)
{
    if (server_.host.trimmed().isEmpty())
        throw SmtpError(SmtpError::Kind::Refused, QStringLiteral("Servidor de e-mail (SMTP) não informado."));
    if (recipients.isEmpty())
        throw SmtpError(SmtpError::Kind::Rejected, QStringLiteral("Nenhum destinatário para o e-mail."));
    // All addresses are checked before the connection opens, so a malformed one costs no network
    // traffic. The list keeps the order of recipients, which the RCPT loop relies on to name the
    // refused one.
    const QByteArray sender = address(from);
    QList<QByteArray> to;
    for (const QString& r : recipients) to << address(r);

    Session s(server_);
    // A server's text goes into an error only without the secret, whatever it echoes.
    const QByteArray secretB64 = server_.password.toUtf8().toBase64();
    auto clean = [&](QString t) {
        if (!server_.password.isEmpty()) t.replace(server_.password, QStringLiteral("***"));
        if (!secretB64.isEmpty()) t.replace(QString::fromLatin1(secretB64), QStringLiteral("***"));
        return t;
    };
    // Returns when the reply has one of the codes, else throws with the server's code and its
    // cleaned text.
    auto expect = [&](const Reply& r, std::initializer_list<int> codes, const QString& step,
                      SmtpError::Kind kind = SmtpError::Kind::Rejected) {
        for (int c : codes)
            if (r.code == c) return;
        throw SmtpError(kind, s.where() + QStringLiteral(": o servidor recusou %1 (%2 %3).").arg(step).arg(r.code).arg(clean(r.text())),
                        r.code);
    };

    s.connect();
    expect(s.read(QStringLiteral("saudação")), {220}, QStringLiteral("a conexão"));
    QString self = QHostInfo::localHostName();
    if (self.isEmpty() || self.contains(u' ')) self = QStringLiteral("localhost");
    const QByteArray ehloLine = "EHLO " + self.toLatin1();
    Reply ehlo = s.command(ehloLine, QStringLiteral("EHLO"));
    expect(ehlo, {250}, QStringLiteral("o EHLO"));
    if (!s.encrypted() && offers(ehlo, QStringLiteral("STARTTLS"))) {
        expect(s.command("STARTTLS", QStringLiteral("STARTTLS")), {220}, QStringLiteral("o STARTTLS"), SmtpError::Kind::Tls);
        s.startTls();
        // What the server offers can change once TLS is on, so the AUTH lookup below must read
        // this second answer and not the first.
        ehlo = s.command(ehloLine, QStringLiteral("EHLO"));
        expect(ehlo, {250}, QStringLiteral("o EHLO"));
    }
    if (!server_.user.isEmpty()) {
        QString mechanisms;
        if (!offers(ehlo, QStringLiteral("AUTH"), &mechanisms))
            throw SmtpError(SmtpError::Kind::Auth, s.where() + QStringLiteral(": o servidor não oferece autenticação."));
        const QStringList m = mechanisms.split(u' ', Qt::SkipEmptyParts);
        const QByteArray user = server_.user.toUtf8(), password = server_.password.toUtf8();
        Reply r;
        // PLAIN is used when offered, and also tried when neither it nor LOGIN is listed; LOGIN is
        // used only when it is offered without PLAIN.
        if (m.contains(QStringLiteral("PLAIN")) || !m.contains(QStringLiteral("LOGIN"))) {
            // The first field, the authorization identity, stays empty. The NUL bytes are built
            // explicitly because a "\0" literal would append as an empty string.
            r = s.command("AUTH PLAIN " + (QByteArray(1, '\0') + user + QByteArray(1, '\0') + password).toBase64(),
                          QStringLiteral("AUTH"));
        } else {
            r = s.command("AUTH LOGIN", QStringLiteral("AUTH"));
            // 334 asks for the next item. Any other code skips the remaining steps and is judged
            // by the 235 check below.
            if (r.code == 334) r = s.command(user.toBase64(), QStringLiteral("AUTH"));
            if (r.code == 334) r = s.command(password.toBase64(), QStringLiteral("AUTH"));
        }
        if (r.code != 235)
            throw SmtpError(SmtpError::Kind::Auth,
                            s.where() + QStringLiteral(": usuário ou senha recusados para %1 (%2 %3).")
                                            .arg(server_.user).arg(r.code).arg(clean(r.text())),
                            r.code);
    }
    expect(s.command("MAIL FROM:" + sender, QStringLiteral("MAIL FROM")), {250}, QStringLiteral("o remetente ") + from);
    // 251 means the server will forward the mail, so it counts as accepted. One refused recipient
    // throws before DATA, so nobody receives the message.
    for (int i = 0; i < to.size(); ++i)
        expect(s.command("RCPT TO:" + to[i], QStringLiteral("RCPT TO")), {250, 251}, QStringLiteral("o destinatário ") + recipients[i]);
    expect(s.command("DATA", QStringLiteral("DATA")), {354}, QStringLiteral("o DATA"));
    // Lines that begin with a dot get another one; the message ends with a dot alone.
    QByteArray body = message;
    // Dots are doubled before the terminator is added, or the final dot would be doubled too. The
    // first line has no CR LF before it and needs its own check. The closing CR LF puts the final
    // dot on a line of its own.
    body.replace("\r\n.", "\r\n..");
    if (body.startsWith('.')) body.prepend('.');
    if (!body.endsWith("\r\n")) body += "\r\n";
    s.write(body + ".\r\n");
    expect(s.read(QStringLiteral("mensagem")), {250}, QStringLiteral("a mensagem"));
    // Only the QUIT exchange is inside the try: an error here would make the caller believe that
    // an accepted message had failed, and perhaps send it twice.
    try {
        s.command("QUIT", QStringLiteral("QUIT"));
    } catch (const SmtpError&) {
        // The message was taken; how the server closes does not matter.
    }
}

} // namespace plat::net
