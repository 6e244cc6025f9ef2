#pragma once
// Environment variables and scratch folders that last for one test.
#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace kalvotest {

// Sets or clears environment variables and puts the old values back when it goes.
class EnvGuard {
public:
    EnvGuard() = default;
    EnvGuard(const EnvGuard&) = delete;
    EnvGuard& operator=(const EnvGuard&) = delete;
    ~EnvGuard();
    // nullopt clears the variable.
    void set(const std::string& name, const std::optional<std::string>& value);

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

// One variable set or cleared for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const std::optional<std::string>& value) { guard_.set(name, value); }

private:
    EnvGuard guard_;
};

// A fresh folder under the temporary folder, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

} // namespace kalvotest
