// The fixture of the material item editor's tests: a library on the demo database as the fiscal
// user of company 1, and the way a user opens an item: the invoice list, the invoice's detail,
// its items tab and "Modifica".
#pragma once

#include <functional>
#include <optional>
#include <gtest/gtest.h>
#include <QStringList>
#include "tests/support/LibraryTestSupport.h"
#include "invoice_items/U_NotasEntradaDetalheItem.h"
#include "tests/invoices/ListaNotas.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "platform/core/Variant.h"
#include "platform/db/Field.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace erpdb { void registerRoutines(); }

namespace invoiceitemstest {

class ItemEditorTest : public librarytest::LibraryTest {
protected:
    using Editor = U_NotasEntradaDetalheItem::TF_NotasEntradaDetalheItem;
    using Detalhe = U_NotasEntradaDetalhe::TF_NotasEntradaDetalhe;

    ItemEditorTest() : LibraryTest(true)
    {
        erpdb::registerRoutines();
        sync();
        host->session().user = "FISCAL";
        host->execute("BEGIN KALVO.PKG_KALVO.SET_EMPRESA(1); END;");
    }
    ~ItemEditorTest() override
    {
        delete lista;
        processDeferredDeletes();
    }

    // Collects the texts of the errors the forms raise from here on.
    void colheErros()
    {
        erros.emplace([this](const std::exception& e, QObject*) { textosErro << plat::ui::errorText(e); });
    }

    // Opens the item of the invoice in its editor and runs acao while the editor is shown; the
    // detail is left when acao returns.
    void abreItem(int nota, int item, const std::function<void(Editor&, Detalhe&)>& acao)
    {
        if (!lista) lista = invoicestest::abreListaNotas();
        ASSERT_TRUE(lista->qryGrid->locate("SEQUENCIAL_NOTA_ENTRADA", nota));
        bool abriu = false;
        modal->then([&](plat::ui::Form&) {
            Detalhe& d = *lista->Detalhe();
            d.PageControl1->setActivePage(d.TabSheetItens);
            ASSERT_TRUE(d.Q_Item_Entrada->locate("SEQUENCIAL_ITEM_ENTRADA", item));
            modal->then([&](plat::ui::Form& f) {
                abriu = true;
                acao(dynamic_cast<Editor&>(f), d);
            }, "F_NotasEntradaDetalheItem");
            d.b_modifica_item->click();
            d.B_Sair->click();
        }, "F_NotasEntradaDetalhe");
        lista->B_Altera->click();
        EXPECT_TRUE(abriu);
    }

    static double campo(Editor& f, const char* nome)
    {
        return f.MainTable->field(QString::fromLatin1(nome)).asFloat();
    }
    static void define(Editor& f, const char* nome, const plat::Variant& v)
    {
        f.MainTable->field(QString::fromLatin1(nome)).setValue(v);
    }

    U_NotasEntrada::TF_NotasEntrada* lista = nullptr;
    QStringList textosErro;
    std::optional<plat::ui::ScopedExceptionHandler> erros;
};

} // namespace invoiceitemstest
