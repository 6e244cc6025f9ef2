/*
 * Talks to the insurer's SOAP service: it describes the interface to the SOAP runtime, wraps each
 * operation as a method that returns the reply as text, and builds the proxy from the settings.
 * Each operation puts the account's three arguments first and goes through chama, which looks the
 * interface up by name, so registrarInterface has to run before the first call.
 * obterServicoAverbacao settles the address, directly or by way of the WSDL, and the transport.
 */
#include "fiscal_dialogs/U_AverbacaoSeguroATM.h"

#include <QDomDocument>
#include <QDomElement>
#include <stdexcept>
#include "fiscal_dialogs/Configuracao.h"

namespace U_AverbacaoSeguroATM {

namespace soap = plat::net::soap;

void registrarInterface()
{
    soap::Interface i;
    i.name = kInterface;
    i.ns = QStringLiteral("urn:ATMWebSvr");
    i.encoding = QStringLiteral("ISO-8859-1");
    // The placeholder stands for the operation, so averbaCTe20 gets the action
    // "urn:ATMWebSvr#averbaCTe20".
    i.actionPattern = QStringLiteral("urn:ATMWebSvr#%operationName%");
    i.style = soap::Style::RpcEncoded;
    i.operations = {QStringLiteral("averbaCTe"), QStringLiteral("averbaCTe20"), QStringLiteral("averbaNFe"),
                    QStringLiteral("averbaNFe20"), QStringLiteral("averbaATM"), QStringLiteral("listaErros"),
                    QStringLiteral("AddBackMail")};
    soap::registerInterface(i);
}

ATMWebSvrPortType::ATMWebSvrPortType(QString endpoint, std::shared_ptr<plat::net::HttpClient> transporte)
    : endpoint_(std::move(endpoint)), http_(std::move(transporte))
{
    // With this fallback http_ is set for the proxy's whole life, and chama can use it without a
    // check.
    if (!http_) http_ = std::make_shared<plat::net::HttpClient>();
}

QString ATMWebSvrPortType::chama(const QString& operacao, const QList<soap::Argument>& argumentos)
{
    // The lookup is repeated on each call and nothing is kept, so a proxy may be built before the
    // interface is registered, but not used.
    const soap::Interface* i = soap::findInterface(kInterface);
    if (!i) throw std::runtime_error("A interface do serviço de averbação não está registrada.");
    return soap::callString(*http_, endpoint_, *i, operacao, argumentos);
}

namespace {
QList<soap::Argument> conta(const QString& usuario, const QString& senha, const QString& codatm)
{
    return {{QStringLiteral("usuario"), usuario}, {QStringLiteral("senha"), senha}, {QStringLiteral("codatm"), codatm}};
}
} // namespace

// The method's own name is sent as the operation name, so renaming a method changes the request.
// The second argument names the fourth parameter in the message: averbaCTe20 sends usuario, senha,
// codatm and then xmlCTe.
#define KALVO_ATM_OP(nome, arg)                                                                                  \
    QString ATMWebSvrPortType::nome(const QString& usuario, const QString& senha, const QString& codatm,          \
                                    const QString& valor)                                                         \
    {                                                                                                             \
        auto a = conta(usuario, senha, codatm);                                                                   \
        a.append({QStringLiteral(arg), valor});                                                                   \
        return chama(QStringLiteral(#nome), a);                                                                   \
    }
KALVO_ATM_OP(averbaCTe, "xmlCTe")
KALVO_ATM_OP(averbaCTe20, "xmlCTe")
KALVO_ATM_OP(averbaNFe, "xmlNFe")
KALVO_ATM_OP(averbaNFe20, "xmlNFe")
KALVO_ATM_OP(averbaATM, "xmlATM")
KALVO_ATM_OP(AddBackMail, "email")
#undef KALVO_ATM_OP

QString ATMWebSvrPortType::listaErros(const QString& usuario, const QString& senha, const QString& codatm)
{
    return chama(QStringLiteral("listaErros"), conta(usuario, senha, codatm));
}

namespace {

// The endpoint of the service's port as the WSDL at that address names it.
QString enderecoDoWsdl(plat::net::HttpClient& http, const QString& wsdl)
{
    QDomDocument doc;
    // The true turns on namespace processing, which the localName and namespace lookups below
    // need.
    if (!doc.setContent(http.get(wsdl).toUtf8(), true))
        throw std::runtime_error("O WSDL do serviço de averbação não pôde ser lido.");
    // The "*" matches the service element under any namespace, whatever prefix the document gives
    // it.
    const QDomNodeList servicos = doc.elementsByTagNameNS(QStringLiteral("*"), QStringLiteral("service"));
    for (int s = 0; s < servicos.count(); ++s) {
        const QDomElement servico = servicos.at(s).toElement();
        if (servico.attribute(QStringLiteral("name")) != QLatin1String("ATMWebSvr")) continue;
        for (QDomElement p = servico.firstChildElement(); !p.isNull(); p = p.nextSiblingElement()) {
            if (p.localName() != QLatin1String("port") || p.attribute(QStringLiteral("name")) != QLatin1String("ATMWebSvrPort"))
                continue;
            // The first address child is taken by its local name, so the SOAP version behind its
            // prefix does not matter.
            for (QDomElement a = p.firstChildElement(); !a.isNull(); a = a.nextSiblingElement())
                if (a.localName() == QLatin1String("address")) return a.attribute(QStringLiteral("location"));
        }
    }
    throw std::runtime_error("O WSDL do serviço de averbação não traz o serviço ATMWebSvr, porta ATMWebSvrPort.");
}

} // namespace

std::unique_ptr<ATMWebSvrPortType> obterServicoAverbacao(bool useWSDL, const QString& addr,
                                                         std::shared_ptr<plat::net::HttpClient> transporte)
{
    // A given address wins over the settings, but useWSDL still decides how it is read: as the
    // WSDL's address, or as the endpoint itself.
    QString endereco = addr;
    if (endereco.isEmpty()) {
        endereco = useWSDL ? fiscal_dialogs::configuracao::valor("KALVO_AVERBACAO_WSDL")
                           : fiscal_dialogs::configuracao::valor("KALVO_AVERBACAO_URL");
        if (endereco.isEmpty())
            throw std::runtime_error(useWSDL ? "O endereço do WSDL do serviço de averbação não está configurado "
                                               "(KALVO_AVERBACAO_WSDL)."
                                             : "O endereço do serviço de averbação não está configurado "
                                               "(KALVO_AVERBACAO_URL).");
    }
    // A transport made here goes with the proxy, or with this call when no proxy is obtained.
    if (!transporte) {
        transporte = std::make_shared<plat::net::HttpClient>();
        // The default of 60000 ms is one minute. A transport passed in by the caller keeps its own
        // timeout.
        transporte->setTimeout(fiscal_dialogs::configuracao::milissegundos("KALVO_AVERBACAO_TIMEOUT_MS", 60000));
    }
    // The WSDL is fetched with the same transport, and so under the same timeout, as the later
    // calls. From here on the address is the one the WSDL names.
    if (useWSDL) endereco = enderecoDoWsdl(*transporte, endereco);
    return std::make_unique<ATMWebSvrPortType>(endereco, std::move(transporte));
}

} // namespace U_AverbacaoSeguroATM
