/*
 * Converts between calendar dates and day numbers held in a double, and prints and reads them as
 * text under Oracle-style format models with Portuguese names. Both directions go through a pair
 * of integer conversions that count days from 1970, shifted by a fixed offset. Printing decodes
 * the number and then walks the model; reading walks model and text side by side, gathers fields,
 * fills missing ones with defaults, checks ranges and only then encodes. Text in a session's
 * format may first go through a stricter, quicker reader.
 */
#include "dates.h"

#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

namespace engine::dates {

namespace {

constexpr std::int64_t kEpochShift = 25569;   // days from 1899-12-30 to 1970-01-01

// Days since 1970-01-01 of a proleptic Gregorian date.
std::int64_t daysFromCivil(std::int64_t y, unsigned m, unsigned d)
{
    // The year is counted from March, so January and February belong to the year before and a leap
    // day falls at the very end. 1 January 1970 becomes y = 1969 with era = 4, doy = 306 and doe =
    // 135080, and the result is 584388 + 135080 - 719468 = 0.
    y -= m <= 2;
    // Integer division truncates toward zero, so negative years are moved down by 399 first to get
    // the floor; yoe then stays within 0 to 399.
    const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
    const unsigned yoe = unsigned(y - era * 400);
    const unsigned doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    return era * 146097 + std::int64_t(doe) - 719468;
}

void civilFromDays(std::int64_t z, int& y, int& m, int& d)
{
    z += 719468;
    const std::int64_t era = (z >= 0 ? z : z - 146096) / 146097;
    const unsigned doe = unsigned(z - era * 146097);
    // The divisions take out the leap days so that the last day of a cycle stays in its own year:
    // doe = 146096 gives (146096 - 100 + 4 - 1) / 365 = 399, where a plain division would give
    // 400.
    const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const unsigned mp = (5 * doy + 2) / 153;
    d = int(doy - (153 * mp + 2) / 5 + 1);
    m = int(mp < 10 ? mp + 3 : mp - 9);
    y = int(std::int64_t(yoe) + era * 400 + (m <= 2));
}

// Upper and lower tables must agree in byte length entry by entry, because matchName walks both
// with one index.
const char* const kMonthUpper[12] = {"JANEIRO", "FEVEREIRO", "MARÇO", "ABRIL", "MAIO", "JUNHO",
                                     "JULHO", "AGOSTO", "SETEMBRO", "OUTUBRO", "NOVEMBRO", "DEZEMBRO"};
const char* const kMonthLower[12] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho",
                                     "julho", "agosto", "setembro", "outubro", "novembro", "dezembro"};
const char* const kMonEnglish[12] = {"JAN", "FEB", "MAR", "APR", "MAY", "JUN",
                                     "JUL", "AUG", "SEP", "OCT", "NOV", "DEC"};
const char* const kDayUpper[7] = {"DOMINGO", "SEGUNDA-FEIRA", "TERÇA-FEIRA", "QUARTA-FEIRA",
                                  "QUINTA-FEIRA", "SEXTA-FEIRA", "SÁBADO"};
const char* const kDayLower[7] = {"domingo", "segunda-feira", "terça-feira", "quarta-feira",
                                  "quinta-feira", "sexta-feira", "sábado"};
const char* const kDyUpper[7] = {"DOM", "SEG", "TER", "QUA", "QUI", "SEX", "SÁB"};
const char* const kDyLower[7] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};
const char* const kRoman[12] = {"I", "II", "III", "IV", "V", "VI", "VII", "VIII", "IX", "X", "XI", "XII"};

char up(char c) { return (c >= 'a' && c <= 'z') ? char(c - 32) : c; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }
bool isAlpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

// Does the model continue at `i` with the element `el` (case-insensitive)?
bool at(std::string_view s, size_t i, std::string_view el)
{
    // i must not exceed s.size(), or the unsigned subtraction wraps. Only the model is raised to
    // upper case, so el has to be given in capitals.
    if (s.size() - i < el.size()) return false;
    for (size_t k = 0; k < el.size(); ++k)
        if (up(s[i + k]) != el[k]) return false;
    return true;
}

size_t utf8Length(std::string_view s)
{
    size_t n = 0;
    for (unsigned char c : s) n += (c & 0xC0) != 0x80;
    return n;
}

