/*
 * Environment changes and scratch folders that are undone when their object is destroyed.
 */
#include "tests/support/Environment.h"
#include <cstdlib>
#include <stdexcept>
#include <system_error>

namespace kalvotest {

EnvGuard::~EnvGuard()
{
    for (auto& [name, old] : saved_) {
        if (old) setenv(name.c_str(), old->c_str(), 1);
        else unsetenv(name.c_str());
    }
}

void EnvGuard::set(const std::string& name, const std::optional<std::string>& value)
{
    // Only the first change of a name saves its value, so after two calls the value from before
    // both comes back.
    if (!saved_.count(name)) {
        const char* v = std::getenv(name.c_str());
        saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
    }
    if (value) setenv(name.c_str(), value->c_str(), 1);
    else unsetenv(name.c_str());
}

ScratchDir::ScratchDir()
{
    // mkdtemp writes the final name over the X's, so it needs a writable string.
    std::string tmpl = (std::filesystem::temp_directory_path() / "kalvo-test-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
    path_ = tmpl;
}

ScratchDir::~ScratchDir()
{
    // With an error code, a failed removal does not throw out of the destructor.
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
}

} // namespace kalvotest
