// The bar-code type editor of the bank register with its layout fields, and the copy of a type
// with its layout to another bank.
#include <gtest/gtest.h>

#include "tests/support/LibraryTestSupport.h"
#include "payment_instructions/U_Config_Boleto.h"
#include "payment_instructions/U_Copia_Config_Boleto.h"
#include "payment_instructions/U_TipoCodBar.h"
#include "platform/db/DataSource.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/DbControls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"
#include "platform/core/Utf8.h"

namespace {

using plat::ui::MsgType;
using plat::ui::Result;
using U_Config_Boleto::TF_Config_Boleto;
using U_TipoCodBar::TF_TipoCodBar;

using plat::u;

// The bank register's detail as the type editor sees it: the types of bank 341, written back
// through their update statements.
class DetalheBanco : public plat::ui::Form {
public:
    // The query, update object and data source are all created with this form as parent. The query
    // is opened last, once its select, its update statements and its data source are in place.
    DetalheBanco() : Form(nullptr, QStringLiteral("F_Banco_Detalhe"))
    {
        Q_TipoCodBar = new plat::db::Query(this);
        Q_TipoCodBar->setObjectName(QStringLiteral("Q_TipoCodBar"));
        Q_TipoCodBar->sql.assign({QStringLiteral("SELECT * FROM KALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 341 ORDER BY ID_TIPO_CODBAR")});
        Q_TipoCodBar->cachedUpdates = true;
        auto* upd = new plat::db::UpdateSql(this);
        upd->insertSql.assign({QStringLiteral("INSERT INTO KALVO_FIN.TIPO_CODBAR (ID_TIPO_CODBAR, CODIGO_BANCO, DESCRICAO, CODIGO_BARRA_PADRAO)"
                                              " VALUES (:ID_TIPO_CODBAR, :CODIGO_BANCO, :DESCRICAO, :CODIGO_BARRA_PADRAO)")});
        // The bank is not among the columns set, so editing a type cannot move it to another bank.
        // The key is matched by its OLD_ parameter, the value before the edit.
        upd->modifySql.assign({QStringLiteral("UPDATE KALVO_FIN.TIPO_CODBAR SET DESCRICAO = :DESCRICAO, CODIGO_BARRA_PADRAO = :CODIGO_BARRA_PADRAO"
                                              " WHERE ID_TIPO_CODBAR = :OLD_ID_TIPO_CODBAR")});
        // This removes the type row alone; the statement does not touch the layout rows in
        // CONFIG_BOLETO.
        upd->deleteSql.assign({QStringLiteral("DELETE FROM KALVO_FIN.TIPO_CODBAR WHERE ID_TIPO_CODBAR = :OLD_ID_TIPO_CODBAR")});
        Q_TipoCodBar->setUpdateObject(upd);
        auto* ds = new plat::db::DataSource(this);
        ds->setObjectName(QStringLiteral("DS_TipoCodBar"));
        ds->setDataSet(Q_TipoCodBar);
        Q_TipoCodBar->open();
    }
    plat::db::Query* Q_TipoCodBar;
};

class TipoCodBarTest : public librarytest::LibraryTest {
protected:
    TipoCodBarTest() : LibraryTest(true)
    {
        sync();
        // Installed before the forms are created. An exception that reaches this handler becomes a
        // test failure carrying its message, so an error raised in an event cannot pass unnoticed.
        erros.emplace([](const std::exception& e, QObject*) { ADD_FAILURE() << e.what(); });
        banco = new DetalheBanco;
        banco->finishCreate();
        // The bank form is passed as the editor's owner, which is why the destructor deletes banco
        // alone.
        tipos = plat::ui::createForm(U_TipoCodBar::F_TipoCodBar, banco);
    }
    ~TipoCodBarTest() override
    {
        delete banco;
        // Deletions that were postponed are carried out here, while the fixture's base is still
        // alive.
        processDeferredDeletes();
    }
    // Counts the layout rows stored in the table, not those held by the editor's query, so a test
    // can tell a saved change from one merely shown.
    long long campos(int tipo)
    {
        return host->scalar("SELECT COUNT(*) FROM KALVO_FIN.CONFIG_BOLETO WHERE ID_TIPO_CODBAR = :1", {tipo}).asInteger();
    }
    // Opens type 7301 in the editor and runs acao on it; then leaves it.
    void abreTipo(const std::function<void(TF_TipoCodBar&)>& acao)
    {
        // A failed ASSERT returns from this helper only: acao would not run, and the calling test
        // would go on to its own checks.
        ASSERT_TRUE(banco->Q_TipoCodBar->locate(QStringLiteral("ID_TIPO_CODBAR"), plat::Variant(7301)));
        // Registered before AlteraRegistro shows the editor, because that call returns only after
        // the editor is left. The captured references therefore stay valid while the callback
        // runs.
        modal->then([&](plat::ui::Form&) {
            acao(*tipos);
            // acao may already have closed the editor; otherwise it is left here, with Cancela
            // first so that no edit is pending on exit.
            if (tipos->isVisible()) {
                tipos->Cancela();
                tipos->B_Sair->click();
            }
        }, QStringLiteral("F_TipoCodBar"));
        tipos->AlteraRegistro(*banco->Q_TipoCodBar);
    }
    // Adds a field through the field editor: the name typed and left, position and size typed.
    void adicionaCampo(TF_TipoCodBar& t, const QString& nome, const char* descricaoEsperada, bool linha = false)
    {
        modal->then([&](plat::ui::Form& f) {
            auto& c = dynamic_cast<TF_Config_Boleto&>(f);
            c.setActiveControl(c.DBEdit2);
            c.DBEdit2->setText(nome);
            // Setting the text from code does not emit textEdited in Qt, so the signal is sent by
            // hand to make the change count as typing.
            c.DBEdit2->textEdited(nome);
            // Moving the focus runs the name check, which may refuse the name. runHandler takes
            // that refusal, so the remaining fields are still filled in and the save is tried as
            // well.
            plat::ui::runHandler([&] { c.setActiveControl(c.DBEdit4); });
            // A null pointer skips this check, while an empty string demands an empty description.
            if (descricaoEsperada) EXPECT_EQ(c.DBEdit3->text(), u(descricaoEsperada));
            c.DBEdit4->setText(QStringLiteral("30"));
            c.DBEdit4->textEdited(QStringLiteral("30"));
            c.setActiveControl(c.DBEdit5);
            c.DBEdit5->setText(QStringLiteral("6"));
            c.DBEdit5->textEdited(QStringLiteral("6"));
            // The focus leaves the size field before saving, so its value has been entered like
            // the others.
            c.setActiveControl(c.DBEdit3);
            if (linha) c.RG_Tipo->item(1)->click();
            c.B_Grava->click();
            // A refused save leaves the editor open. It has to be closed here, or the modal call
            // started by the click below would not end.
            if (c.isVisible()) {
                c.Cancela();
                c.B_Sair->click();
            }
        }, QStringLiteral("F_Config_Boleto"));
        t.bt_Adiciona->click();
    }

