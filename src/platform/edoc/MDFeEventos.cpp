// The events of an authorised MDF-e (cancellation and closing) at the state's event service, and
// the MDF-e's e-mail with its XML and DAMDFE.
#include <QRegularExpression>
#include "platform/edoc/Components.h"
#include "platform/edoc/ExchangeText.h"
#include "platform/edoc/Signing.h"

namespace plat::edoc {

using namespace exchange_text;

namespace {

// The event of the MDF-e signed and sent; a registered one kept with its reply under the suffix.
QString enviarEvento(MDFeComponent& c, const QString& chave, const char* tipo, const QString& dataHora,
                     const QString& fuso, const QString& sequencia, const QByteArray& detalhe, const QString& sufixo)
{
    static const QRegularExpression chaveValida(QStringLiteral("^\\d{44}$"));
    // Checked before anything is built, because the steps below cut the state code out of the key
    // and put the key into the Id. Spaces around the key are tolerated, and \d takes ASCII digits
    // only, so toLatin1() loses nothing.
    if (!chaveValida.match(chave.trimmed()).hasMatch())
        throw ConfigError(QStringLiteral("Chave de acesso do MDF-e inválida: deve ter 44 dígitos"));
    const QString k = chave.trimmed();
    // Empty, non-numeric, zero or negative input becomes 1, since toInt() gives 0 for text it
    // can't read.
    const QString seq = QString::number(qMax(1, sequencia.trimmed().toInt()));
    // The Id is "ID", the six-digit type, the key and the sequence padded to three digits: 2 + 6 +
    // 44 + 3 = 55 characters. Sequence "2" thus appears as "002" in the Id but as "2" in
    // nSeqEvento. The detail is inserted verbatim, so callers must pass complete, well-formed
    // markup.
    const QByteArray evento =
        "<eventoMDFe xmlns=\"" + kMdfeNs + "\" versao=\"3.00\"><infEvento Id=\"ID" + tipo + k.toLatin1()
        + seq.rightJustified(3, u'0').toLatin1() + "\">" + tag("cOrgao", k.left(2)) + tpAmb(c)
        + tag("CNPJ", issuerCnpj(c, k)) + tag("chMDFe", k) + tag("dhEvento", withZone(dataHora, fuso)) + "<tpEvento>" + tipo
        + "</tpEvento>" + tag("nSeqEvento", seq) + "<detEvento versaoEvento=\"3.00\">" + detalhe + "</detEvento></infEvento></eventoMDFe>";
    // The signature covers infEvento, so nothing inside it may change from here on; the same bytes
    // are sent and later stored.
    const QByteArray assinado = signXml(evento, QStringLiteral("infEvento"), c.certificatePath(), c.certificatePassword());
    const QString resposta = c.sendMessage(WebService::RecepcaoEvento, assinado);
    // Only status 135 leaves a file, and only when a recipients' folder is set. Any other reply is
    // returned just the same, so the caller has to read its cStat to learn the outcome.
    if (valueOf(resposta, QStringLiteral("cStat")) == u"135" && !c.recipientXmlFolder().isEmpty())
        c.writeXmlFile(k, sufixo,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoMDFe xmlns=\"" + kMdfeNs + "\" versao=\"3.00\">" + assinado
                           + resposta.toUtf8() + "</procEventoMDFe>");
    return resposta;
}

} // namespace

QString MDFeComponent::cancelarMDFe(const QString& chave, const QString& numProtocolo, const QString& justificativa,
                                    const QString& dataHoraEvento, const QString& sequenciaEvento, const QString& fusoHorario)
{
    return enviarEvento(*this, chave, "110111", dataHoraEvento, fusoHorario, sequenciaEvento,
                        "<evCancMDFe><descEvento>Cancelamento</descEvento>" + tag("nProt", numProtocolo)
                            + tag("xJust", justificativa) + "</evCancMDFe>",
                        QStringLiteral("-caneve.xml"));
}

QString MDFeComponent::encerrarMDFe(const QString& chave, const QString& numProtocolo, const QString& dataHoraEvento,
                                    const QString& sequenciaEvento, const QString& dataEncerramento,
                                    const QString& codUfEncerramento, const QString& codMunicipioEncerramento,
                                    const QString& fusoHorario, const QString& encPorTerceiro)
{
    // The element stays open here so that the optional indicator can still follow cMun; the call
    // below closes it. cUF is the state of closing and may differ from the key's: closing a key
    // that begins with 35 in state 41 sends cOrgao 35 and cUF 41.
    QByteArray detalhe = "<evEncMDFe><descEvento>Encerramento</descEvento>" + tag("nProt", numProtocolo)
                         + tag("dtEnc", dataEncerramento) + tag("cUF", codUfEncerramento)
                         + tag("cMun", codMunicipioEncerramento);
    // A blank value leaves the element out altogether instead of sending it empty.
    if (!encPorTerceiro.trimmed().isEmpty()) detalhe += tag("indEncPorTerceiro", encPorTerceiro);
    return enviarEvento(*this, chave, "110112", dataHoraEvento, fusoHorario, sequenciaEvento, detalhe + "</evEncMDFe>",
                        QStringLiteral("-enceve.xml"));
}

void MDFeComponent::enviaEmailXMLMDFe(const QString& arquivoXml, const QString& outros, const QString& emailDestinatario)
{
    // Works on a copy, so the recipient given here replaces the configured one for this message
    // only; the configured Cc and blind copies still apply.
    EmailSettings s = emailSettings();
    s.emailDestinatario = emailDestinatario;
    QStringList anexos{arquivoXml};
    // Only semicolons separate the extra files, so a comma stays part of a path.
    for (const QString& f : outros.split(u';', Qt::SkipEmptyParts))
        if (!f.trimmed().isEmpty()) anexos << f.trimmed();
    sendMail(s, anexos, [this](const QString& l) { progress(l); });
}

} // namespace plat::edoc
