/*
 * Converts numbers to text and back, using separators from one shared settings object, and shows
 * values through input masks. For output, a double is reduced to 15 significant decimal digits and
 * a power of ten, then laid out plainly or by a mask parsed into sections and items. For input,
 * the try functions report failure by their result, and the throwing and defaulting variants build
 * on them. An edit mask is parsed once, in its constructor, into a row of slots; formatting,
 * extracting and checking walk that row, so a display position equals a slot index.
 */
#include "platform/core/Formats.h"
#include <climits>
#include <cmath>
#include <cstdio>
#include <string>
#include "platform/core/Variant.h"

namespace plat {

// One instance serves the whole process, so a change shows in the next conversion. An EditMask
// copies its date and time separators when it is built and doesn't follow later changes.
FormatSettings& formatSettings()
{
    static FormatSettings s;
    return s;
}

namespace {

// 15 significant digits of |v|: digits without trailing zeros and the exponent P such that
// |v| = 0.DIGITS x 10^P. Zero gives empty digits.
void significant(double v, std::string& digits, int& p)
{
    digits.clear();
    p = 0;
    v = std::fabs(v);
    if (v == 0) return;
    char buf[64];
    // One digit before the point and 14 after it make the 15. 1234.5 prints as
    // 1.23450000000000e+03, which gives the digits "12345" and the exponent 4, as 0.12345 x 10^4.
    std::snprintf(buf, sizeof buf, "%.14e", v);
    std::string s(buf);
    auto e = s.find('e');
    digits.push_back(s[0]);
    digits.append(s.substr(2, e - 2));
    // The printed exponent belongs to d.ddd; moving the point in front of the first digit adds
    // one.
    p = std::stoi(s.substr(e + 1)) + 1;
    while (!digits.empty() && digits.back() == '0') digits.pop_back();
}

// |v| rounded half away from zero (on its 15 significant digits) to nDec decimals.
// intDigits has no leading zeros ("" for a zero integer part); fracDigits has nDec digits.
void fixedDigits(double v, int nDec, std::string& intDigits, std::string& fracDigits)
{
    std::string d;
    int p;
    significant(v, d, p);
    std::string all;   // integer digits then fraction digits
    int intLen = p > 0 ? p : 0;
    // Puts the digits in one string with the point implied after intLen characters, filling with
    // zeros where the digits stop before the point (p > 0) or start after it. 0.05 has digits "5"
    // and p = -1, which gives "05" with intLen 0.
    if (p > 0) {
        all = d.substr(0, std::min<size_t>(d.size(), size_t(p)));
        if (int(all.size()) < p) all.append(size_t(p) - all.size(), '0');
        if (size_t(p) < d.size()) all += d.substr(size_t(p));
    } else {
        all.assign(size_t(-p), '0');
        all += d;
    }
    size_t keep = size_t(intLen + nDec);
    // The first dropped digit decides, and must be read before the resize cuts it off. 2.675 to
    // two decimals has "2675" and keep = 3, so the '5' rounds it to 2.68, although the binary
    // value lies slightly below 2.675.
    bool up = all.size() > keep && all[keep] >= '5';
    if (all.size() > keep) all.resize(keep);
    else all.append(keep - all.size(), '0');
    if (up) {
        // Carries through the nines. If all digits were nines, a new leading 1 lengthens the
        // integer part: 9.99 to one decimal goes from "99" to "00" to "100", read as 10.0. An
        // empty string works too: 0.5 to no decimals becomes "1".
        int i = int(all.size()) - 1;
        while (i >= 0 && all[size_t(i)] == '9') all[size_t(i--)] = '0';
        if (i >= 0) all[size_t(i)]++;
        else { all.insert(all.begin(), '1'); ++intLen; }
    }
    intDigits = all.substr(0, size_t(intLen));
    fracDigits = all.substr(size_t(intLen));
    size_t nz = intDigits.find_first_not_of('0');
    intDigits = nz == std::string::npos ? std::string() : intDigits.substr(nz);
}

// One piece of a parsed mask, kept in mask order so that literals can stand between digits.
struct Item {
    enum Kind { IntPh, Point, FracPh, Literal } kind;
    QChar ch;        // '0' or '#' for placeholders
    QString text;    // literal text
};

// A parsed mask section. nInt and nDec count the placeholders on each side of the point; mandInt
// and mandDec are the digits written even when they are zeros.
struct Section {
    std::vector<Item> items;
    bool grouping = false;
    int nInt = 0, mandInt = 0, nDec = 0, mandDec = 0;
};

Section parseSection(const QString& s)
{
    Section sec;
    bool afterPoint = false;
    int firstZero = -1, lastZeroDec = -1;
    for (qsizetype i = 0; i < s.size(); ++i) {
        QChar c = s[i];
        if (c == u'\'' || c == u'"') {
            qsizetype e = s.indexOf(c, i + 1);
            // A quote without its partner runs to the end of the section.
            if (e < 0) e = s.size();
            sec.items.push_back({Item::Literal, c, s.mid(i + 1, e - i - 1)});
            i = e;
        } else if (c == u'0' || c == u'#') {
            if (afterPoint) {
                if (c == u'0') lastZeroDec = sec.nDec;
                ++sec.nDec;
                sec.items.push_back({Item::FracPh, c, {}});
            } else {
                if (c == u'0' && firstZero < 0) firstZero = sec.nInt;
                ++sec.nInt;
                sec.items.push_back({Item::IntPh, c, {}});
            }
        } else if (c == u'.') {
            if (!afterPoint) {
                afterPoint = true;
                sec.items.push_back({Item::Point, c, {}});
            }
        } else if (c == u',') {
            sec.grouping = true;
        } else {
            sec.items.push_back({Item::Literal, c, QString(c)});
        }
    }
    // A '0' makes the places between it and the point mandatory, even where they are '#'.
    // "#,##0.00" has nInt = 4 and its first zero at index 3, so mandInt is 1; its last decimal
    // zero is at index 1, so mandDec is 2.
    sec.mandInt = firstZero < 0 ? 0 : sec.nInt - firstZero;
    sec.mandDec = lastZeroDec + 1;
    return sec;
}

// Splits at each ';' outside quotes. The quotes stay in the pieces because parseSection() still
// needs them, and the list has at least one entry, so index 0 exists.
QStringList splitSections(const QString& mask)
{
    QStringList out;
    QString cur;
    QChar quote;
    for (QChar c : mask) {
        if (!quote.isNull()) {
            if (c == quote) quote = QChar();
        } else if (c == u'\'' || c == u'"') {
            quote = c;
        } else if (c == u';') {
            out << cur;
            cur.clear();
            continue;
        }
        cur += c;
    }
    out << cur;
    return out;
}

// Lays the digits out along the mask. The minus goes before everything, literals included.
QString applySection(const Section& sec, const std::string& intIn, const std::string& frac,
                     bool minus)
{
    const auto& fs = formatSettings();
    std::string intDigits = intIn;
    if (int(intDigits.size()) < sec.mandInt)
        intDigits.insert(0, size_t(sec.mandInt) - intDigits.size(), '0');
    const int len = int(intDigits.size());
    // Optional decimals are kept up to the last nonzero one: "0.##" with the fraction "50" writes
    // one decimal, and with "00" none.
    int keepDec = sec.mandDec;
    for (int j = int(frac.size()) - 1; j >= keepDec; --j)
        if (frac[size_t(j)] != '0') { keepDec = j + 1; break; }

    QString out;
    if (minus) out += u'-';
    // pos counts from the units digit, which is 0. The separator follows the digits at 3, 6 and so
    // on, so 1234567 is split after the 1 and after the 4.
    auto put = [&](int pos) {
        out += QChar(intDigits[size_t(len - 1 - pos)]);
        if (sec.grouping && pos > 0 && pos % 3 == 0) out += fs.thousandSeparator;
    };
    int k = 0, j = 0;
    bool intDone = false;
    for (const auto& it : sec.items) {
        switch (it.kind) {
        case Item::IntPh: {
            int pos = sec.nInt - 1 - k;
            // Digits beyond the number of placeholders come out at the first one, so that none are
            // lost: "0" with 1234 writes 1, 2 and 3 here and then 4 in its own place.
            if (k == 0)
                for (int p = len - 1; p >= sec.nInt; --p) put(p);
            // A placeholder to the left of the number writes nothing; zeros required there were
            // already added to intDigits.
            if (pos < len) put(pos);
            ++k;
            break;
        }
        case Item::Point:
            // A mask such as ".00" has no integer placeholder to write the integer digits, so the
            // point does it.
            if (sec.nInt == 0 && !intDone)
                for (int p = len - 1; p >= 0; --p) put(p);
            intDone = true;
            // With no decimals kept, the separator is dropped too: "0.##" shows 3 as "3".
            if (keepDec > 0) out += fs.decimalSeparator;
            break;
        case Item::FracPh:
            if (j < keepDec) out += QChar(frac[size_t(j)]);
            ++j;
            break;
        case Item::Literal: out += it.text; break;
        }
    }
    return out;
}

// Empty strings count as zero, which fixedDigits() relies on for a zero integer part.
bool allZero(const std::string& a, const std::string& b)
{
    return a.find_first_not_of('0') == std::string::npos &&
           b.find_first_not_of('0') == std::string::npos;
}

} // namespace

QString formatFloat(const QString& mask, double value)
{
    if (mask.isEmpty()) return floatToStr(value);
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    const QStringList secs = splitSections(mask);
    // An empty section counts as absent, so "0.00;;-" shows negatives with the first section and a
    // minus.
    auto has = [&](int i) { return secs.size() > i && !secs[i].isEmpty(); };
    int which = 0;
    if (value < 0 && has(1)) which = 1;
    if (value == 0 && has(2)) which = 2;
    Section sec = parseSection(secs[which]);
    std::string id, fd;
    fixedDigits(value, sec.nDec, id, fd);
    // A value that only becomes zero by rounding also takes the zero section. It is rounded again,
    // since that section may have another number of decimals.
    if (allZero(id, fd) && which != 2 && has(2)) {
        sec = parseSection(secs[2]);
        fixedDigits(value, sec.nDec, id, fd);
        return applySection(sec, id, fd, false);
    }
    // The minus is added for the first section only, because a negative section carries its own
    // sign or brackets. A value rounded to zero gets none: -0.001 with "0.00" gives zero without a
    // sign.
    bool minus = value < 0 && which == 0 && !allZero(id, fd);
    return applySection(sec, id, fd, minus);
}

QString floatToStr(double value)
{
    if (std::isnan(value)) return QStringLiteral("NAN");
    if (std::isinf(value)) return value > 0 ? QStringLiteral("INF") : QStringLiteral("-INF");
    if (value == 0) return QStringLiteral("0");
    const QChar sep = formatSettings().decimalSeparator;
    std::string d;
    int p;
    significant(value, d, p);
    QString out;
    if (value < 0) out += u'-';
    // Numbers with more than 15 integer digits or below 0.00001 use exponent form. 1.5e20 has
    // digits "15" and p = 21, so the exponent written is p - 1 = 20, with one digit before the
    // separator.
    if (p > 15 || std::fabs(value) < 0.00001) {
        out += QChar(d[0]);
        if (d.size() > 1) { out += sep; out += QString::fromLatin1(d.c_str() + 1); }
        out += u'E';
        out += QString::number(p - 1);
        return out;
    }
    if (p <= 0) {
        out += u'0';
        out += sep;
        // -p zeros stand between the separator and the first digit: 0.05 has p = -1 and needs one.
        out += QString(-p, u'0');
        out += QString::fromLatin1(d.c_str());
        return out;
    }
    std::string ip = d.substr(0, std::min<size_t>(d.size(), size_t(p)));
    if (int(ip.size()) < p) ip.append(size_t(p) - ip.size(), '0');
    out += QString::fromLatin1(ip.c_str());
    if (size_t(p) < d.size()) { out += sep; out += QString::fromLatin1(d.c_str() + p); }
    return out;
}

QString intToStr(std::int64_t value) { return QString::number(value); }

// Copies the text into a form for strtod while checking it, so the grammar is set here: optional
// sign, digits with the configured decimal separator, optional exponent. Thousand separators are
// refused.
bool tryStrToFloat(const QString& text, double& out)
{
    const QString t = text.trimmed();
    const QChar sep = formatSettings().decimalSeparator;
    std::string s;
    qsizetype i = 0, n = t.size();
    if (i < n && (t[i] == u'+' || t[i] == u'-')) s += char(t[i++].unicode());
    int digits = 0;
    while (i < n && t[i].isDigit() && t[i].unicode() < 128) { s += char(t[i++].unicode()); ++digits; }
    if (i < n && t[i] == sep) {
        s += '.';
        ++i;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) { s += char(t[i++].unicode()); ++digits; }
    }
    // One digit on either side of the separator is enough; a lone sign or separator is refused.
    if (digits == 0) return false;
    if (i < n && (t[i] == u'e' || t[i] == u'E')) {
        s += 'e';
        ++i;
        if (i < n && (t[i] == u'+' || t[i] == u'-')) s += char(t[i++].unicode());
        int ed = 0;
        while (i < n && t[i].isDigit() && t[i].unicode() < 128) { s += char(t[i++].unicode()); ++ed; }
        if (ed == 0) return false;
    }
    if (i != n) return false;
    out = std::strtod(s.c_str(), nullptr);
    // An exponent too large for a double becomes infinity and counts as a failure, though out has
    // been written by then.
    return std::isfinite(out);
}

