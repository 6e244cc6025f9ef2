#include "fiscal_components/ComponentScreens.h"

#include "fiscal_components/U_eDoc_Nativo.h"
#include "frame/ScreenRegistry.h"
#include "platform/ui/Form.h"

namespace fiscal_components {

void registerScreens()
{
    // A new screen each time, as the factory of the e-document manager wants it.
    ScreenRegistry::add(QStringLiteral("F_eDoc_Nativo"),
                        [] { return plat::ui::createForm(U_eDoc_Nativo::F_eDoc_Nativo); });
}

} // namespace fiscal_components
