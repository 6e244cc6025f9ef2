/*
 * Answers averbaCTe20 SOAP calls over loopback HTTP with replies chosen by a script. A POST goes
 * to serve, which logs it, checks the headers, lets argumentos extract the four arguments and
 * compares the account; then it sends a fault, plain garbage or the XML built by answer, wrapped
 * by envelope. The handler shares the script, the log, the protocol counter and the stop flag with
 * the public methods under one mutex. start has to run before port and endpoint give a usable
 * address, and stop wakes a delayed request before it ends the server.
 */
#include "tools/kalvo-insurer-sim/InsurerSimulator.h"

#include <chrono>
#include <cstring>
#include <condition_variable>
#include <csignal>
#include <iostream>
#include <mutex>
#include <regex>
#include <stdexcept>
#include <thread>
#include <httplib.h>
#include "tools/common/LoopbackServer.h"

namespace insurersim {

namespace {

const char* kEnvelopeNs = "http://schemas.xmlsoap.org/soap/envelope/";

// `&amp;` has to be replaced last: `&amp;lt;` then becomes the text `&lt;`, whereas replacing it
// first would turn it into `<`. The search resumes behind each replacement, so inserted text is
// not expanded again in the same pass.
std::string unescaped(std::string s)
{
    const std::pair<const char*, const char*> refs[] = {{"&lt;", "<"}, {"&gt;", ">"}, {"&quot;", "\""}, {"&apos;", "'"}, {"&#13;", "\r"}, {"&amp;", "&"}};
    for (const auto& [from, to] : refs)
        for (size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + std::strlen(to)))
            s.replace(at, std::strlen(from), to);
    return s;
}

// The body is inserted as it is, so callers escape their text first. Nothing is transcoded either:
// the bytes have to be ISO-8859-1 already.
std::string envelope(const std::string& body)
{
    return std::string("<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"") + kEnvelopeNs
           + "\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\">"
             "<SOAP-ENV:Body>" + body + "</SOAP-ENV:Body></SOAP-ENV:Envelope>\n";
}

std::string fault(const std::string& code, const std::string& text)
{
    return envelope("<SOAP-ENV:Fault><faultcode>SOAP-ENV:" + code + "</faultcode><faultstring>" + simcommon::xmlEscape(text)
                    + "</faultstring></SOAP-ENV:Fault>");
}

} // namespace

// The mutex m guards next, log, protocol and stopping; the condition variable stopped signals a
// change of stopping.
struct InsurerSimulator::Impl {
    Options options;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    mutable std::mutex m;
    std::condition_variable stopped;
    bool stopping = false;
    Script next;
    std::vector<LoggedRequest> log;
    long protocol = 0;

    // The arguments of the call in order, or an error text.
    bool argumentos(const std::string& body, std::vector<std::pair<std::string, std::string>>& out, std::string& why) const
    {
        // This is a plain text search, so the envelope must use the prefix SOAP-ENV literally;
        // another prefix bound to the same namespace is refused.
        if (body.find(std::string("xmlns:SOAP-ENV=\"") + kEnvelopeNs + "\"") == std::string::npos
            || body.find("<SOAP-ENV:Envelope") == std::string::npos || body.find("<SOAP-ENV:Body") == std::string::npos) {
            why = "Envelope SOAP 1.1 esperado";
            return false;
        }
        // The operation's prefix is free, but `\1` demands the same one in the xmlns declaration
        // and the closing tag, as in `<NS1:averbaCTe20 xmlns:NS1="urn:ATMWebSvr">`. `[\s\S]` also
        // matches line breaks, which `.` would not.
        static const std::regex op(R"(<([A-Za-z0-9_]+):averbaCTe20\s+xmlns:\1="urn:ATMWebSvr"\s*>([\s\S]*)</\1:averbaCTe20>)");
        std::smatch mo;
        if (!std::regex_search(body, mo, op)) {
            why = "Operacao averbaCTe20 de urn:ATMWebSvr esperada";
            return false;
        }
        // The iterator below points into this string, so it needs a named copy that outlives the
        // loop.
        const std::string inner = mo[2].str();
        // An argument with another type or extra attributes does not match and is skipped, so it
        // shows up as a wrong count below.
        static const std::regex argumento(R"(<([A-Za-z0-9_]+) xsi:type="xsd:string">([^<]*)</\1>)");
        for (auto it = std::sregex_iterator(inner.begin(), inner.end(), argumento); it != std::sregex_iterator(); ++it)
            out.emplace_back((*it)[1].str(), unescaped((*it)[2].str()));
        const char* names[] = {"usuario", "senha", "codatm", "xmlCTe"};
        if (out.size() != 4) {
            why = "Quatro argumentos xsd:string esperados";
            return false;
        }
        for (int i = 0; i < 4; ++i)
            if (out[size_t(i)].first != names[i]) {
                why = std::string("Argumento ") + names[i] + " esperado na posicao " + std::to_string(i + 1);
                return false;
            }
        return true;
    }

