// The component screen's retail-coupon settings and the e-document manager server's status and
// modes, against the manager simulator: the set-up on both connections and its refusals in
// order, both status parsers, the mode switches the simulator records, the automatic numbering,
// the points of sale's emission type and its log, the coupon reset, and the password that never
// reaches the tape.
#include <gtest/gtest.h>
#include <iterator>
#include <optional>
#include "platform/db/Database.h"
#include "platform/ui/Controls.h"
#include "tests/fiscal_components/NativoFixture.h"
#include "tests/fiscal_documents/EDocFixture.h"
#include "tests/platform_edoc/EdocTestSupport.h"

namespace {

using namespace nativotest;
using plat::ui::MsgType;
using U_ControleTipoDocumento::TStatusNFCe;
using U_ControleTipoDocumento::TTipoConexao;
using U_eDoc::TOrigemEnvio_Log;

// Gives the tests a component screen for company 2 whose manager settings lead to the simulator.
// The settings sit in two tables, the company's and the points of sale's, and
// setarParametrosEDocNFCe has to be called before the manager is used; the constructor does not do
// it.
class ManagerNativo : public edoctest::EDocTest {
protected:
    ManagerNativo()
    {
        // The points of sale's connection borrows the test's database instead of opening its own,
        // so the destructor releases it before the member is destroyed.
        pdv.adopt(host);
        // The port is known only once the simulator runs, so it is written here. This table is
        // filled for company 2 and the points of sale's for company 1, which lets a test tell by
        // the company which of the two was read.
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = :porta, EDOC_GRUPO = :grupo, "
                      "EDOC_USUARIO = :usuario, EDOC_SENHA = :senha, EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 2",
                      {sim.port(), edoctest::kGrupo, edoctest::kUsuario, edoctest::kSenha});
        host->execute("UPDATE KALVO_PDV.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = :porta, EDOC_GRUPO = :grupo, "
                      "EDOC_USUARIO = :usuario, EDOC_SENHA = :senha, EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 1",
                      {sim.port(), edoctest::kGrupo, edoctest::kUsuario, edoctest::kSenha});
        tela = dynamic_cast<TF_eDoc_Nativo*>(cria(2));
    }
    ~ManagerNativo() override { pdv.release(); }

    // The usual set-up from the company's settings. Its origin, oeGerenciadoreDOC, is the one
    // later checks compare with to see that a refused set-up left it alone.
    void configurar() { tela->setarParametrosEDocNFCe(2, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oeGerenciadoreDOC); }
    // The latest request whose path contains the fragment, or nothing if there is none.
    // "/nfce/modo" also finds "/ManagerAPIWeb/nfce/modo".
    std::optional<edocsim::LoggedRequest> ultimo(const std::string& trecho)
    {
        std::optional<edocsim::LoggedRequest> r;
        // Goes through the whole log and overwrites the result on each match, so the last one
        // remains.
        for (const edocsim::LoggedRequest& l : sim.log())
            if (l.path.find(trecho) != std::string::npos) r = l;
        return r;
    }
    // Taken before and after a call, this count shows whether the call sent a request.
    int pedidos(const std::string& trecho)
    {
        int n = 0;
        for (const edocsim::LoggedRequest& l : sim.log()) n += l.path.find(trecho) != std::string::npos;
        return n;
    }

    plat::db::Database pdv{QStringLiteral("PDV")};
    TF_eDoc_Nativo* tela = nullptr;
    // The tape a caller hands to the status queries, separate from the screen's own RichProgresso.
    plat::ui::RichLog fita;
};

// ---------------------------------------------------------------- set-up

