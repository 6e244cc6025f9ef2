// The invoice detail's tax and freight tabs and their row dialogs, hosted by a small form named
// as the detail, on the demo database: which rows each grid shows per country and freight flag,
// the post rules of both datasets with their messages, the dialogs' exits, searches and locks.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <QDate>
#include <QDateEdit>
#include <QVBoxLayout>
#include "frame/C_PesquisaGlobal.h"
#include "tests/support/LibraryTestSupport.h"
#include "tests/invoices/ListaNotas.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalheOutraTributacao.h"
#include "invoices/U_NotasEntradaDetalheTributacao.h"
#include "invoices/U_NotasEntradaDetalhe_Impostos.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Colors.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "platform/ui/grid/DataGrid.h"

namespace erpdb { void registerInvoiceRoutines(); void registerPermissionsRoutines(); }

namespace {

using plat::Variant;
using plat::db::Query;
using plat::ui::Form;
using plat::ui::MsgType;
using plat::ui::Result;
using U_NotasEntradaDetalhe::AbaImpostos;
using U_NotasEntradaDetalheOutraTributacao::F_NotasEntradaDetalheOutraTributacao;
using U_NotasEntradaDetalheTributacao::F_NotasEntradaDetalheTributacao;

const char* const TipoInvalido = "Tipo imposto inválido !";
const char* const RetencaoObrigatoria = "Atenção! É obrigatório informar o Código de Retenção. Por favor verifique.";
// The post of the dataset and the exit step of the dialog's code field give this same text, so one
// constant serves both.
const char* const RetencaoNaoPermitida =
    "Atenção! Este tipo de retenção não é permitido para este imposto! Verifique o cadastro de Tipo Imposto!";
const char* const NaturezaObrigatoria = "É obrigatório informar a Natureza de Operação! Por favor Verifique!";

// The demo company database handed to the library, the fiscal user on company 1.
class BancoDemo : public librarytest::LibraryTest {
protected:
    // Registers the routines, then sets user and company, before a derived fixture creates forms
    // and queries that depend on them.
    BancoDemo() : LibraryTest(true)
    {
        erpdb::registerInvoiceRoutines();
        erpdb::registerPermissionsRoutines();
        sync();
        host->session().user = "FISCAL";
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
    }
};

// Stands in for the list and the detail with two plain forms that carry their names, and puts a
// real AbaImpostos on two pages. Tests call abre() and then drive the component through aba; the
// callbacks it would make to the detail end in mudancas and abaDevolucao.
class DetalheImpostosTest : public BancoDemo {
protected:
    DetalheImpostosTest()
    {

        // The list's invoice dataset, as far as the dialogs read it.
        lista = new Form(nullptr, QStringLiteral("F_NotasEntrada"));
        nota = new Query(lista);
        // Form name and object name together make up the path by which components are looked up,
        // as in "F_NotasEntradaDetalhe.Q_Grid_Tributacao". Renaming one of them breaks the lookup.
        nota->setObjectName(QStringLiteral("Q_Nota_Entrada"));
        // DESC_ORIGEM reads 'DEVOLUCAO' when a customer return refers to the invoice and is an
        // empty text otherwise. CHAVE is filled by abre().
        nota->sql.assign({QStringLiteral("SELECT N.*, CASE WHEN EXISTS (SELECT 1 FROM KALVO_VEN.DEVOLUCAO_CLIENTE D"),
                          QStringLiteral("  WHERE D.SEQUENCIAL_NOTA_ENTRADA = N.SEQUENCIAL_NOTA_ENTRADA) THEN 'DEVOLUCAO' ELSE '' END DESC_ORIGEM"),
                          QStringLiteral("  FROM KALVO_MAT.V_NOTA_ENTRADA N WHERE N.SEQUENCIAL_NOTA_ENTRADA = :CHAVE")});

        detalhe = new Form(nullptr, QStringLiteral("F_NotasEntradaDetalhe"));
        auto* paginas = new plat::ui::PageControl(detalhe);
        auto* layout = new QVBoxLayout(detalhe);
        layout->addWidget(paginas);
        impostos = paginas->addSheet(QStringLiteral("TabImpostos"), QStringLiteral("Impostos"));
        frete = paginas->addSheet(QStringLiteral("TabRateioFrete"), QStringLiteral("Rateio de Frete"));
        // The component receives the form and both pages by reference, so they must exist before
        // it and outlive it.
        aba = std::make_unique<AbaImpostos>(*detalhe, *impostos, *frete);
        aba->CriaEditores();
        // Counts how often the component asks the detail to refresh its tabs.
        aba->MudaAba = [this] { ++mudancas; };
        // The flag is read when the component asks, so a test can set abaDevolucao after
        // construction and before it opens an invoice.
        aba->AbaDevolucaoVisivel = [this] { return abaDevolucao; };
        detalhe->resize(900, 600);
        detalhe->show();
    }
    ~DetalheImpostosTest() override
    {
        // The component goes first because it refers to the form and its pages. The two forms have
        // no parent, so they are deleted here explicitly.
        aba.reset();
        delete detalhe;
        delete lista;
        processDeferredDeletes();
    }

    // Opens an invoice in both places: first the list's dataset, which the dialogs consult, then
    // the grids of the component. The defaults stand for an invoice without freight in Brazil.
    void abre(int sequencial, int ehFrete = 0, int pais = 55)
    {
        // Closed before the parameter changes, so that the following open runs the query for the
        // new invoice.
        nota->close();
        nota->param(QStringLiteral("CHAVE")).setValue(sequencial);
        nota->open();
        aba->Abre(sequencial, ehFrete, pais);
    }

    // Returns the tax type codes in grid order. The loop leaves the dataset at its end, so a test
    // must locate a row before it reads fields.
    static std::vector<int> tipos(Query& q)
    {
        std::vector<int> out;
        for (q.first(); !q.eof(); q.next()) out.push_back(q.field(QStringLiteral("CODIGO_TIPO_IMPOSTO")).asInteger());
        return out;
    }

    // A new other tax in the cache with the given values (as the dialog leaves them).
    void novaOutra(int tipo, const Variant& natureza, const Variant& retencao = Variant::null())
    {
        // Leaves the row in Insert without posting it: the caller posts and checks the result.
        // Without a third argument the retention code is null.
        Query& q = *aba->Q_Outra_Tributacao;
        q.insert();
        q.field(QStringLiteral("CODIGO_TIPO_IMPOSTO")).setValue(tipo);
        q.field(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).setValue(natureza);
        q.field(QStringLiteral("CODIGO_RETENCAO")).setValue(retencao);
        q.field(QStringLiteral("BASE_CALCULO")).setValue(1000);
    }

    // Goes through text whatever the column type is, so results are compared as strings.
    Variant escalar(const std::string& sql) { return Variant(QString::fromStdString(host->scalar(sql).asText())); }
    long long conta(const std::string& sql) { return host->scalar(sql).asInteger(); }

