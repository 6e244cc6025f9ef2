// The voiding of NF-e and NFS-e number ranges through the manager simulator: the checks of the
// entry, the way chosen by the type flag, the reply rule, the recorded range with its protocol
// and the typed values kept when the voiding fails.
#include <memory>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QKeyEvent>
#include "fiscal_dialogs/U_Inutilizacao_eDoc.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "tests/fiscal_dialogs/CancelamentoFixture.h"
#include "frame/U_Datamodule_Library.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "tests/platform_edoc/EdocTestSupport.h"
#include "tools/kalvo-sefaz-sim/SefazSimulator.h"
#include "tests/support/Text.h"

namespace {

using plat::ui::MsgType;
using plat::ui::Result;
using U_Inutilizacao_eDoc::TF_Inutilizacao_eDoc;
namespace api = fiscal_dialogs::api;

using kalvotest::u;

// ---- the manager's reply rule -----------------------------------------------------------

TEST(InutilizacaoRetornoTest, OnlyAReplyWithCode102AndNoRejectionIsAccepted)
{
    // The expected text is given together with each reply because the message matters as much as
    // the refusal: the user sees it in the error dialog.
    struct Caso {
        const char* retorno;
        const char* erro;   // nullptr: accepted
    };
    // A reply passes here only when it has the code 102 and no rejection word, which is matched
    // with or without capital and accents. A refusal carries the text after the last comma, so
    // "duplicidade, faixa, ja usada" gives " ja usada" with its leading space. A reply without a
    // comma is raised whole, as the two EXCEPTION rows show, and the last of these is refused
    // although it has the 102.
    const Caso casos[] = {
        {"135260000000111|102|Inutilizacao de numero homologado, Faixa 10 a 12", nullptr},
        {"135260000000111|102|Rejeição: duplicidade, faixa, ja usada", " ja usada"},
        {"135260000000111|102|rejeicao: duplicidade, faixa, ja usada", " ja usada"},
        {"|241|Rejeição: Número final menor, que o inicial", " que o inicial"},
        {"OK|Faixa recebida, sem codigo", " sem codigo"},
        {"EXCEPTION|EspdManException|Erro simulado", "EXCEPTION|EspdManException|Erro simulado"},
        {"|102|EXCEPTION sem virgula", "|102|EXCEPTION sem virgula"},
    };
    for (const Caso& c : casos) {
        const QString retorno = u(c.retorno);
        if (!c.erro) {
            EXPECT_NO_THROW(U_Inutilizacao_eDoc::validaException(retorno)) << c.retorno;
            continue;
        }
        // Caught by hand instead of with EXPECT_THROW, because the text of the exception is
        // compared too. A call that returns normally falls to ADD_FAILURE, so a wrongly accepted
        // reply cannot pass unnoticed.
        try {
            U_Inutilizacao_eDoc::validaException(retorno);
            ADD_FAILURE() << "accepted: " << c.retorno;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), u(c.erro)) << c.retorno;
        }
    }
}

TEST(InutilizacaoRetornoTest, TheAcceptedReplyGivesTheProtocolAndItsText)
{
    // The outer blanks and the semicolon are there on purpose. The blanks must not reach the
    // protocol or the end of the text, and the semicolon becomes a blank, which with the one
    // already after it makes the two blanks before "serie 1".
    const QString r = u("  135260000000111|102|Inutilizacao de numero homologado, Faixa 10 a 12; serie 1 ");
    const auto nfe = U_Inutilizacao_eDoc::lerRetornoNFe(r);
    EXPECT_EQ(nfe.protocolo, QStringLiteral("135260000000111"));
    // The NF-e reading keeps what follows the comma, including the blank after it, while the CT-e
    // reading below keeps the whole third field between the bars.
    EXPECT_EQ(nfe.retorno, QStringLiteral(" Faixa 10 a 12  serie 1"));
    const auto cte = U_Inutilizacao_eDoc::lerRetornoCTe(r);
    EXPECT_EQ(cte.protocolo, QStringLiteral("135260000000111"));
    EXPECT_EQ(cte.retorno, QStringLiteral("Inutilizacao de numero homologado, Faixa 10 a 12  serie 1"));
    // A reply without any bar has no text part, and the reading must give an empty text instead of
    // failing on the missing fields.
    EXPECT_EQ(U_Inutilizacao_eDoc::lerRetornoNFe(QStringLiteral("135")).retorno, QString());
}

// ---- the dialog ---------------------------------------------------------------------------

