#include "payables/PayableScreens.h"

#include "frame/ScreenRegistry.h"
#include "payables/U_GerarParcelasContasPagar.h"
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
    // The installment dialog works on the detail's title: the detail's button creates it once
    // and the detail releases it; opened by name it comes up on whatever detail exists.
    ScreenRegistry::add(QStringLiteral("F_GerarParcelasContasPagar"), []() -> plat::ui::Form* {
        using namespace U_GerarParcelasContasPagar;
        if (F_GerarParcelasContasPagar) return F_GerarParcelasContasPagar;
        return plat::ui::createForm(F_GerarParcelasContasPagar);
    });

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
