// The slip registration client over the registration service's simulator, on loopback over TLS:
// the replies of a registration with their log lines and history rows, printing and storing the
// downloaded slips, the discard of a failed slip, and what never reaches a log.
#include <gtest/gtest.h>

#include "bank_slips/U_PlugBoleto.h"
#include "bank_slips/api/GeracaoBoletos.h"
#include "frame/GlobalRegistry.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "tests/bank_slips/Registro.h"
#include "tests/support/Text.h"

namespace {

using plat::ui::MsgType;

using kalvotest::u8;

class SlipRegistration : public registrotest::RegistroTest {
protected:
    // Tells the simulator what to hold or to answer; it must run before the call it is meant for.
    void script(const std::string& json) { sim->applyScript(json); }
    // Reads one column of the title's newest history row, the one with the highest id.
    std::string historico(const char* coluna, int titulo = 9201)
    {
        return texto(std::string("SELECT ") + coluna + " FROM KALVO_FIN.HISTORICO_PLUGBOLETO WHERE SEQUENCIAL_TITULO_RECEBER = "
                     + std::to_string(titulo) + " ORDER BY ID_HISTORICO_PLUGBOLETO DESC");
    }
    std::string id(int titulo = 9201)
    {
        return texto("SELECT ID_INTEGRACAO_PLUGBOLETO FROM KALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = "
                     + std::to_string(titulo));
    }
    // Registers the titles through the published call, with the progress log.
    void registra(const QString& lista = QStringLiteral("9201"))
    {
        // The query stays owned here and outlives the call, which gets it by reference.
        auto q = titulos(lista);
        // Looked up by its published name, the way another module reaches it, so a missing or
        // differently typed registration fails here as well.
        const auto* registrar = GlobalRegistry::callable<bank_slips::TRegistrarBoletosPlugBoleto>(
            QString::fromLatin1(bank_slips::kRegistrarBoletosPlugBoleto));
        // An ASSERT in a helper leaves the helper only; the test goes on and fails again on its
        // own checks.
        ASSERT_NE(registrar, nullptr);
        (*registrar)(nullptr, *q, observacoes, &log);
    }
    // Prints through the published call. The origin decides whether a slip already stored is
    // stored again, which EdocStoresOnceAndReceivableTitlesEveryRun covers.
    void imprime(const QString& origem = QStringLiteral("E-DOC"), const QString& lista = QStringLiteral("9201"))
    {
        auto q = impressao(lista);
        const auto* imprimir = GlobalRegistry::callable<bank_slips::TImprimirBoletosPlugBoleto>(
            QString::fromLatin1(bank_slips::kImprimirBoletosPlugBoleto));
        ASSERT_NE(imprimir, nullptr);
        (*imprimir)(nullptr, *q, QStringLiteral("GESTAO_VENDAS"), origem, {});
    }
    // Puts the title in the state after a registration without sending one: the id goes into the
    // title's row and the simulator gets a slip with the same id. The two must agree, or the
    // service would not know the slip. The reason given here shows up in the tests only for a slip
    // in the state FALHA.
    void registrado(const std::string& id = "PB777", const std::string& situacao = "SALVO")
    {
        host->execute("UPDATE KALVO_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = '" + id
                      + "' WHERE SEQUENCIAL_TITULO_RECEBER = 9201");
        script(R"({"slips": [{"id": ")" + id + R"(", "situacao": ")" + situacao + R"(", "motivo": "Carteira inválida"}]})");
    }
    // Counts stored slips of title 9201 alone; other titles in the same list are not seen here.
    int armazenados() { return contagem("SELECT COUNT(*) FROM KALVO_FIN.TITULO_RECEBER_BOLETO WHERE SEQUENCIAL_TITULO_RECEBER = 9201"); }

