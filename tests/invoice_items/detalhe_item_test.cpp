// The material item editor opened from the invoice detail on the packaging purchase 88431
// (invoice 2, item 3: 4200 boxes at 3.92 with ICMS, PIS and COFINS credited, a price complement
// of 840.00 on invoice 36): what the
// opening locks, the country layout, the purchase-to-stock conversion, the unit cost over the
// complement chain and the clear messages on bad quantities; and the cost and rounding routines.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <functional>
#include <map>
#include <optional>
#include <QDateEdit>
#include "ItemEditorTest.h"
#include "tests/support/LibraryTestSupport.h"
#include "invoice_items/U_CustoItemNota.h"
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "tests/invoices/ListaNotas.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Handlers.h"

namespace erpdb { void registerRoutines(); }

namespace {

// The stock cost of the boxes on 88431 and of the complement: goods less the credited ICMS (12 %),
// PIS and COFINS as the NF-e states them.
constexpr double kCustoItem = 16464.0 - 1975.68 - 271.66 - 1251.26;
// The rates show in the figures: 840.00 x 12 % = 100.80, x 1.65 % = 13.86 and x 7.6 % = 63.84,
// which leaves a cost of 661.50. Added to the item's 12965.40 this makes 13626.90, or 3.2445 for
// each of the 4200 boxes.
constexpr double kCustoComplemento = 840.0 - 100.8 - 13.86 - 63.84;

using plat::Variant;
using plat::ui::Form;
using plat::ui::MsgType;
using U_NotasEntrada::TF_NotasEntrada;
using U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe;
using U_NotasEntradaDetalheItem::TF_NotasEntradaDetalheItem;

// Every editor test here follows one pattern: change the database if the case needs it, open item
// 3, act on the editor in the callback, leave it, then check that no error text was collected.
class DetalheItemTest : public invoiceitemstest::ItemEditorTest {
protected:
    // The handler is installed before a test body opens anything, so errors raised while the list,
    // the detail or the editor opens are collected as well.
    DetalheItemTest() { colheErros(); }

