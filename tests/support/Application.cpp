/*
 * Hands over the running QApplication, or makes one on first use.
 */
#include "tests/support/Application.h"

namespace kalvotest {

QApplication& app()
{
    if (auto* a = qobject_cast<QApplication*>(QCoreApplication::instance())) return *a;
    // Static because QApplication keeps referring to argc and argv.
    static int argc = 1;
    static char name[] = "kalvo_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

} // namespace kalvotest
