// The component screen's print panel for a company that issues no NF-e: the selected typing
// invoices printed on pre-printed forms with their category's layout (the manager screens' shared
// paper print), marked printed, and printed invoices cancelled entirely or as a form only through
// the component back-end's cancellation dialog; the documents and certificate buttons of its
// tabs.
#include "fiscal_components/U_eDoc_Nativo.h"

#include <stdexcept>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/C_eDoc_Formulario.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_components/U_eDoc_Nativo_Campos.h"
#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/db/Database.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc_Nativo {

using namespace plat::ui;
using plat::u;
using plat::Variant;
using U_ClienteManager::clRed;
namespace reg = fiscal_dialogs::api::DialogRegistry;

namespace {

using U_eDoc_Nativo::campos::campo;
using U_eDoc_Nativo::campos::numero;
// Compares the setting as text, so only the exact string "5860" matches. The setting is read again
// on each call.
bool pais5860PeloTexto() { return U_KALVO::LeConfiguracao(QStringLiteral("CODIGO_PAIS_EMPRESA")).toString() == u"5860"; }

// A button this screen offers: no longer marked unavailable, enabled as last asked.
void oferecer(QWidget* b)
{
    // Setting an invalid QVariant removes the dynamic property, so later habilitar calls are no
    // longer held back by it.
    b->setProperty("kalvo_indisponivel", QVariant());
    b->setToolTip(QString());
    // A button nobody has asked about has no stored request, which gives an invalid QVariant and
    // leaves it enabled; a stored false keeps it disabled.
    const QVariant pedido = b->property("kalvo_habilitado");
    b->setEnabled(!pedido.isValid() || pedido.toBool());
}

// Enables a button as asked, unless it is unavailable; the asked state stays readable.
void habilitar(QWidget* b, bool on)
{
    // The request is stored before the availability test, so it survives while the button is
    // unavailable. For example, habilitar(b, true) on a marked button leaves it disabled, and a
    // later oferecer(b) finds true and enables it.
    b->setProperty("kalvo_habilitado", on);
    b->setEnabled(on && !b->property("kalvo_indisponivel").toBool());
}

} // namespace

// Must run before any printing, because imprimirNotasFormulario dereferences the formulario_
// created here.
void TF_eDoc_Nativo::ligarFormulario()
{
    formulario_ = std::make_unique<C_eDoc_Formulario::TImpressaoFormulario>(this);
    // The casts give the braced list a single element type; the range loop could not deduce one
    // from differing button classes.
    for (QWidget* b : {static_cast<QWidget*>(btnImprimeNota), static_cast<QWidget*>(BtnCancelaIntegral),
                       static_cast<QWidget*>(BtnCancelaFormulario), static_cast<QWidget*>(btnDocumentosPy),
                       static_cast<QWidget*>(btnDocumentos), static_cast<QWidget*>(BtnCertificados)})
        oferecer(b);
    // Wraps an action as a click handler that lets no std::exception out: SilentAbort ends the
    // click quietly, any other is shown in a message box. The action is captured by value because
    // the handler outlives this method, and the screen pointer must stay valid as long as the
    // handlers do.
    auto protegido = [this](std::function<void()> f) {
        return [this, f](QWidget*) {
            try {
                f();
            } catch (const plat::SilentAbort&) {
            } catch (const std::exception& e) {
                messageBox(plat::ui::errorText(e), caption(), Btn::Ok, MsgType::Error);
            }
        };
    };
    events(btnImprimeNota).onClick = protegido([this] { btnImprimeNotaClick(); });
    events(BtnCancelaIntegral).onClick = protegido([this] { BtnCancelaIntegralClick(); });
    events(BtnCancelaFormulario).onClick = protegido([this] { BtnCancelaFormularioClick(); });
    events(btnDocumentos).onClick = protegido([this] { btnDocumentosClick(); });
    // Both document buttons share one handler, which picks its behaviour from the country setting
    // and the visible tabs, not from the button clicked.
    events(btnDocumentosPy).onClick = protegido([this] { btnDocumentosClick(); });
    events(BtnCertificados).onClick = protegido([this] { BtnCertificadosClick(); });
}

// ---- print ----

void TF_eDoc_Nativo::btnImprimeNotaClick() { imprimirNotasFormulario(*selecionarNFe()); }

bool TF_eDoc_Nativo::validarSelecaoImpressao()
{
    return C_eDoc_Formulario::TImpressaoFormulario::validarSelecaoImpressao(*Q_NFeSelecionada);
}

