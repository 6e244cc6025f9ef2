// The supplier-bank side of the payment-instruction editor: the look-ups of the payee's and the
// slip's bank and of the Citibank branch (with their handlers in
// U_Titulo_Pagar_Detalhe_Modalidade_Boletos.cpp) and the bank register; the serial bar-code
// reader is in U_Titulo_Pagar_Detalhe_Modalidade_Leitor.cpp.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

namespace U_Titulo_Pagar_Detalhe_Modalidade {


} // namespace U_Titulo_Pagar_Detalhe_Modalidade
