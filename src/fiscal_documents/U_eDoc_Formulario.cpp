// Invoices printed on paper forms by companies that issue no NF-e: the print of the selected
// typing invoices with the report layout stored for their order category (one fresh report with
// its data sources and pipelines per invoice, the template loaded from the database), the mark
// "A" (printed) after each, and the cancellation of printed invoices entirely ("Integral") or of
// the printed form only ("Formulário").
#include "fiscal_documents/U_eDoc.h"

#include "fiscal_documents/C_eDoc_Formulario.h"
#include "fiscal_documents/internal/Campos.h"

#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/db/Database.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clRed;
namespace reg = fiscal_dialogs::api::DialogRegistry;

namespace {

using fiscal_documents::campos::erro;
using fiscal_documents::campos::textoDe;
using fiscal_documents::campos::campo;

} // namespace

TF_eDoc::TImpressoraNota TF_eDoc::setImpressoraNota(TImpressoraNota impressora)
{
    return C_eDoc_Formulario::setImpressoraNota(std::move(impressora));
}

// Dereferences formulario_ without a test, so the object must exist before any print or pipeline
// method of this screen is called.
C_eDoc_Formulario::TImpressaoFormulario& TF_eDoc::formulario() { return *formulario_; }

void TF_eDoc::ligarFormulario()
{
    for (QWidget* b : {static_cast<QWidget*>(btnImprimeNota), static_cast<QWidget*>(BtnCancelaIntegral),
                       static_cast<QWidget*>(BtnCancelaFormulario)}) {
        b->setProperty("kalvo_indisponivel", QVariant());
        b->setToolTip(QString());
        // A request made while the button was still unavailable was stored by
        // habilitaControlesImpressao and is honoured now: a stored false keeps the button off, and
        // no stored value enables it.
        const QVariant pedido = b->property("kalvo_habilitado");
        b->setEnabled(!pedido.isValid() || pedido.toBool());
    }
    events(btnImprimeNota).onClick = [this](QWidget*) { btnImprimeNotaClick(); };
    events(BtnCancelaIntegral).onClick = [this](QWidget*) { BtnCancelaIntegralClick(); };
    events(BtnCancelaFormulario).onClick = [this](QWidget*) { BtnCancelaFormularioClick(); };
}

// ---- print ----

void TF_eDoc::btnImprimeNotaClick() { imprimirNotasFormulario(*selecionarNFe()); }

// Checks the shared Q_NFeSelecionada and not an argument, so that query must already exist when
// this is called.
bool TF_eDoc::verificaSelecaoImpressao() { return C_eDoc_Formulario::TImpressaoFormulario::validarSelecaoImpressao(*Q_NFeSelecionada); }

void TF_eDoc::AtribuiPropriedadesImpressora()
{
    C_eDoc_Formulario::TImpressaoFormulario::AtribuiPropriedadesImpressora([this](const QString& t) { exibirLog(t, clRed); });
}

void TF_eDoc::CriaNovoReport() { formulario().CriaNovoReport(); }
void TF_eDoc::removerPipelinesNota() { formulario().removerPipelinesNotaFiscal(); }
void TF_eDoc::criarPipelinesNota(double id_nota) { formulario().criarPipelinesNotaFiscal(id_nota); }
void TF_eDoc::setarNotaImpressa(double id_nota) { C_eDoc_Formulario::TImpressaoFormulario::setarNotaImpressa(id_nota); }

// The print code reports through two callbacks: one writes a red line to the progress log, the
// other opens an error box that waits for the user.
void TF_eDoc::imprimirNotasFormulario(plat::db::DataSet& selecao)
{
    formulario().imprimirSelecao(
        *this, selecao, [this](const QString& t) { exibirLog(t, clRed); },
        [this](const QString& t) { messageBox(t, caption(), Btn::Ok, MsgType::Error); });
}

// ---- cancellation ----