void TF_eDoc_Nativo::setarNotaImpressa(double idNotaFiscal)
{
    C_eDoc_Formulario::TImpressaoFormulario::setarNotaImpressa(idNotaFiscal);
}

// Exceptions are caught here, so the click wrapper's message box does not appear for them. The
// print object receives two log callbacks: one writes a single red line, the other puts an empty
// line before the text.
void TF_eDoc_Nativo::imprimirNotasFormulario(plat::db::DataSet& selecao)
{
    // A failure ends the run without a dialog: its reason goes to the progress log.
    auto registrar = [this](const QString& t) {
        escreverLog(QString(), clRed);
        escreverLog(t, clRed);
    };
    try {
        formulario_->imprimirSelecao(*this, selecao, [this](const QString& t) { escreverLog(t, clRed); }, registrar);
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        registrar(plat::ui::errorText(e));
    }
}

// ---- cancellation ----

void TF_eDoc_Nativo::habilitaControlesImpressao(bool habilitar_, bool habilitarCasoException)
{
    // The form-only button also needs the TabSheetRomaneio page to be active. With (false, true)
    // both cancel buttons are disabled while btnDocumentosPy and btnComprovantePy stay enabled;
    // with (false, false) all four are disabled.
    habilitar(BtnCancelaIntegral, habilitar_);
    habilitar(BtnCancelaFormulario, habilitar_ && PageControl1->activePage() == TabSheetRomaneio);
    habilitar(btnDocumentosPy, habilitar_ || habilitarCasoException);
    habilitar(btnComprovantePy, habilitar_ || habilitarCasoException);
}

