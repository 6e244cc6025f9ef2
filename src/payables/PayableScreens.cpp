#include "payables/PayableScreens.h"

#include "frame/ScreenRegistry.h"
#include "payables/U_Titulo_Pagar.h"
#include "platform/ui/Form.h"

namespace payables {

void registerScreens()
{
    ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar"),
                        [] { return plat::ui::createForm(U_Titulo_Pagar::F_Titulo_Pagar); });
}

} // namespace payables
