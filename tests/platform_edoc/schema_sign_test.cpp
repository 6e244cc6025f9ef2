// The documents' XML against the published schemas, and their signature.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <functional>
#include <QStandardPaths>
#include "platform/edoc/SchemaValidation.h"
#include "platform/edoc/Signing.h"
#include "platform/edoc/XmlConverter.h"
#include "tests/platform_edoc/EdocTestSupport.h"
#include "tests/support/Printers.h"

using namespace plat::edoc;

namespace {

// Prepares a component with a generated test certificate and collects its progress lines. Tests
// that need the published schemas call useSchemas() and skip when it returns false.
class SignedNFe : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An empty path means the certificate could not be made. A skip raised in SetUp also keeps
        // the test's body from running.
        if (cert.pfx.isEmpty())
            GTEST_SKIP() << "no test certificate: " << cert.error.toStdString();
        nfe.setCertificatePath(cert.pfx);
        nfe.setCertificatePassword(cert.password);
        nfe.setProgressLog([this](const QString& line) { log << line; });
    }
    // The golden documents of the current layout.
    static QStringList goldens()
    {
        // Texts of layout 3.10 are left out, because the schema folder used here holds layout 4.00
        // and would refuse them.
        QStringList out;
        for (const QString& name : edoc_test::goldenNames())
            if (!edoc_test::readGolden(name).contains(QStringLiteral("versao_A02=3.10")))
                out << name;
        return out;
    }
    // Returns the text of the error thrown by the call, or `<accepted>` when it throws nothing;
    // the tests compare with that word.
    static QString failure(const std::function<void()>& f) { return edoc_test::failureText(f); }
    bool useSchemas()
    {
        // The folder is also kept in `schemas`, because the batch is validated by a direct call
        // that does not go through the component.
        schemas = edoc_test::schemaDir(QStringLiteral("nfe-4.00"));
        nfe.setSchemaFolder(schemas);
        return !schemas.isEmpty();
    }
    edoc_test::TestCertificate cert;
    NFeComponent nfe;
    QStringList log;
    QString schemas;
};

QString nfceOf(QString tx2)
{
    // The pattern below removes whole lines up to the line feed, so the carriage returns go first.
    tx2.remove(u'\r');
    tx2.replace(QStringLiteral("mod_B06=55"), QStringLiteral("mod_B06=65"));
    // The access key contains the model, so the key and check digit made for model 55 no longer
    // fit once it reads 65. Both lines are dropped so that the old values cannot contradict the
    // new model.
    tx2.remove(QRegularExpression(QStringLiteral("(ID_A03|cDV_B23)=[^\\n]*\\n")));
    return tx2;
}

} // namespace

TEST_F(SignedNFe, EveryGoldenDocumentMeetsTheSchemaSignedAndInABatch)
{
    if (!useSchemas())
        GTEST_SKIP() << "no NF-e 4.00 schema folder (../shared/schemas or KALVO_SCHEMAS_DIR)";
    for (const QString& name : goldens()) {
        for (const bool nfce : {false, true}) {
            SCOPED_TRACE((name + (nfce ? QStringLiteral(" as NFC-e") : QString())).toStdString());
            const QString tx2 = nfce ? nfceOf(edoc_test::readGolden(name)) : edoc_test::readGolden(name);
            const QString signedXml = nfe.assinarNota(nfe.converterLoteParaXml(tx2));
            const QString result = failure([&] { nfe.validateBeforeSend(signedXml); });
            EXPECT_EQ(result, QStringLiteral("<accepted>"));
            // The signed document is validated twice, alone and wrapped as a batch, because the
            // batch has its own root element and so its own entry schema.
            const QByteArray batch = sendBatchXml(DocumentKind::NFe, QStringLiteral("1"), signedXml.toUtf8());
            EXPECT_EQ(entrySchemaFor(batch), QStringLiteral("enviNFe_v4.00.xsd"));
            EXPECT_EQ(failure([&] { validateAgainstSchema(batch, schemas); }), QStringLiteral("<accepted>"));
        }
    }
}

