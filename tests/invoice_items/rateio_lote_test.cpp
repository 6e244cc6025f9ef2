// The shrink film of the packaging purchase 88431 (invoice 2, item 4: 320 KG, 7056.00, a direct
// application) in the material item editor: its cost-object share opened in the cost-object
// dialog (commitment 3.1.71, whose account admits the dispatch cost object 7101), the closing
// check of the apportioned total, the batch tab with its generation, validity and quantity
// rules, and the remittance-note look-up.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <optional>
#include <QDateEdit>
#include "frame/C_PesquisaGlobal.h"
#include "ItemEditorTest.h"
#include "tests/support/LibraryTestSupport.h"
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "invoice_items/U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"
#include "tests/invoices/ListaNotas.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace erpdb { void registerRoutines(); }

namespace {

using plat::Variant;
using plat::db::DataSetState;
using plat::ui::Form;
using plat::ui::MsgType;
using plat::ui::Result;
using U_NotasEntrada::TF_NotasEntrada;
using U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe;
using U_NotasEntradaDetalheItem::TF_NotasEntradaDetalheItem;
using U_NotasEntradaDetalheItemObjetoCustoDetalhe::TF_NotasEntradaDetalheItemObjetoCustoDetalhe;

// Plain ASCII, so the fromLatin1 at its use keeps the text intact; an accented character in UTF-8
// source would need fromUtf8.
const char* const kDivergente = "Quantidade da Nota divergente da Quantidade do Lote!";

// Fixture for the tests on the shares, the batches and the remittance note. The constructor puts
// the item in a state that can close, a test then alters the rows it needs, and its steps run in
// callbacks while the editor or dialog is shown. What was really saved is read back through host,
// mostly after the editor has gone.
class RateioLoteTest : public invoiceitemstest::ItemEditorTest {
protected:
    // The base class is already constructed here, so host can be used. 7101 is both the key of the
    // share row and the code of its cost object: two different things with one number. The share's
    // 7056 equals the item's total, which lets tests on other subjects leave the editor without
    // meeting the closing check.
    RateioLoteTest()
    {
        // The share already holds the item's whole value and the film is not batch-controlled,
        // unless a test says otherwise.
        host->execute("UPDATE KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA SET VALOR = 7056, CODIGO_OBJETO_CUSTO = 7101 "
                      "WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = 7101");
        host->execute("UPDATE KALVO_MAT.MATERIAL SET UTILIZA_LOTE_VALIDADE = 'N' WHERE CODIGO_MATERIAL = 8003");
        colheErros();
    }
    // Runs after the test body, so an error text gathered at any point of the test still fails it.
    // It has to be EXPECT: the ASSERT macros return from the function and do not compile in a
    // destructor.
    ~RateioLoteTest() override { EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString(); }

