// The NF-e through the Manager: the send, resolve and cancel buttons of the manager screen, the
// batch and single sends with the TX2 text, the replies written back to the invoice, the resolve
// of invoices left in processing, the discard, and the cancellation in the database and at the
// tax authority.
#include "fiscal_documents/U_eDoc.h"

#include <QCoreApplication>
#include <QRegularExpression>
#include <QUrl>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/service/U_eDoc_TX2NFe.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/Rotinas.h"
#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"

namespace U_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
using Rotinas::CodificaURL;

namespace {

using fiscal_documents::campos::erro;
using fiscal_documents::campos::textoDe;

using fiscal_documents::campos::campo;
using fiscal_documents::campos::numero;
using fiscal_documents::campos::inteiro;

// An anonymous block run on its own; a failure is raised as the text, a carriage return and the
// database's message.
void executar(const QStringList& sql, const std::function<void(plat::db::Query&)>& parametros, const QString& falha)
{
    // A new query for each call keeps the parameters of one block from reaching the next. The
    // callback binds after the SQL is assigned, because the parameters belong to that text.
    plat::db::Query q;
    q.sql.assign(sql);
    parametros(q);
    try {
        q.execSql();
    } catch (const plat::SilentAbort&) {
        // A silent abort passes unchanged. Wrapped by the handler below, it would turn into an
        // error message for something the user was already told.
        throw;
    } catch (const std::exception& e) {
        erro(falha + "\r" + textoDe(e));
    }
}

void reabrirQ(plat::db::Query& q)
{
    // Closing first makes the open run the query again, so rows changed in the database meanwhile
    // are read with their new values.
    q.close();
    q.open();
}

void habilitarBotao(QWidget* b)
{
    // Drops the unavailable mark and its tooltip, then takes the enabled state from
    // habilitacaoPedida instead of a plain true, so a button that was asked to be disabled stays
    // disabled.
    b->setProperty("kalvo_indisponivel", QVariant());
    b->setToolTip(QString());
    b->setEnabled(TF_eDoc::habilitacaoPedida(b));
}

} // namespace

