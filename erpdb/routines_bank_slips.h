#pragma once
// What the slip-number stand-in was asked, and a switch that makes it fail (tests).
#include <vector>

namespace erpdb::bank_slips {

// The titles GERANOSSONUMERO was called for, in order, since the last clear.
std::vector<double> chamadasGeraNossoNumero();
void limpaChamadasGeraNossoNumero();
// While on, GERANOSSONUMERO raises ORA-20101 after changing nothing.
void falhaGeraNossoNumero(bool falhar);

} // namespace erpdb::bank_slips
