/*
 * Builds the e-document manager screen and supplies the behaviour shared by its tabs: one query
 * per kind of document feeds a data source, which feeds a grid or a set of labelled fields. The
 * constructor creates tabs and panels first and wires events afterwards, because the handlers use
 * those widgets. Opening, scrolling or posting a query then formats values, checks the trip or
 * manifest of the current row and updates the buttons. The transmission mode lives in a custom
 * combo whose tag holds the last accepted position. Cancellation data travels through a
 * namespace-level record: dadosCancelamento fills it and cancelarNFeNoBanco reads it when it calls
 * the database package.
 */
#include "fiscal_documents/C_eDoc.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QCursor>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPainter>
#include <QStyledItemDelegate>
#include <QTimer>
#include <QVBoxLayout>
#include "fiscal_documents/C_eDoc_Sql.h"
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace C_eDoc {

using namespace plat::ui;
using plat::u;
using U_ControleTipoDocumento::TAbaDocumento;

// Shared by the whole program and not tied to one screen instance. dadosCancelamento overwrites
// all the fields it takes, and the values stay until the next call, so a cancellation has to fill
// it before cancelarNFeNoBanco runs.
TRespostaCancelamento respostaCancelamento;

namespace {

// Returns the pointer it was given, with its own type, so a control can be created, named and
// stored in one expression.
template <class T>
T* nomeado(T* w, const char* nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// The new query belongs to dono and is freed with it. With cache on, posted edits are held in
// memory until they are applied, which lets a row be marked without writing to the database at
// once; the parameter and checking queries pass false.
plat::db::Query* consulta(QObject* dono, const char* nome, const char* const* linhas, bool cache = true)
{
    auto* q = nomeado(new plat::db::Query(dono), nome);
    q->sql.assign(sqlDe(linhas));
    q->cachedUpdates = cache;
    return q;
}

// The data source is owned by dono, like the query it points to. The dataset has to exist already,
// so every query is created before the first call.
plat::db::DataSource* fonte(QObject* dono, const char* nome, plat::db::DataSet* ds)
{
    auto* s = nomeado(new plat::db::DataSource(dono), nome);
    s->setDataSet(ds);
    return s;
}

// A grid column: caption, field, width; hidden columns stay in the view.
struct Coluna {
    // The column lists fill these fields by position, so their order must not change. The tabs
    // with labelled fields use only caption and campo; width and visibility matter to the grids
    // alone.
    const char* caption;
    const char* campo;
    int largura = 0;
    bool visivel = true;
};

// Builds a grid whose first column is the SEL check box, followed by the listed columns in their
// order. It also installs a vertical layout on pai, so pai must not have one yet; the button bars
// below the grids are added to that same layout later.
grid::DataGrid* grade(QWidget* pai, const char* nome, plat::db::DataSource* ds, std::initializer_list<Coluna> colunas)
{
    auto* g = nomeado(new grid::DataGrid(pai), nome);
    g->setDataSource(ds);
    std::vector<grid::Column> cs;
    // The mark is stored as 1 or 0 in the row's SEL field. This is the one column left editable;
    // the loop below makes each listed column read-only, so a user can mark a document but not
    // change it in the grid.
    grid::Column sel;
    sel.fieldName = QStringLiteral("SEL");
    sel.caption = QString();
    sel.width = 24;
    sel.checkBox = true;
    sel.checkedValue = 1;
    sel.uncheckedValue = 0;
    cs.push_back(sel);
    for (const Coluna& c : colunas) {
        grid::Column col;
        col.fieldName = QString::fromLatin1(c.campo);
        col.caption = u(c.caption);
        col.width = c.largura;
        col.visible = c.visivel;
        col.readOnly = true;
        cs.push_back(col);
    }
    g->setColumns(std::move(cs));
    auto* l = new QVBoxLayout(pai);
    l->setContentsMargins(2, 2, 2, 2);
    l->addWidget(g, 1);
    return g;
}

// With a null layout the button is only created as a child of pai, and the caller must place it.
// The grid-shaped button areas use it that way because they need a row and a column.
Button* botao(QWidget* pai, QBoxLayout* l, const char* nome, const char* caption)
{
    auto* b = nomeado(new Button(u(caption), pai), nome);
    if (l) l->addWidget(b);
    return b;
}

// Buttons whose operations this installation does not offer yet: disabled, hint "Indisponível".
void indisponivel(std::initializer_list<QWidget*> botoes)
{
    for (QWidget* b : botoes) {
        // This property is what makes the state last: habilitar reads it and refuses to enable the
        // button, whichever later step asks for it.
        b->setProperty("kalvo_indisponivel", true);
        b->setToolTip(u(kIndisponivel));
        b->setEnabled(false);
    }
}

// Enables a button as asked, unless it is unavailable; the asked state stays readable.
void habilitar(QWidget* b, bool on)
{
    // The request is recorded before it is filtered. For an unavailable button asked to be on, the
    // property says true while the widget stays disabled, and habilitacaoPedida reads the
    // property.
    b->setProperty("kalvo_habilitado", on);
    b->setEnabled(on && !b->property("kalvo_indisponivel").toBool());
}

// Sets display formats by field name and skips names the dataset does not have, so one list can
// serve queries with different columns. The fields must exist when it runs, hence its use from the
// afterOpen handlers.
void formatar(plat::db::DataSet& ds, std::initializer_list<std::pair<const char*, const char*>> formatos)
{
    for (const auto& [campo, formato] : formatos)
        if (plat::db::Field* f = ds.findField(QString::fromLatin1(campo))) f->displayFormat = QString::fromLatin1(formato);
}

// The entries of a ";"-separated list, trimmed, blanks left out.
QStringList partes(const QString& lista)
{
    // Example: "A ; ;B;" gives the two entries A and B. Entries that are blank after trimming are
    // dropped, so positions in the result may differ from positions in the text.
    QStringList out;
    for (const QString& p : lista.split(u';')) {
        const QString t = p.trimmed();
        if (!t.isEmpty()) out << t;
    }
    return out;
}

// Paints the rows of the mode list with the colours the combo gives for each position, so the rule
// for the greyed row stays in TComboModo. It keeps a reference to the combo and is also its child,
// so it does not outlive it.
class DesenhoModo : public QStyledItemDelegate {
public:
    DesenhoModo(TComboModo& combo) : QStyledItemDelegate(&combo), combo_(combo) {}
    void paint(QPainter* p, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        const bool selecionado = option.state & QStyle::State_Selected;
        p->fillRect(option.rect, combo_.corFundo(index.row(), selecionado));
        p->setPen(combo_.corTexto(index.row(), selecionado));
        p->drawText(option.rect.adjusted(3, 0, 0, 0), Qt::AlignVCenter | Qt::AlignLeft, index.data().toString());
    }

private:
    TComboModo& combo_;
};

} // namespace

// ---- the mode combo ----

TComboModo::TComboModo(TF_eDocBase& tela, QWidget* parent) : ComboBox(parent), tela_(tela)
{
    // The activated signal comes from the user's choice, not from setCurrentIndex, so loading the
    // modes in code does not reach these handlers. A choice made in the open list goes to
    // comboModoCloseUp, which asks for confirmation; a change by keyboard or wheel goes to
    // comboModoChange.
    connect(this, &QComboBox::activated, this, [this](int i) {
        // The flag is copied and cleared before the handler runs. The handler may show a dialog
        // with its own event loop, and a flag still set during it could make another change look
        // like a choice from the list.
        const bool pelaLista = pelaLista_;
        pelaLista_ = false;
        runHandler(this, [&] { pelaLista ? tela_.comboModoCloseUp(i) : tela_.comboModoChange(i); });
    });
}

// Switches the list between the painter that greys position 1 and the standard one. The view does
// not take ownership of a delegate, so each is created as a child of the combo and freed with it.
void TComboModo::setDesenhoProprio(bool on)
{
    desenhoProprio_ = on;
    view()->setItemDelegate(on ? static_cast<QAbstractItemDelegate*>(new DesenhoModo(*this))
                               : static_cast<QAbstractItemDelegate*>(new QStyledItemDelegate(this)));
}

// Under own drawing, position 1 stays grey even when selected. Other rows are white on the
// highlight and black otherwise.
QColor TComboModo::corTexto(int posicao, bool selecionado) const
{
    if (desenhoProprio_ && posicao == 1) return Qt::gray;
    return selecionado ? Qt::white : Qt::black;
}

// Under own drawing, position 1 keeps a white background when selected, so its grey text stays
// readable and the row does not look selectable. This has to agree with corTexto.
QColor TComboModo::corFundo(int posicao, bool selecionado) const
{
    if (!selecionado) return Qt::white;
    return desenhoProprio_ && posicao == 1 ? QColor(Qt::white) : palette().highlight().color();
}

void TComboModo::hidePopup()
{
    // The list's choice arrives right after the list closes.
    pelaLista_ = true;
    // The flag must be set before the base call, since the choice is reported after the list has
    // closed.
    QComboBox::hidePopup();
    // The zero timer fires when control returns to the event loop, after the choice has been
    // delivered. It matters when the list closes without a choice: no signal arrives to clear the
    // flag, and the next keyboard change would be handled as a list choice.
    QTimer::singleShot(0, this, [this] { pelaLista_ = false; });
}

// ---- the screen ----

TF_eDocBase::TF_eDocBase(QWidget* owner, const QString& name) : TF_Single_Form5(owner, name)
{
    setCaption(QStringLiteral("Gerenciador e-Doc"));
    resize(997, 607);
    // The order matters: montarTela creates the controls and queries, and ligarEventos then
    // dereferences them to attach handlers. An event wired before its control exists would go
    // through an unset pointer.
    montarTela();
    ligarEventos();
    ligarMarcacao();
    montarBoletos();
    onCreate = [this](Form&) { FormCreate(); };
    onShow = [this](Form&) { FormShow(); };
    // Closing is never refused here; the query event is used as the moment to store the user's
    // preferences, before FormClose clears the log.
    onCloseQuery = [this](Form&, bool& podeFechar) {
        gravarPreferenciasUsuario();
        podeFechar = true;
    };
    onClose = [this](Form&, CloseAction& action) { FormClose(action); };
}

TF_eDocBase::~TF_eDocBase() = default;

// Stacks the page control and the panels in one column. The page control is created before
// montarAbas, which adds sheets to it, and montarPaineis must run before the addWidget calls
// because it creates the panels they place.
void TF_eDocBase::montarTela()
{
    auto* corpo = nomeado(new QWidget(this), "PanelCorpo");
    auto* v = new QVBoxLayout(corpo);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    PageControl1 = nomeado(new PageControl(corpo), "PageControl1");
    PageControl1->setFixedHeight(225);
    v->addWidget(PageControl1);
    montarAbas();
    montarPaineis();
    v->addWidget(Panel4);
    v->addWidget(Panel1);
    v->addWidget(Pnl_Impressao);
    v->addWidget(pnlVerificaCertificado);
    v->addWidget(pnlAlerta);
    v->addStretch(1);
    C_Global_Form::LayoutTela(*this)->addWidget(corpo, 1);
}

// Creates the eight tabs, then the queries, the data sources and finally the controls that show
// them. Each group uses the pointers of the one before, so the groups cannot be swapped.
void TF_eDocBase::montarAbas()
{
    TabSheetNFe = PageControl1->addSheet(QStringLiteral("TabSheetNFe"), QStringLiteral("NFe"));
    TabSheetCTe = PageControl1->addSheet(QStringLiteral("TabSheetCTe"), QStringLiteral("CTe"));
    TabSheetNFSe = PageControl1->addSheet(QStringLiteral("TabSheetNFSe"), QStringLiteral("NFSe"));
    TabSheetRomaneio = PageControl1->addSheet(QStringLiteral("TabSheetRomaneio"), QStringLiteral("Romaneio"));
    TabSheetOrdemCompra = PageControl1->addSheet(QStringLiteral("TabSheetOrdemCompra"), QStringLiteral("Ordem de Compra"));
    TabSheetViagem = PageControl1->addSheet(QStringLiteral("TabSheetViagem"), QStringLiteral("Viagem"));
    TabSheetMDFe = PageControl1->addSheet(QStringLiteral("TabSheetMDFe"), QStringLiteral("MDFe"));
    TabSheetDFe = PageControl1->addSheet(QStringLiteral("TabSheetDFe"), QStringLiteral(" DFe "));

    // The queries are only defined here, not opened. Other code therefore tests active() before
    // reading any of them.
    Q_NFe = consulta(this, "Q_NFe", kSqlNFe);
    Q_Cte = consulta(this, "Q_Cte", kSqlCTe);
    Q_NFSe = consulta(this, "Q_NFSe", kSqlNFSe);
    Q_Romaneio = consulta(this, "Q_Romaneio", kSqlRomaneio);
    Q_OrdemCompra = consulta(this, "Q_OrdemCompra", kSqlOrdemCompra);
    Q_Viagem = consulta(this, "Q_Viagem", kSqlViagem);
    Q_ViagemCteNfe = consulta(this, "Q_ViagemCteNfe", kSqlViagemCteNfe);
    Q_MDFe = consulta(this, "Q_MDFe", kSqlMDFe);
    Q_MDFeRomaneioViagem = consulta(this, "Q_MDFeRomaneioViagem", kSqlMDFeRomaneioViagem);
    Q_NotasDestinadas = consulta(this, "Q_NotasDestinadas", kSqlNotasDestinadas);
    Q_NFeSelecionada = consulta(this, "Q_NFeSelecionada", kSqlNFeSelecionada);
    Q_CTeSelecionado = consulta(this, "Q_CTeSelecionado", kSqlCTeSelecionado);
    Q_ParametrosVendas = consulta(this, "Q_ParametrosVendas", kSqlParametrosVendas, false);
    Q_VerificaFat_NFe_CTe = consulta(this, "Q_VerificaFat_NFe_CTe", kSqlVerificaFatNFeCTe, false);
    Q_VerificaFatVia_MDFe = consulta(this, "Q_VerificaFatVia_MDFe", kSqlVerificaFatViaMDFe, false);
    Q_MDFeDocumentos = consulta(this, "Q_MDFeDocumentos", kSqlMDFeDocumentos, false);
    Q_UsuarioPreferencias = consulta(this, "Q_UsuarioPreferencias", kSqlUsuarioPreferencias);
    // Supplies the update and insert statements of the preferences query, whose edits are cached.
    // Without an update object attached, applying those edits would not use these two statements.
    UpdUsuarioPreferencias = nomeado(new plat::db::UpdateSql(this), "UpdUsuarioPreferencias");
    UpdUsuarioPreferencias->modifySql.assign(sqlDe(kSqlUsuarioPreferenciasAltera));
    UpdUsuarioPreferencias->insertSql.assign(sqlDe(kSqlUsuarioPreferenciasInsere));
    Q_UsuarioPreferencias->setUpdateObject(UpdUsuarioPreferencias);

    DS_NFE = fonte(this, "DS_NFE", Q_NFe);
    DS_CTe = fonte(this, "DS_CTe", Q_Cte);
    DS_NFSe = fonte(this, "DS_NFSe", Q_NFSe);
    DS_Romaneio = fonte(this, "DS_Romaneio", Q_Romaneio);
    DS_Ordemcompra = fonte(this, "DS_Ordemcompra", Q_OrdemCompra);
    DS_Viagem = fonte(this, "DS_Viagem", Q_Viagem);
    DS_MDFe = fonte(this, "DS_MDFe", Q_MDFe);
    DS_NotasDestinadas = fonte(this, "DS_NotasDestinadas", Q_NotasDestinadas);

    // The NF-e and the imported document as labelled fields.
    auto registro = [](TabSheet* aba, plat::db::DataSource* ds, std::initializer_list<Coluna> campos, QGridLayout*& g,
                       std::vector<DbText*>& textos) {
        // Hands the grid layout and the created texts back through its reference parameters, so
        // the caller can add further controls and reach single fields by their index in the list.
        g = new QGridLayout(aba);
        int linha = 0;
        for (const Coluna& c : campos) {
            auto* t = new DbText(aba);
            t->setObjectName(QStringLiteral("DBText_%1_%2").arg(aba->objectName(), QString::fromLatin1(c.campo)));
            t->setDataSource(ds);
            t->setDataField(QString::fromLatin1(c.campo));
            // Places two fields per row, each as a label and a value. Field 0 takes columns 0 and
            // 1 of row 0, field 1 takes columns 2 and 3 of row 0, and field 5 gives row 5 / 2 = 2,
            // columns 2 and 3.
            g->addWidget(new Label(u(c.caption), aba), linha / 2, (linha % 2) * 2);
            g->addWidget(t, linha / 2, (linha % 2) * 2 + 1);
            textos.push_back(t);
            ++linha;
        }
        g->setColumnStretch(1, 1);
        g->setColumnStretch(3, 1);
    };
    QGridLayout* gNFe = nullptr;
    std::vector<DbText*> textosNFe;
    registro(TabSheetNFe, DS_NFE,
             {{"ID", "ID_NOTA_FISCAL"}, {"Tipo", "TIPO"}, {"Documento", "NUMERO_DOCUMENTO"},
              {"Entidade", "ID_ENTIDADE_DEST"}, {"Razão Social", "NOME_DEST"}, {"Data Emissão", "DATA_EMISSAO"},
              {"Valor", "VALOR_TOTAL"}, {"Chave de Acesso", "CHAVE_ACESSO"}, {"Situação", "SITUACAO_NOTA"},
              {"Modo", "MODO"}, {"Protocolo", "PROTOCOLO"}, {"Feito por", "USUARIO_CRIACAO"}},
             gNFe, textosNFe);
    // Index 7 is the access key, counted from 0 in the list above, and index 8 is the situation.
    // Inserting or moving a field in that list shifts these indexes, and the copy menu would then
    // hang on another field.
    DBText4 = textosNFe[7];
    DBText4->setObjectName(QStringLiteral("DBText4"));
    textosNFe[8]->setObjectName(QStringLiteral("DBTextSituacao"));
    GroupCancelamento = nomeado(new GroupBox(QStringLiteral("Cancelamento"), TabSheetNFe), "GroupCancelamento");
    auto* gc = new QGridLayout(GroupCancelamento);
    // One counter runs over label and value alike, so the two pairs fill columns 0 to 3 of a
    // single row.
    int col = 0;
    for (const auto& [rotulo, campo] : {std::pair{"Protocolo", "PROTOCOLO_CANCELAMENTO"}, std::pair{"Feito por", "USUARIO_CANCELAMENTO"}}) {
        auto* t = new DbText(GroupCancelamento);
        t->setObjectName(QStringLiteral("DBText_") + QLatin1String(campo));
        t->setDataSource(DS_NFE);
        t->setDataField(QLatin1String(campo));
        gc->addWidget(new Label(u(rotulo), GroupCancelamento), 0, col++);
        gc->addWidget(t, 0, col++);
    }
    // The twelve fields above fill rows 0 to 5, two in each, so the group goes to row 6 across all
    // four columns. Adding a thirteenth field would occupy row 6 as well.
    gNFe->addWidget(GroupCancelamento, 6, 0, 1, 4);

    QGridLayout* gDFe = nullptr;
    std::vector<DbText*> textosDFe;
    registro(TabSheetDFe, DS_NotasDestinadas,
             {{"ID", "ID_NOTA_FISCAL"}, {"Tipo", "ESPECIE"}, {"Documento", "NOTA_ENTRADA"},
              {"Chave de Acesso", "CHAVE_ACESSO_NFE"}, {"Entidade", "CODIGO_CLIENTE_FORNECEDOR"},
              {"Razão Social", "NOME_CLIENTE_FORNECEDOR"}, {"Data Emissão", "DATA_EMISSAO"}, {"Valor", "VALOR_TOTAL"},
              {"Situação", "SITUACAO"}, {"Modo", "MODO"}, {"Protocolo", "PROTOCOLO"}, {"Feito por", "USUARIO"}},
             gDFe, textosDFe);
    // In this list the access key stands at index 3, not 7 as on the NF-e tab, because the fields
    // come in another order.
    DBText18 = textosDFe[3];
    DBText18->setObjectName(QStringLiteral("DBText18"));

    // The field names must match the columns of the query behind each grid. The identifier columns
    // are hidden with width 0 but remain defined.
    cxGridDBTCTeAvulso = grade(TabSheetCTe, "cxGridDBTCTeAvulso", DS_CTe,
        {{"Mod", "MODELO_DOCUMENTO_FISCAL", 35}, {"Esp", "ESPECIE", 35}, {"Série", "SERIE", 35},
         {"Documento", "NUMERO_DOCUMENTO", 70}, {"Situação", "SITUACAO_NOTA", 110}, {"Modo", "MODO", 90},
         {"Tipo Cte", "DESCRICAO_TIPO_CTE", 110}, {"Averbação", "NUMERO_AVERBACAO", 100}, {"Sit", "SITUACAO_AVERBACAO", 35},
         {"Destinatário", "DESTINATARIO_ID_ENTIDADE", 70}, {"Razão Social", "DESTINATARIO_RAZAO_SOCIAL", 180},
         {"Emissão", "DATA_EMISSAO", 75}, {"Valor Total", "VALOR_PRESTACAO_SERVICO_TOTAL", 80},
         {"Usuário Criação", "USUARIO_CRIACAO", 90}, {"ID", "ID_NOTA_FISCAL", 0, false}, {"ID_CTE", "ID_CTE", 0, false},
         {"Chave Acesso", "CHAVE_ACESSO", 280}});
    cxGridNFSeDBTb = grade(TabSheetNFSe, "cxGridNFSeDBTb", DS_NFSe,
        {{"Mod", "MODELO_DOCUMENTO_FISCAL", 35}, {"Esp", "ESPECIE", 40}, {"Série", "SERIE", 35},
         {"Documento", "NUMERO_DOCUMENTO", 70}, {"Situação", "SITUACAO_NOTA", 110}, {"Modo", "MODO", 90},
         {"Destinatário", "CODIGO_ENTIDADE_DEST", 70}, {"Razão Social", "NOME_DEST", 180}, {"Emissão", "DATA_EMISSAO", 75},
         {"Valor Total", "VALOR_TOTAL", 80}, {"Usuário Criação", "USUARIO_CRIACAO", 90}, {"ID", "ID_NOTA_FISCAL", 0, false},
         {"Chave Acesso", "CHAVE_ACESSO", 280}});
    DBTVRomaneio = grade(TabSheetRomaneio, "DBTVRomaneio", DS_Romaneio,
        {{"Mod", "MODELO", 35}, {"Esp", "ESPECIE", 35}, {"Série", "SERIE", 35}, {"Documento", "NUMERO_DOCUMENTO", 70},
         {"Romaneio", "SEQUENCIAL_ROMANEIO", 65}, {"Situação", "SITUACAO_NOTA", 110}, {"Modo", "MODO", 90},
         {"Pedido", "SEQUENCIAL_PEDIDO", 60}, {"Reentrega", "REENTREGA", 60}, {"Destinatário", "CODIGO_ENTIDADE_DEST", 70},
         {"Razão Social", "NOME_DEST", 180}, {"Emissão", "DATA_EMISSAO", 75}, {"Movimento", "DATA_SAIDA_ENTRADA", 75},
         {"Valor Total", "VALOR_TOTAL", 80}, {"Esp. Cob", "ESPECIE_COBRANCA", 50}, {"Banco", "BANCO", 45},
         {"Categoria", "CATEGORIA", 60}, {"Usuário Criação", "CRIACAO", 130}, {"ID", "ID_NOTA_FISCAL", 0, false},
         {"Chave de Acesso", "CHAVE_ACESSO", 280}, {"Peso Bruto", "PESO_BRUTO", 75},
         {"Transportadora", "NOME_TRANSPORTADORA", 160}});
    DBTVOrdemCompra = grade(TabSheetOrdemCompra, "DBTVOrdemCompra", DS_Ordemcompra,
        {{"Tipo", "TIPO", 35}, {"Mod", "MODELO_DOCUMENTO_FISCAL", 35}, {"Esp", "ESPECIE", 35}, {"Série", "SERIE", 35},
         {"Documento", "NUMERO_DOCUMENTO", 70}, {"Situação", "SITUACAO_NOTA", 110}, {"Modo", "MODO", 90},
         {"Categoria", "CATEGORIA", 60}, {"Fornecedor", "ID_ENTIDADE_DEST", 70}, {"Razão Social", "NOME_DEST", 180},
         {"Emissão", "DATA_EMISSAO", 75}, {"Movimento", "DATA_SAIDA_ENTRADA", 75}, {"Valor Total", "VALOR_TOTAL", 80},
         {"Usuário Criação", "CRIACAO", 130}, {"ID_NOTA_FISCAL", "ID_NOTA_FISCAL", 70},
         {"Chave Acesso", "CHAVE_ACESSO", 280}});
    cxGridDBTViagem = grade(TabSheetViagem, "cxGridDBTViagem", DS_Viagem,
        {{"Mod", "MODELO_DOCUMENTO_FISCAL", 35}, {"Esp", "ESPECIE", 35}, {"Série", "SERIE", 35},
         {"Documento", "NUMERO_DOCUMENTO", 70}, {"Viagem", "ID_CTE_VIAGEM", 55}, {"Situação", "SITUACAO", 110},
         {"Modo", "MODO", 90}, {"Cat", "ID_CATEGORIA_CTE", 35}, {"Averbação", "NUMERO_AVERBACAO", 100},
         {"Sit", "SITUACAO_AVERBACAO", 35}, {"Destinatário", "DESTINATARIO_ID_ENTIDADE", 70},
         {"Razão Social", "DESTINATARIO_RAZAO_SOCIAL", 180}, {"Emissão", "DATA_EMISSAO", 75},
         {"Valor Total", "VALOR_PRESTACAO_SERVICO_TOTAL", 80}, {"Usuário Criação", "USUARIO_CRIACAO", 90},
         {"ID", "ID_NOTA_FISCAL", 0, false}, {"ID_CTE", "ID_CTE", 0, false}, {"Chave Acesso", "CHAVE_ACESSO", 280}});
    cxGridDBTVMDFe = grade(TabSheetMDFe, "cxGridDBTVMDFe", DS_MDFe,
        {{"Mod", "MODELO_CODIGO_DOCUMENTO", 35}, {"Esp", "ESPECIE", 40}, {"Série", "SERIE", 35},
         {"Documento", "NUMERO_MDFE", 70}, {"MDFe", "ID_MDFE", 0, false}, {"Situação", "DESCRICAO_SITUACAO", 110},
         {"Modo", "MODO", 90}, {"Tipo MDFe", "DESCRICAO_TIPO_EMITENTE", 120},
         {"EMITENTE_ID_ENTIDADE", "EMITENTE_ID_ENTIDADE", 0, false}, {"Emitente", "EMITENTE_RAZAO_SOCIAL", 180},
         {"Placa", "VEICULO1_PLACA", 65}, {"Emissão", "DATA_EMISSAO", 75},
         {"Valor Carga", "TOTAL_VALOR_MERCADORIA_TRANSP", 80}, {"Usuário Criação", "USUARIO_CRIACAO", 90},
         {"Qtd Doc.", "TOTAL_QUANTIDADE_DOC", 55}, {"Usuário Cancelamento", "USUARIO_CANCELAMENTO", 90},
         {"Data Cancelamento", "DATA_CANCELAMENTO", 75}, {"Chave Acesso", "CHAVE_ACESSO", 280}});

    // The tabs' own buttons, under their grids.
    auto barra = [](TabSheet* aba) {
        // Adds a right-aligned row below the grid of a tab. The cast holds only for tabs built by
        // grade, whose layout is a vertical box; the NF-e and DFe tabs carry a grid layout and
        // must not be passed.
        auto* h = new QHBoxLayout;
        h->addStretch(1);
        static_cast<QBoxLayout*>(aba->layout())->addLayout(h);
        return h;
    };
    QHBoxLayout* h = barra(TabSheetCTe);
    btnAverbarSeguroCTe = botao(TabSheetCTe, h, "btnAverbarSeguroCTe", "Averbar Seguro");
    h = barra(TabSheetRomaneio);
    btnObservacoesRomaneio = botao(TabSheetRomaneio, h, "btnObservacoesRomaneio", "Observações");
    btnDesfazerFaturamento = botao(TabSheetRomaneio, h, "btnDesfazerFaturamento", "Desfazer Faturamento");
    h = barra(TabSheetOrdemCompra);
    btnObservacoesOrdemCompra = botao(TabSheetOrdemCompra, h, "btnObservacoesOrdemCompra", "Observações");
    h = barra(TabSheetViagem);
    btnDesfazerManifestacao = botao(TabSheetViagem, h, "btnDesfazerManifestacao", "Desfazer Manifestação");
    btnObservacoesViagem = botao(TabSheetViagem, h, "btnObservacoesViagem", "Observações");
    btnAverbarSeguroViagem = botao(TabSheetViagem, h, "btnAverbarSeguroViagem", "Averbar Seguro");
    h = barra(TabSheetMDFe);
    btnObservacoesMDFe = botao(TabSheetMDFe, h, "btnObservacoesMDFe", "Observações");
    btnInserirCondutor = botao(TabSheetMDFe, h, "btnInserirCondutor", "Inserir Condutor");

    ppChaveAcesso = new PopupMenu(QStringLiteral("ppChaveAcesso"), this);
    CopiarChaveAcesso1 = ppChaveAcesso->addItem(QStringLiteral("CopiarChaveAcesso1"), QStringLiteral("Copiar Chave Acesso"));
}

// Creates the selection bar, the operations panel, the printing panel for paper forms, the
// certificate panel and the alert panel. Nothing is added to the main column here; montarTela does
// that when this returns.
void TF_eDocBase::montarPaineis()
{
    Panel4 = nomeado(new Panel(this), "Panel4");
    Panel4->setFixedHeight(30);
    auto* h4 = new QHBoxLayout(Panel4);
    h4->setContentsMargins(4, 2, 4, 2);
    b_InverterSelecao = botao(Panel4, h4, "b_InverterSelecao", "Inverter Seleção");
    b_DesmarcarTodos = botao(Panel4, h4, "b_DesmarcarTodos", "Desmarcar Todos");
    b_SelecionarTodos = botao(Panel4, h4, "b_SelecionarTodos", "Selecionar Todos");
    btnExportaRomaneioExcel = botao(Panel4, h4, "btnExportaRomaneioExcel", "Exportar para Excel");
    // Starts hidden; its click handler checks for itself that the shipment query is open and has
    // rows.
    btnExportaRomaneioExcel->setVisible(false);
    h4->addStretch(1);

    Panel1 = nomeado(new Panel(this), "Panel1");
    Panel1->setFixedHeight(212);
    auto* h1 = new QHBoxLayout(Panel1);
    auto* botoes = new QGridLayout;
    lblOperacoes = nomeado(new Label(u("Operações"), Panel1), "lblOperacoes");
    LblDanfeDacte = nomeado(new Label(QStringLiteral("DANFE"), Panel1), "LblDanfeDacte");
    lblExtras = nomeado(new Label(QStringLiteral("Extras"), Panel1), "lblExtras");
    botoes->addWidget(lblOperacoes, 0, 0);
    botoes->addWidget(LblDanfeDacte, 0, 1);
    botoes->addWidget(lblExtras, 0, 2);
    // Takes column first and row second, while addWidget wants row first. Row 0 holds the
    // headings, so buttons start at row 1.
    auto coluna = [&](int c, int linha, const char* nome, const char* caption) {
        Button* b = botao(Panel1, nullptr, nome, caption);
        botoes->addWidget(b, linha, c);
        return b;
    };
    btnEnvia = coluna(0, 1, "btnEnvia", "Envia");
    btnResolve = coluna(0, 2, "btnResolve", "Resolve");
    btnCancela = coluna(0, 3, "btnCancela", "Cancela");
    btnInutiliza = coluna(0, 4, "btnInutiliza", "Inutiliza");
    btnEncerra = coluna(0, 5, "btnEncerra", "Encerra");
    btnImprime = coluna(1, 1, "btnImprime", "Imprime");
    btnPreview = coluna(1, 2, "btnPreview", "Preview");
    btnReenvia = coluna(1, 3, "btnReenvia", "Reenvia Email");
    btnExporta = coluna(1, 4, "btnExporta", "Exporta XML");
    btnDocumentos = coluna(2, 1, "btnDocumentos", "Documentos");
    BtnCertificados = coluna(2, 2, "BtnCertificados", "Certificados");
    btnComprovante = coluna(2, 3, "btnComprovante", "Comprovantes");
    BtnMonitoramento = coluna(2, 4, "BtnMonitoramento", "Monitoramento");
    btnTermoCompromisso = coluna(2, 5, "btnTermoCompromisso", "Termo Compromisso");
    btnEncerra->setVisible(false);
    botoes->setRowStretch(6, 1);
    h1->addLayout(botoes);

    pnlGerenciador = nomeado(new Panel(Panel1), "pnlGerenciador");
    auto* hg = new QHBoxLayout(pnlGerenciador);
    hg->setContentsMargins(0, 0, 0, 0);
    // Shares its row with the progress and e-Doc groups and starts hidden. exibirFalhaComunicacao
    // shows either this panel or those two groups.
    pnlStatusComunicacaoManager = nomeado(new Panel(pnlGerenciador), "pnlStatusComunicacaoManager");
    auto* vs = new QVBoxLayout(pnlStatusComunicacaoManager);
    MemoMensagemFalhaComunicacao = nomeado(new Memo(pnlStatusComunicacaoManager), "MemoMensagemFalhaComunicacao");
    MemoMensagemFalhaComunicacao->setReadOnly(true);
    vs->addWidget(MemoMensagemFalhaComunicacao);
    pnlStatusComunicacaoManager->setVisible(false);
    hg->addWidget(pnlStatusComunicacaoManager, 1);

    GroupBoxProgresso = nomeado(new GroupBox(QStringLiteral("Progresso"), pnlGerenciador), "GroupBoxProgresso");
    auto* vp = new QVBoxLayout(GroupBoxProgresso);
    RichProgresso = nomeado(new RichLog(GroupBoxProgresso), "RichProgresso");
    RichProgresso->setReadOnly(true);
    vp->addWidget(RichProgresso);
    hg->addWidget(GroupBoxProgresso, 1);

    GroupBoxEdoc = nomeado(new GroupBox(QStringLiteral("Gerenciador e-Doc"), pnlGerenciador), "GroupBoxEdoc");
    auto* ge = new QGridLayout(GroupBoxEdoc);
    auto valor = [&](int linha, const char* rotulo, const char* nome) {
        ge->addWidget(new Label(u(rotulo), GroupBoxEdoc), linha, 0);
        auto* l = nomeado(new Label(QString(), GroupBoxEdoc), nome);
        ge->addWidget(l, linha, 1);
        return l;
    };
    lblAmbiente = valor(0, "Ambiente", "lblAmbiente");
    ge->addWidget(new Label(QStringLiteral("Modo"), GroupBoxEdoc), 1, 0);
    // The combo receives the screen itself, since it calls comboModoCloseUp and comboModoChange on
    // it directly.
    comboModo = nomeado(new TComboModo(*this, GroupBoxEdoc), "comboModo");
    // A first set of modes, replaced as a whole by the carregarModos methods. Code that tests a
    // position must keep in mind that its meaning depends on the list loaded last.
    comboModo->addItems({QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SCAN"), QStringLiteral("EPEC")});
    ge->addWidget(comboModo, 1, 1);
    lblModo = nullptr;
    lblSefaz = valor(2, "Situação SEFAZ", "lblSefaz");
    lblScan = valor(3, "Situação SCAN", "lblScan");
    btnAtualizaStatus = nomeado(new Button(QStringLiteral("Atualiza"), GroupBoxEdoc), "btnAtualizaStatus");
    btnAtualizaStatus->setToolTip(u("Consulta e Atualiza Status Serviço"));
    ge->addWidget(btnAtualizaStatus, 4, 1);
    GroupBoxMotivoContingencia = nomeado(new GroupBox(u("Motivo Contingência"), GroupBoxEdoc), "GroupBoxMotivoContingencia");
    auto* vm = new QVBoxLayout(GroupBoxMotivoContingencia);
    ComboBoxMotivoContingencia = nomeado(new ComboBox(GroupBoxMotivoContingencia), "ComboBoxMotivoContingencia");
    vm->addWidget(ComboBoxMotivoContingencia);
    // Hidden at the start, and its combo stays empty until carregarMotivosContingencia fills it.
    GroupBoxMotivoContingencia->setVisible(false);
    ge->addWidget(GroupBoxMotivoContingencia, 5, 0, 1, 2);
    ge->addWidget(new Label(u("Impressão"), GroupBoxEdoc), 6, 0);
    CheckUtilizaImpressaoEdoc = nomeado(new CheckBox(QStringLiteral("Utilizar Gerenciador eDoc"), GroupBoxEdoc),
                                        "CheckUtilizaImpressaoEdoc");
    ge->addWidget(CheckUtilizaImpressaoEdoc, 6, 1);
    ComboBoxImpressoras = nomeado(new ComboBox(GroupBoxEdoc), "ComboBoxImpressoras");
    ge->addWidget(ComboBoxImpressoras, 7, 0, 1, 2);
    hg->addWidget(GroupBoxEdoc);
    h1->addWidget(pnlGerenciador, 1);

    Pnl_Impressao = nomeado(new Panel(this), "Pnl_Impressao");
    Pnl_Impressao->setFixedHeight(52);
    auto* hp = new QGridLayout(Pnl_Impressao);
    hp->setContentsMargins(4, 2, 4, 2);
    hp->setVerticalSpacing(2);
    hp->addWidget(new Label(u("Operações"), Pnl_Impressao), 0, 0);
    hp->addWidget(new Label(QStringLiteral("Cancelamento"), Pnl_Impressao), 0, 1, 1, 2);
    hp->addWidget(new Label(QStringLiteral("Extras"), Pnl_Impressao), 0, 3, 1, 2);
    hp->addWidget(new Label(QStringLiteral("Data Certificado"), Pnl_Impressao), 0, 5);
    btnImprimeNota = botao(Pnl_Impressao, nullptr, "btnImprimeNota", "Imprime");
    BtnCancelaIntegral = botao(Pnl_Impressao, nullptr, "BtnCancelaIntegral", "Integral");
    BtnCancelaFormulario = botao(Pnl_Impressao, nullptr, "BtnCancelaFormulario", "Formulário");
    btnComprovantePy = botao(Pnl_Impressao, nullptr, "btnComprovantePy", "Comprovante");
    btnDocumentosPy = botao(Pnl_Impressao, nullptr, "btnDocumentosPy", "Documentos");
    hp->addWidget(btnImprimeNota, 1, 0);
    hp->addWidget(BtnCancelaIntegral, 1, 1);
    hp->addWidget(BtnCancelaFormulario, 1, 2);
    hp->addWidget(btnComprovantePy, 1, 3);
    hp->addWidget(btnDocumentosPy, 1, 4);
    Pnl_Impressao->setVisible(false);

    pnlVerificaCertificado = nomeado(new Panel(this), "pnlVerificaCertificado");
    auto* hc = new QHBoxLayout(pnlVerificaCertificado);
    lblInfoCertificado = nomeado(new Label(QString(), pnlVerificaCertificado), "lblInfoCertificado");
    lblInfoDataCertificado = nomeado(new Label(QString(), pnlVerificaCertificado), "lblInfoDataCertificado");
    hc->addWidget(lblInfoCertificado, 1);
    hc->addWidget(lblInfoDataCertificado);
    pnlVerificaCertificado->setVisible(false);

    pnlAlerta = nomeado(new Panel(this), "pnlAlerta");
    auto* ha = new QHBoxLayout(pnlAlerta);
    lblTextoDocumentosPendentes = nomeado(new Label(QString(), pnlAlerta), "lblTextoDocumentosPendentes");
    btnContingencia = nomeado(new Button(u("Documentos em Contingência não Autorizados: %s (Transmitir)"), pnlAlerta),
                              "btnContingencia");
    btnContingencia->setToolTip(u("Visualizar e Transmitir Documentos EPEC não Autorizados"));
    ha->addWidget(lblTextoDocumentosPendentes, 1);
    ha->addWidget(btnContingencia);

    TimerAtualizaStatus = new TTemporizador(this, QStringLiteral("TimerAtualizaStatus"), 180000, true);
    TimerStandBy = new TTemporizador(this, QStringLiteral("TimerStandBy"), 60000, false);

    // The operations of the next steps of the manager are not offered yet.
    indisponivel({btnEnvia, btnResolve, btnCancela, btnImprime, btnPreview, btnReenvia, btnExporta, btnInutiliza,
                  btnDocumentos, BtnCertificados, btnComprovante, btnEncerra, BtnMonitoramento, btnTermoCompromisso,
                  btnAverbarSeguroCTe, btnObservacoesRomaneio,
                  btnDesfazerFaturamento, btnObservacoesOrdemCompra, btnDesfazerManifestacao, btnObservacoesViagem,
                  btnAverbarSeguroViagem, btnObservacoesMDFe, btnInserirCondutor, btnImprimeNota, BtnCancelaIntegral,
                  BtnCancelaFormulario, btnComprovantePy, btnDocumentosPy});
}

// Attaches the handlers of timers, queries and controls. It runs once, from the constructor, while
// the queries are still closed, so no handler misses an opening.
void TF_eDocBase::ligarEventos()
{
    // The user's change of tab; the entry points set the tabs up before the screen shows.
    PageControl1->onChange = [this](PageControl&) {
        if (isVisible()) configurarAbaAtiva();
    };
    // Works as a single shot: the tick makes the status button usable again and stops its own
    // timer, which has to be enabled anew for the next wait.
    TimerAtualizaStatus->onTimer = [this] {
        btnAtualizaStatus->setEnabled(true);
        TimerAtualizaStatus->setEnabled(false);
    };
    TimerStandBy->onTimer = [this] { TimerStandByTimer(); };
    Q_NFe->afterOpen = [](plat::db::DataSet& ds) { formatar(ds, {{"VALOR_TOTAL", "#,0.00"}}); };
    // Copies the handler, so the NF-e assignment above must come first; copied earlier, it would
    // be empty. Changing the NF-e handler later does not change these copies.
    Q_OrdemCompra->afterOpen = Q_NFe->afterOpen;
    Q_NFSe->afterOpen = Q_NFe->afterOpen;
    Q_Cte->afterOpen = [](plat::db::DataSet& ds) {
        formatar(ds, {{"VALOR_PREST_SERVICO_TOTAL", "#,0.00"}, {"VALOR_PRESTACAO_SERVICO_TOTAL", "#,0.00"},
                      {"VALOR_TOTAL_CARGA", "#,0.00"}});
    };
    Q_Viagem->afterOpen = [](plat::db::DataSet& ds) {
        formatar(ds, {{"VALOR_TOTAL_CARGA", "#,0.00"}, {"VALOR_PRESTACAO_SERVICO_TOTAL", "#,0.00"}});
    };
    Q_MDFe->afterOpen = [](plat::db::DataSet& ds) {
        formatar(ds, {{"TOTAL_VALOR_MERCADORIA_TRANSP", "#,0.00"}, {"TOTAL_QUANTIDADE_DOC", "#,0"}});
    };
    // Formats the values and remembers the shipment of the current row, or 0 when nothing was
    // found. With that value stored, scrolling within the same shipment starts no check.
    Q_Romaneio->afterOpen = [this](plat::db::DataSet& ds) {
        formatar(ds, {{"VALOR_TOTAL", "#,0.00"}, {"PESO_BRUTO", "#,0.000"}});
        v_sequencial_romaneio_selecionado = ds.isEmpty() ? 0 : ds.field(QStringLiteral("SEQUENCIAL_ROMANEIO")).asInteger();
    };
    // Several invoices can belong to one shipment, so the trip and manifest checks run only when
    // the shipment number changes. Moving between two rows of shipment 4001 returns early; moving
    // on to a row of 4002 stores 4002 and runs both checks.
    Q_Romaneio->afterScroll = [this](plat::db::DataSet& ds) {
        if (ds.isEmpty()) return;
        const int romaneio = ds.field(QStringLiteral("SEQUENCIAL_ROMANEIO")).asInteger();
        if (romaneio == v_sequencial_romaneio_selecionado) return;
        // Stored before the checks, so a scroll event raised while they run for the same shipment
        // returns at the comparison above.
        v_sequencial_romaneio_selecionado = romaneio;
        verificarViagemRomaneio(romaneio);
        verificarMDFeRomaneioViagem(romaneio, 0);
    };
    // While the shipment tab is visible the manifest check belongs to the shipment handler, so
    // this one does nothing. Otherwise it works the same way by trip number, passing 0 for the
    // shipment, where the other handler passes 0 for the trip.
    Q_Viagem->afterScroll = [this](plat::db::DataSet& ds) {
        if (PageControl1->tabVisible(TabSheetRomaneio) || ds.isEmpty()) return;
        const int viagem = ds.field(QStringLiteral("ID_CTE_VIAGEM")).asInteger();
        if (viagem == v_sequencial_viagem_selecionada) return;
        v_sequencial_viagem_selecionada = viagem;
        verificarMDFeRomaneioViagem(0, viagem);
    };
    // A mark on the CT-e or trip grid is posted at once and sets the buttons.
    Q_Cte->afterPost = [this](plat::db::DataSet& ds) { aoMarcarSelecao(ds, false); };
    Q_Viagem->afterPost = [this](plat::db::DataSet& ds) { aoMarcarSelecao(ds, true); };

    events(CheckUtilizaImpressaoEdoc).onClick = [this](QWidget*) { CheckUtilizaImpressaoEdocClick(); };
    ComboBoxImpressoras->onCloseUp = [this](QWidget*) {
        // The printer is written to the preferences row only while that row is being edited or
        // inserted; a field cannot be assigned in browse state.
        if (Q_UsuarioPreferencias->active() && Q_UsuarioPreferencias->state() != plat::db::DataSetState::Browse)
            Q_UsuarioPreferencias->field(QStringLiteral("IMPRESSORA")).setAsString(ComboBoxImpressoras->currentText());
    };
    for (DbText* t : {DBText4, DBText18}) {
        events(t).onClick = [this](QWidget*) { ppChaveAcesso->popup(QCursor::pos()); };
    }
    CopiarChaveAcesso1->onClick = [this](MenuItem&) {
        QApplication::clipboard()->setText(Q_NFe->active() && !Q_NFe->isEmpty()
                                               ? Q_NFe->field(QStringLiteral("CHAVE_ACESSO")).asString()
                                               : QString());
    };
    events(btnExportaRomaneioExcel).onClick = [this](QWidget*) {
        if (Q_Romaneio->active() && !Q_Romaneio->isEmpty()) U_KALVO::ExportaGridExcel(*DBTVRomaneio);
    };
    events(btnAtualizaStatus).onClick = [this](QWidget*) { btnAtualizaStatusClick(); };
    events(btnContingencia).onClick = [this](QWidget*) { btnContingenciaClick(); };
}

// The dataset is not needed, as the flag already tells which grid was marked: false for the CT-e
// tab, true for the trip tab.
void TF_eDocBase::aoMarcarSelecao(plat::db::DataSet& ds, bool gradeViagem)
{
    (void)ds;
    atualizarBotoesCTe(gradeViagem);
}

// Runs the inherited creation first, then puts the screen's flags in a known state. The DFe tab
// starts hidden.
void TF_eDocBase::FormCreate()
{
    TF_Single_Form5::FormCreate();
    FSemControle = false;
    vParametroDataFaturamento = 0;
    vDataFaturamento.clear();
    V_ExistGuiaRecolhimento = false;
    V_ValidaSigSifApuracaoFechamentoAbate = false;
    PageControl1->setTabVisible(TabSheetDFe, false);
}

// Prepares the screen for the documents opened before it was shown. It hides the alert, loads the
// preferences and the mode, then decides which buttons suit the active tab. An imported entry
// invoice takes a shorter path and leaves early.
void TF_eDocBase::FormShow()
{
    pnlAlerta->setVisible(false);
    pnlAlerta->setEnabled(false);
    carregarPreferenciasUsuario();
    carregarModoManager();
    // The order of the tests matters: IMPORTADA is read only when the query is open and has a row.
    // The first test limits this path to a screen opened by the entry invoice form.
    const bool importado = vIdentificador == u"Ex_F_Nota_Entrada_Novo" && Q_NotasDestinadas->active()
                           && !Q_NotasDestinadas->isEmpty()
                           && Q_NotasDestinadas->field(QStringLiteral("IMPORTADA")).asInteger() == 1;
    // An imported document gets no e-Doc group and none of the mode and button setup below.
    if (importado) {
        GroupBoxEdoc->setVisible(false);
        return;
    }
    TabSheet* ativa = PageControl1->activePage();
    // True only on the NF-e tab, with a current row whose ORIGEM and SITUACAO are both "A". It
    // controls the certificates button alone; the documents button depends just on the tab.
    const bool nfeAutorizadaPropria = ativa == TabSheetNFe && Q_NFe->active() && !Q_NFe->isEmpty()
                                      && Q_NFe->field(QStringLiteral("ORIGEM")).asString() == u"A"
                                      && Q_NFe->field(QStringLiteral("SITUACAO")).asString() == u"A";
    BtnCertificados->setVisible(nfeAutorizadaPropria);
    btnDocumentos->setVisible(ativa == TabSheetNFe || ativa == TabSheetRomaneio || ativa == TabSheetViagem
                              || ativa == TabSheetCTe || ativa == TabSheetNFSe);
    btnTermoCompromisso->setVisible(ativa == TabSheetRomaneio);
    carregarPreferenciasUsuario();
    habilitar(btnImprimeNota, true);
    BtnMonitoramento->setVisible(utilizaSistemaMonitoramento);
    prepararModosAoMostrar();
    // The company comes from the first filled query. With none filled the code is 0; if that
    // company has no sales parameters, the answer is false and the next line turns on the drawing
    // that greys FS-DA.
    vPermiteContigenciaFSDA = permiteContingenciaFSDA(codigoEmpresaPrincipal());
    comboModo->setDesenhoProprio(!vPermiteContigenciaFSDA);
}

void TF_eDocBase::FormClose(CloseAction& action)
{
    RichProgresso->clear();
    action = acaoAoFechar();
}

// ---- helpers ----

TAbaDocumento TF_eDocBase::abaAtiva() const
{
    if (abaMDFeAtiva()) return TAbaDocumento::MDFe;
    if (abaCTeAtiva()) return TAbaDocumento::CTe;
    if (abaNFSeAtiva()) return TAbaDocumento::NFSe;
    return TAbaDocumento::NFe;
}

// The trip tab lists CT-e, so it counts as well, but only while its tab is visible. The CT-e tab
// is accepted without that extra test.
bool TF_eDocBase::abaCTeAtiva() const
{
    TabSheet* a = PageControl1->activePage();
    return a == TabSheetCTe || (a == TabSheetViagem && PageControl1->tabVisible(TabSheetViagem));
}

bool TF_eDocBase::abaNFSeAtiva() const
{
    return PageControl1->activePage() == TabSheetNFSe && PageControl1->tabVisible(TabSheetNFSe);
}

bool TF_eDocBase::abaMDFeAtiva() const
{
    return PageControl1->activePage() == TabSheetMDFe && PageControl1->tabVisible(TabSheetMDFe);
}

// Returns the first open query with rows, in the fixed order of the list and regardless of the
// active tab. If both the shipment and the trip have rows, the shipment wins. Received invoices
// are considered last and only for the entry invoice form. The result may be null.
plat::db::DataSet* TF_eDocBase::datasetPrincipal()
{
    for (plat::db::Query* q : {Q_NFe, Q_Romaneio, Q_OrdemCompra, Q_Cte, Q_Viagem, Q_NFSe, Q_MDFe})
        if (q->active() && !q->isEmpty()) return q;
    if (Q_NotasDestinadas->active() && !Q_NotasDestinadas->isEmpty() && vIdentificador == u"Ex_F_Nota_Entrada_Novo")
        return Q_NotasDestinadas;
    return nullptr;
}

// Gives 0 when no query has rows, so callers must not take the result as an existing company. Each
// query that datasetPrincipal can return needs a CODIGO_EMPRESA field.
int TF_eDocBase::codigoEmpresaPrincipal()
{
    plat::db::DataSet* ds = datasetPrincipal();
    return ds ? ds->field(QStringLiteral("CODIGO_EMPRESA")).asInteger() : 0;
}

// Applies one state to the whole group; with extras, five of those buttons are then turned on
// again. habilitarBotoes(false, true) thus blocks sending, cancelling and printing but keeps
// notes, documents, term and receipts requested. Unavailable buttons stay disabled either way,
// because habilitar filters them.
void TF_eDocBase::habilitarBotoes(bool on, bool extras)
{
    for (QWidget* b : {static_cast<QWidget*>(btnEnvia), static_cast<QWidget*>(btnResolve), static_cast<QWidget*>(btnCancela),
                       static_cast<QWidget*>(btnImprime), static_cast<QWidget*>(btnPreview), static_cast<QWidget*>(btnReenvia),
                       static_cast<QWidget*>(btnExporta), static_cast<QWidget*>(btnInutiliza), static_cast<QWidget*>(btnEncerra),
                       static_cast<QWidget*>(btnAtualizaStatus), static_cast<QWidget*>(btnObservacoesRomaneio),
                       static_cast<QWidget*>(btnDocumentos), static_cast<QWidget*>(btnTermoCompromisso),
                       static_cast<QWidget*>(btnObservacoesOrdemCompra), static_cast<QWidget*>(btnComprovante)})
        habilitar(b, on);
    if (extras)
        for (QWidget* b : {static_cast<QWidget*>(btnObservacoesRomaneio), static_cast<QWidget*>(btnDocumentos),
                           static_cast<QWidget*>(btnTermoCompromisso), static_cast<QWidget*>(btnObservacoesOrdemCompra),
                           static_cast<QWidget*>(btnComprovante)})
            habilitar(b, true);
}

// Answers what was last asked through habilitar, which can differ from what the widget shows when
// the button is unavailable. A button never passed to habilitar has no such property, and its real
// state is returned.
bool TF_eDocBase::habilitacaoPedida(const QWidget* botao)
{
    const QVariant v = botao->property("kalvo_habilitado");
    return v.isValid() ? v.toBool() : botao->isEnabled();
}

// Swaps the progress and e-Doc groups for the failure message, or back. The text is set even when
// hiding, so calling it with an empty text also clears the old message.
void TF_eDocBase::exibirFalhaComunicacao(bool visivel, const QString& texto)
{
    QFont fonte = MemoMensagemFalhaComunicacao->font();
    // Long messages need small type to fit: 100 characters or more are shown at 8 points,
    // left-aligned. Up to 99 characters are shown bold at 12 points, centred, with two line breaks
    // in front to move the text down.
    if (texto.size() > 99) {
        fonte.setPointSize(8);
        fonte.setBold(false);
        MemoMensagemFalhaComunicacao->setPlainText(texto);
        MemoMensagemFalhaComunicacao->document()->setDefaultTextOption(QTextOption(Qt::AlignLeft));
    } else {
        fonte.setPointSize(12);
        fonte.setBold(true);
        MemoMensagemFalhaComunicacao->setPlainText(QStringLiteral("\n\n") + texto);
        MemoMensagemFalhaComunicacao->document()->setDefaultTextOption(QTextOption(Qt::AlignHCenter));
    }
    MemoMensagemFalhaComunicacao->setFont(fonte);
    pnlStatusComunicacaoManager->setVisible(visivel);
    // During a failure this is habilitarBotoes(false, true): the general group is switched off and
    // the five extras stay on. When the failure ends it is (true, false), which turns the whole
    // group on.
    habilitarBotoes(!visivel, visivel);
    GroupBoxProgresso->setVisible(!visivel);
    GroupBoxEdoc->setVisible(!visivel);
}

void TF_eDocBase::carregarMotivosContingencia(const QString& motivos)
{
    ComboBoxMotivoContingencia->clear();
    ComboBoxMotivoContingencia->addItems(partes(motivos));
    // Filling an empty combo selects its first entry, so the selection is removed afterwards; the
    // user has to pick a reason.
    ComboBoxMotivoContingencia->setCurrentIndex(-1);
}

// Fills the printers and selects the saved one. For "A;B;C" with B saved the index is 1; a saved
// name that is no longer listed falls back to 0, and an empty list gives -1. The comparison is
// exact, including case, and the last of two equal names wins.
void TF_eDocBase::carregarImpressorasEdoc(const QString& lista, const QString& salva)
{
    ComboBoxImpressoras->clear();
    const QStringList nomes = partes(lista);
    ComboBoxImpressoras->addItems(nomes);
    int escolhido = nomes.isEmpty() ? -1 : 0;
    for (int i = 0; i < nomes.size(); ++i)
        if (nomes[i] == salva) escolhido = i;
    ComboBoxImpressoras->setCurrentIndex(escolhido);
}

// Returns a name only when the check box is on and the position is above 0. The first entry and no
// selection both give an empty text, so the fallback to index 0 in carregarImpressorasEdoc names
// no printer.
QString TF_eDocBase::impressoraEdocSelecionada() const
{
    if (CheckUtilizaImpressaoEdoc->isChecked() && ComboBoxImpressoras->currentIndex() > 0)
        return ComboBoxImpressoras->currentText();
    return {};
}

// The colour is given with blue in the high byte and red in the low one, so 0x0000FF is red. Focus
// moves to the log only when it can take it, as it is hidden while a communication failure is
// shown.
void TF_eDocBase::escreverLog(const QString& texto, unsigned corBgr)
{
    RichProgresso->addLine(texto, colorFromBgr(corBgr));
    if (RichProgresso->isVisible() && RichProgresso->isEnabled()) RichProgresso->setFocus();
}

// Closes first so that the select runs again with the current parameter values. The previous rows
// are gone afterwards, and the caller must look up its row again if it needs it.
void TF_eDocBase::reabrir(plat::db::Query& q)
{
    q.close();
    q.open();
}

// Reads one column of the company's e-document parameters. A bind parameter cannot stand for a
// column name, so the name is placed in the SQL text, while the company is bound. A company
// without a row gives an empty text.
QString TF_eDocBase::parametroEDoc(const char* coluna, int codigoEmpresa)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT %1 FROM KALVO_NFE.PARAMETROS WHERE CODIGO_EMPRESA = :codigo_empresa")
                      .arg(QLatin1String(coluna))});
    q.param(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresa);
    q.open();
    return q.isEmpty() ? QString() : q.field(0).asString();
}

// A null in the column and a missing row lead to opposite answers: NVL turns the null into 1,
// which allows the mode, while no row at all means it is not allowed.
bool TF_eDocBase::permiteContingenciaFSDA(int codigoEmpresa)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT NVL(PERMITE_CONTIGENCIA_FSDA, 1) FROM KALVO_VEN.PARAMETROS"),
                  QStringLiteral(" WHERE CODIGO_EMPRESA = :codigo_empresa")});
    q.param(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresa);
    q.open();
    // A company without sales parameters does not allow it.
    return !q.isEmpty() && q.field(0).asInteger() == 1;
}

