// The card payment link against the checkout simulator over TLS: the capture limited to the
// invoiced amount and its replies, the void, the payment read by its order number and through
// the link (the expired order), the token kept or renewed, the link made and deleted, and the
// credentials in no log row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "integrations/Cielo.API.Checkout.h"
#include "tests/integrations/Integracoes.h"
#include "tools/kalvo-sim-checkout/CheckoutSimulator.h"

namespace {

using Cielo::API::Checkout::TCieloCheckout;
using Json = nlohmann::ordered_json;

// The same value goes to the simulator and into INTEGRACAO_API.SENHA, so the two sides agree. The
// token test later searches the log rows for it, so it has to be a string that no other column
// would contain by chance.
const std::string kSegredo = "checkout-segr3do-77c1";
// It begins with "tk-", the prefix the token test searches for in the log rows. Changing the
// prefix here would leave that search unable to find this token.
const std::string kToken = "tk-guardado-5e0a";
// The moment every operation takes as now. Expected dates are worked out from it: 360 hours are 15
// days, which gives 02/01/2027 10:30:00, and 1800 seconds give 11:00:00.
const QDateTime kAgora(QDate(2026, 12, 18), QTime(10, 30, 0));

// The fixture is built anew for each TEST_F, so each test starts with its own database, its own
// simulator and order 9701 as seeded here. Tests queue the simulator's replies, run one operation
// on that order, then read back the requests received and the rows written.
class CardLink : public integracoestest::Empresa {
protected:
    CardLink()
    {
        // The clock is a static of the class, shared by all its objects, so it stays replaced
        // until the destructor puts the real one back.
        TCieloCheckout::agora = [] { return kAgora; };
        const kalvotest::TestTls& tls = kalvotest::testTls();
        // Client id, secret and token must match the INTEGRACAO_API row inserted below; otherwise
        // the stored token would be unknown to the simulator and a renewal would be refused.
        checkoutsim::Options o;
        o.certFile = tls.certFile;
        o.keyFile = tls.keyFile;
        o.clientId = "kalvo.cartao";
        o.clientSecret = kSegredo;
        o.token = kToken;
        // Lifetime in seconds of a renewed token: from 10:30:00 the new validity is 11:00:00,
        // which the token test expects.
        o.expiresIn = 1800;
        sim = std::make_unique<checkoutsim::CheckoutSimulator>(o);
        sim->start();
        // The simulator has to exist by now, because its address goes into the row. The validity
        // is one hour after kAgora, so tests that leave it alone send no token request.
        exec("INSERT INTO KALVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, TOKEN, VALIDADE_TOKEN) VALUES "
             "(62, 'Checkout Cartão', '" + sim->baseAddress() + "/', 'kalvo.cartao', '" + kSegredo + "', '" + kToken
             + "', TO_DATE('18/12/2026 11:30:00', 'DD/MM/YYYY HH24:MI:SS'))");
        // Ids follow the order of the list, and the token test counts log rows by them: Token is
        // 620 and CapturarTransacao is 627. Inserting or moving a name above those breaks its
        // counts.
        int id = 620;
        for (const char* r : {"Token", "CriarLinkPagamento", "AtualizarLinkPagamento", "ConsultarLinkPagamento",
                              "ExcluirLinkPagamento", "ConsultarPagamentoIDLink", "ConsultarPagamentoCheckoutOrderNumber",
                              "CapturarTransacao", "CancelarTransacao"}) {
            const std::string nome = r;
            // The resource's path is kept in STORED_PROCEDURE. Names containing "Link", such as
            // ConsultarPagamentoIDLink, go under v1/products, while captures, voids and the query
            // by order number go under v2/orders.
            const std::string caminho = nome == "Token" ? "v2/token"
                                      : nome.find("Link") != std::string::npos && nome != "ConsultarPagamentoCheckoutOrderNumber"
                                          ? "v1/products"
                                          : "v2/orders";
            exec("INSERT INTO KALVO_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE) "
                 "VALUES (" + std::to_string(id++) + ", 62, '" + nome + "', '" + caminho + "')");
        }
        // This charge type ties the order to API 62. The order reaches the checkout only through
        // it.
        exec("INSERT INTO KALVO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, TIPO_INTEGRACAO_API, ID_INTEGRACAO_API) "
             "VALUES (9062, 'CARTÃO LINK', 'CT', 1, 62)");
        // A charge type without any integration, used to check that such an order is refused.
        exec("INSERT INTO KALVO_FIN.ESPECIE_COBRANCA (ID_ESPECIE_COBRANCA, DESCRICAO, TIPO, TIPO_INTEGRACAO_API) VALUES (9063, 'BOLETO', 'BL', NULL)");
        // The order: 1.048,75 pre-authorized; a shipped item weighed through the reader and one
        // counted in units of a product weighed in KG.
        exec("INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, ID_ESPECIE_COBRANCA, VALOR, ORDER_NUMBER_LINK, ID_LINK) "
             "VALUES (9701, 77001, 9062, 1048.75, 'ON-88', 'L-5')");
        // This product is measured in KG, so its item is priced by weight: 12.5 x 59.90 = 748.75.
        // The item's QUANTIDADE of 10 does not enter the amount.
        exec("INSERT INTO KALVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA) "
             "VALUES (9701, '9701', 'PICANHA BOVINA RESFRIADA', 'KG')");
        // This one is priced by count but described by weight: 4 x 30 = 300.00, and 4 x 2.5 = 10
        // kg. Both items together make the order's 1048.75, so a change to either must be carried
        // into PEDIDO.VALOR and the expected link body.
        exec("INSERT INTO KALVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_UNIDADE_MEDIDA, UNIDADE_PESO) "
             "VALUES (9702, '9702', 'LINGUICA', 'UN', 'KG')");
        exec("INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE, "
             "VALOR_UNITARIO, TIPO_UNIDADE_MEDIDA, EXPEDIDO, QUANTIDADE_PESO) VALUES (97011, 9701, 9701, 10, 'L', 59.90, 'K', 1, 12.5)");
        exec("INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, "
             "VALOR_UNITARIO, TIPO_UNIDADE_MEDIDA, PESO_MEDIO_ESTOQUE, EXPEDIDO) VALUES (97012, 9701, 9702, 4, 30, 'U', 2.5, 0)");
    }
    // Runs before the base destructor, so the simulator has stopped by the time the library is
    // unloaded.
    ~CardLink() override
    {
        sim->stop();
        // Without this, code run later in the same process would still see the fixed date.
        TCieloCheckout::agora = [] { return QDateTime::currentDateTime(); };
    }

