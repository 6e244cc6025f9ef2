// The SOAP trip service of layout "R" against its simulator: the trip of manifest 7850 as it goes
// and as its envelope copy holds it (golden), deliveries with their estimates and sums, a
// customer's invoices without a place under its own-address delivery only, the manifest's updates
// of accepted and refused sends and cancels, the settings' messages, the plain-http warning, and
// the process's decimal separator, which no case changes.
#include <gtest/gtest.h>
#include <QRegularExpression>
#include "frame/GlobalRegistry.h"
#include "platform/core/Formats.h"
#include "platform/ui/Controls.h"
#include "tests/trip_monitoring/Golden.h"
#include "tests/trip_monitoring/Viagem.h"
#include "tools/kalvo-sim-soap-viagem/ViagemSimulator.h"
#include "trip_monitoring/U_IntegracaoMonitoramento.h"
#include "trip_monitoring/api/MonitoramentoViagem.h"
#include "tests/support/Text.h"

namespace {

namespace im = U_IntegracaoMonitoramento;

using kalvotest::u;

// The simulator's login, the parameters row and the searches for the password in texts all take it
// from here, so a match in a copy or a warning can only be the password that was set up.
const std::string kSenha = "s3nha-viagem-77ab";

// The library's log lines while a case runs.
QStringList avisos;
// Qt takes a plain function as its message handler, which is why the lines go to a list outside
// the fixture. Type and context are dropped: a debug line counts as much as a warning for the
// cases that look at the list's size.
void captura(QtMsgType, const QMessageLogContext&, const QString& texto) { avisos << texto; }

// Fixture for company 5 and manifest 7850. Each case gets its own simulator, the company's
// parameters pointed at it, and a message handler that lasts as long as the case.
class SoapTrip : public librarytest::LibraryTest {
protected:
    SoapTrip() : LibraryTest(true)
    {
        sync();
        const kalvotest::TestTls& tls = kalvotest::testTls();
        viagemsim::Options o;
        o.certFile = tls.certFile;
        o.keyFile = tls.keyFile;
        // No port is fixed here; the case that needs plain http asks the simulator for it through
        // httpPort().
        o.httpPort = 0;
        o.user = "rioclarete.viagens";
        o.password = kSenha;
        sim = std::make_unique<viagemsim::ViagemSimulator>(o);
        sim->start();
        env.set("KALVO_CA_FILE", tls.caFile);
        // The address can be written to the parameters only after start(), since it is the running
        // simulator that reports it.
        endereco(sim->address());
        // Read before the case does anything, so that the destructor can compare against it.
        separador_ = plat::formatSettings().decimalSeparator;
        // The list outlives the fixture, so lines of the case before would still be in it. It is
        // emptied before the handler goes in, which also keeps this set-up's own lines out.
        avisos.clear();
        anterior_ = qInstallMessageHandler(captura);
    }
    ~SoapTrip() override
    {
        // The handler goes back first, so lines written while the simulator stops no longer reach
        // the list. The check after it has to be an EXPECT, as the stopping kind of assertion
        // can't be used in a destructor.
        qInstallMessageHandler(anterior_);
        EXPECT_EQ(plat::formatSettings().decimalSeparator, separador_);
        sim->stop();
    }
    // Writes the password together with the address. Each call therefore also puts back a password
    // that an earlier step changed or set to NULL, which the table of replies and settings relies
    // on.
    void endereco(const std::string& url)
    {
        sql(QStringLiteral("UPDATE KALVO_VEN.PARAMETROS SET WEB_SERVICE_URL = :p1, WEB_SERVICE_SENHA = :p2 WHERE CODIGO_EMPRESA = 5"),
            {QString::fromStdString(url), QString::fromStdString(kSenha)});
    }
    void sql(const QString& texto, const QStringList& valores = {}) { viagemtest::executarSql(texto, valores); }
    QString valor(const QString& texto) { return viagemtest::valorSql(texto); }
    // The manifest's monitoring columns as one text: status, protocol, date and user of the send,
    // date and user of the cancel. A date becomes the word "data" because its value changes with
    // each run, and a null leaves its place empty. An accepted send gives "A|910001|data|KALVO||",
    // an untouched manifest "-|||||".
    QString romaneio()
    {
        return valor(QStringLiteral("SELECT NVL(STATUS_MONITORAMENTO, '-') || '|' || PROTOCOLO_ENVIO_MONI || '|' ||"
                                    " DECODE(DATA_ENVIO_MONITORAMENTO, NULL, '', 'data') || '|' || USUARIO_ENVIO_MONITORAMENTO || '|' ||"
                                    " DECODE(DATA_CANCELAMENTO_MONI, NULL, '', 'data') || '|' || USUARIO_CANCELAMENTO_MONI"
                                    "  FROM KALVO_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7850"));
    }
    struct Envio {
        QString enviado, retorno, mensagem;
        int codigo = 0;
    };
    // Sends manifest 7850 and gathers the four results. With gravar false the manifest's row stays
    // as it was.
    Envio envia(double empresa = 5, bool gravar = true)
    {
        Envio e;
        // None of the expected codes is 99, so a send that leaves the code alone doesn't pass for
        // one that set it.
        e.codigo = 99;
        im::enviarViagemMonitoramento(e.enviado, e.retorno, e.codigo, e.mensagem, gravar, 7850, empresa);
        return e;
    }
    // The last request, because the simulator's log grows with each call. The empty text covers a
    // case without any request, where back() would be undefined.
    std::string pedido() const { return sim->log().empty() ? std::string() : sim->log().back().body; }

