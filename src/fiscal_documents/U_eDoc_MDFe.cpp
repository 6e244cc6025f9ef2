// The MDF-e through the Manager: the selection of the MDF-e tab, the batch send with the consult
// of each manifest, the replies written back to the manifest, the resolve of manifests left in
// processing and the discard.
#include "fiscal_documents/U_eDoc.h"

#include <QRegularExpression>
#include "fiscal_documents/service/U_eDoc_TX2MDFe.h"
#include "fiscal_documents/internal/Campos.h"
#include "frame/Rotinas.h"
#include "frame/U_KALVO.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Database.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Events.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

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
using fiscal_documents::campos::kCR;

// Accepts CRLF, LF and CR as line ends, with CRLF tried first so that it counts as one break.
// Blank lines are dropped and the others keep their spaces: "a", an empty line and "b" give two
// entries.
QStringList linhasNaoVazias(const QString& texto)
{
    QStringList out;
    for (const QString& l : texto.split(QRegularExpression(QStringLiteral("\r\n|\n|\r"))))
        if (!l.trimmed().isEmpty()) out << l;
    return out;
}

// The closing nullptr ends the loop in selecionarMDFe that joins these lines, so it must stay
// last. The ids come from key 1 of the clause table, which has to be filled before the query is
// opened.
const char* const kSqlMDFeSelecionado[] = {
    "SELECT M.ID_MDFE, M.CODIGO_EMPRESA, 'MDF' ESPECIE, M.SERIE, M.NUMERO_MDFE, M.SITUACAO, M.SITUACAO SITUACAO_MDFE,",
    "       M.FORMA_EMISSAO, M.EMITENTE_CNPJ, M.CHAVE_ACESSO, M.SEQUENCIAL_ROMANEIO, M.NUMERO_PROTOCOLO,",
    "       TO_CHAR(M.DATA_AUTORIZACAO, 'YYYY-MM-DD') || 'T' || TO_CHAR(M.DATA_AUTORIZACAO, 'HH24:MI:SS') DATA_HORA_EVENTO",
    "  FROM KALVO_FIS.MDFE M",
    " WHERE M.ID_MDFE IN (SELECT NUMERO FROM KALVO.CLAUSULA_IN WHERE CHAVE = 1)",
    " ORDER BY M.NUMERO_MDFE",
    nullptr};

} // namespace

// The callbacks capture this screen and are evaluated when the TX2 builder calls them, not now, so
// the context must not outlive the screen.
U_eDoc_TX2MDFe::TContextoTX2MDFe TF_eDoc::contextoTX2MDFe()
{
    U_eDoc_TX2MDFe::TContextoTX2MDFe c;
    c.formaEmissao = [this] { return obterFormaEmissaoMDFe(); };
    c.motivoContingencia = [this] { return obterMotivoContingencia(); };
    c.notaTecnicaVigente = [this](const QString& nota, double versao, int id) { return notaTecnicaVigente(nota, versao, id); };
    return c;
}

void TF_eDoc::ligarMDFe()
{
    // A consult in consult mode on the MDF-e tab asks the server for the manifest by its key.
    manager().lerConsultaMDFe = [this](const QString& chave, TRetornoManager& retorno, double id) {
        retorno = consultarMDFeManager(chave, id);
    };
    for (QWidget* b : {static_cast<QWidget*>(btnEncerra), static_cast<QWidget*>(btnInserirCondutor),
                       static_cast<QWidget*>(btnObservacoesMDFe)}) {
        b->setProperty("kalvo_indisponivel", QVariant());
        b->setToolTip(QString());
        // Offered from the start unless an operation already asked otherwise.
        const QVariant pedido = b->property("kalvo_habilitado");
        b->setEnabled(!pedido.isValid() || pedido.toBool());
    }
    events(btnEncerra).onClick = [this](QWidget*) { btnEncerraClick(); };
    events(btnInserirCondutor).onClick = [this](QWidget*) { btnInserirCondutorClick(); };
    events(btnObservacoesMDFe).onClick = [this](QWidget*) { btnObservacaoMDFeClick(); };
}

// ---- selection ----