    // Opens item 3 of invoice 2 in its editor and runs acao while the editor is shown.
    void abreItem(const std::function<void(TF_NotasEntradaDetalheItem&, TF_NotasEntradaDetalhe&)>& acao)
    {
        // This one-argument version hides the base class's three-argument one, so the call has to
        // be qualified. It returns after the editor and the detail have been left, so locals
        // captured by reference stay valid in acao.
        ItemEditorTest::abreItem(2, 3, acao);
    }
    // Reads the stored row and not the editor's MainTable, so a test can tell a saved value from
    // one that is merely pending in the editor.
    double naBase(const char* sql) { return host->scalar(sql).asReal(); }
};

TEST_F(DetalheItemTest, OpensOnTheItemWithMaterialAndQuantitiesReadOnly)
{
    abreItem([&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        EXPECT_EQ(f.windowTitle(), QStringLiteral("Detalhes Item Entrada - Suprimentos"));
        // The opening itself puts the row in edit. That is why the tests that do not save call
        // cancel before they leave.
        EXPECT_EQ(f.MainTable->state(), plat::db::DataSetState::Edit);
        EXPECT_EQ(f.MainTable->field("SEQUENCIAL_ITEM_ENTRADA").asInteger(), 3);
        EXPECT_FALSE(f.B_Novo->isVisible());
        EXPECT_EQ(f.PageControl1->activePage(), f.TabSheet1);
        // Material group, top panel and quantities panel.
        for (plat::ui::DbEdit* e : {f.DBEdit1, f.DBEdit11, f.DBEdit13, f.DBEdit2, f.DBEdit3, f.DBEdit14})
            EXPECT_TRUE(e->isReadOnly()) << e->objectName().toStdString();
        // The element type is spelled out because the list mixes widget classes, from which no
        // common type could be deduced.
        for (QWidget* w : std::initializer_list<QWidget*>{f.b_fornecedor, f.b_almoxarifado, f.CheckBox1, f.DBLookupComboBox1,
                                                          f.DBLookupComboBox2, f.DBEdit10})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        // What stays for the reviewer: stock discount and surcharge, credit flags, CFOP and NCM.
        for (plat::ui::DbEdit* e : {f.DBEdit6, f.DBEdit7, f.DBEdit8, f.DBEdit9, f.DBEdit22, f.DBEdit24})
            EXPECT_TRUE(e->isEnabled() && !e->isReadOnly()) << e->objectName().toStdString();
        EXPECT_TRUE(f.cbIcms->isEnabled());
        // The units of the material and the default use.
        EXPECT_EQ(f.Q_Unidade->recordCount(), 2);
        EXPECT_EQ(f.MainTable->field("UTILIZACAO").asString(), "C");
        // Brazil: ICMS tab active, IVA hidden, the whole stock group.
        EXPECT_EQ(f.PageControl2->activePage(), f.TabSheet3);
        EXPECT_FALSE(f.PageControl2->tabVisible(f.TabIVA));
        EXPECT_EQ(f.GroupBox2->height(), 166);
        EXPECT_FALSE(f.PageControl1->tabVisible(f.TabSheet2));
        EXPECT_FALSE(f.PageControl1->tabVisible(f.TabLoteValidade));
        // The opening brought the unit cost and the highlighted ICMS up to date.
        f.MainTable->cancel();
        // With the pending edit cancelled first, leaving does not carry the test's changes along.
        // The order matters in the tests below that put odd values in the row.
        f.B_Sair->click();
    });
    // Checked after the editor has closed, so errors raised while leaving count too. The joined
    // texts appear in the failure message.
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

TEST_F(DetalheItemTest, Country5860ShowsOnlyTheIvaLayout)
{
    // Written before the editor opens, because the layout is checked as the opening left it.
    host->execute("UPDATE KALVO.CONFIG_KALVO SET CODIGO_PAIS_EMPRESA = 5860");
    abreItem([&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        EXPECT_TRUE(f.PageControl2->tabVisible(f.TabIVA));
        EXPECT_EQ(f.PageControl2->activePage(), f.TabIVA);
        for (plat::ui::TabSheet* t : {f.TabSheet3, f.TabSheet4, f.TabSheet5, f.TabSheet6, f.TabSheet7})
            EXPECT_FALSE(f.PageControl2->tabVisible(t)) << t->objectName().toStdString();
        // isHidden is true for a widget that was itself hidden, whereas isVisible would also be
        // false just because its tab is not showing. The check therefore proves that each control
        // was hidden on its own.
        for (QWidget* w : std::initializer_list<QWidget*>{f.cbIcms, f.cbIpi, f.cbPis, f.cbCofins, f.CBICMSST, f.DBEdit6,
                                                          f.DBEdit7, f.DBEdit8, f.DBEdit9, f.Label6})
            EXPECT_TRUE(w->isHidden()) << w->objectName().toStdString();
        // The group shrinks from the 166 of the Brazilian layout, and the label and edit checked
        // next have their own positions in this layout.
        EXPECT_EQ(f.GroupBox2->height(), 45);
        EXPECT_EQ(f.Label10->y(), 19);
        EXPECT_EQ(f.DBEdit10->y(), 15);
        f.MainTable->cancel();
        f.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// One conversion case: the item's unit, the purchase quantity entered and the stock quantity that
// must result.
struct Conversao {
    const char* unidade;
    double compra;
    double estoque;
};

// WithParamInterface adds the parameter without a second ::testing::Test base, which TestWithParam
// would bring in beside the one the fixture already has.
class ConversaoTest : public DetalheItemTest, public ::testing::WithParamInterface<Conversao> {};

TEST_P(ConversaoTest, PurchaseQuantityConvertsWithTheUnitFactorAndIsSaved)
{
    const Conversao c = GetParam();
    // The unit is changed in the table before the opening, so the editor loads the item with it.
    host->execute(("UPDATE KALVO_MAT.ITEM_ENTRADA SET CODIGO_UNIDADE_MEDIDA = '" + std::string(c.unidade) +
                   "' WHERE SEQUENCIAL_ITEM_ENTRADA = 3").c_str());
    abreItem([&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        define(f, "QUANTIDADE_CONVERSAO", Variant(c.compra));
        // The quantity is set on the dataset and not typed, so no focus event runs and the handler
        // is called by hand. Afterwards both the stock quantity and the goods value must match the
        // new purchase quantity.
        f.DBEdit2Enter();
        EXPECT_DOUBLE_EQ(campo(f, "QUANTIDADE_UND"), c.estoque);
        // The goods value follows the purchase quantity and not the stock quantity: 170 x 3.92 =
        // 666.40, although 170 FD are 4250 in stock.
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_MERCADORIA"), std::round(c.compra * 3.92 * 100) / 100);
        // No cancel here: the row has to be posted for the database check after the editor has
        // closed.
        f.B_Grava->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
    EXPECT_DOUBLE_EQ(naBase("SELECT QUANTIDADE_UND FROM KALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 3"), c.estoque);
}

// One FD holds 25 stock units: 170 x 25 = 4250 and 2.5 x 25 = 62.5. The last case also shows that
// the unit's letter case does not matter and that fractions of a pack convert.
INSTANTIATE_TEST_SUITE_P(Unidades, ConversaoTest,
                         ::testing::Values(Conversao{"FD", 170, 4250}, Conversao{"UN", 4300, 4300}, Conversao{"fd", 2.5, 62.5}));

TEST_F(DetalheItemTest, UnitCostFollowsTheComplementChain)
{
    abreItem([&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        // The price complement adds its cost to the item's; the quantity stays 4200.
        f.Valor_Unitario();
        // The costs of all invoices in the chain are summed and then divided by this item's own
        // stock quantity: 13626.90 / 4200 = 3.2445.
        EXPECT_NEAR(campo(f, "VALOR_UNITARIO"), (kCustoItem + kCustoComplemento) / 4200.0, 1e-9);
        // A stock discount of 2 % on the own invoice: less cost, and less ICMS credited on it.
        define(f, "PERCENTUAL_DESCONTO", Variant(2.0));
        f.Valor_Unitario();
        // 2 % of 16464 is 329.28, and 12 % of that, 39.5136, is no longer credited, so the cost
        // falls by 289.7664 to 13337.1336, or 3.175508 a unit. The discount leaves the
        // complement's 661.50 untouched.
        EXPECT_NEAR(campo(f, "VALOR_UNITARIO"), (kCustoItem - 329.28 + 0.12 * 329.28 + kCustoComplemento) / 4200.0, 1e-9);
        f.MainTable->cancel();
        f.B_Sair->click();
    });
    // Without the chain the item's own cost is left.
    host->execute("UPDATE KALVO_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = NULL WHERE SEQUENCIAL_NOTA_ENTRADA = 36");
    // The editor is opened again after the link was cut, so the cost starts from the stored row
    // without the discount tried above.
    abreItem([&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        f.Valor_Unitario();
        // 12965.40 / 4200 = 3.087 a unit.
        EXPECT_NEAR(campo(f, "VALOR_UNITARIO"), kCustoItem / 4200.0, 1e-9);
        f.MainTable->cancel();
        f.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

TEST_F(DetalheItemTest, CyclicComplementChainEndsWithAClearMessage)
{
    abreItem([&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        // 88431 now also complements its own complement 88502.
        host->execute("UPDATE KALVO_MAT.NOTA_ENTRADA SET NOTA_COMPLEMENTO = 88502, SERIE_COMPLEMENTO = '1' WHERE SEQUENCIAL_NOTA_ENTRADA = 2");
        // The loop is created once the editor is open, so the warning expected here belongs to the
        // explicit call that follows and not to the calculation done at opening. The expectation
        // has to be in place before that call.
        dialogs->expect(MsgType::Warning, QString::fromUtf8("A cadeia de notas complementares volta à nota de sequencial"));
        // The warning does not stop the calculation: the unit cost is still stored, with the same
        // 3.2445 as for the chain without a loop.
        f.Valor_Unitario();
        // Each invoice of the loop counted once.
        EXPECT_NEAR(campo(f, "VALOR_UNITARIO"), (kCustoItem + kCustoComplemento) / 4200.0, 1e-9);
        f.MainTable->cancel();
        f.B_Sair->click();
    });
    // The loop is reported by a dialog and not by an exception, so the collected error list stays
    // empty.
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

TEST_F(DetalheItemTest, BadQuantitiesGiveClearMessages)
{
    abreItem([&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        // No purchase quantity: the unit price cannot be derived and stays empty.
        define(f, "VALOR_UNITARIO_ITEM", Variant(0.0));
        // With a quantity of 0 there is nothing to divide by. An unguarded division would leave
        // something other than 0 in the price and fail the check below.
        define(f, "QUANTIDADE_CONVERSAO", Variant(0.0));
        dialogs->expect(MsgType::Warning, QString::fromUtf8("Informe a Quantidade Compra"));
        f.Valor_Unitario_Item();
        EXPECT_EQ(campo(f, "VALOR_UNITARIO_ITEM"), 0.0);
        // No stock quantity for a material that is not a service.
        define(f, "QUANTIDADE_UND", Variant(0.0));
        dialogs->expect(MsgType::Error, QStringLiteral("Quantidade de estoque deve ser maior que ZERO !"));
        // The dialog has already told the user the reason, so SilentAbort just stops the exit. It
        // is caught here and does not reach the handler that fills textosErro.
        EXPECT_THROW(f.DBEdit2Exit(), plat::SilentAbort);
        // A service material may have none.
        host->execute("UPDATE KALVO_MAT.MATERIAL SET TIPO_MATERIAL = 'S' WHERE CODIGO_MATERIAL = 8001");
        // The stock quantity is still 0 and nothing but the material's type has changed, in the
        // database, so the handler has to look at the type again at each exit.
        EXPECT_NO_THROW(f.DBEdit2Exit());
        // A supplier code the supplier does not have.
        f.Edit1->setText(QStringLiteral("XYZ-1"));
        dialogs->expect(MsgType::Error, QString::fromUtf8("Código Material Fornecedor não Cadastrado !"));
        // Unlike the quantity check, an unknown supplier code shows its error without throwing,
        // and the item keeps its material and unit.
        f.Edit1Exit();
        EXPECT_EQ(f.MainTable->field("CODIGO_MATERIAL").asInteger(), 8001);
        EXPECT_EQ(f.MainTable->field("UNIDADE_ENTRADA").asString(), "UN");
        f.MainTable->cancel();
        f.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

TEST_F(DetalheItemTest, BatchControlledItemShowsItsBatchesAndCannotCloseOnAMismatch)
{
    // Flag and batch are in place before the opening, because the tab's visibility is decided by
    // then. The batch starts at the item's own 4200, so the mismatch comes from the later update
    // alone.
    host->execute("UPDATE KALVO_MAT.MATERIAL SET UTILIZA_LOTE_VALIDADE = 'S' WHERE CODIGO_MATERIAL = 8001");
    host->execute("INSERT INTO KALVO_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, QUANTIDADE, NUMERO_LOTE_FABRICA) "
                  "VALUES (1, 3, 4200, 'L-0931')");
    abreItem([&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        EXPECT_TRUE(f.PageControl1->tabVisible(f.TabLoteValidade));
        EXPECT_EQ(f.Q_LoteValidade->recordCount(), 1);
        // Someone else takes 200 boxes off the batch: the editor stays open, the row in edit.
        host->execute("UPDATE KALVO_MAT.LOTE_VALIDADE SET QUANTIDADE = 4000 WHERE ID_LOTE_VALIDADE = 1");
        // 4000 in the batch against 4200 on the item: the comparison made on leaving must use the
        // batch quantity now stored, not the one loaded at opening.
        dialogs->expect(MsgType::Error, QStringLiteral("Quantidade da Nota divergente da Quantidade do Lote!"));
        f.B_Sair->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.MainTable->state(), plat::db::DataSetState::Edit);
        // The quantities must agree again before the second B_Sair. Otherwise the exit could be
        // refused once more and the modal editor would stay open, blocking the test.
        host->execute("UPDATE KALVO_MAT.LOTE_VALIDADE SET QUANTIDADE = 4200 WHERE ID_LOTE_VALIDADE = 1");
        f.MainTable->cancel();
        f.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// ---------------------------------------------------------------------------------------------
// The tax engine in the editor.

TEST_F(DetalheItemTest, GoodsValueChangeUnticksTheReleasesAndRecomputesEveryTax)
{
    abreItem([&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        // 16464 x 12 % = 1975.68, the starting point for the change to 17000.
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_ICMS_DESTACADO_NFE"), 1975.68);
        // A typed PIS value, released.
        f.chkLiberadoPIS->setChecked(true);
        EXPECT_EQ(f.MainTable->field("LIBERADO_VALOR_PIS_NFE").asInteger(), 1);
        // 300 differs from the 280.50 that the new goods value gives, so the check below can tell
        // a recomputed PIS from one that was kept.
        define(f, "VALOR_PIS_NFE", Variant(300.0));
        define(f, "VALOR_MERCADORIA", Variant(17000.0));
        // Leaving the goods value drops the releases first and then rebuilds bases and values. If
        // the PIS release survived, the typed 300 would stand.
        f.DBEdit14Exit();
        EXPECT_FALSE(f.chkLiberadoPIS->isChecked());
        EXPECT_EQ(f.MainTable->field("LIBERADO_VALOR_PIS_NFE").asInteger(), 0);
        EXPECT_DOUBLE_EQ(campo(f, "BASE_CALCULO_ICMS"), 17000);
        // From the new base: 17000 x 12 % = 2040, x 1.65 % = 280.50 for PIS and x 7.6 % = 1292 for
        // COFINS.
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_ICMS_NFE"), 2040);
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_ICMS_DESTACADO_NFE"), 2040);
        EXPECT_DOUBLE_EQ(campo(f, "BASE_CALCULO_IPI"), 17000);   // IPI "03" not taxed: VALOR_IPI (0) + goods
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_IPI_NFE"), 0);
        EXPECT_DOUBLE_EQ(campo(f, "BASE_CALCULO_PIS"), 17000);
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_PIS_NFE"), 280.5);
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_COFINS_NFE"), 1292);
        f.MainTable->cancel();
        f.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

TEST_F(DetalheItemTest, ReleaseBoxesUnlockTheirValueAndRecomputeWhenUnticked)
{
    abreItem([&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        ASSERT_TRUE(f.DBEdit5->isReadOnly());
        // Ticking by a click moves the focus to the value and recomputes nothing.
        plat::ui::click(f.chkLiberadoICMS);
        EXPECT_TRUE(f.chkLiberadoICMS->isChecked());
        EXPECT_FALSE(f.DBEdit5->isReadOnly());
        EXPECT_EQ(f.activeControl(), f.DBEdit5);
        // A value unlike the computed one, so that the recalculation after unticking can be seen.
        define(f, "VALOR_ICMS_NFE", Variant(1900.0));
        // Unticking by a click recomputes the value from base and rate.
        plat::ui::click(f.chkLiberadoICMS);
        EXPECT_FALSE(f.chkLiberadoICMS->isChecked());
        EXPECT_TRUE(f.DBEdit5->isReadOnly());
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_ICMS_NFE"), 1975.68);
        // The base release: unticking it unticks the value release and rebuilds base and values.
        plat::ui::click(f.chkLiberadoICMS);
        plat::ui::click(f.chkLiberadaBaseICMS);
        EXPECT_EQ(f.activeControl(), f.DBEdit4);
        // A base of 10000 would give an ICMS of 1200, so getting 1975.68 back proves that the base
        // was rebuilt before the value was computed from it.
        define(f, "BASE_CALCULO_ICMS", Variant(10000.0));
        // PIS is falsified as well, to show that unticking the ICMS base recomputes the other
        // taxes and not just ICMS.
        define(f, "VALOR_PIS_NFE", Variant(1.0));
        plat::ui::click(f.chkLiberadaBaseICMS);
        EXPECT_FALSE(f.chkLiberadoICMS->isChecked());
        EXPECT_DOUBLE_EQ(campo(f, "BASE_CALCULO_ICMS"), 16464);
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_ICMS_NFE"), 1975.68);
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_PIS_NFE"), 271.66);
        // Clicking COFINS stores the PIS box's state too.
        f.chkLiberadoPIS->setChecked(true);
        // Two flags are checked after one click: the handler writes both boxes to the row, so
        // ticking COFINS must not reset a PIS release.
        plat::ui::click(f.chkLiberadoCOFINS);
        EXPECT_TRUE(f.chkLiberadoPIS->isChecked());
        EXPECT_EQ(f.MainTable->field("LIBERADO_VALOR_PIS_NFE").asInteger(), 1);
        EXPECT_EQ(f.MainTable->field("LIBERADO_VALOR_COFINS_NFE").asInteger(), 1);
        // ISS: a release needs a positive base and rate.
        define(f, "BASE_CALCULO_ISS", Variant(100.0));
        define(f, "ALIQUOTA_ISS", Variant(0.0));
        // With a rate of 0 the box unticks itself before setChecked returns, and the value edit
        // stays locked. Base 100 with rate 5 is accepted just below.
        f.chkLiberadoISS->setChecked(true);
        EXPECT_FALSE(f.chkLiberadoISS->isChecked());
        EXPECT_TRUE(f.DBEdit60->isReadOnly());
        define(f, "ALIQUOTA_ISS", Variant(5.0));
        f.chkLiberadoISS->setChecked(true);
        EXPECT_TRUE(f.chkLiberadoISS->isChecked());
        EXPECT_FALSE(f.DBEdit60->isReadOnly());
        // Empty situations refuse their releases silently.
        define(f, "SITUACAO_TRIBUTARIA_IPI", Variant::null());
        // The box is enabled by hand so that the refusal comes from the empty situation and not
        // from a locked box.
        f.chkLiberadoIPI->setEnabled(true);
        f.chkLiberadoIPI->setChecked(true);
        EXPECT_FALSE(f.chkLiberadoIPI->isChecked());
        EXPECT_TRUE(f.DBEdit48->isReadOnly());
        define(f, "CODIGO_SITUACAO_TRIBUTARIA", Variant::null());
        f.chkLiberadaValorDesoneracao->setChecked(true);
        EXPECT_FALSE(f.chkLiberadaValorDesoneracao->isChecked());
        EXPECT_TRUE(f.DBEdit26->isReadOnly());
        f.MainTable->cancel();
        f.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

TEST_F(DetalheItemTest, ReleasedValueIsSavedAndRestoredOnOpening)
{
    abreItem([&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        plat::ui::click(f.chkLiberadoICMS);
        // Saving must keep the 1900 typed under the release and not replace it with the computed
        // 1975.68.
        define(f, "VALOR_ICMS_NFE", Variant(1900.0));
        f.B_Grava->click();
    });
    EXPECT_DOUBLE_EQ(naBase("SELECT VALOR_ICMS_NFE FROM KALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 3"), 1900);
    // Opening brings calculated values up to date, so this second opening has to restore the
    // release from the row and leave the 1900 alone.
    abreItem([&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        EXPECT_TRUE(f.chkLiberadoICMS->isChecked());
        EXPECT_FALSE(f.DBEdit5->isReadOnly());
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_ICMS_NFE"), 1900);
        f.MainTable->cancel();
        f.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// One change of ICMS situation: the code stored before the opening, the code entered in the editor
// and the message expected if the change is refused.
struct TrocaSituacao {
    const char* de;
    const char* para;
    const char* recusa;   // nullptr: allowed
};

class TrocaSituacaoTest : public DetalheItemTest, public ::testing::WithParamInterface<TrocaSituacao> {};

TEST_P(TrocaSituacaoTest, IcmsSituationChange)
{
    const TrocaSituacao t = GetParam();
    // Highlighted ICMS and QBCMONORETEN start from non-zero values, so the zeros checked later are
    // the handler's work.
    host->execute(("UPDATE KALVO_MAT.ITEM_ENTRADA SET CODIGO_SITUACAO_TRIBUTARIA = '" + std::string(t.de) +
                   "', VALOR_ICMS_DESTACADO_NFE = 10, QBCMONORETEN = 5 WHERE SEQUENCIAL_ITEM_ENTRADA = 3").c_str());
    abreItem([&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        define(f, "CODIGO_SITUACAO_TRIBUTARIA", Variant(QString::fromLatin1(t.para)));
        // The field and the edit's text both get the new code, so the handler finds it whichever
        // of the two it reads.
        f.DBEdit23->setText(QString::fromLatin1(t.para));
        if (t.recusa) {
            dialogs->expect(MsgType::Information, QString::fromUtf8(t.recusa));
            // A refusal shows its message and then aborts the exit. An allowed change returns
            // normally and sets the highlighted ICMS to 0.
            EXPECT_THROW(f.DBEdit23Exit(), plat::SilentAbort);
        } else {
            f.DBEdit23Exit();
            EXPECT_DOUBLE_EQ(campo(f, "VALOR_ICMS_DESTACADO_NFE"), 0);
        }
        // Of the cases below, 020 to 040 alone gets here: 002 to 040 has the same target but is
        // refused.
        if (!t.recusa && std::string(t.para) == "040") {
            // Not taxed: rate and value 0, the base rebuilt, the single-phase values cleared.
            EXPECT_DOUBLE_EQ(campo(f, "ICMS"), 0);
            EXPECT_DOUBLE_EQ(campo(f, "VALOR_ICMS_NFE"), 0);
            EXPECT_DOUBLE_EQ(campo(f, "BASE_CALCULO_ICMS"), 16464);
            EXPECT_DOUBLE_EQ(campo(f, "QBCMONORETEN"), 0);
            EXPECT_EQ(f.MainTable->field("MOTREDADREM").asInteger(), 9);
            EXPECT_FALSE(f.DBEdit20->isEnabled());
        }
        f.MainTable->cancel();
        f.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// Shared by both directions of the change between 002 and 015.
constexpr const char* kValorTotal = "Não é permitido alterar a situação Tributária do item quando ela reflete no Valor Total da Nota!.";
// The outcome depends on the pair and not on the new code alone: 040 is allowed from 020 but
// refused from 002, and from 002 the change to 053 passes while 015 does not.
INSTANTIATE_TEST_SUITE_P(Trocas, TrocaSituacaoTest, ::testing::Values(
    TrocaSituacao{"020", "040", nullptr}, TrocaSituacao{"002", "015", kValorTotal}, TrocaSituacao{"015", "002", kValorTotal},
    TrocaSituacao{"002", "053", nullptr},
    TrocaSituacao{"002", "040", "Não é possível gravar! A Situação Tributária de ICMS deste item é de Tributação Monofásica"}));

TEST_F(DetalheItemTest, ReliefByBillingMethodWithTheCategoryAdjustmentCode)
{
    // The billing method, the company's flag and the item's situation are all set before the
    // opening, so the editor starts with them.
    host->execute("UPDATE KALVO.CONFIG_KALVO SET CALCULO_FATURAMENTO = 'METODO_E'");
    host->execute("UPDATE KALVO_FIS.EMPRESA SET EXIGE_BENEFICIO_FISCAL_ICMS = 1 WHERE CODIGO_EMPRESA = 1");
    host->execute("UPDATE KALVO_MAT.ITEM_ENTRADA SET CODIGO_SITUACAO_TRIBUTARIA = '040', POSSUI_RESOLUCAO_ICMS_SEFAZ = 1 "
                  "WHERE SEQUENCIAL_ITEM_ENTRADA = 3");
    abreItem([&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        // A full relief rate has no value by this formula: a clear message, nothing stored.
        define(f, "ALIQUOTA_DESONERACAO", Variant(100.0));
        // The formula divides by 1 less the rate. At 100 % the divisor is 0, so there is no amount
        // to store.
        dialogs->expect(MsgType::Warning, QString::fromUtf8("Não é possível calcular o valor da desoneração"));
        f.DBEdit25Exit();
        // Null and 0 both count as nothing stored.
        EXPECT_TRUE(f.MainTable->field("VALOR_DESONERACAO").isNull() || campo(f, "VALOR_DESONERACAO") == 0);
        // 12 %: 16464 / 0.88 x 0.12, reason 9 and the category's code.
        define(f, "ALIQUOTA_DESONERACAO", Variant(12.0));
        f.DBEdit25Exit();
        // 16464 / 0.88 = 18709.0909, and 12 % of that is 2245.0909, rounded to 2245.09.
        EXPECT_DOUBLE_EQ(campo(f, "VALOR_DESONERACAO"), 2245.09);
        EXPECT_EQ(f.MainTable->field("MOTIVO_DESONERACAO_ICMS").asInteger(), 9);
        EXPECT_EQ(f.MainTable->field("COD_AJUSTE_ICMS_DESONERADO").asString(), "MS10000020");
        f.MainTable->cancel();
        f.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

TEST_F(DetalheItemTest, StValueEditFollowsTheFormatOfEachItem)
{
    abreItem([&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) {
        EXPECT_EQ(f.DbEdtValorSAproveitamentoICMSST->dataField(), "VALOR_ICMS_ST");
        define(f, "FORMATO_ICMS_ST_RETIDO", Variant(1));
        // Setting the format on the dataset is followed by an explicit call, which binds the same
        // edit to another field. The base edit is enabled along with it.
        f.verifica_situacao(U_MotorImposto::Chaves{});
        EXPECT_EQ(f.DbEdtValorSAproveitamentoICMSST->dataField(), "VALOR_ICMS_ST_RETIDO");
        EXPECT_TRUE(f.DbEdtBaseCalculoSAproveitamentoICMSST->isEnabled());
        define(f, "FORMATO_ICMS_ST_RETIDO", Variant::null());
        // Going back to an empty format must undo both changes. Otherwise an item without the
        // format would show and store its value in the retained field.
        f.verifica_situacao(U_MotorImposto::Chaves{});
        EXPECT_EQ(f.DbEdtValorSAproveitamentoICMSST->dataField(), "VALOR_ICMS_ST");
        EXPECT_FALSE(f.DbEdtBaseCalculoSAproveitamentoICMSST->isEnabled());
        f.MainTable->cancel();
        f.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// ---------------------------------------------------------------------------------------------
// The routines.

struct CasoCusto {
    // nome also becomes part of the test's name, so it has to stay unique among the cases.
    const char* nome;
    U_CustoItemNota::LinhaCusto linha;
    double custo;
};

class CustoItemNotaTest : public ::testing::TestWithParam<CasoCusto> {};

TEST_P(CustoItemNotaTest, CostOfOneItemRow)
{
    // The result is the cost of the whole row, not of one unit: the sample row has 10 units, yet
    // goods of 1000 cost 1000.
    EXPECT_NEAR(U_CustoItemNota::CustoItemNota(GetParam().linha), GetParam().custo, 1e-9) << GetParam().nome;
}

// Builds a row of 1000 in goods on an invoice with 2000 in products, a share of one half, and lets
// ajusta change just what the case is about.
U_CustoItemNota::LinhaCusto linha(std::function<void(U_CustoItemNota::LinhaCusto&)> ajusta)
{
    U_CustoItemNota::LinhaCusto l;
    l.valorMercadoria = 1000;
    l.quantidadeUnd = 10;
    l.totalProdutosNota = 2000;
    ajusta(l);
    return l;
}

// Worked through: (100 + 40 - 20) / 2 adds 60; 12 % on half of 1000 takes off 60; IPI of 50 is
// offset by a 5 % credit of 50; a 10 % discount and a surcharge of 30 give 930. Without a products
// total the share is left out instead of dividing by 0.
INSTANTIATE_TEST_SUITE_P(Casos, CustoItemNotaTest, ::testing::Values(
    CasoCusto{"goods only", linha([](auto&) {}), 1000},
    // Half the products: half the invoice's freight, expenses and discounts.
    CasoCusto{"invoice share", linha([](auto& l) { l.freteNota = 100; l.despesasNota = 40; l.descontosNota = 20; }), 1060},
    CasoCusto{"no products total, no share", linha([](auto& l) { l.totalProdutosNota = 0; l.freteNota = 100; }), 1000},
    CasoCusto{"ICMS credit on the reduced base", linha([](auto& l) { l.creditaIcms = true; l.icms = 12; l.reducaoIcms = 50; }), 940},
    CasoCusto{"base reduced to nothing: no credit", linha([](auto& l) { l.creditaIcms = true; l.icms = 12; l.reducaoIcms = 100; }), 1000},
    CasoCusto{"IPI added, credited IPI taken out", linha([](auto& l) { l.valorIpi = 50; l.ipi = 5; l.creditaIpi = true; }), 1000},
    CasoCusto{"stock discount and surcharge", linha([](auto& l) { l.percentualDesconto = 10; l.valorAcrescimo = 30; }), 930},
    CasoCusto{"PIS/COFINS credit, ST and DIFAL", linha([](auto& l) {
        // 1000 - 16.5 - 76 + 20 + 40 = 967.5: PIS and COFINS credits lower the cost, while ST and,
        // with its flag set, DIFAL raise it.
        l.creditaPis = true; l.valorPis = 16.5; l.creditaCofins = true; l.valorCofins = 76; l.valorIcmsSt = 20;
        l.creditaDifal = true; l.valorDifal = 40; }), 967.5}),
    [](const auto& info) {
        std::string n;
        // Test names may not contain spaces or punctuation, so those become underscores. The cast
        // is needed because isalnum is undefined for negative char values.
        for (char c : std::string(info.param.nome)) n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
        return n;
    });

TEST(CadeiaComplementar, WalksForwardThenBackAndStopsAtAKeyMetTwice)
{
    using U_CustoItemNota::NotaCadeia;
    // 1 <- 2 <- 3: from 2 the chain goes on to 3, then back to 1.
    std::map<double, double> complementadaPor{{1, 2}, {2, 3}}, complementa{{2, 1}, {3, 2}};
    // Turns a map into a step function: a key that is missing ends the walk. The map is captured
    // by reference and has to outlive the function.
    auto passo = [](std::map<double, double>& m) {
        return [&m](const NotaCadeia& n) -> std::optional<NotaCadeia> {
            auto it = m.find(n.sequencial);
            if (it == m.end()) return std::nullopt;
            return NotaCadeia{it->second, 1, 10, 0};
        };
    };
    auto c = U_CustoItemNota::PercorreCadeia({2, 1, 10, 0}, passo(complementadaPor), passo(complementa));
    // An assertion and not an expectation, because the elements are indexed next.
    ASSERT_EQ(c.notas.size(), 3u);
    // The list runs from the far end of the chain back: 3, 2, 1. The starting invoice 2 is in it
    // once, and passing it again on the way back is not a loop.
    EXPECT_EQ(c.notas[0].sequencial, 3);
    EXPECT_EQ(c.notas[2].sequencial, 1);
    EXPECT_FALSE(c.ciclo);
    // 1 and 2 complement each other.
    std::map<double, double> a{{1, 2}, {2, 1}};
    // The same map serves both directions: 1 leads to 2 and 2 leads back to 1, so the walk has to
    // stop with two invoices and report the loop.
    auto ciclo = U_CustoItemNota::PercorreCadeia({1, 1, 10, 0}, passo(a), passo(a));
    EXPECT_EQ(ciclo.notas.size(), 2u);
    ASSERT_TRUE(ciclo.ciclo);
}

TEST(Arredondamento, RedondaValoresDividesByItsOwnPlaces)
{
    using U_NotasEntradaDetalheItem::RedondaValores;
    // 0.125 x 100 is exactly 12.5 in binary, a true half, and goes to the even 12. Rounding halves
    // away from zero would give 0.13.
    EXPECT_DOUBLE_EQ(RedondaValores(0.125, 2), 0.12);     // an exact half goes to even
    // 1234.56 becomes 1235 and is divided by 1000, the scale of 3 places. A fixed divisor of 100
    // would give 12.35.
    EXPECT_DOUBLE_EQ(RedondaValores(1.23456, 3), 1.235);
    EXPECT_DOUBLE_EQ(RedondaValores(2.5, 0), 2.0);
    EXPECT_DOUBLE_EQ(RedondaValores(12.3456, 4), 12.3456);
}

// One case: the taxable unit, the unit the quantity is given in, the quantity and the result
// expected.
struct CasoTributavel {
    const char* tributavel;
    const char* compra;
    double quantidade, esperado;
};

class UnidadeTributavelTest : public ::testing::TestWithParam<CasoTributavel> {};

TEST_P(UnidadeTributavelTest, StockQuantityInTheTaxableUnit)
{
    const CasoTributavel c = GetParam();
    EXPECT_DOUBLE_EQ(U_NotasEntradaDetalheItem::QuantidadeNaUnidadeTributavel(QString::fromLatin1(c.tributavel),
                                                                              QString::fromLatin1(c.compra), c.quantidade),
                     c.esperado);
}

// TON from KG divides by 1000 and G from KG multiplies by 1000. Pairs without a conversion, such
// as KG from MC or M3 from L, return the quantity as it is. Negative quantities give 0 with or
// without a conversion: -3 kg is 0 G and not -3000.
INSTANTIATE_TEST_SUITE_P(Casos, UnidadeTributavelTest, ::testing::Values(
    CasoTributavel{"TON", "KG", 2500, 2.5}, CasoTributavel{"G", "kg", -3, 0}, CasoTributavel{"G", "KG", 2, 2000},
    CasoTributavel{"KG", "MC", 7, 7}, CasoTributavel{"KG", "MC", -1, 0}, CasoTributavel{"M3", "L", 40, 40}));

} // namespace
