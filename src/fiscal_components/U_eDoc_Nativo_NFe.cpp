// The NF-e through the components: the batch and single sends (TX2 converted, signed and sent
// by the NF-e component, the result fetched by receipt), the results written to the invoice, the
// receipt and XML writers, the resolve by receipt or by key, the cancellation event and the
// e-mail of the DANFE and XML.
#include "fiscal_components/U_eDoc_Nativo.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "fiscal_documents/service/U_ClienteManager.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Retornos.h"
#include "fiscal_components/U_eDoc_Nativo_Campos.h"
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

// Closing and opening reads the rows again, so that they show what was written in the meantime. A
// dataset that is not a Query is left as it is.
void reabrirQ(plat::db::DataSet& ds)
{
    if (auto* q = dynamic_cast<plat::db::Query*>(&ds)) {
        q->close();
        q->open();
    }
}

// The invoice's columns this back-end reads beside the selection's.
struct NotaGravada {
    QString numero_recibo, situacao, arquivo_nfe;
};
// An invoice that is not found gives three empty texts, so callers test the text they need and
// have no separate "found" answer to check.
NotaGravada notaGravada(double id)
{
    plat::db::Query q;
    q.sql.assign({QStringLiteral("SELECT NUMERO_RECIBO, SITUACAO, ARQUIVO_NFE FROM KALVO_NFE.NOTA_FISCAL WHERE ID_NOTA_FISCAL = :id")});
    q.param(QStringLiteral("id")).setAsFloat(id);
    q.open();
    if (q.isEmpty()) return {};
    return {campo(q, "NUMERO_RECIBO"), campo(q, "SITUACAO"), campo(q, "ARQUIVO_NFE")};
}

} // namespace

// The manager's check just tells whether the reply is an error. This method turns a yes into an
// exception with the whole reply as its message, so the callers' next lines run on a reply that
// passed the check.
void TF_eDoc_Nativo::validaException(const QString& retorno) const
{
    if (U_ClienteManager::TClienteManager::validaExceptionSemRetornarExcecao(retorno)) erro(retorno);
}

// An empty list stands for a file that cannot be opened as well as for a refused key, and callers
// store an XML when the list is not empty. The text is split at LF and later joined with LF, so it
// comes back unchanged.
QStringList TF_eDoc_Nativo::lerArquivoXml(const QString& chave, const QString& sufixo) const
{
    try {
        QFile f(spdNFe_->xmlFilePath(chave, sufixo));
        if (!f.open(QIODevice::ReadOnly)) return {};
        return QString::fromUtf8(f.readAll()).split(u'\n');
    } catch (const std::exception&) {
        return {};   // a key the component refuses has no file
    }
}

U_eDoc_TX2NFe::TContextoTX2NFe TF_eDoc_Nativo::contextoTX2()
{
    U_eDoc_TX2NFe::TContextoTX2NFe c;
    // The environment is the label's text at the moment of the call, so the label must be filled
    // before a context is made. The callbacks below capture this, so neither the context nor a
    // builder made from it may outlive the form.
    c.ambiente = lblAmbiente->text();
    c.log = [this](const QString& texto, unsigned cor) { exibirLog(texto, cor); };
    c.setarNFeDigitacao = [this](double id) { setarNFeDigitacao(id); };
    // The NFS-e context starts from this one and adds its own option, so a change to these options
    // reaches the service invoices as well.
    c.opcoes.impressoraSemLista = true;
    c.opcoes.referenciasSemRepetir = true;
    c.opcoes.credPresumidoPorParametro = true;
    c.opcoes.bandeiraAmexComoNoComponente = true;
    return c;
}

