// Setup of the e-document components from their INI files beside the host executable and the
// company's values.
#include <gtest/gtest.h>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include "fiscal_documents/service/U_ControleTipoDocumento_Componentes.h"
#include "frame/U_Datamodule_Library.h"
#include "tests/support/Printers.h"

namespace ctd = U_ControleTipoDocumento;

namespace {

// Each test gets its own temporary folder, which the components take for the executable's folder,
// so the INI files they read are the ones the test writes there. The company record holds values
// that differ from those in the files, so an assertion shows which source won.
class ConfigurarComponentes : public ::testing::Test {
protected:
    ConfigurarComponentes()
    {
        // Has to run before anything is configured, because the INI paths are resolved from this
        // folder. It is set outside the fixture object, so it outlives a test unless the
        // destructor clears it.
        U_Datamodule_Library::DefinePastaExecutavel(pasta.path());
        empresa.CNPJ = QStringLiteral("12345678000195");
        empresa.UF = QStringLiteral("SP");
        empresa.CaminhoCertificado = QStringLiteral("/certificados/empresa.pfx");
        empresa.SenhaCertificado = QStringLiteral("s3nh@");
        empresa.arquivo_logo = QStringLiteral("/imagens/logo-empresa.png");
    }
    // Clears the folder while the temporary directory still exists; members are destroyed after
    // this body, and that is when the directory and its files go.
    ~ConfigurarComponentes() override { U_Datamodule_Library::DefinePastaExecutavel({}); }

    // Truncating lets a test call this again for the same name to replace a file halfway through.
    // The file is closed on return, so its content is on disk before a component reads it.
    void ini(const QString& nome, const QByteArray& conteudo)
    {
        QFile f(pasta.filePath(nome));
        // A failed ASSERT leaves only this helper, not the test that called it, and it needs a
        // function that returns void.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(conteudo);
    }
    // Every kind's file: the file's own issuer and certificate, a template folder and a logo.
    void todosOsArquivos()
    {
        // CNPJ, UF and certificate are wrong on purpose, so they must be replaced by the
        // company's. The template folder differs by kind, which would expose a component that read
        // another kind's file.
        ini(QStringLiteral("nfeConfig.ini"), "[NFe]\nCNPJ=1\nUF=MG\nCaminhoCertificado=ini\n"
                                             "DiretorioTemplates=/t/nfe\n[DANFE]\nLogotipoEmitente=/ini.png\n");
        ini(QStringLiteral("cteConfig.ini"), "[CTe]\nCNPJ=1\nUF=MG\nCaminhoCertificado=ini\n"
                                             "DiretorioTemplates=/t/cte\n[DACTE]\nLogotipoEmitente=/ini.png\n");
        ini(QStringLiteral("mdfeConfig.ini"), "[MDFe]\nCNPJ=1\nUF=MG\nCaminhoCertificado=ini\n"
                                              "DiretorioTemplates=/t/mdfe\n[DAMDFE]\nLogotipoEmitente=/ini.png\n");
        ini(QStringLiteral("nfceConfig.ini"), "[NFCe]\nCNPJ=1\nUF=MG\nCaminhoCertificado=ini\n"
                                              "DiretorioTemplates=/t/nfce\n[DANFCE]\nLogotipoEmitente=/ini.png\n");
    }
    void espera(const plat::edoc::Component& c, const char* modelos)
    {
        // The same checks run for four kinds, so a failure has to name the section it belongs to.
        SCOPED_TRACE(c.configSection().toStdString());
        // The files have no key for this setting, and a component whose file is missing reports
        // true, so false here comes from the configuring.
        EXPECT_FALSE(c.updateServerFiles());
        // The one checked value that comes from the file; the company record of this fixture sets
        // no template folder.
        EXPECT_EQ(c.templateFolder(), QString::fromLatin1(modelos));
        EXPECT_EQ(c.cnpj(), u"12345678000195");
        EXPECT_EQ(c.uf(), u"SP");
        EXPECT_EQ(c.certificatePath(), u"/certificados/empresa.pfx");
        EXPECT_EQ(c.certificatePassword(), u"s3nh@");
        EXPECT_EQ(c.printSettings().issuerLogo, u"/imagens/logo-empresa.png");
    }

