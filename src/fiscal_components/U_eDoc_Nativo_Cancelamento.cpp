// The NF-e and coupon cancellation through the components (the database cancellation, the event,
// the consult that confirms it and the recorded cancelled state) and the e-mail of an authorized
// NF-e with its DANFE PDF and XML through the company's SMTP settings.
#include "fiscal_components/U_eDoc_Nativo.h"
#include "fiscal_components/U_eDoc_Nativo_Campos.h"

#include <QDir>
#include <QFile>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Retornos.h"
#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc_Nativo {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
namespace ctd = U_ControleTipoDocumento;

namespace {

using U_eDoc_Nativo::campos::erro;
using U_eDoc_Nativo::campos::textoDe;
using U_eDoc_Nativo::campos::campo;
using U_eDoc_Nativo::campos::numero;
using U_eDoc_Nativo::campos::inteiro;

} // namespace

// Runs before the cancel dialog and decides whether the whole selection may go on. Each refusal
// shows its own message and returns false, and the first one that applies wins: notes that are not
// authorized, then nothing counted, then a linked tax payment guide.
bool TF_eDoc_Nativo::verificaSelecaoCancelamento(plat::db::DataSet& selecao)
{
    QStringList naoAutorizadas;
    int contadas = 0;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        if (VerificaBO(inteiro(selecao, "ID_NOTA_FISCAL"))) {
            // The number is padded with zeros to eight digits, so note 1234 is shown as
            // [00001234].
            messageDlg(u("Nota fiscal [") + QStringLiteral("%1").arg(inteiro(selecao, "NUMERO_DOCUMENTO"), 8, 10, QLatin1Char('0'))
                           + u("] ") + "\r" + u("contem Ocorrencia de Devolução não podendo ser cancelada!"),
                       MsgType::Information);
            // A note with a return occurrence is neither counted nor tested for its situation. If
            // every selected note is like this, contadas stays 0 and the "select a note" warning
            // follows the individual messages.
            continue;
        }
        // Numbers are collected instead of stopping at the first one, so that a single warning can
        // name all of them, for instance "120,125".
        if (campo(selecao, "SITUACAO") != u"A") naoAutorizadas << campo(selecao, "NUMERO_DOCUMENTO");
        ++contadas;
    }
    auto aviso = [](const QString& t) {
        messageDlg(t, MsgType::Warning);
        return false;
    };
    if (!naoAutorizadas.isEmpty())
        return aviso(u("Não é permitido o cancelamento da(s) nota(s) ") + naoAutorizadas.join(u',')
                     + u(" pois somente é permitido o cancelamento de notas fiscais Autorizadas! "));
    if (contadas == 0) return aviso(u("Atenção! Selecione uma nota para prosseguir! "));
    // The flag is a member that is only read here, so it has to be up to date for the current
    // selection before this method is called. It blocks the selection as a whole, not a single
    // note.
    if (V_ExistGuiaRecolhimento)
        return aviso(u("Atenção! Operação não permitida, Nota(s) de Entrada de Acerto selecionada(s) possui(em) Guia(s) de "
                       "Recolhimento de ICMS vinculada(s). Deverá excluir todas as Guia Recolhimento ICMS Antes de "
                       "prosseguir com o cancelamento."));
    return true;
}

// Asks once and applies the same answer and justification to every note of the selection. The
// answer travels through the shared C_eDoc::respostaCancelamento, which cancelarNFeManager reads
// again, not through parameters.
void TF_eDoc_Nativo::gerenciaCancelamento(plat::db::DataSet& selecao)
{
    // The dialog stays until the run ends: its release answers again, with nothing to cancel.
    const auto dialogo = mostrarDialogoCancelamento();
    if (!dialogo || !C_eDoc::respostaCancelamento.cancelamento_nota) return;
    // With no sales parameter row, or with UTILIZA_NFE at 0, the notes are treated as printed ones
    // and no electronic event is sent.
    const bool utilizaNFe = !Q_ParametrosVendas->isEmpty() && inteiro(*Q_ParametrosVendas, "UTILIZA_NFE") != 0;
    // An exception from one note leaves this loop, so the notes after it are not tried. A
    // cancellation that is merely refused does not raise, and the loop goes on.
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        if (utilizaNFe) cancelarNFeManager(numero(selecao, "ID_NOTA_FISCAL"));
        else cancelarNotaImpressa(numero(selecao, "ID_NOTA_FISCAL"));
    }
    restaurarSelecaoNFe(selecao);
}

