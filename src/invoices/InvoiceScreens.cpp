/*
 * Pairs the names of the incoming-invoice screens with factory lambdas handed to ScreenRegistry; a
 * form is made when its factory runs, not at registration. Two kinds of factory are used. The
 * list, the detail and the events, history and export dialogs go straight to createForm, while the
 * detail's tax, freight and cost dialogs first look at their unit's global pointer and return the
 * form it already holds. Both kinds pass that global pointer to createForm.
 */
#include "invoices/InvoiceScreens.h"

#include "frame/ScreenRegistry.h"
#include "invoices/U_Consultar_Eventos_NFe.h"
#include "invoices/U_ExportarDocumentos.h"
#include "invoices/U_HistoricoAlteracaoNFEntrada.h"
#include "invoices/U_NotasEntrada.h"
#include "invoices/U_NotasEntradaDetalhe.h"
#include "invoices/U_NotasEntradaDetalheCusto.h"
#include "invoices/U_NotasEntradaDetalheOutraTributacao.h"
#include "invoices/U_NotasEntradaDetalheTributacao.h"
#include "invoices/U_NotasEntradaFrete.h"
#include "platform/ui/Form.h"

namespace invoices {

// The names are plain text keys, so a caller that opens a screen by name must use exactly the
// spelling registered here.
void registerScreens()
{
    ScreenRegistry::add(QStringLiteral("F_NotasEntrada"),
                        [] { return plat::ui::createForm(U_NotasEntrada::F_NotasEntrada); });
    // Needs the list: it binds to the list's invoice row.
    ScreenRegistry::add(QStringLiteral("F_NotasEntradaDetalhe"),
                        [] { return plat::ui::createForm(U_NotasEntradaDetalhe::F_NotasEntradaDetalhe); });
    // The detail's tax dialogs bind to the detail's data sources by name: the detail creates
    // them once; opened by name they come up on whatever detail exists.
    ScreenRegistry::add(QStringLiteral("F_NotasEntradaDetalheTributacao"), []() -> plat::ui::Form* {
        using namespace U_NotasEntradaDetalheTributacao;
        // Returning the existing form keeps the detail and an opening by name on one shared
        // instance; createForm runs only while the pointer is null.
        if (F_NotasEntradaDetalheTributacao) return F_NotasEntradaDetalheTributacao;
        return plat::ui::createForm(F_NotasEntradaDetalheTributacao);
    });
    ScreenRegistry::add(QStringLiteral("F_NotasEntradaDetalheOutraTributacao"), []() -> plat::ui::Form* {
        using namespace U_NotasEntradaDetalheOutraTributacao;
        if (F_NotasEntradaDetalheOutraTributacao) return F_NotasEntradaDetalheOutraTributacao;
        return plat::ui::createForm(F_NotasEntradaDetalheOutraTributacao);
    });
    // The written return type Form* gives both return statements one common type, whatever form
    // class the pointer has.
    ScreenRegistry::add(QStringLiteral("F_NotasEntradaFrete"), []() -> plat::ui::Form* {
        using namespace U_NotasEntradaFrete;
        if (F_NotasEntradaFrete) return F_NotasEntradaFrete;
        return plat::ui::createForm(F_NotasEntradaFrete);
    });
    ScreenRegistry::add(QStringLiteral("F_NotasEntradaDetalheCusto"), []() -> plat::ui::Form* {
        using namespace U_NotasEntradaDetalheCusto;
        if (F_NotasEntradaDetalheCusto) return F_NotasEntradaDetalheCusto;
        return plat::ui::createForm(F_NotasEntradaDetalheCusto);
    });
    // The list's NF-e events, change history and export dialogs, opened empty by name.
    ScreenRegistry::add(QStringLiteral("F_Consultar_Eventos_NFe"),
                        [] { return plat::ui::createForm(U_Consultar_Eventos_NFe::F_Consultar_Eventos_NFe); });
    ScreenRegistry::add(QStringLiteral("F_HistoricoAlteracaoNFEntrada"),
                        [] { return plat::ui::createForm(U_HistoricoAlteracaoNFEntrada::F_HistoricoAlteracaoNFEntrada); });
    ScreenRegistry::add(QStringLiteral("F_ExportarDocumentos"),
                        [] { return plat::ui::createForm(U_ExportarDocumentos::F_ExportarDocumentos); });
}

} // namespace invoices