enum class Case { Upper, Lower, Initcap };

Case caseOf(std::string_view model, size_t i)
{
    const char a = model[i];
    const char b = i + 1 < model.size() ? model[i + 1] : 'X';
    if (a >= 'a' && a <= 'z') return Case::Lower;
    if (b >= 'a' && b <= 'z') return Case::Initcap;
    return Case::Upper;
}

// Names start with an ASCII letter, so initcap is "lower with the first byte raised".
void appendName(std::string& out, const char* upper, const char* lower, Case c, size_t padTo)
{
    const size_t start = out.size();
    out += c == Case::Upper ? upper : lower;
    if (c == Case::Initcap) out[start] = up(out[start]);
    // Padding counts characters, not bytes, so accented names line up: "MARÇO" is 6 bytes but 5
    // characters, and padded to 9 it gets 4 blanks.
    for (size_t n = utf8Length(upper); n < padTo; ++n) out += ' ';
}

void appendNumber(std::string& out, long long v, int width, bool fill)
{
    char buf[24];
    int n = std::snprintf(buf, sizeof buf, "%lld", v < 0 ? -v : v);
    if (v < 0) out += '-';
    if (fill)
        for (int k = n; k < width; ++k) out += '0';
    out.append(buf, size_t(n));
}

int weekday0(std::int64_t days)   // 0 = Sunday
{
    // Day 0 was a Saturday, hence the 6; adding 7 keeps the remainder from going negative for
    // earlier days. Day 1 gives (1 + 13) % 7 = 0, Sunday.
    return int(((days % 7) + 7 + 6) % 7);
}

// Case-insensitive prefix match of an UTF-8 name in text; accents compare as written.
bool matchName(std::string_view text, size_t pos, const char* upper, const char* lower, size_t& len)
{
    // pos must not exceed text.size(). Each byte may match either case, so mixed case passes, and
    // len is written only on a match.
    const std::string_view u(upper), l(lower);
    if (text.size() - pos < u.size()) return false;
    for (size_t k = 0; k < u.size(); ++k)
        if (text[pos + k] != u[k] && text[pos + k] != l[k]) return false;
    len = u.size();
    return true;
}

void setError(std::string* error, const char* text)
{
    if (error) *error = text;
}

void currentYearMonth(int& year, int& month)
{
    Parts p = decode(now());
    year = p.year;
    month = p.month;
}

} // namespace

bool isLeap(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) return 0;
    return month == 2 && isLeap(year) ? 29 : kDays[month - 1];
}

// Fields are not checked here; parse and parseSessionDate do that before calling. The time is
// added even before day 0, so 1899-12-29 18:00 is -1 + 0.75 = -0.25.
double encode(const Parts& p)
{
    const double days = double(daysFromCivil(p.year, unsigned(p.month), unsigned(p.day)) + kEpochShift);
    return days + (p.hour * 3600.0 + p.minute * 60.0 + p.second) / 86400.0;
}

Parts decode(double dayNumber)
{
    Parts p;
    // Non-finite or very large input yields the default Parts, midnight of day 0, and keeps the
    // conversion below within integer range.
    if (!std::isfinite(dayNumber) || std::fabs(dayNumber) > 4e6) return p;
    // Rounding to whole seconds comes before the split, so 23:59:59.6 carries into the next day
    // instead of producing second 60.
    const auto total = std::int64_t(std::llround(dayNumber * 86400.0));
    std::int64_t days = total / 86400, secs = total % 86400;
    // Division truncates toward zero, so a negative remainder borrows a day: -0.25 is -21600
    // seconds, which becomes day -1 with 64800 seconds, 18:00.
    if (secs < 0) { secs += 86400; --days; }
    civilFromDays(days - kEpochShift, p.year, p.month, p.day);
    p.hour = int(secs / 3600);
    p.minute = int(secs / 60 % 60);
    p.second = int(secs % 60);
    return p;
}

double now()
{
    using namespace std::chrono;
    const auto t = system_clock::now();
    const std::time_t secs = system_clock::to_time_t(t);
    const auto ms = duration_cast<milliseconds>(t.time_since_epoch()).count() % 1000;
    std::tm tm{};
    localtime_r(&secs, &tm);
    Parts p{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec};
    return encode(p) + double(ms) / 86400000.0;
}