void TF_eDoc::habilitaControlesImpressao(bool habilitar, bool habilitarCasoException)
{
    // The request is stored even if the button cannot be enabled yet. Asking for true on an
    // unavailable button leaves it disabled but remembers true, and the ligar methods apply that
    // once they clear kalvo_indisponivel.
    auto liga = [](QWidget* b, bool on) {
        b->setProperty("kalvo_habilitado", on);
        b->setEnabled(on && !b->property("kalvo_indisponivel").toBool());
    };
    liga(BtnCancelaIntegral, habilitar);
    // Cancelling only the form also needs the shipment tab in front. The exception argument
    // affects just the two buttons below: with (false, true) both cancel buttons go off while
    // those two go on.
    liga(BtnCancelaFormulario, habilitar && PageControl1->activePage() == TabSheetRomaneio);
    liga(btnDocumentosPy, habilitar || habilitarCasoException);
    liga(btnComprovantePy, habilitar || habilitarCasoException);
}

void TF_eDoc::cancelarImpressao(int pImprime)
{
    // Declared before anything can return or throw, so the controls come back on every exit,
    // including a refused selection and a No to the question.
    struct Volta { TF_eDoc* t; ~Volta() { t->habilitaControlesImpressao(true, false); } } volta{this};
    plat::db::DataSet* selecao = selecionarNFe();
    try {
        if (!verificaSelecaoCancelamento(*selecao)) return;
        if (messageDlg(u("Deseja realmente Cancelar esta(s) Nota(s)?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes)
            return;
        // The answer is shared state outside this screen. It is cleared before each run so that
        // the justification and confirmation of an earlier cancellation cannot apply to this one.
        C_eDoc::respostaCancelamento.justificativa.clear();
        C_eDoc::respostaCancelamento.cancelamento_nota = false;
        habilitaControlesImpressao(false, false);
        imprimeCancelamento_ = pImprime;
        // imprimeCancelamento_ carries the caller's choice only while gerenciaCancelamento runs.
        // The local struct resets it to 0 when the try block is left, also by an exception and
        // before the handlers below run.
        struct Zera { int& v; ~Zera() { v = 0; } } zera{imprimeCancelamento_};
        gerenciaCancelamento(*selecao);
        if (C_eDoc::respostaCancelamento.cancelamento_nota && PageControl1->activePage() == TabSheetNFe
            && PageControl1->tabVisible(TabSheetNFe)) {
            GroupCancelamento->setVisible(true);
            GroupCancelamento->setFixedHeight(50);
        }
    } catch (const plat::SilentAbort&) {
        // A silent abort restores the selection without a log line; the next handler restores it
        // too and then logs the error text in red.
        restaurarSelecaoNFe(*selecao);
    } catch (const std::exception& e) {
        restaurarSelecaoNFe(*selecao);
        exibirLog(QString(), clRed);
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc::cancelarNotaImpressa(double id_nota)
{
    // Loads the invoice into Q_cancelamento_, which the situation check and the cancellation date
    // below both read. Only situation A goes further, and without a confirmed answer nothing is
    // written.
    abrirCancelamento(id_nota);
    plat::db::Query& q = *Q_cancelamento_;
    if (campo(q, "SITUACAO") != u"A") {
        messageDlg(u("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Impressa\"!"),
                   MsgType::Warning);
        return;
    }
    if (!C_eDoc::respostaCancelamento.cancelamento_nota) return;
    plat::db::Database* db = q.database();
    // A transaction is started, committed and rolled back here only if none was open. Inside a
    // caller's transaction the update just joins it and the caller decides its fate; with no
    // database object the transaction calls are skipped.
    const bool propria = db && !db->inTransaction();
    try {
        if (propria) db->startTransaction();
        cancelarNFeBanco(id_nota, q.field(QStringLiteral("DATA_CANCELAMENTO_NFE")).asDateTime());
        if (propria) db->commit();
    } catch (const std::exception& e) {
        if (U_KALVO::LeConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toString() != u"5860")
            messageBox(u("Ocorreu um erro durante o cancelamento da Nota.") + "\r"
                           + u("Verifique a mensagem destacada em vermelho no campo \"\"Progresso\"\" !"),
                       caption(), Btn::Ok, MsgType::Error);
        // The second test matters because the failure may come from startTransaction itself, when
        // there is nothing to roll back.
        if (propria && db->inTransaction()) db->rollback();
        erro(textoDe(e));
    }
}

} // namespace U_eDoc