double strToFloat(const QString& text)
{
    double v;
    if (!tryStrToFloat(text, v))
        throw ConversionError::notANumber(text);
    return v;
}

double strToFloatDef(const QString& text, double def)
{
    double v;
    return tryStrToFloat(text, v) ? v : def;
}

bool tryStrToInt64(const QString& text, std::int64_t& out)
{
    const QString t = text.trimmed();
    qsizetype i = 0;
    bool neg = false;
    if (i < t.size() && (t[i] == u'+' || t[i] == u'-')) neg = t[i++] == u'-';
    bool ok = false;
    // '$' introduces hexadecimal, up to 16 digits taken as a 64-bit pattern: $FFFFFFFFFFFFFFFF
    // gives -1.
    if (i < t.size() && t[i] == u'$') {
        qulonglong u = t.mid(i + 1).toULongLong(&ok, 16);
        if (!ok || t.size() - i - 1 > 16) return false;
        out = neg ? -std::int64_t(u) : std::int64_t(u);
        return true;
    }
    const QString digits = t.mid(i);
    if (digits.isEmpty()) return false;
    // Checked character by character so that a second sign, as in "+-5", is refused before the
    // conversion.
    for (QChar c : digits)
        if (c < u'0' || c > u'9') return false;
    qulonglong u = digits.toULongLong(&ok);
    if (!ok) return false;
    if (neg) {
        // The negative range reaches one further than the positive: 9223372036854775808 is valid
        // only with a minus. Subtracting in unsigned arithmetic yields that minimum without signed
        // overflow.
        if (u > qulonglong(LLONG_MAX) + 1) return false;
        out = std::int64_t(0 - u);
    } else {
        if (u > qulonglong(LLONG_MAX)) return false;
        out = std::int64_t(u);
    }
    return true;
}

