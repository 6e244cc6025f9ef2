// The material item editor's cost-object apportionment: the item's shares over commitments
// (ledger accounts), cost objects and assets, opened one by one in the cost-object dialog,
// checked before each is saved, and the closing check of their total against the item's value.
#include "invoice_items/U_NotasEntradaDetalheItem.h"

#include <QVBoxLayout>
#include "frame/C_EntryGrid.h"
#include "frame/U_KALVO.h"
#include "invoice_items/U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"
#include "platform/core/Formats.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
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
using U_NotasEntradaDetalheItemObjetoCustoDetalhe::F_NotasEntradaDetalheItemObjetoCustoDetalhe;

namespace {

// Reads a numeric field by name and gives 0 for a null dataset, an absent field, a null or text
// that is no number, so callers can compare the result directly. A 0 from here therefore does not
// prove that the column exists.
double campoDe(const plat::db::DataSet* ds, const char* nome)
{
    const plat::db::Field* f = ds ? ds->findField(QString::fromLatin1(nome)) : nullptr;
    return f ? TF_NotasEntradaDetalheItem::numero(f->value()) : 0.0;
}

// Verifica_Rateio formats both totals with this mask and compares the resulting texts, so its two
// decimals set the tolerance of the check as well as the look of the message. Use the same mask on
// both sides.
const QString kFormatoRateio = QStringLiteral("##,###,###,##0.00");

} // namespace

// Treats null, empty and unconvertible values as 0 instead of letting the conversion error escape.
// Where a missing value must be told apart from a real zero, test isEmptyOrNull() before calling
// it.
double TF_NotasEntradaDetalheItem::numero(const Variant& v)
{
    if (v.isEmptyOrNull()) return 0;
    try {
        return v.toDouble();
    } catch (const std::exception&) {
        return 0;
    }
}

