#include "tools/kalvo-edoc-manager-sim/ManagerSimulator.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <mutex>
#include <sstream>
#include <stdexcept>
#include <thread>
#include <tuple>
#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <httplib.h>
#include "tools/common/LoopbackServer.h"
#include <nlohmann/json.hpp>

namespace edocsim {

namespace {

using Json = nlohmann::json;

// The result has the length of the input, so a position found in it is valid in the input too;
// maskPassword and consulta rely on that. The cast keeps bytes above 0x7F from reaching tolower as
// negative values, which is undefined.
std::string lower(std::string s)
{
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

std::string upper(std::string s)
{
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

bool iequals(const std::string& a, const std::string& b) { return lower(a) == lower(b); }

bool startsWithI(const std::string& s, const std::string& prefix)
{
    return s.size() >= prefix.size() && iequals(s.substr(0, prefix.size()), prefix);
}

std::string join(const std::vector<std::string>& parts, const std::string& separator)
{
    // An empty list gives an empty text, which is what a document consult that finds nothing
    // answers. Empty parts still get their separators, so a field keeps its position in the line.
    std::string out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (i) out += separator;
        out += parts[i];
    }
    return out;
}

std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> lines;
    std::string line;
    for (size_t i = 0; i < text.size(); ++i) {
        // Of a "\r\n" pair the "\r" is skipped and the "\n" ends the line, so the pair counts
        // once: "a\r\nb\rc" gives a, b and c.
        if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
        if (text[i] == '\n' || text[i] == '\r') {
            lines.push_back(line);
            line.clear();
        } else {
            line += text[i];
        }
    }
    // Text after the last line end still counts as a line, while a final line end adds no empty
    // one. Blank lines in the middle are kept as empty strings.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Form decoding: "+" is a blank, "%XX" a byte; a "%" that starts no escape stays.
std::string formDecode(const std::string& s)
{
    // One pass: "%2541" gives "%41" and not "A", so a text encoded twice needs two calls, as email
    // makes. Both digits must lie inside the text, so "%4" at the very end is copied as it stands.
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '+') {
            out += ' ';
        } else if (s[i] == '%' && i + 2 < s.size() + 0 && std::isxdigit(static_cast<unsigned char>(s[i + 1]))
                   && std::isxdigit(static_cast<unsigned char>(s[i + 2]))) {
            out += char(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i];
        }
    }
    return out;
}

// Name=value pairs of a query or form text; names kept, values decoded unless told otherwise.
struct Params {
    // In the order they came; a name may repeat, and get then returns the first.
    std::vector<std::pair<std::string, std::string>> items;
    bool has(const std::string& name) const
    {
        return std::any_of(items.begin(), items.end(), [&](const auto& p) { return iequals(p.first, name); });
    }
    // An absent name and an empty value both give an empty string. Where the difference matters
    // has tells them apart, as for getconfig, which may come without a value.
    std::string get(const std::string& name) const
    {
        for (const auto& p : items)
            if (iequals(p.first, name)) return p.second;
        return {};
    }
};

Params parsePairs(const std::string& text, bool decode = true)
{
    Params p;
    size_t start = 0;
    while (start <= text.size()) {
        // The end of the text serves as the last cut; start then becomes size + 1 and the loop
        // ends. "a=1&&b" gives a = "1" and b = "", the empty piece between the two "&" being
        // skipped.
        size_t end = text.find('&', start);
        if (end == std::string::npos) end = text.size();
        const std::string item = text.substr(start, end - start);
        if (!item.empty()) {
            const size_t eq = item.find('=');
            const std::string name = eq == std::string::npos ? item : item.substr(0, eq);
            const std::string value = eq == std::string::npos ? std::string() : item.substr(eq + 1);
            // Decoding comes after the split, so an encoded "%26" or "%3D" inside a value turns
            // into "&" or "=" without cutting the pair.
            p.items.emplace_back(decode ? formDecode(name) : name, decode ? formDecode(value) : value);
        }
        start = end + 1;
    }
    return p;
}

// A form whose values go as typed (an "&" inside them stays): it is cut only at an "&" that a
// known field name and "=" follow.
Params parseNamedForm(const std::string& text, const std::vector<std::string>& names)
{
    Params p;
    // A cut is where an item starts, and the item ends one before the next cut, which leaves out
    // the "&". The final cut at size + 1 stands for an "&" just past the end. With ChaveNota and
    // Justificativa as names, "ChaveNota=1&Justificativa=A & B" is cut at 0 and 12, so the
    // justification is "A & B".
    std::vector<size_t> cuts{0};
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '&') continue;
        for (const std::string& n : names)
            if (startsWithI(text.substr(i + 1), n + "=")) cuts.push_back(i + 1);
    }
    cuts.push_back(text.size() + 1);
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        const std::string item = text.substr(cuts[k], cuts[k + 1] - 1 - cuts[k]);
        const size_t eq = item.find('=');
        // Text without "=" holds no field and is dropped. Values stay encoded, for the caller to
        // decode after the split.
        if (eq == std::string::npos) continue;
        p.items.emplace_back(item.substr(0, eq), item.substr(eq + 1));
    }
    return p;
}

std::string nowText(std::time_t t = std::time(nullptr))
{
    // Local time. localtime_r fills this tm, so server threads do not share the static buffer that
    // localtime uses.
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%d/%m/%Y %H:%M:%S", &tm);
    return buf;
}

std::string isoNow()
{
    // Event times use this year-first form, while document dates use the day-first one of nowText.
    const std::time_t t = std::time(nullptr);
    std::tm tm{};
    localtime_r(&t, &tm);
    char buf[32];
    std::strftime(buf, sizeof buf, "%Y-%m-%d %H:%M:%S", &tm);
    return buf;
}

// "DD/MM/YYYY HH:MM:SS" as a time; nullopt when it is not one.
std::optional<std::time_t> parseDateTime(const std::string& text)
{
    std::tm tm{};
    std::istringstream in(text);
    in >> std::get_time(&tm, "%d/%m/%Y %H:%M:%S");
    // Text that does not begin with a full date and time gives nullopt. What follows the seconds
    // is not looked at.
    if (in.fail()) return std::nullopt;
    // -1 lets mktime work out whether daylight saving applied on that date; the zero left by tm{}
    // would claim standard time and could shift the result by an hour.
    tm.tm_isdst = -1;
    return std::mktime(&tm);
}

