// The services around the NF-e send of the Manager screen on the demo database, with scripted
// doubles of the card checkout, the trip monitoring and the traceability export registered by
// their global names: the order of the calls around a send, a resolve and a cancellation, the
// card payment checks, the trip sends and cancels, the carrier's e-mail, the bank-slip route,
// and the undo of a shipment's invoicing.
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include <map>
#include <string>
#include <vector>
#include "bank_slips/api/GeracaoBoletos.h"
#include "bank_slips/U_MapeamentoDadosPlugBoleto.h"
#include "engine/registry.h"
#include "erpdb/routines_after_invoicing.h"
#include "erpdb/routines_bank_slips.h"
#include "fiscal_documents/U_eDoc.h"
#include "frame/GlobalRegistry.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_KALVO.h"
#include "platform/core/Files.h"
#include "platform/core/Formats.h"
#include "integrations/api/Integracoes.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/report/Report.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "trip_monitoring/api/MonitoramentoViagem.h"
#include "tests/support/Text.h"

namespace {

namespace api_int = integrations::api;
namespace api_trip = trip_monitoring::api;
namespace ai = erpdb::after_invoicing;
using plat::ui::MsgType;
using plat::ui::Result;
using U_eDoc::TF_eDoc;

using kalvotest::texto;

// What the doubles were asked, merged in time with the supplier-payment stand-in's calls.
struct Linha {
    std::vector<std::string> chamadas;
    // Counts how many entries of the process-wide list behind ai::chamadas() were already copied
    // into chamadas. A test starts a fresh stretch by assigning Linha{{}, ai::chamadas().size()}:
    // the own list is empty and the database calls made so far count as seen, so they do not show
    // up again.
    size_t vistas = 0;
    // Copies the database calls recorded since the last visit and advances vistas past them. With
    // 3 calls in the list and vistas at 1, entries 1 and 2 are appended and vistas ends at 3. If
    // the list has not grown, nothing happens.
    void trazerBanco()
    {
        const auto banco = ai::chamadas();
        for (; vistas < banco.size(); ++vistas) chamadas.push_back(banco[vistas]);
    }
    // The database calls are brought in before the new entry, which is what keeps the merged list
    // in time order: a routine that ran before this service call lands ahead of it, although
    // nobody reported it at that moment.
    void add(const std::string& c)
    {
        trazerBanco();
        chamadas.push_back(c);
    }
    // Brings in the database calls made after the last double reported, which no add() would pick
    // up. Tests compare this result and not the field, which may lag behind.
    std::vector<std::string> todas()
    {
        trazerBanco();
        return chamadas;
    }
};

// Card checkout double. The factory in registrarCheckout hands out copies: each copy has its own
// respostas, but the linha pointer still leads to the fixture's one list, so calls from different
// instances end up in the same sequence.
struct Checkout : api_int::ITCieloCheckout {
    Linha* linha;
    std::map<std::string, QString> respostas;   // order -> answer ("OK" when absent)
    // Looks the answer up by order number. An order that was not scripted is answered OK, so a
    // test names just the orders that should fail. Both the consultation and the capture use it,
    // and neither writes the second, by-reference argument.
    QString responder(const QString& pedido)
    {
        auto it = respostas.find(pedido.toStdString());
        return it == respostas.end() ? QStringLiteral("OK") : it->second;
    }
    QString ConsultarPagamentoCheckoutOrderNumber(const QString& pedido, QString&) override
    {
        linha->add("consultar(" + pedido.toStdString() + ")");
        return responder(pedido);
    }
    QString CapturarTransacao(const QString& pedido, QString&) override
    {
        linha->add("capturar(" + pedido.toStdString() + ")");
        return responder(pedido);
    }
};

// Double of the trip provider's screen. It records vSequencialRomaneio at the moment of the click,
// so the entry shows the shipment the caller had set on the screen before pressing the button.
// With aceita at its default the screen reports the trip as accepted.
struct TelaViagem : api_trip::ITF_IntegracaoMonitoramentoViagens {
    Linha* linha;
    bool aceita = true;
    void FormShow() override {}
    void btn_EnviaClick() override { linha->add("telaViagem(" + std::to_string(int(vSequencialRomaneio)) + ")"); }
    bool vViagemFaturada() const override { return aceita; }
    QString memoRetorno() const override { return QStringLiteral("Viagem registrada no provedor"); }
};

// Base of the fixtures here. It owns the doubles and the merged call list, and offers helpers that
// put the manager screen on one note, fill the id lists the queries read, and read results back
// from the database. Nearly all helpers use tela_, so a test has to call tela() before selecting
// notes, switching tabs or reading the log.
class PosFaturamento : public edoctest::EDocTest {
protected:
    // The recorded database calls and the scripted failures live outside the fixture. They are
    // emptied here because tests compare the whole list exactly, and a call left by an earlier
    // test would break them.
    PosFaturamento()
    {
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET UTILIZA_NFE = 1 WHERE CODIGO_EMPRESA = 1");
        ai::limpaChamadas();
        ai::limpaFalhas();
    }
    // The registry is global and the registered lambdas capture this fixture or a test's locals,
    // so an entry left behind would be called with dangling references by the next test. Names a
    // test did not register, or has removed itself, are removed here all the same. The scripted
    // failures, including the one of the bank number, are switched off for the same reason.
    ~PosFaturamento() override
    {
        for (const char* n : {api_int::ITCieloCheckout::kNome, api_int::kIntegrarSafeTrace, api_trip::kEnviarViagemMonitoramento,
                              api_trip::kCancelarViagemMonitoramento, api_trip::ITF_IntegracaoMonitoramentoViagens::kNome,
                              api_int::ITReclassificacao::kNome, bank_slips::kRegistrarBoletosPlugBoleto,
                              bank_slips::kImprimirBoletosPlugBoleto})
            GlobalRegistry::remove(QString::fromLatin1(n));
        ai::limpaFalhas();
        erpdb::bank_slips::falhaGeraNossoNumero(false);
    }

