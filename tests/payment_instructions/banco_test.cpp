// The bank register on the demo database: the list opened by name, a new bank's defaults and
// save, the homologated lock, the bar-code type grid (default uniqueness, delete with layout
// fields, copy), the financial products, the cheque position dialogs and the statement mapping.
#include <gtest/gtest.h>

#include <optional>
#include <QCheckBox>
#include <QLabel>
#include <QVBoxLayout>
#include "frame/C_EntryGrid.h"
#include "frame/C_Global_Form.h"
#include "frame/C_PesquisaGlobal5.h"
#include "tests/support/LibraryTestSupport.h"
#include "frame/ScreenRegistry.h"
#include "payment_instructions/U_Banco.h"
#include "payment_instructions/U_Banco_Detalhe.h"
#include "payment_instructions/U_Banco_Detalhe_Extrato_Bancario.h"
#include "payment_instructions/U_Copia_Config_Boleto.h"
#include "payment_instructions/U_TipoCodBar.h"
#include "payment_instructions/U_Detalhe_Banco_Cheque.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/core/Utf8.h"

namespace {

using plat::ui::Form;
using plat::ui::MsgType;
using plat::ui::Result;
using U_Banco::TF_Banco;
using U_Banco_Detalhe::TF_Banco_Detalhe;

using plat::u;

// Shared ground for the bank tests: it opens the list screen by its registered name, and each test
// reaches the editor from there. What has to happen inside a modal dialog is queued with
// modal->then, and the message boxes with dialogs->expect, before the click that triggers them,
// because the click comes back only after the dialog has been left.
class BancoTest : public librarytest::LibraryTest {
protected:
    BancoTest() : LibraryTest(true)
    {
        sync();
        // From here on an exception that reaches the handler becomes a test failure with its text.
        // The handler sits in an optional so that it can be installed at this point in the
        // constructor body, after sync(), instead of during member initialisation.
        erros.emplace([](const std::exception& e, QObject*) { ADD_FAILURE() << e.what(); });
        // The cast gives null when the name yields nothing or a screen of another class. The
        // constructor tolerates that, and the first test asserts on it with a readable message.
        lista = dynamic_cast<TF_Banco*>(ScreenRegistry::create(QStringLiteral("F_Banco")));
        if (lista) lista->Q_Banco->open();
    }
    ~BancoTest() override
    {
        // The screen goes first, then the deletions it left pending. erros is still in force
        // during both steps, since members are destroyed after the destructor body.
        delete lista;
        processDeferredDeletes();
    }

    // The editor is reached through the list screen, so the reference may be used only while lista
    // exists.
    TF_Banco_Detalhe& editor() { return *lista->F_Banco_Detalhe; }

    // Opens the bank (0: a new one) in the editor and runs acao on the shown screen, which is then
    // left through its exit button (its close question answered No unless the action saved).
    void abre(int banco, const std::function<void(TF_Banco_Detalhe&)>& acao)
    {
        // Queued ahead of the click below, which opens the screen and runs this lambda before it
        // returns. That is also why capturing acao by reference is sound: abre has not ended yet.
        modal->then([&](Form&) {
            acao(editor());
            // An action that saved has already closed the screen, so both calls are skipped.
            // Otherwise Cancela drops the pending edits before the exit button is used, and the
            // bank stays as it was stored.
            if (editor().isVisible()) {
                editor().Cancela();
                editor().B_Sair->click();
            }
        }, QStringLiteral("F_Banco_Detalhe"));
        if (banco == 0) {
            lista->B_Novo->click();
        } else {
            // The edit button works on the list's current row, so the cursor must be on the bank
            // first. A failed ASSERT here returns from abre alone; the calling test carries on
            // with its next statement.
            ASSERT_TRUE(lista->Q_Banco->locate(QStringLiteral("CODIGO_BANCO"), {plat::Variant(banco)}));
            lista->B_Altera->click();
        }
    }

