// The free-description item editor: unit, classification and situation codes of a line that
// names its goods by a text; each tax value is its rate times the row's total.
#include "invoice_items/U_NotasEntradaDetalheItemNota.h"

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

namespace U_NotasEntradaDetalheItemNota {

using namespace plat::ui;
using namespace U_NotasEntradaDetalheItemComum;
using plat::Variant;
using plat::db::DataSet;
using plat::db::Query;

// Starts null, and the constructor does not set it; whoever creates the form assigns it. The
// destructor clears it.
TF_NotasEntradaDetalheItemNota* F_NotasEntradaDetalheItemNota = nullptr;

namespace {

// The row's total as the rates multiply it.
double total(const DataSet& ds) { return Num(ds, "Valor Total"); }

// Looks up one field of a table by one key. Note the order: here the optional extra condition
// comes last, while BuscaCampo expects it before the key value.
Variant busca(const char* tabela, const char* campo, const char* chave, const Variant& valor, const char* extra = "")
{
    return U_KALVO::BuscaCampo(QString::fromLatin1(tabela), QString::fromLatin1(campo), QString::fromLatin1(chave),
                               QString::fromLatin1(extra), valor);
}

} // namespace

// Builds the form in three steps: general data, the tax pages, then the event wiring. The wiring
// comes last because it needs the edit and button pointers that the first two steps fill.
TF_NotasEntradaDetalheItemNota::TF_NotasEntradaDetalheItemNota(QWidget* owner, const QString& name)
    : TF_DetailGrid5(owner, name)
{
    setCaption(QString::fromUtf8("Detalhe dos Itens  da Nota de Entrada"));
    // The row belongs to the detail form's source, found by its registered name, which has to
    // exist before this editor is created. Edits made here go straight to that form's row.
    DataSource = plat::db::findDataSource(QStringLiteral("F_NotasEntradaDetalhe.DS_ItemNotaServico"));
    // Hands the same source to the base form, so linha() and the bound controls look at one row.
    FonteDaLinha = DataSource;
    const Construtor c(DataSource);

    auto* dados = new QWidget(this);
    dados->setObjectName(QStringLiteral("PanelDados"));
    auto* g = new QGridLayout(dados);
    DBEdit1 = c.linha(g, 0, 0, "Produto", "DBEdit1", "DESCRICAO");
    // Passing the address of SpeedButton1 makes linha create the search button and store its
    // pointer there; LigaCodigo needs it further down.
    DBEdit2 = c.linha(g, 1, 0, "Unidade", "DBEdit2", "CODIGO_UNIDADE_MEDIDA", &SpeedButton1, "SpeedButton1");
    // The unit's description is created separately because the call above asks for no description
    // text; it goes in column 3 of the same grid row.
    DBText2 = c.texto(dados, "DBText2", "DESCRICAO_UNIDADE_MEDIDA");
    g->addWidget(DBText2, 1, 3);
    DBEdit3 = c.linha(g, 2, 0, "Quantidade", "DBEdit3", "QUANTIDADE");
    DBEdit4 = c.linha(g, 3, 0, "Peso (Kg)", "DBEdit4", "PESO");
    DBEdit5 = c.linha(g, 4, 0, "Valor Unitário", "DBEdit5", "VALOR_UNITARIO");
    g->addWidget(new Label(QString::fromUtf8("Valor Total"), dados), 5, 0);
    // The column really has a space and mixed case in its name. total() and DBEdit3Exit use the
    // same spelling, so a rename has to reach all three.
    DBText1 = c.texto(dados, "DBText1", "Valor Total");
    g->addWidget(DBText1, 5, 1);
    DBEdit11 = c.linha(g, 6, 0, "Classificação Fiscal", "DBEdit11", "CODIGO_CLASSIFICACAO_FISCAL", &b_classificacao_fiscal,
                       "b_classificacao_fiscal", &DBText13, "DBText13", "DESCRICAO_CLASSIFICACAO_FISCAL");
    g->setColumnStretch(3, 1);
    // These three start locked and grey; FormShow then passes the same three to AplicaAutorizacao
    // with the user's permission.
    for (DbEdit* e : {DBEdit3, DBEdit4, DBEdit5}) {
        e->setReadOnly(true);
        setColor(e, colorFromName(QStringLiteral("clMenu")));
    }

    gbTributacao = new GroupBox(QString::fromUtf8("Tributação"), this);
    gbTributacao->setObjectName(QStringLiteral("gbTributacao"));
    auto* lt = new QVBoxLayout(gbTributacao);
    auto* cab = new QWidget(gbTributacao);
    auto* gc = new QGridLayout(cab);
    gc->addWidget(new Label(QStringLiteral("CFOP"), cab), 0, 0);
    txtCfop = c.texto(cab, "txtCfop", "NOME_NATUREZA_OPERACAO");
    gc->addWidget(txtCfop, 0, 1, 1, 3);
    DBEdit12 = c.linha(gc, 1, 0, "NCM", "DBEdit12", "NCM");
    gc->setColumnStretch(3, 1);
    lt->addWidget(cab);
    pcTrbutacao = new PageControl(gbTributacao);
    pcTrbutacao->setObjectName(QStringLiteral("pcTrbutacao"));
    lt->addWidget(pcTrbutacao);
    tbsIcms = pcTrbutacao->addSheet(QStringLiteral("tbsIcms"), QStringLiteral("ICMS"));
    auto* gi = new QGridLayout(tbsIcms);
    DBEdit9 = c.linha(gi, 0, 0, "Situação Tributária", "DBEdit9", "CODIGO_SITUACAO_TRIBUTARIA", &SpeedButton2, "SpeedButton2",
                      &DBText3, "DBText3", "DESCRICAO_SITUACAO_TRIBUTARIA");
    DBEdit6 = c.linha(gi, 1, 0, "Alíquota %", "DBEdit6", "ALIQUOTA_ICMS");
    DBEdit7 = c.linha(gi, 2, 0, "Redução ICMS %", "DBEdit7", "REDUCAO_ICMS");
    dbeValorIcms = c.linha(gi, 3, 0, "Valor ICMS", "dbeValorIcms", "VALOR_ICMS_NFE");
    Edt_IcmsDiferido = c.linha(gi, 4, 0, "ICMS Diferido %", "Edt_IcmsDiferido", "ICMS_DIFERIDO");
    tbsIpi = pcTrbutacao->addSheet(QStringLiteral("tbsIpi"), QStringLiteral("IPI"));
    auto* gp = new QGridLayout(tbsIpi);
    DBEdit10 = c.linha(gp, 0, 0, "Situação Tributária IPI", "DBEdit10", "SITUACAO_TRIBUTARIA_IPI", &SpeedButton3, "SpeedButton3",
                       &DBText4, "DBText4", "DESCRICAO_SITUACAO_IPI");
    DBEdit8 = c.linha(gp, 1, 0, "Alíquota IPI %", "DBEdit8", "ALIQUOTA_IPI");
    dbeValorIpi = c.linha(gp, 2, 0, "Valor IPI", "dbeValorIpi", "VALOR_IPI");
    tbsPisCofins = pcTrbutacao->addSheet(QStringLiteral("tbsPisCofins"), QStringLiteral("PIS/COFINS"));
    auto* gpc = new QGridLayout(tbsPisCofins);
    dbeBaseCreditoPisCofins = c.linha(gpc, 0, 0, "Base de Crédito", "dbeBaseCreditoPisCofins", "CODIGO_BASE_CREDITO_PISCOFINS",
                                      &btnBaseCreditoPisCofins, "btnBaseCreditoPisCofins", &txtDescBaseCreditoPisCofins,
                                      "txtDescBaseCreditoPisCofins", "DESC_BASE_CREDITO_PC");
    dbeTipoCreditoPisCofins = c.linha(gpc, 1, 0, "Tipo de Crédito", "dbeTipoCreditoPisCofins", "CODIGO_TIPO_CREDITO_PISCOFINS",
                                      &btnTipoCreditoPisCofins, "btnTipoCreditoPisCofins", &txtDescTipoCreditoPisCofins,
                                      "txtDescTipoCreditoPisCofins", "DESC_TIPO_CREDITO_PC");
    // One edit stands for the situation of both taxes. It is bound to the PIS column, and the
    // search button's callback copies the choice to the COFINS column.
    dbeSituacaoTributariaPisCofins = c.linha(gpc, 2, 0, "Situação Tributária", "dbeSituacaoTributariaPisCofins",
                                             "SITUACAO_TRIBUTARIA_PIS", &btnSituacaoTributariaPisCofins,
                                             "btnSituacaoTributariaPisCofins", &txtDescSituacaoTributariaPisCofins,
                                             "txtDescSituacaoTributariaPisCofins", "ST_PIS_COFINS");
    dbeBaseCalculoPisCofins = c.linha(gpc, 3, 0, "Base Cálculo", "dbeBaseCalculoPisCofins", "BASE_CALCULO_PIS");
    dbeAliquotaPis = c.linha(gpc, 4, 0, "Alíquota PIS %", "dbeAliquotaPis", "ALIQUOTA_PERCENTUAL_PIS");
    // Shares grid row 4 with its rate, starting at column 2; the COFINS pair below does the same
    // on row 5.
    dbeValorPis = c.linha(gpc, 4, 2, "Valor PIS", "dbeValorPis", "VALOR_PIS_NFE");
    dbeAliquotaCofins = c.linha(gpc, 5, 0, "Alíquota COFINS %", "dbeAliquotaCofins", "ALIQUOTA_PERCENTUAL_COFINS");
    dbeValorCofins = c.linha(gpc, 5, 2, "Valor COFINS", "dbeValorCofins", "VALOR_COFINS_NFE");
    dbeCreditoPresumidoPisCofins = c.linha(gpc, 6, 0, "Crédito Presumido %", "dbeCreditoPresumidoPisCofins",
                                           "CRED_PRESUMIDO_PISCOFINS");
    // rowCount() is the index of the first row after the last used one. The ICMS page uses rows 0
    // to 4, so row 5 takes the spare height and the fields stay together at the top.
    for (QGridLayout* l : {gi, gp, gpc}) {
        l->setColumnStretch(3, 1);
        l->setRowStretch(l->rowCount(), 1);
    }

    QVBoxLayout* tela = C_Global_Form::LayoutTela(*this);
    tela->addWidget(dados);
    tela->addWidget(gbTributacao, 1);
    resize(770, 491);

    onShow = [this](Form&) { FormShow(); };
    // Typing a code and picking it from the list end in the same exit method, since the click
    // handler passes that method on as its callback.
    LigaCodigo(DBEdit2, SpeedButton1, [this] { DBEdit2Exit(); }, [this] { SpeedButton1Click(); });
    // Quantity, weight and unit price share one handler because each can change the row's total.
    for (DbEdit* e : {DBEdit3, DBEdit4, DBEdit5}) AoSair(e, [this] { DBEdit3Exit(); });
    AoSair(DBEdit6, [this] { DBEdit6Exit(); });
    // The ICMS amount depends on the rate and on the deferral, so both edits recompute it through
    // the same method.
    AoSair(Edt_IcmsDiferido, [this] { DBEdit6Exit(); });
    AoSair(DBEdit8, [this] { DBEdit8Exit(); });
    LigaCodigo(DBEdit9, SpeedButton2, [this] { DBEdit9Exit(); }, [this] { SpeedButton2Click(); });
    LigaCodigo(DBEdit10, SpeedButton3, [this] { DBEdit10Exit(); }, [this] { SpeedButton3Click(); });
    LigaCodigo(DBEdit11, b_classificacao_fiscal, [this] { DBEdit11Exit(); }, [this] { b_classificacao_fiscalClick(); });
    LigaCodigo(dbeBaseCreditoPisCofins, btnBaseCreditoPisCofins, [this] { dbeBaseCreditoPisCofinsExit(); }, [this] { btnBaseCreditoPisCofinsClick(); });
    LigaCodigo(dbeTipoCreditoPisCofins, btnTipoCreditoPisCofins, [this] { dbeTipoCreditoPisCofinsExit(); }, [this] { btnTipoCreditoPisCofinsClick(); });
    LigaCodigo(dbeSituacaoTributariaPisCofins, btnSituacaoTributariaPisCofins, [this] { dbeSituacaoTributariaPisCofinsExit(); }, [this] { btnSituacaoTributariaPisCofinsClick(); });
    AoSair(dbeAliquotaPis, [this] { dbeAliquotaPisExit(); });
    AoSair(dbeAliquotaCofins, [this] { dbeAliquotaCofinsExit(); });
    pcTrbutacao->onChange = [this](PageControl&) { runHandler(this, [this] { pcTrbutacaoChange(); }); };
}

TF_NotasEntradaDetalheItemNota::~TF_NotasEntradaDetalheItemNota()
{
    // The test matters when a second instance exists: destroying one form must not clear a pointer
    // to the other.
    if (F_NotasEntradaDetalheItemNota == this) F_NotasEntradaDetalheItemNota = nullptr;
}


// Gives the edited row as a reference, and callers use it without a null test. FormShow therefore
// checks linha() before it runs the handlers.
DataSet& TF_NotasEntradaDetalheItemNota::row() const { return LinhaEditada(*this); }

// Prepares the editor for the row at hand: permissions first, then descriptions and enabled
// states, and finally page and focus. FirstTabField is set before the base class's FormShow so
// that it is in place when that runs.
void TF_NotasEntradaDetalheItemNota::FormShow()
{
    FirstTabField = DBEdit2;
    TF_DetailGrid5::FormShow();
    // Without a row there is nothing to describe or enable, and the exit handlers below would need
    // one.
    if (!linha()) return;
    AplicaAutorizacao(UsuarioAutorizadoAlterarNotas(), {DBEdit3, DBEdit4, DBEdit5});
    try {
        // Runs the exit handlers as if the user had just left those edits, so descriptions,
        // enabled states and the zeroing of untaxed values match the loaded row from the start.
        DBEdit9Exit();
        DBEdit10Exit();
        dbeSituacaoTributariaPisCofinsExit();
    } catch (const plat::SilentAbort&) {
        // DBEdit10Exit aborts when the IPI situation has no description. Returning here keeps the
        // focus it chose; going on would move the user to the ICMS page and the unit edit.
        return;
    }
    // The focus is set after the page, so that a focus move made by pcTrbutacaoChange does not
    // have the last word.
    pcTrbutacao->setActivePage(tbsIcms);
    if (canFocus(DBEdit2)) setActiveControl(DBEdit2);
}

// ---- Unit and classification ----

void TF_NotasEntradaDetalheItemNota::DBEdit2Exit()
{
    DataSet& ds = row();
    // A null or empty unit ends here and leaves the description on the row as it was.
    if (Nulo(ds, "CODIGO_UNIDADE_MEDIDA") || Txt(ds, "CODIGO_UNIDADE_MEDIDA").isEmpty()) return;
    Define(ds, "DESCRICAO_UNIDADE_MEDIDA", busca("KALVO_MAT.UNIDADE_MEDIDA", "DESCRICAO", "CODIGO_UNIDADE_MEDIDA",
                                                 Variant(Txt(ds, "CODIGO_UNIDADE_MEDIDA"))));
}

void TF_NotasEntradaDetalheItemNota::SpeedButton1Click()
{
    // The callback repeats the exit logic, so a picked unit gets its description in the same way
    // as a typed one.
    Escolhe(DBEdit2, row(), SqlUnidades(), 1, 2, "CODIGO_UNIDADE_MEDIDA", true, [this] { DBEdit2Exit(); });
}

void TF_NotasEntradaDetalheItemNota::DBEdit11Exit()
{
    DataSet& ds = row();
    // Clearing the code clears what was derived from it: the description becomes blank text and
    // the identifier null, so no identifier of the former classification stays on the row.
    if (Nulo(ds, "CODIGO_CLASSIFICACAO_FISCAL")) {
        Define(ds, "DESCRICAO_CLASSIFICACAO_FISCAL", Variant(QString()));
        Define(ds, "ID_CLASSIFICACAO_FISCAL", Variant::null());
        return;
    }
    // The classification's code is its NCM, as the detail's query shows it.
    const Variant codigo(Txt(ds, "CODIGO_CLASSIFICACAO_FISCAL").trimmed());
    // Description and identifier come from two lookups with the same trimmed code, so both
    // describe the same classification. Change the key in one and the other must follow.
    Define(ds, "DESCRICAO_CLASSIFICACAO_FISCAL", busca("KALVO_FIS.CLASSIFICACAO_FISCAL", "DESCRICAO", "CODIGO_NCM", codigo));
    Define(ds, "ID_CLASSIFICACAO_FISCAL", busca("KALVO_FIS.CLASSIFICACAO_FISCAL", "ID_CLASSIFICACAO_FISCAL", "CODIGO_NCM", codigo));
}

void TF_NotasEntradaDetalheItemNota::b_classificacao_fiscalClick()
{
    // The list shows the first 250 characters of each description; after the choice, DBEdit11Exit
    // fetches the description again from the table without that cut.
    Escolhe(DBEdit11, row(), QStringLiteral("SELECT /*PRG# 6975*/ CODIGO_NCM \"Código\", SUBSTR(DESCRICAO, 1, 250) \"Descrição\""
                                              " FROM Kalvo_Fis.CLASSIFICACAO_FISCAL"), 1, 2,
                                                      "CODIGO_CLASSIFICACAO_FISCAL", true, [this] { DBEdit11Exit(); });
}

// ---- Values ----

void TF_NotasEntradaDetalheItemNota::DBEdit3Exit()
{
    DataSet& ds = row();
    // Passing through the edits without changing the record must not rewrite the total, which may
    // have come with the note.
    if (!U_KALVO::RegistroAlterado(&ds)) return;
    // The taxes are not recomputed here: each follows when its rate edit is left.
    const bool kg = Txt(ds, "CODIGO_UNIDADE_MEDIDA").trimmed() == u"KG";
    // Goods in KG are priced by weight, others by quantity. At a unit price of 2.00, weight 120.5
    // and quantity 3, KG gives 241.00 and UN gives 6.00. The unit is trimmed but compared in
    // capitals, so "kg" counts as another unit and uses the quantity.
    DefineNum(ds, "Valor Total", Num(ds, "VALOR_UNITARIO") * Num(ds, kg ? "PESO" : "QUANTIDADE"));
}

// Computes the ICMS amount from rate, total and deferral. It reads the stored total, so after a
// change of quantity or price it has to run again for the tax to follow.
void TF_NotasEntradaDetalheItemNota::DBEdit6Exit()
{
    DataSet& ds = row();
    // The handler can also run while the row is just being viewed; nothing is written then.
    if (!Editando(&ds)) return;
    double valor = Num(ds, "ALIQUOTA_ICMS") * total(ds) / 100;
    // The deferred share is taken off the tax, not off the base: 18% of 1000.00 is 180.00, and a
    // deferral of 40 leaves 108.00. A deferral of 100 leaves 0.
    if (Num(ds, "ICMS_DIFERIDO") > 0) valor = valor * (1 - Num(ds, "ICMS_DIFERIDO") / 100);
    DefineNum(ds, "VALOR_ICMS_NFE", valor);
}

void TF_NotasEntradaDetalheItemNota::DBEdit8Exit()
{
    DataSet& ds = row();
    // With a rate of 5 and a total of 1000.00 the row gets 50.00. The write is skipped when the
    // row is not being edited.
    if (Editando(&ds)) DefineNum(ds, "VALOR_IPI", Num(ds, "ALIQUOTA_IPI") * total(ds) / 100);
}

void TF_NotasEntradaDetalheItemNota::dbeAliquotaPisExit()
{
    DataSet& ds = row();
    // A rate of 1.65 on a total of 1000.00 gives 16.50. PIS and COFINS have separate rates and
    // handlers, so changing one leaves the other's amount alone.
    if (Editando(&ds)) DefineNum(ds, "VALOR_PIS_NFE", Num(ds, "ALIQUOTA_PERCENTUAL_PIS") * total(ds) / 100);
}

void TF_NotasEntradaDetalheItemNota::dbeAliquotaCofinsExit()
{
    DataSet& ds = row();
    // Works as for PIS, from its own rate: 7.6 on 1000.00 gives 76.00.
    if (Editando(&ds)) DefineNum(ds, "VALOR_COFINS_NFE", Num(ds, "ALIQUOTA_PERCENTUAL_COFINS") * total(ds) / 100);
}

// ---- Situations ----

void TF_NotasEntradaDetalheItemNota::DBEdit9Exit()
{
    DataSet& ds = row();
    // The description doubles as the check that the code exists: what the lookup returns is stored
    // and then tested.
    const Variant descricao = busca("KALVO_FIS.SITUACAO_TRIBUTARIA", "DESCRICAO", "CODIGO_SITUACAO_TRIBUTARIA",
                                    ds.field(QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA")).value());
    Define(ds, "DESCRICAO_SITUACAO_TRIBUTARIA", descricao);
    // A code without a description stops here quietly, with no message, and the edits keep their
    // previous enabled state. The IPI situation is treated more strictly in DBEdit10Exit.
    if (descricao.isEmptyOrNull()) return;
    // The three arguments are the ICMS, IPI and PIS/COFINS codes. The two not needed are passed
    // empty, and of the result just the ICMS and deferral members are read.
    const TiposTributacao t = LeTiposTributacao(Txt(ds, "CODIGO_SITUACAO_TRIBUTARIA"), QString(), QString());
    U_KALVO::HabilitaDiferimento(Txt(ds, "CODIGO_SITUACAO_TRIBUTARIA"), Edt_IcmsDiferido, t.diferimento);
    Habilita(DBEdit6, t.icms == 1);
    Habilita(dbeValorIcms, t.icms == 1);
    if (t.icms != 1) {
        // Has to come after HabilitaDiferimento: for a situation whose ICMS type is not 1 the
        // deferral closes, whatever that call decided.
        Habilita(Edt_IcmsDiferido, false);
        // Zeroing goes with the closed edits; otherwise an amount from the former situation would
        // stay on the row where the user could no longer change it.
        for (const char* campo : {"ALIQUOTA_ICMS", "VALOR_ICMS_NFE", "ICMS_DIFERIDO"}) DefineNum(ds, campo, 0);
    }
}

void TF_NotasEntradaDetalheItemNota::SpeedButton2Click()
{
    // The choice goes through DBEdit9Exit, so picking an untaxed situation also closes the ICMS
    // edits and zeroes their values.
    Escolhe(DBEdit9, row(), QStringLiteral("SELECT /*PRG# 6975*/ CODIGO_SITUACAO_TRIBUTARIA \"Código\", DESCRICAO \"Descrição\""
                                              " FROM KALVO_FIS.SITUACAO_TRIBUTARIA"), 1, 2,
                                                      "CODIGO_SITUACAO_TRIBUTARIA", true, [this] { DBEdit9Exit(); });
}

void TF_NotasEntradaDetalheItemNota::DBEdit10Exit()
{
    DataSet& ds = row();
    // A null code skips the lookup, and the test below then judges the description already on the
    // row.
    if (!Nulo(ds, "SITUACAO_TRIBUTARIA_IPI"))
        Define(ds, "DESCRICAO_SITUACAO_IPI", busca("KALVO_FIS.SITUACAO_TRIBUTARIA_IPI", "DESCRICAO", "CODIGO_SITUACAO_IPI",
                                                   Variant(Txt(ds, "SITUACAO_TRIBUTARIA_IPI").trimmed())));
    // Rejects a situation that has no description, which covers a row where code and description
    // are both null.
    if (Nulo(ds, "DESCRICAO_SITUACAO_IPI")) {
        messageDlg(QString::fromUtf8("Situação Tributária do IPI inválida!"), MsgType::Error, Btn::Ok);
        // Puts the user back in the edit and leaves the handler by aborting, so the steps below do
        // not run for a rejected code. FormShow catches this abort itself.
        FocaEAborta(DBEdit10);
    }
    const TiposTributacao t = LeTiposTributacao(QString(), Txt(ds, "SITUACAO_TRIBUTARIA_IPI"), QString());
    // Type 1 opens rate and amount; other types close both and set them to 0, as the ICMS page
    // does.
    Habilita(DBEdit8, t.ipi == 1);
    Habilita(dbeValorIpi, t.ipi == 1);
    if (t.ipi != 1) {
        DefineNum(ds, "ALIQUOTA_IPI", 0);
        DefineNum(ds, "VALOR_IPI", 0);
    }
}

void TF_NotasEntradaDetalheItemNota::SpeedButton3Click()
{
    // A picked code passes through DBEdit10Exit and so gets the same validity check as a typed
    // one.
    Escolhe(DBEdit10, row(), QStringLiteral("SELECT /*PRG# 6975*/ CODIGO_SITUACAO_IPI \"Código\", DESCRICAO \"Descrição\""
                                              " FROM KALVO_FIS.SITUACAO_TRIBUTARIA_IPI"), 1, 2,
                                                      "SITUACAO_TRIBUTARIA_IPI", true, [this] { DBEdit10Exit(); });
}

void TF_NotasEntradaDetalheItemNota::dbeBaseCreditoPisCofinsExit()
{
    DataSet& ds = row();
    // Looks at the text in the edit, not at the column, so an edit holding only blanks counts as
    // cleared and both code and description become null.
    if (dbeBaseCreditoPisCofins->text().trimmed().isEmpty()) {
        Define(ds, "CODIGO_BASE_CREDITO_PISCOFINS", Variant::null());
        Define(ds, "DESC_BASE_CREDITO_PC", Variant::null());
        return;
    }
    // The key goes to the lookup as a number, unlike the situation codes, which are looked up as
    // trimmed text.
    Define(ds, "DESC_BASE_CREDITO_PC", busca("KALVO_FIS.BASE_CREDITO_PIS_COFINS", "DESCRICAO", "CODIGO_CREDITO",
                                               Variant(Num(ds, "CODIGO_BASE_CREDITO_PISCOFINS"))));
}

void TF_NotasEntradaDetalheItemNota::dbeTipoCreditoPisCofinsExit()
{
    DataSet& ds = row();
    // Follows the same steps as the credit base: blank text nulls the pair, otherwise the numeric
    // code fetches its description.
    if (dbeTipoCreditoPisCofins->text().trimmed().isEmpty()) {
        Define(ds, "CODIGO_TIPO_CREDITO_PISCOFINS", Variant::null());
        Define(ds, "DESC_TIPO_CREDITO_PC", Variant::null());
        return;
    }
    Define(ds, "DESC_TIPO_CREDITO_PC", busca("KALVO_FIS.TIPO_CREDITO_PIS_COFINS", "DESCRICAO", "CODIGO_CREDITO",
                                               Variant(Num(ds, "CODIGO_TIPO_CREDITO_PISCOFINS"))));
}

void TF_NotasEntradaDetalheItemNota::dbeSituacaoTributariaPisCofinsExit()
{
    DataSet& ds = row();
    if (dbeSituacaoTributariaPisCofins->text().trimmed().isEmpty()) {
        // The one edit stands for both taxes, so emptying it clears the PIS code, the COFINS code
        // and the shared description.
        for (const char* campo : {"SITUACAO_TRIBUTARIA_PIS", "SITUACAO_TRIBUTARIA_COFINS", "ST_PIS_COFINS"})
            Define(ds, campo, Variant::null());
    } else {
        // The extra condition limits the lookup to the 'E' operation, the same limit as in the
        // search button's list, so typed and picked codes are described from one set.
        Define(ds, "ST_PIS_COFINS",
               busca("KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS", "DESCRICAO", "CODIGO_SITUACAO_PIS_COFINS",
                     Variant(Txt(ds, "SITUACAO_TRIBUTARIA_PIS").trimmed()), " OPERACAO = 'E' "));
    }
    // Runs after both branches, so clearing the situation also refreshes the enabled state of the
    // rate and amount edits.
    HabilitaPisCofins(Txt(ds, "SITUACAO_TRIBUTARIA_PIS").trimmed());
}

// Opens or closes the PIS and COFINS rates and amounts for the given situation code. The code
// comes in as an argument, while the values are changed on the edited row.
void TF_NotasEntradaDetalheItemNota::HabilitaPisCofins(const QString& situacao)
{
    DataSet& ds = row();
    const TiposTributacao t = LeTiposTributacao(QString(), QString(), situacao);
    // Type 2 is the one that closes the edits; other types, and whatever type an empty code
    // yields, leave them open. ICMS and IPI work the other way round, where type 1 is needed to
    // open them.
    const bool semCredito = t.pisCofins == 2;
    if (semCredito) {
        // The values are zeroed before their edits close, so no rate, amount or presumed credit
        // remains from the former situation.
        for (const char* campo : {"ALIQUOTA_PERCENTUAL_PIS", "VALOR_PIS_NFE", "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_COFINS_NFE", "CRED_PRESUMIDO_PISCOFINS"})
            DefineNum(ds, campo, 0);
    }
    for (DbEdit* e : {dbeAliquotaPis, dbeValorPis, dbeAliquotaCofins, dbeValorCofins}) Habilita(e, !semCredito);
}

void TF_NotasEntradaDetalheItemNota::btnBaseCreditoPisCofinsClick()
{
    // After the choice the exit method reads the edit's text again, so the description follows the
    // code just picked.
    Escolhe(dbeBaseCreditoPisCofins, row(), SqlBasesCredito(), 1, 2,
            "CODIGO_BASE_CREDITO_PISCOFINS", false, [this] { dbeBaseCreditoPisCofinsExit(); });
}

void TF_NotasEntradaDetalheItemNota::btnTipoCreditoPisCofinsClick()
{
    Escolhe(dbeTipoCreditoPisCofins, row(), SqlTiposCredito(), 1, 2,
            "CODIGO_TIPO_CREDITO_PISCOFINS", false, [this] { dbeTipoCreditoPisCofinsExit(); });
}

void TF_NotasEntradaDetalheItemNota::btnSituacaoTributariaPisCofinsClick()
{
    // The one situation of both taxes.
    Escolhe(dbeSituacaoTributariaPisCofins, row(),
            QStringLiteral("SELECT /*PRG #4489*/ codigo_situacao_pis_cofins \"Código\", SUBSTR(descricao, 1, 254) \"Descrição\""
                           " FROM KALVO_FIS.situacao_tributaria_pis_cofins WHERE operacao = 'E' ORDER BY codigo_situacao_pis_cofins"),
            1, 2, "SITUACAO_TRIBUTARIA_PIS", true, [this] {
                // The edit is bound to the PIS column alone, so the choice must be copied here;
                // without this line COFINS would keep its former code. The row is fetched anew
                // because the callback runs after the choice.
                Define(row(), "SITUACAO_TRIBUTARIA_COFINS", row().field(QStringLiteral("SITUACAO_TRIBUTARIA_PIS")).value());
                dbeSituacaoTributariaPisCofinsExit();
            });
}

// Moves the focus to the first code edit of the page just opened, so the user can type at once.
void TF_NotasEntradaDetalheItemNota::pcTrbutacaoChange()
{
    TabSheet* aba = pcTrbutacao->activePage();
    // Opening the IPI page, for example, leads to DBEdit10. A page other than these three gives
    // null, and the focus then stays where it is.
    DbEdit* alvo = aba == tbsIcms ? DBEdit9 : aba == tbsIpi ? DBEdit10 : aba == tbsPisCofins ? dbeBaseCreditoPisCofins : nullptr;
    if (alvo && canFocus(alvo)) setActiveControl(alvo);
}

} // namespace U_NotasEntradaDetalheItemNota
