#pragma once
// The screens of the payables folder, registered by their global names.

namespace payables {

// Registers "F_Titulo_Pagar" (the payable-title list, created as U_Titulo_Pagar::F_Titulo_Pagar)
// and "F_Titulo_Pagar_Detalhe" (the payable-title detail).
void registerScreens();

} // namespace payables
