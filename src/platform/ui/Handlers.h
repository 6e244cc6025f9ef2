#pragma once
// Every event handler of a screen (signal, event, timer) runs through runHandler: a silent abort
// ends it quietly, any other exception goes to the application's exception handler, and nothing
// crosses the Qt event loop.
#include <exception>
#include <functional>
#include <utility>
#include <QString>

class QObject;

namespace plat::ui {

// Receives every exception that leaves a handler (the frame installs its error dialog here).
using ExceptionHandler = std::function<void(const std::exception& error, QObject* sender)>;

// Installs the handler and returns the previous one; an empty handler logs the error instead.
ExceptionHandler setExceptionHandler(ExceptionHandler handler);
// Hands an error to the installed handler (the handler itself never lets an exception out).
void reportException(const std::exception& error, QObject* sender = nullptr);

// Runs fn; returns true when it ended normally, false when it aborted or failed.
bool runHandler(QObject* sender, const std::function<void()>& fn);
inline bool runHandler(const std::function<void()>& fn) { return runHandler(nullptr, fn); }

// Whether no handler is running but the one a modal showing waits in: the application is waiting
// for the user. False while a handler works, also inside the events it lets through on its way
// (a form's show that processes pending events before it opens its data).
bool atRest();
// Marks the wait of a modal showing: while it lives, the handlers running now count as at rest.
class RestPoint {
public:
    RestPoint();
    ~RestPoint();
    RestPoint(const RestPoint&) = delete;
    RestPoint& operator=(const RestPoint&) = delete;

private:
    int previous_;
};

// Wraps a callable so that connect() can take it and every call goes through runHandler.
template <class F>
auto guarded(QObject* sender, F fn)
{
    return [sender, fn = std::move(fn)](auto&&... args) {
        runHandler(sender, [&] { fn(std::forward<decltype(args)>(args)...); });
    };
}

// Error text of an exception as it is shown to the user.
QString errorText(const std::exception& error);

// Installs a handler for a scope (tests) and puts the previous one back at the end.
class ScopedExceptionHandler {
public:
    explicit ScopedExceptionHandler(ExceptionHandler h) : previous_(setExceptionHandler(std::move(h))) {}
    ~ScopedExceptionHandler() { setExceptionHandler(std::move(previous_)); }
    ScopedExceptionHandler(const ScopedExceptionHandler&) = delete;
    ScopedExceptionHandler& operator=(const ScopedExceptionHandler&) = delete;

private:
    ExceptionHandler previous_;
};

} // namespace plat::ui
