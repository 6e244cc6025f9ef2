#include "fiscal_documents/FiscalDocumentScreens.h"

#include "fiscal_documents/U_eDoc.h"
#include "frame/ScreenRegistry.h"
#include "platform/ui/Form.h"

namespace fiscal_documents {

void registerScreens()
{
    // A new screen each time; the previous one stays hidden.
    ScreenRegistry::add(QStringLiteral("F_eDoc"), [] { return plat::ui::createForm(U_eDoc::F_eDoc); });
}

} // namespace fiscal_documents
