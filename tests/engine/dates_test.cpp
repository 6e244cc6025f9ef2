// Day numbers (days since 1899-12-30) and Oracle date models.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <ostream>
#include <string>

#include "engine/dates.h"

namespace {

using engine::dates::Parts;

// One date checked in both directions. Rows that leave out the time fields stand for midnight, so
// decoding them has to give 0 for hour, minute and second.
struct CalendarCase {
    Parts parts;
    double day;
};

// gtest prints the parameter with this when a row fails. The time is left out, so the two rows for
// 2026-12-15 print alike and the expected day number tells them apart.
std::ostream& operator<<(std::ostream& os, const CalendarCase& c)
{
    return os << c.parts.year << '-' << c.parts.month << '-' << c.parts.day;
}

class DateCalendar : public ::testing::TestWithParam<CalendarCase> {};

TEST_P(DateCalendar, EncodesAndDecodes)
{
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(engine::dates::encode(c.parts), c.day);
    // Decoding starts from the table's number and not from what encode returned, so an error in
    // encode cannot be hidden by the opposite error in decode.
    const Parts back = engine::dates::decode(c.day);
    EXPECT_EQ(back.year, c.parts.year);
    EXPECT_EQ(back.month, c.parts.month);
    EXPECT_EQ(back.day, c.parts.day);
    EXPECT_EQ(back.hour, c.parts.hour);
    EXPECT_EQ(back.minute, c.parts.minute);
    EXPECT_EQ(back.second, c.parts.second);
}

// The whole part counts days and the fraction is the time of day: 18:00 is 18/24 = 0.75, and
// 23:59:59 is 86399/86400. Day 2 is 1900-01-01, so 31 days of January and 28 of February lead to
// 61 for 1 March. Dates before the epoch are negative.
const CalendarCase kCalendar[] = {
    {{1899, 12, 30}, 0},
    {{1900, 1, 1}, 2},
    {{1900, 3, 1}, 61},            // 1900 is not a leap year
    {{2000, 2, 29}, 36585},        // 2000 is
    {{2000, 3, 1}, 36586},
    {{2026, 12, 15}, 46371},
    {{2026, 12, 15, 18, 0, 0}, 46371.75},
    {{2026, 12, 31, 23, 59, 59}, 46387 + 86399.0 / 86400},
    {{1899, 12, 29, 0, 0, 0}, -1},
    {{1, 1, 1}, -693593},
    {{9999, 12, 31}, 2958465},
};
INSTANTIATE_TEST_SUITE_P(Date, DateCalendar, ::testing::ValuesIn(kCalendar));

// 2100 is divisible by 100 but not by 400, so its February has 28 days, while 2400 keeps the leap
// day.
TEST(DateCalendarRules, LeapYearsAndMonthLengths)
{
    EXPECT_TRUE(engine::dates::isLeap(2024));
    EXPECT_FALSE(engine::dates::isLeap(2100));
    EXPECT_TRUE(engine::dates::isLeap(2400));
    EXPECT_EQ(engine::dates::daysInMonth(2024, 2), 29);
    EXPECT_EQ(engine::dates::daysInMonth(2100, 2), 28);
    EXPECT_EQ(engine::dates::daysInMonth(2026, 4), 30);
    EXPECT_EQ(engine::dates::daysInMonth(2026, 12), 31);
    // A month outside the calendar gives 0 days instead of an error, so no day number can fit in
    // it.
    EXPECT_EQ(engine::dates::daysInMonth(2026, 13), 0);
}

TEST(DateCalendarRules, DecodeRoundsToTheSecond)
{
    // 23:59:59.6 rounds into the next day; 10:00:00.4 stays.
    Parts p = engine::dates::decode(46371 + (86399.6 / 86400));
    // 86399.6 seconds round to 86400, a full day, which has to carry into the date. Without the
    // carry the result would be the 15th at 24:00:00.
    EXPECT_EQ(p.day, 16);
    EXPECT_EQ(p.hour, 0);
    p = engine::dates::decode(46371 + (36000.4 / 86400));
    // 36000.4 seconds round down to 36000, which is exactly 10 hours.
    EXPECT_EQ(p.hour, 10);
    EXPECT_EQ(p.second, 0);
}

TEST(DateCalendarRules, NowIsLocalTimeWithMilliseconds)
{
    const double n = engine::dates::now();
    // The bounds only bracket the clock. 46000 lies 371 days before 2026-12-15 (46371), so a
    // machine whose clock is set earlier than that fails here.
    EXPECT_GT(n, 46000);   // after 2025
    EXPECT_LT(n, 80000);
}

// A day number, a format model and the exact text expected, including padding blanks and accented
// letters.
struct FormatCase {
    double day;
    const char* model;
    const char* text;
};

// Many rows share a day number, so the model is what identifies a failing row.
std::ostream& operator<<(std::ostream& os, const FormatCase& c) { return os << c.model; }

class DateFormat : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DateFormat, Formats)
{
    EXPECT_EQ(engine::dates::format(GetParam().day, GetParam().model), GetParam().text);
}

