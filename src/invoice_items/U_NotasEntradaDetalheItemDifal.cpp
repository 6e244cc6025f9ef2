// The material item editor's ICMS rate difference (DIFAL): the group "Diferencial de Alíquota" of
// the ICMS tab, with the item's own rate difference, base and value, and the tab "DIFAL", which
// splits the charge between the states of origin and destination and computes the poverty-fund
// share. The calculation form, base and value come from the database through the tax rules; the
// split's arithmetic is U_DifalMonofasico's.
#include <QGridLayout>
#include "invoice_items/U_DifalMonofasico.h"
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "invoice_items/U_NotasEntradaDetalheItemComum.h"
#include "invoice_items/U_RegrasTributarias.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace U_NotasEntradaDetalheItem {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSet;
namespace C = U_NotasEntradaDetalheItemComum;
namespace R = U_RegrasTributarias;
namespace D = U_DifalMonofasico;

namespace {

// The item's calculation form by the invoice's supplier, category, establishment, states and
// date and the item's situation, material, classification and CFOP.
QString FormaDoItem(const DataSet& item)
{
    // The date stays a Variant until the call below, so a missing entry date can be recognised and
    // passed on as a default DateTime instead of being converted.
    const Variant entrada = C::CampoNota("DATA_ENTRADA");
    // The arguments are positional and mix two sources: CampoNota, TextoNota and NumeroNota read
    // the invoice, while Txt and Num read the item row. Many of them are plain numbers, so two
    // swapped ones would still compile.
    return R::FormaCalculoDifal(C::Txt(item, "CODIGO_SITUACAO_TRIBUTARIA"), C::TextoNota("UF_CLIENTE_FORNECEDOR"),
                                C::UfEmpresaNota(), C::NumeroNota("CODIGO_FORNECEDOR"), C::Num(item, "CODIGO_MATERIAL"),
                                C::NumeroNota("SEQUENCIAL_CATEGORIA_ENTRADA"), C::NumeroNota("NATUREZA_ESTABELECIMENTO"),
                                C::NumeroNota("ENQUADRAMENTO"), C::Num(item, "ID_CLASSIFICACAO_FISCAL"),
                                C::Num(item, "CODIGO_NATUREZA_OPERACAO"),
                                entrada.isEmptyOrNull() ? plat::DateTime() : entrada.toDateTime());
}

} // namespace

