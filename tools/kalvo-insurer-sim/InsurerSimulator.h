#pragma once
// A loopback stand-in for the cargo-insurance registration SOAP service, for the tests and the
// demo: it binds 127.0.0.1 only and answers POST / (any path) to the remote-procedure/encoded
// operation averbaCTe20 of namespace "urn:ATMWebSvr". It checks the request: the SOAPAction
// header "urn:ATMWebSvr#averbaCTe20" (quoted), a text/xml body declared ISO-8859-1, a SOAP 1.1
// envelope with the operation's four string arguments usuario, senha, codatm, xmlCTe in that order,
// and the account; anything else gets a SOAP Fault (HTTP 500) naming what is wrong.
//
// The return (an xsd:string) is the insurer's XML reply:
//   <RESPOSTA><AVERBADO>|<TESTE>|<ERRO> NUMDOC SERIEDOC FILIALDOC CNPJEMISSOR (from the CT-e key)
//     AVERBADO/TESTE: PROTOCOLO (DATA, HORA, PROTOCOLONUMERO)
//     ERRO: ERRODETALHE (CODIGO, VALORENVIADO, VALORESPERADO, LIMITE, DESCCOMPLETA; with code
//     "001" also PROTOCOLO)
// Outcomes: averbado (default), teste, erro (with its code), both (AVERBADO and TESTE tags),
// missing (<AVERBADO/> text without the element under the root), fault, garbage (no envelope),
// hang (answers after ms or when the simulator stops), reply (a given return text).
#include <memory>
#include <string>
#include <vector>

namespace insurersim {

struct Options {
    int port = 0;
    std::string user, password;
    bool console = false;  // one line per request, never the password
};

enum class Outcome { Averbado, Teste, Erro, Both, Missing, Fault, Garbage, Hang, Reply };

struct Script {
    Outcome outcome = Outcome::Averbado;
    std::string errorCode = "900";
    std::string text;  // reply: the return text; fault: the fault string
    int ms = -1;
};

struct LoggedRequest {
    std::string path, soapAction, contentType, body;
};

class InsurerSimulator {
public:
    explicit InsurerSimulator(Options options);
    ~InsurerSimulator();
    InsurerSimulator(const InsurerSimulator&) = delete;
    InsurerSimulator& operator=(const InsurerSimulator&) = delete;

    void start();
    void stop();
    int port() const;
    std::string endpoint() const;  // "http://127.0.0.1:<port>/ATMWebSvr"

    void script(const Script& s);
    std::vector<LoggedRequest> log() const;

    struct Impl;

private:
    std::unique_ptr<Impl> impl_;
};

} // namespace insurersim
