// Bank-slip and collection bar codes: checks, conversion and decoding.
#include "payment_instructions/U_Titulo_Pagar_Detalhe_CodBarra.h"

#include <cmath>
#include "frame/Rotinas.h"
#include "platform/core/Utf8.h"

namespace U_Titulo_Pagar_Detalhe_CodBarra {

using plat::DateTime;
using plat::ui::MsgType;

namespace {

using plat::u;

// Day 1000 of the factor count; the count starts again there every 9000 days.
DateTime dataFator1000() { return DateTime::encode(2000, 7, 3); }

// The digit at a 0-based index; a non-digit (or a missing position) counts as 0.
int digitoOuZero(const QString& texto, qsizetype i)
{
    if (i >= texto.size()) return 0;
    const QChar c = texto[i];
    // Only ASCII digits match, so a digit of another script counts as 0 as well.
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : 0;
}

bool soDigitos(const QString& texto)
{
    // An empty text has to be refused here, because the loop below would find nothing wrong with
    // it.
    if (texto.isEmpty()) return false;
    for (QChar c : texto)
        if (c < u'0' || c > u'9') return false;
    return true;
}

} // namespace

QString LinhaDigitavelParaCodBarra(const QString& linha) { return Rotinas::CodigoBarrasDaLinha(linha); }

QString ConfereEntradaBoleto(const QString& entrada, TipoEntrada tipo)
{
    // A character that is not a digit is refused as a wrong check digit: the slip carries no
    // such entry.
    if (tipo == TipoEntrada::LinhaDigitavel) {
        if (entrada.size() > 47) return u("Atenção! Quantidade de dígitos da Linha Digitável Incorreta!");
        // The count test above keeps the padding length from going negative, and the && order
        // means Rotinas is called with exactly 47 digits. A 36-digit entry gets 11 zeros.
        const bool ok = entrada.size() >= 32 && soDigitos(entrada)
                     && Rotinas::ValidaLinhaDigitavel(entrada + QString(47 - entrada.size(), u'0'));
        if (!ok) return u("Atenção! Linha Digitável Incorreta!\rDac´s da Linha Digitável não conferem!");
        return {};
    }
    if (entrada.size() > 44) return u("Atenção! Quantidade de dígitos do Código de Barra Incorreta!");
    // Same order as for a line: length and digits first, then the padded code. A 5-digit entry,
    // which just reaches its check digit, gets 39 zeros.
    const bool ok = entrada.size() >= 5 && soDigitos(entrada)
                 && Rotinas::ValidaCodigoBarras(entrada + QString(44 - entrada.size(), u'0'));
    if (!ok) return u("Atenção! Código de Barra Incorreto!\rDígito verificador do Código de Barras não confere!");
    return {};
}

int FatorVencimento(DateTime data)
{
    // Rounding down drops the time of day. 2025-02-21 is 8999 days on and gives 9999; 2025-02-22
    // is 9000 days on, the remainder is 0 and the factor is 1000 again.
    const int dias = int(std::floor(data.days() - dataFator1000().days()));
    if (dias < 0) return 0;
    return 1000 + dias % 9000;
}

DateTime DataFatorVencimento(int fator, DateTime referencia)
{
    if (fator < 1000 || fator > 9999) return DateTime(0);
    // Day number of the factor in its first cycle: factor 1500 is 500 days after 2000-07-03, that
    // is 2001-11-15. With factor 1000 and a reference of 2025-01-01, 8948 / 9000 rounds to 1
    // cycle, so the result is 2025-02-22.
    const double primeira = dataFator1000().days() + (fator - 1000);
    // The cycle whose date lies nearest the reference (the first cycle at the earliest).
    double ciclos = std::round((std::floor(referencia.days()) - primeira) / 9000.0);
    // A reference more than half a cycle before the first date rounds to -1 or less, which would
    // name a date before the factor count began.
    if (ciclos < 0) ciclos = 0;
    return DateTime(primeira + ciclos * 9000.0);
}

BoletoDecodificado DecodificaBoleto(const QString& entrada, DateTime referencia)
{
    BoletoDecodificado b;
    const QString codigo = entrada.size() == 47 ? LinhaDigitavelParaCodBarra(entrada) : entrada;
    // Tests the converted line as well as a code typed directly. The record returned here still
    // has its defaults: bank 0, factor 0, value 0.
    if (codigo.size() != 44 || !soDigitos(codigo)) return b;
    b.codigoBarra = codigo;
    b.banco = codigo.left(3).toInt();
    b.fator = codigo.mid(5, 4).toInt();
    b.vencimento = DataFatorVencimento(b.fator, referencia);
    // Ten digits can exceed a 32-bit int, hence toLongLong. "0000012345" becomes 123.45.
    b.valor = codigo.mid(9, 10).toLongLong() / 100.0;
    return b;
}

int ModuloArrecadacao(const QString& codigo)
{
    // A code without a third character gives a null QChar, which matches neither digit, so the
    // modulus is 11.
    const QChar c = codigo.size() > 2 ? codigo[2] : QChar();
    return c == u'6' || c == u'7' ? 10 : 11;
}

DateTime VencimentoArrecadacao(const QString& codigo, DateTime emissao)
{
    // The offsets are 0-based. mid() past the end gives an empty text, so a short code fails the
    // size test below instead of reading out of range.
    const QString livre = codigo.mid(codigo.mid(1, 1) == u"6" ? 23 : 19);
    const QString data = livre.left(8);
    if (data.size() != 8 || !soDigitos(data)) return DateTime(0);
    DateTime vencimento;
    if (!DateTime::tryParse(data, QStringLiteral("yyyymmdd"), vencimento)) return DateTime(0);
    // The issue date loses its time of day, so a title due on the day it was issued keeps its due
    // date.
    if (emissao.days() != 0 && std::floor(emissao.days()) > vencimento.days()) return DateTime(0);
    return vencimento;
}

Falha ValidaCodBarraArrecadacao(const QString& codigo, TCodBarFEBRABAN& rec, DateTime emissao)
{
    // A code that is too long leaves rec empty, but a wrong check digit returns after the fields
    // are filled, with blocks still 11 digits long. Callers must test the result before using rec.
    rec = TCodBarFEBRABAN{};
    if (codigo.size() > 44) return {u("Atenção! Quantidade de dígitos do Código de Barra Incorreta!"), MsgType::Error};
    rec.codigoBarra = codigo;
    rec.linhaDigitavelBloco1 = codigo.mid(0, 11);
    rec.linhaDigitavelBloco2 = codigo.mid(11, 11);
    rec.linhaDigitavelBloco3 = codigo.mid(22, 11);
    rec.linhaDigitavelBloco4 = codigo.mid(33, 11);
    const QString valor = codigo.mid(4, 11);
    rec.Valor = soDigitos(valor) ? valor.toLongLong() / 100.0 : 0;
    rec.DataVencimento = VencimentoArrecadacao(codigo, emissao);

    const int modulo = ModuloArrecadacao(codigo);
    // The check digit, at index 3, is left out of its own calculation: a full code contributes 43
    // digits.
    const int dv = Rotinas::DigitoModulo10ou11(codigo.left(3) + codigo.mid(4), modulo);
    if (dv != digitoOuZero(codigo, 3)) return {u("Atenção! Dígito Verificador não confere!"), MsgType::Error};

    for (QString* bloco : {&rec.linhaDigitavelBloco1, &rec.linhaDigitavelBloco2, &rec.linhaDigitavelBloco3,
                           &rec.linhaDigitavelBloco4})
        *bloco += QString::number(Rotinas::DigitoModulo10ou11(*bloco, modulo));
    return {};
}

bool CodBarraTemVencimento(const QString& codigo, DateTime emissao)
{
    return codigo.size() == 44 && VencimentoArrecadacao(codigo, emissao).days() != 0;
}

FalhaDoBloco ConfereBlocoArrecadacao(const QString& bloco, const QString& bloco1)
{
    FalhaDoBloco f;
    if (bloco.isEmpty()) return f;
    if (bloco.size() != 12) {
        f.mensagem = u("Atenção! O Bloco da Linha digitável deverá conter 12 dígitos. Por favor verifique.");
        f.tipo = MsgType::Warning;
        f.qual = FalhaBloco::Tamanho;
        return f;
    }
    // The modulus comes from the third digit of block 1, so the other blocks cannot be checked
    // before it is complete. When block 1 itself is being checked, the size test above has already
    // covered this.
    if (bloco1.size() < 12) {
        f.mensagem = u("Atenção! O Bloco 1 deve ser preenchido antes de preencher os demais blocos. Por favor verifique.");
        f.tipo = MsgType::Warning;
        f.qual = FalhaBloco::Bloco1;
        return f;
    }
    const int modulo = ModuloArrecadacao(bloco1);
    if (Rotinas::DigitoModulo10ou11(bloco.left(11), modulo) != digitoOuZero(bloco, 11)) {
        f.mensagem = u("Atenção! Dígito Verificardo não confere!");
        f.tipo = MsgType::Error;
        f.qual = FalhaBloco::Digito;
    }
    return f;
}

QString CodigoDosBlocos(const QString& b1, const QString& b2, const QString& b3, const QString& b4)
{
    if ((b1 + b2 + b3 + b4).size() != 48) return {};
    // Dropping the twelfth digit of each block removes its check digit: 4 x 11 gives the 44
    // digits.
    return b1.left(11) + b2.left(11) + b3.left(11) + b4.left(11);
}

} // namespace U_Titulo_Pagar_Detalhe_CodBarra
