// The bank rules against the published collection-slip rules: every bank's check digit, free
// field, display texts and 44-digit code, and the reading back of each code and line as a paying
// bank does it. Every title is R$ 1.234,50 due on 10/03/2025 unless its row says otherwise:
// due-date factor 1016 (days since 22/02/2025 plus 1000), value 0000123450.
//
// The expected values were worked out from the rules, not read from this code:
//   M10: weights 2,1,2,1... from the right, the digits of each product added, 10 - s mod 10.
//   M11(w): weights 2..w from the right, r = s mod 11, 11 - r (0 for r 0 or 1).
//   P: r of M11(7); r 1 gives "P", r 0 gives "0". S: r of M11(9); r 0 gives "1", r 1 gives "0".
//   General digit (position 5): M11(9) of the other 43 digits; 0, 10 and 11 give 1.
// The comment of each row gives the sum s and remainder r of its check digit.
#include <gtest/gtest.h>
#include <QRegularExpression>
#include "bank_slips/gbCobPreparacao.h"
#include "bank_slips/gbCobRegras.h"
#include "frame/Rotinas.h"
#include "payment_instructions/U_Titulo_Pagar_Detalhe_CodBarra.h"
#include "tests/bank_slips/Titulos.h"

namespace {

using gbCobranca::TgbTitulo;
using slipstest::erro;
using slipstest::titulo;

// The printing date the rules read for the current year.
class RelogioFixoRegras {
public:
    explicit RelogioFixoRegras(plat::DateTime d) { gbCobranca::DefineRelogio([d] { return d; }); }
    ~RelogioFixoRegras() { gbCobranca::DefineRelogio({}); }
};

struct Banco {
    const char* caso;
    const char* campos;
    const char* nome;
    const char* dv;
    const char* campoLivre;
    // The display texts after preparation and the bank's formatting.
    const char* agenciaCodigo;
    const char* nossoNumero;
    const char* carteira;
    const char* especie;
    const char* usoBanco;
    const char* codigo;
};

void PrintTo(const Banco& b, std::ostream* os) { *os << b.caso; }

class BankRules : public ::testing::TestWithParam<Banco> {
protected:
    RelogioFixoRegras relogio{plat::DateTime::encode(2025, 5, 15)};
};

QString digitos(const QString& linha) { return QString(linha).remove(u'.').remove(u' '); }

TEST_P(BankRules, GiveThePublishedCheckDigitFreeFieldTextsAndCode)
{
    const Banco& b = GetParam();
    TgbTitulo t = titulo(QString::fromUtf8(b.campos));

    EXPECT_EQ(t.Cedente.ContaBancaria.Banco.Nome(), QString::fromUtf8(b.nome));
    EXPECT_EQ(t.DigitoNossoNumero(), b.dv);
    EXPECT_EQ(t.Regra().GetCampoLivreCodigoBarra(t), b.campoLivre);

    const auto textos = gbCobPreparacao::PrepararBoleto(t, gbCobPreparacao::EscolherLeiaute(t));
    EXPECT_EQ(textos.AgenciaCodigoCedente, QString::fromUtf8(b.agenciaCodigo));
    EXPECT_EQ(textos.NossoNumero, QString::fromUtf8(b.nossoNumero));
    EXPECT_EQ(textos.Carteira, QString::fromUtf8(b.carteira));
    EXPECT_EQ(textos.EspecieDocumento, QString::fromUtf8(b.especie));
    EXPECT_EQ(textos.UsoBanco, QString::fromUtf8(b.usoBanco));

    const gbCobranca::TgbCobCodBar cb = t.CodigoBarra();
    EXPECT_EQ(cb.Codigo, b.codigo);
    EXPECT_EQ(t.ChaveASBACE, t.Cedente.ContaBancaria.Banco.Codigo() == u"021" ? QString(b.campoLivre) : QString());

    // What a paying bank does with the slip: check the code and the line, turn the line back
    // into the code, read the due date and the value.
    const QString linha = cb.LinhaDigitavel();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^\\d{5}\\.\\d{5} \\d{5}\\.\\d{6} \\d{5}\\.\\d{6} \\d \\d{14}$"))
                    .match(linha).hasMatch()) << linha.toStdString();
    EXPECT_TRUE(Rotinas::ValidaCodigoBarras(cb.Codigo));
    EXPECT_TRUE(Rotinas::ValidaLinhaDigitavel(digitos(linha)));
    EXPECT_EQ(U_Titulo_Pagar_Detalhe_CodBarra::LinhaDigitavelParaCodBarra(digitos(linha)), cb.Codigo);
    const auto lido = U_Titulo_Pagar_Detalhe_CodBarra::DecodificaBoleto(digitos(linha), t.DataVencimento);
    EXPECT_EQ(lido.vencimento, t.DataVencimento);
    EXPECT_DOUBLE_EQ(lido.valor, t.ValorDocumento.toDouble());
}

