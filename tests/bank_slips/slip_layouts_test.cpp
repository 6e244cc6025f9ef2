// The four slip layouts: the page text of one slip per form against its golden file, the values
// of the generic form one by one, the optional sections and the bar code read back from the PDF.
#include <gtest/gtest.h>
#include <functional>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QTemporaryDir>
#include "bank_slips/gbBoleto.h"
#include "bank_slips/gbCobImpressao.h"
#include "tests/bank_slips/Boletos.h"
#include "tests/bank_slips/LeituraCodigo.h"
#include "tests/support/Application.h"

namespace {

using gbCobranca::TgbTitulo;
using namespace slipstest;

// ---------------------------------------------------------------- golden pages

struct Pagina {
    // Doubles as the gtest case name through the generator at the end of the list, so it must be
    // unique and hold just letters, digits and underscores as well as being a valid file name.
    const char* nome;     // golden file tests/golden/bank_slips/<nome>.txt
    // Title fields as Name=value pairs set apart by spaces. The string goes through fromLatin1, so
    // keep it ASCII: an accented letter in UTF-8 would become two characters. Accented values, and
    // values with spaces in them, are set in ajuste instead.
    const char* campos;
    // Last changes to the title before it is printed. nullptr gives an empty std::function, which
    // would throw if called, so the test checks it first.
    std::function<void(TgbTitulo&)> ajuste;
};

// gtest finds this by argument-dependent lookup, so it has to stay in the namespace of Pagina.
// Without it a failing case would be reported as the raw bytes of the struct.
void PrintTo(const Pagina& p, std::ostream* os) { *os << p.nome; }

// gtest builds a new fixture for each case, so each page gets its own directory, removed with the
// fixture, and the cases cannot read one another's boleto.pdf.
class SlipLayouts : public ::testing::TestWithParam<Pagina> {
protected:
    // Runs after the members below are constructed, so relogio and pasta already exist when the
    // application is asked for.
    void SetUp() override { kalvotest::app(); }
    RelogioFixo relogio;
    QTemporaryDir pasta;
};

QString golden(const QString& nome)
{
    // The directory macro must expand to a string literal, because it is joined to the slash by
    // literal concatenation at compile time.
    return QStringLiteral(KALVO_GOLDEN_DIR "/") + nome + QStringLiteral(".txt");
}

// Goes the whole way from title to PDF to extracted text, so a change in field values, in wording
// or in the placing of the text can show up as a difference from the golden file.
TEST_P(SlipLayouts, PdfTextIsTheGoldenPage)
{
    const Pagina& p = GetParam();
    TgbTitulo t = boleto(QString::fromLatin1(p.campos));
    if (p.ajuste) p.ajuste(t);
    const QString pdf = pasta.filePath(QStringLiteral("boleto.pdf"));
    gbCobImpressao::ExportarPDF(t, pdf);
    const QString texto = textoPdf(pdf);
    // Stops the case before the update branch below, so a run without pdftotext cannot overwrite a
    // golden file with an empty text.
    ASSERT_FALSE(texto.isEmpty()) << "pdftotext (poppler-utils) is needed";
    const QString arquivo = golden(QString::fromLatin1(p.nome));
    // Any non-empty value turns the update on, even 0. The golden file is rewritten from this run
    // and then read back below, so the text comparison proves nothing in such a run; look at the
    // changed files before keeping them.
    if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
        // Local to this block on purpose: its destructor flushes and closes the file before the
        // second QFile opens the same path for reading.
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << arquivo.toStdString();
        f.write(texto.toUtf8());
    }
    QFile f(arquivo);
    // Opened without QIODevice::Text, so line endings are compared as they are stored in the
    // golden file.
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    EXPECT_EQ(texto, QString::fromUtf8(f.readAll())) << "pdftotext -layout of " << p.nome;
    // One A4 page of 595 x 842 points.
    const QString info = roda(QStringLiteral("pdfinfo"), {pdf});
    // The line break at the end of the pattern matters: without it a count such as 10 or 12 would
    // pass as 1.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+1\\n")))) << info.toStdString();
    // Decimals are accepted only after 595 and 842 themselves: 595.28 x 842 matches, while a
    // height reported as 841.89 does not.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Page size:\\s+595(\\.\\d+)? x 842(\\.\\d+)? pts")))) << info.toStdString();
}