    // The progress log passed by registra(). It gathers lines across calls within one test.
    plat::ui::RichLog log;
};

struct CasoRegistro {
    const char* nome;
    const char* resposta;     // the simulator's outcome ("" the default success)
    // Whether the title must keep the service's id after the reply. It is separate from resultado,
    // since one kind of failure keeps it.
    bool guardaId;
    const char* resultado;    // the history row's RESULTADO
    const char* linhas;       // the progress log's lines, joined by "|"
};

class SlipRegistrationReplies : public SlipRegistration, public ::testing::WithParamInterface<CasoRegistro> {};

// Sends one title per case and checks what a reply leaves behind: the id on the title, the lines
// in the log, the single history row and the request as the simulator received it.
TEST_P(SlipRegistrationReplies, GiveTheirIdLogLinesAndHistory)
{
    const CasoRegistro& c = GetParam();
    // Queues the reply for the registration about to be sent. The id has a dash and a slash, so a
    // column or parser that takes only letters and digits would lose part of it.
    script(std::string(R"({"next": [{"op": "registro", "reply": ")") + c.resposta + R"(", "id": "PB-1/2"}]})");
    registra();
    // True on both sides or false on both: an id where none should be kept fails just like a
    // missing one.
    EXPECT_EQ(id().empty(), !c.guardaId);
    if (c.guardaId) {
        EXPECT_EQ(id(), "PB-1/2");
        // The remittance type is set together with the id.
        EXPECT_EQ(texto("SELECT TIPO_REMESSA FROM KALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 9201"), "PG");
    }
    // Two log lines come out as one string with a bar between them, so the case table can state
    // them in a single field. Trailing spaces in the messages count.
    EXPECT_EQ(log.lines().join(u'|'), u8(c.linhas));
    EXPECT_EQ(historico("RESULTADO"), c.resultado);
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO_FIN.HISTORICO_PLUGBOLETO"), 1);
    // The request went whole, as windows-1252 text, with the service's headers.
    const auto pedidos = sim->log();
    // One title makes one request; the ASSERT also guards the index used below.
    ASSERT_EQ(pedidos.size(), 1u);
    EXPECT_EQ(pedidos[0].environment, "homologacao");
    EXPECT_TRUE(pedidos[0].secure);
    EXPECT_NE(pedidos[0].body.find("\"TituloMensagem01\":\"Referente a nota 88009, pedido 77009.\""), std::string::npos);
    // The history must keep the very text that the service got, so that a refused registration can
    // be studied from the row alone.
    EXPECT_EQ(QString::fromStdString(historico("JSON_ENVIO")).toStdString(), pedidos[0].text);
}

// Success and falha_com_id both store the id, but the second writes Erro and logs nothing. The two
// HTTP errors give a line naming the title and a second one with the likely cause. The case names
// become part of the test names, so they may hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Respostas, SlipRegistrationReplies,
    ::testing::Values(
        CasoRegistro{"sucesso", "", true, "Sucesso", "Boleto com título nosso número 00000009201 foi incluído."},
        CasoRegistro{"falha_com_id", "falha_com_id", true, "Erro", ""},
        CasoRegistro{"falha", "falha", false, "Erro",
                     "Ocorreu um erro:\"TituloNossoNumero\":\"Nosso número já utilizado em outro título\""},
        CasoRegistro{"http400", "http400", false, "Erro",
                     "Boleto com o título nosso número 00000009201 não foi incluído. |Verifique os campos Cedente Conta "
                     "Número, Cedente Código Banco e/ou Cedente Convenio Número. Campos Obrigatórios. "},
        CasoRegistro{"http403", "http403", false, "Erro",
                     "Boleto com título nosso número 00000009201 não foi incluído. |Número do Banco, Conta e/ou Dígito "
                     "Verificador Inválidos. "}),
    [](const ::testing::TestParamInfo<CasoRegistro>& i) { return std::string(i.param.nome); });

TEST_F(SlipRegistration, ErrorReplyTextIsLoggedAndWithoutALogA403IsAWarning)
{
    script(R"({"next": [{"op": "registro", "reply": "http403"}]})");
    // The expected dialog is announced before the call, because the warning is raised and answered
    // inside it.
    dialogs->expect(MsgType::Warning,
                    u8(" Boleto 00000009201 não Gerado, Número do Banco, Conta e/ou Dígito Verificador Inválidos. "));
    auto q = titulos(QStringLiteral("9201"));
    // With no log to write to, a 403 shows a warning and the call returns normally, unlike the
    // failure in the next test, which throws.
    U_PlugBoleto::registrarBoletosPlugBoleto(*q, observacoes, nullptr);
    // The history keeps the service's reply as it came and not the friendlier text of the warning.
    EXPECT_EQ(historico("MENSAGEM"), u8("{\"_status\":\"erro\",\"_mensagem\":\"Conta não autorizada\"}").toStdString());
    EXPECT_TRUE(id().empty());
}

TEST_F(SlipRegistration, WithoutALogAFailedTitleRaisesItsErrorLines)
{
    script(R"({"next": [{"op": "registro", "reply": "falha"}]})");
    auto q = titulos(QStringLiteral("9201"));
    try {
        U_PlugBoleto::registrarBoletosPlugBoleto(*q, observacoes, nullptr);
        // Reached only when nothing was thrown. FAIL leaves the test, so the handler below is not
        // involved.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The exception carries the same text that the falha case finds in the log; without a log
        // it is the only way for the caller to learn of it.
        EXPECT_EQ(u8(e.what()), u8("Ocorreu um erro:\"TituloNossoNumero\":\"Nosso número já utilizado em outro título\""));
    }
}

// A connection the service closes and a reply that is not JSON end the run with the error; the
// title's call is in the history, the next title is not sent.
TEST_F(SlipRegistration, TransportFailuresEndTheRunAfterTheirHistoryRow)
{
    for (const char* resposta : {"refuse", "garbage"}) {
        SCOPED_TRACE(resposta);
        // Clears the previous reply and the request log; together with the DELETE below it lets
        // the second round count from zero.
        sim->reset();
        host->execute("DELETE FROM KALVO_FIN.HISTORICO_PLUGBOLETO");
        script(std::string(R"({"next": [{"op": "registro", "reply": ")") + resposta + R"(", "times": -1}]})");
        // Two titles go in so that the checks can tell a run that stops at the first from one that
        // carries on.
        EXPECT_THROW(registra(QStringLiteral("9201, 9202")), std::exception);
        EXPECT_EQ(historico("RESULTADO"), "Erro");
        EXPECT_FALSE(historico("MENSAGEM").empty());
        // One row only: the first title's call was recorded before the error left the run, and the
        // second was never tried.
        EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO_FIN.HISTORICO_PLUGBOLETO"), 1);
        EXPECT_TRUE(id().empty());
        EXPECT_TRUE(id(9202).empty());
    }
}

TEST_F(SlipRegistration, TitlesAlreadyRegisteredSendNothing)
{
    // Gives the titles the ids PB9201 and PB9202. Having any id is what makes the run pass them
    // over; the simulator itself knows neither.
    host->execute("UPDATE KALVO_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'PB' || SEQUENCIAL_TITULO_RECEBER "
                  "WHERE SEQUENCIAL_TITULO_RECEBER IN (9201, 9202)");
    registra(QStringLiteral("9201, 9202"));
    EXPECT_TRUE(sim->log().empty());
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO_FIN.HISTORICO_PLUGBOLETO"), 0);
    EXPECT_TRUE(log.lines().isEmpty());
}

TEST_F(SlipRegistration, TwoTitlesAreSentOneByOneInTheirOrder)
{
    registra(QStringLiteral("9201, 9202"));
    EXPECT_EQ(log.lines().join(u'|'), u8("Boleto com título nosso número 00000009201 foi incluído.|"
                                         "Boleto com título nosso número 00000009202 foi incluído."));
    // Guards the index of the second request below.
    ASSERT_EQ(sim->log().size(), 2u);
    // The second request must be about the second title, which shows the order as well as the
    // number of requests.
    EXPECT_NE(sim->log()[1].text.find("00000009202"), std::string::npos);
    EXPECT_FALSE(id(9202).empty());
}

// ---- printing ----

struct CasoImpressao {
    const char* nome;
    const char* preparo;      // a script for the simulator after the title is registered ("" none)
    // False gives the title an id, PB404, that the simulator has no slip for.
    bool registradoNoServico;
    // Slips expected in the database after one print run.
    int armazenados;
    const char* resultado;
    const char* mensagem;
};

class SlipPrintReplies : public SlipRegistration, public ::testing::WithParamInterface<CasoImpressao> {};

// Prints one title per case. An exception would fail the test, so each of these replies must let
// the run finish, even the one recorded as Erro.
TEST_P(SlipPrintReplies, StoreWhatTheyShouldAndLogIt)
{
    const CasoImpressao& c = GetParam();
    if (c.registradoNoServico) registrado();
    else host->execute("UPDATE KALVO_FIN.TITULO_RECEBER SET ID_INTEGRACAO_PLUGBOLETO = 'PB404' WHERE SEQUENCIAL_TITULO_RECEBER = 9201");
    // Applied after registrado(), whose slip stays in place: the script only queues a different
    // answer for one operation.
    if (*c.preparo) script(c.preparo);
    imprime();
    EXPECT_EQ(armazenados(), c.armazenados);
    EXPECT_EQ(historico("RESULTADO"), c.resultado);
    EXPECT_EQ(historico("MENSAGEM"), u8(c.mensagem).toStdString());
}

// An id the service does not know stores nothing yet counts as Sucesso. A print still in progress
// is noted in the message, and its slip is stored all the same. A download that is not a PDF must
// not reach the table, and its row says Erro.
INSTANTIATE_TEST_SUITE_P(
    Respostas, SlipPrintReplies,
    ::testing::Values(
        CasoImpressao{"desconhecido", "", false, 0, "Sucesso", ""},
        CasoImpressao{"impresso", "", true, 1, "Sucesso", ""},
        CasoImpressao{"processando", R"({"next": [{"op": "impressao", "reply": "PROCESSANDO"}]})", true, 1, "Sucesso",
                      "Impressão em processamento"},
        CasoImpressao{"nao_pdf", R"({"next": [{"op": "download", "reply": "nao_pdf"}]})", true, 0, "Erro",
                      "O arquivo do boleto recebido do serviço não é um PDF."}),
    [](const ::testing::TestParamInfo<CasoImpressao>& i) { return std::string(i.param.nome); });

TEST_F(SlipRegistration, StoredSlipHoldsTheServedBytesUnderItsName)
{
    // The id holds a space and a slash, two characters that would break an address if they were
    // pasted into it as they are.
    registrado("PB 9/1");
    imprime();
    // One string compares three columns at once. The amount appears with a decimal comma, and the
    // creating user must be the user of the database session.
    EXPECT_EQ(texto("SELECT ORIGEM || '/' || VALOR_BOLETO || '/' || USUARIO_CRIACAO FROM KALVO_FIN.TITULO_RECEBER_BOLETO"),
              "A/1234,5/" + texto("SELECT USER FROM DUAL"));
    // The stored name is pb, the day and the id with its slash kept, since here it is only a
    // column value and not a path.
    EXPECT_EQ(texto("SELECT NOME_ARQUIVO FROM KALVO_FIN.TITULO_RECEBER_BOLETO"),
              "pb_" + QDate::currentDate().toString(QStringLiteral("dd-MM-yyyy")).toStdString() + "_PB 9/1.pdf");
    // Read through a query of its own to get the raw bytes of the column, which a text helper
    // could alter.
    plat::db::Query q;
    q.sql.setText(QStringLiteral("SELECT BOLETO_IMPRESSO FROM KALVO_FIN.TITULO_RECEBER_BOLETO"));
    q.open();
    const QByteArray guardado = q.field(0).asBytes();
    EXPECT_EQ(guardado.toStdString(), boletosim::SlipRegistrationSimulator::pdf());
    // Bytes above 0x7F would suffer if the PDF passed through a text conversion on its way;
    // finding them shows that the comparison above covers such bytes.
    EXPECT_TRUE(guardado.contains("\x81\x8D"));
    // The id went percent-encoded into the query and the protocol into the path.
    bool consulta = false;
    // The query in the log is already decoded, so the id must appear in it exactly as the title
    // has it.
    for (const auto& r : sim->log())
        if (r.method == "GET" && r.path.find("/api/v1/boletos") != std::string::npos && r.query == "IdIntegracao=PB 9/1") consulta = true;
    EXPECT_TRUE(consulta);
}

// Two E-DOC runs leave one slip. Two runs for receivable titles then add one each, making three,
// and an origin of neither kind adds nothing to them.
TEST_F(SlipRegistration, EdocStoresOnceAndReceivableTitlesEveryRun)
{
    registrado();
    imprime(QStringLiteral("E-DOC"));
    imprime(QStringLiteral("E-DOC"));
    EXPECT_EQ(armazenados(), 1);
    imprime(QStringLiteral("TITULOS_RECEBER"));
    imprime(QStringLiteral("TITULOS_RECEBER"));
    EXPECT_EQ(armazenados(), 3);
    imprime(QStringLiteral("OUTRA"));
    EXPECT_EQ(armazenados(), 3);
}

// A slip the service failed is discarded there, its id cleared (so that the title can be
// registered again), the user warned, and the run stopped with the service's reason.
TEST_F(SlipRegistration, FailedSlipIsDiscardedItsIdClearedAndTheRunStopped)
{
    // The state FALHA is the service's own verdict on the slip. The print is what discovers it,
    // since the title still looks registered here.
    registrado("PB778", "FALHA");
    dialogs->expect(MsgType::Warning, u8("Atenção! Boleto em situação de Falha, por favor, verifique os dados do título."));
    try {
        imprime();
        // The user's warning alone is not enough: the run must also end with an exception, so that
        // later titles are not printed.
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(u8(e.what()), u8("Boleto em situação de Falha: Carteira inválida"));
    }
    EXPECT_TRUE(id().empty());
    EXPECT_EQ(armazenados(), 0);
    EXPECT_EQ(historico("RESULTADO"), "Erro");
    EXPECT_EQ(historico("MENSAGEM"), u8("Boleto em situação de Falha: Carteira inválida").toStdString());
    // The discard must name this one slip, as a JSON list, and travel over TLS.
    bool descarte = false;
    for (const auto& r : sim->log())
        if (r.path.find("/descarta/lote") != std::string::npos) descarte = r.text == "[\"PB778\"]" && r.secure;
    EXPECT_TRUE(descarte);
    // The simulator keeps the slip and only marks it, so the count stays at one.
    ASSERT_EQ(sim->slips().size(), 1u);
    EXPECT_TRUE(sim->slips()[0].descartado);
}

TEST_F(SlipRegistration, PrintReplyWithoutDataEndsTheRun)
{
    registrado();
    // The print is accepted but its reply lacks the object the run reads next; the run must stop
    // there and say so in the history.
    script(R"({"next": [{"op": "impressao", "reply": "sem_dados"}]})");
    EXPECT_THROW(imprime(), std::runtime_error);
    EXPECT_EQ(historico("MENSAGEM"), u8("Atenção boleto não processado! Objeto _dados não encontrado").toStdString());
}

// A server whose certificate does not chain to the trusted authority is refused before anything
// is sent; the token is in no log, history row or error.
TEST_F(SlipRegistration, WrongAuthorityIsRefusedAndTheTokenIsNeverLogged)
{
    // A registration and a good print come first, so that the log and the history hold real
    // traffic for the token search at the end.
    registra();
    registrado("PB779");
    imprime();
    // The authority is changed only now: the calls above needed the right one to go through.
    env.set("KALVO_CA_FILE", kalvotest::testTls().otherCaFile);
    const size_t antes = sim->log().size();
    QString erro;
    try {
        // This origin fetches a slip again although one is already stored, so the run has a reason
        // to connect.
        imprime(QStringLiteral("TITULOS_RECEBER"));
    } catch (const std::exception& e) {
        erro = u8(e.what());
    }
    EXPECT_TRUE(erro.contains(QStringLiteral("TLS"))) << erro.toStdString();
    // No new request in the log means that the handshake failed before the token or any data went
    // out.
    EXPECT_EQ(sim->log().size(), antes);
    EXPECT_EQ(historico("RESULTADO"), "Erro");

    const QString token = QString::fromStdString(registrotest::kToken);
    EXPECT_FALSE(erro.contains(token));
    EXPECT_FALSE(log.lines().join(u'\n').contains(token));
    // Searches the request, the reply and the message of every row, not just those of the refused
    // call.
    EXPECT_EQ(contagem("SELECT COUNT(*) FROM KALVO_FIN.HISTORICO_PLUGBOLETO WHERE JSON_ENVIO LIKE '%" + registrotest::kToken
                       + "%' OR JSON_RETORNO LIKE '%" + registrotest::kToken + "%' OR MENSAGEM LIKE '%" + registrotest::kToken + "%'"),
              0);
    // Registration, print and refused print leave at least three rows; without this the search
    // above could pass on an empty table.
    EXPECT_GE(contagem("SELECT COUNT(*) FROM KALVO_FIN.HISTORICO_PLUGBOLETO"), 3);
}

// The token travels in a header only over TLS unless plain http is allowed; the discard address
// stays secure.
TEST_F(SlipRegistration, AddressesAreSecureUnlessPlainHttpIsAllowed)
{
    U_PlugBoleto::TServicosPlugBoleto s;
    // Without SetProducao the addresses are those of the homologacao environment.
    EXPECT_EQ(s.IncluiServicoBoleto(), QString::fromStdString("https://" + sim->baseAddress("homologacao") + "/api/v1/boletos/lote"));
    s.SetProducao(QStringLiteral("1"));
    EXPECT_EQ(s.ProtocoloPDF(), QString::fromStdString("https://" + sim->baseAddress("producao") + "/api/v1/boletos/impressao/lote/"));
    // The remittance address stays on homologacao even after SetProducao has moved the others
    // checked here.
    EXPECT_EQ(s.GeraArquivoRemessa(), QString::fromStdString("https://" + sim->baseAddress("homologacao") + "/api/v1/remessas/lote"));
    // A new object is built after each change of the environment, so the result does not depend on
    // when the variables are read.
    env.set("KALVO_BOLETO_REGISTRO_HTTP", std::string("1"));
    U_PlugBoleto::TServicosPlugBoleto h;
    EXPECT_TRUE(h.ConsultaBoleto().startsWith(QLatin1String("http://")));
    // Plain http is allowed for the other addresses only; this one keeps https.
    EXPECT_TRUE(h.DescartaServicoBoleto().startsWith(QLatin1String("https://")));
    // Removes the variable altogether. A missing address must raise an error when it is asked for,
    // rather than give a request without a host.
    env.set("KALVO_BOLETO_REGISTRO_URL_HOMOLOGACAO", std::nullopt);
    U_PlugBoleto::TServicosPlugBoleto vazio;
    EXPECT_THROW(vazio.IncluiServicoBoleto(), std::runtime_error);
}

} // namespace
