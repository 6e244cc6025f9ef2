#include "fiscal_documents/U_eDoc.h"

#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/ui/Dialogs.h"

namespace U_eDoc {

TF_eDoc* F_eDoc = nullptr;

TF_eDoc::TF_eDoc(QWidget* owner, const QString& name) : TF_eDocBase(owner, name)
{
    U_ClienteManager::TTelaManager tela;
    tela.abaAtiva = [this] { return abaAtiva(); };
    tela.codigoEmpresa = [this] { return datasetPrincipal()->field(QStringLiteral("codigo_empresa")).value(); };
    tela.log = [this](const QString& texto, TColor cor) { escreverLog(texto, cor); };
    tela.erro = [this](const QString& texto) {
        plat::ui::messageBox(texto, caption(), plat::ui::Btn::Ok, plat::ui::MsgType::Error);
    };
    tela.aviso = [](const QString& texto) { plat::ui::messageDlg(texto, plat::ui::MsgType::Warning); };
    manager_ = std::make_unique<U_ClienteManager::TClienteManager>(std::move(tela));
}

TF_eDoc::~TF_eDoc() = default;

void TF_eDoc::setarParametrosEDoc(const plat::Variant& cnpj) { manager_->setarParametrosEDoc(cnpj); }

void TF_eDoc::prepararSessao() { setarParametrosEDoc(plat::Variant::null()); }

} // namespace U_eDoc
