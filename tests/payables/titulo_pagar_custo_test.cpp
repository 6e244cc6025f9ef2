// The cost distribution of a payable title on the detail's tab "Distribuição Financeira": the
// proposed amount of a new row, the checks before a row is stored, the rights of the user, the
// rows of an invoice's title, the distribution table and the total check of the close.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>
#include "TituloPagarDetalheFixture.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "payables/U_Titulo_Pagar_Detalhe_Custo.h"
#include "platform/core/Currency.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace {

using plat::Currency;
using plat::db::DataSetState;
using plat::db::Query;
using plat::ui::Form;
using plat::ui::MsgType;
using plat::ui::Result;
using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;
using U_Titulo_Pagar_Detalhe_Custo::F_Titulo_Pagar_Detalhe_Custo;
using U_Titulo_Pagar_Detalhe_Custo::TDistribuicaoTitulo;
using U_Titulo_Pagar_Detalhe_Custo::TF_Titulo_Pagar_Detalhe_Custo;
using namespace payablestest;

// Drives a title's cost distribution through the detail's own buttons, then compares the stored
// rows with an expected text. The screen tests open a title, show the distribution tab, register
// what the row dialog shall do and which messages shall appear, and only then click, because
// dialog and messages come up during the click. Checks after abre run once the detail has closed,
// so they see what reached the database and not what the screen still held. Parameterised suites
// cover the proposed amount, the checks and the rights; single tests cover invoice titles,
// deletion, the distribution table and the close. The rounding to the cent is tested without a
// screen.
const char* const NaoPermitidaNota =
    "Operação não permitida ! Para ajustar a Distribuição Financeira de Títulos originados de Notas de Entrada, "
    "é necessário ajustar a Distribuição Financeira da Nota!";

// Adds to the detail's fixture what the distribution tests share: the session user, the tab, the
// dialog action and a text form of the stored rows. The user is set in the constructor, before the
// test body opens a title. A test that needs another user switches the session after opening and
// puts this one back, as PermissaoTest does.
class CustoTituloTest : public TituloPagarDetalheTest {
protected:
    // The tax department's user may charge the demo's cost objects and change distributions.
    CustoTituloTest() { host->session().user = "FISCAL"; }

    // Gives direct access to the distribution's own queries and controls, such as Q_Total_Custo.
    // Use the reference only inside the action passed to abre, while the detail is open.
    static TDistribuicaoTitulo& aba(TF_Titulo_Pagar_Detalhe& d) { return *d.Distribuicao; }
    // The page chosen as the user does (its tab-change step runs).
    static void mostra(TF_Titulo_Pagar_Detalhe& d) { d.PageControl1->setCurrentWidget(d.TabSheet2); }
    // The rows of a title as "commitment/cost object=value/origin" by value.
    std::string linhas(int chave)
    {
        // Ordering by value and then by key makes the text stable even with equal amounts. Title
        // 1401 with rows of 1000 and 2000 gives "3.3.01/60=1000.00/- 3.3.01/60=2000.00/-", where
        // "-" stands for a null ORIGEM. The format holds five digits before the decimal point;
        // from 100000 on Oracle would return number signs instead of the amount.
        return host->scalar("SELECT LISTAGG(CODIGO_EMPENHO || '/' || CODIGO_OBJETO_CUSTO || '=' || TO_CHAR(VALOR, 'FM99990.00') || '/' ||"
                            " NVL(ORIGEM, '-'), ' ') WITHIN GROUP (ORDER BY VALOR, ID_CUSTO_TITULO_PAGAR)"
                            " FROM KALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = :1",
                            {chave})
            .asText();
    }
    // The row dialog's action on a new row (Add) or on the current row (Modify).
    void noDialogo(const std::function<void(TF_Titulo_Pagar_Detalhe_Custo&, Query&)>& acao)
    {
        // The action is copied into the stored lambda because it runs later, when a button opens
        // the dialog. The tests' own lambdas capture by reference, so that click must come while
        // their locals still exist. The form argument is ignored: the global pointers give the
        // typed dialog and the query that holds the row.
        modal->then([acao](Form&) { acao(*F_Titulo_Pagar_Detalhe_Custo, *U_Titulo_Pagar_Detalhe::F_Titulo_Pagar_Detalhe->Q_Custo_Titulo_Pagar); },
                    "F_Titulo_Pagar_Detalhe_Custo");
    }
    // Leaves the dialog dropping the row it holds.
    static void descarta(TF_Titulo_Pagar_Detalhe_Custo& dlg)
    {
        // The row is dropped before the form closes. The refusal cases of VerificacaoTest depend
        // on this when they count zero stored rows afterwards.
        dlg.Cancela();
        dlg.close();
    }
    // Writes straight into the dataset and does not type into the controls. That also works where
    // the controls are disabled, as on an invoice's title, and a test that wants the step run on
    // leaving a field must call it itself, for example DBEdit3Exit.
    static void linha(Query& q, const char* empenho, const engine::Value& objeto)
    {
        q.field("CODIGO_EMPENHO").setValue(QString::fromUtf8(empenho));
        // A null value means a row without a cost object. It has to reach the checks as an empty
        // field, not as cost object number 0.
        if (objeto.isNull()) q.field("CODIGO_OBJETO_CUSTO").clear();
        else q.field("CODIGO_OBJETO_CUSTO").setValue(objeto.asInteger());
    }
};

