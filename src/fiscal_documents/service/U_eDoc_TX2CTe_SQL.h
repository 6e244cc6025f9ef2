#pragma once
// The SQL of the CT-e TX2 builder: the main block over the CT-e view with one branch per layout
// (the first layout, "3.00", "4.00"), and the group blocks that follow it. Column aliases are the
// layout's field ids; the last column of each is the row key.
#include <QStringList>

namespace U_eDoc_TX2CTe_SQL {

// Parameters id_cte and hashCSRT.
QStringList sqlTagsCTe();
// Each with parameter id_cte.
QStringList sqlTagsCTeInfNFe();
QStringList sqlTagsCTeInfOutros();
QStringList sqlTagsCTeCompPrest();
QStringList sqlTagsCTeCarga();
QStringList sqlTagsCTeSeguro();
QStringList sqlCTeDocAnteriorEmissor();
QStringList sqlCTeDocAnterior();
QStringList sqlTagsCTeDocMultimodal();
QStringList sqlTagsCTeComplemento();
// Parameter id_cte_complemento.
QStringList sqlTagsCTeComplementoCompPrest();
QStringList sqlTagsCTeValePedagio();
QStringList sqlTagsCTeVeiculos();
QStringList sqlTagsCTeMotoristas();
QStringList sqlEnvEmail();

} // namespace U_eDoc_TX2CTe_SQL
