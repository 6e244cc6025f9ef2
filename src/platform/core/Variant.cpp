#include "platform/core/Variant.h"
#include <climits>
#include <cmath>
#include "platform/core/Formats.h"

namespace plat {

ConversionError ConversionError::notANumber(const QString& text)
{
    return ConversionError(QStringLiteral("'%1' não é um valor numérico válido").arg(text));
}

ConversionError ConversionError::notAnInteger(const QString& text)
{
    return ConversionError(QStringLiteral("'%1' não é um número inteiro válido").arg(text));
}

ConversionError ConversionError::notADate(const QString& text)
{
    return ConversionError(QStringLiteral("'%1' não é uma data válida").arg(text));
}

namespace {
// The kind of a value as the user reads it.
QString typeName(VarType t)
{
    switch (t) {
    case VarType::Empty: return QStringLiteral("vazio");
    case VarType::Null: return QStringLiteral("nulo");
    case VarType::SmallInt:
    case VarType::Integer:
    case VarType::Int64:
    case VarType::Byte:
    case VarType::Word: return QStringLiteral("inteiro");
    case VarType::Single:
    case VarType::Double: return QStringLiteral("numérico");
    case VarType::Currency: return QStringLiteral("monetário");
    case VarType::DateTime: return QStringLiteral("data");
    case VarType::String: return QStringLiteral("texto");
    case VarType::Boolean: return QStringLiteral("lógico");
    }
    return QStringLiteral("?");
}

// Being noreturn, it lets the conversion switches call it as the last statement of a case, with no
// break or dummy result after it.
[[noreturn]] void badConversion(VarType from, VarType to)
{
    throw ConversionError(QStringLiteral("Não é possível converter um valor do tipo %1 para o tipo %2")
                              .arg(typeName(from), typeName(to)));
}

enum class Class { Empty, Null, Number, Date, Text, Bool };
// Groups the tags for operator==. All integer, float and currency kinds fall into Number, so an
// Integer 2 can equal a Double 2.0, while a Boolean stays apart from every number.
Class classOf(VarType t)
{
    switch (t) {
    case VarType::Empty: return Class::Empty;
    case VarType::Null: return Class::Null;
    case VarType::DateTime: return Class::Date;
    case VarType::String: return Class::Text;
    case VarType::Boolean: return Class::Bool;
    default: return Class::Number;
    }
}
} // namespace

Variant Variant::null() { Variant v; v.type_ = VarType::Null; return v; }
Variant::Variant(bool v) : type_(VarType::Boolean), v_(v) {}
Variant::Variant(int v) : type_(VarType::Integer), v_(std::int64_t(v)) {}
Variant::Variant(std::int64_t v) : type_(VarType::Int64), v_(v) {}
Variant::Variant(double v) : type_(VarType::Double), v_(v) {}
Variant::Variant(Currency v) : type_(VarType::Currency), v_(v) {}
Variant::Variant(DateTime v) : type_(VarType::DateTime), v_(v) {}
Variant::Variant(const QString& v) : type_(VarType::String), v_(v) {}
// A null pointer becomes the empty text, not Null; other bytes are read as UTF-8.
Variant::Variant(const char* v) : type_(VarType::String), v_(QString::fromUtf8(v ? v : "")) {}

// The narrow kinds are built as Integer and then retagged, so the value already sits in the 64-bit
// slot that the conversions read for every integer kind.
Variant Variant::smallInt(std::int16_t v) { Variant r = Variant(int(v)); r.type_ = VarType::SmallInt; return r; }
Variant Variant::byte(std::uint8_t v) { Variant r = Variant(int(v)); r.type_ = VarType::Byte; return r; }
Variant Variant::word(std::uint16_t v) { Variant r = Variant(int(v)); r.type_ = VarType::Word; return r; }
Variant Variant::single(float v) { Variant r = Variant(double(v)); r.type_ = VarType::Single; return r; }

bool Variant::isNumeric() const
{
    switch (type_) {
    case VarType::SmallInt: case VarType::Integer: case VarType::Int64: case VarType::Byte:
    case VarType::Word: case VarType::Single: case VarType::Double: case VarType::Currency:
        return true;
    default: return false;
    }
}

bool Variant::isOrdinal() const
{
    switch (type_) {
    case VarType::SmallInt: case VarType::Integer: case VarType::Int64: case VarType::Byte:
    case VarType::Word: case VarType::Boolean:
        return true;
    default: return false;
    }
}

QString Variant::toString() const
{
    switch (type_) {
    case VarType::Empty: case VarType::Null: return QString();
    case VarType::Boolean: return std::get<bool>(v_) ? QStringLiteral("True") : QStringLiteral("False");
    case VarType::SmallInt: case VarType::Integer: case VarType::Int64: case VarType::Byte:
    case VarType::Word:
        return QString::number(std::get<std::int64_t>(v_));
    case VarType::Single: return floatToStr(double(float(std::get<double>(v_))));
    case VarType::Double: return floatToStr(std::get<double>(v_));
    case VarType::Currency: return std::get<Currency>(v_).toString();
    case VarType::DateTime: return std::get<DateTime>(v_).toString();
    case VarType::String: return std::get<QString>(v_);
    }
    return QString();
}

double Variant::toDouble() const
{
    switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Null: badConversion(type_, VarType::Double);
    // True counts as -1 in arithmetic, here and in toInt64(), so code that needs 1 has to map it
    // itself.
    case VarType::Boolean: return std::get<bool>(v_) ? -1 : 0;
    case VarType::SmallInt: case VarType::Integer: case VarType::Int64: case VarType::Byte:
    case VarType::Word:
        return double(std::get<std::int64_t>(v_));
    case VarType::Single: case VarType::Double: return std::get<double>(v_);
    case VarType::Currency: return std::get<Currency>(v_).toDouble();
    case VarType::DateTime: return std::get<DateTime>(v_).days();
    case VarType::String: {
        double d;
        if (!tryStrToFloat(std::get<QString>(v_), d)) badConversion(type_, VarType::Double);
        return d;
    }
    }
    return 0;
}