std::int64_t strToInt64(const QString& text)
{
    std::int64_t v;
    if (!tryStrToInt64(text, v))
        throw ConversionError::notAnInteger(text);
    return v;
}

int strToInt(const QString& text)
{
    std::int64_t v;
    // The range is tested before narrowing, so 2147483648 throws instead of wrapping.
    if (!tryStrToInt64(text, v) || v < INT_MIN || v > INT_MAX)
        throw ConversionError::notAnInteger(text);
    return int(v);
}

int strToIntDef(const QString& text, int def)
{
    std::int64_t v;
    if (!tryStrToInt64(text, v) || v < INT_MIN || v > INT_MAX) return def;
    return int(v);
}

std::int64_t roundBankers(double value)
{
    long double r = std::rintl((long double)value);   // default mode: ties to even
    // The limit lies a little below 2^63. The comparison is negated so that NaN, which compares
    // false, throws as well.
    if (!(std::fabs((double)r) < 9.2e18)) throw ConversionError("Operação numérica inválida");
    return std::int64_t(r);
}

std::int64_t truncate(double value)
{
    // Tested before the cast, because casting a NaN or an out-of-range double to an integer is
    // undefined. The cast drops the fraction: -2.9 gives -2.
    if (!(std::fabs(value) < 9.2e18)) throw ConversionError("Operação numérica inválida");
    return std::int64_t(value);
}

