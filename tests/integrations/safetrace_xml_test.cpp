// The traceability message of an order, built from the sales, production and slaughter tables
// of the fixture's chains and written as XML: golden order texts for this plant's slaughter, a
// plant that only debones, an earlier deboning and quarters from the unit at the database link.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <QDir>
#include <QFile>
#include "integrations/U_IntegracaoSafeTrace.h"
#include "tests/integrations/Rastreabilidade.h"

namespace {

namespace st = U_IntegracaoSafeTrace;
using rastreabilidadetest::Rastreabilidade;

// A file that can't be opened yields a text naming it, so the comparison fails with the missing
// name instead of an empty string. Only the stored text is trimmed, which lets a golden file end
// in a newline while the generated XML still has to match to its last character.
QString golden(const char* nome)
{
    QFile f(QStringLiteral(KALVO_TEST_DATA_DIR "/") + QString::fromLatin1(nome));
    if (!f.open(QIODevice::ReadOnly)) return QStringLiteral("(no golden file %1)").arg(QString::fromLatin1(nome));
    return QString::fromUtf8(f.readAll()).trimmed();
}

class SafeTraceXml : public Rastreabilidade {
protected:
    // The XML of the one order of its message.
    QString xmlDoPedido(double pedido)
    {
        // A nonzero order number narrows the message of manifest 64000 to that single order; zero
        // asks for the orders of the manifest.
        auto r = st::criarRomaneioSafeTrace(pedido, 64000);
        // EXPECT rather than ASSERT, because a fatal assertion returns without a value and can't
        // stand in a function that returns a QString. The check below it then keeps front() from
        // being called on an empty list.
        EXPECT_EQ(r->pedidos.itens.size(), 1u);
        if (r->pedidos.itens.empty()) return {};
        QString xml;
        st::gerarXMLSafeTrace(*r->pedidos.itens.front(), QString(), xml);
        return xml;
    }
    // The failure of the message's build, empty when it was built.
    QString falhaDe(double pedido)
    {
        // The message is decoded as UTF-8 because the expected texts hold accented letters.
        // Anything not derived from std::exception passes through and fails the test by itself.
        try {
            st::criarRomaneioSafeTrace(pedido, 64000);
        } catch (const std::exception& e) {
            return QString::fromUtf8(e.what());
        }
        return {};
    }
};

// One row of the golden test. The name also becomes the test's suffix, so it has to be unique and
// made of letters, digits or underscores. The preparation is a plain function pointer, so its
// lambda can't capture and gets the fixture as its argument.
struct Cadeia {
    const char* nome;
    void (*preparo)(Rastreabilidade&);
    double pedido;
    const char* arquivo;
};

// The fixture already brings the gtest Test base, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class SafeTraceXmlGolden : public Rastreabilidade, public ::testing::WithParamInterface<Cadeia> {};

TEST_P(SafeTraceXmlGolden, OrderOfEachChainAsStored)
{
    const Cadeia& c = GetParam();
    // The chain's rows have to be stored before the message is built, since the message is read
    // from the tables at that moment.
    c.preparo(*this);
    auto r = st::criarRomaneioSafeTrace(c.pedido, 64000);
    ASSERT_EQ(r->pedidos.itens.size(), 1u);
    QString xml;
    st::gerarXMLSafeTrace(*r->pedidos.itens.front(), QString(), xml);
    // The whole document is compared as one string, so element order, empty elements and number
    // formats all count. The generated text is printed on failure, ready to compare with the
    // golden file.
    EXPECT_EQ(xml, golden(c.arquivo)) << xml.toStdString();
    // The IN-list of the order's batch tables is left empty.
    EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE = 20"), 0);
}

// The last argument names each test after its chain, which gives for example
// Cadeias/SafeTraceXmlGolden.OrderOfEachChainAsStored/link. Both S and N use order 64001: the
// preparation alone makes the two texts differ.
INSTANTIATE_TEST_SUITE_P(
    Cadeias, SafeTraceXmlGolden,
    ::testing::Values(
        // This plant's slaughter: mode S, the boxes' own slaughter date and inspection number.
        Cadeia{"S", [](Rastreabilidade& t) { t.abate(); }, 64001, "safetrace_pedido_S.xml"},
        // A plant that only debones: the raw material's date, no origin rows.
        Cadeia{"N", [](Rastreabilidade&) {}, 64001, "safetrace_pedido_N.xml"},
        // A deboning of an earlier deboning's product: the earlier table, weighing and owner.
        Cadeia{"C", [](Rastreabilidade& t) { t.desossaAnterior(); }, 64002, "safetrace_pedido_C.xml"},
        // Quarters received from the unit at the link: its slaughter side, this plant's deboning.
        Cadeia{"link", [](Rastreabilidade& t) { t.viaLink(); }, 64001, "safetrace_pedido_link.xml"}),
    [](const ::testing::TestParamInfo<Cadeia>& i) { return std::string(i.param.nome); });

TEST_F(SafeTraceXml, ManifestTextStartsWithItsOrdersAndAnOrderWithItsElement)
{
    abate();
    auto r = st::criarRomaneioSafeTrace(0, 64000);
    // The flagged customer's orders and the group-only one; not the customer outside any group.
    ASSERT_EQ(r->pedidos.itens.size(), 3u);
    // The size was asserted fatally first, so these indexes are within range. The positions are
    // part of the check: orders come in ascending number, and 64003 is the one left out.
    EXPECT_EQ(r->pedidos.itens[0]->numeroPedido, QStringLiteral("64001"));
    EXPECT_EQ(r->pedidos.itens[1]->numeroPedido, QStringLiteral("64002"));
    EXPECT_EQ(r->pedidos.itens[2]->numeroPedido, QStringLiteral("64004"));
    QString xml;
    st::gerarXMLSafeTrace(*r, QString(), xml);
    EXPECT_TRUE(xml.startsWith(QStringLiteral("<?xml version=\"1.0\"?>\n<pedidos><pedido><tipoProteina>BOVINO</tipoProteina>"))) << xml.toStdString();
    EXPECT_TRUE(xml.endsWith(QStringLiteral("</pedido></pedidos>"))) << xml.toStdString();
    EXPECT_FALSE(xml.contains(QStringLiteral("Envelope")));
    // The text may hold a single newline, the one after the XML declaration: when the first and
    // the last newline share a position there is no other.
    EXPECT_FALSE(xml.contains(u'\n', Qt::CaseSensitive) && xml.indexOf(u'\n') != xml.lastIndexOf(u'\n'));
    QString pedido;
    st::gerarXMLSafeTrace(*r->pedidos.itens[0], QString(), pedido);
    EXPECT_TRUE(pedido.startsWith(QStringLiteral("<?xml version=\"1.0\"?>\n<pedido>"))) << pedido.toStdString();
    // With a folder the document is also saved there, under its default name.
    QString salvo;
    // The trailing slash marks the path as a folder, so the default file name is appended. The
    // saved file has the Envelope and Body wrapping, while the text handed back stays as it was
    // without a path.
    st::gerarXMLSafeTrace(*r, dir.path() + u'/', salvo);
    QFile f(dir.filePath(QStringLiteral("XMLEnvioSafeTrace.xml")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(f.readAll()).contains(QStringLiteral("<Envelope><Body><romaneio><pedidos>")));
    EXPECT_EQ(salvo, xml);
    // A folder that does not exist: nothing is written, the text is the same.
    st::gerarXMLSafeTrace(*r, dir.filePath(QStringLiteral("nao/existe/x.xml")), salvo);
    // Looking for the first missing folder, not just the file, also proves that no part of the
    // path was created.
    EXPECT_FALSE(QDir(dir.filePath(QStringLiteral("nao"))).exists());
}

TEST_F(SafeTraceXml, OrderWithoutBoxesHasEmptyListsAndNoProtein)
{
    abate();
    // The slaughter chain is in place, so the empty lists come from the order having no boxes and
    // not from missing slaughter data.
    auto r = st::criarRomaneioSafeTrace(64004, 64000);
    ASSERT_EQ(r->pedidos.itens.size(), 1u);
    const auto& p = *r->pedidos.itens[0];
    // The two lists differ in memory: boxes are present but empty, entries are not present at all.
    // The text below shows that both are still written, each as an empty element.
    EXPECT_TRUE(p.caixas.presente);
    EXPECT_TRUE(p.caixas.itens.empty());
    EXPECT_FALSE(p.entradas.presente);
    EXPECT_TRUE(p.tipoProteina.isEmpty());
    QString xml;
    st::gerarXMLSafeTrace(p, QString(), xml);
    EXPECT_EQ(xml, QStringLiteral("<?xml version=\"1.0\"?>\n<pedido><tipoProteina/><numeroPedido>64004</numeroPedido>"
                                  "<emailRetorno>qualidade@rioclarete.com.br</emailRetorno><sifFrigorifico>2379</sifFrigorifico>"
                                  "<siglaWebService>SAFETRACE</siglaWebService><entradas/><caixas/></pedido>"));
}

TEST_F(SafeTraceXml, WeightsAndDatesAsTheServiceReadsThem)
{
    abate();
    auto r = st::criarRomaneioSafeTrace(64001, 64000);
    const auto& caixas = r->pedidos.itens.at(0)->caixas.itens;
    // Fatal, because the lines below index both boxes directly.
    ASSERT_EQ(caixas.size(), 2u);
    // Weights carry three decimals after a dot, with a comma between thousands whatever the size:
    // half a kilo is 0.500 and 12345.678 becomes 12,345.678.
    EXPECT_EQ(caixas[0]->pesoLiquidoProduto, QStringLiteral("0.500"));
    EXPECT_EQ(caixas[1]->pesoLiquidoProduto, QStringLiteral("12,345.678"));
    EXPECT_EQ(caixas[0]->idCaixa, QStringLiteral("CX6410010000000"));   // 15 characters
    EXPECT_EQ(caixas[0]->codigoProduto, 7891234567895);                // the EAN of pattern 13
    // The deboning moment keeps its time of day, while the slaughter date below is written as a
    // date alone. Both end in UTC.
    EXPECT_EQ(caixas[0]->dataDesossa, QStringLiteral("2026-12-10 14:30:05 UTC"));
    EXPECT_EQ(caixas[0]->loteDesossa->inter, QStringLiteral("2026-12-08 UTC"));
    EXPECT_EQ(caixas[1]->loteDesossa->inter, QString());                 // no slaughter date of its own
    // The customer's CNPJ is stored as 12.345.678/0001-90; the punctuation is dropped and the
    // digits become a 64-bit integer.
    EXPECT_EQ(caixas[0]->cnpjDestino, 12345678000190);
    EXPECT_EQ(r->pedidos.itens.at(0)->entradas.itens.at(0)->pesoCarcacaQuente, QStringLiteral("132.400"));
}

TEST_F(SafeTraceXml, BadSixtyFourBitTextsFailTheBuild)
{
    struct Caso {
        const char* nome;
        const char* sql;
        const char* texto;
    };
    // Each case spoils one stored text, and texto is what the message should quote. Moving the
    // code to pattern 14 leaves none of pattern 13, and ISENTO has no digits to keep, so both end
    // as an empty text in quotes. The code with a letter is quoted whole, as letters aren't
    // stripped from it.
    const std::vector<Caso> casos = {
        {"no EAN nor bar code", "UPDATE KALVO_VEN.PRODUTO_EAN SET PADRAO = '14' WHERE SEQUENCIAL_PRODUTO = 64011", "''"},
        {"bar code with letters", "UPDATE KALVO_VEN.PRODUTO_EAN SET CODIGO_EAN = '78912A4567895' WHERE PADRAO = '13' AND SEQUENCIAL_PRODUTO = 64011",
         "'78912A4567895'"},
        {"customer without CNPJ digits", "UPDATE KALVO_FIN.CLIENTE SET CGC = 'ISENTO' WHERE CODIGO_CLIENTE = 64001", "''"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        exec(c.sql);
        EXPECT_EQ(falhaDe(64001), QString::fromUtf8("Erro na geração dos dados de Integração Safe Trace: %1 não é um valor inteiro válido")
                                      .arg(QString::fromUtf8(c.texto)));
        // The batch list has to be emptied on the failing path as well, or its rows would be left
        // for the next build.
        EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE = 20"), 0);
        // The cases share one database, so the row is put back after each. The condition matches
        // the code in its good and its spoiled form, which makes the same statement work whichever
        // case ran.
        exec("UPDATE KALVO_VEN.PRODUTO_EAN SET PADRAO = '13', CODIGO_EAN = '7891234567895' WHERE CODIGO_EAN IN ('7891234567895', '78912A4567895')");
        exec("UPDATE KALVO_FIN.CLIENTE SET CGC = '12.345.678/0001-90' WHERE CODIGO_CLIENTE = 64001");
    }
    // Farm and slaughtering company too: a farm without its CNPJ nor an entity's.
    abate();
    // The slaughter is added only after the loop, so the cases above ran on the chain that only
    // debones. Here the farm loses its link to an entity, the other place its CNPJ could come
    // from, and an empty text is left to convert.
    exec("UPDATE KALVO_PEC.PROPRIEDADE_RURAL SET ID_ENTIDADE = NULL WHERE ID_PROPRIEDADE_RURAL = 64400");
    EXPECT_EQ(falhaDe(64001), QString::fromUtf8("Erro na geração dos dados de Integração Safe Trace: '' não é um valor inteiro válido"));
}

TEST_F(SafeTraceXml, PlantThatOnlyDebonesTakesTheRawMaterialsDate)
{
    struct Caso {
        const char* nome;
        const char* sql;
        const char* inter;
        const char* sif;
    };
    // The cases build on each other and aren't undone, so their order matters. The batch's date of
    // the 6th wins over the production order's 7th; then both are cleared; the last case therefore
    // gets its 5th, and inspection number 3102, from the reception item alone.
    const std::vector<Caso> casos = {
        {"the production order's date", "", "2026-12-07 UTC", "4410"},
        {"the batch's own date first", "UPDATE KALVO_PCP.LOTE_ENTRADA SET DATA_ABATE = TO_DATE('06/12/2026', 'DD/MM/YYYY') WHERE ID_LOTE_ENTRADA = 641002",
         "2026-12-06 UTC", "4410"},
        {"neither date", "UPDATE KALVO_PCP.ORDEM_PRODUCAO SET DATA_ABATE = NULL WHERE ID_ORDEM_PRODUCAO = 64100; "
                         "UPDATE KALVO_PCP.LOTE_ENTRADA SET DATA_ABATE = NULL WHERE ID_LOTE_ENTRADA = 641002", "", "4410"},
        {"a received batch: its reception item's",
         "INSERT INTO KALVO_VEN.ITEM_RECEPCAO_PRODUTO (ID_ITEM_RECEPCAO_PRODUTO, ID_RECEPCAO_PRODUTO, DATA_ABATE, CODIGO_SIF) VALUES (64990, 64990, TO_DATE('05/12/2026', 'DD/MM/YYYY'), '3102'); "
         "UPDATE KALVO_PCP.LOTE_ENTRADA SET ID_ITEM_RECEPCAO_PRODUTO = 64990 WHERE ID_LOTE_ENTRADA = 641002",
         "2026-12-05 UTC", "3102"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Each statement is run by itself, so a case may hold several parted by a semicolon and a
        // space. Skipping empty parts lets the first case, with no SQL, run nothing.
        for (const QString& s : QString::fromUtf8(c.sql).split(QStringLiteral("; "), Qt::SkipEmptyParts)) exec(s.toStdString());
        auto r = st::criarRomaneioSafeTrace(64001, 64000);
        const auto& caixa = *r->pedidos.itens.at(0)->caixas.itens.at(1);
        EXPECT_EQ(caixa.loteDesossa->inter, QString::fromUtf8(c.inter));
        EXPECT_EQ(caixa.sifFrigorifico, QString::fromUtf8(c.sif));
        QString xml;
        st::gerarXMLSafeTrace(*r->pedidos.itens.at(0), QString(), xml);
        // An empty expected date must still leave its element in the text, followed by the
        // inspection number, rather than drop the batch.
        if (!*c.inter) EXPECT_TRUE(xml.contains(QStringLiteral("<loteDesossa><inter/></loteDesossa><sifFrigorifico>4410"))) << xml.toStdString();
    }
}

TEST_F(SafeTraceXml, UnitLinkThatCannotBeSplicedFailsNamingItAndRunsNothing)
{
    // A blank name, a well-formed name that isn't configured, one with a statement separator and
    // one with a space inside: all have to end in the same message, quoting the name as stored.
    for (const char* link : {" ", "FILIAL", "MASTER;DROP", "MASTER WORLD"}) {
        SCOPED_TRACE(link);
        // The chain is laid again on every turn with another link, so the rows of the previous
        // turn go first and the master connection is released before viaLink runs.
        exec("DELETE FROM KALVO.UNIDADE");
        exec("DELETE FROM KALVO_PCP.QUARTEIO WHERE ID_QUARTEIO = 64803");
        exec("DELETE FROM KALVO_PCP.LOTE_ENTRADA WHERE ID_LOTE_ENTRADA = 641804");
        exec("DELETE FROM KALVO_PEC.PESAGEM_DESOSSA WHERE ID_PESAGEM_DESOSSA = 64904");
        exec("DELETE FROM KALVO_VEN.CONSISTENCIA_ITEM_RECEPCAO WHERE ID_CONSISTENCIA_ITEM_RECEPCAO = 64990");
        master.reset();
        viaLink(link);
        EXPECT_EQ(falhaDe(64001), QString::fromUtf8("Erro na geração dos dados de Integração Safe Trace: O DBLINK \"%1\" da unidade de "
                                                    "origem não é válido ou não está configurado nesta instalação.")
                                      .arg(QString::fromUtf8(link)));
        EXPECT_EQ(numero("SELECT COUNT(*) FROM KALVO.CLAUSULA_IN WHERE CHAVE = 20"), 0);
    }
    // No file was attached under any name.
    int anexados = 0;
    sqlite3_exec(host->handle(), "PRAGMA database_list", [](void* n, int, char** v, char**) {
        if (std::string(v[1]) != "main" && std::string(v[1]) != "temp") ++*static_cast<int*>(n);
        return 0;
    }, &anexados, nullptr);
    EXPECT_EQ(anexados, 0);
}

} // namespace
