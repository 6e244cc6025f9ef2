#pragma once
// The trip-monitoring tests' set-up: the demo company (layout "T", console API 10, manifests
// 4710 in status 0, 4711 in status 1 and 4712 in status 3), the trip provider's simulator over
// TLS on loopback with the test authority, the console pointing at it with the simulator's
// account, a fixed clock, and the screen on manifest 4710.
#include <functional>
#include <memory>
#include <string>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QTimeZone>
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "tests/support/Environment.h"
#include "tests/support/LibraryTestSupport.h"
#include "tests/support/TestTls.h"
#include "tools/kalvo-sim-trip-t/TripSimulator.h"
#include "trip_monitoring/U_IntegracaoMonitoramentoViagens.h"

namespace viagemtest {

namespace tm = U_IntegracaoMonitoramentoViagens;

inline const std::string kSenha = "s3nha-do-teste-9f2c";
inline const QDateTime kAgora(QDate(2026, 12, 18), QTime(10, 15, 30));

// A statement with the texts as :p1, :p2, ...
inline void executarSql(const QString& texto, const QStringList& valores = {})
{
    plat::db::Query q;
    q.sql.assign({texto});
    for (int i = 0; i < valores.size(); ++i) q.param(QStringLiteral("p") + QString::number(i + 1)).setAsString(valores[i]);
    q.execSql();
}
// The first column of each row of a query.
inline QStringList linhasSql(const QString& texto)
{
    plat::db::Query q;
    q.sql.assign({texto});
    q.open();
    QStringList l;
    for (q.first(); !q.eof(); q.next()) l << q.field(0).asString();
    return l;
}
inline QString valorSql(const QString& texto)
{
    const QStringList l = linhasSql(texto);
    return l.isEmpty() ? QString() : l.first();
}

class ViagemTest : public librarytest::LibraryTest {
protected:
    ViagemTest() : LibraryTest(true)
    {
        sync();
        const kalvotest::TestTls& tls = kalvotest::testTls();
        tripsim::Options o;
        o.certFile = tls.certFile;
        o.keyFile = tls.keyFile;
        o.user = "rioclarete.integracao";
        o.password = kSenha;
        o.appCode = "417";
        sim = std::make_unique<tripsim::TripSimulator>(o);
        sim->start();
        env.set("KALVO_CA_FILE", tls.caFile);
        env.set("KALVO_TRAFEGUS_APP_CODE", std::string("417"));
        sql("UPDATE KALVO_MAT.INTEGRACAO_API SET URL = :p1, SENHA = :p2 WHERE ID_INTEGRACAO_API = 10",
            {QString::fromStdString(sim->baseAddress()), QString::fromStdString(kSenha)});
        relogioAnterior_ = tm::agora;
        tm::agora = [] { return kAgora; };
        tela = plat::ui::createForm<tm::TF_IntegracaoMonitoramentoViagens>(static_cast<QWidget*>(nullptr));
        abrir(4710);
    }
    ~ViagemTest() override
    {
        delete tela;
        tm::agora = relogioAnterior_;
        sim->stop();
    }

    void abrir(double romaneio)
    {
        tela->memoRetorno->clear();
        tela->vCodigoEmpresa = 1;
        tela->vSequencialRomaneio = romaneio;
        tela->FormShow();
    }

    void sql(const QString& texto, const QStringList& valores = {}) { executarSql(texto, valores); }
    QString valor(const QString& texto) { return valorSql(texto); }
    int linhasLog() { return valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_MAT.INTEGRACAO_LOG")).toInt(); }
    QStringList linhas() const { return tela->memoRetorno->lines(); }
    // The paths the simulator was asked for, in order.
    QStringList caminhos() const
    {
        QStringList c;
        for (const tripsim::LoggedRequest& r : sim->log())
            c << QString::fromStdString(r.method + " " + r.path).remove(QStringLiteral("/ws_rest/public/api"));
        return c;
    }

    kalvotest::EnvGuard env;
    std::unique_ptr<tripsim::TripSimulator> sim;
    tm::TF_IntegracaoMonitoramentoViagens* tela = nullptr;

private:
    std::function<QDateTime()> relogioAnterior_;
};

} // namespace viagemtest
