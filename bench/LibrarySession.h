#pragma once
// The benchmarks that drive screens: the library loaded on the connection as the host loads it,
// for user FISCAL of company 1, with every dialog scripted (an unexpected one is reported).
#include <cstdint>
#include <cstdio>
#include "engine/connection.h"
#include "platform/ui/ScriptedDialogs.h"
#include "plugin/LibraryMain.h"

namespace bench {

struct LibrarySession {
    explicit LibrarySession(engine::Connection& conn)
    {
        dialogs->onUnexpected = [](const plat::ui::DialogRecord& r) {
            std::fprintf(stderr, "unexpected dialog: %s\n", r.request.text.toStdString().c_str());
        };
        LibraryMain::CarregaBiblioteca();
        DBSync(0, reinterpret_cast<std::uintptr_t>(conn.handle()), 0);
        conn.session().user = "FISCAL";
        conn.execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
    }
    plat::ui::ScopedScriptedDialogs dialogs;
};

} // namespace bench
