// The tax and freight tabs of the invoice detail: datasets, grids, buttons and the rules applied
// when their rows are posted.
#include "invoices/U_NotasEntradaDetalhe_Impostos.h"

#include <QHBoxLayout>
#include <QVBoxLayout>
#include "frame/C_EntryGrid.h"
#include "frame/U_KALVO.h"
#include "platform/core/Variant.h"
#include "invoices/U_NotasEntradaDetalheOutraTributacao.h"
#include "invoices/U_NotasEntradaDetalheTributacao.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_NotasEntradaDetalhe {

using plat::Variant;
using plat::db::Query;
using namespace plat::ui;
using U_NotasEntradaDetalheOutraTributacao::F_NotasEntradaDetalheOutraTributacao;
using U_NotasEntradaDetalheTributacao::F_NotasEntradaDetalheTributacao;

namespace {

// Creates a query owned by the parent and findable under the given name, with its SQL loaded but
// not opened. The parameters are still unset here; the Reabre methods fill them before each open.
Query* novaQuery(QObject* parent, const char* nome, const QStringList& sql)
{
    auto* q = new Query(parent);
    q->setObjectName(QString::fromLatin1(nome));
    q->sql.assign(sql);
    // The three datasets all come through here, so they share one update mode. The statements that
    // write their rows come from the UpdateSql that novoUpdate attaches.
    q->cachedUpdates = true;
    return q;
}

// The update object becomes a child of the query's own parent, not of the query, so both sit side
// by side under the detail form. The query must therefore already have its parent when this is
// called.
plat::db::UpdateSql* novoUpdate(Query* q, const char* nome)
{
    auto* u = new plat::db::UpdateSql(q->parent());
    u->setObjectName(QString::fromLatin1(nome));
    q->setUpdateObject(u);
    return u;
}

plat::db::DataSource* novaFonte(QObject* parent, const char* nome, plat::db::DataSet* ds)
{
    auto* s = new plat::db::DataSource(parent);
    s->setObjectName(QString::fromLatin1(nome));
    s->setDataSet(ds);
    return s;
}

// Fields the query does not have are skipped, so a list may name a column that a given SELECT
// lacks. Only the display format is set; the stored value keeps its full precision.
void formata(Query& q, std::initializer_list<const char*> campos, const char* formato)
{
    for (const char* c : campos)
        if (plat::db::Field* f = q.findField(QString::fromLatin1(c))) f->displayFormat = QString::fromLatin1(formato);
}

struct Coluna {
    const char* caption;
    const char* campo;
    int largura;
};

template <size_t N>
void colunas(grid::DataGrid& g, const Coluna (&cs)[N])
{
    for (const Coluna& c : cs) {
        grid::Column k;
        k.caption = QString::fromUtf8(c.caption);
        k.fieldName = QString::fromUtf8(c.campo);
        k.width = c.largura;
        k.readOnly = true;
        g.addColumn(k);
    }
}

// Builds a grid that only shows rows: editing, inserting and deleting in place are all off.
// Changes go through the dialogs opened by the buttons, so the checks and dialogs tied to those
// buttons are not bypassed by typing in a cell.
grid::DataGrid* novaGrade(QWidget* parent, const char* nome, plat::db::DataSource* fonte)
{
    auto* g = new grid::DataGrid(parent);
    g->setObjectName(QString::fromLatin1(nome));
    g->setDataSource(fonte);
    g->setReadOnly(true);
    g->allowInsert = false;
    g->allowDelete = false;
    g->setGroupByBoxVisible(false);
    return g;
}

// The button gets its parent explicitly because the row layout it joins is still loose at that
// moment; it is nested into the group's or page's layout only afterwards.
ToolButton* novoBotao(QWidget* parent, QLayout* layout, const char* nome, const QString& caption)
{
    auto* b = new ToolButton(caption, parent);
    b->setObjectName(QString::fromLatin1(nome));
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    b->setMinimumWidth(80);
    layout->addWidget(b);
    return b;
}

// An item of a grid's own menu: its key acts only while the focus is inside the grid.
MenuItem* itemDaGrade(PopupMenu* menu, QWidget* grade, const char* nome, const QString& caption, const char* tecla)
{
    MenuItem* m = menu->addItem(QString::fromLatin1(nome), caption, QString::fromLatin1(tecla));
    // With the shortcut context set below, an action also attached to the window would react
    // anywhere in that window. Two menus use Enter, so leaving them there would make the key
    // ambiguous between DBGrid4 and DBGrid5. Attached to its grid alone, each Enter belongs to one
    // grid.
    if (QWidget* janela = grade->window()) janela->removeAction(m);
    m->setShortcutContext(Qt::WidgetWithChildrenShortcut);
    grade->addAction(m);
    return m;
}

// A closed query counts as empty. The order of the test matters: isEmpty() is asked only of a
// query that is active.
bool vazio(const Query& q) { return !q.active() || q.isEmpty(); }

// The page's column layout: the one it has, or a new one.
QBoxLayout* colunaDe(QWidget& pagina)
{
    if (auto* l = qobject_cast<QBoxLayout*>(pagina.layout())) return l;
    auto* l = new QVBoxLayout(&pagina);
    l->setContentsMargins(4, 4, 4, 4);
    return l;
}

} // namespace

// ---- SQL ----

