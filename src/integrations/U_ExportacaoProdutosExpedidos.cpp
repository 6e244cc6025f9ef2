/*
 * Moves shipped boxes, rows of ITEM_PEDIDO_LOTE, from the items of one order to those of another,
 * where each order lives in the local database or behind the @MASTER link. A caller passes both
 * orders in to transfer or to undo; FormShow then locates them, and the places found choose the
 * SQL of the later steps. The look-ups fill Q_Origem and Q_Destino, and the buttons hand these
 * lists to TransfereCaixas, which moves the boxes in one transaction and reopens the lists.
 * vSimilarComposicao decides whether all boxes move at once on showing or the user moves them item
 * by item.
 */
#include "integrations/U_ExportacaoProdutosExpedidos.h"

#include <set>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLabel>
#include <QTableView>
#include <QVBoxLayout>
#include "frame/C_EntryGrid.h"
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal.h"
#include "frame/ScreenRegistry.h"
#include "frame/U_Datamodule_Library.h"
#include "frame/U_KALVO.h"
#include "platform/core/Variant.h"
#include "platform/db/DataSource.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_ExportacaoProdutosExpedidos {

TF_ExportacaoProdutosExpedidos* F_ExportacaoProdutosExpedidos = nullptr;

using namespace plat::ui;

namespace {

QString u(const char* s) { return QString::fromUtf8(s); }

// The two places an order can be found in. The look-ups try LOCAL first. em() gives a link suffix
// for REMOTO alone, so an empty place, meaning not located, reads the local tables.
const QString kLocal = QStringLiteral("LOCAL");
const QString kRemoto = QStringLiteral("REMOTO");

// The tables of the master database are read through this link.
QString em(const QString& lugar) { return lugar == u"REMOTO" ? QStringLiteral("@MASTER") : QString(); }

void erro(const QString& texto) { messageDlg(texto, MsgType::Error); }

// Q_Pedido_Normal (local) and Q_Pedido_DBLink (the same tables through @MASTER): the boxes of an
// order's items, of one product code's items unless it is '0'.
QStringList textoCaixas(const QString& lugar)
{
    // The suffix goes after each table name: KALVO_VEN.PRODUTO%1 becomes KALVO_VEN.PRODUTO@MASTER
    // for REMOTO and loses the marker for LOCAL. arg() replaces all the %1 of a string, so one
    // call serves a line naming two tables.
    const QString l = em(lugar);
    // PI is the product ordered and PL the product in the box, and they may differ: the code
    // filter tests PI, while the text shown comes from PL. Code 123 shows as "00000123 - " and the
    // description, cut at 250 characters. CODIGO_SIF prefers the production order's value over the
    // entry's, and MAX keeps it to one value when a box number has several entries.
    // TransfereCaixas reads ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, NUMERO_CAIXA, PRODUTO and
    // PRODUTO_EXPEDIDO by name, so these names must stay.
    return {
        QStringLiteral("SELECT '%1' TIPO, IPL.ID_ITEM_PEDIDO_LOTE, IPL.SEQUENCIAL_ITEM_PEDIDO, IPL.NUMERO_CAIXA,").arg(lugar),
        QStringLiteral("       IPL.SEQUENCIAL_PRODUTO,"),
        QStringLiteral("       SUBSTR(LPAD(PL.CODIGO_PRODUTO, 8, '0') || ' - ' || PL.DESCRICAO, 1, 250) PRODUTO,"),
        QStringLiteral("       IPL.PESO, IPL.DATA_PRODUCAO, IPL.QUANTIDADE, IP.SEQUENCIAL_PRODUTO PRODUTO_PEDIDO,"),
        QStringLiteral("       IPL.SEQUENCIAL_PRODUTO PRODUTO_EXPEDIDO,"),
        QStringLiteral("       (SELECT MAX(NVL(IOP.CODIGO_SIF, LE.CODIGO_SIF))"),
        QStringLiteral("          FROM KALVO_PCP.LOTE_ENTRADA%1 LE, KALVO_PCP.ITEM_ORDEM_PRODUCAO%1 IOP").arg(l),
        QStringLiteral("         WHERE LE.NUMERO_CAIXA = IPL.NUMERO_CAIXA"),
        QStringLiteral("           AND IOP.ID_ITEM_ORDEM_PRODUCAO(+) = LE.ID_ITEM_ORDEM_PRODUCAO) CODIGO_SIF"),
        QStringLiteral("  FROM KALVO_VEN.ITEM_PEDIDO%1 IP, KALVO_VEN.ITEM_PEDIDO_LOTE%1 IPL,").arg(l),
        QStringLiteral("       KALVO_VEN.PRODUTO%1 PL, KALVO_VEN.PRODUTO%1 PI").arg(l),
        QStringLiteral(" WHERE IP.SEQUENCIAL_PEDIDO = :sequencial_pedido"),
        QStringLiteral("   AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO"),
        QStringLiteral("   AND PL.SEQUENCIAL_PRODUTO = IPL.SEQUENCIAL_PRODUTO"),
        QStringLiteral("   AND PI.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO"),
        QStringLiteral("   AND (PI.CODIGO_PRODUTO = :codigo_produto OR :codigo_produto = '0')"),
        QStringLiteral(" ORDER BY IPL.NUMERO_CAIXA, IPL.ID_ITEM_PEDIDO_LOTE"),
    };
}

// Q_Item_Pedido_DestinoLocal / _DestinoRemoto: the target order's items that can take a box of
// that product: the same product, a product with it as a component, or with a component that
// has it as its own.
QStringList textoItemDestino(const QString& lugar)
{
    const QString l = em(lugar);
    // Shared by the three branches so that they restrict the order alike. Item 0 stands for any
    // item of the order.
    const QString filtro = QStringLiteral("   AND IP.SEQUENCIAL_PEDIDO = :sequencial_pedido"
                                          " AND (IP.SEQUENCIAL_ITEM_PEDIDO = :sequencial_item_pedido OR :sequencial_item_pedido = 0)");
    // For a box of product 7, the branches find an item of product 7, an item of product 20
    // composed of 7, and an item of product 30 composed of 20. UNION lists an item found in two
    // ways once. The order is by item number, not by closeness of match, and TransfereCaixas takes
    // the first row: with item 501 of product 30 and item 502 of product 7, the box goes to 501.
    return {
        QStringLiteral("SELECT IP.SEQUENCIAL_ITEM_PEDIDO FROM KALVO_VEN.ITEM_PEDIDO%1 IP").arg(l),
        QStringLiteral(" WHERE IP.SEQUENCIAL_PRODUTO = :sequencial_produto_expedido"),
        filtro,
        QStringLiteral("UNION"),
        QStringLiteral("SELECT IP.SEQUENCIAL_ITEM_PEDIDO FROM KALVO_VEN.ITEM_PEDIDO%1 IP, KALVO_VEN.COMPOSICAO%1 C").arg(l),
        QStringLiteral(" WHERE C.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO"),
        QStringLiteral("   AND C.SEQUENCIAL_PRODUTO_COMPONENTE = :sequencial_produto_expedido"),
        filtro,
        QStringLiteral("UNION"),
        QStringLiteral("SELECT IP.SEQUENCIAL_ITEM_PEDIDO FROM KALVO_VEN.ITEM_PEDIDO%1 IP, KALVO_VEN.COMPOSICAO%1 C,").arg(l),
        QStringLiteral("       KALVO_VEN.COMPOSICAO%1 C2").arg(l),
        QStringLiteral(" WHERE C.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO"),
        QStringLiteral("   AND C2.SEQUENCIAL_PRODUTO = C.SEQUENCIAL_PRODUTO_COMPONENTE"),
        QStringLiteral("   AND C2.SEQUENCIAL_PRODUTO_COMPONENTE = :sequencial_produto_expedido"),
        filtro,
        QStringLiteral(" ORDER BY 1"),
    };
}

// The copy of a box kept by a move between the databases: `de` and `para` are "" or "@MASTER".
QStringList copiaCaixa(const QString& de, const QString& para)
{
    // Used in both the INSERT and the SELECT, which keeps the two lists in step. A column that
    // must survive the move belongs here; those outside the list get new values in the copy.
    const QString colunas = QStringLiteral("ID_LOTE, PESO, NUMERO_CAIXA, DATA_PRODUCAO, SEQUENCIAL_PRODUTO, QUANTIDADE, DATA_MOVIMENTACAO,"
                                           " PESO_EMBALAGEM, DISTRIBUIDO, ID_LOTE_VALIDADE, ID_ITEM_PRATELEIRA, CODIGO_ALMOXARIFADO");
    // The insert must come before the delete, since it reads the row that the delete removes. The
    // new id comes from the sequence of the database the box goes to. The fixed values pair up
    // with the seven last columns: LIBERADO 1, the current user as creator, and null for the
    // account, return, reception and dispatch links, which are not carried over.
    return {
        QStringLiteral("  INSERT INTO KALVO_VEN.ITEM_PEDIDO_LOTE%1 (ID_ITEM_PEDIDO_LOTE, SEQUENCIAL_ITEM_PEDIDO, %2,").arg(para, colunas),
        QStringLiteral("    LIBERADO, USUARIO_CRIACAO, SEQUENCIAL_CONTA_CORRENTE, DATA_DEVOLUCAO, ID_ITEM_RECEPCAO_PRODUTO,"),
        QStringLiteral("    ID_ITEM_SAIDA_PRODUTO, CONTA_CORRENTE_CANCELADA)"),
        QStringLiteral("  SELECT KALVO_VEN.SQ_ITEM_PEDIDO_LOTE.NEXTVAL%1, :seq_item_pedido_destino, %2,").arg(para, colunas),
        QStringLiteral("         1, USER, NULL, NULL, NULL, NULL, NULL"),
        QStringLiteral("    FROM KALVO_VEN.ITEM_PEDIDO_LOTE%1 WHERE ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote;").arg(de),
        QStringLiteral("  DELETE FROM KALVO_VEN.ITEM_PEDIDO_LOTE%1 WHERE ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote;").arg(de),
    };
}

// The move block of one box by the two places.
QStringList blocoMovimento(const QString& origem, const QString& destino)
{
    // Template for one replication switch: ENABLE with "@MASTER" gives
    // KALVO.PKG_RPL.ENABLE_REPLICATION_MODE@MASTER, and an empty second part addresses the local
    // package.
    const QString rpl = QStringLiteral("    KALVO.PKG_RPL.%1_REPLICATION_MODE%2;");
    // Within one database the box keeps its row and id; only the item it hangs on changes. All
    // three forms of the block take the same two binds, so TransfereCaixas can fill them without
    // knowing which form it has.
    if (origem == kLocal && destino == kLocal)
        return {QStringLiteral("BEGIN"),
                QStringLiteral("  UPDATE KALVO_VEN.ITEM_PEDIDO_LOTE SET SEQUENCIAL_ITEM_PEDIDO = :seq_item_pedido_destino"),
                QStringLiteral("   WHERE ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote;"),
                QStringLiteral("  kalvo_ven.pkg_item_pedido_lote.atualiza_consist_item_recepcao(:id_item_pedido_lote);"),
                QStringLiteral("END;")};
    // On the master the replication mode is switched on around the update. The handler switches it
    // off as well, so an error does not leave it on, and RAISE passes the error up to the rollback
    // in TransfereCaixas.
    if (origem == kRemoto && destino == kRemoto)
        return {QStringLiteral("BEGIN"),
                rpl.arg(QStringLiteral("ENABLE"), QStringLiteral("@MASTER")),
                QStringLiteral("  UPDATE KALVO_VEN.ITEM_PEDIDO_LOTE@MASTER SET SEQUENCIAL_ITEM_PEDIDO = :seq_item_pedido_destino"),
                QStringLiteral("   WHERE ID_ITEM_PEDIDO_LOTE = :id_item_pedido_lote;"),
                QStringLiteral("  kalvo_ven.pkg_item_pedido_lote.atualiza_consist_item_recepcao@master(:id_item_pedido_lote);"),
                rpl.arg(QStringLiteral("DISABLE"), QStringLiteral("@MASTER")),
                QStringLiteral("EXCEPTION"),
                QStringLiteral("  WHEN OTHERS THEN"),
                rpl.arg(QStringLiteral("DISABLE"), QStringLiteral("@MASTER")),
                QStringLiteral("    RAISE;"),
                QStringLiteral("END;")};
    // Between the databases: a copy with a new id where the box goes, the row gone where it was.
    QStringList b = {QStringLiteral("BEGIN"), rpl.arg(QStringLiteral("ENABLE"), QString()),
                     rpl.arg(QStringLiteral("ENABLE"), QStringLiteral("@MASTER"))};
    // From LOCAL to REMOTO this inserts into the @MASTER table and deletes the local row; the
    // other way round, the suffixes swap.
    b << copiaCaixa(em(origem), em(destino));
    // Both modes go off on the normal path and again in the handler, before the error is raised
    // further.
    b << rpl.arg(QStringLiteral("DISABLE"), QString()) << rpl.arg(QStringLiteral("DISABLE"), QStringLiteral("@MASTER"))
      << QStringLiteral("EXCEPTION") << QStringLiteral("  WHEN OTHERS THEN")
      << rpl.arg(QStringLiteral("DISABLE"), QString()) << rpl.arg(QStringLiteral("DISABLE"), QStringLiteral("@MASTER"))
      << QStringLiteral("    RAISE;") << QStringLiteral("END;");
    return b;
}

// Empty or non-numeric text gives 0, which the callers treat as no order given.
double numeroDe(const QString& texto)
{
    bool ok = false;
    const double v = texto.trimmed().toDouble(&ok);
    return ok ? v : 0;
}

// An empty field counts as "0", the code for which the SQL filters let all products through.
QString codigoDe(const plat::ui::Edit* e)
{
    const QString t = e->text().trimmed();
    return t.isEmpty() ? QStringLiteral("0") : t;
}

// The data module's session, where TransfereCaixas starts, commits and rolls back its transaction.
plat::db::Database& sessao() { return *U_Datamodule_Library::DataModule_Library->Database1; }

Edit* novoEdit(QWidget* pai, const char* nome, int largura)
{
    auto* e = new Edit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setFixedWidth(largura);
    return e;
}

ToolButton* novaPesquisa(QWidget* pai, const char* nome)
{
    auto* b = new ToolButton(QStringLiteral("..."), pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setHint(u("Pesquisar"));
    return b;
}

QLabel* novoRotulo(QWidget* pai, const char* nome)
{
    auto* l = new QLabel(pai);
    l->setObjectName(QString::fromLatin1(nome));
    l->setMinimumWidth(220);
    return l;
}

Button* novoBotao(QWidget* pai, const char* nome, const char* caption, const char* hint)
{
    auto* b = new Button(QString::fromUtf8(caption), pai);
    b->setObjectName(QString::fromLatin1(nome));
    b->setToolTip(QString::fromUtf8(hint));
    b->setFixedWidth(48);
    return b;
}

// Several rows can be selected because a transfer works on the selection. Editing, inserting and
// deleting are off: boxes change place through TransfereCaixas, not through the grid.
grid::DataGrid* novaGrade(QWidget* pai, const char* nome, plat::db::DataSource* fonte)
{
    auto* g = new grid::DataGrid(pai);
    g->setObjectName(QString::fromLatin1(nome));
    g->setDataSource(fonte);
    g->setReadOnly(true);
    g->setMultiSelect(true);
    g->allowInsert = false;
    g->allowDelete = false;
    g->setGroupByBoxVisible(false);
    static const C_EntryGrid::ColunaGrade colunas[] = {
        {.caption = "Número Caixa", .campo = "NUMERO_CAIXA", .largura = 110},
        {.caption = "Produto", .campo = "PRODUTO", .largura = 260},
        {.caption = "Data Produção", .campo = "DATA_PRODUCAO", .largura = 90},
        {.caption = "Peso", .campo = "PESO", .largura = 80},
        {.caption = "Qtde", .campo = "QUANTIDADE", .largura = 50},
        {.caption = "SIF", .campo = "CODIGO_SIF", .largura = 50},
        {.caption = "Seq Item Lote", .campo = "ID_ITEM_PEDIDO_LOTE", .largura = 90}};
    C_EntryGrid::DeclaraColunas(*g, colunas);
    return g;
}

// Raises the silent abort when a look-up refused: the focus stays on the field.
void ouFica(bool ok)
{
    // No message is needed here, since the look-up that returned false has already shown one.
    if (!ok) plat::abortSilently();
}

} // namespace

TF_ExportacaoProdutosExpedidos::TF_ExportacaoProdutosExpedidos(QWidget* owner, const QString& name)
    : TF_Single_Form(owner, name)
{
    setCaption(u("Exportação de Produtos Expedidos"));
    resize(1100, 640);

    // Both lists start with the local text and stay closed; carregaCaixas sets the text again for
    // the place where the order was found.
    Q_Origem = C_EntryGrid::NovaQuery(this, "Q_Origem", textoCaixas(kLocal));
    Q_Destino = C_EntryGrid::NovaQuery(this, "Q_Destino", textoCaixas(kLocal));
    DS_Origem = C_EntryGrid::NovaFonte(this, "DS_Origem", Q_Origem);
    DS_Destino = C_EntryGrid::NovaFonte(this, "DS_Destino", Q_Destino);
    // Opening, closing and scrolling a list all lead to habilitaBotoes, so the buttons follow the
    // state of the lists without each caller having to refresh them. The weight format is set in
    // afterOpen, when the field can be looked up.
    for (plat::db::Query* q : {Q_Origem, Q_Destino}) {
        q->afterOpen = [this](plat::db::DataSet& ds) {
            if (plat::db::Field* f = ds.findField(QStringLiteral("PESO"))) f->displayFormat = QStringLiteral("##,###,##0.0");
            habilitaBotoes();
        };
        q->afterClose = [this](plat::db::DataSet&) { habilitaBotoes(); };
        q->afterScroll = [this](plat::db::DataSet&) { habilitaBotoes(); };
    }

    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    auto* corpo = new QHBoxLayout;
    tela->addLayout(corpo, 1);

    // Builds one side and stores its widgets in the matching members. Both calls, lado(true) and
    // lado(false), must come before the code below that disables the searches and attaches events,
    // since it uses those members.
    auto lado = [this](bool origem) {
        auto* grupo = new GroupBox(origem ? QStringLiteral(" Origem ") : QStringLiteral(" Destino "), this);
        grupo->setObjectName(origem ? QStringLiteral("grpOrigem") : QStringLiteral("grpDestino"));
        auto* v = new QVBoxLayout(grupo);
        auto* painel = new Panel(grupo);
        painel->setObjectName(origem ? QStringLiteral("pnlOrigem") : QStringLiteral("pnlDestino"));
        painel->setFrameShape(QFrame::NoFrame);
        auto* g = new QGridLayout(painel);
        g->setContentsMargins(0, 0, 0, 0);
        g->addWidget(new Label(u("Pedido"), painel), 0, 0);
        g->addWidget(new Label(u("Item"), painel), 1, 0);
        v->addWidget(painel);
        if (origem) {
            pnlOrigem = painel;
            edtPedidoOrigem = novoEdit(painel, "edtPedidoOrigem", 90);
            spbPedidoOrigem = novaPesquisa(painel, "spbPedidoOrigem");
            lblClienteOrigem = novoRotulo(painel, "lblClienteOrigem");
            edtProdutoOrigem = novoEdit(painel, "edtProdutoOrigem", 90);
            spbProdutoOrigem = novaPesquisa(painel, "spbProdutoOrigem");
            lblProdutoOrigem = novoRotulo(painel, "lblProdutoOrigem");
            grdOrigem = novaGrade(grupo, "grdOrigem", DS_Origem);
            v->addWidget(grdOrigem, 1);
        } else {
            pnlDestino = painel;
            edtPedidoDestino = novoEdit(painel, "edtPedidoDestino", 90);
            spbPedidoDestino = novaPesquisa(painel, "spbPedidoDestino");
            lblClienteDestino = novoRotulo(painel, "lblClienteDestino");
            edtProdutoDestino = novoEdit(painel, "edtProdutoDestino", 90);
            spbProdutoDestino = novaPesquisa(painel, "spbProdutoDestino");
            lblProdutoDestino = novoRotulo(painel, "lblProdutoDestino");
            grdDestino = novaGrade(grupo, "grdDestino", DS_Destino);
            v->addWidget(grdDestino, 1);
        }
        g->addWidget(origem ? edtPedidoOrigem : edtPedidoDestino, 0, 1);
        g->addWidget(origem ? spbPedidoOrigem : spbPedidoDestino, 0, 2);
        g->addWidget(origem ? lblClienteOrigem : lblClienteDestino, 0, 3);
        g->addWidget(origem ? edtProdutoOrigem : edtProdutoDestino, 1, 1);
        g->addWidget(origem ? spbProdutoOrigem : spbProdutoDestino, 1, 2);
        g->addWidget(origem ? lblProdutoOrigem : lblProdutoDestino, 1, 3);
        g->setColumnStretch(3, 1);
        return grupo;
    };
    corpo->addWidget(lado(true), 1);
    pnlBotoes = new Panel(this);
    pnlBotoes->setObjectName(QStringLiteral("pnlBotoes"));
    pnlBotoes->setFrameShape(QFrame::NoFrame);
    auto* botoes = new QVBoxLayout(pnlBotoes);
    botoes->addStretch(1);
    btnInsere = novoBotao(pnlBotoes, "btnInsere", ">", "Insere o registro selecionado");
    btnInsereTodos = novoBotao(pnlBotoes, "btnInsereTodos", ">>", "Insere todos registros");
    btnRetorna = novoBotao(pnlBotoes, "btnRetorna", "<", "Retorna o registro selecionado");
    btnRetornaTodos = novoBotao(pnlBotoes, "btnRetornaTodos", "<<", "Retorna todos registros");
    for (Button* b : {btnInsere, btnInsereTodos, btnRetorna, btnRetornaTodos}) botoes->addWidget(b);
    botoes->addStretch(1);
    corpo->addWidget(pnlBotoes);
    corpo->addWidget(lado(false), 1);

    // The orders come from the caller: their searches are never offered.
    spbPedidoOrigem->setEnabled(false);
    spbPedidoDestino->setEnabled(false);

    events(edtPedidoOrigem).onExit = [this](QWidget*) { edtPedidoOrigemExit(); };
    events(edtPedidoDestino).onExit = [this](QWidget*) { edtPedidoDestinoExit(); };
    events(edtProdutoOrigem).onExit = [this](QWidget*) { edtProdutoOrigemExit(); };
    events(edtProdutoDestino).onExit = [this](QWidget*) { edtProdutoDestinoExit(); };
    events(spbProdutoOrigem).onClick = [this](QWidget*) { spbProdutoOrigemClick(); };
    events(spbProdutoDestino).onClick = [this](QWidget*) { spbProdutoDestinoClick(); };
    // F3 in a number field opens its search (the order searches are off).
    auto f3 = [](ToolButton* busca, std::function<void()> abre) {
        // Both values are captured by copy, because the handler runs long after f3 has returned.
        // The isEnabled() test keeps the key from opening a search whose button is off, as after
        // travaTela.
        return [busca, abre](QWidget*, int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3 && busca->isEnabled()) abre();
        };
    };
    events(edtProdutoOrigem).onKeyDown = f3(spbProdutoOrigem, [this] { spbProdutoOrigemClick(); });
    events(edtProdutoDestino).onKeyDown = f3(spbProdutoDestino, [this] { spbProdutoDestinoClick(); });
    events(btnInsere).onClick = [this](QWidget*) { btnInsereClick(); };
    events(btnInsereTodos).onClick = [this](QWidget*) { btnInsereTodosClick(); };
    events(btnRetorna).onClick = [this](QWidget*) { btnRetornaClick(); };
    events(btnRetornaTodos).onClick = [this](QWidget*) { btnRetornaTodosClick(); };