bool TF_eDoc_Nativo::romaneioPendenteChaveAdquirente(int sequencial_romaneio)
{
    try {
        plat::db::Query q;
        // Counts the acquirer's sales notes on the shipment's orders whose category demands the
        // key, leaving out orders in situation C or R. Either gap is enough: a note that has its
        // key still counts as pending while the shipment has no DATA_FECHAMENTO_REMESSA.
        q.sql.assign({QStringLiteral("SELECT COUNT(*)"),
                      QStringLiteral("  FROM KALVO_VEN.PEDIDO PE, KALVO_VEN.CATEGORIA_PEDIDO C, KALVO_VEN.NOTA_VENDA_ADQUIRENTE NVA,"),
                      QStringLiteral("       KALVO_VEN.ROMANEIO R"),
                      QStringLiteral(" WHERE PE.SEQUENCIAL_ROMANEIO = :romaneio"),
                      QStringLiteral("   AND C.SEQUENCIAL_CATEGORIA_PEDIDO = PE.SEQUENCIAL_CATEGORIA_PEDIDO"),
                      QStringLiteral("   AND NVL(C.EXIGIR_CHAVE_ADIQUIRENTE_ROMAN, 0) = 1"),
                      QStringLiteral("   AND NVL(PE.SITUACAO, ' ') NOT IN ('C', 'R')"),
                      QStringLiteral("   AND NVA.SEQUENCIAL_PEDIDO = PE.SEQUENCIAL_PEDIDO"),
                      QStringLiteral("   AND R.SEQUENCIAL_ROMANEIO = PE.SEQUENCIAL_ROMANEIO"),
                      QStringLiteral("   AND (NVA.CHAVE_ACESSO_NOTA_VENDA IS NULL OR R.DATA_FECHAMENTO_REMESSA IS NULL)")});
        q.param(QStringLiteral("romaneio")).setAsInteger(sequencial_romaneio);
        q.open();
        // A COUNT without grouping gives one row even when nothing matches, so the field can be
        // read without an empty test.
        return q.field(0).asInteger() > 0;
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(U_KALVO::TraduzMensagemErro(textoDe(e)), clRed);
        // A query that fails is logged and counts as nothing pending, so the send is not held back
        // by it.
        return false;
    }
}

// ---- send ----

void TF_eDoc_Nativo::enviarNFeFacade(plat::db::DataSet& selecao)
{
    try {
        if (!verificaSelecaoEnvioNFe(QStringLiteral("E"))) return;
        RichProgresso->clear();
        // Noted once before the send, so that the steps before it and the steps after it agree on
        // whether this is a shipment.
        const bool romaneio = PageControl1->activePage() == TabSheetRomaneio;
        if (romaneio) {
            // A failed pre-authorization stops the send.
            revalidarPreAutorizacoesSupplierPay();
            consultarPagamentosCartao();
        }
        TRetornoManager retorno;
        enviarLoteNFe(selecao, retorno);
        // Opened again so that its rows show the statuses the send has just written.
        reabrirQ(*Q_NFeSelecionada);
        if (romaneio) {
            // These steps follow the send because an exception in enviarLoteNFe jumps to the
            // handlers below and skips them.
            enviarFaturamentoSupplierPay();
            solicitarBoletosSupplierPay();
            capturarVendasCartao();
        }
        exibirLog(QString(), clBlack);
        processarBoletosFaturamento(selecao);
        restaurarSelecaoNFe(selecao);
        // Each integration has its own condition. They run in sequence, so an exception in one
        // also skips those after it; servicosAposResolverNFe is the later retry.
        if (utilizaSistemaMonitoramento) enviarXMLViagemMonitoramento();
        if (utilizaIntegracaoSafeTrace) enviarRomaneiosSafeTrace();
        if (monitoraViagemPelaTela()) integrarMonitoramentoViagem();
    } catch (const plat::SilentAbort&) {
        restaurarSelecaoNFe(selecao);
    } catch (const std::exception& e) {
        restaurarSelecaoNFe(selecao);
        exibirLog(QString(), clRed);
        exibirLog(textoDe(e), clRed);
    }
}

