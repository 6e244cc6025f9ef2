#pragma once
// The cancellation dialogs' tests: a fresh company database with three outgoing invoices (two
// of orders shipped through the reader), their receptions and destination orders; the open
// manager screen as the dialogs see it; and a transfer screen that answers as the test says.
#include <memory>
#include <string>
#include <vector>
#include <QStringList>
#include "fiscal_documents/api/TelaEDoc.h"
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "frame/ScreenRegistry.h"
#include "integrations/api/ExportacaoProdutosExpedidos.h"
#include "platform/db/DataSet.h"
#include "platform/db/Query.h"
#include "platform/ui/Form.h"
#include "tests/support/LibraryTestSupport.h"

namespace canceltest {

// What the transfer screen answers, and the calls it heard ("set 501>601", "undo 501>601").
struct RoteiroTransferencia {
    // Copied into the screen when the orders are set, so a change made after that call does not
    // reach a transfer already recorded.
    bool finaliza = true;
    // Read at the moment of the undo call, so a test may change it between setting the orders and
    // undoing them.
    bool desfazOk = true;
    QStringList chamadas;
};
// The function-local static gives the test and the screens made by the factory the same object,
// and being inline it stays one object across source files. It outlives a single test, which is
// why the fixture assigns a fresh value at the start.
inline RoteiroTransferencia& roteiro()
{
    static RoteiroTransferencia r;
    return r;
}

// Takes its answers from roteiro() and logs the calls that change something. The query
// vFinalizadaTransferencia is not logged, so tests can compare chamadas without counting how often
// a dialog asks.
class TelaTransferenciaFalsa : public plat::ui::Form, public integrations::api::ITF_ExportacaoProdutosExpedidos {
public:
    TelaTransferenciaFalsa() : Form(nullptr, QStringLiteral("F_ExportacaoProdutosExpedidos")) {}
    void SetarPedidoOrigemDestino(double o, double d) override
    {
        // The order numbers arrive as doubles and QString::arg prints six significant digits by
        // default: 501 gives "501", but 1234567 would give "1.23457e+06". Keep test order numbers
        // to six digits or the expected strings stop matching.
        roteiro().chamadas << QStringLiteral("set %1>%2").arg(o).arg(d);
        feita_ = roteiro().finaliza;
    }
    bool vFinalizadaTransferencia() const override { return feita_; }
    // An undo leaves feita_ as it was, so the screen still reports a finished transfer afterwards
    // if it did so before.
    bool DesfazerTransferenciaPedidoOrigemDestino(double o, double d) override
    {
        roteiro().chamadas << QStringLiteral("undo %1>%2").arg(o).arg(d);
        return roteiro().desfazOk;
    }

private:
    // Stays false until the orders are set, so a screen that was opened and not used reports no
    // finished transfer.
    bool feita_ = false;
};

// The open manager screen: its selection, sales parameters, shipment tab and the answers it
// was handed (Manager back-end).
class TelaFalsa : public U_ControleTipoDocumento::ITelaEDoc, public U_ControleTipoDocumento::IImplementsEdoc {
public:
    // Handed out by address below, so the dialogs work on these very objects and a test sees their
    // edits here. The fixture opens parametros, selecionar opens selecao, and mdfe and ctes get no
    // SQL from this fixture.
    plat::db::Query selecao, parametros, mdfe, ctes;
    bool abaRomaneio = true;
    // One entry for each answer in the order of arrival, so a test can check both the content and
    // that a dialog answered just once.
    std::vector<U_ControleTipoDocumento::TRespostaCancelamento> respostas;