struct Entrada {
    const char* serie = "";
    const char* inicial = "";
    const char* final_ = "";
    const char* motivo = "";
    // True makes inutilizar() choose index 0 of the operation list; false leaves the list on "1 -
    // Saída", where the dialog opens.
    bool entrada = false;   // "0 - Entrada"
};

// Shared ground for the voiding tests. A test queues the expected messages first, then calls
// inutilizar(), which runs the whole life of the dialog, and afterwards compares the table and the
// simulator's log through faixas(), ultima() and pedidos().
class InutilizacaoTest : public edoctest::EDocTest {
protected:
    // Types each character as a key press, as the user does.
    static void digitar(QWidget* w, const QString& texto)
    {
        w->setFocus();
        for (QChar c : texto) {
            // The key code is 0 because the character travels in the text of the event, which also
            // covers accented letters that have no simple key code.
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(w, &press);
        }
    }

    // Opens the dialog with the type flag, types the entry, answers the confirmation with Yes and
    // closes it again; `depois` sees it after the voiding.
    void inutilizar(int tipo, const Entrada& e, const std::function<void(TF_Inutilizacao_eDoc&)>& depois = {})
    {
        // The dialog is obtained by name from the registry, as its callers in the application get
        // it, so the registration is tested along with the dialog itself.
        const auto* f = api::DialogRegistry::get<api::ITF_Inutilizacao_eDoc::Fabrica>(QString::fromLatin1(api::ITF_Inutilizacao_eDoc::kNome));
        ASSERT_NE(f, nullptr);
        auto d = (*f)(tela);
        // The flag is set before ShowModal because it decides what the list shows: with 1 the list
        // already has just the service series when the callback counts it.
        d->setarTipoInutilizacao(tipo);
        // The callback has to be queued before ShowModal, which does not return until the dialog
        // is closed. It may capture by reference, since the entry, `depois` and the fixture all
        // outlive that call.
        modal->then([&](plat::ui::Form& form) {
            auto& t = dynamic_cast<TF_Inutilizacao_eDoc&>(form);
            EXPECT_EQ(t.B_Grava->text(), QStringLiteral("&Inutilizar"));
            EXPECT_EQ(t.cmbOperacao->currentText(), u("1 - Saída"));
            // Counted before anything is typed, so that `depois` can compare the list after the
            // voiding with the list as it was opened.
            listaAntes = t.Q_Inutilizacoes->recordCount();
            digitar(t.DBEdit1, u(e.serie));
            digitar(t.DBEdit2, u(e.inicial));
            digitar(t.DBEdit3, u(e.final_));
            digitar(t.DBEdit4, u(e.motivo));
            if (e.entrada) t.cmbOperacao->setCurrentIndex(0);
            t.B_Grava->click();
            // Runs while the dialog is still open, because its controls and queries are what the
            // tests inspect; the click on B_Sair then lets ShowModal return.
            if (depois) depois(t);
            t.B_Sair->click();
        });
        d->ShowModal();
        // An answer left in the queue means that an expected message never appeared. Without this
        // check a missing message would go unnoticed here and disturb the next call in a loop.
        EXPECT_EQ(dialogs->pending(), 0u);
    }
    // The answer to the question before the voiding, queued before the messages that follow it.
    void confirma() { dialogs->answer(Result::Yes, u("Deseja realmente Inutilizar essa faixa de numeração?")); }
    // Counts the whole table, whatever the company or series. The test data begin with three
    // ranges, so 3 means nothing was recorded and 4 means one new range.
    int faixas()
    {
        return int(host->scalar("SELECT COUNT(*) FROM KALVO_MAT.INUTILIZACAO_NFE").asInteger());
    }
    // The newest range: "serie|ini|fim|motivo|empresa|protocolo|operacao".
    QString ultima()
    {
        return QString::fromStdString(
            host->scalar("SELECT SERIE || '|' || NUMERO_INICIAL || '|' || NUMERO_FINAL || '|' || MOTIVO || '|' || CODIGO_EMPRESA"
                         " || '|' || NUMERO_PROTOCOLO || '|' || INDICADOR_OPERACAO FROM KALVO_MAT.INUTILIZACAO_NFE"
                         " WHERE ID_INUTILIZACAO_NFE = (SELECT MAX(ID_INUTILIZACAO_NFE) FROM KALVO_MAT.INUTILIZACAO_NFE)")
                .asText());
    }
    // The path is compared whole, so the caller passes it without the prefix, for example
    // "nfe/inutiliza", and requests for NFS-e are not mixed with those for NF-e.
    std::vector<edocsim::LoggedRequest> pedidos(const std::string& caminho) const
    {
        std::vector<edocsim::LoggedRequest> r;
        for (const auto& p : sim.log())
            if (p.path == "/ManagerAPIWeb/" + caminho) r.push_back(p);
        return r;
    }

