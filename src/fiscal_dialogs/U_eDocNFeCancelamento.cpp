/*
 * Asks why the selected documents are being cancelled and collects what that reason needs: a
 * justification, plus a physical reception for a withdrawn sale or a destination order for a new
 * invoicing. On showing, it scans the caller's dataset, counts the documents with reader items and
 * chooses between single fields and a grid. Edits are checked by SQL, and shipped items are moved
 * to the destination order through a separate transfer screen. Confirming repeats the mandatory
 * checks, hands the answers to the caller's callback and closes; leaving without confirming first
 * undoes the transfers. Nearly everything reads the dataset's current row, so cursor position and
 * the order of the steps matter.
 */
#include "fiscal_dialogs/U_eDocNFeCancelamento.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QTableView>
#include <QVBoxLayout>
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal5.h"
#include "frame/ScreenRegistry.h"
#include "integrations/api/ExportacaoProdutosExpedidos.h"
#include "platform/db/DataSet.h"
#include "platform/db/DataSource.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_eDocNFeCancelamento {

using namespace plat::ui;
using integrations::api::ITF_ExportacaoProdutosExpedidos;

namespace {

// Decodes the literal as UTF-8. Literals with accents have to come through here, since the
// fromLatin1 used for object names would turn an accented letter into two characters.
QString u(const char* s) { return QString::fromUtf8(s); }

// Applied by FormShow after its scans and taken off by removerFiltro, so in between the grid and
// the row loops see just the documents with at least one reader item.
constexpr const char* kFiltro = "qtd_itens_leitor >= 1";

// Shows the message and returns; it does not stop the action. A caller that must stop has to
// return or abort after it.
void aviso(const QString& texto) { messageDlg(texto, MsgType::Warning); }

// The transfer screen of one call: created by its registered name, released afterwards (also
// when the call fails). A name with no screen raises the registry's "not available" error.
class TelaTransferencia {
public:
    // Two cases end in the same message: no screen registered under the name, where form_ stays
    // null, and a registered form that does not implement the transfer interface. C++ does not run
    // the destructor of an object whose constructor is left by an exception, so the form is
    // deleted by hand before the abort.
    TelaTransferencia()
    {
        if (disponivel()) form_ = ScreenRegistry::create(QString::fromLatin1(ITF_ExportacaoProdutosExpedidos::kNome));
        tela_ = dynamic_cast<ITF_ExportacaoProdutosExpedidos*>(form_);
        if (!tela_) {
            // Not in this installation: said once, and the action stops.
            delete form_;
            aviso(ScreenRegistry::unavailableText(QString::fromLatin1(ITF_ExportacaoProdutosExpedidos::kNome)));
            plat::abortSilently();
        }
    }
    ~TelaTransferencia() { delete form_; }
    // Without the transfer screen nothing was transferred: there is nothing to undo.
    static bool disponivel() { return ScreenRegistry::contains(QString::fromLatin1(ITF_ExportacaoProdutosExpedidos::kNome)); }
    // The object owns its form, so a copy would delete the same form twice.
    TelaTransferencia(const TelaTransferencia&) = delete;
    TelaTransferencia& operator=(const TelaTransferencia&) = delete;
    // Needs no null test: a constructor that found no interface does not complete.
    ITF_ExportacaoProdutosExpedidos* operator->() const { return tela_; }

private:
    // form_ is the owning pointer and tela_ is the same object seen through its interface. Delete
    // through form_ alone.
    Form* form_ = nullptr;
    ITF_ExportacaoProdutosExpedidos* tela_ = nullptr;
};

// Enter in the grid's view, before the view's own handling.
class FiltroEnterGrade : public QObject {
public:
    // The grid is passed as parent, so Qt destroys the filter together with it. The dialog is held
    // by reference and must outlive both.
    FiltroEnterGrade(TF_eDocNFeCancelamento& d, QObject* parent) : QObject(parent), d_(d) {}

protected:
    // Returning true keeps the key from the view, false lets the view handle it. Plain F3 is taken
    // in whatever column it is pressed, though just two columns open a search; F3 with a modifier
    // passes through. For Enter the dialog decides, by the selected column, whether the key is
    // used up.
    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() != QEvent::KeyPress) return QObject::eventFilter(o, e);
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_F3 && k->modifiers() == Qt::NoModifier) {
            // Columns are compared by field name through columnOf, so reordering the grid's
            // columns does not break the choice of search.
            const int coluna = d_.cxGrid2Level1NotasFat->selectedColumn();
            runHandler(&d_, [&] {
                if (coluna == d_.cxGrid2Level1NotasFat->columnOf(QStringLiteral("ID_RECEPCAO_PRODUTO"))) d_.pesquisaRecepcaoGrade();
                else if (coluna == d_.cxGrid2Level1NotasFat->columnOf(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")))
                    d_.pesquisaPedidoGrade();
            });
            return true;
        }
        // Qt reports the main Enter key as Key_Return and the keypad's as Key_Enter, so both must
        // be tested.
        if (k->key() != Qt::Key_Return && k->key() != Qt::Key_Enter) return QObject::eventFilter(o, e);
        bool consumida = false;
        runHandler(&d_, [&] { consumida = d_.cxGrid2Level1NotasFatEditKeyDown(k->key()); });
        return consumida;
    }

private:
    TF_eDocNFeCancelamento& d_;
};

Panel* painel(QWidget* pai, const char* nome)
{
    auto* p = new Panel(pai);
    p->setObjectName(QString::fromLatin1(nome));
    p->setFrameShape(QFrame::NoFrame);
    return p;
}

} // namespace

// Handlers already set on the form are copied and called first, then this class adds its own step.
// Assigning without calling the copy would drop the inherited behaviour.
TF_eDocNFeCancelamento::TF_eDocNFeCancelamento(QWidget* owner, plat::db::DataSet* Q_NFeSelecionada,
                                               plat::db::DataSet* Q_ParametrosVendas, bool pTabRomaneioVisible,
                                               Resposta pProcedure, const QString& name)
    : TF_Single_Form5(owner, name),
      vQ_NFeSelecionada(Q_NFeSelecionada),
      vQ_ParametrosVendas(Q_ParametrosVendas),
      vTabRomaneioVisible(pTabRomaneioVisible),
      pProcedure_(std::move(pProcedure))
{
    montarTela();
    auto criar = onCreate;
    onCreate = [this, criar](Form& f) {
        if (criar) criar(f);
        vConfirma = false;
    };
    auto mostrar = onShow;
    onShow = [this, mostrar](Form& f) {
        if (mostrar) mostrar(f);
        FormShow();
    };
    auto pergunta = onCloseQuery;
    onCloseQuery = [this, pergunta](Form& f, bool& pode) {
        if (pergunta) pergunta(f, pode);
        // The undo runs last, once the earlier handler has agreed to close; otherwise transfers
        // could be undone and the dialog still stay open. A failed undo vetoes the closing. After
        // a confirmation vConfirma is true and desfazerTransferencias lets the close through
        // without undoing anything.
        if (pode) pode = desfazerTransferencias();
    };
    auto fechar = onClose;
    onClose = [this, fechar](Form& f, CloseAction& acao) {
        if (fechar) fechar(f, acao);
        fechou();
    };
}

TF_eDocNFeCancelamento::~TF_eDocNFeCancelamento() = default;