void TF_eDoc_Nativo::enviarLoteNFe(plat::db::DataSet& selecao, TRetornoManager& retorno)
{
    try {
        // The test asks whether the shipment tab is visible, not whether it is the active page,
        // and it needs a current shipment row to check. It comes before the loops, so a pending
        // shipment leaves the invoices' statuses untouched.
        if (PageControl1->tabVisible(TabSheetRomaneio) && Q_Romaneio->active() && !Q_Romaneio->isEmpty()
            && romaneioPendenteChaveAdquirente(inteiro(*Q_Romaneio, "SEQUENCIAL_ROMANEIO"))) {
            exibirLog(U_KALVO::TraduzMensagemErro(
                          u("Não foi possível transmitir a nota. Para faturamentos do tipo Remessa por Conta e Ordem é "
                            "necessário informar a Chave de Acesso da Nota de Venda do Adquirente no Fechamento do "
                            "Romaneio e Fechar a Remessa.")),
                      clRed);
            return;
        }
        if (PageControl1->tabVisible(TabSheetOrdemCompra)) {
            bool saida = false, entrada = false;
            // TIPO_DOCUMENTO 1 sets saida and any other value sets entrada. Rows with 1 and 0 set
            // both flags and the send is refused, while rows with 1 and 1 set saida alone and go
            // on.
            for (selecao.first(); !selecao.eof(); selecao.next())
                (inteiro(selecao, "TIPO_DOCUMENTO") == 1 ? saida : entrada) = true;
            if (saida && entrada) {
                messageBox(u("Por favor, selecione e envie primeiro a Nota de Entrada e depois a Nota de Devolução!"),
                           caption(), Btn::Ok, MsgType::Error);
                // The user has just read the message, so the send ends without a second one.
                plat::abortSilently();
            }
        }
        exibirLog(u("Montando lote de envio NFe..."), clBlack);
        QString lote;
        int quantidade = 0;
        U_eDoc_TX2NFe::TTX2NFe tx2(contextoTX2());
        // The whole selection goes out as one batch: each turn prepares one invoice and appends
        // its text to lote, and the request is made after the loop. An exception here therefore
        // means that no invoice of the batch was sent.
        for (selecao.first(); !selecao.eof(); selecao.next()) {
            TNFe nfe;
            nfe.id_nota = inteiro(selecao, "ID_NOTA_FISCAL");
            // An invoice still recorded with form 1 takes the mode now in force. One recorded with
            // another form keeps it.
            if (inteiro(selecao, "FORMA_EMISSAO") == 1) setarContingenciaNFe(nfe);
            setarNFeProcessamento(nfe.id_nota);
            U_eDoc_TX2NFe::TTX2NFe::validarRegraTransportadora(nfe.id_nota);
            // This takes the selection itself and so depends on its current row, which the loop
            // has placed on this invoice. It has to come before the text is built.
            atualizarNumeracaoNFe(selecao);
            tx2.montarTX2NFe(nfe);
            // The trailing CRLF makes the next invoice start on a line of its own.
            lote += nfe.NFe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
            exibirLog(u("NFe ") + campo(selecao, "NUMERO_DOCUMENTO") + u(" adicionado ao lote."), clBlack);
            // The count goes to the reader of the receipt's answer, together with the reply.
            ++quantidade;
        }
        exibirLog(u("Enviando Lote...aguardando retorno da SEFAZ"), clBlack);
        TRetornoManager envio;
        try {
            plat::edoc::NFeComponent& nfe = spdNFe();
            const QString xml = nfe.assinarNota(nfe.converterLoteParaXml(lote));
            const QString resposta = nfe.enviarNF(QStringLiteral("1"), xml, false);
            envio = ctd::lerRetornoRecibo(resposta);
            validaException(resposta);
            exibirLog(u("Processando retorno..."), clBlack);
        } catch (const std::exception& e) {
            // The statuses set in the loop above are not put back here, so the invoices stay in
            // processing after a failed send.
            erro(textoDe(e));
        }
        // The authorization by receipt: the first consult after 5 s, then the retries.
        TRetornoRecibo recibo;
        // The previous answer is handed in and replaced by the new one. When the consult throws,
        // recibo keeps its last content, so the loop below can still test cStat.
        auto consultar = [&] {
            try {
                recibo = ctd::lerRetornoAutorizacao(spdNFe().consultarRecibo(envio.recibo), quantidade, recibo);
            } catch (const plat::SilentAbort&) {
                throw;
            } catch (const std::exception&) {
                // a failed consult counts as no answer yet
            }
        };
        esperar(5000);
        consultar();
        // 104 ends the waiting. With FNumeroTentativas at 3 there are at most four consults: the
        // first one above and three here, each after a pause of FIntervaloConsultaSefaz.
        for (int tentativa = 0; recibo.cStat != u"104" && tentativa < FNumeroTentativas; ++tentativa) {
            esperar(FIntervaloConsultaSefaz);
            consultar();
        }
        // Receipt and XML are stored even when the batch has not been answered with 104.
        // resolverNFeFacade later finds the invoices of the batch by this receipt number.
        for (selecao.first(); !selecao.eof(); selecao.next()) {
            const double id = numero(selecao, "ID_NOTA_FISCAL");
            if (!envio.recibo.isEmpty()) setarReciboNFe(id, envio.recibo);
            const QStringList xml = lerArquivoXml(campo(selecao, "CHAVE_ACESSO"), QStringLiteral("-nfe.xml"));
            if (!xml.isEmpty()) gravarXMLNFe(id, xml);
        }
        // Without 104 there are no final results to apply. The reason is logged, and the invoices
        // stay in processing until they are resolved.
        if (recibo.cStat != u"104") {
            exibirLog(recibo.xMotivo, clBlack);
        } else {
            const QString forma = obterFormaEmissaoNFe().descricao;
            for (const TRetornoManager& elemento : recibo.protNFe) {
                // An answer without a key, or with a key outside the selection, is skipped. The
                // locate also places selecao on the invoice whose id the next line reads.
                if (elemento.chaveAcesso.isEmpty()
                    || !selecao.locate(QStringLiteral("CHAVE_ACESSO"), plat::Variant(elemento.chaveAcesso)))
                    continue;
                retorno = lerRetornoManager(numero(selecao, "ID_NOTA_FISCAL"), elemento, forma);
                // With true, an EPEC invoice still in processing is sent once more on its own.
                // retorno then carries the result of that second send, which is what gets shown.
                aplicarRetornoNFe(retorno, true);
                exibirRetornoDocumento(retorno, QStringLiteral("NFe"));
            }
        }
        // The e-mails of the authorized invoices, without a word in the log.
        try {
            // By now the results are recorded, so a failed e-mail must not turn the send into an
            // error: ordinary exceptions are dropped, and a silent abort goes on.
            if (plat::db::DataSet* enviadas = selecionarNFe(); enviadas && verificaSelecaoReenviarEmail(*enviadas, true))
                gerenciaReenvioemails(*enviadas, true);
        } catch (const plat::SilentAbort&) {
            throw;
        } catch (const std::exception&) {
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        erro(textoDe(e));
    }
}

// Sends one invoice by itself. aplicarRetornoNFe uses it for an EPEC invoice still in processing,
// and the new answer comes back through retorno, which is left alone when the service accepts no
// batch or returns no protocol.
void TF_eDoc_Nativo::enviarNFe(double id_nota, const QString& chave_acesso, TRetornoManager& retorno)
{
    try {
        exibirLog(u("Envio NFe..."), clBlack);
        setarNFeProcessamento(id_nota);
        TNFe nfe;
        nfe.id_nota = static_cast<int>(id_nota);
        U_eDoc_TX2NFe::TTX2NFe(contextoTX2()).montarTX2NFe(nfe);
        // The ignorarmodo line is added in this single send and not in the batch send.
        const QString texto = nfe.NFe.join(QStringLiteral("\r\n")) + QStringLiteral("\r\nignorarmodo=true\r\n");
        exibirLog(u("Enviando NFe...aguardando retorno da SEFAZ"), clBlack);
        plat::edoc::NFeComponent& c = spdNFe();
        const QString resposta = c.enviarNF(QStringLiteral("1"), c.assinarNota(c.converterLoteParaXml(texto)), false);
        validaException(resposta);
        const TRetornoManager envio = ctd::lerRetornoRecibo(resposta);
        exibirLog(u("Processando retorno..."), clBlack);
        // Any code other than 103 means there is no receipt to follow. The code and its text are
        // shown with "P", the status the invoice was given above, and the method ends. The number
        // is cut from the key: nine digits from index 25.
        if (envio.situacao != u"103") {
            TRetornoManager linha;
            linha.numero_documento = chave_acesso.mid(25, 9);
            linha.codigoRetorno = envio.situacao;
            linha.descricaoRetorno = envio.descricaoSituacao;
            linha.situacao = QStringLiteral("P");
            exibirRetornoDocumento(linha, QStringLiteral("NFe"));
            return;
        }
        // One consult, with no pause and no retry, for a batch of one invoice. If it brings no
        // protocol, the loop below does nothing and the invoice stays in processing.
        const TRetornoRecibo recibo = ctd::lerRetornoAutorizacao(c.consultarRecibo(envio.recibo), 1);
        for (const TRetornoManager& elemento : recibo.protNFe) retorno = aplicarProtocoloNFe(id_nota, envio.recibo, elemento);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        erro(textoDe(e));
    }
}

TRetornoManager TF_eDoc_Nativo::aplicarProtocoloNFe(double id_nota, const QString& recibo, TRetornoManager elemento)
{
    // Receipt and XML are stored before the result is applied, so they are kept even if a status
    // writer fails afterwards.
    if (!recibo.isEmpty()) setarReciboNFe(id_nota, recibo);
    const QStringList xml = lerArquivoXml(elemento.chaveAcesso, QStringLiteral("-nfe.xml"));
    if (!xml.isEmpty()) gravarXMLNFe(id_nota, xml);
    // elemento is a copy, so filling in its XML does not change the reply the caller is looping
    // over.
    elemento.XML = xml;
    TRetornoManager retorno = lerRetornoManager(id_nota, elemento, obterFormaEmissaoNFe().descricao);
    // Applied without a further resend: an EPEC invoice answered again in processing waits for
    // the resolve instead of being sent over and over.
    aplicarRetornoNFe(retorno, false);
    exibirRetornoDocumento(retorno, QStringLiteral("NFe"));
    return retorno;
}

// ---- replies ----

TRetornoManager TF_eDoc_Nativo::converterSituacaoManager(const TRetornoManager& e, double id_nota)
{
    try {
        TRetornoManager r;
        r.chaveAcesso = e.chaveAcesso;
        // The parts are cut from the 44-digit key at fixed places counted from 0: model at 20,
        // series at 22, number at 25, emission type at 34, and the check digit last. In a key that
        // is too short, the parts beyond its end come out empty.
        r.digitoChaveAcesso = e.chaveAcesso.right(1);
        r.modeloDocumento = e.chaveAcesso.mid(20, 2);
        r.serie_documento = e.chaveAcesso.mid(22, 3);
        r.numero_documento = e.chaveAcesso.mid(25, 9);
        r.formaEmissao = e.chaveAcesso.mid(34, 1);
        // EPEC needs model 55 and one of two signs: the word EPEC between blanks in the service's
        // text, or emission type 4 in the key. A key of model 65 with type 4 does not count.
        r.EPEC = r.modeloDocumento == u"55"
                 && (e.descricaoSituacao.contains(QLatin1String(" EPEC ")) || r.formaEmissao == u"4");
        r.codigoRetorno = e.situacao;
        r.descricaoRetorno = e.descricaoSituacao;
        bool ok = false;
        // A status that is not a number, or is empty, is converted as code 0. The raw text stays
        // in codigoRetorno, so it can still be shown.
        const int codigo = e.situacao.trimmed().toInt(&ok);
        r.situacao = ctd::converterSituacaoSefaz(ok ? codigo : 0);
        // Without a letter, descricaoSituacao stays empty; the service's own text is kept in
        // descricaoRetorno in both cases.
        if (!r.situacao.isEmpty()) r.descricaoSituacao = U_ClienteManager::TClienteManager::descricaoSituacaoEDoc(r.situacao);
        r.protocolo = e.protocolo;
        r.dataAutorizacao = e.dataAutorizacao;
        r.dataCancelamento = e.dataCancelamento;
        r.protocoloCancelamento = e.protocoloCancelamento;
        r.dataEncerramento = e.dataEncerramento;
        r.protocoloEncerramento = e.protocoloEncerramento;
        r.xmlDestinatario = e.XML.join(QStringLiteral("\n"));
        r.id_documento = id_nota;
        return r;
    } catch (const std::exception& ex) {
        // erro leaves by an exception, so no return value is needed after it.
        erro(u("Atenção! O Manager eDoc encontrou problemas com este documento! Verifique! ") + "\r" + textoDe(ex));
    }
}

TRetornoManager TF_eDoc_Nativo::lerRetornoManager(double id_nota, const TRetornoManager& elemento, const QString& modo)
{
    TRetornoManager r;
    completarRetornoEDoc(static_cast<int>(id_nota), elemento, r, modo);
    return r;
}

// Writes the status a result stands for: A authorised, G denied, C cancelled, P processing, D
// typing. Other letters, and an empty one, change nothing. Letter and id are copied first because
// the resend below can replace the content of retorno.
void TF_eDoc_Nativo::aplicarRetornoNFe(TRetornoManager& retorno, bool reenviar)
{
    const QString s = retorno.situacao;
    const double id = retorno.id_documento;
    if (s == u"A") {
        setarNFeAutorizada(retorno.protocolo, retorno.dataAutorizacao, QStringLiteral("A"), id);
    } else if (s == u"G") {
        setarNFeDenegada(id);
    } else if (s == u"C") {
        setarSituacaoNFeCancelada(retorno.protocoloCancelamento, retorno.dataCancelamento, retorno.xmlDestinatario, id);
    } else if (s == u"P") {
        setarNFeProcessamento(id);
        U_eDoc_TX2NFe::TTX2NFe::validarRegraTransportadora(id);
        // The resend goes one level deep. enviarNFe comes back here through aplicarProtocoloNFe,
        // which passes false, so an invoice answered again with "P" is not sent a second time.
        if (retorno.EPEC && reenviar) {
            // Copied because enviarNFe takes the key by reference and writes its result into the
            // same retorno; a reference into retorno could change during the call.
            const QString chave = retorno.chaveAcesso;
            enviarNFe(id, chave, retorno);
        }
    } else if (s == u"D") {
        setarNFeDigitacao(id);
        // Back in typing, the invoice returns to form 1. The next batch send gives the mode in
        // force to invoices with form 1, so without this reset it would keep the form of the
        // failed attempt.
        setarFormaEmissaoNFe(id, 1);
    }
}

void TF_eDoc_Nativo::setarContingenciaNFe(TNFe& nfe)
{
    // Writes whatever mode is in force, not just a contingency: in normal mode the invoice gets
    // the normal code again. The description is kept in nfe and the code goes to the table.
    const ctd::TFormaEmissao forma = obterFormaEmissaoNFe();
    nfe.descricaoFormaEmissao = forma.descricao;
    setarFormaEmissaoNFe(nfe.id_nota, forma.codigo);
}

// ---- writers ----

void TF_eDoc_Nativo::setarReciboNFe(double id_nota, const QString& recibo)
{
    plat::db::Query q;
    // The replication mode is switched off on both ways out. Without the call in the exception
    // part, a failed update would leave the session in that mode. The raise hands the error on to
    // the catch below, and the commit inside the block keeps the receipt even if a later step
    // fails.
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  kalvo.pkg_rpl.enable_replication_mode;"),
                  QStringLiteral("  update KALVO_NFE.NOTA_FISCAL set NUMERO_RECIBO = :recibo where ID_NOTA_FISCAL = :id_nota;"),
                  QStringLiteral("  commit;"),
                  QStringLiteral("  kalvo.pkg_rpl.disable_replication_mode;"),
                  QStringLiteral("exception when others then"),
                  QStringLiteral("  kalvo.pkg_rpl.disable_replication_mode;"),
                  QStringLiteral("  raise;"),
                  QStringLiteral("end;")});
    q.param(QStringLiteral("recibo")).setAsString(recibo);
    q.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
    try {
        q.execSql();
    } catch (const std::exception& e) {
        erro(u("Problemas ao setar o recibo na NFe! ") + "\r" + textoDe(e));
    }
}

