#pragma once
// The bank-slip, collection-code, bar-code layout, supplier-bank, PIX and tax-code handlers of
// the payment-instruction editor's bank tabs. The editor's creation calls LigaCodigosDeBarras
// once: it binds the handlers to the tabs' controls and adds to each slip page the bar-code type
// (edit, search, description) and the grid of the type's layout fields.
namespace U_Titulo_Pagar_Detalhe_Modalidade {

class TF_Titulo_Pagar_Detalhe_Modalidade;

void LigaCodigosDeBarras(TF_Titulo_Pagar_Detalhe_Modalidade& f);

// The layout cut of the shown slip tab's entry into the instruction row.
void SetarCodBarraBoleto(TF_Titulo_Pagar_Detalhe_Modalidade& f);

} // namespace U_Titulo_Pagar_Detalhe_Modalidade