    // A handler already present is kept and runs first; replacing it outright would drop its work.
    // The same goes for onClose.
    auto mostrar = onShow;
    onShow = [this, mostrar](Form& f) {
        if (mostrar) mostrar(f);
        FormShow();
    };
    auto fechar = onClose;
    onClose = [this, fechar](Form& f, CloseAction& acao) {
        if (fechar) fechar(f, acao);
        FormClose();
    };
    // Both lists are still closed, so this starts the screen with the four buttons off.
    habilitaBotoes();
}

TF_ExportacaoProdutosExpedidos::~TF_ExportacaoProdutosExpedidos() = default;

// ---- entry points ----

void TF_ExportacaoProdutosExpedidos::SetarPedidoOrigemDestino(double AOrigem, double ADestino)
{
    // Zero on either side means there is no pair to work on, so nothing opens.
    if (AOrigem == 0 || ADestino == 0) return;
    // Through qint64 because QString::number of a double keeps six significant digits: 1234567
    // would become "1.23457e+06", which numeroDe would read back as another order.
    edtPedidoOrigem->setText(QString::number(qint64(AOrigem)));
    edtPedidoDestino->setText(QString::number(qint64(ADestino)));
    edtProdutoOrigem->setText(QStringLiteral("0"));
    edtProdutoDestino->setText(QStringLiteral("0"));
    // Must follow the setText of the origin, as both tests read the order number from that field.
    // They look at the local tables, since the order's place is not known yet. FormShow and
    // FormClose depend on the result.
    vSimilarComposicao = possuiComposto(kLocal) || possuiSimilar(kLocal);
    // An undo works without showing the window; DesfazerTransferenciaPedidoOrigemDestino then
    // calls FormShow itself.
    if (!vDesfazerTransferenciaPedido) {
        setWindowState(windowState() | Qt::WindowMaximized);
        showModal();
    }
}

