// The document/literal SOAP layer through the risk-management and trip services' contracts: the
// request envelopes as they go (golden), only assigned members written, inherited members first
// in their own namespace, lists with their item elements, and replies read by local name and
// namespace (missing members unassigned, a Fault raised with its text).
#include <gtest/gtest.h>
#include "platform/net/Soap.h"
#include "platform/net/SoapDocument.h"
#include "tests/trip_monitoring/Golden.h"
#include "trip_monitoring/ISMP.h"
#include "trip_monitoring/WSIntegracaoRavex.h"
#include "tests/support/Text.h"

namespace {

namespace soap = plat::net::soap;
namespace doc = plat::net::soap::doc;

using kalvotest::u;

// Nothing here opens a connection: envelopes are built as text and replies are read from literals,
// so each test depends only on the registered contracts.
class SoapLayer : public ::testing::Test {
protected:
    // Both contracts have to be registered before an interface is looked up or an object written.
    // GoogleTest builds the fixture anew for each test, so registering has to bear repetition
    // within one process.
    SoapLayer()
    {
        ISMP::registrar();
        WSIntegracaoRavex::registrar();
    }
    // The interface found is dereferenced at once, so the name must be a registered one. The
    // parameters go into the envelope in the order of the list.
    static QString envelope(const char* interface, const char* op, const QList<doc::Parameter>& p)
    {
        return QString::fromUtf8(doc::envelope(*soap::findInterface(QString::fromLatin1(interface)), QString::fromLatin1(op), p));
    }
    // The parameter's name becomes its element's name, <token>480215</token> in the envelopes
    // below.
    static doc::Parameter token() { return {QStringLiteral("token"), doc::scalar(QStringLiteral("480215"))}; }
};

// An SMP with every member assigned, as the send fills it and more.
ISMP::SMPModeloIntegracao smpCompleta()
{
    // Values are filled from the inside out, because putting a part into its list copies it: a
    // member set on the part after that would not reach the SMP.
    ISMP::SMPModeloIntegracao s;
    s.AnoSMP = 2026;
    s.CNPJEmbarcador = u("47318625000402");
    s.CNPJTransportadora = u("60746948000112");
    // The dates of this SMP take three forms, without a zone, with Z and with an offset such as
    // -04:00, so the golden file covers each of them.
    s.DataInicioViagem = ISMP::DateTime(u("2026-12-21T06:30:00"));
    s.DocumentoControle = u("7840");
    s.IdEmitenteEmbarcador = 11;
    s.IdEmitenteTransportadora = 12;
    s.IdRota = 3;
    // Larger than 2147483647, the highest 32-bit value, so it shows that the id goes through whole
    // as a 64-bit number.
    s.IdSMP = 9000000001LL;
    s.IdTipoOperacao = 12;
    s.Manifesto = u("7840");
    ISMP::MotoristaModeloIntegracao m;
    m.Ativo = true;
    m.DataInclusao = ISMP::DateTime(u("2026-01-02T08:00:00Z"));
    m.IdMotorista = 5;
    m.IdPais = 1058;
    m.IdTipoDocumento = 1;
    m.IdTipoMotorista = 1;
    // The accented letters check the encoding along the whole way, since the envelope is made as
    // UTF-8 bytes and read back from them.
    m.Nome = u("Marcos Vinícius Prado");
    m.NumeroDocumento = u("52998224725");
    m.Sobrenome = u("Prado");
    s.Motoristas = std::vector<ISMP::MotoristaModeloIntegracao>{m};
    s.NomeRota = u("CGR-TLS");
    s.NomeSolicitante = u("Expedição");
    s.NumeroSMP = 123456;
    // The ampersand has to be escaped in the XML; written raw, it would make the envelope
    // unreadable.
    s.Observacao = u("Carga refrigerada & lacrada");
    ISMP::SMPPontoModeloIntegracao p;
    p.Apelido = u("Mercado Bom Jardim");
    p.ApelidoRota = u("P1");
    p.CEP = u("79002100");
    p.CNPJ = u("07526557000100");
    ISMP::SMPPontoCargaModeloIntegracao c;
    c.CNPJRemetente = u("47318625000402");
    c.IdEmitente = 1;
    c.IdProjeto = 2;
    c.IdSMPPonto = 3;
    c.IdTipoCarga = 4;
    c.Projeto = u("DEMAIS PERCURSOS");
    c.TipoCarga = u("DIVERSOS");
    // Made from text and not from a floating-point number, so no binary rounding can alter the
    // digits.
    c.ValorCarga = ISMP::Decimal{u("1234.5")};
    p.Cargas = std::vector<ISMP::SMPPontoCargaModeloIntegracao>{c};
    p.Cidade = u("Campo Grande");
    p.CodigoIBGECidade = 5002704;
    ISMP::Coordenada k;
    k.Latitude = -20.4619;
    k.Longitude = -54.6166;
    p.Coordenadas = std::vector<ISMP::Coordenada>{k};
    ISMP::SMPPontoDocumentoSMPModeloIntegracao d;
    d.Documento = u("8851");
    d.IdTipoDocumentoSMP = 1;
    // A document may hold a list of its own type. One level of nesting is enough to show that the
    // writer goes down into it.
    ISMP::SMPPontoDocumentoSMPModeloIntegracao dd;
    dd.Documento = u("CT-e 912");
    dd.IdTipoDocumentoSMP = 2;
    d.ListDocumentoSMP = std::vector<ISMP::SMPPontoDocumentoSMPModeloIntegracao>{dd};
    d.Valor = ISMP::Decimal{u("12.34")};
    p.Documentos = std::vector<ISMP::SMPPontoDocumentoSMPModeloIntegracao>{d};
    p.Endereco = u("Rua Joaquim Murtinho,1520");
    p.Estado = u("MS");
    p.IdPontoGeografico = 77;
    p.IdSMPPonto = 88;
    p.IdTipoPontoSMP = 2;
    p.Identificador = u("7790 - Mercado Bom Jardim");
    p.JanelaFinal = ISMP::DateTime(u("2026-12-21T18:00:00"));
    p.JanelaInicial = ISMP::DateTime(u("2026-12-21T08:00:00"));
    p.NomeRota = u("CGR-TLS");
    p.Pais = u("BR");
    p.PrevisaoChegada = ISMP::DateTime(u("2026-12-21T10:00:00-04:00"));
    p.Raio = 200;
    p.Telefone = u("6733214455");
    p.TempoPermanencia = 1;
    // The point is complete only here, with its loads, coordinates and documents already inside.
    s.Pontos = std::vector<ISMP::SMPPontoModeloIntegracao>{p};
    ISMP::RastreadorModeloIntegracao r;
    r.EmitenteCNPJ = u("60746948000112");
    // An assigned false differs from an unassigned member and has to be written.
    r.EquipamentoMovel = false;
    r.IdFabricante = 3;
    r.IdRastreador = 9;
    r.IdTipoComunicacao = 1;
    r.Numero = u("4471029");
    s.Rastreadores = std::vector<ISMP::RastreadorModeloIntegracao>{r};
    // A null text counts as assigned, so the element goes marked as nil; leaving the member alone
    // would drop the element.
    s.Status = QString();  // nil
    ISMP::VeiculoModeloIntegracao v;
    // Held as text, like the Renavam below, because as a number it would lose its leading zeros.
    v.ANTT = u("00123456");
    v.Altura = 380;
    v.AnoFabricacao = 2021;
    v.AnoModelo = 2022;
    v.Autonomo = true;
    v.Capacidade = 14000;
    v.Chassi = u("9BM958074MB123456");
    v.Emblemado = false;
    v.EmitenteCNPJ = u("60746948000112");
    v.Frota = u("F-021");
    v.IdCor = 1;
    v.IdPerfil = 1;
    v.IdTipoClassificacao = 1;
    v.IdTipoCombustivel = 2;
    v.IdTipoFaturamento = 2;
    v.IdVeiculo = 4;
    v.Largura = 250;
    v.Marca = u("MB");
    v.Modelo = u("ATEGO 2426");
    v.Observacao = u("Baú frigorífico");
    v.Placa = u("RCX4D21");
    v.Profundidade = 900;
    // The same tracker goes under the SMP and under its vehicle, so one type is written beneath
    // two different parents. Each list holds its own copy.
    v.Rastreadores = std::vector<ISMP::RastreadorModeloIntegracao>{r};
    v.Renavam = u("01234567890");
    v.TipoVeiculo = u("TRUCK REFRIGERADO");
    v.VelocidadeMedia = 70;
    s.Veiculos = std::vector<ISMP::VeiculoModeloIntegracao>{v};
    return s;
}

TEST_F(SoapLayer, InsereSMPCarriesTheWholeSmpInItsNamespaces)
{
    const ISMP::SMPModeloIntegracao s = smpCompleta();
    // With each member filled in, a change in the order, namespace or format of any of them shows
    // against the stored envelope.
    viagemtest::confereGolden(QStringLiteral("insere_smp.xml"), envelope("ISMP", "InsereSMP", {token(), {QStringLiteral("smp"), doc::object(s)}}));
}

TEST_F(SoapLayer, OnlyAssignedMembersGoAndInTableOrder)
{
    ISMP::BuscaSMPModeloIntegracao b;
    // Assigned before the year on purpose: the expected envelope has AnoSMP first, so the order
    // comes from the type's table and not from the assignments.
    b.NumeroSMP = 123456;
    b.AnoSMP = 2024;
    const QString e = envelope("ISMP", "BuscaSMP", {token(), {QStringLiteral("buscaSMPModeloIntegracao"), doc::object(b)}});
    EXPECT_EQ(e, u("<?xml version=\"1.0\" encoding=\"UTF-8\"?><soap:Envelope xmlns:soap=\"http://schemas.xmlsoap.org/soap/envelope/\" "
                   "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\" xmlns:xsd=\"http://www.w3.org/2001/XMLSchema\" "
                   "xmlns:cha=\"http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo.Chamada\"><soap:Body>"
                   "<BuscaSMP xmlns=\"http://tempuri.org/\"><token>480215</token><buscaSMPModeloIntegracao><cha:AnoSMP>2024</cha:AnoSMP>"
                   "<cha:NumeroSMP>123456</cha:NumeroSMP></buscaSMPModeloIntegracao></BuscaSMP></soap:Body></soap:Envelope>"));
    // The action is the service's namespace followed by interface and operation.
    EXPECT_EQ(soap::soapAction(*soap::findInterface(QStringLiteral("ISMP")), QStringLiteral("BuscaSMP")), u("http://tempuri.org/ISMP/BuscaSMP"));
    // An operation with no parameter but the token.
    viagemtest::confereGolden(QStringLiteral("busca_lista_smp.xml"), envelope("ISMP", "BuscaListaSMP", {token()}));
}

TEST_F(SoapLayer, ListParameterHoldsItsItemElementsAndTheNextParameterFollows)
{
    // Two points with two members each keep the golden file short while still showing where one
    // item ends and the next begins.
    ISMP::SMPPontoModeloIntegracao a, b;
    a.Identificador = u("1001 - Casa de Carnes Pantanal");
    a.IdTipoPontoSMP = 1;
    b.Identificador = u("1002 - Supermercado Campinas");
    b.IdTipoPontoSMP = 2;
    // The id comes after the list on purpose: the list's element has to be closed first, or idSMP
    // would end up inside it.
    viagemtest::confereGolden(QStringLiteral("insere_ponto_smp.xml"),
                              envelope("ISMP", "InserePontoSMP",
                                       {token(), {QStringLiteral("listPontoSMP"), doc::list(std::vector<ISMP::SMPPontoModeloIntegracao>{a, b})},
                                        {QStringLiteral("idSMP"), doc::scalar(QStringLiteral("9000000001"))}}));
}

TEST_F(SoapLayer, ImportarViagemWritesTheTripInTheServicesNamespace)
{
    WSIntegracaoRavex::Viagem v;
    v.Identificador = u("7850");
    v.EstimativaInicio = WSIntegracaoRavex::DateTime(u("2026-12-22T09:30:00.000Z"));
    // Start and end are the same moment; the value is copied, so the two members stay independent.
    v.EstimativaFim = v.EstimativaInicio;
    // The punctuation is part of the text and goes out as given.
    v.CNPJUnidade = u("47.318.625/0005-93");
    // An empty decimal is an assigned one without a value, which is a third state beside a number
    // and an unassigned member.
    v.Peso = WSIntegracaoRavex::Decimal{};  // nil
    v.Valor = WSIntegracaoRavex::Decimal{u("1620.0")};
    WSIntegracaoRavex::Entrega e;
    e.Sequencia = 1;
    // Item, invoice and delivery are nested in turn, each completed before it is copied into the
    // list of the one around it. Few members are assigned, so the golden file also shows what the
    // writer does with the others.
    WSIntegracaoRavex::NotaFiscal n;
    n.Numero = u("8851");
    WSIntegracaoRavex::Item i;
    i.Sequencia = 1;
    i.Quantidade = WSIntegracaoRavex::Decimal{u("10")};
    n.Itens = std::vector<WSIntegracaoRavex::Item>{i};
    e.NotasFiscais = std::vector<WSIntegracaoRavex::NotaFiscal>{n};
    v.Entregas = std::vector<WSIntegracaoRavex::Entrega>{e};
    // This service takes a login and a password as its first parameters where the other takes a
    // token.
    const QString x = envelope("SiviraFullWebServiceSoap", "ImportarViagem",
                               {{QStringLiteral("Login"), doc::scalar(u("rioclarete.viagens"))},
                                {QStringLiteral("Senha"), doc::scalar(u("segredo"))},
                                {QStringLiteral("Viagem"), doc::object(v)}});
    viagemtest::confereGolden(QStringLiteral("importar_viagem.xml"), x);
    // Required numbers go also unassigned; the unassigned nillable ones do not.
    EXPECT_TRUE(x.contains(u("<ViagemPrioritaria>0</ViagemPrioritaria>")));
    // Follows from the empty decimal assigned above.
    EXPECT_TRUE(x.contains(u("<Peso xsi:nil=\"true\"/>")));
    // Searches the whole envelope for the bare name, so neither a value nor a nil element may
    // appear under it.
    EXPECT_FALSE(x.contains(u("IdCliente")));
}

TEST_F(SoapLayer, RepliesAreReadByNameAndNamespaceWithInheritedMembersFirst)
{
    // The same interface description that builds the requests also guides the reading of replies.
    const soap::Interface& i = *soap::findInterface(QStringLiteral("ISMP"));
    // The reply type's own members, such as NumeroSMP, belong to this namespace; the inherited
    // ones, such as TransacaoOk, belong to the next.
    const QByteArray retorno = "http://schemas.datacontract.org/2004/07/ApisulLog.Integracao.Modelo.Retorno";
    const QByteArray base = "http://schemas.datacontract.org/2004/07/ApisulLog.Modelo.Retorno";
    // Binds prefix a to the type's own namespace and b to the base's, so a case needs to give only
    // the members inside the result element.
    const auto reply = [&](const QByteArray& conteudo) {
        return "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><InsereSMPResponse xmlns=\"http://tempuri.org/\">"
               "<InsereSMPResult xmlns:a=\"" + retorno + "\" xmlns:b=\"" + base + "\">" + conteudo
               + "</InsereSMPResult></InsereSMPResponse></s:Body></s:Envelope>";
    };
    struct Caso {
        const char* nome;
        QByteArray conteudo;
        // False also stands for a reply without the element, as in the second case.
        bool transacao;
        // No value means that the member must stay unassigned, which a zero would not express.
        std::optional<int> numero;
        // Zero covers both a list that is missing and one that is empty.
        size_t sucessos;
    };
    // The third case differs from a good reply only in the prefix: b:NumeroSMP has the right local
    // name but the base's namespace, so the number stays unassigned while b:TransacaoOk is still
    // read. A nil element likewise gives no value and no error.
    const Caso casos[] = {
        {"complete", "<b:MensagensErro/><b:TransacaoOk>true</b:TransacaoOk><b:MensagensAviso/><b:MensagensSucesso><b:RetornoMensagem>"
                     "<b:Codigo>1</b:Codigo><b:Mensagem>ok</b:Mensagem></b:RetornoMensagem></b:MensagensSucesso>"
                     "<a:AnoSMP>2024</a:AnoSMP><a:IdSMP>9</a:IdSMP><a:NumeroSMP>123456</a:NumeroSMP>",
         true, 123456, 1},
        {"no TransacaoOk", "<a:NumeroSMP>123456</a:NumeroSMP>", false, 123456, 0},
        // A member in another namespace than its type's is not the member.
        {"wrong namespace", "<b:TransacaoOk>true</b:TransacaoOk><b:NumeroSMP>123456</b:NumeroSMP>", true, std::nullopt, 0},
        {"nil", "<b:TransacaoOk>true</b:TransacaoOk><a:NumeroSMP xmlns:i=\"http://www.w3.org/2001/XMLSchema-instance\" i:nil=\"true\"/>",
         true, std::nullopt, 0},
    };
    for (const Caso& c : casos) {
        SCOPED_TRACE(c.nome);
        // The operation and the result element are named apart, because the result lies inside the
        // operation's response element.
        const auto r = doc::readResult<ISMP::RetornoInsereSMP>(reply(c.conteudo), i, QStringLiteral("InsereSMP"), QStringLiteral("InsereSMPResult"));
        // Has to stop the test on failure, as the lines below dereference the result.
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->TransacaoOk.value_or(false), c.transacao);
        // Compares the optionals themselves, so a missing number and a wrong one both fail.
        EXPECT_EQ(r->NumeroSMP, c.numero);
        EXPECT_EQ(r->MensagensSucesso ? r->MensagensSucesso->size() : 0u, c.sucessos);
    }
    // No result element: no reply object.
    const QByteArray vazio = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body>"
                             "<InsereSMPResponse xmlns=\"http://tempuri.org/\"/></s:Body></s:Envelope>";
    // A response without its result is told by an empty optional and not by an exception, so
    // callers have to test it before use.
    EXPECT_FALSE(doc::readResult<ISMP::RetornoInsereSMP>(vazio, i, QStringLiteral("InsereSMP"), QStringLiteral("InsereSMPResult")));
}

