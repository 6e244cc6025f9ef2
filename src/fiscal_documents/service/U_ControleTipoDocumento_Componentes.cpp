/*
 * Builds and configures the components for the four document kinds from an ini file beside the
 * executable plus the company's parameters. Each public configurar function only picks the print
 * settings of its kind and passes them to one shared routine, which applies the file first and the
 * company's values after it. The criar functions create the component, configure it and hand
 * ownership to the caller.
 */
#include "fiscal_documents/service/U_ControleTipoDocumento_Componentes.h"

#include <QDir>
#include <QFileInfo>
#include "frame/U_Datamodule_Library.h"

namespace U_ControleTipoDocumento {

namespace {

// The steps common to the four kinds; `impressao` is the settings of the kind's printed document.
void configurar(plat::edoc::Component& componente, plat::edoc::PrintSettings& impressao,
                const TParametrosComponentes& parametros)
{
    const QString ini = arquivoConfiguracao(componente);
    // Without the ini file nothing at all is applied, not even the company's CNPJ or certificate,
    // and no error is raised. The caller gets the component just as it was.
    if (!QFileInfo::exists(ini))
        return;
    componente.setUpdateServerFiles(false);
    componente.loadConfig(ini);
    // Set after loadConfig so that the company's values take the place of those from the file.
    componente.setCnpj(parametros.CNPJ);
    componente.setUf(parametros.UF);
    componente.setCertificatePath(parametros.CaminhoCertificado);
    componente.setCertificatePassword(parametros.SenhaCertificado);
    // An empty logo leaves the issuer logo as it already stood instead of clearing it.
    if (!parametros.arquivo_logo.isEmpty())
        impressao.issuerLogo = parametros.arquivo_logo;
}

}  // namespace

QString arquivoConfiguracao(const plat::edoc::Component& componente)
{
    QString nome;
    // A new document kind needs its own case here; without one the file name stays empty.
    switch (componente.kind()) {
    case plat::edoc::DocumentKind::NFe: nome = QStringLiteral("nfeConfig.ini"); break;
    case plat::edoc::DocumentKind::CTe: nome = QStringLiteral("cteConfig.ini"); break;
    case plat::edoc::DocumentKind::MDFe: nome = QStringLiteral("mdfeConfig.ini"); break;
    case plat::edoc::DocumentKind::NFCe: nome = QStringLiteral("nfceConfig.ini"); break;
    }
    // Resolved against the executable's folder, so the program's current directory has no
    // influence.
    return QDir(U_Datamodule_Library::pastaExecutavel()).filePath(nome);
}

void configurarComponenteNFe(TspdNFe& componente, const TParametrosComponentes& parametros)
{
    configurar(componente, componente.danfeSettings(), parametros);
}

void configurarComponenteCTe(TspdCTe& componente, const TParametrosComponentes& parametros)
{
    configurar(componente, componente.dacteSettings(), parametros);
}

void configurarComponenteMDFe(TspdMDFe& componente, const TParametrosComponentes& parametros)
{
    configurar(componente, componente.damdfeSettings(), parametros);
}

void configurarComponenteNFCe(TspdNFCe& componente, const TParametrosComponentes& parametros)
{
    configurar(componente, componente.danfceSettings(), parametros);
}

std::unique_ptr<TspdNFe> criarComponenteNFe(const TParametrosComponentes& parametros)
{
    auto componente = std::make_unique<TspdNFe>();
    configurarComponenteNFe(*componente, parametros);
    return componente;
}

std::unique_ptr<TspdNFCe> criarComponenteNFCe(const TParametrosComponentes& parametros)
{
    auto componente = std::make_unique<TspdNFCe>();
    configurarComponenteNFCe(*componente, parametros);
    return componente;
}

}  // namespace U_ControleTipoDocumento