void TF_eDoc_Nativo::gravarXMLNFe(double id_nota, const QStringList& xml)
{
    const QString texto = xml.join(QStringLiteral("\n"));
    // A blank text must not replace an XML stored earlier.
    if (texto.trimmed().isEmpty()) return;
    plat::db::Query q;
    q.sql.assign({QStringLiteral("UPDATE KALVO_NFE.NOTA_FISCAL SET ARQUIVO_NFE = :xml WHERE ID_NOTA_FISCAL = :id_nota")});
    q.param(QStringLiteral("xml")).setAsMemo(texto);
    q.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
    try {
        q.execSql();
    } catch (const std::exception& e) {
        erro(u("Problemas ao setar o XML na NFe!") + "\r" + textoDe(e));
    }
}

void TF_eDoc_Nativo::setarNFeAutorizada(const QString& protocolo, const QString& dataAutorizacao, const QString& situacao,
                                        double id_nota)
{
    // The NFS-e writer passes the reply's own letter, so anything but "A" has to leave the row
    // alone.
    if (situacao != u"A") return;
    plat::db::Query q;
    // Status, date and protocol go in one statement and are committed together, so an authorised
    // invoice is not left without its protocol. The date must come as day/month/year with a
    // 24-hour time and seconds, or the statement fails.
    q.sql.assign({QStringLiteral("begin"),
                  QStringLiteral("  update KALVO_NFE.NOTA_FISCAL set SITUACAO = 'A',"),
                  QStringLiteral("         DATA_AUTORIZACAO = TO_DATE(:data_autorizacao, 'dd/MM/YYYY HH24:MI:ss'),"),
                  QStringLiteral("         NUMERO_PROTOCOLO = :numero_protocolo"),
                  QStringLiteral("   where ID_NOTA_FISCAL = :id_nota;"),
                  QStringLiteral("  commit;"),
                  QStringLiteral("end;")});
    q.param(QStringLiteral("data_autorizacao")).setAsString(dataAutorizacao);
    q.param(QStringLiteral("numero_protocolo")).setAsString(protocolo);
    q.param(QStringLiteral("id_nota")).setAsFloat(id_nota);
    try {
        q.execSql();
    } catch (const std::exception& e) {
        erro(u("Problemas ao setar a NFe para Autorizada") + "\r" + textoDe(e));
    }
}

