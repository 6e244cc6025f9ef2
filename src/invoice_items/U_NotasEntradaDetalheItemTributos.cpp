// The material item editor's IPI, PIS/COFINS, ISS, ICMS ST and IVA tabs: the situation exits
// with their searches, the default PIS and COFINS rates a new situation brings (by the item's
// fiscal classification and the supplier's kind, else by the situation and the company's
// incidence regime), the credit-box rule, the base and rate exits that restart the tax engine,
// the retained ST value and format, and the value-added-tax view of the ICMS columns.
#include <QGridLayout>
#include <QScopedValueRollback>
#include "frame/U_KALVO.h"
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "invoice_items/U_NotasEntradaDetalheItemComum.h"
#include "invoice_items/U_RegrasTributarias.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"

namespace U_NotasEntradaDetalheItem {

using namespace plat::ui;
using plat::Variant;
using plat::db::DataSet;
using plat::db::Query;
namespace C = U_NotasEntradaDetalheItemComum;
namespace M = U_MotorImposto;
namespace R = U_RegrasTributarias;

namespace {

// Null, empty or not a number: 0.
double numeroDe(const Variant& v) { return M::Dinheiro(v).toDouble(); }

// F3 in the edit clicks its search button while the button is enabled.
void F3Clica(DbEdit* edit, ToolButton* botao)
{
    // The lambda holds a bare pointer, so the button must live for as long as the edit can receive
    // keys. Using click() sends F3 down the same path as the mouse, and the isEnabled test keeps
    // the key from opening a search that the button itself would refuse.
    events(edit).onKeyDown = [botao](QWidget*, int& key, Qt::KeyboardModifiers) {
        if (key == Qt::Key_F3 && botao->isEnabled()) botao->click();
    };
}

// The CFOP as a quoted literal for the credit searches (embedded quotes doubled).
QString CfopLiteral(const DataSet& ds)
{
    // The literal is placed in the SQL text by arg(), not bound as a parameter, which is why the
    // quotes must be doubled here: 1102 becomes '1102', and a quote inside the value cannot end
    // the literal early.
    QString cfop = C::Txt(ds, "CODIGO_NATUREZA_OPERACAO");
    return QLatin1Char('\'') + cfop.replace(QLatin1Char('\''), QStringLiteral("''")) + QLatin1Char('\'');
}

} // namespace

// Builds the IVA tab by hand on a grid of six columns, two groups of three per row: label, edit,
// and a spare column that only the Rubro row fills, with its search button. It has to run before
// ligaTributos, which hooks handlers to the widgets created here.
void TF_NotasEntradaDetalheItem::montaAbaIva()
{
    auto* g = new QGridLayout(TabIVA);
    // Counts label and edit pairs and gives the cell: the row is n / 2 and the first column is 0
    // or 3. With n = 3 the label goes to row 1, column 3, and its edit to column 4.
    int n = 0;
    auto linha = [&](const char* rotulo, DbEdit* e) {
        g->addWidget(new Label(QString::fromUtf8(rotulo), TabIVA), n / 2, (n % 2) * 3);
        g->addWidget(e, n / 2, (n % 2) * 3 + 1);
        ++n;
    };
    DBEditRubro = editImposto(TabIVA, "DBEditRubro", "CODIGO_SITUACAO_TRIBUTARIA");
    B_Rubro = new ToolButton(QStringLiteral("..."), TabIVA);
    B_Rubro->setObjectName(QStringLiteral("B_Rubro"));
    // Without focus of its own, a click on the button leaves the focus in the edit, so the edit's
    // exit handler does not run before the search opens.
    B_Rubro->setFocusPolicy(Qt::NoFocus);
    DBText20 = new DbText(TabIVA);
    DBText20->setObjectName(QStringLiteral("DBText20"));
    DBText20->setDataSource(DS_Item);
    DBText20->setDataField(QStringLiteral("DESCRICAO_SITUACAO_TRIBUTARIA"));
    linha("Rubro", DBEditRubro);
    // Row 0 is filled by hand: the button takes the spare column 2 and the description spans
    // columns 3 to 5, where a second pair would have gone.
    g->addWidget(B_Rubro, 0, 2);
    g->addWidget(DBText20, 0, 3, 1, 3);
    // Skips the second half of row 0, now taken by the description, so that the next pair starts
    // row 1.
    n = 2;
    DBEditAliquotaIVA = editImposto(TabIVA, "DBEditAliquotaIVA", "ICMS");
    linha("Alíquota %", DBEditAliquotaIVA);
    DBEditBaseIVA = editImposto(TabIVA, "DBEditBaseIVA", "BASE_CALCULO_ICMS");
    linha("Base Cálculo", DBEditBaseIVA);
    DBEditImpostoIVA = editImposto(TabIVA, "DBEditImpostoIVA", "VALOR_ICMS_NFE");
    linha("Valor Imposto", DBEditImpostoIVA);
    DBEditInciso = editImposto(TabIVA, "DBEditInciso", "IVA_INCISO");
    linha("Inciso", DBEditInciso);
    DBEditCasilla = editImposto(TabIVA, "DBEditCasilla", "IVA_CAIXA");
    linha("Casilla", DBEditCasilla);
    // Five more pairs take n from 2 to 7, so the last edit sits in row 3 and the stretch goes to
    // the empty row 4. That row absorbs the spare height and keeps the fields together at the top.
    g->setRowStretch(n / 2 + 1, 1);
}

// Connects the tax tabs' widgets to their handlers. The exits that ask whether a value changed
// depend on a snapshot taken on entry; for the IVA fields that snapshot is hooked here, so an
// onEnter and its onExit must be kept in step.
void TF_NotasEntradaDetalheItem::ligaTributos()
{
    // IPI.
    events(DBEdit38).onExit = [this](QWidget*) { DBEdit38Exit(); };
    events(SpeedButton11).onClick = [this](QWidget*) { SpeedButton11Click(); };
    F3Clica(DBEdit38, SpeedButton11);
    events(DBEdit21).onExit = [this](QWidget*) { DBEdit21Exit(); };
    events(DBEdit47).onExit = [this](QWidget*) { DBEdit47Exit(); };
    // PIS/COFINS, credit base and type.
    events(b_base_credito).onClick = [this](QWidget*) { b_base_creditoClick(); };
    events(DBEdit49).onExit = [this](QWidget*) { DBEdit49Exit(); };
    F3Clica(DBEdit49, b_base_credito);
    events(b_tipo_credito).onClick = [this](QWidget*) { b_tipo_creditoClick(); };
    events(DBEdit50).onExit = [this](QWidget*) { DBEdit50Exit(); };
    F3Clica(DBEdit50, b_tipo_credito);
    events(b_sit_pis_cofins).onClick = [this](QWidget*) { b_sit_pis_cofinsClick(); };
    events(DBEdit51).onExit = [this](QWidget*) { DBEdit51Exit(); };
    F3Clica(DBEdit51, b_sit_pis_cofins);
    events(DBEdit52).onExit = [this](QWidget*) { DBEdit52Exit(); };
    events(DBEdit53).onExit = [this](QWidget*) { DBEdit53Exit(); };
    events(DBEdit54).onExit = [this](QWidget*) { DBEdit54Exit(); };
    // ISS.
    events(DBEdit58).onExit = [this](QWidget*) { DBEdit58Exit(); };
    events(DBEdit59).onExit = [this](QWidget*) { DBEdit59Exit(); };
    // ICMS ST.
    for (DbEdit* e : {DbEdtValorAproveitamentoICMSST, DbEdtValorSAproveitamentoICMSST})
        events(e).onExit = [this](QWidget* s) { DbEdtValorAproveitamentoICMSSTExit(s); };
    DBLCBFormatoICMSST->onCloseUp = [this](QWidget*) { runHandler(this, [this] { DBLCBFormatoICMSSTCloseUp(); }); };
    // IVA.
    events(B_Rubro).onClick = [this](QWidget*) { B_RubroClick(); };
    F3Clica(DBEditRubro, B_Rubro);
    // Keeps the code as it stood on entry. DBEditRubroExit compares against this text to decide
    // whether base and tax value are to be recalculated.
    events(DBEditRubro).onEnter = [this](QWidget*) { sit_trib.Old = Variant(C::Txt(*linha(), "CODIGO_SITUACAO_TRIBUTARIA")); };
    events(DBEditRubro).onExit = [this](QWidget*) { DBEditRubroExit(); };
    // entra and the saiu call in DBEditAliquotaIVAExit share aliq and must name the same column,
    // otherwise the exit would compare two different fields.
    events(DBEditAliquotaIVA).onEnter = [this](QWidget*) { entra(aliq, "ICMS"); };
    events(DBEditAliquotaIVA).onExit = [this](QWidget*) { DBEditAliquotaIVAExit(); };
    events(DBEditBaseIVA).onEnter = [this](QWidget*) { entra(base, "BASE_CALCULO_ICMS"); };
    events(DBEditBaseIVA).onExit = [this](QWidget*) { DBEditBaseIVAExit(); };
    events(DBEditImpostoIVA).onExit = [this](QWidget*) { DBEditImpostoIVAExit(); };
}

// ---------------------------------------------------------------------------------------------
// IPI.

void TF_NotasEntradaDetalheItem::SpeedButton11Click()
{
    // The 2, 1 follows the SELECT, where the code is the second column and the description the
    // first; searches that select the code first pass 1, 2. The exit handler is handed over so
    // that a picked code goes through the same steps as a typed one.
    C::Escolhe(DBEdit38, *linha(),
               QStringLiteral("SELECT /*PRG #1757*/ Descricao \"Descrição\", Codigo_situacao_ipi \"Código\""
                              " FROM KALVO_FIS.Situacao_Tributaria_ipi WHERE OPERACAO = 'E' ORDER BY Descricao"),
               2, 1, "SITUACAO_TRIBUTARIA_IPI", true, [this] { DBEdit38Exit(); });
}

// Takes the IPI situation through its steps: note whether it changed, stop on an empty edit, reset
// the release box, validate, fetch the description and start the tax engine. Validation comes
// before the last two, so a refused code neither renews the description nor reaches the engine.
void TF_NotasEntradaDetalheItem::DBEdit38Exit()
{
    DataSet& ds = *linha();
    // 1.
    const bool mudou = saiuTexto(sitTribIPI, "SITUACAO_TRIBUTARIA_IPI");
    // 2.
    if (DBEdit38->text().isEmpty()) {
        // An emptied edit must not keep the description of the former code. The silent abort then
        // ends the exit, so validation and the tax engine do not run without a code.
        C::Define(ds, "DESCRICAO_SITUACAO_IPI", Variant::null());
        plat::abortSilently();
    }
    // 3. (the box's handler checks the code too; the message comes once, below)
    if (mudou) {
        // The rollback object puts saidaConfere_ back when this block ends, even if reseta throws,
        // so the flag is raised only while the box is being reset.
        const QScopedValueRollback confere(saidaConfere_, true);
        reseta(chkLiberadoIPI);
    }
    // 4.
    const QString codigo = C::Txt(ds, "SITUACAO_TRIBUTARIA_IPI");
    // On a refused code the tab is brought forward before the focus is asked for, because a
    // control on a hidden page cannot take it.
    if (!R::ValidaTributacaoIPI(codigo, false, DBEdit21, DBEdit48, chkLiberadoIPI)) {
        PageControl2->setActivePage(TabSheet5);
        C::FocaEAborta(DBEdit38);
    }
    // 5.
    const Variant descricao = U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.SITUACAO_TRIBUTARIA_IPI"), QStringLiteral("DESCRICAO"),
                                                  QStringLiteral("CODIGO_SITUACAO_IPI"), QString(), Variant(codigo));
    // A code without a row in the table stores an empty text here, while an emptied edit stores
    // null above.
    C::Define(ds, "DESCRICAO_SITUACAO_IPI", Variant(descricao.isEmptyOrNull() ? QString() : descricao.toString()));
    // 6.
    verificaDoInicio(M::Inicio::SituacaoIpi, mudou);
}