void TF_eDoc_Nativo::cancelarImpressao(int pImprime)
{
    // The destructor enables the controls again on every way out, including the early returns and
    // an exception from selecionarNFe, which is called outside the try block.
    struct Volta {
        TF_eDoc_Nativo* t;
        ~Volta() { t->habilitaControlesImpressao(true, false); }
    } volta{this};
    plat::db::DataSet* selecao = selecionarNFe();
    try {
        if (!verificaSelecaoCancelamento(*selecao)) return;
        if (messageDlg(u("Deseja realmente Cancelar esta(s) Nota(s)?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes)
            return;
        // The dialog of this call gets the form-only flag; the answers start empty.
        imprimeCancelamento_ = pImprime;
        // Resets the member through a reference when the try block is left, so pImprime does not
        // leak into a later cancellation. On an exception this happens before the catch body runs.
        struct Zera {
            int& v;
            ~Zera() { v = 0; }
        } zera{imprimeCancelamento_};
        // cancelarNotaImpressa writes only when cancelamento_nota is true, so an answer left from
        // an earlier run must be cleared before gerenciaCancelamento starts.
        C_eDoc::respostaCancelamento = {};
        habilitaControlesImpressao(false, false);
        gerenciaCancelamento(*selecao);
        if (C_eDoc::respostaCancelamento.cancelamento_nota && PageControl1->tabVisible(TabSheetNFe)) {
            GroupCancelamento->setVisible(true);
            GroupCancelamento->setFixedHeight(50);
        }
    } catch (const plat::SilentAbort&) {
        // A silent abort still restores the selection but writes nothing to the log.
        restaurarSelecaoNFe(*selecao);
    } catch (const std::exception& e) {
        restaurarSelecaoNFe(*selecao);
        escreverLog(QString(), clRed);
        escreverLog(plat::ui::errorText(e), clRed);
    }
}

void TF_eDoc_Nativo::cancelarNotaImpressa(double idNotaFiscal)
{
    plat::db::Query& q = *Q_cancelamento_;
    // Closed first so that the query runs again with the new invoice id.
    q.close();
    q.param(QStringLiteral("id_nota_fiscal")).setAsFloat(idNotaFiscal);
    q.open();
    // The empty test comes first so that SITUACAO is read only when a row exists. A missing
    // invoice and one in another situation get the same warning.
    if (q.isEmpty() || campo(q, "SITUACAO") != u"A") {
        messageDlg(u("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Impressa\"!"),
                   MsgType::Warning);
        return;
    }
    if (!C_eDoc::respostaCancelamento.cancelamento_nota) return;
    plat::db::Database* db = q.database();
    // A transaction is started only when none is active; otherwise the write joins the open one.
    const bool propria = db && !db->inTransaction();
    try {
        if (propria) db->startTransaction();
        // The cancellation date is taken from the row opened above, so the query must still be
        // open here.
        gravarCancelamentoNFe(static_cast<int>(idNotaFiscal), q.field(QStringLiteral("DATA_CANCELAMENTO_NFE")).asDateTime());
        if (db && db->inTransaction()) db->commit();
    } catch (const std::exception& e) {
        if (pais5860PeloTexto())
            messageBox(u("Ocorreu um erro durante o cancelamento da Nota.") + "\r"
                           + u("Verifique a mensagem destacada em vermelho no campo \"\"Progresso\"\" !"),
                       caption(), Btn::Ok, MsgType::Error);
        if (db && db->inTransaction()) db->rollback();
        // Rethrown so the caller learns that the cancellation failed. Only the text is kept, not
        // the original exception type.
        throw std::runtime_error(plat::ui::errorText(e).toStdString());
    }
}

// ---- documents and certificates ----

void TF_eDoc_Nativo::btnDocumentosClick()
{
    // These three types take the boleto path and return before any button is disabled.
    const QString tipo = obterTipoRemessa();
    if (tipo == u"PM" || tipo == u"PA" || tipo == u"PG") {
        incluirBoletosPlugBoleto();
        return;
    }
    const bool noPais = pais5860PeloTexto();
    // Disables the buttons for the duration of the call and enables them again on every exit. The
    // country answer is kept in the object so that both steps use the same method.
    struct Botoes {
        TF_eDoc_Nativo& t;
        bool pais;
        Botoes(TF_eDoc_Nativo& tela, bool p) : t(tela), pais(p)
        {
            if (pais) t.habilitaControlesImpressao(false, false);
            else t.habilitarBotoes(false, false);
        }
        ~Botoes()
        {
            if (pais) t.habilitaControlesImpressao(true, false);
            else t.habilitarBotoes(true, false);
        }
    } botoes(*this, noPais);
    const bool viagem = PageControl1->tabVisible(TabSheetViagem) && PageControl1->activePage() == TabSheetViagem;
    const bool mdfe = PageControl1->tabVisible(TabSheetMDFe) && PageControl1->activePage() == TabSheetMDFe;
    // A visible TabSheetCTe is enough to go on, even if another page is active, whereas the trip
    // and MDF-e tabs must be active too. With TabSheetCTe hidden and TabSheetNFe active, only the
    // log line is written.
    if (!PageControl1->tabVisible(TabSheetCTe) && !viagem && !mdfe) {
        // The invoices' documents (duplicatas, slips, vouchers) are the Manager screen's.
        escreverLog(u("Documentos das notas: ") + u(C_eDoc::kIndisponivel), clRed);
        return;
    }
    // List 16 is emptied before the selected ids are added, otherwise ids from an earlier click
    // would remain in it. An empty selection leaves the list empty and the dialog is still
    // requested.
    U_KALVO::LimpaClausulaIn(16);
    plat::db::DataSet& sel = *selecionarCTe();
    for (sel.first(); !sel.eof(); sel.next()) U_KALVO::InsereClausulaIn(16, Variant(numero(sel, "ID_CTE")));
    using fiscal_dialogs::api::ITF_eDocImpressaoDocumentos;
    const QString nome = QString::fromLatin1(ITF_eDocImpressaoDocumentos::kNome);
    // A null factory pointer means the dialog cannot be called, which is logged. A factory that
    // returns no dialog is skipped without a message.
    if (const auto* f = reg::callable<ITF_eDocImpressaoDocumentos::Fabrica>(nome)) {
        if (auto dialogo = (*f)(*this)) dialogo->ShowModal();
    } else {
        escreverLog(reg::unavailableText(nome), clRed);
    }
    // The freight letters the dialog printed get their incoming invoices (the shared base's).
    geraNotaEntradaCartaFrete();
}

void TF_eDoc_Nativo::BtnCertificadosClick()
{
    using fiscal_dialogs::api::ITF_Rel_Nota_Avulsa_Certificado_Inspecao;
    plat::db::DataSet& sel = *selecionarNFe();
    // Runs before the dialog lookup and its result is not used, so only an exception from it stops
    // the click; the wrapper then shows the text.
    C_eDoc_Formulario::verificaSelecaoAutorizada(sel);
    const QString nome = QString::fromLatin1(ITF_Rel_Nota_Avulsa_Certificado_Inspecao::kNome);
    const auto* f = reg::callable<ITF_Rel_Nota_Avulsa_Certificado_Inspecao::Fabrica>(nome);
    // Tested once ahead of the loop, so an unavailable dialog gives one log line however many
    // invoices are selected.
    if (!f) {
        escreverLog(reg::unavailableText(nome), clRed);
        return;
    }
    // Once per selected NF-e: the dialog reads the current row of the selection.
    for (sel.first(); !sel.eof(); sel.next()) (*f)(*this)->ShowModal();
}

} // namespace U_eDoc_Nativo
