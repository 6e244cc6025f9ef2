// The material item editor: its screen, the opening steps, save and the close checks, and the
// rounding routines. The material, quantity and value rules are in
// U_NotasEntradaDetalheItemValores.cpp.
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "invoice_items/U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"

#include <cmath>
#include <utility>
#include <QGridLayout>
#include <QSignalBlocker>
#include <QHBoxLayout>
#include <QVBoxLayout>
#include "frame/C_EntryGrid.h"
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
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
#include "platform/ui/grid/DataGrid.h"

namespace U_NotasEntradaDetalheItem {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSetState;
using plat::db::Query;

// The destructor resets this only when it still points at the instance being destroyed, so a newer
// editor is not lost.
TF_NotasEntradaDetalheItem* F_NotasEntradaDetalheItem = nullptr;

namespace {

QColor clMenu() { return colorFromName(QStringLiteral("clMenu")); }

// Empty, null and unreadable values all become 0, so a caller that must tell an empty column from
// a zero has to test the Variant itself.
double numeroDe(const Variant& v)
{
    if (v.isEmptyOrNull()) return 0;
    try {
        return v.toDouble();
    } catch (const std::exception&) {
        return 0;
    }
}

// A one-off query on the shared session, freed on return.
std::unique_ptr<Query> consulta(const QStringList& sql, std::initializer_list<std::pair<const char*, Variant>> valores)
{
    // The query comes back open on its first row, if there is one. Its values are bound by
    // parameter name, so each name in the list must appear in the SQL.
    auto q = std::make_unique<Query>();
    q->sql.assign(sql);
    for (const auto& [nome, v] : valores) q->param(QString::fromLatin1(nome)).setValue(v);
    q->open();
    return q;
}

} // namespace

// Each call is a round trip to the database, made so that the result follows its ROUND, with
// halves away from zero. Use RedondaValores where halves must go to even.
double Redonda(double VR, int casasDecimais)
{
    auto q = consulta({QStringLiteral("select /*PRG #1757*/ round(:valor,:casas_decimais) valor from dual")},
                      {{"valor", Variant(VR)}, {"casas_decimais", Variant(casasDecimais)}});
    return numeroDe(q->field(QStringLiteral("valor")).value());
}

double RedondaValores(double Vr, unsigned char Casas)
{
    // std::nearbyint rounds halves to even in the default rounding mode; the divisor follows the
    // number of places.
    const double escala = std::pow(10.0, Casas);
    // 0.125 at two places becomes 12.5, then 12, and returns 0.12, where a ROUND with halves away
    // from zero gives 0.13.
    return std::nearbyint(Vr * escala) / escala;
}

// Returns 0 when no product is tied to the material, so 0 must be read as "none"; with several,
// the first row returned counts.
double SequencialProdutoMaterial(double codigoMaterial)
{
    auto q = consulta({QStringLiteral("SELECT /*PRG# 6775*/ SEQUENCIAL_PRODUTO FROM KALVO_VEN.PRODUTO WHERE CODIGO_MATERIAL = :codigo_material")},
                      {{"codigo_material", Variant(codigoMaterial)}});
    return q->isEmpty() ? 0.0 : numeroDe(q->field(0).value());
}

// Builds the screen bound to a row owned by the invoice detail, then the look-up and chain
// queries, and connects the events last. Controls and pages must exist before the routines that
// fill or wire them are called.
TF_NotasEntradaDetalheItem::TF_NotasEntradaDetalheItem(QWidget* owner, const QString& name) : TF_DetailGrid2(owner, name)
{
    setCaption(QStringLiteral("Detalhes Item Entrada - Suprimentos"));
    // The row source is found by name in the detail screen, which must therefore be created first.
    // The constructor stops below when it is not there, before any control is bound to it.
    DS_Item = plat::db::findDataSource(QStringLiteral("F_NotasEntradaDetalhe.DS_Item_Entrada"));
    FonteDaLinha = DS_Item;
    if (!DS_Item) throw std::runtime_error("A tela F_NotasEntradaDetalhe precisa existir antes de F_NotasEntradaDetalheItem.");

    // Binding at creation means that typing goes straight into the detail's item row; the editor
    // keeps no copy of these values.
    auto edit = [this](QWidget* pai, const char* nome, const char* campo) {
        auto* e = new DbEdit(pai);
        e->setObjectName(QString::fromLatin1(nome));
        e->setDataSource(DS_Item);
        e->setDataField(QString::fromLatin1(campo));
        return e;
    };
    auto texto = [](QWidget* pai, const char* nome, plat::db::DataSource* ds, const char* campo) {
        auto* t = new DbText(pai);
        t->setObjectName(QString::fromLatin1(nome));
        t->setDataSource(ds);
        t->setDataField(QString::fromLatin1(campo));
        return t;
    };
    auto botao = [](QWidget* pai, const char* nome, const QString& caption = QStringLiteral("...")) {
        auto* b = new ToolButton(caption, pai);
        b->setObjectName(QString::fromLatin1(nome));
        // A click leaves the keyboard focus in the field beside the button.
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    auto rotulo = [](QWidget* pai, const char* t, const char* nome = nullptr) {
        auto* l = new Label(QString::fromUtf8(t), pai);
        if (nome) l->setObjectName(QString::fromLatin1(nome));
        return l;
    };
    auto marca = [this](QWidget* pai, const char* nome, const char* caption, const char* campo) {
        auto* c = new DbCheckBox(QString::fromUtf8(caption), pai);
        c->setObjectName(QString::fromLatin1(nome));
        // The columns hold 1 and 0, and the rest of the editor tests them as numbers, as FormShow
        // does with APLICACAO_DIRETA.
        c->valueChecked = QStringLiteral("1");
        c->valueUnchecked = QStringLiteral("0");
        c->setDataSource(DS_Item);
        c->setDataField(QString::fromLatin1(campo));
        return c;
    };
    auto painel = [](QWidget* pai, const char* nome) {
        auto* p = new Panel(pai);
        p->setObjectName(QString::fromLatin1(nome));
        return p;
    };

    auto* corpo = new QWidget(this);
    auto* v = new QVBoxLayout(corpo);

    // Top panel: warehouse and the material group.
    Panel1 = painel(corpo, "Panel1");
    auto* g1 = new QGridLayout(Panel1);
    DBEdit11 = edit(Panel1, "DBEdit11", "CODIGO_ALMOXARIFADO");
    b_almoxarifado = botao(Panel1, "b_almoxarifado");
    DBText3 = texto(Panel1, "DBText3", DS_Item, "NOME_ALMOXARIFADO");
    g1->addWidget(rotulo(Panel1, "Almoxarifado"), 0, 0);
    g1->addWidget(DBEdit11, 0, 1);
    g1->addWidget(b_almoxarifado, 0, 2);
    g1->addWidget(DBText3, 0, 3);
    GroupBox3 = new GroupBox(QStringLiteral("Material"), Panel1);
    GroupBox3->setObjectName(QStringLiteral("GroupBox3"));
    auto* g3 = new QHBoxLayout(GroupBox3);
    pnlCodigoMaterial = painel(GroupBox3, "pnlCodigoMaterial");
    auto* hm = new QHBoxLayout(pnlCodigoMaterial);
    hm->setContentsMargins(0, 0, 0, 0);
    DBEdit1 = edit(pnlCodigoMaterial, "DBEdit1", "CODIGO_MATERIAL");
    b_fornecedor = botao(pnlCodigoMaterial, "b_fornecedor");
    DBText1 = texto(pnlCodigoMaterial, "DBText1", DS_Item, "NOME_MATERIAL");
    hm->addWidget(rotulo(pnlCodigoMaterial, "Código Material"));
    hm->addWidget(DBEdit1);
    hm->addWidget(b_fornecedor);
    hm->addWidget(DBText1, 1);
    pnlFabricante = painel(GroupBox3, "pnlFabricante");
    auto* hf = new QHBoxLayout(pnlFabricante);
    hf->setContentsMargins(0, 0, 0, 0);
    // Not bound to a column, unlike the fields around it: what is typed here does not reach the
    // row by itself and is handled in Edit1Exit.
    Edit1 = new Edit(pnlFabricante);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    hf->addWidget(rotulo(pnlFabricante, "Código Fabricante"));
    hf->addWidget(Edit1);
    pnlNotaSaida = painel(GroupBox3, "pnlNotaSaida");
    auto* hn = new QHBoxLayout(pnlNotaSaida);
    hn->setContentsMargins(0, 0, 0, 0);
    edtNotaRemessa = edit(pnlNotaSaida, "edtNotaRemessa", "NOTA_REMESSA");
    btnNotaRemessa = botao(pnlNotaSaida, "btnNotaRemessa");
    hn->addWidget(rotulo(pnlNotaSaida, "Nota Remessa"));
    hn->addWidget(edtNotaRemessa);
    hn->addWidget(btnNotaRemessa);
    // A plain box without a data source; FormShow sets it from APLICACAO_DIRETA each time the
    // editor opens.
    CheckBox1 = new CheckBox(QString::fromUtf8("Aplicação Direta"), GroupBox3);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    g3->addWidget(pnlCodigoMaterial, 3);
    g3->addWidget(pnlFabricante, 1);
    g3->addWidget(pnlNotaSaida, 1);
    g3->addWidget(CheckBox1);
    g1->addWidget(GroupBox3, 1, 0, 1, 4);
    g1->setColumnStretch(3, 1);
    v->addWidget(Panel1);

    PageControl1 = new PageControl(corpo);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    TabSheet1 = PageControl1->addSheet(QStringLiteral("TabSheet1"), QStringLiteral("Entrada"));
    TabSheet2 = PageControl1->addSheet(QStringLiteral("TabSheet2"), QString::fromUtf8("Distribuição Financeira"));
    TabLoteValidade = PageControl1->addSheet(QStringLiteral("TabLoteValidade"), QStringLiteral("Lote Validade"));
    v->addWidget(PageControl1, 1);

    // Entry tab: quantities and values, the stock group and the taxation group.
    auto* ge = new QGridLayout(TabSheet1);
    Panel5 = painel(TabSheet1, "Panel5");
    auto* g5 = new QGridLayout(Panel5);
    // The two unit combos get their row field and list further down, once the queries behind them
    // exist.
    DBLookupComboBox1 = new DbLookupCombo(Panel5);
    DBLookupComboBox1->setObjectName(QStringLiteral("DBLookupComboBox1"));
    DBLookupComboBox2 = new DbLookupCombo(Panel5);
    DBLookupComboBox2->setObjectName(QStringLiteral("DBLookupComboBox2"));
    DBEdit13 = edit(Panel5, "DBEdit13", "QUANTIDADE_CONVERSAO");
    DBEdit2 = edit(Panel5, "DBEdit2", "QUANTIDADE_UND");
    Label23 = rotulo(Panel5, "Quantidade Caixas / Peças", "Label23");
    DBEdit19 = edit(Panel5, "DBEdit19", "QUANTIDADE_CAIXA");
    DBEdit3 = edit(Panel5, "DBEdit3", "VALOR_UNITARIO_ITEM");
    DBEdit12 = edit(Panel5, "DBEdit12", "PERCENTUAL_DESCONTO_ITEM");
    DBEdit17 = edit(Panel5, "DBEdit17", "VALOR_DESCONTO_ITEM");
    DBEdit14 = edit(Panel5, "DBEdit14", "VALOR_MERCADORIA");
    DBEdit15 = edit(Panel5, "DBEdit15", "VALOR_IPI");
    DBEdit16 = edit(Panel5, "DBEdit16", "VALOR_FRETE");
    // Each entry takes two grid cells, the label and then the control. A null label stands for
    // Label23, which is kept as a member because FormShow hides it together with DBEdit19.
    struct Linha5 { const char* rotulo; QWidget* w; int linha, coluna; };
    for (const Linha5& l : {Linha5{"Unidade Compra", DBLookupComboBox1, 0, 0}, Linha5{"Unidade Estoque", DBLookupComboBox2, 0, 2},
                            Linha5{"Quantidade Compra", DBEdit13, 1, 0}, Linha5{"Quantidade Estoque", DBEdit2, 1, 2},
                            Linha5{nullptr, DBEdit19, 1, 4}, Linha5{"Valor Unitário", DBEdit3, 2, 0},
                            Linha5{"Desconto %", DBEdit12, 2, 2}, Linha5{"Desconto", DBEdit17, 2, 4},
                            Linha5{"Valor Total", DBEdit14, 3, 0}, Linha5{"Valor IPI", DBEdit15, 3, 2},
                            Linha5{"Valor Frete", DBEdit16, 3, 4}}) {
        g5->addWidget(l.rotulo ? rotulo(Panel5, l.rotulo) : static_cast<QWidget*>(Label23), l.linha, l.coluna);
        g5->addWidget(l.w, l.linha, l.coluna + 1);
    }
    ge->addWidget(Panel5, 0, 0);

    // The stock group's places are the ones the country layout moves.
    GroupBox2 = new GroupBox(QStringLiteral("Estoque"), TabSheet1);
    GroupBox2->setObjectName(QStringLiteral("GroupBox2"));
    // The children of this group are placed by coordinates and no layout sizes it, so width and
    // height are set by hand; the rightmost fields end at 260 + 90 = 350.
    GroupBox2->setMinimumWidth(362);
    Label6 = rotulo(GroupBox2, "Desconto %", "Label6");
    DBEdit6 = edit(GroupBox2, "DBEdit6", "PERCENTUAL_DESCONTO");
    Label9 = rotulo(GroupBox2, "Desconto", "Label9");
    DBEdit7 = edit(GroupBox2, "DBEdit7", "VALOR_DESCONTO");
    Label8 = rotulo(GroupBox2, "Acréscimo %", "Label8");
    DBEdit8 = edit(GroupBox2, "DBEdit8", "PERCENTUAL_ACRESCIMO");
    Label7 = rotulo(GroupBox2, "Acréscimo", "Label7");
    DBEdit9 = edit(GroupBox2, "DBEdit9", "VALOR_ACRESCIMO");
    Label10 = rotulo(GroupBox2, "Custo Médio Unitário", "Label10");
    DBEdit10 = edit(GroupBox2, "DBEdit10", "VALOR_UNITARIO");
    // The average unit cost is shown for information and cannot be typed.
    DBEdit10->setEnabled(false);
    plat::ui::setBounds(Label6, 8, 19, 84, 16);
    plat::ui::setBounds(DBEdit6, 94, 15, 80, 22);
    plat::ui::setBounds(Label9, 184, 19, 74, 16);
    plat::ui::setBounds(DBEdit7, 260, 15, 90, 22);
    plat::ui::setBounds(Label8, 8, 47, 84, 16);
    plat::ui::setBounds(DBEdit8, 94, 43, 80, 22);
    plat::ui::setBounds(Label7, 184, 47, 74, 16);
    plat::ui::setBounds(DBEdit9, 260, 43, 90, 22);
    cbIcms = marca(GroupBox2, "cbIcms", "Credita ICMS", "CREDITA_ICMS");
    cbIpi = marca(GroupBox2, "cbIpi", "Credita IPI", "CREDITA_IPI");
    cbPis = marca(GroupBox2, "cbPis", "Credita PIS", "CREDITA_PIS");
    cbCofins = marca(GroupBox2, "cbCofins", "Credita COFINS", "CREDITA_COFINS");
    CBICMSST = marca(GroupBox2, "CBICMSST", "Credita ICMS ST", "CREDITA_ICMS_ST");
    plat::ui::setBounds(cbIcms, 8, 71, 116, 18);
    plat::ui::setBounds(cbIpi, 126, 71, 110, 18);
    plat::ui::setBounds(cbPis, 240, 71, 110, 18);
    plat::ui::setBounds(cbCofins, 8, 91, 116, 18);
    plat::ui::setBounds(CBICMSST, 126, 91, 130, 18);
    // These two places and the height of 166 are written again in layoutDoPais, which restores
    // them outside the Paraguay layout; change both together.
    plat::ui::setBounds(Label10, 8, 116, 150, 16);
    plat::ui::setBounds(DBEdit10, 160, 113, 110, 22);
    GroupBox2->setFixedHeight(166);
    ge->addWidget(GroupBox2, 0, 1, Qt::AlignTop);

    GroupBox4 = new GroupBox(QString::fromUtf8("Tributação"), TabSheet1);
    GroupBox4->setObjectName(QStringLiteral("GroupBox4"));
    auto* g4 = new QGridLayout(GroupBox4);
    DBEdit22 = edit(GroupBox4, "DBEdit22", "CODIGO_NATUREZA_OPERACAO");
    DBEdit24 = edit(GroupBox4, "DBEdit24", "NCM_ITEM");
    g4->addWidget(rotulo(GroupBox4, "CFOP"), 0, 0);
    g4->addWidget(DBEdit22, 0, 1);
    g4->addWidget(rotulo(GroupBox4, "NCM"), 0, 2);
    g4->addWidget(DBEdit24, 0, 3);
    PageControl2 = new PageControl(GroupBox4);
    PageControl2->setObjectName(QStringLiteral("PageControl2"));
    TabSheet3 = PageControl2->addSheet(QStringLiteral("TabSheet3"), QStringLiteral("ICMS"));
    TbS_TributacaoMonofasica = PageControl2->addSheet(QStringLiteral("TbS_TributacaoMonofasica"), QString::fromUtf8("Tributação Monofásica"));
    TabSheet4 = PageControl2->addSheet(QStringLiteral("TabSheet4"), QStringLiteral("ICMS ST"));
    TabSheet5 = PageControl2->addSheet(QStringLiteral("TabSheet5"), QStringLiteral("IPI"));
    TabSheet6 = PageControl2->addSheet(QStringLiteral("TabSheet6"), QStringLiteral("PIS/COFINS"));
    TabSheet7 = PageControl2->addSheet(QStringLiteral("TabSheet7"), QStringLiteral("ISS"));
    TabIVA = PageControl2->addSheet(QStringLiteral("TabIVA"), QStringLiteral("IVA"));
    tbDifal = PageControl2->addSheet(QStringLiteral("tbDifal"), QStringLiteral("DIFAL"));
    g4->addWidget(PageControl2, 1, 0, 1, 4);
    ge->addWidget(GroupBox4, 1, 0, 1, 2);

    // Called once the tax pages have been added, since the controls of each tax go on them.
    montaAbasImpostos(g4);
    ge->setRowStretch(1, 1);

    // Cost distribution and batches.
    montaRateio();
    montaLotes();

    // Own look-ups and the complement chain.
    Q_Unidade = C_EntryGrid::NovaQuery(this, "Q_Unidade", {
        QStringLiteral("SELECT /*PRG# 6775*/ U.CODIGO_UNIDADE_MEDIDA, U.DESCRICAO"),
        QStringLiteral("  FROM KALVO_MAT.Unidade_Medida U"),
        QStringLiteral(" INNER JOIN KALVO_MAT.Conversao_Unidade C ON C.Unidade_Medida_Conversao = U.Codigo_Unidade_Medida"),
        QStringLiteral(" WHERE C.Codigo_Material = :material"),
        QStringLiteral(" ORDER BY U.codigo_unidade_medida")});
    DS_Unidade = C_EntryGrid::NovaFonte(this, "DS_Unidade", Q_Unidade);
    // Joins the material's equivalent units with its conversion units. The final ORDER BY 1 sorts
    // the whole union by unit code, not just the second half.
    Q_UndEquivalente = C_EntryGrid::NovaQuery(this, "Q_UndEquivalente", {
        QStringLiteral("SELECT /*PRG# 6775*/ U.CODIGO_UNIDADE_MEDIDA, U.DESCRICAO"),
        QStringLiteral("  FROM KALVO_MAT.UNIDADE_EQUIVALENTE E"),
        QStringLiteral(" INNER JOIN KALVO_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = E.CODIGO_UNIDADE_MEDIDA"),
        QStringLiteral(" WHERE E.CODIGO_MATERIAL = :CODIGO_MATERIAL"),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT U.CODIGO_UNIDADE_MEDIDA, U.DESCRICAO"),
        QStringLiteral("  FROM KALVO_MAT.CONVERSAO_UNIDADE C"),
        QStringLiteral(" INNER JOIN KALVO_MAT.UNIDADE_MEDIDA U ON U.CODIGO_UNIDADE_MEDIDA = C.UNIDADE_MEDIDA_CONVERSAO"),
        QStringLiteral(" WHERE C.CODIGO_MATERIAL = :CODIGO_MATERIAL"),
        QStringLiteral(" ORDER BY 1")});
    DS_UndEquivalente = C_EntryGrid::NovaFonte(this, "DS_UndEquivalente", Q_UndEquivalente);
    // The list shows the description while the row stores the unit code; what differs between the
    // two combos is the list source and the target column.
    for (DbLookupCombo* c : {DBLookupComboBox1, DBLookupComboBox2}) {
        c->keyField = QStringLiteral("CODIGO_UNIDADE_MEDIDA");
        c->listField = QStringLiteral("DESCRICAO");
        c->setDataSource(DS_Item);
    }
    DBLookupComboBox1->setListSource(DS_Unidade);
    DBLookupComboBox1->setDataField(QStringLiteral("CODIGO_UNIDADE_MEDIDA"));
    DBLookupComboBox2->setListSource(DS_UndEquivalente);
    DBLookupComboBox2->setDataField(QStringLiteral("UNIDADE_ENTRADA"));

    // The chain is matched on the number and series a complementary invoice records, and on
    // the same supplier (customer for a return category).
    const QString parte = QStringLiteral("   AND ((:devolucao = 0 AND %1.CODIGO_FORNECEDOR = :cli_for) OR (:devolucao <> 0 AND %1.CODIGO_CLIENTE = :cli_for))");
    // Both directions return the same columns, so either result can be read the same way.
    // COD_CLI_FOR holds the customer when the category is a return and the supplier otherwise; an
    // invoice without a category counts as no return.
    auto colunasCadeia = [](const char* ne) {
        const QString n = QString::fromLatin1(ne);
        return QStringLiteral("SELECT /*PRG# 6775*/ %1.SEQUENCIAL_NOTA_ENTRADA, %1.CODIGO_EMPRESA, %1.NOTA_ENTRADA, %1.SERIE, "
                              "%1.CODIGO_FORNECEDOR, %1.CODIGO_CLIENTE,\n"
                              "       DECODE(NVL(C.DEVOLUCAO, 0), 0, %1.CODIGO_FORNECEDOR, %1.CODIGO_CLIENTE) COD_CLI_FOR, NVL(C.DEVOLUCAO, 0) DEVOLUCAO")
            .arg(n);
    };
    // Forward step: NE is the invoice given, and NE2 is one that records NE's number and series as
    // the invoice it complements.
    Q_NF_Complementar = C_EntryGrid::NovaQuery(this, "Q_NF_Complementar", {
        colunasCadeia("NE2"),
        QStringLiteral("  FROM KALVO_MAT.NOTA_ENTRADA NE"),
        QStringLiteral(" INNER JOIN KALVO_MAT.NOTA_ENTRADA NE2 ON NE2.NOTA_COMPLEMENTO = NE.NOTA_ENTRADA AND NE2.SERIE_COMPLEMENTO = NE.SERIE"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = NE2.SEQUENCIAL_CATEGORIA_ENTRADA"),
        QStringLiteral(" WHERE NE.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada AND NE.CODIGO_EMPRESA = :empresa"),
        parte.arg(QStringLiteral("NE2")),
        QStringLiteral(" ORDER BY NE2.SEQUENCIAL_NOTA_ENTRADA")});
    // Backward step, with the aliases in swapped roles: NE2 is the invoice given and NE the one
    // whose number and series it records.
    Q_NF_Origem = C_EntryGrid::NovaQuery(this, "Q_NF_Origem", {
        colunasCadeia("NE"),
        QStringLiteral("  FROM KALVO_MAT.NOTA_ENTRADA NE2"),
        QStringLiteral(" INNER JOIN KALVO_MAT.NOTA_ENTRADA NE ON NE.NOTA_ENTRADA = NE2.NOTA_COMPLEMENTO AND NE.SERIE = NE2.SERIE_COMPLEMENTO"),
        QStringLiteral("  LEFT JOIN KALVO_MAT.CATEGORIA_NOTA_ENTRADA C ON C.SEQUENCIAL_CATEGORIA_ENTRADA = NE.SEQUENCIAL_CATEGORIA_ENTRADA"),
        QStringLiteral(" WHERE NE2.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada AND NE2.CODIGO_EMPRESA = :empresa"),
        parte.arg(QStringLiteral("NE")),
        QStringLiteral(" ORDER BY NE.SEQUENCIAL_NOTA_ENTRADA")});
    // Brings the rows of one material in one invoice with the invoice totals that costs are shared
    // by. The totals carry the _NOTA suffix to stay distinct from the item columns that IE.*
    // brings in.
    Q_NF_Item = C_EntryGrid::NovaQuery(this, "Q_NF_Item", {
        QStringLiteral("SELECT /*PRG# 6775*/ NE.CODIGO_INDICE, NE.DATA_EMISSAO, NE.CODIGO_EMPRESA, NE.TOTAL_PRODUTOS TOTAL_PRODUTOS_NOTA,"),
        QStringLiteral("       NE.DESCONTOS DESCONTOS_NOTA, NE.DESPESAS_ACESSORIAS DESPESAS_ACESSORIAS_NOTA, NE.FRETE FRETE_NOTA, IE.*"),
        QStringLiteral("  FROM KALVO_MAT.NOTA_ENTRADA NE"),
        QStringLiteral(" INNER JOIN KALVO_MAT.ITEM_ENTRADA IE ON IE.SEQUENCIAL_NOTA_ENTRADA = NE.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral(" WHERE NE.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada AND IE.CODIGO_MATERIAL = :codigo_material"),
        QStringLiteral(" ORDER BY IE.SEQUENCIAL_ITEM_ENTRADA")});

    C_Global_Form::LayoutTela(*this)->addWidget(corpo, 1);
    resize(900, 640);

    // The editor only edits existing items.
    B_Novo->setVisible(false);
    Novo1->setVisible(false);

    onCreate = [this](Form&) { FormCreate(); };
    onShow = [this](Form&) { FormShow(); };
    onClose = [this](Form&, CloseAction& action) { FormClose(action); };
    events(B_Grava).onClick = [this](QWidget*) { B_GravaClick(); };
    events(DBEdit1).onExit = [this](QWidget*) { DBEdit1Exit(); };
    events(Edit1).onExit = [this](QWidget*) { Edit1Exit(); };
    events(edtNotaRemessa).onExit = [this](QWidget*) { edtNotaRemessaExit(); };
    // Leaving the purchase quantity runs DBEdit2Enter, the routine named after the stock quantity
    // field that comes next.
    events(DBEdit13).onExit = [this](QWidget*) { DBEdit2Enter(); };
    events(DBEdit2).onExit = [this](QWidget*) { DBEdit2Exit(); };
    // The order matters: the item total feeds the overall total, which the unit cost then reads.
    // Price and item discount need all three steps; IPI and freight do not change the item's own
    // total and skip the first.
    auto totais = [this](bool item) {
        return [this, item](QWidget*) {
            if (item) Valor_Total_Item();
            Valor_Total();
            Valor_Unitario();
        };
    };
    events(DBEdit3).onExit = totais(true);
    events(DBEdit17).onExit = totais(true);
    events(DBEdit15).onExit = totais(false);
    events(DBEdit16).onExit = totais(false);
    // Stock discount and surcharge, as percentage or amount, recompute the unit cost alone.
    for (DbEdit* e : {DBEdit6, DBEdit7, DBEdit8, DBEdit9}) events(e).onExit = [this](QWidget*) { Valor_Unitario(); };
    events(DBEdit12).onExit = [this](QWidget*) { DBEdit12Exit(); };
    events(DBEdit14).onExit = [this](QWidget*) { DBEdit14Exit(); };
    events(DBEdit19).onExit = [this](QWidget*) { DBEdit19Exit(); };
    ligaImpostos();
}

TF_NotasEntradaDetalheItem::~TF_NotasEntradaDetalheItem()
{
    if (F_NotasEntradaDetalheItem == this) F_NotasEntradaDetalheItem = nullptr;
}

// ---------------------------------------------------------------------------------------------
// The rows the editor reads.


plat::db::DataSet* TF_NotasEntradaDetalheItem::notaEntrada() const
{
    // Looked up by name at each call, because the screen belongs to another form and may not be
    // open; callers must be ready for a null pointer.
    return plat::db::findDataSet(QStringLiteral("F_NotasEntrada.Q_Nota_Entrada"));
}

plat::db::DataSet* TF_NotasEntradaDetalheItem::itensDoDetalhe() const
{
    return plat::db::findDataSet(QStringLiteral("F_NotasEntradaDetalhe.Q_Item_Entrada"));
}

plat::db::DataSet* TF_NotasEntradaDetalheItem::notaDoDetalhe() const
{
    // Null when the detail screen is not open, is of another type or has no main table; FormShow
    // tests for this before reading a field.
    auto* d = dynamic_cast<C_DetailGrid::TF_DetailGrid*>(plat::db::findComponent(QStringLiteral("F_NotasEntradaDetalhe")));
    return d && d->MainTable ? d->MainTable.data() : nullptr;
}

// True while the row can take values, that is in Edit or Insert; without a row it is false.
bool TF_NotasEntradaDetalheItem::editando() const
{
    const plat::db::DataSet* ds = linha();
    return ds && (ds->state() == DataSetState::Edit || ds->state() == DataSetState::Insert);
}

// A missing row and an unknown column both read as null, so the callers need no test of their own
// before reading.
Variant TF_NotasEntradaDetalheItem::valor(const char* campo) const
{
    const plat::db::DataSet* ds = linha();
    const plat::db::Field* f = ds ? ds->findField(QString::fromLatin1(campo)) : nullptr;
    return f ? f->value() : Variant::null();
}

double TF_NotasEntradaDetalheItem::num(const char* campo) const { return numeroDe(valor(campo)); }

// Has no guard like the one in valor: there must be a row, which FormShow makes sure of at its
// start, and the column must exist in it.
void TF_NotasEntradaDetalheItem::define(const char* campo, const Variant& v)
{
    linha()->field(QString::fromLatin1(campo)).setValue(v);
}

Variant TF_NotasEntradaDetalheItem::daNota(const char* campo) const
{
    const plat::db::DataSet* n = notaEntrada();
    const plat::db::Field* f = n ? n->findField(QString::fromLatin1(campo)) : nullptr;
    return f ? f->value() : Variant::null();
}

// The column name is put into the SQL text, as a name cannot be a bound parameter, so pass fixed
// names from the code. Each call runs a query; an invoice without a matching category gives null.
Variant TF_NotasEntradaDetalheItem::daCategoria(const char* coluna) const
{
    auto q = consulta({QStringLiteral("SELECT /*PRG# 6775*/ %1 FROM KALVO_MAT.CATEGORIA_NOTA_ENTRADA").arg(QString::fromLatin1(coluna)),
                       QStringLiteral(" WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :categoria_entrada")},
                      {{"categoria_entrada", daNota("SEQUENCIAL_CATEGORIA_ENTRADA")}});
    return q->isEmpty() ? Variant::null() : q->field(0).value();
}

// ---------------------------------------------------------------------------------------------
// Creation, opening, save and close.

void TF_NotasEntradaDetalheItem::FormCreate()
{
    // 1.
    TF_DetailGrid2::FormCreate();
    // 2. The cost-object dialog, owned by this editor.
    if (!U_NotasEntradaDetalheItemObjetoCustoDetalhe::F_NotasEntradaDetalheItemObjetoCustoDetalhe)
        plat::ui::createForm(U_NotasEntradaDetalheItemObjetoCustoDetalhe::F_NotasEntradaDetalheItemObjetoCustoDetalhe, this);
}

// Prepares the screen for the current row and does nothing without one. The step numbers do not
// run in sequence; what counts is the order of the code, where entry values are taken before the
// tax steps can write to the row.
void TF_NotasEntradaDetalheItem::FormShow()
{
    plat::db::DataSet* ds = linha();
    if (!ds) return;
    // 1.
    const QString sit = valor("CODIGO_SITUACAO_TRIBUTARIA").isNull() ? QString() : valor("CODIGO_SITUACAO_TRIBUTARIA").toString();
    // The full three-digit codes are compared here, while CalculaMonofasico works on the last two
    // digits: 015 here is 15 there.
    V_TributacaoMonofasica = sit == u"002" || sit == u"015" || sit == u"053" || sit == u"061";
    Old_SituacaoTributariaIcms_015 = sit == u"015";
    // 3. and 4. The DIEF choices of the item's CFOP and the retained ST formats.
    configurarDiefDaLinha();
    // Closed and opened again to fetch the formats afresh; the combo keeps its own list and has to
    // be reloaded after that.
    Q_FormatoICMSSTRetido->close();
    Q_FormatoICMSSTRetido->open();
    DBLCBFormatoICMSST->reloadList();
    // 2.
    PageControl1->setSheetEnabled(TabSheet1, true);
    // The page is enabled first, since an earlier opening on a returned invoice may have left it
    // disabled.
    PageControl1->setActivePage(TabSheet1);
    // 5.
    DBEdit1->setEnabled(true);
    const plat::db::DataSet* itens = itensDoDetalhe();
    if (!itens || itens->state() != DataSetState::Insert) {
        // Outside an insertion the item's warehouse is fixed, so the field and its search button
        // are locked together.
        DBEdit11->setEnabled(false);
        plat::ui::setColor(DBEdit11, clMenu());
        b_almoxarifado->setEnabled(false);
    }
    // 6.
    if (numeroDe(U_KALVO::LeConfiguracao(QStringLiteral("compra_grade"))) != 1) {
        // Without grid purchasing the material stays open to change and typing starts at the
        // quantity, in boxes when that field is shown.
        DBEdit1->setEnabled(true);
        plat::ui::setColor(DBEdit1, colors::window());
        b_fornecedor->setEnabled(true);
        FirstTabField = DBEdit19->isVisible() ? static_cast<QWidget*>(DBEdit19) : DBEdit13;
    } else if (ds->state() != DataSetState::Insert) {
        // With grid purchasing the material of an existing item is locked, and the first field
        // moves to the warehouse.
        DBEdit1->setEnabled(false);
        plat::ui::setColor(DBEdit1, clMenu());
        b_fornecedor->setEnabled(false);
        FirstTabField = DBEdit11;
    }
    // 7.
    if (valor("ALIQUOTA_ESTADO_ORIGEM").toString().trimmed().isEmpty() && num("ALIQUOTAESTADOORIGEM") > 0)
        define("ALIQUOTA_ESTADO_ORIGEM", valor("ALIQUOTAESTADOORIGEM"));
    // 8.
    valor_total.define(valor("VALOR_MERCADORIA"));
    // These entry values are what a later field exit compares with to tell whether the user
    // changed anything. Taken later, they could already hold amounts written by the tax steps.
    desconto.define(valor("PERCENTUAL_DESCONTO_ITEM"));
    qtde_caixas.define(valor("QUANTIDADE_CAIXA"));
    base.define(valor("BASE_CALCULO_ICMS"));
    aliq.define(valor("ICMS"));
    aliq_red.define(valor("REDUCAO_ICMS"));
    sit_trib.define(valor("CODIGO_SITUACAO_TRIBUTARIA"));
    sitTribIPI.define(valor("SITUACAO_TRIBUTARIA_IPI"));
    sit_trib_pis_cofins.define(valor("SITUACAO_TRIBUTARIA_PIS"));
    aliq_Desoneracao.define(valor("ALIQUOTA_DESONERACAO"));
    aliq_estado_origem.define(valor("ALIQUOTA_ESTADO_ORIGEM"));
    aliq_icms_interno.define(valor("ALIQUOTA_ICMS_INTERNO"));
    // 9.
    V_CodigoTipoTributacao = sit_trib.Old.isNull() || sit_trib.Old.toString().trimmed().isEmpty()
                                 ? -1 : int(num("CODIGO_TIPO_TRIBUTACAO"));
    {
        // The category's flags, as the invoice detail reads them.
        auto q = consulta({QStringLiteral("SELECT /*PRG# 6775*/ NVL(NOTA_TRANSFERENCIA_ICMS, 0), NVL(POSSUI_REGIME_ESPECIAL, 0)"),
                           QStringLiteral("  FROM KALVO_MAT.CATEGORIA_NOTA_ENTRADA WHERE SEQUENCIAL_CATEGORIA_ENTRADA = :categoria_entrada")},
                          {{"categoria_entrada", daNota("SEQUENCIAL_CATEGORIA_ENTRADA")}});
        // An invoice without a matching category counts as neither a transfer nor a special
        // regime.
        vnotaTransferenciaICMS = q->isEmpty() ? 0.0 : numeroDe(q->field(0).value());
        V_PossuiRegimeEspecial = q->isEmpty() ? 0.0 : numeroDe(q->field(1).value());
    }
    // The type passed is -1 when the item has no tax situation, so that an empty situation is not
    // taken for type 0.
    HabilitaIcmsDestacado(V_CodigoTipoTributacao);
    // 10. The opening's cost (step 28) comes once, after the tax steps.
    if (itens && itens->state() == DataSetState::Edit) {
        const AdiaCusto adia(*this);
        // Abertura leaves every switch off in ChavesDoInicio, so opening an item does not ask for
        // its filled amounts to be worked out again.
        verificaDoInicio(U_MotorImposto::Inicio::Abertura);
    }
    // 11.
    qBCMonoReten.define(valor("QBCMONORETEN"));
    // Read after step 10, so these entry values include whatever that step left in the row.
    adRemICMSReten.define(valor("ADREMICMSRETEN"));
    vICMSMonoReten.define(valor("VICMSMONORETEN"));
    qBCMonoRet.define(valor("QBCMONORET"));
    adRemICMSRet.define(valor("ADREMICMSRET"));
    vICMSMonoRet.define(valor("VICMSMONORET"));
    PercentualDestino.define(valor("PERCENTUAL_DESTINO"));
    // 12.
    TF_DetailGrid2::FormShow();
    // 13.
    if (valor("UTILIZACAO").isEmptyOrNull()) define("UTILIZACAO", Variant(QStringLiteral("C")));
    // 14.
    reabreUnidades();
    // Rounded by the database to four places, so a comparison with this figure needs a quantity
    // rounded in the same way.
    Qtde_Old = Redonda(num("QUANTIDADE_CONVERSAO"), 4);
    Qtde_Conv = 0;
    // 15.
    abreRateio();
    // 16.
    ValorAntigo = 0;
    LoteValidadeCompra = 0;
    // 17.
    const bool direta = num("APLICACAO_DIRETA") == 1;
    // The cost distribution tab appears when the invoice category asks for a cost object or when
    // the item goes to direct application; either is enough.
    PageControl1->setTabVisible(TabSheet2, numeroDe(daCategoria("objeto_custo_item_nota_entrada")) != 0 || direta);
    // 18.
    // 18. and 24.
    abreLotes();
    // 19.
    ClickAdiciona = false;
    // 20.
    const Variant caixa = daCategoria("utiliza_quantidade_caixa");
    // The label and the box field follow the category's setting together; a missing setting reads
    // as 0 and hides both.
    Label23->setVisible(numeroDe(caixa) == 1);
    DBEdit19->setVisible(numeroDe(caixa) == 1);
    // 21.
    {
        // Shown, not clicked: the page keeps the visibility of step 17.
        const QSignalBlocker bloqueio(CheckBox1);
        CheckBox1->setChecked(direta);
    }
    // 22.
    const bool retorno = daNota("ORIGEM").toString() == u"R";
    // An invoice whose origin is R can be looked at but not changed here: the header panel, both
    // pages and the batch button are locked.
    Panel1->setEnabled(!retorno);
    {
        // Disabled pages move the current page on: no page the user selected.
        const auto mudanca = std::exchange(PageControl1->onChange, nullptr);
        // The page handler is taken off only around these two calls and put back at once; left
        // off, later page changes by the user would go unhandled.
        PageControl1->setSheetEnabled(TabSheet1, !retorno);
        PageControl1->setSheetEnabled(TabSheet2, !retorno);
        PageControl1->onChange = mudanca;
    }
    b_ModificaLote->setEnabled(!retorno);
    // 23.
    plano_contas_unificado = int(numeroDe(U_KALVO::LeConfiguracao(QStringLiteral("plano_contas_unificado"))));
    // The index counts from 0, so this is the third grid column; moving the grid's columns means
    // changing it here too.
    DBGrid1->column(2).caption = plano_contas_unificado == 1 ? QString::fromUtf8("Conta Contábil") : QStringLiteral("Empenho");
    // 25.
    U_KALVO::HabilitaControles(GroupBox3, false);
    U_KALVO::HabilitaControles(Panel1, false);
    U_KALVO::HabilitaControles(Panel5, false);
    {
        // The guard lasts until the closing brace, so steps 26 to 30 fall under one postponement
        // instead of each bringing its own cost calculation.
        const AdiaCusto adia(*this);
        // 26.-28.
        aberturaImpostos();
        // 29.
        layoutDoPais();
        // 30.
        AtualizaIcmsDestacado();
    }
    PosicionaPainelNotaSaida();
    // 31.
    const plat::db::DataSet* nota = notaDoDetalhe();
    const plat::db::Field* bo = nota ? nota->findField(QStringLiteral("SOLICITAR_BOLETIM_OCORRENCIA")) : nullptr;
    const bool pauta = bo && numeroDe(bo->value()) == 1;
    // Both list-price boxes are shown for information when the invoice asks for an occurrence
    // report; they stay disabled even then.
    for (DbCheckBox* c : {ckbBaseICMSPauta, ckbBaseICMSSTPauta}) {
        c->setVisible(pauta);
        c->setEnabled(false);
    }
    // 32.
    const bool liberada = chkLiberadaValorDesoneracao->isChecked();
    // The field's colours tell whether its amount has been released for typing. The constant is in
    // blue-green-red order, a light yellow.
    plat::ui::setColor(DBEdit26, liberada ? colorFromBgr(0xAEFFFF) : colors::btnFace());
    plat::ui::setFontColor(DBEdit26, liberada ? QColor(Qt::black) : QColor(Qt::gray));
    // 30. and 33. The DIFAL tab by the CFOP; the single-phase tab by the material's product.
    HabilitaAbaDifal();
    // Neither of these two tabs is handled by layoutDoPais, so they are settled here, after the
    // country layout has chosen the others.
    ConfiguraTributacaoMonofasica(ProdutoMonofasico());
}

void TF_NotasEntradaDetalheItem::layoutDoPais()
{
    Variant pais;
    // An open configuration dataset of the invoice screen is preferred; otherwise the country is
    // read from the stored configuration. An empty value becomes 0 and gives the standard layout.
    if (plat::db::DataSet* cfg = plat::db::findDataSet(QStringLiteral("F_NotasEntrada.Q_ConfigKalvo")); cfg && cfg->active())
        pais = cfg->field(QStringLiteral("CODIGO_PAIS_EMPRESA")).value();
    else
        pais = U_KALVO::LeConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA"));
    const bool paraguai = numeroDe(pais) == 5860;
    for (QWidget* w : std::initializer_list<QWidget*>{cbIcms, cbIpi, cbPis, cbCofins, CBICMSST, Label6, DBEdit6, Label9, DBEdit7,
                                                      Label8, DBEdit8, Label7, DBEdit9})
        w->setVisible(!paraguai);
    // With the discount, surcharge and credit fields hidden, the unit cost moves up from the
    // fourth row to the first and the group shrinks to 45. The other figures are the ones the
    // constructor set, so switching back restores the layout.
    Label10->move(Label10->x(), paraguai ? 19 : 116);
    DBEdit10->move(DBEdit10->x(), paraguai ? 15 : 113);
    GroupBox2->setFixedHeight(paraguai ? 45 : 166);
    for (TabSheet* t : {TabSheet3, TabSheet4, TabSheet5, TabSheet6, TabSheet7}) PageControl2->setTabVisible(t, !paraguai);
    PageControl2->setTabVisible(TabIVA, paraguai);
    // Comes after the visibility changes, so that the page made current is one that is shown in
    // this layout.
    PageControl2->setActivePage(paraguai ? TabIVA : TabSheet3);
}

// Totals and unit cost are worked out once more before saving, so the stored row matches the
// fields as they stand. An exception in Grava leaves the editor open, because close is not
// reached.
void TF_NotasEntradaDetalheItem::B_GravaClick()
{
    Valor_Total();
    Valor_Unitario();
    Grava();
    fechandoAposGravar_ = true;
    // Resets the flag however close ends. If closing is refused, a later close by another way is
    // not reported as following a save.
    struct Fim {
        bool& f;
        ~Fim() { f = false; }
    } fim{fechandoAposGravar_};
    close();
}

// Returns false to keep the editor open. The comparison comes first, then the post of a batch
// still being edited, then the removal of empty batches; items that do not use batches pass at
// once.
bool TF_NotasEntradaDetalheItem::conferenciaDoLote(bool gravou)
{
    if (!usaLotes()) return true;
    // Reopened each time so that the total comes from the batches as the database has them now,
    // not from an earlier check.
    Q_TotalLote->close();
    Q_TotalLote->param(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")).setValue(valor("SEQUENCIAL_ITEM_ENTRADA"));
    Q_TotalLote->open();
    // The tolerance is half of the fourth decimal: 10 against 10.00004 passes and 10 against
    // 10.0001 does not. An item without batches totals 0 and is refused unless its quantity is 0
    // too.
    if (std::abs(numeroDe(Q_TotalLote->field(QStringLiteral("QUANTIDADE")).value()) - num("QUANTIDADE_UND")) > 0.00005) {
        QString texto = QStringLiteral("Quantidade da Nota divergente da Quantidade do Lote!");
        // Save ran before the check: say so, so that nobody takes the item for unsaved.
        if (gravou) texto += QString::fromUtf8("\nO item já foi gravado; acerte os lotes antes de sair.");
        messageDlg(texto, MsgType::Error, Btn::Ok);
        // The row is put back in edit, since a save before this check may have taken it out, and
        // the user has to be able to correct it.
        if (MainTable && !editando()) MainTable->edit();
        return false;
    }
    if (Q_LoteValidade->active() &&
        (Q_LoteValidade->state() == DataSetState::Edit || Q_LoteValidade->state() == DataSetState::Insert)) {
        // A refused batch (its message shown) keeps the editor open on it.
        try {
            Q_LoteValidade->post();
        } catch (const plat::SilentAbort&) {
            if (MainTable && !editando()) MainTable->edit();
            return false;
        }
    }
    // Reached only when the totals agree. Batches with quantity 0 add nothing to the total, so
    // removing them does not upset the comparison just made.
    Query apaga;
    apaga.sql.assign({QStringLiteral("DELETE /*PRG# 6775*/ FROM KALVO_MAT.LOTE_VALIDADE"),
                      QStringLiteral(" WHERE SEQUENCIAL_ITEM_ENTRADA = :SEQUENCIAL_ITEM_ENTRADA AND QUANTIDADE = 0")});
    apaga.param(QStringLiteral("SEQUENCIAL_ITEM_ENTRADA")).setValue(valor("SEQUENCIAL_ITEM_ENTRADA"));
    apaga.execSql();
    return true;
}

// Cost distribution, then batches, then the inherited close, each able to stop the closing. The
// inherited step may refuse as well, which is why the single-phase flag is reset only if the
// action still lets the form close. Without a row nothing is checked.
void TF_NotasEntradaDetalheItem::FormClose(CloseAction& action)
{
    if (!linha()) return;
    // 1.
    if (!rateioNoFechamento()) {
        // The return skips the remaining checks, so the user deals with one problem at a time and
        // no empty batch is deleted while the distribution is open.
        action = CloseAction::None;
        return;
    }
    // 2.
    if (!conferenciaDoLote(fechandoAposGravar_)) {
        action = CloseAction::None;
        return;
    }
    // 3.
    TF_DetailGrid2::FormClose(action);
    // 4.
    if (action != CloseAction::None) V_TributacaoMonofasica = false;
}

} // namespace U_NotasEntradaDetalheItem
