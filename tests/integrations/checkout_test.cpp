// The checkout connection against the checkout simulator over TLS: the acceptance of an empty
// 404 as an expired order, failures as the error object, the path and its suffix, the log rows
// of configured resources only, and no credential in any row.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>
#include <nlohmann/json.hpp>
#include "integrations/CorvantaCheckout.API.Conn.h"
#include "tests/integrations/Integracoes.h"
#include "tools/kalvo-sim-checkout/CheckoutSimulator.h"

namespace {

namespace cc = CorvantaCheckout::API::Conn;
using Json = nlohmann::ordered_json;

const std::string kSegredoCheckout = "checkout-segr3do-41aa";
const std::string kTokenCheckout = "tk-fixo-8d2f";

// gtest builds a new fixture for each test, so each one gets its own simulator. Its address, user,
// secret and token go into row 52, which enviar() names in its first argument.
class Checkout : public integracoestest::Empresa {
protected:
    Checkout()
    {
        const kalvotest::TestTls& tls = kalvotest::testTls();
        checkoutsim::Options o;
        o.certFile = tls.certFile;
        o.keyFile = tls.keyFile;
        o.clientId = "kalvo.checkout";
        o.clientSecret = kSegredoCheckout;
        o.token = kTokenCheckout;
        // The start has to come before the INSERT, which writes the simulator's base address into
        // the row. A slash is added to it there, and PathWithAndWithoutSuffixAndBearer expects
        // paths in which that slash is not doubled.
        sim = std::make_unique<checkoutsim::CheckoutSimulator>(o);
        sim->start();
        exec("INSERT INTO KALVO_MAT.INTEGRACAO_API (ID_INTEGRACAO_API, NOME, URL, USUARIO, SENHA, TOKEN) VALUES (52, 'Checkout Cartão', '"
             + sim->baseAddress() + "/', 'kalvo.checkout', '" + kSegredoCheckout + "', '" + kTokenCheckout + "')");
        // This row is what makes a resource a configured one. Calls for ConsultarPagamentoIDLink
        // leave a log row, while RecursoSemCadastro, which has no such row, is sent without one.
        exec("INSERT INTO KALVO_MAT.INTEGRACAO_RECURSO (ID_INTEGRACAO_RECURSO, ID_INTEGRACAO_API, NOME_RECURSO, STORED_PROCEDURE) "
             "VALUES (521, 52, 'ConsultarPagamentoIDLink', 'v1/products')");
    }
    ~Checkout() override { sim->stop(); }

    struct Envio {
        QString resultado, retorno;
        int status = 0;
    };
    // Makes one call on a new connection and gathers its three outputs: the returned text, the
    // HTTP status and the reply's body. The key 4901 is fixed here because the tests look for it
    // in the log row's CHAVE.
    Envio enviar(const QString& recurso, const QString& parametro, bool verifica, bool vigente, const char* letra = "G")
    {
        cc::TCorvantaCheckoutConn conn;
        Envio e;
        // A value no reply carries, so a status the call never wrote cannot pass for a real one.
        e.status = -7;
        e.resultado = conn.RequestJson(QStringLiteral("52"), QString::fromLatin1(letra), QStringLiteral("v1/products"), recurso,
                                       QStringLiteral("4901"), Json::object(), parametro, e.status, e.retorno,
                                       QString::fromLatin1(letra), cc::TAutenticacao::OAUTH2, verifica, vigente);
        return e;
    }

