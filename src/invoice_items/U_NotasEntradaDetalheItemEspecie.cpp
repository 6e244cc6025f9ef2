// The livestock-species item editor: species, unit, CFOP and situation codes of a cattle item,
// every tax recomputed from the item's total by verifica_situacao.
#include "invoice_items/U_NotasEntradaDetalheItemEspecie.h"

#include <QGridLayout>
#include <QVBoxLayout>
#include "frame/C_Global_Form.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "invoice_items/U_NotasEntradaDetalheItemComum.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"

namespace U_NotasEntradaDetalheItemEspecie {

using namespace plat::ui;
using namespace U_NotasEntradaDetalheItemComum;
using plat::Variant;
using plat::db::DataSet;
using plat::db::DataSetState;
using plat::db::Query;

// Starts as null and is not set by the constructor; the destructor resets it if it still points at
// the form being destroyed.
TF_NotasEntradaDetalheItemEspecie* F_NotasEntradaDetalheItemEspecie = nullptr;

namespace {

// Trimming makes a code padded with blanks equal to the bare code, and a code of blanks only count
// as empty. The old and new situation comparisons rely on this.
QString texto(const DataSet& ds, const char* campo) { return Txt(ds, campo).trimmed(); }

// Shared by the ICMS and IPI situation checks. It is kept as UTF-8 bytes, so each use converts it
// with fromUtf8.
const char* const SituacaoInvalida = "Informe uma situação tributária válida";

} // namespace

// Builds the form in three stages: bind to the item's data source, create the controls, connect
// the handlers. Each stage uses what the one before has set, so the order matters.
TF_NotasEntradaDetalheItemEspecie::TF_NotasEntradaDetalheItemEspecie(QWidget* owner, const QString& name)
    : TF_DetailGrid5(owner, name)
{
    setCaption(QString::fromUtf8("Detalhes dos Itens da Nota de Entrada"));
    // The source is looked up by name and must be assigned before Construtor is created, because
    // that helper receives it and builds the bound editors.
    DataSource = plat::db::findDataSource(QStringLiteral("F_NotasEntradaDetalhe.DS_ItemEspecieNota"));
    FonteDaLinha = DataSource;
    const Construtor c(DataSource);

    Panel1 = new Panel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    auto* g = new QGridLayout(Panel1);
    // The addresses of the member pointers are passed so that the helper can fill in the button
    // and the description text. SpeedButton2 is used further down when the handlers are connected.
    DBEdit1 = c.linha(g, 0, 0, "Espécie Gado", "DBEdit1", "ID_ESPECIE_GADO", &SpeedButton2, "SpeedButton2", &DBText3,
                      "DBText3", "DESCRICAO");
    DBEdit5 = c.linha(g, 1, 0, "Unidade", "DBEdit5", "CODIGO_UNIDADE_MEDIDA", &SpeedButton3, "SpeedButton3");
    // The unit's description is created separately and placed by hand in column 3, the column that
    // stretches.
    DBText2 = c.texto(Panel1, "DBText2", "DESC_UNIDADE_MEDIDA");
    g->addWidget(DBText2, 1, 3);
    DBEdit2 = c.linha(g, 2, 0, "Quantidade", "DBEdit2", "QUANTIDADE");
    DBEdit3 = c.linha(g, 3, 0, "Valor Unitário", "DBEdit3", "VALOR_UNITARIO");
    DBEdit7 = c.linha(g, 4, 0, "Valor Total", "DBEdit7", "VALOR_TOTAL");
    g->setColumnStretch(3, 1);
    // Quantity, unit price and total start read-only and in the menu colour. FormShow later hands
    // the first two, but not the total, to AplicaAutorizacao with the user's permission.
    for (DbEdit* e : {DBEdit2, DBEdit3, DBEdit7}) {
        e->setReadOnly(true);
        setColor(e, colorFromName(QStringLiteral("clMenu")));
    }

    GroupBox1 = new GroupBox(QString::fromUtf8("Tributação"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto* lt = new QVBoxLayout(GroupBox1);
    auto* cab = new QWidget(GroupBox1);
    auto* gc = new QGridLayout(cab);
    DBEdit18 = c.linha(gc, 0, 0, "CFOP", "DBEdit18", "CODIGO_NATUREZA_OPERACAO", &b_cfop, "b_cfop", &DBText1, "DBText1",
                       "DESCRICAO_NATUREZA_OPERACAO");
    DBEdit4 = c.linha(gc, 1, 0, "NCM", "DBEdit4", "NCM");
    gc->setColumnStretch(3, 1);
    lt->addWidget(cab);
    PageControl1 = new PageControl(GroupBox1);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    lt->addWidget(PageControl1);
    TabSheet10 = PageControl1->addSheet(QStringLiteral("TabSheet10"), QStringLiteral("ICMS"));
    auto* gi = new QGridLayout(TabSheet10);
    DBEdit20 = c.linha(gi, 0, 0, "Sit. Tributária ICMS", "DBEdit20", "CODIGO_SITUACAO_TRIBUTARIA", &b_STributaria,
                       "b_STributaria", &DBText6, "DBText6", "DESCRICAO_SITUACAO_TRIBUTARIA");
    DBEdit6 = c.linha(gi, 1, 0, "Alíquota %", "DBEdit6", "ALIQUOTA_ICMS");
    DBEdit16 = c.linha(gi, 2, 0, "Alíquota Redução %", "DBEdit16", "REDUCAO_BASE_ICMS");
    DBEdit43 = c.linha(gi, 3, 0, "Base Cálculo", "DBEdit43", "BASE_CALCULO_ICMS");
    DBEdit44 = c.linha(gi, 4, 0, "Valor Imposto", "DBEdit44", "VALOR_ICMS_NFE");
    Edt_IcmsDiferido = c.linha(gi, 5, 0, "ICMS Diferido %", "Edt_IcmsDiferido", "ICMS_DIFERIDO");
    TabSheet12 = PageControl1->addSheet(QStringLiteral("TabSheet12"), QStringLiteral("IPI"));
    auto* gp = new QGridLayout(TabSheet12);
    DBEdit38 = c.linha(gp, 0, 0, "Sit. Tributária", "DBEdit38", "SITUACAO_TRIBUTARIA_IPI", &b_pesquisa_st_ipi,
                       "b_pesquisa_st_ipi", &DBText13, "DBText13", "DESCRICAO_SITUACAO_IPI");
    DBEdit8 = c.linha(gp, 1, 0, "Alíquota %", "DBEdit8", "ALIQUOTA_IPI_NFE");
    DBEdit47 = c.linha(gp, 2, 0, "Base Cálculo", "DBEdit47", "BASE_CALCULO_IPI");
    DBEdit48 = c.linha(gp, 3, 0, "Valor Imposto", "DBEdit48", "VALOR_IPI_NFE");
    TabSheet13 = PageControl1->addSheet(QStringLiteral("TabSheet13"), QStringLiteral("PIS/COFINS"));
    auto* gpc = new QGridLayout(TabSheet13);
    // The helper receives this form's own members for the PIS/COFINS controls. It has to run
    // before the wiring below, which uses DBEdit49 to DBEdit54 and their buttons.
    c.abaPisCofins(gpc, {DBEdit49, b_base_credito, DBText14, DBEdit50, b_tipo_credito, DBText15, DBEdit51, b_sit_pis_cofins,
                          DBText16, DBEdit52, DBEdit53, DBEdit56, DBEdit54, DBEdit57});
    DBEdit55 = c.linha(gpc, 6, 0, "Crédito Presumido %", "DBEdit55", "CRED_PRESUMIDO_PISCOFINS");
    // Must run after the last field is added, because rowCount is read here. The ICMS tab uses
    // rows 0 to 5, so its count is 6 and the empty row 6 takes the spare height, keeping the
    // fields at the top.
    for (QGridLayout* l : {gi, gp, gpc}) {
        l->setColumnStretch(3, 1);
        l->setRowStretch(l->rowCount(), 1);
    }

    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    tela->addWidget(Panel1);
    tela->addWidget(GroupBox1, 1);
    resize(775, 481);

    onShow = [this](Form&) { FormShow(); };
    // The helpers take the controls themselves, so the wiring can only follow their creation. For
    // a code field, the first handler serves leaving the editor and the second serves its search
    // button.
    LigaCodigo(DBEdit1, SpeedButton2, [this] { DBEdit1Exit(); }, [this] { SpeedButton2Click(); });
    AoClicar(SpeedButton3, [this] { SpeedButton3Click(); });
    AoSair(DBEdit5, [this] { DBEdit5Exit(); });
    AoSair(DBEdit8, [this] { DBEdit5Exit(); });
    LigaF3(DBEdit5, [this] { SpeedButton3Click(); });
    // Quantity and unit price share one handler, since a change in either gives a new total.
    AoSair(DBEdit2, [this] { DBEdit2Exit(); });
    AoSair(DBEdit3, [this] { DBEdit2Exit(); });
    AoClicar(b_cfop, [this] { b_cfopClick(); });
    for (DbEdit* e : {DBEdit18, DBEdit4}) {
        AoSair(e, [this] { DBEdit18Exit(); });
        LigaF3(e, [this] { b_cfopClick(); });
    }
    LigaCodigo(DBEdit20, b_STributaria, [this] { DBEdit20Exit(); }, [this] { b_STributariaClick(); });
    AoSair(DBEdit6, [this] { DBEdit6Exit(); });
    AoSair(DBEdit16, [this] { DBEdit16Exit(); });
    AoSair(Edt_IcmsDiferido, [this] { Edt_IcmsDiferidoExit(); });
    LigaCodigo(DBEdit38, b_pesquisa_st_ipi, [this] { DBEdit38Exit(); }, [this] { b_pesquisa_st_ipiClick(); });
    LigaCodigo(DBEdit49, b_base_credito, [this] { DBEdit49Exit(); }, [this] { b_base_creditoClick(); });
    LigaCodigo(DBEdit50, b_tipo_credito, [this] { DBEdit50Exit(); }, [this] { b_tipo_creditoClick(); });
    LigaCodigo(DBEdit51, b_sit_pis_cofins, [this] { DBEdit51Exit(); }, [this] { b_sit_pis_cofinsClick(); });
    AoSair(DBEdit52, [this] { DBEdit52Exit(); });
    // Both editors share a handler that compares the PIS and the COFINS rate, so it does not
    // matter which of them was left.
    AoSair(DBEdit53, [this] { DBEdit53Exit(); });
    AoSair(DBEdit54, [this] { DBEdit53Exit(); });
}

TF_NotasEntradaDetalheItemEspecie::~TF_NotasEntradaDetalheItemEspecie()
{
    // The test keeps the pointer intact when it already refers to another instance of the form.
    if (F_NotasEntradaDetalheItemEspecie == this) F_NotasEntradaDetalheItemEspecie = nullptr;
}


// Returns a reference, so a caller cannot test it for a missing row; FormShow checks linha()
// before its first use.
DataSet& TF_NotasEntradaDetalheItemEspecie::row() const { return LinhaEditada(*this); }

// Recalculates every tax without asking. The situation codes come from the row, pergunta is false
// and all four update flags are true, so bases and values are replaced even when they are already
// filled in.
void TF_NotasEntradaDetalheItemEspecie::recalculaTudo()
{
    DataSet& ds = row();
    verifica_situacao(texto(ds, "CODIGO_SITUACAO_TRIBUTARIA"), texto(ds, "SITUACAO_TRIBUTARIA_IPI"),
                      texto(ds, "SITUACAO_TRIBUTARIA_PIS"), false, true, true, true, true);
}

void TF_NotasEntradaDetalheItemEspecie::FormShow()
{
    // Set before the inherited FormShow runs, so that it already finds the field there.
    FirstTabField = DBEdit18;
    TF_DetailGrid5::FormShow();
    // Without a row there is nothing to load, and row() must not be used.
    if (!linha()) return;
    DataSet& ds = row();
    PageControl1->setActivePage(TabSheet10);
    AplicaAutorizacao(UsuarioAutorizadoAlterarNotas(), {DBEdit2, DBEdit3});
    // Recalculates only if the row is already being edited. verifica_situacao switches the dataset
    // to edit mode by itself, so without this test merely opening the form would start a change.
    if (Editando(&ds)) recalculaTudo();
    // Old and new start out equal, so leaving a situation field untouched is not seen as a change.
    // The exits of DBEdit20 and DBEdit51 compare with the codes captured here.
    sit_trib_pis_cofins_old = sit_trib_pis_cofins_new = texto(ds, "SITUACAO_TRIBUTARIA_PIS");
    codigo_situacao_tributaria_old = codigo_situacao_tributaria_new = texto(ds, "CODIGO_SITUACAO_TRIBUTARIA");
    // Panel1 with species, unit and amounts is closed to input, and the tax group below it is left
    // as it is.
    U_KALVO::HabilitaControles(Panel1, false);
}

// Central tax calculation, reached from FormShow and from the exits of the amounts, rates and
// situation codes. Each tax has a taxed branch, type 1, and an untaxed one that clears rates and
// value and disables editors. For ICMS, atualiza forces a new base and pergunta lets the user
// decide; the other three flags control the IPI base, the IPI value and the whole PIS/COFINS
// block. Editors are enabled or disabled whatever the flags say.
void TF_NotasEntradaDetalheItemEspecie::verifica_situacao(const QString& situacao_icms, const QString& situacao_ipi,
                                                          const QString& situacao_pis_cofins, bool pergunta, bool atualiza,
                                                          bool atualiza_base_ipi, bool atualiza_valor_ipi,
                                                          bool atualiza_pis_cofins)
{
    DataSet& ds = row();
    // Every branch below writes to the row, so the dataset must be in edit mode first.
    if (!Editando(&ds)) ds.edit();
    const TiposTributacao t = LeTiposTributacao(situacao_icms, situacao_ipi, situacao_pis_cofins);
    // The item total is read once and is the starting amount for all the taxes; nothing in this
    // method changes VALOR_TOTAL.
    const double T = Num(ds, "VALOR_TOTAL");
    U_KALVO::HabilitaDiferimento(Txt(ds, "CODIGO_SITUACAO_TRIBUTARIA"), Edt_IcmsDiferido, t.diferimento);

    // Read before either branch writes the base, because both need to know whether it was still
    // zero on entry.
    const bool baseVazia = Num(ds, "BASE_CALCULO_ICMS") == 0;
    if (t.icms == 1) {
        Habilita(DBEdit16, t.reducao != 0);
        // A situation without reduction clears the percentage before the base formula reads it, so
        // the base becomes the full total.
        if (t.reducao == 0) DefineNum(ds, "REDUCAO_BASE_ICMS", 0);
        Habilita(DBEdit6, true);
        Habilita(DBEdit43, true);
        // A zero base or atualiza leads straight to the calculation. Otherwise the question
        // appears only if pergunta is set, and without a Yes the present base and value stay.
        bool calcula = baseVazia || atualiza;
        if (!calcula && pergunta)
            calcula = messageDlg(QString::fromUtf8("Este item sofreu alterações que poderão refletir nos campos Base de Cálculo "
                                                   "de ICMS e Valor Imposto! Deseja reprocessar o valor destes campos? "),
                                 MsgType::Confirmation, Btn::YesNo) == Result::Yes;
        if (calcula) {
            // The base is stored first because the tax line reads it back from the row. With a
            // total of 1000, a 20% reduction gives a base of 800, and a rate of 12% gives 96.
            DefineNum(ds, "BASE_CALCULO_ICMS", T - Num(ds, "REDUCAO_BASE_ICMS") * T / 100);
            const double valor = Num(ds, "ALIQUOTA_ICMS") * Num(ds, "BASE_CALCULO_ICMS") / 100;
            // The deferred share is taken off the tax, not off the base: 96 with 50% deferred
            // leaves 48.
            DefineNum(ds, "VALOR_ICMS_NFE", valor * (1 - Num(ds, "ICMS_DIFERIDO") / 100));
        }
    } else {
        Habilita(DBEdit6, false);
        Habilita(DBEdit16, false);
        // An untaxed item keeps no rate, reduction or tax value.
        DefineNum(ds, "ALIQUOTA_ICMS", 0);
        DefineNum(ds, "REDUCAO_BASE_ICMS", 0);
        // The full total serves as base, but an existing base is kept when atualiza is false, and
        // here without a question.
        if (baseVazia || atualiza) DefineNum(ds, "BASE_CALCULO_ICMS", T);
        DefineNum(ds, "VALOR_ICMS_NFE", 0);
    }

    if (t.ipi == 1) {
        Habilita(DBEdit8, true);
        Habilita(DBEdit48, true);
        // The base goes first since the value is calculated from it: 1000 at 5% gives 50. If only
        // the value flag were set, the base already stored would be used.
        if (atualiza_base_ipi) DefineNum(ds, "BASE_CALCULO_IPI", T);
        if (atualiza_valor_ipi) DefineNum(ds, "VALOR_IPI_NFE", Num(ds, "ALIQUOTA_IPI_NFE") * Num(ds, "BASE_CALCULO_IPI") / 100);
    } else {
        Habilita(DBEdit8, false);
        Habilita(DBEdit48, false);
        DefineNum(ds, "ALIQUOTA_IPI_NFE", 0);
        // The stored IPI value enters this base before the next line clears it, so the two lines
        // cannot trade places: a total of 1000 with 50 of IPI gives 1050.
        if (atualiza_base_ipi) DefineNum(ds, "BASE_CALCULO_IPI", T + Num(ds, "VALOR_IPI_NFE"));
        if (atualiza_valor_ipi) DefineNum(ds, "VALOR_IPI_NFE", 0);
    }

    // Only type 1 opens the rate, credit and value editors; this happens even when
    // atualiza_pis_cofins is false.
    const bool pisTributado = t.pisCofins == 1;
    Habilita(DBEdit53, pisTributado);
    for (DbEdit* e : {DBEdit54, DBEdit55, DBEdit56, DBEdit57}) Habilita(e, pisTributado);
    if (atualiza_pis_cofins) {
        // The base is the item total for taxed and untaxed situations alike.
        DefineNum(ds, "BASE_CALCULO_PIS", T);
        if (pisTributado) {
            // Both values are taken from the total directly: on 1000, rates of 1.65 and 7.6 give
            // 16.50 and 76.
            DefineNum(ds, "VALOR_PIS_NFE", Num(ds, "ALIQUOTA_PERCENTUAL_PIS") * T / 100);
            DefineNum(ds, "VALOR_COFINS_NFE", Num(ds, "ALIQUOTA_PERCENTUAL_COFINS") * T / 100);
        } else {
            // Rates are cleared along with the values, so a rate left over from a taxed situation
            // cannot remain beside an untaxed code.
            for (const char* campo : {"ALIQUOTA_PERCENTUAL_PIS", "ALIQUOTA_PERCENTUAL_COFINS", "CRED_PRESUMIDO_PISCOFINS", "VALOR_PIS_NFE", "VALOR_COFINS_NFE"})
                DefineNum(ds, campo, 0);
        }
    }
}

// ---- Species and unit ----

void TF_NotasEntradaDetalheItemEspecie::DBEdit1Exit()
{
    DataSet& ds = row();
    // With no species code the description is left as it stands.
    if (Nulo(ds, "ID_ESPECIE_GADO")) return;
    Define(ds, "DESCRICAO", U_KALVO::BuscaCampo(QStringLiteral("KALVO_PEC.ESPECIE_GADO"), QStringLiteral("DESCRICAO"),
                                                 QStringLiteral("ID_ESPECIE_GADO"), QString(), Variant(Num(ds, "ID_ESPECIE_GADO"))));
}

void TF_NotasEntradaDetalheItemEspecie::SpeedButton2Click()
{
    // The numbers 1 and 2 are the positions of the code and the description in the SELECT, counted
    // from 1, so they must follow any change in its column order. The last argument runs the exit
    // handler, so a picked code gets its description in the same way as a typed one.
    Escolhe(DBEdit1, row(), QStringLiteral("SELECT /*PRG# 6976*/ ID_ESPECIE_GADO \"Código\", DESCRICAO \"Espécie Gado\", SEXO \"Sexo\""
                                              " FROM KALVO_PEC.ESPECIE_GADO"), 1, 2,
                                                      "ID_ESPECIE_GADO", false, [this] { DBEdit1Exit(); });
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit5Exit()
{
    DataSet& ds = row();
    if (Nulo(ds, "CODIGO_UNIDADE_MEDIDA")) return;
    // The unit is looked up by its trimmed text code, whereas the species lookup passes a number.
    Define(ds, "DESC_UNIDADE_MEDIDA", U_KALVO::BuscaCampo(QStringLiteral("KALVO_MAT.UNIDADE_MEDIDA"), QStringLiteral("DESCRICAO"),
                                                          QStringLiteral("CODIGO_UNIDADE_MEDIDA"), QString(),
                                                          Variant(texto(ds, "CODIGO_UNIDADE_MEDIDA"))));
}

void TF_NotasEntradaDetalheItemEspecie::SpeedButton3Click()
{
    // Picking a unit ends in DBEdit5Exit, which fetches the description.
    Escolhe(DBEdit5, row(), SqlUnidades(), 1, 2, "CODIGO_UNIDADE_MEDIDA", true, [this] { DBEdit5Exit(); });
}

// ---- Values ----

void TF_NotasEntradaDetalheItemEspecie::DBEdit2Exit()
{
    DataSet& ds = row();
    // The total is rewritten only for an altered record, so just passing through the field leaves
    // a stored total alone. A price of 12.5 and a quantity of 4 give 50.
    if (U_KALVO::RegistroAlterado(&ds)) DefineNum(ds, "VALOR_TOTAL", Num(ds, "VALOR_UNITARIO") * Num(ds, "QUANTIDADE"));
    // Comes after the product, because it compares the new total with the stored one. It applies
    // to a row in Edit state only, so a row being inserted does not recalculate here.
    if (ds.state() == DataSetState::Edit && Num(ds, "VALOR_TOTAL") != Armazenado(ds, "VALOR_TOTAL")) recalculaTudo();
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit6Exit()
{
    DataSet& ds = row();
    // An unchanged rate triggers nothing, which keeps the tax values when the user only tabs
    // through the field.
    if (ds.state() == DataSetState::Edit && Num(ds, "ALIQUOTA_ICMS") != Armazenado(ds, "ALIQUOTA_ICMS")) recalculaTudo();
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit16Exit()
{
    DataSet& ds = row();
    // Same rule as for the ICMS rate: the row must be in Edit state and the reduction must differ
    // from the stored one.
    if (ds.state() == DataSetState::Edit && Num(ds, "REDUCAO_BASE_ICMS") != Armazenado(ds, "REDUCAO_BASE_ICMS")) recalculaTudo();
}

void TF_NotasEntradaDetalheItemEspecie::Edt_IcmsDiferidoExit()
{
    // There is no comparison with the stored percentage, so each exit in Edit state recalculates.
    if (row().state() == DataSetState::Edit) recalculaTudo();
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit52Exit()
{
    DataSet& ds = row();
    // The dataset state is not tested here; verifica_situacao puts the row into edit mode if
    // needed.
    if (Num(ds, "BASE_CALCULO_PIS") != Armazenado(ds, "BASE_CALCULO_PIS")) recalculaTudo();
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit53Exit()
{
    DataSet& ds = row();
    // One changed rate is enough, and the recalculation then covers both PIS and COFINS along with
    // the other taxes.
    if (Num(ds, "ALIQUOTA_PERCENTUAL_PIS") != Armazenado(ds, "ALIQUOTA_PERCENTUAL_PIS") || Num(ds, "ALIQUOTA_PERCENTUAL_COFINS") != Armazenado(ds, "ALIQUOTA_PERCENTUAL_COFINS"))
        recalculaTudo();
}

// ---- CFOP ----

void TF_NotasEntradaDetalheItemEspecie::DBEdit18Exit()
{
    DataSet& ds = row();
    // An empty CFOP is accepted: the description is cleared with it and the state check is
    // skipped.
    if (Nulo(ds, "CODIGO_NATUREZA_OPERACAO")) {
        Define(ds, "CODIGO_NATUREZA_OPERACAO", Variant::null());
        Define(ds, "DESCRICAO_NATUREZA_OPERACAO", Variant::null());
        return;
    }
    Query n;
    // One query brings both things needed below: the name for the description and the type for the
    // state check.
    n.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ nome, tipo_natureza FROM KALVO_MAT.natureza_operacao"),
                  QStringLiteral(" WHERE codigo_natureza_operacao = :codigo_natureza_operacao")});
    n.param(QStringLiteral("codigo_natureza_operacao")).setValue(Variant(Num(ds, "CODIGO_NATUREZA_OPERACAO")));
    n.open();
    // A code that is not found yields an empty type, so the check below still receives a defined
    // string.
    const QString tipo = n.isEmpty() ? QString() : texto(n, "tipo_natureza");
    // The helper returns null when the type is accepted, or else one of the three messages passed
    // in. Their order is inside the state, export or import, outside the state, and it must match
    // the helper's parameters.
    if (const char* erro = ConfereEstadosCfop(tipo, "Não pode utilizar esta CFOP, pois não é de Dentro do Estado!",
                                              "Não pode utilizar esta CFOP, pois não é Exportação/Importação !",
                                              "Não pode utilizar esta CFOP, pois não é Fora do Estado!")) {
        messageDlg(QString::fromUtf8(erro), MsgType::Error, Btn::Ok);
        FocaEAborta(DBEdit18);
    }
    Define(ds, "DESCRICAO_NATUREZA_OPERACAO", n.field(QStringLiteral("nome")).value());
}

void TF_NotasEntradaDetalheItemEspecie::b_cfopClick()
{
    // The positions are 2 and 1 here because the CFOP list puts the code in its second column.
    Escolhe(DBEdit18, row(), SqlCfops(false), 2, 1, "CODIGO_NATUREZA_OPERACAO", false, [this] { DBEdit18Exit(); });
}

// ---- Situations ----

void TF_NotasEntradaDetalheItemEspecie::DBEdit20Exit()
{
    // Handles a new ICMS situation: remember the code, fetch its description, complain about an
    // empty field, then recalculate if the code differs from the one held since the form was
    // shown.
    DataSet& ds = row();
    codigo_situacao_tributaria_new = texto(ds, "CODIGO_SITUACAO_TRIBUTARIA");
    if (codigo_situacao_tributaria_new != codigo_situacao_tributaria_old && !codigo_situacao_tributaria_new.isEmpty())
        Define(ds, "DESCRICAO_SITUACAO_TRIBUTARIA",
               U_KALVO::BuscaCampo(QStringLiteral("Kalvo_fis.Situacao_tributaria"), QStringLiteral("descricao"),
                                   QStringLiteral("codigo_situacao_tributaria"), QString(), Variant(codigo_situacao_tributaria_new)));
    // This looks at the editor's text rather than the row, so it catches what the user actually
    // sees as empty.
    if (DBEdit20->text().trimmed().isEmpty()) {
        messageDlg(QString::fromUtf8(SituacaoInvalida), MsgType::Error, Btn::Ok);
        if (canFocus(DBEdit20)) setActiveControl(DBEdit20);
    }
    // The one call with pergunta true and atualiza false: for a taxed situation, a filled ICMS
    // base is replaced only after a Yes, while a zero base is calculated at once. IPI and
    // PIS/COFINS are updated without a question.
    if (codigo_situacao_tributaria_new != codigo_situacao_tributaria_old)
        verifica_situacao(codigo_situacao_tributaria_new, texto(ds, "SITUACAO_TRIBUTARIA_IPI"), texto(ds, "SITUACAO_TRIBUTARIA_PIS"),
                          true, false, true, true, true);
}

void TF_NotasEntradaDetalheItemEspecie::b_STributariaClick()
{
    // The description comes first in this SELECT, hence the positions 2 and 1. The exit handler
    // run afterwards also does the recalculation.
    Escolhe(DBEdit20, row(), QStringLiteral("SELECT /*PRG# 6775*/ DESCRICAO \"Descrição\", CODIGO_SITUACAO_TRIBUTARIA \"Código\""
                                              " FROM KALVO_FIS.Situacao_Tributaria ORDER BY DESCRICAO"), 2, 1,
                                                      "CODIGO_SITUACAO_TRIBUTARIA", true, [this] { DBEdit20Exit(); });
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit38Exit()
{
    DataSet& ds = row();
    const QString codigo = texto(ds, "SITUACAO_TRIBUTARIA_IPI");
    // An empty IPI code ends here, without a message and without touching any tax.
    if (codigo.isEmpty()) return;
    Query q;
    // Only codes whose OPERACAO is 'E' are accepted, so a code that exists solely for another
    // operation is treated as not found.
    q.sql.assign({QStringLiteral("SELECT /*PRG #1757*/ CODIGO_SITUACAO_IPI, DESCRICAO, CODIGO_TIPO_TRIBUTACAO"),
                  QStringLiteral("  FROM KALVO_FIS.SITUACAO_TRIBUTARIA_IPI"),
                  QStringLiteral(" WHERE CODIGO_SITUACAO_IPI = :CODIGO_SITUACAO_IPI AND OPERACAO = 'E'")});
    q.param(QStringLiteral("CODIGO_SITUACAO_IPI")).setValue(Variant(codigo));
    q.open();
    // An unknown code brings the error and returns focus to the field; description and taxes stay
    // as they were.
    if (q.isEmpty()) {
        messageDlg(QString::fromUtf8(SituacaoInvalida), MsgType::Error, Btn::Ok);
        if (canFocus(DBEdit38)) setActiveControl(DBEdit38);
        return;
    }
    Define(ds, "DESCRICAO_SITUACAO_IPI", q.field(QStringLiteral("DESCRICAO")).value());
    // With pergunta and atualiza both false, a taxed item's ICMS base and value are kept unless
    // the base is zero. IPI and PIS/COFINS are recalculated in full.
    verifica_situacao(texto(ds, "CODIGO_SITUACAO_TRIBUTARIA"), codigo, texto(ds, "SITUACAO_TRIBUTARIA_PIS"), false, false, true,
                      true, true);
}

void TF_NotasEntradaDetalheItemEspecie::b_pesquisa_st_ipiClick()
{
    // Code in position 2, description in position 1; the chosen code then goes through the check
    // in DBEdit38Exit.
    Escolhe(DBEdit38, row(), QStringLiteral("SELECT /*PRG #1757*/ DESCRICAO \"Descrição\", CODIGO_SITUACAO_IPI \"Código\""
                                              " FROM KALVO_FIS.Situacao_Tributaria_ipi ORDER BY DESCRICAO"), 2, 1,
                                                      "SITUACAO_TRIBUTARIA_IPI", true, [this] { DBEdit38Exit(); });
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit51Exit()
{
    DataSet& ds = row();
    // Clearing the situation clears only its description; rates and values are not touched.
    if (Nulo(ds, "SITUACAO_TRIBUTARIA_PIS")) {
        Define(ds, "DESCRICAO_SITUACAO_PIS_COFINS", Variant::null());
        return;
    }
    const QString situacao = texto(ds, "SITUACAO_TRIBUTARIA_PIS");
    // The fourth argument narrows the lookup to rows whose OPERACAO is 'E'.
    Define(ds, "DESCRICAO_SITUACAO_PIS_COFINS",
           U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS"), QStringLiteral("Descricao"),
                               QStringLiteral("CODIGO_SITUACAO_PIS_COFINS"), QStringLiteral(" OPERACAO = 'E' "), Variant(situacao)));
    sit_trib_pis_cofins_new = situacao;
    // The default rates are fetched only for a code different from the one held since the form was
    // shown, so rates typed by hand survive an exit with that code unchanged.
    if (sit_trib_pis_cofins_new == sit_trib_pis_cofins_old) return;
    // The situation's default rates for the regime of the invoice's company.
    Query q;
    // The two tables have no join between them; each is narrowed by its own code, which pairs the
    // situation with the company. A null INCIDENCIA_TRIB_PIS_COFINS counts as 1 and selects the
    // non-cumulative rates, and any other value selects the cumulative ones.
    q.sql.assign({QStringLiteral("SELECT /*PRG #1757*/"),
                  QStringLiteral("       CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_PIS_NAO_CUMULATIVO ELSE S.ALIQ_PIS_CUMULATIVO END ALIQ_PIS_DEFAULT,"),
                  QStringLiteral("       CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_COFINS_NAO_CUMULATIVO ELSE S.ALIQ_COFINS_CUMULATIVO END ALIQ_COFINS_DEFAULT"),
                  QStringLiteral("  FROM KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S, KALVO_FIS.EMPRESA E"),
                  QStringLiteral(" WHERE S.CODIGO_SITUACAO_PIS_COFINS = :SITUACAO"),
                  QStringLiteral("   AND E.CODIGO_EMPRESA = :CODIGO_EMPRESA")});
    q.param(QStringLiteral("SITUACAO")).setValue(Variant(situacao));
    // The company is taken from the invoice, since the regime belongs to the company and not to
    // the item.
    q.param(QStringLiteral("CODIGO_EMPRESA")).setValue(CampoNota("CODIGO_EMPRESA"));
    q.open();
    // Without a matching pair there are no defaults, so the present rates and values stay.
    if (q.isEmpty()) return;
    // The rates are written before verifica_situacao makes its own check of the edit state, so the
    // row has to be opened for editing here.
    if (!Editando(&ds)) ds.edit();
    // Both rates must be in the row before the recalculation, which reads them from there. If the
    // new situation is untaxed, that same call sets them back to zero.
    Define(ds, "ALIQUOTA_PERCENTUAL_PIS", q.field(QStringLiteral("ALIQ_PIS_DEFAULT")).value());
    Define(ds, "ALIQUOTA_PERCENTUAL_COFINS", q.field(QStringLiteral("ALIQ_COFINS_DEFAULT")).value());
    verifica_situacao(texto(ds, "CODIGO_SITUACAO_TRIBUTARIA"), texto(ds, "SITUACAO_TRIBUTARIA_IPI"), situacao, false, true, true, true,
                      true);
}

void TF_NotasEntradaDetalheItemEspecie::b_sit_pis_cofinsClick()
{
    // The code is in position 1 of this list; DBEdit51Exit then loads the description and, for a
    // changed code, the default rates.
    Escolhe(DBEdit51, row(), SqlSituacoesPisCofins(), 1, 2, "SITUACAO_TRIBUTARIA_PIS", true, [this] { DBEdit51Exit(); });
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit49Exit()
{
    DataSet& ds = row();
    // The credit base is only described here; no tax is recalculated, because no formula in
    // verifica_situacao reads this code.
    Define(ds, "DESCRICAO_BASE_CREDITO", U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.BASE_CREDITO_PIS_COFINS"),
                                                             QStringLiteral("Descricao"), QStringLiteral("codigo_credito"),
                                                             QString(), Variant(Num(ds, "CODIGO_BASE_CREDITO_PISCOFINS"))));
}

void TF_NotasEntradaDetalheItemEspecie::DBEdit50Exit()
{
    DataSet& ds = row();
    // An empty credit type also clears the old description, so the text cannot stay behind without
    // its code.
    if (Nulo(ds, "CODIGO_TIPO_CREDITO_PISCOFINS")) {
        Define(ds, "DESCRICAO_TIPO_CREDITO", Variant::null());
        return;
    }
    Define(ds, "DESCRICAO_TIPO_CREDITO", U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.TIPO_CREDITO_PIS_COFINS"),
                                                             QStringLiteral("Descricao"), QStringLiteral("codigo_credito"),
                                                             QString(), Variant(Num(ds, "CODIGO_TIPO_CREDITO_PISCOFINS"))));
}

void TF_NotasEntradaDetalheItemEspecie::b_base_creditoClick()
{
    // Runs DBEdit49Exit after the choice, so the description follows the picked code.
    Escolhe(DBEdit49, row(), SqlBasesCredito(), 1, 2, "CODIGO_BASE_CREDITO_PISCOFINS", false, [this] { DBEdit49Exit(); });
}

void TF_NotasEntradaDetalheItemEspecie::b_tipo_creditoClick()
{
    // As with the credit base, the exit handler fills in the description once a type is picked.
    Escolhe(DBEdit50, row(), SqlTiposCredito(), 1, 2, "CODIGO_TIPO_CREDITO_PISCOFINS", false, [this] { DBEdit50Exit(); });
}

} // namespace U_NotasEntradaDetalheItemEspecie