    // Opens item 4 of invoice 2 and runs acao while the editor is shown.
    void abreItem(const std::function<void(TF_NotasEntradaDetalheItem&)>& acao)
    {
        // The qualified name is needed because this overload hides the base one. The arguments are
        // invoice 2 and item 4; the invoice form that the base also passes is dropped, as the
        // tests here work on the item alone.
        ItemEditorTest::abreItem(2, 4, [&](TF_NotasEntradaDetalheItem& f, TF_NotasEntradaDetalhe&) { acao(f); });
    }
    // Opens the item's share in the cost-object dialog and runs acao while it is shown.
    void abreRateio(TF_NotasEntradaDetalheItem& f, const std::function<void(TF_NotasEntradaDetalheItemObjetoCustoDetalhe&)>& acao)
    {
        // The handler is registered before the click because the dialog is shown and closed within
        // it. The flag proves that the callback ran; without it a click that opened nothing would
        // skip every check in acao and still pass. The cast to a reference throws if another kind
        // of form appears.
        bool abriu = false;
        modal->then([&](Form& d) {
            abriu = true;
            acao(dynamic_cast<TF_NotasEntradaDetalheItemObjetoCustoDetalhe&>(d));
        }, "F_NotasEntradaDetalheItemObjetoCustoDetalhe");
        f.b_modify_obj_custo_empenho->click();
        EXPECT_TRUE(abriu);
    }
    // Drops pending changes to the item's own row, then leaves. Only MainTable is cancelled: the
    // closing checks still run, so the shares, and the batches of a batch-controlled film, must
    // add up before this is called or the editor stays open.
    static void sai(TF_NotasEntradaDetalheItem& f)
    {
        f.MainTable->cancel();
        f.B_Sair->click();
    }
    // Calls edit only from Browse, so several calls in a row build up changes on the same open
    // record until the test posts or cancels it. This also lets a test correct a value after a
    // refused post, when the record is still in Edit.
    static void define(plat::db::DataSet& ds, const char* campo, const Variant& v)
    {
        if (ds.state() == DataSetState::Browse) ds.edit();
        ds.field(QString::fromLatin1(campo)).setValue(v);
    }
    // Asks the database and not the dataset, so a value typed into an open record does not show
    // here until it has been posted.
    double naBase(const char* sql) { return host->scalar(sql).asReal(); }
    // The user selects the page (a page set from code runs no change handler).
    static void clicaAba(TF_NotasEntradaDetalheItem& f, plat::ui::TabSheet* aba)
    {
        f.PageControl1->setCurrentIndex(f.PageControl1->indexOf(aba));
    }
    // Makes the film batch-controlled; the item then needs batches of 320 KG to close.
    void usaLotes() { host->execute("UPDATE KALVO_MAT.MATERIAL SET UTILIZA_LOTE_VALIDADE = 'S' WHERE CODIGO_MATERIAL = 8003"); }
};

// ---------------------------------------------------------------------------------------------
// The cost-object dialog.

TEST_F(RateioLoteTest, UnifiedAccountWithOneCostObjectFillsAndLocksItSeveralRestrictTheSearch)
{
    // With this setting the grid column and the dialog label read Conta Contábil, and the cost
    // objects linked to the account decide what the share may hold.
    host->execute("UPDATE KALVO.CONFIG_KALVO SET PLANO_CONTAS_UNIFICADO = 1");
    // The fixture's 7101 is removed so that finding 7101 in the dialog proves it was filled in
    // there.
    host->execute("UPDATE KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA SET CODIGO_OBJETO_CUSTO = NULL WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = 7101");
    abreItem([&](TF_NotasEntradaDetalheItem& f) {
        EXPECT_EQ(f.DBGrid1->column(2).caption, QString::fromUtf8("Conta Contábil"));
        abreRateio(f, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& d) {
            plat::db::DataSet& row = *f.Q_Objeto_Custo_Empenho;
            EXPECT_EQ(d.Label2->text(), QString::fromUtf8("Conta Contábil"));
            // The account admits the dispatch only: filled, described and locked.
            EXPECT_EQ(row.field("CODIGO_OBJETO_CUSTO").asInteger(), 7101);
            EXPECT_EQ(row.field("DESCRICAO_OBJETO_CUSTO").asString(), QString::fromUtf8("EXPEDIÇÃO"));
            EXPECT_TRUE(d.DBEdit1->isReadOnly());
            EXPECT_FALSE(d.b_objeto_custo->isEnabled());
            // The dispatch sells nothing but the fleet goes on the same account: the search then
            // lists the account's two cost objects, not the user's others (abate, desossa).
            host->execute("INSERT INTO KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO (CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO) VALUES (7101, 7102)");
            // Called again by hand because the link was added while the dialog was open. The
            // account now has two cost objects instead of one, so there is no single answer to
            // fill in and the field and its button are released.
            d.verifica_conta_contabil(row.field("CODIGO_EMPENHO").value());
            EXPECT_FALSE(d.DBEdit1->isReadOnly());
            EXPECT_TRUE(d.b_objeto_custo->isEnabled());
            auto* pesquisa = C_PesquisaGlobal::F_PesquisaGlobal;
            // Queued before the search button's handler is called, since the search form is shown
            // inside that call.
            modal->then([&](Form&) {
                QStringList codigos;
                for (pesquisa->Query->first(); !pesquisa->Query->eof(); pesquisa->Query->next())
                    codigos << pesquisa->Query->field(1).asString();
                // The list comparison covers order as well as content: 7101 must come before 7102,
                // and a third cost object would fail it.
                EXPECT_EQ(codigos, QStringList({"7101", "7102"}));
                // A failed ASSERT inside a lambda leaves only that lambda, not the test; here it
                // would skip the OK click below.
                ASSERT_TRUE(pesquisa->Query->locate(pesquisa->Query->field(1).fieldName(), 7102));
                pesquisa->B_OK->click();
            }, "F_PesquisaGlobal");
            d.b_objeto_custoClick();
            // Confirming the search carries both the code and its description into the share's
            // open record.
            EXPECT_EQ(row.field("CODIGO_OBJETO_CUSTO").asInteger(), 7102);
            EXPECT_EQ(row.field("DESCRICAO_OBJETO_CUSTO").asString(), QStringLiteral("FROTA DE ENTREGA"));
            // The user's slaughter cost object is not the account's.
            define(row, "CODIGO_OBJETO_CUSTO", Variant(10));
            dialogs->expect(MsgType::Warning, QString::fromUtf8("Objeto Custo não cadastrado ou não permitido para o usuário!"));
            EXPECT_THROW(d.DBEdit1Exit(), plat::SilentAbort);
            // Nor may it be saved so.
            dialogs->expect(MsgType::Error, QString::fromUtf8("Objeto de Custo não permitido para esta Conta Contábil!"));
            // The same wrong code 10 is still in the record, so this exercises the check at
            // posting separately from the one on leaving the field. The refusal keeps the record
            // in Edit, which is what allows the correction below.
            EXPECT_THROW(row.post(), plat::SilentAbort);
            EXPECT_EQ(row.state(), DataSetState::Edit);
            // Puts an admitted code back before saving; with 10 still there the save would meet
            // the same refusal.
            define(row, "CODIGO_OBJETO_CUSTO", Variant(7102));
            d.B_Grava->click();
            EXPECT_FALSE(d.isVisible());
        });
        sai(f);
    });
    EXPECT_EQ(naBase("SELECT CODIGO_OBJETO_CUSTO FROM KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = 7101"), 7102);
}