INSTANTIATE_TEST_SUITE_P(Bancos, BankRules, ::testing::Values(
    // P(09 00000012345) s113 r3 -> 8; free ag 1234, cart 09, nn p11, conta p7 0012345, "0".
    Banco{"Bradesco", "Banco=237 CodigoAgencia=1234 DigitoAgencia=0 Carteira=09 NossoNumero=12345 "
          "NumeroConta=12345 CodigoCedente=12345 DigitoCodigoCedente=6", "BRADESCO S.A.", "8",
          "1234090000001234500123450", "1234-0/0012345-6", "09/00000012345-8", "09", "DM", "",
          "23795101600001234501234090000001234500123450"},
    // 7-character agreement: "000000" + nn p17 + cart; due 21/02/2025 (factor 9999), R$ 100,00.
    // M11(9, 12345670000000099) s205 r7 -> 4.
    Banco{"BancoDoBrasilConvenio7", "Banco=001 CodigoAgencia=4321 DigitoAgencia=1 CodigoCedente=7654321 "
          "DigitoCodigoCedente=2 CodigoConvenio=1234567 NossoNumero=12345670000000099 Carteira=17 "
          "ValorDocumento=100,00 DataVencimento=21/02/2025 ImprimirDigitoBoleto=1", "Banco do Brasil SA", "4",
          "0000001234567000000009917", "4321-1/07654321-2", "12345670000000099-4", "17", "DM", "",
          "00197999900000100000000001234567000000009917"},
    // Agreement of 6: nn p11 + ag p4 + ced p8 + cart p2. M11(9, 12345678901) s254 r1 -> 0.
    Banco{"BancoDoBrasil", "Banco=001 CodigoAgencia=1234 DigitoAgencia=5 CodigoCedente=87654321 "
          "DigitoCodigoCedente=0 CodigoConvenio=123456 Carteira=18 NossoNumero=12345678901", "Banco do Brasil SA",
          "0", "1234567890112348765432118", "1234-5/87654321-0", "12345678901", "18", "DM", "",
          "00194101600001234501234567890112348765432118"},
    // M11(9, 7654321) s168 r3 -> 8.
    Banco{"Nordeste", "Banco=004 CodigoAgencia=0123 DigitoAgencia=4 CodigoCedente=1234567 DigitoCodigoCedente=8 "
          "NumeroConta=1234567 DigitoConta=8 Carteira=21 NossoNumero=7654321", "BANCO DO NORDESTE", "8",
          "0123123456787654321821000", "0123-4/1234567-8", "7654321-8", "21", "DM", "",
          "00499101600001234500123123456787654321821000"},
    // d1 = M11(9, 00000010) s3 r3 -> 8, d2 = M11(10, 000000108) s20 r9 -> 2; key of
    // k = 00000010 12345678901 4 021: M10 s55 -> 5, M11(7) remainder 1, bumped to 6 -> r 3 -> "68".
    Banco{"Banestes", "Banco=021 CodigoAgencia=0456 CodigoCedente=98765 DigitoCodigoCedente=2 "
          "NumeroConta=1234567890 DigitoConta=1 Carteira=11 NossoNumero=10", "BANESTES", "82",
          "0000001012345678901402168", "0456/00000098765-2", "00000010-82", "11", "DM", "",
          "02193101600001234500000001012345678901402168"},
    // 7 digits: "00000" + nn p7. M11(9, 1234567) s112 r2 -> 9.
    Banco{"Santander7", "Banco=033 CodigoAgencia=4321 CodigoCedente=1234567 Carteira=101 NossoNumero=1234567",
          "Santander", "9", "9123456700000123456790101", "4321/1234567", "1234567-9", "101", "DM", "",
          "03396101600001234509123456700000123456790101"},
    // 8 digits: nn p12. M11(9, 000012345678) s156 r2 -> 9.
    Banco{"Santander8", "Banco=033 CodigoAgencia=4321 CodigoCedente=1234567 Carteira=101 NossoNumero=12345678",
          "Santander", "9", "9123456700001234567890101", "4321/1234567", "000012345678-9", "101", "DM", "",
          "03396101600001234509123456700001234567890101"},
    // P(01 1234567890) s201 r3 -> 8; a 12-character code widens its display.
    Banco{"Finaxis", "Banco=094 CodigoAgencia=0001 DigitoAgencia=9 CodigoCedente=123456789012 "
          "DigitoCodigoCedente=3 Carteira=01 NossoNumero=1234567890 UsoBanco=8650", "Banco FINAXIS", "8",
          "1234567890121234567890013", "0001-9/123456789012-3", "1234567890-8", "01", "DM", "0008650",
          "09495101600001234501234567890121234567890013"},
    // M11(9, 14000000000012345) s88 r0 -> 0; free 123456 7 000 1 000 4 000012345 + M11 s209 r0 -> 0.
    Banco{"Caixa", "Banco=104 CodigoAgencia=1234 CodigoCedente=123456 DigitoCodigoCedente=7 Carteira=1 "
          "NossoNumero=14000000000012345 EspecieDocumento=edFatura", "Caixa Econ. Federal", "0",
          "1234567000100040000123450", "1234/123456-7", "14000000000012345-0", "1 ", "FAT", "",
          "10497101600001234501234567000100040000123450"},
    // M10(1234 110 1234567890) s64 -> 6.
    Banco{"Original", "Banco=212 CodigoAgencia=1234 DigitoAgencia=5 CodigoCedente=12345678 DigitoCodigoCedente=9 "
          "CodigoConvenio=7654321 Carteira=110 NossoNumero=1234567890", " Banco Original S/A", "6",
          "1234110765432112345678906", "01234/123456789", "12345/110/1234567890-6", "110", "DM", "",
          "21291101600001234501234110765432112345678906"},
    // M10(0321 112 0987654321) s58 -> 2.
    Banco{"Fibra", "Banco=224 CodigoAgencia=0321 CodigoCedente=123456789 DigitoCodigoCedente=0 "
          "CodigoConvenio=1111111 Carteira=112 NossoNumero=987654321 UsoBanco=ABC", "BANCO FIBRA", "2",
          "0321112111111109876543212", "0321/1234567890", "0321/112/0987654321-2", "112", "DM", "ABC",
          "22494101600001234500321112111111109876543212"},
    // M10(0987 001 0000000042) s33 -> 7.
    Banco{"ABC", "Banco=246 CodigoAgencia=0987 DigitoAgencia=1 CodigoCedente=555 DigitoCodigoCedente=2 "
          "CodigoConvenio=1 Carteira=1 NossoNumero=42", "ABC do Brasil", "7", "0987001000000100000000427",
          "00987/000005552", "09871/001/0000000042-7", "001", "DM", "",
          "24698101600001234500987001000000100000000427"},
    // P(09 12345678901) s275 r0 -> 0.
    Banco{"BMP", "Banco=274 CodigoAgencia=1111 DigitoAgencia=2 CodigoCedente=12345 DigitoCodigoCedente=6 "
          "NumeroConta=7654321 Carteira=09 NossoNumero=12345678901", "Banco BMP", "0",
          "1111091234567890176543210", "1111-2/0012345-6", "09/12345678901-0", "09", "DM", "",
          "27497101600001234501111091234567890176543210"},
    // M10(001234567890123 0501 1234567) s87 -> 3.
    Banco{"Real", "Banco=275 CodigoAgencia=0501 NumeroConta=1234567 DigitoConta=3 Carteira=2 "
          "NossoNumero=1234567890123", "Banco Real S.A.", "3", "0501123456731234567890123", "0501/1234567-3",
          "001234567890123-3", "2", "", "", "27597101600001234500501123456731234567890123"},
    // P(01 00000000055) s32 r10 -> 1.
    Banco{"QI", "Banco=329 CodigoAgencia=3333 CodigoCedente=1234567 DigitoCodigoCedente=8 NumeroConta=1234 "
          "Carteira=01 NossoNumero=55", "QI SCD", "1", "3333010000000005500012340", "3333/1234567-8",
          "00000000055-1", "001", "DM", "", "32997101600001234503333010000000005500012340"},
    // M10(0057 12345 109 12345678) s80 -> 0; agency and account M10(005712345) s23 -> 7.
    Banco{"Itau", "Banco=341 CodigoAgencia=0057 NumeroConta=12345 CodigoCedente=72192 DigitoCodigoCedente=1 "
          "Carteira=109 NossoNumero=12345678", "Banco Itaú S.A.", "0", "1091234567800057123457000",
          "0057/72192-1", "109/12345678-0", "109", "DM", "", "34196101600001234501091234567800057123457000"},
    // M11(9, 12 123456) s102 r3 -> 8; M10(0000000123456 1234 1234567) s61 -> 9.
    Banco{"Sudameris", "Banco=347 CodigoAgencia=1234 CodigoCedente=1234567 Carteira=12 NossoNumero=123456 "
          "EspecieDocumento=edDuplicataServico", "SUDAMERIS", "8", "1234123456790000000123456", "1234.1234567.9",
          "0000000123456", "12", "08", "", "34791101600001234501234123456790000000123456"},
    // M10(000000001234567 0123 1234567) s65 -> 5; free M10(nn p13 ...) s65 -> 5; A M10(nn p7 ...) s65 -> 5.
    Banco{"RealAbnAmro", "Banco=356 CodigoAgencia=0123 NumeroConta=1234567 Carteira=20 NossoNumero=1234567",
          "Banco Real ABN AMRO", "5", "0123123456750000001234567", "0123/1234567-5", "1234567", "20", "DM", "",
          "35698101600001234500123123456750000001234567"},
    // Registered: M11(7, 1234567890) s195 r8 -> 3.
    Banco{"Hsbc", "Banco=399 CodigoAgencia=1234 NumeroConta=12345 DigitoConta=67 Carteira=CSB "
          "NossoNumero=1234567890", "HSBC", "3", "1234567890312341234567001", "1234/12345-67", "1234567890-3",
          "CSB", "", "", "39993101600001234501234567890312341234567001"},
    // Unregistered: M11(9, 1234567890123456) s314 r6 -> 5; free ced p7, nn without its last 3
    // characters p13, Julian date, "2".
    Banco{"HsbcSemRegistro", "Banco=399 CobrancaRegistrada=0 CodigoCedente=1234567 NossoNumero=1234567890123456 "
          "DataJuliana=0695 Carteira=CNR", "HSBC", "5", "1234567123456789012306952", "1234567",
          "1234567890123456", "CNR", "", "", "39998101600001234501234567123456789012306952"},
    // M11(9, 1234567890) s231 r0 -> 0; M11(9, 1 1234567890 0) s257 r4 -> 7; due date 250310.
    Banco{"Unibanco", "Banco=409 CodigoAgencia=1234 DigitoAgencia=5 CodigoCedente=123456 DigitoCodigoCedente=7 "
          "Carteira=3 NossoNumero=1234567890", "UNIBANCO", "0", "0425031012345123456789007", "1234-5/123456-7",
          "1/12345678900/7", "3  ", "DM", "", "40991101600001234500425031012345123456789007"},
    // S(12345678) s156 r2 -> 9.
    Banco{"Safra", "Banco=422 CodigoAgencia=12345 NumeroConta=12345678 CodigoCedente=1234 DigitoCodigoCedente=9 "
          "Carteira=01 NossoNumero=12345678", "Banco Safra", "9", "7123451234567891234567892", "12345/00001234-9",
          "12345678-9", "01", "DM", "", "42299101600001234507123451234567891234567892"},
    // Weights 019731973197319731973 over 0123 12 1234567 8 7654321: s365, (10 - 5) mod 10 -> 5.
    Banco{"Rural", "Banco=453 CodigoAgencia=123 TipoContrato=12 NumeroContrato=1234567 DigitoContrato=8 "
          "NossoNumero=7654321 TipoConta=01 NumeroConta=1234567 DigitoConta=9 UsoBanco=77", "BANCO RURAL", "5",
          "0123121234567876543215000", "0123 01.1234567-9", "7654321-5", "CV", "DM", "0000000077",
          "45391101600001234500123121234567876543215000"},
    // P(01 00000000777) s70 r4 -> 7.
    Banco{"UY3", "Banco=457 CodigoAgencia=2222 DigitoAgencia=3 CodigoCedente=99 DigitoCodigoCedente=1 "
          "NumeroConta=12 Carteira=01 NossoNumero=777", "UY3", "7", "2222010000000077700000120", "2222-3/0000099-1",
          "01/00000000777-7", "01", "DM", "", "45795101600001234502222010000000077700000120"},
    // M11(9, 12345678) s156 r2 -> 9; the agency-and-code text stays as prepared.
    Banco{"BankBoston", "Banco=479 CodigoAgencia=1234 CodigoCedente=123456789 Carteira=1 NossoNumero=12345678",
          "Bank Boston", "9", "1234567890000001234567898", "1234/123456789", "      12345678-9", "1  ", "DM", "",
          "47996101600001234501234567890000001234567898"},
    // M10(2020 121 0000055555) s27 -> 3.
    Banco{"Industrial", "Banco=604 CodigoAgencia=2020 DigitoAgencia=3 CodigoCedente=4444 DigitoCodigoCedente=5 "
          "CodigoConvenio=7777777 Carteira=121 NossoNumero=55555", "BANCO INDUSTRIAL DO BRASIL", "3",
          "2020121777777700000555553", "20203/000044445", "20203/121/0000055555-3", "121", "DM", "",
          "60495101600001234502020121777777700000555553"},
    // M10(3030 101 0000000123) s26 -> 4.
    Banco{"Pine", "Banco=643 CodigoAgencia=3030 CodigoCedente=1234 CodigoConvenio=2222222 Carteira=101 "
          "NossoNumero=123 UsoBanco=PINE", "Banco Pine S/A", "4", "3030101222222200000001234", "3030/0001234",
          "3030/101/00000001234", "101", "DM", "PINE", "64391101600001234503030101222222200000001234"},
    // M10(12345678) s38 -> 2; no digit on the slip.
    Banco{"Indusval", "Banco=653 CodigoAgencia=0001 CodigoCedente=123456789 DigitoCodigoCedente=0 "
          "CodigoEmpresaBanco=87654321 Carteira=121 NossoNumero=12345678", "Banco Indusval S. A. - Voiter", "2",
          "3000012345678876543210000", "0001/123456789-0", "12345678", "121", "DM", "",
          "65398101600001234503000012345678876543210000"},
    // M10(4040 121 0000001000) s23 -> 7.
    Banco{"Daycoval", "Banco=707 CodigoAgencia=4040 DigitoAgencia=6 CodigoCedente=98765 DigitoCodigoCedente=4 "
          "CodigoConvenio=3333333 Carteira=121 NossoNumero=1000", "DAYCOVAL", "7", "4040121333333300000010007",
          "4040-6/0098765-4", "40406/121/0000001000-7", "121", "DM", "",
          "70794101600001234504040121333333300000010007"},
    // M11(9, 01234567890) s231 r0 -> 0.
    Banco{"Citibank", "Banco=745 CodigoAgencia=0001 CodigoConvenio=123456789 Carteira=112 NossoNumero=1234567890 "
          "EspecieDocumento=edDuplicataMercantialIndicacao", "CITIBANK", "0", "3112123456789012345678900",
          "0001/123456789", "1234567890-0", "112", "DMI", "", "74591101600001234503112123456789012345678900"},
    // M11(9, 0718 03 12345 24100001) s225 r5 -> 6; M11(9, 1 1 241000016 0718 03 12345 10) s283 r8 -> 3.
    Banco{"Sicredi", "Banco=748 CodigoAgencia=0718 PostoAgencia=03 CodigoCedente=12345 Carteira=1 "
          "NossoNumero=24100001", "SICREDI", "6", "1124100001607180312345103", "0718.03.12345", "24/100001-6",
          "001", "DM", "", "74893101600001234501124100001607180312345103"},
    // Beneficiary code all zeros: the account instead. M11(9, 0718 03 54321 24100001) s245 r3 -> 8;
    // M11(9, 1 1 241000018 0718 03 54321 10) s317 r9 -> 2.
    Banco{"SicrediContaNoLugarDoCedente", "Banco=748 CodigoAgencia=0718 PostoAgencia=03 CodigoCedente=00000 "
          "NumeroConta=54321 Carteira=1 NossoNumero=24100001", "SICREDI", "8", "1124100001807180354321102",
          "0718.03.00000", "24/100001-8", "001", "DM", "", "74892101600001234501124100001807180354321102"},
    // Weights 3,1,9,7 over 4133 0001234567 1234567: s317 r9 -> 2; c = 123456.
    Banco{"Sicoob", "Banco=756 CodigoAgencia=4133 CodigoCedente=0123456 DigitoCodigoCedente=7 Carteira=1 "
          "NossoNumero=1234567 Parcela=001 ImprimirDigitoBoleto=1", "SICOOB", "2", "1413301123456712345672001",
          "4133/1234567", "1234567-2", "1", "DM", "", "75696101600001234501413301123456712345672001"}),
    [](const auto& info) { return std::string(info.param.caso); });

