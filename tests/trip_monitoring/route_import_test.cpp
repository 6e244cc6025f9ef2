// The route-planning provider's route import against its simulator: each route a new manifest
// with its vehicle, distance and orders in one transaction; the unknown plate, the pending and
// cancelled orders, the loading order that follows the one before, and the pointer of the next
// period. After every case the manifests, return rows, linked orders and log rows agree. Also the
// route-plan cancellation.
#include <gtest/gtest.h>
#include "tests/trip_monitoring/ProvedorX.h"

namespace {

using namespace provedorx;

// One row of the table. The rows are built by position, so a new field goes at the end or into
// each row. The members are plain literals, which live as long as the program, so the table needs
// no setup of its own.
struct CasoRota {
    // Becomes the last part of the test's name through the lambda at the end of the table.
    // GoogleTest takes only letters, digits and underscores there, and each name once.
    const char* nome;
    // A complete JSON array with its brackets, because the test pastes it after {"routes": as it
    // stands; "[]" is a day without routes.
    const char* rotas;        // the simulator's routes
    // Text as day/month/year and time, the form in which the resource row holds it. It decides the
    // day asked for.
    const char* ponteiro;     // the resource's pointer before the import
    // Compared with the whole query string of the request, both limits included.
    const char* periodo;      // the period asked for
    // Empty when no manifest may remain. A route without orders still ends in its slash, as in
    // R2:7721/8,25/8,25/1/.
    const char* manifestos;   // the new manifests: vehicle/km/modality/orders in loading order, by route
    // The same as the pointer before when a route stayed pending, so that the next import asks for
    // that day again; otherwise one day later.
    const char* ponteiroDepois;
    // Must be the entire memo line, dots included, because the list is searched for an equal
    // element and not for a part of one.
    const char* linha;        // a line the import writes
    // Only the unknown plate leaves such a row. An order of another company or one already linked
    // also stops the import, but is told in the memo with no inconsistency row.
    int inconsistencias;
};

// Two free orders of company 2 (7790, 7798), one of company 1 (4790), one cancelled (7799); 7796
// is on manifest 7795.
class RouteImport : public TripProviderX, public ::testing::WithParamInterface<CasoRota> {
protected:
    // Runs after the base fixture's constructor, so these rows add to its data. Number and
    // sequence are equal in each inserted order, which lets the expected texts use the JSON's
    // order numbers for the sequences the query reads.
    RouteImport()
    {
        sql(QStringLiteral("INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, SITUACAO, CODIGO_EMPRESA, CODIGO_CLIENTE)"
                           " VALUES (7798, 7798, 'A', 2, 7790)"));
        sql(QStringLiteral("INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, SITUACAO, CODIGO_EMPRESA, CODIGO_CLIENTE)"
                           " VALUES (4790, 4790, 'A', 1, 1001)"));
        sql(QStringLiteral("INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, SITUACAO, CODIGO_EMPRESA, CODIGO_CLIENTE)"
                           " VALUES (7799, 7799, 'C', 2, 7790)"));
        // The context is read, changed and set back whole, so its other values stay as they were.
        // The "1" set here is the modality seen in every expected manifest, as in
        // 7720/12,5/12,5/1/.
        RoutePlanningContext c = trip_monitoring::api::routePlanningContext();
        c.fretePadrao = QStringLiteral("1");
        trip_monitoring::api::setRoutePlanningContext(c);
    }
    // Must be called before the import is started, since the period requested comes from this row.
    void ponteiro(const char* p)
    {
        sql(QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :p1 WHERE ID_INTEGRACAO_RECURSO = 220"),
            {QString::fromLatin1(p)});
    }
    // Each new manifest as vehicle/km/modality/orders (in loading order), by route (numbers as
    // the database writes them as text).
    QString manifestos()
    {
        // Manifests from 90001 on are the imported ones; the fixture's own, such as 7795, lie
        // below. The orders are sorted by the id of their return row and not by the loading
        // number, so R1 gives 7790@2 before 7798@1. Distances come in kilometres with a decimal
        // comma and no leading zero: 12500 metres read 12,5 and 500 metres read ,5.
        return linhas(QStringLiteral(
                          "SELECT R.ID_INTEGRACAO_RAVEX || ':' || R.CODIGO_VEICULO || '/' || R.KM_FINAL || '/' || R.KM_TOTAL_VIAGEM_ROTEIRIZACAO"
                          " || '/' || R.CODIGO_MODALIDADE_FRETE || '/' ||"
                          " (SELECT LISTAGG(RP.SEQUENCIAL_PEDIDO || '@' || RP.ORDEM_CARREGAMENTO, ',') WITHIN GROUP (ORDER BY RP.ID_RETORNO_ROTEIRIZADOR_PEDIDO)"
                          "    FROM KALVO_VEN.RETORNO_ROTEIRIZADOR_PEDIDO RP WHERE RP.ID_RETORNO_ROTEIRIZADOR = R.ID_RETORNO_ROTEIRIZADOR)"
                          "  FROM KALVO_VEN.ROMANEIO R WHERE R.SEQUENCIAL_ROMANEIO >= 90001 ORDER BY R.SEQUENCIAL_ROMANEIO"))
            .join(QLatin1Char(';'));
    }
    // What the import wrote agrees with itself: every new manifest has its return row and the
    // company's values; the orders on it are those its return rows link, each with its log row.
    void confere()
    {
        // Most checks here count the offenders and expect zero, so they hold for any number of
        // routes, none included. This one finds a new manifest whose return row is absent, belongs
        // to another company or is not in situation F.
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.ROMANEIO R WHERE R.SEQUENCIAL_ROMANEIO >= 90001 AND NOT EXISTS"
                                       " (SELECT 1 FROM KALVO_VEN.RETORNO_ROTEIRIZADOR T WHERE T.ID_RETORNO_ROTEIRIZADOR = R.ID_RETORNO_ROTEIRIZADOR"
                                       "   AND T.CODIGO_EMPRESA = 2 AND T.SITUACAO = 'F')")),
                  QStringLiteral("0"));
        // The opposite direction: a return row without a manifest would be the trace of a route
        // only half rolled back. There is no filter by number, so the table has to be empty before
        // the import.
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.RETORNO_ROTEIRIZADOR T WHERE NOT EXISTS"
                                       " (SELECT 1 FROM KALVO_VEN.ROMANEIO R WHERE R.ID_RETORNO_ROTEIRIZADOR = T.ID_RETORNO_ROTEIRIZADOR)")),
                  QStringLiteral("0"));
        // Values that do not depend on the route. Vehicle, distance and modality vary by case and
        // are compared through manifestos() instead.
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.ROMANEIO R WHERE R.SEQUENCIAL_ROMANEIO >= 90001 AND NOT"
                                       " (R.LIBERADO = 1 AND R.TIPO_TRANSPORTE = 'PR' AND R.FRETE = 'E' AND R.LOCAL_EXPEDICAO = 'L'"
                                       "  AND R.KM_INICIAL = 0 AND R.VALOR_PEDAGIO = 0 AND R.CODIGO_EMPRESA = 2 AND R.DATA IS NOT NULL)")),
                  QStringLiteral("0"));
        // The base figure for the next three comparisons. TwoRoutes gives 2 in all four counts,
        // CancelledOrderIsSkipped gives 1, and a pending route gives 0.
        const QString vinculados = valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO >= 90001"));
        // Goes from the return row to its order and, by the other way, to its manifest, and counts
        // only where both ends name the same manifest. An order put on the wrong route's manifest
        // would make this figure smaller.
        EXPECT_EQ(vinculados, valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.RETORNO_ROTEIRIZADOR_PEDIDO RP, KALVO_VEN.PEDIDO P,"
                                                   " KALVO_VEN.RETORNO_ROTEIRIZADOR T, KALVO_VEN.ROMANEIO R"
                                                   " WHERE P.SEQUENCIAL_PEDIDO = RP.SEQUENCIAL_PEDIDO AND T.ID_RETORNO_ROTEIRIZADOR = RP.ID_RETORNO_ROTEIRIZADOR"
                                                   "   AND R.ID_RETORNO_ROTEIRIZADOR = T.ID_RETORNO_ROTEIRIZADOR AND P.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO")));
        // Without the joins, a return row for an order that was never linked, such as the
        // cancelled one, would make this figure larger.
        EXPECT_EQ(vinculados, valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.RETORNO_ROTEIRIZADOR_PEDIDO")));
        // The identifier is matched in full, so the rows for pending items and cancelled orders
        // are not counted.
        EXPECT_EQ(vinculados, valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_MAT.INTEGRACAO_LOG"
                                                   " WHERE IDENTIFICADOR = 'Atualização de Ítens Rotas Concluído INCLUSÃO'")));
        // Linking an order also has to record who did it and when.
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.PEDIDO WHERE SEQUENCIAL_ROMANEIO >= 90001 AND"
                                       " (USUARIO_INCLUSAO_ROMANEIO IS NULL OR DATA_INCLUSAO_ROMANEIO IS NULL)")),
                  QStringLiteral("0"));
        // Holds in each case, also where the routes name these two: the order of company 1 and the
        // cancelled one may never reach a manifest.
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO IN (4790, 7799) AND SEQUENCIAL_ROMANEIO IS NOT NULL")),
                  QStringLiteral("0"));
    }
};

