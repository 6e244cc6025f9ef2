/*
 * Serves a simulated route-planning API over httplib, with its state kept in memory. route() binds
 * each path to an op name, and serve() takes an API request through a fixed sequence: scripted
 * outcome, bearer token, JSON body, then the branch for the op. Later calls depend on ids handed
 * out by earlier ones: first a token, then for example a trip, a delivery under it, an invoice
 * under that and its items. Scripts seed or clear the same containers through apply(), and one
 * mutex guards them because two listeners may be serving at once.
 */
#include "tools/kalvo-sim-trip-x/RouteSimulator.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <thread>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include "tools/common/ScriptedSimulator.h"

namespace routesim {

using Json = nlohmann::ordered_json;

namespace {

const char* const kPrefix = "/api/";
// These names tie three places together: route() binds each to a path, serve() picks its branch by
// the same string, and apply() passes the list to addOutcomes for the "next" entries of a script.
// A new op has to be added in all of them.
const char* const kOps[] = {"token",          "grupoReferencia", "estado",          "cidade",           "pontoReferencia",
                            "alterarPontoReferencia", "produto", "pedido",      "itensPedido",      "tipoVeiculo",
                            "transportadora", "veiculo",         "alterarVeiculo", "localizarViagem",  "viagemFaturada",
                            "cancelarViagem", "localizarEntrega", "entrega",       "notaFiscal",       "itemNota",
                            "rotas",          "itensRota",       "cancelarRota",   "cancelarPedido"};

// Reads a field as text whatever its JSON type, so a script may give an id as 50 or "50" and both
// lead to the same key. An absent field, null, an empty string and an o that is no object all give
// an empty result, which callers treat as missing. 0 and false count as present, because they dump
// to "0" and "false".
std::string text(const Json& o, const char* name)
{
    if (!o.is_object() || !o.contains(name)) return {};
    const Json& v = o[name];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return v.dump();
}

std::string lower(std::string s)
{
    // std::tolower is undefined for negative values other than EOF, hence the unsigned char
    // parameter: where char is signed, bytes above 127 would arrive negative.
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string refused(const std::string& why) { return Json{{"success", false}, {"message", why}}.dump(); }

} // namespace

// The inherited m guards the containers and nextId, which the threads of both listeners reach.
// options is set at construction and read without the lock.
struct RouteSimulator::Impl : simcommon::ScriptedState {

    explicit Impl(Options o) : options(std::move(o)) {}

    Options options;
    std::vector<LoggedRequest> requests;
    std::map<std::string, std::string> states;                       // sigla -> id
    // Pairing the name with the state id keeps equal names in two states apart: {"35", "campinas"}
    // leads to "3509".
    std::map<std::pair<std::string, std::string>, std::string> cities;  // (estadoId, lower name) -> id
    std::set<std::string> tokens, points, orders;
    std::map<std::string, std::string> carriers;  // tax number -> carrier id
    std::set<std::string> vehicles;
    // Keyed by identificador because localizarViagem looks trips up that way; cancelarViagem and
    // entrega get the trip id instead and search the values.
    std::map<std::string, std::string> trips;     // identificador -> trip id
    std::map<std::pair<std::string, std::string>, std::string> deliveries;  // (trip, point) -> delivery id
    // Plain id sets, since an invoice or item request names its parent by id and not by the (trip,
    // point) pair.
    std::set<std::string> deliveryIds, invoiceIds;
    Json routes = Json::array();
    // Not touched by a reset, so an id handed out before one is not handed out again.
    long nextId = 7001;

