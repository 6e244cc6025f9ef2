// The MDF-e events and follow-ups through the MDF-e component: the cancellation with the
// component's cancellation dialog (the event and its record in one transaction), the closing
// confirmed by the consult that follows it, the further driver through the e-document manager
// server, the XML export from the stored XML, the e-mail of the XML and the DAMDFE to the
// parties of the manifest's documents over the company's SMTP, the observations of a manifest
// in typing, the DAMDFE preview, and the company look-ups of a coupon and an invoice.
#include "fiscal_components/U_eDoc_Nativo.h"
#include "fiscal_components/U_eDoc_Nativo_Campos.h"

#include <QFile>
#include <QRegularExpression>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/C_eDoc_TransacaoEvento.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Retornos.h"
#include "fiscal_documents/service/U_eDoc_TX2NFCe.h"
#include "platform/core/Files.h"
#include "platform/core/Utf8.h"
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
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
namespace ctd = U_ControleTipoDocumento;
using namespace campos;

namespace {

// An access key names a file only when it is 44 digits.
void exigirChave(const QString& chave)
{
    // The pattern is static and so is built once. The key becomes part of a file name, so callers
    // must run this check before they build a path from it; a key of 43 digits or one with a
    // letter or a slash is refused. The message shows at most 60 characters, which keeps a long
    // stray value out of it.
    static const QRegularExpression valida(QStringLiteral("^\\d{44}$"));
    if (!valida.match(chave).hasMatch()) erro(u("Chave de acesso inválida: ") + chave.left(60));
}

} // namespace

void TF_eDoc_Nativo::ligarMDFeEventos()
{
    // Setting a property to an empty QVariant removes it, so the unavailable mark disappears
    // together with its tooltip. After that, kalvo_habilitado decides: without it the button is
    // enabled, and a stored false keeps it disabled.
    for (QWidget* b : {static_cast<QWidget*>(btnEncerra), static_cast<QWidget*>(btnInserirCondutor),
                       static_cast<QWidget*>(btnObservacoesMDFe)}) {
        b->setProperty("kalvo_indisponivel", QVariant());
        b->setToolTip(QString());
        const QVariant pedido = b->property("kalvo_habilitado");
        b->setEnabled(!pedido.isValid() || pedido.toBool());
    }
    events(btnEncerra).onClick = [this](QWidget*) { btnEncerraClick(); };
    events(btnInserirCondutor).onClick = [this](QWidget*) { btnInserirCondutorClick(); };
    events(btnObservacoesMDFe).onClick = [this](QWidget*) { btnObservacaoMDFeClick(); };
    // After a send: the authorised ones mailed, without progress lines.
    emailsAposEnvioMDFe = [this](plat::db::DataSet& selecao) { gerenciaReenvioEmailsMDFe(selecao, true); };
}

// ---- cancellation ----

void TF_eDoc_Nativo::gerenciaCancelamentoMDFe(plat::db::DataSet& selecao)
{
    // The dialog stays until the run ends: its release answers again, with nothing to cancel.
    const auto dialogo = mostrarDialogoCancelamento();
    // Nothing is cancelled without a dialog or without the user's yes. The answer lives in the
    // shared C_eDoc::respostaCancelamento, from which cancelarMDFe also takes the justification,
    // so one justification serves the whole selection.
    if (!dialogo || !C_eDoc::respostaCancelamento.cancelamento_nota) return;
    // A manifest in the wrong status is skipped with a warning and the loop goes on. An error
    // during the event leaves the loop, so the manifests after it are not cancelled.
    for (selecao.first(); !selecao.eof(); selecao.next()) cancelarMDFe(numero(selecao, "ID_MDFE"));
    marcarMDFeSelecionados(selecao);
}