bool isKey(const std::string& key)
{
    // Length and digits are the whole test: no check digit is computed, so invented keys of 44
    // digits pass.
    return key.size() == 44 && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string utf8ToLatin1(const std::string& s)
{
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            out += char(c);
        } else if ((c & 0xE0) == 0xC0 && i + 1 < s.size()) {
            // A two-byte sequence carries 5 + 6 bits: "ç" is C3 A7, giving (0x03 << 6) | 0x27 =
            // 0xE7, its Latin-1 byte. Code points from 0x100 up have no such byte and become "?".
            const unsigned cp = ((c & 0x1F) << 6) | (static_cast<unsigned char>(s[i + 1]) & 0x3F);
            out += cp < 0x100 ? char(cp) : '?';
            ++i;
        } else {
            // A longer sequence becomes a single "?", as the loop skips its continuation bytes:
            // the three bytes of the euro sign give one mark, not three.
            out += '?';
            while (i + 1 < s.size() && (static_cast<unsigned char>(s[i + 1]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

using simcommon::dropConnection;
using simcommon::smallPdf;

// What a handler answers. The status stays 200 even for the errors that error() builds, which are
// told apart by their EXCEPTION text; 404 is for unknown paths and 400 for a refused script.
struct Reply {
    int status = 200;
    std::string body;
    std::string contentType = "text/plain; charset=utf-8";
};

// The emission modes the server accepts per document kind, as it writes them.
const std::map<std::string, std::vector<std::string>>& kindModes()
{
    // canonicalMode searches these lists without regard to case and returns the spelling written
    // here, so "normal" becomes "Normal" for nfe and "NORMAL" for mdfe. A kind missing here, as
    // nfce and nfse are, has no mode that setMode or a script would accept.
    static const std::map<std::string, std::vector<std::string>> modes{
        {"nfe", {"Normal", "FSDA", "FS", "SVCAN", "SVCRS", "EPEC", "DPEC", "SCAN"}},
        {"cte", {"Normal", "FSDA", "SVCRS", "SVCSP"}},
        {"mdfe", {"NORMAL", "CONTINGENCIA"}},
    };
    return modes;
}

struct SituationDefault {
    const char* cstat;
    const char* motivo;
};

const std::map<std::string, SituationDefault>& situationDefaults()
{
    // Used by apply when an outcome names a situation without its own code or text: REJEITADA
    // alone gives 225. A situation missing here gets empty ones. The authorised text speaks of an
    // NF-e, so enviaCTe and enviaMDFe replace it.
    static const std::map<std::string, SituationDefault> d{
        {"AUTORIZADA", {"100", "Autorizado o uso da NF-e"}},
        {"REJEITADA", {"225", "Rejeição: Falha no Schema XML da NF-e"}},
        {"DENEGADA", {"302", "Uso Denegado: Irregularidade fiscal do destinatário"}},
        {"RECEBIDA", {"103", "Lote recebido com sucesso"}},
        {"ENVIADA", {"105", "Lote em processamento"}},
        {"REGISTRADA", {"999", "NF-e registrada em contingência"}},
        {"CANCELADA", {"135", "Evento registrado e vinculado a NF-e"}},
    };
    return d;
}

} // namespace

// Replaces what follows each "senha=", in capitals or not, up to the next ";", "&", line end or
// the end of the text: "senha=abc&x=1" gives "senha=***&x=1". The console line and the control log
// go through it.
std::string maskPassword(const std::string& text)
{
    std::string out = text;
    size_t at = 0;
    while ((at = lower(out).find("senha=", at)) != std::string::npos) {
        at += 6;
        size_t end = out.find_first_of(";&\r\n", at);
        if (end == std::string::npos) end = out.size();
        out.replace(at, end - at, "***");
        // Moves past the three characters of the mask, so the search goes on behind it. The
        // lowered copy is made anew each time because the replacement shifts the positions after
        // it.
        at += 3;
    }
    return out;
}

// The server, its thread and the simulated state. Once serving, the members from m down are used
// with m held, as server threads and the owner's thread both reach them; stopping and
// hangGeneration need it too, because a hang reads them while waiting. std::mutex is not
// recursive: a handler that locked again would deadlock.
struct ManagerSimulator::Impl {
    Options options;
    httplib::Server server;
    std::thread thread;
    int port = 0;
    // Set by stop and cleared by start. A hang that wakes with it set closes its connection
    // without a reply, which frees the server thread.
    bool stopping = false;
    // Counts releases. A hanging request compares it with the value noted on arrival, so a release
    // frees those already there and later ones hang anew.
    long hangGeneration = 0;

    mutable std::mutex m;
    std::condition_variable hangs;
    std::string delimiter;
    // 1 is shown as "Produção", other values as "Homologação"; no range is checked.
    int environment = 2;
    std::map<std::string, std::string> modes{{"nfe", "Normal"}, {"cte", "Normal"}, {"mdfe", "NORMAL"}};
    // By kind, then by parameter name, as getconfig lists them.
    std::map<std::string, std::map<std::string, std::string>> config;
    // Expiry text by kind. A kind without an entry counts as valid.
    std::map<std::string, std::string> certificates;
    std::map<std::string, Document> documents;  // by kind + ":" + key
    std::multimap<std::string, Event> events;   // by key
    // Waiting outcomes in the order they were scripted, so two for the same document are used one
    // after the other.
    std::vector<Outcome> outcomes;
    // Voided number ranges: kind, CNPJ, series, first and last number.
    struct Faixa {
        std::string kind, cnpj, serie;
        long inicial = 0, final_ = 0;
    };
    // Filled by inutiliza, which refuses a range overlapping one of these, and emptied by a reset.
    std::vector<Faixa> faixas;
    // By request path, one for each: planning another for the same path replaces it.
    std::map<std::string, PathFailure> failures;
    std::vector<LoggedRequest> requests;
    // The last handle given out. Documents and events share the counter, so the handles it gives
    // follow the order of arrival across both.
    long handles = 0;
    long protocols = 0;

    // One request of a /ManagerAPIWeb/ endpoint.
    struct Call {
        std::string kind;  // "nfe", "cte", ... (the path's second part)
        Params query;
        std::string body;
    };
    using Handler = Reply (Impl::*)(const Call&);
    // A row matches by exact method and path. Rows that share a handler differ in the kind that
    // route cuts from the path, which selects the documents and the mode the handler works on.
    struct Endpoint {
        const char* method;
        const char* path;
        Handler handler;
    };

    // Adding an endpoint is one row; the handler runs with the state locked.
    static const std::vector<Endpoint>& endpoints()
    {
        // Built once, on the first request that needs it; route goes through it from the top and
        // stops at the first match.
        static const std::vector<Endpoint> table{
            {"GET", "/ManagerAPIWeb/nfe/status", &Impl::status},
            {"GET", "/ManagerAPIWeb/cte/status", &Impl::status},
            {"GET", "/ManagerAPIWeb/mdfe/status", &Impl::status},
            {"GET", "/ManagerAPIWeb/nfe/modo", &Impl::modo},
            {"GET", "/ManagerAPIWeb/cte/modo", &Impl::modo},
            {"GET", "/ManagerAPIWeb/mdfe/modo", &Impl::modo},
            {"GET", "/ManagerAPIWeb/nfse/modo", &Impl::modo},
            {"POST", "/ManagerAPIWeb/nfe/envia", &Impl::envia},
            {"GET", "/ManagerAPIWeb/nfe/consulta", &Impl::consulta},
            {"POST", "/ManagerAPIWeb/nfe/resolve", &Impl::resolve},
            {"POST", "/ManagerAPIWeb/nfe/descarta", &Impl::descarta},
            {"GET", "/ManagerAPIWeb/nfe/xml", &Impl::xml},
            {"POST", "/ManagerAPIWeb/nfe/cancela", &Impl::cancela},
            {"POST", "/ManagerAPIWeb/nfe/email", &Impl::email},
            {"POST", "/ManagerAPIWeb/nfse/cancela", &Impl::cancelaNFSe},
            {"GET", "/ManagerAPIWeb/nfe/imprime", &Impl::imprime},
            {"GET", "/ManagerAPIWeb/cte/imprime", &Impl::imprime},
            {"GET", "/ManagerAPIWeb/nfse/imprime", &Impl::imprimeNFSe},
            // The retail coupons: NFC-e under "nfce/", an NF-e of a coupon under "nfe/".
            {"GET", "/ManagerAPIWeb/nfce/status", &Impl::statusNFCe},
            {"GET", "/ManagerAPIWeb/nfce/modo", &Impl::modo},
            {"POST", "/ManagerAPIWeb/nfce/envia", &Impl::envia},
            {"GET", "/ManagerAPIWeb/nfce/consulta", &Impl::consulta},
            {"POST", "/ManagerAPIWeb/nfce/resolve", &Impl::resolve},
            {"POST", "/ManagerAPIWeb/nfce/descarta", &Impl::descarta},
            {"GET", "/ManagerAPIWeb/nfce/imprime", &Impl::imprime},
            {"POST", "/ManagerAPIWeb/nfce/cancela", &Impl::cancela},
            {"POST", "/ManagerAPIWeb/nfce/email", &Impl::email},
            {"POST", "/ManagerAPIWeb/nfce/inutiliza", &Impl::inutilizaCupom},
            {"POST", "/ManagerAPIWeb/printmanager", &Impl::printManager},
            {"POST", "/ManagerAPIWeb/nfse/envia", &Impl::enviaNFSe},
            {"GET", "/ManagerAPIWeb/nfse/consulta", &Impl::consultaNFSe},
            {"POST", "/ManagerAPIWeb/nfse/resolve", &Impl::resolveNFSe},
            {"POST", "/ManagerAPIWeb/nfse/descarta", &Impl::descartaNFSe},
            {"POST", "/ManagerAPIWeb/nfse/email", &Impl::emailNFSe},
            {"POST", "/ManagerAPIWeb/nfse/exportaxml", &Impl::exportaXmlNFSe},
            {"POST", "/ManagerAPIWeb/cte/envia", &Impl::enviaCTe},
            {"GET", "/ManagerAPIWeb/cte/consulta", &Impl::consulta},
            {"POST", "/ManagerAPIWeb/cte/resolve", &Impl::resolve},
            {"POST", "/ManagerAPIWeb/cte/descarta", &Impl::descarta},
            {"GET", "/ManagerAPIWeb/cte/xml", &Impl::xml},
            {"POST", "/ManagerAPIWeb/cte/cancela", &Impl::cancelaCTe},
            {"POST", "/ManagerAPIWeb/cte/email", &Impl::email},
            {"POST", "/ManagerAPIWeb/mdfe/envia", &Impl::enviaMDFe},
            {"GET", "/ManagerAPIWeb/mdfe/consulta", &Impl::consulta},
            {"POST", "/ManagerAPIWeb/mdfe/resolve", &Impl::resolve},
            {"POST", "/ManagerAPIWeb/mdfe/descarta", &Impl::descarta},
            {"GET", "/ManagerAPIWeb/mdfe/imprime", &Impl::imprime},
            {"POST", "/ManagerAPIWeb/mdfe/cancela", &Impl::cancelaMDFe},
            {"POST", "/ManagerAPIWeb/mdfe/encerra", &Impl::encerraMDFe},
            {"POST", "/ManagerAPIWeb/mdfe/inccond", &Impl::incluiCondutorMDFe},
            {"GET", "/ManagerAPIWeb/mdfe/xml", &Impl::xml},
            {"POST", "/ManagerAPIWeb/mdfe/email", &Impl::email},
            {"POST", "/ManagerAPIWeb/nfe/inutiliza", &Impl::inutiliza},
            {"POST", "/ManagerAPIWeb/nfse/inutiliza", &Impl::inutiliza},
            {"POST", "/ManagerAPIWeb/cte/inutiliza", &Impl::inutiliza},
        };
        return table;
    }

    // Fields a consult may name, in the server's spelling (compared without case).
    using Getter = std::string (*)(const Impl&, const Document&);
    static const std::map<std::string, Getter>& documentFields()
    {
        // The names are in lower case because look-ups pass lower(field). consulta tests a field
        // against this table before line uses at(), which throws on an unknown one; the names in
        // keyLineFields must be found here too.
        static const std::map<std::string, Getter> fields{
            {"nprotenvio", [](const Impl&, const Document& d) { return d.protocolo; }},
            {"chave", [](const Impl&, const Document& d) { return d.key; }},
            {"cstat", [](const Impl&, const Document& d) { return d.cstat; }},
            {"xmotivo", [](const Impl&, const Document& d) { return d.motivo; }},
            {"motivo", [](const Impl&, const Document& d) { return d.motivo; }},
            {"situacao", [](const Impl&, const Document& d) { return d.situacao; }},
            {"envemail", [](const Impl&, const Document& d) { return d.envemail; }},
            {"email", [](const Impl&, const Document& d) { return d.email; }},
            {"dtcancelamento", [](const Impl&, const Document& d) { return d.dtCancelamento; }},
            {"dtautorizacao", [](const Impl&, const Document& d) { return d.dtAutorizacao; }},
            {"nnf", [](const Impl&, const Document& d) { return d.numero; }},
            {"numero", [](const Impl&, const Document& d) { return d.numero; }},
            {"serie", [](const Impl&, const Document& d) { return d.serie; }},
            {"nprotcanc", [](const Impl&, const Document& d) { return d.nprotcanc; }},
            {"lote", [](const Impl&, const Document& d) { return std::to_string(d.lote); }},
            {"handle", [](const Impl&, const Document& d) { return std::to_string(d.handle); }},
            {"tpemis", [](const Impl&, const Document& d) { return d.tpEmis; }},
            {"xmldestinatario", [](const Impl&, const Document& d) {
                 // The XML exists once the document is authorised and stays after a cancel.
                 // Otherwise the field is empty yet keeps its place in the line. CDATA lets the
                 // markup sit in a reply field without escaping.
                 return d.situacao == "AUTORIZADA" || d.situacao == "CANCELADA"
                            ? "<![CDATA[" + authorizedXml(d) + "]]>" : std::string();
             }},
            {"emailtomador", [](const Impl&, const Document& d) { return d.email; }},
            {"nct", [](const Impl&, const Document& d) { return d.numero; }},
            {"xmlcteautorizado", [](const Impl&, const Document& d) {
                 return d.situacao == "AUTORIZADA" || d.situacao == "CANCELADA"
                            ? "<![CDATA[" + authorizedXml(d) + "]]>" : std::string();
             }},
            {"xmlctecancelamento", [](const Impl&, const Document& d) {
                 // Filled for a cancelled document alone, and built at each consult from the
                 // fields that the cancel stored.
                 return d.situacao == "CANCELADA" ? "<![CDATA[" + cancelXml(d) + "]]>" : std::string();
             }},
            {"xmlcancdestinatario", [](const Impl&, const Document& d) {
                 return d.situacao == "CANCELADA" ? "<![CDATA[" + cancelXml(d) + "]]>" : std::string();
             }},
            {"nmdf", [](const Impl&, const Document& d) { return d.numero; }},
            {"dtencerramento", [](const Impl&, const Document& d) { return d.dtEncerramento; }},
            {"nprotenc", [](const Impl&, const Document& d) { return d.nprotenc; }},
            {"nlote", [](const Impl&, const Document& d) { return std::to_string(d.lote); }},
            {"xml", [](const Impl&, const Document& d) {
                 // Given without the CDATA wrapper, and for a closed MDF-e as well.
                 return d.situacao == "AUTORIZADA" || d.situacao == "CANCELADA" || d.situacao == "ENCERRADA"
                            ? authorizedXml(d) : std::string();
             }},
        };
        return fields;
    }
    using EventGetter = std::string (*)(const Event&);
    static const std::map<std::string, EventGetter>& eventFields()
    {
        // Here chavenota is the key of the document the event belongs to, and xmldestinatario
        // gives the event's stored text, which for a correction letter is the correction itself.
        static const std::map<std::string, EventGetter> fields{
            {"handle", [](const Event& e) { return std::to_string(e.handle); }},
            {"datahoraevento", [](const Event& e) { return e.dataHora; }},
            {"tipo", [](const Event& e) { return e.tipo; }},
            {"protocolo", [](const Event& e) { return e.protocolo; }},
            {"situacao", [](const Event& e) { return e.situacao; }},
            {"motivo", [](const Event& e) { return e.motivo; }},
            {"chavenota", [](const Event& e) { return e.key; }},
            {"xmldestinatario", [](const Event& e) { return "<![CDATA[" + e.xml + "]]>"; }},
        };
        return fields;
    }
    // The fields of the consult by key, which resolve answers too.
    static const std::vector<std::string>& keyLineFields()
    {
        // The order is the format of the resolve reply, whose parts are told apart by position
        // alone. line lowers the names, so the capitals do not matter.
        static const std::vector<std::string> f{"nprotenvio", "chave", "cstat", "motivo", "situacao", "envemail",
                                                "email", "dtCancelamento", "dtAutorizacao", "numero", "serie",
                                                "nprotcanc"};
        return f;
    }

    static std::string authorizedXml(const Document& d)
    {
        // Built from the document's fields, not from the tx2 text that was sent. Kinds other than
        // mdfe and cte, nfce among them, get the NF-e form. The key goes in unescaped because the
        // sends and putLocked check it to be 44 digits; the free texts are escaped.
        if (d.kind == "mdfe")
            return "<mdfeProc versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><MDFe><infMDFe Id=\"MDFe" + d.key
                 + "\" versao=\"3.00\"><ide><serie>" + simcommon::xmlEscape(d.serie) + "</serie><nMDF>" + simcommon::xmlEscape(d.numero)
                 + "</nMDF><tpEmis>" + simcommon::xmlEscape(d.tpEmis) + "</tpEmis></ide></infMDFe></MDFe><protMDFe versao=\"3.00\">"
                 + "<infProt><chMDFe>" + d.key + "</chMDFe><dhRecbto>" + simcommon::xmlEscape(d.dtAutorizacao) + "</dhRecbto><nProt>"
                 + simcommon::xmlEscape(d.protocolo) + "</nProt><cStat>100</cStat><xMotivo>Autorizado o uso do MDF-e</xMotivo>"
                 + "</infProt></protMDFe></mdfeProc>";
        if (d.kind == "cte")
            return "<cteProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><CTe><infCte Id=\"CTe" + d.key
                 + "\" versao=\"4.00\"><ide><serie>" + simcommon::xmlEscape(d.serie) + "</serie><nCT>" + simcommon::xmlEscape(d.numero)
                 + "</nCT><tpEmis>" + simcommon::xmlEscape(d.tpEmis) + "</tpEmis></ide></infCte></CTe><protCTe versao=\"4.00\">"
                 + "<infProt><chCTe>" + d.key + "</chCTe><dhRecbto>" + simcommon::xmlEscape(d.dtAutorizacao) + "</dhRecbto><nProt>"
                 + simcommon::xmlEscape(d.protocolo) + "</nProt><cStat>100</cStat><xMotivo>Autorizado o uso do CT-e</xMotivo>"
                 + "</infProt></protCTe></cteProc>";
        return "<nfeProc versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><NFe><infNFe Id=\"NFe" + d.key
             + "\" versao=\"4.00\"><ide><serie>" + simcommon::xmlEscape(d.serie) + "</serie><nNF>" + simcommon::xmlEscape(d.numero)
             + "</nNF><tpEmis>" + simcommon::xmlEscape(d.tpEmis) + "</tpEmis></ide></infNFe></NFe><protNFe versao=\"4.00\">"
             + "<infProt><chNFe>" + d.key + "</chNFe><dhRecbto>" + simcommon::xmlEscape(d.dtAutorizacao) + "</dhRecbto><nProt>"
             + simcommon::xmlEscape(d.protocolo) + "</nProt><cStat>100</cStat><xMotivo>Autorizado o uso da NF-e</xMotivo>"
             + "</infProt></protNFe></nfeProc>";
    }
    static std::string cancelXml(const Document& d)
    {
        // Reads the justification and the protocol and date of the cancel, so these have to be
        // stored before the call. The authorisation protocol goes into the request part, the
        // cancel's own into the answer part.
        if (d.kind == "mdfe")
            return "<procCancMDFe versao=\"3.00\" xmlns=\"http://www.portalfiscal.inf.br/mdfe\"><eventoMDFe><infEvento><chMDFe>"
                 + d.key + "</chMDFe><tpEvento>110111</tpEvento><detEvento><evCancMDFe><nProt>" + simcommon::xmlEscape(d.protocolo)
                 + "</nProt><xJust>" + simcommon::xmlEscape(d.justificativa) + "</xJust></evCancMDFe></detEvento></infEvento></eventoMDFe>"
                   "<retEventoMDFe><infEvento><cStat>135</cStat><chMDFe>" + d.key + "</chMDFe><dhRegEvento>"
                 + simcommon::xmlEscape(d.dtCancelamento) + "</dhRegEvento><nProt>" + simcommon::xmlEscape(d.nprotcanc)
                 + "</nProt></infEvento></retEventoMDFe></procCancMDFe>";
        if (d.kind == "cte")
            return "<procEventoCTe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/cte\"><eventoCTe versao=\"4.00\"><infEvento>"
                   "<chCTe>" + d.key + "</chCTe><tpEvento>110111</tpEvento><detEvento><evCancCTe><nProt>" + simcommon::xmlEscape(d.protocolo)
                 + "</nProt><xJust>" + simcommon::xmlEscape(d.justificativa) + "</xJust></evCancCTe></detEvento></infEvento></eventoCTe>"
                   "<retEventoCTe versao=\"4.00\"><infEvento><cStat>135</cStat><chCTe>" + d.key + "</chCTe><dhRegEvento>"
                 + simcommon::xmlEscape(d.dtCancelamento) + "</dhRegEvento><nProt>" + simcommon::xmlEscape(d.nprotcanc)
                 + "</nProt></infEvento></retEventoCTe></procEventoCTe>";
        return "<procCancNFe versao=\"4.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\"><cancNFe><infCanc><chNFe>"
             + d.key + "</chNFe><nProt>" + simcommon::xmlEscape(d.protocolo) + "</nProt><xJust>" + simcommon::xmlEscape(d.justificativa)
             + "</xJust></infCanc></cancNFe><retCancNFe><infCanc><cStat>135</cStat><chNFe>" + d.key
             + "</chNFe><dhRecbto>" + simcommon::xmlEscape(d.dtCancelamento) + "</dhRecbto><nProt>" + simcommon::xmlEscape(d.nprotcanc)
             + "</nProt></infCanc></retCancNFe></procCancNFe>";
    }

    std::string exception(const std::string& cls, const std::string& text) const
    {
        // The delimiter is read at each call, so changing it changes errors as well. With "|" the
        // text is EXCEPTION|class|text.
        return "EXCEPTION" + delimiter + cls + delimiter + text;
    }
    Reply error(const std::string& cls, const std::string& text) const { return {200, exception(cls, text)}; }
    Reply notFound(const std::string& key, const std::string& kind = "nfe") const
    {
        // The exception class depends on the kind; an NFC-e shares the one of the NF-e.
        return error(kind == "cte"    ? "EspdManCTeHandleNotFoundException"
                     : kind == "mdfe" ? "EspdManMDFeHandleNotFoundException"
                                      : "EspdManNFeHandleNotFoundException",
                     "Documento não encontrado: " + key);
    }

    std::string newProtocol()
    {
        char buf[24];
        // Fifteen digits, "135" and a twelve-digit number: the first protocol is 135260000000001,
        // the next ends in 2. A reset does not touch the counter, so a number is not given twice.
        std::snprintf(buf, sizeof buf, "135%012ld", 260000000000L + ++protocols);
        return buf;
    }

    Document* find(const std::string& kind, const std::string& key)
    {
        // std::map does not move its elements, so the pointer holds while the entry exists. It
        // must not be used after an erase or once the lock is released.
        const auto it = documents.find(kind + ":" + key);
        return it == documents.end() ? nullptr : &it->second;
    }

    // The scripted outcome for a document, taken off the list.
    std::optional<Outcome> takeOutcome(const std::string& op, const Document& d)
    {
        // An entry with a key matches by that key and ignores its number. Without one the number
        // decides, and the series too when given: number 5 with no series fits document 5 of
        // series 1 or of series 2, whichever comes first. The entry is erased, so it acts once.
        for (auto it = outcomes.begin(); it != outcomes.end(); ++it) {
            const bool byKey = !it->key.empty() && it->key == d.key;
            const bool byNumber = it->key.empty() && !it->number.empty() && it->number == d.numero
                               && (it->serie.empty() || it->serie == d.serie);
            if (it->op == op && (byKey || byNumber)) {
                Outcome o = *it;
                outcomes.erase(it);
                return o;
            }
        }
        return std::nullopt;
    }

    void apply(Document& d, const Outcome& o)
    {
        d.situacao = upper(o.situacao);
        const auto def = situationDefaults().find(d.situacao);
        // The outcome's own code wins, then the default of the situation, then an empty one:
        // REJEITADA without cstat gives 225, with "539" it gives 539. The text follows the same
        // rule.
        d.cstat = !o.cstat.empty() ? o.cstat : def != situationDefaults().end() ? def->second.cstat : "";
        d.motivo = !o.motivo.empty() ? o.motivo : def != situationDefaults().end() ? def->second.motivo : "";
        if (!o.protocolo.empty()) d.protocolo = o.protocolo;
        // These two situations alone get a protocol and a date here. A protocol the document
        // already has is kept, but the date is set to now.
        if (d.situacao == "AUTORIZADA" || d.situacao == "DENEGADA") {
            if (d.protocolo.empty()) d.protocolo = newProtocol();
            d.dtAutorizacao = nowText();
        }
    }

    // What a document sent in the mode gets when nothing is scripted for it.
    static Outcome byMode(const std::string& mode)
    {
        Outcome o;
        // Capitals make the tests independent of the kind's spelling. Modes not tested below, such
        // as SVCAN, leave Outcome with its default members. REGISTRADA and RECEBIDA are among the
        // situations that resolve moves on later.
        const std::string m = upper(mode);
        if (m == "FSDA" || m == "FS") {
            o.situacao = "REGISTRADA";
            o.cstat = "999";
            o.motivo = "NF-e registrada em contingência FS-DA";
        } else if (m == "EPEC" || m == "DPEC") {
            o.situacao = "RECEBIDA";
            o.cstat = "124";
            o.motivo = m + " recebido pelo Sistema de Contingência Eletrônica";
        }
        return o;
    }

    std::string line(const Document& d, const std::vector<std::string>& fields, const std::string& sep) const
    {
        std::vector<std::string> values;
        // at() throws on an unknown name, so the names must have been checked: consulta does so,
        // and resolve passes a fixed list.
        for (const std::string& f : fields) values.push_back(documentFields().at(lower(f))(*this, d));
        return join(values, sep);
    }

    static std::vector<std::string> fieldList(const std::string& campos)
    {
        std::vector<std::string> out;
        std::string item;
        std::istringstream in(campos);
        // Empty items are skipped, so "chave,,cstat" names two fields. Blanks are kept: "chave,
        // cstat" asks for " cstat", which is refused as unknown.
        while (std::getline(in, item, ','))
            if (!item.empty()) out.push_back(item);
        return out;
    }

    // --- endpoints ---------------------------------------------------------------------------

    Reply status(const Call& c)
    {
        const auto cert = certificates.find(c.kind);
        // A date that has passed turns the status into an error. A kind with no date, an empty one
        // or a text that parseDateTime cannot read counts as valid.
        if (cert != certificates.end() && !cert->second.empty()) {
            const auto expiry = parseDateTime(cert->second);
            if (expiry && *expiry < std::time(nullptr))
                return error("EspdManCertificadoException", "Certificado vencido em " + cert->second);
        }
        std::string text = "AMBIENTE=" + std::string(environment == 1 ? "Produção" : "Homologação")
                         + "|MODOATUAL=" + modes[c.kind] + "|";
        if (c.kind != "mdfe") text += "SCAN=Status SCAN: 107 - Serviço SCAN em Operação|";
        text += "NORMAL=Status Sefaz: 107 - Serviço em Operação|\r\n[Estatística]\r\nDocumentos=";
        long count = 0;
        for (const auto& [id, d] : documents) count += d.kind == c.kind;
        return {200, text + std::to_string(count)};
    }

    // The NFC-e status has no SCAN part; its tax-authority part follows a four-character flag.
    Reply statusNFCe(const Call& c)
    {
        // The map has no nfce entry until modoNFCe sets one, and modes[c.kind] in envia may have
        // added an empty one; both read as "Normal".
        const std::string mode = modes.count(c.kind) && !modes.at(c.kind).empty() ? modes.at(c.kind) : "Normal";
        long count = 0;
        for (const auto& [id, d] : documents) count += d.kind == c.kind;
        return {200, "AMBIENTE=" + std::string(environment == 1 ? "Produção" : "Homologação") + "|MODOATUAL=" + mode
                         + "|NORMAL=SIM|107 - Serviço em Operação|\r\n[Estatística]\r\nDocumentos=" + std::to_string(count)};
    }

    std::string canonicalMode(const std::string& kind, const std::string& mode) const
    {
        // An empty result means that the kind or the mode is unknown, which modo and setModeLocked
        // turn into an error.
        const auto known = kindModes().find(kind);
        if (known != kindModes().end())
            for (const std::string& m : known->second)
                if (iequals(m, mode)) return m;
        return {};
    }

    Reply modo(const Call& c)
    {
        // An NFC-e has its own mode codes and its own answer to a bare request. An empty optional
        // means that the request carries some other parameter, handled below as for the other
        // kinds.
        if (c.kind == "nfce") {
            if (const std::optional<Reply> r = modoNFCe(c)) return *r;
        }
        // The parameters are tested in this order and the first one present decides, so a request
        // with both Modo and getconfig changes the mode and gets no configuration back.
        if (c.query.has("Modo")) {
            const std::string wanted = c.query.get("Modo");
            const std::string mode = canonicalMode(c.kind, wanted);
            if (mode.empty()) return error("EspdManModoException", "Modo de emissão inválido: " + wanted);
            modes[c.kind] = mode;
            return {200, "OK" + delimiter + "Modo de emissão alterado para " + mode};
        }
        if (c.query.has("getconfig")) {
            std::vector<std::string> lines{"ModoOperacao=" + modes[c.kind]};
            // A copy, so the values filled in for the reply do not reach the stored configuration.
            // Ambiente is overwritten even when configured and so agrees with the environment in
            // use. After ModoOperacao the lines follow the order of the names.
            auto cfg = config[c.kind];
            if (!cfg.count("NumeroAutomatico")) cfg["NumeroAutomatico"] = "0";
            cfg["Ambiente"] = std::to_string(environment);
            for (const auto& [name, value] : cfg) lines.push_back(name + "=" + value);
            return {200, join(lines, "\r\n")};
        }
        if (c.query.has("ImprimirUnidadeTributada")) {
            config[c.kind]["ImprimirUnidadeTributada"] = c.query.get("ImprimirUnidadeTributada");
            return {200, "OK"};
        }
        if (c.query.has("GETVENCIMENTOCERTIFICADO")) {
            const auto cert = certificates.find(c.kind);
            if (cert != certificates.end()) return {200, cert->second};
            // The first ten characters are DD/MM/YYYY, so the reply is the day 365 days ahead at
            // 23:59:59, in the form that parseDateTime reads.
            return {200, nowText(std::time(nullptr) + 365L * 86400).substr(0, 10) + " 23:59:59"};
        }
        return error("EspdManParametroException", "Parâmetro de modo não informado");
    }

    // The NFC-e mode: "modo=" 1 (Normal), FSDA or 10 (Offline); no parameter: the current
    // mode as "ModoOperacao=<mode>". The configuration read is the one of the other kinds.
    std::optional<Reply> modoNFCe(const Call& c)
    {
        if (c.query.has("modo")) {
            // Stored without canonicalMode, which does not know nfce. byMode has no case for
            // Offline, so coupons sent in that mode get the default outcome.
            static const std::map<std::string, std::string> codes{{"1", "Normal"}, {"FSDA", "FSDA"}, {"10", "Offline"}};
            const std::string wanted = c.query.get("modo");
            const auto it = codes.find(upper(wanted));
            if (it == codes.end()) return error("EspdManModoException", "Modo de emissão inválido: " + wanted);
            modes["nfce"] = it->second;
            return Reply{200, "OK" + delimiter + "Modo de emissão alterado para " + it->second};
        }
        if (c.query.items.empty()) {
            const auto it = modes.find("nfce");
            return Reply{200, "ModoOperacao=" + (it == modes.end() || it->second.empty() ? std::string("Normal") : it->second)};
        }
        return std::nullopt;
    }

    // The voiding of a coupons' number range: Ano, Serie, NFIni, NFFin, CNPJ, Justificativa
    // (form-encoded values). Answers protocol D "102" D "Inutilizacao de numero homologado"; a
    // justification under 15 characters: "" D "241" D "Rejeicao: Justificativa invalida"; no
    // range: EXCEPTION.
    Reply inutilizaCupom(const Call& c)
    {
        Params form = parsePairs(c.body);
        if (form.get("NFIni").empty() || form.get("NFFin").empty())
            return error("EspdManInutilizacaoException", "Faixa de numeração não informada");
        if (form.get("Justificativa").size() < 15)
            return {200, delimiter + "241" + delimiter + "Rejeicao: Justificativa invalida"};
        // The range is not recorded, in contrast to inutiliza, so the same one can be voided again
        // and gets another protocol.
        return {200, newProtocol() + delimiter + "102" + delimiter + "Inutilizacao de numero homologado"};
    }

    // A correction letter: the fields come again, URL-encoded, in "arquivo" (the last field), so
    // the raw ones before it may hold any sign. One letter per sequence number of the NF-e.
    Reply enviaCCe(const Call& c)
    {
        // The last occurrence is wanted, since a raw field before it may contain the same text.
        // Within the encoded part "=" arrives as "%3D" and cannot match. The 8 below is the length
        // of "arquivo=".
        const size_t at = c.body.rfind("arquivo=");
        if (at == std::string::npos) return error("EspdManCCeException", "Campo arquivo não informado");
        std::map<std::string, std::string> f;
        for (const std::string& l : splitLines(formDecode(c.body.substr(at + 8)))) {
            const size_t eq = l.find('=');
            // Names are stored in lower case, hence the spelling of the look-ups below. A line
            // without "=" is ignored, and a field that did not come reads as empty.
            if (eq != std::string::npos) f[lower(l.substr(0, eq))] = l.substr(eq + 1);
        }
        const std::string key = f["chavenota"];
        Document* d = find(c.kind, key);
        if (!d) return notFound(key);
        const auto rejeita = [this](const std::string& cstat, const std::string& motivo) {
            // A refusal has no protocol, so two delimiters follow each other: REJEITADA||573|text
            // with "|".
            return Reply{200, "REJEITADA" + delimiter + delimiter + cstat + delimiter + motivo};
        };
        // Tested before takeOutcome, so a letter refused for the situation leaves its scripted
        // outcome in the queue.
        if (d->situacao != "AUTORIZADA") return rejeita("218", "Rejeição: NF-e já está cancelada na base de dados da SEFAZ");
        // A scripted AUTORIZADA is used up as well and lets the letter go on to the duplicate
        // test. Other situations refuse it, with 573 when the outcome gives no code.
        if (const std::optional<Outcome> scripted = takeOutcome("cce", *d); scripted && upper(scripted->situacao) != "AUTORIZADA")
            return rejeita(scripted->cstat.empty() ? "573" : scripted->cstat,
                           scripted->motivo.empty() ? "Rejeição: Duplicidade de Evento" : scripted->motivo);
        // Sequence numbers are compared as text, so "1" and "01" count as different letters.
        const auto range = events.equal_range(key);
        for (auto it = range.first; it != range.second; ++it)
            if (it->second.tipo == "Carta de Correção" && it->second.sequencia == f["seqevento"])
                return rejeita("573", "Rejeição: Duplicidade de Evento");
        // The correction goes where other events keep their XML. The sequence number is kept for
        // the duplicate test of later letters.
        Event e{key, ++handles, isoNow(), "Carta de Correção", newProtocol(), "Homologado",
                "Evento registrado e vinculado a NF-e", f["correcao"], f["seqevento"]};
        events.emplace(key, e);
        return {200, "AUTORIZADA" + delimiter + e.protocolo + delimiter + "135" + delimiter + e.motivo};
    }

    Reply envia(const Call& c)
    {
        // A correction letter comes through the same endpoint and is recognised by the start of
        // its raw body, before the pairs are split.
        if (c.body.rfind("DOCUMENTO=CCE", 0) == 0) return enviaCCe(c);
        const std::string batch = parsePairs(c.body).get("arquivo");
        if (batch.empty()) return error("EspdManNFeTx2Exception", "Campo arquivo não informado");
        // -1 marks a batch without NumLote, so 0 is a valid number; a negative one that was sent
        // fails the same test.
        long lote = -1;
        bool ignoreMode = false;
        // Nothing is stored until the whole batch has been read, so an error at some line leaves
        // documents, handles and outcomes as they were.
        std::vector<Document> docs;
        std::optional<Document> open;
        for (const std::string& raw : splitLines(batch)) {
            const std::string l = raw;
            if (iequals(l, "INCLUIR")) {
                if (open) return error("EspdManNFeTx2Exception", "INCLUIR sem SALVAR");
                open = Document{};
                open->kind = c.kind;
                continue;
            }
            if (iequals(l, "SALVAR")) {
                if (!open) return error("EspdManNFeTx2Exception", "SALVAR sem INCLUIR");
                if (!isKey(open->key)) return error("EspdManNFeTx2Exception", "Chave de acesso inválida: " + open->key);
                // The text kept for a document runs from the line after INCLUIR to SALVAR, which
                // gets no line end.
                open->tx2 += "SALVAR";
                docs.push_back(*open);
                open.reset();
                continue;
            }
            const size_t eq = l.find('=');
            const std::string name = eq == std::string::npos ? l : l.substr(0, eq);
            const std::string value = eq == std::string::npos ? std::string() : l.substr(eq + 1);
            if (open) {
                open->tx2 += l + "\r\n";
                // "NFe" and 44 digits leave the 44. An identifier beginning with "NFCE" does not
                // start with "NFe", so it is stored whole here and cut by the coupon test that
                // follows.
                if (name == "ID_A03") open->key = startsWithI(value, "NFe") ? value.substr(3) : value;
                else if (name == "nNF_B08") open->numero = value;
                else if (name == "serie_B07") open->serie = value;
                else if (name == "tpEmis_B22") open->tpEmis = value;
                // A coupon's text names its fields in capitals and its NFC-e key after "NFCE".
                if (iequals(name, "ID_A03") && startsWithI(value, "NFCE")) open->key = value.substr(4);
                if (name == "NNF_B08") open->numero = value;
                if (name == "SERIE_B07") open->serie = value;
                if (name == "TPEMIS_B22") open->tpEmis = value;
            } else if (iequals(name, "NumLote")) {
                // stol reads leading digits and throws when there are none or the number is too
                // large. NumLote and ignorarmodo count outside a document; inside one they would
                // be plain lines of its text.
                try {
                    lote = std::stol(value);
                } catch (const std::exception&) {
                    return error("EspdManNFeTx2Exception", "NumLote inválido: " + value);
                }
            } else if (iequals(name, "ignorarmodo")) {
                // With true, documents without a scripted outcome are treated as sent in Normal
                // mode, even while the kind is in a contingency one.
                ignoreMode = iequals(value, "true");
            }
        }
        if (open) return error("EspdManNFeTx2Exception", "INCLUIR sem SALVAR");
        if (lote < 0) return error("EspdManNFeTx2Exception", "NumLote não informado");
        if (docs.empty()) return error("EspdManNFeTx2Exception", "Nenhum documento no lote " + std::to_string(lote));
        // From here on the batch is accepted. A scripted outcome goes before the one of the mode.
        // A document sent again under the same key replaces the held one and gets a new handle.
        for (Document& d : docs) {
            d.lote = lote;
            d.handle = ++handles;
            const std::optional<Outcome> scripted = takeOutcome("send", d);
            apply(d, scripted ? *scripted : byMode(ignoreMode ? "Normal" : modes[c.kind]));
            documents[c.kind + ":" + d.key] = d;
        }
        return {200, "OK" + delimiter + "Lote " + std::to_string(lote) + " recebido" + delimiter
                         + std::to_string(docs.size())};
    }

    Reply consulta(const Call& c)
    {
        const std::vector<std::string> fields = fieldList(c.query.get("Campos"));
        if (fields.empty()) return error("EspdManConsultaException", "Campos não informados");
        const std::string filtro = c.query.get("Filtro");
        // The first "=" splits the filter: "chave=X and situacao=Y" gives the name chave and the
        // value "X and situacao=Y", which is taken apart below.
        const size_t eq = filtro.find('=');
        const std::string by = lower(eq == std::string::npos ? filtro : filtro.substr(0, eq));
        const std::string value = eq == std::string::npos ? std::string() : filtro.substr(eq + 1);
        const std::string limit = c.query.has("limite") ? c.query.get("limite") : std::string();
        // Absent or empty means no cap, while 0, a negative number or a text that is no number
        // gives no rows.
        const size_t max = limit.empty() ? SIZE_MAX : size_t(std::max(0L, std::atol(limit.c_str())));

        // The events view is chosen by Visao or by a filter on chavenota, and the filter's value
        // is taken as the key in both cases. The kind in the path plays no part in the search.
        if (iequals(c.query.get("Visao"), "TspdVWEventos") || by == "chavenota") {
            for (const std::string& f : fields)
                if (!eventFields().count(lower(f))) return error("EspdManConsultaException", "Campo desconhecido: " + f);
            std::vector<const Event*> found;
            const auto range = events.equal_range(value);
            for (auto it = range.first; it != range.second; ++it) found.push_back(&it->second);
            // Needed because events put in by a script may carry handles of their own and arrive
            // out of order.
            std::sort(found.begin(), found.end(), [](const Event* a, const Event* b) { return a->handle < b->handle; });
            if (found.empty()) return {200, "Nenhum registro encontrado"};
            // Event values are joined by the first character of the delimiter: where documents use
            // "||", events use "|".
            const std::string sep = delimiter.substr(0, 1);
            std::vector<std::string> lines;
            for (size_t i = 0; i < found.size() && i < max; ++i) {
                std::vector<std::string> values;
                for (const std::string& f : fields) values.push_back(eventFields().at(lower(f))(*found[i]));
                lines.push_back(join(values, sep));
                // An empty line follows each event. Joined by "\r\n", two events read as the
                // first, a blank line, the second and a final line end.
                lines.push_back({});
            }
            return {200, join(lines, "\r\n")};
        }
        for (const std::string& f : fields)
            if (!documentFields().count(lower(f))) return error("EspdManConsultaException", "Campo desconhecido: " + f);
        std::vector<const Document*> found;
        const std::string sep = delimiter;
        if (by == "lote") {
            // Compared as text, so "007" does not find batch 7. A batch without documents gives an
            // empty reply, not an error.
            for (const auto& [id, d] : documents)
                if (d.kind == c.kind && std::to_string(d.lote) == value) found.push_back(&d);
        } else if (by == "chave") {
            // "chave=<key> and situacao=<situation>": only a document in that situation.
            std::string key = value, situacao;
            const size_t andAt = lower(value).find(" and situacao=");
            // The 14 is the length of " and situacao=": "X and situacao=AUTORIZADA" gives the key
            // X and the situation AUTORIZADA. The position comes from the lowered copy, so the
            // capitals of the filter do not matter.
            if (andAt != std::string::npos) {
                key = value.substr(0, andAt);
                situacao = value.substr(andAt + 14);
            }
            if (const Document* d = find(c.kind, key); d && (situacao.empty() || iequals(d->situacao, situacao)))
                found.push_back(d);
        } else {
            return error("EspdManConsultaException", "Filtro não suportado: " + filtro);
        }
        // The map is ordered by kind and key; sorting by handle puts the documents in the order in
        // which they were sent.
        std::sort(found.begin(), found.end(), [](const Document* a, const Document* b) { return a->handle < b->handle; });
        std::vector<std::string> lines;
        for (size_t i = 0; i < found.size() && i < max; ++i) lines.push_back(line(*found[i], fields, sep));
        return {200, join(lines, "\r\n")};
    }

    Reply resolve(const Call& c)
    {
        const std::string key = parsePairs(c.body).get("chaveNota");
        Document* d = find(c.kind, key);
        if (!d) return notFound(key, c.kind);
        // A scripted outcome is applied whatever the situation, even a cancelled one. Without it
        // pending documents get Outcome's default members, while the others, such as authorised or
        // rejected ones, are answered unchanged.
        if (const std::optional<Outcome> scripted = takeOutcome("resolve", *d)) {
            apply(*d, *scripted);
        } else if (d->situacao.empty() || d->situacao == "RECEBIDA" || d->situacao == "REGISTRADA"
                   || d->situacao == "ENVIADA") {
            apply(*d, Outcome{});
        }
        return {200, line(*d, keyLineFields(), delimiter)};
    }

    Reply descarta(const Call& c)
    {
        const std::string key = parsePairs(c.body).get("chaveNota");
        if (!find(c.kind, key)) return notFound(key, c.kind);
        // The events of the key stay, so a consult of events still finds them after the document
        // is gone.
        documents.erase(c.kind + ":" + key);
        return {200, "OK" + delimiter + "Documento descartado"};
    }

    Reply xml(const Call& c)
    {
        const std::string key = c.query.get("ChaveNota");
        const Document* d = find(c.kind, key);
        if (!d) return notFound(key, c.kind);
        // A pending, rejected or denied document has no XML here. A cancelled one still answers
        // with the authorised XML, not with that of the cancel.
        if (d->situacao != "AUTORIZADA" && d->situacao != "CANCELADA")
            return error("EspdManNFeException", "Documento não autorizado: " + key);
        return {200, authorizedXml(*d)};
    }

    Reply cancela(const Call& c)
    {
        // Values come form-encoded; a raw "&" inside the justification is kept by the named split.
        Params form = parseNamedForm(c.body, {"ChaveNota", "Justificativa", "CNPJ", "Grupo"});
        // Has to wait until the form is split: an "&" decoded earlier could look like the start of
        // another field.
        for (auto& item : form.items) item.second = formDecode(item.second);
        const std::string key = form.get("ChaveNota");
        Document* d = find(c.kind, key);
        if (!d) return notFound(key);
        if (d->situacao != "AUTORIZADA")
            return error("EspdManNFeCancelamentoException", "Somente documentos autorizados podem ser cancelados");
        // Stored before the outcome is looked at, so a refused cancel leaves it on the document
        // while the situation stays AUTORIZADA. A scripted CANCELADA goes on like an unscripted
        // one, with its own code and protocol unused.
        d->justificativa = form.get("Justificativa");
        if (const std::optional<Outcome> scripted = takeOutcome("cancel", *d);
            scripted && upper(scripted->situacao) != "CANCELADA") {
            return {200, scripted->cstat + delimiter + upper(scripted->situacao) + delimiter + scripted->motivo};
        }
        d->situacao = "CANCELADA";
        d->cstat = "135";
        d->motivo = "Evento registrado e vinculado a NF-e";
        d->nprotcanc = newProtocol();
        d->dtCancelamento = nowText();
        // cancelXml reads the protocol and the date set just above, so the event is built after
        // them.
        Event e{d->key, ++handles, isoNow(), "Cancelamento", d->nprotcanc, "Homologado", d->motivo, cancelXml(*d)};
        events.emplace(e.key, e);
        // The parts differ by kind: an NFC-e reply starts with the protocol, an NF-e reply with
        // the code and the situation.
        if (c.kind == "nfce") return {200, d->nprotcanc + delimiter + d->cstat + delimiter + d->motivo};
        return {200, d->cstat + delimiter + d->situacao + delimiter + d->motivo};
    }

    // The NFS-e cancel: the RPS named by city, series and number; answered as accepted.
    Reply cancelaNFSe(const Call& c)
    {
        Params form = parseNamedForm(c.body, {"NomeCidade", "SerieRPS", "NumRPS", "IDIntegracao", "CNPJ", "Grupo"});
        for (auto& item : form.items) item.second = formDecode(item.second);
        // The number is the one thing tested: no RPS is looked up or changed, so a later consult
        // shows it as before.
        if (form.get("NumRPS").empty()) return error("EspdManNFSeException", "RPS não informado");
        return {200, "OK" + delimiter + "CANCELADA" + delimiter + "Cancelamento do RPS " + form.get("NumRPS") + " registrado"};
    }

    // The voiding of a number range: NF-e and NFS-e name it Grupo, CNPJ, Ano, Serie, NFIni, NFFin,
    // Justificativa; a CT-e Ano, cnpj, Serie, CTIni, CTFin, Justificativa and arquivo. Accepted:
    // protocol D "102" D text; a range that overlaps one already voided, a last number below the
    // first or a justification under 15 characters: D cstat D "Rejeição: ...".
    Reply inutiliza(const Call& c)
    {
        const Params form = parsePairs(c.body);
        const bool cte = c.kind == "cte";
        // Names are compared without case, so the "cnpj" of a CT-e is found as "CNPJ"; the ends of
        // the range are what needs two spellings.
        const std::string ini = form.get(cte ? "CTIni" : "NFIni");
        const std::string fin = form.get(cte ? "CTFin" : "NFFin");
        const std::string serie = form.get("Serie");
        const std::string cnpj = form.get("CNPJ");
        const std::string justificativa = form.get("Justificativa");
        if (ini.empty() || fin.empty() || serie.empty() || cnpj.empty() || form.get("Ano").empty())
            return error("EspdManInutilizacaoException", "Campos obrigatórios da inutilização não informados");
        if (cte && form.get("arquivo").empty()) return error("EspdManCTeTx2Exception", "Campo arquivo não informado");
        char* fim = nullptr;
        // strtol leaves fim at the first character it did not read, so "12" ends at the
        // terminating zero and "12a" does not. aOk is kept because the second call overwrites fim.
        // Empty texts were refused above, or they would pass as 0.
        const long a = std::strtol(ini.c_str(), &fim, 10);
        const bool aOk = *fim == '\0';
        const long b = std::strtol(fin.c_str(), &fim, 10);
        if (!aOk || *fim != '\0') return error("EspdManInutilizacaoException", "Faixa de numeração inválida");
        const auto rejeicao = [&](const char* cstat, const std::string& motivo) {
            return Reply{200, delimiter + cstat + delimiter + "Rejeição: " + motivo};
        };
        if (b < a) return rejeicao("241", "Número final menor que o número inicial");
        size_t letras = 0;
        // Counts characters, not bytes: UTF-8 continuation bytes have the form 10xxxxxx and add
        // nothing, so "Rejeição" counts 8 although it takes 10 bytes.
        for (unsigned char ch : justificativa) letras += (ch & 0xC0) != 0x80;
        if (letras < 15) return rejeicao("252", "Justificativa com menos de 15 caracteres");
        // Two ranges overlap when each starts no later than the other ends: against a held 10 to
        // 20, the range 15 to 25 is refused and 21 to 30 accepted. CNPJ and series are compared as
        // text.
        for (const Faixa& f : faixas)
            if (f.kind == c.kind && f.cnpj == cnpj && f.serie == serie && a <= f.final_ && f.inicial <= b)
                return rejeicao("256", "Um número da faixa já está inutilizado na base de dados da SEFAZ");
        faixas.push_back({c.kind, cnpj, serie, a, b});
        return {200, newProtocol() + delimiter + "102" + delimiter + "Inutilizacao de numero homologado, Faixa " + ini + " a " + fin
                         + " da serie " + serie};
    }

    Reply email(const Call& c)
    {
        std::string text = formDecode(c.body);
        // A text with "%" but no "=" after one decoding still has its "=" signs as "%3D", so it
        // was encoded twice and is decoded again.
        if (text.find('=') == std::string::npos && text.find('%') != std::string::npos) text = formDecode(text);
        std::string addresses, key;
        for (const std::string& l : splitLines(text)) {
            // A line may hold one field or several joined by "&". The text is already decoded,
            // hence the false. When a name repeats the last one wins.
            for (const auto& [name, value] : parsePairs(l, false).items) {
                if (iequals(name, "EmailDestinatario")) addresses = value;
                if (iequals(name, "ChaveNota")) key = value;
            }
        }
        // The address may have been encoded by itself inside the form; "%40" becomes "@" here.
        if (addresses.find('%') != std::string::npos) addresses = formDecode(addresses);
        Document* d = find(c.kind, key);
        if (!d) return notFound(key, c.kind);
        if (addresses.empty()) return error("EspdManEmailException", "Destinatário não informado");
        // No message is sent: the request shows in these two fields, which a consult reads as
        // envemail and email.
        d->envemail = "1";
        d->email = addresses;
        return {200, "E-mail enviado para " + addresses};
    }

    // The CT-e send: an optional batch header ("incluirenviCTe", "idLote=N", "versao=..",
    // "salvarenviCTe"; without it the batch is numbered 0), "Formato=tx2", then per CT-e
    // "incluirCTe" ... "salvarCTe" (read: id_3 "CTe"+key, nCT_12, serie_11, tpEmis_15) and its
    // group blocks up to the next CT-e.
    Reply enviaCTe(const Call& c)
    {
        const std::string batch = parsePairs(c.body).get("arquivo");
        if (batch.empty()) return error("EspdManCTeTx2Exception", "Campo arquivo não informado");
        long lote = 0;
        std::vector<Document> docs;
        bool aberto = false;
        for (const std::string& l : splitLines(batch)) {
            if (iequals(l, "incluirCTe")) {
                if (aberto) return error("EspdManCTeTx2Exception", "incluirCTe sem salvarCTe");
                aberto = true;
                // The CT-e enters the list when its block opens and is filled through back(), so
                // lines after salvarCTe still reach it.
                docs.push_back(Document{});
                docs.back().kind = c.kind;
                continue;
            }
            if (iequals(l, "salvarCTe")) {
                if (!aberto) return error("EspdManCTeTx2Exception", "salvarCTe sem incluirCTe");
                if (!isKey(docs.back().key)) return error("EspdManCTeTx2Exception", "Chave de acesso inválida: " + docs.back().key);
                aberto = false;
                continue;
            }
            const size_t eq = l.find('=');
            const std::string name = eq == std::string::npos ? l : l.substr(0, eq);
            const std::string value = eq == std::string::npos ? std::string() : l.substr(eq + 1);
            // Goes on after the block is closed, which gathers the group blocks. Header lines
            // before the first CT-e belong to no document and are not kept, nor are the incluirCTe
            // and salvarCTe lines, which do not get this far.
            if (!docs.empty()) docs.back().tx2 += l + "\r\n";
            if (aberto) {
                if (iequals(name, "id_3")) docs.back().key = startsWithI(value, "CTe") ? value.substr(3) : value;
                else if (iequals(name, "nCT_12")) docs.back().numero = value;
                else if (iequals(name, "serie_11")) docs.back().serie = value;
                else if (iequals(name, "tpEmis_15")) docs.back().tpEmis = value;
            } else if (docs.empty() && iequals(name, "idLote")) {
                // Just an idLote before the first CT-e arrives here; a later one is plain text of
                // its document.
                try {
                    lote = std::stol(value);
                } catch (const std::exception&) {
                    return error("EspdManCTeTx2Exception", "idLote inválido: " + value);
                }
            }
        }
        if (aberto) return error("EspdManCTeTx2Exception", "incluirCTe sem salvarCTe");
        if (docs.empty()) return error("EspdManCTeTx2Exception", "Nenhum CT-e no lote " + std::to_string(lote));
        for (Document& d : docs) {
            d.lote = lote;
            d.handle = ++handles;
            const std::optional<Outcome> scripted = takeOutcome("send", d);
            Outcome o = scripted ? *scripted : byMode(modes[c.kind]);
            // The contingency text of byMode names an NF-e. A scripted outcome keeps its own text.
            if (!scripted && o.situacao == "REGISTRADA") o.motivo = "CT-e registrado em contingência FS-DA";
            apply(d, o);
            // apply may have filled in the default text of the authorised situation, which names
            // an NF-e; a different, scripted text stays.
            if (d.situacao == "AUTORIZADA" && d.motivo == "Autorizado o uso da NF-e") d.motivo = "Autorizado o uso do CT-e";
            documents[c.kind + ":" + d.key] = d;
        }
        return {200, "OK" + delimiter + "Lote " + std::to_string(lote) + " recebido" + delimiter + std::to_string(docs.size())};
    }

    // The MDF-e batch: "Formato=tx2", then per manifest its block "incluirenviMDFe" ... "salvarenviMDFe"
    // (batch number, version and header fields) and its groups. One reply line per manifest.
    Reply enviaMDFe(const Call& c)
    {
        const std::string batch = parsePairs(c.body).get("arquivo");
        if (batch.empty()) return error("EspdManMDFeTx2Exception", "Campo arquivo não informado");
        std::vector<Document> docs;
        bool aberto = false;
        for (const std::string& l : splitLines(batch)) {
            if (iequals(l, "incluirenviMDFe")) {
                if (aberto) return error("EspdManMDFeTx2Exception", "incluirenviMDFe sem salvarenviMDFe");
                aberto = true;
                docs.push_back(Document{});
                docs.back().kind = c.kind;
                continue;
            }
            if (iequals(l, "salvarenviMDFe")) {
                if (!aberto) return error("EspdManMDFeTx2Exception", "salvarenviMDFe sem incluirenviMDFe");
                if (!isKey(docs.back().key)) return error("EspdManMDFeTx2Exception", "Chave de acesso inválida: " + docs.back().key);
                aberto = false;
                continue;
            }
            const size_t eq = l.find('=');
            const std::string name = eq == std::string::npos ? l : l.substr(0, eq);
            const std::string value = eq == std::string::npos ? std::string() : l.substr(eq + 1);
            if (!docs.empty()) docs.back().tx2 += l + "\r\n";
            // Lines of the groups after the block are kept in the text but set no field, so an
            // id_3 or serie_9 found there cannot overwrite the manifest's.
            if (!aberto) continue;
            if (iequals(name, "id_3")) docs.back().key = startsWithI(value, "MDFe") ? value.substr(4) : value;
            else if (iequals(name, "nMDF_10")) docs.back().numero = value;
            else if (iequals(name, "serie_9")) docs.back().serie = value;
            else if (iequals(name, "tpEmis_15")) docs.back().tpEmis = value;
            else if (iequals(name, "idLote")) docs.back().lote = std::atol(value.c_str());
        }
        if (aberto) return error("EspdManMDFeTx2Exception", "incluirenviMDFe sem salvarenviMDFe");
        if (docs.empty()) return error("EspdManMDFeTx2Exception", "Nenhum MDF-e no lote");
        // Read once for the batch; it decides both the default outcome and the form of the reply
        // lines.
        const bool contingencia = upper(modes[c.kind]) == "CONTINGENCIA";
        std::vector<std::string> lines;
        for (Document& d : docs) {
            d.handle = ++handles;
            const std::optional<Outcome> scripted = takeOutcome("send", d);
            Outcome o;
            // A scripted outcome goes before the contingency one. The braces of the latter fill
            // Outcome by position, from op to the text, so they depend on the order of its
            // members.
            if (scripted) o = *scripted;
            else if (contingencia) o = Outcome{"send", {}, {}, {}, "REGISTRADA", "999", "MDF-e registrado em contingência"};
            apply(d, o);
            if (d.situacao == "AUTORIZADA" && d.motivo == "Autorizado o uso da NF-e") d.motivo = "Autorizado o uso do MDF-e";
            documents[c.kind + ":" + d.key] = d;
            // The form follows the mode and not the outcome: outside contingency even a manifest
            // that a script rejected is answered with OK, and its situation is seen in a consult.
            lines.push_back(contingencia ? d.key + delimiter + "999" + delimiter + "CONTINGÊNCIA - MDF-e registrado"
                                         : "OK" + delimiter + d.key + delimiter + "MDF-e recebido");
        }
        return {200, join(lines, "\r\n")};
    }

    // The MDF-e events: the cancel, the closing and a further driver, each one line of form fields.
    Reply cancelaMDFe(const Call& c) { return eventoMDFe(c, "cancela"); }
    Reply encerraMDFe(const Call& c) { return eventoMDFe(c, "encerra"); }
    Reply incluiCondutorMDFe(const Call& c) { return eventoMDFe(c, "inccond"); }
    Reply eventoMDFe(const Call& c, const std::string& op)
    {
        // op picks the branch: "cancela", "encerra", or else the further driver. The three share
        // the look-up and the demand for an authorised manifest, so a cancelled or closed one gets
        // the error below.
        const Params form = parsePairs(c.body);
        const std::string key = form.get("ChaveNota");
        Document* d = find(c.kind, key);
        if (!d) return notFound(key, c.kind);
        if (d->situacao != "AUTORIZADA")
            return error("EspdManMDFeEventoException", "Somente manifestos autorizados recebem eventos");
        if (op == "cancela") {
            d->justificativa = form.get("Justificativa");
            // The cancel is the one event here that uses scripted outcomes. A refusal leaves the
            // situation as it was and answers the outcome's protocol, which may be empty, then its
            // code and text.
            if (const std::optional<Outcome> scripted = takeOutcome("cancel", *d);
                scripted && upper(scripted->situacao) != "CANCELADA")
                return {200, scripted->protocolo + delimiter + scripted->cstat + delimiter + scripted->motivo};
            d->situacao = "CANCELADA";
            d->cstat = "135";
            d->motivo = "Evento registrado e vinculado a MDF-e";
            d->nprotcanc = newProtocol();
            d->dtCancelamento = nowText();
            // Added last, since cancelXml reads the justification, protocol and date stored above.
            events.emplace(d->key, Event{d->key, ++handles, isoNow(), "Cancelamento", d->nprotcanc, "Homologado", d->motivo, cancelXml(*d)});
            return {200, d->nprotcanc + delimiter + d->cstat + delimiter + d->motivo};
        }
        if (op == "encerra") {
            // Closing has a protocol and a date of its own, shown as nprotenc and dtencerramento,
            // so the fields of a cancel stay untouched.
            d->situacao = "ENCERRADA";
            d->cstat = "135";
            d->motivo = "Evento registrado e vinculado a MDF-e";
            d->nprotenc = newProtocol();
            d->dtEncerramento = nowText();
            events.emplace(d->key, Event{d->key, ++handles, isoNow(), "Encerramento", d->nprotenc, "Homologado", d->motivo, {}});
            return {200, d->nprotenc + delimiter + "135" + delimiter + d->motivo};
        }
        // A new driver leaves the manifest AUTORIZADA, so more can follow. The protocol is kept in
        // a local because the event and the reply must show the same number, and another
        // newProtocol call would give the next one.
        const std::string protocolo = newProtocol();
        // The decoded driver: the name and CPF as the event's text and, apart, as its XML fields.
        events.emplace(d->key, Event{d->key, ++handles, isoNow(), "Inclusão de Condutor " + form.get("NomeCondutor") + " "
                                     + form.get("CPFCondutor"), protocolo, "Homologado", "Evento registrado",
                                     "<condutor><xNome>" + simcommon::xmlEscape(form.get("NomeCondutor")) + "</xNome><CPF>"
                                         + simcommon::xmlEscape(form.get("CPFCondutor")) + "</CPF></condutor>"});
        return {200, protocolo + delimiter + "135" + delimiter + "Evento registrado e vinculado a MDF-e"};
    }

    // The CT-e cancel: "ChaveNota=<key>&Justificativa=<text>&fuso=<zone>", "CNPJ=..", "Grupo=.."
    // joined by "&", each value form-encoded. Answers protocol D status D message.
    Reply cancelaCTe(const Call& c)
    {
        // fuso, CNPJ and Grupo are named so that they end the justification before them; their
        // values are not used.
        Params form = parseNamedForm(c.body, {"ChaveNota", "Justificativa", "fuso", "CNPJ", "Grupo"});
        for (auto& item : form.items) item.second = formDecode(item.second);
        const std::string key = form.get("ChaveNota");
        Document* d = find(c.kind, key);
        if (!d) return notFound(key, c.kind);
        if (d->situacao != "AUTORIZADA")
            return error("EspdManCTeCancelamentoException", "Somente documentos autorizados podem ser cancelados");
        d->justificativa = form.get("Justificativa");
        if (const std::optional<Outcome> scripted = takeOutcome("cancel", *d);
            scripted && upper(scripted->situacao) != "CANCELADA") {
            // The same order as the accepted reply: protocol, code, text. The NF-e cancel answers
            // code, situation and text instead.
            return {200, scripted->protocolo + delimiter + scripted->cstat + delimiter + scripted->motivo};
        }
        d->situacao = "CANCELADA";
        d->cstat = "135";
        d->motivo = "Evento registrado e vinculado a CT-e";
        d->nprotcanc = newProtocol();
        d->dtCancelamento = nowText();
        Event e{d->key, ++handles, isoNow(), "Cancelamento", d->nprotcanc, "Homologado", d->motivo, cancelXml(*d)};
        events.emplace(e.key, e);
        return {200, d->nprotcanc + delimiter + d->cstat + delimiter + d->motivo};
    }

    // The print of a document: "Url" 1 answers the address of its PDF, otherwise it goes to the
    // named printer. A CT-e or an NFS-e is also found among the documents of any kind.
    Reply imprime(const Call& c)
    {
        const std::string key = c.query.get("ChaveNota");
        const Document* d = find(c.kind, key);
        // Kinds other than nfe fall back on a search by key alone, so a coupon's path also finds a
        // document that was sent as an NF-e. The nfe path does not look beyond its own kind.
        if (!d && c.kind != "nfe") d = findAnyKind(key);
        if (!d) return notFound(key);
        // The address leads to simRoute, which makes the PDF when it is fetched, so the document
        // must still be held then.
        if (c.query.get("Url") == "1") return {200, "http://127.0.0.1:" + std::to_string(port) + "/_sim/pdf/" + key + ".pdf"};
        return {200, "Documento enviado para a impressora " + c.query.get("Impressora")};
    }

    Reply imprimeNFSe(const Call& c)
    {
        if (c.query.get("NumRPS").empty()) return error("EspdManNFSeException", "RPS não informado");
        // Looked up by number and series first. When no such RPS is held, imprime goes on with the
        // ChaveNota of the request.
        if (const Document* d = findRps(c.query.get("NumRPS"), c.query.get("SerieRPS"))) {
            if (c.query.get("Url") == "1")
                return {200, "http://127.0.0.1:" + std::to_string(port) + "/_sim/pdf/" + d->key + ".pdf"};
            return {200, "Documento enviado para a impressora " + c.query.get("Impressora")};
        }
        return imprime(c);
    }

    // The print manager's queue: the document named by "chave" is printed by the point of sale.
    Reply printManager(const Call& c)
    {
        const std::string key = parsePairs(c.body).get("chave");
        // The kind cut from this path is "printmanager", which names no kind of document, so the
        // search goes by the key alone.
        if (!findAnyKind(key)) return notFound(key);
        return {200, "OK" + delimiter + "Documento enviado ao gerenciador de impressão"};
    }

    // --- NFS-e: RPS held by "RPS" + number + "-" + series, with the handle the send gave them.

    static std::string rpsKey(const std::string& numero, const std::string& serie) { return "RPS" + numero + "-" + serie; }

    Document* findRps(const std::string& numero, const std::string& serie)
    {
        return find("nfse", rpsKey(numero, serie));
    }
    Document* findHandle(const std::string& handle)
    {
        // A walk over the documents, since the map is not keyed by handle. Handles are compared as
        // text: "7" finds handle 7, "07" does not.
        for (auto& [id, d] : documents)
            if (d.kind == "nfse" && std::to_string(d.handle) == handle) return &d;
        return nullptr;
    }

    using NfseGetter = std::string (*)(const Document&);
    static const std::map<std::string, NfseGetter>& nfseFields()
    {
        // Lower-case names, as in documentFields; consultaNFSe checks the requested fields here
        // before at() reads them.
        static const std::map<std::string, NfseGetter> fields{
            {"nprotocolo", [](const Document& d) { return d.protocolo; }},
            {"idintegracao", [](const Document& d) { return d.idIntegracao; }},
            {"motivo", [](const Document& d) { return d.motivo; }},
            {"situacao", [](const Document& d) { return d.situacao; }},
            {"envemail", [](const Document& d) { return d.envemail; }},
            {"email", [](const Document& d) { return d.email; }},
            {"dtcancelamento", [](const Document& d) { return d.dtCancelamento; }},
            {"dtautorizacao", [](const Document& d) { return d.dtAutorizacao; }},
            {"nrps", [](const Document& d) { return d.numero; }},
            {"serie", [](const Document& d) { return d.serie; }},
            {"nprotcanc", [](const Document& d) { return d.nprotcanc; }},
            {"handle", [](const Document& d) { return std::to_string(d.handle); }},
        };
        return fields;
    }

    // "formato=tx2", "padrao=", "nomecidade=", then per RPS "INCLUIRRPS" ... "SALVARRPS" and its
    // instalment, service and e-mail lines up to the next "INCLUIRRPS". One reply line per RPS:
    // handle D "RPS <n> recebido"; an RPS already held: the EXCEPTION line naming rps(n) and
    // série(s); a scripted send outcome "EXCEPTION": an EXCEPTION line with its motivo.
    Reply enviaNFSe(const Call& c)
    {
        const std::string batch = parsePairs(c.body).get("arquivo");
        if (batch.empty()) return error("EspdManNFSeTx2Exception", "Campo arquivo não informado");
        std::vector<Document> rps;
        // True before the first RPS, so that the first INCLUIRRPS is not taken for one that
        // follows an open block.
        bool saved = true;
        for (const std::string& l : splitLines(batch)) {
            if (iequals(l, "INCLUIRRPS")) {
                if (!saved) return error("EspdManNFSeTx2Exception", "INCLUIRRPS sem SALVARRPS");
                rps.emplace_back();
                rps.back().kind = "nfse";
                saved = false;
                continue;
            }
            // Header lines before the first INCLUIRRPS have no RPS to go to and are passed over.
            if (rps.empty()) continue;
            Document& d = rps.back();
            d.tx2 += l + "\r\n";
            // Closes the block, but rps.back() stays the target, so an e-mail line after SALVARRPS
            // still sets its field.
            if (iequals(l, "SALVARRPS")) saved = true;
            const size_t eq = l.find('=');
            if (eq == std::string::npos) continue;
            const std::string name = l.substr(0, eq), value = l.substr(eq + 1);
            if (iequals(name, "NumeroRps") || iequals(name, "Numerort")) d.numero = value;
            else if (iequals(name, "SerieRps") || iequals(name, "codigoseriert")) d.serie = value;
            else if (iequals(name, "idIntegracao")) d.idIntegracao = value;
            else if (iequals(name, "EmailDestinatario")) d.email = value;
        }
        if (!saved) return error("EspdManNFSeTx2Exception", "INCLUIRRPS sem SALVARRPS");
        if (rps.empty()) return error("EspdManNFSeTx2Exception", "Nenhum RPS no lote");
        std::vector<std::string> lines;
        // The errors above refuse the whole batch; from here a refused RPS gets its own EXCEPTION
        // line and the others go on. An accepted one is stored before the next is tested, so a
        // number and series repeated in the batch is refused the second time.
        for (Document& d : rps) {
            d.key = rpsKey(d.numero, d.serie);
            if (find("nfse", d.key)) {
                lines.push_back(exception("EspdManNFSeJaExisteException", "Já existe um RPS com rps(" + d.numero
                                                                               + ") e série(" + d.serie + ") para o prestador"));
                continue;
            }
            // Taken after the duplicate test, so an RPS already held does not use up an outcome.
            const std::optional<Outcome> scripted = takeOutcome("send", d);
            if (scripted && iequals(scripted->situacao, "EXCEPTION")) {
                lines.push_back(exception("EspdManNFSeException", scripted->motivo.empty() ? "RPS recusado" : scripted->motivo));
                // Gets no handle and is not stored, so the same RPS can be sent again.
                continue;
            }
            d.handle = ++handles;
            apply(d, scripted ? *scripted : Outcome{});
            documents["nfse:" + d.key] = d;
            lines.push_back(std::to_string(d.handle) + delimiter + "RPS " + d.numero + " recebido");
        }
        return {200, join(lines, "\r\n")};
    }

    // Filtro=handle=H | idintegracao=I | cnpj=C and nrps=N and serie=S | cnpj=C and idintegracao=I
    Reply consultaNFSe(const Call& c)
    {
        const std::vector<std::string> fields = fieldList(c.query.get("Campos"));
        if (fields.empty()) return error("EspdManConsultaException", "Campos não informados");
        for (const std::string& f : fields)
            if (!nfseFields().count(lower(f))) return error("EspdManConsultaException", "Campo desconhecido: " + f);
        std::map<std::string, std::string> where;
        std::string filtro = c.query.get("Filtro");
        // Takes one condition a turn: the text before " and ", with the rest starting 5 characters
        // on, or what is left when there is none. "nrps=5 and serie=A" gives nrps = 5, then serie
        // = A, and the loop ends as filtro is empty.
        for (size_t at; (at = lower(filtro).find(" and ")) != std::string::npos || !filtro.empty();) {
            const std::string cond = at == std::string::npos ? filtro : filtro.substr(0, at);
            filtro = at == std::string::npos ? std::string() : filtro.substr(at + 5);
            const size_t eq = cond.find('=');
            if (eq == std::string::npos) return error("EspdManConsultaException", "Filtro inválido: " + cond);
            where[lower(cond.substr(0, eq))] = cond.substr(eq + 1);
        }
        // cnpj is accepted as a name but has no test in the search below, so it does not narrow
        // the result.
        for (const auto& [name, value] : where)
            if (name != "handle" && name != "idintegracao" && name != "nrps" && name != "serie" && name != "cnpj")
                return error("EspdManConsultaException", "Filtro não suportado: " + name);
        std::vector<const Document*> found;
        for (const auto& [id, d] : documents) {
            if (d.kind != "nfse") continue;
            // A condition that was not given holds for each RPS; a given one needs equal text,
            // capitals included.
            const auto has = [&](const char* n, const std::string& v) { return !where.count(n) || where.at(n) == v; };
            if (has("handle", std::to_string(d.handle)) && has("idintegracao", d.idIntegracao) && has("nrps", d.numero)
                && has("serie", d.serie))
                found.push_back(&d);
        }
        // With no condition the search would match each RPS held, so an empty filter is caught
        // here and finds none.
        if (found.empty() || where.empty()) return {200, "Nenhum registro encontrado"};
        std::sort(found.begin(), found.end(), [](const Document* a, const Document* b) { return a->handle < b->handle; });
        const std::string limit = c.query.get("limite");
        const size_t max = limit.empty() ? SIZE_MAX : size_t(std::max(0L, std::atol(limit.c_str())));
        std::vector<std::string> lines;
        for (size_t i = 0; i < found.size() && i < max; ++i) {
            std::vector<std::string> values;
            for (const std::string& f : fields) values.push_back(nfseFields().at(lower(f))(*found[i]));
            lines.push_back(join(values, delimiter));
        }
        return {200, join(lines, "\r\n")};
    }

    // NomeCidade, Handle; a scripted resolve outcome changes the RPS.
    Reply resolveNFSe(const Call& c)
    {
        const Params form = parsePairs(c.body);
        Document* d = findHandle(form.get("Handle"));
        if (!d) return error("EspdManNFSeHandleNotFoundException", "Handle não encontrado: " + form.get("Handle"));
        // Without a scripted outcome the RPS stays as it is, whereas resolve moves pending
        // documents of the other kinds on.
        if (const std::optional<Outcome> scripted = takeOutcome("resolve", *d)) apply(*d, *scripted);
        return {200, "OK" + delimiter + "RPS " + d->numero + " resolvido"};
    }

    Reply descartaNFSe(const Call& c)
    {
        const Params form = parsePairs(c.body);
        Document* d = findHandle(form.get("handle"));
        if (!d) return error("EspdManNFSeHandleNotFoundException", "Handle não encontrado: " + form.get("handle"));
        // The key is read from the entry before it goes; d dangles after this line.
        documents.erase("nfse:" + d->key);
        return {200, "OK" + delimiter + "RPS descartado"};
    }

    // The form-encoded text of field lines (EmailTomador, Handle, CNPJ, NomeCidade, Assunto, Texto).
    static Params fieldLines(const std::string& body)
    {
        Params p;
        // The body is decoded before it is cut into lines, so encoded line ends count. An "&" or a
        // further "=" stays part of the value.
        for (const std::string& l : splitLines(formDecode(body))) {
            const size_t eq = l.find('=');
            if (eq != std::string::npos) p.items.emplace_back(l.substr(0, eq), l.substr(eq + 1));
        }
        return p;
    }

    Reply emailNFSe(const Call& c)
    {
        const Params form = fieldLines(c.body);
        Document* d = findHandle(form.get("Handle"));
        if (!d) return error("EspdManNFSeHandleNotFoundException", "Handle não encontrado: " + form.get("Handle"));
        if (form.get("EmailTomador").empty()) return error("EspdManEmailException", "Tomador sem e-mail");
        d->envemail = "1";
        d->email = form.get("EmailTomador");
        return {200, "E-mail enviado para " + d->email};
    }

    // DtInicial, DtFinal, NInicial, NFinal, Tipo, NomeCidade, URL, CNPJ: the address of the XML of
    // the RPS numbered NInicial.
    Reply exportaXmlNFSe(const Call& c)
    {
        const Params form = fieldLines(c.body);
        const std::string numero = form.get("NInicial");
        // The series and the other fields of the form are not compared; the first match in the
        // order of the map is given. simRoute writes the XML when the address is fetched.
        for (const auto& [id, d] : documents)
            if (d.kind == "nfse" && d.numero == numero)
                return {200, "http://127.0.0.1:" + std::to_string(port) + "/_sim/xml/" + d.key + ".xml"};
        return error("EspdManNFSeException", "Nenhuma NFS-e no intervalo " + numero);
    }

    const Document* findAnyKind(const std::string& key) const
    {
        // Goes in the order of the map, cte, mdfe, nfce, nfe, nfse, so a key held under two kinds
        // gives the one that comes first there.
        for (const auto& [id, d] : documents)
            if (d.key == key) return &d;
        return nullptr;
    }

    // --- the server ------------------------------------------------------------------------------

    bool authorised(const httplib::Request& req) const
    {
        // The cookie's value is itself a list of pairs, cnpj, grupo, usuario and senha joined by
        // "&". It ends at ";"; without one find gives npos and substr takes the rest.
        const std::string cookie = req.get_header_value("Cookie");
        const size_t at = cookie.find("ManagerAPIWeb=");
        if (at == std::string::npos) return false;
        std::string value = cookie.substr(at + 14);
        value = value.substr(0, value.find(';'));
        // Values are compared as sent, without decoding. The CNPJ may be whatever the client uses
        // as long as it is not empty.
        const Params p = parsePairs(value, false);
        return !p.get("cnpj").empty() && p.get("grupo") == options.account.group
            && p.get("usuario") == options.account.user && p.get("senha") == options.account.password;
    }

    void record(const httplib::Request& req)
    {
        // Called with the lock held, before failures and the account check, so refused and
        // unauthorised requests are recorded too, as are the control ones.
        LoggedRequest r;
        r.method = req.method;
        r.path = req.path;
        const size_t q = req.target.find('?');
        // Cut from target because path comes without the query, and kept encoded.
        r.query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
        r.body = req.body;
        r.cookie = req.get_header_value("Cookie");
        r.cookieLines = int(req.get_header_value_count("Cookie"));
        for (const auto& [name, value] : req.headers) r.headers.emplace_back(name, value);
        // Masking is done on the printed line; the record keeps the request as it came.
        if (options.console) {
            std::cout << maskPassword(r.method + ' ' + r.path + (r.query.empty() ? "" : "?" + r.query)
                                      + (r.cookie.empty() ? "" : " cookie=" + r.cookie))
                      << " body=" << r.body.size() << " bytes" << std::endl;
        }
        requests.push_back(std::move(r));
    }

    Reply route(const httplib::Request& req)
    {
        // Comes before the lock because simRoute and applyScriptText take it themselves. Control
        // requests need no cookie.
        if (req.path.rfind("/_sim/", 0) == 0) return simRoute(req);
        std::lock_guard lock(m);
        for (const Endpoint& e : endpoints()) {
            if (req.method != e.method || req.path != e.path) continue;
            // Checked once the path has matched, so an unknown path gives 404 with or without a
            // cookie.
            if (!authorised(req)) return error("EspdManAutenticacaoException", "Grupo, usuário ou senha inválidos");
            Call call;
            // "/ManagerAPIWeb/nfe/status" leaves "nfe/status" and the kind "nfe". Without a second
            // "/", as for printmanager, find gives npos and the whole rest is the kind.
            const std::string rest = req.path.substr(std::string("/ManagerAPIWeb/").size());
            call.kind = rest.substr(0, rest.find('/'));
            const size_t q = req.target.find('?');
            call.query = parsePairs(q == std::string::npos ? std::string() : req.target.substr(q + 1));
            call.body = req.body;
            // Runs to its end with the lock held, so a request does not see another's half-done
            // change.
            return (this->*e.handler)(call);
        }
        return {404, exception("EspdManNotFoundException", "Recurso não encontrado: " + req.method + " " + req.path)};
    }

    Reply simRoute(const httplib::Request& req)
    {
        const std::string what = req.path.substr(6);
        if (what == "health") return {200, "OK"};
        if (req.method == "POST" && what == "script") {
            // Placed above the lock, which applyScriptText takes for itself. The message goes back
            // with 400, so the sender learns what was refused.
            try {
                applyScriptText(req.body);
            } catch (const std::exception& e) {
                return {400, e.what()};
            }
            return {200, "OK"};
        }
        std::lock_guard lock(m);
        if (req.method == "GET" && what == "log") {
            // Contains this very request too, since serve records before it routes.
            Json out = Json::array();
            for (const LoggedRequest& r : requests)
                out.push_back({{"method", r.method}, {"path", r.path}, {"query", maskPassword(r.query)},
                               {"body", maskPassword(r.body)}, {"cookie", maskPassword(r.cookie)}});
            // A body may hold bytes that are not UTF-8, on which dump throws by default; with
            // replace they are written as U+FFFD.
            return {200, out.dump(-1, ' ', false, Json::error_handler_t::replace), "application/json"};
        }
        if (req.method == "GET" && what.rfind("xml/", 0) == 0 && what.size() > 8
            && what.substr(what.size() - 4) == ".xml") {
            // "xml/RPS5-A.xml" has 14 characters; 4 for the folder and 4 for the suffix leave the
            // 6 of "RPS5-A". The size test above makes sure that at least one is left.
            const std::string key = what.substr(4, what.size() - 8);
            if (const auto it = documents.find("nfse:" + key); it != documents.end())
                return {200, "<?xml version=\"1.0\" encoding=\"UTF-8\"?><CompNfse><Numero>" + simcommon::xmlEscape(it->second.numero)
                                 + "</Numero><Serie>" + simcommon::xmlEscape(it->second.serie)
                                 + "</Serie><Discriminacao>Prestação de serviço</Discriminacao></CompNfse>",
                        "application/xml; charset=utf-8"};
        }
        if (req.method == "GET" && what.rfind("pdf/", 0) == 0 && what.size() > 8
            && what.substr(what.size() - 4) == ".pdf") {
            const std::string key = what.substr(4, what.size() - 8);
            // The address carries no kind, so the key is searched among the documents of all
            // kinds.
            for (const auto& [id, d] : documents)
                if (d.key == key)
                    return {200, smallPdf({"DANFE (simulador local)", "Chave de acesso: " + key,
                                           "Numero " + d.numero + " Serie " + d.serie}),
                            "application/pdf"};
        }
        return {404, "not found"};
    }

    void serve(const httplib::Request& req, httplib::Response& res)
    {
        std::optional<PathFailure> failure;
        long generation = 0;  // a release from now on lets this request answer
        {
            // One lock covers the record and the noted generation, so a releaseHangs called after
            // the request shows in the log is sure to free it.
            std::lock_guard lock(m);
            record(req);
            generation = hangGeneration;
            const auto it = failures.find(req.path);
            const size_t q = req.target.find('?');
            const std::string query = q == std::string::npos ? std::string() : req.target.substr(q + 1);
            // The failure's query has to occur somewhere in the raw query of the request; an empty
            // one fits every request of the path.
            if (it != failures.end() && query.find(it->second.query) != std::string::npos) {
                // Copied first, as the entry may be erased below. A times above 0 counts down and
                // ends the failure at 0; 0 or less leaves it in place until it is cleared.
                failure = it->second;
                if (it->second.times > 0 && --it->second.times == 0) failures.erase(it);
            }
        }
        bool cut = false;
        if (failure) {
            // Copied under the lock, since the replies below are built without it.
            std::string d;
            {
                std::lock_guard lock(m);
                d = delimiter;
            }
            switch (failure->failure) {
            case Failure::Refuse:
                simcommon::dropConnection(req);
                return;
            case Failure::Hang: {
                std::unique_lock lock(m);
                // As the wait tests this condition, it ignores spurious wake-ups and passes at
                // once when the release came before the wait began.
                const auto released = [&] { return stopping || hangGeneration != generation; };
                // A negative time waits without limit for a release or a stop.
                if (failure->hangMs < 0) hangs.wait(lock, released);
                else hangs.wait_for(lock, std::chrono::milliseconds(failure->hangMs), released);
                if (stopping) {
                    // On a stop the client gets no reply, in contrast to a release or a time-out,
                    // after which the request is routed as usual.
                    lock.unlock();
                    simcommon::dropConnection(req);
                    return;
                }
                break;
            }
            case Failure::Garbage: {
                static const char bytes[] = "\x1f\x8b\x08\x00\xff\xfe<<\x00#@!";
                // The length is passed along because the bytes contain a zero, where a plain C
                // string would end; the - 1 leaves out the terminator.
                res.set_content(std::string(bytes, sizeof bytes - 1), "text/plain");
                return;
            }
            case Failure::Exception:
                res.set_content("EXCEPTION" + d + failure->exceptionClass + d + failure->text, "text/plain; charset=utf-8");
                return;
            case Failure::Http500:
                res.status = 500;
                res.set_content("Internal Server Error", "text/plain");
                return;
            case Failure::Reply: {
                const std::string cs = lower(failure->charset);
                // The text is held in UTF-8, so a reply declared as Latin-1 has to be converted,
                // or its bytes would contradict the header.
                const bool latin1 = cs == "iso-8859-1" || cs == "latin1";
                res.set_content(latin1 ? utf8ToLatin1(failure->text) : failure->text,
                                cs.empty() ? std::string("text/plain") : "text/plain; charset=" + failure->charset);
                return;
            }
            case Failure::Cut:
                // The request is still routed, so its changes take place; the reply alone is cut
                // short.
                cut = true;
                break;
            }
        }
        const Reply reply = route(req);
        res.status = reply.status;
        if (!cut) {
            res.set_content(reply.body, reply.contentType);
            return;
        }
        // The provider is called after serve has returned, so it shares ownership of the text
        // instead of referring to a local.
        const auto body = std::make_shared<std::string>(reply.body);
        res.set_content_provider(body->size(), reply.contentType,
                                 [body](size_t offset, size_t, httplib::DataSink& sink) {
                                     // The full size is announced but half is sent. For 11 bytes
                                     // the first call writes bytes 0 to 4; the next, at offset 5,
                                     // returns false, which makes the library give up the reply
                                     // and leaves the client with an incomplete body.
                                     const size_t half = body->size() / 2;
                                     if (offset < half) sink.write(body->data() + offset, half - offset);
                                     return offset < half;
                                 });
    }

    // --- scripting (locks itself) ------------------------------------------------------------

    void applyScriptText(const std::string& text)
    {
        Json script;
        try {
            script = Json::parse(text);
        } catch (const Json::exception& e) {
            throw std::invalid_argument(std::string("the script is not JSON: ") + e.what());
        }
        if (!script.is_object()) throw std::invalid_argument("the script is not a JSON object");
        static const std::vector<std::string> members{"reset", "delimiter", "environment", "modes", "config",
                                                      "certificate", "next", "documents", "events", "failures"};
        // A misspelt member is refused instead of being passed over without notice.
        for (const auto& [name, value] : script.items())
            if (std::find(members.begin(), members.end(), name) == members.end())
                throw std::invalid_argument("unknown script member \"" + name + "\"");
        std::lock_guard lock(m);
        // A script applies whole or not at all.
        const auto saved = std::make_tuple(delimiter, environment, modes, config, certificates, documents, events,
                                           outcomes, failures, requests, handles);
        // Runs under the lock taken above. handles is among the copies, so numbers used up by a
        // refused script are given out again.
        const auto restore = [&] {
            std::tie(delimiter, environment, modes, config, certificates, documents, events, outcomes, failures,
                     requests, handles) = saved;
        };
        try {
            applyLocked(script);
        } catch (const Json::exception& e) {
            // A value of the wrong type makes the JSON library throw its own exception; it is
            // turned into std::invalid_argument, the type of the other refusals.
            restore();
            throw std::invalid_argument(std::string("bad script value: ") + e.what());
        } catch (...) {
            restore();
            throw;
        }
    }

    static std::string str(const Json& o, const char* name, const std::string& fallback = {})
    {
        if (!o.contains(name)) return fallback;
        const Json& v = o.at(name);
        // A number or boolean may stand where text is wanted: dump writes 5 as "5".
        return v.is_string() ? v.get<std::string>() : v.dump();
    }

    void applyLocked(const Json& s)
    {
        // First, whatever the order of the members in the script, so the others build on the
        // emptied state.
        if (s.value("reset", false)) resetLocked();
        if (s.contains("delimiter")) setDelimiterLocked(s.at("delimiter").get<std::string>());
        if (s.contains("environment")) environment = s.at("environment").get<int>();
        if (s.contains("modes"))
            for (const auto& [kind, mode] : s.at("modes").items()) setModeLocked(kind, mode.get<std::string>());
        if (s.contains("config"))
            for (const auto& [kind, values] : s.at("config").items())
                for (const auto& [name, value] : values.items()) config[kind][name] = str(values, name.c_str());
        if (s.contains("certificate"))
            for (const auto& [kind, text] : s.at("certificate").items()) certificates[kind] = text.get<std::string>();
        // The text members of each script entry, by their names in the script.
        static const std::vector<std::pair<const char*, std::string Outcome::*>> outcomeMembers{
            {"op", &Outcome::op},         {"key", &Outcome::key},       {"number", &Outcome::number},
            {"serie", &Outcome::serie},   {"situacao", &Outcome::situacao}, {"cstat", &Outcome::cstat},
            {"motivo", &Outcome::motivo}, {"protocolo", &Outcome::protocolo}};
        static const std::vector<std::pair<const char*, std::string Document::*>> documentMembers{
            {"kind", &Document::kind},         {"key", &Document::key},       {"numero", &Document::numero},
            {"serie", &Document::serie},       {"tpemis", &Document::tpEmis}, {"situacao", &Document::situacao},
            {"cstat", &Document::cstat},       {"motivo", &Document::motivo}, {"protocolo", &Document::protocolo},
            {"dtautorizacao", &Document::dtAutorizacao}, {"idintegracao", &Document::idIntegracao}};
        static const std::vector<std::pair<const char*, std::string Event::*>> eventMembers{
            {"key", &Event::key},           {"datahora", &Event::dataHora}, {"tipo", &Event::tipo},
            {"protocolo", &Event::protocolo}, {"situacao", &Event::situacao}, {"motivo", &Event::motivo},
            {"xml", &Event::xml}};
        const auto fill = [](auto& target, const Json& o, const auto& members) {
            // Writes through the member pointers of the tables. A name missing in the script keeps
            // what the target already holds, so a default set before the call survives, such as
            // AUTORIZADA for a document.
            for (const auto& [name, member] : members) target.*member = str(o, name, target.*member);
        };
        if (s.contains("next")) {
            for (const Json& o : s.at("next")) {
                Outcome out;
                fill(out, o, outcomeMembers);
                outcomeLocked(out);
            }
        }
        if (s.contains("documents")) {
            for (const Json& o : s.at("documents")) {
                Document d;
                d.situacao = "AUTORIZADA";
                fill(d, o, documentMembers);
                d.lote = o.value("lote", 0L);
                putLocked(d);
            }
        }
        if (s.contains("events")) {
            for (const Json& o : s.at("events")) {
                Event e;
                // Set before fill, so an event without datahora gets the present time.
                e.dataHora = isoNow();
                fill(e, o, eventMembers);
                // 0 stands for no handle given; eventLocked then assigns the next one.
                e.handle = o.value("handle", 0L);
                eventLocked(e);
            }
        }
        if (s.contains("failures")) {
            static const std::map<std::string, Failure> kinds{
                {"refuse", Failure::Refuse},       {"hang", Failure::Hang},       {"garbage", Failure::Garbage},
                {"exception", Failure::Exception}, {"http500", Failure::Http500}, {"reply", Failure::Reply},
                {"cut", Failure::Cut}};
            for (const Json& o : s.at("failures")) {
                const std::string path = str(o, "path");
                const auto kind = kinds.find(lower(str(o, "failure")));
                if (path.empty() || kind == kinds.end())
                    throw std::invalid_argument("a failure needs a path and one of refuse, hang, garbage, "
                                                "exception, http500, reply, cut");
                PathFailure f;
                f.failure = kind->second;
                // Falls back on what f already holds, so the defaults of PathFailure stand for the
                // texts a script leaves out.
                f.exceptionClass = str(o, "class", f.exceptionClass);
                f.text = str(o, "text", f.text);
                f.charset = str(o, "charset", f.charset);
                // Left out, times and ms are -1: the failure stays until cleared, and a hang lasts
                // until a release or a stop.
                f.times = o.value("times", -1);
                f.hangMs = o.value("ms", -1);
                f.query = str(o, "query");
                failures[path] = f;
            }
        }
    }

    void resetLocked()
    {
        // handles and protocols run on, so numbers seen before a reset do not come back. nfce
        // loses its entry in modes and reads as Normal again.
        documents.clear();
        faixas.clear();
        events.clear();
        outcomes.clear();
        failures.clear();
        requests.clear();
        config.clear();
        certificates.clear();
        modes = {{"nfe", "Normal"}, {"cte", "Normal"}, {"mdfe", "NORMAL"}};
        delimiter = options.delimiter;
        environment = 2;
    }
    void setDelimiterLocked(const std::string& d)
    {
        // An empty one would run the parts of a reply together, and a client could not split them.
        if (d.empty()) throw std::invalid_argument("the reply delimiter cannot be empty");
        delimiter = d;
    }
    void setModeLocked(const std::string& kind, const std::string& mode)
    {
        // The spelling of kindModes is stored, not the caller's, so replies show the mode as the
        // server writes it.
        const std::string canonical = canonicalMode(kind, mode);
        if (canonical.empty()) throw std::invalid_argument("unknown mode \"" + mode + "\" for " + kind);
        modes[kind] = canonical;
    }
    void outcomeLocked(const Outcome& o)
    {
        // These are the names takeOutcome is called with; an outcome under another one would wait
        // in the list unused.
        if (o.op != "send" && o.op != "resolve" && o.op != "cancel" && o.op != "cce")
            throw std::invalid_argument("an outcome's op is send, resolve, cancel or cce");
        if (o.key.empty() && o.number.empty()) throw std::invalid_argument("an outcome needs a key or a number");
        outcomes.push_back(o);
    }
    void putLocked(Document d)
    {
        // An RPS is held by its number and series; every other document by its access key.
        if (d.kind == "nfse") {
            if (d.numero.empty()) throw std::invalid_argument("an RPS needs its number");
            // Overwrites a key that was given, so an RPS put in this way is found like one that
            // was sent.
            d.key = rpsKey(d.numero, d.serie);
        } else if (!isKey(d.key)) {
            throw std::invalid_argument("a document needs a key of 44 digits");
        }
        d.situacao = upper(d.situacao);
        // 0 stands for no handle yet. A document already held under the same kind and key is
        // replaced.
        if (d.handle == 0) d.handle = ++handles;
        documents[d.kind + ":" + d.key] = d;
    }
    void eventLocked(Event e)
    {
        if (e.key.empty()) throw std::invalid_argument("an event needs the key of its document");
        if (e.handle == 0) e.handle = ++handles;
        // A handle chosen by the caller raises the counter: after 50 the next one is 51, so later
        // numbers neither repeat it nor sort before it.
        handles = std::max(handles, e.handle);
        events.emplace(e.key, e);
    }
};

ManagerSimulator::ManagerSimulator(Options options) : impl_(std::make_unique<Impl>())
{
    Impl& s = *impl_;
    s.options = std::move(options);
    // An empty option becomes "|" and is written back below, because resetLocked takes the
    // delimiter from the options.
    s.delimiter = s.options.delimiter.empty() ? "|" : s.options.delimiter;
    s.options.delimiter = s.delimiter;
    // The pattern leaves the choice of path to route, so unknown paths are recorded and answered
    // there. The handlers refer to Impl, whose place in memory is fixed behind impl_.
    s.server.Get(".*", [&s](const httplib::Request& req, httplib::Response& res) { s.serve(req, res); });
    // Bodies are read whole by the handler: the server library caps a form body it reads itself at
    // 8 KiB, and a batch of invoices is one form field far past that.
    s.server.Post(".*", [&s](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        // The request is const and comes without its body, so a copy is filled piece by piece;
        // serve then gets a complete request as it does for a GET.
        httplib::Request whole = req;
        reader([&whole](const char* data, size_t length) {
            whole.body.append(data, length);
            return true;
        });
        s.serve(whole, res);
    });
    // Every reply closes its connection: nothing idles on a kept connection when the server stops.
    s.server.set_keep_alive_max_count(1);
}

// A std::thread destroyed while still joinable ends the process, so the server thread is joined
// first.
ManagerSimulator::~ManagerSimulator() { stop(); }

void ManagerSimulator::start()
{
    Impl& s = *impl_;
    // Already serving: a second start changes nothing.
    if (s.thread.joinable()) return;
    // authorised compares the cookie with these three; an empty one would match a cookie that
    // lacks the field.
    if (s.options.account.password.empty() || s.options.account.group.empty() || s.options.account.user.empty())
        throw std::runtime_error("the simulator needs the group, user and password of its account");
    // A client that goes away mid-reply must not end the process.
    std::signal(SIGPIPE, SIG_IGN);
    const std::string host = "127.0.0.1";
    // Port 0 takes a free one from the system. A failed bind leaves a value below 1, which the
    // test below refuses.
    if (s.options.port == 0) {
        s.port = s.server.bind_to_any_port(host);
    } else {
        s.port = s.server.bind_to_port(host, s.options.port) ? s.options.port : -1;
    }
    if (s.port <= 0)
        throw std::runtime_error("cannot listen on 127.0.0.1:" + std::to_string(s.options.port));
    {
        std::lock_guard lock(s.m);
        // A stop leaves it set. It is cleared before requests can arrive, or hangs would end at
        // once without a reply.
        s.stopping = false;
    }
    s.thread = std::thread([&s] { s.server.listen_after_bind(); });
    // Waits up to 5000 steps of 1 ms for the server thread to begin serving, so a caller can
    // connect as soon as start returns.
    for (int i = 0; i < 5000 && !s.server.is_running(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    if (!s.server.is_running()) {
        // The thread is joined before the throw, so that no running server is left behind the
        // exception.
        s.server.stop();
        s.thread.join();
        throw std::runtime_error("the simulator did not start serving");
    }
}

void ManagerSimulator::stop()
{
    Impl& s = *impl_;
    // Not started or already stopped, as when the destructor follows a call of stop.
    if (!s.thread.joinable()) return;
    {
        std::lock_guard lock(s.m);
        // Set before the wake-up and before the server stops: hanging requests then leave by their
        // stopping branch. Otherwise their threads would stay in the wait and the join below would
        // not return.
        s.stopping = true;
    }
    s.hangs.notify_all();
    s.server.stop();
    s.thread.join();
}

// 0 before the first start; after it the bound port, also when the options asked for 0.
int ManagerSimulator::port() const { return impl_->port; }

std::string ManagerSimulator::baseUrl() const { return "http://127.0.0.1:" + std::to_string(impl_->port); }

// Takes no lock, unlike its neighbours, because applyScriptText takes it and a second one would
// deadlock.
void ManagerSimulator::applyScript(const std::string& json) { impl_->applyScriptText(json); }

void ManagerSimulator::reset()
{
    std::lock_guard lock(impl_->m);
    impl_->resetLocked();
}

void ManagerSimulator::setDelimiter(const std::string& delimiter)
{
    std::lock_guard lock(impl_->m);
    impl_->setDelimiterLocked(delimiter);
}

void ManagerSimulator::setEnvironment(int environment)
{
    std::lock_guard lock(impl_->m);
    impl_->environment = environment;
}

void ManagerSimulator::setMode(const std::string& kind, const std::string& mode)
{
    std::lock_guard lock(impl_->m);
    impl_->setModeLocked(kind, mode);
}

std::string ManagerSimulator::mode(const std::string& kind) const
{
    std::lock_guard lock(impl_->m);
    const auto it = impl_->modes.find(kind);
    // Empty for a kind without an entry, such as nfce before a request has set its mode.
    return it == impl_->modes.end() ? std::string() : it->second;
}

void ManagerSimulator::setConfig(const std::string& kind, const std::string& name, const std::string& value)
{
    std::lock_guard lock(impl_->m);
    // Neither name nor value is checked. An Ambiente set here is overwritten in the getconfig
    // reply by the environment in use.
    impl_->config[kind][name] = value;
}

void ManagerSimulator::setCertificateExpiry(const std::string& kind, const std::string& text)
{
    std::lock_guard lock(impl_->m);
    // Stored without a check: status ignores a text it cannot read as a date, and the modo
    // endpoint returns it as it is.
    impl_->certificates[kind] = text;
}

void ManagerSimulator::scriptOutcome(const Outcome& outcome)
{
    std::lock_guard lock(impl_->m);
    impl_->outcomeLocked(outcome);
}

void ManagerSimulator::failPath(const std::string& path, const PathFailure& failure)
{
    std::lock_guard lock(impl_->m);
    // The path is compared exactly and without the query, which PathFailure holds apart. It
    // replaces a failure planned earlier for the same path.
    impl_->failures[path] = failure;
}

void ManagerSimulator::clearFailures()
{
    std::lock_guard lock(impl_->m);
    // Requests already hanging keep waiting, as they work on their own copy; releaseHangs frees
    // them.
    impl_->failures.clear();
}

void ManagerSimulator::putDocument(const Document& document)
{
    std::lock_guard lock(impl_->m);
    impl_->putLocked(document);
}

void ManagerSimulator::addEvent(const Event& event)
{
    // The document itself need not be held: an event needs no more than a key that is not empty.
    std::lock_guard lock(impl_->m);
    impl_->eventLocked(event);
}

void ManagerSimulator::releaseHangs()
{
    {
        std::lock_guard lock(impl_->m);
        // Changed under the lock, so a request between its test and its sleep cannot miss it; the
        // wake-up may follow after unlocking.
        ++impl_->hangGeneration;
    }
    impl_->hangs.notify_all();
}

// Returns a copy, which stays as it is while requests change the held document. An RPS is asked
// for with the kind nfse and the key "RPS" + number + "-" + series.
std::optional<Document> ManagerSimulator::document(const std::string& key, const std::string& kind) const
{
    std::lock_guard lock(impl_->m);
    const auto it = impl_->documents.find(kind + ":" + key);
    if (it == impl_->documents.end()) return std::nullopt;
    return it->second;
}

// A copy of the requests as they came, without the masking of the control log.
std::vector<LoggedRequest> ManagerSimulator::log() const
{
    std::lock_guard lock(impl_->m);
    return impl_->requests;
}

// In the order they were added, which a multimap keeps for equal keys; consulta sorts by handle
// instead.
std::vector<Event> ManagerSimulator::events(const std::string& key) const
{
    std::lock_guard lock(impl_->m);
    std::vector<Event> out;
    const auto [de, ate] = impl_->events.equal_range(key);
    for (auto it = de; it != ate; ++it) out.push_back(it->second);
    return out;
}

} // namespace edocsim