void TF_NotasEntradaDetalheItem::montaRateio()
{
    // The inner join drops a share whose commitment is not in EMPENHO, while the left joins keep
    // shares without a cost object or an asset, which are both optional. The three parameters are
    // bound in abreRateio.
    Q_Objeto_Custo_Empenho = C_EntryGrid::NovaQuery(this, "Q_Objeto_Custo_Empenho", {
        QStringLiteral("SELECT /*PRG# 6775*/ OC.ID_OBJETO_CUSTO_ITEM_ENTRADA, OC.CODIGO_MATERIAL, OC.CODIGO_ALMOXARIFADO,"),
        QStringLiteral("       OC.SEQUENCIAL_NOTA_ENTRADA, OC.CODIGO_OBJETO_CUSTO, OC.CODIGO_EMPENHO, OC.VALOR, OC.KM_ATUAL, OC.ID_BEM,"),
        QStringLiteral("       OC.QUANTIDADE_COMBUSTIVEL, E.DESCRICAO DESCRICAO_EMPENHO, O.DESCRICAO DESCRICAO_OBJETO_CUSTO,"),
        QStringLiteral("       B.CODIGO_BEM, B.DESCRICAO DESCRICAO_BEM"),
        QStringLiteral("  FROM KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA OC"),
        QStringLiteral(" INNER JOIN KALVO_GER.EMPENHO E ON E.CODIGO_EMPENHO = OC.CODIGO_EMPENHO"),
        QStringLiteral("  LEFT JOIN KALVO_GER.OBJETO_CUSTO O ON O.CODIGO_OBJETO_CUSTO = OC.CODIGO_OBJETO_CUSTO"),
        QStringLiteral("  LEFT JOIN KALVO_FIS.BEM B ON B.ID_BEM = OC.ID_BEM"),
        QStringLiteral(" WHERE OC.CODIGO_MATERIAL = :material"),
        QStringLiteral("   AND OC.CODIGO_ALMOXARIFADO = :almoxarifado"),
        QStringLiteral("   AND OC.SEQUENCIAL_NOTA_ENTRADA = :sequencial_nota_entrada"),
        QStringLiteral(" ORDER BY OC.ID_OBJETO_CUSTO_ITEM_ENTRADA")});
    // The select joins four tables, so the update object below supplies the write statements, and
    // these touch OBJETO_CUSTO_ITEM_ENTRADA alone. With cached updates a posted row waits in the
    // dataset until the updates are applied; until then the sums taken by SQL do not include it.
    Q_Objeto_Custo_Empenho->cachedUpdates = true;
    UPD_Objeto_Custo_Empenho = new plat::db::UpdateSql(this);
    UPD_Objeto_Custo_Empenho->setObjectName(QStringLiteral("UPD_Objeto_Custo_Empenho"));
    // The fuel quantity is only shown; the insert leaves the asset to the modify of a later save.
    UPD_Objeto_Custo_Empenho->modifySql.assign({
        QStringLiteral("UPDATE KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA SET"),
        QStringLiteral("  ID_OBJETO_CUSTO_ITEM_ENTRADA = :ID_OBJETO_CUSTO_ITEM_ENTRADA, CODIGO_MATERIAL = :CODIGO_MATERIAL,"),
        QStringLiteral("  CODIGO_ALMOXARIFADO = :CODIGO_ALMOXARIFADO, SEQUENCIAL_NOTA_ENTRADA = :SEQUENCIAL_NOTA_ENTRADA,"),
        QStringLiteral("  CODIGO_OBJETO_CUSTO = :CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO = :CODIGO_EMPENHO, VALOR = :VALOR,"),
        QStringLiteral("  KM_ATUAL = :KM_ATUAL, ID_BEM = :ID_BEM"),
        QStringLiteral(" WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :OLD_ID_OBJETO_CUSTO_ITEM_ENTRADA")});
    // The key comes from the row itself, so Q_Objeto_Custo_EmpenhoBeforePost must have filled
    // ID_OBJETO_CUSTO_ITEM_ENTRADA and the note's columns before this runs.
    UPD_Objeto_Custo_Empenho->insertSql.assign({
        QStringLiteral("INSERT INTO KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, CODIGO_MATERIAL, CODIGO_ALMOXARIFADO,"),
        QStringLiteral("  SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR, KM_ATUAL)"),
        QStringLiteral("VALUES (:ID_OBJETO_CUSTO_ITEM_ENTRADA, :CODIGO_MATERIAL, :CODIGO_ALMOXARIFADO, :SEQUENCIAL_NOTA_ENTRADA,"),
        QStringLiteral("  :CODIGO_OBJETO_CUSTO, :CODIGO_EMPENHO, :VALOR, :KM_ATUAL)")});
    UPD_Objeto_Custo_Empenho->deleteSql.assign({
        QStringLiteral("DELETE FROM KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = :OLD_ID_OBJETO_CUSTO_ITEM_ENTRADA")});
    Q_Objeto_Custo_Empenho->setUpdateObject(UPD_Objeto_Custo_Empenho);
    DS_Objeto_Custo_Empenho = C_EntryGrid::NovaFonte(this, "DS_Objeto_Custo_Empenho", Q_Objeto_Custo_Empenho);

    // DESCONTO_NOTA is the item's part of the invoice discount, by its weight in products plus
    // services: discount 50, base 1000 and merchandise 200 give 200 * 100 / 1000 = 20 percent, so
    // 10.00. It is 0 when items carry discounts of their own or the base is 0. With item total
    // 200, expenses 3, freight 5 and 150 already distributed, A_DISTRIBUIR is 203 + 5 - 10 - 150 =
    // 48.00; A_DISTRIBUIR_ is the same without rounding. A material entered in several items of
    // the note gives one row per item, lowest sequence first.
    Q_Total_Custo = C_EntryGrid::NovaQuery(this, "Q_Total_Custo", {
        QStringLiteral("SELECT /*PRG #6775*/ X.VALOR_DISTRIBUIDO, X.VALOR_TOTAL, X.VALOR_MERCADORIA,"),
        QStringLiteral("       NVL(ROUND(CASE WHEN X.PERC_DESCONTO = 0 THEN X.VALOR_TOTAL + NVL(X.VALOR_FRETE, 0)"),
        QStringLiteral("                      ELSE X.VALOR_TOTAL + NVL(X.VALOR_FRETE, 0) - X.DESCONTO_NOTA END, 2) - X.VALOR_DISTRIBUIDO, 0) A_DISTRIBUIR,"),
        QStringLiteral("       NVL(CASE WHEN X.PERC_DESCONTO = 0 THEN X.VALOR_TOTAL + NVL(X.VALOR_FRETE, 0)"),
        QStringLiteral("                ELSE X.VALOR_TOTAL + NVL(X.VALOR_FRETE, 0) - X.DESCONTO_NOTA END - X.VALOR_DISTRIBUIDO, 0) A_DISTRIBUIR_,"),
        QStringLiteral("       X.DESCONTO_NOTA VLR_AUX"),
        QStringLiteral("  FROM (SELECT NVL((SELECT SUM(OC.VALOR) FROM KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA OC"),
        QStringLiteral("                    WHERE OC.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA AND OC.CODIGO_MATERIAL = I.CODIGO_MATERIAL), 0) VALOR_DISTRIBUIDO,"),
        QStringLiteral("               I.VALOR_TOTAL + NVL(I.DESPESAS_ACESSORIAS, 0) VALOR_TOTAL, I.VALOR_FRETE, I.VALOR_MERCADORIA,"),
        QStringLiteral("               CASE WHEN NVL(N.TOTAL_PRODUTOS + N.VALOR_SERVICO, 0) = 0 OR NVL(N.DESCONTOS, 0) = 0 THEN 0"),
        QStringLiteral("                    ELSE N.DESCONTOS * 100 / (N.TOTAL_PRODUTOS + N.VALOR_SERVICO) END PERC_DESCONTO,"),
        QStringLiteral("               CASE WHEN NVL((SELECT SUM(I2.VALOR_DESCONTO_ITEM) FROM KALVO_MAT.ITEM_ENTRADA I2"),
        QStringLiteral("                               WHERE I2.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("                                 AND I2.SEQUENCIAL_ITEM_ENTRADA <> I.SEQUENCIAL_ITEM_ENTRADA), 0) + NVL(:valor_desconto, 0) > 0"),
        QStringLiteral("                      OR NVL(N.TOTAL_PRODUTOS + N.VALOR_SERVICO, 0) = 0 THEN 0"),
        QStringLiteral("                    ELSE ROUND(NVL(N.DESCONTOS, 0) * (I.VALOR_MERCADORIA * 100 / (N.TOTAL_PRODUTOS + N.VALOR_SERVICO)) / 100, 2)"),
        QStringLiteral("               END DESCONTO_NOTA"),
        QStringLiteral("          FROM KALVO_MAT.ITEM_ENTRADA I"),
        QStringLiteral("         INNER JOIN KALVO_MAT.NOTA_ENTRADA N ON N.SEQUENCIAL_NOTA_ENTRADA = I.SEQUENCIAL_NOTA_ENTRADA"),
        QStringLiteral("         WHERE I.SEQUENCIAL_NOTA_ENTRADA = :nota_entrada AND I.CODIGO_MATERIAL = :material"),
        QStringLiteral("         ORDER BY I.SEQUENCIAL_ITEM_ENTRADA) X")});
    DS_Total_Custo = C_EntryGrid::NovaFonte(this, "DS_Total_Custo", Q_Total_Custo);
    // Q_Objeto_Custo_EmpenhoAfterOpen uses b_modify_obj_custo_empenho, which is created further
    // down, so neither query may be opened before this method has finished.
    Q_Objeto_Custo_Empenho->afterOpen = [this](plat::db::DataSet&) { Q_Objeto_Custo_EmpenhoAfterOpen(); };
    Q_Objeto_Custo_Empenho->beforePost = [this](plat::db::DataSet&) { Q_Objeto_Custo_EmpenhoBeforePost(); };
    Q_Total_Custo->afterOpen = [this](plat::db::DataSet&) { Q_Total_CustoAfterOpen(); };

    auto* vd = new QVBoxLayout(TabSheet2);
    DBGrid1 = new grid::DataGrid(TabSheet2);
    DBGrid1->setObjectName(QStringLiteral("DBGrid1"));
    // The grid shows the shares and edits none of them in place; a change goes through the
    // cost-object dialog.
    DBGrid1->setReadOnly(true);
    DBGrid1->allowInsert = false;
    DBGrid1->allowDelete = false;
    DBGrid1->setDataSource(DS_Objeto_Custo_Empenho);
    DBGrid1->addColumn(QStringLiteral("CODIGO_OBJETO_CUSTO"), QStringLiteral("Objeto Custo"), 90);
    DBGrid1->addColumn(QStringLiteral("DESCRICAO_OBJETO_CUSTO"), QString::fromUtf8("Descrição"), 200);
    DBGrid1->addColumn(QStringLiteral("CODIGO_EMPENHO"), QStringLiteral("Empenho"), 120);
    DBGrid1->addColumn(QStringLiteral("DESCRICAO_EMPENHO"), QString::fromUtf8("Descrição"), 200);
    DBGrid1->addColumn(QStringLiteral("CODIGO_BEM"), QStringLiteral("Bem"), 80);
    DBGrid1->addColumn(QStringLiteral("VALOR"), QStringLiteral("Valor"), 90);
    auto* b = new ToolButton(QStringLiteral("Modifica"), TabSheet2);
    b->setObjectName(QStringLiteral("b_modify_obj_custo_empenho"));
    // Without focus of its own the button leaves the focus where it was when it is clicked.
    b->setFocusPolicy(Qt::NoFocus);
    b_modify_obj_custo_empenho = b;
    vd->addWidget(b_modify_obj_custo_empenho, 0, Qt::AlignLeft);
    vd->addWidget(DBGrid1, 1);
    // The grid's menu: Modifica opens the row; Adiciona and Exclui do nothing here.
    AnexaMenuGrade(DBGrid1);
    // The menu entry and the double click press the button instead of calling the handler, which
    // keeps a single route into the dialog.
    Modifica1->onClick = [this](MenuItem&) { b_modify_obj_custo_empenho->click(); };
    DBGrid1->onDoubleClick = [this](grid::DataGrid&) { b_modify_obj_custo_empenho->click(); };
    events(b_modify_obj_custo_empenho).onClick = [this](QWidget*) { b_modify_obj_custo_empenhoClick(); };
    // A click on the direct-application box shows the page exactly when it is ticked.
    events(CheckBox1).onClick = [this](QWidget*) { PageControl1->setTabVisible(TabSheet2, CheckBox1->isChecked()); };
}

