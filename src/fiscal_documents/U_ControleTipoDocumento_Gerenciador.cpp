// The factory of the e-document manager: the screen of the company's back-end.
#include <stdexcept>
#include "fiscal_documents/U_eDoc.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Parametros.h"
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
    auto* componentes = dynamic_cast<IComponentesEDoc*>(tela);
    try {
        if (!edoc || !componentes) throw std::logic_error("F_eDoc_Nativo is not a component manager screen");
        const TParametrosComponentes empresa = parametrosComponentesEDoc();
        configurarComponenteNFe(componentes->spdNFe(), empresa);
        configurarComponenteCTe(componentes->spdCTe(), empresa);
        configurarComponenteMDFe(componentes->spdMDFe(), empresa);
    } catch (...) {
        delete tela;   // no half-configured screen stays behind
        throw;
    }
    return edoc;
}

void criarGerenciadorEDoc(bool naoUsado, IImplementsEdoc*& edoc, double codigoEmpresa)
{
    edoc = criarGerenciadorEDoc(naoUsado, codigoEmpresa);
}

} // namespace U_ControleTipoDocumento
