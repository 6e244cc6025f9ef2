/*
 * Answers the HTTP requests of a simulated SAT service from coupons kept in memory. A request goes
 * through Impl::serve, which logs it, checks its cookie, hands it by path to send, consult, cancel
 * or print, and then lets a failure set for that path replace the finished reply. The server's
 * threads and the public setters share the Impl state under one mutex, which serve holds for the
 * whole request except while it hangs. stop() raises the stopping flag and wakes the hung requests
 * before it shuts the server down, and a later start() lowers the flag again.
 */
#include "tools/kalvo-sat-sim/SatSimulator.h"

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <map>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <httplib.h>
#include "tools/common/LoopbackServer.h"

namespace satsim {

std::string maskPassword(const std::string& text)
{
    std::string out = text;
    // The search resumes one character past the name just found; the "***" put in holds no
    // "senha=", so the loop ends. "usuario=a&senha=abc;" becomes "usuario=a&senha=***;".
    for (size_t at = out.find("senha="); at != std::string::npos; at = out.find("senha=", at + 1)) {
        const size_t from = at + 6;
        size_t to = out.find_first_of(";&", from);
        if (to == std::string::npos) to = out.size();
        out.replace(from, to - from, "***");
    }
    return out;
}

namespace {

int hexValue(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Form decoding: "+" is a blank, %XX a byte.
std::string formDecoded(const std::string& s)
{
    std::string out;
    // "%41" gives 4 * 16 + 1 = 65, the letter A. A "%" without two hex digits after it is copied
    // as it stands.
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') out += ' ';
        else if (s[i] == '%' && i + 2 < s.size() && hexValue(s[i + 1]) >= 0 && hexValue(s[i + 2]) >= 0) {
            out += char(hexValue(s[i + 1]) * 16 + hexValue(s[i + 2]));
            i += 2;
        } else out += s[i];
    }
    return out;
}

std::string lower(std::string s)
{
    // std::tolower is undefined for a negative char, hence the cast. One byte replaces one byte,
    // so an offset found in the lowered copy also fits the original text; consult and cancel
    // depend on that.
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string pdfOf(const std::string& key)
{
    return "%PDF-1.4\n1 0 obj << /Type /Catalog /Pages 2 0 R >> endobj\n2 0 obj << /Type /Pages /Kids [] /Count 0 >> "
           "endobj\n% CF-e " + key + "\ntrailer << /Root 1 0 R >>\n%%EOF\n";
}

} // namespace

// The coupons, the failures, the logs and the settable reply texts are guarded by m. The helpers
// below do not lock: serve calls them with the lock already held.
struct SatSimulator::Impl {
    Options options;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex m;
    std::condition_variable stopped;
    bool stopping = false;
    std::map<std::string, Coupon> coupons;  // by integration id
    std::map<std::string, PathFailure> failures;
    std::vector<LoggedRequest> log;
    std::vector<std::string> printed;
    std::string sendStatus = "06000", sendText = "Emitido com sucesso";
    std::string cancelStatus = "07000", cancelText = "Cupom cancelado com sucesso";
    std::string notFound = "Nenhum registro foi encontrado";
    std::string pdfBody;
    long next = 0;

    std::string join(const std::vector<std::string>& fields) const
    {
        std::string r;
        for (size_t i = 0; i < fields.size(); ++i) r += (i ? options.delimiter : "") + fields[i];
        return r;
    }

    bool authorised(const httplib::Request& req) const
    {
        // The whole header is compared as one string, so the order of the fields, the letter case
        // and the closing ";" all count, and a second cookie beside this one is refused.
        const std::string expected = "ManagerAPIWeb=cnpj=" + options.cnpj + "&grupo=" + options.group + "&usuario="
                                     + options.user + "&senha=" + options.password + ";";
        return req.get_header_value("Cookie") == expected;
    }

    std::string send(const std::string& body)
    {
        std::istringstream lines(formDecoded(body));
        std::string line, id, tx2;
        bool formato = false, incluir = false, salvar = false;
        while (std::getline(lines, line)) {
            if (!line.empty() && line.back() == '\r') line.pop_back();
            tx2 += line + "\n";
            if (line == "Formato=tx2") formato = true;
            else if (line.rfind("IdIntegracao=", 0) == 0) id = line.substr(13);
            else if (line == "INCLUIR") incluir = true;
            else if (line == "SALVAR") salvar = true;
        }
        // The three marker lines and the id may come in any order, but each must be there, else
        // nothing is stored.
        if (!formato || !incluir || !salvar || id.empty())
            return join({"EXCEPTION", "EspdManSATException", "Arquivo TX2 invalido"});
        const std::string status = sendStatus;
        Coupon& c = coupons[id];
        // Key and number are made once per integration id, so sending an id again gives the same
        // ones back. The first coupon gets number "000001" and code "007919"; the 127th gets 127 *
        // 7919 = 1005713, cut to "005713".
        if (c.key.empty()) {
            char number[24], code[24];
            ++next;
            std::snprintf(number, sizeof number, "%06ld", next);
            std::snprintf(code, sizeof code, "%06ld", (next * 7919) % 1000000);
            c.id = id;
            c.number = number;
            c.key = std::string("CFe3526121111111111111159900004019") + number + code + "0";
        }
        c.tx2 = tx2;
        // With another status the coupon keeps its key and number but gains no status, and consult
        // answers the not-found text for a coupon without one. A later send of the id with "06000"
        // makes it found.
        if (status == "06000") c.status = status;
        return join({"2026" + c.number, c.key, status, sendText});
    }