    // Creates the screen at the first call and keeps it, so later calls in the same test only move
    // it to another note, and the progress log keeps its earlier lines. The query is closed before
    // the id changes and opened again, and the document parameters are set once it stands on the
    // new note.
    TF_eDoc& tela(int id)
    {
        if (!tela_) tela_ = dynamic_cast<TF_eDoc*>(cria(1));
        tela_->Q_NFe->close();
        tela_->Q_NFe->param(QStringLiteral("id_nota_fiscal")).setAsInteger(id);
        tela_->Q_NFe->open();
        tela_->setarParametrosEDoc(plat::Variant::null());
        return *tela_;
    }
    // Makes the shipment tab visible and then active. Being on this tab changes what a run does:
    // the services around a send are expected when it is active, and the slip data then covers the
    // listed shipments. Needs the screen from tela().
    void naAbaRomaneio()
    {
        tela_->PageControl1->setTabVisible(tela_->TabSheetRomaneio, true);
        tela_->PageControl1->setActivePage(tela_->TabSheetRomaneio);
    }
    // Replaces the list of numbers stored under one key of CLAUSULA_IN, the table through which
    // queries receive their id lists. The tests put note ids under key 1 and shipments under key
    // 14. Deleting first keeps the previous list from mixing in, and an empty vector leaves the
    // key without rows, which is how a test says that nothing is listed.
    void chave(int chave, const std::vector<int>& valores)
    {
        host->execute("DELETE FROM KALVO.CLAUSULA_IN WHERE CHAVE = :c", {chave});
        for (int v : valores) host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (:c, :v)", {chave, v});
    }
    // Stores the notes under key 1 and reopens the selection query so that it reads them. The
    // returned reference is the screen's own dataset: a later call changes what an earlier
    // reference shows.
    plat::db::DataSet& selecionar(const std::vector<int>& ids)
    {
        chave(1, ids);
        tela_->Q_NFeSelecionada->close();
        tela_->Q_NFeSelecionada->open();
        return *tela_->Q_NFeSelecionada;
    }
    // Reads the situation from the database and not from the screen's datasets, which may still
    // hold the value from before the run.
    std::string situacao(int id)
    {
        return host->scalar("SELECT SITUACAO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {id}).asText();
    }
    QStringList log() const { return tela_->RichProgresso->lines(); }
    std::string logTexto() const { return log().join(QStringLiteral("\n")).toStdString(); }
    // Puts an authorized document for the note into the simulated Manager. The access key is read
    // from the note's own row, so both sides agree on it, and the note must therefore exist with
    // its key before this call. The situation text is the caller's choice, while the status code
    // 100 and the authorization date are fixed.
    void documento(int id, const std::string& situacaoManager)
    {
        edocsim::Document d;
        d.key = host->scalar("SELECT CHAVE_ACESSO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id", {id}).asText();
        d.numero = std::to_string(id);
        d.serie = "1";
        d.situacao = situacaoManager;
        d.cstat = "100";
        d.protocolo = "150260000999" + std::to_string(id);
        d.dtAutorizacao = "17/12/2026 10:00:00";
        sim.putDocument(d);
    }

    // The fixture keeps a model and the factory copies it each time a client is asked for. Answers
    // written through the returned pointer thus reach the clients created afterwards, but not one
    // that already exists. The pointer stays valid until the next call of this method or the end
    // of the test.
    Checkout* registrarCheckout()
    {
        auto* modelo = new Checkout;   // kept by the factory for the test's answers
        modelo->linha = &linha;
        checkout_.reset(modelo);
        GlobalRegistry::add(QString::fromLatin1(api_int::ITCieloCheckout::kNome),
                            api_int::ITCieloCheckout::Fabrica([this](QObject*) {
                                auto c = std::make_unique<Checkout>(*checkout_);
                                return std::unique_ptr<api_int::ITCieloCheckout>(std::move(c));
                            }));
        return modelo;
    }
    // Registers the trip send, the trip cancel, the provider's screen and the traceability export
    // together. A positive codigo makes the send answer as received, zero makes it answer with the
    // invalid route message. Calling it again with another code replaces the earlier answer, which
    // the refused-trip check relies on.
    void registrarViagem(int codigo = 7)
    {
        GlobalRegistry::add(QString::fromLatin1(api_trip::kEnviarViagemMonitoramento),
                            api_trip::TEnviarViagemMonitoramento([this, codigo](QString&, QString&, int& c, QString& m, bool gravar,
                                                                               double romaneio, double) {
                                linha.add("enviarViagem(" + std::to_string(int(romaneio)) + (gravar ? ",gravar)" : ")"));
                                c = codigo;
                                m = codigo > 0 ? QStringLiteral("7 - Viagem recebida") : QStringLiteral("0 - Rota inválida");
                            }));
        // The cancel double records the protocol first and the shipment second, so
        // "cancelarViagem(9,4102)" means protocol 9 of shipment 4102. It answers with code 1
        // whatever codigo was given to the send.
        GlobalRegistry::add(QString::fromLatin1(api_trip::kCancelarViagemMonitoramento),
                            api_trip::TCancelarViagemMonitoramento([this](int protocolo, const QString& romaneio, const QString&,
                                                                          QString& m, bool, int& c, QString&, double) {
                                linha.add("cancelarViagem(" + std::to_string(protocolo) + "," + romaneio.toStdString() + ")");
                                c = 1;
                                m = QStringLiteral("1 - Cancelada");
                            }));
        // A new screen double is built for each request. It gets the address of the fixture's call
        // list, which stays the same when a test resets the list by assignment.
        GlobalRegistry::add(QString::fromLatin1(api_trip::ITF_IntegracaoMonitoramentoViagens::kNome),
                            api_trip::ITF_IntegracaoMonitoramentoViagens::Fabrica([this](QObject*) {
                                auto t = std::make_unique<TelaViagem>();
                                t->linha = &linha;
                                return std::unique_ptr<api_trip::ITF_IntegracaoMonitoramentoViagens>(std::move(t));
                            }));
        GlobalRegistry::add(QString::fromLatin1(api_int::kIntegrarSafeTrace),
                            api_int::TIntegrarSafeTrace([this](QString&, bool, double romaneio, double) {
                                linha.add("safeTrace(" + std::to_string(int(romaneio)) + ")");
                            }));
    }

    // The invoice 4601 (its text builds) as the typing note of the card shipment 4101, whose
    // customer's credit the supplier-payment service analyses; its carrier is monitored.
    void notaDaRemessa()
    {
        // The note goes back to situation D so that it can be sent. Note, order and customer carry
        // the same number 4601, so that number in the expected calls may stand for any of the
        // three, whereas 4101 is the shipment.
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 4601");
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 4101, SEQUENCIAL_PEDIDO = 4601, SITUACAO = 'I',"
                      " SEQUENCIAL_TRANSPORTADORA = 2001 WHERE ID_NOTA_FISCAL = 4601");
        // Collection kind 9008 is what makes this a card sale, and so brings the capture into the
        // sequence. The credit analysis type belongs to the other path, the supplier-payment
        // calls.
        host->execute("UPDATE KALVO_VEN.PEDIDO SET ID_ESPECIE_COBRANCA = 9008, ID_TIPO_ANALISE_CREDITO = 1 WHERE SEQUENCIAL_PEDIDO = 4601");
        host->execute("INSERT INTO KALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL, FORMA_ANALISE_CREDITO, ATIVO_SAFE_TRACE)"
                      " VALUES (4601, 'Frigorífico Cliente Supplier Ltda', 2, 1)");
        host->execute("UPDATE KALVO_VEN.TRANSPORTADORA SET UTILIZA_SISTEMA_MONITORAMENTO = 1 WHERE SEQUENCIAL_TRANSPORTADORA = 2001");
        // Trip monitoring is switched on twice, at the carrier above and at the company here. The
        // screen's own flags are not covered by these rows: the test sets them on the form itself.
        host->execute("UPDATE KALVO_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 1, LAYOUT_INTEGRACAO = 'T' WHERE CODIGO_EMPRESA = 1");
    }

