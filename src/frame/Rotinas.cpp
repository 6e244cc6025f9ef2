#include "frame/Rotinas.h"
#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <string>
#include <dlfcn.h>
#include <link.h>
#include <QByteArray>
#include <QCryptographicHash>
#include <QStringList>
#include <QDate>
#include <QFileInfo>
#include "platform/core/Variant.h"

namespace Rotinas {

namespace {

constexpr QChar kBranco = u' ';

bool ehDigito(QChar c) { return c >= u'0' && c <= u'9'; }

// Value of a character that must be a digit, failing as a text-to-integer conversion would.
int digito(QChar c)
{
    if (!ehDigito(c))
        throw plat::ConversionError::notAnInteger(QString(c));
    return c.unicode() - u'0';
}

// Sum of weights 2,1,2,1,... from the rightmost digit, products above 9 reduced to their digit sum,
// turned into the modulus-10 check digit.
int digitoModulo10(const QString& texto, qsizetype inicio, qsizetype fim)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = fim; i >= inicio; --i) {
        int produto = digito(texto[i]) * peso;
        soma += produto > 9 ? produto / 10 + produto % 10 : produto;
        peso = peso == 2 ? 1 : 2;
    }
    int r = soma % 10;
    return r == 0 ? 0 : 10 - r;
}

} // namespace

// ---- Padding and trimming ----

QString Replica(QChar caractere, int quantidade)
{
    return quantidade > 0 ? QString(quantidade, caractere) : QString();
}

QString TiraEspacosEsquerda(const QString& texto)
{
    qsizetype i = 0;
    while (i < texto.size() && texto[i] == kBranco) ++i;
    return texto.mid(i);
}

QString TiraEspacosDireita(const QString& texto)
{
    qsizetype n = texto.size();
    while (n > 0 && texto[n - 1] == kBranco) --n;
    return texto.left(n);
}

QString TiraEspacos(const QString& texto) { return TiraEspacosEsquerda(TiraEspacosDireita(texto)); }

namespace {
// Blanks and control characters count as blanks here, as the old Trim did.
QString aparaControles(const QString& s)
{
    qsizetype b = 0, e = s.size();
    while (b < e && s[b].unicode() <= 32) ++b;
    while (e > b && s[e - 1].unicode() <= 32) --e;
    return s.mid(b, e - b);
}
} // namespace

QString JuntaLinhas(const QString& texto)
{
    QString t = texto;
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(u'\r', u'\n');
    QStringList linhas = t.split(u'\n');
    if (t.endsWith(u'\n')) linhas.removeLast();   // a final line break ends the last line
    QString r;
    for (const QString& l : linhas) r += aparaControles(l) + u' ';
    return aparaControles(r);
}

QString AlinhaDireita(const QString& texto, int largura)
{
    return Replica(kBranco, int(largura - texto.size())) + TiraEspacos(texto);
}

QString ZerosEsquerda(const QString& texto, int largura)
{
    return Replica(u'0', int(largura - texto.size())) + TiraEspacos(texto);
}

QString ApagaTrecho(const QString& texto, int indice, int quantidade)
{
    if (indice < 1 || indice > texto.size() || quantidade <= 0) return texto;
    QString r = texto;
    qsizetype inicio = indice - 1;
    r.remove(inicio, std::min<qsizetype>(quantidade, r.size() - inicio));
    return r;
}

QString TrocaCaractere(const QString& texto, QChar antigo, QChar novo)
{
    QString r = texto;
    r.replace(antigo, novo);
    return r;
}

QString FormataNumero15(const QString& texto)
{
    std::string digitos;
    for (QChar c : texto)
        if (ehDigito(c)) digitos.push_back(char(c.unicode()));
    if (digitos.empty()) return QStringLiteral("000000000000000");

    // Read as a double on purpose: long numbers keep the digits of the nearest double.
    double valor = 0;
    auto [fim, erro] = std::from_chars(digitos.data(), digitos.data() + digitos.size(), valor);
    if (erro != std::errc() || !std::isfinite(valor))
        throw plat::ConversionError::notANumber(QString::fromStdString(digitos));
    char buf[400];
    std::snprintf(buf, sizeof buf, "%.0f", valor);
    QString r = QString::fromLatin1(buf);
    return r.size() < 15 ? Replica(u'0', int(15 - r.size())) + r : r;
}

// ---- Numbers and dates ----

