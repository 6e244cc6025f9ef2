// The Manager screen's client of the e-document manager server: the session from the company's
// parameters, the error replies, the reading of reply lines into situations, the progress log,
// the audit row of a reply and the automatic-numbering setting, against the manager simulator.
#include <gtest/gtest.h>
#include <QTextBlock>
#include <QTextCursor>
#include "fiscal_documents/U_eDoc.h"
#include "platform/db/DataSet.h"
#include "platform/db/Params.h"
#include "platform/db/Query.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_documents/EDocFixture.h"

namespace {

namespace ctd = U_ControleTipoDocumento;
using plat::ui::MsgType;
using U_ClienteManager::TClienteManager;
using U_eDoc::TF_eDoc;

// Opening text shared by the parameter errors; a case appends the message of the check that
// failed.
const QString kErroParametros = QString::fromUtf8("Ocorreu um erro ao configurar os Parâmetros do eDoc. "
                                                  "Segue abaixo o erro retornado.\n");

// The Manager screen on the head office's first NF-e.
class ClienteManagerTest : public edoctest::EDocTest {
protected:
    // The default argument lets the test framework build the fixture without arguments. The
    // delimiter goes to the base fixture; the client's own one is set separately below.
    explicit ClienteManagerTest(const std::string& delimitador = "|") : EDocTest(delimitador)
    {
        tela = dynamic_cast<TF_eDoc*>(cria(1));
        // The parameter has to be set before the query is opened.
        tela->Q_NFe->param(QStringLiteral("id_nota_fiscal")).setAsInteger(1);
        tela->Q_NFe->open();
        // Most reading tests never load the company's parameters, so the client gets its delimiter
        // directly. A test that needs another one assigns it again.
        cliente().delimitador = QStringLiteral("|");
    }
    // A reference to the client the screen itself uses, so a delimiter or reader set through it
    // takes effect there too.
    TClienteManager& cliente() { return tela->manager(); }
    // The active page is an input to the client: the same reply line or consult text is read
    // differently from tab to tab.
    void naAba(plat::ui::TabSheet* aba) { tela->PageControl1->setActivePage(aba); }

