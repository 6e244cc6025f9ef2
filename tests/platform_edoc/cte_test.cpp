// The CT-e component: the TX2 text of the CT-e layout converted to the published 4.00 XML and
// signed (checked against the published schema), the synchronous reception and the consult at
// the tax-authority simulator, the taker's XML file, the six modes and the failures.
#include <gtest/gtest.h>
#include <QFile>
#include <QRegularExpression>
#include "platform/edoc/Exchange.h"
#include "platform/edoc/SchemaValidation.h"
#include "platform/edoc/Tx2.h"
#include "platform/edoc/XmlConverter.h"
#include "tests/platform_edoc/ExchangeTestSupport.h"

using namespace plat::edoc;

namespace {

// The CT-e's TX2 text of the manager's golden files (the company's 4.00 road CT-e 812 and its
// complement 813); `semOutros` leaves out the other-document block, which 4.00 does not take
// beside an NF-e.
QString textoCTe(const char* nome, bool semOutros = true)
{
    QFile f(edoc_test::sourceDir() + QStringLiteral("/tests/golden/cte_tx2/") + QLatin1String(nome) + QStringLiteral(".tx2"));
    // A file that cannot be opened gives an empty string without even the Formato line, so a
    // caller can tell it from a text by isEmpty.
    if (!f.open(QIODevice::ReadOnly)) return {};
    // The pattern below and the literal replacements in the tests expect bare line feeds, so the
    // carriage returns have to go first.
    QString t = QString::fromUtf8(f.readAll()).remove(u'\r');
    // The pattern moves over whole lines and stops at the nearest closing marker, so with several
    // such blocks each is cut out by itself and the lines between them stay.
    if (semOutros) t.remove(QRegularExpression(QStringLiteral("incluirInfOutros\n(?:[^\n]*\n)*?salvarInfOutros\n")));
    return QStringLiteral("Formato=tx2\n") + t;
}

// The shared xpath helper is used here with its n prefix standing for the NF-e namespace. Swapping
// the CT-e namespace for that one in a copy of the XML lets the same helper and prefix serve both
// layouts; the caller's bytes are not changed.
QString cteXpath(const QByteArray& xml, const QString& expr)
{
    QString e = expr;
    return edoc_test::xpath(QString::fromUtf8(xml).replace(QStringLiteral("http://www.portalfiscal.inf.br/cte"),
                                                           QStringLiteral("http://www.portalfiscal.inf.br/nfe")).toUtf8(),
                            e);
}

using edoc_test::quantos;

using edoc_test::entre;

// Reads as state 50, 2611 for year and month, the CNPJ, model 57, series 001, number 000000812,
// emission type 1, code 10000812 and check digit 0. The code is the one in the cCT_6 line that a
// test below alters.
const QString kChave812 = QStringLiteral("50261147318625000160570010000008121100008120");

// ---- conversion ----

TEST(CTeConversion, RoadCTeBecomesTheLayoutsGroupsInItsOrder)
{
    const QString tx2 = textoCTe("rodoviario_400_obscont");
    ASSERT_FALSE(tx2.isEmpty());
    const QList<ConvertedDocument> docs = convertTx2(DocumentKind::CTe, tx2);
    // Must be an ASSERT, because docs[0] is read right after it and is undefined on an empty list.
    ASSERT_EQ(docs.size(), 1);
    const QByteArray& x = docs[0].xml;
    EXPECT_EQ(docs[0].key, kChave812);
    struct Caso {
        const char* caminho;
        const char* valor;
    };
    // Positions in XPath count from 1, so ObsCont[4] is the fourth remark. Amounts are compared as
    // text and keep the layout's decimals, such as 18450.5000 for the cargo quantity.
    for (const Caso& c : {Caso{"/n:CTe/n:infCte/@Id", "CTe50261147318625000160570010000008121100008120"},
                          Caso{"/n:CTe/n:infCte/@versao", "4.00"},
                          Caso{"//n:ide/n:tpCTe", "0"},
                          Caso{"//n:ide/n:UFIni", "MS"},
                          Caso{"//n:ide/n:toma4/n:toma", "4"},
                          Caso{"//n:ide/n:toma4/n:enderToma/n:CEP", "79100400"},
                          Caso{"//n:ide/n:toma4/n:email", "cte@coopvaletaquari.com.br"},
                          Caso{"//n:compl/n:ObsCont[1]/@xCampo", "PLACA"},
                          Caso{"//n:compl/n:ObsCont[4]/n:xTexto", "Carlos Eduardo Souza"},
                          Caso{"//n:emit/n:enderEmit/n:UF", "MS"},
                          Caso{"//n:emit/n:CRT", "3"},
                          Caso{"//n:vPrest/n:Comp[2]/n:xNome", "PEDAGIO"},
                          Caso{"//n:imp/n:ICMS/n:ICMS00/n:vICMS", "222.00"},
                          Caso{"//n:infCTeNorm/n:infCarga/n:infQ[1]/n:qCarga", "18450.5000"},
                          Caso{"//n:infCTeNorm/n:infDoc/n:infNFe/n:chave", "50261147318625000160550010000061011061010010"},
                          Caso{"//n:infCTeNorm/n:infModal/@versaoModal", "4.00"},
                          Caso{"//n:infCTeNorm/n:infModal/n:rodo/n:RNTRC", "00481522"},
                          Caso{"//n:infCTeNorm/n:cobr/n:fat/n:nFat", "812"},
                          Caso{"//n:infRespTec/n:xContato", "Suporte Fiscal"}}) {
        SCOPED_TRACE(c.caminho);
        EXPECT_EQ(cteXpath(x, QString::fromLatin1(c.caminho)), QString::fromUtf8(c.valor));
    }
    // The infCte's children in the layout's order; the manager's e-mail line is no part of it.
    const QString s = QString::fromUtf8(x);
    const QStringList ordem{"<ide>", "<compl>", "<emit>", "<rem>", "<dest>", "<vPrest>", "<imp>", "<infCTeNorm>", "<infRespTec>"};
    // Each opening tag must stand before the next one in the list. A tag missing after the first
    // gives -1, and since no position is lower than that the comparison fails, so this loop also
    // proves that the later groups are there.
    for (int i = 1; i < ordem.size(); ++i) EXPECT_LT(s.indexOf(ordem[i - 1]), s.indexOf(ordem[i])) << ordem[i].toStdString();
    // The search text spans the comma between the two addresses. The first address alone also
    // appears as the taker's e-mail inside toma4, so looking for it would fail on a correct
    // document.
    EXPECT_FALSE(s.contains(QStringLiteral("coopvaletaquari.com.br,financeiro")));
    EXPECT_EQ(docs[0].outside.value(QStringLiteral("emaildestinatario")),
              QStringLiteral("cte@coopvaletaquari.com.br,financeiro@coopvaletaquari.com.br"));
}

TEST(CTeConversion, ComplementHasItsComplementedKeysAndComponents)
{
    const QList<ConvertedDocument> docs = convertTx2(DocumentKind::CTe, textoCTe("complemento_400"));
    ASSERT_EQ(docs.size(), 1);
    const QString s = QString::fromUtf8(docs[0].xml);
    EXPECT_EQ(quantos(s, QStringLiteral("infCteComp")), 2) << "the complemented CT-e and the CT-e's own complement key";
    // The layout takes either the normal group or the complement group in a CT-e, so a complement
    // must not carry infCTeNorm as well.
    EXPECT_EQ(quantos(s, QStringLiteral("infCTeNorm")), 0);
    EXPECT_EQ(cteXpath(docs[0].xml, QStringLiteral("//n:infCteComp[1]/n:chCTe")), kChave812);
    EXPECT_EQ(cteXpath(docs[0].xml, QStringLiteral("//n:vPrest/n:Comp[last()]/n:vComp")), QStringLiteral("150.00"));
}

TEST(CTeConversion, SimplesNacionalTakesItsFixedSituation)
{
    QString tx2 = textoCTe("rodoviario_400_obscont");
    // The four lines of the ICMS00 group give way to the single indSN line. The text then holds no
    // situation code for this tax, so the 90 checked below has to be supplied by the conversion.
    tx2.replace(QRegularExpression(QStringLiteral("cst_609=00\nvBC_610=[^\n]*\npICMS_611=[^\n]*\nvICMS_612=[^\n]*\n")),
                QStringLiteral("indSN_635=1\n"));
    const QByteArray x = convertTx2(DocumentKind::CTe, tx2).value(0).xml;
    EXPECT_EQ(cteXpath(x, QStringLiteral("//n:ICMSSN/n:CST")), QStringLiteral("90"));
    EXPECT_EQ(cteXpath(x, QStringLiteral("//n:ICMSSN/n:indSN")), QStringLiteral("1"));
    // The schema fixes the order inside ICMSSN, so CST has to be written before indSN although
    // only the latter came from the text.
    EXPECT_LT(x.indexOf("<CST>90"), x.indexOf("<indSN>"));
}

TEST(CTeConversion, FaultsNameTheirLine)
{
    const QString bom = textoCTe("rodoviario_400_obscont");
    struct Caso {
        const char* nome;
        QString texto;
        const char* erro;
    };
    QString veiculo = bom;
    // The new block takes the place of a remark block inside the document, so it is opened and
    // closed properly and the unknown name is its only fault.
    veiculo.replace(QStringLiteral("incluirObsCont\nxCampo_89=PLACA\nxTexto_90=QAA1B23\nsalvarObsCont\n"),
                    QStringLiteral("incluirveic\nplaca_334=QAA1B23\nsalvarveic\n"));
    QString versao = bom;
    versao.replace(QStringLiteral("versao_2=4.00"), QStringLiteral("versao_2=3.00"));
    QString chave = bom;
    // The Id keeps its key, which has 10000812 in the place of the code. With 10000813 in the
    // field the two disagree in one digit.
    chave.replace(QStringLiteral("cCT_6=10000812"), QStringLiteral("cCT_6=10000813"));
    // The unclosed group is added after the complete text, so nothing follows that could close it.
    // The last case is the bare format line that textoCTe puts in front of every text, with no
    // document behind it.
    const Caso casos[] = {
        {"a block of the first layout", veiculo, "bloco VEIC desconhecido no leiaute CTe 4.00"},
        {"a group before any CT-e", QStringLiteral("incluirInfNFe\nchave_156=1\nsalvarInfNFe\n"), "antes de qualquer CT-e"},
        {"an unclosed group", bom + QStringLiteral("incluirInfQ\ncUnid_274=01\n"), "não foi fechado"},
        {"another layout", versao, "versão de leiaute 3.00 não suportada"},
        {"a key that is not the document's", chave, "não confere com o campo cCT"},
        {"no CT-e", QStringLiteral("Formato=tx2\n"), "Texto TX2 sem CT-e"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // When nothing is thrown failureText answers with the accepted marker, which contains none
        // of the expected texts, so a conversion that wrongly succeeds fails here.
        const QString erro = edoc_test::failureText([&] { convertTx2(DocumentKind::CTe, c.texto); });
        EXPECT_TRUE(erro.contains(QString::fromUtf8(c.erro))) << erro.toStdString();
    }
}

// ---- the component at the simulator ----

class CTeExchange : public edoc_test::SefazSession {
protected:
    void SetUp() override
    {
        SefazSession::SetUp();
        // A skip raised in the base SetUp only leaves that function, so it has to be asked for
        // again before the simulator is started.
        if (IsSkipped()) return;
        startSimulator();
        // The folder lies in the temporary directory that also holds the certificate, and
        // arquivoTomador reads from the same place.
        cte.setTakerXmlFolder(cert.dir.filePath(QStringLiteral("tomador")));
    }
    // Converts and signs anew at each call. The key comes from the text and stays the same, so two
    // calls give the same document to the simulator, which the duplicate checks rely on.
    QString assinado(const char* nome = "rodoviario_400_obscont")
    {
        return cte.assinarCT(cte.gerarXMLporTX2(textoCTe(nome)));
    }
    int pedidos(const std::string& servico) const
    {
        int n = 0;
        for (const auto& r : sim->log()) n += r.service == servico;
        return n;
    }
    // Gives an empty string when the file is missing, which is how the tests recognise that none
    // was written.
    QString arquivoTomador(const QString& chave) const
    {
        QFile f(cert.dir.filePath(QStringLiteral("tomador/") + chave + QStringLiteral("-cte.xml")));
        return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
    }
};

TEST_F(CTeExchange, SignedCTeMeetsThePublishedSchema)
{
    const QString dir = edoc_test::schemaDir(QStringLiteral("cte-4.00"));
    if (dir.isEmpty()) GTEST_SKIP() << "no CT-e schemas";
    for (const char* nome : {"rodoviario_400_obscont", "complemento_400"}) {
        SCOPED_TRACE(nome);
        // Conversion and signing run inside the lambda as well, so a failure in them is reported
        // as text with the name of the golden file.
        EXPECT_EQ(edoc_test::failureText([&] { validateAgainstSchema(assinado(nome).toUtf8(), dir); }), QStringLiteral("<accepted>"));
    }
}

TEST_F(CTeExchange, AuthorizedCTeComesWithItsProtocolAndItsFile)
{
    const QString reply = cte.enviarCTSincrono(assinado());
    EXPECT_TRUE(reply.startsWith(QStringLiteral("<retCTe"))) << reply.toStdString();
    EXPECT_EQ(entre(reply, QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_EQ(entre(reply, QStringLiteral("chCTe")), kChave812);
    const auto log = sim->log();
    // back() on an empty log is undefined, so the test has to end here when no request arrived.
    ASSERT_FALSE(log.empty());
    EXPECT_EQ(log.back().path, "/ws/CTe/MS/Autorizacao");
    EXPECT_EQ(log.back().action, "http://www.portalfiscal.inf.br/cte/wsdl/CTeRecepcaoSincV4/cteRecepcao");
    // rfind with position 0 can only match at the start, so it works as a starts-with test.
    EXPECT_EQ(log.back().message.rfind("<CTe", 0), 0u) << "the reception read the compressed CT-e";
    const QString arquivo = arquivoTomador(kChave812);
    EXPECT_TRUE(arquivo.contains(QStringLiteral("<cteProc"))) << arquivo.toStdString();
    EXPECT_TRUE(arquivo.contains(QStringLiteral("<protCTe")));
    EXPECT_EQ(entre(cte.enviarCTSincrono(assinado()), QStringLiteral("cStat")), QStringLiteral("204")) << "sent twice";
}

TEST_F(CTeExchange, ResultsOfTheReceptionAndTheFileOnlyForAnAuthorization)
{
    struct Caso {
        const char* cStat;
        bool protocolo;
    };
    // Result 110 comes with a protocol and still must leave no file, so the presence of nProt
    // alone cannot be what decides on writing it.
    for (const Caso& c : {Caso{"110", true}, Caso{"204", false}, Caso{"105", false}, Caso{"656", false}}) {
        SCOPED_TRACE(c.cStat);
        // The same key is sent in every round, so what the simulator holds from the round before
        // must be dropped. The result is scripted after the reset, which would otherwise undo it.
        sim->reset();
        sim->setDocumentResult(kChave812.toStdString(), c.cStat);
        const QString reply = cte.enviarCTSincrono(assinado());
        EXPECT_EQ(entre(reply, QStringLiteral("cStat")), QString::fromLatin1(c.cStat));
        EXPECT_EQ(entre(reply, QStringLiteral("nProt")) != QStringLiteral("<none>"), c.protocolo);
        EXPECT_TRUE(arquivoTomador(kChave812).isEmpty());
    }
}

TEST_F(CTeExchange, ConsultAnswersTheSituationWithTheCancellation)
{
    // The key is asked for before anything was sent, so the simulator does not know it yet. The
    // same call gives 100 after the sending and 101 after the cancellation.
    EXPECT_EQ(entre(cte.consultarCT(kChave812), QStringLiteral("cStat")), QStringLiteral("217"));
    const QString envio = cte.enviarCTSincrono(assinado());
    const QString consulta = cte.consultarCT(kChave812);
    EXPECT_EQ(entre(consulta, QStringLiteral("cStat")), QStringLiteral("100"));
    EXPECT_EQ(entre(consulta, QStringLiteral("nProt")), entre(envio, QStringLiteral("nProt")));
    // The cancellation needs the protocol of the authorization, which is taken from the reply to
    // the sending.
    cte.cancelarCTEvento(kChave812, entre(envio, QStringLiteral("nProt")), QStringLiteral("1"),
                         QStringLiteral("2026-11-10T10:00:00-04:00"), QStringLiteral("Cancelamento por erro no valor do frete"));
    const QString cancelada = cte.consultarCT(kChave812);
    EXPECT_EQ(entre(cancelada, QStringLiteral("cStat")), QStringLiteral("101"));
    EXPECT_EQ(quantos(cancelada, QStringLiteral("procEventoCTe")), 1);
    EXPECT_EQ(quantos(cancelada, QStringLiteral("retEventoCTe")), 1);
    EXPECT_EQ(sim->log().back().service, "CTeConsultaV4");
}

TEST_F(CTeExchange, EachModeGoesWhereItSends)
{
    struct Caso {
        const char* nome;
        ModoOperacao modo;
        const char* caminho;   // "" when nothing is sent
        const char* cStat;
    };
    // NFF shares the state's address with the normal mode, while the two SVC modes go to their
    // own. FS-DA sends nothing, and its 999 is an answer made without the simulator. EPEC sends an
    // event, so it goes to the event service and not to the reception. EPEC has to stay last: the
    // check after the loop needs its registration, and a further round would reset it.
    const Caso casos[] = {
        {"Normal", ModoOperacao::Normal, "/ws/CTe/MS/Autorizacao", "100"},
        {"NFF", ModoOperacao::NFF, "/ws/CTe/MS/Autorizacao", "100"},
        {"SVC-RS", ModoOperacao::SVCRS, "/ws/CTe/SVCRS/Autorizacao", "100"},
        {"SVC-SP", ModoOperacao::SVCSP, "/ws/CTe/SVCSP/Autorizacao", "100"},
        {"FS-DA", ModoOperacao::FSDA, "", "999"},
        {"EPEC", ModoOperacao::EPEC, "/ws/CTe/SVCRS/RecepcaoEvento", "124"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        sim->reset();
        cte.setModoOperacao(c.modo);
        const QString reply = cte.enviarCTSincrono(assinado());
        EXPECT_EQ(entre(reply, QStringLiteral("cStat")), QString::fromLatin1(c.cStat)) << reply.toStdString();
        const auto log = sim->log();
        // An empty log is turned into an empty string, which matches the empty path of the mode
        // that sends nothing.
        EXPECT_EQ(log.empty() ? std::string() : log.back().path, std::string(c.caminho));
        EXPECT_EQ(cte.modoOperacao(), c.modo) << "the mode stays";
    }
    cte.setModoOperacao(ModoOperacao::FSDA);
    EXPECT_TRUE(entre(cte.enviarCTSincrono(assinado()), QStringLiteral("xMotivo")).contains(QStringLiteral("REGISTRADA")));
    // No reset has happened since the last round of the loop, and FS-DA sent nothing in between.
    // The simulator still holds that round's EPEC for this key and refuses a second one.
    cte.setModoOperacao(ModoOperacao::EPEC);
    EXPECT_EQ(entre(cte.enviarCTSincrono(assinado()), QStringLiteral("cStat")), QStringLiteral("573")) << "one EPEC per key";
}

TEST_F(CTeExchange, FailuresOfTheReceptionAreErrorsOrTheReplyItself)
{
    struct Caso {
        const char* nome;
        sefazsim::Failure falha;
        const char* texto;
    };
    for (const Caso& c : {Caso{"refuse", sefazsim::Failure::Refuse, "fechou a conexão sem responder"},
                          Caso{"hang", sefazsim::Failure::Hang, "Tempo de espera esgotado"},
                          Caso{"garbage", sefazsim::Failure::Garbage, "Resposta inválida"}}) {
        SCOPED_TRACE(c.nome);
        sim->clearFailures();
        sefazsim::ServiceFailure f;
        f.failure = c.falha;
        // The simulator holds the answer for 3000 ms while the component waits 800, so the hang
        // ends in the component's own timeout and keeps the test short.
        f.ms = 3000;
        sim->failService("CTeRecepcaoSincV4", f);
        cte.setServiceTimeoutMs(800);
        const QString erro = edoc_test::failureText([&] { cte.enviarCTSincrono(assinado()); });
        EXPECT_TRUE(erro.contains(QStringLiteral("CTeRecepcaoSincV4")) && erro.contains(QString::fromUtf8(c.texto)))
            << erro.toStdString();
    }
    sim->clearFailures();
    sefazsim::ServiceFailure f;
    // A rejection arrives as a proper reply, so the component hands it back instead of throwing.
    // The caller has to look into the text to find it.
    f.failure = sefazsim::Failure::Reject;
    f.cStat = "999";
    f.text = "EXCEPTION|Erro interno do autorizador|tente mais tarde";
    sim->failService("CTeRecepcaoSincV4", f);
    EXPECT_TRUE(cte.enviarCTSincrono(assinado()).contains(QStringLiteral("EXCEPTION")));
}

} // namespace