TEST_P(RouteImport, TurnsEachRouteIntoAManifestAndKeepsEverythingConsistent)
{
    const CasoRota& c = GetParam();
    // Pointer and script have to be in place before the click, which runs the whole import.
    ponteiro(c.ponteiro);
    sim->applyScript(std::string(R"({"routes":)") + c.rotas + "}");
    tela->btnProcessaRetornoClick();
    confere();
    // On a mismatch the memo is printed, since the import writes there why it left a route out.
    EXPECT_EQ(manifestos(), u(c.manifestos)) << memo().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(valor(QStringLiteral("SELECT PONTEIRO_INTEGRACAO FROM KALVO_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 220")),
              u(c.ponteiroDepois));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.RETORNO_ROTEIRIZADOR_INCONSIS")).toInt(), c.inconsistencias);
    QString pedido;
    // Other requests, such as those for a route's items, are passed over by the prefix. The last
    // match is kept; with no match the text stays empty and the comparison below fails.
    for (const routesim::LoggedRequest& r : sim->log())
        if (r.path.rfind("/api/rota?", 0) == 0) pedido = QString::fromStdString(r.path).remove(QStringLiteral("/api/rota?"));
    EXPECT_EQ(pedido, u(c.periodo));
    EXPECT_TRUE(memo().contains(u(c.linha))) << memo().join(QLatin1Char('\n')).toStdString();
}