    canceltest::TelaFalsa tela;
    // Set by inutilizar() at each opening; it has no useful value before the first one.
    int listaAntes = 0;
};

TEST_F(InutilizacaoTest, TheEntryIsCheckedInOrderAndNothingIsSent)
{
    struct Caso {
        Entrada e;
        MsgType tipo;
        const char* mensagem;
    };
    // Each row breaks one rule and keeps the other fields valid, so the message can come from that
    // rule alone. An end below the start, 10 to 9, is a warning and not an error. In the last row
    // 10 to 10 passes the range check, and the reason of 14 characters is what is refused.
    const Caso casos[] = {
        {{"1", "", "12", "Numeracao pulada na emissao"}, MsgType::Error, "O Campo faixa inicial deve ser preenchido!"},
        {{"1", "10", "", "Numeracao pulada na emissao"}, MsgType::Error, "O Campo faixa final deve ser preenchido!"},
        {{"", "10", "12", "Numeracao pulada na emissao"}, MsgType::Error, "O Campo Série deve ser preenchido!"},
        {{"1", "10", "9", "Numeracao pulada na emissao"}, MsgType::Warning,
         "O campo faixa inicial não pode ser maior que o campo faixa final!"},
        {{"1", "10", "10", "Catorze letras"}, MsgType::Error, "O Campo motivo deve ser preenchido e ter mais de 15 caracteres!"},
    };
    for (const Caso& c : casos) {
        // The question is answered before the check's message is expected, because the dialog asks
        // first and checks the entry after the Yes.
        confirma();
        dialogs->expect(c.tipo, u(c.mensagem));
        inutilizar(0, c.e, [&](TF_Inutilizacao_eDoc& t) {
            // The typed values stay for the user to mend.
            EXPECT_EQ(t.DBEdit4->text(), u(c.e.motivo));
        });
    }
    // Checked once after the loop: none of the five refused entries may have reached the manager
    // or left a row behind.
    EXPECT_TRUE(pedidos("nfe/inutiliza").empty());
    EXPECT_EQ(faixas(), 3);
}

TEST_F(InutilizacaoTest, AnAcceptedRangeIsRecordedWithItsProtocolAndListedFirst)
{
    confirma();
    dialogs->expect(MsgType::Information, QStringLiteral("Faixa 10 a 10 da serie 1"));
    // The reason has exactly 15 characters, the shortest length shown to be accepted, against the
    // 14 refused in the previous test. The range of a single number is valid as well, and true
    // selects the entry operation.
    inutilizar(0, {"1", "10", "10", "Quinze letras!!", true}, [&](TF_Inutilizacao_eDoc& t) {
        EXPECT_EQ(t.Q_Inutilizacoes->recordCount(), listaAntes + 1);
        // The new range must be the first row of the list, so the protocol read there is compared
        // with the one the dialog holds.
        t.Q_Inutilizacoes->first();
        EXPECT_EQ(t.Q_Inutilizacoes->field(QStringLiteral("NUMERO_PROTOCOLO")).asString(), t.protocolo());
        // After a success the entry is cleared, ready for another range; after a failure it is
        // kept, as the refusal test checks.
        EXPECT_TRUE(t.Q_inutilizacaoEdoc->isEmpty());
        EXPECT_TRUE(t.DBEdit1->text().isEmpty());
    });
    const auto p = pedidos("nfe/inutiliza");
    ASSERT_EQ(p.size(), 1u);
    // The two-digit year comes from the database clock, so the expected body does not depend on
    // the year in which the test runs.
    const QString ano = QString::fromStdString(host->scalar("SELECT TO_CHAR(SYSDATE, 'YY') FROM DUAL").asText());
    // The whole body is compared, so the order of the parameters counts too. The reason is
    // percent-encoded: a blank becomes %20, not a plus sign, and each exclamation mark %21.
    EXPECT_EQ(QString::fromStdString(p[0].body),
              QStringLiteral("Grupo=GRUPO1&CNPJ=") + edoctest::kCnpjMatriz + QStringLiteral("&Ano=") + ano
                  + QStringLiteral("&Serie=1&NFIni=10&NFFin=10&Justificativa=Quinze%20letras%21%21"));
    // rfind with position 0 tests for a prefix: it gives 0 only if the cookie begins with this
    // text. What follows "senha=" is left open.
    EXPECT_EQ(p[0].cookie.rfind("ManagerAPIWeb=cnpj=47318625000160&grupo=GRUPO1&usuario=OPERADOR&senha=", 0), 0u);
    EXPECT_EQ(faixas(), 4);
    // Read with the layout of ultima(): series 1, from 10 to 10, the reason, company 1 and a
    // protocol beginning with 135. The final 0 checked next is the index of the entry operation.
    EXPECT_TRUE(ultima().startsWith(QStringLiteral("1|10|10|Quinze letras!!|1|135")));
    EXPECT_TRUE(ultima().endsWith(QStringLiteral("|0")));
}

