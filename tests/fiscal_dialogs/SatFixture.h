/*
 * Runs the SAT client against a simulator while two connections look at the same database file.
 * The constructor starts the simulator first and then writes its port into the table, and cria
 * builds a client through the dialog registry with the point of sale's connection. Account, group
 * and password are given to the client by environment variables and to the simulator by opcoes, so
 * both sides must be changed together.
 */
#pragma once
// The SAT client's tests: the demo company database in a file, adopted as the shared session and
// opened a second time as the point of sale's connection, the SAT settings of the client, a SAT
// simulator on a free loopback port, and a recording print service.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <QFile>
#include <QStringList>
#include "engine/connection.h"
#include "fiscal_dialogs/FiscalDialogs.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/SAT.h"
#include "platform/core/Files.h"
#include "platform/db/Database.h"
#include "tests/support/Application.h"
#include "tests/support/CompanyDatabase.h"
#include "tests/support/Environment.h"
#include "tests/support/Printers.h"
#include "tools/kalvo-sat-sim/SatSimulator.h"

namespace sattest {

namespace api = fiscal_dialogs::api;
using U_ControleTipoDocumento::TTipoConexao;

inline const std::string kSenha = "Sat#Senha-Teste9";

class SatTest : public ::testing::Test {
public:
    SatTest()
        : tmp("TMPDIR", scratch.path().string()), cnpj("KALVO_SAT_CNPJ", "11222333000181"), grupo("KALVO_SAT_GRUPO", "PDV"),
          usuario("KALVO_SAT_USUARIO", "CAIXA"), senha("KALVO_SAT_SENHA", kSenha), timeout("KALVO_SAT_TIMEOUT_MS", "3000"),
          sim(opcoes())
    {
        kalvotest::app();
        const std::string arquivo = scratch.file("empresa.db");
        conn = kalvotest::companyDatabase(true, arquivo);
        // The shared session uses the connection the test itself holds, whereas pdv opens the file
        // by its path.
        shared.adopt(conn);
        pdv.params << QStringLiteral("PATH=") + QString::fromStdString(arquivo);
        pdv.open();
        sim.start();
        // The port is read after start, when the simulator is listening, and has to be stored
        // before a client looks it up.
        conn->execute("UPDATE KALVO_PDV.PDV SET SAT_PORTA = :p", {sim.port()});
        fiscal_dialogs::registerDialogs();
        // Programs are recorded as one line, name and arguments joined by spaces, and reported as
        // started, so nothing is launched.
        plat::files::setLauncher([this](const QString& programa, const QStringList& args) {
            lancados << programa + QLatin1Char(' ') + args.join(QLatin1Char(' '));
            return true;
        });
    }
    ~SatTest() override
    {
        sim.stop();
        // The launcher holds this, so it is removed before the members it writes to are destroyed.
        plat::files::setLauncher({});
        api::DialogRegistry::clear();
    }

    // Static because the member initialiser of sim calls it while the fixture is still being
    // built.
    static satsim::Options opcoes()
    {
        satsim::Options o;
        o.cnpj = "11222333000181";
        o.group = "PDV";
        o.user = "CAIXA";
        o.password = kSenha;
        return o;
    }

    std::unique_ptr<api::TSAT> cria(double idCupom, TTipoConexao tipo = TTipoConexao::tcDBE)
    {
        const auto* f = api::DialogRegistry::get<api::TSATFactory>(QStringLiteral("TSAT"));
        // A missing registration is reported by name here instead of failing on a null pointer
        // below.
        if (!f) throw std::runtime_error("TSAT is not registered");
        return (*f)(idCupom, tipo, &pdv);
    }

    QString texto(const char* sql, const std::vector<engine::Value>& p = {})
    {
        const engine::Value v = conn->scalar(sql, p);
        // A null value and an empty text compare equal in QString, so use isNull on the result to
        // tell them apart.
        return v.isNull() ? QString() : QString::fromStdString(v.asText());
    }

    // Declared first because tmp takes its path, and destroyed after the databases and the
    // simulator.
    kalvotest::ScratchDir scratch;
    kalvotest::EnvVar tmp, cnpj, grupo, usuario, senha, timeout;
    std::shared_ptr<engine::Connection> conn;
    plat::db::Database shared{QStringLiteral("Data_Base")};
    plat::db::Database pdv{QStringLiteral("PDV")};
    satsim::SatSimulator sim;
    QStringList lancados;
};

} // namespace sattest
