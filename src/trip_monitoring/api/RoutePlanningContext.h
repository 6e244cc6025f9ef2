#pragma once
// What the route-planning orders screen that drives the trip-monitoring screen's hidden order,
// cargo and route actions hands it at the moment a flow runs: the client type description of
// its current order, the code of its selected vehicle, the company's default freight modality
// and the route plan to cancel. The driving screen (or the demo host, from its settings) sets
// it before it clicks the button; a flow that needs a value that is not set stops before any
// request and names it in red.
#include <optional>
#include <QString>

namespace trip_monitoring::api {

struct RoutePlanningContext {
    std::optional<QString> descricaoTipoCliente;  // DESCRICAO_TIPO_CLIENTE of the current order
    std::optional<double> codigoVeiculo;          // CODIGO of the selected vehicle
    std::optional<QString> fretePadrao;           // FRETE_PADRAO of the company
    std::optional<double> idRetornoRoteirizador;  // the route plan to cancel
};

// The context the flows read; empty until a driving screen sets one.
RoutePlanningContext& routePlanningContext();
void setRoutePlanningContext(const RoutePlanningContext& context);

} // namespace trip_monitoring::api
