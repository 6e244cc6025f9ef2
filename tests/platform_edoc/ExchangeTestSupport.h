#pragma once
// The tax-authority simulator on loopback for the components' exchange tests: a signing
// certificate the simulator trusts, a server certificate for 127.0.0.1 made with OpenSSL at test
// time, the server-address file, and documents to send.
#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include "platform/edoc/Components.h"
#include "tests/platform_edoc/EdocTestSupport.h"
#include "tests/support/Application.h"
#include "tools/kalvo-sefaz-sim/SefazSimulator.h"

namespace edoc_test {

// A self-signed server certificate for 127.0.0.1 (its own authority): server.pem, server.key.
struct ServerCertificate {
    QString pem, key, error;
    explicit ServerCertificate(TestCertificate& in)
    {
        pem = in.dir.filePath(QStringLiteral("server.pem"));
        key = in.dir.filePath(QStringLiteral("server.key"));
        const QString openssl = QStandardPaths::findExecutable(QStringLiteral("openssl"));
        if (openssl.isEmpty() || !in.run(openssl, {"req", "-x509", "-newkey", "rsa:2048", "-nodes", "-keyout", key, "-out", pem,
                                                   "-days", "2", "-subj", "/CN=127.0.0.1", "-addext",
                                                   "subjectAltName=IP:127.0.0.1"})) {
            error = in.error.isEmpty() ? QStringLiteral("openssl not found") : in.error;
            pem.clear();
        }
    }
};

// The text of the first element of that name in the XML ("<none>" without one), and how many
// elements of that name it holds.
inline QString entre(const QString& text, const QString& name)
{
    const auto m = QRegularExpression(QStringLiteral("<%1(?:\\s[^>]*)?>([^<]*)</%1>").arg(name)).match(text);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<none>");
}
inline int quantos(const QString& texto, const QString& elemento)
{
    return int(texto.count(QRegularExpression(QStringLiteral("<%1[\\s>]").arg(elemento))));
}

inline bool writeText(const QString& path, const QByteArray& text)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly | QIODevice::Truncate) && f.write(text) == text.size();
}

// The card sale of the golden files with what the layout asks and the builder does not write
// yet, as invoice number `number` (its key computed anew).
inline QString saleTx2(int number)
{
    QString tx2 = readGolden(QStringLiteral("saida_v4_cartao.tx2")).remove(u'\r');
    tx2.replace(QStringLiteral("vICMS_W04=643.38\n"), QStringLiteral("vICMS_W04=643.38\nvICMSDeson_W04a=0.00\n"));
    tx2.replace(QStringLiteral("CNPJPag_YA03c=01425787000104\n"), QStringLiteral("CNPJPag_YA03c=01425787000104\nUFPag_YA03d=SP\n"));
    tx2.replace(QRegularExpression(QStringLiteral("nNF_B08=\\d+")), QStringLiteral("nNF_B08=%1").arg(number));
    tx2.remove(QRegularExpression(QStringLiteral("(ID_A03|cDV_B23)=[^\\n]*\\n")));
    return tx2;
}

// The access key of a document's XML.
inline QString keyOf(const QString& xml)
{
    const auto m = QRegularExpression(QStringLiteral("Id=\"NFe(\\d{44})\"")).match(xml);
    return m.captured(1);
}

// A simulator (plain http unless asked) trusting the test certificate, and a component of each
// kind pointed at it for MS (the issuer of the golden documents).
class SefazSession : public ::testing::Test {
protected:
    void SetUp() override
    {
        kalvotest::app();
        if (cert.pfx.isEmpty())
            GTEST_SKIP() << "no test certificate: " << cert.error.toStdString();
    }
    void startSimulator(const sefazsim::Tls& tls = {})
    {
        sefazsim::Options o;
        o.signerCertificatePem = cert.pem.toStdString();
        o.tls = tls;
        sim = std::make_unique<sefazsim::SefazSimulator>(o);
        sim->start();
        servers = cert.dir.filePath(QStringLiteral("servidores-hom.ini"));
        ASSERT_TRUE(writeText(servers, QByteArray::fromStdString(sim->serverFile({"MS", "SVCAN", "SVCRS", "SVCSP"}))));
        for (plat::edoc::Component* c : std::initializer_list<plat::edoc::Component*>{&nfe, &nfce, &cte, &mdfe})
            configure(*c);
        nfe.setSchemaFolder(schemaDir(QStringLiteral("nfe-4.00")));
        nfce.setSchemaFolder(schemaDir(QStringLiteral("nfe-4.00")));
        cte.setSchemaFolder(schemaDir(QStringLiteral("cte-4.00")));
        mdfe.setSchemaFolder(schemaDir(QStringLiteral("mdfe-3.00")));
    }
    void configure(plat::edoc::Component& c)
    {
        const QString ini = cert.dir.filePath(c.configSection() + QStringLiteral("Config.ini"));
        ASSERT_TRUE(writeText(ini, "[" + c.configSection().toUtf8() + "]\nUF=MS\nCNPJ=47318625000160\nAmbiente=2\n"
                                   "ArquivoServidoresHom=servidores-hom.ini\nDiretorioXmlDestinatario=xml/\n"
                                   "TempoEsperaServico=5\n"));
        c.loadConfig(ini);
        c.setCertificatePath(cert.pfx);
        c.setCertificatePassword(cert.password);
        c.setProgressLog([this](const QString& line) { progress << line; });
    }
    QString recipientFile(const QString& key, const QString& suffix) const
    {
        return cert.dir.filePath(QStringLiteral("xml/") + key + suffix);
    }
    static QString failure(const std::function<void()>& f) { return edoc_test::failureText(f); }
    // Signed documents of the sale as invoices `numbers`.
    QString signedSales(std::initializer_list<int> numbers)
    {
        QString tx2;
        for (int n : numbers)
            tx2 += saleTx2(n);
        return nfe.assinarNota(nfe.converterLoteParaXml(tx2));
    }

    TestCertificate cert;
    std::unique_ptr<sefazsim::SefazSimulator> sim;
    QString servers;
    QStringList progress;
    plat::edoc::NFeComponent nfe;
    plat::edoc::NFCeComponent nfce;
    plat::edoc::CTeComponent cte;
    plat::edoc::MDFeComponent mdfe;
};

} // namespace edoc_test
