#pragma once
// Shared set-up of the screen tests: one offscreen application, scripted dialogs and modal runner
// whose surprises fail the test, and the errors that reached the exception handler.
#include <gtest/gtest.h>
#include <QApplication>
#include "platform/ui/Handlers.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ScriptedDialogs.h"

#include <ostream>
#include <QString>

inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace uitest {

QApplication& app();

class ScreenTest : public ::testing::Test {
protected:
    ScreenTest()
        : handler_([this](const std::exception& e, QObject*) { errors.push_back(plat::ui::errorText(e)); })
    {
        app();
        dialogs->onUnexpected = [](const plat::ui::DialogRecord& r) {
            ADD_FAILURE() << "unexpected dialog: " << r.request.text.toStdString() << " (" << r.why.toStdString() << ")";
        };
        modal->onUnexpected = [](const QString& p) { ADD_FAILURE() << p.toStdString(); };
    }
    ~ScreenTest() override
    {
        EXPECT_EQ(dialogs->pending(), 0u) << "queued dialog answers left unused";
        EXPECT_EQ(modal->pending(), 0u) << "queued modal actions left unused";
    }

    std::vector<QString> errors;
    plat::ui::ScopedScriptedDialogs dialogs;
    plat::ui::ScopedModalRunner modal;

private:
    plat::ui::ScopedExceptionHandler handler_;
};

} // namespace uitest
