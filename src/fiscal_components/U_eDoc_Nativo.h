#pragma once
// The e-document manager of the component back-end: the same screen as the Manager back-end's,
// driving the e-document components in process. It frees itself when closed.
#include <memory>
#include "fiscal_documents/C_eDoc.h"

namespace U_eDoc_Nativo {

using namespace U_ControleTipoDocumento;

class TF_eDoc_Nativo : public C_eDoc::TF_eDocBase, public IComponentesEDoc {
public:
    explicit TF_eDoc_Nativo(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_eDoc_Nativo"));
    ~TF_eDoc_Nativo() override;

    // The screen's components, with their own defaults until configured.
    plat::edoc::NFeComponent& spdNFe() override { return *spdNFe_; }
    plat::edoc::CTeComponent& spdCTe() override { return *spdCTe_; }
    plat::edoc::MDFeComponent& spdMDFe() override { return *spdMDFe_; }

protected:
    plat::ui::CloseAction acaoAoFechar() const override { return plat::ui::CloseAction::Free; }

private:
    std::unique_ptr<plat::edoc::NFeComponent> spdNFe_;
    std::unique_ptr<plat::edoc::CTeComponent> spdCTe_;
    std::unique_ptr<plat::edoc::MDFeComponent> spdMDFe_;
};

// The newest component screen the factory made; empty once it is freed.
extern TF_eDoc_Nativo* F_eDoc_Nativo;

} // namespace U_eDoc_Nativo
