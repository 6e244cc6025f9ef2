// The REST exchange of the integration clients against a loopback server that echoes what it
// got: the set-up that reset clears and the authentication it keeps, bodies on any method, form
// fields in their order, redirects; and the text helpers.
#include <gtest/gtest.h>
#include <thread>
#include <QDateTime>
#include <QRegularExpression>
#include <nlohmann/json.hpp>
#include "platform/net/RestExchange.h"
#include "tests/support/Application.h"
#include "tools/common/LoopbackServer.h"

namespace {

using plat::net::RestExchange;
using Json = nlohmann::json;

// Each test gets its own server on its own thread and port. The destructor stops serving before
// the members go, because destroying a std::thread that is still joinable ends the program.
class RestExchangeTest : public ::testing::Test {
protected:
    RestExchangeTest()
    {
        kalvotest::app();   // the exchange waits in an event loop
        // What the server received comes back as JSON, so the tests check the request as sent and
        // not the client's own state. A header that was not sent shows as an empty string.
        const auto echo = [](const httplib::Request& req, httplib::Response& res) {
            res.set_content(Json{{"method", req.method}, {"path", req.path}, {"body", req.body},
                                 {"type", req.get_header_value("Content-Type")},
                                 {"authorization", req.get_header_value("Authorization")},
                                 {"extra", req.get_header_value("X-Extra")},
                                 {"length", req.get_header_value("Content-Length")}}
                                .dump(),
                            "application/json");
        };
        // The handlers are registered before serving starts, so a request cannot arrive ahead of
        // its route. One handler serves the three methods and reports which one was used.
        server.Get("/echo", echo);
        server.Post("/echo", echo);
        server.Put("/echo", echo);
        server.Get("/volta", [](const httplib::Request&, httplib::Response& res) { res.set_redirect("/echo"); });
        // Port 0 leaves the choice to the system, and the port returned goes into each address
        // built by url().
        port = simcommon::serveOnLoopback(server, 0, thread);
    }
    ~RestExchangeTest() override { simcommon::stopServing(server, thread); }
    QString url(const char* path) const { return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(QLatin1String(path)); }
    // Throws when the reply is not JSON, so a failed exchange stops the test here and not at a
    // later comparison.
    static Json eco(const plat::net::RestResponse& r) { return Json::parse(r.body.toStdString()); }

    httplib::Server server;
    std::thread thread;
    int port = 0;
};

TEST_F(RestExchangeTest, ResetClearsTheRequestAndKeepsTheAuthentication)
{
    RestExchange rest;
    rest.setBasicAuthentication(QStringLiteral("ana"), QStringLiteral("s3"));
    rest.setBaseUrl(url("/echo"));
    rest.setMethod("PUT");
    rest.addHeader("X-Extra", QStringLiteral("um"));
    rest.setBody(QStringLiteral(R"({"a":1})"));
    rest.setTimeout(5000);
    Json j = eco(rest.execute());
    EXPECT_EQ(j["method"], "PUT");
    EXPECT_EQ(j["body"], R"({"a":1})");
    // No content type was set: a body given through setBody is expected to go as JSON by default.
    EXPECT_EQ(j["type"], "application/json");
    EXPECT_EQ(j["extra"], "um");
    // The Base64 text of "ana:s3".
    EXPECT_EQ(j["authorization"], "Basic YW5hOnMz");
    EXPECT_EQ(rest.lastStatus(), 200);

    rest.reset();
    // The 5000 set above must be gone, and the status is back to 0, which stands for no exchange
    // yet.
    EXPECT_EQ(rest.timeout(), 30000);
    EXPECT_EQ(rest.lastStatus(), 0);
    EXPECT_TRUE(rest.lastContent().isEmpty());
    rest.setBaseUrl(url("/echo"));
    // No method is set after the reset, so the GET seen below is the default and not the earlier
    // PUT.
    rest.setBody(QStringLiteral("{}"));
    j = eco(rest.execute());
    EXPECT_EQ(j["method"], "GET");
    EXPECT_EQ(j["length"], "2");  // a GET carries its body (the server reads none of a GET)
    EXPECT_EQ(j["extra"], "");
    EXPECT_EQ(j["authorization"], "Basic YW5hOnMz");

    // The token takes the place of the user and password. The same request is then sent three
    // times in all without a reset, so only the Authorization header may change.
    rest.setBearerToken(QStringLiteral("tok"));
    EXPECT_EQ(eco(rest.execute())["authorization"], "Bearer tok");
    rest.clearAuthentication();
    EXPECT_EQ(eco(rest.execute())["authorization"], "");
}

TEST_F(RestExchangeTest, FormFieldsGoInTheirOrderEncodedAndRedirectsAreFollowed)
{
    RestExchange rest;
    rest.setBaseUrl(url("/echo"));
    rest.setMethod("POST");
    rest.addFormField(QStringLiteral("password"), QStringLiteral("a&b=c ç"));
    rest.addFormField(QStringLiteral("username"), QStringLiteral("ana"));
    rest.addFormField(QStringLiteral("grant_type"), QStringLiteral("password"));
    const Json j = eco(rest.execute());
    // In the value, & becomes %26, = becomes %3D, the space %20 and not +, and ç its two UTF-8
    // bytes. The separators between fields stay bare. The order is not alphabetical, so fields
    // kept in a sorted map would fail here.
    EXPECT_EQ(j["body"], "password=a%26b%3Dc%20%C3%A7&username=ana&grant_type=password");
    EXPECT_EQ(j["type"], "application/x-www-form-urlencoded");

    rest.reset();
    rest.setBaseUrl(url("/volta"));
    // The redirecting path answers only GET, so this also shows that the reset dropped the POST.
    EXPECT_EQ(eco(rest.execute())["path"], "/echo");
}

TEST(RestTexts, PercentEncodesKeysForAnAddress)
{
    EXPECT_EQ(plat::net::percentEncoded(QStringLiteral("ABC1D23")), QStringLiteral("ABC1D23"));
    // Left as they are, the slash, the question mark and the hash would end the path segment or
    // start another part of the address.
    EXPECT_EQ(plat::net::percentEncoded(QStringLiteral("ABC 1/2?x#")), QStringLiteral("ABC%201%2F2%3Fx%23"));
    EXPECT_EQ(plat::net::percentEncoded(QStringLiteral("12.345.678/0001-90")), QStringLiteral("12.345.678%2F0001-90"));
    EXPECT_EQ(plat::net::percentEncoded(QString::fromUtf8("ç")), QStringLiteral("%C3%A7"));
}

TEST(RestTexts, IsoLocalTimeHasMillisecondsAndTheOffset)
{
    // No time zone is given, so this is local time. The offset depends on the machine, hence a
    // pattern for it; the 45 milliseconds must be padded to 045.
    const QDateTime t(QDate(2026, 12, 18), QTime(10, 15, 30, 45));
    const QString texto = plat::net::isoLocalDateTime(t);
    EXPECT_TRUE(QRegularExpression(QStringLiteral(R"(^2026-12-18T10:15:30\.045[+-]\d\d:\d\d$)")).match(texto).hasMatch()) << texto.toStdString();
    EXPECT_EQ(QDateTime::fromString(texto, Qt::ISODateWithMs), t);
    // Equal QDateTimes are equal instants, so this holds in whatever zone the test runs, provided
    // the offset written matches the hour written.
    const QDateTime utc(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC);
    EXPECT_EQ(QDateTime::fromString(plat::net::isoLocalDateTime(utc), Qt::ISODateWithMs), utc);
}

} // namespace