std::int64_t Variant::toInt64() const
{
    switch (type_) {
    case VarType::Empty: return 0;
    case VarType::Null: badConversion(type_, VarType::Int64);
    case VarType::Boolean: return std::get<bool>(v_) ? -1 : 0;
    case VarType::SmallInt: case VarType::Integer: case VarType::Int64: case VarType::Byte:
    case VarType::Word:
        return std::get<std::int64_t>(v_);
    case VarType::String: {
        std::int64_t i;
        // The integer parse comes first because a double holds whole numbers exactly only up to
        // 2^53; a longer integer would lose its last digits. Text with decimals then goes through
        // the double: "2,5" gives 2 and "3,5" gives 4.
        if (tryStrToInt64(std::get<QString>(v_), i)) return i;
        double d;
        if (!tryStrToFloat(std::get<QString>(v_), d)) badConversion(type_, VarType::Int64);
        return roundBankers(d);
    }
    case VarType::Currency: {
        // Ties to even, as the runtime rounded currency to integers.
        return roundBankers(std::get<Currency>(v_).toDouble());
    }
    // Single, Double and DateTime arrive here. A date rounds to the nearest day instead of
    // dropping its time: 45000.75 days gives 45001.
    default: return roundBankers(toDouble());
    }
}

int Variant::toInt() const
{
    std::int64_t v = toInt64();
    // toInt64() has already rounded, so the range test sees the final whole number.
    if (v < INT_MIN || v > INT_MAX) throw ConversionError("Valor inteiro fora do intervalo permitido");
    return int(v);
}

bool Variant::toBool() const
{
    switch (type_) {
    case VarType::Empty: return false;
    case VarType::Null: badConversion(type_, VarType::Boolean);
    case VarType::Boolean: return std::get<bool>(v_);
    case VarType::String: {
        const QString& s = std::get<QString>(v_);
        const QString t = s.trimmed();
        // The two words are tried before the number, so "TRUE" and "false" work in any case;
        // otherwise "0" is false and "2" is true. Text that is neither fails.
        if (t.compare(u"true", Qt::CaseInsensitive) == 0) return true;
        if (t.compare(u"false", Qt::CaseInsensitive) == 0) return false;
        double d;
        if (tryStrToFloat(t, d)) return d != 0;
        badConversion(type_, VarType::Boolean);
    }
    default: return toDouble() != 0;
    }
}

Currency Variant::toCurrency() const
{
    switch (type_) {
    case VarType::Currency: return std::get<Currency>(v_);
    case VarType::Null: badConversion(type_, VarType::Currency);
    case VarType::String: {
        try {
            // The parser's own error is replaced by the one that names both kinds, the same
            // wording the other failed conversions give.
            return Currency::parse(std::get<QString>(v_));
        } catch (const ConversionError&) {
            badConversion(type_, VarType::Currency);
        }
    }
    case VarType::SmallInt: case VarType::Integer: case VarType::Int64: case VarType::Byte:
    case VarType::Word:
        // The raw form counts ten-thousandths, so 12 becomes 120000 without passing through a
        // double.
        return Currency::fromRaw(std::get<std::int64_t>(v_) * 10000);
    default: return Currency::fromDouble(toDouble());
    }
}

DateTime Variant::toDateTime() const
{
    switch (type_) {
    case VarType::DateTime: return std::get<DateTime>(v_);
    case VarType::Null: badConversion(type_, VarType::DateTime);
    case VarType::String: {
        const QString& s = std::get<QString>(v_);
        const auto& fs = formatSettings();
        DateTime r;
        // Tried from the fullest pattern to the barest, and the first that parses wins; a time
        // alone comes last. The date part is read from the settings at each call, so a changed
        // setting applies at once.
        const QString pats[] = {fs.shortDateFormat + QStringLiteral(" hh:nn:ss"),
                                fs.shortDateFormat + QStringLiteral(" hh:nn"), fs.shortDateFormat,
                                QStringLiteral("hh:nn:ss")};
        for (const QString& p : pats)
            if (DateTime::tryParse(s, p, r)) return r;
        badConversion(type_, VarType::DateTime);
    }
    // Other kinds are taken as a count of days, so Empty gives day 0.
    default: return DateTime(toDouble());
    }
}

bool Variant::operator==(const Variant& o) const
{
    Class a = classOf(type_), b = classOf(o.type_);
    // Nothing is converted between classes: the text "1" differs from the number 1, and Null
    // differs from Empty.
    if (a != b) return false;
    switch (a) {
    case Class::Empty: case Class::Null: return true;
    case Class::Bool: return std::get<bool>(v_) == std::get<bool>(o.v_);
    case Class::Text: return std::get<QString>(v_) == std::get<QString>(o.v_);
    case Class::Date: return std::get<DateTime>(v_) == std::get<DateTime>(o.v_);
    case Class::Number:
        if (type_ == VarType::Currency && o.type_ == VarType::Currency)
            return std::get<Currency>(v_) == std::get<Currency>(o.v_);
        // Two integers are compared as integers, because as doubles two neighbours above 2^53
        // could look equal. Only mixed kinds, such as Integer with Currency, fall through to the
        // double comparison.
        if (std::holds_alternative<std::int64_t>(v_) && std::holds_alternative<std::int64_t>(o.v_))
            return std::get<std::int64_t>(v_) == std::get<std::int64_t>(o.v_);
        return toDouble() == o.toDouble();
    }
    return false;
}

} // namespace plat