void TF_eDoc_Nativo::cancelarMDFe(double id_mdfe)
{
    plat::db::Query q;
    abrirCancelamentoMDFe(q, id_mdfe);
    // The status tested is the one this query has just read, not the one in the selection, which
    // may be older. The return ends this manifest alone.
    if (q.isEmpty() || campo(q, "SITUACAO_MDFE") != u"A") {
        messageDlg(u("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!"), MsgType::Warning);
        return;
    }
    setarSituacaoMDFeProcessamento(id_mdfe);
    exibirLog(u("Configurando Cancelamento..."), clBlack);
    // The transaction covers the event and its record. It is committed after both succeeded and
    // rolled back on either exception path, so no half-recorded cancellation stays on the row.
    C_eDoc::TTransacaoEvento transacao;
    try {
        exibirLog(u("Carregando dados Cancelamento..."), clBlack);
        exibirLog(u("Recebendo Retorno..."), clBlack);
        const QString justificativa = C_eDoc::respostaCancelamento.justificativa;
        const TRetornoManager r = ctd::lerRetornoEvento(spdMDFe().cancelarMDFe(campo(q, "CHAVE_ACESSO"), campo(q, "PROTOCOLO"),
                                                                              justificativa, campo(q, "DATA_HORA_EVENTO"),
                                                                              QStringLiteral("1"), campo(q, "FUSO")));
        // The MDF-e's reply (retEventoMDFe) carries its status and text in situacao and
        // descricaoSituacao.
        validaRetornoCancelamentoMDFe(r.protocoloCancelamento, r.codigoRetorno.isEmpty() ? r.situacao : r.codigoRetorno,
                                      r.descricaoRetorno.isEmpty() ? r.descricaoSituacao : r.descricaoRetorno, justificativa,
                                      id_mdfe, r.dataCancelamento);
        // Reached when validaRetornoCancelamentoMDFe did not throw, which means that the code was
        // 135 and the update ran.
        transacao.commit();
    } catch (const plat::SilentAbort&) {
        transacao.rollback();
        throw;
    } catch (const std::exception& e) {
        transacao.rollback();
        // The rollback comes first; then the text goes up as an error, which ends the loop in
        // gerenciaCancelamentoMDFe.
        erro(textoDe(e));
    }
}

QString TF_eDoc_Nativo::validaRetornoCancelamentoMDFe(const QString& p_numero_protocolo, const QString& p_codigo_retorno_sefaz,
                                                      const QString& p_mensagem_cancelamento,
                                                      const QString& p_justificativa_cancelamento, double id_mdfe,
                                                      const QString& pDataCancelamento)
{
    // Any code other than 135 raises the service's own message before the row is touched, and
    // cancelarMDFe then rolls back. Codes are compared as text.
    if (p_codigo_retorno_sefaz != u"135") erro(p_mensagem_cancelamento);
    // No commit here: the event's transaction commits it.
    plat::db::Query q;
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  update KALVO_fis.mdfe set numero_protocolo_cancelamento = :protocolo,"),
                  QStringLiteral("         justificativa_cancelamento = :justificativa, usuario_cancelamento = trim(user),"),
                  QStringLiteral("         data_cancelamento = to_date(:data_cancelamento, 'DD/MM/YYYY HH24:MI:SS'), situacao = 'C'"),
                  QStringLiteral("   where id_mdfe = :id_mdfe;"),
                  QStringLiteral("end;")});
    q.param(QStringLiteral("protocolo")).setAsString(p_numero_protocolo);
    q.param(QStringLiteral("justificativa")).setAsString(p_justificativa_cancelamento);
    // The date has to arrive as day/month/year with a 24-hour time including seconds, to match the
    // mask in the statement. Another form makes the statement fail, and the error goes up to
    // cancelarMDFe.
    q.param(QStringLiteral("data_cancelamento")).setAsString(pDataCancelamento);
    q.param(QStringLiteral("id_mdfe")).setAsFloat(id_mdfe);
    q.execSql();
    exibirLog(QString(), clGreen);
    exibirLog(p_mensagem_cancelamento, clGreen);
    return p_codigo_retorno_sefaz;
}

// ---- a further driver ----

U_ClienteManager::TClienteManager& TF_eDoc_Nativo::managerCondutorMDFe()
{
    // The address and cookie of the company's e-document parameters, as for the coupons.
    manager().setarParametrosEDoc(plat::Variant::null());
    return manager();
}

// ---- XML export ----

void TF_eDoc_Nativo::exportarXmlMDFe(const QString& chave, const QString& pasta, const QString& xml)
{
    // The key is checked inside the callback, so the check runs when gravarXmlExportado asks for
    // the text, and a bad key fails there. Key and XML are captured by value and do not depend on
    // the caller's strings.
    gravarXmlExportado(chave, pasta, [chave, xml] {
        exigirChave(chave);
        return xml;
    });
}

// ---- e-mail ----

void TF_eDoc_Nativo::verificaSelecaoReenviarEmailMDFe(plat::db::DataSet& selecao, bool pEnviandoAposAutorizacao)
{
    // After a send, the selection may well hold manifests that were not authorised. They are no
    // reason to stop, because gerenciaReenvioEmailsMDFe skips them one by one.
    if (pEnviandoAposAutorizacao) return;
    exigirSelecaoMDFe(selecao, [](const QString& s) { return s == u"A"; }, u("Para a(s) mdfe(s) "),
                      u(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de MDFes "
                        "Autorizadas! "));
}