// Builds both DIFAL areas and connects their events. The parameter linha is a row of the ICMS
// grid, and inside this method it hides the method linha() that the other methods use to get the
// item's dataset.
void TF_NotasEntradaDetalheItem::montaDifal(QGridLayout* icms, int linha)
{
    // The item's own rate difference, on the ICMS tab.
    GBDiferencialAliquota = new GroupBox(QString::fromUtf8("Diferencial de Alíquota"), TabSheet3);
    GBDiferencialAliquota->setObjectName(QStringLiteral("GBDiferencialAliquota"));
    icms->addWidget(GBDiferencialAliquota, linha, 0, 1, 6);
    QWidget* g = GBDiferencialAliquota;
    auto* gd = new QGridLayout(g);
    int n = 0;
    // Lays the fields out three to a row, each taking three grid columns: label, editor and an
    // optional extra control. The fourth field has n = 3, so it lands on row 1 from column 0.
    auto add = [&](const char* rotulo, QWidget* e, QWidget* extra = nullptr) {
        const int l = n / 3, c = (n % 3) * 3;
        gd->addWidget(new Label(QString::fromUtf8(rotulo), g), l, c);
        gd->addWidget(e, l, c + 1);
        if (extra) gd->addWidget(extra, l, c + 2);
        ++n;
    };
    Edt_AliquotaEstadoOrigem = editImposto(g, "Edt_AliquotaEstadoOrigem", "ALIQUOTA_ESTADO_ORIGEM");
    add("Alíq. Estado Origem %", Edt_AliquotaEstadoOrigem);
    DBEdit37 = editImposto(g, "DBEdit37", "ALIQUOTA_ICMS_INTERNO");
    add("Alíq. ICMS Interno %", DBEdit37);
    DBEdit45 = editImposto(g, "DBEdit45", "DIFERENCIAL_ALIQUOTA");
    add("Diferencial %", DBEdit45);
    DBEditbasedif = editImposto(g, "DBEditbasedif", "BASE_DIFERENCIAL_ALIQUOTA");
    chkliberadifaliq = caixaLibera(g, "chkliberadifaliq", "LIBERA_BASE_DIF_ALIQUOTA",
                                   "Alterar o valor da base de cálculo diferencial aliquota");
    add("Base Dif. Alíquota", DBEditbasedif, chkliberadifaliq);
    Edt_ValorDiferencialAliquota = editImposto(g, "Edt_ValorDiferencialAliquota", "VALOR_DIFERENCIAL_ALIQUOTA");
    // Disabled because the value is a result: AtualizaDiferencialAliquota writes it into the row.
    Edt_ValorDiferencialAliquota->setEnabled(false);
    add("Valor Dif. Alíquota", Edt_ValorDiferencialAliquota);
    cbxDifAliquota = caixaLibera(g, "cbxDifAliquota", "CREDITA_DIFERENCIAL_ALIQUOTA", "Credita o diferencial de alíquota");
    cbxDifAliquota->setText(QStringLiteral("DIF(+)"));
    setTabStop(cbxDifAliquota, true);
    // After five fields n is 5, so the check box goes to row 1, column 6, and covers two columns.
    // It does not advance n, so a field added after this line would land on the same cell.
    gd->addWidget(cbxDifAliquota, n / 3, (n % 3) * 3, 1, 2);

    // The split between the states, on its own tab.
    auto* t = new QGridLayout(tbDifal);
    int m = 0;
    // Same idea as add, but with two fields to a row and the editor returned for the member. Both
    // lambdas capture local variables by reference, so neither may be kept for use after this
    // method returns.
    auto campo = [&](const char* nome, const char* coluna, const char* rotulo) {
        DbEdit* e = editImposto(tbDifal, nome, coluna);
        const int l = m / 2, c = (m % 2) * 2;
        t->addWidget(new Label(QString::fromUtf8(rotulo), tbDifal), l, c);
        t->addWidget(e, l, c + 1);
        ++m;
        return e;
    };
    edtDifaBaseCalcUFTermino = campo("edtDifaBaseCalcUFTermino", "DIFAL_BASE_ICMS_DESTINO", "Base Calc. UF Término");
    edtDifaAliquotaUFDestino = campo("edtDifaAliquotaUFDestino", "DIFAL_ALIQUOTA_ICMS_DESTINO", "Alíquota UF Término");
    edtAliquotaReducaoUfDest = campo("edtAliquotaReducaoUfDest", "DIFAL_ALIQUOTA_REDUCAO_DESTINO", "Alíq. Redução UF Término");
    edtDifaPercentualPartilha = campo("edtDifaPercentualPartilha", "DIFAL_PERCENTUAL_PARTILHA", "Percentual Partilha");
    edtDifaAliquotaInterEstadual = campo("edtDifaAliquotaInterEstadual", "DIFAL_ALIQUOTA_INTERESTADUAL", "Alíquota InterEstadual");
    edtDifaValorICMSInicio = campo("edtDifaValorICMSInicio", "DIFAL_VALOR_ICMS_INICIO", "Valor ICMS Início");
    edtDifaValorICMSDestino = campo("edtDifaValorICMSDestino", "DIFAL_VALOR_ICMS_DESTINO", "Valor ICMS Término");
    edtDifaPercentualPobreza = campo("edtDifaPercentualPobreza", "DIFAL_PERCENTUAL_POBREZA", "% Combate Pobreza");
    edtDifaValorCombatePobreza = campo("edtDifaValorCombatePobreza", "DIFAL_VALOR_COMBATE_POBREZA", "Valor Combate Pobreza");
    btnCalculoDifal = new Button(QStringLiteral("Calcular"), tbDifal);
    btnCalculoDifal->setObjectName(QStringLiteral("btnCalculoDifal"));
    // With nine fields m is 9 and the last one sits on row 4, so the button takes row 5 and the
    // stretch goes to row 6, which keeps the fields together at the top.
    t->addWidget(btnCalculoDifal, m / 2 + 1, 0);
    t->setRowStretch(m / 2 + 2, 1);

    tbDifal->onShow = [this](TabSheet&) { runHandler(this, [this] { tbDifalShow(); }); };
    events(btnCalculoDifal).onClick = [this](QWidget*) { btnCalculoDifalClick(); };
    events(cbxDifAliquota).onClick = [this](QWidget*) { cbxDifAliquotaClick(); };
    events(DBEdit37).onExit = [this](QWidget*) { DBEdit37Exit(); };
    events(DBEditbasedif).onExit = [this](QWidget*) { DBEditbasedifExit(); };
    events(DBEdit45).onExit = [this](QWidget*) { DBEdit45Exit(); };
}

// Shows the DIFAL tab only when the item's CFOP starts with 2 or 3, the groups for entries from
// other states and from abroad. A CFOP of 2102 opens the tab and 1102 hides it; with no row or no
// CFOP it is hidden too.
void TF_NotasEntradaDetalheItem::HabilitaAbaDifal()
{
    const DataSet* ds = linha();
    const QString cfop = ds ? C::Txt(*ds, "CODIGO_NATUREZA_OPERACAO") : QString();
    // The empty test has to come first, because at(0) needs at least one character.
    const bool interestadual = !cfop.isEmpty() && QStringLiteral("2,3").contains(cfop.at(0));
    PageControl2->setSheetEnabled(tbDifal, interestadual);
    PageControl2->setTabVisible(tbDifal, interestadual);
}