// ---- mode combo ----

void TF_eDocBase::marcarModoDesabilitado(int posicao, bool marcar)
{
    // Leaves at once when the company permits FS-DA, when marcar is false or when the position is
    // outside the list. A call with false does not remove a mark; reloading the list does, since
    // flag and text belong to the items.
    if (vPermiteContigenciaFSDA || !marcar || posicao < 0 || posicao >= comboModo->count()) return;
    // Without this test a second call would append the suffix to the caption again.
    if (modoDesabilitado(posicao)) return;
    comboModo->setItemData(posicao, 1, Qt::UserRole + 1);
    comboModo->setItemText(posicao, comboModo->itemText(posicao) + QStringLiteral(" (Desabilitado)"));
    // A negative tag says that no accepted mode is on record. comboModoChange then goes back to
    // position 0 instead of returning to the disabled one.
    if (comboModo->currentIndex() == posicao) comboModo->tag = -1;
}

// Reads the flag stored with the item, not its caption. A position without the flag, or outside
// the list, yields 0 and counts as enabled.
bool TF_eDocBase::modoDesabilitado(int posicao) const
{
    return comboModo->itemData(posicao, Qt::UserRole + 1).toInt() == 1;
}

// Accepts or reverts a change of mode. The tag is the last accepted position: with tag 2 and a
// disabled position 1 chosen, the combo returns to 2 and the tag is untouched. An allowed choice
// becomes the new tag.
void TF_eDocBase::comboModoChange(int escolhido)
{
    if (!vPermiteContigenciaFSDA && modoDesabilitado(escolhido)) {
        // Keeps the correction of the index from raising the combo's own change signals, which
        // would look like a new change.
        const QSignalBlocker bloqueio(comboModo);
        comboModo->setCurrentIndex(comboModo->tag < 0 ? 0 : comboModo->tag);
        return;
    }
    comboModo->tag = escolhido;
}