void TF_eDoc_Nativo::gerenciaReenvioEmailsMDFe(plat::db::DataSet& selecao, bool pEnviandoAposAutorizacao)
{
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        // This filter works in the automatic run after a send. On a resend asked for by the user,
        // the rows are expected to have passed verificaSelecaoReenviarEmailMDFe, which demands
        // "A". The same flag, inverted, becomes comProgresso, so automatic e-mails write no
        // progress lines.
        if (pEnviandoAposAutorizacao && campo(selecao, "SITUACAO_MDFE") != u"A") continue;
        enviarEmailMDFe(campo(selecao, "CHAVE_ACESSO"), inteiro(selecao, "ID_MDFE"), !pEnviandoAposAutorizacao,
                        QStringList{campo(selecao, "ARQUIVO_MDFE")}, inteiro(selecao, "CODIGO_EMPRESA"),
                        campo(selecao, "NUMERO_MDFE"));
    }
}

void TF_eDoc_Nativo::enviarEmailMDFe(const QString& chave, int id_mdfe, bool comProgresso, const QStringList& xml,
                                     int codigo_empresa, const QString& numero)
{
    // Checked before the paths are built, because the key names both temporary files.
    exigirChave(chave);
    const QString pasta = GetNomeDiretorioTemp();
    const QString arquivoXml = plat::files::pathInFolder(pasta, chave + QStringLiteral(".xml"));
    const QString pdf = plat::files::pathInFolder(pasta, chave + QStringLiteral(".pdf"));
    const QString texto = xml.join(QStringLiteral("\n"));
    // The send takes file paths and not contents, so the XML and the PDF must both be on disk
    // before the loop over the recipients starts.
    plat::files::writeBlobToFile(texto.toUtf8(), arquivoXml);
    // A DAMDFE that cannot be made reaches the caller.
    spdMDFe().exportarMdfe(texto, QString(), pdf, 1);
    // This is a reference to the component's own settings: filling s sets up the next send, and
    // clearing s.senha removes the password from the component itself.
    plat::edoc::EmailSettings& s = spdMDFe().emailSettings();
    // Errors before this point, such as a bad key or a PDF that fails, reach the caller. From here
    // on, an ordinary error is not passed on: it enables the buttons again and is logged when
    // progress is shown. A failed e-mail therefore does not stop the manifests that follow.
    try {
        const QString assunto = u("Envio de Manifesto Eletrônico de Documentos Fiscais");
        const QString mensagem = u("Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais");
        if (comProgresso) {
            exibirLog(u("Configurando envio de email..."), clBlack);
            exibirLog(u("Carregando parâmetros..."), clBlack);
        }
        plat::db::Query q;
        q.setObjectName(QStringLiteral("Q_MDFeEmail"));
        // The inner query gives the addresses, and each of them is joined with the company's
        // parameter row, so a recipient's row carries the SMTP settings too. A company without a
        // parameter row gets no rows and sends nothing.
        QStringList sql{QStringLiteral("SELECT D.EMAIL, P.SERVIDOR_SMTP, P.EMAIL_REMETENTE, P.PORTA_SMTP, P.USUARIO_AUT_SMTP,"),
                        QStringLiteral("       P.SENHA_EMAIL"),
                        QStringLiteral("  FROM (")};
        sql << sqlEmailsMDFe();
        sql << QStringLiteral("       ) D, KALVO_NFE.PARAMETROS P") << QStringLiteral(" WHERE P.CODIGO_EMPRESA = :codigo_empresa")
            << QStringLiteral(" ORDER BY D.EMAIL");
        q.sql.assign(sql);
        q.param(QStringLiteral("id_mdfe")).setAsInteger(id_mdfe);
        q.param(QStringLiteral("codigo_empresa")).setAsInteger(codigo_empresa);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            if (comProgresso) exibirLog(u("Enviando email..."), clBlack);
            // The settings are filled again for each recipient, because the password is cleared
            // after each send and the next one would otherwise go out without it.
            configurarEmail(s, q, assunto, mensagem);
            spdMDFe().enviaEmailXMLMDFe(arquivoXml, pdf, campo(q, "EMAIL"));
            s.senha.clear();   // the password is kept no longer than the send
            if (comProgresso) {
                exibirLog(u("Recuperando retorno..."), clBlack);
                exibirLog(u("! MDFe: ") + numero + u(" ! Destinatário :") + campo(q, "EMAIL"), clGreen);
            }
        }
    } catch (const plat::SilentAbort&) {
        s.senha.clear();
        throw;
    } catch (const std::exception& e) {
        // The password is cleared on this path as well, since the failure may have come before the
        // clear in the loop. The addresses after the failing one get no e-mail.
        s.senha.clear();
        habilitarBotoes(true, false);
        if (comProgresso) exibirLog(textoDe(e), clRed);
    }
}

