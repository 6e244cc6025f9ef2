/*
 * Tests how a form of the screen layer is created, shown, closed and freed, and in which order the
 * form and its edit see a key. Most cases drive one small editor whose handlers write to a log, so
 * that the order of calls can be compared as a list. Steps for a modal form are queued on modal
 * before showModal, because that call returns only when the form has ended. Answers to message
 * boxes are queued on dialogs in the same way.
 */
#include <QLineEdit>
#include <QPushButton>
#include "UiTestSupport.h"
#include "platform/db/DataSource.h"
#include "platform/ui/Driver.h"
#include "platform/ui/Events.h"
#include "platform/ui/Form.h"

using namespace plat::ui;

namespace {

// A small editor: OK ends with Ok, the close question asks to save when marked dirty.
class TF_Editor : public Form {
public:
    explicit TF_Editor(QWidget* owner = nullptr, std::function<void(Form&)> create = {})
        : Form(owner, "F_Editor")
    {
        // Only stored here: the children below do not exist yet, so a handler that ran now could
        // not find them by name.
        onCreate = std::move(create);
        auto* ds = new plat::db::DataSource(this);
        ds->setObjectName("DS_Nota_Entrada");
        edit = new QLineEdit(this);
        edit->setObjectName("E_Numero");
        ok = new QPushButton("&OK", this);
        ok->setObjectName("B_OK");
        ok->move(0, 40);
        events(ok).onClick = [this](QWidget*) { setModalResult(Result::Ok); };
        // A form that is not dirty, Yes and No leave canClose as it came in; another answer, such
        // as Cancel, refuses. The log entry comes before the dirty check, so a refused attempt
        // shows up too.
        onCloseQuery = [this](Form&, bool& canClose) {
            log << "query";
            if (!dirty) return;
            switch (messageDlg("Dados alterados. Deseja gravar o registro?", MsgType::Confirmation, Btn::YesNoCancel)) {
            case Result::Yes: log << "grava"; break;
            case Result::No: log << "cancela"; break;
            default: canClose = false;
            }
        };
        onClose = [this](Form&, CloseAction& a) {
            log << "close";
            // Read when the form closes, so a test can still set the action after construction.
            a = action;
        };
    }
    QLineEdit* edit;
    QPushButton* ok;
    bool dirty = false;
    // Hide lets a test keep the form on the stack, where CloseAction::Free would delete an object
    // that was not made with new.
    CloseAction action = CloseAction::Hide;
    QStringList log;
};

class FormTest : public uitest::ScreenTest {};

TEST_F(FormTest, ModalFormIsDrivenByTheRunnerAndReturnsItsResult)
{
    TF_Editor form;
    modal->then([](Form& f) {
        EXPECT_TRUE(f.isVisible());
        typeText(control<QLineEdit>(&f, "E_Numero"), "4512");
        click(control<QPushButton>(&f, "B_OK"));
    }, "F_Editor");
    EXPECT_EQ(form.showModal(), Result::Ok);
    EXPECT_EQ(form.edit->text(), "4512");
    EXPECT_EQ(form.log, (QStringList{"query", "close"}));
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(modal->shown(), QStringList{"F_Editor"});
}

TEST_F(FormTest, RefusedCloseQueryKeepsTheModalFormOpenUntilAnswered)
{
    TF_Editor form;
    form.dirty = true;
    // One answer for each attempt. close() takes Cancel and is refused; setModalResult asks again,
    // takes Yes and ends the form. That gives two queries in the log but one close.
    dialogs->answer(Result::Cancel, "Deseja gravar").answer(Result::Yes, "Deseja gravar");
    modal->then([](Form& f) {
        f.close();   // Cancel: stays open with no result
        EXPECT_TRUE(f.isVisible());
        EXPECT_EQ(f.modalResult(), Result::None);
        f.setModalResult(Result::Ok);   // Yes: saves and closes
    });
    EXPECT_EQ(form.showModal(), Result::Ok);
    EXPECT_EQ(form.log, (QStringList{"query", "query", "grava", "close"}));
}

TEST_F(FormTest, ModalFormLeftOpenIsReportedAndEndsWithCancel)
{
    TF_Editor form;
    QStringList problems;
    modal->onUnexpected = [&](const QString& p) { problems << p; };
    // This step returns without ending the form, so the runner has to report it and end it with
    // Cancel; otherwise showModal would keep waiting.
    modal->then([](Form&) {});
    EXPECT_EQ(form.showModal(), Result::Cancel);
    EXPECT_EQ(problems.size(), 1);
    EXPECT_FALSE(form.isVisible());
}

struct CloseCase {
    const char* name;
    CloseAction action;
    // Not compared when the form is gone, so it has no effect in the Free row.
    bool visibleAfter;
    bool aliveAfter;
};

class CloseActions : public uitest::ScreenTest, public ::testing::WithParamInterface<CloseCase> {};

TEST_P(CloseActions, CloseActionDecidesWhatHappensToTheForm)
{
    QPointer<TF_Editor> form = new TF_Editor;
    form->action = GetParam().action;
    showAndActivate(form);
    form->close();
    // A deletion asked for with deleteLater waits as a posted event, and no event loop runs here.
    // Sending it by hand lets the Free case finish before the pointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(!form.isNull(), GetParam().aliveAfter);
    if (form) {
        EXPECT_EQ(form->isVisible(), GetParam().visibleAfter);
        delete form.data();
    }
}

INSTANTIATE_TEST_SUITE_P(Actions, CloseActions,
                         ::testing::Values(CloseCase{"None", CloseAction::None, true, true},
                                           CloseCase{"Hide", CloseAction::Hide, false, true},
                                           CloseCase{"Free", CloseAction::Free, false, false}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(FormTest, RefusedCloseQueryKeepsAShownFormOpen)
{
    TF_Editor form;
    form.dirty = true;
    dialogs->answer(Result::Cancel);
    showAndActivate(&form);
    EXPECT_FALSE(form.close());
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(form.log, QStringList{"query"});
}

TEST_F(FormTest, ErrorInCloseHandlerKeepsTheFormOpenAndIsReported)
{
    TF_Editor form;
    // Replaces the handler that the editor installed. The exception must not leave close(); its
    // text arrives in errors instead.
    form.onClose = [](Form&, CloseAction&) { throw std::runtime_error("falhou"); };
    showAndActivate(&form);
    form.close();
    EXPECT_TRUE(form.isVisible());
    EXPECT_EQ(errors, std::vector<QString>{"falhou"});
}

namespace U_Editor { TF_Editor* F_Editor = nullptr; }

TEST_F(FormTest, GlobalInstanceAndRegistryAreSetBeforeTheCreationHandler)
{
    QObject* seenSource = nullptr;
    TF_Editor* seenGlobal = nullptr;
    auto* f = createForm(U_Editor::F_Editor, nullptr, [&](Form&) {
        // Written in other letter case than the names set in TF_Editor, so the look-up has to
        // ignore case.
        seenSource = plat::db::findComponent("f_editor.DS_NOTA_ENTRADA");
        seenGlobal = U_Editor::F_Editor;
    });
    EXPECT_EQ(seenGlobal, f);
    ASSERT_NE(seenSource, nullptr);
    EXPECT_EQ(seenSource->objectName(), "DS_Nota_Entrada");
    EXPECT_EQ(plat::db::findDataSource("F_Editor.DS_Nota_Entrada"), seenSource);
    EXPECT_TRUE(applicationForms().contains(f));
    // Deleting the form must also reset the global and take its components out of the registry, so
    // that neither leads to a freed object.
    delete f;
    EXPECT_EQ(U_Editor::F_Editor, nullptr);
    EXPECT_EQ(plat::db::findComponent("F_Editor.DS_Nota_Entrada"), nullptr);
}

TEST_F(FormTest, CreationHandlerRunsOnceAndDestroyHandlerBeforeChildrenGo)
{
    int creates = 0;
    QString childAtDestroy;
    {
        TF_Editor form;
        form.onCreate = [&](Form&) { ++creates; };
        // E_Numero can be found only while the children exist, so this fails if the form deletes
        // them first. The end of the inner block triggers it.
        form.onDestroy = [&](Form& f) { childAtDestroy = control<QLineEdit>(&f, "E_Numero")->objectName(); };
        form.finishCreate();
        showAndActivate(&form);
        form.hide();
        form.show();
    }
    EXPECT_EQ(creates, 1);
    EXPECT_EQ(childAtDestroy, "E_Numero");
}

TEST_F(FormTest, OwnedFormIsFreedWithItsOwner)
{
    auto* owner = new TF_Editor;
    QPointer<Form> child = new Form(owner, "F_Filho");
    // The owner deletes this form as its Qt child, so it stays off the list that
    // destroyApplicationForms works through.
    EXPECT_FALSE(applicationForms().contains(child.data()));
    EXPECT_TRUE(child->isWindow());
    delete owner;
    EXPECT_TRUE(child.isNull());
}

TEST_F(FormTest, ShutDownFreesEachApplicationFormOnceWhenOneFreesAnother)
{
    // A list that frees the detail it made, both application forms (no owner).
    auto* lista = new Form(nullptr, "F_Lista");
    auto* detalhe = new Form(nullptr, "F_Detalhe");
    QPointer<Form> d = detalhe;
    // Deleting lista emits destroyed, which frees detalhe while the application list is being
    // worked through. If detalhe went first, the QPointer is null and the delete does nothing.
    QObject::connect(lista, &QObject::destroyed, [d] { delete d.data(); });
    destroyApplicationForms();
    EXPECT_TRUE(d.isNull());
    EXPECT_TRUE(applicationForms().isEmpty());
}

struct PreviewCase {
    const char* name;
    bool keyPreview;
    bool formSwallows;
    QStringList log;
    QString text;
};

class KeyPreview : public uitest::ScreenTest, public ::testing::WithParamInterface<PreviewCase> {};

TEST_P(KeyPreview, FormSeesKeysFirstOnlyWithPreview)
{
    const PreviewCase& c = GetParam();
    TF_Editor form;
    form.keyPreview = c.keyPreview;
    QStringList log;
    // Setting key to 0 stops the key here: the edit's down handler and both press handlers are
    // skipped, and no text is entered.
    form.onKeyDown = [&](Form&, int& key, Qt::KeyboardModifiers) { log << "form down"; if (c.formSwallows) key = 0; };
    form.onKeyPress = [&](Form&, QChar&) { log << "form press"; };
    events(form.edit).onKeyDown = [&](QWidget*, int&, Qt::KeyboardModifiers) { log << "edit down"; };
    events(form.edit).onKeyPress = [&](QWidget*, QChar& k) { log << "edit press"; k = k.toUpper(); };
    showAndActivate(&form);
    typeText(form.edit, "a");
    EXPECT_EQ(log, c.log);
    EXPECT_EQ(form.edit->text(), c.text);
}

// With preview the form goes first at each stage, not for the whole key: down on form and edit,
// then press on form and edit. The upper-case "A" shows that the edit inserts the character its
// press handler changed.
INSTANTIATE_TEST_SUITE_P(
    Cases, KeyPreview,
    ::testing::Values(
        PreviewCase{"Off", false, false, {"edit down", "edit press"}, "A"},
        PreviewCase{"On", true, false, {"form down", "edit down", "form press", "edit press"}, "A"},
        PreviewCase{"OnSwallowed", true, true, {"form down"}, ""}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
