/*
 * Answers the HTTP requests of a slip registration service from memory, over TLS, plain HTTP or
 * both, so that its clients can be exercised locally. Both servers get the same routes; the
 * service routes all go through serve, which records the request, takes a scripted outcome if one
 * is queued for the operation, checks headers and then hands over to the operation's handler.
 * Slips, queued outcomes, the log and the hang state are shared between server threads and the
 * public methods under one mutex. Scripts, by HTTP or by applyScript, seed slips and outcomes;
 * stop releases hanging requests before it shuts the servers down.
 */
#include "tools/kalvo-sim-boleto/SlipRegistrationSimulator.h"

#include <chrono>
#include <condition_variable>
#include <algorithm>
#include <cctype>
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

namespace boletosim {

using Json = nlohmann::ordered_json;

namespace {

// windows-1252 bytes as UTF-8 text.
std::string fromWindows1252(const std::string& bytes)
{
    // Code points for bytes 0x80 to 0x9F, the range where windows-1252 differs from Latin-1;
    // unassigned bytes map to U+FFFD. Other bytes are their own code point.
    static const char16_t high[32] = {0x20AC, 0xFFFD, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0xFFFD, 0x017D, 0xFFFD,
                                      0xFFFD, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0xFFFD, 0x017E, 0x0178};
    std::string out;
    for (unsigned char c : bytes) {
        unsigned cp = c >= 0x80 && c < 0xA0 ? high[c - 0x80] : c;
        if (cp < 0x80) {
            out += char(cp);
        } else if (cp < 0x800) {
            // Two bytes for U+0080 to U+07FF: 0xE7 gives 0xC3 0xA7.
            out += char(0xC0 | (cp >> 6));
            out += char(0x80 | (cp & 0x3F));
        } else {
            // Three bytes are enough for the rest, since the table holds nothing above U+FFFF:
            // 0x80 becomes U+20AC and then 0xE2 0x82 0xAC.
            out += char(0xE0 | (cp >> 12));
            out += char(0x80 | ((cp >> 6) & 0x3F));
            out += char(0x80 | (cp & 0x3F));
        }
    }
    return out;
}

// One scripted outcome waiting for a request of its op. The id matters only to a registration,
// text only to "reply" and ms only to "hang", where a negative value waits without a time limit.
struct Next {
    std::string op, reply, id, text;
    int times = 1;
    int ms = -1;
};

// An absent header reads as empty, so the checks in serve treat missing and empty alike.
std::string header(const httplib::Request& req, const char* name)
{
    return req.has_header(name) ? req.get_header_value(name) : std::string();
}

// Checks the shape only: exactly 14 ASCII digits, without verifying the check digits. A punctuated
// number such as 12.345.678/0001-90 has 18 characters and fails.
bool cnpjValido(const std::string& s)
{
    if (s.size() != 14) return false;
    for (char c : s)
        if (c < '0' || c > '9') return false;
    return true;
}

// Replies with non-ASCII characters escaped, as the service does.
std::string texto(const Json& j) { return j.dump(-1, ' ', true); }

} // namespace

std::string maskToken(const std::string& text, const std::string& token)
{
    // An empty token would be found at each position and the loop would not end as intended, so
    // the text goes back unchanged.
    if (token.empty()) return text;
    std::string out = text;
    // The search resumes after the three asterisks, so the replacement itself is not searched
    // again, even for a token made of asterisks. With token "ab", "xabyab" becomes "x***yab",
    // resumes at 4 and ends as "x***y***".
    for (size_t at = out.find(token); at != std::string::npos; at = out.find(token, at + 3)) out.replace(at, token.size(), "***");
    return out;
}

struct SlipRegistrationSimulator::Impl {
    Options options;
    std::unique_ptr<httplib::Server> tls, plain;
    std::thread tlsThread, plainThread;
    int tlsPort = -1, plainPort = -1;

    // Guards the members below it. It is not recursive, so a method that runs with it held must
    // not call one that locks it.
    mutable std::mutex m;
    std::condition_variable hangs;
    bool stopping = false;
    // Counts releases. A hanging request remembers the value it started with and wakes when it
    // changes, so an earlier release does not free a later hang.
    long hangGeneration = 0;
    std::map<std::string, Slip> slips;
    std::deque<Next> next;
    std::vector<LoggedRequest> log;
    // Shared by slip ids and print protocols, and kept across a reset so that generated numbers
    // are not reused.
    long counter = 0;