// Builds the widgets and attaches their handlers. Which panels appear is not settled here:
// FormShow does that from the data each time the dialog is shown.
void TF_eDocNFeCancelamento::montarTela()
{
    setCaption(QStringLiteral("Cancelamento"));
    B_Sair->setText(QStringLiteral("&OK"));
    B_Sair->setHint(QStringLiteral("Confirma os dados"));
    // The names are crossed. B_Sair carries the OK caption and runs SpeedButton3Click, which
    // confirms; the added button SpeedButton3 carries "Sair" and runs B_SairClick, which closes
    // without confirming.
    events(B_Sair).onClick = [this](QWidget*) { SpeedButton3Click(); };
    SpeedButton3 = ToolBar1->addButton(QStringLiteral("SpeedButton3"), QStringLiteral("&Sair"), QStringLiteral("Fecha a tela"));
    events(SpeedButton3).onClick = [this](QWidget*) { B_SairClick(); };

    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    auto linha = [](Panel* p) {
        auto* h = new QHBoxLayout(p);
        h->setContentsMargins(8, 2, 8, 2);
        return h;
    };
    auto rotulo = [](const char* texto, QWidget* pai) { return new Label(QString::fromUtf8(texto), pai); };

    pnlJustificativa = painel(this, "pnlJustificativa");
    auto* vj = new QVBoxLayout(pnlJustificativa);
    vj->setContentsMargins(8, 2, 8, 2);
    vj->addWidget(rotulo("Justificativa", pnlJustificativa));
    MemoJustificativaCancelamento = new Memo(pnlJustificativa);
    MemoJustificativaCancelamento->setObjectName(QStringLiteral("MemoJustificativaCancelamento"));
    vj->addWidget(MemoJustificativaCancelamento);
    tela->addWidget(pnlJustificativa);

    pnlMotivoCancelamento = painel(this, "pnlMotivoCancelamento");
    {
        QHBoxLayout* h = linha(pnlMotivoCancelamento);
        h->addWidget(rotulo("Motivo", pnlMotivoCancelamento));
        rdbDesistenciaVenda = new RadioButton(u("Desistência da Venda"), pnlMotivoCancelamento);
        rdbDesistenciaVenda->setObjectName(QStringLiteral("rdbDesistenciaVenda"));
        // Checked before the onClick handlers are attached below, so this cannot run
        // rdbDesistenciaVendaClick while the edits and the grid it works on do not exist yet.
        rdbDesistenciaVenda->setChecked(true);
        rdbNovoFaturamento = new RadioButton(QStringLiteral("Novo Faturamento"), pnlMotivoCancelamento);
        rdbNovoFaturamento->setObjectName(QStringLiteral("rdbNovoFaturamento"));
        h->addWidget(rdbDesistenciaVenda);
        h->addWidget(rdbNovoFaturamento);
        h->addStretch(1);
        events(rdbDesistenciaVenda).onClick = [this](QWidget*) { rdbDesistenciaVendaClick(); };
        events(rdbNovoFaturamento).onClick = [this](QWidget*) { rdbNovoFaturamentoClick(); };
    }
    tela->addWidget(pnlMotivoCancelamento);

    pnlRecepcaoFisica = painel(this, "pnlRecepcaoFisica");
    {
        QHBoxLayout* h = linha(pnlRecepcaoFisica);
        h->addWidget(rotulo("Recepção Física", pnlRecepcaoFisica));
        edtRecepcaoFisica = new Edit(pnlRecepcaoFisica);
        edtRecepcaoFisica->setObjectName(QStringLiteral("edtRecepcaoFisica"));
        spBtnPesquisaRecepFisica = new Button(QStringLiteral("..."), pnlRecepcaoFisica);
        spBtnPesquisaRecepFisica->setObjectName(QStringLiteral("spBtnPesquisaRecepFisica"));
        // Without a focus policy a click leaves the focus in the edit, so opening the search does
        // not first trigger the exit check on a half-typed number.
        spBtnPesquisaRecepFisica->setFocusPolicy(Qt::NoFocus);
        h->addWidget(edtRecepcaoFisica);
        h->addWidget(spBtnPesquisaRecepFisica);
        h->addStretch(1);
        events(edtRecepcaoFisica).onExit = [this](QWidget*) { edtRecepcaoFisicaExit(); };
        // F3 goes through the button's click, so keyboard and mouse share one path and the same
        // enabled state.
        events(edtRecepcaoFisica).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3 && spBtnPesquisaRecepFisica->isEnabled()) spBtnPesquisaRecepFisica->click();
        };
        events(spBtnPesquisaRecepFisica).onClick = [this](QWidget*) { spBtnPesquisaRecepFisicaClick(); };
    }
    tela->addWidget(pnlRecepcaoFisica);

    pnlPedidoDestino = painel(this, "pnlPedidoDestino");
    {
        QHBoxLayout* h = linha(pnlPedidoDestino);
        h->addWidget(rotulo("Pedido Destino", pnlPedidoDestino));
        edtPedidoDestino = new Edit(pnlPedidoDestino);
        edtPedidoDestino->setObjectName(QStringLiteral("edtPedidoDestino"));
        spBtnPesquisaPedidoDestino = new Button(QStringLiteral("..."), pnlPedidoDestino);
        spBtnPesquisaPedidoDestino->setObjectName(QStringLiteral("spBtnPesquisaPedidoDestino"));
        spBtnPesquisaPedidoDestino->setFocusPolicy(Qt::NoFocus);
        btnTranferenciaExpedicao = new Button(u("Transferir Expedição"), pnlPedidoDestino);
        btnTranferenciaExpedicao->setObjectName(QStringLiteral("btnTranferenciaExpedicao"));
        btnTranferenciaExpedicao->setToolTip(u("Transferir Expedição do Pedido Origem para o Pedido Destino"));
        btnTranferenciaExpedicao->setFocusPolicy(Qt::NoFocus);
        h->addWidget(edtPedidoDestino);
        h->addWidget(spBtnPesquisaPedidoDestino);
        h->addWidget(btnTranferenciaExpedicao);
        h->addStretch(1);
        events(edtPedidoDestino).onExit = [this](QWidget*) { edtPedidoDestinoExit(); };
        events(edtPedidoDestino).onKeyDown = [this](QWidget*, int& key, Qt::KeyboardModifiers) {
            if (key == Qt::Key_F3 && spBtnPesquisaPedidoDestino->isEnabled()) spBtnPesquisaPedidoDestino->click();
        };
        events(spBtnPesquisaPedidoDestino).onClick = [this](QWidget*) { spBtnPesquisaPedidoDestinoClick(); };
        events(btnTranferenciaExpedicao).onClick = [this](QWidget*) { btnTranferenciaExpedicaoClick(); };
    }
    tela->addWidget(pnlPedidoDestino);

    pnlRealizouTransferencia = painel(this, "pnlRealizouTransferencia");
    {
        QHBoxLayout* h = linha(pnlRealizouTransferencia);
        ckbRealizaTransferencia = new CheckBox(u("Realizou Transferência dos Produtos Expedidos"), pnlRealizouTransferencia);
        ckbRealizaTransferencia->setObjectName(QStringLiteral("ckbRealizaTransferencia"));
        // The user cannot tick this box. Code sets it from the transfer screen's result, and
        // verificarTransferenciaConcluida relies on it as proof that the transfer was finished.
        ckbRealizaTransferencia->setEnabled(false);
        h->addWidget(ckbRealizaTransferencia);
        h->addStretch(1);
    }
    tela->addWidget(pnlRealizouTransferencia);

    pnlDocumentosItensLeitor = painel(this, "pnlDocumentosItensLeitor");
    {
        auto* v = new QVBoxLayout(pnlDocumentosItensLeitor);
        v->setContentsMargins(8, 2, 8, 2);
        GroupBoxDocumentos = new GroupBox(QStringLiteral(" Documentos com Leitor "), pnlDocumentosItensLeitor);
        GroupBoxDocumentos->setObjectName(QStringLiteral("GroupBoxDocumentos"));
        auto* g = new QVBoxLayout(GroupBoxDocumentos);
        dtsDocumentosComLeitor = new plat::db::DataSource(this);
        dtsDocumentosComLeitor->setObjectName(QStringLiteral("dtsDocumentosComLeitor"));
        cxGrid2Level1NotasFat = new grid::DataGrid(GroupBoxDocumentos);
        cxGrid2Level1NotasFat->setObjectName(QStringLiteral("cxGrid2Level1NotasFat"));
        // The rows are the caller's selection of documents. The user may fill in cells, but must
        // not add or remove documents here.
        cxGrid2Level1NotasFat->allowInsert = false;
        cxGrid2Level1NotasFat->allowDelete = false;
        grid::DataGrid* gr = cxGrid2Level1NotasFat;
        grid::Column c;
        c.fieldName = QStringLiteral("NUMERO_DOCUMENTO");
        c.caption = QStringLiteral("Documento");
        c.readOnly = true;
        gr->addColumn(c);
        // Resets the column description before reuse; without it readOnly, and later checkBox,
        // would carry over from the previous column.
        c = {};
        c.fieldName = QStringLiteral("ID_RECEPCAO_PRODUTO");
        c.caption = u("Recepção Física");
        gr->addColumn(c);
        c = {};
        c.fieldName = QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO");
        c.caption = QStringLiteral("Pedido Destino");
        gr->addColumn(c);
        c = {};
        c.fieldName = QStringLiteral("FINALIZADA_TRANFERENCIA_PEDIDO");
        c.caption = u("Transferência Expedição");
        c.checkBox = true;
        c.readOnly = true;
        gr->addColumn(c);
        c = {};
        c.fieldName = QStringLiteral("BOTAO_TRANFERENCIA_PEDIDO");
        c.caption = QStringLiteral(" ");
        c.readOnly = true;
        gr->addColumn(c);
        // The last column has no button widget: a click on its cell is what starts the transfer
        // for that row.
        gr->onCellClick = [this](grid::DataGrid& grade, int coluna) {
            if (coluna == grade.columnOf(QStringLiteral("BOTAO_TRANFERENCIA_PEDIDO"))) transferenciaGrade();
        };
        gr->view()->installEventFilter(new FiltroEnterGrade(*this, gr));
        g->addWidget(gr);
        v->addWidget(GroupBoxDocumentos);
    }
    tela->addWidget(pnlDocumentosItensLeitor, 1);

    // The dataset is attached before onDataChange is assigned, so the hook-up itself cannot start
    // a reception check.
    dtsDocumentosComLeitor->setDataSet(vQ_NFeSelecionada);
    cxGrid2Level1NotasFat->setDataSource(dtsDocumentosComLeitor);
    dtsDocumentosComLeitor->onDataChange = [this](plat::db::DataSource&, plat::db::Field*) {
        // mostrando_ holds the check back while FormShow clears and walks the rows, and again once
        // removerFiltro has run. ValidarRecepcaoFisica can show a warning and abort, which would
        // cut those loops short.
        if (mostrando_ && rdbDesistenciaVenda->isChecked()) ValidarRecepcaoFisica();
    };
    resize(543, 420);
}

