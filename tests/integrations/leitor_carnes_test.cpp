// The traceability service's SOAP interface, registered when the library loads and never called:
// one document/literal operation with three text arguments and no SOAP action.
#include <gtest/gtest.h>
#include "integrations/LeitorCarnesWS.h"
#include "platform/net/Soap.h"
#include "platform/net/SoapDocument.h"
#include "tests/support/LibraryTestSupport.h"

namespace {

namespace soap = plat::net::soap;

class LeitorCarnes : public librarytest::LibraryTest {};

TEST_F(LeitorCarnes, InterfaceIsRegisteredAtLoad)
{
    const soap::Interface* i = soap::findInterface(QString::fromLatin1(LeitorCarnesWS::kInterface));
    ASSERT_NE(i, nullptr);
    EXPECT_EQ(i->style, soap::Style::DocumentLiteral);
    EXPECT_EQ(i->encoding, QStringLiteral("UTF-8"));
    EXPECT_TRUE(i->actionPattern.isEmpty());
    EXPECT_EQ(i->operations, QStringList({QStringLiteral("xml")}));
    const soap::DocumentOperation* xml = soap::findOperation(*i, QStringLiteral("xml"));
    ASSERT_NE(xml, nullptr);
    QStringList argumentos;
    for (const soap::Element& e : xml->parameters) {
        argumentos << e.name;
        EXPECT_TRUE(e.type.isEmpty()) << e.name.toStdString();
    }
    EXPECT_EQ(argumentos, QStringList({QStringLiteral("xml"), QStringLiteral("codigoEmpresa"), QStringLiteral("senha")}));
    // Its envelope would carry the three texts in the service's namespace.
    const QByteArray e = soap::doc::envelope(*i, QStringLiteral("xml"),
                                             {{QStringLiteral("xml"), soap::doc::scalar(QStringLiteral("<romaneio/>"))},
                                              {QStringLiteral("codigoEmpresa"), soap::doc::scalar(QStringLiteral("1"))},
                                              {QStringLiteral("senha"), soap::doc::scalar(QStringLiteral("x"))}});
    EXPECT_TRUE(e.contains("<xml xmlns=\"urn:LeitorCarnesWS\"><xml>&lt;romaneio/&gt;</xml><codigoEmpresa>1</codigoEmpresa><senha>x</senha></xml>"))
        << e.constData();
}

} // namespace
