// The customer-return item editor: product, CFOP and credits, situation codes and the tax
// computation of the returned item (guide-price ICMS base, ST, IPI, PIS/COFINS by the operation
// nature's tax observations).
#include "invoice_items/U_NotasEntradaDetalheItemDevolucao.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "invoice_items/U_NotasEntradaDetalheItemComum.h"
#include "invoice_items/U_RegrasTributarias.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/Menus.h"

namespace U_NotasEntradaDetalheItemDevolucao {

using namespace plat::ui;
using namespace U_NotasEntradaDetalheItemComum;
using plat::Variant;
using plat::db::DataSet;
using plat::db::DataSetState;
using plat::db::Query;
namespace R = U_RegrasTributarias;

// The commit hook is a free function and reaches the editor through this pointer; it has to be
// null whenever no editor is alive.
TF_NotasEntradaDetalheItemDevolucao* F_NotasEntradaDetalheItemDevolucao = nullptr;

namespace {

// Inside the save's transaction: the stored item takes the ICMS base modality and the reduction
// amount that the last computation of the edited row left.
void gravaModalidade(bool excluindo)
{
    TF_NotasEntradaDetalheItemDevolucao* f = F_NotasEntradaDetalheItemDevolucao;
    // Nothing is written for a deletion, without a live editor, or when no computation has
    // recorded an item id.
    if (excluindo || !f || f->pendente.id.isEmptyOrNull()) return;
    if (f->pendente.modalidade.isEmptyOrNull() && f->pendente.baseReducao.isEmptyOrNull()) return;
    Query u;
    // NVL keeps the stored value for whichever half is null: a pending modality 3 without a
    // reduction changes MODALIDADE_ICMS and leaves BASE_REDUCAO as it is.
    u.sql.assign({QStringLiteral("UPDATE /*PRG# 6775*/ KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM"),
                  QStringLiteral("   SET MODALIDADE_ICMS = NVL(:MODALIDADE_ICMS, MODALIDADE_ICMS),"),
                  QStringLiteral("       BASE_REDUCAO = NVL(:BASE_REDUCAO, BASE_REDUCAO)"),
                  QStringLiteral(" WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :ID_DEVOLUCAO_CLIENTE_ITEM")});
    u.param(QStringLiteral("MODALIDADE_ICMS")).setValue(f->pendente.modalidade);
    u.param(QStringLiteral("BASE_REDUCAO")).setValue(f->pendente.baseReducao);
    u.param(QStringLiteral("ID_DEVOLUCAO_CLIENTE_ITEM")).setValue(f->pendente.id);
    u.execSql();
    // Cleared only after the update succeeds, so the next save does not repeat it; if execSql
    // throws, the values remain pending.
    f->pendente = {};
}

// Trimmed because the result is compared with literals such as KG and passed on as a situation
// code, where padding would break the match.
QString texto(const DataSet& ds, const char* campo) { return Txt(ds, campo).trimmed(); }

} // namespace

TF_NotasEntradaDetalheItemDevolucao::TF_NotasEntradaDetalheItemDevolucao(QWidget* owner, const QString& name)
    : TF_DetailGrid5(owner, name)
{
    setCaption(QString::fromUtf8("Detalhes Item Entrada - Devolução"));
    // The source must be found before the Construtor is made, because the controls it builds are
    // bound to the pointer it receives.
    DataSource = plat::db::findDataSource(QStringLiteral("F_NotasEntradaDetalhe.DS_Item_Devolucao"));
    FonteDaLinha = DataSource;
    const Construtor c(DataSource);

    Panel1 = new Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* g1 = new QGridLayout(Panel1);
    DBEdit1 = c.linha(g1, 0, 0, "Produto", "DBEdit1", "CODIGO_PRODUTO", &b_produto, "b_produto", &DBText2, "DBText2",
                      "DESCRICAO_FATURAMENTO");
    DBEdit3 = c.linha(g1, 1, 0, "Quantidade", "DBEdit3", "QUANTIDADE");
    DBEdit2 = c.linha(g1, 1, 2, "Peso", "DBEdit2", "PESO");
    DBEdit7 = c.linha(g1, 2, 0, "Unidade", "DBEdit7", "UNIDADE");
    DBEdit4 = c.linha(g1, 2, 2, "Valor Unitário", "DBEdit4", "VALOR_UNITARIO");
    g1->addWidget(new Label(QString::fromUtf8("Valor Total"), Panel1), 3, 0);
    DBText1 = c.texto(Panel1, "DBText1", "VALOR_TOTAL");
    DBText1->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    DBText1->setStyleSheet(QStringLiteral("font-weight: bold; color: navy;"));
    g1->addWidget(DBText1, 3, 1);
    g1->setColumnStretch(4, 1);
    // The product's unit is never typed.
    DBEdit7->setEnabled(false);
    setColor(DBEdit7, colorFromName(QStringLiteral("clSilver")));

    Panel2 = new Panel(this);
    Panel2->setObjectName(QStringLiteral("Panel2"));
    auto* l2 = new QVBoxLayout(Panel2);
    GroupBox4 = new GroupBox(QString::fromUtf8("Tributação"), Panel2);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    l2->addWidget(GroupBox4);
    auto* lg = new QVBoxLayout(GroupBox4);
    auto* cab = new QWidget(GroupBox4);
    auto* gc = new QGridLayout(cab);
    DBEditCFOP = c.linha(gc, 0, 0, "CFOP", "DBEditCFOP", "CODIGO_NATUREZA_OPERACAO", &btn_cfop, "btn_cfop", &DBText5,
                         "DBText5", "DESCRICAO_NATUREZA_OPERACAO");
    DBEdit5 = c.linha(gc, 1, 0, "NCM", "DBEdit5", "NCM");
    DBEditSeguro = c.linha(gc, 2, 0, "Seguro", "DBEditSeguro", "VALOR_SEGURO");
    DBEditFrete = c.linha(gc, 3, 0, "Frete", "DBEditFrete", "VALOR_FRETE");
    gc->setColumnStretch(3, 1);
    lg->addWidget(cab);

    PageControl1 = new PageControl(GroupBox4);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    lg->addWidget(PageControl1);
    // Returns the page with its grid. The grid is installed on the page at once, as linha takes
    // the controls' parent from it.
    auto aba = [this](const char* nome, const char* titulo) {
        TabSheet* t = PageControl1->addSheet(QString::fromLatin1(nome), QString::fromUtf8(titulo));
        return std::make_pair(t, new QGridLayout(t));
    };
    auto [t3, g3] = aba("TabSheet3", "ICMS");
    TabSheet3 = t3;
    DBEdtSTributariaICMS = c.linha(g3, 0, 0, "Sit. Tributária", "DBEdtSTributariaICMS", "SITUACAO_TRIBUTARIA_ICMS",
                                   &btn_STributaria, "btn_STributaria", &DBText6, "DBText6", "DESCRICAO_SITUACAO_ICMS");
    DBEdtAliquotaICMS = c.linha(g3, 1, 0, "Alíquota %", "DBEdtAliquotaICMS", "ALIQUOTA_ICMS_NFE");
    DBEdtBCICMS = c.linha(g3, 2, 0, "Base Cálculo", "DBEdtBCICMS", "BASE_CALCULO_ICMS");
    DBEdtReducaoICMS = c.linha(g3, 3, 0, "Alíquota Redução %", "DBEdtReducaoICMS", "REDUCAO_BASE_ICMS");
    edtIcmsDiferido = c.linha(g3, 4, 0, "ICMS Diferido %", "edtIcmsDiferido", "ICMS_DIFERIDO");
    DBEdtValorICMS = c.linha(g3, 5, 0, "Valor Imposto", "DBEdtValorICMS", "VALOR_ICMS");
    auto [t4, g4] = aba("TabSheet4", "ICMS ST");
    TabSheet4 = t4;
    DBEdtBCICMSST = c.linha(g4, 0, 0, "Base Cálculo", "DBEdtBCICMSST", "BASE_CALCULO_ICMS_ST");
    DBEdtAliquotaICMSST = c.linha(g4, 1, 0, "Alíquota %", "DBEdtAliquotaICMSST", "ALIQUOTA_ICMS_ST");
    DBEdtReducaoICMSST = c.linha(g4, 2, 0, "Alíquota Redução %", "DBEdtReducaoICMSST", "REDUCAO_BASE_ICMS_ST");
    DBEdtValorICMSST = c.linha(g4, 3, 0, "Valor Imposto", "DBEdtValorICMSST", "VALOR_ICMS_ST");
    // The ST edits start disabled; HabilitaTributacao opens them when the ICMS situation has
    // substitution.
    for (DbEdit* e : {DBEdtBCICMSST, DBEdtAliquotaICMSST, DBEdtReducaoICMSST, DBEdtValorICMSST}) {
        e->setEnabled(false);
        setColor(e, colorFromName(QStringLiteral("clMenu")));
    }
    auto [t5, g5] = aba("TabSheet5", "IPI");
    TabSheet5 = t5;
    DBEditSTributariaIPI = c.linha(g5, 0, 0, "Sit. Tributária", "DBEditSTributariaIPI", "SITUACAO_TRIBUTARIA_IPI",
                                   &Btn_STributariaIPI, "Btn_STributariaIPI", &DBText13, "DBText13", "DESCRICAO_SITUACAO_IPI");
    DBEdtAliquotaIPI = c.linha(g5, 1, 0, "Alíquota %", "DBEdtAliquotaIPI", "ALIQUOTA_IPI_NFE");
    DBEdtBCIPI = c.linha(g5, 2, 0, "Base Cálculo", "DBEdtBCIPI", "BASE_CALCULO_IPI");
    DBEdtValorImpostoIPI = c.linha(g5, 3, 0, "Valor Imposto", "DBEdtValorImpostoIPI", "VALOR_IPI");
    auto [t6, g6] = aba("TabSheet6", "PIS/COFINS");
    TabSheet6 = t6;
    // The list is matched by position to the references in AbaPisCofins, so its order must follow
    // the struct: DBEdit56 (PIS value) comes before DBEdit54 (COFINS rate). A swap of two edits
    // would still compile.
    c.abaPisCofins(g6, {DBEdit49, b_base_credito, DBText14, DBEdit50, b_tipo_credito, DBText15, DBEdit51, b_sit_pis_cofins,
                          DBText16, DBEdit52, DBEdit53, DBEdit56, DBEdit54, DBEdit57});
    for (QGridLayout* g : {g3, g4, g5, g6}) {
        g->setColumnStretch(3, 1);
        // rowCount is one past the last row in use, so an empty row takes the spare height and the
        // fields stay at the top. The ICMS page uses rows 0 to 5 and stretches row 6.
        g->setRowStretch(g->rowCount(), 1);
    }

    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    tela->addWidget(Panel1);
    tela->addWidget(Panel2, 1);
    resize(674, 511);

    // Return items come with the customer return; none is added here.
    B_Novo->setVisible(false);
    B_Novo->setEnabled(false);
    Novo1->setVisible(false);
    Novo1->setEnabled(false);

    onShow = [this](Form&) { FormShow(); };
    // Leaving the edit, the button and F3 are wired together; the search ends by calling the same
    // exit, so typed and chosen codes go through one check.
    LigaCodigo(DBEdit1, b_produto, [this] { DBEdit1Exit(); }, [this] { b_produtoClick(); });
    AoEntrar(DBEdit3, [this] { DBEdit3Enter(); });
    AoSair(DBEdit3, [this] { DBEdit3Exit(); });
    AoEntrar(DBEdit2, [this] { DBEdit2Enter(); });
    AoSair(DBEdit2, [this] { DBEdit2Exit(); });
    AoSair(DBEdit7, [this] { DBEdit2Exit(); });
    AoSair(DBEdit4, [this] { DBEdit4Exit(); });
    for (DbEdit* e : {DBEditCFOP, DBEdit5}) {
        AoEntrar(e, [this] { DBEditCFOPEnter(); });
        AoSair(e, [this] { DBEditCFOPExit(); });
        LigaF3(e, [this] { btn_cfopClick(); });
    }
    AoClicar(btn_cfop, [this] { btn_cfopClick(); });
    AoEntrar(DBEdtSTributariaICMS, [this] { DBEdtSTributariaICMSEnter(); });
    LigaCodigo(DBEdtSTributariaICMS, btn_STributaria, [this] { DBEdtSTributariaICMSExit(); }, [this] { btn_STributariaClick(); });
    AoEntrar(DBEditSTributariaIPI, [this] { DBEditSTributariaIPIEnter(); });
    LigaCodigo(DBEditSTributariaIPI, Btn_STributariaIPI, [this] { DBEditSTributariaIPIExit(); }, [this] { Btn_STributariaIPIClick(); });
    LigaCodigo(DBEdit49, b_base_credito, [this] { DBEdit49Exit(); }, [this] { b_base_creditoClick(); });
    LigaCodigo(DBEdit50, b_tipo_credito, [this] { DBEdit50Exit(); }, [this] { b_tipo_creditoClick(); });
    LigaCodigo(DBEdit51, b_sit_pis_cofins, [this] { DBEdit51Exit(); }, [this] { b_sit_pis_cofinsClick(); });
    // A new PIS or COFINS rate goes through HabilitaTributacao, which works out both values as
    // rate times VALOR_TOTAL. It runs on each exit, changed or not.
    for (DbEdit* e : {DBEdit53, DBEdit54}) AoSair(e, [this] { habilitaDaLinha(); });

    // Edits whose change recomputes the taxes (the value on entering against the value on leaving).
    auto todos = [this] { CalculaImpostos(true, true, true, true, true); };
    // Leaves PIS and COFINS untouched, for edits that concern ICMS, ST or IPI; insurance and
    // freight use the full set above.
    auto tres = [this] { CalculaImpostos(true, true, true, false, false); };
    lembra(DBEditSeguro, "VALOR_SEGURO", valor_seguro_Old, valor_seguro_New, todos);
    lembra(DBEditFrete, "VALOR_FRETE", valor_frete_Old, valor_frete_New, todos);
    lembra(DBEdtReducaoICMSST, "REDUCAO_BASE_ICMS_ST", aliq_red_icms_st_Old, aliq_red_icms_st_New, tres);
    lembra(DBEdtAliquotaICMSST, "ALIQUOTA_ICMS_ST", aliq_icms_st_Old, aliq_icms_st_New, tres);
    lembra(DBEdtAliquotaIPI, "ALIQUOTA_IPI_NFE", aliq_IPI_Old, aliq_IPI_New, tres);
    // Held as a number, so 18 and 18.00 count as the same rate; the edits wired by lembra compare
    // the text.
    AoEntrar(DBEdtAliquotaICMS, [this] { aliq_Old = Num(row(), "ALIQUOTA_ICMS_NFE"); });
    AoSair(DBEdtAliquotaICMS, [this] {
        aliq_New = Num(row(), "ALIQUOTA_ICMS_NFE");
        if (aliq_New == aliq_Old) return;
        // Comes before the computation because it sets the rate to zero when the ICMS situation is
        // not of type 1, and CalculaImpostos picks its case from the rate in the row.
        habilitaDaLinha();
        CalculaImpostos(true, true, true, false, false);
    });
    AoEntrar(DBEdtReducaoICMS, [this] { aliq_red_Old = Num(row(), "REDUCAO_BASE_ICMS"); });
    AoSair(DBEdtReducaoICMS, [this] {
        aliq_red_New = Num(row(), "REDUCAO_BASE_ICMS");
        if (aliq_red_New != aliq_red_Old) CalculaImpostos(true, true, true, false, false);
    });
    // No earlier value is kept for the deferral, so each exit recomputes ICMS, ST and IPI.
    AoSair(edtIcmsDiferido, [this] {
        habilitaDaLinha();
        CalculaImpostos(true, true, true, false, false);
    });
}

TF_NotasEntradaDetalheItemDevolucao::~TF_NotasEntradaDetalheItemDevolucao()
{
    // The comparison keeps the destruction of one editor from clearing the pointer to another.
    if (F_NotasEntradaDetalheItemDevolucao == this) F_NotasEntradaDetalheItemDevolucao = nullptr;
}


// Aborts silently when there is no row, so handlers can use the reference without a test; code
// that must go on without a row calls linha() instead.
DataSet& TF_NotasEntradaDetalheItemDevolucao::row() const { return LinhaEditada(*this); }

void TF_NotasEntradaDetalheItemDevolucao::habilitaDaLinha()
{
    // Takes the three codes from the row, not from the edits, so it needs values that have already
    // been written to the dataset.
    DataSet& ds = row();
    HabilitaTributacao(texto(ds, "SITUACAO_TRIBUTARIA_ICMS"), texto(ds, "SITUACAO_TRIBUTARIA_IPI"), texto(ds, "SITUACAO_TRIBUTARIA_PIS"));
}

void TF_NotasEntradaDetalheItemDevolucao::lembra(DbEdit* edit, const char* campo, QString& antes, QString& depois,
                                                 const std::function<void()>& mudou)
{
    // The handlers keep campo as a bare pointer and antes and depois as references, so callers
    // must pass a string literal and members of the form, not locals. The comparison is on text: a
    // value retyped identically does not call mudou.
    events(edit).onEnter = [this, campo, &antes](QWidget*) { antes = Txt(row(), campo); };
    events(edit).onExit = [this, campo, &antes, &depois, mudou](QWidget*) {
        depois = Txt(row(), campo);
        if (depois != antes) mudou();
    };
}

void TF_NotasEntradaDetalheItemDevolucao::lembraValores()
{
    // Each item starts from its own values: nothing remembered from the item edited before
    // makes the show step recompute.
    DataSet& ds = row();
    // The situation exits run by FormShow compare these pairs; equal values make them validate
    // without recomputing the stored taxes.
    sit_trib_Old = sit_trib_New = Txt(ds, "SITUACAO_TRIBUTARIA_ICMS");
    aliq_Old = aliq_New = Num(ds, "ALIQUOTA_ICMS_NFE");
    aliq_red_Old = aliq_red_New = Num(ds, "REDUCAO_BASE_ICMS");
    qtde_Old = qtde_New = Txt(ds, "QUANTIDADE");
    peso_Old = peso_New = Txt(ds, "PESO");
    sit_trib_IPI_Old = sit_trib_IPI_New = Txt(ds, "SITUACAO_TRIBUTARIA_IPI");
    aliq_IPI_Old = aliq_IPI_New = Txt(ds, "ALIQUOTA_IPI_NFE");
    aliq_icms_st_Old = aliq_icms_st_New = Txt(ds, "ALIQUOTA_ICMS_ST");
    aliq_red_icms_st_Old = aliq_red_icms_st_New = Txt(ds, "REDUCAO_BASE_ICMS_ST");
    valor_seguro_Old = valor_seguro_New = Txt(ds, "VALOR_SEGURO");
    valor_frete_Old = valor_frete_New = Txt(ds, "VALOR_FRETE");
    // The CFOP has no matching "new" member: its exit compares the row's value with this one
    // directly.
    CFOP_Old = Num(ds, "CODIGO_NATUREZA_OPERACAO");
}

void TF_NotasEntradaDetalheItemDevolucao::leExtras()
{
    const Variant id = row().field(QStringLiteral("ID_DEVOLUCAO_CLIENTE_ITEM")).value();
    // The id is kept even when the query finds nothing, so CalculaImpostos does not repeat the
    // query for the same item.
    idExtras_ = id;
    extras_ = {};
    // Drops what an earlier item left pending, so that a save does not write the values of an item
    // that is no longer being edited.
    pendente = {};
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ NVL(VENDA_ORGAO_PUBLICO, 0) VENDA_ORGAO_PUBLICO,"),
                  QStringLiteral("       NVL(DESCONTO_PROMOCIONAL, 0) DESCONTO_PROMOCIONAL, NVL(DESCONTO_CONCEDIDO, 0) DESCONTO_CONCEDIDO,"),
                  QStringLiteral("       NVL(VALOR_UNITARIO_PAUTA, 0) VALOR_UNITARIO_PAUTA, NVL(AGREGAR_IPI_ICMS, 0) AGREGAR_IPI_ICMS,"),
                  QStringLiteral("       NVL(MARGEM_LUCRO, 0) MARGEM_LUCRO, NVL(ANULACAO_PROPORCIONAL, 0) ANULACAO_PROPORCIONAL"),
                  QStringLiteral("  FROM KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM"),
                  QStringLiteral(" WHERE ID_DEVOLUCAO_CLIENTE_ITEM = :ID_DEVOLUCAO_CLIENTE_ITEM")});
    q.param(QStringLiteral("ID_DEVOLUCAO_CLIENTE_ITEM")).setValue(id);
    q.open();
    // An item not stored yet has no row here and keeps the defaults just assigned to extras_.
    if (q.isEmpty()) return;
    extras_.vendaOrgaoPublico = Num(q, "VENDA_ORGAO_PUBLICO");
    extras_.descontoPromocional = Num(q, "DESCONTO_PROMOCIONAL");
    extras_.descontoConcedido = Num(q, "DESCONTO_CONCEDIDO");
    extras_.valorUnitarioPauta = Num(q, "VALOR_UNITARIO_PAUTA");
    extras_.agregarIpiIcms = Num(q, "AGREGAR_IPI_ICMS");
    extras_.margemLucro = Num(q, "MARGEM_LUCRO");
    extras_.anulacaoProporcional = Num(q, "ANULACAO_PROPORCIONAL");
}

