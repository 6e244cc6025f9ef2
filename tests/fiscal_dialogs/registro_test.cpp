// The library registers the SAT client, the character replacement and the insurance
// registration by their global names, and the insurer's SOAP interface, when it loads.
#include "fiscal_dialogs/api/AverbacaoCTe.h"
#include "fiscal_dialogs/api/DialogRegistry.h"
#include "fiscal_dialogs/api/SAT.h"
#include "platform/net/Soap.h"
#include "tests/support/LibraryTestSupport.h"

namespace {

namespace api = fiscal_dialogs::api;

class RegistroTest : public librarytest::LibraryTest {};

TEST_F(RegistroTest, LoadingTheLibraryRegistersTheClientsByTheirGlobalNames)
{
    EXPECT_NE(api::DialogRegistry::get<api::TSATFactory>(QStringLiteral("TSAT")), nullptr);
    EXPECT_NE(api::DialogRegistry::get<api::TReplaceCaracteres>(QStringLiteral("TF_SAT.ReplaceCaracteres")), nullptr);
    EXPECT_NE(api::DialogRegistry::get<api::TAverbarCTe>(QStringLiteral("averbarCTe")), nullptr);
    EXPECT_NE(plat::net::soap::findInterface(QStringLiteral("ATMWebSvrPortType")), nullptr);
    // The names hold one factory type each.
    EXPECT_EQ(api::DialogRegistry::get<api::TAverbarCTe>(QStringLiteral("TSAT")), nullptr);
}

} // namespace