// Recomputes the item's own rate difference, not the split between the states. It does nothing
// unless a row is being edited. The calculation form is stored in any case, while value and base
// change only for a positive goods value outside V_TributacaoMonofasica.
void TF_NotasEntradaDetalheItem::AtualizaDiferencialAliquota()
{
    DataSet* ds = linha();
    if (!ds || !editando()) return;
    // 1.
    const QString forma = FormaDoItem(*ds);
    define("FORMA_CALCULO_DIFAL", Variant(forma));
    // 2. The item's ICMS base stands for the goods value.
    if (num("VALOR_MERCADORIA") > 0 && !V_TributacaoMonofasica) {
        double valorDifal = 0, baseDifal = 0;
        // valorDifal and baseDifal are filled by the call. The check box goes in as 1 or 0,
        // together with the difference base now in the row.
        R::CalculaDifAliquota(forma, valorDifal, baseDifal, num("BASE_CALCULO_ICMS"), num("DIFERENCIAL_ALIQUOTA"),
                              num("ALIQUOTA_ESTADO_ORIGEM"), num("ALIQUOTA_ICMS_INTERNO"), chkliberadifaliq->isChecked() ? 1 : 0,
                              num("BASE_DIFERENCIAL_ALIQUOTA"));
        // Written only after the call, which takes BASE_DIFERENCIAL_ALIQUOTA as input. The base
        // stored here is therefore what the next recalculation reads.
        define("VALOR_DIFERENCIAL_ALIQUOTA", Variant(valorDifal));
        define("BASE_DIFERENCIAL_ALIQUOTA", Variant(baseDifal));
    }
}

// Computes the split between the states in a fixed order: choose the form, read the inputs, fill
// in default percentages, stop on unusable rates, get base and value from the tax rules, and let
// CalculaPartilha divide them. The results go to the row only at the end.
void TF_NotasEntradaDetalheItem::CalculaDifalPartilha()
{
    DataSet* ds = linha();
    if (!ds || !editando()) return;
    // 1. The form goes back into the row however the split ends.
    const DataSet* nota = notaDoDetalhe();
    // A missing invoice row, a missing field and a null value all count as no request, so the form
    // is then worked out afresh.
    const plat::db::Field* bo = nota ? nota->findField(QStringLiteral("SOLICITAR_BOLETIM_OCORRENCIA")) : nullptr;
    const bool boletim = bo && !bo->value().isEmptyOrNull() && bo->value().toDouble() == 1;
    // With the invoice flag at 1 the form already stored in the item is kept; otherwise the tax
    // rules decide it again.
    const QString forma = boletim ? C::Txt(*ds, "FORMA_CALCULO_DIFAL") : FormaDoItem(*ds);
    // The destructor writes the form on every way out below, including the early returns. It holds
    // a reference to forma, so forma must be declared before devolve and thereby outlive it. The
    // editing state is tested again because it is read at exit.
    struct DevolveForma {
        TF_NotasEntradaDetalheItem& f;
        const QString& forma;
        ~DevolveForma()
        {
            if (f.editando()) f.define("FORMA_CALCULO_DIFAL", Variant(forma));
        }
    } devolve{*this, forma};

    // These inputs are a copy of the row, taken before the defaults below are written.
    D::EntradaPartilha e;
    e.forma = forma;
    e.baseIcms = num("BASE_CALCULO_ICMS");
    e.aliquotaDestino = num("DIFAL_ALIQUOTA_ICMS_DESTINO");
    e.aliquotaInterestadual = num("DIFAL_ALIQUOTA_INTERESTADUAL");
    e.reducaoDestino = num("DIFAL_ALIQUOTA_REDUCAO_DESTINO");
    e.percentualPartilha = num("DIFAL_PERCENTUAL_PARTILHA");
    e.percentualPobreza = num("DIFAL_PERCENTUAL_POBREZA");
    // 2.
    const bool partilhaVazia = e.percentualPartilha == 0;
    // Only a share of exactly 0 becomes 100. The row and the copy in e both need the new value, as
    // e was read earlier; a negative share is left alone and ends in the zeroing step.
    if (partilhaVazia) define("DIFAL_PERCENTUAL_PARTILHA", Variant(100.0));
    if (e.percentualPobreza <= 0) define("DIFAL_PERCENTUAL_POBREZA", Variant(0.0));
    if (partilhaVazia) e.percentualPartilha = 100;
    // 3.
    if (e.aliquotaDestino <= 0 || e.aliquotaInterestadual <= 0 || e.percentualPartilha <= 0) {
        // Without both rates and a share there is nothing to split, so results of an earlier
        // calculation are cleared. DIFAL_BASE_ICMS_DESTINO is not among the cleared columns.
        for (const char* c : {"DIFAL_VALOR_ICMS_INICIO", "DIFAL_VALOR_ICMS_DESTINO", "DIFAL_VALOR_COMBATE_POBREZA"})
            define(c, Variant(0.0));
        return;
    }
    // Unlike the step above, this exit leaves the earlier split values as they are.
    if (num("VALOR_MERCADORIA") <= 0) return;
    // 4.
    const double d = R::DiferencialAliquota(e.aliquotaDestino, e.aliquotaInterestadual);
    // The base must come first, since the value calculation takes baseBanco as its last argument.
    e.baseBanco = R::CalculaBaseDifAliquota(forma, e.baseIcms, d, e.aliquotaInterestadual, e.aliquotaDestino, 0, 0);
    e.valorBanco = R::CalculaValorDifAliquota(forma, e.baseIcms, d, e.aliquotaInterestadual, e.aliquotaDestino, e.baseBanco);
    // 5. and 6.
    const D::ResultadoPartilha r = D::CalculaPartilha(e, [](double v, int casas) { return Redonda(v, casas); });
    // The four results reach the row together; devolve then writes the form as the method ends.
    define("DIFAL_BASE_ICMS_DESTINO", Variant(r.baseDestino));
    define("DIFAL_VALOR_ICMS_DESTINO", Variant(r.valorDestino));
    define("DIFAL_VALOR_ICMS_INICIO", Variant(r.valorInicio));
    define("DIFAL_VALOR_COMBATE_POBREZA", Variant(r.valorPobreza));
}

