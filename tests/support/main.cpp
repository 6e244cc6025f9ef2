// The main of every test program.
#include <gmock/gmock.h>
#include "tests/support/Dialogs.h"

int main(int argc, char** argv)
{
    ::testing::InitGoogleMock(&argc, argv);
    kalvotest::failOnUnexpectedDialogs();
    return RUN_ALL_TESTS();
}