    std::optional<plat::ui::ScopedExceptionHandler> erros;
    DetalheBanco* banco = nullptr;
    TF_TipoCodBar* tipos = nullptr;
};

TEST_F(TipoCodBarTest, ShowsTheTypesFieldsAndAddsOneAfterTheLastBarCodeField)
{
    abreTipo([&](TF_TipoCodBar& t) {
        EXPECT_EQ(t.DBEdit2->text(), u("Boleto Itaú"));
        EXPECT_TRUE(t.Chk_Padrao->isChecked());
        EXPECT_EQ(t.Q_Config_Boleto->recordCount(), 21);
        adicionaCampo(t, QStringLiteral("nosso_numero"), "nosso_numero", true);
    });
    // The 10th bar-code field by order, then switched to the line; the type itself saved.
    EXPECT_EQ(campos(7301), 22);
    // The four columns are joined into one text: order 10, type 1 from the second option, then
    // position 30 and size 6 as typed. Position 30 picks out the new row.
    EXPECT_EQ(host->scalar("SELECT ORDEM || '/' || TIPO || '/' || POSICAO || '/' || TAMANHO FROM KALVO_FIN.CONFIG_BOLETO"
                           " WHERE ID_TIPO_CODBAR = 7301 AND POSICAO = 30").asText(),
              "10/1/30/6");
}

TEST_F(TipoCodBarTest, RefusesAFieldThatIsNoColumnOfTheInstruction)
{
    dialogs->expect(MsgType::Error, u("Nome de Campo Inválido!"));   // leaving the name
    dialogs->expect(MsgType::Error, u("Nome de Campo Inválido!"));   // saving
    abreTipo([&](TF_TipoCodBar& t) { adicionaCampo(t, QStringLiteral("NAO_EXISTE"), ""); });
    // The count is still 21, so neither the check on leaving nor the one on saving let a row
    // through.
    EXPECT_EQ(campos(7301), 21);
}

TEST_F(TipoCodBarTest, DeletesAFieldAfterTheQuestion)
{
    dialogs->expect(MsgType::Confirmation, QStringLiteral("Deseja excluir registro?"), Result::Yes);
    abreTipo([&](TF_TipoCodBar& t) {
        ASSERT_TRUE(t.Q_Config_Boleto->locate(QStringLiteral("SEQUENCIAL_CONFIG_BOLETO"), plat::Variant(7322)));
        t.bt_Exclui->click();
        // The row is gone from the query at once, 21 to 20. The table count after the editor is
        // left shows that the later Cancela does not bring it back.
        EXPECT_EQ(t.Q_Config_Boleto->recordCount(), 20);
    });
    EXPECT_EQ(campos(7301), 20);
}

TEST_F(TipoCodBarTest, CopiesATypeWithItsLayoutToAnExistingBankOnly)
{
    using U_Copia_Config_Boleto::TF_Copia_Config_Boleto;
    TF_Copia_Config_Boleto* copia = nullptr;
    // Created without an owner, so the test deletes the form itself after showModal.
    plat::ui::createForm(copia);
    copia->codigoBancoOrigem = 341;
    copia->idTipoCodBarOrigem = 7301;
    dialogs->expect(MsgType::Warning, u("Banco Destino informado (999) não encontrado !\rInforme um Banco válido!"));
    modal->then([&](plat::ui::Form&) {
        // Bank 999 is refused and the form stays open with nothing chosen. The second try uses
        // bank 1, whose name appears through the exit handler, called here directly because no
        // focus moves.
        copia->edtBanco->setValue(999);
        copia->B_OK->click();
        EXPECT_TRUE(copia->isVisible());
        copia->edtBanco->setValue(1);
        copia->edtBancoExit();
        EXPECT_EQ(copia->Label36->text(), u("BANCO DO BRASIL S.A."));
        copia->B_OK->click();
    }, QStringLiteral("F_Copia_Config_Boleto"));
    EXPECT_EQ(copia->showModal(), Result::Ok);
    delete copia;
    // The source type is the default of its bank, but the copy must arrive with the default flag
    // at 0.
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 1 AND DESCRICAO = 'Boleto Itaú'"
                           " AND CODIGO_BARRA_PADRAO = 0").asInteger(), 1);
    // All 21 layout rows must hang on the new type and also carry the target bank in their own
    // CODIGO_BANCO.
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.CONFIG_BOLETO C JOIN KALVO_FIN.TIPO_CODBAR T"
                           " ON T.ID_TIPO_CODBAR = C.ID_TIPO_CODBAR WHERE T.CODIGO_BANCO = 1 AND T.DESCRICAO = 'Boleto Itaú'"
                           " AND C.CODIGO_BANCO = 1").asInteger(), 21);
    // A type that does not exist copies nothing.
    EXPECT_TRUE(U_Copia_Config_Boleto::CopiaTipoCodBar(9999, 1));
    // Still two types at bank 1, the copy made above and one other. The call returned true, so its
    // result does not tell whether anything was copied.
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_FIN.TIPO_CODBAR WHERE CODIGO_BANCO = 1").asInteger(), 2);
}

} // namespace
