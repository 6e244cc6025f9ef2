#pragma once
// What the simulators with scripted outcomes share: the outcome list of their scripts
// ({"op", "reply", "status", "text", "ms", "times"}: refuse, hang, garbage, status, reply, and
// fault for the SOAP ones), and their TLS and plain listeners on 127.0.0.1.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <deque>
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

} // namespace simcommon
