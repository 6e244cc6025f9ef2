// The observations editor writes the memo's text into every selected document of its kind, in
// one transaction, asking first when there are several.
#include <memory>
#include "fiscal_dialogs/U_eDocObservacao.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "platform/db/DataSource.h"
#include "platform/ui/DbControls.h"
#include "tests/fiscal_dialogs/CancelamentoFixture.h"
#include "tests/support/Text.h"

namespace {

using namespace canceltest;
using plat::ui::MsgType;
using plat::ui::Result;
using U_eDocObservacao::TF_eDocObservacao;
namespace api = fiscal_dialogs::api;

using kalvotest::u;

// The \r before the last sentence belongs to the expected text. The question is compared as a
// literal, so a change of wording in the editor has to be repeated here.
const QString kPergunta = u("Atenção! Existe mais de uma NFe selecionada. Esta observação será aplicada em todas NFe´s selecionadas.\rCofirma a operação?");

// Gives the editor a one-row dataset to edit and a screen, tela, whose selection decides which
// documents are written. The tests then read the tables directly, so they check what the save
// stored and not what the memo shows.
class ObservacaoTest : public CancelamentoTest {
protected:
    ObservacaoTest()
    {
        observacoes.sql.assign({QStringLiteral("SELECT 'ns' TIPO, OBSERVACOES_CORPO OBSERVACOES FROM KALVO_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = 7001")});
        // With cached updates, text posted from the memo stays in this dataset instead of going to
        // note 7001 by itself. A changed table row therefore comes from the editor's save.
        observacoes.cachedUpdates = true;
        observacoes.open();
        ds.setDataSet(&observacoes);
    }

    // Opens the editor of that kind and situation, types the text and saves.
    void grava(const QString& tipo, const QString& texto, const QString& situacao = QStringLiteral("D"))
    {
        const auto* fabrica = api::DialogRegistry::get<api::ITF_eDocObservacao::Fabrica>(QString::fromLatin1(api::ITF_eDocObservacao::kNome));
        // In a helper, a fatal assertion leaves only the helper, not the test that called it. It
        // also requires a void return type, which is why grava reports nothing back.
        ASSERT_NE(fabrica, nullptr);
        auto editor = (*fabrica)(tela);
        editor->prc_set_situacaoDocumento(situacao);
        editor->prc_set_tipoObservacao(tipo);
        editor->prc_set_database(observacoes.database());
        editor->prc_set_dsObservacoes(&ds);
        editor->prc_set_telaEdoc(&tela);
        // The handler has to be queued before ShowModal is called, since it acts on the form while
        // that call is running. Capturing texto and situacao by reference works because grava's
        // frame is still alive then.
        modal->then([&](plat::ui::Form& f) {
            auto& e = dynamic_cast<TF_eDocObservacao&>(f);
            // Situation C locks the memo against typing, but setPlainText still changes a
            // read-only editor from code. The save with "C" in the several-documents test depends
            // on that.
            EXPECT_EQ(e.DBMemo1->isReadOnly(), situacao == u"C");
            e.DBMemo1->setPlainText(texto);
            e.B_Grava->click();
        });
        editor->ShowModal();
    }
    // A null observation is returned as "-", so a note that was not written can be compared like
    // any other text.
    QString corpo(int nota)
    {
        return QString::fromStdString(
            host->scalar("SELECT NVL(OBSERVACOES_CORPO, '-') FROM KALVO_MAT.NOTA_SAIDA WHERE SEQUENCIAL_NOTA_SAIDA = :n", {nota}).asText());
    }