    // The value last sent to the card and the invoiced value (its one receivable title).
    void valores(double enviado, double nota)
    {
        // The ids stay below 100000 so that historico() does not count these seed rows. They are
        // fixed, so a test that calls this again first deletes the three rows.
        exec("INSERT INTO KALVO_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, OPERACAO, VALOR, STATUS) "
             "VALUES (97001, 9701, 'F', " + std::to_string(enviado) + ", 2)");
        exec("INSERT INTO KALVO_FIN.TITULO_RECEBER (SEQUENCIAL_TITULO_RECEBER, VALOR) VALUES (97001, " + std::to_string(nota) + ")");
        exec("INSERT INTO KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER (ID_RELACIONAMENTO, SEQUENCIAL_TITULO_RECEBER, SEQUENCIAL_PEDIDO) "
             "VALUES (97001, 97001, 9701)");
    }

    // Runs one operation on order 9701 with a new TCieloCheckout each time, so nothing held in the
    // object passes from one call to the next; only the database and the simulator carry state.
    QString rodar(QString (TCieloCheckout::*op)(const QString&, QString&), QString retorno = {})
    {
        TCieloCheckout c;
        // The operation takes the reply by reference, and what is in it beforehand can matter:
        // with no resource configured, the operation reads this text as if it were the reply. The
        // default is empty.
        ultimoRetorno = retorno;
        return (c.*op)(QStringLiteral("9701"), ultimoRetorno);
    }