TEST_F(ManagerNativo, SetupTakesTheCompanysOrThePointOfSalesSettings)
{
    struct Caso {
        const char* nome;
        TTipoConexao tipo;
        int empresa;
        const char* cnpj;
    };
    // tcBDE reads the company's table and tcDBE the points of sale's. The company identifier in
    // the cookie differs between the two cases and so proves which row was used.
    for (const Caso& c : {Caso{"Company", TTipoConexao::tcBDE, 2, "47318625000240"},
                          Caso{"PointOfSale", TTipoConexao::tcDBE, 1, "47318625000160"}}) {
        SCOPED_TRACE(c.nome);
        // The points of sale's connection is passed in both cases, so it is the connection type
        // that decides and not the presence of the database.
        tela->setarParametrosEDocNFCe(c.empresa, c.tipo, 1, TOrigemEnvio_Log::oeThreadEnvio, &pdv);
        EXPECT_EQ(tela->manager().ServerURL.toStdString(), "http://127.0.0.1:" + std::to_string(sim.port()));
        EXPECT_EQ(tela->manager().delimitador, QStringLiteral("|"));
        EXPECT_EQ(tela->FtipoConexao(), c.tipo);
        EXPECT_EQ(tela->fOrigemEnvioNota(), TOrigemEnvio_Log::oeThreadEnvio);
        // Does more than check the result: it sends the request whose cookie is examined below.
        EXPECT_TRUE(tela->verificarManagerAtivoNFCe());
        const std::optional<edocsim::LoggedRequest> r = ultimo("/nfce/modo");
        ASSERT_TRUE(r);
        // Compared as one string, so the order of the parts, the separators and the closing
        // semicolon count as well.
        EXPECT_EQ(r->cookie, "ManagerAPIWeb=cnpj=" + std::string(c.cnpj) + "&grupo=" + edoctest::kGrupo
                                 + "&usuario=" + edoctest::kUsuario + "&senha=" + edoctest::kSenha + ";");
        EXPECT_EQ(r->cookieLines, 1);
    }
}

TEST_F(ManagerNativo, MissingSettingsAreRefusedInOrderAndKeepTheSession)
{
    // A good set-up comes first, so that there is a session the refusals could damage.
    configurar();
    const QString endereco = tela->manager().ServerURL;
    struct Caso {
        const char* coluna;
        const char* mensagem;
    };
    // The order of the rows is the order in which the settings are checked, and the loop relies on
    // it.
    const Caso casos[] = {
        {"EDOC_HOST", "Atenção! Host não configurado!"},       {"EDOC_PORTA", "Atenção! Porta não configurada!"},
        {"EDOC_GRUPO", "Atenção! Grupo não configurado!"},     {"EDOC_USUARIO", "Atenção! Usuario não configurado!"},
        {"EDOC_SENHA", "Atenção! Senha não configurada!"},     {"EDOC_DELIMITADOR", "Atenção! Delimitador não configurado!"},
    };
    // The settings from each one on left blank: the first of them is named.
    for (size_t i = 0; i < std::size(casos); ++i) {
        SCOPED_TRACE(casos[i].coluna);
        // Fills the whole row again, so blanks of the previous round do not remain. Port 1 differs
        // from the simulator's, so a set-up that stored the address before refusing would change
        // ServerURL.
        host->execute("UPDATE KALVO_NFE.PARAMETROS SET EDOC_HOST = '127.0.0.1', EDOC_PORTA = 1, EDOC_GRUPO = 'G', "
                      "EDOC_USUARIO = 'U', EDOC_SENHA = 'S', EDOC_DELIMITADOR = '|' WHERE CODIGO_EMPRESA = 2");
        // In the round for EDOC_GRUPO, for example, host and port are filled and the group, user,
        // password and delimiter are blank; the message has to name the group.
        for (size_t j = i; j < std::size(casos); ++j)
            host->execute(std::string("UPDATE KALVO_NFE.PARAMETROS SET ") + casos[j].coluna + " = NULL WHERE CODIGO_EMPRESA = 2");
        EXPECT_EQ(edoc_test::failureText([&] {
                      // oePDV differs from the origin configurar stored, so an origin saved too
                      // early would show in the check below.
                      tela->setarParametrosEDocNFCe(2, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oePDV);
                  }),
                  texto(casos[i].mensagem));
        EXPECT_EQ(tela->manager().ServerURL, endereco);
        EXPECT_EQ(tela->fOrigemEnvioNota(), TOrigemEnvio_Log::oeGerenciadoreDOC) << "the origin of the last good set-up";
    }
    // A company without parameters changes nothing.
    tela->setarParametrosEDocNFCe(99, TTipoConexao::tcBDE, 0, TOrigemEnvio_Log::oePDV);
    // The call for company 99 returns without an exception: a missing row is passed over silently,
    // while a row with a blank setting is refused.
    EXPECT_EQ(tela->manager().ServerURL, endereco);
    EXPECT_EQ(tela->fOrigemEnvioNota(), TOrigemEnvio_Log::oeGerenciadoreDOC);
}

