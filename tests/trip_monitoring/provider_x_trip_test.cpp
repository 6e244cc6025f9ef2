// The route-planning provider of layout "X" against its simulator: the fleet registration of the
// driving screen's vehicle, the billed trip of manifest 7795 with its deliveries, invoices (with
// and without CT-e) and items (in KG and in units), a refused delivery, the cancellation that
// clears every id, and the manifests that have no billed trip.
#include <gtest/gtest.h>
#include <QRegularExpression>
#include "tests/trip_monitoring/ProvedorX.h"

namespace {

using namespace provedorx;

// Starts from a state where the trip's references are already registered, so the send begins with
// the trip itself. The seeded ids carry letters, as in P7003 or V7720, which tells them apart in
// the bodies from the plain numbers the simulator gives out.
class TripProviderXTrip : public TripProviderX {
protected:
    TripProviderXTrip()
    {
        // The client and the products are registered; the vehicle and its owner are.
        sql(QStringLiteral("UPDATE KALVO_FIN.CLIENTE SET ID_INTEGRACAO_RAVEX = 'P7003' WHERE CODIGO_CLIENTE = 7790"));
        // Gives PR7791, PR7792 and PR7793, so an item's produtoId shows which product row it was
        // read from.
        sql(QStringLiteral("UPDATE KALVO_VEN.PRODUTO SET ID_INTEGRACAO_RAVEX = 'PR' || SEQUENCIAL_PRODUTO WHERE SEQUENCIAL_PRODUTO BETWEEN 7791 AND 7793"));
        sql(QStringLiteral("UPDATE KALVO_FRO.EQUIPAMENTO SET ID_INTEGRACAO_RAVEX = 'V7720' WHERE CODIGO_EQUIPAMENTO = 7720"));
        sql(QStringLiteral("UPDATE KALVO_FRO.PROPRIETARIO SET ID_INTEGRACAO_RAVEX = 'T71' WHERE CODIGO_PROPRIETARIO = 71"));
        // The manifest is set before FormShow, so the form is shown with 7795 already in place.
        tela->vSequencialRomaneio = 7795;
        tela->FormShow();
    }
    // The ids the trip's send stored: trip | deliveries | invoices | items.
    QString idsViagem()
    {
        // NVL puts a dash where an id is null. LISTAGG leaves nulls out, so without it "-,-" would
        // come back empty and a missing id could not be told from a missing row. The ORDER BY in
        // each list fixes the positions: by order number, by invoice and by item.
        return valor(QStringLiteral(
            "SELECT NVL(R.ID_VIAGEM_MONITORAMENTO, '-') || '|' ||"
            " (SELECT LISTAGG(NVL(ID_ENTREGA_MONITORAMENTO, '-'), ',') WITHIN GROUP (ORDER BY SEQUENCIAL_PEDIDO) FROM KALVO_VEN.PEDIDO"
            "   WHERE SEQUENCIAL_ROMANEIO = 7795) || '|' ||"
            " (SELECT LISTAGG(NVL(ID_INTEGRACAO_MONITORAMENTO, '-'), ',') WITHIN GROUP (ORDER BY ID_NOTA_FISCAL) FROM KALVO_NFE.NOTA_FISCAL"
            "   WHERE ID_NOTA_FISCAL IN (7796, 7797)) || '|' ||"
            " (SELECT LISTAGG(NVL(ID_INTEGRACAO_MONITORAMENTO, '-'), ',') WITHIN GROUP (ORDER BY ID_ITEM_NOTA) FROM KALVO_NFE.ITEM_NOTA"
            "   WHERE ID_NOTA_FISCAL IN (7796, 7797))"
            "  FROM KALVO_VEN.ROMANEIO R WHERE R.SEQUENCIAL_ROMANEIO = 7795"));
    }
    // Has to run before the click that opens the question, because the answer must be waiting when
    // the dialog asks.
    void confirmarCancelamento()
    {
        dialogs->expect(plat::ui::MsgType::Confirmation, u("Atenção! Confirma o cancelamento?!"), plat::ui::Result::Yes);
    }
};

// The trip goes first, then both deliveries, each after a look-up by its client, and only then the
// invoices with their items. Ids follow the posts: trip 7002, deliveries 7003 and 7004, invoice
// 7005 with items 7006 and 7007, invoice 7008 with item 7009. Each path holds the ids of its
// parents, so a parent must be registered before its children.
const char* const kEnvio[] = {"GET viagemFaturada/identificador/7795",
                              "POST viagemFaturada",
                              "GET viagemFaturada/7002/entrega/pontoReferencia/P7003",
                              "POST viagemFaturada/7002/entrega",
                              "GET viagemFaturada/7002/entrega/pontoReferencia/P7003",
                              "POST viagemFaturada/7002/entrega",
                              "POST viagemFaturada/7002/entrega/7003/notaFiscal",
                              "POST viagemFaturada/7002/entrega/7003/notaFiscal/7005/item",
                              "POST viagemFaturada/7002/entrega/7003/notaFiscal/7005/item",
                              "POST viagemFaturada/7002/entrega/7004/notaFiscal",
                              "POST viagemFaturada/7002/entrega/7004/notaFiscal/7008/item"};

// Turned into a list so that it can be compared with caminhos() whole, or cut to its opening for a
// send that stops early.
QStringList envio() { return QStringList(std::begin(kEnvio), std::end(kEnvio)); }

TEST_F(TripProviderXTrip, BilledTripGoesOutWithItsDeliveriesInvoicesAndItems)
{
    tela->btn_EnviaClick();
    EXPECT_EQ(caminhos(), envio()) << memo().join(QLatin1Char('\n')).toStdString();
    // The estimates are the server's time of the send; everything else is the manifest's.
    std::string viagem = corpo("viagemFaturada");
    // Cuts the two send times down to "T" so that the rest can be compared literally. The format
    // is still checked: a time written in another form is not replaced and makes the comparison
    // fail.
    static const QRegularExpression data(QStringLiteral(R"(\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z)"));
    // The totals are the sums of the two invoices: gross 146.25 + 50.5 = 196.75, net 137.5 + 50 =
    // 187.5, value 1332.5 + 1607.5 = 2940 and boxes 12 + 5 = 17. The distance keeps its decimal
    // comma while the weights and values use a point.
    EXPECT_EQ(QString::fromStdString(viagem).replace(data, QStringLiteral("T")).toStdString(),
              R"({"identificador":"7795","estimativaInicio":"T","estimativaFim":"T","temperaturaMinima":"0","temperaturaMaxima":"0",)"
              R"("produto":"","observacoes":"","tipo":"DIS","pesoBrutoTotal":"196.75","pesoLiquidoTotal":"187.5","valor":"2940",)"
              R"("numeroOrdemCarregamento":"","kmEstimado":"412,5","quantidadeCaixas":"17","possuiOrdemEspecial":false,)"
              R"("divisaoEmpresarial":"0","computarIndicador":true,"origemId":"0","destinoId":"0","tabelaFreteId":"0","motoristaId":"0",)"
              R"("embarcadorId":"88","unidadeId":"315","cooperativaId":"T71","transportadoraId":"T71","veiculoId":"V7720",)"
              R"("viagemPlanejadaId":"0","projetoId":"0"})");
    // The order loaded last is the first delivery.
    EXPECT_EQ(corpo("viagemFaturada/7002/entrega"),
              R"({"sequencia":"1","quantidadeEstimadaNotasFiscais":"1","latitude":"-20.4619","longitude":"-54.6166",)"
              R"("dataEstimadaInicioEntrega":null,"dataEstimadaFimEntrega":null,"pesoBruto":"146.25","pesoLiquido":"137.5","cubagem":0,)"
              R"("tipoCliente":"Supermercado","cidade":"Campo Grande/MS","bairro":"Centro","pontoReferenciaId":"P7003",)"
              R"("agendamentoDataHora":null})");
    // With its CT-e, and without.
    EXPECT_EQ(corpo("viagemFaturada/7002/entrega/7003/notaFiscal"),
              R"({"sequencia":"1","numero":"5796","serie":"1","tipoOperacao":"E","estimativaInicio":null,"estimativaFim":null,)"
              R"("pesoBruto":"146.25","pesoLiquido":"137.5","cubagem":0,"valor":"1332.5","quantidadeCaixas":"12","observacoes":null,)"
              R"("numeroOrdem":null,"ordemEspecial":false,"numeroCte":"912","dataEmissaoCte":"2026-12-18T14:30:00.000Z","valorCte":"1332.5",)"
              R"("remetenteId":"88","quantidadeEstimadaItens":"12","gerenteId":0,"supervisorId":0,"vendedorId":0,"numeroPedido":"7003"})");
    // Without a CT-e its three members are left out altogether rather than sent as null. The
    // sequence starts again at 1 because it counts within the delivery, and numeroPedido holds the
    // delivery's id 7004, the same as in the path.
    EXPECT_EQ(corpo("viagemFaturada/7002/entrega/7004/notaFiscal"),
              R"({"sequencia":"1","numero":"5797","serie":"1","tipoOperacao":"E","estimativaInicio":null,"estimativaFim":null,)"
              R"("pesoBruto":"50.5","pesoLiquido":"50","cubagem":0,"valor":"1607.5","quantidadeCaixas":"5","observacoes":null,)"
              R"("numeroOrdem":null,"ordemEspecial":false,"remetenteId":"88","quantidadeEstimadaItens":"5","gerenteId":0,"supervisorId":0,)"
              R"("vendedorId":0,"numeroPedido":"7004"})");
    // A unit item weighs its quantity times the product's gross weight; a KG item its quantity.
    std::vector<std::string> itens;
    // The two items of the first invoice share one path, so the bodies are gathered from the whole
    // log by their ending and stay in the order sent. The size test comes first because the
    // subtraction is unsigned and would wrap on a shorter path.
    for (const routesim::LoggedRequest& r : sim->log())
        if (r.path.size() > 5 && r.path.compare(r.path.size() - 5, 5, "/item") == 0) itens.push_back(r.body);
    // Stops the test here on a wrong count, as the lines below index into the vector.
    ASSERT_EQ(itens.size(), 3u);
    // Two units at a gross weight of 13 give 26. With the 120.25 of the next item this makes the
    // 146.25 that the invoice and its delivery carry.
    EXPECT_EQ(itens[0], R"({"sequencia":"1","referenciaItem":"RX-100","descricaoItem":"QUEIJO MUSSARELA PECA 2,5KG","unidade":"UN",)"
                        R"("valorUnitario":"68.9","quantidade":"2","pesoBruto":"26","pesoLiquido":"26","prioridade":"1","validoAte":null,)"
                        R"("dataFabricacao":null,"produtoId":"PR7791"})");
    // The quantity and the weights are separate figures here: 10 is sent as quantidade while both
    // weights are 120.25.
    EXPECT_EQ(itens[1], R"({"sequencia":"2","referenciaItem":"RX-200","descricaoItem":"LINGUICA TOSCANA GRANEL","unidade":"KG",)"
                        R"("valorUnitario":"5.35","quantidade":"10","pesoBruto":"120.25","pesoLiquido":"120.25","prioridade":"2",)"
                        R"("validoAte":null,"dataFabricacao":null,"produtoId":"PR7792"})");
    // Every id that came back is stored on its own row, which is what lets the second send below
    // skip the posts.
    EXPECT_EQ(idsViagem(), QStringLiteral("7002|7003,7004|7005,7008|7006,7007,7009"));
    EXPECT_TRUE(memo().contains(u("Notas Fiscal Concluída")));
    EXPECT_TRUE(memo().contains(u("Nota Fiscal Documento: 5797 Série: 1 já está integrado com Ravex")));

    // A second send finds everything integrated and sends nothing new.
    const size_t antes = sim->log().size();
    // Cleared so that the "já está integrado" lines checked at the end belong to the second send.
    tela->memoRetorno->clear();
    tela->btn_EnviaClick();
    QStringList depois;
    // Reads only the requests added since the first send and strips the prefix, which gives them
    // the same form as the entries of caminhos().
    for (size_t i = antes; i < sim->log().size(); ++i)
        depois << QString::fromStdString(sim->log()[i].method + " " + sim->log()[i].path).remove(QStringLiteral("/api/"));
    // The trip is looked up once and the client's delivery once for each order, and no post
    // follows.
    EXPECT_EQ(depois, QStringList({"GET viagemFaturada/identificador/7795", "GET viagemFaturada/7002/entrega/pontoReferencia/P7003",
                                   "GET viagemFaturada/7002/entrega/pontoReferencia/P7003"}));
    EXPECT_TRUE(memo().contains(u("Viagem já está integrado com Ravex")));
    EXPECT_TRUE(memo().contains(u("Entrega do pedido: 7797 já está integrado com Ravex")));
}

// The scripted refusal answers one delivery post, the first. The trip was registered before it, so
// its id 7002 stays, while no delivery, invoice or item gets one.
TEST_F(TripProviderXTrip, RefusedDeliveryStopsTheTrip)
{
    sim->applyScript(R"({"next":[{"op":"entrega","reply":"reply","text":"{\"success\":false,\"message\":\"sem janela\"}"}]})");
    tela->btn_EnviaClick();
    // The next delivery is still looked up, and reported as integrated.
    QStringList esperado = envio().mid(0, 5);
    EXPECT_EQ(caminhos(), esperado);
    EXPECT_TRUE(memo().contains(u(R"({"success":false,"message":"sem janela"})")));
    EXPECT_EQ(idsViagem(), QStringLiteral("7002|-,-|-,-|-,-,-"));
}

