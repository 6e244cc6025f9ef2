#pragma once
// The cargo-insurance registration service's port type. Its interface is registered with the
// SOAP runtime at load (registrarInterface); only averbaCTe20 is called by this program.
#include <memory>
#include <QString>
#include "platform/net/HttpClient.h"
#include "platform/net/Soap.h"

namespace U_AverbacaoSeguroATM {

inline const QString kInterface = QStringLiteral("ATMWebSvrPortType");

void registrarInterface();

class ATMWebSvrPortType {
public:
    // The proxy posts to the endpoint through the transport (one of its own when none is given).
    ATMWebSvrPortType(QString endpoint, std::shared_ptr<plat::net::HttpClient> transporte);

    QString averbaCTe(const QString& usuario, const QString& senha, const QString& codatm, const QString& xmlCTe);
    QString averbaCTe20(const QString& usuario, const QString& senha, const QString& codatm, const QString& xmlCTe);
    QString averbaNFe(const QString& usuario, const QString& senha, const QString& codatm, const QString& xmlNFe);
    QString averbaNFe20(const QString& usuario, const QString& senha, const QString& codatm, const QString& xmlNFe);
    QString averbaATM(const QString& usuario, const QString& senha, const QString& codatm, const QString& xmlATM);
    QString listaErros(const QString& usuario, const QString& senha, const QString& codatm);
    QString AddBackMail(const QString& usuario, const QString& senha, const QString& codatm, const QString& email);

    const QString& endpoint() const { return endpoint_; }

private:
    QString chama(const QString& operacao, const QList<plat::net::soap::Argument>& argumentos);
    QString endpoint_;
    std::shared_ptr<plat::net::HttpClient> http_;
};

// The proxy. With an empty address: the configured WSDL address (useWSDL; service "ATMWebSvr",
// port "ATMWebSvrPort") or the configured endpoint. A missing address raises with the setting's
// name.
std::unique_ptr<ATMWebSvrPortType> obterServicoAverbacao(bool useWSDL = false, const QString& addr = {},
                                                         std::shared_ptr<plat::net::HttpClient> transporte = {});

} // namespace U_AverbacaoSeguroATM
