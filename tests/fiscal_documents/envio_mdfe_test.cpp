// The MDF-e through the Manager on the demo database with the manager simulator, from the MDF-e
// tab: the checks before a send, the batch send in normal and contingency mode, the automatic
// numbering, and the resolve paths.
#include <gtest/gtest.h>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>
#include <QUrl>
#include "fiscal_documents/U_eDoc.h"
#include "platform/db/Field.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_documents/AbaMDFeFixture.h"
#include "tests/support/Text.h"

namespace {

using plat::ui::MsgType;
using U_eDoc::TF_eDoc;

using kalvotest::texto;

using EnvioMDFe = mdfetest::AbaMDFe;

// ---- the entry ----

TEST_F(EnvioMDFe, EntryShowsTheManifestButtonsAndChecksTheCertificate)
{
    // The widgets are checked inside the lambda, where the screen is at hand; the request log
    // belongs to the simulator and is read after the tab has been left.
    naAba([&](TF_eDoc& t) {
        // The list deduces one element type, so the pointers are cast to their common base.
        // isHidden() reads the widget's own flag, which does not depend on a parent being shown,
        // as isVisible() would.
        for (QWidget* b : {static_cast<QWidget*>(t.btnEncerra), static_cast<QWidget*>(t.btnPreview),
                           static_cast<QWidget*>(t.btnExporta), static_cast<QWidget*>(t.Panel4)})
            EXPECT_FALSE(b->isHidden()) << b->objectName().toStdString();
        for (QWidget* b : {static_cast<QWidget*>(t.btnInserirCondutor), static_cast<QWidget*>(t.btnComprovante),
                           static_cast<QWidget*>(t.btnInutiliza), static_cast<QWidget*>(t.btnDocumentos),
                           static_cast<QWidget*>(t.btnTermoCompromisso), static_cast<QWidget*>(t.BtnCertificados)})
            EXPECT_TRUE(b->isHidden()) << b->objectName().toStdString();
        EXPECT_EQ(t.LblDanfeDacte->text(), QStringLiteral("DAMDFE"));
        EXPECT_EQ(t.comboModo->count(), 2);
    });
    bool certificado = false;
    // The flag is OR-ed over the whole log because the certificate query may stand anywhere among
    // the mode requests; find() == 0 asks that the query begins with that text.
    for (const edocsim::LoggedRequest& r : sim.log())
        certificado = certificado || (r.path == "/ManagerAPIWeb/mdfe/modo" && r.query.find("GETVENCIMENTOCERTIFICADO") == 0);
    EXPECT_TRUE(certificado);
}

// Two series may share a manifest number: the marks find each manifest by its id.
TEST_F(EnvioMDFe, MarksFindManifestsOfTheSameNumberByTheirId)
{
    set("UPDATE KALVO_FIS.MDFE SET NUMERO_MDFE = 81, SERIE = '2' WHERE ID_MDFE = 612");
    // 612 now carries number 81 in series 2. With 611 marked, the inversion must give the other
    // five manifests; marks kept by number would treat 612 as marked too and drop it from the
    // list.
    naAba([&](TF_eDoc& t) {
        marcar(t, {611});
        t.b_InverterSelecao->click();
        // The selection is walked from first() to eof() and the ids are collected in that order.
        // The vector comparison is sensitive to order and length, so a missing, extra or repeated
        // manifest fails it.
        plat::db::DataSet& sel = *t.selecionarMDFe();
        std::vector<int> ids;
        for (sel.first(); !sel.eof(); sel.next()) ids.push_back(sel.field(QStringLiteral("ID_MDFE")).asInteger());
        EXPECT_EQ(ids, (std::vector<int>{612, 613, 614, 615, 616}));
        t.b_DesmarcarTodos->click();
        EXPECT_TRUE(t.selecionarMDFe()->isEmpty());
    });
}

// ---- send ----

TEST_F(EnvioMDFe, ShipmentInvoiceInTypingIsRefusedBeforeAnyOtherCheck)
{
    set("UPDATE KALVO_FIS.MDFE SET SEQUENCIAL_ROMANEIO = 4001 WHERE ID_MDFE = 613");
    set("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'A' WHERE ID_NOTA_FISCAL IN (101, 102, 103)");
    set("UPDATE KALVO_NFE.NOTA_FISCAL SET SITUACAO = 'D', FORMA_EMISSAO = 1 WHERE ID_NOTA_FISCAL = 102");
    // Both clicks work on the same marked manifest. Of the three invoices only 102 is in typing,
    // first with form 1 and then with form 2, so the change of warning comes from FORMA_EMISSAO
    // alone.
    naAba([&](TF_eDoc& t) {
        marcar(t, {613});
        // 613 is authorized, yet only the invoice warning shows.
        dialogs->expect(MsgType::Warning, texto("Atenção! Não foi possível transmitir MDFe: Documento 83\rPossui nota(s) em que a "
                                                "situação não está Autorizada, Cancelada ou Contingência."));
        t.btnEnvia->click();
        // An invoice in typing issued in contingency (form 2) lets the other checks run.
        set("UPDATE KALVO_NFE.NOTA_FISCAL SET FORMA_EMISSAO = 2 WHERE ID_NOTA_FISCAL = 102");
        // With the invoice check passed, the manifest's own status is looked at, and 613 is
        // refused because it is not in typing.
        dialogs->expect(MsgType::Warning, texto("Atenção! Somente é permitido enviar MDFe em Digitação!\rUtilize o botão resolver"));
        t.btnEnvia->click();
    });
    // The log covers both clicks: neither refusal may let a batch out to the server.
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/mdfe/envia").empty());
}

// Two typing manifests go out in one request, and the answer is then fetched by key. The test
// follows the result through the progress log, the stored columns and the requests made.
TEST_F(EnvioMDFe, NormalBatchAuthorizesAndStoresProtocolAndXml)
{
    naAba([&](TF_eDoc& t) {
        marcar(t, {611, 612});
        t.btnEnvia->click();
        EXPECT_TRUE(log().contains(texto("MDFe: 82 : Resultado: 100  Autorizado o uso do MDF-e"))) << log().join(u'\n').toStdString();
    });
    for (int id : {611, 612}) {
        EXPECT_EQ(situacao(id), "A") << id;
        // A null column comes back from coluna as the text "<null>", so the null checks are plain
        // string comparisons.
        EXPECT_NE(coluna(id, "NUMERO_PROTOCOLO"), "<null>");
        EXPECT_NE(coluna(id, "ARQUIVO_MDFE").find("<mdfeProc"), std::string::npos);
        EXPECT_EQ(coluna(id, "FORMA_EMISSAO"), "1");
    }
    const auto envios = pedidos("/ManagerAPIWeb/mdfe/envia");
    // An ASSERT rather than an EXPECT: envios[0] is read next and needs the entry to exist.
    ASSERT_EQ(envios.size(), 1u);
    // The body is percent-encoded on the wire; it is decoded first so that the "=" and line breaks
    // of the tx2 header can be compared as written. rfind(text, 0) == 0 is a test for a prefix.
    const std::string lote = QUrl::fromPercentEncoding(QByteArray::fromStdString(envios[0].body)).toStdString();
    EXPECT_EQ(lote.rfind("arquivo=Formato=tx2\r\nincluirenviMDFe\r\nidLote=", 0), 0u) << lote.substr(0, 80);
    // Two manifests with two consults apiece make four requests.
    EXPECT_EQ(pedidos("/ManagerAPIWeb/mdfe/consulta").size(), 2u + 2u) << "a consult per key, then the XML of each";
}

// The same marked manifest is sent twice, first without a reason and then with one. The first
// click must leave it in typing, since the second could not send it otherwise.
TEST_F(EnvioMDFe, ContingencyNeedsItsReasonAndKeepsTheKeyOfTheContingencyLine)
{
    script(R"({"modes": {"mdfe": "CONTINGENCIA"}})");
    naAba([&](TF_eDoc& t) {
        // Index 1 is the second of the two modes in the combo. The simulator was put in
        // contingency beforehand so that its replies agree with the mode chosen on the screen.
        t.comboModo->setCurrentIndex(1);
        t.ComboBoxMotivoContingencia->setCurrentText(QString());
        marcar(t, {614});
        dialogs->expect(MsgType::Warning, texto("Atenção! Informe o motivo da Contingência para prosseguir! "));
        t.btnEnvia->click();
        // Checked between the clicks, because the second one changes the status and would hide a
        // change made by the refused send.
        EXPECT_EQ(situacao(614), "D");
        t.ComboBoxMotivoContingencia->setCurrentText(texto("Falha de comunicação com a SEFAZ"));
        t.btnEnvia->click();
    });
    EXPECT_EQ(coluna(614, "FORMA_EMISSAO"), "2");
    EXPECT_EQ(coluna(614, "CONTINGENCIA_JUSTIFICATIVA"), "Falha de comunicação com a SEFAZ");
    EXPECT_NE(coluna(614, "CONTINGENCIA_DATA"), "<null>");
    // The reply line "key|999|CONTINGÊNCIA ..." gives its first field as the key: the consult follows.
    const auto consultas = pedidos("/ManagerAPIWeb/mdfe/consulta");
    ASSERT_FALSE(consultas.empty());
    // The key taken from the reply must be the manifest's own, so it has to appear in the query of
    // the first consult.
    EXPECT_NE(consultas[0].query.find(chave(614)), std::string::npos);
    // The contingency reply is no authorization: the manifest stays in processing, with its form,
    // reason and date stored.
    EXPECT_EQ(situacao(614), "P");
}

// With automatic numbering on, the send stops after the batch is marked but before anything is
// written: both manifests stay in typing, the tx2 column stays null and no request goes out.
TEST_F(EnvioMDFe, AutomaticNumberingLeavesEveryManifestAsItWas)
{
    script(R"({"config": {"mdfe": {"NumeroAutomatico": "1"}}})");
    naAba([&](TF_eDoc& t) {
        marcar(t, {611, 612});
        t.btnEnvia->click();
        EXPECT_TRUE(log().join(u'\n').contains(texto("automática ativa no ManagerEdoc."))) << log().join(u'\n').toStdString();
    });
    EXPECT_EQ(situacao(611), "D");
    EXPECT_EQ(situacao(612), "D");
    EXPECT_EQ(coluna(611, "ARQUIVO_TX2"), "<null>");
    EXPECT_TRUE(pedidos("/ManagerAPIWeb/mdfe/envia").empty());
}

// ---- resolve ----

struct CasoResolveMdfe {
    // One row of the resolve table: the state set up on the simulator and what must be found
    // afterwards in the database and in the request log.
    const char* nome;
    const char* servidor;      // the manifest on the server ("" none)
    const char* situacao;      // in the database afterwards
    // Exact numbers of requests expected, so a needless resolve or discard fails the case as much
    // as a missing one.
    size_t resolves, descartes;
    // The default lets rows with five values leave the failure out.
    const char* falha = "";    // the exception class the resolve call answers ("" none)
};
// gtest finds this overload through the namespace of the type and prints the case name in its
// messages instead of the bytes of the struct.
void PrintTo(const CasoResolveMdfe& c, std::ostream* os) { *os << c.nome; }

class ResolveMDFe : public EnvioMDFe, public ::testing::WithParamInterface<CasoResolveMdfe> {};

// The resolve button is pressed on one manifest in processing; the row decides whether the server
// knows it and whether the resolve call fails.
TEST_P(ResolveMDFe, ProcessingManifestTakesTheServersState)
{
    const CasoResolveMdfe& c = GetParam();
    set("UPDATE KALVO_FIS.MDFE SET SITUACAO = 'P' WHERE ID_MDFE = 612");
    // Dereferencing tests the first character: an empty text puts no document on the server, and
    // below it scripts no failure.
    if (*c.servidor) documento(612, c.servidor);
    if (*c.falha)
        script(std::string(R"({"failures": [{"path": "/ManagerAPIWeb/mdfe/resolve", "failure": "exception", "class": ")") + c.falha
               + R"(", "text": "Falha no resolve"}]})");
    naAba([&](TF_eDoc& t) {
        marcar(t, {612});
        t.btnResolve->click();
    });
    EXPECT_EQ(situacao(612), c.situacao);
    EXPECT_EQ(pedidos("/ManagerAPIWeb/mdfe/resolve").size(), c.resolves);
    EXPECT_EQ(pedidos("/ManagerAPIWeb/mdfe/descarta").size(), c.descartes);
}

