#pragma once
// The screens of the bank slips, registered by their global names: the slip generation screen
// (a service object of the e-document managers) and the slip-number range warning.

namespace bank_slips {

void registerScreens();

} // namespace bank_slips