// ---- resolve and consult ----

void TF_eDoc_Nativo::resolverNFeFacade(plat::db::DataSet& Q_Notas)
{
    RichProgresso->clear();
    const int modo = obterFormaEmissaoNFe().codigo;
    // Modes 1 and 3 may go on; the other modes stop here, before a query or a consult is made.
    if (modo != 1 && modo != 3) {
        messageDlg(u("Atenção! Somente é possível utilizar o Resolve no modo Normal!"), MsgType::Warning);
        return;
    }
    // The batch of the current invoice resolved by its receipt, when the user wants it.
    bool emLote = false;
    QList<double> resolvidas;
    try {
        if (Q_Notas.active() && !Q_Notas.isEmpty()) {
            // Receipt and status are read from the table because the selection does not bring
            // these columns. The batch route is tried when the current invoice has a receipt and
            // is still in "P".
            const NotaGravada atual = notaGravada(numero(Q_Notas, "ID_NOTA_FISCAL"));
            if (!atual.numero_recibo.isEmpty() && atual.situacao == u"P") {
                plat::db::Query lote;
                // The analytic count puts the size of the batch on each row, so reading the first
                // row is enough. Invoices of the receipt that are no longer in "P" count too,
                // because the service's answer is about the whole batch.
                lote.sql.assign({QStringLiteral("SELECT count(1)over() qtde_nfe, numero_recibo, chave_acesso, id_nota_fiscal, situacao, "
                                                "arquivo_nfe, nota_fiscal numero_documento FROM KALVO_NFE.NOTA_FISCAL WHERE NUMERO_RECIBO = :P_RECIBO")});
                lote.param(QStringLiteral("P_RECIBO")).setAsString(atual.numero_recibo);
                lote.open();
                const int quantidade = lote.isEmpty() ? 0 : inteiro(lote, "QTDE_NFE");
                // A receipt with a single invoice gains nothing from this route and is left to the
                // resolve per invoice.
                if (quantidade > 1) {
                    const TRetornoRecibo recibo =
                        ctd::lerRetornoAutorizacao(spdNFe().consultarRecibo(atual.numero_recibo), quantidade);
                    // The question is asked when the batch has been answered with 104. Another
                    // code, or a no from the user, leaves emLote false, and the selection is
                    // resolved invoice by invoice.
                    if (recibo.cStat == u"104"
                        && messageDlg(u("Deseja resolver todos os documentos em \"Processamento\" deste mesmo Lote/Recibo?"),
                                      MsgType::Confirmation, Btn::YesNo) == Result::Yes) {
                        emLote = true;
                        for (const TRetornoManager& elemento : recibo.protNFe) {
                            // Invoices of the batch that are no longer in "P" are skipped, so a
                            // result already recorded is not written again. The locate also places
                            // lote on the invoice that the following lines read.
                            if (elemento.chaveAcesso.isEmpty()
                                || !lote.locate(QStringLiteral("CHAVE_ACESSO"), plat::Variant(elemento.chaveAcesso))
                                || campo(lote, "SITUACAO") != u"P")
                                continue;
                            const double id = numero(lote, "ID_NOTA_FISCAL");
                            resolvidas << id;
                            // Noted before the resolve, and used after it to fill in a missing
                            // XML. An invoice that already had one is not overwritten here.
                            const bool semXml = campo(lote, "ARQUIVO_NFE").trimmed().isEmpty();
                            resolverNFe(id, elemento.chaveAcesso, converterSituacaoManager(elemento, id));
                            const QStringList xml = lerArquivoXml(elemento.chaveAcesso, QStringLiteral("-nfe.xml"));
                            if (semXml && !xml.isEmpty()) gravarXMLNFe(id, xml);
                        }
                    }
                }
            }
        }
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception&) {
        // the per-invoice resolve follows
    }
    if (!emLote) {
        if (!verificaSelecaoEnvioNFe(QStringLiteral("R"))) return;
        resolvidas.clear();   // a batch run that failed part-way is resolved again per invoice
        try {
            for (; !Q_Notas.eof(); Q_Notas.next()) {
                const double id = numero(Q_Notas, "ID_NOTA_FISCAL");
                resolvidas << id;
                const QString chave = campo(Q_Notas, "CHAVE_ACESSO");
                // An invoice without a key cannot be consulted, so it goes straight back to
                // typing, where it can be prepared and sent again.
                if (!chave.trimmed().isEmpty()) {
                    exibirLog(u("Consultando NFe ..."), clBlack);
                    // Read from the table before the resolve, for the same reason as in the batch
                    // route: the XML file is stored afterwards only if the invoice had none.
                    const bool semXml = notaGravada(id).arquivo_nfe.trimmed().isEmpty();
                    resolverNFe(id, chave, consultarNFeManager(chave, id));
                    const QStringList xml = lerArquivoXml(chave, QStringLiteral("-nfe.xml"));
                    if (semXml && !xml.isEmpty()) gravarXMLNFe(id, xml);
                } else {
                    exibirLog(u("Resolvendo NFe..."), clBlack);
                    setarNFeDigitacao(id);
                    exibirLog(u("NFe Resolvida!!"), clBlack);
                }
                exibirLog(QString(), clBlack);
            }
        } catch (const plat::SilentAbort&) {
            // Both failure paths restore the selection and return, so the services after the
            // resolve do not run on a list that was cut short.
            restaurarSelecaoNFe(Q_Notas);
            return;
        } catch (const std::exception& e) {
            restaurarSelecaoNFe(Q_Notas);
            exibirLog(textoDe(e), clRed);
            return;
        }
    }
    restaurarSelecaoNFe(Q_Notas);
    // The resolve is the retry of the services that failed after the authorization.
    try {
        // The list holds the invoices that were tried, whatever status they ended in, so being on
        // it does not mean being authorised.
        servicosAposResolverNFe(resolvidas);
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
    }
}