// The release box is reset only when the rate differs from the one on entry, but the engine is
// started on every exit. Leaving the field untouched therefore keeps the release.
void TF_NotasEntradaDetalheItem::DBEdit21Exit()
{
    if (saiu(aliq_IPI, "IPI")) reseta(chkLiberadoIPI);
    verificaDoInicio(M::Inicio::AliquotaIpi);
}

void TF_NotasEntradaDetalheItem::DBEdit47Exit()
{
    // A changed base resets the same release box as a changed rate, and both exits start the
    // engine at the same point, M::Inicio::AliquotaIpi.
    if (saiu(base_ipi, "BASE_CALCULO_IPI")) reseta(chkLiberadoIPI);
    verificaDoInicio(M::Inicio::AliquotaIpi);
}

// ---------------------------------------------------------------------------------------------
// PIS/COFINS credit base and type.

void TF_NotasEntradaDetalheItem::b_base_creditoClick()
{
    // The join limits the list to the base codes tied to the item's CFOP. DBEdit49Exit later
    // passes the same pair, CFOP and base code, to the validation.
    C::Escolhe(DBEdit49, *linha(),
               QStringLiteral("SELECT /*PRG #6775*/ t.codigo_credito \"Código\", t.descricao \"Descrição\""
                              "  FROM KALVO_FIS.base_credito_pis_cofins t"
                              " INNER JOIN KALVO_FIS.base_credito_cfop tc ON t.codigo_credito = tc.codigo_base_credito"
                              " WHERE tc.codigo_natureza_operacao = to_number(%1) ORDER BY t.codigo_credito")
                   .arg(CfopLiteral(*linha())),
               1, 2, "CODIGO_BASE_CREDITO", false, [this] { DBEdit49Exit(); });
}

