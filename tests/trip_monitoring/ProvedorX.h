/*
 * Surrounds each test with a running simulator, a console row that leads to it and an open screen,
 * all built in the constructor. A test acts on the screen and then reads the effects from the
 * simulator's request log, the database or the screen's memo. The clock and the planning context
 * are global to the program, so their former values are saved first and put back by the
 * destructor. The simulator has to be started before its address is stored, and the screen is
 * deleted while everything it works with is still in place.
 */
#pragma once
// The route-planning provider's tests' set-up: its simulator over TLS on loopback with the test
// authority, the console (API 20) pointing at it with the simulator's account, order 7790 under
// key 1, the driving screen's client type, a fixed clock, and the screen on company 2.
#include <functional>
#include <memory>
#include <string>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "tests/trip_monitoring/Viagem.h"
#include "tools/kalvo-sim-trip-x/RouteSimulator.h"
#include "trip_monitoring/U_IntegracaoMonitoramentoViagens.h"
#include "trip_monitoring/api/RoutePlanningContext.h"

namespace provedorx {

namespace tm = U_IntegracaoMonitoramentoViagens;
using trip_monitoring::api::RoutePlanningContext;

inline QString u(const char* s) { return QString::fromUtf8(s); }

// Given both to the simulator and to the console row, which have to agree for the login to
// succeed.
inline const std::string kSenha = "s3nha-roteiro-41d8";
inline const QDateTime kAgora(QDate(2026, 12, 18), QTime(10, 15, 30));
// The city belongs to the state through estadoId 50.
inline const char* const kLocais = R"({"states":[{"sigla":"MS","id":50}],"cities":[{"estadoId":50,"nome":"Campo Grande","id":5002}]})";

class TripProviderX : public librarytest::LibraryTest {
protected:
    TripProviderX() : LibraryTest(true)
    {
        sync();
        const kalvotest::TestTls& tls = kalvotest::testTls();
        routesim::Options o;
        o.certFile = tls.certFile;
        o.keyFile = tls.keyFile;
        o.user = "rioclarete.roteirizacao";
        o.password = kSenha;
        sim = std::make_unique<routesim::RouteSimulator>(o);
        sim->start();
        env.set("KALVO_CA_FILE", tls.caFile);
        sql(QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_API SET URL = :p1, SENHA = :p2 WHERE ID_INTEGRACAO_API = 20"),
            {QString::fromStdString(sim->baseAddress()), QString::fromStdString(kSenha)});
        sql(QStringLiteral("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 7790)"));
        // Saved before the replacement on the next line; the other way round, the fixed clock
        // would outlive the test.
        relogio_ = tm::agora;
        tm::agora = [] { return kAgora; };
        contexto_ = trip_monitoring::api::routePlanningContext();
        RoutePlanningContext c;
        c.descricaoTipoCliente = u("Supermercado");
        trip_monitoring::api::setRoutePlanningContext(c);
        tela = plat::ui::createForm<tm::TF_IntegracaoMonitoramentoViagens>(static_cast<QWidget*>(nullptr));
        // Set before FormShow, so the screen opens on this company.
        tela->vCodigoEmpresa = 2;
        tela->FormShow();
    }
    ~TripProviderX() override
    {
        // The form was created without a parent, so nothing else deletes it.
        delete tela;
        tm::agora = relogio_;
        trip_monitoring::api::setRoutePlanningContext(contexto_);
        sim->stop();
    }

    void sql(const QString& texto, const QStringList& valores = {}) { viagemtest::executarSql(texto, valores); }
    QString valor(const QString& texto) { return viagemtest::valorSql(texto); }
    QStringList linhas(const QString& texto) { return viagemtest::linhasSql(texto); }
    // The requests after the token, as "METHOD path".
    QStringList caminhos() const
    {
        QStringList c;
        // The token request is left out, so lists compare alike whether or not a login came first.
        // A "POST /api/x" comes out as "POST x".
        for (const routesim::LoggedRequest& r : sim->log())
            if (r.path != "/api/token") c << QString::fromStdString(r.method + " " + r.path).remove(QStringLiteral("/api/"));
        return c;
    }
    std::string corpo(const std::string& caminho) const
    {
        // Gives the first request on the path, so a repeated one is not seen; the fallback text
        // tells a missing request from an empty body.
        for (const routesim::LoggedRequest& r : sim->log())
            if (r.path == "/api/" + caminho) return r.body;
        return "(not sent)";
    }
    // The ids the registry stored: client type, client (id, state, city), products, order, items.
    QString ids()
    {
        // Each table is narrowed to one key, so the join gives a single row, and an empty text if
        // one of the three is missing. A NULL id leaves nothing between its bars, but LISTAGG
        // skips it, which shortens the list without showing whose id is absent.
        return valor(QStringLiteral(
            "SELECT T.ID_INTEGRACAO_RAVEX || '|' || C.ID_INTEGRACAO_RAVEX || '|' || C.ID_UF_RAVEX || '|' || C.ID_CIDADE_RAVEX || '|' ||"
            " (SELECT LISTAGG(ID_INTEGRACAO_RAVEX, ',') WITHIN GROUP (ORDER BY SEQUENCIAL_PRODUTO) FROM KALVO_VEN.PRODUTO"
            "   WHERE SEQUENCIAL_PRODUTO BETWEEN 7791 AND 7793) || '|' || P.ID_INTEGRACAO_RAVEX || '|' ||"
            " (SELECT LISTAGG(ID_INTEGRACAO_RAVEX, ',') WITHIN GROUP (ORDER BY SEQUENCIAL_ITEM_PEDIDO) FROM KALVO_VEN.ITEM_PEDIDO"
            "   WHERE SEQUENCIAL_PEDIDO = 7790)"
            "  FROM KALVO_FIN.TIPO_CLIENTE T, KALVO_FIN.CLIENTE C, KALVO_VEN.PEDIDO P"
            " WHERE T.SEQUENCIAL_TIPO_CLIENTE = 7 AND C.CODIGO_CLIENTE = 7790 AND P.SEQUENCIAL_PEDIDO = 7790"));
    }
    QStringList log()
    {
        return linhas(QStringLiteral("SELECT L.IDENTIFICADOR || ' | ' || L.SITUACAO || ' | ' || L.CHAVE FROM KALVO_MAT.INTEGRACAO_LOG L"
                                     " ORDER BY L.ID_INTEGRACAO_LOG"));
    }
    QStringList memo() const { return tela->memoRetorno->lines(); }

    kalvotest::EnvGuard env;
    std::unique_ptr<routesim::RouteSimulator> sim;
    tm::TF_IntegracaoMonitoramentoViagens* tela = nullptr;

private:
    std::function<QDateTime()> relogio_;
    RoutePlanningContext contexto_;
};

} // namespace provedorx
