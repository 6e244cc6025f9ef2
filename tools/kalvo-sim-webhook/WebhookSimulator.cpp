/*
 * Accepts webhook calls on loopback, checks their Basic credentials and answers each with the next
 * queued outcome, or with a default success when the queue is empty. The TLS and plain servers
 * share one handler, one outcome queue and one request log, so a test can queue outcomes, let its
 * client call and then read what arrived. Queueing and reading work in process or through the
 * /_sim/ paths. start() builds the servers and stop() ends them.
 */
#include "tools/kalvo-sim-webhook/WebhookSimulator.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <stdexcept>
#include <thread>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include "tools/common/BasicAuthorization.h"
#include "tools/common/LoopbackServer.h"
#include "tools/common/ScriptedOutcomes.h"

namespace webhooksim {

using Json = nlohmann::ordered_json;

struct WebhookSimulator::Impl {
    Options o;
    std::unique_ptr<httplib::SSLServer> tls;
    std::unique_ptr<httplib::Server> plain;
    std::thread tlsThread, plainThread;
    int tlsPort = 0, plainPort = 0;
    // Guards requests only; calls on next are made without it.
    mutable std::mutex m;
    simcommon::OutcomeQueue next;
    std::vector<LoggedRequest> requests;

    // Handles one webhook call and records it exactly once, whichever way it ends. A call with
    // wrong credentials is refused before next.pop(), so it uses up no queued outcome.
    void handle(const httplib::Request& req, httplib::Response& res)
    {
        LoggedRequest l{req.method, req.path, req.body, req.get_header_value("User-Agent"), false, 0};
        l.authorized = req.get_header_value("Authorization") == simcommon::basicAuthorization(o.user, o.password);
        if (!l.authorized) {
            res.status = 401;
            l.status = 401;
            record(l);
            return;
        }
        const Outcome out = next.pop().value_or(Outcome{"reply", 200, R"({"status":"OK","message":"Documento recebido"})", 0});
        if (!next.answer(out, req, res)) {
            // Recorded with status 0, the value l started with, which sets it apart in the log
            // from a request that was answered.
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

    // Called for each server before it starts listening, so the first request already finds its
    // handlers. The /_sim/ paths do not pass through handle(): they need no credentials and are
    // not recorded.
    void routes(httplib::Server& s)
    {
        auto h = [this](const httplib::Request& req, httplib::Response& res) { handle(req, res); };
        const char* pattern = R"(/webhooks/.*)";
        s.Post(pattern, h);
        s.Put(pattern, h);
        s.Get(pattern, h);
        s.Delete(pattern, h);
        s.Patch(pattern, h);
        s.Get("/_sim/health", [](const httplib::Request&, httplib::Response& res) { res.set_content("OK", "text/plain"); });
        s.Get("/_sim/log", [this](const httplib::Request&, httplib::Response& res) {
            Json all = Json::array();
            // log() returns a copy, so m is not held while the JSON is built. The credentials
            // appear only as "***" or "wrong".
            for (const LoggedRequest& l : log())
                all.push_back({{"method", l.method}, {"path", l.path}, {"body", l.body},
                               {"authorization", l.authorized ? "***" : "wrong"}, {"status", l.status}});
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

    std::vector<LoggedRequest> log() const
    {
        std::lock_guard<std::mutex> lock(m);
        return requests;
    }

    void applyScript(const std::string& text)
    {
        // The log is cleared only when the queue's applyScript returns true; reset() relies on
        // this. An exception from it leaves the log untouched and becomes a 400 in the script
        // handler.
        if (next.applyScript(text)) {
            std::lock_guard<std::mutex> lock(m);
            requests.clear();
        }
    }
};

WebhookSimulator::WebhookSimulator(Options options) : impl_(std::make_unique<Impl>())
{
    impl_->o = std::move(options);
}

WebhookSimulator::~WebhookSimulator() { stop(); }

void WebhookSimulator::start()
{
    Impl& i = *impl_;
    if (i.o.password.empty()) throw std::runtime_error("no account password");
    // TLS needs both files; with either one missing, o.port is ignored and the plain listener has
    // to be enabled.
    const bool withTls = !i.o.certFile.empty() && !i.o.keyFile.empty();
    if (!withTls && i.o.httpPort < 0) throw std::runtime_error("neither a TLS nor a plain listener");
    // Undoes the flag set by stop(), so the simulator can be started again.
    i.next.setStopping(false);
    if (withTls) {
        i.tls = std::make_unique<httplib::SSLServer>(i.o.certFile.c_str(), i.o.keyFile.c_str());
        // The SSLServer constructor does not throw for an unreadable certificate or key, so it has
        // to be asked.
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

void WebhookSimulator::stop()
{
    Impl& i = *impl_;
    // Set before the servers are stopped, since a handler still held in next.answer() would keep
    // its server busy.
    i.next.setStopping(true);
    if (i.tls) simcommon::stopServing(*i.tls, i.tlsThread);
    if (i.plain) simcommon::stopServing(*i.plain, i.plainThread);
    // Empty pointers make a further stop() skip the servers, as when the destructor follows an
    // explicit call. The port numbers keep their last values.
    i.tls.reset();
    i.plain.reset();
}

int WebhookSimulator::port() const { return impl_->tlsPort; }
int WebhookSimulator::httpPort() const { return impl_->plainPort; }

std::string WebhookSimulator::baseAddress() const
{
    return impl_->tlsPort > 0 ? "https://127.0.0.1:" + std::to_string(impl_->tlsPort) + "/"
                              : "http://127.0.0.1:" + std::to_string(impl_->plainPort) + "/";
}

void WebhookSimulator::queue(const Outcome& outcome) { impl_->next.push(outcome); }

void WebhookSimulator::applyScript(const std::string& json) { impl_->applyScript(json); }

void WebhookSimulator::reset() { impl_->applyScript(R"({"reset": true})"); }

void WebhookSimulator::releaseHangs() { impl_->next.release(); }

std::vector<LoggedRequest> WebhookSimulator::log() const { return impl_->log(); }

} // namespace webhooksim
