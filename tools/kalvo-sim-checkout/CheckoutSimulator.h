#pragma once
// A loopback stand-in for the card acquirer's checkout API, for the tests and the demo: it binds
// 127.0.0.1 only, over TLS (when given a certificate and key) and/or plain http.
//   POST /api/public/v2/token        basic authorization of the account: 201 {"access_token": T,
//                                    "token_type": "bearer", "expires_in": S}; else 401
//   any method on /api/public/...    bearer authorization of the last token issued (or of the
//                                    token given in the options), else 401; then the queued
//                                    outcome; with nothing queued, 404 with an empty body, or
//                                    with `answers` the service's own replies by path:
//     POST .../products               201 a new link {"id", "shortUrl", "price" (the body's)}
//     PUT|GET .../products/ID         200 that link; DELETE 204 empty
//     GET .../products/ID/payments    200 {"orders": [one order "ON-ID", payment "Authorized"
//                                    at orderPrice]}
//     GET .../orders/N                200 {"cart": {"items": [{"unitPrice": orderPrice}]},
//                                    "payment": {"createdDate", "finishedDate" (now, UTC),
//                                    "status": "AUTHORIZED", "authorizationCode", "brand"}}
//     PUT .../orders/N/capture[?amount=C]  200 {"status": captureStatus}
//     PUT .../orders/N/void[?amount=C]     200 {"status": voidStatus}
// Outcomes: refuse (closes the connection unanswered), hang (answers after ms, or when
// released or stopped), garbage (200, bytes of no JSON), reply (the text with the status).
// /_sim/ (no credentials): POST script {"reset": true, "next": [{"reply", "status", "text", "ms"}]},
// GET log (JSON; authorization masked), GET health ("OK").
#include <memory>
#include <string>
#include <vector>
#include "tools/common/ScriptedOutcomes.h"

namespace checkoutsim {

struct Options {
    int port = 0;
    int httpPort = -1;
    std::string certFile, keyFile;
    std::string clientId = "kalvo";
    std::string clientSecret;  // required
    std::string token;         // accepted besides the issued ones (empty: none)
    int expiresIn = 1200;
    bool answers = false;
    std::string orderPrice = "1000000";  // cents
    int captureStatus = 2;
    int voidStatus = 5;
    bool console = false;
};

using Outcome = simcommon::Outcome;

struct LoggedRequest {
    std::string method, path, query, body;
    std::string target;          // the request line's path and query as sent (not decoded)
    std::string authorization;  // "basic", "bearer" or "none"; never the secret
    bool authorized = false;
    int status = 0;
};

class CheckoutSimulator {
public:
    explicit CheckoutSimulator(Options options);
    ~CheckoutSimulator();
    CheckoutSimulator(const CheckoutSimulator&) = delete;
    CheckoutSimulator& operator=(const CheckoutSimulator&) = delete;

    void start();
    void stop();
    int port() const;
    int httpPort() const;
    // "https://127.0.0.1:PORT/api/public" (the plain one when there is no TLS).
    std::string baseAddress() const;

    void queue(const Outcome& outcome);
    void applyScript(const std::string& json);
    void reset();
    void releaseHangs();
    std::vector<LoggedRequest> log() const;
    int tokensIssued() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace checkoutsim
