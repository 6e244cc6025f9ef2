#include "fiscal_documents/FiscalDocumentScreens.h"

#include "fiscal_documents/C_DemoEDoc.h"
#include "fiscal_documents/U_eDoc.h"
#include "frame/ScreenRegistry.h"
#include "platform/ui/Form.h"

namespace fiscal_documents {

void registerScreens()
{
    // A new screen each time; the previous one stays hidden.
    ScreenRegistry::add(QStringLiteral("F_eDoc"), [] { return plat::ui::createForm(U_eDoc::F_eDoc); });
    // Demo only: opens the manager screen on the demo database's shipment, CT-e, trip, service
    // invoices and cattle purchase order.
    ScreenRegistry::add(QStringLiteral("F_DemoEDoc"), [] { return C_DemoEDoc::criar(); });
}

} // namespace fiscal_documents