    kalvotest::EnvGuard env;
    std::unique_ptr<viagemsim::ViagemSimulator> sim;

private:
    QChar separador_;
    QtMessageHandler anterior_ = nullptr;
};

// The copy's local date and time of a value the database handed over as UTC.
QString local(const char* utc)
{
    // The trailing Z makes Qt read the text as UTC, and toLocalTime then moves it by the machine's
    // offset. Three hours behind UTC, 2026-12-22T09:30:00Z gives 2026-12-22 06:30:00, and midnight
    // of 2026-12-15 falls on the day before.
    return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate).toLocalTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
}

// The days-to-expiry figure depends on today.
QString semDias(QString t)
{
    // The optional minus keeps the replacement working once the expiry date has passed and the
    // figure turns negative.
    static const QRegularExpression dias(QStringLiteral("<DiasValidade>-?\\d+</DiasValidade>"));
    return t.replace(dias, QStringLiteral("<DiasValidade>D</DiasValidade>"));
}

TEST_F(SoapTrip, SendsTheManifestsTripAndKeepsBothCopies)
{
    const Envio e = envia();
    // The id of the service's reply serves three times: as the code, at the head of the message
    // and as the protocol in the manifest's row.
    EXPECT_EQ(e.codigo, 910001);
    EXPECT_EQ(e.mensagem, u("910001 - Viagem importada com sucesso"));
    EXPECT_EQ(romaneio(), QStringLiteral("A|910001|data|KALVO||"));
    // The request as it went over the wire does carry the password, so it is swapped for a fixed
    // word before the comparison. Its dates are still in UTC and need no step of their own.
    viagemtest::confereGolden(QStringLiteral("importar_viagem_7850.xml"),
                              semDias(QString::fromStdString(pedido())).replace(QString::fromStdString(kSenha), QStringLiteral("SENHA")));
    // The copy turns the dates to local time and never holds the password.
    QString copia = semDias(e.enviado);
    // Turns each local time back into its UTC clock time so that the golden copy doesn't depend on
    // the machine's time zone: the local form of 2026-12-22T09:30:00Z becomes 2026-12-22 09:30:00.
    // Another date in the trip's data needs an entry here.
    for (const char* d : {"2026-12-22T09:30:00Z", "2026-12-22T07:00:00Z", "2026-12-15T00:00:00Z", "2027-01-15T00:00:00Z"})
        copia.replace(local(d), QString::fromLatin1(d).replace(QLatin1Char('T'), QLatin1Char(' ')).remove(QLatin1Char('Z')));
    viagemtest::confereGolden(QStringLiteral("importar_viagem_7850_copia.xml"),
                              copia.replace(QString::fromStdString(sim->address()), QStringLiteral("WEB_SERVICE_URL")));
    EXPECT_FALSE(e.enviado.contains(QString::fromStdString(kSenha)));
    // The login stays readable and the password's element is kept, but empty.
    EXPECT_TRUE(e.enviado.contains(u("<Login>rioclarete.viagens</Login><Senha/>")));
    // The reply is compared whole. Its namespace is the simulator's own address, and
    // ImportarViagemResponse holds an element of the same name.
    EXPECT_EQ(e.retorno, u("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                           "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><soap:Body>"
                           "<ImportarViagemResponse xmlns=\"") + QString::fromStdString(sim->address())
                             + u("\"><ImportarViagemResponse><Id>910001</Id><Mensagem>Viagem importada com sucesso</Mensagem>"
                                 "<Identificador>7850</Identificador></ImportarViagemResponse></ImportarViagemResponse></soap:Body></soap:Envelope>"));
    // The row must hold the same texts that the call handed back, not a second rendering of them.
    EXPECT_EQ(valor(QStringLiteral("SELECT XML_ENVIO_MONITORAMENTO FROM KALVO_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7850")), e.enviado);
    EXPECT_EQ(valor(QStringLiteral("SELECT XML_RETORNO_MONITORAMENTO FROM KALVO_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7850")), e.retorno);
    // Over TLS the list of log lines stays empty; the plain-http case below is the counterpart.
    EXPECT_TRUE(sim->log().back().secure);
    EXPECT_TRUE(avisos.isEmpty()) << avisos.join(QLatin1Char('\n')).toStdString();
}