void TF_eDoc_Nativo::cancelarNFeBanco(double id_nota_fiscal, const plat::DateTime& data_cancelamento)
{
    // Ids travel through this screen as doubles; the write takes an int, so the value must fit in
    // one.
    gravarCancelamentoNFe(static_cast<int>(id_nota_fiscal), data_cancelamento);
}

void TF_eDoc_Nativo::registrarCancelamentoCupom(const QString& data, const QString& justificativa, const QString& usuario,
                                                double id_cupom)
{
    // Inside the NF-e cancellation's transaction on the shared connection.
    setarSituacaoNFCeCancelada(data, justificativa, usuario, id_cupom, plat::db::Database::find(QStringLiteral("Data_Base")));
}

// Cancels one note in a fixed order: database cancellation in an open transaction, event to the
// tax authority, then a consult whose answer decides between commit and rollback. The event's own
// answer is not enough to record the note as cancelled.
void TF_eDoc_Nativo::cancelarNFeManager(double id_nota_fiscal)
{
    plat::db::Query qc;
    // The outer joins keep the row when the company or its state is not found, and the time zone
    // then falls back to -03:00. The coupon is looked up by access key, and its id is null when no
    // coupon has that key. AGORA comes from the database clock, not from the workstation's.
    qc.sql.assign({QStringLiteral("SELECT NF.CHAVE_ACESSO, NF.ID_NOTA_FISCAL, NF.SITUACAO, NF.JUSTIFICATIVA_CANCELAMENTO,"),
                   QStringLiteral("       NVL(NF.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_NFE, NF.NUMERO_PROTOCOLO,"),
                   QStringLiteral("       NVL(UF.FUSO_HORARIO, '-03:00') FUSO_HORARIO, TO_CHAR(SYSDATE, 'DD/MM/YYYY HH24:MI:SS') AGORA,"),
                   QStringLiteral("       (SELECT MAX(C.ID_CUPOM) FROM KALVO_PDV.CUPOM C WHERE C.CHAVE_ACESSO = NF.CHAVE_ACESSO) ID_CUPOM"),
                   QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_FIS.EMPRESA E, KALVO_MAT.ESTADO UF"),
                   QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal AND E.CODIGO_EMPRESA (+) = NF.CODIGO_EMPRESA"),
                   QStringLiteral("   AND UF.UF (+) = E.UF")});
    qc.param(QStringLiteral("id_nota_fiscal")).setAsFloat(id_nota_fiscal);
    qc.open();
    // The situation is read afresh from the database, because the selection on the screen may be
    // older than the note's current state.
    if (qc.isEmpty() || campo(qc, "SITUACAO") != u"A") {
        messageDlg(u("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Autorizada\"!"),
                   MsgType::Warning);
        return;
    }
    // A manifest still active for this note ends the cancellation here, before any write or event.
    if (mdfeAtivoDocumento(0, static_cast<int>(id_nota_fiscal))) return;
    if (!FIs_NFCe) setarNFeProcessamento(id_nota_fiscal);
    // Checked again for each note, since the shared answer can be reset while the run is going on.
    if (!C_eDoc::respostaCancelamento.cancelamento_nota) return;
    const QString chave = campo(qc, "CHAVE_ACESSO");
    plat::db::Database* db = qc.database();
    TRetornoManager evento;
    try {
        exibirLog(u("Configurando Cancelamento..."), clBlack);
        // A transaction that is already open is joined, not nested. The commit or rollback further
        // down ends it in either case.
        if (db && !db->inTransaction()) db->startTransaction();
        exibirLog(u("Carregando dados Cancelamento..."), clBlack);
        exibirLog(u("Recebendo Retorno..."), clBlack);
        // The parse mask must match the TO_CHAR mask of AGORA in the query above: "05/03/2024
        // 14:07:09" is read as day 5, month 3. Change one and the other has to follow.
        const QString dataEvento =
            ctd::formatarDataHoraXml(QString(), plat::DateTime::fromQt(QDateTime::fromString(campo(qc, "AGORA"), QStringLiteral("dd/MM/yyyy HH:mm:ss"))));
        QString respostaEvento;
        // The coupon route needs both the coupon mode and a created coupon component; otherwise
        // the note goes through the NF-e component. Both routes write to the database first, so a
        // failing write raises before any event is sent.
        if (FIs_NFCe && spdNFCe_) {
            registrarCancelamentoCupom(campo(qc, "AGORA"), C_eDoc::respostaCancelamento.justificativa, U_KALVO::UsuarioAtual(),
                                       numero(qc, "ID_CUPOM"));
            respostaEvento = spdNFCe_->cancelarNF(chave, campo(qc, "NUMERO_PROTOCOLO"), C_eDoc::respostaCancelamento.justificativa,
                                                  dataEvento, 1, campo(qc, "FUSO_HORARIO"), QStringLiteral("1"));
        } else {
            cancelarNFeBanco(id_nota_fiscal, qc.field(QStringLiteral("DATA_CANCELAMENTO_NFE")).asDateTime());
            respostaEvento = spdNFe().cancelarNFeEvento(chave, campo(qc, "NUMERO_PROTOCOLO"),
                                                        C_eDoc::respostaCancelamento.justificativa, dataEvento, 1,
                                                        campo(qc, "FUSO_HORARIO"), QStringLiteral("1"));
        }
        // Kept outside the consult's result because its description is what the user sees when the
        // cancellation is not confirmed.
        evento = ctd::lerRetornoEvento(respostaEvento);
        TRetornoManager consulta;
        // Holds the last answer received. If the consult call itself raises, it is still the
        // event's answer; if only reading the consult fails, it is already the consult's. The
        // fallback below works on whichever it is.
        QString ultima = respostaEvento;
        try {
            ultima = FIs_NFCe && spdNFCe_ ? spdNFCe_->consultarNF(chave) : spdNFe().consultarNF(chave);
            consulta = converterSituacaoManager(ctd::lerRetornoConsulta(ultima), id_nota_fiscal);
        } catch (const plat::SilentAbort&) {
            // An abort must not be taken for a failed consult, so it passes on to the outer
            // handler, which rolls back without a message.
            throw;
        } catch (const std::exception&) {
            // The search covers the whole text and only opens the fallback. The situation itself
            // still comes from the cStat taken out below. Without a match, consulta stays as it
            // was constructed.
            if (ultima.contains(QLatin1String("135"))) {
                const qsizetype ini = ultima.indexOf(QLatin1String("<infEvento>"));
                const qsizetype fim = ultima.indexOf(QLatin1String("</infEvento>"));
                // Cuts out the event's part so that tags of the same name elsewhere are not picked
                // up. With the opening tag at 100 and the closing one at 400, 300 characters are
                // taken; without a closing tag the rest of the text is used, and without this
                // exact opening tag the whole text.
                const QString inf = ini >= 0 ? ultima.mid(ini, fim > ini ? fim - ini : -1) : ultima;
                consulta.protocoloCancelamento = ctd::extrairEntreTags(inf, QStringLiteral("<nProt"), QStringLiteral("</nProt"));
                consulta.situacao = ctd::converterSituacaoSefaz(
                    ctd::extrairEntreTags(inf, QStringLiteral("<cStat"), QStringLiteral("</cStat")).toInt());
                consulta.descricaoSituacao = ctd::extrairEntreTags(inf, QStringLiteral("<xMotivo"), QStringLiteral("</xMotivo"));
                // The text ends up in setarSituacaoNFeCancelada, whose TO_DATE expects
                // day/month/year and a 24-hour time, so the formatted value has to fit that mask.
                consulta.dataCancelamento = ctd::formatarDataRetorno(
                    ctd::extrairEntreTags(inf, QStringLiteral("<dhRegEvento"), QStringLiteral("</dhRegEvento")));
            }
        }
        const QString xmlCancelamento = lerArquivoXml(chave, QStringLiteral("-caneve.xml")).join(QStringLiteral("\n"));
        if (consulta.situacao == u"C") {
            // From this commit on, the rollbacks in the handlers can no longer undo the database
            // cancellation. A failure in the steps below is still reported and raised.
            if (db && db->inTransaction()) db->commit();
            setarSituacaoNFeCancelada(consulta.protocoloCancelamento, consulta.dataCancelamento, xmlCancelamento, id_nota_fiscal);
            // A sale billed at the supplier-payment service is withdrawn there (a failure raises).
            cancelarFaturamentoSupplierPay(id_nota_fiscal);
            exibirLog(QString(), clGreen);
            exibirLog(consulta.descricaoRetorno, clGreen);
        } else {
            // Any situation other than C takes back the database cancellation. Nothing is raised,
            // so the caller carries on with the next note.
            if (db && db->inTransaction()) db->rollback();
            exibirLog(QString(), clRed);
            exibirLog(evento.descricaoRetorno, clRed);
        }
    } catch (const plat::SilentAbort&) {
        if (db && db->inTransaction()) db->rollback();
        throw;
    } catch (const std::exception& e) {
        if (db && db->inTransaction()) db->rollback();
        // With UTILIZA_NFE on, the box points to the progress log; otherwise it carries the error
        // text itself. The active() test comes first because this handler can run whatever state
        // the parameter query is in.
        const bool utilizaNFe = Q_ParametrosVendas->active() && !Q_ParametrosVendas->isEmpty()
                                && inteiro(*Q_ParametrosVendas, "UTILIZA_NFE") != 0;
        messageBox(utilizaNFe ? u("Ocorreu um erro durante o cancelamento da NFe.") + "\r"
                                    + u("Verifique a mensagem destacada em vermelho no campo \"Progresso\" !")
                              : u("Ocorreu um erro durante o cancelamento da NFe.") + "\r" + u("Segue abaixo o erro retornado.")
                                    + "\r" + textoDe(e),
                   caption(), Btn::Ok, MsgType::Error);
        // Raised again after the message so that gerenciaCancelamento stops the run.
        throw;
    }
}