// ---- a new row ----

struct Proposta {
    // Key of a title the demo database already holds; PropostaTest does not insert it.
    int chave;
    double proposto;   // what is left, or the whole value without rows
    // Expected result of linhas after the new row is stored, rows from before included.
    const char* depois;
};

// The fixture already brings the googletest base class, so only the parameter interface is added
// here; TestWithParam would bring that base in a second time.
class PropostaTest : public CustoTituloTest, public ::testing::WithParamInterface<Proposta> {};

TEST_P(PropostaTest, NewRowProposesWhatIsLeftToDistributeAndIsStored)
{
    const Proposta c = GetParam();
    abre(c.chave, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        mostra(d);
        // Registered before the click on b_adiciona below, and run while the row dialog is open.
        // The amount is checked before anything is typed, so it is the one the screen proposed.
        noDialogo([&](TF_Titulo_Pagar_Detalhe_Custo& dlg, Query& q) {
            EXPECT_EQ(q.state(), DataSetState::Insert);
            EXPECT_DOUBLE_EQ(q.field("VALOR").asFloat(), c.proposto);
            EXPECT_EQ(q.field("SEQUENCIAL_TITULO_PAGAR").asInteger(), c.chave);
            EXPECT_EQ(dlg.Label3->text(), "Empenho");
            EXPECT_TRUE(dlg.Panelhistorico->isVisibleTo(&dlg));
            // The amount is left as proposed, so the stored value proves the proposal as well as
            // the save.
            linha(q, "3.3.01", 60);
            dlg.B_Grava->click();
            EXPECT_FALSE(dlg.isVisible());
        });
        d.b_adiciona->click();
        // The total query must already reflect the new row when the dialog has closed, without
        // reopening the tab.
        EXPECT_EQ(aba(d).Q_Total_Custo->field("A_DISTRIBUIR").asFloat(), 0.0);
    });
    EXPECT_EQ(linhas(c.chave), c.depois);
}

// Title 1401 is worth 3000.00 and has a row of 1000.00, so 2000.00 is proposed and two rows remain
// afterwards. Title 1403 has no row yet, so its whole 850.00 is proposed.
INSTANTIATE_TEST_SUITE_P(Titulos, PropostaTest,
                         ::testing::Values(Proposta{1401, 2000.00, "3.3.01/60=1000.00/- 3.3.01/60=2000.00/-"},
                                           Proposta{1403, 850.00, "3.3.01/60=850.00/-"}),
                         [](const ::testing::TestParamInfo<Proposta>& i) { return "Titulo" + std::to_string(i.param.chave); });

// ---- the checks before a row is stored ----

