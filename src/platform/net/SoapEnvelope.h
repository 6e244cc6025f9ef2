#pragma once
// The envelope code the SOAP styles share (Soap.cpp): parsing a reply envelope of either
// version, its body's first element with Faults raised, and the post of an envelope.
#include <QByteArray>
#include <QDomDocument>
#include <QDomElement>
#include <QString>
#include "platform/net/HttpClient.h"

namespace plat::net::soap::detail {

// The reply as a document with namespaces; ReplyError when it is no XML.
QDomDocument parsedEnvelope(const QByteArray& reply, const QString& what);
// The first element of the body of a SOAP 1.1 or 1.2 envelope; a Fault raises Fault, anything
// else unreadable ReplyError. `what` names the call in the error texts.
QDomElement bodyElement(const QDomDocument& doc, const QString& what);
// Posts the request to the endpoint; a Fault raises Fault whatever the status, any other error
// status HttpError (Status).
HttpResponse postEnvelope(HttpClient& http, const QString& endpoint, HttpRequest r, const QString& what);
// An element's name without its prefix.
QString localNameOf(const QDomElement& e);
QDomElement firstChildElement(const QDomNode& parent);

} // namespace plat::net::soap::detail
