#pragma once
// Amounts in words, in Portuguese: "mil, duzentos e trinta e quatro reais e cinquenta centavos".
// Up to 999 trillion; the value is rounded to cents first.
#include <QString>

namespace plat::extenso {

struct NomesMoeda {
    QString singular = QStringLiteral("real");
    QString plural = QStringLiteral("reais");
    QString centavo = QStringLiteral("centavo");
    QString centavos = QStringLiteral("centavos");
};

// The amount of `centavos` hundredths in words; "zero <plural>" for 0, "menos ..." below 0.
QString Extenso(qint64 centavos, const NomesMoeda& nomes = {});
QString Extenso(double valor, const NomesMoeda& nomes = {});

// The amount in words between parentheses, as the receipts print it.
QString ExtensoEntreParenteses(double valor);

} // namespace plat::extenso