// The sign stays with the fraction: -2.75 gives -0.75.
double frac(double value) { return value - std::trunc(value); }

// digit is a power of ten: -2 rounds to hundredths, 2 to hundreds. Ties go to the even neighbour:
// 1250 with digit 2 becomes 12.5, then 12, then 1200.
double roundTo(double value, int digit)
{
    long double factor = digit < 0 ? 1.0L / std::pow(10.0L, -digit) : std::pow(10.0L, digit);
    return double(std::rintl((long double)value / factor) * factor);
}

double simpleRoundTo(double value, int digit)
{
    long double factor = digit < 0 ? 1.0L / std::pow(10.0L, -digit) : std::pow(10.0L, digit);
    long double q = (long double)value / factor;
    // Adding half away from zero and cutting the fraction sends ties outwards: 1250 with digit 2
    // becomes 1300 and -1250 becomes -1300, where roundTo() gives 1200 and -1200.
    q = value < 0 ? std::truncl(q - 0.5L) : std::truncl(q + 0.5L);
    return double(q * factor);
}

// ---- edit masks ---------------------------------------------------------------------------

EditMask::EditMask(const QString& editMask)
{
    // The last two ';' fields are "save literals" and the blank character, when present.
    QString m = editMask;
    int semis = 0;
    qsizetype p2 = -1, p1 = -1;
    // Read from the right, so that earlier ';' characters stay part of the mask; one after a
    // backslash is a literal and is not counted. "000.000;0;_" leaves "000.000", literals not
    // saved and '_' as the blank.
    for (qsizetype i = m.size() - 1; i >= 0 && semis < 2; --i) {
        if (m[i] == u';' && (i == 0 || m[i - 1] != u'\\')) {
            if (semis == 0) p2 = i; else p1 = i;
            ++semis;
        }
    }
    if (semis == 2) {
        saveLiterals_ = m.mid(p1 + 1, p2 - p1 - 1).trimmed() != u"0";
        QString b = m.mid(p2 + 1);
        if (!b.isEmpty()) blank_ = b[0];
        m = m.left(p1);
    } else if (semis == 1) {
        // With a single field it is the save flag; the blank character keeps its default. Any text
        // other than "0" means that literals are saved.
        saveLiterals_ = m.mid(p2 + 1).trimmed() != u"0";
        m = m.left(p2);
    }
    mask_ = m;
    Case cs = Case::None;
    for (qsizetype i = 0; i < m.size(); ++i) {
        QChar c = m[i];
        switch (c.unicode()) {
        case '>':
            if (i + 1 < m.size() && m[i + 1] == u'<') { cs = Case::None; ++i; }
            else cs = Case::Upper;
            break;
        case '<': cs = Case::Lower; break;
        case '!': break;
        case '\\':
            // The escaped character is consumed here, so it becomes a literal even when it is a
            // mask code. A backslash at the end adds no slot.
            if (i + 1 < m.size()) slots_.push_back({Kind::Literal, m[++i], cs});
            break;
        case '0': slots_.push_back({Kind::Digit, {}, cs}); break;
        case '9': slots_.push_back({Kind::OptDigit, {}, cs}); break;
        case '#': slots_.push_back({Kind::DigitSign, {}, cs}); break;
        case 'L': slots_.push_back({Kind::Letter, {}, cs}); break;
        case 'l': slots_.push_back({Kind::OptLetter, {}, cs}); break;
        case 'A': slots_.push_back({Kind::AlNum, {}, cs}); break;
        case 'a': slots_.push_back({Kind::OptAlNum, {}, cs}); break;
        case 'C': slots_.push_back({Kind::Any, {}, cs}); break;
        case 'c': slots_.push_back({Kind::OptAny, {}, cs}); break;
        case '_': slots_.push_back({Kind::Literal, u' ', cs}); break;
        case ':': slots_.push_back({Kind::Literal, formatSettings().timeSeparator, cs}); break;
        case '/': slots_.push_back({Kind::Literal, formatSettings().dateSeparator, cs}); break;
        default: slots_.push_back({Kind::Literal, c, cs}); break;
        }
    }
}