    Form* lista = nullptr;
    Query* nota = nullptr;
    Form* detalhe = nullptr;
    plat::ui::TabSheet* impostos = nullptr;
    plat::ui::TabSheet* frete = nullptr;
    // Released in the destructor body. Left to the automatic destruction of members, it would go
    // after the forms it refers to.
    std::unique_ptr<AbaImpostos> aba;
    // Calls of MudaAba since the fixture was built.
    int mudancas = 0;
    // The answer given to AbaDevolucaoVisivel; tests of a return invoice set it to true.
    bool abaDevolucao = false;
};

// ---- What the grids show ----

TEST_F(DetalheImpostosTest, ComponentsAreFoundUnderTheDetailsName)
{
    // These names are looked up as text at run time, so a renamed or unregistered component shows
    // up here and not at compile time.
    for (const char* nome : {"Q_Grid_Tributacao", "ds_grid_tributacao", "Q_Outra_Tributacao", "DS_Outra_Tributacao",
                             "Q_Frete_Nota", "DS_Frete_Nota", "DBGrid4", "DBGrid5", "DBGrid6", "b_update_tributacao",
                             "b_adiciona_outros_impostos", "b_modifica_outros_impostos", "b_del_tributacao",
                             "b_modifica_frete"})
        EXPECT_NE(plat::db::findComponent(QStringLiteral("F_NotasEntradaDetalhe.") + QString::fromLatin1(nome)), nullptr) << nome;
    // CriaEditores() in the fixture has created both dialogs. The ASSERTs stop the test before the
    // pointers are used.
    ASSERT_NE(F_NotasEntradaDetalheTributacao, nullptr);
    ASSERT_NE(F_NotasEntradaDetalheOutraTributacao, nullptr);
    EXPECT_EQ(F_NotasEntradaDetalheTributacao->DataSource, aba->ds_grid_tributacao);
    EXPECT_EQ(F_NotasEntradaDetalheOutraTributacao->DataSource, aba->DS_Outra_Tributacao);
    // The two dialogs differ in ownership: the tax-row dialog belongs to the detail form, the
    // other-tax dialog has no owner.
    EXPECT_EQ(F_NotasEntradaDetalheTributacao->owner(), detalhe);
    EXPECT_EQ(F_NotasEntradaDetalheOutraTributacao->owner(), nullptr);
    EXPECT_EQ(aba->GrpTributacao->title(), "ICMS/IPI/PIS/COFINS/ISS");
    EXPECT_EQ(aba->GrpOutrosImpostos->title(), "Outros Impostos");
    // Neither dialog offers New: the tax grid could not store the row, and other taxes are
    // added through the tab's Add.
    EXPECT_FALSE(F_NotasEntradaDetalheTributacao->B_Novo->isVisibleTo(F_NotasEntradaDetalheTributacao));
    EXPECT_FALSE(F_NotasEntradaDetalheOutraTributacao->B_Novo->isVisibleTo(F_NotasEntradaDetalheOutraTributacao));
}

// Type 5 is left out as a withholding, and row 903 because of its taxation type 6. That leaves 1,
// 2, 3, 4 and 11, five rows in total.
TEST_F(DetalheImpostosTest, TaxGridShowsTheMainTaxesByFreightFlagInTaxationOrder)
{
    // An ISS row, a withholding and a tax row of an unknown taxation type on the packaging invoice.
    host->execute("INSERT INTO KALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO) VALUES (901, 2, 11, 1, 100, 5, 5)");
    host->execute("INSERT INTO KALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO) VALUES (902, 2, 5, 1, 100, 1.5, 1.5)");
    host->execute("INSERT INTO KALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO) VALUES (903, 2, 2, 6, 100, 5, 5)");
    // Row 7 is the IPI row. With taxation type 2 it has to sort behind the rows of type 1.
    host->execute("UPDATE KALVO_MAT.TRIBUTACAO_ENTRADA SET CODIGO_TIPO_TRIBUTACAO = 2 WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = 7");
    abre(2, 0);
    Query& q = *aba->Q_Grid_Tributacao;
    std::vector<int> t = tipos(q);
    EXPECT_EQ(t.size(), 5u);
    EXPECT_EQ(t.back(), 2);   // IPI, now exempt, after every taxed row
    // Sorted only after the last element was checked. The order among rows of the same taxation
    // type is not part of the test, so the rest is compared as a set.
    std::sort(t.begin(), t.end());
    EXPECT_EQ(t, (std::vector<int>{1, 2, 3, 4, 11}));
    ASSERT_TRUE(q.locate(QStringLiteral("CODIGO_TIPO_IMPOSTO"), 1));
    EXPECT_EQ(q.field(QStringLiteral("TIPO_IMPOSTO")).asString(), "ICMS");
    EXPECT_EQ(q.field(QStringLiteral("TRIBUTACAO")).asString(), "Tributado");
    EXPECT_EQ(q.field(QStringLiteral("DESCRICAO_NATUREZA_OPERACAO")).asString(), QString::fromUtf8("Compra para industrialização ou produção rural"));
    // displayText carries the field's format with Brazilian separators: two decimals for the
    // value, four for the rate.
    EXPECT_EQ(q.field(QStringLiteral("IMPOSTO_CREDITADO")).displayText(), "2.822,21");
    EXPECT_EQ(q.field(QStringLiteral("ALIQUOTA")).displayText(), "12,0000");
    ASSERT_TRUE(q.locate(QStringLiteral("CODIGO_TIPO_IMPOSTO"), 11));
    EXPECT_EQ(q.field(QStringLiteral("TIPO_IMPOSTO")).asString(), "ISS");

    abre(2, 1);
    t = tipos(q);
    std::sort(t.begin(), t.end());
    // With the freight flag the ISS row, type 11, leaves this grid. The other-tax grid shows it
    // instead, as the country cases below check.
    EXPECT_EQ(t, (std::vector<int>{1, 2, 3, 4}));

    // abre() still passes country 55, so the new name IVA for type 1 comes from the company's
    // country in the configuration and not from the argument.
    host->execute("UPDATE KALVO.CONFIG_KALVO SET CODIGO_PAIS_EMPRESA = 5860");
    abre(2, 0);
    ASSERT_TRUE(q.locate(QStringLiteral("CODIGO_TIPO_IMPOSTO"), 1));
    EXPECT_EQ(q.field(QStringLiteral("TIPO_IMPOSTO")).asString(), "IVA");
}

struct PaisCase {
    const char* label;
    int pais;
    int frete;
    // The expected codes in ascending order, because the test sorts what it reads.
    std::vector<int> tipos;
};
// GoogleTest finds this by the parameter's type and prints the label in its output instead of the
// raw bytes of the struct.
void PrintTo(const PaisCase& c, std::ostream* os) { *os << c.label; }

class OutrosImpostosPorPais : public DetalheImpostosTest, public ::testing::WithParamInterface<PaisCase> {};

// Row 913 repeats type 5 with taxation type 2. If it were not filtered out, the result would hold
// 5 twice and differ from the expected list.
TEST_P(OutrosImpostosPorPais, OtherTaxGridHidesTheMainTaxesOnlyInBrazil)
{
    // The freight bill has ICMS and IRRF at taxation type 1; add ISS, a withheld ISS and an
    // IRRF of another taxation type (never an other tax).
    host->execute("INSERT INTO KALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO) VALUES (911, 19, 11, 1, 10)");
    host->execute("INSERT INTO KALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO) VALUES (912, 19, 12, 1, 10)");
    host->execute("INSERT INTO KALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO) VALUES (913, 19, 5, 2, 10)");
    abre(19, GetParam().frete, GetParam().pais);
    std::vector<int> t = tipos(*aba->Q_Outra_Tributacao);
    std::sort(t.begin(), t.end());
    EXPECT_EQ(t, GetParam().tipos);
    EXPECT_TRUE(aba->b_modifica_outros_impostos->isEnabled());
    EXPECT_TRUE(aba->ModificaOutros1->isEnabled());
    // The walk in tipos() ended past the last row, so the IRRF row is located again before its
    // fields are read.
    ASSERT_TRUE(aba->Q_Outra_Tributacao->locate(QStringLiteral("CODIGO_TIPO_IMPOSTO"), 5));
    EXPECT_EQ(aba->Q_Outra_Tributacao->field(QStringLiteral("NOME_IMPOSTO")).asString(), "IRRF - IMPOSTO DE RENDA RETIDO NA FONTE");
    EXPECT_EQ(aba->Q_Outra_Tributacao->field(QStringLiteral("CODIGO_RETENCAO")).asInteger(), 8767);
    EXPECT_EQ(aba->Q_Outra_Tributacao->field(QStringLiteral("IMPOSTO_CREDITADO")).displayText(), "48,50");
}

// In Brazil types 1 to 4 stay out of this grid, and ISS, type 11, appears only with the freight
// flag. For country 595 the same rows show 1 and 11 as well, without that flag.
INSTANTIATE_TEST_SUITE_P(Paises, OutrosImpostosPorPais,
                         ::testing::Values(PaisCase{"BrazilNoFreight", 55, 0, {5, 12}},
                                           PaisCase{"BrazilFreightShowsIss", 55, 1, {5, 11, 12}},
                                           PaisCase{"OtherCountrySeesEveryType", 595, 0, {1, 5, 11, 12}}));

// EH_FRETE comes from the invoice view through the list's dataset. The second abre() shows that
// the value follows the invoice.
TEST_F(DetalheImpostosTest, FreightBillsAreMarkedOnTheInvoiceRow)
{
    abre(19);
    EXPECT_EQ(nota->field(QStringLiteral("EH_FRETE")).asInteger(), 1);
    abre(2);
    EXPECT_EQ(nota->field(QStringLiteral("EH_FRETE")).asInteger(), 0);
}

TEST_F(DetalheImpostosTest, ModifyButtonsFollowTheRowsAfterEachOpen)
{
    // Invoice 2 has neither other taxes nor freight rows, so the buttons and the menu item are
    // off. Opening invoice 19 afterwards must switch the buttons on again.
    abre(2);
    EXPECT_FALSE(aba->b_modifica_outros_impostos->isEnabled());
    EXPECT_FALSE(aba->ModificaOutros1->isEnabled());
    EXPECT_FALSE(aba->b_modifica_frete->isEnabled());
    abre(19, 1);
    EXPECT_TRUE(aba->b_modifica_outros_impostos->isEnabled());
    EXPECT_TRUE(aba->b_modifica_frete->isEnabled());
    EXPECT_EQ(aba->Q_Frete_Nota->recordCount(), 3);
    EXPECT_EQ(aba->Q_Frete_Nota->field(QStringLiteral("VALOR_TOTAL")).displayFormat, "###,###,##0.00");
}

// ---- The tax-row dialog ----

TEST_F(DetalheImpostosTest, TaxRowModifyWithAnEmptyGridOpensNoDialogButRefreshesTheTabs)
{
    abre(3);
    ASSERT_TRUE(aba->Q_Grid_Tributacao->isEmpty());
    aba->b_update_tributacao->click();   // the modal runner fails the test if a dialog shows
    // The refresh is requested even though there was no row to edit, while the taxes are not
    // marked as changed.
    EXPECT_EQ(mudancas, 1);
    EXPECT_FALSE(aba->alterou_tributacao);
}

// The first half saves through the dialog. The second half changes codes directly on the dataset
// to show that the update writes the observations and nothing else of the row.
TEST_F(DetalheImpostosTest, TaxRowPostStoresOnlyTheObservationsAndMarksTheTaxesChanged)
{
    abre(2);
    auto* dlg = F_NotasEntradaDetalheTributacao;
    modal->then([&](Form&) {
        EXPECT_EQ(dlg->nota_devolucao, 0);
        EXPECT_FALSE(dlg->cxDBRadioGroup1->isEnabled());
        EXPECT_FALSE(dlg->cx->isEnabled());
        // The dialog's height is fitted to the tax panel plus 80, so a change to the panel moves
        // this value with it.
        EXPECT_EQ(dlg->height(), dlg->PnlTributacao->height() + 80);
        for (QWidget* w : {dlg->DBEdit6, dlg->DBEdit7, dlg->DBEdit8, dlg->DBEdit5}) EXPECT_FALSE(w->isEnabled());
        // The other edits are disabled, so the focus has to start on the observations.
        EXPECT_EQ(dlg->FirstTabField, dlg->DBEdit9);
        EXPECT_EQ(dlg->cxDBRadioGroup1->itemIndex(), 0);
        plat::ui::typeText(dlg->DBEdit9, "Conferido com o DANFE");
        dlg->B_Grava->click();
    }, "F_NotasEntradaDetalheTributacao");
    aba->b_update_tributacao->click();
    // Set by a save. Opening the dialog and leaving it without saving keeps the flag false, as the
    // rate test below shows.
    EXPECT_TRUE(aba->alterou_tributacao);
    EXPECT_EQ(mudancas, 1);
    EXPECT_EQ(escalar("SELECT OBSERVACOES FROM KALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = 6").toString(),
              "Conferido com o DANFE");

    // The post names the tax and taxation types from their codes; the database keeps its own.
    Query& q = *aba->Q_Grid_Tributacao;
    ASSERT_TRUE(q.locate(QStringLiteral("SEQUENCIAL_TRIBUTACAO_ENTRADA"), 6));
    q.edit();
    // Codes and base are given values that differ from the stored ones, 1, 1 and 23518.4. The
    // names in the grid must follow the new codes, while the final count must still find the old
    // ones in the table.
    q.field(QStringLiteral("CODIGO_TIPO_IMPOSTO")).setValue(2);
    q.field(QStringLiteral("CODIGO_TIPO_TRIBUTACAO")).setValue(4);
    q.field(QStringLiteral("BASE_CALCULO")).setValue(1);
    q.field(QStringLiteral("OBSERVACOES")).setValue(QStringLiteral("Revisado"));
    q.post();
    EXPECT_EQ(q.field(QStringLiteral("TIPO_IMPOSTO")).asString(), "IPI");
    EXPECT_EQ(q.field(QStringLiteral("TRIBUTACAO")).asString(), QString::fromUtf8("Diferença"));
    // The post changed just the cached row. applyUpdates sends it to the database and
    // commitUpdates then settles the cache.
    q.applyUpdates();
    q.commitUpdates();
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = 6 "
                    "AND CODIGO_TIPO_IMPOSTO = 1 AND CODIGO_TIPO_TRIBUTACAO = 1 AND BASE_CALCULO = 23518.4 AND OBSERVACOES = 'Revisado'"),
              1);
}

