// The e-document manager simulator as the library's HTTP client sees it.
#include <fstream>
#include <optional>
#include <regex>
#include <sstream>
#include <gtest/gtest.h>
#include <QUrl>
#include "tests/support/Environment.h"
#include "tests/support/Printers.h"
#include "tests/tools/SimulatorSession.h"

using plat::net::HttpError;
using Kind = plat::net::HttpError::Kind;

namespace {

// An access key of the test company (model 55, series 1) for the number and emission form.
std::string key(int numero, char tpEmis = '1')
{
    // Nine padded digits and the terminator take 10 of the 16 bytes, so 1001 becomes "000001001".
    // The parts add up to 20 + 2 + 3 + 9 + 1 + 8 + 1 = 44 characters. The tail is constant, so two
    // keys differ only by number or emission form.
    char n[16];
    std::snprintf(n, sizeof n, "%09d", numero);
    return std::string("35260912345678000195") + "55" + "001" + n + tpEmis + "00001234" + "5";
}

// The scripted outcome of the next send of a document, by key or by number.
edocsim::Outcome outcome(const std::string& key, const std::string& number, const char* situacao, const char* cstat,
                         const char* motivo)
{
    // The tests fill either the key or the number and pass an empty text for the other.
    edocsim::Outcome o;
    o.key = key;
    o.number = number;
    o.situacao = situacao;
    o.cstat = cstat;
    o.motivo = motivo;
    return o;
}

// A document the server holds authorized.
edocsim::Document authorized(int numero)
{
    // The protocol is left unset; a test that compares it sets its own before handing the document
    // over.
    edocsim::Document d;
    d.key = key(numero);
    d.numero = std::to_string(numero);
    d.serie = "1";
    d.situacao = "AUTORIZADA";
    d.cstat = "100";
    return d;
}

// The number and the emission form each appear twice, inside the key and as fields of their own,
// and have to agree. For 1001 the key holds 000001001 while nNF_B08 holds 1001. There is no line
// break after SALVAR because send() puts one in front of each document.
std::string document(int numero, char tpEmis = '1')
{
    return "INCLUIR\r\nID_A03=NFe" + key(numero, tpEmis) + "\r\nnatOp_B04=Venda de mercadoria\r\nserie_B07=1\r\nnNF_B08="
         + std::to_string(numero) + "\r\ntpEmis_B22=" + tpEmis + "\r\nSALVAR";
}

// Empty parts are kept, so a column keeps its index even when the ones before it are empty. An
// empty reply splits into one empty part, not into none.
QStringList split(const QString& text, const QString& by) { return text.split(by); }

// The order fixes the indices the batch test reads: nprotenvio is 0, cstat 2, situacao 4, nnf 9
// and xmldestinatario 12, thirteen in all. A name added in the middle shifts the ones after it.
const QString kBatchFields = "nprotenvio,chave,cstat,xmotivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,"
                             "nnf,serie,nprotcanc,xmldestinatario";
// Twelve columns in the same positions as the batch list, but with motivo and numero in place of
// xmotivo and nnf, and without the XML at the end.
const QString kKeyFields = "nprotenvio,chave,cstat,motivo,situacao,envemail,email,dtCancelamento,dtAutorizacao,"
                           "numero,serie,nprotcanc";

// Adds the two requests that most tests share, sending a batch and consulting by key. The
// delimiter is handed to the session at construction, so a test that needs another one derives a
// fixture instead of changing it midway.
class ManagerSimulator : public kalvotest::SimulatorSession {
protected:
    explicit ManagerSimulator(const std::string& delimiter = "|") : SimulatorSession(delimiter) {}

