/*
 * Sends the fiscal messages of NF-e, NFC-e, CT-e and MDF-e to the tax authority's SOAP services
 * and returns the reply text. Public methods build the XML, have events and number voidings
 * signed, and call sendMessage or sendCompressedMessage, which check against a schema when there
 * is one and end in postMessage. That picks the address, sets up TLS, wraps the content and
 * insists on the matching "ret" root in the answer. One ExchangeState per component holds the
 * reused HTTP client and the NF-e documents sent. A later protocol can thus be joined to its
 * signed document, so sending and consulting must go through the same state.
 */
#include "platform/edoc/Exchange.h"

#include <QFile>
#include <QHash>
#include <zlib.h>
#include <QRegularExpression>
#include <QSslCertificate>
#include <QSslKey>
#include "platform/edoc/Components.h"
#include "platform/edoc/ExchangeServers.h"
#include "platform/edoc/ExchangeText.h"
#include "platform/edoc/SchemaValidation.h"
#include "platform/edoc/Signing.h"
#include "platform/edoc/XmlConverter.h"
#include "platform/net/HttpClient.h"
#include "platform/net/Soap.h"

namespace plat::edoc {

// Created by stateOf on first use and kept in the component's exchange_ pointer. postMessage uses
// the client, and enviarNF fills the map that keepProcessed reads.
struct ExchangeState {
    std::unique_ptr<net::HttpClient> http;
    QHash<QString, QByteArray> sent;   // signed documents by access key, until their result comes
};

namespace {

using namespace exchange_text;

struct ServiceName {
    QString service;     // "NFeAutorizacao4": the last step of the message namespace
    QString operation;   // "nfeAutorizacaoLote"
};

// Maps a document kind and service to the SOAP service and operation names. postMessage builds
// both the message namespace and the SOAP action from them, so a wrong spelling here changes both.
ServiceName serviceName(DocumentKind kind, WebService s)
{
    using W = WebService;
    switch (kind) {
    case DocumentKind::NFe:
    // NF-e and NFC-e share one set of service names; only the address lookup, which also receives
    // the kind, can tell them apart.
    case DocumentKind::NFCe:
        switch (s) {
        case W::Autorizacao: return {"NFeAutorizacao4", "nfeAutorizacaoLote"};
        case W::RetAutorizacao: return {"NFeRetAutorizacao4", "nfeRetAutorizacaoLote"};
        case W::ConsultaProtocolo: return {"NFeConsultaProtocolo4", "nfeConsultaNF"};
        case W::RecepcaoEvento: return {"NFeRecepcaoEvento4", "nfeRecepcaoEvento"};
        case W::Inutilizacao: return {"NFeInutilizacao4", "nfeInutilizacaoNF"};
        case W::StatusServico: return {"NFeStatusServico4", "nfeStatusServicoNF"};
        }
        break;
    case DocumentKind::CTe:
        switch (s) {
        case W::Autorizacao: return {"CTeRecepcaoSincV4", "cteRecepcao"};
        case W::RetAutorizacao: return {"CTeRetRecepcaoV4", "cteRetRecepcao"};
        case W::ConsultaProtocolo: return {"CTeConsultaV4", "cteConsultaCT"};
        case W::RecepcaoEvento: return {"CTeRecepcaoEventoV4", "cteRecepcaoEvento"};
        case W::Inutilizacao: return {"CTeInutilizacaoV4", "cteInutilizacaoCT"};
        case W::StatusServico: return {"CTeStatusServicoV4", "cteStatusServicoCT"};
        }
        break;
    case DocumentKind::MDFe:
        switch (s) {
        case W::Autorizacao: return {"MDFeRecepcaoSinc", "mdfeRecepcao"};   // one MDF-e, answered at once
        case W::RetAutorizacao: return {"MDFeRetRecepcao", "mdfeRetRecepcao"};
        case W::ConsultaProtocolo: return {"MDFeConsulta", "mdfeConsultaMDF"};
        case W::RecepcaoEvento: return {"MDFeRecepcaoEvento", "mdfeRecepcaoEvento"};
        case W::Inutilizacao: return {"MDFeInutilizacao", "mdfeInutilizacao"};
        case W::StatusServico: return {"MDFeStatusServico", "mdfeStatusServicoMDF"};
        }
        break;
    }
    // Reached only when a kind or service has no case above; both names are then empty.
    return {};
}

// "nfe", "cte" or "mdfe": the prefix of the message wrappers.
QByteArray wrapperPrefix(DocumentKind kind)
{
    // NF-e and NFC-e both fall through to "nfe".
    return kind == DocumentKind::CTe ? "cte" : kind == DocumentKind::MDFe ? "mdfe" : "nfe";
}

// The root element's name of a message.
QString rootName(const QByteArray& xml)
{
    // Skips leading white space and an optional XML declaration, then captures the first tag name.
    // A comment or doctype before the root makes the match fail, and the result is then an empty
    // name.
    static const QRegularExpression re(QStringLiteral("^\\s*(?:<\\?xml[^>]*\\?>\\s*)?<([A-Za-z_][\\w.:-]*)"));
    // Only the first 512 bytes are decoded, which keeps the check cheap on large batches; the root
    // tag's name has to start and end within them.
    const auto m = re.match(QString::fromUtf8(xml.left(512)));
    QString name = m.hasMatch() ? m.captured(1) : QString();
    // Drops a namespace prefix: "ns2:retEnviNFe" gives "retEnviNFe", and a name without a colon
    // stays whole.
    return name.section(u':', -1);
}

// Loads the component's PKCS#12 certificate and its authorities into the client. It runs for each
// HTTPS call because the client outlives the call while the component's settings may have changed
// since. Failing to open or import the certificate throws SigningError before anything is sent.
void configureTls(net::HttpClient& http, const Component& c)
{
    // Backslashes become slashes, so paths written in the Windows manner work with Qt's file
    // classes.
    QFile p12(QString(c.certificatePath()).replace(u'\\', u'/'));
    QSslKey key;
    QSslCertificate certificate;
    QList<QSslCertificate> chain;
    if (c.certificatePath().isEmpty() || !p12.open(QIODevice::ReadOnly)
        || !QSslCertificate::importPkcs12(&p12, &key, &certificate, &chain, c.certificatePassword().toUtf8()))
        throw SigningError(QStringLiteral("Não foi possível abrir o certificado %1 para a conexão segura: senha "
                                          "incorreta ou arquivo não é um certificado PKCS#12")
                               .arg(c.certificatePath()));
    http.setClientCertificate(certificate, key);
    if (c.caCertificatesFile().isEmpty()) {
        // The list is reset explicitly, since the reused client would otherwise keep the
        // authorities of an earlier configuration.
        http.setCaCertificates({});
        return;
    }
    const QList<QSslCertificate> authorities =
        QSslCertificate::fromPath(QString(c.caCertificatesFile()).replace(u'\\', u'/'), QSsl::Pem);
    // A configured file that yields no certificate stops the call with an error, so a wrong path
    // does not pass silently for a missing setting.
    if (authorities.isEmpty())
        throw ConfigError(QStringLiteral("O arquivo de certificados de autoridades %1 não tem nenhum certificado")
                              .arg(c.caCertificatesFile()));
    http.setCaCertificates(authorities);
}

// Takes the pointer by reference so that the state created on the first call is stored back in the
// component and found again by later calls.
ExchangeState& stateOf(std::shared_ptr<ExchangeState>& state)
{
    if (!state)
        state = std::make_shared<ExchangeState>();
    return *state;
}

} // namespace

QString Component::authorizer() const
{
    // The three contingency modes replace the state as the authorizer whose address is looked up.
    // Every other mode, FSDA and EPEC included, gives the component's own state, which is why
    // enviarCTSincrono switches the mode before it sends an EPEC event.
    switch (modo_) {
    case ModoOperacao::SVCAN: return QStringLiteral("SVCAN");
    case ModoOperacao::SVCRS: return QStringLiteral("SVCRS");
    case ModoOperacao::SVCSP: return QStringLiteral("SVCSP");
    default: return uf_;
    }
}

QString Component::sendMessage(WebService service, const QByteArray& message)
{
    // Validation runs only for messages that have an entry schema; others go straight out. It
    // comes before postMessage, so a message that fails by exception never reaches the network.
    if (!entrySchemaFor(message).isEmpty())
        validateBeforeSend(QString::fromUtf8(message));
    return postMessage(service, message, rootName(message));
}

namespace {

// The text gzip compressed (RFC 1952), as the CT-e's synchronous reception takes it.
QByteArray gzip(const QByteArray& data)
{
    z_stream z{};
    // Window bits of 15 plus 16 ask zlib for a gzip header and trailer in place of the zlib ones.
    if (deflateInit2(&z, Z_BEST_COMPRESSION, Z_DEFLATED, 15 + 16, 8, Z_DEFAULT_STRATEGY) != Z_OK)
        throw ConfigError(QStringLiteral("Não foi possível compactar a mensagem"));
    // The buffer is sized from deflateBound with some room to spare, so that one deflate call with
    // Z_FINISH can take the whole input. It may stay uninitialized because it is cut to the bytes
    // written afterwards.
    QByteArray out(int(deflateBound(&z, uLong(data.size()))) + 32, Qt::Uninitialized);
    // zlib's input pointer is not const in its default declaration, hence the cast; deflate only
    // reads from it.
    z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
    z.avail_in = uInt(data.size());
    z.next_out = reinterpret_cast<Bytef*>(out.data());
    z.avail_out = uInt(out.size());
    const int r = deflate(&z, Z_FINISH);
    // total_out has to be read before deflateEnd, and deflateEnd has to run before the check below
    // can throw, or zlib's internal memory would leak.
    out.resize(qsizetype(z.total_out));
    deflateEnd(&z);
    // Z_STREAM_END alone means that all input was consumed and the trailer written; any other
    // result would leave a truncated stream.
    if (r != Z_STREAM_END)
        throw ConfigError(QStringLiteral("Não foi possível compactar a mensagem"));
    return out;
}

} // namespace

QString Component::sendCompressedMessage(WebService service, const QByteArray& message)
{
    // The check needs the plain XML, so it comes before compression.
    if (!entrySchemaFor(message).isEmpty())
        validateBeforeSend(QString::fromUtf8(message));
    // The XML declaration and surrounding white space are removed before compression, so the
    // compressed text begins at the root element.
    QByteArray body = message.trimmed();
    if (body.startsWith("<?xml"))
        body = body.mid(body.indexOf("?>") + 2).trimmed();
    // Base64 keeps the binary gzip data valid as XML text. The root name is taken from the
    // original message, because postMessage could not read it from the encoded content.
    return postMessage(service, gzip(body).toBase64(), rootName(message));
}

// Common end of all sends. The content goes into the envelope unescaped, so it must be well-formed
// XML or base64 text. The request argument is the root name of the original message and serves
// only to work out which reply root to expect. Failures of transport, SOAP faults and malformed
// replies all leave as ExchangeError with a different Kind; a refusal by the authority inside a
// proper reply is returned as an ordinary result.
QString Component::postMessage(WebService service, const QByteArray& content, const QString& request)
{
    const ServiceName name = serviceName(kind_, service);
    const QString file = environment_ == Environment::Production ? serverFileProduction_ : serverFileHomologation_;
    // Looked up on each call with the current environment and mode, so changing either takes
    // effect at the next message.
    const QString address = serviceAddress(file, kind_, authorizer(), service);

    ExchangeState& state = stateOf(exchange_);
    // The client is made once and reused by later calls of this component; everything that depends
    // on the configuration is therefore set again below.
    if (!state.http)
        state.http = std::make_unique<net::HttpClient>();
    net::HttpClient& http = *state.http;
    http.setTimeout(serviceTimeoutMs_);
    if (address.startsWith(QLatin1String("https:"), Qt::CaseInsensitive))
        configureTls(http, *this);
    else
        http.setClientCertificate(QSslCertificate(), QSslKey());

    // This namespace must be the same in the body wrapper, the MDF-e header and the action. For
    // the NF-e status service it ends in "nfe/wsdl/NFeStatusServico4", and the action adds
    // "/nfeStatusServicoNF" to it.
    const QByteArray ns = "http://www.portalfiscal.inf.br/" + wrapperPrefix(kind_) + "/wsdl/" + name.service.toUtf8();
    net::soap::v12::Call call;
    call.action = QString::fromUtf8(ns) + u'/' + name.operation;
    call.body = "<" + wrapperPrefix(kind_) + "DadosMsg xmlns=\"" + ns + "\">" + content + "</" + wrapperPrefix(kind_) + "DadosMsg>";
    // Only MDF-e messages carry a SOAP header here. Its cUF comes from the component's own state,
    // not from the contingency authorizer.
    if (kind_ == DocumentKind::MDFe)
        call.headers.append("<mdfeCabecMsg xmlns=\"" + ns + "\">" + tag("cUF", ufCode(uf_)) + "<versaoDados>3.00</versaoDados></mdfeCabecMsg>");

    const QString where = QStringLiteral("serviço %1 da SEFAZ").arg(name.service);
    QString reply;
    try {
        reply = net::soap::v12::readBodyContent(net::soap::v12::post(http, address, call));
    } catch (const net::HttpError& e) {
        throw ExchangeError(ExchangeError::Kind::Transport,
                            QStringLiteral("Falha na comunicação com o %1: %2").arg(where, QString::fromUtf8(e.what())));
    } catch (const net::soap::Fault& f) {
        throw ExchangeError(ExchangeError::Kind::Fault,
                            QStringLiteral("Erro SOAP do %1 (%2): %3").arg(where, f.faultCode(), f.faultString()));
    } catch (const net::soap::ReplyError& e) {
        throw ExchangeError(ExchangeError::Kind::Reply,
                            QStringLiteral("Resposta inválida do %1: %2").arg(where, QString::fromUtf8(e.what())));
    }
    // The reply root is "ret" plus the request root with its first letter in upper case: "enviNFe"
    // expects "retEnviNFe", and "eventoCTe" expects "retEventoCTe". A new message type must follow
    // this pattern or its replies will be refused.
    const QString expected = QStringLiteral("ret") + request.left(1).toUpper() + request.mid(1);
    if (rootName(reply.toUtf8()) != expected)
        throw ExchangeError(ExchangeError::Kind::Reply,
                            QStringLiteral("Resposta inválida do %1: esperava %2, veio %3")
                                .arg(where, expected, rootName(reply.toUtf8()).left(60)));
    return reply;
}

QString Component::statusDoServico()
{
    // Stays empty if the kind has no case below.
    QByteArray m;
    switch (kind_) {
    case DocumentKind::NFe:
    case DocumentKind::NFCe:
        m = "<consStatServ xmlns=\"" + kNfeNs + "\" versao=\"4.00\">" + tpAmb(*this) + tag("cUF", ufCode(uf_))
            + "<xServ>STATUS</xServ></consStatServ>";
        break;
    case DocumentKind::CTe:
        m = "<consStatServCTe xmlns=\"" + kCteNs + "\" versao=\"4.00\">" + tpAmb(*this) + tag("cUF", ufCode(uf_))
            + "<xServ>STATUS</xServ></consStatServCTe>";
        break;
    case DocumentKind::MDFe:
        // Unlike the other two, the MDF-e status request has no cUF element and uses layout 3.00.
        m = "<consStatServMDFe xmlns=\"" + kMdfeNs + "\" versao=\"3.00\">" + tpAmb(*this)
            + "<xServ>STATUS</xServ></consStatServMDFe>";
        break;
    }
    return sendMessage(WebService::StatusServico, m);
}

namespace {

bool authorizedOrDenied(const QString& cStat)
{
    // Both authorized and denied documents are kept with their protocol; any other status leaves
    // nothing to write.
    static const QStringList codes{"100", "150", "110", "301", "302", "303"};
    return codes.contains(cStat);
}

// Writes the document with its protocol as key + "-nfe.xml" when the component sent it.
void keepProcessed(const Component& c, ExchangeState& state, const QString& protocol)
{
    // The access key in the protocol links the reply to the signed document. A key that this
    // component did not send is skipped without a message, since there is no document to join.
    const QString key = valueOf(protocol, QStringLiteral("chNFe"));
    if (!authorizedOrDenied(valueOf(protocol, QStringLiteral("cStat"))) || !state.sent.contains(key))
        return;
    // A missing folder is reported through progress and not thrown: the authority has already
    // answered, and the caller should still get that reply.
    if (c.recipientXmlFolder().isEmpty()) {
        c.progress(QStringLiteral("XML da NF-e %1 não gravado: DiretorioXmlDestinatario não configurado.").arg(key));
        return;
    }
    // The signed bytes are inserted exactly as they were sent, because reformatting them could
    // invalidate the signature.
    c.writeXmlFile(key, QStringLiteral("-nfe.xml"),
                   "<?xml version=\"1.0\" encoding=\"UTF-8\"?><nfeProc xmlns=\"" + kNfeNs + "\" versao=\"4.00\">"
                       + state.sent.value(key) + protocol.toUtf8() + "</nfeProc>");
}

// Shared by the NF-e and NFC-e components. Besides returning the reply, it completes the stored
// file when the protocol of a document sent earlier arrives this way, for example after the answer
// to the sending was lost to the caller.
QString consultNfe(Component& c, ExchangeState& state, const QString& chave)
{
    const QByteArray m = "<consSitNFe xmlns=\"" + kNfeNs + "\" versao=\"4.00\">" + tpAmb(c)
                         + "<xServ>CONSULTAR</xServ>" + tag("chNFe", chave) + "</consSitNFe>";
    const QString reply = c.sendMessage(WebService::ConsultaProtocolo, m);
    for (const QString& p : elements(reply, QStringLiteral("protNFe")))
        keepProcessed(c, state, p);
    return reply;
}

// Builds, signs and sends a cancellation for either NF-e or NFC-e, then stores the event with its
// result if it was accepted. The reply is returned whatever its status, so callers must read cStat
// themselves.
QString cancelNfe(Component& c, const QString& chave, const QString& protocolo, const QString& justificativa,
                  const QString& dataHora, int sequencia, const QString& fuso, const QString& idLote)
{
    const QString seq = QString::number(sequencia);
    const QByteArray event =
        "<evento versao=\"1.00\"><infEvento Id=\"ID110111" + esc(chave) + esc(seq.rightJustified(2, u'0')) + "\">"
        + tag("cOrgao", chave.left(2)) + tpAmb(c) + tag("CNPJ", issuerCnpj(c, chave)) + tag("chNFe", chave)
        + tag("dhEvento", withZone(dataHora, fuso)) + "<tpEvento>110111</tpEvento>" + tag("nSeqEvento", seq)
        + "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Cancelamento</descEvento>"
        + tag("nProt", protocolo) + tag("xJust", justificativa) + "</detEvento></infEvento></evento>";
    // Signing comes after the batch is complete; the signature refers to infEvento, so its content
    // must not be altered from here on.
    const QByteArray request = signXml("<envEvento xmlns=\"" + kNfeNs + "\" versao=\"1.00\">" + tag("idLote", idLote)
                                           + event + "</envEvento>",
                                       QStringLiteral("infEvento"), c.certificatePath(), c.certificatePassword());
    const QString reply = c.sendMessage(WebService::RecepcaoEvento, request);
    // The event is cut from the signed request and not taken from the variable above, so the
    // stored file includes the signature. The request holds a single event, which is why first()
    // is the right partner for the result.
    const QList<QString> sentEvents = elements(QString::fromUtf8(request), QStringLiteral("evento"));
    for (const QString& ret : elements(reply, QStringLiteral("retEvento"))) {
        const QString cStat = valueOf(ret, QStringLiteral("cStat"));
        // The two statuses are tested inside each retEvento, since the surrounding batch reply can
        // carry a cStat of its own. Without a configured folder nothing is written and no message
        // is given.
        if ((cStat == u"135" || cStat == u"155") && !sentEvents.isEmpty() && !c.recipientXmlFolder().isEmpty())
            c.writeXmlFile(chave, QStringLiteral("-caneve.xml"),
                           "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe xmlns=\"" + kNfeNs
                               + "\" versao=\"1.00\">" + sentEvents.first().toUtf8() + ret.toUtf8() + "</procEventoNFe>");
    }
    return reply;
}

} // namespace

// Sends a batch and remembers each signed document by key. A synchronous reply completes the files
// at once; otherwise consultarRecibo or consultarNF does it later from the same map.
QString NFeComponent::enviarNF(const QString& numLote, const QString& xmlAssinado, bool compactado)
{
    // Refused before any state is touched or anything is sent.
    if (compactado)
        throw std::invalid_argument("o envio compactado de lote não é suportado");
    ExchangeState& state = stateOf(exchange_);
    QByteArray documents;
    QHash<QString, QByteArray> batch;
    for (const QByteArray& doc : rootElements(xmlAssinado.toUtf8())) {
        // Takes the 44 digits after "NFe" in the Id as the key. A document without such an Id
        // still goes into the batch but is not remembered, so no processed file can be written for
        // it later.
        static const QRegularExpression idOf(QStringLiteral("<infNFe[^>]*\\sId=\"NFe(\\d{44})\""));
        const auto m = idOf.match(QString::fromUtf8(doc));
        if (m.hasMatch())
            batch.insert(m.captured(1), doc);
        documents += doc;
    }
    const QString reply = sendMessage(WebService::Autorizacao, sendBatchXml(kind(), numLote, documents, false));
    // The batch joins the shared map only after sendMessage returned, so a failed send adds no
    // entries. It must happen before the loop below, which looks the documents up there. Sending
    // the same key again replaces the earlier document.
    for (auto it = batch.cbegin(); it != batch.cend(); ++it)
        state.sent.insert(it.key(), it.value());
    for (const QString& p : elements(reply, QStringLiteral("protNFe")))   // a synchronous answer
        keepProcessed(*this, state, p);
    return reply;
}

// Asks for the result of a batch by its receipt. One reply can hold several protocols, and each is
// matched to its own document by key.
QString NFeComponent::consultarRecibo(const QString& recibo)
{
    const QByteArray m = "<consReciNFe xmlns=\"" + kNfeNs + "\" versao=\"4.00\">" + tpAmb(*this) + tag("nRec", recibo)
                         + "</consReciNFe>";
    const QString reply = sendMessage(WebService::RetAutorizacao, m);
    ExchangeState& state = stateOf(exchange_);
    for (const QString& p : elements(reply, QStringLiteral("protNFe")))
        keepProcessed(*this, state, p);
    return reply;
}

QString NFeComponent::consultarNF(const QString& chave) { return consultNfe(*this, stateOf(exchange_), chave); }

QString NFeComponent::cancelarNFeEvento(const QString& chave, const QString& numProtocolo, const QString& justificativa,
                                        const QString& dataHoraEvento, int sequenciaEvento, const QString& fusoHorario,
                                        const QString& idLote)
{
    return cancelNfe(*this, chave, numProtocolo, justificativa, dataHoraEvento, sequenciaEvento, fusoHorario, idLote);
}

// Works like cancelNfe with another event type, but with defaults for the agency and the batch
// number, and it returns the reply inside an extra element.
QString NFeComponent::enviarCCe(const QString& chave, const QString& textoCorrecao, const QString& dataHoraEvento,
                                const QString& orgao, const QString& idLote, int sequenciaEvento, const QString& fusoHorario)
{
    // The terms of use go into the signed event as they stand, written without accents; treat the
    // wording as part of the message format and not as text to improve.
    static const QString condicao = QStringLiteral(
        "A Carta de Correcao e disciplinada pelo paragrafo 1o-A do art. 7o do Convenio S/N, de 15 de dezembro de 1970 e "
        "pode ser utilizada para regularizacao de erro ocorrido na emissao de documento fiscal, desde que o erro nao esteja "
        "relacionado com: I - as variaveis que determinam o valor do imposto tais como: base de calculo, aliquota, "
        "diferenca de preco, quantidade, valor da operacao ou da prestacao; II - a correcao de dados cadastrais que "
        "implique mudanca do remetente ou do destinatario; III - a data de emissao ou de saida.");
    const QString seq = QString::number(sequenciaEvento);
    // An agency without digits falls back to the state code at the start of the access key.
    const QString cOrgao = digits(orgao).isEmpty() ? chave.left(2) : digits(orgao);
    const QByteArray event =
        "<evento versao=\"1.00\"><infEvento Id=\"ID110110" + esc(chave) + esc(seq.rightJustified(2, u'0')) + "\">"
        + tag("cOrgao", cOrgao) + tpAmb(*this) + tag("CNPJ", issuerCnpj(*this, chave)) + tag("chNFe", chave)
        + tag("dhEvento", withZone(dataHoraEvento, fusoHorario)) + "<tpEvento>110110</tpEvento>" + tag("nSeqEvento", seq)
        + "<verEvento>1.00</verEvento><detEvento versao=\"1.00\"><descEvento>Carta de Correcao</descEvento>"
        + tag("xCorrecao", textoCorrecao) + tag("xCondUso", condicao) + "</detEvento></infEvento></evento>";
    // A batch number is reduced to its digits, and "0" stands in when none remain, so idLote is
    // never empty.
    const QByteArray request = signXml("<envEvento xmlns=\"" + kNfeNs + "\" versao=\"1.00\">" + tag("idLote", digits(idLote).isEmpty() ? QStringLiteral("0") : digits(idLote))
                                           + event + "</envEvento>",
                                       QStringLiteral("infEvento"), certificatePath(), certificatePassword());
    const QString reply = sendMessage(WebService::RecepcaoEvento, request);
    const QList<QString> sentEvents = elements(QString::fromUtf8(request), QStringLiteral("evento"));
    for (const QString& ret : elements(reply, QStringLiteral("retEvento"))) {
        const QString cStat = valueOf(ret, QStringLiteral("cStat"));
        // The accepted statuses differ from those of a cancellation: 136 counts here where
        // cancelNfe takes 155.
        if ((cStat == u"135" || cStat == u"136") && !sentEvents.isEmpty() && !recipientXmlFolder().isEmpty())
            writeXmlFile(chave, QStringLiteral("-cce.xml"),
                         "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoNFe xmlns=\"" + kNfeNs
                             + "\" versao=\"1.00\">" + sentEvents.first().toUtf8() + ret.toUtf8() + "</procEventoNFe>");
    }
    // postMessage has already removed the SOAP envelope, so callers of this method see
    // nfeResultMsg as the root and retEnvEvento inside it. The files above are made from the bare
    // reply.
    return QStringLiteral("<nfeResultMsg xmlns=\"http://www.portalfiscal.inf.br/nfe/wsdl/NFeRecepcaoEvento4\">") + reply
           + QStringLiteral("</nfeResultMsg>");
}

QString NFeComponent::inutilizarNF(const QString& notaId, const QString& ano, const QString& cnpjCpf,
                                   const QString& modelo, const QString& serie, const QString& nfIni,
                                   const QString& nfFin, const QString& justificativa)
{
    Q_UNUSED(notaId);
    const QString cUF = ufCode(uf());
    // Checked first because the state code is part of the Id; an unknown state would otherwise
    // give an Id that is too short.
    if (cUF.isEmpty())
        throw ConfigError(QStringLiteral("UF do emitente não configurada ou desconhecida: %1").arg(uf()));
    // Removes non-digits and leading zeros but keeps the last digit: "007" becomes "7" and "000"
    // becomes "0". The elements use this short form, while the Id pads it again.
    const auto number = [](const QString& n) {
        QString d = digits(n);
        while (d.size() > 1 && d.startsWith(u'0'))
            d.remove(0, 1);
        return d;
    };
    const QString year = digits(ano).right(2);
    const QString cnpj = digits(cnpjCpf);
    // The Id has fixed widths, so each part is padded: series 1 becomes "001", number 15 becomes
    // "000000015", and an 11-digit CPF gets three zeros in front to fill 14 places. The year is
    // the last two digits, "2024" giving "24".
    const QString id = QStringLiteral("ID") + cUF + year + cnpj.rightJustified(14, u'0') + digits(modelo)
                       + number(serie).rightJustified(3, u'0') + number(nfIni).rightJustified(9, u'0')
                       + number(nfFin).rightJustified(9, u'0');
    const QByteArray m = "<inutNFe xmlns=\"" + kNfeNs + "\" versao=\"4.00\"><infInut Id=\"" + esc(id) + "\">"
                         + tpAmb(*this) + "<xServ>INUTILIZAR</xServ>" + tag("cUF", cUF) + tag("ano", year)
                         + tag(cnpj.size() == 11 ? "CPF" : "CNPJ", cnpj) + tag("mod", digits(modelo))
                         + tag("serie", number(serie)) + tag("nNFIni", number(nfIni)) + tag("nNFFin", number(nfFin))
                         + tag("xJust", justificativa) + "</infInut></inutNFe>";
    // The infInut element is signed as a whole, so the Id and all values must be final by now.
    return sendMessage(WebService::Inutilizacao,
                       signXml(m, QStringLiteral("infInut"), certificatePath(), certificatePassword()));
}

// Uses the same path as the NF-e, so a processed file is written only if the key is in this
// component's own map of sent documents.
QString NFCeComponent::consultarNF(const QString& chave) { return consultNfe(*this, stateOf(exchange_), chave); }

QString NFCeComponent::cancelarNF(const QString& chave, const QString& numProtocolo, const QString& justificativa,
                                  const QString& dataHoraEvento, int sequenciaEvento, const QString& fusoHorario,
                                  const QString& idLote)
{
    return cancelNfe(*this, chave, numProtocolo, justificativa, dataHoraEvento, sequenciaEvento, fusoHorario, idLote);
}

namespace {

// The states whose CT-e contingency service is SVC-SP; the others use SVC-RS.
bool svcSp(const QString& uf)
{
    static const QStringList states{"AP", "PE", "RR", "SP", "PR", "MG"};
    return states.contains(uf.trimmed().toUpper());
}

// A reply of the component itself in the shape of the synchronous reception's.
QString ownReply(const Component& c, const QString& cStat, const QString& reason)
{
    // The caller can read cStat and xMotivo here just as in a real reply; "componente" in verAplic
    // tells the two apart.
    return QString::fromUtf8("<retCTe xmlns=\"" + kCteNs + "\" versao=\"4.00\">" + tpAmb(c) + tag("cUF", ufCode(c.uf()))
                             + "<verAplic>componente</verAplic>" + tag("cStat", cStat) + tag("xMotivo", reason) + "</retCTe>");
}

// The prior-issue event of a signed CT-e, from the CT-e's own values.
QByteArray epecEvent(const Component& c, const QString& cte, const QString& chave)
{
    const QString toma = valueOf(cte, QStringLiteral("toma"));
    // The taker: the party of its role (0 sender, 1 dispatcher, 2 receiver, 3 addressee, 4 other).
    static const char* const parties[] = {"rem", "exped", "receb", "dest", "toma4"};
    const int role = toma.toInt();
    // The role picks the element that holds the taker's data: toma "3" reads from "dest". A number
    // outside 0 to 4 reads from "toma4".
    const QList<QString> group = elements(cte, QString::fromLatin1(role >= 0 && role < 5 ? parties[role] : "toma4"));
    const QString party = group.isEmpty() ? QString() : group.first();
    // CNPJ is preferred, and CPF is used only when the party has none.
    const QString doc = !valueOf(party, QStringLiteral("CNPJ")).isEmpty() ? tag("CNPJ", valueOf(party, QStringLiteral("CNPJ")))
                                                                        : tag("CPF", valueOf(party, QStringLiteral("CPF")));
    const QString ie = valueOf(party, QStringLiteral("IE"));
    const QString ufToma = valueOf(party, QStringLiteral("UF"));
    // Gives "0.00" for a value the CT-e does not contain, so the event's amount elements are never
    // empty.
    auto amount = [&](const char* name) {
        const QString v = valueOf(cte, QString::fromLatin1(name));
        return v.isEmpty() ? QStringLiteral("0.00") : v;
    };
    // The sequence is fixed: "001" at the end of the Id and nSeqEvento 1 must agree. The event's
    // time is the CT-e's own issue time, not the moment of sending.
    return "<eventoCTe xmlns=\"" + kCteNs + "\" versao=\"4.00\"><infEvento Id=\"ID110113" + esc(chave) + "001\">"
           + tag("cOrgao", chave.left(2)) + tpAmb(c) + tag("CNPJ", issuerCnpj(c, chave)) + tag("chCTe", chave)
           + tag("dhEvento", valueOf(cte, QStringLiteral("dhEmi"))) + "<tpEvento>110113</tpEvento><nSeqEvento>1</nSeqEvento>"
           + "<detEvento versaoEvento=\"4.00\"><evEPECCTe><descEvento>EPEC</descEvento>"
           + tag("xJust", valueOf(cte, QStringLiteral("xJust")).isEmpty()
                              ? QStringLiteral("Contingencia EPEC por indisponibilidade da SEFAZ autorizadora")
                              : valueOf(cte, QStringLiteral("xJust")))
           + tag("vICMS", valueOf(cte, QStringLiteral("vICMS")).isEmpty() ? QStringLiteral("0.00") : valueOf(cte, QStringLiteral("vICMS")))
           + tag("vTPrest", amount("vTPrest")) + tag("vCarga", amount("vCarga")) + "<toma4>"
           + tag("toma", toma.isEmpty() ? QStringLiteral("4") : toma) + tag("UF", ufToma) + doc.toUtf8()
           + (ie.isEmpty() ? QByteArray() : tag("IE", ie)) + "</toma4>" + tag("modal", valueOf(cte, QStringLiteral("modal")))
           + tag("UFIni", valueOf(cte, QStringLiteral("UFIni"))) + tag("UFFim", valueOf(cte, QStringLiteral("UFFim")))
           + tag("tpCTe", valueOf(cte, QStringLiteral("tpCTe"))) + tag("dhEmi", valueOf(cte, QStringLiteral("dhEmi")))
           + "</evEPECCTe></detEvento></infEvento></eventoCTe>";
}

} // namespace

// Sends one signed CT-e, or handles it by contingency mode: FSDA transmits nothing, EPEC sends
// only the prior event, and the other modes send the document compressed. All paths return a
// retCTe, so the caller reads one reply shape.
QString CTeComponent::enviarCTSincrono(const QString& xmlAssinado)
{
    const QList<QByteArray> docs = rootElements(xmlAssinado.toUtf8());
    // The reception takes a single document, so zero or several root elements are refused before
    // anything is sent.
    if (docs.size() != 1)
        throw ConfigError(QStringLiteral("O envio síncrono leva um único CT-e; vieram %1").arg(docs.size()));
    const QString cte = QString::fromUtf8(docs.first());
    static const QRegularExpression idOf(QStringLiteral("<infCte[^>]*\\sId=\"CTe(\\d{44})\""));
    const QString chave = idOf.match(cte).captured(1);
    if (chave.isEmpty())
        throw ConfigError(QStringLiteral("O XML enviado não é um CT-e com chave de acesso"));
    switch (modoOperacao()) {
    case ModoOperacao::FSDA:
        progress(QStringLiteral("CT-e %1 emitido em contingência FS-DA: não transmitido.").arg(chave));
        return ownReply(*this, QStringLiteral("999"),
                        QStringLiteral("CT-e REGISTRADA em contingência FS-DA (999): imprima o DACTE em formulário de segurança "
                                       "e transmita o CT-e quando o serviço normalizar"));
    case ModoOperacao::EPEC: {
        // The event goes to the contingency service of the state; the mode is put back after.
        const ModoOperacao modo = modoOperacao();
        // authorizer reads the mode when postMessage looks up the address, so the mode has to
        // change before sendMessage is called.
        setModoOperacao(svcSp(uf()) ? ModoOperacao::SVCSP : ModoOperacao::SVCRS);
        QString reply;
        try {
            const QByteArray request = signXml(epecEvent(*this, cte, chave), QStringLiteral("infEvento"), certificatePath(),
                                               certificatePassword());
            reply = sendMessage(WebService::RecepcaoEvento, request);
        } catch (...) {
            // The old mode is restored on failure too; otherwise a failed event would leave the
            // component sending all later messages to the contingency service.
            setModoOperacao(modo);
            throw;
        }
        setModoOperacao(modo);
        const QString cStat = valueOf(reply, QStringLiteral("cStat"));
        // An accepted event is turned into status 124 with the event's protocol number in the
        // text. Any other status is passed on with its reason in the same shape.
        if (cStat == u"135" || cStat == u"136")
            return ownReply(*this, QStringLiteral("124"),
                            QStringLiteral("EPEC RECEBIDO (124): evento prévio registrado sob o protocolo %1")
                                .arg(valueOf(reply, QStringLiteral("nProt"))));
        return ownReply(*this, cStat, valueOf(reply, QStringLiteral("xMotivo")));
    }
    default:
        break;
    }
    const QString reply = sendCompressedMessage(WebService::Autorizacao, docs.first());
    for (const QString& p : elements(reply, QStringLiteral("protCTe"))) {
        const QString cStat = valueOf(p, QStringLiteral("cStat"));
        // Only a protocol for this very key with an authorizing status leads to a file; for
        // anything else the reply alone tells the caller.
        if (valueOf(p, QStringLiteral("chCTe")) != chave || (cStat != u"100" && cStat != u"150"))
            continue;
        if (takerXmlFolder().isEmpty()) {
            progress(QStringLiteral("XML do CT-e %1 não gravado: DiretorioXmlTomadorServico não configurado.").arg(chave));
            continue;
        }
        // The document is stored as it was passed in, not in its compressed form, next to its
        // protocol. It goes to the taker's folder, unlike the NF-e files and the CT-e
        // cancellation.
        writeXmlFileIn(takerXmlFolder(), chave, QStringLiteral("-cte.xml"),
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><cteProc xmlns=\"" + kCteNs + "\" versao=\"4.00\">"
                           + docs.first() + p.toUtf8() + "</cteProc>");
    }
    return reply;
}

QString CTeComponent::consultarCT(const QString& chave)
{
    const QByteArray m = "<consSitCTe xmlns=\"" + kCteNs + "\" versao=\"4.00\">" + tpAmb(*this)
                         + "<xServ>CONSULTAR</xServ>" + tag("chCTe", chave) + "</consSitCTe>";
    return sendMessage(WebService::ConsultaProtocolo, m);
}

QString CTeComponent::cancelarCTEvento(const QString& chave, const QString& protocolo, const QString& sequenciaEvento,
                                       const QString& dataHoraEvento, const QString& justificativa)
{
    // The sequence arrives as text; converting it to a number and back drops blanks and leading
    // zeros, so " 01 " becomes "1" in nSeqEvento and "001" in the Id. CT-e events use three digits
    // here, NF-e events two.
    const QString seq = QString::number(sequenciaEvento.trimmed().toInt());
    const QByteArray m =
        "<eventoCTe xmlns=\"" + kCteNs + "\" versao=\"4.00\"><infEvento Id=\"ID110111" + esc(chave)
        + esc(seq.rightJustified(3, u'0')) + "\">" + tag("cOrgao", chave.left(2)) + tpAmb(*this)
        + tag("CNPJ", issuerCnpj(*this, chave)) + tag("chCTe", chave) + tag("dhEvento", dataHoraEvento.trimmed())
        + "<tpEvento>110111</tpEvento>" + tag("nSeqEvento", seq)
        + "<detEvento versaoEvento=\"4.00\"><evCancCTe><descEvento>Cancelamento</descEvento>" + tag("nProt", protocolo)
        + tag("xJust", justificativa) + "</evCancCTe></detEvento></infEvento></eventoCTe>";
    const QByteArray request = signXml(m, QStringLiteral("infEvento"), certificatePath(), certificatePassword());
    const QString reply = sendMessage(WebService::RecepcaoEvento, request);
    const QString cStat = valueOf(reply, QStringLiteral("cStat"));
    // A CT-e event travels alone and not in a batch, so the status is read from the whole reply,
    // and the complete signed request and reply go into the file.
    if ((cStat == u"135" || cStat == u"134" || cStat == u"136") && !recipientXmlFolder().isEmpty())
        writeXmlFile(chave, QStringLiteral("-caneve.xml"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoCTe xmlns=\"" + kCteNs + "\" versao=\"4.00\">"
                         + request + reply.toUtf8() + "</procEventoCTe>");
    return reply;
}

} // namespace plat::edoc
