// The after-invoicing steps both manager screens share: the supplier-payment package
// (pre-authorization, billing, slip request, cancellation), the trip monitoring XML send and
// cancel, the traceability export, the e-mail to the shipment's carrier, and the reclassification withdrawal and retained ICMS-ST
// control of an undone invoicing, and the commitment term of the marked shipments. The services of other subsystems are reached by their global
// names; one missing from this installation is logged in red and handled as a failed call.
#include "fiscal_documents/C_eDoc.h"

#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/C_eDoc_Sql.h"
#include <QRegularExpression>
#include "fiscal_documents/C_eDoc_Sql.h"
#include "fiscal_documents/internal/Campos.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "frame/GlobalRegistry.h"
#include "frame/Rotinas.h"
#include "frame/U_KALVO.h"
#include "integrations/api/Integracoes.h"
#include "platform/core/Formats.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"
#include "trip_monitoring/api/MonitoramentoViagem.h"

namespace C_eDoc {

using namespace plat::ui;
using plat::u;

namespace {

using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;

using fiscal_documents::campos::campo;
using fiscal_documents::campos::numero;
using fiscal_documents::campos::inteiro;
using fiscal_documents::campos::textoDe;
using fiscal_documents::campos::traduzido;
using fiscal_documents::campos::erro;
using fiscal_documents::campos::inteiroTexto;

using fiscal_documents::campos::chave;

using fiscal_documents::campos::consultaAvulsa;

// Every occurrence of the placeholder, in any case.
void substituir(QString& texto, const char* marcador, const QString& valor)
{
    // Escaping makes the marker match as plain text. The pattern has no capture group, so a
    // backslash followed by a digit inside valor stays as written instead of being read as a back
    // reference. An empty valor simply removes the marker.
    texto.replace(QRegularExpression(QRegularExpression::escape(QString::fromLatin1(marcador)),
                                     QRegularExpression::CaseInsensitiveOption),
                  valor);
}

// A service of another subsystem by its global name; null (and the red line) when missing.
template <class F>
const F* servico(TF_eDocBase& tela, const char* nome)
{
    // The pointer comes from the registry and the caller must test it before use.
    // enviarRomaneiosSafeTrace gives up on null, while the trip monitoring and webhook methods do
    // their own lookup and raise the same text through erro.
    const F* f = GlobalRegistry::callable<F>(QString::fromLatin1(nome));
    // The lookup itself raises nothing, so this line is the user's notice that the service is
    // absent; a caller that gets null has no need to write its own.
    if (!f) tela.exibirLog(GlobalRegistry::unavailableText(QString::fromLatin1(nome)), clRed);
    return f;
}

// The notes of the selection whose customer's credit is analysed by the supplier-payment
// service; with filtrarAutorizada 1 only those the service may bill now.
std::unique_ptr<plat::db::Query> supplierPayClientes(int filtrarAutorizada)
{
    // FORMA_ANALISE_CREDITO must be 2, and a null counts as 0, so such customers drop out. Worked
    // cases with the filter at 1: a note in 'A' with a null FORMA_EMISSAO counts as form 1 and
    // passes; a note in 'P' with form 5 passes only when SUPPLIER_ENVIO_NFE_FSDA is 1; with that
    // flag at 0 or null, form 5 needs 'A'. With the filter at 0 the first alternative is true for
    // each row and the state does not matter.
    auto q = consultaAvulsa({
        QStringLiteral("SELECT DISTINCT NF.ID_NOTA_FISCAL, NF.ESPECIE || ' ' || NF.NOTA_FISCAL DOCUMENTO, NF.NOTA_FISCAL"),
        QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.PEDIDO P, KALVO_FIN.CLIENTE C,"),
        QStringLiteral("       KALVO_VEN.TIPO_ANALISE_CREDITO TA"),
        QStringLiteral(" WHERE NF.ID_NOTA_FISCAL IN ") + chave(1),
        QStringLiteral("   AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"),
        QStringLiteral("   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO"),
        QStringLiteral("   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE AND NVL(C.FORMA_ANALISE_CREDITO, 0) = 2"),
        QStringLiteral("   AND TA.ID_TIPO_ANALISE_CREDITO = P.ID_TIPO_ANALISE_CREDITO"),
        QStringLiteral("   AND (:filtrarAutorizada = 0"),
        QStringLiteral("        OR (NF.SITUACAO = 'A' AND NVL(NF.FORMA_EMISSAO, 1) <> 5)"),
        QStringLiteral("        OR (NF.SITUACAO = 'A' AND NF.FORMA_EMISSAO = 5 AND NVL(TA.SUPPLIER_ENVIO_NFE_FSDA, 0) = 0)"),
        QStringLiteral("        OR (NF.SITUACAO IN ('P', 'A') AND NF.FORMA_EMISSAO = 5 AND TA.SUPPLIER_ENVIO_NFE_FSDA = 1))"),
        QStringLiteral(" ORDER BY NF.NOTA_FISCAL")});
    // The bind must be set before the open, also when it is 0, because the statement names it in
    // either case.
    q->param(QStringLiteral("filtrarAutorizada")).setAsInteger(filtrarAutorizada);
    q->open();
    // The query is handed over open and owned by the caller, who walks it while calling the
    // package for each row.
    return q;
}

// Runs one procedure of the package for one note. It neither starts nor commits a transaction, so
// a caller that needs one, such as cancelarFaturamentoSupplierPay, has to open it around the call.
void supplierPay(const char* rotina, double idNota)
{
    plat::db::Query q;
    // A procedure name cannot be a bind, so it is placed into the text and must be one of the
    // fixed names the methods below pass. The note id does travel as a bind.
    q.sql.assign({QStringLiteral("BEGIN KALVO_VEN.PKG_SUPPLIER_PAY.%1(:p_id_nota_fiscal); END;").arg(QLatin1String(rotina))});
    q.param(QStringLiteral("p_id_nota_fiscal")).setAsFloat(idNota);
    q.execSql();
}

} // namespace


// ---- supplier payment ----

void TF_eDocBase::revalidarPreAutorizacoesSupplierPay()
{
    // One try surrounds the whole loop here, unlike in paraCadaNotaSupplierPay: the first note
    // that fails ends the run, and the notes after it are not revalidated.
    try {
        // The 0 switches the state filter off, so notes that are not yet authorized are
        // revalidated as well.
        auto q = supplierPayClientes(0);
        for (q->first(); !q->eof(); q->next()) {
            exibirLog(u("Supplier Pay - Validando Pré-Autorizações...") + campo(*q, "DOCUMENTO"), clBlack);
            supplierPay("REVALIDARPREAUTORIZACAO", numero(*q, "ID_NOTA_FISCAL"));
            exibirLog(QString(), clGreen);
            exibirLog(u("Supplier Pay - Pré-Autorizações - Ok"), clGreen);
        }
    } catch (const plat::SilentAbort&) {
        // A silent abort has to be caught ahead of the general handler and passed on unchanged,
        // otherwise it would be turned into an error message. The same pair of handlers recurs
        // through this unit.
        throw;
    } catch (const std::exception& e) {
        // The failure is raised again with its translated text, so the caller learns that the
        // revalidation stopped, with the progress line of the failing note already in the log.
        erro(traduzido(e));
    }
}

namespace {

// One step of the supplier-payment package for each note it may bill now; a failure is written
// in red (the billing also sets the note back to processing) and the next note follows.
void paraCadaNotaSupplierPay(TF_eDocBase& tela, const char* progresso, const char* rotina, const char* ok, bool voltaProcessamento)
{
    // The 1 limits the rows to what may be billed at this moment. The query runs afresh for each
    // step, so the slip request looks at the notes' states as the billing step left them.
    auto q = supplierPayClientes(1);
    for (q->first(); !q->eof(); q->next()) {
        // Read outside the try because the handler needs the same id to put the note back to
        // processing.
        const double idNota = numero(*q, "ID_NOTA_FISCAL");
        // The try lies inside the loop, so an error in one note's step is confined to that note:
        // with three notes and a failure in the second, the third is still sent.
        try {
            tela.exibirLog(u(progresso) + campo(*q, "DOCUMENTO"), clBlack);
            supplierPay(rotina, idNota);
            tela.exibirLog(u(ok), clGreen);
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception& e) {
            // The state is changed before the red line is written. This call runs inside the
            // handler, so an exception coming out of it would leave the loop and the remaining
            // notes would not be handled.
            if (voltaProcessamento) tela.setarNFeProcessamento(idNota);
            tela.exibirLog(traduzido(e), clRed);
        }
    }
}

} // namespace

// The final true is what sends a note whose billing fails back to processing. Failures of single
// notes stay in the log and are not raised to the caller.
void TF_eDocBase::enviarFaturamentoSupplierPay()
{
    paraCadaNotaSupplierPay(*this, "Supplier Pay - Enviando Faturamento ...", "ENVIARFATURAMENTO", "Supplier Pay - Faturamento OK", true);
}

// Passes false: a slip that cannot be requested is only logged, and the note's state is left
// alone. It is meant to follow the billing, as servicosAposResolverNFe does.
void TF_eDocBase::solicitarBoletosSupplierPay()
{
    paraCadaNotaSupplierPay(*this, "Supplier Pay - Solicitando Boletos ...", "SOLICITARBOLETOS", "Supplier Pay - Boletos Ok", false);
}

// Can be called with the id of a note that needs no withdrawal: the query decides and the method
// returns without a log line. When the withdrawal fails the error is raised, unlike in the billing
// and slip steps.
void TF_eDocBase::cancelarFaturamentoSupplierPay(double idNotaFiscal)
{
    plat::db::Query q;
    // A row comes back only if the note is cancelled, SUPPLIER_PAY_DATA_CANCELADA is still empty,
    // the order carries a supplier transaction code and the customer has analysis form 2. A note
    // whose cancellation date at the supplier is already filled is therefore not sent a second
    // time.
    q.sql.assign({QStringLiteral("SELECT NF.ID_NOTA_FISCAL"),
                  QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.PEDIDO P, KALVO_FIN.CLIENTE C"),
                  QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal"),
                  QStringLiteral("   AND NF.DATA_CANCELAMENTO IS NOT NULL AND NF.SUPPLIER_PAY_DATA_CANCELADA IS NULL"),
                  QStringLiteral("   AND NS.ID_NOTA_FISCAL = NF.ID_NOTA_FISCAL"),
                  QStringLiteral("   AND P.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO AND P.SUPPLIER_CODIGO_TRANSACAO IS NOT NULL"),
                  QStringLiteral("   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE AND NVL(C.FORMA_ANALISE_CREDITO, 0) = 2")});
    q.param(QStringLiteral("id_nota_fiscal")).setAsFloat(idNotaFiscal);
    q.open();
    if (q.isEmpty()) return;
    // The transaction is opened on the query's own database. The pointer may be null, so each use
    // below tests it first.
    plat::db::Database* db = q.database();
    try {
        exibirLog(u("Supplier Pay - Solicitando Cancelamento ..."), clBlack);
        // Starts a transaction only when none is open, because the call may arrive while one is
        // already running.
        if (db && !db->inTransaction()) db->startTransaction();
        supplierPay("CANCELARFATURAMENTO", idNotaFiscal);
        // The commit comes before the green line, so success is reported only once the withdrawal
        // is stored.
        if (db && db->inTransaction()) db->commit();
        q.close();
        exibirLog(u("Supplier Pay - Cancelamento Ok"), clGreen);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // The text is built first and raised last. erro leaves the method, so the rollback and the
        // state change have to be finished before it is called.
        const QString texto = traduzido(e);
        // The failed withdrawal is undone first; the note goes back to processing in its own
        // committed statement, so nothing of the failed block is committed with it.
        if (db && db->inTransaction()) db->rollback();
        setarNFeProcessamento(idNotaFiscal);
        // Since this raises, a caller that loops over several notes stops at the first withdrawal
        // that fails.
        erro(texto);
    }
}

// Billing goes before the slip request, then the card sales are captured, and the withdrawals come
// last. The first two steps take their notes from the stored selection, while the withdrawals use
// the ids in resolvidas. A billing or slip failure of one note does not stop the sequence, but a
// failed withdrawal does, and the ids after it are not tried.
void TF_eDocBase::servicosAposResolverNFe(const QList<double>& resolvidas)
{
    enviarFaturamentoSupplierPay();
    solicitarBoletosSupplierPay();
    capturarVendasCartao();
    for (double id : resolvidas) cancelarFaturamentoSupplierPay(id);
}

// ---- trip monitoring ----

namespace {

// One row per shipment of the selection's notes (a transshipment by its master shipment).
std::unique_ptr<plat::db::Query> romaneiosMonitoramento()
{
    // The inner CASE swaps a transshipment for its master: shipment 50 with TRANSBORDO_CARGA 1 and
    // master 40 yields 40, and with no master it stays 50. Being an IN list, three notes of one
    // shipment still give a single row. MAX over the carriers means one note whose carrier uses
    // monitoring is enough. A null status reads as 'P', and the two counts are made for the
    // letters 'G' and 'I'.
    auto q = consultaAvulsa({
        QStringLiteral("SELECT R.SEQUENCIAL_ROMANEIO,"),
        QStringLiteral("       NVL((SELECT MAX(TR.UTILIZA_SISTEMA_MONITORAMENTO) FROM KALVO_MAT.NOTA_SAIDA N2, KALVO_VEN.TRANSPORTADORA TR"),
        QStringLiteral("             WHERE N2.SEQUENCIAL_ROMANEIO = R.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("               AND TR.SEQUENCIAL_TRANSPORTADORA = N2.SEQUENCIAL_TRANSPORTADORA), 0) UTILIZA_SISTEMA_MONITORAMENTO,"),
        QStringLiteral("       ") + sqlContaNotasRomaneio("G", "POSSUI_NOTA_PENDENTES") + QStringLiteral(","),
        QStringLiteral("       ") + sqlContaNotasRomaneio("I", "POSSUI_NOTA_APROVADAS") + QStringLiteral(","),
        QStringLiteral("       NVL(R.STATUS_MONITORAMENTO, 'P') STATUS_MONITORAMENTO, R.PROTOCOLO_ENVIO_MONI"),
        QStringLiteral("  FROM KALVO_VEN.ROMANEIO R"),
        QStringLiteral(" WHERE R.SEQUENCIAL_ROMANEIO IN"),
        QStringLiteral("       (SELECT CASE WHEN NVL(RS.TRANSBORDO_CARGA, 0) = 1"),
        QStringLiteral("                    THEN NVL(RS.SEQUENCIAL_ROMANEIO_MESTRE, RS.SEQUENCIAL_ROMANEIO) ELSE RS.SEQUENCIAL_ROMANEIO END"),
        QStringLiteral("          FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_VEN.ROMANEIO RS"),
        QStringLiteral("         WHERE NS.ID_NOTA_FISCAL IN ") + chave(1),
        QStringLiteral("           AND RS.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO)"),
        QStringLiteral(" ORDER BY R.SEQUENCIAL_ROMANEIO")});
    q->open();
    return q;
}

} // namespace

