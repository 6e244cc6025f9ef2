#pragma once
// The host's script mode: steps run on the event loop as a user's actions would, each from a
// timer, so they keep running while a screen or dialog of the library holds a modal loop.
//
//   open SCREEN [modal]     a registered screen by name ("notas": the host contract's list)
//   click NAME | dblclick NAME
//   set NAME TEXT           focuses, types TEXT over the contents and leaves the control
//   key NAME KEY            Enter, Tab, Esc, F3, F9, Ins, Ctrl+S, ...
//   row GRID N              makes row N (from 1) of the grid current
//   answer BUTTON...        queues the answers to the next dialogs (Yes, No, OK, Cancel, ...)
//   print NAME              NAME=text of the control, or of Form.Dataset.FIELD / Form.Grid.FIELD
//   sql NAME QUERY          NAME=first column of the first row of QUERY on the company database
//   pdf NAME FILE           writes the report a preview shows to FILE; prints FILE=N pages
//   wait MS | screenshot FILE | quit
// Blank lines and lines starting with # are skipped. Controls are found by objectName on the
// active screen first, then on every open screen; "Form.Control" names the screen.
#include <deque>
#include <functional>
#include <memory>
#include <QByteArray>
#include <QObject>
#include <QList>
#include <QString>
#include <QStringList>

class QWidget;

namespace host {

class Library;

struct Step {
    int line = 0;
    QString command;
    QStringList args;   // set: the name and the text (the rest of the line)
};

// Parses a script; false and the reason (with its line) when a step is malformed.
bool parseScript(const QString& text, QList<Step>& out, QString& error);

// Exit codes of a run.
enum ExitCode { Ok = 0, Failed = 1, NoSuchControl = 3 };

class ScriptRunner {
public:
    ScriptRunner(Library& library, QWidget* mainWindow, QList<Step> steps);
    ~ScriptRunner();
    // Runs the steps from the event loop; at the end (or at quit, or at a failed step) done runs
    // with the exit code.
    void start(std::function<void(int exitCode)> done);
    // After the last step: quit when true (offscreen), else leave the windows to the user.
    bool quitAtEnd = true;
    // Pause between steps so that the screens settle (paint, layouts, posted events).
    int settleMs = 60;
    // The step "sql NAME SELECT ...": the first column of the first row ("" when none).
    std::function<QString(const QString& sql)> query;

private:
    void next();
    void run(const Step& step);
    void finish(int code);
    QObject* control(const QString& name);
    static const char* answerDialog(void* self, const char* type, const char* text, const char* buttons,
                                    const char* defaultButton);

    Library& library_;
    QWidget* main_;
    QList<Step> steps_;
    qsizetype at_ = 0;
    quint64 generation_ = 0;   // the pending step timer that is still current
    int waitedMs_ = 0;         // how long the current step has waited for its control
    int busyMs_ = 0;           // how long the current step has waited for the library to rest
    std::deque<QString> answers_;
    QByteArray answer_;
    bool finished_ = false;
    std::function<void(int)> done_;
    std::unique_ptr<QObject> timers_;   // context of the pending steps: they go with the runner
};

} // namespace host
