#pragma once
// Amounts in words on the receipts: the platform's amount-in-words under the unit's own name.
#include "platform/core/Extenso.h"

namespace U_Extenso {

using plat::extenso::Extenso;
using plat::extenso::ExtensoEntreParenteses;
using plat::extenso::NomesMoeda;

} // namespace U_Extenso