    // Parsing and the object check come before the lock and before any change, so a text that is
    // no JSON object leaves the state as it was. After that, entries are stored as they are read:
    // when one is refused with an exception, those before it stay, and so does a reset made by the
    // same script.
    void apply(const std::string& script)
    {
        Json j;
        try {
            j = Json::parse(script);
        } catch (const std::exception& e) {
            throw std::invalid_argument(std::string("the script is no JSON: ") + e.what());
        }
        if (!j.is_object()) throw std::invalid_argument("the script is no JSON object");
        std::lock_guard lock(m);
        // Runs before the lists are read, so one script can clear and reseed. tokens is left out
        // on purpose of the sequence: a client's bearer token keeps working across a reset.
        if (j.value("reset", false)) {
            next.clear();
            requests.clear();
            states.clear();
            cities.clear();
            points.clear();
            orders.clear();
            carriers.clear();
            vehicles.clear();
            trips.clear();
            deliveries.clear();
            deliveryIds.clear();
            invoiceIds.clear();
            routes = Json::array();
        }
        for (const Json& e : j.value("carriers", Json::array())) {
            if (text(e, "cnpj").empty() || text(e, "id").empty()) throw std::invalid_argument("carriers: an entry without cnpj or id");
            carriers[text(e, "cnpj")] = text(e, "id");
        }
        for (const Json& e : j.value("trips", Json::array())) {
            if (text(e, "identificador").empty() || text(e, "id").empty())
                throw std::invalid_argument("trips: an entry without identificador or id");
            trips[text(e, "identificador")] = text(e, "id");
        }
        for (const Json& e : j.value("routes", Json::array())) {
            if (!e.is_object() || text(e, "id").empty()) throw std::invalid_argument("routes: an entry without id");
            // Routes are appended in script order, not replaced by id as carriers and trips are: a
            // repeated id is listed twice by rotas, while route(id) finds the first.
            routes.push_back(e);
        }
        for (const Json& e : j.value("states", Json::array())) {
            if (text(e, "sigla").empty() || text(e, "id").empty()) throw std::invalid_argument("states: an entry without sigla or id");
            states[text(e, "sigla")] = text(e, "id");
        }
        for (const Json& e : j.value("cities", Json::array())) {
            if (text(e, "estadoId").empty() || text(e, "nome").empty() || text(e, "id").empty())
                throw std::invalid_argument("cities: an entry without estadoId, nome or id");
            cities[{text(e, "estadoId"), lower(text(e, "nome"))}] = text(e, "id");
        }
        if (j.contains("next")) simcommon::addOutcomes(next, j["next"], kOps, 500);
    }

    // The caller holds m. Tokens and all kinds of records draw on one sequence, "7001", "7002" and
    // so on, so an order id made here never equals a point or vehicle id made here.
    std::string newId() { return std::to_string(nextId++); }

    // Runs once for each listener; secure records which one a request came through. The JSON form
    // of a log entry given to routeControl has no bearer field, which log() does return.
    void route(httplib::Server& s, bool secure)
    {
        simcommon::routeControl(
            s, m, requests,
            [](const LoggedRequest& r) {
                return Json({{"method", r.method}, {"path", r.path}, {"status", r.status}, {"secure", r.secure},
                             {"body", r.body}});
            },
            [this](const std::string& script) { apply(script); });
        const std::string p = kPrefix;
        const auto on = [this, secure](const char* op) {
            // op and secure are copied because the handler outlives this call. op can stay a bare
            // pointer, as the names passed below are string literals.
            return [this, secure, op](const httplib::Request& q, httplib::Response& r) { serve(op, q, r, secure); };
        };
        s.Post(p + "token", on("token"));
        s.Post(p + "grupoReferencia", on("grupoReferencia"));
        s.Get(p + "estado", on("estado"));
        s.Get(p + "cidade", on("cidade"));
        s.Post(p + "pontoReferencia", on("pontoReferencia"));
        s.Put(p + "pontoReferencia/([^/]*)", on("alterarPontoReferencia"));
        s.Post(p + "produto", on("produto"));
        s.Post(p + "pedido", on("pedido"));
        // httplib matches a pattern against the whole path, so "pedido" above does not catch
        // "pedido/7001/itens", and ([^/]*) keeps a captured id within one path segment.
        s.Post(p + "pedido/([^/]*)/itens", on("itensPedido"));
        s.Post(p + "tipoVeiculo", on("tipoVeiculo"));
        s.Get(p + "transportadora/cnpj/([^/]*)", on("transportadora"));
        s.Post(p + "veiculo", on("veiculo"));
        s.Put(p + "veiculo/([^/]*)", on("alterarVeiculo"));
        s.Get(p + "viagemFaturada/identificador/([^/]*)", on("localizarViagem"));
        s.Post(p + "viagemFaturada", on("viagemFaturada"));
        s.Put(p + "viagemFaturada/([^/]*)/cancelar", on("cancelarViagem"));
        s.Get(p + "viagemFaturada/([^/]*)/entrega/pontoReferencia/([^/]*)", on("localizarEntrega"));
        s.Post(p + "viagemFaturada/([^/]*)/entrega", on("entrega"));
        s.Post(p + "viagemFaturada/([^/]*)/entrega/([^/]*)/notaFiscal", on("notaFiscal"));
        s.Post(p + "viagemFaturada/([^/]*)/entrega/([^/]*)/notaFiscal/([^/]*)/item", on("itemNota"));
        s.Get(p + "rota", on("rotas"));
        s.Get(p + "rota/([^/]*)/pedidos", on("itensRota"));
        s.Put(p + "roteiro/([^/]*)/cancelar", on("cancelarRota"));
        s.Put(p + "roteiro/([^/]*)/pedidos/cancelar", on("cancelarPedido"));
    }

