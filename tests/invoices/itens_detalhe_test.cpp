// The detail's material item rows as their editor posts them: the checks before the post, the
// immediate write with the invoice's ST total, and the per-item tax generation only after a
// real change.
#include <gtest/gtest.h>

#include <optional>
#include <QDate>
#include <QDateEdit>
#include "tests/support/LibraryTestSupport.h"
#include "tests/invoices/ListaNotas.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "platform/core/Variant.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace erpdb { void registerInvoiceRoutines(); void registerPermissionsRoutines(); void registerInvoiceItemRoutines(); }

namespace {

using plat::ui::Form;
using plat::ui::MsgType;
using U_NotasEntrada::TF_NotasEntrada;
using U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe;

// Drives the invoice list and its detail over the library test's database to check the item rows.
// A test opens an invoice through abre, changes a row of one of the detail's item queries, posts
// it through grava or directly, and compares the query's fields with what naBase reads from the
// tables. Expected message boxes are queued in dialogs before the step that raises them.
// Exceptions that reach the interface's handler gather in textosErro, which the tests expect to be
// empty at the end.
class ItensDetalheTest : public librarytest::LibraryTest {
protected:
    // The stored routines are registered before anything calls them, and the rows are adjusted
    // before sync(). The user and the company are set here because abre opens the list later,
    // within a session that must already have both.
    ItensDetalheTest() : LibraryTest(true)
    {
        erpdb::registerInvoiceRoutines();
        erpdb::registerPermissionsRoutines();
        erpdb::registerInvoiceItemRoutines();
        // The cattle purchase 35: items with an entry CFOP, its credit base and type, exempt ICMS,
        // untaxed IPI and "other" PIS/COFINS, so that only the rule under test can refuse them.
        host->execute("UPDATE KALVO_MAT.ITEM_ENTRADA SET CODIGO_NATUREZA_OPERACAO = 1101, CODIGO_BASE_CREDITO = 2, "
                      "CODIGO_TIPO_CREDITO = 101, CODIGO_SITUACAO_TRIBUTARIA = '040', SITUACAO_TRIBUTARIA_IPI = '03', "
                      "SITUACAO_TRIBUTARIA_PIS = '98', QUANTIDADE_UND = QUANTIDADE WHERE SEQUENCIAL_NOTA_ENTRADA = 35");
        // The items share one NCM, so that a test of another rule is not stopped by validaNcm.
        host->execute("UPDATE KALVO_MAT.ITEM_ENTRADA SET NCM = '48191000' WHERE SEQUENCIAL_NOTA_ENTRADA = 35");
        // Makes 060 the tax substitution situation. A row with 060 may keep its ST values, while
        // the 040 given to the items above has them cleared on posting.
        host->execute("UPDATE KALVO_FIS.SITUACAO_TRIBUTARIA SET SUBSTITUICAO_TRIBUTARIA = 1 WHERE CODIGO_SITUACAO_TRIBUTARIA = '060'");
        host->execute("UPDATE KALVO_FIS.SITUACAO_TRIBUTARIA SET CODIGO_TIPO_TRIBUTACAO = 2 WHERE CODIGO_SITUACAO_TRIBUTARIA = '060'");
        sync();
        host->session().user = "FISCAL";
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
        erros.emplace([this](const std::exception& e, QObject*) { textosErro << plat::ui::errorText(e); });
    }
    // The list is deleted while the exception handler is still installed, since members are
    // destroyed after this body. When no list was opened the pointer is null and the delete does
    // nothing.
    ~ItensDetalheTest() override
    {
        delete lista;
        processDeferredDeletes();
    }

