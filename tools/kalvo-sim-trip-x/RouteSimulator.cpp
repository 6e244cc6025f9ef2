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
const char* const kOps[] = {"token",   "grupoReferencia", "estado", "cidade",     "pontoReferencia",
                            "alterarPontoReferencia", "produto", "pedido", "itensPedido"};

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
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

std::string refused(const std::string& why) { return Json{{"success", false}, {"message", why}}.dump(); }

} // namespace

struct RouteSimulator::Impl {
    using Next = simcommon::ScriptedOutcome;

    explicit Impl(Options o) : options(std::move(o)) {}

    Options options;
    simcommon::Listeners listeners;
    mutable std::mutex m;
    std::condition_variable hangs;
    bool stopping = false;
    long hangGeneration = 0;
    std::deque<Next> next;
    std::vector<LoggedRequest> requests;
    std::map<std::string, std::string> states;                       // sigla -> id
    std::map<std::pair<std::string, std::string>, std::string> cities;  // (estadoId, lower name) -> id
    std::set<std::string> tokens, points, orders;
    long nextId = 7001;

    std::optional<Next> take(const std::string& op) { return simcommon::takeOutcome(next, op); }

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
        if (j.value("reset", false)) {
            next.clear();
            requests.clear();
            states.clear();
            cities.clear();
            points.clear();
            orders.clear();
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

    std::string newId() { return std::to_string(nextId++); }

    void route(httplib::Server& s, bool secure)
    {
        s.set_keep_alive_max_count(1);
        s.Get("/_sim/health", [](const httplib::Request&, httplib::Response& res) { res.set_content("OK", "text/plain"); });
        s.Get("/_sim/log", [this](const httplib::Request&, httplib::Response& res) {
            Json all = Json::array();
            std::lock_guard lock(m);
            for (const LoggedRequest& r : requests)
                all.push_back({{"method", r.method}, {"path", r.path}, {"status", r.status}, {"secure", r.secure}, {"body", r.body}});
            res.set_content(all.dump(), "application/json");
        });
        s.Post("/_sim/script", [this](const httplib::Request& req, httplib::Response& res) {
            try {
                apply(req.body);
                res.set_content("OK", "text/plain");
            } catch (const std::exception& e) {
                res.status = 400;
                res.set_content(e.what(), "text/plain");
            }
        });
        const std::string p = kPrefix;
        const auto on = [this, secure](const char* op) {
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
        s.Post(p + "pedido/([^/]*)/itens", on("itensPedido"));
    }

    void serve(const std::string& op, const httplib::Request& req, httplib::Response& res, bool secure)
    {
        LoggedRequest entry;
        entry.method = req.method;
        entry.path = req.target;
        entry.body = op == "token" ? std::string("(account)") : req.body;
        entry.secure = secure;
        if (options.console) std::cout << req.method << " " << req.path << std::endl;
        std::optional<Next> scripted;
        {
            std::lock_guard lock(m);
            scripted = take(op);
        }
        const auto finish = [&] {
            entry.status = res.status;
            std::lock_guard lock(m);
            requests.push_back(entry);
        };
        if (scripted && scripted->reply == "refuse") {
            finish();
            simcommon::dropConnection(req);
            return;
        }
        if (scripted && scripted->reply == "hang") {
            std::unique_lock lock(m);
            const long generation = hangGeneration;
            const auto released = [&] { return stopping || hangGeneration != generation; };
            if (scripted->ms < 0) hangs.wait(lock, released);
            else hangs.wait_for(lock, std::chrono::milliseconds(scripted->ms), released);
            if (stopping) {
                lock.unlock();
                simcommon::dropConnection(req);
                return;
            }
            scripted.reset();
        }
        if (op != "token") {
            const std::string auth = req.get_header_value("Authorization");
            std::lock_guard lock(m);
            entry.bearer = auth.rfind("Bearer ", 0) == 0 && tokens.count(auth.substr(7)) > 0;
            if (!entry.bearer) {
                res.status = 401;
                res.set_content(refused("Authorization has been denied for this request."), "application/json");
                entry.status = res.status;
                requests.push_back(entry);
                return;
            }
        }
        if (scripted && scripted->reply == "garbage") {
            static const char bytes[] = "\x1f\x8b\x08\x00\xff\xfe<<\x00#@!";
            res.set_content(std::string(bytes, sizeof bytes - 1), "application/json");
            return finish();
        }
        if (scripted && (scripted->reply == "status" || scripted->reply == "reply")) {
            res.status = scripted->status;
            res.set_content(scripted->text.empty() ? std::string("{}") : scripted->text, "application/json; charset=utf-8");
            return finish();
        }
        Json body;
        if (req.method != "GET" && op != "token") {
            try {
                body = Json::parse(req.body);
            } catch (const std::exception&) {
                res.status = 400;
                res.set_content(refused("JSON inválido"), "application/json");
                return finish();
            }
        }
        std::lock_guard lock(m);
        const std::string key = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
        const auto ok = [&](const Json& data) { res.set_content(Json{{"success", true}, {"data", data}}.dump(), "application/json"); };
        const auto no = [&](const std::string& why) { res.set_content(refused(why), "application/json"); };
        if (op == "token") {
            if (req.get_param_value("username") != options.user || req.get_param_value("password") != options.password
                || req.get_param_value("grant_type") != "password") {
                res.status = 401;
                res.set_content(R"({"error":"invalid_grant"})", "application/json");
            } else {
                const std::string t = "rx" + newId() + "b7e2";
                tokens.insert(t);
                res.set_content(Json{{"access_token", t}, {"token_type", "bearer"}, {"expires_in", 7199}}.dump(), "application/json");
            }
        } else if (op == "grupoReferencia") {
            if (text(body, "nome").empty()) no("Nome obrigatório");
            else ok(newId());
        } else if (op == "estado") {
            auto it = states.find(req.get_param_value("sigla"));
            if (it == states.end() || req.get_param_value("pais") != "Brasil") no("Estado não encontrado");
            else ok(Json::array({{{"id", std::stol(it->second)}, {"sigla", it->first}}}));
        } else if (op == "cidade") {
            auto it = cities.find({req.get_param_value("estadoId"), lower(req.get_param_value("nome"))});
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
            if (!orders.count(key)) {
                res.status = 404;
                no("Pedido não encontrado");
            } else if (text(body, "produtoId").empty()) no("produtoId obrigatório");
            else ok(newId());
        }
        entry.status = res.status;
        requests.push_back(entry);
    }
};

RouteSimulator::RouteSimulator(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

RouteSimulator::~RouteSimulator() { stop(); }

void RouteSimulator::start()
{
    Impl& i = *impl_;
    if (i.options.password.empty()) throw std::runtime_error("no account password for the simulator");
    {
        std::lock_guard lock(i.m);
        i.stopping = false;
    }
    i.listeners.start(i.options.certFile, i.options.keyFile, i.options.port, i.options.httpPort,
                      [&i](httplib::Server& s, bool secure) { i.route(s, secure); });
}

void RouteSimulator::stop()
{
    Impl& i = *impl_;
    {
        std::lock_guard lock(i.m);
        i.stopping = true;
        i.hangs.notify_all();
    }
    i.listeners.stop();
}

int RouteSimulator::port() const { return impl_->listeners.tlsPort(); }
int RouteSimulator::httpPort() const { return impl_->listeners.plainPort(); }
std::string RouteSimulator::baseAddress() const { return impl_->listeners.address(kPrefix); }

void RouteSimulator::applyScript(const std::string& json) { impl_->apply(json); }

void RouteSimulator::reset() { impl_->apply(R"({"reset": true})"); }

void RouteSimulator::releaseHangs()
{
    std::lock_guard lock(impl_->m);
    ++impl_->hangGeneration;
    impl_->hangs.notify_all();
}

std::vector<LoggedRequest> RouteSimulator::log() const
{
    std::lock_guard lock(impl_->m);
    return impl_->requests;
}

} // namespace routesim
