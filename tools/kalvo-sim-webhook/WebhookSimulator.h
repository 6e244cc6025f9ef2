#pragma once
// A loopback stand-in for the maker's webhook service, for the tests and the demo: it binds
// 127.0.0.1 only, over TLS (when given a certificate and key) and/or plain http. Every path
// under /webhooks/ takes a JSON document with any method; a request must carry HTTP basic
// authorization of the account (else 401 with an empty body). By default the answer is 200
// {"status":"OK","message":"Documento recebido"}; the queued outcomes answer in its place:
//   refuse   closes the connection unanswered
//   hang     answers after ms (or when released or stopped)
//   garbage  200 with bytes of no JSON
//   reply    the text as the body with the status (200 by default), an error status included
// /_sim/ (no credentials): POST script {"reset": true, "next": [{"reply": .., "status": .., "text": ..,
// "ms": ..}]} ("OK" or 400), GET log (JSON; the authorization masked), GET health ("OK").
#include <memory>
#include <string>
#include <vector>
#include "tools/common/ScriptedOutcomes.h"

namespace webhooksim {

struct Options {
    int port = 0;        // TLS port (0: any free one); used only with a certificate
    int httpPort = -1;   // plain http port (0: any free one, -1: none)
    std::string certFile, keyFile;
    std::string user = "kalvo";
    std::string password;  // required
    bool console = false;  // one line per request, never the password
};

using Outcome = simcommon::Outcome;

struct LoggedRequest {
    std::string method, path, body, userAgent;
    bool authorized = false;
    int status = 0;
};

class WebhookSimulator {
public:
    explicit WebhookSimulator(Options options);
    ~WebhookSimulator();
    WebhookSimulator(const WebhookSimulator&) = delete;
    WebhookSimulator& operator=(const WebhookSimulator&) = delete;

    // Throws std::runtime_error when a port cannot be bound, no password is set or neither
    // listener is asked for.
    void start();
    void stop();
    int port() const;
    int httpPort() const;
    // "https://127.0.0.1:PORT/" (the plain one when there is no TLS).
    std::string baseAddress() const;

    void queue(const Outcome& outcome);
    // The script of the header comment; throws std::invalid_argument naming what is wrong.
    void applyScript(const std::string& json);
    void reset();
    void releaseHangs();
    std::vector<LoggedRequest> log() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace webhooksim