// No model is rejected: letters that form no known element are copied as they are, where parse
// reports ORA-01821.
std::string format(double dayNumber, std::string_view m)
{
    const Parts p = decode(dayNumber);
    // Counted from the rounded fields rather than from dayNumber, so weekday, day of year and J
    // agree with the printed date when rounding passed midnight.
    const std::int64_t days = daysFromCivil(p.year, unsigned(p.month), unsigned(p.day)) + kEpochShift;
    const int dayOfYear = int(days - (daysFromCivil(p.year, 1, 1) + kEpochShift)) + 1;
    std::string out;
    out.reserve(m.size() + 8);
    bool fm = false;   // fill mode toggled by FM: no leading zeros, no name padding
    size_t i = 0;
    // len is the length of the element in the model, not of the output: HH24 prints two digits but
    // moves i by 4.
    auto num = [&](long long v, int width, size_t len) { appendNumber(out, v, width, !fm); i += len; };
    while (i < m.size()) {
        const char c = m[i];
        if (c == '"') {
            size_t e = m.find('"', i + 1);
            if (e == std::string_view::npos) e = m.size();
            out.append(m.substr(i + 1, e - i - 1));
            i = e + 1;
            continue;
        }
        if (!isAlpha(c)) { out += c; ++i; continue; }
        const int h12 = p.hour % 12 == 0 ? 12 : p.hour % 12;
        // Longer elements are tested before their own prefixes: YYYY before YY, MONTH before MON,
        // and DDD, DAY and DY before D. A new element has to keep that order, or the shorter one
        // takes its first letters and the rest is read as something else.
        if (at(m, i, "FM")) { fm = !fm; i += 2; }
        else if (at(m, i, "SYYYY")) num(p.year, 4, 5);
        else if (at(m, i, "YYYY") || at(m, i, "RRRR")) num(p.year, 4, 4);
        else if (at(m, i, "YYY")) num(p.year % 1000, 3, 3);
        else if (at(m, i, "YY") || at(m, i, "RR")) num(p.year % 100, 2, 2);
        else if (at(m, i, "Y")) num(p.year % 10, 1, 1);
        else if (at(m, i, "MONTH")) {
            // 9 is the length of FEVEREIRO, the longest month name, so columns align unless FM is
            // on; weekdays use 13 for SEGUNDA-FEIRA.
            appendName(out, kMonthUpper[p.month - 1], kMonthLower[p.month - 1], caseOf(m, i), fm ? 0 : 9);
            i += 5;
        } else if (at(m, i, "MON")) {
            // Abbreviation: the first three letters of the name (all ASCII in Portuguese).
            std::string u(kMonthUpper[p.month - 1], 3), l(kMonthLower[p.month - 1], 3);
            appendName(out, u.c_str(), l.c_str(), caseOf(m, i), 0);
            i += 3;
        } else if (at(m, i, "MM")) num(p.month, 2, 2);
        else if (at(m, i, "MI")) num(p.minute, 2, 2);
        else if (at(m, i, "RM")) { out += kRoman[p.month - 1]; i += 2; }
        else if (at(m, i, "DDD")) num(dayOfYear, 3, 3);
        else if (at(m, i, "DD")) num(p.day, 2, 2);
        else if (at(m, i, "DAY")) {
            const int w = weekday0(days);
            appendName(out, kDayUpper[w], kDayLower[w], caseOf(m, i), fm ? 0 : 13);
            i += 3;
        } else if (at(m, i, "DY")) {
            const int w = weekday0(days);
            appendName(out, kDyUpper[w], kDyLower[w], caseOf(m, i), 0);
            i += 2;
        } else if (at(m, i, "D")) num(weekday0(days) + 1, 1, 1);
        else if (at(m, i, "HH24")) num(p.hour, 2, 4);
        else if (at(m, i, "HH12")) num(h12, 2, 4);
        else if (at(m, i, "HH")) num(h12, 2, 2);
        else if (at(m, i, "SSSSS")) num(p.hour * 3600 + p.minute * 60 + p.second, 5, 5);
        else if (at(m, i, "SS")) num(p.second, 2, 2);
        else if (at(m, i, "AM") || at(m, i, "PM")) {
            // The hour picks AM or PM and the model only gives the case: "am" at 15:00 prints
            // "pm".
            const bool lower = m[i] >= 'a';
            out += p.hour < 12 ? (lower ? "am" : "AM") : (lower ? "pm" : "PM");
            i += 2;
        } else if (at(m, i, "Q")) num((p.month - 1) / 3 + 1, 1, 1);
        else if (at(m, i, "J")) num(days + 2415019, 7, 1);
        else if (at(m, i, "WW")) num((dayOfYear - 1) / 7 + 1, 2, 2);
        else if (at(m, i, "W")) num((p.day - 1) / 7 + 1, 1, 1);
        else { out += c; ++i; }
    }
    return out;
}

