/*
 * Creates the one QApplication on the first call and returns that same object afterwards.
 */
#include "UiTestSupport.h"

namespace uitest {

QApplication& app()
{
    static int argc = 1;
    static char name[] = "platform_ui_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* a = new QApplication(argc, argv);
    return *a;
}

} // namespace uitest