TEST_F(DetalheImpostosTest, ReturnInvoiceLocksEverythingButTheObservations)
{
    // Set before the invoice is opened, so the component sees the return tab as visible from the
    // start.
    abaDevolucao = true;
    abre(4);
    auto* dlg = F_NotasEntradaDetalheTributacao;
    const QColor menu = plat::ui::colorFromName(QStringLiteral("clMenu"));
    modal->then([&](Form&) {
        EXPECT_EQ(dlg->nota_devolucao, 1);
        EXPECT_FALSE(dlg->cxDBRadioGroup1->isEnabled());
        EXPECT_FALSE(dlg->cx->isEnabled());
        for (QWidget* w : {dlg->DBEdit6, dlg->DBEdit7, dlg->DBEdit8, dlg->DBEdit5}) {
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
            // Locked edits also change their background to the menu colour, so the user can see
            // that they are closed.
            EXPECT_EQ(w->palette().color(QPalette::Base), menu) << w->objectName().toStdString();
        }
        EXPECT_TRUE(dlg->DBEdit9->isEnabled());
        // Nothing was changed, so leaving asks no question. The tabs are refreshed all the same,
        // as the count after the click shows.
        dlg->B_Sair->click();
    }, "F_NotasEntradaDetalheTributacao");
    aba->b_update_tributacao->click();
    EXPECT_EQ(mudancas, 1);
}