// ---- observations ----

void TF_eDoc_Nativo::btnObservacaoMDFeClick()
{
    plat::db::DataSet* selecao = selecionarMDFe();
    try {
        // A selection that is refused arrives as a silent abort and simply ends the click. Other
        // exceptions are not caught here.
        verificaSelecaoObservacaoMDFe(*selecao);
    } catch (const plat::SilentAbort&) {
        return;
    }
    editarObservacao(0, numero(*selecao, "ID_MDFE"), campo(*selecao, "SITUACAO_MDFE"));
}

// ---- DAMDFE preview ----

QString TF_eDoc_Nativo::exportarDamdfeTemporario(plat::db::DataSet& selecao, const QString& pasta)
{
    const QString chave = campo(selecao, "CHAVE_ACESSO");
    // The key is checked before it becomes a file name. The PDF stays in pasta after the return,
    // since the caller works with the path it gets back.
    exigirChave(chave);
    const QString pdf = plat::files::pathInFolder(pasta, chave + QStringLiteral(".pdf"));
    spdMDFe().exportarMdfe(campo(selecao, "ARQUIVO_MDFE"), QString(), pdf, 1);
    return pdf;
}

// ---- look-ups ----

double TF_eDoc_Nativo::empresaCupom(double id_cupom)
{
    return U_eDoc_TX2NFCe::TTX2NFCe::empresaCupom(id_cupom, nfce_.conexaoPDV);
}

double TF_eDoc_Nativo::empresaNotaFiscal(double id_nota_fiscal)
{
    plat::db::Query q;
    q.sql.setText(QStringLiteral("SELECT CODIGO_EMPRESA FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :NOTA"));
    q.param(QStringLiteral("NOTA")).setAsFloat(id_nota_fiscal);
    q.open();
    // A result of 0 means that the invoice was not found, so callers must not take it for a
    // company code.
    return q.isEmpty() ? 0 : q.field(0).asFloat();
}

bool TF_eDoc_Nativo::monitoraViagemPelaTela()
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT NVL(UTILIZA_MONITORAMENTO_VIAGEM, 0) UTILIZA_MONITORAMENTO_VIAGEM, LAYOUT_INTEGRACAO"),
                  QStringLiteral("  FROM KALVO_VEN.PARAMETROS WHERE CODIGO_EMPRESA = :codigo_empresa")});
    q.param(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresaPrincipal());
    q.open();
    // Three things must hold: the company has a parameter row, its flag is 1 (an unset flag counts
    // as 0) and its layout is "T". With the flag at 1 and another layout, the answer is false.
    return !q.isEmpty() && inteiro(q, "UTILIZA_MONITORAMENTO_VIAGEM") == 1 && campo(q, "LAYOUT_INTEGRACAO") == u"T";
}

// ---- closing ----

void TF_eDoc_Nativo::gerenciaEncerramentoMDFe(plat::db::DataSet& selecao)
{
    // The manifests are closed one after another, and the rows are marked again after the last. An
    // exception leaves the loop before that.
    for (selecao.first(); !selecao.eof(); selecao.next()) encerrarMDFe(numero(selecao, "ID_MDFE"));
    marcarMDFeSelecionados(selecao);
}

// An error reply becomes an exception. A normal return tells no more than that the request was not
// answered with an error; whether the manifest is closed is read by consultarEncerramentoMDFe.
void TF_eDoc_Nativo::enviarEncerramentoMDFe(plat::db::Query& q)
{
    // Closed by the issuer itself: the indicator of a third party stays empty.
    validaException(spdMDFe().encerrarMDFe(campo(q, "CHAVE_ACESSO"), campo(q, "NUMERO_PROTOCOLO"), campo(q, "DATA_HORA_EVENTO"),
                                           QStringLiteral("1"), campo(q, "DATA_ENCERRAMENTO_MDFE"),
                                           campo(q, "EMITENTE_UF_CODIGO_IBGE"), campo(q, "EMITENTE_MUNICIPIO_CODIGO"),
                                           campo(q, "FUSO_HORARIO"), QString()));
}

TRetornoManager TF_eDoc_Nativo::consultarEncerramentoMDFe(plat::db::Query& q)
{
    // The consult uses the key and id of the same row as the closing request, so the status
    // returned belongs to that manifest.
    TRetornoManager consultado;
    consultarMDFe(campo(q, "CHAVE_ACESSO"), consultado, numero(q, "ID_MDFE"));
    return consultado;
}

} // namespace U_eDoc_Nativo
