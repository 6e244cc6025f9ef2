// The factory of the e-document manager: the screen of the company's back-end.
#include <stdexcept>
#include "fiscal_documents/U_eDoc.h"
#include "frame/ScreenRegistry.h"
#include "platform/ui/Form.h"

namespace U_ControleTipoDocumento {

IImplementsEdoc* criarGerenciadorEDoc(bool, double codigoEmpresa)
{
    carregarParametrosEDoc(codigoEmpresa);
    if (parametrosEDoc().MENSAGEIRO == u"M") return plat::ui::createForm(U_eDoc::F_eDoc);

    // The component screen registers itself; its global instance points at the new one.
    plat::ui::Form* tela = ScreenRegistry::create(QStringLiteral("F_eDoc_Nativo"));
    auto* edoc = dynamic_cast<IImplementsEdoc*>(tela);
    if (!edoc) {
        delete tela;
        throw std::logic_error("F_eDoc_Nativo is not an e-document manager screen");
    }
    return edoc;
}

void criarGerenciadorEDoc(bool naoUsado, IImplementsEdoc*& edoc, double codigoEmpresa)
{
    edoc = criarGerenciadorEDoc(naoUsado, codigoEmpresa);
}

} // namespace U_ControleTipoDocumento