// Every bank with a rule has a row above.
TEST(BankRulesTable, CoversEveryBank)
{
    for (const char* codigo : {"001", "004", "021", "033", "094", "104", "212", "224", "237", "246", "274", "275",
                               "329", "341", "347", "356", "399", "409", "422", "453", "457", "479", "604", "643",
                               "653", "707", "745", "748", "756"})
        EXPECT_NE(gbCobranca::RegraBanco(codigo), nullptr) << codigo;
}

// The typeable line of the two anchors, as the standard writes it.
TEST(BankRulesLine, IsWrittenInFiveGroups)
{
    EXPECT_EQ(titulo("Banco=237 CodigoAgencia=1234 Carteira=09 NossoNumero=12345 NumeroConta=12345")
                  .CodigoBarra().LinhaDigitavel(),
              "23791.23405 90000.001231 45001.234504 5 10160000123450");
    EXPECT_EQ(titulo("Banco=001 CodigoConvenio=1234567 NossoNumero=12345670000000099 Carteira=17 "
                     "ValorDocumento=100,00 DataVencimento=21/02/2025")
                  .CodigoBarra().LinhaDigitavel(),
              "00190.00009 01234.567004 00000.099176 7 99990000010000");
}

// ---- Edge rows ----

struct DigitoP {
    const char* campos;
    const char* nossoNumero;   // the formatted text, which prints the letter
};

