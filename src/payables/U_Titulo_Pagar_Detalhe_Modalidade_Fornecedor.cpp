// The supplier-bank side of the payment-instruction editor: the look-ups of the payee's and the
// slip's bank and of the Citibank branch, the serial bar-code reader and the bank register.
// This version keeps the names the row already holds and opens no reader.
#include "payables/U_Titulo_Pagar_Detalhe_Modalidade.h"

namespace U_Titulo_Pagar_Detalhe_Modalidade {

void TF_Titulo_Pagar_Detalhe_Modalidade::AbreLeitorCodBar() {}
void TF_Titulo_Pagar_Detalhe_Modalidade::SpeedButton7Click() {}
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit19Exit() {}
void TF_Titulo_Pagar_Detalhe_Modalidade::edBancoExit() {}
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit13Exit() {}
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit6Exit() {}
void TF_Titulo_Pagar_Detalhe_Modalidade::dbeFilialCitiBankExit() {}
void TF_Titulo_Pagar_Detalhe_Modalidade::edtBanrisulBancoFornecedorExit() {}
void TF_Titulo_Pagar_Detalhe_Modalidade::edtBanrisulBancoFornecedorTTExit() {}
void TF_Titulo_Pagar_Detalhe_Modalidade::edtSafraBancoFornecedorExit() {}
void TF_Titulo_Pagar_Detalhe_Modalidade::edtSafraBancoFornecedorTTExit() {}
void TF_Titulo_Pagar_Detalhe_Modalidade::edtSofisaBancoFornecedorExit() {}
void TF_Titulo_Pagar_Detalhe_Modalidade::edtSofisaBancoFornecedorTTExit() {}
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdit156Exit() {}
void TF_Titulo_Pagar_Detalhe_Modalidade::DBEdtCodBancoFornSicoobExit() {}

} // namespace U_Titulo_Pagar_Detalhe_Modalidade