// Records the confirmed cancellation: XML, protocol, date and situation C. The block commits by
// itself, so it belongs after the caller's own commit and not inside a transaction that may still
// be rolled back.
void TF_eDoc_Nativo::setarSituacaoNFeCancelada(const QString& protocolo, const QString& data, const QString& xml,
                                               double id_nota_fiscal)
{
    plat::db::Query q;
    // Replication mode is switched off both after the update and in the exception branch, so a
    // failed update does not leave the session in it. The raise then skips the commit.
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  begin"),
                  QStringLiteral("    kalvo.pkg_rpl.enable_replication_mode;"),
                  QStringLiteral("    update KALVO_NFE.NOTA_FISCAL set XML_CANCELAMENTO = :xml, NUMERO_PROTOCOLO_CANCELAMENTO = :protocolo,"),
                  QStringLiteral("           SITUACAO = 'C', DATA_CANCELAMENTO = TO_DATE(:data_cancelamento, 'dd/MM/YYYY HH24:MI:ss')"),
                  QStringLiteral("     where ID_NOTA_FISCAL = :id_nota;"),
                  QStringLiteral("    kalvo.pkg_rpl.disable_replication_mode;"),
                  QStringLiteral("  exception when others then"),
                  QStringLiteral("    kalvo.pkg_rpl.disable_replication_mode;"),
                  QStringLiteral("    raise;"),
                  QStringLiteral("  end;"),
                  QStringLiteral("  commit;"),
                  QStringLiteral("end;")});
    // Bound as a memo because the XML can be longer than an ordinary string parameter holds.
    q.param(QStringLiteral("xml")).setAsMemo(xml);
    q.param(QStringLiteral("protocolo")).setAsString(protocolo);
    q.param(QStringLiteral("data_cancelamento")).setAsString(data);
    q.param(QStringLiteral("id_nota")).setAsFloat(id_nota_fiscal);
    try {
        q.execSql();
    } catch (const std::exception& e) {
        erro(textoDe(e));
    }
}

