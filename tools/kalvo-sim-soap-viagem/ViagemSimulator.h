#pragma once
// A loopback stand-in for the SOAP 1.1 trip service (SiviraFullWebServiceSoap), for the tests and
// the demo: it binds 127.0.0.1 only, over TLS (with a certificate and key) and/or plain http,
// and answers POST /sivirafull/Service.asmx. It checks the SOAPAction "<namespace>/<operation>"
// (quoted), the operation element, its parameters and every member of the request objects in
// the service's namespace (anything else: a Fault, HTTP 500), and the account (Login and Senha:
// a wrong one gets the Id -2).
//
//  ImportarViagem   Retorno {Id, Mensagem, Identificador}: the script's "importar" id (default
//                   910001 and on) and mensagem; an id of 0 or less is a refusal
//  CancelarViagem   the script's "cancelar" id (default 1) and mensagem
//  the other operations: Id 1.
//  /_sim/ (no credentials): POST script (JSON below; "OK" or 400), GET log, GET health ("OK").
//
// A script: {"reset": true, "importar": {"id": .., "mensagem": ..}, "cancelar": {"id": .., "mensagem": ..},
//            "next": [{"op": <operation>, "reply": <outcome>, "status": 200, "text": .., "ms": 500}]}
// Outcomes: fault (the text as the fault string), refuse, hang, garbage, status, reply.
#include <memory>
#include <string>
#include <vector>

namespace viagemsim {

struct Options {
    int port = 0;        // TLS port (0: any free one); used only with a certificate
    int httpPort = -1;   // plain http port (0: any free one, -1: none)
    std::string certFile, keyFile;
    std::string serviceNamespace = "http://127.0.0.1:47127/sivirafull/Service.asmx";
    std::string user = "kalvo";
    std::string password;  // required
    bool console = false;  // one line per request, the password never shown
};

struct LoggedRequest {
    std::string operation, soapAction, body;  // the body as received
    int status = 0;
    bool secure = false;
};

class ViagemSimulator {
public:
    explicit ViagemSimulator(Options options);
    ~ViagemSimulator();
    ViagemSimulator(const ViagemSimulator&) = delete;
    ViagemSimulator& operator=(const ViagemSimulator&) = delete;

    void start();  // throws std::runtime_error when it cannot listen or has no password
    void stop();
    int port() const;
    int httpPort() const;
    // "https://127.0.0.1:PORT/sivirafull/Service.asmx" (the plain one without TLS).
    std::string address() const;

    void applyScript(const std::string& json);  // throws std::invalid_argument
    void reset();
    void releaseHangs();
    std::vector<LoggedRequest> log() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace viagemsim