// The credit base is optional: an empty edit leaves at once, without a check. Only a filled code
// is validated against the CFOP.
void TF_NotasEntradaDetalheItem::DBEdit49Exit()
{
    if (DBEdit49->text().isEmpty()) return;
    if (!R::ValidaBaseCreditoPisCofins(DBText14, num("CODIGO_NATUREZA_OPERACAO"), num("CODIGO_BASE_CREDITO"))) {
        // FocaEAborta needs an edit that can take the focus. When it cannot, for instance on a
        // page that is not showing, the plain abort below still stops the exit.
        if (canFocus(DBEdit49)) C::FocaEAborta(DBEdit49);
        plat::abortSilently();
    }
}

void TF_NotasEntradaDetalheItem::b_tipo_creditoClick()
{
    // Works like the search for the credit base, with the type tables in place of the base tables,
    // and is limited to the item's CFOP in the same way.
    C::Escolhe(DBEdit50, *linha(),
               QStringLiteral("SELECT /*PRG #1757*/ t.codigo_credito \"Código\", t.descricao \"Descrição\""
                              "  FROM KALVO_FIS.tipo_credito_pis_cofins t"
                              " INNER JOIN KALVO_FIS.tipo_credito_cfop tc ON t.codigo_credito = tc.codigo_tipo_credito"
                              " WHERE tc.codigo_natureza_operacao = to_number(%1) ORDER BY t.codigo_credito")
                   .arg(CfopLiteral(*linha())),
               1, 2, "CODIGO_TIPO_CREDITO", false, [this] { DBEdit50Exit(); });
}

