#include "invoice_items/ItemScreens.h"

#include "frame/ScreenRegistry.h"
#include "invoice_items/U_NotasEntradaDetalheItemDevolucao.h"
#include "invoice_items/U_NotasEntradaDetalheItemEspecie.h"
#include "invoice_items/U_NotasEntradaDetalheItemNota.h"
#include "invoice_items/U_NotasEntradaDetalheItemObjetoCustoDetalhe.h"
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Form.h"

namespace invoice_items {

namespace {

// An editor bound by name to a data source of the detail: one instance while that detail lives;
// a new detail (a new data source) gets a new editor.
template <class T>
void registraEditorDoDetalhe(const char* nome, const char* fonte, T*& global)
{
    ScreenRegistry::add(QString::fromLatin1(nome), [fonte, &global]() -> plat::ui::Form* {
        if (global && global->DataSource && global->DataSource == plat::db::findDataSource(QString::fromLatin1(fonte)))
            return global;
        if (global) {
            T* antigo = global;
            global = nullptr;
            antigo->release();
        }
        return plat::ui::createForm(global);
    });
}

} // namespace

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
    registraEditorDoDetalhe<U_NotasEntradaDetalheItemDevolucao::TF_NotasEntradaDetalheItemDevolucao>(
        "F_NotasEntradaDetalheItemDevolucao", "F_NotasEntradaDetalhe.DS_Item_Devolucao",
        U_NotasEntradaDetalheItemDevolucao::F_NotasEntradaDetalheItemDevolucao);
    registraEditorDoDetalhe<U_NotasEntradaDetalheItemNota::TF_NotasEntradaDetalheItemNota>(
        "F_NotasEntradaDetalheItemNota", "F_NotasEntradaDetalhe.DS_ItemNotaServico",
        U_NotasEntradaDetalheItemNota::F_NotasEntradaDetalheItemNota);
    registraEditorDoDetalhe<U_NotasEntradaDetalheItemEspecie::TF_NotasEntradaDetalheItemEspecie>(
        "F_NotasEntradaDetalheItemEspecie", "F_NotasEntradaDetalhe.DS_ItemEspecieNota",
        U_NotasEntradaDetalheItemEspecie::F_NotasEntradaDetalheItemEspecie);

    // The item cost-object dialog: the material item editor makes it and owns it.
    ScreenRegistry::add(QStringLiteral("F_NotasEntradaDetalheItemObjetoCustoDetalhe"), []() -> plat::ui::Form* {
        using U_NotasEntradaDetalheItemObjetoCustoDetalhe::F_NotasEntradaDetalheItemObjetoCustoDetalhe;
        if (!F_NotasEntradaDetalheItemObjetoCustoDetalhe) ScreenRegistry::create(QStringLiteral("F_NotasEntradaDetalheItem"));
        return F_NotasEntradaDetalheItemObjetoCustoDetalhe;
    });
}

} // namespace invoice_items