INSTANTIATE_TEST_SUITE_P(
    Formularios, SlipLayouts,
    ::testing::Values(
        Pagina{"generico_237",
               "Banco=237 CodigoAgencia=1234 DigitoAgencia=5 Carteira=09 NossoNumero=12345 NumeroConta=12345 CodigoCedente=12345 "
               "DigitoCodigoCedente=0 ImprimirDigitoBoleto=1 GeraObsevacaoPadraoVariaveis=1 ValorMoraJuros=0,41 DataMoraJuros=11/03/2025",
               [](TgbTitulo& t) {
                   t.Cedente.EnderecoCedente = QString::fromUtf8("Rua das Indústrias, 100 - Chapecó/SC");
                   // With "1" the payer's receipt carries the digit line as well; the case
                   // LinhaNoReciboDoPagador below checks the components this switches.
                   t.Cedente.LinhaDigitavelRecibPagador = QStringLiteral("1");
                   t.SacadoAvalista.Nome = QStringLiteral("Financeira Garantia S.A.");
                   t.SacadoAvalista.NumeroCPFCGC = QStringLiteral("11222333000181");
               }},
        Pagina{"caixa_104",
               "Banco=104 CodigoAgencia=1234 CodigoCedente=123456 DigitoCodigoCedente=7 Carteira=1 "
               "NossoNumero=14000000000012345 EspecieDocumento=edFatura ImprimirDigitoBoleto=1",
               nullptr},
        Pagina{"banestes_021",
               "Banco=021 CodigoAgencia=0456 CodigoCedente=98765 DigitoCodigoCedente=2 NumeroConta=1234567890 "
               "DigitoConta=1 Carteira=11 NossoNumero=10",
               [](TgbTitulo& t) { t.Cedente.EnderecoCedente = QString::fromUtf8("Rua das Indústrias, 100 - Chapecó/SC"); }},
        Pagina{"hsbc_399_sem_registro",
               "Banco=399 CobrancaRegistrada=0 CodigoCedente=1234567 NossoNumero=1234567890123456 DataJuliana=0695 "
               "Carteira=CNR Parcela=01/03",
               nullptr}),
    [](const ::testing::TestParamInfo<Pagina>& i) { return std::string(i.param.nome); });

// ---------------------------------------------------------------- values of the generic form

// A component's text, or for an image "<imagem>" / "<vazia>", or for a hidden text "<oculto>".
QString mostra(const gbBoleto::TBoletoLeiaute& l, const QString& nome)
{
    // The suffix in a component's name picks the copy on the slip: none, 2, 3 or Entrega, with the
    // bank logo of the third copy also under a 03 name.
    const plat::report::Printable& p = l.Item(nome);
    // Images are answered before visibility is looked at, so "<imagem>" says that a picture is
    // loaded, not that it will be printed.
    if (p.kind == plat::report::ItemKind::Image) return p.image.isNull() ? QStringLiteral("<vazia>") : QStringLiteral("<imagem>");
    if (!p.visible) return QStringLiteral("<oculto>");
    return p.text;
}

// One title and the components to look at in it. A case lists just the components its rule
// touches; the others are not checked.
struct Valor {
    // Becomes the gtest case name, so it must be unique and free of spaces and punctuation.
    const char* caso;
    const char* campos;
    std::function<void(TgbTitulo&)> ajuste;
    std::vector<std::pair<const char*, const char*>> esperados;   // "%NOME%": the bank's name
};

void PrintTo(const Valor& v, std::ostream* os) { *os << v.caso; }

// Needs no directory, since these cases read the filled form in memory and neither write a PDF nor
// run the poppler tools.
class SlipGenericValues : public ::testing::TestWithParam<Valor> {
protected:
    void SetUp() override { kalvotest::app(); }
    RelogioFixo relogio;
};

