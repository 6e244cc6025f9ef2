// The trip-release provider of layout "P" against its simulator over TLS: the loading
// confirmation with the manifest's three points of interest and the release request, a release
// answered 200, the release status at 1 and 2 ("DONE", also with 500, and pending), and the
// revert ("REVERTED" and another answer).
#include <gtest/gtest.h>
#include "tests/trip_monitoring/Viagem.h"
#include "tools/kalvo-sim-trip-p/ReleaseSimulator.h"
#include "tests/support/Text.h"

namespace {

namespace tm = U_IntegracaoMonitoramentoViagens;
using viagemtest::kAgora;

using kalvotest::u;

// Used both as the simulator's password and as the SENHA written to the API row, so the
// credentials the screen reads agree with those the simulator expects.
const std::string kUuid = "3f1c7a2e-liberacao-teste";

// Each test gets its own running simulator, API row 30 pointing at it, a fixed clock and a screen
// opened on manifest 7830 at status 0. Tests then script the simulator, click a button and compare
// four traces: the requests received, the stored status, the memo lines and the log rows.
class TripProviderP : public librarytest::LibraryTest {
protected:
    TripProviderP() : LibraryTest(true)
    {
        sync();
        const kalvotest::TestTls& tls = kalvotest::testTls();
        releasesim::Options o;
        o.certFile = tls.certFile;
        o.keyFile = tls.keyFile;
        o.operationCode = "rioclarete";
        o.user = "rioclarete.liberacao";
        o.password = kUuid;
        sim = std::make_unique<releasesim::ReleaseSimulator>(o);
        sim->start();
        env.set("KALVO_CA_FILE", tls.caFile);
        // Done after start(), so the row holds the address of the simulator that is already
        // running.
        sql(QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_API SET URL = :p1, SENHA = :p2 WHERE ID_INTEGRACAO_API = 30"),
            {QString::fromStdString(sim->baseAddress()), QString::fromStdString(kUuid)});
        // tm::agora is shared by the whole process. The previous function is kept so the
        // destructor can put it back; otherwise later tests would run on the fixed time.
        relogio_ = tm::agora;
        tm::agora = [] { return kAgora; };
        tela = plat::ui::createForm<tm::TF_IntegracaoMonitoramentoViagens>(static_cast<QWidget*>(nullptr));
        status("0");
    }
    ~TripProviderP() override
    {
        // The form was created without a parent, so the fixture has to delete it. It goes first,
        // while the fixed clock and the simulator it talks to are still there.
        delete tela;
        tm::agora = relogio_;
        sim->stop();
    }

