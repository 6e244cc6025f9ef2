#pragma once
// SOAP 1.1 over the HTTP client: the interfaces of the services the system calls, registered
// once at load by name (namespace, character encoding, SOAP action pattern, operations in
// declaration order), the request envelope, and the reading of the reply. The envelope code is
// shared by every SOAP client; the remote-procedure/encoded style is the one built here (string
// arguments in order, the return read as xsd:string).
#include <stdexcept>
#include <utility>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace plat::net {

class HttpClient;

namespace soap {

enum class Style { RpcEncoded };

// A service interface (port type) as registered with the SOAP runtime.
struct Interface {
    QString name;          // "ATMWebSvrPortType"
    QString ns;            // the operations' namespace ("urn:ATMWebSvr")
    QString encoding = QStringLiteral("UTF-8");   // character encoding of the envelope
    QString actionPattern; // "%operationName%" is replaced by the operation's name
    Style style = Style::RpcEncoded;
    QStringList operations;  // in declaration order
};

// Registers (or replaces) an interface under its name; names are not case-sensitive.
void registerInterface(const Interface& iface);
// The registered interface of that name, or null.
const Interface* findInterface(const QString& name);
void unregisterInterface(const QString& name);

// The SOAPAction of an operation: the pattern with "%operationName%" replaced.
QString soapAction(const Interface& iface, const QString& operation);

// A named argument of a call.
using Argument = std::pair<QString, QString>;

// The request envelope of one call, written in the interface's encoding (characters the
// encoding cannot hold as character references). Throws std::invalid_argument for an operation
// the interface does not declare.
QByteArray envelope(const Interface& iface, const QString& operation, const QList<Argument>& arguments);

// A SOAP Fault the service answered: the text is the fault string.
class Fault : public std::runtime_error {
public:
    Fault(const QString& code, const QString& text);
    const QString& faultCode() const { return code_; }
    const QString& faultString() const { return text_; }

private:
    QString code_;
    QString text_;
};

// A reply that is no SOAP envelope, or whose return element cannot be found.
class ReplyError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The return value of an operation's reply (the first child of "<operation>Response", read as
// text); a Fault raises Fault, anything unreadable ReplyError.
QString readStringReturn(const QByteArray& reply, const QString& operation);

// Posts the call to the endpoint and returns its string result. Transport failures raise the
// client's HttpError; an HTTP error status without a Fault raises HttpError (Status) too. The
// envelope never appears in an error text.
QString callString(HttpClient& http, const QString& endpoint, const Interface& iface, const QString& operation,
                   const QList<Argument>& arguments);

} // namespace soap
} // namespace plat::net
