// The NFS-e tab of both e-document manager screens: the batch of RPS texts sent to the
// e-document manager server and the reading of its reply line by line (an RPS the server already
// holds is consulted by number and series; any other line goes through the key dialog, the
// resolve and the consult by handle), the resolve of invoices in processing, the discard of an
// RPS, the e-mail of authorized or cancelled NFS-e and the tab's status display. The back-ends
// answer the hooks: their session, company values, builder context and invoice writers.
#include "fiscal_documents/C_eDoc.h"

#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/service/U_eDoc_TX2NFSe.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/Rotinas.h"
#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace C_eDoc {

using namespace plat::ui;
using plat::u;
using U_ClienteManager::clBlack;
using U_ClienteManager::clGreen;
using U_ClienteManager::clRed;
using U_ControleTipoDocumento::TNFe;
using Rotinas::CodificaURL;
namespace reg = fiscal_dialogs::api::DialogRegistry;

namespace {

using fiscal_documents::campos::erro;
using fiscal_documents::campos::textoDe;
using fiscal_documents::campos::campo;
using fiscal_documents::campos::numero;
// Fixed notation with no decimals keeps the id as plain digits for the server's filter. The
// default format would turn 12345678 into 1.23457e+07, which matches no integration id.
QString idTexto(double id) { return QString::number(id, 'f', 0); }

// The fields every NFS-e consult asks for, in the order its reply lines hold them.
const QString kCamposNFSe = QStringLiteral(
    "Campos=nprotocolo,idintegracao,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,nrps,serie,nprotcanc");

// The text between the opening mark (in any case) and the next ")".
QString entre(const QString& texto, const QString& abre)
{
    // With abre "rps(", the text "RPS( 15 ) serie" gives "15": the search ignores case, the start
    // skips the mark's four characters and the result is trimmed. A missing mark gives an empty
    // string, and a missing ")" gives the rest of the text.
    const int i = texto.indexOf(abre, 0, Qt::CaseInsensitive);
    if (i < 0) return {};
    const int inicio = i + abre.size();
    const int fim = texto.indexOf(u')', inicio);
    return (fim < 0 ? texto.mid(inicio) : texto.mid(inicio, fim - inicio)).trimmed();
}

// Gives the buttons back when the e-mail methods leave, whichever way they leave: a refused
// selection, a "no" to the question, an exception or the normal end. It must be declared before
// the first return of the method, and it doesn't own the screen it points to.
struct Botoes {
    TF_eDocBase* t;
    ~Botoes() { t->habilitarBotoes(true, false); }
};

} // namespace

// The fields are joined one per line and encoded here as a single body, so callers pass raw
// "Name=value" texts and leave the encoding to this method.
QString TF_eDocBase::postarCampos(const QString& caminho, const QStringList& campos)
{
    return manager().IdHTTP1.postRaw(manager().ServerURL + caminho, CodificaURL(campos.join(QStringLiteral("\r\n"))));
}

// ---- selection ----

plat::db::DataSet* TF_eDocBase::selecionarNFSe()
{
    // The order matters: the id list with key 1 is emptied first, so that marks of an earlier
    // operation don't join this one, then filled from the marked grid rows, and the query is
    // reopened after that. verificaSelecaoEnvioNFe counts over the same list. The result is the
    // member query itself, so the next call changes what an earlier caller still holds.
    U_KALVO::LimpaClausulaIn(1);
    inserirMarcadosGrade(*cxGridNFSeDBTb, 1, "ID_NOTA_FISCAL");
    Q_NFeSelecionada->close();
    Q_NFeSelecionada->open();
    return Q_NFeSelecionada;
}

// ---- status ----

void TF_eDocBase::consultarStatusNFSe()
{
    // The button doubles as a flag. A complete run ends with it disabled, so further calls return
    // here until another operation enables the buttons again.
    if (!btnAtualizaStatus->isEnabled()) return;
    try {
        verificarCertificadoVencido(QString());
        lblAmbiente->setText(u("Produção"));
        if (comboModo->count() > 0) comboModo->setCurrentIndex(0);
        comboModo->setEnabled(false);
        GroupBoxMotivoContingencia->setVisible(false);
        lblSefaz->setText(QStringLiteral("-"));
        lblScan->setText(QStringLiteral("-"));
        TimerAtualizaStatus->setEnabled(false);
        // Hiding the notice and choosing the mode enable the buttons again: the status button is
        // disabled last, so that it stays so until another operation enables the buttons.
        btnAtualizaStatus->setEnabled(false);
    } catch (const plat::SilentAbort&) {
        // Passed on unchanged, ahead of the general handler, so that a silent abort doesn't become
        // an error message.
        throw;
    } catch (const std::exception& e) {
        erro(textoDe(e));
    }
}