// Loads the shares and the totals for the editor's current item. Both queries are closed before
// their parameters change, since an open result would still belong to the former item. The totals
// are computed in the database, so they are a snapshot and must be reopened after shares are
// saved.
void TF_NotasEntradaDetalheItem::abreRateio()
{
    Q_Objeto_Custo_Empenho->close();
    Q_Objeto_Custo_Empenho->param(QStringLiteral("almoxarifado")).setValue(valor("CODIGO_ALMOXARIFADO"));
    Q_Objeto_Custo_Empenho->param(QStringLiteral("material")).setValue(valor("CODIGO_MATERIAL"));
    Q_Objeto_Custo_Empenho->param(QStringLiteral("sequencial_nota_entrada")).setValue(valor("SEQUENCIAL_NOTA_ENTRADA"));
    Q_Objeto_Custo_Empenho->open();
    Q_Total_Custo->close();
    // The item's own discount is passed in, because the query sums the stored discounts of the
    // other items and leaves this one out. A discount changed in the editor can thus switch
    // DESCONTO_NOTA to 0 before it is saved.
    Q_Total_Custo->param(QStringLiteral("valor_desconto")).setValue(valor("VALOR_DESCONTO_ITEM"));
    Q_Total_Custo->param(QStringLiteral("material")).setValue(valor("CODIGO_MATERIAL"));
    Q_Total_Custo->param(QStringLiteral("nota_entrada")).setValue(valor("SEQUENCIAL_NOTA_ENTRADA"));
    Q_Total_Custo->open();
}