// Sends each shipment on its own and reports only through the log, so a failure in one does not
// hold back the others and no result reaches the caller.
void TF_eDocBase::enviarXMLViagemMonitoramento()
{
    auto q = romaneiosMonitoramento();
    for (q->first(); !q->eof(); q->next()) {
        // A shipment goes out only if its carrier uses monitoring, no note is pending and the
        // status is 'P', which includes a shipment whose status is still null. For example, status
        // 'A', or 'P' with one pending note, is skipped without a log line.
        if (inteiro(*q, "UTILIZA_SISTEMA_MONITORAMENTO") != 1 || inteiro(*q, "POSSUI_NOTA_PENDENTES") > 0
            || campo(*q, "STATUS_MONITORAMENTO") != u"P")
            continue;
        // The text form serves the log; the service receives the number itself.
        const QString romaneio = inteiroTexto(numero(*q, "SEQUENCIAL_ROMANEIO"));
        try {
            exibirLog(QStringLiteral(" "), clBlack);
            exibirLog(u("Iniciando o envio do XML da Viagem... Romaneio: ") + romaneio, clBlack);
            const QString nome = QString::fromLatin1(trip_monitoring::api::kEnviarViagemMonitoramento);
            const auto* enviar = GlobalRegistry::callable<trip_monitoring::api::TEnviarViagemMonitoramento>(nome);
            // erro raises inside the try, so an absent service shows up as a red failure line for
            // this shipment and the loop goes on to the next one.
            if (!enviar) erro(GlobalRegistry::unavailableText(nome));
            QString xmlEnviado, xmlRetorno, mensagem;
            // Starts as a failure: if the service returns without setting the code, -1 falls under
            // the test for zero or less and is logged as an error.
            int codigo = -1;
            (*enviar)(xmlEnviado, xmlRetorno, codigo, mensagem, true, numero(*q, "SEQUENCIAL_ROMANEIO"), codigoEmpresaPrincipal());
            if (codigo <= 0) {
                exibirLog(u("Erro: ") + mensagem, clRed);
            } else {
                exibirLog(u("Envio do XML Concluído!"), clGreen);
                exibirLog(mensagem, clGreen);
            }
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception& e) {
            // Covers exceptions, including the absent service. A refusal that the service reports
            // through its code is logged above, without this prefix.
            exibirLog(u("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: ") + romaneio + u(". Erro: ") + textoDe(e), clRed);
        }
    }
}

