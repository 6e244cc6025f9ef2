#include "host/Script.h"

#include <cstdio>
#include <stdexcept>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include "engine/connection.h"
#include "host/HostApp.h"

namespace host {

namespace {

struct Syntax {
    const char* command;
    int minArgs;
    int maxArgs;          // -1: any number
    bool restIsText;      // the last argument is the rest of the line
};

const Syntax kSyntax[] = {
    {"open", 1, 2, false},   {"click", 1, 1, false},     {"dblclick", 1, 1, false}, {"set", 1, 2, true},
    {"key", 2, 2, false},    {"row", 2, 2, false},       {"answer", 1, -1, false},  {"print", 1, 1, false},
    {"wait", 1, 1, false},   {"screenshot", 1, 1, true}, {"quit", 0, 0, false},
    {"sql", 2, 2, true},      {"pdf", 2, 2, true},
};

QString where(const Step& s)
{
    return s.line > 0 ? QStringLiteral("line %1: %2").arg(s.line).arg(s.command) : s.command;
}

void err(const QString& text) { fprintf(stderr, "kalvo-host: %s\n", text.toLocal8Bit().constData()); }

// One line of standard output (dialogs and printed values), flushed so a reader sees it at once.
void out(const QString& text)
{
    fputs((text + u'\n').toUtf8().constData(), stdout);
    fflush(stdout);
}

QString quoted(QString text)
{
    text.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\"")).replace(u'\n', QStringLiteral("\\n"));
    text.remove(u'\r');
    return u'"' + text + u'"';
}

// The pages of a PDF file as its page objects count them (-1 when it cannot be read).
int pdfPageCount(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) return -1;
    const QByteArray data = f.readAll();
    int pages = 0;
    for (qsizetype at = data.indexOf("/Type /Page"); at >= 0; at = data.indexOf("/Type /Page", at + 1))
        if (at + 11 >= data.size() || data[at + 11] != 's') ++pages;
    return pages;
}

} // namespace

bool parseScript(const QString& text, QList<Step>& steps, QString& error)
{
    const QStringList lines = text.split(u'\n');
    for (int n = 0; n < lines.size(); ++n) {
        const QString line = lines[n].trimmed();
        if (line.isEmpty() || line.startsWith(u'#')) continue;
        Step s;
        s.line = n + 1;
        const qsizetype space = line.indexOf(u' ');
        s.command = line.left(space < 0 ? line.size() : space).toLower();
        const QString rest = space < 0 ? QString() : line.mid(space + 1).trimmed();
        const Syntax* syntax = nullptr;
        for (const Syntax& k : kSyntax)
            if (s.command == QLatin1String(k.command)) syntax = &k;
        if (!syntax) {
            error = QStringLiteral("line %1: unknown step \"%2\"").arg(s.line).arg(s.command);
            return false;
        }
        if (syntax->restIsText && syntax->maxArgs == 1) {
            if (!rest.isEmpty()) s.args << rest;
        } else if (syntax->restIsText) {
            // The name, then the text as written (surrounding double quotes removed).
            const qsizetype cut = rest.indexOf(u' ');
            s.args << rest.left(cut < 0 ? rest.size() : cut);
            QString value = cut < 0 ? QString() : rest.mid(cut + 1);
            if (value.size() >= 2 && value.startsWith(u'"') && value.endsWith(u'"')) value = value.mid(1, value.size() - 2);
            s.args << value;
            if (s.args.first().isEmpty()) s.args.clear();
        } else if (!rest.isEmpty()) {
            s.args = rest.split(u' ', Qt::SkipEmptyParts);
        }
        const int count = int(s.args.size());
        bool ok = count >= syntax->minArgs && (syntax->maxArgs < 0 || count <= syntax->maxArgs);
        if (ok && (s.command == u"wait" || s.command == u"row")) {
            const int v = s.args.last().toInt(&ok);
            ok = ok && v >= 0;
        }
        if (ok && s.command == u"sql") ok = !s.args.value(1).trimmed().isEmpty();
        if (ok && s.command == u"open" && count == 2) ok = s.args[1].compare(QLatin1String("modal"), Qt::CaseInsensitive) == 0;
        if (!ok) {
            error = QStringLiteral("line %1: malformed step \"%2\"").arg(s.line).arg(line);
            return false;
        }
        steps << s;
    }
    return true;
}

