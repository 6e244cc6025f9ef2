// The CT-e cancellation through the CT-e component: the run over the selection with the
// component's cancellation dialog, the checks of each CT-e, the database cancellation and the
// event in one transaction, the reply's check and record, the cancelled state recorded from the
// reply (no consult).
#include "fiscal_components/U_eDoc_Nativo.h"
#include "fiscal_components/U_eDoc_Nativo_Campos.h"

#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/U_eDoc.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Retornos.h"
#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc_Nativo {

using namespace plat::ui;
using plat::u;
using plat::edoc::ModoOperacao;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
using U_eDoc::TF_eDoc;
namespace ctd = U_ControleTipoDocumento;
using namespace campos;

namespace {

// Both the record of the reply and the commit hang on this test. It is an exact text match, so an
// empty code or any code but these two counts as refused.
bool aceito(const QString& codigo) { return codigo == u"101" || codigo == u"135"; }

} // namespace

// ---- the dialog ----

std::unique_ptr<fiscal_dialogs::api::ITF_eDocNFeCancelamento> TF_eDoc_Nativo::mostrarDialogoCancelamento()
{
    namespace reg = fiscal_dialogs::api::DialogRegistry;
    using fiscal_dialogs::api::ITF_eDocNFeCancelamento;
    // Two things can be missing here: the registration itself, or the function inside it. Either
    // one ends in a warning and a null return, which the run takes as "do nothing".
    const auto* fabrica = reg::get<ITF_eDocNFeCancelamento::Fabrica>(QString::fromLatin1(ITF_eDocNFeCancelamento::kNome));
    if (!fabrica || !*fabrica) {
        messageDlg(reg::unavailableText(QString::fromLatin1(ITF_eDocNFeCancelamento::kNome)), MsgType::Warning);
        return nullptr;
    }
    // Closed first so that the reopening reads the parameters with the main company's code, before
    // the dialog is given the query.
    Q_ParametrosVendas->close();
    Q_ParametrosVendas->param(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresaPrincipal());
    Q_ParametrosVendas->open();
    // The callback hands the dialog's data to InformacoesDoCancelamento. The run later takes its
    // answer from C_eDoc::respostaCancelamento and uses the returned dialog just to tell whether
    // one could be shown.
    std::unique_ptr<ITF_eDocNFeCancelamento> dialogo =
        (*fabrica)(*this, *Q_NFeSelecionada, *Q_ParametrosVendas, abaRomaneioVisivel(),
                   [this](ITF_eDocNFeCancelamento& d) { InformacoesDoCancelamento(d); });
    // These settings have to come before ShowModal, which holds the code here until the dialog
    // closes.
    dialogo->limparJustificativa();
    dialogo->validaReimpressao(QStringLiteral("0"));
    dialogo->setImprime(imprimeCancelamento_);
    dialogo->ShowModal();
    return dialogo;
}

// ---- the run ----

void TF_eDoc_Nativo::gerenciaCancelamentoCTe(plat::db::DataSet& selecao)
{
    // One dialog serves the whole selection, so its answer and justification hold for each CT-e of
    // the loop below.
    const auto dialogo = mostrarDialogoCancelamento();
    if (!dialogo || !C_eDoc::respostaCancelamento.cancelamento_nota) return;
    // Asked once, after the user has confirmed and before the first CT-e is handled.
    consultarStatusCTeComponente();
    for (selecao.first(); !selecao.eof(); selecao.next()) cancelarCTe(numero(selecao, "ID_CTE"));
    restaurarSelecaoCTe(selecao);
}

// ---- one CT-e ----

