#pragma once
// What the simulators with scripted outcomes share: the outcome list of their scripts
// ({"op", "reply", "status", "text", "ms", "times"}: refuse, hang, garbage, status, reply, and
// fault for the SOAP ones), and their TLS and plain listeners on 127.0.0.1.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <deque>
#include <functional>
#include <iostream>
#include <sstream>
#include <fstream>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <thread>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include "tools/common/LoopbackServer.h"

namespace simcommon {

struct ScriptedOutcome {
    std::string op, reply, text;
    int status = 200;
    int ms = -1;
    int times = 1;  // -1: until the next reset
};

// Appends the script's "next" list; throws std::invalid_argument naming an unknown op or reply.
template <size_t N>
void addOutcomes(std::deque<ScriptedOutcome>& into, const nlohmann::ordered_json& list, const char* const (&ops)[N],
                 int statusDefault)
{
    static const char* const outcomes[] = {"refuse", "hang", "garbage", "status", "reply", "fault"};
    if (!list.is_array()) throw std::invalid_argument("next is no list");
    for (const auto& n : list) {
        ScriptedOutcome e;
        e.op = n.value("op", std::string());
        e.reply = n.value("reply", std::string());
        if (std::find_if(std::begin(ops), std::end(ops), [&](const char* o) { return e.op == o; }) == std::end(ops))
            throw std::invalid_argument("next: unknown op \"" + e.op + "\"");
        if (std::find_if(std::begin(outcomes), std::end(outcomes), [&](const char* o) { return e.reply == o; }) == std::end(outcomes))
            throw std::invalid_argument("next: unknown reply \"" + e.reply + "\"");
        e.text = n.value("text", std::string());
        e.status = n.value("status", e.reply == "status" ? statusDefault : 200);
        e.ms = n.value("ms", -1);
        e.times = n.value("times", 1);
        into.push_back(e);
    }
}

// The first outcome scripted for the op, used up by one.
inline std::optional<ScriptedOutcome> takeOutcome(std::deque<ScriptedOutcome>& from, const std::string& op)
{
    for (auto it = from.begin(); it != from.end(); ++it) {
        if (it->op != op) continue;
        ScriptedOutcome n = *it;
        if (it->times > 0 && --it->times == 0) from.erase(it);
        return n;
    }
    return std::nullopt;
}

// Waits out a scripted hang under the simulator's lock: `ms` milliseconds (-1: until released),
// ending early when released (the generation moves on) or stopped. False when the simulator
// stops (the request then goes unanswered).
inline bool waitOutHang(std::unique_lock<std::mutex>& lock, std::condition_variable& cv, const long& generation,
                        const bool& stopping, int ms)
{
    const long started = generation;
    const auto released = [&] { return stopping || generation != started; };
    if (ms < 0) cv.wait(lock, released);
    else cv.wait_for(lock, std::chrono::milliseconds(ms), released);
    return !stopping;
}

// The answer of a scripted garbage, status or reply outcome; false for the others.
inline bool answerScripted(const ScriptedOutcome& o, httplib::Response& res)
{
    if (o.reply == "garbage") {
        static const char bytes[] = "\x1f\x8b\x08\x00\xff\xfe<<\x00#@!";
        res.set_content(std::string(bytes, sizeof bytes - 1), "application/json");
        return true;
    }
    if (o.reply == "status" || o.reply == "reply") {
        res.status = o.status;
        res.set_content(o.text.empty() ? std::string("{}") : o.text, "application/json; charset=utf-8");
        return true;
    }
    return false;
}

// A TLS listener (with a certificate) and/or a plain one (httpPort >= 0), both on loopback.
class Listeners {
public:
    template <class Route>
    void start(const std::string& certFile, const std::string& keyFile, int port, int httpPort, Route route)
    {
        const bool secure = !certFile.empty();
        if (!secure && httpPort < 0) throw std::runtime_error("neither a certificate nor an http port");
        if (secure) {
            auto server = std::make_unique<httplib::SSLServer>(certFile.c_str(), keyFile.c_str());
            if (!server->is_valid()) throw std::runtime_error("cannot read the certificate or its key");
            route(*server, true);
            tls_ = std::move(server);
            tlsPort_ = serveOnLoopback(*tls_, port, tlsThread_);
        }
        if (httpPort >= 0) {
            plain_ = std::make_unique<httplib::Server>();
            route(*plain_, false);
            plainPort_ = serveOnLoopback(*plain_, httpPort, plainThread_);
        }
    }
    void stop()
    {
        if (tls_) stopServing(*tls_, tlsThread_);
        if (plain_) stopServing(*plain_, plainThread_);
        tls_.reset();
        plain_.reset();
    }
    int tlsPort() const { return tlsPort_; }
    int plainPort() const { return plainPort_; }
    // "https://127.0.0.1:PORT" + prefix (the plain one when there is no TLS).
    std::string address(const std::string& prefix) const
    {
        return tlsPort_ > 0 ? "https://127.0.0.1:" + std::to_string(tlsPort_) + prefix
                            : "http://127.0.0.1:" + std::to_string(plainPort_) + prefix;
    }

private:
    std::unique_ptr<httplib::Server> tls_, plain_;
    std::thread tlsThread_, plainThread_;
    int tlsPort_ = 0, plainPort_ = 0;
};

// The control routes of a simulator, one request per connection (the server reads no body of a
// GET, so those bytes must not be read as the next request): its health, the log of what it was
// sent (each request as `entry` writes it, read under the lock) and a script to apply, a bad
// one answered 400.
template <class Log, class Entry, class Apply>
void routeControl(httplib::Server& s, std::mutex& m, const Log& log, Entry entry, Apply apply)
{
    s.set_keep_alive_max_count(1);
    s.Get("/_sim/health", [](const httplib::Request&, httplib::Response& res) { res.set_content("OK", "text/plain"); });
    s.Get("/_sim/log", [&m, &log, entry](const httplib::Request&, httplib::Response& res) {
        nlohmann::ordered_json all = nlohmann::ordered_json::array();
        std::lock_guard lock(m);
        for (const auto& r : log) all.push_back(entry(r));
        res.set_content(all.dump(), "application/json");
    });
    s.Post("/_sim/script", [apply](const httplib::Request& req, httplib::Response& res) {
        try {
            apply(req.body);
            res.set_content("OK", "text/plain");
        } catch (const std::exception& e) {
            res.status = 400;
            res.set_content(e.what(), "text/plain");
        }
    });
}

// What every simulator with scripted outcomes keeps: its lock, the outcomes queued, the hangs
// and the listeners, with the steps they share.
class ScriptedState {
public:
    mutable std::mutex m;
    std::condition_variable hangs;
    bool stopping = false;
    long hangGeneration = 0;
    std::deque<ScriptedOutcome> next;
    Listeners listeners;

