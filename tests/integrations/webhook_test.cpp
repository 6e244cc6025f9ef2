// The webhook client through the reclassification the e-document screens send when a
// shipment's invoicing is undone: against the webhook simulator over TLS, on the client's own
// session while the shared session holds the undo's transaction and then rolls it back.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "frame/GlobalRegistry.h"
#include "integrations/Webhooks.API.Conn.h"
#include "integrations/Webhooks.API.Reclassificacao.h"
#include "integrations/api/Integracoes.h"
#include "platform/db/Query.h"
#include "tests/integrations/Integracoes.h"
#include "tools/kalvo-sim-webhook/WebhookSimulator.h"

namespace {

using integrations::api::ITReclassificacao;
using Json = nlohmann::ordered_json;

// The same value goes into the simulator's options and the API row, and the log rows are later
// searched for it, so it has to be distinctive enough not to turn up there by chance.
const std::string kSenhaWebhook = "webhook-s3nha-7c1e";

// GoogleTest builds a new fixture for each TEST_F, so each of these tests gets its own simulator.
// The constructor starts it, points the client's API row at it and loads the shipments. Tests then
// queue replies, call postar, and compare what the simulator received with what the client wrote
// to INTEGRACAO_LOG.
class Webhook : public integracoestest::Empresa {
protected:
    Webhook()
    {
        // The same certificate set also supplies otherCaFile, which UnverifiedServerIsNotTalkedTo
        // uses to make this server's certificate unverifiable.
        const kalvotest::TestTls& tls = kalvotest::testTls();
        webhooksim::Options o;
        o.certFile = tls.certFile;
        o.keyFile = tls.keyFile;
        o.user = "kalvo.webhooks";
        o.password = kSenhaWebhook;
        sim = std::make_unique<webhooksim::WebhookSimulator>(o);
        sim->start();
        // The address is read after start(). This is an UPDATE, so row 51 must already exist: with
        // no such row it would change nothing, and the client would have no address for this
        // simulator.
        exec("UPDATE KALVO_MAT.INTEGRACAO_API SET URL = '" + sim->baseAddress() + "', SENHA = '" + kSenhaWebhook
             + "' WHERE ID_INTEGRACAO_API = 51");
        // Shipment 4851: order 4851 left two boxes of PIC-RES and one of ACEM-01 from the stock
        // of PIC-01, and one of PIC-01 itself; shipment 4852 left only what its stock holds.
        for (const char* s : {
                 "INSERT INTO KALVO_FIS.TIPO_ITEM_EFD (ID_TIPO_ITEM_EFD, DESCRICAO) VALUES (4851, 'Produto acabado')",
                 "INSERT INTO KALVO_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ATIVO, ID_TIPO_ITEM_EFD) VALUES (4851, 'Picanha', 1, 4851)",
                 "INSERT INTO KALVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) VALUES (4851, 'PIC-01', 'Picanha', 4851)",
                 "INSERT INTO KALVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) VALUES (4852, 'PIC-RES', 'Picanha reserva', 4851)",
                 "INSERT INTO KALVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) VALUES (4853, 'ACEM-01', 'Acém', 4851)",
                 "INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_EMISSAO) "
                 "VALUES (4851, 4851, 4851, 1, TO_DATE('15/12/2026 08:30:00', 'DD/MM/YYYY HH24:MI:SS'))",
                 "INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, DATA_EMISSAO) "
                 "VALUES (4852, 4852, 4852, 1, TO_DATE('16/12/2026', 'DD/MM/YYYY'))",
                 "INSERT INTO KALVO_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO) VALUES (4851, 4851)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, SEQ_CONTA_CORRENTE_ENTRADA) VALUES (48511, 4851, 4851, 4851)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, SEQ_CONTA_CORRENTE_ENTRADA) VALUES (48521, 4852, 4851, 4851)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, PESO, CODIGO_ALMOXARIFADO) VALUES (485111, 48511, 4852, 18.25, 3)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, PESO, CODIGO_ALMOXARIFADO) VALUES (485112, 48511, 4852, 17.5, 3)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, PESO, CODIGO_ALMOXARIFADO) VALUES (485113, 48511, 4853, 21, 3)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, PESO, CODIGO_ALMOXARIFADO) VALUES (485114, 48511, 4851, 19, 3)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, PESO, CODIGO_ALMOXARIFADO) VALUES (485211, 48521, 4851, 20, 3)"})
            exec(s);
    }
    // Runs after a failed assertion too, since GoogleTest destroys the fixture however the test
    // body ended.
    ~Webhook() override { sim->stop(); }

