#pragma once
// A loopback stand-in for the slip registration service, for the tests and the demo. It binds
// 127.0.0.1 only, over TLS (when given a certificate and key) and/or plain http, both serving
// the same slips. Two environments live under the path prefixes /producao and /homologacao;
// the registration and print-protocol hosts are both served here, so that a base address is
// "127.0.0.1:PORT/homologacao".
//
// Every /api/ request must carry the headers cnpj-sh and token-sh of the account, a 14-digit
// cnpj-cedente and "Authorization: Basic Og==" (basic authorization without user or password),
// else HTTP 401; a POST must be application/json (else 415). Bodies are read as windows-1252.
//
//  POST {env}/api/v1/boletos/lote             [slip]: {"_status":"sucesso","_dados":{"_sucesso":[{"idintegracao":ID,
//                                              "situacao":"SALVO",...}],"_falha":[]}}; scripted: falha_com_id (the id in
//                                              _falha[0]._dados, erros naming a field), falha (no id), http400, http403
//  GET  {env}/api/v1/boletos?IdIntegracao=ID  {"_dados":[{"IdIntegracao":ID,"situacao":S,"motivo":M}]}; unknown: "_dados":[]
//  POST {env}/api/v1/boletos/impressao/lote   {"TipoImpressao":N,"Boletos":[ID]}: {"_dados":{"protocolo":P}}; a slip in
//                                              situation FALHA answers {"_dados":{"situacao":"FALHA",...}}; scripted:
//                                              PROCESSANDO (situation and protocol), sem_dados (no _dados)
//  GET  {env}/api/v1/boletos/impressao/lote/P a PDF holding the bytes 0x81 and 0x8D; scripted: nao_pdf (a text page)
//  POST {env}/api/v1/boletos/descarta/lote    ["ID"]: the slip is discarded; {"_dados":{"_sucesso":[...],"_falha":[]}}
//  /_sim/: POST script (JSON below; "OK" or 400), GET log (JSON; the token masked), GET health, POST echo (the request's
//  headers and body in hexadecimal, for the HTTP client's own tests).
// Texts with accents go as "\u" escapes, as the real service writes them.
//
// A script: {"reset": true, "slips": [{"id": ..., "environment": "homologacao", "situacao": "FALHA", "motivo": ...}],
//            "next": [{"op": "registro"|"consulta"|"impressao"|"download"|"descarte", "reply": <outcome>,
//                      "id": <id to give>, "times": 1, "ms": 500, "text": ...}]}
// Outcomes for any op: refuse (closes the connection unanswered), hang (answers after ms, or when
// released or stopped), garbage (bytes of no JSON), http500, reply (the text as the body).
// "times" -1 keeps the outcome until the next reset (a client may repeat a request whose
// connection closed unanswered, so a refusal meant to be seen is best left on).
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace boletosim {

struct Options {
    int port = 0;        // TLS port (0: any free one); used only with a certificate
    int httpPort = -1;   // plain http port (0: any free one, -1: none)
    std::string certFile, keyFile;
    std::string cnpjSh = "11222333000181";
    std::string tokenSh;  // required
    bool console = false;  // one line per request, the token never shown
};

struct LoggedRequest {
    std::string method, path, query, environment;
    std::vector<std::pair<std::string, std::string>> headers;
    std::string body;  // as sent (bytes)
    std::string text;  // the body read as windows-1252, in UTF-8
    int status = 0;
    bool secure = false;
};

struct Slip {
    std::string id, environment, situacao, motivo, nossoNumero;
    bool descartado = false;
};

class SlipRegistrationSimulator {
public:
    explicit SlipRegistrationSimulator(Options options);
    ~SlipRegistrationSimulator();
    SlipRegistrationSimulator(const SlipRegistrationSimulator&) = delete;
    SlipRegistrationSimulator& operator=(const SlipRegistrationSimulator&) = delete;

    // Throws std::runtime_error when a port cannot be bound, no token is set or neither
    // listener is asked for.
    void start();
    void stop();
    int port() const;      // TLS
    int httpPort() const;  // plain
    // "127.0.0.1:PORT/homologacao" (or /producao) on the TLS port, else the plain one.
    std::string baseAddress(const std::string& environment = "homologacao") const;

    // The script of the header comment; throws std::invalid_argument naming what is wrong.
    void applyScript(const std::string& json);
    void reset();
    void releaseHangs();
    std::vector<LoggedRequest> log() const;
    std::vector<Slip> slips() const;
    // The PDF every download serves.
    static std::string pdf();

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

// The token inside a log text replaced by "***".
std::string maskToken(const std::string& text, const std::string& token);

} // namespace boletosim