TEST_F(SoapLayer, FaultsAndUnreadableRepliesRaise)
{
    const soap::Interface& i = *soap::findInterface(QStringLiteral("ISMP"));
    // The text has a language attribute, which must not keep it from being read.
    const QByteArray fault = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><s:Fault><faultcode>s:Client</faultcode>"
                             "<faultstring xml:lang=\"pt-BR\">Token expirado</faultstring></s:Fault></s:Body></s:Envelope>";
    // Caught by hand because the text of the exception is checked too. An exception of another
    // type is not caught here and fails the test.
    try {
        doc::readResult<ISMP::RetornoBuscaSMP>(fault, i, QStringLiteral("BuscaSMP"), QStringLiteral("BuscaSMPResult"));
        // Reached only when the reading returned normally.
        FAIL() << "no Fault";
    } catch (const soap::Fault& f) {
        EXPECT_EQ(f.faultString(), u("Token expirado"));
        EXPECT_STREQ(f.what(), "Token expirado");
    }
    // Bytes that are no XML at all raise a ReplyError, a different type from the Fault the service
    // itself sends.
    EXPECT_THROW(doc::readResult<ISMP::RetornoBuscaSMP>("\x1f\x8b garbage", i, QStringLiteral("BuscaSMP"), QStringLiteral("BuscaSMPResult")),
                 soap::ReplyError);
    // A number that is none.
    const QByteArray ruim = "<s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\"><s:Body><CancelaSMPResponse xmlns=\"http://tempuri.org/\">"
                            "<CancelaSMPResult xmlns:b=\"http://schemas.datacontract.org/2004/07/ApisulLog.Modelo.Retorno\">"
                            "<b:TransacaoOk>talvez</b:TransacaoOk></CancelaSMPResult></CancelaSMPResponse></s:Body></s:Envelope>";
    // The reply is well-formed, but "talvez" is no boolean. It has to raise, because read as false
    // it would pass for a refusal by the service.
    EXPECT_THROW(doc::readResult<ISMP::RetornoCancelaSMP>(ruim, i, QStringLiteral("CancelaSMP"), QStringLiteral("CancelaSMPResult")),
                 soap::ReplyError);
}