// The result tells the caller whether its cancellation may go on. With composite or similar
// products nothing is moved here: the answer is false, with a warning, while the destination's
// local items still hold boxes. Otherwise all boxes of the destination are sent back to the origin
// and the answer is true. A missing order number also gives true, as there is nothing to undo.
bool TF_ExportacaoProdutosExpedidos::DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino)
{
    if (AOrigem == 0 || ADestino == 0) return true;
    // Set before the next call, which would otherwise open the modal window. It also ends FormShow
    // after the look-ups and silences the empty-list message in TransfereCaixas.
    vDesfazerTransferenciaPedido = true;
    SetarPedidoOrigemDestino(AOrigem, ADestino);
    // Called directly because no window is shown. It locates both orders and so sets the two
    // places used below.
    FormShow();
    if (vSimilarComposicao) {
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.ITEM_PEDIDO IP, KALVO_VEN.ITEM_PEDIDO_LOTE IPL"),
                      QStringLiteral(" WHERE IP.SEQUENCIAL_PEDIDO = :sequencial_pedido"),
                      QStringLiteral("   AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO")});
        q.param(QStringLiteral("sequencial_pedido")).setAsFloat(ADestino);
        q.open();
        if (q.field(0).asInteger() > 0) {
            messageDlg(u("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem transferidos "
                         "para o Pedido de Destino! Por favor, clique novamente em \"Transferência Expedição\" de todos os Pedidos "
                         "de Destino"),
                       MsgType::Warning);
            return false;
        }
        return true;
    }
    // Both lists are loaded for code "0", all products. The destination list supplies the boxes to
    // return, and TransfereCaixas reads it through its grid's selection.
    carregaCaixas(true, link_PedidoOrigem, QStringLiteral("0"));
    carregaCaixas(false, link_PedidoDestino, QStringLiteral("0"));
    btnRetornaTodosClick();
    return true;
}

