#pragma once
// The item editors of an invoice, registered by their global names.

namespace invoice_items {

// Registers each item editor the detail opens by name ("F_NotasEntradaDetalheItem" and the like).
void registerScreens();

} // namespace invoice_items
