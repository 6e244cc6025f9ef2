// The MDF-e component's events against the tax-authority simulator (the cancellation and the
// closing with their replies, files and failures) and its e-mail with the XML and the DAMDFE to
// the mail server simulator.
#include <gtest/gtest.h>
#include <QFile>
#include <QTemporaryDir>
#include "platform/edoc/Exchange.h"
#include "tests/platform_edoc/ExchangeTestSupport.h"
#include "tests/support/Application.h"
#include "tests/support/Printers.h"
#include "tools/kalvo-smtp-sim/SmtpSimulator.h"

using namespace plat::edoc;

namespace {

// The 44-digit key of the manifest used throughout. It appears in the Id of each event and in the
// names of the files kept, so the checks build their expected values from it.
const QString kChave = QStringLiteral("50261247318625000160580010000000831000006139");

using edoc_test::entre;

class EventosMDFe : public edoc_test::SefazSession {
protected:
    void SetUp() override
    {
        SefazSession::SetUp();
        // A skip raised in the base SetUp ends only that function, so it has to be tested here
        // before the simulator is started.
        if (IsSkipped()) return;
        startSimulator();
    }
    // The message of the latest request the simulator logged, or an empty string when there is
    // none, so that a check on it fails instead of reading the back of an empty log.
    QString ultima() const
    {
        const auto log = sim->log();
        return log.empty() ? QString() : QString::fromStdString(log.back().message);
    }
    // The time is given without a zone, with -04:00 as a separate argument, and the reason holds a
    // bare ampersand; the first test checks how both end up in the XML.
    QString cancelar(const QString& chave = kChave)
    {
        return mdfe.cancelarMDFe(chave, QStringLiteral("950260000006130"), QStringLiteral("Viagem cancelada pelo cliente & transportador"),
                                 QStringLiteral("2026-12-18T10:15:00"), QStringLiteral("1"), QStringLiteral("-04:00"));
    }
    // The time already has -04:00 while the zone argument says -03:00. The two differ on purpose:
    // the sent event must keep -04:00, which shows that the argument doesn't replace a zone
    // already present.
    QString encerrar(const QString& porTerceiro = QString())
    {
        return mdfe.encerrarMDFe(kChave, QStringLiteral("950260000006130"), QStringLiteral("2026-12-18T10:15:00-04:00"), QStringLiteral("1"),
                                 QStringLiteral("2026-12-18"), QStringLiteral("50"), QStringLiteral("5002704"), QStringLiteral("-03:00"),
                                 porTerceiro);
    }
};

// What each event sends: the signed eventoMDFe of its type with the detail of the layout, the
// event time with the zone given only when it has none.
TEST_F(EventosMDFe, CancellationAndClosingSendTheirSignedEvents)
{
    EXPECT_EQ(entre(cancelar(), "cStat"), "135");
    QString m = ultima();
    // The Id is "ID", the event type 110111, the key and the sequence number widened to three
    // digits, so sequence 1 ends in 001. The same number stays a plain 1 in nSeqEvento.
    EXPECT_TRUE(m.startsWith("<eventoMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><infEvento Id=\"ID110111" + kChave
                             + "001\">"))
        << m.toStdString();
    EXPECT_TRUE(m.contains("<dhEvento>2026-12-18T10:15:00-04:00</dhEvento><tpEvento>110111</tpEvento><nSeqEvento>1</nSeqEvento>"));
    // The ampersand of the reason has to arrive escaped, or the event would not be well-formed
    // XML.
    EXPECT_TRUE(m.contains("<detEvento versaoEvento=\"3.00\"><evCancMDFe><descEvento>Cancelamento</descEvento><nProt>950260000006130"
                           "</nProt><xJust>Viagem cancelada pelo cliente &amp; transportador</xJust></evCancMDFe></detEvento>"));
    EXPECT_TRUE(m.contains("<Signature"));
    EXPECT_EQ(sim->log().back().action, "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoEvento/mdfeRecepcaoEvento");

    // The simulator remembers the cancellation, and closing a cancelled manifest is answered 218,
    // as the table of replies below shows. The reset makes the closing that follows a first event
    // again.
    sim->reset();
    EXPECT_EQ(entre(encerrar(QStringLiteral("1")), "cStat"), "135");
    m = ultima();
    EXPECT_TRUE(m.contains("<infEvento Id=\"ID110112" + kChave + "001\">"));
    EXPECT_TRUE(m.contains("<dhEvento>2026-12-18T10:15:00-04:00</dhEvento>"));
    EXPECT_TRUE(m.contains("<evEncMDFe><descEvento>Encerramento</descEvento><nProt>950260000006130</nProt><dtEnc>2026-12-18</dtEnc>"
                           "<cUF>50</cUF><cMun>5002704</cMun><indEncPorTerceiro>1</indEncPorTerceiro></evEncMDFe>"));
    // Sent without a reset, so this is a second closing; its reply is ignored because only the
    // message sent matters here.
    encerrar();
    EXPECT_FALSE(ultima().contains("indEncPorTerceiro")) << "an empty indicator is left out";
}

// One row of the reply table: how the simulator is prepared, which event is then sent, and what
// must come back and stay on disk.
struct Resposta {
    const char* nome;
    const char* roteiro;    // "": none; "cancelada": cancelled first; "encerrada": closed first; else the scripted cStat
    bool encerramento;      // the closing instead of the cancellation
    const char* cStat;
    bool arquivo;           // the event kept with its reply
};
// GoogleTest finds this by argument-dependent lookup and prints the case's name instead of the raw
// bytes of the struct.
void PrintTo(const Resposta& r, std::ostream* os) { *os << r.nome; }

class RespostasEvento : public EventosMDFe, public ::testing::WithParamInterface<Resposta> {};

TEST_P(RespostasEvento, AreTheServicesAnswerAndKeepOnlyARegisteredEvent)
{
    const Resposta& c = GetParam();
    const std::string roteiro = c.roteiro;
    // The two words send a real event first, so the simulator reaches the state by itself; any
    // other text that is not empty is set as the result for this key.
    if (roteiro == "cancelada") cancelar();
    else if (roteiro == "encerrada") encerrar();
    else if (!roteiro.empty()) sim->setEventResult(kChave.toStdString(), roteiro);
    // The preparing event may have left its own file. Without the removal a second cancellation,
    // answered 573, would find the file of the first and look as if it had been kept.
    QFile::remove(recipientFile(kChave, "-caneve.xml"));
    QFile::remove(recipientFile(kChave, "-enceve.xml"));
    const QString r = c.encerramento ? encerrar() : cancelar();
    EXPECT_TRUE(r.startsWith("<retEventoMDFe")) << r.toStdString();
    EXPECT_EQ(entre(r, "cStat"), c.cStat);
    EXPECT_EQ(entre(r, "nProt") != "<none>", std::string(c.cStat) == "135");
    const QString arquivo = recipientFile(kChave, c.encerramento ? "-enceve.xml" : "-caneve.xml");
    EXPECT_EQ(QFile::exists(arquivo), c.arquivo);
}

// The 573 appears both as a real duplicate and as a scripted reply, so the handling is checked for
// each origin. A file is expected only in the two rows answered 135.
INSTANTIATE_TEST_SUITE_P(
    Casos, RespostasEvento,
    ::testing::Values(Resposta{"CancellationRegistered", "", false, "135", true},
                      Resposta{"SecondCancellationIsADuplicate", "cancelada", false, "573", false},
                      Resposta{"ScriptedRefusal", "573", false, "573", false},
                      Resposta{"ClosingRegistered", "", true, "135", true},
                      Resposta{"ClosingACancelledMDFe", "cancelada", true, "218", false},
                      Resposta{"SecondClosingIsADuplicate", "encerrada", true, "573", false}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(EventosMDFe, AKeyOtherThan44DigitsSendsNothing)
{
    // A key of 34 digits, a text shaped like a path, and an empty one. The key becomes part of
    // file names as well as of the event, so it has to be refused before either is made.
    for (const QString& chave : {QStringLiteral("5026124731862500016058001000000083"), QStringLiteral("../../etc/passwd"), QString()}) {
        SCOPED_TRACE(chave.toStdString());
        // Counted again for each key, so the comparison shows whether that very call reached the
        // simulator.
        const size_t antes = sim->log().size();
        EXPECT_THROW(cancelar(chave), ConfigError);
        EXPECT_EQ(sim->log().size(), antes);
    }
}

// Pairs what the simulator does wrong with the kind of ExchangeError that must come out of it.
struct Falha {
    const char* nome;
    sefazsim::Failure falha;
    ExchangeError::Kind tipo;
};
void PrintTo(const Falha& f, std::ostream* os) { *os << f.nome; }

class FalhasEvento : public EventosMDFe, public ::testing::WithParamInterface<Falha> {};

TEST_P(FalhasEvento, AreExchangeErrorsAndKeepNoFile)
{
    sefazsim::ServiceFailure f;
    f.failure = GetParam().falha;
    // Longer than the 800 ms set on the component below, so the hanging service outlasts the
    // client and the call ends by timeout.
    f.ms = 3000;
    sim->failService("MDFeRecepcaoEvento", f);
    mdfe.setServiceTimeoutMs(800);
    try {
        cancelar();
        ADD_FAILURE() << "no error";
    } catch (const ExchangeError& e) {
        EXPECT_EQ(e.kind(), GetParam().tipo);
        // The error has to name the service that failed, the same name failService was given.
        EXPECT_TRUE(QString::fromUtf8(e.what()).contains("MDFeRecepcaoEvento")) << e.what();
    }
    // The counterpart of the registered case: a cancellation with no usable reply must not leave a
    // file that would pass for a registered one.
    EXPECT_FALSE(QFile::exists(recipientFile(kChave, "-caneve.xml")));
}

// Garbage is an answer that arrives but can't be read, hence Reply; with Hang no answer comes in
// time, hence Transport.
INSTANTIATE_TEST_SUITE_P(Casos, FalhasEvento,
                         ::testing::Values(Falha{"Garbage", sefazsim::Failure::Garbage, ExchangeError::Kind::Reply},
                                           Falha{"Timeout", sefazsim::Failure::Hang, ExchangeError::Kind::Transport}),
                         [](const auto& info) { return std::string(info.param.nome); });

// ---- e-mail ----

TEST(EmailMDFe, CarriesTheXmlAndTheOtherFilesToTheAddressGiven)
{
    // This is a plain TEST without the fixture, so it makes this call itself.
    kalvotest::app();
    smtpsim::Options o;
    o.tls = smtpsim::Tls::None;
    smtpsim::SmtpSimulator sim(o);
    sim.start();
    QTemporaryDir dir;
    // Returns the path of the written file, which is closed when the lambda ends, before the
    // component reads it.
    const auto escrever = [&](const char* nome, const QByteArray& conteudo) {
        QFile f(dir.filePath(QString::fromLatin1(nome)));
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(conteudo);
        return f.fileName();
    };
    const QString xml = escrever("50261247318625000160580010000000831000006139.xml", "<mdfeProc/>\n");
    const QString pdf = escrever("50261247318625000160580010000000831000006139.pdf", "%PDF-1.4\n%fim\n");
    MDFeComponent mdfe;
    // A reference to the component's own settings, so the assignments below take effect without
    // being set back.
    EmailSettings& s = mdfe.emailSettings();
    s.servidorSmtp = QStringLiteral("127.0.0.1");
    s.porta = sim.port();
    s.emailRemetente = QStringLiteral("mdfe@frigorifico.test");
    // Deliberately another address than the one passed to the send call, so the checks can tell
    // which of the two was used.
    s.emailDestinatario = QStringLiteral("outro@cliente.test");
    s.assunto = QStringLiteral("Envio de Manifesto");
    s.tempoLimiteMs = 3000;
    mdfe.enviaEmailXMLMDFe(xml, pdf, QStringLiteral("fiscal@cliente.test"));
    const std::vector<smtpsim::Message> got = sim.messages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].recipients, (std::vector<std::string>{"fiscal@cliente.test"}));
    ASSERT_EQ(got[0].attachments.size(), 2u);
    EXPECT_EQ(got[0].attachments[0].name, "50261247318625000160580010000000831000006139.xml");
    EXPECT_EQ(got[0].attachments[1].name, "50261247318625000160580010000000831000006139.pdf");
    EXPECT_EQ(mdfe.emailSettings().emailDestinatario, QStringLiteral("outro@cliente.test")) << "the settings stay as they were";
}

} // namespace