    // Declared before ds because members are destroyed in reverse order: the data source goes
    // first, while the dataset it points at still exists.
    plat::db::Query observacoes;
    plat::db::DataSource ds;
};

TEST_F(ObservacaoTest, OneDocumentIsWrittenWithoutAQuestion)
{
    selecionar(QStringLiteral("7001"));
    grava(QStringLiteral("ns"), QStringLiteral("Entregar pela manhã"));
    EXPECT_EQ(corpo(7001), u("Entregar pela manhã"));
    // Note 7002 exists but is not selected, so its "-" shows that the write is limited to the
    // selection.
    EXPECT_EQ(corpo(7002), QStringLiteral("-"));
}

TEST_F(ObservacaoTest, SeveralDocumentsAreAskedForAndWrittenTogether)
{
    selecionar(QStringLiteral("7001,7002,7003"));
    // The question is answered No first, and all three notes must stay untouched. The second run
    // answers Yes, so the texts found afterwards can only come from that run.
    dialogs->expect(MsgType::Warning, kPergunta, Result::No);
    grava(QStringLiteral("ns"), QStringLiteral("Texto recusado"));
    for (int n : {7001, 7002, 7003}) EXPECT_EQ(corpo(n), QStringLiteral("-")) << n;
    dialogs->expect(MsgType::Warning, kPergunta, Result::Yes);
    grava(QStringLiteral("ns"), QStringLiteral("Carga paletizada"), QStringLiteral("C"));
    for (int n : {7001, 7002, 7003}) EXPECT_EQ(corpo(n), QStringLiteral("Carga paletizada")) << n;
}

TEST_F(ObservacaoTest, AFailureOnALaterDocumentRollsEveryWriteBack)
{
    // The third row's key is not a number: the writes of the first two are undone.
    tela.selecao.sql.assign({QStringLiteral("SELECT TO_CHAR(ID_NOTA_FISCAL) ID_NOTA_FISCAL FROM KALVO_MAT.NOTA_SAIDA"),
                             QStringLiteral(" WHERE SEQUENCIAL_NOTA_SAIDA IN (7001, 7002)"),
                             QStringLiteral("UNION ALL SELECT 'nove' FROM DUAL ORDER BY 1")});
    // ORDER BY 1 sorts the text keys so that 'nove' follows the two numeric ones. That order
    // matters: if the bad key came first, nothing would have been written yet and the rollback
    // would go untested.
    tela.selecao.open();
    dialogs->expect(MsgType::Warning, kPergunta, Result::Yes);
    dialogs->expect(MsgType::Error, u("Problemas ao gravar Observações!\r"));
    grava(QStringLiteral("ns"), QStringLiteral("Nada fica"));
    for (int n : {7001, 7002}) EXPECT_EQ(corpo(n), QStringLiteral("-")) << n;
    // Checks that the failed save also ended its transaction. Unchanged rows alone would not show
    // that.
    EXPECT_FALSE(tela.selecao.database()->inTransaction());
}

// MDF-e 41 and 42 both exist, but only 41 is in the screen's mdfe query, so 42 must keep its null.
// The kind comes from the "mdf" argument, as the bound dataset still holds the row of note 7001
// with TIPO 'ns'.
TEST_F(ObservacaoTest, MdfeObservationGoesToTheScreensMdfeSelection)
{
    host->execute("INSERT INTO KALVO_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SITUACAO) VALUES (41, 1, 'D')");
    host->execute("INSERT INTO KALVO_FIS.MDFE (ID_MDFE, CODIGO_EMPRESA, SITUACAO) VALUES (42, 1, 'D')");
    tela.mdfe.sql.assign({QStringLiteral("SELECT ID_MDFE, SITUACAO FROM KALVO_FIS.MDFE WHERE ID_MDFE = 41")});
    tela.mdfe.open();
    grava(QStringLiteral("mdf"), QStringLiteral("Lacre 7781"));
    EXPECT_EQ(host->scalar("SELECT NVL(INFORMACAO_COMPLEMENTAR, '-') FROM KALVO_FIS.MDFE WHERE ID_MDFE = 41").asText(), "Lacre 7781");
    EXPECT_EQ(host->scalar("SELECT NVL(INFORMACAO_COMPLEMENTAR, '-') FROM KALVO_FIS.MDFE WHERE ID_MDFE = 42").asText(), "-");
}

} // namespace