TEST_F(DetalheImpostosTest, TaxRowRateExitAndTheIpiChoice)
{
    abre(2);
    auto* dlg = F_NotasEntradaDetalheTributacao;
    modal->then([&](Form&) {
        Query& q = *aba->Q_Grid_Tributacao;
        // The edits are disabled on this invoice, but the dataset behind them is in edit and takes
        // values from code. The exit step then computes 1000 * 18 / 100 = 180.
        q.field(QStringLiteral("BASE_CALCULO")).setValue(1000);
        q.field(QStringLiteral("ALIQUOTA")).setValue(18);
        dlg->DBEdit7Exit();
        EXPECT_DOUBLE_EQ(q.field(QStringLiteral("IMPOSTO_CREDITADO")).asFloat(), 180.0);

        // IPI without IPI recovery: rate and value show 0 and stay disabled.
        host->execute("UPDATE KALVO.CONFIG_KALVO SET RECUPERA_IPI = 0");
        // Index 1 is IPI and index 0 ICMS. The configuration was changed while the dialog was
        // open, so the choice has to read RECUPERA_IPI at the moment it is made.
        dlg->cxDBRadioGroup1->setItemIndex(1);
        for (plat::ui::DbEdit* e : {dlg->DBEdit7, dlg->DBEdit8}) {
            EXPECT_EQ(e->text(), "0");
            EXPECT_FALSE(e->isEnabled());
        }
        // With recovery and a taxed row: rate and value open, the corresponding rate closes.
        host->execute("UPDATE KALVO.CONFIG_KALVO SET RECUPERA_IPI = 1");
        // The choice goes to 0 and back to 1 because IPI is already selected, and setting the same
        // index again would be no change.
        dlg->cxDBRadioGroup1->setItemIndex(0);
        dlg->cxDBRadioGroup1->setItemIndex(1);
        EXPECT_TRUE(dlg->DBEdit7->isEnabled());
        EXPECT_TRUE(dlg->DBEdit8->isEnabled());
        EXPECT_FALSE(dlg->DBEdit5->isEnabled());
        dialogs->expect(MsgType::Confirmation, "Dados alterados. Deseja gravar o registro?", Result::No);
        dlg->B_Sair->click();
    }, "F_NotasEntradaDetalheTributacao");
    aba->b_update_tributacao->click();
    // The stored value is the 12 % of 23518.40, 2822.208 rounded to 2822.21. Neither the 180 nor
    // the choice of IPI reached the table, because the question was answered with No.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = 6 AND IMPOSTO_CREDITADO = 2822.21"), 1);
    EXPECT_FALSE(aba->alterou_tributacao);
}

// ---- Other taxes: post checks ----

struct TipoCase {
    const char* label;
    // The invoice decides the category against which a limited tax type is checked.
    int nota;
    int pais;
    int frete;
    int tipo;
    // True when the post must go through, false when it must stop with TipoInvalido.
    bool valido;
};
// Prints the label of the case in the GoogleTest output.
void PrintTo(const TipoCase& c, std::ostream* os) { *os << c.label; }

class TipoOutroImposto : public DetalheImpostosTest, public ::testing::WithParamInterface<TipoCase> {};

TEST_P(TipoOutroImposto, TaxTypeMustBeOfTheCountryAndTheCategory)
{
    const TipoCase& c = GetParam();
    abre(c.nota, c.frete, c.pais);
    // The nature is filled in so that the check for a required nature does not refuse the row in
    // place of the tax type.
    novaOutra(c.tipo, 1101);
    if (c.valido) {
        aba->Q_Outra_Tributacao->post();
        EXPECT_EQ(aba->Q_Outra_Tributacao->state(), plat::db::DataSetState::Browse);
        // An accepted row sits posted in the cache and is dropped with cancelUpdates. A refused
        // one is still being inserted, so cancel is enough in the other branch.
        aba->Q_Outra_Tributacao->cancelUpdates();
    } else {
        dialogs->expect(MsgType::Error, TipoInvalido);
        EXPECT_THROW(aba->Q_Outra_Tributacao->post(), plat::SilentAbort);
        EXPECT_EQ(aba->Q_Outra_Tributacao->state(), plat::db::DataSetState::Insert);
        aba->Q_Outra_Tributacao->cancel();
    }
}

