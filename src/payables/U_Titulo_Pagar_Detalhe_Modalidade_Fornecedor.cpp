// The supplier-bank side of the payment-instruction editor: the look-ups of the payee's and the
// slip's bank and of the Citibank branch (with their handlers in
// U_Titulo_Pagar_Detalhe_Modalidade_Boletos.cpp), the serial bar-code reader and the bank register.
// This version opens no reader.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

namespace U_Titulo_Pagar_Detalhe_Modalidade {

void TF_Titulo_Pagar_Detalhe_Modalidade::AbreLeitorCodBar() {}

} // namespace U_Titulo_Pagar_Detalhe_Modalidade