    // Counts only the rows added by the operations, telling them from the seeds 97001 and 97002 by
    // id. The optional condition is pasted into the WHERE as it stands.
    int historico(const std::string& onde = "1 = 1")
    {
        return numero("SELECT COUNT(*) FROM KALVO_VEN.HISTORICO_TRANSACAO_CARTAO WHERE SEQUENCIAL_PEDIDO = 9701 AND ID_HISTORICO_TRANSACAO_CARTAO >= 100000 AND " + onde);
    }
    // Reads from the order's history row with the highest id. The argument is pasted into the
    // SELECT, so an expression such as TO_CHAR(...) works too. Seed rows are not left out: if an
    // operation wrote nothing, this returns an older row, so check historico() first where that
    // matters.
    std::string novo(const std::string& coluna)
    {
        return texto("SELECT " + coluna + " FROM KALVO_VEN.HISTORICO_TRANSACAO_CARTAO WHERE ID_HISTORICO_TRANSACAO_CARTAO = "
                     "(SELECT MAX(ID_HISTORICO_TRANSACAO_CARTAO) FROM KALVO_VEN.HISTORICO_TRANSACAO_CARTAO WHERE SEQUENCIAL_PEDIDO = 9701)");
    }
    // A NULL column comes back as an empty string, which is how the tests recognise a cleared
    // link.
    std::string pedido(const std::string& coluna) { return texto("SELECT " + coluna + " FROM KALVO_VEN.PEDIDO WHERE SEQUENCIAL_PEDIDO = 9701"); }
    // Leaves out the token exchange, so counts and positions do not depend on whether a token was
    // renewed. It returns a copy of what has been logged since the last reset.
    std::vector<checkoutsim::LoggedRequest> pedidosApi() const
    {
        std::vector<checkoutsim::LoggedRequest> r;
        for (const auto& l : sim->log())
            if (l.path.find("/token") == std::string::npos) r.push_back(l);
        return r;
    }

    std::unique_ptr<checkoutsim::CheckoutSimulator> sim;
    QString ultimoRetorno;
};

TEST_F(CardLink, CaptureIsLimitedToTheInvoicedAmount)
{
    struct Caso {
        const char* nome;
        double enviado, nota;
        const char* query;   // the amount asked, "" none, nullptr refused before any request
    };
    // An equal amount is captured without a query, a lower invoice asks for its own amount in
    // cents (980.40 becomes 98040), and an invoice above the amount sent to the card is refused.
    const std::vector<Caso> casos = {
        {"equal", 1048.75, 1048.75, ""},
        {"lower", 1048.75, 980.40, "amount=98040"},
        {"higher", 900.00, 980.40, nullptr},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The amount sent and the invoice are seeded again for each case, so rows from the
        // previous one, including what its capture wrote, must go first.
        exec("DELETE FROM KALVO_VEN.HISTORICO_TRANSACAO_CARTAO WHERE SEQUENCIAL_PEDIDO = 9701");
        exec("DELETE FROM KALVO_FIN.RELACIONAMENTO_TITULO_RECEBER WHERE ID_RELACIONAMENTO = 97001");
        exec("DELETE FROM KALVO_FIN.TITULO_RECEBER WHERE SEQUENCIAL_TITULO_RECEBER = 97001");
        // A successful capture leaves "A", so the state is put back to make the check below prove
        // a change.
        exec("UPDATE KALVO_VEN.PEDIDO SET CARTAO_SITUACAO = 'P' WHERE SEQUENCIAL_PEDIDO = 9701");
        valores(c.enviado, c.nota);
        // Empties the request log, so the size of 1 checked below counts this case alone.
        sim->reset();
        sim->queue({"reply", 200, R"({"status": 2, "reasonCode": 0})", 0});
        const QString r = rodar(&TCieloCheckout::CapturarTransacao);
        if (!c.query) {
            EXPECT_EQ(r, QString::fromUtf8("O Valor Total da Nota Fiscal é maior que o Valor enviado para Pagamento Cartão de Crédito, Verifique."));
            // The refusal comes before any contact with the service: no request is logged and no
            // history row is added.
            EXPECT_TRUE(pedidosApi().empty());
            EXPECT_EQ(historico(), 0);
            continue;
        }
        ASSERT_EQ(r, QStringLiteral("OK"));
        const auto log = pedidosApi();
        // Has to be an ASSERT, since the lines below index log[0].
        ASSERT_EQ(log.size(), 1u);
        EXPECT_EQ(log[0].method, "PUT");
        EXPECT_EQ(log[0].path, "/api/public/v2/orders/ON-88/capture");
        EXPECT_EQ(log[0].query, c.query);
        EXPECT_EQ(log[0].authorization, "bearer");
        EXPECT_EQ(pedido("CARTAO_SITUACAO"), "A");
        ASSERT_EQ(historico("OPERACAO = 'V'"), 1);
        // The history keeps the amount captured, not the amount sent: in the "lower" case 980.40
        // and not 1048.75.
        EXPECT_DOUBLE_EQ(std::stod(novo("VALOR")), c.nota);
        EXPECT_EQ(novo("STATUS"), "2");
    }
}

TEST_F(CardLink, CaptureRepliesAndTheVoid)
{
    valores(1048.75, 1048.75);
    struct Caso {
        const char* resposta;
        const char* resultado;
        bool escreve;
    };
    // Only status 2 writes. Status 9 also returns OK but leaves the order and history alone, and
    // an empty body is an error even with HTTP 200.
    const std::vector<Caso> casos = {
        {R"({"status": 2})", "OK", true},
        {R"({"status": 3})", "Erro ao capturar a transação: Transação não autorizada", false},
        {R"({"status": 6})", "Erro ao capturar a transação: Transação em processamento", false},
        {R"({"status": 9})", "OK", false},
        {"", "Retorno da API vazio. Por favor verifique.", false},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.resposta);
        // Deletes by id so that seed 97001 stays: it holds the amount sent, which the next capture
        // is compared with.
        exec("DELETE FROM KALVO_VEN.HISTORICO_TRANSACAO_CARTAO WHERE ID_HISTORICO_TRANSACAO_CARTAO >= 100000");
        exec("UPDATE KALVO_VEN.PEDIDO SET CARTAO_SITUACAO = 'P' WHERE SEQUENCIAL_PEDIDO = 9701");
        sim->queue({"reply", 200, c.resposta, 0});
        EXPECT_EQ(rodar(&TCieloCheckout::CapturarTransacao), QString::fromUtf8(c.resultado));
        EXPECT_EQ(historico(), c.escreve ? 1 : 0);
        EXPECT_EQ(pedido("CARTAO_SITUACAO"), c.escreve ? "A" : "P");
    }

