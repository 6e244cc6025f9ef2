/*
 * Resolves a link name to a database file. Links set in this process are looked up first, under
 * their trimmed, upper-case name; when none matches, the setting in the environment is searched
 * entry by entry. The mutex guards the shared map and is not held while the setting is read.
 */
#include "links.h"

#include <cctype>
#include <cstdlib>
#include <map>
#include <mutex>
#include "lexer.h"

namespace engine {

namespace {

std::mutex g_linksMutex;
std::map<std::string, std::string>& setLinks()
{
    static std::map<std::string, std::string> m;
    return m;
}

std::string trimmed(std::string_view s)
{
    const auto b = s.find_first_not_of(" \t\r\n");
    if (b == std::string_view::npos) return {};
    const auto e = s.find_last_not_of(" \t\r\n");
    return std::string(s.substr(b, e - b + 1));
}

} // namespace

bool isLinkName(std::string_view name)
{
    if (name.empty() || !std::isalpha((unsigned char)name[0])) return false;
    for (char c : name)
        if (!(std::isalnum((unsigned char)c) || c == '_' || c == '$' || c == '#' || c == '.')) return false;
    return true;
}

std::string linkFile(std::string_view name)
{
    const std::string upper = toUpper(trimmed(name));
    if (upper.empty()) return {};
    {
        std::lock_guard lk(g_linksMutex);
        if (auto it = setLinks().find(upper); it != setLinks().end()) return it->second;
    }
    const char* setting = std::getenv("KALVO_DBLINKS");
    if (!setting) return {};
    std::string_view rest(setting);
    // Each pass cuts one entry off the front: "A=x;B=y" gives "A=x" and leaves "B=y". An entry
    // without '=' is skipped, and the first matching name wins, so a later duplicate has no
    // effect.
    while (!rest.empty()) {
        const auto end = rest.find(';');
        const std::string_view entry = rest.substr(0, end);
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
        const auto eq = entry.find('=');
        if (eq == std::string_view::npos) continue;
        if (toUpper(trimmed(entry.substr(0, eq))) == upper) return trimmed(entry.substr(eq + 1));
    }
    return {};
}

void setDatabaseLink(std::string_view name, const std::string& file)
{
    std::lock_guard lk(g_linksMutex);
    const std::string upper = toUpper(trimmed(name));
    if (file.empty()) setLinks().erase(upper);
    else setLinks()[upper] = file;
}

} // namespace engine
