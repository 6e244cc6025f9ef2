// The field maps of the slip registration service and the text helpers: the maps as the library
// builds them, the registration body of the demo titles against its golden text, the two row
// writers, and the helpers' cases.
#include <gtest/gtest.h>

#include "bank_slips/FMXUtils.h"
#include "bank_slips/U_MapeamentoDadosPlugBoleto.h"
#include "bank_slips/U_PlugBoleto.h"
#include "platform/db/Field.h"
#include "tests/bank_slips/Golden.h"
#include "tests/bank_slips/Registro.h"
#include "tests/support/Text.h"

namespace {

using FMXUtils::TFMXUtils;
using plat::net::Json;
using U_MapeamentoDadosPlugBoleto::TJSONTipoCampo;
using U_MapeamentoDadosPlugBoleto::VarianteEscrita;
namespace mapas = U_MapeamentoDadosPlugBoleto;

using kalvotest::u8;

// Position is pinned as well as content: the registration body has its members in map order, so an
// entry inserted in the middle shifts the later indexes here and changes the golden text too.
TEST(SlipMaps, FiveMapsHoldEveryEntryInTheirOrder)
{
    // Null has to end the test at once, since MapaBoletos is dereferenced below; an EXPECT would
    // carry on into that dereference.
    ASSERT_NE(mapas::MapaBoletos, nullptr);
    EXPECT_EQ(mapas::MapaBoletos->Count(), 59);
    EXPECT_EQ(mapas::MapaImpressao->Count(), 1);
    EXPECT_EQ(mapas::MapaCedente->Count(), 11);
    EXPECT_EQ(mapas::MapaConta->Count(), 10);
    EXPECT_EQ(mapas::MapaConvenio->Count(), 15);
    const auto& b = *mapas::MapaBoletos;
    EXPECT_EQ(b.Objects(0)->NomeColunaAPI(), QStringLiteral("TituloLocalPagamento"));
    EXPECT_EQ(b.Objects(22)->NomeColunaDataSet(), QStringLiteral("VALOR"));
    EXPECT_EQ(b.Objects(22)->TipoDoCampoJSON(), TJSONTipoCampo::tpMoney);
    EXPECT_EQ(b.Objects(25)->NomeColunaDataSet(), QString());  // TituloCodDesconto has no column
    EXPECT_EQ(b.Objects(37)->NomeColunaAPI(), QStringLiteral("titulocodprotesto"));
    EXPECT_EQ(b.Objects(58)->NomeColunaAPI(), QStringLiteral("hibrido"));
    EXPECT_EQ(b.Objects(58)->TipoDoCampoJSON(), TJSONTipoCampo::tpBoolean);
    EXPECT_EQ(mapas::MapaImpressao->Objects(0)->TipoDoCampoJSON(), TJSONTipoCampo::tpInteger);
    // The last three maps are keyed by the API field and carry no names of their own.
    EXPECT_EQ(mapas::MapaConvenio->Strings(8), QStringLiteral("Conta"));
    EXPECT_EQ(mapas::MapaConvenio->Objects(8)->TipoDoCampoJSON(), TJSONTipoCampo::tpInteger);
    EXPECT_EQ(mapas::MapaConta->Objects(9)->TipoDoCampoJSON(), TJSONTipoCampo::tpBoolean);
    EXPECT_TRUE(mapas::MapaCedente->Objects(0)->NomeColunaAPI().isEmpty());
}

// Adds nothing to its base: titulos(), impressao(), observacoes and host come from there, and the
// empty class only gives these tests a suite name.
class SlipRequest : public registrotest::RegistroTest {};

// The registration body of both demo titles: members in map order, Brazilian money, the empty
// defaults, hibrido from its text, the observation cut at its points and at 70 characters.
TEST_F(SlipRequest, RegistrationBodyOfTheDemoTitlesIsTheGoldenText)
{
    auto q = titulos();
    const QString texto = U_PlugBoleto::montarJSONBoletos(*q, *mapas::MapaBoletos, observacoes);
    const Json corpo = Json::parse(TFMXUtils::ReplaceHexToString(texto).toStdString());
    // Writing the parsed body again with an indent of 2 means the golden file fixes members,
    // values and order, but not the writer's own spacing.
    const QString legivel = QString::fromStdString(corpo.dump(2));
    goldentest::comparaGolden(QStringLiteral("registro_boletos.json"), legivel + u'\n');

    // Both elements are indexed below, so a wrong count has to stop the test here.
    ASSERT_EQ(corpo.size(), 2u);
    const Json& a = corpo[0];
    EXPECT_EQ(a.begin().key(), "TituloLocalPagamento");
    EXPECT_EQ(a["TituloValor"], "1.234,50");
    // This entry has no dataset column, yet its member must be present with an empty text.
    EXPECT_EQ(a["TituloCodDesconto"], "");
    EXPECT_EQ(a["hibrido"], true);
    EXPECT_EQ(corpo[1]["hibrido"], false);
    // Capital A with acute becomes A in the registration body.
    EXPECT_EQ(a["TituloLocalPagamento"], u8("PAGAVEL EM QUALQUER BANCO ATÉ O VENCIMENTO").toStdString());
    EXPECT_EQ(a["TituloMensagem01"], "Referente a nota 88009, pedido 77009.");
    // A sentence longer than 70 characters is cut; the text after the last point is not sent.
    EXPECT_EQ(QString::fromStdString(a["TituloMensagem02"].get<std::string>()).size(), 70);
    // What was cut from the second sentence does not spill over: message 03 starts with the next
    // sentence.
    EXPECT_EQ(a["TituloMensagem03"], "Nao receber apos 30 dias do vencimento.");
    EXPECT_FALSE(a.contains("TituloMensagem04"));
}

TEST_F(SlipRequest, BlankObservationSendsNoMessageLines)
{
    // Three spaces, not NULL, so blank text has to count as no text. The row must change before
    // the body is built.
    host->execute("UPDATE KALVO_FIN.CONTA_CORRENTE SET OBSERVACAO_BOLETO = '   ' WHERE SEQUENCIAL_CONTA_CORRENTE = 9008");
    auto q = titulos(QStringLiteral("9201"));
    const Json corpo = Json::parse(U_PlugBoleto::montarJSONBoletos(*q, *mapas::MapaBoletos, observacoes).toStdString());
    // rfind with position 0 can match only at the start of the key, so npos means the name does
    // not begin with TituloMensagem, whatever its number.
    for (const auto& [k, v] : corpo[0].items()) EXPECT_EQ(k.rfind("TituloMensagem", 0), std::string::npos) << k;
}

// The print writer: an integer map entry, money never written, the ids as the slip list.
TEST_F(SlipRequest, PrintBodyCarriesTheLayoutAndTheSlip)
{
    auto sem = impressao();
    // The raw text is compared, not parsed JSON, so member order and the lack of spaces count too.
    // This row gives layout 0 and the query below gives 2, so the number must follow the row.
    EXPECT_EQ(U_PlugBoleto::montarJSONImpressao(*sem, *mapas::MapaImpressao, {QStringLiteral("PB1")}),
              QStringLiteral("{\"TipoImpressao\":0,\"Boletos\":[\"PB1\"]}"));
    plat::db::Query com;
    com.sql.setText(QStringLiteral("SELECT 2 TIPO_IMPRESSAO_PLUGBOLETO, 10.5 VALOR FROM DUAL"));
    com.open();
    EXPECT_EQ(U_PlugBoleto::montarJSONImpressao(com, *mapas::MapaImpressao, {QStringLiteral("PB2")}),
              QStringLiteral("{\"TipoImpressao\":2,\"Boletos\":[\"PB2\"]}"));
    mapas::TListaMapa dinheiro;
    dinheiro.AddObject(QStringLiteral("VALOR"), new mapas::TDeDadosParaJSON(QStringLiteral("VALOR"), QStringLiteral("Valor"),
                                                                            TJSONTipoCampo::tpMoney));
    // The same row and map give no member for print and "10,50" for registration, where 10.5 is
    // padded to two decimals.
    EXPECT_EQ(mapas::escreverLinha(com, dinheiro, VarianteEscrita::Impressao).dump(), "{}");
    EXPECT_EQ(mapas::escreverLinha(com, dinheiro, VarianteEscrita::Registro).dump(), "{\"Valor\":\"10,50\"}");
}

// The value kinds of both writers, present and missing.
TEST_F(SlipRequest, EachKindWritesItsValueAndItsDefault)
{
    plat::db::Query q;
    // VAZIA exists and is NULL, while FALTA, used below, is not selected at all; the writers must
    // cope with both. TAXA has a fraction and DIAS is whole, which takes tpNumeric through two
    // different outputs.
    q.sql.setText(QStringLiteral("SELECT NULL VAZIA, TO_DATE('05/03/2026 14:07:09', 'DD/MM/YYYY HH24:MI:SS') QUANDO,"
                                 " TO_DATE('05/03/2026 14:07:09', 'DD/MM/YYYY HH24:MI:SS') MOMENTO, 12.5 TAXA, T.CODIGO_CLIENTE DIAS,"
                                 " 'yes' SIM, 'Áries' NOME FROM KALVO_FIN.TITULO_RECEBER T WHERE T.SEQUENCIAL_TITULO_RECEBER = 9201"));
    q.open();
    mapas::TListaMapa m;
    const auto add = [&](const char* coluna, const char* api, TJSONTipoCampo t) {
        m.AddObject(QString::fromLatin1(coluna), new mapas::TDeDadosParaJSON(QString::fromLatin1(coluna), QString::fromLatin1(api), t));
    };
    add("VAZIA", "dataVazia", TJSONTipoCampo::tpDate);
    add("QUANDO", "data", TJSONTipoCampo::tpDate);
    add("MOMENTO", "momento", TJSONTipoCampo::tpDateTime);
    add("TAXA", "taxa", TJSONTipoCampo::tpNumeric);
    add("DIAS", "dias", TJSONTipoCampo::tpNumeric);
    add("SIM", "sim", TJSONTipoCampo::tpBoolean);
    add("NOME", "nome", TJSONTipoCampo::tpString);
    // Five entries share the key FALTA and the registration body expects five members, so the list
    // must keep duplicate keys.
    add("FALTA", "texto", TJSONTipoCampo::tpString);
    add("FALTA", "logico", TJSONTipoCampo::tpBoolean);
    add("FALTA", "dia", TJSONTipoCampo::tpDate);
    add("FALTA", "inteiro", TJSONTipoCampo::tpInteger);
    add("FALTA", "valor", TJSONTipoCampo::tpMoney);
    // For registration 12.5 becomes the text "12,5" but the whole 9001 stays a number,
    // milliseconds follow a point, and Áries loses its accent.
    EXPECT_EQ(mapas::escreverLinha(q, m, VarianteEscrita::Registro).dump(),
              u8("{\"dataVazia\":null,\"data\":\"05-03-2026\",\"momento\":\"05-03-2026T14:07:09.000\",\"taxa\":\"12,5\","
                 "\"dias\":9001,\"sim\":true,\"nome\":\"Aries\",\"texto\":\"\",\"logico\":false,\"dia\":null,\"inteiro\":0,"
                 "\"valor\":0}").toStdString());
    // Print differs in four ways: milliseconds follow a colon, 12.5 stays a JSON number, the
    // accent is kept, and the money entry leaves no member, not even a 0.
    EXPECT_EQ(mapas::escreverLinha(q, m, VarianteEscrita::Impressao).dump(),
              u8("{\"dataVazia\":null,\"data\":\"05-03-2026\",\"momento\":\"05-03-2026T14:07:09:000\",\"taxa\":12.5,"
                 "\"dias\":9001,\"sim\":true,\"nome\":\"Áries\",\"texto\":\"\",\"logico\":false,\"dia\":null,\"inteiro\":0}")
                  .toStdString());
}

struct CasoTexto {
    const char* nome;
    QString (*funcao)(const QString&);
    const char* entrada;
    const char* saida;
};

class SlipTextHelpers : public ::testing::TestWithParam<CasoTexto> {};

TEST_P(SlipTextHelpers, GiveTheirResult)
{
    const CasoTexto& c = GetParam();
    // nome goes into the failure message because the test itself is named only by its index.
    EXPECT_EQ(c.funcao(u8(c.entrada)), u8(c.saida)) << c.nome;
}

// Names come from the index because nome can hold spaces and accents, which gtest does not accept
// in test names. In the HexToString rows the first pair of digits yields no character and a lone
// last digit is dropped: 4142434 leaves 42 and 43, so BC. StringToHex writes two upper-case digits
// for each character, so ç is E7.
INSTANTIATE_TEST_SUITE_P(
    Casos, SlipTextHelpers,
    ::testing::Values(
        CasoTexto{"sem escape", &TFMXUtils::ReplaceHexToString, "{\"a\":\"Sao\"}", "{\"a\":\"Sao\"}"},
        CasoTexto{"São", &TFMXUtils::ReplaceHexToString, "S\\u00e3o", "São"},
        CasoTexto{"duas vezes", &TFMXUtils::ReplaceHexToString, "\\u00C7\\u00c3O e \\u00C7", "ÇÃO e Ç"},
        CasoTexto{"aspas tipográficas", &TFMXUtils::ReplaceHexToString, "d\\u2019\\u00e1gua", "d’água"},
        CasoTexto{"escape inválido", &TFMXUtils::ReplaceHexToString, "a\\uZZ12b", "a\\uZZ12b"},
        CasoTexto{"0041", &TFMXUtils::HexToString, "0041", "A"},
        CasoTexto{"414243", &TFMXUtils::HexToString, "414243", "BC"},
        CasoTexto{"dígito ímpar", &TFMXUtils::HexToString, "4142434", "BC"},
        CasoTexto{"hexadecimal", &TFMXUtils::StringToHex, "Aç\n", "41E70A"},
        CasoTexto{"aspas fora", &TFMXUtils::ReplaceCommaText, "\"a\",\"b\"", "a,b"},
        CasoTexto{"Atenção", &TFMXUtils::RemoveAcento, "Atenção", "Atencao"},
        CasoTexto{"sem equivalente", &TFMXUtils::RemoveAcento, "€ 5 — ok ÿ", "? 5 ? ok y"}),
    [](const ::testing::TestParamInfo<CasoTexto>& i) { return std::to_string(i.index); });

TEST(SlipTextHelpers, HexToStringKeepsAtMostAHundredCharacters)
{
    // 300 digits are 150 pairs, well over the limit, so a size of 100 can only come from the cap.
    EXPECT_EQ(TFMXUtils::HexToString(QString(2 * 150, u'4')).size(), 100);
}

} // namespace