    // Bank 7490 with its default type 7491 (two layout fields) and the type 7492.
    void tiposDeTeste()
    {
        host->execute("INSERT INTO KALVO_FIN.BANCO (CODIGO_BANCO, NOME) VALUES (7490, 'BANCO DO TESTE')");
        host->execute("INSERT INTO KALVO_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO) VALUES (7491, 7490, 'BOLETO', 1)");
        host->execute("INSERT INTO KALVO_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO) VALUES (7492, 7490, 'CONVENIO', 0)");
        // The loop values are just the keys of the two layout rows. Both rows belong to type 7491,
        // the constant in the SQL, so type 7492 has no layout fields although one key is also
        // 7492.
        for (int i : {7491, 7492})
            host->execute("INSERT INTO KALVO_FIN.CONFIG_BOLETO (SEQUENCIAL_CONFIG_BOLETO, CODIGO_BANCO, ID_TIPO_CODBAR, ORDEM, DESCRICAO, NOME_CAMPO,"
                          " POSICAO, TAMANHO, TIPO) VALUES (:1, 7490, 7491, 1, 'Banco', 'CODIGO_BANCO', 1, 3, 0)", {i});
        // The rows were inserted by SQL behind the dataset's back. Without reopening it, the
        // locate in abre would not find bank 7490.
        lista->Q_Banco->close();
        lista->Q_Banco->open();
    }

    // Gives a column of the list's current row. The editor works on this same dataset, so tests
    // can read here what was just typed, before anything is saved.
    plat::db::Field& campo(const char* nome) { return lista->Q_Banco->field(QString::fromLatin1(nome)); }
    // Asks the database by SQL, so it shows what has been stored and not what is waiting in the
    // editor.
    long long conta(const std::string& sql) { return host->scalar(sql).asInteger(); }

    // Enters a text as a user would: focus the edit, select the old content so that typing
    // replaces it, type, then take the focus away. The last step matters because look-ups and
    // checks react when the edit is left. The widget must be a QLineEdit, as the cast is
    // unchecked.
    static void digita(Form& f, QWidget* edit, const QString& texto)
    {
        auto* e = static_cast<QLineEdit*>(edit);
        f.setActiveControl(edit);
        e->selectAll();
        plat::ui::typeText(edit, texto);
        plat::ui::runHandler([&] { f.setActiveControl(nullptr); });
    }

