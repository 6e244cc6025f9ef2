#pragma once
// The screens of the payment instructions, registered by their global names: the bank register
// with its statement histories and cheque positions, the bar-code types and their layouts, and
// the payment-instruction editor of a payable title (owned by the title's detail).

namespace payment_instructions {

void registerScreens();

} // namespace payment_instructions