// ---- showing and closing ----

void TF_ExportacaoProdutosExpedidos::FormShow()
{
    // Off from the start, so that an early return after a failed look-up leaves nothing to click.
    for (Button* b : {btnInsere, btnInsereTodos, btnRetorna, btnRetornaTodos}) b->setEnabled(false);
    if (!localizaPedidoOrigem()) return;
    // Once found, the order is fixed for this showing and its field is locked.
    edtPedidoOrigem->setEnabled(false);
    if (!localizaPedidoDestino()) return;
    edtPedidoDestino->setEnabled(false);
    if (vDesfazerTransferenciaPedido) return;
    if (!vSimilarComposicao) {
        // Nothing to choose item by item: every box moves at once and the screen only shows it.
        carregaCaixas(true, link_PedidoOrigem, QStringLiteral("0"));
        // Tested first because TransfereCaixas would report an empty list as an error, and an
        // origin without boxes is no error here.
        if (!Q_Origem->isEmpty()) btnInsereTodosClick();
        // On a first showing the destination list is still closed during the transfer, so
        // reabreListas passes over it; this loads the boxes that have just arrived.
        carregaCaixas(false, link_PedidoDestino, QStringLiteral("0"));
        travaTela();
    }
    habilitaBotoes();
}

void TF_ExportacaoProdutosExpedidos::FormClose()
{
    // Unfinished is the starting answer, and it stands when there is no origin order.
    finalizada_ = false;
    const double origem = numeroDe(edtPedidoOrigem->text());
    if (origem == 0) return;
    if (vSimilarComposicao) {
        // Every item of the origin looked up on its own: finished when none keeps a box.
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT PR.CODIGO_PRODUTO FROM KALVO_VEN.ITEM_PEDIDO IP, KALVO_VEN.PRODUTO PR"),
                      QStringLiteral(" WHERE IP.SEQUENCIAL_PEDIDO = :sequencial_pedido"),
                      QStringLiteral("   AND PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO"),
                      QStringLiteral(" ORDER BY IP.SEQUENCIAL_ITEM_PEDIDO")});
        q.param(QStringLiteral("sequencial_pedido")).setAsFloat(origem);
        q.open();
        // An order without items does not count as finished. The loop stops at the first item that
        // still has a box or cannot be found: with items A, B and C and a box left in B, A passes,
        // B ends the loop and C is not looked up.
        bool vazio = !q.isEmpty();
        for (q.first(); !q.eof() && vazio; q.next()) {
            // localizaItem takes the code from this field and reloads Q_Origem for it, so the
            // field and the list are overwritten during the check.
            edtProdutoOrigem->setText(q.field(0).asString());
            vazio = localizaItem(true) && Q_Origem->isEmpty();
        }
        finalizada_ = vazio;
        return;
    }
    // Read again from the database, so the answer does not depend on what the list showed before
    // closing.
    carregaCaixas(true, link_PedidoOrigem, QStringLiteral("0"));
    finalizada_ = Q_Origem->isEmpty();
}

