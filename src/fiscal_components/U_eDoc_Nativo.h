#pragma once
// The e-document manager of the component back-end: the same screen as the Manager back-end's,
// driving the e-document components in process. It frees itself when closed.
#include "fiscal_documents/api/C_eDoc.h"

namespace U_eDoc_Nativo {

using namespace U_ControleTipoDocumento;

class TF_eDoc_Nativo : public C_eDoc::TF_eDocBase {
public:
    explicit TF_eDoc_Nativo(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_eDoc_Nativo"));
    ~TF_eDoc_Nativo() override;

protected:
    plat::ui::CloseAction acaoAoFechar() const override { return plat::ui::CloseAction::Free; }
};

// The newest component screen the factory made; empty once it is freed.
extern TF_eDoc_Nativo* F_eDoc_Nativo;

} // namespace U_eDoc_Nativo
