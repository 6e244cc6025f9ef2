#include "invoice_items/ItemScreens.h"

#include "frame/ScreenRegistry.h"
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Form.h"

namespace invoice_items {

void registerScreens()
{
    // The material item editor.
    // One editor per invoice detail: made on first use, freed with the detail.
    ScreenRegistry::add(QStringLiteral("F_NotasEntradaDetalheItem"), []() -> plat::ui::Form* {
        using namespace U_NotasEntradaDetalheItem;
        if (F_NotasEntradaDetalheItem) return F_NotasEntradaDetalheItem;
        auto* f = plat::ui::createForm(F_NotasEntradaDetalheItem);
        if (QObject* detalhe = plat::db::findComponent(QStringLiteral("F_NotasEntradaDetalhe")))
            QObject::connect(detalhe, &QObject::destroyed, f, [f] { f->deleteLater(); });
        return f;
    });

    // The customer-return, free-description and livestock-species editors.
}

} // namespace invoice_items