    // Posts the reclassification the way the undo does: inside the shared session's open
    // transaction, which is then rolled back.
    QString postar(const QString& romaneio)
    {
        plat::db::Database* compartilhada = U_Datamodule_Library::DataModule_Library->Database1;
        // Opened before the client is even created, so the whole post happens with this
        // transaction in progress.
        compartilhada->startTransaction();
        // The cursor stays open until after the post, so the client has to work beside an active
        // read and not just beside an idle transaction.
        plat::db::Query leitura;
        leitura.sql.add(QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.PEDIDO"));
        leitura.open();
        const auto* fabrica = GlobalRegistry::callable<ITReclassificacao::Fabrica>(QString::fromLatin1(ITReclassificacao::kNome));
        // EXPECT and not ASSERT: the ASSERT macros return without a value and do not compile in a
        // function returning QString. Carrying on also lets the rollback below run when the
        // factory is missing, in which case the returned string is null.
        EXPECT_NE(fabrica, nullptr);
        QString r;
        if (fabrica) {
            // Declared before webhook on purpose. Locals are destroyed in reverse order, so the
            // client goes first and does not outlive the owner it was given.
            QObject dono;
            std::unique_ptr<ITReclassificacao> webhook = (*fabrica)(&dono);
            QString json = QStringLiteral("N");
            // "D" becomes "operacao":"delete" in the body, while the HTTP method is still POST.
            // "FAT" makes the client read the id as a shipment, that is, as
            // PEDIDO.SEQUENCIAL_ROMANEIO.
            r = webhook->Post_Reclassificacao(romaneio, QStringLiteral("D"), QStringLiteral("FAT"), json);
        }
        leitura.close();
        // The undo then writes in that transaction, after the client's own session committed.
        plat::db::Query escrita;
        // Setting the column to itself changes no data but is still a real write to a row the
        // client has just read for shipment 4851. It shows that the client's work did not leave
        // the shared session unable to write.
        escrita.sql.add(QStringLiteral("UPDATE KALVO_VEN.PEDIDO SET NUMERO_PEDIDO = NUMERO_PEDIDO WHERE SEQUENCIAL_PEDIDO = 4851"));
        EXPECT_NO_THROW(escrita.execSql());
        // Discards whatever was written through the shared session. A log row that a test finds
        // afterwards must therefore have been committed by another session.
        compartilhada->rollback();
        return r;
    }

    // Held by pointer because it can be built only once the options are filled in, inside the
    // constructor's body.
    std::unique_ptr<webhooksim::WebhookSimulator> sim;
};

// One row of the table in ReclassificationOutcomesAndLogRows: what to prepare, what the server
// answers, and what must come back to the caller, reach the simulator and remain in the log.
struct Caso {
    const char* nome;
    const char* romaneio;
    std::vector<webhooksim::Outcome> respostas;  // queued at the simulator, one per request
    // Zero when the client stops before sending, and also when the connection is refused, because
    // the simulator then sees nothing.
    int enviosEsperados;
    const char* resultado;                       // exact, or the start of it with a "*" at the end
    // Resolution 1 marks a row still pending and 0 one that needs nothing more. An empty list
    // means the call must leave no row at all.
    std::vector<std::pair<const char*, int>> linhas;  // situation and resolution of each row, oldest first
    // Runs after the log and the API row have been reset, so it can override either of them for
    // one case. The default lets the other cases leave it out.
    const char* antes = nullptr;                 // SQL run before
};

// Compares a result with the expected text of a Caso, exactly or by prefix. A bare "*" leaves an
// empty prefix, which is how the refused connection accepts whatever wording the network layer
// gives.
bool confere(const QString& obtido, const char* esperado)
{
    // The expected texts are UTF-8 literals with accents, so they are decoded as such before the
    // comparison.
    const QString e = QString::fromUtf8(esperado);
    if (e.endsWith(u'*')) return obtido.startsWith(e.chopped(1));
    return obtido == e;
}

// Runs the table of cases through postar, then makes two further posts that look at the message
// and the returned JSON stored in the row. The cases share one database and one simulator, so the
// loop puts the log, the API row and the simulator back to a known state before each of them.
TEST_F(Webhook, ReclassificationOutcomesAndLogRows)
{
    const char* ok = "Integração Concluida";
    const char* cliente = "Integração Pendente (Cliente)";
    const char* servidor = "Integração Pendente (Servidor)";
    // Shipment 4853 has no order, so there is nothing to send and the answer is OK. Shipment 4852
    // has one, but its batch is of the ordered product itself, so no item is left and the caller
    // gets a message. Once a request is sent, the HTTP status sets the situation: a 200 with
    // status ERRO is still logged as concluded, with the refusal going back to the caller. A 200
    // whose body lacks the expected fields is the exception and stays pending on the client side.
    const std::vector<Caso> casos = {
        {"shipment without reclassified products", "4853", {}, 0, "OK", {}},
        {"header without items", "4852", {}, 0, "Não foi encontrado o item para a Reclassificacao informada: 4852", {}},
        {"API found by part of its name, without its own row", "4851", {}, 0,
         R"({"errorCode":"404","status":"Erro","message":"URL API não informado."})", {},
         "UPDATE KALVO_MAT.INTEGRACAO_API SET NOME = 'CorvantaWebhooks Produção' WHERE ID_INTEGRACAO_API = 51"},
        {"status OK", "4851", {{"reply", 200, R"({"status":"OK","message":"recebido"})", 0}}, 1, "OK", {{ok, 0}}},
        {"mensagem in place of message", "4851", {{"reply", 200, R"({"status":"OK","mensagem":"recebido"})", 0}}, 1, "OK",
         {{ok, 0}}},
        {"status ERRO: one row with the reply's message", "4851", {{"reply", 200, R"({"status":"ERRO","message":"x"})", 0}}, 1,
         "x", {{ok, 0}}},
        {"reply without status", "4851", {{"reply", 200, R"({"message":"sem situação"})", 0}}, 1,
         "Atenção Json fora do padrão esperado pelo Corvanta ERP! Campos esperados: status e message, por favor verifique!",
         {{cliente, 1}}},
        {"server error with a body", "4851", {{"reply", 500, R"({"erro":"indisponível"})", 0}}, 1,
         R"({"erro":"indisponível"})", {{servidor, 1}}},
        {"403 with an empty body", "4851", {{"reply", 403, "", 0}}, 1,
         R"({"errorCode":"404","status":"Erro","message":"403 : Permissão negada"})", {{cliente, 1}}},
        {"connection refused", "4851", {}, 0, "*", {{"Conexão Recusada (Servidor não está online)", 1}},
         "UPDATE KALVO_MAT.INTEGRACAO_API SET URL = 'https://127.0.0.1:1/' WHERE ID_INTEGRACAO_API = 51"},
        {"garbage", "4851", {{"garbage", 200, "", 0}}, 1, "Atenção Json fora do padrão*", {{cliente, 1}}},
        {"a second pending row supersedes the first", "4851", {{"reply", 500, R"({"erro":"de novo"})", 0}}, 1,
         R"({"erro":"de novo"})", {{servidor, 0}, {servidor, 1}},
         "INSERT INTO KALVO_MAT.INTEGRACAO_LOG (ID_INTEGRACAO_LOG, ID_INTEGRACAO_RECURSO, IDENTIFICADOR, CHAVE, SITUACAO, "
         "RESOLVE_INTEGRACAO) VALUES (1, 511, 'EXCLUSÃO', '4851', 'Integração Pendente (Servidor)', 1)"},
    };
    for (const Caso& c : casos) {
        // Adds the case's name to each failure message below, since the cases share the same
        // assertions.
        SCOPED_TRACE(c.nome);
        exec("DELETE FROM KALVO_MAT.INTEGRACAO_LOG");
        // Earlier cases rename the API or point it at a closed port, so both columns are restored
        // before each case. This must come before the case's own SQL, which would otherwise be
        // undone.
        exec("UPDATE KALVO_MAT.INTEGRACAO_API SET NOME = 'CorvantaWebhooks', URL = '" + sim->baseAddress()
             + "' WHERE ID_INTEGRACAO_API = 51");
        if (c.antes) exec(c.antes);
        // Empties the request log, so the count checked below belongs to this case alone.
        sim->reset();
        for (const auto& r : c.respostas) sim->queue(r);
        const QString r = postar(QString::fromUtf8(c.romaneio));
        EXPECT_TRUE(confere(r, c.resultado)) << r.toStdString();
        EXPECT_EQ(int(sim->log().size()), c.enviosEsperados);
        // ASSERT, because the loop below reads one row per expected entry and would query ids that
        // do not exist if the counts differed. It ends the whole test, so later cases do not run.
        ASSERT_EQ(numero("SELECT COUNT(*) FROM KALVO_MAT.INTEGRACAO_LOG"), int(c.linhas.size()));
        // Walks the rows in id order without assuming the ids are consecutive, starting below the
        // first one. In the superseding case the seeded row has id 1: the first step finds the
        // smallest id above 0, which is 1, and the second finds the smallest above 1, which is the
        // client's new row.
        std::string anterior = "0";
        for (size_t i = 0; i < c.linhas.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i + 1));
            anterior = texto("SELECT MIN(ID_INTEGRACAO_LOG) FROM KALVO_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG > " + anterior);
            const std::string onde = " FROM KALVO_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG = " + anterior;
            EXPECT_EQ(texto("SELECT SITUACAO" + onde), c.linhas[i].first);
            EXPECT_EQ(numero("SELECT RESOLVE_INTEGRACAO" + onde), c.linhas[i].second);
            // The key is the shipment number as it was passed in, kept as text.
            EXPECT_EQ(texto("SELECT CHAVE" + onde), c.romaneio);
            // The wording that goes with operation "D". The seeded row uses the same identifier,
            // key and resource as the client's own rows, so these checks hold for it too.
            EXPECT_EQ(texto("SELECT IDENTIFICADOR" + onde), "EXCLUSÃO");
            EXPECT_EQ(numero("SELECT ID_INTEGRACAO_RECURSO" + onde), 511);
        }
        // The account's password is in no row.
        EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO_MAT.INTEGRACAO_LOG WHERE INSTR(NVL(JSON_ENVIO, ' ') || NVL(JSON_RETORNO, ' ') || "
                         "NVL(MENSAGEM_RETORNO, ' '), '" + kSenhaWebhook + "') > 0"),
                  0);
    }
    // The refused document's row carries the reply's message.
    exec("DELETE FROM KALVO_MAT.INTEGRACAO_LOG");
    // No reset is needed here: the last case used up its single reply, and its SQL only inserted a
    // log row, so the API row still points at the simulator.
    sim->queue({"reply", 200, R"({"status":"ERRO","message":"produto sem cadastro"})", 0});
    EXPECT_EQ(postar(QStringLiteral("4851")), QStringLiteral("produto sem cadastro"));
    EXPECT_EQ(texto("SELECT MENSAGEM_RETORNO FROM KALVO_MAT.INTEGRACAO_LOG"), "produto sem cadastro");
    // The error body is the row's returned JSON.
    exec("DELETE FROM KALVO_MAT.INTEGRACAO_LOG");
    // The log was emptied just before, so the query below, which has no WHERE, finds a single row.
    sim->queue({"reply", 500, R"({"erro":"fila cheia"})", 0});
    postar(QStringLiteral("4851"));
    EXPECT_EQ(texto("SELECT JSON_RETORNO FROM KALVO_MAT.INTEGRACAO_LOG"), R"({"erro":"fila cheia"})");
}

