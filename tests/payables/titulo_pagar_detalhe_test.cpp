// The payable-title detail on the demo database, opened on titles of a small fixture through a
// list stand-in that owns the dataset the detail edits (the detail finds it by the list's name):
// the tabs by origin, the approval and view locks, the number normalisation, the minimum term,
// the close question, the viewer's installments button and the invoice unlinking of an origin change.
#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include "tests/support/LibraryTestSupport.h"
#include "TituloPagarDetalheFixture.h"
#include "frame/ScreenRegistry.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/core/DateTime.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace {

using plat::ui::MsgType;
using plat::ui::Result;
using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;
using namespace payablestest;

// Opens titles in the payable-title detail, works the screen through its controls and handlers,
// and compares the open record with the database. The dataset being edited belongs to the list, so
// campo reads and writes the pending record while guardado reads the stored one; the save and
// leave tests rest on that difference. Since abre closes the screen after the action, a test that
// leaves changes behind registers the answer to the save question as its last step. Messages are
// registered before the step that raises them.
struct PorOrigem {
    // Origin letter as stored in ORIGEM; the origin group must show the same letter as its value.
    const char* origem;
    // Whether TabSheet6 is visible.
    bool tabNota;
    // Caption of TabSheet6. It is checked even when the tab is hidden, which is why origins
    // without the tab still name one.
    const char* caption;
    bool totais;        // the advance totals and the titles it paid
    bool origemLivre;   // RG_Origem enabled
    bool novo;          // B_Novo visible
    bool valorLivre;    // DBEdit7 enabled
};

class TabsPorOrigem : public TituloPagarDetalheTest, public ::testing::WithParamInterface<PorOrigem> {};

TEST_P(TabsPorOrigem, ShowTheInvoiceTabAndLockByOrigin)
{
    const PorOrigem c = GetParam();
    titulo(9001, c.origem);
    abre(9001, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        auto* pc = d.PageControl1;
        EXPECT_EQ(pc->tabVisible(d.TabSheet6), c.tabNota);
        EXPECT_EQ(pc->tabText(pc->indexOf(d.TabSheet6)), QString::fromUtf8(c.caption));
        // Asked relative to the page, because TabSheet1 is the active one: a plain visibility test
        // would be false for everything on a page that is not shown.
        EXPECT_EQ(d.p_Total->isVisibleTo(d.TabSheet6), c.totais);
        EXPECT_EQ(d.gbTipoBaixa->isVisibleTo(d.TabSheet6), c.totais);
        EXPECT_EQ(d.RG_Origem->isEnabled(), c.origemLivre);
        EXPECT_EQ(d.B_Novo->isVisibleTo(&d), c.novo);
        EXPECT_EQ(d.DBEdit7->isEnabled(), c.valorLivre);
        EXPECT_EQ(pc->activePage(), d.TabSheet1);
        EXPECT_EQ(d.RG_Origem->value(), QString::fromLatin1(c.origem));
        // "Conversão" is never selectable; "Adiantamento" only for the advance screens.
        EXPECT_FALSE(d.RG_Origem->itemEnabled(5));
        // Items count from 0 in the group of seven. With the academic item in the group,
        // "Conversão" would move from 5 to 6, so these positions hold only without it.
        EXPECT_FALSE(d.RG_Origem->itemEnabled(2));
    });
}

// Origin A alone has the caption "Compensação" and the totals, T alone hides B_Novo, and L alone
// locks the value. The origin group is locked for A, O and L.
INSTANTIATE_TEST_SUITE_P(
    Origens, TabsPorOrigem,
    ::testing::Values(PorOrigem{"M", true, "Nota Entrada", false, true, true, true},
                      PorOrigem{"A", true, "Compensação", true, false, true, true},
                      PorOrigem{"T", true, "Nota Entrada", false, true, false, true},
                      PorOrigem{"D", false, "Nota Entrada", false, true, true, true},
                      PorOrigem{"O", false, "Nota Entrada", false, false, true, true},
                      PorOrigem{"L", false, "Nota Entrada", false, false, true, false}),
    [](const ::testing::TestParamInfo<PorOrigem>& i) { return std::string("Origem") + i.param.origem; });