double TF_NotasEntradaDetalheItemDevolucao::extra(const char* campo) const
{
    DataSet& ds = row();
    // A column of the detail's row wins, since it can hold a value edited but not saved; the copy
    // read by leExtras serves only when the detail's query lacks the column. An unknown name gives
    // 0.
    if (ds.findField(QString::fromLatin1(campo))) return Num(ds, campo);
    const QString c = QString::fromLatin1(campo);
    if (c == u"VENDA_ORGAO_PUBLICO") return extras_.vendaOrgaoPublico;
    if (c == u"DESCONTO_PROMOCIONAL") return extras_.descontoPromocional;
    if (c == u"DESCONTO_CONCEDIDO") return extras_.descontoConcedido;
    if (c == u"VALOR_UNITARIO_PAUTA") return extras_.valorUnitarioPauta;
    if (c == u"AGREGAR_IPI_ICMS") return extras_.agregarIpiIcms;
    if (c == u"MARGEM_LUCRO") return extras_.margemLucro;
    if (c == u"ANULACAO_PROPORCIONAL") return extras_.anulacaoProporcional;
    return 0;
}

// Prepares the editor in a fixed order: the base show step, the remembered values, the extra
// columns, the enabled state, then the situation exits as if the user had left those edits.
// Remembering must precede the exits, which decide by comparison whether to recompute.
void TF_NotasEntradaDetalheItemDevolucao::FormShow()
{
    FirstTabField = DBEdit3;
    // The save writes what the computation leaves outside the detail's row.
    OnCommit = gravaModalidade;
    TF_DetailGrid5::FormShow();
    // The base step still runs without a row, but what follows calls row(), which would abort.
    if (!linha()) return;
    PageControl1->setActivePage(TabSheet3);
    AplicaAutorizacao(UsuarioAutorizadoAlterarNotas(), {DBEdit3, DBEdit2, DBEdit4});
    lembraValores();
    leExtras();
    // Read once per show and kept, as it selects the ICMS case in CalculaImpostos. It is the
    // activity of the current company, while Valor_Total asks for that of the invoice's company.
    ramoAtividade = U_KALVO::RamoAtividadeEmpresa(U_KALVO::EmpresaAtual().toDouble());
    // This also puts the row in edit and writes tax fields, so opening the editor is enough to
    // leave the dataset in the Edit state.
    habilitaDaLinha();
    U_KALVO::HabilitaControles(Panel1, false);
    // A failing check ends the show step there, with its message shown.
    try {
        // The three share one try block, so the first abort skips the rest: an item with a blank
        // IPI situation never reaches the PIS/COFINS exit here.
        DBEdtSTributariaICMSExit();
        DBEditSTributariaIPIExit();
        DBEdit51Exit();
    } catch (const plat::SilentAbort&) {
    }
}

