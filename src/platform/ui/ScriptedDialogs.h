#pragma once
// The dialog service of tests: records every dialog and answers from a queue. A dialog with no
// answer queued, or that does not match the queued one (text, and type when one was expected),
// is unexpected: it is recorded, reported and answered with the "no" of its buttons. Plain OK
// messages are no exception unless requireAnswers is cleared. Reports go to onUnexpected, or
// else to the process's reporter (test programs make it a failure of the running test).
#include <deque>
#include <functional>
#include <optional>
#include <vector>
#include "platform/ui/Dialogs.h"

namespace plat::ui {

struct DialogRecord {
    DialogRequest request;
    DialogAnswer answer;
    bool unexpected = false;
    QString why;           // for unexpected dialogs
};

class ScriptedDialogs : public DialogService {
public:
    ~ScriptedDialogs() override;

    // Queues an answer; when textContains is given, the dialog's text must contain it.
    ScriptedDialogs& answer(int result, const QString& textContains = {});
    ScriptedDialogs& answerValue(const QString& value, int result = Result::Ok,
                                 const QString& textContains = {});
    // Runs while the dialog is "shown" (to check the screen behind it); returns the answer.
    ScriptedDialogs& answerWith(std::function<DialogAnswer(const DialogRequest&)> fn);
    // Expects a message of this type whose text contains textContains, answered with result.
    ScriptedDialogs& expect(MsgType type, const QString& textContains, int result = Result::Ok);

    DialogAnswer ask(const DialogRequest& request, QWidget* parent) override;

    const std::vector<DialogRecord>& records() const { return records_; }
    QStringList texts() const;
    size_t pending() const { return queue_.size(); }
    void clear() { records_.clear(); queue_.clear(); }

    bool requireAnswers = true;
    std::function<void(const DialogRecord&)> onUnexpected;

    // Hears of unexpected dialogs (where onUnexpected is not set) and of answers still queued
    // when a scripted service is destroyed. Without one, both are logged as warnings.
    using Reporter = std::function<void(const QString& problem)>;
    static void setReporter(Reporter reporter);

private:
    struct Entry {
        int result = Result::Ok;
        QString value;
        QString textContains;
        std::function<DialogAnswer(const DialogRequest&)> fn;
        std::optional<MsgType> type;
    };
    std::deque<Entry> queue_;
    std::vector<DialogRecord> records_;
};

// The name of a message type as problems are reported ("error", "confirmation", ...).
QString msgTypeName(MsgType type);

// Installs a ScriptedDialogs for a scope and puts the previous service back at the end.
class ScopedScriptedDialogs {
public:
    ScopedScriptedDialogs();
    ~ScopedScriptedDialogs();
    ScopedScriptedDialogs(const ScopedScriptedDialogs&) = delete;
    ScopedScriptedDialogs& operator=(const ScopedScriptedDialogs&) = delete;
    ScriptedDialogs& operator*() { return *dialogs_; }
    ScriptedDialogs* operator->() { return dialogs_; }

private:
    ScriptedDialogs* dialogs_;
    std::unique_ptr<DialogService> previous_;
};

} // namespace plat::ui