TEST_F(TituloPagarDetalheTest, PayrollTitleKeepsOnlyTheElectronicPaymentNoteEditable)
{
    titulo(9002, "L");
    abre(9002, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        // The controls are of different types, so each is cast to the common base to fit into one
        // list.
        for (QWidget* w : {static_cast<QWidget*>(d.DBEdit1), static_cast<QWidget*>(d.DBEdit2), static_cast<QWidget*>(d.DBDateEdit3),
                           static_cast<QWidget*>(d.edmObservacao), static_cast<QWidget*>(d.b_Fornecedor)})
            EXPECT_FALSE(w->isEnabled()) << w->objectName().toStdString();
        EXPECT_TRUE(d.edmObservacaoPagEletronico->isEnabled());
        // Enabled and read-only are separate locks, so both are checked: an enabled but read-only
        // note could not be typed into.
        EXPECT_FALSE(d.edmObservacaoPagEletronico->isReadOnly());
    });
}

struct CasoAprovacao {
    const char* origem;
    // Approval state of the title: N is neither, A is approved and V is visa-given.
    const char* situacao;
    // The first flag covers both the value and the due date, which lock together; the others stand
    // for the title number, the origin group and TabSheet6.
    bool valorLivre, numeroLivre, origemLivre, tabNota;
    bool soOutrasDespesas;   // only the item "Outras Despesas" of the origin group stays enabled
};

class LocksDeAprovacao : public TituloPagarDetalheTest, public ::testing::WithParamInterface<CasoAprovacao> {};

TEST_P(LocksDeAprovacao, ApprovedOrVisaGivenTitleKeepsOnlyItsNumberAndNotes)
{
    const CasoAprovacao c = GetParam();
    // Approval is switched on before the title opens, because the locks are checked as the opening
    // leaves them.
    host->execute("UPDATE KALVO.CONFIG_KALVO SET APROVACAO_PAGAMENTO = 1");
    titulo(9003, c.origem, c.situacao);
    abre(9003, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        EXPECT_EQ(d.DBEdit7->isEnabled(), c.valorLivre);
        EXPECT_EQ(d.DBDateEdit3->isEnabled(), c.valorLivre);
        EXPECT_EQ(d.DBEdit1->isEnabled(), c.numeroLivre);
        EXPECT_EQ(d.RG_Origem->isEnabled(), c.origemLivre);
        EXPECT_EQ(d.PageControl1->tabVisible(d.TabSheet6), c.tabNota);
        EXPECT_FALSE(d.edmObservacao->isReadOnly());
        // Position 3 is "Outras Despesas". The loop also proves that every other item is disabled,
        // and prints the position that fails.
        if (c.soOutrasDespesas)
            for (int i = 0; i < d.RG_Origem->items().size(); ++i) EXPECT_EQ(d.RG_Origem->itemEnabled(i), i == 3) << i;
    });
}

// M with N is the free title to compare with; the same origin with A locks the value, the due date
// and the origin group but not the number. The D case expects TabSheet6 to be visible, unlike the
// D row of TabsPorOrigem, whose title is inserted without a situation.
INSTANTIATE_TEST_SUITE_P(
    Situacoes, LocksDeAprovacao,
    ::testing::Values(CasoAprovacao{"M", "N", true, true, true, true, false},
                      CasoAprovacao{"M", "A", false, true, false, true, false},
                      CasoAprovacao{"D", "V", false, true, false, true, false},
                      // An approved or visa-given forecast may still become "Outras Despesas".
                      CasoAprovacao{"P", "V", true, true, true, false, true}),
    [](const ::testing::TestParamInfo<CasoAprovacao>& i) { return std::string(i.param.origem) + i.param.situacao; });

