#include <gtest/gtest.h>
#include "platform/core/Formats.h"
#include "platform/core/Variant.h"

using namespace plat;

namespace {

struct MaskCase { const char* mask; double value; const char* expected; };
void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.mask << " " << c.value; }


class FormatFloatMasks : public ::testing::TestWithParam<MaskCase> {};

TEST_P(FormatFloatMasks, FollowTheRuntimeRules)
{
    const auto& c = GetParam();
    EXPECT_EQ(formatFloat(QString::fromUtf8(c.mask), c.value).toStdString(), c.expected)
        << c.mask << " with " << c.value;
}

INSTANTIATE_TEST_SUITE_P(Masks, FormatFloatMasks, ::testing::Values(
    MaskCase{"###,###,##0.00", 1234567.891, "1.234.567,89"},
    MaskCase{"###,###,##0.00", 0, "0,00"},
    MaskCase{"###,###,##0.00", -0.004, "0,00"},          // rounds to zero: no minus sign
    MaskCase{"###,###,##0.00", -1234.5, "-1.234,50"},
    MaskCase{"###,###,##0.00", 999.995, "1.000,00"},      // carry across the grouping
    MaskCase{"###,###,##0.00", 123456789012.0, "123.456.789.012,00"},  // more digits than mask
    MaskCase{",0.00", 1234.5, "1.234,50"},
    MaskCase{",0.00", 0.125, "0,13"},                    // ties away from zero
    MaskCase{",0.00", 2.675, "2,68"},                    // 15 significant digits first
    MaskCase{",0.0000", 1.23456, "1,2346"},
    MaskCase{"###,##0.0000000", 1234.5, "1.234,5000000"},
    MaskCase{"#.##", 1.5, "1,5"},
    MaskCase{"#.##", 0.5, ",5"},
    MaskCase{"#.##", 2, "2"},
    MaskCase{"#.##", 0, ""},
    MaskCase{"000000000000000", 123, "000000000000123"},
    MaskCase{"000000000000000", 12.5, "000000000000013"},
    MaskCase{"#,###,##0.00", 1000, "1.000,00"},
    MaskCase{"##,###,###,##0.00", 12345678901.234, "12.345.678.901,23"},
    MaskCase{"0.00;(0.00)", -5.5, "(5,50)"},
    MaskCase{"0.00;(0.00);'zero'", 0, "zero"},
    MaskCase{"0.00;;'zero'", -0.001, "zero"},            // rounded to zero takes the third section
    MaskCase{"0.00;", -3, "-3,00"},                      // empty negative section: first one
    MaskCase{"'R$ '#,##0.00", 1500, "R$ 1.500,00"},
    MaskCase{"00-00", 1234, "12-34"},
    MaskCase{"0", 2.5, "3"},
    MaskCase{"0.0#", 1.2, "1,2"},
    MaskCase{"0.0#", 1, "1,0"}));

struct TextCase { const char* text; bool ok; double value; };
void PrintTo(const TextCase& c, std::ostream* os) { *os << "\"" << c.text << "\""; }


class StrToFloatTexts : public ::testing::TestWithParam<TextCase> {};

TEST_P(StrToFloatTexts, AcceptOnlyTheLibrarySettings)
{
    const auto& c = GetParam();
    double v = -999;
    EXPECT_EQ(tryStrToFloat(QString::fromUtf8(c.text), v), c.ok) << c.text;
    if (c.ok) {
        EXPECT_DOUBLE_EQ(v, c.value) << c.text;
    } else {
        EXPECT_THROW(strToFloat(QString::fromUtf8(c.text)), ConversionError);
    }
}

INSTANTIATE_TEST_SUITE_P(Texts, StrToFloatTexts, ::testing::Values(
    TextCase{"12,5", true, 12.5}, TextCase{"  -0,25 ", true, -0.25}, TextCase{",5", true, 0.5},
    TextCase{"5,", true, 5}, TextCase{"1,5E3", true, 1500}, TextCase{"+7", true, 7},
    TextCase{"12.5", false, 0}, TextCase{"1.234,50", false, 0}, TextCase{"", false, 0},
    TextCase{",", false, 0}, TextCase{"1E", false, 0}, TextCase{"abc", false, 0},
    TextCase{"1,5x", false, 0}));

struct ToStrCase { double value; const char* expected; };
void PrintTo(const ToStrCase& c, std::ostream* os) { *os << c.value; }

class FloatToStrValues : public ::testing::TestWithParam<ToStrCase> {};