struct Verificacao {
    // Becomes part of the test's name, so it must be unique in the suite and hold only letters,
    // digits and underscores, as googletest demands.
    const char* nome;
    // Statements run after title 9101 is inserted and before the detail opens, so they may change
    // settings, rights or the title itself.
    std::vector<const char*> preparo;
    const char* empenho;
    // A null value leaves the row without a cost object.
    engine::Value objeto;
    int historico;          // typed history code, 0 none
    // Read only when a message is expected; in the cases that store the row its value has no
    // effect.
    MsgType tipo;
    const char* mensagem;   // null: the row is stored
};

class VerificacaoTest : public CustoTituloTest, public ::testing::WithParamInterface<Verificacao> {};

TEST_P(VerificacaoTest, RowIsRefusedWithItsMessageOrStored)
{
    const Verificacao& c = GetParam();
    // The title comes before the preparation because a statement may update it: the invoice case
    // sets origin M and invoice 10 on this very row.
    titulo(9101, "D");
    for (const char* sql : c.preparo) host->execute(sql);
    abre(9101, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        mostra(d);
        noDialogo([&](TF_Titulo_Pagar_Detalhe_Custo& dlg, Query& q) {
            linha(q, c.empenho, c.objeto);
            // With 0 the history field is not touched at all, so the row goes to the checks
            // without a history.
            if (c.historico) q.field("CODIGO_HISTORICO").setValue(c.historico);
            if (c.mensagem) dialogs->expect(c.tipo, QString::fromUtf8(c.mensagem));
            dlg.B_Grava->click();
            // A stored row needs no discarding, so the action ends here; what follows applies to
            // refusals only.
            if (!c.mensagem) return;
            // A refusal keeps the row in the dialog as typed.
            EXPECT_TRUE(dlg.isVisible());
            EXPECT_EQ(q.state(), DataSetState::Insert);
            EXPECT_EQ(q.field("CODIGO_EMPENHO").asString(), QString::fromUtf8(c.empenho));
            // The refused row is still pending in Insert state and has to be dropped before the
            // detail can be left.
            descarta(dlg);
        });
        d.b_adiciona->click();
    });
    // Counted after the detail has closed. Exactly one row is right for an accepted case, so a
    // double store would fail as much as a missing one.
    const long long guardadas =
        host->scalar("SELECT COUNT(*) FROM KALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 9101").asInteger();
    EXPECT_EQ(guardadas, c.mensagem ? 0 : 1);
}

// Turns the unified chart of accounts on. The dialog then labels the commitment field "Conta
// Contábil" instead of "Empenho", and the row is also checked against its account.
const char* const Unificado = "UPDATE KALVO.CONFIG_KALVO SET PLANO_CONTAS_UNIFICADO = 1";
// Lets a case get past the checks on the user's rights. Commitment 3.1.01 with cost object 20 is
// refused either way, but with another message, which shows which check answered.
const char* const MetodoC = "UPDATE KALVO.CONFIG_KALVO SET CALCULO_FATURAMENTO = 'METODO_C'";

