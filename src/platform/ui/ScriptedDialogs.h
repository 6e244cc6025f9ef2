#pragma once
// The dialog service of tests: records every dialog and answers from a queue. A dialog that asks
// a question with no answer queued (or whose text does not match the queued one) is unexpected:
// it is recorded, reported through onUnexpected (tests make that a failure) and answered with the
// "no" of its buttons. Plain OK messages need no answer unless requireAnswers is set.
#include <deque>
#include <functional>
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
    // Queues an answer; when textContains is given, the dialog's text must contain it.
    ScriptedDialogs& answer(int result, const QString& textContains = {});
    ScriptedDialogs& answerValue(const QString& value, int result = Result::Ok,
                                 const QString& textContains = {});
    // Runs while the dialog is "shown" (to check the screen behind it); returns the answer.
    ScriptedDialogs& answerWith(std::function<DialogAnswer(const DialogRequest&)> fn);

    DialogAnswer ask(const DialogRequest& request, QWidget* parent) override;

    const std::vector<DialogRecord>& records() const { return records_; }
    QStringList texts() const;
    size_t pending() const { return queue_.size(); }
    void clear() { records_.clear(); queue_.clear(); }

    bool requireAnswers = false;
    std::function<void(const DialogRecord&)> onUnexpected;

private:
    struct Entry {
        int result = Result::Ok;
        QString value;
        QString textContains;
        std::function<DialogAnswer(const DialogRequest&)> fn;
    };
    std::deque<Entry> queue_;
    std::vector<DialogRecord> records_;
};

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
