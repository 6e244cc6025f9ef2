#pragma once
// Day numbers: days since 1899-12-30; the fraction is the time of day.
#include <QString>

class QDateTime;
class QDate;

namespace plat {

class DateTime {
public:
    constexpr DateTime() = default;
    constexpr explicit DateTime(double days) : d_(days) {}
    static DateTime encode(int year, int month, int day, int hour = 0, int minute = 0,
                           int second = 0, int msec = 0);   // throws ConversionError when invalid
    static DateTime now();
    static DateTime today();
    static DateTime fromQt(const QDateTime& dt);
    QDateTime toQt() const;
    QDate toQDate() const;

    constexpr double days() const { return d_; }
    DateTime datePart() const;
    DateTime timePart() const;
    void decode(int& year, int& month, int& day) const;
    void decodeTime(int& hour, int& minute, int& second, int& msec) const;
    int dayOfWeek() const;   // 1 = Sunday ... 7 = Saturday, as the old runtime counted

    DateTime addDays(double n) const { return DateTime(d_ + n); }
    DateTime addMonths(int n) const;
    friend constexpr double operator-(DateTime a, DateTime b) { return a.d_ - b.d_; }
    friend constexpr bool operator==(DateTime a, DateTime b) { return a.d_ == b.d_; }
    friend constexpr auto operator<=>(DateTime a, DateTime b) { return a.d_ <=> b.d_; }

    // Patterns of the old runtime: d dd ddd dddd m mm mmm mmmm yy yyyy h hh n nn s ss z zzz,
    // "/" and ":" as separators, text in quotes; month and weekday names in Portuguese.
    QString format(const QString& pattern) const;
    // Parses text written in a pattern ("dd/mm/yyyy", "dd/mm/yyyy hh:nn:ss", "ddmmyyyyhhmmss").
    static bool tryParse(const QString& text, const QString& pattern, DateTime& out);
    static DateTime parse(const QString& text, const QString& pattern);  // throws ConversionError
    // StrToDate / StrToDateTime with the library's short date format ("dd/mm/yyyy").
    static DateTime fromString(const QString& text);
    QString toString() const;   // "dd/mm/yyyy", plus " hh:nn:ss" when there is a time part

private:
    double d_ = 0;
};

} // namespace plat