TEST_F(TituloPagarDetalheTest, TypedNumberIsNormalisedWhenLeft)
{
    titulo(9004, "D");
    abre(9004, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        // Types the text and moves on to the next control, which triggers the step on leaving.
        // "NÃ@1ç" becomes "NA.1ç": the accented vowel turns plain, the mark turns into a dot and
        // the cedilla stays.
        digita(d, d.DBEdit1, QString::fromUtf8("NÃ@1ç"), d.DBDateEdit2);
        EXPECT_EQ(campo("NUMERO_TITULO").asString(), QString::fromUtf8("NA.1ç"));
        dialogs->expect(MsgType::Confirmation, "Dados alterados. Deseja gravar o registro?", Result::No);
    });
    // The number was normalised in the open record only; after No the stored one is unchanged.
    EXPECT_EQ(QString::fromStdString(guardado("NUMERO_TITULO", 9004).asText()), "T-9004");
}

// The steps build on one another in one open title: the due date set from the original one is
// replaced later, and the discount date is checked against that new value.
TEST_F(TituloPagarDetalheTest, LeavingFieldsChecksSpeciesDueDatesAndPayee)
{
    titulo(9010, "D");
    abre(9010, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        // A species the user may not use is cleared.
        dialogs->expect(MsgType::Information, QString::fromUtf8("Espécie de título não permitida para o usuário! Por favor, verifique!"));
        digita(d, d.DBEdit15, "XYZ", d.DBEdit1);
        EXPECT_TRUE(campo("CODIGO_ESPECIE").isNull());
        // The focus must be back on the species although the typing moved on to DBEdit1, so that
        // the user can correct it at once.
        EXPECT_EQ(d.activeControl(), d.DBEdit15);
        // A permitted one takes its description.
        digita(d, d.DBEdit15, "TIT", d.DBEdit1);
        EXPECT_EQ(campo("DESCRICAO_ESPECIE_TITULO").asString(), QString::fromUtf8("TÍTULO"));
        // An empty due date takes the original one when the original is left.
        campo("DATA_VENCIMENTO").clear();
        // The due date was emptied first, because only an empty one is filled. Leaving the
        // original date then sets both to 40 days from today.
        digita(d, d.DBDateEdit2, plat::DateTime::today().addDays(40).toString(), d.DBDateEdit4);
        EXPECT_DOUBLE_EQ(campo("DATA_VENCIMENTO").asFloat(), plat::DateTime::today().addDays(40).days());
        // A discount date after the due date is cleared when the due date is left.
        campo("DATA_DESCONTO").setValue(plat::DateTime::today().addDays(50));
        // The discount limit stands at 50 days from today and the due date is about to become 45
        // days, so the limit falls after it and is cleared.
        dialogs->expect(MsgType::Information, QString::fromUtf8("ATENÇÃO: A Data Limite para o Desconto não pode ser maior que a Data de Vencimento do Título!"));
        digita(d, d.DBDateEdit3, plat::DateTime::today().addDays(45).toString(), d.DBEdit7);
        EXPECT_TRUE(campo("DATA_DESCONTO").isNull());
        // A payee that is no favoured entity of the supplier's accounts is refused.
        d.PageControl1->setActivePage(d.tbFavorecido);
        // A name is put in first so that its removal can be seen; on an empty field the check
        // below would prove nothing.
        campo("RAZAO_FAVORECIDO").setAsString("X");
        dialogs->expect(MsgType::Warning, QString::fromUtf8("Favorecido inválido, ou não ativo no Sistema!"));
        digita(d, d.edtFavorecido, "2003", d.btnFavorecido);
        EXPECT_TRUE(campo("RAZAO_FAVORECIDO").isNull());
        dialogs->expect(MsgType::Confirmation, "Dados alterados. Deseja gravar o registro?", Result::No);
    });
}