TEST_F(SignedNFe, RefusesWhatTheSchemaRefusesNamingTheElement)
{
    if (!useSchemas())
        GTEST_SKIP() << "no NF-e 4.00 schema folder (../shared/schemas or KALVO_SCHEMAS_DIR)";
    // The card sale as the builder writes it.
    const QString tx2 = edoc_test::readGolden(QStringLiteral("saida_v4_cartao.tx2")).remove(u'\r');
    const QString good = nfe.assinarNota(nfe.converterLoteParaXml(tx2));
    // The unchanged document must pass first; otherwise the refusals below could have another
    // cause than the change each case makes.
    ASSERT_EQ(failure([&] { nfe.validateBeforeSend(good); }), QStringLiteral("<accepted>"));
    struct Case { const char* what; QString from, to, expected; };
    // Every case makes one change. Swapping serie and nNF keeps both values and breaks only their
    // order, and 5361.500 is the same amount with one decimal too many.
    const Case cases[] = {
        {"missing required", QStringLiteral("<natOp>VENDA DE PRODUCAO DO ESTABELECIMENTO</natOp>"), QString(),
         QStringLiteral("natOp")},
        {"out of order", QStringLiteral("<serie>1</serie><nNF>4601</nNF>"), QStringLiteral("<nNF>4601</nNF><serie>1</serie>"),
         QStringLiteral("/NFe/infNFe/ide/nNF")},
        {"3-digit state", QStringLiteral("<cUF>50</cUF>"), QStringLiteral("<cUF>500</cUF>"), QStringLiteral("/NFe/infNFe/ide/cUF")},
        {"3 decimals", QStringLiteral("<vNF>5361.50</vNF>"), QStringLiteral("<vNF>5361.500</vNF>"),
         QStringLiteral("/NFe/infNFe/total/ICMSTot/vNF")},
        {"no signature", QStringLiteral("<Signature xmlns="), QStringLiteral("<Assinatura xmlns="), QStringLiteral("Assinatura")},
    };
    for (const Case& c : cases) {
        QString xml = good;
        // If the golden text changes and the fragment is no longer there, the replacement would do
        // nothing; this says so by the case's name.
        ASSERT_TRUE(xml.contains(c.from)) << c.what;
        xml.replace(c.from, c.to);
        // The closing tag must be renamed with the opening one, or the text would stop being
        // well-formed XML and fail for that reason and not by the schema.
        if (QString(c.what) == u"no signature")
            xml.replace(QStringLiteral("</Signature>"), QStringLiteral("</Assinatura>"));
        const QString text = failure([&] { nfe.validateBeforeSend(xml); });
        EXPECT_TRUE(text.startsWith(QStringLiteral("Falha no Schema XML: "))) << c.what << ": " << text.toStdString();
        EXPECT_TRUE(text.contains(c.expected)) << c.what << ": " << text.toStdString();
    }
}

TEST_F(SignedNFe, SkipsOrRefusesByTheSchemaFolder)
{
    // Left unsigned on purpose of the checks below: with no folder, or with validation switched
    // off, even this document passes.
    const QString xml = nfe.converterLoteParaXml(edoc_test::readGolden(QStringLiteral("saida_v4_cartao.tx2")));
    nfe.setSchemaFolder(QString());
    EXPECT_EQ(failure([&] { nfe.validateBeforeSend(xml); }), QStringLiteral("<accepted>"));
    // Compares the whole log, so the skipped validation must leave this one line and nothing else.
    EXPECT_EQ(log, QStringList{QStringLiteral("Validação de schema não realizada: DiretorioEsquemas não configurado.")});
    QTemporaryDir empty;
    // A folder that is configured but lacks the schema is an error naming the missing file, unlike
    // no folder at all. Switching validation off then passes with the same empty folder.
    nfe.setSchemaFolder(empty.path());
    EXPECT_TRUE(failure([&] { nfe.validateBeforeSend(xml); }).contains(QStringLiteral("nfe_v4.00.xsd")));
    nfe.setValidateSchemaBeforeSend(false);
    EXPECT_EQ(failure([&] { nfe.validateBeforeSend(xml); }), QStringLiteral("<accepted>"));
}

