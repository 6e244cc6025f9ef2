#include "platform/core/Extenso.h"
#include "platform/core/Utf8.h"

#include <cmath>
#include <QStringList>

namespace plat::extenso {

namespace {

const char* const kUnidades[] = {"", "um", "dois", "três", "quatro", "cinco", "seis", "sete", "oito", "nove",
                                 "dez", "onze", "doze", "treze", "quatorze", "quinze", "dezesseis",
                                 "dezessete", "dezoito", "dezenove"};
const char* const kDezenas[] = {"", "", "vinte", "trinta", "quarenta", "cinquenta", "sessenta", "setenta",
                                "oitenta", "noventa"};
const char* const kCentenas[] = {"", "cento", "duzentos", "trezentos", "quatrocentos", "quinhentos",
                                 "seiscentos", "setecentos", "oitocentos", "novecentos"};
// Scale names by group (thousands, millions, ...): singular and plural.
const char* const kEscalaSingular[] = {"", "mil", "milhão", "bilhão", "trilhão"};
const char* const kEscalaPlural[] = {"", "mil", "milhões", "bilhões", "trilhões"};

using plat::u;

// 1 to 999 in words.
QString ate999(int n)
{
    if (n == 100) return QStringLiteral("cem");
    QStringList partes;
    if (n >= 100) partes << u(kCentenas[n / 100]);
    const int resto = n % 100;
    if (resto >= 20) {
        partes << u(kDezenas[resto / 10]);
        if (resto % 10) partes << u(kUnidades[resto % 10]);
    } else if (resto > 0) {
        partes << u(kUnidades[resto]);
    }
    return partes.join(QStringLiteral(" e "));
}

// A whole number in words (0 gives "").
QString inteiro(qint64 n)
{
    std::vector<int> grupos;   // units first
    for (; n > 0; n /= 1000) grupos.push_back(int(n % 1000));
    QString out;
    int anterior = -1;   // the group written last
    for (int g = int(grupos.size()) - 1; g >= 0; --g) {
        const int v = grupos[size_t(g)];
        if (v == 0) continue;
        QString parte;
        if (g == 1 && v == 1) parte = QStringLiteral("mil");   // "mil", never "um mil"
        else if (g == 0) parte = ate999(v);
        else parte = ate999(v) + u' ' + u(v == 1 ? kEscalaSingular[g] : kEscalaPlural[g]);
        if (!out.isEmpty()) {
            // The last group joins with "e" when it is below a hundred or a round hundred; the
            // groups before it with a comma after a million or more, with a blank after "mil".
            bool ultimo = true;
            for (int k = g - 1; k >= 0; --k)
                if (grupos[size_t(k)]) ultimo = false;
            if (ultimo && (v < 100 || v % 100 == 0)) out += QStringLiteral(" e ");
            else out += anterior == 1 ? QStringLiteral(" ") : QStringLiteral(", ");
        }
        out += parte;
        anterior = g;
    }
    return out;
}

} // namespace

QString Extenso(qint64 centavos, const NomesMoeda& nomes)
{
    if (centavos == 0) return QStringLiteral("zero ") + nomes.plural;
    if (centavos < 0) return QStringLiteral("menos ") + Extenso(-centavos, nomes);
    const qint64 reais = centavos / 100;
    const int cent = int(centavos % 100);
    QString out;
    if (reais > 0) {
        out = inteiro(reais);
        // "um milhão de reais": a round million or more takes "de".
        if (reais >= 1000000 && reais % 1000000 == 0) out += QStringLiteral(" de");
        out += u' ' + (reais == 1 ? nomes.singular : nomes.plural);
    }
    if (cent > 0) {
        if (!out.isEmpty()) out += QStringLiteral(" e ");
        out += ate999(cent) + u' ' + (cent == 1 ? nomes.centavo : nomes.centavos);
    }
    return out;
}

QString Extenso(double valor, const NomesMoeda& nomes) { return Extenso(qint64(std::llround(valor * 100.0)), nomes); }

QString ExtensoEntreParenteses(double valor) { return u'(' + Extenso(valor) + u')'; }

} // namespace plat::extenso
