#pragma once
// The screens of the e-document manager's Manager back-end, registered by their global names.

namespace fiscal_documents {

void registerScreens();

} // namespace fiscal_documents
