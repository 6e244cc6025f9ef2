/*
 * Plays a trip-monitoring provider on the loopback address, so that a client can register
 * vehicles, people and carriers, insert trips and change their status against it. Apart from
 * login, which has its own handler, a provider request goes from its route to one common handler,
 * which takes a scripted outcome for the operation if there is one, checks the account and
 * application code, and only then reads or changes the registry. The TLS and plain listeners share
 * one state under one mutex, because server threads and the caller's public calls touch it at the
 * same time. Scripts sent over the control route and those passed in directly end in the same
 * parser. The ports and the base address mean something only after a start.
 */
#include "tools/kalvo-sim-trip-t/TripSimulator.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include "tools/common/LoopbackServer.h"
#include "tools/common/ScriptedSimulator.h"

namespace tripsim {

using Json = nlohmann::ordered_json;

namespace {

// Ends in a slash because the route patterns and baseAddress both append to it directly.
const char* const kPrefix = "/ws_rest/public/api/";
// The op names a script may use. They must match the names given to the handlers in route and
// compared in serve, or a scripted outcome would be accepted and then not be found by take.
const char* const kOps[] = {"buscarVeiculo",    "enviarVeiculo",   "buscarMotorista", "enviarMotorista",
                            "buscarAjudante",   "enviarAjudante",  "buscarTransportador",
                            "enviarTransportador", "inserirViagem", "statusViagem", "login"};
const char* const kOutcomes[] = {"refuse", "hang", "garbage", "status", "reply"};

// Demands exactly n characters, all digits, so punctuation is refused: "12345678901" passes for
// 11, while "123.456.789-01" fails both for 11 (wrong length) and for 14 (not all digits). The
// unsigned char parameter matters because isdigit is undefined for negative values.
bool digits(const std::string& s, size_t n)
{
    return s.size() == n && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isdigit(c); });
}

bool plateValid(const std::string& s)
{
    return s.size() == 7 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isalnum(c); });
}

// Decodes until the first character outside the alphabet, which is also how "=" padding ends the
// text. bits counts how many bits beyond a whole byte are waiting, starting at -8. For "TQ==", T
// (19) and Q (16) give val 1232 and bits 4, and 1232 >> 4 is 77, the letter M; the "=" then stops
// the loop.
std::string base64Decode(const std::string& in)
{
    static const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int val = 0, bits = -8;
    for (unsigned char c : in) {
        const auto p = chars.find(char(c));
        if (p == std::string::npos) break;
        val = (val << 6) + int(p);
        bits += 6;
        if (bits >= 0) {
            out.push_back(char((val >> bits) & 0xFF));
            bits -= 8;
        }
    }
    return out;
}

// The member's text whether the body wrote it as a string or a number.
std::string text(const Json& o, const char* name)
{
    // A missing member, a null and a parent that is no object all give an empty string, so callers
    // need only one test. The contains check must come first, since operator[] on a const object
    // requires the key to exist. A number such as 5001 comes back as "5001".
    if (!o.is_object() || !o.contains(name)) return {};
    const Json& v = o[name];
    if (v.is_string()) return v.get<std::string>();
    if (v.is_null()) return {};
    return v.dump();
}

} // namespace

// The state behind the public class, kept at one heap address because the route handlers capture
// this. The mutex m guards the script queue, the log, the registry, the trips, both counters and
// the two hang fields; the servers, threads and ports are set by start and stop without it.
struct TripSimulator::Impl {
    struct Next {
        std::string op, reply, text;
        int status = 200;
        // Used by hang only: a negative value waits without a time limit.
        int ms = -1;
        // How many requests the outcome serves. Only a positive count runs down, so -1 stays in
        // the queue.
        int times = 1;
    };

    explicit Impl(Options o) : options(std::move(o)) {}