TEST_P(SlipGenericValues, ComponentShowsTheValue)
{
    const Valor& v = GetParam();
    TgbTitulo t = boleto(QString::fromLatin1(v.campos));
    // Both optional sections are asked for, as the table also reads components of the delivery
    // receipt. This comes before ajuste, so a case can still turn them off.
    t.ImprimeComprovanteEntrega = gbCobranca::TImprimeComprovanteEntrega::aSim;
    t.ImprimeFichaRegistro = gbCobranca::TImprimeFichaRegistro::tSim;
    if (v.ajuste) v.ajuste(t);
    // The generic form is built directly instead of being chosen for the title, so banks such as
    // 399 are also checked against this form here.
    gbBoleto::TBoleto l;
    gbBoleto::PreencherBoleto(l, t);
    // The bank's name is taken from the title itself, so %NOME% checks that the form shows that
    // name in the right places, not how the name is spelled.
    const QString nome = t.Cedente.ContaBancaria.Banco.Nome();
    // EXPECT keeps the loop going after a mismatch, so one run lists each wrong component of the
    // case by name.
    for (const auto& [componente, esperado] : v.esperados)
        EXPECT_EQ(mostra(l, QString::fromLatin1(componente)), QString::fromUtf8(esperado).replace(QStringLiteral("%NOME%"), nome))
            << componente;
}

// Ends in a space so that more fields can be appended. These numbers can be followed into the
// digit line expected below: agency 1234, carteira 09, number 00000012345, account 0012345 and a
// closing 0 make the 25-digit free field, split as 12340, 9000000123 and 4500123450, each followed
// by its check digit. The last block, 10160000123450, is the due-date factor 1016 for 10/03/2025
// and the amount 1.234,50 in cents.
const char* const k237 = "Banco=237 CodigoAgencia=1234 Carteira=09 NossoNumero=12345 NumeroConta=12345 CodigoCedente=12345 ";

