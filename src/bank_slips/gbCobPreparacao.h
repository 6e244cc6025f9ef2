#pragma once
// What every slip layout prints the same way: the layout a title is printed with, and the texts
// prepared once per slip and shared by all its sections (agency and beneficiary code, our
// number, portfolio, document kind, bank use, CIP, instruction lines and the report caption).
#include <QString>
#include <QStringList>
#include "bank_slips/gbCobranca.h"

namespace gbCobPreparacao {

// The four slip layouts, each filled by its own operation.
enum class TLeiauteBoleto {
    Boleto,              // the generic layout (PreencherBoleto)
    Boleto104,           // bank 104 (PreencherBoleto104)
    Boleto021,           // bank 021 (PreencherBoleto021)
    BoletoSemRegistro    // bank 399, unregistered collection (PreencherBoletoSemRegistro)
};

// "399" with CobrancaRegistrada 0: unregistered; "104" and "021": their own; any other: generic.
// The bank code is compared exactly as stored.
TLeiauteBoleto EscolherLeiaute(const gbCobranca::TgbTitulo& ATitulo);

struct TTextosBoleto {
    QString AgenciaCodigoCedente;
    QString NossoNumero;
    QString Carteira;
    QString EspecieDocumento;
    QString UsoBanco;
    QString CIP;
    QStringList Instrucoes;   // the same lines fill the instruction box of every section
    QString TituloRelatorio;  // the caption of the print job and of the preview
};

// The texts of a slip printed with the layout. Raises gbCobranca::EBoleto before anything is
// filled when our number is empty or zero ("Nosso Número em branco ou Inválido (...)!"), when
// it is not a number, when the bank has no rule for a check digit that is printed, and when the
// bank's name is not available. Does not change the title.
TTextosBoleto PrepararBoleto(const gbCobranca::TgbTitulo& ATitulo, TLeiauteBoleto ALeiaute);

} // namespace gbCobPreparacao