TEST_F(RateioLoteTest, AssetGivesItsCostObjectAndAnInactiveVehicleIsRefused)
{
    // Makes the category ask for an asset on the item, which brings up the asset panel. The fuel
    // test leaves this setting alone and finds the panel hidden.
    host->execute("UPDATE KALVO_MAT.CATEGORIA_NOTA_ENTRADA SET INFORMAR_EQUIPAMENTO_ITEM = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 20");
    abreItem([&](TF_NotasEntradaDetalheItem& f) {
        abreRateio(f, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& d) {
            plat::db::DataSet& row = *f.Q_Objeto_Custo_Empenho;
            ASSERT_TRUE(d.pnlbem->isVisibleTo(&d));
            // Not fuel: no fleet group.
            EXPECT_FALSE(d.gpbFrotas->isVisibleTo(&d));
            // The old truck is out of use.
            define(row, "CODIGO_BEM", Variant(7102));
            dialogs->expect(MsgType::Error, QString::fromUtf8("ATENÇÃO: O Bem encontra-se Inativo no sistema. Verifique!"));
            EXPECT_THROW(d.DBEdit4Exit(), plat::SilentAbort);
            // No asset has this code. The message differs from the one for an inactive asset, so
            // the two refusals cannot be mistaken for each other.
            define(row, "CODIGO_BEM", Variant(9999));
            dialogs->expect(MsgType::Error, QString::fromUtf8("ATENÇÃO: O Bem não foi localizado !"));
            EXPECT_THROW(d.DBEdit4Exit(), plat::SilentAbort);
            // The delivery truck charges the fleet, which the commitment admits for the user.
            define(row, "CODIGO_BEM", Variant(7101));
            d.DBEdit4Exit();
            // The share came in with cost object 7101 from the fixture, so 7102 shows that leaving
            // the asset field replaced it with the asset's own.
            EXPECT_EQ(row.field("CODIGO_OBJETO_CUSTO").asInteger(), 7102);
            EXPECT_EQ(row.field("DESCRICAO_BEM").asString(), QString::fromUtf8("CAMINHÃO BAÚ REFRIGERADO 24T"));
            d.B_Grava->click();
        });
        sai(f);
    });
    // The dialog was given the asset through CODIGO_BEM, while the table keeps it in ID_BEM; this
    // confirms that the reference reached the saved row.
    EXPECT_EQ(naBase("SELECT ID_BEM FROM KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = 7101"), 7101);
}

