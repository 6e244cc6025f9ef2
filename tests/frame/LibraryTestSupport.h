#pragma once
// Shared set-up of the library's frame tests: one offscreen application, a company database
// played by erpdb as the host plays it, the library loaded and handed the connection, scripted
// dialogs and modal runner whose surprises fail the test.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include "engine/connection.h"
#include "erpdb/erpdb.h"
#include "plugin/LibraryMain.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ScriptedDialogs.h"

namespace erpdb { void registerAccountingRoutines(); }

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace librarytest {

// The one QApplication of the test program (whoever asks first creates it).
inline QApplication& app()
{
    if (auto* a = qobject_cast<QApplication*>(QCoreApplication::instance())) return *a;
    static int argc = 1;
    static char name[] = "frame_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

// Sets or clears one environment variable for the life of the object.
class EnvVar {
public:
    EnvVar(const char* name, const std::optional<std::string>& value) : name_(name)
    {
        if (const char* v = std::getenv(name)) old_ = v;
        if (value) setenv(name, value->c_str(), 1);
        else unsetenv(name);
    }
    ~EnvVar()
    {
        if (old_) setenv(name_.c_str(), old_->c_str(), 1);
        else unsetenv(name_.c_str());
    }

private:
    std::string name_;
    std::optional<std::string> old_;
};

// A fresh company database (empty or with the demo rows), the library loaded but not yet
// handed the connection.
class LibraryTest : public ::testing::Test {
protected:
    explicit LibraryTest(bool demo = false)
    {
        app();
        erpdb::registerRoutines();
        erpdb::registerAccountingRoutines();
        host = erpdb::createDatabase(":memory:", demo);
        dialogs->onUnexpected = [](const plat::ui::DialogRecord& r) {
            ADD_FAILURE() << "unexpected dialog: " << r.request.text.toStdString() << " (" << r.why.toStdString() << ")";
        };
        modal->onUnexpected = [](const QString& p) { ADD_FAILURE() << p.toStdString(); };
        LibraryMain::CarregaBiblioteca();
    }
    ~LibraryTest() override
    {
        EXPECT_EQ(dialogs->pending(), 0u) << "queued dialog answers left unused";
        EXPECT_EQ(modal->pending(), 0u) << "queued modal actions left unused";
        LibExit();
        LibraryMain::DescarregaBiblioteca();
    }

    std::uintptr_t handle() const { return reinterpret_cast<std::uintptr_t>(host->handle()); }
    void sync() { DBSync(0, handle(), 0); }
    // Frees what was released during the test (forms freed "after the current message").
    static void processDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::shared_ptr<engine::Connection> host;
    plat::ui::ScopedScriptedDialogs dialogs;
    plat::ui::ScopedModalRunner modal;
};

} // namespace librarytest