// The counterpart of the sending, over the same shipments but with its own conditions. It asks for
// no confirmation, so the caller decides when a cancellation is due.
void TF_eDocBase::cancelarXMLViagemMonitoramento()
{
    auto q = romaneiosMonitoramento();
    for (q->first(); !q->eof(); q->next()) {
        const QString status = campo(*q, "STATUS_MONITORAMENTO");
        // Only status 'A' or 'M' can be withdrawn, and only when the shipment has neither pending
        // nor approved notes. For example, status 'M' with one note still counted as approved is
        // left as it is, while the same shipment with both counts at 0 is cancelled.
        if (inteiro(*q, "UTILIZA_SISTEMA_MONITORAMENTO") != 1 || inteiro(*q, "POSSUI_NOTA_PENDENTES") > 0
            || (status != u"A" && status != u"M") || inteiro(*q, "POSSUI_NOTA_APROVADAS") > 0)
            continue;
        const QString romaneio = inteiroTexto(numero(*q, "SEQUENCIAL_ROMANEIO"));
        try {
            exibirLog(QString(), clBlack);
            exibirLog(u("Iniciando o cancelamento da Integração da Viagem..."), clBlack);
            const QString nome = QString::fromLatin1(trip_monitoring::api::kCancelarViagemMonitoramento);
            const auto* cancelar = GlobalRegistry::callable<trip_monitoring::api::TCancelarViagemMonitoramento>(nome);
            // Raised within the try, so the handler below logs it and the next shipment follows.
            if (!cancelar) erro(GlobalRegistry::unavailableText(nome));
            QString mensagem, xmlRetorno;
            // As in the sending, a code the service does not set stays at -1 and counts as a
            // failure.
            int codigo = -1;
            (*cancelar)(inteiro(*q, "PROTOCOLO_ENVIO_MONI"), romaneio, QString(), mensagem, true, codigo, xmlRetorno,
                        codigoEmpresaPrincipal());
            if (codigo <= 0) {
                exibirLog(u("Erro: ") + mensagem, clRed);
            } else {
                exibirLog(u("Integração Viagem Cancelada! ") + mensagem, clGreen);
                exibirLog(mensagem, clGreen);
            }
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception& e) {
            exibirLog(u("Falha ao enviar o XML da Viagem Monitoramento do Romaneio: ") + romaneio + u(". Erro: ") + textoDe(e), clRed);
        }
    }
}

