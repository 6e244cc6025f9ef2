#pragma once
// The e-mail the components send themselves: the server, sender, recipients and text of the next
// message, and the message with its attachments sent over SMTP (platform/net/Smtp.h).
#include <functional>
#include <stdexcept>
#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <QStringList>

namespace plat::edoc {

// A message that could not be sent. The text names the server and the step (or the file), never
// the password.
class MailError : public std::runtime_error {
public:
    explicit MailError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Addresses are separated by ";" or ",". Port 465 speaks TLS from the start; on any other port
// the connection turns secure when the server offers STARTTLS. The server's certificate is
// verified against `arquivoCertificadosCA` (PEM), else against the system's certificates.
struct EmailSettings {
    QString servidorSmtp;
    int porta = 25;
    QString emailRemetente;
    QString usuario;
    QString senha;
    QString emailDestinatario;
    QString cc;
    QString cco;
    QString assunto;
    QString mensagem;
    QString arquivoCertificadosCA;
    int tempoLimiteMs = 60000;
};

// The addresses of a list text.
QStringList mailAddresses(const QString& list);

// The MIME message: header, the text body, then each file as an attachment (base64) under its
// own name. Throws MailError when a file cannot be read.
QByteArray mimeMessage(const EmailSettings& settings, const QStringList& attachments,
                       const QDateTime& date = QDateTime::currentDateTime());

// Sends the message to the recipients, copies and blind copies; `log` gets the progress lines.
// Throws MailError.
void sendMail(const EmailSettings& settings, const QStringList& attachments,
              const std::function<void(const QString&)>& log = {});

} // namespace plat::edoc