// Each case has to fail at exactly the check it names, so its preparation must leave the earlier
// ones satisfied. The three term cases show the precedence: a company minimum of 45 days refuses
// the row once the releases are deleted, the user's release lets it through, and so does a minimum
// of 0 set for the commitment itself. The blanks at the end of two messages belong to the expected
// text.
INSTANTIATE_TEST_SUITE_P(
    Checks, VerificacaoTest,
    ::testing::Values(
        Verificacao{"A1CommitmentOfNoCostObjectOfTheUser",
                    {"DELETE FROM KALVO_GER.OBJETO_CUSTO_FUNCIONARIO WHERE CODIGO_OBJETO_CUSTO = 10"}, "3.1.01", 10, 0,
                    MsgType::Warning, "Empenho Inexistente ou não permitido para o usuário!"},
        Verificacao{"A2CostObjectNotOfTheCommitment", {}, "3.1.01", 20, 0, MsgType::Warning,
                    "Objeto Custo Inexistente ou não permitido para o usuário!"},
        // Billing method C skips the user's rights: the commitment's link still counts.
        Verificacao{"BUnderMethodCAfterSkippingTheRights", {MetodoC}, "3.1.01", 20, 0, MsgType::Warning,
                    "Empenho não cadastrado ou não permitido para o objeto de custo!"},
        Verificacao{"BRowWithoutCostObject", {}, "3.3.01", engine::Value(), 0, MsgType::Warning,
                    "Empenho não cadastrado ou não permitido para o objeto de custo!"},
        Verificacao{"CCostObjectNotOfTheUser",
                    {MetodoC, "DELETE FROM KALVO_GER.OBJETO_CUSTO_FUNCIONARIO WHERE CODIGO_OBJETO_CUSTO = 60"}, "3.3.01", 60, 0,
                    MsgType::Warning, "Objeto Custo não cadastrado ou não permitido para o usuário!"},
        Verificacao{"DRevenueCommitment", {}, "4.2.01", 60, 0, MsgType::Error,
                    "O empenho deve pertencer a um grupo de empenho do tipo 'Despesas' ou 'Não Operacionais' !"},
        Verificacao{"ETermShorterThanTheCompanyMinimum",
                    {"UPDATE KALVO_FIN.PARAMETROS SET DIAS_MINIMO_VENCIMENTO = 45 WHERE CODIGO_EMPRESA = 1",
                     "DELETE FROM KALVO_FIN.USUARIO_LIBERA_VENCIMENTO"},
                    "3.3.01", 60, 0, MsgType::Information, "O prazo de vencimento deve ser maior que 45 dias!"},
        Verificacao{"ETermReleasedForTheUser", {"UPDATE KALVO_FIN.PARAMETROS SET DIAS_MINIMO_VENCIMENTO = 45 WHERE CODIGO_EMPRESA = 1"},
                    "3.3.01", 60, 0, MsgType::Information, nullptr},
        Verificacao{"ECommitmentMinimumZeroLiftsTheCompanyOne",
                    {"UPDATE KALVO_FIN.PARAMETROS SET DIAS_MINIMO_VENCIMENTO = 45 WHERE CODIGO_EMPRESA = 1",
                     "DELETE FROM KALVO_FIN.USUARIO_LIBERA_VENCIMENTO",
                     "INSERT INTO KALVO_FIN.PARAMETROS_EMPENHO (CODIGO_EMPRESA, CODIGO_EMPENHO, DIAS_MINIMO_VENCIMENTO) VALUES (1, '3.3.01', 0)"},
                    "3.3.01", 60, 0, MsgType::Information, nullptr},
        // Unified chart: an account without cost centres loses the cost object it configures.
        Verificacao{"F2AccountWithoutCostCentres",
                    {Unificado, "UPDATE KALVO_FIS.CONTA_CONTABIL SET POSSUI_CENTRO_CUSTO = 0 WHERE CODIGO_CONTA_CONTABIL = 40"}, "3.3.01",
                    30, 0, MsgType::Error, "Objeto de Custo não permitido para esta Conta Contábil! Verificar Tabela de Rateio! "},
        Verificacao{"F4AccountWithChildren",
                    {Unificado, "INSERT INTO KALVO_FIS.CONTA_CONTABIL (CODIGO_CONTA_CONTABIL, CODIGO_EMPRESA, CONTA, DESCRICAO, ATIVA)"
                                " VALUES (41, 1, '3.3.01.01', 'COMPRESSORES', 1)"},
                    "3.3.01", 60, 0, MsgType::Error,
                    "Conta Contábil inválida ou não visível no Módulo Financeiro! É necessário configurá-la no cadastro de Plano de Contas! "},
        Verificacao{"FUnifiedAccountFillsItsSingleCostObject", {Unificado}, "3.3.01", engine::Value(), 0, MsgType::Information, nullptr},
        Verificacao{"GNewRowOfAnInvoicesTitle", {"UPDATE KALVO_MAT.NOTA_ENTRADA_CUSTO SET VALOR = 0 WHERE SEQUENCIAL_NOTA_ENTRADA = 10",
                                                 "UPDATE KALVO_FIN.TITULO_PAGAR SET ORIGEM = 'M', SEQUENCIAL_NOTA_ENTRADA = 10"
                                                 " WHERE SEQUENCIAL_TITULO_PAGAR = 9101"},
                    "3.3.01", 60, 0, MsgType::Error, NaoPermitidaNota},
        Verificacao{"HStoredWithItsHistory", {}, "3.3.01", 60, 102, MsgType::Information, nullptr}),
    [](const ::testing::TestParamInfo<Verificacao>& i) { return std::string(i.param.nome); });

