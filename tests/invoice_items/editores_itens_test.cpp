// The customer-return, free-description and livestock-species item editors, opened from the
// invoice detail on the demo database: the return item's tax computation (guide price, public
// body, SUFRAMA, total in cents, nothing carried over from the item edited before), the
// free-description rates and PIS/COFINS enabling, and the species recomputation on opening.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <QDateEdit>
#include <QPalette>
#include <QTableView>
#include "tests/support/LibraryTestSupport.h"
#include "invoice_items/U_NotasEntradaDetalheItemDevolucao.h"
#include "invoice_items/U_NotasEntradaDetalheItemEspecie.h"
#include "invoice_items/U_NotasEntradaDetalheItemNota.h"
#include "tests/invoices/ListaNotas.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace erpdb { void registerInvoiceRoutines(); void registerPermissionsRoutines(); void registerInvoiceItemRoutines(); }

namespace {

using plat::Variant;
using plat::ui::Form;
using plat::ui::MsgType;
using plat::ui::Result;
using U_NotasEntrada::TF_NotasEntrada;
using U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe;
using U_NotasEntradaDetalheItemDevolucao::TF_NotasEntradaDetalheItemDevolucao;
using U_NotasEntradaDetalheItemEspecie::TF_NotasEntradaDetalheItemEspecie;
using U_NotasEntradaDetalheItemNota::TF_NotasEntradaDetalheItemNota;

// Text of the confirmation expected when an editor is closed with unsaved changes. The tests
// answer it with No, so the edited row is discarded.
const char* const PerguntaGravar = "Dados alterados. Deseja gravar o registro?";

// Common ground of the item editor tests. A test first changes the stored rows through host, then
// opens the invoice list, the detail and the editor as nested windows. The work on each window
// sits in a callback queued on modal before the click that opens it, so the checks run inside that
// click and the outer function goes on once the windows are closed.
class EditoresItensTest : public librarytest::LibraryTest {
protected:
    EditoresItensTest() : LibraryTest(true)
    {
        // The routines are registered before sync(), and the user and company are set before a
        // test opens its first window.
        erpdb::registerInvoiceRoutines();
        erpdb::registerPermissionsRoutines();
        erpdb::registerInvoiceItemRoutines();
        sync();
        host->session().user = "FISCAL";
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
        // An exception that reaches the handler does not end the test at once. Its text is
        // collected in textosErro and the destructor fails the test if the list is not empty.
        erros.emplace([this](const std::exception& e, QObject*) { textosErro << plat::ui::errorText(e); });
    }
    ~EditoresItensTest() override
    {
        // The windows are destroyed and the deferred deletes run before the list of errors is
        // checked, so that an error reported while they close still counts. The handler is a
        // member and is alive during this body. Deleting a null lista does nothing when no test
        // step opened the list.
        delete lista;
        processDeferredDeletes();
        EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
    }

