// The MDF-e component: the builder's TX2 text converted to the published 3.00 XML and signed
// (checked against the published schema, its road modal against the modal's), the synchronous
// reception and the consult at the tax-authority simulator, the recipients' XML file, the
// contingency and the failures.
#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include <libxml/xmlschemas.h>
#include "platform/edoc/Exchange.h"
#include "platform/edoc/SchemaValidation.h"
#include "platform/edoc/XmlConverter.h"
#include "tests/platform_edoc/ExchangeTestSupport.h"

using namespace plat::edoc;

namespace {

// A golden MDF-e text of the component back-end's builder with the session's time zone filled
// in; `semPapel` leaves out the paper documents (infCT, infNF), which 3.00 does not take.
QString textoMDFe(const char* nome, bool semPapel = true)
{
    // An unreadable file gives an empty text without the format line, so a wrong name shows up as
    // a failed conversion in the test that asked for it.
    QFile f(edoc_test::sourceDir() + QStringLiteral("/tests/golden/mdfe_tx2_nativo/") + QLatin1String(nome) + QStringLiteral(".tx2"));
    if (!f.open(QIODevice::ReadOnly)) return {};
    // The carriage returns have to go first, because the patterns below match a bare line feed
    // after each name. The offset put in for `<fuso>` is the one the dhEmi expectation ends with.
    QString t = QString::fromUtf8(f.readAll()).remove(u'\r').replace(QStringLiteral("<fuso>"), QStringLiteral("-04:00"));
    if (semPapel) {
        // The lazy repeat stops at the first salvarinfCT, so two blocks are cut out separately and
        // whatever stands between them stays. The line feed right after the name keeps the infCTe
        // blocks, which 3.00 does take, from matching.
        t.remove(QRegularExpression(QStringLiteral("incluirinfCT\n(?:[^\n]*\n)*?salvarinfCT\n")));
        t.remove(QRegularExpression(QStringLiteral("incluirinfNF\n(?:[^\n]*\n)*?salvarinfNF\n")));
        // The totals of the removed papers go with them: qCT_70, qCT_72, qNF_70 and qNF_72. A
        // field such as qCTe_70 stays, since the pattern wants the underscore right after CT or
        // NF.
        t.remove(QRegularExpression(QStringLiteral("q(CT|NF)_7[02]=[^\n]*\n")));
    }
    return QStringLiteral("Formato=tx2\n") + t;
}

// Evaluates an XPath on a copy of the document whose MDF-e namespace has been swapped for the NF-e
// one, so the paths can use the n: prefix of the shared helper. The document under test is not
// changed.
QString mdfeXpath(const QByteArray& xml, const QString& expr)
{
    return edoc_test::xpath(QString::fromUtf8(xml).replace(QStringLiteral("http://www.portalfiscal.inf.br/mdfe"),
                                                           QStringLiteral("http://www.portalfiscal.inf.br/nfe")).toUtf8(),
                            expr);
}

using edoc_test::entre;

using edoc_test::quantos;

// The road modal of an MDF-e (an open part of the main schema) against its own schema.
QString validarRodo(const QString& xml, const QString& dir)
{
    // The modal spans lines, hence the option that lets the dot match line breaks. The text
    // returned for a missing group is neither of the two verdicts, so a comparison with either one
    // fails.
    const auto m = QRegularExpression(QStringLiteral("<rodo>.*</rodo>"), QRegularExpression::DotMatchesEverythingOption).match(xml);
    if (!m.hasMatch()) return QStringLiteral("<no rodo>");
    // Inside the manifest the group inherits its namespace from an ancestor. Cut out on its own it
    // would have none and the schema would not know the element, so the namespace is declared
    // again on it.
    const QByteArray rodo = m.captured(0).replace(QStringLiteral("<rodo>"), QStringLiteral("<rodo xmlns=\"http://www.portalfiscal.inf.br/mdfe\">")).toUtf8();
    const QByteArray file = (dir + QStringLiteral("/mdfeModalRodoviario_v3.00.xsd")).toUtf8();
    xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(file.constData());
    xmlSchemaPtr schema = xmlSchemaParse(pc);
    // The parsed schema does not depend on its parser context, which can be freed at once, also
    // when the parse gave null.
    xmlSchemaFreeParserCtxt(pc);
    if (!schema) return QStringLiteral("<schema not read>");
    // XML_PARSE_NONET keeps libxml2 from fetching anything over the network while it parses.
    xmlDocPtr doc = xmlReadMemory(rodo.constData(), int(rodo.size()), "rodo.xml", nullptr, XML_PARSE_NONET);
    xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
    xmlSchemaSetValidStructuredErrors(vc, nullptr, nullptr);
    // libxml2 returns 0 for a valid document, a positive code for an invalid one and -1 for an
    // internal error. A fragment that does not parse takes the -1 too, so it counts as refused.
    const int r = doc ? xmlSchemaValidateDoc(vc, doc) : -1;
    // The validation context refers to the schema, so it is freed before it.
    xmlSchemaFreeValidCtxt(vc);
    if (doc) xmlFreeDoc(doc);
    xmlSchemaFree(schema);
    return r == 0 ? QStringLiteral("<accepted>") : QStringLiteral("<refused>");
}

// The manifest 81 of the golden text without optional groups.
const QString kChave81 = QStringLiteral("50261247318625000160580010000000811000006118");

// ---- conversion ----

TEST(MDFeConversion, ManifestBecomesTheLayoutsGroupsInItsOrder)
{
    const QList<ConvertedDocument> docs = convertTx2(DocumentKind::MDFe, textoMDFe("dois_municipios_descarga"));
    ASSERT_EQ(docs.size(), 1);
    const QByteArray& x = docs[0].xml;
    struct Caso {
        const char* caminho;
        const char* valor;
    };
    // One value from each part of the layout, attributes included. This golden text is manifest
    // 82, not the 81 of kChave81.
    for (const Caso& c : {Caso{"/n:MDFe/n:infMDFe/@versao", "3.00"},
                          Caso{"//n:ide/n:nMDF", "82"},
                          Caso{"//n:ide/n:dhEmi", "2026-12-15T08:30:00-04:00"},
                          Caso{"//n:ide/n:infMunCarrega/n:xMunCarrega", "Campo Grande"},
                          Caso{"//n:infModal/@versaoModal", "3.00"},
                          Caso{"//n:infModal/n:rodo/n:veicTracao/n:condutor/n:CPF", "52998224725"},
                          Caso{"//n:tot/n:cUnid", "01"},
                          Caso{"//n:infRespTec/n:xContato", "Suporte Fiscal"}}) {
        SCOPED_TRACE(c.caminho);
        EXPECT_EQ(mdfeXpath(x, QString::fromLatin1(c.caminho)), QString::fromUtf8(c.valor));
    }
    const QString s = QString::fromUtf8(x);
    // The key starts with state 50 and year 26, in line with the emission date checked above.
    EXPECT_EQ(docs[0].key.left(4), QStringLiteral("5026"));
    EXPECT_EQ(quantos(s, QStringLiteral("infMunDescarga")), 2);
    // Each municipality holds its own documents.
    EXPECT_EQ(quantos(s, QStringLiteral("infCTe")), 1);
    EXPECT_EQ(quantos(s, QStringLiteral("infNFe")), 1);
    // Each municipality holds its own document.
    EXPECT_NE(mdfeXpath(x, QStringLiteral("//n:infMunDescarga[n:cMunDescarga='5002704']/n:infCTe/n:chCTe")), QString());
    EXPECT_NE(mdfeXpath(x, QStringLiteral("//n:infMunDescarga[n:cMunDescarga='5107602']/n:infNFe/n:chNFe")), QString());
    // Neighbours are compared in pairs, which proves the whole sequence. `<infModal` is left open
    // because the element carries an attribute.
    const QStringList ordem{"<ide>", "<emit>", "<infModal", "<infDoc>", "<tot>", "<infRespTec>"};
    for (int i = 1; i < ordem.size(); ++i) EXPECT_LT(s.indexOf(ordem[i - 1]), s.indexOf(ordem[i])) << ordem[i].toStdString();
    EXPECT_FALSE(s.contains(QStringLiteral("KALVO 4.2\"")));
}

TEST(MDFeConversion, FaultsNameTheirLine)
{
    // Each altered text differs from a good one in a single field, so the expected message can
    // only come from that change.
    QString versao = textoMDFe("sem_opcionais_peso_zero");
    versao.replace(QStringLiteral("versao_2=3.00"), QStringLiteral("versao_2=1.00"));
    QString chave = textoMDFe("sem_opcionais_peso_zero");
    // The key in the text still holds code 00000611, so a cMDF of 00000001 contradicts it.
    chave.replace(QRegularExpression(QStringLiteral("cMDF_11=\\d+")), QStringLiteral("cMDF_11=00000001"));
    struct Caso {
        const char* nome;
        QString texto;
        const char* erro;
    };
    // The first case passes false to keep the infCT blocks that the other texts have removed. The
    // messages are fragments and are searched for, not compared whole.
    const Caso casos[] = {
        {"paper documents of the old layout", textoMDFe("dois_municipios_descarga", false), "bloco INFCT desconhecido no leiaute MDFe 3.00"},
        {"another layout", versao, "versão de leiaute 1.00 não suportada"},
        {"a key that is not the document's", chave, "não confere com o campo cMDF"},
        {"a group before any MDF-e", QStringLiteral("incluirinfNFe\nchNFe_58=1\nsalvarinfNFe\n"), "antes de qualquer MDF-e"},
        {"no MDF-e", QStringLiteral("Formato=tx2\n"), "Texto TX2 sem MDF-e"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // When nothing is thrown the helper returns `<accepted>`, which holds none of the expected
        // fragments, so a missing error fails here as well.
        const QString erro = edoc_test::failureText([&] { convertTx2(DocumentKind::MDFe, c.texto); });
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.erro))) << erro.toStdString();
    }
}