// ---------------------------------------------------------------- status replies

struct Status {
    const char* nome;
    // Chooses the parser: ValidarStatusNFeParametros when true, ValidarStatusNFCe when false.
    bool nfe;
    const char* resposta;
    const char* ambiente;
    // The expected mode number; 0 stands both for Normal and for a mode the parser does not
    // recognise.
    int modo;
    const char* scan;
    const char* sefaz;
};
// Found by the test framework when it prints a parameter, which then appears by its name and not
// as raw bytes.
void PrintTo(const Status& s, std::ostream* os) { *os << s.nome; }

// Needs neither screen nor simulator, because both parsers are static and work on the reply text
// alone.
class StatusNativo : public ::testing::TestWithParam<Status> {};

TEST_P(StatusNativo, ReplyGivesEnvironmentModeAndSituations)
{
    const Status& c = GetParam();
    const QString r = texto(c.resposta);
    const TStatusNFCe s = c.nfe ? TF_eDoc_Nativo::ValidarStatusNFeParametros(r) : TF_eDoc_Nativo::ValidarStatusNFCe(r);
    EXPECT_EQ(s.Ambiente, texto(c.ambiente));
    EXPECT_EQ(s.Modo, c.modo);
    EXPECT_EQ(s.SitScan, texto(c.scan));
    EXPECT_EQ(s.SitSefaz, texto(c.sefaz));
}

