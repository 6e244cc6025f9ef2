#pragma once
// Modal showing through a replaceable service: the real one runs a local event loop, the test one
// hands the shown form to the test, which acts on it and ends it (no test waits on a modal loop).
#include <deque>
#include <functional>
#include <memory>
#include <QStringList>

class QWidget;

namespace plat::ui {

class Form;

class ModalService {
public:
    virtual ~ModalService() = default;
    // Shows the form modally and returns once its modal result is set (the form has run its
    // close question and handler and is hidden by then).
    virtual int run(Form& form) = 0;
};

class QtModalService : public ModalService {
public:
    int run(Form& form) override;
};

ModalService& modalService();
std::unique_ptr<ModalService> setModalService(std::unique_ptr<ModalService> service);

// The test runner: each showModal takes the next queued action. The form is shown and active
// while the action runs; the action ends it (setModalResult, a button, Esc ...). A form left open
// by its action, or shown with no action queued, is unexpected: onUnexpected hears of it and the
// showing ends with Cancel.
class ScriptedModalRunner : public ModalService {
public:
    using Action = std::function<void(Form&)>;
    ScriptedModalRunner& then(Action action, const QString& expectedName = {});
    int run(Form& form) override;

    QStringList shown() const { return shown_; }   // objectNames, in order
    size_t pending() const { return queue_.size(); }
    std::function<void(const QString& problem)> onUnexpected;

private:
    struct Entry { Action action; QString expectedName; };
    std::deque<Entry> queue_;
    QStringList shown_;
};

class ScopedModalRunner {
public:
    ScopedModalRunner();
    ~ScopedModalRunner();
    ScopedModalRunner(const ScopedModalRunner&) = delete;
    ScopedModalRunner& operator=(const ScopedModalRunner&) = delete;
    ScriptedModalRunner& operator*() { return *runner_; }
    ScriptedModalRunner* operator->() { return runner_; }

private:
    ScriptedModalRunner* runner_;
    std::unique_ptr<ModalService> previous_;
};

// Shows a form and makes it the active window, processing events until the window system has
// done so (offscreen included); returns whether it became active.
bool showAndActivate(QWidget* w);

} // namespace plat::ui
