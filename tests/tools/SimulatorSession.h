#pragma once
// A manager simulator on a free loopback port with a test account, and an HTTP client that
// carries the account's session cookie.
#include <string>
#include <gtest/gtest.h>
#include <QString>
#include "platform/net/HttpClient.h"
#include "tests/support/Application.h"
#include "tools/kalvo-edoc-manager-sim/ManagerSimulator.h"

namespace kalvotest {

inline edocsim::Options simulatorOptions(const std::string& delimiter = "|")
{
    edocsim::Options o;
    o.delimiter = delimiter;
    o.account = {"GRUPO1", "OPERADOR", "S3nh@Secreta"};
    return o;
}

// "Cookie: ManagerAPIWeb=..." for the account (or the values given).
inline QString sessionCookie(const QString& group = "GRUPO1", const QString& user = "OPERADOR",
                             const QString& password = "S3nh@Secreta")
{
    return "Cookie: ManagerAPIWeb=cnpj=12345678000195&grupo=" + group + "&usuario=" + user + "&senha=" + password + ";";
}

// A failure of the simulator with its text and charset.
inline edocsim::PathFailure failure(edocsim::Failure kind, const std::string& text = "Erro simulado",
                                    const std::string& charset = "utf-8")
{
    edocsim::PathFailure f;
    f.failure = kind;
    f.text = text;
    f.charset = charset;
    return f;
}

class SimulatorSession : public ::testing::Test {
protected:
    explicit SimulatorSession(const std::string& delimiter = "|") : sim(simulatorOptions(delimiter))
    {
        app();
        sim.start();
        http.setCustomHeaders(sessionCookie());
    }
    QString url(const QString& path) const { return QString::fromStdString(sim.baseUrl()) + path; }
    QString manager(const QString& path) const { return url("/ManagerAPIWeb/" + path); }

    edocsim::ManagerSimulator sim;
    plat::net::HttpClient http;
};

} // namespace kalvotest
