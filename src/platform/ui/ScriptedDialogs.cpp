#include "platform/ui/ScriptedDialogs.h"
#include <QDebug>

namespace plat::ui {

ScriptedDialogs& ScriptedDialogs::answer(int result, const QString& textContains)
{
    queue_.push_back({result, {}, textContains, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerValue(const QString& value, int result, const QString& textContains)
{
    queue_.push_back({result, value, textContains, {}});
    return *this;
}

ScriptedDialogs& ScriptedDialogs::answerWith(std::function<DialogAnswer(const DialogRequest&)> fn)
{
    queue_.push_back({Result::Ok, {}, {}, std::move(fn)});
    return *this;
}

namespace {
// The refusing answer of a dialog nobody scripted.
int refusal(const DialogRequest& r)
{
    if (r.kind != DialogKind::Message && r.kind != DialogKind::MessageBox) return Result::Cancel;
    if (r.buttons & Btn::Cancel) return Result::Cancel;
    if (r.buttons & Btn::No) return Result::No;
    if (r.buttons & Btn::Abort) return Result::Abort;
    return Result::Ok;
}

bool plainMessage(const DialogRequest& r)
{
    return (r.kind == DialogKind::Message || r.kind == DialogKind::MessageBox) && r.buttons == Btn::Ok;
}
} // namespace

DialogAnswer ScriptedDialogs::ask(const DialogRequest& request, QWidget*)
{
    DialogRecord rec;
    rec.request = request;
    if (queue_.empty() && plainMessage(request) && !requireAnswers) {
        rec.answer.result = Result::Ok;
    } else if (queue_.empty()) {
        rec.unexpected = true;
        rec.why = QStringLiteral("no answer queued");
    } else if (!queue_.front().textContains.isEmpty() &&
               !request.text.contains(queue_.front().textContains)) {
        rec.unexpected = true;
        rec.why = QStringLiteral("expected a dialog containing \"%1\"").arg(queue_.front().textContains);
        queue_.pop_front();
    } else {
        Entry e = std::move(queue_.front());
        queue_.pop_front();
        if (e.fn) rec.answer = e.fn(request);
        else rec.answer = {e.result, e.value};
    }
    if (rec.unexpected) {
        rec.answer = {refusal(request), {}};
        records_.push_back(rec);
        if (onUnexpected) onUnexpected(rec);
        else qWarning().noquote() << "Unexpected dialog:" << request.text << "-" << rec.why;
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

ScopedScriptedDialogs::~ScopedScriptedDialogs() { setDialogService(std::move(previous_)); }

} // namespace plat::ui
