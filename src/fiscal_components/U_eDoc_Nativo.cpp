/*
 * Builds the component-driven e-document screen and publishes it, with its slip screen, through
 * two shared pointers while it lives.
 */
#include "fiscal_components/U_eDoc_Nativo.h"

#include "fiscal_documents/U_eDoc_CupomNFCe.h"
#include "fiscal_documents/U_eDoc_ManagerNFCe.h"
#include "fiscal_documents/service/U_ClienteManager.h"

namespace U_eDoc_Nativo {

TF_eDoc_Nativo* F_eDoc_Nativo = nullptr;

// The three components exist before the body runs, so the set-up steps can already use them.
TF_eDoc_Nativo::TF_eDoc_Nativo(QWidget* owner, const QString& name)
    : TF_eDocBase(owner, name),
      spdNFe_(std::make_unique<plat::edoc::NFeComponent>()),
      spdCTe_(std::make_unique<plat::edoc::CTeComponent>()),
      spdMDFe_(std::make_unique<plat::edoc::MDFeComponent>())
{
    // Published first, so code called by the steps below finds this screen.
    U_ControleTipoDocumento::telaComponentesAberta() = this;
    U_ControleTipoDocumento::telaComponentesBoletos() = &telaBoletos();
    montarRegistros();
    ligarMDFeEventos();
    montarTelaNativa();
    montarConfiguracao();
    montarDocumentos();
    ligarFormulario();
    ligarCartaFrete();
    montarPosFaturamento();
}

TF_eDoc_Nativo::~TF_eDoc_Nativo()
{
    // A screen opened later may have replaced the pointer; only its current owner clears it.
    if (U_ControleTipoDocumento::telaComponentesAberta() == this) U_ControleTipoDocumento::telaComponentesAberta() = nullptr;
    if (U_ControleTipoDocumento::telaComponentesBoletos() == &telaBoletos())
        U_ControleTipoDocumento::telaComponentesBoletos() = nullptr;
}

} // namespace U_eDoc_Nativo
