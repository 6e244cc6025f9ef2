// Secure requests of the HTTP client against a loopback server with certificates made for the
// test: the server's certificate must chain to the trusted authorities (KALVO_CA_FILE or the
// client's own file) and name the host; bodies in a chosen character set; basic authorization
// without user or password; the timeout of each client.
#include <gtest/gtest.h>

#include <memory>
#include <nlohmann/json.hpp>
#include "platform/net/RestClient.h"
#include "tests/support/Environment.h"
#include "tests/support/Support.h"
#include "tests/support/TestTls.h"
#include "tools/kalvo-sim-boleto/SlipRegistrationSimulator.h"

namespace {

using plat::net::HttpClient;
using plat::net::HttpError;
using plat::net::RestClient;
using Kind = plat::net::HttpError::Kind;

// Starts a simulator with the given certificate and hands over its ownership. The tests ask the
// running simulator for its ports, port() for the secure one and httpPort() for the plain one, so
// none is fixed here.
std::unique_ptr<boletosim::SlipRegistrationSimulator> servidor(const std::string& cert, const std::string& key)
{
    boletosim::Options o;
    o.certFile = cert;
    o.keyFile = key;
    o.tokenSh = "token-de-teste";
    o.httpPort = 0;
    auto s = std::make_unique<boletosim::SlipRegistrationSimulator>(o);
    s->start();
    return s;
}

// Every test starts with a fresh simulator whose certificate is the good one. The tests that go
// over https set KALVO_CA_FILE before they make their client.
class HttpTls : public ::testing::Test {
protected:
    void SetUp() override
    {
        kalvotest::app();
        tls = &kalvotest::testTls();
        sim = servidor(tls->certFile, tls->keyFile);
    }
    QString eco(int port, const char* scheme = "https") const
    {
        return QStringLiteral("%1://127.0.0.1:%2/_sim/echo").arg(QLatin1String(scheme)).arg(port);
    }
    // Not owned: it points at the object behind testTls().
    const kalvotest::TestTls* tls = nullptr;
    std::unique_ptr<boletosim::SlipRegistrationSimulator> sim;
    kalvotest::EnvGuard env;
};

TEST_F(HttpTls, ServerOfTheTrustedAuthorityAnswers)
{
    env.set("KALVO_CA_FILE", tls->caFile);
    HttpClient http;
    const QString body = http.postRaw(eco(sim->port()), QStringLiteral("ok"), "text/plain");
    // The body "ok" in hexadecimal, 6F then 6B.
    EXPECT_TRUE(body.contains(QStringLiteral("\"body\":\"6F6B\""))) << body.toStdString();
    // The client's own file stands in for the variable.
    env.set("KALVO_CA_FILE", tls->otherCaFile);
    HttpClient proprio;
    // The variable now names an authority that did not sign the server's certificate, so the
    // request can only succeed if the client's own file wins over it.
    proprio.setCaFile(QString::fromStdString(tls->caFile));
    EXPECT_NO_THROW(proprio.postRaw(eco(sim->port()), QStringLiteral("ok"), "text/plain"));
}

// One way for a certificate to be refused. Each case sets a single flag and leaves the rest in
// order, so a refusal has only one possible cause.
struct CasoRecusa {
    const char* nome;
    bool outraAutoridade;  // trust the other authority
    bool outroNome;        // the server's certificate names another host
    bool semArquivo;       // the system's authorities only
};

class HttpTlsRefusals : public HttpTls, public ::testing::WithParamInterface<CasoRecusa> {};

TEST_P(HttpTlsRefusals, AreTlsErrorsBeforeAnythingIsSent)
{
    const CasoRecusa& c = GetParam();
    // Takes the place of the simulator made in SetUp. The trusted authority stays the right one in
    // this case, so the name alone must cause the refusal.
    if (c.outroNome) sim = servidor(tls->wrongHostCertFile, tls->wrongHostKeyFile);
    // Without the variable the system's authorities decide, and the authority made for the test is
    // not among them.
    if (c.semArquivo) env.set("KALVO_CA_FILE", std::nullopt);
    else env.set("KALVO_CA_FILE", c.outraAutoridade ? tls->otherCaFile : tls->caFile);
    HttpClient http;
    try {
        // The text is a marker, looked for in the error message below.
        http.postRaw(eco(sim->port()), QStringLiteral("segredo"), "text/plain");
        FAIL() << "no error";
    } catch (const HttpError& e) {
        // The kind matters: a refusal reported as a plain connection error would fail here.
        EXPECT_EQ(e.kind(), Kind::Tls) << e.what();
        EXPECT_EQ(std::string(e.what()).find("segredo"), std::string::npos);
    }
    // The simulator logged no request, so the client gave up during the handshake and the body
    // never left it.
    EXPECT_TRUE(sim->log().empty());
}

// The case's name becomes the end of the test's name, so it must be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Casos, HttpTlsRefusals,
                         ::testing::Values(CasoRecusa{"OutraAutoridade", true, false, false},
                                           CasoRecusa{"OutroNome", false, true, false},
                                           CasoRecusa{"SoDoSistema", false, false, true}),
                         [](const ::testing::TestParamInfo<CasoRecusa>& i) { return std::string(i.param.nome); });