// ---- e-mail ----

bool TF_eDoc_Nativo::verificaSelecaoReenviarEmail(plat::db::DataSet& selecao, bool pEnviandoAposAutorizacao)
{
    // Right after an authorization nothing is refused here; gerenciaReenvioemails skips the notes
    // that are not authorized instead.
    if (pEnviandoAposAutorizacao) return true;
    int contadas = 0;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        const QString s = campo(selecao, "SITUACAO");
        // One note in another situation refuses the whole selection, and the walk stops at the
        // first such note.
        if (s != u"A" && s != u"C") {
            messageDlg(u("Atenção! Somente é permitido reenviar email de NFe Autorizada ou Cancelada!"), MsgType::Warning);
            return false;
        }
        ++contadas;
    }
    if (contadas == 0) {
        messageDlg(u("Atenção! Selecione uma nota para prosseguir! "), MsgType::Warning);
        return false;
    }
    return true;
}

void TF_eDoc_Nativo::gerenciaReenvioemails(plat::db::DataSet& selecao, bool pEnviandoAposAutorizacao)
{
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        // After an authorization run the selection may also hold rejected notes, and only the
        // authorized ones are mailed. On a manual resend, cancelled notes go out as well.
        if (pEnviandoAposAutorizacao && campo(selecao, "SITUACAO") != u"A") continue;
        plat::db::Query x;
        x.sql.assign({QStringLiteral("SELECT ARQUIVO_NFE FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id")});
        x.param(QStringLiteral("id")).setAsFloat(numero(selecao, "ID_NOTA_FISCAL"));
        x.open();
        // The stored XML is split into lines only to suit the parameter; enviarEmailNFe joins them
        // again with the same separator, so the text is unchanged.
        const QStringList linhas = x.isEmpty() ? QStringList() : campo(x, "ARQUIVO_NFE").split(u'\n');
        enviarEmailNFe(campo(selecao, "CHAVE_ACESSO"), !pEnviandoAposAutorizacao, linhas, inteiro(selecao, "CODIGO_EMPRESA"),
                       campo(selecao, "NOME_DEST"), campo(selecao, "NUMERO_DOCUMENTO"), numero(selecao, "ID_ENTIDADE_DEST"));
    }
}