    // The void writes "C"; a second one is refused before any request.
    sim->reset();
    // Replies are used in the order queued: status 10 answers the first void and 5 the second. As
    // the first writes nothing, the order is still "P" and the second void is allowed.
    sim->queue({"reply", 200, R"({"status": 10})", 0});
    sim->queue({"reply", 200, R"({"status": 5})", 0});
    EXPECT_EQ(rodar(&TCieloCheckout::CancelarTransacao), QStringLiteral("OK"));   // 10: nothing written
    EXPECT_EQ(pedido("CARTAO_SITUACAO"), "P");
    EXPECT_EQ(rodar(&TCieloCheckout::CancelarTransacao), QStringLiteral("OK"));
    EXPECT_EQ(pedido("CARTAO_SITUACAO"), "C");
    EXPECT_EQ(novo("OPERACAO"), "C");
    ASSERT_EQ(pedidosApi().size(), 2u);
    EXPECT_EQ(pedidosApi()[1].path, "/api/public/v2/orders/ON-88/void");
    EXPECT_EQ(rodar(&TCieloCheckout::CancelarTransacao), QString::fromUtf8("A Transação já está cancelado no sistema Cielo, Verifique."));
    EXPECT_EQ(pedidosApi().size(), 2u);
}

TEST_F(CardLink, PaymentReadByOrderNumber)
{
    struct Caso {
        const char* status;
        const char* cartao;     // the order's card situation afterwards
        const char* operacao;   // the history row written, "" none
    };
    // Status words come in English or Portuguese. A denied payment sets "R" on the order but "C"
    // in the history, and a pending one changes nothing.
    const std::vector<Caso> casos = {{"AUTHORIZED", "A", "F"}, {"Pago", "A", "F"}, {"DENIED", "R", "C"},
                                     {"EXPIRED", "C", "C"}, {"PENDING", "P", ""}};
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.status);
        exec("DELETE FROM KALVO_VEN.HISTORICO_TRANSACAO_CARTAO WHERE SEQUENCIAL_PEDIDO = 9701");
        exec("UPDATE KALVO_VEN.PEDIDO SET CARTAO_SITUACAO = 'P' WHERE SEQUENCIAL_PEDIDO = 9701");
        // The dates differ on purpose in value and in form, one with milliseconds and one without:
        // createdDate becomes DATA_EVENTO, and finishedDate plus 15 days becomes the validity. The
        // unit price is in cents, 104875 for 1048.75.
        const Json reply = {{"orderNumber", "ON-88"},
                            {"cart", {{"items", Json::array({Json{{"unitPrice", 104875}}})}}},
                            {"payment", {{"createdDate", "2026-12-18T09:00:00.000Z"}, {"finishedDate", "2026-12-18T09:05:30Z"},
                                         {"status", c.status}, {"authorizationCode", "483920"}, {"brand", "Master"}}}};
        sim->queue({"reply", 200, reply.dump(), 0});
        ASSERT_EQ(rodar(&TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber), QStringLiteral("OK"));
        EXPECT_EQ(pedidosApi().back().path, "/api/public/v2/orders/ON-88");
        EXPECT_EQ(pedidosApi().back().method, "GET");
        EXPECT_EQ(pedido("CARTAO_SITUACAO"), c.cartao);
        if (!*c.operacao) {
            EXPECT_EQ(historico(), 0);
            continue;
        }
        ASSERT_EQ(historico(), 1);
        EXPECT_EQ(novo("OPERACAO"), c.operacao);
        EXPECT_EQ(novo("TO_CHAR(VIGENCIA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS')"), "02/01/2027 09:05:30");   // + 360 hours
        EXPECT_EQ(novo("TO_CHAR(DATA_EVENTO, 'DD/MM/YYYY HH24:MI:SS')"), "18/12/2026 09:00:00");
        EXPECT_DOUBLE_EQ(std::stod(novo("VALOR")), 1048.75);
        EXPECT_EQ(novo("BANDEIRA"), "Master");
        EXPECT_EQ(novo("CODIGO_AUTORIZACAO"), "483920");
    }
    // A null card situation stays null (the update compares with <>).
    exec("UPDATE KALVO_VEN.PEDIDO SET CARTAO_SITUACAO = NULL WHERE SEQUENCIAL_PEDIDO = 9701");
    sim->queue({"reply", 200, R"({"payment": {"status": "AUTHORIZED", "finishedDate": "2026-12-18T09:05:30Z"}})", 0});
    EXPECT_EQ(rodar(&TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber), QStringLiteral("OK"));
    EXPECT_EQ(pedido("CARTAO_SITUACAO"), "");
    // The last case left the history empty, so this row comes from the call above: it is written
    // even though the order did not change, with 0 because the reply has no cart.
    EXPECT_EQ(novo("VALOR"), "0");

    exec("UPDATE KALVO_VEN.PEDIDO SET ORDER_NUMBER_LINK = NULL WHERE SEQUENCIAL_PEDIDO = 9701");
    EXPECT_EQ(rodar(&TCieloCheckout::ConsultarPagamentoCheckoutOrderNumber),
              QString::fromUtf8("Order Number Link não gerado para o pedido, Verifique."));
}

