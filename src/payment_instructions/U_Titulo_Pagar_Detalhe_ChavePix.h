#pragma once
// PIX keys of the payment-instruction editor: the key types, what may be typed into a key of a
// type, the check and upper-casing when the key is left, the maximum length per type and, on the
// Banrisul tab, whether the payee's bank account may be typed. The rules go by the position of
// the chosen option in the key-type group; -1 stands for none chosen.
#include <QChar>
#include <QString>

namespace U_Titulo_Pagar_Detalhe_ChavePix {

// The stored TIPO_CHAVE of each position: "01" Telefone, "02" E-mail, "03" CPF/CNPJ,
// "04" Chave Aleatória, "05" Dados Bancários (Banrisul only).
QString ValorTipoChave(int posicao);
// The position of a stored TIPO_CHAVE; -1 for an empty or unknown value.
int PosicaoTipoChave(const QString& valor);
QString LegendaTipoChave(int posicao);

// 14 for Telefone and CPF/CNPJ, 77 for E-mail, 40 for any other position.
int TamanhoMaximoChave(int posicao);

// A key press before the character is inserted. Returns false when the character is to be
// discarded (Telefone and CPF/CNPJ take digits and backspace only). With Telefone, a key of one
// digit becomes "+55" and that digit (texto changes; the caret goes to its end) before the
// pressed character goes in.
bool TeclaChavePix(int posicao, QChar tecla, QString& texto);

// The check when the key is left (outer blanks removed; an empty key passes): empty when it
// passes, else the error message. E-mail needs an "@", CPF/CNPJ 11 or 14 characters.
QString ConfereChavePix(int posicao, const QString& chave);
// The key as it is stored after a passed check.
QString NormalizaChavePix(const QString& chave);

// Banrisul: the payee's bank, agency and account inputs are editable exactly when the key-type
// group is disabled or no PIX key type (positions 0 to 3) is chosen.
bool ContaBanrisulEditavel(bool grupoHabilitado, int posicao);

} // namespace U_Titulo_Pagar_Detalhe_ChavePix
