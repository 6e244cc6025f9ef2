/*
 * Checks text, number, date, check-digit, digest, encoding and module-path routines against known
 * results. In the table-driven groups a struct holds one case, an empty fixture class carries it,
 * a TEST_P body calls the routine, and INSTANTIATE_TEST_SUITE_P supplies the rows, while a PrintTo
 * overload names the row in a failure. Plain TESTs cover refusals and cases that need their own
 * setup. The tests share constants but no changing state, so they can run in any order. The last
 * one loads a separately built shared library, whose path the build must supply as
 * FRAME_CAMINHO_PROBE.
 */
#include <climits>
#include <cmath>
#include <string>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <QFileInfo>
#include "frame/Rotinas.h"
#include "platform/core/Variant.h"
#include "platform/core/Utf8.h"
#include "tests/support/Text.h"

using namespace Rotinas;

namespace {

using plat::u;
using kalvotest::s;

// ---------------------------------------------------------------- padding and trimming

struct TextCase {
    const char* name;
    // The routine is part of the row, so one test body and one table serve three functions with
    // the same signature.
    QString (*run)(const QString&);
    const char* input;
    const char* expected;
};
// GoogleTest finds this overload by argument-dependent lookup, so it must stay in the namespace of
// the struct; without it a failing row would be shown as raw bytes.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.name << "(\"" << c.input << "\")"; }

class Trimming : public ::testing::TestWithParam<TextCase> {};

TEST_P(Trimming, RemovesOnlyOuterBlanks)
{
    const auto& c = GetParam();
    EXPECT_EQ(s(c.run(u(c.input))), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, Trimming, ::testing::Values(
    TextCase{"TiraEspacosEsquerda", TiraEspacosEsquerda, "   x", "x"},
    TextCase{"TiraEspacosEsquerda", TiraEspacosEsquerda, " a b ", "a b "},
    TextCase{"TiraEspacosEsquerda", TiraEspacosEsquerda, "   ", ""},
    TextCase{"TiraEspacosEsquerda", TiraEspacosEsquerda, "", ""},
    TextCase{"TiraEspacosEsquerda", TiraEspacosEsquerda, "\tx", "\tx"},       // tab is no blank
    TextCase{"TiraEspacosDireita", TiraEspacosDireita, " a b  ", " a b"},
    TextCase{"TiraEspacosDireita", TiraEspacosDireita, "x\n ", "x\n"},        // nor a line break
    TextCase{"TiraEspacosDireita", TiraEspacosDireita, "    ", ""},
    TextCase{"TiraEspacos", TiraEspacos, "  a  b  ", "a  b"},
    TextCase{"TiraEspacos", TiraEspacos, " \t x \r ", "\t x \r"},
    TextCase{"TiraEspacos", TiraEspacos, " ", ""}));

struct PadCase {
    bool zeros;   // ZerosEsquerda, else AlinhaDireita
    const char* input;
    int width;
    const char* expected;
};
void PrintTo(const PadCase& c, std::ostream* os)
{
    *os << (c.zeros ? "ZerosEsquerda" : "AlinhaDireita") << "(\"" << c.input << "\", " << c.width << ")";
}

class Padding : public ::testing::TestWithParam<PadCase> {};

// The fill is the width less the length before trimming, and is put in front of the trimmed text.
// So " ab" at width 5 counts 3, gets 2 blanks and ends as "  ab", which is 4 long; "ab  " counts 4
// and gets only 1. A width below the length, even a negative one, adds nothing.
TEST_P(Padding, CountsFromTheUntrimmedLengthAndNeverCuts)
{
    const auto& c = GetParam();
    QString r = c.zeros ? ZerosEsquerda(u(c.input), c.width) : AlinhaDireita(u(c.input), c.width);
    EXPECT_EQ(s(r), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, Padding, ::testing::Values(
    PadCase{false, "ab", 5, "   ab"},
    PadCase{false, " ab", 5, "  ab"},         // outer blank counted, then trimmed away
    PadCase{false, "ab  ", 5, " ab"},
    PadCase{false, "abcdef", 3, "abcdef"},
    PadCase{false, "", 3, "   "},
    PadCase{false, "ab", -4, "ab"},
    PadCase{true, "1234567", 6, "1234567"},
    PadCase{true, "12", 5, "00012"},
    PadCase{true, " 12 ", 6, "0012"},
    PadCase{true, "", 7, "0000000"},
    PadCase{true, "12345", 5, "12345"}));

TEST(Replica, RepeatsTheCharacterOrGivesEmpty)
{
    EXPECT_EQ(s(Replica(u'x', 3)), "xxx");
    EXPECT_EQ(s(Replica(u'0', 1)), "0");
    EXPECT_TRUE(Replica(u'x', 0).isEmpty());
    EXPECT_TRUE(Replica(u'x', -5).isEmpty());
}

// The index is 1-based: index 2 and count 3 on "abcdef" delete b, c and d and leave "aef".
struct DeleteCase { const char* input; int index; int count; const char* expected; };
void PrintTo(const DeleteCase& c, std::ostream* os)
{
    *os << "\"" << c.input << "\" " << c.index << "," << c.count;
}

class ApagaTrechoCases : public ::testing::TestWithParam<DeleteCase> {};

TEST_P(ApagaTrechoCases, DeletesInsideTheTextOnly)
{
    const auto& c = GetParam();
    EXPECT_EQ(s(ApagaTrecho(u(c.input), c.index, c.count)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, ApagaTrechoCases, ::testing::Values(
    DeleteCase{"abcdef", 2, 3, "aef"},
    DeleteCase{"abcdef", 1, 1, "bcdef"},
    DeleteCase{"abcdef", 6, 10, "abcde"},        // count past the end stops at the end
    DeleteCase{"abcdef", 2, INT_MAX, "a"},       // no overflow on a huge count
    DeleteCase{"abcdef", 7, 1, "abcdef"},        // index beyond the end
    DeleteCase{"abcdef", 0, 2, "abcdef"},        // index before the start
    DeleteCase{"abcdef", -3, 5, "abcdef"},
    DeleteCase{"abcdef", 3, 0, "abcdef"},
    DeleteCase{"abcdef", 3, -1, "abcdef"},
    DeleteCase{"", 1, 1, ""}));

TEST(TrocaCaractere, ReplacesEveryOccurrence)
{
    EXPECT_EQ(s(TrocaCaractere(u("1.234.567,89"), u'.', u' ')), "1 234 567,89");
    // The expected text spells the remaining ã as its UTF-8 bytes, showing that only the ç
    // changes. The escape \xA3 ends at the "o" because that is not a hex digit; a following letter
    // from a to f would be read into it.
    EXPECT_EQ(s(TrocaCaractere(u("ação"), u'ç', u'c')), "ac\xC3\xA3o");
    EXPECT_EQ(s(TrocaCaractere(u("abc"), u'x', u'y')), "abc");
}

// ---------------------------------------------------------------- numbers

struct Num15Case { const char* input; const char* expected; };
void PrintTo(const Num15Case& c, std::ostream* os) { *os << "\"" << c.input << "\""; }

class FormataNumero15Cases : public ::testing::TestWithParam<Num15Case> {};

// The digits are gathered, read as one number and left-padded with zeros: "1.234,56" becomes
// 123456 and gets nine zeros. Fifteen is a minimum width, so longer numbers come out whole.
// Because the number passes through a double, digits beyond 2^53 may change to those of the
// nearest representable value.
TEST_P(FormataNumero15Cases, KeepsDigitsAndPadsToFifteen)
{
    const auto& c = GetParam();
    EXPECT_EQ(s(FormataNumero15(u(c.input))), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, FormataNumero15Cases, ::testing::Values(
    Num15Case{"1.234,56", "000000000123456"},
    Num15Case{"R$ -12,00", "000000000001200"},             // sign and currency dropped
    Num15Case{"", "000000000000000"},
    Num15Case{"abc", "000000000000000"},
    Num15Case{"000", "000000000000000"},
    Num15Case{"00042", "000000000000042"},
    Num15Case{"123456789012345", "123456789012345"},
    Num15Case{"9007199254740993", "9007199254740992"},     // 2^53 + 1: nearest double
    Num15Case{"12345678901234567", "12345678901234568"},
    Num15Case{"99999999999999999999", "100000000000000000000"},
    Num15Case{"١٢٣", "000000000000000"}));                 // only ASCII digits count

TEST(FormataNumero15, DigitsBeyondTheRangeOfADoubleRaiseAConversionError)
{
    // A double ends near 1.8e308, so 400 nines cannot be held, while 300 ones can. For the latter
    // only the length is compared, since the low digits are not kept exactly; a length of 300 also
    // shows that no exponent form is written.
    EXPECT_THROW(FormataNumero15(QString(400, u'9')), plat::ConversionError);
    EXPECT_EQ(FormataNumero15(QString(300, u'1')).size(), 300);
}

struct ValueCase { const char* input; double expected; };
void PrintTo(const ValueCase& c, std::ostream* os) { *os << "\"" << c.input << "\""; }

class TextoParaValorCases : public ::testing::TestWithParam<ValueCase> {};

// None of the readable rows has this value, so a result equal to it can only mean that the text
// was refused.
constexpr double kDefault = -777.25;

TEST_P(TextoParaValorCases, ReadsBrazilianNumbersOrGivesTheDefault)
{
    const auto& c = GetParam();
    // The comparison allows 4 units in the last place, so a rounding difference in the decimal
    // conversion does not fail the test.
    EXPECT_DOUBLE_EQ(TextoParaValor(u(c.input), kDefault), c.expected);
}

// Outer blanks are dropped but a tab is not, so "  12,5  " reads as 12.5 while "\t1" gives the
// default. The comma is the decimal mark, with digits needed on at least one side of it: ",5" and
// "5," read, "," alone does not. An exponent needs digits, and a number too large for a double,
// such as 1e400, counts as unreadable.
INSTANTIATE_TEST_SUITE_P(Texts, TextoParaValorCases, ::testing::Values(
    ValueCase{"1.234,56", 1234.56},
    ValueCase{"1.234.567,89", 1234567.89},
    ValueCase{"1,234.56", 1.23456},        // every "." is a thousands separator
    ValueCase{"-1.000", -1000},
    ValueCase{"+3", 3},
    ValueCase{"  12,5  ", 12.5},
    ValueCase{",5", 0.5},
    ValueCase{"5,", 5},
    ValueCase{"1,5E2", 150},
    ValueCase{"25e-1", 2.5},
    ValueCase{"0", 0},
    ValueCase{"", kDefault},
    ValueCase{"   ", kDefault},
    ValueCase{".", kDefault},
    ValueCase{",", kDefault},
    ValueCase{"-", kDefault},
    ValueCase{"abc", kDefault},
    ValueCase{"12a", kDefault},
    ValueCase{"1,2,3", kDefault},
    ValueCase{"1e", kDefault},
    ValueCase{"1e+", kDefault},
    ValueCase{"- 1", kDefault},
    ValueCase{"\t1", kDefault},
    ValueCase{"1 2", kDefault},
    ValueCase{"1e400", kDefault},
    ValueCase{"inf", kDefault},
    ValueCase{"nan", kDefault},
    ValueCase{"0x10", kDefault}));

// The whole part of days counts from 1899-12-30 and the fraction is the time of day. The braces in
// the rows fill the expected parts in order from year to millisecond.
struct DateCase { double days; PartesDataHora expected; };
void PrintTo(const DateCase& c, std::ostream* os) { *os << c.days; }

class DecodificaDataHoraCases : public ::testing::TestWithParam<DateCase> {};

TEST_P(DecodificaDataHoraCases, FillsTheSevenParts)
{
    const auto& c = GetParam();
    PartesDataHora p;
    DecodificaDataHora(plat::DateTime(c.days), p);
    // The parts are compared one by one, so a failure tells which of the seven is wrong.
    const auto& e = c.expected;
    EXPECT_EQ(p.ano, e.ano);
    EXPECT_EQ(p.mes, e.mes);
    EXPECT_EQ(p.dia, e.dia);
    EXPECT_EQ(p.hora, e.hora);
    EXPECT_EQ(p.minuto, e.minuto);
    EXPECT_EQ(p.segundo, e.segundo);
    EXPECT_EQ(p.milissegundo, e.milissegundo);
}

// One millisecond as a fraction of a day, which has 86,400,000 of them; 86399999 * kMs is
// therefore the last millisecond before midnight.
constexpr double kMs = 1.0 / 86400000.0;

INSTANTIATE_TEST_SUITE_P(Days, DecodificaDataHoraCases, ::testing::Values(
    DateCase{0, {1899, 12, 30, 0, 0, 0, 0}},
    DateCase{45000.5, {2023, 3, 15, 12, 0, 0, 0}},
    DateCase{60, {1900, 2, 28, 0, 0, 0, 0}},
    DateCase{61, {1900, 3, 1, 0, 0, 0, 0}},
    DateCase{45351 + 0.75 + 1234 * kMs, {2024, 2, 29, 18, 0, 1, 234}},
    DateCase{45000 + 86399999 * kMs, {2023, 3, 15, 23, 59, 59, 999}},
    DateCase{45000 + 0.9999999999, {2023, 3, 16, 0, 0, 0, 0}},   // rounds up into the next day
    DateCase{-1.25, {1899, 12, 29, 6, 0, 0, 0}}));                // before the epoch

TEST(DecodificaDataHora, DaysOutsideTheCalendarRaiseAConversionError)
{
    PartesDataHora p;
    // Besides the values that are no finite number, 3e6 days lies past the year 9999 and -7e5 lies
    // before day -693593, the first of year 1.
    for (double days : {std::nan(""), double(INFINITY), 3e6, -7e5, 1e300})
        EXPECT_THROW(DecodificaDataHora(plat::DateTime(days), p), plat::ConversionError) << days;
    DecodificaDataHora(plat::DateTime(-693593), p);   // 0001-01-01 is still a date
    EXPECT_EQ(p.ano, 1);
    EXPECT_EQ(p.mes, 1);
    EXPECT_EQ(p.dia, 1);
}

// ---------------------------------------------------------------- check digits

struct Mod11Case { const char* digits; int maxWeight; bool remainderOnly; const char* expected; };
void PrintTo(const Mod11Case& c, std::ostream* os)
{
    *os << c.digits << " w" << c.maxWeight << (c.remainderOnly ? " r" : "");
}

class DigitoModulo11Cases : public ::testing::TestWithParam<Mod11Case> {};

// Weights start at 2 on the rightmost digit. For "2612" the sum is 2x2 + 1x3 + 6x4 + 2x5 = 41, the
// remainder 8 and the digit 11 - 8 = 3. Remainders 0 and 1 would give 11 and 10, which are not
// single digits, so both give 0.
TEST_P(DigitoModulo11Cases, GivesTheDigitOrTheRemainder)
{
    const auto& c = GetParam();
    EXPECT_EQ(s(DigitoModulo11(u(c.digits), c.maxWeight, c.remainderOnly)), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Digits, DigitoModulo11Cases, ::testing::Values(
    Mod11Case{"2612", 9, false, "3"},
    Mod11Case{"2612", 9, true, "8"},
    Mod11Case{"5", 9, true, "10"},             // remainder 10 is written whole
    Mod11Case{"5", 9, false, "1"},
    Mod11Case{"", 9, false, "0"},
    Mod11Case{"", 9, true, "0"},
    // CNPJ 11.222.333/0001-81: weights 2..9 repeating
    Mod11Case{"112223330001", 9, false, "8"},
    Mod11Case{"1122233300018", 9, false, "1"},
    // CPF 111.444.777-35: weights run up to 10 and 11 without repeating
    Mod11Case{"111444777", 11, false, "3"},
    Mod11Case{"1114447773", 11, false, "5"},
    // NF-e access keys: the 44th digit is the modulus-11 digit of the first 43
    Mod11Case{"5206043300991100250655012000000780026730161", 9, false, "5"},
    Mod11Case{"3524011122233300018155001000012345112345678", 9, false, "1"},
    Mod11Case{"3524011122233300018155001000012345112345603", 9, false, "0"},   // remainder 1
    Mod11Case{"3524011122233300018155001000012345112345603", 9, true, "1"}));

TEST(DigitoModulo11, NonDigitsRaiseAConversionError)
{
    // Unlike DigitoModulo10ou11, this routine does not skip separators: a dot, blank, sign or
    // letter raises, so formatted numbers must be stripped first.
    for (const char* bad : {"26a2", "26 2", "-1", "1.2"})
        EXPECT_THROW(DigitoModulo11(u(bad), 9, false), plat::ConversionError) << bad;
}

struct SeteCase { const char* number; const char* expected; };
void PrintTo(const SeteCase& c, std::ostream* os) { *os << "\"" << c.number << "\""; }

class DigitoModulo11SeteCases : public ::testing::TestWithParam<SeteCase> {};

// Each weight belongs to a position in the seven-digit field, so "1234" must give the same digit
// as "0001234". Weights 2,7,6,5,4,3,2 from the left account for the rows below: 0001234 sums to 5
// + 8 + 9 + 8 = 30, the remainder is 8 and the digit 3.
TEST_P(DigitoModulo11SeteCases, PadsToSevenAndWeighsFromTheLeft)
{
    const auto& c = GetParam();
    EXPECT_EQ(s(DigitoModulo11Sete(u(c.number))), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Numbers, DigitoModulo11SeteCases, ::testing::Values(
    SeteCase{"1234", "3"},
    SeteCase{"0001234", "3"},
    SeteCase{"1234567", "4"},
    SeteCase{"6", "0"},          // remainder 1
    SeteCase{"", "0"},           // remainder 0
    SeteCase{"1", "9"}));

TEST(DigitoModulo11Sete, RejectsWhatIsNotANumberOfAtMostSevenDigits)
{
    // Blanks are refused, not trimmed, and an eighth digit is refused, not cut off.
    for (const char* bad : {"12345678", "12a4", " 123", "123 ", "-123"})
        EXPECT_THROW(DigitoModulo11Sete(u(bad)), plat::ConversionError) << bad;
}

struct Mod1011Case { const char* digits; int modulus; int expected; };
void PrintTo(const Mod1011Case& c, std::ostream* os) { *os << c.digits << " mod " << c.modulus; }

class DigitoModulo10ou11Cases : public ::testing::TestWithParam<Mod1011Case> {};

// A skipped character uses up no weight, so "00-19" equals "0019". Modulus 10 alternates the
// weights 2 and 1 from the right and adds the digits of each product: 9 gives 18, so 1 + 8, plus 1
// makes 10, and the digit is 0. Modulus 11 weighs 2 to 9 from the right and starts over: 9x2 + 1x3
// = 21, the remainder is 10 and the digit 1.
TEST_P(DigitoModulo10ou11Cases, SkipsNonDigits)
{
    const auto& c = GetParam();
    EXPECT_EQ(DigitoModulo10ou11(u(c.digits), c.modulus), c.expected);
}

INSTANTIATE_TEST_SUITE_P(Digits, DigitoModulo10ou11Cases, ::testing::Values(
    Mod1011Case{"0019", 10, 0},
    Mod1011Case{"0019", 11, 1},
    Mod1011Case{"00-19", 10, 0},
    Mod1011Case{"00-19", 11, 1},
    Mod1011Case{"", 10, 0},
    Mod1011Case{"0000", 11, 0},           // sum below 1
    Mod1011Case{"abc", 10, 0},
    Mod1011Case{"7", 10, 5},              // 7 x 2 = 14 adds 1 + 4
    Mod1011Case{"9", 11, 4},              // 18 mod 11 = 7
    // the field digits of a bank-slip typeable line, written with its dot
    Mod1011Case{"00190.5009", 10, 5},
    Mod1011Case{"40144.81606", 10, 9},
    Mod1011Case{"06809.35031", 10, 4},
    // the blocks of 48-digit utility bar codes: value identifier 6 -> modulus 10
    Mod1011Case{"83640000001", 10, 1},
    Mod1011Case{"33120138000", 10, 2},
    Mod1011Case{"81288462711", 10, 6},
    Mod1011Case{"08013618155", 10, 1},
    Mod1011Case{"84670000001", 10, 7},
    Mod1011Case{"43590024020", 10, 9},
    Mod1011Case{"02405000243", 10, 5},
    Mod1011Case{"84221010811", 10, 9},
    // value identifier 8 -> modulus 11
    Mod1011Case{"85840000004", 11, 3},
    Mod1011Case{"30000328191", 11, 3},
    Mod1011Case{"11120200000", 11, 3},
    Mod1011Case{"00000000000", 11, 0}));

// The general digit (4th) of a 44-digit utility code, over the other 43 digits.
struct UtilityCase { const char* code48; int modulus; };
void PrintTo(const UtilityCase& c, std::ostream* os) { *os << c.code48; }

class UtilityGeneralDigit : public ::testing::TestWithParam<UtilityCase> {};

TEST_P(UtilityGeneralDigit, MatchesTheFourthDigit)
{
    const QString code48 = u(GetParam().code48);
    QString code44;
    for (int b = 0; b < 4; ++b) {
        const QString block = code48.mid(b * 12, 11);
        // ASSERT ends the test at the first bad block, because a general digit worked out from a
        // wrong block would tell nothing.
        ASSERT_EQ(DigitoModulo10ou11(block, GetParam().modulus), code48[b * 12 + 11].digitValue())
            << "block " << b + 1;
        code44 += block;
    }
    // The general digit at index 3 is left out, as it cannot be part of the sum it checks; 43
    // digits remain.
    const QString others = code44.left(3) + code44.mid(4);
    EXPECT_EQ(DigitoModulo10ou11(others, GetParam().modulus), code44[3].digitValue());
}

INSTANTIATE_TEST_SUITE_P(Codes, UtilityGeneralDigit, ::testing::Values(
    UtilityCase{"836400000011331201380002812884627116080136181551", 10},
    UtilityCase{"846700000017435900240209024050002435842210108119", 10},
    UtilityCase{"858400000043300003281913111202000003000000000000", 11}));

TEST(DigitoModulo10ou11, OtherModuliRaiseAConversionError)
{
    // Moduli other than 10 and 11 must be refused before any arithmetic; with 0 the remainder
    // would be a division by zero.
    EXPECT_THROW(DigitoModulo10ou11(u("123"), 9), plat::ConversionError);
    EXPECT_THROW(DigitoModulo10ou11(u("123"), 0), plat::ConversionError);
}

TEST(ValidaCodigoBarras, AnyChangedDigitIsCaughtWhenTheGeneralDigitIsNotOne)
{
    // A general digit of 1 stands for three remainders, so only the others catch every change.
    for (const char* c : {"00193373700000001000500940144816060680935031",
                          "10492880000000123451234567000000001234567890"}) {
        const QString code = u(c);
        for (int i = 0; i < code.size(); ++i) {
            QString changed = code;
            // Takes the next digit, with 9 going to 0, so that the text really differs. The step
            // is +1 or -9, and neither times a weight from 2 to 9 is a multiple of 11, so the
            // remainder is bound to move. The loop also changes the general digit itself, at index
            // 4.
            changed[i] = QChar(u'0' + (code[i].digitValue() + 1) % 10);
            EXPECT_FALSE(ValidaCodigoBarras(changed)) << c << " position " << i + 1;
        }
    }
}

// Bank slips: the bar code and its typeable line.
struct SlipCase { const char* barCode; const char* line; };
void PrintTo(const SlipCase& c, std::ostream* os) { *os << c.barCode; }

class BankSlips : public ::testing::TestWithParam<SlipCase> {};

// Both forms of a slip are checked on their own, so a row with a typing error in one form fails
// here and not only in the conversion test.
TEST_P(BankSlips, BarCodeAndLineAreValid)
{
    EXPECT_TRUE(ValidaCodigoBarras(u(GetParam().barCode)));
    EXPECT_TRUE(ValidaLinhaDigitavel(u(GetParam().line)));
}

TEST_P(BankSlips, AChangedDigitInTheFirstThreeFieldsIsCaught)
{
    const QString line = u(GetParam().line);
    // The first 32 digits are three fields of 10, 11 and 11, each ending in a modulus-10 check
    // digit. That digit catches any single change in its field, so this also holds for the slips
    // whose general digit is 1. The remaining 15 digits have no field check and depend on the
    // general digit.
    for (int i = 0; i < 32; ++i) {
        QString changed = line;
        changed[i] = QChar(u'0' + (line[i].digitValue() + 1) % 10);
        EXPECT_FALSE(ValidaLinhaDigitavel(changed)) << "position " << i + 1;
    }
}

TEST_P(BankSlips, TheLineStandsForItsBarCode)
{
    EXPECT_EQ(CodigoBarrasDaLinha(u(GetParam().line)), u(GetParam().barCode));
}

// Each row runs through all three tests above. The two rows with factors 9999 and 1000 have the
// same first 32 line digits; only the factor and, through it, the general digit differ, 3 against
// 9.
INSTANTIATE_TEST_SUITE_P(Slips, BankSlips, ::testing::Values(
    SlipCase{"00193373700000001000500940144816060680935031",
             "00190500954014481606906809350314337370000000100"},
    SlipCase{"10492880000000123451234567000000001234567890",
             "10491234566700000000912345678903288000000012345"},
    // sums leaving remainders 0, 10 and 1: the general digit is 1
    SlipCase{"34191900000001500752468135790000000000000003",
             "34192468183579000000000000000034190000000150075"},
    SlipCase{"34191900000001500752468135790000000000000008",
             "34192468183579000000000000000083190000000150075"},
    SlipCase{"34191900000001500752468135790000000000000009",
             "34192468183579000000000000000091190000000150075"},
    // the demo's slips: Bradesco, Itaú on both sides of the factor's restart, Santander
    SlipCase{"23794168800003000000412090000007300100773100",
             "23790412019000000730301007731001416880000300000"},
    SlipCase{"34193999900001500001097300200011500123456000",
             "34191097350020001150001234560009399990000150000"},
    SlipCase{"34199100000001500001097300200011500123456000",
             "34191097350020001150001234560009910000000150000"},
    SlipCase{"03394168800000800009123456700000000730030101",
             "03399123475670000000507300301012416880000080000"},
    SlipCase{"03392172300001234569123456700000000730090101",
             "03399123475670000000507300901019217230000123456"}));

// A line whose fields are right but whose general digit, factor or value is not the slip's.
struct ChangedLineCase {
    // Also used as the suffix of the test name, so it must be unique and made of ASCII letters and
    // digits.
    const char* name;
    const char* line;
    int position;   // 1-based
    char put;
    bool raises;    // a non-digit raises the conversion error
};
void PrintTo(const ChangedLineCase& c, std::ostream* os) { *os << c.name; }

class ChangedLines : public ::testing::TestWithParam<ChangedLineCase> {};

TEST_P(ChangedLines, AreRefused)
{
    const ChangedLineCase& c = GetParam();
    QString line = u(c.line);
    // The unchanged line must pass first; otherwise a refusal below could come from a bad sample
    // and not from the changed character.
    ASSERT_TRUE(ValidaLinhaDigitavel(line));
    line[c.position - 1] = QChar::fromLatin1(c.put);
    if (c.raises)
        EXPECT_THROW(ValidaLinhaDigitavel(line), plat::ConversionError);
    else
        EXPECT_FALSE(ValidaLinhaDigitavel(line));
}

// These lines are also rows of the BankSlips table. In the last one the general digit, at position
// 33, is 1.
const char* const kSantander = "03399123475670000000507300301012416880000080000";
const char* const kBradesco = "23790412019000000730301007731001416880000300000";
const char* const kGeneralDigitOne = "34192468183579000000000000000034190000000150075";

// Every position here lies between 33 and 47, outside the three fields, so no field check digit
// can notice the change. Position 33 is the general digit, 34-37 the factor and 38-47 the value.
// Changing position 43 of the first sample turns the value 0000080000 into 0000010000.
INSTANTIATE_TEST_SUITE_P(Slips, ChangedLines, ::testing::Values(
    ChangedLineCase{"LetterAtTheGeneralDigit", kSantander, 33, 'A', true},
    ChangedLineCase{"LetterInTheValue", kSantander, 40, 'x', true},
    ChangedLineCase{"LetterInTheFactor", kBradesco, 35, 'O', true},
    ChangedLineCase{"ChangedGeneralDigit", kSantander, 33, '5', false},
    ChangedLineCase{"ChangedGeneralDigitOfOne", kGeneralDigitOne, 33, '2', false},
    ChangedLineCase{"ChangedValueDigit", kSantander, 43, '1', false},
    ChangedLineCase{"ChangedLastValueDigit", kBradesco, 47, '7', false},
    ChangedLineCase{"ChangedFactorDigit", kBradesco, 36, '9', false}),
    [](const auto& i) { return std::string(i.param.name); });

TEST(ValidaCodigoBarras, WrongLengthIsInvalidAndNonDigitsRaise)
{
    const QString good = u("00193373700000001000500940144816060680935031");
    // A wrong length is an ordinary "not valid" answer, while a non-digit in a text of the right
    // length raises, so callers have two outcomes to handle.
    EXPECT_FALSE(ValidaCodigoBarras(QString()));
    EXPECT_FALSE(ValidaCodigoBarras(good.left(43)));
    EXPECT_FALSE(ValidaCodigoBarras(good + u'1'));
    QString bad = good;
    bad[20] = u'x';
    EXPECT_THROW(ValidaCodigoBarras(bad), plat::ConversionError);
    bad = good;
    // Index 4 holds the general digit itself, which must be read as strictly as the digits it
    // covers.
    bad[4] = u' ';
    EXPECT_THROW(ValidaCodigoBarras(bad), plat::ConversionError);
}

TEST(ValidaLinhaDigitavel, WrongLengthIsInvalidAndNonDigitsInTheFieldsRaise)
{
    const QString good = u("00190500954014481606906809350314337370000000100");
    EXPECT_FALSE(ValidaLinhaDigitavel(QString()));
    EXPECT_FALSE(ValidaLinhaDigitavel(good.left(46)));
    // The printed form with dots and blanks is 54 characters long, so it fails on length and
    // returns false instead of raising. Callers must strip the separators first.
    EXPECT_FALSE(ValidaLinhaDigitavel(u("00190.50095 40144.816069 06809.350314 3 37370000000100")));
    // The first digit and the check digits of the three fields, at positions 10, 21 and 32.
    // DigitoModulo10ou11 would skip a dot, yet the line check has to raise on it.
    for (int pos : {0, 9, 20, 31}) {
        QString bad = good;
        bad[pos] = u'.';
        EXPECT_THROW(ValidaLinhaDigitavel(bad), plat::ConversionError) << pos + 1;
    }
}

// ---------------------------------------------------------------- digest and encodings

struct ShaCase { QString text; const char* hex; };
void PrintTo(const ShaCase& c, std::ostream* os) { *os << c.text.size() << " chars"; }

// Builds a text from code units, which allows U+0000; a C string would end there.
QString units(std::initializer_list<char16_t> us)
{
    QString r;
    for (char16_t c : us) r += QChar(c);
    return r;
}

// A text whose first n UTF-16LE bytes are the given n bytes, so that standard vectors apply.
QString packed(const char* bytes)
{
    // The digest is fed as many bytes as the text has characters, which is half of its UTF-16
    // bytes. Two input bytes go into each character, low byte first, and filler brings the
    // character count up to the byte count. "abc" becomes 0x6261, 0x0063 and "Z": three
    // characters, whose first three bytes are 61 62 63.
    const std::string b(bytes);
    QString r;
    for (size_t i = 0; i < b.size(); i += 2) {
        // Going through unsigned char keeps a byte above 7F from being sign-extended into the high
        // half.
        const char16_t lo = static_cast<unsigned char>(b[i]);
        const char16_t hi = i + 1 < b.size() ? static_cast<unsigned char>(b[i + 1]) : 0;
        r += QChar(char16_t(lo | hi << 8));
    }
    while (size_t(r.size()) < b.size()) r += u'Z';   // filler: its bytes are never fed
    return r;
}

class Sha1Texto : public ::testing::TestWithParam<ShaCase> {};

TEST_P(Sha1Texto, HashesTheFirstBytesOfTheLittleEndianText)
{
    Digest d;
    SHA1Texto(GetParam().text, d);
    EXPECT_EQ(s(DigestParaHex(d)), GetParam().hex);
}

// The 56-byte vector leaves no room in its 64-byte block for the end mark and the 8-byte length,
// so it needs a second block. In the same way 130 bytes plus 9 exceed two blocks.
INSTANTIATE_TEST_SUITE_P(Texts, Sha1Texto, ::testing::Values(
    // standard vectors, through texts whose fed bytes are exactly the vector
    ShaCase{QString(), "da39a3ee5e6b4b0d3255bfef95601890afd80709"},
    ShaCase{packed("abc"), "a9993e364706816aba3e25717850c26c9cd0d89d"},
    ShaCase{packed("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq"),
            "84983e441c3bd26ebaae4aa1f95129e5e54670f1"},
    // plain texts: "abc" feeds 61 00 62
    ShaCase{u("abc"), "4a3dec2d1f8245280855c42db0ee4239f917fdb8"},
    ShaCase{u("ção"), "d87161b70f460d00b7d62a8a8eb87e0a0a5afff0"},
    ShaCase{QString(130, u'a'), "22acbc3e6de7171ae393ec0b5d1c7796c864767f"}));   // three blocks

TEST(DigestParaHex, WritesLowerCaseHighHalfFirst)
{
    // Zeroed first, so that the untouched bytes are known: byte 18 must be written as "00", with
    // both digits, ahead of the "ff" of the last byte.
    Digest d{};
    d[0] = 0x0A;
    d[1] = 0xF0;
    d[19] = 0xFF;
    const std::string hex = s(DigestParaHex(d));
    ASSERT_EQ(hex.size(), 40u);
    EXPECT_EQ(hex.substr(0, 4), "0af0");
    EXPECT_EQ(hex.substr(36), "00ff");
}

struct Radix64Case { QString text; const char* expected; };
void PrintTo(const Radix64Case& c, std::ostream* os) { *os << s(c.text); }

class CodificaRadix64Cases : public ::testing::TestWithParam<Radix64Case> {};

// Six bits at a time index 0-9, A-Z, a-z and two signs. "abc" is 61 62 63, which splits into 24,
// 22, 9 and 35 and gives "OM9Z". Left-over bits are filled with zeros on the right, so "ab" ends
// in 8, and no "=" follows. This is not the order of standard Base64, so a standard decoder gives
// other bytes.
TEST_P(CodificaRadix64Cases, UsesTheDigitsFirstAlphabetWithoutPadding)
{
    EXPECT_EQ(s(CodificaRadix64(GetParam().text)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, CodificaRadix64Cases, ::testing::Values(
    Radix64Case{u("abc"), "OM9Z"},
    Radix64Case{u("ab"), "OM8"},
    Radix64Case{u("a"), "OG"},
    Radix64Case{QString(), ""},
    Radix64Case{u("Man is"), "JM5k86bp"},
    Radix64Case{units({0}), "00"},
    Radix64Case{units({0xFF, 0xFF, 0xFF}), "////"},
    Radix64Case{units({0xE9}), "wG"}));          // one byte per character, not UTF-8

TEST(CodificaRadix64, CharactersAboveCode255RaiseAConversionError)
{
    // 0x100 is the first code that does not fit in one byte; the valid "a" before it must not lead
    // to a partial result.
    EXPECT_THROW(CodificaRadix64(units({u'a', 0x100})), plat::ConversionError);
    EXPECT_THROW(CodificaRadix64(u("€")), plat::ConversionError);
}

struct UrlCase { const char* text; const char* expected; };
void PrintTo(const UrlCase& c, std::ostream* os) { *os << c.text; }

class CodificaURLCases : public ::testing::TestWithParam<UrlCase> {};

// A blank becomes "+", and characters outside the accepted set become the upper-case %XX of their
// UTF-8 bytes. A character beyond U+FFFF is two UTF-16 units but one sequence of four bytes, so
// the pair must be joined before encoding.
TEST_P(CodificaURLCases, EncodesForAFormBody)
{
    EXPECT_EQ(s(CodificaURL(u(GetParam().text))), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Texts, CodificaURLCases, ::testing::Values(
    UrlCase{"a b&c", "a+b%26c"},
    UrlCase{"AZaz09", "AZaz09"},
    UrlCase{"!$'()*-.@_", "!$'()*-.@_"},
    UrlCase{"~/+=?#%,;:\"", "%7E%2F%2B%3D%3F%23%25%2C%3B%3A%22"},
    UrlCase{"<nfe versao=\"4.00\"/>", "%3Cnfe+versao%3D%224.00%22%2F%3E"},
    UrlCase{"ação", "a%C3%A7%C3%A3o"},
    UrlCase{"€", "%E2%82%AC"},
    UrlCase{"😀", "%F0%9F%98%80"},
    UrlCase{"\r\n\t", "%0D%0A%09"},
    UrlCase{"", ""}));

// ---------------------------------------------------------------- module path

TEST(CaminhoModulo, InAProgramIsTheProgram)
{
    const QString path = CaminhoModulo();
    EXPECT_TRUE(QFileInfo(path).isAbsolute());
    // /proc/self/exe is a link to the running program. Both sides are resolved to canonical paths,
    // so a program started through a symbolic link still matches.
    EXPECT_EQ(QFileInfo(path).canonicalFilePath(), QFileInfo(u("/proc/self/exe")).canonicalFilePath());
}

TEST(CaminhoModulo, InASharedLibraryIsTheLibrary)
{
    // RTLD_NOW resolves the library's functions at once, so a missing one fails here with a
    // message and not in the middle of the call.
    void* lib = dlopen(FRAME_CAMINHO_PROBE, RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using Probe = int (*)(char*, int);
    // dlsym checks no types, so Probe must be kept the same by hand as the declaration of
    // frame_caminho_probe.
    auto probe = reinterpret_cast<Probe>(dlsym(lib, "frame_caminho_probe"));
    ASSERT_NE(probe, nullptr) << dlerror();
    char buf[4096];
    // The probe returns -1 when the path and its closing zero do not fit, and otherwise the
    // length, so a value above 0 also rules out an empty path.
    ASSERT_GT(probe(buf, sizeof buf), 0);
    EXPECT_EQ(QFileInfo(QString::fromLocal8Bit(buf)).canonicalFilePath(),
              QFileInfo(u(FRAME_CAMINHO_PROBE)).canonicalFilePath());
    // Closed only after the last use of probe, whose address may no longer be valid; the path
    // itself was copied into buf.
    dlclose(lib);
}

} // namespace
