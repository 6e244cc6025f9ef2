#pragma once
// Free-standing text and number routines: fixed-width layouts, tolerant number parsing,
// bank-slip and Brazilian check digits, SHA-1 in hexadecimal, radix-64 and URL encoding.
// No state, no database, no screen; the only errors raised are plat::ConversionError.
#include <array>
#include <cstdint>
#include <QChar>
#include <QString>
#include "platform/core/DateTime.h"

namespace Rotinas {

// ---- Padding and trimming (only the blank, code 32, counts as blank) ----

// count copies of the character; empty when count <= 0.
QString Replica(QChar caractere, int quantidade);
QString TiraEspacosEsquerda(const QString& texto);
QString TiraEspacosDireita(const QString& texto);
QString TiraEspacos(const QString& texto);
// Blanks (or zeros) for width minus the untrimmed length, then the trimmed text:
// a text with outer blanks comes out shorter than the width; a longer text is not cut.
QString AlinhaDireita(const QString& texto, int largura);
QString ZerosEsquerda(const QString& texto, int largura);
// Deletes count characters from the 1-based index on; an index outside the text or a
// count <= 0 deletes nothing, a count past the end deletes up to the end.
QString ApagaTrecho(const QString& texto, int indice, int quantidade);
QString TrocaCaractere(const QString& texto, QChar antigo, QChar novo);
// Each line trimmed (blanks and control characters) and followed by one blank, all joined, the
// whole trimmed; an empty text gives the empty text.
QString JuntaLinhas(const QString& texto);
// The digits of the text as a number written with at least 15 digits, zero-padded.
// Beyond the precision of a double the low digits are those of the nearest double;
// digits beyond the range of a double raise plat::ConversionError.
QString FormataNumero15(const QString& texto);

// ---- Numbers and dates ----

// "1.234,56" -> 1234.56: every "." dropped, then read with "," as decimal separator
// (blanks around, sign, digits, one ",", exponent). Anything else gives the default.
double TextoParaValor(const QString& texto, double padrao);

struct PartesDataHora {
    std::uint16_t ano = 0;
    std::uint16_t mes = 0;
    std::uint16_t dia = 0;
    std::uint16_t hora = 0;
    std::uint16_t minuto = 0;
    std::uint16_t segundo = 0;
    std::uint16_t milissegundo = 0;
};
// Days outside the years 1 to 9999 (or not a number) raise plat::ConversionError.
void DecodificaDataHora(plat::DateTime dataHora, PartesDataHora& partes);

// ---- Check digits (non-digits raise plat::ConversionError unless said otherwise) ----

// Weights 2..maxWeight from the right, repeating; remainder only gives sum mod 11 as text
// (may be "10"); otherwise 11 - r, or "0" when r is 0 or 1.
QString DigitoModulo11(const QString& digitos, int pesoMaximo, bool somenteResto);
// Number of at most 7 digits, zero-padded to 7, weights 2 7 6 5 4 3 2 from the left.
QString DigitoModulo11Sete(const QString& numero);
// Non-digits are skipped. Modulus 10: weights 2,1,... adding the digits of each product;
// modulus 11: weights 2..9 repeating. Any other modulus raises plat::ConversionError.
int DigitoModulo10ou11(const QString& digitos, int modulo);
// General check digit (position 5) of a 44-digit bank-slip bar code; false for another length.
bool ValidaCodigoBarras(const QString& codigo);
// The 44-digit bank-slip bar code a 47-digit typeable line stands for: line positions 1-3, 4,
// 33, 34-47, 5-9, 11-20, 22-31 (no check; any text is rearranged so).
QString CodigoBarrasDaLinha(const QString& linha);
// A 47-digit typeable line: its three field check digits and the general check digit of its bar
// code (so the factor and value are checked too); false for another length. Every position
// must be a digit.
bool ValidaLinhaDigitavel(const QString& linha);

// ---- Digest and encodings ----

using Digest = std::array<std::uint8_t, 20>;

// SHA-1 of the first n bytes of the text's UTF-16 little-endian form, n being the number of
// characters ("abc" hashes 61 00 62). Kept so, because the digests must match the ones the
// e-document counterparts already compute.
void SHA1Texto(const QString& texto, Digest& digest);
// 40 lower-case hexadecimal digits.
QString DigestParaHex(const Digest& digest);
// Radix-64 with the alphabet 0-9 A-Z a-z + /, no padding ("abc" -> "OM9Z").
// Characters above code 255 raise plat::ConversionError.
QString CodificaRadix64(const QString& texto);
// Query-string / form encoding: A-Z a-z 0-9 ! $ ' ( ) * - . @ _ kept, blank -> "+",
// everything else as %XX of its UTF-8 bytes (upper-case hexadecimal).
QString CodificaURL(const QString& texto);

// Full path of the binary (shared library or program) this code was linked into.
QString CaminhoModulo();

} // namespace Rotinas