    // The caller must hold m, since this reads next and advances protocol. Without a key in the
    // XML the document fields stay empty and the reply is still built.
    std::string answer(const std::string& xmlCte)
    {
        // Document fields from the CT-e key: CNPJ at 7-20, series 23-25, number 26-34.
        std::smatch k;
        std::string cnpj, serie, numero;
        static const std::regex key("CTe([0-9]{44})");
        if (std::regex_search(xmlCte, k, key)) {
            const std::string d = k[1].str();
            cnpj = d.substr(6, 14);
            // Going through a number drops leading zeros: series `001` becomes `1` and number
            // `000001234` becomes `1234`.
            serie = std::to_string(std::stoi(d.substr(22, 3)));
            numero = std::to_string(std::stol(d.substr(25, 9)));
        }
        char proto[40];
        // Each call uses up a number, even when the outcome doesn't show it. The first is
        // 06422026000000000001: eight fixed characters and twelve padded digits.
        std::snprintf(proto, sizeof proto, "06422026%012ld", ++protocol);
        const std::string head = "<NUMDOC>" + numero + "</NUMDOC><SERIEDOC>" + serie + "</SERIEDOC><FILIALDOC>1</FILIALDOC><CNPJEMISSOR>"
                                 + cnpj + "</CNPJEMISSOR>";
        const std::string protocolo = "<PROTOCOLO><DATA>2026-12-17</DATA><HORA>10:15:00</HORA><PROTOCOLONUMERO>" + std::string(proto)
                                      + "</PROTOCOLONUMERO></PROTOCOLO>";
        switch (next.outcome) {
        case Outcome::Teste: return "<RESPOSTA><TESTE>" + head + protocolo + "</TESTE></RESPOSTA>";
        case Outcome::Both:
            return "<RESPOSTA><TESTE>" + head + protocolo + "</TESTE><AVERBADO>" + head + protocolo + "</AVERBADO></RESPOSTA>";
        // AVERBADO occurs here only inside CDATA and as the start of a longer name, so a text
        // search finds it but an XML parser finds no such element.
        case Outcome::Missing: return "<RESPOSTA><INFO><![CDATA[<AVERBADO>]]></INFO><AVERBADO_X/></RESPOSTA>";
        case Outcome::Erro:
            return "<RESPOSTA><ERRO>" + head + "<ERRODETALHE><CODIGO>" + next.errorCode
                   + "</CODIGO><VALORENVIADO>150000.00</VALORENVIADO><VALORESPERADO>100000.00</VALORESPERADO><LIMITE>100000.00</LIMITE>"
                     "<DESCCOMPLETA>" + (next.errorCode == "001" ? "Documento ja averbado" : "Valor da mercadoria acima do limite")
                   + "</DESCCOMPLETA>" + (next.errorCode == "001" ? protocolo : "") + "</ERRODETALHE></ERRO></RESPOSTA>";
        case Outcome::Reply: return next.text;
        // Averbado lands here, and so does Hang once its wait is over. Fault and Garbage were
        // already answered in serve.
        default: return "<RESPOSTA><AVERBADO>" + head + protocolo + "</AVERBADO></RESPOSTA>";
        }
    }

