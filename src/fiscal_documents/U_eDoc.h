#pragma once
// The e-document manager of the Manager back-end: every document goes as TX2 text to the
// e-document manager server through the screen's Manager client. A closed screen is hidden, not
// freed; each factory call makes a new one.
#include <memory>
#include "fiscal_documents/C_eDoc.h"
#include "fiscal_documents/service/U_ClienteManager.h"

namespace U_eDoc {

using namespace U_ControleTipoDocumento;
using U_ClienteManager::TColor;

class TF_eDoc : public C_eDoc::TF_eDocBase {
public:
    explicit TF_eDoc(QWidget* owner = nullptr, const QString& name = QStringLiteral("F_eDoc"));
    ~TF_eDoc() override;

    // The screen's client of the e-document manager server (session, replies, log).
    U_ClienteManager::TClienteManager& manager() { return *manager_; }

    // The Manager client's operations, as the document operations call them.
    void setarParametrosEDoc(const plat::Variant& cnpj);
    void validaException(const QString& retorno) const { manager_->validaException(retorno); }
    TRetornoManager lerRetornoManager(double id, const QString& consulta, const QString& linha, const QString& modo,
                                      bool lerConsulta)
    {
        return manager_->lerRetornoManager(id, consulta, linha, modo, lerConsulta);
    }
    void exibirLog(const QString& texto, TColor cor) { manager_->exibirLog(texto, cor); }

protected:
    void prepararSessao() override;
    plat::ui::CloseAction acaoAoFechar() const override { return plat::ui::CloseAction::Hide; }

private:
    std::unique_ptr<U_ClienteManager::TClienteManager> manager_;
};

// The newest Manager screen the factory made; empty once it is freed.
extern TF_eDoc* F_eDoc;

} // namespace U_eDoc