// The single day that the pointer 17/12/2026 00:00:00 stands for: from its midnight to the next
// one. The hours are carried over unshifted although the text ends in Z.
const char* const kDia = "pDataInicial=2026-12-17T00:00:00.000Z&pDataFinal=2026-12-18T00:00:00.000Z";

// Plates match whatever their hyphens and blanks: "RCX4D21" and " RCX 4D21 " both find vehicle
// 7720. In NullLoadingOrderFollowsTheOneBefore, 7798 has no number and takes the 3 of 7790. A
// cancelled order drops out alone and R11 keeps 7790@2, while an order of another company or one
// already linked leaves its whole route out, even though 7790 beside it is free. R9 is in order by
// itself but is not imported either after R8 fails. R13, dated 17/12, lies outside the day asked
// for and gives no manifest.
INSTANTIATE_TEST_SUITE_P(
    Table, RouteImport,
    ::testing::Values(
        CasoRota{"TwoRoutes",
                 R"([{"id":"R1","distanciaAjustadaemMetros":12500,"veiculo":{"Placa":"RCX-4D21"},
                      "pedidos":[{"pedido":{"numero":7790,"ordemCarregamento":2}},{"pedido":{"numero":7798,"ordemCarregamento":1}}]},
                     {"id":"R2","distanciaAjustadaemMetros":8250,"veiculo":{"Placa":"QBT7H35"},"pedidos":[]}])",
                 "17/12/2026 00:00:00", kDia, "R1:7720/12,5/12,5/1/7790@2,7798@1;R2:7721/8,25/8,25/1/", "18/12/2026 00:00:00",
                 "Roteirização id: R2 concluída...", 0},
        CasoRota{"EmptyList", "[]", "17/12/2026 00:00:00", kDia, "", "18/12/2026 00:00:00", "Nenhuma Roteirização Disponível...", 0},
        CasoRota{"UnknownPlate",
                 R"([{"id":"R3","distanciaAjustadaemMetros":100,"veiculo":{"Placa":"ZZZ-0000"},
                      "pedidos":[{"pedido":{"numero":7790,"ordemCarregamento":1}}]}])",
                 "17/12/2026 00:00:00", kDia, "", "17/12/2026 00:00:00", "Atenção! Veículo não cadastrado, verifique no console de integração", 1},
        CasoRota{"HyphenAndBlankPlates",
                 R"([{"id":"R4","distanciaAjustadaemMetros":1000,"veiculo":{"Placa":"RCX4D21"},"pedidos":[]},
                     {"id":"R5","distanciaAjustadaemMetros":2000,"veiculo":{"Placa":" RCX 4D21 "},"pedidos":[]},
                     {"id":"R6","distanciaAjustadaemMetros":3000,"veiculo":{"Placa":"QBT-7H35"},"pedidos":[]}])",
                 "17/12/2026 00:00:00", kDia, "R4:7720/1/1/1/;R5:7720/2/2/1/;R6:7721/3/3/1/", "18/12/2026 00:00:00",
                 "Roteirização id: R6 concluída...", 0},
        CasoRota{"NullLoadingOrderFollowsTheOneBefore",
                 R"([{"id":"R7","distanciaAjustadaemMetros":500,"veiculo":{"Placa":"RCX-4D21"},
                      "pedidos":[{"pedido":{"numero":7790,"ordemCarregamento":3}},{"pedido":{"numero":7798,"ordemCarregamento":null}}]}])",
                 "17/12/2026 00:00:00", kDia, "R7:7720/,5/,5/1/7790@3,7798@3", "18/12/2026 00:00:00", "Roteirização id: R7 concluída...", 0},
        CasoRota{"OtherCompanysOrderLeavesTheRoutePending",
                 R"([{"id":"R8","distanciaAjustadaemMetros":500,"veiculo":{"Placa":"RCX-4D21"},
                      "pedidos":[{"pedido":{"numero":7790,"ordemCarregamento":1}},{"pedido":{"numero":4790,"ordemCarregamento":2}}]},
                     {"id":"R9","distanciaAjustadaemMetros":500,"veiculo":{"Placa":"RCX-4D21"},"pedidos":[]}])",
                 "17/12/2026 00:00:00", kDia, "", "17/12/2026 00:00:00", "Pedido não é da empresa corrente", 0},
        CasoRota{"LinkedOrderLeavesTheRoutePending",
                 R"([{"id":"R10","distanciaAjustadaemMetros":500,"veiculo":{"Placa":"RCX-4D21"},
                      "pedidos":[{"pedido":{"numero":7796,"ordemCarregamento":1}},{"pedido":{"numero":7790,"ordemCarregamento":2}}]}])",
                 "17/12/2026 00:00:00", kDia, "", "17/12/2026 00:00:00", "Pedido já está vinculado a um romaneio", 0},
        CasoRota{"CancelledOrderIsSkipped",
                 R"([{"id":"R11","distanciaAjustadaemMetros":500,"veiculo":{"Placa":"RCX-4D21"},
                      "pedidos":[{"pedido":{"numero":7799,"ordemCarregamento":1}},{"pedido":{"numero":7790,"ordemCarregamento":2}}]}])",
                 "17/12/2026 00:00:00", kDia, "R11:7720/,5/,5/1/7790@2", "18/12/2026 00:00:00",
                 "O Pedido 7799 está cancelado e não será vinculado ao Romaneio 90001", 0},
        CasoRota{"PointerAWeekBackMovesOneDay",
                 R"([{"id":"R12","data":"2026-12-11T09:00:00.000Z","distanciaAjustadaemMetros":500,"veiculo":{"Placa":"RCX-4D21"},"pedidos":[]},
                     {"id":"R13","data":"2026-12-17T09:00:00.000Z","distanciaAjustadaemMetros":500,"veiculo":{"Placa":"RCX-4D21"},"pedidos":[]}])",
                 "11/12/2026 00:00:00", "pDataInicial=2026-12-11T00:00:00.000Z&pDataFinal=2026-12-12T00:00:00.000Z",
                 "R12:7720/,5/,5/1/", "12/12/2026 00:00:00", "Roteirização id: R12 concluída...", 0}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(TripProviderX, RouteImportLogsThePendingAndCancelledOrders)
{
    // This test uses the base fixture, which lacks the extra orders of RouteImport, so it inserts
    // the cancelled one itself.
    sql(QStringLiteral("INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, SITUACAO, CODIGO_EMPRESA, CODIGO_CLIENTE)"
                       " VALUES (7799, 7799, 'C', 2, 7790)"));
    // An empty modality that was set is accepted, unlike one never set, which stops the import
    // before any request.
    RoutePlanningContext c = trip_monitoring::api::routePlanningContext();
    c.fretePadrao = QString();
    trip_monitoring::api::setRoutePlanningContext(c);
    // Here each item has an id of its own, because that id, and not the route's or the order's, is
    // the key expected at the end of the log rows. Order 7796 already belongs to manifest 7795 and
    // so holds back R21.
    sim->applyScript(R"({"routes":[
        {"id":"R20","distanciaAjustadaemMetros":700,"veiculo":{"Placa":"RCX-4D21"},
         "pedidos":[{"id":"R20-1","pedido":{"numero":7799,"ordemCarregamento":1}},{"id":"R20-2","pedido":{"numero":7790,"ordemCarregamento":2}}]},
        {"id":"R21","distanciaAjustadaemMetros":700,"veiculo":{"Placa":"RCX-4D21"},
         "pedidos":[{"id":"R21-1","pedido":{"numero":7796,"ordemCarregamento":1}}]}]})");
    tela->btnProcessaRetornoClick();
    // The first route is imported (an empty modality goes as "0"); the second is pending whole.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) || '/' || MAX(CODIGO_MODALIDADE_FRETE) FROM KALVO_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO >= 90001")),
              QStringLiteral("1/0"));
    // Each entry joins identifier, situation and key with bars, and the checks below compare
    // entire entries.
    const QStringList l = log();
    EXPECT_TRUE(l.contains(u("O Pedido 7799 está cancelado e não será vinculado ao Romaneio 90001 INCLUSÃO | Integração Concluida | R20-1")))
        << l.join(QLatin1Char('\n')).toStdString();
    // R21 left no manifest, yet its item is logged: the record of a pending item must outlast the
    // rollback of its route.
    EXPECT_TRUE(l.contains(u("Atualização de Ítens Rotas Pendente INCLUSÃO | Integração Concluida | R21-1")));
    // No row of the fetch: the next import asks for the same day.
    for (const QString& linha : l) EXPECT_FALSE(linha.startsWith(u("Roteirização id:"))) << linha.toStdString();
}

