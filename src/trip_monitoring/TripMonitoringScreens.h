#pragma once
// The trip-monitoring screen, registered by its global names: the service the e-document
// managers run after invoicing (TF_IntegracaoMonitoramentoViagens) and the demo host's screen
// (F_IntegracaoMonitoramentoViagens, on the newest manifest in status 0 of KALVO_HOST_COMPANY),
// the SOAP trip service's send, cancel and log line, and the SOAP clients' interfaces.

namespace trip_monitoring {

void registerScreens();

} // namespace trip_monitoring