// Works on the shipments of the stored selection, which is not refilled here.
void TF_eDocBase::BtnMonitoramentoClick()
{
    // The method can also be reached by a direct call, so the button's state is tested again and a
    // disabled button means nothing happens.
    if (!BtnMonitoramento->isEnabled()) return;
    if (messageDlg(u("Confirma o envio do XML Viagem para Monitoramento?"), MsgType::Confirmation, Btn::YesNo) == Result::Yes)
        enviarXMLViagemMonitoramento();
}

// ---- traceability ----

void TF_eDocBase::enviarRomaneiosSafeTrace()
{
    // Only notes in state 'I' of customers with ATIVO_SAFE_TRACE 1 count. DISTINCT matters because
    // the export is made per shipment: five such notes in one shipment lead to one call.
    auto q = consultaAvulsa({QStringLiteral("SELECT DISTINCT NS.SEQUENCIAL_ROMANEIO"),
                             QStringLiteral("  FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_FIN.CLIENTE C"),
                             QStringLiteral(" WHERE NS.ID_NOTA_FISCAL IN ") + chave(1),
                             QStringLiteral("   AND NS.SITUACAO = 'I'"),
                             QStringLiteral("   AND C.CODIGO_CLIENTE = NS.CODIGO_CLIENTE AND NVL(C.ATIVO_SAFE_TRACE, 0) = 1"),
                             QStringLiteral(" ORDER BY NS.SEQUENCIAL_ROMANEIO")});
    q->open();
    // Tested before the service is looked up, so an installation without the export gets the red
    // line only when there is something to send.
    if (q->isEmpty()) return;
    const auto* integrar = servico<integrations::api::TIntegrarSafeTrace>(*this, integrations::api::kIntegrarSafeTrace);
    if (!integrar) return;
    for (q->first(); !q->eof(); q->next()) {
        const QString romaneio = inteiroTexto(numero(*q, "SEQUENCIAL_ROMANEIO"));
        try {
            exibirLog(QStringLiteral(" "), clBlack);
            exibirLog(u("Iniciando o envio do XML da Safe Trace... Romaneio: ") + romaneio, clBlack);
            // Receives the service's text but is not examined: the green line below means that the
            // call returned without an exception.
            QString texto;
            (*integrar)(texto, true, numero(*q, "SEQUENCIAL_ROMANEIO"), codigoEmpresaPrincipal());
            exibirLog(u("Envio do XML Concluído!"), clGreen);
        } catch (const plat::SilentAbort&) {
            // Any other exception is swallowed and the loop goes on, so a caller cannot tell from
            // this method whether an export failed.
            throw;
        } catch (const std::exception&) {
            // The export stored the shipment's state and queued its own failure notification.
        }
    }
}

