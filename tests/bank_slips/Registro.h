/*
 * Runs the client against a registration service simulator instead of the real one. The
 * constructor starts the simulator, points the client's KALVO_ settings at its addresses, silences
 * the client's waiting hook and fixes the titles' dates. A test then opens titulos() or
 * impressao(), hands the dataset to the client and checks the database through texto() and
 * contagem(). titulos() also prepares observacoes, which follows the current row of the query it
 * returns, so the two are used together.
 */
#pragma once
// The slip registration tests' set-up: the demo company, the registration service's simulator
// over TLS on loopback with the test authority, the client's settings pointing at it, the
// registration and observation datasets of the demo account registered at the service (titles
// 9201 and 9202), and the print dataset.
#include <memory>
#include <string>
#include <QString>
#include "bank_slips/U_PlugBoleto.h"
#include "platform/db/Query.h"
#include "tests/support/LibraryTestSupport.h"
#include "tests/support/TestTls.h"
#include "tools/kalvo-sim-boleto/SlipRegistrationSimulator.h"

namespace registrotest {

// Both the simulator's options and the client's settings take these two values, so the two sides
// agree unless a test changes one of them.
inline const std::string kToken = "0f1e2d3c4b5a69788796a5b4c3d2e1f0";
inline const std::string kCnpjSh = "11222333000181";

class RegistroTest : public librarytest::LibraryTest {
protected:
    // The simulator starts before its addresses are read into the settings. The date update at the
    // end puts title 9201 due on 13/01/2027 and 9202 thirty days later, on 12/02/2027.
    RegistroTest() : LibraryTest(true)
    {
        sync();
        const kalvotest::TestTls& tls = kalvotest::testTls();
        boletosim::Options o;
        o.certFile = tls.certFile;
        o.keyFile = tls.keyFile;
        o.tokenSh = kToken;
        o.cnpjSh = kCnpjSh;
        sim = std::make_unique<boletosim::SlipRegistrationSimulator>(o);
        sim->start();
        // The simulator's certificate comes from the test authority, so the client needs that
        // authority's file to accept the TLS connection.
        env.set("KALVO_CA_FILE", tls.caFile);
        // Production and homologation lead to the same simulator under different base addresses,
        // so a test can tell which environment the client chose.
        env.set("KALVO_BOLETO_REGISTRO_URL_PRODUCAO", sim->baseAddress("producao"));
        env.set("KALVO_BOLETO_REGISTRO_URL_HOMOLOGACAO", sim->baseAddress("homologacao"));
        env.set("KALVO_BOLETO_IMPRESSAO_URL_PRODUCAO", sim->baseAddress("producao"));
        env.set("KALVO_BOLETO_IMPRESSAO_URL_HOMOLOGACAO", sim->baseAddress("homologacao"));
        env.set("KALVO_BOLETO_REGISTRO_CNPJ_SH", kCnpjSh);
        env.set("KALVO_BOLETO_REGISTRO_TOKEN_SH", kToken);
        env.set("KALVO_BOLETO_REGISTRO_TOKEN_SH_FILE", std::nullopt);
        env.set("KALVO_BOLETO_REGISTRO_CNPJ_CEDENTE", std::string("99888777000166"));
        env.set("KALVO_BOLETO_REGISTRO_TIMEOUT_MS", std::string("5000"));
        env.set("KALVO_BOLETO_REGISTRO_HTTP", std::nullopt);
        // The hook is a static pointer shared by the whole process; it is kept here so that the
        // destructor can put it back after the no-op has replaced it.
        aguardarAnterior_ = U_PlugBoleto::aguardar;
        U_PlugBoleto::aguardar = [](int) {};
        // Fixed dates, so that the request texts do not change with the day.
        host->execute("UPDATE KALVO_FIN.TITULO_RECEBER SET DATA_EMISSAO = TO_DATE('14/12/2026', 'DD/MM/YYYY'), "
                      "DATA_VENCIMENTO = TO_DATE('13/01/2027', 'DD/MM/YYYY') + (SEQUENCIAL_TITULO_RECEBER - 9201) * 30 "
                      "WHERE SEQUENCIAL_TITULO_RECEBER IN (9201, 9202)");
    }
    // Without the restore, tests run later in the same process would keep the no-op wait.
    ~RegistroTest() override
    {
        U_PlugBoleto::aguardar = aguardarAnterior_;
        sim->stop();
    }