    TF_eDoc* tela_ = nullptr;
    // The doubles hold this member's address. Resetting it by assigning a new Linha keeps them
    // connected, so they need not be registered again between two stretches of a test.
    Linha linha;
    // The model the checkout factory copies from. It is empty until registrarCheckout runs.
    std::unique_ptr<Checkout> checkout_;
};

// ---- the order of the calls ----

TEST_F(PosFaturamento, SendResolveAndCancelCallTheServicesInTheirOrder)
{
    // The supplier-payment calls come from the database routines and the others from the doubles,
    // so this sequence can be checked only through the merged list. The rows must be in place
    // before the screen is opened on the note.
    notaDaRemessa();
    registrarCheckout();
    registrarViagem();
    TF_eDoc& t = tela(4601);
    naAbaRomaneio();
    t.utilizaSistemaMonitoramento = true;
    t.utilizaIntegracaoSafeTrace = true;
    // The shipments the trip and traceability services go through are read from key 14, so it has
    // to be filled before the send starts.
    chave(14, {4101});
    t.enviarNFeFacade(selecionar({4601}));
    ASSERT_EQ(situacao(4601), "A") << logTexto();
    // The pre-authorization comes first, since its failure must be able to hold the send back.
    // Billing, slips and capture follow for the note, and then the shipment's trip send,
    // traceability export and provider screen. An exact comparison also catches a call made twice.
    EXPECT_EQ(linha.todas(), (std::vector<std::string>{"REVALIDARPREAUTORIZACAO(4601)", "ENVIARFATURAMENTO(4601)",
                                                       "SOLICITARBOLETOS(4601)", "capturar(4601)", "enviarViagem(4101,gravar)",
                                                       "safeTrace(4101)", "telaViagem(4101)"}))
        << logTexto();
    EXPECT_TRUE(log().contains(texto("Supplier Pay - Pré-Autorizações - Ok")));
    EXPECT_TRUE(log().contains(texto("Integração Vendas Cartão - Transação OK")));
    EXPECT_TRUE(log().contains(texto("Envio da Integração Concluída!")));

    // The resolve retries the billing, the slips and the capture.
    linha = Linha{{}, ai::chamadas().size()};
    // Puts the note back to P while the simulator holds it as authorized, the state in which a
    // resolve finds a result to take over. The pre-authorization and the three shipment services
    // must not appear in this second stretch.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'P' WHERE ID_NOTA_FISCAL = 4601");
    documento(4601, "AUTORIZADA");
    t.resolverNFeFacade(selecionar({4601}));
    EXPECT_EQ(linha.todas(),
              (std::vector<std::string>{"ENVIARFATURAMENTO(4601)", "SOLICITARBOLETOS(4601)", "capturar(4601)"}))
        << logTexto();

    // A cancelled note of an order with a supplier transaction is cancelled there once.
    linha = Linha{{}, ai::chamadas().size()};
    // Cancelling at the supplier needs both a cancellation date on the note and a transaction code
    // on its order. The two calls that follow are expected to leave one entry, so repeating the
    // cancellation is harmless.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET DATA_CANCELAMENTO = SYSDATE WHERE ID_NOTA_FISCAL = 4601");
    host->execute("UPDATE KALVO_VEN.PEDIDO SET SUPPLIER_CODIGO_TRANSACAO = 'SP-77' WHERE SEQUENCIAL_PEDIDO = 4601");
    t.cancelarFaturamentoSupplierPay(4601);
    t.cancelarFaturamentoSupplierPay(4601);
    EXPECT_EQ(linha.todas(), (std::vector<std::string>{"CANCELARFATURAMENTO(4601)"}));
    EXPECT_TRUE(log().contains(texto("Supplier Pay - Cancelamento Ok")));
}

TEST_F(PosFaturamento, PreAuthorizationErrorLeavesTheNotesUnsent)
{
    notaDaRemessa();
    TF_eDoc& t = tela(4601);
    naAbaRomaneio();
    // The failure is scripted for the exact call text with its number. Another routine, or the
    // same one for another note, would still succeed.
    ai::falha("REVALIDARPREAUTORIZACAO(4601)", "Pré-autorização vencida no Supplier Pay");
    t.enviarNFeFacade(selecionar({4601}));
    EXPECT_EQ(situacao(4601), "D");
    // Counts the simulator's requests to the send address, each match adding 1. Situation D alone
    // would not prove that the note stayed here, as a request could have gone out and been
    // rejected.
    int envios = 0;
    for (const edocsim::LoggedRequest& r : sim.log()) envios += r.path == "/ManagerAPIWeb/nfe/envia";
    EXPECT_EQ(envios, 0);
    EXPECT_TRUE(logTexto().find("Pré-autorização vencida no Supplier Pay") != std::string::npos) << logTexto();
    // Billing and slips are missing from the list too: the failed check ends the whole sequence
    // and not just the transmission.
    EXPECT_EQ(ai::chamadas(), (std::vector<std::string>{"REVALIDARPREAUTORIZACAO(4601)"}));
}

TEST_F(PosFaturamento, OutsideTheShipmentTabWithoutCardOrSupplierCustomersNoServiceRuns)
{
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 4601");
    // The checkout is registered although no call is expected. An unwanted capture would then show
    // up in the list instead of passing unnoticed for lack of a service.
    registrarCheckout();
    TF_eDoc& t = tela(4601);
    t.enviarNFeFacade(selecionar({4601}));
    ASSERT_EQ(situacao(4601), "A") << logTexto();
    EXPECT_TRUE(linha.todas().empty());
    for (const QString& l : log()) EXPECT_FALSE(l.contains(QLatin1String("Supplier Pay")) || l.contains(texto("Cartão"))) << l.toStdString();
}

// ---- card payments ----

TEST_F(PosFaturamento, CardPaymentChecks)
{
    // 155: a card sale of the shipment without a payment row.
    host->execute("INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, SEQUENCIAL_ROMANEIO, ID_ESPECIE_COBRANCA) "
                  "VALUES (8155, 8155, 4101, 9008)");
    // Note 155, its outgoing note 6255 and order 8155 are tied together by the rows below. No
    // payment row is added, and the query is expected to treat that like an expired
    // pre-authorization, as it does for 152.
    host->execute("INSERT INTO KALVO_NFE.NOTA_FISCAL (ID_NOTA_FISCAL, CODIGO_EMPRESA, NOTA_FISCAL, SERIE, ESPECIE, SITUACAO, "
                  "VALOR_TOTAL, DATA_CRIACAO) VALUES (155, 1, 3155, '1', 'NFE', 'A', 100, SYSDATE)");
    host->execute("INSERT INTO KALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SITUACAO, ID_NOTA_FISCAL, "
                  "SEQUENCIAL_ROMANEIO, SEQUENCIAL_PEDIDO) VALUES (6255, 1, 3155, 'A', 155, 4101, 8155)");
    registrarCheckout();
    TF_eDoc& t = tela(151);
    // The five sales are handed over through key 1 alone, because the consultation takes no
    // dataset as argument.
    chave(1, {151, 152, 153, 154, 155});
    t.consultarPagamentosCartao();
    // A null linha marks the sale that passes: its situation stays A and no error text is looked
    // for.
    struct Caso {
        int nota;
        const char* situacao;
        const char* linha;
    };
    // Each failing sale ends in P for a reason of its own. For 154 the note's 2.210,00 is above
    // the 2.000,00 pre-authorized, so the amount is refused although a pre-authorization exists.
    const Caso casos[] = {
        {151, "A", nullptr},
        {152, "P", "A Pré Autorização do Cartão de Crédito do Pedido 8152 expirou!"},
        {153, "P", "A Pré Autorização do Cartão de Crédito do Pedido 8153 está com status (Negado)"},
        {154, "P", "O Valor da Nota Fiscal (2.210,00) ultrapassa o valor Pré Autorizado no Cartão de Crédito (2.000,00)"},
        {155, "P", "A Pré Autorização do Cartão de Crédito do Pedido 8155 expirou!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nota);
        EXPECT_EQ(situacao(c.nota), c.situacao);
        if (c.linha) {
            EXPECT_TRUE(log().contains(texto(c.linha))) << logTexto();
        }
    }
    EXPECT_EQ(log().filter(texto("Consultando Pagamento ...NFE ")).size(), 5) << logTexto();
    // Nine lines are five progress lines, one for each sale, plus four errors for 152 to 155. The
    // total makes sure that the valid sale 151 brings no further message.
    EXPECT_EQ(log().size(), 9) << "the valid sale writes its progress line only: " << logTexto();

    // Without the checkout client every sale is set back to processing with the red line.
    host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL BETWEEN 151 AND 155");
    // With the service gone the capture cannot tell which sales are good, so 151 is set back to P
    // as well. The notes were returned to A just before, otherwise the four already in P would
    // prove nothing. The log is cleared so that the count of five covers this run alone.
    GlobalRegistry::remove(QString::fromLatin1(api_int::ITCieloCheckout::kNome));
    t.RichProgresso->clear();
    t.capturarVendasCartao();
    for (int n = 151; n <= 155; ++n) EXPECT_EQ(situacao(n), "P") << n;
    EXPECT_EQ(log().filter(GlobalRegistry::unavailableText(QStringLiteral("TCieloCheckout"))).size(), 5) << logTexto();
}

// ---- trip monitoring ----

TEST_F(PosFaturamento, TripSendsAndCancels)
{
    registrarViagem();
    // Shipments of the card sales (4101, all notes authorized) and of the carrier (4102): the
    // carrier of both is monitored.
    host->execute("UPDATE KALVO_VEN.TRANSPORTADORA SET UTILIZA_SISTEMA_MONITORAMENTO = 1");
    host->execute("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'P' WHERE SEQUENCIAL_ROMANEIO IN (4101, 4102)");
    TF_eDoc& t = tela(151);
    // preparo holds SQL statements separated by semicolons, run after the common reset. envio and
    // cancelamento are the calls expected from a send and from a cancel made one after the other
    // on that state.
    struct Caso {
        const char* nome;
        const char* preparo;
        std::vector<std::string> envio, cancelamento;
    };
    const Caso casos[] = {
        {"both sent", "", {"enviarViagem(4101,gravar)", "enviarViagem(4102,gravar)"}, {}},
        {"a note in G skips the send", "UPDATE KALVO_MAT.NOTA_SAIDA SET SITUACAO = 'G' WHERE SEQUENCIAL_NOTA_SAIDA = 6251",
         {"enviarViagem(4102,gravar)"}, {}},
        {"a note without situation counts as G", "UPDATE KALVO_MAT.NOTA_SAIDA SET SITUACAO = NULL WHERE SEQUENCIAL_NOTA_SAIDA = 6251",
         {"enviarViagem(4102,gravar)"}, {}},
        {"sent trips are cancelled", "UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A', PROTOCOLO_ENVIO_MONI = SEQUENCIAL_ROMANEIO",
         {}, {"cancelarViagem(4101,4101)", "cancelarViagem(4102,4102)"}},
        {"a note in I skips the cancel",
         "UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'M', PROTOCOLO_ENVIO_MONI = 9;"
         "UPDATE KALVO_MAT.NOTA_SAIDA SET SITUACAO = 'I' WHERE SEQUENCIAL_NOTA_SAIDA = 6251",
         {}, {"cancelarViagem(9,4102)"}},
        {"a note in G skips the cancel",
         "UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A', PROTOCOLO_ENVIO_MONI = 9;"
         "UPDATE KALVO_MAT.NOTA_SAIDA SET SITUACAO = 'G' WHERE SEQUENCIAL_NOTA_SAIDA = 6251",
         {}, {"cancelarViagem(9,4102)"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Changes made by one case would reach the next, so the situations and statuses are put
        // back first. The protocol number is not reset, which is why each case that expects a
        // cancel writes its own.
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET SITUACAO = 'A' WHERE SEQUENCIAL_ROMANEIO IN (4101, 4102)");
        host->execute("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'P' WHERE SEQUENCIAL_ROMANEIO IN (4101, 4102)");
        for (const QString& s : QString::fromUtf8(c.preparo).split(u';', Qt::SkipEmptyParts)) host->execute(s.toStdString());
        // Note 151 belongs to shipment 4101 and note 201 to 4102. One note of each is enough to
        // bring both shipments into the run.
        selecionar({151, 201});
        // The list is restarted before each half, so a cancel is not compared with the entries
        // left by the send before it.
        linha = Linha{{}, ai::chamadas().size()};
        t.enviarXMLViagemMonitoramento();
        EXPECT_EQ(linha.todas(), c.envio);
        linha = Linha{{}, ai::chamadas().size()};
        t.cancelarXMLViagemMonitoramento();
        EXPECT_EQ(linha.todas(), c.cancelamento);
    }

    // A refused trip and a missing service: red lines, the next shipment still goes.
    host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET SITUACAO = 'A' WHERE SEQUENCIAL_ROMANEIO IN (4101, 4102)");
    host->execute("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'P' WHERE SEQUENCIAL_ROMANEIO IN (4101, 4102)");
    // Code 0 makes the send be refused. Two error lines, one for each shipment, show that the
    // first refusal does not stop the loop.
    registrarViagem(0);
    t.RichProgresso->clear();
    t.enviarXMLViagemMonitoramento();
    EXPECT_EQ(log().filter(texto("Erro: 0 - Rota inválida")).size(), 2) << logTexto();
    // A missing service must behave like a refused one: a line naming the shipment and the reason,
    // and no exception reaching the caller. The line for 4102 proves that the loop went on after
    // 4101.
    GlobalRegistry::remove(QString::fromLatin1(api_trip::kEnviarViagemMonitoramento));
    t.RichProgresso->clear();
    t.enviarXMLViagemMonitoramento();
    EXPECT_EQ(log().filter(texto("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: ")).size(), 2) << logTexto();
    EXPECT_TRUE(log().contains(texto("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: 4102. Erro: ")
                               + GlobalRegistry::unavailableText(QStringLiteral("enviarViagemMonitoramento"))))
        << logTexto();
}

TEST_F(PosFaturamento, TripProviderScreenPerShipment)
{
    registrarViagem();
    // Layout A is set here, while the send test uses T. The shipments are taken from key 14, so
    // this test needs no selection of notes.
    host->execute("UPDATE KALVO_VEN.PARAMETROS SET UTILIZA_MONITORAMENTO_VIAGEM = 1, LAYOUT_INTEGRACAO = 'A' WHERE CODIGO_EMPRESA = 1");
    host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET SITUACAO = 'A' WHERE SEQUENCIAL_ROMANEIO IN (4001, 4101, 4102)");
    TF_eDoc& t = tela(151);
    struct Caso {
        const char* nome;
        std::vector<int> romaneios;
        const char* status4001;
        std::vector<std::string> esperado;
    };
    // Status X on 4001 skips that shipment and the loop goes on to 4101 and 4102. Status 0 is
    // handled like P, so 4001 is sent again. An empty key 14 opens no screen.
    const Caso casos[] = {
        {"key 14 empty: nothing to send", {}, "P", {}},
        {"a text status no longer ends the loop", {4001, 4101, 4102}, "X", {"telaViagem(4101)", "telaViagem(4102)"}},
        {"status 0 reads as pending", {4001, 4102}, "0", {"telaViagem(4001)", "telaViagem(4102)"}},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        host->execute("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'P' WHERE SEQUENCIAL_ROMANEIO IN (4101, 4102)");
        // Shipment 4001 gets its status in each case, even where it is not listed, so the value
        // left by the previous case cannot count. The other two are put back to P above.
        host->execute("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = :s WHERE SEQUENCIAL_ROMANEIO = 4001", {std::string(c.status4001)});
        chave(14, c.romaneios);
        linha = Linha{{}, ai::chamadas().size()};
        t.integrarMonitoramentoViagem();
        EXPECT_EQ(linha.todas(), c.esperado) << logTexto();
    }
    // Without the provider's screen each listed shipment gets its own failure line, two for 4101
    // and 4102, and the run returns normally.
    GlobalRegistry::remove(QString::fromLatin1(api_trip::ITF_IntegracaoMonitoramentoViagens::kNome));
    t.RichProgresso->clear();
    chave(14, {4101, 4102});
    t.integrarMonitoramentoViagem();
    EXPECT_EQ(log().filter(texto("Falha ao enviar o integração da Viagem Monitoramento do Romaneio: ")).size(), 2) << logTexto();
}

// ---- the carrier's e-mail ----

TEST_F(PosFaturamento, CarrierEmailInGroupsOfTenToEachAddress)
{
    // 201 to 223 makes 23 notes, which splits into groups of 10, 10 and 3. The last group being
    // short is what tests the end of the grouping.
    std::vector<int> notas;
    for (int id = 201; id <= 223; ++id) notas.push_back(id);
    TF_eDoc& t = tela(201);
    // The row count is used below as the highest id in use, so that the query returns the new
    // notifications only. This holds while the ids already there run from 1 without gaps.
    const long long antes = host->scalar("SELECT COUNT(*) FROM KALVO.NOTIFICACAO").asInteger();
    t.EnviarEmailTransportadora(selecionar(notas));
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT DESTINATARIO, ASSUNTO, MENSAGEM, REMETENTE, TABELA, CHAVE, TIPO FROM KALVO.NOTIFICACAO"),
                  QStringLiteral(" WHERE ID_NOTIFICACAO > :antes ORDER BY ID_NOTIFICACAO")});
    q.param(QStringLiteral("antes")).setAsInteger(int(antes));
    q.open();
    std::vector<std::pair<std::string, QString>> linhas;
    for (q.first(); !q.eof(); q.next()) {
        EXPECT_EQ(q.field(QStringLiteral("ASSUNTO")).asString(), texto("Romaneio 4102 - placa QAB1C23"));
        EXPECT_EQ(q.field(QStringLiteral("REMETENTE")).asString(), texto("faturamento@rioclarete.com.br"));
        EXPECT_EQ(q.field(QStringLiteral("TABELA")).asString(), texto("KALVO_NFE.NOTA_FISCAL"));
        // Each row carries the id of the last note of the whole selection, 223, including the rows
        // whose message lists the first ten notes.
        EXPECT_EQ(q.field(QStringLiteral("CHAVE")).asString(), texto("223"));
        linhas.emplace_back(q.field(QStringLiteral("DESTINATARIO")).asString().toStdString(), q.field(QStringLiteral("MENSAGEM")).asString());
    }
    // Three groups times two addresses gives six rows. The assertion stops the test here when the
    // count is wrong, as the checks below index the vector directly.
    ASSERT_EQ(linhas.size(), 6u) << logTexto();
    const int notasPorEmail[] = {10, 10, 3};
    // The rows come group by group with both addresses side by side: group g is at 2g and 2g + 1,
    // so the last group is at 4 and 5. Both addresses must get the same text.
    for (int g = 0; g < 3; ++g) {
        SCOPED_TRACE(g);
        EXPECT_EQ(linhas[2 * g].first, "expedicao@pantaneiro.com.br");
        EXPECT_EQ(linhas[2 * g + 1].first, "frota@pantaneiro.com.br");
        EXPECT_EQ(linhas[2 * g].second, linhas[2 * g + 1].second);
        const QString& m = linhas[2 * g].second;
        EXPECT_EQ(m.count(QStringLiteral("     Nota: ")), notasPorEmail[g]);
        // The first two messages end by announcing a continuation. The third, with the remaining
        // three notes, must not.
        EXPECT_EQ(m.endsWith(QStringLiteral("CONTINUE...")), g < 2) << m.toStdString();
        EXPECT_TRUE(m.startsWith(texto("Rodoviário Pantaneiro Ltda, seguem as notas do romaneio 4102 de "))) << m.toStdString();
    }
    EXPECT_TRUE(linhas[0].second.contains(texto("     Nota: 3201\r\n     Data: ")));
    EXPECT_TRUE(linhas[4].second.contains(texto("     Valor Total: R$ 1.220,00\r\n\r\n"))) << linhas[4].second.toStdString();
    // One log line is written for each group and not for each address: three lines for six stored
    // rows.
    EXPECT_EQ(log().filter(texto("E-mail do Romaneio (4102) enviado para Transportadora (2002).")).size(), 3) << logTexto();
    EXPECT_EQ(log().last(), texto("Envio de email para Transportadora finalizado."));
}

// ---- bank slips ----

// The bank-slip screen as the run sees it, recording what it was asked.
class TelaBoletosFalsa : public plat::ui::Form, public bank_slips::IGeracaoBoletos {
public:
    // Static because the screen is created by the registered factory and the test never holds the
    // instance. It outlives each test, so it is cleared by the fixture and before each case.
    static inline std::vector<std::string> pedidos;
    TelaBoletosFalsa() : plat::ui::Form(nullptr, QStringLiteral("F_eDocImpressaoBoleto")) {}
    void setEnviaBoletoApenasSeNaoExistir(int v) override { pedidos.push_back("apenasSeNaoExistir=" + std::to_string(v)); }
    // Reads key 9 during the call, since the run empties that key when it ends and the test could
    // not see the notes afterwards. The numbers are sorted and joined with commas, giving
    // "9001,9003", so the text does not depend on the order in which they were stored.
    bool GerenciarGeracaoBoleto(bank_slips::TOperacaoBoleto op, bool enviar, bool somenteLinha) override
    {
        std::string notas;
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 9 ORDER BY NUMERO")});
        q.open();
        for (q.first(); !q.eof(); q.next()) notas += (notas.empty() ? "" : ",") + std::to_string(q.field(0).asInteger());
        pedidos.push_back("gerar(" + std::to_string(int(op)) + "," + std::to_string(enviar) + "," + std::to_string(somenteLinha)
                          + ",empresa=" + std::to_string(int(Empresa)) + ",devolucao=" + std::to_string(NotaDevolucao)
                          + ",notas=" + notas + ")");
        return true;
    }
    // Records the request and answers that nothing was printed.
    bool ImprimeBoletoGerado(double titulo, bool ver) override
    {
        pedidos.push_back("imprime(" + std::to_string(int(titulo)) + "," + std::to_string(ver) + ")");
        return false;
    }
    // The interface demands a dataset and a report as well. This double has no dataset and returns
    // null, and its report is an empty member that lives as long as the screen.
    plat::db::DataSet* Q_Duplicata() override { return nullptr; }
    plat::report::Report& ppRpDuplicata() override { return duplicata; }
    plat::report::Report duplicata;
};

class BoletosPosFaturamento : public PosFaturamento {
protected:
    BoletosPosFaturamento()
    {
        // The request list is static and may still hold entries of the previous test.
        TelaBoletosFalsa::pedidos.clear();
        // Registering under the same name returns the factory that was there. It is kept so that
        // the destructor can put the installation's own screen back, which BoletosPelaTelaManager
        // needs.
        anterior_ = ScreenRegistry::add(QStringLiteral("F_eDocImpressaoBoleto"), [] { return new TelaBoletosFalsa; });
        // The slip demo's outgoing notes as the NF-e 4601, 4603 and 4604.
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = 4601 WHERE SEQUENCIAL_NOTA_SAIDA = 9001");
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = 4603 WHERE SEQUENCIAL_NOTA_SAIDA = 9002");
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = 4604 WHERE SEQUENCIAL_NOTA_SAIDA = 9003");
        // Any other outgoing note that pointed to the same invoices is detached, so each of the
        // three invoices leads to one known outgoing note and the expected lists stay exact.
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = NULL WHERE ID_NOTA_FISCAL IN (4601, 4603, 4604)"
                      " AND SEQUENCIAL_NOTA_SAIDA NOT IN (9001, 9002, 9003)");
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN (4601, 4603, 4604)");
        // Approves every pair of collection kind and account found among the titles, so that a
        // missing approval does not hold a slip back. The id is built from the pair: kind 9002
        // with account 9005 would give 90029005, so two pairs do not collide as long as account
        // numbers stay below 10000.
        host->execute("INSERT INTO KALVO_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, "
                      "DATA_HOMOLOGACAO, HOMOLOGADO) SELECT ID_ESPECIE_COBRANCA * 10000 + SEQUENCIAL_CONTA_CORRENTE, ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, "
                      "SYSDATE, 1 FROM (SELECT DISTINCT ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE FROM KALVO_FIN.TITULO_RECEBER "
                      "WHERE SEQUENCIAL_CONTA_CORRENTE IS NOT NULL AND ID_ESPECIE_COBRANCA IS NOT NULL)");
        host->execute("INSERT INTO KALVO_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, "
                      "DATA_HOMOLOGACAO, HOMOLOGADO) VALUES (9200, 9002, 9002, SYSDATE, 1)");
    }
    // Runs before the base destructor, so the real screen is registered again while the fixture is
    // still whole.
    ~BoletosPosFaturamento() override { ScreenRegistry::add(QStringLiteral("F_eDocImpressaoBoleto"), anterior_); }
    ScreenRegistry::Factory anterior_;
};

TEST_F(BoletosPosFaturamento, RemittanceTypeOfTheFirstSlipsAccount)
{
    struct Caso {
        const char* nome;
        int nfe;
        const char* preparo;
        const char* tipo;
    };
    // The preparations are not undone and add up, so the order of the cases counts. The
    // registration id lands on account 9002, which the next case does not read because it goes
    // back to invoice 4601. SM is the answer both for an account without a type and for an invoice
    // without an open title.
    const Caso casos[] = {
        {"the Bradesco account", 4601, "", "SM"},
        {"the Banco do Brasil account", 4603, "", "PM"},
        {"an account without type", 4604, "", "SM"},
        {"a registration id wins over the type", 4603, "UPDATE KALVO_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = 'pb-1' WHERE SEQUENCIAL_CONTA_CORRENTE = 9002", "PG"},
        {"no open title", 4601, "UPDATE KALVO_FIN.TITULO_RECEBER SET DATA_BAIXA = SYSDATE WHERE SEQUENCIAL_TITULO_RECEBER IN (9101, 9105, 9107)", "SM"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        if (*c.preparo) host->execute(c.preparo);
        // The screen is moved to the invoice after the preparation, so its query is opened on the
        // changed rows.
        TF_eDoc& t = tela(c.nfe);
        EXPECT_EQ(t.obterTipoRemessa().toStdString(), c.tipo);
    }
}

TEST_F(BoletosPosFaturamento, GenerationThroughTheSlipScreen)
{
    TF_eDoc& t = tela(4601);
    struct Caso {
        const char* nome;
        const char* preparo;
        std::vector<int> selecao;
        std::vector<std::string> esperado;
    };
    // The first number in "gerar(" is the operation: a send arrives as 0, and a return note whose
    // company has its slips enabled turns it into 2, the preview. That change applies to the whole
    // selection, so 9001 is previewed together with the return note 9003. Without the company's
    // setting the return note is dropped and 9001 is sent alone.
    const Caso casos[] = {
        {"two invoices", "", {4601, 4604},
         {"apenasSeNaoExistir=1", "gerar(0,1,0,empresa=1,devolucao=0,notas=9001,9003)"}},
        {"only duplicatas: no slip screen",
         "UPDATE KALVO_FIN.ESPECIE_COBRANCA SET TIPO = 'CA' WHERE ID_ESPECIE_COBRANCA = 9009;"
         "UPDATE KALVO_MAT.NOTA_SAIDA SET ID_ESPECIE_COBRANCA = 9009 WHERE SEQUENCIAL_NOTA_SAIDA IN (9001, 9003)",
         {4601, 4604}, {}},
        {"a return note is left out by default", "UPDATE KALVO_NFE.NOTA_FISCAL SET ORIGEM = 'DE' WHERE ID_NOTA_FISCAL = 4604",
         {4601, 4604}, {"apenasSeNaoExistir=1", "gerar(0,1,0,empresa=1,devolucao=0,notas=9001)"}},
        {"a return note with its company's slips is previewed",
         "UPDATE KALVO_NFE.NOTA_FISCAL SET ORIGEM = 'DE' WHERE ID_NOTA_FISCAL = 4604;"
         "UPDATE KALVO_MAT.PARAMETRO_MATERIAIS SET DEVOLUCAO_ENTRADA_BOLETO = 1 WHERE CODIGO_EMPRESA = 1",
         {4601, 4604}, {"apenasSeNaoExistir=1", "gerar(2,1,0,empresa=1,devolucao=1,notas=9001,9003)"}},
    };
    // Kind 9009 starts as CO, the type that goes through the slip screen. One case turns it into
    // CA and puts both notes on it, and then the screen must not be asked at all.
    host->execute("INSERT INTO KALVO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO) VALUES (9009, 'DUPLICATA', 'CO')");
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Undoes what a case may have changed in the notes, the kind, the origin and the company
        // setting, so each case starts from the same state whatever ran before it.
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_ESPECIE_COBRANCA = NULL WHERE SEQUENCIAL_NOTA_SAIDA IN (9001, 9003)");
        host->execute("UPDATE KALVO_FIN.ESPECIE_COBRANCA SET TIPO = 'CO' WHERE ID_ESPECIE_COBRANCA = 9009");
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET ORIGEM = NULL WHERE ID_NOTA_FISCAL = 4604");
        host->execute("UPDATE KALVO_MAT.PARAMETRO_MATERIAIS SET DEVOLUCAO_ENTRADA_BOLETO = 0");
        for (const QString& s : QString::fromUtf8(c.preparo).split(u';', Qt::SkipEmptyParts)) host->execute(s.toStdString());
        TelaBoletosFalsa::pedidos.clear();
        t.RichProgresso->clear();
        t.gerarEnviarBoletos(selecionar(c.selecao), bank_slips::TOperacaoBoleto::opEnviar);
        EXPECT_EQ(TelaBoletosFalsa::pedidos, c.esperado) << logTexto();
        // The closing message must appear exactly when the screen was called. A run without slips
        // ends without claiming that any were generated.
        EXPECT_EQ(log().contains(texto("Geração dos Boletos Concluída...")), !c.esperado.empty()) << logTexto();
        if (!c.esperado.empty()) {
            // The id lists under keys 7 and 9 are working data of the run. Left behind, they would
            // add their notes to the next one.
            EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE IN (7, 9)").asInteger(), 0);
        }
    }
}

// On the shipment tab the slip data covers every note of the listed shipments, but the slip
// screen still receives the selection's notes only.
TEST_F(BoletosPosFaturamento, OnTheShipmentTabTheSlipScreenGetsTheSelectionsNotes)
{
    // Both outgoing notes are put on shipment 4102, but just 4601 is selected. Note 9003 is thus
    // part of the slip data and must still be absent from the list given to the screen.
    host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 4102 WHERE SEQUENCIAL_NOTA_SAIDA IN (9001, 9003)");
    TF_eDoc& t = tela(4601);
    chave(14, {4102});
    // The shipment query reads key 14 when it opens, so it is reopened after the key is written
    // and before the tab is made active.
    t.Q_Romaneio->close();
    t.Q_Romaneio->open();
    naAbaRomaneio();
    t.gerarEnviarBoletos(selecionar({4601}), bank_slips::TOperacaoBoleto::opEnviar);
    EXPECT_EQ(TelaBoletosFalsa::pedidos,
              (std::vector<std::string>{"apenasSeNaoExistir=1", "gerar(0,1,0,empresa=1,devolucao=0,notas=9001)"}))
        << logTexto();
}

TEST_F(BoletosPosFaturamento, RegistrationRenumbersEveryTitleAndLogsAFailedBankNumber)
{
    std::vector<std::string> registrados;
    // The double stores each row as title number, slash and bank number, in the order the client
    // receives them. It captures the local vector by reference, which holds because the fixture's
    // destructor removes the entry before another test can call it.
    GlobalRegistry::add(QString::fromLatin1(bank_slips::kRegistrarBoletosPlugBoleto),
                        bank_slips::TRegistrarBoletosPlugBoleto([&](QObject*, plat::db::DataSet& boletos, plat::db::DataSet&, QObject*) {
                            for (boletos.first(); !boletos.eof(); boletos.next())
                                registrados.push_back(boletos.field(QStringLiteral("SEQUENCIAL_TITULO_RECEBER")).asString().toStdString()
                                                      + "/" + boletos.field(QStringLiteral("NUMERO_TITULO_BANCO")).asString().toStdString());
                        }));
    GlobalRegistry::remove(QString::fromLatin1(bank_slips::kImprimirBoletosPlugBoleto));
    // The titles start with a lone dot and with an existing 777. Both kinds must be renumbered, so
    // an old number does not spare a title.
    host->execute("UPDATE KALVO_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = '.' WHERE SEQUENCIAL_TITULO_RECEBER = 9101");
    host->execute("UPDATE KALVO_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = '777' WHERE SEQUENCIAL_TITULO_RECEBER IN (9105, 9107)");
    // The registration id on the account is what leads the run to the registration service instead
    // of the slip screen, the same rule that gives type PG in the remittance test.
    host->execute("UPDATE KALVO_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = 'pb-1' WHERE SEQUENCIAL_CONTA_CORRENTE = 9001");
    erpdb::bank_slips::limpaChamadasGeraNossoNumero();
    TF_eDoc& t = tela(4601);
    t.processarBoletosFaturamento(selecionar({4601}));
    // One call for each title of the invoice, in ascending order, and no second call for any of
    // them.
    EXPECT_EQ(erpdb::bank_slips::chamadasGeraNossoNumero(), (std::vector<double>{9101, 9105, 9107}));
    ASSERT_EQ(registrados.size(), 3u) << logTexto();
    for (const std::string& r : registrados) EXPECT_EQ(r.find("/."), std::string::npos) << r;
    // "9105/" is five characters long, so substr(5) leaves the bank number. The size was asserted
    // above, which makes the index valid.
    EXPECT_NE(registrados[1].substr(5), "777") << "the title got a new bank number";
    EXPECT_TRUE(log().contains(texto("Incluindo Boletos no PlugBoleto. Por Favor, Aguarde...")));
    // The print service was removed on purpose. Its absence is reported in the log, after the
    // registration has already been done.
    EXPECT_TRUE(log().contains(GlobalRegistry::unavailableText(QStringLiteral("imprimirBoletosPlugBoleto")))) << logTexto();
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE IN (9, 10, 12, 13)").asInteger(), 0);

    // A failed bank number is logged in red; the slips are still registered.
    host->execute("UPDATE KALVO_FIN.TITULO_RECEBER SET NUMERO_TITULO_BANCO = NULL WHERE SEQUENCIAL_TITULO_RECEBER = 9101");
    // Makes the numbering fail for all three titles. The switch is global and is turned off again
    // by the base fixture's destructor.
    erpdb::bank_slips::falhaGeraNossoNumero(true);
    registrados.clear();
    t.RichProgresso->clear();
    t.processarBoletosFaturamento(selecionar({4601}));
    // Three failures and three registered titles: a title without a new number is still handed
    // over, and the failure is only reported.
    EXPECT_EQ(log().filter(texto("Falha ao gerar o Nosso Número do título ")).size(), 3) << logTexto();
    EXPECT_EQ(registrados.size(), 3u);
}

// The note is authorized before its slips are registered: a registration or print that fails
// (here the installation's service without its settings) is told in red and the run ends normally.
TEST_F(BoletosPosFaturamento, AFailingRegistrationServiceIsLoggedAndEndsTheRunNormally)
{
    // This test needs the service the installation registers itself and puts no double in its
    // place. The assertion tells a missing registration apart from a service that fails when it is
    // called.
    ASSERT_NE(GlobalRegistry::callable<bank_slips::TRegistrarBoletosPlugBoleto>(
                  QString::fromLatin1(bank_slips::kRegistrarBoletosPlugBoleto)), nullptr)
        << "the installation registers its slip registration service";
    host->execute("UPDATE KALVO_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = 'pb-1' WHERE SEQUENCIAL_CONTA_CORRENTE = 9001");
    host->execute("UPDATE KALVO_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'PB1' WHERE SEQUENCIAL_TITULO_RECEBER = 9105");
    // Both ways of giving the setting, directly and through a file, are removed from the process
    // environment. With either one present the service might get past the check this test is
    // about.
    qunsetenv("KALVO_BOLETO_REGISTRO_TOKEN_SH");
    qunsetenv("KALVO_BOLETO_REGISTRO_TOKEN_SH_FILE");
    TF_eDoc& t = tela(4601);
    EXPECT_NO_THROW(t.processarBoletosFaturamento(selecionar({4601})));
    // Two lines name the missing setting, as registration and printing fail separately. The first
    // failure does not keep the second step from being tried.
    EXPECT_EQ(log().filter(texto("KALVO_BOLETO_REGISTRO_TOKEN_SH")).size(), 2) << logTexto();
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE IN (9, 10, 12, 13)").asInteger(), 0);
}

// The slip data handed to the registration client carries every column its slip map reads,
// but for the payer's number and phones and the title's kind and fine code and date, which the
// managers' slip data has not: those members go with their defaults.
TEST_F(BoletosPosFaturamento, RegistrationDataHasEveryColumnOfTheSlipMap)
{
    // The map is a global filled elsewhere, and the double below dereferences it. Without this
    // check a missing map would crash the test instead of failing it.
    ASSERT_NE(U_MapeamentoDadosPlugBoleto::MapaBoletos, nullptr);
    const QStringList semColuna = {QStringLiteral("ENDERECO_NUMERO_PLUGBOLETO"), QStringLiteral("SacadoTelefone"),
                                   QStringLiteral("SacadoCelular"), QStringLiteral("TituloDocEspecie"),
                                   QStringLiteral("TituloCodigoMulta"), QStringLiteral("TituloDataMulta")};
    QStringList faltando;
    int titulos = 0;
    GlobalRegistry::add(QString::fromLatin1(bank_slips::kRegistrarBoletosPlugBoleto),
                        bank_slips::TRegistrarBoletosPlugBoleto([&](QObject*, plat::db::DataSet& boletos, plat::db::DataSet&, QObject*) {
                            // The row count proves that the double really ran. If it were never
                            // called, the list of missing columns would be empty and the test
                            // would pass without having checked anything.
                            titulos = boletos.recordCount();
                            const auto& mapa = *U_MapeamentoDadosPlugBoleto::MapaBoletos;
                            // Walks the whole map and collects the missing columns instead of
                            // failing at the first, so a single run names them all. Entries
                            // without a column name have nothing to look up and are skipped.
                            for (int i = 0; i < mapa.Count(); ++i) {
                                const QString coluna = mapa.Objects(i)->NomeColunaDataSet();
                                if (!coluna.isEmpty() && !semColuna.contains(coluna) && !boletos.findField(coluna)) faltando << coluna;
                            }
                            // These columns are not taken from the map and are checked by name, so
                            // removing one from the slip data fails here as well.
                            for (const char* c : {"conta_homologada", "DESCONTO_ABATIMENTO", "VALOR_MULTA", "DIAS_PROTESTO",
                                                  "SEQ_CONTA_CORRENTE_DEFAULT", "ID_INTEGRACAO_PLUGBOLETO"})
                                if (!boletos.findField(QString::fromLatin1(c))) faltando << QString::fromLatin1(c);
                        }));
    host->execute("UPDATE KALVO_FIN.CONTA_CORRENTE SET ID_CONTA_PLUGBOLETO = 'pb-1' WHERE SEQUENCIAL_CONTA_CORRENTE = 9001");
    TF_eDoc& t = tela(4601);
    t.processarBoletosFaturamento(selecionar({4601}));
    EXPECT_EQ(titulos, 3) << logTexto();
    EXPECT_TRUE(faltando.isEmpty()) << faltando.join(QStringLiteral(", ")).toStdString();
}

// The financial documents of the NF-e: the shipment's distribution and its orders represented by
// their own customer under a commission type of composition R.
TEST_F(BoletosPosFaturamento, FinancialDocumentsCarryTheShipmentsDistributionAndOwnRepresentedOrders)
{
    host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET SEQUENCIAL_ROMANEIO = 4102 WHERE SEQUENCIAL_NOTA_SAIDA = 9001");
    host->execute("UPDATE KALVO_VEN.ROMANEIO SET DISTRIBUIR = 'C' WHERE SEQUENCIAL_ROMANEIO = 4102");
    // An order counts when its representative is linked to the order's own customer and has a
    // commission type of composition R. Of the three created below, 71 meets both conditions, 72
    // has the right customer but composition V, and 73 has composition R but belongs to customer
    // 1003.
    host->execute("INSERT INTO KALVO_FIN.TIPO_COMISSAO (TIPO_COMISSAO, DESCRICAO, COMPOSICAO) VALUES (5, 'Marchante', 'R')");
    host->execute("INSERT INTO KALVO_FIN.TIPO_COMISSAO (TIPO_COMISSAO, DESCRICAO, COMPOSICAO) VALUES (6, 'Venda', 'V')");
    host->execute("INSERT INTO KALVO_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, NOME, CODIGO_CLIENTE, TIPO_COMISSAO) VALUES (71, 'Própria', 1002, 5)");
    host->execute("INSERT INTO KALVO_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, NOME, CODIGO_CLIENTE, TIPO_COMISSAO) VALUES (72, 'Venda', 1002, 6)");
    host->execute("INSERT INTO KALVO_FIN.REPRESENTANTE (CODIGO_REPRESENTANTE, NOME, CODIGO_CLIENTE, TIPO_COMISSAO) VALUES (73, 'Outro', 1003, 5)");
    struct Caso {
        const char* nome;
        int representante8201, representante8202;
        int marchant;
    };
    const Caso casos[] = {
        {"the customer's own representative under composition R", 71, 72, 1},
        {"both orders so", 71, 71, 2},
        {"another customer's representative", 73, 72, 0},
    };
    // The financial documents query takes its invoices from key 7.
    chave(7, {4601});
    TF_eDoc& t = tela(4601);
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Both orders are given to customer 1002 and differ only in the representative. With 71
        // and 72 one order counts, with 71 twice both do, and with 73 and 72 neither.
        host->execute("UPDATE KALVO_VEN.PEDIDO SET CODIGO_CLIENTE = 1002, CODIGO_REPRESENTANTE = :r WHERE SEQUENCIAL_PEDIDO = 8201",
                      {c.representante8201});
        host->execute("UPDATE KALVO_VEN.PEDIDO SET CODIGO_CLIENTE = 1002, CODIGO_REPRESENTANTE = :r WHERE SEQUENCIAL_PEDIDO = 8202",
                      {c.representante8202});
        t.Q_Documentos_Financeiros->close();
        t.Q_Documentos_Financeiros->open();
        // The two orders of the shipment must not multiply the invoice's row: they are counted in
        // MARCHANT, while the document stays a single record.
        ASSERT_EQ(t.Q_Documentos_Financeiros->recordCount(), 1);
        EXPECT_EQ(t.Q_Documentos_Financeiros->field(QStringLiteral("distribuir")).asString(), QStringLiteral("C"));
        EXPECT_EQ(t.Q_Documentos_Financeiros->field(QStringLiteral("MARCHANT")).asInteger(), c.marchant);
        EXPECT_EQ(t.Q_Documentos_Financeiros->field(QStringLiteral("sequencial_romaneio")).asInteger(), 4102);
    }
}

