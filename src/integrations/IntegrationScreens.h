#pragma once
// The integrations' screen and services registered by their global names: the shipped-box
// transfer screen (the cancellation dialogs' F_ExportacaoProdutosExpedidos), the traceability
// export and its log writer.

namespace integrations {

void registerScreens();

} // namespace integrations