    Options options;
    std::unique_ptr<httplib::Server> tls, plain;
    std::thread tlsThread, plainThread;
    int tlsPort = 0, plainPort = 0;
    mutable std::mutex m;
    std::condition_variable hangs;
    bool stopping = false;
    // Raised by releaseHangs. A hanging request remembers the value it began with and goes on once
    // the two differ.
    long hangGeneration = 0;
    std::deque<Next> next;
    std::vector<LoggedRequest> requests;
    // kind -> key -> code
    std::map<std::string, std::map<std::string, std::string>> registry;
    std::vector<Trip> trips;
    // Feeds both registry codes and login tokens, so codes may have gaps: a first vehicle gets
    // 5001, a login then uses up 5002, and the next new driver gets 5003.
    long nextCode = 5001;
    long nextTrip = 900001;

    // Finds the oldest queued outcome for this op and leaves those of other ops in place, so each
    // op has its own order. The caller must hold m. The entry is copied before the erase, which
    // would invalidate the iterator.
    std::optional<Next> take(const std::string& op)
    {
        for (auto it = next.begin(); it != next.end(); ++it) {
            if (it->op != op) continue;
            Next n = *it;
            if (it->times > 0 && --it->times == 0) next.erase(it);
            return n;
        }
        return std::nullopt;
    }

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
        // Runs before the rest of the script is read, so one script can clear the old state and
        // load a new one. The counters are left alone, so numbers already handed out are not
        // generated again, and requests that are hanging keep waiting.
        if (j.value("reset", false)) {
            next.clear();
            requests.clear();
            registry.clear();
            trips.clear();
        }
        // Loads one list into the registry under the given kind. An entry whose key is already
        // there replaces its code, which lets a script pin the code a later lookup returns.
        const auto entities = [&](const char* member, const char* kind, const char* key) {
            if (!j.contains(member)) return;
            if (!j[member].is_array()) throw std::invalid_argument(std::string(member) + " is no list");
            for (const Json& e : j[member]) {
                const std::string k = text(e, key), c = text(e, "codigo");
                if (k.empty() || c.empty()) throw std::invalid_argument(std::string(member) + ": an entry without " + key + " or codigo");
                registry[kind][k] = c;
            }
        };
        entities("vehicles", "veiculo", "placa");
        entities("drivers", "motorista", "cpf");
        entities("assistants", "ajudante", "cpf");
        entities("carriers", "transportador", "documento");
        if (j.contains("trips")) {
            for (const Json& t : j["trips"]) {
                Trip trip;
                trip.id = text(t, "id");
                if (trip.id.empty()) throw std::invalid_argument("trips: an entry without id");
                trip.status = t.value("status", 0);
                trips.push_back(trip);
            }
        }
        if (j.contains("next")) {
            if (!j["next"].is_array()) throw std::invalid_argument("next is no list");
            for (const Json& n : j["next"]) {
                Next e;
                e.op = n.value("op", std::string());
                e.reply = n.value("reply", std::string());
                if (std::find(std::begin(kOps), std::end(kOps), e.op) == std::end(kOps))
                    throw std::invalid_argument("next: unknown op \"" + e.op + "\"");
                if (std::find(std::begin(kOutcomes), std::end(kOutcomes), e.reply) == std::end(kOutcomes))
                    throw std::invalid_argument("next: unknown reply \"" + e.reply + "\"");
                e.text = n.value("text", std::string());
                // Without a status of its own, a "status" outcome answers 400 and the others carry
                // 200.
                e.status = n.value("status", e.reply == "status" ? 400 : 200);
                e.ms = n.value("ms", -1);
                e.times = n.value("times", 1);
                next.push_back(e);
            }
        }
    }

    // Returns the code already held for the key, or assigns the next number, so registering the
    // same plate twice gives the same code. The caller must hold m.
    std::string codeFor(const std::string& kind, const std::string& key)
    {
        auto& k = registry[kind];
        auto it = k.find(key);
        if (it != k.end()) return it->second;
        return k[key] = std::to_string(nextCode++);
    }

    void route(httplib::Server& s, bool secure)
    {
        // The control routes work on the same log and mutex as the provider routes, whichever
        // listener they are reached through.
        simcommon::routeControl(
            s, m, requests,
            [](const LoggedRequest& r) {
                Json h = Json::object();
                for (const auto& [n, v] : r.headers) h[n] = v;
                return Json({{"method", r.method}, {"path", r.path}, {"status", r.status}, {"secure", r.secure},
                             {"headers", h}, {"body", r.body}});
            },
            [this](const std::string& script) { apply(script); });
        const std::string p = kPrefix;
        // Builds a handler bound to its op name. op is captured as a bare pointer, which holds
        // because the callers pass string literals.
        const auto on = [this, secure](const char* op) {
            return [this, secure, op](const httplib::Request& q, httplib::Response& r) { serve(op, q, r, secure); };
        };
        // The pattern is a regular expression, and its group becomes the key that serve reads from
        // matches[1]. The POST routes have no group, so their key is empty.
        s.Get(p + "veiculo/(.*)", on("buscarVeiculo"));
        s.Post(p + "veiculo", on("enviarVeiculo"));
        s.Get(p + "motorista/(.*)", on("buscarMotorista"));
        s.Post(p + "motorista", on("enviarMotorista"));
        s.Get(p + "ajudante/(.*)", on("buscarAjudante"));
        s.Post(p + "ajudante", on("enviarAjudante"));
        s.Get(p + "transportador/(.*)", on("buscarTransportador"));
        s.Post(p + "transportador", on("enviarTransportador"));
        s.Post(p + "viagem", on("inserirViagem"));
        s.Put(p + "viagem/([^/]*)/status", on("statusViagem"));
        // Login bypasses serve because it must work without basic authorization.
        s.Post(p + "login", [this, secure](const httplib::Request& q, httplib::Response& r) { login(q, r, secure); });
    }

    // The bearer token of the providers that use one: the account as form fields (username,
    // password) or as JSON (userCode, uuid); a new token each time.
    void login(const httplib::Request& req, httplib::Response& res, bool secure)
    {
        LoggedRequest entry;
        entry.method = req.method;
        entry.path = req.path;
        entry.secure = secure;
        // A fixed text stands in for the body, which in this request carries the password.
        entry.body = "(account)";
        std::optional<Next> scripted;
        {
            // The lock is released again before the account is read and taken afresh below; m is
            // not recursive, so the two scopes must not overlap.
            std::lock_guard lock(m);
            scripted = take("login");
        }
        std::string user, password;
        if (req.has_param("username")) {
            user = req.get_param_value("username");
            password = req.get_param_value("password");
        } else {
            // A body that does not parse leaves user and password empty. That ends in the 401
            // below, since start refuses an empty account password.
            try {
                const Json j = Json::parse(req.body);
                user = text(j, "userCode");
                password = text(j, "uuid");
            } catch (const std::exception&) {
            }
        }
        std::lock_guard lock(m);
        // A scripted answer wins over the account check here, whereas serve checks the account
        // before it gives one.
        if (scripted && (scripted->reply == "status" || scripted->reply == "reply")) {
            res.status = scripted->status;
            res.set_content(scripted->text.empty() ? std::string("{}") : scripted->text, "application/json");
        } else if (user != options.user || password != options.password) {
            res.status = 401;
            res.set_content(R"({"error":["Usuário ou senha inválidos"]})", "application/json");
        } else {
            const std::string token = "tk" + std::to_string(nextCode++) + "f3a9c1";
            res.set_content(Json{{"token", token}, {"access_token", token}, {"token_type", "bearer"}}.dump(), "application/json");
        }
        entry.status = res.status;
        requests.push_back(entry);
    }

    void serve(const std::string& op, const httplib::Request& req, httplib::Response& res, bool secure)
    {
        LoggedRequest entry;
        entry.method = req.method;
        entry.path = req.path;
        for (const auto& [n, v] : req.headers)
            entry.headers.emplace_back(n, n == "Authorization" || n == "authorization" ? std::string("***") : v);
        entry.body = req.body;
        entry.secure = secure;
        if (options.console) std::cout << req.method << " " << req.path << std::endl;

        std::optional<Next> scripted;
        {
            std::lock_guard lock(m);
            scripted = take(op);
        }
        // Logs the request for the early exits. It locks m itself, so it must not be called while
        // m is held.
        const auto finish = [&] {
            entry.status = res.status;
            std::lock_guard lock(m);
            requests.push_back(entry);
        };
        // Refuse and hang act before the account check, so they also hit requests with wrong
        // credentials.
        if (scripted && scripted->reply == "refuse") {
            finish();
            simcommon::dropConnection(req);
            return;
        }
        if (scripted && scripted->reply == "hang") {
            // Waiting releases m, so other requests, scripts and releaseHangs can proceed
            // meanwhile. The generation is read under the same lock, so a release cannot slip in
            // between the reading and the wait. With ms 500 the wait ends after half a second at
            // the latest, unless it is released sooner.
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
            // The outcome is spent, so the late request now goes through the normal checks and
            // gets a normal answer.
            scripted.reset();
        }

        // The account and the application code.
        const std::string auth = req.get_header_value("Authorization");
        // The prefix test comes first, so substr(6) runs only on a value that has at least those
        // six characters.
        const bool basicOk = auth.rfind("Basic ", 0) == 0 && base64Decode(auth.substr(6)) == options.user + ":" + options.password;
        if (!basicOk) {
            res.status = 401;
            res.set_content(R"({"error":["Usuário ou senha inválidos"]})", "application/json");
            return finish();
        }
        if (req.get_header_value("X-App-Trafegus") != options.appCode) {
            res.status = 403;
            res.set_content(R"({"error":["Aplicação não autorizada"]})", "application/json");
            return finish();
        }
        if (scripted && scripted->reply == "garbage") {
            static const char bytes[] = "\x1f\x8b\x08\x00\xff\xfe<<\x00#@!";
            // The length is passed explicitly because the array contains a zero byte, at which a
            // plain C string would end; the -1 leaves out the terminator.
            res.set_content(std::string(bytes, sizeof bytes - 1), "application/json");
            return finish();
        }
        if (scripted && (scripted->reply == "status" || scripted->reply == "reply")) {
            res.status = scripted->status;
            res.set_content(scripted->text.empty() ? std::string("{}") : scripted->text, "application/json; charset=utf-8");
            return finish();
        }

        Json body;
        if (req.method != "GET") {
            try {
                body = Json::parse(req.body);
            } catch (const std::exception&) {
                res.status = 400;
                res.set_content(R"({"error":["JSON inválido"]})", "application/json");
                return finish();
            }
        }
        // Held to the end of the method, since everything below reads or changes shared state.
        // That is also why the request is logged directly at the end: finish would lock m a second
        // time.
        std::lock_guard lock(m);
        const std::string key = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
        // An unknown key is no error: the answer is the kind with an empty list.
        const auto lookup = [&](const char* kind) {
            Json list = Json::array();
            auto& k = registry[kind];
            auto it = k.find(key);
            if (it != k.end()) list.push_back({{"codigo", it->second}, {"chave", key}});
            res.set_content(Json{{kind, list}}.dump(), "application/json; charset=utf-8");
        };
        // The one entity of a registration body, else null.
        const auto entity = [&](const char* kind) -> Json {
            // Null for any unexpected shape lets text return empty members, so malformed bodies
            // end in the same refusals as invalid values.
            if (!body.is_object() || !body.contains(kind) || !body[kind].is_array() || body[kind].empty()) return nullptr;
            return body[kind][0];
        };
        // Writes only the body and leaves the status alone; a branch that needs an error status
        // sets it before calling this.
        const auto fail = [&](const std::string& why) {
            res.set_content(Json{{"error", Json::array({why})}}.dump(), "application/json; charset=utf-8");
        };
        const auto registered = [&](const char* kind, const std::string& k, const char* member) {
            res.set_content(Json{{kind, Json::array({{{member, codeFor(kind, k)}}})}}.dump(), "application/json; charset=utf-8");
        };
        if (op == "buscarVeiculo") lookup("veiculo");
        else if (op == "buscarMotorista") lookup("motorista");
        else if (op == "buscarAjudante") lookup("ajudante");
        else if (op == "buscarTransportador") lookup("transportador");
        else if (op == "enviarVeiculo") {
            const Json e = entity("veiculo");
            const std::string placa = text(e, "placa"), tipo = text(e, "tipo_veiculo");
            // The plate is checked first, so a body with both values wrong is told only about the
            // plate. The length test on the type guards tipo[0] and turns away "12", while "7" is
            // the last type accepted. No code is used up by a refused vehicle.
            if (!plateValid(placa)) fail("Placa inválida: " + placa);
            else if (tipo.size() != 1 || tipo[0] < '1' || tipo[0] > '7') fail("Tipo de veículo inválido");
            else registered("veiculo", placa, "codigo_veiculo");
        } else if (op == "enviarMotorista") {
            const Json e = entity("motorista");
            const std::string cpf = text(e, "cpf_motorista");
            if (!digits(cpf, 11)) fail("CPF do motorista inválido");
            else registered("motorista", cpf, "codigo_motorista");
        } else if (op == "enviarAjudante") {
            // Assistants have their own map in the registry, so a CPF registered both as driver
            // and as assistant gets two different codes.
            const Json e = entity("ajudante");
            const std::string cpf = text(e, "cpf_ajudante");
            if (!digits(cpf, 11)) fail("CPF do ajudante inválido");
            else registered("ajudante", cpf, "codigo_embarcador");
        } else if (op == "enviarTransportador") {
            const Json e = entity("transportador");
            const std::string cnpj = text(e, "documento_transportador");
            if (!digits(cnpj, 14)) fail("Documento do transportador inválido");
            else registered("transportador", cnpj, "codigo_transportador");
        } else if (op == "inserirViagem") {
            const Json e = entity("viagem");
            // Only the presence of the two lists is checked, not their contents.
            if (text(e, "viag_codigo_externo").empty() || !e.contains("veiculos") || !e.contains("motoristas")) {
                res.set_content(Json{{"mensagem", Json::array({"Viagem sem código externo, veículos ou motoristas"})}}.dump(),
                                "application/json; charset=utf-8");
            } else {
                // Every accepted insertion makes a new trip, even when the external code repeats.
                // The first id is 900001, and the whole request body is kept so that a test can
                // inspect what was sent.
                Trip t;
                t.id = std::to_string(nextTrip++);
                t.codigoExterno = text(e, "viag_codigo_externo");
                t.document = req.body;
                trips.push_back(t);
                res.status = 201;
                res.set_content(Json{{"viagem", {{"retorno", {{"cod_viagem", t.id}}}}}}.dump(), "application/json; charset=utf-8");
            }
        } else if (op == "statusViagem") {
            auto it = std::find_if(trips.begin(), trips.end(), [&](const Trip& t) { return t.id == key; });
            // A missing or misshapen status object gives 0, which is outside the accepted 1 and 2
            // and so ends in the 400 below. An unknown trip is reported first, whatever status was
            // asked for.
            const int novo = body.is_object() && body.contains("status_viagem") && body["status_viagem"].is_object()
                                 ? body["status_viagem"].value("id_novo_status", 0)
                                 : 0;
            if (it == trips.end()) {
                res.status = 404;
                fail("Viagem não encontrada");
            } else if (novo != 1 && novo != 2) {
                res.status = 400;
                fail("Status inválido");
            } else {
                it->status = novo;
                res.status = 201;
                res.set_content(R"({"status":"OK"})", "application/json");
            }
        }
        entry.status = res.status;
        requests.push_back(entry);
    }
};

