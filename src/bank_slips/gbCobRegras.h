#pragma once
// What the bank rules share: the alignment of their fields, the check-digit moduli and the
// field reader that refuses what would print a wrong bar code.
#include <QString>
#include "bank_slips/gbCobranca.h"

namespace gbCobRegras {

// ---- Alignment of display texts (what does not fit is cut, as the slips always did) ----

// Upper case, accented letters as the plain letter, any other non-ASCII character as a blank,
// surrounding blanks trimmed.
QString Normaliza(const QString& valor);
// Right-aligned in n positions, filled with "0" (pN) or blanks (sN); a longer value keeps
// its last n characters.
QString pN(const QString& valor, int n);
QString sN(const QString& valor, int n);
// Left-aligned in n positions (the first n characters), filled on the right with the filler.
QString lN(const QString& valor, int n, QChar enchimento = u'0');
// Without surrounding blanks.
QString Apara(const QString& valor);

// ---- Check digits over texts of digits ----

// Weights 2, 1, 2, 1 ... from the right, the digits of each product added; 10 - sum mod 10, or 0.
QString M10(const QString& digitos);
// Weights 2 .. peso from the right, repeating; 11 - r, or 0 when r is 0 or 1.
QString M11(int peso, const QString& digitos);
// The remainder r itself.
int M11Resto(int peso, const QString& digitos);
// r = M11Resto(7, x): 1 gives "P", 0 gives "0", otherwise 11 - r.
QString RegraP(const QString& digitos);
// r = M11Resto(9, x): 0 gives "1", 1 gives "0", otherwise 11 - r.
QString RegraS(const QString& digitos);
// The two-digit key of a 23-digit text (bank 021): d1 by modulus 10, bumped while the
// modulus-11 remainder (weights 2 to 7) of the text and d1 is 1; d2 from that remainder.
QString ChaveAsbace(const QString& k);

// The printing year in two digits (the clock of gbCobranca).
QString AnoImpressao();

// ---- Fields that go into a bar code or a check digit ----

// Raises EBoleto naming the bank, the field and the value unless the value is all digits.
void ExigeDigitos(const QString& banco, const QString& valor, const char* campo);

// Reads the fields of a title for one bank. Every value is normalised as for pN and must then
// be digits, and only zeros may be cut off on the left: anything else would print a bar code
// the bank cannot read, so it raises EBoleto naming the bank, the field and the value.
class Campos {
public:
    Campos(const gbCobranca::TgbTitulo& titulo, QString banco);

    const gbCobranca::TgbTitulo& titulo() const { return t_; }
    const gbCobranca::TgbContaBancaria& cb() const { return t_.Cedente.ContaBancaria; }

    // The value in n digits.
    QString p(const QString& valor, int n, const char* campo) const;
    // The value as it stands, which must be digits (no alignment).
    QString digitos(const QString& valor, const char* campo) const;
    // The display cut of pN, which must be digits (a check digit printed beside a text).
    QString corte(const QString& valor, int n, const char* campo) const;

    // The usual fields in n digits.
    QString ag(int n) const { return p(cb().CodigoAgencia, n, "Agência"); }
    QString agD(int n) const { return p(cb().DigitoAgencia, n, "Dígito da Agência"); }
    QString posto(int n) const { return p(cb().PostoAgencia, n, "Posto da Agência"); }
    QString conta(int n) const { return p(cb().NumeroConta, n, "Conta"); }
    QString contaD(int n) const { return p(cb().DigitoConta, n, "Dígito da Conta"); }
    QString ced(int n) const { return p(t_.Cedente.CodigoCedente, n, "Código do Cedente"); }
    QString cedD(int n) const { return p(t_.Cedente.DigitoCodigoCedente, n, "Dígito do Código do Cedente"); }
    QString conv(int n) const { return p(t_.Cedente.CodigoConvenio, n, "Convênio"); }
    QString cart(int n) const { return p(t_.Carteira, n, "Carteira"); }
    QString nn(int n) const { return p(t_.NossoNumero, n, "Nosso Número"); }

    // A free field of 25 digits.
    QString campoLivre(const QString& campo) const;

private:
    [[noreturn]] void falha(const char* campo, const QString& valor, const QString& porque) const;
    const gbCobranca::TgbTitulo& t_;
    QString banco_;
};

// ---- Rules shared by several banks ----

// Check digit M10(ag p4 + cart p3 + nn p10) and free field ag p4 + cart p3 + conv p7 + nn p10 + DV.
class TgbRegraAgenciaConvenio : public gbCobranca::TgbRegraBanco {
public:
    using TgbRegraBanco::TgbRegraBanco;
    QString CalcularDigitoNossoNumero(const gbCobranca::TgbTitulo& ATitulo) const override;
    QString GetCampoLivreCodigoBarra(const gbCobranca::TgbTitulo& ATitulo) const override;

protected:
    // prefixo "/" cart p3 "/" nn p10 + separador + DV, portfolio cart p3 and kind "DM".
    void FormataCarteira(const gbCobranca::TgbTitulo& ATitulo, const QString& prefixo,
                         const QString& separador, QString& ANossoNumero, QString& ACarteira,
                         QString& AEspecieDocumento) const;
};

// The same with A = ag p5 "/" ced p8 + cedD, N = ag p4 + agD p1 "/" cart p3 "/" nn p10 "-" DV,
// U trimmed.
class TgbRegraAgenciaCinco : public TgbRegraAgenciaConvenio {
public:
    using TgbRegraAgenciaConvenio::TgbRegraAgenciaConvenio;
    void FormatarBoleto(const gbCobranca::TgbTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                        QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                        QString& AUsoBanco) const override;
};

// Check digit P-rule(cart p2 + nn p11), free field ag p4 + cart p2 + nn p11 + conta p7 + "0",
// and A = ag p4 "-" agD "/" ced pW "-" cedD, N = cart p2 "/" nn p11 "-" DV, C = cart p2,
// E = "DM", U = UsoBanco.
class TgbRegraCarteiraConta : public gbCobranca::TgbRegraBanco {
public:
    using TgbRegraBanco::TgbRegraBanco;
    QString CalcularDigitoNossoNumero(const gbCobranca::TgbTitulo& ATitulo) const override;
    QString GetCampoLivreCodigoBarra(const gbCobranca::TgbTitulo& ATitulo) const override;
    void FormatarBoleto(const gbCobranca::TgbTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                        QString& ANossoNumero, QString& ACarteira, QString& AEspecieDocumento,
                        QString& AUsoBanco) const override;
};

// W: 7, or the length of the beneficiary code when it is longer.
int LarguraCedente(const gbCobranca::TgbTitulo& ATitulo);
// ag p4 "-" agD "/" ced p(largura) "-" cedD.
QString AgenciaCedente(const gbCobranca::TgbTitulo& ATitulo, int largura);
// UsoBanco p7 when it is not blank, else the text unchanged.
void UsoBancoSete(const gbCobranca::TgbTitulo& ATitulo, QString& AUsoBanco);
// UsoBanco without surrounding blanks.
QString UsoAparado(const gbCobranca::TgbTitulo& ATitulo);
// The portfolio in n positions and the document kind "DM", as most banks print them.
void CarteiraDuplicata(const gbCobranca::TgbTitulo& ATitulo, int n, QString& ACarteira, QString& AEspecieDocumento);

} // namespace gbCobRegras
