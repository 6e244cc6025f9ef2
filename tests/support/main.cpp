// The main of every test program.
#include <cstdlib>
#include <string>
#include <gmock/gmock.h>
#include <QDir>
#include "tests/support/Dialogs.h"

int main(int argc, char** argv)
{
    // Each test program gets a temporary folder of its own: the screens keep files such as
    // eDOC.ini in the temporary folder, and test programs run in parallel.
    const char* base = std::getenv("TMPDIR");
    std::string modelo = std::string(base && *base ? base : "/tmp") + "/kalvo-test-XXXXXX";
    const bool privada = mkdtemp(modelo.data()) != nullptr;
    if (privada) setenv("TMPDIR", modelo.c_str(), 1);
    ::testing::InitGoogleMock(&argc, argv);
    kalvotest::failOnUnexpectedDialogs();
    const int rc = RUN_ALL_TESTS();
    if (privada) QDir(QString::fromStdString(modelo)).removeRecursively();
    return rc;
}
