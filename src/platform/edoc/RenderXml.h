#pragma once
// Reading the documents to print out of their XML, and the value formats of the printed forms.
#include <QDomDocument>
#include <QDomElement>
#include <QList>
#include <QString>

#include "platform/edoc/Components.h"

namespace plat::edoc::render {

// The first child element by local name, along a path ("emit/enderEmit/xLgr"); null when missing.
QDomElement at(const QDomElement& e, const QString& path);
// Its text, trimmed; empty when missing.
QString text(const QDomElement& e, const QString& path);
// The child elements of that local name, in document order.
QList<QDomElement> children(const QDomElement& e, const QString& name);

// One document to print with what the text around it says of it.
struct Printed {
    DocumentKind kind = DocumentKind::NFe;
    QDomDocument owner;
    QDomElement doc;          // NFe, CTe or MDFe
    QDomElement inf;          // infNFe, infCte, infMDFe
    QString key;
    QString protocol;         // authorization protocol and its date-time (XML form)
    QString protocolDate;
    bool cancelled = false;
    QString cancelProtocol;
    QString cancelDate;
    bool homologation = false;
};

// The documents of the kind in the text, in their order; throws RenderError when the text cannot
// be read or holds none.
QList<Printed> findDocuments(DocumentKind kind, const QString& xml, const QString& recipientXmlFolder);

// "1.234,56" with the given decimals; the text as it stands when it is no number.
QString number(const QString& value, int decimals = 2);
// "dd/MM/yyyy" and "HH:mm:ss" of an XML date-time, as written (no time-zone shift).
QString dateOf(const QString& xmlDateTime);
QString timeOf(const QString& xmlDateTime);
QString dateTimeOf(const QString& xmlDateTime);
// CNPJ (14 digits) or CPF (11) with its punctuation; other texts as they are.
QString cnpjCpf(const QString& digits);
QString cep(const QString& digits);
// The key in groups of four digits.
QString keyGroups(const QString& key);
// "000.004.601"
QString documentNumber(const QString& number);

} // namespace plat::edoc::render
