#pragma once
// The fiscal document dialogs and routines this folder builds, registered by their global names
// at load (before any export is called), with the SOAP interfaces of their service clients.
namespace fiscal_dialogs {

void registerDialogs();

} // namespace fiscal_dialogs
