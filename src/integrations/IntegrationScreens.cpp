/*
 * Calls the registrar of each integration module in turn; a further module needs its call here.
 */
#include "integrations/IntegrationScreens.h"

#include "integrations/U_ExportacaoProdutosExpedidos.h"
#include "integrations/U_IntegracaoSafeTrace.h"

namespace integrations {

void registerScreens()
{
    U_ExportacaoProdutosExpedidos::registrar();
    U_IntegracaoSafeTrace::registrar();
}

} // namespace integrations