    std::unique_ptr<checkoutsim::CheckoutSimulator> sim;
};

// Builds the expected error object. The ordered JSON type keeps the keys as written here, so the
// dumped text can be compared whole. The errorCode is 404 in every expected failure, even where
// the status is 500.
QString erro(const QString& mensagem)
{
    return QString::fromStdString(Json{{"errorCode", "404"}, {"status", "Erro"}, {"message", mensagem.toStdString()}}.dump());
}

TEST_F(Checkout, RepliesResultsAndLogRows)
{
    struct Caso {
        const char* nome;
        checkoutsim::Outcome resposta;
        bool verifica, vigente;
        const char* resultado;  // "OK" or the error object's message
        const char* situacao;   // the row's situation
        // Points the row at a local address where no server answers, so the failure comes from the
        // connection and not from a reply.
        bool semServidor = false;
    };
    // The first three cases get the same empty 404 and differ only in the two flags: it counts as
    // OK only with verifica true and vigente false. Even then the row's situation stays pending on
    // the client's side, because the row follows the HTTP reply and not the returned result.
    const std::vector<Caso> casos = {
        {"empty 404, authorization no longer valid", {"reply", 404, "", 0}, true, false, "OK", "Integração Pendente (Cliente)"},
        {"empty 404, authorization still valid", {"reply", 404, "", 0}, true, true, "Erro ao executar ", "Integração Pendente (Cliente)"},
        {"empty 404 without the check", {"reply", 404, "", 0}, false, false, "Erro ao executar ", "Integração Pendente (Cliente)"},
        {"404 with a body", {"reply", 404, R"({"message":"not found"})", 0}, true, false,
         R"(Erro ao executar {"message":"not found"})", "Integração Pendente (Cliente)"},
        {"201", {"reply", 201, R"({"id":"abc"})", 0}, false, true, "OK", "Integração Concluida"},
        {"nothing listening", {}, false, true, "Erro ao executar ", "ERRO DESCONHECIDO", true},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The checks below read the table without a filter, so the previous case's row has to go
        // first.
        exec("DELETE FROM KALVO_MAT.INTEGRACAO_LOG");
        sim->reset();
        sim->queue(c.resposta);
        // The address is written again in every round, so no case depends on the one the round
        // before left in the row.
        exec("UPDATE KALVO_MAT.INTEGRACAO_API SET URL = '" + (c.semServidor ? std::string("https://127.0.0.1:1") : sim->baseAddress())
             + "' WHERE ID_INTEGRACAO_API = 52");
        const Envio e = enviar(QStringLiteral("ConsultarPagamentoIDLink"), QStringLiteral("L-77/payments"), c.verifica, c.vigente);
        // For the 404 with a body, the raw body follows the prefix inside the message, and dump()
        // escapes its quotes. That is why the expected text is built by erro() and not written out
        // by hand.
        const QString esperado = QString::fromUtf8(c.resultado) == u"OK" ? QStringLiteral("OK") : erro(QString::fromUtf8(c.resultado));
        EXPECT_EQ(e.resultado, esperado);
        ASSERT_EQ(numero("SELECT COUNT(*) FROM KALVO_MAT.INTEGRACAO_LOG"), 1);
        EXPECT_EQ(texto("SELECT SITUACAO FROM KALVO_MAT.INTEGRACAO_LOG"), c.situacao);
        EXPECT_EQ(texto("SELECT IDENTIFICADOR FROM KALVO_MAT.INTEGRACAO_LOG"), "CONSULTA");
        EXPECT_EQ(texto("SELECT CHAVE FROM KALVO_MAT.INTEGRACAO_LOG"), "4901");
    }
}

TEST_F(Checkout, ExpiredOrderText)
{
    sim->queue({"reply", 404, "", 0});
    const Envio e = enviar(QStringLiteral("ConsultarPagamentoIDLink"), QStringLiteral("L-77/payments"), true, false);
    ASSERT_EQ(e.resultado, QStringLiteral("OK"));
    // The result says OK but the status is still the service's 404, so a caller cannot judge this
    // case by the status alone.
    EXPECT_EQ(e.status, 404);
    const Json j = Json::parse(e.retorno.toStdString());
    std::vector<std::string> chaves;
    for (auto it = j.begin(); it != j.end(); ++it) chaves.push_back(it.key());
    // This compares the order of the keys too, which works because the ordered JSON type keeps
    // them as they stand in the text.
    EXPECT_EQ(chaves, (std::vector<std::string>{"$id", "productId", "createdDate", "orders"}));
    EXPECT_EQ(j["productId"], "");
    EXPECT_EQ(j["orders"][0]["orderNumber"], "");
    EXPECT_EQ(j["orders"][0]["payment"]["status"], "EXPIRED");
    EXPECT_EQ(j["orders"][0]["payment"]["price"], "0");
    EXPECT_EQ(j["orders"][0]["payment"]["numberOfPayments"], "1");
    // Only the length is checked, since the creation date is not fixed by the test.
    EXPECT_EQ(j["createdDate"].get<std::string>().size(), 24u);
    // The row keeps what the service answered, not the text made in its place.
    EXPECT_EQ(texto("SELECT JSON_RETORNO FROM KALVO_MAT.INTEGRACAO_LOG"), "");
}

TEST_F(Checkout, PathWithAndWithoutSuffixAndBearer)
{
    sim->queue({"reply", 200, "{}", 0});
    sim->queue({"reply", 200, "{}", 0});
    EXPECT_EQ(enviar(QStringLiteral("ConsultarPagamentoIDLink"), QString(), false, true).resultado, QStringLiteral("OK"));
    EXPECT_EQ(enviar(QStringLiteral("ConsultarPagamentoIDLink"), QStringLiteral("L-77/payments"), false, true).resultado,
              QStringLiteral("OK"));
    const auto log = sim->log();
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[0].path, "/api/public/v1/products");
    EXPECT_EQ(log[1].path, "/api/public/v1/products/L-77/payments");
    EXPECT_EQ(log[0].method, "GET");
    // The simulator's log gives only the kind of authorization here, not the token that came with
    // it.
    EXPECT_EQ(log[0].authorization, "bearer");
    // Neither the token nor the secret is in any row.
    const std::string onde = " FROM KALVO_MAT.INTEGRACAO_LOG WHERE INSTR(NVL(JSON_ENVIO, ' ') || NVL(JSON_RETORNO, ' ') || NVL(MENSAGEM_RETORNO, ' '), ";
    // The shared text stops inside the INSTR call, and each line closes it with its own search
    // value. NVL turns a null column into a blank, so INSTR has a text to search in.
    EXPECT_EQ(numero("SELECT COUNT(*)" + onde + "'" + kTokenCheckout + "') > 0"), 0);
    EXPECT_EQ(numero("SELECT COUNT(*)" + onde + "'" + kSegredoCheckout + "') > 0"), 0);
}

