#pragma once
// A title's properties set by name from text, for the command-line slip tool and scripted fills:
// "NossoNumero=12345", "CodigoAgencia=1234", "ValorDocumento=1234,50", "DataVencimento=10/03/2025".
#include <QString>
#include <QStringList>
#include "bank_slips/gbCobranca.h"

namespace gbCobPropriedades {

// Sets the property of that name. Names are those of the title and of its parts; the bank code
// is "Banco", the payer's and beneficiary's names "Sacado" and "Cedente". Dates are dd/mm/yyyy,
// amounts in the library's format, Booleans 0 or 1, the document kind by its name
// ("edDuplicataMercantil"). An unknown name or a value that cannot be read raises EBoleto.
void Define(gbCobranca::TgbTitulo& ATitulo, const QString& nome, const QString& valor);
// "Nome=valor".
void DefineTexto(gbCobranca::TgbTitulo& ATitulo, const QString& atribuicao);

// The names Define knows, sorted.
QStringList Nomes();

} // namespace gbCobPropriedades