// ---- look-ups ----

bool TF_ExportacaoProdutosExpedidos::localizaPedidoOrigem()
{
    const double pedido = numeroDe(edtPedidoOrigem->text());
    // An empty field is accepted: the label shows "-" and the remembered number is dropped, so the
    // next order is looked up afresh.
    if (pedido == 0) {
        lblClienteOrigem->setText(QStringLiteral("-"));
        pedidoOrigemAntigo = 0;
        return true;
    }
    // Leaving the field without a change costs no query and keeps the loaded list.
    if (pedido == pedidoOrigemAntigo) return true;
    // List and place are cleared before the search, so a number that is not found cannot leave
    // those of the previous order behind.
    Q_Origem->close();
    link_PedidoOrigem.clear();
    // The local database comes first and the first hit wins, so an order present in both places is
    // treated as local.
    for (const QString& lugar : {kLocal, kRemoto}) {
        plat::db::Query q;
        q.sql.assign({QStringLiteral("SELECT C.RAZAO_SOCIAL, P.CODIGO_EMPRESA"),
                      QStringLiteral("  FROM KALVO_VEN.PEDIDO%1 P, KALVO_FIN.CLIENTE%1 C").arg(em(lugar)),
                      QStringLiteral(" WHERE P.SEQUENCIAL_PEDIDO = :sequencial_pedido"),
                      QStringLiteral("   AND C.CODIGO_CLIENTE = P.CODIGO_CLIENTE")});
        q.param(QStringLiteral("sequencial_pedido")).setAsFloat(pedido);
        q.open();
        if (!q.isEmpty()) {
            lblClienteOrigem->setText(q.field(0).asString());
            link_PedidoOrigem = lugar;
            // Remembered only on success; a refused number is searched again the next time the
            // field is left.
            pedidoOrigemAntigo = pedido;
            return true;
        }
    }
    lblClienteOrigem->clear();
    erro(u("Pedido Inexistente ou já Faturado!"));
    // The field may be disabled, as FormShow does after a successful look-up, so focus is set only
    // if it can take it.
    if (canFocus(edtPedidoOrigem)) setActiveControl(edtPedidoOrigem);
    return false;
}

// Works like the origin's look-up, but also refuses orders whose SITUACAO is F or C, and an order
// equal to the origin.
bool TF_ExportacaoProdutosExpedidos::localizaPedidoDestino()
{
    const double pedido = numeroDe(edtPedidoDestino->text());
    if (pedido != 0 && pedido != pedidoDestinoAntigo) {
        Q_Destino->close();
        link_PedidoDestino.clear();
        bool achou = false;
        for (const QString& lugar : {kLocal, kRemoto}) {
            plat::db::Query q;
            // NVL matters here: a null SITUACAO compared with NOT IN is unknown in SQL, and the
            // order would be dropped. Read as 'A', it is accepted.
            q.sql.assign({QStringLiteral("SELECT C.RAZAO_SOCIAL, P.CODIGO_EMPRESA"),
                          QStringLiteral("  FROM KALVO_VEN.PEDIDO%1 P, KALVO_FIN.CLIENTE%1 C").arg(em(lugar)),
                          QStringLiteral(" WHERE P.SEQUENCIAL_PEDIDO = :sequencial_pedido"),
                          QStringLiteral("   AND C.CODIGO_CLIENTE = P.CODIGO_CLIENTE"),
                          QStringLiteral("   AND NVL(P.SITUACAO, 'A') NOT IN ('F', 'C')")});
            q.param(QStringLiteral("sequencial_pedido")).setAsFloat(pedido);
            q.open();
            if (!q.isEmpty()) {
                lblClienteDestino->setText(q.field(0).asString());
                link_PedidoDestino = lugar;
                achou = true;
                break;
            }
        }
        if (!achou) {
            lblClienteDestino->clear();
            erro(u("Pedido Inexistente, Cancelado ou já Faturado!"));
            if (canFocus(edtPedidoDestino)) setActiveControl(edtPedidoDestino);
            return false;
        }
        pedidoDestinoAntigo = pedido;
    }
    if (pedido == 0) {
        lblClienteDestino->setText(QStringLiteral("-"));
        pedidoDestinoAntigo = 0;
    }
    // Outside the block above, so it runs even when the destination is unchanged: the origin may
    // have been altered since.
    if (pedido == numeroDe(edtPedidoOrigem->text())) {
        erro(u("Pedido de Origem e Destino iguais, verifique!"));
        if (canFocus(edtPedidoDestino)) setActiveControl(edtPedidoDestino);
        return false;
    }
    return true;
}

// Finds the product code of one side among the items of its order, remembers the item number (0
// for all items), shows the description and loads the boxes from the place where the item was
// found. The item number limits where TransfereCaixas may put boxes. Without an order it returns
// true and changes nothing.
bool TF_ExportacaoProdutosExpedidos::localizaItem(bool origem)
{
    Edit* pedidoEdit = origem ? edtPedidoOrigem : edtPedidoDestino;
    Edit* produtoEdit = origem ? edtProdutoOrigem : edtProdutoDestino;
    QLabel* rotulo = origem ? lblProdutoOrigem : lblProdutoDestino;
    const double pedido = numeroDe(pedidoEdit->text());
    if (pedido == 0) return true;
    const QString codigo = codigoDe(produtoEdit);
    QString lugar, descricao;
    double item = 0;
    for (const QString& l : {kLocal, kRemoto}) {
        plat::db::Query q;
        // A local destination order without items is accepted (all items).
        if (!origem && l == kLocal)
            q.sql.assign({QStringLiteral("SELECT PR.DESCRICAO, IP.SEQUENCIAL_ITEM_PEDIDO"),
                          QStringLiteral("  FROM KALVO_VEN.PEDIDO P, KALVO_VEN.ITEM_PEDIDO IP, KALVO_VEN.PRODUTO PR"),
                          QStringLiteral(" WHERE P.SEQUENCIAL_PEDIDO = :sequencial_pedido"),
                          QStringLiteral("   AND IP.SEQUENCIAL_PEDIDO(+) = P.SEQUENCIAL_PEDIDO"),
                          QStringLiteral("   AND PR.SEQUENCIAL_PRODUTO(+) = IP.SEQUENCIAL_PRODUTO"),
                          QStringLiteral("   AND (PR.CODIGO_PRODUTO = :codigo_produto OR :codigo_produto = '0')"),
                          QStringLiteral(" ORDER BY IP.SEQUENCIAL_ITEM_PEDIDO")});
        else
            q.sql.assign({QStringLiteral("SELECT PR.DESCRICAO, IP.SEQUENCIAL_ITEM_PEDIDO"),
                          QStringLiteral("  FROM KALVO_VEN.ITEM_PEDIDO%1 IP, KALVO_VEN.PRODUTO%1 PR").arg(em(l)),
                          QStringLiteral(" WHERE IP.SEQUENCIAL_PEDIDO = :sequencial_pedido"),
                          QStringLiteral("   AND PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO"),
                          QStringLiteral("   AND (PR.CODIGO_PRODUTO = :codigo_produto OR :codigo_produto = '0')"),
                          QStringLiteral(" ORDER BY IP.SEQUENCIAL_ITEM_PEDIDO")});
        q.param(QStringLiteral("sequencial_pedido")).setAsFloat(pedido);
        q.param(QStringLiteral("codigo_produto")).setAsString(codigo);
        q.open();
        // The first row decides. For code "0" that is just the order's first item, which proves
        // there is something to list; its description and number are not used.
        if (!q.isEmpty()) {
            lugar = l;
            descricao = q.field(0).asString();
            item = q.field(1).asFloat();
            break;
        }
    }
    if (lugar.isEmpty()) {
        erro(u("Item Pedido inexistente!"));
        if (canFocus(produtoEdit)) setActiveControl(produtoEdit);
        return false;
    }
    if (codigo != u"0") {
        rotulo->setText(descricao);
        (origem ? nSeqItemPedidoOrigem : nSeqItemPedidoDestino) = item;
    } else {
        // Only the origin is held to this. With composite or similar products one box may fit
        // several target items, so the user has to name a code instead of "0".
        if (origem && possuiComposto(lugar)) {
            erro(u("O Pedido Origem possui itens com produto composto! É necessário transferir item a item!"));
            if (canFocus(produtoEdit)) setActiveControl(produtoEdit);
            return false;
        }
        if (origem && possuiSimilar(lugar)) {
            erro(u("O Pedido Origem possui itens com produto similar! É necessário transferir item a item!"));
            if (canFocus(produtoEdit)) setActiveControl(produtoEdit);
            return false;
        }
        rotulo->setText(u("<Todos>"));
        (origem ? nSeqItemPedidoOrigem : nSeqItemPedidoDestino) = 0;
    }
    carregaCaixas(origem, lugar, codigo);
    // Skipped while the form is not visible or the destination field cannot take focus, as when
    // FormShow has locked it.
    if (origem && canFocus(edtPedidoDestino) && isVisible()) setActiveControl(edtPedidoDestino);
    return true;
}