    // The invoice's detail, with the action run while it is shown; the detail is left with Esc.
    void abre(int sequencial, const std::function<void(TF_NotasEntradaDetalhe&)>& acao)
    {
        // The list is opened once for each test and used again by later calls, which then only
        // move its current row.
        if (!lista) lista = invoicestest::abreListaNotas();
        // An invoice that is not found leaves abre here, before a callback is queued or the detail
        // is opened. ASSERT_TRUE returns from this function alone, so the calling test continues
        // after the call.
        ASSERT_TRUE(lista->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", sequencial)) << sequencial;
        // Queued before the click on B_Altera because the detail is handled while that click is
        // still running. The lambda holds acao by reference, so it has to run before abre returns.
        modal->then([&](Form&) {
            TF_NotasEntradaDetalhe& d = *lista->Detalhe();
            acao(d);
            // Closing the detail here ends the window opened below. The action must already have
            // closed any editor it opened.
            d.B_Sair->click();
        }, "F_NotasEntradaDetalhe");
        lista->B_Altera->click();
    }
    // The editor of the grid's current row, opened by its Modify button.
    template <class T>
    void edita(QWidget* botao, const char* nome, const std::function<void(T&)>& acao)
    {
        // The cast to a reference throws std::bad_cast when the window shown is not a T, instead
        // of handing the action a wrong pointer. Unlike abre, this helper does not close the
        // window: each action has to end with descarta or with a button of the editor.
        modal->then([&](Form& f) { acao(dynamic_cast<T&>(f)); }, QString::fromLatin1(nome));
        plat::ui::click(botao);
    }
    // Opens return item `item` of invoice 4. The action gets both the editor and the detail's own
    // query, because the editor works on that query's current row: a value set with define is what
    // the next computation reads, and its results are read back from the same row.
    void devolucao(int item, const std::function<void(TF_NotasEntradaDetalheItemDevolucao&, plat::db::Query&)>& acao)
    {
        abre(4, [&](TF_NotasEntradaDetalhe& d) {
            ASSERT_TRUE(d.Q_Item_Devolucao->locate("ID_DEVOLUCAO_CLIENTE_ITEM", item));
            edita<TF_NotasEntradaDetalheItemDevolucao>(d.b_modifica_item_devolucao, "F_NotasEntradaDetalheItemDevolucao",
                                                       [&](TF_NotasEntradaDetalheItemDevolucao& e) { acao(e, *d.Q_Item_Devolucao); });
        });
    }
    static double n(plat::db::Query& q, const char* campo) { return q.field(QString::fromLatin1(campo)).asFloat(); }
    static void define(plat::db::Query& q, const char* campo, double v) { q.field(QString::fromLatin1(campo)).setAsFloat(v); }
    // Leaves the editor without saving.
    void descarta(C_DetailGrid::TF_DetailGrid& e)
    {
        // The answer is registered before the click, since the question comes up during it. A
        // caller must therefore have left the row changed, or the expected question has no reason
        // to appear.
        dialogs->expect(MsgType::Confirmation, QString::fromUtf8(PerguntaGravar), Result::No);
        e.B_Sair->click();
    }
    // Reads the stored value through host and not through the editor's query, so it shows what was
    // really saved and not what is pending in the open row.
    double naBase(const char* sql) { return host->scalar(sql).asReal(); }

    TF_NotasEntrada* lista = nullptr;
    // Declared before erros on purpose of lifetime: members are destroyed in reverse order, so the
    // handler goes first and cannot write to a list that no longer exists.
    QStringList textosErro;
    std::optional<plat::ui::ScopedExceptionHandler> erros;
};

// ---- Customer return ----

struct CasoPauta {
    // Selling price put into the open row, to be compared with the guide price of 12.00.
    double unitario;
    double base, icms;
    // Value expected in MODALIDADE_ICMS after saving: 1 when the guide price made the base, 3 when
    // the item's own value did.
    int modalidade;
};

// The parameter comes through WithParamInterface because the fixture already derives from the
// GoogleTest base class; TestWithParam would bring in that base a second time.
class GuidePriceTest : public EditoresItensTest, public ::testing::WithParamInterface<CasoPauta> {};

TEST_P(GuidePriceTest, ReturnItemTakesTheGuidePriceWhenSoldBelowIt)
{
    const CasoPauta c = GetParam();
    // A "FRIG" company, 12 % ICMS, no discounts or reduction, 100 units, guide price 12.00.
    host->execute("UPDATE KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM SET QUANTIDADE = 100, PESO = 0, VALOR_UNITARIO_PAUTA = 12, "
                  "VALOR_SEGURO = 0, ALIQUOTA_ICMS_NFE = 12 WHERE ID_DEVOLUCAO_CLIENTE_ITEM = 1");
    devolucao(1, [&](TF_NotasEntradaDetalheItemDevolucao& e, plat::db::Query& q) {
        // The price is changed in the open row and not by the UPDATE above, so it reaches the
        // table only with the save at the end of the callback.
        define(q, "VALOR_UNITARIO", c.unitario);
        e.CalculaImpostos(true, true, true, true, true);
        // With the weight at 0 the 100 units count. Sold at 10.00, below the guide price, the base
        // is 100 x 12.00 = 1200.00 and the ICMS 144.00; sold at 12.50 the base stays 100 x 12.50 =
        // 1250.00 and the ICMS is 150.00.
        EXPECT_NEAR(n(q, "BASE_CALCULO_ICMS"), c.base, 0.005);
        EXPECT_NEAR(n(q, "VALOR_ICMS"), c.icms, 0.005);
        EXPECT_DOUBLE_EQ(n(q, "ALIQUOTA_ICMS_NFE"), 12);
        // Saved with the item: the modality the computation chose.
        e.B_Grava->click();
    });
    // Read after the editor has closed, so that this checks the saved row. The modality is checked
    // nowhere else in the test.
    EXPECT_EQ(naBase("SELECT MODALIDADE_ICMS FROM KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM WHERE ID_DEVOLUCAO_CLIENTE_ITEM = 1"), c.modalidade);
    EXPECT_NEAR(naBase("SELECT VALOR_ICMS FROM KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM WHERE ID_DEVOLUCAO_CLIENTE_ITEM = 1"), c.icms, 0.005);
}

// One price on each side of the guide price, so that both modalities are reached.
INSTANTIATE_TEST_SUITE_P(Pauta, GuidePriceTest,
                         ::testing::Values(CasoPauta{10.00, 1200.00, 144.00, 1}, CasoPauta{12.50, 1250.00, 150.00, 3}));

TEST_F(EditoresItensTest, SaleToAPublicBodyHasNoIcms)
{
    host->execute("UPDATE KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM SET VENDA_ORGAO_PUBLICO = 1 WHERE ID_DEVOLUCAO_CLIENTE_ITEM = 1");
    devolucao(1, [&](TF_NotasEntradaDetalheItemDevolucao& e, plat::db::Query& q) {
        e.CalculaImpostos(true, true, true, true, true);
        // The rate itself is cleared as well as the value, although the item had a rate before;
        // the base is still filled.
        EXPECT_EQ(n(q, "ALIQUOTA_ICMS_NFE"), 0);
        EXPECT_EQ(n(q, "VALOR_ICMS"), 0);
        // The base is the item's value.
        EXPECT_NEAR(n(q, "BASE_CALCULO_ICMS"), 11140.96, 0.005);
        descarta(e);
    });
}

// The parameter is the number of days from today to the end of the registration: positive for a
// valid one, negative for an expired one.
class SuframaTest : public EditoresItensTest, public ::testing::WithParamInterface<int> {};

// With a SUFRAMA registration valid on the invoice's issue day the IPI fields are left alone;
// an expired one lets the computation write them.
TEST_P(SuframaTest, ValidSuframaRegistrationSkipsTheIpi)
{
    const int validadeDias = GetParam();
    host->execute(QStringLiteral("UPDATE KALVO_FIN.CLIENTE SET SUFRAMA = '200123456', DATA_VALIDADE_SUFRAMA = TRUNC(SYSDATE) + %1 "
                                 "WHERE CODIGO_CLIENTE = 1001").arg(validadeDias).toStdString());
    // The same IPI situation is set in both cases, so the registration's date is the one thing
    // that decides whether the IPI is written.
    host->execute("UPDATE KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM SET SITUACAO_TRIBUTARIA_IPI = '00' WHERE ID_DEVOLUCAO_CLIENTE_ITEM = 1");
    devolucao(1, [&](TF_NotasEntradaDetalheItemDevolucao& e, plat::db::Query& q) {
        // The base of 77 and its 10 % are marks that the item's real value of 11140.96 could not
        // produce. If they are still there after the computation, the IPI step was skipped.
        define(q, "ALIQUOTA_IPI_NFE", 10);
        define(q, "BASE_CALCULO_IPI", 77);
        define(q, "VALOR_IPI", 7.7);
        e.CalculaImpostos(true, true, true, true, true);
        if (validadeDias >= 0) {
            EXPECT_DOUBLE_EQ(n(q, "BASE_CALCULO_IPI"), 77);
            EXPECT_DOUBLE_EQ(n(q, "VALOR_IPI"), 7.7);
        } else {
            EXPECT_NEAR(n(q, "BASE_CALCULO_IPI"), 11140.96, 0.005);
            // 10 % of 11140.96 is 1114.096. The narrow tolerance also shows that the IPI is kept
            // unrounded: 1114.10 would be off by 0.004 and fail.
            EXPECT_NEAR(n(q, "VALOR_IPI"), 1114.096, 0.0005);
        }
        descarta(e);
    });
}

INSTANTIATE_TEST_SUITE_P(Validade, SuframaTest, ::testing::Values(30, -5));

TEST_F(EditoresItensTest, ComputedTotalIsStoredInCents)
{
    // 10.333 kg at 3.00: 30.999, kept as the row's total always is, in cents.
    host->execute("UPDATE KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM SET PESO = 10.333, VALOR_UNITARIO = 3 WHERE ID_DEVOLUCAO_CLIENTE_ITEM = 1");
    devolucao(1, [&](TF_NotasEntradaDetalheItemDevolucao& e, plat::db::Query& q) {
        e.CalculaImpostos(true, true, true, true, true);
        // Compared as an exact double: the product 30.999 has to be rounded to 31.00 before it is
        // stored in the row.
        EXPECT_DOUBLE_EQ(n(q, "VALOR_TOTAL"), 31.00);
        // ICMS on the guide price (36.00 a kg over the 3.00 sold): 10.333 x 36.00 x 12 %.
        EXPECT_NEAR(n(q, "VALOR_ICMS"), 10.333 * 36 * 0.12, 1e-9);
        descarta(e);
    });
}

TEST_F(EditoresItensTest, OpeningAnItemRecomputesNothingFromTheItemEditedBefore)
{
    // The second item has another IPI situation and an ICMS base of its own.
    host->execute("UPDATE KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM SET SITUACAO_TRIBUTARIA_IPI = '02', BASE_CALCULO_ICMS = 999 "
                  "WHERE ID_DEVOLUCAO_CLIENTE_ITEM = 2");
    // Both items are edited within one opening of the detail, because a value remembered from the
    // first editor could reach the second only while the detail lives on.
    abre(4, [&](TF_NotasEntradaDetalhe& d) {
        plat::db::Query& q = *d.Q_Item_Devolucao;
        for (int item : {1, 2}) {
            ASSERT_TRUE(q.locate("ID_DEVOLUCAO_CLIENTE_ITEM", item));
            edita<TF_NotasEntradaDetalheItemDevolucao>(d.b_modifica_item_devolucao, "F_NotasEntradaDetalheItemDevolucao",
                                                       [&](TF_NotasEntradaDetalheItemDevolucao& e) {
                // The IPI situation is entered and left as the user does on the first item.
                plat::ui::focus(e.DBEditSTributariaIPI);
                // Moving the focus to the rate makes the situation edit lose it, which runs the
                // editor's handling of a left field.
                plat::ui::focus(e.DBEdtAliquotaIPI);
                if (item == 2) {
                    // The stored 999 has to survive. Item 2 has situation '02', so comparing it
                    // with the situation remembered from item 1 would look like a change and would
                    // rebuild the base.
                    EXPECT_DOUBLE_EQ(n(q, "BASE_CALCULO_ICMS"), 999);
                }
                descarta(e);
            });
        }
    });
}

TEST_F(EditoresItensTest, EnterInAnItemGridModifiesItsCurrentRow)
{
    abre(4, [&](TF_NotasEntradaDetalhe& d) {
        // The second item is chosen so that opening the first row by mistake would be noticed.
        ASSERT_TRUE(d.Q_Item_Devolucao->locate("ID_DEVOLUCAO_CLIENTE_ITEM", 2));
        // Queued directly and not through edita, because here a key press opens the editor and no
        // button is clicked.
        modal->then([&](Form& f) {
            // Enter must also leave the cursor where it was, since a grid may take that key as a
            // move to the next row.
            EXPECT_EQ(d.Q_Item_Devolucao->field("ID_DEVOLUCAO_CLIENTE_ITEM").asInteger(), 2);
            descarta(dynamic_cast<TF_NotasEntradaDetalheItemDevolucao&>(f));
        }, "F_NotasEntradaDetalheItemDevolucao");
        plat::ui::pressKey(d.DBGrid8->view(), Qt::Key_Return);
    });
    // Exactly one editor was opened: the key was neither ignored nor handled twice.
    EXPECT_EQ(modal->shown().count("F_NotasEntradaDetalheItemDevolucao"), 1);
}

TEST_F(EditoresItensTest, ReturnEditorAddsNoRowsAndLocksTheItemPanel)
{
    devolucao(1, [&](TF_NotasEntradaDetalheItemDevolucao& e, plat::db::Query&) {
        EXPECT_FALSE(e.B_Novo->isVisible());
        // The quantity is read-only and yet drawn in the normal window colour, so the colour alone
        // does not tell whether the edit accepts input.
        EXPECT_TRUE(e.DBEdit3->isReadOnly());
        EXPECT_FALSE(e.b_produto->isEnabled());
        // The authorized user's quantity keeps the window colour.
        EXPECT_EQ(e.DBEdit3->palette().color(QPalette::Base), plat::ui::colorFromName("clWindow"));
        descarta(e);
    });
}

// ---- Free description ----

TEST_F(EditoresItensTest, FreeDescriptionIcmsIsTheRateTimesTheTotalLessTheDeferral)
{
    abre(13, [&](TF_NotasEntradaDetalhe& d) {
        plat::db::Query& q = *d.Q_ItemNotaServico;
        q.first();
        edita<TF_NotasEntradaDetalheItemNota>(d.SpeedButton2, "F_NotasEntradaDetalheItemNota", [&](TF_NotasEntradaDetalheItemNota& e) {
            EXPECT_FALSE(e.DBEdit1->isEnabled());
            define(q, "Valor Total", 1000);
            define(q, "ALIQUOTA_ICMS", 12);
            define(q, "ICMS_DIFERIDO", 0);
            // The exit handler is called directly, without moving the focus, so just this one
            // recomputation runs on the values set above.
            e.DBEdit6Exit();
            EXPECT_DOUBLE_EQ(n(q, "VALOR_ICMS_NFE"), 120);
            define(q, "ICMS_DIFERIDO", 25);
            e.DBEdit6Exit();
            // 25 % of the 120 is deferred, which leaves 90. The handler starts again from total
            // and rate on every run; it does not work on the value it stored before.
            EXPECT_DOUBLE_EQ(n(q, "VALOR_ICMS_NFE"), 90);
            descarta(e);
        });
    });
}

// A changed quantity recomputes the total only: each tax follows when its rate edit is left.
TEST_F(EditoresItensTest, FreeDescriptionQuantityLeavesTheTaxesUntilTheirRatesAreLeft)
{
    abre(13, [&](TF_NotasEntradaDetalhe& d) {
        plat::db::Query& q = *d.Q_ItemNotaServico;
        q.first();
        edita<TF_NotasEntradaDetalheItemNota>(d.SpeedButton2, "F_NotasEntradaDetalheItemNota", [&](TF_NotasEntradaDetalheItemNota& e) {
            // Kept before the quantity changes, to prove below that the total moves while the ICMS
            // stands still.
            const double icms = n(q, "VALOR_ICMS_NFE");
            define(q, "QUANTIDADE", 1000);
            e.DBEdit3Exit();
            EXPECT_NEAR(n(q, "Valor Total"), 1000 * n(q, "VALOR_UNITARIO"), 1e-9);
            EXPECT_DOUBLE_EQ(n(q, "VALOR_ICMS_NFE"), icms);
            e.DBEdit6Exit();
            // The test sets no rate, so the 17 % comes from the demo row. Changing the ICMS rate
            // or deferral of that row would break this check.
            EXPECT_NEAR(n(q, "VALOR_ICMS_NFE"), n(q, "Valor Total") * 0.17, 1e-9);
            descarta(e);
        });
    });
}

TEST_F(EditoresItensTest, FreeDescriptionPisCofinsWithoutCreditIsZeroedAndDisabled)
{
    abre(13, [&](TF_NotasEntradaDetalhe& d) {
        plat::db::Query& q = *d.Q_ItemNotaServico;
        q.first();
        edita<TF_NotasEntradaDetalheItemNota>(d.SpeedButton2, "F_NotasEntradaDetalheItemNota", [&](TF_NotasEntradaDetalheItemNota& e) {
            // The page has to be in front first, because an edit on a hidden page cannot take the
            // keyboard focus.
            e.pcTrbutacao->setActivePage(e.tbsPisCofins);
            // Enters a code as a user would. Selecting the old text makes the typed code replace
            // it, and leaving the edit triggers the recomputation and the enabling.
            auto digita = [&](const char* codigo) {
                plat::ui::focus(e.dbeSituacaoTributariaPisCofins);
                e.dbeSituacaoTributariaPisCofins->selectAll();
                plat::ui::typeText(e.dbeSituacaoTributariaPisCofins, QString::fromLatin1(codigo));
                plat::ui::leave(e.dbeSituacaoTributariaPisCofins);
            };
            digita("70");
            for (const char* campo : {"ALIQUOTA_PERCENTUAL_PIS", "VALOR_PIS_NFE", "ALIQUOTA_PERCENTUAL_COFINS", "VALOR_COFINS_NFE", "CRED_PRESUMIDO_PISCOFINS"})
                EXPECT_EQ(n(q, campo), 0) << campo;
            // One edit of each tax is checked, a rate and a value. The casts give the list a
            // single element type.
            for (QWidget* w : {static_cast<QWidget*>(e.dbeAliquotaPis), static_cast<QWidget*>(e.dbeValorCofins)}) {
                EXPECT_FALSE(w->isEnabled());
                EXPECT_EQ(w->palette().color(QPalette::Base), plat::ui::colorFromName("clInactiveBorder"));
            }
            // A code with credit enables the edits again, so the disabling is not final for the
            // open editor.
            digita("50");
            EXPECT_TRUE(e.dbeAliquotaPis->isEnabled());
            EXPECT_TRUE(e.dbeValorCofins->isEnabled());
            descarta(e);
        });
    });
}

// ---- Livestock species ----

struct CasoEspecie {
    double baseArmazenada, icmsArmazenado;
    // True when the stored figures differ from the recomputed ones, so that closing has to ask.
    bool pergunta;
};

class SpeciesOpeningTest : public EditoresItensTest, public ::testing::WithParamInterface<CasoEspecie> {};

// A taxed item of 5000.00 at 12 %: opening recomputes base 5000.00 and ICMS 600.00; closing asks
// only when that changed what was stored.
TEST_P(SpeciesOpeningTest, OpeningRecomputesAndClosingAsksOnlyWhenAValueChanged)
{
    const CasoEspecie c = GetParam();
    host->execute(QStringLiteral("UPDATE KALVO_PEC.ITEM_ESPECIE_NOTA SET CODIGO_SITUACAO_TRIBUTARIA = '000', ALIQUOTA_ICMS = 12, "
                                 "REDUCAO_BASE_ICMS = 0, ICMS_DIFERIDO = 0, VALOR_UNITARIO = 250, QUANTIDADE = 20, VALOR_TOTAL = 5000, "
                                 "BASE_CALCULO_ICMS = %1, VALOR_ICMS_NFE = %2, BASE_CALCULO_IPI = 5000, BASE_CALCULO_PIS = 5000 "
                                 "WHERE ID_ITEM_ESPECIE_NOTA = 8")
                      .arg(c.baseArmazenada).arg(c.icmsArmazenado).toStdString());
    abre(37, [&](TF_NotasEntradaDetalhe& d) {
        plat::db::Query& q = *d.Q_ItemEspecieNota;
        ASSERT_TRUE(q.locate("ID_ITEM_ESPECIE_NOTA", 8));
        edita<TF_NotasEntradaDetalheItemEspecie>(d.SpeedButton3, "F_NotasEntradaDetalheItemEspecie",
                                                 [&](TF_NotasEntradaDetalheItemEspecie& e) {
            EXPECT_DOUBLE_EQ(n(q, "BASE_CALCULO_ICMS"), 5000);
            EXPECT_DOUBLE_EQ(n(q, "VALOR_ICMS_NFE"), 600);
            // Registered only for the changed row. This is also why the test does not close
            // through descarta, which expects the question in every case.
            if (c.pergunta) dialogs->expect(MsgType::Confirmation, QString::fromUtf8(PerguntaGravar), Result::No);
            e.B_Sair->click();
        });
    });
    // Nothing was saved.
    EXPECT_DOUBLE_EQ(naBase("SELECT BASE_CALCULO_ICMS FROM KALVO_PEC.ITEM_ESPECIE_NOTA WHERE ID_ITEM_ESPECIE_NOTA = 8"), c.baseArmazenada);
}

// The stored 4800.00 and 576.00 agree with each other at 12 % but not with the item's total of
// 5000.00, so opening changes them. The second row already holds the recomputed figures.
INSTANTIATE_TEST_SUITE_P(Armazenado, SpeciesOpeningTest,
                         ::testing::Values(CasoEspecie{4800, 576, true}, CasoEspecie{5000, 600, false}));

TEST_F(EditoresItensTest, SpeciesUntaxedIpiAddsTheIpiValueToItsBase)
{
    abre(37, [&](TF_NotasEntradaDetalhe& d) {
        plat::db::Query& q = *d.Q_ItemEspecieNota;
        ASSERT_TRUE(q.locate("ID_ITEM_ESPECIE_NOTA", 8));
        edita<TF_NotasEntradaDetalheItemEspecie>(d.SpeedButton3, "F_NotasEntradaDetalheItemEspecie",
                                                 [&](TF_NotasEntradaDetalheItemEspecie& e) {
            define(q, "VALOR_TOTAL", 5000);
            define(q, "VALOR_IPI_NFE", 50);
            // The IPI situation "03" is the untaxed one and "70" is the PIS/COFINS code without
            // credit.
            e.verifica_situacao("000", "03", "70", false, true, true, true, true);
            // 5000 + 50. The IPI value has to be added to the base before it is zeroed; in the
            // opposite order the base would stay at 5000.
            EXPECT_DOUBLE_EQ(n(q, "BASE_CALCULO_IPI"), 5050);
            EXPECT_EQ(n(q, "VALOR_IPI_NFE"), 0);
            EXPECT_EQ(n(q, "ALIQUOTA_IPI_NFE"), 0);
            // Without credit the PIS/COFINS edits are disabled.
            EXPECT_FALSE(e.DBEdit53->isEnabled());
            descarta(e);
        });
    });
}

} // namespace
