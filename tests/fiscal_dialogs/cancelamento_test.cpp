// The cancellation dialogs of both back-ends over the same cases: the justification, the reason
// panels by the shipment tab and the reader items, the receptions and destination orders they
// accept, the transfers of the shipped products and their undo, Esc and the answers handed back
// (through the callback of the component screen, or the Manager screen's dadosCancelamento).
#include <algorithm>
#include <functional>
#include <memory>
#include "fiscal_dialogs/U_eDocNFeCancelamento.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"
#include "tests/fiscal_dialogs/CancelamentoFixture.h"
#include "tests/support/Text.h"

namespace {

using namespace canceltest;
using plat::ui::MsgType;
using U_ControleTipoDocumento::TRespostaCancelamento;
using U_eDocNFeCancelamento::TF_eDocNFeCancelamento;
namespace api = fiscal_dialogs::api;

using kalvotest::u;

// The shortest text OK accepts. The case that cuts it to 14 characters gets the error and leaves
// the dialog open, and the uncut text then passes.
const QString k15 = QStringLiteral("Venda desistida");   // exactly 15 characters

// Which registered interface builds the dialog. Componente reports through a callback and reports
// again on destruction, while Manager appends its answers to the screen's respostas.
enum class Lado { Componente, Manager };

// One user session and the answers it must leave behind. Each case runs against both back-ends, so
// an expected value holds for both unless a Manager member below overrides it.
struct Caso {
    const char* nome;
    bool aba;             // the shipment tab shows
    int exige;            // EXIGE_RECEPCAO_CANCELAMENTO
    const char* notas;
    // Runs inside ShowModal on the open form, so it must end by closing the dialog. A message box
    // has to be expected before the action that raises it. Inside the scripts, roteiro() is not
    // this member but the fixture's object that steers the transfer screen.
    std::function<void(TF_eDocNFeCancelamento&, plat::ui::ScriptedDialogs&)> roteiro;
    // Also decides how many callbacks the component makes during ShowModal: one when true, none
    // when false.
    bool confirma;        // the user confirmed; else left with "&Sair"
    // "D" goes with the withdrawn sale and "N" with new invoicing, the reason that takes a
    // destination order.
    const char* motivo;
    // Zero means no answer. In grid mode recepcao is zero too, because each reception is kept in
    // its own row of the selection.
    int recepcao, pedido;
    // Compared as a whole string, so order and repeats count. "set 501>601" is a transfer from
    // order 501 to 601, "undo 501>601" takes it back, and an empty string means the transfer
    // screen was not called.
    const char* transferencias;   // the transfer screen's calls, joined by ";"
    // The Manager's dialog: its exit hands the answers over each time, and collects the typed
    // destination before the close undoes its transfer.
    int respostasManager = 1;
    // Null means that the Manager makes the same calls as the component.
    const char* transferenciasManager = nullptr;
};

void justifica(TF_eDocNFeCancelamento& d, const QString& t = k15) { d.MemoJustificativaCancelamento->setPlainText(t); }
void ok(TF_eDocNFeCancelamento& d) { d.B_Sair->click(); }
void sai(TF_eDocNFeCancelamento& d) { d.SpeedButton3->click(); }
void digita(TF_eDocNFeCancelamento& d, QWidget* edit, const QString& texto)
{
    // Focus goes into the field and then on to the memo, because the checks on receptions and
    // destination orders answer when the field is left. The cast is unchecked, so pass only line
    // edits.
    plat::ui::focus(edit);
    static_cast<QLineEdit*>(edit)->setText(texto);
    plat::ui::focus(d.MemoJustificativaCancelamento);
}
// The destination typed and its shipped products transferred.
void transfere(TF_eDocNFeCancelamento& d, plat::ui::ScriptedDialogs& dl, const char* pedido)
{
    // The radio button comes first, since choosing new invoicing makes the destination field and
    // the transfer button available. The message is expected before the click because it appears
    // while the click is still being handled.
    d.rdbNovoFaturamento->click();
    digita(d, d.edtPedidoDestino, QString::fromLatin1(pedido));
    dl.expect(MsgType::Information, u("Transferência Concluída"));
    d.btnTranferenciaExpedicao->click();
}

const QString kRecepcaoAberta = u("Não é possível cancelar a Nota porque a Recepção Física informada não foi Encerrado! Por favor, verifique!");
// Stops before the button's name because the two warnings end differently: the one after an
// incomplete transfer closes the quotes right after the name, the one on confirming puts a full
// stop before them.
const QString kRestaram = u("Não é possível prosseguir com o Cancelamento porque restaram itens da expedição pra serem transferidos para o Pedido de Destino! Por favor, clique novamente em ");

// Tests address these cases by index, and each name becomes part of a test name, so it must be
// unique and a valid identifier part. A name starting with "GridMode" also tells the test to
// expect several documents with reader items.
const Caso kCasos[] = {
    {"TabHiddenAsksOnlyTheJustification", false, 1, "7001",
     [](TF_eDocNFeCancelamento& d, plat::ui::ScriptedDialogs&) {
         EXPECT_TRUE(d.pnlMotivoCancelamento->isHidden());
         EXPECT_TRUE(d.pnlRecepcaoFisica->isHidden());
         EXPECT_TRUE(d.pnlDocumentosItensLeitor->isHidden());
         justifica(d);
         ok(d);
     },
     true, "D", 0, 0, ""},
    {"NoReaderItemsHidesTheReason", true, 1, "7003",
     [](TF_eDocNFeCancelamento& d, plat::ui::ScriptedDialogs&) {
         EXPECT_TRUE(d.pnlMotivoCancelamento->isHidden());
         justifica(d);
         ok(d);
     },
     true, "D", 0, 0, ""},
    {"OneDocumentNeedsAClosedReceptionOfItsInvoice", true, 1, "7001,7003",
     [](TF_eDocNFeCancelamento& d, plat::ui::ScriptedDialogs& dl) {
         // Of the two invoices only 7001 has reader items, as the case before shows for 7003. One
         // such document is answered in the single field, not in the grid.
         EXPECT_FALSE(d.pnlMotivoCancelamento->isHidden());
         EXPECT_TRUE(d.edtRecepcaoFisica->isEnabled());
         EXPECT_TRUE(d.pnlDocumentosItensLeitor->isHidden());
         justifica(d);
         dl.expect(MsgType::Warning, u("ATENÇÃO! Para o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção Física encerrada e a mesma se encontra sem preenchimento!"));
         ok(d);
         // Expected before typing, since the warning comes as the focus leaves the field. The
         // refused 802 stays in the field, unlike a shipped destination order, which is cleared.
         dl.expect(MsgType::Warning, kRecepcaoAberta);
         digita(d, d.edtRecepcaoFisica, QStringLiteral("802"));   // open
         EXPECT_EQ(d.edtRecepcaoFisica->text(), QStringLiteral("802"));
         // Reception 801 is closed, so leaving the field and confirming raise no further message,
         // and 801 is the answer handed back.
         d.edtRecepcaoFisica->setText(QStringLiteral("801"));
         plat::ui::focus(d.MemoJustificativaCancelamento);
         ok(d);
     },
     true, "D", 801, 0, ""},
    {"OneDocumentWithoutRequiredReceptionKeepsTheFieldDisabled", true, 0, "7001",
     [](TF_eDocNFeCancelamento& d, plat::ui::ScriptedDialogs&) {
         // With the parameter at 0 the panel still shows, but its field and search button are off,
         // and the dialog confirms with reception 0.
         EXPECT_FALSE(d.pnlRecepcaoFisica->isHidden());
         EXPECT_FALSE(d.edtRecepcaoFisica->isEnabled());
         EXPECT_FALSE(d.spBtnPesquisaRecepFisica->isEnabled());
         justifica(d);
         ok(d);
     },
     true, "D", 0, 0, ""},
    {"GridModeNamesTheRowOfAMissingOrWrongReception", true, 1, "7001,7002,7003",
     [](TF_eDocNFeCancelamento& d, plat::ui::ScriptedDialogs& dl) {
         ASSERT_FALSE(d.pnlDocumentosItensLeitor->isHidden());
         plat::db::DataSet& ds = *d.dtsDocumentosComLeitor->dataSet();
         EXPECT_EQ(ds.recordCount(), 2);   // only the documents with reader items
         justifica(d);
         // Both rows are still empty and the warning names the first of them, document 3301.
         dl.expect(MsgType::Warning, u("Para o motivo \"Desistência da Venda\" é obrigatório informar uma Recepção Física encerrada para Documento Nº 3301,"));
         ok(d);
         // The second row gets the first invoice's reception: refused as it is stored, the
         // value staying there, and again when confirming.
         plat::ui::runHandler([&] {
             ds.first();
             ds.edit();
             ds.field(QStringLiteral("ID_RECEPCAO_PRODUTO")).setAsInteger(801);
             ds.post();
             ds.next();
         });
         // 801 was accepted for document 3301 but belongs to that invoice, so the same number is
         // refused for 3302. The warning names the row at fault, which is how the user finds it in
         // the grid.
         dl.expect(MsgType::Warning, u("Documento Nº 3302, não será possível cancelar a Nota porque a Recepção Física informada não foi Encerrado!"));
         plat::ui::runHandler([&] {
             ds.edit();
             ds.field(QStringLiteral("ID_RECEPCAO_PRODUTO")).setAsInteger(801);
         });
         EXPECT_EQ(ds.field(QStringLiteral("ID_RECEPCAO_PRODUTO")).asInteger(), 801);
         dl.expect(MsgType::Warning, u("Documento Nº 3302, não será possível"));
         ok(d);
         EXPECT_TRUE(d.isVisible());
         plat::ui::runHandler([&] {
             // Still on the refused row, stored or in edit.
             ASSERT_EQ(ds.field(QStringLiteral("SEQUENCIAL_NOTA")).asInteger(), 7002);
             ds.edit();
             ds.field(QStringLiteral("ID_RECEPCAO_PRODUTO")).setAsInteger(803);
             ds.post();
         });
         ok(d);
     },
     true, "D", 0, 0, ""},
    {"DestinationEqualToTheOriginIsRefused", true, 1, "7001",
     [](TF_eDocNFeCancelamento& d, plat::ui::ScriptedDialogs& dl) {
         justifica(d);
         d.rdbNovoFaturamento->click();
         EXPECT_TRUE(d.edtPedidoDestino->isEnabled());
         EXPECT_FALSE(d.btnTranferenciaExpedicao->isHidden());
         // The origin of invoice 7001 is order 501. The refused number stays in the field, so both
         // back-ends answer 501 although nothing was transferred. The Manager collects it on exit
         // and then undoes it, hence its "undo 501>501", while the component makes no call.
         dl.expect(MsgType::Warning, u("O Pedido de Destino informado não pode ser o mesmo que o Pedido Origem! "));
         digita(d, d.edtPedidoDestino, QStringLiteral("501"));
         sai(d);
     },
     false, "N", 0, 501, "", 1, "undo 501>501"},
    {"ShippedDestinationIsRefusedAndCleared", true, 1, "7001",
     [](TF_eDocNFeCancelamento& d, plat::ui::ScriptedDialogs& dl) {
         justifica(d);
         d.rdbNovoFaturamento->click();
         // Order 602 already has shipped products. Its number is cleared from the field, so the
         // answer is 0 and the Manager has no transfer to undo on exit.
         dl.expect(MsgType::Warning, u("Não é possível cancelar a Nota porque o Pedido informado possui expedição! Por favor, verifique!"));
         digita(d, d.edtPedidoDestino, QStringLiteral("602"));
         EXPECT_TRUE(d.edtPedidoDestino->text().isEmpty());
         sai(d);
     },
     false, "N", 0, 0, ""},
    {"IncompleteTransferBlocksTheConfirmation", true, 1, "7001",
     [](TF_eDocNFeCancelamento& d, plat::ui::ScriptedDialogs& dl) {
         justifica(d);
         d.rdbNovoFaturamento->click();
         digita(d, d.edtPedidoDestino, QStringLiteral("601"));
         // Makes the transfer screen end with products left over. The attempt is still logged, so
         // the successful second one gives the expected "set 501>601;set 501>601".
         roteiro().finaliza = false;
         dl.expect(MsgType::Warning, kRestaram + u("\"Transferência Expedição\""));
         d.btnTranferenciaExpedicao->click();
         dl.expect(MsgType::Warning, u("ATENÇÃO!\r") + kRestaram + u("\"Transferência Expedição."));
         ok(d);
         roteiro().finaliza = true;
         dl.expect(MsgType::Information, u("Transferência Concluída"));
         d.btnTranferenciaExpedicao->click();
         EXPECT_TRUE(d.ckbRealizaTransferencia->isChecked());
         ok(d);
     },
     true, "N", 0, 601, "set 501>601;set 501>601"},
    {"FailedUndoKeepsNewInvoicingAndTheDialogOpen", true, 1, "7001",
     [](TF_eDocNFeCancelamento& d, plat::ui::ScriptedDialogs& dl) {
         justifica(d);
         transfere(d, dl, "601");
         // Going back to the withdrawn sale must first undo the transfer. When that fails the
         // radio buttons return to new invoicing, so the form keeps matching the products that are
         // still at order 601.
         roteiro().desfazOk = false;
         d.rdbDesistenciaVenda->click();
         EXPECT_TRUE(d.rdbNovoFaturamento->isChecked());
         EXPECT_FALSE(d.rdbDesistenciaVenda->isChecked());
         // The log gets one "set" and three undos: from the radio button, from this exit and from
         // the last one. The Manager hands its answers over on both exits, even on the one that
         // does not close, which is why the case expects two.
         sai(d);   // the undo fails again: the dialog stays
         EXPECT_TRUE(d.isVisible());
         roteiro().desfazOk = true;
         sai(d);
     },
     false, "N", 0, 601, "set 501>601;undo 501>601;undo 501>601;undo 501>601", 2},
    {"JustificationNeedsFifteenCharacters", false, 1, "7001",
     [](TF_eDocNFeCancelamento& d, plat::ui::ScriptedDialogs& dl) {
         justifica(d, k15.left(14));
         dl.expect(MsgType::Error, u("A justificativa deve conter mais de 15 caracteres!"));
         ok(d);
         EXPECT_TRUE(d.isVisible());
         justifica(d);
         ok(d);
     },
     true, "D", 0, 0, ""},
    {"EscConfirmsLikeOk", false, 1, "7001",
     [](TF_eDocNFeCancelamento& d, plat::ui::ScriptedDialogs&) {
         justifica(d);
         plat::ui::pressKey(d.MemoJustificativaCancelamento, Qt::Key_Escape);
     },
     true, "D", 0, 0, ""},
};

// The parameter pairs an index into kCasos with the back-end to drive.
class CancelamentoDialogoTest : public CancelamentoTest, public ::testing::WithParamInterface<std::tuple<int, Lado>> {};

TEST_P(CancelamentoDialogoTest, AnswersAsTheUserLeftIt)
{
    const Caso& c = kCasos[std::get<0>(GetParam())];
    const Lado lado = std::get<1>(GetParam());
    host->execute("UPDATE KALVO_VEN.PARAMETROS SET EXIGE_RECEPCAO_CANCELAMENTO = :e", {c.exige});
    selecionar(QString::fromLatin1(c.notas));
    tela.abaRomaneio = c.aba;
    // Declared before the dialog because the component's callback still writes here while the
    // dialog is being destroyed.
    std::vector<TRespostaCancelamento> callbacks;
    // Must be queued before ShowModal, which blocks until the script has closed the form. The
    // reference cast throws if another form opens, so it also proves that both back-ends show the
    // same form class.
    modal->then([&](plat::ui::Form& f) {
        auto& d = dynamic_cast<TF_eDocNFeCancelamento&>(f);
        c.roteiro(d, *dialogs);
    });
    bool varios = false;
    if (lado == Lado::Componente) {
        const auto* fabrica = api::DialogRegistry::get<api::ITF_eDocNFeCancelamento::Fabrica>(
            QString::fromLatin1(api::ITF_eDocNFeCancelamento::kNome));
        ASSERT_NE(fabrica, nullptr);
        // The callback receives the dialog itself, so the answers are copied out at that moment.
        // Afterwards the dialog may change them, and after reset() it is gone.
        auto dlg = (*fabrica)(tela, tela.selecao, tela.parametros, c.aba, [&](api::ITF_eDocNFeCancelamento& s) {
            callbacks.push_back({s.justificativa(), s.vMotivoCancelamento(), s.vReimprime(), s.vRecepcaoFisica(),
                                 s.vPedidoDestino(), s.vCancelar() != 0});
        });
        // Asks for a reprint, so that the zero checked later proves the dialog cleared it.
        dlg->setImprime(1);
        dlg->limparJustificativa();
        dlg->validaReimpressao(QStringLiteral("1"));
        dlg->ShowModal();
        // Read before reset(), which destroys the dialog.
        varios = dlg->vVariosDocumentosComLeitor();
        // With the call made on destruction, a confirmed session ends with two entries and an
        // abandoned one with a single entry. That single entry is then both front and back, and
        // its flag is false either way.
        EXPECT_EQ(callbacks.size(), c.confirma ? 1u : 0u);
        dlg.reset();
        // The second call, on destruction: cancellation flag and reprint cleared.
        ASSERT_FALSE(callbacks.empty());
        EXPECT_FALSE(callbacks.back().cancelamento_nota);
        EXPECT_EQ(callbacks.back().reimprime, 0);
    } else {
        const auto* fabrica = api::DialogRegistry::get<api::ITF_eDocCancelamento::Fabrica>(
            QString::fromLatin1(api::ITF_eDocCancelamento::kNome));
        ASSERT_NE(fabrica, nullptr);
        auto dlg = (*fabrica)(tela);
        dlg->setImprime(1);
        dlg->limparJustificativa();
        dlg->validaReimpressao(QStringLiteral("1"));
        dlg->ShowModal();
        varios = dlg->vVariosDocumentosComLeitor();
        dlg.reset();
        callbacks = tela.respostas;
        ASSERT_EQ(callbacks.size(), size_t(c.respostasManager));
        // Puts the final state at the front, so the checks below can use front() for both sides.
        // In the failed-undo case that is the second of two answers.
        std::reverse(callbacks.begin(), callbacks.end());   // the last exit's answers first
        EXPECT_EQ(callbacks[0].reimprime, 0);   // a company issuing NF-e, or the exit
    }
    const TRespostaCancelamento& r = callbacks.front();
    EXPECT_EQ(r.cancelamento_nota, c.confirma);
    EXPECT_EQ(r.motivo, QString::fromLatin1(c.motivo));
    EXPECT_EQ(r.id_recepcao_produto, c.recepcao);
    EXPECT_EQ(r.sequencial_pedido_destino, c.pedido);
    EXPECT_EQ(r.justificativa.length() >= 14, true);
    // The expectation is read from the case's name, so a new case with several reader documents
    // must carry the "GridMode" prefix and others must not.
    EXPECT_EQ(varios, QString::fromLatin1(c.nome).startsWith(u"GridMode"));
    EXPECT_EQ(roteiro().chamadas.join(u';'), QString::fromLatin1(lado == Lado::Manager && c.transferenciasManager
                                                                     ? c.transferenciasManager : c.transferencias));
    // The selection is left unfiltered, with the per-document answers in its rows.
    EXPECT_EQ(tela.selecao.recordCount(), QString::fromLatin1(c.notas).split(u',').size());
    // In grid mode the receptions travel in the selection's rows. 7002 must hold 803, the value
    // entered after 801 was refused.
    if (varios) {
        ASSERT_TRUE(tela.selecao.locate(QStringLiteral("SEQUENCIAL_NOTA"), plat::Variant(7002)));
        EXPECT_EQ(tela.selecao.field(QStringLiteral("ID_RECEPCAO_PRODUTO")).asInteger(), 803);
    }
}

// Eleven cases on two sides give 22 tests. The range follows the table's size, so an added case
// runs without a change here.
INSTANTIATE_TEST_SUITE_P(Casos, CancelamentoDialogoTest,
                         ::testing::Combine(::testing::Range(0, int(std::size(kCasos))),
                                            ::testing::Values(Lado::Componente, Lado::Manager)),
                         [](const auto& info) {
                             return std::string(kCasos[std::get<0>(info.param)].nome)
                                    + (std::get<1>(info.param) == Lado::Componente ? "Componente" : "Manager");
                         });

// Without a transfer screen in this installation the transfer says so and cancels nothing.
TEST_F(CancelamentoTest, TransferWithoutTheTransferScreenIsNotAvailable)
{
    // Registers an empty entry under the transfer screen's name, so the dialog finds nothing to
    // open. Its warning names the screen that could not be found.
    ScreenRegistry::add(QString::fromLatin1(integrations::api::ITF_ExportacaoProdutosExpedidos::kNome), {});
    selecionar(QStringLiteral("7001"));
    modal->then([&](plat::ui::Form& f) {
        auto& d = dynamic_cast<TF_eDocNFeCancelamento&>(f);
        justifica(d);
        d.rdbNovoFaturamento->click();
        digita(d, d.edtPedidoDestino, QStringLiteral("601"));
        dialogs->expect(MsgType::Warning, u("F_ExportacaoProdutosExpedidos"));
        d.btnTranferenciaExpedicao->click();
        EXPECT_FALSE(d.ckbRealizaTransferencia->isChecked());
        // Closes the form without OK or "&Sair", so no answers reach the screen, neither on
        // closing nor when the dialog is destroyed.
        d.setModalResult(plat::ui::Result::Cancel);
    });
    const auto* fabrica = api::DialogRegistry::get<api::ITF_eDocCancelamento::Fabrica>(
        QString::fromLatin1(api::ITF_eDocCancelamento::kNome));
    auto dlg = (*fabrica)(tela);
    dlg->ShowModal();
    dlg.reset();
    EXPECT_TRUE(tela.respostas.empty());
}

// The Manager's dialog closed by the close box hands over nothing and leaves the selection
// unfiltered; its "&Sair" hands over the justification typed so far, flag cleared, reprint 0.
TEST_F(CancelamentoTest, ManagerCloseBoxHandsOverNothingAndExitHandsOverTheJustification)
{
    selecionar(QStringLiteral("7001,7003"));
    const auto* fabrica = api::DialogRegistry::get<api::ITF_eDocCancelamento::Fabrica>(
        QString::fromLatin1(api::ITF_eDocCancelamento::kNome));
    modal->then([&](plat::ui::Form& f) {
        // The dialog filters the screen's own selection while it is open: of 7001 and 7003 only
        // the first has reader items. The count of 2 after ShowModal shows that the filter was
        // lifted on closing, before the dialog is destroyed.
        EXPECT_EQ(tela.selecao.recordCount(), 1) << "only the invoice with reader items";
        f.close();
    });
    auto dlg = (*fabrica)(tela);
    dlg->ShowModal();
    EXPECT_TRUE(tela.respostas.empty());
    EXPECT_EQ(tela.selecao.recordCount(), 2);
    dlg.reset();
    modal->then([&](plat::ui::Form& f) {
        auto& d = dynamic_cast<TF_eDocNFeCancelamento&>(f);
        // Five characters, far below the minimum OK demands. Leaving by "&Sair" does not check the
        // length and hands the text over as it is.
        justifica(d, QStringLiteral("curta"));
        sai(d);
    });
    dlg = (*fabrica)(tela);
    dlg->setImprime(1);
    dlg->ShowModal();
    ASSERT_EQ(tela.respostas.size(), 1u);
    EXPECT_EQ(tela.respostas[0].justificativa, QStringLiteral("curta"));
    EXPECT_FALSE(tela.respostas[0].cancelamento_nota);
    EXPECT_EQ(tela.respostas[0].reimprime, 0);
}

} // namespace
