#pragma once
// Shared set-up of the screen tests: one offscreen application, scripted dialogs and modal runner
// whose surprises fail the test, and the errors that reached the exception handler.
#include <gtest/gtest.h>
#include <vector>
#include <QApplication>
#include <QString>
#include "platform/ui/Handlers.h"
#include "tests/support/Support.h"

namespace uitest {

using kalvotest::app;

class ScreenTest : public kalvotest::DialogTest {
protected:
    ScreenTest() : handler_([this](const std::exception& e, QObject*) { errors.push_back(plat::ui::errorText(e)); }) {}

    std::vector<QString> errors;

private:
    plat::ui::ScopedExceptionHandler handler_;
};

} // namespace uitest