// ---- undo of the invoicing ----

class DesfazerFaturamento : public PosFaturamento {
protected:
    // Brings the screen to shipment 4001 with the shipment tab as the only visible one. The key is
    // written before the shipment query is opened, and the invoice query is closed, so the undo
    // has just the shipment list to work on. Marks are not set here: each test calls marcar()
    // afterwards.
    TF_eDoc& romaneio()
    {
        TF_eDoc& t = tela(101);
        chave(14, {4001});
        t.Q_Romaneio->close();
        t.Q_Romaneio->open();
        t.Q_NFe->close();
        for (plat::ui::TabSheet* aba : t.PageControl1->sheets()) t.PageControl1->setTabVisible(aba, aba == t.TabSheetRomaneio);
        t.PageControl1->setTabVisible(t.TabSheetRomaneio, true);
        t.PageControl1->setActivePage(t.TabSheetRomaneio);
        return t;
    }
    // Marks the shipment list's rows of these notes only.
    void marcar(TF_eDoc& t, std::initializer_list<int> ids)
    {
        // Writes SEL on every row, 1 for the given notes and 0 for the rest, so marks from an
        // earlier call disappear and an empty list unmarks everything. The cursor is put back on
        // the first row at the end.
        plat::db::DataSet& r = *t.Q_Romaneio;
        for (r.first(); !r.eof(); r.next()) {
            const int id = r.field(QStringLiteral("ID_NOTA_FISCAL")).asInteger();
            r.edit();
            r.field(QStringLiteral("SEL")).setAsInteger(std::find(ids.begin(), ids.end(), id) != ids.end() ? 1 : 0);
            r.post();
        }
        r.first();
    }
    // Puts the control rows into one string of "id:units " pairs ordered by id, with a blank after
    // each pair. Comparing it with "1:7880 2:4880 " shows changed units as well as a row added or
    // deleted.
    std::string controles()
    {
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT ID_CONTROLE_ICMSST_RETIDO, UNIDADES_DISPONIVEIS FROM KALVO_VEN.CONTROLE_ICMSST_RETIDO"),
                      QStringLiteral(" ORDER BY ID_CONTROLE_ICMSST_RETIDO")});
        q.open();
        std::string s;
        for (q.first(); !q.eof(); q.next())
            s += q.field(0).asString().toStdString() + ":" + plat::floatToStr(q.field(1).asFloat()).toStdString() + " ";
        return s;
    }
};

