/*
 * Converts between calendar fields, Qt dates, text and a double whose whole part is the day and
 * whose fraction is the time. Values are built by encode and fromQt under one sign rule, and split
 * undoes that rule for the methods that read fields back. format walks a pattern and writes
 * fields, while tryParse walks one and consumes text; both let an "m" after an hour mean minutes.
 * fromString and toString build on these two with the patterns and separators of formatSettings,
 * so a change to those settings alters both reading and writing.
 */
#include "platform/core/DateTime.h"
#include <cmath>
#include <QDate>
#include <QDateTime>
#include <QTime>
#include "platform/core/Formats.h"
#include "platform/core/Variant.h"

namespace plat {

namespace {

constexpr double kMsPerDay = 86400000.0;
// Julian day of 1899-12-30; a constant so that encoding works during static initialisation.
constexpr qint64 kEpochJd = 2415019;

const char* const kLongMonths[] = {"janeiro", "fevereiro", "março", "abril", "maio", "junho",
                                   "julho", "agosto", "setembro", "outubro", "novembro",
                                   "dezembro"};
const char* const kShortMonths[] = {"jan", "fev", "mar", "abr", "mai", "jun",
                                    "jul", "ago", "set", "out", "nov", "dez"};
// Starts at Sunday because format indexes it with dayOfWeek() - 1.
const char* const kLongDays[] = {"domingo", "segunda-feira", "terça-feira", "quarta-feira",
                                 "quinta-feira", "sexta-feira", "sábado"};
const char* const kShortDays[] = {"dom", "seg", "ter", "qua", "qui", "sex", "sáb"};

// Whole days and milliseconds of the day, the time rounded to the millisecond.
void split(double d, qint64& day, qint64& ms)
{
    // Truncation goes toward zero and the fraction is taken as a distance, so -1.25 is day -1 at
    // 06:00, not day -2 at 18:00.
    day = qint64(std::trunc(d));
    ms = qint64(std::llround(std::fabs(d - double(day)) * kMsPerDay));
    // Rounding can reach a full 24 hours, which is no valid time of day. For 1.999999999999 the
    // milliseconds round to 86400000, and the result becomes day 2 at midnight.
    if (ms >= qint64(kMsPerDay)) {
        ms -= qint64(kMsPerDay);
        day += d < 0 ? -1 : 1;
    }
}

// Appends v with at least width digits, without a string of its own (a grid formats a date per
// painted cell); a negative value is written as the general routine writes it.
void appendNumber(QString& out, int v, int width)
{
    if (v < 0) {
        out += QString::number(v).rightJustified(width, u'0');
        return;
    }
    // Digits are collected lowest first and then written in reverse, so 7 with width 2 is stored
    // as '7', '0' and comes out as "07". An int needs at most ten digits; width must not exceed
    // the buffer's twelve.
    char16_t digits[12];
    int n = 0;
    // The body runs at least once so that zero still yields a digit.
    do {
        digits[n++] = char16_t(u'0' + v % 10);
        v /= 10;
    } while (v > 0);
    for (; n < width; ++n) digits[n] = u'0';
    while (n > 0) out += QChar(digits[--n]);
}

} // namespace

DateTime DateTime::encode(int year, int month, int day, int hour, int minute, int second, int msec)
{
    QDate date(year, month, day);
    // The year is checked apart from the date because QDate also accepts years outside 1 to 9999.
    // This is the check that addMonths and tryParse rely on for impossible dates.
    if (year < 1 || year > 9999 || !date.isValid() || hour < 0 || hour > 23 || minute < 0 ||
        minute > 59 || second < 0 || second > 59 || msec < 0 || msec > 999)
        throw ConversionError("Data ou hora inválida");
    double days = double(date.toJulianDay() - kEpochJd);
    // 1899-12-29 at 06:00 has days = -1 and t = 0.25, and must be stored as -1.25 for split to
    // read the same day and time back.
    double t = (hour * 3600000.0 + minute * 60000.0 + second * 1000.0 + msec) / kMsPerDay;
    // Before the epoch the fraction still counts forward from midnight.
    return DateTime(days < 0 ? days - t : days + t);
}

DateTime DateTime::now() { return fromQt(QDateTime::currentDateTime()); }
DateTime DateTime::today() { return now().datePart(); }

DateTime DateTime::fromQt(const QDateTime& dt)
{
    // An invalid Qt value becomes day 0 at midnight, which can't be told apart from a real
    // 1899-12-30.
    if (!dt.isValid()) return DateTime(0);
    double days = double(dt.date().toJulianDay() - kEpochJd);
    double t = dt.time().msecsSinceStartOfDay() / kMsPerDay;
    return DateTime(days < 0 ? days - t : days + t);
}

QDate DateTime::toQDate() const
{
    qint64 day, ms;
    split(d_, day, ms);
    return QDate::fromJulianDay(day + kEpochJd);
}

QDateTime DateTime::toQt() const
{
    qint64 day, ms;
    split(d_, day, ms);
    // split keeps the milliseconds below one day, as QTime requires.
    return QDateTime(QDate::fromJulianDay(day + kEpochJd), QTime::fromMSecsSinceStartOfDay(int(ms)));
}

DateTime DateTime::datePart() const { return DateTime(std::trunc(d_)); }
// The fraction is made positive for days before the epoch too: -1.25 gives 0.25. Unlike
// decodeTime, this doesn't round to the millisecond.
DateTime DateTime::timePart() const { return DateTime(std::fabs(d_ - std::trunc(d_))); }

void DateTime::decode(int& year, int& month, int& day) const
{
    // Going through split means that a time rounding up to midnight also moves the date, so decode
    // and decodeTime describe the same instant.
    QDate d = toQDate();
    year = d.year();
    month = d.month();
    day = d.day();
}

void DateTime::decodeTime(int& hour, int& minute, int& second, int& msec) const
{
    qint64 day, ms;
    split(d_, day, ms);
    hour = int(ms / 3600000);
    minute = int(ms / 60000 % 60);
    second = int(ms / 1000 % 60);
    msec = int(ms % 1000);
}

int DateTime::dayOfWeek() const
{
    qint64 day, ms;
    split(d_, day, ms);
    // Day 0 was a Saturday: (0 + 7 + 6) % 7 + 1 = 7. Adding 7 after the first remainder keeps days
    // before the epoch from giving a negative result, so day -1 gives 6, a Friday.
    return int(((day % 7) + 7 + 6) % 7) + 1;
}

DateTime DateTime::addMonths(int n) const
{
    int y, m, d;
    decode(y, m, d);
    // Months are counted from year 0 with January as 0, so that division and remainder carry over
    // the year: January 2023 minus one month is 24275, which is year 2022, remainder 11, December.
    int total = y * 12 + (m - 1) + n;
    int ny = total / 12, nm = total % 12 + 1;
    // The day is cut to the length of the target month, so 31 January 2023 plus one month is 28
    // February. Adding another month then gives 28 March, not the 31st.
    int last = QDate(ny, nm, 1).daysInMonth();
    qint64 day, ms;
    split(d_, day, ms);
    // Only the date is encoded here, and the time of day is put back afterwards with the same sign
    // rule as in encode. A target year outside 1 to 9999 throws.
    DateTime r = encode(ny, nm, std::min(d, last));
    double t = ms / kMsPerDay;
    return DateTime(r.d_ < 0 ? r.d_ - t : r.d_ + t);
}

QString DateTime::format(const QString& pattern) const
{
    const auto& fs = formatSettings();
    int y, mo, d, h, mi, s, ms;
    decode(y, mo, d);
    decodeTime(h, mi, s, ms);
    const int dow = dayOfWeek();
    QString out;
    // Set by an hour field and cleared by the other fields, but left alone by separators and
    // literal text, so that "hh:mm" still reads its "mm" as minutes.
    bool lastWasHour = false;
    const qsizetype n = pattern.size();
    out.reserve(n + 16);
    // Length of the run of one letter starting at i, ignoring case; c must be given in lower case.
    auto run = [&](qsizetype i, QChar c) {
        qsizetype j = i;
        while (j < n && pattern[j].toLower() == c) ++j;
        return j - i;
    };
    for (qsizetype i = 0; i < n;) {
        QChar c = pattern[i];
        QChar lc = c.toLower();
        if (c == u'"' || c == u'\'') {
            qsizetype e = pattern.indexOf(c, i + 1);
            // An unclosed quote takes the rest of the pattern as literal text.
            if (e < 0) e = n;
            out += pattern.mid(i + 1, e - i - 1);
            i = e + 1;
            continue;
        }
        if (lc == u'd') {
            // Five d's expand to the configured short date by a nested call, so shortDateFormat
            // must not itself contain such a run, or a "c", or the recursion would not end.
            qsizetype k = run(i, u'd');
            if (k <= 2) appendNumber(out, d, int(k));
            else if (k == 3) out += QString::fromUtf8(kShortDays[dow - 1]);
            else if (k == 4) out += QString::fromUtf8(kLongDays[dow - 1]);
            else if (k == 5) out += format(fs.shortDateFormat);
            else out += format(QStringLiteral("dddd, d 'de' mmmm 'de' yyyy"));
            i += k;
            lastWasHour = false;
        } else if (lc == u'm') {
            qsizetype k = run(i, u'm');
            if (lastWasHour && k <= 2) appendNumber(out, mi, int(k));
            else if (k <= 2) appendNumber(out, mo, int(k));
            else if (k == 3) out += QString::fromUtf8(kShortMonths[mo - 1]);
            else out += QString::fromUtf8(kLongMonths[mo - 1]);
            i += k;
            lastWasHour = false;
        } else if (lc == u'y') {
            qsizetype k = run(i, u'y');
            if (k <= 2) appendNumber(out, y % 100, 2);
            else appendNumber(out, y, 4);
            i += k;
            lastWasHour = false;
        } else if (lc == u'h') {
            qsizetype k = run(i, u'h');
            appendNumber(out, h, k == 1 ? 1 : 2);
            i += k;
            lastWasHour = true;
        } else if (lc == u'n') {
            qsizetype k = run(i, u'n');
            appendNumber(out, mi, k == 1 ? 1 : 2);
            i += k;
            lastWasHour = false;
        } else if (lc == u's') {
            qsizetype k = run(i, u's');
            appendNumber(out, s, k == 1 ? 1 : 2);
            i += k;
            lastWasHour = false;
        } else if (lc == u'z') {
            qsizetype k = run(i, u'z');
            // Three or more z's pad to three digits, so 7 ms gives "007"; one or two write it
            // unpadded as "7".
            appendNumber(out, ms, k >= 3 ? 3 : 1);
            i += k;
            lastWasHour = false;
        } else if (lc == u'c' ) {
            out += toString();
            ++i;
            lastWasHour = false;
        } else if (c == u'/') {
            out += fs.dateSeparator;
            ++i;
        } else if (c == u':') {
            out += fs.timeSeparator;
            ++i;
        } else {
            // Unknown characters are copied as they are. Words holding pattern letters need
            // quotes, as 'de' does in the long date above, or their "d" would print the day.
            out += c;
            ++i;
        }
    }
    return out;
}

bool DateTime::tryParse(const QString& text, const QString& pattern, DateTime& out)
{
    const auto& fs = formatSettings();
    // -1 marks a date field the pattern didn't supply, while missing time fields count as zero.
    int y = -1, mo = -1, d = -1, h = 0, mi = 0, s = 0, ms = 0;
    int yearDigits = 4;
    bool lastWasHour = false;
    const QString t = text.trimmed();
    qsizetype ti = 0;
    const qsizetype n = pattern.size();
    // Reads up to maxDigits digits and returns how many it found, 0 meaning none. The cap is what
    // splits text without separators: under "ddmmyyyy", "05032024" gives 5, 3 and 2024.
    auto number = [&](int maxDigits, int& value) {
        qsizetype start = ti;
        int v = 0;
        while (ti < t.size() && ti - start < maxDigits && t[ti] >= u'0' && t[ti] <= u'9')
            v = v * 10 + (t[ti++].unicode() - '0');
        value = v;
        return int(ti - start);
    };
    for (qsizetype i = 0; i < n;) {
        QChar c = pattern[i], lc = c.toLower();
        qsizetype k = 1;
        while (i + k < n && pattern[i + k].toLower() == lc && lc.isLetter()) ++k;
        if (lc == u'd' || lc == u'm' || lc == u'y' || lc == u'h' || lc == u'n' || lc == u's' ||
            lc == u'z') {
            int v = 0, got;
            if (lc == u'y') {
                got = number(k <= 2 ? 2 : 4, v);
                if (got == 0) return false;
                // The digits actually typed are kept, not the pattern's width, so "24" under
                // "yyyy" still gets a century below.
                yearDigits = got;
                y = v;
            } else if (lc == u'z') {
                if (number(3, v) == 0) return false;
                ms = v;
            } else {
                if (number(2, v) == 0) return false;
                if (lc == u'd') d = v;
                else if (lc == u'm') { if (lastWasHour) mi = v; else mo = v; }
                else if (lc == u'h') h = v;
                else if (lc == u'n') mi = v;
                else s = v;
            }
            lastWasHour = lc == u'h';
            i += k;
            continue;
        }
        if (c == u' ') {
            // One space in the pattern needs at least one in the text and swallows the whole run
            // of them.
            if (ti >= t.size() || t[ti] != u' ') return false;
            while (ti < t.size() && t[ti] == u' ') ++ti;
        } else {
            QChar want = c == u'/' ? fs.dateSeparator : c == u':' ? fs.timeSeparator : c;
            if (ti >= t.size() || t[ti] != want) return false;
            ++ti;
        }
        ++i;
    }
    // Leftover text is a failure. This lets fromString try the bare date first and still reach the
    // patterns with a time.
    if (ti != t.size()) return false;
    if (y >= 0 && yearDigits <= 2) {
        int now = QDate::currentDate().year();
        // The century is chosen so that the year falls in the hundred years starting at base. With
        // a current year of 2024 and a window of 50, base is 1974: 80 becomes 1980, while 30 first
        // becomes 1930 and then 2030.
        int base = now - fs.twoDigitYearWindow;
        y += base / 100 * 100;
        if (y < base) y += 100;
    }
    // Without date fields the result is a bare fraction on day 0, so "10:30" gives 0.4375. The
    // ranges are checked here because this path doesn't go through encode.
    if (y < 0 && mo < 0 && d < 0) {
        // Time only.
        if (h > 23 || mi > 59 || s > 59 || ms > 999) return false;
        out = DateTime((h * 3600000.0 + mi * 60000.0 + s * 1000.0 + ms) / kMsPerDay);
        return true;
    }
    // A missing year means the current one and a missing day the first, but a date without a month
    // is refused.
    if (y < 0) y = QDate::currentDate().year();
    if (d < 0) d = 1;
    if (mo < 0) return false;
    try {
        // encode throws before the assignment, so out keeps its old value when the date is
        // impossible, such as 31/02.
        out = encode(y, mo, d, h, mi, s, ms);
    } catch (const ConversionError&) {
        return false;
    }
    return true;
}

DateTime DateTime::parse(const QString& text, const QString& pattern)
{
    DateTime r;
    if (!tryParse(text, pattern, r))
        throw ConversionError::notADate(text);
    return r;
}

DateTime DateTime::fromString(const QString& text)
{
    const auto& fs = formatSettings();
    const QString date = fs.shortDateFormat;
    // Each pattern has to match the whole trimmed text, and the first that does wins. The last two
    // accept a time alone, which lands on day 0.
    const QString patterns[] = {date, date + QStringLiteral(" hh:nn:ss"), date + QStringLiteral(" hh:nn"), QStringLiteral("hh:nn:ss"),
                                QStringLiteral("hh:nn")};
    DateTime r;
    for (const auto& p : patterns)
        if (tryParse(text, p, r)) return r;
    throw ConversionError::notADate(text);
}

QString DateTime::toString() const
{
    const auto& fs = formatSettings();
    qint64 day, ms;
    split(d_, day, ms);
    QString out;
    // Day 0 is left out when there is a time, so 0.25 prints only as a time. Exactly 0 still
    // prints its date, so the result isn't empty.
    if (day != 0 || ms == 0) out = format(fs.shortDateFormat);
    if (ms != 0) {
        if (!out.isEmpty()) out += u' ';
        out += format(fs.longTimeFormat);
    }
    return out;
}

} // namespace plat