class BankRulesDigitoP : public ::testing::TestWithParam<DigitoP> {};

// Each our number was searched for a P-rule remainder of 1.
TEST_P(BankRulesDigitoP, RemainderOneGivesTheLetterP)
{
    TgbTitulo t = titulo(GetParam().campos);
    EXPECT_EQ(t.DigitoNossoNumero(), "P");
    EXPECT_EQ(gbCobPreparacao::PrepararBoleto(t, gbCobPreparacao::TLeiauteBoleto::Boleto).NossoNumero,
              GetParam().nossoNumero);
    // The letter is not part of these banks' free fields: the code stays digits.
    EXPECT_TRUE(Rotinas::ValidaCodigoBarras(t.CodigoBarra().Codigo));
}

INSTANTIATE_TEST_SUITE_P(Bancos, BankRulesDigitoP, ::testing::Values(
    DigitoP{"Banco=094 CodigoAgencia=1 Carteira=01 NossoNumero=3", "0000000003-P"},   // 01 0000000003: s12 r1
    DigitoP{"Banco=237 CodigoAgencia=1 Carteira=09 NossoNumero=2", "09/00000000002-P"},   // 09 00000000002: s67 r1
    DigitoP{"Banco=274 CodigoAgencia=1 Carteira=09 NossoNumero=2", "09/00000000002-P"},
    DigitoP{"Banco=329 CodigoAgencia=1 Carteira=01 NossoNumero=8", "00000000008-P"},   // 01 00000000008: s23 r1
    DigitoP{"Banco=457 CodigoAgencia=1 Carteira=01 NossoNumero=8", "01/00000000008-P"}));

