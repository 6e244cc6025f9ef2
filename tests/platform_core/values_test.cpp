#include <functional>
#include <gtest/gtest.h>
#include <QDate>
#include <QDateTime>
#include "platform/core/Formats.h"
#include "platform/core/Variant.h"

using namespace plat;

namespace {

TEST(DateTimeDayNumbers, EncodeDecodeAroundTheEpoch)
{
    EXPECT_EQ(DateTime::encode(1899, 12, 30).days(), 0);
    EXPECT_EQ(DateTime::encode(1900, 1, 1).days(), 2);
    EXPECT_EQ(DateTime::encode(2024, 2, 29, 6).days(), 45351.25);
    EXPECT_EQ(DateTime::encode(1899, 12, 29, 6).days(), -1.25);   // fraction still counts forward
    int y, m, d, h, n, s, z;
    DateTime(-1.25).decode(y, m, d);
    DateTime(-1.25).decodeTime(h, n, s, z);
    EXPECT_EQ(QDate(y, m, d), QDate(1899, 12, 29));
    EXPECT_EQ(h, 6);
    DateTime(45351.999999999).decodeTime(h, n, s, z);   // rounds to the millisecond, no 24:00
    EXPECT_EQ(DateTime(45351.999999999).toQDate(), QDate(2024, 3, 1));
    EXPECT_EQ(h, 0);
    EXPECT_THROW(DateTime::encode(2023, 2, 29), ConversionError);
    EXPECT_THROW(DateTime::encode(2023, 1, 1, 24), ConversionError);
}

TEST(DateTimeDayNumbers, WeekdayMonthArithmeticAndQtRoundTrip)
{
    EXPECT_EQ(DateTime(0).dayOfWeek(), 7);                     // 1899-12-30 was a Saturday
    EXPECT_EQ(DateTime::encode(2024, 3, 3).dayOfWeek(), 1);    // a Sunday
    EXPECT_EQ(DateTime::encode(2024, 1, 31, 12).addMonths(1), DateTime::encode(2024, 2, 29, 12));
    EXPECT_EQ(DateTime::encode(2024, 3, 31).addMonths(-13), DateTime::encode(2023, 2, 28));
    EXPECT_EQ(DateTime::encode(2024, 3, 1) - DateTime::encode(2024, 2, 1), 29);
    EXPECT_EQ(DateTime::encode(2024, 5, 6, 7, 8, 9).datePart(), DateTime::encode(2024, 5, 6));
    const QDateTime q(QDate(2024, 5, 6), QTime(7, 8, 9, 10));
    EXPECT_EQ(DateTime::fromQt(q).toQt(), q);
}

struct DateFormatCase { const char* pattern; const char* expected; };
void PrintTo(const DateFormatCase& c, std::ostream* os) { *os << c.pattern; }

class DateFormats : public ::testing::TestWithParam<DateFormatCase> {};

TEST_P(DateFormats, WritePatternsWithPortugueseNames)
{
    const DateTime dt = DateTime::encode(2024, 3, 5, 14, 7, 9, 45);
    EXPECT_EQ(dt.format(QString::fromUtf8(GetParam().pattern)).toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Patterns, DateFormats, ::testing::Values(
    DateFormatCase{"dd/mm/yyyy", "05/03/2024"}, DateFormatCase{"d/m/yy", "5/3/24"},
    DateFormatCase{"dd/mm/yyyy hh:nn:ss", "05/03/2024 14:07:09"},
    DateFormatCase{"ddmmyyyyhhmmss", "05032024140709"},   // mm after hh is minutes
    DateFormatCase{"hh:mm", "14:07"}, DateFormatCase{"dddd, d 'de' mmmm", "terça-feira, 5 de março"},
    DateFormatCase{"ddd mmm", "ter mar"}, DateFormatCase{"yyyymmdd", "20240305"},
    DateFormatCase{"zzz", "045"}, DateFormatCase{"c", "05/03/2024 14:07:09"}));

struct ParseCase { const char* text; const char* pattern; bool ok; int y, m, d, h, n, s; };
void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.text << " as " << c.pattern; }

class DateParsing : public ::testing::TestWithParam<ParseCase> {};

TEST_P(DateParsing, ReadTextWrittenInAPattern)
{
    const auto& c = GetParam();
    DateTime r;
    ASSERT_EQ(DateTime::tryParse(QString::fromUtf8(c.text), QString::fromUtf8(c.pattern), r), c.ok)
        << c.text;
    if (c.ok) {
        EXPECT_EQ(r, DateTime::encode(c.y, c.m, c.d, c.h, c.n, c.s)) << c.text;
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, DateParsing, ::testing::Values(
    ParseCase{"05/03/2024", "dd/mm/yyyy", true, 2024, 3, 5, 0, 0, 0},
    ParseCase{"5/3/2024", "dd/mm/yyyy", true, 2024, 3, 5, 0, 0, 0},
    ParseCase{"05/03/2024 14:07:09", "dd/mm/yyyy hh:nn:ss", true, 2024, 3, 5, 14, 7, 9},
    ParseCase{"05032024140709", "ddmmyyyyhhmmss", true, 2024, 3, 5, 14, 7, 9},
    ParseCase{"31/02/2024", "dd/mm/yyyy", false, 0, 0, 0, 0, 0, 0},
    ParseCase{"05/03/2024x", "dd/mm/yyyy", false, 0, 0, 0, 0, 0, 0},
    ParseCase{"05-03-2024", "dd/mm/yyyy", false, 0, 0, 0, 0, 0, 0},
    ParseCase{"", "dd/mm/yyyy", false, 0, 0, 0, 0, 0, 0}));

struct FormatCase { const char* pattern; int y, m, d, h, n, s, z; const char* text; };
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.pattern << " -> " << c.text; }

class DateWriting : public ::testing::TestWithParam<FormatCase> {};

TEST_P(DateWriting, WritesEachPartWithItsDigits)
{
    const auto& c = GetParam();
    EXPECT_EQ(DateTime::encode(c.y, c.m, c.d, c.h, c.n, c.s, c.z).format(QString::fromUtf8(c.pattern)),
              QString::fromUtf8(c.text));
}

INSTANTIATE_TEST_SUITE_P(Patterns, DateWriting, ::testing::Values(
    FormatCase{"dd/mm/yyyy", 2024, 3, 5, 0, 0, 0, 0, "05/03/2024"},
    FormatCase{"d/m/yy", 2024, 3, 5, 0, 0, 0, 0, "5/3/24"},
    FormatCase{"d/m/yy", 2031, 12, 25, 0, 0, 0, 0, "25/12/31"},
    FormatCase{"yyyy-mm-dd", 5, 1, 9, 0, 0, 0, 0, "0005-01-09"},
    FormatCase{"yy", 2005, 1, 1, 0, 0, 0, 0, "05"},
    FormatCase{"yyyy", 123, 1, 1, 0, 0, 0, 0, "0123"},
    FormatCase{"hh:nn:ss.zzz", 2024, 3, 5, 14, 7, 9, 45, "14:07:09.045"},
    FormatCase{"h:n:s.z", 2024, 3, 5, 4, 7, 9, 5, "4:7:9.5"},
    FormatCase{"hh:mm", 2024, 3, 5, 9, 7, 0, 0, "09:07"},
    FormatCase{"h:m dd/mm", 2024, 3, 5, 9, 7, 0, 0, "9:7 05/03"},
    FormatCase{"dd/mm/yyyy hh:nn:ss", 2024, 11, 30, 23, 59, 58, 0, "30/11/2024 23:59:58"},
    FormatCase{"'dia' d", 2024, 3, 5, 0, 0, 0, 0, "dia 5"}));

TEST(DateTimeText, FromStringAndToStringUseTheShortDateFormat)
{
    EXPECT_EQ(DateTime::fromString("01/02/2024 10:30"), DateTime::encode(2024, 2, 1, 10, 30));
    EXPECT_EQ(DateTime::fromString(" 01/02/2024 "), DateTime::encode(2024, 2, 1));
    EXPECT_THROW(DateTime::fromString("2024-02-01"), ConversionError);
    EXPECT_EQ(DateTime::encode(2024, 2, 1).toString(), "01/02/2024");
    EXPECT_EQ(DateTime::encode(2024, 2, 1, 10, 30).toString(), "01/02/2024 10:30:00");
    EXPECT_EQ(DateTime(0.5).toString(), "12:00:00");   // a bare time shows no date
    EXPECT_EQ(DateTime(0).toString(), "30/12/1899");
}

TEST(CurrencyValues, ExactToFourDecimals)
{
    EXPECT_EQ(Currency::fromDouble(1.00005).raw(), 10001);   // tie rounds away from zero
    EXPECT_EQ(Currency::fromDouble(-1.00005).raw(), -10001);
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2).raw(), 3000);
    Currency sum;
    for (int i = 0; i < 10; ++i) sum += Currency::fromDouble(0.1);
    EXPECT_EQ(sum, Currency::fromRaw(10000));
    EXPECT_EQ(Currency::parse("1234,56789").raw(), 12345679);
    EXPECT_EQ(Currency::parse("-0,5").raw(), -5000);
    EXPECT_THROW(Currency::parse("1.234,50"), ConversionError);
    EXPECT_THROW(Currency::parse("abc"), ConversionError);
    EXPECT_EQ(Currency::fromRaw(12345000).toString(), "1234,5");
    EXPECT_EQ(Currency::fromRaw(-1).toString(), "-0,0001");
    EXPECT_EQ((Currency::fromRaw(5) * 0.5).raw(), 3);   // 2.5 raw units: away from zero
    EXPECT_EQ((Currency::fromRaw(-5) * 0.5).raw(), -3);
    EXPECT_EQ((Currency::fromRaw(10000) / 3).raw(), 3333);
}

