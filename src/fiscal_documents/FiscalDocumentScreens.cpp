#include "fiscal_documents/FiscalDocumentScreens.h"

#include "fiscal_documents/C_DemoEDoc.h"
#include "fiscal_documents/U_eDoc.h"
#include <QPointer>
#include "frame/ScreenRegistry.h"
#include "platform/ui/Form.h"

namespace fiscal_documents {

void registerScreens()
{
    // A new screen each time; the previous one stays hidden and is the global instance again once
    // the new one is freed.
    ScreenRegistry::add(QStringLiteral("F_eDoc"), [] {
        QPointer<U_eDoc::TF_eDoc> anterior = U_eDoc::F_eDoc;
        U_eDoc::TF_eDoc* f = plat::ui::createForm(U_eDoc::F_eDoc);
        f->setGlobalRef([anterior](plat::ui::Form* gone) {
            if (U_eDoc::F_eDoc == gone) U_eDoc::F_eDoc = anterior.data();
        });
        return f;
    });
    // Demo only: opens the manager screen on the demo database's shipment, CT-e, trip, service
    // invoices and cattle purchase order.
    ScreenRegistry::add(QStringLiteral("F_DemoEDoc"), [] { return C_DemoEDoc::criar(); });
}

} // namespace fiscal_documents