// The cases run one after another on the same sent trip, so their order matters: the two failing
// answers must leave the ids in place for the next case, and the accepted one comes last because
// it clears them.
TEST_F(TripProviderXTrip, CancellationClearsEveryIdTheSendStored)
{
    tela->btn_EnviaClick();
    // Asserted rather than expected, since without stored ids the cancellations below would prove
    // nothing.
    ASSERT_EQ(idsViagem(), QStringLiteral("7002|7003,7004|7005,7008|7006,7007,7009"));
    struct Caso {
        const char* nome;
        const char* script;
        const char* linha;  // the red line shown (none: "")
        const char* ids;
    };
    // The first two cases fail in different ways, a normal reply with success false and a status
    // 500, and neither may clear an id. The empty script of the last one leaves the simulator to
    // its ordinary reply.
    const Caso casos[] = {
        {"refused", R"({"next":[{"op":"cancelarViagem","reply":"reply","text":"{\"success\":false,\"message\":\"em rota\"}"}]})",
         R"({"success":false,"message":"em rota"})", "7002|7003,7004|7005,7008|7006,7007,7009"},
        {"server error", R"({"next":[{"op":"cancelarViagem","reply":"status","status":500,"text":"{\"message\":\"falhou\"}"}]})", "",
         "7002|7003,7004|7005,7008|7006,7007,7009"},
        {"accepted", "{}", "", "-|-,-|-,-|-,-,-"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sim->applyScript(c.script);
        tela->memoRetorno->clear();
        // Given again in each round because each click asks the question anew.
        confirmarCancelamento();
        tela->btnCancelaClick();
        EXPECT_EQ(idsViagem(), u(c.ids));
        // The path still holds 7002 in the accepted case too, so the trip's id must be read before
        // the ids are cleared.
        EXPECT_EQ(sim->log().back().path, "/api/viagemFaturada/7002/cancelar");
        EXPECT_EQ(sim->log().back().body, R"({"motivoId":20020})");
        if (*c.linha) EXPECT_TRUE(memo().contains(u(c.linha))) << memo().join(QLatin1Char('\n')).toStdString();
    }
    // The memo is cleared at the start of each round, so this line can only come from the accepted
    // cancellation.
    EXPECT_TRUE(memo().contains(u("Viagem Faturada cancelada com sucesso")));
    EXPECT_TRUE(log().contains(u("Cancelamento Viagem Faturada Concluído INCLUSÃO | Integração Concluida | ")));
}

