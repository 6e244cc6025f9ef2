// The invoice list's correction-letter button: the screen of the company's back-end shows the
// NF-e's letters, a letter sent there counts in the list's row, and a count that cannot be
// written back says so.
#include <gtest/gtest.h>
#include <QDate>
#include <QDateEdit>
#include "engine/connection.h"
#include "invoices/U_NotasEntrada.h"
#include "platform/core/DateTime.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Menus.h"
#include "tests/support/LibraryTestSupport.h"
#include "tools/kalvo-edoc-manager-sim/ManagerSimulator.h"
#include "tests/support/Text.h"

namespace erpdb { void registerInvoiceRoutines(); void registerPermissionsRoutines(); }

namespace {

using U_NotasEntrada::TF_NotasEntrada;
using plat::ui::MsgType;

using kalvotest::u;

// Runs the list's correction-letter button against a simulated document manager. The constructor
// starts the simulator, points the company's parameters at it, gives it one authorised NF-e and
// fills the list. A test selects an invoice, queues the screens and messages it expects, and
// clicks the button. It then compares the row's CCE count with the letters stored, or checks the
// message shown instead.
class CartaCorrecaoListaTest : public librarytest::LibraryTest {
protected:
    // sim is built from opcoes() before the body runs, which works because that method is static
    // and needs no finished object.
    CartaCorrecaoListaTest() : LibraryTest(true), sim(opcoes())
    {
        erpdb::registerInvoiceRoutines();
        erpdb::registerPermissionsRoutines();
        sync();
        host->session().user = "FISCAL";
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
        // Started before the parameters are written, because the update below stores the port that
        // the running simulator reports.
        sim.start();
        // The group, user and password must match the account in opcoes(), since the screens log
        // in with what is stored here.
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = :porta, EDOC_GRUPO = 'GRUPO1', "
                      "EDOC_USUARIO = 'OPERADOR', EDOC_SENHA = 'teste', EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1",
                      {sim.port()});
        edocsim::Document d;
        d.key = "50261147318625000160550010000012011100000010";
        d.numero = "1201";
        d.serie = "1";
        d.situacao = "AUTORIZADA";
        d.protocolo = "150260000000001";
        sim.putDocument(d);
        tela = plat::ui::createForm(U_NotasEntrada::F_NotasEntrada);
        tela->show();
        tela->SelecionaEmpresa(1);
        // The period reaches 200 days back, so that the invoices the tests look for are in the
        // list when b_executa runs.
        tela->AdrockDateTimeEdit1->setDate(QDate::currentDate().addDays(-200));
        tela->AdrockDateTimeEdit2->setDate(QDate::currentDate());
        tela->b_executa->click();
    }
    ~CartaCorrecaoListaTest() override
    {
        // The form goes first, while the simulator it talks to is still running.
        delete tela;
        sim.stop();
        processDeferredDeletes();
    }
    static edocsim::Options opcoes()
    {
        edocsim::Options o;
        o.account = {"GRUPO1", "OPERADOR", "teste"};
        return o;
    }
    // The correction-letter screen of the invoice's NF-e: a new letter with that text.
    void novaCarta(const QString& texto)
    {
        // Both actions are queued before the button is clicked. B_Novo opens the letter's detail,
        // which the second action fills in and saves, and B_Sair then closes the first screen.
        modal->then([](plat::ui::Form& f) {
            f.findChild<plat::ui::ToolButton*>(QStringLiteral("B_Novo"))->click();
            f.findChild<plat::ui::ToolButton*>(QStringLiteral("B_Sair"))->click();
        }, QStringLiteral("F_CartaCorrecaoEletronica"));
        // The text is captured by value, because this action runs after novaCarta has returned.
        modal->then([texto](plat::ui::Form& f) {
            f.findChild<plat::ui::Memo*>(QStringLiteral("cxMemoTextoCorrecao"))->setPlainText(texto);
            f.findChild<plat::ui::ToolButton*>(QStringLiteral("B_Grava"))->click();
        }, QStringLiteral("F_CartaCorrecaoEletronicaDetalhe"));
    }
    // Reads the grid's current row, so the invoice must have been located first.
    int cce() { return tela->qryGrid->field(QStringLiteral("CCE")).asInteger(); }

    edocsim::ManagerSimulator sim;
    TF_NotasEntrada* tela = nullptr;
};

// One letter sent must show in three places: the grid's row, the invoice query behind it, and a
// stored letter that has a protocol number.
TEST_F(CartaCorrecaoListaTest, LetterSentFromTheListCountsInItsRow)
{
    EXPECT_TRUE(tela->btnCartaCorrecao->isEnabled()) << "the screens are part of this installation";
    EXPECT_TRUE(tela->CartaCorreo1->isEnabled());
    ASSERT_TRUE(tela->qryGrid->locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), plat::Variant(1)));
    EXPECT_EQ(cce(), 0);
    novaCarta(u("Correção do peso bruto dos volumes"));
    dialogs->expect(MsgType::Information, u("Carta de Correção enviada com sucesso! "));
    tela->btnCartaCorrecao->click();
    EXPECT_EQ(cce(), 1);
    EXPECT_EQ(tela->Q_Nota_Entrada->field(QStringLiteral("CCE")).asInteger(), 1);
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_NFE.NOTA_FISCAL_CCE WHERE ID_NOTA_FISCAL = 1 AND NUMERO_PROTOCOLO IS NOT NULL").asInteger(), 1);
}

// The button refuses before any screen opens. No modal action is queued, and the empty list of
// shown forms confirms that none appeared.
TEST_F(CartaCorrecaoListaTest, NfeNotAuthorisedLeavesTheCountAlone)
{
    ASSERT_TRUE(tela->qryGrid->locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), plat::Variant(3)));
    const int antes = cce();
    dialogs->expect(MsgType::Warning, u("Somente é possível gerar carta de correção eletrônica para NFe Autorizada!"));
    tela->btnCartaCorrecao->click();
    EXPECT_EQ(cce(), antes);
    EXPECT_TRUE(modal->shown().isEmpty());
}

TEST_F(CartaCorrecaoListaTest, CountThatCannotBeWrittenBackIsReported)
{
    ASSERT_TRUE(tela->qryGrid->locate(QStringLiteral("SEQUENCIAL_NOTA_ENTRADA"), plat::Variant(1)));
    // Makes the write-back of the count fail in the invoice query. The letter has already been
    // sent by then, so the success message still comes first and the warning follows with the
    // exception's text.
    tela->Q_Nota_Entrada->beforePost = [](plat::db::DataSet&) { throw std::runtime_error("Falha simulada"); };
    novaCarta(u("Correção do peso bruto dos volumes"));
    dialogs->expect(MsgType::Information, u("Carta de Correção enviada com sucesso! "));
    dialogs->expect(MsgType::Warning, u("Problemas ao atualizar a quantidade de CCe´s!\nFalha simulada"));
    tela->btnCartaCorrecao->click();
}

} // namespace