    // The op's scripted outcome with refuse and hang played out: false when the request goes
    // unanswered (a refusal runs `refused` first, to record it); a hang that ended leaves none.
    bool play(const std::string& op, const httplib::Request& req, std::optional<ScriptedOutcome>& outcome,
              const std::function<void()>& refused)
    {
        {
            std::lock_guard lock(m);
            outcome = takeOutcome(next, op);
        }
        if (outcome && outcome->reply == "refuse") {
            refused();
            dropConnection(req);
            return false;
        }
        if (outcome && outcome->reply == "hang") {
            std::unique_lock lock(m);
            if (!waitOutHang(lock, hangs, hangGeneration, stopping, outcome->ms)) {
                lock.unlock();
                dropConnection(req);
                return false;
            }
            outcome.reset();
        }
        return true;
    }

    template <class Route>
    void startServing(const std::string& certFile, const std::string& keyFile, int port, int httpPort, Route route)
    {
        {
            std::lock_guard lock(m);
            stopping = false;
        }
        listeners.start(certFile, keyFile, port, httpPort, route);
    }
    void stopServing()
    {
        {
            std::lock_guard lock(m);
            stopping = true;
            hangs.notify_all();
        }
        listeners.stop();
    }
    void releaseHangs()
    {
        std::lock_guard lock(m);
        ++hangGeneration;
        hangs.notify_all();
    }
};

// A simulator as a program: started (its plain listener announced), stopped, its port.
template <class Sim>
struct ScriptedProgram {
    Sim& sim;
    const char* name;
    void start()
    {
        sim.start();
        if (sim.httpPort() > 0) std::cout << name << " http on 127.0.0.1:" << sim.httpPort() << std::endl;
    }
    void stop() { sim.stop(); }
    int port() const { return sim.port() > 0 ? sim.port() : sim.httpPort(); }
};

// Applies the script file, if one is named; false (the reason on standard error) when it cannot.
template <class Sim>
bool applyScriptFile(Sim& sim, const std::string& path, const char* name)
{
    if (path.empty()) return true;
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    try {
        sim.applyScript(text.str());
        return true;
    } catch (const std::exception& e) {
        std::cerr << name << ": " << e.what() << "\n";
        return false;
    }
}

} // namespace simcommon