// Writes the XML and the PDF to the temporary folder, both named by the access key, then sends one
// message per row of Q_email. comLog is false right after an authorization, which keeps the
// progress log for the send's own results.
void TF_eDoc_Nativo::enviarEmailNFe(const QString& chave_acesso, bool comLog, const QStringList& xml, int codigo_empresa,
                                    const QString& nome_dest, const QString& numero_documento, double id_entidade_dest)
{
    const QString pasta = U_ClienteManager::TClienteManager::GetNomeDiretorioTemp();
    const QString pdf = pasta + chave_acesso + QStringLiteral(".pdf");
    const QString arquivoXml = pasta + chave_acesso + QStringLiteral(".xml");
    // The default portrait layout is filled in only when no path is set, and it stays in the
    // member for later calls.
    if (Caminho_RTM.isEmpty()) Caminho_RTM = spdNFe().templateFolder() + QStringLiteral("Danfe\\retrato.rtm");
    {
        // The inner block closes the file, and so flushes it, before it is attached.
        QFile f(arquivoXml);
        if (f.open(QIODevice::WriteOnly | QIODevice::Truncate)) f.write(xml.join(QStringLiteral("\n")).toUtf8());
    }
    // Stands outside the try: a failed export reaches the caller, while a failed e-mail is handled
    // below.
    spdNFe().exportarDanfe(QStringLiteral("1"), xml.join(QStringLiteral("\n")), Caminho_RTM, 1, pdf, false);
    try {
        const QString assunto = u("NOTA FISCAL ELETRÔNICA : ") + numero_documento;
        const QString corpo = u("Segue em anexo o XML e o PDF da Nota Fiscal Eletrônica");
        if (comLog) {
            exibirLog(u("Configurando envio de email..."), clBlack);
            exibirLog(u("Carregando parâmetros..."), clBlack);
        }
        plat::db::Query& q = *Q_email;
        // Q_email is shared between calls, so it is closed before its parameters change and opened
        // again for this recipient and company.
        q.close();
        q.param(QStringLiteral("id_entidade")).setAsFloat(id_entidade_dest);
        q.param(QStringLiteral("codigo_empresa")).setAsInteger(codigo_empresa);
        q.open();
        if (q.isEmpty() && comLog)
            exibirLog(u("Não  existe email cadastrado para destinatário: ") + nome_dest + u(", nota :") + numero_documento, clRed);
        for (q.first(); !q.eof(); q.next()) {
            if (comLog) exibirLog(u("Enviando email..."), clBlack);
            // A reference to the component's own settings, not a copy. They are filled again for
            // each row, because server, sender and recipient all come from it.
            plat::edoc::EmailSettings& s = spdNFe().emailSettings();
            campos::configurarEmail(s, q, assunto, corpo);
            spdNFe().enviarNotaDestinatarioAnexos(pdf, arquivoXml, {});
            s.senha.clear();   // the password is kept no longer than the send
            if (comLog) {
                exibirLog(u("Recuperando retorno..."), clBlack);
                exibirLog(u("! Nota: ") + numero_documento + u(" ! Destinatário :") + nome_dest, clGreen);
            }
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // The failure is not passed on: the buttons are released and the caller continues with the
        // next note. The remaining recipients of this note are not tried, and the error text
        // appears only when comLog is set.
        habilitarBotoes(true, false);
        if (comLog) exibirLog(textoDe(e), clRed);
    }
}

} // namespace U_eDoc_Nativo