TRetornoManager TF_eDoc_Nativo::resolverNFe(double id_nota, const QString& chave_acesso, const TRetornoManager& consultado)
{
    try {
        TRetornoManager r = consultado;
        // The upper-case copy is for this test alone. aplicarRetornoNFe works on the letter in r.
        const QString s = consultado.situacao.toUpper();
        if (s == u"P" || s.isEmpty() || s == u"REGISTRADA" || s == u"ENVIADA" || s == u"RECEBIDA") {
            // Still in processing at the tax authority: the consulted letter is kept as it is.
            exibirLog(u("Setando parâmetros ..."), clBlack);
            exibirLog(u("Resolvendo NFe..."), clBlack);
            // An empty status becomes "P", since aplicarRetornoNFe would otherwise match no letter
            // and write nothing.
            if (r.situacao.isEmpty()) r.situacao = QStringLiteral("P");
        }
        if (r.chaveAcesso.isEmpty()) r.chaveAcesso = chave_acesso;
        r.id_documento = id_nota;
        exibirLog(u("Processando retorno..."), clBlack);
        // With true, an EPEC invoice that is still in processing is sent once more as part of the
        // resolve, and r then holds the new answer.
        aplicarRetornoNFe(r, true);
        exibirRetornoDocumento(r, QStringLiteral("NFe"));
        return r;
    } catch (const plat::SilentAbort&) {
        throw;
    } catch (const std::exception& e) {
        exibirLog(textoDe(e), clRed);
        // An ordinary error is logged and the consulted result goes back unchanged, so the
        // caller's loop moves on to the next invoice.
        return consultado;
    }
}

