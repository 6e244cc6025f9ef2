/*
 * Plays a JSON service that issues tokens, accepts loads and tracks which routes have been
 * released. Each route registered in Impl::route binds an operation name to Impl::serve, which
 * handles scripted outcomes, the bearer token and the JSON body in that order before it picks the
 * reply. A client first posts its account to get a token and sends that token with the other
 * operations. Tokens, released routes and the request log are shared between requests under the
 * lock on m. The public class forwards to Impl, and start refuses an empty password.
 */
#include "tools/kalvo-sim-trip-p/ReleaseSimulator.h"

#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <set>
#include <stdexcept>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include "tools/common/ScriptedSimulator.h"

namespace releasesim {

using Json = nlohmann::ordered_json;

namespace {

const char* const kPrefix = "/api/";
// Operation names as scripts use them, not URL segments: POST on "liberacao" is "liberar" and GET
// on the same path is "consultar".
const char* const kOps[] = {"token", "carregamento", "liberar", "consultar", "reverter"};

// Gives an empty string for a missing member, a null or an o that is no object, so callers need no
// checks first. Other values come back as their JSON text: the number 12 becomes "12".
std::string text(const Json& o, const char* name)
{
    if (!o.is_object() || !o.contains(name)) return {};
    const Json& v = o[name];
    return v.is_string() ? v.get<std::string>() : v.is_null() ? std::string() : v.dump();
}

} // namespace

struct ReleaseSimulator::Impl : simcommon::ScriptedState {
    explicit Impl(Options o) : options(std::move(o)) {}

