/*
 * Signs XML elements with the key of a PKCS#12 file through xmlsec, and reads the certificate's
 * expiry through OpenSSL. Signing loads the key, parses the text under a temporary wrapper,
 * collects the target elements, puts a signature template after each and has xmlsec fill it in,
 * then writes out the wrapper's children. The expiry query needs neither the XML library nor its
 * initialisation. Failures in both end as SigningError.
 */
#include "platform/edoc/Signing.h"

#include <memory>
#include <mutex>
#include <QFile>
#include <QFileInfo>
#include <QTimeZone>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>
#include <xmlsec/base64.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/templates.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>

namespace plat::edoc {

namespace {

void quiet(const char*, int, const char*, const char*, const char*, int, const char*) {}

void initOnce()
{
    static std::once_flag once;
    static bool ok = false;
    // The steps depend on each other and stop at the first failure. The outcome stays in ok, so
    // later calls throw as well instead of running the setup again. The error callback and base64
    // line size are settings for the whole process.
    std::call_once(once, [] {
        ok = xmlSecInit() >= 0 && xmlSecCheckVersion() == 1 && xmlSecCryptoAppInit(nullptr) >= 0
             && xmlSecCryptoInit() >= 0;
        // Failures are reported by our own errors, not on the console.
        xmlSecErrorsSetCallback(&quiet);
        // One line of base64 per value, as the authorities' services expect.
        xmlSecBase64SetDefaultLineSize(1 << 24);
    });
    if (!ok)
        throw SigningError(QStringLiteral("Não foi possível iniciar a biblioteca de assinatura XML"));
}

QByteArray readCertificateFile(const QString& path)
{
    QFile f(QString(path).replace(u'\\', u'/'));
    if (path.isEmpty() || !f.open(QIODevice::ReadOnly))
        throw SigningError(QStringLiteral("Não foi possível ler o arquivo do certificado %1").arg(path));
    return f.readAll();
}

// A wrong password and a file of another format are reported alike. Being noreturn, it lets
// callers go on as if their pointer test had passed.
[[noreturn]] void badCertificate(const QString& path)
{
    throw SigningError(QStringLiteral("Não foi possível abrir o certificado %1: senha incorreta ou arquivo "
                                      "não é um certificado PKCS#12").arg(path));
}

// These deleters release the key, document and context when an exception leaves signXml half way.
struct KeyFree { void operator()(xmlSecKey* k) const { xmlSecKeyDestroy(k); } };
struct SignedDocFree { void operator()(xmlDoc* d) const { xmlFreeDoc(d); } };
struct CtxFree { void operator()(xmlSecDSigCtx* c) const { xmlSecDSigCtxDestroy(c); } };

// Gathers elements that have both the name and an Id. A match is not searched further, but a
// same-named element without Id is. The pointers belong to the document and live no longer than
// it.
void collect(xmlNode* node, const xmlChar* name, std::vector<xmlNode*>& out)
{
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrEqual(n->name, name) && xmlHasProp(n, BAD_CAST "Id"))
            out.push_back(n);
        else
            collect(n->children, name, out);
    }
}

} // namespace

