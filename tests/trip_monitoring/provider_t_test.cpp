// The trip provider of layout "T" against its simulator over TLS: the registrations of the
// manifest's vehicle, driver, delivery assistant and carrier, the trip's insertion document,
// its confirmation (Resolve) and cancellation, and what each failure leaves.
#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include "frame/GlobalRegistry.h"
#include "tests/trip_monitoring/Viagem.h"
#include "trip_monitoring/api/MonitoramentoViagem.h"
#include "tests/support/Text.h"

namespace viagemtest {
namespace {

using kalvotest::u;

// Simulator state in which all four parties of manifest 4710 are already registered. The codes
// differ from one another, so a code stored for the wrong party shows up in the checks.
const char* const kConhecidos = R"({"vehicles":[{"placa":"RCL3F07","codigo":"61"}],"drivers":[{"cpf":"52998224725","codigo":"62"}],
  "assistants":[{"cpf":"11144477735","codigo":"63"}],"carriers":[{"documento":"60746948000112","codigo":"64"}]})";

// Adds readers for the stored result to the common trip fixture. A typical test scripts the
// simulator, opens a manifest if it needs one other than the default, clicks a button and then
// compares the requests, the memo lines, the manifest's status with its trip id, and the log rows.
class TripProviderT : public ViagemTest {
protected:
    // Joins the status and the trip id in one text: "2/900001" is a confirmed trip, and "0/" is a
    // manifest that has no trip id yet.
    QString status(int romaneio)
    {
        return valor(QStringLiteral("SELECT STATUS_MONITORAMENTO || '/' || ID_VIAGEM_TRAFEGUS FROM KALVO_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = ")
                     + QString::number(romaneio));
    }
    QString logs()
    {
        // Returns the rows in id order, one per line, so a test can compare the whole log at once
        // or split it and look at the newest row.
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT IDENTIFICADOR || ' | ' || SITUACAO || ' | ' || CHAVE L FROM KALVO_MAT.INTEGRACAO_LOG ORDER BY ID_INTEGRACAO_LOG")});
        q.open();
        QStringList l;
        for (q.first(); !q.eof(); q.next()) l << q.field(0).asString();
        return l.join(QLatin1Char('\n'));
    }
    void confirmarCancelamento()
    {
        dialogs->expect(plat::ui::MsgType::Confirmation, u("Atenção! Confirma o cancelamento?!"), plat::ui::Result::Yes);
    }
    // The document with its two planned times (checked apart) as placeholders.
    static QString semHorarios(QString documento)
    {
        // Matches only quoted times with milliseconds and a numeric offset. The offset depends on
        // the time zone of the machine, so these values can't be compared as fixed text.
        static const QRegularExpression iso(QStringLiteral(R"("\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}[+-]\d\d:\d\d")"));
        return documento.replace(iso, QStringLiteral("\"<hora>\""));
    }
};

