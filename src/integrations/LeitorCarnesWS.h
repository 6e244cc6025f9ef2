#pragma once
// The traceability service's SOAP interface LeitorCarnesWS: one document/literal operation, xml,
// with the text arguments xml, codigoEmpresa and senha and a text result, no SOAP action,
// encoding "UTF-8". The library registers it at load; no code calls it (the export goes through
// the traceability library). The service's namespace is the setting KALVO_SAFETRACE_NAMESPACE
// (default "urn:LeitorCarnesWS").

namespace LeitorCarnesWS {

inline constexpr const char* kInterface = "LeitorCarnesWS";

// Registers the interface (once).
void registrar();

} // namespace LeitorCarnesWS
