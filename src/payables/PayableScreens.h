#pragma once
// The screens of the payables folder, registered by their global names.

namespace payables {

// Registers "F_Titulo_Pagar_Detalhe" (the payable-title detail).
void registerScreens();

} // namespace payables