TEST_F(SignedNFe, SignatureVerifiesWithXmlsecAndBreaksOnAChangedByte)
{
    const QString xmlsec = QStandardPaths::findExecutable(QStringLiteral("xmlsec1"));
    if (xmlsec.isEmpty())
        GTEST_SKIP() << "the xmlsec1 command is not installed (scripts/install-deps.sh)";
    const QString signedXml = nfe.assinarNota(nfe.converterLoteParaXml(edoc_test::readGolden(QStringLiteral("entrada_di.tx2"))));
    auto verify = [&](const QString& xml) {
        const QString file = cert.dir.filePath(QStringLiteral("signed.xml"));
        QFile f(file);
        f.open(QIODevice::WriteOnly | QIODevice::Truncate);
        f.write(xml.toUtf8());
        // Closed before the command starts, so that the separate process finds the full content on
        // disk.
        f.close();
        QProcess p;
        // No DTD tells xmlsec which attribute is an ID. Without the --id-attr option it could not
        // resolve the "#NFe..." reference to the infNFe element.
        p.start(xmlsec, {QStringLiteral("--verify"), QStringLiteral("--pubkey-cert-pem"), cert.pem,
                         QStringLiteral("--id-attr:Id"), QStringLiteral("http://www.portalfiscal.inf.br/nfe:infNFe"), file});
        p.waitForFinished(60000);
        return p.exitCode() == 0;
    };
    EXPECT_TRUE(verify(signedXml));
    QString changed = signedXml;
    // Puts a digit in front of the total, so 100.00 would read 1100.00. The XML stays well formed
    // and only the digest stops matching.
    changed.replace(QStringLiteral("<vNF>"), QStringLiteral("<vNF>1"));
    EXPECT_FALSE(verify(changed));
    EXPECT_TRUE(signedXml.contains(QStringLiteral("<Reference URI=\"#NFe")));
}

TEST_F(SignedNFe, CertificateErrorsNeverShowThePassword)
{
    const QString xml = nfe.converterLoteParaXml(edoc_test::readGolden(QStringLiteral("saida_v4_cartao.tx2")));
    nfe.setCertificatePassword(QStringLiteral("Senha-errada-7731"));
    QString text = failure([&] { nfe.assinarNota(xml); });
    EXPECT_TRUE(text.contains(QStringLiteral("senha incorreta"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Senha-errada-7731")));
    // Reading the expiry opens the same file with the same password, so it has to fail with the
    // same message.
    text = failure([&] { nfe.vencimentoCertificado(); });
    EXPECT_TRUE(text.contains(QStringLiteral("senha incorreta"))) << text.toStdString();
    // The wrong password is still set, yet the message is about the file, which has to be read
    // before a password matters.
    nfe.setCertificatePath(cert.dir.filePath(QStringLiteral("missing.pfx")));
    text = failure([&] { nfe.assinarNota(xml); });
    EXPECT_TRUE(text.contains(QStringLiteral("Não foi possível ler o arquivo do certificado"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("Senha-errada-7731")));
}

TEST_F(SignedNFe, ReadsTheCertificateExpiry)
{
    const QDateTime expiry = nfe.vencimentoCertificado();
    // daysTo counts changes of date, not spans of 24 hours. A midnight between making the
    // certificate and this line turns 30 into 29, so both are accepted.
    const qint64 days = QDateTime::currentDateTimeUtc().daysTo(expiry);
    EXPECT_TRUE(days == 29 || days == 30) << expiry.toString(Qt::ISODate).toStdString();
}

TEST(XmlFiles, NamesStayInTheRecipientFolder)
{
    QTemporaryDir dir;
    NFeComponent nfe;
    // The folder is given with backslashes and a trailing one. The paths expected below have
    // forward slashes and a single separator before the name.
    nfe.setRecipientXmlFolder(dir.path().replace(u'/', u'\\') + u'\\');
    const QString key = QStringLiteral("50260347318625000160550010000046011460100010");
    EXPECT_EQ(nfe.xmlFilePath(key, QStringLiteral("-nfe.xml")), dir.path() + u'/' + key + QStringLiteral("-nfe.xml"));
    nfe.writeXmlFile(key, QStringLiteral("-caneve.xml"), "<x/>");
    EXPECT_TRUE(QFile::exists(dir.filePath(key + QStringLiteral("-caneve.xml"))));
    // A key that is a path, a suffix that climbs out of the folder and a key of 43 digits, one
    // short of 44, must each be refused with ConfigError.
    for (const auto& [k, suffix] : {std::pair{QStringLiteral("../../etc/passwd"), QStringLiteral("-nfe.xml")},
                                    std::pair{key, QStringLiteral("/../../x.xml")},
                                    std::pair{key.left(43), QStringLiteral("-nfe.xml")}})
        EXPECT_THROW(nfe.xmlFilePath(k, suffix), ConfigError) << k.toStdString();
}
