#pragma once
// The screens of the component back-end, registered by their global names.

namespace fiscal_components {

void registerScreens();

} // namespace fiscal_components
