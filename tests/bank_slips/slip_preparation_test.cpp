// The texts every slip layout prepares: layout choice, our number, agency and code, instruction
// lines and report caption.
#include <gtest/gtest.h>
#include "bank_slips/gbCobPreparacao.h"
#include "tests/bank_slips/Titulos.h"

namespace {

using gbCobPreparacao::EscolherLeiaute;
using gbCobPreparacao::PrepararBoleto;
using gbCobPreparacao::TLeiauteBoleto;
using gbCobranca::TgbTitulo;
using slipstest::erro;
using slipstest::titulo;

// The trailing space matters: tests append more Name=value pairs straight after it, and without it
// the account number would run into the next name.
constexpr const char* kBradesco = "Banco=237 CodigoAgencia=1234 Carteira=09 NossoNumero=12345 NumeroConta=12345 ";

struct Leiaute {
    const char* campos;
    TLeiauteBoleto leiaute;
};

class SlipPreparationLeiaute : public ::testing::TestWithParam<Leiaute> {};

// CobrancaRegistrada=0 moves bank 399 to BoletoSemRegistro, while 104, 021 and 237 carry the same
// 0 and still get their own layout or the generic one.
TEST_P(SlipPreparationLeiaute, OnlyHsbcLooksAtTheRegistration)
{
    EXPECT_EQ(EscolherLeiaute(titulo(GetParam().campos)), GetParam().leiaute);
}

INSTANTIATE_TEST_SUITE_P(Bancos, SlipPreparationLeiaute, ::testing::Values(
    Leiaute{"Banco=399 CobrancaRegistrada=0", TLeiauteBoleto::BoletoSemRegistro},
    Leiaute{"Banco=399 CobrancaRegistrada=1", TLeiauteBoleto::Boleto},
    Leiaute{"Banco=104 CobrancaRegistrada=0", TLeiauteBoleto::Boleto104},
    Leiaute{"Banco=021 CobrancaRegistrada=0", TLeiauteBoleto::Boleto021},
    Leiaute{"Banco=237 CobrancaRegistrada=0", TLeiauteBoleto::Boleto}));

// linhas is the complete expected list, so order counts and an extra line fails the case. caso
// becomes part of the test name and may hold only letters, digits and underscores.
struct Padrao {
    const char* caso;
    const char* campos;
    QStringList linhas;
};

// gtest finds this function through the parameter's type, so it must stay in the same namespace as
// Padrao; without it a failure would print the struct as raw bytes.
void PrintTo(const Padrao& p, std::ostream* os) { *os << p.caso; }

class SlipPreparationPadrao : public ::testing::TestWithParam<Padrao> {};

// The standard lines come before the title's own lines.
TEST_P(SlipPreparationPadrao, StandardLinesThenTheTitlesLines)
{
    TgbTitulo t = titulo(QString(kBradesco) + GetParam().campos);
    t.Instrucoes = {"Não receber após 30 dias"};
    EXPECT_EQ(PrepararBoleto(t, TLeiauteBoleto::Boleto).Instrucoes, GetParam().linhas);
}

// With the switch at 1 the lines come in a fixed order: protest, rebate, discount, interest. The
// discount 1234,5 is printed as R$ 1.234,50. SemDatas names no due date, so 10/03/2025 comes with
// the title that titulo() builds, and without DataProtesto there is no protest line. Desligadas
// shows that 0 drops the standard lines even when their fields are filled.
INSTANTIATE_TEST_SUITE_P(Linhas, SlipPreparationPadrao, ::testing::Values(
    Padrao{"ComDatas", "GeraObsevacaoPadraoVariaveis=1 DataProtesto=20/03/2025 ValorAbatimento=10,00 "
           "DataAbatimento=05/03/2025 ValorDesconto=1234,5 DataDesconto=01/03/2025 ValorMoraJuros=0,45 "
           "DataMoraJuros=11/03/2025",
           {"Protestar em 20/03/2025", "Conceder abatimento de R$ 10,00 para pagamento até 05/03/2025",
            "Conceder desconto de R$ 1.234,50 para pagamento até 01/03/2025",
            "Cobrar juros de R$ 0,45 por dia de atraso para pagamento a partir de 11/03/2025",
            "Não receber após 30 dias"}},
    // A rebate without its date runs to the due date; discount and interest go without one.
    Padrao{"SemDatas", "GeraObsevacaoPadraoVariaveis=1 ValorAbatimento=10,00 ValorDesconto=5,00 ValorMoraJuros=0,45",
           {"Conceder abatimento de R$ 10,00 para pagamento até 10/03/2025", "Conceder desconto de R$ 5,00",
            "Cobrar juros de R$ 0,45 por dia de atraso", "Não receber após 30 dias"}},
    Padrao{"Desligadas", "GeraObsevacaoPadraoVariaveis=0 DataProtesto=20/03/2025 ValorDesconto=5,00",
           {"Não receber após 30 dias"}}),
    [](const auto& info) { return std::string(info.param.caso); });

// One title is prepared for two layouts, so only the layout can account for the swapped order. The
// second list still has two lines, which means the first call must not add its standard line to
// the title's own Instrucoes.
TEST(SlipPreparation, Bank329PutsTheTitlesLinesFirstOnTheGenericLayoutOnly)
{
    TgbTitulo t = titulo("Banco=329 CodigoAgencia=1 Carteira=01 NossoNumero=5 GeraObsevacaoPadraoVariaveis=1 "
                         "DataProtesto=20/03/2025");
    t.Instrucoes = {"Linha do título"};
    EXPECT_EQ(PrepararBoleto(t, TLeiauteBoleto::Boleto).Instrucoes,
              QStringList({"Linha do título", "Protestar em 20/03/2025"}));
    EXPECT_EQ(PrepararBoleto(t, TLeiauteBoleto::Boleto104).Instrucoes,
              QStringList({"Protestar em 20/03/2025", "Linha do título"}));
}

struct Cessao {
    TLeiauteBoleto leiaute;
    QStringList linhas;
};

class SlipPreparationCessao : public ::testing::TestWithParam<Cessao> {};

TEST_P(SlipPreparationCessao, TitleAssignedTo320GetsTheFiduciaryLines)
{
    // BancoCorrespondente=320 is what brings the extra lines; the title's own bank stays 237.
    TgbTitulo t = titulo(QString(kBradesco) + "BancoCorrespondente=320");
    t.Instrucoes = {"Linha"};
    t.Cedente.RazaoSocial = "Frigorífico Kalvo Ltda";
    t.Cedente.NumeroCPFCGC = "12345678000199";
    // The values go in by position, so their order is part of the setup. The third and sixth are
    // empty and leave no gap in the expected line, "Rua A, 10 - 74000000 Centro Goiânia GO".
    t.Cedente.Endereco = {"Rua A", "10", "", "Centro", "Goiânia", "", "GO", "74000000"};
    EXPECT_EQ(PrepararBoleto(t, GetParam().leiaute).Instrucoes, GetParam().linhas);
}

// The extra lines follow the title's own. Boleto and Boleto104 add three: the notice not to pay
// the company directly, its name with the CNPJ, and its address. BoletoSemRegistro leaves out the
// notice, and Boleto021 adds nothing.
INSTANTIATE_TEST_SUITE_P(Leiautes, SlipPreparationCessao, ::testing::Values(
    Cessao{TLeiauteBoleto::Boleto,
           {"Linha", "Titulo cedido fiduciariamente, não pagar diretamente a Frigorífico Kalvo Ltda",
            "Frigorífico Kalvo Ltda CNPJ: 12345678000199", "Rua A, 10 - 74000000 Centro Goiânia GO"}},
    Cessao{TLeiauteBoleto::Boleto104,
           {"Linha", "Titulo cedido fiduciariamente, não pagar diretamente a Frigorífico Kalvo Ltda",
            "Frigorífico Kalvo Ltda CNPJ: 12345678000199", "Rua A, 10 - 74000000 Centro Goiânia GO"}},
    Cessao{TLeiauteBoleto::BoletoSemRegistro,
           {"Linha", "Frigorífico Kalvo LtdaCNPJ: 12345678000199", "Rua A, 10 - 74000000 Centro Goiânia GO"}},
    Cessao{TLeiauteBoleto::Boleto021, {"Linha"}}));

// The layout is part of the case and is not worked out by EscolherLeiaute, so a bank can be tried
// on a layout it would not be given, such as 399 on Boleto104.
struct Digito {
    const char* caso;
    const char* campos;
    TLeiauteBoleto leiaute;
    const char* agenciaCodigo;
    const char* nossoNumero;
};

void PrintTo(const Digito& d, std::ostream* os) { *os << d.caso; }

class SlipPreparationDigito : public ::testing::TestWithParam<Digito> {};

// ImprimirDigitoBoleto 1 adds "-" and the check digit unless the bank's formatting writes the
// number itself; HSBC's own texts stay as prepared unless registered with 1.
TEST_P(SlipPreparationDigito, OurNumberAndAgencyTexts)
{
    const auto textos = PrepararBoleto(titulo(GetParam().campos), GetParam().leiaute);
    // How the agency text is joined depends on the bank. 001 puts a dash before each digit, giving
    // 1234-5/87654321-0. 756 joins the digit 7 to the code 0123456 without a dash and loses the
    // leading zero, giving 4133/1234567. 399 on the generic layout prints the code alone.
    EXPECT_EQ(textos.AgenciaCodigoCedente, GetParam().agenciaCodigo);
    // Modulus 11 multiplies the digits from the right by 2, 3 and so on up to the first argument,
    // then starts again at 2. M11(7, 1234567890) sums to 195, remainder 8, and 11 - 8 = 3, hence
    // 1234567890-3. M11(9, 12345678901) sums to 254, remainder 1, and the resulting 10 is written
    // as 0. Bank 479 shows its digit although the case does not set ImprimirDigitoBoleto, because
    // its formatting pads the number and writes the digit itself.
    EXPECT_EQ(textos.NossoNumero, GetParam().nossoNumero);
}

// Check digits as in the bank table: 001 M11(9, 12345678901) -> 0; 756 -> 2; 399 registered
// M11(7, 1234567890) -> 3.
INSTANTIATE_TEST_SUITE_P(Casos, SlipPreparationDigito, ::testing::Values(
    Digito{"BancoDoBrasilSem", "Banco=001 CodigoAgencia=1234 DigitoAgencia=5 CodigoCedente=87654321 DigitoCodigoCedente=0 "
           "CodigoConvenio=123456 Carteira=18 NossoNumero=12345678901 ImprimirDigitoBoleto=0", TLeiauteBoleto::Boleto,
           "1234-5/87654321-0", "12345678901"},
    Digito{"BancoDoBrasilCom", "Banco=001 CodigoAgencia=1234 DigitoAgencia=5 CodigoCedente=87654321 DigitoCodigoCedente=0 "
           "CodigoConvenio=123456 Carteira=18 NossoNumero=12345678901 ImprimirDigitoBoleto=1", TLeiauteBoleto::Boleto,
           "1234-5/87654321-0", "12345678901-0"},
    Digito{"SicoobSem", "Banco=756 CodigoAgencia=4133 CodigoCedente=0123456 DigitoCodigoCedente=7 Carteira=1 "
           "NossoNumero=1234567 Parcela=001", TLeiauteBoleto::Boleto, "4133/1234567", "1234567"},
    // HSBC registered with a value other than 1: the generic layout, texts as prepared.
    Digito{"HsbcPreparadoSem", "Banco=399 CobrancaRegistrada=2 CodigoAgencia=1234 NumeroConta=12345 DigitoConta=67 "
           "CodigoCedente=7654321 NossoNumero=1234567890", TLeiauteBoleto::Boleto, "7654321", "1234567890"},
    Digito{"HsbcPreparadoCom", "Banco=399 CobrancaRegistrada=2 CodigoAgencia=1234 NumeroConta=12345 DigitoConta=67 "
           "CodigoCedente=7654321 NossoNumero=1234567890 ImprimirDigitoBoleto=1", TLeiauteBoleto::Boleto,
           "7654321", "1234567890-3"},
    Digito{"HsbcSemRegistroNuncaComDigito", "Banco=399 CobrancaRegistrada=0 CodigoCedente=7654321 "
           "NossoNumero=1234567890123 DataJuliana=0695 ImprimirDigitoBoleto=1", TLeiauteBoleto::BoletoSemRegistro,
           "7654321", "1234567890123"},
    // Another layout than the generic one keeps agency "/" code for HSBC.
    Digito{"Hsbc104", "Banco=399 CobrancaRegistrada=2 CodigoAgencia=1234 CodigoCedente=7654321 NossoNumero=1",
           TLeiauteBoleto::Boleto104, "1234/7654321", "1"},
    Digito{"BankBostonAgenciaCodigo", "Banco=479 CodigoAgencia=12 CodigoCedente=34 NossoNumero=1",
           TLeiauteBoleto::Boleto, "12/34", "             1-9"}),   // M11(9, 00000001) s2 r2 -> 9
    [](const auto& info) { return std::string(info.param.caso); });

// mensagem is the full text with the refused value inside it, so a change of wording fails the
// case.
struct NossoNumeroInvalido {
    const char* caso;
    const char* nossoNumero;
    const char* mensagem;
};

void PrintTo(const NossoNumeroInvalido& n, std::ostream* os) { *os << n.caso; }

class SlipPreparationNossoNumero : public ::testing::TestWithParam<NossoNumeroInvalido> {};

TEST_P(SlipPreparationNossoNumero, RefusesAnEmptyZeroOrNonNumericOurNumber)
{
    TgbTitulo t = titulo(kBradesco);
    // Replaces the valid 12345 from kBradesco and leaves the other fields alone, so the error can
    // only come from this one.
    t.NossoNumero = GetParam().nossoNumero;
    EXPECT_EQ(erro([&] { PrepararBoleto(t, TLeiauteBoleto::Boleto); }), QString::fromUtf8(GetParam().mensagem));
}

// The empty and the zero-only number share one message. 12a gets past that check and is stopped by
// the digits-only one, whose message also names the bank.
INSTANTIATE_TEST_SUITE_P(Casos, SlipPreparationNossoNumero, ::testing::Values(
    NossoNumeroInvalido{"Vazio", "", "Nosso Número em branco ou Inválido ()!"},
    NossoNumeroInvalido{"Zeros", "0000", "Nosso Número em branco ou Inválido (0000)!"},
    NossoNumeroInvalido{"Letra", "12a", "Boleto do banco 237: o campo Nosso Número (\"12a\") deve conter apenas dígitos."}),
    [](const auto& info) { return std::string(info.param.caso); });

TEST(SlipPreparation, ReportCaptions)
{
    TgbTitulo t = titulo(QString(kBradesco) + "NumeroDocumento=NF-123");
    t.Sacado.Nome = "Açougue Boi Gordo";
    // Spaces count in this comparison: the generic caption has one at the start and two before the
    // bank's name.
    EXPECT_EQ(PrepararBoleto(t, TLeiauteBoleto::Boleto).TituloRelatorio,
              " Cobrança - NF-123  BRADESCO S.A. - Sacado: Açougue Boi Gordo");
    // BoletoSemRegistro builds its caption differently: no space at the start, and a dash on both
    // sides of the bank's name.
    TgbTitulo hsbc = titulo("Banco=399 CobrancaRegistrada=0 CodigoCedente=1 NossoNumero=1234 DataJuliana=0695 "
                            "NumeroDocumento=NF-123");
    hsbc.Sacado.Nome = "Açougue Boi Gordo";
    EXPECT_EQ(PrepararBoleto(hsbc, TLeiauteBoleto::BoletoSemRegistro).TituloRelatorio,
              "Cobrança - NF-123 - HSBC - Sacado: Açougue Boi Gordo");
}

// Both calls use the same title and differ only in ImprimirDigitoBoleto, so the message tells
// which step failed.
TEST(SlipPreparation, BankWithoutARuleFailsAtTheFirstStepThatNeedsIt)
{
    TgbTitulo t = titulo("Banco=999 NossoNumero=12 CodigoAgencia=1 CodigoCedente=2 Carteira=3");
    t.Cedente.ContaBancaria.CIP = "130";
    // No formatting: the texts stay as prepared until the caption asks for the bank's name.
    EXPECT_EQ(erro([&] { PrepararBoleto(t, TLeiauteBoleto::Boleto); }), "O banco 999 não está disponível");
    // Printing the check digit needs the bank's own calculation, and that step runs before the
    // caption, so the error is now a different one. Moving the caption ahead of the digit inside
    // PrepararBoleto would break this expectation.
    t.Cedente.ContaBancaria.ImprimirDigitoBoleto = 1;
    EXPECT_EQ(erro([&] { PrepararBoleto(t, TLeiauteBoleto::Boleto); }),
              "Os boletos para o banco 999 não estão disponíveis");
}

} // namespace