void TF_eDoc::ligarBotoesNFe()
{
    // abrirCancelamento and cancelarNFeManager dereference this query, so this method must run
    // before a cancellation can start.
    Q_cancelamento_ = std::make_unique<plat::db::Query>();
    // DATA_CANCELAMENTO_NFE is the stored cancellation date or, when that is null, the database
    // server's current time. The cancellation therefore does not depend on the workstation's
    // clock.
    Q_cancelamento_->sql.assign({QStringLiteral("SELECT NF.CHAVE_ACESSO, NF.ID_NOTA_FISCAL, NF.NOTA_FISCAL NUMERO_DOCUMENTO, NF.SERIE, NF.SITUACAO,"),
                                 QStringLiteral("       NF.JUSTIFICATIVA_CANCELAMENTO, NF.DATA_EMISSAO, NVL(NF.DATA_CANCELAMENTO, SYSDATE) DATA_CANCELAMENTO_NFE"),
                                 QStringLiteral("  FROM KALVO_NFE.NOTA_FISCAL NF"),
                                 QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id_nota_fiscal")});
    for (QWidget* b : {static_cast<QWidget*>(btnEnvia), static_cast<QWidget*>(btnResolve), static_cast<QWidget*>(btnCancela)})
        habilitarBotao(b);
    events(btnEnvia).onClick = [this](QWidget*) { btnEnviaClick(); };
    events(btnResolve).onClick = [this](QWidget*) { btnResolveClick(); };
    events(btnCancela).onClick = [this](QWidget*) { btnCancelaClick(); };
    ligarDespacho();
}

// ---- buttons ----

void TF_eDoc::btnEnviaClick()
{
    // The billing date and the control flags are checked before the buttons are disabled. A silent
    // abort here leaves the screen as it was, with nothing to restore.
    verificarDataFaturamento();
    if (manager().FSemControle || FSemControle) {
        messageDlg(u("Atenção! \"Não poder ser efetuado o Envio do Documento Fiscal\"! Processo sem Controle."), MsgType::Warning);
        plat::abortSilently();
    }
    habilitarBotoes(false, false);
    // The destructor enables the buttons again on each way out: the early returns below, the
    // normal end and an exception.
    struct Volta { TF_eDoc* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    if (abaNFSeAtiva()) {
        enviarNFSeFacade(*selecionarNFSe());
        return;
    }
    // The CT-e test also asks that the MDF-e tab is not active, so the MDF-e wins when both tests
    // would be true. Keep the NF-e send last: it is the fallback when no other tab matched.
    if (!abaMDFeAtiva() && abaCTeAtiva()) {
        btnEnviaCTe();
        return;
    }
    if (abaMDFeAtiva()) {
        enviarMDFeFacade(*selecionarMDFe());
        return;
    }
    if (abaMDFeAtiva() || abaCTeAtiva() || abaNFSeAtiva()) {
        escreverLog(u("Envio: ") + u(C_eDoc::kIndisponivel), clRed);
        return;
    }
    enviarNFeFacade(*selecionarNFe());
    // After a completed send enviarNFeFacade has reopened Q_NFeSelecionada, so the two mails read
    // the rows with the server's answer already written.
    if (PageControl1->activePage() == TabSheetRomaneio) {
        EnviarEmailTransportadora(*Q_NFeSelecionada);
        enviarLayoutExpedicaoEmail(*Q_NFeSelecionada);
    }
}

void TF_eDoc::btnResolveClick()
{
    verificarDataFaturamento();
    // Either flag is enough to refuse, the Manager client's or the screen's own.
    if (manager().FSemControle || FSemControle) {
        messageDlg(u("Atenção! \"Não poder ser efetuado o Evento de Resolver\"! Processo sem Controle."), MsgType::Warning);
        plat::abortSilently();
    }
    habilitarBotoes(false, false);
    struct Volta { TF_eDoc* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    if (abaNFSeAtiva()) {
        resolverNFSeFacade(*selecionarNFSe());
        return;
    }
    if (!abaMDFeAtiva() && abaCTeAtiva()) {
        btnResolveCTe();
        return;
    }
    if (abaMDFeAtiva()) {
        resolverMDFeFacade(*selecionarMDFe());
        return;
    }
    if (abaMDFeAtiva() || abaCTeAtiva() || abaNFSeAtiva()) {
        escreverLog(u("Resolve: ") + u(C_eDoc::kIndisponivel), clRed);
        return;
    }
    resolverNFeFacade(*selecionarNFe());
}

void TF_eDoc::btnCancelaClick()
{
    verificarDataFaturamento();
    if (manager().FSemControle || FSemControle) {
        messageDlg(u("Atenção! \"Não poder ser efetuado o Cancelamento do Documento Fiscal\"! Processo sem Controle."),
                   MsgType::Warning);
        plat::abortSilently();
    }
    // Only the restoring half is set here. The buttons are disabled further down, after the
    // selection check and the confirmation, so a refusal before that point changes nothing.
    struct Volta { TF_eDoc* t; ~Volta() { t->habilitarBotoes(true, false); } } volta{this};
    if (!abaMDFeAtiva() && abaCTeAtiva()) {
        btnCancelaCTe();
        return;
    }
    if (abaMDFeAtiva()) {
        btnCancelaMDFe();
        return;
    }
    if (abaMDFeAtiva() || abaCTeAtiva()) {
        escreverLog(u("Cancelamento: ") + u(C_eDoc::kIndisponivel), clRed);
        return;
    }
    // There is no separate NFS-e branch before this, unlike in the send and the resolve. An NFS-e
    // comes down this same path, and cancelarNFeManager picks the right server call by asking
    // abaNFSeAtiva.
    plat::db::DataSet* selecao = selecionarNFe();
    try {
        if (!verificaSelecaoCancelamento(*selecao)) return;
        if (messageDlg(u("Deseja realmente Cancelar esta(s) NFe(s)?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes)
            return;
        RichProgresso->clear();
        // The answer is shared state that outlives the dialog. Without this reset, the reason and
        // the consent of an earlier cancellation would still be there if the dialog could not be
        // opened this time.
        C_eDoc::respostaCancelamento.justificativa.clear();
        C_eDoc::respostaCancelamento.cancelamento_nota = false;
        habilitarBotoes(false, false);
        gerenciaCancelamento(*selecao);
        if (utilizaSistemaMonitoramento) cancelarXMLViagemMonitoramento();
        if (C_eDoc::respostaCancelamento.cancelamento_nota && PageControl1->activePage() == TabSheetNFe)
            GroupCancelamento->setVisible(true);
    } catch (const plat::SilentAbort&) {
        // A silent abort restores the selection without logging. Other errors below are also
        // written to the log in red, which is the text the message box in cancelarNFeManager
        // refers to.
        restaurarSelecaoNFe(*selecao);
    } catch (const std::exception& e) {
        restaurarSelecaoNFe(*selecao);
        escreverLog(QString(), clRed);
        escreverLog(textoDe(e), clRed);
    }
}

// ---- selection ----

// ---- send ----

void TF_eDoc::enviarNFeFacade(plat::db::DataSet& selecao)
{
    try {
        // "E" asks for the checks of a send, while the resolve calls the same method with "R".
        if (!verificaSelecaoEnvioNFe(QStringLiteral("E"))) return;
        RichProgresso->clear();
        // Before the batch: the supplier-payment pre-authorizations and the card payments.
        antesDoEnvioNFe();
        TRetornoManager retorno;
        enviarLoteNFe(selecao, retorno);
        // The replies were written straight to the database, so the selection is read again before
        // the follow-up services and the screen use it.
        reabrirQ(*Q_NFeSelecionada);
        // After the answer: billing, slips, capture, bank slips, trip monitoring, traceability.
        depoisDoEnvioNFe(selecao);
    } catch (const plat::SilentAbort&) {
        restaurarSelecaoNFe(selecao);
    } catch (const std::exception& e) {
        restaurarSelecaoNFe(selecao);
        exibirLog(QString(), clRed);
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc::enviarLoteNFe(plat::db::DataSet& selecao, TRetornoManager& retorno)
{
    try {
        // A "1" means the Manager numbers the invoices itself. That is refused, since the batch
        // below uses the number, series and key held on the invoice row.
        if (manager().numeracaoAutomatica(QStringLiteral("NFE")) == u"1")
            erro(u("Atenção! Operação não permitida!") + "\r" + u("    O ducumento NF-e está com numeração") + "\r"
                 + u("      automática ativa no ManagerEdoc."));
        // With the purchase order tab visible, entry and exit invoices may not share a batch. Type
        // 1 counts as exit and any other value as entry, so types 1 and 0 together set both flags
        // and abort, while 1 and 1 go on.
        if (PageControl1->tabVisible(TabSheetOrdemCompra)) {
            bool saida = false, entrada = false;
            for (selecao.first(); !selecao.eof(); selecao.next())
                (inteiro(selecao, "TIPO_DOCUMENTO") == 1 ? saida : entrada) = true;
            if (saida && entrada) {
                messageBox(u("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de Devolução!"),
                           caption(), Btn::Ok, MsgType::Error);
                plat::abortSilently();
            }
        }
        exibirLog(u("Montando lote de envio NFe..."), clBlack);
        QStringList lote;
        // This number ties the two requests together: the batch is posted under it, and
        // consultaLote later filters by it to get the replies. Lines are sent in list order, so
        // the format line must stay ahead of the invoices.
        const double numeroLote = U_eDoc_TX2NFe::TTX2NFe::gerarNumeroLoteNFe(lote);
        lote << QStringLiteral("Formato=tx2");
        U_eDoc_TX2NFe::TTX2NFe tx2(contextoTX2());
        for (selecao.first(); !selecao.eof(); selecao.next()) {
            // A fresh TNFe for each invoice, so that no text or emission mode from the previous
            // one is carried over.
            TNFe nfe;
            nfe.id_nota = inteiro(selecao, "ID_NOTA_FISCAL");
            // Form 1 is the normal one, and just those invoices take on the Manager's current
            // mode. An invoice already marked with another form keeps it.
            if (inteiro(selecao, "FORMA_EMISSAO") == 1) setarContingenciaNFe(nfe);
            // The invoice is marked as in processing before anything is sent. If the reply never
            // arrives, it is left in a state that the resolve can pick up instead of looking
            // unsent.
            setarNFeProcessamento(nfe.id_nota);
            U_eDoc_TX2NFe::TTX2NFe::validarRegraTransportadora(nfe.id_nota);
            // Brings the number, series and key from the database into the selection. The log line
            // below shows that number, and the reply loop finds the invoice by that key.
            atualizarNumeracaoNFe(selecao);
            tx2.montarTX2NFe(nfe);
            lote << nfe.NFe;
            exibirLog(u("NFe ") + campo(selecao, "NUMERO_DOCUMENTO") + u(" adicionado ao lote."), clBlack);
        }
        exibirLog(u("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
        const QString envio = postarLote(lote);
        // The answer to the post is checked for an error but holds no result used here. The
        // situations come from the consult that follows, one line per invoice.
        validaException(envio);
        exibirLog(u("Processando retorno..."), clBlack);
        const QString consulta = manager().get(consultaLote(numeroLote));
        validaException(consulta);
        const QString modo = obterFormaEmissaoNFe().descricao;
        for (const QString& linha : linhasDe(consulta)) {
            const QString chave = chaveDaLinha(linha);
            // Lines without a key, or with a key outside the selection, are skipped. A successful
            // locate also moves the cursor, and the id read on the next line depends on that.
            if (chave.isEmpty() || !selecao.locate(QStringLiteral("CHAVE_ACESSO"), plat::Variant(chave))) continue;
            retorno = lerRetornoManager(numero(selecao, "ID_NOTA_FISCAL"), QString(), linha, modo, false);
            // The key must be set before the reply is applied, because the XML request, the
            // discard and the EPEC resend all use it.
            retorno.chaveAcesso = chave;
            // The reader leaves the EPEC flag off; the batch's resend needs it, by the reader's
            // own rule (an NF-e whose line names " EPEC " or whose key has emission digit 4).
            retorno.EPEC = chave.mid(20, 2) == u"55" && (linha.contains(QLatin1String(" EPEC ")) || chave.mid(34, 1) == u"4");
            // With true, an EPEC invoice still in processing is discarded and sent again. That
            // second send replaces retorno, so the line below shows the newer reply.
            aplicarRetornoNFe(retorno, true);
            exibirRetornoDocumento(retorno, QStringLiteral("NFe"));
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        // The failure is raised again for enviarNFeFacade, which restores the selection and logs
        // it. Invoices handled before the failure keep the situation already written.
        erro(textoDe(e));
    }
}

void TF_eDoc::enviarNFe(double id_nota, const QString& chave_acesso, TRetornoManager& retorno)
{
    // Sends one invoice outside the batch and has no error handling of its own, so failures go to
    // the caller. It is what the EPEC resend in aplicarRetornoNFe uses.
    exibirLog(u("Envio NFe..."), clBlack);
    QStringList lote;
    const double numeroLote = U_eDoc_TX2NFe::TTX2NFe::gerarNumeroLoteNFe(lote);
    lote << QStringLiteral("Formato=tx2");
    setarNFeProcessamento(id_nota);
    TNFe nfe;
    nfe.id_nota = static_cast<int>(id_nota);
    U_eDoc_TX2NFe::TTX2NFe(contextoTX2()).montarTX2NFe(nfe);
    // The extra line goes after the invoice text and is sent in this single form alone, not in the
    // batch.
    lote << nfe.NFe << QStringLiteral("ignorarmodo=true");
    exibirLog(u("Enviando NFe...aguardando retorno da SEFAZ"), clBlack);
    const QString envio = postarLote(lote);
    validaException(envio);
    exibirLog(u("Processando retorno..."), clBlack);
    const QString consulta = manager().get(consultaLote(numeroLote));
    validaException(consulta);
    const QStringList linhas = linhasDe(consulta);
    // value(0) gives an empty string when the consult returned no line, so an empty answer goes to
    // the reader instead of causing an out-of-range access.
    retorno = lerRetornoManager(id_nota, QString(), linhas.value(0), QString(), false);
    retorno.chaveAcesso = chave_acesso;
    // False prevents a further resend: this method is itself called from the EPEC branch, and true
    // could make the two call each other again and again.
    aplicarRetornoNFe(retorno, false);
    exibirRetornoDocumento(retorno, QStringLiteral("NFe"));
}

// The batch as the one form field "arquivo", encoded.
QString TF_eDoc::postarLote(const QStringList& lote)
{
    // The lines are joined first and encoded as a whole. An "&", an "=" or a line break inside an
    // invoice text therefore stays part of the one field and cannot split the form.
    return manager().postForm(QStringLiteral("/ManagerAPIWeb/nfe/envia"),
                              {QStringLiteral("arquivo=") + CodificaURL(lote.join(QStringLiteral("\r\n")))});
}

QString TF_eDoc::consultaLote(double numeroLote) const
{
    // The order of Campos fixes the position of each value in the reply lines. chave must stay
    // second, because chaveDaLinha takes the key from there. The 'f' format with no decimals
    // writes 1234567 as such, where the default would give 1.23457e+06 and match no batch.
    return QStringLiteral("/ManagerAPIWeb/nfe/consulta?Campos=nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,"
                          "dtCancelamento,dtAutorizacao,nnf,serie,nprotcanc,xmldestinatario&Visao=TspdNFe&Filtro=lote=")
        + QString::number(numeroLote, 'f', 0);
}

QStringList TF_eDoc::linhasDe(const QString& texto)
{
    // Splits at carriage return plus line feed and drops blank lines, so an ending line break adds
    // no entry. Kept lines are not trimmed, which leaves their fields as received.
    QStringList out;
    for (const QString& l : texto.split(QStringLiteral("\r\n")))
        if (!l.trimmed().isEmpty()) out << l;
    return out;
}

// The access key of a batch consult line: its second field, split at the configured delimiter
// as the line's reader splits it.
QString TF_eDoc::chaveDaLinha(const QString& linha) const
{
    // A blank delimiter falls back to "|", since splitting at an empty string would cut the line
    // between characters. "135|KEY|100" gives KEY, and a line with fewer than two fields gives an
    // empty string, which the batch loop skips.
    const QString d = manager_->delimitador.isEmpty() ? QStringLiteral("|") : manager_->delimitador;
    return linha.split(d).value(1).trimmed();
}

U_eDoc_TX2NFe::TContextoTX2NFe TF_eDoc::contextoTX2()
{
    U_eDoc_TX2NFe::TContextoTX2NFe c;
    c.ambiente = lblAmbiente->text();
    c.impressoraPadraoEscolhida = ComboBoxImpressoras->currentIndex() == 0;
    // Both callbacks keep a pointer to this screen, so a context must not be used after the screen
    // is gone.
    c.log = [this](const QString& texto, TColor cor) { exibirLog(texto, cor); };
    c.setarNFeDigitacao = [this](double id) { setarNFeDigitacao(id); };
    return c;
}

// ---- replies ----

void TF_eDoc::aplicarRetornoNFe(TRetornoManager& retorno, bool emLote)
{
    // The situation is copied because the resend below overwrites retorno. A situation not listed
    // here, an empty one included, writes nothing to the invoice.
    const QString s = retorno.situacao;
    if (s == u"A") {
        // The authorization is saved before the XML is fetched, so a failing XML request cannot
        // lose the protocol.
        setarNFeAutorizada(retorno);
        gravarXMLNFe(retorno);
    } else if (s == u"G") {
        setarNFeDenegada(retorno.id_documento);
    } else if (s == u"C") {
        setarSituacaoNFeCancelada(retorno.id_documento, retorno.chaveAcesso, retorno.protocoloCancelamento,
                                  retorno.dataCancelamento);
    } else if (s == u"P") {
        setarNFeProcessamento(retorno.id_documento);
        U_eDoc_TX2NFe::TTX2NFe::validarRegraTransportadora(retorno.id_documento);
        if (retorno.EPEC && emLote) {
            // The copies are needed: enviarNFe assigns a new reply to retorno before it sets the
            // key from its argument. Passed directly, retorno.chaveAcesso would be overwritten by
            // then and the key lost.
            const double id = retorno.id_documento;
            const QString chave = retorno.chaveAcesso;
            // The server's copy goes first, so that the same key can be sent again. If the discard
            // raises, the resend does not happen.
            descartarNFe(chave);
            enviarNFe(id, chave, retorno);
        }
    } else if (s == u"D") {
        // The invoice is discarded at the server, then opened for editing, then set back to form
        // 1, so the next batch gives it the mode in force at that time. A failed discard raises,
        // and the invoice is not reopened while the server still holds it.
        descartarNFe(retorno.chaveAcesso);
        setarNFeDigitacao(retorno.id_documento);
        setarFormaEmissaoNFe(retorno.id_documento, 1);
    }
}

void TF_eDoc::setarNFeAutorizada(const TRetornoManager& r)
{
    // The NFS-e hook calls this too, so the situation is checked here and not left to the caller.
    if (r.situacao != u"A") return;
    // The date stays text and is converted by the database with the mask shown, day first, as in
    // 05/03/2020 14:30:00. The block ends with its own commit, so a caller cannot roll this update
    // back later.
    executar({QStringLiteral("begin"),
              QStringLiteral("  update KALVO_NFE.NOTA_FISCAL set SITUACAO = 'A',"),
              QStringLiteral("         DATA_AUTORIZACAO = TO_DATE(:data_autorizacao, 'dd/MM/YYYY HH24:MI:ss'),"),
              QStringLiteral("         NUMERO_PROTOCOLO = :numero_protocolo"),
              QStringLiteral("   where ID_NOTA_FISCAL = :id_nota;"),
              QStringLiteral("  commit;"),
              QStringLiteral("end;")},
             [&](plat::db::Query& q) {
                 q.param(QStringLiteral("data_autorizacao")).setAsString(r.dataAutorizacao);
                 q.param(QStringLiteral("numero_protocolo")).setAsString(r.protocolo);
                 q.param(QStringLiteral("id_nota")).setAsFloat(r.id_documento);
             },
             u("Problemas ao setar a NFe para Autorizada"));
}

void TF_eDoc::gravarXMLNFe(const TRetornoManager& r)
{
    QString xml = r.xmlDestinatario;
    // The batch consult asks for the recipient's XML, but the consult in consultarNFeManager does
    // not. A reply from there may come without it, and then it is fetched by key.
    if (xml.trimmed().isEmpty()) {
        xml = manager().get(QStringLiteral("/ManagerAPIWeb/nfe/xml?ChaveNota=") + r.chaveAcesso);
        // An error text from the server must not be stored as the invoice's XML, so two spaces are
        // saved in its place.
        if (xml.contains(QLatin1String("EXCEPTION"), Qt::CaseInsensitive)) xml = QStringLiteral("  ");
    }
    plat::db::Query q;
    q.sql.assign({QStringLiteral("UPDATE KALVO_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :xml WHERE ID_NOTA_FISCAL = :id_nota")});
    q.param(QStringLiteral("xml")).setAsMemo(xml);
    q.param(QStringLiteral("id_nota")).setAsFloat(r.id_documento);
    q.execSql();
}

void TF_eDoc::setarContingenciaNFe(TNFe& nfe)
{
    // Applies whatever mode the Manager is in, the normal one included, not just a contingency.
    // The code goes to the invoice row and the description to nfe for the text built later.
    const TFormaEmissao forma = obterFormaEmissaoNFe();
    nfe.descricaoFormaEmissao = forma.descricao;
    setarFormaEmissaoNFe(nfe.id_nota, forma.codigo);
}

void TF_eDoc::atualizarNumeracaoNFe(plat::db::DataSet& selecao)
{
    const double id = numero(selecao, "ID_NOTA_FISCAL");
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT NOTA_FISCAL NUMERO_DOCUMENTO, SERIE, CHAVE_ACESSO FROM KALVO_NFE.NOTA_FISCAL"),
                  QStringLiteral(" WHERE ID_NOTA_FISCAL = :id_nota")});
    q.param(QStringLiteral("id_nota")).setAsFloat(id);
    q.open();
    if (!q.isEmpty()) {
        // Copies just the fields that the target dataset has, so the same code serves selections
        // with different columns.
        auto escrever = [&](plat::db::DataSet& ds) {
            ds.edit();
            for (const char* c : {"NUMERO_DOCUMENTO", "SERIE", "CHAVE_ACESSO"})
                if (plat::db::Field* f = ds.findField(QString::fromLatin1(c))) f->setValue(q.field(QString::fromLatin1(c)).value());
            ds.post();
        };
        plat::db::DataSet* principal = datasetPrincipal();
        // When the screen's main dataset is a different object from the selection, both need the
        // new values. Its record number is saved and put back, so the user's position does not
        // move while the batch runs. When they are the same object, one write is enough.
        if (principal && principal != &selecao) {
            const int marca = principal->recNo();
            if (principal->locate(QStringLiteral("ID_NOTA_FISCAL"), plat::Variant(id))) escrever(*principal);
            principal->setRecNo(marca);
        }
        escrever(selecao);
    }
    // Lets the screen repaint between invoices. It also delivers waiting clicks, which is why the
    // buttons have to stay disabled during the loop.
    QCoreApplication::processEvents();
}

// ---- resolve, consult, discard ----

void TF_eDoc::resolverNFeFacade(plat::db::DataSet& Q_Notas)
{
    RichProgresso->clear();
    const int modo = obterFormaEmissaoNFe().codigo;
    // Forms 1 and 3 go on. The value 3 is the SCAN mode, the same one that
    // verificaSelecaoCancelamento compares with.
    if (modo != 1 && modo != 3) {
        messageDlg(u("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), MsgType::Warning);
        return;
    }
    if (!verificaSelecaoEnvioNFe(QStringLiteral("R"))) return;
    QList<double> resolvidas;
    try {
        for (Q_Notas.first(); !Q_Notas.eof(); Q_Notas.next()) {
            const double id = numero(Q_Notas, "ID_NOTA_FISCAL");
            // The id is noted before the attempt. resolverNFe logs its errors instead of raising
            // them, so the services afterwards receive each invoice tried, not just those that
            // ended well.
            resolvidas << id;
            const QString chave = campo(Q_Notas, "CHAVE_ACESSO");
            // Without an access key the server has nothing to look up, so the invoice just goes
            // back to editing. With a key, the server decides.
            if (!chave.trimmed().isEmpty()) {
                TRetornoManager r;
                resolverNFe(id, chave, r);
            } else {
                exibirLog(u("Resolvendo NFe..."), clBlack);
                setarNFeDigitacao(id);
                exibirLog(u("NFe Resolvida!!"), clBlack);
            }
            exibirLog(QString(), clBlack);
        }
        restaurarSelecaoNFe(Q_Notas);
        // The resolve is the retry of the services that failed after the authorization.
        servicosAposResolverNFe(resolvidas);
    } catch (const plat::SilentAbort&) {
        restaurarSelecaoNFe(Q_Notas);
    } catch (const std::exception& e) {
        restaurarSelecaoNFe(Q_Notas);
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc::resolverNFe(double id_nota, const QString& chave_acesso, TRetornoManager& retorno)
{
    try {
        exibirLog(u("Consultando NFe ..."), clBlack);
        // Consults before resolving, because the server may already have a final answer that was
        // not written here.
        TRetornoManager consultado = consultarNFeManager(chave_acesso, id_nota);
        const QString s = consultado.situacao.toUpper();
        // Just these open states, and an empty one, need the resolve request. Another answer, such
        // as "A" or "C", is taken as it is and applied below.
        if (s == u"P" || s.isEmpty() || s == u"REGISTRADA" || s == u"ENVIADA" || s == u"RECEBIDA") {
            exibirLog(u("Setando parâmetros ..."), clBlack);
            exibirLog(u("Resolvendo NFe..."), clBlack);
            try {
                const QString r = manager().postForm(QStringLiteral("/ManagerAPIWeb/nfe/resolve"),
                                                     {QStringLiteral("chaveNota=") + CodificaURL(chave_acesso)});
                validaException(r);
                retorno = lerRetornoManager(id_nota, QString(), r.trimmed(), QString(), false);
            } catch (const std::exception& e) {
                const QString msg = textoDe(e);
                // When the server does not know the invoice, or the certificate has expired, no
                // discard is tried and the emission form stays. Other errors discard the server's
                // copy and return the form to 1. Either way the invoice goes back to editing, and
                // the error travels on to the handler below, which logs it.
                if (!msg.contains(QLatin1String("EspdManNFeHandleNotFoundException"))
                    && !msg.toUpper().contains(u("CERTIFICADO VENCIDO"))) {
                    descartarNFe(chave_acesso);
                    setarFormaEmissaoNFe(id_nota, 1);
                }
                setarNFeDigitacao(id_nota);
                throw;
            }
        } else {
            retorno = consultado;
        }
        // A reply may come without the key, and applying it needs one for the XML request or the
        // discard.
        if (retorno.chaveAcesso.isEmpty()) retorno.chaveAcesso = chave_acesso;
        exibirLog(u("Processando retorno..."), clBlack);
        aplicarRetornoNFe(retorno, true);
        exibirRetornoDocumento(retorno, QStringLiteral("NFe"));
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

TRetornoManager TF_eDoc::consultarNFeManager(const QString& chave_acesso, double id_nota)
{
    // Asks for one line at most. The field names and their count differ from those in
    // consultaLote, so this reply is read by converterSituacaoManager and not by the batch reader.
    // Keep the list and its reader in step.
    const QString r = manager().get(QStringLiteral("/ManagerAPIWeb/nfe/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,"
                                                   "situacao,envemail,email,dtCancelamento,dtAutorizacao,numero,serie,nprotcanc"
                                                   "&Filtro=chave=")
                                    + chave_acesso);
    validaException(r);
    TRetornoManager retorno;
    manager().converterSituacaoManager(r.trimmed(), retorno, id_nota);
    return retorno;
}

void TF_eDoc::descartarNFe(const QString& chave_acesso)
{
    try {
        const QString r = manager().postForm(QStringLiteral("/ManagerAPIWeb/nfe/descarta"),
                                             {QStringLiteral("chaveNota=") + CodificaURL(chave_acesso)});
        validaException(r);
    } catch (const std::exception& e) {
        // A failed discard is raised and not just logged, so callers stop before they reopen or
        // resend the invoice.
        erro(u("Problemas ao descartar NFe do Manager e-Doc!") + textoDe(e));
    }
}

// ---- cancellation ----

bool TF_eDoc::VerificaBO(double AID_NFe)
{
    // True when the invoice's order has a return occurrence, which rules out cancelling. COUNT(*)
    // returns one row even when nothing matches, so field 0 can be read without an empty check.
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT COUNT(*) FROM KALVO_VEN.BOLETIM_OCORRENCIA_DEV_ITEM B, KALVO_MAT.NOTA_SAIDA NS"),
                  QStringLiteral(" WHERE NS.ID_NOTA_FISCAL = :id_nota"),
                  QStringLiteral("   AND B.SEQUENCIAL_PEDIDO = NS.SEQUENCIAL_PEDIDO")});
    q.param(QStringLiteral("id_nota")).setAsFloat(AID_NFe);
    q.open();
    return q.field(0).asInteger() > 0;
}

bool TF_eDoc::verificaSelecaoCancelamento(plat::db::DataSet& selecao)
{
    // Starts as "0" and becomes "1" as soon as one exit invoice is counted. The cancellation
    // dialog receives it later for its reprint check.
    tipoCancelamento = QStringLiteral("0");
    QStringList naoAutorizadas;
    int contadas = 0, scan = 0;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        // An invoice with a return occurrence gets a notice and is passed over without being
        // counted. One such invoice beside an authorized one still lets the selection through with
        // a count of 1, and alone it leaves 0 and is refused below. The number is padded to eight
        // digits, 1234 showing as 00001234.
        if (VerificaBO(numero(selecao, "ID_NOTA_FISCAL"))) {
            messageDlg(u("Nota fiscal [") + QStringLiteral("%1").arg(inteiro(selecao, "NUMERO_DOCUMENTO"), 8, 10, QLatin1Char('0'))
                           + u("] ") + "\r" + u("contem Ocorrencia de Devolução não podendo ser cancelada!"),
                       MsgType::Information);
            continue;
        }
        if (campo(selecao, "SITUACAO") != u"A") naoAutorizadas << campo(selecao, "NUMERO_DOCUMENTO");
        if (inteiro(selecao, "TIPO_DOCUMENTO") == 1) tipoCancelamento = QStringLiteral("1");
        ++contadas;
        if (inteiro(selecao, "FORMA_EMISSAO") == 3) ++scan;
    }
    auto aviso = [](const QString& t) {
        messageDlg(t, MsgType::Warning);
        return false;
    };
    // One invoice that is not authorized refuses the whole selection, before the user is asked to
    // confirm.
    if (!naoAutorizadas.isEmpty())
        return aviso(u("Não é permitido o cancelamento da(s) nota(s) ") + naoAutorizadas.join(u',')
                     + u(" pois somente é permitido o cancelamento de notas fiscais Autorizadas! "));
    if (contadas == 0) return aviso(u("Atenção! Selecione uma nota para prosseguir! "));
    // Invoices issued in form 3 can be cancelled just while the Manager itself is in that form.
    if (scan > 0 && obterFormaEmissaoNFe().codigo != 3)
        return aviso(u("Atenção! Para prosseguir altere o modo de emissão para SCAN, pois existe NFe selecionada "
                       "transmitida em Contigência SCAN "));
    if (V_ValidaSigSifApuracaoFechamentoAbate)
        return aviso(u("Atenção! Operação não permitida, Data de Abate está fechada na Apuração do Mapa de Abate SIGSIF. "
                       "Caso seja necessário reabra a apuração.!"));
    if (V_ExistGuiaRecolhimento)
        return aviso(u("Atenção! Operação não permitida, Nota(s) de Entrada de Acerto selecionada(s) possui(em) Guia(s) de "
                       "Recolhimento de ICMS vinculada(s). Deverá excluir todas as Guia Recolhimento ICMS Antes de "
                       "prosseguir com o cancelamento."));
    return true;
}

void TF_eDoc::gerenciaCancelamento(plat::db::DataSet& selecao)
{
    namespace reg = fiscal_dialogs::api::DialogRegistry;
    using fiscal_dialogs::api::ITF_eDocCancelamento;
    const auto* fabrica = reg::get<ITF_eDocCancelamento::Fabrica>(QString::fromLatin1(ITF_eDocCancelamento::kNome));
    // Without a registered dialog the method ends after a notice. The consent was reset by the
    // button, so nothing is cancelled.
    if (!fabrica || !*fabrica) {
        messageDlg(reg::unavailableText(QString::fromLatin1(ITF_eDocCancelamento::kNome)), MsgType::Warning);
        return;
    }
    abrirParametrosVendasNFe();
    std::unique_ptr<ITF_eDocCancelamento> dialogo = (*fabrica)(*this);
    dialogo->setImprime(imprimeCancelamento_);
    dialogo->limparJustificativa();
    dialogo->validaReimpressao(tipoCancelamento);
    dialogo->ShowModal();
    // Kept on the screen because cancelarNFeBanco needs it later, after the dialog has been
    // destroyed.
    varios_ = dialogo->vVariosDocumentosComLeitor();
    if (!C_eDoc::respostaCancelamento.cancelamento_nota) return;
    // A company without a parameter row counts as not using the NF-e, so its invoices take the
    // printed-note path.
    const bool utilizaNFe = !Q_ParametrosVendas->isEmpty() && inteiro(*Q_ParametrosVendas, "UTILIZA_NFE") != 0;
    // The occurrence check is repeated, since the selection may still hold the invoices passed
    // over earlier. Each invoice is settled by itself: an error in the third ends the loop but
    // leaves the first two cancelled.
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        if (VerificaBO(numero(selecao, "ID_NOTA_FISCAL"))) continue;
        if (utilizaNFe) cancelarNFeManager(campo(selecao, "CHAVE_ACESSO"), numero(selecao, "ID_NOTA_FISCAL"));
        else cancelarNotaImpressa(numero(selecao, "ID_NOTA_FISCAL"));
    }
    restaurarSelecaoNFe(selecao);
}

void TF_eDoc::abrirParametrosVendasNFe()
{
    Q_ParametrosVendas->close();
    Q_ParametrosVendas->param(QStringLiteral("codigo_empresa")).setAsInteger(codigoEmpresaPrincipal());
    Q_ParametrosVendas->open();
}

void TF_eDoc::abrirCancelamento(double id_nota)
{
    plat::db::Query& q = *Q_cancelamento_;
    // The row is reused while it belongs to the same invoice, so its values are those of the
    // moment it was opened. Close the query first where the current situation is needed.
    if (q.active() && !q.isEmpty() && numero(q, "ID_NOTA_FISCAL") == id_nota) return;
    q.close();
    q.param(QStringLiteral("id_nota_fiscal")).setAsFloat(id_nota);
    q.open();
}

void TF_eDoc::cancelarNFeManager(const QString& chave_acesso, double id_nota)
{
    // Forces a fresh read, because the check on the next lines must see the situation as it is now
    // and not as a previous call left it.
    Q_cancelamento_->close();
    abrirCancelamento(id_nota);
    plat::db::Query& qc = *Q_cancelamento_;
    if (qc.isEmpty() || campo(qc, "SITUACAO") != u"A") {
        messageDlg(u("Atenção! Somente é permitido cancelar uma nota fiscal eletrônica na situação \"Autorizada\"!"),
                   MsgType::Warning);
        return;
    }
    {
        // An invoice listed in an MDF-e cannot be cancelled unless that manifest is itself in
        // situation D or C. The first one found supplies the description for the message.
        plat::db::Query m;
        m.sql.assign({QStringLiteral("SELECT SUBSTR(KALVO_NFE.DESCRICAO_SITUACAO(M.SITUACAO), 1, 100) DESCRICAO_SITUACAO"),
                      QStringLiteral("  FROM KALVO_FIS.MDFE M, KALVO_FIS.MDFE_DOCUMENTO D"),
                      QStringLiteral(" WHERE D.ID_NOTA_FISCAL = :id_nota AND M.ID_MDFE = D.ID_MDFE"),
                      QStringLiteral("   AND M.SITUACAO NOT IN ('D', 'C')")});
        m.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
        m.open();
        if (!m.isEmpty()) {
            messageDlg(u("Atenção! A Nota Fiscal não poderá ser cancelada pois está ligada a um MDFe que está com a situação ")
                           + QStringLiteral("\"") + m.field(0).asString() + QStringLiteral("\"!"),
                       MsgType::Warning);
            return;
        }
    }
    // Taken while the row is known to be current, and passed on so that the database cancellation
    // uses the server's date.
    const plat::DateTime data = qc.field(QStringLiteral("DATA_CANCELAMENTO_NFE")).asDateTime();
    setarNFeProcessamento(id_nota);
    mensagemCancelamento.clear();
    if (!C_eDoc::respostaCancelamento.cancelamento_nota) return;
    plat::db::Database* db = qc.database();
    try {
        exibirLog(u("Configurando Cancelamento..."), clBlack);
        // Starts a transaction just when none is open. Otherwise the commit or rollback below
        // settles the one already running, together with whatever it holds.
        if (db && !db->inTransaction()) db->startTransaction();
        // The cancellation is written to the database before the server is asked, and also leaves
        // the justification that the request sends. A refusal can then be undone by rolling back.
        cancelarNFeBanco(id_nota, data);
        exibirLog(u("Carregando dados Cancelamento..."), clBlack);
        exibirLog(u("Recebendo Retorno..."), clBlack);
        const bool nfse = abaNFSeAtiva();
        TRetornoManager retorno;
        if (nfse) {
            const QString r = cancelarNFSeManager(id_nota);
            validaException(r);
            // For an NFS-e the consulted situation is replaced by "C", so this path ends in the
            // commit unless an error is raised before it.
            retorno = validaRetornoCancelamento(r, id_nota, chave_acesso);
            // The city hall answers no protocol: the cancellation counts from today's server date.
            retorno.situacao = QStringLiteral("C");
            retorno.protocoloCancelamento.clear();
            retorno.dataCancelamento = dataDoServidor();
            mensagemCancelamento = u("Cancelamento de NFSe feito com sucesso!");
        } else {
            retorno = cancelarNFeNoManager(chave_acesso, id_nota);
        }
        // Just situation "C" counts as cancelled. Another one undoes the database part, and the
        // server's message is still shown below.
        if (retorno.situacao != u"C") {
            if (db && db->inTransaction()) db->rollback();
            exibirLog(QString(), clGreen);
        } else {
            if (db && db->inTransaction()) db->commit();
            if (!nfse) {
                // Comes after the commit, because its update block commits by itself and has to
                // work on a transaction that is already settled.
                setarSituacaoNFeCancelada(id_nota, chave_acesso, retorno.protocoloCancelamento, retorno.dataCancelamento);
                cancelarFaturamentoSupplierPay(id_nota);
            }
            exibirLog(QString(), clGreen);
        }
        exibirLog(mensagemCancelamento, clGreen);
        mensagemCancelamento.clear();
    } catch (const std::exception& e) {
        // The database part is undone before the message box waits for the user, so no transaction
        // stays open meanwhile. The error is then raised again for btnCancelaClick, which restores
        // the selection and logs it.
        if (db && db->inTransaction()) db->rollback();
        if (!Q_ParametrosVendas->active()) abrirParametrosVendasNFe();
        const bool utilizaNFe = !Q_ParametrosVendas->isEmpty() && inteiro(*Q_ParametrosVendas, "UTILIZA_NFE") != 0;
        messageBox(utilizaNFe ? u("Ocorreu um erro durante o cancelamento da NFe.") + "\r"
                                    + u("Verifique a mensagem destacada em vermelho no campo \"Progresso\" !")
                              : u("Ocorreu um erro durante o cancelamento da NFe.") + "\r" + u("Segue abaixo o erro retornado.")
                                    + "\r" + textoDe(e),
                   caption(), Btn::Ok, MsgType::Error);
        throw;
    }
}

// The NF-e cancellation at the server and its consulted state.
TRetornoManager TF_eDoc::cancelarNFeNoManager(const QString& chave_acesso, double id_nota)
{
    // justificativaCancelamento_ is filled by cancelarNFeBanco, so that call has to come first.
    const auto [cnpj, grupo] = cnpjEGrupo();
    // Each value of the body is encoded: a justification holding "&" or "=" must not cut or
    // add fields.
    const QString r = manager().postForm(
        QStringLiteral("/ManagerAPIWeb/nfe/cancela"),
        {QStringLiteral("ChaveNota=") + CodificaURL(chave_acesso) + QStringLiteral("&Justificativa=")
             + CodificaURL(justificativaCancelamento_),
         QStringLiteral("CNPJ=") + CodificaURL(cnpj), QStringLiteral("Grupo=") + CodificaURL(grupo)});
    validaException(r);
    return validaRetornoCancelamento(r, id_nota, chave_acesso);
}

QString TF_eDoc::cancelarNFSeManager(double id_nota)
{
    // The NFS-e is named to the server by city, series and number instead of an access key. The id
    // goes along as plain digits, without an exponent.
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT NF.SERIE, NF.NOTA_FISCAL, E.CIDADE FROM KALVO_NFE.NOTA_FISCAL NF, KALVO_FIS.EMPRESA E"),
                  QStringLiteral(" WHERE NF.ID_NOTA_FISCAL = :id_nota AND E.CODIGO_EMPRESA = NF.CODIGO_EMPRESA")});
    q.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
    q.open();
    const auto [cnpj, grupo] = cnpjEGrupo();
    return manager().postForm(QStringLiteral("/ManagerAPIWeb/nfse/cancela"),
                              {QStringLiteral("NomeCidade=") + CodificaURL(campo(q, "CIDADE")),
                               QStringLiteral("SerieRPS=") + CodificaURL(campo(q, "SERIE")),
                               QStringLiteral("NumRPS=") + CodificaURL(campo(q, "NOTA_FISCAL")),
                               QStringLiteral("IDIntegracao=") + QString::number(id_nota, 'f', 0),
                               QStringLiteral("CNPJ=") + CodificaURL(cnpj), QStringLiteral("Grupo=") + CodificaURL(grupo)});
}

// The company's CNPJ digits and Manager group, as the cancel bodies name them.
std::pair<QString, QString> TF_eDoc::cnpjEGrupo()
{
    garantirParametros();
    plat::db::Query& p = manager().Q_Parametros;
    // Both values are empty when there is no parameter row. The CNPJ loses its punctuation, so
    // 12.345.678/0001-95 is sent as 12345678000195.
    if (!p.active() || p.isEmpty()) return {};
    return {campo(p, "CNPJ").remove(QRegularExpression(QStringLiteral("\\D"))), campo(p, "EDOC_GRUPO")};
}

// Today's date of the database server as dd/MM/yyyy.
QString TF_eDoc::dataDoServidor()
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT TO_CHAR(SYSDATE, 'DD/MM/YYYY') FROM DUAL")});
    q.open();
    return q.field(0).asString();
}

void TF_eDoc::cancelarNFeBanco(double id_nota, const plat::DateTime& data_cancelamento)
{
    abrirCancelamento(id_nota);
    QString justificativa = C_eDoc::respostaCancelamento.justificativa;
    // The justification is the user's text, else the one stored on the invoice, else a fixed
    // sentence. The result is written back to the shared answer, so the second call made from
    // setarSituacaoNFeCancelada uses the same text.
    if (justificativa.trimmed().isEmpty()) {
        const plat::db::Field& f = Q_cancelamento_->field(QStringLiteral("JUSTIFICATIVA_CANCELAMENTO"));
        justificativa = f.isNull() || f.asString().isEmpty() ? u("Erro na Digitação da Nota Fiscal") : f.asString();
        C_eDoc::respostaCancelamento.justificativa = justificativa;
    }
    justificativaCancelamento_ = justificativa;
    cancelarNFeNoBanco(id_nota, data_cancelamento, justificativa, varios_);
}

TRetornoManager TF_eDoc::validaRetornoCancelamento(const QString& retorno, double id_nota, const QString& chave_acesso)
{
    const QString d = manager_->delimitador.isEmpty() ? QStringLiteral("|") : manager_->delimitador;
    const QStringList partes = retorno.split(d);
    // The message is what follows the second delimiter, joined again in case it holds the
    // delimiter itself: "a|b|x|y" gives "x|y". The situation is not taken from this reply but from
    // a new consult.
    mensagemCancelamento = partes.mid(2).join(d).trimmed();
    return consultarNFeManager(chave_acesso, id_nota);
}

QString TF_eDoc::buscarXMLCancelamentoNFe(const QString& chave_acesso)
{
    try {
        const QString r = manager().get(
            QStringLiteral("/ManagerAPIWeb/nfe/consulta?limite=1&Campos=xmlcancdestinatario&Visao=TspdNFe&Filtro=chave=")
            + chave_acesso);
        validaException(r);
        const QString xml = r.mid(9);
        const QString fim = QStringLiteral("</procCancNFe>");
        const qsizetype p = xml.indexOf(fim);
        // Cuts right after the closing tag, so that whatever the reply carries behind the XML is
        // not stored.
        return p < 0 ? xml.left(13) : xml.left(p + fim.size());
    } catch (const std::exception&) {
        // A failed request gives an empty text instead of an error, so a cancellation already
        // accepted is still recorded, just without its XML.
        return {};
    }
}

void TF_eDoc::setarSituacaoNFeCancelada(double id_nota, const QString& chave_acesso, const QString& protocolo,
                                        const QString& data_cancelamento)
{
    abrirCancelamento(id_nota);
    // Fetched before the database is written, so the update does not wait on the server in the
    // middle of its work.
    const QString xml = buscarXMLCancelamentoNFe(chave_acesso);
    // This method is also reached from aplicarRetornoNFe, when a consult finds the invoice
    // cancelled and no cancellation was written here yet.
    cancelarNFeBanco(id_nota, Q_cancelamento_->field(QStringLiteral("DATA_CANCELAMENTO_NFE")).asDateTime());
    plat::db::Query q;
    // Replication mode is switched on just around the update. The inner handler switches it off on
    // failure too, or it would stay on after the block, and then raises the same error again. The
    // commit is reached just when the update succeeded.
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
    q.param(QStringLiteral("xml")).setAsMemo(xml);
    q.param(QStringLiteral("protocolo")).setAsString(protocolo);
    q.param(QStringLiteral("data_cancelamento")).setAsString(data_cancelamento);
    q.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
    try {
        q.execSql();
    } catch (const std::exception& e) {
        erro(textoDe(e));
    }
}

} // namespace U_eDoc