// ---- send ----

void TF_eDocBase::enviarNFSeFacade(plat::db::DataSet& selecao)
{
    // This is where a send ends whatever happens: no SilentAbort or std::exception goes on to the
    // caller. A silent abort marks the selection again and writes no message, while another
    // failure is written to the log.
    try {
        // The check looks at Q_NFeSelecionada and at the id list with key 1, not at the parameter,
        // so both must already hold this selection, as selecionarNFSe leaves them.
        if (!verificaSelecaoEnvioNFe(QStringLiteral("E"))) return;
        if (statusAntesOperacaoNFSe() && selecao.active() && !selecao.isEmpty()) consultarStatusNFSe();
        RichProgresso->clear();
        prepararSessaoNFSe();
        enviarLoteNFSe(selecao);
        exibirLog(QString(), clBlack);
        // Reached even when some reply lines failed, because enviarLoteNFSe logs those failures
        // itself and goes on. An error while the batch is built or posted skips this step.
        processarBoletosFaturamento(selecao);
        restaurarSelecaoNFe(selecao);
    } catch (const plat::SilentAbort&) {
        restaurarSelecaoNFe(selecao);
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDocBase::informarChaveNFSe(const QString& numero)
{
    using fiscal_dialogs::api::ITF_eDocSetaChaveNFSe;
    const QString nome = QString::fromLatin1(ITF_eDocSetaChaveNFSe::kNome);
    const auto* f = reg::get<ITF_eDocSetaChaveNFSe::Fabrica>(nome);
    // Either the name isn't registered or its factory is empty. The lack of a dialog is logged and
    // doesn't raise, so enviarLoteNFSe still goes on to the resolve for that handle.
    if (!f || !*f) {
        exibirLog(reg::unavailableText(nome), clRed);
        return;
    }
    std::unique_ptr<ITF_eDocSetaChaveNFSe> d = (*f)(*this);
    d->setNumeroNFSe(numero);
    // The modal result isn't looked at: closing the dialog in any way lets the caller continue.
    // The dialog is destroyed when this method returns.
    d->ShowModal();
}

// Works in two passes. The first walks the selection and joins the header lines and one text per
// invoice into a single batch. The second walks the reply lines, turns each into a consult line
// and hands it to lerRetornoNFSe, aplicarRetornoNFSe and exibirRetornoDocumento.
void TF_eDocBase::enviarLoteNFSe(plat::db::DataSet& selecao)
{
    exibirLog(u("Montando lote de envio NFSe..."), clBlack);
    const QString cidade = cidadeNFSe();
    QStringList lote{QStringLiteral("formato=tx2")};
    if (!U_eDoc_TX2NFSe::layoutBirigui(cidade)) lote << QStringLiteral("padrao=TecnoNFSe");
    lote << QStringLiteral("nomecidade=") + cidade;
    U_eDoc_TX2NFSe::TTX2NFSe tx2(contextoTX2NFSe());
    // The numbers in batch order: the key dialog of a reply line shows the number of its RPS.
    QStringList numeros;
    for (selecao.first(); !selecao.eof(); selecao.next()) {
        TNFe nfe;
        nfe.id_nota = static_cast<int>(numero(selecao, "ID_NOTA_FISCAL"));
        // The situation is committed at once, before the text is built and sent. If a later step
        // fails, the invoice stays in "P", which is the situation the resolve operation accepts
        // and the send operation refuses.
        setarNFeProcessamento(nfe.id_nota);
        atualizarNumeracaoNFSe(selecao);
        tx2.gerarNFSe(nfe);
        lote << nfe.NFe;
        numeros << campo(selecao, "NUMERO_DOCUMENTO");
        exibirLog(u("NFSe ") + numeros.last() + u(" adicionada ao lote."), clBlack);
    }
    exibirLog(u("Enviando Lote...aguardando retorno..."), clBlack);
    const QString retorno = manager().postForm(QStringLiteral("/ManagerAPIWeb/nfse/envia"),
                                               {QStringLiteral("arquivo=") + CodificaURL(lote.join(QStringLiteral("\r\n")))});
    // An empty delimiter can't separate fields, so "|" stands in for it. lerRetornoNFSe applies
    // the same rule, and the two must agree.
    const QString d = manager().delimitador.isEmpty() ? QStringLiteral("|") : manager().delimitador;
    const QStringList linhas = retorno.split(QStringLiteral("\r\n"));
    // The position i ties a reply line to the invoice sent in that position. The try sits inside
    // the loop so that a failed line is logged and the following lines are still handled.
    for (int i = 0; i < linhas.size(); ++i) {
        try {
            QString linha = linhas[i];
            if (linha.contains(QLatin1String("EspdManNFSeJaExiste"), Qt::CaseInsensitive)) {
                // The reply line is replaced by the consult's line, so both branches leave the
                // same field order for the steps below. No key dialog or resolve is needed here.
                linha = consultarNFSeExistente(linha);
            } else {
                const QString handle = linha.section(d, 0, 0).trimmed();
                // An empty first field ends the reading. A reply such as "101\r\n102\r\n" splits
                // into "101", "102" and an empty text, and the last one stops the loop without an
                // error.
                if (handle.isEmpty()) break;
                // Runs before the number check, so that an error sent by the server is reported as
                // such and not as an invalid handle.
                validaException(linha);
                // The handle is the server's number of the RPS: a line without one is no reply to
                // act on (no key dialog, no resolve).
                bool numerico = false;
                handle.toLongLong(&numerico);
                if (!numerico) erro(u("Retorno inválido do Manager e-Doc: ") + linha);
                // With two invoices sent, a third reply line (i = 2) has no number of its own and
                // shows the second one's. With no numbers at all the dialog gets an empty text.
                informarChaveNFSe(numeros.value(i, numeros.isEmpty() ? QString() : numeros.last()));
                manager().postForm(QStringLiteral("/ManagerAPIWeb/nfse/resolve"),
                                   {QStringLiteral("NomeCidade=BiriguiSP"), QStringLiteral("Handle=") + CodificaURL(handle)});
                linha = consultarNFSePorHandle(handle);
            }
            validaException(linha);
            // A consult that finds nothing gives no situation to write.
            if (!nfseEncontrada(linha)) erro(u("NFSe não localizada no Manager e-Doc! ") + linha);
            const U_ControleTipoDocumento::TRetornoManager r = lerRetornoNFSe(linha);
            aplicarRetornoNFSe(r);
            exibirRetornoDocumento(r, QStringLiteral("NFS-e"));
        } catch (const plat::SilentAbort&) {
            // Ends the whole batch, not just this line. enviarNFSeFacade catches it and marks the
            // selection again.
            throw;
        } catch (const std::exception& e) {
            exibirLog(textoDe(e), clRed);
            // This moves the cursor of selecao, which does no harm here because the loop runs over
            // the reply lines and not over the dataset.
            restaurarSelecaoNFe(selecao);
        }
    }
}

// ---- replies ----

// The NFS-e consult names its fields (protocol, integration id, reason, situation, e-mail sent,
// addresses, dates, number, series, cancel protocol); the shared reader takes the NF-e's order,
// which has the return code before the reason. The line goes to it with an empty code in that
// place, so that the situation is read from "situacao" and not from "envemail".
U_ControleTipoDocumento::TRetornoManager TF_eDocBase::lerRetornoNFSe(const QString& linha)
{
    const QString d = manager().delimitador.isEmpty() ? QStringLiteral("|") : manager().delimitador;
    QStringList campos = linha.split(d);
    // "900|101|ok|A" becomes "900|101||ok|A". The qMin keeps the position within the list when the
    // line has fewer than two fields, since inserting past the end isn't allowed.
    campos.insert(qMin(2, int(campos.size())), QString());
    U_ControleTipoDocumento::TRetornoManager r;
    manager().converterSituacaoManager(campos.join(d), r, 0);
    bool ok = false;
    // The document id is taken over only if the text is a whole number that fits an int. Empty
    // text, letters or a value above 2147483647 leave id_documento as the reader set it.
    const int id = r.chaveAcesso.trimmed().toInt(&ok);
    if (!r.chaveAcesso.trimmed().isEmpty() && ok) r.id_documento = id;
    const QString s = r.situacao.toUpper();
    // Both words mean "D" to the rest of the flow, so aplicarRetornoNFSe will discard the RPS on
    // the server and put the invoice back to where it can be sent again.
    if (s == u"REGISTRADA" || s == u"PENDENTE") r.situacao = QStringLiteral("D");
    // Gives the result line a text to show when the reply brought no reason.
    if (r.descricaoRetorno.isEmpty()) r.descricaoRetorno = r.descricaoSituacao;
    return r;
}

void TF_eDocBase::aplicarRetornoNFSe(const U_ControleTipoDocumento::TRetornoManager& r)
{
    // Works on the one-letter situation left by lerRetornoNFSe. A letter outside the five below
    // writes nothing to the database, and the caller still shows the result line.
    const QString s = r.situacao;
    if (s == u"A") gravarNFSeAutorizada(r);
    else if (s == u"G") setarNFeDenegada(r.id_documento);
    else if (s == u"C") gravarNFSeCancelada(r);
    else if (s == u"P") setarNFeProcessamento(r.id_documento);
    else if (s == u"D") {
        // The discard comes first because it raises on failure: the invoice then keeps its present
        // situation and isn't offered for sending while the server may still hold its RPS.
        descartarNFSe(r.id_documento);
        setarNFeDigitacao(r.id_documento);
    }
}

// ---- consults ----

QString TF_eDocBase::consultarNFSePorHandle(const QString& handle)
{
    // Only the handle goes through CodificaURL, as the rest of the query is fixed text already in
    // URL form.
    return manager().get(QStringLiteral("/ManagerAPIWeb/nfse/consulta?") + kCamposNFSe
                         + QStringLiteral("&visao=TspdNFSe&Filtro=handle=") + CodificaURL(handle));
}

QString TF_eDocBase::consultarNFSePorIntegracao(double id_nota)
{
    return manager().get(QStringLiteral("/ManagerAPIWeb/nfse/consulta?") + kCamposNFSe
                         + QStringLiteral("&visao=TspdNFSe&Filtro=idintegracao=") + idTexto(id_nota));
}

QString TF_eDocBase::consultarNFSePorRPS(const QString& cnpj, const QString& numero, const QString& serie)
{
    // The "+" signs are spaces in URL form and belong to the filter, so they stay outside
    // CodificaURL and just the three values are encoded. Number 15 and series A end the filter
    // with "+and+nrps=15+and+serie=A".
    return manager().get(QStringLiteral("/ManagerAPIWeb/nfse/consulta?") + kCamposNFSe + QStringLiteral("&Visao=TspdNFSe&Filtro=cnpj=")
                         + CodificaURL(cnpj) + QStringLiteral("+and+nrps=") + CodificaURL(numero) + QStringLiteral("+and+serie=")
                         + CodificaURL(serie));
}

QString TF_eDocBase::consultarNFSeExistente(const QString& linha)
{
    // Number and series come from the server's own message, for example "rps(15)" and "série(A)",
    // and not from the selection. The taxpayer number comes from the session, so
    // prepararSessaoNFSe must have run.
    return consultarNFSePorRPS(cnpjNFSe(), entre(linha, QStringLiteral("rps(")), entre(linha, u("série(")));
}

// Found means that the reply lacks the word "NENHUM" in any case. An empty reply therefore counts
// as found, which is why resolverNFSe also tests for empty text.
bool TF_eDocBase::nfseEncontrada(const QString& retorno) { return !retorno.toUpper().contains(QLatin1String("NENHUM")); }

QString TF_eDocBase::buscarHandleNFSe(double id_nota)
{
    const QString cnpj = cnpjNFSe();
    // Asks for the handle field alone and for at most one row, so the trimmed reply is the handle
    // and needs no splitting. Finding nothing raises an error, so callers never receive the
    // not-found text as a handle.
    const QString r = manager().get(QStringLiteral("/ManagerAPIWeb/nfse/consulta?limite=1&Campos=handle&Visao=TspdNFSe&Filtro=cnpj=")
                                    + CodificaURL(cnpj) + QStringLiteral("+and+idintegracao=") + idTexto(id_nota));
    // A server error is not a handle.
    validaException(r);
    if (!nfseEncontrada(r))
        erro(u("NFSe não encontrada no Manager e-Doc! CNPJ ") + cnpj + u("Código Integração: ") + idTexto(id_nota));
    return r.trimmed();
}

void TF_eDocBase::descartarNFSe(double id_nota)
{
    try {
        // If the handle can't be found, nothing is posted: the error goes to the handler below,
        // which puts the discard message in front of it and raises it again.
        const QString handle = buscarHandleNFSe(id_nota);
        const QString r = manager().postForm(QStringLiteral("/ManagerAPIWeb/nfse/descarta"),
                                             {QStringLiteral("NomeCidade=") + CodificaURL(QStringLiteral("Birigui")),
                                              QStringLiteral("handle=") + CodificaURL(handle)});
        validaException(r);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        erro(u("Problemas ao descartar NFse do Manager e-Doc!") + textoDe(e));
    }
}

// ---- resolve ----

void TF_eDocBase::resolverNFSeFacade(plat::db::DataSet& selecao)
{
    try {
        // "R" makes the check demand invoices in processing, the opposite of the send. Failures of
        // a single invoice are logged inside resolverNFSe, so the handlers here see silent aborts
        // and errors raised outside its per-invoice try.
        if (!verificaSelecaoEnvioNFe(QStringLiteral("R"))) return;
        if (statusAntesOperacaoNFSe() && selecao.active() && !selecao.isEmpty()) consultarStatusNFSe();
        RichProgresso->clear();
        prepararSessaoNFSe();
        resolverNFSe(selecao);
        exibirLog(QString(), clBlack);
        restaurarSelecaoNFe(selecao);
    } catch (const plat::SilentAbort&) {
        restaurarSelecaoNFe(selecao);
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDocBase::resolverNFSe(plat::db::DataSet& selecao)
{
    exibirLog(u("Resolvendo..."), clBlack);
    // The rows are copied out before the work starts because restaurarSelecaoNFe, called after a
    // failure, walks selecao to its end. A loop over the dataset itself would then stop early.
    struct Linha {
        double id;
        QString numero, serie;
    };
    std::vector<Linha> linhas;
    for (selecao.first(); !selecao.eof(); selecao.next())
        linhas.push_back({numero(selecao, "ID_NOTA_FISCAL"), campo(selecao, "NUMERO_DOCUMENTO"), campo(selecao, "SERIE")});
    for (const Linha& l : linhas) {
        try {
            exibirLog(u("NFSe ") + l.numero, clBlack);
            exibirLog(u("Consultando primeira tentativa..."), clBlack);
            QString r = consultarNFSePorIntegracao(l.id);
            validaException(r);
            if (!nfseEncontrada(r)) {
                exibirLog(u("  NFSe não localizada..."), clBlack);
                exibirLog(u("Consultando segunda tentativa......"), clBlack);
                // The second attempt looks for the same invoice by its number and series, for the
                // case where the server doesn't know its integration id.
                r = consultarNFSePorRPS(cnpjNFSe(), l.numero, l.serie);
                validaException(r);
            }
            if (nfseEncontrada(r) && !r.trimmed().isEmpty()) {
                exibirLog(u("Resolvendo NFSe..."), clBlack);
                // Just the first reply line is used, and value(0) gives an empty text where
                // indexing an empty list would fail.
                U_ControleTipoDocumento::TRetornoManager ret = lerRetornoNFSe(r.split(QStringLiteral("\r\n")).value(0));
                // The RPS found by number and series is this invoice's, whatever integration id
                // the server holds for it.
                ret.id_documento = l.id;
                aplicarRetornoNFSe(ret);
                exibirRetornoDocumento(ret, QStringLiteral("NFS-e"));
            } else {
                // Back to "D", the situation that the send check requires, so the user can send
                // the invoice again.
                setarNFeDigitacao(l.id);
                exibirLog(u("  NFSe não localizada, envie-a novamente..."), corNFSeNaoLocalizada());
            }
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception& e) {
            exibirLog(textoDe(e), clRed);
            restaurarSelecaoNFe(selecao);
        }
    }
}

// ---- e-mail ----

bool TF_eDocBase::verificaSelecaoReenviarEmailNFSe(plat::db::DataSet& selecao)
{
    // The whole selection is read before anything is shown, so one message names the refused
    // invoices together. A single refused row stops the e-mail for the whole selection.
    QStringList recusadas;
    int linhas = 0;
    for (selecao.first(); selecao.active() && !selecao.eof(); selecao.next()) {
        ++linhas;
        const QString s = campo(selecao, "SITUACAO");
        // Comparing the first letter accepts the bare code as well as a longer text that starts
        // with it. An empty situation is refused.
        if (!s.startsWith(u'A') && !s.startsWith(u'C')) recusadas << campo(selecao, "NUMERO_DOCUMENTO");
    }
    if (!recusadas.isEmpty()) {
        messageDlg(u("Para a(s) NFSe(s) ") + recusadas.join(u',')
                       + u(" selecionada(s) não é permitido envio de email! Somente é permitido enviar e-mail de NFSes "
                           "Autorizadas ou Canceladas! "),
                   MsgType::Warning);
        return false;
    }
    if (linhas == 0) {
        messageDlg(u("Atenção! Selecione uma NFS-e para prosseguir! "), MsgType::Warning);
        return false;
    }
    return true;
}

void TF_eDocBase::gerenciaReenvioemailsNFSe(plat::db::DataSet& selecao)
{
    Botoes volta{this};
    if (!verificaSelecaoReenviarEmailNFSe(selecao)) return;
    if (messageDlg(u("Deseja reenviar o email da NFS-e?"), MsgType::Confirmation, Btn::YesNo) != Result::Yes) return;
    RichProgresso->clear();
    // Disabled after the user has confirmed; the guard declared at the top enables them again on
    // the way out.
    habilitarBotoes(false, false);
    for (selecao.first(); !selecao.eof(); selecao.next())
        enviarEmailNFSe(numero(selecao, "ID_NOTA_FISCAL"), campo(selecao, "NOME_DEST"), campo(selecao, "NUMERO_DOCUMENTO"),
                        numero(selecao, "ID_ENTIDADE_DEST"),
                        static_cast<int>(numero(selecao, "CODIGO_EMPRESA")));
}

void TF_eDocBase::gerenciaEnvioemailsNFSe(plat::db::DataSet& selecao)
{
    // Runs the same loop as the resend, but without the situation check, the question or the
    // clearing of the log, so the caller must pass invoices that may be mailed.
    Botoes volta{this};
    habilitarBotoes(false, false);
    for (selecao.first(); !selecao.eof(); selecao.next())
        enviarEmailNFSe(numero(selecao, "ID_NOTA_FISCAL"), campo(selecao, "NOME_DEST"), campo(selecao, "NUMERO_DOCUMENTO"),
                        numero(selecao, "ID_ENTIDADE_DEST"),
                        static_cast<int>(numero(selecao, "CODIGO_EMPRESA")));
}

void TF_eDocBase::enviarEmailNFSe(double id_nota, const QString& nome_dest, const QString& numero, double id_entidade_dest,
                                  int codigo_empresa)
{
    // The try covers the whole address loop: a failure at the second of three addresses skips the
    // third, while the caller's loop still goes on to the next invoice.
    try {
        const QString assunto = u("Envio de Nota de Serviço Eletronica - ") + numero;
        const QString texto = u("Segue em anexo o XML e o PDF da Nota de Servico Eletronica, numero documento: ") + numero;
        exibirLog(u("Configurando envio de email..."), clBlack);
        exibirLog(u("Carregando parâmetros..."), clBlack);
        prepararSessaoNFSe();
        const QStringList enderecos = emailsNFSe(id_entidade_dest, codigo_empresa);
        if (enderecos.isEmpty())
            exibirLog(u("Não existe email cadastrado para destinatário: ") + nome_dest + u(", nota :") + numero, clRed);
        for (const QString& endereco : enderecos) {
            // Each address gets its own field list.
            const QStringList campos{QStringLiteral("EmailTomador=") + endereco,
                                     QStringLiteral("Handle=") + buscarHandleNFSe(id_nota),
                                     QStringLiteral("CNPJ=") + cnpjNFSe(),
                                     QStringLiteral("NomeCidade=") + cidadeNFSe(),
                                     QStringLiteral("Assunto=") + assunto,
                                     QStringLiteral("Texto=") + texto};
            exibirLog(u("Enviando email..."), clBlack);
            // The values go in raw because postarCampos encodes the joined body.
            const QString r = postarCampos(QStringLiteral("/ManagerAPIWeb/nfse/email"), campos);
            exibirLog(u("Recuperando retorno..."), clBlack);
            validaException(r);
            exibirLog(r + u("! Nota: ") + numero + u(" ! Destinatário :") + nome_dest, clGreen);
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        habilitarBotoes(true, true);
        exibirLog(textoDe(e), clRed);
    }
}

} // namespace C_eDoc