void TF_NotasEntradaDetalheItem::DBEdit50Exit()
{
    DataSet& ds = *linha();
    // Emptiness is judged by the stored field here, not by the edit's text as in DBEdit49Exit, and
    // the description is cleared along with it. A missing type is accepted, so the exit returns
    // normally instead of aborting.
    if (C::Nulo(ds, "CODIGO_TIPO_CREDITO")) {
        C::Define(ds, "DESCRICAO_TIPO_CREDITO", Variant::null());
        return;
    }
    // A refused type only aborts; the focus is not moved explicitly as it is for the base code.
    if (!R::ValidaTipoCreditoPisCofins(DBText15, num("CODIGO_NATUREZA_OPERACAO"), num("CODIGO_TIPO_CREDITO")))
        plat::abortSilently();
}

// ---------------------------------------------------------------------------------------------
// PIS/COFINS situation, rates and the credit boxes.

void TF_NotasEntradaDetalheItem::b_sit_pis_cofinsClick()
{
    // Only situations with operation 'E' are offered. Step 4 of DBEdit51Exit filters its
    // description lookup the same way, so the two conditions must be changed together.
    C::Escolhe(DBEdit51, *linha(),
               QStringLiteral("SELECT /*PRG #1757*/ s.codigo_situacao_pis_cofins \"Código\", s.descricao \"Descrição\""
                              " FROM KALVO_FIS.situacao_tributaria_pis_cofins s WHERE s.operacao = 'E'"
                              " ORDER BY s.codigo_situacao_pis_cofins"),
               1, 2, "SITUACAO_TRIBUTARIA_PIS", true, [this] { DBEdit51Exit(); });
}

// Sets both credit boxes from one rule: they are ticked only when the taxation type and the
// average-cost flag are both 1. Values 1 and 1 tick them; 1 and 0, or 1 and null, untick them,
// since null counts as 0. With desabilita the boxes are also locked, but passing false does not
// unlock them again.
void TF_NotasEntradaDetalheItem::regraCaixasCredito(const Variant& tipoTributacao, const Variant& incideCusto, bool desabilita)
{
    const bool credita = numeroDe(tipoTributacao) == 1 && numeroDe(incideCusto) == 1;
    // A change of Checked runs the box's click handler.
    cbPis->setChecked(credita);
    cbCofins->setChecked(credita);
    if (desabilita) {
        cbPis->setEnabled(false);
        cbCofins->setEnabled(false);
    }
}

// Reads the two values that regraCaixasCredito needs. The out parameters are filled only when true
// is returned, so a caller must test the result before using them.
bool TF_NotasEntradaDetalheItem::situacaoPisCofins(Variant& tipoTributacao, Variant& incideCusto)
{
    // The code as it is stored (two digits); no code: the boxes stay as they are.
    const QString codigo = C::Txt(*linha(), "SITUACAO_TRIBUTARIA_PIS").trimmed();
    if (codigo.isEmpty()) return false;
    Query q;
    q.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ CODIGO_TIPO_TRIBUTACAO, INCIDE_CUSTO_MEDIO"),
                  QStringLiteral("  FROM KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS WHERE CODIGO_SITUACAO_PIS_COFINS = :codigo")});
    q.param(QStringLiteral("codigo")).setValue(Variant(codigo));
    q.open();
    if (q.isEmpty()) return false;
    tipoTributacao = q.field(0).value();
    incideCusto = q.field(1).value();
    return true;
}

// Applies the credit rule to the situation stored on the row. Without a code, or with one the
// table does not know, both the ticks and the enabled state stay as they were.
void TF_NotasEntradaDetalheItem::creditoDaSituacao(bool desabilita)
{
    Variant tipo, incide;
    if (situacaoPisCofins(tipo, incide)) regraCaixasCredito(tipo, incide, desabilita);
}

