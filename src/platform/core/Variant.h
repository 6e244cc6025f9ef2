#pragma once
// A value as the screens see it: empty, null or one of the typed values the system tells apart.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <variant>
#include <QString>
#include "platform/core/Currency.h"
#include "platform/core/DateTime.h"

namespace plat {

// A conversion that cannot be made ("abc" as a number, null as an integer). Its text reaches the
// user as it stands, so it is written in the screens' language.
class ConversionError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit ConversionError(const QString& text) : std::runtime_error(text.toStdString()) {}
    // A text that is not of the kind wanted: "'abc' não é um valor numérico válido".
    static ConversionError notANumber(const QString& text);
    static ConversionError notAnInteger(const QString& text);
    static ConversionError notADate(const QString& text);
};

// Ends an event handler quietly (the user was already told, or nothing is to be said).
class SilentAbort : public std::exception {
public:
    const char* what() const noexcept override { return "Operation aborted"; }
};
[[noreturn]] inline void abortSilently() { throw SilentAbort(); }

enum class VarType { Empty, Null, SmallInt, Integer, Int64, Byte, Word, Single, Double, Currency,
                     DateTime, String, Boolean };

class Variant {
public:
    Variant() = default;                       // Empty
    static Variant null();
    Variant(bool v);
    Variant(int v);                            // Integer
    Variant(std::int64_t v);                   // Int64
    Variant(double v);                         // Double
    Variant(Currency v);
    Variant(DateTime v);
    Variant(const QString& v);
    Variant(const char* v);
    static Variant smallInt(std::int16_t v);
    static Variant byte(std::uint8_t v);
    static Variant word(std::uint16_t v);
    static Variant single(float v);

    VarType type() const { return type_; }
    bool isEmpty() const { return type_ == VarType::Empty; }
    bool isNull() const { return type_ == VarType::Null; }
    bool isEmptyOrNull() const { return isEmpty() || isNull(); }
    bool isNumeric() const;      // integer kinds, float kinds, currency
    bool isOrdinal() const;      // integer kinds and Boolean

    // Conversions as the old runtime made them; failures throw ConversionError.
    // Empty converts to 0 / "" / false; Null throws for numbers and gives "" for text.
    QString toString() const;            // numbers with the library's decimal separator
    double toDouble() const;             // text parsed with the library's settings
    std::int64_t toInt64() const;
    int toInt() const;
    bool toBool() const;                 // text "True"/"False" (any case), numbers != 0
    Currency toCurrency() const;
    DateTime toDateTime() const;         // text parsed in "dd/mm/yyyy[ hh:nn[:ss]]"

    bool operator==(const Variant& o) const;   // same type class and value; text case-sensitive
    bool operator!=(const Variant& o) const { return !(*this == o); }

private:
    VarType type_ = VarType::Empty;
    std::variant<std::monostate, bool, std::int64_t, double, Currency, DateTime, QString> v_;
};

} // namespace plat
