// The shipped-box transfer screen on the company file with the master database attached at the
// link MASTER: the opening that moves every box at once, the four place pairs, the label control,
// boxes without a target item, the composite and similar orders moved item by item, the undo and
// a failing move.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QEvent>
#include <QItemSelectionModel>
#include <QTableView>
#include "erpdb/routines_after_invoicing.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_Erro.h"
#include "integrations/U_ExportacaoProdutosExpedidos.h"
#include "integrations/api/ExportacaoProdutosExpedidos.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"
#include "tests/integrations/Integracoes.h"
#include "tests/support/Text.h"

namespace erpdb {
// Declared here by hand for the recorded list of calls, from which the fixture picks the
// replication ones.
std::vector<std::string> nfeSendCalls();
void clearNfeSendCalls();
} // namespace erpdb

namespace {

using plat::ui::MsgType;
using plat::ui::Result;
using U_ExportacaoProdutosExpedidos::TF_ExportacaoProdutosExpedidos;
using integrations::api::ITF_ExportacaoProdutosExpedidos;

using kalvotest::u;

// The rows of both databases: products and customer everywhere; local origin 65100 (boxes
// CX-0001 and CX-0002 of picanha, CX-0003 of fraldinha) and destination 65200; at the master
// only, destination 65300 and origin 65400 (box CX-0401 of picanha).
class BoxTransfer : public integracoestest::Empresa {
protected:
    BoxTransfer()
    {
        // The master is a real file because the link is resolved through a path: KALVO_DBLINKS
        // ties the name MASTER to it, and it has to be set before a screen needs the link.
        const std::string arquivo = dir.filePath(QStringLiteral("master.db")).toStdString();
        master = kalvotest::companyDatabase(false, arquivo);
        env.set("KALVO_DBLINKS", "MASTER=" + arquivo);
        for (engine::Connection* c : {host.get(), master.get()})
            for (const char* s : {
                     "INSERT INTO KALVO_FIN.CLIENTE (CODIGO_CLIENTE, RAZAO_SOCIAL) VALUES (65001, 'Casa de Carnes Pantanal')",
                     "INSERT INTO KALVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) VALUES (65011, '65011', 'PICANHA', 65011)",
                     "INSERT INTO KALVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) VALUES (65012, '65012', 'FRALDINHA', 65012)",
                     "INSERT INTO KALVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_MATERIAL) VALUES (65014, '65014', 'CONTRA FILE', 65014)",
                 })
                c->execute(s);
        // The ids are built from one another, which helps to read the expected strings: order
        // 65100 has items 651001 and 651002, and box 6510011 is the first of item 651001. Only
        // CX-0001 fills batch, production date, packaging weight, warehouse and release, as the
        // columns checked after a move to the master.
        for (const char* s : {
                 "INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, SITUACAO, CODIGO_EMPRESA, CODIGO_CLIENTE) VALUES (65100, 65100, 'F', 1, 65001)",
                 "INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, SITUACAO, CODIGO_EMPRESA, CODIGO_CLIENTE) VALUES (65200, 65200, 'A', 1, 65001)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE) VALUES (651001, 65100, 65011, 2, 'L')",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, MODO_EMBARQUE) VALUES (651002, 65100, 65012, 1, 'L')",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (652001, 65200, 65011, 2)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (652002, 65200, 65012, 1)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, NUMERO_CAIXA, ID_LOTE, DATA_PRODUCAO, PESO_EMBALAGEM, CODIGO_ALMOXARIFADO, LIBERADO) "
                 "VALUES (6510011, 651001, 65011, 1, 18.4, 'CX-0001', 77, TO_DATE('10/12/2026', 'DD/MM/YYYY'), 0.6, 3, 0)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, NUMERO_CAIXA) VALUES (6510012, 651001, 65011, 1, 17.9, 'CX-0002')",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, NUMERO_CAIXA) VALUES (6510021, 651002, 65012, 1, 9.25, 'CX-0003')",
             })
            exec(s);
        // These orders exist at the master alone, so a test picks the direction of a transfer just
        // by the order numbers it passes.
        for (const char* s : {
                 "INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, SITUACAO, CODIGO_EMPRESA, CODIGO_CLIENTE) VALUES (65300, 65300, 'A', 1, 65001)",
                 "INSERT INTO KALVO_VEN.PEDIDO (SEQUENCIAL_PEDIDO, NUMERO_PEDIDO, SITUACAO, CODIGO_EMPRESA, CODIGO_CLIENTE) VALUES (65400, 65400, 'F', 1, 65001)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (653001, 65300, 65011, 2)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (653002, 65300, 65012, 1)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (654001, 65400, 65011, 1)",
                 "INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, NUMERO_CAIXA) VALUES (6540011, 654001, 65011, 1, 16, 'CX-0401')",
             })
            master->execute(s);
        // The recorded calls and the planned failures are kept outside the fixture object, so what
        // an earlier test left has to be cleared before this one counts its own.
        erpdb::after_invoicing::limpaChamadas();
        erpdb::after_invoicing::limpaFalhas();
        erpdb::clearNfeSendCalls();
    }
    ~BoxTransfer() override
    {
        // A planned failure that was not used up must not reach the next test. Widgets waiting for
        // deleteLater are then destroyed by hand, as no event loop is running; this body runs
        // before the base fixture is torn down.
        erpdb::after_invoicing::limpaFalhas();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // The screen as a cancellation dialog makes it: by its name, for one call.
    struct Tela {
        // Both pointers refer to the same object, once as a form and once through its interface.
        // Only the form pointer is deleted.
        plat::ui::Form* form = nullptr;
        ITF_ExportacaoProdutosExpedidos* tela = nullptr;
        Tela()
        {
            form = ScreenRegistry::create(QString::fromLatin1(ITF_ExportacaoProdutosExpedidos::kNome));
            // Gives null when the registered form lacks the interface, and also when there is no
            // form, which abrir checks before using it.
            tela = dynamic_cast<ITF_ExportacaoProdutosExpedidos*>(form);
        }
        ~Tela() { delete form; }
        ITF_ExportacaoProdutosExpedidos* operator->() const { return tela; }
    };

    // Opens the screen for the two orders; `acao` acts on it while shown, then it is closed.
    // `depois` queues what the screen shows in turn.
    bool abrir(double origem, double destino, const std::function<void(TF_ExportacaoProdutosExpedidos&)>& acao = {},
               const std::function<void()>& depois = {})
    {
        Tela t;
        EXPECT_NE(t.tela, nullptr);
        if (!t.tela) return false;
        // The handler has to be queued before the call that shows the screen, because that call
        // returns only after the screen is closed. The click on B_Sair at the end of the handler
        // is what lets it return.
        modal->then([&](plat::ui::Form& f) {
            auto& s = dynamic_cast<TF_ExportacaoProdutosExpedidos&>(f);
            if (acao) acao(s);
            s.B_Sair->click();
        }, QStringLiteral("F_ExportacaoProdutosExpedidos"));
        // Runs after the screen's own handler is queued and before the screen is shown, so dialogs
        // raised from the screen come second in the queue.
        if (depois) depois();
        t->SetarPedidoOrigemDestino(origem, destino);
        // Read after the screen has closed but before Tela deletes it, so it tells the final
        // state, including the moves made by acao.
        return t->vFinalizadaTransferencia();
    }
    bool desfazer(double origem, double destino)
    {
        // The undo works on a new screen that is not shown, so no handler is queued for it; a
        // dialog it raises has to be expected by the caller.
        Tela t;
        return t->DesfazerTransferenciaPedidoOrigemDestino(origem, destino);
    }

    // Types into a field and leaves it, as the user does.
    static void digitar(TF_ExportacaoProdutosExpedidos& s, plat::ui::Edit* campo, const QString& texto, QWidget* proximo)
    {
        // The field needs the focus first: its check runs when the focus leaves it, so setting the
        // text alone would look nothing up.
        s.setActiveControl(campo);
        campo->setText(texto);
        // A refusal keeps the focus, quietly, as on the screen.
        plat::ui::runHandler(&s, [&] { s.setActiveControl(proximo); });
    }
    // Marks these rows (0-based) of a grid, as a Ctrl+click on each would.
    static void marcar(plat::ui::grid::DataGrid& g, const std::vector<int>& linhas)
    {
        // Clearing first makes the selection exactly the given rows. Each row is then added with
        // Select, where a replacing flag would keep just the last one.
        g.clearSelection();
        QItemSelectionModel* sel = g.view()->selectionModel();
        for (int l : linhas) sel->select(g.view()->model()->index(l, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    }

    std::string local(const std::string& sql) { return texto(sql); }
    std::string remoto(const std::string& sql)
    {
        // A LISTAGG over no rows is null and becomes an empty string here, so an expected "" means
        // that the master holds no such box.
        const engine::Value v = master->scalar(sql);
        return v.isNull() ? std::string() : v.asText();
    }
    static std::string chamadas()
    {
        // The calls are joined in the order they were made, so a comparison checks their sequence
        // as well as their number.
        std::string r;
        for (const std::string& c : erpdb::after_invoicing::chamadas()) r += (r.empty() ? "" : " ") + c;
        return r;
    }
    static std::string replicacao()
    {
        std::string r;
        // Other recorded calls are skipped; what is left shows when replication mode was switched,
        // and a suffix such as @MASTER tells on which database.
        for (const std::string& c : erpdb::nfeSendCalls())
            if (c.find("replication") != std::string::npos) r += (r.empty() ? "" : " ") + c;
        return r;
    }
    // A direct connection to the master's file, used to lay its rows and to look at them without
    // going through the link under test.
    std::shared_ptr<engine::Connection> master;
};

// Shows where each box is, as box>order item: CX-0001>652001 means the box now belongs to the
// first item of order 65200. Sorting by box number keeps the text stable.
const char* const kCaixas = "SELECT LISTAGG(NUMERO_CAIXA || '>' || SEQUENCIAL_ITEM_PEDIDO, ',') WITHIN GROUP (ORDER BY NUMERO_CAIXA) FROM KALVO_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA LIKE 'CX-%'";
// Shows the control rows as box:origin>destination, with orders and not items on both sides of the
// arrow.
const char* const kControle = "SELECT LISTAGG(NUMERO_CAIXA || ':' || SEQUENCIAL_PEDIDO_ORIGEM || '>' || SEQUENCIAL_PEDIDO_DESTINO, ',') "
                              "WITHIN GROUP (ORDER BY NUMERO_CAIXA) FROM KALVO_VEN.CONTROLE_ETIQUETA";

TEST_F(BoxTransfer, OpeningMovesEveryBoxAtOnceAndLocksTheScreen)
{
    // The checks run while the screen is up, when the opening has already moved the boxes: the
    // origin's query is empty and the destination's holds all three.
    const bool finalizada = abrir(65100, 65200, [](TF_ExportacaoProdutosExpedidos& s) {
        EXPECT_EQ(s.caption(), u("Exportação de Produtos Expedidos"));
        EXPECT_TRUE(s.Q_Origem->isEmpty());
        EXPECT_EQ(s.Q_Destino->recordCount(), 3);
        EXPECT_EQ(s.lblClienteOrigem->text(), u("Casa de Carnes Pantanal"));
        EXPECT_EQ(s.link_PedidoOrigem, QStringLiteral("LOCAL"));
        // The product code is padded with zeros to eight digits before the description.
        EXPECT_EQ(s.grdDestino->displayText(0, 1), u("00065011 - PICANHA"));
        // With nothing left to move, the fields and buttons that choose or move boxes have to be
        // off. The object name tells which one failed.
        for (QWidget* w : std::initializer_list<QWidget*>{s.edtPedidoOrigem, s.edtPedidoDestino, s.edtProdutoOrigem,
                                                          s.edtProdutoDestino, s.spbProdutoOrigem, s.spbPedidoOrigem, s.btnInsere,
                                                          s.btnInsereTodos, s.btnRetorna, s.btnRetornaTodos})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
    });
    EXPECT_TRUE(finalizada);
    // Each box goes to the destination item of its own product: the two of picanha to 652001, the
    // one of fraldinha to 652002.
    EXPECT_EQ(local(kCaixas), "CX-0001>652001,CX-0002>652001,CX-0003>652002");
    EXPECT_EQ(local(kControle), "CX-0001:65100>65200,CX-0002:65100>65200,CX-0003:65100>65200");
    // NVL2 turns the date into a plus sign when it is filled, so the check doesn't depend on the
    // clock.
    EXPECT_EQ(local("SELECT USUARIO_TRANSFERENCIA || NVL2(DATA_TRANSFERENCIA, '+', '-') FROM KALVO_VEN.CONTROLE_ETIQUETA WHERE ROWNUM = 1"), "KALVO+");
    EXPECT_EQ(local("SELECT SUM(EXPEDIDO) FROM KALVO_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = 65200"), "2");
    EXPECT_EQ(local("SELECT QUANTIDADE_EXPEDIDO FROM KALVO_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_ITEM_PEDIDO = 652001"), "2");
    // The reception is updated once for each box, and only then each destination item once,
    // although 652001 received two boxes.
    EXPECT_EQ(chamadas(), "ATUALIZA_CONSIST_ITEM_RECEPCAO(6510011) ATUALIZA_CONSIST_ITEM_RECEPCAO(6510012) "
                          "ATUALIZA_CONSIST_ITEM_RECEPCAO(6510021) ATUALIZA_ITEM_PEDIDO(652001) ATUALIZA_ITEM_PEDIDO(652002)");
    EXPECT_EQ(replicacao(), "");
}

TEST_F(BoxTransfer, EveryPairOfPlacesMovesTheBoxesWhereTheTargetLives)
{
    struct Caso {
        const char* nome;
        double origem, destino;
        const char* locais;    // the local boxes afterwards
        const char* remotas;   // the master's boxes afterwards
        const char* replicacao;
    };
    // When the two orders live in different databases, replication mode is switched on and off in
    // both, once per box: three boxes give three groups of four calls, one box gives one. Within
    // the master only its own mode is switched, and a purely local move switches none.
    const std::vector<Caso> casos = {
        {"local to local", 65100, 65200, "CX-0001>652001,CX-0002>652001,CX-0003>652002", "CX-0401>654001", ""},
        {"local to the master", 65100, 65300, "", "CX-0001>653001,CX-0002>653001,CX-0003>653002,CX-0401>654001",
         "enable_replication_mode enable_replication_mode@MASTER disable_replication_mode disable_replication_mode@MASTER "
         "enable_replication_mode enable_replication_mode@MASTER disable_replication_mode disable_replication_mode@MASTER "
         "enable_replication_mode enable_replication_mode@MASTER disable_replication_mode disable_replication_mode@MASTER"},
        {"the master to local", 65400, 65200, "CX-0001>651001,CX-0002>651001,CX-0003>651002,CX-0401>652001", "",
         "enable_replication_mode enable_replication_mode@MASTER disable_replication_mode disable_replication_mode@MASTER"},
        {"the master to the master", 65400, 65300, "CX-0001>651001,CX-0002>651001,CX-0003>651002", "CX-0401>653001",
         "enable_replication_mode@MASTER disable_replication_mode@MASTER"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each case from the fixture's places.
        exec("DELETE FROM KALVO_VEN.CONTROLE_ETIQUETA");
        // The list also holds what earlier cases recorded, which would otherwise be counted in
        // this one.
        erpdb::clearNfeSendCalls();
        EXPECT_TRUE(abrir(c.origem, c.destino));
        EXPECT_EQ(local(kCaixas), c.locais);
        EXPECT_EQ(remoto(kCaixas), c.remotas);
        EXPECT_EQ(replicacao(), c.replicacao);
        // The control rows are kept in the local database even when both orders are at the master.
        // Origin 65400 has one box and 65100 has three, hence the counts.
        EXPECT_EQ(local("SELECT COUNT(*) FROM KALVO_VEN.CONTROLE_ETIQUETA"), std::string(c.origem == 65400 ? "1" : "3"));
        // The branches put the boxes back so the next case starts from the fixture's state. The
        // move within the master matches none of them and stays as it is, which works because it
        // is the last case.
        if (c.destino == 65300 && c.origem == 65100) {
            // Recreated at the master with the master's ids, as shipped and released by this user.
            EXPECT_EQ(remoto("SELECT COUNT(*) FROM KALVO_VEN.ITEM_PEDIDO_LOTE WHERE ID_ITEM_PEDIDO_LOTE BETWEEN 1000000 AND 1000002"), "3");
            // The weights are turned into text with a comma and no leading zero, so 18.4 reads
            // 18,4 and 0.6 reads ,6. The release flag was 0 on the original row and is 1 on the
            // new one; the other stored values are carried over.
            EXPECT_EQ(remoto("SELECT ID_LOTE || '/' || PESO || '/' || PESO_EMBALAGEM || '/' || CODIGO_ALMOXARIFADO || '/' || LIBERADO || '/' || "
                             "USUARIO_CRIACAO || '/' || TO_CHAR(DATA_PRODUCAO, 'DD/MM/YYYY') FROM KALVO_VEN.ITEM_PEDIDO_LOTE WHERE NUMERO_CAIXA = 'CX-0001'"),
                      "77/18,4/,6/3/1/KALVO/10/12/2026");
            EXPECT_EQ(remoto("SELECT SUM(EXPEDIDO) FROM KALVO_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = 65300"), "2");
            EXPECT_EQ(remoto("SELECT COUNT(*) FROM KALVO.LOG_KALVO WHERE ACTION = 'ATUALIZA_ITEM_PEDIDO'"), "2");
            // Back again for the next case.
            EXPECT_TRUE(desfazer(65100, 65300));
            EXPECT_EQ(local(kCaixas), "CX-0001>651001,CX-0002>651001,CX-0003>651002");
        } else if (c.origem == 65100) {
            EXPECT_TRUE(desfazer(65100, 65200));
        } else if (c.destino == 65200) {
            // The box came from the master, so the undo has to leave it there on its old item,
            // which is checked on the remote side.
            EXPECT_TRUE(desfazer(65400, 65200));
            EXPECT_EQ(remoto(kCaixas), "CX-0401>654001");
        }
    }
}

TEST_F(BoxTransfer, ABoxSentBackDeletesItsControlRowAndEachMovedBoxGetsOne)
{
    // A similar product on the origin: the boxes are moved by the user, item by item.
    exec("INSERT INTO KALVO_VEN.GRUPO_PRODUTO (ID_GRUPO_PRODUTO, SEQUENCIAL_PRODUTO, PRODUTO_SUBSTITUIDO) VALUES (65, 65012, 65011)");
    // Gives the picanha item a third box, so that several can be moved and one sent back while
    // others stay.
    exec("INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, PESO, NUMERO_CAIXA) "
         "VALUES (6510013, 651001, 65011, 1, 18, 'CX-0004')");
    const bool finalizada = abrir(65100, 65200, [&](TF_ExportacaoProdutosExpedidos& s) {
        // The flag stops the move at opening: the product fields stay usable and the order numbers
        // remain fixed.
        EXPECT_TRUE(s.vSimilarComposicao);
        EXPECT_TRUE(s.edtProdutoOrigem->isEnabled());
        EXPECT_FALSE(s.spbPedidoOrigem->isEnabled());
        // All items at once is refused for a similar product.
        dialogs->expect(MsgType::Error, u("O Pedido Origem possui itens com produto similar! É necessário transferir item a item!"));
        digitar(s, s.edtProdutoOrigem, QStringLiteral("0"), s.edtProdutoDestino);
        // The focus still on the field is the visible sign that leaving it was refused.
        EXPECT_EQ(s.activeControl(), s.edtProdutoOrigem);
        digitar(s, s.edtProdutoOrigem, QStringLiteral("65011"), s.edtProdutoDestino);
        EXPECT_EQ(s.lblProdutoOrigem->text(), u("PICANHA"));
        // Three, not four: the list is limited to the chosen product, so CX-0003 of fraldinha
        // isn't in it. Fatal, as the rows are marked by number below.
        ASSERT_EQ(s.Q_Origem->recordCount(), 3);
        // Every destination item: no destination item chosen.
        digitar(s, s.edtProdutoDestino, QStringLiteral("0"), s.edtProdutoOrigem);
        EXPECT_EQ(s.lblProdutoDestino->text(), u("<Todos>"));
        marcar(*s.grdOrigem, {0});
        // The dialogs are expected in this order: the confirmation comes first, and the missing
        // destination item is reported only after a yes.
        dialogs->expect(MsgType::Confirmation, u("Deseja transferir as caixas selecionadas"), Result::Yes);
        dialogs->expect(MsgType::Error, u("Selecione o item de destino!"));
        s.btnInsere->click();
        digitar(s, s.edtProdutoDestino, QStringLiteral("65011"), s.edtProdutoOrigem);
        ASSERT_TRUE(s.Q_Destino->active());
        // ">" of three boxes: three control rows.
        marcar(*s.grdOrigem, {0, 1, 2});
        dialogs->expect(MsgType::Confirmation, u("Deseja transferir as caixas selecionadas"), Result::Yes);
        s.btnInsere->click();
        // One control row for each box, though a single click moved all three.
        EXPECT_EQ(local(kControle), "CX-0001:65100>65200,CX-0002:65100>65200,CX-0004:65100>65200");
        EXPECT_EQ(s.Q_Destino->recordCount(), 3);
        EXPECT_TRUE(s.Q_Origem->isEmpty());
        // One of them back: its row goes, the others stay.
        marcar(*s.grdDestino, {1});
        dialogs->expect(MsgType::Confirmation, u("Deseja transferir as caixas selecionadas"), Result::Yes);
        s.btnRetorna->click();
        // Row 1 of the destination grid was CX-0002, counting from zero; its control row is gone
        // and the other two are untouched.
        EXPECT_EQ(local(kControle), "CX-0001:65100>65200,CX-0004:65100>65200");
        // Declined: nothing moves.
        marcar(*s.grdDestino, {0});
        dialogs->expect(MsgType::Confirmation, u("Deseja transferir as caixas selecionadas"), Result::No);
        s.btnRetorna->click();
        EXPECT_EQ(s.Q_Destino->recordCount(), 2);
    });
    EXPECT_FALSE(finalizada) << "CX-0002 and CX-0003 are still on the origin";
    // Only CX-0001 and CX-0004 ended on the destination. CX-0002 is back on its first item and
    // CX-0003 was not touched.
    EXPECT_EQ(local(kCaixas), "CX-0001>652001,CX-0002>651001,CX-0003>651002,CX-0004>652001");
    // The undo refuses while boxes are on the destination of a similar order.
    dialogs->expect(MsgType::Warning, u("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição"));
    EXPECT_FALSE(desfazer(65100, 65200));
    // The refusal comes before any move, so the boxes are where the screen left them.
    EXPECT_EQ(local(kCaixas), "CX-0001>652001,CX-0002>651001,CX-0003>651002,CX-0004>652001");
}

TEST_F(BoxTransfer, BoxWithoutATargetItemIsListedAndNoControlRowIsWritten)
{
    // Order 65200 has no item for product 65014, so the two boxes added below have nowhere to go.
    exec("INSERT INTO KALVO_VEN.ITEM_PEDIDO (SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (651003, 65100, 65014, 2)");
    exec("INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, NUMERO_CAIXA) VALUES (6510031, 651003, 65014, 1, 'CX-0005')");
    exec("INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, SEQUENCIAL_PRODUTO, QUANTIDADE, NUMERO_CAIXA) VALUES (6510032, 651003, 65014, 1, 'CX-0006')");
    // Two boxes stay behind but their product is listed once. The heading and the product are
    // parted by a bare carriage return.
    dialogs->expect(MsgType::Information, u("Os seguintes produtos não estão cadastrados no pedido destino e não puderam ser transferidos.\r"
                                            "00065014 - CONTRA FILE"));
    EXPECT_FALSE(abrir(65100, 65200));
    // The boxes with a target item are moved all the same, yet the transfer isn't reported as
    // finished and the control table stays empty for them too.
    EXPECT_EQ(local(kCaixas), "CX-0001>652001,CX-0002>652001,CX-0003>652002,CX-0005>651003,CX-0006>651003");
    EXPECT_EQ(local("SELECT COUNT(*) FROM KALVO_VEN.CONTROLE_ETIQUETA"), "0");
}

TEST_F(BoxTransfer, CompositeOrderIsMovedItemByItem)
{
    exec("UPDATE KALVO_VEN.PRODUTO SET ROMANEIO_COMPOSICAO = 1 WHERE SEQUENCIAL_PRODUTO = 65011");
    // The destination takes the origin's picanha through a kit whose component it is.
    exec("INSERT INTO KALVO_VEN.PRODUTO (SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO) VALUES (65013, '65013', 'KIT CHURRASCO')");
    exec("INSERT INTO KALVO_VEN.COMPOSICAO (ID_COMPOSICAO, SEQUENCIAL_PRODUTO, SEQUENCIAL_PRODUTO_COMPONENTE, QUANTIDADE) VALUES (65, 65013, 65011, 1)");
    // With the kit in place of the picanha, no destination item has product 65011 any more; the
    // match can only be made through the composition row.
    exec("UPDATE KALVO_VEN.ITEM_PEDIDO SET SEQUENCIAL_PRODUTO = 65013 WHERE SEQUENCIAL_ITEM_PEDIDO = 652001");
    abrir(65100, 65200, [&](TF_ExportacaoProdutosExpedidos& s) {
        EXPECT_TRUE(s.vSimilarComposicao);
        dialogs->expect(MsgType::Error, u("O Pedido Origem possui itens com produto composto! É necessário transferir item a item!"));
        digitar(s, s.edtProdutoOrigem, QStringLiteral("0"), s.edtProdutoDestino);
        digitar(s, s.edtProdutoOrigem, QStringLiteral("65011"), s.edtProdutoDestino);
        digitar(s, s.edtProdutoDestino, QStringLiteral("65013"), s.edtProdutoOrigem);
        // Typing the kit's code resolves to the order item that asks for it, and this is the item
        // the boxes will be moved to.
        EXPECT_EQ(s.nSeqItemPedidoDestino, 652001);
        dialogs->expect(MsgType::Confirmation, u("Deseja transferir"), Result::Yes);
        marcar(*s.grdOrigem, {0, 1});
        s.btnInsere->click();
        // The item that does not exist on the destination.
        dialogs->expect(MsgType::Error, u("Item Pedido inexistente!"));
        digitar(s, s.edtProdutoDestino, QStringLiteral("99999"), s.edtProdutoOrigem);
    });
    // The picanha boxes sit on the kit's item. CX-0003 stays on the origin, as its product was not
    // chosen.
    EXPECT_EQ(local(kCaixas), "CX-0001>652001,CX-0002>652001,CX-0003>651002");
}

TEST_F(BoxTransfer, UndoMovesEveryBoxBackAndDeletesTheControlRows)
{
    EXPECT_TRUE(abrir(65100, 65200));
    ASSERT_EQ(local("SELECT COUNT(*) FROM KALVO_VEN.CONTROLE_ETIQUETA"), "3");
    EXPECT_TRUE(desfazer(65100, 65200));
    // Each box is back on the very item it came from, not merely on the right order.
    EXPECT_EQ(local(kCaixas), "CX-0001>651001,CX-0002>651001,CX-0003>651002");
    EXPECT_EQ(local("SELECT COUNT(*) FROM KALVO_VEN.CONTROLE_ETIQUETA"), "0");
    // An order of zero: nothing to undo.
    EXPECT_TRUE(desfazer(0, 65200));
    // Nothing on the destination: nothing moves and nothing is said.
    EXPECT_TRUE(desfazer(65100, 65200));
    EXPECT_EQ(local(kCaixas), "CX-0001>651001,CX-0002>651001,CX-0003>651002");
}

TEST_F(BoxTransfer, FailingMoveRollsTheWholeTransferBack)
{
    // The failure is set for the second box, so the first has already been handled when it
    // strikes; only then can the test tell a full rollback from a stop halfway.
    erpdb::after_invoicing::falha("ATUALIZA_CONSIST_ITEM_RECEPCAO(6510012)", "Consistência bloqueada");
    QString erro;
    EXPECT_FALSE(abrir(65100, 65200, {}, [&] {
        modal->then([&](plat::ui::Form& f) {
            auto& dlg = static_cast<U_Erro::TF_Erro&>(f);
            // The text is copied before the click, because the dialog is gone by the time abrir
            // returns.
            erro = dlg.Memo1->toPlainText();
            dlg.SpeedButton1->click();
        }, "F_Erro");
    }));
    EXPECT_TRUE(erro.contains(u("Consistência bloqueada"))) << erro.toStdString();
    // CX-0001 is on its old item as well, although its own step had succeeded.
    EXPECT_EQ(local(kCaixas), "CX-0001>651001,CX-0002>651001,CX-0003>651002");
    EXPECT_EQ(local("SELECT COUNT(*) FROM KALVO_VEN.CONTROLE_ETIQUETA"), "0");
    // SUM gives null when there is nothing to add, and NVL makes that a zero to compare.
    EXPECT_EQ(local("SELECT NVL(SUM(EXPEDIDO), 0) FROM KALVO_VEN.ITEM_PEDIDO WHERE SEQUENCIAL_PEDIDO = 65200"), "0");
    // A transaction left open would keep the undone state pending and swallow the next user action
    // into it.
    EXPECT_FALSE(U_Datamodule_Library::DataModule_Library->Database1->inTransaction());
}

TEST_F(BoxTransfer, OrdersThatCannotBeLookedUp)
{
    struct Caso {
        double origem, destino;
        const char* mensagem;
    };
    // An invoiced order such as 65100 is accepted as origin but refused as destination. Given on
    // both sides, it therefore fails at the destination lookup, and the message about equal orders
    // needs one that passes both lookups, such as the open 65200.
    const std::vector<Caso> casos = {
        {65999, 65200, "Pedido Inexistente ou já Faturado!"},
        {65100, 65999, "Pedido Inexistente, Cancelado ou já Faturado!"},
        {65100, 65100, "Pedido Inexistente, Cancelado ou já Faturado!"},   // 65100 is invoiced
        {65200, 65200, "Pedido de Origem e Destino iguais, verifique!"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.mensagem);
        dialogs->expect(MsgType::Error, u(c.mensagem));
        // The button that moves everything has to stay off when an order was refused, since there
        // is no valid pair to move between.
        abrir(c.origem, c.destino, [](TF_ExportacaoProdutosExpedidos& s) { EXPECT_FALSE(s.btnInsereTodos->isEnabled()); });
    }
    // Checked once after the loop: none of the refused pairs may have moved a box.
    EXPECT_EQ(local(kCaixas), "CX-0001>651001,CX-0002>651001,CX-0003>651002");
}

} // namespace