plat::db::DataSet* TF_eDoc::selecionarMDFe()
{
    // Created once and reused, so the pointer returned stays the same between calls while its rows
    // change with each one.
    if (!Q_MDFeSelecionado) {
        Q_MDFeSelecionado = new plat::db::Query(this);
        Q_MDFeSelecionado->setObjectName(QStringLiteral("Q_MDFeSelecionado"));
        QStringList sql;
        for (const char* const* l = kSqlMDFeSelecionado; *l; ++l) sql << QString::fromUtf8(*l);
        Q_MDFeSelecionado->sql.assign(sql);
    }
    // The order matters: key 1 is emptied, filled from the marked grid rows, and only then is the
    // query reopened. Opened earlier it would return the previous selection; with the key left
    // empty the IN condition matches no manifest.
    U_KALVO::LimpaClausulaIn(1);
    inserirMarcadosGrade(*cxGridDBTVMDFe, 1, "ID_MDFE");
    Q_MDFeSelecionado->close();
    Q_MDFeSelecionado->open();
    return Q_MDFeSelecionado;
}

// ---- send ----

void TF_eDoc::enviarMDFeFacade(plat::db::DataSet& selecao)
{
    try {
        // The shipment's invoices must be authorized, cancelled or in contingency first.
        if (!notasRomaneioMDFeLiberadas(selecao)) return;
        // Checks the member query rather than the argument, so selecionarMDFe must have run
        // before. E asks for the rules of sending; the resolve passes R.
        if (!verificaSelecaoEnvioMDFe(Q_MDFeSelecionado, QStringLiteral("E"))) return;
        if (selecao.active() && !selecao.isEmpty()) consultarStatusServicoMDFe();
        // Cleared only after both checks have passed, so a refused selection leaves the earlier
        // progress text on screen.
        RichProgresso->clear();
        TRetornoManager retorno;
        enviarLoteMDFe(selecao, retorno);
        exibirLog(QString(), clBlack);
        restaurarSelecaoMDFe(selecao);
    } catch (const plat::SilentAbort&) {
        restaurarSelecaoMDFe(selecao);
    } catch (const std::exception& e) {
        restaurarSelecaoMDFe(selecao);
        exibirLog(textoDe(e), clRed);
    }
}