TEST_F(TripProviderT, SendRegistersEverythingUnknownAndConfirmsTheTrip)
{
    tela->btn_EnviaClick();
    // Each party is looked up first and posted only when it is not found; the trip is posted after
    // all four, and its confirmation uses the id 900001 that the trip's own registration returned.
    EXPECT_EQ(caminhos(), QStringList({"GET /veiculo/RCL3F07", "POST /veiculo", "GET /motorista/52998224725", "POST /motorista",
                                       "GET /ajudante/11144477735", "POST /ajudante", "GET /transportador/60746948000112",
                                       "POST /transportador", "POST /viagem", "PUT /viagem/900001/status"}));
    EXPECT_EQ(linhas(), QStringList({u("Executando Autenticação"), u("Buscando veículo"),
                                     u("Veículo não encontrado, iniciando inclusão do veículo"), u("Enviando veículo"),
                                     u("Veículo enviado com sucesso!"), u("Buscando motorista"),
                                     u("Motorista não encontrado, iniciando inclusão do motorista"), u("Enviando Motorista"),
                                     u("Motorista enviado com sucesso!"), u("Buscando Ajudante"),
                                     u("Ajudante não encontrado, iniciando inclusão do ajudante"), u("Enviando ajudante"),
                                     u("Ajudante enviado com sucesso!"), u("Buscando Transportador"),
                                     u("Transportador não encontrado, iniciando inclusão do transportador"),
                                     u("Enviando Transportador"), u("Transportador enviado com sucesso!"), u("Enviando Viagem"),
                                     u("Viagem enviado com sucesso!"), u("Efetivando Viagem"), u("Viagem Efetivada com sucesso!")}));
    EXPECT_TRUE(tela->vViagemFaturada);
    EXPECT_EQ(status(4710), QStringLiteral("2/900001"));
    // The expected codes are read back from the simulator because it issues them during the
    // registration. The assistant's code goes into the same column as the driver's, but on the
    // assistant's own employee row, 7702.
    EXPECT_EQ(valor(QStringLiteral("SELECT ID_INTEGRACAO_TRAFEGUS FROM KALVO_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = 7710")),
              QString::fromStdString(sim->code("veiculo", "RCL3F07")));
    EXPECT_EQ(valor(QStringLiteral("SELECT ID_MOTORISTA_TRAFEGUS FROM KALVO_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 7701")),
              QString::fromStdString(sim->code("motorista", "52998224725")));
    EXPECT_EQ(valor(QStringLiteral("SELECT ID_MOTORISTA_TRAFEGUS FROM KALVO_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 7702")),
              QString::fromStdString(sim->code("ajudante", "11144477735")));
    // The plate stored with a blank goes without it, in the address and in the body.
    const auto log = sim->log();
    // Entry 1 is the vehicle's registration, right after its look-up.
    EXPECT_NE(log[1].body.find(R"("placa":"RCL3F07","tipo_veiculo":"3")"), std::string::npos) << log[1].body;
    for (const auto& r : log) {
        EXPECT_TRUE(r.secure);
        // Starts at false for each request, so one request with the header can't cover for another
        // without it.
        bool app = false;
        for (const auto& [n, v] : r.headers) app = app || (n == "X-App-Trafegus" && v == "417");
        EXPECT_TRUE(app) << r.path;
    }
    // The last column changes with the step: the manifest for the vehicle and the trip, the
    // employee for the driver and the assistant, the document number for the carrier.
    EXPECT_EQ(logs(), u("EnviarVeiculo Placa: RCL3F07 INCLUSÃO | Integração Concluida | 4710\n"
                        "EnviarMotorista Romaneio: 4710 INCLUSÃO | Integração Concluida | 7701\n"
                        "BuscarAjudante Romaneio:4710 CONSULTA | Integração Concluida | 7702\n"
                        "EnviarAjudante Romaneio: 4710 INCLUSÃO | Integração Concluida | 7702\n"
                        "EnviarTransportador Romaneio: 4710 INCLUSÃO | Integração Concluida | 60746948000112\n"
                        "InserirViagem Romaneio: 4710 INCLUSÃO | Integração Concluida | 4710\n"
                        "Efetivando viagem INCLUSÃO | Integração Concluida | 4710"));
    // The password never reaches the log.
    EXPECT_EQ(valor(QStringLiteral("SELECT COUNT(*) FROM KALVO_MAT.INTEGRACAO_LOG WHERE JSON_ENVIO LIKE '%") + QString::fromStdString(kSenha)
                    + QStringLiteral("%' OR JSON_RETORNO LIKE '%") + QString::fromStdString(kSenha) + QStringLiteral("%'")),
              QStringLiteral("0"));
}