    // The list is opened on first use, so a test can still change rows through host before the
    // list loads them. A failed ASSERT_TRUE returns from abre alone: the action is skipped and the
    // test goes on after the call.
    void abre(int sequencial, const std::function<void(TF_NotasEntradaDetalhe&)>& acao)
    {
        if (!lista) {
            lista = invoicestest::abreListaNotas();
        }
        ASSERT_TRUE(lista->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", sequencial)) << sequencial;
        // Queued before the click, because the click shows the detail and comes back once it is
        // closed. Detalhe() is read inside the action, when the detail exists.
        modal->then([&](Form&) { acao(*lista->Detalhe()); }, "F_NotasEntradaDetalhe");
        lista->B_Altera->click();
    }

    // Posts the item row as the editor's save does: in a transaction, rolled back on failure
    // with the row kept in edit. False when the post was refused.
    static bool grava(TF_NotasEntradaDetalhe& d)
    {
        plat::db::Query& q = *d.Q_Item_Entrada;
        plat::db::Database* db = q.database();
        // The transaction must be open before the post, because posting an item row writes it to
        // the table at once and a refusal has to undo that.
        db->startTransaction();
        try {
            q.post();
            db->commit();
            return true;
        } catch (const plat::SilentAbort&) {
            // A SilentAbort is how a check refuses the row, so it becomes a false result. Other
            // exceptions pass to the caller.
            db->rollback();
            return false;
        }
    }
    // Reads a number from the table, past the query's buffered values, so a check shows what was
    // stored and not what the screen holds.
    double naBase(const char* sql) { return host->scalar(sql).asReal(); }

    TF_NotasEntrada* lista = nullptr;
    QStringList textosErro;
    // Declared after textosErro so that it is destroyed first: its handler writes to that list. It
    // is optional because the handler is installed in the constructor's body.
    std::optional<plat::ui::ScopedExceptionHandler> erros;
};

// The refusal must keep both sides apart: the row still holds the typed 17000 while the table
// keeps 121176.
TEST_F(ItensDetalheTest, UnknownNcmIsRefusedAndTheRowStaysInEdit)
{
    abre(35, [&](TF_NotasEntradaDetalhe& d) {
        plat::db::Query& q = *d.Q_Item_Entrada;
        ASSERT_TRUE(q.locate("SEQUENCIAL_ITEM_ENTRADA", 1));
        q.edit();
        q.field("NCM_ITEM").setValue(plat::Variant(QStringLiteral("12345678")));
        q.field("VALOR_TOTAL").setValue(plat::Variant(17000.0));
        dialogs->expect(MsgType::Error, QString::fromUtf8("NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"));
        EXPECT_FALSE(grava(d));
        EXPECT_EQ(q.state(), plat::db::DataSetState::Edit);
        EXPECT_EQ(q.field("VALOR_TOTAL").asFloat(), 17000.0);
        EXPECT_EQ(naBase("SELECT VALOR_TOTAL FROM KALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 1"), 121176.0);
        // "99..." passes without a look-up; an empty NCM is unregistered.
        EXPECT_NO_THROW(d.validaNcm(QStringLiteral("99999999")));
        dialogs->expect(MsgType::Error, QString::fromUtf8("NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"));
        EXPECT_THROW(d.validaNcm(QString()), plat::SilentAbort);
        // The refused row is still in edit, so it is cancelled before the detail is left.
        q.cancel();
        d.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// The items have situation 040, which is not an ST one, so posting itself sets the typed ST base
// and rates back to zero.
TEST_F(ItensDetalheTest, NonStSituationKeepsNoStValues)
{
    abre(35, [&](TF_NotasEntradaDetalhe& d) {
        plat::db::Query& q = *d.Q_Item_Entrada;
        ASSERT_TRUE(q.locate("SEQUENCIAL_ITEM_ENTRADA", 1));
        q.edit();
        q.field("BASE_CALCULO_ICMS_ST").setValue(plat::Variant(1000.0));
        q.field("ALIQUOTA_ICMS_ST").setValue(plat::Variant(18.0));
        q.field("ALIQUOTA_REDUCAO_ICMS_ST").setValue(plat::Variant(10.0));
        ASSERT_TRUE(grava(d));
        // One sum covers the three columns: the typed values would give 1000 + 18 + 10 = 1028, so
        // zero means that none was stored.
        EXPECT_EQ(naBase("SELECT BASE_CALCULO_ICMS_ST + ALIQUOTA_ICMS_ST + ALIQUOTA_REDUCAO_ICMS_ST FROM KALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 1"), 0.0);
        EXPECT_EQ(q.field("ALIQUOTA_ICMS_ST").asFloat(), 0.0);
        d.FinalizaAlteracaoItem();
        d.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// For a material with batch control, QUANTIDADE_UND must equal the sum of the item's batches. The
// single batch holds 4000, so 11880 is refused and 4000 is accepted on the same row, still in
// edit.
TEST_F(ItensDetalheTest, BatchControlledRowMustMatchItsBatches)
{
    host->execute("UPDATE KALVO_MAT.MATERIAL SET UTILIZA_LOTE_VALIDADE = 'S' WHERE CODIGO_MATERIAL = 6001");
    host->execute("INSERT INTO KALVO_MAT.LOTE_VALIDADE (ID_LOTE_VALIDADE, SEQUENCIAL_ITEM_ENTRADA, QUANTIDADE) VALUES (1, 1, 4000)");
    abre(35, [&](TF_NotasEntradaDetalhe& d) {
        plat::db::Query& q = *d.Q_Item_Entrada;
        ASSERT_TRUE(q.locate("SEQUENCIAL_ITEM_ENTRADA", 1));
        q.edit();
        q.field("QUANTIDADE_UND").setValue(plat::Variant(11880.0));
        dialogs->expect(MsgType::Error, "Quantidade da Nota divergente da Quantidade do Lote!");
        EXPECT_FALSE(grava(d));
        EXPECT_EQ(q.state(), plat::db::DataSetState::Edit);
        // With the batches' total the row is saved.
        q.field("QUANTIDADE_UND").setValue(plat::Variant(4000.0));
        ASSERT_TRUE(grava(d));
        EXPECT_EQ(naBase("SELECT QUANTIDADE_UND FROM KALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 1"), 4000.0);
        d.FinalizaAlteracaoItem();
        d.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// Follows a changed row through both stages: the post stores the item and updates the ST total in
// the invoice's open record, then FinalizaAlteracaoItem saves the invoice and generates its taxes.
TEST_F(ItensDetalheTest, ChangedRowIsWrittenAtOnceAndTheInvoiceTakesTheStTotalAndItsTaxes)
{
    // The second item brings an ST of 40, so the expected total of 165 can come only from adding
    // both items, 125 + 40.
    host->execute("UPDATE KALVO_MAT.ITEM_ENTRADA SET VALOR_ICMS_ST = 40, FORMATO_ICMS_ST_RETIDO = 1, VALOR_ICMS_ST_RETIDO = 40 "
                  "WHERE SEQUENCIAL_ITEM_ENTRADA = 2");
    abre(35, [&](TF_NotasEntradaDetalhe& d) {
        plat::db::Query& q = *d.Q_Item_Entrada;
        ASSERT_TRUE(q.locate("SEQUENCIAL_ITEM_ENTRADA", 1));
        q.edit();
        q.field("CODIGO_SITUACAO_TRIBUTARIA").setValue(plat::Variant(QStringLiteral("060")));
        q.field("BASE_CALCULO_ICMS_ST").setValue(plat::Variant(1000.0));
        q.field("ALIQUOTA_ICMS_ST").setValue(plat::Variant(12.5));
        // Agrees with the base and the rate above: 12.5 % of 1000 is 125.
        q.field("VALOR_ICMS_ST").setValue(plat::Variant(125.0));
        ASSERT_TRUE(grava(d));
        // Written at once, the cache cleared, the invoice's ST the sum of its items.
        EXPECT_FALSE(q.updatesPending());
        EXPECT_EQ(naBase("SELECT VALOR_ICMS_ST FROM KALVO_MAT.ITEM_ENTRADA WHERE SEQUENCIAL_ITEM_ENTRADA = 1"), 125.0);
        EXPECT_EQ(d.notaEntrada()->field("SUBSTITUICAO_ICMS").asFloat(), 165.0);
        // The post raises both flags to tell FinalizaAlteracaoItem that there is work to do. That
        // call clears them again, as checked below.
        EXPECT_TRUE(d.v_AlterouQuery);
        EXPECT_TRUE(d.v_ConfirmaAlteracao);
        // After the editor: the invoice is saved and its taxes generated from the items.
        d.FinalizaAlteracaoItem();
        EXPECT_FALSE(d.v_AlterouQuery || d.v_ConfirmaAlteracao);
        EXPECT_EQ(naBase("SELECT SUBSTITUICAO_ICMS FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 35"), 165.0);
        EXPECT_EQ(naBase("SELECT SUM(IMPOSTO_CALCULADO) FROM KALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 35 "
                         "AND ORIGEM = 'A' AND CODIGO_TIPO_IMPOSTO = 1 AND CODIGO_TIPO_TRIBUTACAO = 5"), 165.0);
        d.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// A post without a change must leave v_AlterouQuery false, and FinalizaAlteracaoItem then skips
// the generation. The planted row 990 shows it: a generation would have replaced it, so a count of
// 1 means that none ran.
TEST_F(ItensDetalheTest, UnchangedRowRunsNoTaxGeneration)
{
    // A generated row the generation would replace.
    host->execute("INSERT INTO KALVO_MAT.TRIBUTACAO_ENTRADA (SEQUENCIAL_TRIBUTACAO_ENTRADA, SEQUENCIAL_NOTA_ENTRADA, CODIGO_TIPO_IMPOSTO, "
                  "CODIGO_TIPO_TRIBUTACAO, BASE_CALCULO, ALIQUOTA, IMPOSTO_CREDITADO, IMPOSTO_CALCULADO, ORIGEM) VALUES (990, 35, 1, 1, 1, 1, 7.77, 7.77, 'A')");
    abre(35, [&](TF_NotasEntradaDetalhe& d) {
        plat::db::Query& q = *d.Q_Item_Entrada;
        ASSERT_TRUE(q.locate("SEQUENCIAL_ITEM_ENTRADA", 1));
        q.edit();
        ASSERT_TRUE(grava(d));
        EXPECT_FALSE(d.v_AlterouQuery);
        d.FinalizaAlteracaoItem();
        EXPECT_EQ(naBase("SELECT COUNT(*) FROM KALVO_MAT.TRIBUTACAO_ENTRADA WHERE SEQUENCIAL_TRIBUTACAO_ENTRADA = 990"), 1.0);
        // The invoice itself is cancelled before leaving, so that closing the detail finds nothing
        // to save.
        d.notaEntrada()->cancel();
        d.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// A new row gets its keys on append, before anything is typed: its own from the sequence, the
// invoice's from the open invoice 13.
TEST_F(ItensDetalheTest, NewFreeDescriptionRowTakesItsKeysFromTheSequenceAndTheInvoice)
{
    abre(13, [&](TF_NotasEntradaDetalhe& d) {
        plat::db::Query& q = *d.Q_ItemNotaServico;
        q.append();
        EXPECT_GE(q.field("ID_ITEM_DESCRICAO_NOTA").asFloat(), 100000.0);
        EXPECT_EQ(q.field("SEQUENCIAL_NOTA_ENTRADA").asInteger(), 13);
        q.cancel();
        d.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

// CalculaValores runs twice on the same invoice: first with the item in edit, when it must store
// nothing, then after the item is posted, when it must store the new total.
TEST_F(ItensDetalheTest, ReturnRowIsCheckedWrittenAndTheInvoiceRecomputedOnlyFromABrowsingRow)
{
    host->execute("UPDATE KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM SET CODIGO_NATUREZA_OPERACAO = 1201, CODIGO_BASE_CREDITO = 12, "
                  "CODIGO_TIPO_CREDITO = 101, SITUACAO_TRIBUTARIA_ICMS = '040', SITUACAO_TRIBUTARIA_IPI = '03', SITUACAO_TRIBUTARIA_PIS = '98'");
    // A total of 1 cannot come from the items, so finding it again shows that the first
    // CalculaValores wrote nothing.
    host->execute("UPDATE KALVO_MAT.NOTA_ENTRADA SET VALOR_TOTAL = 1 WHERE SEQUENCIAL_NOTA_ENTRADA = 4");
    abre(4, [&](TF_NotasEntradaDetalhe& d) {
        plat::db::Query& q = *d.Q_Item_Devolucao;
        q.first();
        q.edit();
        q.field("VALOR_FRETE").setValue(plat::Variant(12.5));
        // A half-edited row is never saved by the recomputation.
        d.CalculaValores();
        EXPECT_EQ(naBase("SELECT VALOR_TOTAL FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 4"), 1.0);
        // An empty NCM is unregistered.
        const plat::Variant ncm = q.field("NCM").value();
        q.field("NCM").clear();
        dialogs->expect(MsgType::Error, QString::fromUtf8("NCM desconhecido! Favor informar um NCM que já esteja no cadastro de Classificação Fiscal!"));
        EXPECT_THROW(q.post(), plat::SilentAbort);
        // The refused post left the row in edit, so putting the NCM back is enough to post it
        // again with the freight typed before.
        q.field("NCM").setValue(ncm);
        plat::db::Database* db = q.database();
        db->startTransaction();
        q.post();
        db->commit();
        EXPECT_EQ(naBase("SELECT VALOR_FRETE FROM KALVO_VEN.DEVOLUCAO_CLIENTE_ITEM WHERE ID_DEVOLUCAO_CLIENTE_ITEM = 1"), 12.5);
        // The item is committed and back in browse, so the total is now stored: 11140.96 + 1605.00
        // + 12.50 = 12758.46.
        d.CalculaValores();
        // 286.4 kg x 38.90 + 150 kg x 10.70 and the freight.
        EXPECT_NEAR(naBase("SELECT VALOR_TOTAL FROM KALVO_MAT.NOTA_ENTRADA WHERE SEQUENCIAL_NOTA_ENTRADA = 4"), 11140.96 + 1605.0 + 12.5, 0.005);
        EXPECT_NEAR(d.notaEntrada()->field("VALOR_TOTAL").asFloat(), 11140.96 + 1605.0 + 12.5, 0.005);
        d.notaEntrada()->cancel();
        d.B_Sair->click();
    });
    EXPECT_TRUE(textosErro.isEmpty()) << textosErro.join("; ").toStdString();
}

} // namespace