TEST_F(RateioLoteTest, CommitmentChecksFollowTheBillingMethod)
{
    abreItem([&](TF_NotasEntradaDetalheItem& f) {
        abreRateio(f, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& d) {
            plat::db::DataSet& row = *f.Q_Objeto_Custo_Empenho;
            // The cattle commitment is linked to no cost object of the user for this company.
            define(row, "CODIGO_EMPENHO", Variant(QStringLiteral("3.1.72")));
            dialogs->expect(MsgType::Warning, QString::fromUtf8("Empenho não cadastrado ou não permitido para o usuário!"));
            EXPECT_THROW(d.DBEdit2Exit(), plat::SilentAbort);
            // With billing method C it only has to exist, and then be active.
            host->execute("UPDATE KALVO.CONFIG_KALVO SET CALCULO_FATURAMENTO = 'METODO_C'");
            // The record still holds 3.1.72, so the second exit judges the same commitment under
            // the other method. The setting changed while the dialog was open, which means the
            // check has to read it on each exit and not once at opening.
            dialogs->expect(MsgType::Warning, QStringLiteral("Empenho Desativado!!"));
            EXPECT_THROW(d.DBEdit2Exit(), plat::SilentAbort);
            // The description is filled in even though the commitment is refused as inactive: it
            // was found, unlike in the first attempt.
            EXPECT_EQ(row.field("DESCRICAO_EMPENHO").asString(), QStringLiteral("EMBALAGENS ANTIGAS"));
            define(row, "CODIGO_EMPENHO", Variant(QStringLiteral("3.1.71")));
            // The commitment is valid again, which leaves the cost object as the only thing to
            // refuse. 7103 exists but is inactive, hence a message other than the one for an
            // unknown or forbidden code.
            define(row, "CODIGO_OBJETO_CUSTO", Variant(7103));
            dialogs->expect(MsgType::Warning, QStringLiteral("Objeto de Custo não esta Ativo!!"));
            EXPECT_THROW(d.DBEdit1Exit(), plat::SilentAbort);
            // The record still holds the refused 7103; cancelling discards it so that the dialog
            // can be left without saving.
            row.cancel();
            d.B_Sair->click();
        });
        sai(f);
    });
}

TEST_F(RateioLoteTest, FuelOfTheFleetShowsTheFleetGroup)
{
    // The fleet's fuel group and family are the film's here.
    host->execute("UPDATE KALVO_FRO.PARAMETRO_EMPRESA SET CODIGO_GRUPO_COMBUSTIVEL = 7101, CODIGO_FAMILIA_COMBUSTIVEL = 7101");
    abreItem([&](TF_NotasEntradaDetalheItem& f) {
        abreRateio(f, [&](TF_NotasEntradaDetalheItemObjetoCustoDetalhe& d) {
            EXPECT_TRUE(d.gpbFrotas->isVisibleTo(&d));
            // The exact height of the dialog with the fleet group shown and the asset panel
            // hidden; a change to the form's layout has to be followed here.
            EXPECT_EQ(d.height(), 358);
            EXPECT_FALSE(d.pnlbem->isVisibleTo(&d));   // the category asks for no asset
            d.B_Sair->click();
        });
        sai(f);
    });
}

// ---------------------------------------------------------------------------------------------
// The closing check of the apportionment.

struct Rateio {
    // Becomes the last part of the test's name, so it must be unique and made of letters and
    // digits.
    const char* nome;
    double primeira, segunda;   // the item's two shares
    // Whether the editor may close on these shares as they stand. When false, the test expects the
    // message first and then mends the shares.
    bool aceita;
};

// WithParamInterface adds just the parameter. TestWithParam would bring in a second testing::Test
// base beside the one RateioLoteTest already has.
class RateioFechamentoTest : public RateioLoteTest, public ::testing::WithParamInterface<Rateio> {};

TEST_P(RateioFechamentoTest, ClosingComparesTheApportionedTotalToTheCent)
{
    const Rateio r = GetParam();
    // The film is worth 1000.00 here.
    host->execute("UPDATE KALVO_MAT.ITEM_ENTRADA SET VALOR_TOTAL = 1000, VALOR_MERCADORIA = 1000, QUANTIDADE_UND = 320, "
                  "VALOR_UNITARIO_ITEM = 3.125 WHERE SEQUENCIAL_ITEM_ENTRADA = 4");
    // Four decimals keep the fraction of a cent: 500.002 is written as 500.0020, where two
    // decimals would turn it into 500.00 and the case would prove nothing. QString::arg writes a
    // decimal point here whatever the locale, as SQL needs.
    host->execute(QStringLiteral("UPDATE KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA SET VALOR = %1 WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = 7101")
                      .arg(r.primeira, 0, 'f', 4).toStdString());
    // The second share goes to another cost object, 7102, under the same commitment, so the total
    // has to be summed over two rows.
    host->execute(QStringLiteral("INSERT INTO KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, CODIGO_MATERIAL, "
                                 "CODIGO_ALMOXARIFADO, SEQUENCIAL_NOTA_ENTRADA, CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR) "
                                 "VALUES (7102, 8003, 2, 2, 7102, '3.1.71', %1)")
                      .arg(r.segunda, 0, 'f', 4).toStdString());
    abreItem([&](TF_NotasEntradaDetalheItem& f) {
        if (!r.aceita) {
            dialogs->expect(MsgType::Error, QString::fromUtf8("O total do rateio custo ( 1.000,01 ) não confere com o \n"
                                                              "valor da nota ( 1.000,00 ) !"));
            f.B_Sair->click();
            EXPECT_TRUE(f.isVisible());
            EXPECT_EQ(f.MainTable->state(), DataSetState::Edit);
            // 500 + 500 gives the item's 1000.00. The rows are changed behind the open editor, so
            // the next exit succeeds only because the check reads the shares anew.
            host->execute("UPDATE KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA SET VALOR = 500 WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA IN (7101, 7102)");
        }
        sai(f);
        EXPECT_FALSE(f.isVisible());
    });
}