// Display masks belong to the fields of the opened result, so they are set after each open; a
// column absent from the select is skipped. The masks change what is shown, not the stored values.
void TF_NotasEntradaDetalheItem::Q_Objeto_Custo_EmpenhoAfterOpen()
{
    struct Formato { const char* campo; const char* mascara; };
    for (const Formato& f : {Formato{"VALOR", ",0.00"}, Formato{"QUANTIDADE_COMBUSTIVEL", "##,###,##0.00"},
                             Formato{"KM_ATUAL", "##,###,##0"}})
        if (plat::db::Field* c = Q_Objeto_Custo_Empenho->findField(QString::fromLatin1(f.campo)))
            c->displayFormat = QString::fromLatin1(f.mascara);
    // Evaluated at open and not again here, which is why the click handler tests for an empty
    // dataset itself.
    b_modify_obj_custo_empenho->setEnabled(!Q_Objeto_Custo_Empenho->isEmpty());
}

// Masks the two totals that the cost-object dialog displays; the calculation keeps the full
// values.
void TF_NotasEntradaDetalheItem::Q_Total_CustoAfterOpen()
{
    for (const char* c : {"VALOR_DISTRIBUIDO", "A_DISTRIBUIR"})
        if (plat::db::Field* f = Q_Total_Custo->findField(QString::fromLatin1(c))) f->displayFormat = QStringLiteral(",0.00");
}