INSTANTIATE_TEST_SUITE_P(
    Valores, SlipGenericValues,
    ::testing::Values(
        Valor{"Santander", "Banco=033 CodigoAgencia=4321 CodigoCedente=1234567 Carteira=101 NossoNumero=1234567", nullptr,
              {{"imgNomeBancoSantander", "<imagem>"}, {"imgNomeBancoItau", "<vazia>"}, {"imgNomeBanco", "<vazia>"},
               {"imgNomeBancoEntregaSantander", "<imagem>"}, {"imgNomeBancoSantander2", "<imagem>"},
               {"imgNomeBancoSantander3", "<imagem>"}, {"imgNomeBanco03", "<vazia>"}, {"txtNomeBanco", ""},
               {"lblLocalPagamento", "Local de Pagamento (Pagável preferencialmente em qualquer Agência )"},
               {"lblLocalPagamento3", "Local de Pagamento (Pagável preferencialmente em qualquer Agência )"},
               {"txtCarteira", "RCR"}, {"txtCarteira3", "RCR"}, {"txtCodigoBanco", "033-7"}}},
        Valor{"BancoSemImagem", k237, nullptr,
              {{"imgNomeBancoSantander", "<vazia>"}, {"imgNomeBanco03", "<vazia>"}, {"txtNomeBanco", "%NOME%"},
               {"txtNomeBanco3", "%NOME%"}, {"txtNomeBancoEntrega", "%NOME%"},
               {"lblLocalPagamento", "Local de Pagamento (Pagável preferencialmente em qualquer Agência %NOME%)"},
               {"lblLocalPagamentoEntrega", "Local de Pagamento (Pagável preferencialmente em qualquer Agência %NOME%)"},
               {"txtCodigoBanco", "237-2"}, {"txtEspecieMoeda", "R$"}, {"txtLocalPagamento", "PAGÁVEL EM QUALQUER BANCO ATÉ O VENCIMENTO"}}},
        Valor{"Correspondente707", "Banco=237 BancoCorrespondente=707 CodigoAgencia=1234 Carteira=09 NossoNumero=12345 "
                                   "NumeroConta=12345 CodigoCedente=12345",
              nullptr,
              {{"txtCodigoBanco", "237-4"}, {"txtCodigoBanco3", "237-4"}, {"txtCodigoBancoEntrega", "237-4"},
               {"lblLocalPagamento", "Local de Pagamento"}, {"lblLocalPagamento2", "Local de Pagamento"},
               {"txtNomeCedente", "FRIGORÍFICO MODELO LTDA / BANCO DAYCOVAL S.A"},
               {"txtNomeCedente3", "FRIGORÍFICO MODELO LTDA / BANCO DAYCOVAL S.A"},
               {"txtNomeCedenteEntrega", "FRIGORÍFICO MODELO LTDA / BANCO DAYCOVAL S.A"}}},
        Valor{"Correspondente637", "Banco=237 BancoCorrespondente=637 CodigoAgencia=1234 Carteira=09 NossoNumero=12345 "
                                   "NumeroConta=12345 CodigoCedente=12345",
              nullptr,
              {{"txtNomeCedente", "FRIGORÍFICO MODELO LTDA      CNPJ: 12345678000195"},
               {"txtNomeCedenteEntrega", "FRIGORÍFICO MODELO LTDA"}}},
        Valor{"Finaxis", "Banco=094 CodigoAgencia=0001 DigitoAgencia=9 CodigoCedente=123456789012 DigitoCodigoCedente=3 "
                         "Carteira=01 NossoNumero=1234567890",
              nullptr,
              {{"txtCodigoBancoEntrega", "094-9"}, {"txtCodigoBanco", "094-1"}, {"txtCodigoBanco2", "094-1"},
               {"txtCodigoBanco3", "094-1"}, {"imgNomeBancoFinaxis", "<imagem>"}}},
        Valor{"HsbcRegistrada", "Banco=399 CodigoAgencia=1234 NumeroConta=12345 DigitoConta=67 Carteira=CSB NossoNumero=1234567890",
              nullptr,
              {{"imgNomeBanco", "<imagem>"}, {"imgNomeBanco03", "<imagem>"}, {"txtNomeBanco", "HSBC"},
               {"lblLocalPagamento", "Local de Pagamento (Pagar preferencialmente em agência do HSBC)"},
               {"txtEspecieDocumento", "PD"}, {"txtEspecieMoeda", "REAL"}, {"txtCodigoBaixa", "1234567890-3"}}},
        Valor{"PagadorOutro", k237, [](TgbTitulo& t) { t.Sacado.TipoInscricao = gbCobranca::TTipoInscricao::tiOutro; },
              {{"txtSacadoCPFCGC", "98765432000110"}, {"txtSacadoCPFCGC3", "98765432000110"}}},
        Valor{"PagadorJuridico", k237, nullptr,
              {{"txtSacadoCPFCGC", "CNPJ: 98.765.432/0001-10"}, {"txtSacadoNome", "MERCADO CENTRAL S.A."},
               {"txtSacadoRuaNumeroComplemento", "AVENIDA BRASIL, 1500   SALA 2"},
               {"txtSacadoCEPBairroCidadeEstado", "90010-000    CENTRO    PORTO ALEGRE    RS"}}},
        Valor{"PagadorFisico", k237,
              [](TgbTitulo& t) {
                  // The type decides both caption and mask, so it has to change together with the
                  // number: 12345678909 becomes CPF: 123.456.789-09. With tiOutro, as in
                  // PagadorOutro, the digits are expected bare.
                  t.Sacado.TipoInscricao = gbCobranca::TTipoInscricao::tiPessoaFisica;
                  t.Sacado.NumeroCPFCGC = QStringLiteral("12345678909");
              },
              {{"txtSacadoCPFCGC", "CPF: 123.456.789-09"}}},
        Valor{"SemSacadorAvalista", k237, nullptr,
              {{"lblSacadoAvalista", ""}, {"txtSacadoAvalistaNome", ""}, {"txtSacadoAvalistaCPFCGC", ""},
               {"lblSacadoAvalista3", ""}, {"txtSacadoAvalistaNome3", ""}, {"txtSacadoAvalistaCPFCGC3", ""}}},
        Valor{"ComSacadorAvalista", k237,
              [](TgbTitulo& t) {
                  // Given in mixed case because the form is expected to show it in capitals.
                  // SemSacadorAvalista is the counterpart: with no name set, the caption
                  // disappears too.
                  t.SacadoAvalista.Nome = QStringLiteral("Financeira Garantia S.A.");
                  t.SacadoAvalista.NumeroCPFCGC = QStringLiteral("11222333000181");
              },
              {{"lblSacadoAvalista", "Sacador / Avalista "}, {"txtSacadoAvalistaNome3", "FINANCEIRA GARANTIA S.A."},
               {"txtSacadoAvalistaCPFCGC", "CNPJ: 11.222.333/0001-81"}}},
        Valor{"ValoresZerados", k237,
              [](TgbTitulo& t) {
                  // A negative amount, next to two default ones: all three must come out as blank
                  // boxes, not as "-1,00" or "0,00", while the amount of the document still
                  // prints.
                  t.DescontoAbatimento = plat::Currency::fromDouble(-1);
                  t.ValorCobrado = plat::Currency();
                  t.ValorOutrosCreditos = plat::Currency();
              },
              {{"txtValorDescontoAbatimento", ""}, {"txtValorCobrado", ""}, {"txtValorMoraMultaB", ""},
               {"txtValorDescontoAbatimentoB", ""}, {"txtValorMoraMulta", ""}, {"txtValorDocumento3", "1.234,50"}}},
        Valor{"ValoresPositivos", k237,
              [](TgbTitulo& t) {
                  t.DescontoAbatimento = plat::Currency::fromDouble(10);
                  // 1224.5 has to gain both the thousands point and the second decimal, giving
                  // 1.224,50. The three amounts are exact in binary, so no rounding in fromDouble
                  // can disturb the expected text.
                  t.ValorCobrado = plat::Currency::fromDouble(1224.5);
                  t.ValorOutrosCreditos = plat::Currency::fromDouble(2.25);
              },
              {{"txtValorDescontoAbatimento", "10,00"}, {"txtValorCobrado3", "1.224,50"}, {"txtValorMoraMultaB2", "2,25"},
               {"lblValorDescontoAbatimentoB", "(-) Outras Deduções"}, {"txtCarteira", "09"}}},
        Valor{"LinhaNoReciboDoPagador", k237,
              [](TgbTitulo& t) { t.Cedente.LinhaDigitavelRecibPagador = QStringLiteral("1"); },
              {{"txtLinhaDigitavel", "23791.23405 90000.001231 45001.234504 5 10160000123450"},
               {"lblReciboPagador", "Recibo Pagador"}, {"lblReciboSacado", "<oculto>"},
               {"txtLinhaDigitavel3", "23791.23405 90000.001231 45001.234504 5 10160000123450"}}},
        Valor{"ReciboDoPagadorSemLinha", k237,
              [](TgbTitulo& t) { t.Cedente.LinhaDigitavelRecibPagador = QStringLiteral("2"); },
              {{"txtLinhaDigitavel", "<oculto>"}, {"lblReciboPagador", "<oculto>"}, {"lblReciboSacado", "Recibo do Pagador"},
               {"txtLinhaDigitavel3", "23791.23405 90000.001231 45001.234504 5 10160000123450"}}},
        Valor{"ItauNaoRegistrada", "Banco=341 CodigoAgencia=0057 NumeroConta=12345 CodigoCedente=72192 CobrancaRegistrada=0 "
                                   "Carteira=109 NossoNumero=12345678",
              [](TgbTitulo& t) {
                  // The same amounts as in ValoresPositivos, yet the boxes are expected blank.
                  // That shows the blanks come from the unregistered Itaú collection and not from
                  // missing amounts; ItauRegistrada shows carteira and amount coming back once
                  // CobrancaRegistrada=0 is left out.
                  t.DescontoAbatimento = plat::Currency::fromDouble(10);
                  t.ValorCobrado = plat::Currency::fromDouble(1224.5);
                  t.ValorOutrosCreditos = plat::Currency::fromDouble(2.25);
              },
              {{"txtCarteira", ""}, {"txtCarteira2", ""}, {"txtCarteira3", ""}, {"txtValorDescontoAbatimento", ""},
               {"txtValorCobrado3", ""}, {"txtValorMoraMultaB2", ""}, {"lblValorDescontoAbatimentoB", ""},
               {"lblValorMoraMultaB3", ""}, {"imgNomeBancoItau", "<imagem>"}, {"txtNomeBanco", ""},
               {"lblLocalPagamento", "Local de Pagamento (ATÉ O VENCIMENTO PAGUE PREFERENCIALMENTE NO ITAU)"}}},
        Valor{"ItauRegistrada", "Banco=341 CodigoAgencia=0057 NumeroConta=12345 CodigoCedente=72192 "
                                "Carteira=109 NossoNumero=12345678",
              [](TgbTitulo& t) { t.ValorCobrado = plat::Currency::fromDouble(1224.5); },
              {{"txtCarteira", "109"}, {"txtValorCobrado3", "1.224,50"}, {"lblValorMoraMultaB3", "(+) Outros Acréscimos"}}},
        Valor{"Responsabilidade", k237,
              [](TgbTitulo& t) { t.Cedente.ContaBancaria.BoletoResponsabilidade = QStringLiteral("S"); },
              {{"lblInstrucoes", "Instruções (Todas as informações deste bloqueto são de exclusiva responsabilidade do "
                                 "Sacador/Avalista.)"},
               {"txtInstrucoes3", "Não receber após 30 dias do vencimento"}, {"txtDataProcessamento", "03/03/2025"},
               {"txtAceite", "N"}, {"txtNumeroDocumento", "000123/01"}, {"txtDataDocumento2", "01/03/2025"},
               {"txtDataVencimentoEntrega", "10/03/2025"}}}),
    [](const ::testing::TestParamInfo<Valor>& i) { return std::string(i.param.caso); });

