#pragma once
// The screens of the invoice folder, registered by their global names.

namespace invoices {

// Registers "F_NotasEntrada" (the incoming-invoice list, created as U_NotasEntrada::F_NotasEntrada),
// "F_NotasEntradaDetalhe" (its detail) and the detail's tax dialogs "F_NotasEntradaDetalheTributacao" and
// "F_NotasEntradaDetalheOutraTributacao".
void registerScreens();

} // namespace invoices