void TF_NotasEntradaDetalheItemDevolucao::Valor_Total()
{
    DataSet* ds = linha();
    // A row merely browsed is left alone, and so is one in Insert; only Edit passes.
    if (!ds || ds->state() != DataSetState::Edit) return;
    const QString ramo = U_KALVO::RamoAtividadeEmpresa(NumeroNota("CODIGO_EMPRESA"));
    // Weight replaces quantity when all three conditions hold. With 2 units weighing 25.5 KG at
    // 10.00, the total is 255.00; with the weight blank it falls back to quantity and gives 20.00.
    const bool peso = ramo == u"FRIG" && texto(*ds, "UNIDADE") == u"KG" && Num(*ds, "PESO") > 0;
    const double valor = Num(*ds, "VALOR_UNITARIO") * Num(*ds, peso ? "PESO" : "QUANTIDADE");
    DefineNum(*ds, "VALOR_TOTAL", Centavos(valor));
}

// ---- Product ----

void TF_NotasEntradaDetalheItemDevolucao::DBEdit1Exit()
{
    DataSet& ds = row();
    const QString codigo = DBEdit1->text().trimmed();
    // Blank and 0 mean that no product was given, and outside edit nothing could be written; in
    // these cases the description stays as it was.
    if (codigo.isEmpty() || codigo == u"0" || !Editando(&ds)) return;
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ SEQUENCIAL_PRODUTO, CODIGO_PRODUTO, DESCRICAO, CODIGO_ALMOXARIFADO"),
                  QStringLiteral("  FROM KALVO_VEN.PRODUTO"),
                  QStringLiteral(" WHERE CODIGO_PRODUTO = :CODIGO_PRODUTO")});
    q.param(QStringLiteral("CODIGO_PRODUTO")).setValue(Variant(Txt(ds, "CODIGO_PRODUTO")));
    q.open();
    if (q.isEmpty()) {
        messageDlg(QStringLiteral("Produto inexistente !"), MsgType::Error, Btn::Ok);
        // The row and the edit are both emptied so that the refused code is not saved. FocaEAborta
        // does not return, so the copies below run only for a product that was found.
        Define(ds, "CODIGO_PRODUTO", Variant::null());
        DBEdit1->clear();
        FocaEAborta(DBEdit1);
    }
    // The code alone is not enough for the row: the product's sequential number, description and
    // warehouse must follow it, or they would still belong to the previous product.
    Define(ds, "SEQUENCIAL_PRODUTO", q.field(QStringLiteral("SEQUENCIAL_PRODUTO")).value());
    Define(ds, "DESCRICAO_FATURAMENTO", q.field(QStringLiteral("DESCRICAO")).value());
    Define(ds, "CODIGO_ALMOXARIFADO", q.field(QStringLiteral("CODIGO_ALMOXARIFADO")).value());
}