// The beneficiary's name moves right of its caption when the address line shows under it.
TEST(SlipLayoutsPlacement, AddressLineMovesTheNameAsTheTableSays)
{
    kalvotest::app();
    RelogioFixo relogio;
    // Each pass starts from a new title and a new form, so positions moved for the address in the
    // first pass cannot carry over into the second.
    for (const bool comEndereco : {true, false}) {
        TgbTitulo t = boleto(QString::fromLatin1(k237));
        if (comEndereco) t.Cedente.EnderecoCedente = QStringLiteral("Rua A, 1");
        gbBoleto::TBoleto l;
        gbBoleto::PreencherBoleto(l, t);
        // Converts millimetres to pixels at 96 per inch, so the expected positions are whole
        // numbers: a top of 16.67 mm gives 63. Rounding absorbs the fractions lost in the
        // conversion.
        auto px = [](double v) { return qRound(v * 96 / 25.4); };
        const auto& nome = l.Item(QStringLiteral("txtNomeCedente3"));
        // With an address the name goes up from 72 to 63, level with its caption, and right from 8
        // to 48 to clear it, which leaves the row below free for the address. Without one it sits
        // under the caption, at the left edge.
        EXPECT_EQ(px(nome.rect.top()), comEndereco ? 63 : 72);
        EXPECT_EQ(px(nome.rect.left()), comEndereco ? 48 : 8);
        EXPECT_EQ(px(l.Item(QStringLiteral("lblNomeCedente")).rect.top()), comEndereco ? 63 : 61);
        EXPECT_EQ(mostra(l, QStringLiteral("txtEnderecoCedente")), comEndereco ? QStringLiteral("Rua A, 1") : QStringLiteral("<oculto>"));
    }
}