TRetornoManager TF_eDoc_Nativo::consultarNFeManager(const QString& chave_acesso, double id_nota)
{
    return lerConsultaNFe(spdNFe().consultarNF(chave_acesso), chave_acesso, id_nota);
}

TRetornoManager TF_eDoc_Nativo::lerConsultaNFe(const QString& resposta, const QString& chave_acesso, double id_nota)
{
    TRetornoManager lido = lerRetornoConsultaOuTags(resposta, QStringLiteral("chNFe"));
    // The conversion below cuts model, series, number and emission type from the key. Without this
    // fallback, a reply that lacks the key would leave them empty.
    if (lido.chaveAcesso.isEmpty()) lido.chaveAcesso = chave_acesso;
    return converterSituacaoManager(lido, id_nota);
}

TRetornoManager TF_eDoc_Nativo::lerRetornoConsultaOuTags(const QString& resposta, const QString& tagChave)
{
    try {
        return ctd::lerRetornoConsulta(resposta);
    } catch (const ctd::EXmlRetorno&) {
        // The parser is tried first, and the fields are cut out between tags when it rejects the
        // reply and the text still holds a cStat. Without one there is no status to find, so the
        // parser's own exception goes on to the caller.
        if (!resposta.contains(QLatin1String("cStat"))) throw;
        // The raw fields between the tags, as the mapping expects them.
        TRetornoManager lido;
        lido.situacao = ctd::extrairEntreTags(resposta, QStringLiteral("<cStat"), QStringLiteral("</cStat"));
        lido.protocolo = ctd::extrairEntreTags(resposta, QStringLiteral("<nProt"), QStringLiteral("</nProt"));
        // The tag name comes from the caller, "chNFe" or "chMDFe", so one reader serves both
        // documents.
        lido.chaveAcesso = ctd::extrairEntreTags(resposta, u'<' + tagChave, QStringLiteral("</") + tagChave);
        lido.descricaoSituacao = ctd::extrairEntreTags(resposta, QStringLiteral("<xMotivo"), QStringLiteral("</xMotivo"));
        // Just these four fields are filled. Dates and XML stay empty, and consultarMDFe, for its
        // part, then uses the raw reply as the XML.
        return lido;
    }
}

} // namespace U_eDoc_Nativo