    plat::db::DataSet* NFeSelecionada() override { return &selecao; }
    plat::db::DataSet* ParametrosVendas() override { return &parametros; }
    bool abaRomaneioVisivel() const override { return abaRomaneio; }
    void dadosCancelamento(const QString& j, const QString& m, int r, int rec, int ped, bool c) override
    {
        // The braces fill the members of TRespostaCancelamento by position, so its declaration
        // order has to match the parameter order of this method.
        respostas.push_back({j, m, r, rec, ped, c});
    }
    void exibirLog(const QString&, unsigned) override {}
    void resolverNFeFacade(plat::db::DataSet&) override {}
    plat::db::DataSet* selecionarMDFe() override { return &mdfe; }
    // IImplementsEdoc: the selections of the observation editor.
    void parametroControleDataFaturamento(int, const QString&, int) override {}
    void gerenciarRomaneio() override {}
    void gerenciarCTe() override {}
    void gerenciarMDFe() override {}
    void gerenciarViagem() override {}
    void gerenciarNFSe(int) override {}
    void gerenciarOrdemCompra(int) override {}
    U_ControleTipoDocumento::TNFe gerenciarNFe(int) override { return {}; }
    void fncSetIdentificador(const QString&) override {}
    void fncSetEmitenteCTe(double) override {}
    // The same data set as NFeSelecionada: both interfaces share one cursor and one set of cached
    // edits.
    plat::db::DataSet* selecionarNFe() override { return &selecao; }
    plat::db::DataSet* selecionarCTe() override { return &ctes; }
};

// The constructor prepares the registry and the rows, and the destructor withdraws the factory
// again. Tests derive from this class and add the invoice selection they need.
class CancelamentoTest : public librarytest::LibraryTest {
protected:
    CancelamentoTest()
    {
        sync();
        // Drops the answers and calls left by an earlier test in the same process.
        roteiro() = {};
        // The factory returns a new screen and the fixture keeps no pointer to it, so whoever asks
        // the registry for the screen has to dispose of it. The name comes from the interface, so
        // the registration follows if kNome changes.
        ScreenRegistry::add(QString::fromLatin1(integrations::api::ITF_ExportacaoProdutosExpedidos::kNome),
                            [] { return new TelaTransferenciaFalsa; });
        // Rows come in parent order: shipments, orders, items, lots, invoices, receptions.
        // Invoices 7001, 7002 and 7003 belong to orders 501, 502 and 503, and item 5031 alone has
        // mode 'M'. Destination 601 is in shipment 900 with EXPEDIDO 0 and has no lot, while 602
        // is in shipment 902 with EXPEDIDO 1 and has a lot of 10, so tests get two contrasting
        // destinations.
        for (const char* s : {
                 "INSERT INTO KALVO_VEN.PARAMETROS (CODIGO_EMPRESA, UTILIZA_NFE, EXIGE_RECEPCAO_CANCELAMENTO, REALIZA_RECEPCAO_AUTO) VALUES (1, 1, 1, 0)",
                 "INSERT INTO KALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, EXPEDIDO) VALUES (900, 1, 0)",
                 "INSERT INTO KALVO_VEN.ROMANEIO (SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA, EXPEDIDO) VALUES (902, 1, 1)",
                 "INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, SITUACAO, SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA) VALUES (501, 'A', 900, 1)",
                 "INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, SITUACAO, SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA) VALUES (502, 'A', 900, 1)",
                 "INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, SITUACAO, SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA) VALUES (503, 'A', 900, 1)",
                 "INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, SITUACAO, SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA) VALUES (601, 'A', 900, 1)",
                 "INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, SITUACAO, SEQUENCIAL_ROMANEIO, CODIGO_EMPRESA) VALUES (602, 'A', 902, 1)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, MODO_EMBARQUE) VALUES (5011, 501, 1, 'L')",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, MODO_EMBARQUE) VALUES (5021, 502, 1, 'L')",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, MODO_EMBARQUE) VALUES (5031, 503, 1, 'M')",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, MODO_EMBARQUE) VALUES (6011, 601, 1, 'L')",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, MODO_EMBARQUE) VALUES (6021, 602, 1, 'L')",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, QUANTIDADE) VALUES (1, 6021, 10)",
                 "INSERT INTO KALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) VALUES (7001, 1, 3301, 'A', 1, 501)",
                 "INSERT INTO KALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) VALUES (7002, 1, 3302, 'A', 2, 502)",
                 "INSERT INTO KALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SITUACAO, ID_NOTA_FISCAL, SEQUENCIAL_PEDIDO) VALUES (7003, 1, 3303, 'A', 3, 503)",
                 // 801 closed for 7001, 802 open for 7001, 803 closed for 7002.
                 "INSERT INTO KALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_RECEPCAO, DATA_RECEPCAO, DATA_ENCERRAMENTO, SEQUENCIAL_NOTA_SAIDA) VALUES (801, 1, 'N', SYSDATE, SYSDATE, 7001)",
                 "INSERT INTO KALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_RECEPCAO, DATA_RECEPCAO, DATA_ENCERRAMENTO, SEQUENCIAL_NOTA_SAIDA) VALUES (802, 1, 'N', SYSDATE, NULL, 7001)",
                 "INSERT INTO KALVO_VEN.RECEPCAO_PRODUTO (ID_RECEPCAO_PRODUTO, CODIGO_EMPRESA, TIPO_RECEPCAO, DATA_RECEPCAO, DATA_ENCERRAMENTO, SEQUENCIAL_NOTA_SAIDA) VALUES (803, 1, 'N', SYSDATE, SYSDATE, 7002)",
                 "INSERT INTO KALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (1, 801, 1, 5)",
                 "INSERT INTO KALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (2, 802, 1, 5)",
                 "INSERT INTO KALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (3, 803, 1, 5)",
             })
            host->execute(s);
        // NVL turns a null UTILIZA_NFE into 0, so the dialogs read a number whatever a test
        // stores. The row is fetched here, so a test that updates PARAMETROS later has to reopen
        // this query to see the change.
        tela.parametros.sql.assign({QStringLiteral("SELECT CODIGO_EMPRESA, NVL(UTILIZA_NFE, 0) UTILIZA_NFE FROM KALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = 1")});
        tela.parametros.open();
    }
    ~CancelamentoTest() override
    {
        // An empty factory replaces the fake, so a later test does not get this screen by
        // accident.
        ScreenRegistry::add(QString::fromLatin1(integrations::api::ITF_ExportacaoProdutosExpedidos::kNome), {});
        // Runs in the destructor body, when tela still exists, because members are destroyed after
        // the body ends.
        processDeferredDeletes();
    }

    // The selection of these outgoing invoices (cached updates), as the manager screens read it.
    void selecionar(const QString& notas)
    {
        // The text in notas goes straight into the IN list, so it has to be a comma-separated list
        // of invoice keys such as "7001, 7003".
        plat::db::Query& q = tela.selecao;
        // Closing first lets one test call this several times with different invoices.
        q.close();
        // The reception, destination, finished and button columns are constants in the SELECT with
        // no table column behind them, so what a dialog writes there can live just in the cached
        // rows.
        q.cachedUpdates = true;
        // QTD_ITENS_LEITOR counts distinct orders, not items, and looks at the single order of the
        // invoice, so it is 0 or 1. With the seeded rows 7001 and 7002 give 1, and 7003 gives 0
        // because its item has mode 'M'.
        q.sql.assign({QStringLiteral("SELECT NS.ID_NOTA_FISCAL, NS.SEQUENCIAL_NOTA_SAIDA SEQUENCIAL_NOTA, NS.CODIGO_EMPRESA,"),
                      QStringLiteral("       NS.NOTA_SAIDA NUMERO_DOCUMENTO, NS.SEQUENCIAL_PEDIDO,"),
                      QStringLiteral("       (SELECT COUNT(DISTINCT IP.SEQUENCIAL_PEDIDO) FROM KALVO_VEN.ITEM_PEDIDO IP"),
                      QStringLiteral("         WHERE IP.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO AND IP.MODO_EMBARQUE = 'L') QTD_ITENS_LEITOR,"),
                      QStringLiteral("       0 ID_RECEPCAO_PRODUTO, 0 SEQUENCIAL_PEDIDO_DESTINO, 0 FINALIZADA_TRANFERENCIA_PEDIDO,"),
                      QStringLiteral("       0 BOTAO_TRANFERENCIA_PEDIDO"),
                      QStringLiteral("  FROM KALVO_MAT.NOTA_SAIDA NS WHERE NS.SEQUENCIAL_NOTA_SAIDA IN (") + notas + QStringLiteral(")"),
                      QStringLiteral(" ORDER BY NS.SEQUENCIAL_NOTA_SAIDA")});
        // The ORDER BY fixes the row order by invoice key, so "7003, 7001" still puts 7001 first.
        q.open();
    }

    TelaFalsa tela;
};

} // namespace canceltest