TEST_F(TripProviderT, SendWithEverythingKnownOnlyLooksUp)
{
    sim->applyScript(kConhecidos);
    tela->btn_EnviaClick();
    // Without the four registrations, the ten requests of a first send shrink to six.
    EXPECT_EQ(caminhos(), QStringList({"GET /veiculo/RCL3F07", "GET /motorista/52998224725", "GET /ajudante/11144477735",
                                       "GET /transportador/60746948000112", "POST /viagem", "PUT /viagem/900001/status"}));
    EXPECT_TRUE(linhas().contains(u("Veículo encontrado, iniciando atualização do veículo")));
    EXPECT_TRUE(linhas().contains(u("Transportador encontrado")));
    // 61 and 63 are the codes from kConhecidos, so a code found by a look-up is stored just like
    // one received from a registration.
    EXPECT_EQ(valor(QStringLiteral("SELECT ID_INTEGRACAO_TRAFEGUS FROM KALVO_FRO.EQUIPAMENTO WHERE CODIGO_EQUIPAMENTO = 7710")), QStringLiteral("61"));
    EXPECT_EQ(valor(QStringLiteral("SELECT ID_MOTORISTA_TRAFEGUS FROM KALVO_RH.FUNCIONARIO WHERE CODIGO_FUNCIONARIO = 7702")), QStringLiteral("63"));
    EXPECT_EQ(linhasLog(), 6);
    EXPECT_EQ(status(4710), QStringLiteral("2/900001"));
}

TEST_F(TripProviderT, ManifestWithoutDeliveryAssistantSkipsItsLookUp)
{
    sim->applyScript(kConhecidos);
    sql(QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET CODIGO_ENTREGADOR = NULL WHERE SEQUENCIAL_ROMANEIO = 4710"));
    // Reopens the screen after the update, so the send works on the manifest without its
    // assistant.
    abrir(4710);
    tela->btn_EnviaClick();
    EXPECT_EQ(caminhos(), QStringList({"GET /veiculo/RCL3F07", "GET /motorista/52998224725", "GET /transportador/60746948000112",
                                       "POST /viagem", "PUT /viagem/900001/status"}));
}

TEST_F(TripProviderT, CallersCreateTheScreenByNameAndReadItsOutcome)
{
    sim->applyScript(kConhecidos);
    using I = trip_monitoring::api::ITF_IntegracaoMonitoramentoViagens;
    // The lookup needs both the registered name and the exact factory type. The assertion below
    // ends the test before a null pointer could be dereferenced.
    const auto* fabrica = GlobalRegistry::callable<I::Fabrica>(QString::fromLatin1(I::kNome));
    ASSERT_NE(fabrica, nullptr);
    std::unique_ptr<I> t = (*fabrica)(nullptr);
    // The company and the manifest are set before FormShow, which opens the screen on them; only
    // then can the trip be sent.
    t->vCodigoEmpresa = 1;
    t->vSequencialRomaneio = 4710;
    t->FormShow();
    t->btn_EnviaClick();
    EXPECT_TRUE(t->vViagemFaturada());
    EXPECT_TRUE(t->memoRetorno().contains(u("Viagem enviado com sucesso!")));

    // A second Send of the same manifest is refused.
    std::unique_ptr<I> outra = (*fabrica)(nullptr);
    outra->vCodigoEmpresa = 1;
    outra->vSequencialRomaneio = 4710;
    outra->FormShow();
    outra->btn_EnviaClick();
    EXPECT_FALSE(outra->vViagemFaturada());
    EXPECT_EQ(outra->memoRetorno(), u("Atenção Viagem Enviada!"));
}

TEST_F(TripProviderT, InsertionDocumentHoldsTheTripInMemberOrder)
{
    // Builds the document without sending it, so no simulator script is needed.
    const QString documento = tela->montarDocumentoViagem();
    const QString esperado = QStringLiteral(KALVO_GOLDEN_DIR "/insercao_4710.json");
    // With this variable set, the expected file is rewritten from the current document first, so
    // the text comparison below then always matches. The checks of times and values after it still
    // apply.
    if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
        // This inner file object closes at the end of the block, so the text is on disk before the
        // file is opened again for reading.
        QFile f(esperado);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(semHorarios(documento).toUtf8());
    }
    QFile f(esperado);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Compared as text and not as parsed JSON, so a change in member order or formatting fails
    // too.
    EXPECT_EQ(semHorarios(documento), QString::fromUtf8(f.readAll()));
    // The planned start 10 minutes, the end 24 hours from now, in local time with the offset.
    const auto j = nlohmann::ordered_json::parse(documento.toStdString())["viagem"][0];
    // The text is parsed together with its offset, and QDateTime compares instants, so the checks
    // hold in whatever time zone the test runs.
    const auto hora = [](const std::string& t) { return QDateTime::fromString(QString::fromStdString(t), Qt::ISODateWithMs); };
    EXPECT_EQ(hora(j["viag_previsao_inicio"]), kAgora.addSecs(600));
    EXPECT_EQ(hora(j["viag_previsao_fim"]), kAgora.addDays(1));
    // The cargo value travels as a string with a decimal point and two places, not as a JSON
    // number.
    EXPECT_EQ(j["viag_valor_carga"], "20700.50");
    EXPECT_EQ(j["viag_ttra_codigo"], "2");
}

