// The HTTP and REST clients against the loopback manager simulator.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <gtest/gtest.h>
#include <QTimer>
#include "platform/net/RestClient.h"
#include "tests/support/Environment.h"
#include "tests/support/Printers.h"
#include "tests/tools/SimulatorSession.h"

using plat::net::HttpClient;
using plat::net::HttpError;
using Kind = plat::net::HttpError::Kind;

namespace {

// The download test stores a document under this key, asks for the same key in the path and then
// looks for its digits in the PDF bytes, so all three uses must stay one string.
const std::string kKey = "35260912345678000195550010000012341000012345";

// Tests send through the client and then read the request back from the simulator's log, so they
// check what the server received and not what the client meant to send.
class HttpClientTest : public kalvotest::SimulatorSession {
protected:
    // Copies the simulator's log into the member and returns its newest entry. The reference holds
    // until the next call of last() or header(), which overwrite that copy. At least one request
    // must have been logged before, since back() needs an entry.
    const edocsim::LoggedRequest& last()
    {
        log = sim.log();
        EXPECT_FALSE(log.empty());
        return log.back();
    }
    // Returns every value sent under the name, in order, so a line sent twice shows as two entries
    // and a missing one as an empty vector. Names are compared without regard to case, as HTTP
    // header names are.
    std::vector<std::string> header(const std::string& name)
    {
        std::vector<std::string> values;
        for (const auto& [n, v] : last().headers)
            if (QString::fromStdString(n).compare(QString::fromStdString(name), Qt::CaseInsensitive) == 0)
                values.push_back(v);
        return values;
    }
    // Kept as a member so that the reference from last() still points at something after it
    // returns.
    std::vector<edocsim::LoggedRequest> log;
};

// --- header lines -----------------------------------------------------------------------------

struct HeaderCase {
    const char* name;
    std::optional<std::string> value;  // nullopt: not sent
};

class HttpClientHeaders : public HttpClientTest, public ::testing::WithParamInterface<HeaderCase> {};

TEST_P(HttpClientHeaders, EachLineGoesOnceAsSet)
{
    // This first text must leave no trace. If the second call added to it, the Cookie case would
    // find two values, or one that still holds OUTRO.
    http.setCustomHeaders(kalvotest::sessionCookie("OUTRO", "OUTRO", "antiga"));
    http.setCustomHeaders(kalvotest::sessionCookie());  // replaces the whole text
    http.get(manager("nfe/status"));
    const auto values = header(GetParam().name);
    if (!GetParam().value) {
        EXPECT_TRUE(values.empty());
        return;
    }
    // Has to be an ASSERT, because values[0] below must not be read from an empty vector.
    ASSERT_EQ(values.size(), 1u);
    EXPECT_EQ(values[0], *GetParam().value);
}

// With no name generator the cases are numbered, so Cookie is case 2. The header names could not
// serve as test names, since the hyphen in Content-Language is not allowed there. The last two
// cases expect the line to be absent.
INSTANTIATE_TEST_SUITE_P(
    Lines, HttpClientHeaders,
    ::testing::Values(HeaderCase{"Accept", "*/*"}, HeaderCase{"Content-Language", "pt-br"},
                      HeaderCase{"Cookie", "ManagerAPIWeb=cnpj=12345678000195&grupo=GRUPO1&usuario=OPERADOR"
                                           "&senha=S3nh@Secreta;"},
                      HeaderCase{"Authorization", std::nullopt}, HeaderCase{"Proxy-Authorization", std::nullopt}));

TEST_F(HttpClientTest, CustomHeaderTextWithoutAColonIsRefused)
{
    // The text has no colon, so it must be refused before the stored headers change. The next
    // check relies on the session cookie being in place already, as this test does not set it.
    EXPECT_THROW(http.setCustomHeaders("Cookie ManagerAPIWeb=x"), std::invalid_argument);
    EXPECT_EQ(http.customHeaders(), kalvotest::sessionCookie());
}

// --- bodies -------------------------------------------------------------------------------------

struct BodyCase {
    // Becomes the suffix of the test name, so it must be unique in the suite and hold only
    // letters, digits and underscores.
    const char* name;
    QStringList lines;
    bool encode;
    // The exact bytes expected on the wire, with non-ASCII text as UTF-8.
    std::string body;
};

class HttpClientFormBodies : public HttpClientTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(HttpClientFormBodies, LinesAreJoinedWithAmpersands)
{
    http.setEncodeFormFields(GetParam().encode);
    http.postForm(url("/_sim/health"), GetParam().lines);
    EXPECT_EQ(last().body, GetParam().body);
    EXPECT_EQ(header("Content-Type"), std::vector<std::string>{"application/x-www-form-urlencoded"});
}

// With encoding off, lines are only joined: the %26 and the bare space in the second case both
// arrive untouched. With it on, the value is escaped but the name and its equals sign are not:
// "Texto=a&b c" becomes Texto=a%26b%20c, so the ampersand no longer looks like a field separator,
// and ã becomes its two UTF-8 bytes, %C3%A3.
INSTANTIATE_TEST_SUITE_P(
    Forms, HttpClientFormBodies,
    ::testing::Values(
        BodyCase{"AsGiven", {"Grupo=GRUPO1", "CNPJ=12345678000195", "arquivo=NumLote%3D1%0D%0A"}, false,
                 "Grupo=GRUPO1&CNPJ=12345678000195&arquivo=NumLote%3D1%0D%0A"},
        BodyCase{"PreEncodedAmpersandStays", {"ChaveNota=1&Justificativa=a%26b c"}, false,
                 "ChaveNota=1&Justificativa=a%26b c"},
        BodyCase{"TypedTextInUtf8", {"Justificativa=Emissão errada"}, false, "Justificativa=Emiss\xc3\xa3o errada"},
        BodyCase{"EncodedWhenAsked", {"Texto=a&b c", "Assunto=ã"}, true, "Texto=a%26b%20c&Assunto=%C3%A3"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HttpClientTest, RawBodyGoesAsItIs)
{
    // The text is already escaped. Encoding it again would turn %3D into %253D, and treating it as
    // form lines could change it too.
    http.postRaw(url("/_sim/health"), "EmailDestinatario%3Da%40b.com%0D%0AChaveNota%3D1");
    EXPECT_EQ(last().body, "EmailDestinatario%3Da%40b.com%0D%0AChaveNota%3D1");
    EXPECT_EQ(last().method, "POST");
}

TEST_F(HttpClientTest, QueryStringGoesAsGiven)
{
    // The first item has no value and must not gain an equals sign. The %26 must stay escaped, or
    // the CNPJ value would end at 1 and a stray item 2 would follow.
    http.get(manager("nfe/modo?GETVENCIMENTOCERTIFICADO&Grupo=GRUPO1&CNPJ=1%262"));
    EXPECT_EQ(last().query, "GETVENCIMENTOCERTIFICADO&Grupo=GRUPO1&CNPJ=1%262");
}

// --- reply character sets -----------------------------------------------------------------------

struct CharsetCase {
    const char* name;
    const char* charset;
};

class HttpClientCharsets : public HttpClientTest, public ::testing::WithParamInterface<CharsetCase> {};

TEST_P(HttpClientCharsets, ReplyIsDecodedInItsCharset)
{
    // The simulator answers this path with the given text in the case's charset. The accented
    // letters make the test tell: ç is one byte in ISO-8859-1 and two in UTF-8, so decoding with
    // the wrong set gives different text.
    sim.failPath("/ManagerAPIWeb/nfe/status",
                 kalvotest::failure(edocsim::Failure::Reply, "Autorização concedida, São João", GetParam().charset));
    EXPECT_EQ(http.get(manager("nfe/status")), QString::fromUtf8("Autorização concedida, São João"));
}

INSTANTIATE_TEST_SUITE_P(Charsets, HttpClientCharsets,
                         ::testing::Values(CharsetCase{"Utf8", "utf-8"}, CharsetCase{"Latin1", "ISO-8859-1"},
                                           CharsetCase{"NoneDeclaredIsUtf8", ""}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- failures -------------------------------------------------------------------------------------

struct FailureCase {
    const char* name;
    std::optional<edocsim::Failure> failure;  // nullopt: the server is gone
    Kind kind;
    // 0 for the kinds where no HTTP status is expected, otherwise the status the server sent.
    int status;
};

class HttpClientFailures : public HttpClientTest, public ::testing::WithParamInterface<FailureCase> {};

// Secrets are planted in the query, the body and the session cookie before the call fails. The
// error text must still name the path, so that a failure can be traced, but repeat none of the
// secrets nor the server's own error text.
TEST_P(HttpClientFailures, RaiseTheirKindWithoutHeadersOrBody)
{
    const QString target = manager("nfe/envia?Consulta=SEGREDO-DA-CONSULTA");
    if (GetParam().failure) {
        sim.failPath("/ManagerAPIWeb/nfe/envia", kalvotest::failure(*GetParam().failure));
    } else {
        sim.stop();
    }
    // Only a hang waits for the timeout; the others must not race it on a busy machine.
    http.setTimeout(GetParam().failure == edocsim::Failure::Hang ? 150 : 20000);
    try {
        http.postForm(target, {"arquivo=SEGREDO-DO-CORPO"});
        // FAIL records the failure and returns from the test, so it does not end up in the catch
        // block below.
        FAIL() << "no error";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), GetParam().kind) << e.what();
        EXPECT_EQ(e.status(), GetParam().status);
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.contains("/ManagerAPIWeb/nfe/envia")) << e.what();
        for (const char* secret : {"S3nh@Secreta", "Cookie", "ManagerAPIWeb=", "SEGREDO-DO-CORPO",
                                   "SEGREDO-DA-CONSULTA", "Content-Language", "Internal Server Error"})
            EXPECT_FALSE(text.contains(QLatin1String(secret))) << e.what();
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, HttpClientFailures,
    ::testing::Values(FailureCase{"ServerGoneIsRefused", std::nullopt, Kind::Refused, 0},
                      FailureCase{"ClosedUnansweredIsRefused", edocsim::Failure::Refuse, Kind::Refused, 0},
                      FailureCase{"HangIsATimeout", edocsim::Failure::Hang, Kind::Timeout, 0},
                      FailureCase{"Http500IsAStatus", edocsim::Failure::Http500, Kind::Status, 500},
                      FailureCase{"CutReplyIsANetworkFailure", edocsim::Failure::Cut, Kind::Network, 0}),
    [](const auto& info) { return std::string(info.param.name); });

// The first get() waits while the Qt event loop runs, so the timer slot runs inside that wait. Its
// first tick tries a second call on the same client and expects Busy. Once the server has logged
// the first request, the slot releases the hang and the outer get() can return.
TEST_F(HttpClientTest, SecondCallDuringASlowReplyIsRefusedWhileTheWindowKeepsTicking)
{
    sim.failPath("/ManagerAPIWeb/nfe/status", kalvotest::failure(edocsim::Failure::Hang));
    int ticks = 0;
    std::optional<Kind> second;
    QTimer timer;
    timer.setInterval(5);
    QObject::connect(&timer, &QTimer::timeout, [&] {
        ++ticks;
        // Only the first tick makes the second call; later ticks just wait for the first request
        // to appear in the log.
        if (!second) {
            try {
                http.get(manager("nfe/modo?getconfig"));
                second = Kind::File;  // answered: wrong
            } catch (const HttpError& e) {
                second = e.kind();
            }
        }
        // The first call can answer only once the server holds it and the timer has run.
        const auto log = sim.log();
        if (!log.empty() && log.back().path == "/ManagerAPIWeb/nfe/status") {
            // Stopped before the release, so no further tick runs once the reply is on its way.
            timer.stop();
            sim.releaseHangs();
        }
    });
    // Must start before the blocking get(), since nothing else in this test runs the event loop.
    timer.start();
    const QString reply = http.get(manager("nfe/status"));
    EXPECT_GE(ticks, 1);
    // An empty optional never equals a value, so this also fails if the second call was never
    // tried.
    EXPECT_EQ(second, Kind::Busy);
    EXPECT_TRUE(reply.startsWith("AMBIENTE=")) << reply.toStdString();
    // The refused call never reached the server.
    for (const auto& r : sim.log()) EXPECT_NE(r.query, "getconfig");
    // And the client takes the next call.
    EXPECT_TRUE(http.get(manager("nfe/modo?getconfig")).contains("ModoOperacao="));
}

// --- downloads ------------------------------------------------------------------------------------

struct DownloadCase {
    const char* name;
    std::optional<edocsim::Failure> failure;
    bool existing;  // a file of that name is there before
};

class HttpClientDownloads : public HttpClientTest, public ::testing::WithParamInterface<DownloadCase> {};

// Checks that a download either leaves the complete file or leaves the folder as it was, with an
// old file of the same name keeping its content when the transfer fails.
TEST_P(HttpClientDownloads, FileIsWholeOrNotThere)
{
    edocsim::Document d;
    d.key = kKey;
    sim.putDocument(d);
    const std::string path = "/_sim/pdf/" + kKey + ".pdf";
    if (GetParam().failure) sim.failPath(path, kalvotest::failure(*GetParam().failure));
    kalvotest::ScratchDir dir;
    const std::string target = dir.file("danfe.pdf");
    // The temporary stream is flushed and closed at the end of this statement, so the old content
    // is on disk before the download starts.
    if (GetParam().existing) std::ofstream(target) << "anterior";
    // Opens the file afresh on each call, in binary so that no byte is changed. A missing file
    // reads as an empty string, which fails the checks that use it.
    const auto read = [&] {
        std::ifstream in(target, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    if (!GetParam().failure) {
        http.downloadToFile(url(QString::fromStdString(path)), QString::fromStdString(target));
        const std::string pdf = read();
        // rfind with position 0 can match only at the start, so this is a prefix test. Together
        // with the %%EOF check below it covers both ends of the file.
        EXPECT_EQ(pdf.rfind("%PDF-", 0), 0u);
        EXPECT_NE(pdf.find(kKey), std::string::npos);
        EXPECT_NE(pdf.find("%%EOF"), std::string::npos);
    } else {
        EXPECT_THROW(http.downloadToFile(url(QString::fromStdString(path)), QString::fromStdString(target)),
                     HttpError);
        if (GetParam().existing) {
            EXPECT_EQ(read(), "anterior");
        } else {
            EXPECT_FALSE(std::filesystem::exists(target));
        }
    }
    // Nothing else is left in the folder.
    const auto entries = std::distance(std::filesystem::directory_iterator(dir.path()), {});
    // One entry is the new or the kept old file. In CutKeepsTheOldFile, for example, a leftover
    // partial file would make the count 2.
    EXPECT_EQ(entries, (GetParam().existing || !GetParam().failure) ? 1 : 0);
    // A download carries no session cookie.
    EXPECT_TRUE(last().cookie.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Downloads, HttpClientDownloads,
    ::testing::Values(DownloadCase{"Whole", std::nullopt, false}, DownloadCase{"WholeReplacesTheOld", std::nullopt, true},
                      DownloadCase{"CutLeavesNoFile", edocsim::Failure::Cut, false},
                      DownloadCase{"CutKeepsTheOldFile", edocsim::Failure::Cut, true},
                      DownloadCase{"Http500LeavesNoFile", edocsim::Failure::Http500, false}),
    [](const auto& info) { return std::string(info.param.name); });

class HttpClientAddresses : public ::testing::TestWithParam<const char*> {};

TEST_P(HttpClientAddresses, OnlyHttpAndHttpsAreTaken)
{
    // This suite does not use the simulator session, so the application is set up here before the
    // client is built.
    kalvotest::app();
    HttpClient http;
    kalvotest::ScratchDir dir;
    // The first pass tries the download and the second a plain get, as both entry points must
    // refuse the address. ADD_FAILURE does not end the test, so the second pass runs even if the
    // first one was wrongly taken.
    for (int call = 0; call < 2; ++call) {
        try {
            if (call == 0) http.downloadToFile(GetParam(), QString::fromStdString(dir.file("x")));
            else http.get(GetParam());
            ADD_FAILURE() << "taken: " << GetParam();
        } catch (const HttpError& e) {
            EXPECT_EQ(e.kind(), Kind::Unsupported) << e.what();
        }
    }
    EXPECT_FALSE(std::filesystem::exists(dir.file("x")));
}

// The third address has a host and port but no scheme, and must be refused like the foreign
// schemes.
INSTANTIATE_TEST_SUITE_P(Schemes, HttpClientAddresses,
                         ::testing::Values("file:///etc/hostname", "ftp://127.0.0.1/x", "127.0.0.1:80/x",
                                           "data:text/plain,abc"));

// --- REST -----------------------------------------------------------------------------------------

TEST_F(HttpClientTest, RestBodyKeepsItsMemberOrder)
{
    plat::net::RestClient rest(url("/_sim"));
    plat::net::Json body;
    body["zeta"] = 1;
    body["alfa"] = "ação";
    body["meio"] = {{"y", true}, {"b", nullptr}};
    rest.post("health", body);
    EXPECT_EQ(last().body, "{\"zeta\":1,\"alfa\":\"a\xc3\xa7\xc3\xa3o\",\"meio\":{\"y\":true,\"b\":null}}");
    EXPECT_EQ(header("Content-Type"), std::vector<std::string>{"application/json"});
    EXPECT_EQ(header("Accept"), std::vector<std::string>{"application/json"});
}

struct AuthCase {
    const char* name;
    bool bearer;
    const char* expected;
};

class RestAuthorization : public HttpClientTest, public ::testing::WithParamInterface<AuthCase> {};

// Basic authorization sends the base64 form of user, colon and password, so the expected text
// changes if either argument does. A bearer token is sent unchanged after its scheme word.
TEST_P(RestAuthorization, LineIsSentAsSet)
{
    plat::net::RestClient rest(url(""));
    if (GetParam().bearer) rest.setBearerToken("eyJ0b2tlbi1kZS10ZXN0ZSJ9");
    else rest.setBasicAuthorization("cliente", "s3gr3do");
    rest.get("/_sim/health");
    EXPECT_EQ(header("Authorization"), std::vector<std::string>{GetParam().expected});
}

INSTANTIATE_TEST_SUITE_P(Schemes, RestAuthorization,
                         ::testing::Values(AuthCase{"Basic", false, "Basic Y2xpZW50ZTpzM2dyM2Rv"},
                                           AuthCase{"Bearer", true, "Bearer eyJ0b2tlbi1kZS10ZXN0ZSJ9"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A 404 or 400 is returned as an ordinary response and not thrown, so the caller can read the
// server's explanation in the body.
TEST_F(HttpClientTest, RestClientErrorStatusComesBackWithItsBody)
{
    plat::net::RestClient rest(url(""));
    const plat::net::RestResponse r = rest.get("/api/v1/titulos/42");
    EXPECT_EQ(r.status, 404);
    EXPECT_TRUE(r.body.contains("/api/v1/titulos/42")) << r.body.toStdString();
    // An array is valid JSON but not the object this path wants, which brings out the 400.
    const plat::net::RestResponse script = rest.post("/_sim/script", plat::net::Json::array());
    EXPECT_EQ(script.status, 400);
    EXPECT_TRUE(script.body.contains("not a JSON object")) << script.body.toStdString();
}

} // namespace