    std::string consult(const httplib::Request& req) const
    {
        // The filter's value holds "=" itself: taken from the query as it came.
        const std::string alvo = req.target;
        const size_t at = lower(alvo).find("filtro=");
        // The value runs to the end of the query and is not URL-decoded, so the filter has to be
        // the last parameter. The names match in any case, while the id keeps its own.
        const std::string filtro = at == std::string::npos ? std::string() : alvo.substr(at + 7);
        const std::string prefix = "idintegracao=";
        const std::string id = lower(filtro).rfind(prefix, 0) == 0 ? filtro.substr(prefix.size()) : std::string();
        auto it = coupons.find(id);
        if (it == coupons.end() || it->second.status.empty()) return notFound;
        const Coupon& c = it->second;
        const bool cancelled = c.status == "07000";
        return join({c.key, "CFe", c.status, "SAT", "2026-12-17", "10:15:30", c.number, "900004019", "187.40",
                     cancelled ? "Cupom cancelado" : "Autorizado o uso do CF-e"});
    }

    std::string cancel(const std::string& body)
    {
        const std::string decoded = formDecoded(body);
        const std::string prefix = "chavenota=";
        const std::string key = lower(decoded).rfind(prefix, 0) == 0 ? decoded.substr(prefix.size()) : std::string();
        // The map is ordered by integration id, so a coupon is looked up by key with a walk
        // through all of them.
        for (auto& [id, c] : coupons) {
            if (c.key != key) continue;
            // A scripted refusal leaves the coupon's status as it was, so consult goes on
            // reporting it as before.
            if (cancelStatus == "07000") c.status = "07000";
            return join({"2027" + c.number, cancelStatus, cancelText});
        }
        return join({"0", "07098", "Chave de acesso nao encontrada"});
    }

    std::string print(const httplib::Request& req)
    {
        const std::string key = req.get_param_value("ChaveNota");
        if (req.get_param_value("Url") == "1")
            return "http://127.0.0.1:" + std::to_string(port) + "/_sim/pdf/" + key + ".pdf";
        printed.push_back(req.params.empty() ? std::string() : req.target.substr(req.target.find('?') + 1));
        return "Impressao enviada";
    }

