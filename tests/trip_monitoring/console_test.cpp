// The integration console of the trip-monitoring screen: the log writer's rows, the token window
// of the bearer layouts with its masked log rows, the resource checks and the HTTP status texts.
#include <gtest/gtest.h>
#include "tests/trip_monitoring/Viagem.h"
#include "tests/support/Text.h"

namespace viagemtest {
namespace {

using kalvotest::u;

// Lets a test call the log writer or the login directly and then read what was stored, using small
// queries for the newest log row and a resource's pointer.
class IntegrationConsole : public ViagemTest {
protected:
    // The last log row's column.
    QString ultimo(const char* coluna)
    {
        // A column name cannot be bound as a parameter, so it is joined into the text and has to
        // be a literal from the test. The highest id is the newest row; without rows the result is
        // an empty text.
        return valor(QStringLiteral("SELECT ") + QString::fromLatin1(coluna)
                     + QStringLiteral(" FROM KALVO_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG = (SELECT MAX(ID_INTEGRACAO_LOG) FROM KALVO_MAT.INTEGRACAO_LOG)"));
    }
    QString ponteiro(int recurso)
    {
        return valor(QStringLiteral("SELECT PONTEIRO_INTEGRACAO FROM KALVO_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = ")
                     + QString::number(recurso));
    }
    // Layout "P" on the console API with the login resource, a stored token and its pointer.
    void bearer(const char* layout, const QString& ponteiroToken)
    {
        // Both API columns point at API 10, so the layouts "P" and "X" can be tested on the same
        // console row.
        sql(QStringLiteral("UPDATE KALVO_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = :p1, ID_API_CARGA_PATHFIND = 10, ID_API_RAVEX = 10 WHERE CODIGO_EMPRESA = 1"),
            {QString::fromLatin1(layout)});
        // The blanks around OP9 are deliberate: the logged request is expected to hold the trimmed
        // code.
        sql(QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_API SET TOKEN = 'guardado-7d1e', DOMINIO = ' OP9 ' WHERE ID_INTEGRACAO_API = 10"));
        // The pointer of resource 101 is the time the stored token counts from, so its value
        // decides whether the token is still usable.
        sql(QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = :p1 WHERE ID_INTEGRACAO_RECURSO = 101"), {ponteiroToken});
        // Opened again after the updates, so that the screen works with the new settings.
        abrir(4710);
    }
};

// One HTTP status with the situation text and the flag its log row has to carry; in these cases
// the flag is 0 only for the completed ones.
struct Situacao {
    int status;
    const char* situacao;
    int resolve;
};

class LogSituation : public IntegrationConsole, public ::testing::WithParamInterface<Situacao> {};

TEST_P(LogSituation, FollowsTheHttpStatus)
{
    const Situacao& c = GetParam();
    // The second argument picks the word added to the identifier: 0 gives INCLUSÃO, 1 ALTERAÇÃO
    // and 2 CONSULTA.
    tela->GravaLogIntegracao(QStringLiteral("BuscarVeiculo"), 2, QStringLiteral("BuscarVeiculo Placa: RCL3F07"), QStringLiteral("{}"),
                             QStringLiteral("https://x/veiculo/RCL3F07"), QStringLiteral("4710"), c.status, 10);
    EXPECT_EQ(ultimo("SITUACAO"), u(c.situacao));
    EXPECT_EQ(ultimo("RESOLVE_INTEGRACAO").toInt(), c.resolve);
    EXPECT_EQ(ultimo("IDENTIFICADOR"), u("BuscarVeiculo Placa: RCL3F07 CONSULTA"));
    EXPECT_EQ(ultimo("CHAVE"), QStringLiteral("4710"));
    EXPECT_EQ(ultimo("TIMESTAMP_LOG"), QStringLiteral("18/12/2026 10:15:30"));
    // The call passes only the resource's name and the API number; the id 102 is found from them.
    EXPECT_EQ(ultimo("ID_INTEGRACAO_RECURSO"), QStringLiteral("102"));
}

// The values sit on the edges of the bands: 200 to 299 is complete, 300 to 414 is pending on the
// client, 500 to 511 on the server, and 999 is a failure. Outside them, as at 199, 415 or 512, the
// situation is unknown but still to be resolved.
INSTANTIATE_TEST_SUITE_P(
    Statuses, LogSituation,
    ::testing::Values(Situacao{199, "ERRO DESCONHECIDO", 1}, Situacao{200, "Integração Concluida", 0},
                      Situacao{299, "Integração Concluida", 0}, Situacao{300, "Integração Pendente (Cliente)", 1},
                      Situacao{414, "Integração Pendente (Cliente)", 1}, Situacao{415, "ERRO DESCONHECIDO", 1},
                      Situacao{500, "Integração Pendente (Servidor)", 1}, Situacao{511, "Integração Pendente (Servidor)", 1},
                      Situacao{512, "ERRO DESCONHECIDO", 1}, Situacao{999, "Integração Pendente (Falha)", 1},
                      Situacao{10061, "ERRO DESCONHECIDO", 1}),
    [](const ::testing::TestParamInfo<Situacao>& i) { return std::to_string(i.param.status); });

TEST_F(IntegrationConsole, KeepsTheFirst2000CharactersAndTheShortOutcomeForLayoutT)
{
    // Longer than the limit, so 500 of the 2500 characters have to be dropped.
    const QString resposta = QString(2500, QLatin1Char('x'));
    tela->vMsgRetorno = QStringLiteral("Sucesso");
    tela->GravaLogIntegracao(QStringLiteral("InserirViagem"), 0, QString(), resposta, QStringLiteral("{}"), QStringLiteral("4710"), 201, 10);
    EXPECT_EQ(ultimo("JSON_RETORNO"), QString(2000, QLatin1Char('x')));
    EXPECT_EQ(ultimo("MENSAGEM_RETORNO"), QStringLiteral("Sucesso"));
    // With an empty identifier only the operation word is left, without a leading blank.
    EXPECT_EQ(ultimo("IDENTIFICADOR"), u("INCLUSÃO"));

    sql(QStringLiteral("UPDATE KALVO_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'X', ID_API_RAVEX = 10 WHERE CODIGO_EMPRESA = 1"));
    abrir(4710);
    tela->GravaLogIntegracao(QStringLiteral("InserirViagem"), 1, QStringLiteral("Teste"), resposta, QStringLiteral("{}"), QStringLiteral("4710"), 201, 10);
    // Under layout "X" the message column takes the cut reply, although vMsgRetorno was given a
    // text earlier.
    EXPECT_EQ(ultimo("MENSAGEM_RETORNO"), QString(2000, QLatin1Char('x')));
    EXPECT_EQ(ultimo("IDENTIFICADOR"), u("Teste ALTERAÇÃO"));
}

TEST_F(IntegrationConsole, AnUnknownResourceWritesNothingAndTheRouteImportKeepsItsPointer)
{
    // The log row needs the id of a resource, and no resource of API 10 has this name, so the
    // writer leaves without inserting.
    tela->GravaLogIntegracao(QStringLiteral("naoExiste"), 0, QStringLiteral("x"), QStringLiteral("{}"), QString(), QString(), 200, 10);
    EXPECT_EQ(linhasLog(), 0);

    sql(QStringLiteral("INSERT INTO KALVO_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE,"
                       " PONTEIRO_INTEGRACAO) VALUES (150, 10, 'obterRotas', 'rotas', '01/12/2026 00:00:00')"));
    tela->GravaLogIntegracao(QStringLiteral("obterRotas"), 2, QString(), QStringLiteral("{}"), QString(), QString(), 200, 10);
    EXPECT_EQ(linhasLog(), 1);
    // The row is written, yet the pointer keeps its December 1 value instead of moving to the
    // fixed clock, as the login's pointer does after a new token.
    EXPECT_EQ(ponteiro(150), QStringLiteral("01/12/2026 00:00:00"));
    // Also as the button handler names it (the console look-up's upper-case name).
    tela->GravaLogIntegracao(QStringLiteral("OBTERROTAS"), 2, QString(), QStringLiteral("{}"), QString(), QString(), 200, 10);
    EXPECT_EQ(linhasLog(), 2);
    EXPECT_EQ(ponteiro(150), QStringLiteral("01/12/2026 00:00:00"));
}

TEST_F(IntegrationConsole, StoredTokenIsReusedToTheSecondOfItsWindow)
{
    bearer("P", QStringLiteral("18/12/2026 08:15:30"));  // 120 minutes ago
    tela->actionButton = QStringLiteral("Envia");
    EXPECT_TRUE(tela->Autenticacao(10, QStringLiteral("Authenticate")));
    EXPECT_EQ(tela->accessToken, QStringLiteral("guardado-7d1e"));
    // An empty request log proves that the token came from the database and not from a login that
    // returned the same result.
    EXPECT_TRUE(sim->log().empty());
    EXPECT_EQ(linhasLog(), 0);

    // From 08:15:29 to 10:15:30 is 7201 seconds, one past the 7200 that were still accepted above.
    bearer("P", QStringLiteral("18/12/2026 08:15:29"));  // one second more
    EXPECT_TRUE(tela->Autenticacao(10, QStringLiteral("Authenticate")));
    // Exactly one, because the reuse before it sent nothing.
    ASSERT_EQ(sim->log().size(), 1u);
    EXPECT_NE(tela->accessToken, QStringLiteral("guardado-7d1e"));
    EXPECT_FALSE(tela->accessToken.isEmpty());
    EXPECT_EQ(valor(QStringLiteral("SELECT TOKEN FROM KALVO_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 10")), tela->accessToken);
    // The logged exchange holds neither the password nor the token.
    EXPECT_EQ(ultimo("IDENTIFICADOR"), u("Atualização Token INCLUSÃO"));
    // The whole text is compared: the domain arrives trimmed to OP9 and the uuid is masked.
    EXPECT_EQ(ultimo("JSON_ENVIO"), QStringLiteral(R"({"operationCode":"OP9","userCode":"rioclarete.integracao","uuid":"***"})"));
    EXPECT_TRUE(ultimo("JSON_RETORNO").contains(QStringLiteral(R"("token":"***")")));
    EXPECT_FALSE(ultimo("JSON_RETORNO").contains(tela->accessToken));
    EXPECT_FALSE(ultimo("MENSAGEM_RETORNO").contains(tela->accessToken));
    // The pointer now holds the fixed clock's time, which starts the new token's window.
    EXPECT_EQ(ponteiro(101), QStringLiteral("18/12/2026 10:15:30"));
}

TEST_F(IntegrationConsole, FormTokenRequestLogsAnEmptyObjectAndAFailedOneKeepsTheStoredToken)
{
    // A pointer more than seventeen days old lies far outside the window, which forces a request.
    bearer("X", QStringLiteral("01/12/2026 00:00:00"));
    EXPECT_TRUE(tela->Autenticacao(10, QStringLiteral("Authenticate")));
    EXPECT_EQ(ultimo("JSON_ENVIO"), QStringLiteral("{}"));
    EXPECT_TRUE(ultimo("JSON_RETORNO").contains(QStringLiteral(R"("access_token":"***")")));

    // Repeated because the successful login has replaced both the token and its pointer; without
    // it the failure below would not be reached.
    bearer("X", QStringLiteral("01/12/2026 00:00:00"));
    // Applies to the next login only, and answers it with status 401 and a JSON text.
    sim->applyScript(R"({"next":[{"op":"login","reply":"status","status":401,"text":"{\"error\":[\"senha\"]}"}]})");
    tela->memoRetorno->clear();
    EXPECT_FALSE(tela->Autenticacao(10, QStringLiteral("Authenticate")));
    EXPECT_TRUE(tela->vErro);
    EXPECT_EQ(tela->vIdentificador, u("Validação Token Pendente"));
    EXPECT_EQ(tela->vStatusCode, 401);
    EXPECT_EQ(linhas().last(), u("Erro ao executar {\"error\":[\"senha\"]}"));
    EXPECT_EQ(ultimo("IDENTIFICADOR"), u("Atualização Token Falha INCLUSÃO"));
    // The screen keeps the real status 401, but the row carries the failure situation; a row
    // logged with 401 would fall in the 300 to 414 band and blame the client.
    EXPECT_EQ(ultimo("SITUACAO"), u("Integração Pendente (Falha)"));
    EXPECT_EQ(valor(QStringLiteral("SELECT TOKEN FROM KALVO_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 10")), QStringLiteral("guardado-7d1e"));
    // The stored token survives in the database, but the screen holds none, so an expired one is
    // not used by mistake.
    EXPECT_TRUE(tela->accessToken.isEmpty());
}

TEST_F(IntegrationConsole, MissingCredentialsAndResourceShowBothLinesAndStopQuietly)
{
    // Renaming the resource makes the look-up of "Authenticate" fail while the credentials stay
    // complete.
    sql(QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_RECURSO SET NOME_RECURSO = 'Login' WHERE ID_INTEGRACAO_RECURSO = 101"));
    tela->btn_EnviaClick();
    // The list is compared whole, so the order of the messages and the empty line at the end count
    // too.
    EXPECT_EQ(linhas(), QStringList({u("Executando Autenticação"),
                                     u("Atenção, recurso login não parametrizado no Console de Integração"),
                                     u("Atenção, recurso Authenticate não parametrizado na API 10, verifique no console de Integração."),
                                     QString()}));
    EXPECT_EQ(tela->vIdentificador, u("Recurso Pendente"));
    EXPECT_EQ(tela->vStatusCode, 999);
    // The failure is logged on "Authenticate", which the API lacks: no row.
    EXPECT_EQ(linhasLog(), 0);
    EXPECT_TRUE(sim->log().empty());

    sql(QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_RECURSO SET NOME_RECURSO = 'Authenticate' WHERE ID_INTEGRACAO_RECURSO = 101"));
    // A password of blanks only, which has to be treated as missing.
    sql(QStringLiteral("UPDATE KALVO_MAT.INTEGRACAO_API SET SENHA = '  ' WHERE ID_INTEGRACAO_API = 10"));
    tela->memoRetorno->clear();
    tela->btn_EnviaClick();
    EXPECT_EQ(linhas(), QStringList({u("Executando Autenticação"),
                                     u("Atenção, recurso login não parametrizado no Console de Integração"), QString()}));
    // This time a row is written, because the resource to log it on exists again.
    EXPECT_EQ(ultimo("IDENTIFICADOR"), u("Autenticação Pendente INCLUSÃO"));
    EXPECT_EQ(ultimo("SITUACAO"), u("Integração Pendente (Falha)"));
}

TEST_F(IntegrationConsole, SequenceNamesAMissingSequence)
{
    // The blanks around the name have to be tolerated.
    EXPECT_GT(tela->Sequence(QStringLiteral(" kalvo_mat.sq_integracao_log ")), 0);
    try {
        tela->Sequence(QStringLiteral("kalvo_mat.sq_nao_existe"));
        FAIL() << "no exception";
    } catch (const std::exception& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), u("Sequence kalvo_mat.sq_nao_existe não existe!"));
    }
}

TEST(ValidaStatusHTTP, GivesTheMessageOfEachClientError)
{
    // A null message means that the status must pass without an exception. 399 and 500 sit just
    // outside the 4xx range, and 402, 405 and 499 get the general text.
    const struct {
        int status;
        const char* mensagem;
    } casos[] = {{400, "Falha de Comunicação, verifique a URL no Cadastro de API"},
                 {404, "Falha de Comunicação, verifique a URL no Cadastro de API"},
                 {401, "Acesso não Autorizado, verifique as Credenciais no Cadastro de API"},
                 {403, "Falha de Comunicação, verifique as regras de Acesso a Internet"},
                 {402, "Falha de Comunicação"}, {405, "Falha de Comunicação"}, {499, "Falha de Comunicação"},
                 {200, nullptr}, {201, nullptr}, {399, nullptr}, {500, nullptr}, {0, nullptr}};
    for (const auto& c : casos) {
        try {
            tm::TF_IntegracaoMonitoramentoViagens::ValidaStatusHTTP(c.status);
            // Reached only when nothing was thrown, so an expected message that did not come fails
            // here.
            EXPECT_EQ(c.mensagem, nullptr) << c.status;
        } catch (const std::exception& e) {
            // Fatal, because the next line converts the message and must not be given a null
            // pointer.
            ASSERT_NE(c.mensagem, nullptr) << c.status;
            EXPECT_EQ(QString::fromUtf8(e.what()), u(c.mensagem)) << c.status;
        }
    }
}

TEST(GetCamposJsonString, SearchesDepthFirstThroughFirstArrayElements)
{
    // The first match in document order wins, and names are compared without regard to case or
    // outer blanks. An array is entered through its first element only: {"x":1} there hides the 9
    // behind it, and the search goes on to the 5. An empty array is passed over, but a first
    // element that is a plain number ends the search with an empty text. A match that is itself an
    // object also gives an empty text.
    const struct {
        const char* json;
        const char* nome;
        const char* esperado;
    } casos[] = {
        {R"({"a":{"codigo":5}})", "CODIGO", "5"},
        {R"({"lista":[],"codigo":5})", "codigo", "5"},
        {R"({"lista":[7],"codigo":5})", "codigo", ""},
        {R"({"lista":[{"x":1},{"codigo":9}],"codigo":5})", "codigo", "5"},
        {R"({"lista":[{"codigo":"12"}],"codigo":5})", "codigo", "12"},
        {R"({" codigo ":"aparado"})", "codigo", "aparado"},
        {R"({"codigo":{"interno":1}})", "codigo", ""},
        {R"({"a":{"b":{"cod_viagem":880411}}})", "cod_viagem", "880411"},
        {R"({"nome":"João","codigo":"x"})", "codigo", "x"},
        {R"({"nome":"João"})", "nome", "Jo?o"},
        {R"({"nome":"Jo\u00e3o"})", "nome", "João"},
        {R"({"ok":true})", "ok", "true"},
        {R"([{"codigo":1}])", "codigo", ""},
        {"não é JSON", "codigo", ""},
        {"", "codigo", ""},
        {R"({"outro":1})", "codigo", ""},
    };
    for (const auto& c : casos)
        EXPECT_EQ(tm::getCamposJsonString(QString::fromUtf8(c.json), QString::fromUtf8(c.nome)), QString::fromUtf8(c.esperado)) << c.json;
}

} // namespace
} // namespace viagemtest