void TF_eDoc_Nativo::cancelarCTe(double id_cte)
{
    // The parameter changes with each CT-e, so the query is closed, bound again and reopened.
    plat::db::Query& q = *Q_cancelamentoCTe_;
    q.close();
    q.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
    q.open();
    // A CT-e without a row goes to the check with an empty situation. A refusal leaves before
    // anything is written or sent.
    if (!podeCancelarCTe(q.isEmpty() ? QString() : campo(q, "SITUACAO"), id_cte)) return;
    // Copied into locals, so that the steps below do not depend on the query staying open on this
    // row.
    const QString chave = campo(q, "CHAVE_ACESSO");
    const QString protocolo = campo(q, "PROTOCOLO");
    const QString fuso = campo(q, "FUSO");
    const QString dataCancelamento = campo(q, "DATA_CANCELAMENTO_TEXTO");
    // This runs ahead of the transaction started below, so the rollback in desfazer does not cover
    // it.
    setarSituacaoCTeProcessamento(id_cte);
    if (!C_eDoc::respostaCancelamento.cancelamento_nota) return;
    exibirLog(u("Configurando Cancelamento..."), clBlack);
    plat::db::Database* db = q.database();
    // A transaction is started here just when none is open. If the caller already has one, propria
    // is false and both desfazer and confirmar do nothing, leaving its end to the caller.
    const bool propria = db && !db->inTransaction();
    if (propria) db->startTransaction();
    const auto desfazer = [&] {
        if (propria && db->inTransaction()) db->rollback();
    };
    const auto confirmar = [&] {
        if (propria && db->inTransaction()) db->commit();
    };
    try {
        // The database cancellation comes before the event, so a failure here is rolled back and
        // thrown on with nothing sent.
        gravarCancelamentoCTe(int(id_cte), dataCancelamento);
    } catch (...) {
        desfazer();
        throw;
    }
    // The qualified name calls the TF_eDoc version, not this class's own method of the same name.
    // A CT-e with a non-zero result ends here: its database cancellation is committed and no event
    // goes out.
    if (TF_eDoc::documentoEmitidoForaSistema(id_cte) != 0) {
        confirmar();
        return;
    }
    // Declared outside the try because the error handler logs its message and the last step
    // records its date and XML.
    TRetornoManager r;
    try {
        exibirLog(u("Carregando dados Cancelamento..."), clBlack);
        exibirLog(u("Recebendo Retorno..."), clBlack);
        const QString justificativa = C_eDoc::respostaCancelamento.justificativa;
        const QString dataEvento = ctd::formatarDataHoraXml(fuso, U_KALVO::DataHoraServidor());
        // The event goes out while the transaction is still open, so the reply decides between
        // commit and rollback. A rollback takes back the database work, not the request sent.
        r = ctd::lerRetornoEvento(spdCTe().cancelarCTEvento(chave, protocolo, QStringLiteral("1"), dataEvento, justificativa));
        // The CT-e's reply (retEventoCTe) carries its status in situacao and its text in
        // descricaoSituacao: those stand for the code and the message when the reply has none.
        const QString codigo = r.codigoRetorno.isEmpty() ? r.situacao : r.codigoRetorno;
        if (r.descricaoRetorno.isEmpty()) r.descricaoRetorno = r.descricaoSituacao;
        // Situation 219 skips the record of the reply. With no return code, codigo is then "219",
        // aceito refuses it, and the branch below rolls back, logs descricaoSituacao and returns
        // without an exception, so the run goes on to the next CT-e.
        if (r.situacao != u"219")
            validaRetornoCancelamentoCTe(r.protocoloCancelamento, codigo, r.dataCancelamento, id_cte, justificativa,
                                         r.descricaoRetorno);
        if (!aceito(codigo)) {
            desfazer();
            exibirLog(QString(), clRed);
            exibirLog(r.situacao == u"219" ? r.descricaoSituacao : r.descricaoRetorno, clRed);
            return;
        }
        // Commits before the cancelled state is recorded, because that later block carries its own
        // commit.
        confirmar();
    } catch (const plat::SilentAbort&) {
        // Handled ahead of the general case, so a silent abort is rolled back and passed on
        // without the message box.
        desfazer();
        throw;
    } catch (const std::exception& e) {
        messageBox(u("Ocorreu um erro durante o cancelamento da CTe.") + "\r"
                       + u("Verifique a mensagem destacada em vermelho no campo \"Progresso\" !"),
                   caption(), Btn::Ok, MsgType::Error);
        desfazer();
        // The text is empty when the failure came before the reply was read; the exception's own
        // text goes to erro.
        exibirLog(r.descricaoRetorno, clRed);
        erro(textoDe(e));
    }
    // Type "N" leaves out the call to the package's cancelar_cte. The date and the XML are those
    // of the reply just accepted.
    setarSituacaoCTeCancelado(chave, QStringLiteral("N"), r.dataCancelamento, r.XML, id_cte);
}