// ---------------------------------------------------------------- optional sections

struct Secoes {
    // Whether the delivery receipt and the registration form are asked for; the four combinations
    // are all instantiated below.
    bool entrega, ficha;
};

class SlipSections : public ::testing::TestWithParam<Secoes> {
protected:
    void SetUp() override { kalvotest::app(); }
    RelogioFixo relogio;
    QTemporaryDir pasta;
};

TEST_P(SlipSections, DeliveryReceiptAndRegistrationFormPrintOnlyWhenAsked)
{
    const Secoes s = GetParam();
    TgbTitulo t = boleto(QString::fromLatin1(k237));
    // Both switches are set in each case, also to "no", so the result does not hang on what
    // boleto() sets by default.
    t.ImprimeComprovanteEntrega = s.entrega ? gbCobranca::TImprimeComprovanteEntrega::aSim : gbCobranca::TImprimeComprovanteEntrega::aNao;
    t.ImprimeFichaRegistro = s.ficha ? gbCobranca::TImprimeFichaRegistro::tSim : gbCobranca::TImprimeFichaRegistro::tNao;
    const QString pdf = pasta.filePath(QStringLiteral("boleto.pdf"));
    gbCobImpressao::ExportarPDF(t, pdf);
    const QString texto = textoPdf(pdf, false);
    ASSERT_FALSE(texto.isEmpty()) << "pdftotext (poppler-utils) is needed";
    // Comparing with the flag checks both directions: the heading must be there when asked for and
    // must be absent otherwise.
    EXPECT_EQ(texto.contains(QStringLiteral("Comprovante de Entrega")), s.entrega);
    EXPECT_EQ(texto.contains(QStringLiteral("Motivos de não entrega")), s.entrega);
    EXPECT_EQ(texto.contains(QStringLiteral("Ficha de Registro")), s.ficha);
    // The payer's receipt and the compensation stub do not depend on the switches, so these two
    // texts are expected in all four combinations.
    EXPECT_TRUE(texto.contains(QStringLiteral("Recibo do Pagador")));
    EXPECT_TRUE(texto.contains(QStringLiteral("Autenticação mecânica - Ficha de Compensação")));
    // The receipt, the form and the stub fill one page; the delivery receipt with both pushes
    // the stub to the next page's foot.
    const QString info = roda(QStringLiteral("pdfinfo"), {pdf});
    // Only the case with both sections expects 2 pages; either one alone still fits on 1. The line
    // break in the pattern keeps 1 from matching 10 or more.
    EXPECT_TRUE(info.contains(QRegularExpression(QStringLiteral("Pages:\\s+%1\\n").arg(s.entrega && s.ficha ? 2 : 1))))
        << info.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Combinacoes, SlipSections,
                         ::testing::Values(Secoes{false, false}, Secoes{true, false}, Secoes{false, true}, Secoes{true, true}),
                         [](const ::testing::TestParamInfo<Secoes>& i) {
                             // Joins the two flags into names such as ComEntregaSemFicha, which
                             // differ for each combination, as gtest requires.
                             return std::string(i.param.entrega ? "ComEntrega" : "SemEntrega") + (i.param.ficha ? "ComFicha" : "SemFicha");
                         });

