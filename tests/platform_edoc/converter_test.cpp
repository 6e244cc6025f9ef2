// The TX2 batch converted to the public NF-e layout.
#include <gtest/gtest.h>
#include <QRegularExpression>
#include "platform/edoc/XmlConverter.h"
#include "tests/platform_edoc/EdocTestSupport.h"
#include "tests/support/Printers.h"

using namespace plat::edoc;
using edoc_test::xpath;

namespace {

// Runs TX2 texts through convertTx2 and judges the result by reading the XML back with XPath, or
// by the error text of a refused conversion. Tests that expect a document go through convertOne,
// and the fault table goes through failure. Edited texts start from card(), which reads the golden
// file anew on each call, so a replacement made in one test cannot reach another. The edits match
// literal lines ending in a bare line feed, so the carriage returns must be gone before any of
// them is applied.
ConvertedDocument convertOne(const QString& tx2)
{
    const QList<ConvertedDocument> docs = convertTx2(DocumentKind::NFe, tx2);
    // An ASSERT cannot stand here, because it returns without a value and this function returns a
    // document. The count is therefore only recorded, and value(0) gives a default-constructed
    // document when the list is empty instead of indexing past its end.
    EXPECT_EQ(docs.size(), 1);
    return docs.value(0);
}

// The error text of a conversion that must fail.
QString failure(const QString& tx2)
{
    try {
        convertTx2(DocumentKind::NFe, tx2);
    } catch (const Tx2Error& e) {
        return QString::fromStdString(e.what());
    }
    // None of the expected error texts occurs in this marker, so a faulty text that converts fails
    // its comparison and shows up as such in the message. Exceptions other than Tx2Error are not
    // caught above and fail the test through the framework.
    return QStringLiteral("<converted>");
}

// The golden card sale with plain line ends, for editing.
QString card() { return edoc_test::readGolden(QStringLiteral("saida_v4_cartao.tx2")).remove(u'\r'); }

} // namespace

TEST(NFeConverter, EveryGoldenDocumentConverts)
{
    const QStringList names = edoc_test::goldenNames();
    // With an empty list the loop would check nothing and the test would still pass.
    ASSERT_FALSE(names.isEmpty());
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QString tx2 = edoc_test::readGolden(name);
        // The version is read from the text and not from the file name, so an added golden file
        // takes the right branch by itself.
        if (tx2.contains(QStringLiteral("versao_A02=3.10"))) {
            // The older layout is not sent any more: refused with its version named.
            EXPECT_THROW(convertOne(tx2), Tx2Error);
            continue;
        }
        // Declared outside the macro, since ASSERT_NO_THROW wraps its statement in a block and a
        // document declared in there would be gone before the checks below.
        ConvertedDocument doc;
        ASSERT_NO_THROW(doc = convertOne(tx2));
        EXPECT_EQ(xpath(doc.xml, QStringLiteral("/n:NFe/n:infNFe/@Id")), QStringLiteral("NFe") + doc.key);
        EXPECT_FALSE(xpath(doc.xml, QStringLiteral("/n:NFe/n:infNFe/n:ide/n:natOp")).isEmpty());
        EXPECT_FALSE(xpath(doc.xml, QStringLiteral("/n:NFe/n:infNFe/n:total/n:ICMSTot/n:vNF")).isEmpty());
        EXPECT_FALSE(xpath(doc.xml, QStringLiteral("/n:NFe/n:infNFe/n:pag/n:detPag/n:tPag")).isEmpty());
        EXPECT_FALSE(doc.outside.value(QStringLiteral("Assunto")).isEmpty());
    }
}

