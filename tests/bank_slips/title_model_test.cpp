// The title and its parts: defaults, copies, the bank code and its digit.
#include <gtest/gtest.h>
#include "bank_slips/gbCobranca.h"
#include "tests/bank_slips/Titulos.h"

namespace {

using gbCobranca::TgbTitulo;

// Builds title and bank values in memory and checks what they hold: the values of a new title, a
// copy's independence from its source, the padding and check digit of a bank code, and a sum of
// decimal texts. Each test makes its own objects, so the tests share no state and can run in any
// order. Bank codes go through one parameterised test fed by a table of rows.
TEST(TitleModel, DefaultsOfANewTitle)
{
    const TgbTitulo t;
    EXPECT_EQ(t.LocalPagamento, "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO");
    EXPECT_EQ(t.AceiteDocumento, gbCobranca::TAceiteDocumento::adNao);
    EXPECT_EQ(t.ImprimeComprovanteEntrega, gbCobranca::TImprimeComprovanteEntrega::aNao);
    EXPECT_EQ(t.ImprimeFichaRegistro, gbCobranca::TImprimeFichaRegistro::tNao);
    EXPECT_EQ(t.EspecieDocumento, gbCobranca::TEspecieDocumento::edRecibo);
    EXPECT_EQ(t.EmissaoBoleto, gbCobranca::TEmissaoBoleto::ebClienteEmite);
    EXPECT_EQ(t.TipoIdentificadorBoleto, 4);
    EXPECT_EQ(t.CobrancaRegistrada, 1);
    EXPECT_EQ(t.GeraObsevacaoPadraoVariaveis, 0);
    EXPECT_EQ(t.TipoOcorrencia, gbCobranca::TTipoOcorrencia::toRemessaRegistrar);
    EXPECT_EQ(t.DataVencimento.days(), 0);
    EXPECT_EQ(t.ValorDocumento.raw(), 0);
    // The 31 document kinds keep their order: names and values agree.
    const QStringList& especies = gbCobranca::NomesEspecieDocumento();
    // ASSERT ends the test on a wrong size, because last() below must not run on an empty list.
    ASSERT_EQ(especies.size(), 31);
    EXPECT_EQ(especies.indexOf("edRecibo"), int(gbCobranca::TEspecieDocumento::edRecibo));
    EXPECT_EQ(especies.last(), "edWarrant");
}

TEST(TitleModel, AssignCopiesTheNestedValues)
{
    // The amount is written with a decimal comma and held as a count of ten-thousandths, so
    // 10,1234 becomes raw 101234.
    TgbTitulo origem = slipstest::titulo("Banco=237 CodigoAgencia=1234 NossoNumero=5 ValorDocumento=10,1234");
    origem.Instrucoes = {"a", "b"};
    origem.Cedente.Endereco.Cidade = "Goiânia";
    origem.SacadoAvalista.Nome = "Avalista";
    TgbTitulo copia;
    copia.Assign(origem);
    // The source changes only after Assign, so a list or nested bank still shared with the copy
    // would show "c" or 341 below.
    origem.Instrucoes << "c";
    origem.Cedente.ContaBancaria.Banco.SetCodigo("341");
    EXPECT_EQ(copia.Instrucoes, QStringList({"a", "b"}));
    EXPECT_EQ(copia.Cedente.ContaBancaria.Banco.Codigo(), "237");
    EXPECT_EQ(copia.Cedente.ContaBancaria.CodigoAgencia, "1234");
    EXPECT_EQ(copia.Cedente.Endereco.Cidade, "Goiânia");
    EXPECT_EQ(copia.SacadoAvalista.Nome, "Avalista");
    EXPECT_EQ(copia.ValorDocumento, plat::Currency::fromRaw(101234));
}

struct CodigoBanco {
    const char* dado;
    const char* codigo;
    const char* digito;   // the digit the banks publish with their code
};

class TitleModelBanco : public ::testing::TestWithParam<CodigoBanco> {};

// The weights 2, 3, 4 run leftwards from the last digit, and the result is 11 minus the remainder
// r. With r 1 that would be 10, which is not a single digit, so 104 and 748 expect 0.
TEST_P(TitleModelBanco, CodeIsPaddedAndItsDigitIsModulus11)
{
    gbCobranca::TgbBanco banco;
    banco.SetCodigo(GetParam().dado);
    EXPECT_EQ(banco.Codigo(), GetParam().codigo);
    EXPECT_EQ(banco.Digito(), GetParam().digito);
}

INSTANTIATE_TEST_SUITE_P(Codigos, TitleModelBanco, ::testing::Values(
    CodigoBanco{"1", "001", "9"},       // 1 x 2 = 2, r 2 -> 9
    CodigoBanco{"237", "237", "2"},     // 7x2 + 3x3 + 2x4 = 31, r 9 -> 2
    CodigoBanco{"341", "341", "7"},     // 1x2 + 4x3 + 3x4 = 26, r 4 -> 7
    CodigoBanco{"104", "104", "0"},     // 4x2 + 0 + 1x4 = 12, r 1 -> 0
    CodigoBanco{"33", "033", "7"},      // 3x2 + 3x3 = 15, r 4 -> 7
    CodigoBanco{"748", "748", "0"},     // 8x2 + 4x3 + 7x4 = 56, r 1 -> 0
    CodigoBanco{"000", "", "0"},        // stored empty
    CodigoBanco{"", "", "0"},
    CodigoBanco{"0237", "0237", "2"})); // longer codes are not cut

TEST(TitleModel, BankCodeWithLettersHasNoDigit)
{
    gbCobranca::TgbBanco banco;
    banco.SetCodigo("ab");
    EXPECT_EQ(banco.Codigo(), "0AB");
    // SetCodigo takes the letters without complaint; the error comes only when Digito needs
    // numbers, and it quotes the stored form.
    EXPECT_EQ(slipstest::erro([&] { banco.Digito(); }),
              "Boleto do banco 0AB: o campo Código do Banco (\"0AB\") deve conter apenas dígitos.");
}

TEST(TitleModel, ModuloHsbcAddsThreeDecimalTexts)
{
    // The expected value is the plain sum, with no modulus taken: 1,5 + 2 + 0,25 = 3,75.
    EXPECT_EQ(TgbTitulo::ModuloHsbc("1,5", "2", "0,25"), "3,75");
    EXPECT_EQ(TgbTitulo::ModuloHsbc("10", "-4", "0"), "6");
}

} // namespace