    // Declared as a member so that it outlives the constructor and covers the whole test,
    // including the deletion of the screen.
    std::optional<plat::ui::ScopedExceptionHandler> erros;
    // Owned by the fixture and deleted in its destructor. It stays null when the screen could not
    // be created.
    TF_Banco* lista = nullptr;
};

// The expectations inside the lambda look at the unsaved row while the editor is open; those after
// abre look at the stored row. The bank is saved under code 7401, the last code typed.
TEST_F(BancoTest, ANewBankStartsWithItsDefaultsAndStoresTheFirstRemittance)
{
    ASSERT_NE(lista, nullptr) << "the bank list opens by its name";
    EXPECT_EQ(lista->caption(), "Banco");
    EXPECT_TRUE(lista->B_Print->isEnabled());
    abre(0, [&](TF_Banco_Detalhe& d) {
        EXPECT_EQ(d.caption(), "Detalhes do Banco");
        EXPECT_EQ(campo("LEIAUTE_PAGFOR").asString(), "CNAB 240");
        EXPECT_EQ(campo("NUMERO_INICIAL_REMESSA_PAGFOR").asInteger(), 1);
        EXPECT_EQ(campo("ANO_QUANTIDADE_CASAS").asInteger(), 4);
        EXPECT_EQ(campo("DESCRICAO_VENCIMENTO").asString(), "BOM PARA ");
        EXPECT_EQ(campo("BANCO_CORRESPONDENTE").asInteger(), 0);
        EXPECT_EQ(campo("TIPO_NUMERACAO_BOLETO").asString(), "B");
        EXPECT_EQ(campo("NUMERO_DOCUMENTO_BOLETO").asString(), "T");
        // These columns of a new bank start at the number 0, unlike LINHA_VENCIMENTO and
        // COLUNA_VENCIMENTO, which are expected to be null just below.
        for (const char* c : {"QUANTIDADE_LINHAS", "LARGURA", "IMPRESSAO_OITAVOS", "QUANTIDADE_CHEQUES", "LINHA_VALOR", "COLUNA_EXTENSO2",
                              "LINHA_ANO", "COLUNA_ANO_CHEQUE3", "COLUNA_VALOR_CHEQUE2"})
            EXPECT_EQ(campo(c).value(), plat::Variant(0)) << c;
        EXPECT_TRUE(campo("LINHA_VENCIMENTO").isNull());
        EXPECT_TRUE(campo("COLUNA_VENCIMENTO").isNull());
        EXPECT_FALSE(d.DBEdit1->isReadOnly()) << "a new bank is never locked";
        // An unknown code empties name and page; a known one brings them.
        digita(d, d.DBEdit1, "237");
        EXPECT_EQ(campo("NOME").asString(), "BANCO BRADESCO S.A.");
        EXPECT_EQ(campo("HOME_PAGE").asString(), "www.bradesco.com.br");
        // Typed after 237 on purpose: name and page are filled at this point, so finding them null
        // proves that the unknown code cleared them. 7401 also remains as the code of the bank to
        // be saved.
        digita(d, d.DBEdit1, "7401");
        EXPECT_TRUE(campo("NOME").isNull());
        EXPECT_TRUE(campo("HOME_PAGE").isNull());
        digita(d, d.DBEdit2, "BANCO DE TESTE");
        // The ISPB code takes digits only, at most 8.
        digita(d, d.edtCodigoISPB, "12a3456789");
        // Of "12a3456789" the letter is dropped, which leaves the nine digits 123456789, and the
        // ninth no longer fits: 12345678.
        EXPECT_EQ(campo("CODIGO_ISPB").asString(), "12345678");
        digita(d, d.DBEdit4, "C:\\PagFor\\Remessa");
        // The path was typed with capitals and is held in lower case.
        EXPECT_EQ(campo("REMESSA_PAGAMENTO_ELETRONICO").asString(), "c:\\pagfor\\remessa");
        // An empty remittance number is stored as the first.
        d.setActiveControl(d.DBEdit8);
        // Emptied while it has the focus, so that the next line leaves the edit with nothing in
        // it. The stored value 1 checked after the save therefore does not come from the default
        // the box showed before.
        d.DBEdit8->clear();
        d.setActiveControl(nullptr);
        d.B_Grava->click();
    });
    EXPECT_EQ(conta("SELECT NUMERO_INICIAL_REMESSA_PAGFOR FROM KALVO_FIN.BANCO WHERE CODIGO_BANCO = 7401"), 1);
    // One joined string checks three columns at once. It also shows that the blank at the end of
    // "BOM PARA " survives the save.
    EXPECT_EQ(host->scalar("SELECT CODIGO_ISPB || '/' || DESCRICAO_VENCIMENTO || '/' || LEIAUTE_PAGFOR FROM KALVO_FIN.BANCO WHERE CODIGO_BANCO = 7401").asText(),
              "12345678/BOM PARA /CNAB 240");
}

TEST_F(BancoTest, AHomologatedBankLocksCodeAndNameDirectlyOrThroughACorrespondentAccount)
{
    // Bank 1 has the demo's homologated account; bank 341's account is the correspondent of a
    // homologated account of bank 237; bank 33 has none.
    host->execute("INSERT INTO KALVO_FIN.AGENCIA (SEQUENCIAL_AGENCIA, CODIGO_BANCO, CODIGO_AGENCIA) VALUES (7401, 237, '7401')");
    // The account belongs to bank 237 through agency 7401 and names account 4, the one of bank
    // 341, as its correspondent. The approval inserted next refers to account 7401, so it locks
    // 237 directly and 341 through SEQ_CONTA_CORRESPONDENTE.
    host->execute("INSERT INTO KALVO_FIN.CONTA_CORRENTE (SEQUENCIAL_CONTA_CORRENTE, SEQUENCIAL_AGENCIA, CODIGO_EMPRESA, NUMERO_CONTA, SEQ_CONTA_CORRESPONDENTE)"
                  " VALUES (7401, 7401, 1, '7401-0', 4)");
    host->execute("INSERT INTO KALVO_FIN.HOMOLOGACAO_BOLETO (ID_HOMOLOGACAO_BOLETO, ID_ESPECIE_COBRANCA, SEQUENCIAL_CONTA_CORRENTE) VALUES (7401, 12, 7401)");
    struct Caso { int banco; bool travado; };
    // Each bank is checked twice against the same expectation, once through the function and once
    // through the state of the editor's controls, so the two cannot drift apart unnoticed.
    for (const Caso c : {Caso{1, true}, Caso{341, true}, Caso{237, true}, Caso{33, false}}) {
        SCOPED_TRACE(c.banco);
        EXPECT_EQ(U_Banco_Detalhe::BancoComBoletoHomologado(plat::Variant(c.banco)), c.travado);
        abre(c.banco, [&](TF_Banco_Detalhe& d) {
            EXPECT_EQ(d.DBEdit1->isReadOnly(), c.travado);
            EXPECT_EQ(d.DBEdit2->isReadOnly(), c.travado);
            EXPECT_EQ(d.DBCheckBox1->isEnabled(), !c.travado);
            // The lock is limited to certain controls: this edit stays writable for locked and
            // unlocked banks alike.
            EXPECT_FALSE(d.DBEdit3->isReadOnly());
        });
    }
}

TEST_F(BancoTest, ASecondDefaultBarCodeTypeIsRefusedAndTheCurrentDefaultSavesAgain)
{
    // Type 7491 is already the default of the bank, which is what makes a second default a
    // conflict.
    tiposDeTeste();
    abre(7490, [&](TF_Banco_Detalhe& d) {
        EXPECT_EQ(d.Q_TipoCodBar->recordCount(), 2);
        // A new type marked default: refused, nothing stored.
        dialogs->expect(MsgType::Information, u("Operação não permitida! Já existe um Tipo de Codigo de Barras Padrão para este Banco."));
        modal->then([&](Form& f) {
            auto& t = dynamic_cast<U_TipoCodBar::TF_TipoCodBar&>(f);
            // The new row already carries the code of the bank being edited and is not a default,
            // so the conflict arises only from the click on Chk_Padrao below.
            EXPECT_EQ(d.Q_TipoCodBar->field(QStringLiteral("CODIGO_BANCO")).asInteger(), 7490);
            EXPECT_EQ(d.Q_TipoCodBar->field(QStringLiteral("CODIGO_BARRA_PADRAO")).asInteger(), 0);
            digita(t, t.DBEdit2, "BOLETO NOVO");
            t.Chk_Padrao->click();
            plat::ui::runHandler([&] { t.B_Grava->click(); });
            EXPECT_TRUE(t.isVisible()) << "the refused save keeps the dialog open";
            // The refused row is still pending in the open dialog. It has to be cancelled before
            // leaving, otherwise the modal dialog would not end and the count of 2 checked below
            // could not be relied on.
            t.Cancela();
            t.B_Sair->click();
        }, QStringLiteral("F_TipoCodBar"));
        d.bt_AdicionaTpCodBar->click();
        EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 7490"), 2);
        // The default itself, saved again as default: accepted.
        ASSERT_TRUE(d.Q_TipoCodBar->locate(QStringLiteral("ID_TIPO_CODBAR"), {plat::Variant(7491)}));
        // The uniqueness check must leave out the row being saved. If it counted 7491 itself as an
        // existing default, no default type could be edited any more.
        modal->then([&](Form& f) {
            auto& t = dynamic_cast<U_TipoCodBar::TF_TipoCodBar&>(f);
            EXPECT_TRUE(t.Chk_Padrao->isChecked());
            t.B_Grava->click();
        }, QStringLiteral("F_TipoCodBar"));
        d.bt_ModificaTpCodBar->click();
    });
    EXPECT_EQ(conta("SELECT CODIGO_BARRA_PADRAO FROM KALVO_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = 7491"), 1);
}

TEST_F(BancoTest, DeletingATypeWithLayoutFieldsAsksFirst)
{
    tiposDeTeste();
    abre(7490, [&](TF_Banco_Detalhe& d) {
        // The cursor must be on the type that has layout fields. When this ASSERT fails it leaves
        // the lambda only, and abre still closes the editor.
        ASSERT_TRUE(d.Q_TipoCodBar->locate(QStringLiteral("ID_TIPO_CODBAR"), {plat::Variant(7491)}));
        const QString pergunta = u("Existem registros de campos para esse tipo de CodBar.\rDeseja excluir eles para poder continuar?");
        // The first round answers No. Nothing may be removed, neither the two layout rows nor the
        // type itself.
        dialogs->expect(MsgType::Confirmation, pergunta, Result::No);
        plat::ui::runHandler([&] { d.bt_ExcluirTpCodBar->click(); });
        EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = 7491"), 2) << "No deletes nothing";
        EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = 7491"), 1);
        // On Yes two questions follow each other: first the one about the layout fields, then the
        // ordinary one about the record. They are queued in the order in which they appear.
        dialogs->expect(MsgType::Confirmation, pergunta, Result::Yes);
        dialogs->expect(MsgType::Confirmation, QStringLiteral("Deseja excluir registro?"), Result::Yes);
        d.bt_ExcluirTpCodBar->click();
        EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = 7491"), 0);
        EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = 7491"), 0);
        EXPECT_EQ(d.MainTable->state(), plat::db::DataSetState::Edit) << "the bank goes back into edit";
        // A type without fields is deleted after the base confirmation only.
        dialogs->expect(MsgType::Confirmation, QStringLiteral("Deseja excluir registro?"), Result::Yes);
        // With 7491 gone, the remaining row is 7492, which has no layout fields, so the question
        // about fields does not come up.
        d.bt_ExcluirTpCodBar->click();
        EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 7490"), 0);
        // The grid is empty now. The button answers with a warning instead of asking for a
        // confirmation.
        dialogs->expect(MsgType::Warning, u("Não foi encontrado nenhum \"Tipo de CodBar\" para ser excluído!"));
        d.bt_ExcluirTpCodBar->click();
    });
}

TEST_F(BancoTest, ATypeIsCopiedToAnotherBankAndStaysSelected)
{
    tiposDeTeste();
    abre(7490, [&](TF_Banco_Detalhe& d) {
        // The copy takes the selected type as its source. 7492 is chosen because it is not the
        // first type, so the selection checked at the end has something to prove.
        ASSERT_TRUE(d.Q_TipoCodBar->locate(QStringLiteral("ID_TIPO_CODBAR"), {plat::Variant(7492)}));
        modal->then([&](Form& f) {
            auto& c = dynamic_cast<U_Copia_Config_Boleto::TF_Copia_Config_Boleto&>(f);
            EXPECT_EQ(c.codigoBancoOrigem, 7490);
            EXPECT_EQ(c.idTipoCodBarOrigem, 7492);
            EXPECT_EQ(c.L_BancoOrigem->text(), "7490 - BANCO DO TESTE");
            EXPECT_EQ(c.L_TipoCodBarOrigem->text(), "7492 - CONVENIO");
            // Another type of the bank appears meanwhile: the grid is read again.
            host->execute("INSERT INTO KALVO_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO) VALUES (7494, 7490, 'OUTRO', 0)");
            // The target is bank 341, while the source bank and type were handed over by the
            // editor, as the expectations above check.
            digita(c, c.edtBanco, "341");
            c.B_OK->click();
        }, QStringLiteral("F_Copia_Config_Boleto"));
        d.b_copiaTpCodBar->click();
        // The three are 7491, 7492 and the 7494 inserted during the dialog. The copy itself
        // belongs to bank 341 and does not count here.
        EXPECT_EQ(d.Q_TipoCodBar->recordCount(), 3) << "the types are read again";
        // Reading the types again must not lose the user's place: the cursor is back on the type
        // that was copied.
        EXPECT_EQ(d.Q_TipoCodBar->field(QStringLiteral("ID_TIPO_CODBAR")).asInteger(), 7492);
    });
    // The copy has a key that the test does not know, so it is looked for by bank and description.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 341 AND DESCRICAO = 'CONVENIO'"), 1);
}

TEST_F(BancoTest, TheProductSearchLeavesOutLinkedProductsAndLinksAreStoredAtOnce)
{
    abre(237, [&](TF_Banco_Detalhe& d) {
        // No dialog name is given here, so the cast checks the kind of form: a reference cast to
        // the wrong class throws.
        modal->then([&](Form& f) {
            auto& p = dynamic_cast<C_PesquisaGlobal5::TF_PesquisaGlobal5&>(f);
            QStringList codigos;
            for (p.Query->first(); !p.Query->eof(); p.Query->next()) codigos << p.Query->field(0).asString();
            EXPECT_EQ(codigos.join(','), "7402,7403") << "7401 is linked already";
            // The key column is addressed by position and its name is taken from the field itself,
            // so the test does not depend on how the search names it.
            ASSERT_TRUE(p.Query->locate(p.Query->field(0).fieldName(), {plat::Variant(7403)}));
            p.B_OK->click();
        });
        d.SpeedButton2->click();
        // Counted while the editor is still open and the bank unsaved, which shows that the link
        // was written at once. The new link is also the current row, as the next line expects.
        EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_FIN.BANCO_PRODUTO_FINANCEIRO WHERE CODIGO_BANCO = 237 AND ID_PRODUTO_FINANCEIRO = 7403"), 1);
        EXPECT_EQ(d.Q_ProdutoFinanceiro->field(QStringLiteral("DESCRICAO")).asString(), "CAPITAL DE GIRO");
        ASSERT_TRUE(d.Q_ProdutoFinanceiro->locate(QStringLiteral("ID_PRODUTO_FINANCEIRO"), {plat::Variant(7401)}));
        dialogs->expect(MsgType::Confirmation, QStringLiteral("Deseja excluir o registro ?"), Result::Yes);
        // After this the lambda ends without saving, so abre cancels the bank's edit. The check
        // that follows shows that this does not bring the link back.
        d.SpeedButton4->click();
    });
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_FIN.BANCO_PRODUTO_FINANCEIRO WHERE CODIGO_BANCO = 237 AND ID_PRODUTO_FINANCEIRO = 7401"), 0)
        << "the delete stays though the bank was left unsaved";
}

// ---- cheque positions ----

struct CasoPosicao {
    // The button and the dialog are found by these names at run time. A renamed control therefore
    // shows up as a failing test, not as a compile error.
    const char* botao;
    const char* dialogo;
    // Used both as a field of the list's dataset and as text inside the SELECT, so it must be the
    // exact name of a column of BANCO.
    const char* linha;
    const char* coluna;
};

// Joins the bank fixture with a parameter, so that one test body runs once for each cheque dialog
// listed further down.
class PosicaoTest : public BancoTest, public ::testing::WithParamInterface<CasoPosicao> {};

TEST_P(PosicaoTest, ThePositionTypedIsKeptWhenTheDialogIsLeftAtOnce)
{
    const CasoPosicao& c = GetParam();
    abre(237, [&](TF_Banco_Detalhe& d) {
        modal->then([&](Form& f) {
            auto& p = dynamic_cast<U_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque&>(f);
            plat::ui::typeText(p.AdrockDBSpinEdit2, QStringLiteral("7"));
            p.setActiveControl(p.AdrockDBSpinEdit1);
            // The old number is selected first so that 13 replaces it and is not added to its
            // digits.
            p.AdrockDBSpinEdit1->selectAll();
            plat::ui::typeText(p.AdrockDBSpinEdit1, QStringLiteral("13"));
            // A click made by the program does not move the focus, so the edit is still active
            // with 13 just typed. Leaving the dialog has to take that value over by itself, which
            // is the point of this test.
            p.B_Sair->click();
        }, QString::fromLatin1(c.dialogo));
        // The button gets the focus explicitly, because click() does not give it as a mouse click
        // would.
        plat::ui::control<QWidget>(&d, QString::fromLatin1(c.botao))->setFocus();
        static_cast<QAbstractButton*>(plat::ui::findControl(&d, QString::fromLatin1(c.botao)))->click();
        // The value must have reached the bank's row already when the dialog closes; the query
        // after abre then confirms that it was saved with the bank.
        EXPECT_EQ(campo(c.linha).asInteger(), 13);
        d.B_Grava->click();
    });
    EXPECT_EQ(conta(std::string("SELECT ") + c.linha + " FROM KALVO_FIN.BANCO WHERE CODIGO_BANCO = 237"), 13);
}

// The button name becomes the test name. The names must therefore be unique and consist of
// letters, digits and underscores, as GoogleTest requires.
INSTANTIATE_TEST_SUITE_P(
    Dialogos, PosicaoTest,
    ::testing::Values(CasoPosicao{"b_valor", "F_Detalhe_Banco_Cheque_Valores", "LINHA_VALOR", "COLUNA_VALOR"},
                      CasoPosicao{"b_extenso1", "F_Detalhe_Banco_Cheque_Extenso", "LINHA_EXTENSO1", "COLUNA_EXTENSO1"},
                      CasoPosicao{"b_extenso2", "F_Detalhe_Banco_Cheque_Extenso2", "LINHA_EXTENSO2", "COLUNA_EXTENSO2"},
                      CasoPosicao{"b_nominal", "F_Detalhe_Banco_Cheque_Nominal", "LINHA_NOMINAL", "COLUNA_NOMINAL"},
                      CasoPosicao{"b_cidade", "F_Detalhe_Banco_Cheque_Data", "LINHA_DATA", "COLUNA_DATA"},
                      CasoPosicao{"b_ano", "F_Detalhe_Banco_Cheque_Ano", "LINHA_ANO", "COLUNA_ANO"},
                      CasoPosicao{"btVencimento", "F_Detalhe_Banco_Cheque_Vencimento", "LINHA_VENCIMENTO", "COLUNA_VENCIMENTO"}),
    [](const auto& info) { return std::string(info.param.botao); });

TEST_F(BancoTest, TheYearDialogOffersFourOrTwoDigits)
{
    abre(237, [&](TF_Banco_Detalhe& d) {
        modal->then([&](Form& f) {
            auto& a = dynamic_cast<U_Detalhe_Banco_Cheque::TF_Detalhe_Banco_Cheque_Ano&>(f);
            // An ASSERT because the lines below address entries 0 and 1 and would mean nothing
            // with another number of entries.
            ASSERT_EQ(a.DBLookupComboBox1->count(), 2);
            EXPECT_EQ(a.DBLookupComboBox1->itemText(0), "4 - AAAA");
            EXPECT_EQ(a.DBLookupComboBox1->itemText(1), "2 - AA");
            EXPECT_EQ(a.DBLookupComboBox1->currentText(), "4 - AAAA");
            a.setActiveControl(a.DBLookupComboBox1);
            // Entry 1 is "2 - AA", so the column is expected to go from 4 to 2 though the dialog
            // is left straight after the choice. The bank is not saved; the value is checked in
            // the editor's row only.
            a.DBLookupComboBox1->setCurrentIndex(1);
            a.B_Sair->click();
        }, QStringLiteral("F_Detalhe_Banco_Cheque_Ano"));
        d.b_ano->click();
        EXPECT_EQ(campo("ANO_QUANTIDADE_CASAS").asInteger(), 2);
    });
}

// ---- statement mapping ----

class ExtratoTest : public BancoTest {
protected:
    using Dialogo = U_Banco_Detalhe_Extrato_Bancario::TF_Banco_Detalhe_Extrato_Bancario;
    // Adds a mapping on bank 237; acao runs on the shown dialog, which is then saved.
    void adiciona(const std::function<void(Dialogo&)>& acao)
    {
        // Two dialogs are nested here: the outer lambda runs in the bank editor and queues the
        // inner one before pressing the button that opens the mapping. The bank itself is left
        // unsaved.
        abre(237, [&](TF_Banco_Detalhe& d) {
            modal->then([&](Form& f) {
                auto& e = dynamic_cast<Dialogo&>(f);
                acao(e);
                // Skipped when acao has already left the dialog, as the refused cases below do.
                if (e.isVisible()) plat::ui::runHandler([&] { e.B_Grava->click(); });
                // Still visible means that the save was refused. The pending row is then dropped
                // and the dialog left, since the test would otherwise hang in it.
                if (e.isVisible()) {
                    e.Cancela();
                    e.B_Sair->click();
                }
            }, QStringLiteral("F_Banco_Detalhe_Extrato_Bancario"));
            d.b_adiciona->click();
        });
    }
};

TEST_F(ExtratoTest, ANewMappingStartsCheckedAndExactAndNeedsItsDescription)
{
    // The message comes from the save that adiciona performs after the action. The action types no
    // description, so that save is refused.
    dialogs->expect(MsgType::Information, u("Campo descrição precisa ser preenchido."));
    adiciona([&](Dialogo& e) {
        EXPECT_EQ(e.activeControl(), e.DBEdit1);
        EXPECT_TRUE(e.DBCheckBox1->isChecked());
        EXPECT_EQ(e.DBRadioGroup1->value(), "0");
        EXPECT_EQ(e.DBRadioGroup1->itemIndex(), 0);
    });
    // The two are the mappings the bank had before; the refused one was not added.
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_FIN.HISTORICO_CONCILIACAO_EXTRATO WHERE CODIGO_BANCO = 237"), 2);
}

struct CasoHistorico {
    const char* nome;
    bool credito;          // the credit code edit (else the debit one)
    const char* codigo;
    // This pointer also selects the path through the test: null expects a stored mapping, a text
    // expects that message and no mapping.
    const char* recusa;    // the message, null when accepted
};

// Adds a parameter to the mapping fixture, so accepted and refused histories share one test body.
class HistoricoExtratoTest : public ExtratoTest, public ::testing::WithParamInterface<CasoHistorico> {};

TEST_P(HistoricoExtratoTest, AHistoryIsCheckedForItsSide)
{
    const CasoHistorico& c = GetParam();
    if (c.recusa) dialogs->expect(MsgType::Information, u(c.recusa));
    adiciona([&](Dialogo& e) {
        // Each side has its own pair of controls: DBEdit2 with DBText1 for credit, DBEdit3 with
        // DBText2 for debit.
        plat::ui::DbEdit* codigo = c.credito ? e.DBEdit2 : e.DBEdit3;
        plat::ui::DbText* descricao = c.credito ? e.DBText1 : e.DBText2;
        digita(e, e.DBEdit1, "TED TESTE");
        e.setActiveControl(codigo);
        plat::ui::typeText(codigo, QString::fromLatin1(c.codigo));
        // Moving on to another control triggers the check of the code. When it is refused, the
        // focus must stay on the code edit so that the user can correct it.
        plat::ui::runHandler([&] { e.setActiveControl(e.DBEdit1); });
        EXPECT_EQ(e.activeControl(), c.recusa ? static_cast<QWidget*>(codigo) : e.DBEdit1);
        if (!c.recusa) {
            EXPECT_FALSE(descricao->text().isEmpty());
            // Clearing the code clears its description.
            e.setActiveControl(codigo);
            // QLineEdit emits textEdited only for changes made by the user, not for clear(). The
            // signal is therefore raised by hand on the next line, so that the change is taken as
            // typed input.
            codigo->clear();
            codigo->textEdited(QString());
            e.setActiveControl(e.DBEdit1);
            EXPECT_TRUE(descricao->text().isEmpty());
            // The code is entered once more so that the mapping saved by adiciona has one.
            e.setActiveControl(codigo);
            plat::ui::typeText(codigo, QString::fromLatin1(c.codigo));
            e.setActiveControl(e.DBEdit1);
        } else {
            // Leaving here makes the dialog invisible, so adiciona does not try to save the
            // refused code.
            e.Cancela();
            e.B_Sair->click();
        }
    });
    EXPECT_EQ(conta("SELECT COUNT(*) FROM KALVO_FIN.HISTORICO_CONCILIACAO_EXTRATO WHERE HISTORICO_CORRESPONDENTE = 'TED TESTE'"),
              c.recusa ? 0 : 1);
}

// History 7401 is a credit and 7402 a debit, so each of them is accepted on one side and refused
// on the other. 7499 does not exist and is refused with a message of its own.
INSTANTIATE_TEST_SUITE_P(
    Lados, HistoricoExtratoTest,
    ::testing::Values(CasoHistorico{"CreditAcceptsACreditHistory", true, "7401", nullptr},
                      CasoHistorico{"CreditRefusesADebitHistory", true, "7402", "Histórico Bancário não é do tipo 'Crédito'."},
                      CasoHistorico{"DebitAcceptsADebitHistory", false, "7402", nullptr},
                      CasoHistorico{"DebitRefusesACreditHistory", false, "7401", "Histórico Bancário não é do tipo 'Débito'."},
                      CasoHistorico{"UnknownHistoryIsRefused", true, "7499", "Histórico Bancário Inexistente."}),
    [](const auto& info) { return std::string(info.param.nome); });

} // namespace
