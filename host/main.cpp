// kalvo-host: the demo host of the library (see HostApp.h).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPointer>
#include <QTextStream>
#include <QTimer>
#include <QWidget>
#include "engine/connection.h"
#include "host/HostApp.h"
#include "host/Script.h"

namespace {

host::MainWindow* mainWindow = nullptr;

// Qt's messages (the library reports unhandled errors there when it has no dialog) go to the
// terminal and to the host's log.
void forward(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    if (mainWindow && type != QtDebugMsg) mainWindow->log(text);
}

// Ends every modal showing still open, so the event loop can finish. Each screen is asked once:
// one that refuses stays open (and the caller ends the run as failed).
void closeModals()
{
    QList<QPointer<QWidget>> asked;
    while (QWidget* w = QApplication::activeModalWidget()) {
        if (asked.contains(w)) break;
        asked << w;
        w->close();
        QCoreApplication::processEvents();
    }
}

} // namespace

int main(int argc, char** argv)
{
    const bool noDisplay = !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY");
    if (noDisplay && !std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("kalvo-host"));

    host::Options opt;
    QString error;
    if (!host::parseArguments(QApplication::arguments().mid(1), opt, error)) {
        fprintf(stderr, "kalvo-host: %s\n%s", error.toLocal8Bit().constData(), host::usage().toLocal8Bit().constData());
        return 2;
    }
    if (opt.db.isEmpty()) opt.db = QDir(QApplication::applicationDirPath()).filePath(QStringLiteral("../demo.db"));
    opt.db = QFileInfo(opt.db).absoluteFilePath();
    const bool offscreen = QGuiApplication::platformName() == QStringLiteral("offscreen");
    if (offscreen) {
        // Nobody can see or close the window: the demo ends with a picture of it (a script
        // takes its own).
        if (opt.screenshot.isEmpty() && opt.script.isEmpty())
            opt.screenshot = QFileInfo(opt.db).absoluteDir().filePath(QStringLiteral("kalvo-host.png"));
        fprintf(stderr, "kalvo-host: no display, running offscreen\n");
    }

    // The arguments' steps, then the script's, then the screenshot that ends the demo.
    QList<host::Step> steps;
    if (!host::parseScript(opt.steps.join(u'\n'), steps, error)) {
        fprintf(stderr, "kalvo-host: %s\n", error.toLocal8Bit().constData());
        return 2;
    }
    for (host::Step& s : steps) s.line = 0;
    if (!opt.script.isEmpty()) {
        QFile file(opt.script);
        const bool opened = opt.script == QStringLiteral("-") ? file.open(stdin, QIODevice::ReadOnly | QIODevice::Text)
                                                               : file.open(QIODevice::ReadOnly | QIODevice::Text);
        if (!opened) {
            fprintf(stderr, "kalvo-host: cannot read the script %s\n", opt.script.toLocal8Bit().constData());
            return 2;
        }
        QList<host::Step> scripted;
        if (!host::parseScript(QTextStream(&file).readAll(), scripted, error)) {
            fprintf(stderr, "kalvo-host: %s: %s\n", opt.script.toLocal8Bit().constData(), error.toLocal8Bit().constData());
            return 2;
        }
        steps << scripted;
    }
    if (!opt.screenshot.isEmpty()) {
        steps << host::Step{0, QStringLiteral("screenshot"), {opt.screenshot}};
        steps << host::Step{0, QStringLiteral("quit"), {}};
    }

    std::shared_ptr<engine::Connection> conn;
    host::Session session;
    try {
        bool created = false;
        conn = host::openDatabase(opt.db, created);
        if (created) fprintf(stderr, "kalvo-host: created the demo company database %s\n", opt.db.toLocal8Bit().constData());
        session = host::startSession(*conn, opt.db);
    } catch (const std::exception& e) {
        fprintf(stderr, "kalvo-host: cannot open %s: %s\n", opt.db.toLocal8Bit().constData(), e.what());
        return 1;
    }

    host::Library library;
    QStringList tried;
    for (const QString& candidate : host::libraryCandidates()) {
        if (!QFileInfo::exists(candidate)) continue;
        if (library.load(candidate, error)) break;
        tried << candidate + QStringLiteral(": ") + error;
    }
    if (!library.loaded()) {
        fprintf(stderr, "kalvo-host: cannot load libkalvo_notas.so (%s)\n",
                tried.isEmpty() ? "not found beside the program nor in the build tree" : tried.join("; ").toLocal8Bit().constData());
        return 1;
    }

    int exitCode = 0;
    {
        host::MainWindow window(library, session, opt.db);
        mainWindow = &window;
        window.interactive = steps.isEmpty();
        window.show();
        QCoreApplication::processEvents();   // the platform's own start-up notes stay out of the log
        qInstallMessageHandler(forward);
        window.log(QStringLiteral("Biblioteca carregada: %1").arg(library.path()));

        const bool synced = window.call(QStringLiteral("DBSync"), [&] { library.dbSync(conn->handle()); }, false);
        if (!synced) {
            exitCode = 1;
        } else {
            window.log(QStringLiteral("Conexão entregue à biblioteca (empresa %1, usuário %2).")
                           .arg(session.company)
                           .arg(session.user));
        }

        // The steps run on the event loop; modal screens they open keep working (each step is a
        // timer, and timers also fire inside a modal loop).
        host::ScriptRunner runner(library, &window, steps);
        runner.quitAtEnd = offscreen;
        runner.query = [&conn](const QString& sql) {
            return QString::fromStdString(conn->scalar(sql.toStdString()).asText());
        };
        if (synced && !steps.isEmpty()) {
            runner.start([&exitCode](int code) {
                if (code != host::Ok) exitCode = code;
                closeModals();
                // A screen that refuses to close keeps its modal loop running: the script ends
                // here as failed rather than waiting for a user who is not there.
                if (QWidget* w = QApplication::activeModalWidget()) {
                    fprintf(stderr, "kalvo-host: the screen %s refused to close\n",
                            w->objectName().toLocal8Bit().constData());
                    fflush(stdout);
                    fflush(stderr);
                    std::_Exit(exitCode != 0 ? exitCode : 1);
                }
                QCoreApplication::quit();
            });
        } else if (!synced && !steps.isEmpty()) {
            QTimer::singleShot(0, [] { QCoreApplication::quit(); });
        }
        app.exec();
        closeModals();
        qInstallMessageHandler(nullptr);
        mainWindow = nullptr;
        try {
            library.exit();   // LibExit, then unload
        } catch (const std::exception& e) {
            fprintf(stderr, "kalvo-host: LibExit: %s\n", e.what());
            exitCode = 1;
        }
    }
    return exitCode;
}