struct Bradesco {
    const char* caso;
    const char* campos;
    int ano;
    const char* dv;
    const char* campoLivre;
    const char* nossoNumero;
    const char* carteira;
    const char* usoBanco;
};

void PrintTo(const Bradesco& b, std::ostream* os) { *os << b.caso; }

class BankRulesBradesco : public ::testing::TestWithParam<Bradesco> {};

// The correspondent banks of 237, over the first row's title (ag 1234, cart 09, nn 12345, conta 12345).
TEST_P(BankRulesBradesco, FollowTheCorrespondentBank)
{
    const Bradesco& b = GetParam();
    RelogioFixoRegras relogio(plat::DateTime::encode(b.ano, 6, 30));
    TgbTitulo t = titulo(QStringLiteral("Banco=237 CodigoAgencia=1234 DigitoAgencia=0 Carteira=09 NossoNumero=12345 "
                                        "NumeroConta=12345 CodigoCedente=7654321 DigitoCodigoCedente=6 ")
                         + b.campos);
    EXPECT_EQ(t.DigitoNossoNumero(), b.dv);
    EXPECT_EQ(t.Regra().GetCampoLivreCodigoBarra(t), b.campoLivre);
    const auto textos = gbCobPreparacao::PrepararBoleto(t, gbCobPreparacao::TLeiauteBoleto::Boleto);
    EXPECT_EQ(textos.NossoNumero, b.nossoNumero);
    EXPECT_EQ(textos.Carteira, b.carteira);
    EXPECT_EQ(textos.UsoBanco, b.usoBanco);
    EXPECT_TRUE(Rotinas::ValidaCodigoBarras(t.CodigoBarra().Codigo));
}

