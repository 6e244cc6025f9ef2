// The components' e-mail through the SMTP client to the loopback mail server simulator: the
// message with its attachments, STARTTLS and TLS with a verified server, logins, and every way
// the server can fail, each a clear error without the password.
#include <gtest/gtest.h>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTcpServer>
#include <QTemporaryDir>

#include "platform/edoc/Components.h"
#include "platform/edoc/Mail.h"
#include "platform/net/Smtp.h"
#include "tests/support/Application.h"
#include "tests/support/Printers.h"
#include "tools/kalvo-smtp-sim/SmtpSimulator.h"

using namespace plat::edoc;

namespace {

// The account is created with this password in server(), and settings() logs in with it. The tests
// then search the server log, the progress log and the error texts for the same constant, so all
// of these have to keep using this one value.
const QString kPassword = QStringLiteral("Smtp-Segredo-7731");

// A self-signed server certificate for 127.0.0.1, which is also the CA the client trusts.
struct ServerCertificate {
    QTemporaryDir dir;
    // The paths are built from dir in member initialisers, which run in declaration order, so dir
    // has to stay declared above cert and key.
    QString cert = dir.filePath(QStringLiteral("cert.pem"));
    QString key = dir.filePath(QStringLiteral("key.pem"));
    bool ok = false;
    ServerCertificate()
    {
        QProcess p;
        p.start(QStringLiteral("openssl"),
                {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"), QStringLiteral("rsa:2048"),
                 QStringLiteral("-nodes"), QStringLiteral("-keyout"), key, QStringLiteral("-out"), cert, QStringLiteral("-days"),
                 QStringLiteral("2"), QStringLiteral("-subj"), QStringLiteral("/CN=127.0.0.1"), QStringLiteral("-addext"),
                 QStringLiteral("subjectAltName=IP:127.0.0.1,DNS:localhost")});
        // waitForFinished is false when the program could not be started or ran past 60 seconds,
        // and the exit code is then not looked at. The tests that need TLS assert ok first, so a
        // machine without openssl shows the cause and not a puzzling connection error.
        ok = p.waitForFinished(60000) && p.exitCode() == 0;
    }
};

// The pair is made once per test process, on the first call, and its directory lasts until the
// process ends. Generating an RSA key for each test would slow the suite.
ServerCertificate& certificate()
{
    static ServerCertificate c;
    return c;
}

class Mail : public ::testing::Test {
protected:
    void SetUp() override { kalvotest::app(); }

    // A simulator with the account, on the TLS mode given, started.
    smtpsim::SmtpSimulator& server(smtpsim::Tls tls = smtpsim::Tls::StartTls, bool account = true)
    {
        // Both the certificate and the key are handed over in each TLS mode, so even a plain
        // server triggers the generation on first use.
        smtpsim::Options o;
        o.tls = tls;
        o.certFile = certificate().cert.toStdString();
        o.keyFile = certificate().key.toStdString();
        // Without the account the user and password options keep their defaults, which is what the
        // test without a login uses.
        if (account) {
            o.user = "nfe@frigorifico.test";
            o.password = kPassword.toStdString();
        }
        // Assigning to sim destroys a simulator left from an earlier call, so a reference returned
        // before that is no longer valid.
        sim = std::make_unique<smtpsim::SmtpSimulator>(o);
        sim->start();
        return *sim;
    }

    // Builds a fresh, complete set that matches the default server(). Call server() first: the
    // port is read from sim at this moment, and with no simulator it falls back to 25, where no
    // test server listens.
    EmailSettings settings() const
    {
        EmailSettings s;
        s.servidorSmtp = QStringLiteral("127.0.0.1");
        s.porta = sim ? sim->port() : 25;
        s.emailRemetente = QStringLiteral("nfe@frigorifico.test");
        s.usuario = QStringLiteral("nfe@frigorifico.test");
        s.senha = kPassword;
        // Two addresses in one field, separated by a semicolon and a space; the first test expects
        // them as two recipients without the space.
        s.emailDestinatario = QStringLiteral("compras@cliente.test; fiscal@cliente.test");
        s.cco = QStringLiteral("arquivo@frigorifico.test");
        s.assunto = QStringLiteral("NOTA FISCAL ELETRÔNICA : 4601");
        s.mensagem = QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica");
        // The certificate is self-signed, so the server's own file serves as the CA file. Clearing
        // this field is how the UntrustedServer case makes the verification fail.
        s.arquivoCertificadosCA = certificate().cert;
        s.tempoLimiteMs = 3000;
        return s;
    }