// The order number comes from the field, but place and code come from the caller. The query is
// closed before its text and binds are replaced. fetchRest reads the remaining rows, so that the
// whole list can be selected and addressed by record number.
void TF_ExportacaoProdutosExpedidos::carregaCaixas(bool origem, const QString& lugar, const QString& codigoProduto)
{
    plat::db::Query* q = origem ? Q_Origem : Q_Destino;
    Edit* pedidoEdit = origem ? edtPedidoOrigem : edtPedidoDestino;
    q->close();
    q->sql.assign(textoCaixas(lugar.isEmpty() ? kLocal : lugar));
    q->param(QStringLiteral("sequencial_pedido")).setAsFloat(numeroDe(pedidoEdit->text()));
    q->param(QStringLiteral("codigo_produto")).setAsString(codigoProduto);
    q->open();
    q->fetchRest();
}

// True if either flag of the item's product is 1; null flags count as 0, and an order without
// items gives false. COMPOSICAO_VIRTUAL is called without the link for both places, so the local
// function also judges the codes read from the master.
bool TF_ExportacaoProdutosExpedidos::possuiComposto(const QString& lugar)
{
    // The origin's items in order: composite when the first one is.
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT NVL(PR.ROMANEIO_COMPOSICAO, 0) ROMANEIO_COMPOSICAO,"),
                  QStringLiteral("       NVL(KALVO_MAT.COMPOSICAO_VIRTUAL(PR.CODIGO_MATERIAL), 0) COMPOSICAO_VIRTUAL"),
                  QStringLiteral("  FROM KALVO_VEN.ITEM_PEDIDO%1 IP, KALVO_VEN.PRODUTO%1 PR").arg(em(lugar)),
                  QStringLiteral(" WHERE IP.SEQUENCIAL_PEDIDO = :sequencial_pedido"),
                  QStringLiteral("   AND PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO"),
                  QStringLiteral(" ORDER BY IP.SEQUENCIAL_ITEM_PEDIDO")});
    q.param(QStringLiteral("sequencial_pedido")).setAsFloat(numeroDe(edtPedidoOrigem->text()));
    q.open();
    return !q.isEmpty() && (q.field(0).asInteger() == 1 || q.field(1).asInteger() == 1);
}

// Unlike possuiComposto, this looks at all items: one product listed in GRUPO_PRODUTO is enough,
// whether as the product itself or as the one replaced.
bool TF_ExportacaoProdutosExpedidos::possuiSimilar(const QString& lugar)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT IP.SEQUENCIAL_ITEM_PEDIDO FROM KALVO_VEN.ITEM_PEDIDO%1 IP").arg(em(lugar)),
                  QStringLiteral(" WHERE IP.SEQUENCIAL_PEDIDO = :sequencial_pedido"),
                  QStringLiteral("   AND EXISTS (SELECT 1 FROM KALVO_VEN.GRUPO_PRODUTO%1 G").arg(em(lugar)),
                  QStringLiteral("                WHERE G.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO"),
                  QStringLiteral("                   OR G.PRODUTO_SUBSTITUIDO = IP.SEQUENCIAL_PRODUTO)")});
    q.param(QStringLiteral("sequencial_pedido")).setAsFloat(numeroDe(edtPedidoOrigem->text()));
    q.open();
    return !q.isEmpty();
}

// ---- fields ----

void TF_ExportacaoProdutosExpedidos::edtPedidoOrigemExit() { ouFica(localizaPedidoOrigem()); }

void TF_ExportacaoProdutosExpedidos::edtPedidoDestinoExit() { ouFica(localizaPedidoDestino()); }

void TF_ExportacaoProdutosExpedidos::edtProdutoOrigemExit() { ouFica(localizaItem(true)); }

void TF_ExportacaoProdutosExpedidos::edtProdutoDestinoExit() { ouFica(localizaItem(false)); }

// Offers only the products of that side's order, read from the place where it was located. Without
// a dialog or an order number it does nothing.
void TF_ExportacaoProdutosExpedidos::pesquisaProduto(bool origem)
{
    auto* dlg = C_PesquisaGlobal::F_PesquisaGlobal;
    Edit* pedidoEdit = origem ? edtPedidoOrigem : edtPedidoDestino;
    if (!dlg || numeroDe(pedidoEdit->text()) == 0) return;
    const QString lugar = em(origem ? link_PedidoOrigem : link_PedidoDestino);
    dlg->Query->close();
    dlg->Query->sql.assign({QStringLiteral("SELECT DISTINCT PR.CODIGO_PRODUTO \"Produto\", PR.DESCRICAO \"Descrição\""),
                            QStringLiteral("  FROM KALVO_VEN.ITEM_PEDIDO%1 IP, KALVO_VEN.PRODUTO%1 PR").arg(lugar),
                            QStringLiteral(" WHERE IP.SEQUENCIAL_PEDIDO = :sequencial_pedido"),
                            QStringLiteral("   AND PR.SEQUENCIAL_PRODUTO = IP.SEQUENCIAL_PRODUTO"),
                            QStringLiteral(" ORDER BY 1")});
    dlg->Query->param(QStringLiteral("sequencial_pedido")).setAsFloat(numeroDe(pedidoEdit->text()));
    dlg->ResultField = 1;
    dlg->WordSearch = false;
    const plat::Variant escolha = dlg->Open();
    // Leaving the dialog without a choice keeps the field and its list as they were.
    if (escolha.isEmptyOrNull()) return;
    Edit* produtoEdit = origem ? edtProdutoOrigem : edtProdutoDestino;
    produtoEdit->setText(escolha.toString());
    // Called here because setting the text does not leave the field, so the exit handler that
    // normally does this look-up has not run.
    localizaItem(origem);
}

void TF_ExportacaoProdutosExpedidos::spbProdutoOrigemClick() { pesquisaProduto(true); }

void TF_ExportacaoProdutosExpedidos::spbProdutoDestinoClick() { pesquisaProduto(false); }

// ---- buttons ----

