/*
 * Builds the engine's exceptions, pairing a message with a numeric code that is either given or
 * read back from the text.
 */
#include "error.h"
#include <cstdio>

namespace engine {

std::string oraText(int code, const std::string& text)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "ORA-%05d", code);
    return std::string(buf) + ": " + text;
}

static int oraCodeOf(const std::string& t)
{
    // Needs "ORA-" and at least five more characters; atoi stops at the colon.
    if (t.rfind("ORA-", 0) == 0 && t.size() >= 9) return std::atoi(t.c_str() + 4);
    return 0;
}

Error::Error(int oraCode, const std::string& text) : std::runtime_error(oraText(oraCode, text)), code_(oraCode) {}

Error::Error(const std::string& fullText, int oraCode)
    : std::runtime_error(fullText), code_(oraCode ? oraCode : oraCodeOf(fullText)) {}

void unsupported(const std::string& construct)
{
    throw Error(3001, "unimplemented feature: " + construct);
}

void raiseApplicationError(int code, const std::string& text)
{
    // -20001 becomes 20001, and a code outside the range becomes 20000.
    if (code < 0) code = -code;
    if (code < 20000 || code > 20999) code = 20000;
    throw Error(code, text);
}

} // namespace engine
