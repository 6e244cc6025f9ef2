#pragma once
// The screens of the invoice folder, registered by their global names.

namespace invoices {

// Registers "F_NotasEntrada" (the incoming-invoice list, created as U_NotasEntrada::F_NotasEntrada).
void registerScreens();

} // namespace invoices
