// The invoice detail's tab "Financeiro" and its row dialogs, opened from the list on the demo
// database: adding a distribution row, the rights of Modify, the checks before a row is posted,
// the close-time check, and the freight-row dialog resolving the goods invoice.
#include <gtest/gtest.h>

#include <optional>
#include <QDate>
#include <QDateEdit>
#include "tests/support/LibraryTestSupport.h"
#include "frame/Rotinas.h"
#include "tests/invoices/ListaNotas.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalheCusto.h"
#include "invoices/U_NotasEntradaDetalhe_Financeiro.h"
#include "invoices/U_NotasEntradaDetalhe_Impostos.h"
#include "invoices/U_NotasEntradaFrete.h"
#include "platform/core/DateTime.h"
#include "platform/core/Formats.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace erpdb { void registerInvoiceRoutines(); void registerPermissionsRoutines(); void registerInvoiceDistributionRoutines(); }

namespace {

using plat::db::Query;
using plat::ui::Form;
using plat::ui::MsgType;
using plat::ui::Result;
using U_NotasEntrada::TF_NotasEntrada;
using U_NotasEntradaDetalhe::AbaFinanceiro;
using U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe;
using U_NotasEntradaDetalheCusto::F_NotasEntradaDetalheCusto;
using U_NotasEntradaFrete::F_NotasEntradaFrete;

const char* const SemSaldo = "Não há mais Saldo a ser Distribuído!!!";

// Fixture of the "Financeiro" tests. A test hands abre() a lambda, abre() opens the invoice from
// the list, and the lambda works on the shown detail and closes it. The database is reached
// through host, message boxes are announced on dialogs, and modal forms are scripted on modal.
class DetalheFinanceiroTest : public librarytest::LibraryTest {
protected:
    DetalheFinanceiroTest() : LibraryTest(true)
    {
        // The three groups of routines are registered before sync() and before the first SQL. The
        // distribution group is needed here in addition to the two that the tax tests register.
        erpdb::registerInvoiceRoutines();
        erpdb::registerPermissionsRoutines();
        erpdb::registerInvoiceDistributionRoutines();
        sync();
        // The default user. A test that needs another one calls usuario() again before abre(), as
        // ModificaTest does.
        usuario("FISCAL");
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
        // Saving the packaging purchases checks their access keys: keys of their supplier, month and number.
        for (int seq : {2, 10}) chaveValida(seq);
        // Errors that reach the handler are collected as text and do not fail a test by
        // themselves. That is why the tests end by checking that textosErro is empty, or count the
        // errors they expect.
        erros.emplace([this](const std::exception& e, QObject*) { textosErro << plat::ui::errorText(e); });
    }
    ~DetalheFinanceiroTest() override
    {
        // lista is still null when a test never called abre(), and deleting null does nothing.
        // Deferred deletes are processed right after, while the base class with its database host
        // still exists.
        delete lista;
        processDeferredDeletes();
    }

    void usuario(const char* nome) { host->session().user = nome; }
    // Writes a 44-digit access key into the invoice. The parts are 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8
    // = 43 digits, and the modulo 11 digit computed over them comes last. Changing the width of
    // one part breaks the length.
    void chaveValida(int seq)
    {
        // The FROM and WHERE text is shared by the three SELECTs. The UPDATE below reuses its tail
        // from " WHERE" on, so both address the same invoice.
        const std::string onde = " FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = " + std::to_string(seq);
        const QString aamm = plat::DateTime(host->scalar("SELECT DATA_EMISSAO" + onde).asReal()).toQDate().toString("yyMM");
        // rightJustified pads with zeros and does not cut: a number such as 88431 becomes
        // 000088431, but a series longer than three characters would stay whole and lengthen the
        // key.
        const QString serie = QString::fromStdString(host->scalar("SELECT SERIE" + onde).asText()).rightJustified(3, '0');
        const QString numero = QString::number(host->scalar("SELECT NOTA_ENTRADA" + onde).asInteger()).rightJustified(9, '0');
        const QString base = "52" + aamm + "04512778000130" + "55" + serie + numero + "1" + "12345678";
        host->execute("UPDATE KALVO_MAT.NOTA_ENTRADA SET CHAVE_ACESSO_NFE = '" + (base + Rotinas::DigitoModulo11(base, 9, false)).toStdString() +
                      "'" + onde.substr(onde.find(" WHERE")));
    }

