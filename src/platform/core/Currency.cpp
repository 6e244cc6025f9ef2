/*
 * Converts doubles and text to a count of ten-thousandths and back, and rounds, multiplies and
 * divides such counts. Results computed in floating point pass through scaledRound, which rejects
 * what the integer can't hold. Plain decimal text is read digit by digit in integers, and other
 * forms take the floating-point path. Reading and writing share the decimal separator of
 * formatSettings.
 */
#include "platform/core/Currency.h"
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include "platform/core/Formats.h"
#include "platform/core/Variant.h"

namespace plat {

namespace {
std::int64_t scaledRound(long double scaled)
{
    // The negated test also catches NaN, and the limit lies just under 2^63, so the cast below
    // stays in range.
    if (!(std::fabs((double)scaled) < 9.2e18)) throw ConversionError("Valor monetário fora do intervalo permitido");
    return std::int64_t(std::roundl(scaled));   // half away from zero
}
} // namespace

Currency Currency::fromDouble(double v)
{
    // Through 15 significant digits, so that 1.00005 (stored a hair below) still rounds up.
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", v);
    return fromRaw(scaledRound(std::strtold(buf, nullptr) * 10000.0L));
}

Currency Currency::parse(const QString& text)
{
    const QString t = text.trimmed();
    const QChar sep = formatSettings().decimalSeparator;
    qsizetype i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) neg = t[i++] == u'-';
    std::int64_t whole = 0;
    int digits = 0, decimals = 0;
    std::int64_t fracPart = 0;
    bool roundUp = false;
    auto fail = [&]() -> Currency {
        throw ConversionError::notANumber(text);
    };
    for (; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i, ++digits) {
        if (whole > 922337203685477LL) fail();
        whole = whole * 10 + (t[i].unicode() - '0');
    }
    if (i < t.size() && t[i] == sep) {
        for (++i; i < t.size() && t[i] >= u'0' && t[i] <= u'9'; ++i, ++digits) {
            if (decimals < 4) { fracPart = fracPart * 10 + (t[i].unicode() - '0'); ++decimals; }
            else if (decimals == 4) { roundUp = t[i] >= u'5'; ++decimals; }
        }
    }
    if (digits == 0 || i != t.size()) {
        // Exponent forms and other odd texts go through the float parser.
        double v;
        if (!tryStrToFloat(text, v)) fail();
        return fromDouble(v);
    }
    while (decimals < 4) { fracPart *= 10; ++decimals; }
    std::int64_t raw = whole * 10000 + fracPart + (roundUp ? 1 : 0);
    return fromRaw(neg ? -raw : raw);
}

QString Currency::toString() const
{
    std::int64_t a = v_ < 0 ? -v_ : v_;
    QString s = QString::number(a / 10000);
    std::int64_t f = a % 10000;
    if (f != 0) {
        // Padding keeps the leading zeros: raw 10500 leaves 500, padded to "0500" and cut to "05".
        QString fs = QString::number(f).rightJustified(4, u'0');
        while (fs.endsWith(u'0')) fs.chop(1);
        s += formatSettings().decimalSeparator;
        s += fs;
    }
    return v_ < 0 ? u'-' + s : s;
}

Currency Currency::roundedTo(int decimals) const
{
    if (decimals >= 4) return *this;
    std::int64_t step = 1;
    for (int i = decimals < 0 ? 0 : decimals; i < 4; ++i) step *= 10;
    const std::int64_t half = step / 2;
    // Integer division truncates toward zero, so half a step is added away from zero first: raw
    // 12350 to two decimals gives 12400, and -12350 gives -12400.
    return fromRaw((v_ >= 0 ? (v_ + half) / step : (v_ - half) / step) * step);
}

Currency Currency::operator*(double f) const { return fromRaw(scaledRound((long double)v_ * f)); }
Currency Currency::operator/(double f) const
{
    if (f == 0) throw ConversionError("Divisão por zero");
    return fromRaw(scaledRound((long double)v_ / f));
}

} // namespace plat