bool EditMask::accepts(Kind k, QChar c)
{
    switch (k) {
    case Kind::Digit: case Kind::OptDigit: return c.isDigit();
    case Kind::DigitSign: return c.isDigit() || c == u'+' || c == u'-';
    case Kind::Letter: case Kind::OptLetter: return c.isLetter();
    case Kind::AlNum: case Kind::OptAlNum: return c.isLetterOrNumber();
    case Kind::Any: case Kind::OptAny: return true;
    case Kind::Literal: return false;
    }
    return false;
}

QChar EditMask::applyCase(const Slot& s, QChar c) const
{
    if (s.cs == Case::Upper) return c.toUpper();
    if (s.cs == Case::Lower) return c.toLower();
    return c;
}

// Fills the slots from a stored value without checking the characters against them; isComplete()
// does that. Characters beyond the last slot are dropped.
QString EditMask::format(const QString& value) const
{
    QString out;
    out.reserve(qsizetype(slots_.size()));
    if (saveLiterals_) {
        // The value holds the literals at their positions.
        for (size_t i = 0; i < slots_.size(); ++i) {
            const Slot& s = slots_[i];
            if (s.kind == Kind::Literal) out += s.literal;
            else if (qsizetype(i) < value.size() && value[qsizetype(i)] != u' ')
                out += applyCase(s, value[qsizetype(i)]);
            else out += blank_;
        }
        return out;
    }
    // Without saved literals the value has its own index, which advances only at input slots:
    // "12345" in "000.000" with blank '_' shows as "123.45_".
    qsizetype v = 0;
    for (const Slot& s : slots_) {
        if (s.kind == Kind::Literal) { out += s.literal; continue; }
        if (v < value.size()) {
            QChar c = value[v++];
            out += c == u' ' ? blank_ : applyCase(s, c);
        } else {
            out += blank_;
        }
    }
    return out;
}