// An authorized manifest is settled by the consult alone, with 0 resolves. In the other rows
// resolve is called once: success gives "A", a failure gives "D", and a discard follows unless the
// failure says the handle was not found. The last argument makes nome part of the test name, so it
// must be unique and without spaces.
INSTANTIATE_TEST_SUITE_P(Casos, ResolveMDFe,
                         ::testing::Values(CasoResolveMdfe{"AutorizadaAppliedWithoutResolve", "AUTORIZADA", "A", 0, 0},
                                           CasoResolveMdfe{"HandleNotFoundGoesToTypingWithoutDiscard", "", "D", 1, 0},
                                           CasoResolveMdfe{"HandleNotFoundInTheCTeTextAlsoKeepsIt", "REGISTRADA", "D", 1, 0,
                                                       "EspdManCTeHandleNotFoundException"},
                                           CasoResolveMdfe{"OtherFailureGoesToTypingAndIsDiscarded", "REGISTRADA", "D", 1, 1,
                                                       "EspdManException"},
                                           CasoResolveMdfe{"RegisteredIsResolvedAndAuthorized", "REGISTRADA", "A", 1, 0}),
                         [](const auto& info) { return std::string(info.param.nome); });

// A manifest the server holds cancelled is set to "C" with the consult's date and the event XML,
// and still with an empty XML when the event cannot be read.
TEST_F(EnvioMDFe, CancelledOnTheServerStoresTheConsultDateAndTheEventXml)
{
    for (const bool legivel : {true, false}) {
        SCOPED_TRACE(legivel ? "event XML read" : "event XML unreadable");
        // The second round adds a failure to the script; the reset starts each round from a
        // simulator without leftovers, before the document is put in.
        sim.applyScript(R"({"reset": true})");
        set("UPDATE KALVO_FIS.MDFE SET SITUACAO = 'P', XML_CANCELAMENTO = NULL, DATA_CANCELAMENTO = NULL WHERE ID_MDFE = 612");
        // The failure scripted below is narrowed by its query to the consult for the event XML.
        // The other consults still answer, which is why the status and date are expected in both
        // rounds.
        documento(612, "CANCELADA");
        if (!legivel)
            script(R"({"failures": [{"path": "/ManagerAPIWeb/mdfe/consulta", "failure": "exception",
                       "query": "Campos=xmlcancdestinatario&", "text": "Evento nao encontrado"}]})");
        naAba([&](TF_eDoc& t) {
            marcar(t, {612});
            t.btnResolve->click();
        });
        EXPECT_EQ(situacao(612), "C");
        // The first argument is an SQL expression, not just a column name, so the date is compared
        // as text to the second.
        EXPECT_EQ(coluna(612, "TO_CHAR(DATA_CANCELAMENTO, 'DD/MM/YYYY HH24:MI:SS')"), "17/12/2026 11:30:00");
        const std::string xml = coluna(612, "XML_CANCELAMENTO");
        if (legivel) {
            EXPECT_EQ(xml.rfind("<procCancMDFe", 0), 0u) << xml;
            // 15 is the length of "</procCancMDFe>", so this checks that the stored XML is
            // complete to its closing tag.
            EXPECT_EQ(xml.substr(xml.size() - 15), "</procCancMDFe>");
        } else {
            EXPECT_TRUE(xml == "<null>" || xml.empty()) << xml;
        }
    }
}

} // namespace
