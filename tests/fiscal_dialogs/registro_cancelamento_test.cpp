// The component screen records a cancellation with the answers it kept from the dialog (also
// once the dialog is gone), the rows' receptions and destinations when the dialog used its
// documents grid, and the default justification; the CT-e's is recorded without a commit.
#include <memory>
#include <string>
#include <vector>
#include "fiscal_components/U_eDoc_Nativo.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "platform/db/Database.h"
#include "platform/db/Query.h"
#include "platform/ui/Form.h"
#include "tests/support/LibraryTestSupport.h"

namespace erpdb {
// Each string is one recorded package call written as name(argument|argument|...), with null for
// an argument that was not given. The tests compare whole strings, so the order of the arguments
// is checked along with their values.
std::vector<std::string> nfeSendCalls();
void clearNfeSendCalls();
std::vector<std::string> cteCancellationCalls();
}

namespace {

namespace api = fiscal_dialogs::api;
using U_eDoc_Nativo::TF_eDoc_Nativo;

// The answers of a released dialog.
struct Respostas : api::ITF_eDocNFeCancelamento {
    // The five fields carry what varies from case to case. The overrides that return a constant
    // give the same answer in each of them.
    QString j, m;
    int rec = 0, ped = 0;
    bool varios = false;
    int ShowModal() override { return 1; }
    void limparJustificativa() override {}
    void validaReimpressao(const QString&) override {}
    QString justificativa() const override { return j; }
    int vReimprime() const override { return 0; }
    int vCancelar() const override { return 1; }
    QString vMotivoCancelamento() const override { return m; }
    int vRecepcaoFisica() const override { return rec; }
    int vPedidoDestino() const override { return ped; }
    void setImprime(int) override {}
    bool vVariosDocumentosComLeitor() const override { return varios; }
};

struct Caso {
    const char* nome;
    const char* justificativa;
    const char* motivo;
    int recepcao, pedido;      // the dialog's answers
    // Chooses where reception and destination order come from: false takes the two answers of the
    // dialog, true takes the two columns of the selected row.
    bool varios;               // the answers per document are in the rows
    int linhaRecepcao, linhaPedido;
    const char* gravado;       // the invoice package's arguments
};

// A zero reception or order reaches the package as null. The first case has 9001 from the dialog
// and no order, giving 9001|null. The second has zeros in the dialog but 5140 in the row, giving
// null|5140 because varios is set. The third has a justification of two blanks, which counts as
// none and is replaced by the default text.
const Caso kCasos[] = {
    {"EditAnswersOfOneDocument", "Cliente desistiu da compra", "D", 9001, 0, false, 0, 0,
     "141|0|Cliente desistiu da compra|D|9001|null"},
    {"GridRowValuesWhenSeveralDocuments", "Pedido refaturado no 5140", "N", 0, 0, true, 0, 5140,
     "141|0|Pedido refaturado no 5140|N|null|5140"},
    {"DefaultJustificationWhenNoneWasGiven", "  ", "D", 0, 0, false, 0, 0,
     "141|0|Erro na Digitação da Nota Fiscal|D|null|null"},
};

// Runs one case per test on a new screen, with invoice 141 as the selection.
class RegistroCancelamentoTest : public librarytest::LibraryTest, public ::testing::WithParamInterface<Caso> {
protected:
    RegistroCancelamentoTest() : LibraryTest(true)
    {
        sync();
        // Makes 141 the selected invoice. The row must be there before the test opens
        // Q_NFeSelecionada, which is expected to return exactly one record.
        host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 141)");
        tela = plat::ui::createForm(U_eDoc_Nativo::F_eDoc_Nativo);
        // The recorded calls are kept outside the fixture and outlive a test. Without this, calls
        // from an earlier case would break the check for exactly one call.
        erpdb::clearNfeSendCalls();
    }
    ~RegistroCancelamentoTest() override
    {
        delete tela;
        // Runs the deletions that the screen only scheduled. A derived destructor runs before its
        // base, so this happens while the library fixture is still up.
        processDeferredDeletes();
    }
    TF_eDoc_Nativo* tela;
};

TEST_P(RegistroCancelamentoTest, HandsTheKeptAnswersToTheInvoicePackage)
{
    const Caso& c = GetParam();
    plat::db::Query& sel = *tela->Q_NFeSelecionada;
    sel.open();
    ASSERT_EQ(sel.recordCount(), 1);
    sel.edit();
    // Puts the per-document answers into the row, as the dialog's grid would. In the cases without
    // varios they are zero, so using them by mistake would lose the 9001 of the first case.
    sel.field(QStringLiteral("ID_RECEPCAO_PRODUTO")).setAsInteger(c.linhaRecepcao);
    sel.field(QStringLiteral("SEQUENCIAL_PEDIDO_DESTINO")).setAsInteger(c.linhaPedido);
    sel.post();
    {
        auto r = std::make_unique<Respostas>();
        r->j = QString::fromUtf8(c.justificativa);
        r->m = QString::fromLatin1(c.motivo);
        r->rec = c.recepcao;
        r->ped = c.pedido;
        r->varios = c.varios;
        // The screen has to copy the answers during this call. The object is destroyed at the end
        // of the block, so a kept reference to it would dangle when the cancellation is recorded
        // below.
        tela->InformacoesDoCancelamento(*r);
    }   // the dialog is released before the records run
    tela->gravarCancelamentoNFe(141, plat::DateTime(46000.5));
    const auto chamadas = erpdb::nfeSendCalls();
    // Fatal, because the next line reads element 0.
    ASSERT_EQ(chamadas.size(), 1u);
    EXPECT_EQ(QString::fromStdString(chamadas[0]), QStringLiteral("cancelar_nfe(") + QString::fromUtf8(c.gravado) + QStringLiteral(")"));
}