// The situation's defaults (step 7 of the situation exit); false without a row.
bool TF_NotasEntradaDetalheItem::defaultsPisCofins(bool mudou)
{
    DataSet& ds = *linha();
    Query q;
    // The two tables are not joined to each other; each is held by its own parameter, so a missing
    // situation or a missing company gives no row and the method returns false. The company's
    // regime picks the rate: with 1 or null the non-cumulative columns are used, with another
    // value such as 2 the cumulative ones.
    q.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ S.CODIGO_TIPO_TRIBUTACAO, S.INCIDE_CUSTO_MEDIO,"),
                  QStringLiteral("       CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_PIS_NAO_CUMULATIVO"),
                  QStringLiteral("            ELSE S.ALIQ_PIS_CUMULATIVO END ALIQ_PIS_DEFAULT,"),
                  QStringLiteral("       CASE WHEN NVL(E.INCIDENCIA_TRIB_PIS_COFINS, 1) = 1 THEN S.ALIQ_COFINS_NAO_CUMULATIVO"),
                  QStringLiteral("            ELSE S.ALIQ_COFINS_CUMULATIVO END ALIQ_COFINS_DEFAULT,"),
                  QStringLiteral("       NVL(S.POSSUI_EXCECAO_BASE_PIS_COFINS, 0) POSSUI_EXCECAO_BASE_PIS_COFINS,"),
                  QStringLiteral("       NVL(S.DEDUZ_ICMS_BASE_PIS, 0) DEDUZ_ICMS_BASE_PIS, NVL(S.DEDUZ_ICMS_BASE_COFINS, 0) DEDUZ_ICMS_BASE_COFINS,"),
                  QStringLiteral("       NVL(S.DEDUZ_FECP_BASE_PIS, 0) DEDUZ_FECP_BASE_PIS, NVL(S.DEDUZ_FECP_BASE_COFINS, 0) DEDUZ_FECP_BASE_COFINS"),
                  QStringLiteral("  FROM KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS S, KALVO_FIS.EMPRESA E"),
                  QStringLiteral(" WHERE S.CODIGO_SITUACAO_PIS_COFINS = :codigo AND E.CODIGO_EMPRESA = :empresa")});
    const QString codigo = C::Txt(ds, "SITUACAO_TRIBUTARIA_PIS").trimmed();
    if (codigo.isEmpty()) return false;
    q.param(QStringLiteral("codigo")).setValue(Variant(codigo));
    // The company is taken from the invoice, not from the item row, because its regime decides
    // which pair of rates applies.
    q.param(QStringLiteral("empresa")).setValue(C::CampoNota("CODIGO_EMPRESA"));
    q.open();
    if (q.isEmpty()) return false;
    regraCaixasCredito(q.field(0).value(), q.field(1).value(), true);
    // These flags are copied on every call, changed situation or not, so the row follows the
    // current setup of the situation. NVL in the query already turned null into 0.
    for (const char* c : {"POSSUI_EXCECAO_BASE_PIS_COFINS", "DEDUZ_ICMS_BASE_PIS", "DEDUZ_ICMS_BASE_COFINS", "DEDUZ_FECP_BASE_PIS",
                          "DEDUZ_FECP_BASE_COFINS"})
        C::Define(ds, c, Variant(int(numeroDe(q.field(QString::fromLatin1(c)).value()))));
    // Rates are overwritten only for a new situation, so rates typed by hand survive a later visit
    // to the field. The engine is started again because its run in step 5 of DBEdit51Exit still
    // saw the former rates.
    if (mudou) {
        C::Define(ds, "ALIQUOTA_PERCENTUAL_PIS", q.field(QStringLiteral("ALIQ_PIS_DEFAULT")).value());
        C::Define(ds, "ALIQUOTA_PERCENTUAL_COFINS", q.field(QStringLiteral("ALIQ_COFINS_DEFAULT")).value());
        verificaDoInicio(M::Inicio::SituacaoPisCofins, mudou);
    }
    return true;
}

