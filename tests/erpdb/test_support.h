#pragma once
// Helpers shared by the erpdb tests: a scratch folder and environment variables set for one test.
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <gtest/gtest.h>

namespace erpdb_test {

// A fresh folder under the temporary folder, removed with everything in it at the end.
class ScratchDir {
public:
    ScratchDir()
    {
        std::string tmpl = (std::filesystem::temp_directory_path() / "erpdb-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("mkdtemp failed");
        path_ = tmpl;
    }
    ~ScratchDir()
    {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    const std::filesystem::path& path() const { return path_; }
    std::string file(const std::string& name) const { return (path_ / name).string(); }

private:
    std::filesystem::path path_;
};

// Sets or clears environment variables and puts the old values back when it goes.
class EnvGuard {
public:
    ~EnvGuard()
    {
        for (auto& [name, old] : saved_) {
            if (old) setenv(name.c_str(), old->c_str(), 1);
            else unsetenv(name.c_str());
        }
    }
    void set(const std::string& name, const std::optional<std::string>& value)
    {
        if (!saved_.count(name)) {
            const char* v = std::getenv(name.c_str());
            saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
        }
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }

private:
    std::map<std::string, std::optional<std::string>> saved_;
};

} // namespace erpdb_test