    QString send(long lote, const std::vector<std::string>& docs, bool ignoreMode = false)
    {
        // The batch header comes first, then the documents in the order given, which is the order
        // the batch test expects them back in.
        std::string text = "NumLote=" + std::to_string(lote) + "\r\nFormato=tx2";
        for (const std::string& d : docs) text += "\r\n" + d;
        if (ignoreMode) text += "\r\nignorarmodo=true";
        // The text holds line breaks, equals signs and spaces of its own, so it is percent-encoded
        // whole to travel as the single form value "arquivo". The encoded bytes are plain ASCII,
        // which makes the Latin-1 conversion lossless.
        return http.postForm(manager("nfe/envia"),
                             {"arquivo=" + QString::fromLatin1(QUrl::toPercentEncoding(QString::fromStdString(text)))});
    }
    QString consultByKey(const std::string& k)
    {
        // The filter is itself a name=value pair inside the Filtro parameter, hence the second
        // equals sign.
        return http.get(manager("nfe/consulta?limite=1&Campos=" + kKeyFields + "&Filtro=chave=" + QString::fromStdString(k)));
    }
};

TEST_F(ManagerSimulator, ScriptedBatchOfThreeIsReadBackByTheBatchConsult)
{
    // One outcome is tied to a number and the next to a key, so both ways of matching are
    // exercised. They have to be scripted before the send they apply to; 1001 gets none and shows
    // the default result.
    sim.scriptOutcome(outcome("", "1002", "REJEITADA", "539",
                              "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso"));
    sim.scriptOutcome(outcome(key(1003, '4'), "", "REJEITADA", "468",
                              "Rejeição: NF-e com Tipo Emissão = 4, sem EPEC correspondente"));

    const QString sent = send(77, {document(1001), document(1002), document(1003, '4')});
    EXPECT_FALSE(sent.contains("EXCEPTION")) << sent.toStdString();
    // The split gives exactly three parts, so the lines are separated by CRLF with none after the
    // last.
    const QStringList lines = split(http.get(manager("nfe/consulta?Campos=" + kBatchFields + "&Visao=TspdNFe&Filtro=lote=77")), "\r\n");
    ASSERT_EQ(lines.size(), 3) << lines.join("\n").toStdString();

    // The row expected for one document; xml stands for both the XML column and the protocol,
    // which appear together or not at all.
    struct Expected {
        std::string key;
        const char* cstat;
        const char* situacao;
        const char* motivo;
        bool xml;
    };
    const Expected expected[] = {
        {key(1001), "100", "AUTORIZADA", "Autorizado o uso da NF-e", true},
        {key(1002), "539", "REJEITADA", "Rejeição: Duplicidade de NF-e, com diferença na Chave de Acesso", false},
        {key(1003, '4'), "468", "REJEITADA", "Rejeição: NF-e com Tipo Emissão = 4, sem EPEC correspondente", false},
    };
    // Rows are matched by position: row i has to be document 1001 + i, in the order of the send.
    for (int i = 0; i < 3; ++i) {
        const QStringList f = split(lines[i], "|");
        // Fatal on purpose, since the indices up to 12 below would otherwise run past a short row.
        ASSERT_EQ(f.size(), 13) << lines[i].toStdString();
        const Expected& e = expected[i];
        EXPECT_EQ(f[1].toStdString(), e.key);
        EXPECT_EQ(f[2], e.cstat);
        EXPECT_EQ(f[3], QString::fromUtf8(e.motivo));
        EXPECT_EQ(f[4], e.situacao);
        EXPECT_EQ(f[9].toInt(), 1001 + i);
        EXPECT_EQ(f[10], "1");
        // Comparing the two truth values checks both directions: an authorized row has to carry
        // the wrapped XML, and a rejected one must not.
        EXPECT_EQ(f[12].startsWith("<![CDATA[<nfeProc") && f[12].endsWith("</nfeProc>]]>"), e.xml) << f[12].toStdString();
        EXPECT_EQ(!f[0].isEmpty(), e.xml);  // a protocol only once authorized
        if (e.xml) {
            // Only the shape of the date is checked, as in "18/12/2026 10:15:30"; regex_match has
            // to cover the whole field, so extra text fails too.
            EXPECT_TRUE(std::regex_match(f[8].toStdString(), std::regex(R"(\d\d/\d\d/\d{4} \d\d:\d\d:\d\d)")));
        }
    }
    // Another batch holds nothing.
    EXPECT_EQ(http.get(manager("nfe/consulta?Campos=chave&Filtro=lote=78")), "");
}

// Runs the same session with a two-character delimiter. Code that split such a reply at "|" alone
// would leave a "#" at the end of the fields.
class ManagerSimulatorTwoCharacterDelimiter : public ManagerSimulator {
protected:
    ManagerSimulatorTwoCharacterDelimiter() : ManagerSimulator("#|") {}
};

TEST_F(ManagerSimulatorTwoCharacterDelimiter, ConsultByKeyShowsTheResolvedDocument)
{
    // The scripted outcome leaves the document in an unfinished state, which gives the later
    // resolve something to change.
    sim.scriptOutcome(outcome(key(2001), "", "RECEBIDA", "105", "Lote em processamento"));
    send(90, {document(2001)}, true);

    QStringList f = split(consultByKey(key(2001)), "#|");
    ASSERT_EQ(f.size(), 12);
    EXPECT_EQ(f[4], "RECEBIDA");
    EXPECT_EQ(f[3], "Lote em processamento");
    // No protocol yet; after the resolve below the same column holds 15 characters.
    EXPECT_TRUE(f[0].isEmpty());

    const QString resolved = http.postForm(manager("nfe/resolve"), {"chaveNota=" + QString::fromStdString(key(2001))});
    // value(4) yields an empty text when the reply has fewer columns, so an exception reply shows
    // up as a failed comparison with the reply printed.
    EXPECT_EQ(split(resolved, "#|").value(4), "AUTORIZADA") << resolved.toStdString();
    f = split(consultByKey(key(2001)), "#|");
    ASSERT_EQ(f.size(), 12);
    EXPECT_EQ(f[4], "AUTORIZADA");
    EXPECT_EQ(f[2], "100");
    EXPECT_EQ(f[0].size(), 15);
    EXPECT_EQ(f[9], "2001");

    // Key 2999 was not sent in this test. The exception reply is joined with the configured
    // delimiter as well, not with a fixed bar.
    EXPECT_TRUE(http.postForm(manager("nfe/resolve"), {"chaveNota=" + QString::fromStdString(key(2999))})
                    .startsWith("EXCEPTION#|EspdManNFeHandleNotFoundException#|"));
}

// The kind is both the first part of the request path and the name of the test case, so it has to
// be unique and made of letters or digits.
struct ModeCase {
    const char* kind;
    const char* mode;
};

class ManagerSimulatorModes : public ManagerSimulator, public ::testing::WithParamInterface<ModeCase> {};

TEST_P(ManagerSimulatorModes, ModeChangeIsKeptAndReadBack)
{
    const QString kind = GetParam().kind, mode = GetParam().mode;
    EXPECT_EQ(http.get(manager(kind + "/modo?Modo=" + mode)), "OK|Modo de emissão alterado para " + mode);
    // The settings are asked for in two spellings, bare "getconfig" here and "GetConfig=1" next,
    // and both have to list the mode. contains() on the list compares whole lines, so a longer
    // mode name would not pass.
    EXPECT_TRUE(http.get(manager(kind + "/modo?getconfig")).split("\r\n").contains("ModoOperacao=" + mode));
    const QStringList config = http.get(manager(kind + "/modo?GetConfig=1")).split("\r\n");
    EXPECT_TRUE(config.contains("ModoOperacao=" + mode) && config.contains("NumeroAutomatico=0")
                && config.contains("Ambiente=2")) << config.join(" ").toStdString();
    const QString status = http.get(manager(kind + "/status"));
    EXPECT_TRUE(status.startsWith("AMBIENTE=Homologação|MODOATUAL=" + mode + "|")) << status.toStdString();
    EXPECT_TRUE(status.contains("NORMAL=Status Sefaz: ") && status.contains("[Estatística]")) << status.toStdString();
    // A mode the kind does not have changes nothing.
    EXPECT_TRUE(http.get(manager(kind + "/modo?Modo=XPTO")).startsWith("EXCEPTION|"));
    // Read from the simulator itself, after the refused XPTO, so the check does not depend on the
    // reply texts.
    EXPECT_EQ(sim.mode(GetParam().kind), GetParam().mode);
}

INSTANTIATE_TEST_SUITE_P(Kinds, ManagerSimulatorModes,
                         ::testing::Values(ModeCase{"nfe", "EPEC"}, ModeCase{"cte", "FSDA"},
                                           ModeCase{"mdfe", "CONTINGENCIA"}),
                         [](const auto& info) { return std::string(info.param.kind); });

// One mode with the state an unscripted document ends in. motivoHolds is written in capitals
// because the reason is upper-cased before the search.
struct SendModeCase {
    const char* name;
    const char* mode;
    bool ignoreMode;
    const char* situacao;
    const char* cstat;
    const char* motivoHolds;
};

class ManagerSimulatorSendModes : public ManagerSimulator, public ::testing::WithParamInterface<SendModeCase> {};

TEST_P(ManagerSimulatorSendModes, UnscriptedDocumentGetsTheOutcomeOfTheMode)
{
    // The mode is set directly on the simulator, under the kind that send() posts to, and before
    // the send, whose outcome depends on it.
    sim.setMode("nfe", GetParam().mode);
    // Each case sends the same document with emission form 4, so a difference in the result comes
    // from the mode or the ignore flag alone.
    send(5, {document(3001, '4')}, GetParam().ignoreMode);
    const QStringList f = split(consultByKey(key(3001, '4')), "|");
    ASSERT_EQ(f.size(), 12);
    EXPECT_EQ(f[4], GetParam().situacao);
    EXPECT_EQ(f[2], GetParam().cstat);
    EXPECT_TRUE(f[3].toUpper().contains(GetParam().motivoHolds)) << f[3].toStdString();
}

// The last two rows differ only in the flag: in EPEC the document stays RECEBIDA with 124, and
// with the flag it is AUTORIZADA with 100, as in the Normal mode.
INSTANTIATE_TEST_SUITE_P(
    Modes, ManagerSimulatorSendModes,
    ::testing::Values(SendModeCase{"Normal", "Normal", false, "AUTORIZADA", "100", "AUTORIZADO"},
                      SendModeCase{"Fsda", "FSDA", false, "REGISTRADA", "999", "FS-DA"},
                      SendModeCase{"Epec", "EPEC", false, "RECEBIDA", "124", "EPEC RECEBIDO"},
                      SendModeCase{"EpecIgnored", "EPEC", true, "AUTORIZADA", "100", "AUTORIZADO"}),
    [](const auto& info) { return std::string(info.param.name); });

// Each case ends in one of two ways: kind names the error the client throws, or it is empty and
// replyStarts gives the beginning of the reply. replyStarts is not read when a kind is set.
struct FailureCase {
    const char* name;
    edocsim::Failure failure;
    std::optional<Kind> kind;  // nullopt: the client gets a reply
    const char* replyStarts;
};

class ManagerSimulatorFailures : public ManagerSimulator, public ::testing::WithParamInterface<FailureCase> {};

TEST_P(ManagerSimulatorFailures, EachFailureAsTheClientSeesIt)
{
    edocsim::PathFailure f = kalvotest::failure(GetParam().failure, "Falha simulada");
    f.exceptionClass = "EspdManNFeException";
    // The path is given in full but without a query, while the request below goes through
    // manager(), which supplies the leading part.
    sim.failPath("/ManagerAPIWeb/nfe/status", f);
    // Only a hang waits for the timeout; the others must not race it on a busy machine.
    http.setTimeout(GetParam().failure == edocsim::Failure::Hang ? 150 : 20000);
    try {
        const QString reply = http.get(manager("nfe/status"));
        // Arriving here means the client got a reply, which is right only for a case without a
        // kind.
        ASSERT_FALSE(GetParam().kind) << "answered " << reply.toStdString();
        EXPECT_TRUE(reply.startsWith(GetParam().replyStarts)) << reply.toStdString();
        EXPECT_FALSE(reply.contains("AMBIENTE="));
    } catch (const HttpError& e) {
        // The reverse check, and it has to be fatal because the next line dereferences the
        // optional.
        ASSERT_TRUE(GetParam().kind) << e.what();
        EXPECT_EQ(e.kind(), *GetParam().kind) << e.what();
    }
    // Cleared, the path answers again.
    sim.clearFailures();
    sim.releaseHangs();
    // The hang case left a timeout of 150 ms, which must not decide the outcome of this last
    // request.
    http.setTimeout(60000);
    EXPECT_TRUE(http.get(manager("nfe/status")).startsWith("AMBIENTE="));
}

// Garbage and Exception are replies as far as the client can tell, so telling them from good data
// is left to its caller; the other three surface as an HttpError.
INSTANTIATE_TEST_SUITE_P(
    Modes, ManagerSimulatorFailures,
    ::testing::Values(FailureCase{"Refuse", edocsim::Failure::Refuse, Kind::Refused, ""},
                      FailureCase{"Hang", edocsim::Failure::Hang, Kind::Timeout, ""},
                      FailureCase{"Garbage", edocsim::Failure::Garbage, std::nullopt, "\x1f"},
                      FailureCase{"Exception", edocsim::Failure::Exception, std::nullopt,
                                  "EXCEPTION|EspdManNFeException|Falha simulada"},
                      FailureCase{"Http500", edocsim::Failure::Http500, Kind::Status, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A failure kept to one field list of the consult: the other consults of the path answer, and
// its count runs down only on the requests it matched.
TEST_F(ManagerSimulator, FailureWithAQueryTextFailsOnlyThoseRequests)
{
    edocsim::PathFailure f = kalvotest::failure(edocsim::Failure::Exception, "Falha simulada");
    // The ampersand closes the field list, so a longer name that merely begins with xml does not
    // match. The consult by key asks for a list starting with nprotenvio and is left alone.
    f.query = "Campos=xml&";
    f.times = 1;
    sim.putDocument(authorized(7));
    sim.failPath("/ManagerAPIWeb/nfe/consulta", f);
    // Sent first on purpose: had this request used up the single count, the matching one after it
    // would be answered normally.
    EXPECT_FALSE(consultByKey(key(7)).startsWith("EXCEPTION"));
    EXPECT_TRUE(http.get(manager("nfe/consulta?limite=1&Campos=xml&Filtro=chave=" + QString::fromStdString(key(7))))
                    .startsWith("EXCEPTION|EspdManException|Falha simulada"));
    // The identical request succeeds the second time because the count of one is spent.
    EXPECT_FALSE(http.get(manager("nfe/consulta?limite=1&Campos=xml&Filtro=chave=" + QString::fromStdString(key(7))))
                     .startsWith("EXCEPTION"));
}

struct CookieCase {
    const char* name;
    QString cookie;
};

class ManagerSimulatorCookies : public ManagerSimulator, public ::testing::WithParamInterface<CookieCase> {};

TEST_P(ManagerSimulatorCookies, WrongAccountGetsAnException)
{
    // The case supplies the whole custom header text, so nothing of the session's usual cookie is
    // meant to remain.
    http.setCustomHeaders(GetParam().cookie);
    const QString reply = http.get(manager("nfe/status"));
    EXPECT_TRUE(reply.startsWith("EXCEPTION|EspdManAutenticacaoException|")) << reply.toStdString();
}

// The first three cases each change one part of the login. The user differs from the OPERADOR of
// the password case only in its letter case, so user names are compared exactly.
INSTANTIATE_TEST_SUITE_P(
    Cookies, ManagerSimulatorCookies,
    ::testing::Values(CookieCase{"Group", kalvotest::sessionCookie("GRUPO2")},
                      CookieCase{"User", kalvotest::sessionCookie("GRUPO1", "operador")},
                      CookieCase{"Password", kalvotest::sessionCookie("GRUPO1", "OPERADOR", "S3nh@Secret")},
                      CookieCase{"None", ""}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerSimulator, NothingListensOutsideTheLoopbackAddress)
{
    // The listening socket is bound to 127.0.0.1 alone.
    std::ifstream tcp("/proc/net/tcp");
    std::string line;
    // The kernel's table writes ports as four upper-case hexadecimal digits; port 8080 would be
    // "1F90".
    char portHex[8];
    std::snprintf(portHex, sizeof portHex, "%04X", sim.port());
    int listening = 0;
    while (std::getline(tcp, line)) {
        std::istringstream in(line);
        std::string slot, local, remote, state;
        in >> slot >> local >> remote >> state;
        // State 0A is a listening socket. The table's heading line is read like the others and
        // drops out here, because its fourth word is not a state number.
        if (state == "0A" && local.substr(local.find(':') + 1) == portHex) {
            ++listening;
            EXPECT_EQ(local.substr(0, 8), "0100007F");
        }
    }
    EXPECT_EQ(listening, 1);
    // Another loopback address finds nobody.
    try {
        http.get(QString("http://127.0.0.2:%1/_sim/health").arg(sim.port()));
        FAIL() << "answered on 127.0.0.2";
    } catch (const HttpError& e) {
        EXPECT_EQ(e.kind(), Kind::Refused);
    }
}

TEST_F(ManagerSimulator, EventsOfAKeyComeOneLineEachWithALineBetween)
{
    sim.applyScript(R"({"events": [
        {"key": ")" + key(4001) + R"(", "handle": 12, "datahora": "2026-09-01 10:00:00", "tipo": "Carta de Correção",
         "protocolo": "135260000000101", "situacao": "Homologado", "motivo": "Evento registrado", "xml": "<a/>"},
        {"key": ")" + key(4001) + R"(", "handle": 15, "datahora": "2026-09-02 11:00:00", "tipo": "Cancelamento",
         "protocolo": "135260000000102", "situacao": "Homologado", "motivo": "Evento registrado", "xml": "<b/>"}]})");
    // This view filters by chavenota, where the document consult filters by chave.
    const QString path = "nfe/consulta?Campos=handle,datahoraevento,tipo,protocolo,situacao,motivo,xmldestinatario"
                         "&Visao=TspdVWEventos&Filtro=chavenota=";
    const QStringList lines = http.get(manager(path + QString::fromStdString(key(4001)))).split("\r\n");
    // Two events give four parts: the events at 0 and 2, the blank line at 1, and whatever follows
    // the last line break at 3.
    ASSERT_EQ(lines.size(), 4) << lines.join("\n").toStdString();
    EXPECT_EQ(lines[0], "12|2026-09-01 10:00:00|Carta de Correção|135260000000101|Homologado|Evento registrado|<![CDATA[<a/>]]>");
    EXPECT_EQ(lines[1], "");
    EXPECT_TRUE(lines[2].startsWith("15|2026-09-02 11:00:00|Cancelamento|"));
    // A key without events gets a sentence here, whereas the document consult answers an empty
    // text when nothing matches.
    EXPECT_EQ(http.get(manager(path + QString::fromStdString(key(4002)))), "Nenhum registro encontrado");
}

TEST_F(ManagerSimulator, AuthorizedDocumentIsMailedPrintedCancelledAndDiscarded)
{
    edocsim::Document d = authorized(5001);
    // A protocol fixed by the test, so that the XML can be searched for it after the cancellation.
    d.protocolo = "135260000000555";
    sim.putDocument(d);
    const QString k = QString::fromStdString(d.key);

    // E-mail: the lines posted as one form-encoded text.
    const QString text = "EmailDestinatario=compras@cliente.com.br\r\nChaveNota=" + k;
    // The text is encoded as a whole, its line break and equals signs included, and so posted raw
    // instead of as separate form fields.
    EXPECT_EQ(http.postRaw(manager("nfe/email"), QString::fromLatin1(QUrl::toPercentEncoding(text))),
              "E-mail enviado para compras@cliente.com.br");
    QStringList f = split(consultByKey(d.key), "|");
    EXPECT_EQ(f.value(5), "1");
    EXPECT_EQ(f.value(6), "compras@cliente.com.br");

    // The print address serves a PDF that names the key.
    const QString address = http.get(manager("nfe/imprime?ChaveNota=" + k + "&url=1&ModoImpressao=PDF"));
    EXPECT_EQ(address, url("/_sim/pdf/" + k + ".pdf"));
    kalvotest::ScratchDir dir;
    http.downloadToFile(address, QString::fromStdString(dir.file("danfe.pdf")));
    std::ifstream pdf(dir.file("danfe.pdf"), std::ios::binary);
    // The extra parentheses around the first iterator keep this from being parsed as a function
    // declaration.
    const std::string bytes((std::istreambuf_iterator<char>(pdf)), {});
    EXPECT_NE(bytes.find("Chave de acesso: " + d.key), std::string::npos);

    // The cancellation's justification goes as typed, an ampersand and all.
    const QString cancelled = http.postForm(manager("nfe/cancela"), {"ChaveNota=" + k + "&Justificativa=Pedido & nota em duplicidade",
                                                                     "CNPJ=12345678000195", "Grupo=GRUPO1"});
    EXPECT_EQ(cancelled, "135|CANCELADA|Evento registrado e vinculado a NF-e");
    f = split(consultByKey(d.key), "|");
    EXPECT_EQ(f.value(4), "CANCELADA");
    EXPECT_EQ(f.value(11).size(), 15);
    const QString cancelXml = http.get(manager("nfe/consulta?limite=1&Campos=xmlcancdestinatario&Visao=TspdNFe&Filtro=chave=" + k));
    EXPECT_TRUE(cancelXml.startsWith("<![CDATA[<procCancNFe") && cancelXml.endsWith("</procCancNFe>]]>"))
        << cancelXml.toStdString();
    // The ampersand has to come back escaped, or the cancellation would not be well-formed XML.
    EXPECT_TRUE(cancelXml.contains("<xJust>Pedido &amp; nota em duplicidade</xJust>"));
    // Cancelling leaves the authorization's own protocol in the document's XML; the cancellation's
    // goes to another column, read above at index 11.
    EXPECT_TRUE(http.get(manager("nfe/xml?ChaveNota=" + k)).contains("<nProt>135260000000555</nProt>"));
    // The cancellation is also recorded as an event of the key, although no event was scripted.
    EXPECT_TRUE(http.get(manager("nfe/consulta?Campos=tipo&Visao=TspdVWEventos&Filtro=chavenota=" + k)).startsWith("Cancelamento"));

    // Discarded, the key is gone.
    EXPECT_EQ(http.postForm(manager("nfe/descarta"), {"chaveNota=" + k}), "OK|Documento descartado");
    // The two look-ups report a missing key differently: the consult with an empty text, the XML
    // request with an exception.
    EXPECT_EQ(consultByKey(d.key), "");
    EXPECT_TRUE(http.get(manager("nfe/xml?ChaveNota=" + k)).startsWith("EXCEPTION|"));
}

// expired tells whether the status has to carry the expiry warning; reply is what the direct
// question returns, which is the stored date even when it has passed.
struct CertificateCase {
    const char* name;
    const char* expiry;
    const char* reply;  // of GETVENCIMENTOCERTIFICADO
    bool expired;
};

class ManagerSimulatorCertificates : public ManagerSimulator, public ::testing::WithParamInterface<CertificateCase> {};

TEST_P(ManagerSimulatorCertificates, ExpiryIsAnsweredAndAnExpiredOneStopsTheStatus)
{
    sim.setCertificateExpiry("nfe", GetParam().expiry);
    EXPECT_EQ(http.get(manager("nfe/modo?GETVENCIMENTOCERTIFICADO&Grupo=GRUPO1&CNPJ=12345678000195")),
              GetParam().reply);
    const QString status = http.get(manager("nfe/status"));
    // Both outcomes are tested by one comparison: the warning with its date has to be there for
    // the expired case and absent for the others.
    EXPECT_EQ(status.toUpper().contains("CERTIFICADO VENCIDO EM " + QString(GetParam().expiry)), GetParam().expired)
        << status.toStdString();
}

INSTANTIATE_TEST_SUITE_P(Expiries, ManagerSimulatorCertificates,
                         ::testing::Values(CertificateCase{"Valid", "31/12/2099 23:59:59", "31/12/2099 23:59:59", false},
                                           CertificateCase{"Unknown", "", "", false},
                                           CertificateCase{"Expired", "01/01/2020 00:00:00", "01/01/2020 00:00:00", true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(ManagerSimulator, ScriptWithAMistakeIsRefusedAndChangesNothing)
{
    // Several scripts pair a valid part with a mistake, so a script applied piece by piece would
    // leave a trace: the delimiter ";" beside an unknown mode, and the mode EPEC beside a document
    // with a three-digit key.
    for (const char* bad : {R"({"mode": {"nfe": "EPEC"}})", R"({"delimiter": ";", "modes": {"nfe": "XPTO"}})",
                            R"({"modes": {"nfe": "EPEC"}, "documents": [{"key": "123"}]})",
                            R"({"next": [{"situacao": "AUTORIZADA"}]})", R"({"failures": [{"path": "/x", "failure": "boom"}]})",
                            "[1, 2]", "{"})
        EXPECT_THROW(sim.applyScript(bad), std::invalid_argument) << bad;
    // Still the starting mode, so the valid EPEC of the third script was not kept.
    EXPECT_EQ(sim.mode("nfe"), "Normal");
    // The bar after OK shows that the ";" of the second script was not kept either.
    EXPECT_TRUE(http.get(manager("nfe/modo?Modo=FSDA")).startsWith("OK|"));
}

} // namespace
