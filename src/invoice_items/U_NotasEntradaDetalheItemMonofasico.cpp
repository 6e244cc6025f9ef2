// The material item editor's single-phase fuel ICMS: fuels pay ICMS once in the chain, at a fixed
// amount per unit of the taxable quantity (ad rem). The ICMS situations ending in 02, 15, 53 and
// 61 that the situation table flags switch the ICMS tab to per-unit amounts and show the tab
// "Tributação Monofásica"; this unit sets its labels and controls, loads the fuel rates and
// computes the single-phase bases and amounts (the arithmetic is U_DifalMonofasico's).
#include <QGridLayout>
#include "frame/U_KALVO.h"
#include "invoice_items/U_DifalMonofasico.h"
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "invoice_items/U_NotasEntradaDetalheItemComum.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Events.h"

namespace U_NotasEntradaDetalheItem {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSet;
using plat::db::Query;
namespace C = U_NotasEntradaDetalheItemComum;
namespace D = U_DifalMonofasico;

namespace {

// Compares the full three-character code, so "061" matches but "161" does not, although both end
// in 61. ConfiguraTributacaoMonofasica uses it for the labels; the other methods ask
// U_KALVO::TributacaoMonofasica instead.
bool codigoMonofasico(const QString& codigo)
{
    return codigo == u"002" || codigo == u"015" || codigo == u"053" || codigo == u"061";
}

// Gives Redonda the plain (double, int) form that CalculaMonofasico takes as its rounding
// argument.
double redonda(double v, int casas) { return Redonda(v, casas); }

// The columns the fuel group fills; a case leaves the rest at 0.
constexpr const char* kColunasMonofasico[] = {"ICMS", "QBCMONORETEN", "ADREMICMSRETEN", "VICMSMONORETEN", "QBCMONORET",
                                              "ADREMICMSRET", "VICMSMONORET", "VICMSMONOOP", "VICMSMONODIF",
                                              "PERCENTUAL_INDICE_MISTURA", "PERCENTUAL_DESTINO"};

} // namespace

// Creates the two groups side by side and binds their edits to the item row. It has to run before
// HabilitaCamposMonofasico and CalculaIcmsMonofasico, which use these controls without a null
// test.
void TF_NotasEntradaDetalheItem::montaAbaMonofasica()
{
    auto* v = new QGridLayout(TbS_TributacaoMonofasica);
    QWidget* tm = TbS_TributacaoMonofasica;
    GBIcmsSujeitoRetencao = new GroupBox(QString::fromUtf8("ICMS sujeito a Retenção"), tm);
    GBIcmsSujeitoRetencao->setObjectName(QStringLiteral("GBIcmsSujeitoRetencao"));
    GBIcmsRetidoAnteriormente = new GroupBox(QString::fromUtf8("ICMS Retido Anteriormente"), tm);
    GBIcmsRetidoAnteriormente->setObjectName(QStringLiteral("GBIcmsRetidoAnteriormente"));
    v->addWidget(GBIcmsSujeitoRetencao, 0, 0);
    v->addWidget(GBIcmsRetidoAnteriormente, 0, 1);
    v->setRowStretch(1, 1);
    const char* dicaBase = "Alterar o valor da base de cálculo";
    const char* dicaImposto = "Alterar o valor do imposto";
    // Puts one line in the grid: caption in column 0, edit in column 1 and, where given, the
    // release box in column 2. Inside this method the name hides the member linha() that returns
    // the row.
    auto linha = [this](QGridLayout* g, int l, QWidget* pai, const char* rotulo, const char* nome, const char* campo,
                        DbCheckBox* libera = nullptr) {
        DbEdit* e = editImposto(pai, nome, campo);
        g->addWidget(new Label(QString::fromUtf8(rotulo), pai), l, 0);
        g->addWidget(e, l, 1);
        if (libera) g->addWidget(libera, l, 2);
        return e;
    };
    QWidget* r = GBIcmsSujeitoRetencao;
    auto* gr = new QGridLayout(r);
    // The release box is created before its line because the lambda takes the pointer by value;
    // the other way round, the box would not get its place in column 2.
    CkB_Libera_qBCMonoReten = caixaLibera(r, "CkB_Libera_qBCMonoReten", "LIBERA_QBCMONORETEN", dicaBase);
    BEdt_qBCMonoReten = linha(gr, 0, r, "Base Cálculo", "BEdt_qBCMonoReten", "QBCMONORETEN", CkB_Libera_qBCMonoReten);
    BEdt_adRemICMSReten = linha(gr, 1, r, "Valor ad rem", "BEdt_adRemICMSReten", "ADREMICMSRETEN");
    CkB_LiberavICMSMonoReten = caixaLibera(r, "CkB_LiberavICMSMonoReten", "LIBERA_VICMSMONORETEN", dicaImposto);
    Edt_vICMSMonoReten = linha(gr, 2, r, "Valor ICMS", "Edt_vICMSMonoReten", "VICMSMONORETEN", CkB_LiberavICMSMonoReten);
    Edt_PercentualDestino = linha(gr, 3, r, "Percentual Destino", "Edt_PercentualDestino", "PERCENTUAL_DESTINO");
    RdG_MotivoReducaoAdRem = new DbRadioGroup(QString::fromUtf8("Motivo Redução ad rem"), r);
    RdG_MotivoReducaoAdRem->setObjectName(QStringLiteral("RdG_MotivoReducaoAdRem"));
    // The second list holds what goes into MOTREDADREM: 1 for the first choice, 9 for "Outros".
    // BuscaGrupoIcmsMonofasico falls back on the same 9 when no reason is given.
    RdG_MotivoReducaoAdRem->setItems({QStringLiteral("Transporte coletivo de passageiros"), QStringLiteral("Outros")},
                                     {QStringLiteral("1"), QStringLiteral("9")});
    RdG_MotivoReducaoAdRem->setDataSource(DS_Item);
    RdG_MotivoReducaoAdRem->setDataField(QStringLiteral("MOTREDADREM"));
    gr->addWidget(RdG_MotivoReducaoAdRem, 4, 0, 1, 3);
    QWidget* a = GBIcmsRetidoAnteriormente;
    auto* ga = new QGridLayout(a);
    CkB_LiberaqBCMonoRet = caixaLibera(a, "CkB_LiberaqBCMonoRet", "LIBERA_QBCMONORET", dicaBase);
    Edt_qBCMonoRet = linha(ga, 0, a, "Base Cálculo", "Edt_qBCMonoRet", "QBCMONORET", CkB_LiberaqBCMonoRet);
    Edt_adRemICMSRet = linha(ga, 1, a, "Valor ad rem", "Edt_adRemICMSRet", "ADREMICMSRET");
    CkB_LiberavICMSMonoRet = caixaLibera(a, "CkB_LiberavICMSMonoRet", "LIBERA_VICMSMONORET", dicaImposto);
    Edt_vICMSMonoRet = linha(ga, 2, a, "Valor ICMS", "Edt_vICMSMonoRet", "VICMSMONORET", CkB_LiberavICMSMonoRet);
    ga->setRowStretch(3, 1);
    // Read-only is kept apart from enabled: HabilitaCamposMonofasico switches just the enabled
    // state, so enabling one of these four there does not lift this setting.
    for (DbEdit* e : {Edt_vICMSMonoReten, Edt_qBCMonoRet, Edt_vICMSMonoRet, BEdt_qBCMonoReten}) e->setReadOnly(true);

    // Leaving the retention base or its ad rem rate can change the amounts, so both exits lead to
    // CalculaIcmsMonofasico.
    events(BEdt_qBCMonoReten).onExit = [this](QWidget*) { BEdt_qBCMonoRetenExit(); };
    events(BEdt_adRemICMSReten).onExit = [this](QWidget*) { BEdt_adRemICMSRetenExit(); };
}

// Goes from the row's material code to the product's sequence number and asks for that product; an
// answer other than 1 counts as no. This concerns the product, while the situation code is judged
// separately.
bool TF_NotasEntradaDetalheItem::ProdutoMonofasico()
{
    return U_KALVO::ProdutoTributacaoMonofasica(QStringLiteral("P"), SequencialProdutoMaterial(num("CODIGO_MATERIAL"))) == 1;
}

// Answers two separate questions: the caller says whether the tab shows, by product, while the
// row's situation code decides the labels. A fuel can therefore show the tab and still have the
// percentage labels. Without a row the code is empty and the labels return to the ordinary ones.
// When the tab is hidden, the enabled state of the controls is left as it was.
void TF_NotasEntradaDetalheItem::ConfiguraTributacaoMonofasica(bool tabVisible)
{
    // 1.
    PageControl2->setTabVisible(TbS_TributacaoMonofasica, tabVisible);
    // 2.
    const DataSet* ds = linha();
    const QString codigo = ds ? C::Txt(*ds, "CODIGO_SITUACAO_TRIBUTARIA") : QString();
    // Kept in the member as well, so the form remembers which mode its labels are in.
    V_TributacaoMonofasica = codigoMonofasico(codigo);
    // 3.
    RotulosMonofasico(V_TributacaoMonofasica);
    // 4.
    if (tabVisible) HabilitaCamposMonofasico(codigo.right(2));
}

// Sets both variants of each text, so a call with false fully undoes an earlier call with true
// when the user changes the situation code.
void TF_NotasEntradaDetalheItem::RotulosMonofasico(bool monofasico)
{
    Label24->setText(monofasico ? QStringLiteral("Valor ad rem") : QString::fromUtf8("Alíquota"));
    Label25->setVisible(!monofasico);
    Label5->setText(monofasico ? QString::fromUtf8("Base ICMS Monofásico") : QString::fromUtf8("Base Cálculo"));
    Label12->setText(monofasico ? QStringLiteral("Valor ICMS") : QStringLiteral("Valor Imposto"));
}

// Two inputs work together: the row's full code decides through the situation table whether
// single-phase rules apply, and the two-digit suffix then picks the column of the state strings
// below.
void TF_NotasEntradaDetalheItem::HabilitaCamposMonofasico(const QString& twoDigitCode)
{
    const DataSet* ds = linha();
    const QString situacao = ds ? C::Txt(*ds, "CODIGO_SITUACAO_TRIBUTARIA") : QString();
    // An ordinary situation gets the percentage controls back and has the single-phase edits
    // closed. The release boxes of the tab are not touched here.
    if (!U_KALVO::TributacaoMonofasica(situacao)) {
        for (QWidget* w : std::initializer_list<QWidget*>{DBEdit4, DBEdit25, DBEdit26, DBEditbasedif, Edt_AliquotaEstadoOrigem,
                                                          DBEdit37, chkLiberadaValorDesoneracao, chkliberadifaliq})
            w->setEnabled(true);
        for (QWidget* w : std::initializer_list<QWidget*>{BEdt_qBCMonoReten, BEdt_adRemICMSReten, Edt_vICMSMonoReten,
                                                          Edt_qBCMonoRet, Edt_adRemICMSRet, Edt_vICMSMonoRet,
                                                          Edt_PercentualDestino, RdG_MotivoReducaoAdRem})
            w->setEnabled(false);
        return;
    }
    // E enabled, D disabled, B enabled while its release box is ticked, - untouched; by 02, 15, 53, 61.
    const int coluna = twoDigitCode == u"02" ? 0 : twoDigitCode == u"15" ? 1 : twoDigitCode == u"53" ? 2 : twoDigitCode == u"61" ? 3 : -1;
    if (coluna < 0) return;
    // Each string holds one state per situation, in the order 02, 15, 53, 61. With suffix "15" the
    // column is 1, so "DBBB" gives B and the edit opens if its release box is ticked; with "02" it
    // gives D and the edit closes. A B without a release box counts as disabled.
    auto aplica = [&](const char* estados, std::initializer_list<QWidget*> controles, DbCheckBox* libera = nullptr) {
        const char e = estados[coluna];
        if (e == '-') return;
        const bool habilitado = e == 'E' || (e == 'B' && libera && libera->isChecked());
        for (QWidget* w : controles) {
            w->setEnabled(habilitado);
            // Just the edits change colour, to show the closed state; check boxes and the radio
            // group keep theirs.
            if (dynamic_cast<DbEdit*>(w)) setColor(w, colorFromName(QString::fromLatin1(habilitado ? "clWindow" : "clMenu")));
        }
    };
    // For 02, 15 and 53 the dash keeps the state that earlier code gave these controls; 61 closes
    // them, as its tax was withheld before.
    aplica("---D", {DBEdit4, chkLiberadaBaseICMS});
    aplica("DEDD", {DBEdit20});
    // Deferral opens for 53 alone, which is also the one situation where BuscaGrupoIcmsMonofasico
    // writes ICMS_DIFERIDO.
    aplica("DDED", {edtIcmsDiferido});
    aplica("---D", {Edt_ValorIcmsDestacadoNfe});
    aplica("DDDD", {DBEdit25, DBEdit26});
    aplica("D-DD", {chkLiberadaValorDesoneracao});
    aplica("DDDD", {DBEditbasedif, chkliberadifaliq, Edt_AliquotaEstadoOrigem, DBEdit37, DBEdit45, Edt_ValorDiferencialAliquota});
    aplica("DEDD", {CkB_Libera_qBCMonoReten, CkB_LiberavICMSMonoReten});
    // B looks at the tick and not at whether the box itself is enabled. The boxes open for 15
    // only, but a tick already stored still counts under 53 and 61.
    aplica("DBBB", {BEdt_qBCMonoReten}, CkB_Libera_qBCMonoReten);
    aplica("DBBB", {Edt_vICMSMonoReten}, CkB_LiberavICMSMonoReten);
    aplica("DEDD", {BEdt_adRemICMSReten});
    aplica("DEDD", {Edt_PercentualDestino, RdG_MotivoReducaoAdRem});
    aplica("DDDE", {CkB_LiberaqBCMonoRet, CkB_LiberavICMSMonoRet});
    aplica("DBBB", {Edt_qBCMonoRet}, CkB_LiberaqBCMonoRet);
    aplica("DBBB", {Edt_vICMSMonoRet}, CkB_LiberavICMSMonoRet);
    // With 61 the rate withheld earlier is the input, so this edit opens there and nowhere else.
    aplica("DDDE", {Edt_adRemICMSRet});
}

// Collects the rates from one of two sources, sets up the tab and then, for a row in edit state,
// writes what its situation needs. Bases and amounts are left at 0 here; CalculaIcmsMonofasico
// works them out from these rates.
void TF_NotasEntradaDetalheItem::BuscaGrupoIcmsMonofasico()
{
    DataSet* ds = linha();
    if (!ds) return;
    // 1.
    const QString regiao = U_KALVO::RegiaoUFCliente(C::NumeroNota("CODIGO_CLIENTE"));
    const QString situacao = C::Txt(*ds, "CODIGO_SITUACAO_TRIBUTARIA");
    const QString codigo = situacao.right(2);
    // 2.
    double adRem = 0, retencao = 0, retidoAntes = 0, reducao = 0, motivo = 9, diferimento = 0, destino = 0, mistura = 0;
    const DataSet* nota = notaDoDetalhe();
    // A missing note, a missing field and an empty value all lead to the second source, as does a
    // value other than 1.
    const plat::db::Field* bo = nota ? nota->findField(QStringLiteral("SOLICITAR_BOLETIM_OCORRENCIA")) : nullptr;
    if (bo && !bo->value().isEmptyOrNull() && bo->value().toDouble() == 1) {
        Query q;
        q.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ nvl(i.aliquota,0) adremicmsreten, nvl(i.adremicmsret,0) adremicmsret,"),
                      QStringLiteral("       nvl(i.reducao,0) reducao, i.aliquota, nvl(i.motredadrem,9) motredadrem,"),
                      QStringLiteral("       nvl(i.icms_diferido,0) aliquota_icms_diferido_ret, nvl(i.aliquota_destino,0) aliquota_destino,"),
                      QStringLiteral("       nvl(pr.indice_mistura,0) indice_mistura"),
                      QStringLiteral("  FROM KALVO_VEN.ITEM_GRUPO_ICMS i"),
                      QStringLiteral(" INNER JOIN KALVO_VEN.PRODUTO pr ON i.sequencial_grupo_icms = pr.sequencial_grupo_icms"),
                      QStringLiteral(" INNER JOIN KALVO_MAT.MATERIAL ma ON ma.codigo_material = pr.codigo_material"),
                      QStringLiteral(" WHERE pr.codigo_material = :codigo_material AND i.destino = :destino"),
                      QStringLiteral("   AND i.codigo_situacao_tributaria = :codigo_situacao_tributaria")});
        q.param(QStringLiteral("codigo_material")).setValue(valor("CODIGO_MATERIAL"));
        q.param(QStringLiteral("destino")).setValue(Variant(regiao));
        q.param(QStringLiteral("codigo_situacao_tributaria")).setValue(Variant(situacao));
        q.open();
        if (!q.isEmpty()) {
            auto n = [&q](const char* c) {
                const Variant v = q.field(QString::fromLatin1(c)).value();
                return v.isEmptyOrNull() ? 0.0 : v.toDouble();
            };
            // Here adRem and retencao come from the same column, i.aliquota. It is selected once
            // without nvl, so the helper above turns its null into 0.
            adRem = n("aliquota");
            retencao = n("adremicmsreten");
            retidoAntes = n("adremicmsret");
            reducao = n("reducao");
            motivo = n("motredadrem");
            diferimento = n("aliquota_icms_diferido_ret");
            destino = n("aliquota_destino");
            mistura = n("indice_mistura");
        }
    } else {
        const Variant entrada = C::CampoNota("DATA_ENTRADA");
        // Takes the fuel's rate and blend index as of the note's entry date; a note without that
        // date passes a default DateTime.
        U_KALVO::DadosCombustivelMonofasico(adRem, mistura, num("CODIGO_MATERIAL"),
                                            entrada.isEmptyOrNull() ? plat::DateTime() : entrada.toDateTime());
        // The remaining figures are the row's own. They must be read now, because step 4 sets
        // PERCENTUAL_DESTINO, ADREMICMSRETEN and ADREMICMSRET to 0 before writing them again.
        reducao = num("REDUCAO_ICMS");
        diferimento = num("ICMS_DIFERIDO");
        motivo = valor("MOTREDADREM").isEmptyOrNull() ? 9 : num("MOTREDADREM");
        destino = num("PERCENTUAL_DESTINO");
        retencao = num("ADREMICMSRETEN");
        // A positive rate on the row wins over the fuel's rate: 0 on the row and 1.45 for the fuel
        // gives 1.45, while 1.30 on the row stays 1.30.
        retidoAntes = num("ADREMICMSRET") > 0 ? num("ADREMICMSRET") : adRem;
    }
    // 3.
    ConfiguraTributacaoMonofasica(ProdutoMonofasico());
    // 4. Only an item being changed, not one being inserted.
    if (ds->state() != plat::db::DataSetState::Edit) return;
    // Clearing first keeps figures of the previous situation from surviving a change of code. It
    // comes before the single-phase test, so a row that moves to an ordinary situation loses them
    // too.
    for (const char* c : kColunasMonofasico) define(c, Variant(0.0));
    define("MOTREDADREM", Variant(9));
    if (!U_KALVO::TributacaoMonofasica(situacao)) return;
    if (codigo == u"02") {
        define("ICMS", Variant(adRem));
    } else if (codigo == u"15") {
        // The reduction is a percentage of the rate: 1.4527 reduced by 5 gives 1.380065, stored as
        // 1.3801.
        define("ICMS", Variant(Redonda(adRem - adRem * reducao / 100, 4)));
        define("ADREMICMSRETEN", Variant(Redonda(retencao, 4)));
        define("REDUCAO_ICMS", Variant(reducao));
        define("MOTREDADREM", Variant(motivo));
        define("PERCENTUAL_INDICE_MISTURA", Variant(mistura));
        define("PERCENTUAL_DESTINO", Variant(destino));
    } else if (codigo == u"53") {
        // The full rate is stored and the deferral percentage is kept beside it; both go on to
        // CalculaMonofasico.
        define("ICMS", Variant(adRem));
        define("REDUCAO_ICMS", Variant(reducao));
        define("ICMS_DIFERIDO", Variant(diferimento));
    } else if (codigo == u"61") {
        // ICMS stays at the 0 written above, since 61 works with the rate withheld earlier in the
        // chain.
        define("ADREMICMSRET", Variant(retidoAntes));
    }
}