std::optional<double> parse(std::string_view text, std::string_view oracleModel)
{
    return parse(text, oracleModel, nullptr);
}

std::optional<double> parse(std::string_view t, std::string_view m, std::string* error)
{
    // -1 marks a field the text did not supply. A missing year or month comes from the current
    // date, a missing day is 1 and a missing time is midnight, so empty text gives the first of
    // the current month.
    int year = -1, month = -1, day = -1, hour = 0, minute = 0, second = 0;
    int twoDigitYear = -1;        // YY / RR given with two digits
    bool rr = false, pm = false, meridian = false, twelveHour = false;
    size_t i = 0, pos = 0;

    // Reads up to `maxDigits` digits; false (ORA-01858) when none is there.
    auto readInt = [&](size_t maxDigits, int& v, size_t* count = nullptr) {
        while (pos < t.size() && t[pos] == ' ') ++pos;
        // The digit limit lets models without separators work: "05032024" under DDMMYYYY splits
        // into 05, 03 and 2024.
        size_t n = 0;
        v = 0;
        while (pos < t.size() && n < maxDigits && isDigit(t[pos])) { v = v * 10 + (t[pos] - '0'); ++pos; ++n; }
        if (count) *count = n;
        if (n == 0) { setError(error, "ORA-01858: a non-numeric character was found where a numeric was expected"); return false; }
        return true;
    };

    while (i < m.size()) {
        // The text may end before the model: the remaining elements keep their defaults.
        if (pos >= t.size()) break;
        const char c = m[i];
        if (c == '"') {
            size_t e = m.find('"', i + 1);
            if (e == std::string_view::npos) e = m.size();
            const std::string_view lit = m.substr(i + 1, e - i - 1);
            // Quoted text must be present in full, compared without regard to ASCII case; text
            // that runs out inside it is an error, unlike text that ends between elements.
            for (char lc : lit) {
                if (pos >= t.size() || up(t[pos]) != up(lc)) {
                    setError(error, "ORA-01861: literal does not match format string");
                    return std::nullopt;
                }
                ++pos;
            }
            i = e + 1;
            continue;
        }
        // Bytes from 0x80 up end the run, so an accented letter is not swallowed as punctuation.
        if (!isAlpha(c)) {
            // Punctuation in the model matches any run of punctuation (or none) in the text.
            ++i;
            while (pos < t.size() && !isDigit(t[pos]) && !isAlpha(t[pos]) && (unsigned char)t[pos] < 0x80) ++pos;
            continue;
        }
        if (at(m, i, "FM") || at(m, i, "FX")) { i += 2; continue; }
        if (at(m, i, "SYYYY") || at(m, i, "YYYY") || at(m, i, "RRRR")) {
            const bool isR = at(m, i, "RRRR");
            i += at(m, i, "SYYYY") ? 5 : 4;
            size_t n = 0;
            if (!readInt(4, year, &n)) return std::nullopt;
            // A short year under RRRR goes through the RR century rule; under YYYY, "24" stays
            // year 24.
            if (n <= 2 && isR) { twoDigitYear = year; rr = true; }
        } else if (at(m, i, "YY") || at(m, i, "RR")) {
            rr = up(m[i]) == 'R';
            i += 2;
            size_t n = 0;
            // Up to four digits are accepted, so a year written in full is kept and the century
            // rule applies to one or two digits only.
            if (!readInt(4, year, &n)) return std::nullopt;
            if (n <= 2) twoDigitYear = year;
        } else if (at(m, i, "MONTH") || at(m, i, "MON") || at(m, i, "RM")) {
            const bool roman = at(m, i, "RM");
            i += at(m, i, "MONTH") ? 5 : (roman ? 2 : 3);
            while (pos < t.size() && t[pos] == ' ') ++pos;
            int found = -1;
            size_t len = 0;
            if (roman) {
                for (int k = 0; k < 12; ++k) {   // the longest numeral wins: XII over XI over X
                    std::string lower(kRoman[k]);
                    for (char& ch : lower) ch = char(ch + 32);
                    size_t l = 0;
                    if (matchName(t, pos, kRoman[k], lower.c_str(), l) && l > len) { found = k; len = l; }
                }
            } else {
                // Full names go first: with the abbreviations first, "MARÇO" would match MAR and
                // leave "ÇO" behind. MON and MONTH both accept either form, and the English
                // abbreviations, such as FEB or APR, are the last resort.
                for (int k = 0; k < 12 && found < 0; ++k)
                    if (matchName(t, pos, kMonthUpper[k], kMonthLower[k], len)) found = k;
                for (int k = 0; k < 12 && found < 0; ++k) {
                    std::string u(kMonthUpper[k], 3), l(kMonthLower[k], 3);
                    if (matchName(t, pos, u.c_str(), l.c_str(), len)) found = k;
                }
                for (int k = 0; k < 12 && found < 0; ++k) {
                    std::string l(kMonEnglish[k]);
                    for (char& ch : l) ch = char(ch + 32);
                    if (matchName(t, pos, kMonEnglish[k], l.c_str(), len)) found = k;
                }
            }
            if (found < 0) { setError(error, "ORA-01843: not a valid month"); return std::nullopt; }
            month = found + 1;
            pos += len;
        } else if (at(m, i, "MM")) {
            i += 2;
            if (!readInt(2, month)) return std::nullopt;
        } else if (at(m, i, "MI")) {
            i += 2;
            if (!readInt(2, minute)) return std::nullopt;
        } else if (at(m, i, "DDD")) {
            // Printed by format but not read back here; the comma expression stores the text and
            // then yields nullopt.
            return setError(error, "ORA-01821: date format not recognized"), std::nullopt;
        } else if (at(m, i, "DD")) {
            i += 2;
            if (!readInt(2, day)) return std::nullopt;
        } else if (at(m, i, "DAY") || at(m, i, "DY")) {
            i += at(m, i, "DAY") ? 3 : 2;
            size_t len = 0;
            // The weekday is checked as a name and skipped; it is not compared with the date. Full
            // names go before abbreviations for the same reason as with months.
            bool ok = false;
            for (int k = 0; k < 7 && !ok; ++k) ok = matchName(t, pos, kDayUpper[k], kDayLower[k], len);
            for (int k = 0; k < 7 && !ok; ++k) ok = matchName(t, pos, kDyUpper[k], kDyLower[k], len);
            if (!ok) { setError(error, "ORA-01846: not a valid day of the week"); return std::nullopt; }
            pos += len;
        } else if (at(m, i, "HH24")) {
            i += 4;
            if (!readInt(2, hour)) return std::nullopt;
        } else if (at(m, i, "HH12") || at(m, i, "HH")) {
            i += at(m, i, "HH12") ? 4 : 2;
            twelveHour = true;
            if (!readInt(2, hour)) return std::nullopt;
        } else if (at(m, i, "SS")) {
            i += 2;
            if (!readInt(2, second)) return std::nullopt;
        } else if (at(m, i, "AM") || at(m, i, "PM")) {
            i += 2;
            while (pos < t.size() && t[pos] == ' ') ++pos;
            if (pos + 2 > t.size() || up(t[pos + 1]) != 'M' || (up(t[pos]) != 'A' && up(t[pos]) != 'P')) {
                setError(error, "ORA-01855: AM/A.M. or PM/P.M. required");
                return std::nullopt;
            }
            meridian = true;
            pm = up(t[pos]) == 'P';
            pos += 2;
        } else {
            setError(error, "ORA-01821: date format not recognized");
            return std::nullopt;
        }
    }
    while (pos < t.size() && t[pos] == ' ') ++pos;
    if (pos < t.size()) {
        setError(error, "ORA-01830: date format picture ends before converting entire input string");
        return std::nullopt;
    }

    if (year < 0 || month < 0) {
        int cy, cm;
        currentYearMonth(cy, cm);
        if (year < 0) year = cy;
        if (month < 0) month = cm;
    }
    // With a current year of 2024, YY turns 99 into 2099, while RR turns 49 into 2049 and 50 into
    // 1950. From 2050 on, RR would turn 49 into 2149.
    if (twoDigitYear >= 0) {
        int cy, cm;
        currentYearMonth(cy, cm);
        const int century = cy / 100 * 100;
        if (!rr) year = century + twoDigitYear;
        else if (cy % 100 < 50) year = twoDigitYear < 50 ? century + twoDigitYear : century - 100 + twoDigitYear;
        else year = twoDigitYear < 50 ? century + 100 + twoDigitYear : century + twoDigitYear;
    }
    if (day < 0) day = 1;
    if (year < 1 || year > 9999) {
        setError(error, "ORA-01841: (full) year must be between -4713 and +9999, and not be 0");
        return std::nullopt;
    }
    if (month < 1 || month > 12) { setError(error, "ORA-01843: not a valid month"); return std::nullopt; }
    // Needs the final year, hence its place after the century step: whether 29/02 passes depends
    // on the resolved year.
    if (day < 1 || day > daysInMonth(year, month)) {
        setError(error, "ORA-01847: day of month must be between 1 and last day of month");
        return std::nullopt;
    }
    if (twelveHour || meridian) {
        if (hour < 1 || hour > 12) { setError(error, "ORA-01849: hour must be between 1 and 12"); return std::nullopt; }
        // The remainder turns 12 into 0 before the half-day is added: 12 AM is 0, 12 PM is 12 and
        // 3 PM is 15.
        if (meridian) hour = hour % 12 + (pm ? 12 : 0);
    } else if (hour > 23) {
        setError(error, "ORA-01850: hour must be between 0 and 23");
        return std::nullopt;
    }
    if (minute > 59) { setError(error, "ORA-01851: minutes must be between 0 and 59"); return std::nullopt; }
    if (second > 59) { setError(error, "ORA-01852: seconds must be between 0 and 59"); return std::nullopt; }
    return encode(Parts{year, month, day, hour, minute, second});
}

