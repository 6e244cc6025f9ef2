// The MDF-e component's exchange with the tax authority: the synchronous reception of one
// signed MDF-e (its authorised XML kept in the recipients' folder) and the consult by key.
#include <QRegularExpression>
#include "platform/edoc/Components.h"
#include "platform/edoc/Exchange.h"
#include "platform/edoc/ExchangeServers.h"
#include "platform/edoc/ExchangeText.h"

namespace plat::edoc {

using namespace exchange_text;

namespace {

// A reply of the component itself in the shape of the synchronous reception's.
QString ownMDFeReply(const Component& c, const QString& cStat, const QString& reason)
{
    return QString::fromUtf8("<retMDFe xmlns=\"" + kMdfeNs + "\" versao=\"3.00\">" + tpAmb(c) + tag("cUF", ufCode(c.uf()))
                             + "<verAplic>componente</verAplic>" + tag("cStat", cStat) + tag("xMotivo", reason) + "</retMDFe>");
}

} // namespace

QString MDFeComponent::enviarMDFeSincrono(const QString& xmlAssinado)
{
    const QList<QByteArray> docs = rootElements(xmlAssinado.toUtf8());
    if (docs.size() != 1)
        throw ConfigError(QStringLiteral("O envio síncrono leva um único MDF-e; vieram %1").arg(docs.size()));
    const QString mdfe = QString::fromUtf8(docs.first());
    static const QRegularExpression idOf(QStringLiteral("<infMDFe[^>]*\\sId=\"MDFe(\\d{44})\""));
    const QString chave = idOf.match(mdfe).captured(1);
    if (chave.isEmpty())
        throw ConfigError(QStringLiteral("O XML enviado não é um MDF-e com chave de acesso"));
    if (modoOperacao() == ModoOperacao::Contingencia) {
        // Issued offline: checked like any send, transmitted later in the normal mode.
        validateBeforeSend(mdfe);
        progress(QStringLiteral("MDF-e %1 emitido em contingência: não transmitido.").arg(chave));
        return ownMDFeReply(*this, QStringLiteral("999"),
                            QStringLiteral("MDF-e REGISTRADA em contingência (999): imprima o DAMDFE e transmita o MDF-e "
                                           "quando o serviço normalizar"));
    }
    const QString reply = sendCompressedMessage(WebService::Autorizacao, docs.first());
    for (const QString& p : elements(reply, QStringLiteral("protMDFe"))) {
        const QString cStat = valueOf(p, QStringLiteral("cStat"));
        if (valueOf(p, QStringLiteral("chMDFe")) != chave || cStat != u"100")
            continue;
        if (recipientXmlFolder().isEmpty()) {
            progress(QStringLiteral("XML do MDF-e %1 não gravado: DiretorioXmlDestinatario não configurado.").arg(chave));
            continue;
        }
        writeXmlFile(chave, QStringLiteral("-mdfe.xml"),
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?><mdfeProc xmlns=\"" + kMdfeNs + "\" versao=\"3.00\">"
                         + docs.first() + p.toUtf8() + "</mdfeProc>");
    }
    return reply;
}

QString MDFeComponent::consultarMDFe(const QString& chave)
{
    const QByteArray m = "<consSitMDFe xmlns=\"" + kMdfeNs + "\" versao=\"3.00\">" + tpAmb(*this)
                         + "<xServ>CONSULTAR</xServ>" + tag("chMDFe", chave) + "</consSitMDFe>";
    return sendMessage(WebService::ConsultaProtocolo, m);
}

} // namespace plat::edoc
