#pragma once
// The SQL of the SAT client: the coupon with its SAT settings, one point of sale's settings, and
// the three tag queries of the CF-e TX2 text (each ends with the column FIM).
#include <QStringList>

namespace U_SAT::consultas {

QStringList cupom();           // :ID_CUPOM
QStringList parametroPdv();    // :SEQUENCIAL_PDV
QStringList tagsSat();         // :P_ID_CUPOM
QStringList tagsSatItem();     // :P_ID_CUPOM
QStringList tagsRecebCupom();  // :P_ID_CUPOM

} // namespace U_SAT::consultas