TEST(NFeConverter, PlacesFieldsByTheLayout)
{
    const ConvertedDocument doc = convertOne(card());
    const QString inf = QStringLiteral("/n:NFe/n:infNFe/");
    // Paths are relative to infNFe. Values are compared as text, so the number of decimals counts
    // too: a rate of 1.65 would fail against 1.6500.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("@Id"), QStringLiteral("NFe50260347318625000160550010000046011460100010")},
        {QStringLiteral("@versao"), QStringLiteral("4.00")},
        {QStringLiteral("n:ide/n:natOp"), QStringLiteral("VENDA DE PRODUCAO DO ESTABELECIMENTO")},
        {QStringLiteral("n:ide/n:indIntermed"), QStringLiteral("1")},
        {QStringLiteral("n:emit/n:enderEmit/n:xMun"), QStringLiteral("Campo Grande")},
        {QStringLiteral("n:det[@nItem=\"2\"]/n:prod/n:cProd"), QStringLiteral("CTF-002")},
        {QStringLiteral("n:det[@nItem=\"1\"]/n:imposto/n:ICMS/n:ICMS20/n:pRedBC"), QStringLiteral("10.00")},
        {QStringLiteral("n:det[@nItem=\"2\"]/n:imposto/n:ICMS/n:ICMS10/n:vICMSST"), QStringLiteral("49.24")},
        {QStringLiteral("n:det[@nItem=\"1\"]/n:imposto/n:PIS/n:PISAliq/n:pPIS"), QStringLiteral("1.6500")},
        {QStringLiteral("n:det[@nItem=\"1\"]/n:imposto/n:COFINS/n:COFINSAliq/n:vCOFINS"), QStringLiteral("354.77")},
        {QStringLiteral("n:det[@nItem=\"1\"]/n:imposto/n:IPI/n:IPINT/n:CST"), QStringLiteral("53")},
        {QStringLiteral("n:det[@nItem=\"3\"]/n:prod/n:comb/n:origComb[2]/n:cUFOrig"), QStringLiteral("41")},
        {QStringLiteral("n:total/n:ICMSTot/n:vNF"), QStringLiteral("5361.50")},
        {QStringLiteral("n:cobr/n:fat/n:nFat"), QStringLiteral("4601")},
        {QStringLiteral("n:cobr/n:dup[2]/n:nDup"), QStringLiteral("002")},
        {QStringLiteral("n:pag/n:detPag/n:tPag"), QStringLiteral("03")},
        {QStringLiteral("n:pag/n:detPag/n:card/n:tBand"), QStringLiteral("02")},
        {QStringLiteral("n:pag/n:vTroco"), QStringLiteral("0.00")},
        {QStringLiteral("n:infIntermed/n:idCadIntTran"), QStringLiteral("LOJA-RIOCLARETE")},
        {QStringLiteral("n:infAdic/n:obsCont/@xCampo"), QStringLiteral("Filial")},
        {QStringLiteral("n:infRespTec/n:xContato"), QStringLiteral("Suporte Fiscal")},
        {QStringLiteral("n:autXML/n:CNPJ"), QStringLiteral("33580112000144")},
    };
    for (const auto& [path, value] : cases)
        EXPECT_EQ(xpath(doc.xml, inf + path), value) << path.toStdString();
    // The layout's order, whatever the order of the TX2 lines.
    EXPECT_EQ(xpath(doc.xml, inf + QStringLiteral("n:ide/n:idDest/preceding-sibling::*[1]")), QStringLiteral("1"));
    // On the preceding-sibling axis position 1 is the nearest element before the node, so this
    // asks for the group directly in front of infRespTec.
    EXPECT_EQ(xpath(doc.xml, inf + QStringLiteral("n:infRespTec/preceding-sibling::*[1]/n:infCpl")),
              QStringLiteral("Mercadoria refrigerada entre 0 e 4 graus."));
    EXPECT_EQ(xpath(doc.xml, inf + QStringLiteral("*[last()]/n:CNPJ")), QStringLiteral("47318625000160"));
    // Item 1 carries ICMS20, and an item holds one ICMS group. isNull is stricter than isEmpty: an
    // empty but non-null string would fail here.
    EXPECT_TRUE(xpath(doc.xml, inf + QStringLiteral("n:det[@nItem=\"1\"]/n:imposto/n:ICMS/n:ICMS00")).isNull());
}

TEST(NFeConverter, ChoosesTheIcmsGroupByTheSituation)
{
    // The group is not always named after the code: situation 41 goes into ICMS40. The CSOSN lines
    // take the place of the CST line, so the field itself leads to the ICMSSN groups.
    const std::pair<QString, QString> cases[] = {
        {QStringLiteral("CST_N12=00"), QStringLiteral("ICMS00")},
        {QStringLiteral("CST_N12=60"), QStringLiteral("ICMS60")},
        {QStringLiteral("CST_N12=41"), QStringLiteral("ICMS40")},
        {QStringLiteral("CSOSN_N12a=102"), QStringLiteral("ICMSSN102")},
        {QStringLiteral("CSOSN_N12a=900"), QStringLiteral("ICMSSN900")},
    };
    for (const auto& [line, group] : cases) {
        QString tx2 = card();
        // Including the line feed in the pattern limits the match to the whole value. If nothing
        // matched, item 1 would stay in ICMS20 and the lookup of the other group below would fail.
        tx2.replace(QStringLiteral("CST_N12=20\n"), line + u'\n');
        const ConvertedDocument doc = convertOne(tx2);
        EXPECT_EQ(xpath(doc.xml, QStringLiteral("/n:NFe/n:infNFe/n:det[1]/n:imposto/n:ICMS/n:") + group + QStringLiteral("/n:orig")),
                  QStringLiteral("0")) << group.toStdString();
    }
    // The groups whose own order differs from the others'.
    QString tx2 = card();
    tx2.replace(QStringLiteral("CST_N12=20\n"), QStringLiteral("CST_N12=90\n"));
    // ICMS90 has the base before its reduction, while ICMS20 has the reduction first. The element
    // just before pRedBC must therefore be the base, 4668.00.
    EXPECT_EQ(xpath(convertOne(tx2).xml, QStringLiteral("/n:NFe/n:infNFe/n:det[1]/n:imposto/n:ICMS/n:ICMS90/n:pRedBC/preceding-sibling::*[1]")),
              QStringLiteral("4668.00"));
    tx2 = card();
    tx2.replace(QStringLiteral("CST_N12=20\n"), QStringLiteral("CST_N12=60\n"));
    EXPECT_EQ(xpath(convertOne(tx2).xml, QStringLiteral("/n:NFe/n:infNFe/n:det[1]/n:imposto/n:ICMS/n:ICMS60/n:CST")),
              QStringLiteral("60"));
    EXPECT_EQ(xpath(convertOne(edoc_test::readGolden(QStringLiteral("entrada_di.tx2"))).xml,
                    QStringLiteral("/n:NFe/n:infNFe/n:det[1]/n:imposto/n:ICMS/n:ICMS00/n:vICMS")).isEmpty(), false);
}

