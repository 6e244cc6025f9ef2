#include "invoices/InvoiceScreens.h"

#include "frame/ScreenRegistry.h"
#include "invoices/U_NotasEntrada.h"
#include "platform/ui/Form.h"

namespace invoices {

void registerScreens()
{
    ScreenRegistry::add(QStringLiteral("F_NotasEntrada"),
                        [] { return plat::ui::createForm(U_NotasEntrada::F_NotasEntrada); });
}

} // namespace invoices