TEST_F(CustoTituloTest, StoredRowKeepsTheKeyOfItsHistoryAndTheSingleCostObjectOfItsAccount)
{
    // Switched on before the title opens, since the panel and the dialog's label are checked as
    // the screen first shows them.
    host->execute(Unificado);
    titulo(9102, "D");
    abre(9102, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        mostra(d);
        EXPECT_TRUE(d.Panel12->isVisibleTo(d.TabSheet2));
        noDialogo([&](TF_Titulo_Pagar_Detalhe_Custo& dlg, Query& q) {
            EXPECT_EQ(dlg.Label3->text(), QString::fromUtf8("Conta Contábil"));
            q.field("CODIGO_EMPENHO").setValue(QStringLiteral("3.3.01"));
            // Setting the field does not move the focus, so the step of leaving the commitment
            // field is called by hand. It is what fills and locks the cost object.
            dlg.DBEdit3Exit();
            // The account configures one cost object and requires cost centres: filled and locked.
            EXPECT_EQ(q.field("CODIGO_OBJETO_CUSTO").asInteger(), 60);
            EXPECT_FALSE(dlg.b_objeto->isEnabled());
            EXPECT_TRUE(dlg.DBEdit2->isReadOnly());
            EXPECT_EQ(q.field("DESCRICAO_EMPENHO").asString(), QString::fromUtf8("(3.3.01) MANUTENÇÃO INDUSTRIAL"));
            q.field("CODIGO_HISTORICO").setValue(101);
            // Leaving the history field looks up the typed code 101 and fills in its description.
            dlg.DBEdit4Exit();
            EXPECT_EQ(q.field("DESCRICAO_HISTORICO").asString(), QString::fromUtf8("PAGAMENTO DE SERVIÇOS DE MANUTENÇÃO"));
            dlg.B_Grava->click();
        });
        d.b_adiciona->click();
    });
    // The history is typed by its code but stored by its key: code 101 ends up as ID_HISTORICO 1.
    // With the filled-in cost object 60 this gives "60/1".
    EXPECT_EQ(host->scalar("SELECT CODIGO_OBJETO_CUSTO || '/' || ID_HISTORICO FROM KALVO_FIN.CUSTO_TITULO_PAGAR"
                           " WHERE SEQUENCIAL_TITULO_PAGAR = 9102").asText(),
              "60/1");
}

// ---- rights ----

struct Permissao {
    const char* nome;
    // Run after title 9103 is inserted and before it is opened.
    std::vector<const char*> preparo;
    // Becomes the session's user only once the detail is open, so opening the title does not
    // depend on it.
    const char* usuario;
    // Action passed to the permission check. As the messages show, 0 is adding, 1 altering and 2
    // deleting.
    int acao;
    const char* mensagem;   // null: allowed
};

class PermissaoTest : public CustoTituloTest, public ::testing::WithParamInterface<Permissao> {};

TEST_P(PermissaoTest, UserMayChangeTheDistributionOrIsToldWhy)
{
    const Permissao& c = GetParam();
    // Inserted as approved ("A"), the state in which the extra right to alter can matter.
    titulo(9103, "D", "A");
    for (const char* sql : c.preparo) host->execute(sql);
    abre(9103, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        host->session().user = c.usuario;
        if (c.mensagem) dialogs->expect(MsgType::Information, QString::fromUtf8(c.mensagem));
        // Starts as false, so a refusal that leaves the call before it returns a value still
        // counts as not allowed.
        bool permitido = false;
        plat::ui::runHandler([&] { permitido = d.VerificaPermissaoDistribuicao(c.acao); });
        EXPECT_EQ(permitido, c.mensagem == nullptr);
        // Put back before the action ends, so the detail closes under the user who opened it.
        host->session().user = "FISCAL";
    });
}

const char* const Aprovacao = "UPDATE KALVO.CONFIG_KALVO SET APROVACAO_PAGAMENTO = 1";
// Takes from FISCAL the flag that approved titles ask for. Three cases share it, and it refuses
// the change in only one of them.
const char* const SemAlterar = "UPDATE KALVO_RH.FUNCIONARIO SET ALTERAR_DISTRIBUICAO = 0 WHERE USERNAME = 'FISCAL'";

