// The component screen's retail-coupon TX2 text: golden files per consumer, environment and
// layout, the item fields by ICMS situation, the payment parts with the card brands and the
// change, and the payment means that the technical note only allows from its start.
#include <gtest/gtest.h>
#include <algorithm>
#include <QFile>
#include "tests/fiscal_components/CupomNativoFixture.h"

namespace {

using namespace cupomtest;

// ---------------------------------------------------------------- golden files

struct Golden {
    // Doubles as the gtest parameter name through the generator at the end of the suite, so it
    // must be unique and hold only letters, digits and underscores.
    const char* nome;   // tests/golden/nfce_tx2/<nome>.tx2
    int cupom;
    TTipoEnvioNFCe tipo;
    // SQL run on the demo data before the text is built; several statements are separated by
    // ";\n", and "" keeps the data as it is.
    const char* preparo;
};
// gtest finds this by argument lookup and prints the name in failure messages instead of the raw
// bytes of the struct.
void PrintTo(const Golden& g, std::ostream* os) { *os << g.nome; }

class CupomTX2Golden : public CupomNativo, public ::testing::WithParamInterface<Golden> {};

TEST_P(CupomTX2Golden, TextIsTheGoldenFileLineByLine)
{
    // Parameter changes go in ahead of configurar(), the order that the tests below keep as well.
    sql(GetParam().preparo);
    configurar();
    // The text ends with a line break too, so split() yields one empty last element on both sides:
    // lines A and B become "A\r\nB\r\n" and three parts. A golden file saved without its final
    // CRLF therefore fails the size check.
    const QString obtidoTexto = tx2(GetParam().cupom, GetParam().tipo).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n");
    const QString arquivo = QStringLiteral(KALVO_NFCE_TX2_GOLDEN_DIR "/") + QLatin1String(GetParam().nome) + QStringLiteral(".tx2");
    // With the variable set, the golden file is rewritten from the current text and then read back
    // below, so that run passes by construction and proves nothing about the content. The inner
    // QFile closes at the end of the block, which flushes the data before the file is opened for
    // reading.
    if (!qEnvironmentVariableIsEmpty("KALVO_UPDATE_GOLDEN")) {
        QFile f(arquivo);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(obtidoTexto.toUtf8());
    }
    QFile f(arquivo);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << arquivo.toStdString();
    const QStringList esperado = QString::fromUtf8(f.readAll()).split(QStringLiteral("\r\n"));
    const QStringList obtido = obtidoTexto.split(QStringLiteral("\r\n"));
    // Stops at the shorter of the two texts and at the first line that differs, as every later
    // line would usually be shifted as well. Surplus or missing lines at the end are left to the
    // size check that follows.
    for (int i = 0; i < std::min(esperado.size(), obtido.size()); ++i)
        ASSERT_EQ(obtido[i], esperado[i]) << GetParam().nome << " line " << i + 1;
    EXPECT_EQ(obtido.size(), esperado.size());
}

// Coupon 5101 serves three of the rows, so their golden files differ only through environment,
// document type and layout.
INSTANTIATE_TEST_SUITE_P(
    Cupom, CupomTX2Golden,
    ::testing::Values(
        // Identified consumer in production, two card-terminal receipts (ALELO, ELO) and cash with
        // change; the demo's homologation environment names the consumer and the first item with
        // the homologation text.
        Golden{"nativo_nfce_identificado_v400", 5101, TTipoEnvioNFCe::teNFCE,
               "UPDATE KALVO_PDV.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFCE = 1 WHERE CODIGO_EMPRESA = 1"},
        Golden{"nativo_nfce_homologacao", 5101, TTipoEnvioNFCe::teNFCE, ""},
        Golden{"nativo_nfce_anonimo_v400", 5105, TTipoEnvioNFCe::teNFCE, ""},
        Golden{"nativo_nfe_v310", 5101, TTipoEnvioNFCe::TeNFE,
               "UPDATE KALVO_PDV.PARAMETROS SET VERSAO_XML = '3.10', VERSAO_XML_NFCE = '3.10' WHERE CODIGO_EMPRESA = 1;\n"
               "UPDATE KALVO_PDV.CUPOM SET TIPO_NOTA = 'NFE', CODIGO_MODELO_DOCUMENTO = '55', "
               "ID_MODELO_DOCUMENTO_EFD = 55 WHERE ID_CUPOM = 5101"}),
    [](const auto& info) { return std::string(info.param.nome); });

// ---------------------------------------------------------------- fields of a text

// The value of the first line named `campo` from position `desde` on (empty: no such line).
QString valor(const QStringList& l, const QString& campo, qsizetype desde = 0, const QString& ate = {})
{
    // Scans from desde itself up to, but not including, the first line equal to ate; without ate
    // it runs to the end. Names match regardless of case, and the value is all that follows the
    // first '=', so "A=b=c" gives "b=c".
    for (qsizetype i = desde; i < l.size() && (ate.isEmpty() || l[i] != ate); ++i)
        if (l[i].section(u'=', 0, 0).compare(campo, Qt::CaseInsensitive) == 0) return l[i].section(u'=', 1);
    return {};
}
// Needed beside valor(), whose empty result is the same for a missing line and for a line with
// nothing after the '='.
bool tem(const QStringList& l, const QString& campo, qsizetype desde = 0, const QString& ate = {})
{
    for (qsizetype i = desde; i < l.size() && (ate.isEmpty() || l[i] != ate); ++i)
        if (l[i].section(u'=', 0, 0).compare(campo, Qt::CaseInsensitive) == 0) return true;
    return false;
}

// ---------------------------------------------------------------- items by ICMS situation

struct ItemCST {
    // Three digits that the text writes in two ways: 060 becomes ORIG_N11=0 with CST_N12=60, while
    // 102 is written whole as CSOSN_N12A=102 with ORIG_N11=0.
    const char* cst;
    const char* presentes;   // fields the item writes, "campo=valor" or "campo"
    const char* ausentes;    // fields it must not write
};
void PrintTo(const ItemCST& c, std::ostream* os) { *os << c.cst; }
class CupomItemCST : public CupomNativo, public ::testing::WithParamInterface<ItemCST> {};

TEST_P(CupomItemCST, SituationDecidesTheIcmsFields)
{
    // The first item (sequence 1) of 5101 with base, rate, ST values, a reduction and a relief.
    host->execute("UPDATE KALVO_PDV.CUPOM_ITEM SET ICMS_CST = :cst, ICMS_BASE_CALCULO = 42.19, ICMS_ALIQUOTA = 12, "
                  "ICMS_VALOR = 5.06, ICMS_MODALIDADE = 3, ICMS_ST_BASE_CALCULO = 50, ICMS_ST_VALOR = 1.20, "
                  "ICMS_ST_MARGEM_LUCRO = 30, ICMS_ALIQUOTA_REDUCAO = 10, VALOR_DESONERACAO_BENEFICIO = 0.80 "
                  "WHERE ID_CUPOM = 5101 AND SEQUENCIAL_INS = 1",
                  {std::string(GetParam().cst)});
    configurar();
    const QStringList l = tx2(5101, TTipoEnvioNFCe::teNFCE);
    // Each lookup below runs from this line to SALVARITEM, so a field of the second or third item
    // cannot satisfy a check meant for the first.
    const qsizetype item = l.indexOf(QStringLiteral("INCLUIRITEM"));
    ASSERT_GE(item, 0);
    // Ties the block to the row updated above: sequence 1 has to come out as item 1. value()
    // returns an empty string past the end of the list, where operator[] would be out of range.
    ASSERT_EQ(l.value(item + 1), QStringLiteral("NITEM_H02=1"));
    // The lists are split at blanks, so an expected value cannot contain a space.
    for (const QString& p : texto(GetParam().presentes).split(u' ', Qt::SkipEmptyParts)) {
        const QString campo = p.section(u'=', 0, 0);
        EXPECT_TRUE(tem(l, campo, item, QStringLiteral("SALVARITEM"))) << GetParam().cst << ": " << campo.toStdString();
        // A bare name only asks for the line, while name=value also compares the text exactly as
        // written. That is why row 201 expects 12 and 5,06 where row 000 expects 12.00 and 5.06.
        if (p.contains(u'='))
            EXPECT_EQ(valor(l, campo, item, QStringLiteral("SALVARITEM")), p.section(u'=', 1)) << GetParam().cst;
    }
    for (const QString& a : texto(GetParam().ausentes).split(u' ', Qt::SkipEmptyParts))
        EXPECT_FALSE(tem(l, a, item, QStringLiteral("SALVARITEM"))) << GetParam().cst << ": " << a.toStdString();
}

// The stored values are the same for every row, so the situation code alone decides the fields.
// The margin of 30, for instance, appears as PMVAST_N19=30.00 for 201 and must be missing for 010.
INSTANTIATE_TEST_SUITE_P(
    Tabela, CupomItemCST,
    ::testing::Values(
        ItemCST{"000", "ORIG_N11=0 CST_N12=00 MODBC_N13=0 VBC_N15=42.19 PICMS_N16=12.00 VICMS_N17=5.06",
                "CSOSN_N12A MODBCST_N18 PREDBC_N14 VICMSDESON_N28A"},
        ItemCST{"060", "ORIG_N11=0 CST_N12=60", "VBC_N15 PICMS_N16 VICMS_N17 MODBC_N13 VBCST_N21 CSOSN_N12A"},
        ItemCST{"020", "CST_N12=20 VBC_N15 PREDBC_N14=10.00 VICMSDESON_N28A=0.80", "MODBCST_N18 CSOSN_N12A"},
        ItemCST{"040", "CST_N12=40 VICMSDESON_N28A=0.80 MOTDESICMS_N28=3", "VBC_N15 PREDBC_N14"},
        ItemCST{"010", "CST_N12=10 VBC_N15 MODBCST_N18=3 VBCST_N21=50.00 PICMSST_N22=12.00 VICMSST_N23=1.20",
                "PMVAST_N19 CSOSN_N12A"},
        ItemCST{"102", "ORIG_N11=0 CSOSN_N12A=102", "CST_N12 VBC_N15 PCREDSN_N29"},
        ItemCST{"201", "CSOSN_N12A=201 MODBCST_N18=3 PMVAST_N19=30.00 VBCST_N21=50.00 PCREDSN_N29=12 VCREDICMSSN_N30=5,06",
                "CST_N12 VBC_N15"},
        ItemCST{"900", "ORIG_N11=0 CSOSN_N12A=900 VBC_N15=42.19 VBCST_N21 PREDBC_N14 PCREDSN_N29", "CST_N12"}),
    [](const auto& info) { return std::string("CST") + info.param.cst; });

TEST_F(CupomNativo, ItemsAreNumberedInItemSequenceAndOnlyTheFirstIsRenamedInHomologation)
{
    // Sets the environment explicitly, so the test does not depend on the demo's default.
    sql("UPDATE KALVO_PDV.PARAMETROS SET IDENTIFICACAO_AMBIENTE_NFCE = 2 WHERE CODIGO_EMPRESA = 1");
    configurar();
    QStringList numeros, descricoes;
    for (const QString& l : tx2(5101, TTipoEnvioNFCe::teNFCE)) {
        // Both prefixes, NITEM_H02= and XPROD_I04=, are 10 characters long, hence mid(10) in the
        // two lines.
        if (l.startsWith(QLatin1String("NITEM_H02="))) numeros << l.mid(10);
        if (l.startsWith(QLatin1String("XPROD_I04="))) descricoes << l.mid(10);
    }
    EXPECT_EQ(numeros, QStringList({"1", "2", "3"})) << "entered as sequences 2, 3, 1";
    EXPECT_EQ(descricoes, QStringList({"NOTA FISCAL EMITIDA EM AMBIENTE DE HOMOLOGACAO - SEM VALOR FISCAL", texto("Lingüiça toscana nº 1"),
                                       texto("Carvão vegetal 5 kg")}));
}

// ---------------------------------------------------------------- payments and card brands

struct Bandeira {
    const char* nome;
    // Two-digit text; 99 is the result for a description that fits none of the brands, such as
    // CARTAO DA CASA.
    const char* codigo;
};
class CupomBandeira : public CupomNativo, public ::testing::WithParamInterface<Bandeira> {};

TEST_P(CupomBandeira, TheFirstPatternInThisBackEndsOrderGivesTheCode)
{
    // Only the operator's description changes between rows, so the code has to be derived from
    // that name.
    host->execute("UPDATE KALVO_PDV.CARTAO_OPERADORA SET DESCRICAO = :d WHERE ID_CARTAO_OPERADORA = 1", {std::string(GetParam().nome)});
    configurar();
    const QStringList l = tx2(5101, TTipoEnvioNFCe::teNFCE);
    // The first YA part of 5101 is a card receipt, and the lookup ends at its SALVARPARTE=YA so
    // that the brand of the second card is not taken by mistake.
    const qsizetype ya = l.indexOf(QStringLiteral("INCLUIRPARTE=YA"));
    ASSERT_GE(ya, 0);
    EXPECT_EQ(valor(l, QStringLiteral("TBAND_YA06"), ya, QStringLiteral("SALVARPARTE=YA")), QLatin1String(GetParam().codigo));
}

// "%ELO%" comes before "%ALELO%" in this back-end's table: every ALELO card gets 06 here (10 is
// never reached).
INSTANTIATE_TEST_SUITE_P(Nomes, CupomBandeira,
                         ::testing::Values(Bandeira{"ALELO VOUCHER", "06"}, Bandeira{"ELO DEBITO", "06"},
                                           Bandeira{"AMERICAN EXPRESS", "03"}, Bandeira{"ALELO REFEICAO", "06"},
                                           Bandeira{"CARTAO DA CASA", "99"}, Bandeira{"HIPERCARD", "07"}),
                         [](const auto& info) {
                             // gtest rejects blanks in parameter names, so "ALELO VOUCHER" is
                             // listed as ALELO_VOUCHER.
                             std::string n = info.param.nome;
                             for (char& c : n) if (c == ' ') c = '_';
                             return n;
                         });

TEST_F(CupomNativo, PaymentPartsCarryTheChangeOnlyInTheNewLayout)
{
    configurar();
    struct Caso {
        const char* versao;
        // The customer hands over 20.00 and gets 2.50 back. Layout 4.00 writes both figures;
        // layout 3.10 has no change line and writes the net amount, 20.00 - 2.50 = 17.50.
        const char* valorDinheiro;
        const char* troco;   // "" none
    };
    for (const Caso& c : {Caso{"4.00", "20.00", "2.50"}, Caso{"3.10", "17.50", ""}}) {
        SCOPED_TRACE(c.versao);
        host->execute("UPDATE KALVO_PDV.PARAMETROS SET VERSAO_XML_NFCE = :v WHERE CODIGO_EMPRESA = 1", {std::string(c.versao)});
        // Repeated after each version change, so that the text is built for the layout of this
        // case.
        configurar();
        const QStringList l = tx2(5101, TTipoEnvioNFCe::teNFCE);
        // Card-terminal receipts first, then the manual cash receipt.
        QStringList partes;
        // Takes the payment code of each YA part in the order written, which also fixes the number
        // of parts at three.
        for (qsizetype i = 0; i < l.size(); ++i)
            if (l[i] == u"INCLUIRPARTE=YA") partes << valor(l, QStringLiteral("TPAG_YA02"), i, QStringLiteral("SALVARPARTE=YA"));
        EXPECT_EQ(partes, QStringList({"10", "04", "01"}));
        qsizetype dinheiro = -1;
        // Starts the two lookups below at the cash part's own code line, since the card parts
        // before it carry a VPAG_YA03 too.
        for (qsizetype i = 0; i < l.size(); ++i)
            if (l[i] == u"TPAG_YA02=01") dinheiro = i;
        ASSERT_GE(dinheiro, 0);
        EXPECT_EQ(valor(l, QStringLiteral("VPAG_YA03"), dinheiro, QStringLiteral("SALVARPARTE=YA")), texto(c.valorDinheiro));
        // For 3.10 the expected value is empty, which is what valor() returns when the part has no
        // such line.
        EXPECT_EQ(valor(l, QStringLiteral("VTROCO_YA09"), dinheiro, QStringLiteral("SALVARPARTE=YA")), texto(c.troco));
        // Called without bounds, so it reads the first TPINTEGRA_YA04A of the whole text, which
        // lies in a card part.
        EXPECT_EQ(valor(l, QStringLiteral("TPINTEGRA_YA04A")), QStringLiteral("1")) << "the card terminal's receipt";
    }
}

TEST_F(CupomNativo, ManualCardReceiptOfAFormThatIsNotACardWritesNoBrand)
{
    // Two things change together: the second receipt becomes a manual one, and form 4 gets a
    // payment type that is not a card. The part still says 04 afterwards, so that code does not
    // follow TIPO_PAGAMENTO.
    sql("UPDATE KALVO_PDV.CUPOM_RECEBIMENTO SET ORIGEM = 'M' WHERE ID_CUPOM = 5101 AND SEQUENCIAL = 2;\n"
        "UPDATE KALVO_PDV.FORMA_PAGAMENTO SET TIPO_PAGAMENTO = 1 WHERE CODIGO_FORMA_PAGAMENTO = 4");
    configurar();
    const QStringList l = tx2(5101, TTipoEnvioNFCe::teNFCE);
    const qsizetype debito = l.indexOf(QStringLiteral("TPAG_YA02=04"));
    ASSERT_GE(debito, 0);
    const QString fim = QStringLiteral("SALVARPARTE=YA");
    EXPECT_EQ(valor(l, QStringLiteral("TPINTEGRA_YA04A"), debito, fim), QStringLiteral("2")) << "a manual debit card";
    EXPECT_FALSE(tem(l, QStringLiteral("TBAND_YA06"), debito, fim));
    EXPECT_FALSE(tem(l, QStringLiteral("CAUT_YA07"), debito, fim));
    EXPECT_FALSE(tem(l, QStringLiteral("CNPJ_YA05"), debito, fim));
}

TEST_F(CupomNativo, PaymentMeansOfTheNoteStopTheTextBeforeItsStartOnlyInTheFirstRow)
{
    // The start date lies far ahead, so code 18 is not yet valid on whatever day the test runs.
    // The demo's forms are extended with one that carries that code.
    sql("UPDATE KALVO_PDV.VIGENCIA_NOTA_TECNICA SET DATA_VIGENCIA = TO_DATE('01/01/2099', 'DD/MM/YYYY') "
        "WHERE NOTA_TECNICA = '2020.006' AND VERSAO = 1;\n"
        "INSERT INTO KALVO_PDV.FORMA_PAGAMENTO (CODIGO_FORMA_PAGAMENTO, DESCRICAO, CODIGO_FORMA_PGTO_SEFAZ, ATIVO, TIPO_PAGAMENTO) "
        "VALUES (18, 'TRANSFERENCIA', '18', 1, 1)");
    configurar();
    // In a later row the code passes.
    host->execute("UPDATE KALVO_PDV.CUPOM_RECEBIMENTO SET CODIGO_FORMA_PAGAMENTO = 18 WHERE ID_CUPOM = 5101 AND SEQUENCIAL = 3");
    // The third receipt follows the two card parts, so the code is not in the first row and the
    // text is completed.
    EXPECT_NO_THROW(tx2(5101, TTipoEnvioNFCe::teNFCE));
    // As the only (first) payment it stops the text with the red line on the screen's log.
    host->execute("UPDATE KALVO_PDV.CUPOM_RECEBIMENTO SET CODIGO_FORMA_PAGAMENTO = 18 WHERE ID_CUPOM = 5105");
    EXPECT_THROW(tx2(5105, TTipoEnvioNFCe::teNFCE), std::exception);
    const QString log = tela->RichProgresso->toPlainText();
    // The date in the message is the one stored above, which shows that it comes from the table
    // and is not fixed in the text.
    EXPECT_NE(log.indexOf(texto("Atenção! Os Códigos de Meio de Pagamento (16, 17, 18 e 19) só estarão válidos a partir do dia 01/01/2099")),
              -1)
        << log.toStdString();
    EXPECT_NE(log.indexOf(texto(" para o ambiente de Homologação.")), -1);
}

TEST_F(CupomNativo, EmailLinesOnlyForAnAddressAndTheCouponIdIsBound)
{
    configurar();
    QStringList l = tx2(5101, TTipoEnvioNFCe::teNFCE);
    const qsizetype email = l.indexOf(QStringLiteral("EmailDestinatario= joao.muller@exemplo.com.br "));
    ASSERT_GE(email, 0) << "the address as stored";
    // These three lines have to follow the address directly and in this order.
    EXPECT_EQ(l.mid(email + 1, 3), QStringList({texto("Assunto= Você recebeu uma NFC-e!"), texto("Texto=Segue em anexo o XML e o PDF da NFC-e"),
                                                QStringLiteral("AnexaPDF=1")}));
    // Blanks only, not NULL: a text of spaces must count as no address. configurar() is not
    // repeated, because the coupon's row is read when the text is built.
    host->execute("UPDATE KALVO_PDV.CUPOM SET EMAIL = '   ' WHERE ID_CUPOM = 5101");
    l = tx2(5101, TTipoEnvioNFCe::teNFCE);
    EXPECT_FALSE(std::any_of(l.begin(), l.end(), [](const QString& x) { return x.startsWith(QLatin1String("EmailDestinatario")); }));
}

} // namespace