// 500.002 + 500.002 = 1000.004, which is 1000.00 to the cent and passes although the raw sums
// differ. 500.01 + 500.00 = 1000.01 is a whole cent off and is refused.
INSTANTIATE_TEST_SUITE_P(Totais, RateioFechamentoTest,
                         ::testing::Values(Rateio{"MeioCentavoAbaixo", 500.002, 500.002, true},
                                           Rateio{"UmCentavoAcima", 500.01, 500.0, false}),
                         [](const auto& info) { return std::string(info.param.nome); });

TEST_F(RateioLoteTest, DirectApplicationWithoutSharesCannotClose)
{
    // Without this row the apportioned total is 0.00 against the item's 7056.00; an absent share
    // counts as zero and does not skip the check.
    host->execute("DELETE FROM KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA WHERE ID_OBJETO_CUSTO_ITEM_ENTRADA = 7101");
    abreItem([&](TF_NotasEntradaDetalheItem& f) {
        EXPECT_TRUE(f.PageControl1->tabVisible(f.TabSheet2));
        EXPECT_FALSE(f.b_modify_obj_custo_empenho->isEnabled());
        dialogs->expect(MsgType::Error, QString::fromUtf8("O total do rateio custo ( 0,00 ) não confere com o \nvalor da nota ( 7.056,00 ) !"));
        f.B_Sair->click();
        EXPECT_TRUE(f.isVisible());
        // Not a direct application any more: nothing to check.
        f.CheckBox1->setChecked(false);
        sai(f);
        EXPECT_FALSE(f.isVisible());
    });
}

// ---------------------------------------------------------------------------------------------
// Batches.

TEST_F(RateioLoteTest, BatchTabGeneratesOnceAndRefusesAValidityOfToday)
{
    usaLotes();
    abreItem([&](TF_NotasEntradaDetalheItem& f) {
        ASSERT_TRUE(f.PageControl1->tabVisible(f.TabLoteValidade));
        EXPECT_TRUE(f.Q_LoteValidade->isEmpty());
        // Selecting the tab is what generates the batch: the dataset was empty just before, and
        // now holds one row for the item's whole 320 KG.
        clicaAba(f, f.TabLoteValidade);
        ASSERT_EQ(f.Q_LoteValidade->recordCount(), 1);
        EXPECT_EQ(f.Q_LoteValidade->field("CODIGO_PRODUTO").asString(), QStringLiteral("7101"));
        EXPECT_DOUBLE_EQ(f.Q_TotalLote->field("QUANTIDADE").asFloat(), 320);
        EXPECT_TRUE(f.b_ModificaLote->isEnabled());
        // The generated batch is committed on its own: no transaction is left open.
        EXPECT_FALSE(f.Q_LoteValidade->database()->inTransaction());
        // Kept because a count of one would also fit a batch deleted and generated again; the same
        // key shows it is the same row.
        const int id = f.Q_LoteValidade->field("ID_LOTE_VALIDADE").asInteger();
        // Selecting the tab again finds the batch and generates nothing.
        clicaAba(f, f.TabSheet1);
        clicaAba(f, f.TabLoteValidade);
        EXPECT_EQ(f.Q_LoteValidade->recordCount(), 1);
        EXPECT_EQ(f.Q_LoteValidade->field("ID_LOTE_VALIDADE").asInteger(), id);
        // Today is not later than now; tomorrow is.
        f.b_ModificaLote->click();
        // DateTime counts days, with the time of day as the fraction, so floor gives today at
        // midnight. At 15:00 now is N.625: N is not later and is refused, N + 1 is later and is
        // accepted.
        const double hoje = std::floor(plat::DateTime::now().days());
        // Set in the same edit as the date. The refused post does not lose it, and it is saved
        // with the second post, as the last check of this test confirms.
        define(*f.Q_LoteValidade, "NUMERO_LOTE_FABRICA", Variant(QStringLiteral("FT-2291")));
        define(*f.Q_LoteValidade, "DATA_VALIDADE", Variant(plat::DateTime(hoje)));
        dialogs->expect(MsgType::Error, QStringLiteral("Data de Validade tem que ser maior que a Data Atual !"));
        EXPECT_THROW(f.Q_LoteValidade->post(), plat::SilentAbort);
        // The refusal also moves the grid to the column at fault: 5 for the validity here, 4 for
        // the quantity in the over-quantity test.
        EXPECT_EQ(f.DBGrid2->selectedColumn(), 5);
        EXPECT_EQ(f.Q_LoteValidade->state(), DataSetState::Edit);
        define(*f.Q_LoteValidade, "DATA_VALIDADE", Variant(plat::DateTime(hoje + 1)));
        f.Q_LoteValidade->post();
        sai(f);
        EXPECT_FALSE(f.isVisible());
    });
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = 4").asInteger(), 1);
    EXPECT_EQ(host->scalar("SELECT NUMERO_LOTE_FABRICA FROM KALVO_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = 4").asText(), "FT-2291");
}