// The last three cases all remove the flag and differ in one condition each: with approval on the
// title is refused, as a forecast (origin P) it is allowed, and with approval off it is allowed
// again.
INSTANTIATE_TEST_SUITE_P(
    Usuarios, PermissaoTest,
    ::testing::Values(
        Permissao{"UserWithoutAnEmployeeRowMayNotAdd", {}, "NINGUEM", 0, "Usuário não possui permissão para adicionar a Distribuição Financeira !"},
        Permissao{"UserWithoutTheFlagMayNotDelete", {}, "KALVO", 2, "Usuário não possui permissão para excluir a Distribuição Financeira !"},
        Permissao{"ApprovedTitleNeedsTheRightToAlter", {Aprovacao, SemAlterar}, "FISCAL", 1,
                  "Usuário não possui permissão para alterar a Distribuição Financeira de Títulos Aprovados ou Vistados !"},
        Permissao{"ApprovedForecastNeedsNoSuchRight",
                  {Aprovacao, SemAlterar, "UPDATE KALVO_FIN.TITULO_PAGAR SET ORIGEM = 'P' WHERE SEQUENCIAL_TITULO_PAGAR = 9103"}, "FISCAL",
                  1, nullptr},
        Permissao{"WithoutApprovalTheFlagIsEnough", {"UPDATE KALVO.CONFIG_KALVO SET APROVACAO_PAGAMENTO = 0", SemAlterar}, "FISCAL", 2, nullptr}),
    [](const ::testing::TestParamInfo<Permissao>& i) { return std::string(i.param.nome); });

// ---- an invoice's title ----

TEST_F(CustoTituloTest, InvoiceTitleTakesTheInvoicesRowsAndRefusesACommitmentChange)
{
    // Origin M and invoice 10 link the title to an invoice whose cost rows the detail takes over.
    titulo(9104, "M", "N", 10);
    abre(9104, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        mostra(d);
        // The invoice's distribution, scaled to the title's value, locked in the dialog.
        EXPECT_EQ(linhas(9104), "3.1.02/20=1500.00/A");
        // The Modify button works on the current row, so there must be exactly one. An ASSERT
        // inside a lambda leaves only that lambda; the checks after abre still run.
        ASSERT_EQ(d.Q_Custo_Titulo_Pagar->recordCount(), 1);
        noDialogo([&](TF_Titulo_Pagar_Detalhe_Custo& dlg, Query& q) {
            EXPECT_FALSE(dlg.DBEdit3->isEnabled());
            EXPECT_FALSE(dlg.b_objeto->isEnabled());
            // Another commitment and cost object the user may charge together.
            linha(q, "3.3.01", 60);
            // The commitment was written past the disabled controls, so here it is the check on
            // storing that must refuse, not the lock on the screen.
            dialogs->expect(MsgType::Error, QString::fromUtf8(NaoPermitidaNota));
            dlg.B_Grava->click();
            // The second attempt below uses the same open dialog, so there is no point in going on
            // if it has closed.
            ASSERT_TRUE(dlg.isVisible());
            // The value and the observation may change.
            linha(q, "3.1.02", 20);
            // Commitment and cost object are back at the invoice's pair; left at 3.3.01/60, the
            // row would be refused again.
            q.field("OBSERVACAO").setValue(QStringLiteral("Conferida"));
            dlg.B_Grava->click();
            EXPECT_FALSE(dlg.isVisible());
        });
        d.b_modifica->click();
        // Nor may its rows be deleted.
        dialogs->expect(MsgType::Confirmation, "Deseja excluir registro?", Result::Yes);
        // Registered in the order of appearance: the question is answered with Yes first, and only
        // then comes the refusal.
        dialogs->expect(MsgType::Error, QString::fromUtf8(NaoPermitidaNota));
        d.b_exclui->click();
    });
    // Same pair, value and origin as on opening: neither the refused change nor the refused
    // deletion left a trace.
    EXPECT_EQ(linhas(9104), "3.1.02/20=1500.00/A");
    EXPECT_EQ(host->scalar("SELECT OBSERVACAO FROM KALVO_FIN.CUSTO_TITULO_PAGAR WHERE SEQUENCIAL_TITULO_PAGAR = 9104").asText(), "Conferida");
}