// Two posts of the same document, a failing one and then a successful one. The first leaves a
// pending row and a note on the resource; the second must close that row and leave the resource as
// it was.
TEST_F(Webhook, PendingRowSupersedesTheEarlierOneAndLeavesThePointer)
{
    // Cleared first, so the message read after the failing post can only have been put there by
    // that post.
    exec("UPDATE KALVO_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = NULL, ULTIMA_MENSAGEM = NULL WHERE ID_INTEGRACAO_RECURSO = 511");
    sim->queue({"reply", 500, R"({"erro":"a"})", 0});
    postar(QStringLiteral("4851"));
    EXPECT_EQ(texto("SELECT ULTIMA_MENSAGEM FROM KALVO_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 511"),
              "Integração com pendências");
    // Marker values the client would not write itself, so finding them unchanged after the second
    // post shows that the resource was not touched.
    exec("UPDATE KALVO_MAT.INTEGRACAO_RECURSO SET PONTEIRO_INTEGRACAO = 'antes', ULTIMA_MENSAGEM = 'antes' WHERE ID_INTEGRACAO_RECURSO = 511");
    sim->queue({"reply", 200, R"({"status":"OK","message":"recebido"})", 0});
    EXPECT_EQ(postar(QStringLiteral("4851")), QStringLiteral("OK"));
    ASSERT_EQ(numero("SELECT COUNT(*) FROM KALVO_MAT.INTEGRACAO_LOG"), 2);
    const std::string primeira = texto("SELECT MIN(ID_INTEGRACAO_LOG) FROM KALVO_MAT.INTEGRACAO_LOG");
    const std::string segunda = texto("SELECT MAX(ID_INTEGRACAO_LOG) FROM KALVO_MAT.INTEGRACAO_LOG");
    // The earlier row points to the one that replaced it, and its resolution drops from 1 to 0, so
    // it no longer counts as pending.
    EXPECT_EQ(texto("SELECT ID_RESOLVE_INTEGRACAO FROM KALVO_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG = " + primeira), segunda);
    EXPECT_EQ(numero("SELECT RESOLVE_INTEGRACAO FROM KALVO_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_LOG = " + primeira), 0);
    // Something was superseded: the resource keeps its pointer and last message.
    EXPECT_EQ(texto("SELECT ULTIMA_MENSAGEM FROM KALVO_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 511"), "antes");
    EXPECT_EQ(texto("SELECT PONTEIRO_INTEGRACAO FROM KALVO_MAT.INTEGRACAO_RECURSO WHERE ID_INTEGRACAO_RECURSO = 511"), "antes");
}