// The mode is joined by literal concatenation, so the argument has to be a string literal. In this
// form the situation is a part of its own after "NORMAL=SIM|".
#define NFCE(modo) "AMBIENTE=Homologação|MODOATUAL=" modo "|NORMAL=SIM|107 - Em Operação|\r\n[Estatística]\r\nDocumentos=1"
// Here the situation stands inside the NORMAL part, after "Status Sefaz: ", and the SCAN part is
// built the same way with "Status SCAN: ".
#define NFE(modo) "AMBIENTE=Produção|MODOATUAL=" modo "|SCAN=Status SCAN: 107 - ok|NORMAL=Status Sefaz: 107 - Em Operação|\r\n[Estatística]"
// Mode names match by exact case: "normal" is not recognised. FSDA gives 1, DPEC 2 and SCAN 3 in
// both parsers; FS as 1 is tried on the coupon one, and SVCAN, EPEC (4) and SVCRS (5) count on the
// NFE one, while SVCAN leaves the coupon mode at 0. Two parts depend on what follows them: without
// "[Estatística]" the SitSefaz value stays empty, and without MODOATUAL the environment does too.
// In "SCAN=NAO|Sem SCAN|" the value is what comes after "NAO|".
INSTANTIATE_TEST_SUITE_P(
    Replies, StatusNativo,
    ::testing::Values(
        Status{"NfceNormal", false, NFCE("Normal"), "Homologação", 0, "", "107 - Em Operação"},
        Status{"NfceFsda", false, NFCE("FSDA"), "Homologação", 1, "", "107 - Em Operação"},
        Status{"NfceFs", false, NFCE("FS"), "Homologação", 1, "", "107 - Em Operação"},
        Status{"NfceDpec", false, NFCE("DPEC"), "Homologação", 2, "", "107 - Em Operação"},
        Status{"NfceScan", false, NFCE("SCAN"), "Homologação", 3, "", "107 - Em Operação"},
        Status{"NfceSvcanKeepsTheMode", false, NFCE("SVCAN"), "Homologação", 0, "", "107 - Em Operação"},
        Status{"NfceLowerCaseKeepsTheMode", false, NFCE("normal"), "Homologação", 0, "", "107 - Em Operação"},
        Status{"NfceScanPartFourPastItsSign", false,
               "AMBIENTE=Homologação|MODOATUAL=DPEC|NORMAL=SIM|SCAN=NAO|Sem SCAN|NORMAL=SIM|107 - ok|[Estatística]",
               "Homologação", 2, "Sem SCAN", "107 - ok"},
        Status{"NfceWithoutStatistics", false, "AMBIENTE=Homologação|MODOATUAL=FSDA|NORMAL=SIM|107 - Em Operação|",
               "Homologação", 1, "", ""},
        Status{"NfceWithoutMode", false, "AMBIENTE=Homologação|NORMAL=SIM|107 - ok|[Estatística]", "", 0, "", "107 - ok"},
        Status{"NfceEmpty", false, "", "", 0, "", ""},
        Status{"NfeNormal", true, NFE("Normal"), "Produção", 0, "107 - ok", "107 - Em Operação"},
        Status{"NfeFsda", true, NFE("FSDA"), "Produção", 1, "107 - ok", "107 - Em Operação"},
        Status{"NfeDpec", true, NFE("DPEC"), "Produção", 2, "107 - ok", "107 - Em Operação"},
        Status{"NfeScan", true, NFE("SCAN"), "Produção", 3, "107 - ok", "107 - Em Operação"},
        Status{"NfeSvcan", true, NFE("SVCAN"), "Produção", 4, "107 - ok", "107 - Em Operação"},
        Status{"NfeEpec", true, NFE("EPEC"), "Produção", 4, "107 - ok", "107 - Em Operação"},
        Status{"NfeSvcrs", true, NFE("SVCRS"), "Produção", 5, "107 - ok", "107 - Em Operação"},
        Status{"NfeUnknownKeepsTheMode", true, NFE("NFF"), "Produção", 0, "107 - ok", "107 - Em Operação"},
        Status{"NfeWithoutScan", true, "AMBIENTE=Produção|MODOATUAL=Normal|NORMAL=Status Sefaz: 107 - ok|[Estatística]",
               "Produção", 0, "", "107 - ok"},
        Status{"NfeWithoutStatistics", true, "AMBIENTE=Produção|MODOATUAL=Normal|SCAN=Status SCAN: 1|NORMAL=Status Sefaz: 2|",
               "Produção", 0, "1", ""}),
    [](const auto& info) { return std::string(info.param.nome); });
#undef NFCE
#undef NFE

TEST_F(ManagerNativo, StatusQueriesReadTheSimulatorsRepliesAndWriteOnlyTheTape)
{
    configurar();
    // Code 5 is sent as FSDA, which the status query then reads back as mode 1. The other kind is
    // set to SVCAN, mode 4, so a query that asked for the wrong kind would show.
    tela->SetarModoManagerNFCe(QStringLiteral("5"));
    sim.setMode("nfe", "SVCAN");
    const TStatusNFCe nfce = tela->ConsultarStatusNFCe(&fita);
    EXPECT_EQ(nfce.Modo, 1);
    EXPECT_EQ(nfce.Ambiente, texto("Homologação"));
    EXPECT_EQ(nfce.SitSefaz, texto("107 - Serviço em Operação"));
    const TStatusNFCe nfe = tela->ConsultarStatusNFe(&fita);
    EXPECT_EQ(nfe.Modo, 4);
    EXPECT_EQ(nfe.SitScan, texto("107 - Serviço SCAN em Operação"));
    // Both queries wrote on the same tape, so it holds the two replies one after the other.
    const QString tape = fita.toPlainText();
    EXPECT_TRUE(tape.startsWith(texto("   Consultando Status do Serviço...")));
    EXPECT_TRUE(tape.contains(QStringLiteral("MODOATUAL=FSDA")));
    EXPECT_TRUE(tape.contains(QStringLiteral("MODOATUAL=SVCAN")));
    EXPECT_FALSE(tape.contains(QString::fromStdString(edoctest::kSenha)));
    EXPECT_TRUE(tela->RichProgresso->toPlainText().isEmpty()) << "the coupon operations write on the caller's tape";
    // This variant returns the reply as text and takes no tape; the caller parses it.
    EXPECT_TRUE(tela->ConsultarStatusNFeParametros().contains(QStringLiteral("MODOATUAL=SVCAN")));

    // A reply that quotes the cookie reaches the tape with the password masked.
    edocsim::PathFailure eco;
    eco.text = "Cookie recusado: ManagerAPIWeb=cnpj=1&senha=" + edoctest::kSenha + ";";
    sim.failPath("/ManagerAPIWeb/nfce/status", eco);
    tela->ConsultarStatusNFCe(&fita);
    // The tape was not cleared, so this covers the earlier requests as well as the echoed cookie.
    EXPECT_FALSE(fita.toPlainText().contains(QString::fromStdString(edoctest::kSenha)));
    EXPECT_TRUE(fita.toPlainText().contains(QStringLiteral("senha=***")));
}