TripSimulator::TripSimulator(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

TripSimulator::~TripSimulator() { stop(); }

// Checks the settings before any listener is opened. stopping is cleared so that the simulator can
// be started again after a stop; left set, it would make each scripted hang drop its connection at
// once. The routes are added before a server begins to serve, so no early request misses its
// handler.
void TripSimulator::start()
{
    Impl& i = *impl_;
    if (i.options.password.empty()) throw std::runtime_error("no account password for the simulator");
    const bool secure = !i.options.certFile.empty();
    if (!secure && i.options.httpPort < 0) throw std::runtime_error("neither a certificate nor an http port");
    {
        std::lock_guard lock(i.m);
        i.stopping = false;
    }
    if (secure) {
        auto server = std::make_unique<httplib::SSLServer>(i.options.certFile.c_str(), i.options.keyFile.c_str());
        if (!server->is_valid()) throw std::runtime_error("cannot read the certificate or its key");
        i.route(*server, true);
        i.tls = std::move(server);
        i.tlsPort = simcommon::serveOnLoopback(*i.tls, i.options.port, i.tlsThread);
    }
    if (i.options.httpPort >= 0) {
        i.plain = std::make_unique<httplib::Server>();
        i.route(*i.plain, false);
        i.plainPort = simcommon::serveOnLoopback(*i.plain, i.options.httpPort, i.plainThread);
    }
}

// Wakes the hanging handlers before the servers are stopped, since a hang without a time limit
// would otherwise never return. The server pointers are cleared last, so a second call, such as
// the destructor's after an explicit stop, finds nothing left to stop. Registry, trips and log
// survive.
void TripSimulator::stop()
{
    Impl& i = *impl_;
    {
        std::lock_guard lock(i.m);
        i.stopping = true;
        i.hangs.notify_all();
    }
    if (i.tls) simcommon::stopServing(*i.tls, i.tlsThread);
    if (i.plain) simcommon::stopServing(*i.plain, i.plainThread);
    i.tls.reset();
    i.plain.reset();
}

int TripSimulator::port() const { return impl_->tlsPort; }
int TripSimulator::httpPort() const { return impl_->plainPort; }

std::string TripSimulator::baseAddress() const
{
    // TLS is preferred when both listeners run, as its port is then above zero.
    return impl_->tlsPort > 0 ? "https://127.0.0.1:" + std::to_string(impl_->tlsPort) + kPrefix
                              : "http://127.0.0.1:" + std::to_string(impl_->plainPort) + kPrefix;
}

void TripSimulator::applyScript(const std::string& json) { impl_->apply(json); }

void TripSimulator::reset() { impl_->apply(R"({"reset": true})"); }

// Frees the requests that are hanging now, not later ones: those waiting with generation 0 see 1
// and go on, while a request that starts to hang afterwards remembers 1 and waits. The change is
// made under m so that no waiter misses it.
void TripSimulator::releaseHangs()
{
    std::lock_guard lock(impl_->m);
    ++impl_->hangGeneration;
    impl_->hangs.notify_all();
}

// Returns a copy made under the lock, so the caller can read it while requests keep arriving.
std::vector<LoggedRequest> TripSimulator::log() const
{
    std::lock_guard lock(impl_->m);
    return impl_->requests;
}

std::vector<Trip> TripSimulator::trips() const
{
    std::lock_guard lock(impl_->m);
    return impl_->trips;
}

// Uses find instead of operator[], so asking for an unknown kind or key adds nothing to the
// registry and, unlike codeFor, assigns no code.
std::string TripSimulator::code(const std::string& kind, const std::string& key) const
{
    std::lock_guard lock(impl_->m);
    auto k = impl_->registry.find(kind);
    if (k == impl_->registry.end()) return {};
    auto it = k->second.find(key);
    return it == k->second.end() ? std::string() : it->second;
}

} // namespace tripsim
