/*
 * Publishes a service through U_PlugBoleto and then enters three screens in the screen registry by
 * name, each with a function that creates the form through its unit's global pointer, instead of
 * passing forms that are already built.
 */
#include "bank_slips/BankSlipScreens.h"

#include "bank_slips/U_EdocImpressaoBoleto.h"
#include "bank_slips/U_MensagemNossoNumero.h"
#include "bank_slips/U_PlugBoleto.h"
#include "bank_slips/U_Rel_DivergenciaHomologacao.h"
#include "frame/ScreenRegistry.h"
#include "platform/ui/Form.h"

namespace bank_slips {

void registerScreens()
{
    U_PlugBoleto::publicarServicoRegistro();
    ScreenRegistry::add(QStringLiteral("F_eDocImpressaoBoleto"), [] {
        return plat::ui::createForm(U_EdocImpressaoBoleto::F_eDocImpressaoBoleto);
    });
    ScreenRegistry::add(QStringLiteral("F_Rel_DivergenciaHomologacao"), [] {
        return plat::ui::createForm(U_Rel_DivergenciaHomologacao::F_Rel_DivergenciaHomologacao);
    });
    ScreenRegistry::add(QStringLiteral("F_MensagemNossoNumero"), [] {
        return plat::ui::createForm(U_MensagemNossoNumero::F_MensagemNossoNumero);
    });
}

} // namespace bank_slips