TEST_F(TituloPagarDetalheTest, InvoiceTitleTakesAndLocksTheUsersCollectingCompany)
{
    // The parameter row is for the database login that USER returns, and it names company 2 as the
    // collecting one.
    host->execute("INSERT INTO KALVO_FIN.PARAMETRO_LOCAL_COBRANCA (CODIGO_EMPRESA, USUARIO, CODIGO_EMPRESA_LOCAL) SELECT 1, USER, 2 FROM DUAL");
    titulo(9011, "M");
    // The collecting company is set to 0, the state in which the invoice title takes the user's
    // own.
    host->execute("UPDATE KALVO_FIN.TITULO_PAGAR SET CODIGO_EMPRESA_LOCAL = 0 WHERE SEQUENCIAL_TITULO_PAGAR = 9011");
    // Title for comparison: it is of origin D, so it must keep company 1 and leave the field open
    // despite the same parameter.
    titulo(9012, "D");
    abre(9011, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        EXPECT_EQ(campo("CODIGO_EMPRESA_LOCAL").asInteger(), 2);
        EXPECT_FALSE(d.DBEdit13->isEnabled());
        EXPECT_FALSE(d.B_Local->isEnabled());
        // Filling in the company changed the record, so closing asks. Title 9012 was not changed,
        // and no question is registered for it.
        dialogs->expect(MsgType::Confirmation, "Dados alterados. Deseja gravar o registro?", Result::No);
    });
    abre(9012, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        EXPECT_EQ(campo("CODIGO_EMPRESA_LOCAL").asInteger(), 1);
        EXPECT_TRUE(d.DBEdit13->isEnabled());
    });
}

TEST_F(TituloPagarDetalheTest, SaveRefusesADueDateWithinTheCollectingCompanysMinimumTerm)
{
    host->execute("UPDATE KALVO_FIN.PARAMETROS SET DIAS_MINIMO_VENCIMENTO = 45 WHERE CODIGO_EMPRESA = 1");
    titulo(9005, "D");
    abre(9005, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        // Changes the title so that there is something to save, and gives the later checks a value
        // to look for.
        campo("NUMERO_TITULO").setAsString("T-9005B");
        dialogs->expect(MsgType::Information, "O prazo de vencimento deve ser maior que 45 dias!");
        d.B_Grava->click();
        EXPECT_TRUE(d.isVisible());
        // The refusal leaves the first page active.
        EXPECT_EQ(d.PageControl1->activePage(), d.TabSheet1);
        // The close asks, and Yes is refused by the same term; No leaves without saving.
        dialogs->expect(MsgType::Confirmation, "Dados alterados. Deseja gravar o registro?", Result::Yes);
        // Follows the question: answering Yes starts the same save, which the same 45-day term
        // refuses again.
        dialogs->expect(MsgType::Information, "O prazo de vencimento deve ser maior que 45 dias!");
        d.B_Sair->click();
        EXPECT_TRUE(d.isVisible());
        // A refused save does not lose what was typed.
        EXPECT_EQ(campo("NUMERO_TITULO").asString(), "T-9005B");
        dialogs->expect(MsgType::Confirmation, "Dados alterados. Deseja gravar o registro?", Result::No);
    });
    // The fixture numbers a title "T-" plus its key, so "T-9005" shows that nothing was stored.
    EXPECT_EQ(QString::fromStdString(guardado("NUMERO_TITULO", 9005).asText()), "T-9005");
}

struct Pergunta {
    // Answer given to the save question, one of the Result values.
    int resposta;
    bool fica;          // the screen stays open
    const char* numero; // stored afterwards
};

class PerguntaAoFechar : public TituloPagarDetalheTest, public ::testing::WithParamInterface<Pergunta> {};

TEST_P(PerguntaAoFechar, ChangedTitleAsksWhetherToSave)
{
    const Pergunta c = GetParam();
    titulo(9006, "D");
    abre(9006, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        campo("NUMERO_TITULO").setAsString("NOVO");
        dialogs->expect(MsgType::Confirmation, "Dados alterados. Deseja gravar o registro?", c.resposta);
        d.B_Sair->click();
        EXPECT_EQ(d.isVisible(), c.fica);
        // After Cancel the change is still pending, so the close made by abre asks a second time;
        // No lets it end without saving.
        if (c.fica) dialogs->expect(MsgType::Confirmation, "Dados alterados. Deseja gravar o registro?", Result::No);
    });
    EXPECT_EQ(QString::fromStdString(guardado("NUMERO_TITULO", 9006).asText()), c.numero);
}