TEST_F(TripProviderT, TripTypeAndTransportDocumentsFollowTheInvoices)
{
    // Both changes come before the document is built. With the data as seeded, the trip type is
    // "2"; with this invoice's destination state changed, it becomes "1".
    sql(QStringLiteral("UPDATE KALVO_NFE.NOTA_FISCAL SET UF_DEST = 'MS' WHERE ID_NOTA_FISCAL = 4715"));
    sql(QStringLiteral("DELETE FROM KALVO_FIS.CTE WHERE ID_CTE = 4710"));
    const auto j = nlohmann::ordered_json::parse(tela->montarDocumentoViagem().toStdString())["viagem"][0];
    EXPECT_EQ(j["viag_ttra_codigo"], "1");
    // The member must be absent, not present as an empty list, both in each stop and in the
    // destination.
    for (const auto& l : j["locais"]) EXPECT_FALSE(l.contains("conhecimentos"));
    EXPECT_FALSE(j["destino"].contains("conhecimentos"));
}

TEST_F(TripProviderT, DriverLookUpAnswered404EndsTheSendBeforeItsRegistration)
{
    // The simulator's ordinary reply for an unknown driver leads to a registration. A 404 is
    // handled as a communication failure instead, so no registration follows. The vehicle is
    // already known, which leaves just the two look-ups.
    sim->applyScript(R"({"vehicles":[{"placa":"RCL3F07","codigo":"61"}],"next":[{"op":"buscarMotorista","reply":"status","status":404}]})");
    tela->btn_EnviaClick();
    EXPECT_EQ(caminhos(), QStringList({"GET /veiculo/RCL3F07", "GET /motorista/52998224725"}));
    EXPECT_EQ(linhas().mid(linhas().size() - 2),
              QStringList({u("Atenção! Falha na Busca de Motorista - {}"), u("Falha de Comunicação, verifique a URL no Cadastro de API")}));
    EXPECT_EQ(logs().split(QLatin1Char('\n')).last(), u("BuscarMotorista Romaneio: 4710 INCLUSÃO | Integração Pendente (Cliente) | 4710"));
    EXPECT_FALSE(tela->vViagemFaturada);
    // The send ended before the trip was posted, so the manifest keeps status 0 and has no trip
    // id.
    EXPECT_EQ(status(4710), QStringLiteral("0/"));
}

TEST_F(TripProviderT, CarrierRegistrationWithoutCodeStopsBeforeTheTrip)
{
    // The first three parties are known and the carrier is not, so the send reaches the carrier's
    // registration; the reply arrives but holds no code.
    sim->applyScript(R"({"vehicles":[{"placa":"RCL3F07","codigo":"61"}],"drivers":[{"cpf":"52998224725","codigo":"62"}],
      "assistants":[{"cpf":"11144477735","codigo":"63"}],"next":[{"op":"enviarTransportador","reply":"reply","text":"{}"}]})");
    tela->btn_EnviaClick();
    EXPECT_EQ(caminhos().last(), QStringLiteral("POST /transportador"));
    // The text after "Falha! " is empty because the reply carries no error message either.
    EXPECT_EQ(linhas().last(), u("Falha! "));
    EXPECT_EQ(logs().split(QLatin1Char('\n')).last(),
              u("EnviarTransportador Romaneio: 4710 INCLUSÃO | Integração Pendente (Falha) | 60746948000112"));
    EXPECT_TRUE(tela->vErro);
    EXPECT_FALSE(tela->vViagemFaturada);
}