INSTANTIATE_TEST_SUITE_P(Correspondentes, BankRulesBradesco, ::testing::Values(
    // P(09 07 000012345) s148 r5 -> 6; the free field is the bank's own.
    Bradesco{"Cessao320", "BancoCorrespondente=320 CodigoAgenciaCorrespondente=7", 2025, "6",
             "1234090000001234500123450", "09/00000012345-6", "09", ""},
    // S(00012345) s50 r6 -> 5; P(09 25 00012345 5) s175 r10 -> 1; the year of printing is in
    // the number, so the same title printed in 2026 gives P(09 26 00012345 5) s180 r4 -> 7.
    Bradesco{"Safra2025", "BancoCorrespondente=422", 2025, "1", "1234092500012345500123450",
             "09/25000123455-1", "09", "CIP130"},
    Bradesco{"Safra2026", "BancoCorrespondente=422 UsoBanco=CIP999", 2026, "7", "1234092600012345500123450",
             "09/26000123455-7", "09", "CIP999"},
    // The beneficiary code in place of the account.
    Bradesco{"Correspondente229", "BancoCorrespondente=229", 2025, "8", "1234090000001234576543210",
             "09/00000012345-8", "09", ""},
    Bradesco{"Correspondente707", "BancoCorrespondente=707", 2025, "8", "1234090000001234576543210",
             "09/00000012345-8", "09", ""},
    // The standard our-number rule prints cart p3 / first 4 / nn p7.
    Bradesco{"RegraPadrao", "NossoNumeroRegraPadrao=1 UsoBanco=12", 2025, "8", "1234090000001234500123450",
             "009/1234/0012345-8", "009", "0000012"}),
    [](const auto& info) { return std::string(info.param.caso); });

