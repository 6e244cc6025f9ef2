#pragma once
// A loopback stand-in for the trip-monitoring provider of layout "T", for the tests and the
// demo: it binds 127.0.0.1 only, over TLS (when given a certificate and key) and/or plain http,
// both serving the same registry of vehicles, drivers, delivery assistants, carriers and trips.
// Every path lives under /ws_rest/public/api/. A request must carry HTTP basic authorization
// of the account (else 401) and the header X-App-Trafegus with the installation's application
// code (else 403).
//
//  GET  veiculo/PLATE         {"veiculo":[{"codigo":"N","placa":..}]}; unknown: {"veiculo":[]}
//  POST veiculo               {"veiculo":[{"placa","tipo_veiculo"}]}: {"veiculo":[{"codigo_veiculo":"N"}]};
//                             a plate that is not 7 letters and digits or a type not 1-7:
//                             {"error":["..."]}
//  GET  motorista/CPF         {"motorista":[{"codigo":"N"}]}; unknown: {"motorista":[]}
//  POST motorista             {"motorista":[{"cpf_motorista","nome"}]}: {"motorista":[{"codigo_motorista":"N"}]};
//                             a CPF that is not 11 digits: {"error":["..."]}
//  GET  ajudante/CPF          {"ajudante":[{"codigo":"N"}]}; unknown: {"ajudante":[]}
//  POST ajudante              {"ajudante":[{"cpf_ajudante","nome"}]}: {"ajudante":[{"codigo_embarcador":"N"}]}
//  GET  transportador/CNPJ    {"transportador":[{"codigo":"N"}]}; unknown: {"transportador":[]}
//  POST transportador         {"transportador":[{"documento_transportador","tipo_pessoa","nome","razao_social"}]}:
//                             {"transportador":[{"codigo_transportador":"N"}]}; not 14 digits: {"error":["..."]}
//  POST viagem                {"viagem":[trip]}: 201 {"viagem":{"retorno":{"cod_viagem":"N"}}}; a trip without
//                             viag_codigo_externo, veiculos or motoristas: 200 {"mensagem":["..."]}
//  PUT  viagem/N/status       {"status_viagem":{"id_novo_status":1|2}}: 201 {"status":"OK"}; an unknown trip:
//                             404 {"error":["Viagem não encontrada"]}
//  POST login                the account as form fields (username, password) or JSON (userCode, uuid), no
//                             basic authorization: {"token":T,"access_token":T}; a wrong account: 401
//  /_sim/ (no credentials): POST script (JSON below; "OK" or 400), GET log (JSON; the password
//  masked), GET health ("OK").
//
// A script: {"reset": true, "vehicles": [{"placa": .., "codigo": ..}], "drivers": [{"cpf": .., "codigo": ..}],
//            "assistants": [{"cpf": .., "codigo": ..}], "carriers": [{"documento": .., "codigo": ..}],
//            "trips": [{"id": .., "status": ..}],
//            "next": [{"op": <op>, "reply": <outcome>, "status": 200, "text": .., "ms": 500, "times": 1}]}
// Ops: buscarVeiculo enviarVeiculo buscarMotorista enviarMotorista buscarAjudante enviarAjudante
// buscarTransportador enviarTransportador inserirViagem statusViagem login. Outcomes: refuse (closes
// the connection unanswered), hang (answers after ms, or when released or stopped), garbage
// (bytes of no JSON), status (that status with the text as body, or an empty JSON object),
// reply (the text as the body with the status, 200 by default). "times" -1 keeps the outcome
// until the next reset.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace tripsim {

struct Options {
    int port = 0;        // TLS port (0: any free one); used only with a certificate
    int httpPort = -1;   // plain http port (0: any free one, -1: none)
    std::string certFile, keyFile;
    std::string user = "kalvo";
    std::string password;  // required
    std::string appCode = "101";
    bool console = false;  // one line per request, the password never shown
};

struct LoggedRequest {
    std::string method, path;
    std::vector<std::pair<std::string, std::string>> headers;  // Authorization masked
    std::string body;
    int status = 0;
    bool secure = false;
};

struct Trip {
    std::string id, codigoExterno;
    int status = 0;        // 0 inserted, 1 confirmed, 2 cancelled
    std::string document;  // the insertion document as sent
};

class TripSimulator {
public:
    explicit TripSimulator(Options options);
    ~TripSimulator();
    TripSimulator(const TripSimulator&) = delete;
    TripSimulator& operator=(const TripSimulator&) = delete;

    // Throws std::runtime_error when a port cannot be bound, no password is set or neither
    // listener is asked for.
    void start();
    void stop();
    int port() const;      // TLS
    int httpPort() const;  // plain
    // "https://127.0.0.1:PORT/ws_rest/public/api/" (the plain one when there is no TLS).
    std::string baseAddress() const;

    // The script of the header comment; throws std::invalid_argument naming what is wrong.
    void applyScript(const std::string& json);
    void reset();
    void releaseHangs();
    std::vector<LoggedRequest> log() const;
    std::vector<Trip> trips() const;
    // The code the registry holds for a vehicle plate, driver or assistant CPF or carrier CNPJ
    // ("veiculo", "motorista", "ajudante", "transportador"); empty when unknown.
    std::string code(const std::string& kind, const std::string& key) const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace tripsim