QString EditMask::value(const QString& display) const
{
    QString out;
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        QChar c = qsizetype(i) < display.size() ? display[qsizetype(i)] : blank_;
        if (s.kind == Kind::Literal) {
            if (saveLiterals_) out += s.literal;
            continue;
        }
        // With saved literals a gap is stored as a space, so later characters keep their positions
        // for format(). Otherwise the gap closes: "1_3" is stored as "13".
        if (c == blank_) {
            if (saveLiterals_) out += u' ';
            continue;
        }
        out += c;
    }
    if (saveLiterals_) {
        // Trailing blanks are not stored.
        qsizetype e = out.size();
        while (e > 0 && out[e - 1] == u' ') --e;
        out.truncate(e);
    }
    return out;
}

// A display shorter than the mask is read as blank in its missing positions, so it passes only if
// those are optional or literal.
bool EditMask::isComplete(const QString& display) const
{
    for (size_t i = 0; i < slots_.size(); ++i) {
        const Slot& s = slots_[i];
        if (s.kind == Kind::Literal) continue;
        QChar c = qsizetype(i) < display.size() ? display[qsizetype(i)] : blank_;
        bool required = s.kind == Kind::Digit || s.kind == Kind::Letter || s.kind == Kind::AlNum ||
                        s.kind == Kind::Any;
        if (c == blank_ || c == u' ') {
            if (required) return false;
            continue;
        }
        if (!accepts(s.kind, c)) return false;
    }
    return true;
}

// Parses the mask on each call; a caller with many values for one mask can keep an EditMask
// instead.
QString formatMaskText(const QString& editMask, const QString& value)
{
    return EditMask(editMask).format(value);
}

} // namespace plat
