#include "invoices/InvoiceScreens.h"

#include "frame/ScreenRegistry.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "platform/ui/Form.h"

namespace invoices {

void registerScreens()
{
    ScreenRegistry::add(QStringLiteral("F_NotasEntrada"),
                        [] { return plat::ui::createForm(U_NotasEntrada::F_NotasEntrada); });
    // Needs the list: it binds to the list's invoice row.
    ScreenRegistry::add(QStringLiteral("F_NotasEntradaDetalhe"),
                        [] { return plat::ui::createForm(U_NotasEntradaDetalhe::F_NotasEntradaDetalhe); });
}

} // namespace invoices