// ---- commitment term ----

void TF_eDocBase::imprimirTermoCompromisso(const plat::Variant& documento, bool visualizar)
{
    // Clears the stored list under key 1 before selecionarRomaneio runs, so notes of an earlier
    // selection do not slip into the term. Steps that read key 1 afterwards, such as the
    // supplier-payment ones, no longer find the list they had before.
    U_KALVO::LimpaClausulaIn(1);
    selecionarRomaneio();
    plat::db::Query q;
    // Notes without a shipment are left out, and each shipment appears once however many of its
    // notes are marked.
    q.sql.assign({QStringLiteral("SELECT DISTINCT NS.SEQUENCIAL_ROMANEIO FROM KALVO_MAT.NOTA_SAIDA NS"),
                  QStringLiteral(" WHERE NS.ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1)"),
                  QStringLiteral("   AND NS.SEQUENCIAL_ROMANEIO IS NOT NULL"),
                  QStringLiteral(" ORDER BY NS.SEQUENCIAL_ROMANEIO")});
    q.open();
    QStringList romaneios;
    // The numbers are gathered in one list and passed as a single parameter with a line break
    // between them, so shipments 12 and 15 are printed by one call and not by two.
    for (q.first(); !q.eof(); q.next()) romaneios << inteiroTexto(numero(q, "SEQUENCIAL_ROMANEIO"));
    // With no shipment the method ends without a message, and the printing service is not looked
    // up.
    if (romaneios.isEmpty()) return;
    const QString nome = QString::fromLatin1(fiscal_dialogs::api::kImprimeDocumentoSemTela);
    namespace reg = fiscal_dialogs::api::DialogRegistry;
    // This service lives in the dialogs' own registry, not in the global one, and its absence is
    // told in a warning box instead of the log.
    const auto* imprime = reg::callable<fiscal_dialogs::api::TImprimeDocumentoSemTela>(nome);
    if (!imprime) {
        messageDlg(reg::unavailableText(nome), MsgType::Warning);
        return;
    }
    (*imprime)(documento.toInt(), {{QStringLiteral("SEQUENCIAL_ROMANEIO"), romaneios.join(QStringLiteral("\r\n"))}}, visualizar);
}

// ---- undo of the invoicing ----

void TF_eDocBase::enviarReclassificacaoWebhook(const QString& idReclassificacao, const QString& operacao)
{
    // Both conditions must hold, otherwise the method returns quietly. The shipment is checked
    // first, so the setting is consulted only for a shipment that has a reclassification. The same
    // text serves as the shipment number here and as the identifier posted below.
    if (!romaneioPossuiReclassificacao(Rotinas::TextoParaValor(idReclassificacao, 0))
        || !U_KALVO::RecursoAPIHabilitado(QStringLiteral("CorvantaWebhooks"), QStringLiteral("Reclassificacao")))
        return;
    try {
        using integrations::api::ITReclassificacao;
        // Two things can be absent: the factory itself, or the object it should produce. Both end
        // in the same unavailable text, and both are raised inside the try, so they receive the
        // prefix added by the handler.
        const auto* fabrica = GlobalRegistry::callable<ITReclassificacao::Fabrica>(QString::fromLatin1(ITReclassificacao::kNome));
        if (!fabrica) erro(GlobalRegistry::unavailableText(QString::fromLatin1(ITReclassificacao::kNome)));
        // The object is owned here and destroyed when the block ends, also when the post raises.
        std::unique_ptr<ITReclassificacao> webhook = (*fabrica)(this);
        if (!webhook) erro(GlobalRegistry::unavailableText(QString::fromLatin1(ITReclassificacao::kNome)));
        QString json = QStringLiteral("N");
        const QString r = webhook->Post_Reclassificacao(idReclassificacao, operacao, QStringLiteral("FAT"), json);
        // Any answer other than exactly "OK" is treated as an error message and raised, to be
        // wrapped by the handler below.
        if (r != u"OK") erro(r);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // Raises again instead of logging, so the undo that called this learns that the withdrawal
        // was not accepted.
        erro(u("Erro ao comunicar com o WebHooks ") + "\r" + plat::ui::errorText(e));
    }
}