TEST(VariantKinds, KeepTheirTypeAndTellEmptyFromNull)
{
    EXPECT_EQ(Variant().type(), VarType::Empty);
    EXPECT_EQ(Variant::null().type(), VarType::Null);
    EXPECT_EQ(Variant::smallInt(3).type(), VarType::SmallInt);
    EXPECT_EQ(Variant::byte(3).type(), VarType::Byte);
    EXPECT_EQ(Variant::word(3).type(), VarType::Word);
    EXPECT_EQ(Variant::single(1.5f).type(), VarType::Single);
    EXPECT_EQ(Variant(std::int64_t(3)).type(), VarType::Int64);
    EXPECT_EQ(Variant(Currency::fromRaw(1)).type(), VarType::Currency);
    EXPECT_TRUE(Variant::word(2).isOrdinal());
    EXPECT_TRUE(Variant(true).isOrdinal());
    EXPECT_FALSE(Variant(1.5).isOrdinal());
    EXPECT_TRUE(Variant(Currency()).isNumeric());
    EXPECT_FALSE(Variant("1").isNumeric());
    EXPECT_TRUE(Variant() != Variant::null());
}

TEST(VariantConversions, FollowTheRuntimeAndRaiseOnFailure)
{
    EXPECT_EQ(Variant(2.5).toInt(), 2);                 // ties to even
    EXPECT_EQ(Variant(3.5).toInt(), 4);
    EXPECT_EQ(Variant("12").toInt(), 12);
    EXPECT_EQ(Variant("12,5").toInt(), 12);
    EXPECT_EQ(Variant("12,5").toDouble(), 12.5);
    EXPECT_EQ(Variant(12.5).toString(), "12,5");
    EXPECT_EQ(Variant(true).toInt(), -1);
    EXPECT_EQ(Variant(true).toString(), "True");
    EXPECT_TRUE(Variant("TRUE").toBool());
    EXPECT_FALSE(Variant("0").toBool());
    EXPECT_EQ(Variant().toInt(), 0);
    EXPECT_EQ(Variant().toString(), "");
    EXPECT_EQ(Variant::null().toString(), "");
    EXPECT_EQ(Variant("05/03/2024").toDateTime(), DateTime::encode(2024, 3, 5));
    EXPECT_EQ(Variant(DateTime::encode(2024, 3, 5)).toDouble(), 45356);
    EXPECT_EQ(Variant(1.5).toCurrency().raw(), 15000);
    EXPECT_EQ(Variant(std::int64_t(1) << 40).toInt64(), std::int64_t(1) << 40);
    const Variant bad[] = {Variant::null(), Variant("abc"), Variant("1.5")};
    for (const auto& v : bad) {
        EXPECT_THROW(v.toDouble(), ConversionError) << v.toString().toStdString();
        EXPECT_THROW(v.toInt(), ConversionError);
        EXPECT_THROW(v.toCurrency(), ConversionError);
    }
    EXPECT_THROW(Variant(std::int64_t(1) << 40).toInt(), ConversionError);
    EXPECT_THROW(Variant("x").toBool(), ConversionError);
    EXPECT_THROW(Variant("x").toDateTime(), ConversionError);
}

