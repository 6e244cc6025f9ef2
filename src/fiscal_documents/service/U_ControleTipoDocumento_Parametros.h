#pragma once
// The company values of the last carregarParametrosEDoc as the component setup takes them.
#include "fiscal_documents/api/U_ControleTipoDocumento.h"
#include "fiscal_documents/service/U_ControleTipoDocumento_Componentes.h"

namespace U_ControleTipoDocumento {

TParametrosComponentes parametrosComponentesEDoc();

} // namespace U_ControleTipoDocumento