TEST_F(TripProviderT, FailedRegistrationsLeaveOneLogRowEach)
{
    // An assistant whose CPF the provider refuses: one failure row, and the trip still goes.
    sim->applyScript(R"({"vehicles":[{"placa":"RCL3F07","codigo":"61"}],"drivers":[{"cpf":"52998224725","codigo":"62"}],
      "carriers":[{"documento":"60746948000112","codigo":"64"}],"next":[{"op":"enviarAjudante","reply":"reply","text":"{\"error\":[\"CPF\"]}"}]})");
    tela->btn_EnviaClick();
    // Counts the name inside the joined log. The look-up's row is named BuscarAjudante, so it is
    // not counted here.
    EXPECT_EQ(logs().count(QStringLiteral("EnviarAjudante")), 1);
    EXPECT_TRUE(logs().contains(u("EnviarAjudante Romaneio: 4710 INCLUSÃO | Integração Pendente (Falha) | 7702")));
    EXPECT_TRUE(tela->vViagemFaturada);

    // A vehicle the provider refuses: its failure row, and the send stops there.
    sql(QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '0', PLACA_VEICULO = 'RC-3F07' WHERE SEQUENCIAL_ROMANEIO = 4710"));
    // Emptied so that the comparison below sees only the rows of the second send.
    sql(QStringLiteral("DELETE FROM KALVO_MAT.INTEGRACAO_LOG"));
    abrir(4710);
    tela->btn_EnviaClick();
    EXPECT_EQ(linhas().last(), u("Falha! [\"Placa inválida: RC-3F07\"]"));
    EXPECT_EQ(logs(), u("EnviarVeiculo Placa: RC-3F07 INCLUSÃO | Integração Pendente (Falha) | 4710"));
}

TEST_F(TripProviderT, ResolveConfirmsOnlyOn201)
{
    // The script covers only the next status request: the first click gets 200, and the second
    // gets the simulator's own reply, which confirms.
    sim->applyScript(R"({"trips":[{"id":"880411"}],"next":[{"op":"statusViagem","reply":"reply","status":200,"text":"{\"status\":\"pendente\"}"}]})");
    abrir(4711);
    tela->btnCorrigeClick();
    EXPECT_EQ(caminhos(), QStringList({"PUT /viagem/880411/status"}));
    EXPECT_EQ(linhas().last(), u("{\"status\":\"pendente\"}"));
    // The answer was a success in HTTP terms, yet the trip stays at 1 and the provider's body is
    // shown as it came.
    EXPECT_EQ(status(4711), QStringLiteral("1/880411"));
    EXPECT_EQ(tela->vMsgRetorno, u("Falha"));

    tela->memoRetorno->clear();
    tela->btnCorrigeClick();
    EXPECT_EQ(linhas().last(), u("Viagem Efetivada com sucesso!"));
    EXPECT_EQ(status(4711), QStringLiteral("2/880411"));
    // The blank before the brace is part of the body and is compared too. The number inside
    // separates the two uses of this request: 1 confirms, 2 cancels.
    EXPECT_EQ(sim->log().back().body, R"( {"status_viagem": {"id_novo_status": 1}})");
    // The first click leaves the same row as the second, so the log alone does not show which of
    // them confirmed the trip.
    EXPECT_EQ(logs(), u("Efetivando viagem INCLUSÃO | Integração Concluida | 4711\nEfetivando viagem INCLUSÃO | Integração Concluida | 4711"));
}

