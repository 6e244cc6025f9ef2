/*
 * Answers dialogs from a queue instead of a user and records each request with its answer. Entries
 * are consumed strictly in order, one per dialog, and a dialog that does not fit the front entry
 * gets a refusing answer and is reported. Reports go to the instance's onUnexpected if set,
 * otherwise to a reporter shared by all instances, and finally to the log. Answers still queued at
 * destruction are reported too.
 */
#include "platform/ui/ScriptedDialogs.h"
#include <QDebug>

namespace plat::ui {

namespace {

ScriptedDialogs::Reporter& reporter()
{
    static ScriptedDialogs::Reporter r;
    return r;
}

void report(const QString& problem)
{
    if (reporter()) reporter()(problem);
    else qWarning().noquote() << problem;
}

// The refusing answer of a dialog nobody scripted.
int refusal(const DialogRequest& r)
{
    // Choosers are always cancelled. Messages get the most negative button they offer: with Yes
    // and No but no Cancel the result is No, and with Ok alone it is Ok.
    if (r.kind != DialogKind::Message && r.kind != DialogKind::MessageBox) return Result::Cancel;
    if (r.buttons & Btn::Cancel) return Result::Cancel;
    if (r.buttons & Btn::No) return Result::No;
    if (r.buttons & Btn::Abort) return Result::Abort;
    return Result::Ok;
}

bool message(const DialogRequest& r) { return r.kind == DialogKind::Message || r.kind == DialogKind::MessageBox; }

// The comparison is exact: a message offering Ok and Cancel is a question and does not qualify.
bool plainMessage(const DialogRequest& r) { return message(r) && r.buttons == Btn::Ok; }

// Why a dialog does not match the queued entry; empty when it does.
template <class Entry>
QString mismatch(const Entry& e, const DialogRequest& r)
{
    // An entry with a type can match only messages, not choosers. One without a type matches
    // either kind, and empty text is contained in every text.
    const bool typeOk = !e.type || (message(r) && r.type == *e.type);
    if (typeOk && r.text.contains(e.textContains)) return {};
    const QString what = e.type ? msgTypeName(*e.type) + QStringLiteral(" dialog") : QStringLiteral("dialog");
    if (e.textContains.isEmpty()) return QStringLiteral("expected %1").arg(what);
    return QStringLiteral("expected %1 containing \"%2\"").arg(what, e.textContains);
}

} // namespace

QString msgTypeName(MsgType type)
{
    switch (type) {
    case MsgType::Warning: return QStringLiteral("warning");
    case MsgType::Error: return QStringLiteral("error");
    case MsgType::Information: return QStringLiteral("information");
    case MsgType::Confirmation: return QStringLiteral("confirmation");
    case MsgType::Custom: return QStringLiteral("custom");
    }
    return {};
}

void ScriptedDialogs::setReporter(Reporter r) { reporter() = std::move(r); }

ScriptedDialogs::~ScriptedDialogs()
{
    if (queue_.empty()) return;
    QStringList left;
    for (const Entry& e : queue_) left << (e.textContains.isEmpty() ? QStringLiteral("(any)") : e.textContains);
    report(QStringLiteral("%1 queued dialog answer(s) left unused: %2").arg(queue_.size()).arg(left.join(", ")));
}

ScriptedDialogs& ScriptedDialogs::answer(int result, const QString& textContains)
{
    // The values are result, value, text to look for, answering function and message type; the
    // last two stay empty here.
    queue_.push_back({result, {}, textContains, {}, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerValue(const QString& value, int result, const QString& textContains)
{
    queue_.push_back({result, value, textContains, {}, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerWith(std::function<DialogAnswer(const DialogRequest&)> fn)
{
    // With neither text nor type this entry fits any dialog. The Ok is not used, since the
    // function supplies the whole answer.
    queue_.push_back({Result::Ok, {}, {}, std::move(fn), {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::expect(MsgType type, const QString& textContains, int result)
{
    queue_.push_back({result, {}, textContains, {}, type});
    return *this;
}

DialogAnswer ScriptedDialogs::ask(const DialogRequest& request, QWidget*)
{
    DialogRecord rec;
    rec.request = request;
    // Plain messages pass without a script only while the queue is empty. With an entry queued,
    // even a plain message has to match it and uses it up.
    if (queue_.empty() && plainMessage(request) && !requireAnswers) {
        rec.answer.result = Result::Ok;
    } else if (queue_.empty()) {
        rec.unexpected = true;
        rec.why = QStringLiteral("no answer queued");
    } else if (const QString why = mismatch(queue_.front(), request); !why.isEmpty()) {
        rec.unexpected = true;
        rec.why = why;
        // The entry is dropped although it did not match, so one unexpected dialog uses one answer
        // and the following entries keep their places.
        queue_.pop_front();
    } else {
        Entry e = std::move(queue_.front());
        // Removed before the function runs, so a dialog raised from inside it meets the next
        // entry.
        queue_.pop_front();
        if (e.fn) rec.answer = e.fn(request);
        else rec.answer = {e.result, e.value};
    }
    if (rec.unexpected) {
        rec.answer = {refusal(request), {}};
        // Stored before reporting, so texts() already includes this dialog when onUnexpected runs.
        records_.push_back(rec);
        if (onUnexpected) onUnexpected(rec);
        else report(QStringLiteral("unexpected %1 dialog: \"%2\" (%3)")
                        .arg(message(request) ? msgTypeName(request.type) : QStringLiteral("chooser"),
                             request.text, rec.why));
        return rec.answer;
    }
    records_.push_back(rec);
    return rec.answer;
}

QStringList ScriptedDialogs::texts() const
{
    QStringList out;
    for (const DialogRecord& r : records_) out << r.request.text;
    return out;
}

ScopedScriptedDialogs::ScopedScriptedDialogs()
{
    auto d = std::make_unique<ScriptedDialogs>();
    dialogs_ = d.get();
    previous_ = setDialogService(std::move(d));
}

// Putting the previous service back releases the scripted one, whose destructor then reports
// unused answers.
ScopedScriptedDialogs::~ScopedScriptedDialogs() { setDialogService(std::move(previous_)); }

} // namespace plat::ui
