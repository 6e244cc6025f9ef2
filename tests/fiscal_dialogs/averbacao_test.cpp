// Cargo-insurance registration: which CT-e are sent, the request envelope, and the replies of
// the insurer's service (simulator) as the client reads them.
#include <gtest/gtest.h>

#include <cstdint>
#include <QString>
#include "engine/connection.h"
#include "fiscal_dialogs/FiscalDialogs.h"
#include "fiscal_dialogs/U_AverbacaoSeguro.h"
#include "fiscal_dialogs/api/AverbacaoCTe.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "platform/net/Soap.h"
#include "tests/support/Application.h"
#include "tests/support/CompanyDatabase.h"
#include "tests/support/Environment.h"
#include "tests/support/Printers.h"
#include "tools/kalvo-insurer-sim/InsurerSimulator.h"

namespace {

namespace api = fiscal_dialogs::api;
using api::TTipoRetorno;
using engine::Value;

const std::string kUsuario = "RIOCLARETE";
// Contains characters that XML must escape, so the tests can tell the raw form from the escaped
// one in requests and error messages.
const std::string kSenha = "Seg&Senha<Teste>7";

// Starts an insurer simulator, points the client at it and gives insurer 1 the account the
// simulator expects. A test scripts the next reply, calls averba and compares the result with the
// simulator's log.
class AverbacaoTest : public kalvotest::CompanyTest {
protected:
    // The address is first removed from the environment, so a value set on the machine cannot
    // reach the client before the simulator's own is in place.
    AverbacaoTest() : sim(opcoes()), url("KALVO_AVERBACAO_URL", std::nullopt), prazo("KALVO_AVERBACAO_TIMEOUT_MS", "3000")
    {
        kalvotest::app();
        sim.start();
        // Set separately from the other variables because the endpoint is taken from the running
        // simulator.
        endereco = std::make_unique<kalvotest::EnvVar>("KALVO_AVERBACAO_URL", sim.endpoint());
        // Replaces the stored account with the one in opcoes; if the two differ the service
        // answers with a Fault, as the last case of the transport test shows.
        conn().execute("UPDATE KALVO_FIS.SEGURADORA SET USUARIO_WEB_SERVICE = :u, SENHA_WEB_SERVICE = :s WHERE CODIGO_SEGURADORA = 1",
                       {Value(kUsuario), Value(kSenha)});
        fiscal_dialogs::registerDialogs();
    }
    ~AverbacaoTest() override
    {
        sim.stop();
        // The registry is global, so the entries made by the constructor are withdrawn for the
        // tests that follow.
        api::DialogRegistry::clear();
    }
    static insurersim::Options opcoes()
    {
        insurersim::Options o;
        o.user = kUsuario;
        o.password = kSenha;
        return o;
    }
    // Goes through the registered function, as a caller outside the library would. Operation 0
    // sends the registration and 1 the cancellation.
    api::TXMLAverbacao averba(std::uint8_t operacao, double idCte)
    {
        const auto* f = api::DialogRegistry::get<api::TAverbarCTe>(QStringLiteral("averbarCTe"));
        if (!f) throw std::runtime_error("averbarCTe is not registered");
        api::TXMLAverbacao r;
        // A marker that the call must overwrite: a test that finds NumDoc empty knows the result
        // was really reset and not just left alone.
        r.NumDoc = QStringLiteral("(antes)");
        (*f)(operacao, r, idCte);
        return r;
    }

