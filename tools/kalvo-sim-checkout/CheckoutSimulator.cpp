/*
 * Answers the checkout calls of a client under test over one or two loopback listeners, which
 * share a single Impl. A client first trades its basic credentials for a bearer token; each later
 * API call is checked against the issued tokens, then served by a scripted outcome, by the
 * built-in replies, or by an empty 404, in that order of preference. Handlers may run on several
 * threads, so the tokens, links and request log are guarded by one mutex that is not recursive,
 * and helpers that lock it must be called with it free. Each request that reaches the token or API
 * handler leaves one log entry, refused ones included.
 */
#include "tools/kalvo-sim-checkout/CheckoutSimulator.h"

#include <chrono>
#include <condition_variable>
#include <ctime>
#include <deque>
#include <map>
#include <optional>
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
    // Called without holding m. It supplies the scripted outcomes, which api asks for before any
    // built-in reply.
    simcommon::OutcomeQueue next;
    std::vector<LoggedRequest> requests;
    // Tokens are added and never removed, so an earlier one stays accepted after a newer one is
    // issued and after a reset.
    std::set<std::string> tokens;
    int issued = 0;
    int links = 0;
    // Link id to price. An id missing here answers 404 on the link routes, which is how a deleted
    // link looks to the client.
    std::map<std::string, std::string> linkPrices;

    // Reduces the header to its scheme, so the log can say how a client authenticated without
    // holding the credential. The match is case-sensitive and needs the space: "bearer x" gives
    // "none".
    static std::string kind(const std::string& a)
    {
        if (a.rfind("Basic ", 0) == 0) return "basic";
        if (a.rfind("Bearer ", 0) == 0) return "bearer";
        return "none";
    }

    void token(const httplib::Request& req, httplib::Response& res)
    {
        const std::string a = req.get_header_value("Authorization");
        LoggedRequest l{req.method, req.path, "", req.body, req.target, kind(a), false, 0};
        // The whole header is compared with the one built from the configured id and secret, so
        // there is no decoding step that could fail on malformed input.
        l.authorized = a == simcommon::basicAuthorization(o.clientId, o.clientSecret);
        if (!l.authorized) {
            res.status = 401;
        } else {
            std::lock_guard<std::mutex> lock(m);
            // The counter keeps tokens distinct within one simulator, and the port sum helps tell
            // simulators apart: the first token with TLS on 40001 and no plain listener is
            // "tk-1-40001".
            const std::string t = "tk-" + std::to_string(++issued) + "-" + std::to_string(tlsPort + plainPort);
            tokens.insert(t);
            res.status = 201;
            res.set_content(Json{{"access_token", t}, {"token_type", "bearer"}, {"expires_in", o.expiresIn}}.dump(),
                            "application/json");
        }
        l.status = res.status;
        // The lock above ended with its block; record takes m again and would deadlock inside it.
        record(l);
    }

    void api(const httplib::Request& req, httplib::Response& res)
    {
        const std::string a = req.get_header_value("Authorization");
        std::string query;
        // Rebuilds the query from the decoded parameters, for example "amount=500". The text as it
        // was sent is kept in target, so use that to check escaping.
        for (const auto& [k, v] : req.params) query += (query.empty() ? "" : "&") + k + "=" + v;
        LoggedRequest l{req.method, req.path, query, req.body, req.target, kind(a), false, 0};
        {
            std::lock_guard<std::mutex> lock(m);
            // A header without the "Bearer " prefix (7 characters) becomes an empty token. The
            // emptiness test on the next line matters because o.token is empty by default and
            // would otherwise match it.
            const std::string t = a.rfind("Bearer ", 0) == 0 ? a.substr(7) : std::string();
            l.authorized = !t.empty() && (tokens.count(t) || t == o.token);
        }
        if (!l.authorized) {
            res.status = 401;
            l.status = 401;
            record(l);
            return;
        }
        // Taken only after the authorization check, so a request refused with 401 does not use up
        // a scripted outcome.
        std::optional<Outcome> queued = next.pop();
        // A queued outcome wins over the built-in replies, so a script can make one call fail in a
        // simulator that otherwise answers normally.
        if (!queued && o.answers) {
            answer(req, res);
            l.status = res.status;
            record(l);
            return;
        }
        const Outcome out = queued.value_or(Outcome{"reply", 404, "", 0});
        // A false result skips copying the response status, so the request is logged with status
        // 0.
        if (!next.answer(out, req, res)) {
            record(l);
            return;
        }
        l.status = res.status;
        record(l);
    }

    static bool endsWith(const std::string& s, const std::string& e)
    {
        // The size test comes first because the unsigned subtraction would wrap around for a
        // string shorter than the ending.
        return s.size() >= e.size() && s.compare(s.size() - e.size(), e.size(), e) == 0;
    }

    static std::string agoraUtc()
    {
        const std::time_t t = std::time(nullptr);
        std::tm tm{};
        // The _r form fills the caller's own buffer, which matters with handlers on several
        // threads. Milliseconds are a fixed ".000", since time_t counts whole seconds here.
        gmtime_r(&t, &tm);
        char b[32];
        std::strftime(b, sizeof b, "%Y-%m-%dT%H:%M:%S", &tm);
        return std::string(b) + ".000Z";
    }

    // The service's own replies, by the shape of the path.
    void answer(const httplib::Request& req, httplib::Response& res)
    {
        const std::string& p = req.path;
        const auto json = [&res](int status, const Json& j) {
            res.status = status;
            res.set_content(j.dump(), "application/json");
        };
        // Capture and void are matched by the ending alone: the order number is not looked up and
        // any amount in the query is ignored.
        if (req.method == "PUT" && endsWith(p, "/capture")) return json(200, Json{{"status", o.captureStatus}});
        if (req.method == "PUT" && endsWith(p, "/void")) return json(200, Json{{"status", o.voidStatus}});
        const std::size_t pedidos = p.find("/orders/");
        if (req.method == "GET" && pedidos != std::string::npos) {
            const std::string agora = agoraUtc();
            // The 8 is the length of "/orders/", so ".../orders/77" gives order number "77".
            // Orders are not stored; any number gets an authorized payment at orderPrice.
            return json(200, Json{{"orderNumber", p.substr(pedidos + 8)},
                                  {"cart", {{"items", Json::array({Json{{"unitPrice", o.orderPrice}}})}}},
                                  {"payment", {{"createdDate", agora}, {"finishedDate", agora}, {"status", "AUTHORIZED"},
                                               {"authorizationCode", "483920"}, {"brand", "Visa"}}}});
        }
        const std::size_t produtos = p.find("/products");
        if (produtos == std::string::npos) {
            res.status = 404;
            return;
        }
        // What follows "/products" (9 characters) selects the case: empty for the collection,
        // "L-1" for a link, "L-1/payments" for its payments.
        std::string resto = p.substr(produtos + 9);
        if (!resto.empty() && resto[0] == '/') resto.erase(0, 1);
        // Handled before the link lookup, so payments are reported even for an id that was never
        // created. "/payments" is also 9 characters: "L-1/payments" leaves "L-1" and order
        // "ON-L-1".
        if (endsWith(resto, "/payments")) {
            const std::string id = resto.substr(0, resto.size() - 9);
            return json(200, Json{{"productId", id},
                                  {"orders", Json::array({Json{{"orderNumber", "ON-" + id},
                                                               {"payment", {{"createdDate", agoraUtc()}, {"status", "Authorized"},
                                                                            {"price", o.orderPrice}}}}})}});
        }
        std::string preco = "0";
        // Parsing with exceptions off yields a discarded value that is no object, so an empty or
        // broken body, or a price that is not a string, keeps "0".
        if (const Json b = Json::parse(req.body, nullptr, false); b.is_object() && b.contains("price") && b["price"].is_string())
            preco = b["price"].get<std::string>();
        // Held until answer returns, covering both the link counter and the map. The caller
        // records the request afterwards, when m is free again.
        std::lock_guard<std::mutex> lock(m);
        if (req.method == "POST" && resto.empty()) {
            const std::string id = "L-" + std::to_string(++links);
            linkPrices[id] = preco;
            return json(201, Json{{"id", id}, {"shortUrl", "https://127.0.0.1/l/" + id}, {"price", preco}});
        }
        if (resto.empty() || !linkPrices.count(resto)) {
            res.status = 404;
            return;
        }
        if (req.method == "DELETE") {
            linkPrices.erase(resto);
            res.status = 204;
            return;
        }
        // Only PUT changes the stored price, and a PUT without a usable price sets it to "0".
        // Other methods reaching this point return the link as it is.
        if (req.method == "PUT") linkPrices[resto] = preco;
        json(200, Json{{"id", resto}, {"shortUrl", "https://127.0.0.1/l/" + resto}, {"price", linkPrices[resto]}});
    }

    // Must be called with m free, since it locks it to append.
    void record(const LoggedRequest& l)
    {
        if (o.console) std::cout << l.method << " " << l.path << " -> " << l.status << std::endl;
        std::lock_guard<std::mutex> lock(m);
        requests.push_back(l);
    }

    void routes(httplib::Server& s)
    {
        // Registered before the general pattern, which also matches this path; httplib takes the
        // first matching handler, so the reverse order would demand a bearer token to get a token.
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
            // Only the log is emptied here. Tokens, counters and link prices carry on, so after
            // two links and a reset the next link is still "L-3".
            std::lock_guard<std::mutex> lock(m);
            requests.clear();
        }
    }
};