// Checks the request as the simulator received it and the copy of the body kept in the log row.
TEST_F(Webhook, ReclassificationBodyAndRequest)
{
    // Nothing is queued, so this relies on the simulator's default reply being one the client
    // accepts. ASSERT, since without a successful post there is no request to inspect.
    ASSERT_EQ(postar(QStringLiteral("4851")), QStringLiteral("OK"));
    const std::vector<webhooksim::LoggedRequest> log = sim->log();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/webhooks/reclassificacao");
    // The simulator was given the same user and password that the API row leads the client to, so
    // this shows that the credentials arrived and matched.
    EXPECT_TRUE(log[0].authorized);
    EXPECT_EQ(log[0].userAgent.find("Indy"), std::string::npos);
    // Batches are grouped by origin product. The two of PIC-RES give quantity 2 and weight 18.25 +
    // 17.5 = 35.75, and the one of ACEM-01 gives 1 and 21. The 19 of PIC-01 is left out, as its
    // origin and destination would be the same. ACEM-01 comes first although its batch was
    // inserted later, and the date is the order's issue date with its time.
    const std::string esperado =
        R"({"documento":"Reclassificacao","operacao":"delete","id_integracao":4851,)"
        R"("dados":{"codigo_empresa":1,"data":"2026-12-15 08:30:00","documento":"ROM4851","itens":[)"
        R"({"codigo_produto_origem":"ACEM-01","codigo_almoxarifado_origem":3,"id_endereco_origem":" ",)"
        R"("codigo_produto_destino":"PIC-01","codigo_almoxarifado_destino":3,"id_endereco_destino":" ","quantidade":1,"peso":21},)"
        R"({"codigo_produto_origem":"PIC-RES","codigo_almoxarifado_origem":3,"id_endereco_origem":" ",)"
        R"("codigo_produto_destino":"PIC-01","codigo_almoxarifado_destino":3,"id_endereco_destino":" ","quantidade":2,"peso":35.75}]}})";
    // Parsing and dumping again removes differences in spacing, while ordered_json keeps the keys
    // in the order they were sent, so key order is still checked. Number types count as well: a
    // weight sent as 21.0 would dump as 21.0 and not match 21.
    EXPECT_EQ(Json::parse(log[0].body).dump(), esperado);
    // What the client sent is in the row, and the row outlived the rolled-back transaction.
    EXPECT_EQ(Json::parse(texto("SELECT JSON_ENVIO FROM KALVO_MAT.INTEGRACAO_LOG")).dump(), esperado);
}