TEST_F(Checkout, UnconfiguredResourceIsSentWithoutRowAndMissingAddressIsNot)
{
    sim->queue({"reply", 200, R"({"ok":true})", 0});
    const Envio e = enviar(QStringLiteral("RecursoSemCadastro"), QString(), false, true);
    EXPECT_EQ(e.resultado, QStringLiteral("OK"));
    EXPECT_EQ(e.retorno, QStringLiteral(R"({"ok":true})"));
    EXPECT_EQ(sim->log().size(), 1u);
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO_MAT.INTEGRACAO_LOG"), 0);

    exec("UPDATE KALVO_MAT.INTEGRACAO_API SET URL = NULL WHERE ID_INTEGRACAO_API = 52");
    const Envio semUrl = enviar(QStringLiteral("ConsultarPagamentoIDLink"), QString(), false, true);
    EXPECT_EQ(semUrl.resultado, erro(QString::fromUtf8("URL API não informado.")));
    EXPECT_EQ(semUrl.status, 500);
    // The count is still 1 from the first call, so the call without an address ended before any
    // request. Its status of 500 was therefore set on this side, and the attempt still left a log
    // row.
    EXPECT_EQ(sim->log().size(), 1u);
    EXPECT_EQ(texto("SELECT SITUACAO FROM KALVO_MAT.INTEGRACAO_LOG"), "Integração Pendente (Servidor)");
}

} // namespace