double TextoParaValor(const QString& texto, double padrao)
{
    QString s = texto;
    s.remove(u'.');   // thousands separators

    // Grammar of the library's number format: blanks, sign, digits with one decimal
    // comma, optional exponent, blanks. Built as an ASCII text for from_chars.
    qsizetype i = 0, n = s.size();
    while (i < n && s[i] == kBranco) ++i;
    while (n > i && s[n - 1] == kBranco) --n;
    std::string numero;
    if (i < n && (s[i] == u'+' || s[i] == u'-')) {
        if (s[i] == u'-') numero.push_back('-');
        ++i;
    }
    int digitosMantissa = 0;
    bool virgula = false;
    for (; i < n; ++i) {
        QChar c = s[i];
        if (ehDigito(c)) {
            numero.push_back(char(c.unicode()));
            ++digitosMantissa;
        } else if (c == u',' && !virgula) {
            numero.push_back('.');
            virgula = true;
        } else {
            break;
        }
    }
    if (digitosMantissa == 0) return padrao;
    if (i < n && (s[i] == u'e' || s[i] == u'E')) {
        numero.push_back('e');
        ++i;
        if (i < n && (s[i] == u'+' || s[i] == u'-')) numero.push_back(char(s[i++].unicode()));
        int digitosExpoente = 0;
        for (; i < n && ehDigito(s[i]); ++i, ++digitosExpoente) numero.push_back(char(s[i].unicode()));
        if (digitosExpoente == 0) return padrao;
    }
    if (i != n) return padrao;

    double valor = 0;
    auto [fim, erro] = std::from_chars(numero.data(), numero.data() + numero.size(), valor);
    if (erro != std::errc() || fim != numero.data() + numero.size() || !std::isfinite(valor))
        return padrao;
    return valor;
}

void DecodificaDataHora(plat::DateTime dataHora, PartesDataHora& partes)
{
    // Whole days since 1899-12-30; the time is the absolute fraction, rounded to the millisecond.
    constexpr double kMsPorDia = 86400000.0;
    double d = dataHora.days();
    // Years 1 to 9999 only: beyond them the day count does not fit the parts (nor an integer).
    if (!(d > -693594.0 && d < 2958466.0))
        throw plat::ConversionError("Data ou hora inválida");
    qint64 dia = qint64(std::trunc(d));
    qint64 ms = std::llround(std::fabs(d - double(dia)) * kMsPorDia);
    if (ms >= qint64(kMsPorDia)) {
        ms -= qint64(kMsPorDia);
        dia += d < 0 ? -1 : 1;
    }
    QDate data = QDate(1899, 12, 30).addDays(dia);
    partes.ano = std::uint16_t(data.year());
    partes.mes = std::uint16_t(data.month());
    partes.dia = std::uint16_t(data.day());
    partes.hora = std::uint16_t(ms / 3600000);
    partes.minuto = std::uint16_t(ms / 60000 % 60);
    partes.segundo = std::uint16_t(ms / 1000 % 60);
    partes.milissegundo = std::uint16_t(ms % 1000);
}

// ---- Check digits ----

QString DigitoModulo11(const QString& digitos, int pesoMaximo, bool somenteResto)
{
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        soma += digito(digitos[i]) * peso;
        if (++peso > pesoMaximo) peso = 2;
    }
    int r = soma % 11;
    if (somenteResto) return QString::number(r);
    return QString::number(r > 1 ? 11 - r : 0);
}

QString DigitoModulo11Sete(const QString& numero)
{
    static constexpr int kPesos[7] = {2, 7, 6, 5, 4, 3, 2};
    QString n = ZerosEsquerda(numero, 7);
    if (n.size() != 7)
        throw plat::ConversionError::notAnInteger(numero);
    int soma = 0;
    for (int i = 0; i < 7; ++i) soma += digito(n[i]) * kPesos[i];
    int r = soma % 11;
    return QString::number(r <= 1 ? 0 : 11 - r);
}

int DigitoModulo10ou11(const QString& digitos, int modulo)
{
    if (modulo != 10 && modulo != 11)
        throw plat::ConversionError("Invalid check-digit modulus " + std::to_string(modulo));
    int soma = 0;
    int peso = 2;
    for (qsizetype i = digitos.size() - 1; i >= 0; --i) {
        if (!ehDigito(digitos[i])) continue;
        int produto = (digitos[i].unicode() - u'0') * peso;
        if (modulo == 10) {
            soma += produto / 10 + produto % 10;
            peso = peso == 2 ? 1 : 2;
        } else {
            soma += produto;
            peso = peso == 9 ? 2 : peso + 1;
        }
    }
    if (soma < 1) return 0;
    int r = soma % modulo;
    if (modulo == 10) return r == 0 ? 0 : 10 - r;
    return r <= 1 ? 0 : 11 - r;
}

bool ValidaCodigoBarras(const QString& codigo)
{
    if (codigo.size() != 44) return false;
    // Weights 2..9 from position 44 leftwards over the other 43 digits: position 5 (the check
    // digit) takes no weight, the sequence runs on from position 6 to position 4.
    int soma = 0;
    int peso = 2;
    for (qsizetype i = 43; i >= 0; --i) {
        if (i == 4) continue;
        soma += digito(codigo[i]) * peso;
        peso = peso == 9 ? 2 : peso + 1;
    }
    int r = soma % 11;
    int esperado = (r == 0 || r == 1 || r == 10) ? 1 : 11 - r;
    return digito(codigo[4]) == esperado;
}