    // Returns the full path. The file is closed, and its content flushed, when f goes out of
    // scope, so the caller can pass the path on at once. The last part of the path is the name
    // expected on the attachment.
    QString write(const QString& name, const QByteArray& content)
    {
        QFile f(dir.filePath(name));
        f.open(QIODevice::WriteOnly);
        f.write(content);
        return f.fileName();
    }

    // Belongs to the fixture object, which GoogleTest creates anew for each test, so files of the
    // same name in two tests don't meet.
    QTemporaryDir dir;
    // Null until server() is called; settings() allows for that, but the tests that read messages
    // or logs need the simulator first.
    std::unique_ptr<smtpsim::SmtpSimulator> sim;
};

// A PDF-like content with bytes that must survive the transfer (NULs, a line with a dot alone).
QByteArray pdfBytes() { return QByteArray("%PDF-1.4\n\0\x01\xff\r\n.\r\nfim\n", 24); }

} // namespace

TEST_F(Mail, NFeMailCarriesThePdfAndTheXmlOverAVerifiedStartTls)
{
    ASSERT_TRUE(certificate().ok) << "openssl is needed";
    server();
    NFeComponent nfe;
    QStringList log;
    nfe.setProgressLog([&](const QString& l) { log << l; });
    // Taken after server() so that it holds the port of the running simulator.
    nfe.emailSettings() = settings();
    const QString pdf = write(QStringLiteral("50260347318625000160550010000046011460100010.pdf"), pdfBytes());
    const QByteArray xml = "<nfeProc><NFe/></nfeProc>\n";
    const QString xmlFile = write(QStringLiteral("50260347318625000160550010000046011460100010.xml"), xml);
    nfe.enviarNotaDestinatarioAnexos(pdf, xmlFile);

    const std::vector<smtpsim::Message> got = sim->messages();
    // An ASSERT and not an EXPECT, because the next line indexes the first message and would read
    // past an empty vector.
    ASSERT_EQ(got.size(), 1u);
    const smtpsim::Message& m = got[0];
    EXPECT_TRUE(m.tls);
    EXPECT_EQ(m.user, "nfe@frigorifico.test");
    EXPECT_EQ(m.from, "nfe@frigorifico.test");
    // These are the envelope recipients: the two addresses of emailDestinatario in their order,
    // then the one of cco. The blind copy has to be here to be delivered, while the check on
    // m.data below wants it absent from the message itself.
    EXPECT_EQ(m.recipients, (std::vector<std::string>{"compras@cliente.test", "fiscal@cliente.test", "arquivo@frigorifico.test"}));
    // Compared after decoding, as the subject has a letter outside ASCII.
    EXPECT_EQ(QString::fromStdString(m.subject), QStringLiteral("NOTA FISCAL ELETRÔNICA : 4601"));
    EXPECT_EQ(QString::fromStdString(m.text), QStringLiteral("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica"));
    ASSERT_EQ(m.attachments.size(), 2u);
    EXPECT_EQ(m.attachments[0].name, "50260347318625000160550010000046011460100010.pdf");
    EXPECT_EQ(m.attachments[0].contentType, "application/pdf");
    // The whole content is compared byte for byte, so a damaged NUL, line ending or lone dot shows
    // up here.
    EXPECT_EQ(QByteArray::fromStdString(m.attachments[0].content), pdfBytes());
    EXPECT_EQ(m.attachments[1].name, "50260347318625000160550010000046011460100010.xml");
    EXPECT_EQ(QByteArray::fromStdString(m.attachments[1].content), xml);
    // The blind copy is no header of the message.
    EXPECT_EQ(m.data.find("arquivo@frigorifico.test"), std::string::npos);
    // Both sides are searched: what the simulator logged of the session, and below it what the
    // component reported as progress.
    for (const std::string& line : sim->log()) EXPECT_EQ(line.find(kPassword.toStdString()), std::string::npos) << line;
    for (const QString& l : log) EXPECT_FALSE(l.contains(kPassword)) << l.toStdString();
}