    // The route of that id, or null.
    const Json* route(const std::string& id) const
    {
        // The result points into routes, so the caller must hold m for as long as it uses it: a
        // script can append to the array or replace it.
        for (const Json& r : routes)
            if (text(r, "id") == id) return &r;
        return nullptr;
    }

    // Handles one API request on a server thread. The log entry is filled in along the way. Exits
    // that do not hold m push it through finish(), which locks m itself; exits that already hold m
    // push it directly.
    void serve(const std::string& op, const httplib::Request& req, httplib::Response& res, bool secure)
    {
        LoggedRequest entry;
        entry.method = req.method;
        entry.path = req.target;
        // The token form contains the account's password, so a fixed text goes into the log
        // instead.
        entry.body = op == "token" ? std::string("(account)") : req.body;
        entry.secure = secure;
        if (options.console) std::cout << req.method << " " << req.path << std::endl;
        const auto finish = [&] {
            entry.status = res.status;
            std::lock_guard lock(m);
            requests.push_back(entry);
        };
        std::optional<simcommon::ScriptedOutcome> scripted;
        // finish is handed over because serve() logs nothing itself when play() returns false.
        // Otherwise scripted may hold an outcome to be applied after the token check.
        if (!play(op, req, scripted, finish)) return;
        if (op != "token") {
            const std::string auth = req.get_header_value("Authorization");
            std::lock_guard lock(m);
            // rfind from position 0 can match only at the start, which makes it a prefix test; 7
            // is the length of "Bearer ". The rest must be a token that the token branch handed
            // out.
            entry.bearer = auth.rfind("Bearer ", 0) == 0 && tokens.count(auth.substr(7)) > 0;
            if (!entry.bearer) {
                res.status = 401;
                res.set_content(refused("Authorization has been denied for this request."), "application/json");
                entry.status = res.status;
                requests.push_back(entry);
                return;
            }
        }
        // Placed after the token check, so a request without a known token gets 401 rather than
        // the outcome held here. When answerScripted returns false, normal handling goes on.
        if (scripted && simcommon::answerScripted(*scripted, res)) return finish();
        Json body;
        // GET requests and the token form skip parsing, and body stays null. The other ops need
        // valid JSON even where the branch never reads it: a cancel call with an empty body gets
        // 400.
        if (req.method != "GET" && op != "token") {
            try {
                body = Json::parse(req.body);
            } catch (const std::exception&) {
                res.status = 400;
                res.set_content(refused("JSON inválido"), "application/json");
                return finish();
            }
        }
        // Held to the end of the function, so a check and the change based on it are one step for
        // other threads. finish() must not be called from here on.
        std::lock_guard lock(m);
        // matches[0] is the whole path, so captured ids start at 1; key stays empty for a path
        // that captures none.
        const std::string key = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
        const auto ok = [&](const Json& data) { res.set_content(Json{{"success", true}, {"data", data}}.dump(), "application/json"); };
        // Writes the body alone. A missing field is therefore refused by "success": false without
        // an error status being set here, while branches that answer 404 set it themselves first.
        const auto no = [&](const std::string& why) { res.set_content(refused(why), "application/json"); };
        if (op == "token") {
            if (req.get_param_value("username") != options.user || req.get_param_value("password") != options.password
                || req.get_param_value("grant_type") != "password") {
                res.status = 401;
                res.set_content(R"({"error":"invalid_grant"})", "application/json");
            } else {
                const std::string t = "rx" + newId() + "b7e2";
                // Tokens accumulate: an older one stays valid after another login, and expires_in
                // is reported but not enforced.
                tokens.insert(t);
                res.set_content(Json{{"access_token", t}, {"token_type", "bearer"}, {"expires_in", 7199}}.dump(), "application/json");
            }
        } else if (op == "grupoReferencia") {
            if (text(body, "nome").empty()) no("Nome obrigatório");
            else ok(newId());
        } else if (op == "estado") {
            auto it = states.find(req.get_param_value("sigla"));
            // Ids are stored as text but go out as numbers here, 50 rather than "50", so a
            // scripted state id has to be numeric for std::stol.
            if (it == states.end() || req.get_param_value("pais") != "Brasil") no("Estado não encontrado");
            else ok(Json::array({{{"id", std::stol(it->second)}, {"sigla", it->first}}}));
        } else if (op == "cidade") {
            auto it = cities.find({req.get_param_value("estadoId"), lower(req.get_param_value("nome"))});
            // The reply repeats the name as the client wrote it, since the map holds it in lower
            // case only.
            if (it == cities.end()) no("Cidade não encontrada");
            else ok(Json::array({{{"id", std::stol(it->second)}, {"nome", req.get_param_value("nome")}}}));
        } else if (op == "pontoReferencia") {
            if (text(body, "cidadeId").empty() || text(body, "grupoReferenciaId").empty()) no("cidadeId e grupoReferenciaId obrigatórios");
            else {
                const std::string id = newId();
                points.insert(id);
                ok(id);
            }
        } else if (op == "alterarPontoReferencia") {
            if (!points.count(key)) {
                res.status = 404;
                no("Ponto de referência não encontrado");
            } else {
                res.set_content(Json{{"success", true}, {"id", key}}.dump(), "application/json");
            }
        } else if (op == "produto") {
            if (text(body, "codigo").empty()) no("Código obrigatório");
            else ok(newId());
        } else if (op == "pedido") {
            if (text(body, "pontoReferenciaId").empty()) no("pontoReferenciaId obrigatório");
            else {
                const std::string id = newId();
                orders.insert(id);
                ok(id);
            }
        } else if (op == "itensPedido") {
            // The parent is checked before the fields, so an unknown order with no produtoId gets
            // 404.
            if (!orders.count(key)) {
                res.status = 404;
                no("Pedido não encontrado");
            } else if (text(body, "produtoId").empty()) no("produtoId obrigatório");
            else ok(newId());
        } else if (op == "tipoVeiculo") {
            if (text(body, "nome").empty()) no("Nome obrigatório");
            else ok(newId());
        } else if (op == "transportadora") {
            auto it = carriers.find(key);
            if (it == carriers.end()) {
                res.status = 404;
                no("Transportadora não encontrada");
            } else {
                res.set_content(Json{{"success", true}, {"id", it->second}}.dump(), "application/json");
            }
        } else if (op == "veiculo") {
            if (text(body, "placa").empty() || text(body, "tipoVeiculoId").empty()) no("placa e tipoVeiculoId obrigatórios");
            else {
                const std::string id = newId();
                vehicles.insert(id);
                ok(id);
            }
        } else if (op == "alterarVeiculo") {
            if (!vehicles.count(key)) {
                res.status = 404;
                no("Veículo não encontrado");
            } else ok(key);
        } else if (op == "localizarViagem") {
            auto it = trips.find(key);
            if (it == trips.end()) {
                res.status = 404;
                no("Viagem não encontrada");
            } else ok(Json{{"id", it->second}, {"identificador", key}});
        } else if (op == "viagemFaturada") {
            if (text(body, "identificador").empty()) no("identificador obrigatório");
            else {
                const std::string id = newId();
                // An identificador sent again takes the new id, and the old trip id is then
                // unknown to cancelarViagem and entrega.
                trips[text(body, "identificador")] = id;
                ok(id);
            }
        } else if (op == "cancelarViagem") {
            auto it = std::find_if(trips.begin(), trips.end(), [&](const auto& t) { return t.second == key; });
            if (it == trips.end()) {
                res.status = 404;
                no("Viagem não encontrada");
            } else {
                // Drops the trip but not its deliveries: if trip 7001 had delivery 7002,
                // localizarEntrega still finds 7002, while a new entrega under 7001 gets 404.
                trips.erase(it);
                ok("Viagem " + key + " cancelada");
            }
        } else if (op == "localizarEntrega") {
            const std::string point = req.matches.size() > 2 ? std::string(req.matches[2]) : std::string();
            auto it = deliveries.find({key, point});
            if (it == deliveries.end()) {
                res.status = 404;
                no("Entrega não encontrada");
            } else ok(Json{{"id", it->second}});
        } else if (op == "entrega") {
            const bool known = std::any_of(trips.begin(), trips.end(), [&](const auto& t) { return t.second == key; });
            if (!known) {
                res.status = 404;
                no("Viagem não encontrada");
            } else if (text(body, "pontoReferenciaId").empty()) no("pontoReferenciaId obrigatório");
            else {
                const std::string id = newId();
                // A second delivery for the same trip and point replaces the first in the lookup,
                // but both ids stay in deliveryIds and accept invoices.
                deliveries[{key, text(body, "pontoReferenciaId")}] = id;
                deliveryIds.insert(id);
                ok(id);
            }
        } else if (op == "notaFiscal") {
            // The second capture is the delivery; the trip id in the path is not compared with it.
            const std::string delivery = req.matches.size() > 2 ? std::string(req.matches[2]) : std::string();
            if (!deliveryIds.count(delivery)) {
                res.status = 404;
                no("Entrega não encontrada");
            } else if (text(body, "numero").empty()) no("numero obrigatório");
            else {
                const std::string id = newId();
                invoiceIds.insert(id);
                ok(id);
            }
        } else if (op == "itemNota") {
            const std::string invoice = req.matches.size() > 3 ? std::string(req.matches[3]) : std::string();
            if (!invoiceIds.count(invoice)) {
                res.status = 404;
                no("Nota fiscal não encontrada");
            } else if (text(body, "produtoId").empty()) no("produtoId obrigatório");
            else ok(newId());
        } else if (op == "rotas") {
            // The routes of the period asked for; a route without "data" is in every period.
            const std::string from = req.get_param_value("pDataInicial"), to = req.get_param_value("pDataFinal");
            if (from.empty() || to.empty()) {
                res.status = 400;
                no("pDataInicial e pDataFinal obrigatórios");
            } else {
                Json list = Json::array();
                for (const Json& r : routes) {
                    const std::string when = text(r, "data");
                    // Text comparison follows time order as long as the dates share one ISO form.
                    // The end is exclusive: from day 03 to day 05 keeps days 03 and 04.
                    if (!when.empty() && (when < from || when >= to)) continue;
                    // Works on a copy, because itensRota still needs "pedidos" in the stored
                    // route.
                    Json copy = r;
                    copy.erase("pedidos");
                    list.push_back(copy);
                }
                ok(list);
            }
        } else if (op == "itensRota") {
            const Json* r = route(key);
            if (!r) {
                res.status = 404;
                no("Rota não encontrada");
            } else ok(r->value("pedidos", Json::array()));
        } else if (op == "cancelarRota") {
            // Accepts whatever id is given and leaves routes unchanged, so a cancelled route is
            // still listed.
            ok("Roteiro " + key + " cancelado");
        } else if (op == "cancelarPedido") {
            ok("Pedidos do roteiro " + key + " cancelados");
        }
        entry.status = res.status;
        requests.push_back(entry);
    }
};

RouteSimulator::RouteSimulator(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// The handlers keep a pointer to Impl, so serving has to end before impl_ is freed.
RouteSimulator::~RouteSimulator() { stop(); }

void RouteSimulator::start()
{
    Impl& i = *impl_;
    if (i.options.password.empty()) throw std::runtime_error("no account password for the simulator");
    // The callback registers the handlers on each server it is given, with the flag that ends up
    // in LoggedRequest::secure.
    i.startServing(i.options.certFile, i.options.keyFile, i.options.port, i.options.httpPort,
                      [&i](httplib::Server& s, bool secure) { i.route(s, secure); });
}

void RouteSimulator::stop() { impl_->stopServing(); }

int RouteSimulator::port() const { return impl_->listeners.tlsPort(); }
int RouteSimulator::httpPort() const { return impl_->listeners.plainPort(); }
std::string RouteSimulator::baseAddress() const { return impl_->listeners.address(kPrefix); }

void RouteSimulator::applyScript(const std::string& json) { impl_->apply(json); }

void RouteSimulator::reset() { impl_->apply(R"({"reset": true})"); }

void RouteSimulator::releaseHangs() { impl_->releaseHangs(); }

std::vector<LoggedRequest> RouteSimulator::log() const
{
    // The copy is made while the lock is held, so the caller can read it as new requests arrive.
    std::lock_guard lock(impl_->m);
    return impl_->requests;
}

} // namespace routesim
