/*
 * Tests how errors thrown in event handlers are caught and reported, and how message boxes, input
 * boxes and file choosers are answered from a script. runHandler returns whether its body finished
 * and passes an error to the current exception handler, which in the fixture collects the text in
 * errors. Dialog tests queue answers on dialogs, call the dialog function and then check the
 * recorded request. Table tests cover the file-filter and extension helpers, and the last case
 * covers atRest.
 */
#include <stdexcept>
#include <QPushButton>
#include "UiTestSupport.h"
#include "platform/core/Variant.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"
#include "platform/ui/Modal.h"
#include <QTimer>

using namespace plat::ui;

namespace {

class HandlerTest : public uitest::ScreenTest {};

struct ThrowCase {
    const char* name;
    std::function<void()> body;
    // The expected return value of runHandler: true only if the body returns normally, so a silent
    // abort counts as not completed.
    bool completes;
    std::vector<QString> reported;
};

class HandlerRouting : public uitest::ScreenTest, public ::testing::WithParamInterface<ThrowCase> {};

TEST_P(HandlerRouting, RoutesEachKindOfEndToTheRightPlace)
{
    const ThrowCase& c = GetParam();
    EXPECT_EQ(runHandler(c.body), c.completes);
    EXPECT_EQ(errors, c.reported);
    // The error goes to the exception handler alone; no message box may be asked for as well.
    EXPECT_TRUE(dialogs->records().empty());
}

// The last row throws an int, which is no std::exception and has no text of its own, so a fixed
// text is reported for it.
INSTANTIATE_TEST_SUITE_P(
    Ends, HandlerRouting,
    ::testing::Values(
        ThrowCase{"Normal", [] {}, true, {}},
        ThrowCase{"SilentAbort", [] { plat::abortSilently(); }, false, {}},
        ThrowCase{"Error", [] { throw std::runtime_error("Valor inválido"); }, false, {"Valor inválido"}},
        ThrowCase{"NonStandard", [] { throw 42; }, false, {"Erro desconhecido"}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(HandlerTest, FailingErrorHandlerDoesNotLetTheExceptionOut)
{
    // Stands in for the fixture's handler until the end of the test. Its own throw must be caught
    // inside runHandler, which still returns false.
    ScopedExceptionHandler broken([](const std::exception&, QObject*) { throw std::logic_error("dialog broke"); });
    EXPECT_FALSE(runHandler([] { throw std::runtime_error("first"); }));
}

TEST_F(HandlerTest, AnErrorRaisedAgainWhileItIsReportedIsToldOnce)
{
    // Each call throws a newly made exception, so the repeats below are alike in type and text but
    // are not the same object.
    const auto falha = [] { throw plat::ConversionError::notANumber(QStringLiteral("abc")); };
    std::vector<QString> told;
    ScopedExceptionHandler dialog([&](const std::exception& e, QObject*) {
        told.push_back(errorText(e));
        // What runs while the error dialog is open raises the same error, and then another one.
        if (told.size() == 1) {
            // This repeat must be dropped, while "outro erro" gets through as a different error.
            // Its report makes told.size() 2, so the block is not entered again.
            runHandler(falha);
            runHandler([] { throw std::runtime_error("outro erro"); });
        }
    });
    EXPECT_FALSE(runHandler(falha));
    EXPECT_EQ(told, (std::vector<QString>{QStringLiteral("'abc' não é um valor numérico válido"), "outro erro"}));
    // Raised again once it was told, it is told again.
    EXPECT_FALSE(runHandler(falha));
    // Two entries from the first run and one from this run. The size is 3 when the check is made,
    // so nothing is nested this time.
    EXPECT_EQ(told.size(), 3u);
}

TEST_F(HandlerTest, ButtonHandlerErrorReachesHandlerAndFormStaysUsable)
{
    Form form(nullptr, "F_Botoes");
    auto* b = new QPushButton("Grava", &form);
    b->setObjectName("B_Grava");
    int calls = 0;
    events(b).onClick = [&](QWidget* sender) {
        ++calls;
        EXPECT_EQ(sender, b);
        // Only the first call fails. The second click then shows that the handler is still bound
        // and that errors gets no further entry.
        if (calls == 1) throw std::runtime_error("ORA-00001: unique constraint violated");
    };
    showAndActivate(&form);
    click(b);
    ASSERT_EQ(errors, std::vector<QString>{"ORA-00001: unique constraint violated"});
    click(b);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(errors.size(), 1u);
    EXPECT_TRUE(form.isVisible());
}

TEST_F(HandlerTest, SilentAbortInButtonShowsNothing)
{
    Form form(nullptr, "F_Botoes");
    auto* b = new QPushButton("Grava", &form);
    bool after = false;
    events(b).onClick = [&](QWidget*) {
        // Does not return: the rest of the handler is skipped, yet neither errors nor dialogs gets
        // an entry.
        plat::abortSilently();
        after = true;
    };
    showAndActivate(&form);
    click(b);
    EXPECT_FALSE(after);
    EXPECT_TRUE(errors.empty());
    EXPECT_TRUE(dialogs->records().empty());
}

TEST_F(HandlerTest, HandlerThatRebindsItselfWhileRunningIsSafe)
{
    Form form(nullptr, "F_Botoes");
    auto* b = new QPushButton("X", &form);
    int first = 0, second = 0;
    events(b).onClick = [&](QWidget* w) {
        ++first;
        // Replaces the handler that is running, so the old one has to stay alive until it returns.
        // The new one refers to second, a local of the test, and so does not depend on the lambda
        // that made it.
        events(w).onClick = [&](QWidget*) { ++second; };
    };
    showAndActivate(&form);
    click(b);
    click(b);
    EXPECT_EQ(first, 1);
    EXPECT_EQ(second, 1);
}

// ---- scripted dialogs ----

class DialogTest : public uitest::ScreenTest {};

struct AnswerCase {
    int answer;
    const char* outcome;
};

class YesNoCancelQuestion : public uitest::ScreenTest, public ::testing::WithParamInterface<AnswerCase> {};

TEST_P(YesNoCancelQuestion, EachAnswerTakesItsBranchAndIsRecorded)
{
    // A part of the message is enough; the dialog has to contain this text for the answer to be
    // used.
    dialogs->answer(GetParam().answer, "Deseja gravar");
    QString outcome;
    switch (messageDlg("Dados alterados. Deseja gravar o registro?", MsgType::Confirmation, Btn::YesNoCancel)) {
    case Result::Yes: outcome = "grava"; break;
    case Result::No: outcome = "cancela"; break;
    default: outcome = "fica"; break;
    }
    EXPECT_EQ(outcome, GetParam().outcome);
    ASSERT_EQ(dialogs->records().size(), 1u);
    const DialogRequest& r = dialogs->records()[0].request;
    EXPECT_EQ(r.kind, DialogKind::Message);
    EXPECT_EQ(r.type, MsgType::Confirmation);
    EXPECT_EQ(r.text, "Dados alterados. Deseja gravar o registro?");
    EXPECT_EQ(r.buttons, unsigned(Btn::YesNoCancel));
}

INSTANTIATE_TEST_SUITE_P(Answers, YesNoCancelQuestion,
                         ::testing::Values(AnswerCase{Result::Yes, "grava"}, AnswerCase{Result::No, "cancela"},
                                           AnswerCase{Result::Cancel, "fica"}));

struct UnexpectedCase {
    const char* name;
    Buttons buttons;
    std::function<void(ScriptedDialogs&)> script;
    // What the caller gets when the script does not fit: No for Yes/No, Cancel where there is such
    // a button, and Ok where it is the only one.
    int refusal;
};

class UnexpectedDialog : public uitest::ScreenTest, public ::testing::WithParamInterface<UnexpectedCase> {};

TEST_P(UnexpectedDialog, IsReportedAndAnsweredWithTheRefusal)
{
    std::vector<QString> problems;
    dialogs->onUnexpected = [&](const DialogRecord& r) { problems.push_back(r.why); };
    // Some rows queue nothing and leave script empty, and calling an empty std::function would
    // throw.
    if (GetParam().script) GetParam().script(*dialogs);
    EXPECT_EQ(messageDlg("Deseja excluir registro?", MsgType::Confirmation, GetParam().buttons), GetParam().refusal);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_TRUE(dialogs->records().back().unexpected);
    // An entry that did not match is used up as well, so it cannot answer a later dialog by
    // accident.
    EXPECT_EQ(dialogs->pending(), 0u);
}

// The last three rows queue Yes with the wrong text or type, so a result of No shows that the
// queued answer was not taken.
INSTANTIATE_TEST_SUITE_P(
    Cases, UnexpectedDialog,
    ::testing::Values(
        UnexpectedCase{"YesNoUnanswered", Btn::YesNo, {}, Result::No},
        UnexpectedCase{"YesNoCancelUnanswered", Btn::YesNoCancel, {}, Result::Cancel},
        UnexpectedCase{"PlainOkUnanswered", Btn::Ok, {}, Result::Ok},
        UnexpectedCase{"OtherTextQueued", Btn::YesNo, [](ScriptedDialogs& d) { d.answer(Result::Yes, "outra pergunta"); },
                       Result::No},
        UnexpectedCase{"OtherTypeExpected", Btn::YesNo,
                       [](ScriptedDialogs& d) { d.expect(MsgType::Warning, "Deseja excluir", Result::Yes); }, Result::No},
        UnexpectedCase{"OtherTextExpected", Btn::YesNo,
                       [](ScriptedDialogs& d) { d.expect(MsgType::Confirmation, "Deseja gravar", Result::Yes); },
                       Result::No}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, ExpectedMessagesMatchTheirTypeAndTextAndGiveTheirAnswer)
{
    // Entries are used in the order they were queued. showMessage asks with the type Custom, which
    // is why the first one expects that type.
    dialogs->expect(MsgType::Custom, "gravada")
        .expect(MsgType::Information, "Arquivo gerado")
        .expect(MsgType::Confirmation, "excluir", Result::Yes);
    showMessage("Nota gravada");
    messageBox("Arquivo gerado", "Exportação", Btn::Ok, MsgType::Information);
    EXPECT_EQ(messageDlg("Deseja excluir registro?", MsgType::Confirmation, Btn::YesNo), Result::Yes);
    EXPECT_EQ(dialogs->texts(), (QStringList{"Nota gravada", "Arquivo gerado", "Deseja excluir registro?"}));
    EXPECT_EQ(dialogs->records()[1].request.title, "Exportação");
    EXPECT_EQ(dialogs->records()[1].request.kind, DialogKind::MessageBox);
}

TEST_F(DialogTest, PlainMessagesPassUnansweredOnlyWhenAnswersAreNotRequired)
{
    int surprises = 0;
    dialogs->onUnexpected = [&](const DialogRecord&) { ++surprises; };
    showMessage("Outra");
    EXPECT_EQ(surprises, 1);
    // From here on a plain message without an answer is no longer reported, but it is still
    // recorded, as texts() shows.
    dialogs->requireAnswers = false;
    showMessage("Nota gravada");
    EXPECT_EQ(surprises, 1);
    EXPECT_EQ(dialogs->texts(), (QStringList{"Outra", "Nota gravada"}));
}

TEST(ScriptedDialogsReporter, HearsOfUnexpectedDialogsAndOfAnswersLeftUnused)
{
    QStringList problems;
    ScriptedDialogs::setReporter([&](const QString& p) { problems << p; });
    {
        // Lives in its own block because unused answers are reported when the object is destroyed,
        // and the check below needs that report.
        ScriptedDialogs d;
        d.expect(MsgType::Error, "Erro no filtro!");
        DialogRequest aviso;
        aviso.type = MsgType::Warning;
        aviso.text = "Nota sem itens";
        // A warning does not fit the queued error entry. This gives the first problem and uses the
        // entry up, so only the one queued next is left over.
        d.ask(aviso, nullptr);
        d.expect(MsgType::Information, "nunca mostrada");
    }
    // setReporter is static, so unless another reporter takes its place the lambda would outlive
    // problems, a local of this test.
    kalvotest::failOnUnexpectedDialogs();
    EXPECT_EQ(problems, (QStringList{
                            "unexpected warning dialog: \"Nota sem itens\" (expected error dialog containing \"Erro no filtro!\")",
                            "1 queued dialog answer(s) left unused: nunca mostrada"}));
}

TEST_F(DialogTest, InputAndFileChoosersUseTheQueuedValues)
{
    // Used in this order by inputQuery, inputBox and saveFileDialog.
    dialogs->answerValue("123").answerValue("", Result::Cancel).answerValue("/tmp/saida");
    QString v = "0";
    EXPECT_TRUE(inputQuery("Nota", "Número:", v));
    EXPECT_EQ(v, "123");
    EXPECT_EQ(inputBox("Nota", "Número:", "padrão"), "padrão");   // cancelled: the default
    FileDialogOptions o;
    o.filter = "Texto|*.txt";
    o.defaultExt = "txt";
    // The queued path has no extension, so defaultExt is added to it; the suggested name "saida"
    // plays no part in the result.
    EXPECT_EQ(saveFileDialog(o, "saida"), "/tmp/saida.txt");
    const DialogRequest& save = dialogs->records().back().request;
    EXPECT_EQ(save.kind, DialogKind::SaveFile);
    EXPECT_TRUE(save.overwritePrompt);
    // The request keeps the value that was passed in, "0", and not the "123" that replaced it in
    // v.
    EXPECT_EQ(dialogs->records()[0].request.value, "0");
}

struct FilterCase {
    const char* in;
    const char* out;
};
class FileFilter : public ::testing::TestWithParam<FilterCase> {};
TEST_P(FileFilter, ConvertsToQtForm) { EXPECT_EQ(qtFileFilter(GetParam().in), GetParam().out); }
// Labels and patterns alternate between bars and become entries joined by ";;". Patterns split by
// ";" are split by blanks instead, a label that already ends in its pattern does not get it twice,
// and text without a bar passes unchanged.
INSTANTIATE_TEST_SUITE_P(
    Filters, FileFilter,
    ::testing::Values(FilterCase{"Texto|*.txt", "Texto (*.txt)"},
                      FilterCase{"XML (*.xml)|*.xml|Todos|*.*", "XML (*.xml);;Todos (*.*)"},
                      FilterCase{"Planilhas|*.xls;*.csv", "Planilhas (*.xls *.csv)"},
                      FilterCase{"Images (*.png)", "Images (*.png)"}, FilterCase{"", ""}));

struct ExtCase {
    const char* name;
    const char* ext;
    const char* out;
};
class DefaultExt : public ::testing::TestWithParam<ExtCase> {};
TEST_P(DefaultExt, AddsTheExtensionOnlyWhenMissing)
{
    EXPECT_EQ(withDefaultExt(GetParam().name, GetParam().ext), GetParam().out);
}
// Only the last part of the path counts, so the dot in "/x.d/a" is no extension. An existing one
// is kept even if it differs, the dot of ".pdf" is not doubled, and an empty name or extension
// changes nothing.
INSTANTIATE_TEST_SUITE_P(Names, DefaultExt,
                         ::testing::Values(ExtCase{"a", "txt", "a.txt"}, ExtCase{"a.csv", "txt", "a.csv"},
                                           ExtCase{"/x.d/a", ".pdf", "/x.d/a.pdf"}, ExtCase{"a", "", "a"},
                                           ExtCase{"", "txt", ""}));

// The demo host takes a step only when the library waits for the user: not inside a handler,
// also not in the events a handler lets through, but inside the wait of a modal showing.
TEST_F(HandlerTest, AtRestOnlyOutsideHandlersOrInTheWaitOfAModalShowing)
{
    EXPECT_TRUE(atRest());
    // Each flag starts as the opposite of what is expected, so a callback that never runs makes
    // the test fail.
    bool insideHandler = true, insideEventsItLetsThrough = true, insideModalWait = false,
         insideHandlerOfTheModal = true;
    runHandler([&] {
        insideHandler = atRest();
        QTimer::singleShot(0, [&] { insideEventsItLetsThrough = atRest(); });
        // Fires the timer while the outer handler is still running, which is the case of events
        // that a handler lets through.
        QCoreApplication::processEvents();
        Form form(nullptr, QStringLiteral("F_Espera"));
        // Queued before showModal and run by the event loop of its wait; setting the result at the
        // end lets showModal return. With the form as context, the timer is dropped if the form
        // goes first.
        QTimer::singleShot(0, &form, [&] {
            insideModalWait = atRest();
            runHandler([&] { insideHandlerOfTheModal = atRest(); });
            form.setModalResult(Result::Ok);
        });
        // This case needs a real wait with an event loop, not the scripted runner. The call hands
        // back the service it replaces, which is put back after showModal.
        auto previous = setModalService(std::make_unique<QtModalService>());
        form.showModal();
        setModalService(std::move(previous));
    });
    EXPECT_FALSE(insideHandler);
    EXPECT_FALSE(insideEventsItLetsThrough);
    EXPECT_TRUE(insideModalWait);
    EXPECT_FALSE(insideHandlerOfTheModal);
    EXPECT_TRUE(atRest());
}

} // namespace
