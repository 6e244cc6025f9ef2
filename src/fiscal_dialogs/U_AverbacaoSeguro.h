#pragma once
// Cargo-insurance registration of a CT-e through the insurer's registration service.
#include <cstdint>
#include <QString>
#include "fiscal_dialogs/api/AverbacaoCTe.h"

namespace U_AverbacaoSeguro {

using fiscal_dialogs::api::TTipoRetorno;
using fiscal_dialogs::api::TXMLAverbacao;

// What is sent: the CT-e's XML and its insurer's account at the service.
struct TEnvioAverbacao {
    bool utilizaWebService = false;
    QString usuario;
    QString senha;
    QString codAtm;
    QString xmlCte;
    QString xmlCteCancel;
    int retorno = -1;  // 1 the insurer uses the service, 0 it does not, -1 no insurance row qualifies
};

// The CT-e's XML and its insurer's account, for a normal CT-e insured under responsibility 4
// whose registration is not cancelled (a null registration state reads as "P").
TEnvioAverbacao carregarEnvioAverbacao(double idCte);
// The reply parsed; a reply without the element of its kind raises.
TXMLAverbacao lerRetornoAverbacao(const QString& resposta);
void averbarCTe(std::uint8_t operacao, TXMLAverbacao& retorno, double idCte);

} // namespace U_AverbacaoSeguro