// k = 00000010 12345678901 4 021: M10 gives 5; M11(7) of k + 5 leaves 1 (s254), so 6: s256 r3 -> 8.
TEST(BankRulesBanestes, KeyDigitIsBumpedUntilTheRemainderIsNotOne)
{
    EXPECT_EQ(gbCobRegras::ChaveAsbace("00000010123456789014021"), "68");
}

struct Fator {
    const char* caso;
    const char* vencimento;
    const char* codigo;
};

void PrintTo(const Fator& f, std::ostream* os) { *os << f.caso; }

class BankRulesFator : public ::testing::TestWithParam<Fator> {};

// The first row's title on both sides of the factor's restart.
TEST_P(BankRulesFator, RestartsAt1000On22February2025)
{
    TgbTitulo t = titulo(QStringLiteral("Banco=237 CodigoAgencia=1234 Carteira=09 NossoNumero=12345 NumeroConta=12345 "
                                        "DataVencimento=")
                         + GetParam().vencimento);
    EXPECT_EQ(t.CodigoBarra().Codigo, GetParam().codigo);
}

INSTANTIATE_TEST_SUITE_P(Datas, BankRulesFator, ::testing::Values(
    Fator{"Ultimo9999", "21/02/2025", "23792999900001234501234090000001234500123450"},
    Fator{"Primeiro1000", "22/02/2025", "23798100000001234501234090000001234500123450"},
    // 07/10/1997 plus 1000 days: the same factor as 22/02/2025.
    Fator{"Antigo1000", "03/07/2000", "23798100000001234501234090000001234500123450"}),
    [](const auto& info) { return std::string(info.param.caso); });

TEST(BankRulesFatorSemData, NoDueDateIsFactorZeroAndADateBefore1997Fails)
{
    TgbTitulo t = titulo("Banco=237 CodigoAgencia=1234 Carteira=09 NossoNumero=12345 NumeroConta=12345");
    t.DataVencimento = plat::DateTime(0);
    EXPECT_EQ(t.CodigoBarra().Codigo.mid(5, 4), "0000");
    EXPECT_TRUE(Rotinas::ValidaCodigoBarras(t.CodigoBarra().Codigo));
    t.DataVencimento = plat::DateTime::encode(1997, 10, 6);
    EXPECT_EQ(erro([&] { t.CodigoBarra(); }),
              QStringLiteral("A data de vencimento 06/10/1997 é anterior a 07/10/1997 e não tem fator de vencimento."));
}

// ---- Messages ----

TEST(BankRulesMensagens, UnknownBankAnd229)
{
    TgbTitulo t = titulo("Banco=999 NossoNumero=1");
    EXPECT_EQ(erro([&] { t.DigitoNossoNumero(); }), "Os boletos para o banco 999 não estão disponíveis");
    EXPECT_EQ(erro([&] { t.CodigoBarra(); }), "Os boletos para o banco 999 não estão disponíveis");
    EXPECT_EQ(erro([&] { t.Cedente.ContaBancaria.Banco.Nome(); }), "O banco 999 não está disponível");

    t.Cedente.ContaBancaria.Banco.SetCodigo("229");
    EXPECT_EQ(erro([&] { t.DigitoNossoNumero(); }), "Os boletos para o banco 237 não estão disponíveis");
    EXPECT_EQ(erro([&] { t.CodigoBarra(); }), "Os boletos para o banco 237 não estão disponíveis");
    EXPECT_EQ(erro([&] { t.Cedente.ContaBancaria.Banco.Nome(); }), "O banco 229 não está disponível");
}