// 46090 is Monday, 9 March 2026. D counts from Sunday as 1, so Monday gives 2. MONTH pads to nine
// characters, hence four blanks after MARÇO, and the letter case of the model sets the case of the
// name. The first FM drops the leading zero of the day and the second brings it back for the
// month. For 15 December, day 349 of the year, WW is 348 / 7 + 1 = 50 and W is 14 / 7 + 1 = 3.
const FormatCase kFormats[] = {
    {46371.75, "DD/MM/YYYY HH24:MI:SS", "15/12/2026 18:00:00"},
    {46371.75, "dd/mm/yy hh:mi pm", "15/12/26 06:00 pm"},
    {46371, "HH12", "12"},
    {46090.5, "FMDD/FMMM/YYYY", "9/03/2026"},          // FM toggles
    {46090, "DD-MON-RR", "09-MAR-26"},
    {46090, "Mon", "Mar"},
    {46090, "MONTH|", "MARÇO    |"},
    {46090, "fmmonth", "março"},
    {46090, "DAY|DY|D", "SEGUNDA-FEIRA|SEG|2"},
    {46096, "Dy D", "Dom 1"},
    {46102, "FMDay", "Sábado"},
    {46371, "\"Dia\" DD \"de\" FMMonth", "Dia 15 de Dezembro"},
    {46371, "DDD Q WW W", "349 4 50 3"},
    {46371, "YYYYMMDD", "20261215"},
    {46371, "J", "2461390"},
    {46371, "RM", "XII"},
    {46371.5 + 1.0 / 86400, "SSSSS", "43201"},
};
INSTANTIATE_TEST_SUITE_P(Date, DateFormat, ::testing::ValuesIn(kFormats));

// A row either gives the expected day or leaves it empty and names the error. The error text is
// not looked at when a day comes back.
struct ParseCase {
    const char* text;
    const char* model;
    std::optional<double> day;   // nullopt: rejected
    const char* error;           // fragment of the Oracle error when rejected
};

std::ostream& operator<<(std::ostream& os, const ParseCase& c) { return os << c.text << " / " << c.model; }

class DateParse : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DateParse, Parses)
{
    const auto& c = GetParam();
    std::string err;
    const auto d = engine::dates::parse(c.text, c.model, &err);
    // This has to be an ASSERT: the next check dereferences both optionals, and going on after a
    // mismatch would read an empty one.
    ASSERT_EQ(d.has_value(), c.day.has_value()) << err;
    if (d) {
        // Fractions such as 6.5/24 have no exact binary form. A tolerance of 1e-9 day is under a
        // tenth of a millisecond.
        EXPECT_NEAR(*d, *c.day, 1e-9);
    } else {
        EXPECT_NE(err.find(c.error), std::string::npos) << err;
    }
}

// The text may stop before the model does, but text left over after the model is ORA-01830. 12 AM
// is midnight (46371) and 12 PM is noon (46371.5). Month names are taken in Portuguese and, as Dec
// shows, in English too. Month 0 and an unknown month name share ORA-01843.
const ParseCase kParses[] = {
    {"15/12/2026", "DD/MM/YYYY", 46371, ""},
    {"5/1/2026", "DD/MM/YYYY", 46027, ""},
    {"15-12-2026", "DD/MM/YYYY", 46371, ""},            // any punctuation matches
    {"15122026", "DDMMYYYY", 46371, ""},
    {"15/12/2026", "DD/MM/YYYY HH24:MI:SS", 46371, ""},  // text may end before the model
    {"  15/12/2026 18:00  ", "DD/MM/YYYY HH24:MI", 46371.75, ""},
    {"2026-12-15T06:30", "YYYY-MM-DD\"T\"HH24:MI", 46371 + 6.5 / 24, ""},
    {"12:00 AM 15/12/2026", "HH:MI AM DD/MM/YYYY", 46371, ""},
    {"12:00 PM 15/12/2026", "HH:MI AM DD/MM/YYYY", 46371.5, ""},
    {"15 DEZEMBRO 2026", "DD MONTH YYYY", 46371, ""},
    {"15 março 2026", "DD MONTH YYYY", 46096, ""},
    {"15-Dec-2026", "DD-MON-YYYY", 46371, ""},
    {"15/XII/2026", "DD/RM/YYYY", 46371, ""},
    {"29/02/2024", "DD/MM/YYYY", 45351, ""},
    {"29/02/2025", "DD/MM/YYYY", std::nullopt, "ORA-01847"},
    {"31/04/2026", "DD/MM/YYYY", std::nullopt, "ORA-01847"},
    {"00/04/2026", "DD/MM/YYYY", std::nullopt, "ORA-01847"},
    {"15/00/2026", "DD/MM/YYYY", std::nullopt, "ORA-01843"},
    {"15 XYZ 2026", "DD MON YYYY", std::nullopt, "ORA-01843"},
    {"15/12/2026 24:00", "DD/MM/YYYY HH24:MI", std::nullopt, "ORA-01850"},
    {"15/12/2026 13:00 PM", "DD/MM/YYYY HH:MI AM", std::nullopt, "ORA-01849"},
    {"15/12/2026 10:60", "DD/MM/YYYY HH24:MI", std::nullopt, "ORA-01851"},
    {"15/12/2026 10:00:61", "DD/MM/YYYY HH24:MI:SS", std::nullopt, "ORA-01852"},
    {"15/12/2026 10", "DD/MM/YYYY", std::nullopt, "ORA-01830"},
    {"x15/12/2026", "DD/MM/YYYY", std::nullopt, "ORA-01858"},
    {"15/12/2026", "DD/MM/YYYY QQ", 46371, ""},           // unused trailing model elements
    {"15 12 2026", "DD \"de\" MM YYYY", std::nullopt, "ORA-01861"},
};
INSTANTIATE_TEST_SUITE_P(Date, DateParse, ::testing::ValuesIn(kParses));