QStringList SqlGridTributacao()
{
    // FRETE decides whether type 11 belongs to this grid: with 0 it is listed here, with 1 it is
    // left to SqlOutraTributacao, and another value gives no rows. CONFIG_KALVO is joined without
    // a condition, so each tax row appears once per configuration row; the query counts on that
    // table having a single one. A type outside the DECODE list would get a null TIPO_IMPOSTO.
    return {
        QStringLiteral("SELECT /*PRG #6774*/ T.*,"),
        QStringLiteral("       DECODE(T.CODIGO_TIPO_IMPOSTO, 1, DECODE(C.CODIGO_PAIS_EMPRESA, 5860, 'IVA', 'ICMS'), 2, 'IPI', 3, 'PIS', 4, 'COFINS', 11, 'ISS') TIPO_IMPOSTO"),
        QStringLiteral("  FROM KALVO_MAT.V_TRIBUTACAO_ENTRADA T, KALVO.CONFIG_KALVO C"),
        QStringLiteral(" WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("   AND ((:FRETE = 0 AND T.CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4, 11))"),
        QStringLiteral("     OR (:FRETE = 1 AND T.CODIGO_TIPO_IMPOSTO IN (1, 2, 3, 4)))"),
        QStringLiteral("   AND T.CODIGO_TIPO_TRIBUTACAO BETWEEN 1 AND 5"),
        QStringLiteral(" ORDER BY T.CODIGO_TIPO_TRIBUTACAO"),
    };
}

// For country 55 this is the complement of the main grid. Type 11 shows how: with FRETE = 0 no
// branch accepts it, while with FRETE = 1 the last branch does, just when SqlGridTributacao drops
// it. For another country the middle branch lets every type through, so types 1 to 4 can appear
// here as well. Only rows with CODIGO_TIPO_TRIBUTACAO = 1 are read, and the inner join drops a
// type that TIPO_IMPOSTO does not know.
QStringList SqlOutraTributacao()
{
    return {
        QStringLiteral("SELECT /*PRG #6774*/ T.*, TI.DESCRICAO NOME_IMPOSTO, TI.RETENCAO_FONTE, TI.TIPO_ALIQUOTA_IMP_RETENCAO"),
        QStringLiteral("  FROM KALVO_MAT.V_TRIBUTACAO_ENTRADA T"),
        QStringLiteral(" INNER JOIN KALVO_FIS.TIPO_IMPOSTO TI ON TI.CODIGO_TIPO_IMPOSTO = T.CODIGO_TIPO_IMPOSTO"),
        QStringLiteral(" WHERE T.SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("   AND T.CODIGO_TIPO_TRIBUTACAO = 1"),
        QStringLiteral("   AND ((:CODIGO_PAIS = 55 AND T.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4, 11))"),
        QStringLiteral("     OR :CODIGO_PAIS <> 55"),
        QStringLiteral("     OR (:FRETE = 1 AND T.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4)))"),
        QStringLiteral(" ORDER BY T.SEQUENCIAL_TRIBUTACAO_ENTRADA"),
    };
}

// An invoice can play two roles here. The parameter is the freight invoice, while NE is the
// invoice whose freight it carries, so number, date and total describe the carried one. The left
// join keeps an invoice in the list even when its supplier is not found.
QStringList SqlFreteNota()
{
    return {
        QStringLiteral("SELECT /*PRG# 6774*/ FN.SEQUENCIAL_FRETE_NOTA_ENTRADA, FN.SEQUENCIAL_NOTA_FRETE, FN.SEQUENCIAL_NOTA_ENTRADA,"),
        QStringLiteral("       NE.NOTA_ENTRADA, NE.SERIE, NE.ESPECIE, NE.DATA_ENTRADA, NE.VALOR_TOTAL,"),
        QStringLiteral("       F.RAZAO_SOCIAL, F.CODIGO_FORNECEDOR"),
        QStringLiteral("  FROM KALVO_MAT.FRETE_NOTA_ENTRADA FN"),
        QStringLiteral(" INNER JOIN KALVO_MAT.NOTA_ENTRADA NE ON NE.SEQUENCIAL_NOTA_ENTRADA = FN.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.FORNECEDOR F ON F.CODIGO_FORNECEDOR = NE.CODIGO_FORNECEDOR"),
        QStringLiteral(" WHERE FN.SEQUENCIAL_NOTA_FRETE = :SEQUENCIAL_NOTA_FRETE"),
        QStringLiteral(" ORDER BY NE.DATA_ENTRADA, NE.NOTA_ENTRADA"),
    };
}

// ---- The component ----

AbaImpostos::AbaImpostos(Form& detalhe, QWidget& abaImpostos, QWidget& abaFrete) : detalhe_(detalhe)
{
    // The datasets must come first, because criaControles hands their data sources to the grids.
    // Neither step opens a query: the afterOpen handlers touch buttons that exist only once both
    // steps are done.
    criaDatasets();
    criaControles(abaImpostos, abaFrete);
}

// Only the two dialogs are deleted by hand; the datasets and controls belong to the form and its
// pages, which release them. Deleting a null pointer does nothing, so a dialog that was never
// created needs no test.
AbaImpostos::~AbaImpostos()
{
    delete F_NotasEntradaDetalheTributacao;
    delete F_NotasEntradaDetalheOutraTributacao;
}

// Builds three sets of query, update statements and data source, one for each grid, and then
// connects the dataset events to the rules further down. Everything is parented to the detail
// form, where other forms can find it by name.
void AbaImpostos::criaDatasets()
{
    Q_Grid_Tributacao = novaQuery(&detalhe_, "Q_Grid_Tributacao", SqlGridTributacao());
    Upd_Grid_Tributacao = novoUpdate(Q_Grid_Tributacao, "Upd_Grid_Tributacao");
    // Only the observations are stored: there is neither an insert nor a delete statement.
    Upd_Grid_Tributacao->modifySql.assign({
        QStringLiteral("update  /*PRG# 6774*/ KALVO_MAT.TRIBUTACAO_ENTRADA"),
        QStringLiteral("   set OBSERVACOES = :OBSERVACOES"),
        QStringLiteral(" where SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA"),
    });
    ds_grid_tributacao = novaFonte(&detalhe_, "ds_grid_tributacao", Q_Grid_Tributacao);

    Q_Outra_Tributacao = novaQuery(&detalhe_, "Q_Outra_Tributacao", SqlOutraTributacao());
    Upd_Outra_Tributacao = novoUpdate(Q_Outra_Tributacao, "Upd_Outra_Tributacao");
    // The key is matched by its OLD_ parameter and is absent from the SET list, so an edit cannot
    // renumber a row. Blank amounts are stored as 0. CODIGO_RETENCAO is not written at all: only
    // ID_TIPO_RETENCAO_IRRF is, which is why antesDeGravarOutraTributacao has to turn the code
    // into its id first.
    Upd_Outra_Tributacao->modifySql.assign({
        QStringLiteral("UPDATE /*PRG #6774*/ KALVO_MAT.TRIBUTACAO_ENTRADA SET"),
        QStringLiteral("  SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA,"),
        QStringLiteral("  CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO,"),
        QStringLiteral("  BASE_CALCULO = NVL(:BASE_CALCULO, 0),"),
        QStringLiteral("  ALIQUOTA = NVL(:ALIQUOTA, 0),"),
        QStringLiteral("  IMPOSTO_CREDITADO = NVL(:IMPOSTO_CREDITADO, 0),"),
        QStringLiteral("  DESTACADO = :DESTACADO,"),
        QStringLiteral("  CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO,"),
        QStringLiteral("  ID_TIPO_RETENCAO_IRRF = :ID_TIPO_RETENCAO_IRRF"),
        QStringLiteral(" WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA"),
    });
    // CODIGO_TIPO_TRIBUTACAO is the constant 1 rather than a parameter. SqlOutraTributacao reads
    // only rows with that value, so a row stored with another one would vanish from the grid at
    // the next reopen.
    Upd_Outra_Tributacao->insertSql.assign({
        QStringLiteral("INSERT /*PRG #6774*/ INTO KALVO_MAT.TRIBUTACAO_ENTRADA"),
        QStringLiteral("  (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO,"),
        QStringLiteral("   BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, DESTACADO, CODIGO_NATUREZA_OPERACAO, ID_TIPO_RETENCAO_IRRF)"),
        QStringLiteral("VALUES"),
        QStringLiteral("  (:SEQUENCIAL_TRIBUTACAO_ENTRADA, :SEQUENCIAL_NOTA_ENTRADA, :CODIGO_TIPO_IMPOSTO, 1,"),
        QStringLiteral("   NVL(:BASE_CALCULO, 0), NVL(:ALIQUOTA, 0), NVL(:IMPOSTO_CREDITADO, 0), :DESTACADO,"),
        QStringLiteral("   :CODIGO_NATUREZA_OPERACAO, :ID_TIPO_RETENCAO_IRRF)"),
    });
    Upd_Outra_Tributacao->deleteSql.assign({
        QStringLiteral("DELETE /*PRG #6774*/ FROM KALVO_MAT.TRIBUTACAO_ENTRADA"),
        QStringLiteral(" WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = :OLD_SEQUENCIAL_TRIBUTACAO_ENTRADA"),
    });
    DS_Outra_Tributacao = novaFonte(&detalhe_, "DS_Outra_Tributacao", Q_Outra_Tributacao);

    Q_Frete_Nota = novaQuery(&detalhe_, "Q_Frete_Nota", SqlFreteNota());
    // The number, supplier and total in this dataset come from joined tables. The statements below
    // write only the link row: its own key and the keys of the two invoices it connects.
    Upd_Frete_Nota = novoUpdate(Q_Frete_Nota, "Upd_Frete_Nota");
    Upd_Frete_Nota->modifySql.assign({
        QStringLiteral("UPDATE /*PRG# 6774*/ KALVO_MAT.FRETE_NOTA_ENTRADA SET"),
        QStringLiteral("  SEQUENCIAL_NOTA_FRETE = :SEQUENCIAL_NOTA_FRETE,"),
        QStringLiteral("  SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral(" WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = :OLD_SEQUENCIAL_FRETE_NOTA_ENTRADA"),
    });
    Upd_Frete_Nota->insertSql.assign({
        QStringLiteral("INSERT /*PRG# 6774*/ INTO KALVO_MAT.FRETE_NOTA_ENTRADA"),
        QStringLiteral("  (SEQUENCIAL_FRETE_NOTA_ENTRADA, SEQUENCIAL_NOTA_FRETE, SEQUENCIAL_NOTA_ENTRADA)"),
        QStringLiteral("VALUES (:SEQUENCIAL_FRETE_NOTA_ENTRADA, :SEQUENCIAL_NOTA_FRETE, :SEQUENCIAL_NOTA_ENTRADA)"),
    });
    Upd_Frete_Nota->deleteSql.assign({
        QStringLiteral("DELETE /*PRG# 6774*/ FROM KALVO_MAT.FRETE_NOTA_ENTRADA"),
        QStringLiteral(" WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = :OLD_SEQUENCIAL_FRETE_NOTA_ENTRADA"),
    });
    DS_Frete_Nota = novaFonte(&detalhe_, "DS_Frete_Nota", Q_Frete_Nota);

    // The handlers capture this, while the queries belong to the detail form. The component must
    // therefore stay alive for as long as any of these queries can be opened, inserted into or
    // posted.
    Q_Grid_Tributacao->afterOpen = [this](plat::db::DataSet&) { aposAbrirTributacao(); };
    Q_Grid_Tributacao->onNewRecord = [this](plat::db::DataSet&) { novaTributacao(); };
    Q_Grid_Tributacao->beforePost = [this](plat::db::DataSet&) { antesDeGravarTributacao(); };
    Q_Outra_Tributacao->afterOpen = [this](plat::db::DataSet&) { aposAbrirOutraTributacao(); };
    Q_Outra_Tributacao->onNewRecord = [this](plat::db::DataSet&) { novaOutraTributacao(); };
    Q_Outra_Tributacao->beforePost = [this](plat::db::DataSet&) { antesDeGravarOutraTributacao(); };
    Q_Frete_Nota->afterOpen = [this](plat::db::DataSet&) { aposAbrirFrete(); };
}

// Fills the two pages from top to bottom, then adds the menus, and connects the handlers last,
// when every control they refer to exists.
void AbaImpostos::criaControles(QWidget& abaImpostos, QWidget& abaFrete)
{
    QBoxLayout* pagina = colunaDe(abaImpostos);

    GrpTributacao = new GroupBox(QStringLiteral("ICMS/IPI/PIS/COFINS/ISS"), &abaImpostos);
    GrpTributacao->setObjectName(QStringLiteral("GrpTributacao"));
    auto* lt = new QVBoxLayout(GrpTributacao);
    auto* bt = new QHBoxLayout;
    b_update_tributacao = novoBotao(GrpTributacao, bt, "b_update_tributacao", QStringLiteral("M&odifica"));
    bt->addStretch(1);
    lt->addLayout(bt);
    DBGrid4 = novaGrade(GrpTributacao, "DBGrid4", ds_grid_tributacao);
    static const C_EntryGrid::ColunaGrade colunasTributacao[] = {
        {.caption = "Tipo Imposto", .campo = "TIPO_IMPOSTO", .largura = 80},
        {.caption = "Natureza", .campo = "CODIGO_NATUREZA_OPERACAO", .largura = 60},
        {.caption = "Descrição", .campo = "DESCRICAO_NATUREZA_OPERACAO", .largura = 220},
        {.caption = "Tipo", .campo = "TRIBUTACAO", .largura = 90},
        {.caption = "Base Cálculo", .campo = "BASE_CALCULO", .largura = 100},
        {.caption = "Aliquota", .campo = "ALIQUOTA", .largura = 70},
        {.caption = "Valor Imposto", .campo = "IMPOSTO_CREDITADO", .largura = 100},
        {.caption = "Observações", .campo = "OBSERVACOES", .largura = 200}};
    C_EntryGrid::DeclaraColunas(*DBGrid4, colunasTributacao);
    lt->addWidget(DBGrid4, 1);
    pagina->addWidget(GrpTributacao);

    GrpOutrosImpostos = new GroupBox(QStringLiteral("Outros Impostos"), &abaImpostos);
    GrpOutrosImpostos->setObjectName(QStringLiteral("GrpOutrosImpostos"));
    auto* lo = new QVBoxLayout(GrpOutrosImpostos);
    auto* bo = new QHBoxLayout;
    b_adiciona_outros_impostos = novoBotao(GrpOutrosImpostos, bo, "b_adiciona_outros_impostos", QStringLiteral("A&diciona"));
    b_modifica_outros_impostos = novoBotao(GrpOutrosImpostos, bo, "b_modifica_outros_impostos", QStringLiteral("Modifica"));
    b_del_tributacao = novoBotao(GrpOutrosImpostos, bo, "b_del_tributacao", QStringLiteral("Exclui"));
    bo->addStretch(1);
    lo->addLayout(bo);
    DBGrid5 = novaGrade(GrpOutrosImpostos, "DBGrid5", DS_Outra_Tributacao);
    static const C_EntryGrid::ColunaGrade colunasOutras[] = {
        {.caption = "Imposto", .campo = "NOME_IMPOSTO", .largura = 220},
        {.caption = "Natureza", .campo = "CODIGO_NATUREZA_OPERACAO", .largura = 70},
        {.caption = "Base Cálculo", .campo = "BASE_CALCULO", .largura = 100},
        {.caption = "Alíquota", .campo = "ALIQUOTA", .largura = 70},
        {.caption = "Valor", .campo = "IMPOSTO_CREDITADO", .largura = 100}};
    C_EntryGrid::DeclaraColunas(*DBGrid5, colunasOutras);
    lo->addWidget(DBGrid5, 1);
    // The stretch of 1 gives this group the height left on the page, while GrpTributacao was added
    // without one. That is what lets MostraGrupos fix the height of the first group and have the
    // second take up the rest.
    pagina->addWidget(GrpOutrosImpostos, 1);

    // The freight page has no group box, so its button row and grid go straight into the page's
    // layout.
    QBoxLayout* frete = colunaDe(abaFrete);
    auto* bf = new QHBoxLayout;
    b_modifica_frete = novoBotao(&abaFrete, bf, "b_modifica_frete", QStringLiteral("Modifica"));
    bf->addStretch(1);
    frete->addLayout(bf);
    DBGrid6 = novaGrade(&abaFrete, "DBGrid6", DS_Frete_Nota);
    static const C_EntryGrid::ColunaGrade colunasFrete[] = {
        {.caption = "Esp.", .campo = "ESPECIE", .largura = 50},
        {.caption = "Nota Entrada", .campo = "NOTA_ENTRADA", .largura = 90},
        {.caption = "Sér.", .campo = "SERIE", .largura = 40},
        {.caption = "Fornecedor", .campo = "CODIGO_FORNECEDOR", .largura = 80},
        {.caption = "Razão Social", .campo = "RAZAO_SOCIAL", .largura = 260},
        {.caption = "Valor", .campo = "VALOR_TOTAL", .largura = 100}};
    C_EntryGrid::DeclaraColunas(*DBGrid6, colunasFrete);
    frete->addWidget(DBGrid6, 1);

    // Only the two tax grids get a menu, and only they get a double click below. The freight grid
    // relies on its button.
    PopupTributacao = new PopupMenu(QStringLiteral("PopupTributacao"), DBGrid4);
    ModificaTributacao1 = itemDaGrade(PopupTributacao, DBGrid4, "ModificaTributacao1", QStringLiteral("Modifica"), "Enter");
    PopupTributacao->attachTo(DBGrid4);
    PopupOutrosImpostos = new PopupMenu(QStringLiteral("PopupOutrosImpostos"), DBGrid5);
    AdicionaOutros1 = itemDaGrade(PopupOutrosImpostos, DBGrid5, "AdicionaOutros1", QStringLiteral("Adiciona"), "Ins");
    ModificaOutros1 = itemDaGrade(PopupOutrosImpostos, DBGrid5, "ModificaOutros1", QStringLiteral("Modifica"), "Enter");
    ExcluiOutros1 = itemDaGrade(PopupOutrosImpostos, DBGrid5, "ExcluiOutros1", QStringLiteral("Exclui"), "Ctrl+Del");
    PopupOutrosImpostos->attachTo(DBGrid5);

    // The handlers are set on the buttons only. Menus and double clicks go through the button's
    // click(), so there is one path into each action.
    events(b_update_tributacao).onClick = [this](QWidget*) { b_update_tributacaoClick(); };
    events(b_adiciona_outros_impostos).onClick = [this](QWidget*) { b_adiciona_outros_impostosClick(); };
    events(b_modifica_outros_impostos).onClick = [this](QWidget*) { b_modifica_outros_impostosClick(); };
    events(b_del_tributacao).onClick = [this](QWidget*) { b_del_tributacaoClick(); };
    events(b_modifica_frete).onClick = [this](QWidget*) { b_modifica_freteClick(); };
    // Menu items and double clicks act as their buttons, and only while those are enabled.
    auto comoBotao = [](ToolButton* b) { return [b](auto&&...) { if (b->isEnabled()) b->click(); }; };
    // The lambda accepts any arguments, so the same helper fits a menu click and a grid double
    // click, and it keeps its own copy of the button pointer after this method ends. Because the
    // button's state is checked at the moment of use, disabling b_update_tributacao also stops the
    // menu item and the double click, even if ModificaTributacao1 itself still looks enabled.
    ModificaTributacao1->onClick = comoBotao(b_update_tributacao);
    AdicionaOutros1->onClick = comoBotao(b_adiciona_outros_impostos);
    ModificaOutros1->onClick = comoBotao(b_modifica_outros_impostos);
    ExcluiOutros1->onClick = comoBotao(b_del_tributacao);
    DBGrid4->onDoubleClick = comoBotao(b_update_tributacao);
    DBGrid5->onDoubleClick = comoBotao(b_modifica_outros_impostos);
}

// The null tests make a second call harmless. Until this has run, the button handlers find no
// dialog: those for the other taxes return at once, and b_update_tributacaoClick only runs
// MudaAba.
void AbaImpostos::CriaEditores()
{
    if (!F_NotasEntradaDetalheOutraTributacao)
        createForm(F_NotasEntradaDetalheOutraTributacao);
    if (!F_NotasEntradaDetalheTributacao)
        createForm(F_NotasEntradaDetalheTributacao, &detalhe_);
}

// ---- Opening ----

void AbaImpostos::Abre(const Variant& sequencialNota, int ehFrete, int codigoPais)
{
    // The three values must be stored before the Reabre calls, which take no arguments and read
    // them from the members. They are also what later reopenings and new rows use.
    sequencialNota_ = sequencialNota;
    ehFrete_ = ehFrete;
    codigoPais_ = codigoPais;
    alterou_tributacao = false;
    ReabreFrete();
    ReabreTributacao();
    ReabreOutraTributacao();
}

// Closes the query before changing its parameters, so that open() runs the SELECT again; rows of
// the previous invoice would otherwise stay in the grid. The other two Reabre methods follow the
// same order. Each open ends in its afterOpen handler, which restores formats and button states.
void AbaImpostos::ReabreTributacao()
{
    Q_Grid_Tributacao->close();
    Q_Grid_Tributacao->param(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).setValue(sequencialNota_);
    Q_Grid_Tributacao->param(QStringLiteral("FRETE")).setValue(ehFrete_);
    Q_Grid_Tributacao->open();
}

void AbaImpostos::ReabreOutraTributacao()
{
    Q_Outra_Tributacao->close();
    Q_Outra_Tributacao->param(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).setValue(sequencialNota_);
    // CODIGO_PAIS and FRETE are more than filters for this list: antesDeGravarOutraTributacao
    // reads them back from these parameters to decide which tax types a row may have.
    Q_Outra_Tributacao->param(QStringLiteral("CODIGO_PAIS")).setValue(codigoPais_);
    Q_Outra_Tributacao->param(QStringLiteral("FRETE")).setValue(ehFrete_);
    Q_Outra_Tributacao->open();
}

void AbaImpostos::ReabreFrete()
{
    Q_Frete_Nota->close();
    // The current invoice is bound as the freight invoice, so the rows are the invoices it
    // carries, not the freight charged on it.
    Q_Frete_Nota->param(QStringLiteral("SEQUENCIAL_NOTA_FRETE")).setValue(sequencialNota_);
    Q_Frete_Nota->open();
}

void AbaImpostos::aposAbrirTributacao()
{
    // Rates show four decimals and amounts two, so a rate of 17.5 appears with four decimal digits
    // and a base of 1000 with two. This runs after every open, as the formats are set on the
    // query's fields.
    formata(*Q_Grid_Tributacao, {"ALIQUOTA", "ALIQUOTA_ICMS_CORRESP"}, "##,###,##0.0000");
    formata(*Q_Grid_Tributacao, {"BASE_CALCULO", "IMPOSTO_CREDITADO"}, "#,###,###,##0.00");
}

void AbaImpostos::aposAbrirOutraTributacao()
{
    formata(*Q_Outra_Tributacao, {"BASE_CALCULO", "IMPOSTO_CREDITADO"}, "##,###,##0.00");
    formata(*Q_Outra_Tributacao, {"ALIQUOTA"}, "##,###,##0.0000");
    // Runs at every open, not only the first. A caller that wants Modify disabled for its own
    // reasons has to do so after the reopening, or this line enables it again as soon as there are
    // rows.
    atualizaModificaOutros();
}

void AbaImpostos::aposAbrirFrete()
{
    formata(*Q_Frete_Nota, {"VALOR_TOTAL"}, "###,###,##0.00");
    // The state depends only on whether the list has rows. It is renewed after each edit too,
    // since b_modifica_freteClick ends by reopening the query.
    b_modifica_frete->setEnabled(!vazio(*Q_Frete_Nota));
}

void AbaImpostos::MostraGrupos(bool tributacaoVisivel, int alturaTributacao, bool outrosVisivel)
{
    GrpTributacao->setVisible(tributacaoVisivel);
    // setFixedHeight sets both the minimum and the maximum, so both must be undone to release the
    // group. After a call with 253, a call with 0 that reset only one of them would leave the
    // group limited by the other.
    if (alturaTributacao > 0) {
        GrpTributacao->setFixedHeight(alturaTributacao);
    } else {
        GrpTributacao->setMinimumHeight(0);
        GrpTributacao->setMaximumHeight(QWIDGETSIZE_MAX);
    }
    GrpOutrosImpostos->setVisible(outrosVisivel);
}

// ---- Post rules ----

void AbaImpostos::novaTributacao()
{
    Query& q = *Q_Grid_Tributacao;
    // The key is drawn from the same sequence as in novaOutraTributacao. Both datasets show rows
    // of TRIBUTACAO_ENTRADA, so separate sources could produce the same number twice.
    q.field(QStringLiteral("SEQUENCIAL_TRIBUTACAO_ENTRADA")).setValue(U_KALVO::ProximoSequencial(QStringLiteral("KALVO_MAT.SQ_TRIBUTACAO_ENTRADA")));
    q.field(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).setValue(sequencialNota_);
    // These amounts start at 0 instead of null, so the new row has numbers to show and calculate
    // with from the start.
    for (const char* c : {"IMPOSTO_CREDITADO", "ALIQUOTA", "BASE_CALCULO", "REDUCAO_BASE_ICMS", "IMPOSTO_CALCULADO"})
        q.field(QString::fromLatin1(c)).setValue(0);
    q.field(QStringLiteral("ORIGEM")).setValue(QStringLiteral("M"));
}

void AbaImpostos::antesDeGravarTributacao()
{
    Query& q = *Q_Grid_Tributacao;
    // Set on every post, even when only the observations changed. Abre clears it for the next
    // invoice; the Reabre methods leave it alone, so a tab change does not lose the fact that
    // something was posted.
    alterou_tributacao = true;
    static const char* const impostos[] = {"ICMS", "IPI", "PIS", "COFINS"};
    const plat::db::Field& tipo = q.field(QStringLiteral("CODIGO_TIPO_IMPOSTO"));
    // A null code is read as 0, which falls outside the range tested below and leaves the label
    // untouched.
    const int codigoImposto = tipo.isNull() ? 0 : tipo.asInteger();
    // TIPO_IMPOSTO is computed by the SELECT, so it would not follow a changed code until the next
    // reopen; it is set here to keep the grid in step. Code 3 takes impostos[2], "PIS". Type 11 is
    // also listed in this grid but lies outside the array, so its label stays as it was read.
    if (codigoImposto >= 1 && codigoImposto <= 4)
        q.field(QStringLiteral("TIPO_IMPOSTO")).setValue(QString::fromLatin1(impostos[codigoImposto - 1]));
    static const char* const tributacoes[] = {"Tributado", "Isentas", "Outras", "Diferença"};
    const plat::db::Field& trib = q.field(QStringLiteral("CODIGO_TIPO_TRIBUTACAO"));
    const int codigoTributacao = trib.isNull() ? 0 : trib.asInteger();
    // Follows the same scheme: code 2 takes tributacoes[1], "Isentas". The query also returns code
    // 5, which has no entry here and keeps the text it came with. The range test is what keeps the
    // index inside the array.
    if (codigoTributacao >= 1 && codigoTributacao <= 4)
        q.field(QStringLiteral("TRIBUTACAO")).setValue(QString::fromUtf8(tributacoes[codigoTributacao - 1]));
}

// Gives a new row its key, its invoice and DESTACADO = 1. The tax type and operation nature stay
// empty for the user to fill in, and antesDeGravarOutraTributacao refuses the row while either is
// missing.
void AbaImpostos::novaOutraTributacao()
{
    Query& q = *Q_Outra_Tributacao;
    q.field(QStringLiteral("SEQUENCIAL_TRIBUTACAO_ENTRADA")).setValue(U_KALVO::ProximoSequencial(QStringLiteral("KALVO_MAT.SQ_TRIBUTACAO_ENTRADA")));
    q.field(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).setValue(sequencialNota_);
    q.field(QStringLiteral("DESTACADO")).setValue(1);
}

// Runs four checks in order and stops at the first failure with a message and abortSilently().
// That call must not return: the code after each check, such as the use of r->id, relies on the
// check having passed.
void AbaImpostos::antesDeGravarOutraTributacao()
{
    Query& q = *Q_Outra_Tributacao;
    const Variant tipo = q.field(QStringLiteral("CODIGO_TIPO_IMPOSTO")).value();

    // 1. The tax type must be one of the company's country, for incoming invoices and the
    // invoice's category; in Brazil the main taxes are not other taxes.
    Query permitido;
    // COUNT(*) yields one row even when nothing matches, so QTDE can be read without testing for
    // an empty result. A null PERMITIR_TODAS_CATEGORIAS counts as 1, open to all categories; with
    // 0, the invoice's category must be listed for the tax. For country 55, type 11 is refused
    // when FRETE is 0 and accepted when it is 1, in line with the list in SqlOutraTributacao.
    permitido.sql.assign({
        QStringLiteral("SELECT /*PRG# 6774*/ COUNT(*) QTDE"),
        QStringLiteral("  FROM KALVO_FIS.PAIS P"),
        QStringLiteral(" INNER JOIN KALVO_FIS.PAIS_TIPO_IMPOSTO PT ON PT.ID_PAIS = P.ID_PAIS"),
        QStringLiteral(" INNER JOIN KALVO_FIS.TIPO_IMPOSTO TI ON TI.CODIGO_TIPO_IMPOSTO = PT.CODIGO_TIPO_IMPOSTO"),
        QStringLiteral(" WHERE P.CODIGO_PAIS = :CODIGO_PAIS"),
        QStringLiteral("   AND TI.CODIGO_TIPO_IMPOSTO = :CODIGO_TIPO_IMPOSTO"),
        QStringLiteral("   AND TI.ENTRADA = 1"),
        QStringLiteral("   AND (NVL(TI.PERMITIR_TODAS_CATEGORIAS, 1) = 1"),
        QStringLiteral("     OR (NVL(TI.PERMITIR_TODAS_CATEGORIAS, 1) = 0"),
        QStringLiteral("         AND EXISTS (SELECT 1 FROM KALVO_FIS.TIPO_IMPOSTO_CATEGORIA_ENTRADA TC"),
        QStringLiteral("                      WHERE TC.CODIGO_TIPO_IMPOSTO = TI.CODIGO_TIPO_IMPOSTO"),
        QStringLiteral("                        AND TC.SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA)))"),
        QStringLiteral("   AND (:CODIGO_PAIS <> 55"),
        QStringLiteral("     OR (:FRETE <> 0 AND TI.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4))"),
        QStringLiteral("     OR (:FRETE = 0 AND TI.CODIGO_TIPO_IMPOSTO NOT IN (1, 2, 3, 4, 11)))"),
    });
    // Country and FRETE are taken from the open query's own parameters, so the row is judged by
    // the same values that selected the rows around it.
    permitido.param(QStringLiteral("CODIGO_PAIS")).setValue(q.param(QStringLiteral("CODIGO_PAIS")).value());
    permitido.param(QStringLiteral("CODIGO_TIPO_IMPOSTO")).setValue(tipo);
    permitido.param(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")).setValue(U_NotasEntradaDetalheOutraTributacao::CategoriaNota());
    permitido.param(QStringLiteral("FRETE")).setValue(q.param(QStringLiteral("FRETE")).value());
    permitido.open();
    // A row without a tax type also ends here: comparing with null matches nothing in SQL, so the
    // count is 0.
    if (permitido.field(QStringLiteral("QTDE")).asInteger() == 0) {
        messageDlg(QStringLiteral("Tipo imposto inválido !"), MsgType::Error, Btn::Ok);
        plat::abortSilently();
    }

    // 2. A tax that asks for the retention code must have one.
    plat::db::Field& codigoRetencao = q.field(QStringLiteral("CODIGO_RETENCAO"));
    // The dialog shows this panel when the code is needed, and its state serves as the test here.
    // isHidden() is true only when the widget itself was hidden, whereas isVisible() would also
    // depend on the dialog being on screen. If the dialog does not exist, this check is skipped.
    const bool painelRetencao = F_NotasEntradaDetalheOutraTributacao &&
                                !F_NotasEntradaDetalheOutraTributacao->PanelCodigoRetencao->isHidden();
    if (painelRetencao && codigoRetencao.isNull()) {
        messageDlg(QString::fromUtf8("Atenção! É obrigatório informar o Código de Retenção. Por favor verifique."),
                   MsgType::Warning, Btn::Ok);
        plat::abortSilently();
    }

    // 3. The retention code is stored by its id, and only when permitted for the tax.
    if (codigoRetencao.isNull()) {
        // Clears an id left from an earlier value, so that a row whose code was erased does not
        // keep its old retention type.
        q.field(QStringLiteral("ID_TIPO_RETENCAO_IRRF")).clear();
    } else {
        // The lookup takes both the code and the tax type, so changing only the type makes an
        // existing code subject to the check again.
        const auto r = U_NotasEntradaDetalheOutraTributacao::BuscaRetencaoPermitida(codigoRetencao.value(), tipo);
        if (!r) {
            messageDlg(QString::fromUtf8("Atenção! Este tipo de retenção não é permitido para este imposto! "
                                         "Verifique o cadastro de Tipo Imposto!"),
                       MsgType::Warning, Btn::Ok);
            plat::abortSilently();
        }
        q.field(QStringLiteral("ID_TIPO_RETENCAO_IRRF")).setValue(r->id);
    }

    // 4. The operation nature is required.
    if (q.field(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).isNull()) {
        // A post stopped here has already had ID_TIPO_RETENCAO_IRRF set or cleared in step 3. That
        // does no harm, because the next attempt computes it again from the code.
        messageDlg(QString::fromUtf8("É obrigatório informar a Natureza de Operação! Por favor Verifique!"),
                   MsgType::Warning, Btn::Ok);
        plat::abortSilently();
    }
}

// ---- Buttons ----

void AbaImpostos::b_update_tributacaoClick()
{
    auto* dlg = F_NotasEntradaDetalheTributacao;
    if (dlg) {
        // The callback is tested before it is called, since calling an empty std::function throws.
        // The && binds tighter than the ?:, so an unset callback gives 0, the same as a hidden
        // tab.
        dlg->nota_devolucao = AbaDevolucaoVisivel && AbaDevolucaoVisivel() ? 1 : 0;
        // The dialog edits the current row, so it opens only when the query is active and
        // positioned on one.
        if (Q_Grid_Tributacao->active() && !Q_Grid_Tributacao->eof()) {
            dlg->cxDBRadioGroup1->setEnabled(false);
            dlg->PnlTributacao->setVisible(true);
            // The width is kept and the height follows the panel: a panel 300 high gives a dialog
            // of 380. The size is set before AlteraRegistro receives the row.
            dlg->resize(dlg->width(), dlg->PnlTributacao->height() + 80);
            dlg->AlteraRegistro(*Q_Grid_Tributacao);
        }
    }
    // Also with no row: the tabs are refreshed.
    if (MudaAba) MudaAba();
}

void AbaImpostos::atualizaModificaOutros()
{
    // Button and menu item change together, so the menu does not offer an action that its button
    // would refuse. The add and delete controls are not touched here.
    const bool linhas = !vazio(*Q_Outra_Tributacao);
    b_modifica_outros_impostos->setEnabled(linhas);
    ModificaOutros1->setEnabled(linhas);
}

void AbaImpostos::b_adiciona_outros_impostosClick()
{
    // MostraGrupos may have hidden the group, and these handlers are public, so they check this
    // themselves instead of relying on the button being out of reach.
    if (GrpOutrosImpostos->isHidden() || !F_NotasEntradaDetalheOutraTributacao) return;
    F_NotasEntradaDetalheOutraTributacao->NovoRegistro(*Q_Outra_Tributacao);
    // The first row added makes Modify usable.
    atualizaModificaOutros();
}

void AbaImpostos::b_modifica_outros_impostosClick()
{
    // Unlike adding, changing needs an existing row, hence the extra test for a closed or empty
    // query.
    if (GrpOutrosImpostos->isHidden() || !F_NotasEntradaDetalheOutraTributacao || vazio(*Q_Outra_Tributacao)) return;
    F_NotasEntradaDetalheOutraTributacao->AlteraRegistro(*Q_Outra_Tributacao);
}

void AbaImpostos::b_del_tributacaoClick()
{
    if (GrpOutrosImpostos->isHidden() || !F_NotasEntradaDetalheOutraTributacao || vazio(*Q_Outra_Tributacao)) return;
    F_NotasEntradaDetalheOutraTributacao->ExcluiRegistro(*Q_Outra_Tributacao);
    // Deleting the last row leaves nothing to modify, so the Modify controls are switched off
    // again.
    atualizaModificaOutros();
}

void AbaImpostos::b_modifica_freteClick()
{
    // The editor is supplied from outside. Without one the user gets a message instead of an
    // exception from calling an empty std::function.
    if (EditaFrete) {
        EditaFrete(*Q_Frete_Nota);
    } else {
        messageDlg(QString::fromUtf8("O editor do rateio de frete ainda não está disponível nesta versão."),
                   MsgType::Information, Btn::Ok);
    }
    // Reopening happens in both cases, so the grid shows what is stored, and aposAbrirFrete sets
    // the formats and the button again.
    ReabreFrete();
}

} // namespace U_NotasEntradaDetalhe
