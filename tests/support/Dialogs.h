#pragma once
// Scripted dialogs and modal runner for tests. In a test program every surprise fails the running
// test: a dialog the test did not script (plain OK messages too), an answer or modal action left
// unused, a form shown modally that the test did not expect. A test that expects a dialog scripts
// it with its type and text:
//     dialogs->expect(MsgType::Error, "Erro no filtro!");
//     dialogs->expect(MsgType::Confirmation, "Deseja excluir registro?", Result::Yes);
#include <gtest/gtest.h>
#include "platform/ui/Dialogs.h"
#include "platform/ui/Modal.h"
#include "platform/ui/ScriptedDialogs.h"
#include "tests/support/Application.h"

namespace kalvotest {

// Makes unexpected dialogs and unused answers failures of the running test (main does it once).
void failOnUnexpectedDialogs();
// Makes the runner's surprises failures of the running test.
void failOnSurprises(plat::ui::ScriptedModalRunner& modal);

// Fixture: the application, scripted dialogs and a modal runner; modal actions left unused fail.
class DialogTest : public ::testing::Test {
protected:
    DialogTest();
    ~DialogTest() override;

    plat::ui::ScopedScriptedDialogs dialogs;
    plat::ui::ScopedModalRunner modal;
};

} // namespace kalvotest