void TF_ExportacaoProdutosExpedidos::habilitaBotoes()
{
    // The list events are attached before the buttons exist in the constructor, so this may run
    // too early.
    if (!btnInsere) return;
    const bool origemAberta = Q_Origem->active(), destinoAberto = Q_Destino->active();
    // Both lists must be open, but only the one giving boxes needs rows: an empty destination can
    // still receive.
    const bool insere = origemAberta && !Q_Origem->isEmpty() && destinoAberto;
    const bool retorna = destinoAberto && !Q_Destino->isEmpty() && origemAberta;
    btnInsere->setEnabled(insere);
    btnInsereTodos->setEnabled(insere && !travada_);
    btnRetorna->setEnabled(retorna && !travada_);
    btnRetornaTodos->setEnabled(retorna && !travada_);
}

void TF_ExportacaoProdutosExpedidos::travaTela()
{
    // Set before habilitaBotoes, which reads it. The order and product fields, their searches and
    // both panels go off, as there is nothing left to choose after moving all boxes at once.
    travada_ = true;
    for (QWidget* w : std::initializer_list<QWidget*>{edtPedidoOrigem, edtPedidoDestino, edtProdutoOrigem, edtProdutoDestino,
                                                      spbProdutoOrigem, spbProdutoDestino, pnlOrigem, pnlDestino})
        w->setEnabled(false);
    habilitaBotoes();
}

void TF_ExportacaoProdutosExpedidos::transfereSelecionadas(bool paraDestino)
{
    // Any answer but Yes leaves the boxes where they are. The bulk buttons ask nothing, because
    // FormShow and the undo call their handlers from code.
    if (messageBox(u("Deseja transferir as caixas selecionadas e atualizar as quantidades dos itens de pedido origem/destino ?"),
                   u(".:: Confirmação ::."), Btn::YesNo, MsgType::Confirmation) != Result::Yes)
        return;
    nTodos = 0;
    // The return direction swaps each pair together: list and grid, places, orders, and the item
    // that limits the target. Swapping only some of them would read boxes on one side and write
    // with the other side's place.
    if (paraDestino)
        TransfereCaixas(*Q_Origem, *grdOrigem, 0, link_PedidoOrigem, link_PedidoDestino, nSeqItemPedidoDestino,
                        numeroDe(edtPedidoOrigem->text()), numeroDe(edtPedidoDestino->text()));
    else
        TransfereCaixas(*Q_Destino, *grdDestino, 0, link_PedidoDestino, link_PedidoOrigem, nSeqItemPedidoOrigem,
                        numeroDe(edtPedidoDestino->text()), numeroDe(edtPedidoOrigem->text()));
}

void TF_ExportacaoProdutosExpedidos::btnInsereClick() { transfereSelecionadas(true); }

void TF_ExportacaoProdutosExpedidos::btnRetornaClick() { transfereSelecionadas(false); }

void TF_ExportacaoProdutosExpedidos::btnInsereTodosClick()
{
    // The mode is 0 for the selected rows, 1 for all to the destination and 2 for all back.
    // TransfereCaixas only tests whether its own argument differs from 0.
    nTodos = 1;
    TransfereCaixas(*Q_Origem, *grdOrigem, 1, link_PedidoOrigem, link_PedidoDestino, nSeqItemPedidoDestino,
                    numeroDe(edtPedidoOrigem->text()), numeroDe(edtPedidoDestino->text()));
}

void TF_ExportacaoProdutosExpedidos::btnRetornaTodosClick()
{
    nTodos = 2;
    TransfereCaixas(*Q_Destino, *grdDestino, 2, link_PedidoDestino, link_PedidoOrigem, nSeqItemPedidoOrigem,
                    numeroDe(edtPedidoDestino->text()), numeroDe(edtPedidoOrigem->text()));
}

void TF_ExportacaoProdutosExpedidos::reabreListas()
{
    for (plat::db::Query* q : {Q_Origem, Q_Destino}) {
        // A closed list has not been loaded yet and stays closed. An open one runs again with its
        // present text and binds, so it shows the same order and code with the new contents.
        if (!q->active()) continue;
        q->close();
        q->open();
        q->fetchRest();
    }
}

// ---- the transfer ----

