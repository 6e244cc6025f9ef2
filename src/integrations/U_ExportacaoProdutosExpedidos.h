#pragma once
// The shipped-box transfer between two sales orders ("Exportação de Produtos Expedidos"): the
// batch items of KALVO_VEN.ITEM_PEDIDO_LOTE (one per labelled box) of an origin order move to a
// destination order and back, each order in this database or only in the master database behind
// the link @MASTER. Each move keeps the orders' items, the boxes' reception consistency and the
// label-transfer control (KALVO_VEN.CONTROLE_ETIQUETA). The cancellation dialogs open it by name
// (integrations/api/ExportacaoProdutosExpedidos.h) with both orders given.
#include <QString>
#include <QStringList>
#include "frame/C_Form.h"
#include "integrations/api/ExportacaoProdutosExpedidos.h"

class QLabel;
namespace plat::db { class DataSource; class Query; }
namespace plat::ui { class Button; class Edit; class Panel; class ToolButton; }
namespace plat::ui::grid { class DataGrid; }

namespace U_ExportacaoProdutosExpedidos {

class TF_ExportacaoProdutosExpedidos : public C_Form::TF_Single_Form,
                                       public integrations::api::ITF_ExportacaoProdutosExpedidos {
public:
    explicit TF_ExportacaoProdutosExpedidos(QWidget* owner = nullptr,
                                            const QString& name = QStringLiteral("F_ExportacaoProdutosExpedidos"));
    ~TF_ExportacaoProdutosExpedidos() override;

    plat::ui::Panel *pnlOrigem, *pnlDestino, *pnlBotoes;
    plat::ui::Edit *edtPedidoOrigem, *edtPedidoDestino, *edtProdutoOrigem, *edtProdutoDestino;
    plat::ui::ToolButton *spbPedidoOrigem, *spbPedidoDestino, *spbProdutoOrigem, *spbProdutoDestino;
    QLabel *lblClienteOrigem, *lblClienteDestino, *lblProdutoOrigem, *lblProdutoDestino;
    plat::ui::Button *btnInsere, *btnInsereTodos, *btnRetorna, *btnRetornaTodos;
    plat::ui::grid::DataGrid *grdOrigem, *grdDestino;
    // The box lists, with the text of Q_Pedido_Normal or Q_Pedido_DBLink by the order's place.
    plat::db::Query *Q_Origem, *Q_Destino;
    plat::db::DataSource *DS_Origem, *DS_Destino;

    // The order last looked up on each side, the item chosen on each side (0: all), the transfer
    // in progress (0 selected boxes, 1 all to the destination, 2 all back), each order's place
    // ("LOCAL" or "REMOTO").
    double pedidoOrigemAntigo = 0, pedidoDestinoAntigo = 0;
    double nSeqItemPedidoOrigem = 0, nSeqItemPedidoDestino = 0;
    int nTodos = 0;
    QString link_PedidoOrigem, link_PedidoDestino;
    bool vSimilarComposicao = true;             // the origin has composite or similar products
    bool vDesfazerTransferenciaPedido = false;  // undo mode: the screen is not shown

    // The entry points of the cancellation dialogs.
    void SetarPedidoOrigemDestino(double AOrigem, double ADestino) override;
    bool vFinalizadaTransferencia() const override { return finalizada_; }
    bool DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino) override;

    // Handlers.
    void FormShow();
    void FormClose();
    void edtPedidoOrigemExit();
    void edtPedidoDestinoExit();
    void edtProdutoOrigemExit();
    void edtProdutoDestinoExit();
    void spbProdutoOrigemClick();
    void spbProdutoDestinoClick();
    void btnInsereClick();
    void btnInsereTodosClick();
    void btnRetornaClick();
    void btnRetornaTodosClick();

    // Moves boxes of the source list to the target order's item (0: the first that can take
    // each box), in one transaction of the shared session.
    void TransfereCaixas(plat::db::Query& origem, plat::ui::grid::DataGrid& grade, int todos, const QString& lugarOrigem,
                         const QString& lugarDestino, double itemDestino, double pedidoOrigem, double pedidoDestino);

private:
    bool localizaPedidoOrigem();
    bool localizaPedidoDestino();
    bool localizaItem(bool origem);
    void carregaCaixas(bool origem, const QString& lugar, const QString& codigoProduto);
    bool possuiComposto(const QString& lugar);
    bool possuiSimilar(const QString& lugar);
    void habilitaBotoes();
    void travaTela();
    void reabreListas();
    void pesquisaProduto(bool origem);
    void transfereSelecionadas(bool paraDestino);

    bool finalizada_ = false;
    bool travada_ = false;
    bool carregando_ = false;
};

extern TF_ExportacaoProdutosExpedidos* F_ExportacaoProdutosExpedidos;

// Registers the screen under the name the cancellation dialogs find it by.
void registrar();

} // namespace U_ExportacaoProdutosExpedidos