// ---------------------------------------------------------------- bar code in the PDF

class SlipBarcodePdf : public ::testing::TestWithParam<const char*> {
protected:
    void SetUp() override { kalvotest::app(); }
    RelogioFixo relogio;
    QTemporaryDir pasta;
};

// A picture stretched from its own 405 pixels to 415: narrow bars 1 or 2 wide, wide ones 3 or 4.
char esticadas(int w) { return w <= 2 ? 'N' : w <= 4 ? 'W' : 0; }

TEST_P(SlipBarcodePdf, PictureInThePdfDecodesToTheSlipsDigits)
{
    TgbTitulo t = boleto(QString::fromLatin1(GetParam()));
    const QString pdf = pasta.filePath(QStringLiteral("boleto.pdf"));
    gbCobImpressao::ExportarPDF(t, pdf);
    // The reference for all the checks below: the digits come from the same title that was
    // exported, so the text, the form and the picture are each compared with one source.
    const gbCobranca::TgbCobCodBar codigo = t.CodigoBarra();

    // Here the form is chosen from the title, unlike in the value tests, so the 399 title without
    // registration is checked on the form picked for it.
    auto l = gbBoleto::CriarLeiaute(gbCobPreparacao::EscolherLeiaute(t));
    gbBoleto::Preencher(*l, t);
    EXPECT_EQ(l->Item(QStringLiteral("txtLinhaDigitavel3")).text, codigo.LinhaDigitavel());
    EXPECT_TRUE(textoPdf(pdf, false).contains(codigo.LinhaDigitavel()));

    // Writes the pictures as img-*.png beside the PDF. The result of the call is not looked at; if
    // the tool does not run, no file matches and the ASSERT below reports it.
    roda(QStringLiteral("pdfimages"), {QStringLiteral("-png"), pdf, pasta.filePath(QStringLiteral("img"))});
    QImage barras;
    for (const QString& f : QDir(pasta.path()).entryList({QStringLiteral("img-*.png")})) {
        QImage i(pasta.filePath(f));
        // The bar code is told from the logos by its size alone, so a change to the printed size
        // of the bars must be made here too. Of the original 405 pixels, 4 are the start, 18 each
        // of the 22 digit pairs and 5 the stop, with wide bars of 3. RGB32 gives the decoder one
        // pixel format whatever kind of PNG was written.
        if (i.size() == QSize(415, 49)) barras = i.convertToFormat(QImage::Format_RGB32);
    }
    ASSERT_FALSE(barras.isNull()) << "no 415 x 49 picture in the PDF (pdfimages of poppler-utils is needed)";
    // First, middle and last of the 49 rows, so bars cut short or damaged at the top or bottom
    // edge are noticed as well.
    for (int y : {0, 24, 48}) EXPECT_EQ(decodifica(corridas(barras, y), esticadas), codigo.Codigo) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(Bancos, SlipBarcodePdf,
                         ::testing::Values(
                             "Banco=237 CodigoAgencia=1234 Carteira=09 NossoNumero=12345 NumeroConta=12345 CodigoCedente=12345",
                             "Banco=399 CobrancaRegistrada=0 CodigoCedente=1234567 NossoNumero=1234567890123456 "
                             "DataJuliana=0695 Carteira=CNR"));

} // namespace

