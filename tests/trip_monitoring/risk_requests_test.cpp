// The risk-management requests of layout "A" through the trip-monitoring screen against the
// service's simulator over TLS: the SMP built from manifest 7840 (vehicles, tracker, driver,
// points and loads), the key and status the replies leave, the query's statuses, the cancel, a
// bad token, a hung or failing service; one log row per exchange with its own envelopes, the
// token masked.
#include <gtest/gtest.h>
#include <QRegularExpression>
#include "platform/net/SoapDocument.h"
#include "tests/trip_monitoring/Golden.h"
#include "tests/trip_monitoring/Viagem.h"
#include "tools/kalvo-sim-soap-smp/SmpSimulator.h"
#include "tests/support/Text.h"

namespace {

namespace tm = U_IntegracaoMonitoramentoViagens;
namespace doc = plat::net::soap::doc;
using viagemtest::kAgora;

using kalvotest::u;

// Runs the screen on manifest 7840 against a local simulator. The clock and the default timeout
// are shared by the whole process, so the fixture keeps the old values and puts them back; a test
// that left them changed would affect the ones after it.
class RiskRequests : public librarytest::LibraryTest {
protected:
    // The simulator is started before its address is read into the environment, and the screen is
    // opened last, when address, certificate, password, clock and timeout are all in place.
    RiskRequests() : LibraryTest(true)
    {
        sync();
        const kalvotest::TestTls& tls = kalvotest::testTls();
        smpsim::Options o;
        o.certFile = tls.certFile;
        o.keyFile = tls.keyFile;
        sim = std::make_unique<smpsim::SmpSimulator>(o);
        sim->start();
        env.set("KALVO_CA_FILE", tls.caFile);
        env.set("KALVO_SMP_URL", sim->address());
        sql(QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_API SET SENHA = 'conta-smp-teste' WHERE ID_INTEGRACAO_API = 40"));
        relogio_ = tm::agora;
        // A fixed clock keeps any time taken from it the same on each run, which the comparison
        // with a stored request file depends on.
        tm::agora = [] { return kAgora; };
        tempo_ = doc::Client::defaultTimeout();
        // Short enough that the hung reply further down ends in a timeout quickly.
        doc::Client::setDefaultTimeout(700);
        abrir();
    }
    // Held replies are released first, so that none is still waiting when the simulator stops. The
    // screen is a raw pointer owned by the fixture and is deleted while the simulator still runs.
    ~RiskRequests() override
    {
        sim->releaseHangs();
        delete tela;
        doc::Client::setDefaultTimeout(tempo_);
        tm::agora = relogio_;
        sim->stop();
    }
    // Deletes any screen already open, so it may be called again; on the first call the pointer is
    // null and the delete does nothing. Company and manifest are set before FormShow.
    void abrir()
    {
        delete tela;
        tela = plat::ui::createForm<tm::TF_IntegracaoMonitoramentoViagens>(static_cast<QWidget*>(nullptr));
        tela->vCodigoEmpresa = 4;
        tela->vSequencialRomaneio = 7840;
        tela->FormShow();
    }
    // Sets key and status together, as a send would leave them: a key goes with status 7, and a
    // null pointer empties the key and sets status 0. Tests call it to put the manifest back
    // between rounds.
    void chave(const char* c)
    {
        sql(QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET ID_INTEGRACAO_APISUL = :p1, STATUS_MONITORAMENTO = :p2 WHERE SEQUENCIAL_ROMANEIO = 7840"),
            {c ? u(c) : QString(), c ? u("7") : u("0")});
    }
    void sql(const QString& texto, const QStringList& valores = {}) { viagemtest::executarSql(texto, valores); }
    QString valor(const QString& texto) { return viagemtest::valorSql(texto); }
    // Gives status and key joined by a bar, so a manifest with no SMP reads "0|" and a registered
    // one "7|123456/2026".
    QString estado()
    {
        return valor(QStringLiteral("SELECT STATUS_MONITORAMENTO || '|' || ID_INTEGRACAO_APISUL FROM KALVO_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7840"));
    }
    QStringList memo() const { return tela->memoRetorno->lines(); }
    bool linha(const QString& l) const { return memo().contains(l); }
    // The risk-management rows: identifier | situation.
    QStringList logs()
    {
        // Ordered by id, so last() on the result is the newest exchange.
        return viagemtest::linhasSql(QStringLiteral("SELECT L.IDENTIFICADOR || ' | ' || L.SITUACAO FROM KALVO_MAT.INTEGRACAO_LOG L"
                                                    " WHERE L.ID_INTEGRACAO_RECURSO = 401 ORDER BY L.ID_INTEGRACAO_LOG"));
    }
    // The column's name is joined into the statement because a name cannot be bound as a value.
    // Pass only fixed column names, as the tests do.
    QString ultimo(const char* coluna)
    {
        return valor(QStringLiteral("SELECT ") + QString::fromLatin1(coluna)
                     + QStringLiteral(" FROM KALVO_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG = (SELECT MAX(ID_INTEGRACAO_LOG) FROM KALVO_MAT.INTEGRACAO_LOG"
                                      " WHERE ID_INTEGRACAO_RECURSO = 401)"));
    }
    // Returns the first request of that operation, not the latest, so a test that sends it several
    // times must reset the simulator in between. An empty result means that it was not received.
    std::string corpo(const char* op) const
    {
        for (const smpsim::LoggedRequest& r : sim->log())
            if (r.operation == op) return r.body;
        return {};
    }
    void confirmarCancelamento()
    {
        dialogs->expect(plat::ui::MsgType::Confirmation, u("Atenção! Confirma o cancelamento?!"), plat::ui::Result::Yes);
    }

    kalvotest::EnvGuard env;
    std::unique_ptr<smpsim::SmpSimulator> sim;
    tm::TF_IntegracaoMonitoramentoViagens* tela = nullptr;

private:
    std::function<QDateTime()> relogio_;
    // The constructor replaces this start value with the real default before changing it.
    int tempo_ = 30000;
};

// Moves on one character after each hit, so overlapping hits would count too. The tests pass
// opening tags in full, and a closing tag does not match because of its slash.
int conta(const std::string& texto, const std::string& parte)
{
    int n = 0;
    for (size_t p = texto.find(parte); p != std::string::npos; p = texto.find(parte, p + 1)) ++n;
    return n;
}

TEST_F(RiskRequests, SendRegistersTheManifestsSmp)
{
    tela->btn_EnviaClick();
    EXPECT_EQ(estado(), QStringLiteral("7|123456/2026"));
    EXPECT_TRUE(linha(u("Enviando Romaneio:7840")));
    EXPECT_TRUE(linha(u("Código: 1 - SMP incluída com sucesso")));
    EXPECT_TRUE(linha(u("SMP Inserido")));
    // The request as the screen copied it, the token masked.
    viagemtest::confereGolden(QStringLiteral("insere_smp_7840.xml"), tela->mmRequest->toPlainText());
    const std::string x = corpo("InsereSMP");
    EXPECT_NE(x.find("<token>480215</token>"), std::string::npos);
    // Date and time of departure are joined into one value; the test of the manifest's variants
    // shows what happens when the time is missing.
    EXPECT_NE(x.find("<mod:DataInicioViagem>2026-12-21T06:30:00</mod:DataInicioViagem>"), std::string::npos) << x;
    // The tractor and the trailer; only the tractor has the tracker.
    EXPECT_EQ(conta(x, "<mod:VeiculoModeloIntegracao>"), 2);
    EXPECT_EQ(conta(x, "<mod:RastreadorModeloIntegracao>"), 1);
    EXPECT_NE(x.find("<mod:Placa>QAB1C23</mod:Placa>"), std::string::npos);
    // The origin and two deliveries, each with its load; an order without invoice has no value.
    EXPECT_EQ(conta(x, "<mod:SMPPontoModeloIntegracao>"), 3);
    EXPECT_EQ(conta(x, "<mod:SMPPontoCargaModeloIntegracao>"), 2);
    EXPECT_NE(x.find("<mod:ValorCarga>1234.5</mod:ValorCarga>"), std::string::npos);
    // The element is still sent, only empty, for the order that has no invoice.
    EXPECT_NE(x.find("<mod:ValorCarga></mod:ValorCarga>"), std::string::npos);
    // One row, its request masked and its reply the service's envelope.
    EXPECT_EQ(logs(), QStringList({u("InsereSMP INCLUSÃO | Integração Concluida")}));
    EXPECT_TRUE(ultimo("JSON_ENVIO").contains(u("<token>***</token>")));
    // Searches for the bare digits, so the token would be found anywhere in the row and not just
    // inside its own element.
    EXPECT_FALSE(ultimo("JSON_ENVIO").contains(u("480215")));
    EXPECT_TRUE(ultimo("JSON_RETORNO").contains(u("InsereSMPResponse")));
    for (const auto& r : sim->log()) EXPECT_TRUE(r.secure);
    // Sent again: the manifest has its SMP.
    tela->memoRetorno->clear();
    // The key stored by the first send is enough to refuse the second on the spot, and the
    // simulator's log stays at one request.
    tela->btn_EnviaClick();
    EXPECT_TRUE(linha(u("Romaneio já possui SMP")));
    EXPECT_EQ(sim->log().size(), 1u);
}

// One form of stored key and what the three actions make of it. An empty busca means that the
// query and the cancel must find no usable key and send nothing.
struct Chave {
    const char* nome;
    const char* chave;
    const char* envio;   // the send's line
    const char* busca;   // the query's request members (none: "Romaneio não possui SMP...")
};

class RiskRequestsKeys : public RiskRequests, public ::testing::WithParamInterface<Chave> {};

TEST_P(RiskRequestsKeys, SendQueryAndCancelReadTheKey)
{
    const Chave& c = GetParam();
    // The year 2024 differs from the 2026 that a new SMP gets in the send test, so a request that
    // shows 2024 must have taken it from the key.
    sim->applyScript(R"({"smps":[{"numero":123456,"ano":2024}]})");
    chave(c.chave);
    tela->btn_EnviaClick();
    // Any stored key stops the send, even one without a year.
    EXPECT_TRUE(linha(u(c.envio)));
    tela->memoRetorno->clear();
    tela->btnCorrigeClick();
    if (*c.busca) EXPECT_NE(corpo("BuscaSMP").find(c.busca), std::string::npos) << corpo("BuscaSMP");
    else EXPECT_TRUE(linha(u("Romaneio não possui SMP, necessita ser enviado")));
    confirmarCancelamento();
    tela->btnCancelaClick();
    if (*c.busca) EXPECT_NE(corpo("CancelaSMP").find(c.busca), std::string::npos) << corpo("CancelaSMP");
    else EXPECT_TRUE(corpo("CancelaSMP").empty());
}

// "123456/2024" splits at the slash into number and year. "123456" alone still counts as an SMP
// for the send, but without a year the query reports that there is none and the cancel goes
// nowhere.
INSTANTIATE_TEST_SUITE_P(
    Table, RiskRequestsKeys,
    ::testing::Values(Chave{"NumberAndYear", "123456/2024", "Romaneio já possui SMP", "<cha:AnoSMP>2024</cha:AnoSMP><cha:NumeroSMP>123456</cha:NumeroSMP>"},
                      Chave{"NumberOnly", "123456", "Romaneio já possui SMP", ""}),
    [](const auto& info) { return std::string(info.param.nome); });

// The cases build on each other, since the changes are not undone: the second clears both
// trailers, so the third starts with the tractor alone, and taking away its fleet type then leaves
// no vehicle at all. Moving or inserting a case can change the counts of those after it.
TEST_F(RiskRequests, VehiclesDriverAndStartFollowTheManifest)
{
    struct Caso {
        const char* nome;
        const char* sql;
        int veiculos, motoristas;
        const char* inicio;
    };
    const Caso casos[] = {
        {"three plates", "UPDATE KALVO_VEN.ROMANEIO SET PLACA_CARRETA2 = 'QAB-1C24' WHERE SEQUENCIAL_ROMANEIO = 7840", 3, 1, "2026-12-21T06:30:00"},
        {"one plate", "UPDATE KALVO_VEN.ROMANEIO SET PLACA_CARRETA = NULL, PLACA_CARRETA2 = NULL WHERE SEQUENCIAL_ROMANEIO = 7840", 1, 1,
         "2026-12-21T06:30:00"},
        {"no fleet type, no driver", "UPDATE KALVO_FRO.EQUIPAMENTO SET CODIGO_TIPO = NULL WHERE CODIGO_EQUIPAMENTO = 7720", 0, 0,
         "2026-12-21T06:30:00"},
        {"no departure time", "UPDATE KALVO_VEN.ROMANEIO SET HORARIO_SAIDA = NULL, CODIGO_MOTORISTA = NULL WHERE SEQUENCIAL_ROMANEIO = 7840", 0, 0,
         "2026-12-21T00:00:00"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sql(QString::fromLatin1(c.sql));
        // This case needs a change to a second table, and the struct holds one statement.
        if (std::string(c.nome) == "no fleet type, no driver")
            sql(QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET CODIGO_MOTORISTA = NULL WHERE SEQUENCIAL_ROMANEIO = 7840"));
        // The previous round stored a key, and with it the send would stop at "Romaneio já possui
        // SMP".
        chave(nullptr);
        // Empties the request log, because corpo() returns the first InsereSMP it finds and would
        // otherwise read the first round's body.
        sim->reset();
        tela->btn_EnviaClick();
        const std::string x = corpo("InsereSMP");
        EXPECT_EQ(conta(x, "<mod:VeiculoModeloIntegracao>"), c.veiculos);
        // With no vehicle the enclosing element is left out as well, not sent empty; the drivers
        // follow the same rule.
        EXPECT_EQ(x.find("<mod:Veiculos>") != std::string::npos, c.veiculos > 0);
        EXPECT_EQ(conta(x, "<mod:MotoristaModeloIntegracao>"), c.motoristas);
        EXPECT_EQ(x.find("<mod:Motoristas>") != std::string::npos, c.motoristas > 0);
        // Without a departure time the start falls back to midnight of the same day, so 06:30:00
        // becomes 00:00:00.
        EXPECT_NE(x.find(std::string("<mod:DataInicioViagem>") + c.inicio + "</mod:DataInicioViagem>"), std::string::npos) << x;
    }
}

// The key is stored only when a success message comes back. A reply that holds just a warning ends
// as a concluded row, yet the manifest stays at "0|". Refusals by the service are logged as
// pending on the client's side, a fault or a reply without result as pending on the server's.
TEST_F(RiskRequests, RepliesDecideTheManifestsKeyAndTheRow)
{
    struct Caso {
        const char* nome;
        const char* script;
        const char* estado;
        const char* linha;
        const char* situacao;
    };
    const Caso casos[] = {
        {"refused", R"({"insere":{"transacaoOk":false,"erros":[{"codigo":17,"mensagem":"Placa sem cadastro"}]}})", "0|",
         "Código: 17 - Mensagem: Placa sem cadastro", "Integração Pendente (Cliente)"},
        {"no success message", R"({"insere":{"sucessos":[],"avisos":[{"codigo":5,"mensagem":"Rota sugerida"}]}})", "0|", "Código: 5 - Rota sugerida",
         "Integração Concluida"},
        {"no result", R"({"insere":{"semResultado":true}})", "0|", "Erro: resposta sem resultado", "Integração Pendente (Servidor)"},
        {"fault", R"({"next":[{"op":"InsereSMP","reply":"fault","text":"Serviço em manutenção"}]})", "0|", "Erro: Serviço em manutenção",
         "Integração Pendente (Servidor)"},
        {"wrong token", R"({"token":111})", "0|", "Código: 401 - Mensagem: Token de integração inválido", "Integração Pendente (Cliente)"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Reset on its own first, so that the answers set by the previous case do not reach this
        // one.
        sim->applyScript(std::string(R"({"reset":true})"));
        sim->applyScript(c.script);
        chave(nullptr);
        // Emptied so that the comparison below sees the one row of this exchange.
        sql(QStringLiteral("DELETE FROM KALVO_MAT.INTEGRACAO_LOG"));
        tela->memoRetorno->clear();
        tela->btn_EnviaClick();
        EXPECT_EQ(estado(), u(c.estado));
        EXPECT_TRUE(linha(u(c.linha))) << memo().join(QLatin1Char('\n')).toStdString();
        // One red line and one row per exchange.
        int erros = 0;
        for (const QString& l : memo()) erros += l.startsWith(u("Erro: ")) ? 1 : 0;
        // At most one rather than exactly one, because refusals and warnings show their text in a
        // "Código:" line and add no "Erro: " line.
        EXPECT_LE(erros, 1);
        EXPECT_EQ(logs(), QStringList({u("InsereSMP INCLUSÃO | ") + u(c.situacao)}));
        EXPECT_FALSE(ultimo("JSON_ENVIO").contains(u("480215")));
        // The wrong-token case changes the simulator's token to 111. Putting it back here lets the
        // cases stand in any order.
        sim->applyScript(R"({"token":480215})");
    }
}

// The two failures happen at different points. The token 'abc' is not an integer, so the send
// fails before anything leaves and the simulator sees no request; the hung reply fails only after
// the request went out. Both leave a log row.
TEST_F(RiskRequests, BadTokenAndHungServiceFailWithOneRow)
{
    sql(QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_API SET TOKEN = 'abc' WHERE ID_INTEGRACAO_API = 40"));
    tela->btn_EnviaClick();
    EXPECT_TRUE(linha(u("Erro: 'abc' não é um valor inteiro válido"))) << memo().join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(logs(), QStringList({u("InsereSMP INCLUSÃO | Integração Pendente (Servidor)")}));
    EXPECT_TRUE(sim->log().empty());

    sql(QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_API SET TOKEN = '480215' WHERE ID_INTEGRACAO_API = 40"));
    sim->applyScript(R"({"next":[{"op":"InsereSMP","reply":"hang"}]})");
    tela->memoRetorno->clear();
    tela->btn_EnviaClick();
    // Let go as soon as the click has returned, so that no held reply lasts into the checks.
    sim->releaseHangs();
    int erros = 0;
    for (const QString& l : memo()) erros += l.startsWith(u("Erro: ")) ? 1 : 0;
    EXPECT_EQ(erros, 1) << memo().join(QLatin1Char('\n')).toStdString();
    // The rows are not cleared between the two halves: one is from the bad token and one from the
    // timeout.
    EXPECT_EQ(logs().size(), 2);
    EXPECT_EQ(estado(), QStringLiteral("0|"));
    // The request is kept, with its mask, even though no reply came.
    EXPECT_TRUE(ultimo("JSON_ENVIO").contains(u("<token>***</token>")));
}

// The status text is matched exactly. "Cancelada" frees the manifest, while "cancelada" with a
// small letter leaves the key and status 7 in place.
TEST_F(RiskRequests, QueryFreesTheManifestOnlyForTheDroppedStatuses)
{
    struct Caso {
        const char* status;
        const char* estado;
    };
    const Caso casos[] = {{"Cancelada", "0|"}, {"Não aprovada", "0|"}, {"Recusada", "0|"}, {"cancelada", "7|123456/2026"},
                          {"Em andamento", "7|123456/2026"}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.status);
        // The status is joined into the JSON as it stands, so a new case must not hold quotes or
        // backslashes.
        sim->applyScript(std::string(R"({"reset":true,"smps":[{"numero":123456,"ano":2026}],"busca":{"status":")") + c.status + "\"}}");
        // Set again in each round, because a dropped status clears it and the next query would
        // then have nothing to ask for.
        chave("123456/2026");
        tela->memoRetorno->clear();
        tela->btnCorrigeClick();
        EXPECT_EQ(estado(), u(c.estado));
        EXPECT_TRUE(linha(u(c.status)));
        // Compares two truths: the line must appear when the manifest was freed and must be
        // missing when it was not.
        EXPECT_EQ(linha(u("Update concluído")), QString::fromLatin1(c.estado) == u("0|"));
        EXPECT_TRUE(logs().last() == u("BuscaSMP INCLUSÃO | Integração Concluida"));
    }
    // A reply without SMP is a failed exchange.
    sim->applyScript(R"({"busca":{"semSMP":true}})");
    tela->memoRetorno->clear();
    tela->btnCorrigeClick();
    EXPECT_TRUE(linha(u("Erro: resposta sem resultado")));
    EXPECT_EQ(logs().last(), u("BuscaSMP INCLUSÃO | Integração Pendente (Servidor)"));
}

// Only a reply that confirms the cancellation clears the key. A reply that says it was not
// cancelled leaves no log row at all, a refused connection leaves one and keeps the key, and a
// real cancellation leaves one and clears it.
TEST_F(RiskRequests, CancelClearsTheKeyOnlyWhenTheSmpWasCancelled)
{
    struct Caso {
        const char* script;
        const char* estado;
        bool linha;
        int linhas;
    };
    const Caso casos[] = {
        {R"({"reset":true,"smps":[{"numero":123456,"ano":2026}],"cancela":{"cancelada":false}})", "7|123456/2026", false, 0},
        {R"({"reset":true,"smps":[{"numero":123456,"ano":2026}]})", "0|", true, 1},
        {R"({"reset":true,"smps":[{"numero":123456,"ano":2026}],"next":[{"op":"CancelaSMP","reply":"refuse","times":-1}]})", "7|123456/2026", false,
         1},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.script);
        // Each script begins with a reset and registers the SMP again, so an SMP cancelled or a
        // refusal set in one case does not carry over to the next.
        sim->applyScript(c.script);
        chave("123456/2026");
        sql(QStringLiteral("DELETE FROM KALVO_MAT.INTEGRACAO_LOG"));
        tela->memoRetorno->clear();
        confirmarCancelamento();
        tela->btnCancelaClick();
        EXPECT_EQ(estado(), u(c.estado));
        EXPECT_EQ(linha(u("Cancelamento SMP Concluído")), c.linha);
        EXPECT_EQ(logs().size(), c.linhas);
    }
}

// The carrier is checked before any request is made, so the simulator's log stays empty and the
// user gets a line naming the manifest.
TEST_F(RiskRequests, ManifestWithoutCarrierIsRefused)
{
    sql(QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET SEQUENCIAL_TRANSPORTADORA = NULL WHERE SEQUENCIAL_ROMANEIO = 7840"));
    tela->btn_EnviaClick();
    EXPECT_TRUE(sim->log().empty());
    EXPECT_TRUE(linha(u("Atenção, romaneio 7840 sem transportadora ou empresa cadastrada, nada foi enviado.")));
}

} // namespace