    void sql(const QString& texto, const QStringList& valores = {}) { viagemtest::executarSql(texto, valores); }
    QString valor(const QString& texto) { return viagemtest::valorSql(texto); }
    // The manifest in that status, the screen opened on it.
    void status(const char* s)
    {
        // The row is changed before FormShow, so the screen opens on the new status. Clearing the
        // memo keeps a line from an earlier run from satisfying a later check, which matters where
        // one test calls this several times.
        sql(QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = :p1 WHERE SEQUENCIAL_ROMANEIO = 7830"), {u(s)});
        tela->memoRetorno->clear();
        tela->vCodigoEmpresa = 3;
        tela->vSequencialRomaneio = 7830;
        tela->FormShow();
    }
    QString statusAtual() { return valor(QStringLiteral("SELECT STATUS_MONITORAMENTO FROM KALVO_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7830")); }
    QStringList caminhos() const
    {
        // Leaves out the token requests and the "/api/" prefix: a POST to /api/rota/5301/liberacao
        // is listed as "POST rota/5301/liberacao". Tests that must also see the token request read
        // sim->log() directly.
        QStringList c;
        for (const releasesim::LoggedRequest& r : sim->log())
            if (r.path != "/api/token") c << QString::fromStdString(r.method + " " + r.path).remove(QStringLiteral("/api/"));
        return c;
    }
    QStringList memo() const { return tela->memoRetorno->lines(); }
    // The log rows after the token: identifier | situation | sent text.
    QStringList log()
    {
        // Ordering by the row's id makes log().last() the newest entry, which several tests rely
        // on.
        return viagemtest::linhasSql(QStringLiteral(
            "SELECT L.IDENTIFICADOR || ' | ' || L.SITUACAO || ' | ' || L.JSON_ENVIO FROM KALVO_MAT.INTEGRACAO_LOG L"
            " WHERE L.IDENTIFICADOR NOT LIKE 'Atualização Token%' ORDER BY L.ID_INTEGRACAO_LOG"));
    }
    void confirmarCancelamento()
    {
        // Has to be called before each click on Cancel, because it registers the answer to the
        // question that the click will raise.
        dialogs->expect(plat::ui::MsgType::Confirmation, u("Atenção! Confirma o cancelamento?!"), plat::ui::Result::Yes);
    }
    // The path is appended with no separator, so callers pass it without a leading slash.
    QString endereco(const char* caminho) const { return QString::fromStdString(sim->baseAddress()) + QString::fromLatin1(caminho); }

    kalvotest::EnvGuard env;
    std::unique_ptr<releasesim::ReleaseSimulator> sim;
    tm::TF_IntegracaoMonitoramentoViagens* tela = nullptr;

private:
    std::function<QDateTime()> relogio_;
};

TEST_F(TripProviderP, SendConfirmsTheLoadingWithEveryPointOfInterestAndRequestsTheRelease)
{
    tela->btn_EnviaClick();
    EXPECT_EQ(caminhos(), QStringList({"POST carregamento", "POST rota/5301/liberacao"}));
    // Entry 0 of the raw log is the token request that caminhos() filters out, so the loading
    // confirmation is entry 1.
    EXPECT_EQ(sim->log()[1].body, R"([{"idRoute":"5301","pois":["POI-DDS-01","POI-CPQ-07","POI-CGR-02"]}])");
    // One click takes the manifest from 0 to 2, because both the confirmation and the release
    // request succeeded.
    EXPECT_EQ(statusAtual(), QStringLiteral("2"));
    const QStringList l = memo();
    EXPECT_TRUE(l.contains(u("Carregamento de Pedidos confirmado")));
    EXPECT_TRUE(l.contains(u("Liberação de Viagem enviada, utilize o botão Resolve para verificar se a Viagem foi Liberada pelo sistema de "
                             "monitoramento")));
    EXPECT_EQ(log(), QStringList({u("Confirmação de Careregamento Concluído INCLUSÃO | Integração Concluida | "
                                    R"([{"idRoute":"5301","pois":["POI-DDS-01","POI-CPQ-07","POI-CGR-02"]}])"),
                                  u("Liberação de Viagem Concluído INCLUSÃO | Integração Concluida | ") + endereco("rota/5301/liberacao")}));
    // The token request is exempt from the bearer check because it is the one that obtains the
    // token; TLS is still required of it.
    for (const auto& r : sim->log()) EXPECT_TRUE(r.secure && (r.bearer || r.path == "/api/token")) << r.path;
    EXPECT_FALSE(tela->vViagemFaturada);
}

TEST_F(TripProviderP, ReleaseAnswered200IsAFailure)
{
    // Only the release request is scripted. The loading confirmation still succeeds, which is why
    // the manifest stops at 1 instead of staying at 0.
    sim->applyScript(R"({"next":[{"op":"liberar","reply":"reply","status":200,"text":"{\"status\":\"PENDING\"}"}]})");
    tela->btn_EnviaClick();
    EXPECT_EQ(statusAtual(), QStringLiteral("1"));
    EXPECT_TRUE(memo().contains(u(R"(Atenção! Falha na Liberação da Viagem - {"status":"PENDING"})")));
    EXPECT_EQ(log().last(), u("Liberação de Viagem Pendente INCLUSÃO | Integração Concluida | Apenas url: ") + endereco("rota/5301/liberacao"));
}

// One row of the table: the status before the click (antes), the simulator's script, the single
// request expected (caminho), the status afterwards (depois) and a memo line that must match in
// full (linha). nome becomes part of the test's name, so it must be unique and hold only
// characters that GoogleTest accepts there.
struct Resolve {
    const char* nome;
    const char* antes;
    const char* script;
    const char* caminho;
    const char* depois;
    const char* linha;
};

class TripProviderPResolve : public TripProviderP, public ::testing::WithParamInterface<Resolve> {};

