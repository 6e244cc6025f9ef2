#pragma once
// A loopback stand-in for the route-planning provider of layout "X", for the tests and the demo:
// it binds 127.0.0.1 only, over TLS (when given a certificate and key) and/or plain http. Every
// path lives under /api/. A request other than the token must carry the bearer token the token
// request handed out (else 401). Replies are {"success": true, "data": ..} or
// {"success": false, "message": ..}.
//
//  POST token                      form fields username, password, grant_type=password:
//                                  {"access_token":T,"token_type":"bearer"}; a wrong account: 401
//  POST grupoReferencia            {"nome"}: data = the new group id; no nome: success false
//  GET  estado?sigla=UF&pais=P     data = [{"id","sigla"}] of a known state; unknown: success false
//  GET  cidade?estadoId=N&nome=C   data = [{"id","nome"}] of a known city of that state (name in
//                                  any case); unknown: success false
//  POST pontoReferencia            the client; data = the new point id; no cidadeId or no
//                                  grupoReferenciaId: success false
//  PUT  pontoReferencia/ID         {"success":true,"id":ID}; unknown: 404
//  POST produto                    data = the new product id; no codigo: success false
//  POST pedido                     data = the new order id; no pontoReferenciaId: success false
//  POST pedido/ID/itens            data = the new item id; an unknown order: 404; no produtoId:
//                                  success false
//  POST tipoVeiculo                {"nome"}: data = the new fleet type id
//  GET  transportadora/cnpj/N      {"success":true,"id":ID} of a scripted carrier; unknown: 404
//  POST veiculo                    data = the new vehicle id; no placa or tipoVeiculoId: false
//  PUT  veiculo/ID                 data = ID; unknown: 404
//  GET  viagemFaturada/identificador/N    data = {"id"} of a known trip; unknown: 404
//  POST viagemFaturada             data = the new trip id (known by its identificador from then on)
//  PUT  viagemFaturada/ID/cancelar {"motivoId"}: data = a text; the trip is forgotten; unknown: 404
//  GET  viagemFaturada/ID/entrega/pontoReferencia/P   data = {"id"} of a delivery sent; else 404
//  POST viagemFaturada/ID/entrega  data = the new delivery id; unknown trip: 404; no
//                                  pontoReferenciaId: false
//  POST viagemFaturada/ID/entrega/E/notaFiscal          data = the new invoice id; unknown E: 404
//  POST viagemFaturada/ID/entrega/E/notaFiscal/N/item   data = the new item id; unknown N: 404
//  GET  rota?pDataInicial=A&pDataFinal=B  data = the scripted routes (without "pedidos") whose
//                                  "data" lies in [A, B), and those without "data"
//  GET  rota/ID/pedidos            data = the route's "pedidos"; unknown: 404
//  PUT  roteiro/ID/cancelar, roteiro/ID/pedidos/cancelar   data = a text
//  /_sim/ (no credentials): POST script (JSON below; "OK" or 400), GET log, GET health ("OK").
//
// A script: {"reset": true, "states": [{"sigla": .., "id": ..}],
//            "cities": [{"estadoId": .., "nome": .., "id": ..}],
//            "carriers": [{"cnpj": .., "id": ..}], "trips": [{"identificador": .., "id": ..}],
//            "routes": [{"id": .., "data": ISO, "distanciaAjustadaemMetros": .., "veiculo": {"Placa": ..},
//                        "pedidos": [{"pedido": {"numero": .., "ordemCarregamento": ..}}]}],
//            "next": [{"op": <op>, "reply": <outcome>, "status": 200, "text": .., "ms": 500, "times": 1}]}
// Ops: token grupoReferencia estado cidade pontoReferencia alterarPontoReferencia produto pedido
// itensPedido tipoVeiculo transportadora veiculo alterarVeiculo localizarViagem viagemFaturada
// cancelarViagem localizarEntrega entrega notaFiscal itemNota rotas itensRota cancelarRota
// cancelarPedido. Outcomes: refuse (closes the connection unanswered), hang (answers after ms, or
// when released or stopped), garbage (bytes of no JSON), status (that status with the text as
// body, or an empty JSON object), reply (the text as the body with the status, 200 by
// default). "times" -1 keeps the outcome until the next reset.
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace routesim {

struct Options {
    int port = 0;        // TLS port (0: any free one); used only with a certificate
    int httpPort = -1;   // plain http port (0: any free one, -1: none)
    std::string certFile, keyFile;
    std::string user = "kalvo";
    std::string password;  // required
    bool console = false;  // one line per request, the password never shown
};

struct LoggedRequest {
    std::string method, path;  // the path with its query string
    std::string body;          // the token request's account is not kept
    int status = 0;
    bool secure = false;
    bool bearer = false;       // carried the token handed out
};

class RouteSimulator {
public:
    explicit RouteSimulator(Options options);
    ~RouteSimulator();
    RouteSimulator(const RouteSimulator&) = delete;
    RouteSimulator& operator=(const RouteSimulator&) = delete;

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

} // namespace routesim