void TF_NotasEntradaDetalheItem::tbDifalShow()
{
    // Focus moves only when the form is visible and the editor can take it, since the tab may
    // become active while the form is still hidden.
    if (isVisible() && canFocus(edtDifaBaseCalcUFTermino)) setActiveControl(edtDifaBaseCalcUFTermino);
}

// Calculates at once while all three stored results are zero or less, and asks first if one is
// positive: 0, 60 and 0 brings up the question. The PIS/COFINS step afterwards does not depend on
// the answer, only on the invoice's LIMINAR_EXCLUIR_ICMS_BASE_PIS and a positive
// VALOR_ICMS_DESTACADO_NFE.
void TF_NotasEntradaDetalheItem::btnCalculoDifalClick()
{
    // 1.
    if (num("DIFAL_VALOR_ICMS_INICIO") <= 0 && num("DIFAL_VALOR_ICMS_DESTINO") <= 0 && num("DIFAL_VALOR_COMBATE_POBREZA") <= 0)
        CalculaDifalPartilha();
    else if (messageBox(QString::fromUtf8("Deseja recalcular o DIFAL? Os valores da aba DIFAL serão atualizados."), QString(),
                        Btn::YesNo, MsgType::Confirmation) == Result::Yes)
        CalculaDifalPartilha();
    // 2. The PIS/COFINS bases deduct the poverty-fund value.
    if (C::NumeroNota("LIMINAR_EXCLUIR_ICMS_BASE_PIS") == 1 && num("VALOR_ICMS_DESTACADO_NFE") > 0)
        verificaDoInicio(U_MotorImposto::Inicio::SituacaoIcmsPisCofins);
}

void TF_NotasEntradaDetalheItem::cbxDifAliquotaClick()
{
    if (!itemEditando()) return;
    // The flag is stored as 1 or 0 before Valor_Unitario runs, so the recalculation starts from a
    // row that already holds the new choice.
    define("CREDITA_DIFERENCIAL_ALIQUOTA", Variant(cbxDifAliquota->isChecked() ? 1 : 0));
    Valor_Unitario();
}

void TF_NotasEntradaDetalheItem::DBEdit37Exit()
{
    // When saiu returns false the exit ends here and neither recalculation runs.
    if (!saiu(aliq_icms_interno, "ALIQUOTA_ICMS_INTERNO")) return;
    RecalculaDiferencialAliquota();
    VerificaCalculoDifal();
}

// There is no saiu test here, so each exit from the base field recalculates, even when nothing was
// typed.
void TF_NotasEntradaDetalheItem::DBEditbasedifExit()
{
    RecalculaDiferencialAliquota();
    VerificaCalculoDifal();
}

void TF_NotasEntradaDetalheItem::DBEdit45Exit() { Valor_Unitario(); }

} // namespace U_NotasEntradaDetalheItem
