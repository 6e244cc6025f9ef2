// The MDF-e through the components: the manifest's TX2 text, built by the shared MDF-e builder
// with the component back-end's options (the session's time zone in the emission time, the
// contracting party only for a manifest without any CIOT row).
#include "fiscal_components/U_eDoc_Nativo.h"

namespace U_eDoc_Nativo {

U_eDoc_TX2MDFe::TContextoTX2MDFe TF_eDoc_Nativo::contextoTX2MDFe()
{
    U_eDoc_TX2MDFe::TContextoTX2MDFe c;
    c.formaEmissao = [this] { return obterFormaEmissaoMDFe(); };
    c.motivoContingencia = [this] { return obterMotivoContingencia(); };
    c.notaTecnicaVigente = [this](const QString& nota, double versao, int id) { return notaTecnicaVigente(nota, versao, id); };
    c.opcoes.fusoHorarioDaSessao = true;
    c.opcoes.contratanteSemQualquerCIOT = true;
    return c;
}

void TF_eDoc_Nativo::montarTX2MDFe(TMDFe& mdfe, double lote)
{
    U_eDoc_TX2MDFe::TTX2MDFe(contextoTX2MDFe()).montarTX2MDFe(mdfe, lote);
}

} // namespace U_eDoc_Nativo