TEST(VariantEquality, ComparesByClassAndValue)
{
    EXPECT_EQ(Variant(1), Variant(1.0));
    EXPECT_EQ(Variant::smallInt(7), Variant(std::int64_t(7)));
    EXPECT_NE(Variant(1), Variant("1"));
    EXPECT_NE(Variant("a"), Variant("A"));
    EXPECT_NE(Variant(true), Variant(1));
    EXPECT_EQ(Variant::null(), Variant::null());
}

TEST(SilentAbortException, IsNotARuntimeError)
{
    try {
        abortSilently();
    } catch (const std::runtime_error&) {
        FAIL() << "silent abort must not be caught as an ordinary error";
    } catch (const SilentAbort&) {
        SUCCEED();
    }
}

} // namespace

#include "platform/core/QtValues.h"

namespace {

TEST(QtValues, RoundTripAtTheScreenEdge)
{
    const Variant vals[] = {Variant(42), Variant(std::int64_t(1) << 40), Variant(2.5), Variant("texto"),
                            Variant(true), Variant(DateTime::encode(2024, 3, 5, 10, 30))};
    for (const auto& v : vals) EXPECT_EQ(fromQVariant(toQVariant(v)), v) << v.toString().toStdString();
    EXPECT_FALSE(toQVariant(Variant::null()).isValid());
    EXPECT_TRUE(fromQVariant(QVariant()).isNull());
    EXPECT_EQ(toQVariant(Variant(Currency::fromRaw(12345))).toDouble(), 1.2345);
}

} // namespace