TEST_F(TripProviderT, CancelLeavesOneLogRowWhetherItWorksOrNot)
{
    // The 500 applies to one request only, so the second cancellation below gets the normal reply.
    sim->applyScript(R"({"trips":[{"id":"880411"}],"next":[{"op":"statusViagem","reply":"status","status":500,"text":"{\"erro\":\"fora\"}"}]})");
    abrir(4711);
    confirmarCancelamento();
    tela->btnCancelaClick();
    EXPECT_EQ(linhas().last(), u("{\"erro\":\"fora\"}"));
    // A failed cancellation leaves the status at 1, which is what lets the next click try again.
    EXPECT_EQ(status(4711), QStringLiteral("1/880411"));
    EXPECT_EQ(logs(), u("Cancelamento viagem INCLUSÃO | Integração Pendente (Servidor) | 4711"));

    confirmarCancelamento();
    tela->btnCancelaClick();
    EXPECT_EQ(linhas().last(), u("Viagem Cancelada com sucesso!"));
    EXPECT_EQ(status(4711), QStringLiteral("3/880411"));
    EXPECT_EQ(sim->log().back().body, R"( {"status_viagem": {"id_novo_status": 2}})");
    EXPECT_EQ(linhasLog(), 2);

    // A refused connection: the failure line and its row.
    sql(QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '2' WHERE SEQUENCIAL_ROMANEIO = 4711"));
    sim->applyScript(R"({"next":[{"op":"statusViagem","reply":"refuse","times":-1}]})");
    confirmarCancelamento();
    tela->btnCancelaClick();
    // Only the two ends of the line are checked, since the connection error's own text stands
    // between them.
    EXPECT_TRUE(linhas().last().startsWith(u("Atenção! Falha no cancelamento da viagem - ")));
    EXPECT_TRUE(linhas().last().endsWith(u(", verique no console de integração")));
    EXPECT_EQ(linhasLog(), 3);
}

TEST_F(TripProviderT, AFailedResolveDoesNotStopALaterCancel)
{
    // Manifest 4710 was never sent, so Resolve refuses it and leaves vErro set on the form.
    tela->btnCorrigeClick();
    EXPECT_EQ(linhas().last(), u("Atenção, viagem não enviada, utilize o botão Envia"));
    EXPECT_TRUE(tela->vErro);

    sim->applyScript(R"({"trips":[{"id":"880411"}]})");
    // The row changes behind the open screen, which is not reopened. The cancellation therefore
    // has to read the current status and trip id from the database, and the error flag from
    // Resolve must not stop it.
    sql(QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = '1', ID_VIAGEM_TRAFEGUS = 880411 WHERE SEQUENCIAL_ROMANEIO = 4710"));
    confirmarCancelamento();
    tela->btnCancelaClick();
    EXPECT_EQ(linhas().last(), u("Viagem Cancelada com sucesso!"));
    EXPECT_EQ(status(4710), QStringLiteral("3/880411"));
}

TEST_F(TripProviderT, WrongCredentialsOrApplicationCodeGetTheHandlersTexts)
{
    // The first send fails on the application code alone, as the password is still right.
    env.set("KALVO_TRAFEGUS_APP_CODE", std::string("999"));
    tela->btn_EnviaClick();
    EXPECT_EQ(linhas().last(), u("Falha de Comunicação, verifique as regras de Acesso a Internet"));
    // The application code is still wrong here, yet the message is now the one about credentials,
    // so a wrong password takes precedence when both are wrong.
    sql(QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_API SET SENHA = 'outra' WHERE ID_INTEGRACAO_API = 10"));
    tela->memoRetorno->clear();
    tela->btn_EnviaClick();
    EXPECT_EQ(linhas().last(), u("Acesso não Autorizado, verifique as Credenciais no Cadastro de API"));
    // One look-up per click: each send ends at the first refused request, without trying the other
    // parties.
    EXPECT_EQ(caminhos(), QStringList({"GET /veiculo/RCL3F07", "GET /veiculo/RCL3F07"}));
}

} // namespace
} // namespace viagemtest