CheckoutSimulator::CheckoutSimulator(Options options) : impl_(std::make_unique<Impl>()) { impl_->o = std::move(options); }

// The handlers capture a pointer to Impl, so the servers are stopped before it is destroyed.
CheckoutSimulator::~CheckoutSimulator() { stop(); }

void CheckoutSimulator::start()
{
    Impl& i = *impl_;
    if (i.o.clientSecret.empty()) throw std::runtime_error("no client secret");
    const bool withTls = !i.o.certFile.empty() && !i.o.keyFile.empty();
    if (!withTls && i.o.httpPort < 0) throw std::runtime_error("neither a TLS nor a plain listener");
    // Undoes the flag set by stop, so that a simulator can be started again.
    i.next.setStopping(false);
    if (withTls) {
        i.tls = std::make_unique<httplib::SSLServer>(i.o.certFile.c_str(), i.o.keyFile.c_str());
        if (!i.tls->is_valid()) throw std::runtime_error("the certificate or key cannot be read");
        // Routes go in before serving begins, so the first request already finds them.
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
    // Set before the servers are stopped, so that a handler held in a hang outcome is let go
    // instead of holding up the shutdown.
    i.next.setStopping(true);
    if (i.tls) simcommon::stopServing(*i.tls, i.tlsThread);
    if (i.plain) simcommon::stopServing(*i.plain, i.plainThread);
    // With the pointers empty, a second stop, such as the destructor's after an explicit one, has
    // no server to touch.
    i.tls.reset();
    i.plain.reset();
}

// Zero until the listener has started; stop does not clear the number.
int CheckoutSimulator::port() const { return impl_->tlsPort; }
int CheckoutSimulator::httpPort() const { return impl_->plainPort; }

std::string CheckoutSimulator::baseAddress() const
{
    return impl_->tlsPort > 0 ? "https://127.0.0.1:" + std::to_string(impl_->tlsPort) + "/api/public"
                              : "http://127.0.0.1:" + std::to_string(impl_->plainPort) + "/api/public";
}

void CheckoutSimulator::queue(const Outcome& outcome) { impl_->next.push(outcome); }

void CheckoutSimulator::applyScript(const std::string& json) { impl_->applyScript(json); }
// Goes through the script path, so the log is cleared together with the queued outcomes.
void CheckoutSimulator::reset() { impl_->applyScript(R"({"reset": true})"); }

void CheckoutSimulator::releaseHangs() { impl_->next.release(); }

std::vector<LoggedRequest> CheckoutSimulator::log() const
{
    // The copy is made under the lock, so the caller can read it while requests keep arriving.
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->requests;
}

int CheckoutSimulator::tokensIssued() const
{
    std::lock_guard<std::mutex> lock(impl_->m);
    return impl_->issued;
}

} // namespace checkoutsim