// After validation, looks for default rates along a chain: the item's fiscal classification, the
// supplier's kind, then the rate row for that classification, CFOP and situation. The flag achou
// carries the result, and a link that finds nothing turns it false, which hands over to the
// situation's own defaults in step 7.
void TF_NotasEntradaDetalheItem::DBEdit51Exit()
{
    DataSet& ds = *linha();
    // 1.
    if (DBEdit51->text().isEmpty()) {
        // The empty edit is handled before saiuTexto is called, so on this path
        // sit_trib_pis_cofins keeps what it held before.
        C::Define(ds, "DESCRICAO_SITUACAO_PIS_COFINS", Variant::null());
        plat::abortSilently();
    }
    // 2.
    const bool mudou = saiuTexto(sit_trib_pis_cofins, "SITUACAO_TRIBUTARIA_PIS");
    // One situation code serves both taxes, so a change resets the PIS and the COFINS release
    // together.
    if (mudou) {
        const QScopedValueRollback confere(saidaConfere_, true);
        reseta({chkLiberadoPIS, chkLiberadoCOFINS});
    }
    // 3.
    const QString codigo = C::Txt(ds, "SITUACAO_TRIBUTARIA_PIS");
    // Both rates, both amounts and both release boxes go into one check, because the single code
    // rules them all. A refusal shows the PIS/COFINS tab first and then returns to the code, and
    // no description or rate is touched.
    if (!R::ValidaTributacaoPisCofins(codigo, false, DBEdit53, DBEdit56, DBEdit54, DBEdit57, chkLiberadoPIS, chkLiberadoCOFINS)) {
        PageControl2->setActivePage(TabSheet6);
        C::FocaEAborta(DBEdit51);
    }
    // 4.
    C::Define(ds, "DESCRICAO_SITUACAO_PIS_COFINS",
              U_KALVO::BuscaCampo(QStringLiteral("KALVO_FIS.SITUACAO_TRIBUTARIA_PIS_COFINS"), QStringLiteral("Descricao"),
                                  QStringLiteral("CODIGO_SITUACAO_PIS_COFINS"), QStringLiteral(" OPERACAO = 'E' "), Variant(codigo)));
    // 5.
    verificaDoInicio(M::Inicio::SituacaoPisCofins, mudou);
    // 6. The rates of the item's fiscal classification for the supplier's kind and the CFOP.
    bool achou = false;
    // Stays null unless the query below finds a row, and is read only while achou is true.
    Variant classificacao;
    {
        Query q;
        q.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ t.id_classificacao_fiscal FROM KALVO_FIS.classificacao_fiscal t"),
                      QStringLiteral(" where kalvo.so_numero(t.codigo_ncm) = :ncm ")});
        // The row's own NCM wins; NCM_ITEM is used only when that one is null or empty.
        q.param(QStringLiteral("ncm")).setValue(valor("NCM").isEmptyOrNull() ? valor("NCM_ITEM") : valor("NCM"));
        q.open();
        achou = !q.isEmpty();
        if (achou) classificacao = q.field(0).value();
    }
    QString tabela;
    if (achou) {
        Query q;
        // The supplier's kind decides which rate table is searched: J leads to
        // classificacao_fiscal_pc, and any other value, null included, to
        // classificacao_fiscal_pc_fisica. A supplier without a linked entity gives no row, and the
        // situation's defaults apply.
        q.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ e.tipo_entidade FROM KALVO_VEN.ENTIDADE e"),
                      QStringLiteral(" INNER JOIN KALVO_MAT.FORNECEDOR f ON f.id_entidade = e.id_entidade"),
                      QStringLiteral(" WHERE f.codigo_fornecedor = :codigo_fornecedor")});
        // The item row carries no supplier of its own: the invoice's is the item's.
        const Variant fornecedor = valor("CODIGO_FORNECEDOR");
        q.param(QStringLiteral("codigo_fornecedor")).setValue(fornecedor.isEmptyOrNull() ? C::CampoNota("CODIGO_FORNECEDOR") : fornecedor);
        q.open();
        achou = !q.isEmpty();
        if (achou)
            tabela = q.field(0).asString() == u"J" ? QStringLiteral("KALVO_FIS.classificacao_fiscal_pc")
                                                   : QStringLiteral("KALVO_FIS.classificacao_fiscal_pc_fisica");
    }
    // With an unchanged situation this search is skipped and achou stays true, so step 7 is
    // skipped too and the rates on the row remain. If the classification or the supplier was not
    // found, step 7 does run, but with mudou false it renews only the boxes and flags.
    if (achou && mudou) {
        Query q;
        // The situation comes in by a LEFT JOIN, so a rate row is still used when its situation is
        // missing from that table. Type and cost flag are then null, and regraCaixasCredito
        // unticks the boxes.
        q.sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ c.aliquota_pis, c.aliquota_cofins, s.codigo_tipo_tributacao, s.incide_custo_medio"),
                      QStringLiteral("  FROM %1 c").arg(tabela),
                      QStringLiteral(" INNER JOIN KALVO_MAT.NATUREZA_OPERACAO n ON n.codigo_natureza_operacao = c.codigo_natureza_operacao"),
                      QStringLiteral("  LEFT JOIN KALVO_FIS.situacao_tributaria_pis_cofins s ON s.codigo_situacao_pis_cofins = c.codigo_situacao_pis_cofins"),
                      QStringLiteral("  LEFT JOIN KALVO_FIS.natureza_receita_pis_cofins nr ON nr.id_natureza_receita_pis_cofins = c.id_natureza_receita_pis_cofins"),
                      QStringLiteral("  LEFT JOIN KALVO_FIS.observacao_pis_cofins o ON o.id_observacao_pis_cofins = c.id_observacao_pis_cofins"),
                      QStringLiteral(" WHERE c.id_classificacao_fiscal = :id_classificacao_fiscal"),
                      QStringLiteral("   AND c.codigo_natureza_operacao = :codigo_natureza_operacao"),
                      QStringLiteral("   AND c.codigo_situacao_pis_cofins = :codigo_situacao_pis_cofins"),
                      QStringLiteral(" ORDER BY c.codigo_natureza_operacao")});
        q.param(QStringLiteral("id_classificacao_fiscal")).setValue(classificacao);
        q.param(QStringLiteral("codigo_natureza_operacao")).setValue(valor("CODIGO_NATUREZA_OPERACAO"));
        q.param(QStringLiteral("codigo_situacao_pis_cofins")).setValue(Variant(codigo.trimmed()));
        q.open();
        achou = !q.isEmpty();
        if (achou) {
            regraCaixasCredito(q.field(2).value(), q.field(3).value(), true);
            C::Define(ds, "ALIQUOTA_PERCENTUAL_PIS", q.field(0).value());
            C::Define(ds, "ALIQUOTA_PERCENTUAL_COFINS", q.field(1).value());
            // A second start is needed after the one in step 5, which ran before these rates were
            // on the row.
            verificaDoInicio(M::Inicio::SituacaoPisCofins, mudou);
        }
    }
    // 7.
    if (!achou) defaultsPisCofins(mudou);
}