    Options options;
    std::vector<LoggedRequest> requests;
    // tokens holds the issued bearer tokens, releasing the route keys that were released and not
    // reverted since.
    std::set<std::string> tokens, releasing;
    // One status for all released routes; changing it by script also changes the answer for routes
    // released earlier.
    std::string releaseStatus = "DONE";
    long nextId = 5001;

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
        // Reset keeps tokens and nextId, so a token issued before it still works and later tokens
        // do not repeat earlier ones.
        if (j.value("reset", false)) {
            next.clear();
            requests.clear();
            releasing.clear();
            releaseStatus = "DONE";
        }
        if (j.contains("releaseStatus")) releaseStatus = text(j, "releaseStatus");
        if (j.contains("next")) simcommon::addOutcomes(next, j["next"], kOps, 500);
    }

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
        // Builds the handler for one operation. It keeps only the pointer op, which is enough
        // because the arguments are string literals.
        const auto on = [this, secure](const char* op) {
            return [this, secure, op](const httplib::Request& q, httplib::Response& r) { serve(op, q, r, secure); };
        };
        s.Post(p + "token", on("token"));
        s.Post(p + "carregamento", on("carregamento"));
        s.Post(p + "rota/([^/]*)/liberacao", on("liberar"));
        s.Get(p + "rota/([^/]*)/liberacao", on("consultar"));
        s.Post(p + "rota/([^/]*)/reverter", on("reverter"));
    }

    void serve(const std::string& op, const httplib::Request& req, httplib::Response& res, bool secure)
    {
        LoggedRequest entry;
        entry.method = req.method;
        entry.path = req.target;
        // The token request carries the account's password and the log route returns bodies, so a
        // placeholder is stored instead.
        entry.body = op == "token" ? std::string("(account)") : req.body;
        entry.secure = secure;
        if (options.console) std::cout << req.method << " " << req.path << std::endl;
        // Locks m itself, so call it only where m is not held; the branches under a lock set the
        // status and push the entry themselves.
        const auto finish = [&] {
            entry.status = res.status;
            std::lock_guard lock(m);
            requests.push_back(entry);
        };
        std::optional<simcommon::ScriptedOutcome> scripted;
        if (!play(op, req, scripted, finish)) return;
        if (op != "token") {
            const std::string auth = req.get_header_value("Authorization");
            std::lock_guard lock(m);
            // The prefix must stand at position 0, and 7 is its length with the space: "Bearer
            // abc" looks up "abc". The lock covers this block only, so finish can be called after
            // it.
            entry.bearer = auth.rfind("Bearer ", 0) == 0 && tokens.count(auth.substr(7)) > 0;
            if (!entry.bearer) {
                res.status = 401;
                res.set_content(R"({"message":"Unauthorized"})", "application/json");
                entry.status = res.status;
                requests.push_back(entry);
                return;
            }
        }
        // An outcome handed back by play is answered only after the bearer check, so a request
        // with an unknown token gets the 401 instead.
        if (scripted && simcommon::answerScripted(*scripted, res)) return finish();
        Json body;
        // Every POST needs a JSON body, even those whose content is not used: releasing a route
        // with an empty body gets 400, with {} it passes. For GET, body stays null.
        if (req.method != "GET") {
            try {
                body = Json::parse(req.body);
            } catch (const std::exception&) {
                res.status = 400;
                res.set_content(R"({"message":"JSON inválido"})", "application/json");
                return finish();
            }
        }
        std::lock_guard lock(m);
        // matches[0] is the whole path and matches[1] the route key; paths without a group leave
        // the key empty.
        const std::string key = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
        if (op == "token") {
            // A body that is no object yields empty strings, which cannot match because start
            // requires a password.
            if (text(body, "operationCode") != options.operationCode || text(body, "userCode") != options.user
                || text(body, "uuid") != options.password) {
                res.status = 401;
                res.set_content(R"({"message":"Invalid credentials"})", "application/json");
            } else {
                const std::string t = "pf" + std::to_string(nextId++) + "c41a";
                tokens.insert(t);
                res.set_content(Json{{"token", t}}.dump(), "application/json");
            }
        } else if (op == "carregamento") {
            // The order matters: body[0] is read only once the array is known to be non-empty, and
            // a first element that is no object stops at the empty idRoute. Later elements are not
            // checked, and an empty pois array passes.
            const bool shaped = body.is_array() && !body.empty() && !text(body[0], "idRoute").empty() && body[0].contains("pois")
                                && body[0]["pois"].is_array();
            if (!shaped) {
                res.status = 400;
                res.set_content(R"({"message":"idRoute e pois obrigatórios"})", "application/json");
            } else {
                res.set_content(Json{{"message", "Carregamento confirmado"}}.dump(), "application/json");
            }
        } else if (op == "liberar") {
            // Repeating a release changes nothing in the set. With the default status, a release
            // answers PENDING, the next query DONE, and a query after reverting NOT_REQUESTED.
            releasing.insert(key);
            res.status = 202;
            res.set_content(Json{{"status", "PENDING"}}.dump(), "application/json");
        } else if (op == "consultar") {
            res.set_content(Json{{"status", releasing.count(key) ? releaseStatus : std::string("NOT_REQUESTED")}}.dump(), "application/json");
        } else if (op == "reverter") {
            // Erasing a key that was not released does nothing, and the answer is still REVERTED.
            releasing.erase(key);
            res.set_content(Json{{"status", "REVERTED"}}.dump(), "application/json");
        }
        entry.status = res.status;
        requests.push_back(entry);
    }
};

ReleaseSimulator::ReleaseSimulator(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

ReleaseSimulator::~ReleaseSimulator() { stop(); }

void ReleaseSimulator::start()
{
    // The handlers keep a reference to Impl, so it must outlive the servers; the destructor
    // therefore calls stop first.
    Impl& i = *impl_;
    if (i.options.password.empty()) throw std::runtime_error("no account password for the simulator");
    i.startServing(i.options.certFile, i.options.keyFile, i.options.port, i.options.httpPort,
                      [&i](httplib::Server& s, bool secure) { i.route(s, secure); });
}

void ReleaseSimulator::stop() { impl_->stopServing(); }

int ReleaseSimulator::port() const { return impl_->listeners.tlsPort(); }
int ReleaseSimulator::httpPort() const { return impl_->listeners.plainPort(); }
std::string ReleaseSimulator::baseAddress() const { return impl_->listeners.address(kPrefix); }

void ReleaseSimulator::applyScript(const std::string& json) { impl_->apply(json); }

void ReleaseSimulator::reset() { impl_->apply(R"({"reset": true})"); }

void ReleaseSimulator::releaseHangs() { impl_->releaseHangs(); }

std::vector<LoggedRequest> ReleaseSimulator::log() const
{
    // The lock is held while the vector is copied, so the caller gets a snapshot that later
    // requests do not change.
    std::lock_guard lock(impl_->m);
    return impl_->requests;
}

} // namespace releasesim