// Type 11 is refused on goods and accepted on freight, matching the grid in which it is shown.
// Type 1 is valid for country 595 but not for 55, and type 12 the other way round. Type 8 depends
// on the category: refused on invoice 2, accepted on the cattle invoice 1.
INSTANTIATE_TEST_SUITE_P(
    Tipos, TipoOutroImposto,
    ::testing::Values(TipoCase{"BrazilIcmsIsNoOtherTax", 2, 55, 0, 1, false},
                      TipoCase{"BrazilIssOnGoods", 2, 55, 0, 11, false},
                      TipoCase{"BrazilIssOnFreight", 19, 55, 1, 11, true},
                      TipoCase{"BrazilCofinsOnFreight", 19, 55, 1, 4, false},
                      TipoCase{"BrazilWithheldIss", 2, 55, 0, 12, true},
                      TipoCase{"OtherCountryIva", 2, 595, 0, 1, true},
                      TipoCase{"TypeOfAnotherCountry", 2, 595, 0, 12, false},
                      TipoCase{"CategoryLimitedNotListed", 2, 55, 0, 8, false},
                      TipoCase{"CategoryLimitedListed", 1, 55, 0, 8, true},
                      TipoCase{"NotForIncomingInvoices", 2, 55, 0, 14, false},
                      TipoCase{"UnknownType", 2, 55, 0, 99, false}));

// A retention code has to be linked to the tax type, not just be present in the table. The rule is
// checked in the post and again in the exit step of the dialog.
TEST_F(DetalheImpostosTest, WithholdingCodeNotPermittedForTheTaxIsRejectedEvenWhenItExists)
{
    abre(19, 1);
    // 5952 exists, but for the retained CSLL/PIS/COFINS, not for IRRF.
    ASSERT_EQ(conta("SELECT COUNT(*) FROM KALVO_FIS.TIPO_RETENCAO_IRRF WHERE CODIGO_RETENCAO = 5952"), 1);
    novaOutra(5, 2353, 5952);
    dialogs->expect(MsgType::Warning, RetencaoNaoPermitida);
    EXPECT_THROW(aba->Q_Outra_Tributacao->post(), plat::SilentAbort);

    // The refused row is still in Insert, so correcting the code and posting again is enough.
    aba->Q_Outra_Tributacao->field(QStringLiteral("CODIGO_RETENCAO")).setValue(1708);
    aba->Q_Outra_Tributacao->post();
    // The user enters the code 1708; the post resolves it to the id that is stored, here 1.
    EXPECT_EQ(aba->Q_Outra_Tributacao->field(QStringLiteral("ID_TIPO_RETENCAO_IRRF")).asInteger(), 1);

    // The dialog's exit of the code says the same, and "not found" for a code of 0.
    auto* dlg = F_NotasEntradaDetalheOutraTributacao;
    Query& q = *aba->Q_Outra_Tributacao;
    // The posted row is still in the cache, so it can be edited again without having been stored.
    q.edit();
    q.field(QStringLiteral("CODIGO_RETENCAO")).setValue(5952);
    dialogs->expect(MsgType::Warning, RetencaoNaoPermitida);
    EXPECT_THROW(dlg->DBEdit6Exit(), plat::SilentAbort);
    q.field(QStringLiteral("CODIGO_RETENCAO")).setValue(0);
    dialogs->expect(MsgType::Warning, "Atenção! Código Retenção não localizado. Por favor verifique.");
    EXPECT_THROW(dlg->DBEdit6Exit(), plat::SilentAbort);
    q.field(QStringLiteral("CODIGO_RETENCAO")).setValue(8045);
    dlg->DBEdit6Exit();
    EXPECT_EQ(q.field(QStringLiteral("DESCRICAO_CODIGO_RETENCAO")).asString(), QString::fromUtf8("Comissões e corretagens pagas a pessoa jurídica"));
    // Two steps are needed: cancel drops the current edit, cancelUpdates the inserted row behind
    // it.
    q.cancel();
    q.cancelUpdates();
}

// Whether a code is required depends on the panel being visible, so the test switches the panel by
// hand. Each refused post leaves the row in Insert for the next attempt.
TEST_F(DetalheImpostosTest, OtherTaxChecksRunInOrderWithTheirMessages)
{
    abre(19, 1);
    auto* dlg = F_NotasEntradaDetalheOutraTributacao;
    Query& q = *aba->Q_Outra_Tributacao;
    // A code-asking tax with neither code nor nature: the code comes first.
    dlg->PanelCodigoRetencao->setVisible(true);
    novaOutra(5, Variant::null());
    dialogs->expect(MsgType::Warning, RetencaoObrigatoria);
    EXPECT_THROW(q.post(), plat::SilentAbort);
    // Without the panel, a null code clears the stored id; then the nature is required.
    dlg->PanelCodigoRetencao->setVisible(false);
    q.field(QStringLiteral("ID_TIPO_RETENCAO_IRRF")).setValue(3);
    dialogs->expect(MsgType::Warning, NaturezaObrigatoria);
    EXPECT_THROW(q.post(), plat::SilentAbort);
    // The id was cleared before the nature check stopped the post, so the change to the row
    // remains although the post failed.
    EXPECT_TRUE(q.field(QStringLiteral("ID_TIPO_RETENCAO_IRRF")).isNull());
    q.field(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).setValue(2353);
    q.post();
    EXPECT_EQ(q.state(), plat::db::DataSetState::Browse);
    q.cancelUpdates();
}

// ---- Other taxes: the dialog ----

struct ValorCase {
    const char* label;
    // True runs the exit step of the rate (DBEdit2), false that of the base (DBEdit1).
    bool pelaAliquota;
};
// Shows the label of the case in place of the bytes of the struct.
void PrintTo(const ValorCase& c, std::ostream* os) { *os << c.label; }

class ValorOutroImposto : public DetalheImpostosTest, public ::testing::WithParamInterface<ValorCase> {};

// Both exits must give the same amount: 1234.56 * 1.5 / 100 = 18.5184, rounded to 18.52.
// Unrounded, the dataset and the edit showing two decimals would disagree.
TEST_P(ValorOutroImposto, ValueIsStoredInCentsWhicheverFieldWasLeft)
{
    abre(19, 1);
    auto* dlg = F_NotasEntradaDetalheOutraTributacao;
    modal->then([&](Form&) {
        Query& q = *aba->Q_Outra_Tributacao;
        q.field(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).setValue(2353);
        q.field(QStringLiteral("CODIGO_TIPO_IMPOSTO")).setValue(12);
        q.field(QStringLiteral("BASE_CALCULO")).setValue(1234.56);
        q.field(QStringLiteral("ALIQUOTA")).setValue(1.5);
        // The fields were set from code, which moves no focus, so the exit step is called
        // directly.
        if (GetParam().pelaAliquota) dlg->DBEdit2Exit(); else dlg->DBEdit1Exit();
        EXPECT_DOUBLE_EQ(q.field(QStringLiteral("IMPOSTO_CREDITADO")).asFloat(), 18.52);
        EXPECT_EQ(dlg->DBEdit3->text(), "18,52");
        dlg->B_Grava->click();
    }, "F_NotasEntradaDetalheOutraTributacao");
    aba->b_adiciona_outros_impostos->click();
    // Taxation type 1 and DESTACADO 1 were not entered by the test; they come with the new row.
    // The retention id stays null because no retention code was given for type 12.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 19 AND CODIGO_TIPO_IMPOSTO = 12 "
                    "AND CODIGO_TIPO_TRIBUTACAO = 1 AND IMPOSTO_CREDITADO = 18.52 AND DESTACADO = 1 AND ID_TIPO_RETENCAO_IRRF IS NULL"),
              1);
}

