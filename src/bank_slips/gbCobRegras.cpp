/*
 * Builds the fixed-width texts and check digits that are printed on a slip or go into its bar
 * code. A value is fitted to its width in two ways: pN, sN and lN cut silently, while Campos::p
 * raises EBoleto if the cut would lose anything but zeros. The shared bank rules use pN for the
 * printed text and Campos for check digits and free fields. Since the printed number ends in its
 * check digit, a number too long for its field raises there instead of being printed cut.
 */
#include "bank_slips/gbCobRegras.h"

#include <algorithm>
#include "frame/Rotinas.h"

namespace gbCobRegras {

using gbCobranca::EBoleto;
using gbCobranca::TgbTitulo;

namespace {

// An empty text passes, so Campos::p reads an empty field as zeros: p("", 4) gives "0000".
bool soDigitos(const QString& v)
{
    return std::all_of(v.begin(), v.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

QString alinhaDireita(const QString& valor, int n, QChar enchimento)
{
    // Normalising comes first because it can change the length. pN("7", 3) gives "007" and
    // pN("12345", 4) gives "2345".
    const QString v = Normaliza(valor);
    if (v.size() >= n) return v.right(n);
    return QString(n - v.size(), enchimento) + v;
}

} // namespace

// ---- Alignment ----

QString Normaliza(const QString& valor)
{
    QString plano;
    plano.reserve(valor.size());
    // Decomposition splits an accented letter into the plain letter and a combining mark, which is
    // dropped: "São" becomes "SAO". Trimming comes last so that blanks put in for other characters
    // at the ends go too: "1º" becomes "1".
    for (QChar c : valor.normalized(QString::NormalizationForm_D)) {
        if (c.category() == QChar::Mark_NonSpacing) continue;
        plano += c.unicode() < 128 ? c.toUpper() : QChar(u' ');
    }
    return Rotinas::TiraEspacos(plano);
}

QString pN(const QString& valor, int n) { return alinhaDireita(valor, n, u'0'); }
QString sN(const QString& valor, int n) { return alinhaDireita(valor, n, u' '); }

QString lN(const QString& valor, int n, QChar enchimento)
{
    const QString v = Normaliza(valor).left(n);
    return v + QString(n - v.size(), enchimento);
}

QString Apara(const QString& valor) { return Rotinas::TiraEspacos(valor); }

// ---- Check digits ----

QString M10(const QString& digitos) { return QString::number(Rotinas::DigitoModulo10ou11(digitos, 10)); }

QString M11(int peso, const QString& digitos) { return Rotinas::DigitoModulo11(digitos, peso, false); }

int M11Resto(int peso, const QString& digitos) { return Rotinas::DigitoModulo11(digitos, peso, true).toInt(); }

QString RegraP(const QString& digitos)
{
    // With r = 1, 11 - r would be 10, which is not a single digit, hence the letter. With r = 7
    // the result is "4".
    const int r = M11Resto(7, digitos);
    if (r == 1) return QStringLiteral("P");
    return QString::number(r == 0 ? 0 : 11 - r);
}

QString RegraS(const QString& digitos)
{
    const int r = M11Resto(9, digitos);
    if (r == 0) return QStringLiteral("1");
    return QString::number(r == 1 ? 0 : 11 - r);
}

QString ChaveAsbace(const QString& k)
{
    int d1 = M10(k).toInt();
    int r = M11Resto(7, k + QString::number(d1));
    // Each d1 gives another remainder, so one bump at most finds one that is not 1.
    for (int tentativas = 0; r == 1 && tentativas < 10; ++tentativas) {
        // The last digit has weight 2. A bump from 4 to 5 adds 2 to the sum, so the remainder goes
        // from 1 to 3 and d2 is 8. A bump from 9 to 0 takes 18 away, so the remainder becomes 5
        // and d2 is 6.
        d1 = (d1 + 1) % 10;
        r = M11Resto(7, k + QString::number(d1));
    }
    // r is now 0 or 2 to 10, so d2 is a single digit.
    const int d2 = r > 1 ? 11 - r : r;
    return QString::number(d1) + QString::number(d2);
}

QString AnoImpressao() { return gbCobranca::Agora().format(QStringLiteral("yy")); }

// ---- Fields ----

Campos::Campos(const TgbTitulo& titulo, QString banco) : t_(titulo), banco_(std::move(banco)) {}

namespace {

[[noreturn]] void falhaCampo(const QString& banco, const char* campo, const QString& valor, const QString& porque)
{
    throw EBoleto(QStringLiteral("Boleto do banco %1: o campo %2 (\"%3\") %4.")
                      .arg(banco, QString::fromUtf8(campo), valor, porque));
}

} // namespace

void ExigeDigitos(const QString& banco, const QString& valor, const char* campo)
{
    if (!soDigitos(valor)) falhaCampo(banco, campo, valor, QStringLiteral("deve conter apenas dígitos"));
}

void Campos::falha(const char* campo, const QString& valor, const QString& porque) const
{
    falhaCampo(banco_, campo, valor, porque);
}

QString Campos::digitos(const QString& valor, const char* campo) const
{
    ExigeDigitos(banco_, valor, campo);
    return valor;
}

QString Campos::p(const QString& valor, int n, const char* campo) const
{
    const QString v = Normaliza(valor);
    if (!soDigitos(v)) falha(campo, valor, QStringLiteral("deve conter apenas dígitos"));
    // These are the characters pN would drop. "0001234" in 4 positions loses "000" and gives
    // "1234"; "12345" would lose "1" and raises.
    const QString cortado = v.left(std::max<qsizetype>(0, v.size() - n));
    if (cortado.count(u'0') != cortado.size())
        falha(campo, valor, QStringLiteral("não cabe em %1 posições").arg(n));
    return pN(v, n);
}

QString Campos::corte(const QString& valor, int n, const char* campo) const
{
    // The check follows the cut, so it covers just the n characters kept: "A1234" in 4 positions
    // gives "1234", where p would raise.
    const QString v = pN(valor, n);
    if (!soDigitos(v)) falha(campo, valor, QStringLiteral("deve conter apenas dígitos"));
    return v;
}

QString Campos::campoLivre(const QString& campo) const
{
    if (campo.size() != 25 || !soDigitos(campo))
        throw EBoleto(QStringLiteral("Boleto do banco %1: o campo livre do código de barras (\"%2\") "
                                     "deve ter 25 dígitos.").arg(banco_, campo));
    return campo;
}

// ---- Shared rules ----

QString TgbRegraAgenciaConvenio::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo) const
{
    const Campos c(ATitulo, Codigo());
    // Agency 1, portfolio 12 and number 345 give "00010120000000345"; the weighted digits add up
    // to 17, so the check digit is 3.
    return M10(c.ag(4) + c.cart(3) + c.nn(10));
}

QString TgbRegraAgenciaConvenio::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo) const
{
    const Campos c(ATitulo, Codigo());
    // 4 + 3 + 7 + 10 digits and the check digit make the 25 that campoLivre demands, so one width
    // cannot change alone.
    return c.ag(4) + c.cart(3) + c.conv(7) + c.nn(10) + CalcularDigitoNossoNumero(ATitulo);
}

QString TgbRegraCarteiraConta::CalcularDigitoNossoNumero(const TgbTitulo& ATitulo) const
{
    const Campos c(ATitulo, Codigo());
    return RegraP(c.cart(2) + c.nn(11));
}

QString TgbRegraCarteiraConta::GetCampoLivreCodigoBarra(const TgbTitulo& ATitulo) const
{
    const Campos c(ATitulo, Codigo());
    // 4 + 2 + 11 + 7 + 1 digits make 25. The check digit is not among them; it can be "P", which
    // campoLivre would refuse.
    return c.ag(4) + c.cart(2) + c.nn(11) + c.conta(7) + QStringLiteral("0");
}

void TgbRegraAgenciaConvenio::FormataCarteira(const TgbTitulo& ATitulo, const QString& prefixo,
                                              const QString& separador, QString& ANossoNumero,
                                              QString& ACarteira, QString& AEspecieDocumento) const
{
    ANossoNumero = prefixo + u'/' + pN(ATitulo.Carteira, 3) + u'/' + pN(ATitulo.NossoNumero, 10) + separador
                 + CalcularDigitoNossoNumero(ATitulo);
    CarteiraDuplicata(ATitulo, 3, ACarteira, AEspecieDocumento);
}

void TgbRegraAgenciaCinco::FormatarBoleto(const TgbTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                          QString& ANossoNumero, QString& ACarteira,
                                          QString& AEspecieDocumento, QString& AUsoBanco) const
{
    const auto& cb = ATitulo.Cedente.ContaBancaria;
    AAgenciaCodigoCedente = pN(cb.CodigoAgencia, 5) + u'/' + pN(ATitulo.Cedente.CodigoCedente, 8)
                          + ATitulo.Cedente.DigitoCodigoCedente;
    // The agency takes four positions plus its own check digit here, but five positions in the
    // text above.
    FormataCarteira(ATitulo, pN(cb.CodigoAgencia, 4) + pN(cb.DigitoAgencia, 1), QStringLiteral("-"),
                    ANossoNumero, ACarteira, AEspecieDocumento);
    AUsoBanco = UsoAparado(ATitulo);
}

void TgbRegraCarteiraConta::FormatarBoleto(const TgbTitulo& ATitulo, QString& AAgenciaCodigoCedente,
                                           QString& ANossoNumero, QString& ACarteira,
                                           QString& AEspecieDocumento, QString& AUsoBanco) const
{
    AAgenciaCodigoCedente = AgenciaCedente(ATitulo, LarguraCedente(ATitulo));
    ANossoNumero = pN(ATitulo.Carteira, 2) + u'/' + pN(ATitulo.NossoNumero, 11) + u'-'
                 + CalcularDigitoNossoNumero(ATitulo);
    CarteiraDuplicata(ATitulo, 2, ACarteira, AEspecieDocumento);
    AUsoBanco = ATitulo.Cedente.ContaBancaria.UsoBanco;
}

int LarguraCedente(const TgbTitulo& ATitulo)
{
    // At this width pN has nothing to cut: a 5-digit code is padded to 7 and a 9-digit one is
    // printed whole. The length is taken after Normaliza, as pN measures it.
    return std::max<int>(7, int(Normaliza(ATitulo.Cedente.CodigoCedente).size()));
}

QString AgenciaCedente(const TgbTitulo& ATitulo, int largura)
{
    const auto& cb = ATitulo.Cedente.ContaBancaria;
    // Both check digits go in as stored, so an empty one leaves its hyphen with nothing after it.
    return pN(cb.CodigoAgencia, 4) + u'-' + cb.DigitoAgencia + u'/' + pN(ATitulo.Cedente.CodigoCedente, largura)
         + u'-' + ATitulo.Cedente.DigitoCodigoCedente;
}

void UsoBancoSete(const TgbTitulo& ATitulo, QString& AUsoBanco)
{
    const QString& uso = ATitulo.Cedente.ContaBancaria.UsoBanco;
    // A blank value leaves the caller's text standing, whereas TgbRegraCarteiraConta overwrites it
    // even with an empty one.
    if (!Apara(uso).isEmpty()) AUsoBanco = pN(uso, 7);
}

QString UsoAparado(const TgbTitulo& ATitulo) { return Apara(ATitulo.Cedente.ContaBancaria.UsoBanco); }

void CarteiraDuplicata(const TgbTitulo& ATitulo, int n, QString& ACarteira, QString& AEspecieDocumento)
{
    ACarteira = pN(ATitulo.Carteira, n);
    // The kind is fixed; the title's own EspecieDocumento is not consulted.
    AEspecieDocumento = QStringLiteral("DM");
}

} // namespace gbCobRegras