namespace {
// A control or screen a step names may be still coming up when the step is due: the step waits
// for it this long before the script fails.
struct NotShownYet {};
constexpr int retryMs = 50;
constexpr int controlWaitMs = 3000;
// A step waits for the library to finish what it is doing; one that never does fails the run.
constexpr int busyWaitMs = 60000;
} // namespace

ScriptRunner::ScriptRunner(Library& library, QWidget* mainWindow, QList<Step> steps)
    : library_(library), main_(mainWindow), steps_(std::move(steps)), timers_(new QObject)
{
}

ScriptRunner::~ScriptRunner() = default;

void ScriptRunner::start(std::function<void(int)> done)
{
    done_ = std::move(done);
    // Every dialog the steps make the library show is answered from the queue and reported.
    try {
        library_.answerDialogs(&ScriptRunner::answerDialog, this);
    } catch (const std::exception& e) {
        err(QString::fromUtf8(e.what()));
        QTimer::singleShot(0, timers_.get(), [this] { finish(Failed); });
        return;
    }
    QTimer::singleShot(settleMs, timers_.get(), [this] { next(); });
}

void ScriptRunner::next()
{
    if (finished_) return;
    if (!library_.atRest()) {
        // The timer fired inside the library's own work (events let through by a screen that is
        // still coming up): the step comes once that work is done.
        busyMs_ += retryMs;
        if (busyMs_ > busyWaitMs) {
            err(QStringLiteral("the library stayed busy for %1 s").arg(busyWaitMs / 1000));
            finish(Failed);
            return;
        }
        const quint64 again = ++generation_;
        QTimer::singleShot(retryMs, timers_.get(), [this, again] {
            if (again == generation_) next();
        });
        return;
    }
    busyMs_ = 0;
    if (at_ >= steps_.size()) {
        if (quitAtEnd) finish(Ok);
        return;
    }
    const Step step = steps_[at_++];
    // The next step is due before this one runs: a step that opens a modal loop returns only
    // when the screen closes, and the steps that close it run inside that loop.
    const int pause = step.command == u"wait" ? step.args[0].toInt() : settleMs;
    const quint64 generation = ++generation_;
    QTimer::singleShot(pause, timers_.get(), [this, generation] {
        if (generation == generation_) next();
    });
    try {
        run(step);
        waitedMs_ = 0;
    } catch (const NotShownYet&) {
        // The screen the step names is still coming up (a busy machine): the same step again a
        // moment later, in place of the next one.
        --at_;
        const quint64 again = ++generation_;
        waitedMs_ += retryMs;
        QTimer::singleShot(retryMs, timers_.get(), [this, again] {
            if (again == generation_) next();
        });
    } catch (const std::exception& e) {
        err(QStringLiteral("%1: %2").arg(where(step), QString::fromUtf8(e.what())));
        finish(Failed);
    }
}

QObject* ScriptRunner::control(const QString& name)
{
    QObject* c = findControl(name);
    if (!c && waitedMs_ < controlWaitMs) throw NotShownYet();
    if (!c) {
        err(QStringLiteral("no control named %1 on the open screens").arg(name));
        finish(NoSuchControl);
    }
    return c;
}