TEST_F(ManagerNativo, ExpiredCertificateShowsThePanelAndReadsNothing)
{
    configurar();
    // A date in the past, so the result does not depend on the day the test runs.
    sim.setCertificateExpiry("nfe", "01/01/2020 10:00:00");
    const TStatusNFCe s = tela->ConsultarStatusNFe(&fita);
    EXPECT_TRUE(s.Ambiente.isEmpty());
    // Asks whether the panel would show within the screen. The screen itself is not opened here,
    // so isVisible would be false either way.
    EXPECT_TRUE(tela->pnlStatusComunicacaoManager->isVisibleTo(tela));
    EXPECT_TRUE(tela->MemoMensagemFalhaComunicacao->toPlainText().contains(texto("Atenção! Certificado vencido em 01/01/2020")));
    EXPECT_TRUE(tela->ConsultarStatusNFeParametros().isEmpty());
    sim.setCertificateExpiry("nfe", "");
    // The panel is not hidden by the expiry being removed but by the next query that gets a proper
    // reply.
    tela->ConsultarStatusNFe(&fita);
    EXPECT_FALSE(tela->pnlStatusComunicacaoManager->isVisibleTo(tela));
}

// ---------------------------------------------------------------- modes

TEST_F(ManagerNativo, ModeSwitchesReachTheSimulatorAndAreReported)
{
    configurar();
    // Pairs of code given and query sent: 5 becomes FSDA, 9 becomes 10, and 2, which has no
    // counterpart, still sends a request with an empty mode.
    for (const auto& [modo, enviado] : std::vector<std::pair<const char*, const char*>>{
             {"1", "modo=1"}, {"5", "modo=FSDA"}, {"9", "modo=10"}, {"2", "modo="}}) {
        SCOPED_TRACE(modo);
        tela->SetarModoManagerNFCe(QString::fromLatin1(modo));
        const std::optional<edocsim::LoggedRequest> r = ultimo("/nfce/modo");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->query, enviado);
    }
    struct Caso {
        const char* modo;
        const char* enviado;
        const char* aviso;
    };
    // The screen's caption is not what is sent: "FS-DA" goes out as "FSDA". The two contingency
    // notices end in a carriage return and the one for Normal does not. The parameter is spelled
    // "Modo" here and "modo" for the coupon.
    const Caso casos[] = {
        {"FS-DA", "Modo=FSDA", "Modo de Emissão alterado com sucesso para Contingência FS-DA\r"},
        {"EPEC", "Modo=EPEC", "Modo de Emissão alterado com sucesso para Contingência EPEC\r"},
        {"Normal", "Modo=Normal", "Modo de Emissão alterado com sucesso para Normal"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.modo);
        dialogs->expect(MsgType::Information, texto(c.aviso));
        tela->AlterarModoNFeParametros(texto(c.modo));
        const std::optional<edocsim::LoggedRequest> r = ultimo("/nfe/modo");
        ASSERT_TRUE(r);
        EXPECT_EQ(r->query, c.enviado);
        // Compares the complete text of the box, including whether it ends in the carriage return.
        EXPECT_EQ(dialogs->records().back().request.text, texto(c.aviso));
    }
    // Holds because Normal is the last row of the table; another order would leave the simulator
    // in a contingency mode.
    EXPECT_EQ(sim.mode("nfe"), "Normal");
    const int antes = pedidos("/nfe/modo");
    tela->AlterarModoNFeParametros(QString());
    EXPECT_EQ(pedidos("/nfe/modo"), antes) << "no mode, no request";

    // A refused switch is shown as such, never raised.
    dialogs->expect(MsgType::Error, texto("Problemas ao alterar Modo!\r"));
    EXPECT_NO_THROW(tela->AlterarModoNFeParametros(QStringLiteral("SVCXX")));
    edocsim::PathFailure recusa;
    recusa.failure = edocsim::Failure::Refuse;
    // The first failure is a mode the simulator does not accept, this one a refusal of the path
    // itself. Both end in the same message and no exception.
    sim.failPath("/ManagerAPIWeb/nfce/modo", recusa);
    dialogs->expect(MsgType::Error, texto("Problemas ao alterar Modo!\r"));
    EXPECT_NO_THROW(tela->SetarModoManagerNFCe(QStringLiteral("1")));
}

