#include "platform/ui/Handlers.h"
#include <stdexcept>
#include <QDebug>
#include <QStringList>
#include "platform/core/Variant.h"

namespace plat::ui {

namespace {
ExceptionHandler& installed()
{
    static ExceptionHandler h;
    return h;
}
} // namespace

ExceptionHandler setExceptionHandler(ExceptionHandler handler)
{
    ExceptionHandler previous = std::move(installed());
    installed() = std::move(handler);
    return previous;
}

QString errorText(const std::exception& error) { return QString::fromUtf8(error.what()); }

void reportException(const std::exception& error, QObject* sender)
{
    ExceptionHandler& h = installed();
    if (!h) {
        qWarning().noquote() << "Unhandled error:" << errorText(error);
        return;
    }
    // While an error is being reported (its dialog may still be open), the same error raised
    // again by what runs meanwhile is the one the user is reading: it is told once.
    static QStringList reporting;
    const QString text = errorText(error);
    if (reporting.contains(text)) {
        qWarning().noquote() << "Error raised again while it is reported:" << text;
        return;
    }
    reporting << text;
    struct Reported {
        const QString& text;
        ~Reported() { reporting.removeOne(text); }
    } reported{text};
    try {
        h(error, sender);
    } catch (const std::exception& inner) {
        // The error dialog itself failed: the user still gets the original text in the log.
        qWarning().noquote() << "Error handler failed:" << errorText(inner) << "while reporting:"
                             << errorText(error);
    } catch (...) {
        qWarning().noquote() << "Error handler failed while reporting:" << errorText(error);
    }
}

namespace {
// Handlers running now, and how many of them wait in a modal showing (the user interface thread's).
int handlersRunning = 0;
int handlersAtRest = 0;
} // namespace

bool atRest() { return handlersRunning == handlersAtRest; }

RestPoint::RestPoint() : previous_(handlersAtRest) { handlersAtRest = handlersRunning; }
RestPoint::~RestPoint() { handlersAtRest = previous_; }

bool runHandler(QObject* sender, const std::function<void()>& fn)
{
    if (!fn) return true;
    struct Running {
        Running() { ++handlersRunning; }
        ~Running() { --handlersRunning; }
    } running;
    try {
        fn();
        return true;
    } catch (const SilentAbort&) {
        return false;
    } catch (const std::exception& e) {
        reportException(e, sender);
    } catch (...) {
        reportException(std::runtime_error("Erro desconhecido"), sender);
    }
    return false;
}

} // namespace plat::ui