TEST_F(TripProviderX, RouteImportFailuresRollBackAndKeepThePointer)
{
    struct Caso {
        const char* nome;
        // A whole script and not just the routes, because two of the cases also replace the reply
        // to one operation.
        const char* script;
        // Only the start of the log entry, up to the operation's kind.
        const char* identificador;
    };
    // The failures come at three depths: the list of routes itself, the items of a route already
    // received, and a value inside a route. The first is logged as "Rotas Pendente", the other two
    // as "Atualização de Rotas Pendente".
    const Caso casos[] = {
        {"routes refused", R"({"next":[{"op":"rotas","reply":"reply","text":"{\"success\":false}"}]})", "Rotas Pendente INCLUSÃO"},
        {"orders unreachable", R"({"routes":[{"id":"R30","distanciaAjustadaemMetros":1,"veiculo":{"Placa":"RCX-4D21"},"pedidos":[]}],
                                   "next":[{"op":"itensRota","reply":"status","status":500}]})",
         "Atualização de Rotas Pendente INCLUSÃO"},
        {"distance not a number", R"({"reset":true,"routes":[{"id":"R31","distanciaAjustadaemMetros":"doze","veiculo":{"Placa":"RCX-4D21"}}]})",
         "Atualização de Rotas Pendente INCLUSÃO"},
    };
    // Without a freight the import would stop before its first request and none of the failures
    // would be reached. Once is enough, as the context stays set between clicks.
    RoutePlanningContext contexto = trip_monitoring::api::routePlanningContext();
    contexto.fretePadrao = QStringLiteral("1");
    trip_monitoring::api::setRoutePlanningContext(contexto);
    // The cases share one screen and one database, so a failure that left rows or moved the
    // pointer would also show in the cases after it.
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sim->applyScript(c.script);
        // The three cases expect the same memo line, so one left from the case before would hide
        // its absence.
        tela->memoRetorno->clear();
        tela->btnProcessaRetornoClick();
        EXPECT_TRUE(memo().contains(u("Atenção! Falha na Atualização de Rotas"))) << memo().join(QLatin1Char('\n')).toStdString();
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO >= 90001")), QStringLiteral("0"));
        EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.RETORNO_ROTEIRIZADOR")), QStringLiteral("0"));
        // This is the value the fixture starts with; the failed day stays the next one to be asked
        // for.
        EXPECT_EQ(valor(QStringLiteral("SELECT PONTEIRO_INTEGRACAO FROM KALVO_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 220")),
                  QStringLiteral("17/12/2026 00:00:00"));
        bool achou = false;
        // Compared from the start of the entry: a search anywhere in it would take "Atualização de
        // Rotas Pendente" for "Rotas Pendente".
        for (const QString& l : log()) achou = achou || l.startsWith(u(c.identificador));
        EXPECT_TRUE(achou) << log().join(QLatin1Char('\n')).toStdString();
    }
}