// Handles a choice made in the open list. The refusal of position 1 comes first and is explained
// to the user; an accepted choice passes through comboModoChange and is then confirmed.
// alterarModoSelecionado runs only when the answer is yes.
void TF_eDocBase::comboModoCloseUp(int escolhido)
{
    if (!vPermiteContigenciaFSDA && escolhido == 1) {
        {
            // The inner block ends the blocking before the message is shown, so the combo's
            // signals work again while the dialog is open and after the abort.
            const QSignalBlocker bloqueio(comboModo);
            comboModo->setCurrentIndex(0);
        }
        // The tag follows the index back to 0, so a later revert in comboModoChange does not
        // return to an older mode.
        comboModo->tag = 0;
        messageDlg(u("O Modo \"FS-DA\" está desabilitado nos Parâmetros Comerciais."), MsgType::Warning);
        plat::abortSilently();
    }
    comboModoChange(escolhido);
    if (messageDlg(u("Deseja realmente mudar o Modo de Transmissão?"), MsgType::Confirmation, Btn::YesNo) == Result::Yes)
        alterarModoSelecionado();
}

// Clearing also drops the flag and the suffix of the former items, so the mark is set anew each
// time. It comes last because marcarModoDesabilitado checks the position against the number of
// items and compares it with the current index.
void TF_eDocBase::carregarModosNFe()
{
    comboModo->clear();
    comboModo->addItems({QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SVC-AN"), QStringLiteral("EPEC")});
    comboModo->setCurrentIndex(0);
    comboModo->tag = 0;
    marcarModoDesabilitado(1, true);
}

// Positions 0 and 1 mean the same as for NF-e, but 2 and 3 are SVC-RS and SVC-SP here instead of
// SVC-AN and EPEC. A position must be interpreted together with the kind of document.
void TF_eDocBase::carregarModosCTe()
{
    comboModo->clear();
    comboModo->addItems({QStringLiteral("Normal"), QStringLiteral("FS-DA"), QStringLiteral("SVC-RS"), QStringLiteral("SVC-SP")});
    comboModo->setCurrentIndex(0);
    comboModo->tag = 0;
    marcarModoDesabilitado(1, true);
}

// Has just two positions, and position 1 is the general contingency, not FS-DA; it is not marked
// as disabled.
void TF_eDocBase::carregarModosMDFe()
{
    comboModo->clear();
    comboModo->addItems({QStringLiteral("Normal"), u("Contingência")});
    comboModo->setCurrentIndex(0);
    comboModo->tag = 0;
}

// Service invoices have a single mode, so index and tag can only be 0.
void TF_eDocBase::carregarModosNFSe()
{
    comboModo->clear();
    comboModo->addItem(QStringLiteral("Normal"));
    comboModo->setCurrentIndex(0);
    comboModo->tag = 0;
}

// ---- ITelaEDoc ----

plat::db::DataSet* TF_eDocBase::NFeSelecionada() { return Q_NFeSelecionada; }
// Hands out the screen's own query, which the screen keeps owning; callers must not delete it and
// should test whether it is open.
plat::db::DataSet* TF_eDocBase::ParametrosVendas() { return Q_ParametrosVendas; }
bool TF_eDocBase::abaRomaneioVisivel() const { return PageControl1->tabVisible(TabSheetRomaneio); }

// Stores the answers of the cancellation dialog for the later database call. Whole numbers below 1
// in the reception and order fields are treated as not given by cancelarNFeNoBanco.
void TF_eDocBase::dadosCancelamento(const QString& justificativa, const QString& motivo, int reimprime,
                                    int id_recepcao_produto, int sequencial_pedido_destino, bool cancelamento_nota)
{
    respostaCancelamento.justificativa = justificativa;
    respostaCancelamento.motivo = motivo;
    respostaCancelamento.reimprime = reimprime;
    respostaCancelamento.id_recepcao_produto = id_recepcao_produto;
    respostaCancelamento.sequencial_pedido_destino = sequencial_pedido_destino;
    respostaCancelamento.cancelamento_nota = cancelamento_nota;
}

void TF_eDocBase::resolverNFeFacade(plat::db::DataSet& Q_Notas)
{
    (void)Q_Notas;
    RichProgresso->clear();
    if (!modoNormal()) {
        messageDlg(u("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), MsgType::Warning);
        return;
    }
    // The resolve of each document comes with the NF-e transmission of this screen.
    escreverLog(u("Resolve: ") + u(kIndisponivel), 0x0000FF);
}


// Cancels one NF-e through the database package. The justification and the date come from the
// arguments, whereas reprint, reason, reception and order come from respostaCancelamento. The
// method neither commits nor rolls back by itself.
void TF_eDocBase::cancelarNFeNoBanco(double id_nota, const plat::DateTime& data_cancelamento,
                                     const QString& justificativa, bool variosComLeitor)
{
    const C_eDoc::TRespostaCancelamento& d = C_eDoc::respostaCancelamento;
    plat::db::DataSet& sel = *Q_NFeSelecionada;
    // A successful locate also moves the cursor of the selected invoices to this one, which regra
    // relies on when it reads the row. If the query is closed or the invoice is not in it, the
    // row's values count as 0.
    const bool naLinha = sel.active() && sel.locate(QStringLiteral("ID_NOTA_FISCAL"), plat::Variant(id_nota));
    // Chooses between the dialog's value and the row's. With 7 in the dialog and 9 in the row,
    // variosComLeitor sends 9 and otherwise 7, since one dialog answer cannot fit several
    // invoices. If both are below 1, the result is null.
    auto regra = [&](int doDialogo, const char* coluna) -> plat::Variant {
        const plat::db::Field* f = naLinha ? sel.findField(QString::fromLatin1(coluna)) : nullptr;
        const int daLinha = f && !f->isNull() ? f->asInteger() : 0;
        if (doDialogo < 1 && daLinha < 1) return plat::Variant::null();
        return plat::Variant(variosComLeitor ? daLinha : doDialogo);
    };
    plat::db::Query q;
    // Setting the user and cancelling go in one anonymous block, so both run in the same session
    // and the user is set before the invoice is touched.
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  KALVO.PKG_KALVO.SET_USUARIO(USER);"),
                  QStringLiteral("  kalvo_nfe.pkg_nota_fiscal.cancelar_nfe(:id_nota_fiscal, :reimprime_nota, :justificativa,"),
                  QStringLiteral("    :data_cancelamento, :motivo_cancelamento, :id_recepcao_fisica, :sequencia_pedido_destino);"),
                  QStringLiteral("end;")});
    q.param(QStringLiteral("id_nota_fiscal")).setAsFloat(id_nota);
    q.param(QStringLiteral("reimprime_nota")).setAsInteger(d.reimprime);
    q.param(QStringLiteral("justificativa")).setAsString(justificativa);
    q.param(QStringLiteral("data_cancelamento")).setAsDateTime(data_cancelamento);
    q.param(QStringLiteral("motivo_cancelamento")).setAsString(d.motivo);
    for (auto [nome, valor] : {std::pair{"id_recepcao_fisica", regra(d.id_recepcao_produto, "ID_RECEPCAO_PRODUTO")},
                               std::pair{"sequencia_pedido_destino", regra(d.sequencial_pedido_destino, "SEQUENCIAL_PEDIDO_DESTINO")}}) {
        plat::db::Param& p = q.param(QString::fromLatin1(nome));
        // A null is bound as an empty text, which Oracle treats as null; binding 0 would pass a
        // real number to the procedure instead.
        if (valor.isNull()) p.setAsString(QString());
        else p.setAsInteger(valor.toInt());
    }
    try {
        q.execSql();
    } catch (const std::exception& e) {
        // Replaces the database error with its translated text. The new exception is a plain
        // runtime_error, so callers can rely on the message but no longer on the original type.
        throw std::runtime_error(U_KALVO::TraduzMensagemErro(plat::ui::errorText(e)).toStdString());
    }
}

} // namespace C_eDoc