void ScriptRunner::run(const Step& step)
{
    const QString& c = step.command;
    const QString first = step.args.value(0);
    if (c == u"open") {
        const bool modal = step.args.size() > 1;
        if (first.compare(QLatin1String("notas"), Qt::CaseInsensitive) == 0) library_.notasEntrada(modal);
        else library_.openScreen(first, modal);
    } else if (c == u"click" || c == u"dblclick" || c == u"set" || c == u"key" || c == u"row") {
        QObject* target = control(first);
        if (!target) return;
        if (auto* w = qobject_cast<QWidget*>(target); w && !w->isEnabled()) {
            // Typed at a disabled control, the keys would reach whichever control has the focus.
            if (c == u"set" || c == u"key") throw std::runtime_error((first + QStringLiteral(" is disabled: nothing typed")).toStdString());
            err(QStringLiteral("%1: %2 is disabled").arg(where(step), first));
        }
        library_.act(target, c, step.args.value(1));
    } else if (c == u"answer") {
        for (const QString& a : step.args) answers_.push_back(a);
    } else if (c == u"print") {
        // Form.Dataset.FIELD and Form.Grid.FIELD name a part of a screen; anything else a control.
        const QStringList parts = first.split(u'.');
        const char* value = nullptr;
        if (parts.size() >= 3) {
            QWidget* screen = findScreen(parts[0]);
            if (!screen && waitedMs_ < controlWaitMs) throw NotShownYet();
            if (!screen) {
                err(QStringLiteral("no open screen named %1").arg(parts[0]));
                finish(NoSuchControl);
                return;
            }
            value = library_.value(screen, first.mid(parts[0].size() + 1));
            if (!value) {
                err(QStringLiteral("no dataset field or grid column %1").arg(first));
                finish(NoSuchControl);
                return;
            }
        } else {
            QObject* target = control(first);
            if (!target) return;
            value = library_.value(target, {});
            if (!value) throw std::runtime_error(first.toStdString() + " shows no text");
        }
        out(first + u'=' + QString::fromUtf8(value));
    } else if (c == u"pdf") {
        // The report shown in a preview, written to a PDF file; then the file's page count.
        QObject* target = control(first);
        if (!target) return;
        const QString arquivo = step.args.value(1).trimmed();
        library_.act(target, c, arquivo);
        out(QStringLiteral("%1=%2 pages").arg(arquivo).arg(pdfPageCount(arquivo)));
    } else if (c == u"sql") {
        // What the database holds now, read on the host's own connection.
        if (!query) throw std::runtime_error("no database to read");
        out(first + u'=' + query(step.args.value(1)));
    } else if (c == u"screenshot") {
        QString why;
        if (!writeScreenshot(first, main_, why)) throw std::runtime_error(why.toStdString());
        out(QStringLiteral("kalvo-host: screenshot written to %1").arg(QFileInfo(first).absoluteFilePath()));
    } else if (c == u"quit") {
        finish(Ok);
    }
}

void ScriptRunner::finish(int code)
{
    if (finished_) return;
    finished_ = true;
    if (!answers_.empty()) err(QStringLiteral("%1 queued answers were not used").arg(answers_.size()));
    if (done_) done_(code);
}

const char* ScriptRunner::answerDialog(void* self, const char* type, const char* text, const char* buttons,
                                       const char* defaultButton)
{
    auto* r = static_cast<ScriptRunner*>(self);
    const QStringList offered = QString::fromUtf8(buttons).split(u',');
    QString chosen = QString::fromUtf8(defaultButton);
    QString note = QStringLiteral(" (default)");
    if (!r->answers_.empty()) {
        const QString wanted = r->answers_.front();
        r->answers_.pop_front();
        note = QStringLiteral(" (default; %1 not offered)").arg(wanted);
        for (const QString& b : offered)
            if (b.compare(wanted, Qt::CaseInsensitive) == 0) {
                chosen = b;
                note.clear();
            }
    }
    out(QStringLiteral("dialog %1 %2 -> %3%4").arg(QString::fromUtf8(type), quoted(QString::fromUtf8(text)), chosen, note));
    r->answer_ = chosen.toUtf8();
    return r->answer_.constData();
}

} // namespace host
