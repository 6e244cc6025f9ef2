#pragma once
// The enveloped XML signature of the e-documents: RSA-SHA1 over the element whose Id the
// signature's reference names, canonical XML 1.0, the signer's certificate in KeyInfo, from a
// PKCS#12 file and its password.

#include <stdexcept>
#include <QByteArray>
#include <QDateTime>
#include <QString>

namespace plat::edoc {

// A certificate that cannot be opened, or a document that cannot be signed. The text never
// holds the password.
class SigningError : public std::runtime_error {
public:
    explicit SigningError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

// Signs every element of the XML with the given name that carries an Id attribute (the
// documents' inner elements: "infNFe", ...); the Signature goes after it, inside its parent.
// The XML may hold several documents one after the other. Throws SigningError.
QByteArray signXml(const QByteArray& xml, const QString& elementName, const QString& pkcs12Path,
                   const QString& password);

// The expiry (notAfter) of the certificate in a PKCS#12 file; throws SigningError.
QDateTime certificateExpiry(const QString& pkcs12Path, const QString& password);

} // namespace plat::edoc