INSTANTIATE_TEST_SUITE_P(Saidas, ValorOutroImposto,
                         ::testing::Values(ValorCase{"BaseExit", false}, ValorCase{"RateExit", true}));

// Goes through several types on one inserted row, so each exit must also undo what the type before
// it left behind, such as the locked rate or the visible panel.
TEST_F(DetalheImpostosTest, TaxTypeExitAppliesTheTypesRules)
{
    abre(2);
    auto* dlg = F_NotasEntradaDetalheOutraTributacao;
    Query& q = *aba->Q_Outra_Tributacao;
    q.insert();
    // A main tax or an unknown code: nothing, no message.
    for (int codigo : {1, 99}) {
        q.field(QStringLiteral("CODIGO_TIPO_IMPOSTO")).setValue(codigo);
        dlg->DBEdit4Exit();
        // The name stays null, which tells that the lookup found no usable type.
        EXPECT_TRUE(q.field(QStringLiteral("NOME_IMPOSTO")).isNull());
    }
    // Limited to the cattle category: a warning, and the row keeps the code.
    q.field(QStringLiteral("CODIGO_TIPO_IMPOSTO")).setValue(8);
    dialogs->expect(MsgType::Warning, "Atenção! Este tipo de imposto não é permitido para esta operação de entrada!");
    EXPECT_THROW(dlg->DBEdit4Exit(), plat::SilentAbort);
    EXPECT_EQ(q.field(QStringLiteral("CODIGO_TIPO_IMPOSTO")).asInteger(), 8);
    // A fixed-rate withholding: the rate is filled and locked; the box is offered unticked.
    q.field(QStringLiteral("CODIGO_TIPO_IMPOSTO")).setValue(6);
    dlg->DBEdit4Exit();
    EXPECT_EQ(q.field(QStringLiteral("NOME_IMPOSTO")).asString(), "INSS RETIDO");
    EXPECT_DOUBLE_EQ(q.field(QStringLiteral("ALIQUOTA")).asFloat(), 11.0);
    // The 11 % belongs to the type, so the user cannot change it. Type 5 below has no fixed rate
    // and opens the edit again.
    EXPECT_FALSE(dlg->DBEdit2->isEnabled());
    EXPECT_FALSE(dlg->PanelCodigoRetencao->isVisibleTo(dlg));
    EXPECT_TRUE(dlg->AdrockDBCheckBox1->isVisibleTo(dlg));
    EXPECT_EQ(q.field(QStringLiteral("DESTACADO")).asInteger(), 0);
    // A type reported in the withholding declaration asks for the retention code.
    q.field(QStringLiteral("CODIGO_RETENCAO")).setValue(1708);
    q.field(QStringLiteral("CODIGO_TIPO_IMPOSTO")).setValue(5);
    dlg->DBEdit4Exit();
    EXPECT_TRUE(dlg->PanelCodigoRetencao->isVisibleTo(dlg));
    EXPECT_TRUE(dlg->DBEdit2->isEnabled());
    // Switching to a type that asks for a code keeps the code already entered.
    EXPECT_EQ(q.field(QStringLiteral("CODIGO_RETENCAO")).asInteger(), 1708);
    // One that does not clears the code.
    q.field(QStringLiteral("CODIGO_TIPO_IMPOSTO")).setValue(13);
    dlg->DBEdit4Exit();
    EXPECT_FALSE(dlg->PanelCodigoRetencao->isVisibleTo(dlg));
    EXPECT_TRUE(q.field(QStringLiteral("CODIGO_RETENCAO")).isNull());
    EXPECT_FALSE(dlg->AdrockDBCheckBox1->isVisibleTo(dlg));
    q.cancel();
}

// The nature is compared with the items of the open invoice, so the same dialog accepts 1101 on
// invoice 1 and 1202 on invoice 4.
TEST_F(DetalheImpostosTest, OperationNatureMustBeTheCfopOfAnItemOfTheInvoice)
{
    abre(1);   // cattle: only livestock items, CFOP 1101
    auto* dlg = F_NotasEntradaDetalheOutraTributacao;
    Query& q = *aba->Q_Outra_Tributacao;
    q.insert();
    q.field(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).setValue(1101);
    dlg->DBEdit5Exit();
    EXPECT_EQ(q.field(QStringLiteral("DESCRICAO_NATUREZA_OPERACAO")).asString(), QString::fromUtf8("Compra para industrialização ou produção rural"));
    q.field(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).setValue(1653);   // a fuel CFOP
    dialogs->expect(MsgType::Error, "Natureza de Operação informada não pertence a nenhum dos itens da nota! Por favor verifique!");
    EXPECT_THROW(dlg->DBEdit5Exit(), plat::SilentAbort);
    // The refused code stays in the field, as with the tax type, so the user can correct it.
    EXPECT_EQ(q.field(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).asInteger(), 1653);
    // The insert is cancelled before the next abre() opens the grids for another invoice.
    q.cancel();

    abre(4);   // the return: the CFOP of its return item
    q.insert();
    q.field(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).setValue(1202);
    dlg->DBEdit5Exit();
    EXPECT_FALSE(q.field(QStringLiteral("DESCRICAO_NATUREZA_OPERACAO")).isNull());
    q.cancel();
}

TEST_F(DetalheImpostosTest, ExistingWithholdingShowsItsPanelAndFixedRateLocked)
{
    abre(1);   // FUNRURAL (fixed 1.5 %) and SENAR
    host->execute("INSERT INTO KALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, DESTACADO) VALUES (921, 1, 5, 1, 1101, 100, 1, 1, 1)");
    // Row 921 was inserted after the grid had been opened, so the dataset must be reopened before
    // it can be located.
    aba->ReabreOutraTributacao();
    auto* dlg = F_NotasEntradaDetalheOutraTributacao;
    Query& q = *aba->Q_Outra_Tributacao;
    ASSERT_TRUE(q.locate(QStringLiteral("CODIGO_TIPO_IMPOSTO"), 8));
    modal->then([&](Form&) {
        EXPECT_FALSE(dlg->PanelCodigoRetencao->isVisibleTo(dlg));
        EXPECT_TRUE(dlg->AdrockDBCheckBox1->isVisibleTo(dlg));
        // The fixed rate is locked for an existing row as well, while the base stays open for
        // correction.
        EXPECT_FALSE(dlg->DBEdit2->isEnabled());
        EXPECT_TRUE(dlg->DBEdit1->isEnabled());
        dlg->B_Sair->click();
    }, "F_NotasEntradaDetalheOutraTributacao");
    aba->b_modifica_outros_impostos->click();
    // The cursor has to be moved to the IRRF row, because Modify edits the current row of the
    // grid.
    ASSERT_TRUE(q.locate(QStringLiteral("CODIGO_TIPO_IMPOSTO"), 5));
    modal->then([&](Form&) {
        EXPECT_TRUE(dlg->PanelCodigoRetencao->isVisibleTo(dlg));
        EXPECT_TRUE(dlg->DBEdit2->isEnabled());
        dlg->B_Sair->click();
    }, "F_NotasEntradaDetalheOutraTributacao");
    aba->b_modifica_outros_impostos->click();
}