// Only Yes stores "NOVO". No and Cancel both leave "T-9006" in the database, and they differ in
// whether the first close goes through.
INSTANTIATE_TEST_SUITE_P(Respostas, PerguntaAoFechar,
                         ::testing::Values(Pergunta{Result::Yes, false, "NOVO"}, Pergunta{Result::No, false, "T-9006"},
                                           Pergunta{Result::Cancel, true, "T-9006"}),
                         [](const ::testing::TestParamInfo<Pergunta>& i) {
                             return std::string(i.param.resposta == Result::Yes ? "Sim" : i.param.resposta == Result::No ? "Nao" : "Cancela");
                         });

TEST_F(TituloPagarDetalheTest, ViewerCannotGenerateInstallments)
{
    titulo(9007, "D", "A");
    // The false opens the title for viewing; the other tests here pass true to edit it.
    abre(9007, false, [&](TF_Titulo_Pagar_Detalhe& d) {
        EXPECT_FALSE(d.b_parcela->isEnabled());
        EXPECT_FALSE(d.B_Novo->isEnabled());
        EXPECT_TRUE(d.RG_Origem->readOnly);
        // Even a click that reaches the handler generates nothing and asks nothing.
        EXPECT_FALSE(plat::ui::runHandler([&] { d.b_parcelaClick(); }));
    });
}

// Holds a title with two links to its invoice: the invoice key on the title and an installment row
// that names the title. The unlinking has to remove both or neither, so the tests check one along
// with the other.
class MudancaDeOrigem : public TituloPagarDetalheTest {
protected:
    // Title 9009 of the demo invoice 2, with its installment row.
    void tituloDaNota()
    {
        titulo(9009, "M", "N", 2);
        host->execute("INSERT INTO KALVO_MAT.VENCIMENTOS_NOTA (ID_VENCIMENTO_NOTA, SEQUENCIAL_NOTA_ENTRADA, SEQUENCIAL_TITULO_PAGAR,"
                      " DATA_VENCIMENTO, VALOR) VALUES (9009, 2, 9009, TRUNC(SYSDATE) + 30, 1500)");
    }
    // 1 while the installment row still ties title 9009 to the invoice, 0 once it is unlinked.
    long long vencimentos() { return host->scalar("SELECT COUNT(*) FROM KALVO_MAT.VENCIMENTOS_NOTA WHERE SEQUENCIAL_TITULO_PAGAR = 9009").asInteger(); }
    void escolheOutrasDespesas(TF_Titulo_Pagar_Detalhe& d, int resposta)
    {
        d.RG_Origem->setFocus();
        // The step on entering the group is run by hand before the click, as it would run for a
        // user who comes to the group first.
        d.RG_OrigemEnter();
        dialogs->expect(MsgType::Warning, "Confirma a exclusão?", resposta);
        // Position 3 is "Outras Despesas", origin D. The click raises the question, so the answer
        // has to be registered before it.
        d.RG_Origem->item(3)->click();
    }
};

