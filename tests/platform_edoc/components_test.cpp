// The e-document components' configuration file.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "platform/edoc/Components.h"
#include "tests/support/Printers.h"

using namespace plat::edoc;

namespace {

// Checks how the e-document components take their settings from an ini file: the values before a
// load, the sections and keys each kind reads, what a load leaves alone, and what a refused file
// does. The fixture gives each test its own temporary folder; write() puts an ini file there and
// returns the path to pass to loadConfig(). Relative paths in the file are expected to come back
// resolved against that same folder.
class ComponentConfig : public ::testing::Test {
protected:
    // Truncating lets a test write the same name again, as the loop over refused files does. The
    // QFile closes on return, so the content is on disk before the caller loads it.
    QString write(const QString& name, const QByteArray& content)
    {
        const QString path = dir.filePath(name);
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(content);
        return path;
    }
    QTemporaryDir dir;
};

}  // namespace

TEST_F(ComponentConfig, StartsWithItsDefaults)
{
    const NFeComponent nfe;
    EXPECT_TRUE(nfe.updateServerFiles());
    EXPECT_EQ(nfe.environment(), Environment::Homologation);
    EXPECT_TRUE(nfe.cnpj().isEmpty());
    EXPECT_TRUE(nfe.printSettings().issuerLogo.isEmpty());
}

TEST_F(ComponentConfig, ReadsItsOwnSectionsOnly)
{
    // The text mixes forms the reader must accept: a byte order mark, CRLF ends, both comment
    // signs, a section and key in another case, spaces around a value and quotes around a path.
    // The DACTE logo comes last, so a reader that ignored sections would give the NF-e
    // "outro.png".
    const QString ini = write(QStringLiteral("nfeConfig.ini"),
        "\xEF\xBB\xBF; NF-e of the branch\r\n"
        "[CTe]\r\nCNPJ=99999999000199\r\n"
        "[nfe]\r\n"
        "  cnpj = 12345678000195 \r\n"
        "UF=sp\r\n"
        "CaminhoCertificado=A1 Empresa Demo\r\n"
        "SenhaCertificado=nao-vem-do-arquivo\r\n"
        "Ambiente=1\r\n"
        "ArquivoServidoresHom=servidores/hom.ini\r\n"
        "ArquivoServidoresProd=/opt/edoc/prod.ini\r\n"
        "DiretorioEsquemas=\"esquemas/nfe 4.00\"\r\n"
        "DiretorioTemplates=templates\r\n"
        "DiretorioLog=log\r\n"
        "DiretorioXmlDestinatario=xml/../destinatario\r\n"
        "IntervaloConsulta=5000\r\n"
        "ValidarEsquemaAntesEnvio=0\r\n"
        "# the DANFE\r\n"
        "[DANFE]\r\nLogotipoEmitente=logo.png\r\n"
        "[DACTE]\r\nLogotipoEmitente=outro.png\r\n");
    NFeComponent nfe;
    // Set before the load, so the later check shows that SenhaCertificado in the file does not
    // replace it.
    nfe.setCertificatePassword(QStringLiteral("senha"));
    nfe.loadConfig(ini);
    const QDir d(dir.path());
    EXPECT_EQ(nfe.cnpj(), u"12345678000195");
    EXPECT_EQ(nfe.uf(), u"SP");
    // Unlike the folders below, this value keeps its text and is not joined to the file's folder.
    EXPECT_EQ(nfe.certificatePath(), u"A1 Empresa Demo");
    EXPECT_EQ(nfe.certificatePassword(), u"senha");
    EXPECT_EQ(nfe.environment(), Environment::Production);
    EXPECT_EQ(nfe.serverFileHomologation(), d.filePath(QStringLiteral("servidores/hom.ini")));
    EXPECT_EQ(nfe.serverFileProduction(), u"/opt/edoc/prod.ini");
    EXPECT_EQ(nfe.schemaFolder(), d.filePath(QStringLiteral("esquemas/nfe 4.00")));
    EXPECT_EQ(nfe.templateFolder(), d.filePath(QStringLiteral("templates")));
    EXPECT_EQ(nfe.logFolder(), d.filePath(QStringLiteral("log")));
    // The path is also cleaned: "xml/../destinatario" becomes "destinatario" under the file's
    // folder.
    EXPECT_EQ(nfe.recipientXmlFolder(), d.filePath(QStringLiteral("destinatario")));
    EXPECT_EQ(nfe.danfeSettings().issuerLogo, d.filePath(QStringLiteral("logo.png")));
    EXPECT_TRUE(nfe.updateServerFiles());   // the file does not decide it
    EXPECT_FALSE(nfe.validateSchemaBeforeSend());

    // The same file for a CT-e: its own section, no printed-document section of its own.
    CTeComponent cte;
    cte.loadConfig(ini);
    EXPECT_EQ(cte.cnpj(), u"99999999000199");
    EXPECT_EQ(cte.environment(), Environment::Homologation);
    EXPECT_TRUE(cte.validateSchemaBeforeSend());   // a file that lacks the key keeps the default
    EXPECT_EQ(cte.dacteSettings().issuerLogo, d.filePath(QStringLiteral("outro.png")));
}

TEST_F(ComponentConfig, KeysMissingFromTheFileKeepTheirSettings)
{
    MDFeComponent mdfe;
    mdfe.setCnpj(QStringLiteral("11111111000111"));
    mdfe.setTemplateFolder(QStringLiteral("/modelos"));
    mdfe.damdfeSettings().issuerLogo = QStringLiteral("/logo.bmp");
    // CNPJ appears twice and the last one wins, so "2" replaces both "1" and the number set above.
    mdfe.loadConfig(write(QStringLiteral("mdfeConfig.ini"), "[MDFe]\nUF=RS\nCNPJ=1\nCNPJ=2\n"));
    EXPECT_EQ(mdfe.cnpj(), u"2");
    EXPECT_EQ(mdfe.uf(), u"RS");
    EXPECT_EQ(mdfe.templateFolder(), u"/modelos");
    EXPECT_EQ(mdfe.damdfeSettings().issuerLogo, u"/logo.bmp");
}

TEST_F(ComponentConfig, RefusedFileNamesTheLineAndChangesNothing)
{
    // In the first two cases UF=PR precedes the bad line, so a load that applied keys while
    // reading would leave PR instead of SC.
    const struct { const char* content; const char* message; } cases[] = {
        {"[NFCe]\nUF=PR\nSenhaCertificado 1234\n", "Linha 3 de "},
        {"[NFCe]\nUF=PR\nAmbiente=3\n", "Ambiente deve ser 1"},
        {"[NFCe\nUF=PR\n", "Linha 1 de "},
    };
    for (const auto& c : cases) {
        NFCeComponent nfce;
        nfce.setUf(QStringLiteral("SC"));
        try {
            nfce.loadConfig(write(QStringLiteral("nfceConfig.ini"), c.content));
            ADD_FAILURE() << c.content;
        } catch (const ConfigError& e) {
            const QString text = QString::fromUtf8(e.what());
            EXPECT_TRUE(text.contains(QString::fromUtf8(c.message))) << e.what();
            // The refused line may hold a password, so the message gives its number without its
            // text.
            EXPECT_FALSE(text.contains(u"1234")) << e.what();
        }
        EXPECT_EQ(nfce.uf(), u"SC");
        EXPECT_EQ(nfce.environment(), Environment::Homologation);
    }
    NFeComponent nfe;
    EXPECT_THROW(nfe.loadConfig(dir.filePath(QStringLiteral("nao-existe.ini"))), ConfigError);
}