// GoogleTest accepts only letters, digits and underscores in a parameter name and requires each to
// be unique, which limits what nome may hold.
INSTANTIATE_TEST_SUITE_P(Casos, RegistroCancelamentoTest, ::testing::ValuesIn(kCasos),
                         [](const auto& info) { return std::string(info.param.nome); });

class RegistroCTeTest : public librarytest::LibraryTest {
protected:
    RegistroCTeTest() : LibraryTest(true) { sync(); }
};

// Recording a CT-e cancellation leaves the commit to the caller. The test opens the transaction
// itself, checks that it is still open after the call, rolls it back and then finds the
// cancellation date null, so nothing was committed on the way.
TEST_F(RegistroCTeTest, CteCancellationRunsInsideTheCallersTransaction)
{
    TF_eDoc_Nativo* tela = plat::ui::createForm(U_eDoc_Nativo::F_eDoc_Nativo);
    const int idCte = int(host->scalar("SELECT MIN(ID_CTE) FROM KALVO_FIS.CTE").asReal());
    plat::db::Database* db = tela->Q_NFeSelecionada->database();
    ASSERT_NE(db, nullptr);
    // respostaCancelamento is shared by the whole C_eDoc namespace, so an earlier answer could
    // still be in it. It is emptied here so that the default justification has to be filled in,
    // which the last check reads back.
    C_eDoc::respostaCancelamento.justificativa.clear();
    db->startTransaction();
    tela->gravarCancelamentoCTe(idCte, QStringLiteral("18/12/2026 10:00:00"));
    EXPECT_TRUE(db->inTransaction()) << "the block commits nothing";
    db->rollback();
    EXPECT_TRUE(host->scalar("SELECT DATA_CANCELAMENTO FROM KALVO_FIS.CTE WHERE ID_CTE = :i", {idCte}).isNull());
    // The log of CT-e calls is not cleared in this fixture, so the test looks at the last entry
    // instead of counting them.
    const auto chamadas = erpdb::cteCancellationCalls();
    ASSERT_FALSE(chamadas.empty());
    EXPECT_EQ(QString::fromStdString(chamadas.back()),
              QStringLiteral("cancelar_cte(%1|18/12/2026 10:00:00|C)").arg(idCte));
    // The justification the cancellation event then sends.
    EXPECT_EQ(C_eDoc::respostaCancelamento.justificativa, QString::fromUtf8("Erro na Digitação da Nota Fiscal"));
    delete tela;
    processDeferredDeletes();
}

// VerificaBO is called on the class, so no screen is needed. Documents 105 and 141 cover its two
// answers.
TEST_F(RegistroCTeTest, ReturnIncidentBlocksTheInvoice)
{
    EXPECT_TRUE(TF_eDoc_Nativo::VerificaBO(105));
    EXPECT_FALSE(TF_eDoc_Nativo::VerificaBO(141));
}

TEST_F(RegistroCTeTest, NumberSeriesAndKeyReturnToTheSelectionAfterSending)
{
    TF_eDoc_Nativo* tela = plat::ui::createForm(U_eDoc_Nativo::F_eDoc_Nativo);
    host->execute("INSERT INTO KALVO.CLAUSULA_IN (CHAVE, NUMERO) VALUES (1, 141)");
    plat::db::Query& sel = *tela->Q_NFeSelecionada;
    sel.open();
    ASSERT_EQ(sel.recordCount(), 1);
    sel.edit();
    // Number and key are blanked in the selection first. Otherwise the comparisons below could
    // pass on values the query had loaded, even if atualizarNumeracaoNFe did nothing.
    sel.field(QStringLiteral("NUMERO_DOCUMENTO")).setAsInteger(0);
    sel.field(QStringLiteral("CHAVE_ACESSO")).setAsString(QString());
    sel.post();
    tela->atualizarNumeracaoNFe(sel);
    EXPECT_EQ(sel.field(QStringLiteral("NUMERO_DOCUMENTO")).asString().toStdString(),
              host->scalar("SELECT NOTA_FISCAL FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 141").asText());
    EXPECT_EQ(sel.field(QStringLiteral("CHAVE_ACESSO")).asString().toStdString(),
              host->scalar("SELECT CHAVE_ACESSO FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = 141").asText());
    delete tela;
    processDeferredDeletes();
}

} // namespace