// Tells whether the shipment has at least one order item with a lot row that is linked to a
// product entry. An item whose SEQ_CONTA_CORRENTE_ENTRADA is null finds no partner in the join and
// does not count; nor does a material without an item type.
bool TF_eDocBase::romaneioPossuiReclassificacao(double romaneio)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT COUNT(*)"),
                  QStringLiteral("  FROM KALVO_VEN.PEDIDO P, KALVO_VEN.ITEM_PEDIDO IP, KALVO_VEN.CONTA_CORRENTE_PRODUTO CCP,"),
                  QStringLiteral("       KALVO_VEN.PRODUTO PC, KALVO_MAT.MATERIAL M, KALVO_VEN.ITEM_PEDIDO_LOTE IPL"),
                  QStringLiteral(" WHERE P.SEQUENCIAL_ROMANEIO = :romaneio"),
                  QStringLiteral("   AND IP.SEQUENCIAL_PEDIDO = P.SEQUENCIAL_PEDIDO"),
                  QStringLiteral("   AND CCP.SEQUENCIAL_CONTA_CORRENTE = IP.SEQ_CONTA_CORRENTE_ENTRADA"),
                  QStringLiteral("   AND PC.SEQUENCIAL_PRODUTO = CCP.SEQUENCIAL_PRODUTO"),
                  QStringLiteral("   AND M.CODIGO_MATERIAL = PC.CODIGO_MATERIAL"),
                  QStringLiteral("   AND M.ID_TIPO_ITEM_EFD IN (SELECT T.ID_TIPO_ITEM_EFD FROM KALVO_FIS.TIPO_ITEM_EFD T)"),
                  QStringLiteral("   AND IPL.SEQUENCIAL_ITEM_PEDIDO = IP.SEQUENCIAL_ITEM_PEDIDO"),
                  QStringLiteral("   AND IPL.SEQUENCIAL_PRODUTO IN (SELECT PL.SEQUENCIAL_PRODUTO FROM KALVO_VEN.PRODUTO PL)")});
    q.param(QStringLiteral("romaneio")).setAsFloat(romaneio);
    q.open();
    // A plain COUNT gives one row even when nothing matches, so the field can be read without an
    // emptiness test; no match reads as 0 and returns false.
    return q.field(0).asInteger() > 0;
}

// Takes the outbound note's sequence number, not the id of the fiscal document. A note without
// control rows deletes nothing and is no error. The method does not commit, so the caller's
// transaction decides.
void TF_eDocBase::excluirControleICMSSTRetido(double notaSaida)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("DELETE FROM KALVO_VEN.CONTROLE_ICMSST_RETIDO WHERE SEQUENCIAL_NOTA_SAIDA = :nota_saida")});
    q.param(QStringLiteral("nota_saida")).setAsFloat(notaSaida);
    q.execSql();
}

// ---- the carrier's e-mail ----

