#pragma once
// Converts the TX2 text of a batch into the documents' XML in the public layout of their kind
// and version, by the kind's field table.

#include <QByteArray>
#include <QHash>
#include <QList>
#include "platform/edoc/Components.h"
#include "platform/edoc/Tx2.h"

namespace plat::edoc {

struct ConvertedDocument {
    QString key;                          // the access key (44 digits)
    QByteArray xml;                       // the document's root element, UTF-8, no declaration
    QHash<QString, QString> outside;      // fields that are no part of the XML (the e-mail's)
};

// Converts every document of the TX2 text; throws Tx2Error naming the line of the first fault.
QList<ConvertedDocument> convertTx2(DocumentKind kind, const QString& tx2);

// The batch to send: the signed documents under the kind's batch element ("enviNFe") with the
// batch number; asynchronous processing unless synchronous is set.
QByteArray sendBatchXml(DocumentKind kind, const QString& batchNumber, const QByteArray& signedDocuments,
                        bool synchronous = false);

// The access key's check digit (modulo 11 over the first 43 digits).
int accessKeyCheckDigit(const QString& first43);

// Checks a key's form (44 digits, right check digit); throws Tx2Error with the text given.
void checkAccessKey(const QString& key, int line);

} // namespace plat::edoc