// ---- the component at the simulator ----

class MDFeExchange : public edoc_test::SefazSession {
protected:
    // A skip in the base SetUp only returns from that function. Without the IsSkipped check this
    // one would go on and start a simulator for a test that will not run.
    void SetUp() override
    {
        SefazSession::SetUp();
        if (IsSkipped()) return;
        startSimulator();
    }
    // Takes a golden text through the component's own conversion and signature. The default text
    // is the manifest whose key is kChave81, which the tests below rely on when they look it up.
    QString assinado(const char* nome = "sem_opcionais_peso_zero")
    {
        return mdfe.assinarMDFe(mdfe.converterTx2ParaXml(textoMDFe(nome)));
    }
    // Gives an empty string when the file does not exist, so the tests use isEmpty to prove that
    // nothing was stored.
    QString arquivo(const QString& chave) const
    {
        QFile f(recipientFile(chave, QStringLiteral("-mdfe.xml")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(MDFeExchange, SignedManifestsMeetThePublishedSchemas)
{
    const QString dir = edoc_test::schemaDir(QStringLiteral("mdfe-3.00"));
    if (dir.isEmpty()) GTEST_SKIP() << "no MDF-e schemas";
    // The road modal of a manifest without a driver, or whose freight payment has no component,
    // is refused by its schema as the tax authority would refuse it: the demo data leave them out.
    struct Caso {
        const char* nome;
        bool rodoValido;
    };
    // Both checks are needed: the main schema accepts all five manifests, while the modal's own
    // schema refuses three of them.
    for (const Caso& c : {Caso{"ciot_sem_cnpj_sem_contratante", true}, Caso{"dois_municipios_descarga", true},
                          Caso{"sem_opcionais_peso_zero", false}, Caso{"vale_pedagio_antes_das_notas", false},
                          Caso{"vale_pedagio_depois_das_notas", false}}) {
        SCOPED_TRACE(c.nome);
        const QString xml = assinado(c.nome);
        EXPECT_EQ(edoc_test::failureText([&] { validateAgainstSchema(xml.toUtf8(), dir); }), QStringLiteral("<accepted>"));
        EXPECT_EQ(validarRodo(xml, dir), c.rodoValido ? QStringLiteral("<accepted>") : QStringLiteral("<refused>"));
    }
}

TEST_F(MDFeExchange, AuthorizedManifestComesWithItsProtocolAndItsFile)
{
    const QString reply = mdfe.enviarMDFeSincrono(assinado());
    EXPECT_TRUE(reply.startsWith(QStringLiteral("<retMDFe"))) << reply.toStdString();
    EXPECT_EQ(entre(reply, QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_EQ(entre(reply, QStringLiteral("chMDFe")), kChave81);
    // The log must be known to hold a request before back() is called on it.
    const auto log = sim->log();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().path, "/ws/MDFe/MS/Autorizacao");
    EXPECT_EQ(log.back().action, "http://www.portalfiscal.inf.br/mdfe/wsdl/MDFeRecepcaoSinc/mdfeRecepcao");
    // With position 0, rfind is a prefix test: the logged message has to begin with the element
    // itself.
    EXPECT_EQ(log.back().message.rfind("<MDFe", 0), 0u) << "the reception read the compressed MDF-e";
    EXPECT_EQ(mdfe.diretorioXmlDestinatario(), cert.dir.filePath(QStringLiteral("xml")));
    const QString file = arquivo(kChave81);
    EXPECT_TRUE(file.contains(QStringLiteral("<mdfeProc"))) << file.toStdString();
    EXPECT_TRUE(file.contains(QStringLiteral("<protMDFe")));
    // The same golden text gives the same key, and the simulator has not been reset, so it still
    // knows the first sending and answers 204 for a duplicate.
    EXPECT_EQ(entre(mdfe.enviarMDFeSincrono(assinado()), QStringLiteral("cStat")), QStringLiteral("204")) << "sent twice";
}

TEST_F(MDFeExchange, ResultsOfTheReceptionAndTheFileOnlyForAnAuthorization)
{
    struct Caso {
        const char* cStat;
        bool protocolo;
    };
    // 110 is the telling case: it comes with a protocol and still leaves no file, so the file
    // depends on the authorization and not on a protocol being there.
    for (const Caso& c : {Caso{"110", true}, Caso{"103", false}, Caso{"204", false}, Caso{"539", false}}) {
        SCOPED_TRACE(c.cStat);
        // The reset comes before the forced result, so each case starts from a simulator that
        // knows nothing of the previous one.
        sim->reset();
        sim->setDocumentResult(kChave81.toStdString(), c.cStat);
        const QString reply = mdfe.enviarMDFeSincrono(assinado());
        EXPECT_EQ(entre(reply, QStringLiteral("cStat")), QString::fromLatin1(c.cStat));
        EXPECT_EQ(entre(reply, QStringLiteral("nProt")) != QStringLiteral("<none>"), c.protocolo);
        EXPECT_TRUE(arquivo(kChave81).isEmpty());
    }
}

TEST_F(MDFeExchange, ContingencyRegistersWithoutSending)
{
    // The 999 is made by the component itself: the empty request log at the end proves that no
    // call reached the simulator.
    mdfe.setModoOperacao(ModoOperacao::Contingencia);
    const QString reply = mdfe.enviarMDFeSincrono(assinado());
    EXPECT_EQ(entre(reply, QStringLiteral("cStat")), QStringLiteral("999"));
    EXPECT_TRUE(entre(reply, QStringLiteral("xMotivo")).contains(QStringLiteral("REGISTRADA")));
    EXPECT_TRUE(sim->log().empty());
}

TEST_F(MDFeExchange, ConsultAnswersTheSituationWithItsEvents)
{
    // This has to run before the sending, while the simulator does not know the key yet and
    // answers 217.
    EXPECT_EQ(entre(mdfe.consultarMDFe(kChave81), QStringLiteral("cStat")), QStringLiteral("217"));
    const QString envio = mdfe.enviarMDFeSincrono(assinado());
    const QString consulta = mdfe.consultarMDFe(kChave81);
    EXPECT_EQ(entre(consulta, QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_EQ(entre(consulta, QStringLiteral("nProt")), entre(envio, QStringLiteral("nProt")));
    EXPECT_EQ(sim->log().back().service, "MDFeConsulta");
    struct Caso {
        const char* nome;
        const char* cancelamento;
        const char* encerramento;
        const char* cStat;
        int eventos;
    };
    // Each case stores a record under the key already authorized above, and the status follows
    // from the protocol it carries: 101 for the cancellation, 132 for the closing.
    for (const Caso& c : {Caso{"cancelled", "943000000000123", "", "101", 1}, Caso{"closed", "", "943000000000456", "132", 1}}) {
        SCOPED_TRACE(c.nome);
        // Built anew in each round, so the cancellation protocol of the first case cannot reach
        // the second.
        sefazsim::Document d;
        d.kind = "MDFe";
        d.key = kChave81.toStdString();
        d.protocol = "943000000000001";
        d.authorizedAt = "2026-12-15T08:31:00-04:00";
        d.cancelProtocol = c.cancelamento;
        d.closeProtocol = c.encerramento;
        sim->putDocument(d);
        const QString r = mdfe.consultarMDFe(kChave81);
        EXPECT_EQ(entre(r, QStringLiteral("cStat")), QString::fromLatin1(c.cStat));
        EXPECT_EQ(quantos(r, QStringLiteral("procEventoMDFe")), c.eventos);
        // The event's own protocol must come back in the answer: 943000000000123 for the cancelled
        // manifest, 943000000000456 for the closed one.
        EXPECT_TRUE(r.contains(QString::fromLatin1(*c.cancelamento ? c.cancelamento : c.encerramento)));
    }
}

TEST_F(MDFeExchange, FailuresOfTheReceptionRaise)
{
    struct Caso {
        const char* nome;
        sefazsim::Failure falha;
        const char* texto;
    };
    // A refused connection and a time-out share one message; an unreadable answer and a SOAP fault
    // each have their own.
    for (const Caso& c : {Caso{"refused", sefazsim::Failure::Refuse, "Falha na comunicação"},
                          Caso{"garbage", sefazsim::Failure::Garbage, "Resposta inválida"},
                          Caso{"time-out", sefazsim::Failure::Hang, "Falha na comunicação"},
                          Caso{"fault", sefazsim::Failure::Fault, "Erro SOAP"}}) {
        SCOPED_TRACE(c.nome);
        sim->reset();
        sefazsim::ServiceFailure f;
        f.failure = c.falha;
        // The hang of 3000 ms is well over the 500 ms the component is given below, so the client
        // gives up first and the test stays quick.
        f.ms = 3000;
        sim->failService("MDFeRecepcaoSinc", f);
        mdfe.setServiceTimeoutMs(500);
        const QString erro = failure([&] { mdfe.enviarMDFeSincrono(assinado()); });
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.texto))) << erro.toStdString();
        EXPECT_TRUE(arquivo(kChave81).isEmpty());
    }
    // An answer that holds "EXCEPTION" comes back as it is, for the screen to stop on.
    sim->reset();
    // Unlike the garbage case this answer is well formed, so the component has to return it and
    // not throw, although its status is 999.
    sefazsim::ServiceFailure f;
    f.failure = sefazsim::Failure::Reply;
    f.text = "<retMDFe xmlns=\"http://www.portalfiscal.inf.br/mdfe\" versao=\"3.00\"><cStat>999</cStat><xMotivo>EXCEPTION: falha interna</xMotivo></retMDFe>";
    sim->failService("MDFeRecepcaoSinc", f);
    EXPECT_TRUE(mdfe.enviarMDFeSincrono(assinado()).contains(QStringLiteral("EXCEPTION")));
}

} // namespace