    insurersim::InsurerSimulator sim;
    kalvotest::EnvVar url, prazo;
    // Held by pointer because it is created in the constructor body, after the simulator has
    // started.
    std::unique_ptr<kalvotest::EnvVar> endereco;
};

// One broken condition: sql makes the CT-e unfit, desfaz restores the row, and tipo is the answer
// expected in between.
struct Selecao {
    const char* nome;
    const char* sql;
    const char* desfaz;
    TTipoRetorno tipo;
};

// Breaks one condition at a time on CT-e 9001, which otherwise qualifies, so a wrong answer points
// to a single rule. The order of the calls matters, because the size of the log at the end counts
// the requests of the whole test.
TEST_F(AverbacaoTest, OnlyANormalCteInsuredByTheCarrierAndNotCancelledIsSentToAnInsurerOfTheService)
{
    // The undo statements show the state that qualifies: TIPO_CTE 0, RESPONSAVEL_SEGURO 4,
    // SITUACAO_AVERBACAO null and UTILIZA_WEB_SERVICE 1. Faults in the CT-e or its insurance
    // expect trNaoPossuiSeguradora, while an insurer with the flag at 0 or null expects
    // trNaoUtilizaWebService.
    const Selecao casos[] = {
        {"nao normal", "UPDATE KALVO_FIS.CTE SET TIPO_CTE = 1 WHERE ID_CTE = 9001",
         "UPDATE KALVO_FIS.CTE SET TIPO_CTE = 0 WHERE ID_CTE = 9001", TTipoRetorno::trNaoPossuiSeguradora},
        {"outro responsavel", "UPDATE KALVO_FIS.CTE_SEGURO SET RESPONSAVEL_SEGURO = 0 WHERE ID_CTE = 9001",
         "UPDATE KALVO_FIS.CTE_SEGURO SET RESPONSAVEL_SEGURO = 4 WHERE ID_CTE = 9001", TTipoRetorno::trNaoPossuiSeguradora},
        {"averbacao cancelada", "UPDATE KALVO_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = 'C' WHERE ID_CTE = 9001",
         "UPDATE KALVO_FIS.CTE_SEGURO SET SITUACAO_AVERBACAO = NULL WHERE ID_CTE = 9001", TTipoRetorno::trNaoPossuiSeguradora},
        {"sem seguro", "UPDATE KALVO_FIS.CTE_SEGURO SET ID_CTE = 9999 WHERE ID_CTE = 9001",
         "UPDATE KALVO_FIS.CTE_SEGURO SET ID_CTE = 9001 WHERE ID_CTE = 9999", TTipoRetorno::trNaoPossuiSeguradora},
        {"seguradora sem servico", "UPDATE KALVO_FIS.SEGURADORA SET UTILIZA_WEB_SERVICE = 0 WHERE CODIGO_SEGURADORA = 1",
         "UPDATE KALVO_FIS.SEGURADORA SET UTILIZA_WEB_SERVICE = 1 WHERE CODIGO_SEGURADORA = 1", TTipoRetorno::trNaoUtilizaWebService},
        {"servico nulo", "UPDATE KALVO_FIS.SEGURADORA SET UTILIZA_WEB_SERVICE = NULL WHERE CODIGO_SEGURADORA = 1",
         "UPDATE KALVO_FIS.SEGURADORA SET UTILIZA_WEB_SERVICE = 1 WHERE CODIGO_SEGURADORA = 1", TTipoRetorno::trNaoUtilizaWebService},
    };
    for (const Selecao& c : casos) {
        conn().execute(c.sql);
        const api::TXMLAverbacao r = averba(0, 9001);
        // EXPECT lets the loop go on after a mismatch, so the undo statement still runs and the
        // next case starts from the qualifying state.
        EXPECT_EQ(r.tipoRetorno, c.tipo) << c.nome;
        EXPECT_EQ(r.NumDoc, QString()) << c.nome << ": the rest of the result is empty";
        conn().execute(c.desfaz);
    }
    // Checked before the first accepted call, since the simulator logs the requests it receives
    // and the later calls add to that log.
    EXPECT_TRUE(sim.log().empty()) << "no call was made";
    // CT-e 9002 gets this answer from the data as it stands, with no row changed.
    EXPECT_EQ(averba(0, 9002).tipoRetorno, TTipoRetorno::trNaoUtilizaWebService);
    // A null registration state reads as pending and is sent.
    EXPECT_EQ(averba(0, 9001).tipoRetorno, TTipoRetorno::trAverbado);
    // Operations other than 0 and 1 call nothing and return an empty result.
    const api::TXMLAverbacao vazio = averba(2, 9001);
    // Empty and not "(antes)", so an unknown operation also clears what the caller passed in.
    EXPECT_EQ(vazio.NumDoc, QString());
    EXPECT_EQ(vazio.XML, QString());
    // The one request is the accepted registration of 9001; the calls for 9002 and for operation 2
    // added none.
    EXPECT_EQ(sim.log().size(), 1u);
}

// Compares the body byte by byte, so line breaks, attribute order and prefixes are all part of
// what is checked.
TEST_F(AverbacaoTest, TheRequestIsTheRpcEncodedEnvelopeInLatin1WithItsSoapAction)
{
    // The text mixes a dash that Latin-1 lacks with an accented letter that it has, so both ways
    // of encoding a character are exercised. The cancellation XML differs from the registration
    // XML, so the last check can tell which column was sent.
    conn().execute("UPDATE KALVO_FIS.CTE SET ARQUIVO_CTE = :x, XML_CANCELAMENTO = :c WHERE ID_CTE = 9001",
                   {Value(std::string("<cteProc><CTe><infCte Id=\"CTe50261247318625000160570010000031011000031010\"/>"
                                      "<xObs>Carga refrigerada – São Gabriel</xObs></CTe></cteProc>")),
                    Value(std::string("<procEventoCTe>cancelamento</procEventoCTe>"))});
    const api::TXMLAverbacao r = averba(0, 9001);
    // Stops the test here if nothing was logged, because the first entry is read next.
    ASSERT_EQ(sim.log().size(), 1u);
    // A named copy, so that the reference l stays valid while the later call adds to the
    // simulator's log.
    const auto registro = sim.log();
    const insurersim::LoggedRequest& l = registro[0];
    // The quotes belong to the header value; the name inside them is the namespace, a hash sign
    // and the operation.
    EXPECT_EQ(l.soapAction, "\"urn:ATMWebSvr#averbaCTe20\"");
    EXPECT_EQ(l.contentType, "text/xml; charset=ISO-8859-1");
    // The dash U+2013 is outside Latin-1 and becomes its decimal reference &#8211;, while the
    // letter ã is sent as the single byte E3. The ampersand of that reference is not escaped
    // again, whereas the markup of the stored XML is, as in &lt;cteProc&gt;.
    const std::string esperado =
        "<?xml version=\"1.0\" encoding=\"ISO-8859-1\"?>\n"
        "<SOAP-ENV:Envelope xmlns:SOAP-ENV=\"http://schemas.xmlsoap.org/soap/envelope/\" "
        "xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" "
        "xmlns:SOAP-ENC=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
        "<SOAP-ENV:Body SOAP-ENV:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
        "<NS1:averbaCTe20 xmlns:NS1=\"urn:ATMWebSvr\">\n"
        "<usuario xsi:type=\"xsd:string\">RIOCLARETE</usuario>\n"
        "<senha xsi:type=\"xsd:string\">Seg&amp;Senha&lt;Teste&gt;7</senha>\n"
        "<codatm xsi:type=\"xsd:string\">00001</codatm>\n"
        "<xmlCTe xsi:type=\"xsd:string\">&lt;cteProc&gt;&lt;CTe&gt;&lt;infCte Id=&quot;"
        "CTe50261247318625000160570010000031011000031010&quot;/&gt;&lt;xObs&gt;Carga refrigerada &#8211; S\xe3o Gabriel"
        "&lt;/xObs&gt;&lt;/CTe&gt;&lt;/cteProc&gt;</xmlCTe>\n"
        "</NS1:averbaCTe20>\n</SOAP-ENV:Body>\n</SOAP-ENV:Envelope>\n";
    EXPECT_EQ(l.body, esperado);
    EXPECT_EQ(r.tipoRetorno, TTipoRetorno::trAverbado);
    // The cancellation sends the cancellation XML.
    averba(1, 9001);
    // Found in escaped form because the document travels as text inside the envelope.
    EXPECT_NE(sim.log().back().body.find("&lt;procEventoCTe&gt;cancelamento&lt;/procEventoCTe&gt;"), std::string::npos);
}

// One scripted reply and its reading. When erro is set, the call must raise, and tipo, protocolo
// and codigo of that row are not looked at.
struct CasoRetorno {
    const char* nome;
    insurersim::Script script;
    TTipoRetorno tipo;
    const char* protocolo;  // nullptr: empty
    const char* codigo;
    const char* erro;       // nullptr: no exception
};

// Runs the whole table through one simulator, and the outcome of a row is either a filled result
// or an exception whose text starts with erro.
TEST_F(AverbacaoTest, EachReplyOfTheServiceIsReadIntoItsKindOrRaises)
{
    using insurersim::Outcome;
    // The protocol numbers end in the position of the row: the fifth row expects 5 although the
    // fourth, an error, shows no protocol. Inserting or moving a row therefore shifts the expected
    // numbers after it. With both marks present the registration wins over the test mark, and
    // error code 001 is read as registered, while 900 stays an error.
    const CasoRetorno casos[] = {
        {"averbado", {Outcome::Averbado, "900", "", -1}, TTipoRetorno::trAverbado, "06422026000000000001", "", nullptr},
        {"teste", {Outcome::Teste, "900", "", -1}, TTipoRetorno::trTeste, "06422026000000000002", "", nullptr},
        {"ambas as marcas", {Outcome::Both, "900", "", -1}, TTipoRetorno::trAverbado, "06422026000000000003", "", nullptr},
        {"erro", {Outcome::Erro, "900", "", -1}, TTipoRetorno::trErroAverbacao, nullptr, "900", nullptr},
        {"erro 001", {Outcome::Erro, "001", "", -1}, TTipoRetorno::trAverbado, "06422026000000000005", "001", nullptr},
        {"elemento ausente", {Outcome::Missing, "900", "", -1}, TTipoRetorno::trAverbado, nullptr, "",
         "A resposta do serviço de averbação não traz o elemento AVERBADO."},
        {"minusculas", {Outcome::Reply, "", "<r><averbado><NUMDOC>1</NUMDOC></averbado></r>", -1}, TTipoRetorno::trAverbado, nullptr, "",
         "A resposta do serviço de averbação não traz o elemento AVERBADO."},
        {"fault", {Outcome::Fault, "", "Apolice vencida", -1}, TTipoRetorno::trAverbado, nullptr, "", "Apolice vencida"},
        {"lixo", {Outcome::Garbage, "900", "", -1}, TTipoRetorno::trAverbado, nullptr, "", "A resposta do serviço não é um envelope SOAP"},
        {"texto", {Outcome::Reply, "", "servico em manutencao", -1}, TTipoRetorno::trAverbado, nullptr, "",
         "A resposta do serviço de averbação não pôde ser lida"},
    };
    for (const CasoRetorno& c : casos) {
        // Set before each call, so a row does not depend on the reply left by the row before it.
        sim.script(c.script);
        try {
            const api::TXMLAverbacao r = averba(0, 9001);
            // Reached when the call returned normally, so a row that expected an exception fails
            // here.
            EXPECT_EQ(c.erro, nullptr) << c.nome << ": no exception";
            EXPECT_EQ(r.tipoRetorno, c.tipo) << c.nome;
            // A null protocolo is compared as an empty string, so the error row also proves that
            // no protocol was made up.
            EXPECT_EQ(r.ProtocoloAverbacao, QString::fromUtf8(c.protocolo ? c.protocolo : "")) << c.nome;
            EXPECT_EQ(r.CodigoErro, QString::fromUtf8(c.codigo)) << c.nome;
            EXPECT_EQ(r.NumDoc, QStringLiteral("3101")) << c.nome;
            EXPECT_EQ(r.SerieDoc, QStringLiteral("1")) << c.nome;
            EXPECT_EQ(r.CNPJEmissor, QStringLiteral("47318625000160")) << c.nome;
            // XML keeps the reply itself, starting at its root element, next to the fields read
            // from it.
            EXPECT_TRUE(r.XML.startsWith(QStringLiteral("<RESPOSTA>"))) << c.nome;
            // Date and time are checked just for the rows that expect a protocol.
            if (c.protocolo) {
                EXPECT_EQ(r.DataAverbacao, QStringLiteral("2026-12-17")) << c.nome;
                EXPECT_EQ(r.HoraAverbacao, QStringLiteral("10:15:00")) << c.nome;
            }
            // The row "erro 001" is picked by name because its kind is trAverbado, and yet it must
            // carry the sent value, the limit and the description like a real error.
            if (r.tipoRetorno == TTipoRetorno::trErroAverbacao || std::string(c.nome) == "erro 001") {
                EXPECT_EQ(r.ValorEnviado, QStringLiteral("150000.00")) << c.nome;
                EXPECT_EQ(r.Limite, QStringLiteral("100000.00")) << c.nome;
                EXPECT_FALSE(r.DescCompletaErro.isEmpty()) << c.nome;
            }
        } catch (const std::exception& e) {
            // Ends the test with the message of an unexpected exception, before erro is used as
            // text.
            ASSERT_NE(c.erro, nullptr) << c.nome << ": " << e.what();
            const QString texto = QString::fromUtf8(e.what());
            // Compares the beginning only, so the client may add details of the reply after the
            // fixed sentence.
            EXPECT_TRUE(texto.startsWith(QString::fromUtf8(c.erro))) << c.nome << ": " << e.what();
            // The password is searched both raw and, on the next line, in the escaped form it has
            // in the envelope, since an error that quotes the request would show the second.
            EXPECT_FALSE(texto.contains(QString::fromStdString(kSenha))) << c.nome;
            EXPECT_FALSE(texto.contains(QStringLiteral("Seg&amp;Senha"))) << c.nome;
        }
    }
}

// Goes through a silent service, a refused connection, an address that is not set and a refused
// account, each raising in its own way. The password must not turn up in the text of the timeout.
TEST_F(AverbacaoTest, TransportFailuresAndAMissingEndpointRaiseWithoutThePassword)
{
    sim.script({insurersim::Outcome::Hang, "", "", -1});
    // Shortens the fixture's 3000 ms so that the hanging reply costs about 300 ms; it holds until
    // the end of the test.
    kalvotest::EnvVar curto("KALVO_AVERBACAO_TIMEOUT_MS", "300");
    std::string erro;
    try {
        averba(0, 9001);
    } catch (const std::exception& e) {
        erro = e.what();
    }
    // Without this check a call that did not raise would pass the next line too, because an empty
    // text does not contain the password.
    EXPECT_FALSE(erro.empty());
    EXPECT_EQ(erro.find(kSenha), std::string::npos);
    // Replaces the hanging reply, so that the failures below come from the address and the
    // account.
    sim.script({insurersim::Outcome::Averbado, "900", "", -1});
    {
        // Lives in its own block, so the simulator's address is back in force for the refused
        // account at the end of the test.
        kalvotest::EnvVar recusa("KALVO_AVERBACAO_URL", "http://127.0.0.1:1/ATMWebSvr");
        EXPECT_THROW(averba(0, 9001), std::exception);
    }
    {
        // Here the variable is removed altogether, which must give a message that names the
        // setting and not a connection error.
        kalvotest::EnvVar semEndereco("KALVO_AVERBACAO_URL", std::nullopt);
        try {
            averba(0, 9001);
            ADD_FAILURE() << "no error";
        } catch (const std::exception& e) {
            EXPECT_STREQ(e.what(), "O endereço do serviço de averbação não está configurado (KALVO_AVERBACAO_URL).");
        }
    }
    // A wrong account is the service's Fault.
    conn().execute("UPDATE KALVO_FIS.SEGURADORA SET SENHA_WEB_SERVICE = 'outra' WHERE CODIGO_SEGURADORA = 1");
    // Catches Fault by its type, so an exception of another kind leaves the test and fails it. The
    // text compared is the simulator's own answer to a password that no longer matches.
    try {
        averba(0, 9001);
        ADD_FAILURE() << "no error";
    } catch (const plat::net::soap::Fault& f) {
        EXPECT_EQ(f.faultString(), QStringLiteral("Usuario ou senha invalidos"));
    }
}

// Needs neither database nor simulator, so it stands outside the fixture and does its own
// registration and clearing.
TEST(SoapEnvelope, TheInterfaceIsRegisteredWithItsNamespaceEncodingActionAndSevenOperations)
{
    fiscal_dialogs::registerDialogs();
    const plat::net::soap::Interface* i = plat::net::soap::findInterface(QStringLiteral("ATMWebSvrPortType"));
    // Stops here if the interface is missing, since i is dereferenced from the next line on.
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->ns, QStringLiteral("urn:ATMWebSvr"));
    EXPECT_EQ(i->encoding, QStringLiteral("ISO-8859-1"));
    // The action comes without quotes; the request test above shows them added in the header.
    EXPECT_EQ(plat::net::soap::soapAction(*i, QStringLiteral("listaErros")), QStringLiteral("urn:ATMWebSvr#listaErros"));
    // Compares the lists in order, so adding or moving an operation in the registration has to be
    // repeated here.
    EXPECT_EQ(i->operations, (QStringList{QStringLiteral("averbaCTe"), QStringLiteral("averbaCTe20"), QStringLiteral("averbaNFe"),
                                          QStringLiteral("averbaNFe20"), QStringLiteral("averbaATM"), QStringLiteral("listaErros"),
                                          QStringLiteral("AddBackMail")}));
    // An operation that is not in the list is refused when the envelope is built, before anything
    // is sent.
    EXPECT_THROW(plat::net::soap::envelope(*i, QStringLiteral("outra"), {}), std::invalid_argument);
    // A Fault raises with its fault string; the return element is read as text.
    const QByteArray falha = "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body><e:Fault>"
                             "<faultcode>e:Server</faultcode><faultstring>Falhou</faultstring></e:Fault></e:Body></e:Envelope>";
    // The envelope uses the prefix e where the client writes SOAP-ENV, so the reader has to go by
    // more than the literal prefix.
    EXPECT_THROW(plat::net::soap::readStringReturn(falha, QStringLiteral("averbaCTe20")), plat::net::soap::Fault);
    // The return value is escaped once in the reply and comes back unescaped, so &lt;X/&gt;
    // becomes <X/> and the text after it is kept.
    const QByteArray ok = "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body><n:averbaCTe20Response "
                          "xmlns:n=\"urn:ATMWebSvr\"><return>&lt;X/&gt; a</return></n:averbaCTe20Response></e:Body></e:Envelope>";
    EXPECT_EQ(plat::net::soap::readStringReturn(ok, QStringLiteral("averbaCTe20")), QStringLiteral("<X/> a"));
    fiscal_dialogs::api::DialogRegistry::clear();
}

} // namespace