void TF_eDocBase::EnviarEmailTransportadora(plat::db::DataSet& notas)
{
    // Key 15 keeps this list apart from the selection under key 1. It is cleared first, because
    // the notes of an earlier call would otherwise bring in their shipments again.
    U_KALVO::LimpaClausulaIn(15);
    for (notas.first(); !notas.eof(); notas.next())
        if (campo(notas, "SITUACAO") == u"A") U_KALVO::InsereClausulaIn(15, plat::Variant(numero(notas, "ID_NOTA_FISCAL")));
    // A notification's key and company are the selection's current row: its last row, or the
    // last invoice whose attachments were added.
    notas.last();
    // The list is used only to find shipments. All notes of those shipments whose carrier wants
    // the e-mail are then read, so a note outside the selection is listed too if it travels in the
    // same shipment. The ordering is required: the grouping below compares neighbouring rows.
    auto q = consultaAvulsa({
        QStringLiteral("SELECT NS.SEQUENCIAL_ROMANEIO, TR.SEQUENCIAL_TRANSPORTADORA, TR.ID_AUTO_TEXTO, NS.SEQUENCIAL_PEDIDO, NS.NOTA_SAIDA,"),
        QStringLiteral("       NF.DATA_EMISSAO, NF.CHAVE_ACESSO, NF.PESO_BRUTO, NF.VALOR_TOTAL, R.PLACA_VEICULO, TR.RAZAO_SOCIAL"),
        QStringLiteral("  FROM KALVO_MAT.NOTA_SAIDA NS, KALVO_NFE.NOTA_FISCAL NF, KALVO_VEN.ROMANEIO R, KALVO_VEN.TRANSPORTADORA TR"),
        QStringLiteral(" WHERE NS.SEQUENCIAL_ROMANEIO IN (SELECT N2.SEQUENCIAL_ROMANEIO FROM KALVO_MAT.NOTA_SAIDA N2"),
        QStringLiteral("                                   WHERE N2.ID_NOTA_FISCAL IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 15))"),
        QStringLiteral("   AND NF.ID_NOTA_FISCAL = NS.ID_NOTA_FISCAL"),
        QStringLiteral("   AND R.SEQUENCIAL_ROMANEIO = NS.SEQUENCIAL_ROMANEIO"),
        QStringLiteral("   AND TR.SEQUENCIAL_TRANSPORTADORA = NS.SEQUENCIAL_TRANSPORTADORA AND TR.ENVIAR_EMAIL_TRANSPORTADORA = 1"),
        QStringLiteral(" ORDER BY NS.SEQUENCIAL_ROMANEIO DESC, NS.NOTA_SAIDA")});
    q->open();
    // Without a carrier that wants the e-mail, the method ends before its first log line.
    if (q->isEmpty()) return;
    exibirLog(u("Enviando e-mail para Transportadora ..."), clBlack);

    // This query and the next are prepared once and reopened for each group with other parameters.
    auto texto = consultaAvulsa({QStringLiteral("SELECT ASSUNTO, MENSAGEM, ID_PROCESSO_NOTIFICACAO FROM KALVO.AUTO_TEXTO WHERE ID_AUTO_TEXTO = :ID_AUTO_TEXTO")});
    // The outer join on PARAMETROS keeps the addresses when the company has no parameter row; the
    // sender is then empty. Each address gives one row, and each row carries the company name used
    // in the text.
    auto emails = consultaAvulsa({
        QStringLiteral("SELECT EE.EMAIL DESTINO, PV.MAIL_FATURAMENTO_SAIDA REMETENTE, EM.RAZAO_SOCIAL"),
        QStringLiteral("  FROM KALVO_VEN.TRANSPORTADORA TR, KALVO_VEN.ENTIDADE_EMAIL EE, KALVO_FIS.EMPRESA EM, KALVO_VEN.PARAMETROS PV"),
        QStringLiteral(" WHERE TR.SEQUENCIAL_TRANSPORTADORA = :sequencial_transportadora"),
        QStringLiteral("   AND EE.ID_ENTIDADE = TR.ID_ENTIDADE"),
        QStringLiteral("   AND EM.CODIGO_EMPRESA = :codigo_empresa"),
        QStringLiteral("   AND PV.CODIGO_EMPRESA (+) = EM.CODIGO_EMPRESA"),
        QStringLiteral(" ORDER BY EE.ID_ENTIDADE_EMAIL")});

    // The loops are driven by this count and by linha, which has to advance together with next().
    const int n = q->recordCount();
    q->first();
    int linha = 0;
    // Each pass consumes at least one row, since the inner loop's first test compares a row with
    // itself. A shipment with 23 notes followed by one with 2 gives groups of 10, 10, 3 and 2,
    // each with its own message.
    while (linha < n) {
        // One group: the rows of one shipment, at most 10.
        const double romaneio = numero(*q, "SEQUENCIAL_ROMANEIO");
        const QString transportadora = inteiroTexto(numero(*q, "SEQUENCIAL_TRANSPORTADORA"));
        // Closed before the parameter changes, so that the open reads the text of this group's
        // carrier and not that of the previous one.
        texto->close();
        texto->param(QStringLiteral("ID_AUTO_TEXTO")).setAsFloat(numero(*q, "ID_AUTO_TEXTO"));
        texto->open();
        emails->close();
        emails->param(QStringLiteral("sequencial_transportadora")).setAsFloat(numero(*q, "SEQUENCIAL_TRANSPORTADORA"));
        emails->param(QStringLiteral("codigo_empresa")).setAsInteger(inteiro(notas, "CODIGO_EMPRESA"));
        emails->open();
        // A missing text leaves the subject and the body empty. The rows of the group are still
        // consumed below, and only then is the missing text reported.
        QString assunto = texto->isEmpty() ? QString() : campo(*texto, "ASSUNTO");
        QString mensagem = texto->isEmpty() ? QString() : campo(*texto, "MENSAGEM");
        const QString empresaNome = emails->isEmpty() ? QString() : campo(*emails, "RAZAO_SOCIAL");
        // These markers have to be filled now, while the query stands on the group's first row;
        // the loop below moves it on, possibly into another shipment.
        for (QString* t : {&assunto, &mensagem}) {
            substituir(*t, "<placa_veiculo>", campo(*q, "PLACA_VEICULO"));
            substituir(*t, "<sequencial_romaneio>", inteiroTexto(romaneio));
            substituir(*t, "<razao_social_empresa>", empresaNome);
            substituir(*t, "<razao_social_transportadora>", campo(*q, "RAZAO_SOCIAL"));
        }
        QString lista;
        QStringList chaves;
        int noGrupo = 0;
        const QString fim = QStringLiteral("\r\n");
        // The count is tested first, so no value is read once the last row has been consumed.
        while (linha < n && numero(*q, "SEQUENCIAL_ROMANEIO") == romaneio && noGrupo < 10) {
            lista += u("     Pedido: ") + inteiroTexto(numero(*q, "SEQUENCIAL_PEDIDO")) + fim;
            lista += u("     Nota: ") + inteiroTexto(numero(*q, "NOTA_SAIDA")) + fim;
            lista += u("     Data: ") + q->field(QStringLiteral("DATA_EMISSAO")).asDateTime().toQDate().toString(QStringLiteral("dd/MM/yyyy")) + fim;
            lista += u("     Chave de Acesso: ") + campo(*q, "CHAVE_ACESSO") + fim;
            lista += u("     Peso Bruto: ") + plat::floatToStr(numero(*q, "PESO_BRUTO")) + u(" Kg ") + fim;
            lista += u("     Valor Total: R$ ") + plat::formatFloat(QStringLiteral("#,##0.00"), numero(*q, "VALOR_TOTAL")) + fim;
            lista += fim;
            // Gathered for the attachment step, so that each message carries the documents it
            // lists.
            chaves << campo(*q, "CHAVE_ACESSO");
            ++noGrupo;
            ++linha;
            q->next();
        }
        // Written only if the group is full and the next row belongs to the same shipment. With
        // exactly 10 notes nothing is added; with 11 the first message ends with it and the second
        // lists the last note.
        if (noGrupo == 10 && linha < n && numero(*q, "SEQUENCIAL_ROMANEIO") == romaneio) lista += u("CONTINUE...");
        // The list exists only now, and only the body receives it; the subject does not know this
        // marker.
        substituir(mensagem, "<lista_dados_notas>", lista);

        // A missing text or address skips this group alone. It is logged and the outer loop goes
        // on, because the group's rows have already been consumed.
        if (texto->isEmpty()) {
            exibirLog(u("Texto de E-mail da Transportadora (") + transportadora + u(") não configurado!"), clBlack);
        } else if (emails->isEmpty()) {
            exibirLog(u("Nenhum e-mail da Transportadora (") + transportadora + u(") configurado!"), clBlack);
        } else {
            // Set once a notification is stored, so the closing line of the group appears if at
            // least one address worked.
            bool algum = false;
            for (emails->first(); !emails->eof(); emails->next()) {
                // The notification and its attachments are one transaction: an address whose
                // attachment fails queues nothing.
                plat::db::Database* db = notas.database();
                // The transaction is handled here only if it was started here. When the caller
                // already has one open, nothing is committed or rolled back in this loop and the
                // outcome is left to the caller.
                const bool propria = db && !db->inTransaction();
                try {
                    if (propria) db->startTransaction();
                    // The id is drawn before the insert because the attachment rows need it too.
                    const double id = U_KALVO::ProximoSequencial(QStringLiteral("KALVO.SQ_NOTIFICACAO"));
                    plat::db::Query ins(db);
                    // Nothing is sent at this point: the row is stored with ENVIADO 0, and the
                    // message counts as waiting.
                    ins.sql.assign({
                        QStringLiteral("INSERT INTO KALVO.NOTIFICACAO (ID_NOTIFICACAO, ID_PROCESSO_NOTIFICACAO, DATA_CRIACAO, USUARIO_CRIACAO,"),
                        QStringLiteral("       TIPO, REMETENTE, DESTINATARIO, ASSUNTO, MENSAGEM, ENVIADO, TABELA, CHAVE, CODIGO_EMPRESA)"),
                        QStringLiteral("VALUES (:id_notificacao, :id_processo_notificacao, TRUNC(SYSDATE), TRIM(USER), :tipo, :remetente,"),
                        QStringLiteral("       :destinatario, :assunto, :mensagem, 0, :tabela, :chave, :codigo_empresa)")});
                    ins.param(QStringLiteral("id_notificacao")).setAsFloat(id);
                    // Copied as a variant, without a detour through a number.
                    ins.param(QStringLiteral("id_processo_notificacao")).setValue(texto->field(QStringLiteral("ID_PROCESSO_NOTIFICACAO")).value());
                    ins.param(QStringLiteral("tipo")).setAsString(QStringLiteral("E"));
                    ins.param(QStringLiteral("remetente")).setAsString(campo(*emails, "REMETENTE"));
                    ins.param(QStringLiteral("destinatario")).setAsString(campo(*emails, "DESTINO"));
                    ins.param(QStringLiteral("assunto")).setAsString(assunto);
                    ins.param(QStringLiteral("mensagem")).setAsString(mensagem);
                    ins.param(QStringLiteral("tabela")).setAsString(QStringLiteral("KALVO_NFE.NOTA_FISCAL"));
                    ins.param(QStringLiteral("chave")).setAsString(inteiroTexto(numero(notas, "ID_NOTA_FISCAL")));
                    ins.param(QStringLiteral("codigo_empresa")).setAsInteger(inteiro(notas, "CODIGO_EMPRESA"));
                    ins.execSql();
                    // Runs after the insert, which supplies the notification the attachments refer
                    // to, and before the commit, so that both are stored together.
                    anexarNotasTransportadora(id, chaves, notas);
                    if (propria && db->inTransaction()) db->commit();
                    // Set after the commit, so an address that was rolled back does not count as
                    // sent.
                    algum = true;
                } catch (const plat::SilentAbort&) {
                    if (propria && db->inTransaction()) db->rollback();
                    throw;
                } catch (const std::exception&) {
                    // Only this address is lost: after the rollback the loop goes on with the next
                    // one.
                    if (propria && db->inTransaction()) db->rollback();
                    exibirLog(u("Erro ao enviar email. Verifique os dados do Remetente e/ou Destinatário"), clBlack);
                }
            }
            if (algum)
                exibirLog(u("E-mail do Romaneio (") + inteiroTexto(romaneio) + u(") enviado para Transportadora (") + transportadora
                              + u(")."),
                          clBlack);
        }
    }
    // Marks the end of the run, not its success: it is also written when groups were skipped or
    // addresses failed.
    exibirLog(u("Envio de email para Transportadora finalizado."), clBlack);
}

} // namespace C_eDoc
