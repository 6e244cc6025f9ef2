/*
 * Builds a MIME message with a text body and file attachments and hands it to the SMTP client. The
 * components' methods pass their e-mail settings and files to sendMail, which checks recipients
 * and sender, has mimeMessage assemble the whole text in memory, and only then connects. Address
 * lists are split by the same function for the headers and for the delivery list, but blind copies
 * go into the latter alone. Bad addresses, unreadable attachments and SMTP errors all reach the
 * caller as MailError.
 */
#include "platform/edoc/Mail.h"

#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QRandomGenerator>
#include <QRegularExpression>

#include "platform/edoc/Components.h"
#include "platform/net/Smtp.h"

namespace plat::edoc {

namespace {

// Base64 in lines of 76 characters.
QByteArray base64Lines(const QByteArray& data)
{
    const QByteArray b = data.toBase64();
    QByteArray out;
    // Room for the text plus a CRLF per line: 100 bytes give 136 characters, split into lines of
    // 76 and 60, and 136 + 2 + 2 = 140 is exactly what is written. Empty data yields no line at
    // all.
    out.reserve(b.size() + b.size() / 76 * 2 + 2);
    for (qsizetype i = 0; i < b.size(); i += 76) out += b.mid(i, 76) + "\r\n";
    return out;
}

// A header text: ASCII as it is, anything else as an encoded word.
QByteArray headerText(const QString& text)
{
    bool ascii = true;
    // Control characters count as non-ASCII here, so a line break in a subject or file name ends
    // up inside the base64 and can't start a new header.
    for (QChar c : text)
        if (c.unicode() < 32 || c.unicode() > 126) ascii = false;
    return ascii ? text.toLatin1() : "=?UTF-8?B?" + text.toUtf8().toBase64() + "?=";
}

// Joins bare addresses for a header line. Line breaks would split the header, and angle brackets
// are refused too, so the form "Name <a@b>" throws; the error quotes at most 80 characters of the
// address.
QByteArray addressHeader(const QStringList& addresses)
{
    QStringList shown;
    for (const QString& a : addresses) {
        if (a.contains(u'\r') || a.contains(u'\n') || a.contains(u'<') || a.contains(u'>') || !a.contains(u'@'))
            throw MailError(QStringLiteral("Endereço de e-mail inválido: \"%1\".").arg(a.left(80)));
        shown << a;
    }
    return shown.join(QStringLiteral(", ")).toUtf8();
}

// Chosen by the file's extension alone, in any letter case; the content isn't looked at.
QByteArray contentType(const QString& file)
{
    const QString s = QFileInfo(file).suffix().toLower();
    if (s == u"pdf") return "application/pdf";
    if (s == u"xml") return "application/xml";
    if (s == u"txt") return "text/plain; charset=UTF-8";
    if (s == u"zip") return "application/zip";
    return "application/octet-stream";
}

QByteArray rfc2822(const QDateTime& d)
{
    // The C locale keeps day and month names in English, as mail dates require, whatever the
    // system's language.
    const QLocale c = QLocale::c();
    const int offset = d.offsetFromUtc() / 60;
    // The sign is taken first and the parts from the absolute value, so it appears once: -10800
    // seconds are -180 minutes and give "-0300", 19800 seconds give "+0530".
    const QString zone = QStringLiteral("%1%2%3").arg(offset < 0 ? u'-' : u'+')
                             .arg(qAbs(offset) / 60, 2, 10, QLatin1Char('0'))
                             .arg(qAbs(offset) % 60, 2, 10, QLatin1Char('0'));
    return (c.toString(d, QStringLiteral("ddd, dd MMM yyyy HH:mm:ss ")) + zone).toLatin1();
}

} // namespace

// Splits at semicolons and commas and drops blank entries, so "a@x; ,b@x" gives two addresses.
// Order and duplicates are kept.
QStringList mailAddresses(const QString& list)
{
    QStringList out;
    for (const QString& a : list.split(QRegularExpression(QStringLiteral("[;,]")), Qt::SkipEmptyParts))
        if (!a.trimmed().isEmpty()) out << a.trimmed();
    return out;
}

QByteArray mimeMessage(const EmailSettings& s, const QStringList& attachments, const QDateTime& date)
{
    // Base64 text contains no underscore, so this boundary can't occur inside the body or an
    // attachment.
    const QByteArray boundary = "=_kalvo_" + QByteArray::number(QRandomGenerator::global()->generate64(), 16);
    QByteArray m;
    m += "Date: " + rfc2822(date) + "\r\n";
    m += "From: " + addressHeader(mailAddresses(s.emailRemetente)) + "\r\n";
    const QStringList to = mailAddresses(s.emailDestinatario), cc = mailAddresses(s.cc);
    // Empty To and Cc headers are left out, which allows a message with blind copies only. The cco
    // list is deliberately not written here, or every recipient would see it.
    if (!to.isEmpty()) m += "To: " + addressHeader(to) + "\r\n";
    if (!cc.isEmpty()) m += "Cc: " + addressHeader(cc) + "\r\n";
    m += "Subject: " + headerText(s.assunto) + "\r\n";
    m += "Message-ID: <" + QByteArray::number(QRandomGenerator::global()->generate64(), 16) + "."
         + QByteArray::number(date.toSecsSinceEpoch()) + "@kalvo>\r\n";
    m += "MIME-Version: 1.0\r\n";
    m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"\r\n\r\n";
    m += "--" + boundary + "\r\n";
    m += "Content-Type: text/plain; charset=UTF-8\r\nContent-Transfer-Encoding: base64\r\n\r\n";
    m += base64Lines(s.mensagem.toUtf8());
    for (const QString& path : attachments) {
        QFile f(path);
        if (!f.open(QIODevice::ReadOnly))
            throw MailError(QStringLiteral("O anexo %1 não pôde ser lido: %2").arg(path, f.errorString()));
        // The name is placed between quotes in both headers below, so quotes of its own are
        // removed.
        const QByteArray name = headerText(QFileInfo(path).fileName()).replace('"', "");
        m += "--" + boundary + "\r\n";
        m += "Content-Type: " + contentType(path) + "; name=\"" + name + "\"\r\n";
        m += "Content-Disposition: attachment; filename=\"" + name + "\"\r\n";
        m += "Content-Transfer-Encoding: base64\r\n\r\n";
        m += base64Lines(f.readAll());
    }
    // The two trailing hyphens mark the end of the last part; this must follow all attachments.
    m += "--" + boundary + "--\r\n";
    return m;
}

void sendMail(const EmailSettings& s, const QStringList& attachments, const std::function<void(const QString&)>& log)
{
    QStringList files;
    // Blank paths are skipped, so callers can pass an empty string for a document they don't have.
    for (const QString& a : attachments)
        if (!a.trimmed().isEmpty()) files << a;
    // The delivery list, blind copies included; the server gets it separately from the message
    // headers.
    QStringList recipients = mailAddresses(s.emailDestinatario) + mailAddresses(s.cc) + mailAddresses(s.cco);
    if (recipients.isEmpty()) throw MailError(QStringLiteral("Nenhum destinatário informado para o e-mail."));
    const QStringList from = mailAddresses(s.emailRemetente);
    if (from.size() != 1) throw MailError(QStringLiteral("Informe um (e só um) e-mail de remetente."));
    // Built before connecting, so an unreadable attachment stops the send before the server is
    // contacted.
    const QByteArray message = mimeMessage(s, files);
    plat::net::SmtpServer server;
    server.host = s.servidorSmtp.trimmed();
    // A port of zero or less means 25. Only port 465 starts with TLS from the first byte.
    server.port = s.porta > 0 ? s.porta : 25;
    server.user = s.usuario.trimmed();
    server.password = s.senha;
    server.caFile = s.arquivoCertificadosCA;
    server.implicitTls = server.port == 465;
    server.timeoutMs = s.tempoLimiteMs;
    if (log)
        log(QStringLiteral("Enviando e-mail por %1:%2 para %3").arg(server.host).arg(server.port).arg(recipients.join(QStringLiteral(", "))));
    try {
        plat::net::SmtpClient(server).send(from.first(), recipients, message);
    } catch (const plat::net::SmtpError& e) {
        throw MailError(QString::fromStdString(e.what()));
    }
}

void NFeComponent::enviarNotaDestinatarioAnexos(const QString& arquivoPdf, const QString& arquivoXml,
                                                const QStringList& outros) const
{
    sendMail(emailSettings(), QStringList{arquivoPdf, arquivoXml} + outros, [this](const QString& l) { progress(l); });
}

// The result is true whenever it returns at all; a failure arrives as an exception from sendMail.
bool CTeComponent::enviarConhecimentoTomadorAnexos(const QString& arquivoXml, const QString& arquivoPdf,
                                                   const QStringList& outros) const
{
    sendMail(emailSettings(), QStringList{arquivoXml, arquivoPdf} + outros, [this](const QString& l) { progress(l); });
    return true;
}

} // namespace plat::edoc