void TF_NotasEntradaDetalheItemDevolucao::b_produtoClick()
{
    // Column 2 is the code, written as text; the exit then fills the other product columns.
    Escolhe(DBEdit1, row(), QStringLiteral("SELECT /*PRG #7815*/ descricao \"Descrição\", Codigo_Produto \"Código\" FROM KALVO_VEN.Produto"), 2, 2,
            "CODIGO_PRODUTO", true, [this] { DBEdit1Exit(); });
}

// ---- Values ----

void TF_NotasEntradaDetalheItemDevolucao::DBEdit3Enter() { qtde_Old = Txt(row(), "QUANTIDADE"); }

// The total is refreshed at every exit, but the taxes only when the quantity's text differs from
// the one noted on entering, so tabbing through the edit does not overwrite taxes already in the
// row.
void TF_NotasEntradaDetalheItemDevolucao::DBEdit3Exit()
{
    Valor_Total();
    qtde_New = Txt(row(), "QUANTIDADE");
    if (qtde_New != qtde_Old) CalculaImpostos(true, true, true, true, true);
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdit2Enter() { peso_Old = Txt(row(), "PESO"); }

// Follows the same rule as the quantity, because in a KG item the weight is what multiplies the
// price.
void TF_NotasEntradaDetalheItemDevolucao::DBEdit2Exit()
{
    Valor_Total();
    peso_New = Txt(row(), "PESO");
    if (peso_New != peso_Old) CalculaImpostos(true, true, true, true, true);
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdit4Exit() { Valor_Total(); }

// ---- CFOP ----

void TF_NotasEntradaDetalheItemDevolucao::DBEditCFOPEnter() { CFOP_Old = Num(row(), "CODIGO_NATUREZA_OPERACAO"); }

// Checks the CFOP in stages (entry code, fit with the states, credit base and type configured) and
// then runs the three situation exits. Each failed stage leaves by FocaEAborta, so later stages
// can rely on the earlier ones. A blank CFOP skips the stages and goes straight to the situations.
void TF_NotasEntradaDetalheItemDevolucao::DBEditCFOPExit()
{
    DataSet& ds = row();
    if (!Nulo(ds, "CODIGO_NATUREZA_OPERACAO")) {
        const double cfop = Num(ds, "CODIGO_NATUREZA_OPERACAO");
        if (!R::ValidaCFOPEntrada(cfop)) {
            // The description is cleared so that the refused code is not shown beside the name of
            // the former one.
            Define(ds, "DESCRICAO_NATUREZA_OPERACAO", Variant::null());
            FocaEAborta(DBEditCFOP);
        }
        Query n;
        n.sql.assign({QStringLiteral("SELECT /*PRG# 8732*/ TIPO_NATUREZA, NOME FROM KALVO_MAT.NATUREZA_OPERACAO"),
                      QStringLiteral(" WHERE CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO")});
        n.param(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).setValue(Variant(cfop));
        n.open();
        // An unknown CFOP gets an empty type, which ConfereEstadosCfop refuses for any pair of
        // states, so on an invoice that is not freight it stops here.
        const QString tipo = n.isEmpty() ? QString() : Txt(n, "TIPO_NATUREZA").trimmed();
        // Freight invoices are exempt from the state check; btn_cfopClick lists every CFOP for
        // them in the same way.
        if (NumeroNota("EH_FRETE") == 0) {
            if (const char* erro = ConfereEstadosCfop(tipo, "Não pode utilizar este CFOP, pois não é de Dentro do Estado!",
                                                      "Não pode utilizar esta CFOP, pois não é Exportação/Importação !",
                                                      "Não pode utilizar este CFOP, pois não é Fora do Estado!")) {
                messageDlg(QString::fromUtf8(erro), MsgType::Error, Btn::Ok);
                FocaEAborta(DBEditCFOP);
            }
        }
        Define(ds, "DESCRICAO_NATUREZA_OPERACAO", n.isEmpty() ? Variant::null() : n.field(QStringLiteral("NOME")).value());

        Query b;
        // MIN picks the lowest code when the CFOP has several bases or types, so one row at most
        // is expected per CFOP. The outer condition drops the row when neither is configured, and
        // the LEFT JOINs keep it when only one is.
        b.sql.assign({QStringLiteral("SELECT /*PRG# 7815*/ X.CODIGO_BASE_CREDITO, B.DESCRICAO DESCRICAO_BASE_CREDITO,"),
                      QStringLiteral("       X.CODIGO_TIPO_CREDITO, T.DESCRICAO DESCRICAO_TIPO_CREDITO"),
                      QStringLiteral("  FROM (SELECT (SELECT MIN(BC.CODIGO_BASE_CREDITO) FROM KALVO_FIS.BASE_CREDITO_CFOP BC"),
                      QStringLiteral("                 WHERE BC.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO) CODIGO_BASE_CREDITO,"),
                      QStringLiteral("               (SELECT MIN(TC.CODIGO_TIPO_CREDITO) FROM KALVO_FIS.TIPO_CREDITO_CFOP TC"),
                      QStringLiteral("                 WHERE TC.CODIGO_NATUREZA_OPERACAO = N.CODIGO_NATUREZA_OPERACAO) CODIGO_TIPO_CREDITO"),
                      QStringLiteral("          FROM KALVO_MAT.NATUREZA_OPERACAO N"),
                      QStringLiteral("         WHERE N.CODIGO_NATUREZA_OPERACAO = :CODIGO_NATUREZA_OPERACAO) X"),
                      QStringLiteral("  LEFT JOIN KALVO_FIS.BASE_CREDITO_PIS_COFINS B ON B.CODIGO_CREDITO = X.CODIGO_BASE_CREDITO"),
                      QStringLiteral("  LEFT JOIN KALVO_FIS.TIPO_CREDITO_PIS_COFINS T ON T.CODIGO_CREDITO = X.CODIGO_TIPO_CREDITO"),
                      QStringLiteral(" WHERE X.CODIGO_BASE_CREDITO IS NOT NULL OR X.CODIGO_TIPO_CREDITO IS NOT NULL")});
        b.param(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).setValue(Variant(cfop));
        b.open();
        if (!Editando(&ds)) ds.edit();
        // Both codes are required. When either is missing, all four fields are emptied, so no pair
        // from an earlier CFOP remains in the row.
        if (b.isEmpty() || Nulo(b, "CODIGO_BASE_CREDITO") || Nulo(b, "CODIGO_TIPO_CREDITO")) {
            for (const char* campo : {"CODIGO_BASE_CREDITO", "DESCRICAO_BASE_CREDITO", "CODIGO_TIPO_CREDITO", "DESCRICAO_TIPO_CREDITO"})
                Define(ds, campo, Variant::null());
            messageDlg(QString::fromUtf8("É necessário parametrizar a Base de Crédito e o Tipo de Crédito no cadastro de "
                                         "Natureza de Operação, para o CFOP ")
                           + Txt(ds, "CODIGO_NATUREZA_OPERACAO") + QString::fromUtf8("! Por favor, verifique!"),
                       MsgType::Error, Btn::Ok);
            FocaEAborta(DBEditCFOP);
        }
        // A changed CFOP brings its own default, while an unchanged one keeps the user's choice:
        // with base 2 picked by hand and default 1, passing through the edit leaves 2. A blank is
        // filled in either case.
        if (cfop != CFOP_Old || Nulo(ds, "CODIGO_BASE_CREDITO")) {
            Define(ds, "CODIGO_BASE_CREDITO", b.field(QStringLiteral("CODIGO_BASE_CREDITO")).value());
            Define(ds, "DESCRICAO_BASE_CREDITO", b.field(QStringLiteral("DESCRICAO_BASE_CREDITO")).value());
        }
        if (cfop != CFOP_Old || Nulo(ds, "CODIGO_TIPO_CREDITO")) {
            Define(ds, "CODIGO_TIPO_CREDITO", b.field(QStringLiteral("CODIGO_TIPO_CREDITO")).value());
            Define(ds, "DESCRICAO_TIPO_CREDITO", b.field(QStringLiteral("DESCRICAO_TIPO_CREDITO")).value());
        }
    }
    // The order counts, because a refusal or a blank IPI situation aborts and the exits after it
    // do not run.
    DBEdtSTributariaICMSExit();
    DBEditSTributariaIPIExit();
    DBEdit51Exit();
}

void TF_NotasEntradaDetalheItemDevolucao::btn_cfopClick()
{
    // Column 2 of the list is the CFOP. It is stored as the dialog returns it, not as text, since
    // the row is read as a number.
    Escolhe(DBEditCFOP, row(), SqlCfops(NumeroNota("EH_FRETE") == 1), 2, 1, "CODIGO_NATUREZA_OPERACAO", false,
            [this] { DBEditCFOPExit(); });
}

// ---- Situations ----

void TF_NotasEntradaDetalheItemDevolucao::DBEdtSTributariaICMSEnter() { sit_trib_Old = Txt(row(), "SITUACAO_TRIBUTARIA_ICMS"); }

void TF_NotasEntradaDetalheItemDevolucao::DBEdtSTributariaICMSExit()
{
    DataSet& ds = row();
    const QString codigo = texto(ds, "SITUACAO_TRIBUTARIA_ICMS");
    // Validation comes first, so a refused code changes neither the description nor the taxes.
    if (!R::ValidaTributacaoICMS(codigo, false, DBEdtAliquotaICMS, 0, DBEdtValorICMS, nullptr, QString(), 0)) {
        // The page is shown before the focus is asked for, because FocaEAborta ignores a control
        // that is not visible.
        PageControl1->setActivePage(TabSheet3);
        FocaEAborta(DBEdtSTributariaICMS);
    }
    if (!codigo.isEmpty())
        Define(ds, "DESCRICAO_SITUACAO_ICMS",
               U_KALVO::BuscaCampo(QStringLiteral("Kalvo_fis.Situacao_tributaria"), QStringLiteral("descricao"),
                                   QStringLiteral("codigo_situacao_tributaria"), QString(), Variant(codigo)));
    sit_trib_New = Txt(ds, "SITUACAO_TRIBUTARIA_ICMS");
    // An empty old code does not count as a change: the first situation given to an item that had
    // none does not recompute here.
    if (sit_trib_New != sit_trib_Old && !sit_trib_Old.isEmpty()) {
        // Must come before the computation: it writes TIPO_TRIBUTACAO_ICMS and
        // SUBSTITUICAO_TRIBUTARIA, and CalculaImpostos reads both from the row.
        HabilitaTributacao(codigo, texto(ds, "SITUACAO_TRIBUTARIA_IPI"), texto(ds, "SITUACAO_TRIBUTARIA_PIS"));
        CalculaImpostos(true, true, true, false, false);
    }
}

void TF_NotasEntradaDetalheItemDevolucao::btn_STributariaClick()
{
    // The list is ordered by description, with the code in column 2, which is the value taken.
    Escolhe(DBEdtSTributariaICMS, row(), QStringLiteral("SELECT /*PRG# 6775*/ DESCRICAO \"Descrição\", CODIGO_SITUACAO_TRIBUTARIA \"Código\""
                                              " FROM KALVO_FIS.Situacao_Tributaria ORDER BY DESCRICAO"), 2, 1,
                                                      "SITUACAO_TRIBUTARIA_ICMS", true, [this] { DBEdtSTributariaICMSExit(); });
}

void TF_NotasEntradaDetalheItemDevolucao::DBEditSTributariaIPIEnter() { sit_trib_IPI_Old = Txt(row(), "SITUACAO_TRIBUTARIA_IPI"); }

void TF_NotasEntradaDetalheItemDevolucao::DBEditSTributariaIPIExit()
{
    DataSet& ds = row();
    const QString codigo = texto(ds, "SITUACAO_TRIBUTARIA_IPI");
    if (codigo.isEmpty()) {
        Define(ds, "DESCRICAO_SITUACAO_IPI", Variant::null());
        // The abort also ends whoever called this exit: DBEditCFOPExit and FormShow do not go on
        // to the PIS/COFINS situation when the IPI one is blank.
        plat::abortSilently();
    }
    if (!R::ValidaTributacaoIPI(codigo, false, DBEdtAliquotaIPI, DBEdtValorImpostoIPI, nullptr)) {
        PageControl1->setActivePage(TabSheet5);
        FocaEAborta(DBEditSTributariaIPI);
    }
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG# 7815*/ DESCRICAO, CODIGO_TIPO_TRIBUTACAO FROM KALVO_FIS.SITUACAO_TRIBUTARIA_IPI"),
                  QStringLiteral(" WHERE CODIGO_SITUACAO_IPI = :CODIGO_SITUACAO_IPI")});
    q.param(QStringLiteral("CODIGO_SITUACAO_IPI")).setValue(Variant(codigo));
    q.open();
    Define(ds, "DESCRICAO_SITUACAO_IPI", q.isEmpty() ? Variant::null() : q.field(QStringLiteral("DESCRICAO")).value());
    // CalculaImpostos decides by this field whether the IPI is charged, and HabilitaTributacao
    // does not write it, so it has to be set before the recomputation below.
    Define(ds, "TIPO_TRIBUTACAO_IPI", q.isEmpty() ? Variant::null() : q.field(QStringLiteral("CODIGO_TIPO_TRIBUTACAO")).value());
    sit_trib_IPI_New = Txt(ds, "SITUACAO_TRIBUTARIA_IPI");
    // Unlike the ICMS exit, a code given where there was none counts as a change and recomputes.
    if (sit_trib_IPI_New != sit_trib_IPI_Old) {
        HabilitaTributacao(texto(ds, "SITUACAO_TRIBUTARIA_ICMS"), codigo, texto(ds, "SITUACAO_TRIBUTARIA_PIS"));
        CalculaImpostos(true, true, true, false, false);
    }
}

