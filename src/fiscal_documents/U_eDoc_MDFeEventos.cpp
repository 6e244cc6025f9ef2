// The MDF-e follow-ups and events through the Manager: the XML export, the DAMDFE preview as one
// merged PDF, the e-mail to the parties of the manifest's documents, the print; the
// cancellation, the closing and a further driver of authorized manifests, each request inside a
// transaction of the shared connection; the observations of a manifest in typing.
#include "fiscal_documents/U_eDoc.h"

#include <optional>
#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStringEncoder>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/C_eDoc_TransacaoEvento.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/Rotinas.h"
#include "frame/U_KALVO.h"
#include "frame/U_KALVO_Interface.h"
#include "platform/core/Files.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
using Rotinas::CodificaURL;
using U_eDoc_TX2MDFe::TTX2MDFe;

namespace {

using fiscal_documents::campos::erro;
using fiscal_documents::campos::textoDe;
using fiscal_documents::campos::campo;
using fiscal_documents::campos::numero;
using fiscal_documents::campos::inteiro;
using fiscal_documents::campos::kCR;

// The encoding an XML text declares (UTF-8 when it declares none or one this system does not know).
QStringConverter::Encoding codificacaoDeclarada(const QString& xml)
{
    // Anchored at the start, and [^>]* keeps the search inside the declaration tag, so the word
    // "encoding" further down in the document is not taken. A text that begins with <?xml
    // version="1.0" encoding="ISO-8859-1"?> captures ISO-8859-1 and is written as Latin-1.
    static const QRegularExpression declaracao(QStringLiteral("^\\s*<\\?xml[^>]*encoding\\s*=\\s*[\"']([A-Za-z0-9._-]+)[\"']"));
    const QRegularExpressionMatch m = declaracao.match(xml);
    if (!m.hasMatch()) return QStringConverter::Utf8;
    const std::optional<QStringConverter::Encoding> e = QStringConverter::encodingForName(m.captured(1).toLatin1().constData());
    return e.value_or(QStringConverter::Utf8);
}

} // namespace

// ---- service status before an operation ----

void TF_eDoc::consultarStatusServicoMDFe()
{
    // The button doubles as a guard: while it is disabled the call returns at once without asking
    // the service, and the cancellation and the closing, which call this first, simply go on.
    if (!btnAtualizaStatus->isEnabled()) return;
    btnAtualizaStatus->setEnabled(false);
    try {
        exibirLog(u("Consultando Status do Serviço..."), clBlack);
        const QString r = manager().get(QStringLiteral("/ManagerAPIWeb/mdfe/status"));
        // Tested before validaException, so a reply about an expired certificate ends the query
        // here without raising an exception.
        if (certificadoVencidoManager(r)) return;
        validaException(r);
        validarStatusMDFe(r);
        // Reached only with an accepted status: the log lines of the query disappear on success
        // and stay visible when it fails.
        RichProgresso->clear();
        TimerAtualizaStatus->setEnabled(true);
    } catch (const plat::SilentAbort&) {
        // SilentAbort is itself a std::exception, so it needs its own handler ahead of the general
        // one; otherwise a quiet abort would be turned into an error message.
        throw;
    } catch (const std::exception& e) {
        erro(textoDe(e));
    }
}

// ---- XML export ----

void TF_eDoc::exportarXMLMDFe(const QString& chave, const QString& pasta)
{
    // Exports one manifest. A failure is shown in a box, the buttons are released and the error
    // goes on through erro to exportarXmlMDFe, which logs it in red.
    try {
        exibirLog(u("Recuperando XML"), clBlack);
        const QString r = manager().get(QStringLiteral("/ManagerAPIWeb/mdfe/xml?ChaveNota=") + CodificaURL(chave));
        // Once through a line list: the line breaks become the system's own.
        const QStringList xml = r.split(QRegularExpression(QStringLiteral("\r\n|\n|\r")));
        // Checked before anything is written, so a refusal from the Manager never ends up on disk
        // as an XML file.
        validaException(r);
        // The key names the file: only its digits reach the path.
        QString nome;
        for (QChar c : chave)
            if (c.isDigit()) nome += c;
        QString texto = xml.join(u'\n');
        // A text that is not empty ends in exactly the line break it had or gains one; an empty
        // reply stays empty.
        if (!texto.isEmpty() && !texto.endsWith(u'\n')) texto += u'\n';
        // Written in the encoding the XML declares, so its declaration stays true.
        QStringEncoder codificador(codificacaoDeclarada(texto));
        plat::files::writeBlobToFile(codificador.encode(texto), plat::files::pathInFolder(pasta, nome + QStringLiteral(".xml")));
    } catch (const std::exception& e) {
        const QString msg = u("Problemas ao exportar XML!") + kCR + textoDe(e);
        messageBox(msg, caption(), Btn::Ok, MsgType::Error);
        habilitarBotoes(true, false);
        erro(msg);
    }
}