namespace {

// The banks' own artwork and contacts replace the placeholders from the resource folder.
TEST(SlipResources, FilesOfTheFolderReplaceThePlaceholders)
{
    kalvotest::app();
    RelogioFixo relogio;
    QTemporaryDir pasta;
    // One flat colour, so a single pixel tells this picture from a placeholder, and PNG keeps that
    // colour exactly.
    QImage vermelha(150, 22, QImage::Format_RGB32);
    vermelha.fill(Qt::red);
    ASSERT_TRUE(vermelha.save(pasta.filePath(QStringLiteral("banco033.png"))));
    {
        // The inner block closes the file, and so flushes it, before a form reads it.
        QFile memo(pasta.filePath(QStringLiteral("atendimento104.txt")));
        ASSERT_TRUE(memo.open(QIODevice::WriteOnly));
        memo.write("SAC 0800 000 0001\nSurdos 0800 000 0002\nwww.banco.example\n");
    }
    // Kept so the variable can be put back for later tests in this process. The ASSERTs come
    // before the change and only EXPECTs follow, so a failed check cannot skip the restoring.
    const QByteArray antigo = qgetenv("KALVO_BOLETO_RECURSOS");
    qputenv("KALVO_BOLETO_RECURSOS", pasta.path().toUtf8());
    {
        // No title is filled in: the artwork and contact lines must already be there in a newly
        // built form, which is why the variable is set before the forms are created.
        gbBoleto::TBoleto l;
        EXPECT_EQ(l.Item(QStringLiteral("imgNomeBancoSantander3")).image.pixel(10, 10), QColor(Qt::red).rgb());
        // The folder holds no file for this bank, so one bank's picture must not spill over to
        // another.
        EXPECT_NE(l.Item(QStringLiteral("imgNomeBancoItau")).image.pixel(10, 10), QColor(Qt::red).rgb());   // placeholder
        gbBoleto::TBoleto104 caixa;
        // The line break that ends the file must not add a fourth, empty line.
        EXPECT_EQ(caixa.Linhas(QStringLiteral("memoAtendimento104")),
                  (QStringList{"SAC 0800 000 0001", "Surdos 0800 000 0002", "www.banco.example"}));
    }
    // A null QByteArray means the variable was not set, which differs from set but empty; each
    // state is restored as it was.
    if (antigo.isNull()) qunsetenv("KALVO_BOLETO_RECURSOS");
    else qputenv("KALVO_BOLETO_RECURSOS", antigo);
    // Built after the variable is restored. A picture remembered from the earlier form would still
    // be red here, so this also checks that the folder is looked up again for a new form.
    gbBoleto::TBoleto semPasta;
    EXPECT_NE(semPasta.Item(QStringLiteral("imgNomeBancoSantander")).image.pixel(10, 10), QColor(Qt::red).rgb());
}

} // namespace