TEST_F(HttpTls, UnreadableAuthorityFileIsAClearError)
{
    env.set("KALVO_CA_FILE", std::string("/nao/existe/ca.pem"));
    HttpClient http;
    try {
        http.get(eco(sim->port()));
        FAIL() << "no error";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), Kind::Tls);
        // The message has to give the path, so that a wrong setting can be found from the error
        // alone.
        EXPECT_NE(std::string(e.what()).find("/nao/existe/ca.pem"), std::string::npos);
    }
}

TEST_F(HttpTls, RawBodyGoesInTheChosenCharset)
{
    env.set("KALVO_CA_FILE", tls->caFile);
    RestClient rest;
    // The text holds one character for each situation: one in both Latin sets, quotation marks
    // that windows-1252 has and ISO-8859-1 lacks, and one that neither has.
    const auto r = rest.sendText("POST", eco(sim->port()), QString::fromUtf8("São ‘x’ 日"), "windows-1252");
    const auto j = nlohmann::json::parse(r.body.toStdString());
    // ã is E3, the quotation marks 91 and 92; a character the set lacks becomes "?".
    EXPECT_EQ(j["body"], "53E36F20917892203F");
    // The default type goes out even though sendText was given a plain text and a character set.
    EXPECT_EQ(j["headers"]["Content-Type"], "application/json");
    EXPECT_EQ(plat::net::encodeText(QString::fromUtf8("ção"), "ISO-8859-1"), QByteArray("\xE7\xE3o"));
    // An empty character set name means UTF-8.
    EXPECT_EQ(plat::net::encodeText(QString::fromUtf8("ção"), {}), QString::fromUtf8("ção").toUtf8());
}

TEST_F(HttpTls, BasicAuthorizationCanGoWithoutUserAndPassword)
{
    RestClient rest;
    rest.setBasicAuthorization({}, {});
    auto j = nlohmann::json::parse(rest.sendText("POST", eco(sim->httpPort(), "http"), QStringLiteral("x")).body.toStdString());
    // The Base64 text of a lone colon: empty user, empty password. These requests use the plain
    // port, so no authority file is needed.
    EXPECT_EQ(j["headers"]["Authorization"], "Basic Og==");
    HttpClient http;
    // The third argument asks for the header even with both values empty. The client further down
    // leaves it out, and then no header goes at all.
    http.setBasicAuthentication({}, {}, true);
    j = nlohmann::json::parse(http.postRaw(eco(sim->httpPort(), "http"), QStringLiteral("x")).toStdString());
    EXPECT_EQ(j["headers"]["Authorization"], "Basic Og==");
    HttpClient nenhum;
    nenhum.setBasicAuthentication({}, {});
    j = nlohmann::json::parse(nenhum.postRaw(eco(sim->httpPort(), "http"), QStringLiteral("x")).toStdString());
    EXPECT_FALSE(j["headers"].contains("Authorization"));
}

TEST_F(HttpTls, EachClientHasItsOwnTimeout)
{
    env.set("KALVO_CA_FILE", tls->caFile);
    // The simulator holds back its reply to this operation, so the call below can end only by the
    // client's own timeout.
    sim->applyScript(R"({"next": [{"op": "registro", "reply": "hang", "times": -1}]})");
    RestClient lento, rapido;
    rapido.setTimeout(300);
    // Checked after the other client was set to 300, so a timeout shared between clients would
    // show here.
    EXPECT_EQ(lento.timeout(), 60000);
    try {
        rapido.sendText("POST", QStringLiteral("https://127.0.0.1:%1/homologacao/api/v1/boletos/lote").arg(sim->port()), QStringLiteral("[]"));
        FAIL() << "no error";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), Kind::Timeout);
    }
    // Lets the held request go before the fixture destroys the simulator.
    sim->releaseHangs();
}

} // namespace