    void serve(const httplib::Request& req, httplib::Response& res)
    {
        std::unique_lock lock(m);
        LoggedRequest l{req.method, req.path, req.target.find('?') == std::string::npos ? "" : req.target.substr(req.target.find('?') + 1),
                        req.body, req.get_header_value("Cookie"), req.get_header_value("Content-Type")};
        // Logged before the cookie check, so refused and unknown requests show up in log() too.
        log.push_back(l);
        if (options.console) std::cout << req.method << ' ' << req.target << ' ' << maskPassword(l.cookie) << std::endl;
        if (req.path.rfind("/_sim/pdf/", 0) == 0) {
            std::string key = req.path.substr(10);
            // Takes off the four characters of ".pdf"; a shorter name is left whole.
            if (key.size() > 4) key.resize(key.size() - 4);
            res.set_content(pdfBody.empty() ? pdfOf(key) : pdfBody, "application/pdf");
            return;
        }
        if (req.path.rfind("/ManagerAPIWeb/", 0) != 0) {
            res.status = 404;
            return;
        }
        std::string reply;
        if (!authorised(req)) {
            res.set_content(join({"EXCEPTION", "EspdManSATException", "Acesso negado"}), "text/html");
            return;
        }
        const std::string op = lower(req.path.substr(15));
        // Looked up with the path exactly as requested, though the operation below is matched in
        // any case. A failure must therefore be set with the spelling the client uses.
        auto failure = failures.find(req.path);
        if (failure != failures.end() && failure->second.failure == Failure::Hang) {
            const int ms = failure->second.ms;
            // Waiting releases m, so other requests and stop() can go on. A negative time waits
            // for stop() alone; otherwise the wait ends at the time given or at stop(), whichever
            // is first, and the request is then carried out.
            if (ms < 0) stopped.wait(lock, [&] { return stopping; });
            else stopped.wait_for(lock, std::chrono::milliseconds(ms), [&] { return stopping; });
        }
        if (op == "nfce/envia") reply = send(req.body);
        else if (op == "nfce/consultaoffline") reply = consult(req);
        else if (op == "nfce/cancela") reply = cancel(req.body);
        else if (op == "nfce/imprime") reply = print(req);
        else reply = join({"EXCEPTION", "EspdManSATException", "Recurso desconhecido"});
        // The operation has already run here, so a failure spoils the reply and not its effect: a
        // send answered with an empty body still leaves its coupon stored.
        if (failure != failures.end()) {
            const PathFailure& f = failure->second;
            switch (f.failure) {
            case Failure::Exception: reply = join({"EXCEPTION", "EspdManSATException", f.text}); break;
            case Failure::Garbage: reply = std::string("\x01\x7f<html>?" "?</html>", 16); break;
            // Each delimiter in the finished reply becomes ";", so "a|b" goes out as "a;b". The
            // text after the last delimiter is added before the loop ends.
            case Failure::Delimiter: {
                std::string r;
                for (size_t at = 0;;) {
                    const size_t d = reply.find(options.delimiter, at);
                    r += reply.substr(at, d == std::string::npos ? std::string::npos : d - at);
                    if (d == std::string::npos) break;
                    r += ';';
                    at = d + options.delimiter.size();
                }
                reply = r;
                break;
            }
            case Failure::Reply: reply = f.text; break;
            case Failure::Empty: reply.clear(); break;
            case Failure::Hang: break;
            }
        }
        res.set_content(reply, "text/html; charset=utf-8");
    }
};

SatSimulator::SatSimulator(Options options) : impl_(std::make_unique<Impl>())
{
    Impl& s = *impl_;
    s.options = std::move(options);
    // The delimiter may not be empty: the loop of the delimiter failure moves on by its length and
    // would never end.
    if (s.options.delimiter.empty()) s.options.delimiter = "|";
    s.server.Get(".*", [&s](const httplib::Request& req, httplib::Response& res) { s.serve(req, res); });
    s.server.Post(".*", [&s](const httplib::Request& req, httplib::Response& res) { s.serve(req, res); });
    s.server.set_keep_alive_max_count(1);
}

// The handlers hold a reference to the Impl, so serving has to end before impl_ is released.
SatSimulator::~SatSimulator() { stop(); }

void SatSimulator::start()
{
    Impl& s = *impl_;
    if (s.thread.joinable()) return;
    if (s.options.password.empty()) throw std::runtime_error("the SAT simulator needs the password of its account");
    {
        // Without this a restarted simulator would still see the flag of the last stop() and its
        // hang failures would return at once.
        std::lock_guard lock(s.m);
        s.stopping = false;
    }
    s.port = simcommon::serveOnLoopback(s.server, s.options.port, s.thread);
}

void SatSimulator::stop()
{
    Impl& s = *impl_;
    if (!s.thread.joinable()) return;
    {
        // Set under the lock, so a request that has just tested the flag and is about to wait
        // cannot miss the wake-up.
        std::lock_guard lock(s.m);
        s.stopping = true;
    }
    s.stopped.notify_all();
    simcommon::stopServing(s.server, s.thread);
}

int SatSimulator::port() const { return impl_->port; }

void SatSimulator::setSendStatus(const std::string& status, const std::string& description)
{
    std::lock_guard lock(impl_->m);
    // Only the status falls back to its default; an empty description is sent as an empty field.
    impl_->sendStatus = status.empty() ? "06000" : status;
    impl_->sendText = description;
}

void SatSimulator::setCancelStatus(const std::string& status, const std::string& description)
{
    std::lock_guard lock(impl_->m);
    impl_->cancelStatus = status.empty() ? "07000" : status;
    impl_->cancelText = description;
}

void SatSimulator::setNotFoundText(const std::string& text)
{
    std::lock_guard lock(impl_->m);
    impl_->notFound = text.empty() ? "Nenhum registro foi encontrado" : text;
}

void SatSimulator::setPdfBody(const std::string& body)
{
    std::lock_guard lock(impl_->m);
    impl_->pdfBody = body;
}

void SatSimulator::failPath(const std::string& path, const PathFailure& failure)
{
    std::lock_guard lock(impl_->m);
    impl_->failures[path] = failure;
}

void SatSimulator::clearFailures()
{
    std::lock_guard lock(impl_->m);
    impl_->failures.clear();
}

void SatSimulator::putCoupon(const Coupon& coupon)
{
    std::lock_guard lock(impl_->m);
    // Replaces a coupon held under the same id. One put without a status is not found by consult,
    // and one without a key gets a key and number at its next send.
    impl_->coupons[coupon.id] = coupon;
}

std::vector<Coupon> SatSimulator::coupons() const
{
    std::lock_guard lock(impl_->m);
    std::vector<Coupon> all;
    for (const auto& [id, c] : impl_->coupons) all.push_back(c);
    return all;
}

std::vector<LoggedRequest> SatSimulator::log() const
{
    std::lock_guard lock(impl_->m);
    return impl_->log;
}

std::vector<std::string> SatSimulator::printed() const
{
    std::lock_guard lock(impl_->m);
    return impl_->printed;
}

} // namespace satsim