TEST_F(RateioLoteTest, FamilyWithPurchaseBatchesCompletesTheRowOnTheReference)
{
    usaLotes();
    host->execute("UPDATE KALVO_MAT.FAMILIA SET LOTE_VALIDADE_COMPRA = 1 WHERE CODIGO_FAMILIA = 7101");
    // The batch exists before the tab is selected, so none is generated and its key is known. Its
    // validity counts from the database's current day and so stays in the future whenever the test
    // runs.
    host->execute("INSERT INTO KALVO_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE, "
                  "DATA_VALIDADE, NUMERO_LOTE_FABRICA) VALUES (7101, 4, 7101, 320, TRUNC(SYSDATE) + 90, 'FT-1')");
    abreItem([&](TF_NotasEntradaDetalheItem& f) {
        clicaAba(f, f.TabLoteValidade);
        EXPECT_TRUE(f.DBGrid2->column(7).visible);
        EXPECT_TRUE(f.DBGrid2->column(8).visible);
        f.b_ModificaLote->click();
        define(*f.Q_LoteValidade, "DOCUMENTO", Variant(QStringLiteral("NF 88431")));
        // Leaving the manufacturer's number is no longer the end of the row.
        f.DBGrid2ColExit(6);
        EXPECT_EQ(f.Q_LoteValidade->state(), DataSetState::Edit);
        // The argument is the column being left. With the two extra columns shown, the row is
        // posted on leaving 8 and no longer on leaving 6.
        f.DBGrid2ColExit(8);
        EXPECT_EQ(f.Q_LoteValidade->state(), DataSetState::Browse);
        // Browse alone would also follow a cancel; the stored document shows that the row was
        // posted.
        EXPECT_EQ(host->scalar("SELECT DOCUMENTO FROM KALVO_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = 7101").asText(), "NF 88431");
        sai(f);
    });
}

TEST_F(RateioLoteTest, OverQuantityBatchNeverReachesTheDatabaseAndBlocksTheClose)
{
    usaLotes();
    // 200 here and 120 in the next row make exactly the item's 320, so one more unit in either is
    // too much.
    host->execute("INSERT INTO KALVO_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE, "
                  "DATA_VALIDADE, NUMERO_LOTE_FABRICA) VALUES (7101, 4, 7101, 200, TRUNC(SYSDATE) + 90, 'FT-1')");
    host->execute("INSERT INTO KALVO_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE, "
                  "DATA_VALIDADE, NUMERO_LOTE_FABRICA) VALUES (7102, 4, 7101, 120, TRUNC(SYSDATE) + 90, 'FT-2')");
    abreItem([&](TF_NotasEntradaDetalheItem& f) {
        clicaAba(f, f.TabLoteValidade);
        ASSERT_TRUE(f.Q_LoteValidade->locate("ID_LOTE_VALIDADE", 7102));
        f.b_ModificaLote->click();
        // 200 + 121 = 321, one over the item's 320.
        define(*f.Q_LoteValidade, "QUANTIDADE", Variant(121.0));
        dialogs->expect(MsgType::Error, QStringLiteral("Quantidade do Lote não pode ser maior que a Quantidade da Nota !"));
        EXPECT_THROW(f.Q_LoteValidade->post(), plat::SilentAbort);
        EXPECT_EQ(f.DBGrid2->selectedColumn(), 4);
        EXPECT_DOUBLE_EQ(naBase("SELECT QUANTIDADE FROM KALVO_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = 7102"), 120);
        // The close posts the open batch, which is refused again: the editor stays.
        dialogs->expect(MsgType::Error, QStringLiteral("Quantidade do Lote não pode ser maior que a Quantidade da Nota !"));
        // Cancels the item's record only. The batch record stays in Edit with 121, and that is
        // what the exit then tries to post.
        f.MainTable->cancel();
        f.B_Sair->click();
        EXPECT_TRUE(f.isVisible());
        EXPECT_DOUBLE_EQ(naBase("SELECT SUM(QUANTIDADE) FROM KALVO_MAT.LOTE_VALIDADE WHERE SEQUENCIAL_ITEM_ENTRADA = 4"), 320);
        // Within the item's quantity the batch is written at once.
        define(*f.Q_LoteValidade, "QUANTIDADE", Variant(100.0));
        f.Q_LoteValidade->post();
        EXPECT_DOUBLE_EQ(naBase("SELECT QUANTIDADE FROM KALVO_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = 7102"), 100);
        EXPECT_DOUBLE_EQ(f.Q_TotalLote->field("QUANTIDADE").asFloat(), 300);
        // 200 + 100 = 300 is below 320. Posting a batch only guards the upper limit, since batches
        // are entered one by one, while closing demands that the total equal the item's quantity.
        dialogs->expect(MsgType::Error, QString::fromLatin1(kDivergente));
        f.MainTable->cancel();
        f.B_Sair->click();
        EXPECT_TRUE(f.isVisible());
        // Brings the total back to 320 directly in the database; the exit takes its figures from
        // there and lets the editor go.
        host->execute("UPDATE KALVO_MAT.LOTE_VALIDADE SET QUANTIDADE = 120 WHERE ID_LOTE_VALIDADE = 7102");
        sai(f);
        EXPECT_FALSE(f.isVisible());
    });
}

