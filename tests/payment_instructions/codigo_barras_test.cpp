// Bank-slip bar codes and typeable lines, collection codes and PIX keys as the payment
// instructions check, convert and decode them.
#include <gtest/gtest.h>

#include "payment_instructions/U_Titulo_Pagar_Detalhe_ChavePix.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_CodBarra.h"
#include "platform/core/DateTime.h"
#include "platform/core/Variant.h"
#include "tests/support/Printers.h"
#include "platform/core/Utf8.h"

namespace {

using namespace U_Titulo_Pagar_Detalhe_CodBarra;
using plat::DateTime;

using plat::u;
// Arguments run year, month, day, while the texts compared below run day, month, year: dia(2025,
// 2, 21) prints as 21/02/2025.
DateTime dia(int a, int m, int d) { return DateTime::encode(a, m, d); }

// Slips of the demo, with valid check digits.
const char* const kLinhaBradescoLeitura = "23790412019000000730301007731001416880000300000";
// Positions 1 to 3 hold the bank 237, 5 the general check digit 4, 6 to 9 the due-date factor 1688
// and 10 to 19 the value in cents, 0000300000. The other 25 positions from 20 on are the free
// field. The decoding test reads bank 237, 11/01/2027 and 3000.00 from here, so a changed digit
// needs a new check digit and new expectations.
const char* const kCodigoBradescoLeitura = "23794168800003000000412090000007300100773100";
// Three fields with a check digit each, at positions 10, 21 and 32, then the general digit, factor
// and value. Field 1 is 341910973: doubling from the right and adding the digits of the products
// gives 6+7+9+0+2+9+2+4+6 = 45, and 5 completes it to 50, so position 10 holds 5.
const char* const kLinhaItau9999 = "34191097350020001150001234560009399990000150000";
const char* const kCodigoItau9999 = "34193999900001500001097300200011500123456000";
// Free field and value are those of the slip above; the factor is 1000 instead of 9999 and the
// general digit therefore 9 instead of 3. The pair gives two due dates one day apart, on both
// sides of the factor's restart.
const char* const kLinhaItau1000 = "34191097350020001150001234560009910000000150000";
const char* const kCodigoItau1000 = "34199100000001500001097300200011500123456000";
const char* const kLinhaSantander = "03399123475670000000507300301012416880000080000";
const char* const kCodigoSantander = "03394168800000800009123456700000000730030101";

const char* const kLinhaErrada = "Atenção! Linha Digitável Incorreta!\rDac´s da Linha Digitável não conferem!";
const char* const kCodigoErrado = "Atenção! Código de Barra Incorreto!\rDígito verificador do Código de Barras não confere!";
// The length messages answer input beyond 47 positions for a line and 44 for a code. Input that is
// too short gets the check-digit message instead, as the cases with "2379" and with a line cut to
// 31 positions show.
const char* const kLinhaLonga = "Atenção! Quantidade de dígitos da Linha Digitável Incorreta!";
const char* const kCodigoLongo = "Atenção! Quantidade de dígitos do Código de Barra Incorreta!";

// Positions count from 1, as in the layout of slips, hence the minus one. The position must lie
// within the text. Check digits are not recalculated, which is what makes the result a damaged
// copy of a valid slip.
QString troca(const char* texto, int posicao, char c)
{
    QString t = QString::fromLatin1(texto);
    t[posicao - 1] = QChar::fromLatin1(c);
    return t;
}

// The input is a QString rather than a literal because many cases are built at run time, by
// changing, cutting or lengthening a valid slip.
struct CasoEntrada {
    const char* nome;
    QString entrada;
    TipoEntrada tipo;
    const char* mensagem;   // "" passes
};

class EntradaBoleto : public ::testing::TestWithParam<CasoEntrada> {};

TEST_P(EntradaBoleto, IsCheckedByItsKind)
{
    const CasoEntrada& c = GetParam();
    EXPECT_EQ(ConfereEntradaBoleto(c.entrada, c.tipo), u(c.mensagem));
}

const auto L = TipoEntrada::LinhaDigitavel;
const auto B = TipoEntrada::CodigoBarra;

// Changes at positions 10, 21 and 32 hit the check digits of the fields themselves, while those
// from 33 on lie outside the three fields and are caught through the bar code the line converts
// to. A bar code entered as a line has 44 positions, within the limit of 47, so it fails by its
// digits and not by its length. Cutting the line to 42 positions keeps 00003 of the value
// 0000300000, and the five zeros lost are filled in again.
INSTANTIATE_TEST_SUITE_P(
    Boletos, EntradaBoleto,
    ::testing::Values(
        CasoEntrada{"BradescoLine", kLinhaBradescoLeitura, L, ""},
        CasoEntrada{"BradescoCode", kCodigoBradescoLeitura, B, ""},
        CasoEntrada{"ItauLineOfFactor9999", kLinhaItau9999, L, ""},
        CasoEntrada{"ItauCodeOfFactor1000", kCodigoItau1000, B, ""},
        CasoEntrada{"SantanderLine", kLinhaSantander, L, ""},
        CasoEntrada{"WrongGeneralCheckDigit", troca(kCodigoBradescoLeitura, 5, '5'), B, kCodigoErrado},
        CasoEntrada{"ChangedValueBreaksTheGeneralDigit", troca(kCodigoItau9999, 19, '1'), B, kCodigoErrado},
        CasoEntrada{"WrongDigitOfField1", troca(kLinhaBradescoLeitura, 10, '2'), L, kLinhaErrada},
        CasoEntrada{"WrongDigitOfField2", troca(kLinhaBradescoLeitura, 21, '0'), L, kLinhaErrada},
        CasoEntrada{"WrongDigitOfField3", troca(kLinhaBradescoLeitura, 32, '9'), L, kLinhaErrada},
        CasoEntrada{"ChangedDigitInField2", troca(kLinhaBradescoLeitura, 12, '1'), L, kLinhaErrada},
        // The general digit, factor and value of a line are those of its bar code.
        CasoEntrada{"LineWithALetterAtTheGeneralDigit", troca(kLinhaSantander, 33, 'A'), L, kLinhaErrada},
        CasoEntrada{"LineWithALetterInTheValue", troca(kLinhaSantander, 40, 'x'), L, kLinhaErrada},
        CasoEntrada{"LineWithAChangedGeneralDigit", troca(kLinhaBradescoLeitura, 33, '5'), L, kLinhaErrada},
        CasoEntrada{"LineWithAChangedValueDigit", troca(kLinhaItau9999, 42, '2'), L, kLinhaErrada},
        CasoEntrada{"LineWithAChangedFactorDigit", troca(kLinhaItau1000, 35, '1'), L, kLinhaErrada},
        CasoEntrada{"LineWithABlankInAField", troca(kLinhaBradescoLeitura, 3, ' '), L, kLinhaErrada},
        CasoEntrada{"CodeWithALetter", troca(kCodigoBradescoLeitura, 20, 'O'), B, kCodigoErrado},
        CasoEntrada{"LineTooLong", QString::fromLatin1(kLinhaBradescoLeitura) + u'0', L, kLinhaLonga},
        CasoEntrada{"CodeTooLong", QString::fromLatin1(kCodigoBradescoLeitura) + u'0', B, kCodigoLongo},
        CasoEntrada{"LineEnteredAsCodeIsTooLong", kLinhaBradescoLeitura, B, kCodigoLongo},
        CasoEntrada{"CodeEnteredAsLineFailsItsDigits", kCodigoBradescoLeitura, L, kLinhaErrada},
        CasoEntrada{"CodeTooShortForItsCheckDigit", QStringLiteral("2379"), B, kCodigoErrado},
        CasoEntrada{"LineTooShortForItsThirdField", QString::fromLatin1(kLinhaBradescoLeitura).left(31), L, kLinhaErrada},
        // Missing positions count as zeros: the line without its (zero) value still passes.
        CasoEntrada{"LineWithoutTrailingZerosPasses", QString::fromLatin1(kLinhaBradescoLeitura).left(42), L, ""}),
    [](const auto& i) { return std::string(i.param.nome); });

// Conversion is checked on real slips and then on a text whose characters name their own
// positions. The second part works because the conversion moves characters without checking them,
// so letters pass through.
TEST(LinhaDigitavel, GivesTheBarCodeOfEachDemoSlip)
{
    EXPECT_EQ(LinhaDigitavelParaCodBarra(u(kLinhaBradescoLeitura)), u(kCodigoBradescoLeitura));
    EXPECT_EQ(LinhaDigitavelParaCodBarra(u(kLinhaItau9999)), u(kCodigoItau9999));
    EXPECT_EQ(LinhaDigitavelParaCodBarra(u(kLinhaItau1000)), u(kCodigoItau1000));
    EXPECT_EQ(LinhaDigitavelParaCodBarra(u(kLinhaSantander)), u(kCodigoSantander));
    // The positions 1 to 47 named by one character each.
    const QString numeradas = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTU");
    // The result reads as a map: positions 1 to 4, then 33 to 47 (general digit, factor and
    // value), then the free field from 5 to 9, 11 to 20 and 22 to 31. The letters j, u and F are
    // absent, being positions 10, 21 and 32, the check digits of the fields. That leaves 44 of the
    // 47.
    EXPECT_EQ(LinhaDigitavelParaCodBarra(numeradas), QStringLiteral("abcdGHIJKLMNOPQRSTUefghiklmnopqrstvwxyzABCDE"));
}

struct CasoFator {
    DateTime data;
    int fator;
};

class Fator : public ::testing::TestWithParam<CasoFator> {};

// The factor is the number of days since 07/10/1997 until it reaches 9999, after which it goes on
// from 1000 and not from 0. One round therefore has 9000 days. For 11/01/2027, 10688 days after
// the base, it is 10688 - 9000 = 1688.
TEST_P(Fator, CountsFromTheBaseAndStartsAgainAt1000)
{
    EXPECT_EQ(FatorVencimento(GetParam().data), GetParam().fator);
}

// The dates stand in pairs around the restarts: 21/02/2025 is the last day of the first round and
// 22/02/2025 the first of the second, which ends on 13/10/2049. The base date itself gives 0.
INSTANTIATE_TEST_SUITE_P(Datas, Fator,
                         ::testing::Values(CasoFator{dia(2000, 7, 3), 1000}, CasoFator{dia(2000, 7, 4), 1001},
                                           CasoFator{dia(2025, 2, 21), 9999}, CasoFator{dia(2025, 2, 22), 1000},
                                           CasoFator{dia(2025, 2, 23), 1001}, CasoFator{dia(2027, 1, 11), 1688},
                                           CasoFator{dia(2049, 10, 13), 9999}, CasoFator{dia(2049, 10, 14), 1000},
                                           CasoFator{dia(1997, 10, 7), 0}));

// The reference date is part of the case because a factor alone is ambiguous: the same four digits
// come back after 9000 days.
struct CasoVencimento {
    const char* nome;
    int fator;
    DateTime referencia;
    DateTime vencimento;
};

class VencimentoDoFator : public ::testing::TestWithParam<CasoVencimento> {};

// Of the dates that share a factor, the one closest to the reference is taken, whether before or
// after it. Comparing texts instead of DateTime values makes a failure show readable dates.
TEST_P(VencimentoDoFator, IsTheDateOfTheFactorNearestTheReference)
{
    const CasoVencimento& c = GetParam();
    EXPECT_EQ(DataFatorVencimento(c.fator, c.referencia).toString(), c.vencimento.toString());
}

// Factor 1688 means 22/05/2002 or 11/01/2027, and a reference in June 2002 or December 2026 picks
// between them. Factor 9999 seen on 10/04/2025 stays at 21/02/2025, 48 days back, since the next
// such date lies in 2049. Factor 0 stands for a slip without due date and gives the zero DateTime.
INSTANTIATE_TEST_SUITE_P(
    Rollover, VencimentoDoFator,
    ::testing::Values(CasoVencimento{"LastFactorBeforeTheRollover", 9999, dia(2025, 2, 1), dia(2025, 2, 21)},
                      CasoVencimento{"FirstFactorAfterTheRollover", 1000, dia(2025, 2, 1), dia(2025, 2, 22)},
                      CasoVencimento{"Factor9999PaidLate", 9999, dia(2025, 4, 10), dia(2025, 2, 21)},
                      CasoVencimento{"Factor1000InTheFirstCycle", 1000, dia(2001, 1, 1), dia(2000, 7, 3)},
                      CasoVencimento{"Factor1688InTheSecondCycle", 1688, dia(2026, 12, 17), dia(2027, 1, 11)},
                      CasoVencimento{"Factor1688InTheFirstCycle", 1688, dia(2002, 6, 1), dia(2002, 5, 22)},
                      CasoVencimento{"NoFactorNoDate", 0, dia(2026, 12, 17), DateTime(0)}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(DecodificaBoleto, GivesBankValueAndDueDateAcrossTheRollover)
{
    // A typeable line goes in and its bar code comes out. The reference lies shortly before the
    // restart, so 9999 is read as 21/02/2025, and the value field 0000150000 is cents, hence
    // 1500.00.
    const BoletoDecodificado a = DecodificaBoleto(u(kLinhaItau9999), dia(2025, 2, 10));
    EXPECT_EQ(a.codigoBarra, u(kCodigoItau9999));
    EXPECT_EQ(a.banco, 341);
    EXPECT_EQ(a.fator, 9999);
    EXPECT_EQ(a.vencimento.toString(), u("21/02/2025"));
    EXPECT_DOUBLE_EQ(a.valor, 1500.00);
    // The same function also takes the 44-position code directly. Under the same reference, factor
    // 1000 falls on the next day and not on 03/07/2000.
    const BoletoDecodificado b = DecodificaBoleto(u(kCodigoItau1000), dia(2025, 2, 10));
    EXPECT_EQ(b.fator, 1000);
    EXPECT_EQ(b.vencimento.toString(), u("22/02/2025"));
    const BoletoDecodificado c = DecodificaBoleto(u(kLinhaBradescoLeitura), dia(2026, 12, 17));
    EXPECT_EQ(c.banco, 237);
    EXPECT_EQ(c.vencimento.toString(), u("11/01/2027"));
    EXPECT_DOUBLE_EQ(c.valor, 3000.00);
    // Input that is no slip is reported through an empty codigoBarra, so callers have to test that
    // field before using the others.
    EXPECT_TRUE(DecodificaBoleto(QStringLiteral("1234"), dia(2026, 12, 17)).codigoBarra.isEmpty());
}

// ---- Collection codes ----

struct CasoArrecadacao {
    // A case that must fail leaves valor, vencimento and blocos unused; its empty braces make the
    // four block pointers null.
    const char* nome;
    const char* codigo;
    DateTime emissao;
    const char* mensagem;
    double valor;
    DateTime vencimento;
    const char* blocos[4];
};

class Arrecadacao : public ::testing::TestWithParam<CasoArrecadacao> {};

// A code that passes is taken through the whole chain: validated and decoded into rec, split into
// four blocks, joined again from them, and asked whether it has a due date. The joined code must
// equal the one that went in.
TEST_P(Arrecadacao, IsCheckedByTheModulusOfItsThirdDigitAndDecoded)
{
    const CasoArrecadacao& c = GetParam();
    TCodBarFEBRABAN rec;
    // Preset to an amount that no case expects, so a decoder that left the field untouched would
    // be noticed.
    rec.Valor = 99;
    const Falha f = ValidaCodBarraArrecadacao(u(c.codigo), rec, c.emissao);
    EXPECT_EQ(f.mensagem, u(c.mensagem));
    // Failing cases have to stop here, because their block texts are null pointers that must not
    // reach the conversions below.
    if (!f.ok()) return;
    EXPECT_EQ(rec.codigoBarra, u(c.codigo));
    EXPECT_DOUBLE_EQ(rec.Valor, c.valor);
    EXPECT_EQ(rec.DataVencimento.days(), c.vencimento.days());
    EXPECT_EQ(rec.linhaDigitavelBloco1, u(c.blocos[0]));
    EXPECT_EQ(rec.linhaDigitavelBloco2, u(c.blocos[1]));
    EXPECT_EQ(rec.linhaDigitavelBloco3, u(c.blocos[2]));
    EXPECT_EQ(rec.linhaDigitavelBloco4, u(c.blocos[3]));
    const QString codigo = CodigoDosBlocos(rec.linhaDigitavelBloco1, rec.linhaDigitavelBloco2,
                                           rec.linhaDigitavelBloco3, rec.linhaDigitavelBloco4);
    EXPECT_EQ(codigo, u(c.codigo));
    // Must agree with the decoded date under the same issue date: a code whose date was discarded
    // counts as having none.
    EXPECT_EQ(CodBarraTemVencimento(codigo, c.emissao), c.vencimento.days() != 0);
}

const DateTime kEmissao = dia(2026, 12, 1);
const char* const kDigito = "Atenção! Dígito Verificador não confere!";

// In 8261 00000012345 0058 20270111 the third digit 6 asks for modulus 10, position 4 is the check
// digit, 5 to 15 are cents (123.45) and the date starts at 20. With 6 as second digit the date
// starts at 24. An impossible date, or one before the issue, gives the zero DateTime without
// failing the code. Blocks are 11 digits plus a check digit: 82610000001 sums to 2+1+3+2+7 = 15,
// so 5 is appended.
INSTANTIATE_TEST_SUITE_P(
    Codigos, Arrecadacao,
    ::testing::Values(
        CasoArrecadacao{"Modulus10ByDigit6", "82610000001234500582027011100000000730040001", kEmissao, "", 123.45,
                        dia(2027, 1, 11), {"826100000015", "234500582023", "701110000000", "007300400012"}},
        CasoArrecadacao{"Modulus10ByDigit7", "82720000000500000582027011100000000730070001", kEmissao, "", 50.00,
                        dia(2027, 1, 11), {"827200000004", "500000582022", "701110000000", "007300700015"}},
        CasoArrecadacao{"Modulus11Segment6DateFrom24", "86890000009876500010001202701110073005000001", kEmissao, "",
                        987.65, dia(2027, 1, 11), {"868900000090", "876500010006", "120270111000", "730050000019"}},
        CasoArrecadacao{"Month13IsNoDate", "82800000025007500582027133100000000730080001", kEmissao, "", 2500.75,
                        DateTime(0), {"828000000257", "007500582022", "713310000005", "007300800018"}},
        CasoArrecadacao{"DateBeforeTheIssueIsNone", "81870000000432100011399123100000007300600001", kEmissao, "", 43.21,
                        DateTime(0), {"818700000007", "432100011393", "912310000000", "073006000016"}},
        CasoArrecadacao{"IssueAfterTheDueDate", "82610000001234500582027011100000000730040001", dia(2027, 2, 1), "",
                        123.45, DateTime(0), {"826100000015", "234500582023", "701110000000", "007300400012"}},
        CasoArrecadacao{"ZeroFreeFieldHasNoDate", "85870000000010000580000000000000000730090001", kEmissao, "", 1.00,
                        DateTime(0), {"858700000006", "010000580004", "000000000000", "007300900012"}},
        CasoArrecadacao{"WrongDigitUnderModulus10", "82620000001234500582027011100000000730040001", kEmissao, kDigito, 0,
                        DateTime(0), {}},
        CasoArrecadacao{"WrongDigitUnderModulus11", "86880000009876500010001202701110073005000001", kEmissao, kDigito, 0,
                        DateTime(0), {}},
        CasoArrecadacao{"TooLong", "826100000012345005820270111000000007300400010", kEmissao, kCodigoLongo, 0,
                        DateTime(0), {}}),
    [](const auto& i) { return std::string(i.param.nome); });

// A plain TEST may share the fixture's name, since the parameterised suite is registered as
// Codigos/Arrecadacao.
TEST(Arrecadacao, ALetterAmongTheCentsGivesValueZero)
{
    TCodBarFEBRABAN rec;
    // The A replaces the first digit of the cents in 00000012345. The returned failure is ignored
    // on purpose: what counts is that the amount becomes 0 and not a number made from the
    // remaining digits.
    ValidaCodBarraArrecadacao(QStringLiteral("8261000000123A500582027011100000000730040001"), rec, kEmissao);
    EXPECT_DOUBLE_EQ(rec.Valor, 0);
    EXPECT_EQ(ModuloArrecadacao(QStringLiteral("818")), 11);
    EXPECT_EQ(ModuloArrecadacao(QStringLiteral("826")), 10);
    EXPECT_EQ(ModuloArrecadacao(QStringLiteral("827")), 10);
}

// The first block travels with the block under test because its third digit decides the modulus
// for all four.
struct CasoBloco {
    const char* nome;
    const char* bloco;
    const char* bloco1;
    FalhaBloco falha;
};

class BlocoArrecadacao : public ::testing::TestWithParam<CasoBloco> {};

// Besides the kind of failure, the text and severity are fixed: a wrong length or a missing first
// block is a warning, a wrong check digit an error.
TEST_P(BlocoArrecadacao, IsCheckedWhenLeft)
{
    const CasoBloco& c = GetParam();
    const FalhaDoBloco f = ConfereBlocoArrecadacao(u(c.bloco), u(c.bloco1));
    EXPECT_EQ(f.qual, c.falha);
    switch (c.falha) {
    case FalhaBloco::Nenhuma: EXPECT_TRUE(f.ok()); break;
    case FalhaBloco::Tamanho:
        EXPECT_EQ(f.mensagem, u("Atenção! O Bloco da Linha digitável deverá conter 12 dígitos. Por favor verifique."));
        EXPECT_EQ(f.tipo, plat::ui::MsgType::Warning);
        break;
    case FalhaBloco::Bloco1:
        EXPECT_EQ(f.mensagem, u("Atenção! O Bloco 1 deve ser preenchido antes de preencher os demais blocos. Por favor verifique."));
        EXPECT_EQ(f.tipo, plat::ui::MsgType::Warning);
        break;
    case FalhaBloco::Digito:
        EXPECT_EQ(f.mensagem, u("Atenção! Dígito Verificardo não confere!"));
        EXPECT_EQ(f.tipo, plat::ui::MsgType::Error);
        break;
    }
}

// An empty block passes even while block 1 is empty, so the user can walk through blank fields.
// Block 1 is checked against itself. The digits 23450058202 end in 3 under modulus 10 but would
// need 2 under modulus 11, which is why 234500582023 fails once block 1 starts with 868.
INSTANTIATE_TEST_SUITE_P(
    Blocos, BlocoArrecadacao,
    ::testing::Values(CasoBloco{"EmptyBlockPasses", "", "", FalhaBloco::Nenhuma},
                      CasoBloco{"Modulus10Block", "234500582023", "826100000015", FalhaBloco::Nenhuma},
                      CasoBloco{"Modulus11Block", "876500010006", "868900000090", FalhaBloco::Nenhuma},
                      CasoBloco{"Block1ItselfIsChecked", "826100000016", "826100000016", FalhaBloco::Digito},
                      CasoBloco{"ShortBlock", "23450058202", "826100000015", FalhaBloco::Tamanho},
                      CasoBloco{"Block2BeforeBlock1", "234500582023", "", FalhaBloco::Bloco1},
                      CasoBloco{"WrongDigitUnderModulus10", "234500582024", "826100000015", FalhaBloco::Digito},
                      // The same digits under the other modulus have another check digit.
                      CasoBloco{"ModulusComesFromBlock1", "234500582023", "868900000090", FalhaBloco::Digito}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(BlocoArrecadacao, FourBlocksOfOtherLengthsGiveNoCode)
{
    // The last block has 11 digits instead of 12, and one such block is enough to leave the whole
    // code empty.
    EXPECT_TRUE(CodigoDosBlocos(u("826100000015"), u("234500582023"), u("701110000000"), u("00730040001")).isEmpty());
}

// ---- PIX keys ----

namespace pix = U_Titulo_Pagar_Detalhe_ChavePix;

// Types a text key by key as an edit would. TeclaChavePix decides whether the key is taken and may
// also rewrite texto through the reference, so the accepted key has to be appended after the call,
// behind a prefix that was just added.
QString digita(int posicao, const QString& teclas, QString texto = {})
{
    for (QChar c : teclas)
        if (pix::TeclaChavePix(posicao, c, texto)) texto += c;
    return texto;
}

TEST(ChavePix, TelephoneGetsThePrefixAtTheSecondDigitAndTakesDigitsOnly)
{
    EXPECT_EQ(digita(0, QStringLiteral("1")), u("1"));
    // The first 1 stays alone; at the second 1 the text becomes +551 before the key is appended,
    // and the 9 then gives +55119. Waiting for the second digit is what the single-key case above
    // pins down.
    EXPECT_EQ(digita(0, QStringLiteral("119")), u("+55119"));
    EXPECT_EQ(digita(0, QStringLiteral("11-9a8")), u("+551198"));
    EXPECT_EQ(digita(2, QStringLiteral("123.456.789-01")), u("12345678901"));
    EXPECT_EQ(digita(1, QStringLiteral("a@b")), u("a@b"));
    QString pasted = QStringLiteral("+5511987654321");
    // Character 8 is the backspace: it must be let through although it is no digit, and must leave
    // the text as it is, with no second prefix.
    EXPECT_TRUE(pix::TeclaChavePix(0, QChar(8), pasted));
    EXPECT_EQ(pasted, u("+5511987654321"));
}

// posicao is the index in the list of key types: 0 telephone, 1 e-mail, 2 CPF/CNPJ, 3 random key,
// 4 bank data and -1 for no choice.
struct CasoChave {
    const char* nome;
    int posicao;
    const char* chave;
    const char* mensagem;
};

class ChavePix : public ::testing::TestWithParam<CasoChave> {};

TEST_P(ChavePix, IsAcceptedOrRefusedByItsType)
{
    const CasoChave& c = GetParam();
    EXPECT_EQ(pix::ConfereChavePix(c.posicao, u(c.chave)), u(c.mensagem));
}

const char* const kEmail = "O padrão do Tipo Chave E-mail está incorreto\r\nFavor verificar.";
const char* const kCpf = "Tipo Chave CPF/CNPJ precisa conter 11 ou 14 caracteres!\r\nFavor verificar.";

// Type 2 counts characters after trimming the outer blanks and wants 11 or 14, yet lets an empty
// key through. The telephone cases show that its length is not checked here, and types 3, 4 and -1
// accept the texts given without looking at their form.
INSTANTIATE_TEST_SUITE_P(
    Tipos, ChavePix,
    ::testing::Values(CasoChave{"Telephone", 0, "+5511987654321", ""},
                      CasoChave{"TelephoneOfAnyLength", 0, "+551", ""},
                      CasoChave{"Email", 1, "financeiro@cerrado.com.br", ""},
                      CasoChave{"EmailWithoutAt", 1, "financeiro.cerrado.com.br", kEmail},
                      CasoChave{"Cpf", 2, "12345678901", ""},
                      CasoChave{"Cnpj", 2, "04512778000130", ""},
                      CasoChave{"CnpjWithOuterBlanks", 2, " 04512778000130 ", ""},
                      CasoChave{"TwelveDigits", 2, "123456789012", kCpf},
                      CasoChave{"EmptyKeyPasses", 2, "", ""},
                      CasoChave{"RandomKey", 3, "7d9f0335-8dcc-4054-9bf9-0dbd61d36906", ""},
                      CasoChave{"BankDataKey", 4, "sem formato", ""},
                      CasoChave{"NoTypeChosen", -1, "qualquer", ""}),
    [](const auto& i) { return std::string(i.param.nome); });

TEST(ChavePix, LengthValuesAndBanrisulAccountFollowTheType)
{
    // The 14 of the telephone is the length of +5511987654321, prefix included; the 14 of type 2
    // is a CNPJ without punctuation. Types 3, 4 and no choice share 40, which leaves room for the
    // 36 characters of a random key.
    EXPECT_EQ(pix::TamanhoMaximoChave(0), 14);
    EXPECT_EQ(pix::TamanhoMaximoChave(1), 77);
    EXPECT_EQ(pix::TamanhoMaximoChave(2), 14);
    EXPECT_EQ(pix::TamanhoMaximoChave(3), 40);
    EXPECT_EQ(pix::TamanhoMaximoChave(4), 40);
    EXPECT_EQ(pix::TamanhoMaximoChave(-1), 40);
    // The stored value is the list position plus one, written with two digits: position 2 is "03",
    // and "05" leads back to 4. An empty value means no choice, -1.
    EXPECT_EQ(pix::ValorTipoChave(2), u("03"));
    EXPECT_EQ(pix::PosicaoTipoChave(QStringLiteral("05")), 4);
    EXPECT_EQ(pix::PosicaoTipoChave(QString()), -1);
    EXPECT_EQ(pix::NormalizaChavePix(u("financeiro@cerrado.com.br")), u("FINANCEIRO@CERRADO.COM.BR"));
    // With the first argument true, the account can be edited for bank data (4) or while no type
    // is chosen (-1), but not for a telephone or e-mail key. With it false, the e-mail type does
    // not lock it.
    EXPECT_TRUE(pix::ContaBanrisulEditavel(true, 4));
    EXPECT_TRUE(pix::ContaBanrisulEditavel(true, -1));
    EXPECT_TRUE(pix::ContaBanrisulEditavel(false, 1));
    EXPECT_FALSE(pix::ContaBanrisulEditavel(true, 1));
    EXPECT_FALSE(pix::ContaBanrisulEditavel(true, 0));
}

} // namespace