void TF_NotasEntradaDetalheItemDevolucao::Btn_STributariaIPIClick()
{
    // Restricted to entry situations, since the item belongs to an entry invoice.
    Escolhe(DBEditSTributariaIPI, row(), QStringLiteral("SELECT /*PRG #1757*/ DESCRICAO \"Descrição\", CODIGO_SITUACAO_IPI \"Código\""
                                              " FROM KALVO_FIS.Situacao_Tributaria_ipi WHERE OPERACAO = 'E' ORDER BY DESCRICAO"), 2, 1,
                                                      "SITUACAO_TRIBUTARIA_IPI", true, [this] { DBEditSTributariaIPIExit(); });
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdit51Exit()
{
    DataSet& ds = row();
    const QString codigo = texto(ds, "SITUACAO_TRIBUTARIA_PIS");
    if (codigo.isEmpty()) {
        Define(ds, "DESCRICAO_SITUACAO_PIS_COFINS", Variant::null());
        // A blank situation ends the exit here, before HabilitaTributacao, so the PIS and COFINS
        // values in the row are not touched.
        plat::abortSilently();
    }
    if (!R::ValidaTributacaoPisCofins(codigo, false, DBEdit53, DBEdit56, DBEdit54, DBEdit57, nullptr, nullptr)) {
        PageControl1->setActivePage(TabSheet6);
        FocaEAborta(DBEdit51);
    }
    // The extra condition limits the lookup to entry situations, as the search list does.
    Define(ds, "DESCRICAO_SITUACAO_PIS_COFINS",
           U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS"), QStringLiteral("Descricao"),
                               QStringLiteral("CODIGO_SITUACAO_PIS_COFINS"), QStringLiteral(" OPERACAO = 'E' "), Variant(codigo)));
    // Runs whether or not the code changed, and without CalculaImpostos: HabilitaTributacao
    // recomputes the PIS and COFINS values itself, or sets them to zero for types without tax.
    HabilitaTributacao(texto(ds, "SITUACAO_TRIBUTARIA_ICMS"), texto(ds, "SITUACAO_TRIBUTARIA_IPI"), codigo);
}