TEST_F(RateioLoteTest, ReturnedInvoiceChangesOnlyTheValidity)
{
    usaLotes();
    host->execute("UPDATE KALVO_MAT.NOTA_ENTRADA SET ORIGEM = 'R' WHERE SEQUENCIAL_NOTA_ENTRADA = 2");
    host->execute("INSERT INTO KALVO_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, SEQUENCIAL_PRODUTO, QUANTIDADE, "
                  "DATA_VALIDADE, NUMERO_LOTE_FABRICA) VALUES (7101, 4, 7101, 320, TRUNC(SYSDATE) + 90, 'FT-1')");
    abreItem([&](TF_NotasEntradaDetalheItem& f) {
        // The other pages are disabled, so the batches are the page shown; the button stays
        // as the opening left it and the grid itself is edited.
        EXPECT_EQ(f.PageControl1->activePage(), f.TabLoteValidade);
        EXPECT_FALSE(f.b_ModificaLote->isEnabled());
        ASSERT_EQ(f.Q_LoteValidade->recordCount(), 1);
        f.Q_LoteValidade->edit();
        // 120 days instead of the 90 the batch was inserted with, so a validity left unchanged
        // would be noticed.
        const double validade = std::floor(plat::DateTime::now().days()) + 120;
        define(*f.Q_LoteValidade, "DATA_VALIDADE", Variant(plat::DateTime(validade)));
        // This and the quantity below are changed on purpose to show that posting does not save
        // them. No message is expected: the row keeps FT-1 and 320, and only the date goes
        // through.
        define(*f.Q_LoteValidade, "NUMERO_LOTE_FABRICA", Variant(QStringLiteral("OUTRO")));
        define(*f.Q_LoteValidade, "QUANTIDADE", Variant(300.0));
        f.Q_LoteValidade->post();
        f.Q_LoteValidade->close();
        sai(f);
    });
    // Subtracting two Oracle dates gives days, so the result can be compared with the 120 added
    // above.
    EXPECT_DOUBLE_EQ(naBase("SELECT DATA_VALIDADE - TRUNC(SYSDATE) FROM KALVO_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = 7101"), 120);
    EXPECT_EQ(host->scalar("SELECT NUMERO_LOTE_FABRICA FROM KALVO_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = 7101").asText(), "FT-1");
    EXPECT_DOUBLE_EQ(naBase("SELECT QUANTIDADE FROM KALVO_MAT.LOTE_VALIDADE WHERE ID_LOTE_VALIDADE = 7101"), 320);
}

// ---------------------------------------------------------------------------------------------
// The remittance note.