// PIS and COFINS share this base, so a change resets both releases, while each of the two rate
// exits below resets only its own. The credit boxes are set last, after the engine has run, and
// end up locked when the situation is found.
void TF_NotasEntradaDetalheItem::DBEdit52Exit()
{
    if (saiu(base_pis_cofins, "BASE_CALCULO_PIS")) reseta({chkLiberadoPIS, chkLiberadoCOFINS});
    verificaDoInicio(M::Inicio::BasePisCofins);
    creditoDaSituacao(true);
}

void TF_NotasEntradaDetalheItem::DBEdit53Exit()
{
    if (saiu(aliq_pis, "ALIQUOTA_PERCENTUAL_PIS")) reseta(chkLiberadoPIS);
    verificaDoInicio(M::Inicio::AliquotaPis);
    creditoDaSituacao(true);
}

void TF_NotasEntradaDetalheItem::DBEdit54Exit()
{
    if (saiu(aliq_cofins, "ALIQUOTA_PERCENTUAL_COFINS")) reseta(chkLiberadoCOFINS);
    verificaDoInicio(M::Inicio::AliquotaCofins);
    creditoDaSituacao(true);
}

// ---------------------------------------------------------------------------------------------
// ISS and the number of boxes.

void TF_NotasEntradaDetalheItem::DBEdit58Exit()
{
    // Base and rate of the ISS share one release box and one starting point in the engine, so the
    // two exits differ only in the snapshot they compare.
    if (saiu(base_iss, "BASE_CALCULO_ISS")) reseta(chkLiberadoISS);
    verificaDoInicio(M::Inicio::Iss);
}

void TF_NotasEntradaDetalheItem::DBEdit59Exit()
{
    if (saiu(aliq_iss, "ALIQUOTA_ISS")) reseta(chkLiberadoISS);
    verificaDoInicio(M::Inicio::Iss);
}

void TF_NotasEntradaDetalheItem::DBEdit19Exit()
{
    // 1.
    const double entrada = numeroDe(qtde_caixas.Old);
    // The entry value was read into entrada before this call, so the test in step 2 does not
    // depend on what saiu does with qtde_caixas.
    const bool mudou = saiu(qtde_caixas, "QUANTIDADE_CAIXA");
    // 2.
    if (entrada > 0 && mudou) {
        // Reached only when a count was already there: going from 0 to 10 boxes leaves the
        // releases alone, while going from 10 to 12 resets all six and starts the engine.
        reseta({chkLiberadaBaseICMS, chkLiberadoICMS, chkLiberadoIPI, chkLiberadoCOFINS, chkLiberadoPIS, chkLiberadoISS});
        verificaDoInicio(M::Inicio::QuantidadeCaixas);
    }
    // 3. Only after the PIS/COFINS code was changed at the last visit; the boxes stay enabled.
    const auto texto = [](const Variant& v) { return v.isEmptyOrNull() ? QString() : v.toString(); };
    // Null and empty text compare as equal here, so a situation that was never filled does not
    // count as changed.
    if (texto(sit_trib_pis_cofins.New) != texto(sit_trib_pis_cofins.Old)) creditoDaSituacao(false);
}

// ---------------------------------------------------------------------------------------------
// ICMS ST.

