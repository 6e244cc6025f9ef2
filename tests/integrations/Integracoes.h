#pragma once
// The integrations tests' set-up: the demo company in a file (the clients open sessions of their
// own on it), the library loaded and handed the host's session, which shares the file's writes,
// and the test authority for the simulators' TLS.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <QTemporaryDir>
#include "engine/connection.h"
#include "frame/U_Datamodule_Library.h"
#include "platform/db/Database.h"
#include "platform/db/DatabaseSharing.h"
#include "plugin/LibraryMain.h"
#include "tests/support/CompanyDatabase.h"
#include "tests/support/Dialogs.h"
#include "tests/support/Environment.h"
#include "tests/support/TestTls.h"

namespace integracoestest {

class Empresa : public kalvotest::DialogTest {
protected:
    Empresa()
    {
        arquivo = dir.filePath(QStringLiteral("empresa.db")).toStdString();
        host = kalvotest::companyDatabase(true, arquivo);
        LibraryMain::CarregaBiblioteca();
        host->execute("INSERT INTO KALVO.KALVO_SESSION (NAME, C_VALUE, N_VALUE) VALUES ('*BDE*SERVER NAME', :1, 1)",
                      {engine::Value(arquivo)});
        DBSync(0, reinterpret_cast<std::uintptr_t>(host->handle()), 0);
        // The host's session shares the file's writes, as the library's own sessions do.
        plat::db::shareWritesWithOtherSessions(*U_Datamodule_Library::DataModule_Library->Database1);
        env.set("KALVO_CA_FILE", kalvotest::testTls().caFile);
    }
    ~Empresa() override
    {
        LibExit();
        LibraryMain::DescarregaBiblioteca();
    }

    void exec(const std::string& sql) { host->execute(sql); }
    std::string texto(const std::string& sql)
    {
        const engine::Value v = host->scalar(sql);
        return v.isNull() ? std::string() : v.asText();
    }
    int numero(const std::string& sql)
    {
        const std::string t = texto(sql);
        return t.empty() ? 0 : std::stoi(t);
    }

    QTemporaryDir dir;
    std::string arquivo;
    std::shared_ptr<engine::Connection> host;
    kalvotest::EnvGuard env;
};

} // namespace integracoestest