    // Opens the invoice from the list; the action runs on the shown detail, which it must close.
    void abre(int sequencial, const std::function<void(TF_NotasEntradaDetalhe&)>& acao)
    {
        // The list is created on the first call and not in the constructor, so the SQL a test runs
        // before abre() is already in the database when the list is queried. Later calls reuse the
        // same list.
        if (!lista) lista = invoicestest::abreListaNotas();
        // A failed ASSERT returns from this function only. The action then does not run, but the
        // test goes on with the checks after its abre() call.
        ASSERT_TRUE(lista->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", sequencial)) << sequencial;
        // The script has to be in place before the click below, because the click shows the detail
        // modally and the action runs while it is open. The action is captured by reference, which
        // works because it is used within this call.
        modal->then([&](Form&) { acao(*lista->Detalhe()); }, "F_NotasEntradaDetalhe");
        lista->B_Altera->click();
    }
    // The page chosen as the user does: the detail's tab-change step runs.
    static void mostra(TF_NotasEntradaDetalhe& d, plat::ui::TabSheet* pagina) { d.PageControl1->setCurrentWidget(pagina); }
    // Leaves the detail from the "Dados" page (the distribution's close check only runs on its own).
    static void sai(TF_NotasEntradaDetalhe& d)
    {
        mostra(d, d.TabSheet1);
        d.B_Sair->click();
    }

    // Reads the database through host and not a dataset of the tab, so it shows what was stored
    // rather than what the grid holds.
    double numero(const std::string& sql) { return host->scalar(sql).asReal(); }
    long long conta(const std::string& sql) { return host->scalar(sql).asInteger(); }
    // The totals come from the tab's own query: VALOR_DISTRIBUIDO is what the rows add up to,
    // A_DISTRIBUIR what is left of the invoice value.
    static double total(AbaFinanceiro& a, const char* campo) { return a.Q_Total_Custo->field(QString::fromLatin1(campo)).asFloat(); }

    // Created by abre() and deleted by the destructor.
    TF_NotasEntrada* lista = nullptr;
    QStringList textosErro;
    // Declared after textosErro so that it is destroyed first, since the handler writes to that
    // list. The optional lets the constructor body install it after the setup SQL.
    std::optional<plat::ui::ScopedExceptionHandler> erros;
};

// ---- Adding ----

TEST_F(DetalheFinanceiroTest, FullyDistributedInvoiceRefusesAddWithoutOpeningTheRowDialog)
{
    // Invoice 10 comes with one distribution row that covers its whole value, so nothing is left
    // for a second one.
    abre(10, [&](TF_NotasEntradaDetalhe& d) {
        ASSERT_TRUE(d.PageControl1->tabVisible(d.TabSheetFinanceiro));
        AbaFinanceiro& a = *d.abaFinanceiro();
        mostra(d, d.TabSheetFinanceiro);
        EXPECT_EQ(a.Q_DistribuicaoCusto->recordCount(), 1);
        EXPECT_DOUBLE_EQ(total(a, "A_DISTRIBUIR"), 0.0);
        // The expected message is announced before the click, because the box appears while the
        // click is being handled.
        dialogs->expect(MsgType::Warning, SemSaldo);
        a.b_AdicionaCusto->click();   // an unscripted row dialog would fail the test
        EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = 10"), 1);
        sai(d);
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// Follows one manual row from the Add button through the dialog to the table. Invoice 2 starts
// without rows, so the proposed value is the full 23518.40.
TEST_F(DetalheFinanceiroTest, NewRowProposesTheRemainderAndIsStoredWithItsAccount)
{
    abre(2, [&](TF_NotasEntradaDetalhe& d) {
        AbaFinanceiro& a = *d.abaFinanceiro();
        mostra(d, d.TabSheetFinanceiro);
        EXPECT_TRUE(a.Q_DistribuicaoCusto->isEmpty());
        // The dialog object exists before it is shown, so the pointer can be taken here and used
        // inside the script.
        auto* dlg = F_NotasEntradaDetalheCusto;
        // A second script nested in the one for the detail. The form name given at the end ties it
        // to the row dialog.
        modal->then([&](Form&) {
            Query& q = *a.Q_DistribuicaoCusto;
            // The tab has already started the insert and filled in value, origin and invoice when
            // the dialog appears. The dialog edits the tab's dataset directly.
            EXPECT_EQ(q.state(), plat::db::DataSetState::Insert);
            EXPECT_DOUBLE_EQ(q.field("VALOR").asFloat(), 23518.40);
            EXPECT_EQ(q.field("ORIGEM").asString(), "M");
            EXPECT_EQ(q.field("SEQUENCIAL_NOTA_ENTRADA").asInteger(), 2);
            EXPECT_FALSE(dlg->Panel1->isHidden());
            EXPECT_EQ(dlg->Label2->text(), "Empenho");
            // Lowered from the proposal so that a remainder stays: 23518.40 - 1000.00 = 22518.40,
            // which is checked on the total after the save.
            q.field("VALOR").setValue(1000);
            // Leaving the commitment fills the account whose code it is and validates it.
            q.field("CODIGO_EMPENHO").setValue(QStringLiteral("3.1.02"));
            // Setting a field from code does not move the focus, so the exit step is called by
            // hand. It copies 3.1.02 into CONTA and finds account 3 for it.
            dlg->DBEdit2Exit();
            EXPECT_EQ(q.field("CONTA").asString(), "3.1.02");
            EXPECT_EQ(q.field("CODIGO_CONTA_CONTABIL").asInteger(), 3);
            EXPECT_EQ(q.field("DESCRICAO_EMPENHO").asString(), "EMBALAGENS");
            q.field("CODIGO_OBJETO_CUSTO").setValue(20);
            dlg->DBEdit1Exit();
            EXPECT_EQ(q.field("DESCRICAO_OBJETO_CUSTO").asString(), "DESOSSA");
            dlg->B_Grava->click();
        }, "F_NotasEntradaDetalheCusto");
        a.b_AdicionaCusto->click();
        // The row is looked up with the values chosen in the dialog plus those the program filled
        // in: the account code, the origin and the key, none of which the test sets.
        EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = 2 AND CODIGO_EMPENHO = '3.1.02' "
                        "AND CODIGO_OBJETO_CUSTO = 20 AND CODIGO_CONTA_CONTABIL = 3 AND VALOR = 1000 AND ORIGEM = 'M' "
                        "AND ID_NOTA_ENTRADA_CUSTO >= 1000"),
                  1);
        EXPECT_DOUBLE_EQ(total(a, "VALOR_DISTRIBUIDO"), 1000.0);
        EXPECT_DOUBLE_EQ(total(a, "A_DISTRIBUIR"), 22518.40);
        // With 22518.40 still open the detail would refuse to close on this tab, so it is left
        // from the other page.
        sai(d);
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

TEST_F(DetalheFinanceiroTest, DistributionTableFillsTheRemainder)
{
    abre(2, [&](TF_NotasEntradaDetalhe& d) {
        AbaFinanceiro& a = *d.abaFinanceiro();
        mostra(d, d.TabSheetFinanceiro);
        // Table code and description are put straight into the controls instead of going through a
        // search. The description is then part of the confirmation text expected below.
        a.Edit2->setText(QStringLiteral("1"));
        a.Label39->setText(QStringLiteral("EMBALAGENS DA DESOSSA"));
        dialogs->expect(MsgType::Confirmation, "Deseja incluir a Distribuição Financeira com base na Tabela EMBALAGENS DA DESOSSA?",
                        Result::Yes);
        a.SpeedButton12->click();
        // Table 1 yields a single row here, and that row takes the whole remainder.
        EXPECT_EQ(a.Q_DistribuicaoCusto->recordCount(), 1);
        EXPECT_DOUBLE_EQ(total(a, "A_DISTRIBUIR"), 0.0);
        // Now fully distributed, the detail closes from the tab itself.
        d.B_Sair->click();
    });
    // Rows made from a table carry ORIGEM 'T', while a row entered in the dialog carries 'M'. The
    // sum is read after the detail has closed, so it shows stored rows.
    EXPECT_DOUBLE_EQ(numero("SELECT SUM(VALOR) FROM KALVO_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = 2 AND ORIGEM = 'T'"), 23518.40);
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// ---- Modify: where the row comes from and the user's rights ----

struct CasoModifica {
    // Becomes the last part of the test name through the generator below, so it must be unique and
    // made of letters, digits or underscores.
    const char* nome;
    const char* usuario;
    // Statements run in the given order before the list is opened; an empty list leaves the demo
    // data as it is.
    std::vector<const char*> preparo;
    const char* mensagem;
};

// GoogleTest builds a new fixture for each case, so the constructor's user FISCAL is set first and
// the case's user replaces it.
class ModificaTest : public DetalheFinanceiroTest, public ::testing::WithParamInterface<CasoModifica> {};

TEST_P(ModificaTest, RefusesWithItsInformation)
{
    const CasoModifica& c = GetParam();
    for (const char* sql : c.preparo) host->execute(sql);
    // Set before abre(), so the list and the detail are opened under the user of the case.
    usuario(c.usuario);
    abre(10, [&](TF_NotasEntradaDetalhe& d) {
        mostra(d, d.TabSheetFinanceiro);
        // The refusal is an information box and no script exists for the row dialog, so a dialog
        // that opened here would fail the test.
        dialogs->expect(MsgType::Information, c.mensagem);
        d.abaFinanceiro()->b_ModificaCusto->click();   // no row dialog
        sai(d);
    });
}

// The item distribution refuses even FISCAL. COMPRAS and KALVO get the message about the plain
// right. The last case takes ALTERAR_DISTRIBUICAO from FISCAL and gives invoice 10 titles in
// states 'A' and 'V', which leads to the separate message about approved titles.
INSTANTIATE_TEST_SUITE_P(
    Casos, ModificaTest,
    ::testing::Values(
        CasoModifica{"FromTheItemDistribution", "FISCAL",
                     {"INSERT INTO KALVO_MAT.OBJETO_CUSTO_ITEM_ENTRADA (ID_OBJETO_CUSTO_ITEM_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, "
                      "CODIGO_OBJETO_CUSTO, CODIGO_EMPENHO, VALOR) VALUES (1, 10, 20, '3.1.02', 18722.15)"},
                     "Não é permitido alterar esta Distribuição Financeira pois ela é proveniente da distribuição do item. "
                     "Por favor, altere a distribuição pelo item !"},
        CasoModifica{"UserWithoutTheRight", "COMPRAS", {}, "Usuário não possui permissão para alterar a Distribuição Financeira !"},
        CasoModifica{"UserWithoutAnEmployeeRow", "KALVO", {}, "Usuário não possui permissão para alterar a Distribuição Financeira !"},
        CasoModifica{"ApprovedTitleOfTheInvoice", "FISCAL",
                     {"UPDATE KALVO_RH.FUNCIONARIO SET ALTERAR_DISTRIBUICAO = 0 WHERE USERNAME = 'FISCAL'",
                      "INSERT INTO KALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, ORIGEM, VALOR, SITUACAO_APROVACAO, "
                      "SEQUENCIAL_NOTA_ENTRADA) VALUES (9001, 1, 'P', 100, 'A', 10)",
                      "INSERT INTO KALVO_FIN.TITULO_PAGAR (SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPRESA, ORIGEM, VALOR, SITUACAO_APROVACAO, "
                      "SEQUENCIAL_NOTA_ENTRADA) VALUES (9002, 1, 'M', 100, 'V', 10)"},
                     "Usuário não possui permissão para alterar a Distribuição Financeira de Títulos Aprovados ou Vistados !"}),
    [](const ::testing::TestParamInfo<CasoModifica>& i) { return std::string(i.param.nome); });

// ---- The row dialog's exits ----

TEST_F(DetalheFinanceiroTest, UnifiedChartLocksTheAccountsOnlyCostObjectAndRefusesAnUnknownAccount)
{
    // Set before the detail opens, because the grid caption and the labels of the dialog depend on
    // it.
    host->execute("UPDATE KALVO.CONFIG_KALVO SET PLANO_CONTAS_UNIFICADO = 1");
    abre(10, [&](TF_NotasEntradaDetalhe& d) {
        AbaFinanceiro& a = *d.abaFinanceiro();
        mostra(d, d.TabSheetFinanceiro);
        EXPECT_EQ(a.DBGrid9->column(1).caption, QString::fromUtf8("Conta Contábil"));
        auto* dlg = F_NotasEntradaDetalheCusto;
        modal->then([&](Form&) {
            Query& q = *a.Q_DistribuicaoCusto;
            EXPECT_EQ(dlg->plano_contas_unificado, 1);
            EXPECT_TRUE(dlg->vchecaFormShow);
            EXPECT_EQ(dlg->Label2->text(), QString::fromUtf8("Conta Contábil"));
            EXPECT_TRUE(dlg->Panel1->isHidden());
            // The row's account 3.1.02 has 20 as its single cost object under the unified chart.
            // The value is therefore fixed, and both the edit and its search button are disabled.
            EXPECT_EQ(q.field("CODIGO_OBJETO_CUSTO").asInteger(), 20);
            EXPECT_FALSE(dlg->DBEdit1->isEnabled());
            EXPECT_FALSE(dlg->b_ObjetoCusto->isEnabled());
            q.field("CODIGO_EMPENHO").setValue(QStringLiteral("9.9.99"));
            dialogs->expect(MsgType::Warning, "Esta conta contábil pode não estar cadastrada, pode não estar ativa ou não estar "
                                              "marcada como visível para o módulo financeiro! Verifique o cadastro de Conta Contábil!");
            // Called directly, the exit step lets SilentAbort out to the test after its warning.
            // The next line shows that the refused code stays in the field for the user to
            // correct.
            EXPECT_THROW(dlg->DBEdit2Exit(), plat::SilentAbort);
            EXPECT_EQ(q.field("CODIGO_EMPENHO").asString(), "9.9.99");
            // The row was changed, so leaving asks whether to save. Answering No must drop 9.9.99,
            // which the count after abre() confirms by finding 3.1.02 still stored.
            dialogs->expect(MsgType::Confirmation, "Dados alterados. Deseja gravar o registro?", Result::No);
            dlg->B_Sair->click();
        }, "F_NotasEntradaDetalheCusto");
        a.b_ModificaCusto->click();
        sai(d);
    });
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_MAT.NOTA_ENTRADA_CUSTO WHERE ID_NOTA_ENTRADA_CUSTO = 1 AND CODIGO_EMPENHO = '3.1.02'"), 1);
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

TEST_F(DetalheFinanceiroTest, OlderChartRefusesAnInactiveCostObjectAndAnAccountWithChildren)
{
    // Cost object 40 also gets an employee row and a link to commitment 3.1.02, which leaves ATIVO
    // = 0 as the reason for the refusal.
    host->execute("INSERT INTO KALVO_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (40, 'ANTIGO', 0)");
    host->execute("INSERT INTO KALVO_GER.OBJETO_CUSTO_FUNCIONARIO (CODIGO_OBJETO_CUSTO, CODIGO_FUNCIONARIO) VALUES (40, 501)");
    host->execute("INSERT INTO KALVO_GER.EMPENHO_CONTA (CODIGO_EMPRESA, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO) VALUES (1, '3.1.02', 40)");
    abre(10, [&](TF_NotasEntradaDetalhe& d) {
        AbaFinanceiro& a = *d.abaFinanceiro();
        mostra(d, d.TabSheetFinanceiro);
        auto* dlg = F_NotasEntradaDetalheCusto;
        modal->then([&](Form&) {
            Query& q = *a.Q_DistribuicaoCusto;
            EXPECT_FALSE(dlg->Panel1->isHidden());
            q.field("CODIGO_OBJETO_CUSTO").setValue(40);
            dialogs->expect(MsgType::Warning, "Objeto de Custo não esta Ativo!!");
            EXPECT_THROW(dlg->DBEdit1Exit(), plat::SilentAbort);
            // The active object 20 is put back before the account is tried. Account 3.1 exists but
            // is the parent of 3.1.02, and it gets the same message as one that is not registered.
            q.field("CODIGO_OBJETO_CUSTO").setValue(20);
            q.field("CONTA").setValue(QStringLiteral("3.1"));
            dialogs->expect(MsgType::Warning, "Conta contábil não cadastrada ou inativa!");
            EXPECT_THROW(dlg->DBEdit3Exit(), plat::SilentAbort);
            // Cancelling the edit first means that leaving the dialog has no changes to ask about,
            // so no confirmation is announced.
            q.cancel();
            dlg->B_Sair->click();
        }, "F_NotasEntradaDetalheCusto");
        a.b_ModificaCusto->click();
        // Deleting asks and removes the row.
        dialogs->expect(MsgType::Confirmation, "Deseja excluir registro?", Result::Yes);
        a.b_ExcluiCusto->click();
        EXPECT_TRUE(a.Q_DistribuicaoCusto->isEmpty());
        EXPECT_DOUBLE_EQ(total(a, "VALOR_DISTRIBUIDO"), 0.0);
        // The invoice has no distribution left after the delete, so the detail has to be left from
        // the other page.
        sai(d);
    });
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_MAT.NOTA_ENTRADA_CUSTO WHERE SEQUENCIAL_NOTA_ENTRADA = 10"), 0);
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// ---- Checks before a row is posted ----

struct CasoGravacao {
    const char* nome;
    // 0 for the older chart, 1 for the unified one. It is written to the configuration and to the
    // dialog's flag.
    int plano;
    std::vector<const char*> preparo;
    // An empty string leaves the field untouched; the same holds for conta below.
    const char* empenho;
    int objeto;       // 0: none
    const char* conta;
    // Not used when mensagem is null, so the accepted cases carry an arbitrary value.
    MsgType tipo;
    const char* mensagem;   // nullptr: the row posts
    int contaGravada;       // the row's CODIGO_CONTA_CONTABIL after the post (0: null)
};

class GravacaoTest : public DetalheFinanceiroTest, public ::testing::WithParamInterface<CasoGravacao> {};

// Posts rows straight on the tab's dataset, without the dialog, to test the rules that run before
// a post.
TEST_P(GravacaoTest, AccountAndCostObjectRules)
{
    const CasoGravacao& c = GetParam();
    for (const char* sql : c.preparo) host->execute(sql);
    host->execute("UPDATE KALVO.CONFIG_KALVO SET PLANO_CONTAS_UNIFICADO = " + std::to_string(c.plano));
    abre(2, [&](TF_NotasEntradaDetalhe& d) {
        AbaFinanceiro& a = *d.abaFinanceiro();
        mostra(d, d.TabSheetFinanceiro);
        // The dialog is not shown in this test, so nothing else sets its flag from the
        // configuration.
        F_NotasEntradaDetalheCusto->plano_contas_unificado = c.plano;
        Query& q = *a.Q_DistribuicaoCusto;
        q.insert();
        if (*c.empenho) q.field("CODIGO_EMPENHO").setValue(QString::fromUtf8(c.empenho));
        if (c.objeto) q.field("CODIGO_OBJETO_CUSTO").setValue(c.objeto);
        if (*c.conta) q.field("CONTA").setValue(QString::fromUtf8(c.conta));
        if (c.mensagem) {
            dialogs->expect(c.tipo, c.mensagem);
            EXPECT_THROW(q.post(), plat::SilentAbort);
            // A refused post leaves the row in Insert, so the values entered are not lost.
            EXPECT_EQ(q.state(), plat::db::DataSetState::Insert);
        } else {
            q.post();
            // A null account is mapped to 0, the value the case table uses for "none".
            const plat::db::Field& f = q.field("CODIGO_CONTA_CONTABIL");
            EXPECT_EQ(f.isNull() ? 0 : f.asInteger(), c.contaGravada);
        }
        // Drops the new row in both outcomes, posted or refused, before the detail is left.
        q.cancelUpdates();
        sai(d);
    });
}

// Object 30 is active and has its employee row, but no link to account 3. The third statement
// gives that account a second object besides 20. With a single one the account would impose its
// own object instead of refusing 30.
const char* const ObjetoTrinta[] = {
    "INSERT INTO KALVO_GER.OBJETO_CUSTO (CODIGO_OBJETO_CUSTO, DESCRICAO, ATIVO) VALUES (30, 'EXPEDIÇÃO', 1)",
    "INSERT INTO KALVO_GER.OBJETO_CUSTO_FUNCIONARIO (CODIGO_OBJETO_CUSTO, CODIGO_FUNCIONARIO) VALUES (30, 501)",
    "INSERT INTO KALVO_FIS.CONTA_CONTABIL_OBJETO_CUSTO (CODIGO_CONTA_CONTABIL, CODIGO_OBJETO_CUSTO) VALUES (3, 10)"};

// Without a commitment even the unknown account 9.9.99 is accepted and the account code stays
// null. With commitment 3.1.02 the same account is refused. The two "children" cases use 3.1, the
// parent of 3.1.02, as account and as commitment.
INSTANTIATE_TEST_SUITE_P(
    Casos, GravacaoTest,
    ::testing::Values(
        CasoGravacao{"CommitmentCostObjectAndAccount", 0, {}, "3.1.02", 20, "3.1.02", MsgType::Information, nullptr, 3},
        CasoGravacao{"NoCommitmentIsAcceptedAsItIs", 0, {}, "", 20, "9.9.99", MsgType::Information, nullptr, 0},
        CasoGravacao{"CostObjectNotTheUsersForTheCommitment", 0, {}, "3.1.02", 10, "", MsgType::Warning,
                     "Objeto Custo e Empenho não cadastrados ou não permitido para o usuário!", 0},
        CasoGravacao{"CommitmentOfARevenueGroup", 0,
                     {"INSERT INTO KALVO_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, TIPO_EMPENHO_FINANCEIRO, ATIVO, CODIGO_GRUPO_EMPENHO) "
                      "VALUES ('4.1.01', 'VENDAS', 1, 1, 3)",
                      "INSERT INTO KALVO_GER.EMPENHO_CONTA (CODIGO_EMPRESA, CODIGO_EMPENHO, CODIGO_OBJETO_CUSTO) VALUES (1, '4.1.01', 20)"},
                     "4.1.01", 20, "", MsgType::Error,
                     "O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !", 0},
        CasoGravacao{"UnknownAccount", 0, {}, "3.1.02", 0, "9.9.99", MsgType::Error, "Conta Contábil inválida !", 0},
        CasoGravacao{"AccountWithChildren", 0, {}, "3.1.02", 0, "3.1", MsgType::Error, "Conta Contábil não é do último nível !", 0},
        CasoGravacao{"UnifiedCostObjectNotLinkedToTheAccount", 1, {ObjetoTrinta[0], ObjetoTrinta[1], ObjetoTrinta[2]}, "3.1.02", 30, "",
                     MsgType::Error, "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! ", 0},
        CasoGravacao{"UnifiedAccountWithOneCostObjectTakesIt", 1, {}, "3.1.02", 10, "3.1.02", MsgType::Information, nullptr, 3},
        CasoGravacao{"UnifiedAccountWithChildren", 1,
                     {"INSERT INTO KALVO_GER.EMPENHO (CODIGO_EMPENHO, DESCRICAO, TIPO_EMPENHO_FINANCEIRO, ATIVO, CODIGO_GRUPO_EMPENHO) "
                      "VALUES ('3.1', 'CUSTOS', 1, 1, 1)"},
                     "3.1", 0, "", MsgType::Error,
                     "Conta Contábil inválida, não pertencente á empresa ou não visível no Módulo Financeiro! "
                     "É necessário configurá-la no cadastro de Plano de Contas! ", 0}),
    [](const ::testing::TestParamInfo<CasoGravacao>& i) { return std::string(i.param.nome); });

// ---- The close check ----

TEST_F(DetalheFinanceiroTest, ClosingOnTheTabWithAnUndistributedValueKeepsTheDetailOpen)
{
    abre(2, [&](TF_NotasEntradaDetalhe& d) {
        mostra(d, d.TabSheetFinanceiro);
        // Both amounts go through plat::formatFloat, so the expected text uses the program's own
        // separators. It compares 0 distributed with the invoice value of 23518.40.
        const QString texto = QStringLiteral("O total do rateio custo ( ") + plat::formatFloat(QStringLiteral("#,###,##0.00"), 0) +
                              QString::fromUtf8(" ) não confere com o \nvalor da nota ( ") +
                              plat::formatFloat(QStringLiteral("#,###,##0.00"), 23518.40) + QStringLiteral(" ) !");
        dialogs->expect(MsgType::Error, texto.toUtf8().constData());
        d.B_Sair->click();
        // A refused close must change nothing: the detail stays visible on the same page and the
        // invoice dataset remains in Edit.
        EXPECT_TRUE(d.isVisible());
        EXPECT_EQ(d.PageControl1->activePage(), d.TabSheetFinanceiro);
        EXPECT_EQ(d.notaEntrada()->state(), plat::db::DataSetState::Edit);
        // From another page the check does not run.
        sai(d);
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// ---- The freight-row dialog ----

TEST_F(DetalheFinanceiroTest, FreightRowResolvesTheGoodsInvoiceOfItsSupplierOnly)
{
    // The packaging invoice's number also at the salt supplier.
    host->execute("INSERT INTO KALVO_MAT.NOTA_ENTRADA (SEQUENCIAL_NOTA_ENTRADA, CODIGO_EMPRESA, NOTA_ENTRADA, CODIGO_FORNECEDOR, "
                  "ORIGEM, VALOR_TOTAL) VALUES (901, 1, 88431, 2004, 'M', 10)");
    // Invoice 19 is the freight bill, and its row 1 points to the goods invoice it carried. Number
    // 88431 now exists at two suppliers, so the number alone cannot decide which invoice is meant.
    abre(19, [&](TF_NotasEntradaDetalhe& d) {
        auto& aba = *d.abaImpostos();
        Query& q = *aba.Q_Frete_Nota;
        ASSERT_TRUE(q.locate(QStringLiteral("SEQUENCIAL_FRETE_NOTA_ENTRADA"), 1));
        auto* dlg = F_NotasEntradaFrete;
        // The supplier goes into the dataset field, followed by its exit step, which looks up the
        // name. The number is typed into the edit as text and is converted when the row is saved.
        auto linha = [&](const char* fornecedor, const char* numero) {
            q.field("CODIGO_FORNECEDOR").setValue(QString::fromLatin1(fornecedor));
            dlg->DBEdit1Exit();
            dlg->DBEdit2->setText(QString::fromLatin1(numero));
        };
        modal->then([&](Form&) {
            EXPECT_TRUE(dlg->B_Novo->isHidden());
            linha("2004", "88431");
            EXPECT_EQ(q.field("RAZAO_SOCIAL").asString(), host->scalar("SELECT RAZAO_SOCIAL FROM KALVO_MAT.FORNECEDOR WHERE CODIGO_FORNECEDOR = 2004").asText().c_str());
            dlg->B_Grava->click();
        }, "F_NotasEntradaFrete");
        aba.b_modifica_frete->click();
        // Supplier 2004 with number 88431 resolves to the inserted invoice 901, not to invoice 2
        // with the same number.
        EXPECT_EQ(conta("SELECT SEQUENCIAL_NOTA_ENTRADA FROM KALVO_MAT.FRETE_NOTA_ENTRADA WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = 1"), 901);

        ASSERT_TRUE(q.locate(QStringLiteral("SEQUENCIAL_FRETE_NOTA_ENTRADA"), 1));
        modal->then([&](Form&) {
            // An unregistered supplier leaves the name empty without a word.
            linha("9999", "88431");
            EXPECT_TRUE(q.field("RAZAO_SOCIAL").isNull());
            // No invoice of that supplier and number: refused, nothing stored, the dialog stays.
            dialogs->expect(MsgType::Warning,
                            "Nota de entrada não encontrada para este fornecedor! Verifique o fornecedor e o número da nota.");
            dlg->B_Grava->click();
            EXPECT_TRUE(dlg->isVisible());
            // A number that is not one stops at the conversion, before anything is posted.
            linha("2003", "88A31");
            dlg->B_Grava->click();
            // The conversion error arrives at the exception handler and not in a message box. It
            // is the one error this test expects, so the test does not end with the usual check
            // for an empty list.
            EXPECT_EQ(textosErro.size(), 1);
            EXPECT_TRUE(dlg->isVisible());
            linha("2003", "88431");
            dlg->B_Grava->click();
        }, "F_NotasEntradaFrete");
        aba.b_modifica_frete->click();
        // The same number with supplier 2003 now resolves to invoice 2, after the two refused
        // attempts in the same dialog.
        EXPECT_EQ(conta("SELECT SEQUENCIAL_NOTA_ENTRADA FROM KALVO_MAT.FRETE_NOTA_ENTRADA WHERE SEQUENCIAL_FRETE_NOTA_ENTRADA = 1"), 2);
        // The "Financeiro" page was not shown in this test, so its close check does not stand in
        // the way.
        d.B_Sair->click();
    });
}

} // namespace