TEST_F(SoapTrip, DeliveriesShareTheEstimatesAndSumWithOneDecimal)
{
    WSIntegracaoRavex::Viagem v;
    // Only builds the trip and sends nothing, so the checks look at the fields before they become
    // XML.
    im::montarViagemMonitoramento(v, 7850);
    ASSERT_TRUE(v.Entregas);
    // A stopping assertion, as the two at() calls below need both deliveries to exist.
    ASSERT_EQ(v.Entregas->size(), 2u);
    // In loading order: the place's delivery (order loaded second) before the own address's
    // (loaded third).
    const WSIntegracaoRavex::Entrega& local = v.Entregas->at(0);
    const WSIntegracaoRavex::Entrega& propria = v.Entregas->at(1);
    // 12.34 + 0.05 gives 12.4; the place's delivery holds only its own invoice.
    EXPECT_EQ(propria.Valor->text, u("12.4"));
    // These are the two amounts of the sum above: 12.39, rounded to one decimal, is 12.4.
    EXPECT_EQ(propria.NotasFiscais->size(), 2u);
    ASSERT_EQ(local.NotasFiscais->size(), 1u);
    EXPECT_EQ(local.NotasFiscais->front().Numero, u("8852"));
    EXPECT_EQ(local.Codigo, u("BJ-02"));
    EXPECT_EQ(propria.Codigo, u("07526557000100"));
    // Start and end are the manifest's, not a delivery's: both deliveries and the trip itself show
    // 09:30 UTC.
    EXPECT_EQ(propria.EstimativaInicio->text(), local.EstimativaInicio->text());
    EXPECT_EQ(propria.EstimativaFim->text(), u("2026-12-22T09:30:00.000Z"));
    EXPECT_EQ(v.Valor->text, u("1619.9"));
    EXPECT_EQ(v.EstimativaInicio->text(), u("2026-12-22T09:30:00.000Z"));
    // The batch of the sausage: its tare computed (10 packs of 0.02, the box, the collective
    // pack) plus its weight.
    const WSIntegracaoRavex::Item& linguica = propria.NotasFiscais->at(0).Itens->at(0);
    EXPECT_EQ(linguica.PesoTotalBruto->text, u("10.9"));
    EXPECT_EQ(linguica.FabricadoEm->text(), u("2026-12-15T00:00:00.000Z"));
}

TEST_F(SoapTrip, ManifestWithoutIssuedInvoicesGoesWithoutDeliveries)
{
    // With this status no invoice of the manifest counts as issued, which leaves the trip without
    // anything to deliver.
    sql(QStringLiteral("UPDATE KALVO_MAT.NOTA_SAIDA SET SITUACAO = 'G' WHERE SEQUENCIAL_ROMANEIO = 7850"));
    const Envio e = envia(5, false);
    EXPECT_EQ(e.codigo, 910001);
    const std::string x = pedido();
    // An empty trip still goes out and is accepted. The list stays as an empty element, the sum is
    // written as 0.0, and the missing estimate shows as 1899-12-30, the day zero of a date kept as
    // a count of days.
    EXPECT_NE(x.find("<Entregas/>"), std::string::npos) << x;
    EXPECT_NE(x.find("<Valor>0.0</Valor>"), std::string::npos);
    EXPECT_NE(x.find("<EstimativaInicio>1899-12-30T00:00:00.000Z</EstimativaInicio>"), std::string::npos);
    EXPECT_EQ(romaneio(), QStringLiteral("-|||||"));
}

