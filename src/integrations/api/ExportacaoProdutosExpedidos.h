#pragma once
// The transfer of shipped products between two sales orders, as the cancellation dialogs reach
// it: the integrations register the transfer screen in the screen registry under kNome, and a
// caller creates it there by name for one call, uses it through this interface and releases it.
// A name with no screen raises the registry's "not available" error and transfers nothing.

namespace integrations::api {

class ITF_ExportacaoProdutosExpedidos {
public:
    static constexpr const char* kNome = "F_ExportacaoProdutosExpedidos";

    // When both orders are given: loads them, checks the origin for composite or similar
    // products and shows the transfer screen modally; vFinalizadaTransferencia tells afterwards
    // whether the transfer finished.
    virtual void SetarPedidoOrigemDestino(double AOrigem, double ADestino) = 0;
    virtual bool vFinalizadaTransferencia() const = 0;
    // Moves every transferred item back from the destination to the origin. True at once when an
    // order is zero; False (with the screen's message) when the transfer cannot be undone.
    virtual bool DesfazerTransferenciaPedidoOrigemDestino(double AOrigem, double ADestino) = 0;

protected:
    ~ITF_ExportacaoProdutosExpedidos() = default;
};

} // namespace integrations::api