TEST_F(DesfazerFaturamento, UndoGivesBackTheRetainedUnitsOfTheTypingNote)
{
    TF_eDoc& t = romaneio();
    marcar(t, {101});
    // The dialogs are scripted before the click, because the click asks them while it runs and
    // waits for the answers.
    dialogs->expect(MsgType::Confirmation, texto("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"), Result::Yes);
    dialogs->expect(MsgType::Information, texto("Processamento Concluído!"));
    t.btnDesfazerClick();
    EXPECT_EQ(ai::chamadas(), (std::vector<std::string>{"DESFAZER_FATURAMENTO(4001|5101)"}));
    // Before the undo the rows are "1:7880 2:4880 ". Row 1, of the note being undone, is gone, and
    // row 2 rises from 4880 to 8880.
    EXPECT_EQ(controles(), "2:8880 ") << "the other note's row gets what is left of the incoming item";
    EXPECT_TRUE(TF_eDoc::habilitacaoPedida(t.btnEnvia)) << "the buttons are asked on again";
}

TEST_F(DesfazerFaturamento, RefusalsAndTheRedeliveryQuestion)
{
    TF_eDoc& t = romaneio();
    // The processing note 3102 may not be undone.
    marcar(t, {101, 102});
    // One marked note that is not in typing refuses the whole selection, even though 101 alone
    // could be undone. The refusal comes before the confirmation question, so none is scripted.
    dialogs->expect(MsgType::Warning, texto("Somente é permitido Desfazer o faturamento de notas fiscais em digitaçao!"));
    EXPECT_THROW(t.btnDesfazerClick(), plat::SilentAbort);
    // No note marked.
    marcar(t, {});
    dialogs->expect(MsgType::Warning, texto("Selecione uma nota para prosseguir!"));
    EXPECT_THROW(t.btnDesfazerClick(), plat::SilentAbort);
    // The shipment's re-delivery order is not marked: the question, answered No.
    marcar(t, {101});
    host->execute("INSERT INTO KALVO_VEN.CONTROLE_PEDIDO_ENTREGAS (ID_CONTROLE_PEDIDO_ENTREGA, SEQUENCIAL_PEDIDO, SEQUENCIAL_ROMANEIO, SITUACAO) "
                  "VALUES (2, 5101, 4000, 'F')");
    // The re-delivery row was inserted after the list had been opened, so the list is read again.
    // The marks are then set anew on the fresh rows.
    t.Q_Romaneio->close();
    t.Q_Romaneio->open();
    marcar(t, {101});
    dialogs->expect(MsgType::Confirmation, texto("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"), Result::Yes);
    dialogs->expect(MsgType::Confirmation, texto("Atenção! Este Romaneio possui pedidos de Reentrega que não foram selecionados."),
                    Result::No);
    EXPECT_THROW(t.btnDesfazerClick(), plat::SilentAbort);
    // Checked once at the end for all three refusals: none of them reached the package or touched
    // the control rows.
    EXPECT_TRUE(ai::chamadas().empty());
    EXPECT_EQ(controles(), "1:7880 2:4880 ");
}

