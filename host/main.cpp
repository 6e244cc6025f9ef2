// kalvo-host: the demo host of the library (see HostApp.h).
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QTimer>
#include <QWidget>
#include "engine/connection.h"
#include "host/HostApp.h"

namespace {

host::MainWindow* mainWindow = nullptr;

// Qt's messages (the library reports unhandled errors there when it has no dialog) go to the
// terminal and to the host's log.
void forward(QtMsgType type, const QMessageLogContext&, const QString& text)
{
    fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    if (mainWindow && type != QtDebugMsg) mainWindow->log(text);
}

// Ends every modal showing still open, so the event loop can finish.
void closeModals()
{
    for (int guard = 0; guard < 20; ++guard) {
        QWidget* w = QApplication::activeModalWidget();
        if (!w) break;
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
    if (QGuiApplication::platformName() == QStringLiteral("offscreen")) {
        // Nobody can see or close the window: the demo ends with a picture of it.
        if (opt.screenshot.isEmpty())
            opt.screenshot = QFileInfo(opt.db).absoluteDir().filePath(QStringLiteral("kalvo-host.png"));
        fprintf(stderr, "kalvo-host: no display, running offscreen\n");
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
        window.interactive = opt.clicks.isEmpty() && opt.screenshot.isEmpty();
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

        // The demo script runs step by step on the event loop, so modal screens it opens keep
        // working (each step is a timer, and timers also fire inside a modal loop).
        QStringList steps;
        if (synced && opt.openNotas) steps << QStringLiteral("open");
        for (const QString& c : opt.clicks) steps << QStringLiteral("click:") + c;
        if (!opt.screenshot.isEmpty()) steps << QStringLiteral("shot");
        auto next = std::make_shared<std::function<void()>>();
        *next = [&, next] {
            if (steps.isEmpty()) return;
            const QString step = steps.takeFirst();
            if (step == QStringLiteral("open")) {
                window.call(QStringLiteral("Notas Entrada"), [&] { library.notasEntrada(false); }, false);
            } else if (step.startsWith(QStringLiteral("click:"))) {
                const QString name = step.mid(6);
                window.log(QStringLiteral("Clique em %1").arg(name));
                if (!host::clickControl(name)) {
                    fprintf(stderr, "kalvo-host: no control named %s on the active screen\n", name.toLocal8Bit().constData());
                    window.log(QStringLiteral("Controle %1 não encontrado na tela ativa.").arg(name));
                    exitCode = 3;
                }
            } else if (step == QStringLiteral("shot")) {
                QString why;
                if (host::writeScreenshot(opt.screenshot, &window, why)) {
                    printf("kalvo-host: screenshot written to %s\n",
                           QFileInfo(opt.screenshot).absoluteFilePath().toLocal8Bit().constData());
                    fflush(stdout);
                } else {
                    fprintf(stderr, "kalvo-host: %s\n", why.toLocal8Bit().constData());
                    exitCode = 1;
                }
                closeModals();
                QCoreApplication::quit();
                return;
            }
            // Let the screen settle (paint, layouts, posted events) before the next step.
            QTimer::singleShot(400, *next);
        };
        if (!steps.isEmpty()) QTimer::singleShot(400, *next);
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