// Runs in the order check, confirmation, folder, export. Each step can end the run: the check by
// exception, the other two by a plain return when the user answers no or picks no folder. Errors
// finish here in the log and are not passed to the caller.
void TF_eDoc::exportarXmlMDFe()
{
    plat::db::DataSet& selecao = *selecionarMDFe();
    try {
        selecao.first();
        verificaSelecaoExportaXMLMDFe(selecao);
        if (messageDlg(u("Deseja realmente Exportar o XML?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
        habilitarBotoes(false, false);
        const QString pasta = selectDirectory(QStringLiteral("siSelecionaPasta"));
        if (pasta.isEmpty()) return;
        RichProgresso->clear();
        plat::db::DataSet& sel = *selecionarMDFe();
        // The loop has no handler of its own, so an exception from one manifest skips the rest and
        // also the success lines below. Files already written stay in the folder.
        for (sel.first(); !sel.eof(); sel.next()) exportarXMLMDFe(campo(sel, "CHAVE_ACESSO"), pasta);
        exibirLog(QString(), clGreen);
        exibirLog(u("Xml gerado com Sucesso no caminho: ") + pasta, clGreen);
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        exibirLog(QString(), clRed);
        exibirLog(textoDe(e), clRed);
    }
}

// ---- DAMDFE preview and print ----

QString TF_eDoc::exportarDamdfeTemporario(plat::db::DataSet& sel, const QString& pasta)
{
    // With Url=1 the Manager answers with the place to fetch the PDF from, not with the PDF
    // itself, so two requests are needed for each manifest. A refusal of the first one raises and
    // stops the caller, while a failed download is only logged.
    const QString chave = campo(sel, "CHAVE_ACESSO");
    const QString endereco =
        manager().get(QStringLiteral("/ManagerAPIWeb/mdfe/imprime?ChaveNota=") + CodificaURL(chave) + QStringLiteral("&Url=1"));
    validaException(endereco);
    const QString arquivo = plat::files::pathInFolder(pasta, chave + QStringLiteral(".pdf"));
    // Only a DAMDFE really downloaded joins the merge; a failed one is named in the log.
    try {
        // An older PDF of the same key must go first: if the download then fails, the size test
        // below would otherwise accept the leftover as the new document.
        QFile::remove(arquivo);
        baixarArquivo(endereco, arquivo);
        // A download that leaves an empty or absent file counts as not received, because size() is
        // 0 in both cases.
        if (QFileInfo(arquivo).size() > 0) return arquivo;
        exibirLog(u("DAMDFE do MDFe ") + campo(sel, "NUMERO_MDFE") + u(" não foi recebido."), clRed);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(u("DAMDFE do MDFe ") + campo(sel, "NUMERO_MDFE") + u(" não foi recebido: ") + textoDe(e), clRed);
    }
    // The empty path tells the caller to leave this manifest out of the merge.
    return {};
}

// Sends the selected manifests straight to the chosen printer through the Manager. Nothing is
// caught here, so an error at one manifest leaves the method before the final message and the
// later ones are not sent.
void TF_eDoc::imprimeMDFe()
{
    habilitarBotoes(false, false);
    plat::db::DataSet& sel = *selecionarMDFe();
    if (!sel.active() || sel.isEmpty()) {
        messageDlg(u("Nenhum Documento Selecionado para ser Impresso!"), MsgType::Warning);
        // The user has already seen the warning; the silent abort stops the callers without a
        // second message.
        plat::abortSilently();
    }
    const QString impressora = CodificaURL(impressoraEdocSelecionada());
    QStringList recusados;
    bool impresso = false;
    for (sel.first(); !sel.eof(); sel.next()) {
        const QString s = campo(sel, "SITUACAO_MDFE");
        // Situations E, A and C are printed whatever the emission form. Another situation is
        // refused only when FORMA_EMISSAO is 1: the same manifest with form 2 goes to the printer.
        if (s != u"E" && s != u"A" && s != u"C" && inteiro(sel, "FORMA_EMISSAO") == 1) {
            recusados << campo(sel, "NUMERO_MDFE");
            continue;
        }
        // Url=0 together with a printer name asks for the print itself, so the reply is only
        // checked for an error and not used as an address, unlike in exportarDamdfeTemporario.
        validaException(manager().get(QStringLiteral("/ManagerAPIWeb/mdfe/imprime?ChaveNota=") + CodificaURL(campo(sel, "CHAVE_ACESSO"))
                                      + QStringLiteral("&Impressora=") + impressora
                                      + QStringLiteral("&ModoImpressao=Impressora&quantidade=1&Url=0")));
        impresso = true;
    }
    // Refused numbers are gathered and reported together at the end, along with whether at least
    // one manifest was sent.
    mensagemImpressao(recusados, impresso);
}

// ---- e-mail ----

void TF_eDoc::verificaSelecaoReenviarEmailMDFe(plat::db::DataSet& selecao)
{
    // The predicate gives the situations that are allowed; the two texts are the parts of the
    // refusal message around the manifest numbers.
    exigirSelecaoMDFe(selecao, [](const QString& s) { return s == u"A" || s == u"C"; }, u("Para a(s) mdfe(s) "),
                  u(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de MDFes Autorizadas ou "
                    "Canceladas! "));
}

void TF_eDoc::gerenciaReenvioEmailsMDFe(plat::db::DataSet& selecao)
{
    // enviarEmailMDFe logs its own errors and returns, so a failure at one manifest does not keep
    // the next from being sent. Only a silent abort ends the loop.
    for (selecao.first(); !selecao.eof(); selecao.next())
        enviarEmailMDFe(campo(selecao, "CHAVE_ACESSO"), numero(selecao, "ID_MDFE"), campo(selecao, "NUMERO_MDFE"));
}

void TF_eDoc::enviarEmailMDFe(const QString& chave, double id_mdfe, const QString& numeroMDFe)
{
    // One request goes out for each address the query returns. The handler surrounds the whole
    // loop, so an error at one address also drops the remaining addresses of this manifest; those
    // already served are not repeated. With no address nothing is sent.
    try {
        const QString assunto = u("Envio de Manifesto Eletrônico de Documentos Fiscais");
        const QString texto = u("Segue em anexo o XML e o PDF do Manifesto Eletrônico de Documentos Fiscais");
        exibirLog(u("Configurando envio de email..."), clBlack);
        exibirLog(u("Carregando parâmetros..."), clBlack);
        plat::db::Query q;
        q.setObjectName(QStringLiteral("Q_MDFeEmail"));
        q.sql.assign(sqlEmailsMDFe());
        q.param(QStringLiteral("id_mdfe")).setAsFloat(id_mdfe);
        q.open();
        for (q.first(); !q.eof(); q.next()) {
            // A new field list per address: nothing of the previous address is sent again.
            const QString endereco = q.field(QStringLiteral("EMAIL")).asString().trimmed();
            // The field list is joined first and then encoded in one go, so it travels as a single
            // form item. The cancellation does it the other way round, encoding each value and
            // leaving "&" and "=" bare.
            const QString corpo = QStringList{QStringLiteral("EmailDestinatario=") + endereco, QStringLiteral("ChaveNota=") + chave,
                                              QStringLiteral("EmailCCo="), QStringLiteral("EmailCC="),
                                              QStringLiteral("Assunto=") + assunto, QStringLiteral("Texto=") + texto,
                                              QStringLiteral("AnexaPDF=1")}
                                      .join(QStringLiteral("\r\n"));
            exibirLog(u("Enviando email..."), clBlack);
            const QString r = manager().postForm(QStringLiteral("/ManagerAPIWeb/mdfe/email"), {CodificaURL(corpo)});
            exibirLog(u("Recuperando retorno..."), clBlack);
            validaException(r);
            exibirLog(r + u("! MDFe: ") + numeroMDFe + u(" ! Destinatário :") + endereco, clGreen);
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        habilitarBotoes(true, false);
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc::reenviarEmailMDFe()
{
    plat::db::DataSet& selecao = *selecionarMDFe();
    try {
        selecao.first();
        verificaSelecaoReenviarEmailMDFe(selecao);
        // Asked before the log is cleared and the buttons are disabled, so a "no" leaves the
        // screen as it was.
        if (messageDlg(u("Deseja reenviar o email da MDFe?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
        RichProgresso->clear();
        habilitarBotoes(false, false);
        gerenciaReenvioEmailsMDFe(selecao);
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

// ---- cancellation ----

void TF_eDoc::gerenciaCancelamentoMDFe(plat::db::DataSet& selecao)
{
    namespace reg = fiscal_dialogs::api::DialogRegistry;
    using fiscal_dialogs::api::ITF_eDocCancelamento;
    // The dialog is reached through the registry by name, and a missing entry and an empty factory
    // are both possible; either one gives a warning and ends the cancellation before any request.
    const auto* fabrica = reg::get<ITF_eDocCancelamento::Fabrica>(QString::fromLatin1(ITF_eDocCancelamento::kNome));
    if (!fabrica || !*fabrica) {
        messageDlg(reg::unavailableText(QString::fromLatin1(ITF_eDocCancelamento::kNome)), MsgType::Warning);
        return;
    }
    std::unique_ptr<ITF_eDocCancelamento> dialogo = (*fabrica)(*this);
    tipoCancelamento = QStringLiteral("0");
    dialogo->limparJustificativa();
    dialogo->validaReimpressao(tipoCancelamento);
    dialogo->ShowModal();
    // The dialog can be destroyed before the requests because its answer lives in
    // C_eDoc::respostaCancelamento, not in the dialog object. The one justification typed there
    // serves all the selected manifests.
    dialogo.reset();
    if (!C_eDoc::respostaCancelamento.cancelamento_nota) return;
    consultarStatusServicoMDFe();
    // Each manifest has its own transaction: an error at the third leaves the loop, but the first
    // two remain cancelled and committed.
    for (selecao.first(); !selecao.eof(); selecao.next()) cancelarMDFeManager(numero(selecao, "ID_MDFE"));
    restaurarSelecaoMDFe(selecao);
}

void TF_eDoc::cancelarMDFeManager(double id_mdfe)
{
    plat::db::Query q;
    abrirCancelamentoMDFe(q, id_mdfe);
    // The situation is read again by id instead of being taken from the selection. A manifest that
    // is not in "A" gives a warning and a plain return, so the loop goes on with the next one.
    if (q.isEmpty() || campo(q, "SITUACAO") != u"A") {
        messageDlg(u("Atenção! Somente é permitido cancelar uma MDFe na situação \"Autorizada\"!"), MsgType::Warning);
        return;
    }
    TTX2MDFe::setarMDFeProcessamento(int(id_mdfe));
    // Keeps the message of the previous manifest from being taken for the reply to this one.
    mensagemCancelamento.clear();
    if (!C_eDoc::respostaCancelamento.cancelamento_nota) return;
    exibirLog(u("Configurando Cancelamento..."), clBlack);
    C_eDoc::TTransacaoEvento transacao;
    try {
        // Each value is encoded: a justification holding "&" or "=" must not cut or add fields.
        const QString corpo = QStringLiteral("ChaveNota=") + CodificaURL(campo(q, "CHAVE_ACESSO")) + QStringLiteral("&Justificativa=")
                              + CodificaURL(C_eDoc::respostaCancelamento.justificativa) + QStringLiteral("&DHEvento=")
                              + CodificaURL(campo(q, "DATA_HORA_EVENTO"));
        exibirLog(u("Carregando dados Cancelamento..."), clBlack);
        exibirLog(u("Recebendo Retorno..."), clBlack);
        const QString r = manager().postForm(QStringLiteral("/ManagerAPIWeb/mdfe/cancela"), {corpo});
        validaException(r);
        validaRetornoCancelamentoMDFe(r, id_mdfe);
        // Commit comes only after the reply was accepted and the table updated; an exception at
        // either step goes to the rollback below.
        transacao.commit();
    } catch (const std::exception& e) {
        // The rollback comes before the type of the exception is looked at, so a silent abort also
        // undoes the database work. The bare throw then passes it on with its own type.
        transacao.rollback();
        if (dynamic_cast<const plat::SilentAbort*>(&e)) throw;
        erro(textoDe(e));
    }
}

QString TF_eDoc::validaRetornoCancelamentoMDFe(const QString& retorno, double id_mdfe)
{
    // An empty delimiter would be found at position 0 and leave the protocol empty, hence the
    // fallback.
    const QString d = manager().delimitador.isEmpty() ? QStringLiteral("|") : manager().delimitador;
    const QString t = retorno.trimmed();
    // The reply is read as protocol, code and message. "123|135|Evento registrado" gives protocol
    // 123, code 135 and the rest as the message; further delimiters stay inside the message.
    // Without a delimiter the code is empty and the reply is refused.
    const qsizetype p1 = t.indexOf(d);
    const QString protocolo = p1 < 0 ? t : t.left(p1);
    const QString resto = p1 < 0 ? QString() : t.mid(p1 + d.size());
    const qsizetype p2 = resto.indexOf(d);
    const QString codigo = (p2 < 0 ? resto : resto.left(p2)).trimmed();
    mensagemCancelamento = p2 < 0 ? QString() : resto.mid(p2 + d.size());
    // Only code 135 may reach the update. The code relies on erro not returning; when the reply
    // carries no message, the whole reply becomes the error text.
    if (codigo != u"135") erro(mensagemCancelamento.isEmpty() ? t : mensagemCancelamento);
    plat::db::Query b;
    // The block holds no COMMIT on purpose of the order in cancelarMDFeManager: the update must
    // stay open to its commit or rollback.
    b.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  update KALVO_fis.mdfe set numero_protocolo_cancelamento = :protocolo,"),
                  QStringLiteral("         justificativa_cancelamento = :justificativa, usuario_cancelamento = trim(user),"),
                  QStringLiteral("         situacao = 'C'"),
                  QStringLiteral("   where id_mdfe = :id_mdfe;"),
                  QStringLiteral("end;")});
    b.param(QStringLiteral("protocolo")).setAsString(protocolo.trimmed());
    b.param(QStringLiteral("justificativa")).setAsString(C_eDoc::respostaCancelamento.justificativa);
    b.param(QStringLiteral("id_mdfe")).setAsFloat(id_mdfe);
    b.execSql();
    exibirLog(QString(), clGreen);
    exibirLog(mensagemCancelamento, clGreen);
    return codigo;
}

// ---- closing ----

void TF_eDoc::gerenciaEncerramentoMDFe(plat::db::DataSet& selecao)
{
    // No dialog precedes the closing, unlike the cancellation; the manifests are then closed row
    // by row, and the selection is restored only if no exception left the loop.
    consultarStatusServicoMDFe();
    for (selecao.first(); !selecao.eof(); selecao.next()) encerrarMDFe(numero(selecao, "ID_MDFE"));
    restaurarSelecaoMDFe(selecao);
}

void TF_eDoc::enviarEncerramentoMDFe(plat::db::Query& q)
{
    // The place of closing is taken from the issuer's state and municipality columns, and the
    // event sequence is fixed at 1. Each value is encoded on its own so that it cannot break the
    // field list.
    const QString corpo = QStringLiteral("ChaveNota=") + CodificaURL(campo(q, "CHAVE_ACESSO")) + QStringLiteral("&DHEvento=")
                          + CodificaURL(campo(q, "DATA_HORA_EVENTO")) + QStringLiteral("&NumProtocolo=")
                          + CodificaURL(campo(q, "NUMERO_PROTOCOLO")) + QStringLiteral("&SequenciaEvento=1&DataEncerramento=")
                          + CodificaURL(campo(q, "DATA_ENCERRAMENTO_MDFE")) + QStringLiteral("&CodUfEncerramento=")
                          + CodificaURL(campo(q, "EMITENTE_UF_CODIGO_IBGE")) + QStringLiteral("&CodMunicipioEncerramento=")
                          + CodificaURL(campo(q, "EMITENTE_MUNICIPIO_CODIGO"));
    const QString r = manager().postForm(QStringLiteral("/ManagerAPIWeb/mdfe/encerra"), {corpo});
    validaException(r);
    exibirLog(r, clRed);
}

TRetornoManager TF_eDoc::consultarEncerramentoMDFe(plat::db::Query& q)
{
    // Key and id come from the same row of the open query, so the query must stand on the manifest
    // being closed.
    return consultarMDFeManager(campo(q, "CHAVE_ACESSO"), numero(q, "ID_MDFE"));
}

// ---- observations ----

void TF_eDoc::btnObservacaoMDFeClick()
{
    plat::db::DataSet& sel = *selecionarMDFe();
    try {
        // Only the silent abort of a refused selection is absorbed here; another exception goes on
        // to the caller.
        verificaSelecaoObservacaoMDFe(sel);
    } catch (const plat::SilentAbort&) {
        return;
    }
    // The check may have moved the cursor; both the id given to the query and the situation given
    // to the editor must come from the same row.
    sel.first();
    // Of the observation rows (incoming and outgoing invoice, CT-e, manifest) only the manifest's
    // id is given: the row is the first selected manifest's.
    abrirObservacoes({QStringLiteral("SELECT 'mdf' TIPO, M.INFORMACAO_COMPLEMENTAR OBSERVACOES, M.ID_MDFE"),
                      QStringLiteral("  FROM KALVO_FIS.MDFE M WHERE M.ID_MDFE = :id")},
                     numero(sel, "ID_MDFE"));
    editarObservacoes(campo(sel, "SITUACAO_MDFE"));
}

} // namespace U_eDoc
