#include "payables/PayableScreens.h"

#include "frame/ScreenRegistry.h"
#include "payables/U_Titulo_Pagar_Detalhe.h"
#include "platform/ui/Form.h"

namespace payables {

void registerScreens()
{
    ScreenRegistry::add(QStringLiteral("F_Titulo_Pagar_Detalhe"),
                        [] { return plat::ui::createForm(U_Titulo_Pagar_Detalhe::F_Titulo_Pagar_Detalhe); });
}

} // namespace payables