QByteArray signXml(const QByteArray& xml, const QString& elementName, const QString& pkcs12Path,
                   const QString& password)
{
    initOnce();
    const QByteArray p12 = readCertificateFile(pkcs12Path);
    const QByteArray pass = password.toUtf8();
    std::unique_ptr<xmlSecKey, KeyFree> key(xmlSecCryptoAppKeyLoadMemory(
        reinterpret_cast<const xmlSecByte*>(p12.constData()), static_cast<xmlSecSize>(p12.size()),
        xmlSecKeyDataFormatPkcs12, pass.constData(), nullptr, nullptr));
    if (!key)
        badCertificate(pkcs12Path);

    // Several documents one after the other are signed under a wrapper that is dropped again.
    const QByteArray body = xml.startsWith("<?xml") ? xml.mid(xml.indexOf("?>") + 2) : xml;
    const QByteArray wrapped = "<kalvoLote>" + body + "</kalvoLote>";
    std::unique_ptr<xmlDoc, SignedDocFree> doc(xmlReadMemory(wrapped.constData(), int(wrapped.size()), "nota.xml",
                                                        nullptr, XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
    if (!doc)
        throw SigningError(QStringLiteral("Não foi possível assinar: o XML não está bem formado"));
    std::vector<xmlNode*> targets;
    const QByteArray name = elementName.toUtf8();
    collect(xmlDocGetRootElement(doc.get())->children, BAD_CAST name.constData(), targets);
    if (targets.empty())
        throw SigningError(QStringLiteral("Não foi possível assinar: o XML não tem o elemento %1 com Id").arg(elementName));

    for (xmlNode* target : targets) {
        xmlAttr* idAttr = xmlHasProp(target, BAD_CAST "Id");
        xmlChar* id = xmlNodeListGetString(doc.get(), idAttr->children, 1);
        const QByteArray uri = "#" + QByteArray(reinterpret_cast<const char*>(id));
        // Without a DTD the parser does not know that Id is an identifier; registering it is what
        // lets the "#..." reference find the element. The value is copied, so it can be freed
        // next.
        xmlAddID(nullptr, doc.get(), id, idAttr);
        xmlFree(id);

        xmlNode* sig = xmlSecTmplSignatureCreate(doc.get(), xmlSecTransformInclC14NId,
                                                 xmlSecTransformRsaSha1Id, nullptr);
        // The template must be in the tree before signing, as xmlsec resolves the reference within
        // this document and fills the node in place.
        xmlAddNextSibling(target, sig);
        xmlNode* ref = xmlSecTmplSignatureAddReference(sig, xmlSecTransformSha1Id, nullptr,
                                                       BAD_CAST uri.constData(), nullptr);
        // Transforms run in the order they are added, so canonicalisation comes last and yields
        // the bytes that are digested.
        xmlSecTmplReferenceAddTransform(ref, xmlSecTransformEnvelopedId);
        xmlSecTmplReferenceAddTransform(ref, xmlSecTransformInclC14NId);
        xmlNode* keyInfo = xmlSecTmplSignatureEnsureKeyInfo(sig, nullptr);
        xmlNode* x509 = xmlSecTmplKeyInfoAddX509Data(keyInfo);
        // Adds an empty placeholder, which signing fills with the certificate loaded along with
        // the key.
        xmlSecTmplX509DataAddCertificate(x509);

        std::unique_ptr<xmlSecDSigCtx, CtxFree> ctx(xmlSecDSigCtxCreate(nullptr));
        // The context destroys its signKey, so each one gets a duplicate and the loaded key
        // remains for the next target.
        ctx->signKey = xmlSecKeyDuplicate(key.get());
        if (!ctx->signKey || xmlSecDSigCtxSign(ctx.get(), sig) < 0)
            throw SigningError(QStringLiteral("Não foi possível assinar o elemento %1")
                                   .arg(QString::fromUtf8(uri.mid(1))));
    }

    QByteArray out;
    xmlBufferPtr buf = xmlBufferCreate();
    // Dumping only the children leaves the wrapper out. The buffer is emptied each time because a
    // dump appends, and formatting is off since added whitespace could invalidate the digests just
    // computed.
    for (xmlNode* n = xmlDocGetRootElement(doc.get())->children; n; n = n->next) {
        xmlBufferEmpty(buf);
        xmlNodeDump(buf, doc.get(), n, 0, 0);
        out += QByteArray(reinterpret_cast<const char*>(xmlBufferContent(buf)), xmlBufferLength(buf));
    }
    xmlBufferFree(buf);
    return out;
}

QDateTime certificateExpiry(const QString& pkcs12Path, const QString& password)
{
    const QByteArray p12 = readCertificateFile(pkcs12Path);
    const QByteArray pass = password.toUtf8();
    // d2i_PKCS12 advances the pointer it is given, hence a separate variable.
    const unsigned char* data = reinterpret_cast<const unsigned char*>(p12.constData());
    PKCS12* pkcs = d2i_PKCS12(nullptr, &data, long(p12.size()));
    if (!pkcs)
        badCertificate(pkcs12Path);
    EVP_PKEY* pkey = nullptr;
    X509* cert = nullptr;
    const int ok = PKCS12_parse(pkcs, pass.constData(), &pkey, &cert, nullptr);
    PKCS12_free(pkcs);
    // The private key is not needed here and is released at once; OpenSSL's free functions accept
    // null, so this also holds after a failed parse.
    EVP_PKEY_free(pkey);
    // A file can open correctly and still contain no certificate, so both conditions are tested.
    if (!ok || !cert) {
        X509_free(cert);
        badCertificate(pkcs12Path);
    }
    struct tm t {};
    const int converted = ASN1_TIME_to_tm(X509_get0_notAfter(cert), &t);
    X509_free(cert);
    if (!converted)
        badCertificate(pkcs12Path);
    // struct tm counts years from 1900 and months from zero: tm_year 130 becomes 2030 and tm_mon 0
    // becomes 1. The fields are in UTC.
    return QDateTime(QDate(t.tm_year + 1900, t.tm_mon + 1, t.tm_mday),
                     QTime(t.tm_hour, t.tm_min, t.tm_sec), Qt::UTC);
}

} // namespace plat::edoc
