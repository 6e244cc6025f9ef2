// The SOAP 1.2 document/literal envelope: what goes out, what is read back, and Faults of both
// versions as exceptions.
#include <gtest/gtest.h>
#include "platform/net/Soap.h"
#include "tests/support/Printers.h"

namespace soap = plat::net::soap;

namespace {

// Used on both sides: to build the replies and to check the namespace of the outgoing envelope.
const QByteArray kEnv = "http://www.w3.org/2003/05/soap-envelope";

// Wraps a body in a reply envelope. The prefix is s, not the soap12 of outgoing envelopes, so the
// reader has to go by the namespace. The body is pasted in unescaped and must be well-formed by
// itself; an empty one gives an empty Body element.
QByteArray reply(const QByteArray& body)
{
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><s:Envelope xmlns:s=\"" + kEnv + "\"><s:Body>" + body + "</s:Body></s:Envelope>";
}

TEST(Soap12, EnvelopeCarriesTheHeadersAndTheBodyAsGiven)
{
    soap::v12::Call call;
    call.action = "http://x/wsdl/Svc/op";
    // The &amp; must come out unchanged: the body is XML already, and escaping it again would give
    // &amp;amp;.
    call.body = "<dadosMsg xmlns=\"http://x/wsdl/Svc\"><msg xmlns=\"http://x\" versao=\"1\">a &amp; b</msg></dadosMsg>";
    call.headers = {"<cabec xmlns=\"http://x/wsdl/Svc\"><cUF>35</cUF></cabec>"};
    const QByteArray e = soap::v12::envelope(call);
    EXPECT_TRUE(e.startsWith("<?xml version=\"1.0\" encoding=\"utf-8\"?><soap12:Envelope "));
    EXPECT_TRUE(e.contains("xmlns:soap12=\"" + kEnv + "\""));
    EXPECT_TRUE(e.contains("<soap12:Header><cabec xmlns=\"http://x/wsdl/Svc\"><cUF>35</cUF></cabec></soap12:Header><soap12:Body>" + call.body
                           + "</soap12:Body></soap12:Envelope>"));
    call.headers.clear();
    // Without header blocks the element is left out altogether, not written empty.
    EXPECT_FALSE(soap::v12::envelope(call).contains("Header"));
}

TEST(Soap12, ReadsTheMessageInsideTheResultWrapperAsItCame)
{
    // The ç comes as raw UTF-8 while the other accented letters come as character references, so
    // the reply mixes both forms.
    const QByteArray r = reply("<resultMsg xmlns=\"http://x/wsdl/Svc\"><retMsg xmlns=\"http://x\" versao=\"4.00\">"
                               "<cStat>107</cStat><xMotivo>Servi\xc3\xa7o em Opera&#231;&#227;o</xMotivo></retMsg></resultMsg>");
    const QString inner = soap::v12::readBodyContent(r);
    // The references are still references: the message is expected as it stood in the reply, not
    // with its text resolved and written anew.
    EXPECT_EQ(inner, "<retMsg xmlns=\"http://x\" versao=\"4.00\"><cStat>107</cStat><xMotivo>Serviço em Opera&#231;&#227;o"
                     "</xMotivo></retMsg>");
    // readBody keeps the outer element that readBodyContent takes off.
    EXPECT_TRUE(soap::v12::readBody(r).startsWith("<resultMsg xmlns=\"http://x/wsdl/Svc\"><retMsg"));
    // A message that inherits its namespace gets it declared; a header before the body is passed by.
    const QByteArray inherited = "<s:Envelope xmlns:s=\"" + kEnv + "\"><s:Header><h><x/></h></s:Header><s:Body>"
                                 "<resultMsg xmlns=\"http://x\"><retMsg><cStat>1</cStat></retMsg></resultMsg></s:Body></s:Envelope>";
    // The namespace was declared on the wrapper, which is gone from the result, so without a
    // declaration of its own retMsg would fall out of it. The envelope's prefix s, which the
    // message does not use, is not carried along.
    EXPECT_EQ(soap::v12::readBodyContent(inherited), "<retMsg xmlns=\"http://x\"><cStat>1</cStat></retMsg>");
    // A wrapper with nothing inside is an error, not an empty message.
    EXPECT_THROW(soap::v12::readBodyContent(reply("<resultMsg xmlns=\"http://x/wsdl/Svc\"/>")), soap::ReplyError);
}

TEST(Soap12, FaultsOfBothVersionsAndNonEnvelopesRaise)
{
    struct Case { const char* what; QByteArray text; const char* code; const char* reason; };
    // The two versions put code and reason in different elements, nested ones in 1.2 and plain
    // faultcode and faultstring in 1.1, yet both must come out of the same two accessors. The code
    // keeps its prefix, as in "s:Receiver".
    const Case cases[] = {
        {"1.2", reply("<s:Fault><s:Code><s:Value>s:Receiver</s:Value></s:Code><s:Reason><s:Text xml:lang=\"pt\">Falha interna"
                      "</s:Text></s:Reason></s:Fault>"), "s:Receiver", "Falha interna"},
        {"1.1", "<e:Envelope xmlns:e=\"http://schemas.xmlsoap.org/soap/envelope/\"><e:Body><e:Fault><faultcode>e:Server</faultcode>"
                "<faultstring>Quebrou</faultstring></e:Fault></e:Body></e:Envelope>", "e:Server", "Quebrou"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            soap::v12::readBodyContent(c.text);
            // Records the failure without leaving the test, so the other version is still checked.
            ADD_FAILURE() << "no fault";
        } catch (const soap::Fault& f) {
            EXPECT_EQ(f.faultCode(), c.code);
            EXPECT_EQ(f.faultString(), c.reason);
        }
    }
    // In turn: well-formed markup that is no envelope, bytes that are not XML, and a proper
    // envelope whose Body is empty.
    for (const QByteArray& bad : {QByteArray("<html>erro</html>"), QByteArray("\x1f\x8b garbage"), reply("")})
        EXPECT_THROW(soap::v12::readBody(bad), soap::ReplyError) << bad.constData();
}

} // namespace
