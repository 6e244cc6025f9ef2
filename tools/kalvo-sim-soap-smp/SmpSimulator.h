#pragma once
// A loopback stand-in for the risk-management SOAP 1.1 service (port type ISMP), for the tests
// and the demo: it binds 127.0.0.1 only, over TLS (with a certificate and key) and/or plain
// http, and answers POST /ApisulLog.Integracao.SMP.svc. It checks the request: the SOAPAction
// "<namespace>ISMP/<operation>" (quoted), the operation element and its parameters in the
// service's namespace, the members of the request objects in their data-contract namespaces and
// the integration token; a wrong action, namespace or envelope gets a Fault (HTTP 500), a wrong
// token a reply with TransacaoOk false and the error 401.
//
//  InsereSMP   registers the SMP (number from 123456 on, the script's "ano"); the reply carries
//              the script's "insere" values: transacaoOk, numero, ano, erros, avisos, sucessos
//              (default: one success message), semResultado (no result element)
//  BuscaSMP    the SMP of that number and year with the script's "busca" status (default
//              "Em andamento"); an unknown SMP: TransacaoOk false; semSMP: no SMP member
//  CancelaSMP  SMPCancelada from the script's "cancela" (default true); unknown: TransacaoOk false
//  the other nine operations answer TransacaoOk true with no members of their own.
//  /_sim/ (no credentials): POST script (JSON below; "OK" or 400), GET log, GET health ("OK").
//
// A script: {"reset": true, "token": 480215, "ano": 2026, "smps": [{"numero": .., "ano": ..}],
//            "insere": {..}, "busca": {"transacaoOk": true, "status": "Cancelada", "erros": [..]},
//            "cancela": {"transacaoOk": true, "cancelada": false},
//            "next": [{"op": <operation>, "reply": <outcome>, "status": 200, "text": .., "ms": 500}]}
// Messages are {"codigo": N, "mensagem": T}. Outcomes: fault (the text as the fault string),
// refuse, hang, garbage, status, reply (the text as the body), as the other simulators.
#include <memory>
#include <string>
#include <vector>

namespace smpsim {

struct Options {
    int port = 0;        // TLS port (0: any free one); used only with a certificate
    int httpPort = -1;   // plain http port (0: any free one, -1: none)
    std::string certFile, keyFile;
    std::string serviceNamespace = "http://tempuri.org/";
    std::string dataContractPrefix = "http://schemas.datacontract.org/2004/07/";
    int token = 480215;
    bool console = false;  // one line per request, the token never shown
};

struct LoggedRequest {
    std::string operation, soapAction, body;  // the body with its token
    int status = 0;
    bool secure = false;
};

class SmpSimulator {
public:
    explicit SmpSimulator(Options options);
    ~SmpSimulator();
    SmpSimulator(const SmpSimulator&) = delete;
    SmpSimulator& operator=(const SmpSimulator&) = delete;

    void start();
    void stop();
    int port() const;
    int httpPort() const;
    // "https://127.0.0.1:PORT/ApisulLog.Integracao.SMP.svc" (the plain one without TLS).
    std::string address() const;

    void applyScript(const std::string& json);  // throws std::invalid_argument
    void reset();
    void releaseHangs();
    std::vector<LoggedRequest> log() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace smpsim
