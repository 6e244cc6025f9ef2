#pragma once
// Shared set-up of the tests that load the library: one offscreen application, a company database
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
#include "tests/support/Support.h"

namespace erpdb { void registerAccountingRoutines(); }

namespace librarytest {

using kalvotest::app;
using kalvotest::EnvVar;

// A fresh company database (empty or with the demo rows; in memory, or in the file at `path` so
// that a test can open it a second time), the library loaded but not yet handed the connection.
class LibraryTest : public kalvotest::DialogTest {
protected:
    explicit LibraryTest(bool demo = false, const std::string& path = ":memory:") : host(kalvotest::companyDatabase(demo, path))
    {
        LibraryMain::CarregaBiblioteca();
    }
    ~LibraryTest() override
    {
        LibExit();
        LibraryMain::DescarregaBiblioteca();
    }

    std::uintptr_t handle() const { return reinterpret_cast<std::uintptr_t>(host->handle()); }
    void sync() { DBSync(0, handle(), 0); }
    // Frees what was released during the test (forms freed "after the current message").
    static void processDeferredDeletes() { QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete); }

    std::shared_ptr<engine::Connection> host;
};

} // namespace librarytest
