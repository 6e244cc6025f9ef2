#pragma once
// The demo host: plays the ERP that loads the library. It opens (or creates) the company
// database, starts its own session, leaves the session rows for the library, loads the library,
// hands it the connection and offers "Notas Entrada" in its main window.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <QMainWindow>
#include <QString>
#include <QStringList>
#include "plugin/KalvoDemo.h"

class QPlainTextEdit;
class QLabel;
namespace engine { class Connection; }

namespace host {

struct Options {
    QString db;                 // company database file
    QStringList steps;          // --open notas and --click NAME, as script lines, in order
    QString script;             // --script FILE ("-": standard input)
    QString screenshot;         // --screenshot FILE
};

// Parses the arguments (without the program name). Returns false and the reason when they are
// wrong.
bool parseArguments(const QStringList& args, Options& out, QString& error);
QString usage();

// The library's three exports, resolved from the loaded file, and the demo-only ones the script
// mode uses (KalvoDemo_*, not part of the host contract).
class Library {
public:
    ~Library();
    // Loads the file; false and the reason when it cannot be loaded or lacks an export.
    bool load(const QString& path, QString& error);
    bool loaded() const { return handle_ != nullptr; }
    const QString& path() const { return path_; }
    void dbSync(void* databaseHandle);
    void notasEntrada(bool modal);
    // The demo-only exports; each throws when the file lacks it.
    void openScreen(const QString& name, bool modal);
    void answerDialogs(KalvoDemo_Resposta answer, void* context);
    void act(QObject* control, const QString& action, const QString& argument);
    // Null when there is no such value.
    const char* value(QObject* control, const QString& part);
    // Whether the library waits for the user (true when the file lacks the export).
    bool atRest() const;
    // LibExit, then unloads the file.
    void exit();

private:
    void* handle_ = nullptr;
    QString path_;
    void (*dbSync_)(std::uintptr_t, std::uintptr_t, std::uintptr_t) = nullptr;
    void (*notas_)(std::uintptr_t, bool) = nullptr;
    void (*libExit_)() = nullptr;
    decltype(&KalvoDemo_AbreTela) abreTela_ = nullptr;
    decltype(&KalvoDemo_RespondeDialogos) respondeDialogos_ = nullptr;
    decltype(&KalvoDemo_Acao) acao_ = nullptr;
    decltype(&KalvoDemo_Valor) valor_ = nullptr;
    decltype(&KalvoDemo_EmRepouso) emRepouso_ = nullptr;
};

// Where the library is looked for: beside the executable, then the build tree.
QStringList libraryCandidates();

// Opens the company database, creating the demo one when the file is missing.
std::shared_ptr<engine::Connection> openDatabase(const QString& path, bool& created);
// The host's own session: role, NLS, user and company; then the rows left for the library.
struct Session {
    QString user;
    double company = 1;
    QString companyName;
};
Session startSession(engine::Connection& conn, const QString& path);

class MainWindow : public QMainWindow {
public:
    MainWindow(Library& library, const Session& session, const QString& dbPath);
    void log(const QString& line);
    // Runs one of the library's calls, reporting its failure in the log (and, when the user
    // clicked, in a message box).
    // True when the call ended normally.
    bool call(const QString& what, const std::function<void()>& fn, bool interactive);
    bool interactive = true;

protected:
    void closeEvent(QCloseEvent* e) override;

private:
    Library& library_;
    QPlainTextEdit* log_;
};

// The control (widget or menu action) of that objectName: on the active screen first, then on
// every open screen; "Form.Control" looks on that screen only. Null when there is none.
QObject* findControl(const QString& name);
// The open screen (top-level window) of that objectName, or null.
QWidget* findScreen(const QString& name);
// Grabs the visible windows into one picture, as they stand on the screen.
bool writeScreenshot(const QString& path, QWidget* main, QString& error);

} // namespace host
