#pragma once
// Number settings, number masks, text <-> number conversions, rounding and edit masks.
// The settings are Brazilian and apply to the whole library from load time on.
#include <cstdint>
#include <vector>
#include <QString>

namespace plat {

struct FormatSettings {
    QChar decimalSeparator = u',';
    QChar thousandSeparator = u'.';
    QChar dateSeparator = u'/';
    QChar timeSeparator = u':';
    QString shortDateFormat = QStringLiteral("dd/mm/yyyy");
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
    QString currencyString = QStringLiteral("R$");
    int twoDigitYearWindow = 50;   // a two-digit year lies within this many years of today
};

// The library-wide settings (Brazilian by default; tests may change and restore them).
FormatSettings& formatSettings();

// Number masks: '0' digit, '#' optional digit, '.' decimal point (first one), ',' anywhere in
// the section groups thousands, quoted text and other characters literal,
// up to three sections "positive;negative;zero".
QString formatFloat(const QString& mask, double value);
// General form with 15 significant digits ("12,5", "1E-5"), the library's decimal separator.
QString floatToStr(double value);
QString intToStr(std::int64_t value);

// Text to number with the library's settings: blanks around, sign, digits, one decimal
// separator, exponent. No thousands separators. Failures throw ConversionError.
double strToFloat(const QString& text);
bool tryStrToFloat(const QString& text, double& out);
double strToFloatDef(const QString& text, double def);
// Integers: decimal or "$" hexadecimal; out of range fails.
int strToInt(const QString& text);
std::int64_t strToInt64(const QString& text);
bool tryStrToInt64(const QString& text, std::int64_t& out);
int strToIntDef(const QString& text, int def);

// Rounding as the old runtime did it.
std::int64_t roundBankers(double value);          // Round: ties to the even neighbour
std::int64_t truncate(double value);              // Trunc: toward zero
double frac(double value);
double roundTo(double value, int digit);          // RoundTo(v, -2): ties to even, on v / 10^digit
double simpleRoundTo(double value, int digit = -2);  // ties away from zero

// Edit masks "mask;saveLiterals;blank", e.g. "99.999.999/9999-99;0;_".
// Mask characters: 0 digit, 9 optional digit, # digit or sign, L/l letter, A/a letter or digit,
// C/c any character (upper case = required), > upper case, < lower case, <> no case change,
// ! trim leading blanks, \ next character literal, _ a blank; others literal.
class EditMask {
public:
    EditMask() = default;
    explicit EditMask(const QString& editMask);

    bool isEmpty() const { return slots_.empty(); }
    const QString& mask() const { return mask_; }
    bool saveLiterals() const { return saveLiterals_; }
    QChar blank() const { return blank_; }
    int length() const { return int(slots_.size()); }   // length of the displayed text

    // Display text of a stored value (FormatMaskText): the value fills the input positions in
    // order (or position by position when literals are stored); unfilled positions show blank.
    QString format(const QString& value) const;
    // Stored value of a displayed text: blanks dropped, literals dropped unless saved.
    QString value(const QString& display) const;
    // True when every required position of the display text is filled with an allowed char.
    bool isComplete(const QString& display) const;
    // The display text with no input typed yet.
    QString emptyText() const { return format(QString()); }

private:
    enum class Kind { Literal, Digit, OptDigit, DigitSign, Letter, OptLetter, AlNum, OptAlNum,
                      Any, OptAny };
    enum class Case { None, Upper, Lower };
    struct Slot { Kind kind; QChar literal; Case cs; };
    static bool accepts(Kind k, QChar c);
    QChar applyCase(const Slot& s, QChar c) const;
    QString mask_;
    bool saveLiterals_ = true;
    QChar blank_ = u'_';
    std::vector<Slot> slots_;
};

// FormatMaskText of the old runtime.
QString formatMaskText(const QString& editMask, const QString& value);

} // namespace plat
