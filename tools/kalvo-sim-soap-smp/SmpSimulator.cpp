/*
 * Plays a SOAP service that registers, finds and cancels SMP records kept in memory, for clients
 * that talk to it over loopback. A POST is parsed, offered to the scripted outcomes, then checked
 * for namespace, SOAPAction, member namespaces and token before an answer is built from the stored
 * records and the script's settings. Scripts act in two ways: queued outcomes replace the handling
 * of particular calls, while the settings for insertion, search and cancellation shape every
 * normal answer until changed or reset. Handlers and control calls share this state under one
 * mutex, which the last part of a request holds throughout.
 */
#include "tools/kalvo-sim-soap-smp/SmpSimulator.h"

#include <condition_variable>
#include <deque>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <httplib.h>
#include <nlohmann/json.hpp>
#include "tools/common/ScriptedSimulator.h"
#include "tools/common/SoapXml.h"

namespace smpsim {

using Json = nlohmann::ordered_json;
namespace sx = simcommon::soapxml;

namespace {

const char* const kPath = "/ApisulLog.Integracao.SMP.svc";
// Passed to addOutcomes along with a script's "next" entries. BuscaListaSMP has no entry in
// kArgumentos below, so the namespaces of its members are not checked.
const char* const kOps[] = {"InsereSMP",       "BuscaSMP",       "BuscaListaSMP",       "CancelaSMP",
                            "InserePontoSMP",  "FinalizaSMP",    "BuscaTiposCarga",     "BuscaTipoCarga",
                            "BuscaSMPPlanoViagem", "AtualizaPreSMPCarregamento", "ReprogramaSMP", "InserePreSMP"};
// The request object of each operation and the namespace (after the prefix) of its members.
const std::map<std::string, std::pair<const char*, const char*>> kArgumentos = {
    {"InsereSMP", {"smp", "ApisulLog.Integracao.Modelo"}},
    {"BuscaSMP", {"buscaSMPModeloIntegracao", "ApisulLog.Integracao.Modelo.Chamada"}},
    {"CancelaSMP", {"cancelaSMPModeloIntegracao", "ApisulLog.Integracao.Modelo.Chamada"}},
    {"InserePontoSMP", {"listPontoSMP", "ApisulLog.Integracao.Modelo"}},
    {"FinalizaSMP", {"finalizaSMPModeloIntegracao", "ApisulLog.Integracao.Modelo.Chamada"}},
    {"BuscaTiposCarga", {"buscaTiposCargaModeloIntegracao", "ApisulLog.Integracao.Modelo.Chamada"}},
    {"BuscaTipoCarga", {"buscaTipoCargaModeloIntegracao", "ApisulLog.Integracao.Modelo.Chamada"}},
    {"BuscaSMPPlanoViagem", {"buscaSMPPlanoViagem", "ApisulLog.Integracao.Modelo.Chamada"}},
    {"AtualizaPreSMPCarregamento", {"preSMPModeloIntegracao", "ApisulLog.Integracao.Modelo"}},
    {"ReprogramaSMP", {"reprogramacaoModeloIntegracao", "ApisulLog.Integracao.Modelo"}},
    {"InserePreSMP", {"preSMP", "ApisulLog.Negocio.Integracao.Modelo.REST.PreSMP"}}};

// One code and text pair of the message lists in a reply.
struct Mensagem {
    long codigo = 0;
    std::string texto;
};

std::vector<Mensagem> mensagens(const Json& j, const char* nome, std::vector<Mensagem> padrao = {})
{
    // The default applies only when the key is absent. A script that gives an empty array gets an
    // empty list, which is how the standard success message can be suppressed.
    if (!j.is_object() || !j.contains(nome)) return padrao;
    std::vector<Mensagem> r;
    for (const Json& m : j[nome]) r.push_back({m.value("codigo", 0L), m.value("mensagem", std::string())});
    return r;
}

// Every element at and below the node is in that namespace.
bool todosEm(xmlNode* n, const std::string& ns)
{
    // The starting node itself is not compared: the caller finds it in the service namespace,
    // while its members belong to a data contract one. A node without child elements passes.
    for (xmlNode* c : sx::elements(n)) {
        if (sx::ns(c) != ns || !todosEm(c, ns)) return false;
    }
    return true;
}

} // namespace

struct SmpSimulator::Impl : simcommon::ScriptedState {
    explicit Impl(Options o) : options(std::move(o)) {}