    // The request is logged before any check, so refused ones appear in log() too. The lock is
    // held to the end, so requests are handled one at a time except while a Hang waits.
    void serve(const httplib::Request& req, httplib::Response& res)
    {
        std::unique_lock lock(m);
        log.push_back({req.path, req.get_header_value("SOAPAction"), req.get_header_value("Content-Type"), req.body});
        if (options.console) std::cout << "POST " << req.path << " SOAPAction: " << req.get_header_value("SOAPAction") << std::endl;
        auto faultReply = [&](const std::string& code, const std::string& text) {
            res.status = 500;
            res.set_content(fault(code, text), "text/xml; charset=ISO-8859-1");
        };
        // The double quotes are part of the expected header value.
        if (req.get_header_value("SOAPAction") != "\"urn:ATMWebSvr#averbaCTe20\"")
            return faultReply("Client", "SOAPAction urn:ATMWebSvr#averbaCTe20 esperada");
        const std::string type = req.get_header_value("Content-Type");
        if (type.rfind("text/xml", 0) != 0 || type.find("ISO-8859-1") == std::string::npos
            || req.body.find("encoding=\"ISO-8859-1\"") == std::string::npos)
            return faultReply("Client", "Corpo text/xml em ISO-8859-1 esperado");
        std::vector<std::pair<std::string, std::string>> p;
        std::string why;
        if (!argumentos(req.body, p, why)) return faultReply("Client", why);
        if (p[0].second != options.user || p[1].second != options.password)
            return faultReply("Client", "Usuario ou senha invalidos");
        // Waiting releases m, so script(), log() and stop() still work meanwhile. A negative ms
        // waits until stop(); 500 waits at most half a second. next is read again afterwards, so a
        // script set during the wait decides the reply.
        if (next.outcome == Outcome::Hang) {
            if (next.ms < 0) stopped.wait(lock, [&] { return stopping; });
            else stopped.wait_for(lock, std::chrono::milliseconds(next.ms), [&] { return stopping; });
        }
        if (next.outcome == Outcome::Fault) return faultReply("Server", next.text.empty() ? "Falha simulada" : next.text);
        if (next.outcome == Outcome::Garbage) {
            res.set_content("<html>Servico indisponivel", "text/html");
            return;
        }
        // The insurer's XML travels as escaped text inside the return string, so a client has to
        // parse the envelope first and then the string it holds.
        res.set_content(envelope("<NS1:averbaCTe20Response xmlns:NS1=\"urn:ATMWebSvr\"><return xsi:type=\"xsd:string\">"
                                 + simcommon::xmlEscape(answer(p[3].second)) + "</return></NS1:averbaCTe20Response>"),
                        "text/xml; charset=ISO-8859-1");
    }
};

InsurerSimulator::InsurerSimulator(Options options) : impl_(std::make_unique<Impl>())
{
    Impl& s = *impl_;
    s.options = std::move(options);
    s.server.Post(".*", [&s](const httplib::Request& req, httplib::Response& res) { s.serve(req, res); });
    // One request per connection, so no idle keep-alive connection occupies a server thread.
    s.server.set_keep_alive_max_count(1);
}

// Destroying a thread that is still joinable would terminate the process, hence the stop here.
InsurerSimulator::~InsurerSimulator() { stop(); }

void InsurerSimulator::start()
{
    Impl& s = *impl_;
    // A joinable thread means the server is already started, so a second call does nothing.
    if (s.thread.joinable()) return;
    if (s.options.password.empty()) throw std::runtime_error("the insurer simulator needs the password of its account");
    {
        std::lock_guard lock(s.m);
        // Without this reset, a Hang after a stop and restart would return at once.
        s.stopping = false;
    }
    s.port = simcommon::serveOnLoopback(s.server, s.options.port, s.thread);
}

void InsurerSimulator::stop()
{
    Impl& s = *impl_;
    if (!s.thread.joinable()) return;
    {
        std::lock_guard lock(s.m);
        // The flag is set under m so that a handler about to wait cannot miss the wake-up. It must
        // precede stopServing, or a Hang without time limit would never finish.
        s.stopping = true;
    }
    s.stopped.notify_all();
    simcommon::stopServing(s.server, s.thread);
}

int InsurerSimulator::port() const { return impl_->port; }
std::string InsurerSimulator::endpoint() const { return "http://127.0.0.1:" + std::to_string(impl_->port) + "/ATMWebSvr"; }

// The script stays in force for all later requests until it is replaced; it is not used up by one.
void InsurerSimulator::script(const Script& s)
{
    std::lock_guard lock(impl_->m);
    impl_->next = s;
}

std::vector<LoggedRequest> InsurerSimulator::log() const
{
    std::lock_guard lock(impl_->m);
    return impl_->log;
}

} // namespace insurersim
