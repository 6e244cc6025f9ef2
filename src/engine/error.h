#pragma once
// Errors raised by the engine carry Oracle-style texts ("ORA-00942: table or view does not exist").
#include <stdexcept>
#include <string>

namespace engine {

class Error : public std::runtime_error {
public:
    Error(int oraCode, const std::string& text);
    // Error whose text is already complete ("ORA-20001: ...", or a message without code).
    explicit Error(const std::string& fullText, int oraCode = 0);
    int code() const { return code_; }     // 942, 1, 1403, 20000..20999; 0 when none
private:
    int code_;
};

// Formats "ORA-00942: text".
std::string oraText(int code, const std::string& text);

// A construct the engine does not translate: never runs differently, fails naming it.
// Text: "ORA-03001: unimplemented feature: <construct>".
[[noreturn]] void unsupported(const std::string& construct);

// Raised by stored routines: ORA-20000 to ORA-20999 with the routine's text.
[[noreturn]] void raiseApplicationError(int code, const std::string& text);

} // namespace engine