void TF_NotasEntradaDetalheItem::DbEdtValorAproveitamentoICMSSTExit(QWidget* Sender)
{
    // 1. The amount typed without credit becomes the item's ST value.
    const double formato = num("FORMATO_ICMS_ST_RETIDO");
    // The copy applies to formats 1 and 2 only; an empty format or any other value leaves
    // VALOR_ICMS_ST alone, and so does a row that is not being edited. It must come before
    // Valor_Unitario, which reads VALOR_ICMS_ST as part of the item's cost.
    if (!valor("FORMATO_ICMS_ST_RETIDO").isEmptyOrNull() && (formato == 1 || formato == 2) && editando())
        define("VALOR_ICMS_ST", valor("VALOR_ICMS_ST_RETIDO"));
    // 2.
    Valor_Unitario();
    DBEdit22Exit(Sender);
}

// A new format runs the situation check at once with default keys; no recalculation of base or tax
// value is requested here.
void TF_NotasEntradaDetalheItem::DBLCBFormatoICMSSTCloseUp() { verifica_situacao(M::Chaves{}); }

// ---------------------------------------------------------------------------------------------
// IVA.

void TF_NotasEntradaDetalheItem::B_RubroClick()
{
    // Unlike the IPI and PIS/COFINS searches, this one has no filter by operation and lists the
    // whole situation table.
    C::Escolhe(DBEditRubro, *linha(),
               QStringLiteral("SELECT /*PRG# 6775*/ Descricao \"Descrição\", Codigo_situacao_tributaria \"Código\""
                              " FROM KALVO_FIS.Situacao_Tributaria ORDER BY Descricao"),
               2, 1, "CODIGO_SITUACAO_TRIBUTARIA", true, [this] { DBEditRubroExit(); });
}

// Validates the code, renews its description and then runs the situation check. The new code is
// recorded in sit_trib only after validation, so a refused code does not replace the last accepted
// one.
void TF_NotasEntradaDetalheItem::DBEditRubroExit()
{
    DataSet& ds = *linha();
    const QString codigo = C::Txt(ds, "CODIGO_SITUACAO_TRIBUTARIA");
    // 1.
    if (!R::ValidaTributacaoICMS(codigo, false, DBEditAliquotaIVA, vnotaTransferenciaICMS, DBEditImpostoIVA, nullptr, QString(),
                                 V_PossuiRegimeEspecial)) {
        PageControl2->setActivePage(TabIVA);
        C::FocaEAborta(DBEditRubro);
    }
    // 2.
    if (!codigo.trimmed().isEmpty()) {
        // The code as it is stored (a text of three digits), so that "000" finds its row.
        const Variant d = U_KALVO::BuscaCampo(QStringLiteral("Kalvo_fis.Situacao_tributaria"), QStringLiteral("descricao"),
                                              QStringLiteral("codigo_situacao_tributaria"), QString(), Variant(codigo.trimmed()));
        // An unknown code clears the description to an empty text. With a blank code this step is
        // skipped, and the description on the row stays.
        C::Define(ds, "DESCRICAO_SITUACAO_TRIBUTARIA", Variant(d.isEmptyOrNull() ? QString() : d.toString()));
    }
    // 3.
    sit_trib.New = Variant(codigo);
    const QString antes = sit_trib.Old.isEmptyOrNull() ? QString() : sit_trib.Old.toString();
    // 4.
    M::Chaves k;
    // Recalculation is requested only when one code replaces another: from 000 to 020 both keys
    // are set, while the first code typed into an empty field runs the check without them.
    if (codigo != antes && !antes.isEmpty()) k.atualiza_base = k.atualiza_valor_imposto = true;
    verifica_situacao(k);
    // 5.
    Valor_Unitario();
}

// A changed rate asks for base and tax value to be recalculated. Without a change the situation
// check still runs, but with neither key set here.
void TF_NotasEntradaDetalheItem::DBEditAliquotaIVAExit()
{
    Valor_Unitario();
    M::Chaves k;
    if (saiu(aliq, "ICMS")) k.atualiza_base = k.atualiza_valor_imposto = true;
    verifica_situacao(k);
}

void TF_NotasEntradaDetalheItem::DBEditBaseIVAExit()
{
    Valor_Unitario();
    M::Chaves k;
    // Only the tax value is requested; atualiza_base is left alone so that this exit does not ask
    // for the base just typed to be replaced.
    if (saiu(base, "BASE_CALCULO_ICMS")) k.atualiza_valor_imposto = true;
    verifica_situacao(k);
}

// The engine is not started from this exit, so a tax amount typed by hand is not recalculated
// here; only the unit cost is renewed.
void TF_NotasEntradaDetalheItem::DBEditImpostoIVAExit() { Valor_Unitario(); }

} // namespace U_NotasEntradaDetalheItem