TEST_F(Mail, CTeMailSendsTheXmlThenThePdfOnAPlainServerWithoutLogin)
{
    server(smtpsim::Tls::None, false);
    CTeComponent cte;
    EmailSettings s = settings();
    // The server has no account here, so user and password are emptied together to send without a
    // login.
    s.usuario.clear();
    s.senha.clear();
    s.assunto = QStringLiteral("Envio de Conhecimento Transporte Eletrônico CT-e: 777");
    cte.emailSettings() = s;
    const QString xml = write(QStringLiteral("cte.xml"), "<cteProc/>");
    const QString pdf = write(QStringLiteral("cte.pdf"), pdfBytes());
    // The XML comes first in this call, whereas the NF-e call takes the PDF first; the attachment
    // order checked below follows the arguments.
    EXPECT_TRUE(cte.enviarConhecimentoTomadorAnexos(xml, pdf));
    const std::vector<smtpsim::Message> got = sim->messages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_FALSE(got[0].tls);
    ASSERT_EQ(got[0].attachments.size(), 2u);
    EXPECT_EQ(got[0].attachments[0].name, "cte.xml");
    EXPECT_EQ(got[0].attachments[1].name, "cte.pdf");
}

TEST_F(Mail, ImplicitTlsFromTheFirstByte)
{
    ASSERT_TRUE(certificate().ok);
    server(smtpsim::Tls::Implicit);
    plat::net::SmtpServer s;
    s.host = QStringLiteral("127.0.0.1");
    s.port = sim->port();
    s.user = QStringLiteral("nfe@frigorifico.test");
    s.password = kPassword;
    s.caFile = certificate().cert;
    // TLS starts with the connection itself, before any SMTP line, and has to match the Implicit
    // mode given to the simulator above.
    s.implicitTls = true;
    s.timeoutMs = 3000;
    plat::net::SmtpClient(s).send(QStringLiteral("nfe@frigorifico.test"), {QStringLiteral("a@b.test")},
                                  mimeMessage(settings(), {}));
    ASSERT_EQ(sim->messages().size(), 1u);
    EXPECT_TRUE(sim->messages()[0].tls);
}

// Every failure: a clear error that names the step, never the password; nothing is taken.
struct FailureCaseMail {
    // Serves twice: as the test's name, so letters and digits without spaces, and as the key the
    // test body compares to pick its change of settings. Renaming WrongPassword, UntrustedServer
    // or ClosedPort in one place alone would drop that change.
    const char* name;
    const char* step;              // "" for none scripted
    // Used together with code only when step is not empty; the cases without a step carry F::Reply
    // and 0 as fillers.
    smtpsim::Failure failure;
    int code;
    const char* expected;          // part of the error's text
    plat::net::SmtpError::Kind kind;
};

// WithParamInterface adds GetParam() without a second Test base, so the helpers of Mail stay
// usable.
class MailFailures : public Mail, public ::testing::WithParamInterface<FailureCaseMail> {};

// Each case runs twice with the same settings: through sendMail, to check the text of the error,
// and then directly through SmtpClient, to check its kind. A scripted failure therefore has to
// hold for both connections.
TEST_P(MailFailures, AreClearErrorsWithoutThePassword)
{
    ASSERT_TRUE(certificate().ok);
    const FailureCaseMail& c = GetParam();
    const std::string name = c.name;
    server();
    EmailSettings s = settings();
    s.tempoLimiteMs = 1000;
    if (name == "WrongPassword") s.senha = QStringLiteral("Outra-Senha-1234");
    if (name == "UntrustedServer") s.arquivoCertificadosCA.clear();
    if (name == "ClosedPort") {
        // Listening on port 0 lets the system pick a free port. Once the probe is closed nobody
        // listens on that number, so connecting to it is refused.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        s.porta = probe.serverPort();
        probe.close();
    }
    if (*c.step) {
        smtpsim::StepFailure f;
        f.failure = c.failure;
        f.code = c.code;
        // Ten seconds against the client's limit of one, so a hanging step ends by the client's
        // timeout and not by the server waking up.
        f.ms = 10000;
        sim->failStep(c.step, f);
    }
    const QString attachment = write(QStringLiteral("a.pdf"), pdfBytes());
    try {
        sendMail(s, {attachment});
        // Reached only if nothing was thrown; without it a mail that went through would pass the
        // test.
        ADD_FAILURE() << "sent";
    } catch (const MailError& e) {
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.contains(QString::fromUtf8(c.expected))) << e.what();
        EXPECT_FALSE(text.contains(s.senha)) << e.what();
        // AUTH LOGIN carries the password in base64, so an error that quoted the exchange could
        // show it in that form too.
        EXPECT_FALSE(text.contains(QString::fromLatin1(s.senha.toUtf8().toBase64()))) << e.what();
    }
    EXPECT_TRUE(sim->messages().empty());
    // The client itself reports the kind of failure.
    plat::net::SmtpServer server;
    // Copied from s, not from settings(), so the changed password, port or CA file of the case
    // applies here as well.
    server.host = s.servidorSmtp;
    server.port = s.porta;
    server.user = s.usuario;
    server.password = s.senha;
    server.caFile = s.arquivoCertificadosCA;
    server.timeoutMs = s.tempoLimiteMs;
    try {
        plat::net::SmtpClient(server).send(s.emailRemetente, {QStringLiteral("x@y.test")}, "Subject: x\r\n\r\nx\r\n");
        ADD_FAILURE() << "sent";
    } catch (const plat::net::SmtpError& e) {
        EXPECT_EQ(int(e.kind()), int(c.kind)) << e.what();
    }
}