void TF_ExportacaoProdutosExpedidos::TransfereCaixas(plat::db::Query& origem, grid::DataGrid& grade, int todos,
                                                     const QString& lugarOrigem, const QString& lugarDestino,
                                                     double itemDestino, double pedidoOrigem, double pedidoDestino)
{
    // Key 1 collects the items boxes leave and key 2 the items they reach. Entries left from an
    // earlier transfer would be marked as shipped by the loop over key 2 further down.
    U_KALVO::LimpaClausulaIn(1);
    U_KALVO::LimpaClausulaIn(2);
    if (!origem.active() || origem.isEmpty()) {
        // In an undo an empty list just means that there is nothing to send back.
        if (!vDesfazerTransferenciaPedido) erro(u("Nenhum Registro encontrado para transferir !"));
        return;
    }
    // A single origin item needs a single target item: 501 with 0 is refused, while 0 with 0 means
    // whole orders. The test reads the members, not the arguments, so it is the same in both
    // directions.
    if (nSeqItemPedidoOrigem != 0 && nSeqItemPedidoDestino == 0) {
        erro(u("Selecione o item de destino!"));
        return;
    }
    // The bulk modes replace the user's selection with all rows; from here on they follow the same
    // path as a selection.
    if (todos != 0) grade.selectAll();
    std::vector<int> selecionadas = grade.selectedRecords();
    if (selecionadas.empty()) {
        erro(u("Selecione a(s) etiqueta(s) mantendo a tecla CTRL pressionada e clicando na linha desejada !"));
        return;
    }
    if (pedidoOrigem == 0) {
        erro(u("É necessário selecionar o pedido onde se encontram as etiquetas !"));
        return;
    }
    if (pedidoDestino == 0) {
        erro(u("É necessário selecionar o pedido para onde serão movidas as etiquetas !"));
        return;
    }

    // The boxes chosen, by their batch ids, before anything moves.
    std::vector<double> ids;
    for (int rec : selecionadas) {
        // A record number is only a position in the list; the id stays with the box, so the loop
        // below finds each row by id whatever the cursor did in between.
        origem.setRecNo(rec);
        ids.push_back(origem.field(QStringLiteral("ID_ITEM_PEDIDO_LOTE")).asFloat());
    }

    plat::db::Database& db = sessao();
    // The loop moves the list's cursor for each box, and the grid should not follow it. Both the
    // normal end and the handler enable the controls again.
    origem.disableControls();
    // If a transaction is already open, this work joins it, and the commit or rollback below then
    // ends that one, including what was done in it before.
    if (!db.inTransaction()) db.startTransaction();
    try {
        plat::db::Query mover;
        // The block and the target query depend only on the two places, so they are built once and
        // just get new binds for each box.
        mover.sql.assign(blocoMovimento(lugarOrigem, lugarDestino));
        plat::db::Query alvo;
        alvo.sql.assign(textoItemDestino(lugarDestino));
        plat::db::Query categoria;
        categoria.sql.assign({QStringLiteral("SELECT NVL(CP.GERA_CONSISTENCIA_ENTRADA, 0)"),
                              QStringLiteral("  FROM KALVO_VEN.PEDIDO P, KALVO_VEN.CATEGORIA_PEDIDO CP"),
                              QStringLiteral(" WHERE P.SEQUENCIAL_PEDIDO = :sequencial_pedido"),
                              QStringLiteral("   AND CP.SEQUENCIAL_CATEGORIA_PEDIDO = P.SEQUENCIAL_CATEGORIA_PEDIDO")});
        categoria.param(QStringLiteral("sequencial_pedido")).setAsFloat(pedidoOrigem);
        categoria.open();
        // True only when the category of the order giving the boxes has the value 1. The order is
        // read from the local tables; if it is not there, the answer is false.
        const bool consistencia = !categoria.isEmpty() && categoria.field(0).asInteger() == 1;
        categoria.close();

        QStringList faltantes;
        QStringList movidas;   // box numbers, in the order they moved
        for (const double id : ids) {
            // The list has not been reopened since the start, so rows of boxes already moved are
            // still in it and can be located.
            origem.locate(QStringLiteral("ID_ITEM_PEDIDO_LOTE"), plat::Variant(id));
            const QString caixa = origem.field(QStringLiteral("NUMERO_CAIXA")).asString();
            alvo.close();
            alvo.param(QStringLiteral("sequencial_produto_expedido")).setAsFloat(origem.field(QStringLiteral("PRODUTO_EXPEDIDO")).asFloat());
            alvo.param(QStringLiteral("sequencial_pedido")).setAsFloat(pedidoDestino);
            alvo.param(QStringLiteral("sequencial_item_pedido")).setAsFloat(itemDestino);
            alvo.open();
            if (alvo.isEmpty()) {
                const QString produto = origem.field(QStringLiteral("PRODUTO")).asString();
                // Only neighbours are compared: products A, A, B are listed as A, B, but A, B, A
                // keeps all three. The box itself stays where it is.
                if (faltantes.isEmpty() || faltantes.last() != produto) faltantes << produto;
            } else {
                // The first row is the matching item with the lowest number.
                const double item = alvo.field(0).asFloat();
                mover.param(QStringLiteral("id_item_pedido_lote")).setAsFloat(id);
                mover.param(QStringLiteral("seq_item_pedido_destino")).setAsFloat(item);
                mover.execSql();
                // The item the box came from is read from the list, which still holds the values
                // from before the move.
                U_KALVO::InsereClausulaIn(1, plat::Variant(origem.field(QStringLiteral("SEQUENCIAL_ITEM_PEDIDO")).asFloat()));
                U_KALVO::InsereClausulaIn(2, plat::Variant(item));
                movidas << caixa;
            }
            alvo.close();
            // For such categories the consistency rows tying this box number to the giving order
            // are deleted, in the same transaction as the move.
            if (consistencia) {
                plat::db::Query apaga;
                apaga.sql.assign({QStringLiteral("DELETE FROM KALVO_VEN.CONSISTENCIA_ITEM_RECEPCAO"),
                                  QStringLiteral(" WHERE NUMERO_CAIXA = :numero_caixa AND SEQUENCIAL_PEDIDO = :sequencial_pedido")});
                apaga.param(QStringLiteral("numero_caixa")).setAsString(caixa);
                apaga.param(QStringLiteral("sequencial_pedido")).setAsFloat(pedidoOrigem);
                apaga.execSql();
            }
        }
        if (!movidas.isEmpty()) {
            // The target items that took boxes are shipped and recounted where they live.
            const QString l = em(lugarDestino);
            plat::db::Query itens;
            // DISTINCT handles each target item once, however many boxes it took. For REMOTO both
            // the update and the package call carry the link, while the collected list is read
            // locally. The lower-case link in the call makes no difference to Oracle.
            itens.sql.assign({QStringLiteral("BEGIN"),
                              QStringLiteral("  FOR R IN (SELECT DISTINCT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 2) LOOP"),
                              QStringLiteral("    UPDATE KALVO_VEN.ITEM_PEDIDO%1 SET EXPEDIDO = 1 WHERE SEQUENCIAL_ITEM_PEDIDO = R.NUMERO;").arg(l),
                              QStringLiteral("    kalvo_ven.pkg_item_pedido_lote.atualiza_item_pedido%1(R.NUMERO);").arg(l.toLower()),
                              QStringLiteral("  END LOOP;"),
                              QStringLiteral("END;")});
            itens.execSql();
        }
        if (!faltantes.isEmpty()) {
            // Boxes that did find an item stay moved and are committed below; the message names
            // only the products left behind.
            messageDlg(u("Os seguintes produtos não estão cadastrados no pedido destino e não puderam ser transferidos.") + u'\r'
                           + faltantes.join(u'\r'),
                       MsgType::Information);
        } else {
            // One control row per moved box: a box that goes back to the order it came from
            // removes the row of that move instead.
            for (const QString& caixa : movidas) {
                plat::db::Query ultimo;
                // Newest first, so the first row is the last recorded move of this box number.
                ultimo.sql.assign({QStringLiteral("SELECT ID_CONTROLE_ETIQUETA, SEQUENCIAL_PEDIDO_ORIGEM, SEQUENCIAL_PEDIDO_DESTINO"),
                                   QStringLiteral("  FROM KALVO_VEN.CONTROLE_ETIQUETA WHERE NUMERO_CAIXA = :numero_caixa"),
                                   QStringLiteral(" ORDER BY ID_CONTROLE_ETIQUETA DESC")});
                ultimo.param(QStringLiteral("numero_caixa")).setAsString(caixa);
                ultimo.open();
                const double o = ultimo.isEmpty() ? 0 : ultimo.field(1).asFloat();
                const double d = ultimo.isEmpty() ? 0 : ultimo.field(2).asFloat();
                // The pair of orders is compared both ways round. If the last row says 10 to 20, a
                // move from 20 to 10 matches and the row is deleted. If it says 10 to 30, there is
                // no match and a new row is added.
                const bool volta = !ultimo.isEmpty() && ((o == pedidoOrigem && d == pedidoDestino) || (o == pedidoDestino && d == pedidoOrigem));
                plat::db::Query controle;
                if (volta) {
                    controle.sql.assign({QStringLiteral("DELETE FROM KALVO_VEN.CONTROLE_ETIQUETA WHERE ID_CONTROLE_ETIQUETA = :id")});
                    controle.param(QStringLiteral("id")).setAsFloat(ultimo.field(0).asFloat());
                } else {
                    controle.sql.assign({QStringLiteral("INSERT INTO KALVO_VEN.CONTROLE_ETIQUETA (ID_CONTROLE_ETIQUETA, NUMERO_CAIXA,"),
                                         QStringLiteral("  SEQUENCIAL_PEDIDO_ORIGEM, SEQUENCIAL_PEDIDO_DESTINO, DATA_TRANSFERENCIA, USUARIO_TRANSFERENCIA)"),
                                         QStringLiteral(" VALUES (:id, :numero_caixa, :origem, :destino, SYSDATE, USER)")});
                    controle.param(QStringLiteral("id")).setAsFloat(U_KALVO::ProximoSequencial(QStringLiteral("KALVO_VEN.SQ_CONTROLE_ETIQUETA")));
                    controle.param(QStringLiteral("numero_caixa")).setAsString(caixa);
                    controle.param(QStringLiteral("origem")).setAsFloat(pedidoOrigem);
                    controle.param(QStringLiteral("destino")).setAsFloat(pedidoDestino);
                }
                // The id needed for the delete is already bound in controle, so the look-up can be
                // closed first.
                ultimo.close();
                controle.execSql();
            }
        }
        // The moves, the item updates and the control rows become permanent together; the lists
        // are reopened afterwards to show the result.
        db.commit();
        origem.enableControls();
        reabreListas();
    } catch (...) {
        // Undoes all the boxes of this call, not just the one that failed. The controls are
        // enabled again so the grid is usable after the error.
        db.rollback();
        origem.enableControls();
        // The lists are reloaded to match the restored data. A failure here is swallowed so that
        // the rethrow below still passes on the first error, the one that explains what went
        // wrong.
        try {
            reabreListas();
        } catch (...) {
        }
        throw;
    }
}

void registrar()
{
    // The screen is registered under the name its interface declares, so callers can ask for it by
    // that name. The factory passes the global form pointer to createForm.
    ScreenRegistry::add(QString::fromLatin1(integrations::api::ITF_ExportacaoProdutosExpedidos::kNome),
                        [] { return createForm(F_ExportacaoProdutosExpedidos); });
}

} // namespace U_ExportacaoProdutosExpedidos