TEST_F(CardLink, ExpiredLinkAndLinkPayments)
{
    // No valid authorization and an empty 404: the expired order cancels the card payment.
    exec("INSERT INTO KALVO_VEN.HISTORICO_TRANSACAO_CARTAO (ID_HISTORICO_TRANSACAO_CARTAO, SEQUENCIAL_PEDIDO, OPERACAO, VIGENCIA_AUTORIZACAO, VALOR, STATUS) "
         "VALUES (97002, 9701, 'A', SYSDATE - 1, 1048.75, 1)");
    // The validity seeded above is relative to SYSDATE, the database's clock, and not to kAgora.
    sim->queue({"reply", 404, "", 0});
    ASSERT_EQ(rodar(&TCieloCheckout::ConsultarPagamentoIDLink), QStringLiteral("OK"));
    EXPECT_EQ(pedidosApi().back().path, "/api/public/v1/products/L-5/payments");
    EXPECT_EQ(pedido("SITUACAO"), "C");
    EXPECT_EQ(pedido("CARTAO_SITUACAO"), "C");
    EXPECT_EQ(pedido("ORDER_NUMBER_LINK"), "ON-88");   // the expired order's empty number keeps it
    EXPECT_EQ(novo("STATUS"), "4");
    EXPECT_EQ(novo("VALOR"), "0");
    EXPECT_EQ(novo("OPERACAO"), "C");

    // Still valid: an empty 404 is an error; a paid order is authorized with its number.
    exec("UPDATE KALVO_VEN.HISTORICO_TRANSACAO_CARTAO SET VIGENCIA_AUTORIZACAO = SYSDATE + 1 WHERE ID_HISTORICO_TRANSACAO_CARTAO = 97002");
    // The same empty 404 as before; only the validity of row 97002 has changed, and that decides
    // between expiry and error.
    sim->queue({"reply", 404, "", 0});
    EXPECT_NE(rodar(&TCieloCheckout::ConsultarPagamentoIDLink), QStringLiteral("OK"));
    // Here the price is text and there is no finishedDate, so the validity counts from kAgora
    // instead. The order cancelled by the first step becomes authorized again and takes the new
    // number.
    sim->queue({"reply", 200,
                R"({"orders": [{"orderNumber": "ON-91", "payment": {"createdDate": "2026-12-18T08:00:00Z", "status": "Paid", "price": "104875"}}]})", 0});
    ASSERT_EQ(rodar(&TCieloCheckout::ConsultarPagamentoIDLink), QStringLiteral("OK"));
    EXPECT_EQ(pedido("SITUACAO"), "A");
    EXPECT_EQ(pedido("CARTAO_SITUACAO"), "A");
    EXPECT_EQ(pedido("ORDER_NUMBER_LINK"), "ON-91");
    EXPECT_EQ(novo("OPERACAO"), "P");
    EXPECT_EQ(novo("TO_CHAR(VIGENCIA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS')"), "02/01/2027 10:30:00");   // now + 360 hours
    // No orders: nothing written.
    const int antes = historico();
    sim->queue({"reply", 200, R"({"orders": []})", 0});
    EXPECT_EQ(rodar(&TCieloCheckout::ConsultarPagamentoIDLink), QStringLiteral("OK"));
    EXPECT_EQ(historico(), antes);
}

