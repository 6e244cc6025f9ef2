// Correction letters through the NF-e component: the consultation and the signed event at the
// tax-authority simulator (checked against its schema before it goes), the registered event's
// XML kept in the letter's row, the e-mail through the mail simulator and the preview.
#include <QDir>
#include <QFile>
#include "fiscal_dialogs/U_CartaCorrecaoEletronicaComponente.h"
#include "frame/U_Datamodule_Library.h"
#include "platform/core/Files.h"
#include "tests/fiscal_dialogs/CartaCorrecaoFixture.h"
#include "tests/platform_edoc/EdocTestSupport.h"
#include "tools/kalvo-sefaz-sim/SefazSimulator.h"
#include "tools/kalvo-smtp-sim/SmtpSimulator.h"

namespace ccetest {
namespace {

using plat::ui::MsgType;

// Passed to the fixture as the screen to open. Without it the same helpers drive the
// manager-server screen.
const char* const kComponente = "TF_CartaCorrecaoEletronicaComponente";

// Joins three parts through one temporary folder and the parameter rows of company 2: the
// authority simulator, the mail simulator and the screen under test. The constructor prepares them
// all, so a test only has to queue its dialogs and write a letter.
class ComponenteTest : public CartaCorrecaoTest {
protected:
    ComponenteTest() : smtp(opcoesSmtp())
    {
        // Without a certificate nothing is started and sefaz stays null. SetUp then skips the test
        // before its body can use it, since a skip in SetUp keeps the body from running.
        if (cert.pfx.isEmpty()) return;
        sefazsim::Options o;
        o.signerCertificatePem = cert.pem.toStdString();
        sefaz = std::make_unique<sefazsim::SefazSimulator>(o);
        sefaz->start();
        smtp.start();
        // Both configuration files go into the certificate's folder, which then becomes the
        // program's folder. nfeConfig.ini names the server file without a path, so the two must
        // stay together.
        QDir pasta(cert.dir.path());
        gravaArquivo(pasta.filePath(QStringLiteral("servidores-hom.ini")), QByteArray::fromStdString(sefaz->serverFile({"MT"})));
        gravaArquivo(pasta.filePath(QStringLiteral("nfeConfig.ini")),
                "[NFe]\nAmbiente=2\nArquivoServidoresHom=servidores-hom.ini\nDiretorioXmlDestinatario=xml/\n"
                "TempoEsperaServico=5\nDiretorioEsquemas="
                    + edoc_test::schemaDir(QStringLiteral("nfe-4.00")).toUtf8() + "\n");
        U_Datamodule_Library::DefinePastaExecutavel(pasta.path());
        // The port is known only once the mail simulator runs, so start() has to come first. The
        // mail password must equal the one in opcoesSmtp, or the simulator would refuse the login.
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :c, SENHA_CERTIFICADO = :s, PORTA_SMTP = :p, "
                      "SENHA_EMAIL = 'Smtp-9911' WHERE CODIGO_EMPRESA = 2",
                      {cert.pfx.toStdString(), cert.password.toStdString(), smtp.port()});
        // The NF-e must be known to the authority, because the component consults it before
        // sending a letter. ConsultaTest alters this entry to make that consultation fail.
        sefazsim::Document d;
        d.key = kChave5;
        d.protocol = "151260000000005";
        d.authorizedAt = "2026-12-01T10:00:00-04:00";
        sefaz->putDocument(d);
        // Records each program launch as "program arguments" and reports success, so nothing is
        // really printed or opened. It holds this object's address, so the destructor must remove
        // it.
        plat::files::setLauncher([this](const QString& programa, const QStringList& args) {
            chamadas << programa + u' ' + args.join(u' ');
            return true;
        });
    }
    ~ComponenteTest() override
    {
        // The launcher and the program folder are global and outlive the test. Clearing them here,
        // while chamadas still exists, keeps a later launch from writing into a destroyed list.
        plat::files::setLauncher({});
        U_Datamodule_Library::DefinePastaExecutavel(QString());
    }
    void SetUp() override
    {
        if (cert.pfx.isEmpty()) GTEST_SKIP() << "no test certificate: " << cert.error.toStdString();
        if (edoc_test::schemaDir(QStringLiteral("nfe-4.00")).isEmpty()) GTEST_SKIP() << "no NF-e schemas";
    }
    static smtpsim::Options opcoesSmtp()
    {
        smtpsim::Options o;
        o.user = "nfe.filial@rioclarete.com.br";
        o.password = "Smtp-9911";
        return o;
    }
    static void gravaArquivo(const QString& arquivo, const QByteArray& texto)
    {
        QFile f(arquivo);
        // ASSERT needs a function returning void, which a constructor is not. On failure it leaves
        // only this helper, and the constructor carries on.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }
    short escreveCarta(const QString& texto, const std::function<void(TF_CartaCorrecaoEletronica&)>& naTela = {})
    {
        return escreve(5, texto, naTela, kComponente);
    }

    edoc_test::TestCertificate cert;
    std::unique_ptr<sefazsim::SefazSimulator> sefaz;
    smtpsim::SmtpSimulator smtp;
    QStringList chamadas;
};

TEST_F(ComponenteTest, RegisteredLetterKeepsItsEventXmlAndIsMailedWithItsPdf)
{
    dialogs->expect(MsgType::Information, u("Carta de Correção enviada com sucesso! "));
    EXPECT_EQ(escreveCarta(u("Correção do peso líquido\r\ndos volumes")), 1);
    ASSERT_EQ(cartas(5), 1) << log.join('\n').toStdString();
    const QString xml = coluna(5, 1, "XML");
    EXPECT_TRUE(xml.contains(QStringLiteral("<tpEvento>110110</tpEvento>"))) << xml.toStdString();
    // The stored event holds the cleaned text: the cedilla of "Correção" becomes a plain c, and
    // the line break becomes two spaces.
    EXPECT_TRUE(xml.contains(u("<xCorrecao>Correcão do peso líquido  dos volumes</xCorrecao>")));
    // Status 135 is the authority's answer for an event registered and linked to its NF-e, so the
    // row keeps the answer as well as the signed request.
    EXPECT_TRUE(xml.contains(QStringLiteral("<cStat>135</cStat>")));
    EXPECT_TRUE(xml.contains(QStringLiteral("<Signature")));
    EXPECT_EQ(coluna(5, 1, "NUMERO_PROTOCOLO").size(), 15);
    EXPECT_TRUE(log.contains(QStringLiteral("CCe enviada com sucesso!")));
    const auto mensagens = smtp.messages();
    // One mail per address. Each carries two attachments, and the letter's PDF comes first.
    ASSERT_EQ(mensagens.size(), 2u);
    EXPECT_EQ(mensagens[1].recipients, std::vector<std::string>{"fiscal@friosul.com.br"});
    EXPECT_EQ(mensagens[1].subject, "Envio de Nota Fiscal Eletrônica");
    ASSERT_EQ(mensagens[1].attachments.size(), 2u);
    EXPECT_EQ(mensagens[1].attachments[0].content.substr(0, 4), "%PDF");
    for (const std::string& l : smtp.log()) EXPECT_EQ(l.find("Smtp-9911"), std::string::npos) << l;

    // A second letter for the same NF-e goes with the next sequence; the authority keeps both.
    dialogs->expect(MsgType::Information, u("Carta de Correção enviada com sucesso! "));
    EXPECT_EQ(escreveCarta(u("Inclusão do lacre número 44 no veículo")), 2);
    EXPECT_EQ(sefaz->documents().front().correctionSeqs, (std::vector<std::string>{"1", "2"}));
}

TEST_F(ComponenteTest, DuplicateRefusedByTheAuthorityRecordsNothing)
{
    // Status 573 is the authority's rejection for a duplicate event. The refusal must leave no row
    // and no mail, and the letter's dialog must stay open with the text.
    sefaz->setEventResult(kChave5, "573");
    dialogs->expect(MsgType::Error, u("Ocorreu um erro durante a transmissão da CCe."));
    EXPECT_EQ(escreveCarta(u("Correção do peso líquido dos volumes")), 0);
    EXPECT_EQ(cartas(5), 0);
    EXPECT_TRUE(aberto);
    EXPECT_TRUE(log.contains(QStringLiteral("Rejeicao: Duplicidade de evento")));
    EXPECT_TRUE(log.join('\n').contains(QStringLiteral("    > 573"))) << log.join('\n').toStdString();
    EXPECT_TRUE(smtp.messages().empty());
}

struct Consulta {
    const char* nome;
    const char* cStat;
    bool cancelada;
};

class ConsultaTest : public ComponenteTest, public ::testing::WithParamInterface<Consulta> {};

TEST_P(ConsultaTest, NfeNotAuthorisedAtTheAuthorityStopsTheSend)
{
    // Takes the authorised entry, changes its status and stores it again under the same key. The
    // letter's text is valid, so the failure can only come from the consultation.
    sefazsim::Document d = sefaz->documents().front();
    d.cStat = GetParam().cStat;
    // This case keeps status 100, and the cancellation protocol alone makes the NF-e count as
    // cancelled.
    if (GetParam().cancelada) d.cancelProtocol = "151260000000099";
    sefaz->putDocument(d);
    dialogs->expect(MsgType::Error, u("Ocorreu um erro durante a transmissão da CCe."));
    EXPECT_EQ(escreveCarta(u("Correção do peso líquido dos volumes")), 0);
    EXPECT_EQ(cartas(5), 0);
    EXPECT_TRUE(aberto);
}

const Consulta kConsultas[] = {{"cancelled_101", "100", true}, {"event_135", "135", false}, {"cancelled_151", "151", false}};
INSTANTIATE_TEST_SUITE_P(Casos, ConsultaTest, ::testing::ValuesIn(kConsultas),
                         [](const auto& i) { return std::string(i.param.nome); });

TEST_F(ComponenteTest, TextTooShortForTheLayoutFailsTheTransmission)
{
    // The layout asks for at least 15 characters and "Curto" has 5. The message is the one for a
    // failed send, not the one for an NF-e or event the authority refused.
    dialogs->expect(MsgType::Error, u("Problemas ao enviar CCe!"));
    EXPECT_EQ(escreveCarta(u("Curto")), 0);
    EXPECT_EQ(cartas(5), 0);
}

TEST_F(ComponenteTest, PreviewMakesThisLettersPdfAfresh)
{
    dialogs->expect(MsgType::Information, u("Carta de Correção enviada com sucesso! "));
    escreveCarta(u("Correção do peso líquido dos volumes"));
    const QString pdf = U_ControleTipoDocumento::obterPastaTemporaria() + QString::fromStdString(kChave5) + QStringLiteral(".pdf");
    // Sending already made a PDF for this key to go with the mail. Removing it and clearing the
    // recorded launches ensures that what is checked below comes from the preview.
    QFile::remove(pdf);
    chamadas.clear();
    short qtde = -1;
    auto t = tela(kComponente);
    modal->then([&](plat::ui::Form& f) {
        auto& s = dynamic_cast<TF_CartaCorrecaoEletronica&>(f);
        s.B_Filtro->click();
        s.B_Sair->click();
    });
    t->gerenciarCCE(5, qtde);
    // A single click on B_Filtro launches two programs: lp first, then the one that opens the
    // finished PDF. The manager-server screen launches only the second kind.
    ASSERT_EQ(chamadas.size(), 2) << chamadas.join('\n').toStdString();
    EXPECT_TRUE(chamadas[0].startsWith(QStringLiteral("lp "))) << "printed through the print system";
    EXPECT_TRUE(chamadas[1].endsWith(pdf)) << chamadas[1].toStdString();
    QFile f(pdf);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(f.read(4).startsWith("%PDF"));
}

} // namespace
} // namespace ccetest
