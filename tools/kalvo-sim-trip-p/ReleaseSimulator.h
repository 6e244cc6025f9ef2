#pragma once
// A loopback stand-in for the trip-release provider of layout "P", for the tests and the demo:
// it binds 127.0.0.1 only, over TLS (when given a certificate and key) and/or plain http. Every
// path lives under /api/. A request other than the token must carry the bearer token the token
// request handed out (else 401).
//
//  POST token                    {"operationCode","userCode","uuid"}: {"token": T}; another
//                                account: 401
//  POST carregamento             [{"idRoute": R, "pois": [..]}]: 200 {"message": ..}; a body of
//                                another shape: 400
//  POST rota/R/liberacao         the release request: 202 {"status": "PENDING"} (the route is
//                                then being released)
//  GET  rota/R/liberacao         {"status": S}: "DONE" for a route being released ("releaseStatus"
//                                of the script, "DONE" by default), "NOT_REQUESTED" otherwise
//  POST rota/R/reverter          {"status": "REVERTED"}
//  /_sim/ (no credentials): POST script (JSON below; "OK" or 400), GET log, GET health ("OK").
//
// A script: {"reset": true, "releaseStatus": "DONE",
//            "next": [{"op": <op>, "reply": <outcome>, "status": 200, "text": .., "ms": 500, "times": 1}]}
// Ops: token carregamento liberar consultar reverter. Outcomes: refuse (closes the connection
// unanswered), hang (answers after ms, or when released or stopped), garbage (bytes of no JSON),
// status (that status with the text as body, or an empty JSON object), reply (the text as the
// body with the status, 200 by default). "times" -1 keeps the outcome until the next reset.
#include <memory>
#include <string>
#include <vector>

namespace releasesim {

struct Options {
    int port = 0;        // TLS port (0: any free one); used only with a certificate
    int httpPort = -1;   // plain http port (0: any free one, -1: none)
    std::string certFile, keyFile;
    std::string operationCode = "kalvo";
    std::string user = "kalvo";
    std::string password;  // the account's uuid; required
    bool console = false;  // one line per request, the uuid never shown
};

struct LoggedRequest {
    std::string method, path;
    std::string body;  // the token request's account is not kept
    int status = 0;
    bool secure = false;
    bool bearer = false;
};

class ReleaseSimulator {
public:
    explicit ReleaseSimulator(Options options);
    ~ReleaseSimulator();
    ReleaseSimulator(const ReleaseSimulator&) = delete;
    ReleaseSimulator& operator=(const ReleaseSimulator&) = delete;

    void start();  // throws std::runtime_error when it cannot listen or has no password
    void stop();
    int port() const;
    int httpPort() const;
    // "https://127.0.0.1:PORT/api/" (the plain one when there is no TLS).
    std::string baseAddress() const;

    void applyScript(const std::string& json);  // throws std::invalid_argument
    void reset();
    void releaseHangs();
    std::vector<LoggedRequest> log() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace releasesim
