/*
 * Describes a SOAP operation field by field and hands the description to the SOAP library, once
 * per process however often registrar() is called.
 */
#include "integrations/LeitorCarnesWS.h"

#include <mutex>
#include <QString>
#include "platform/net/Soap.h"

namespace LeitorCarnesWS {

void registrar()
{
    static std::once_flag uma;
    std::call_once(uma, [] {
        namespace soap = plat::net::soap;
        // Read on the first call only, so a later change has no effect. A value of blanks is
        // trimmed to empty and takes the default.
        QString ns = qEnvironmentVariable("KALVO_SAFETRACE_NAMESPACE").trimmed();
        if (ns.isEmpty()) ns = QStringLiteral("urn:LeitorCarnesWS");
        soap::Interface i;
        i.name = QString::fromLatin1(kInterface);
        i.ns = ns;
        i.encoding = QStringLiteral("UTF-8");
        i.style = soap::Style::DocumentLiteral;
        i.operations = {QStringLiteral("xml")};
        soap::DocumentOperation xml;
        xml.name = QStringLiteral("xml");
        for (const char* argumento : {"xml", "codigoEmpresa", "senha"}) xml.parameters.append({QString::fromLatin1(argumento), {}, false, {}});
        xml.result = {QStringLiteral("xmlResult"), {}, false, {}};
        i.documents = {xml};
        soap::registerInterface(i);
    });
}

} // namespace LeitorCarnesWS