// Hands the current share to the shared dialog. It does nothing when the dialog has not been
// created, the query is closed or there is no row to change.
void TF_NotasEntradaDetalheItem::b_modify_obj_custo_empenhoClick()
{
    if (!F_NotasEntradaDetalheItemObjetoCustoDetalhe || !Q_Objeto_Custo_Empenho->active() || Q_Objeto_Custo_Empenho->isEmpty())
        return;
    F_NotasEntradaDetalheItemObjetoCustoDetalhe->AlteraRegistro(*Q_Objeto_Custo_Empenho);
}

// Completes and checks a share before it is posted. A new id is drawn from the sequence when the
// present one is null or 0, so a changed row keeps its own. The account checks follow, and a
// refusal shows its message and aborts, so the post does not go on. Last, the typed asset code is
// turned into ID_BEM, the column that the update writes.
void TF_NotasEntradaDetalheItem::Q_Objeto_Custo_EmpenhoBeforePost()
{
    plat::db::DataSet& ds = *Q_Objeto_Custo_Empenho;
    auto f = [&ds](const char* nome) -> plat::db::Field& { return ds.field(QString::fromLatin1(nome)); };
    // 1.
    if (numero(f("ID_OBJETO_CUSTO_ITEM_ENTRADA").value()) == 0)
        f("ID_OBJETO_CUSTO_ITEM_ENTRADA").setValue(Variant(U_KALVO::ProximoSequencial(QStringLiteral("kalvo_mat.sq_objeto_custo_item_entrada"))));
    // 2.
    if (f("CODIGO_MATERIAL").value().isEmptyOrNull()) f("CODIGO_MATERIAL").setValue(valor("CODIGO_MATERIAL"));
    // For these two numeric keys 0 counts as missing, just like null; the material code above is
    // tested for emptiness instead. Values already on the row are kept.
    if (numero(f("CODIGO_ALMOXARIFADO").value()) == 0) f("CODIGO_ALMOXARIFADO").setValue(valor("CODIGO_ALMOXARIFADO"));
    if (numero(f("SEQUENCIAL_NOTA_ENTRADA").value()) == 0) f("SEQUENCIAL_NOTA_ENTRADA").setValue(valor("SEQUENCIAL_NOTA_ENTRADA"));
    // 3.
    auto* dlg = F_NotasEntradaDetalheItemObjetoCustoDetalhe;
    // With the unified chart the commitment's code is also the ledger account's code, so the
    // account decides which cost objects the share may have. The flag belongs to the dialog and is
    // read when it is shown; until then it is 0 and this block is skipped.
    if (dlg && dlg->plano_contas_unificado == 1) {
        // The call below positions the dialog's Q_ContaContabil on this account and may itself
        // fill or clear the row's cost object. The cost object must therefore be read from the
        // field after the call, as the steps below do.
        const Variant empenho = f("CODIGO_EMPENHO").value();
        // a.
        dlg->verifica_conta_contabil(empenho);
        plat::db::Query& conta = *dlg->Q_ContaContabil;
        // When no account is found, steps b and c are skipped. The test matters for c: campoDe
        // gives 0 without a row, which would read as an account without cost centre and clear the
        // cost object. Step d runs regardless and refuses a commitment that has no account.
        const bool temConta = conta.active() && !conta.isEmpty();
        const double objetos = temConta ? campoDe(&conta, "POSSUI_OBJETO_CUSTO") : 0.0;
        // b.
        if (objetos >= 1) {
            // An account that has cost objects accepts an active one linked to it. An empty cost
            // object is refused too, because a comparison with null matches no row.
            auto q = std::make_unique<Query>();
            q->sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ O.CODIGO_OBJETO_CUSTO FROM KALVO_GER.OBJETO_CUSTO O"),
                           QStringLiteral(" INNER JOIN KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO X ON X.CODIGO_OBJETO_CUSTO = O.CODIGO_OBJETO_CUSTO"),
                           QStringLiteral(" WHERE O.ATIVO = 1 AND O.CODIGO_OBJETO_CUSTO = :objeto AND X.CODIGO_CONTA_CONTABIL = :conta")});
            q->param(QStringLiteral("objeto")).setValue(f("CODIGO_OBJETO_CUSTO").value());
            q->param(QStringLiteral("conta")).setValue(conta.field(QStringLiteral("CODIGO_CONTA_CONTABIL")).value());
            q->open();
            if (q->isEmpty()) {
                messageDlg(QString::fromUtf8("Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "),
                           MsgType::Error, Btn::Ok);
                plat::abortSilently();
            }
        }
        // c.
        if (temConta && campoDe(&conta, "POSSUI_CENTRO_CUSTO") == 0 && !f("CODIGO_OBJETO_CUSTO").value().isEmptyOrNull())
            f("CODIGO_OBJETO_CUSTO").clear();
        // d.
        if (!f("CODIGO_EMPENHO").value().isEmptyOrNull()) {
            // The commitment must be active, of financial type 1, in a group of type D or I, and
            // match an account of the company that has no child accounts. One failed condition
            // empties the result and stops the post.
            auto q = std::make_unique<Query>();
            q->sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ E.CODIGO_EMPENHO FROM KALVO_GER.EMPENHO E"),
                           QStringLiteral(" INNER JOIN KALVO_GER.GRUPO_EMPENHO G ON G.CODIGO_GRUPO_EMPENHO = E.CODIGO_GRUPO_EMPENHO"),
                           QStringLiteral(" INNER JOIN KALVO_FIS.CONTA_CONTABIL C ON C.CONTA = E.CODIGO_EMPENHO"),
                           QStringLiteral(" WHERE E.CODIGO_EMPENHO = :empenho AND E.ATIVO = 1 AND E.TIPO_EMPENHO_FINANCEIRO = 1"),
                           QStringLiteral("   AND G.TIPO IN ('D', 'I')"),
                           QStringLiteral("   AND ") + U_KALVO::ContaDaEmpresa(QStringLiteral("C"), QStringLiteral(":empresa")),
                           QStringLiteral("   AND KALVO_FIS.PKG_CONTA_CONTABIL.POSSUI_FILHOS(C.CODIGO_CONTA_CONTABIL) = 0")});
            // Trimmed because blanks around the code could keep it from matching.
            q->param(QStringLiteral("empenho")).setValue(Variant(f("CODIGO_EMPENHO").value().toString().trimmed()));
            // The name :empresa is also handed as text to ContaDaEmpresa above, so the two must
            // stay the same.
            q->param(QStringLiteral("empresa")).setValue(U_KALVO::EmpresaNotaEntrada());
            q->open();
            if (q->isEmpty()) {
                messageDlg(QString::fromUtf8("Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário configurá-la no "
                                             "cadastro de Plano de Contas! "),
                           MsgType::Error, Btn::Ok);
                plat::abortSilently();
            }
        }
    }
    // 4.
    if (!f("CODIGO_BEM").value().isEmptyOrNull())
        f("ID_BEM").setValue(U_KALVO::BuscaCampo(QStringLiteral("kalvo_fis.bem"), QStringLiteral("id_bem"), QStringLiteral("codigo_bem"), {},
                                                 f("CODIGO_BEM").value()));
}