TEST_P(TripProviderPResolve, FollowsTheManifestsStatus)
{
    const Resolve& r = GetParam();
    // The fixture's constructor opened the screen at status 0, so it is reopened here at the row's
    // starting status before the click.
    status(r.antes);
    sim->applyScript(r.script);
    tela->btnCorrigeClick();
    EXPECT_EQ(caminhos(), QStringList({u(r.caminho)}));
    EXPECT_EQ(statusAtual(), u(r.depois));
    EXPECT_TRUE(memo().contains(u(r.linha))) << memo().join(QLatin1Char('\n')).toStdString();
}

// The stored status picks the request: 1 posts the release, 2 asks for its state. For the latter,
// the "status" member of the body decides and not the HTTP code, so DONE sent with 500 still moves
// 2 to 3, while a body holding only "estado" is a failure and leaves 2.
INSTANTIATE_TEST_SUITE_P(
    Table, TripProviderPResolve,
    ::testing::Values(
        Resolve{"ConfirmedRequestsTheRelease", "1", "{}", "POST rota/5301/liberacao", "2",
                "Liberação de Viagem enviada, utilize o botão Resolve para verificar se a Viagem foi Liberada pelo sistema de monitoramento"},
        Resolve{"DoneReleases", "2", R"({"next":[{"op":"consultar","reply":"reply","text":"{\"status\":\"DONE\"}"}]})",
                "GET rota/5301/liberacao", "3", "Processo de Liberação de Viagem Concluído"},
        Resolve{"DoneWith500StillReleases", "2", R"({"next":[{"op":"consultar","reply":"reply","status":500,"text":"{\"status\":\"DONE\"}"}]})",
                "GET rota/5301/liberacao", "3", "Processo de Liberação de Viagem Concluído"},
        Resolve{"PendingKeepsTheStatus", "2", R"({"next":[{"op":"consultar","reply":"reply","text":"{\"status\":\"IN_PROGRESS\"}"}]})",
                "GET rota/5301/liberacao", "2", "Processo de Liberação Viagem pendente no Pathfind"},
        Resolve{"NoStatusIsAFailure", "2", R"({"next":[{"op":"consultar","reply":"reply","text":"{\"estado\":\"DONE\"}"}]})",
                "GET rota/5301/liberacao", "2", R"(Atenção! Falha na Liberação da Viagem - {"estado":"DONE"})"}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(TripProviderP, RevertReturnsTheManifestToZeroOnlyWhenReverted)
{
    struct Caso {
        const char* nome;
        const char* script;
        const char* depois;
        const char* linha;
    };
    // The successful case stays last, because the check after the loop expects the newest log row
    // to be the completed cancellation.
    const Caso casos[] = {
        {"other answer", R"({"next":[{"op":"reverter","reply":"reply","text":"{\"status\":\"LOCKED\"}"}]})", "3",
         R"(statuscode: 200 error: {"status":"LOCKED"})"},
        {"garbage", R"({"next":[{"op":"reverter","reply":"garbage"}]})", "3", "Atenção! Falha no Cancelamento da Liberação da Viagem - "},
        {"reverted", "{}", "0", "Liberação de Viagem Cancelada"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Every case starts again from 3, whatever the one before it left in the row.
        status("3");
        sim->applyScript(c.script);
        confirmarCancelamento();
        tela->btnCancelaClick();
        EXPECT_EQ(sim->log().back().path, "/api/rota/5301/reverter");
        EXPECT_EQ(statusAtual(), u(c.depois));
        bool achou = false;
        // Compared by prefix, since the expected line of the garbage case ends at the dash and
        // whatever follows it is not fixed.
        for (const QString& l : memo()) achou = achou || l.startsWith(u(c.linha));
        EXPECT_TRUE(achou) << memo().join(QLatin1Char('\n')).toStdString();
    }
    EXPECT_EQ(log().last(), u("Processo de Cancelamento da Liberação de Viagem Concluído INCLUSÃO | Integração Concluida | ")
                                + endereco("rota/5301/reverter"));
}

TEST_F(TripProviderP, CancelOfATripNotReleasedSendsNothing)
{
    status("2");
    confirmarCancelamento();
    tela->btnCancelaClick();
    // Checks the raw log instead of caminhos(), so even a token request would fail the test: the
    // status is refused before anything is sent.
    EXPECT_TRUE(sim->log().empty());
    EXPECT_TRUE(memo().contains(u("Atenção viagem não liberada!")));
}

} // namespace
