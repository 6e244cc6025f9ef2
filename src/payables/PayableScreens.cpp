#include "payables/PayableScreens.h"

#include "frame/ScreenRegistry.h"
#include "payables/U_Titulo_Pagar.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/ui/Form.h"

namespace payables {

void registerScreens()
{
    ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar"),
                        [] { return plat::ui::createForm(U_Titulo_Pagar::F_Titulo_Pagar); });
    ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_Detalhe"),
                        [] { return plat::ui::createForm(U_Titulo_Pagar_Detalhe::F_Titulo_Pagar_Detalhe); });

    // What the list does on its detail beyond the components it finds by name.
    using U_Titulo_Pagar_Detalhe::TF_Titulo_Pagar_Detalhe;
    U_Titulo_Pagar::AcoesDetalhe& acoes = U_Titulo_Pagar::Detalhe();
    acoes.defineAtivaOuDesativa = [](plat::ui::Form& f, bool ativa) {
        if (auto* d = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(&f)) d->AtivaOuDesativa = ativa;
    };
    acoes.adiantamentoFornecedorDetalhe = [](plat::ui::Form& f) {
        auto* d = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(&f);
        return d && d->AdiantamentoFornecedorDetalhe;
    };
    acoes.desabilitaOrigemAvulso = [](plat::ui::Form& f) {
        if (auto* d = dynamic_cast<TF_Titulo_Pagar_Detalhe*>(&f)) d->desabilita_origem_avulso();
    };
}

} // namespace payables