    // The registration query of the managers, for the given titles (in their order).
    std::unique_ptr<plat::db::Query> titulos(const QString& lista = QStringLiteral("9201, 9202"))
    {
        auto q = std::make_unique<plat::db::Query>();
        // The list goes into the SQL text as it is, so it must be comma-separated numbers and not
        // empty. Rows come in ascending title number, whatever the list's order. The inner joins
        // drop a title whose account and collection species have no HOMOLOGACAO_BOLETO row. Only
        // 9201 is marked hybrid.
        q->sql.assign({
            QStringLiteral("SELECT T.SEQUENCIAL_TITULO_RECEBER, T.ID_INTEGRACAO_PLUGBOLETO, T.NUMERO_TITULO_BANCO,"),
            QStringLiteral("       T.SEQUENCIAL_CONTA_CORRENTE SEQ_CONTA_CORRENTE_DEFAULT, KALVO.SO_NUMERO(EM.CGC) CNPJ,"),
            QStringLiteral("       H.HOMOLOGADO conta_homologada, 'PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO' LOCAL_PAGAMENTO,"),
            QStringLiteral("       CC.NUMERO_CONTA CONTA_CORRENTE_DEFAULT, CC.DIGITO DIGITO_CONTA_CORRENTE_DEFAULT, T.ID_ESPECIE_COBRANCA,"),
            QStringLiteral("       T.CODIGO_BANCO, KALVO.SO_NUMERO(C.CGC) CNPJ_CLIENTE, EM.EMAIL_FINANCEIRO, C.NUMERO ENDERECO_NUMERO_PLUGBOLETO,"),
            QStringLiteral("       C.BAIRRO, C.CEP, C.CIDADE, C.ENDERECO, 'BRASIL' SacadoEnderecoPais, C.UF, C.RAZAO_SOCIAL NOME_CLIENTE,"),
            QStringLiteral("       T.DATA_EMISSAO, T.DATA_VENCIMENTO, T.NUMERO_TITULO, T.VALOR, 'N' ACEITE_COBRANCA, 'DM' TituloDocEspecie,"),
            QStringLiteral("       T.MULTA, DECODE(T.SEQUENCIAL_TITULO_RECEBER, 9201, 'true', 'N') hibrido,"),
            QStringLiteral("       0 DESCONTO_ABATIMENTO, ROUND(T.VALOR * T.MULTA / 100, 2) VALOR_MULTA, 0 DIAS_PROTESTO"),
            QStringLiteral("  FROM KALVO_FIN.TITULO_RECEBER T, KALVO_FIN.CONTA_CORRENTE CC, KALVO_FIN.CLIENTE C, KALVO_FIS.EMPRESA EM,"),
            QStringLiteral("       KALVO_FIN.HOMOLOGACAO_BOLETO H"),
            QStringLiteral(" WHERE CC.SEQUENCIAL_CONTA_CORRENTE = T.SEQUENCIAL_CONTA_CORRENTE"),
            QStringLiteral("   AND C.CODIGO_CLIENTE = T.CODIGO_CLIENTE AND EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA"),
            QStringLiteral("   AND H.SEQUENCIAL_CONTA_CORRENTE = T.SEQUENCIAL_CONTA_CORRENTE AND H.ID_ESPECIE_COBRANCA = T.ID_ESPECIE_COBRANCA"),
            QStringLiteral("   AND T.SEQUENCIAL_TITULO_RECEBER IN (") + lista + QStringLiteral(")"),
            QStringLiteral(" ORDER BY T.SEQUENCIAL_TITULO_RECEBER")});
        q->open();
        // The observation of the current title's account, bound whenever it opens.
        plat::db::Query* t = q.get();
        // Left closed here; it yields no row when the account does not use slip observations.
        observacoes.sql.assign({QStringLiteral("SELECT OBSERVACAO_BOLETO FROM KALVO_FIN.CONTA_CORRENTE"),
                                QStringLiteral(" WHERE SEQUENCIAL_CONTA_CORRENTE = :CONTA AND UTILIZA_OBSERVACAO_BOLETO = 1")});
        // Holds a plain pointer to the returned query, so that query must still exist, on the
        // wanted row, whenever observacoes opens. A second titulos() call rebinds it to the newer
        // query.
        observacoes.beforeOpen = [t](plat::db::DataSet& ds) {
            static_cast<plat::db::Query&>(ds).param(QStringLiteral("CONTA")).setAsFloat(
                t->field(QStringLiteral("SEQ_CONTA_CORRENTE_DEFAULT")).asFloat());
        };
        return q;
    }

    // The managers' print query: the titles with their integration id, value and CNPJ.
    std::unique_ptr<plat::db::Query> impressao(const QString& lista = QStringLiteral("9201"))
    {
        auto q = std::make_unique<plat::db::Query>();
        // Leaves observacoes untouched, and the list follows the same rules as in titulos().
        q->sql.assign({QStringLiteral("SELECT T.SEQUENCIAL_TITULO_RECEBER, T.ID_INTEGRACAO_PLUGBOLETO, T.VALOR, KALVO.SO_NUMERO(EM.CGC) CNPJ"),
                       QStringLiteral("  FROM KALVO_FIN.TITULO_RECEBER T, KALVO_FIS.EMPRESA EM"),
                       QStringLiteral(" WHERE EM.CODIGO_EMPRESA = T.CODIGO_EMPRESA AND T.SEQUENCIAL_TITULO_RECEBER IN (") + lista
                           + QStringLiteral(")"),
                       QStringLiteral(" ORDER BY T.SEQUENCIAL_TITULO_RECEBER")});
        q->open();
        return q;
    }

    std::string texto(const std::string& sql) { return host->scalar(sql).asText(); }
    int contagem(const std::string& sql) { return int(host->scalar(sql).asInteger()); }

    // Declared before the simulator, so it is destroyed after it.
    kalvotest::EnvGuard env;
    std::unique_ptr<boletosim::SlipRegistrationSimulator> sim;
    plat::db::Query observacoes;

private:
    void (*aguardarAnterior_)(int) = nullptr;
};

} // namespace registrotest
