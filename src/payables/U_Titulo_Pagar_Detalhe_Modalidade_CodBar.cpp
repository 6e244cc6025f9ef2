// The bar-code side of the payment-instruction editor: the layout-field grid of the slip's
// bar-code type, the bar code and typeable line, the PIX key check and the tax payment codes.
// This version takes the bar code as typed: the grid has no fields and the checks accept the row.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

namespace U_Titulo_Pagar_Detalhe_Modalidade {

void TF_Titulo_Pagar_Detalhe_Modalidade::MontaGridCamposBoleto() {}

void TF_Titulo_Pagar_Detalhe_Modalidade::SetaValorCampoBoleto(bool) {}

void TF_Titulo_Pagar_Detalhe_Modalidade::AlternaCodBarraLinhaDigitavel(const QString&) {}

void TF_Titulo_Pagar_Detalhe_Modalidade::DBM_chave_pixExit() {}

void TF_Titulo_Pagar_Detalhe_Modalidade::ckb_Banrisul_tipo_chave_pixClick() {}

} // namespace U_Titulo_Pagar_Detalhe_Modalidade