TEST_F(DesfazerFaturamento, AFailureAfterTheRestorationLeavesTheControlRowsUntouched)
{
    // The trigger is registered once for the process and outlives this test, so its switch must be
    // static: a local variable would be gone when a later deletion fires it. With the switch off
    // the trigger does nothing.
    static bool falhar = false;
    static std::once_flag uma;
    // Keeps the trigger from being added a second time if the test is run repeatedly in one
    // process.
    std::call_once(uma, [] {
        engine::Registry::instance().addRowTrigger("TESTE_FALHA_CONTROLE", "KALVO_VEN.CONTROLE_ICMSST_RETIDO", {engine::RowChange::Delete},
                                                   [](engine::RoutineContext&, const engine::RowEvent&) {
                                                       if (falhar) engine::raiseApplicationError(20999, "Exclusão recusada");
                                                   });
    });
    falhar = true;
    // Turns the failure off on every way out of the test, including an early return or an
    // exception. Otherwise later undos in the same process would fail on their deletions.
    struct Volta { ~Volta() { falhar = false; } } volta;
    TF_eDoc& t = romaneio();
    marcar(t, {101});
    dialogs->expect(MsgType::Confirmation, texto("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"), Result::Yes);
    // The undo deletes the control row of the undone note, and that is where the trigger raises.
    // The units given back just before must be reversed too, which the unchanged rows below
    // confirm.
    EXPECT_THROW(t.btnDesfazerClick(), std::exception);
    EXPECT_EQ(controles(), "1:7880 2:4880 ");
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.LOG_KALVO WHERE ACTION = 'DESFAZER_FATURAMENTO'").asInteger(), 0)
        << "the package's work is rolled back with the rest";
}

