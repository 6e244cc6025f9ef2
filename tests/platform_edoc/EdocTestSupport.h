#pragma once
// Helpers of the e-document tests: the builder's golden TX2 files and XPath over the XML.

#include <functional>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <libxml/parser.h>
#include <libxml/xpath.h>
#include <libxml/xpathInternals.h>

namespace edoc_test {

inline QString sourceDir()
{
    const QByteArray env = qgetenv("KALVO_SOURCE_DIR");
    return env.isEmpty() ? QStringLiteral(KALVO_TEST_DATA_DIR "/../../..") : QString::fromUtf8(env);
}

// The text of what the call throws; "<accepted>" when it throws nothing.
inline QString failureText(const std::function<void()>& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        return QString::fromUtf8(e.what());
    }
    return QStringLiteral("<accepted>");
}

inline QString goldenDir() { return sourceDir() + QStringLiteral("/tests/golden/nfe_tx2"); }

inline QString readGolden(const QString& name)
{
    QFile f(goldenDir() + u'/' + name);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(f.readAll());
}

inline QStringList goldenNames()
{
    return QDir(goldenDir()).entryList({QStringLiteral("*.tx2")}, QDir::Files, QDir::Name);
}

// The text of the first node an XPath finds in the document's XML ("n:" is the NF-e namespace);
// a null string when nothing is found.
inline QString xpath(const QByteArray& xml, const QString& expr)
{
    xmlDocPtr doc = xmlReadMemory(xml.constData(), int(xml.size()), "doc.xml", nullptr, XML_PARSE_NONET);
    if (!doc)
        return QStringLiteral("<not well-formed>");
    xmlXPathContextPtr ctx = xmlXPathNewContext(doc);
    xmlXPathRegisterNs(ctx, BAD_CAST "n", BAD_CAST "http://www.portalfiscal.inf.br/nfe");
    xmlXPathObjectPtr r = xmlXPathEvalExpression(BAD_CAST expr.toUtf8().constData(), ctx);
    QString out;
    if (r && r->nodesetval && r->nodesetval->nodeNr > 0) {
        xmlChar* c = xmlNodeGetContent(r->nodesetval->nodeTab[0]);
        out = QString::fromUtf8(reinterpret_cast<const char*>(c));
        if (out.isNull())
            out = QStringLiteral("");
        xmlFree(c);
    }
    xmlXPathFreeObject(r);
    xmlXPathFreeContext(ctx);
    xmlFreeDoc(doc);
    return out;
}

} // namespace edoc_test

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace edoc_test {

// The folder of the published schemas of one kind ("nfe-4.00"); empty when there is none.
inline QString schemaDir(const QString& kindFolder)
{
    QString base = QString::fromUtf8(qgetenv("KALVO_SCHEMAS_DIR"));
    if (base.isEmpty())
        base = sourceDir() + QStringLiteral("/../shared/schemas");
    const QDir dir(base + u'/' + kindFolder);
    return dir.exists() ? dir.absolutePath() : QString();
}

// A throwaway signing certificate made with OpenSSL: cert.pem, key.pem and cert.pfx.
struct TestCertificate {
    QTemporaryDir dir;
    QString pfx, pem;
    QString password = QStringLiteral("Pw-teste-9184");
    QString error;   // why none was made

    explicit TestCertificate(int days = 30)
    {
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty()) {
            error = QStringLiteral("openssl not found");
            return;
        }
        pem = dir.filePath(QStringLiteral("cert.pem"));
        pfx = dir.filePath(QStringLiteral("cert.pfx"));
        const QString key = dir.filePath(QStringLiteral("key.pem"));
        if (!run(openssl, {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                           QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), pem,
                           QStringLiteral("-days"), QString::number(days), QStringLiteral("-subj"),
                           QStringLiteral("/C=BR/O=Teste/CN=EMPRESA TESTE:47318625000160")})
            || !run(openssl, {QStringLiteral("pkcs12"), QStringLiteral("-export"), QStringLiteral("-in"), pem,
                              QStringLiteral("-inkey"), key, QStringLiteral("-out"), pfx,
                              QStringLiteral("-passout"), QStringLiteral("pass:") + password}))
            pfx.clear();
    }
    bool run(const QString& program, const QStringList& args)
    {
        QProcess p;
        p.start(program, args);
        if (!p.waitForFinished(60000) || p.exitCode() != 0) {
            error = QString::fromUtf8(p.readAllStandardError());
            return false;
        }
        return true;
    }
};

} // namespace edoc_test
