#include "tools/kalvo-sim-checkout/CheckoutSimulator.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <set>
#include <stdexcept>
#include <thread>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include "tools/common/BasicAuthorization.h"
#include "tools/common/LoopbackServer.h"
#include "tools/common/ScriptedOutcomes.h"

namespace checkoutsim {

using Json = nlohmann::ordered_json;

struct CheckoutSimulator::Impl {
    Options o;
    std::unique_ptr<httplib::SSLServer> tls;
    std::unique_ptr<httplib::Server> plain;
    std::thread tlsThread, plainThread;
    int tlsPort = 0, plainPort = 0;
    mutable std::mutex m;
    simcommon::OutcomeQueue next;
    std::vector<LoggedRequest> requests;
    std::set<std::string> tokens;
    int issued = 0;

    static std::string kind(const std::string& a)
    {
        if (a.rfind("Basic ", 0) == 0) return "basic";
        if (a.rfind("Bearer ", 0) == 0) return "bearer";
        return "none";
    }

    void token(const httplib::Request& req, httplib::Response& res)
    {
        const std::string a = req.get_header_value("Authorization");
        LoggedRequest l{req.method, req.path, "", req.body, kind(a), false, 0};
        l.authorized = a == simcommon::basicAuthorization(o.clientId, o.clientSecret);
        if (!l.authorized) {
            res.status = 401;
        } else {
            std::lock_guard<std::mutex> lock(m);
            const std::string t = "tk-" + std::to_string(++issued) + "-" + std::to_string(tlsPort + plainPort);
            tokens.insert(t);
            res.status = 201;
            res.set_content(Json{{"access_token", t}, {"token_type", "bearer"}, {"expires_in", o.expiresIn}}.dump(),
                            "application/json");
        }
        l.status = res.status;
        record(l);
    }

    void api(const httplib::Request& req, httplib::Response& res)
    {
        const std::string a = req.get_header_value("Authorization");
        std::string query;
        for (const auto& [k, v] : req.params) query += (query.empty() ? "" : "&") + k + "=" + v;
        LoggedRequest l{req.method, req.path, query, req.body, kind(a), false, 0};
        {
            std::lock_guard<std::mutex> lock(m);
            const std::string t = a.rfind("Bearer ", 0) == 0 ? a.substr(7) : std::string();
            l.authorized = !t.empty() && (tokens.count(t) || t == o.token);
        }
        if (!l.authorized) {
            res.status = 401;
            l.status = 401;
            record(l);
            return;
        }
        const Outcome out = next.pop().value_or(Outcome{"reply", 404, "", 0});
        if (!next.answer(out, req, res)) {
            record(l);
            return;
        }
        l.status = res.status;
        record(l);
    }

    void record(const LoggedRequest& l)
    {
        if (o.console) std::cout << l.method << " " << l.path << " -> " << l.status << std::endl;
        std::lock_guard<std::mutex> lock(m);
        requests.push_back(l);
    }

    void routes(httplib::Server& s)
    {
        s.Post("/api/public/v2/token", [this](const httplib::Request& q, httplib::Response& r) { token(q, r); });
        auto h = [this](const httplib::Request& q, httplib::Response& r) { api(q, r); };
        const char* pattern = R"(/api/public/.*)";
        s.Post(pattern, h);
        s.Put(pattern, h);
        s.Get(pattern, h);
        s.Delete(pattern, h);
        s.Patch(pattern, h);
        s.Get("/_sim/health", [](const httplib::Request&, httplib::Response& res) { res.set_content("OK", "text/plain"); });
        s.Get("/_sim/log", [this](const httplib::Request&, httplib::Response& res) {
            Json all = Json::array();
            std::lock_guard<std::mutex> lock(m);
            for (const LoggedRequest& l : requests)
                all.push_back({{"method", l.method}, {"path", l.path}, {"query", l.query}, {"body", l.body},
                               {"authorization", l.authorization}, {"status", l.status}});
            res.set_content(all.dump(), "application/json");
        });
        s.Post("/_sim/script", [this](const httplib::Request& req, httplib::Response& res) {
            try {
                applyScript(req.body);
                res.set_content("OK", "text/plain");
            } catch (const std::exception& e) {
                res.status = 400;
                res.set_content(e.what(), "text/plain");
            }
        });
    }

    void applyScript(const std::string& text)
    {
        if (next.applyScript(text)) {
            std::lock_guard<std::mutex> lock(m);
            requests.clear();
        }
    }
};

CheckoutSimulator::CheckoutSimulator(Options options) : impl_(std::make_unique<Impl>()) { impl_->o = std::move(options); }

CheckoutSimulator::~CheckoutSimulator() { stop(); }

void CheckoutSimulator::start()
{
    Impl& i = *impl_;
    if (i.o.clientSecret.empty()) throw std::runtime_error("no client secret");
    const bool withTls = !i.o.certFile.empty() && !i.o.keyFile.empty();
    if (!withTls && i.o.httpPort < 0) throw std::runtime_error("neither a TLS nor a plain listener");
    i.next.setStopping(false);
    if (withTls) {
        i.tls = std::make_unique<httplib::SSLServer>(i.o.certFile.c_str(), i.o.keyFile.c_str());
        if (!i.tls->is_valid()) throw std::runtime_error("the certificate or key cannot be read");
        i.routes(*i.tls);
        i.tlsPort = simcommon::serveOnLoopback(*i.tls, i.o.port, i.tlsThread);
    }
    if (i.o.httpPort >= 0) {
        i.plain = std::make_unique<httplib::Server>();
        i.routes(*i.plain);
        i.plainPort = simcommon::serveOnLoopback(*i.plain, i.o.httpPort, i.plainThread);
    }
}

void CheckoutSimulator::stop()
{
    Impl& i = *impl_;
    i.next.setStopping(true);
    if (i.tls) simcommon::stopServing(*i.tls, i.tlsThread);
    if (i.plain) simcommon::stopServing(*i.plain, i.plainThread);
    i.tls.reset();
    i.plain.reset();
}

int CheckoutSimulator::port() const { return impl_->tlsPort; }
int CheckoutSimulator::httpPort() const { return impl_->plainPort; }

std::string CheckoutSimulator::baseAddress() const
{
    return impl_->tlsPort > 0 ? "https://127.0.0.1:" + std::to_string(impl_->tlsPort) + "/api/public"
                              : "http://127.0.0.1:" + std::to_string(impl_->plainPort) + "/api/public";
}

void CheckoutSimulator::queue(const Outcome& outcome) { impl_->next.push(outcome); }

void CheckoutSimulator::applyScript(const std::string& json) { impl_->applyScript(json); }
void CheckoutSimulator::reset() { impl_->applyScript(R"({"reset": true})"); }

void CheckoutSimulator::releaseHangs() { impl_->next.release(); }

std::vector<LoggedRequest> CheckoutSimulator::log() const
{
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->requests;
}

int CheckoutSimulator::tokensIssued() const
{
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->issued;
}

} // namespace checkoutsim