TEST(NFeConverter, RefusesFaultyTextNamingTheLine)
{
    const QString good = card();
    struct Case { const char* what; QString tx2; QString expected; };
    QString unknownId = good;
    unknownId.replace(QStringLiteral("natOp_B04="), QStringLiteral("natOperacao_B04="));
    QString badDigit = good;
    // Only the last digit changes, from 0 to 1, so the other 43 still agree with the document's
    // fields and the check digit is the single fault.
    badDigit.replace(QStringLiteral("ID_A03=NFe50260347318625000160550010000046011460100010"),
                     QStringLiteral("ID_A03=NFe50260347318625000160550010000046011460100011"));
    // A key of another state with its own right check digit.
    QString otherState = good;
    // The key starts with state 35 where the document has 50. Its check digit is computed anew, 4
    // instead of 0, so that the state is the only thing wrong with the key.
    const QString key43 = QStringLiteral("3526034731862500016055001000004601146010001");
    otherState.replace(QStringLiteral("ID_A03=NFe50260347318625000160550010000046011460100010"),
                       QStringLiteral("ID_A03=NFe") + key43 + QString::number(accessKeyCheckDigit(key43)));
    QString noPag = good;
    noPag.replace(QStringLiteral("INCLUIRPARTE=YA\nTPAG_YA02=03"), QStringLiteral("INCLUIRPARTE=YA\n"));
    // The dot does not match a line feed, so the group steps over whole lines, and the lazy repeat
    // stops at the nearest closing marker. A greedy one would run on to the last SALVARPARTE=YA
    // and take whatever stands between.
    noPag.remove(QRegularExpression(QStringLiteral("INCLUIRPARTE=YA\\n(.*\\n)*?SALVARPARTE=YA\\n")));
    const Case cases[] = {
        {"unclosed item", QStringLiteral("INCLUIR\nversao_A02=4.00\nINCLUIRITEM\nnItem_H02=1\nSALVAR\n"),
         QStringLiteral("Linha 5: SALVAR fecha o bloco INCLUIRITEM aberto na linha 3")},
        {"unclosed document", QStringLiteral("INCLUIR\nversao_A02=4.00\n"),
         QStringLiteral("Linha 1: bloco INCLUIR não foi fechado")},
        {"item closed without opening", QStringLiteral("INCLUIR\nversao_A02=4.00\nSALVARITEM\nSALVAR\n"),
         QStringLiteral("Linha 3: SALVARITEM sem a abertura correspondente")},
        {"unknown marker", QStringLiteral("INCLUIR\nINCLUIRCOISA\n"), QStringLiteral("Linha 2: bloco desconhecido \"INCLUIRCOISA\"")},
        {"unknown part", QStringLiteral("INCLUIR\nINCLUIRPARTE=XYZ\nSALVARPARTE=XYZ\nSALVAR\n"),
         QStringLiteral("Linha 2: bloco XYZ desconhecido no leiaute NFe 4.00")},
        {"unknown id", unknownId, QStringLiteral("Linha 6: campo natOperacao_B04 desconhecido no leiaute NFe 4.00")},
        {"check digit", badDigit, QStringLiteral("Linha 3: dígito verificador da chave de acesso")},
        {"state of the key", otherState, QStringLiteral("não confere com o campo cUF do documento")},
        {"required group", noPag, QStringLiteral("documento sem o grupo obrigatório pag")},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(failure(c.tx2).contains(c.expected)) << c.what << ": " << failure(c.tx2).toStdString();
}

TEST(NFeConverter, ComputesTheKeyWhenTheTextHasNone)
{
    QString tx2 = card();
    // The key must now come from the fields: state 50, 2603 for year and month, the CNPJ, model
    // 55, series 001, number 000004601, emission type 1 and code 46010001. The weighted sum of
    // those 43 digits is 539, a multiple of 11, which gives check digit 0.
    tx2.remove(QStringLiteral("ID_A03=NFe50260347318625000160550010000046011460100010\n"));
    EXPECT_EQ(convertOne(tx2).key, QStringLiteral("50260347318625000160550010000046011460100010"));
}
