// The route-planning provider of layout "X" against its simulator over TLS: the order send from
// an unregistered client type, client, products, order and items to registered, the state and
// city look-ups, what a refusal or a failure leaves, and the driving screen's client type.
#include <gtest/gtest.h>
#include "tests/trip_monitoring/ProvedorX.h"
#include "tools/kalvo-sim-trip-x/RouteSimulator.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "trip_monitoring/U_IntegracaoMonitoramentoViagens.h"
#include "trip_monitoring/api/RoutePlanningContext.h"

namespace {

using namespace provedorx;

// The new ids trace the order of the posts: 7002 for the group, 7003 for the client, 7004 to 7006
// for the products, 7007 for the order and 7008 to 7010 for its items. The state and city look-ups
// take no number of their own; 50 and 5002 come back from the places loaded with kLocais.
TEST_F(TripProviderX, OrderGoesFromNothingToRegisteredAndIsNotSentTwice)
{
    sim->applyScript(kLocais);
    tela->btnEnviaPedidos->click();
    // The order matters because later calls carry ids from earlier ones: the city look-up needs
    // estadoId 50, the client needs group 7002 and city 5002, and the items' path needs order
    // 7007. The list is compared whole, so an extra, missing or swapped request fails here.
    EXPECT_EQ(caminhos(), QStringList({"POST grupoReferencia", "GET estado?sigla=MS&pais=Brasil",
                                       "GET cidade?estadoId=50&nome=Campo%20Grande", "POST pontoReferencia", "POST produto",
                                       "POST produto", "POST produto", "POST pedido", "POST pedido/7007/itens",
                                       "POST pedido/7007/itens", "POST pedido/7007/itens"}));
    EXPECT_EQ(corpo("grupoReferencia"), R"({"nome":"Supermercado"})");
    EXPECT_EQ(corpo("pontoReferencia"),
              R"({"codigo":"7790","tipoPessoa":"F","cnPjCpf":"07526557000100","numeroIdentificacao":"283456789",)"
              R"("nome":"Mercado Bom Jardim Ltda","telefone":"6733214455","email":"compras@bomjardim.com.br","contato":"Luciana",)"
              R"("endereco":"Rua Joaquim Murtinho, 1520","complemento":"","bairro":"Centro","cep":"79002100","latitude":"-20.4619",)"
              R"("longitude":"-54.6166","grupoReferenciaId":"7002","cidadeId":"5002"})");
    // The weight of every product code: 10 units of 2.5, 120.5 weighed and 48.25 shipped.
    EXPECT_EQ(corpo("pedido"),
              R"({"numero":"7790","estimativaEntrega":"2026-12-21T08:00:00.000Z","dataPedido":"2026-12-14T09:30:00.000Z",)"
              R"("pesoBruto":"193.75","pesoLiquido":"193.75","valorPedido":"5812.76","observacoes":"Entregar pela doca 2",)"
              R"("unidadeId":"315","pontoReferenciaId":"7003"})");
    // Seven fields parted by bars: group, client, state, city, products, order, items. A field
    // that has no id yet stays empty but keeps its bar, which is how the tests below show where a
    // send stopped.
    EXPECT_EQ(ids(), QStringLiteral("7002|7003|50|5002|7004,7005,7006|7007|7008,7009,7010"));
    EXPECT_EQ(valor(QStringLiteral("SELECT SITUACAO_PEDIDO || SITUACAO_INTEGRACAO || NOME_ARQUIVO FROM KALVO_VEN.PEDIDO_INTEGRACAO"
                                   " WHERE SEQUENCIAL_PEDIDO = 7790")),
              QStringLiteral("FEAPI"));
    EXPECT_TRUE(memo().contains(u("Pedido 7790 integrado com sucesso...")));
    // The eleven calls listed above plus the token make the 12 rows.
    EXPECT_EQ(log().size(), 12);  // the token and each registration
    // The token request is the one exception to the bearer rule, since it is the call that obtains
    // the bearer.
    for (const auto& r : sim->log()) EXPECT_TRUE(r.secure && (r.bearer || r.path == "/api/token")) << r.path;

    // Everything registered: the second send asks for nothing.
    const size_t antes = sim->log().size();
    // Cleared so that the line checked after the second click can only come from that click.
    tela->memoRetorno->clear();
    tela->btnEnviaPedidos->click();
    EXPECT_EQ(sim->log().size(), antes);
    EXPECT_TRUE(memo().contains(u("Cidade e Estado já parametrizados...")));
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.PEDIDO_INTEGRACAO")), QStringLiteral("1"));
}

// kLocais is not applied here, so the look-ups find nothing. The city is still asked for, with an
// empty estadoId, but the client needs a cidadeId and is not posted. The group was registered
// before the look-ups and keeps its id 7002.
TEST_F(TripProviderX, UnknownStateAndCityLeaveTheClientUnsent)
{
    tela->btnEnviaPedidos->click();
    EXPECT_EQ(caminhos(), QStringList({"POST grupoReferencia", "GET estado?sigla=MS&pais=Brasil", "GET cidade?estadoId=&nome=Campo%20Grande"}));
    const QStringList l = memo();
    EXPECT_TRUE(l.contains(u("Estado não encontrada")));
    EXPECT_TRUE(l.contains(u("Cidade não encontrada")));
    EXPECT_TRUE(l.contains(u("cidadeId não encontrada, verifique se a cidade informada do cliente possui cadastro na plataforma Ravex e "
                             "envie novamente.")));
    EXPECT_EQ(ids(), QStringLiteral("7002||||||"));
}

// The order has to name the place and the place has to belong to the order's client, hence the two
// updates. The ids found are then written to the place's row, and the client's own row must stay
// untouched.
TEST_F(TripProviderX, DeliveryPlaceTakesTheStateAndCityIds)
{
    sim->applyScript(kLocais);
    sql(QStringLiteral("UPDATE KALVO_VEN.PEDIDO SET ID_LOCAL_ENTREGA = 7701 WHERE SEQUENCIAL_PEDIDO = 7790"));
    sql(QStringLiteral("UPDATE KALVO_FIN.LOCAL_ENTREGA SET CODIGO_CLIENTE = 7790 WHERE ID_LOCAL_ENTREGA = 7701"));
    tela->btnEnviaPedidos->click();
    EXPECT_EQ(valor(QStringLiteral("SELECT ID_UF_RAVEX || '/' || ID_CIDADE_RAVEX FROM KALVO_FIN.LOCAL_ENTREGA WHERE ID_LOCAL_ENTREGA = 7701")),
              QStringLiteral("50/5002"));
    // A lone slash means both columns are null, as Oracle joins a null as empty text.
    EXPECT_EQ(valor(QStringLiteral("SELECT ID_UF_RAVEX || '/' || ID_CIDADE_RAVEX FROM KALVO_FIN.CLIENTE WHERE CODIGO_CLIENTE = 7790")),
              QStringLiteral("/"));
    EXPECT_NE(corpo("pontoReferencia").find(R"("endereco":"Avenida Costa e Silva, 4150","complemento":"","bairro":"Universitário","cep":"79070900")"),
              std::string::npos)
        << corpo("pontoReferencia");
}

// One failing answer and what it must leave. The ids use the seven-field layout of ids(), so they
// also tell how far the send got before it stopped.
struct Falha {
    const char* nome;
    const char* script;
    const char* linha;         // the red line's opening
    const char* identificador; // the failure's log row (the abort of the action writes one)
    const char* ids;
};

class TripProviderXFailures : public TripProviderX, public ::testing::WithParamInterface<Falha> {};

TEST_P(TripProviderXFailures, StopTheSendAndKeepTheRowUnregistered)
{
    // The places go in first and the failing answer is added on top of them. Without the places a
    // send would already stop at the city, and the product, order and item rows could not reach
    // their own failure.
    sim->applyScript(kLocais);
    sim->applyScript(GetParam().script);
    tela->btnEnviaPedidos->click();
    bool achou = false;
    // Only the opening is compared, so a row can leave out a tail it does not fix, as
    // ProductGarbage does after the dash.
    for (const QString& l : memo()) achou = achou || l.startsWith(u(GetParam().linha));
    EXPECT_TRUE(achou) << memo().join(QLatin1Char('\n')).toStdString();
    // What was registered before the failure stays stored: a refused order keeps group, client,
    // city and the three products, and leaves only the order and item fields empty.
    EXPECT_EQ(ids(), u(GetParam().ids));
    // This row stands for a completed send. Even ItemRefusedQuietly, whose order already has id
    // 7007, must not have one.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.PEDIDO_INTEGRACAO")), QStringLiteral("0"));
    // An empty identificador means that the row makes no claim about the log.
    if (*GetParam().identificador)
        EXPECT_TRUE(log().contains(u(GetParam().identificador))) << log().join(QLatin1Char('\n')).toStdString();
}

// ItemRefusedQuietly has no failure line to look for; it expects the progress line of item 77901
// and relies on the empty item field to show the refusal. The nome becomes part of the test's
// name, so it must be unique and made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    Table, TripProviderXFailures,
    ::testing::Values(
        Falha{"GroupServerError", R"({"next":[{"op":"grupoReferencia","reply":"status","status":500,"text":"{\"message\":\"falhou\"}"}]})",
              "Atenção! Falha no Envio do Grupo de Referência - {\"message\":\"falhou\"}, verifique no console de integração",
              "Envio de Grupo de Referência Pendente INCLUSÃO | Integração Pendente (Servidor) | 0", "||||||"},
        Falha{"OrderRefused", R"({"next":[{"op":"pedido","reply":"reply","text":"{\"success\":false,\"message\":\"recusado\"}"}]})",
              "Atenção! Falha no Envio do Pedido - {\"success\":false,\"message\":\"recusado\"}, verique no console de integração",
              "", "7002|7003|50|5002|7004,7005,7006||"},
        Falha{"ProductGarbage", R"({"next":[{"op":"produto","reply":"garbage"}]})", "Atenção! Falha no Envio do Produto - ", "",
              "7002|7003|50|5002|||"},
        Falha{"CityConnectionDropped", R"({"next":[{"op":"cidade","reply":"refuse","times":-1}]})", "Atenção! Falha no ObterCidade - ",
              "", "7002||50||||"},
        Falha{"ItemRefusedQuietly", R"({"next":[{"op":"itensPedido","reply":"reply","text":"{\"success\":false}"}]})", "Enviando Item: 77901",
              "", "7002|7003|50|5002|7004,7005,7006|7007|"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(TripProviderX, OrderChecksOfTheRouteImport)
{
    // 4710 belongs to manifest 4710 of company 1; 7790 is company 2's, free; 4711 cancelled.
    sql(QStringLiteral("UPDATE KALVO_VEN.PEDIDO SET SITUACAO = 'R' WHERE SEQUENCIAL_PEDIDO = 4711"));
    struct Caso {
        double empresa, pedido;
        bool outra, vinculado, cancelado;
    };
    // Order 4711 shows how the checks depend on the company: for company 1 it is both bound and
    // cancelled, while for company 2 it is only another company's order and the other two checks
    // answer false.
    for (const Caso& c : {Caso{2, 7790, false, false, false}, Caso{1, 7790, true, false, false}, Caso{1, 4710, false, true, false},
                          Caso{1, 4711, false, true, true}, Caso{2, 4711, true, false, false}}) {
        tela->memoRetorno->clear();
        EXPECT_EQ(tela->PedidoDeOutraEmpresa(QString(), c.empresa, c.pedido), c.outra) << c.pedido;
        EXPECT_EQ(tela->PedidoJaVinculado(QString(), c.empresa, c.pedido), c.vinculado) << c.pedido;
        EXPECT_EQ(tela->PedidoCancelado(QString(), c.empresa, c.pedido, 990), c.cancelado) << c.pedido;
        // Built in the order in which the three checks were called, because the memo is compared
        // as an ordered list. A false answer must add no line.
        QStringList esperadas;
        if (c.outra) esperadas << u("Pedido não é da empresa corrente");
        if (c.vinculado) esperadas << u("Pedido já está vinculado a um romaneio");
        if (c.cancelado) esperadas << u("O Pedido 4711 está cancelado e não será vinculado ao Romaneio 990");
        EXPECT_EQ(memo(), esperadas) << c.pedido;
    }
}

TEST_F(TripProviderX, WithoutTheDrivingScreensClientTypeNothingIsSent)
{
    // An empty context replaces the whole one, so the client type that the first test sends as
    // Supermercado is gone. The click must end with the memo line before any registration or
    // look-up.
    trip_monitoring::api::setRoutePlanningContext({});
    tela->btnEnviaPedidos->click();
    EXPECT_TRUE(caminhos().isEmpty());
    EXPECT_TRUE(memo().contains(u("Descrição do tipo de cliente do roteirizador não informada, nada foi enviado.")));
}

} // namespace
