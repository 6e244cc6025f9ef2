#pragma once
// Setup of the e-document components: each component reads its INI file beside the host
// executable, then takes the company's values (issuer, certificate and logo), which override
// the file's. Without its INI file a component keeps the settings it already has.

#include <memory>
#include <QString>
#include "platform/edoc/Components.h"

namespace U_ControleTipoDocumento {

using TspdNFe = plat::edoc::NFeComponent;
using TspdCTe = plat::edoc::CTeComponent;
using TspdMDFe = plat::edoc::MDFeComponent;
using TspdNFCe = plat::edoc::NFCeComponent;

// The company values the components are configured with, as the e-document parameters of the
// company hold them (the CNPJ in digits only).
struct TParametrosComponentes {
    QString CNPJ;
    QString UF;
    QString CaminhoCertificado;
    QString SenhaCertificado;
    QString arquivo_logo;
};

// "nfeConfig.ini", "cteConfig.ini", "mdfeConfig.ini", "nfceConfig.ini" in the folder of the
// host executable.
QString arquivoConfiguracao(const plat::edoc::Component& componente);

// Configure one existing component; an error of the component while it loads the file or takes
// a value propagates.
void configurarComponenteNFe(TspdNFe& componente, const TParametrosComponentes& parametros);
void configurarComponenteCTe(TspdCTe& componente, const TParametrosComponentes& parametros);
void configurarComponenteMDFe(TspdMDFe& componente, const TParametrosComponentes& parametros);
void configurarComponenteNFCe(TspdNFCe& componente, const TParametrosComponentes& parametros);

// A new component configured for the company's values; the caller owns it.
std::unique_ptr<TspdNFe> criarComponenteNFe(const TParametrosComponentes& parametros);
std::unique_ptr<TspdNFCe> criarComponenteNFCe(const TParametrosComponentes& parametros);

}  // namespace U_ControleTipoDocumento
