#pragma once
// The printed forms of the e-documents: DANFE (NF-e), DANFCE (NFC-e), DACTE (CT-e) and DAMDFE
// (MDF-e), laid out through the band reports from the documents' XML.
//
// The XML may hold one document or several: the signed document alone, the document with its
// authorization ("nfeProc", "cteProc", "mdfeProc"), a sending batch, or such texts one after the
// other. Each document prints with the protocol found for its key (in its own process element
// or anywhere in the text) and is marked cancelled when the text or the component's recipients'
// XML folder (key + "-caneve.xml") holds an accepted cancellation event of its key, or when its
// protocol says it was cancelled. A document issued in homologation is marked as having no
// fiscal value.
#include <functional>
#include <stdexcept>
#include <QImage>
#include <QList>
#include <QString>

#include "platform/edoc/Components.h"
#include "platform/report/Report.h"

namespace plat::edoc {

// A document that cannot be printed (no document of the kind in the XML, an XML that cannot be
// read, a file or printer that fails). The text names the cause, never the XML.
class RenderError : public std::runtime_error {
public:
    explicit RenderError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

struct RenderOptions {
    QImage issuerLogo;                // printed in the issuer's box when set
    QString recipientXmlFolder;       // where a cancellation event file may be found
    std::function<void(const QString&)> log;
};

// The printed form of every document of the kind in the XML, one after the other.
plat::report::Document renderDocuments(DocumentKind kind, const QString& xml, const RenderOptions& options = {});

// The access key as a Code 128 bar code (two picture pixels a module, 50 high), and a
// text as a QR code; null pictures when the text cannot be encoded.
QImage accessKeyBarcode(const QString& key);
QImage qrCodeImage(const QString& text);

} // namespace plat::edoc
