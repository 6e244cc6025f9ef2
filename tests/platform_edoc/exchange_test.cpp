// The components' exchange with the tax-authority simulator: messages, addresses per state and
// mode, files of the results, TLS with the certificate, and failures as clear errors.
#include <gtest/gtest.h>
#include <QTemporaryDir>
#include "platform/edoc/Exchange.h"
#include "platform/edoc/ExchangeServers.h"
#include "platform/edoc/SchemaValidation.h"
#include "platform/net/HttpClient.h"
#include "tests/platform_edoc/ExchangeTestSupport.h"
#include "tests/support/Printers.h"

using namespace plat::edoc;

namespace {

// Drives the document components against a simulated tax authority and judges each call by three
// things: the reply, the request the simulator logged and the file left in the recipient's folder.
// Later steps take their input from earlier replies, such as the receipt number from a sending and
// the protocol from the consult of that receipt, so the order of calls within a test matters. The
// plain and the TLS fixtures each start a simulator for every test, and two tables run one body
// over many modes and failures. The tests at the end need no simulator and cover address files and
// component settings.
QString between(const QString& text, const QString& name)
{
    // The name must be followed by white space or the closing bracket, so a longer name with the
    // same beginning does not match. Content stops at the first angle bracket, so only elements
    // holding plain text are found, and of those the first one. The marker for no match keeps a
    // missing element apart from an empty one.
    const auto m = QRegularExpression(QStringLiteral("<%1(?:\\s[^>]*)?>([^<]*)</%1>").arg(name)).match(text);
    return m.hasMatch() ? m.captured(1) : QStringLiteral("<none>");
}

// Keeps document order, so a status list can be compared in one go: the batch's own code comes
// first, then one code per document.
QStringList all(const QString& text, const QString& name)
{
    QStringList out;
    auto it = QRegularExpression(QStringLiteral("<%1(?:\\s[^>]*)?>([^<]*)</%1>").arg(name)).globalMatch(text);
    while (it.hasNext())
        out << it.next().captured(1);
    return out;
}

// A missing file gives an empty array, which no check for content accepts.
QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

class Exchange : public edoc_test::SefazSession {
protected:
    void SetUp() override
    {
        SefazSession::SetUp();
        // The base may have skipped the test, but that only ends its own SetUp, so the simulator
        // must not be started without asking.
        if (IsSkipped())
            return;
        startSimulator();
    }
    // Works on a copy of the log. With nothing logged it gives a blank request, so a comparison of
    // the path fails in the normal way instead of reading from an empty log.
    sefazsim::LoggedRequest last() const
    {
        const auto log = sim->log();
        return log.empty() ? sefazsim::LoggedRequest{} : log.back();
    }
};

TEST_F(Exchange, BatchIsReceivedThenEachDocumentGetsItsResultAndTheAuthorizedOneItsFile)
{
    const QString batch = signedSales({4601, 4602});
    // A key has 44 digits. The second search starts right behind the first key, so keyOf comes to
    // the next document of the batch; the check below stops the test if it still found the same
    // one.
    const QString first = edoc_test::keyOf(batch), second = edoc_test::keyOf(batch.mid(batch.indexOf(first) + 44));
    ASSERT_NE(first, second);
    // Scripted before the sending. The batch as a whole is still received with 103, and the
    // refusal of this document shows only when the receipt is consulted.
    sim->setDocumentResult(second.toStdString(), "204");

    const QString sent = nfe.enviarNF(QStringLiteral("1"), batch);
    EXPECT_EQ(between(sent, "cStat"), "103");
    const QString receipt = between(sent, "nRec");
    EXPECT_EQ(receipt.size(), 15);
    const auto request = last();
    EXPECT_EQ(request.path, "/ws/NFe/MS/Autorizacao");
    EXPECT_EQ(request.action, "http://www.portalfiscal.inf.br/nfe/wsdl/NFeAutorizacao4/nfeAutorizacaoLote");
    // The header may carry parameters such as the charset or the action after a semicolon, so only
    // the media type in front of it is compared.
    EXPECT_EQ(QString::fromStdString(request.contentType).section(u';', 0, 0), "application/soap+xml");
    EXPECT_TRUE(QString::fromStdString(request.message).startsWith("<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><idLote>1</idLote><indSinc>0</indSinc>"));

    const QString result = nfe.consultarRecibo(receipt);
    EXPECT_EQ(between(result, "cStat"), "104");
    EXPECT_EQ(all(result, "chNFe"), (QStringList{first, second}));
    // The first code belongs to the batch, the next two to the documents in the order they were
    // sent: one authorized, one refused, although the batch itself counts as processed.
    EXPECT_EQ(all(result, "cStat"), (QStringList{"104", "100", "204"}));
    EXPECT_EQ(last().path, "/ws/NFe/MS/RetAutorizacao");

    // The authorized document with its protocol, as the layout keeps it; none for the duplicate.
    const QByteArray kept = readFile(recipientFile(first, "-nfe.xml"));
    ASSERT_FALSE(kept.isEmpty());
    EXPECT_TRUE(kept.contains("<nfeProc xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><NFe"));
    // Only the first document was authorized, so the reply has a single protocol number and it
    // must be the one in the file.
    EXPECT_EQ(between(QString::fromUtf8(kept), "nProt"), between(result, "nProt"));
    // Without the schema folder this one check is left out and the rest of the test still runs.
    if (!nfe.schemaFolder().isEmpty()) {
        EXPECT_EQ(failure([&] { validateAgainstSchema(kept, nfe.schemaFolder()); }), "<accepted>");
    }
    EXPECT_FALSE(QFile::exists(recipientFile(second, "-nfe.xml")));

    const QString consult = nfe.consultarNF(first);
    EXPECT_EQ(between(consult, "cStat"), "100");
    EXPECT_EQ(between(consult, "chNFe"), first);
    // The whole message is compared and not parts of it, so an added element, other spacing or
    // another order of the fields would fail.
    EXPECT_EQ(QString::fromStdString(last().message),
              "<consSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><tpAmb>2</tpAmb>"
              "<xServ>CONSULTAR</xServ><chNFe>" + first + "</chNFe></consSitNFe>");
}

TEST_F(Exchange, ReceiptAnswersProcessingUntilTheBatchIsDone)
{
    // One consult is answered as still in process, so the same receipt gives 105 first and 104 on
    // the next call. A receipt number that the simulator never gave out gets 106.
    sim->setProcessingConsults(1);
    const QString receipt = between(nfe.enviarNF("1", signedSales({4610})), "nRec");
    EXPECT_EQ(between(nfe.consultarRecibo(receipt), "cStat"), "105");
    EXPECT_EQ(between(nfe.consultarRecibo(receipt), "cStat"), "104");
    EXPECT_EQ(between(nfe.consultarRecibo("351234567890123"), "cStat"), "106");
}

TEST_F(Exchange, EachDocumentIsCheckedForItsSignatureAndItsKey)
{
    const QString good = signedSales({4620});
    QString altered = good;
    // One cent is changed after signing, so the digest in the signature no longer fits the
    // content. The check that the text did change keeps the case from passing unaltered XML.
    altered.replace("<vNF>5361.50</vNF>", "<vNF>5361.51</vNF>");
    ASSERT_NE(altered, good);
    // A key whose check digit is wrong, signed as it stands.
    const QString unsignedXml = nfe.converterLoteParaXml(edoc_test::saleTx2(4621));
    QString key = edoc_test::keyOf(unsignedXml);
    // Taking the last digit plus one modulo 10 always gives a different single digit: 0 becomes 1,
    // and 9 becomes 0 instead of a two-digit 10.
    const QString wrongKey = key.left(43) + QString::number((key.right(1).toInt() + 1) % 10);
    QString wrongXml = unsignedXml;
    wrongXml.replace("Id=\"NFe" + key + "\"", "Id=\"NFe" + wrongKey + "\"");
    // The key is changed before signing, so the signature covers the wrong Id and is itself valid.
    // The simulator can then object only to the key.
    const QString wrongDigit = nfe.assinarNota(wrongXml);

    struct Case { const char* what; QString xml; QString cStat; };
    const Case cases[] = {{"altered after signing", altered, "297"}, {"wrong check digit", wrongDigit, "236"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QString receipt = between(nfe.enviarNF("1", c.xml), "nRec");
        const QString result = nfe.consultarRecibo(receipt);
        // The batch is processed in both cases, 104, and the fault appears as the code of the
        // document, which gets no protocol.
        EXPECT_EQ(all(result, "cStat"), (QStringList{"104", c.cStat}));
        EXPECT_EQ(between(result, "nProt"), "<none>");
    }
}

TEST_F(Exchange, CancellationIsRegisteredOnceAndKeptAsItsFile)
{
    const QString batch = signedSales({4630});
    const QString key = edoc_test::keyOf(batch);
    // Three steps in one line, from the inside out: the sending gives the receipt, the receipt
    // gives the result, and the result gives the protocol the cancellation has to quote.
    const QString protocol = between(nfe.consultarRecibo(between(nfe.enviarNF("1", batch), "nRec")), "nProt");
    // Each call repeats the same event with the same sequence number, so the second one is a
    // duplicate to the simulator.
    const auto cancel = [&] {
        return nfe.cancelarNFeEvento(key, protocol, "Cancelamento por erro de digitacao do pedido", "2026-03-10T15:00:00",
                                     1, "-04:00", "1");
    };
    const QString first = cancel();
    // The first code answers for the batch of events and the second for the event itself. When the
    // event is sent again the batch is still accepted with 128, and only the second code turns
    // into 573.
    EXPECT_EQ(all(first, "cStat"), (QStringList{"128", "135"}));
    const QString message = QString::fromStdString(last().message);
    // The time and its offset are passed as separate arguments and must be joined in the message.
    EXPECT_EQ(between(message, "dhEvento"), "2026-03-10T15:00:00-04:00");
    // The Id is made of the event type 110111, the document's key and the sequence number in two
    // digits, so sequence 1 ends in 01.
    EXPECT_TRUE(message.contains("<infEvento Id=\"ID110111" + key + "01\"><cOrgao>50</cOrgao><tpAmb>2</tpAmb><CNPJ>47318625000160</CNPJ>"));
    EXPECT_EQ(last().path, "/ws/NFe/MS/RecepcaoEvento");
    const QByteArray file = readFile(recipientFile(key, "-caneve.xml"));
    EXPECT_TRUE(file.contains("<procEventoNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"1.00\"><evento versao=\"1.00\">"));
    EXPECT_TRUE(file.contains("<Signature"));
    EXPECT_EQ(between(QString::fromUtf8(file), "nProt"), protocol);   // the event's detail first, then its registration
    // The file holds two protocol numbers. The last is that of the event's registration, and the
    // reply is cut at retEvento so that the same one is read there.
    EXPECT_EQ(all(QString::fromUtf8(file), "nProt").last(), between(first.mid(first.indexOf("<retEvento")), "nProt"));

    EXPECT_EQ(all(cancel(), "cStat"), (QStringList{"128", "573"}));
    const QString consult = nfe.consultarNF(key);
    EXPECT_EQ(between(consult, "cStat"), "101");
    EXPECT_TRUE(consult.contains("<procEventoNFe"));
}

TEST_F(Exchange, VoidingSendsTheSignedRangeWithItsId)
{
    const QString reply = nfe.inutilizarNF(QString(), "2026", "47318625000160", "55", "1", "4700", "4705",
                                           "Numeracao pulada por falha do sistema de faturamento");
    EXPECT_EQ(between(reply, "cStat"), "102");
    EXPECT_NE(between(reply, "nProt"), "<none>");
    const QString message = QString::fromStdString(last().message);
    // The Id is built from state 50, year 26, the CNPJ, model 55, the series padded to 001 and
    // both numbers padded to nine digits. The fields below carry the same values without padding,
    // and the year given as 2026 appears in two digits in both places.
    EXPECT_TRUE(message.contains("<infInut Id=\"ID50264731862500016055001000004700000004705\">")) << message.toStdString();
    EXPECT_TRUE(message.contains("<cUF>50</cUF><ano>26</ano><CNPJ>47318625000160</CNPJ><mod>55</mod><serie>1</serie>"
                                 "<nNFIni>4700</nNFIni><nNFFin>4705</nNFFin>"));
    EXPECT_TRUE(message.contains("<Signature"));
}

// One row of the status table. The name in the first member also becomes the test's name, so it
// must be unique and hold only letters, digits or underscores.
struct StatusCase {
    const char* what;
    DocumentKind kind;
    ModoOperacao mode;
    const char* authorizer;   // scripted on the simulator
    const char* cStat;
    const char* path;
    const char* action;
};

class ServiceStatus : public Exchange, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(ServiceStatus, GoesToTheAuthorizerOfTheMode)
{
    const StatusCase& c = GetParam();
    const char* kind = c.kind == DocumentKind::NFe ? "NFe" : c.kind == DocumentKind::NFCe ? "NFCe"
                     : c.kind == DocumentKind::CTe ? "CTe" : "MDFe";
    sim->setStatus(kind, c.authorizer, c.cStat);
    // The operands of the conditional are different classes, so each is cast to the common base to
    // give the expression one type. The reference still names the fixture's own component, so the
    // mode set through it also holds for the direct call on mdfe.
    Component& component = c.kind == DocumentKind::NFe ? static_cast<Component&>(nfe)
                          : c.kind == DocumentKind::NFCe ? static_cast<Component&>(nfce)
                          : c.kind == DocumentKind::CTe ? static_cast<Component&>(cte) : static_cast<Component&>(mdfe);
    component.setModoOperacao(c.mode);
    // The MDF-e is asked through its own method, the other three through the one of the base.
    const QString reply = c.kind == DocumentKind::MDFe ? mdfe.statusDoServicoMDFe() : component.statusDoServico();
    EXPECT_EQ(between(reply, "cStat"), c.cStat);
    // 107 is the answer of a running service. For the other codes the reason must say that the
    // service is stopped, compared in upper case so that the spelling of the reply does not
    // matter.
    if (QString(c.cStat) != "107") {
        EXPECT_TRUE(between(reply, "xMotivo").toUpper().contains("PARALISADO"));
    }
    EXPECT_EQ(last().path, c.path);
    EXPECT_EQ(last().action, c.action);
}

// The NFC-e row shares the action of the NF-e but has its own path, so a mix-up of the two shows
// only in the path. The contingency mode of the MDF-e and the NFF mode of the CT-e keep the
// state's address, while the SVC modes replace it.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ServiceStatus,
    ::testing::Values(
        StatusCase{"NFe", DocumentKind::NFe, ModoOperacao::Normal, "MS", "108", "/ws/NFe/MS/StatusServico",
                   "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"},
        StatusCase{"NFeSvcAn", DocumentKind::NFe, ModoOperacao::SVCAN, "SVCAN", "107", "/ws/NFe/SVCAN/StatusServico",
                   "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"},
        StatusCase{"NFCe", DocumentKind::NFCe, ModoOperacao::Normal, "MS", "109", "/ws/NFCe/MS/StatusServico",
                   "http://www.portalfiscal.inf.br/nfe/wsdl/NFeStatusServico4/nfeStatusServicoNF"},
        StatusCase{"CTeSvcSp", DocumentKind::CTe, ModoOperacao::SVCSP, "SVCSP", "107", "/ws/CTe/SVCSP/StatusServico",
                   "http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4/cteStatusServicoCT"},
        StatusCase{"CTeNff", DocumentKind::CTe, ModoOperacao::NFF, "MS", "107", "/ws/CTe/MS/StatusServico",
                   "http://www.portalfiscal.inf.br/cte/wsdl/CTeStatusServicoV4/cteStatusServicoCT"},
        StatusCase{"MDFe", DocumentKind::MDFe, ModoOperacao::Contingencia, "MS", "107", "/ws/MDFe/MS/StatusServico",
                   "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeStatusServico/mdfeStatusServicoMDF"}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Exchange, CteCancellationEventAndItsDuplicate)
{
    const QString key = "50260347318625000160570010000001231000001234";
    const QString reply = cte.cancelarCTEvento(key, "150260000001234", "1", "2026-03-10T15:00:00-04:00",
                                               "Cancelamento por erro no valor do frete");
    // The CT-e event is answered singly and not as a batch, so the first status code in the reply
    // is already that of the event: 135, with no 128 before it.
    EXPECT_TRUE(reply.startsWith("<retEventoCTe")) << reply.toStdString();
    EXPECT_EQ(between(reply, "cStat"), "135");
    const QString message = QString::fromStdString(last().message);
    // The sequence number has three digits in the CT-e's Id, 001, where the NF-e's has two.
    EXPECT_TRUE(message.contains("<infEvento Id=\"ID110111" + key + "001\">"));
    EXPECT_TRUE(message.contains("<detEvento versaoEvento=\"4.00\"><evCancCTe><descEvento>Cancelamento</descEvento>"
                                 "<nProt>150260000001234</nProt>"));
    EXPECT_EQ(last().action, "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoEventoV4/cteRecepcaoEvento");
    EXPECT_TRUE(readFile(recipientFile(key, "-caneve.xml")).startsWith("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procEventoCTe"));
    // The same event with the same sequence number is refused the second time.
    EXPECT_EQ(between(cte.cancelarCTEvento(key, "150260000001234", "1", "2026-03-10T15:00:00-04:00",
                                           "Cancelamento por erro no valor do frete"), "cStat"), "573");
}

TEST_F(Exchange, NfceCancellationGoesToTheNfceAddresses)
{
    const QString key = "50260347318625000160650010000046011460100010";
    sefazsim::Document d;
    d.kind = "NFCe";
    d.key = key.toStdString();
    d.protocol = "150260000009999";
    // The document is placed in the simulator directly, with the protocol the cancellation quotes,
    // so no sale has to be sent and authorized first.
    sim->putDocument(d);
    const QString reply = nfce.cancelarNF(key, "150260000009999", "Cliente desistiu da compra no caixa", "2026-03-10T15:00:00",
                                          1, "-04:00", "1");
    EXPECT_EQ(all(reply, "cStat"), (QStringList{"128", "135"}));
    EXPECT_EQ(last().path, "/ws/NFCe/MS/RecepcaoEvento");
}

TEST_F(Exchange, ConsultsBeyondTheLimitAreRefusedAsExcessiveUse)
{
    // Consults count towards the limit even when the key is unknown. The first two get 217, and
    // the third gets 656 without an answer about the key.
    sim->setQueryLimit(2);
    const QString key = "50260347318625000160550010000046011460100010";
    EXPECT_EQ(between(nfe.consultarNF(key), "cStat"), "217");
    EXPECT_EQ(between(nfe.consultarNF(key), "cStat"), "217");
    EXPECT_EQ(between(nfe.consultarNF(key), "cStat"), "656");
}

// One row of the failure table: what the simulator does, a piece of text the error must contain
// and the kind by which a caller can tell the failures apart.
struct FailureCase {
    const char* what;
    sefazsim::Failure failure;
    const char* expected;
    ExchangeError::Kind kind;
};

class ExchangeFailures : public Exchange, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ExchangeFailures, AreClearErrorsNamingTheService)
{
    sefazsim::ServiceFailure f;
    f.failure = GetParam().failure;
    f.text = "Servidor indisponivel para manutencao";
    // Longer than the 800 ms the component waits, so a hanging service ends in a timeout on the
    // component's side.
    f.ms = 3000;
    // This reply is well formed but belongs to the consult service. The component has to check
    // which message it got, not just that it can be read.
    if (f.failure == sefazsim::Failure::Reply)
        f.text = "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"4.00\"><cStat>217</cStat></retConsSitNFe>";
    sim->failService("NFeStatusServico4", f);
    nfe.setServiceTimeoutMs(800);
    try {
        nfe.statusDoServico();
        // Reached only when the call returns, so a failure that goes unnoticed is reported. An
        // exception of another type is not caught here and fails the test as well.
        ADD_FAILURE() << "no error";
    } catch (const ExchangeError& e) {
        const QString text = QString::fromUtf8(e.what());
        EXPECT_TRUE(text.contains("NFeStatusServico4")) << text.toStdString();
        EXPECT_TRUE(text.contains(GetParam().expected)) << text.toStdString();
        // The comparison is case-sensitive, so the reply's name in the error text, retConsStatServ
        // with a capital C, does not trip it. Only the tag of the request itself would.
        EXPECT_FALSE(text.contains("consStatServ>")) << "the request in the text: " << text.toStdString();
        EXPECT_EQ(e.kind(), GetParam().kind);
    }
}

// A closed connection, a timeout and an HTTP error status count as transport failures. Content
// that cannot be read and a message of another service are reply failures, and a SOAP fault has a
// kind of its own that passes on the server's text.
INSTANTIATE_TEST_SUITE_P(
    Kinds, ExchangeFailures,
    ::testing::Values(
        FailureCase{"Refuse", sefazsim::Failure::Refuse, "fechou a conexão sem responder", ExchangeError::Kind::Transport},
        FailureCase{"Hang", sefazsim::Failure::Hang, "Tempo de espera esgotado", ExchangeError::Kind::Transport},
        FailureCase{"Garbage", sefazsim::Failure::Garbage, "Resposta inválida", ExchangeError::Kind::Reply},
        FailureCase{"Fault", sefazsim::Failure::Fault, "Servidor indisponivel para manutencao", ExchangeError::Kind::Fault},
        FailureCase{"Http500", sefazsim::Failure::Http500, "status HTTP 500", ExchangeError::Kind::Transport},
        FailureCase{"OtherMessage", sefazsim::Failure::Reply, "esperava retConsStatServ", ExchangeError::Kind::Reply}),
    [](const auto& info) { return std::string(info.param.what); });

TEST_F(Exchange, AStoppedServiceIsARefusedConnection)
{
    // Nothing listens any more, so the connection itself is refused. The Refuse row above is a
    // different case, in which the service closes the connection without a reply.
    sim->stop();
    const QString text = failure([&] { nfe.statusDoServico(); });
    EXPECT_TRUE(text.startsWith("Falha na comunicação com o serviço NFeStatusServico4 da SEFAZ: Conexão recusada")) << text.toStdString();
}

TEST_F(Exchange, RejectedMessageIsAnAnswerNotAnError)
{
    sefazsim::ServiceFailure f;
    // A rejection is a readable reply, so nothing is thrown. The caller sees it by the status code
    // and by the lack of a receipt number to go on with.
    f.failure = sefazsim::Failure::Reject;
    f.cStat = "215";
    f.text = "Rejeicao: Falha no schema XML";
    sim->failService("NFeAutorizacao4", f);
    const QString reply = nfe.enviarNF("1", signedSales({4640}));
    EXPECT_EQ(between(reply, "cStat"), "215");
    EXPECT_EQ(between(reply, "nRec"), "<none>");
}

TEST_F(Exchange, ASchemaFaultStopsTheRequestBeforeItLeaves)
{
    if (nfe.schemaFolder().isEmpty())
        GTEST_SKIP() << "no NF-e 4.00 schema folder";
    // The log's size is taken first, so that an unchanged size afterwards proves that no request
    // arrived.
    const size_t before = sim->log().size();
    // The last argument is the justification, and this one is shorter than the schema allows. The
    // call is otherwise the same as in the voiding test, so the length is the only fault.
    const QString text = failure([&] { nfe.inutilizarNF(QString(), "2026", "47318625000160", "55", "1", "4700", "4705", "curta"); });
    EXPECT_TRUE(text.startsWith("Falha no Schema XML: ")) << text.toStdString();
    EXPECT_EQ(sim->log().size(), before);
}

// --- https ------------------------------------------------------------------------------------

class SecureExchange : public edoc_test::SefazSession {
protected:
    void SetUp() override
    {
        SefazSession::SetUp();
        if (IsSkipped())
            return;
        // Without a server certificate there can be no TLS simulator, so the tests of this fixture
        // are skipped and not failed.
        if (server.pem.isEmpty())
            GTEST_SKIP() << "no server certificate: " << server.error.toStdString();
        sefazsim::Tls tls;
        tls.certificatePem = server.pem.toStdString();
        tls.keyPem = server.key.toStdString();
        tls.clientCaPem = cert.pem.toStdString();   // the test certificate is its own authority
        startSimulator(tls);
    }
    // Made from the certificate of the base class, whose members are constructed before this one.
    edoc_test::ServerCertificate server{cert};
};

TEST_F(SecureExchange, PresentsTheCertificateAndTrustsOnlyTheConfiguredAuthority)
{
    // The server's certificate is itself the configured authority, so the connection is accepted.
    // The subject in the log below shows that the component presented its own certificate too.
    nfe.setCaCertificatesFile(server.pem);
    EXPECT_EQ(between(nfe.statusDoServico(), "cStat"), "107");
    const auto log = sim->log();
    ASSERT_FALSE(log.empty());
    EXPECT_NE(log.back().clientSubject.find("EMPRESA TESTE"), std::string::npos) << log.back().clientSubject;

    nfe.setCaCertificatesFile(cert.pem);   // not the server's authority
    QString text = failure([&] { nfe.statusDoServico(); });
    EXPECT_TRUE(text.contains("Falha na conexão segura (TLS)")) << text.toStdString();

    // The right authority is put back first, so the wrong password is the only thing that can fail
    // now.
    nfe.setCaCertificatesFile(server.pem);
    nfe.setCertificatePassword("Senha-errada-5521");
    text = failure([&] { nfe.statusDoServico(); });
    EXPECT_TRUE(text.contains("senha incorreta")) << text.toStdString();
    // The error has to name the cause without repeating the password that was set.
    EXPECT_FALSE(text.contains("Senha-errada-5521"));
}

TEST_F(SecureExchange, AClientWithoutTheCertificateIsTurnedAway)
{
    plat::net::HttpClient http;
    // The client trusts the server, so the missing client certificate is what remains to make the
    // request fail.
    http.setCaCertificates(QSslCertificate::fromPath(server.pem));
    http.setTimeout(3000);
    const QString text = failure([&] { http.get(QString::fromStdString(sim->baseUrl()) + "/_sim/health"); });
    EXPECT_NE(text, "<accepted>");
}

// --- server files and settings -----------------------------------------------------------------

TEST(ServerFiles, AddressByKindAndAuthorizerWithTheKindAlonePerDefault)
{
    QTemporaryDir dir;
    const QString file = dir.filePath("servidores.ini");
    // Covers the forms the file may take: a comment line, section and key names in lower case, and
    // spaces around the equals sign. The MDFe section names no authorizer and so serves any that
    // has no section of its own, as the lookup for PR shows.
    ASSERT_TRUE(edoc_test::writeText(file, "; endereços\n[NFe.SP]\nStatusServico=https://sp.example/ws/status\n"
                                           "[nfe.svcan]\nstatusservico = https://an.example/status\n"
                                           "[MDFe]\nStatusServico=https://rs.example/mdfe\n"));
    EXPECT_EQ(serviceAddress(file, DocumentKind::NFe, "SP", WebService::StatusServico), "https://sp.example/ws/status");
    EXPECT_EQ(serviceAddress(file, DocumentKind::NFe, "SVCAN", WebService::StatusServico), "https://an.example/status");
    EXPECT_EQ(serviceAddress(file, DocumentKind::MDFe, "PR", WebService::StatusServico), "https://rs.example/mdfe");
    // The NF-e has neither a section for PR nor a general one, so the lookup must throw. If it did
    // not, the empty string returned at the end would fail the check of the text.
    const QString missing = [&] {
        try {
            serviceAddress(file, DocumentKind::NFe, "PR", WebService::StatusServico);
        } catch (const ConfigError& e) {
            return QString::fromUtf8(e.what());
        }
        return QString();
    }();
    EXPECT_TRUE(missing.contains("StatusServico de NFe para PR")) << missing.toStdString();

    // Three faults, one in each text: an address that is not a web address, a key before any
    // section and a section name without its closing bracket. Each has to be refused, not skipped.
    for (const QByteArray& bad : {QByteArray("[NFe.SP]\nStatusServico=ftp://x/y\n"), QByteArray("StatusServico=https://x/\n"),
                                  QByteArray("[NFe.SP\nStatusServico=https://x/\n")}) {
        ASSERT_TRUE(edoc_test::writeText(file, bad));
        EXPECT_THROW(serviceAddress(file, DocumentKind::NFe, "SP", WebService::StatusServico), ConfigError) << bad.constData();
    }
    EXPECT_THROW(serviceAddress(dir.filePath("nenhum.ini"), DocumentKind::NFe, "SP", WebService::StatusServico), ConfigError);
}

TEST(ComponentSettings, ModesOfEachKindEnvironmentAndTimeout)
{
    NFeComponent nfe;
    CTeComponent cte;
    MDFeComponent mdfe;
    NFCeComponent nfce;
    EXPECT_NO_THROW(nfe.setModoOperacao(ModoOperacao::EPEC));
    EXPECT_THROW(nfe.setModoOperacao(ModoOperacao::SVCSP), ConfigError);
    EXPECT_NO_THROW(cte.setModoOperacao(ModoOperacao::NFF));
    EXPECT_THROW(cte.setModoOperacao(ModoOperacao::SVCAN), ConfigError);
    EXPECT_NO_THROW(mdfe.setModoOperacao(ModoOperacao::Contingencia));
    EXPECT_THROW(nfce.setModoOperacao(ModoOperacao::SVCRS), ConfigError);
    // The refused SVCSP left the earlier mode in place, so a failed setting does not change the
    // component.
    EXPECT_EQ(nfe.modoOperacao(), ModoOperacao::EPEC);
    nfe.setUf("sp");
    // In EPEC mode the authorizer is still the state, returned as it was typed. The virtual
    // authorizer's mode set next takes its place although the state remains set.
    EXPECT_EQ(nfe.authorizer(), "sp");
    nfe.setModoOperacao(ModoOperacao::SVCRS);
    EXPECT_EQ(nfe.authorizer(), "SVCRS");

    // A new component starts with 1. Setting 0 selects production, and a value such as 2 is
    // refused.
    EXPECT_EQ(nfe.ambiente(), 1);
    nfe.setAmbiente(0);
    EXPECT_EQ(nfe.environment(), Environment::Production);
    EXPECT_THROW(nfe.setAmbiente(2), ConfigError);

    QTemporaryDir dir;
    const QString ini = dir.filePath("nfeConfig.ini");
    ASSERT_TRUE(edoc_test::writeText(ini, "[NFe]\nArquivoCertificadosCA=ca.pem\nTempoEsperaServico=15\n"));
    nfe.loadConfig(ini);
    // The relative file name is resolved against the folder of the settings file and not against
    // the working directory. The timeout is given in seconds and kept in milliseconds, so 15
    // becomes 15000.
    EXPECT_EQ(nfe.caCertificatesFile(), dir.filePath("ca.pem"));
    EXPECT_EQ(nfe.serviceTimeoutMs(), 15000);
    ASSERT_TRUE(edoc_test::writeText(ini, "[NFe]\nTempoEsperaServico=0\n"));
    EXPECT_THROW(nfe.loadConfig(ini), ConfigError);
    // The zero was refused before it was taken over, so the timeout of the earlier load still
    // holds.
    EXPECT_EQ(nfe.serviceTimeoutMs(), 15000);
}

} // namespace