QString TF_eDocNFeCancelamento::justificativa() const { return MemoJustificativaCancelamento->toPlainText(); }

// False both for a missing dataset and for a closed one. It is the guard to call before
// campoNumero, which dereferences the dataset without a test.
bool TF_eDocNFeCancelamento::datasetAberto() const
{
    plat::db::DataSet* ds = selecionadas();
    return ds && ds->active();
}

// Reads the widget's own hidden flag. isVisible() would also be false while a parent or the dialog
// itself is not on screen yet, and FormShow takes decisions from panel states it has just set.
bool TF_eDocNFeCancelamento::visivel(const QWidget* w) const { return !w->isHidden(); }

int TF_eDocNFeCancelamento::colunaRecepcao() const { return cxGrid2Level1NotasFat->columnOf(QStringLiteral("ID_RECEPCAO_PRODUTO")); }
int TF_eDocNFeCancelamento::colunaPedido() const { return cxGrid2Level1NotasFat->columnOf(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")); }
int TF_eDocNFeCancelamento::colunaTransferido() const
{
    return cxGrid2Level1NotasFat->columnOf(QStringLiteral("FINALIZADA_TRANFERENCIA_PEDIDO"));
}
int TF_eDocNFeCancelamento::colunaBotao() const { return cxGrid2Level1NotasFat->columnOf(QStringLiteral("BOTAO_TRANFERENCIA_PEDIDO")); }

// Reads the current row, so the result depends on where the cursor stands. NULL comes back as 0,
// which is why callers treat 0 as "not filled in" and test keys with > 0.
double TF_eDocNFeCancelamento::campoNumero(const char* nome) const
{
    const plat::db::Field& f = selecionadas()->field(QString::fromLatin1(nome));
    return f.isNull() ? 0 : f.asFloat();
}

// Returns 0 for whatever is not a whole number in int range: " 120 " gives 120, while "", "12a"
// and "3000000000" give 0.
int TF_eDocNFeCancelamento::inteiroDe(const QString& texto)
{
    bool ok = false;
    const int v = texto.trimmed().toInt(&ok);
    return ok ? v : 0;
}

// ---- showing ----

void TF_eDocNFeCancelamento::FormShow()
{
    // Clears what an earlier showing left behind. The steps below depend on their order: the scans
    // give the flag and the count, configurarTela turns them into panels, habilitarCamposMotivo
    // adjusts these to the reason, and exibirControlesTransferencia reads the resulting
    // visibility.
    oldPedido = newPedido = 0;
    edtRecepcaoFisica->clear();
    edtPedidoDestino->clear();
    ckbRealizaTransferencia->setChecked(false);
    destinoAnterior_.clear();
    verificarItensLeitor();
    limparDadosDocumentos();
    configurarTela();
    habilitarCamposMotivo();
    // Filtering comes after the scans because limparDadosDocumentos must clear the answers in the
    // unfiltered rows too.
    if (datasetAberto()) filtro_.aplicar(*selecionadas(), QString::fromLatin1(kFiltro));
    exibirControlesTransferencia();
    // Set last, so reception checks on data changes start once the rows are prepared.
    mostrando_ = true;
}

// Stops at the first row with reader items and leaves the cursor there, or past the end if none
// has any. limparDadosDocumentos runs next and puts the cursor back on the first row.
void TF_eDocNFeCancelamento::verificarItensLeitor()
{
    vExistePedidoItensLeitor = false;
    if (!datasetAberto()) return;
    plat::db::DataSet& ds = *selecionadas();
    for (ds.first(); !ds.eof(); ds.next()) {
        vExistePedidoItensLeitor = campoNumero("QTD_ITENS_LEITOR") > 0;
        if (vExistePedidoItensLeitor) break;
    }
}

// Empties the reception and destination of each row, so answers from an earlier showing cannot
// pass the mandatory checks, then counts the documents with reader items. That count decides
// between the single fields (1) and the grid (more than 1).
void TF_eDocNFeCancelamento::limparDadosDocumentos()
{
    vQtdNfeSelecComLeitor = 0;
    if (!datasetAberto()) return;
    plat::db::DataSet& ds = *selecionadas();
    for (ds.first(); !ds.eof(); ds.next()) {
        ds.edit();
        ds.field(QStringLiteral("ID_RECEPCAO_PRODUTO")).clear();
        ds.field(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")).clear();
        ds.post();
    }
    for (ds.first(); !ds.eof(); ds.next())
        if (campoNumero("QTD_ITENS_LEITOR") > 0) ++vQtdNfeSelecComLeitor;
    // Both loops end past the last row, and configurarTela reads the company from the current one.
    ds.first();
}

// Chooses the panels from the company's parameters and the count. With the reception required, one
// reader document shows the reception and destination fields, while three show the grid instead.
// habilitarCamposMotivo then refines this by reason.
void TF_eDocNFeCancelamento::configurarTela()
{
    vNotaFaturamento = vExigeRecepcaoFisicaDesistencia = vRecepcaoAutomatica = vVariosDocumentosComLeitor = false;
    QWidget* quatro[] = {pnlMotivoCancelamento, pnlRecepcaoFisica, pnlPedidoDestino, pnlDocumentosItensLeitor};
    // Without an open dataset the flags stay false, so confirming checks the justification and
    // skips the reason and transfer checks.
    if (!datasetAberto()) {
        for (QWidget* p : quatro) p->setVisible(false);
        return;
    }
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT EXIGE_RECEPCAO_CANCELAMENTO, REALIZA_RECEPCAO_AUTO FROM KALVO_VEN.PARAMETROS"),
                  QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    // The company of the current row, the first after the scans, supplies the parameters for the
    // whole selection.
    q.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(campoNumero("CODIGO_EMPRESA"));
    q.open();
    vNotaFaturamento = tabRomaneioVisivel();
    // Fields are read by position, so the order of the SELECT list matters. A missing parameter
    // row, or a value other than 1, counts as "no".
    vExigeRecepcaoFisicaDesistencia = !q.isEmpty() && q.field(0).asInteger() == 1;
    vRecepcaoAutomatica = !q.isEmpty() && q.field(1).asInteger() == 1;
    const bool um = vExistePedidoItensLeitor && vQtdNfeSelecComLeitor == 1;
    const bool recepcao = vExigeRecepcaoFisicaDesistencia && um;
    pnlRecepcaoFisica->setVisible(recepcao);
    pnlRecepcaoFisica->setEnabled(recepcao);
    edtRecepcaoFisica->setEnabled(recepcao);
    spBtnPesquisaRecepFisica->setEnabled(recepcao);
    pnlPedidoDestino->setVisible(um);
    pnlMotivoCancelamento->setVisible(vExistePedidoItensLeitor);
    pnlDocumentosItensLeitor->setVisible(vExigeRecepcaoFisicaDesistencia && vQtdNfeSelecComLeitor > 1);
    // Recorded from the requirement and the count, not updated when the reason later shows or
    // hides the grid. The two validation methods use it to choose between the typed field and the
    // grid row.
    vVariosDocumentosComLeitor = visivel(pnlDocumentosItensLeitor);
    // Outside the invoicing case the four panels are hidden again, whatever was decided above.
    if (!vNotaFaturamento)
        for (QWidget* p : quatro) p->setVisible(false);
}

// Starts with the four controls disabled and enables again what the chosen reason needs, so
// switching back and forth cannot leave a field of the other reason open.
void TF_eDocNFeCancelamento::habilitarCamposMotivo()
{
    for (QWidget* w : {static_cast<QWidget*>(edtRecepcaoFisica), static_cast<QWidget*>(edtPedidoDestino),
                       static_cast<QWidget*>(spBtnPesquisaRecepFisica), static_cast<QWidget*>(spBtnPesquisaPedidoDestino)})
        w->setEnabled(false);
    if (!(vNotaFaturamento && vExistePedidoItensLeitor)) return;
    const bool desistencia = rdbDesistenciaVenda->isChecked(), novo = rdbNovoFaturamento->isChecked();
    if (vQtdNfeSelecComLeitor == 1) {
        if (desistencia) {
            // A withdrawn sale has no destination order, so the number and the transfer mark go
            // together. rdbDesistenciaVendaClick calls the undo before it gets here.
            if (!edtPedidoDestino->text().isEmpty()) {
                edtPedidoDestino->clear();
                ckbRealizaTransferencia->setChecked(false);
            }
            pnlRecepcaoFisica->setVisible(true);
            // The panel is shown in either case, but the number can be typed just when the company
            // requires a reception.
            if (vExigeRecepcaoFisicaDesistencia) {
                pnlRecepcaoFisica->setEnabled(true);
                edtRecepcaoFisica->setEnabled(true);
                spBtnPesquisaRecepFisica->setEnabled(true);
            }
        } else if (novo) {
            if (!edtRecepcaoFisica->text().isEmpty()) edtRecepcaoFisica->clear();
            edtPedidoDestino->setEnabled(true);
            spBtnPesquisaPedidoDestino->setEnabled(true);
        }
        return;
    }
    // From here on the grid serves several documents. The visibility set now is provisional; the
    // test at the end of the method has the last word.
    const bool varios = vQtdNfeSelecComLeitor > 1;
    if (desistencia) pnlDocumentosItensLeitor->setVisible((vExigeRecepcaoFisicaDesistencia || vRecepcaoAutomatica) && varios);
    else if (novo) pnlDocumentosItensLeitor->setVisible(varios);
    else pnlDocumentosItensLeitor->setVisible(false);
    grid::DataGrid* g = cxGrid2Level1NotasFat;
    g->setColumnVisible(colunaRecepcao(), desistencia);
    // With automatic reception the column is shown but not typed in; pesquisaRecepcaoGrade stops
    // for the same reason.
    g->column(colunaRecepcao()).readOnly = vRecepcaoAutomatica;
    g->setColumnVisible(colunaPedido(), novo);
    g->columnsChanged();
    // Final result for three reader documents: automatic reception shows the grid for both
    // reasons. Without it, a required reception also shows it for both, and with neither parameter
    // set it appears for Novo Faturamento and not for Desistência.
    if (vRecepcaoAutomatica) pnlDocumentosItensLeitor->setVisible(true);
    else if (!vExigeRecepcaoFisicaDesistencia) pnlDocumentosItensLeitor->setVisible(novo);
}

// Offers the transfer in one place: the button and check box for a single document, or two grid
// columns when the grid is in use, and just for Novo Faturamento. It reads the grid panel's
// visibility, so it has to run after habilitarCamposMotivo.
void TF_eDocNFeCancelamento::exibirControlesTransferencia()
{
    const bool grade = visivel(pnlDocumentosItensLeitor), novo = rdbNovoFaturamento->isChecked();
    btnTranferenciaExpedicao->setVisible(novo && !grade);
    pnlRealizouTransferencia->setVisible(novo && !grade);
    cxGrid2Level1NotasFat->setColumnVisible(colunaTransferido(), novo && grade);
    cxGrid2Level1NotasFat->setColumnVisible(colunaBotao(), novo && grade);
}

// ---- reason ----

void TF_eDocNFeCancelamento::rdbNovoFaturamentoClick()
{
    if (!rdbNovoFaturamento->isChecked()) return;
    habilitarCamposMotivo();
    exibirControlesTransferencia();
}

void TF_eDocNFeCancelamento::rdbDesistenciaVendaClick()
{
    if (!rdbDesistenciaVenda->isChecked()) return;
    // Must come before habilitarCamposMotivo. The undo for a single document recognises its case
    // by edtPedidoDestino still accepting focus, and that method disables and clears the edit. If
    // the undo is refused, the reason goes back to Novo Faturamento, so screen and transferred
    // items still agree.
    if (!desfazerTransferencias()) {
        rdbNovoFaturamento->setChecked(true);
        rdbDesistenciaVenda->setChecked(false);
        return;
    }
    habilitarCamposMotivo();
    exibirControlesTransferencia();
}

// Copies the screen into the fields the callback reads and zeroes the one that does not belong to
// the reason. Desistência with reception 85 gives "D", 85 and destination 0; Novo Faturamento with
// order 250 gives "N", 0 and 250. Answers typed in the grid stay in the dataset rows.
void TF_eDocNFeCancelamento::carregarInformacoesCancelamento()
{
    const bool desistencia = rdbDesistenciaVenda->isChecked();
    vMotivoCancelamento = desistencia ? QStringLiteral("D") : QStringLiteral("N");
    vRecepcaoFisica = desistencia ? inteiroDe(edtRecepcaoFisica->text()) : 0;
    vPedidoDestino = rdbNovoFaturamento->isChecked() ? inteiroDe(edtPedidoDestino->text()) : 0;
}

// ---- checks ----

bool TF_eDocNFeCancelamento::ValidarRecepcaoFisica()
{
    // The method either returns true or warns and aborts; it does not return false. Having nothing
    // to check counts as valid.
    if (!datasetAberto()) return true;
    plat::db::DataSet& ds = *selecionadas();
    if (ds.isEmpty()) return true;
    double recepcao = 0;
    // The typed number takes precedence in the single-document case; otherwise the number comes
    // from the current grid row.
    if (!vVariosDocumentosComLeitor && !edtRecepcaoFisica->text().isEmpty())
        recepcao = plat::Variant(edtRecepcaoFisica->text().trimmed()).toDouble();
    else
        recepcao = campoNumero("ID_RECEPCAO_PRODUTO");
    // A blank reception is accepted here because the user may still be filling in the screen.
    // SpeedButton3Click refuses it later when it is mandatory.
    if (recepcao == 0) return true;
    plat::db::Query q;
    // Counts the reception only if it is closed, of type 'N', of the same company, has items and
    // belongs to the current row's invoice, whose order must have an item with MODO_EMBARQUE 'L'.
    // A miss on one of these conditions leads to the same warning.
    q.sql.assign({QStringLiteral("SELECT COUNT(*) TOTAL"),
                  QStringLiteral("  FROM KALVO_VEN.RECEPCAO_PRODUTO RP, KALVO_MAT.NOTA_SAIDA N"),
                  QStringLiteral(" WHERE RP.ID_RECEPCAO_PRODUTO = :ID_RECEPCAO_PRODUTO"),
                  QStringLiteral("   AND RP.TIPO_RECEPCAO = 'N'"),
                  QStringLiteral("   AND RP.DATA_ENCERRAMENTO IS NOT NULL"),
                  QStringLiteral("   AND RP.CODIGO_EMPRESA = :CODIGO_EMPRESA"),
                  QStringLiteral("   AND EXISTS (SELECT 1 FROM KALVO_VEN.ITEM_RECEPCAO_PRODUTO IRP"),
                  QStringLiteral("                WHERE IRP.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO)"),
                  QStringLiteral("   AND N.SEQUENCIAL_NOTA_SAIDA = RP.SEQUENCIAL_NOTA_SAIDA"),
                  QStringLiteral("   AND N.SEQUENCIAL_NOTA_SAIDA = :SEQUENCIAL_NOTA"),
                  QStringLiteral("   AND EXISTS (SELECT 1 FROM KALVO_VEN.ITEM_PEDIDO IP"),
                  QStringLiteral("                WHERE IP.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO AND IP.MODO_EMBARQUE = 'L')")});
    q.param(QStringLiteral("ID_RECEPCAO_PRODUTO")).setAsFloat(recepcao);
    q.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(campoNumero("CODIGO_EMPRESA"));
    q.param(QStringLiteral("SEQUENCIAL_NOTA")).setAsFloat(campoNumero("SEQUENCIAL_NOTA"));
    q.open();
    if (q.field(QStringLiteral("TOTAL")).asInteger() > 0) return true;
    if (vVariosDocumentosComLeitor)
        aviso(u("Documento Nº ") + ds.field(QStringLiteral("NUMERO_DOCUMENTO")).asString()
              + u(", não será possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por favor, verifique!"));
    else
        aviso(u("Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por favor, verifique!"));
    // Ends the whole action, not just this method, so a caller does not carry on with a refused
    // reception.
    plat::abortSilently();
}

namespace {

// The order query: whether the order is approved with a shipment of the company, and what of
// its shipment left already.
struct TPedido {
    // total is 0 when the order is not approved, has no ROMANEIO or belongs to another company.
    // expedidoPedido counts lot rows of the other orders on the same ROMANEIO, and
    // expedidoPedidoAtual those of the order itself. An approved order with no lots, on a shipped
    // ROMANEIO where other orders have 4, gives 1, 1, 4, 0.
    int total = 0, expedido = 0, expedidoPedido = 0, expedidoPedidoAtual = 0;
};

TPedido consultarPedido(double pedido, double empresa)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT COUNT(*) TOTAL, NVL(MAX(X.EXPEDIDO), 0) EXPEDIDO,"),
                  QStringLiteral("       NVL(MAX(X.EXPEDIDO_PEDIDO), 0) EXPEDIDO_PEDIDO, NVL(MAX(X.EXPEDIDO_PEDIDO_ATUAL), 0) EXPEDIDO_PEDIDO_ATUAL"),
                  QStringLiteral("  FROM (SELECT R.EXPEDIDO,"),
                  QStringLiteral("               (SELECT COUNT(*) FROM KALVO_VEN.ITEM_PEDIDO_LOTE L, KALVO_VEN.ITEM_PEDIDO I, KALVO_VEN.PEDIDO O"),
                  QStringLiteral("                 WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO"),
                  QStringLiteral("                   AND I.SEQUENCIAL_PEDIDO = O.SEQUENCIAL_PEDIDO"),
                  QStringLiteral("                   AND O.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO"),
                  QStringLiteral("                   AND O.SEQUENCIAL_PEDIDO <> P.SEQUENCIAL_PEDIDO) EXPEDIDO_PEDIDO,"),
                  QStringLiteral("               (SELECT COUNT(*) FROM KALVO_VEN.ITEM_PEDIDO_LOTE L, KALVO_VEN.ITEM_PEDIDO I"),
                  QStringLiteral("                 WHERE L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO"),
                  QStringLiteral("                   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO) EXPEDIDO_PEDIDO_ATUAL"),
                  QStringLiteral("          FROM KALVO_VEN.PEDIDO P, KALVO_VEN.ROMANEIO R"),
                  QStringLiteral("         WHERE R.SEQUENCIAL_ROMANEIO = P.SEQUENCIAL_ROMANEIO"),
                  QStringLiteral("           AND P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
                  QStringLiteral("           AND P.SITUACAO = 'A'"),
                  QStringLiteral("           AND P.SEQUENCIAL_ROMANEIO IS NOT NULL"),
                  QStringLiteral("           AND P.CODIGO_EMPRESA = :CODIGO_EMPRESA) X")});
    q.param(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(pedido);
    q.param(QStringLiteral("CODIGO_EMPRESA")).setAsFloat(empresa);
    q.open();
    // COUNT and MAX without GROUP BY return one row even when nothing matches, and NVL turns the
    // empty maximum into 0, so the fields can be read without an isEmpty test.
    return {q.field(QStringLiteral("TOTAL")).asInteger(), q.field(QStringLiteral("EXPEDIDO")).asInteger(),
            q.field(QStringLiteral("EXPEDIDO_PEDIDO")).asInteger(), q.field(QStringLiteral("EXPEDIDO_PEDIDO_ATUAL")).asInteger()};
}

} // namespace

// Refuses the origin itself and an order that already has lots. The lot test is skipped when the
// destination has not changed: with 250 already accepted, leaving the field again on 250 must not
// refuse it for items it may have received by the transfer.
bool TF_eDocNFeCancelamento::ValidaPedido(double vOrigem, double vDestino, double vOldDestino)
{
    if (vOrigem == vDestino) {
        aviso(u("O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! "));
        return false;
    }
    if (vDestino != vOldDestino && consultarPedido(vDestino, campoNumero("CODIGO_EMPRESA")).expedidoPedidoAtual > 0) {
        aviso(u("Não é possível cancelar a Nota porque o Pedido informado já esta expedido! Por favor, verifique!"));
        return false;
    }
    return true;
}

// Clears the destination where it was entered: the edit if it is usable and filled in, otherwise
// the current grid row. Clearing the edit also removes the transfer mark, which belonged to the
// refused order.
void TF_eDocNFeCancelamento::limparDestinoRecusado()
{
    if (visivel(edtPedidoDestino) && canFocus(edtPedidoDestino) && !edtPedidoDestino->text().isEmpty()) {
        edtPedidoDestino->clear();
        ckbRealizaTransferencia->setChecked(false);
        return;
    }
    plat::db::DataSet& ds = *selecionadas();
    plat::db::Field& f = ds.field(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO"));
    if (!f.isNull()) {
        // edit() is called from Browse state alone; a row already being edited keeps its other
        // pending changes.
        if (ds.state() == plat::db::DataSetState::Browse) ds.edit();
        f.clear();
    }
}

// Gives warnings and no verdict: the callers carry on afterwards and have to read the destination
// again, because a refusal may have cleared it.
void TF_eDocNFeCancelamento::ValidaPedidoDestino()
{
    if (!datasetAberto() || selecionadas()->isEmpty()) return;
    double pedido = 0;
    if (!vVariosDocumentosComLeitor && !edtPedidoDestino->text().isEmpty())
        pedido = plat::Variant(edtPedidoDestino->text().trimmed()).toDouble();
    else
        pedido = campoNumero("SEQUENCIAL_PEDIDO_DESTINO");
    const bool novo = rdbNovoFaturamento->isChecked();
    // A finished transfer skips the checks below, since the destination may by then hold the items
    // it received and would be refused for them.
    const bool feita = novo
                       && ((visivel(pnlRealizouTransferencia) && ckbRealizaTransferencia->isChecked())
                           || (visivel(pnlDocumentosItensLeitor) && campoNumero("FINALIZADA_TRANFERENCIA_PEDIDO") > 0));
    if (pedido == 0 || feita) return;
    const TPedido p = consultarPedido(pedido, campoNumero("CODIGO_EMPRESA"));
    if (p.total == 0) {
        aviso(u("Não é possível cancelar a Nota porque o Pedido informado não é valido, não possui Romaneio ou não está na situação de Aprovado! Por favor, verifique!"));
        return;
    }
    // Both refusals require the ROMANEIO to be marked as shipped. Lots of other orders are
    // reported first, then the order's own. Counts 4 and 0 give this message, 0 and 2 the next
    // one; with expedido at 0 neither appears.
    if (p.expedido == 1 && p.expedidoPedido > 0) {
        aviso(u("Não é possível cancelar a Nota porque o Pedido informado possui Romaneio Expedido! Por favor, verifique!"));
        limparDestinoRecusado();
        return;
    }
    if (p.expedido == 1 && p.expedidoPedidoAtual > 0) {
        aviso(u("Não é possível cancelar a Nota porque o Pedido informado possui expedição! Por favor, verifique!"));
        limparDestinoRecusado();
        return;
    }
    // Looks for products of the order that are in GRUPO_PRODUTO, either as the product itself or
    // as the one substituted. A hit, like one in the composition query below, just announces that
    // the transfer must be done by hand; the destination is kept.
    plat::db::Query similares;
    similares.sql.assign({QStringLiteral("SELECT /*PRG #6174*/ I.SEQUENCIAL_PRODUTO"),
                          QStringLiteral("  FROM KALVO_VEN.ITEM_PEDIDO I, KALVO_VEN.PEDIDO P, KALVO_VEN.GRUPO_PRODUTO G"),
                          QStringLiteral(" WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
                          QStringLiteral("   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
                          QStringLiteral("   AND G.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO"),
                          QStringLiteral("UNION"),
                          QStringLiteral("SELECT /*PRG #6174*/ I.SEQUENCIAL_PRODUTO"),
                          QStringLiteral("  FROM KALVO_VEN.ITEM_PEDIDO I, KALVO_VEN.PEDIDO P, KALVO_VEN.GRUPO_PRODUTO G"),
                          QStringLiteral(" WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
                          QStringLiteral("   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
                          QStringLiteral("   AND G.PRODUTO_SUBSTITUIDO = I.SEQUENCIAL_PRODUTO")});
    similares.param(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(pedido);
    similares.open();
    if (!similares.isEmpty()) {
        aviso(u("O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a fazer a transferência de produtos Expedidos manualmente! "));
        return;
    }
    plat::db::Query composicao;
    composicao.sql.assign({QStringLiteral("SELECT /*PRG #6174*/ PR.SEQUENCIAL_PRODUTO, PR.ROMANEIO_COMPOSICAO,"),
                           QStringLiteral("       KALVO_MAT.COMPOSICAO_VIRTUAL(PR.CODIGO_MATERIAL) COMPOSICAO_VIRTUAL"),
                           QStringLiteral("  FROM KALVO_VEN.ITEM_PEDIDO I, KALVO_VEN.PEDIDO P, KALVO_VEN.PRODUTO PR"),
                           QStringLiteral(" WHERE P.SEQUENCIAL_PEDIDO = :SEQUENCIAL_PEDIDO"),
                           QStringLiteral("   AND I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
                           QStringLiteral("   AND PR.SEQUENCIAL_PRODUTO = I.SEQUENCIAL_PRODUTO")});
    composicao.param(QStringLiteral("SEQUENCIAL_PEDIDO")).setAsFloat(pedido);
    composicao.open();
    if (!composicao.isEmpty()
        && (composicao.field(QStringLiteral("ROMANEIO_COMPOSICAO")).asInteger() == 1
            || composicao.field(QStringLiteral("COMPOSICAO_VIRTUAL")).asInteger() == 1)) {
        aviso(u("O Pedido de Destino informado possui itens de Composição ou Similares e será obrigado a fazer a transferência de produtos Expedidos manualmente!"));
        return;
    }
}

// Counts the characters as typed, spaces included: 14 fail and 15 pass.
bool TF_eDocNFeCancelamento::validaJustificativa(const QString& texto)
{
    if (texto.length() < 15) {
        messageDlg(u("A justificativa deve conter mais de 15 caracteres!"), MsgType::Error);
        return false;
    }
    return true;
}

// ---- edits ----

void TF_eDocNFeCancelamento::edtRecepcaoFisicaExit() { ValidarRecepcaoFisica(); }

void TF_eDocNFeCancelamento::edtPedidoDestinoExit()
{
    // Runs before the text is read, because a refused order clears the edit and must then count as
    // 0.
    ValidaPedidoDestino();
    newPedido = inteiroDe(edtPedidoDestino->text());
    if (newPedido > 0 && !ValidaPedido(campoNumero("SEQUENCIAL_PEDIDO"), newPedido, oldPedido)) newPedido = oldPedido;
    // A changed destination first has its earlier transfer undone. Going from 250 to 300, or to
    // blank, asks for the undo; if it fails, the edit gets 250 back and 250 remains the accepted
    // order.
    if (oldPedido > 0 && oldPedido != newPedido && !desfazerTransferencias()) {
        // The integer cast keeps plain digits: QString::number on a double uses six significant
        // digits and would write 1234567 as 1.23457e+06.
        edtPedidoDestino->setText(QString::number(qint64(oldPedido)));
        newPedido = oldPedido;
    }
    oldPedido = newPedido;
}

// ---- transfers ----

void TF_eDocNFeCancelamento::btnTranferenciaExpedicaoClick()
{
    // Refreshes vPedidoDestino from the edit. It is 0 for a blank field or the other reason, and
    // then no transfer is started.
    carregarInformacoesCancelamento();
    if (vPedidoDestino > 0 && datasetAberto()) {
        {
            // The inner block releases the transfer screen before the result message is shown.
            TelaTransferencia t;
            t->SetarPedidoOrigemDestino(campoNumero("SEQUENCIAL_PEDIDO"), vPedidoDestino);
            // The mark follows the screen's answer, so a transfer that left items behind also
            // removes an earlier tick, and confirmation stays blocked.
            ckbRealizaTransferencia->setChecked(t->vFinalizadaTransferencia());
        }
        // Makes this order the accepted destination, so that a later change in the edit knows
        // there is a transfer to undo.
        oldPedido = vPedidoDestino;
    }
    if (ckbRealizaTransferencia->isChecked())
        messageDlg(u("Transferência Concluída"), MsgType::Information);
    else
        aviso(u("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem transferidos para o Pedido de Destino! Por favor, clique novamente em ")
              + u("\"Transferência Expedição\""));
}

// The grid's counterpart of the transfer button: origin, destination and result belong to the
// current row. A row without a destination is ignored without a message.
void TF_eDocNFeCancelamento::transferenciaGrade()
{
    if (!datasetAberto()) return;
    plat::db::DataSet& ds = *selecionadas();
    if (ds.isEmpty()) return;
    vPedidoDestino = rdbNovoFaturamento->isChecked() ? int(campoNumero("SEQUENCIAL_PEDIDO_DESTINO")) : 0;
    if (vPedidoDestino <= 0) return;
    bool finalizada = false;
    {
        TelaTransferencia t;
        t->SetarPedidoOrigemDestino(campoNumero("SEQUENCIAL_PEDIDO"), vPedidoDestino);
        finalizada = t->vFinalizadaTransferencia();
    }
    if (finalizada) messageDlg(u("Transferência Concluída"), MsgType::Information);
    if (ds.state() == plat::db::DataSetState::Browse) ds.edit();
    // Written for an incomplete transfer too, as 0, because verificarTransferenciaConcluida
    // requires 1 in the rows it checks.
    ds.field(QStringLiteral("FINALIZADA_TRANFERENCIA_PEDIDO")).setAsInteger(finalizada ? 1 : 0);
    ds.post();
    // Remembers, by invoice, which order received the items. If the cell is changed later, the
    // Enter handling finds here the order whose transfer must be undone.
    destinoAnterior_[campoNumero("SEQUENCIAL_NOTA")] = vPedidoDestino;
}

// True means there is nothing standing in the way, either because the undo worked or because none
// was due; false keeps the dialog open or the reason unchanged. A confirmed dialog returns true at
// once, since its transfers must remain.
bool TF_eDocNFeCancelamento::desfazerTransferencias()
{
    if (!vNotaFaturamento || !datasetAberto() || vConfirma || !TelaTransferencia::disponivel()) return true;
    plat::db::DataSet& ds = *selecionadas();
    // Single-document case, recognised by a usable destination edit. It works with vPedidoDestino
    // as last loaded, not with the text now in the edit, which may already hold the new order.
    if (canFocus(edtPedidoDestino) && vPedidoDestino > 0) {
        if (ds.isEmpty()) return true;
        TelaTransferencia t;
        return t->DesfazerTransferenciaPedidoOrigemDestino(campoNumero("SEQUENCIAL_PEDIDO"), vPedidoDestino);
    }
    if (!visivel(pnlDocumentosItensLeitor)) return true;
    // One transfer screen serves the whole loop and is released when the method ends.
    TelaTransferencia t;
    bool resultado = true;
    for (ds.first(); !ds.eof(); ds.next()) {
        vPedidoDestino = rdbNovoFaturamento->isChecked() ? int(campoNumero("SEQUENCIAL_PEDIDO_DESTINO")) : 0;
        // After the first failure no further undo is tried, though the loop still runs to the end.
        // If the second of three rows fails, the first stays undone with its mark at 0 and the
        // third keeps its transfer.
        if (vPedidoDestino > 0 && resultado) {
            resultado = t->DesfazerTransferenciaPedidoOrigemDestino(campoNumero("SEQUENCIAL_PEDIDO"), vPedidoDestino);
            if (resultado) {
                ds.edit();
                ds.field(QStringLiteral("FINALIZADA_TRANFERENCIA_PEDIDO")).setAsInteger(0);
                ds.post();
            }
        }
    }
    return resultado;
}

// Undoes one given pair without reading or changing vPedidoDestino. The grid needs this when a
// cell already shows the new destination while the items went to the earlier one.
bool TF_eDocNFeCancelamento::desfazerTransferenciaPedido(double origem, double destino)
{
    if (!vNotaFaturamento || !datasetAberto() || vConfirma || origem <= 0 || destino <= 0 || !TelaTransferencia::disponivel())
        return true;
    TelaTransferencia t;
    return t->DesfazerTransferenciaPedidoOrigemDestino(origem, destino);
}

// Enter acts as "accept and go down" in the column of the chosen reason. Elsewhere it returns
// false and the view handles the key as usual.
bool TF_eDocNFeCancelamento::cxGrid2Level1NotasFatEditKeyDown(int key)
{
    if (key != Qt::Key_Return && key != Qt::Key_Enter) return false;
    const int coluna = cxGrid2Level1NotasFat->selectedColumn();
    const bool desistencia = rdbDesistenciaVenda->isChecked(), novo = rdbNovoFaturamento->isChecked();
    const bool colunaMotivo = (desistencia && coluna == colunaRecepcao()) || (novo && coluna == colunaPedido());
    if (!colunaMotivo) return false;
    if (datasetAberto() && !selecionadas()->isEmpty()) {
        plat::db::DataSet& ds = *selecionadas();
        // Settles a pending edit first, because the code below compares the row's value, opens new
        // edits and moves the cursor.
        ds.checkBrowseMode();
        if (coluna == colunaPedido()) {
            // The row's earlier destination: the one it had when its cell was last handled.
            const double nota = campoNumero("SEQUENCIAL_NOTA");
            const double atual = campoNumero("SEQUENCIAL_PEDIDO_DESTINO");
            const auto it = destinoAnterior_.find(nota);
            // x is the earlier destination if it differs from the present one, otherwise 0. If the
            // row had 250 and now shows 300, x is 250: a successful undo sets the transfer mark to
            // 0, and a refused one puts 250 back in the cell. An invoice not yet in the map gives
            // 0, so nothing is undone.
            const double x = it != destinoAnterior_.end() && it->second > 0 && it->second != atual ? it->second : 0;
            if (x > 0 && !desfazerTransferenciaPedido(campoNumero("SEQUENCIAL_PEDIDO"), x)) {
                ds.edit();
                ds.field(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")).setAsFloat(x);
                ds.post();
            } else if (x > 0) {
                ds.edit();
                ds.field(QStringLiteral("FINALIZADA_TRANFERENCIA_PEDIDO")).setAsInteger(0);
                ds.post();
            }
            // Reads the field again instead of using atual, since a refused undo has just restored
            // the earlier order.
            destinoAnterior_[nota] = campoNumero("SEQUENCIAL_PEDIDO_DESTINO");
            ValidaPedidoDestino();
        }
        if (!ds.eof()) {
            ds.next();
            // Selects the same column on the new row, so receptions or orders can be entered
            // downwards with Enter alone.
            cxGrid2Level1NotasFat->setSelectedColumn(coluna);
        }
    }
    return true;
}

// ---- searches ----

QString TF_eDocNFeCancelamento::sqlPesquisaRecepcaoFisica() const
{
    // The company and the invoice are numbers of the selected row, written as integers.
    const qint64 empresa = qint64(campoNumero("CODIGO_EMPRESA")), nota = qint64(campoNumero("SEQUENCIAL_NOTA"));
    // Uses the same conditions as ValidarRecepcaoFisica, so that a reception picked from the list
    // passes that check. Change the two together.
    return u("SELECT RP.ID_RECEPCAO_PRODUTO \"Nº Recepção Física\", RP.DATA_RECEPCAO \"Data Recepção\"\n"
             "  FROM KALVO_VEN.RECEPCAO_PRODUTO RP, KALVO_MAT.NOTA_SAIDA N\n"
             " WHERE RP.TIPO_RECEPCAO = 'N'\n"
             "   AND RP.DATA_ENCERRAMENTO IS NOT NULL\n"
             "   AND RP.CODIGO_EMPRESA = ") + QString::number(empresa)
           + u("\n   AND EXISTS (SELECT 1 FROM KALVO_VEN.ITEM_RECEPCAO_PRODUTO IRP WHERE IRP.ID_RECEPCAO_PRODUTO = RP.ID_RECEPCAO_PRODUTO)\n"
               "   AND N.SEQUENCIAL_NOTA_SAIDA = RP.SEQUENCIAL_NOTA_SAIDA\n"
               "   AND N.SEQUENCIAL_NOTA_SAIDA = ") + QString::number(nota)
           + u("\n   AND EXISTS (SELECT 1 FROM KALVO_VEN.ITEM_PEDIDO IP WHERE IP.SEQUENCIAL_PEDIDO = N.SEQUENCIAL_PEDIDO AND IP.MODO_EMBARQUE = 'L')\n"
               " ORDER BY RP.ID_RECEPCAO_PRODUTO DESC");
}

// Offers approved orders of the company that have a ROMANEIO and no lots of their own. It does not
// look at the lots of other orders on that ROMANEIO, so a listed order can still be refused by
// ValidaPedidoDestino.
QString TF_eDocNFeCancelamento::sqlPesquisaPedidoDestino() const
{
    const qint64 empresa = qint64(campoNumero("CODIGO_EMPRESA"));
    return u("SELECT P.SEQUENCIAL_PEDIDO \"Nº Pedido Destino\", p.codigo_cliente \"Cliente\", E.FANTASIA \"Nome Fantasia\",\n"
             "       P.DATA_EMISSAO \"Data Emissao\"\n"
             "  FROM KALVO_VEN.PEDIDO P, KALVO_VEN.ENTIDADE E\n"
             " WHERE P.CODIGO_CLIENTE = E.CODIGO_ENTIDADE\n"
             "   AND P.SITUACAO = 'A'\n"
             "   AND P.SEQUENCIAL_ROMANEIO IS NOT NULL\n"
             "   AND P.CODIGO_EMPRESA = ") + QString::number(empresa)
           + u("\n   AND NOT EXISTS (SELECT 1 FROM KALVO_VEN.ITEM_PEDIDO I, KALVO_VEN.ITEM_PEDIDO_LOTE L\n"
               "                    WHERE I.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO AND L.SEQUENCIAL_ITEM_PEDIDO = I.SEQUENCIAL_ITEM_PEDIDO)\n"
               " ORDER BY P.SEQUENCIAL_PEDIDO DESC");
}

namespace {
// Callers take an empty or null result as "nothing chosen" and leave the field as it was.
plat::Variant pesquisar(const QString& sql, int campoPadrao)
{
    return C_PesquisaGlobal5::F_PesquisaGlobal5->Open(sql, 1, campoPadrao, 3, C_PesquisaGlobal5::pgWordSearch, QString());
}
} // namespace

void TF_eDocNFeCancelamento::spBtnPesquisaRecepFisicaClick()
{
    if (!datasetAberto() || selecionadas()->isEmpty()) return;
    if (canFocus(edtRecepcaoFisica)) setActiveControl(edtRecepcaoFisica);
    const plat::Variant v = pesquisar(sqlPesquisaRecepcaoFisica(), 1);
    if (v.isEmptyOrNull()) return;
    edtRecepcaoFisica->setText(v.toString());
    // The exit check is called directly because setting the text from code does not make the edit
    // lose focus.
    edtRecepcaoFisicaExit();
}

void TF_eDocNFeCancelamento::spBtnPesquisaPedidoDestinoClick()
{
    if (!datasetAberto() || selecionadas()->isEmpty()) return;
    if (canFocus(edtPedidoDestino)) setActiveControl(edtPedidoDestino);
    const plat::Variant v = pesquisar(sqlPesquisaPedidoDestino(), 2);
    if (v.isEmptyOrNull()) return;
    edtPedidoDestino->setText(v.toString());
    // Runs the full exit handling, so an order picked from the list goes through the same
    // validation and undo of the earlier transfer as a typed one.
    edtPedidoDestinoExit();
}

void TF_eDocNFeCancelamento::pesquisaRecepcaoGrade()
{
    if (!datasetAberto() || selecionadas()->isEmpty() || vRecepcaoAutomatica) return;
    const plat::Variant v = pesquisar(sqlPesquisaRecepcaoFisica(), 1);
    if (v.isEmptyOrNull()) return;
    plat::db::DataSet& ds = *selecionadas();
    // The row is left in edit state. Enter in the grid or the confirmation settles it through
    // checkBrowseMode.
    ds.edit();
    ds.field(QStringLiteral("ID_RECEPCAO_PRODUTO")).setAsFloat(v.toDouble());
}

void TF_eDocNFeCancelamento::pesquisaPedidoGrade()
{
    if (!datasetAberto() || selecionadas()->isEmpty()) return;
    const plat::Variant v = pesquisar(sqlPesquisaPedidoDestino(), 1);
    if (v.isEmptyOrNull()) return;
    plat::db::DataSet& ds = *selecionadas();
    if (ds.state() == plat::db::DataSetState::Browse) ds.edit();
    // Just fills the cell. The check of the order and the undo of an earlier transfer happen when
    // Enter is pressed on it.
    ds.field(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")).setAsFloat(v.toDouble());
}

// ---- confirmation, exit, closing ----

bool TF_eDocNFeCancelamento::verificarTransferenciaConcluida()
{
    bool resultado = true;
    try {
        // exibirControlesTransferencia shows this panel for Novo Faturamento alone, so the reason
        // need not be tested again. For a withdrawn sale neither branch applies and the result
        // stays true.
        if (visivel(pnlRealizouTransferencia) && vNotaFaturamento) {
            resultado = ckbRealizaTransferencia->isChecked();
        } else if (visivel(pnlDocumentosItensLeitor) && rdbNovoFaturamento->isChecked() && datasetAberto()) {
            plat::db::DataSet& ds = *selecionadas();
            // Stops after the first unfinished row: marks 1, 0, 1 give false without reading the
            // third. No rows at all leave the result true.
            for (ds.first(); !ds.eof() && resultado; ds.next())
                resultado = campoNumero("FINALIZADA_TRANFERENCIA_PEDIDO") == 1;
        }
    } catch (const std::exception&) {
        // If the marks cannot be read, the transfer counts as unfinished and the cancellation is
        // held back.
        resultado = false;
    }
    if (!resultado)
        aviso(u("ATENÇÃO!") + QStringLiteral("\r")
              + u("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem transferidos para o Pedido de Destino! Por favor, clique novamente em ")
              + QStringLiteral("\"") + u("Transferência Expedição."));
    return resultado;
}

void TF_eDocNFeCancelamento::SpeedButton3Click()
{
    // The checks run from cheap to costly to correct: justification, reason, mandatory numbers,
    // then finished transfers. A failed one returns with the dialog open, the filter in place and
    // the callback not called.
    if (!validaJustificativa(MemoJustificativaCancelamento->toPlainText())) return;
    if (vNotaFaturamento) {
        const bool desistencia = rdbDesistenciaVenda->isChecked(), novo = rdbNovoFaturamento->isChecked();
        if (!desistencia && !novo) {
            aviso(u("ATENÇÃO! Informe o Motivo do Cancelamento. Por favor verifique!"));
            return;
        }
        if (visivel(pnlDocumentosItensLeitor)) {
            plat::db::DataSet& ds = *selecionadas();
            // Settles the cell still being edited, so the loop does not test an outdated row.
            ds.checkBrowseMode();
            for (ds.first(); !ds.eof(); ds.next()) {
                const QString documento = ds.field(QStringLiteral("NUMERO_DOCUMENTO")).asString();
                if (desistencia && vExigeRecepcaoFisicaDesistencia && ds.field(QStringLiteral("ID_RECEPCAO_PRODUTO")).isNull()) {
                    aviso(u("ATENÇÃO!") + QStringLiteral("\r") + u("Para o motivo \"Desistência da Venda\"")
                          + u(" é obrigatório informar uma Recepção Física encerrada para Documento Nº ") + documento + QStringLiteral(",")
                          + QStringLiteral("\r") + u(" e a mesma se encontra sem preenchimento! Por favor, verifique!"));
                    // Returning inside the loop leaves the cursor on the document that needs
                    // attention.
                    return;
                }
                if (novo && ds.field(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")).isNull()) {
                    aviso(u("ATENÇÃO!") + QStringLiteral("\r") + u("Para o motivo \"Novo Faturamento\"")
                          + u(" é obrigatório informar um Pedido de Destino para Documento Nº ") + documento + QStringLiteral(",")
                          + QStringLiteral("\r") + u(" e o mesmo se encontra sem preenchimento! Por favor, verifique!"));
                    return;
                }
            }
        } else if (desistencia && vExistePedidoItensLeitor && vExigeRecepcaoFisicaDesistencia && edtRecepcaoFisica->text().isEmpty()) {
            aviso(u("ATENÇÃO! Para o motivo \"Desistência da Venda\"")
                  + u(" é obrigatório informar uma Recepção Física encerrada e a mesma se encontra sem preenchimento! Por favor, verifique!"));
            if (canFocus(edtRecepcaoFisica)) setActiveControl(edtRecepcaoFisica);
            return;
        } else if (novo && edtPedidoDestino->text().isEmpty()) {
            aviso(u("ATENÇÃO! Para o motivo \"Novo Faturamento\"")
                  + u(" é obrigatório informar uma Pedido de Destino e o mesmo se encontra sem preenchimento! Por favor, verifique!"));
            if (canFocus(edtPedidoDestino)) setActiveControl(edtPedidoDestino);
            return;
        }
        if (!verificarTransferenciaConcluida()) return;
    }
    // Comes before the callback so that the caller gets its dataset without this dialog's filter,
    // and so that cursor moves there do not start reception checks.
    removerFiltro();
    plat::db::DataSet* pv = parametrosVendas();
    if (pv && pv->active() && !pv->isEmpty() && pv->field(QStringLiteral("UTILIZA_NFE")).asInteger() == 1) imprime = 0;
    // The callback runs before vConfirma is set. If it fails with an exception, the dialog does
    // not count as confirmed and its transfers can still be undone.
    entregarConfirmacao();
    // Must precede close(): the close query calls desfazerTransferencias, which would otherwise
    // undo the transfers just confirmed.
    vConfirma = true;
    close();
}

// The callback receives the dialog itself and reads the answers from its fields, so they are
// filled in first. vCancelar tells this call, which asks for the cancellation, from the one
// FormDestroy makes.
void TF_eDocNFeCancelamento::entregarConfirmacao()
{
    carregarInformacoesCancelamento();
    vReimprime = imprime;
    vCancelar = true;
    if (pProcedure_) pProcedure_(*this);
}

void TF_eDocNFeCancelamento::B_SairClick() { sair(); }

// Closing goes through the close query, so an unconfirmed exit undoes the transfers or is refused.
void TF_eDocNFeCancelamento::sair() { close(); }

void TF_eDocNFeCancelamento::removerFiltro()
{
    // Switched off first, because removing the filter can change the current row and would
    // otherwise run the reception check.
    mostrando_ = false;
    filtro_.remover();
}

// Calls the callback with vCancelar false, also after a confirmed run, so the callback must look
// at that field before acting. It reads the edits and radio buttons and therefore has to run while
// those widgets still exist.
void TF_eDocNFeCancelamento::FormDestroy()
{
    // Lets the closing call to the callback happen once, even if this method is reached again.
    if (destruido_) return;
    destruido_ = true;
    removerFiltro();
    carregarInformacoesCancelamento();
    vReimprime = 0;
    vCancelar = false;
    if (pProcedure_) pProcedure_(*this);
}

} // namespace U_eDocNFeCancelamento