    Options options;
    std::vector<LoggedRequest> requests;
    // Both number and year identify a record, so 123456 of 2026 and 123456 of 2025 are separate
    // entries.
    std::map<std::pair<long, long>, std::string> smps;  // (number, year) -> status
    // Settings for the normal answers of InsereSMP, BuscaSMP and CancelaSMP. They stay in force
    // across calls, and an empty object means default behaviour.
    Json insere = Json::object(), busca = Json::object(), cancela = Json::object();
    long ano = 2026;
    // Number given to the next insertion when the script does not choose one.
    long proximo = 123456;

    // Full namespace from the configurable prefix and a fixed ending; used both to check requests
    // and to write replies, so the two stay consistent.
    std::string nsDe(const char* nome) const { return options.dataContractPrefix + nome; }

    void apply(const std::string& script)
    {
        Json j;
        try {
            // Parsed before the lock is taken and before anything changes, so text that is no JSON
            // leaves the state untouched.
            j = Json::parse(script);
        } catch (const std::exception& e) {
            throw std::invalid_argument(std::string("the script is no JSON: ") + e.what());
        }
        if (!j.is_object()) throw std::invalid_argument("the script is no JSON object");
        std::lock_guard lock(m);
        // Runs before the other keys are read, so one script can clear everything and set up the
        // next case. The token is not among the values put back: one set by an earlier script
        // stays.
        if (j.value("reset", false)) {
            next.clear();
            requests.clear();
            smps.clear();
            insere = busca = cancela = Json::object();
            ano = 2026;
            proximo = 123456;
        }
        if (j.contains("token")) options.token = j["token"].get<int>();
        if (j.contains("ano")) ano = j["ano"].get<long>();
        // Adds to the records already held, or overwrites the status of the same number and year.
        // Without "status" the record counts as under way.
        for (const Json& s : j.value("smps", Json::array())) smps[{s.value("numero", 0L), s.value("ano", 0L)}] = s.value("status", "Em andamento");
        // The whole settings object is replaced, not merged: keys from an earlier script that are
        // missing in the new one return to their defaults.
        if (j.contains("insere")) insere = j["insere"];
        if (j.contains("busca")) busca = j["busca"];
        if (j.contains("cancela")) cancela = j["cancela"];
        if (j.contains("next")) simcommon::addOutcomes(next, j["next"], kOps, 500);
    }

    // Called for each listener with its own secure flag, which the handler copies so that the log
    // can tell the two apart.
    void route(httplib::Server& s, bool secure)
    {
        simcommon::routeControl(
            s, m, requests,
            [](const LoggedRequest& r) {
                return Json({{"operation", r.operation}, {"soapAction", r.soapAction}, {"status", r.status},
                             {"secure", r.secure}});
            },
            [this](const std::string& script) { apply(script); });
        s.Post(kPath, [this, secure](const httplib::Request& q, httplib::Response& r) { serve(q, r, secure); });
    }

    // The b prefix is declared by resposta on the Result element, so this fragment is valid only
    // inside that content. An empty list still writes its element.
    std::string lista(const std::string& nome, const std::vector<Mensagem>& ms) const
    {
        std::string x = "<b:" + nome + ">";
        for (const Mensagem& msg : ms)
            x += "<b:RetornoMensagem><b:Codigo>" + std::to_string(msg.codigo) + "</b:Codigo><b:Mensagem>" + sx::escape(msg.texto)
                 + "</b:Mensagem></b:RetornoMensagem>";
        return x + "</b:" + nome + ">";
    }

    // Wraps ready-made XML: conteudo goes in as it is, so callers must escape free text first.
    // With comResultado false the Response element stays empty, like a service that returns no
    // result.
    std::string resposta(const std::string& op, const std::string& conteudo, bool comResultado = true) const
    {
        std::string x = "<" + op + "Response xmlns=\"" + options.serviceNamespace + "\">";
        if (comResultado)
            x += "<" + op + "Result xmlns:a=\"" + nsDe("ApisulLog.Integracao.Modelo.Retorno") + "\" xmlns:b=\""
                 + nsDe("ApisulLog.Modelo.Retorno") + "\" xmlns:c=\"" + nsDe("ApisulLog.Integracao.Modelo")
                 + "\" xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\">" + conteudo + "</" + op + "Result>";
        return sx::envelope(x + "</" + op + "Response>");
    }