TEST_F(InutilizacaoTest, TheNfseFlagListsTheServiceSeriesAndGoesToTheManager)
{
    // The company's NF-e go through the component; the NFS-e always through the manager.
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET MENSAGEIRO = 'C' WHERE CODIGO_EMPRESA = 1");
    confirma();
    dialogs->expect(MsgType::Information, QStringLiteral("Faixa 43 a 44 da serie 900"));
    inutilizar(1, {"900", "43", "44", "RPS fora de sequencia"}, [&](TF_Inutilizacao_eDoc& t) {
        // One of the three ranges in the table belongs to the service series, so the list is
        // filtered by the flag before anything is voided.
        EXPECT_EQ(listaAntes, 1);
        // The list is walked after the voiding, so the loop covers the new range too: it must
        // carry 'M' although the company's parameter was just set to 'C'.
        for (t.Q_Inutilizacoes->first(); !t.Q_Inutilizacoes->eof(); t.Q_Inutilizacoes->next()) {
            EXPECT_EQ(t.Q_Inutilizacoes->field(QStringLiteral("SERIE")).asString(), QStringLiteral("900"));
            EXPECT_EQ(t.Q_Inutilizacoes->field(QStringLiteral("MENSAGEIRO")).asString(), QStringLiteral("M"));
        }
    });
    EXPECT_EQ(pedidos("nfse/inutiliza").size(), 1u);
    EXPECT_TRUE(pedidos("nfe/inutiliza").empty());
    EXPECT_TRUE(ultima().startsWith(QStringLiteral("900|43|44|")));
}

TEST_F(InutilizacaoTest, ARefusedOrFailedVoidingRecordsNothingAndKeepsTheEntry)
{
    struct Caso {
        edocsim::Failure falha;
        const char* texto;
        const char* causa;   // part of the message's second line
    };
    // The first reply has a protocol and the code 102 but also a rejection, and the second has no
    // code; both show the text after their last comma. The simulated exception has no comma and is
    // shown whole. For garbage and the HTTP error no particular cause is demanded, just the first
    // line of the message.
    const Caso casos[] = {
        {edocsim::Failure::Reply, "135260000000999|102|Rejeição: duplicidade, de faixa, ja inutilizada", " ja inutilizada"},
        {edocsim::Failure::Reply, "|Faixa recebida, aguardando, processamento", " processamento"},
        {edocsim::Failure::Exception, "Erro simulado", "EXCEPTION|EspdManException|Erro simulado"},
        {edocsim::Failure::Garbage, "", ""},
        {edocsim::Failure::Http500, "", ""},
    };
    for (const Caso& c : casos) {
        edocsim::PathFailure f;
        f.failure = c.falha;
        f.text = c.texto;
        sim.failPath("/ManagerAPIWeb/nfe/inutiliza", f);
        confirma();
        dialogs->expect(MsgType::Error, u("Problemas ao inutilizar faixa de numeração!\r") + u(c.causa));
        inutilizar(0, {"1", "20", "22", "Numeracao pulada na emissao"}, [&](TF_Inutilizacao_eDoc& t) {
            EXPECT_EQ(t.DBEdit2->text(), QStringLiteral("20"));
            EXPECT_EQ(t.DBEdit4->text(), QStringLiteral("Numeracao pulada na emissao"));
            EXPECT_EQ(t.Q_Inutilizacoes->recordCount(), listaAntes);
        });
        // Removed at the end of each round, and above all after the last one, because the voidings
        // below need the simulator's normal reply.
        sim.clearFailures();
    }
    EXPECT_EQ(faixas(), 3);
    // The same range is then voided once, and refused by the authority the second time.
    confirma();
    dialogs->expect(MsgType::Information, QStringLiteral("Faixa 20 a 22"));
    inutilizar(0, {"1", "20", "22", "Numeracao pulada na emissao"});
    confirma();
    dialogs->expect(MsgType::Error, u("Problemas ao inutilizar faixa de numeração!"));
    // The number 21 lies inside the range 20 to 22 voided just before, so an overlap is enough for
    // the refusal; the bounds need not be equal. One row is added in total, from 3 to 4.
    inutilizar(0, {"1", "21", "21", "Numeracao pulada na emissao"});
    EXPECT_EQ(faixas(), 4);
}

