/*
 * Plays the tax authority's SOAP services for NF-e, NFC-e, CT-e and MDF-e on loopback, with
 * documents, events and failures kept in memory. Impl::serve takes each request: paths under
 * /_sim/ go to admin, the rest to serveService, which opens the envelope, notes any failure set
 * for the service and passes the inner message to answer. answer picks the reply by the message's
 * root element and updates the stored documents, and serve then applies the failure and writes the
 * response. The request threads, the setters and applyScript share this state under one mutex.
 * start() prepares xmlsec and loads the signer key before it serves, and stop() wakes hung
 * requests before it shuts the server down.
 */
#include "tools/kalvo-sefaz-sim/SefazSimulator.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <ctime>
#include <iostream>
#include <map>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <httplib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <nlohmann/json.hpp>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <xmlsec/crypto.h>
#include <xmlsec/errors.h>
#include <xmlsec/xmldsig.h>
#include <xmlsec/xmlsec.h>
#include <xmlsec/xmltree.h>
#include <zlib.h>
#include "tools/common/LoopbackServer.h"

namespace sefazsim {

// Modulo 11 check digit: the digits are weighted 2 to 9 from the right, starting again at 2, and
// the sum's remainder is taken from 11. For "12" the sum is 2 * 2 + 1 * 3 = 7, so the digit is 4;
// for "6" it is 12, remainder 1, so the digit is 0. The text must hold digits only, since
// characters are not checked.
int checkDigit(const std::string& first43)
{
    int sum = 0, weight = 2;
    for (auto it = first43.rbegin(); it != first43.rend(); ++it) {
        sum += (*it - '0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

namespace {

using Json = nlohmann::json;

// Used both to recognise an incoming envelope and to write the outgoing ones, so a request in
// another SOAP version's namespace is refused.
const char* kEnv12 = "http://www.w3.org/2003/05/soap-envelope";

// Takes the place of xmlsec's own error printer. Refused signatures are an ordinary result here
// and would otherwise fill the error output.
void quiet(const char*, int, const char*, const char*, const char*, int, const char*) {}

void initXmlSec()
{
    // xmlsec's set-up is global to the process, so it runs once however many simulators are
    // started. It has to come before a key is loaded or a signature checked.
    static std::once_flag once;
    std::call_once(once, [] {
        xmlSecInit();
        xmlSecCryptoAppInit(nullptr);
        xmlSecCryptoInit();
        xmlSecErrorsSetCallback(&quiet);
    });
}

struct DocFree { void operator()(xmlDoc* d) const { xmlFreeDoc(d); } };
using Doc = std::unique_ptr<xmlDoc, DocFree>;

// Gives null for text that is not well-formed, which callers must test. The options keep libxml2
// off the network and its messages off the error output.
Doc parse(const std::string& text)
{
    return Doc(xmlReadMemory(text.data(), int(text.size()), "m.xml", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// The local name without a namespace prefix, and "" for null, so callers can compare without
// testing the node first.
std::string name(const xmlNode* n) { return n ? reinterpret_cast<const char*>(n->name) : ""; }

xmlNode* firstElement(xmlNode* n)
{
    for (xmlNode* c = n ? n->children : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

xmlNode* nextElement(xmlNode* n)
{
    for (xmlNode* c = n ? n->next : nullptr; c; c = c->next)
        if (c->type == XML_ELEMENT_NODE) return c;
    return nullptr;
}

// The first element of the name at or below the node, depth first.
xmlNode* find(xmlNode* n, const char* wanted)
{
    // The walk covers the node's following siblings as well as what lies below them. Callers
    // therefore pass a parent's children pointer to search everything inside the parent but not
    // the parent itself.
    for (xmlNode* c = n; c; c = c->next) {
        if (c->type != XML_ELEMENT_NODE) continue;
        if (name(c) == wanted) return c;
        if (xmlNode* below = find(c->children, wanted)) return below;
    }
    return nullptr;
}

// Looks at direct children only, unlike find, so an element of the same name nested deeper is not
// taken for another document or event.
std::vector<xmlNode*> children(xmlNode* n, const char* wanted)
{
    std::vector<xmlNode*> out;
    for (xmlNode* c = firstElement(n); c; c = nextElement(c))
        if (name(c) == wanted) out.push_back(c);
    return out;
}

std::string text(xmlNode* n)
{
    if (!n) return {};
    xmlChar* c = xmlNodeGetContent(n);
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    // libxml2 hands over a copy that the caller must free, here and in attr.
    xmlFree(c);
    return s;
}

std::string textOf(xmlNode* root, const char* wanted) { return text(find(root, wanted)); }

std::string attr(xmlNode* n, const char* a)
{
    xmlChar* c = n ? xmlGetProp(n, BAD_CAST a) : nullptr;
    std::string s = c ? reinterpret_cast<const char*>(c) : "";
    xmlFree(c);
    return s;
}

// Format 0 adds no indentation. The text is parsed again before its signature is checked, and
// added blanks inside a signed element would change its digest.
std::string dump(xmlDoc* doc, xmlNode* n)
{
    xmlBufferPtr buf = xmlBufferCreate();
    xmlNodeDump(buf, doc, n, 0, 0);
    std::string s(reinterpret_cast<const char*>(xmlBufferContent(buf)), size_t(xmlBufferLength(buf)));
    xmlBufferFree(buf);
    return s;
}

std::string now()
{
    // Moves the clock back three hours and prints it as UTC with a fixed "-03:00", so the result
    // does not depend on the machine's time zone: 15:00 UTC gives 12:00:00-03:00.
    const std::time_t t = std::time(nullptr) - 3 * 3600;
    std::tm tm{};
    gmtime_r(&t, &tm);
    char buf[40];
    std::strftime(buf, sizeof buf, "%Y-%m-%dT%H:%M:%S-03:00", &tm);
    return buf;
}

std::string trim(const std::string& s)
{
    const size_t a = s.find_first_not_of(" \t\r\n");
    // Text of blanks only must return here, as the last line counts from a first character that is
    // not blank.
    if (a == std::string::npos) return {};
    return s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
}

std::string base64Decode(const std::string& in)
{
    static const std::string chars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // bits counts how many bits beyond a full byte are waiting, so it starts at -8. For "TWFu" the
    // first two characters give 19 * 64 + 22 = 1238 and bits 4, and 1238 >> 4 = 77, the letter M.
    int val = 0, bits = -8;
    for (unsigned char c : in) {
        // Padding and line breaks carry no bits and are skipped. Another character outside the
        // alphabet makes the whole result empty, which the caller takes for a bad message.
        if (c == '=' || std::isspace(c)) continue;
        const size_t d = chars.find(char(c));
        if (d == std::string::npos) return {};
        val = (val << 6) + int(d);
        bits += 6;
        if (bits >= 0) {
            out.push_back(char((val >> bits) & 0xFF));
            bits -= 8;
        }
    }
    return out;
}

// A gzip stream's content; empty when it is not one.
std::string gunzip(const std::string& in)
{
    if (in.empty()) return {};
    z_stream z{};
    // 15 is the largest window, and adding 16 makes zlib accept the gzip wrapper only, so a bare
    // deflate or zlib stream is refused.
    if (inflateInit2(&z, 15 + 16) != Z_OK) return {};
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
    z.avail_in = uInt(in.size());
    std::string out;
    char buf[16384];
    int r = Z_OK;
    // Each pass empties the buffer into the result. Input that stops early ends the loop with an
    // error code instead of Z_STREAM_END, and the partial content is then dropped.
    while (r == Z_OK) {
        z.next_out = reinterpret_cast<Bytef*>(buf);
        z.avail_out = sizeof buf;
        r = inflate(&z, Z_NO_FLUSH);
        out.append(buf, sizeof buf - z.avail_out);
    }
    inflateEnd(&z);
    return r == Z_STREAM_END ? out : std::string();
}

// The value is escaped, so this suits leaf elements only; elements that hold others are joined by
// hand in the methods below.
std::string tag(const std::string& n, const std::string& v) { return "<" + n + ">" + simcommon::xmlEscape(v) + "</" + n + ">"; }

std::string lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Holds successes as well as refusals: "100" is stored in it too. An empty reason means that
// reasonOf takes the text from its table.
struct Rejection {
    std::string cStat, reason;
};

// What an enviNFe message was given, kept by receipt number until it is asked for. The results
// stand in the order of the message, and processing is how many more queries are told to wait.
struct Batch {
    std::vector<std::pair<std::string, Rejection>> results;   // key → status
    int processing = 0;
    std::string tpAmb;
};

// A default one, with an empty body, is what serveService returns when a failure is to shape the
// response; serve tests for that after a hang.
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "application/soap+xml; charset=utf-8";
};

// A SOAP 1.2 fault goes out with HTTP status 500. The code is given without its prefix, as
// "Sender", and the reason is escaped.
Reply fault(const std::string& code, const std::string& reason)
{
    Reply r;
    r.status = 500;
    r.body = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") + kEnv12
             + "\"><soap:Body><soap:Fault><soap:Code><soap:Value>soap:" + code
             + "</soap:Value></soap:Code><soap:Reason><soap:Text xml:lang=\"pt\">" + simcommon::xmlEscape(reason)
             + "</soap:Text></soap:Reason></soap:Fault></soap:Body></soap:Envelope>";
    return r;
}

const std::map<std::string, std::string>& reasons()
{
    static const std::map<std::string, std::string> r{
        {"100", "Autorizado o uso da NF-e"},
        {"101", "Cancelamento de NF-e homologado"},
        {"102", "Inutilizacao de numero homologado"},
        {"103", "Lote recebido com sucesso"},
        {"104", "Lote processado"},
        {"105", "Lote em processamento"},
        {"106", "Lote nao localizado"},
        {"107", "Servico em Operacao"},
        {"108", "Servico Paralisado Momentaneamente (curto prazo)"},
        {"109", "Servico Paralisado sem Previsao"},
        {"110", "Uso Denegado"},
        {"128", "Lote de Evento Processado"},
        {"132", "Encerramento de MDF-e homologado"},
        {"135", "Evento registrado e vinculado a NF-e"},
        {"204", "Rejeicao: Duplicidade de NF-e"},
        {"217", "Rejeicao: NF-e nao consta na base de dados da SEFAZ"},
        {"222", "Rejeicao: Protocolo de Autorizacao de Uso difere do cadastrado"},
        {"236", "Rejeicao: Chave de Acesso com digito verificador invalido"},
        {"297", "Rejeicao: Assinatura difere do calculado"},
        {"494", "Rejeicao: Chave de Acesso inexistente"},
        {"539", "Rejeicao: Duplicidade de NF-e com diferenca na Chave de Acesso"},
        {"573", "Rejeicao: Duplicidade de evento"},
        {"218", "Rejeicao: NF-e ja esta cancelada na base de dados da SEFAZ"},
        {"656", "Rejeicao: Consumo Indevido"},
    };
    return r;
}

// A given text wins, then the table, then a general text, so a scripted status that the table
// lacks still gets a reason.
std::string reasonOf(const std::string& cStat, const std::string& given = "")
{
    if (!given.empty()) return given;
    const auto it = reasons().find(cStat);
    return it == reasons().end() ? "Rejeicao: simulada" : it->second;
}

} // namespace

// m guards the members declared after it. server, port and signer are set by start(), while
// options come from the constructor. answer, receive and the other helpers that touch the guarded
// state expect the lock to be held, whereas serveService and applyScript take it themselves and
// must be called without it.
struct SefazSimulator::Impl {
    Options options;
    std::unique_ptr<httplib::Server> server;
    std::thread thread;
    int port = -1;
    xmlSecKey* signer = nullptr;

    mutable std::mutex m;
    std::condition_variable hangs;
    bool stopping = false;
    std::map<std::string, Document> docs;
    std::map<std::string, Rejection> results, eventResults;
    // Both halves are in lower case, by the setters and by answer alike, so the lookup does not
    // depend on the spelling in the address.
    std::map<std::string, Rejection> status;   // "kind/authorizer"
    std::map<std::string, ServiceFailure> failures;
    std::map<std::string, Batch> batches;
    // One counter per kind of query and its key or receipt, such as "chave:" and the key, so
    // asking for a receipt does not use up the queries of a document.
    std::map<std::string, int> consults;
    std::map<std::string, std::string> epecs;   // CT-e key → protocol of its EPEC event
    int processingConsults = 0, queryLimit = 0;
    long long sequence = 0;
    std::vector<LoggedRequest> requests;

    // A receipt or protocol number: the prefix and a sequence, 15 digits in all.
    std::string next(const char* prefix)
    {
        char buf[32];
        // The width shrinks by the prefix's length: the first number with "35" is "35" and 1
        // padded to 13 digits, "350000000000001". Receipts and protocols draw on the same
        // sequence, and a scripted reset leaves it running.
        std::snprintf(buf, sizeof buf, "%s%0*lld", prefix, int(15 - std::strlen(prefix)), ++sequence);
        return buf;
    }

    // Every element of the message whose Id names it must carry a Signature made with the signer's
    // key, right after it.
    bool signatureOk(xmlDoc* doc, xmlNode* signedElement)
    {
        // Without a signer certificate in the options every signature passes, even a missing one.
        if (!signer) return true;
        xmlAttr* id = xmlHasProp(signedElement, BAD_CAST "Id");
        xmlNode* sig = nextElement(signedElement);
        if (!id || !sig || name(sig) != "Signature") return false;
        xmlChar* value = xmlNodeListGetString(doc, id->children, 1);
        // A signature refers to its element as "#id", which xmlsec looks up among the document's
        // registered IDs. With no DTD libxml2 does not know that the "Id" attribute is one, so it
        // is registered here, once per value.
        if (!xmlGetID(doc, value)) xmlAddID(nullptr, doc, value, id);
        xmlFree(value);
        xmlSecDSigCtx* ctx = xmlSecDSigCtxCreate(nullptr);
        // The context destroys its key along with itself, so it gets a copy and the signer lives
        // on for the next check.
        ctx->signKey = xmlSecKeyDuplicate(signer);
        // Both tests are needed: the return value says whether the check could be carried out, the
        // status whether the signature matched.
        const bool ok = xmlSecDSigCtxVerify(ctx, sig) >= 0 && ctx->status == xmlSecDSigStatusSucceeded;
        xmlSecDSigCtxDestroy(ctx);
        return ok;
    }

    // Counts only while a limit is set. With a limit of 2 the first two queries pass and the third
    // and later ones are refused until a scripted reset clears the counts.
    bool tooMany(const std::string& what)
    {
        return queryLimit > 0 && ++consults[what] > queryLimit;
    }

    // Returns the reply's opening part with the root element still open; the caller adds its own
    // elements and the closing tag. A message without tpAmb is answered as environment "2".
    static std::string head(const std::string& root, const std::string& ns, const std::string& versao,
                            const std::string& tpAmb, const std::string& cStat, const std::string& reason)
    {
        return "<" + root + " xmlns=\"" + ns + "\" versao=\"" + versao + "\">" + tag("tpAmb", tpAmb.empty() ? "2" : tpAmb)
               + tag("verAplic", "SIM-1.0") + tag("cStat", cStat) + tag("xMotivo", reasonOf(cStat, reason));
    }

    // d is null for a result without a stored document; the entry then has the present time and no
    // protocol number.
    std::string protNFe(const std::string& key, const Rejection& r, const std::string& tpAmb, const Document* d)
    {
        std::string p = "<protNFe versao=\"4.00\"><infProt>" + tag("tpAmb", tpAmb) + tag("verAplic", "SIM-1.0")
                        + tag("chNFe", key) + tag("dhRecbto", d ? d->authorizedAt : now());
        if (d && !d->protocol.empty()) p += tag("nProt", d->protocol);
        return p + tag("cStat", r.cStat) + tag("xMotivo", reasonOf(r.cStat, r.reason)) + "</infProt></protNFe>";
    }

    // The reply to one event, for all the document kinds: the callers choose root, version and key
    // element, and the defaults fit an NF-e cancellation. An empty protocol leaves nProt out and
    // an empty time means now. Types other than 110112 are labelled "Cancelamento" with sequence
    // 1, which the correction letter and the EPEC event replace afterwards.
    std::string retEvento(const std::string& key, const std::string& orgao, const std::string& tpAmb,
                          const Rejection& r, const std::string& protocol, const std::string& at, const char* keyTag,
                          const std::string& root = "retEvento", const std::string& versao = "1.00",
                          const std::string& tpEvento = "110111")
    {
        std::string s = "<" + root + " versao=\"" + versao + "\"><infEvento>" + tag("tpAmb", tpAmb)
                        + tag("verAplic", "SIM-1.0") + tag("cOrgao", orgao) + tag("cStat", r.cStat)
                        + tag("xMotivo", reasonOf(r.cStat, r.reason)) + tag(keyTag, key) + tag("tpEvento", tpEvento)
                        + tag("xEvento", tpEvento == "110112" ? "Encerramento" : "Cancelamento") + tag("nSeqEvento", "1")
                        + tag("dhRegEvento", at.empty() ? now() : at);
        if (!protocol.empty()) s += tag("nProt", protocol);
        return s + "</infEvento></" + root + ">";
    }

    // One document of a synchronous reception (CT-e, MDF-e): its key and environment, its result
    // (signature 297, check digit 236, query limit 656, a key already authorized 204, else its
    // scripted result, 100 unless set) and, authorized or denied, the document kept with its
    // protocol; the lock is held.
    Document receive(xmlDoc* doc, xmlNode* inf, const std::string& kind, const std::string& label, std::string& key,
                     std::string& amb, Rejection& res)
    {
        key = attr(inf, "Id");
        // The Id is the kind followed by the key, so "CTe3526..." is stored and looked up as
        // "3526...".
        if (key.rfind(kind, 0) == 0) key = key.substr(kind.size());
        amb = textOf(inf ? inf->children : nullptr, "tpAmb");
        // The tests below run in order and the first that applies decides. A scripted result
        // therefore cannot hide a bad signature, a wrong check digit or a duplicate, and tooMany
        // counts only messages that passed the first two tests.
        const auto scripted = results.find(key);
        if (!inf || !signatureOk(doc, inf)) res = {"297", ""};
        else if (key.size() != 44 || checkDigit(key.substr(0, 43)) != key[43] - '0') res = {"236", ""};
        else if (tooMany("envio:" + key)) res = {"656", ""};
        else if (docs.count(key) && (docs[key].cStat == "100" || docs[key].cStat == "110")) res = {"204", "Rejeicao: Duplicidade de " + label};
        else if (scripted != results.end()) res = scripted->second;
        else res = {"100", "Autorizado o uso do " + label};
        Document d;
        // Any other result returns an empty Document. The callers tell by its empty protocol that
        // nothing was registered.
        if (res.cStat == "100" || res.cStat == "110") {
            d.kind = kind;
            d.key = key;
            d.cStat = res.cStat;
            d.reason = reasonOf(res.cStat, res.reason);
            d.protocol = next(kind == "MDFe" ? "9" : "1");
            d.authorizedAt = now();
            docs[key] = d;
        }
        return d;
    }

    // The reply message of one request message; the lock is held.
    std::string answer(xmlDoc* doc, const std::string& kind, const std::string& authorizer, const std::string& service)
    {
        // The root element alone chooses the branch; service serves for the failure lookup, and
        // kind and authorizer for the status lookup.
        xmlNode* root = xmlDocGetRootElement(doc);
        const std::string r = name(root);
        // Taken from the first tpAmb anywhere below the root, so in a batch it is the first
        // document's unless the batch has its own before it.
        const std::string tpAmb = textOf(root->children, "tpAmb");
        const std::string nfe = "http://www.portalfiscal.inf.br/nfe";
        const auto failure = failures.find(service);
        if (failure != failures.end() && failure->second.failure == Failure::Reject) {
            const std::string ns = r.find("CTe") != std::string::npos ? "http://www.portalfiscal.inf.br/cte"
                                 : r.find("MDFe") != std::string::npos ? "http://www.portalfiscal.inf.br/mdfe" : nfe;
            // The reply is named after the request with its first letter raised: "enviNFe" gives
            // "retEnviNFe", "CTe" gives "retCTe".
            const std::string rr = "ret" + std::string(1, char(std::toupper(r[0]))) + r.substr(1);
            return head(rr, ns, attr(root, "versao"), tpAmb, failure->second.cStat, failure->second.text) + "</" + rr + ">";
        }
        if (r == "consStatServ" || r == "consStatServCTe" || r == "consStatServMDFe") {
            const auto it = status.find(lower(kind) + "/" + lower(authorizer));
            // An authorizer without a status set for it is in operation, 107.
            const Rejection s = it == status.end() ? Rejection{"107", ""} : it->second;
            const std::string ns = r == "consStatServ" ? nfe : r == "consStatServCTe" ? "http://www.portalfiscal.inf.br/cte"
                                                                                    : "http://www.portalfiscal.inf.br/mdfe";
            const std::string rr = "ret" + std::string(1, 'C') + r.substr(1);
            std::string out = head(rr, ns, attr(root, "versao"), tpAmb, s.cStat, s.reason);
            if (r != "consStatServMDFe") out += tag("cUF", textOf(root->children, "cUF"));
            return out + tag("dhRecbto", now()) + tag("tMed", "1") + "</" + rr + ">";
        }
        // Every NF-e of the batch is judged and registered now, but the sender gets only a
        // receipt. The results wait in batches until consReciNFe asks for them.
        if (r == "enviNFe") {
            const std::string receipt = next("35");
            Batch b;
            // Copied at reception, so changing the setting later does not touch batches already
            // received.
            b.processing = processingConsults;
            b.tpAmb = tpAmb;
            for (xmlNode* nfeNode : children(root, "NFe")) {
                xmlNode* inf = find(nfeNode->children, "infNFe");
                std::string key = attr(inf, "Id");
                if (key.rfind("NFe", 0) == 0) key = key.substr(3);
                Rejection res;
                // The order of the tests matters as in receive: signature, check digit and
                // duplicates come before a scripted result. The key's last digit is compared with
                // the one computed from the other 43, and the length test must come first for
                // that.
                const auto scripted = results.find(key);
                if (!inf || !signatureOk(doc, inf)) res = {"297", ""};
                else if (key.size() != 44 || checkDigit(key.substr(0, 43)) != key[43] - '0') res = {"236", ""};
                else if (docs.count(key) && (docs[key].cStat == "100" || docs[key].cStat == "101")) res = {"204", ""};
                else if (scripted != results.end()) res = scripted->second;
                else res = {"100", ""};
                // 100 and 110 both bring a protocol and a stored document; a refused NF-e leaves
                // no trace beyond its entry in the batch.
                if (res.cStat == "100" || res.cStat == "110") {
                    Document d;
                    d.kind = textOf(inf ? inf->children : nullptr, "mod") == "65" ? "NFCe" : "NFe";
                    d.key = key;
                    d.cStat = res.cStat;
                    d.reason = reasonOf(res.cStat, res.reason);
                    d.protocol = next("1");
                    d.authorizedAt = now();
                    docs[key] = d;
                }
                b.results.emplace_back(key, res);
            }
            batches[receipt] = b;
            // The state is the first two digits of the first key, or "35" for a batch without
            // NF-e.
            const std::string cUF = b.results.empty() ? "35" : b.results.front().first.substr(0, 2);
            return head("retEnviNFe", nfe, "4.00", tpAmb, "103", "") + tag("cUF", cUF)
                   + tag("dhRecbto", now()) + "<infRec>" + tag("nRec", receipt) + tag("tMed", "1") + "</infRec></retEnviNFe>";
        }
        if (r == "consReciNFe") {
            const std::string receipt = textOf(root->children, "nRec");
            if (tooMany("recibo:" + receipt))
                return head("retConsReciNFe", nfe, "4.00", tpAmb, "656", "") + "</retConsReciNFe>";
            const auto it = batches.find(receipt);
            if (it == batches.end())
                return head("retConsReciNFe", nfe, "4.00", tpAmb, "106", "") + tag("nRec", receipt) + "</retConsReciNFe>";
            // A reference, since the countdown below must change the stored batch.
            Batch& b = it->second;
            // With processing at 2 the receipt answers 105 twice and from the third query on 104
            // with the results, which can be asked for again as the batch is kept.
            if (b.processing > 0) {
                --b.processing;
                return "<retConsReciNFe xmlns=\"" + nfe + "\" versao=\"4.00\">" + tag("tpAmb", tpAmb) + tag("verAplic", "SIM-1.0")
                       + tag("nRec", receipt) + tag("cStat", "105") + tag("xMotivo", reasonOf("105")) + tag("cUF", "35")
                       + tag("dhRecbto", now()) + "</retConsReciNFe>";
            }
            std::string out = "<retConsReciNFe xmlns=\"" + nfe + "\" versao=\"4.00\">" + tag("tpAmb", tpAmb)
                              + tag("verAplic", "SIM-1.0") + tag("nRec", receipt) + tag("cStat", "104")
                              + tag("xMotivo", reasonOf("104")) + tag("cUF", "35") + tag("dhRecbto", now());
            for (const auto& [key, res] : b.results) {
                const auto d = docs.find(key);
                // The document is passed only for 100 and 110. A duplicate's key does have a
                // stored document, but its refusal must not carry that document's protocol.
                out += protNFe(key, res, tpAmb, d != docs.end() && (res.cStat == "100" || res.cStat == "110") ? &d->second : nullptr);
            }
            return out + "</retConsReciNFe>";
        }
        // NF-e and MDF-e share this branch; mdfe chooses the element names, the namespace and the
        // event version.
        if (r == "consSitNFe" || r == "consSitMDFe") {
            const bool mdfe = r == "consSitMDFe";
            const std::string key = textOf(root->children, mdfe ? "chMDFe" : "chNFe");
            const std::string rr = mdfe ? "retConsSitMDFe" : "retConsSitNFe";
            const std::string ns = mdfe ? "http://www.portalfiscal.inf.br/mdfe" : nfe;
            const std::string versao = attr(root, "versao");
            if (tooMany("chave:" + key)) return head(rr, ns, versao, tpAmb, "656", "") + "</" + rr + ">";
            const auto it = docs.find(key);
            if (it == docs.end()) return head(rr, ns, versao, tpAmb, "217", "") + tag("cUF", key.substr(0, 2)) + "</" + rr + ">";
            const Document& d = it->second;
            // The situation now: a cancellation outweighs a closing, and either outweighs the
            // status given at reception.
            const std::string cStat = !d.cancelProtocol.empty() ? "101" : !d.closeProtocol.empty() ? "132" : d.cStat;
            std::string out = head(rr, ns, versao, tpAmb, cStat, "") + tag("cUF", key.substr(0, 2));
            if (!mdfe) out += tag("dhRecbto", now()) + tag("chNFe", key);
            const std::string k = mdfe ? "chMDFe" : "chNFe";
            // The protocol block keeps the status of the reception, so a cancelled NF-e answers
            // 101 at the top and still shows 100 in here.
            out += "<" + std::string(mdfe ? "protMDFe" : "protNFe") + " versao=\"" + versao + "\"><infProt>" + tag("tpAmb", tpAmb)
                   + tag("verAplic", "SIM-1.0") + tag(k, key) + tag("dhRecbto", d.authorizedAt) + tag("nProt", d.protocol)
                   + tag("cStat", d.cStat) + tag("xMotivo", reasonOf(d.cStat, d.reason)) + "</infProt></"
                   + std::string(mdfe ? "protMDFe" : "protNFe") + ">";
            const std::string procRoot = mdfe ? "procEventoMDFe" : "procEventoNFe";
            const std::string retRoot = mdfe ? "retEventoMDFe" : "retEvento";
            // The event goes back as it was received, followed by its registration. A document put
            // in by script with a cancellation protocol has no stored event, so just the
            // registration appears.
            if (!d.cancelProtocol.empty())
                out += "<" + procRoot + " versao=\"" + (mdfe ? "3.00" : "1.00") + "\">" + d.cancelEvent
                       + retEvento(key, key.substr(0, 2), tpAmb, {"135", ""}, d.cancelProtocol, d.cancelledAt, k.c_str(),
                                   retRoot, mdfe ? "3.00" : "1.00")
                       + "</" + procRoot + ">";
            // For a closing only the registration is sent back, as the closing event's own text is
            // not stored.
            if (mdfe && !d.closeProtocol.empty())
                out += "<procEventoMDFe versao=\"3.00\">"
                       + retEvento(key, key.substr(0, 2), tpAmb, {"135", ""}, d.closeProtocol, d.closedAt, "chMDFe",
                                   "retEventoMDFe", "3.00", "110112")
                       + "</procEventoMDFe>";
            return out + "</" + rr + ">";
        }
        if (r == "envEvento") {
            std::string out = head("retEnvEvento", nfe, "1.00", textOf(root->children, "tpAmb"), "128", "");
            // head starts with tpAmb, but this reply has idLote before it, so the lot number is
            // put in front of the first tpAmb.
            out = out.substr(0, out.find("<tpAmb>")) + tag("idLote", textOf(root->children, "idLote")) + out.substr(out.find("<tpAmb>"));
            std::string orgao = "35";
            std::string events;
            for (xmlNode* ev : children(root, "evento")) {
                xmlNode* inf = find(ev->children, "infEvento");
                const std::string key = textOf(inf ? inf->children : nullptr, "chNFe");
                const std::string evAmb = textOf(inf ? inf->children : nullptr, "tpAmb");
                orgao = textOf(inf ? inf->children : nullptr, "cOrgao");
                // Accepted unless a test below replaces it.
                Rejection res{"135", ""};
                std::string protocol;
                const auto d = docs.find(key);
                const auto scripted = eventResults.find(key);
                // A correction letter: registered once per sequence number of its NF-e.
                if (textOf(inf ? inf->children : nullptr, "tpEvento") == "110110") {
                    // Kept on the NF-e once registered; the same number again is refused with 573,
                    // while a new number is a further letter.
                    const std::string seq = textOf(inf->children, "nSeqEvento");
                    if (!signatureOk(doc, inf)) res = {"297", ""};
                    else if (scripted != eventResults.end()) res = scripted->second;
                    else if (d == docs.end()) res = {"494", ""};
                    else if (!d->second.cancelProtocol.empty()) res = {"218", ""};
                    else if (std::count(d->second.correctionSeqs.begin(), d->second.correctionSeqs.end(), seq)) res = {"573", ""};
                    if (res.cStat == "135") {
                        protocol = next("1");
                        d->second.correctionSeqs.push_back(seq);
                    }
                    std::string r = retEvento(key, orgao, evAmb, res, protocol, "", "chNFe", "retEvento", "1.00", "110110");
                    // retEvento writes a fixed event label and sequence number. This replaces the
                    // first place where the text is found and leaves the reply alone when it is
                    // not there.
                    const auto swap = [&r](const std::string& from, const std::string& to) {
                        if (const size_t at = r.find(from); at != std::string::npos) r.replace(at, from.size(), to);
                    };
                    swap("<xEvento>Cancelamento</xEvento>", "<xEvento>Carta de Correção registrada</xEvento>");
                    swap("<nSeqEvento>1</nSeqEvento>", "<nSeqEvento>" + seq + "</nSeqEvento>");
                    events += r;
                    continue;
                }
                // Event types other than the correction letter are handled as a cancellation. A
                // scripted result comes before the tests on the stored document, and the last test
                // demands the protocol number given at authorization.
                if (!inf || !signatureOk(doc, inf)) res = {"297", ""};
                else if (scripted != eventResults.end()) res = scripted->second;
                else if (d == docs.end()) res = {"494", ""};
                else if (!d->second.cancelProtocol.empty()) res = {"573", ""};
                else if (textOf(inf->children, "nProt") != d->second.protocol) res = {"222", ""};
                // A scripted 135 for a key that is not held is answered as accepted, but there is
                // nothing to mark as cancelled and the reply has no protocol.
                if (res.cStat == "135" && d != docs.end()) {
                    protocol = next("1");
                    d->second.cancelProtocol = protocol;
                    d->second.cancelledAt = now();
                    // Kept as text, since the parsed message is freed with the request while a
                    // later consSitNFe has to return the event.
                    d->second.cancelEvent = dump(doc, ev);
                }
                // A second cancellation is refused with 573 and carries the time of the first; for
                // an NF-e not cancelled the time is empty and becomes the present one.
                events += retEvento(key, orgao, evAmb, res, protocol, d != docs.end() ? d->second.cancelledAt : "", "chNFe");
            }
            const std::string cOrgaoTag = tag("cOrgao", orgao);
            // The events are still apart in their own string, so the first cStat found is the
            // header's. The value is the organ of the last event in the message.
            out.insert(out.find("<cStat>"), cOrgaoTag);
            return out + events + "</retEnvEvento>";
        }
        if (r == "CTe") {
            // The synchronous reception of one CT-e: its result at once, the root's cStat the
            // CT-e's, protCTe with the protocol when it was authorized or denied.
            const std::string ns = "http://www.portalfiscal.inf.br/cte";
            xmlNode* inf = find(root->children, "infCte");
            std::string key, amb;
            Rejection res;
            const Document d = receive(doc, inf, "CTe", "CT-e", key, amb, res);
            std::string out = head("retCTe", ns, "4.00", amb, res.cStat, res.reason) + tag("cUF", key.substr(0, 2));
            // A key of another length cannot be named in a protocol block, so such a CT-e gets its
            // refusal in the header alone. With a full key a refused CT-e has the block too,
            // without nProt.
            if (key.size() == 44) {
                out += "<protCTe versao=\"4.00\"><infProt>" + tag("tpAmb", amb.empty() ? "2" : amb) + tag("verAplic", "SIM-1.0")
                       + tag("chCTe", key) + tag("dhRecbto", d.protocol.empty() ? now() : d.authorizedAt);
                if (!d.protocol.empty()) out += tag("nProt", d.protocol);
                out += tag("cStat", res.cStat) + tag("xMotivo", reasonOf(res.cStat, res.reason)) + "</infProt></protCTe>";
            }
            return out + "</retCTe>";
        }
        if (r == "MDFe") {
            // The synchronous reception of one MDF-e: its result at once, protMDFe with the
            // protocol for 100 (authorised) and 110 (denied), none for a rejection or a batch
            // only received (103).
            const std::string ns = "http://www.portalfiscal.inf.br/mdfe";
            xmlNode* inf = find(root->children, "infMDFe");
            std::string key, amb;
            Rejection res;
            const Document d = receive(doc, inf, "MDFe", "MDF-e", key, amb, res);
            std::string out = "<retMDFe xmlns=\"" + ns + "\" versao=\"3.00\">" + tag("tpAmb", amb.empty() ? "2" : amb)
                              + tag("cUF", key.size() == 44 ? key.substr(0, 2) : "43") + tag("verAplic", "SIM-1.0")
                              + tag("cStat", res.cStat) + tag("xMotivo", reasonOf(res.cStat, res.reason));
            if (!d.protocol.empty())
                out += "<protMDFe versao=\"3.00\"><infProt>" + tag("tpAmb", amb.empty() ? "2" : amb) + tag("verAplic", "SIM-1.0")
                       + tag("chMDFe", key) + tag("dhRecbto", d.authorizedAt) + tag("nProt", d.protocol)
                       + tag("cStat", res.cStat) + tag("xMotivo", d.reason) + "</infProt></protMDFe>";
            return out + "</retMDFe>";
        }
        if (r == "consSitCTe") {
            const std::string ns = "http://www.portalfiscal.inf.br/cte";
            const std::string key = textOf(root->children, "chCTe");
            if (tooMany("chave:" + key)) return head("retConsSitCTe", ns, "4.00", tpAmb, "656", "") + tag("cUF", key.substr(0, 2)) + "</retConsSitCTe>";
            const auto it = docs.find(key);
            // A CT-e held without a protocol number counts as unknown. One first seen through its
            // cancellation is found only if that event carried nProt.
            if (it == docs.end() || it->second.protocol.empty())
                return head("retConsSitCTe", ns, "4.00", tpAmb, "217", "Rejeicao: CT-e nao consta na base de dados da SEFAZ")
                       + tag("cUF", key.substr(0, 2)) + "</retConsSitCTe>";
            const Document& d = it->second;
            const bool cancelado = !d.cancelProtocol.empty();
            // The header gives the present situation and the protocol block below the one at
            // reception, as for the NF-e. The CT-e wording is passed in because the table speaks
            // of NF-e.
            std::string out = head("retConsSitCTe", ns, "4.00", tpAmb, cancelado ? "101" : d.cStat,
                                   cancelado ? "Cancelamento de CT-e homologado" : d.reason)
                              + tag("cUF", key.substr(0, 2));
            out += "<protCTe versao=\"4.00\"><infProt>" + tag("tpAmb", tpAmb) + tag("verAplic", "SIM-1.0") + tag("chCTe", key)
                   + tag("dhRecbto", d.authorizedAt) + tag("nProt", d.protocol) + tag("cStat", d.cStat)
                   + tag("xMotivo", reasonOf(d.cStat, d.reason)) + "</infProt></protCTe>";
            if (cancelado) {
                std::string ret = retEvento(key, key.substr(0, 2), tpAmb, {"135", "Evento registrado e vinculado a CT-e"},
                                            d.cancelProtocol, d.cancelledAt, "chCTe", "retEventoCTe", "4.00");
                out += "<procEventoCTe versao=\"4.00\">" + d.cancelEvent + ret + "</procEventoCTe>";
            }
            return out + "</retConsSitCTe>";
        }
        if (r == "eventoCTe") {
            xmlNode* inf = find(root->children, "infEvento");
            const std::string key = textOf(inf ? inf->children : nullptr, "chCTe");
            Rejection res{"135", "Evento registrado e vinculado a CT-e"};
            std::string protocol;
            // Not const: when the CT-e is not held, the cancellation below points it at a new
            // entry.
            auto d = docs.find(key);
            const auto scripted = eventResults.find(key);
            if (textOf(inf ? inf->children : nullptr, "tpEvento") == "110113") {
                // The prior-issue event of a CT-e in contingency: registered once per key.
                if (!signatureOk(doc, inf)) res = {"297", ""};
                else if (scripted != eventResults.end()) res = scripted->second;
                else if (epecs.count(key)) res = {"573", ""};
                // Kept apart from docs, because this event comes before the CT-e itself: the later
                // reception of the CT-e is then no duplicate, and a status query does not find the
                // key yet.
                if (res.cStat == "135") {
                    protocol = next("1");
                    epecs[key] = protocol;
                }
                std::string ep = retEvento(key, textOf(inf->children, "cOrgao"), textOf(inf->children, "tpAmb"), res, protocol, "",
                                           "chCTe", "retEventoCTe", "4.00", "110113");
                const std::string from = "<xEvento>Cancelamento</xEvento>";
                if (const size_t at = ep.find(from); at != std::string::npos) ep.replace(at, from.size(), "<xEvento>EPEC</xEvento>");
                // retEvento names no namespace, as its result mostly sits inside a reply that has
                // one. Here it is the whole reply, so the namespace is put in before the first
                // ">", at the end of the root's start tag.
                return ep.insert(ep.find('>'), " xmlns=\"http://www.portalfiscal.inf.br/cte\"");
            }
            if (!inf || !signatureOk(doc, inf)) res = {"297", ""};
            else if (scripted != eventResults.end()) res = scripted->second;
            else if (d != docs.end() && !d->second.cancelProtocol.empty()) res = {"573", ""};
            if (res.cStat == "135") {
                // The event itself registers the CT-e, with the protocol number it quotes, so that
                // a later consSitCTe finds the key and reports it as cancelled.
                if (d == docs.end()) {
                    Document n;
                    n.kind = "CTe";
                    n.key = key;
                    n.protocol = textOf(inf->children, "nProt");
                    d = docs.emplace(key, n).first;
                }
                protocol = next("1");
                d->second.cancelProtocol = protocol;
                d->second.cancelledAt = now();
                // Here the event is the message's root, not one of several inside a lot, so the
                // whole message is kept.
                d->second.cancelEvent = dump(doc, root);
            }
            std::string s = retEvento(key, textOf(inf ? inf->children : nullptr, "cOrgao"), textOf(inf ? inf->children : nullptr, "tpAmb"),
                                      res, protocol, "", "chCTe", "retEventoCTe", "4.00");
            return s.insert(s.find('>'), " xmlns=\"http://www.portalfiscal.inf.br/cte\"");
        }
        if (r == "eventoMDFe") {
            // The cancellation (110111) and the closing (110112) of an authorised MDF-e: 135 and
            // the event kept on the MDF-e (one it does not hold is registered by the event), 573
            // for a second event of the kind, 218 for a cancelled MDF-e, 297 for a bad signature,
            // else the key's scripted result.
            xmlNode* inf = find(root->children, "infEvento");
            // Null when there is no infEvento; textOf then gives "" throughout and the signature
            // test below refuses the message.
            xmlNode* c = inf ? inf->children : nullptr;
            const std::string key = textOf(c, "chMDFe");
            const std::string tipo = textOf(c, "tpEvento");
            // Any other event type is taken as a cancellation and answered as 110111.
            const bool encerra = tipo == "110112";
            Rejection res{"135", "Evento registrado e vinculado a MDF-e"};
            auto d = docs.find(key);
            const auto scripted = eventResults.find(key);
            if (!inf || !signatureOk(doc, inf)) res = {"297", ""};
            else if (scripted != eventResults.end()) res = scripted->second;
            else if (d != docs.end() && !d->second.cancelProtocol.empty()) res = encerra ? Rejection{"218", "Rejeicao: MDF-e ja esta cancelado"} : Rejection{"573", ""};
            else if (d != docs.end() && encerra && !d->second.closeProtocol.empty()) res = {"573", ""};
            std::string protocol;
            if (res.cStat == "135") {
                if (d == docs.end()) {
                    Document n;
                    n.kind = "MDFe";
                    n.key = key;
                    n.protocol = textOf(c, "nProt");
                    d = docs.emplace(key, n).first;
                }
                protocol = next("9");
                // Closing and cancellation are kept in separate fields, which lets consSitMDFe
                // report both events and choose between 101 and 132.
                if (encerra) {
                    d->second.closeProtocol = protocol;
                    d->second.closedAt = now();
                } else {
                    d->second.cancelProtocol = protocol;
                    d->second.cancelledAt = now();
                    d->second.cancelEvent = dump(doc, root);
                }
            }
            std::string s = retEvento(key, textOf(c, "cOrgao"), textOf(c, "tpAmb"), res, protocol, "", "chMDFe", "retEventoMDFe",
                                      "3.00", encerra ? "110112" : "110111");
            return s.insert(s.find('>'), " xmlns=\"http://www.portalfiscal.inf.br/mdfe\"");
        }
        // The number range is echoed but not stored: the same request sent again is homologated
        // again with a new protocol, and NF-e within the range are still accepted.
        if (r == "inutNFe") {
            xmlNode* inf = find(root->children, "infInut");
            const bool ok = inf && signatureOk(doc, inf);
            std::string out = "<retInutNFe xmlns=\"" + nfe + "\" versao=\"4.00\"><infInut>" + tag("tpAmb", tpAmb) + tag("verAplic", "SIM-1.0")
                              + tag("cStat", ok ? "102" : "297") + tag("xMotivo", reasonOf(ok ? "102" : "297"));
            xmlNode* c = inf ? inf->children : nullptr;
            out += tag("cUF", textOf(c, "cUF"));
            if (ok)
                out += tag("ano", textOf(c, "ano")) + tag("CNPJ", textOf(c, "CNPJ")) + tag("mod", textOf(c, "mod"))
                       + tag("serie", textOf(c, "serie")) + tag("nNFIni", textOf(c, "nNFIni")) + tag("nNFFin", textOf(c, "nNFFin"));
            out += tag("dhRecbto", now());
            // Drawn only on success, so a refused request uses up no number of the sequence.
            if (ok) out += tag("nProt", next("1"));
            return out + "</infInut></retInutNFe>";
        }
        // serveService catches this and turns it into a Sender fault, so an unknown message does
        // not end the server's thread.
        throw std::invalid_argument("mensagem desconhecida: " + r);
    }

    // Opens the SOAP request and returns the reply, or a fault at the first thing that is wrong.
    // logged is filled in step by step, so a refused request shows how far it was read. A failure
    // set for the service is handed back in failure, and serve acts on it. The caller must not
    // hold m.
    Reply serveService(const httplib::Request& req, LoggedRequest& logged, std::optional<ServiceFailure>& failure,
                       bool useFailures = true)
    {
        const std::string ct = req.get_header_value("Content-Type");
        logged.contentType = ct;
        // Lower case for the test only; the action further down is cut from the header as it came,
        // because it is compared with the namespace exactly.
        if (lower(ct).rfind("application/soap+xml", 0) != 0)
            return fault("Sender", "Content-Type deve ser application/soap+xml");
        const Doc env = parse(req.body);
        xmlNode* root = env ? xmlDocGetRootElement(env.get()) : nullptr;
        if (!root || name(root) != "Envelope" || !root->ns || std::string(reinterpret_cast<const char*>(root->ns->href)) != kEnv12)
            return fault("VersionMismatch", "Esperava um envelope SOAP 1.2");
        xmlNode* body = nullptr;
        for (xmlNode* c = firstElement(root); c; c = nextElement(c))
            if (name(c) == "Body") body = c;
        // A missing Body is covered here as well, since firstElement accepts null and the test
        // below sees no wrapper.
        xmlNode* wrapper = firstElement(body);
        if (!wrapper || !wrapper->ns)
            return fault("Sender", "Corpo sem a mensagem do serviço");
        const std::string ns = reinterpret_cast<const char*>(wrapper->ns->href);
        const size_t slash = ns.rfind('/');
        // The service is what follows the last "/" of the wrapper's namespace: ".../wsdl/Abc" is
        // logged and looked up in failures as "Abc". The last part of the request's address is not
        // consulted for it.
        logged.service = ns.substr(slash + 1);
        const size_t at = lower(ct).find("action=");
        std::string action = at == std::string::npos ? "" : ct.substr(at + 7);
        // A quoted action ends at its closing quote; one without quotes is taken up to the end of
        // the header.
        if (!action.empty() && action.front() == '"') action = action.substr(1, action.find('"', 1) - 1);
        logged.action = action;
        if (useFailures) {
            std::lock_guard lock(m);
            // A failure for the service itself goes before the one set for "*".
            auto it = failures.find(logged.service);
            if (it == failures.end()) it = failures.find("*");
            if (it != failures.end()) {
                failure = it->second;
                // The copy above comes first because this may erase the entry. times 2 fails two
                // requests and is then gone; 0 stays until it is cleared.
                if (it->second.times > 0 && --it->second.times == 0) failures.erase(it);
            }
        }
        // The action must be the namespace, a "/" and an operation name, whose spelling is not
        // checked. A failure has been counted by now, so a request refused here still uses one up.
        if (action.rfind(ns + "/", 0) != 0)
            return fault("Sender", "A ação do Content-Type não é a do serviço " + logged.service);
        xmlNode* message = firstElement(wrapper);
        std::string messageText;
        if (message) {
            // The message stands alone, as the service reads it.
            messageText = dump(env.get(), message);
        } else {
            // The CT-e's synchronous reception: the message gzip compressed, in Base64.
            messageText = gunzip(base64Decode(trim(text(wrapper))));
            if (messageText.empty()) return fault("Sender", "Mensagem vazia ou não compactada em GZip/Base64");
        }
        logged.message = messageText;
        // Parsed anew so that the message is a document of its own: answer reads the root's name,
        // and the signature is looked up within the message alone.
        const Doc msg = parse(messageText);
        if (!msg) return fault("Sender", "Mensagem mal formada");
        // Failures other than a rejection stop before answer, so nothing is registered or counted
        // against the query limit. The empty reply leaves the response to serve.
        if (failure && failure->failure != Failure::Reject) return {};
        std::string out;
        {
            // answer reads and changes several of the maps and counters, so the lock covers all of
            // it and two requests cannot register the same key at once.
            std::lock_guard lock(m);
            try {
                out = answer(msg.get(), logged.kind, logged.authorizer, logged.service);
            } catch (const std::exception& e) {
                return fault("Sender", e.what());
            }
        }
        // The result wrapper is named after the document family, found in the namespace's path;
        // anything else is taken as NF-e.
        const std::string prefix = ns.find("/cte/") != std::string::npos ? "cte" : ns.find("/mdfe/") != std::string::npos ? "mdfe" : "nfe";
        Reply r;
        // out is XML already and goes in unescaped; its values were escaped by tag.
        r.body = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") + kEnv12
                 + "\"><soap:Body><" + prefix + "ResultMsg xmlns=\"" + ns + "\">" + out + "</" + prefix
                 + "ResultMsg></soap:Body></soap:Envelope>";
        return r;
    }

    void serve(const httplib::Request& req, httplib::Response& res)
    {
        // Control requests leave here, so they are neither logged nor subject to failures.
        if (req.path.rfind("/_sim/", 0) == 0) return admin(req, res);
        LoggedRequest logged;
        logged.path = req.path;
        {
            // /ws/<kind>/<authorizer>/<service key>
            std::vector<std::string> parts;
            // Starts after the leading "/", so "/ws/NFe/SP/StatusServico" gives four parts. An
            // address of another shape is still served, with kind and authorizer left empty.
            size_t from = 1;
            while (from <= req.path.size()) {
                const size_t to = req.path.find('/', from);
                parts.push_back(req.path.substr(from, to == std::string::npos ? std::string::npos : to - from));
                if (to == std::string::npos) break;
                from = to + 1;
            }
            if (parts.size() == 4 && parts[0] == "ws") {
                logged.kind = parts[1];
                logged.authorizer = parts[2];
            }
        }
#ifdef CPPHTTPLIB_OPENSSL_SUPPORT
        if (req.ssl) {
            // This call adds a reference to the certificate, which is why it is freed below.
            if (X509* peer = SSL_get1_peer_certificate(req.ssl)) {
                char subject[512];
                X509_NAME_oneline(X509_get_subject_name(peer), subject, sizeof subject);
                logged.clientSubject = subject;
                X509_free(peer);
            }
        }
#endif
        std::optional<ServiceFailure> failure;
        Reply reply = serveService(req, logged, failure);
        {
            // Logged before a failure acts, so a request that is dropped or still hanging is
            // already in the log, and just once even if it is answered in a second pass.
            std::lock_guard lock(m);
            requests.push_back(logged);
        }
        if (options.console)
            std::cout << req.method << " " << req.path << " " << logged.service << std::endl;
        if (failure) {
            switch (failure->failure) {
            case Failure::Refuse:
                simcommon::dropConnection(req);
                return;
            case Failure::Hang: {
                std::unique_lock lock(m);
                // The wait releases m, so other requests are served meanwhile. A negative time
                // waits for stop() alone, any other ends after that many milliseconds or at
                // stop().
                if (failure->ms < 0) hangs.wait(lock, [&] { return stopping; });
                else hangs.wait_for(lock, std::chrono::milliseconds(failure->ms), [&] { return stopping; });
                // Woken by stop(): the connection is dropped without an answer, as the server is
                // about to shut down.
                if (stopping) {
                    lock.unlock();
                    simcommon::dropConnection(req);
                    return;
                }
                // serveService takes m itself, and locking a std::mutex twice in one thread is
                // undefined, so it must be free before the second pass.
                lock.unlock();
                // An empty body means that the first pass stopped before answer. The second
                // ignores failures, so it neither hangs again nor counts one down. A fault found
                // in the first pass is kept as it is.
                if (reply.body.empty()) {   // the answer comes late, but it comes
                    std::optional<ServiceFailure> none;
                    reply = serveService(req, logged, none, false);
                }
                break;
            }
            case Failure::Garbage:
                // The length is given because the text holds a zero byte, where a plain C string
                // would end.
                res.set_content(std::string("\x1f\x8b\x08\x00<html>ops", 13), "text/html");
                return;
            case Failure::Fault:
                reply = fault("Receiver", failure->text);
                break;
            case Failure::Http500:
                res.status = 500;
                res.set_content("Internal Server Error", "text/plain");
                return;
            case Failure::Reply:
                reply = Reply{};
                // The failure's text is put in as XML, not escaped, so a test can send any result
                // message it likes. The wrapper is the NF-e one for every service.
                reply.body = std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"") + kEnv12
                             + "\"><soap:Body><nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/" + logged.service
                             + "\">" + failure->text + "</nfeResultMsg></soap:Body></soap:Envelope>";
                break;
            // Nothing to do: answer has already written the rejection into the reply.
            case Failure::Reject:
                break;
            }
        }
        res.status = reply.status;
        res.set_content(reply.body, reply.contentType);
    }

    void admin(const httplib::Request& req, httplib::Response& res)
    {
        if (req.path == "/_sim/health") {
            res.set_content("OK", "text/plain");
        } else if (req.path == "/_sim/script" && req.method == "POST") {
            try {
                applyScript(req.body);
                res.set_content("OK", "text/plain");
            } catch (const std::exception& e) {
                // A script that is refused is reported with its reason. Whatever it set before the
                // error stays set, as nothing is rolled back.
                res.status = 400;
                res.set_content(e.what(), "text/plain; charset=utf-8");
            }
        } else if (req.path == "/_sim/log") {
            Json out = Json::array();
            // Held until the response is written, since the loop reads the log in place.
            std::lock_guard lock(m);
            for (const LoggedRequest& r : requests)
                out.push_back({{"path", r.path}, {"service", r.service}, {"action", r.action}, {"message", r.message},
                               {"client", r.clientSubject}});
            // Messages come from clients and may hold invalid UTF-8, on which dump would throw by
            // default; with this handler such bytes are replaced.
            res.set_content(out.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json");
        } else if (req.path == "/_sim/servers") {
            std::vector<std::string> list;
            std::string a = req.get_param_value("authorizers");
            // Splits at commas and skips empty names, so "SP,,SVRS" gives two. The test with <=
            // lets an empty parameter through once, which adds nothing.
            for (size_t from = 0; from <= a.size();) {
                const size_t to = a.find(',', from);
                const std::string one = a.substr(from, to == std::string::npos ? std::string::npos : to - from);
                if (!one.empty()) list.push_back(one);
                if (to == std::string::npos) break;
                from = to + 1;
            }
            res.set_content(serverFile(list), "text/plain; charset=utf-8");
        } else {
            res.status = 404;
        }
    }

    std::string baseUrl() const
    {
        // The port is known once start() has returned; until then it is -1, and the addresses
        // built here cannot be used.
        return std::string(options.tls.certificatePem.empty() ? "http" : "https") + "://127.0.0.1:" + std::to_string(port);
    }

    std::string serverFile(const std::vector<std::string>& authorizers) const
    {
        static const char* keys[] = {"Autorizacao", "RetAutorizacao", "ConsultaProtocolo", "RecepcaoEvento", "Inutilizacao", "StatusServico"};
        std::string out = "; server addresses of kalvo-sefaz-sim on " + baseUrl() + "\n";
        // Each authorizer gets a section per document kind, such as "[NFe.SP]", with the kind and
        // authorizer in the address, where serve finds them again.
        for (const char* kind : {"NFe", "NFCe", "CTe", "MDFe"}) {
            for (const std::string& a : authorizers) {
                out += std::string("[") + kind + "." + a + "]\n";
                for (const char* k : keys) out += std::string(k) + "=" + baseUrl() + "/ws/" + kind + "/" + a + "/" + k + "\n";
            }
        }
        // A further section without an authorizer, whose addresses lead to SVRS whatever list was
        // given.
        out += "[MDFe]\n";
        for (const char* k : keys) out += std::string(k) + "=" + baseUrl() + "/ws/MDFe/SVRS/" + k + "\n";
        return out;
    }

    // Carries out one JSON script under the lock: the reset first, then the settings and tables.
    // It throws for text that is not JSON and for values of the wrong shape.
    void applyScript(const std::string& text)
    {
        Json j;
        try {
            j = Json::parse(text);
        } catch (const std::exception& e) {
            throw std::invalid_argument(std::string("script is not JSON: ") + e.what());
        }
        if (!j.is_object()) throw std::invalid_argument("a script is one JSON object");
        std::lock_guard lock(m);
        // A value that is not a string is taken as its JSON text, so a cstat may be written 100 or
        // "100". A missing one gives the default.
        const auto str = [](const Json& v, const char* k, const std::string& def = "") {
            return v.contains(k) ? (v[k].is_string() ? v[k].get<std::string>() : v[k].dump()) : def;
        };
        // Comes before everything else, so a single script can clear the state and load a new one.
        // The number sequence goes on, so protocols given out before are not repeated.
        if (j.value("reset", false)) {
            docs.clear(); results.clear(); eventResults.clear(); status.clear(); failures.clear(); batches.clear(); epecs.clear();
            consults.clear(); requests.clear(); processingConsults = 0; queryLimit = 0;
        }
        if (j.contains("processing")) processingConsults = j["processing"].get<int>();
        if (j.contains("queryLimit")) queryLimit = j["queryLimit"].get<int>();
        // Named copies, because value() returns a temporary and items() only refers to its object;
        // looping over the temporary directly would read freed memory.
        const Json scriptedResults = j.value("results", Json::object()), scriptedEvents = j.value("events", Json::object());
        const Json scriptedStatus = j.value("status", Json::array()), scriptedFailures = j.value("failures", Json::array());
        const Json scriptedDocuments = j.value("documents", Json::array());
        // These values must be JSON strings; a number throws here, unlike in the tables read
        // through str.
        for (const auto& [k, v] : scriptedResults.items()) results[k] = {v.get<std::string>(), ""};
        for (const auto& [k, v] : scriptedEvents.items()) eventResults[k] = {v.get<std::string>(), ""};
        for (const Json& s : scriptedStatus)
            status[lower(str(s, "kind", "NFe")) + "/" + lower(str(s, "authorizer"))] = {str(s, "cstat", "107"), str(s, "motivo")};
        static const std::map<std::string, Failure> kinds{{"refuse", Failure::Refuse}, {"hang", Failure::Hang},
            {"garbage", Failure::Garbage}, {"fault", Failure::Fault}, {"http500", Failure::Http500},
            {"reply", Failure::Reply}, {"reject", Failure::Reject}};
        for (const Json& f : scriptedFailures) {
            const auto k = kinds.find(str(f, "failure"));
            if (k == kinds.end() || str(f, "service").empty())
                throw std::invalid_argument("a failure needs a service and one of refuse, hang, garbage, fault, http500, reply, reject");
            ServiceFailure sf;
            sf.failure = k->second;
            sf.text = str(f, "text", sf.text);
            sf.cStat = str(f, "cstat", sf.cStat);
            // Without ms a hang lasts until stop(), and without times a failure stays until it is
            // cleared.
            sf.ms = f.value("ms", -1);
            sf.times = f.value("times", 0);
            failures[str(f, "service")] = sf;
        }
        for (const Json& d : scriptedDocuments) {
            Document doc;
            doc.kind = str(d, "kind", "NFe");
            doc.key = str(d, "key");
            doc.cStat = str(d, "cstat", "100");
            // The default is built before str looks at the document, so a number is drawn from the
            // sequence even when the script gives its own protocol.
            doc.protocol = str(d, "protocolo", next("1"));
            doc.authorizedAt = now();
            // A document with "cancelamento" starts out cancelled under that protocol, and one
            // with "encerramento" closed, both as of now.
            doc.cancelProtocol = str(d, "cancelamento");
            if (!doc.cancelProtocol.empty()) doc.cancelledAt = now();
            doc.closeProtocol = str(d, "encerramento");
            if (!doc.closeProtocol.empty()) doc.closedAt = now();
            docs[doc.key] = doc;
        }
    }
};

SefazSimulator::SefazSimulator(Options options) : impl_(std::make_unique<Impl>())
{
    impl_->options = std::move(options);
}

SefazSimulator::~SefazSimulator()
{
    // The handlers use the signer key and the Impl, so serving has to end before either is
    // released.
    stop();
    if (impl_->signer) xmlSecKeyDestroy(impl_->signer);
}

void SefazSimulator::start()
{
    Impl& s = *impl_;
    // A running thread means that the simulator is already serving, so a second call changes
    // nothing.
    if (s.thread.joinable()) return;
    initXmlSec();
    // Loaded on the first start and kept until the destructor, so a restart uses the same key.
    if (!s.options.signerCertificatePem.empty() && !s.signer) {
        s.signer = xmlSecCryptoAppKeyLoad(s.options.signerCertificatePem.c_str(), xmlSecKeyDataFormatCertPem, nullptr, nullptr, nullptr);
        if (!s.signer) throw std::runtime_error("cannot read the signer certificate " + s.options.signerCertificatePem);
    }
    if (s.options.tls.certificatePem.empty()) {
        s.server = std::make_unique<httplib::Server>();
    } else {
        // With certificate files the server speaks TLS. Without a client CA the null pointer means
        // that clients are not asked for a certificate, and the log's client subject stays empty.
        auto tls = std::make_unique<httplib::SSLServer>(
            s.options.tls.certificatePem.c_str(), s.options.tls.keyPem.c_str(),
            s.options.tls.clientCaPem.empty() ? nullptr : s.options.tls.clientCaPem.c_str());
        // The constructor does not throw for unreadable files; this test is what reports them.
        if (!tls->is_valid()) throw std::runtime_error("cannot read the server's certificate or key");
        s.server = std::move(tls);
    }
    // Both methods lead every path to serve, which sorts them itself. The reference stays valid
    // because the Impl sits on the heap until the destructor has stopped the server.
    s.server->Get(".*", [&s](const httplib::Request& req, httplib::Response& res) { s.serve(req, res); });
    s.server->Post(".*", [&s](const httplib::Request& req, httplib::Response& res) { s.serve(req, res); });
    s.server->set_keep_alive_max_count(1);
    {
        // Lowered before the first request can come in, else a restarted simulator would drop hung
        // requests at once.
        std::lock_guard lock(s.m);
        s.stopping = false;
    }
    s.port = simcommon::serveOnLoopback(*s.server, s.options.port, s.thread);
}

void SefazSimulator::stop()
{
    Impl& s = *impl_;
    {
        // The flag changes under the lock, so a request between testing it and waiting cannot miss
        // the wake-up that follows.
        std::lock_guard lock(s.m);
        s.stopping = true;
    }
    s.hangs.notify_all();
    // There is no server before the first start(), so stop() and the destructor may run on a
    // simulator never started.
    if (s.server) simcommon::stopServing(*s.server, s.thread);
}

int SefazSimulator::port() const { return impl_->port; }
std::string SefazSimulator::baseUrl() const { return impl_->baseUrl(); }
std::string SefazSimulator::serverFile(const std::vector<std::string>& authorizers) const { return impl_->serverFile(authorizers); }

void SefazSimulator::setDocumentResult(const std::string& key, const std::string& cStat, const std::string& reason)
{
    std::lock_guard lock(impl_->m);
    // An empty status takes the script for the key away and lets the ordinary rules decide again;
    // setEventResult does the same for events.
    if (cStat.empty()) impl_->results.erase(key);
    else impl_->results[key] = {cStat, reason};
}

void SefazSimulator::setProcessingConsults(int consults)
{
    std::lock_guard lock(impl_->m);
    // Applies to batches received from now on; those already held keep their own countdown.
    impl_->processingConsults = consults;
}

void SefazSimulator::setStatus(const std::string& kind, const std::string& authorizer, const std::string& cStat,
                               const std::string& reason)
{
    std::lock_guard lock(impl_->m);
    impl_->status[lower(kind) + "/" + lower(authorizer)] = {cStat, reason};
}

void SefazSimulator::setEventResult(const std::string& key, const std::string& cStat, const std::string& reason)
{
    std::lock_guard lock(impl_->m);
    if (cStat.empty()) impl_->eventResults.erase(key);
    else impl_->eventResults[key] = {cStat, reason};
}

void SefazSimulator::setQueryLimit(int consults)
{
    std::lock_guard lock(impl_->m);
    // Zero or less switches the limit off. Counts already made are kept, so a limit set again goes
    // on from them.
    impl_->queryLimit = consults;
}

void SefazSimulator::failService(const std::string& service, const ServiceFailure& failure)
{
    std::lock_guard lock(impl_->m);
    // Replaces the failure held for the service, including what was left of its count. "*" stands
    // for every service without one of its own.
    impl_->failures[service] = failure;
}

void SefazSimulator::clearFailures()
{
    std::lock_guard lock(impl_->m);
    impl_->failures.clear();
}

// Goes through a script so that the list of what is cleared stands in one place.
void SefazSimulator::reset() { impl_->applyScript("{\"reset\": true}"); }

void SefazSimulator::putDocument(const Document& document)
{
    std::lock_guard lock(impl_->m);
    // Stored as given, without a check of the key or a drawn protocol; a document held under the
    // same key is replaced.
    impl_->docs[document.key] = document;
}

std::vector<Document> SefazSimulator::documents() const
{
    std::lock_guard lock(impl_->m);
    std::vector<Document> out;
    for (const auto& [k, d] : impl_->docs) out.push_back(d);
    return out;
}

std::vector<LoggedRequest> SefazSimulator::log() const
{
    std::lock_guard lock(impl_->m);
    return impl_->requests;
}

void SefazSimulator::applyScript(const std::string& json) { impl_->applyScript(json); }

} // namespace sefazsim
