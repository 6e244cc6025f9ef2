// The bar-code side of the payment-instruction editor: the layout-field grid of the slip's
// bar-code type, the bar code and typeable line, the PIX key check and the tax payment codes.
// The members live with their handlers in U_Titulo_Pagar_Detalhe_Modalidade_Boletos.cpp.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"
