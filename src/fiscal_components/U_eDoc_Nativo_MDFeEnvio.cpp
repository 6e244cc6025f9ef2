// The MDF-e through the MDF-e component: the send of each selected manifest in the grid's order
// (converted, signed and sent at once to the tax authority) under one batch number per Send,
// the reply recorded on the manifest with its authorised XML, the resolve of manifests left in
// processing by their consult, and the MDF-e tab's entry point, status, modes and set-up.
#include "fiscal_components/U_eDoc_Nativo.h"
#include "fiscal_components/U_eDoc_Nativo_Campos.h"

#include <QFile>
#include <QRegularExpression>
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Retornos.h"
#include "platform/core/Utf8.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/edoc/XmlConverter.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Dialogs.h"
#include "platform/ui/Handlers.h"
#include "platform/ui/grid/DataGrid.h"

namespace U_eDoc_Nativo {

using namespace plat::ui;
using plat::u;
using plat::edoc::ModoOperacao;
using U_ClienteManager::clBlack;
using U_ClienteManager::clRed;
using U_eDoc_TX2MDFe::TTX2MDFe;
namespace ctd = U_ControleTipoDocumento;

namespace {

using campos::erro;
using campos::linhasDoArquivo;
using campos::textoDe;

using U_eDoc_Nativo::campos::mostrar;

} // namespace

// ---- send ----

bool TF_eDoc_Nativo::validarSelecaoMDFe(const QString& operacao)
{
    // Callers pass "E" for a send and "R" for a resolve, and return without changing a manifest
    // when the answer is false. The check reads Q_MDFeSelecionado and not the selection handed to
    // the facade, so the two need to hold the same rows.
    return verificaSelecaoEnvioMDFe(Q_MDFeSelecionado, operacao);
}

double TF_eDoc_Nativo::proximoLoteMDFe() { return TTX2MDFe::gerarNumeroLoteMDFe(); }

void TF_eDoc_Nativo::setarFormaEmissaoMDFe(TMDFe& mdfe)
{
    TTX2MDFe(contextoTX2MDFe()).setarFormaEmissaoMDFe(mdfe);
    // The access key carries the emission type (its 35th digit) and its check digit: the stored
    // key follows the mode, so the text's key and its tpEmis agree in both modes.
    const QChar tipo = obterFormaEmissaoMDFe().codigo == 2 ? u'2' : u'1';
    // The stored key is read from the table because the caller has set nothing but the id in mdfe
    // at this point; the manifest's text is built in a later step.
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT CHAVE_ACESSO FROM KALVO_FIS.MDFE WHERE ID_MDFE = :id_mdfe")});
    q.param(QStringLiteral("id_mdfe")).setAsInteger(mdfe.id_mdfe);
    q.open();
    QString chave = q.isEmpty() ? QString() : campos::textoOuVazio(q, "CHAVE_ACESSO");
    // Positions count from 0, so index 34 is the 35th digit. A missing or incomplete key is left
    // as it is, and a key that already carries the right type skips the update, so sending again
    // in the same mode does not rewrite the key.
    if (chave.size() != 44 || chave[34] == tipo) return;
    // The order matters here: the new type goes in first, then the old check digit is dropped, and
    // the new one is computed over the 43 digits that remain. Going from normal to contingency,
    // index 34 turns from 1 to 2 and the last digit is replaced to match it. Computing the check
    // digit before the change would leave a key that fails its own check.
    chave[34] = tipo;
    chave.chop(1);
    chave += QString::number(plat::edoc::accessKeyCheckDigit(chave));
    executarUpdateMDFe("update KALVO_fis.mdfe set chave_acesso = :chave where id_mdfe = :id_mdfe;", mdfe.id_mdfe,
                       [&](plat::db::Query& b) { b.param(QStringLiteral("chave")).setAsString(chave); },
                       u("Problemas ao setar a forma de Emissão do MDFe! "));
}

void TF_eDoc_Nativo::setarSituacaoMDFeProcessamento(double id_mdfe) { TTX2MDFe::setarMDFeProcessamento(id_mdfe); }

void TF_eDoc_Nativo::enviarMDFeFacade(plat::db::DataSet& selecao)
{
    // The rows are marked again after a finished run and after an exception. The two early returns
    // leave before anything was sent, so they skip it.
    try {
        // The shipment's invoices of the first manifest must be authorised, cancelled or in
        // contingency first.
        if (!notasRomaneioMDFeLiberadas(selecao)) return;
        if (!validarSelecaoMDFe(QStringLiteral("E"))) return;
        RichProgresso->clear();
        TRetornoManager retorno;
        enviarLoteMDFe(selecao, retorno);
        exibirLog(QString(), clBlack);
        marcarMDFeSelecionados(selecao);
    } catch (const plat::SilentAbort&) {
        // A silent abort is kept apart from the handler below because it must not put a red line
        // in the log.
        marcarMDFeSelecionados(selecao);
    } catch (const std::exception& e) {
        marcarMDFeSelecionados(selecao);
        exibirLog(textoDe(e), clRed);
    }
}

// Each manifest goes through the whole chain, from key to recorded reply, before the next one
// starts. An exception ends the loop at that manifest: the ones before it already have their
// results recorded and shown, and the ones after it are not sent. On return, retorno holds the
// result of the last manifest handled.
void TF_eDoc_Nativo::enviarLoteMDFe(plat::db::DataSet& selecao, TRetornoManager& retorno)
{
    try {
        exibirLog(u("Montando lote de envio MDFe..."), clBlack);
        const double lote = proximoLoteMDFe();
        // The manifests in the order of the rows of the grid (groups expanded). A row is found in
        // the selection by its manifest id, not by the number it shows: two manifests of one
        // number in two series are each sent once.
        std::vector<double> ordem;
        // A missing, closed or empty grid dataset leaves ordem empty, and the loop below then
        // sends nothing. The ids are copied out before the first send, so moving a cursor during
        // the sends cannot change the order.
        if (plat::db::DataSet* ds = cxGridDBTVMDFe->dataSet(); ds && ds->active() && !ds->isEmpty()) {
            const int id = ds->field(QStringLiteral("ID_MDFE")).index();
            for (int linha : linhasExibidas(*cxGridDBTVMDFe)) ordem.push_back(ds->valueAt(linha, id).toString().toDouble());
        }
        plat::edoc::MDFeComponent& componente = spdMDFe();
        const TFormaEmissao forma = obterFormaEmissaoMDFe();
        for (double idLinha : ordem) {
            // The grid can show manifests that were not selected, and those are skipped here. The
            // locate also places selecao on the manifest's row, which the next line reads.
            if (!selecao.locate(QStringLiteral("ID_MDFE"), plat::Variant(idLinha))) continue;
            const QString numero = campos::textoOuVazio(selecao, "NUMERO_MDFE");
            TMDFe mdfe;
            mdfe.id_mdfe = static_cast<int>(idLinha);
            QStringList texto{QStringLiteral("Formato=tx2")};
            // The key is corrected before the text is built, and the status goes to processing
            // before the network is used. If the answer is lost on the way, the manifest is then
            // already marked as in processing and does not look unsent.
            setarFormaEmissaoMDFe(mdfe);
            setarSituacaoMDFeProcessamento(mdfe.id_mdfe);
            montarTX2MDFe(mdfe, lote);
            texto << mdfe.MDFe;
            exibirLog(u("MDFe ") + numero + u(" adicionado ao lote."), clBlack);
            exibirLog(u("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
            // The converter gets one text with CRLF line ends, the format line first and the
            // manifest's own lines after it. The signature covers the resulting XML, so signing
            // has to follow the conversion and nothing may change the XML between signing and
            // sending.
            const QString xml = componente.converterTx2ParaXml(texto.join(QStringLiteral("\r\n")));
            const QString resposta = componente.enviarMDFeSincrono(componente.assinarMDFe(xml));
            // An error reply raises an exception here, before it could be read as a result and
            // recorded on the manifest.
            validaException(resposta);
            TRetornoManager lido = ctd::lerRetornoRecibo(resposta);
            // A reply without a key takes the key held in the manifest's record, so the result can
            // still be tied to its document.
            if (lido.chaveAcesso.isEmpty()) lido.chaveAcesso = mdfe.chave_acesso;
            // The authorised XML the component kept for this manifest's key.
            if (!componente.diretorioXmlDestinatario().isEmpty()) {
                const QStringList arquivo =
                    linhasDoArquivo(componente.xmlFilePath(mdfe.chave_acesso, QStringLiteral("-mdfe.xml")));
                // An empty list leaves the XML already stored on the manifest as it is.
                if (!arquivo.isEmpty()) gravarXmlMDFe(mdfe.id_mdfe, arquivo);
            }
            TRetornoManager resultado;
            completarRetornoEDoc(mdfe.id_mdfe, lido, resultado, forma.descricao);
            resultado.numero_documento = numero;
            // With false, a "D" answer right after a send changes nothing: the manifest keeps the
            // processing status set above. The resolve passes true and may put it back in typing.
            aplicarSituacaoMDFe(resultado, false);
            exibirResultadoMDFe(resultado);
            retorno = resultado;
        }
        // The e-mails of the manifests now authorised (no selection check after a send).
        if (emailsAposEnvioMDFe) emailsAposEnvioMDFe(*selecionarMDFe());
    } catch (const plat::SilentAbort&) {
        // Passed on unchanged, so that enviarMDFeFacade can tell a silent abort from an error with
        // a message to log.
        throw;
    } catch (const std::exception& e) {
        erro(textoDe(e));
    }
}

void TF_eDoc_Nativo::gravarXmlMDFe(int id_mdfe, const QStringList& xml)
{
    const QString texto = xml.join(QStringLiteral("\n"));
    // A blank text stops here, so it cannot overwrite an XML stored earlier.
    if (texto.trimmed().isEmpty()) return;
    executarUpdateMDFe("update KALVO_fis.mdfe set arquivo_mdfe = :xml where id_mdfe = :id_mdfe;", id_mdfe,
                       [&](plat::db::Query& q) { q.param(QStringLiteral("xml")).setAsMemo(texto); },
                       u("Problemas ao setar o XML no MDFe!"));
}

// One status letter leads to one writer: E closed, A authorised, G denied, C cancelled, P
// processing, D typing. The comparison is exact, so an empty, unknown or lower-case letter changes
// nothing. "D" also needs aplicarDigitacao, which separates a resolve from the answer to a send.
void TF_eDoc_Nativo::aplicarSituacaoMDFe(const TRetornoManager& r, bool aplicarDigitacao)
{
    const QString s = r.situacao;
    if (s == u"E") setarMDFeEncerrada(r);
    else if (s == u"A") setarMDFeAutorizada(r);
    else if (s == u"G") setarSituacaoMDFeDenegado(r.id_documento);
    else if (s == u"C") setarSituacaoMDFeCancelado(r.id_documento, r.chaveAcesso, r.XML, r.dataCancelamento);
    else if (s == u"P") setarSituacaoMDFeProcessamento(r.id_documento);
    else if (s == u"D" && aplicarDigitacao) setarSituacaoMDFeDigitacao(r.id_documento);
}

void TF_eDoc_Nativo::setarSituacaoMDFeDenegado(double id_mdfe)
{
    gravarMDFeDenegado(id_mdfe, u("Problemas ao setar a MDFe Denegada"), true);
}

void TF_eDoc_Nativo::setarSituacaoMDFeCancelado(double id_mdfe, const QString& chave_acesso, const QStringList& pXmlCancelamento,
                                                const QString& dataCancelamento)
{
    (void)chave_acesso;
    // The manifest is found by its id, so the key is not needed here. The XML arrives as lines and
    // is passed on as one text joined with LF.
    gravarMDFeCancelado(id_mdfe, pXmlCancelamento.join(QStringLiteral("\n")), dataCancelamento, true);
}

// ---- resolve ----

void TF_eDoc_Nativo::resolverMDFeFacade(plat::db::DataSet& selecao)
{
    RichProgresso->clear();
    // Code 1 is the normal mode. Contingency, code 2, is turned away here before the selection is
    // checked.
    if (obterFormaEmissaoMDFe().codigo != 1) {
        messageDlg(u("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), MsgType::Warning);
        return;
    }
    if (!validarSelecaoMDFe(QStringLiteral("R"))) return;
    try {
        // An ordinary error inside resolverMDFe is logged there, and the loop goes on to the next
        // manifest. A silent abort, or an error while reading the row, ends the run.
        for (selecao.first(); !selecao.eof(); selecao.next()) {
            TRetornoManager r;
            resolverMDFe(selecao.field(QStringLiteral("ID_MDFE")).asInteger(), campos::textoOuVazio(selecao, "CHAVE_ACESSO"), r);
            exibirLog(QString(), clBlack);
        }
        marcarMDFeSelecionados(selecao);
    } catch (const plat::SilentAbort&) {
        marcarMDFeSelecionados(selecao);
    } catch (const std::exception& e) {
        marcarMDFeSelecionados(selecao);
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc_Nativo::resolverMDFe(int id_mdfe, const QString& chave, TRetornoManager& retorno)
{
    try {
        exibirLog(u("Consultando MDFe ..."), clBlack);
        TRetornoManager r;
        consultarMDFe(chave, r, id_mdfe);
        // The upper-case copy serves this test alone, and the branch below does nothing but log.
        // Whatever status came back, r takes the same path through aplicarSituacaoMDFe.
        const QString s = r.situacao.toUpper();
        if (s == u"P" || s.isEmpty() || s == u"REGISTRADA" || s == u"ENVIADA" || s == u"REJEITADA") {
            // Still in processing at the tax authority: the consulted result, already complete,
            // is recorded as it is (the manifest stays in P).
            exibirLog(u("Setando parâmetros ..."), clBlack);
            exibirLog(u("Resolvendo MDFe..."), clBlack);
        }
        exibirLog(u("Processando retorno..."), clBlack);
        aplicarSituacaoMDFe(r, true);
        exibirResultadoMDFe(r);
        // Reached when the result was recorded and shown; after an error retorno keeps what the
        // caller passed in.
        retorno = r;
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc_Nativo::consultarMDFe(const QString& chave, TRetornoManager& retorno, double id_mdfe)
{
    const QString resposta = spdMDFe().consultarMDFe(chave);
    // The tag name is used when the reply cannot be parsed as a consult and its fields are cut out
    // between tags. The NF-e consult shares this reader with its own tag.
    TRetornoManager lido = lerRetornoConsultaOuTags(resposta, QStringLiteral("chMDFe"));
    if (lido.chaveAcesso.isEmpty()) lido.chaveAcesso = chave;
    // When the reader gives no XML, the raw reply stands in for it, split at LF because the field
    // is a list of lines.
    if (lido.XML.isEmpty()) lido.XML = resposta.split(u'\n');
    normalizarRetornoEDoc(lido, retorno, id_mdfe);
    // The manifest's own number (the key pads it with zeros).
    QString numero = retorno.numero_documento;
    while (numero.size() > 1 && numero.startsWith(u'0')) numero.remove(0, 1);
    // The loop above stops at one character, so "000000123" becomes "123" and a number made of
    // zeros becomes "0" instead of an empty text.
    retorno.numero_documento = numero;
}

// ---- the tab: entry point, status, modes ----

void TF_eDoc_Nativo::prepararMDFeAoGerenciar()
{
    abrirParametrosEDoc();
    comboModo->setCurrentIndex(0);
    consultarStatusMDFeComponente();
    // The reason box shows in each mode except normal, because a contingency needs a reason and a
    // normal emission does not.
    GroupBoxMotivoContingencia->setVisible(spdMDFe().modoOperacao() != ModoOperacao::Normal);
    mostrarAmbiente(spdMDFe().ambiente());
}

void TF_eDoc_Nativo::configurarAbaMDFe()
{
    // Closing and opening reads the rows again, so the empty test below works on current data.
    Q_MDFe->close();
    Q_MDFe->open();
    mostrar({btnEncerra, btnExporta}, true);
    mostrar({btnInserirCondutor, btnComprovante, btnDocumentos, btnTermoCompromisso, btnPreview, btnInutiliza, BtnCertificados},
            false);
    posicionarImpressao("DAMDFE", 350);
    // Without a manifest, the company's parameters, contingency reasons and modes are not loaded.
    // The buttons have to be set before this return, so that an empty tab shows the right ones
    // too.
    if (Q_MDFe->isEmpty()) return;
    abrirParametrosEDoc();
    carregarMotivosContingencia(parametroEDoc("EDOC_MOTIVOS_CONTINGENCIA", codigoEmpresaPrincipal()));
    carregarModosMDFe();
    comboModo->setCurrentIndex(0);
    GroupBoxMotivoContingencia->setVisible(spdMDFe().modoOperacao() != ModoOperacao::Normal);
}

void TF_eDoc_Nativo::atualizarStatusMDFe()
{
    atualizarStatusComponente(spdMDFe(), &TF_eDoc_Nativo::consultarStatusMDFeComponente);
}

void TF_eDoc_Nativo::alterarModoMDFe(const QString& modo)
{
    try {
        // Compared in upper case, so "Normal" and "NORMAL" are the same. A name that is neither of
        // the two leaves the component's mode as it was, and informarModoAlterado then gets the
        // mode still in force.
        const QString m = modo.toUpper();
        plat::edoc::MDFeComponent& mdfe = spdMDFe();
        if (m == u"NORMAL") {
            mdfe.setModoOperacao(ModoOperacao::Normal);
            // Index -1 selects nothing, so a reason chosen for an earlier contingency does not
            // linger in normal mode.
            ComboBoxMotivoContingencia->setCurrentIndex(-1);
        } else if (m == u"CONTINGENCIA") {
            mdfe.setModoOperacao(ModoOperacao::Contingencia);
        }
        informarModoAlterado(mdfe.modoOperacao() == ModoOperacao::Normal, modo);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        messageDlg(u("Problemas ao alterar Modo! Verifique a mensagem em vermelho no campo Progresso!") + "\r" + textoDe(e),
                   MsgType::Error);
    }
}

} // namespace U_eDoc_Nativo