    // The scripted outcome for the op, consumed as it is used.
    std::optional<Next> take(const std::string& op)
    {
        // The caller holds m. The oldest entry for the op wins; entries for other ops are passed
        // over and keep their place.
        for (auto it = next.begin(); it != next.end(); ++it) {
            if (it->op != op) continue;
            Next n = *it;
            // The copy is made first because erase invalidates the iterator. With times 2 the
            // first request leaves 1 and the second removes the entry; zero or less is not counted
            // down, so the entry stays until a reset.
            if (it->times > 0 && --it->times == 0) next.erase(it);
            return n;
        }
        return std::nullopt;
    }

    // Called once per server before it starts listening. The secure flag is captured by the
    // handlers, so the log can tell which server took a request.
    void route(httplib::Server& s, bool secure)
    {
        s.Get("/_sim/health", [](const httplib::Request&, httplib::Response& res) { res.set_content("OK", "text/plain"); });
        s.Get("/_sim/log", [this](const httplib::Request&, httplib::Response& res) {
            Json all = Json::array();
            std::lock_guard lock(m);
            for (const LoggedRequest& r : log) {
                Json h = Json::object();
                // The software-house token is masked here, on output; the stored entries keep the
                // header values as received.
                for (const auto& [n, v] : r.headers) h[n] = maskToken(v, options.tokenSh);
                // The body goes out as the converted text, not the raw bytes, because dump throws
                // on a string that is not valid UTF-8.
                all.push_back({{"method", r.method}, {"path", r.path}, {"query", r.query}, {"environment", r.environment},
                               {"status", r.status}, {"secure", r.secure}, {"headers", h}, {"body", r.text}});
            }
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
        // Returns the request's headers and its body in hexadecimal, so that a client's exact
        // bytes survive the trip through JSON: byte 0xE7 comes back as "E7". It touches no shared
        // state and is not logged.
        s.Post("/_sim/echo", [](const httplib::Request& req, httplib::Response& res) {
            Json h = Json::object();
            for (const auto& [n, v] : req.headers) h[n] = v;
            static const char* hex = "0123456789ABCDEF";
            std::string bytes;
            for (unsigned char c : req.body) {
                bytes += hex[c >> 4];
                bytes += hex[c & 15];
            }
            res.set_content(Json{{"headers", h}, {"body", bytes}}.dump(), "application/json");
        });
        // The group captures the environment, which serve reads as matches[1]. A pattern has to
        // match the whole path, so the shorter routes do not catch the longer ones.
        const std::string env = "/(producao|homologacao)/api/v1/boletos";
        s.Post(env + "/lote", [this, secure](const httplib::Request& q, httplib::Response& r) { serve("registro", q, r, secure); });
        s.Get(env, [this, secure](const httplib::Request& q, httplib::Response& r) { serve("consulta", q, r, secure); });
        s.Post(env + "/impressao/lote", [this, secure](const httplib::Request& q, httplib::Response& r) { serve("impressao", q, r, secure); });
        s.Get(env + "/impressao/lote/([^/]*)", [this, secure](const httplib::Request& q, httplib::Response& r) { serve("download", q, r, secure); });
        s.Post(env + "/descarta/lote", [this, secure](const httplib::Request& q, httplib::Response& r) { serve("descarte", q, r, secure); });
    }

    // Order matters here: transport-level outcomes come first and need no valid headers, then come
    // the header and content type checks, then the operation itself with any remaining scripted
    // reply.
    void serve(const std::string& op, const httplib::Request& req, httplib::Response& res, bool secure)
    {
        LoggedRequest entry;
        entry.method = req.method;
        entry.path = req.path;
        // Rebuilt from the parsed parameters, so it shows decoded values and may differ from the
        // query string as sent.
        for (const auto& [n, v] : req.params) entry.query += (entry.query.empty() ? "" : "&") + n + "=" + v;
        entry.environment = req.matches.size() > 1 ? std::string(req.matches[1]) : std::string();
        for (const auto& [n, v] : req.headers) entry.headers.emplace_back(n, v);
        entry.body = req.body;
        // The handlers parse this converted text, so a client is expected to send windows-1252. A
        // body in UTF-8 would have each byte of an accented letter converted separately.
        entry.text = fromWindows1252(req.body);
        entry.secure = secure;
        if (options.console)
            std::cout << req.method << " " << req.path << (entry.query.empty() ? "" : "?" + entry.query) << std::endl;

        std::optional<Next> scripted;
        {
            std::lock_guard lock(m);
            // Taken before the headers are checked, so a request that ends in 401 or 415 still
            // uses up one of the outcome's times.
            scripted = take(op);
        }
        // Logs the request with the status set so far. It locks m itself, so it is only for paths
        // that do not hold the lock.
        const auto finish = [&] {
            entry.status = res.status;
            std::lock_guard lock(m);
            log.push_back(entry);
        };
        if (scripted) {
            if (scripted->reply == "refuse") {
                // Logged before the connection is dropped, so the refused request is in the log by
                // the time the client notices.
                finish();
                simcommon::dropConnection(req);
                return;
            }
            if (scripted->reply == "hang") {
                // Waiting gives up the mutex, so other requests, scripts and stop can go on while
                // this one hangs.
                std::unique_lock lock(m);
                const long generation = hangGeneration;
                const auto released = [&] { return stopping || hangGeneration != generation; };
                if (scripted->ms < 0) hangs.wait(lock, released);
                else hangs.wait_for(lock, std::chrono::milliseconds(scripted->ms), released);
                // A hang cut short by stop drops the connection and returns without a log entry.
                if (stopping) {
                    lock.unlock();
                    simcommon::dropConnection(req);
                    return;
                }
                // After the time limit or a release the request is answered normally, as if
                // nothing had been scripted; a scripted id is dropped with the rest.
                scripted.reset();
            }
        }
        if (scripted && scripted->reply == "garbage") {
            static const char bytes[] = "\x1f\x8b\x08\x00\xff\xfe<<\x00#@!";
            // The explicit length keeps the zero byte inside the array, which a plain C string
            // conversion would cut at, and leaves out the terminator.
            res.set_content(std::string(bytes, sizeof bytes - 1), "application/json");
            return finish();
        }
        if (scripted && scripted->reply == "http500") {
            res.status = 500;
            res.set_content("Internal Server Error", "text/plain");
            return finish();
        }
        if (scripted && scripted->reply == "reply") {
            res.set_content(scripted->text, "application/json; charset=utf-8");
            return finish();
        }

        // The account's headers.
        std::string wrong;
        // The first header that fails is the one named in the 401 reply, so the order of these
        // tests decides the message when several are wrong.
        if (header(req, "cnpj-sh") != options.cnpjSh) wrong = "cnpj-sh";
        else if (header(req, "token-sh") != options.tokenSh) wrong = "token-sh";
        else if (!cnpjValido(header(req, "cnpj-cedente"))) wrong = "cnpj-cedente";
        else if (header(req, "Authorization") != "Basic Og==") wrong = "Authorization";
        if (!wrong.empty()) {
            res.status = 401;
            res.set_content(texto({{"_status", "erro"}, {"_mensagem", "Cabeçalho inválido: " + wrong}}), "application/json");
            return finish();
        }
        // Compares only the start of the value, so "application/json; charset=utf-8" passes. GET
        // requests are exempt.
        if (req.method == "POST" && header(req, "Content-Type").rfind("application/json", 0) != 0) {
            res.status = 415;
            res.set_content(texto({{"_status", "erro"}, {"_mensagem", "Conteúdo deve ser application/json"}}), "application/json");
            return finish();
        }
        const std::string reply = scripted ? scripted->reply : std::string();
        // Held to the end of the function: the handlers use slips and counter without locking.
        // That is why the entry is pushed directly below instead of through finish, which would
        // lock m a second time.
        std::lock_guard lock(m);
        if (op == "registro") registro(entry, reply, scripted ? scripted->id : std::string(), res);
        else if (op == "consulta") consulta(req, entry, res);
        else if (op == "impressao") impressao(entry, reply, res);
        else if (op == "download") {
            // The protocol in the path is not looked up; any value gets the same PDF unless
            // "nao_pdf" is scripted.
            if (reply == "nao_pdf") res.set_content("<html><body>Protocolo em processamento</body></html>", "text/html");
            else res.set_content(SlipRegistrationSimulator::pdf(), "application/pdf");
        } else if (op == "descarte") descarte(entry, res);
        entry.status = res.status;
        log.push_back(entry);
    }

    // A scripted id is used as it is and leaves the counter alone; otherwise the first number
    // drawn gives PB100001. The caller holds m.
    std::string novoId(const std::string& scriptedId) { return scriptedId.empty() ? "PB" + std::to_string(100000 + ++counter) : scriptedId; }

    // Accepts a list with exactly one slip. A reply value it does not recognise falls through to a
    // successful registration.
    void registro(const LoggedRequest& entry, const std::string& reply, const std::string& scriptedId, httplib::Response& res)
    {
        const Json corpo = Json::parse(entry.text, nullptr, false);
        if (corpo.is_discarded() || !corpo.is_array() || corpo.size() != 1 || !corpo[0].is_object()) {
            res.status = 400;
            res.set_content(texto({{"_status", "erro"}, {"_mensagem", "Corpo deve ser uma lista com um boleto"}}), "application/json");
            return;
        }
        const std::string nosso = corpo[0].value("TituloNossoNumero", std::string());
        if (reply == "http400" || reply == "http403") {
            res.status = reply == "http400" ? 400 : 403;
            res.set_content(texto({{"_status", "erro"}, {"_mensagem", res.status == 400 ? "Campos obrigatórios não informados"
                                                                                         : "Conta não autorizada"}}),
                            "application/json");
            return;
        }
        // Both are refusals inside an HTTP 200 reply, listed under _falha. Only "falha_com_id"
        // stores a slip and returns its id, so a later query finds it with situation FALHA and its
        // reason; "falha" leaves no trace in slips.
        if (reply == "falha_com_id" || reply == "falha") {
            Json item = Json::object();
            std::string id;
            if (reply == "falha_com_id") {
                id = novoId(scriptedId);
                slips[id] = Slip{id, entry.environment, "FALHA", "Nosso número já registrado", nosso, false};
                item["_dados"] = {{"idintegracao", id}};
            }
            item["_erro"] = {{"erros", {{"TituloNossoNumero", "Nosso número já utilizado em outro título"}}}};
            res.set_content(texto({{"_status", "sucesso"}, {"_dados", {{"_sucesso", Json::array()}, {"_falha", Json::array({item})}}}}),
                            "application/json");
            return;
        }
        const std::string id = novoId(scriptedId);
        // Assigning by key replaces a slip that already has this id, which a scripted id can
        // cause. The environment is stored because consulta matches on it.
        slips[id] = Slip{id, entry.environment, "SALVO", "", nosso, false};
        res.set_content(texto({{"_status", "sucesso"},
                               {"_dados", {{"_sucesso", Json::array({{{"idintegracao", id}, {"situacao", "SALVO"},
                                                                      {"TituloNossoNumero", nosso}}})},
                                           {"_falha", Json::array()}}}}),
                        "application/json");
    }

    // An unknown, discarded or other environment's slip gives a successful reply with an empty
    // list, not an error status.
    void consulta(const httplib::Request& req, const LoggedRequest& entry, httplib::Response& res)
    {
        std::string id;
        for (const auto& [n, v] : req.params) {
            std::string lower = n;
            // Parameter names are matched without regard to case. The cast matters because tolower
            // is undefined for negative char values.
            for (char& c : lower) c = char(std::tolower(static_cast<unsigned char>(c)));
            if (lower == "idintegracao") id = v;
        }
        Json dados = Json::array();
        // Without the parameter the id stays empty and finds nothing, since neither novoId nor a
        // script stores a slip under an empty id.
        const auto it = slips.find(id);
        if (it != slips.end() && !it->second.descartado && it->second.environment == entry.environment)
            dados.push_back({{"IdIntegracao", id}, {"situacao", it->second.situacao}, {"motivo", it->second.motivo},
                             {"TituloNossoNumero", it->second.nossoNumero}});
        res.set_content(texto({{"_status", "sucesso"}, {"_dados", dados}}), "application/json");
    }

    // Hands out a print protocol without storing it. An id it does not hold still gets one; only a
    // slip in FALHA is turned down.
    void impressao(const LoggedRequest& entry, const std::string& reply, httplib::Response& res)
    {
        const Json corpo = Json::parse(entry.text, nullptr, false);
        if (corpo.is_discarded() || !corpo.is_object() || !corpo.contains("Boletos") || !corpo["Boletos"].is_array()
            || !corpo.contains("TipoImpressao") || !corpo["TipoImpressao"].is_number_integer()) {
            res.status = 400;
            res.set_content(texto({{"_status", "erro"}, {"_mensagem", "TipoImpressao e Boletos são obrigatórios"}}), "application/json");
            return;
        }
        if (reply == "sem_dados") {
            res.set_content(texto({{"_status", "sucesso"}, {"_mensagem", "Sem dados"}}), "application/json");
            return;
        }
        // Only the first id of the list decides the outcome; an empty list counts as an unknown
        // slip.
        const std::string id = corpo["Boletos"].empty() ? std::string() : corpo["Boletos"][0].get<std::string>();
        const auto it = slips.find(id);
        // Draws from the same counter as novoId: after one registration that took PB100001, the
        // first print gets PR500002.
        const std::string protocolo = "PR" + std::to_string(500000 + ++counter);
        if (it != slips.end() && it->second.situacao == "FALHA") {
            res.set_content(texto({{"_status", "sucesso"}, {"_dados", {{"situacao", "FALHA"}, {"protocolo", protocolo}}}}),
                            "application/json");
            return;
        }
        Json dados = {{"protocolo", protocolo}};
        if (reply == "PROCESSANDO") dados["situacao"] = "PROCESSANDO";
        res.set_content(texto({{"_status", "sucesso"}, {"_dados", dados}}), "application/json");
    }

    // Handles each id on its own, so one reply can list both successes and failures. A body that
    // is not a list gives two empty lists, still with HTTP 200.
    void descarte(const LoggedRequest& entry, httplib::Response& res)
    {
        const Json corpo = Json::parse(entry.text, nullptr, false);
        Json sucesso = Json::array(), falhas = Json::array();
        if (!corpo.is_discarded() && corpo.is_array()) {
            for (const Json& id : corpo) {
                // An entry that is not a string is treated as not found and echoed back as it was
                // sent.
                const auto it = id.is_string() ? slips.find(id.get<std::string>()) : slips.end();
                if (it == slips.end()) {
                    falhas.push_back({{"idintegracao", id}, {"_erro", "Boleto não encontrado"}});
                } else {
                    // The slip is marked, not erased: consulta hides it, slips() still returns it,
                    // and discarding it again succeeds.
                    it->second.descartado = true;
                    it->second.situacao = "DESCARTADO";
                    sucesso.push_back({{"idintegracao", id}, {"situacao", "DESCARTADO"}});
                }
            }
        }
        res.set_content(texto({{"_status", "sucesso"}, {"_dados", {{"_sucesso", sucesso}, {"_falha", falhas}}}}), "application/json");
    }

    // Throws std::invalid_argument for a bad script; the HTTP route turns that into a 400. Entries
    // are applied as they are read, so those before the faulty one stay in effect.
    void apply(const std::string& text)
    {
        const Json s = Json::parse(text, nullptr, false);
        if (s.is_discarded() || !s.is_object()) throw std::invalid_argument("the script is not a JSON object");
        std::lock_guard lock(m);
        // Runs first, so that one script can clear the old state and then set up its own.
        if (s.value("reset", false)) resetLocked();
        if (s.contains("slips")) {
            for (const Json& b : s["slips"]) {
                Slip slip;
                slip.id = b.value("id", std::string());
                if (slip.id.empty()) throw std::invalid_argument("a slip needs its id");
                slip.environment = b.value("environment", std::string("homologacao"));
                slip.situacao = b.value("situacao", std::string("SALVO"));
                slip.motivo = b.value("motivo", std::string());
                slips[slip.id] = slip;
            }
        }
        if (s.contains("next")) {
            static const std::vector<std::string> ops{"registro", "consulta", "impressao", "download", "descarte"};
            for (const Json& n : s["next"]) {
                Next x;
                x.op = n.value("op", std::string());
                // Only the op is checked against a list. An unknown reply is accepted and leaves
                // the operation to answer as usual.
                if (std::find(ops.begin(), ops.end(), x.op) == ops.end()) throw std::invalid_argument("unknown op \"" + x.op + "\"");
                x.reply = n.value("reply", std::string());
                x.id = n.value("id", std::string());
                x.text = n.value("text", std::string());
                x.times = n.value("times", 1);
                x.ms = n.value("ms", -1);
                next.push_back(x);
            }
        }
    }

    // The caller holds m. Raising the generation also frees hanging requests, which then answer
    // from the emptied slips and are logged after the reset.
    void resetLocked()
    {
        slips.clear();
        next.clear();
        log.clear();
        ++hangGeneration;
        hangs.notify_all();
    }
};

SlipRegistrationSimulator::SlipRegistrationSimulator(Options options) : impl_(std::make_unique<Impl>())
{
    impl_->options = std::move(options);
}

SlipRegistrationSimulator::~SlipRegistrationSimulator() { stop(); }

void SlipRegistrationSimulator::start()
{
    Impl& i = *impl_;
    // An absent header reads as empty, so with an empty token here a request without token-sh
    // would pass the check in serve.
    if (i.options.tokenSh.empty()) throw std::runtime_error("no software-house token for the simulator");
    const bool secure = !i.options.certFile.empty();
    if (!secure && i.options.httpPort < 0) throw std::runtime_error("neither a certificate nor an http port");
    {
        std::lock_guard lock(i.m);
        // Cleared so that hangs work again when the simulator is started after a stop.
        i.stopping = false;
    }
    if (secure) {
        auto server = std::make_unique<httplib::SSLServer>(i.options.certFile.c_str(), i.options.keyFile.c_str());
        if (!server->is_valid()) throw std::runtime_error("cannot read the certificate or its key");
        // Routes go in before the server starts to listen, so the first request already finds
        // them.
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

void SlipRegistrationSimulator::stop()
{
    Impl& i = *impl_;
    {
        std::lock_guard lock(i.m);
        // Hanging handlers must be told first, or they would keep their server threads busy while
        // the servers shut down. The lock ends with this block because the handlers need m to wake
        // up.
        i.stopping = true;
        i.hangs.notify_all();
    }
    if (i.tls) simcommon::stopServing(*i.tls, i.tlsThread);
    if (i.plain) simcommon::stopServing(*i.plain, i.plainThread);
    // Empty pointers make a second stop harmless, as when the destructor follows an explicit call.
    i.tls.reset();
    i.plain.reset();
}

// Stays -1 until a start with a certificate; httpPort does the same for the plain server.
int SlipRegistrationSimulator::port() const { return impl_->tlsPort; }
int SlipRegistrationSimulator::httpPort() const { return impl_->plainPort; }

std::string SlipRegistrationSimulator::baseAddress(const std::string& environment) const
{
    const int p = impl_->tlsPort > 0 ? impl_->tlsPort : impl_->plainPort;
    return "127.0.0.1:" + std::to_string(p) + "/" + environment;
}

void SlipRegistrationSimulator::applyScript(const std::string& json) { impl_->apply(json); }

void SlipRegistrationSimulator::reset()
{
    std::lock_guard lock(impl_->m);
    impl_->resetLocked();
}

// Frees the requests hanging now, without touching slips or queued outcomes; a hang that begins
// later waits for its own release.
void SlipRegistrationSimulator::releaseHangs()
{
    std::lock_guard lock(impl_->m);
    ++impl_->hangGeneration;
    impl_->hangs.notify_all();
}

std::vector<LoggedRequest> SlipRegistrationSimulator::log() const
{
    std::lock_guard lock(impl_->m);
    return impl_->log;
}

// Returns copies in id order, the map's order, with discarded slips included.
std::vector<Slip> SlipRegistrationSimulator::slips() const
{
    std::lock_guard lock(impl_->m);
    std::vector<Slip> all;
    for (const auto& [id, s] : impl_->slips) all.push_back(s);
    return all;
}

std::string SlipRegistrationSimulator::pdf()
{
    // Built on the first call and kept, so each download returns identical bytes.
    static const std::string bytes = simcommon::smallPdf({"Boleto registrado", "Simulador do servico de registro"},
                                                         std::string("\x81\x8D\xE2\xE3", 4));
    return bytes;
}

} // namespace boletosim
