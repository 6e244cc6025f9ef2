/*
 * Turns problems reported by the scripted dialogs and the modal runner into GoogleTest failures
 * that let the running test continue.
 */
#include "tests/support/Dialogs.h"

namespace kalvotest {

void failOnUnexpectedDialogs()
{
    plat::ui::ScriptedDialogs::setReporter([](const QString& problem) { ADD_FAILURE() << problem.toStdString(); });
}

void failOnSurprises(plat::ui::ScriptedModalRunner& modal)
{
    modal.onUnexpected = [](const QString& problem) { ADD_FAILURE() << problem.toStdString(); };
}

DialogTest::DialogTest()
{
    app();
    failOnSurprises(*modal);
}

// Checked here because the test body has finished using the queue.
DialogTest::~DialogTest() { EXPECT_EQ(modal->pending(), 0u) << "queued modal actions left unused"; }

} // namespace kalvotest