TEST_P(FloatToStrValues, UseGeneralFormWithFifteenDigits)
{
    EXPECT_EQ(floatToStr(GetParam().value).toStdString(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Values, FloatToStrValues, ::testing::Values(
    ToStrCase{12.5, "12,5"}, ToStrCase{-3, "-3"}, ToStrCase{0, "0"}, ToStrCase{0.1 + 0.2, "0,3"},
    ToStrCase{0.0001, "0,0001"}, ToStrCase{0.000001, "1E-6"}, ToStrCase{1e15, "1E15"},
    ToStrCase{123456789012345.0, "123456789012345"}, ToStrCase{1.5e-7, "1,5E-7"}));

TEST(IntegerTexts, ParseDecimalHexAndRejectFractionsAndOverflow)
{
    EXPECT_EQ(strToInt(" 42 "), 42);
    EXPECT_EQ(strToInt("-$FF"), -255);
    EXPECT_EQ(strToInt64("9223372036854775807"), INT64_MAX);
    EXPECT_THROW(strToInt("2147483648"), ConversionError);
    EXPECT_THROW(strToInt("1,5"), ConversionError);
    EXPECT_THROW(strToInt(""), ConversionError);
    EXPECT_EQ(strToIntDef("x", 7), 7);
}

struct RoundCase { double value; int digit; double bankers; double simple; };
void PrintTo(const RoundCase& c, std::ostream* os) { *os << c.value << " digit " << c.digit; }

class RoundingRules : public ::testing::TestWithParam<RoundCase> {};

TEST_P(RoundingRules, RoundToTiesToEvenAndSimpleRoundToAway)
{
    const auto& c = GetParam();
    EXPECT_DOUBLE_EQ(roundTo(c.value, c.digit), c.bankers) << c.value;
    EXPECT_DOUBLE_EQ(simpleRoundTo(c.value, c.digit), c.simple) << c.value;
}

INSTANTIATE_TEST_SUITE_P(Values, RoundingRules, ::testing::Values(
    RoundCase{0.125, -2, 0.12, 0.13}, RoundCase{0.135, -2, 0.14, 0.14},
    RoundCase{-0.125, -2, -0.12, -0.13}, RoundCase{2.5, 0, 2, 3}, RoundCase{3.5, 0, 4, 4},
    RoundCase{1234.5678, -2, 1234.57, 1234.57}, RoundCase{150, 2, 200, 200},
    RoundCase{250, 2, 200, 300}));

TEST(RoundBankers, TiesGoToTheEvenNeighbour)
{
    EXPECT_EQ(roundBankers(0.5), 0);
    EXPECT_EQ(roundBankers(1.5), 2);
    EXPECT_EQ(roundBankers(2.5), 2);
    EXPECT_EQ(roundBankers(-2.5), -2);
    EXPECT_EQ(roundBankers(2.51), 3);
    EXPECT_EQ(truncate(-2.9), -2);
    EXPECT_THROW(roundBankers(1e300), ConversionError);
}

struct EditMaskCase { const char* mask; const char* value; const char* display; const char* stored; };
void PrintTo(const EditMaskCase& c, std::ostream* os) { *os << c.mask << " <- " << c.value; }

class EditMasks : public ::testing::TestWithParam<EditMaskCase> {};

TEST_P(EditMasks, FormatAndStoreAsTheMaskSays)
{
    const auto& c = GetParam();
    EditMask m(QString::fromUtf8(c.mask));
    const QString shown = m.format(QString::fromUtf8(c.value));
    EXPECT_EQ(shown.toStdString(), c.display);
    EXPECT_EQ(m.value(shown).toStdString(), c.stored);
    EXPECT_EQ(formatMaskText(QString::fromUtf8(c.mask), QString::fromUtf8(c.value)), shown);
}

INSTANTIATE_TEST_SUITE_P(Masks, EditMasks, ::testing::Values(
    EditMaskCase{"99.999.999/9999-99;0;_", "12345678000190", "12.345.678/0001-90", "12345678000190"},
    EditMaskCase{"99.999.999/9999-99;0;_", "1234", "12.34_.___/____-__", "1234"},
    EditMaskCase{"99.999.999/9999-99;1;_", "12.345.678/0001-90", "12.345.678/0001-90",
                 "12.345.678/0001-90"},
    EditMaskCase{"999.999.999-99;0; ", "12345678901", "123.456.789-01", "12345678901"},
    EditMaskCase{">LL-0000;0;*", "abc1234", "AB-C123", "ABC123"},
    EditMaskCase{"99-9999-99.999.999/9999-99-99-999-999999999-999999999-9;0;_",
                 "12345678901234567890123456789012345678901234",
                 "12-3456-78.901.234/5678-90-12-345-678901234-567890123-4",
                 "12345678901234567890123456789012345678901234"}));

TEST(EditMask, ReadsTheThreeFieldsAndChecksRequiredPositions)
{
    EditMask m("00/00/0000;1;_");
    EXPECT_EQ(m.mask(), "00/00/0000");
    EXPECT_TRUE(m.saveLiterals());
    EXPECT_EQ(m.blank(), u'_');
    EXPECT_EQ(m.length(), 10);
    EXPECT_EQ(m.emptyText(), "__/__/____");
    EXPECT_TRUE(m.isComplete("15/03/2024"));
    EXPECT_FALSE(m.isComplete("15/03/20__"));
    EXPECT_FALSE(m.isComplete("1a/03/2024"));
    EditMask opt("9999;0;_");
    EXPECT_TRUE(opt.isComplete("12__"));
    EditMask lit("\\(00\\) 0000-0000;0;_");
    EXPECT_EQ(lit.format("1133334444"), "(11) 3333-4444");
}

} // namespace