// ---- through the NF-e component ---------------------------------------------------------

// The branch (company 2, component back-end) as the current company, its NF-e component
// pointed at the tax-authority simulator.
class ComponenteInutilizacaoTest : public InutilizacaoTest {
protected:
    // Without a certificate the constructor stops before it touches the simulator, the folder or
    // the database, and SetUp then skips the test. The skip is left to SetUp because GTEST_SKIP
    // returns from the function it stands in and cannot stop a test from within a constructor.
    ComponenteInutilizacaoTest()
    {
        if (cert.pfx.isEmpty()) return;
        sefazsim::Options o;
        o.signerCertificatePem = cert.pem.toStdString();
        sefaz = std::make_unique<sefazsim::SefazSimulator>(o);
        sefaz->start();
        QDir pasta(cert.dir.path());
        // Written after the start of the simulator, into the folder of the certificate. The
        // configuration below names this file without a path, so both must lie in the same folder.
        grava(pasta.filePath(QStringLiteral("servidores-hom.ini")), QByteArray::fromStdString(sefaz->serverFile({"MT"})));
        // The request is checked against the schemas where they are installed.
        const QString esquemas = edoc_test::schemaDir(QStringLiteral("nfe-4.00"));
        grava(pasta.filePath(QStringLiteral("nfeConfig.ini")),
              "[NFe]\nAmbiente=2\nArquivoServidoresHom=servidores-hom.ini\nDiretorioXmlDestinatario=xml/\n"
              "TempoEsperaServico=5\n"
                  + (esquemas.isEmpty() ? QByteArray() : "DiretorioEsquemas=" + esquemas.toUtf8() + "\n"));
        // The component's configuration is looked up in the program's folder, so that folder is
        // moved to the one just filled.
        U_Datamodule_Library::DefinePastaExecutavel(pasta.path());
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET CAMINHO_CERTIFICADO = :c, SENHA_CERTIFICADO = :s WHERE CODIGO_EMPRESA = 2",
                      {cert.pfx.toStdString(), cert.password.toStdString()});
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(2); END;");
    }
    // The folder is a setting of the whole process, not of the fixture. If it were not taken back,
    // later tests would still read the configuration written here.
    ~ComponenteInutilizacaoTest() override { U_Datamodule_Library::DefinePastaExecutavel(QString()); }
    void SetUp() override
    {
        if (cert.pfx.isEmpty()) GTEST_SKIP() << "no test certificate: " << cert.error.toStdString();
    }
    static void grava(const QString& arquivo, const QByteArray& texto)
    {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(texto);
    }

    // Declared before the simulator so that it is destroyed after it, members being destroyed in
    // reverse order.
    edoc_test::TestCertificate cert;
    std::unique_ptr<sefazsim::SefazSimulator> sefaz;
};

TEST_F(ComponenteInutilizacaoTest, TheAuthoritysReplyIsShownAndKeptWithTheRange)
{
    confirma();
    dialogs->expect(MsgType::Information, QStringLiteral("102 - Inutilizacao de numero homologado"));
    inutilizar(0, {"1", "300", "302", "Numeracao pulada na filial"});
    // The log belongs to the manager's simulator; that it is empty proves the request went through
    // the component.
    EXPECT_TRUE(sim.log().empty());
    EXPECT_EQ(faixas(), 4);
    // Company 2 stands after the reason, followed by the first digit of the protocol.
    EXPECT_TRUE(ultima().startsWith(QStringLiteral("1|300|302|Numeracao pulada na filial|2|1"))) << ultima().toStdString();
    const QString xml = QString::fromStdString(
        host->scalar("SELECT XML FROM KALVO_MAT.INUTILIZACAO_NFE WHERE NUMERO_INICIAL = 300").asText());
    // The stored XML must hold the authority's status code as well as the start of the range, so
    // the reply can be traced to its numbers later.
    EXPECT_TRUE(xml.contains(QStringLiteral("<cStat>102</cStat>"))) << xml.toStdString();
    EXPECT_TRUE(xml.contains(QStringLiteral("<nNFIni>300</nNFIni>")));
}

} // namespace
