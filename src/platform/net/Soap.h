#pragma once
// SOAP over the HTTP client, in the two styles the system's services speak:
// - SOAP 1.1 remote-procedure/encoded: the interfaces of the services the system calls,
//   registered once at load by name (namespace, character encoding, SOAP action pattern,
//   operations in declaration order), string arguments in order, the return read as xsd:string;
// - SOAP 1.1 document/literal: data objects of the services' types in the operations' elements
//   (SoapDocument.h);
// - SOAP 1.2 document/literal: one XML element as the body (and optional header elements), the
//   action in the Content-Type, the reply's body element returned as XML text.
// One envelope code writes and reads both; a Fault of either version raises Fault.
#include <stdexcept>
#include <utility>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

namespace plat::net {

class HttpClient;

namespace soap {

enum class Style { RpcEncoded, DocumentLiteral };

// A parameter or the result of a document/literal operation: its element, the wire name of its
// type (empty: a text or number) and, for a list, its item element (empty: the item type's name).
struct Element {
    QString name;
    QString type;
    bool list = false;
    QString item;
};

// A document/literal operation: its parameters in order and its result (none: no result).
struct DocumentOperation {
    QString name;
    QList<Element> parameters;
    Element result;
};

// A service interface (port type) as registered with the SOAP runtime.
struct Interface {
    QString name;          // "ATMWebSvrPortType"
    QString ns;            // the operations' namespace ("urn:ATMWebSvr")
    QString encoding = QStringLiteral("UTF-8");   // character encoding of the envelope
    QString actionPattern; // "%operationName%" is replaced by the operation's name (empty: none)
    Style style = Style::RpcEncoded;
    QStringList operations;  // in declaration order
    QList<DocumentOperation> documents;  // document/literal: each operation's parameters and result
};

// The document/literal operation of that name, or null.
const DocumentOperation* findOperation(const Interface& iface, const QString& operation);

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

// SOAP 1.2, document/literal.
namespace v12 {

// One call: the body element and the header elements, each a well-formed XML element (UTF-8,
// no declaration) written into the envelope as it is, and the action of the Content-Type.
struct Call {
    QString action;
    QByteArray body;
    QList<QByteArray> headers;
};

// The SOAP 1.2 request envelope of the call (UTF-8).
QByteArray envelope(const Call& call);

// The first element of the reply's body, as XML text (its own namespace declarations kept); a
// Fault raises Fault (code and reason text), anything unreadable ReplyError.
QString readBody(const QByteArray& reply);

// The first child element of the reply's body element (the message inside a result wrapper),
// as XML text; ReplyError when the wrapper is empty.
QString readBodyContent(const QByteArray& reply);

// Posts the call to the endpoint (Content-Type application/soap+xml with the action) and returns
// the reply's body element as readBody does. Transport failures raise the client's HttpError; an
// HTTP error status without a Fault raises HttpError (Status). The envelope never appears in an
// error text.
QByteArray post(HttpClient& http, const QString& endpoint, const Call& call);

} // namespace v12

} // namespace soap
} // namespace plat::net