TEST_F(DetalheImpostosTest, ReturnInvoiceOtherTaxOnlyLetsTheUserLeave)
{
    // The return gets one other tax so that there is a row to open; without rows the Modify button
    // is disabled.
    host->execute("INSERT INTO KALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, CODIGO_TIPO_TRIBUTACAO, CODIGO_NATUREZA_OPERACAO, BASE_CALCULO) VALUES (931, 4, 12, 1, 1202, 100)");
    abre(4);
    auto* dlg = F_NotasEntradaDetalheOutraTributacao;
    modal->then([&](Form&) {
        // The list type is written out because the controls have different pointer types, from
        // which the compiler cannot deduce a common one.
        for (QWidget* w : std::initializer_list<QWidget*>{dlg->DBEdit1, dlg->DBEdit2, dlg->DBEdit3, dlg->DBEdit4,
                                                          dlg->DBEdit5, dlg->DBEdit6, dlg->b_imposto, dlg->btnNatureza,
                                                          dlg->b_CodigoRetencao, dlg->AdrockDBCheckBox1, dlg->B_Grava})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        // The menu items are checked apart from the buttons: saving must be closed there too, and
        // leaving must stay open in both.
        EXPECT_FALSE(dlg->Grava1->isEnabled());
        EXPECT_TRUE(dlg->B_Sair->isEnabled());
        EXPECT_TRUE(dlg->Sair1->isEnabled());
        dlg->B_Sair->click();
    }, "F_NotasEntradaDetalheOutraTributacao");
    aba->b_modifica_outros_impostos->click();
}

TEST_F(DetalheImpostosTest, AddingAWithholdingThroughTheSearchesStoresItWithItsRetention)
{
    abre(19, 1);
    auto* dlg = F_NotasEntradaDetalheOutraTributacao;
    // One search form serves both searches. Its query is filled again for each, so the codes are
    // read inside the script of the search concerned.
    auto* pesquisa = C_PesquisaGlobal::F_PesquisaGlobal;
    ASSERT_NE(pesquisa, nullptr);
    modal->then([&](Form&) {
        EXPECT_TRUE(aba->Q_Outra_Tributacao->state() == plat::db::DataSetState::Insert);
        // No tax type is chosen yet, so the box that belongs to withholdings is still hidden.
        EXPECT_FALSE(dlg->AdrockDBCheckBox1->isVisibleTo(dlg));
        Query& q = *aba->Q_Outra_Tributacao;
        q.field(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).setValue(2353);
        // The tax-type search offers the country's other taxes for incoming invoices of the
        // invoice's category (not FETHAB, limited to cattle and fuel).
        modal->then([&](Form&) {
            QStringList codigos;
            for (pesquisa->Query->first(); !pesquisa->Query->eof(); pesquisa->Query->next())
                codigos << pesquisa->Query->field(0).asString();
            // Type 11 is offered because invoice 19 is a freight bill. Types 1 to 4 belong to the
            // other grid, and 8 is limited to cattle.
            EXPECT_EQ(codigos, QStringList({"5", "6", "7", "11", "12", "13"}));
            // The loop ended past the last row, so the choice has to be located. The key column is
            // taken from the query itself, because its name differs between searches.
            ASSERT_TRUE(pesquisa->Query->locate(pesquisa->Query->field(0).fieldName(), 5));
            pesquisa->B_OK->click();
        }, "F_PesquisaGlobal");
        // The script for the search form is registered before this call, which returns once the
        // search has closed and its choice is in the row.
        dlg->b_impostoClick();
        EXPECT_EQ(q.field(QStringLiteral("CODIGO_TIPO_IMPOSTO")).asInteger(), 5);
        EXPECT_TRUE(dlg->PanelCodigoRetencao->isVisibleTo(dlg));
        // The retention search offers the codes permitted for IRRF, by code.
        modal->then([&](Form&) {
            QStringList codigos;
            for (pesquisa->Query->first(); !pesquisa->Query->eof(); pesquisa->Query->next())
                codigos << pesquisa->Query->field(0).asString();
            // 5952 is missing from the list although it exists, because it is not permitted for
            // IRRF. This agrees with the refusal in the post.
            EXPECT_EQ(codigos, QStringList({"1708", "3208", "8045", "8767"}));
            ASSERT_TRUE(pesquisa->Query->locate(pesquisa->Query->field(0).fieldName(), 8767));
            pesquisa->B_OK->click();
        }, "F_PesquisaGlobal");
        dlg->b_CodigoRetencaoClick();
        EXPECT_EQ(q.field(QStringLiteral("DESCRICAO_CODIGO_RETENCAO")).asString(),
                  QString::fromUtf8("Serviços de transporte de cargas prestados por pessoa jurídica"));
        q.field(QStringLiteral("BASE_CALCULO")).setValue(4850);
        q.field(QStringLiteral("ALIQUOTA")).setValue(1.5);
        // Computes 4850 * 1.5 / 100 = 72.75, the value looked up in the table after the save.
        dlg->DBEdit1Exit();
        dlg->B_Grava->click();
    }, "F_NotasEntradaDetalheOutraTributacao");
    aba->b_adiciona_outros_impostos->click();
    // The chosen code 8767 is stored as retention id 5. The key is assigned by the program, since
    // the test does not set one.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 19 AND CODIGO_TIPO_IMPOSTO = 5 "
                    "AND ID_TIPO_RETENCAO_IRRF = 5 AND IMPOSTO_CREDITADO = 72.75 AND CODIGO_NATUREZA_OPERACAO = 2353 "
                    "AND SEQUENCIAL_TRIBUTACAO_ENTRADA >= 1000"),
              1);
}

TEST_F(DetalheImpostosTest, DeletingAnOtherTaxAsksAndCommits)
{
    abre(1);
    // The row of type 9 is the one with key 5. The counts below check that it is gone and that
    // four rows of the invoice remain.
    ASSERT_TRUE(aba->Q_Outra_Tributacao->locate(QStringLiteral("CODIGO_TIPO_IMPOSTO"), 9));
    dialogs->expect(MsgType::Confirmation, "Deseja excluir registro?", Result::Yes);
    aba->b_del_tributacao->click();
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = 5"), 0);
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1"), 4);
    // A hidden group takes no action.
    aba->MostraGrupos(true, 253, false);
    EXPECT_EQ(aba->GrpTributacao->height(), 253);
    aba->b_del_tributacao->click();
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 1"), 4);
}

