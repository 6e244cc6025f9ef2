#pragma once
// The server-address files of the components (ArquivoServidoresHom, ArquivoServidoresProd): the
// addresses of the tax authority's web services per document kind and authorizer, one file per
// environment. The format, UTF-8:
//
//   ; comment (also '#')
//   [NFe.SP]                     kind (NFe, NFCe, CTe, MDFe) and authorizer: the state, or the
//   Autorizacao=https://...      contingency service (SVCAN, SVCRS, SVCSP)
//   RetAutorizacao=https://...
//   ConsultaProtocolo=https://...
//   RecepcaoEvento=https://...
//   Inutilizacao=https://...
//   StatusServico=https://...
//   [MDFe]                       a kind alone: its addresses for every authorizer without a
//   StatusServico=https://...    section of its own (a national service)
//
// Sections and keys are matched without regard to case; a later key overrides an earlier one.
// Only http and https addresses are taken.

#include <QString>
#include "platform/edoc/Components.h"

namespace plat::edoc {

// The key of a service in the server files ("StatusServico").
QString serviceKey(WebService service);

// The address of the service for the kind and authorizer in the file; throws ConfigError when
// the file cannot be read, is malformed or has no address for it.
QString serviceAddress(const QString& serverFile, DocumentKind kind, const QString& authorizer, WebService service);

// The IBGE code of a state ("SP" → "35"); empty for an unknown state.
QString ufCode(const QString& uf);

} // namespace plat::edoc