// Records the protocol, justification, user and date of an accepted reply. The block has no commit
// of its own: in cancelarCTe, confirmar comes after it. The result is the code passed in.
QString TF_eDoc_Nativo::validaRetornoCancelamentoCTe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                                     const QString& pDataCancelamento, double id_cte,
                                                     const QString& p_justificativa_cancelamento,
                                                     const QString& p_mensagem_cancelamento)
{
    // A refused code goes to erro with the reply's message, ahead of the update that would mark
    // the CT-e as cancelled.
    if (!aceito(p_codigo_retorno_sefaz)) erro(p_mensagem_cancelamento);
    plat::db::Query q;
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  update KALVO_fis.cte set numero_protocolo_cancelamento = :protocolo,"),
                  QStringLiteral("         justificativa_cancelamento = :justificativa, usuario_cancelamento = trim(user),"),
                  QStringLiteral("         data_cancelamento = to_date(:data_cancelamento, 'dd/MM/YYYY HH24:MI:ss'), situacao = 'C'"),
                  QStringLiteral("   where id_cte = :id_cte;"),
                  QStringLiteral("end;")});
    q.param(QStringLiteral("protocolo")).setAsString(p_numero_protocolo);
    q.param(QStringLiteral("justificativa")).setAsString(p_justificativa_cancelamento);
    // Bound as text, so it must have the form the statement's to_date expects: day/month/year,
    // then a 24-hour time.
    q.param(QStringLiteral("data_cancelamento")).setAsString(pDataCancelamento);
    q.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
    q.execSql();
    exibirLog(QString(), clGreen);
    exibirLog(p_mensagem_cancelamento, clGreen);
    return p_codigo_retorno_sefaz;
}

// Builds one PL/SQL block from the arguments and runs it. The update is done in replication mode
// and committed inside the block, so a later rollback by the caller does not undo it.
void TF_eDoc_Nativo::setarSituacaoCTeCancelado(const QString& chave_acesso, const QString& tipo, const QString& pDataCancelamento,
                                               const QStringList& pXmlCancelamento, double id_cte)
{
    (void)chave_acesso;   // nothing is consulted: the reply in hand is recorded
    const QString xml = pXmlCancelamento.join(QStringLiteral("\n"));
    // An empty XML keeps the stored one.
    QStringList sql{QStringLiteral("begin"),
                    QStringLiteral("  KALVO.pkg_rpl.enable_replication_mode;"),
                    QStringLiteral("  begin"),
                    xml.trimmed().isEmpty()
                        ? QStringLiteral("    update KALVO_fis.cte set situacao = 'C',")
                        : QStringLiteral("    update KALVO_fis.cte set situacao = 'C', xml_cancelamento = :xml,"),
                    QStringLiteral("           data_cancelamento = to_date(:data_cancelamento, 'dd/MM/YYYY HH24:MI:ss')"),
                    QStringLiteral("     where id_cte = :id_cte;"),
                    QStringLiteral("    commit;")};
    // Type "R" adds the package's own cancellation and a second commit after the update; other
    // types stop at the update.
    if (tipo == u"R") sql << QStringLiteral("    KALVO_fis.pkg_cte.cancelar_cte(:id_cte, sysdate, 'C');") << QStringLiteral("    commit;");
    // Replication mode is switched off on both ways out: in the handler before the error is raised
    // again, and after the inner block when all went well. Without the first, a failed update
    // would leave it on.
    sql << QStringLiteral("  exception when others then") << QStringLiteral("    KALVO.pkg_rpl.disable_replication_mode;")
        << QStringLiteral("    raise;") << QStringLiteral("  end;") << QStringLiteral("  KALVO.pkg_rpl.disable_replication_mode;")
        << QStringLiteral("end;");
    plat::db::Query q;
    q.sql.assign(sql);
    // The same test chose the statement above, where :xml is present just for a non-blank XML. The
    // two tests must stay alike, or the bound parameters would not match the text.
    if (!xml.trimmed().isEmpty()) q.param(QStringLiteral("xml")).setAsMemo(xml);
    q.param(QStringLiteral("data_cancelamento")).setAsString(pDataCancelamento);
    q.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
    try {
        q.execSql();
    } catch (const std::exception& e) {
        erro(u("Problemas ao setar a CTe Cancelado") + "\r" + textoDe(e));
    }
}

} // namespace U_eDoc_Nativo