TEST(BankRulesMensagens, RuleWithoutTheOperations)
{
    gbCobranca::RegistraRegraBanco(std::make_unique<gbCobranca::TgbRegraBanco>(QStringLiteral("998")));
    TgbTitulo t = titulo("Banco=998 NossoNumero=1");
    EXPECT_EQ(erro([&] { t.DigitoNossoNumero(); }),
              "O cálculo do dígito do nosso número para o banco 998 não está disponível");
    EXPECT_EQ(erro([&] { t.CodigoBarra(); }),
              "A geração de código de barras para títulos do banco 998 não está disponível");
    EXPECT_EQ(erro([&] { t.Cedente.ContaBancaria.Banco.Nome(); }), "O nome do banco 998 não está disponível");
    QStringList arquivo;
    QList<TgbTitulo> titulos{t};
    EXPECT_EQ(erro([&] { t.Regra().GerarRemessa(titulos, arquivo); }),
              "A geração de arquivos de remessa do banco 998 não está disponível");
    EXPECT_EQ(erro([&] { t.Regra().LerRetorno(titulos, arquivo); }),
              "A leitura de arquivos de retorno do banco 998 não está disponível");
    // Without the formatting the texts stay as prepared.
    QString a = "a", n = "n", c = "c", e = "e", u = "u";
    t.Regra().FormatarBoleto(t, a, n, c, e, u);
    EXPECT_EQ(QStringList({a, n, c, e, u}), QStringList({"a", "n", "c", "e", "u"}));
}

struct Invalido {
    const char* caso;
    const char* campos;
    const char* mensagem;   // empty: the slip is made
};

void PrintTo(const Invalido& i, std::ostream* os) { *os << i.caso; }

class BankRulesInvalido : public ::testing::TestWithParam<Invalido> {};

// A value that would print a wrong bar code stops the slip, naming the bank, field and value;
// zeros cut off on the left do not.
TEST_P(BankRulesInvalido, StopsTheSlipNamingBankFieldAndValue)
{
    TgbTitulo t = titulo(GetParam().campos);
    const QString esperado = QString::fromUtf8(GetParam().mensagem);
    EXPECT_EQ(erro([&] { t.CodigoBarra(); }), esperado);
    if (esperado.isEmpty()) {
        EXPECT_TRUE(Rotinas::ValidaCodigoBarras(t.CodigoBarra().Codigo));
    }
}

INSTANTIATE_TEST_SUITE_P(Campos, BankRulesInvalido, ::testing::Values(
    Invalido{"NossoNumeroLargo", "Banco=237 CodigoAgencia=1234 Carteira=09 NossoNumero=123456789012 NumeroConta=1",
             "Boleto do banco 237: o campo Nosso Número (\"123456789012\") não cabe em 11 posições."},
    Invalido{"ZerosCortados", "Banco=237 CodigoAgencia=1234 Carteira=09 NossoNumero=000123456789 NumeroConta=1", ""},
    Invalido{"CarteiraLarga", "Banco=341 CodigoAgencia=57 NumeroConta=12345 Carteira=1109 NossoNumero=1",
             "Boleto do banco 341: o campo Carteira (\"1109\") não cabe em 3 posições."},
    Invalido{"AgenciaComLetra", "Banco=001 CodigoAgencia=12a4 CodigoCedente=1 CodigoConvenio=123456 Carteira=18 "
             "NossoNumero=1", "Boleto do banco 001: o campo Agência (\"12a4\") deve conter apenas dígitos."},
    Invalido{"ContaComLetra", "Banco=004 CodigoAgencia=1 NumeroConta=12-3 Carteira=21 NossoNumero=1",
             "Boleto do banco 004: o campo Conta (\"12-3\") deve conter apenas dígitos."},
    Invalido{"NossoNumeroComLetra", "Banco=756 CodigoAgencia=1 CodigoCedente=1 Carteira=1 NossoNumero=1O",
             "Boleto do banco 756: o campo Nosso Número (\"1O\") deve conter apenas dígitos."},
    // The HSBC account digit is taken as it stands: one character short leaves 24 digits
    // (nn p10, M11(7) s2 r2 -> 9, ag p4, conta p5, "6", "001").
    Invalido{"CampoLivreCurto", "Banco=399 CodigoAgencia=1 NumeroConta=1 DigitoConta=6 NossoNumero=1",
             "Boleto do banco 399: o campo livre do código de barras (\"000000000190001000016001\") deve ter 25 dígitos."},
    Invalido{"ValorLargo", "Banco=237 CodigoAgencia=1 Carteira=09 NossoNumero=1 NumeroConta=1 "
             "ValorDocumento=100000000,00",
             "Boleto do banco 237: o valor do documento (100.000.000,00) não cabe no código de barras."}),
    [](const auto& info) { return std::string(info.param.caso); });

// The display texts keep their cut: Citibank prints 10 of an 11-digit our number.
TEST(BankRulesInvalidoTexto, DisplayTextsKeepTheirCut)
{
    TgbTitulo t = titulo("Banco=745 CodigoAgencia=1 CodigoConvenio=1 Carteira=112 NossoNumero=12345678901");
    EXPECT_EQ(gbCobPreparacao::PrepararBoleto(t, gbCobPreparacao::TLeiauteBoleto::Boleto).NossoNumero,
              "2345678901-" + t.DigitoNossoNumero());
}

} // namespace
