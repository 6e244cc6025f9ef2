/*
 * Answers SOAP requests on a single path with canned replies that a JSON script can change.
 * Impl::serve parses the body to find the operation, lets a scripted outcome take over, then
 * checks namespaces, SOAPAction and account before it builds the reply with retorno. The scripted
 * reply values, the id counter and the request log live in Impl and are used under the lock on m,
 * because requests and scripts can arrive on different threads. The public class forwards to Impl;
 * start needs a non-empty password, and the destructor stops serving before Impl is destroyed.
 */
#include "tools/kalvo-sim-soap-viagem/ViagemSimulator.h"

#include <condition_variable>
#include <deque>
#include <iostream>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include "tools/common/ScriptedSimulator.h"
#include "tools/common/SoapXml.h"

namespace viagemsim {

using Json = nlohmann::ordered_json;
namespace sx = simcommon::soapxml;

namespace {

const char* const kPath = "/sivirafull/Service.asmx";
// Passed to addOutcomes along with a script's "next" entries. serve does not look operations up
// here: a name without a branch of its own gets Id 1.
const char* const kOps[] = {"sgrImportarProgramacao", "sgrAdicionarProgramacao", "sgrCancelaProgramacao", "sgrEditarProgramacao",
                            "sgrRetornaReservasCliente", "Autenticar", "ImportarViagem", "ImportarVendedor", "ImportarGerente",
                            "ImportarSupervisor", "ImportarPromotor", "ImportarMotorista", "GravarLog", "ImportarCliente",
                            "ImportarTransportadora", "ImportarProduto", "RetornarViagemDevolucao", "CancelarViagem",
                            "ConsultaIndicadores", "ImportarRoteiroViagem", "RetornarAnomalias", "RetornarNFsEntregues",
                            "RetornarStatusVeiculo", "ConsultarPlacaDisponivel", "ImportarViagemFaturada", "ImportarViagemPlanejada",
                            "CancelarViagemPlanejada"};

// Tests the elements below n at every depth but not n itself, so serve checks the operation
// element separately. One stray member deep inside gives false; an element without children gives
// true.
bool todosEm(xmlNode* n, const std::string& ns)
{
    for (xmlNode* c : sx::elements(n))
        if (sx::ns(c) != ns || !todosEm(c, ns)) return false;
    return true;
}

} // namespace

struct ViagemSimulator::Impl : simcommon::ScriptedState {
    explicit Impl(Options o) : options(std::move(o)) {}

    Options options;
    std::vector<LoggedRequest> requests;
    // Reply values by key; a key that is missing falls back to the default written in serve.
    Json importar = Json::object(), cancelar = Json::object();
    long proximo = 910001;

    void apply(const std::string& script)
    {
        // Parsing comes before the lock and before any change, so malformed JSON leaves the state
        // as it was.
        Json j;
        try {
            j = Json::parse(script);
        } catch (const std::exception& e) {
            throw std::invalid_argument(std::string("the script is no JSON: ") + e.what());
        }
        if (!j.is_object()) throw std::invalid_argument("the script is no JSON object");
        std::lock_guard lock(m);
        // Reset is applied first, so one script can clear the old state and set new values in the
        // same call.
        if (j.value("reset", false)) {
            next.clear();
            requests.clear();
            importar = cancelar = Json::object();
            proximo = 910001;
        }
        // Replaces the whole object instead of merging: after {"id": 5}, a script whose importar
        // holds only a mensagem drops the 5, and ids come from proximo again.
        if (j.contains("importar")) importar = j["importar"];
        if (j.contains("cancelar")) cancelar = j["cancelar"];
        if (j.contains("next")) simcommon::addOutcomes(next, j["next"], kOps, 500);
    }

    void route(httplib::Server& s, bool secure)
    {
        simcommon::routeControl(
            s, m, requests,
            [](const LoggedRequest& r) {
                // The body is left out of this JSON because it carries Login and Senha; log()
                // still returns it.
                return Json({{"operation", r.operation}, {"soapAction", r.soapAction}, {"status", r.status},
                             {"secure", r.secure}});
            },
            [this](const std::string& script) { apply(script); });
        s.Post(kPath, [this, secure](const httplib::Request& q, httplib::Response& r) { serve(q, r, secure); });
    }

    // The namespace declared on the response element covers everything inside it. Only the two
    // texts are escaped; op and the namespace go in as they are, so they must already be valid
    // XML.
    std::string retorno(const std::string& op, long id, const std::string& mensagem, const std::string& identificador) const
    {
        return sx::envelope("<" + op + "Response xmlns=\"" + options.serviceNamespace + "\"><" + op + "Result><Id>" + std::to_string(id)
                            + "</Id><Mensagem>" + sx::escape(mensagem) + "</Mensagem><Identificador>" + sx::escape(identificador)
                            + "</Identificador></" + op + "Result></" + op + "Response>");
    }