TEST_F(MudancaDeOrigem, UnlinkingTheInvoiceWaitsForTheSaveAndALeaveWithoutSavingKeepsIt)
{
    tituloDaNota();
    abre(9009, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        escolheOutrasDespesas(d, Result::Yes);
        EXPECT_EQ(campo("ORIGEM").asString(), "D");
        // Between the choice and the save the unlinking exists only as this mark on the screen.
        EXPECT_TRUE(d.DesvinculoNotaPendente());
        // Nothing reached the database yet.
        EXPECT_EQ(vencimentos(), 1);
        EXPECT_EQ(guardado("SEQUENCIAL_NOTA_ENTRADA", 9009).asInteger(), 2);
        dialogs->expect(MsgType::Confirmation, "Dados alterados. Deseja gravar o registro?", Result::No);
    });
    EXPECT_EQ(vencimentos(), 1);
    EXPECT_EQ(guardado("SEQUENCIAL_NOTA_ENTRADA", 9009).asInteger(), 2);
    // Leaving without saving drops the new origin together with the pending unlinking, so title
    // and invoice still agree.
    EXPECT_EQ(QString::fromStdString(guardado("ORIGEM", 9009).asText()), "M");
}

TEST_F(MudancaDeOrigem, SavedOriginChangeUnlinksTheInvoiceInTheSameTransaction)
{
    tituloDaNota();
    abre(9009, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        escolheOutrasDespesas(d, Result::Yes);
        d.B_Grava->click();
        EXPECT_FALSE(d.isVisible());
    });
    // Installment row, invoice key and origin are checked together, since a save that changed only
    // some of them would leave the title half linked.
    EXPECT_EQ(vencimentos(), 0);
    EXPECT_TRUE(guardado("SEQUENCIAL_NOTA_ENTRADA", 9009).isNull());
    EXPECT_EQ(QString::fromStdString(guardado("ORIGEM", 9009).asText()), "D");
}

TEST_F(MudancaDeOrigem, RefusedSaveKeepsTheLinkAndTheNextSaveUnlinks)
{
    tituloDaNota();
    // The list's checks before post refuse a number.
    lista->Q_TituloPagar->beforePost = [](plat::db::DataSet& t) {
        // Raised before the record is posted, so the save fails at a point where the unlinking is
        // already pending.
        if (t.field(QStringLiteral("NUMERO_TITULO")).asString() == u"RECUSADO") throw std::runtime_error("recusado");
    };
    QString erro;
    // Catches the error that the click on save raises and keeps its text. It is declared after
    // erro, which it captures by reference, so it is destroyed first.
    plat::ui::ScopedExceptionHandler captura([&](const std::exception& e, QObject*) { erro = QString::fromUtf8(e.what()); });
    abre(9009, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        escolheOutrasDespesas(d, Result::Yes);
        campo("NUMERO_TITULO").setAsString("RECUSADO");
        d.B_Grava->click();
        EXPECT_EQ(erro, "recusado");
        EXPECT_TRUE(d.isVisible());
        // The failed save must not have run the unlinking by itself: both links are still in the
        // database.
        EXPECT_EQ(vencimentos(), 1);
        EXPECT_EQ(guardado("SEQUENCIAL_NOTA_ENTRADA", 9009).asInteger(), 2);
        campo("NUMERO_TITULO").setAsString("ACEITO");
        // Nothing is chosen again before this second save; the pending unlinking must have
        // survived the refusal.
        d.B_Grava->click();
        EXPECT_FALSE(d.isVisible());
    });
    EXPECT_EQ(vencimentos(), 0);
    EXPECT_TRUE(guardado("SEQUENCIAL_NOTA_ENTRADA", 9009).isNull());
    EXPECT_EQ(QString::fromStdString(guardado("NUMERO_TITULO", 9009).asText()), "ACEITO");
}

TEST_F(MudancaDeOrigem, RefusedUnlinkingPutsThePreviousOriginBack)
{
    tituloDaNota();
    abre(9009, true, [&](TF_Titulo_Pagar_Detalhe& d) {
        escolheOutrasDespesas(d, Result::No);
        // Position 0 is origin M, the one the title had before the choice.
        EXPECT_EQ(d.RG_Origem->itemIndex(), 0);
        EXPECT_FALSE(d.DesvinculoNotaPendente());
        // The record has to go back along with the radio group; otherwise a later save would store
        // origin D with the invoice still linked.
        EXPECT_EQ(campo("ORIGEM").asString(), "M");
    });
    EXPECT_EQ(vencimentos(), 1);
}

} // namespace