TEST_F(DesfazerFaturamento, WebhookWithdrawalOnlyForReclassifiedShipments)
{
    struct Webhook : api_int::ITReclassificacao {
        // Points to the test's own vector because each request gets a new client, and a list
        // inside the client would vanish with it.
        std::vector<std::string>* chamadas;
        QString resposta;
        QString Post_Reclassificacao(const QString& id, const QString& op, const QString& tipo, QString&) override
        {
            chamadas->push_back((id + "|" + op + "|" + tipo).toStdString());
            return resposta;
        }
    };
    std::vector<std::string> chamadas;
    QString resposta = QStringLiteral("OK");
    // The factory copies the answer when a client is created. Changing the local variable later in
    // the test therefore affects the next request without registering anything again.
    GlobalRegistry::add(QString::fromLatin1(api_int::ITReclassificacao::kNome),
                        api_int::ITReclassificacao::Fabrica([&](QObject*) {
                            auto w = std::make_unique<Webhook>();
                            w->chamadas = &chamadas;
                            w->resposta = resposta;
                            return std::unique_ptr<api_int::ITReclassificacao>(std::move(w));
                        }));
    TF_eDoc& t = romaneio();
    // Without reclassified items nothing is posted (the card shipment 4101); the demo shipment
    // 4001's order left products under another code.
    t.enviarReclassificacaoWebhook(QStringLiteral("4101"), QStringLiteral("D"));
    EXPECT_TRUE(chamadas.empty());
    EXPECT_FALSE(TF_eDoc::romaneioPossuiReclassificacao(4101));
    EXPECT_TRUE(TF_eDoc::romaneioPossuiReclassificacao(4001));
    t.enviarReclassificacaoWebhook(QStringLiteral("4001"), QStringLiteral("D"));
    // Reclassified items alone are not enough: until the resource is configured nothing is posted,
    // and no error is raised either.
    EXPECT_TRUE(chamadas.empty()) << "without the webhook resource";
    // The resource's address is configuration only: the double answers, nothing is fetched.
    host->execute("INSERT INTO KALVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL) VALUES (77, 'CorvantaWebhooks', 'http://127.0.0.1:9/')");
    // The resource row points to the integration row by its id 77, and the pair makes up the
    // configuration the post looks for.
    host->execute("INSERT INTO KALVO_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO) VALUES (77, 77, 'Reclassificacao')");
    t.enviarReclassificacaoWebhook(QStringLiteral("4001"), QStringLiteral("D"));
    EXPECT_EQ(chamadas, (std::vector<std::string>{"4001|D|FAT"}));

    // A refused withdrawal stops the undo before the package: nothing undone.
    resposta = texto("Reclassificação não encontrada");
    // The refusal comes after the user has confirmed but before the package is called. Only the
    // confirmation is scripted, since the closing message must not appear.
    marcar(t, {101});
    dialogs->expect(MsgType::Confirmation, texto("Deseja desfazer o faturamento da(s) nota(s) selecionada(s)?"), Result::Yes);
    // Written as a try block to compare the message text, which EXPECT_THROW would not show.
    // ADD_FAILURE covers the case in which the click returns without an error.
    try {
        t.btnDesfazerClick();
        ADD_FAILURE() << "no error";
    } catch (const std::exception& e) {
        EXPECT_EQ(plat::ui::errorText(e), texto("Erro ao comunicar com o WebHooks \rReclassificação não encontrada"));
    }
    EXPECT_TRUE(ai::chamadas().empty());
    EXPECT_EQ(controles(), "1:7880 2:4880 ");
}

} // namespace