// Gathers the row and the release ticks into one input, has U_DifalMonofasico compute, and writes
// back what differs. It does nothing without a row being edited, a single-phase situation and a
// material code.
void TF_NotasEntradaDetalheItem::CalculaIcmsMonofasico()
{
    DataSet* ds = linha();
    if (!ds || !editando()) return;
    const QString situacao = C::Txt(*ds, "CODIGO_SITUACAO_TRIBUTARIA");
    if (!U_KALVO::TributacaoMonofasica(situacao) || C::Txt(*ds, "CODIGO_MATERIAL").trimmed().isEmpty()) return;
    // 1.
    ConfiguraTributacaoMonofasica(ProdutoMonofasico());
    D::EntradaMonofasico e;
    e.codigo = situacao.right(2);
    // The ad rem rate is an amount per taxable unit, so the quantity comes converted to that unit
    // and not as typed on the row.
    e.quantidade = QuantidadeUnidadeTributavel(num("CODIGO_MATERIAL"));
    // 2.
    define("BASE_DIFERENCIAL_ALIQUOTA", Variant(0.0));
    // Cleared together with the rate differential base, so neither keeps a figure from an earlier
    // ordinary situation.
    define("VALOR_ICMS_DESTACADO_NFE", Variant(0.0));
    // 3.
    e.liberaBase = chkLiberadaBaseICMS->isChecked();
    // The ticks travel as plain flags, so the arithmetic needs no access to the controls.
    e.liberaValor = chkLiberadoICMS->isChecked();
    e.liberaQBCMonoReten = CkB_Libera_qBCMonoReten->isChecked();
    e.liberaVICMSMonoReten = CkB_LiberavICMSMonoReten->isChecked();
    e.liberaQBCMonoRet = CkB_LiberaqBCMonoRet->isChecked();
    e.liberaVICMSMonoRet = CkB_LiberavICMSMonoRet->isChecked();
    // The row's columns as the step reads them; those it computes come back when they changed.
    using E = D::EntradaMonofasico;
    // Pairs a column with the member it fills. These are inputs only; a column listed here is not
    // written back.
    const std::pair<const char*, double E::*> lidos[] = {
        {"ICMS", &E::icms}, {"PERCENTUAL_INDICE_MISTURA", &E::indiceMistura}, {"ADREMICMSRETEN", &E::adRemIcmsReten},
        {"PERCENTUAL_DESTINO", &E::percentualDestino}, {"ICMS_DIFERIDO", &E::icmsDiferido}, {"ADREMICMSRET", &E::adRemIcmsRet},
        {"CODIGO_PRODUTO_ANP", &E::codigoProdutoAnp}};
    // These columns are read as well as written: their present values enter the computation and
    // serve for the comparison at the end. A new computed column needs one entry here to be
    // loaded, compared and stored.
    const std::pair<const char*, double E::*> calculados[] = {
        {"BASE_CALCULO_ICMS", &E::baseIcms}, {"VALOR_ICMS_NFE", &E::valorIcms}, {"QBCMONORETEN", &E::qBCMonoReten},
        {"VICMSMONORETEN", &E::vICMSMonoReten}, {"QBCMONORET", &E::qBCMonoRet}, {"VICMSMONORET", &E::vICMSMonoRet},
        {"VICMSMONOOP", &E::vICMSMonoOp}, {"VICMSMONODIF", &E::vICMSMonoDif}};
    for (const auto& [coluna, membro] : lidos) e.*membro = num(coluna);
    for (const auto& [coluna, membro] : calculados) e.*membro = num(coluna);
    // The result is a separate object, so e still holds the values from before.
    const E s = D::CalculaMonofasico(e, redonda);
    // The comparison is exact, and an unchanged figure causes no write: if only VICMSMONORETEN
    // moves from 10.00 to 12.50, that one column is set.
    for (const auto& [coluna, membro] : calculados)
        if (s.*membro != e.*membro) define(coluna, Variant(s.*membro));
}

void TF_NotasEntradaDetalheItem::BEdt_qBCMonoRetenExit()
{
    // saiu checks the remembered value against this column and decides whether leaving the edit
    // calls for a recomputation.
    if (saiu(qBCMonoReten, "QBCMONORETEN")) CalculaIcmsMonofasico();
}

void TF_NotasEntradaDetalheItem::BEdt_adRemICMSRetenExit()
{
    if (saiu(adRemICMSReten, "ADREMICMSRETEN")) CalculaIcmsMonofasico();
}

} // namespace U_NotasEntradaDetalheItem