// The closing check applies when the invoice category demands the apportionment or the
// direct-application box is ticked; otherwise the item passes without one. False means the item
// must not be closed yet.
bool TF_NotasEntradaDetalheItem::rateioNoFechamento()
{
    if (numero(daCategoria("objeto_custo_item_nota_entrada")) == 1 || CheckBox1->isChecked()) return Verifica_Rateio();
    return true;
}

// Compares the item's net value with the sum of its saved shares. An item without merchandise
// value passes at once; a difference shows both amounts and returns false.
bool TF_NotasEntradaDetalheItem::Verifica_Rateio()
{
    // 1.
    if (num("VALOR_MERCADORIA") == 0) return true;
    // 2.
    Valor_Total();
    // 3.
    const double descontos = numero(daNota("DESCONTOS"));
    const double produtos = numero(daNota("TOTAL_PRODUTOS")) + numero(daNota("VALOR_SERVICO"));
    double esperado = num("VALOR_TOTAL");
    // The discount is deducted when the invoice has one and there is a base to spread it over. For
    // a total of 200, a discount part of 10, freight 5 and expenses 3, esperado becomes 200 - 10 +
    // 8 = 198.
    if (descontos > 0 && produtos > 0) esperado -= num("DESCONTO_NOTA");
    esperado += num("VALOR_FRETE") + num("DESPESAS_ACESSORIAS");
    // A VALOR_TOTAL of 0 leaves this text empty, and no formatted sum equals an empty text, so
    // such an item does not pass the comparison.
    const QString textoEsperado = num("VALOR_TOTAL") != 0 ? plat::formatFloat(kFormatoRateio, esperado) : QString();
    // 4.
    double rateado = 0;
    // The sum is read from the table, not from the rows in the grid, so shares still held as
    // cached updates do not count. With no rows rateado stays 0 and is compared as 0.00.
    if (Q_Objeto_Custo_Empenho->active() && !Q_Objeto_Custo_Empenho->isEmpty()) {
        auto q = std::make_unique<Query>();
        q->sql.assign({QStringLiteral("SELECT /*PRG# 6775*/ NVL(SUM(VALOR), 0) VALOR FROM KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA"),
                       QStringLiteral(" WHERE SEQUENCIAL_NOTA_ENTRADA = :nota AND CODIGO_MATERIAL = :material AND CODIGO_ALMOXARIFADO = :almoxarifado")});
        q->param(QStringLiteral("nota")).setValue(Q_Objeto_Custo_Empenho->field(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).value());
        q->param(QStringLiteral("material")).setValue(Q_Objeto_Custo_Empenho->field(QStringLiteral("CODIGO_MATERIAL")).value());
        q->param(QStringLiteral("almoxarifado")).setValue(Q_Objeto_Custo_Empenho->field(QStringLiteral("CODIGO_ALMOXARIFADO")).value());
        q->open();
        rateado = q->isEmpty() ? 0.0 : numero(q->field(0).value());
    }
    // Comparing formatted texts hides binary rounding: 0.1 + 0.2 and 0.3 differ as doubles, but
    // both read 0.30.
    const QString textoRateado = plat::formatFloat(kFormatoRateio, rateado);
    // 5. To the cent: the two texts.
    if (textoRateado == textoEsperado) return true;
    messageDlg(QStringLiteral("O total do rateio custo ( ") + textoRateado + QString::fromUtf8(" ) não confere com o ") + u'\n' +
                   QStringLiteral("valor da nota ( ") + textoEsperado + QStringLiteral(" ) !"),
               MsgType::Error, Btn::Ok);
    // Puts the item back into edit mode so that the user can correct it; a table already being
    // edited is left alone.
    if (MainTable && !editando()) MainTable->edit();
    return false;
}

} // namespace U_NotasEntradaDetalheItem