// Sends all selected manifests as one lot, consults each key found in the reply, and applies the
// consult results one by one. On return, retorno holds the last reply that was read, not a summary
// of the lot.
void TF_eDoc::enviarLoteMDFe(plat::db::DataSet& selecao, TRetornoManager& retorno)
{
    try {
        if (manager().numeracaoAutomatica(QStringLiteral("MDFE")) == u"1")
            erro(u("Atenção! Operação não permitida!") + kCR + u("    O ducumento MDF-e está com numeração") + kCR
                 + u("      automática ativa no ManagerEdoc."));
        TTX2MDFe tx2(contextoTX2MDFe());
        exibirLog(u("Montando lote de envio MDFe..."), clBlack);
        const double lote = TTX2MDFe::gerarNumeroLoteMDFe();
        // The text starts with one format line, followed by the block of each manifest. All blocks
        // carry the same lot number, which is drawn once before the loop.
        QStringList texto{QStringLiteral("Formato=tx2")};
        QString ultimo;
        for (selecao.first(); !selecao.eof(); selecao.next()) {
            TMDFe m;
            m.id_mdfe = int(numero(selecao, "ID_MDFE"));
            tx2.setarFormaEmissaoMDFe(m);
            // Marked as in processing before the request goes out. If the sending or a consult
            // fails afterwards, the manifest keeps that state until a reply or a resolve changes
            // it.
            TTX2MDFe::setarMDFeProcessamento(m.id_mdfe);
            tx2.montarTX2MDFe(m, lote);
            texto << m.MDFe;
            ultimo = campo(selecao, "NUMERO_MDFE");
            exibirLog(u("MDFe ") + ultimo + u(" adicionado ao lote."), clBlack);
        }
        exibirLog(u("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
        const QString resposta = manager().postForm(QStringLiteral("/ManagerAPIWeb/mdfe/envia"),
                                                    {QStringLiteral("arquivo=") + CodificaURL(texto.join(QStringLiteral("\r\n")))});
        // Logged before the reply is validated, so a refusal by the server is recorded too. The
        // reply is cut to 1800 characters.
        U_ClienteManager::TClienteManager::Registra_Log_Retorno(
            QStringLiteral("F_eDoc"), QStringLiteral("insert"), (u("Retorno MDFE - ") + ultimo + u(" - ") + resposta.left(1800)).trimmed());
        validaException(resposta);
        const QString d = manager().delimitador.isEmpty() ? QStringLiteral("|") : manager().delimitador;
        QString consulta;
        for (QString linha : linhasNaoVazias(resposta)) {
            // A normal reply line has one field before the key, which is removed here: with the
            // delimiter |, "L1|K1|ok" becomes "K1|ok" and the key is K1. Lines containing 999 or
            // the contingency word are taken as they are, with the key in front. A line without a
            // delimiter becomes empty and is skipped.
            if (!linha.contains(QLatin1String("999")) && !linha.toUpper().contains(u("CONTINGÊNCIA"))) {
                const qsizetype p = linha.indexOf(d);
                linha = p < 0 ? QString() : linha.mid(p + d.size());
            }
            const QString chave = linha.section(d, 0, 0).trimmed();
            if (chave.isEmpty()) continue;
            // The order of Campos is relied on below: chave is the second field, and the loop over
            // the consults reads it at index 1. The line break added after each reply lets
            // linhasNaoVazias separate them again.
            consulta += manager().get(QStringLiteral("/ManagerAPIWeb/mdfe/consulta?Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,"
                                                     "email,dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,dtEncerramento,nprotenc,"
                                                     "nlote&Filtro=chave=")
                                      + CodificaURL(chave))
                        + QStringLiteral("\r\n");
            U_ClienteManager::TClienteManager::Registra_Log_Retorno(
                QStringLiteral("F_eDoc"), QStringLiteral("insert"), (u("Consulta MDFE - ") + ultimo + u(" - ") + consulta.left(1800)).trimmed());
        }
        const QString modo = obterFormaEmissaoMDFe().descricao;
        for (const QString& linha : linhasNaoVazias(consulta)) {
            const QString chave = linha.section(d, 1, 1).trimmed();
            // locate also moves the cursor, so the id read next belongs to the manifest with this
            // key. Keys that are not in the selection are ignored.
            if (chave.isEmpty() || !selecao.locate(QStringLiteral("CHAVE_ACESSO"), plat::Variant(chave))) continue;
            const double id = numero(selecao, "ID_MDFE");
            // One try per manifest: an error while reading or applying a reply is logged, and the
            // remaining manifests are still handled.
            try {
                retorno = lerRetornoManager(id, chave, linha, modo, false);
                // Writing the XML and the cancellation both look the manifest up by this key, so
                // it is filled in when the reply does not carry it.
                if (retorno.chaveAcesso.isEmpty()) retorno.chaveAcesso = chave;
                aplicarRetornoMDFe(retorno, false);
                exibirRetornoMDFe(retorno);
            } catch (const std::exception& e) {
                // Sets the emission form again after the failure. An error in doing so is dropped,
                // so the log shows the original one.
                try {
                    TMDFe m;
                    m.id_mdfe = int(id);
                    tx2.setarFormaEmissaoMDFe(m);
                } catch (const std::exception&) {
                }
                exibirLog(textoDe(e), clRed);
            }
        }
    } catch (const plat::SilentAbort&) {
        // Passed on unchanged so that the caller still recognises a silent abort and logs nothing;
        // the handler below turns any other failure into a new error with the same text.
        throw;
    } catch (const std::exception& e) {
        erro(textoDe(e));
    }
}

TRetornoManager TF_eDoc::consultarMDFeManager(const QString& chave, double id_mdfe)
{
    const QString r = manager().get(
        QStringLiteral("/ManagerAPIWeb/mdfe/consulta?limite=1&Campos=nprotenvio,chave,cstat,motivo,situacao,envemail,email,"
                       "dtCancelamento,dtAutorizacao,nmdf,serie,nprotcanc,dtencerramento,nprotenc&Filtro=chave=")
        + CodificaURL(chave));
    TRetornoManager retorno;
    // value(0) gives an empty string when the reply has no usable line, so the conversion still
    // runs, on empty text. The requested key is then set if the result has none.
    manager().converterSituacaoManager(linhasNaoVazias(r).value(0), retorno, id_mdfe);
    if (retorno.chaveAcesso.isEmpty()) retorno.chaveAcesso = chave;
    return retorno;
}

// ---- replies ----

void TF_eDoc::aplicarRetornoMDFe(TRetornoManager& r, bool resolvendo)
{
    // The XML is stored before the situation is examined, so it is also written for situations
    // that no branch handles. Situation D has an effect only during a resolve; after a normal send
    // it leaves the manifest's state as it was.
    gravarXMLMDFe(r);
    const QString s = r.situacao;
    if (s == u"E") setarMDFeEncerrada(r);
    else if (s == u"A") setarMDFeAutorizada(r);
    else if (s == u"G") setarSituacaoMDFeDenegado(r.id_documento);
    else if (s == u"C") setarSituacaoMDFeCancelado(r.id_documento, r.chaveAcesso);
    else if (s == u"P") TTX2MDFe::setarMDFeProcessamento(r.id_documento);
    else if (s == u"D" && resolvendo) {
        // The manifest returns to typing before the server is asked to discard it, so a failing
        // discard does not keep the local record locked in its old state.
        setarSituacaoMDFeDigitacao(r.id_documento);
        descartarMDFe(r.chaveAcesso);
    }
}

void TF_eDoc::gravarXMLMDFe(const TRetornoManager& r)
{
    QString xml = r.xmlDestinatario;
    // The XML that came with the reply is preferred, and the server is asked only without it. If
    // that request fails, the method returns and the stored XML stays untouched.
    if (xml.isEmpty()) {
        try {
            xml = manager().get(QStringLiteral("/ManagerAPIWeb/mdfe/consulta?limite=1&Campos=xml&Visao=TspdMDFe&Filtro=chave=")
                                + CodificaURL(r.chaveAcesso));
        } catch (const std::exception&) {
            return;
        }
    }
    // An error text from the server must not be saved as XML. It is replaced by two spaces, which
    // are not empty, so the update below still runs and blanks the column; an empty reply skips
    // the update.
    if (U_ClienteManager::TClienteManager::validaExceptionSemRetornarExcecao(xml)) xml = QStringLiteral("  ");
    if (xml.isEmpty()) return;
    executarUpdateMDFe("update KALVO_fis.mdfe set arquivo_mdfe = :xml where id_mdfe = :id_mdfe;", r.id_documento,
                 [&](plat::db::Query& q) { q.param(QStringLiteral("xml")).setAsMemo(xml); }, u("Problemas ao setar o XML no MDFe!"));
}

void TF_eDoc::setarSituacaoMDFeDenegado(double id_mdfe) { gravarMDFeDenegado(id_mdfe, QString(), false); }

void TF_eDoc::setarSituacaoMDFeCancelado(double id_mdfe, const QString& chave)
{
    // The server is consulted again just for the cancellation date. The XML is fetched separately
    // and is an empty string if that fails, in which case the cancellation is still recorded.
    const TRetornoManager consultado = consultarMDFeManager(chave, id_mdfe);
    const QString xml = extrairXMLCancelamentoMDFe(chave);
    gravarMDFeCancelado(id_mdfe, xml, consultado.dataCancelamento, false);
}

QString TF_eDoc::extrairXMLCancelamentoMDFe(const QString& chave)
{
    try {
        const QString r = manager().get(
            QStringLiteral("/ManagerAPIWeb/mdfe/consulta?limite=1&Campos=xmlcancdestinatario&Visao=TspdMDFe&Filtro=chave=") + CodificaURL(chave));
        validaException(r);
        // Drops the first nine characters of the reply, then keeps everything up to and including
        // the closing tag, so text after the tag is cut off. Without the closing tag the result is
        // empty.
        const QString t = r.mid(9);
        const QString fim = QStringLiteral("</procCancMDFe>");
        const qsizetype p = t.indexOf(fim);
        return p < 0 ? QString() : t.left(p + fim.size());
    } catch (const std::exception&) {
        return {};
    }
}

// ---- resolve and discard ----

void TF_eDoc::resolverMDFeFacade(plat::db::DataSet& selecao)
{
    RichProgresso->clear();
    // The emission form and the selection are checked outside the try block, so an exception there
    // goes to the caller. Only a form with code 1 may resolve.
    if (obterFormaEmissaoMDFe().codigo != 1) {
        messageDlg(u("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), MsgType::Warning);
        return;
    }
    if (!verificaSelecaoEnvioMDFe(Q_MDFeSelecionado, QStringLiteral("R"))) return;
    try {
        if (selecao.active() && !selecao.isEmpty()) consultarStatusServicoMDFe();
        // resolverMDFe handles its own errors, so one manifest that fails is logged and the loop
        // continues with the next.
        for (selecao.first(); !selecao.eof(); selecao.next()) {
            TRetornoManager r;
            resolverMDFe(numero(selecao, "ID_MDFE"), campo(selecao, "CHAVE_ACESSO"), r);
            exibirLog(QString(), clBlack);
        }
        restaurarSelecaoMDFe(selecao);
    } catch (const plat::SilentAbort&) {
        restaurarSelecaoMDFe(selecao);
    } catch (const std::exception& e) {
        restaurarSelecaoMDFe(selecao);
        exibirLog(textoDe(e), clRed);
    }
}

// Consults first and asks the server to resolve only if the manifest is still unsettled. Errors
// are logged here and not passed on; retorno may then be left as the caller supplied it.
void TF_eDoc::resolverMDFe(double id_mdfe, const QString& chave, TRetornoManager& retorno)
{
    try {
        exibirLog(u("Consultando MDFe ..."), clBlack);
        const TRetornoManager consultado = consultarMDFeManager(chave, id_mdfe);
        const QString s = consultado.situacao.toUpper();
        // The consult may return a letter or a whole word, hence the mix; the text is upper-cased
        // first. An empty situation counts as unsettled. A manifest found as A skips the resolve
        // request, and the consult result is applied directly.
        if (s == u"P" || s.isEmpty() || s == u"REGISTRADA" || s == u"ENVIADA" || s == u"REJEITADA") {
            exibirLog(u("Setando parâmetros ..."), clBlack);
            exibirLog(u("Resolvendo MDFe..."), clBlack);
            QString r;
            try {
                r = manager().postForm(QStringLiteral("/ManagerAPIWeb/mdfe/resolve"), {QStringLiteral("chaveNota=") + CodificaURL(chave)});
                U_ClienteManager::TClienteManager::Registra_Log_Retorno(
                    QStringLiteral("F_eDoc"), QStringLiteral("insert"),
                    (u("Resolve MDFE - ") + consultado.numero_documento + u(" - ") + r.left(1800)).trimmed());
                validaException(r);
            } catch (const std::exception& e) {
                // A silent abort carries no text for this test, so it counts as an ordinary
                // failure and the manifest is discarded as well.
                const QString msg = dynamic_cast<const plat::SilentAbort*>(&e) ? QString() : textoDe(e);
                // A failed resolve puts the manifest back in typing before the discard is tried.
                // The throw below passes on the original error, unless descartarMDFe fails first
                // and its own error takes over.
                setarSituacaoMDFeDigitacao(id_mdfe);
                // The server no longer holds the manifest: nothing to discard.
                if (!msg.contains(QLatin1String("EspdManCTeHandleNotFoundException"))
                    && !msg.contains(QLatin1String("EspdManMDFeHandleNotFoundException")))
                    descartarMDFe(chave);
                throw;
            }
            retorno = lerRetornoManager(id_mdfe, chave, r.trimmed(), QString(), true);
        } else {
            retorno = consultado;
            if (retorno.descricaoRetorno.isEmpty()) retorno.descricaoRetorno = u("MDFe Resolvido, faça as correções e transmita novamente");
        }
        if (retorno.chaveAcesso.isEmpty()) retorno.chaveAcesso = chave;
        exibirLog(u("Processando retorno..."), clBlack);
        // Passing true lets situation D return the manifest to typing and discard it, which a
        // reply to a normal send does not do.
        aplicarRetornoMDFe(retorno, true);
        exibirRetornoMDFe(retorno);
    } catch (const plat::SilentAbort&) {
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc::descartarMDFe(const QString& chave)
{
    try {
        // The reply is validated as well, so an error reported in the server's text and a failed
        // request both end in the same message.
        validaException(manager().postForm(QStringLiteral("/ManagerAPIWeb/mdfe/descarta"), {QStringLiteral("chaveNota=") + CodificaURL(chave)}));
    } catch (const std::exception& e) {
        erro(u("Problemas ao descartar MDFe do Manager e-Doc!") + textoDe(e));
    }
}

} // namespace U_eDoc