// Three separate reasons keep the manifest from having a billed trip. The returned invoice is 7797
// alone, one of the trip's two, so a single return is enough to hold back the whole trip.
TEST_F(TripProviderXTrip, ManifestWithoutBilledTripSendsNothing)
{
    struct Caso {
        const char* nome;
        const char* sql;
    };
    const Caso casos[] = {
        {"returned invoice", "INSERT INTO KALVO_MAT.NOTA_DEVOLUCAO (SEQUENCIAL_NOTA_DEVOLUCAO, NUMERO_NOTA, SEQUENCIAL_NOTA_SAIDA) VALUES (7796, 1, 7797)"},
        {"transshipment", "UPDATE KALVO_VEN.ROMANEIO SET TRANSBORDO_CARGA = 1 WHERE SEQUENCIAL_ROMANEIO = 7795"},
        {"situation c", "UPDATE KALVO_VEN.ROMANEIO SET SITUACAO = 'c' WHERE SEQUENCIAL_ROMANEIO = 7795"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Undoes the previous case before applying the next, so each one is tested alone.
        // Otherwise the transshipment case would also pass because of the return left by the case
        // before it.
        sql(QStringLiteral("DELETE FROM KALVO_MAT.NOTA_DEVOLUCAO WHERE SEQUENCIAL_NOTA_DEVOLUCAO = 7796"));
        sql(QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET TRANSBORDO_CARGA = 0, SITUACAO = 'A' WHERE SEQUENCIAL_ROMANEIO = 7795"));
        sql(QString::fromLatin1(c.sql));
        tela->memoRetorno->clear();
        tela->btn_EnviaClick();
        // The simulator's log is not emptied between the cases, so this covers the earlier rounds
        // as well as the current one.
        EXPECT_TRUE(caminhos().isEmpty()) << caminhos().join(QLatin1Char(',')).toStdString();
        EXPECT_TRUE(memo().contains(u("Atenção, o romaneio 7795 não possui viagem faturada a enviar (romaneio de transbordo, cancelado ou com "
                                      "nota devolvida), nada foi enviado.")));
    }
}

// ---- The fleet ----

class TripProviderXFleet : public TripProviderX {
protected:
    // Changes the vehicle and puts the rest back as it was. Setting the context replaces it whole,
    // so a new one holding only the vehicle would lose the client type and whatever else was set.
    void veiculo(double codigo)
    {
        RoutePlanningContext c = trip_monitoring::api::routePlanningContext();
        c.codigoVeiculo = codigo;
        trip_monitoring::api::setRoutePlanningContext(c);
    }
};

// The type goes first because the vehicle's body needs its new id, 7002. The carrier's look-up
// finds nothing, and the vehicle is still sent, with an empty transportadoraId.
TEST_F(TripProviderXFleet, VehicleOfAnUnknownCarrierIsRegisteredWithItsType)
{
    veiculo(7720);
    tela->btnEnviaCargaClick();
    EXPECT_EQ(caminhos(), QStringList({"POST tipoVeiculo", "GET transportadora/cnpj/47318625000240", "POST veiculo"}));
    // The type's tare is the largest of its vehicles; the vehicle's is its own, with a point.
    EXPECT_EQ(corpo("tipoVeiculo"), R"({"nome":"Rio Clarete Embutidos","peso":"48,5","cubagem":"14000","tara":"7020","descricao":"",)"
                                    R"("ehCavalo":false})");
    // The weight is written with a point here and with a comma in the type's body, 48.5 against
    // 48,5, though both carry the same figure.
    EXPECT_EQ(corpo("veiculo"), R"({"transportadoraId":"","tipoVeiculoId":"7002","frota":"F-021","placa":"RCX-4D21","peso":"48.5",)"
                                R"("cubagem":"14000","tara":"6850.5","eixos":"3","spot":false,"estrangeiro":false})");
    EXPECT_TRUE(memo().contains(u("Transportadora não localizada")));
    // Both new ids are stored, the type's on TIPO_FROTA and the vehicle's on EQUIPAMENTO.
    EXPECT_EQ(valor(QStringLiteral("SELECT T.ID_INTEGRACAO_RAVEX || '/' || E.ID_INTEGRACAO_RAVEX FROM KALVO_FRO.TIPO_FROTA T, KALVO_FRO.EQUIPAMENTO E"
                                   " WHERE T.CODIGO_TIPO = 71 AND E.CODIGO_EQUIPAMENTO = 7720")),
              QStringLiteral("7002/7003"));
    // The unknown carrier is no failure: no pending row.
    for (const QString& l : log()) EXPECT_FALSE(l.contains(u("Pendente"))) << l.toStdString();
}

// The type already has an id, so it is not posted, and the look-up is the only call of this click.
// The carrier's id C900 goes to owner 72, the number that also ends the log row.
TEST_F(TripProviderXFleet, KnownCarrierIsStoredOnTheOwner)
{
    sim->applyScript(R"({"carriers":[{"cnpj":"60746948000112","id":"C900"}]})");
    sql(QStringLiteral("UPDATE KALVO_FRO.TIPO_FROTA SET ID_INTEGRACAO_RAVEX = 'TF71' WHERE CODIGO_TIPO = 71"));
    veiculo(7721);
    tela->btnEnviaCargaClick();
    EXPECT_EQ(caminhos(), QStringList({"GET transportadora/cnpj/60746948000112"}));
    EXPECT_EQ(valor(QStringLiteral("SELECT ID_INTEGRACAO_RAVEX FROM KALVO_FRO.PROPRIETARIO WHERE CODIGO_PROPRIETARIO = 72")), QStringLiteral("C900"));
    EXPECT_TRUE(memo().contains(u("Atualização Transportadora enviado com sucesso...")));
    EXPECT_FALSE(memo().contains(u("Transportadora não localizada")));
    EXPECT_TRUE(log().contains(u("C900 INCLUSÃO | Integração Concluida | 72")));
}

// No carrier is given to the simulator, so vehicle 7721, the one used in the test before, gets as
// far as its own post. Its body shows 2 axles, where 7720 sends 3.
TEST_F(TripProviderXFleet, AxlesAndRefusals)
{
    sql(QStringLiteral("UPDATE KALVO_FRO.TIPO_FROTA SET ID_INTEGRACAO_RAVEX = 'TF71' WHERE CODIGO_TIPO = 71"));
    veiculo(7721);
    tela->btnEnviaCargaClick();
    EXPECT_NE(corpo("veiculo").find(R"("eixos":"2")"), std::string::npos) << corpo("veiculo");
    // A refused vehicle aborts with its pending row.
    sql(QStringLiteral("UPDATE KALVO_FRO.EQUIPAMENTO SET ID_INTEGRACAO_RAVEX = NULL"));
    // The ids were set to null just before, because the first click had registered the vehicle and
    // a registered one would not be posted again to meet this refusal.
    sim->applyScript(R"({"next":[{"op":"veiculo","reply":"reply","text":"{\"success\":false,\"message\":\"placa duplicada\"}"}]})");
    tela->memoRetorno->clear();
    tela->btnEnviaCargaClick();
    EXPECT_TRUE(memo().contains(u(R"(Atenção! Falha no Envio do Veículo - {"success":false,"message":"placa duplicada"}, verifique no console de integração)")));
    EXPECT_TRUE(log().contains(u("Envio de Veículo Pendente INCLUSÃO | Integração Concluida | 0")))
        << log().join(QLatin1Char('\n')).toStdString();
}

TEST_F(TripProviderXFleet, WithoutTheDrivingScreensVehicleNothingIsSent)
{
    // No veiculo() call comes before the click.
    tela->btnEnviaCargaClick();
    // Stricter than an empty caminhos(), which leaves out the token request: not even a token may
    // be asked for.
    EXPECT_TRUE(sim->log().empty());
    EXPECT_TRUE(memo().contains(u("Código do veículo do roteirizador não informado, nada foi enviado.")));
}

} // namespace
