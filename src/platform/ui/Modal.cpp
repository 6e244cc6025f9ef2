/*
 * Runs modal showings through one replaceable service, created on first use as the event loop
 * version. Both services hook the form's modal end before showing it and unhook it afterwards,
 * because the callback refers to a local of the running call. Each watches the form with a guarded
 * pointer and answers Cancel if it was freed meanwhile. The scripted service runs a queued action
 * in place of the loop.
 */
#include "platform/ui/Modal.h"
#include <QApplication>
#include <QEventLoop>
#include <QDebug>
#include "platform/ui/Form.h"
#include "platform/ui/Handlers.h"

namespace plat::ui {

namespace {
std::unique_ptr<ModalService>& currentModal()
{
    static std::unique_ptr<ModalService> s;
    return s;
}
} // namespace

ModalService& modalService()
{
    if (!currentModal()) currentModal() = std::make_unique<QtModalService>();
    return *currentModal();
}

std::unique_ptr<ModalService> setModalService(std::unique_ptr<ModalService> service)
{
    // Moving out leaves the slot empty. Installing a null service is therefore valid: the next
    // modalService() call creates a QtModalService again.
    std::unique_ptr<ModalService> previous = std::move(currentModal());
    currentModal() = std::move(service);
    return previous;
}

int QtModalService::run(Form& form)
{
    QEventLoop loop;
    QPointer<Form> guard(&form);
    form.setModalEnd([&loop] { loop.quit(); });
    // A form freed while shown (Release from a handler) ends the showing too.
    QObject::connect(&form, &QObject::destroyed, &loop, &QEventLoop::quit);
    form.setWindowModality(Qt::ApplicationModal);
    form.show();
    form.activateWindow();
    // A handler run by show() may already have set the result. Its quit() would have come before
    // exec() and had no effect, so entering the loop then would wait with nothing left to end it.
    if (form.modalResult() == Result::None) {
        // Lives exactly as long as the loop, so atRest() holds during the wait and the earlier
        // count returns afterwards.
        const RestPoint waitingForTheUser;
        loop.exec(QEventLoop::DialogExec);
    }
    if (!guard) return Result::Cancel;
    form.setModalEnd({});
    form.setWindowModality(Qt::NonModal);
    return form.modalResult();
}

bool showAndActivate(QWidget* w)
{
    w->show();
    w->activateWindow();
    QApplication::setActiveWindow(w);
    // Activation arrives through the window system's queue; a bounded number of rounds, no clock.
    for (int i = 0; i < 100 && !w->isActiveWindow(); ++i)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
    return w->isActiveWindow();
}

ScriptedModalRunner& ScriptedModalRunner::then(Action action, const QString& expectedName)
{
    queue_.push_back({std::move(action), expectedName});
    return *this;
}

int ScriptedModalRunner::run(Form& form)
{
    shown_ << form.objectName();
    auto problem = [this](const QString& text) {
        if (onUnexpected) onUnexpected(text);
        else qWarning().noquote() << "Modal runner:" << text;
    };
    QPointer<Form> guard(&form);
    bool ended = false;
    form.setModalEnd([&ended] { ended = true; });
    if (queue_.empty()) {
        problem(QStringLiteral("form %1 shown modally with no action queued").arg(form.objectName()));
    } else {
        // The entry leaves the queue before its action runs, so a modal form opened by that action
        // takes the next entry.
        Entry e = std::move(queue_.front());
        queue_.pop_front();
        if (!e.expectedName.isEmpty() && e.expectedName.compare(form.objectName(), Qt::CaseInsensitive) != 0)
            problem(QStringLiteral("expected form %1, shown %2").arg(e.expectedName, form.objectName()));
        showAndActivate(&form);
        // The action is the test's code: its exceptions are the test's failures, reported as such.
        try {
            e.action(form);
        } catch (const std::exception& ex) {
            problem(QStringLiteral("action on %1 threw: %2").arg(form.objectName(), errorText(ex)));
        }
        // Lets events the action posted run before checking whether the showing has ended.
        QCoreApplication::processEvents();
    }
    if (!guard) return Result::Cancel;
    form.setModalEnd({});
    // Only the modal end callback sets this flag; hiding the form alone does not count as an end.
    if (!ended) {
        problem(QStringLiteral("form %1 left open by the test").arg(form.objectName()));
        form.hide();
        return Result::Cancel;
    }
    return form.modalResult();
}

ScopedModalRunner::ScopedModalRunner()
{
    auto r = std::make_unique<ScriptedModalRunner>();
    // The plain pointer is taken before ownership moves to the service slot; it is valid while the
    // runner stays installed.
    runner_ = r.get();
    previous_ = setModalService(std::move(r));
}

// The returned runner is discarded here and so destroyed, along with any actions still queued.
ScopedModalRunner::~ScopedModalRunner() { setModalService(std::move(previous_)); }

} // namespace plat::ui