// Covers the document types other than "FAT", each of which gathers its items from different
// tables. The rows below are added to those the constructor inserted, and reuse its products.
TEST_F(Webhook, OtherDocumentsHaveTheirOwnBranch)
{
    for (const char* sql : {
             "INSERT INTO KALVO_MAT.MATERIAL (CODIGO_MATERIAL, DESCRICAO, ATIVO) VALUES (4852, 'Costela', 1)",
             "INSERT INTO KALVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO) VALUES (4854, 'COST-01', 'Costela', 4852, 5)",
             // A reclassification table: PIC-01's production order into PIC-RES (two batches) and
             // into PIC-01 itself (dropped).
             "INSERT INTO KALVO_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, OPERACAO, DATA_CRIACAO) VALUES (7001, 1, 'C', TO_DATE('10/12/2026', 'DD/MM/YYYY'))",
             "INSERT INTO KALVO_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (7001, 7001, 4851)",
             "INSERT INTO KALVO_PCP.ITEM_ORDEM_PRODUCAO (ID_ITEM_ORDEM_PRODUCAO, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO) VALUES (70011, 7001, 4852)",
             "INSERT INTO KALVO_PCP.ITEM_ORDEM_PRODUCAO (ID_ITEM_ORDEM_PRODUCAO, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO) VALUES (70012, 7001, 4851)",
             "INSERT INTO KALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_ORDEM_PRODUCAO, PESO, CODIGO_ALMOXARIFADO) VALUES (700111, 70011, 10.5, 3)",
             "INSERT INTO KALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_ORDEM_PRODUCAO, PESO, CODIGO_ALMOXARIFADO) VALUES (700112, 70011, 11, 3)",
             "INSERT INTO KALVO_PCP.LOTE_ENTRADA (ID_LOTE_ENTRADA, ID_ITEM_ORDEM_PRODUCAO, PESO, CODIGO_ALMOXARIFADO) VALUES (700121, 70012, 9, 3)",
             // An incoming invoice of Picanha whose reception holds COST-01, a component of PIC-01.
             "INSERT INTO KALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, SERIE, DATA_ENTRADA, CODIGO_FORNECEDOR) "
             "VALUES (7101, 1, 5566, '1', TO_DATE('11/12/2026', 'DD/MM/YYYY'), 300)",
             "INSERT INTO KALVO_MAT.ITEM_ENTRADA (SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_MATERIAL) VALUES (71011, 7101, 4851)",
             "INSERT INTO KALVO_VEN.COMPOSICAO (ID_COMPOSICAO, SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPONENTE, QUANTIDADE) VALUES (1, 4851, 4854, 2)",
             "INSERT INTO KALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, NOTA_FISCAL, SERIE, CODIGO_FORNECEDOR) VALUES (7101, 1, 5566, '1', 300)",
             "INSERT INTO KALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, CODIGO_ALMOXARIFADO) "
             "VALUES (71011, 7101, 4854, 3, 30.2, 2)",
             // A boning table: ACEM-01's order weighed PIC-01 twice, whose component left by reclassification.
             "INSERT INTO KALVO_PCP.TABELA_PCP (ID_TABELA_PCP, CODIGO_EMPRESA, DATA_CRIACAO) VALUES (7201, 1, TO_DATE('12/12/2026', 'DD/MM/YYYY'))",
             "INSERT INTO KALVO_PCP.ORDEM_PRODUCAO (ID_ORDEM_PRODUCAO, ID_TABELA_PCP, SEQUENCIAL_PRODUTO) VALUES (7201, 7201, 4853)",
             "INSERT INTO KALVO_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, PESO) VALUES (720101, 7201, 4851, 8)",
             "INSERT INTO KALVO_PEC.PESAGEM_DESOSSA (ID_PESAGEM_DESOSSA, ID_ORDEM_PRODUCAO, SEQUENCIAL_PRODUTO, PESO) VALUES (720102, 7201, 4851, 9.5)",
             "INSERT INTO KALVO_VEN.CONTA_CORRENTE_PRODUTO (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_PRODUTO, TIPO_MOVIMENTO, CLASSIFICACAO, QUANTIDADE, DOCUMENTO) "
             "VALUES (7201, 4854, 'S', 'R', 2, 7201)"})
        exec(sql);
    // Hides the outer Caso within this test. The expected text travels as the second member of the
    // pair in casos.
    struct Caso {
        const char* tipo;
        const char* id;
        const char* dados;   // the body's "dados"
    };
    // Builds one expected item, with the same warehouse on both sides. The weight is passed as
    // text so that it appears just as the JSON dump writes it; std::to_string would turn 21.5 into
    // 21.500000.
    const auto item = [](const char* o, int ao, const char* d, int q, const char* peso) {
        return std::string(R"({"codigo_produto_origem":")") + o + R"(","codigo_almoxarifado_origem":)" + std::to_string(ao)
             + R"(,"id_endereco_origem":" ","codigo_produto_destino":")" + d + R"(","codigo_almoxarifado_destino":)"
             + std::to_string(ao) + R"(,"id_endereco_destino":" ","quantidade":)" + std::to_string(q) + R"(,"peso":)" + peso + "}";
    };
    // OP: two batches, 10.5 + 11 = 21.5, with the 9 that stays in PIC-01 dropped. NF: codes are
    // material numbers, 4851 from the invoice and 4852 from COST-01; quantity is 1 although the
    // reception line says 3, and warehouse 2 comes from that line. EP: the weighings add up to 8 +
    // 9.5 = 17.5, and warehouse 5 is the one on COST-01's product row.
    const std::vector<std::pair<Caso, std::string>> casos = {
        {{"OP", "7001", nullptr}, R"({"codigo_empresa":1,"data":"2026-12-10 00:00:00","documento":"OP7001","itens":[)" + item("PIC-01", 3, "PIC-RES", 2, "21.5") + "]}"},
        {{"NF", "7101", nullptr}, R"({"codigo_empresa":1,"data":"2026-12-11 00:00:00","documento":"NE7101","itens":[)" + item("4851", 2, "4852", 1, "30.2") + "]}"},
        {{"EP", "7201", nullptr}, R"({"codigo_empresa":1,"data":"2026-12-12 00:00:00","documento":"EP7201","itens":[)" + item("4852", 5, "ACEM-01", 2, "17.5") + "]}"},
    };
    // Called directly and not through postar, which fixes the operation to "D" and the type to
    // "FAT". These posts therefore run with no shared transaction open.
    const auto* fabrica = GlobalRegistry::callable<ITReclassificacao::Fabrica>(QString::fromLatin1(ITReclassificacao::kNome));
    ASSERT_NE(fabrica, nullptr);
    for (const auto& [c, dados] : casos) {
        SCOPED_TRACE(c.tipo);
        sim->reset();
        QObject dono;
        QString json = QStringLiteral("N");
        // The client is a temporary that is destroyed at the end of this statement, while dono is
        // still alive.
        EXPECT_EQ((*fabrica)(&dono)->Post_Reclassificacao(QString::fromLatin1(c.id), QStringLiteral("I"), QString::fromLatin1(c.tipo), json),
                  QStringLiteral("OK"));
        ASSERT_EQ(sim->log().size(), 1u);
        EXPECT_EQ(Json::parse(sim->log()[0].body)["dados"].dump(), dados);
        // The same id under another type is not that document.
        sim->reset();
        // No order belongs to shipment 7001, 7101 or 7201, so the answer is OK, as for shipment
        // 4853 above. That OK alone proves little, which is why the simulator's log must also be
        // empty.
        EXPECT_EQ((*fabrica)(&dono)->Post_Reclassificacao(QString::fromLatin1(c.id), QStringLiteral("I"), QStringLiteral("FAT"), json),
                  QStringLiteral("OK"));
        EXPECT_TRUE(sim->log().empty());
    }
}

// A reply that comes after the client's time limit must count as a failure and leave a pending
// row, even if its content would have been a success.
TEST_F(Webhook, ServerThatDoesNotAnswerInTimeIsAFailure)
{
    using Webhooks::API::Reclassificacao::TReclassificacao;
    // The limit is a static member shared by the whole process, so it is saved here and put back
    // right after the post; otherwise later tests would run with 300 ms.
    const int antes = TReclassificacao::timeoutMs;
    TReclassificacao::timeoutMs = 300;
    // The server holds its answer for 3000 ms, ten times the limit. The body reports success, so a
    // client that waited for it would return OK and fail the check below.
    sim->queue({"hang", 200, R"({"status":"OK","message":"tarde"})", 3000});
    const QString r = postar(QStringLiteral("4851"));
    TReclassificacao::timeoutMs = antes;
    // Releases the held request before the destructor stops the simulator.
    sim->releaseHangs();
    EXPECT_NE(r, QStringLiteral("OK"));
    EXPECT_EQ(texto("SELECT SITUACAO FROM KALVO_MAT.INTEGRACAO_LOG"), "Integração Pendente (Cliente)");
    EXPECT_EQ(numero("SELECT RESOLVE_INTEGRACAO FROM KALVO_MAT.INTEGRACAO_LOG"), 1);
}

// With a certificate it cannot verify, the client must give up before sending anything, yet still
// record the attempt as pending.
TEST_F(Webhook, UnverifiedServerIsNotTalkedTo)
{
    // Set before postar, which is where the client is created and connects.
    env.set("KALVO_CA_FILE", kalvotest::testTls().otherCaFile);
    const QString r = postar(QStringLiteral("4851"));
    EXPECT_NE(r, QStringLiteral("OK"));
    // Verification belongs to the TLS handshake, which comes before any HTTP data, so neither the
    // document nor the credentials reached the server.
    EXPECT_TRUE(sim->log().empty());
    EXPECT_EQ(texto("SELECT SITUACAO FROM KALVO_MAT.INTEGRACAO_LOG"), "Integração Pendente (Cliente)");
}

// A plain TEST with no fixture: these helpers are called directly, without a simulator or prepared
// rows.
TEST(WebhookHelpers, MethodsAndOperations)
{
    using namespace Webhooks::API::Conn;
    // "Dx" gives DELETE just as "D" does, so text after the first letter does not matter there.
    // The empty string gives PATCH, the same as "P".
    const std::vector<std::pair<const char*, const char*>> metodos = {
        {"I", "POST"}, {"U", "PUT"}, {"G", "GET"}, {"D", "DELETE"}, {"P", "PATCH"}, {"Dx", "DELETE"}, {"", "PATCH"}};
    for (const auto& [letra, metodo] : metodos) EXPECT_EQ(RetornaMetodoRequisicao(QString::fromUtf8(letra)), metodo) << letra;
    EXPECT_EQ(RetornaOperacao(QStringLiteral("D")), QStringLiteral("delete"));
    EXPECT_EQ(RetornaOperacao(QStringLiteral("I")), QStringLiteral("insert"));
    // A letter that is neither "D" nor "I" falls back to update.
    EXPECT_EQ(RetornaOperacao(QStringLiteral("X")), QStringLiteral("update"));
    // The id goes in as text and comes out as a JSON number, 12 and not "12". The dump also fixes
    // the order of the three keys.
    EXPECT_EQ(RetornaHeadJson(QStringLiteral("Doc"), QStringLiteral("insert"), QStringLiteral("12")).dump(),
              R"({"documento":"Doc","operacao":"insert","id_integracao":12})");
    // Values at the edges of the bands: 200 and 299 are concluded, 300 and 414 are pending on the
    // client side, and 199 and 415 fall outside and are unknown. 10061 is not an HTTP status but
    // the Windows socket error for a refused connection.
    const std::vector<std::pair<int, const char*>> situacoes = {
        {200, "Integração Concluida"}, {299, "Integração Concluida"}, {300, "Integração Pendente (Cliente)"},
        {414, "Integração Pendente (Cliente)"}, {415, "ERRO DESCONHECIDO"}, {511, "Integração Pendente (Servidor)"},
        {10061, "Conexão Recusada (Servidor não está online)"}, {199, "ERRO DESCONHECIDO"}};
    for (const auto& [status, situacao] : situacoes)
        EXPECT_EQ(situacaoPorStatus(status).situacao, QString::fromUtf8(situacao)) << status;
}

} // namespace
