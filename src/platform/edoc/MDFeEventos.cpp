// The events of an authorised MDF-e (cancellation and closing) at the state's event service, and
// the MDF-e's e-mail with its XML and DAMDFE.
#include <QRegularExpression>
#include "platform/edoc/Components.h"
#include "platform/edoc/Signing.h"

namespace plat::edoc {

namespace {

const QByteArray kNs = "http://www.portalfiscal.inf.br/mdfe";

QByteArray elemento(const char* nome, const QString& valor)
{
    return QByteArray("<") + nome + ">" + valor.trimmed().toHtmlEscaped().toUtf8() + "</" + nome + ">";
}

// The first element's text of the reply ("" when it has none).
QString textoDe(const QString& xml, const QString& nome)
{
    const QRegularExpression re(QStringLiteral("<%1(?:\\s[^>]*)?>([^<]*)</%1>").arg(QRegularExpression::escape(nome)));
    const QRegularExpressionMatch m = re.match(xml);
    return m.hasMatch() ? m.captured(1).trimmed() : QString();
}

// The event of the MDF-e signed and sent; a registered one kept with its reply under the suffix.
QString enviarEvento(MDFeComponent& c, const QString& chave, const char* tipo, const QString& dataHora,
                     const QString& fuso, const QString& sequencia, const QByteArray& detalhe, const QString& sufixo)
{
    static const QRegularExpression chaveValida(QStringLiteral("^\\d{44}$"));
    if (!chaveValida.match(chave.trimmed()).hasMatch())
        throw ConfigError(QStringLiteral("Chave de acesso do MDF-e inválida: deve ter 44 dígitos"));
    const QString k = chave.trimmed();
    const QString seq = QString::number(qMax(1, sequencia.trimmed().toInt()));
    static const QRegularExpression comFuso(QStringLiteral("(Z|[+-]\\d\\d:\\d\\d)$"));
    const QString dh = comFuso.match(dataHora.trimmed()).hasMatch() ? dataHora.trimmed() : dataHora.trimmed() + fuso.trimmed();
    QString cnpj = c.cnpj();
    cnpj.remove(QRegularExpression(QStringLiteral("\\D")));
    if (cnpj.isEmpty()) cnpj = k.mid(6, 14);
    const QByteArray evento =
        "<eventoMDFe xmlns=\"" + kNs + "\" versao=\"3.00\"><infEvento Id=\"ID" + tipo + k.toLatin1()
        + seq.rightJustified(3, u'0').toLatin1() + "\">" + elemento("cOrgao", k.left(2))
        + elemento("tpAmb", c.environment() == Environment::Production ? QStringLiteral("1") : QStringLiteral("2"))
        + elemento("CNPJ", cnpj) + elemento("chMDFe", k) + elemento("dhEvento", dh) + "<tpEvento>" + tipo + "</tpEvento>"
        + elemento("nSeqEvento", seq) + "<detEvento versaoEvento=\"3.00\">" + detalhe + "</detEvento></infEvento></eventoMDFe>";
    const QByteArray assinado = signXml(evento, QStringLiteral("infEvento"), c.certificatePath(), c.certificatePassword());
    const QString resposta = c.sendMessage(WebService::RecepcaoEvento, assinado);
    if (textoDe(resposta, QStringLiteral("cStat")) == u"135" && !c.recipientXmlFolder().isEmpty())
        c.writeXmlFile(k, sufixo,
                       "<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoMDFe xmlns=\"" + kNs + "\" versao=\"3.00\">" + assinado
                           + resposta.toUtf8() + "</procEventoMDFe>");
    return resposta;
}

} // namespace

QString MDFeComponent::cancelarMDFe(const QString& chave, const QString& numProtocolo, const QString& justificativa,
                                    const QString& dataHoraEvento, const QString& sequenciaEvento, const QString& fusoHorario)
{
    return enviarEvento(*this, chave, "110111", dataHoraEvento, fusoHorario, sequenciaEvento,
                        "<evCancMDFe><descEvento>Cancelamento</descEvento>" + elemento("nProt", numProtocolo)
                            + elemento("xJust", justificativa) + "</evCancMDFe>",
                        QStringLiteral("-caneve.xml"));
}

QString MDFeComponent::encerrarMDFe(const QString& chave, const QString& numProtocolo, const QString& dataHoraEvento,
                                    const QString& sequenciaEvento, const QString& dataEncerramento,
                                    const QString& codUfEncerramento, const QString& codMunicipioEncerramento,
                                    const QString& fusoHorario, const QString& encPorTerceiro)
{
    QByteArray detalhe = "<evEncMDFe><descEvento>Encerramento</descEvento>" + elemento("nProt", numProtocolo)
                         + elemento("dtEnc", dataEncerramento) + elemento("cUF", codUfEncerramento)
                         + elemento("cMun", codMunicipioEncerramento);
    if (!encPorTerceiro.trimmed().isEmpty()) detalhe += elemento("indEncPorTerceiro", encPorTerceiro);
    return enviarEvento(*this, chave, "110112", dataHoraEvento, fusoHorario, sequenciaEvento, detalhe + "</evEncMDFe>",
                        QStringLiteral("-enceve.xml"));
}

void MDFeComponent::enviaEmailXMLMDFe(const QString& arquivoXml, const QString& outros, const QString& emailDestinatario)
{
    EmailSettings s = emailSettings();
    s.emailDestinatario = emailDestinatario;
    QStringList anexos{arquivoXml};
    for (const QString& f : outros.split(u';', Qt::SkipEmptyParts))
        if (!f.trimmed().isEmpty()) anexos << f.trimmed();
    sendMail(s, anexos, [this](const QString& l) { progress(l); });
}

} // namespace plat::edoc