TEST(DateParseYears, TwoDigitYearsFollowYyAndRrRules)
{
    // YY takes the current century; RR picks the century nearest to now (0-49 / 50-99 split).
    const int century = engine::dates::decode(engine::dates::now()).year / 100 * 100;
    // The expected years are worked out from the clock, so the test does not expire when the
    // century or its half changes.
    const int yearNow = engine::dates::decode(engine::dates::now()).year % 100;
    auto yearOf = [](const char* text, const char* model) {
        auto d = engine::dates::parse(text, model);
        // -1 stands for a refused text and equals none of the years expected below.
        return d ? engine::dates::decode(*d).year : -1;
    };
    EXPECT_EQ(yearOf("01/01/26", "DD/MM/YY"), century + 26);
    EXPECT_EQ(yearOf("01/01/99", "DD/MM/YY"), century + 99);
    EXPECT_EQ(yearOf("01/01/2026", "DD/MM/YY"), 2026);   // four digits are a full year
    // In 2026 RR reads 99 as 1999 and 10 as 2010. From 2050 on the near century for 10 is the next
    // one, so 2060 would give 2110.
    if (yearNow < 50) {
        EXPECT_EQ(yearOf("01/01/99", "DD/MM/RR"), century - 100 + 99);
        EXPECT_EQ(yearOf("01/01/10", "DD/MM/RR"), century + 10);
    } else {
        EXPECT_EQ(yearOf("01/01/10", "DD/MM/RR"), century + 100 + 10);
    }
}

TEST(DateParseDefaults, MissingDayIsTheFirstAndMissingYearIsThisYear)
{
    // The model has no date elements at all, so the date comes wholly from the defaults: day 1 of
    // the current month and year, with the time from the text.
    const auto d = engine::dates::parse("10:30", "HH24:MI");
    ASSERT_TRUE(d);
    const Parts p = engine::dates::decode(*d), now = engine::dates::decode(engine::dates::now());
    EXPECT_EQ(p.day, 1);
    EXPECT_EQ(p.month, now.month);
    EXPECT_EQ(p.year, now.year);
    EXPECT_EQ(p.hour, 10);
    EXPECT_EQ(p.minute, 30);
}

struct SessionCase {
    const char* text;
    std::optional<double> day;
};

std::ostream& operator<<(std::ostream& os, const SessionCase& c) { return os << '"' << c.text << '"'; }

class DateSession : public ::testing::TestWithParam<SessionCase> {};

TEST_P(DateSession, ParsesOnlyTheSessionFormat)
{
    const auto d = engine::dates::parseSessionDate(GetParam().text);
    // As in DateParse, the presence check must stop the test before the expected value is
    // dereferenced.
    ASSERT_EQ(d.has_value(), GetParam().day.has_value());
    if (d) {
        EXPECT_NEAR(*d, *GetParam().day, 1e-9);
    }
}

// No model is passed: the form is day/month/four-digit year with an optional HH:MI or HH:MI:SS.
// 1/2/2026 is 1 February (46054), so the day comes first. It is stricter than parse: a trailing
// blank, a two-digit year and a one-digit minute are refused.
const SessionCase kSession[] = {
    {"15/12/2026", 46371},
    {"1/2/2026", 46054},
    {"15/12/2026 18:00", 46371.75},
    {"15/12/2026 18:00:30", 46371.75 + 30.0 / 86400},
    {"29/02/2024", 45351},
    {"32/01/2026", std::nullopt},
    {"29/02/2025", std::nullopt},
    {"15/13/2026", std::nullopt},
    {"15/12/2026x", std::nullopt},
    {"15/12/2026 ", std::nullopt},
    {"15/12/2026 24:00", std::nullopt},
    {"15/12/2026 10:5", std::nullopt},
    {"15/12/26", std::nullopt},
    {"2026-12-15", std::nullopt},
    {"", std::nullopt},
};
INSTANTIATE_TEST_SUITE_P(Date, DateSession, ::testing::ValuesIn(kSession));

} // namespace
