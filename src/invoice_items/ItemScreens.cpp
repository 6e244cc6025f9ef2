#include "invoice_items/ItemScreens.h"

#include "frame/ScreenRegistry.h"
#include "platform/ui/Form.h"

namespace invoice_items {

void registerScreens()
{
    // The material item editor.

    // The customer-return, free-description and livestock-species editors.
}

} // namespace invoice_items
