#include "tests/support/CompanyDatabase.h"

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <utility>
#include <vector>
#include <stdexcept>
#include <QFile>
#include <QFileInfo>
#include "erpdb/erpdb.h"

namespace kalvotest {

namespace {

// Made before the current day began, or not made at all.
bool madeBeforeToday(const QString& file)
{
    return !erpdb::demoFileMadeToday(QFile::encodeName(file).toStdString());
}

// Makes the file again beside itself and puts it in place in one step, so that tests running at
// the same time read either the old file or the new one, whole.
void remake(const QString& file, bool demo)
{
    const QString part = file + QStringLiteral(".%1.part").arg(::getpid());
    QFile::remove(part);
    createAsTheBuildDoes(QFile::encodeName(part).toStdString(), demo).reset();
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(file).constData()) != 0) {
        QFile::remove(part);
        throw std::runtime_error("cannot replace the company database " + file.toStdString());
    }
}

} // namespace

std::shared_ptr<engine::Connection> createAsTheBuildDoes(const std::string& path, bool demo)
{
    // The demo's manager session (the port and the account's password, read from the
    // environment or the user's configuration folder) is what erpdb/make_database.cmake keeps
    // out of the build's files; the role's password does not matter, each copy sets its own.
    static const char* const settings[] = {"KALVO_EDOC_SIM_PASSWORD", "KALVO_EDOC_SIM_PORT", "XDG_CONFIG_HOME",
                                           "KALVO_TRIP_SIM_PORT", "KALVO_TRIP_SIM_PASSWORD"};
    std::vector<std::pair<const char*, std::optional<std::string>>> saved;
    for (const char* name : settings) {
        const char* v = std::getenv(name);
        saved.emplace_back(name, v ? std::optional<std::string>(v) : std::nullopt);
        ::unsetenv(name);
    }
    ::setenv("XDG_CONFIG_HOME", "/nonexistent/kalvo-build-settings", 1);
    struct Restore {
        decltype(saved)& s;
        ~Restore()
        {
            for (const auto& [name, value] : s) {
                if (value) ::setenv(name, value->c_str(), 1);
                else ::unsetenv(name);
            }
        }
    } restore{saved};
    return erpdb::createDatabase(path, demo);
}

std::string companyDatabaseFile(bool demo)
{
    const QString file = QStringLiteral(KALVO_COMPANY_DB_DIR "/company-%1.db").arg(demo ? "demo" : "empty");
    if (demo ? madeBeforeToday(file) : !QFileInfo::exists(file)) remake(file, demo);
    return QFile::encodeName(file).toStdString();
}

std::shared_ptr<engine::Connection> companyDatabase(bool demo, const std::string& path)
{
    return erpdb::openCopy(companyDatabaseFile(demo), path);
}

CompanyTest::CompanyTest(bool demo) { db.adopt(companyDatabase(demo)); }

} // namespace kalvotest