    QTemporaryDir pasta;
    // Not const, so a test can change a value, such as clearing the logo, before configuring.
    ctd::TParametrosComponentes empresa;
};

}  // namespace

TEST_F(ConfigurarComponentes, EachKindReadsItsFileThenTakesTheCompanysValues)
{
    todosOsArquivos();
    ctd::TspdNFe nfe;
    ctd::TspdCTe cte;
    ctd::TspdMDFe mdfe;
    ctd::TspdNFCe nfce;
    // All four are configured before any is checked, so a setup that disturbed another component
    // would show.
    ctd::configurarComponenteNFe(nfe, empresa);
    ctd::configurarComponenteCTe(cte, empresa);
    ctd::configurarComponenteMDFe(mdfe, empresa);
    ctd::configurarComponenteNFCe(nfce, empresa);
    espera(nfe, "/t/nfe");
    espera(cte, "/t/cte");
    espera(mdfe, "/t/mdfe");
    espera(nfce, "/t/nfce");
    EXPECT_EQ(ctd::arquivoConfiguracao(mdfe), QDir(pasta.path()).filePath(QStringLiteral("mdfeConfig.ini")));
}

TEST_F(ConfigurarComponentes, WithoutCteConfigOnlyTheCTeKeepsItsDefaults)
{
    todosOsArquivos();
    QFile::remove(pasta.filePath(QStringLiteral("cteConfig.ini")));
    ctd::TspdNFe nfe;
    ctd::TspdCTe cte;
    ctd::TspdMDFe mdfe;
    ctd::configurarComponenteNFe(nfe, empresa);
    // A missing file is not an error, unlike a file with a bad value, which throws ConfigError.
    EXPECT_NO_THROW(ctd::configurarComponenteCTe(cte, empresa));
    ctd::configurarComponenteMDFe(mdfe, empresa);
    espera(nfe, "/t/nfe");
    espera(mdfe, "/t/mdfe");
    // Without the file the company's values are not applied either: the CNPJ and password stay
    // empty although the record has both.
    EXPECT_TRUE(cte.updateServerFiles());
    EXPECT_TRUE(cte.cnpj().isEmpty());
    EXPECT_TRUE(cte.certificatePassword().isEmpty());
    EXPECT_TRUE(cte.dacteSettings().issuerLogo.isEmpty());
}

TEST_F(ConfigurarComponentes, EmptyLogoLeavesTheLogoSettingAlone)
{
    todosOsArquivos();
    empresa.arquivo_logo.clear();
    ctd::TspdNFe nfe;
    ctd::configurarComponenteNFe(nfe, empresa);
    // An empty company logo is skipped instead of overwriting the file's, while the CNPJ is still
    // replaced.
    EXPECT_EQ(nfe.danfeSettings().issuerLogo, u"/ini.png");
    EXPECT_EQ(nfe.cnpj(), u"12345678000195");

    // A file without a logo keeps the one the component had.
    ini(QStringLiteral("nfceConfig.ini"), "[NFCe]\nUF=PR\n");
    ctd::TspdNFCe nfce;
    // Neither source has a logo here: the file lacks a DANFCE section and the company's was
    // cleared above, so this value must survive both steps.
    nfce.danfceSettings().issuerLogo = QStringLiteral("/antes.png");
    ctd::configurarComponenteNFCe(nfce, empresa);
    EXPECT_EQ(nfce.danfceSettings().issuerLogo, u"/antes.png");
}

TEST_F(ConfigurarComponentes, CreatedComponentsComeConfiguredAndFileErrorsPropagate)
{
    todosOsArquivos();
    const std::unique_ptr<ctd::TspdNFe> nfe = ctd::criarComponenteNFe(empresa);
    const std::unique_ptr<ctd::TspdNFCe> nfce = ctd::criarComponenteNFCe(empresa);
    espera(*nfe, "/t/nfe");
    espera(*nfce, "/t/nfce");

    // Replaces the good file written above. The environment value is refused, and the error must
    // reach the caller instead of giving a half-configured component.
    ini(QStringLiteral("nfeConfig.ini"), "[NFe]\nAmbiente=producao\n");
    EXPECT_THROW(ctd::criarComponenteNFe(empresa), plat::edoc::ConfigError);
}