QString CodigoBarrasDaLinha(const QString& linha)
{
    // 1-based positions of the line, in the order the bar code holds them.
    return linha.mid(0, 3) + linha.mid(3, 1) + linha.mid(32, 1) + linha.mid(33, 14) + linha.mid(4, 5)
         + linha.mid(10, 10) + linha.mid(21, 10);
}

bool ValidaLinhaDigitavel(const QString& linha)
{
    if (linha.size() != 47) return false;
    // Every position is read: the fields, the general check digit, the factor and the value.
    for (QChar c : linha) (void)digito(c);
    // Fields 1..3: digits [0..8] check at 9, [10..19] check at 20, [21..30] check at 31.
    struct Campo { qsizetype inicio, fim, dv; };
    static constexpr Campo kCampos[3] = {{0, 8, 9}, {10, 19, 20}, {21, 30, 31}};
    bool ok = true;
    for (const Campo& c : kCampos)
        ok = (digitoModulo10(linha, c.inicio, c.fim) == digito(linha[c.dv])) && ok;
    // Position 33 is the general check digit of the bar code the line stands for: a changed
    // factor or value (positions 34-47) or a changed general digit fails there.
    return ValidaCodigoBarras(CodigoBarrasDaLinha(linha)) && ok;
}

// ---- Digest and encodings ----

void SHA1Texto(const QString& texto, Digest& digest)
{
    const qsizetype n = texto.size();
    QByteArray bytes(n, '\0');
    for (qsizetype i = 0; i < n; ++i) {
        char16_t unidade = texto[i / 2].unicode();
        bytes[i] = char(i % 2 == 0 ? unidade & 0xFF : unidade >> 8);
    }
    QByteArray h = QCryptographicHash::hash(bytes, QCryptographicHash::Sha1);
    for (int i = 0; i < 20; ++i) digest[i] = std::uint8_t(h[i]);
}

QString DigestParaHex(const Digest& digest)
{
    static constexpr char kHex[] = "0123456789abcdef";
    QString r;
    r.reserve(40);
    for (std::uint8_t b : digest) {
        r += QChar(kHex[b >> 4]);
        r += QChar(kHex[b & 0x0F]);
    }
    return r;
}

QString CodificaRadix64(const QString& texto)
{
    // Same bit layout as standard base64 without padding; only the alphabet differs.
    static constexpr char kPadrao[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    static constexpr char kRadix[] =
        "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz+/";
    QByteArray bytes;
    bytes.reserve(texto.size());
    for (QChar c : texto) {
        if (c.unicode() > 0xFF)
            throw plat::ConversionError(
                ("Character '" + QString(c) + "' cannot be radix-64 encoded").toStdString());
        bytes.append(char(c.unicode()));
    }
    QByteArray b64 = bytes.toBase64(QByteArray::Base64Encoding | QByteArray::OmitTrailingEquals);
    QString r;
    r.reserve(b64.size());
    for (char ch : b64) {
        const char* p = std::char_traits<char>::find(kPadrao, 64, ch);
        r += QChar(kRadix[p - kPadrao]);
    }
    return r;
}

QString CodificaURL(const QString& texto)
{
    static constexpr char kHex[] = "0123456789ABCDEF";
    const QByteArray utf8 = texto.toUtf8();
    QString r;
    r.reserve(utf8.size());
    for (char ch : utf8) {
        const unsigned char b = static_cast<unsigned char>(ch);
        const bool mantido = (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') ||
                             (b >= '0' && b <= '9') || std::char_traits<char>::find("!$'()*-.@_", 10, ch);
        if (mantido) {
            r += QChar(b);
        } else if (b == ' ') {
            r += u'+';
        } else {
            r += u'%';
            r += QChar(kHex[b >> 4]);
            r += QChar(kHex[b & 0x0F]);
        }
    }
    return r;
}

QString CaminhoModulo()
{
    // The module that holds this very function: the shared library when linked into one,
    // the program otherwise.
    Dl_info info{};
    link_map* mapa = nullptr;
    if (dladdr1(reinterpret_cast<void*>(&CaminhoModulo), &info, reinterpret_cast<void**>(&mapa),
                RTLD_DL_LINKMAP) != 0 &&
        mapa && mapa->l_name && mapa->l_name[0] != '\0')
        return QFileInfo(QString::fromLocal8Bit(mapa->l_name)).absoluteFilePath();
    // The main program has no name in its link map.
    return QFileInfo(QStringLiteral("/proc/self/exe")).canonicalFilePath();
}

} // namespace Rotinas