TEST_F(DetalheImpostosTest, FreightModifyWithoutItsEditorSaysSoAndReopens)
{
    abre(19, 1);
    // EditaFrete is not set in this fixture, so the component reports that there is no editor and
    // keeps its query open.
    dialogs->expect(MsgType::Information, "O editor do rateio de frete ainda não está disponível nesta versão.");
    aba->b_modifica_frete->click();
    EXPECT_TRUE(aba->Q_Frete_Nota->active());
    int editados = 0;
    // Takes the place of the freight dialog. It receives the tab's own dataset and deletes a row
    // in the database behind its back, so the drop from 3 to 2 rows proves that the tab reopened
    // the query.
    aba->EditaFrete = [&](Query& q) {
        EXPECT_EQ(&q, aba->Q_Frete_Nota);
        ++editados;
        host->execute("DELETE FROM KALVO_MAT.FRETE_NOTA_ENTRADA WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = 2");
    };
    aba->b_modifica_frete->click();
    EXPECT_EQ(editados, 1);
    EXPECT_EQ(aba->Q_Frete_Nota->recordCount(), 2);
}

} // namespace

namespace {

// Uses real typing and focus changes where the other tests call the exit steps directly, because
// the subject here is where the focus goes.
TEST_F(DetalheImpostosTest, LeavingTheTaxTypeMovesOnToTheRetentionCodeItAsksFor)
{
    abre(19, 1);
    auto* dlg = F_NotasEntradaDetalheOutraTributacao;
    modal->then([&](Form&) {
        // A new row starts on the operation nature, although the tax type is filled in first here.
        EXPECT_EQ(dlg->activeControl(), dlg->DBEdit5);
        plat::ui::typeText(dlg->DBEdit4, "5");
        plat::ui::leave(dlg->DBEdit4);
        // Lets pending events run, so that the effects of leaving the field are complete before
        // they are checked.
        QCoreApplication::processEvents();
        EXPECT_EQ(aba->Q_Outra_Tributacao->field(QStringLiteral("NOME_IMPOSTO")).asString(),
                  "IRRF - IMPOSTO DE RENDA RETIDO NA FONTE");
        EXPECT_TRUE(dlg->PanelCodigoRetencao->isVisible());
        // The retention field lies on the panel that has just become visible, and the focus goes
        // there directly.
        EXPECT_EQ(dlg->activeControl(), dlg->DBEdit6);
        // A code of 0 keeps the user on the field.
        plat::ui::typeText(dlg->DBEdit6, "0");
        dialogs->expect(MsgType::Warning, "Atenção! Código Retenção não localizado. Por favor verifique.");
        plat::ui::leave(dlg->DBEdit6);
        // The refused exit puts the focus back, so the user cannot walk past a wrong code.
        EXPECT_EQ(dlg->activeControl(), dlg->DBEdit6);
        // Without the cancel the dialog would find a changed row and ask whether to save it.
        aba->Q_Outra_Tributacao->cancel();
        dlg->B_Sair->click();
    }, "F_NotasEntradaDetalheOutraTributacao");
    aba->b_adiciona_outros_impostos->click();
}

} // namespace

namespace {

// The invoice detail itself as the host: the list creates it, the component fills its pages.
class DetalheRealTest : public BancoDemo {
protected:
    DetalheRealTest()
    {
        // The detail is taken from the list without being shown, so the tests work on its
        // component directly and need no modal script.
        lista = invoicestest::abreListaNotas();
        detalhe = lista->Detalhe();
        // Stays null when the list has no detail, so the test can report that with an ASSERT
        // instead of failing in the constructor.
        aba = detalhe ? detalhe->abaImpostos() : nullptr;
    }
    ~DetalheRealTest() override
    {
        // detalhe and aba are not deleted here: they come from the list and its detail and must
        // not be used after this.
        delete lista;
        processDeferredDeletes();
    }

    U_NotasEntrada::TF_NotasEntrada* lista = nullptr;
    U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe* detalhe = nullptr;
    AbaImpostos* aba = nullptr;   // the detail's own component
};

TEST_F(DetalheRealTest, TheDetailHostsTheTabsAndTheChecksReadTheListsInvoice)
{
    ASSERT_NE(detalhe, nullptr);
    ASSERT_NE(aba, nullptr);
    // Moving the grid also moves Q_Nota_Entrada, which the dialogs read. The next ASSERT confirms
    // it before the tabs are opened for the same invoice.
    ASSERT_TRUE(lista->qryGrid->locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), 19));
    Query& nota = *lista->Q_Nota_Entrada;
    ASSERT_EQ(nota.field(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA")).asInteger(), 19);
    // The freight flag is taken from the list's row here, where the other fixture passes it by
    // hand.
    aba->Abre(19, nota.field(QStringLiteral("EH_FRETE")).asInteger(), 55);
    EXPECT_EQ(plat::db::findComponent(QStringLiteral("F_NotasEntradaDetalhe.Q_Grid_Tributacao")), aba->Q_Grid_Tributacao);
    EXPECT_EQ(F_NotasEntradaDetalheOutraTributacao->DataSource, aba->DS_Outra_Tributacao);
    EXPECT_EQ(F_NotasEntradaDetalheTributacao->DataSource, aba->ds_grid_tributacao);
    EXPECT_EQ(F_NotasEntradaDetalheTributacao->owner(), detalhe);
    // Checks that the component was given the right pages: the other-tax grid has to lie on the
    // tax page and the freight grid on the freight page.
    EXPECT_TRUE(detalhe->TabSheetImpostos->isAncestorOf(aba->DBGrid5));
    EXPECT_TRUE(detalhe->TabSheetRateioFrete->isAncestorOf(aba->DBGrid6));
    EXPECT_EQ(aba->Q_Grid_Tributacao->recordCount(), 1);
    EXPECT_EQ(aba->Q_Frete_Nota->recordCount(), 3);
    EXPECT_EQ(U_NotasEntradaDetalheOutraTributacao::CategoriaNota().toInt(), 80);
    // FETHAB is limited to cattle and fuel: not for the freight bill's category.
    Query& q = *aba->Q_Outra_Tributacao;
    q.insert();
    q.field(QStringLiteral("CODIGO_TIPO_IMPOSTO")).setValue(10);
    // Filled in so that the tax type is what the post refuses.
    q.field(QStringLiteral("CODIGO_NATUREZA_OPERACAO")).setValue(2353);
    dialogs->expect(MsgType::Error, TipoInvalido);
    EXPECT_THROW(q.post(), plat::SilentAbort);
    q.cancel();
}

} // namespace