namespace {

// ---- the slip run started from the manager screen ----

// The real bank-slip screen, run by the manager screen's generation: the screen publishes itself
// to the run, whose progress lines land in the manager's log.
class BoletosPelaTelaManager : public PosFaturamento {
protected:
    BoletosPelaTelaManager()
    {
        // The temporary directory is redirected for the length of the test, so the files written
        // there go away with pasta. The old value is kept for the destructor.
        antigo_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", pasta.path().toUtf8());
        // Replaces the opening of files by a list entry, so that no viewer starts. The lambda uses
        // this fixture, which is why the destructor has to take it out again.
        plat::files::setLauncher([this](const QString& programa, const QStringList& args) {
            lancados.append(programa + u' ' + args.join(u' '));
            return true;
        });
        host->execute("UPDATE KALVO_FIN.CONTA_CORRENTE SET FLAG_MENSAGEM = 0 WHERE SEQUENCIAL_CONTA_CORRENTE = 9003");
        // Invoice 4603 is first detached from whatever note holds it and then given to 9002. In
        // the opposite order the first statement would undo the second.
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = NULL WHERE ID_NOTA_FISCAL = 4603");
        host->execute("UPDATE KALVO_MAT.NOTA_SAIDA SET ID_NOTA_FISCAL = 4603 WHERE SEQUENCIAL_NOTA_SAIDA = 9002");
        host->execute("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL = 4603");
        host->execute("UPDATE KALVO_FIN.CONTA_CORRENTE SET TIPO_REMESSA = 'SM' WHERE SEQUENCIAL_CONTA_CORRENTE = 9002");
        host->execute("INSERT INTO KALVO_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, "
                      "DATA_HOMOLOGACAO, HOMOLOGADO) VALUES (9200, 9002, 9002, SYSDATE, 1)");
        host->execute("INSERT INTO KALVO_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE, "
                      "DATA_HOMOLOGACAO, HOMOLOGADO) VALUES (9201, 9006, 9006, SYSDATE, 1)");
    }
    ~BoletosPelaTelaManager() override
    {
        plat::files::setLauncher({});
        // A null value means that the variable did not exist and is removed again, while an empty
        // but existing one is set back as it was. The directory itself is deleted later, when the
        // member is destroyed.
        if (antigo_.isNull()) qunsetenv("TMPDIR");
        else qputenv("TMPDIR", antigo_);
    }
    QTemporaryDir pasta;
    QStringList lancados;
    QByteArray antigo_;
};

TEST_F(BoletosPelaTelaManager, SlipRunWritesIntoTheManagerLogAndStoresTheSlips)
{
    TF_eDoc& t = tela(4603);
    // Creating the manager screen already makes its slip screen the one the run reports to.
    // Without this link the progress lines checked below would not reach the manager's log.
    ASSERT_EQ(U_ControleTipoDocumento::telaManagerBoletos(), &t.telaBoletos());
    // The private customer's titles: no sender of the notification process, so the e-mail fails
    // and the run says so in the manager's log; the slips are stored and the merged file opens.
    host->execute("UPDATE KALVO.PROCESSO_NOTIFICACAO SET REMETENTE_DEFAULT = NULL WHERE ID_PROCESSO_NOTIFICACAO = 1");
    t.gerarEnviarBoletos(selecionar({4603}), bank_slips::TOperacaoBoleto::opEnviar);
    EXPECT_TRUE(log().contains(texto("Iniciando geração e envio dos Boletos..."))) << logTexto();
    EXPECT_TRUE(log().filter(texto("É necessário informar o email do remetente(Processo Notificação 1) para a NFe ")).size() == 1)
        << logTexto();
    ASSERT_FALSE(log().isEmpty());
    // The last line reports the failed sending, yet the slips of titles 9102 and 9106 are stored:
    // an e-mail error does not discard what was generated.
    EXPECT_EQ(log().last(), texto("Falha no Envio dos Boletos!")) << logTexto();
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER IN (9102, 9106)").asInteger(),
              2);
    // Two slips lead to one opened file, the merged one. The assertion on the size protects the
    // index used next.
    ASSERT_EQ(lancados.size(), 1) << lancados.join(u'\n').toStdString();
    EXPECT_TRUE(lancados[0].endsWith(QLatin1String("Merge.pdf"))) << lancados[0].toStdString();
    // The id lists are emptied even when the run ends in a failure message.
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE IN (7, 9)").asInteger(), 0);
    EXPECT_EQ(ScreenRegistry::contains(QStringLiteral("F_eDocImpressaoBoleto")), true);
}

} // namespace
