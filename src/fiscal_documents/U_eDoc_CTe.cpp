// The CT-e through the Manager: the send (one batch, or one by one in layout 4.00 with the
// immediate consult), the replies written back to the CT-e, the resolve of CT-e left in
// processing, the discard, the service status, the cancellation in the database and at the tax
// authority, the e-mail resend, the XML export and the preview of the DACTE.
#include "fiscal_documents/U_eDoc.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QRegularExpression>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/service/U_eDoc_TX2CTe.h"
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
#include "platform/ui/grid/DataGrid.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
using Rotinas::CodificaURL;
using U_eDoc_TX2CTe::TTX2CTe;

namespace {

using fiscal_documents::campos::erro;
using fiscal_documents::campos::textoDe;
using fiscal_documents::campos::campo;
using fiscal_documents::campos::numero;
using fiscal_documents::campos::inteiro;
using fiscal_documents::campos::kCR;

// Thin forward to the shared base, so the writes made here go through one place. The SQL lines
// form a single statement or block, parametros binds its values, and falha is the text for a
// failure; some callers pass an empty one.
void executarCTe(const QStringList& sql, const std::function<void(plat::db::Query&)>& parametros, const QString& falha)
{
    C_eDoc::TF_eDocBase::executarBlocoCTe(sql, parametros, falha);
}

// Splits at CRLF, LF or CR. CRLF stands first in the pattern so that it counts as one break, and
// blank lines are dropped: "a\r\n\r\nb" gives a and b. An empty reply gives an empty list, so
// callers must not index it directly.
QStringList linhas(const QString& texto)
{
    QStringList out;
    for (const QString& l : texto.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (!l.trimmed().isEmpty()) out << l;
    return out;
}

// The e-mail and export checks: only authorized or cancelled CT-e, and at least one ticked.
void somenteAutorizadasOuCanceladas(plat::db::DataSet& selecao, const QString& antes, const QString& depois)
{
    // The walk starts at the current row, not at the first, so the caller has to call first()
    // beforehand. A closed dataset counts as zero rows and ends in the "select a CT-e" warning.
    QStringList recusadas;
    int n = 0;
    for (; selecao.active() && !selecao.eof(); selecao.next()) {
        ++n;
        const QString s = campo(selecao, "SITUACAO");
        if (s != u"A" && s != u"C") recusadas << campo(selecao, "NUMERO_DOCUMENTO");
    }
    // All refused numbers are gathered before the message, so the user sees them at once: 101 in
    // P, 102 in A and 103 in P are reported as "101,103". The silent abort then ends the caller's
    // operation without a second message.
    if (!recusadas.isEmpty()) {
        messageDlg(antes + recusadas.join(u',') + depois, MsgType::Warning);
        plat::abortSilently();
    }
    if (n == 0) {
        messageDlg(u("Atenção! Selecione uma CTe para prosseguir! "), MsgType::Warning);
        plat::abortSilently();
    }
}

} // namespace

// Gives the TX2 builder access to the screen through callbacks. They are evaluated when the
// builder calls them, so it sees the issuing mode of that moment. They capture this form, so the
// context must not outlive it.
U_eDoc_TX2CTe::TContextoTX2CTe TF_eDoc::contextoTX2CTe()
{
    U_eDoc_TX2CTe::TContextoTX2CTe c;
    c.log = [this](const QString& t, TColor cor) { exibirLog(t, cor); };
    c.formaEmissao = [this] { return obterFormaEmissaoCTe(); };
    c.motivoContingencia = [this] { return obterMotivoContingencia(); };
    return c;
}

// The hook stored in the manager captures this form by pointer, so it is valid for as long as the
// form lives.
void TF_eDoc::ligarCTe()
{
    // A consult in consult mode on the CT-e and trip tabs asks the server for the CT-e by its key.
    manager().lerConsultaCTe = [this](const QString& chave, TRetornoManager& retorno, double id) {
        retorno = consultarCTeManager(chave, id);
    };
}

// ---- selection ----

bool TF_eDoc::verificaSelecaoEnvioCTe(const QString& operacao)
{
    // The issuing mode is read at the moment of the check. The operation letter is "E" from the
    // send and "R" from the resolve.
    return validarSelecaoEnvioCTe(operacao, obterFormaEmissaoCTe(), false);
}

// ---- send ----

void TF_eDoc::enviarCTeFacade(plat::db::DataSet& selecao)
{
    // A refused selection ends here, before the log or any CT-e is touched.
    if (!verificaSelecaoEnvioCTe(QStringLiteral("E"))) return;
    try {
        // The service status is asked before anything is sent, and an error there stops the send.
        // An empty selection costs no request.
        if (selecao.active() && !selecao.isEmpty()) consultarStatusServicoCTe();
        // Clears what the status query wrote. That query clears the log itself at its end, but not
        // when it returns early.
        RichProgresso->clear();
        TRetornoManager retorno;
        enviarLoteCTe(selecao, retorno);
        exibirLog(QString(), clBlack);
        // The hook is empty until ligarAverbacao installs it, hence the test. It comes after the
        // replies are applied, and it also runs when single CT-e failed, since enviarLoteCTe logs
        // the errors of single replies without raising them.
        if (averbarSeguroCTe) averbarSeguroCTe(selecao);
    } catch (const plat::SilentAbort&) {
        // A silent abort means the user has already been told, so the selection is restored and
        // nothing is logged. This handler must stay ahead of the std::exception one, which would
        // print the abort as an error.
        restaurarSelecaoCTe(selecao);
    } catch (const std::exception& e) {
        restaurarSelecaoCTe(selecao);
        exibirLog(textoDe(e), clRed);
    }
}

// Loads the parameters on demand. Without a parameter row the version is empty, which
// enviarLoteCTe treats as different from 4.00 and so sends as a batch.
QString TF_eDoc::versaoCTeModal()
{
    garantirParametros();
    plat::db::Query& p = manager().Q_Parametros;
    return p.isEmpty() ? QString() : p.field(QStringLiteral("VERSAO_CTE_MODAL")).asString();
}

// Sends the selection in one of two ways, chosen by the layout version, and applies each reply to
// its CT-e. On return, retorno holds the last reply read, not a summary. Errors that leave either
// path are raised again with their text, for the facade to log.
void TF_eDoc::enviarLoteCTe(plat::db::DataSet& selecao, TRetornoManager& retorno)
{
    try {
        // Checked before any CT-e is prepared, so a stop here leaves every situation unchanged.
        if (manager().numeracaoAutomatica(QStringLiteral("CTE")) == u"1")
            erro(u("Atenção! Operação não permitida!") + kCR + u("    O ducumento CT-e está com numeração") + kCR
                 + u("      automática ativa no ManagerEdoc."));
        TTX2CTe tx2(contextoTX2CTe());
        const QString versao = versaoCTeModal();
        const QString modo = obterFormaEmissaoCTe().descricao;
        // Steps shared by both paths. Validation comes first, so a refused CT-e keeps its
        // situation. The change to processing comes before the text is built and posted: if the
        // send then breaks off, the CT-e is left in processing, where the resolve can pick it up.
        // The label names the CT-e to the validation: its number in the batch, its access key in
        // 4.00.
        auto preparar = [&](TCTe& te, const QString& rotulo) {
            if (!tx2.validarTagsCTe(rotulo, te.id_cte)) return false;
            tx2.setarFormaEmissaoCTe(te);
            setarSituacaoCTeProcessamento(te.id_cte);
            tx2.montarTX2CTe(te);
            return true;
        };
        // The version is trimmed before comparing, so "4.00 " still takes the one-by-one path. An
        // empty or different version builds a single batch.
        if (versao.trimmed() != u"4.00") {
            exibirLog(u("Montando lote de envio CTe..."), clBlack);
            QStringList lote;
            // The number returned here is kept because the consult after the send filters by it;
            // that is how the replies of this batch are found.
            const double numeroLote = TTX2CTe::gerarNumeroLoteCTe(lote, versao);
            lote << QStringLiteral("Formato=tx2");
            int adicionados = 0;
            for (selecao.first(); !selecao.eof(); selecao.next()) {
                TCTe te;
                te.id_cte = inteiro(selecao, "ID_CTE");
                const QString numeroCTe = campo(selecao, "NUMERO_DOCUMENTO");
                // A CT-e that fails validation is left out and the others still go. The counter,
                // not the size of lote, tells whether anything was added, because lote already
                // holds other lines.
                if (!preparar(te, numeroCTe)) continue;
                lote << te.CTe;
                ++adicionados;
                exibirLog(u("CTe ") + numeroCTe + u(" adicionado ao lote."), clBlack);
            }
            // A batch without CT-e is not sent: the server would only refuse it.
            if (adicionados == 0) {
                exibirLog(u("Nenhum CTe passou pelas validações: nada foi enviado."), clRed);
                return;
            }
            exibirLog(u("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
            // The whole batch travels as one form field. It is encoded because its line breaks and
            // "=" signs would otherwise be read as part of the form.
            validaException(manager().postForm(QStringLiteral("/ManagerAPIWeb/cte/envia"),
                                               {QStringLiteral("arquivo=") + CodificaURL(lote.join(QStringLiteral("\r\n")))}));
            // The order of Campos matters: the loop below takes the access key from the second
            // field. The batch number is a double and is written with format 'f' and no decimals,
            // because the default format would turn 1234567 into 1.23457e+06 and the filter would
            // not match.
            const QString consulta = manager().get(
                QStringLiteral("/ManagerAPIWeb/cte/consulta?Campos=nprotenvio,chave,cstat,xmotivo,situacao,envemail,emailtomador,"
                               "dtCancelamento,dtAutorizacao,nct,serie,nprotcanc,xmlcteautorizado&Visao=TspdCTe&Filtro=lote=")
                + QString::number(numeroLote, 'f', 0));
            // Reopened so that the rows reflect the situation just written by preparar; the locate
            // below then works on the fresh rows.
            selecao.close();
            selecao.open();
            const QString d = manager().delimitador.isEmpty() ? QStringLiteral("|") : manager().delimitador;
            for (const QString& linha : linhas(consulta)) {
                // Sections count from zero, so with "|" the line "987|K1|100" gives K1. A line
                // without the delimiter gives an empty key and is skipped, as is a key that is not
                // in the selection.
                const QString chave = linha.section(d, 1, 1).trimmed();
                if (chave.isEmpty() || !selecao.locate(QStringLiteral("CHAVE_ACESSO"), plat::Variant(chave))) continue;
                const double id = numero(selecao, "ID_CTE");
                // Each reply has its own try, so one CT-e that cannot be read or saved is logged
                // and the remaining lines are still processed.
                try {
                    retorno = lerRetornoManager(id, chave, linha, modo, false);
                    // The key taken from the line replaces whatever the reader filled in, because
                    // aplicarRetornoCTe uses it to fetch the XML and to cancel.
                    retorno.chaveAcesso = chave;
                    aplicarRetornoCTe(retorno, false);
                    exibirRetornoCTe(retorno);
                } catch (const std::exception& e) {
                    // After a failed reply the issuing mode is set again. A second failure here is
                    // swallowed so that the first error, the one logged below, is not lost.
                    try {
                        TCTe te;
                        te.id_cte = int(id);
                        tx2.setarFormaEmissaoCTe(te);
                    } catch (const std::exception&) {
                    }
                    exibirLog(textoDe(e), clRed);
                }
            }
            return;
        }
        // Layout 4.00: one by one in the order of the active grid; a row is matched to the
        // selection by its CT-e id (two CT-e may share a number in different series).
        plat::ui::grid::DataGrid& grade = PageControl1->activePage() == TabSheetViagem ? *cxGridDBTViagem : *cxGridDBTCTeAvulso;
        plat::db::DataSet* ds = grade.dataSet();
        std::vector<double> ordem;
        // The order shown on screen is copied before the first send, so the sending loop does not
        // depend on the grid's cursor. Reading the ids moves that cursor, which is why recNo is
        // saved and put back. Without a dataset the list stays empty and nothing is sent.
        if (ds) {
            const int marca = ds->recNo();
            for (int rec : linhasExibidas(grade)) {
                ds->setRecNo(rec);
                ordem.push_back(ds->field(QStringLiteral("ID_CTE")).asFloat());
            }
            ds->setRecNo(marca);
        }
        for (double idLinha : ordem) {
            // The grid also shows rows outside the selection; those are not found here and are
            // skipped. The locate also positions selecao for the field reads below.
            if (!selecao.locate(QStringLiteral("ID_CTE"), plat::Variant(idLinha))) continue;
            TCTe te;
            te.id_cte = int(idLinha);
            te.chave_acesso = campo(selecao, "CHAVE_ACESSO");
            const QString numeroCTe = campo(selecao, "NUMERO_DOCUMENTO");
            // Built anew for each CT-e, so a text carries its format line and a single document.
            QStringList texto{QStringLiteral("Formato=tx2")};
            if (!preparar(te, te.chave_acesso)) continue;
            texto << te.CTe;
            exibirLog(u("CTe ") + numeroCTe + u(" enviado a SEFAZ."), clBlack);
            exibirLog(u("CTe ") + numeroCTe + u(" aguardando retorno da SEFAZ"), clBlack);
            // This post stands outside the inner try: an error reply ends the loop, and the CT-e
            // after it are not sent. A failure in the consult below is logged and the loop goes
            // on.
            validaException(manager().postForm(QStringLiteral("/ManagerAPIWeb/cte/envia"),
                                               {QStringLiteral("arquivo=") + CodificaURL(texto.join(QStringLiteral("\r\n")))}));
            try {
                retorno = consultarCTeManager(te.chave_acesso, te.id_cte);
                // The immediate consult writes back authorized CT-e and nothing else. With any
                // other situation the CT-e keeps the processing state set by preparar and is left
                // to the resolve.
                if (retorno.situacao == u"A") {
                    aplicarRetornoCTe(retorno, false);
                    exibirRetornoCTe(retorno);
                    exibirLog(QString(), clBlack);
                }
            } catch (const std::exception& e) {
                exibirLog(textoDe(e), clRed);
            }
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        erro(textoDe(e));
    }
}

// Asks the server for one CT-e by its key. The send in 4.00, the resolve and the cancellation all
// use it, as does the manager's consult hook.
TRetornoManager TF_eDoc::consultarCTeManager(const QString& chave, double id_cte)
{
    const QString r = manager().get(
        QStringLiteral("/ManagerAPIWeb/cte/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,emailtomador,"
                       "dtCancelamento,dtAutorizacao,numero,serie&Filtro=chave=")
        + CodificaURL(chave));
    TRetornoManager retorno;
    // value(0) gives an empty string when the reply has no lines, where plain indexing would be
    // out of range.
    manager().converterSituacaoManager(linhas(r).value(0), retorno, id_cte);
    // The later steps address the server by the key in the reply, so the one asked for fills the
    // gap when the answer brings none.
    if (retorno.chaveAcesso.isEmpty()) retorno.chaveAcesso = chave;
    return retorno;
}

// ---- replies ----

void TF_eDoc::aplicarRetornoCTe(TRetornoManager& r, bool resolvendo)
{
    // The XML is saved first, whatever the situation. Then the letter selects the change: A, G, C
    // and P each have their own, and any other letter leaves the situation as it was.
    gravarXMLCTe(r);
    const QString s = r.situacao;
    if (s == u"A") setarSituacaoCTeAutorizado(r);
    else if (s == u"G") setarSituacaoCTeDenegado(r.id_documento);
    else if (s == u"C") setarSituacaoCTeCancelado(r.chaveAcesso, QStringLiteral("R"), r.id_documento);
    else if (s == u"P") setarSituacaoCTeProcessamento(r.id_documento);
    else if (s == u"D" && resolvendo) {
        descartarCTe(r.chaveAcesso);
        setarSituacaoCTeDigitacao(r.id_documento);
    }
}

void TF_eDoc::gravarXMLCTe(const TRetornoManager& r)
{
    // The XML that came with the reply is preferred, and the server is asked when there is none. A
    // failed request is not an error here: the text stays empty and the stored XML is left alone.
    QString xml = r.xmlDestinatario;
    if (xml.isEmpty()) {
        try {
            xml = manager().get(QStringLiteral("/ManagerAPIWeb/cte/xml?ChaveNota=") + CodificaURL(r.chaveAcesso));
        } catch (const std::exception&) {
            xml.clear();
        }
    }
    // Two spaces are not an empty string, so they pass the test below and overwrite the column,
    // while an empty text returns without writing.
    if (U_ClienteManager::TClienteManager::validaExceptionSemRetornarExcecao(xml)) xml = QStringLiteral("  ");
    if (xml.isEmpty()) return;
    executarCTe({QStringLiteral("UPDATE KALVO_FIS.CTE SET ARQUIVO_CTE = :xml WHERE ID_CTE = :id_cte")},
                [&](plat::db::Query& q) {
                    q.param(QStringLiteral("xml")).setAsMemo(xml);
                    q.param(QStringLiteral("id_cte")).setAsFloat(r.id_documento);
                },
                u("Problemas ao setar o XML no CTe!"));
}

void TF_eDoc::descartarCTe(const QString& chave)
{
    try {
        validaException(manager().postForm(QStringLiteral("/ManagerAPIWeb/cte/descarta"),
                                           {QStringLiteral("chaveNota=") + CodificaURL(chave)}));
    } catch (const std::exception& e) {
        // The stem without its last letter matches both "encontrado" and "encontrada".
        const QString msg = textoDe(e);
        // The server no longer holds the CT-e: nothing to discard.
        if (msg.contains(u("não foi encontrad"))) return;
        // Raised again so that the caller stops before changing the situation of a CT-e the server
        // still holds.
        erro(u("Problemas ao descartar CTe do Manager e-Doc!") + msg);
    }
}

// ---- resolve and status ----

void TF_eDoc::resolverCTeFacade(plat::db::DataSet& selecao)
{
    RichProgresso->clear();
    // Tested before the selection is checked, so in any other issuing mode no CT-e is examined or
    // changed.
    if (obterFormaEmissaoCTe().codigo != 1) {
        messageDlg(u("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), MsgType::Warning);
        return;
    }
    if (!verificaSelecaoEnvioCTe(QStringLiteral("R"))) return;
    try {
        if (selecao.active() && !selecao.isEmpty()) consultarStatusServicoCTe();
        // resolverCTe logs its own errors, so a failure on one CT-e does not keep the next ones
        // from being resolved. The endorsement run after the loop therefore also follows partial
        // success.
        for (selecao.first(); !selecao.eof(); selecao.next()) {
            TRetornoManager r;
            resolverCTe(numero(selecao, "ID_CTE"), campo(selecao, "CHAVE_ACESSO"), r);
            exibirLog(QString(), clBlack);
        }
        if (averbarSeguroCTe) averbarSeguroCTe(selecao);
    } catch (const plat::SilentAbort&) {
        restaurarSelecaoCTe(selecao);
    } catch (const std::exception& e) {
        restaurarSelecaoCTe(selecao);
        exibirLog(textoDe(e), clRed);
    }
}

// Consults first and asks for a resolve when the CT-e is still pending at the server; otherwise it
// takes over the situation found. Either way the reply ends in aplicarRetornoCTe. Errors are
// logged here and do not reach the caller.
void TF_eDoc::resolverCTe(double id_cte, const QString& chave, TRetornoManager& retorno)
{
    try {
        exibirLog(u("Consultando CTe ..."), clBlack);
        const TRetornoManager consultado = consultarCTeManager(chave, id_cte);
        const QString s = consultado.situacao.toUpper();
        // The situation may come as a letter or as a word, and it is compared in upper case:
        // "Rejeitada" goes to the resolve, "A" goes to the else branch. An empty situation counts
        // as pending.
        if (s == u"P" || s.isEmpty() || s == u"REGISTRADA" || s == u"ENVIADA" || s == u"REJEITADA") {
            exibirLog(u("Setando parâmetros ..."), clBlack);
            exibirLog(u("Resolvendo CTe..."), clBlack);
            try {
                const QString r = manager().postForm(QStringLiteral("/ManagerAPIWeb/cte/resolve"),
                                                     {QStringLiteral("chaveNota=") + CodificaURL(chave)});
                // Tested before validaException so that a stopped tax service ends as a silent
                // abort and not as an error line in red.
                if (servicoSefazParalisado(r)) plat::abortSilently();
                validaException(r);
                retorno = lerRetornoManager(id_cte, chave, r.trimmed(), QString(), true);
            } catch (const std::exception& e) {
                // A silent abort has no text to show, so its message counts as empty. It matches
                // neither text below and takes the same way as other failures: discard, then back
                // to typing.
                const QString msg = dynamic_cast<const plat::SilentAbort*>(&e) ? QString() : textoDe(e);
                // The server no longer holds the CT-e, or its certificate expired: no discard.
                if (!msg.contains(QLatin1String("EspdManCTeHandleNotFoundException"))
                    && !msg.toUpper().contains(u("CERTIFICADO VENCIDO")))
                    descartarCTe(chave);
                // Reached after the discard succeeded or was skipped. If descartarCTe raises, this
                // line does not run and the situation stays as it was. The rethrow hands the first
                // error to the outer handlers, which log it or drop a silent abort.
                setarSituacaoCTeDigitacao(id_cte);
                throw;
            }
        } else {
            // The CT-e already has a final answer at the server, so that answer is applied without
            // another request. The default text fills in when the server gave no description.
            retorno = consultado;
            if (retorno.descricaoRetorno.isEmpty())
                retorno.descricaoRetorno = u("CTe Resolvido, faça as correções e transmita novamente");
        }
        if (retorno.chaveAcesso.isEmpty()) retorno.chaveAcesso = chave;
        exibirLog(u("Processando retorno..."), clBlack);
        // true lets a D reply discard the document and return it to typing, which the send does
        // not do.
        aplicarRetornoCTe(retorno, true);
        exibirRetornoCTe(retorno);
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc::consultarStatusServicoCTe()
{
    // The button's state doubles as a guard: while it is disabled the call returns at once, so a
    // send or resolve shortly after another status query makes no second request.
    if (!btnAtualizaStatus->isEnabled()) return;
    btnAtualizaStatus->setEnabled(false);
    exibirLog(u("Consultando Status do Serviço..."), clBlack);
    const QString r = manager().get(QStringLiteral("/ManagerAPIWeb/cte/status"));
    if (certificadoVencidoManager(r)) return;
    validaException(r);
    // The reply is interpreted after validaException has ruled out an error text. The log is
    // cleared last, which also removes the "consulting" line, so callers should write their own
    // messages after this call.
    validarStatusCTe(r);
    RichProgresso->clear();
    TimerAtualizaStatus->setEnabled(true);
}

// ---- cancellation ----

void TF_eDoc::gerenciaCancelamentoCTe(plat::db::DataSet& selecao)
{
    namespace reg = fiscal_dialogs::api::DialogRegistry;
    using fiscal_dialogs::api::ITF_eDocCancelamento;
    // The dialog is built by a registered factory. Both a missing entry and an empty function are
    // handled, with a message in place of the dialog.
    const auto* fabrica = reg::get<ITF_eDocCancelamento::Fabrica>(QString::fromLatin1(ITF_eDocCancelamento::kNome));
    if (!fabrica || !*fabrica) {
        messageDlg(reg::unavailableText(QString::fromLatin1(ITF_eDocCancelamento::kNome)), MsgType::Warning);
        return;
    }
    std::unique_ptr<ITF_eDocCancelamento> dialogo = (*fabrica)(*this);
    // Cleared before showing, so that a justification from an earlier cancellation is not offered
    // again.
    dialogo->limparJustificativa();
    dialogo->ShowModal();
    // The dialog answers through the shared respostaCancelamento, which cancelarCTeManager and the
    // steps below it also read. Without the flag nothing is cancelled.
    if (!C_eDoc::respostaCancelamento.cancelamento_nota) return;
    consultarStatusServicoCTe();
    // cancelarCTeManager raises its failures, so the first one ends the loop and the CT-e after it
    // are not tried.
    for (selecao.first(); !selecao.eof(); selecao.next()) cancelarCTeManager(numero(selecao, "ID_CTE"));
    restaurarSelecaoCTe(selecao);
}

// Cancels in the database and at the tax authority as one unit: the database part stays
// uncommitted until the authority's reply has been accepted and its protocol saved, and a refusal
// rolls both back. The XML and date of the cancellation are added after the commit.
void TF_eDoc::cancelarCTeManager(double id_cte)
{
    plat::db::Query q;
    q.setObjectName(QStringLiteral("Q_CancelamentoCTe"));
    // A missing cancellation date becomes the current time and a missing time zone becomes -03:00.
    // The outer join keeps the CT-e in the result when the company's state has no row; an inner
    // join would make it look nonexistent.
    q.sql.assign({QStringLiteral("SELECT C.ID_CTE, C.JUSTIFICATIVA_CANCELAMENTO, C.DATA_CANCELAMENTO, C.SITUACAO, C.CHAVE_ACESSO,"),
                  QStringLiteral("       KALVO.SO_NUMERO(E.CGC) CNPJ,"),
                  QStringLiteral("       TO_CHAR(NVL(C.DATA_CANCELAMENTO, SYSDATE), 'DD/MM/YYYY HH24:MI:SS') DATA_CANCELAMENTO_CTE,"),
                  QStringLiteral("       NVL(ES.FUSO_HORARIO, '-03:00') FUSO"),
                  QStringLiteral("  FROM KALVO_FIS.CTE C, KALVO_FIS.EMPRESA E, KALVO_MAT.ESTADO ES"),
                  QStringLiteral(" WHERE C.ID_CTE = :id_cte AND E.CODIGO_EMPRESA = C.CODIGO_EMPRESA AND ES.UF (+) = E.UF")});
    q.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
    q.open();
    // A CT-e that was not found reaches the check with an empty situation, so podeCancelarCTe
    // decides that case too.
    if (!podeCancelarCTe(q.isEmpty() ? QString() : campo(q, "SITUACAO"), id_cte)) return;
    const QString chave = campo(q, "CHAVE_ACESSO");
    setarSituacaoCTeProcessamento(id_cte);
    mensagemCancelamento.clear();
    if (!C_eDoc::respostaCancelamento.cancelamento_nota) return;
    exibirLog(u("Configurando Cancelamento..."), clBlack);
    plat::db::Database* db = q.database();
    // A transaction is opened when none is running. Inside one opened elsewhere, commit and
    // rollback stay with whoever started it, and desfazer does nothing.
    const bool propria = db && !db->inTransaction();
    if (propria) db->startTransaction();
    auto desfazer = [&] {
        if (propria && db->inTransaction()) db->rollback();
    };
    try {
        // The database comes first: if its routine refuses the cancellation, the authority is not
        // asked at all. The catch takes any exception type, so the transaction does not stay open.
        cancelarCTeBanco(id_cte, campo(q, "DATA_CANCELAMENTO_CTE"));
    } catch (...) {
        desfazer();
        throw;
    }
    // A CT-e whose category marks it as issued outside the system needs no request to the
    // authority: the database cancellation is committed and the work ends here.
    if (documentoEmitidoForaSistema(id_cte) != 0) {
        if (propria) db->commit();
        return;
    }
    try {
        // Read after cancelarCTeBanco on purpose, because that method replaces a blank
        // justification in the shared answer.
        const QString justificativa = C_eDoc::respostaCancelamento.justificativa;
        exibirLog(u("Carregando dados Cancelamento..."), clBlack);
        exibirLog(u("Recebendo Retorno..."), clBlack);
        // The justification and the time zone are encoded: text holding "&" or "=" must not cut
        // or add fields.
        const QString r = manager().postForm(
            QStringLiteral("/ManagerAPIWeb/cte/cancela"),
            {QStringLiteral("ChaveNota=") + CodificaURL(chave) + QStringLiteral("&Justificativa=") + CodificaURL(justificativa)
                 + QStringLiteral("&fuso=") + CodificaURL(campo(q, "FUSO")),
             QStringLiteral("CNPJ=") + CodificaURL(campo(q, "CNPJ")), QStringLiteral("Grupo=") + CodificaURL(cnpjEGrupo().second)});
        validaException(r);
        // Saves the protocol inside the same transaction, so the commit below covers both the
        // cancellation and its protocol.
        validaRetornoCancelamentoCTe(r, id_cte);
        if (propria) db->commit();
    } catch (const std::exception& e) {
        messageBox(u("Ocorreu um erro durante o cancelamento da CTe.") + kCR
                       + u("Verifique a mensagem destacada em vermelho no campo \"Progresso\" !"),
                   caption(), Btn::Ok, MsgType::Error);
        // Undoes the database cancellation made above, and erro then raises the failure so that
        // the caller does not go on to the next CT-e.
        desfazer();
        erro(textoDe(e));
    }
    // "N" leaves out the cancellation routine, which cancelarCTeBanco has already run. This call
    // adds the XML and the date known to the server.
    setarSituacaoCTeCancelado(chave, QStringLiteral("N"), id_cte);
}

void TF_eDoc::cancelarCTeBanco(double id_cte, const QString& dataCancelamento)
{
    // A blank justification is replaced by the one stored on the CT-e or, if there is none, by a
    // fixed text. The result goes into the shared answer, so the request to the authority and the
    // later update use the same words.
    if (C_eDoc::respostaCancelamento.justificativa.trimmed().isEmpty()) {
        plat::db::Query j;
        j.sql.assign({QStringLiteral("SELECT JUSTIFICATIVA_CANCELAMENTO FROM KALVO_FIS.CTE WHERE ID_CTE = :id_cte")});
        j.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
        j.open();
        C_eDoc::respostaCancelamento.justificativa = !j.isEmpty() && !j.field(0).isNull() ? j.field(0).asString()
                                                                                           : u("Erro na Digitação da Nota Fiscal");
    }
    plat::db::Query q;
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  KALVO.PKG_KALVO.SET_USUARIO(USER);"),
                  QStringLiteral("  KALVO_fis.pkg_cte.cancelar_cte(:id_cte, :data_cancelamento, 'C');"),
                  QStringLiteral("end;")});
    q.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
    q.param(QStringLiteral("data_cancelamento")).setAsString(dataCancelamento);
    q.execSql();
}

// Reads a reply of the form protocol, code, message. With "|", "77|135|Done|ok" gives protocol 77,
// code 135 and message "Done|ok": the last section runs to the end, so delimiters inside the
// message are kept.
QString TF_eDoc::validaRetornoCancelamentoCTe(const QString& retorno, double id_cte)
{
    const QString d = manager().delimitador.isEmpty() ? QStringLiteral("|") : manager().delimitador;
    const QString texto = retorno.trimmed();
    const QString protocolo = texto.section(d, 0, 0);
    const QString codigo = texto.section(d, 1, 1).trimmed();
    mensagemCancelamento = texto.section(d, 2);
    // 101 and 135 are the codes taken as a successful cancellation. Any other raises the server's
    // message before anything is written, and cancelarCTeManager then rolls back.
    if (codigo != u"101" && codigo != u"135") erro(mensagemCancelamento);
    executarCTe({QStringLiteral("begin"),
                 QStringLiteral("  update KALVO_fis.cte set numero_protocolo_cancelamento = :protocolo,"),
                 QStringLiteral("         justificativa_cancelamento = :justificativa, usuario_cancelamento = trim(user), situacao = 'C'"),
                 QStringLiteral("   where id_cte = :id_cte;"),
                 QStringLiteral("end;")},
                [&](plat::db::Query& q) {
                    q.param(QStringLiteral("protocolo")).setAsString(protocolo);
                    q.param(QStringLiteral("justificativa")).setAsString(C_eDoc::respostaCancelamento.justificativa);
                    q.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
                },
                QString());
    exibirLog(QString(), clGreen);
    exibirLog(mensagemCancelamento, clGreen);
    return codigo;
}

QString TF_eDoc::buscarXMLCancelamentoCTe(const QString& chave)
{
    try {
        const QString r = manager().get(
            QStringLiteral("/ManagerAPIWeb/cte/consulta?limite=1&Campos=xmlctecancelamento&Visao=TspdCTe&Filtro=chave=") + CodificaURL(chave));
        validaException(r);
        const QString xml = r.mid(9);
        const qsizetype fim = xml.indexOf(QLatin1String("</procEventoCTe>"));
        // The text is cut right after the closing tag, dropping anything behind it. sizeof counts
        // the terminating zero, hence the minus one: the tag has 16 characters, so a tag found at
        // 200 keeps the first 216. Without the tag the text is returned whole.
        return fim < 0 ? xml : xml.left(fim + int(sizeof("</procEventoCTe>")) - 1);
    } catch (const std::exception&) {
        // A failure gives an empty text, so a missing XML does not prevent the cancellation from
        // being recorded.
        return {};
    }
}

void TF_eDoc::setarSituacaoCTeCancelado(const QString& chave, const QString& tipo, double id_cte)
{
    try {
        // Asked again because the date to be stored is the server's. It must arrive as
        // day/month/year with the time, the format the to_date below expects.
        const TRetornoManager consultado = consultarCTeManager(chave, id_cte);
        const QString xml = buscarXMLCancelamentoCTe(chave);
        // The update runs in replication mode, and the block switches the mode off on both exits:
        // in the exception handler before re-raising, and after normal completion. Keep both, or
        // an error would leave the session in that mode. The block commits by itself, so it also
        // ends a transaction open on its session.
        QStringList sql{QStringLiteral("begin"),
                        QStringLiteral("  KALVO.pkg_rpl.enable_replication_mode;"),
                        QStringLiteral("  begin"),
                        QStringLiteral("    update KALVO_fis.cte set situacao = 'C', xml_cancelamento = :xml,"),
                        QStringLiteral("           data_cancelamento = to_date(:data_cancelamento, 'dd/MM/YYYY HH24:MI:ss')"),
                        QStringLiteral("     where id_cte = :id_cte;"),
                        QStringLiteral("    commit;")};
        // For a cancellation learned from the server, the routine runs after the update has been
        // committed. It reuses the id_cte parameter, which is set once below.
        if (tipo == u"R")
            sql << QStringLiteral("    KALVO_fis.pkg_cte.cancelar_cte(:id_cte, sysdate, 'C');") << QStringLiteral("    commit;");
        sql << QStringLiteral("  exception when others then") << QStringLiteral("    KALVO.pkg_rpl.disable_replication_mode;")
            << QStringLiteral("    raise;") << QStringLiteral("  end;") << QStringLiteral("  KALVO.pkg_rpl.disable_replication_mode;")
            << QStringLiteral("end;");
        executarCTe(sql,
                    [&](plat::db::Query& q) {
                        q.param(QStringLiteral("xml")).setAsMemo(xml);
                        q.param(QStringLiteral("data_cancelamento")).setAsString(consultado.dataCancelamento);
                        q.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
                    },
                    QString());
    } catch (const std::exception& e) {
        erro(u("Problemas ao setar a CTe Cancelado") + kCR + textoDe(e));
    }
}

int TF_eDoc::documentoEmitidoForaSistema(double id_cte)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT NVL(CAT.DOCUMENTO_EMITIDO_FORA_SISTEMA, 0) FROM KALVO_FIS.CTE C, KALVO_FIS.CATEGORIA_CTE CAT"),
                  QStringLiteral(" WHERE C.ID_CTE = :id_cte AND CAT.ID_CATEGORIA_CTE = C.ID_CATEGORIA_CTE")});
    q.param(QStringLiteral("id_cte")).setAsFloat(id_cte);
    q.open();
    // No row, for example a CT-e without a matching category, counts as 0, and the cancellation
    // then goes to the tax authority.
    return q.isEmpty() || q.field(0).isNull() ? 0 : q.field(0).asInteger();
}

// ---- e-mail, export, preview ----

void TF_eDoc::verificaSelecaoReenviarEmailCTe(plat::db::DataSet& selecao)
{
    somenteAutorizadasOuCanceladas(selecao, u("Para a(s) cte(s) "),
                                   u(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de CTes "
                                     "Autorizadas ou Canceladas! "));
}

void TF_eDoc::gerenciaReenvioEmailsCte(plat::db::DataSet& selecao)
{
    // The position is the value of TOMADOR_PAPEL, so the order must not change. The names are also
    // column prefixes: 3 reads DESTINATARIO_ID_ENTIDADE and DESTINATARIO_RAZAO_SOCIAL.
    static const char* const partes[] = {"REMETENTE", "EXPEDIDOR", "RECEBEDOR", "DESTINATARIO", "TOMADOR"};
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        // Null becomes -1 because 0 is a valid role, the sender. A role outside 0 to 4 skips the
        // query, and the e-mail step is still called, with entity 0 and an empty name.
        const int papel = selecao.field(QStringLiteral("TOMADOR_PAPEL")).isNull() ? -1 : inteiro(selecao, "TOMADOR_PAPEL");
        double entidade = 0;
        QString nome;
        if (papel >= 0 && papel <= 4) {
            const QString p = QLatin1String(partes[papel]);
            plat::db::Query q;
            q.sql.assign({QStringLiteral("SELECT ") + p + QStringLiteral("_ID_ENTIDADE, ") + p
                          + QStringLiteral("_RAZAO_SOCIAL FROM KALVO_FIS.CTE WHERE ID_CTE = :id_cte")});
            q.param(QStringLiteral("id_cte")).setAsFloat(numero(selecao, "ID_CTE"));
            q.open();
            if (!q.isEmpty()) {
                entidade = q.field(0).isNull() ? 0 : q.field(0).asFloat();
                nome = q.field(1).asString();
            }
        }
        enviarEmailCTe(campo(selecao, "CHAVE_ACESSO"), nome, campo(selecao, "NUMERO_DOCUMENTO"), entidade);
    }
}

void TF_eDoc::enviarEmailCTe(const QString& chave, const QString& nome, const QString& numeroCTe, double entidade)
{
    try {
        const QString assunto = u("Envio de Conhecimento Transporte Eletrônico CT-e: ") + numeroCTe;
        const QString texto = u("Segue em anexo o XML e o PDF do Conhecimento Transporte Eletrônico");
        exibirLog(u("Configurando envio de email..."), clBlack);
        exibirLog(u("Carregando parâmetros..."), clBlack);
        plat::db::Query q;
        q.setObjectName(QStringLiteral("Q_email"));
        q.sql.assign({QStringLiteral("SELECT EMAIL FROM KALVO_VEN.ENTIDADE_EMAIL WHERE ID_ENTIDADE = :id_entidade AND TIPO_MAIL = 'FA'"),
                      QStringLiteral(" ORDER BY ID_ENTIDADE_EMAIL")});
        q.param(QStringLiteral("id_entidade")).setAsFloat(entidade);
        q.open();
        // An entity without a registered address is reported and skipped; the return lets the
        // caller go on to the next CT-e.
        if (q.isEmpty()) {
            exibirLog(u("Não existe email cadastrado para destinatário: ") + nome + u(", cte :") + numeroCTe, clRed);
            return;
        }
        // Each address gets its own message. The try surrounds the loop, so an error on one
        // address skips the remaining ones of this CT-e, while the other CT-e are still handled.
        for (q.first(); !q.eof(); q.next()) {
            const QString corpo = QStringList{QStringLiteral("EmailDestinatario=") + q.field(0).asString().trimmed(),
                                              QStringLiteral("ChaveNota=") + chave, QStringLiteral("EmailCCo="),
                                              QStringLiteral("EmailCC="), QStringLiteral("Assunto=") + assunto,
                                              QStringLiteral("Texto=") + texto, QStringLiteral("AnexaPDF=1")}
                                      .join(QStringLiteral("\r\n"));
            exibirLog(u("Enviando email..."), clBlack);
            // The whole text, line breaks included, travels encoded as one body.
            const QString r = manager().postForm(QStringLiteral("/ManagerAPIWeb/cte/email"), {CodificaURL(corpo)});
            exibirLog(u("Recuperando retorno..."), clBlack);
            validaException(r);
            exibirLog(r + u("! CTe: ") + numeroCTe + u(" ! Destinatário :") + nome, clGreen);
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // reenviarEmailCTe disabled the buttons before the run, so they are enabled again here.
        // The error is logged and not raised.
        habilitarBotoes(true, false);
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc::verificaSelecaoExportaXMLCTe(plat::db::DataSet& selecao)
{
    somenteAutorizadasOuCanceladas(selecao, u("A(s) CTe(s) "),
                                   u(" selecionada(s) não podem ser exportadas! Somente é permitido exportar XML de CTes "
                                     "Autorizadas ou Canceladas! "));
}

void TF_eDoc::exportarXMLCTe(const QString& chave, const QString& pasta)
{
    try {
        exibirLog(u("Recuperando XML"), clBlack);
        const auto [cnpj, grupo] = cnpjEGrupo();
        const QString r = manager().get(QStringLiteral("/ManagerAPIWeb/cte/xml?Grupo=") + CodificaURL(grupo) + QStringLiteral("&CNPJ=")
                                        + CodificaURL(cnpj) + QStringLiteral("&chavenota=") + CodificaURL(chave));
        // Checked before the file is written, so an error reply is not saved as if it were the
        // XML.
        validaException(r);
        // The key names the file: only its digits reach the path.
        QString nome;
        for (QChar c : chave)
            if (c.isDigit()) nome += c;
        plat::files::writeBlobToFile(r.toUtf8(), plat::files::pathInFolder(pasta, nome + QStringLiteral(".xml")));
    } catch (const std::exception& e) {
        const QString msg = u("Problemas ao exportar XML!") + kCR + textoDe(e);
        messageBox(msg, caption(), Btn::Ok, MsgType::Error);
        habilitarBotoes(true, false);
        // Raised again after the message, which ends the loop in exportarXmlCTe at the first
        // failure, unlike the e-mail run, which goes on.
        erro(msg);
    }
}

void TF_eDoc::previewCTe()
{
    // Lists 5 and 25 collect the CT-e for the electronic and the manual conference prints. They
    // are emptied first, or the ids of an earlier preview would be printed again.
    U_KALVO::LimpaClausulaIn(5);
    U_KALVO::LimpaClausulaIn(25);
    habilitarBotoes(false, false);
    reiniciarContadorConferencia();
    // Declared outside the try so that they survive an error: the CT-e already listed before it
    // still get their conference print at the end.
    bool conferencia = false, conferenciaManual = false;
    try {
        plat::db::DataSet& sel = *selecionarCTe();
        if (!sel.active() || sel.isEmpty()) {
            messageDlg(u("Nenhum Documento Selecionado para ser Impresso!"), MsgType::Warning);
            habilitarBotoes(true, false);
            return;
        }
        const QString pasta = U_ClienteManager::TClienteManager::GetNomeDiretorioTemp();
        QStringList arquivos;
        for (sel.first(); !sel.eof(); sel.next()) {
            const QString s = campo(sel, "SITUACAO");
            const QString chave = campo(sel, "CHAVE_ACESSO");
            // These CT-e have their DACTE printed by the server. Issuing form 5 qualifies whatever
            // the situation. The rest go to a conference print, split by whether the document is
            // manual.
            if (s == u"A" || s == u"C" || inteiro(sel, "FORMA_EMISSAO") == 5) {
                const QString arquivo = plat::files::pathInFolder(pasta, chave + QStringLiteral(".pdf"));
                const QString endereco =
                    manager().get(QStringLiteral("/ManagerAPIWeb/cte/imprime?ChaveNota=") + CodificaURL(chave) + QStringLiteral("&url=1"));
                // With url=1 the reply is an address and not the file, so it is checked first and
                // then downloaded.
                validaException(endereco);
                baixarArquivo(endereco, arquivo);
                arquivos << arquivo;
            } else if (inteiro(sel, "DOCUMENTO_MANUAL") != 0) {
                U_KALVO::InsereClausulaIn(25, plat::Variant(numero(sel, "ID_CTE")));
                conferenciaManual = true;
            } else {
                U_KALVO::InsereClausulaIn(5, plat::Variant(numero(sel, "ID_CTE")));
                conferencia = true;
            }
        }
        // The downloaded files are merged so that one document opens for the whole selection. The
        // name carries the time to the second, so a later preview gets a file of its own.
        if (!arquivos.isEmpty()) {
            QString mesclado;
            U_KALVO::MesclaPDFs(arquivos, QStringLiteral("Dactes") + QDateTime::currentDateTime().toString(QStringLiteral("ddMMyyyyhhmmss"))
                                              + QStringLiteral(".pdf"),
                                mesclado);
            U_KALVO::AbreArquivo(mesclado);
        }
    } catch (const std::exception&) {
    }
    // Reached after success and after an error swallowed above, so the buttons come back in both
    // cases.
    habilitarBotoes(true, false);
    // The conference prints of the CT-e without an authorized DACTE (electronic, then manual).
    try {
        // Printed after the loop, when each list is complete, so every kind takes a single call.
        if (conferencia) imprimirConferenciaCTe(false);
        if (conferenciaManual) imprimirConferenciaCTe(true);
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

} // namespace U_eDoc

namespace U_eDoc {

// ---- the buttons on the CT-e and trip tabs ----

void TF_eDoc::btnEnviaCTe() { enviarCTeFacade(*selecionarCTe()); }

void TF_eDoc::btnResolveCTe() { resolverCTeFacade(*selecionarCTe()); }

void TF_eDoc::reenviarEmailCTe()
{
    plat::db::DataSet& selecao = *selecionarCTe();
    try {
        // Needed because the check walks from the current row; starting further down would skip
        // rows.
        selecao.first();
        verificaSelecaoReenviarEmailCTe(selecao);
        // The question comes before the log is cleared and the buttons are disabled, so answering
        // no leaves the screen as it was.
        if (messageDlg(u("Deseja reenviar o email da CTe?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
        RichProgresso->clear();
        habilitarBotoes(false, false);
        gerenciaReenvioEmailsCte(selecao);
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        escreverLog(textoDe(e), clRed);
    }
}

void TF_eDoc::exportarXmlCTe()
{
    plat::db::DataSet& selecao = *selecionarCTe();
    try {
        selecao.first();
        verificaSelecaoExportaXMLCTe(selecao);
        const QString pasta = selectDirectory(u("Selecione a pasta"));
        // No folder means the user gave up. Nothing has been disabled yet, so there is nothing to
        // undo.
        if (pasta.isEmpty()) return;
        RichProgresso->clear();
        habilitarBotoes(false, false);
        // Moves back to the first row because the check above has left the dataset at its end.
        for (selecao.first(); !selecao.eof(); selecao.next()) exportarXMLCTe(campo(selecao, "CHAVE_ACESSO"), pasta);
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        escreverLog(textoDe(e), clRed);
    }
}

} // namespace U_eDoc