// ---- deleting, the distribution table ----

TEST_F(CustoTituloTest, DeletingTheLastRowWarnsThatTheWholeValueIsLeft)
{
    abre(1401, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        mostra(d);
        dialogs->expect(MsgType::Confirmation, "Deseja excluir registro?", Result::Yes);
        // The only row, 1000.00, is gone, so the amount missing is the title's whole 3000. This
        // message writes it without separators, unlike the error on closing.
        dialogs->expect(MsgType::Warning, QString::fromUtf8("Atenção! Faltam 3000 a serem distribuídos na apuração dos custos!!!"));
        d.b_exclui->click();
        // Without cost rows the total query returns no record at all, not a record with zero, so
        // A_DISTRIBUIR cannot be read from it in this state.
        EXPECT_TRUE(aba(d).Q_Total_Custo->isEmpty());
        // The title's species demands a distribution: the close waits for it.
        aba(d).Edit2->setText(QStringLiteral("2"));
        dialogs->expect(MsgType::Confirmation, QString::fromUtf8("Deseja incluir a Distribuição Financeira com base na Tabela ?"),
                        Result::Yes);
        aba(d).SpeedButton5->click();
    });
    // Table 2 splits the 3000.00 into 1200.00 and 1800.00, that is 40 and 60 percent. Rows made
    // from a table carry origin T, typed ones none.
    EXPECT_EQ(linhas(1401), "3.1.02/20=1200.00/T 3.3.01/60=1800.00/T");
}

// ---- the total check ----

TEST(TextoCentavos, ComparesAmountsRoundedToTheCent)
{
    using U_Titulo_Pagar_Detalhe_Custo::TextoCentavos;
    // The difference of 0.004 disappears in the rounding, while the next line shows that one whole
    // cent still counts.
    EXPECT_EQ(TextoCentavos(Currency::fromDouble(100.004)), TextoCentavos(Currency::fromDouble(100.00)));
    EXPECT_NE(TextoCentavos(Currency::fromDouble(99.99)), TextoCentavos(Currency::fromDouble(100.00)));
    // A half cent rounds away from zero on both sides: 100.005 becomes 100.01, and -0.005 becomes
    // -0.01.
    EXPECT_EQ(TextoCentavos(Currency::fromDouble(100.005)), TextoCentavos(Currency::fromDouble(100.01)));
    EXPECT_EQ(TextoCentavos(Currency::fromDouble(-0.005)), TextoCentavos(Currency::fromDouble(-0.01)));
}

TEST_F(CustoTituloTest, ClosingWithADistributionThatDoesNotMatchTheValueIsRefused)
{
    abre(1401, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        // Title 1401 is worth 3000.00 but has only 1000.00 distributed, and both amounts appear in
        // the message in Brazilian format.
        dialogs->expect(MsgType::Error, QString::fromUtf8("O total do rateio custo ( 1.000,00 ) não confere com o \r\n"
                                                          "valor do título ( 3.000,00 ) !"));
        d.B_Sair->click();
        ASSERT_TRUE(d.isVisible());
        // After the refusal the title is in Edit state, so the user can go on correcting it.
        EXPECT_EQ(d.MainTable->state(), DataSetState::Edit);
        // Rows typed elsewhere count once stored; the title's value as it stands counts.
        host->execute("INSERT INTO KALVO_FIN.CUSTO_TITULO_PAGAR (ID_CUSTO_TITULO_PAGAR, SEQUENCIAL_TITULO_PAGAR, CODIGO_EMPENHO,"
                      " CODIGO_OBJETO_CUSTO, VALOR) VALUES (9001, 1401, '3.3.01', 60, 1999.996)");
        // The rows now add up to 1000 + 1999.996 = 2999.996, which is 3000.00 to the cent, so the
        // close goes through and no message is registered for it.
        d.B_Sair->click();
    });
}

} // namespace
