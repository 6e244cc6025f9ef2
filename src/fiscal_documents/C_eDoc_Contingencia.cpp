// The EPEC button of both e-document manager screens: the list of the EPEC contingency documents
// still to be authorised, resolved by the screen that opened it.
#include "fiscal_documents/C_eDoc.h"

#include <memory>
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/EDocDialogs.h"
#include "platform/core/Utf8.h"
#include "platform/ui/Dialogs.h"

namespace C_eDoc {

using namespace plat::ui;
using plat::u;

void TF_eDocBase::abrirContingenciaEPEC()
{
    if (obterFormaEmissaoNFe().descricao.toUpper() != u"NORMAL") {
        messageDlg(u("A forma de emissão deve estar no Modo Normal para realizar as transmissões. Por Favor Verifique"),
                   MsgType::Warning);
        plat::abortSilently();
    }
    namespace reg = fiscal_dialogs::api::DialogRegistry;
    using Lista = fiscal_dialogs::api::ITF_eDocContingenciaEPEC;
    const auto* fabrica = reg::get<Lista::Fabrica>(QString::fromLatin1(Lista::kNome));
    if (!fabrica) {
        messageDlg(reg::unavailableText(QString::fromLatin1(Lista::kNome)), MsgType::Warning);
        return;
    }
    if (std::unique_ptr<Lista> lista = (*fabrica)(*this)) lista->ShowModal();
}

} // namespace C_eDoc