TEST_F(ManagerNativo, ManagerIsActiveUnlessItsModeReplyIsAnException)
{
    configurar();
    EXPECT_TRUE(tela->verificarManagerAtivoNFCe());
    // Set for one kind only, so the two replies differ and each query is shown to read its own
    // kind.
    sim.setConfig("nfe", "NumeroAutomatico", "1");
    EXPECT_TRUE(tela->ConsultaFormaEmissaoNFE().contains(QStringLiteral("NumeroAutomatico=1")));
    EXPECT_TRUE(tela->ConsultaFormaEmissaoNFCE().contains(QStringLiteral("NumeroAutomatico=0")));
    sim.failPath("/ManagerAPIWeb/nfce/modo", edocsim::PathFailure{});
    // The failed reply turns into false and does not reach the caller as an exception.
    EXPECT_FALSE(tela->verificarManagerAtivoNFCe());
}

TEST_F(ManagerNativo, AutomaticNumberingOfEachKindInItsExactCase)
{
    configurar();
    // Two of the four kinds are switched on, so the expected values alternate and a query to the
    // wrong path would give the wrong one.
    sim.setConfig("nfce", "NumeroAutomatico", "1");
    sim.setConfig("mdfe", "NumeroAutomatico", "1");
    struct Caso {
        const char* tipo;
        const char* caminho;   // nullptr: no request
        const char* valor;
    };
    const Caso casos[] = {
        {"NFCE", "/ManagerAPIWeb/nfce/modo", "1"}, {"NFE", "/ManagerAPIWeb/nfe/modo", "0"},
        {"MDFE", "/ManagerAPIWeb/mdfe/modo", "1"}, {"CTE", "/ManagerAPIWeb/cte/modo", "0"},
        {"nfe", nullptr, ""},                      {"NFSE", nullptr, ""},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.tipo);
        const size_t antes = sim.log().size();
        // A start value no reply gives: for an unknown kind the method has to empty the variable,
        // not leave it untouched.
        QString valor = QStringLiteral("?");
        tela->obterNumeracaoAutomatica(QString::fromLatin1(c.tipo), valor);
        EXPECT_EQ(valor, QString::fromLatin1(c.valor));
        const std::vector<edocsim::LoggedRequest> log = sim.log();
        if (!c.caminho) {
            EXPECT_EQ(log.size(), antes);
            // Without a request of its own, the last log entry belongs to an earlier row and must
            // not be compared.
            continue;
        }
        // Exactly one request, and an assertion because the lines below take the last entry to be
        // this row's.
        ASSERT_EQ(log.size(), antes + 1);
        EXPECT_EQ(log.back().path, c.caminho);
        EXPECT_EQ(log.back().query, "GetConfig=1");
    }
}