namespace {

// What a user reads when a text or value does not convert: the screens' language.
struct ConversionText {
    const char* name;
    std::function<void()> convert;
    const char* text;
};

class ConversionTexts : public ::testing::TestWithParam<ConversionText> {};

TEST_P(ConversionTexts, AreWrittenForTheUser)
{
    try {
        GetParam().convert();
        ADD_FAILURE() << "converted";
    } catch (const ConversionError& e) {
        EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(GetParam().text));
    }
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, ConversionTexts,
    ::testing::Values(
        ConversionText{"Number", [] { strToFloat("abc"); }, "'abc' não é um valor numérico válido"},
        ConversionText{"Amount", [] { Currency::parse("12x"); }, "'12x' não é um valor numérico válido"},
        ConversionText{"Integer", [] { strToInt("1,5"); }, "'1,5' não é um número inteiro válido"},
        ConversionText{"Date", [] { DateTime::fromString("31/02/2024"); }, "'31/02/2024' não é uma data válida"},
        ConversionText{"AmountOutOfRange", [] { Currency::fromDouble(1e300); }, "Valor monetário fora do intervalo permitido"},
        ConversionText{"IntegerOutOfRange", [] { Variant(std::int64_t(1) << 40).toInt(); }, "Valor inteiro fora do intervalo permitido"},
        ConversionText{"NullAsNumber", [] { Variant::null().toDouble(); }, "Não é possível converter um valor do tipo nulo para o tipo numérico"},
        ConversionText{"TextAsDate", [] { Variant("x").toDateTime(); }, "Não é possível converter um valor do tipo texto para o tipo data"},
        ConversionText{"DayThatDoesNotExist", [] { DateTime::encode(2023, 2, 29); }, "Data ou hora inválida"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
