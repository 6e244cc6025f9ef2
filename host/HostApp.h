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

class QPlainTextEdit;
class QLabel;
namespace engine { class Connection; }

namespace host {

struct Options {
    QString db;                 // company database file
    bool openNotas = false;     // --open notas
    QStringList clicks;         // --click NAME, in order
    QString screenshot;         // --screenshot FILE
};

// Parses the arguments (without the program name). Returns false and the reason when they are
// wrong.
bool parseArguments(const QStringList& args, Options& out, QString& error);
QString usage();

// The library's three exports, resolved from the loaded file.
class Library {
public:
    ~Library();
    // Loads the file; false and the reason when it cannot be loaded or lacks an export.
    bool load(const QString& path, QString& error);
    bool loaded() const { return handle_ != nullptr; }
    const QString& path() const { return path_; }
    void dbSync(void* databaseHandle);
    void notasEntrada(bool modal);
    // LibExit, then unloads the file.
    void exit();

private:
    void* handle_ = nullptr;
    QString path_;
    void (*dbSync_)(std::uintptr_t, std::uintptr_t, std::uintptr_t) = nullptr;
    void (*notas_)(std::uintptr_t, bool) = nullptr;
    void (*libExit_)() = nullptr;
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

// Clicks the control of that objectName on the active screen; false when there is none.
bool clickControl(const QString& name);
// Grabs the visible windows into one picture, as they stand on the screen.
bool writeScreenshot(const QString& path, QWidget* main, QString& error);

} // namespace host
