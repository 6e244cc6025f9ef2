// The stand-in of the traceability service's library: `const char* envioXML(url, xml, user,
// password)`, texts in Windows-1252, the reply owned by the library (never freed by the caller).
//
// KALVO_RASTREABILIDADE_SIM_LOG names a file that gets one line per call: the address, the XML
// and the user as passed (tab, line feed and backslash written \t, \n, \\), then the password's
// length only, separated by tabs. KALVO_RASTREABILIDADE_SIM_SCRIPT names a file with one answer
// per line, the n-th call taking the n-th line (the last one repeats; calls are counted by the
// log's lines, since the library is loaded anew for each call):
//   reply TEXT       TEXT (UTF-8 in the file) as the reply, in Windows-1252
//   bytes HEX        those bytes as the reply
//   null             a null reply
//   delay MS TEXT    TEXT after MS milliseconds
// Without a script every call answers "OK".
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

namespace {

std::string reply;   // what the last call returned; lives until the next call or the unload

std::string escaped(const char* s)
{
    std::string out;
    for (const char* p = s ? s : ""; *p; ++p) {
        if (*p == '\t') out += "\\t";
        else if (*p == '\n') out += "\\n";
        else if (*p == '\\') out += "\\\\";
        else out += *p;
    }
    return out;
}

// UTF-8 to single bytes: Latin-1 characters as themselves, others as '?'.
std::string latin1(const std::string& utf8)
{
    std::string out;
    for (size_t i = 0; i < utf8.size();) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        if (c < 0x80) {
            out += char(c);
            ++i;
        } else if ((c & 0xE0) == 0xC0 && i + 1 < utf8.size()) {
            const unsigned cp = ((c & 0x1Fu) << 6) | (static_cast<unsigned char>(utf8[i + 1]) & 0x3Fu);
            out += cp < 0x100 ? char(cp) : '?';
            i += 2;
        } else {
            out += '?';
            ++i;
            while (i < utf8.size() && (static_cast<unsigned char>(utf8[i]) & 0xC0) == 0x80) ++i;
        }
    }
    return out;
}

std::vector<std::string> lines(const char* file)
{
    std::vector<std::string> out;
    if (!file || !*file) return out;
    std::ifstream in(file, std::ios::binary);
    for (std::string l; std::getline(in, l);) {
        if (!l.empty() && l.back() == '\r') l.pop_back();
        out.push_back(l);
    }
    return out;
}

} // namespace

extern "C" __attribute__((visibility("default"))) const char* envioXML(const char* url, const char* xml, const char* user,
                                                                       const char* password)
{
    const char* logFile = std::getenv("KALVO_RASTREABILIDADE_SIM_LOG");
    const size_t call = lines(logFile).size();
    if (logFile && *logFile) {
        std::ofstream log(logFile, std::ios::binary | std::ios::app);
        log << escaped(url) << '\t' << escaped(xml) << '\t' << escaped(user) << '\t'
            << std::string(password ? password : "").size() << '\n';
    }
    const std::vector<std::string> script = lines(std::getenv("KALVO_RASTREABILIDADE_SIM_SCRIPT"));
    std::string step = script.empty() ? "reply OK" : script[call < script.size() ? call : script.size() - 1];
    const auto space = step.find(' ');
    const std::string verb = step.substr(0, space);
    std::string rest = space == std::string::npos ? std::string() : step.substr(space + 1);
    if (verb == "null") return nullptr;
    if (verb == "delay") {
        const auto sp = rest.find(' ');
        std::this_thread::sleep_for(std::chrono::milliseconds(std::atoi(rest.substr(0, sp).c_str())));
        rest = sp == std::string::npos ? std::string() : rest.substr(sp + 1);
    }
    if (verb == "bytes") {
        reply.clear();
        for (size_t i = 0; i + 1 < rest.size(); i += 2) reply += char(std::strtol(rest.substr(i, 2).c_str(), nullptr, 16));
    } else {
        reply = latin1(rest);
    }
    return reply.c_str();
}
