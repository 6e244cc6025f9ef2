// The material item editor's tax tabs and its tax engine: the situations' taxation types and the
// tax controls they enable, the recalculation the switches of each field exit ask for, the
// credit boxes, the ICMS situation exit with its single-phase rules, the tax-field exits, the
// highlighted ICMS and the relief by the company's billing method. The arithmetic is
// U_MotorImposto's; the release boxes are in U_NotasEntradaDetalheItemLiberacao.cpp.
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QTimer>
#include "frame/C_EntryGrid.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "invoice_items/U_NotasEntradaDetalheItem.h"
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

namespace U_NotasEntradaDetalheItem {

using namespace plat::ui;
using plat::Currency;
using plat::Variant;
using plat::db::DataSet;
using plat::db::Query;
namespace M = U_MotorImposto;
namespace C = U_NotasEntradaDetalheItemComum;

namespace {

// The item row as the engine reads and writes it.
class RegistroItem : public M::Registro {
public:
    // Holds a reference and owns nothing, so the dataset has to outlive the adapter. The methods
    // here build one on the stack for a single step and never store it, which keeps it from
    // pointing at a row that has since been closed.
    explicit RegistroItem(DataSet& ds) : ds_(ds) {}
    Variant valor(const char* campo) const override
    {
        // A column the dataset does not have reads as null instead of raising an error, so the
        // engine can ask for columns that a given query leaves out.
        const plat::db::Field* f = ds_.findField(QString::fromLatin1(campo));
        return f ? f->value() : Variant::null();
    }
    void define(const char* campo, const Variant& v) override
    {
        // A write to a column the dataset lacks is dropped silently. A mistyped column name
        // therefore gives no error, only a value that never changes.
        if (plat::db::Field* f = ds_.findField(QString::fromLatin1(campo))) f->setValue(v);
    }

private:
    DataSet& ds_;
};

// The test is an exact text match on the three-digit code: "002" is single-phase, while "2" or
// "02" is not. The result picks which branch of the ICMS rules runs, so a new single-phase code
// has to be added here.
bool monofasica(const QString& codigo)
{
    return codigo == u"002" || codigo == u"015" || codigo == u"053" || codigo == u"061";
}

// Null, empty and unconvertible values all become 0, so a test such as numero(x) == 1 treats a
// missing flag as switched off and cannot throw because of a bad value.
double numero(const Variant& v)
{
    if (v.isEmptyOrNull()) return 0;
    try {
        return v.toDouble();
    } catch (const std::exception&) {
        return 0;
    }
}

// Null and empty text become the same empty string, so saiuTexto does not report a change when a
// column merely goes from null to "".
QString textoDe(const Variant& v) { return v.isEmptyOrNull() ? QString() : v.toString(); }

QColor cor(const char* nome) { return colorFromName(QString::fromLatin1(nome)); }

// The focus asked for inside an exit moves once that focus change is over.
void focaDepois(Form* form, QWidget* destino)
{
    // The target may be destroyed before the timer fires, so it is held through a QPointer that
    // turns null by itself. The form is the timer's context object, so if the form is destroyed
    // first the lambda never runs.
    QPointer<QWidget> alvo = destino;
    // A zero delay means the next pass of the event loop, after Qt has finished the focus change
    // that is under way. Setting the focus directly inside the exit would be overridden by that
    // change.
    QTimer::singleShot(0, form, [form, alvo] {
        if (alvo && form->isVisible() && form->canFocus(alvo)) runHandler(form, [&] { form->setActiveControl(alvo); });
    });
}

} // namespace

// ---------------------------------------------------------------------------------------------
// The tax tabs.

DbEdit* TF_NotasEntradaDetalheItem::editImposto(QWidget* pai, const char* nome, const char* campo)
{
    auto* e = new DbEdit(pai);
    e->setObjectName(QString::fromLatin1(nome));
    e->setDataSource(DS_Item);
    e->setDataField(QString::fromLatin1(campo));
    return e;
}

// A release box: no caption, outside the tab order, 1 / 0 in its column.
DbCheckBox* TF_NotasEntradaDetalheItem::caixaLibera(QWidget* pai, const char* nome, const char* campo, const char* dica)
{
    auto* c = new DbCheckBox(QString(), pai);
    c->setObjectName(QString::fromLatin1(nome));
    c->valueChecked = QStringLiteral("1");
    c->valueUnchecked = QStringLiteral("0");
    c->setDataSource(DS_Item);
    c->setDataField(QString::fromLatin1(campo));
    c->setToolTip(QString::fromUtf8(dica));
    setTabStop(c, false);
    return c;
}

// A box that shows whether a base modality is the list price (1); it is never enabled.
DbCheckBox* TF_NotasEntradaDetalheItem::caixaModalidade(QWidget* pai, const char* titulo, const char* nome, const char* campo)
{
    auto* c = new DbCheckBox(QString::fromUtf8(titulo), pai);
    c->setObjectName(QString::fromLatin1(nome));
    c->valueChecked = QStringLiteral("1");
    c->valueUnchecked = QStringLiteral("0");
    c->setDataSource(DS_Item);
    c->setDataField(QString::fromLatin1(campo));
    return c;
}

// A choice of the item column among the rows of a list (key CODIGO).
DbLookupCombo* TF_NotasEntradaDetalheItem::comboImposto(QWidget* pai, const char* nome, plat::db::DataSource* lista,
                                                      const char* mostra, const char* campo)
{
    // The combo stores CODIGO of the chosen row in the item column and shows the column named by
    // mostra, so a list passed here must expose a CODIGO column.
    auto* c = new DbLookupCombo(pai);
    c->setObjectName(QString::fromLatin1(nome));
    c->keyField = QStringLiteral("CODIGO");
    c->listField = QString::fromLatin1(mostra);
    c->setListSource(lista);
    c->setDataSource(DS_Item);
    c->setDataField(QString::fromLatin1(campo));
    return c;
}

// Creates the tax controls and stores them in members. It has to run before ligaImpostos and
// aberturaImpostos, which use those pointers without testing them. lkpcb_Dief and DBEditbasedif
// are used here but not assigned in these lines, so each must exist by the time its line is
// reached.
void TF_NotasEntradaDetalheItem::montaAbasImpostos(QGridLayout* g4)
{
    auto edit = [this](QWidget* pai, const char* nome, const char* campo) { return editImposto(pai, nome, campo); };
    auto libera = [this](QWidget* pai, const char* nome, const char* campo, const char* dica) {
        return caixaLibera(pai, nome, campo, dica);
    };
    auto texto = [this](QWidget* pai, const char* nome, const char* campo) {
        auto* t = new DbText(pai);
        t->setObjectName(QString::fromLatin1(nome));
        t->setDataSource(DS_Item);
        t->setDataField(QString::fromLatin1(campo));
        return t;
    };
    auto botao = [](QWidget* pai, const char* nome) {
        auto* b = new ToolButton(QStringLiteral("..."), pai);
        b->setObjectName(QString::fromLatin1(nome));
        b->setFocusPolicy(Qt::NoFocus);
        return b;
    };
    montaCfop(g4);
    // caption | edit [| release box] on the row of the grid.
    struct Linha {
        QGridLayout* g;
        int n = 0;
        Label* add(QWidget* pai, const char* rotulo, QWidget* e, QWidget* extra = nullptr)
        {
            // The counter n counts half rows. An even n fills columns 0 to 2 and an odd one
            // columns 3 to 5, so n = 5 lands on row 2 starting at column 3.
            const int linha = n / 2, coluna = (n % 2) * 3;
            auto* l = new Label(QString::fromUtf8(rotulo), pai);
            g->addWidget(l, linha, coluna);
            g->addWidget(e, linha, coluna + 1);
            if (extra) g->addWidget(extra, linha, coluna + 2);
            ++n;
            return l;
        }
        // A code with its search button and its description over the rest of the row.
        void codigo(QWidget* pai, const char* rotulo, QWidget* e, QWidget* botao, QWidget* descricao)
        {
            // Rounds up to the first row that is completely free, since the code and its
            // description take a whole row. With n = 3 the row is 2 and n becomes 4; add fills the
            // left half of row 2, the description takes columns 3 to 5, and n ends at 6, the start
            // of row 3.
            const int linha = (n + 1) / 2;
            n = linha * 2;
            add(pai, rotulo, e, botao);
            g->addWidget(descricao, linha, 3, 1, 3);
            n = (linha + 1) * 2;
        }
    };
    const char* dicaImposto = "Alterar o valor do imposto";
    const char* dicaBase = "Alterar o valor da base de cálculo";

    // ICMS.
    Linha i{new QGridLayout(TabSheet3)};
    DBEdit23 = edit(TabSheet3, "DBEdit23", "CODIGO_SITUACAO_TRIBUTARIA");
    b_STributaria = new ToolButton(QStringLiteral("..."), TabSheet3);
    b_STributaria->setObjectName(QStringLiteral("b_STributaria"));
    b_STributaria->setFocusPolicy(Qt::NoFocus);
    DBText6 = new DbText(TabSheet3);
    DBText6->setObjectName(QStringLiteral("DBText6"));
    DBText6->setDataSource(DS_Item);
    DBText6->setDataField(QStringLiteral("DESCRICAO_SITUACAO_TRIBUTARIA"));
    i.g->addWidget(new Label(QString::fromUtf8("Situação Tributária"), TabSheet3), 0, 0);
    i.g->addWidget(DBEdit23, 0, 1);
    i.g->addWidget(b_STributaria, 0, 2);
    i.g->addWidget(DBText6, 0, 3, 1, 3);
    // The situation row above was placed by hand, without add, so the counter is moved to 2 by
    // hand as well. Otherwise the next field would be laid over row 0.
    i.n = 2;
    DBEdit4 = edit(TabSheet3, "DBEdit4", "BASE_CALCULO_ICMS");
    chkLiberadaBaseICMS = libera(TabSheet3, "chkLiberadaBaseICMS", "TRIBUTACAO_ALTERADA_MANUAL", dicaBase);
    Label5 = i.add(TabSheet3, "Base Cálculo", DBEdit4, chkLiberadaBaseICMS);
    Label5->setObjectName(QStringLiteral("Label5"));
    DBEdit18 = edit(TabSheet3, "DBEdit18", "ICMS");
    Label25 = new Label(QStringLiteral("%"), TabSheet3);
    Label25->setObjectName(QStringLiteral("Label25"));
    Label24 = i.add(TabSheet3, "Alíquota", DBEdit18, Label25);
    Label24->setObjectName(QStringLiteral("Label24"));
    DBEdit20 = edit(TabSheet3, "DBEdit20", "REDUCAO_ICMS");
    i.add(TabSheet3, "Redução Base %", DBEdit20);
    DBEdit5 = edit(TabSheet3, "DBEdit5", "VALOR_ICMS_NFE");
    chkLiberadoICMS = libera(TabSheet3, "chkLiberadoICMS", "LIBERADO_VALOR_ICMS_NFE", dicaImposto);
    Label12 = i.add(TabSheet3, "Valor Imposto", DBEdit5, chkLiberadoICMS);
    Label12->setObjectName(QStringLiteral("Label12"));
    edtIcmsDiferido = edit(TabSheet3, "edtIcmsDiferido", "ICMS_DIFERIDO");
    i.add(TabSheet3, "Diferimento %", edtIcmsDiferido);
    DBEdit25 = edit(TabSheet3, "DBEdit25", "ALIQUOTA_DESONERACAO");
    i.add(TabSheet3, "Alíquota Desoneração", DBEdit25);
    DBEdit26 = edit(TabSheet3, "DBEdit26", "VALOR_DESONERACAO");
    chkLiberadaValorDesoneracao = libera(TabSheet3, "chkLiberadaValorDesoneracao", "LIBERA_VALOR_DESONERACAO", dicaBase);
    i.add(TabSheet3, "Valor Desoneração", DBEdit26, chkLiberadaValorDesoneracao);
    Edt_ValorIcmsDestacadoNfe = edit(TabSheet3, "Edt_ValorIcmsDestacadoNfe", "VALOR_ICMS_DESTACADO_NFE");
    i.add(TabSheet3, "ICMS Destacado NF-e", Edt_ValorIcmsDestacadoNfe);
    // The eight fields added after the situation row leave n at 10, with the last one on row 4.
    // The box therefore goes to row 6, montaDifal is given row 7 and the stretch is set on row 8.
    // Adding a field above shifts all three by itself.
    ckbBaseICMSPauta = caixaModalidade(TabSheet3, "Base ICMS Pauta", "ckbBaseICMSPauta", "MODALIDADE_ICMS");
    i.g->addWidget(ckbBaseICMSPauta, i.n / 2 + 1, 0, 1, 2);
    montaDifal(i.g, i.n / 2 + 2);
    i.g->setRowStretch(i.n / 2 + 3, 1);

    // Single-phase fuel ICMS.
    montaAbaMonofasica();

    // ICMS ST.
    auto* gst = new QGridLayout(TabSheet4);
    GBAproveitamentoCreditoICMSST = new GroupBox(QString::fromUtf8("Com Aproveitamento de Crédito"), TabSheet4);
    GBAproveitamentoCreditoICMSST->setObjectName(QStringLiteral("GBAproveitamentoCreditoICMSST"));
    GBSemAproveitamentoCreditoICMSST = new GroupBox(QString::fromUtf8("Sem Aproveitamento de Crédito"), TabSheet4);
    GBSemAproveitamentoCreditoICMSST->setObjectName(QStringLiteral("GBSemAproveitamentoCreditoICMSST"));
    gst->addWidget(GBAproveitamentoCreditoICMSST, 0, 0);
    gst->addWidget(GBSemAproveitamentoCreditoICMSST, 0, 1);
    QWidget* ga = GBAproveitamentoCreditoICMSST;
    QWidget* gs = GBSemAproveitamentoCreditoICMSST;
    Linha a{new QGridLayout(ga)};
    DbEdtBaseCalculoAproveitamentoICMSST = edit(ga, "DbEdtBaseCalculoAproveitamentoICMSST", "BASE_CALCULO_ICMS_ST");
    a.add(ga, "Base Cálculo", DbEdtBaseCalculoAproveitamentoICMSST);
    DbEdtAliquotaAproveitamentoICMSST = edit(ga, "DbEdtAliquotaAproveitamentoICMSST", "ALIQUOTA_ICMS_ST");
    a.add(ga, "Alíquota %", DbEdtAliquotaAproveitamentoICMSST);
    DbEdtAliquotaRedAproveitamentoICMSST = edit(ga, "DbEdtAliquotaRedAproveitamentoICMSST", "ALIQUOTA_REDUCAO_ICMS_ST");
    a.add(ga, "Redução %", DbEdtAliquotaRedAproveitamentoICMSST);
    DbEdtValorAproveitamentoICMSST = edit(ga, "DbEdtValorAproveitamentoICMSST", "VALOR_ICMS_ST");
    a.add(ga, "Valor ICMS ST", DbEdtValorAproveitamentoICMSST);
    DBEdtANULACAO_PROPORCIONAL = edit(ga, "DBEdtANULACAO_PROPORCIONAL", "ANULACAO_PROPORCIONAL");
    a.add(ga, "Anulação Proporcional", DBEdtANULACAO_PROPORCIONAL);
    Linha sa{new QGridLayout(gs)};
    // The first branch of the union yields a row of nulls, which gives the combo an empty choice
    // so that a format already picked can be taken back.
    Q_FormatoICMSSTRetido = C_EntryGrid::NovaQuery(this, "Q_FormatoICMSSTRetido", {
        QStringLiteral("SELECT /*PRG# 6775*/ NULL CODIGO, NULL DESCRICAO FROM DUAL"),
        QStringLiteral("UNION ALL"),
        QStringLiteral("SELECT CODIGO, DESCRICAO FROM KALVO_FIS.VW_FORMATO_ICMS_ST_RETIDO")});
    DS_FormatoICMSSTRetido = C_EntryGrid::NovaFonte(this, "DS_FormatoICMSSTRetido", Q_FormatoICMSSTRetido);
    DBLCBFormatoICMSST = comboImposto(gs, "DBLCBFormatoICMSST", DS_FormatoICMSSTRetido, "DESCRICAO", "FORMATO_ICMS_ST_RETIDO");
    sa.add(gs, "Formato", DBLCBFormatoICMSST);
    DbEdtBaseCalculoSAproveitamentoICMSST = edit(gs, "DbEdtBaseCalculoSAproveitamentoICMSST", "BASE_CALCULO_ICMS_ST_RETIDO");
    sa.add(gs, "Base Cálculo", DbEdtBaseCalculoSAproveitamentoICMSST);
    DbEdtAliquotaSAproveitamentoICMSST = edit(gs, "DbEdtAliquotaSAproveitamentoICMSST", "ALIQUOTA_ICMS_ST_RETIDO");
    sa.add(gs, "Alíquota %", DbEdtAliquotaSAproveitamentoICMSST);
    DbEdtAliquotaRedSAproveitamentoICMSST = edit(gs, "DbEdtAliquotaRedSAproveitamentoICMSST", "ALIQUOTA_RED_ICMS_ST_RETIDO");
    sa.add(gs, "Redução %", DbEdtAliquotaRedSAproveitamentoICMSST);
    // The binding to VALOR_ICMS_ST is only the starting one. verificaSituacao moves this edit to
    // VALOR_ICMS_ST_RETIDO when the retained format is 1 or 2, so code that needs its column
    // should ask dataField() and not assume it.
    DbEdtValorSAproveitamentoICMSST = edit(gs, "DbEdtValorSAproveitamentoICMSST", "VALOR_ICMS_ST");
    sa.add(gs, "Valor ICMS ST", DbEdtValorSAproveitamentoICMSST);
    ckbBaseICMSSTPauta = caixaModalidade(TabSheet4, "Base ICMS ST Calculada com Pauta", "ckbBaseICMSSTPauta", "MODALIDADE_ICMS_ST");
    gst->addWidget(ckbBaseICMSSTPauta, 1, 0);
    {
        // The operation of the state declaration DIEF.
        auto* dief = new QHBoxLayout;
        dief->addWidget(new Label(QStringLiteral("Operação ST DIEF"), TabSheet4));
        dief->addWidget(lkpcb_Dief, 1);
        gst->addLayout(dief, 1, 1);
    }
    gst->setRowStretch(2, 1);

    // IPI.
    Linha p{new QGridLayout(TabSheet5)};
    DBEdit38 = edit(TabSheet5, "DBEdit38", "SITUACAO_TRIBUTARIA_IPI");
    SpeedButton11 = botao(TabSheet5, "SpeedButton11");
    DBText13 = texto(TabSheet5, "DBText13", "DESCRICAO_SITUACAO_IPI");
    p.codigo(TabSheet5, "Sit. Tributária", DBEdit38, SpeedButton11, DBText13);
    DBEdit47 = edit(TabSheet5, "DBEdit47", "BASE_CALCULO_IPI");
    p.add(TabSheet5, "Base Cálculo", DBEdit47);
    DBEdit21 = edit(TabSheet5, "DBEdit21", "IPI");
    p.add(TabSheet5, "Alíquota %", DBEdit21);
    DBEdit48 = edit(TabSheet5, "DBEdit48", "VALOR_IPI_NFE");
    chkLiberadoIPI = libera(TabSheet5, "chkLiberadoIPI", "LIBERADO_VALOR_IPI_NFE", dicaImposto);
    p.add(TabSheet5, "Valor IPI", DBEdit48, chkLiberadoIPI);
    p.g->setRowStretch(p.n / 2 + 1, 1);

    // PIS/COFINS.
    Linha c{new QGridLayout(TabSheet6)};
    DBEdit49 = edit(TabSheet6, "DBEdit49", "CODIGO_BASE_CREDITO");
    b_base_credito = botao(TabSheet6, "b_base_credito");
    DBText14 = texto(TabSheet6, "DBText14", "DESCRICAO_BASE_CREDITO");
    c.codigo(TabSheet6, "Base de Crédito", DBEdit49, b_base_credito, DBText14);
    DBEdit50 = edit(TabSheet6, "DBEdit50", "CODIGO_TIPO_CREDITO");
    b_tipo_credito = botao(TabSheet6, "b_tipo_credito");
    DBText15 = texto(TabSheet6, "DBText15", "DESCRICAO_TIPO_CREDITO");
    c.codigo(TabSheet6, "Tipo de Crédito", DBEdit50, b_tipo_credito, DBText15);
    // One situation code serves both taxes on this tab: the text of this column is what
    // verifica_situacao passes on as situacao_pis_cofins.
    DBEdit51 = edit(TabSheet6, "DBEdit51", "SITUACAO_TRIBUTARIA_PIS");
    b_sit_pis_cofins = botao(TabSheet6, "b_sit_pis_cofins");
    DBText16 = texto(TabSheet6, "DBText16", "DESCRICAO_SITUACAO_PIS_COFINS");
    c.codigo(TabSheet6, "Situação Tributária", DBEdit51, b_sit_pis_cofins, DBText16);
    DBEdit52 = edit(TabSheet6, "DBEdit52", "BASE_CALCULO_PIS");
    c.add(TabSheet6, "Base PIS", DBEdit52);
    Edt_BaseCalculoCofins = edit(TabSheet6, "Edt_BaseCalculoCofins", "BASE_CALCULO_COFINS");
    c.add(TabSheet6, "Base COFINS", Edt_BaseCalculoCofins);
    DBEdit53 = edit(TabSheet6, "DBEdit53", "ALIQUOTA_PERCENTUAL_PIS");
    c.add(TabSheet6, "Alíquota PIS %", DBEdit53);
    DBEdit54 = edit(TabSheet6, "DBEdit54", "ALIQUOTA_PERCENTUAL_COFINS");
    c.add(TabSheet6, "Alíquota COFINS %", DBEdit54);
    DBEdit56 = edit(TabSheet6, "DBEdit56", "VALOR_PIS_NFE");
    chkLiberadoPIS = libera(TabSheet6, "chkLiberadoPIS", "LIBERADO_VALOR_PIS_NFE", dicaImposto);
    c.add(TabSheet6, "Valor PIS", DBEdit56, chkLiberadoPIS);
    DBEdit57 = edit(TabSheet6, "DBEdit57", "VALOR_COFINS_NFE");
    chkLiberadoCOFINS = libera(TabSheet6, "chkLiberadoCOFINS", "LIBERADO_VALOR_COFINS_NFE", dicaImposto);
    c.add(TabSheet6, "Valor COFINS", DBEdit57, chkLiberadoCOFINS);
    DBEdit55 = edit(TabSheet6, "DBEdit55", "CREDITO_PRESUMIDO_PIS_COFINS");
    c.add(TabSheet6, "Crédito Presumido %", DBEdit55);
    c.g->setRowStretch(c.n / 2 + 1, 1);

    // ISS.
    Linha z{new QGridLayout(TabSheet7)};
    DBEdit58 = edit(TabSheet7, "DBEdit58", "BASE_CALCULO_ISS");
    z.add(TabSheet7, "Base ISS", DBEdit58);
    DBEdit59 = edit(TabSheet7, "DBEdit59", "ALIQUOTA_ISS");
    z.add(TabSheet7, "Alíquota ISS %", DBEdit59);
    DBEdit60 = edit(TabSheet7, "DBEdit60", "VALOR_ISS");
    chkLiberadoISS = libera(TabSheet7, "chkLiberadoISS", "LIBERADO_VALOR_ISS", dicaImposto);
    z.add(TabSheet7, "Valor ISS", DBEdit60, chkLiberadoISS);
    z.g->setRowStretch(z.n / 2 + 1, 1);

    montaAbaIva();

    // Computed values stay locked until their box releases them.
    for (DbEdit* e : {DBEdit4, DBEdit5, DBEdit26, DBEdit48, DBEdit56, DBEdit57, DBEdit60, DBEditbasedif}) {
        // The edits are made read-only, not disabled, so here they can still take the focus and
        // their enter and exit handlers still run while the value is locked.
        e->setReadOnly(true);
        setColor(e, colors::btnFace());
        setFontColor(e, QColor(Qt::gray));
    }
}

// Takes the snapshot that saiu later compares with. A null column is stored as 0, so filling an
// empty field with 0 does not count as a change.
void TF_NotasEntradaDetalheItem::entra(ValorEntrada& par, const char* coluna)
{
    const Variant v = valor(coluna);
    par.Old = v.isEmptyOrNull() ? Variant(0) : v;
}

// Records the new value and tells whether it differs from the one seen on entering. Both sides are
// compared as money, not as text, so "10" and "10.00" are equal. Old is left alone: a second call
// without entering the field again gives the same answer. Some callers want only the stored New
// and ignore the result.
bool TF_NotasEntradaDetalheItem::saiu(ValorEntrada& par, const char* coluna)
{
    const Variant v = valor(coluna);
    par.New = v.isEmptyOrNull() ? Variant(0) : v;
    return M::Dinheiro(par.New) != M::Dinheiro(par.Old.isEmptyOrNull() ? Variant(0) : par.Old);
}

// The text counterpart of saiu, for situation codes, where leading zeros matter: "00" and "000"
// are different codes here but would both be 0 as numbers.
bool TF_NotasEntradaDetalheItem::saiuTexto(ValorEntrada& par, const char* coluna)
{
    par.New = Variant(textoDe(valor(coluna)));
    return textoDe(par.New) != textoDe(par.Old);
}

// Pairs the handlers of the tax fields: entering stores the old value in the field's ValorEntrada,
// leaving compares against it. An exit that calls saiu without a matching entry here would compare
// with whatever Old held before, so a new field needs both halves.
void TF_NotasEntradaDetalheItem::ligaImpostos()
{
    using M::Inicio;
    auto aoEntrar = [this](QWidget* w, ValorEntrada& par, const char* coluna, bool texto = false) {
        // par is captured by reference and coluna as a bare pointer, because the handler runs long
        // after this method has returned. That holds only because the arguments are members of the
        // form and string literals; a local variable must not be passed.
        events(w).onEnter = [this, &par, coluna, texto](QWidget*) {
            if (texto) par.Old = Variant(textoDe(valor(coluna)));
            else entra(par, coluna);
        };
    };
    aoEntrar(DBEdit14, valor_total, "VALOR_MERCADORIA");
    aoEntrar(DBEdit12, desconto, "PERCENTUAL_DESCONTO_ITEM");
    aoEntrar(DBEdit19, qtde_caixas, "QUANTIDADE_CAIXA");
    aoEntrar(DBEdit23, sit_trib, "CODIGO_SITUACAO_TRIBUTARIA", true);
    aoEntrar(DBEdit4, base, "BASE_CALCULO_ICMS");
    aoEntrar(DBEdit18, aliq, "ICMS");
    aoEntrar(DBEdit20, aliq_red, "REDUCAO_ICMS");
    aoEntrar(DBEdit51, sit_trib_pis_cofins, "SITUACAO_TRIBUTARIA_PIS", true);
    aoEntrar(DBEdit38, sitTribIPI, "SITUACAO_TRIBUTARIA_IPI", true);
    aoEntrar(DBEdit21, aliq_IPI, "IPI");
    aoEntrar(DBEdit47, base_ipi, "BASE_CALCULO_IPI");
    aoEntrar(DBEdit52, base_pis_cofins, "BASE_CALCULO_PIS");
    aoEntrar(DBEdit53, aliq_pis, "ALIQUOTA_PERCENTUAL_PIS");
    aoEntrar(DBEdit54, aliq_cofins, "ALIQUOTA_PERCENTUAL_COFINS");
    aoEntrar(DBEdit58, base_iss, "BASE_CALCULO_ISS");
    aoEntrar(DBEdit59, aliq_iss, "ALIQUOTA_ISS");
    aoEntrar(DBEdit37, aliq_icms_interno, "ALIQUOTA_ICMS_INTERNO");
    aoEntrar(DBEdit25, aliq_Desoneracao, "ALIQUOTA_DESONERACAO");
    aoEntrar(Edt_BaseCalculoCofins, Base_Calculo_Cofins, "BASE_CALCULO_COFINS");
    aoEntrar(Edt_ValorIcmsDestacadoNfe, Valor_Icms_Destacado_Nfe, "VALOR_ICMS_DESTACADO_NFE");
    aoEntrar(Edt_AliquotaEstadoOrigem, aliq_estado_origem, "ALIQUOTA_ESTADO_ORIGEM");
    aoEntrar(BEdt_qBCMonoReten, qBCMonoReten, "QBCMONORETEN");
    aoEntrar(BEdt_adRemICMSReten, adRemICMSReten, "ADREMICMSRETEN");
    aoEntrar(Edt_qBCMonoRet, qBCMonoRet, "QBCMONORET");
    aoEntrar(Edt_adRemICMSRet, adRemICMSRet, "ADREMICMSRET");
    aoEntrar(Edt_PercentualDestino, PercentualDestino, "PERCENTUAL_DESTINO");
    aoEntrar(Edt_vICMSMonoReten, vICMSMonoReten, "VICMSMONORETEN");
    aoEntrar(Edt_vICMSMonoRet, vICMSMonoRet, "VICMSMONORET");
    for (DbEdit* e : {DBEdit22, DBEdit24})
        events(e).onEnter = [this](QWidget*) { Cfop_Old = num("CODIGO_NATUREZA_OPERACAO"); };

    // ICMS.
    C::LigaCodigo(DBEdit23, b_STributaria, [this] { DBEdit23Exit(); }, [this] { b_STributariaClick(); });
    events(DBEdit4).onExit = [this](QWidget*) { DBEdit4Exit(); };
    events(DBEdit5).onExit = [this](QWidget*) { DBEdit5Exit(); };
    // textChanged fires for text set by code as well as for typing, so a new VALOR_ICMS_NFE
    // written by the engine also reaches AtualizaIcmsDestacado. That is why that method has to
    // cope with being called in the middle of a tax run.
    QObject::connect(DBEdit5, &QLineEdit::textChanged, this, [this] { runHandler(this, [this] { AtualizaIcmsDestacado(); }); });
    events(DBEdit18).onExit = [this](QWidget*) { DBEdit18Exit(); };
    events(DBEdit20).onExit = [this](QWidget*) { DBEdit20Exit(); };
    events(edtIcmsDiferido).onExit = [this](QWidget*) { edtIcmsDiferidoExit(); };
    events(DBEdit25).onExit = [this](QWidget*) { DBEdit25Exit(); };
    events(Edt_BaseCalculoCofins).onExit = [this](QWidget*) { Edt_BaseCalculoCofinsExit(); };
    events(Edt_ValorIcmsDestacadoNfe).onExit = [this](QWidget*) { Edt_ValorIcmsDestacadoNfeExit(); };
    events(edtDifaValorCombatePobreza).onExit = [this](QWidget*) { edtDifaValorCombatePobrezaExit(); };
    events(Edt_AliquotaEstadoOrigem).onExit = [this](QWidget*) { Edt_AliquotaEstadoOrigemExit(); };

    // Single-phase fuel fields: their values' bookkeeping.
    events(Edt_qBCMonoRet).onExit = [this](QWidget*) {
        if (saiu(qBCMonoRet, "QBCMONORET")) CalculaIcmsMonofasico();
    };
    events(Edt_adRemICMSRet).onExit = [this](QWidget*) {
        if (saiu(adRemICMSRet, "ADREMICMSRET")) CalculaIcmsMonofasico();
    };
    events(Edt_PercentualDestino).onExit = [this](QWidget*) {
        // The group is looked up again before the calculation because the destination percentage
        // takes part in it; in the reverse order the amounts would be worked out from the previous
        // group.
        if (saiu(PercentualDestino, "PERCENTUAL_DESTINO")) {
            BuscaGrupoIcmsMonofasico();
            CalculaIcmsMonofasico();
        }
    };
    // Only the bookkeeping is wanted here: saiu stores New and its answer is dropped, so leaving
    // this value does not start a recalculation.
    events(Edt_vICMSMonoReten).onExit = [this](QWidget*) { saiu(vICMSMonoReten, "VICMSMONORETEN"); };
    events(Edt_vICMSMonoRet).onExit = [this](QWidget*) { saiu(vICMSMonoRet, "VICMSMONORET"); };

    // Credit boxes.
    events(cbIcms).onClick = [this](QWidget*) { cbIcmsClick(); };
    events(cbIpi).onClick = [this](QWidget*) { cbIpiClick(); };
    events(cbPis).onClick = [this](QWidget*) { cbPisClick(); };
    events(cbCofins).onClick = [this](QWidget*) { cbCofinsClick(); };
    events(CBICMSST).onClick = [this](QWidget*) { CBICMSSTClick(); };

    // Release boxes.
    for (DbCheckBox* b : {chkLiberadoICMS, chkLiberadaBaseICMS, chkLiberadaValorDesoneracao, chkLiberadoIPI, chkLiberadoPIS,
                          chkLiberadoCOFINS, chkLiberadoISS})
        events(b).onClick = [this](QWidget* s) { chkLiberadoICMSClick(s); };
    events(chkliberadifaliq).onClick = [this](QWidget* s) { chkliberadifaliqClick(s); };
    for (DbCheckBox* b : {CkB_Libera_qBCMonoReten, CkB_LiberavICMSMonoReten, CkB_LiberaqBCMonoRet, CkB_LiberavICMSMonoRet})
        events(b).onClick = [this](QWidget* s) { CkB_Libera_qBCMonoRetenClick(s); };

    ligaTributos();
    ligaCfop();
}

// Brings the tabs in line with the row when the editor opens. The click handlers of the release
// boxes are called directly, because a box whose state does not change raises no click of its own
// and its edit would keep the lock given by montaAbasImpostos.
void TF_NotasEntradaDetalheItem::aberturaImpostos()
{
    // 26.
    HabilitaDesoneracao(DBEdit25, DBEdit26, V_PossuiRegimeEspecial);
    // 27.
    for (DbCheckBox* b : {chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoPIS, chkLiberadoCOFINS, chkLiberadoISS})
        chkLiberadoICMSClick(b);
    // The rate-difference box has a handler of its own, so it cannot go through the loop above.
    chkliberadifaliqClick(chkliberadifaliq);
    chkLiberadoICMSClick(chkLiberadaValorDesoneracao);
    // 28. Each exit's silent abort ends only that exit.
    if (editando()) {
        // Only a row being edited goes through the situation exits, since they write descriptions
        // and taxes. Opening an item just to look at it skips them.
        DBEdit23Exit();
        runHandler(this, [this] { DBEdit38Exit(); });
        runHandler(this, [this] { DBEdit51Exit(); });
    }
}

// ---------------------------------------------------------------------------------------------
// The engine.

// The unit cost depends on the row's values alone: asked for several times inside one step, it
// is computed once when the step ends.
TF_NotasEntradaDetalheItem::AdiaCusto::AdiaCusto(TF_NotasEntradaDetalheItem& f) : f_(f) { ++f_.adiaCusto_; }

// Scopes can nest, and only the outermost one computes the cost. The pending mark is cleared first
// so that the request is not served twice. The call goes through runHandler because a C++
// destructor is noexcept by default, and an exception leaving it would end the program.
TF_NotasEntradaDetalheItem::AdiaCusto::~AdiaCusto()
{
    if (--f_.adiaCusto_ == 0 && f_.custoPendente_) {
        f_.custoPendente_ = false;
        runHandler(&f_, [this] { f_.Valor_Unitario(); });
    }
}

// Steps that change the cost should call this and not Valor_Unitario when they may run inside a
// tax run. For an item being edited, the five credit handlers at the end of verificaSituacao each
// ask for the cost, and it is computed once.
void TF_NotasEntradaDetalheItem::custoUnitario()
{
    if (adiaCusto_ > 0) custoPendente_ = true;
    else Valor_Unitario();
}

// Asks the state of the detail's item dataset, and falls back to the editor's own editando() only
// when that dataset is not there. An inserted item counts as being edited.
bool TF_NotasEntradaDetalheItem::itemEditando() const
{
    const DataSet* itens = itensDoDetalhe();
    if (!itens) return editando();
    return itens->state() == plat::db::DataSetState::Edit || itens->state() == plat::db::DataSetState::Insert;
}

// Reads the boxes on screen, not the columns behind them. Code that changes a release must
// therefore update its box before it asks for a recalculation, or the switches are chosen from the
// old state.
M::Liberacoes TF_NotasEntradaDetalheItem::liberacoes() const
{
    M::Liberacoes l;
    l.baseIcms = chkLiberadaBaseICMS->isChecked();
    l.icms = chkLiberadoICMS->isChecked();
    l.desoneracao = chkLiberadaValorDesoneracao->isChecked();
    l.ipi = chkLiberadoIPI->isChecked();
    l.pis = chkLiberadoPIS->isChecked();
    l.cofins = chkLiberadoCOFINS->isChecked();
    l.iss = chkLiberadoISS->isChecked();
    return l;
}

// Turns the field that was left into the set of switches for the run. The release boxes are read
// at this moment, which is why the exits call reseta before this method and not after it.
void TF_NotasEntradaDetalheItem::verificaDoInicio(M::Inicio inicio, bool mudou)
{
    verifica_situacao(M::ChavesDoInicio(inicio, liberacoes(), mudou));
}

// Takes the three codes from the row, not from the edits, so text that has not yet reached the
// dataset has no effect on the run.
void TF_NotasEntradaDetalheItem::verifica_situacao(const M::Chaves& chaves)
{
    verifica_situacao(textoDe(valor("CODIGO_SITUACAO_TRIBUTARIA")), textoDe(valor("SITUACAO_TRIBUTARIA_IPI")),
                      textoDe(valor("SITUACAO_TRIBUTARIA_PIS")), chaves);
}

// The entry point for every tax run in these methods. It counts how deep the runs are nested and
// postpones the unit cost, leaves the work to verificaSituacao, and afterwards serves the
// highlighted ICMS if its update was asked for meanwhile.
void TF_NotasEntradaDetalheItem::verifica_situacao(const QString& situacao_icms, const QString& situacao_ipi,
                                                   const QString& situacao_pis_cofins, const M::Chaves& chaves)
{
    {
        // The count is lowered by a destructor so that an abort thrown from inside the run lowers
        // it as well. If it stayed above zero, AtualizaIcmsDestacado would from then on only set
        // its pending mark and never update anything.
        struct Profundidade {
            int& n;
            explicit Profundidade(int& c) : n(c) { ++n; }
            ~Profundidade() { --n; }
        } profundidade{emVerificacao_};
        // Declared after the depth counter and so destroyed before it: the postponed cost is
        // computed while the run still counts as active, and an ICMS change it causes is postponed
        // too.
        const AdiaCusto adia(*this);
        verificaSituacao(situacao_icms, situacao_ipi, situacao_pis_cofins, chaves);
    }
    // A change of the ICMS value inside the run updates the highlighted ICMS once it is over.
    if (emVerificacao_ == 0 && destacadoPendente_) {
        // Cleared before the call because AtualizaIcmsDestacado starts another run of
        // verifica_situacao. With the mark still set, the end of that run would call it again, and
        // so on without end.
        destacadoPendente_ = false;
        AtualizaIcmsDestacado();
    }
}

// The order matters. The taxation types come first because the controls and the engine depend on
// them; then the engine writes the row; the ST groups, credit boxes and relief follow because they
// read what is in the row by then. The single-phase amounts come last.
void TF_NotasEntradaDetalheItem::verificaSituacao(const QString& situacao_icms, const QString& situacao_ipi,
                                                  const QString& situacao_pis_cofins, const M::Chaves& chaves)
{
    DataSet* ds = linha();
    if (!ds || !ds->active()) return;
    RegistroItem reg(*ds);

    // 1.
    const C::TiposTributacao t = C::LeTiposTributacao(situacao_icms, situacao_ipi, situacao_pis_cofins);
    // The types are kept in members because other steps use them between runs:
    // AtualizaIcmsDestacado tests the type, and CalculaDesoneracao takes the type, the deferral,
    // the reduction and the situation from here. Those steps see the state of the last run, so
    // they belong after it.
    V_Codigo_TipoTributacao = t.icms;
    V_Diferimento = t.diferimento;
    V_CodigoTipoReducao = t.reducao;
    V_CodigoSituacaoTributaria = situacao_icms;
    // 2.
    V_TributacaoMonofasica = monofasica(situacao_icms);
    // 3.
    QString natureza;
    // Without a CFOP there is nothing to look up. natureza stays empty, and the internal rate edit
    // is disabled just as for any nature other than "FE".
    if (!valor("CODIGO_NATUREZA_OPERACAO").isEmptyOrNull()) {
        natureza = textoDe(U_KALVO::BuscaCampo(QStringLiteral("KALVO_MAT.NATUREZA_OPERACAO"), QStringLiteral("TIPO_NATUREZA"),
                                               QStringLiteral("CODIGO_NATUREZA_OPERACAO"), QString(),
                                               valor("CODIGO_NATUREZA_OPERACAO")));
    }
    C::Habilita(DBEdit45, false);
    C::Habilita(DBEdit37, natureza == u"FE");
    // 4.
    Currency pauta;
    // The list price is held per unit, so it is multiplied by the converted quantity and rounded
    // to two places: 2.555 times 10 gives 25.55. Without a positive list price pauta keeps its
    // default value.
    if (num("VALOR_UNITARIO_PAUTA") > 0)
        pauta = M::Dinheiro(Redonda(num("VALOR_UNITARIO_PAUTA") * num("quantidade_conversao"), 2));
    // 5.
    U_KALVO::HabilitaDiferimento(textoDe(valor("CODIGO_SITUACAO_TRIBUTARIA")), edtIcmsDiferido, t.diferimento);
    // 7. The controls; the values follow in the engine.
    const bool especial = vnotaTransferenciaICMS == 1 || V_PossuiRegimeEspecial == 1;
    if (t.icms == 1) {
        // The base reduction can be edited only when the ICMS type is 1 and the situation also has
        // a reduction type; with any other type the branch below closes it.
        C::Habilita(DBEdit20, t.reducao != 0);
    } else {
        C::Habilita(DBEdit20, false);
        // The one exception for types other than 1: code 090 gets its base and rate enabled when
        // the invoice is an ICMS transfer or the special regime applies. Other codes leave both
        // edits as they were, since this branch has no matching disable.
        if (especial && textoDe(valor("CODIGO_SITUACAO_TRIBUTARIA")) == u"090") {
            C::Habilita(DBEdit4, true);
            C::Habilita(DBEdit18, true);
        }
    }
    // 6.-12.
    M::Contexto c;
    // These are amounts of the whole invoice, not of the item. The expenses and discount that
    // later reach CalculaBasePisCofins are the ones the engine hands back in M::Rateio.
    c.nota.descontos = M::Dinheiro(daNota("DESCONTOS"));
    c.nota.totalProdutos = M::Dinheiro(daNota("TOTAL_PRODUTOS"));
    c.nota.valorServico = M::Dinheiro(daNota("VALOR_SERVICO"));
    c.nota.despesas = M::Dinheiro(daNota("DESPESAS_ACESSORIAS"));
    c.nota.frete = M::Dinheiro(daNota("FRETE"));
    c.nota.transferenciaOuRegime = especial;
    c.tipos = {t.icms, t.st, t.reducao, t.diferimento, t.ipi, t.pisCofins};
    c.chaves = chaves;
    c.situacaoIcms = textoDe(valor("CODIGO_SITUACAO_TRIBUTARIA"));
    c.pauta = pauta;
    // This is the rate recorded by saiu when the field was left, not a fresh read of the ICMS
    // column, so DBEdit18Exit has to call saiu before it starts the run.
    c.aliquotaDigitada = M::Dinheiro(aliq.New);
    c.monofasico = V_TributacaoMonofasica;
    // The question is passed in as a callback, which keeps the dialog out of the engine; it
    // appears only if the engine gets to the point of asking. Any answer other than Yes counts as
    // a refusal.
    c.confirmaBase = [] {
        return messageDlg(QString::fromUtf8("Este item sofreu alterações que poderão refletir nos campos Base de Cálculo de ICMS e "
                                            "Valor Imposto! Deseja reprocessar o valor destes campos? "),
                          MsgType::Confirmation, Btn::YesNo) == Result::Yes;
    };
    c.aposIcms = [this] { VerificaCalculoDifal(); };
    c.basePisCofins = [this](const M::Rateio& r) {
        CalculaBasePisCofins(num("VALOR_MERCADORIA"), r.despesas.toDouble(), r.desconto.toDouble(), 0);
    };
    // From here on the row holds the new amounts. A step that reads taxes must stay below this
    // line, and one that prepares the context above it.
    M::CalculaValores(reg, c);

    // 9. The ICMS ST groups.
    const auto habilita = [](std::initializer_list<QWidget*> ws, bool h) {
        for (QWidget* w : ws) C::Habilita(w, h);
    };
    if (t.st == 1) {
        GBAproveitamentoCreditoICMSST->setEnabled(true);
        habilita({DbEdtBaseCalculoAproveitamentoICMSST, DbEdtAliquotaAproveitamentoICMSST, DbEdtAliquotaRedAproveitamentoICMSST,
                  DbEdtValorAproveitamentoICMSST, DBEdtANULACAO_PROPORCIONAL}, true);
        GBSemAproveitamentoCreditoICMSST->setEnabled(false);
        habilita({DBLCBFormatoICMSST, DbEdtBaseCalculoSAproveitamentoICMSST, DbEdtAliquotaSAproveitamentoICMSST,
                  DbEdtAliquotaRedSAproveitamentoICMSST, DbEdtValorSAproveitamentoICMSST}, false);
    } else {
        habilita({DbEdtBaseCalculoAproveitamentoICMSST, DbEdtAliquotaAproveitamentoICMSST, DbEdtAliquotaRedAproveitamentoICMSST,
                  DbEdtValorAproveitamentoICMSST, DBEdtANULACAO_PROPORCIONAL}, false);
        GBSemAproveitamentoCreditoICMSST->setEnabled(true);
        habilita({DBLCBFormatoICMSST, DbEdtValorSAproveitamentoICMSST}, true);
        // With an empty format counted as 0, only formats 1 and 2 are retained. For format 2 all
        // five controls of the group are open; for an empty one just the format combo is, because
        // the value edit enabled above is closed again below.
        const double formato = valor("FORMATO_ICMS_ST_RETIDO").isEmptyOrNull() ? 0 : num("FORMATO_ICMS_ST_RETIDO");
        const bool retido = formato == 1 || formato == 2;
        habilita({DbEdtBaseCalculoSAproveitamentoICMSST, DbEdtAliquotaSAproveitamentoICMSST, DbEdtAliquotaRedSAproveitamentoICMSST},
                 retido);
        if (!retido) C::Habilita(DbEdtValorSAproveitamentoICMSST, false);
        // Each item shows its own column: the retained value for the formats 1 and 2, the ST
        // value otherwise.
        const QString coluna = retido ? QStringLiteral("VALOR_ICMS_ST_RETIDO") : QStringLiteral("VALOR_ICMS_ST");
        if (DbEdtValorSAproveitamentoICMSST->dataField() != coluna) DbEdtValorSAproveitamentoICMSST->setDataField(coluna);
    }

    // 13. The credit boxes from the row, each handler right after its box.
    const std::pair<DbCheckBox*, void (TF_NotasEntradaDetalheItem::*)()> creditos[] = {
        {cbIcms, &TF_NotasEntradaDetalheItem::cbIcmsClick}, {CBICMSST, &TF_NotasEntradaDetalheItem::CBICMSSTClick},
        {cbIpi, &TF_NotasEntradaDetalheItem::cbIpiClick}, {cbPis, &TF_NotasEntradaDetalheItem::cbPisClick},
        {cbCofins, &TF_NotasEntradaDetalheItem::cbCofinsClick}};
    // Each handler writes the state of its box back to the row, and for PIS and COFINS also sets
    // the credited rate. They return at once when the item is not being edited, so when viewing,
    // only the ticks on screen follow the row.
    for (const auto& [caixa, handler] : creditos) {
        {
            const QSignalBlocker quieto(caixa);   // the handler runs once, below
            // The box names its own column, so the table above needs no column names. Any value
            // other than 1 leaves the box unticked.
            caixa->setChecked(num(caixa->dataField().toLatin1().constData()) == 1);
        }
        (this->*handler)();
    }
    // 14.
    sit_trib.Old = sit_trib.New;
    // 15.
    if (chaves.atualiza_valor_desoneracao && V_PossuiRegimeEspecial == 1 && editando()) {
        // Both members are handed to CalculaICMSDesonerado, which puts its results in them;
        // zeroing them first keeps the figures of an earlier item from showing up here.
        V_Valor_ICMS = 0;
        V_Valor_Desonerado = 0;
        // A positive relief rate replaces both the ICMS value and the relieved value. Without a
        // rate, only a relieved value left over from before is cleared, and VALOR_ICMS_NFE stays
        // as the engine left it.
        if (num("ALIQUOTA_DESONERACAO") > 0) {
            U_RegrasTributarias::CalculaICMSDesonerado(V_Valor_ICMS, V_Valor_Desonerado, num("BASE_CALCULO_ICMS"), num("ICMS"),
                                                       num("ALIQUOTA_DESONERACAO"));
            M::DefineValor(reg, "VALOR_ICMS_NFE", M::Dinheiro(V_Valor_ICMS));
            M::DefineValor(reg, "VALOR_DESONERACAO", M::Dinheiro(V_Valor_Desonerado));
        } else if (num("VALOR_DESONERACAO") > 0) {
            M::DefineValor(reg, "VALOR_DESONERACAO", {});
        }
    }
    // 16.
    if (V_TributacaoMonofasica) CalculaIcmsMonofasico();

}

// Keeps the highlighted ICMS equal to the invoice ICMS, but only for taxation type 1 outside the
// single-phase codes. In the other cases the field belongs to the user, or does not apply, and
// must not be overwritten.
void TF_NotasEntradaDetalheItem::AtualizaIcmsDestacado()
{
    // Inside a run the ICMS value may still change, so the request is only noted and
    // verifica_situacao serves it once at the end.
    if (emVerificacao_ > 0) {
        destacadoPendente_ = true;
        return;
    }
    if (!itemEditando() || V_CodigoTipoTributacao != 1 || V_TributacaoMonofasica) return;
    DataSet* ds = linha();
    if (!ds) return;
    RegistroItem reg(*ds);
    M::DefineValor(reg, "VALOR_ICMS_DESTACADO_NFE", M::Num(reg, "VALOR_ICMS_NFE"));
    M::Chaves k;
    // Only the PIS and COFINS switches are set, so this second run is about those taxes. Their
    // base is redone only if the invoice takes the ICMS out of it, and a PIS or COFINS value
    // released for manual entry is left alone.
    k.atualiza_base_pis_cofins = numero(daNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS")) == 1;
    k.atualiza_valor_pis = !chkLiberadoPIS->isChecked();
    k.atualiza_valor_cofins = !chkLiberadoCOFINS->isChecked();
    verifica_situacao(k);
}

// Works only for invoices flagged to exclude the ICMS from the PIS base; for the others it returns
// without touching the bases. The method decides which deductions apply, and the engine function
// of the same name does the arithmetic.
void TF_NotasEntradaDetalheItem::CalculaBasePisCofins(double valorMercadoria, double despesas, double descontos, double acrescimo)
{
    if (numero(daNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS")) != 1) return;
    DataSet* ds = linha();
    if (!ds) return;
    M::Deducoes d;
    // An exception recorded on the item replaces the company's settings entirely; the two are
    // never mixed. An item with the exception and all four flags off therefore deducts nothing,
    // whatever the company has.
    if (num("POSSUI_EXCECAO_BASE_PIS_COFINS") == 1) {
        d = {num("DEDUZ_ICMS_BASE_PIS") == 1, num("DEDUZ_ICMS_BASE_COFINS") == 1, num("DEDUZ_FECP_BASE_PIS") == 1,
             num("DEDUZ_FECP_BASE_COFINS") == 1};
    } else {
        // The fields are read by position, so the column order must match M::Deducoes: ICMS from
        // PIS, ICMS from COFINS, FECP from PIS, FECP from COFINS. A result of 1, 0, 1, 0 deducts
        // both amounts from the PIS base and neither from that of COFINS. If the company is not
        // found, the defaults of the structure stand.
        Query q;
        q.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ NVL(DEDUZ_ICMS_PIS, 0), NVL(DEDUZ_ICMS_COFINS, 0), NVL(DEDUZ_FECP_BASE_PIS, 0),"),
                      QStringLiteral("       NVL(DEDUZ_FECP_BASE_COFINS, 0)"),
                      QStringLiteral("  FROM KALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA")});
        q.param(QStringLiteral("CODIGO_EMPRESA")).setValue(daNota("CODIGO_EMPRESA"));
        q.open();
        if (!q.isEmpty())
            d = {numero(q.field(0).value()) == 1, numero(q.field(1).value()) == 1, numero(q.field(2).value()) == 1,
                 numero(q.field(3).value()) == 1};
    }
    RegistroItem reg(*ds);
    M::CalculaBasePisCofins(reg, M::Dinheiro(valorMercadoria), M::Dinheiro(despesas), M::Dinheiro(descontos),
                            M::Dinheiro(acrescimo), d);
}

// The rate difference needs the material, the fiscal classification, the CFOP and the ICMS
// situation. While one of them is empty or only blanks, as in an item still being filled in,
// nothing is computed and the earlier values stay.
void TF_NotasEntradaDetalheItem::VerificaCalculoDifal()
{
    if (!editando()) return;
    for (const char* c : {"CODIGO_MATERIAL", "ID_CLASSIFICACAO_FISCAL", "CODIGO_NATUREZA_OPERACAO", "CODIGO_SITUACAO_TRIBUTARIA"})
        if (textoDe(valor(c)).trimmed().isEmpty()) return;
    AtualizaDiferencialAliquota();
}

// Renews only the rate, from the origin state's rate and the internal one. The amounts that depend
// on it are left to AtualizaDiferencialAliquota.
void TF_NotasEntradaDetalheItem::RecalculaDiferencialAliquota()
{
    if (!editando()) return;
    define("DIFERENCIAL_ALIQUOTA",
           Variant(U_RegrasTributarias::DiferencialAliquota(num("ALIQUOTA_ESTADO_ORIGEM"), num("ALIQUOTA_ICMS_INTERNO"))));
}

// ---------------------------------------------------------------------------------------------
// ICMS situation.

void TF_NotasEntradaDetalheItem::b_STributariaClick()
{
    DataSet* ds = linha();
    if (!ds) return;
    // DBEdit23Exit is handed over as the follow-up step, so that a code picked from the list goes
    // through the same checks and recalculation as a typed one.
    C::Escolhe(DBEdit23, *ds,
               QStringLiteral("SELECT /*PRG# 6775*/ DESCRICAO \"Descrição\", CODIGO_SITUACAO_TRIBUTARIA \"Código\""
                              " FROM KALVO_FIS.Situacao_Tributaria ORDER BY DESCRICAO"),
               2, 1, "CODIGO_SITUACAO_TRIBUTARIA", true, [this] { DBEdit23Exit(); });
}

// Compares the new code with V_TributacaoMonofasica, which still describes the situation of the
// last run, so it must be called before the next run overwrites it. Going from 002 to 000 or from
// 000 to 061 is refused, and from 002 to 053 is accepted. Between two single-phase codes, moving
// into or out of 015 is refused because it changes the invoice total.
void TF_NotasEntradaDetalheItem::VerificaSituacaoMonofasica()
{
    const QString codigo = textoDe(valor("CODIGO_SITUACAO_TRIBUTARIA"));
    const bool mono = monofasica(codigo);
    const char* texto = nullptr;
    if (V_TributacaoMonofasica && !mono)
        texto = "Não é possível gravar! A Situação Tributária de ICMS deste item é de Tributação Monofásica e não pode ser "
                "modificada para outra que não seja do mesmo tipo!";
    else if (!V_TributacaoMonofasica && mono)
        texto = "Não é possível gravar! A Situação Tributária de ICMS deste item NÃO é de Tributação Monofásica e não pode ser "
                "modificada para uma que seja do tipo Monofásico. A alteração deve ser feita para uma situação tributária do "
                "mesmo tipo.";
    else if (mono && Old_SituacaoTributariaIcms_015 != (codigo == u"015"))
        texto = "Não é permitido alterar a situação Tributária do item quando ela reflete no Valor Total da Nota!.";
    if (!texto) return;
    messageDlg(QString::fromUtf8(texto), MsgType::Information, Btn::Ok);
    // Ends the whole exit, not just this check: the steps after the call in DBEdit23Exit do not
    // run, so no tax is recalculated for a refused code.
    C::FocaEAborta(DBEdit23);
}

// Handles a change of the ICMS situation in a fixed order: refuse what is not allowed, note
// whether the code changed, refresh the description and the single-phase columns, and only then
// run the engine. The relief comes last because it uses the types that the run stores.
void TF_NotasEntradaDetalheItem::DBEdit23Exit()
{
    DataSet* ds = linha();
    if (!ds) return;
    RegistroItem reg(*ds);
    // 1.
    if (DBEdit23->text().isEmpty()) {
        // An empty code only clears its description. The method returns before any check or run,
        // so the taxes keep the amounts they had.
        C::Define(*ds, "DESCRICAO_SITUACAO_TRIBUTARIA", Variant::null());
        return;
    }
    // 2.
    VerificaSituacaoMonofasica();
    // 3.
    const bool mudou = saiuTexto(sit_trib, "CODIGO_SITUACAO_TRIBUTARIA");
    // mudou has to be taken before the run, because verificaSituacao ends by making sit_trib.Old
    // equal to New. The release box is reset here for the same reason of order: the switches of
    // the run are chosen from its state.
    if (mudou) reseta(chkLiberadoICMS);
    // 4.
    const QString codigo = textoDe(valor("CODIGO_SITUACAO_TRIBUTARIA"));
    if (!U_RegrasTributarias::ValidaTributacaoICMS(codigo, false, DBEdit18, vnotaTransferenciaICMS, DBEdit5, chkLiberadoICMS,
                                                   QString(), V_PossuiRegimeEspecial)) {
        // The exit can also run while another tab is in front, and a control on a hidden page
        // cannot take the focus, so the ICMS tab is brought forward first.
        PageControl2->setActivePage(TabSheet3);
        C::FocaEAborta(DBEdit23);
    }
    // 5.
    if (!codigo.trimmed().isEmpty()) {
        auto busca = [&](const char* coluna) {
            return U_KALVO::BuscaCampo(QStringLiteral("Kalvo_fis.Situacao_tributaria"), QString::fromLatin1(coluna),
                                       QStringLiteral("codigo_situacao_tributaria"), QString(), Variant(codigo));
        };
        const Variant descricao = busca("descricao");
        C::Define(*ds, "DESCRICAO_SITUACAO_TRIBUTARIA", descricao);
        // A code missing from the table yields type 0. The member is renewed here so that it
        // already fits the new code; the run further down sets it again from LeTiposTributacao.
        V_CodigoTipoTributacao = int(numero(busca("codigo_tipo_tributacao")));
        if (textoDe(descricao).isEmpty()) {
            messageDlg(QString::fromUtf8("Informe uma situação tributária válida"), MsgType::Error, Btn::Ok);
            focaDepois(this, DBEdit23);
        }
    }
    // 6.
    if (mudou) {
        // The check at the top has already refused a switch between the two kinds, so the flag of
        // the last run also holds for the new code. The four release marks are cleared so that
        // amounts typed by hand under the old code do not stay released.
        if (V_TributacaoMonofasica) {
            BuscaGrupoIcmsMonofasico();
            for (const char* c : {"LIBERA_QBCMONORETEN", "LIBERA_VICMSMONORETEN", "LIBERA_QBCMONORET", "LIBERA_VICMSMONORET"})
                M::DefineTaxa(reg, c, {});
        } else {
            // Leaves no single-phase amount behind in an item that is not taxed that way.
            // MOTREDADREM is set to 9 and not cleared, and the captions are renewed to match.
            for (const char* c : {"QBCMONORETEN", "ADREMICMSRETEN", "VICMSMONORETEN", "QBCMONORET", "ADREMICMSRET", "VICMSMONORET",
                                  "VICMSMONOOP", "VICMSMONODIF", "PERCENTUAL_INDICE_MISTURA", "PERCENTUAL_DESTINO"})
                M::DefineTaxa(reg, c, {});
            M::DefineTaxa(reg, "MOTREDADREM", M::Dinheiro(9.0));
            RotulosMonofasico(V_TributacaoMonofasica);
        }
    }
    // 7.
    HabilitaDesoneracao(DBEdit25, DBEdit26, V_PossuiRegimeEspecial);
    // 8.
    verificaDoInicio(M::Inicio::SituacaoIcms, mudou);
    // 9.
    custoUnitario();
    // aberturaImpostos calls this exit too, and a form that is not yet visible has no focus to
    // move.
    if (isVisible()) focaDepois(this, DBEdit18);
    // 10.
    if (mudou) M::DefineValor(reg, "VALOR_ICMS_DESTACADO_NFE", {});
    // 11.
    HabilitaIcmsDestacado(V_CodigoTipoTributacao);
    // 12.
    if (mudou && numero(daNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS")) == 1) verificaDoInicio(M::Inicio::SituacaoIcmsPisCofins);
    // 13.
    if (mudou) CalculaDesoneracao();
}

// ---------------------------------------------------------------------------------------------
// Credit boxes.

namespace {

// Stores 1 or 0 explicitly, so a column that was null holds a real 0 once its handler has run with
// the box unticked.
void credito(DataSet& ds, DbCheckBox* caixa, const char* coluna)
{
    RegistroItem reg(ds);
    M::DefineTaxa(reg, coluna, M::Dinheiro(caixa->isChecked() ? 1.0 : 0.0));
}

} // namespace

void TF_NotasEntradaDetalheItem::cbIcmsClick()
{
    // The guard is needed because verificaSituacao calls this handler for every row it shows,
    // including those only being viewed, and a write to a dataset that is not in edit must not
    // happen.
    if (!itemEditando()) return;
    credito(*linha(), cbIcms, "CREDITA_ICMS");
    custoUnitario();
}

void TF_NotasEntradaDetalheItem::cbIpiClick()
{
    if (!itemEditando()) return;
    credito(*linha(), cbIpi, "CREDITA_IPI");
    custoUnitario();
}

void TF_NotasEntradaDetalheItem::CBICMSSTClick()
{
    if (!itemEditando()) return;
    credito(*linha(), CBICMSST, "CREDITA_ICMS_ST");
    custoUnitario();
}

void TF_NotasEntradaDetalheItem::cbPisClick()
{
    if (!itemEditando()) return;
    credito(*linha(), cbPis, "CREDITA_PIS");
    custoUnitario();
    RegistroItem reg(*linha());
    // The credited rate follows the box: with 1.65 in ALIQUOTA_PERCENTUAL_PIS, ticking it stores
    // 1.65 in ALIQUOTA_PIS and unticking it stores zero. The percentage itself is never altered
    // here.
    M::DefineTaxa(reg, "ALIQUOTA_PIS", num("CREDITA_PIS") == 1 ? M::Num(reg, "ALIQUOTA_PERCENTUAL_PIS") : Currency());
}

void TF_NotasEntradaDetalheItem::cbCofinsClick()
{
    if (!itemEditando()) return;
    credito(*linha(), cbCofins, "CREDITA_COFINS");
    custoUnitario();
    RegistroItem reg(*linha());
    // The same rule as for PIS: the credited rate is a copy of the percentage, or zero without the
    // credit. Because verificaSituacao calls this after the engine, the copy picks up a percentage
    // changed by the same run.
    M::DefineTaxa(reg, "ALIQUOTA_COFINS", num("CREDITA_COFINS") == 1 ? M::Num(reg, "ALIQUOTA_PERCENTUAL_COFINS") : Currency());
}

// ---------------------------------------------------------------------------------------------
// Tax-field exits.

void TF_NotasEntradaDetalheItem::DBEdit4Exit()
{
    Valor_Unitario();
    // A new base makes a manually released ICMS value out of date, so the release is reset before
    // the run and the value can be computed again.
    if (saiu(base, "BASE_CALCULO_ICMS")) reseta(chkLiberadoICMS);
    verificaDoInicio(M::Inicio::BaseIcms);
    // The rate difference is renewed only while its own base has not been released for manual
    // entry; otherwise the typed base would be replaced.
    if (num("LIBERA_BASE_DIF_ALIQUOTA") == 0 && editando()) AtualizaDiferencialAliquota();
}

void TF_NotasEntradaDetalheItem::DBEdit5Exit()
{
    // The ICMS value is itself the result here, so no ICMS run is started. Only the highlighted
    // ICMS and, through it, PIS and COFINS follow the new value.
    Valor_Unitario();
    AtualizaIcmsDestacado();
}

void TF_NotasEntradaDetalheItem::DBEdit18Exit()
{
    Valor_Unitario();
    // saiu also stores aliq.New, which the run passes to the engine as the typed rate, so this
    // line must stay above the run.
    if (saiu(aliq, "ICMS")) reseta(chkLiberadoICMS);
    verificaDoInicio(M::Inicio::BaseIcms);
}

void TF_NotasEntradaDetalheItem::DBEdit20Exit()
{
    // The item and invoice totals are renewed before the taxes, since the run reads the invoice
    // total and the goods value for its bases.
    Valor_Total_Item();
    Valor_Total();
    Valor_Unitario();
    const bool mudou = saiu(aliq_red, "REDUCAO_ICMS");
    if (mudou) reseta(chkLiberadoICMS);
    verificaDoInicio(M::Inicio::ReducaoIcms);
    // The relief comes after the run because it depends on REDUCAO_ICMS and on the reduction type
    // the run has stored. For single-phase items the group is looked up again before the amounts
    // are computed from it.
    if (mudou) {
        CalculaDesoneracao();
        if (V_TributacaoMonofasica) {
            BuscaGrupoIcmsMonofasico();
            CalculaIcmsMonofasico();
        }
    }
}

// Has no change test, so the run happens every time the field is left, and no release box is
// reset.
void TF_NotasEntradaDetalheItem::edtIcmsDiferidoExit() { verificaDoInicio(M::Inicio::BaseIcms); }

void TF_NotasEntradaDetalheItem::DBEdit25Exit()
{
    const bool mudou = saiu(aliq_Desoneracao, "ALIQUOTA_DESONERACAO");
    // The relief value's release is reset before the run, so that the run sees the box already in
    // its new state; the relief itself follows the run and only after a real change.
    if (mudou) reseta(chkLiberadaValorDesoneracao);
    verificaDoInicio(M::Inicio::AliquotaDesoneracao);
    if (mudou) CalculaDesoneracao();
}

void TF_NotasEntradaDetalheItem::Edt_BaseCalculoCofinsExit()
{
    // Only the COFINS release is reset: the two bases are separate fields, and a PIS value typed
    // by hand stays valid when the COFINS base changes.
    if (saiu(Base_Calculo_Cofins, "BASE_CALCULO_COFINS")) reseta(chkLiberadoCOFINS);
    verificaDoInicio(M::Inicio::BasePisCofins);
}

void TF_NotasEntradaDetalheItem::Edt_ValorIcmsDestacadoNfeExit()
{
    if (saiu(Valor_Icms_Destacado_Nfe, "VALOR_ICMS_DESTACADO_NFE")) verificaDoInicio(M::Inicio::BasePisCofins);
}

void TF_NotasEntradaDetalheItem::edtDifaValorCombatePobrezaExit()
{
    // This amount can affect PIS and COFINS only through the deductions from their bases, so
    // without the exclusion flag or a highlighted ICMS there is nothing to recompute.
    if (numero(daNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS")) == 1 && num("VALOR_ICMS_DESTACADO_NFE") > 0)
        verificaDoInicio(M::Inicio::SituacaoIcmsPisCofins);
}

void TF_NotasEntradaDetalheItem::Edt_AliquotaEstadoOrigemExit()
{
    // An unchanged rate ends the exit here. After a change, the rate difference is written first,
    // because the amounts computed by the second call build on it.
    if (!saiu(aliq_estado_origem, "ALIQUOTA_ESTADO_ORIGEM")) return;
    RecalculaDiferencialAliquota();
    VerificaCalculoDifal();
}

// The common step of exits that change the item's amounts. After a real change the six tax
// releases are reset, since values typed for the old amount no longer fit; the relief box is
// handled only on request. The run itself happens in both cases and is told through mudou whether
// anything changed.
void TF_NotasEntradaDetalheItem::passoValores(ValorEntrada& par, const char* coluna, bool desoneracao)
{
    const bool mudou = saiu(par, coluna);
    if (mudou) {
        reseta({chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoCOFINS, chkLiberadoPIS, chkLiberadoISS});
        if (desoneracao) chkLiberadoICMSClick(chkLiberadaValorDesoneracao);
    }
    verificaDoInicio(M::Inicio::ValorMercadoria, mudou);
}

bool TF_NotasEntradaDetalheItem::PossuiBeneficioIcms(const QString& situacao, double empresa)
{
    // Only the existence of a row counts, so the query selects a constant and several matching
    // rows mean the same as one.
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ 1 FROM KALVO_FIS.EMPRESA_BENEFICIO_ICMS"),
                  QStringLiteral(" WHERE CODIGO_EMPRESA = :CODIGO_EMPRESA AND CODIGO_SITUACAO_TRIBUTARIA = :CODIGO_SITUACAO_TRIBUTARIA")});
    q.param(QStringLiteral("CODIGO_EMPRESA")).setValue(Variant(empresa));
    q.param(QStringLiteral("CODIGO_SITUACAO_TRIBUTARIA")).setValue(Variant(situacao));
    q.open();
    return !q.isEmpty();
}

// codigo is always overwritten, and is left empty when no adjustment is registered for the state
// and category. A caller that wants to keep a code it already has must test it before calling. If
// several rows match, the first one returned is used.
void TF_NotasEntradaDetalheItem::CodigoAjusteDesonerado(const QString& uf, QString& codigo, double categoria)
{
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ CODIGO_AJUSTE COD_AJUSTE_ICMS_DESONERADO, ID_HISTORICO_ICMS"),
                  QStringLiteral("  FROM KALVO_MAT.CATEGORIA_AJUSTES_EFD"),
                  QStringLiteral(" WHERE UF = :UF AND FINALIDADE = 'ID' AND SEQUENCIAL_CATEGORIA_ENTRADA = :SEQUENCIAL_CATEGORIA_ENTRADA")});
    q.param(QStringLiteral("UF")).setValue(Variant(uf));
    q.param(QStringLiteral("SEQUENCIAL_CATEGORIA_ENTRADA")).setValue(Variant(categoria));
    q.open();
    codigo = q.isEmpty() ? QString() : q.field(0).asString();
}

// ---------------------------------------------------------------------------------------------
// ICMS fields and relief.

void TF_NotasEntradaDetalheItem::HabilitaIcmsDestacado(int tipoTributacao)
{
    // The field is open exactly where AtualizaIcmsDestacado will not fill it by copy, except for
    // the single-phase codes, for which it stays closed as well. Typing over an automatic copy
    // would be lost at the next run.
    const bool habilitado = !(tipoTributacao == 1 || V_TributacaoMonofasica);
    Edt_ValorIcmsDestacadoNfe->setEnabled(habilitado);
    Edt_ValorIcmsDestacadoNfe->setReadOnly(!habilitado);
    setColor(Edt_ValorIcmsDestacadoNfe, cor(habilitado ? "clWindow" : "clMenu"));
    setFontColor(Edt_ValorIcmsDestacadoNfe, habilitado ? QColor(Qt::black) : colors::windowText());
}

void TF_NotasEntradaDetalheItem::HabilitaDesoneracao(DbEdit* rateEdit, DbEdit* valueEdit, double regimeEspecial)
{
    const DataSet* nota = notaDoDetalhe();
    // The invoice is looked up with findField because the dataset or the column may be missing;
    // both cases count as 0, the same as a flag switched off.
    const plat::db::Field* bo = nota ? nota->findField(QStringLiteral("SOLICITAR_BOLETIM_OCORRENCIA")) : nullptr;
    const double boletim = bo ? numero(bo->value()) : 0;
    const bool motivo = !textoDe(valor("MOTIVO_DESONERACAO_ICMS")).isEmpty();
    // With the occurrence flag on, a relief reason or a required tax benefit opens the rate, while
    // the value also needs its release box ticked. In all other cases the special regime alone
    // decides, and opens or closes both together.
    if (boletim == 1 && (motivo || numero(daNota("EXIGE_BENEFICIO_FISCAL_ICMS")) == 1)) {
        rateEdit->setEnabled(true);
        valueEdit->setEnabled(chkLiberadaValorDesoneracao->isChecked());
    } else {
        rateEdit->setEnabled(regimeEspecial == 1);
        valueEdit->setEnabled(regimeEspecial == 1);
    }
    for (DbEdit* e : {rateEdit, valueEdit}) setColor(e, cor(e->isEnabled() ? "clWindow" : "clMenu"));
    // When no flag, reason or regime justifies a relief, leftover amounts are cleared from a row
    // being edited. The columns are taken from the two edits passed in, so the caller's choice of
    // edits decides what is cleared.
    if (boletim == 0 && !motivo && regimeEspecial == 0 && editando()) {
        RegistroItem reg(*linha());
        for (DbEdit* e : {valueEdit, rateEdit}) M::DefineValor(reg, e->dataField().toLatin1().constData(), {});
    }
}

// Collects the conditions for the relief, lets the engine decide which kind applies and then
// writes it to the row. When the engine reports that it could not compute, as with a relief rate
// of 100 percent, the user gets a warning.
void TF_NotasEntradaDetalheItem::CalculaDesoneracao()
{
    DataSet* ds = linha();
    if (!ds || !editando()) return;
    RegistroItem reg(*ds);
    // 1.
    const QString metodo = textoDe(U_KALVO::LeConfiguracao(QStringLiteral("calculo_faturamento")));
    // 2.
    QString k = textoDe(valor("COD_AJUSTE_ICMS_DESONERADO"));
    // An adjustment code already in the row wins; the search by state and entry category runs only
    // when there is none.
    if (k.isEmpty()) CodigoAjusteDesonerado(C::UfEmpresaNota(), k, numero(daNota("SEQUENCIAL_CATEGORIA_ENTRADA")));
    // 3.
    M::DefineTaxa(reg, "LIBERA_VALOR_DESONERACAO", {});
    // 4.
    const double a = num("ALIQUOTA_DESONERACAO");
    M::CondicoesDesoneracao c;
    c.metodo = metodo;
    c.suframa = !textoDe(daNota("SUFRAMA")).trimmed().isEmpty();
    // The registration is tested against the invoice's entry date, not today's, so reopening an
    // old invoice gives the same answer as when it was entered.
    c.suframaValida = C::SuframaValida(daNota("DATA_ENTRADA"));
    c.orgaoPublico = numero(daNota("ORGAO_PUBLICO")) == 1;
    // The order of the tests saves a query: the benefit table is read only when the invoice
    // requires a benefit and the relief rate is above zero.
    c.beneficio = numero(daNota("EXIGE_BENEFICIO_FISCAL_ICMS")) == 1 && a > 0 &&
                  PossuiBeneficioIcms(V_CodigoSituacaoTributaria, numero(daNota("CODIGO_EMPRESA")));
    // These three come from the last tax run, not from the row, so after a change of situation or
    // reduction the run must come first, as it does in DBEdit23Exit and DBEdit20Exit.
    c.tipoTributacao = V_CodigoTipoTributacao;
    c.diferimento = V_Diferimento;
    c.tipoReducao = V_CodigoTipoReducao;
    c.resolucao = num("POSSUI_RESOLUCAO_ICMS_SEFAZ");
    c.reducao = M::Num(reg, "REDUCAO_ICMS");
    // 5.
    if (!M::AplicaDesoneracao(reg, M::DecideDesoneracao(c), k))
        messageDlg(QString::fromUtf8("Não é possível calcular o valor da desoneração com alíquota de desoneração de 100%. "
                                     "Verifique a alíquota informada."),
                   MsgType::Warning, Btn::Ok);
}

} // namespace U_NotasEntradaDetalheItem