TEST_F(SoapLayer, DateTimesAreValidatedWhenMadeAndTheTokenIsMasked)
{
    // Both accepted forms have a date and a time; the fraction and the offset are optional.
    EXPECT_NO_THROW(ISMP::DateTime(u("2026-12-21T06:30:00")));
    EXPECT_NO_THROW(ISMP::DateTime(u("2026-12-21T06:30:00.125-04:00")));
    // In turn: a date without time, a time without date, a day February does not have, and the
    // day/month/year form. Each is refused on construction, so a bad date never gets as far as an
    // envelope.
    for (const char* ruim : {"2026-12-21", "T00:00:00", "2026-02-30T00:00:00", "21/12/2026 06:30"})
        EXPECT_THROW(ISMP::DateTime(u(ruim)), std::invalid_argument) << ruim;
    // The element is found by its local name, with or without a prefix. Only its content is
    // replaced; tags and attributes such as x="1" stay.
    EXPECT_EQ(doc::masked(u("<a><token>480215</token><b:token x=\"1\">7</b:token></a>"), QStringLiteral("token")),
              u("<a><token>***</token><b:token x=\"1\">***</b:token></a>"));
    // The registry knows each type under its wire name and both class names.
    EXPECT_EQ(doc::findClass(QStringLiteral("SMPModeloIntegracao2")), doc::findClass(QStringLiteral("SMPModeloIntegracao")));
    // The list type is looked up by its wire name together with the name Base.
    EXPECT_TRUE(doc::isListType(QStringLiteral("ArrayOfRetornoMensagem"), QStringLiteral("Base")));
    // The counts pin the registered contracts: an operation added to or dropped from an interface
    // has to be matched here.
    EXPECT_EQ(soap::findInterface(QStringLiteral("SiviraFullWebServiceSoap"))->operations.size(), 27);
    EXPECT_EQ(soap::findInterface(QStringLiteral("ISMP"))->operations.size(), 12);
    EXPECT_EQ(soap::findInterface(QStringLiteral("SiviraFullWebServiceHttpGet"))->operations.size(), 11);
}

} // namespace