    TF_eDoc* tela = nullptr;
};

// --- session -------------------------------------------------------------------------------------

struct CasoFaltante {
    // Pasted as it stands into the SET part of an UPDATE, so it may null several columns at once.
    const char* colunas;   // set to null
    const char* mensagem;  // the first of them in the order of the checks
};

// Lets the test framework show the nulled columns in its output instead of the struct's raw bytes.
void PrintTo(const CasoFaltante& c, std::ostream* os) { *os << c.colunas; }

class ParametroFaltante : public ClienteManagerTest, public ::testing::WithParamInterface<CasoFaltante> {};

TEST_P(ParametroFaltante, ShowsTheFirstMissingOneInOneBoxAndKeepsTheScreenUsable)
{
    // Only the columns of the case are nulled; the rest of the company's parameters stay valid, so
    // the message can come from no other gap.
    host->execute(std::string("UPDATE KALVO_NFE.PARAMETROS SET ") + GetParam().colunas + " WHERE CODIGO_EMPRESA = 1");
    dialogs->expect(MsgType::Error, kErroParametros + QString::fromUtf8(GetParam().mensagem));
    tela->setarParametrosEDoc(plat::Variant::null());
    // One box even where two parameters are missing. The assertion stops the case before the first
    // record is read from an empty list.
    ASSERT_EQ(dialogs->records().size(), 1u);
    EXPECT_EQ(dialogs->records()[0].request.title, u"Gerenciador e-Doc");
    EXPECT_EQ(dialogs->records()[0].request.text, kErroParametros + QString::fromUtf8(GetParam().mensagem));
    // This holds for the last case as well, where only the delimiter is missing: the address stays
    // empty although host and port are there, so it is set only after all the checks.
    EXPECT_TRUE(cliente().ServerURL.isEmpty()) << "no value after the failing check is set";
    EXPECT_TRUE(cliente().IdHTTP1.customHeaders().isEmpty());
}

// The cases that null two columns pin the order: host before password, port before delimiter, user
// before password. With EDOC_USUARIO and EDOC_SENHA both null, only the user's message may appear.
INSTANTIATE_TEST_SUITE_P(
    Ordem, ParametroFaltante,
    ::testing::Values(CasoFaltante{"EDOC_HOST = NULL, EDOC_SENHA = NULL", "Atenção! Host não configurado!"},
                      CasoFaltante{"EDOC_PORTA = NULL, EDOC_DELIMITADOR = NULL", "Atenção! Porta não configurada!"},
                      CasoFaltante{"EDOC_GRUPO = NULL", "Atenção! Grupo não configurado!"},
                      CasoFaltante{"EDOC_USUARIO = NULL, EDOC_SENHA = NULL", "Atenção! Usuario não configurado!"},
                      CasoFaltante{"EDOC_SENHA = NULL", "Atenção! Senha não configurada!"},
                      CasoFaltante{"EDOC_DELIMITADOR = NULL", "Atenção! Delimitador não configurado!"}));

TEST_F(ClienteManagerTest, CompanyWithoutParametersGetsTheHostMessage)
{
    // A missing row must behave like a row with nothing in it, and so stops at the first check,
    // the host.
    host->execute("DELETE FROM KALVO_NFE.PARAMETROS WHERE CODIGO_EMPRESA = 1");
    dialogs->expect(MsgType::Error, kErroParametros + QString::fromUtf8("Atenção! Host não configurado!"));
    tela->setarParametrosEDoc(plat::Variant::null());
}

TEST_F(ClienteManagerTest, CookieIsOneLineOfTheValuesAsStoredAndTheServerAcceptsIt)
{
    tela->setarParametrosEDoc(plat::Variant::null());
    EXPECT_EQ(cliente().ServerURL, QString::fromStdString(sim.baseUrl()));
    EXPECT_EQ(cliente().delimitador, u"|");
    EXPECT_EQ(cliente().IdHTTP1.customHeaders(),
              "Cookie: ManagerAPIWeb=cnpj=" + edoctest::kCnpjMatriz + "&grupo=GRUPO1&usuario=OPERADOR&senha=S3nh@Secreta;");
    // The request is needed for its log entry: the lines below read from the simulator what the
    // server really received, not just what the client holds.
    EXPECT_EQ(cliente().numeracaoAutomatica(QStringLiteral("NFE")), u"0");
    const auto log = sim.log();
    ASSERT_FALSE(log.empty());
    // The cookie must arrive as one header line, with cnpj, grupo, usuario and senha joined by "&"
    // inside it.
    EXPECT_EQ(log.back().cookieLines, 1);
    EXPECT_EQ(log.back().cookie, "ManagerAPIWeb=cnpj=47318625000160&grupo=GRUPO1&usuario=OPERADOR&senha=S3nh@Secreta;");
    EXPECT_EQ(log.back().query, "GetConfig=1");

    // A given CNPJ (the issuing entity's) replaces the company's own, as given.
    tela->setarParametrosEDoc(plat::Variant(QStringLiteral("12345678000195")));
    // The whole header text is compared, so it also shows that a second call replaces the cookie
    // and does not add another line.
    EXPECT_EQ(cliente().IdHTTP1.customHeaders(),
              u"Cookie: ManagerAPIWeb=cnpj=12345678000195&grupo=GRUPO1&usuario=OPERADOR&senha=S3nh@Secreta;");
}

TEST_F(ClienteManagerTest, WrongPasswordComesBackAsTheServersError)
{
    host->execute("UPDATE KALVO_NFE.PARAMETROS SET EDOC_SENHA = 'errada' WHERE CODIGO_EMPRESA = 1");
    // Loading the parameters does not test the password; a wrong one shows only when the first
    // request is answered.
    tela->setarParametrosEDoc(plat::Variant::null());
    try {
        cliente().numeracaoAutomatica(QStringLiteral("CTE"));
        FAIL() << "no error";
    } catch (const std::runtime_error& e) {
        // The password travels in the cookie of the failing request, but the error text, which may
        // reach the user, must not repeat it.
        EXPECT_FALSE(QString::fromUtf8(e.what()).contains(u"errada")) << e.what();
    }
}

TEST_F(ClienteManagerTest, AutomaticNumberingByKind)
{
    // Turned on for one kind only, so the "0" of the MDF-e below shows that each kind is asked for
    // separately. The simulator takes the kind in lower case, the client in upper case.
    sim.setConfig("cte", "NumeroAutomatico", "1");
    tela->setarParametrosEDoc(plat::Variant::null());
    EXPECT_EQ(cliente().numeracaoAutomatica(QStringLiteral("CTE")), u"1");
    EXPECT_EQ(cliente().numeracaoAutomatica(QStringLiteral("MDFE")), u"0");
    // Taken after the two known kinds, so that any request made for the unknown one would raise
    // the count.
    const size_t pedidos = sim.log().size();
    EXPECT_EQ(cliente().numeracaoAutomatica(QStringLiteral("NFSE")), QString());
    EXPECT_EQ(sim.log().size(), pedidos) << "an unknown kind asks nothing";
    // The last request is still the one of the MDF-e.
    EXPECT_EQ(sim.log().back().path, "/ManagerAPIWeb/mdfe/modo");
}

// --- error replies -------------------------------------------------------------------------------

struct CasoExcecao {
    // A reply with the delimiter in force and the error text it must raise: the class, a space,
    // then the message. When no class can be told, the leading space remains.
    const char* delimitador;
    const char* retorno;
    const char* erro;  // nullptr: no error
};

TEST_F(ClienteManagerTest, ErrorRepliesRaiseTheClassAndTheText)
{
    // Only the first two delimiters split: with "||", the later "||" in "Nota||não encontrada"
    // stays in the message. With a single delimiter, "EXCEPTION|só o texto" has no class and gives
    // " só o texto". The word exception counts in any case and position. In the last reply "|" is
    // not the delimiter in force, so nothing is split and the whole text is raised.
    const CasoExcecao casos[] = {
        {"|", "EXCEPTION|EspdManNFeException|Nota não encontrada", "EspdManNFeException Nota não encontrada"},
        {"||", "EXCEPTION||EspdManNFeException||Nota||não encontrada", "EspdManNFeException Nota||não encontrada"},
        {"|", "exception|EClasse|texto", "EClasse texto"},
        {"|", "Erro: Exception sem delimitador", " Erro: Exception sem delimitador"},
        {"|", "EXCEPTION|só o texto", " só o texto"},
        {"|", "123|AUTORIZADA|Autorizado o uso", nullptr},
        {"||", "EXCEPTION|classe|texto", " EXCEPTION|classe|texto"},
    };
    for (const CasoExcecao& c : casos) {
        cliente().delimitador = QString::fromUtf8(c.delimitador);
        const QString retorno = QString::fromUtf8(c.retorno);
        // The static check knows no delimiter and only says whether the reply is an error; it must
        // agree with the method that raises.
        EXPECT_EQ(TClienteManager::validaExceptionSemRetornarExcecao(retorno), c.erro != nullptr) << c.retorno;
        if (!c.erro) {
            EXPECT_NO_THROW(cliente().validaException(retorno)) << c.retorno;
            continue;
        }
        try {
            cliente().validaException(retorno);
            ADD_FAILURE() << "no error for " << c.retorno;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(QString::fromUtf8(e.what()), QString::fromUtf8(c.erro)) << c.retorno;
        }
    }
}

// --- reply lines ---------------------------------------------------------------------------------

// An NF-e key of model 55 with the given emission digit (position 35).
QString chave(char forma = '1', const char* modelo = "55")
{
    // 34 digits, the emission digit and nine more make the 44 of a key. The model sits at offset
    // 20. The last digit is fixed at 0 and not recalculated, so a key with another digit or model
    // keeps the same ending.
    QString k = QStringLiteral("5026114731862500016055001000001201") + QLatin1Char(forma) + QStringLiteral("100000010");
    k.replace(20, 2, QLatin1String(modelo));
    return k;
}

struct CasoLinha {
    // Becomes the suffix of the test's name, so it must be unique and made of letters and digits
    // only.
    const char* nome;
    QString linha;
    ctd::TAbaDocumento aba;
    // The one-letter code, or the reply's own text where no code applies.
    const char* situacao;
    const char* descricaoSituacao;
    bool epec;
};

void PrintTo(const CasoLinha& c, std::ostream* os) { *os << c.nome; }

class LinhaManager : public ClienteManagerTest, public ::testing::WithParamInterface<CasoLinha> {};

TEST_P(LinhaManager, MapsTheSituationTextAndTheReturnDescription)
{
    const CasoLinha& c = GetParam();
    // The tab must be active before the line is read, since it takes part in the mapping. Any
    // other value falls to the NF-e tab.
    naAba(c.aba == ctd::TAbaDocumento::MDFe   ? tela->TabSheetMDFe
          : c.aba == ctd::TAbaDocumento::CTe  ? tela->TabSheetCTe
          : c.aba == ctd::TAbaDocumento::NFSe ? tela->TabSheetNFSe
                                              : tela->TabSheetNFe);
    ctd::TRetornoManager r;
    // The id is not in the line; it is passed in and must come back unchanged in the result.
    cliente().converterSituacaoManager(c.linha, r, 7);
    EXPECT_EQ(r.id_documento, 7);
    EXPECT_EQ(r.situacao, QString::fromUtf8(c.situacao));
    EXPECT_EQ(r.descricaoSituacao, QString::fromUtf8(c.descricaoSituacao));
    EXPECT_EQ(r.EPEC, c.epec);
}

// Builds a line of eleven fields: protocol, key, code, reason, situation, e-mail flag, recipients,
// two dates, number and series. The arguments put the situation first, but in the line the reason
// comes before it. The closing delimiter ends the series.
QString linha(const QString& situacao, const QString& motivo, const QString& k = chave(), const QString& codigo = "100")
{
    return "135260000001|" + k + "|" + codigo + "|" + motivo + "|" + situacao + "|0||||1201|1|";
}

// A rejection normally returns to "D", but goes to "P" when the reason tells of a duplicate or of
// an authorized document: 204 with "Duplicidade" gives "P", 207 with an invalid CNPJ gives "D".
// EPEC needs emission digit 4 and code 468 on a model 55 key; model 57 stays "D". The later-date
// reason gives "P" on the MDF-e tab only. Unmapped situations keep their text and have no
// description, and on the NFS-e tab the description is the letter itself.
INSTANTIATE_TEST_SUITE_P(
    Situacoes, LinhaManager,
    ::testing::Values(
        CasoLinha{"Autorizada", linha("Autorizada", "Autorizado o uso da NF-e"), ctd::TAbaDocumento::NFe, "A", "Autorizada", false},
        CasoLinha{"Cancelada", linha("CANCELADA", "Evento registrado"), ctd::TAbaDocumento::NFe, "C", "Cancelada", false},
        CasoLinha{"Denegada", linha("Denegada", "Uso denegado"), ctd::TAbaDocumento::NFe, "G", "Denegada", false},
        CasoLinha{"Encerrada", linha("Encerrada", "Encerramento homologado"), ctd::TAbaDocumento::MDFe, "E", "Encerrada", false},
        CasoLinha{"Duplicidade", linha("Rejeitada", QString::fromUtf8("Rejeição: Duplicidade de NF-e"), chave(), "204"),
                  ctd::TAbaDocumento::NFe, "P", "Processamento", false},
        CasoLinha{"PlainRejection", linha("Rejeitada", QString::fromUtf8("Rejeição: CNPJ inválido"), chave(), "207"),
                  ctd::TAbaDocumento::NFe, "D", "Digitação", false},
        CasoLinha{"RejectedButAuthorized", linha("REJEITADA", "Documento ja AUTORIZADO"), ctd::TAbaDocumento::NFe, "P",
                  "Processamento", false},
        CasoLinha{"EpecRejected468", linha("Rejeitada", QString::fromUtf8("Rejeição: NF-e com EPEC"), chave('4'), "468"),
                  ctd::TAbaDocumento::NFe, "P", "Processamento", true},
        CasoLinha{"EpecOfAnotherModelIsNoEpec", linha("Rejeitada", "Rejeitado", chave('4', "57"), "468"),
                  ctd::TAbaDocumento::CTe, "D", "Digitação", false},
        CasoLinha{"ReceivedWithoutAuthorizationKeepsTheText", linha("Recebida", "Lote recebido"), ctd::TAbaDocumento::NFe,
                  "Recebida", "", false},
        CasoLinha{"VoidedButAuthorizedKeepsTheText", linha("Inutilizada", "AUTORIZADO"), ctd::TAbaDocumento::NFe,
                  "Inutilizada", "", false},
        CasoLinha{"LaterDateOnlyOnTheMdfeTab", linha("Rejeitada", "Data posterior a data/hora atual"),
                  ctd::TAbaDocumento::MDFe, "P", "Processamento", false},
        CasoLinha{"LaterDateOnTheNfeTab", linha("Rejeitada", "Data posterior a data/hora atual"),
                  ctd::TAbaDocumento::NFe, "D", "Digitação", false},
        CasoLinha{"NfseKeepsTheLetter", linha("Autorizada", "ok"), ctd::TAbaDocumento::NFSe, "A", "A", false},
        CasoLinha{"ShortLine", QStringLiteral("135|"), ctd::TAbaDocumento::NFe, "", "", false}),
    [](const auto& info) { return std::string(info.param.nome); });

TEST_F(ClienteManagerTest, FieldsOfALineAndWhatFollowsTheTwelfth)
{
    const QString xml = QStringLiteral("<nfeProc versao=\"4.00\"><NFe/></nfeProc>");
    // Twelve fields, each closed by its delimiter. What a case appends is the part whose meaning
    // depends on the tab.
    const QString base = "135260000001|" + chave() + "|100|Autorizado|AUTORIZADA|1|a@b.com|01/12/2026 10:00:00|"
                         "02/12/2026 11:00:00|1201|1|135260000099|";
    ctd::TRetornoManager r;
    cliente().converterSituacaoManager(base + "<![CDATA[" + xml + "]]>", r, 1);
    EXPECT_EQ(r.protocolo, u"135260000001");
    EXPECT_EQ(r.chaveAcesso, chave());
    // The check digit, emission form and model are not fields of the line; they are cut from the
    // key: its last digit, its 35th, and its 21st and 22nd.
    EXPECT_EQ(r.digitoChaveAcesso, u"0");
    EXPECT_EQ(r.formaEmissao, u"1");
    EXPECT_EQ(r.modeloDocumento, u"55");
    EXPECT_EQ(r.codigoRetorno, u"100");
    EXPECT_EQ(r.eMailEnviado, u"1");
    EXPECT_EQ(r.destinatariosEmail, u"a@b.com");
    // The cancellation date comes before the authorization date in the line, so swapping the two
    // would go unnoticed without different values.
    EXPECT_EQ(r.dataCancelamento, u"01/12/2026 10:00:00");
    EXPECT_EQ(r.dataAutorizacao, u"02/12/2026 11:00:00");
    EXPECT_EQ(r.numero_documento, u"1201");
    EXPECT_EQ(r.serie_documento, u"1");
    EXPECT_EQ(r.protocoloCancelamento, u"135260000099");
    // The CDATA wrapper is taken off and only the XML is kept.
    EXPECT_EQ(r.xmlDestinatario, xml);
    EXPECT_TRUE(r.dataEncerramento.isEmpty());

    // On the MDF-e tab the same places are the closing date and protocol.
    naAba(tela->TabSheetMDFe);
    // A new result for each reading, so that no value left by the previous line can pass for one
    // that was read.
    ctd::TRetornoManager m;
    cliente().converterSituacaoManager(base + "03/12/2026 12:00:00|935260000001|", m, 1);
    EXPECT_EQ(m.dataEncerramento, u"03/12/2026 12:00:00");
    EXPECT_EQ(m.protocoloEncerramento, u"935260000001");
    EXPECT_TRUE(m.xmlDestinatario.isEmpty());

    // Fields 11 and 12 take the rest of a line without their delimiter; the others read empty.
    naAba(tela->TabSheetNFe);
    ctd::TRetornoManager s;
    // The line ends in "9" without a delimiter and the series is still 9; the absent twelfth field
    // reads empty.
    cliente().converterSituacaoManager("1|" + chave() + "|100|ok|AUTORIZADA|0||||1201|9", s, 1);
    EXPECT_EQ(s.numero_documento, u"1201");
    EXPECT_EQ(s.serie_documento, u"9");
    EXPECT_TRUE(s.protocoloCancelamento.isEmpty());
    ctd::TRetornoManager p;
    cliente().converterSituacaoManager("1|" + chave() + "|100|ok|AUTORIZADA|0||||1201|9|1352", p, 1);
    EXPECT_EQ(p.protocoloCancelamento, u"1352");
    ctd::TRetornoManager curta;
    // Here "100" is the third field and has no closing delimiter, so it is not taken, unlike the
    // series and the cancellation protocol above.
    cliente().converterSituacaoManager("1|" + chave() + "|100", curta, 1);
    EXPECT_TRUE(curta.codigoRetorno.isEmpty()) << "the last field without its delimiter reads empty";
}

TEST_F(ClienteManagerTest, TwoCharacterDelimiterSplitsTheLine)
{
    cliente().delimitador = QStringLiteral("||");
    ctd::TRetornoManager r;
    // With "||" in force, the single bar in "Autorizado|ok" belongs to the text and must not shift
    // the situation to another field.
    cliente().converterSituacaoManager("135||" + chave() + "||100||Autorizado|ok||AUTORIZADA||", r, 1);
    EXPECT_EQ(r.descricaoRetorno, u"Autorizado|ok");
    EXPECT_EQ(r.situacao, u"A");
}

TEST_F(ClienteManagerTest, RecipientXmlIsCutAtItsClosingTag)
{
    // Everything after the closing tag goes, the end of the CDATA and the next field included.
    EXPECT_EQ(cliente().fecharTagsXml(QStringLiteral("<![CDATA[<nfeProc>x</nfeProc>]]>|resto")), u"<nfeProc>x</nfeProc>");
    // Without a closing tag only the opening one is returned: the text behind it is dropped and no
    // closing tag is added.
    EXPECT_EQ(cliente().fecharTagsXml(QStringLiteral("<![CDATA[<nfeProc>sem fim de tag")), u"<nfeProc>");
    // On this tab the closing tag looked for is that of cteProc, so the tab has to be active
    // before the call.
    naAba(tela->TabSheetViagem);
    EXPECT_EQ(cliente().fecharTagsXml(QStringLiteral("<![CDATA[<cteProc>y</cteProc>]]>")), u"<cteProc>y</cteProc>");
}

TEST_F(ClienteManagerTest, EpecRejectionAsksToWaitForTheSharing)
{
    // The empty second argument is the consult text; the final false makes the method read the
    // reply line instead.
    const ctd::TRetornoManager r = cliente().lerRetornoManager(
        5, {}, linha("Rejeitada", QString::fromUtf8("Rejeição: NF-e com EPEC"), chave('4'), "468"), "Normal", false);
    EXPECT_EQ(r.id_documento, 5);
    EXPECT_EQ(r.descricaoRetorno,
              QString::fromUtf8("Rejeição: NF-e com EPEC\nPor Favor Aguarde o Compartilhamento do Evento EPEC pela "
                                "Sefaz Nacional e Realize a Trasmissão da NFe Novamente."));
    // The same kind of line gives EPEC as true when converted directly, so a caller of
    // lerRetornoManager has to go by the added text and not by the flag.
    EXPECT_FALSE(r.EPEC) << "the result does not carry the flag";
    EXPECT_TRUE(r.formaEmissao.isEmpty());
}

// One mode name with the part of a reply that follows the key, and the code and description
// expected when the mode accepts it.
struct CasoContingencia {
    const char* modo;
    const char* linha;
    const char* codigo;     // nullptr: not accepted
    const char* descricao;
};

TEST_F(ClienteManagerTest, ContingencyAcceptanceByModeName)
{
    const QString k = chave();
    // FS-DA takes "Registrada" with 999 but not with 100. CONTINGENCIA takes it without a code and
    // fills in 999. DPEC needs 124 with "Recebido"; EPEC needs 124 and takes "Enviada" as well.
    // The mode name is compared with its case, so "fs-da" is refused, while a lower-case
    // "registrada" in the reply is accepted.
    const CasoContingencia casos[] = {
        {"FS-DA", "Registrada|999", "999", "NFe emitida em Contingência FS-DA"},
        {"FS-DA", "Registrada|100", nullptr, nullptr},
        {"CONTINGENCIA", "registrada", "999", "MDFe emitido em Contingência"},
        {"DPEC", "DPEC|124|Recebido", "124", "NFe emitida em Contingência DPEC"},
        {"DPEC", "DPEC|124|Enviado", nullptr, nullptr},
        {"EPEC", "EPEC|124|Enviada", "124", "NFe emitida em Contingência EPEC"},
        {"EPEC", "EPEC|124|Recebido", "124", "NFe emitida em Contingência EPEC"},
        {"EPEC", "EPEC|100|Recebido", nullptr, nullptr},
        {"Normal", "Registrada|999", nullptr, nullptr},
        {"fs-da", "Registrada|999", nullptr, nullptr},
    };
    for (const CasoContingencia& c : casos) {
        // Puts a protocol and the key in front of the fragment and closes its last field.
        const QString l = "1|" + k + "|" + QString::fromUtf8(c.linha) + "|";
        const ctd::TRetornoManager r = cliente().lerRetornoManager(1, {}, l, QString::fromUtf8(c.modo), false);
        if (!c.codigo) {
            // A refused reply may end in some other situation; it must only not look like an
            // accepted one. An empty descricaoFormaEmissao marks the difference, as acceptance
            // puts the mode name there.
            EXPECT_NE(r.descricaoSituacao, u"Processamento") << c.modo << " " << c.linha;
            EXPECT_TRUE(r.descricaoFormaEmissao.isEmpty()) << c.modo << " " << c.linha;
            continue;
        }
        EXPECT_EQ(r.codigoRetorno, QString::fromUtf8(c.codigo)) << c.modo;
        EXPECT_EQ(r.situacao, u"P") << c.modo;
        EXPECT_EQ(r.descricaoSituacao, u"Processamento") << c.modo;
        EXPECT_EQ(r.descricaoRetorno, QString::fromUtf8(c.descricao)) << c.modo;
        EXPECT_EQ(r.descricaoFormaEmissao, QString::fromUtf8(c.modo)) << c.modo;
    }
}

TEST_F(ClienteManagerTest, ConsultTextGoesToTheReaderOfTheActiveTab)
{
    QStringList lidos;
    // The readers are replaceable functions of the client. These note which of them ran and with
    // what text; the MDF-e one also sets a situation, to show that its result reaches the caller.
    cliente().lerConsultaMDFe = [&](const QString& t, ctd::TRetornoManager& r, double) { lidos << "MDFe:" + t; r.situacao = "E"; };
    cliente().lerConsultaCTe = [&](const QString& t, ctd::TRetornoManager&, double) { lidos << "CTe:" + t; };
    naAba(tela->TabSheetMDFe);
    // The last argument asks for the consult text. The reader gets "consulta", and the reply line
    // passed beside it is not used.
    ctd::TRetornoManager r = cliente().lerRetornoManager(3, QStringLiteral("consulta"), QStringLiteral("linha"), {}, true);
    EXPECT_EQ(r.situacao, u"E");
    // This tab shares the reader of the CT-e.
    naAba(tela->TabSheetViagem);
    cliente().lerRetornoManager(3, QStringLiteral("consulta"), {}, {}, true);
    EXPECT_EQ(lidos, (QStringList{"MDFe:consulta", "CTe:consulta"}));
    naAba(tela->TabSheetNFe);
    // No reader is set for this tab; the consult text itself has the form of a reply line and goes
    // through the same conversion.
    r = cliente().lerRetornoManager(3, linha("Autorizada", "ok"), {}, {}, true);
    EXPECT_EQ(r.situacao, u"A") << "the NF-e consult is read as a reply line";
}

// --- progress log and audit ----------------------------------------------------------------------

TEST_F(ClienteManagerTest, LogLinesAreColouredAndBoldUnlessBlack)
{
    tela->exibirLog(QStringLiteral("Enviando NFe..."), U_ClienteManager::clBlack);
    tela->exibirLog(QStringLiteral("Falha no envio"), U_ClienteManager::clRed);
    EXPECT_EQ(tela->RichProgresso->lines(), (QStringList{"Enviando NFe...", "Falha no envio"}));
    const QTextBlock primeira = tela->RichProgresso->document()->firstBlock();
    const QTextBlock segunda = primeira.next();
    EXPECT_EQ(QTextCursor(primeira).charFormat().fontWeight(), QFont::Normal);
    QTextCursor c(segunda);
    // A text cursor reports the format of the character before it, so it is moved to the end of
    // the line, behind text that was written in bold.
    c.movePosition(QTextCursor::EndOfBlock);
    EXPECT_EQ(c.charFormat().fontWeight(), QFont::Bold);
    EXPECT_EQ(c.charFormat().foreground().color(), QColor(Qt::red));
}

TEST_F(ClienteManagerTest, CountryCode5860AlsoShowsEachNonEmptyLineInAWarning)
{
    host->execute("UPDATE KALVO.CONFIG_KALVO SET CODIGO_PAIS_EMPRESA = 5860");
    // The logged line holds the password, but the box must show it as "senha=***;".
    dialogs->expect(MsgType::Warning, QString::fromUtf8("Ocorreu um erro ao tentar executar o processo solicitado. "
                                                        "Segue abaixo o erro retornado.\nFalha: senha=***;"));
    tela->exibirLog(QStringLiteral("Falha: senha=S3nh@Secreta;"), U_ClienteManager::clRed);
    // An empty line opens no box, so the count below stays at one.
    tela->exibirLog(QString(), U_ClienteManager::clBlack);
    EXPECT_EQ(dialogs->records().size(), 1u);
}

TEST_F(ClienteManagerTest, ReplyAuditRowKeepsTheTextWithItsQuotes)
{
    // Single quotes, an apostrophe and double quotes: the text has to come back exactly as given,
    // neither cut at a quote nor doubled.
    const QString resposta = QStringLiteral("OK|MDF-e 'autorizado'|d'água \"aspas\"");
    TClienteManager::Registra_Log_Retorno(QStringLiteral("F_eDoc"), QStringLiteral("ENVIO MDFE"), resposta);
    EXPECT_EQ(QString::fromStdString(host->scalar("SELECT OBSERVACAO FROM KALVO.LOG_KALVO WHERE FORM = 'F_eDoc' "
                                                  "AND ACTION = 'ENVIO MDFE' AND USUARIO = USER").asText()),
              resposta);
    // Writing the audit row must not leave a transaction open on the connection.
    EXPECT_FALSE(host->inTransaction());
}

TEST_F(ClienteManagerTest, SituationNamesComeFromTheDatabase)
{
    EXPECT_EQ(TClienteManager::descricaoSituacaoEDoc(QStringLiteral("P")), u"Processamento");
    // A code the database does not know gives an empty name, not an error.
    EXPECT_EQ(TClienteManager::descricaoSituacaoEDoc(QStringLiteral("Z")), QString());
    // Callers can append a file name directly, because the path already ends in a slash.
    EXPECT_TRUE(TClienteManager::GetNomeDiretorioTemp().endsWith(u'/'));
}

} // namespace