// ---------------------------------------------------------------- points of sale and coupons

TEST_F(ManagerNativo, EmissionTypeOfTheActivePointsOfSaleAndItsLog)
{
    tela->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV, &pdv);
    // The apostrophe and the semicolon would break a statement that had the reason pasted into its
    // text.
    const QString motivo = texto("Queda d'água na rede; sem internet");
    tela->AtualizarTipoEmissaoPDVs(QStringLiteral("9"), TTipoConexao::tcBDE, 1, motivo, plat::DateTime::encode(2026, 12, 19, 8, 15));
    EXPECT_EQ(host->scalar("SELECT COUNT(*) FROM KALVO_PDV.PDV WHERE CODIGO_EMPRESA = 1 AND TIPO_EMISSAO = '9' "
                           "AND CONTINGENCIA_MOTIVO = :m", {motivo.toStdString()}).asInteger(), 3)
        << "the typed reason with its quote stored unchanged";
    // Point of sale 2 is the one that made the change. The call takes no date, and the time
    // expected in the log is the one given to AtualizarTipoEmissaoPDVs above.
    tela->InserirLogTipoEmissao(2, 9, 7, 1, motivo, QStringLiteral("CAIXA03"), QStringLiteral("OFFLINE"), TTipoConexao::tcDBE);
    auto motivoDe = [&](int seq) {
        return QString::fromStdString(
            host->scalar("SELECT MOTIVO FROM KALVO_PDV.PDV_LOG_TIPO_EMISSAO WHERE SEQUENCIAL_PDV = :s", {seq}).asText());
    };
    // Counts distinct numbers, so two rows sharing one would give 1. Three points of sale were
    // updated above, but two are logged.
    EXPECT_EQ(host->scalar("SELECT COUNT(DISTINCT ID_PDV_LOG_TIPO_EMISSAO) FROM KALVO_PDV.PDV_LOG_TIPO_EMISSAO").asInteger(), 2)
        << "the two online points of sale, each with a new number";
    EXPECT_EQ(motivoDe(2), motivo) << "the point of sale that changed it";
    // The other point of sale gets the reason with a prefix naming number 2, the one that changed
    // it. The two spaces before the number belong to the stored text.
    EXPECT_EQ(motivoDe(1), texto("Tipo Emissão Alterado pelo PDV:  2 Motivo: ") + motivo);
    EXPECT_EQ(host->scalar("SELECT TO_CHAR(MAX(DATA), 'DD/MM/YYYY HH24:MI') FROM KALVO_PDV.PDV_LOG_TIPO_EMISSAO").asText(),
              "19/12/2026 08:15");
}

TEST_F(ManagerNativo, CouponGoesBackToNotTransmitted)
{
    tela->setarParametrosEDocNFCe(1, TTipoConexao::tcDBE, 1, TOrigemEnvio_Log::oePDV, &pdv);
    // Moved away from B first, so that finding B afterwards proves the update.
    host->execute("UPDATE KALVO_PDV.CUPOM SET SITUACAO = 'D' WHERE ID_CUPOM = 5101");
    tela->setarSituacaoCupomNaoTransmitido(5101);
    EXPECT_EQ(host->scalar("SELECT SITUACAO FROM KALVO_PDV.CUPOM WHERE ID_CUPOM = 5101").asText(), "B");
    // Renaming the column makes the same update fail in the database, which is how the error path
    // is reached.
    host->execute("ALTER TABLE KALVO_PDV.CUPOM RENAME COLUMN SITUACAO TO SITUACAO_ANTIGA");
    const QString erro = edoc_test::failureText([&] { tela->setarSituacaoCupomNaoTransmitido(5101); });
    // Compares the beginning alone, up to the carriage return; what follows it is left open.
    EXPECT_TRUE(erro.startsWith(texto("Problemas ao setar a situação da NFCe para Não Transmitido\r"))) << erro.toStdString();
}

} // namespace