TEST_F(CardLink, TokenKeptWhileValidAndRenewedOnceExpired)
{
    valores(1048.75, 1048.75);
    struct Caso {
        const char* nome;
        const char* validade;   // SQL of VALIDADE_TOKEN
        bool renova;
    };
    // The cases sit on either side of kAgora, 10:30:00: a token must expire strictly later to be
    // kept, so one ending at that very second is renewed.
    const std::vector<Caso> casos = {
        {"valid one more second", "TO_DATE('18/12/2026 10:30:01', 'DD/MM/YYYY HH24:MI:SS')", false},
        {"expired this second", "TO_DATE('18/12/2026 10:30:00', 'DD/MM/YYYY HH24:MI:SS')", true},
        {"no validity", "NULL", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Puts the stored token back too, since a renewal in the previous case replaced it.
        exec("UPDATE KALVO_MAT.INTEGRACAO_API SET TOKEN = '" + kToken + "', VALIDADE_TOKEN = " + c.validade + " WHERE ID_INTEGRACAO_API = 62");
        sim->reset();
        // The queued reply is meant for the capture; the simulator answers a token request by
        // itself. Status 9 writes nothing, so order and history need no clean-up between cases.
        sim->queue({"reply", 200, R"({"status": 9})", 0});
        ASSERT_EQ(rodar(&TCieloCheckout::CapturarTransacao), QStringLiteral("OK"));
        // Reads the full log, not pedidosApi(), because the token request is what is being
        // counted: two entries with a renewal, one without.
        const auto log = sim->log();
        ASSERT_EQ(log.size(), c.renova ? 2u : 1u);
        if (c.renova) {
            EXPECT_EQ(log[0].path, "/api/public/v2/token");
            EXPECT_EQ(log[0].authorization, "basic");
            EXPECT_NE(texto("SELECT TOKEN FROM KALVO_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 62"), kToken);
            EXPECT_EQ(texto("SELECT TO_CHAR(VALIDADE_TOKEN, 'DD/MM/YYYY HH24:MI:SS') FROM KALVO_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 62"),
                      "18/12/2026 11:00:00");   // + 1800 s
        } else {
            EXPECT_EQ(texto("SELECT TOKEN FROM KALVO_MAT.INTEGRACAO_API WHERE ID_INTEGRACAO_API = 62"), kToken);
        }
        EXPECT_TRUE(log.back().authorized) << "the capture went with a token the service does not know";
    }
    // A refused token request ends the operation.
    exec("UPDATE KALVO_MAT.INTEGRACAO_API SET VALIDADE_TOKEN = NULL, SENHA = 'errada' WHERE ID_INTEGRACAO_API = 62");
    sim->reset();
    EXPECT_EQ(rodar(&TCieloCheckout::CapturarTransacao), QStringLiteral("Falha ao gerar novo token."));
    EXPECT_EQ(pedidosApi().size(), 0u);
    // Neither the secret nor any token is in a log row; the token's own exchange has none.
    const std::string onde = " FROM KALVO_MAT.INTEGRACAO_LOG WHERE INSTR(NVL(JSON_ENVIO, ' ') || NVL(JSON_RETORNO, ' ') || NVL(MENSAGEM_RETORNO, ' ') || NVL(CHAVE, ' '), ";
    // The fragment above stops inside INSTR, after its comma; each query adds the text to find and
    // closes the call.
    EXPECT_EQ(numero("SELECT COUNT(*)" + onde + "'" + kSegredo + "') > 0"), 0);
    EXPECT_EQ(numero("SELECT COUNT(*)" + onde + "'tk-') > 0"), 0);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_RECURSO = 620"), 0);
    // Shows that captures do leave log rows; without it, the zero counts above would also pass if
    // nothing were logged at all.
    EXPECT_GT(numero("SELECT COUNT(*) FROM KALVO_MAT.INTEGRACAO_LOG WHERE ID_INTEGRACAO_RECURSO = 627"), 0);
}

TEST_F(CardLink, LinkMadeUpdatedAndDeleted)
{
    exec("UPDATE KALVO_VEN.PEDIDO SET ID_LINK = NULL WHERE SEQUENCIAL_PEDIDO = 9701");
    EXPECT_EQ(rodar(&TCieloCheckout::AtualizarLinkPagamento), QString::fromUtf8("ID Link Checkout Cielo não localizado, Verifique."));

    // Status 201 has to be accepted like 200. The single request logged afterwards also shows that
    // the refused update above sent nothing.
    sim->queue({"reply", 201, R"({"id": "L-31", "shortUrl": "https://pag.example/L31", "price": 104875})", 0});
    ASSERT_EQ(rodar(&TCieloCheckout::CriarLinkPagamento), QStringLiteral("OK"));
    const auto log = pedidosApi();
    ASSERT_EQ(log.size(), 1u);
    EXPECT_EQ(log[0].method, "POST");
    EXPECT_EQ(log[0].path, "/api/public/v1/products");
    // The whole text is compared, key order included. Descriptions are cut or padded to 20
    // characters, the weight is 12.5 + 10 = 22.5 kg written as 22500, and the price is 748.75 +
    // 300.00 in cents.
    EXPECT_EQ(log[0].body,
              "{\"Type\":\"Asset\",\"name\":\"Pedido (77001)\",\"description\":\""
              "PICANHA BOVINA RESFR -     12,500(KG) -      R$748,75|"
              "LINGUICA             -     10,000(KG) -      R$300,00|\","
              "\"showDescription\":\"true\",\"price\":\"104875\",\"weight\":\"22500\","
              "\"shipping\":{\"type\":\"Free\"},\"SoftDescriptor\":\"Pedido77001\"}");
    EXPECT_EQ(pedido("ID_LINK"), "L-31");
    EXPECT_EQ(pedido("URL_LINK"), "https://pag.example/L31");
    EXPECT_EQ(pedido("SITUACAO"), "E");
    EXPECT_EQ(pedido("CARTAO_SITUACAO"), "P");
    EXPECT_EQ(novo("OPERACAO"), "A");
    EXPECT_EQ(novo("STATUS"), "1");
    EXPECT_EQ(novo("LINK_PREAUTORIZACAO"), "https://pag.example/L31");
    EXPECT_EQ(novo("TO_CHAR(VIGENCIA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS')"), "02/01/2027 10:30:00");   // no expirationDate
    // The list is sorted by name, so it proves that each action was logged once for this order but
    // says nothing about their sequence.
    EXPECT_EQ(texto("SELECT LISTAGG(ACTION, ',') WITHIN GROUP (ORDER BY ACTION) FROM KALVO.LOG_KALVO WHERE FORM = 'KALVO_VEN.PKG_PEDIDO' AND OBSERVACAO = '9701'"),
              "ATUALIZA_PERC_PRE_AUTORIZACAO,INSERIR_NOTIFICACAO_LINK_PGTO");

    // The update goes without "showDescription", to the link's own path (encoded).
    exec("UPDATE KALVO_VEN.PEDIDO SET ID_LINK = 'L 31/x' WHERE SEQUENCIAL_PEDIDO = 9701");
    sim->queue({"reply", 200, R"({"id": "L 31/x", "shortUrl": "https://pag.example/L31", "price": "104875", "expirationDate": "2026-12-20T12:00:00-03:00"})", 0});
    ASSERT_EQ(rodar(&TCieloCheckout::AtualizarLinkPagamento), QStringLiteral("OK"));
    EXPECT_EQ(pedidosApi().back().method, "PUT");
    // The target keeps the encoding as sent. An unencoded slash in the id would be taken as one
    // more path segment.
    EXPECT_EQ(pedidosApi().back().target, "/api/public/v1/products/L%2031%2Fx");
    EXPECT_EQ(pedidosApi().back().body.find("showDescription"), std::string::npos);
    EXPECT_EQ(novo("TO_CHAR(VIGENCIA_AUTORIZACAO, 'DD/MM/YYYY HH24:MI:SS')"), "20/12/2026 15:00:00");   // read as UTC

    // With the deletion's resource not configured nothing is sent and the link is cleared.
    exec("DELETE FROM KALVO_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'ExcluirLinkPagamento'");
    const std::size_t enviados = pedidosApi().size();
    ASSERT_EQ(rodar(&TCieloCheckout::ExcluirLinkPagamento), QStringLiteral("OK"));
    EXPECT_EQ(pedidosApi().size(), enviados);
    EXPECT_EQ(pedido("ID_LINK"), "");
    EXPECT_EQ(pedido("URL_LINK"), "");
    EXPECT_EQ(pedido("CARTAO_SITUACAO"), "C");
    EXPECT_EQ(novo("STATUS"), "5");
    // Any other step with nothing configured reads the caller's (empty) reply.
    exec("DELETE FROM KALVO_MAT.INTEGRACAO_RECURSO WHERE NOME_RECURSO = 'ConsultarLinkPagamento'");
    // The deletion has just cleared ID_LINK, so it is filled again to keep a missing link from
    // being the subject here.
    exec("UPDATE KALVO_VEN.PEDIDO SET ID_LINK = 'L-31' WHERE SEQUENCIAL_PEDIDO = 9701");
    EXPECT_EQ(rodar(&TCieloCheckout::ConsultarLinkPagamento), QString::fromUtf8("Retorno da API vazio. Por favor verifique."));
}

TEST_F(CardLink, OrderAndChargeTypeChecks)
{
    // The operations are called directly because rodar() always passes order 9701. The first call
    // shows that a non-numeric order gives the "not found" message instead of an exception.
    TCieloCheckout c;
    QString r;
    EXPECT_EQ(c.CapturarTransacao(QStringLiteral("abc"), r), QString::fromUtf8("Pedido não foi encontrado, Verifique."));
    exec("UPDATE KALVO_VEN.PEDIDO SET ID_ESPECIE_COBRANCA = 9063 WHERE SEQUENCIAL_PEDIDO = 9701");
    EXPECT_EQ(c.CapturarTransacao(QStringLiteral("9701"), r),
              QString::fromUtf8("Espécie de Cobrança não configurada para Checkout Cielo, Verifique."));
    // The full log is checked, so neither refusal asked even for a token.
    EXPECT_TRUE(sim->log().empty());
    EXPECT_EQ(TCieloCheckout::SituacaoPagamento(QString::fromUtf8("não finalizado")), 0);   // only a-z are upper-cased
    // The lower-case form above keeps its "ã" when converted and so matches no known status,
    // giving 0; written in capitals it matches.
    EXPECT_EQ(TCieloCheckout::SituacaoPagamento(QString::fromUtf8("NÃO FINALIZADO")), 6);
    EXPECT_EQ(TCieloCheckout::SituacaoPagamento(QStringLiteral("chargeback")), 8);
    // With two decimals 0.5 is 0.50, and dropping the separator keeps the leading zero.
    EXPECT_EQ(TCieloCheckout::apenasDigitos(0.5, 2), QStringLiteral("050"));
}

} // namespace