void TF_NotasEntradaDetalheItemDevolucao::b_sit_pis_cofinsClick()
{
    Escolhe(DBEdit51, row(), SqlSituacoesPisCofins(), 1, 2, "SITUACAO_TRIBUTARIA_PIS", true, [this] { DBEdit51Exit(); });
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdit49Exit()
{
    DataSet& ds = row();
    // A blank base is accepted here and leaves the description as it is. The test looks at the
    // edit's text, while the validation below uses the row's numbers.
    if (DBEdit49->text().trimmed().isEmpty()) return;
    if (!R::ValidaBaseCreditoPisCofins(DBText14, Num(ds, "CODIGO_NATUREZA_OPERACAO"), Num(ds, "CODIGO_BASE_CREDITO")))
        FocaEAborta(DBEdit49);
}

void TF_NotasEntradaDetalheItemDevolucao::DBEdit50Exit()
{
    DataSet& ds = row();
    if (Nulo(ds, "CODIGO_TIPO_CREDITO")) {
        // Clearing the type also clears its description, and the exit ends normally.
        Define(ds, "DESCRICAO_TIPO_CREDITO", Variant::null());
        return;
    }
    if (!R::ValidaTipoCreditoPisCofins(DBText15, Num(ds, "CODIGO_NATUREZA_OPERACAO"), Num(ds, "CODIGO_TIPO_CREDITO")))
        plat::abortSilently();
}

// The credit bases and types that the item's CFOP allows (the search takes a complete SELECT: the
// CFOP, a number of the row, is written into it).
void TF_NotasEntradaDetalheItemDevolucao::b_base_creditoClick()
{
    // The integer cast keeps decimals and exponents out of the SQL: CFOP 1202 is written as 1202,
    // and a blank CFOP as 0.
    const qint64 cfop = static_cast<qint64>(Num(row(), "CODIGO_NATUREZA_OPERACAO"));
    Escolhe(DBEdit49, row(),
            QStringLiteral("SELECT /*PRG #6775*/ B.codigo_credito \"Código\", B.descricao \"Descrição\""
                           " FROM KALVO_FIS.base_credito_pis_cofins B"
                           " INNER JOIN KALVO_FIS.base_credito_cfop C ON C.codigo_base_credito = B.codigo_credito"
                           " WHERE C.codigo_natureza_operacao = to_number('%1') ORDER BY B.codigo_credito").arg(cfop),
            1, 2, "CODIGO_BASE_CREDITO", false, [this] { DBEdit49Exit(); });
}

// The join lists only the types linked to the item's CFOP. The code is column 1 here, so resultado
// is 1.
void TF_NotasEntradaDetalheItemDevolucao::b_tipo_creditoClick()
{
    const qint64 cfop = static_cast<qint64>(Num(row(), "CODIGO_NATUREZA_OPERACAO"));
    Escolhe(DBEdit50, row(),
            QStringLiteral("SELECT /*PRG #7815*/ T.codigo_credito \"Código\", T.descricao \"Descrição\""
                           " FROM KALVO_FIS.tipo_credito_pis_cofins T"
                           " INNER JOIN KALVO_FIS.tipo_credito_cfop C ON C.codigo_tipo_credito = T.codigo_credito"
                           " WHERE C.codigo_natureza_operacao = to_number('%1') ORDER BY T.codigo_credito").arg(cfop),
            1, 2, "CODIGO_TIPO_CREDITO", false, [this] { DBEdit50Exit(); });
}

// ---- Taxes ----

void TF_NotasEntradaDetalheItemDevolucao::HabilitaTributacao(const QString& icms, const QString& ipi, const QString& pis)
{
    DataSet& ds = row();
    // Brings the edits and the row's tax fields into line with the three situation codes. The
    // codes come as arguments, so an exit can pass the one it has just validated. Values of a tax
    // that does not apply are set to zero, not just disabled, or they would still be saved and
    // summed from the row.
    const TiposTributacao t = LeTiposTributacao(icms, ipi, pis);
    // The writes that follow need an editable row; thus even a call that changes no value leaves
    // the dataset in edit.
    if (!Editando(&ds)) ds.edit();
    DefineNum(ds, "TIPO_TRIBUTACAO_ICMS", t.icms);
    U_KALVO::HabilitaDiferimento(Txt(ds, "SITUACAO_TRIBUTARIA_ICMS"), edtIcmsDiferido, t.diferimento);
    if (t.icms == 1) {
        Habilita(DBEdtReducaoICMS, t.reducao != 0);
        // With a situation without reduction, an old percentage must go, as CalculaImpostos would
        // still shrink the base with it.
        if (t.reducao == 0) DefineNum(ds, "REDUCAO_BASE_ICMS", 0);
        Habilita(DBEdtBCICMS, true);
    } else {
        Habilita(DBEdtReducaoICMS, false);
        // The zero rate sends CalculaImpostos to its first case, where no ICMS value arises.
        for (const char* campo : {"ALIQUOTA_ICMS_NFE", "REDUCAO_BASE_ICMS", "VALOR_ICMS"}) DefineNum(ds, campo, 0);
    }
    for (DbEdit* e : {DBEdtBCICMSST, DBEdtAliquotaICMSST, DBEdtReducaoICMSST, DBEdtValorICMSST}) Habilita(e, t.st == 1);
    if (t.st == 1) {
        // This flag is what opens the ST step of CalculaImpostos; the else branch clears it
        // together with the amounts.
        DefineNum(ds, "SUBSTITUICAO_TRIBUTARIA", 1);
    } else {
        for (const char* campo : {"BASE_CALCULO_ICMS_ST", "SUBSTITUICAO_TRIBUTARIA", "ALIQUOTA_ICMS_ST", "REDUCAO_BASE_ICMS_ST",
                                  "VALOR_ICMS_ST"})
            DefineNum(ds, campo, 0);
    }
    const double total = Num(ds, "VALOR_TOTAL");
    // The plain total serves as base here. When CalculaImpostos runs afterwards, it replaces this
    // with the base of its ICMS case, except under a valid SUFRAMA registration.
    DefineNum(ds, "BASE_CALCULO_IPI", total);
    if (t.ipi == 1) {
        // A total of 1000 at 5% gives 50. The product is not rounded to cents.
        DefineNum(ds, "VALOR_IPI", total * Num(ds, "ALIQUOTA_IPI_NFE") / 100);
    } else {
        DefineNum(ds, "ALIQUOTA_IPI_NFE", 0);
        DefineNum(ds, "VALOR_IPI", 0);
    }
    DefineNum(ds, "BASE_CALCULO_PIS", total);
    // Types 1 and 3 keep the rates typed in the row: a total of 200 at 1.65% gives a PIS of 3.30.
    // Other types lose rates and values alike, so a later change back finds the rates at zero.
    if (t.pisCofins == 1 || t.pisCofins == 3) {
        DefineNum(ds, "VALOR_PIS", Num(ds, "ALIQUOTA_PIS") * total / 100);
        DefineNum(ds, "VALOR_COFINS", Num(ds, "ALIQUOTA_COFINS") * total / 100);
    } else {
        for (const char* campo : {"ALIQUOTA_PIS", "ALIQUOTA_COFINS", "VALOR_PIS", "VALOR_COFINS"}) DefineNum(ds, campo, 0);
    }
}

// Computes one set of bases from the row and the extra columns, then stores the taxes asked for.
// The flags only choose what is stored: the total is rewritten and the ICMS case worked out even
// if all are false. The steps must keep their order, because later ones read fields that earlier
// ones wrote: ST uses the IPI value and the ICMS rate, and PIS and COFINS use the ICMS base.
void TF_NotasEntradaDetalheItemDevolucao::CalculaImpostos(bool icms, bool st, bool ipi, bool pis, bool cofins)
{
    DataSet& ds = row();
    if (!Editando(&ds)) ds.edit();
    // Guards against computing with another item's discounts and guide price; the reload also
    // drops that item's pending values.
    if (idExtras_ != ds.field(QStringLiteral("ID_DEVOLUCAO_CLIENTE_ITEM")).value()) leExtras();
    // Reads the row at the moment of the call, so after a write it gives the new value. Values
    // needed as they stood at the start are copied into constants.
    auto n = [&ds](const char* campo) { return Num(ds, campo); };
    const double orgaoPublico = extra("VENDA_ORGAO_PUBLICO");
    const double descPromo = extra("DESCONTO_PROMOCIONAL") / 100, descConc = extra("DESCONTO_CONCEDIDO") / 100;
    const double pauta = extra("VALOR_UNITARIO_PAUTA");
    const double seguro = n("VALOR_SEGURO");

    // 1.-2. The total, stored in cents as the row's total always is.
    const double q = texto(ds, "UNIDADE") == u"KG" && n("PESO") > 0 ? n("PESO") : n("QUANTIDADE");
    DefineNum(ds, "VALOR_TOTAL", Centavos(n("VALOR_UNITARIO") * q));
    // Read back after rounding, so the base starts from cents: 3 units at 1.234 give 3.70, not
    // 3.702.
    const double total = n("VALOR_TOTAL");
    const double aliquotaIcms = n("ALIQUOTA_ICMS_NFE"), reducao = n("REDUCAO_BASE_ICMS");

    // 3. The working base.
    double s = total;
    // With a total of 1000, a reduction of 10%, a promotional discount of 5% and insurance of 20,
    // s goes 900, 855, 875. The insurance is added last, so neither percentage reduces it. For a
    // public agency the reduction is not applied.
    if (orgaoPublico == 0 && aliquotaIcms > 0 && reducao > 0) s = total * (1 - reducao / 100);
    s = s - s * descPromo;
    s = s + seguro;

    // 4. A SUFRAMA registration valid on the issue day leaves the IPI alone (the return item has no
    // issue date of its own: the invoice's is the item's).
    const bool suframa = SuframaValida(CampoNota("DATA_EMISSAO"));
    if (ipi && !suframa && n("TIPO_TRIBUTACAO_IPI") != 1) {
        // The rate must be cleared before aliquotaIpi is read just below, otherwise the cases
        // would still work out an IPI for an item that has none.
        DefineNum(ds, "VALOR_IPI", 0);
        DefineNum(ds, "ALIQUOTA_IPI_NFE", 0);
    }
    const double aliquotaIpi = n("ALIQUOTA_IPI_NFE") / 100;

    // 5. The ICMS case.
    const double g = q * n("VALOR_UNITARIO") * (1 - descPromo) * (1 - descConc);
    // The unit price after both discounts, applied one after the other: 100 with 5% and 2% gives
    // 95, then 93.10. It is the price compared with the guide price; g is the same for the whole
    // quantity and comes from the unrounded product, not from VALOR_TOTAL.
    const double u = n("VALOR_UNITARIO") * (1 - descPromo) * (1 - descConc);
    double r = 0, B = 0, V = 0, Bi = 0, Vi = 0, W = 0;
    Variant modalidade;
    // Without a rate, or for a public agency, no ICMS is worked out: r and V stay 0, and step 6
    // stores that zero rate in the row.
    if (aliquotaIcms == 0 || orgaoPublico == 1) {
        // With the benefit, the base is net of both contributions: 1000 at 1.65% and 7.6% gives
        // 1000 - 16.50 - 76 = 907.50. Any other value of the field, including an absent one,
        // leaves s whole.
        B = NumeroNota("BENEFICIO_PIS_COFINS") != 1 ? s : s - s * n("ALIQUOTA_PIS") / 100 - s * n("ALIQUOTA_COFINS") / 100;
        // Has an effect only for a public agency, as the other way into this case is a rate of 0.
        if (suframa) B = B - B * aliquotaIcms / 100;
        Bi = B;
        Vi = aliquotaIpi * Bi;
    } else if (ramoAtividade == u"FRIG" || ramoAtividade == u"SOAP") {
        double J = 0;
        // The larger of net price and guide price sets the ICMS base. With quantity 10, guide
        // price 10 and insurance 5, a price of 12 gives J = Bi = 125 and modality 3; a price of 8
        // gives J = 105 and modality 1, while the IPI base stays at 80, the real price without
        // insurance. A guide price of 0 leads to the first branch for any price that is not
        // negative.
        if (u >= pauta) {
            J = g + seguro;
            Bi = J;
            modalidade = Variant(3);
        } else {
            Bi = g;
            J = pauta * q + seguro;
            modalidade = Variant(1);
        }
        Vi = aliquotaIpi * Bi;
        const double A = extra("AGREGAR_IPI_ICMS") == 1 ? Vi : 0;
        // The reduction is taken from J before the IPI is added. With J = 105, reduction 20%, IPI
        // 8 added and rate 18%: W = 21, B = 105 + 8 - 21 = 92, V = 16.56.
        W = reducao * J / 100;
        B = J + A - W;
        r = aliquotaIcms;
        V = r / 100 * B;
    } else {
        r = aliquotaIcms;
        // s already carries the reduction from step 3, so W stays 0 and no separate reduction
        // amount is recorded in this case.
        B = s;
        V = r / 100 * s;
        Bi = s;
        Vi = aliquotaIpi * Bi;
    }
    if (!modalidade.isEmptyOrNull()) {
        Define(ds, "MODALIDADE_ICMS", modalidade);
        // The detail's row may lack these columns, in which case Define does nothing; the pending
        // copy lets gravaModalidade write them to the stored item. The id goes along so that the
        // update hits this item.
        pendente.id = ds.field(QStringLiteral("ID_DEVOLUCAO_CLIENTE_ITEM")).value();
        pendente.modalidade = modalidade;
    }

    // 6. ICMS.
    if (icms) {
        DefineNum(ds, "ALIQUOTA_ICMS_NFE", r);
        DefineNum(ds, "BASE_CALCULO_ICMS", B);
        // Rate and base are stored for any situation, but the value only for type 1.
        const double valor = n("TIPO_TRIBUTACAO_ICMS") == 1 ? V : 0;
        // The deferred share is taken off the value alone: 16.56 with 25% deferred leaves 12.42. V
        // keeps the full amount for the PIS and COFINS deduction in step 9.
        DefineNum(ds, "VALOR_ICMS", valor * (1 - n("ICMS_DIFERIDO") / 100));
        DefineNum(ds, "BASE_ICMS_ISENTAS_OUTRAS", B);
        // W is positive only in the guide-price case with a reduction, so an ordinary item does
        // not overwrite BASE_REDUCAO.
        if (orgaoPublico == 0 && W > 0) {
            Define(ds, "BASE_REDUCAO", Variant(W));
            pendente.id = ds.field(QStringLiteral("ID_DEVOLUCAO_CLIENTE_ITEM")).value();
            pendente.baseReducao = Variant(W);
        }
        // Reads BASE_ICMS_ISENTAS_OUTRAS, written a few lines above, and so must stay after it.
        // Outside type 2 the discount is cleared.
        DefineNum(ds, "VALOR_DESCONTO_ICMS_ISENTO",
                  n("TIPO_TRIBUTACAO_ICMS") == 2 ? n("ALIQUOTA_DESCONTO_ICMS_ISENTO") * n("BASE_ICMS_ISENTAS_OUTRAS") / 100 : 0);
    }

    // 7. IPI.
    if (ipi && !suframa) {
        // The base is stored even when the IPI is not charged; the value was already set to zero
        // in step 4 for those items.
        if (n("TIPO_TRIBUTACAO_IPI") == 1) DefineNum(ds, "VALOR_IPI", Vi);
        DefineNum(ds, "BASE_CALCULO_IPI", Bi);
    }

    // 8. ST.
    if (st && n("SUBSTITUICAO_TRIBUTARIA") == 1) {
        // Starts from the discounted price plus insurance, not from B, so the guide price and the
        // ICMS reduction do not enter the ST base.
        const double N = g + seguro;
        // VALOR_IPI is read from the row, so it is the value step 7 has just stored; when that
        // step is skipped, the one already there counts.
        const double X = N + n("VALOR_FRETE") + n("VALOR_IPI");
        const double reducaoSt = n("REDUCAO_BASE_ICMS_ST") / 100;
        // With N = 1000, freight 50, IPI 50 and a margin of 40%, X is 1100 and STB 1540, before
        // any reduction or proportional annulment.
        const double STB = X * (1 + extra("MARGEM_LUCRO") / 100) * (1 - reducaoSt) * (1 - extra("ANULACAO_PROPORCIONAL") / 100);
        // A base or rate that is not positive stores nothing, so the row keeps its former ST
        // amounts.
        if (STB > 0 && n("ALIQUOTA_ICMS_ST") > 0) {
            DefineNum(ds, "BASE_CALCULO_ICMS_ST", STB);
            // The item's own ICMS is deducted: STB 1540 at 18% is 277.20, less 12% of 1000, gives
            // 157.20. The own rate is the one step 6 left in the row, so it is 0 in the first ICMS
            // case.
            DefineNum(ds, "VALOR_ICMS_ST", n("ALIQUOTA_ICMS_ST") / 100 * STB - n("ALIQUOTA_ICMS_NFE") / 100 * (N - N * reducaoSt));
        }
    }

    // 9. PIS and COFINS by the operation nature's tax observations.
    Query o;
    // Observations of the current company replace the general ones: if it has any for the tax,
    // only those match, otherwise those with a null or 0 company. Rows come back only if the
    // customer is a final consumer or the item's fiscal classification is not exempt.
    o.sql.assign({QStringLiteral("SELECT /*PRG# 8732*/ O.CODIGO_TIPO_IMPOSTO, O.CODIGO_EMPRESA, O.CODIGO_TIPO_TRIBUTACAO,"),
                  QStringLiteral("       (SELECT COUNT(*) FROM KALVO_MAT.OBSERVACAO_IMPOSTO C"),
                  QStringLiteral("         WHERE C.SEQUENCIAL_NATUREZA_OPERACAO = O.SEQUENCIAL_NATUREZA_OPERACAO"),
                  QStringLiteral("           AND C.CODIGO_TIPO_IMPOSTO = O.CODIGO_TIPO_IMPOSTO AND C.CODIGO_EMPRESA = :CODIGO_EMPRESA) CONT"),
                  QStringLiteral("  FROM KALVO_MAT.OBSERVACAO_IMPOSTO O"),
                  QStringLiteral(" WHERE O.SEQUENCIAL_NATUREZA_OPERACAO = :SEQUENCIAL_NATUREZA_OPERACAO"),
                  QStringLiteral("   AND O.CODIGO_TIPO_IMPOSTO IN (3, 4)"),
                  QStringLiteral("   AND NVL(O.CODIGO_EMPRESA, 0) = CASE WHEN (SELECT COUNT(*) FROM KALVO_MAT.OBSERVACAO_IMPOSTO C"),
                  QStringLiteral("                                             WHERE C.SEQUENCIAL_NATUREZA_OPERACAO = O.SEQUENCIAL_NATUREZA_OPERACAO"),
                  QStringLiteral("                                               AND C.CODIGO_TIPO_IMPOSTO = O.CODIGO_TIPO_IMPOSTO"),
                  QStringLiteral("                                               AND C.CODIGO_EMPRESA = :CODIGO_EMPRESA) > 0"),
                  QStringLiteral("                                     THEN :CODIGO_EMPRESA ELSE 0 END"),
                  QStringLiteral("   AND EXISTS (SELECT 1 FROM KALVO_FIS.EMPRESA E WHERE E.CODIGO_EMPRESA = :CODIGO_EMPRESA)"),
                  QStringLiteral("   AND (EXISTS (SELECT 1 FROM KALVO_FIN.CLIENTE CL WHERE CL.CODIGO_CLIENTE = :CODIGO_CLIENTE AND CL.CONSUMIDOR_FINAL = 1)"),
                  QStringLiteral("     OR EXISTS (SELECT 1 FROM KALVO_FIS.CLASSIFICACAO_FISCAL CF"),
                  QStringLiteral("                 WHERE CF.ID_CLASSIFICACAO_FISCAL = :ID_CLASSIFICACAO_FISCAL AND NVL(CF.ISENCAO_PIS_COFINS, 0) = 0))"),
                  QStringLiteral(" ORDER BY O.CODIGO_TIPO_IMPOSTO")});
    o.param(QStringLiteral("SEQUENCIAL_NATUREZA_OPERACAO")).setValue(ds.field(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).value());
    o.param(QStringLiteral("CODIGO_EMPRESA")).setValue(U_KALVO::EmpresaAtual());
    o.param(QStringLiteral("CODIGO_CLIENTE")).setValue(CampoNota("CODIGO_CLIENTE"));
    o.param(QStringLiteral("ID_CLASSIFICACAO_FISCAL")).setValue(ds.field(QStringLiteral("ID_CLASSIFICACAO_FISCAL")).value());
    o.open();
    // Without matching observations the loop does not run and the PIS and COFINS fields keep what
    // they had. Several rows for one tax simply store the same result again.
    for (o.first(); !o.eof(); o.next()) {
        if (Num(o, "CODIGO_TIPO_IMPOSTO") == 3) {
            if (!pis) continue;
            // With the deduction, the ICMS leaves the base: B = 1000 and V = 180 give 820, and at
            // 1.65% a PIS of 13.53. V is the amount before deferral and before the type check in
            // step 6.
            DefineNum(ds, "BASE_CALCULO_PIS", NumeroNota("DEDUZ_ICMS_PIS") == 1 ? B - V : B);
            DefineNum(ds, "VALOR_PIS", n("BASE_CALCULO_PIS") * n("ALIQUOTA_PIS") / 100);
        } else if (cofins) {
            // The query brings only types 3 and 4, so this branch is type 4. COFINS has its own
            // deduction flag on the invoice, so its base can differ from the PIS one.
            DefineNum(ds, "BASE_CALCULO_COFINS", NumeroNota("DEDUZ_ICMS_COFINS") == 1 ? B - V : B);
            DefineNum(ds, "VALOR_COFINS", n("BASE_CALCULO_COFINS") * n("ALIQUOTA_COFINS") / 100);
        }
    }
}

} // namespace U_NotasEntradaDetalheItemDevolucao