TEST_F(SoapTrip, RepliesAndSettingsDecideWhatTheManifestKeeps)
{
    // One row of the table: a change to the parameters (or ""), the simulator's script, and what
    // the send must return and leave in the manifest.
    struct Caso {
        const char* nome;
        const char* sql;
        const char* script;
        int codigo;
        const char* mensagem;  // its start
        const char* romaneio;
    };
    // A negative id from the service becomes the code and sets status P, as with -5 and -2, but
    // leaves protocol, date and user empty. Where no id came back, because a setting is missing,
    // the layout is another or the service answered with a fault, the code is -1 and the manifest
    // stays untouched. Layout X does so without a message.
    const Caso casos[] = {
        {"refused", "", R"({"importar":{"id":-5,"mensagem":"Placa bloqueada"}})", -5, "-5 - Placa bloqueada", "P||||"},
        {"layout X", "UPDATE KALVO_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'X' WHERE CODIGO_EMPRESA = 5", "{}", -1, "", "-||||"},
        {"no address", "UPDATE KALVO_VEN.PARAMETROS SET WEB_SERVICE_URL = NULL WHERE CODIGO_EMPRESA = 5", "{}", -1,
         "URL do webservice não está parametrizado!", "-||||"},
        {"no user", "UPDATE KALVO_VEN.PARAMETROS SET WEB_SERVICE_USUARIO = NULL WHERE CODIGO_EMPRESA = 5", "{}", -1,
         "O Usuário do webservice não está parametrizado!", "-||||"},
        {"no password", "UPDATE KALVO_VEN.PARAMETROS SET WEB_SERVICE_SENHA = NULL WHERE CODIGO_EMPRESA = 5", "{}", -1,
         "A Senha do webservice não está parametrizado!", "-||||"},
        {"fault", "", R"({"next":[{"op":"ImportarViagem","reply":"fault","text":"Servidor ocupado"}]})", -1,
         "Falha no envio do XML. Erro: Servidor ocupado", "-||||"},
        {"wrong password", "UPDATE KALVO_VEN.PARAMETROS SET WEB_SERVICE_SENHA = 'outra' WHERE CODIGO_EMPRESA = 5", "{}", -2,
         "-2 - Login ou senha inválidos", "P||||"},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // Clears what the row before scripted, so its reply can't answer this row's send.
        sim->applyScript(std::string(R"({"reset":true})"));
        sim->applyScript(c.script);
        // Restores address and password; the next two updates restore layout, user and the
        // manifest's status. The row's own change has to come after them, or they would undo it.
        endereco(sim->address());
        sql(QStringLiteral("UPDATE KALVO_VEN.PARAMETROS SET LAYOUT_INTEGRACAO = 'R', WEB_SERVICE_USUARIO = 'rioclarete.viagens' WHERE CODIGO_EMPRESA = 5"));
        sql(QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = NULL, PROTOCOLO_ENVIO_MONI = NULL WHERE SEQUENCIAL_ROMANEIO = 7850"));
        if (*c.sql) sql(QString::fromLatin1(c.sql));
        const Envio e = envia();
        EXPECT_EQ(e.codigo, c.codigo);
        // Every text starts with the empty one, so a row that expects no message has to check for
        // emptiness instead.
        if (*c.mensagem) EXPECT_TRUE(e.mensagem.startsWith(u(c.mensagem))) << e.mensagem.toStdString();
        else EXPECT_TRUE(e.mensagem.isEmpty()) << e.mensagem.toStdString();
        // The loop doesn't reset the send's date and user, so a row that wrote them would also
        // show in the rows after it.
        EXPECT_EQ(valor(QStringLiteral("SELECT NVL(STATUS_MONITORAMENTO, '-') || '|' || PROTOCOLO_ENVIO_MONI || '|' ||"
                                       " DECODE(DATA_ENVIO_MONITORAMENTO, NULL, '', 'data') || '|' || USUARIO_ENVIO_MONITORAMENTO || '|'"
                                       "  FROM KALVO_VEN.ROMANEIO WHERE SEQUENCIAL_ROMANEIO = 7850")),
                  u(c.romaneio));
    }
}

TEST_F(SoapTrip, CancelUpdatesTheManifestAsTheServiceAnswers)
{
    struct Caso {
        const char* script;
        int codigo;
        const char* romaneio;
    };
    // The order of the rows matters. The first fills the cancel's date and user, and nothing
    // resets them in between, so the second also proves that an answer of 0 empties them. That
    // answer takes the status away too, while the protocol and the send's date and user stay.
    const Caso casos[] = {{R"({"cancelar":{"id":3,"mensagem":"Viagem cancelada"}})", 3, "C|910001|data|KALVO|data|KALVO"},
                          {R"({"cancelar":{"id":0,"mensagem":"Viagem em andamento"}})", 0, "-|910001|data|KALVO||"}};
    for (const Caso& c : casos) {
        // Puts the manifest in the state of an accepted send, which is what a cancel starts from.
        sql(QStringLiteral("UPDATE KALVO_VEN.ROMANEIO SET STATUS_MONITORAMENTO = 'A', PROTOCOLO_ENVIO_MONI = 910001, DATA_ENVIO_MONITORAMENTO = SYSDATE,"
                           " USUARIO_ENVIO_MONITORAMENTO = 'KALVO' WHERE SEQUENCIAL_ROMANEIO = 7850"));
        sim->applyScript(c.script);
        QString mensagem, retorno;
        int codigo = 99;
        im::cancelarViagemMonitoramento(910001, QStringLiteral("7850"), QString(), mensagem, true, codigo, retorno, 5);
        EXPECT_EQ(codigo, c.codigo);
        EXPECT_EQ(romaneio(), u(c.romaneio));
        EXPECT_TRUE(retorno.contains(u("<CancelarViagemResponse><Id>")));
        const std::string x = pedido();
        // The empty third argument goes out as an open and a close tag. The 17 is not among the
        // arguments of the call.
        EXPECT_NE(x.find("<IdViagem>910001</IdViagem><Identificador>7850</Identificador><Cnpj></Cnpj><Anomalia>17</Anomalia>"), std::string::npos)
            << x;
    }
}

TEST_F(SoapTrip, PasswordToAPlainAddressWarnsWithoutIt)
{
    // The same simulator through its plain port. The call also writes the password, without which
    // there would be nothing to warn about.
    endereco("http://127.0.0.1:" + std::to_string(sim->httpPort()) + "/sivirafull/Service.asmx");
    const Envio e = envia(5, false);
    EXPECT_EQ(e.codigo, 910001);
    // Exactly one line for one send, and a stopping assertion because front() needs it.
    ASSERT_EQ(avisos.size(), 1);
    EXPECT_TRUE(avisos.front().contains(u("sem TLS"))) << avisos.front().toStdString();
    EXPECT_FALSE(avisos.front().contains(QString::fromStdString(kSenha)));
    // The warning doesn't hold the request back: it went out unencrypted and was accepted.
    EXPECT_FALSE(sim->log().back().secure);
}

TEST_F(SoapTrip, RoutinesAreRegisteredByTheirGlobalNames)
{
    namespace api = trip_monitoring::api;
    // The lookup gives a pointer that is null for a name without a routine, so it is checked
    // before the call. The call itself is a real send and must end like a direct one.
    const auto* enviar = GlobalRegistry::callable<api::TEnviarViagemMonitoramento>(QString::fromLatin1(api::kEnviarViagemMonitoramento));
    ASSERT_NE(enviar, nullptr);
    QString a, b, m;
    int codigo = 0;
    (*enviar)(a, b, codigo, m, true, 7850, 5);
    EXPECT_EQ(codigo, 910001);
    // Looked up only, as the cancel's behaviour has its own case.
    EXPECT_NE(GlobalRegistry::callable<api::TCancelarViagemMonitoramento>(QString::fromLatin1(api::kCancelarViagemMonitoramento)), nullptr);
    const auto* linha = GlobalRegistry::callable<api::TAdicionarLinhaLog>(QString::fromLatin1(api::kAdicionarLinhaLog));
    ASSERT_NE(linha, nullptr);
    plat::ui::RichLog log;
    (*linha)(&log, u("Envio do XML Concluído!"), 32768);
    EXPECT_EQ(log.lines(), QStringList({u("Envio do XML Concluído!")}));
}

} // namespace