    void serve(const httplib::Request& req, httplib::Response& res, bool secure)
    {
        LoggedRequest entry;
        entry.soapAction = req.get_header_value("SOAPAction");
        entry.body = req.body;
        entry.secure = secure;
        // Logs a copy of entry with the status res has at that moment, so res must be filled
        // first. It locks m, so neither it nor falha may be called while m is held.
        const auto finish = [&] {
            entry.status = res.status;
            std::lock_guard lock(m);
            requests.push_back(entry);
        };
        const auto falha = [&](const std::string& texto) {
            res.status = 500;
            res.set_content(sx::fault("Client", texto), "text/xml; charset=utf-8");
            finish();
        };
        // op points into the tree held by doc, so doc has to live until the last read of op.
        sx::Doc doc = sx::parse(req.body);
        std::string motivo;
        xmlNode* op = sx::operation(doc.get(), motivo);
        if (!op) return falha(motivo);
        entry.operation = sx::local(op);
        if (options.console) std::cout << "POST " << kPath << " " << entry.operation << std::endl;
        std::optional<simcommon::ScriptedOutcome> scripted;
        // Scripted outcomes come before the namespace, SOAPAction and account checks, so they also
        // apply to requests that would fail those.
        if (!play(entry.operation, req, scripted, finish)) return;
        if (scripted && scripted->reply == "fault") return falha(scripted->text);
        if (scripted && simcommon::answerScripted(*scripted, res)) return finish();
        const std::string& ns = options.serviceNamespace;
        if (sx::ns(op) != ns || !todosEm(op, ns)) return falha("a mensagem não está no namespace do serviço " + ns);
        // The slash is added here, so the configured namespace must not end in one. The comparison
        // below accepts the value with or without quotes.
        const std::string acao = ns + "/" + entry.operation;
        if (entry.soapAction != "\"" + acao + "\"" && entry.soapAction != acao) return falha("SOAPAction inválida: " + entry.soapAction);
        const std::string login = sx::text(sx::child(op, "Login", ns)), senha = sx::text(sx::child(op, "Senha", ns));
        std::lock_guard lock(m);
        if (login != options.user || senha != options.password) {
            res.set_content(retorno(entry.operation, -2, "Login ou senha inválidos", {}), "text/xml; charset=utf-8");
        } else if (entry.operation == "ImportarViagem") {
            const std::string identificador = sx::text(sx::child(sx::child(op, "Viagem", ns), "Identificador", ns));
            // The counter moves only when the script gives no id: two plain imports get 910001 and
            // 910002, an import with a scripted id 0 gets 0, and the next plain one gets 910003.
            const long id = importar.value("id", proximo);
            if (!importar.contains("id")) ++proximo;
            res.set_content(retorno(entry.operation, id, importar.value("mensagem", std::string("Viagem importada com sucesso")), identificador),
                            "text/xml; charset=utf-8");
        } else if (entry.operation == "CancelarViagem") {
            res.set_content(retorno(entry.operation, cancelar.value("id", 1L), cancelar.value("mensagem", std::string("Viagem cancelada")),
                                    sx::text(sx::child(op, "Identificador", ns))),
                            "text/xml; charset=utf-8");
        } else {
            res.set_content(retorno(entry.operation, 1, "OK", {}), "text/xml; charset=utf-8");
        }
        // m is already held here, so the entry is pushed directly; finish would lock it a second
        // time.
        entry.status = res.status;
        requests.push_back(entry);
    }
};

ViagemSimulator::ViagemSimulator(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

ViagemSimulator::~ViagemSimulator() { stop(); }

void ViagemSimulator::start()
{
    Impl& i = *impl_;
    if (i.options.password.empty()) throw std::runtime_error("no account password for the simulator");
    i.startServing(i.options.certFile, i.options.keyFile, i.options.port, i.options.httpPort,
                      [&i](httplib::Server& s, bool secure) { i.route(s, secure); });
}

void ViagemSimulator::stop() { impl_->stopServing(); }

int ViagemSimulator::port() const { return impl_->listeners.tlsPort(); }
int ViagemSimulator::httpPort() const { return impl_->listeners.plainPort(); }
std::string ViagemSimulator::address() const { return impl_->listeners.address(kPath); }

void ViagemSimulator::applyScript(const std::string& json) { impl_->apply(json); }

// Goes through apply, so it takes the same lock and clears the same state as a script with
// "reset".
void ViagemSimulator::reset() { impl_->apply(R"({"reset": true})"); }

void ViagemSimulator::releaseHangs() { impl_->releaseHangs(); }

// Returns a copy made under the lock, since a request served meanwhile may grow the vector.
std::vector<LoggedRequest> ViagemSimulator::log() const
{
    std::lock_guard lock(impl_->m);
    return impl_->requests;
}

} // namespace viagemsim