using K = plat::net::SmtpError::Kind;
using F = smtpsim::Failure;
INSTANTIATE_TEST_SUITE_P(
    Servidor, MailFailures,
    ::testing::Values(
        FailureCaseMail{"ClosedPort", "", F::Reply, 0, "conexão recusada", K::Refused},
        FailureCaseMail{"RefusedAtConnect", "connect", F::Refuse, 0, "encerrou a conexão", K::Refused},
        FailureCaseMail{"GreetingHangs", "connect", F::Hang, 0, "sem resposta", K::Timeout},
        FailureCaseMail{"GarbageGreeting", "connect", F::Garbage, 0, "resposta inválida", K::Protocol},
        FailureCaseMail{"ServiceUnavailable", "connect", F::Reply, 421, "o servidor recusou a conexão (421", K::Rejected},
        FailureCaseMail{"WrongPassword", "", F::Reply, 0, "usuário ou senha recusados para nfe@frigorifico.test (535", K::Auth},
        FailureCaseMail{"UntrustedServer", "", F::Reply, 0, "a conexão segura falhou", K::Tls},
        FailureCaseMail{"SenderRefused", "mail", F::Reply, 550, "o servidor recusou o remetente nfe@frigorifico.test (550", K::Rejected},
        FailureCaseMail{"RecipientRefused", "rcpt", F::Reply, 550, "o servidor recusou o destinatário compras@cliente.test (550", K::Rejected},
        FailureCaseMail{"MessageRefused", "message", F::Reply, 554, "o servidor recusou a mensagem (554", K::Rejected},
        FailureCaseMail{"LineDroppedAfterTheMessage", "message", F::Drop, 0, "encerrou a conexão (mensagem)", K::Refused}),
    [](const ::testing::TestParamInfo<FailureCaseMail>& i) { return std::string(i.param.name); });

TEST_F(Mail, RefusesHeaderInjectionAndMissingPartsBeforeConnecting)
{
    server();
    // Each case starts from valid settings and spoils one thing. The case without a recipient
    // clears cco too, since a blind copy alone still counts as a recipient.
    struct Case {
        const char* name;
        std::function<void(EmailSettings&)> change;
        QStringList attachments;
        const char* text;
    } cases[] = {
        {"no recipient", [](EmailSettings& s) { s.emailDestinatario.clear(); s.cco.clear(); }, {}, "Nenhum destinatário"},
        {"line break in an address", [](EmailSettings& s) { s.emailDestinatario = QStringLiteral("a@b.test\r\nBcc: x@y.test"); }, {}, "inválido"},
        {"no sender", [](EmailSettings& s) { s.emailRemetente.clear(); }, {}, "remetente"},
        {"missing attachment", [](EmailSettings&) {}, {QStringLiteral("/nao/existe/nota.pdf")}, "nota.pdf"},
        {"no server", [](EmailSettings& s) { s.servidorSmtp.clear(); }, {}, "não informado"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EmailSettings s = settings();
        c.change(s);
        try {
            sendMail(s, c.attachments);
            ADD_FAILURE() << "sent";
        } catch (const MailError& e) {
            EXPECT_TRUE(QString::fromUtf8(e.what()).contains(QString::fromUtf8(c.text))) << e.what();
        }
    }
    // Checked after all the cases: the simulator was running and reachable on the port in s, so an
    // empty log shows that the errors came before any connection.
    EXPECT_TRUE(sim->log().empty());
}