    // A wrong token is reported as an ordinary result with an error message and a false
    // TransacaoOk, not as a SOAP fault, so a client has to read the body to notice it.
    std::string erroToken(const std::string& op) const
    {
        return resposta(op, lista("MensagensErro", {{401, "Token de integração inválido"}}) + "<b:TransacaoOk>false</b:TransacaoOk>");
    }

    void serve(const httplib::Request& req, httplib::Response& res, bool secure)
    {
        LoggedRequest entry;
        entry.soapAction = req.get_header_value("SOAPAction");
        entry.body = req.body;
        entry.secure = secure;
        // Logs the request and locks m to do so. It may be called only until serve takes the lock
        // itself further down; after that it would deadlock.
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
        // The nodes used below belong to this document, so it has to live until the reply is
        // built.
        sx::Doc doc = sx::parse(req.body);
        std::string motivo;
        xmlNode* op = sx::operation(doc.get(), motivo);
        if (!op) return falha(motivo);
        entry.operation = sx::local(op);
        if (options.console) std::cout << "POST " << kPath << " " << entry.operation << std::endl;
        std::optional<simcommon::ScriptedOutcome> scripted;
        // Scripted outcomes come before the namespace, SOAPAction and token checks, so they apply
        // even to a request those checks would refuse. When play returns false, serve leaves
        // without building a reply.
        if (!play(entry.operation, req, scripted, finish)) return;
        if (scripted && scripted->reply == "fault") return falha(scripted->text);
        // When this returns false, the scripted outcome has not supplied the reply and normal
        // handling continues.
        if (scripted && simcommon::answerScripted(*scripted, res)) return finish();
        if (sx::ns(op) != options.serviceNamespace) return falha("a operação não está no namespace do serviço: " + sx::ns(op));
        const std::string acao = options.serviceNamespace + "ISMP/" + entry.operation;
        // The action is accepted with or without the surrounding quotes, since clients differ in
        // sending them. It must name the same operation as the body.
        if (entry.soapAction != "\"" + acao + "\"" && entry.soapAction != acao) return falha("SOAPAction inválida: " + entry.soapAction);
        auto arg = kArgumentos.find(entry.operation);
        xmlNode* objeto = nullptr;
        if (arg != kArgumentos.end()) {
            // A missing request object is not a fault here; only one that is present has its
            // members checked.
            objeto = sx::child(op, arg->second.first, options.serviceNamespace);
            if (objeto && !todosEm(objeto, nsDe(arg->second.second)))
                return falha(std::string("os membros de ") + arg->second.first + " não estão no namespace " + nsDe(arg->second.second));
        }
        xmlNode* token = sx::child(op, "token", options.serviceNamespace);
        res.set_header("Content-Type", "text/xml; charset=utf-8");
        // Compared as text against the number's plain decimal form, so "007" does not match a
        // token of 7.
        if (!token || sx::text(token) != std::to_string(options.token)) {
            res.set_content(erroToken(entry.operation), "text/xml; charset=utf-8");
            return finish();
        }
        // Held to the end, so looking up a record, changing it and logging the call form one step.
        // From here entries are pushed directly, because finish would lock m again.
        std::lock_guard lock(m);
        const auto campo = [&](const char* nome, const std::string& ns) { return sx::text(sx::child(objeto, nome, ns)); };
        std::string corpo;
        if (entry.operation == "InsereSMP") {
            const bool ok = insere.value("transacaoOk", true);
            // The script's number and year win over the running ones.
            const long numero = insere.value("numero", proximo), anoSmp = insere.value("ano", ano);
            if (ok) {
                smps[{numero, anoSmp}] = "Em andamento";
                // Advances only when the running number was used: two plain insertions give 123456
                // and 123457, while a refused one or one with a scripted number consumes nothing.
                if (!insere.contains("numero")) ++proximo;
            }
            // Comes after the record is stored, so the client sees no result although the SMP
            // exists and a later BuscaSMP finds it.
            if (insere.value("semResultado", false)) {
                res.set_content(resposta(entry.operation, {}, false), "text/xml; charset=utf-8");
                entry.status = res.status;
                requests.push_back(entry);
                return;
            }
            corpo = lista("MensagensErro", mensagens(insere, "erros")) + (insere.value("semTransacaoOk", false) ? std::string()
                                                                           : "<b:TransacaoOk>" + std::string(ok ? "true" : "false") + "</b:TransacaoOk>")
                    + lista("MensagensAviso", mensagens(insere, "avisos"))
                    + lista("MensagensSucesso", mensagens(insere, "sucessos", {{1, "SMP incluída com sucesso"}}));
            // The numbers are returned only for an accepted insertion. IdSMP is derived from the
            // last five digits: 123456 gives 900000 + 23456 = 923456.
            if (ok)
                corpo += "<a:AnoSMP>" + std::to_string(anoSmp) + "</a:AnoSMP><a:IdSMP>" + std::to_string(900000 + numero % 100000)
                         + "</a:IdSMP><a:NumeroSMP>" + std::to_string(numero) + "</a:NumeroSMP>";
        } else if (entry.operation == "BuscaSMP" || entry.operation == "CancelaSMP") {
            const std::string nsCh = nsDe("ApisulLog.Integracao.Modelo.Chamada");
            // atol gives 0 for empty or non-numeric text, so such a request looks up number 0 and
            // normally ends as not found.
            const long numero = std::atol(campo("NumeroSMP", nsCh).c_str()), anoSmp = std::atol(campo("AnoSMP", nsCh).c_str());
            const bool busca_ = entry.operation == "BuscaSMP";
            const Json& cfg = busca_ ? busca : cancela;
            auto it = smps.find({numero, anoSmp});
            const bool ok = it != smps.end() && cfg.value("transacaoOk", true);
            // An unknown record gets the 404 message whatever the settings say; the scripted
            // errors are used only for a record that exists.
            corpo = lista("MensagensErro", it == smps.end() ? std::vector<Mensagem>{{404, "SMP não encontrada"}} : mensagens(cfg, "erros"))
                    + "<b:TransacaoOk>" + (ok ? "true" : "false") + "</b:TransacaoOk>";
            if (ok && busca_ && !cfg.value("semSMP", false)) {
                // A scripted status changes this reply only; the stored one remains and shows
                // again once the setting is gone.
                const std::string status = cfg.value("status", it->second);
                corpo += "<a:SMP xmlns:c=\"" + nsDe("ApisulLog.Integracao.Modelo") + "\"><c:AnoSMP>" + std::to_string(anoSmp)
                         + "</c:AnoSMP><c:NumeroSMP>" + std::to_string(numero) + "</c:NumeroSMP><c:Status>" + sx::escape(status)
                         + "</c:Status></a:SMP>";
            }
            if (ok && !busca_) {
                // With "cancelada" false the transaction still reports success but the record
                // keeps its status, which separates an accepted call from an actual cancellation.
                const bool cancelada = cfg.value("cancelada", true);
                corpo += std::string("<a:SMPCancelada>") + (cancelada ? "true" : "false") + "</a:SMPCancelada>";
                // Written through the iterator into the shared map, so a later BuscaSMP reports
                // the new status.
                if (cancelada) it->second = "Cancelada";
            }
        } else {
            // Other operations succeed without storing anything, so their effects cannot be
            // observed through BuscaSMP.
            corpo = "<b:MensagensErro/><b:TransacaoOk>true</b:TransacaoOk>";
        }
        res.set_content(resposta(entry.operation, corpo), "text/xml; charset=utf-8");
        entry.status = res.status;
        requests.push_back(entry);
    }
};

SmpSimulator::SmpSimulator(Options options) : impl_(std::make_unique<Impl>(std::move(options))) {}

// The route handlers hold a pointer to Impl, so serving ends before it is destroyed.
SmpSimulator::~SmpSimulator() { stop(); }

void SmpSimulator::start()
{
    Impl& i = *impl_;
    i.startServing(i.options.certFile, i.options.keyFile, i.options.port, i.options.httpPort,
                      [&i](httplib::Server& s, bool secure) { i.route(s, secure); });
}

void SmpSimulator::stop() { impl_->stopServing(); }

int SmpSimulator::port() const { return impl_->listeners.tlsPort(); }
int SmpSimulator::httpPort() const { return impl_->listeners.plainPort(); }
std::string SmpSimulator::address() const { return impl_->listeners.address(kPath); }

void SmpSimulator::applyScript(const std::string& json) { impl_->apply(json); }

// Uses the same path as a script, so records, log, queued outcomes, settings and numbering are
// cleared under one lock.
void SmpSimulator::reset() { impl_->apply(R"({"reset": true})"); }

void SmpSimulator::releaseHangs() { impl_->releaseHangs(); }

std::vector<LoggedRequest> SmpSimulator::log() const
{
    // Copied under the lock, so the result does not change while further requests are logged.
    std::lock_guard lock(impl_->m);
    return impl_->requests;
}

} // namespace smpsim