TEST_F(RateioLoteTest, RemittanceNoteIsFoundForTheSupplierAndMaterialAndClearedOtherwise)
{
    // A storage remittance to the packaging supplier (as a customer of the same entity) with
    // the film, a cancelled one, and one to someone else.
    host->execute("UPDATE KALVO_MAT.CATEGORIA_NOTA_ENTRADA SET REALIZAR_APONTAMENTO_RET_REM = 1 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 20");
    // The look-up starts from the invoice's supplier, but an outgoing note names a customer.
    // Giving supplier 2003 and customer 1002 the same entity is what connects the two.
    host->execute("UPDATE KALVO_MAT.FORNECEDOR SET ID_ENTIDADE = 7101 WHERE CODIGO_FORNECEDOR = 2003");
    host->execute("UPDATE KALVO_FIN.CLIENTE SET ID_ENTIDADE = 7101 WHERE CODIGO_CLIENTE = 1002");
    // All three notes name customer 1002. Compared with the first, 7102 differs in its situation,
    // C instead of I, and 7103 in its order category, 7102 instead of 7101.
    for (const char* n : {"(7101, 1, 55101, 'I', 7101, 1002)", "(7102, 1, 55102, 'C', 7101, 1002)", "(7103, 1, 55103, 'I', 7102, 1002)"}) {
        host->execute(std::string("INSERT INTO KALVO_MAT.NOTA_SAIDA (SEQUENCIAL_NOTA_SAIDA, CODIGO_EMPRESA, NOTA_SAIDA, SITUACAO, "
                                  "SEQUENCIAL_CATEGORIA_PEDIDO, CODIGO_CLIENTE) VALUES ") + n);
    }
    // Each note gets one item, whose key repeats the note's own; the single arg call fills both %1
    // places. Product and quantity are the same in all three, so they cannot be the reason a note
    // is not found.
    for (int i = 7101; i <= 7103; ++i)
        host->execute(QStringLiteral("INSERT INTO KALVO_VEN.ITEM_SAIDA_PRODUTO (ID_ITEM_SAIDA_PRODUTO, SEQUENCIAL_NOTA_SAIDA, "
                                     "SEQUENCIAL_PRODUTO, QUANTIDADE) VALUES (%1, %1, 7101, 320)").arg(i).toStdString());
    host->execute("UPDATE KALVO_MAT.ITEM_ENTRADA SET NOTA_REMESSA = 55101 WHERE SEQUENCIAL_ITEM_ENTRADA = 4");
    abreItem([&](TF_NotasEntradaDetalheItem& f) {
        // The note sits between the material code and the supplier's code.
        ASSERT_TRUE(f.pnlNotaSaida->isVisibleTo(&f));
        EXPECT_LT(f.pnlCodigoMaterial->x(), f.pnlNotaSaida->x());
        EXPECT_LT(f.pnlNotaSaida->x(), f.pnlFabricante->x());
        EXPECT_TRUE(f.edtNotaRemessa->isReadOnly());
        // Leaving the field turns the note's number, 55101, into its key, 7101, which is what the
        // item refers to.
        f.edtNotaRemessaExit();
        EXPECT_EQ(f.MainTable->field("SEQUENCIAL_NOTA_SAIDA").asInteger(), 7101);
        // The key found for 55101 is still in the record when 55102 is tried, so a null afterwards
        // shows that a failed look-up clears it and does not leave the item tied to the earlier
        // note.
        for (int nota : {55102, 55103}) {
            f.MainTable->field("NOTA_REMESSA").setValue(Variant(nota));
            dialogs->expect(MsgType::Information, QString::fromUtf8("Atenção! Nota Remessa não localizada. Por favor verifique."));
            EXPECT_THROW(f.edtNotaRemessaExit(), plat::SilentAbort);
            EXPECT_TRUE(f.MainTable->field("SEQUENCIAL_NOTA_SAIDA").isNull()) << nota;
        }
        // Finds the note again first, so that there is a key to clear. An emptied number then
        // removes it without a message, unlike a number that is not found.
        f.MainTable->field("NOTA_REMESSA").setValue(Variant(55101));
        f.edtNotaRemessaExit();
        f.MainTable->field("NOTA_REMESSA").clear();
        f.edtNotaRemessaExit();
        EXPECT_TRUE(f.MainTable->field("SEQUENCIAL_NOTA_SAIDA").isNull());
        sai(f);
    });
    // Without storage returns the panel is hidden and the supplier's code follows the material.
    host->execute("UPDATE KALVO_MAT.CATEGORIA_NOTA_ENTRADA SET REALIZAR_APONTAMENTO_RET_REM = 0 WHERE SEQUENCIAL_CATEGORIA_ENTRADA = 20");
    // A fresh opening is used to see the other setting. Only the left-to-right order of the panels
    // is compared, not their exact positions.
    abreItem([&](TF_NotasEntradaDetalheItem& f) {
        EXPECT_FALSE(f.pnlNotaSaida->isVisibleTo(&f));
        EXPECT_LT(f.pnlCodigoMaterial->x(), f.pnlFabricante->x());
        sai(f);
    });
}

} // namespace