TEST_F(TripProviderX, WithoutTheDrivingScreensFreightNoRouteIsImported)
{
    // No context is set on purpose. The freight is checked before the provider is called, hence
    // the empty request log.
    tela->btnProcessaRetornoClick();
    EXPECT_TRUE(sim->log().empty());
    EXPECT_TRUE(memo().contains(u("Frete padrão do roteirizador não informado, nenhuma rota foi importada.")));
}

TEST_F(TripProviderX, RoutePlanCancellationCancelsTheRouteAndItsOrders)
{
    // The first click has no route plan to cancel and must end before any request. The second runs
    // on the same screen with the plan given.
    tela->btnCancelaRotaClick();
    EXPECT_TRUE(sim->log().empty());
    EXPECT_TRUE(memo().contains(u("Roteirização a cancelar não informada pelo roteirizador, nada foi enviado.")));
    RoutePlanningContext c = trip_monitoring::api::routePlanningContext();
    // Goes into the address of both requests, roteiro/4411.
    c.idRetornoRoteirizador = 4411;
    c.codigoVeiculo = 7720;
    trip_monitoring::api::setRoutePlanningContext(c);
    tela->memoRetorno->clear();
    tela->btnCancelaRotaClick();
    // The whole list is compared, so the order counts, route first and its orders second, and a
    // further request would fail the test.
    EXPECT_EQ(caminhos(), QStringList({"PUT roteiro/4411/cancelar", "PUT roteiro/4411/pedidos/cancelar"}));
    EXPECT_TRUE(memo().contains(u("Roteirização Cancelada com sucesso...")));
    // No load query is open: the driving screen's vehicle is the key.
    EXPECT_TRUE(log().contains(u("Pedidos do roteiro 4411 cancelados INCLUSÃO | Integração Concluida | 7720")));
    EXPECT_TRUE(log().contains(u("Roteiro 4411 cancelado INCLUSÃO | Integração Concluida | 7720")));
}

} // namespace