std::optional<double> parseSessionDate(std::string_view t)
{
    size_t pos = 0;
    // Stops after maxN digits and leaves the rest, so "05/03/20245" fails at the next sep(' '),
    // which meets the "5".
    auto digits = [&](size_t minN, size_t maxN, int& v) {
        size_t n = 0;
        v = 0;
        while (pos < t.size() && n < maxN && isDigit(t[pos])) { v = v * 10 + (t[pos] - '0'); ++pos; ++n; }
        return n >= minN;
    };
    auto sep = [&](char s) {
        if (pos < t.size() && t[pos] == s) { ++pos; return true; }
        return false;
    };
    Parts p;
    if (!digits(1, 2, p.day) || !sep('/') || !digits(1, 2, p.month) || !sep('/') || !digits(4, 4, p.year))
        return std::nullopt;
    if (pos < t.size()) {
        if (!sep(' ')) return std::nullopt;
        while (sep(' ')) {}
        if (!digits(1, 2, p.hour) || !sep(':') || !digits(2, 2, p.minute)) return std::nullopt;
        // Seconds are optional, but a second colon commits the text to two more digits.
        if (sep(':') && !digits(2, 2, p.second)) return std::nullopt;
        if (pos < t.size()) return std::nullopt;
    }
    if (p.year < 1 || p.month < 1 || p.month > 12 || p.day < 1 || p.day > daysInMonth(p.year, p.month)
        || p.hour > 23 || p.minute > 59 || p.second > 59)
        return std::nullopt;
    return encode(p);
}

std::optional<double> parseInSessionFormat(std::string_view text, std::string_view model, std::string* error)
{
    // the usual format has a quick reader; anything else, and every error, takes the general one
    if (model == "DD/MM/YYYY")
        if (auto d = parseSessionDate(text)) return d;
    // Also reached when the quick reader refused, so looser text such as "5-3-2024" or one with a
    // trailing blank can still be read.
    std::string full(model);
    bool hasHour = false;
    for (size_t i = 0; i + 1 < full.size(); ++i) hasHour = hasHour || (up(full[i]) == 'H' && up(full[i + 1]) == 'H');
    // The added elements do not force a time, as parse stops at the end of the text and leaves
    // midnight.
    if (!hasHour) full += " HH24:MI:SS";
    return parse(text, full, error);
}

} // namespace engine::dates
