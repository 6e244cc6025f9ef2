/*
 * Hosts the notes library in a small demonstration program. Command-line arguments become options
 * and a list of text steps; the shared library is opened at run time and reached through function
 * pointers looked up by name. The database is opened first, then the session is started on that
 * connection, which leaves the user, company and file path in KALVO.KALVO_SESSION for the library.
 * The main window calls the library through a wrapper that turns exceptions into log lines.
 * Control lookup and screenshots work on the application's visible windows, whichever side created
 * them. Library calls need a successful load and must come before exit.
 */
#include "host/HostApp.h"

#include <dlfcn.h>
#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QFrame>
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStatusBar>
#include <QVBoxLayout>
#include <QWindow>
#include <sqlite3.h>
#include "engine/connection.h"
#include "erpdb/erpdb.h"

namespace erpdb { void registerAccountingRoutines(); }

namespace host {

// ---- arguments ----

QString usage()
{
    return QStringLiteral(
        "usage: kalvo-host [--db FILE] [--open notas] [--click NAME]... [--script FILE] [--screenshot FILE]\n"
        "  --db FILE          company database (created with the demo rows when missing;\n"
        "                     default: demo.db in the build folder)\n"
        "  --open notas       opens \"Notas Entrada\" (not modal) at start\n"
        "  --click NAME       clicks the control of that name on the active screen, in order\n"
        "  --script FILE      runs the steps of FILE (\"-\": standard input) after those; see the README\n"
        "  --screenshot FILE  writes the windows to a PNG once the screen has settled, then exits\n"
        "                     (with no display and no script: kalvo-host.png beside the database)\n"
        "Settings: KALVO_HOST_USER (default KALVO), KALVO_HOST_COMPANY (default 1), KALVO_DB_PASSWORD\n"
        "(the password left for the library; never shown), the role password as the library reads it.\n");
}

// Expects the arguments without the program name, since parsing starts at index 0. Stops at the
// first bad argument with `error` set; `out` keeps what was read before it. --open and --click
// append to one list, so "--click A --open notas" gives the steps "click A", "open notas" in that
// order.
bool parseArguments(const QStringList& args, Options& out, QString& error)
{
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        const auto value = [&](QString& into) {
            // Another option is not taken as a value: "--db --click X" fails with "--db needs a
            // value". A single "-" passes, which "--script -" depends on.
            if (i + 1 >= args.size() || (args[i + 1].startsWith(QStringLiteral("--")))) {
                error = QStringLiteral("%1 needs a value").arg(a);
                return false;
            }
            // Moves the loop's index past the value, so it is not read again as an option.
            into = args[++i];
            return true;
        };
        QString v;
        if (a == QStringLiteral("--db")) {
            if (!value(out.db)) return false;
        } else if (a == QStringLiteral("--open")) {
            if (!value(v)) return false;
            if (v.compare(QStringLiteral("notas"), Qt::CaseInsensitive) != 0) {
                error = QStringLiteral("--open knows only \"notas\", not \"%1\" (a script opens any screen)").arg(v);
                return false;
            }
            out.steps << QStringLiteral("open notas");
        } else if (a == QStringLiteral("--click")) {
            if (!value(v)) return false;
            out.steps << QStringLiteral("click ") + v;
        } else if (a == QStringLiteral("--script")) {
            if (!value(out.script)) return false;
        } else if (a == QStringLiteral("--screenshot")) {
            if (!value(out.screenshot)) return false;
        } else {
            error = QStringLiteral("unknown argument %1").arg(a);
            return false;
        }
    }
    return true;
}

// ---- the library ----

Library::~Library()
{
    if (handle_) exit();
}

// `handle_` is set only after the required exports are found, so a failed load leaves nothing for
// exit() or the destructor to close.
bool Library::load(const QString& path, QString& error)
{
    // RTLD_NOW makes an unresolved function fail here, with a message, rather than at its first
    // call; RTLD_LOCAL keeps the library's symbols from being used by libraries loaded later.
    void* h = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!h) {
        error = QString::fromLocal8Bit(dlerror());
        return false;
    }
    // dlsym gives null for a missing name. The first three exports are required and checked below;
    // the KalvoDemo ones are optional and checked when used.
    dbSync_ = reinterpret_cast<decltype(dbSync_)>(dlsym(h, "DBSync"));
    notas_ = reinterpret_cast<decltype(notas_)>(dlsym(h, "Ex_F_NotasEntrada"));
    libExit_ = reinterpret_cast<decltype(libExit_)>(dlsym(h, "LibExit"));
    abreTela_ = reinterpret_cast<decltype(abreTela_)>(dlsym(h, "KalvoDemo_AbreTela"));
    respondeDialogos_ = reinterpret_cast<decltype(respondeDialogos_)>(dlsym(h, "KalvoDemo_RespondeDialogos"));
    acao_ = reinterpret_cast<decltype(acao_)>(dlsym(h, "KalvoDemo_Acao"));
    valor_ = reinterpret_cast<decltype(valor_)>(dlsym(h, "KalvoDemo_Valor"));
    emRepouso_ = reinterpret_cast<decltype(emRepouso_)>(dlsym(h, "KalvoDemo_EmRepouso"));
    if (!dbSync_ || !notas_ || !libExit_) {
        error = QStringLiteral("%1 lacks DBSync, Ex_F_NotasEntrada or LibExit").arg(path);
        dlclose(h);
        return false;
    }
    handle_ = h;
    path_ = path;
    return true;
}

// The database handle crosses the library boundary as an integer of pointer width.
void Library::dbSync(void* databaseHandle) { dbSync_(0, reinterpret_cast<std::uintptr_t>(databaseHandle), 0); }
void Library::notasEntrada(bool modal) { notas_(0, modal); }

namespace {
// Returns the pointer unchanged, or throws with the export's name instead of letting the caller
// jump through null.
template <class F>
F demo(F f, const char* name)
{
    if (!f) throw std::runtime_error(std::string("the library lacks the demo export ") + name);
    return f;
}
} // namespace

void Library::openScreen(const QString& name, bool modal)
{
    // The UTF-8 buffer is a temporary that lives until the end of this statement, so the pointer
    // is valid only during the call.
    demo(abreTela_, "KalvoDemo_AbreTela")(name.toUtf8().constData(), modal);
}

void Library::answerDialogs(KalvoDemo_Resposta answer, void* context)
{
    demo(respondeDialogos_, "KalvoDemo_RespondeDialogos")(answer, context);
}

void Library::act(QObject* control, const QString& action, const QString& argument)
{
    demo(acao_, "KalvoDemo_Acao")(control, action.toUtf8().constData(), argument.toUtf8().constData());
}

const char* Library::value(QObject* control, const QString& part)
{
    // The text is not copied: the caller receives the library's own pointer.
    return demo(valor_, "KalvoDemo_Valor")(control, part.toUtf8().constData());
}

// A library without this export counts as at rest, so a caller waiting for rest does not wait
// forever.
bool Library::atRest() const { return !emRepouso_ || emRepouso_(); }

// LibExit runs while the code is still mapped; dlclose comes after it. Clearing the handle makes a
// second call harmless, as when the destructor follows an explicit exit.
void Library::exit()
{
    if (!handle_) return;
    libExit_();
    dlclose(handle_);
    handle_ = nullptr;
}

// In order of preference: beside the executable first, then the build path when the build defines
// one.
QStringList libraryCandidates()
{
    QStringList out;
    out << QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("libkalvo_notas.so"));
#ifdef KALVO_NOTAS_BUILD_PATH
    out << QStringLiteral(KALVO_NOTAS_BUILD_PATH);
#endif
    return out;
}

// ---- database and session ----

std::shared_ptr<engine::Connection> openDatabase(const QString& path, bool& created)
{
    // Registered before any connection is opened or created, so the routines are already there for
    // SQL run on it.
    erpdb::registerRoutines();
    erpdb::registerAccountingRoutines();
    // Must be read before the connection is made, because creating the database makes the file
    // exist.
    created = !QFileInfo::exists(path);
    // A new demo database is a copy of the demo file the build made (KALVO_DEMO_DB_TEMPLATE) when
    // that file was made today (the demo rows' dates follow the day they were made), with this
    // installation's settings applied; otherwise it is made from the schema.
    const QString modelo = QString::fromLocal8Bit(qgetenv("KALVO_DEMO_DB_TEMPLATE"));
    const bool copia = created && !modelo.isEmpty() && QFileInfo(modelo).isFile()
                       && erpdb::demoFileMadeToday(QFile::encodeName(modelo).toStdString());
    auto conn = !created ? engine::Connection::open(QFile::encodeName(path).toStdString())
                : copia  ? erpdb::createDemoFromFile(QFile::encodeName(modelo).toStdString(), QFile::encodeName(path).toStdString())
                         : erpdb::createDatabase(QFile::encodeName(path).toStdString(), true);
    // The company file is shared with the library's own sessions (its integration clients write
    // their log while the host's session reads): the write-ahead journal, kept by the file, and a
    // wait for a session that is writing, as a database server lets them.
    sqlite3_exec(conn->handle(), "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    // In milliseconds: a statement that meets a lock retries for up to 15 seconds before SQLite
    // reports the database busy.
    sqlite3_busy_timeout(conn->handle(), 15000);
    return conn;
}

namespace {

// A variable that is set but empty counts as unset and gives the fallback.
QString setting(const char* name, const QString& fallback)
{
    const char* v = std::getenv(name);
    return v && *v ? QString::fromUtf8(v) : fallback;
}

// The role's password, as the library reads it; empty when the installation has none.
std::string rolePassword()
{
    // The variable wins over the file; a file that cannot be opened means no password, and
    // startSession then skips SET ROLE.
    if (const char* v = std::getenv("KALVO_ROLE_PASSWORD"); v && *v) return v;
    QString file = setting("KALVO_ROLE_PASSWORD_FILE", QDir::homePath() + QStringLiteral("/.config/kalvo/role-password"));
    QFile f(file);
    if (!f.open(QIODevice::ReadOnly)) return {};
    // Only the first line counts. Its line ending is removed, CRLF included, while spaces stay
    // part of the password.
    QByteArray line = f.readLine();
    while (!line.isEmpty() && (line.endsWith('\n') || line.endsWith('\r'))) line.chop(1);
    return line.toStdString();
}

} // namespace

Session startSession(engine::Connection& conn, const QString& path)
{
    Session s;
    s.user = setting("KALVO_HOST_USER", QStringLiteral("KALVO")).toUpper();
    // Text that is not a number converts to 0, so the next line turns "abc", "0" and "-3" all into
    // company 1.
    s.company = setting("KALVO_HOST_COMPANY", QStringLiteral("1")).toDouble();
    if (s.company <= 0) s.company = 1;

    // The ERP logs in with its application role when the installation sets a password.
    if (std::string pw = rolePassword(); !pw.empty()) {
        // The password goes into the statement as a double-quoted identifier, so an inner quote is
        // doubled: ab"c is written "ab""c".
        std::string quoted;
        for (char c : pw) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
        conn.execute("SET ROLE KALVO_USER IDENTIFIED BY \"" + quoted + "\"");
        std::fill(pw.begin(), pw.end(), '\0');
        std::fill(quoted.begin(), quoted.end(), '\0');
    }
    conn.execute("BEGIN KALVO.SET_NLS_PARAMETERS; END;");
    conn.execute("BEGIN KALVO.PKG_KALVO.SET_USUARIO(:usuario); KALVO.PKG_KALVO.SET_EMPRESA(:empresa); END;",
                 {engine::Value(s.user.toStdString()), engine::Value(s.company)});
    // A company with no row gives null and so an empty name; the main window then shows "(sem
    // cadastro)".
    engine::Value name = conn.scalar("SELECT RAZAO_SOCIAL FROM KALVO_FIS.EMPRESA WHERE CODIGO_EMPRESA = :1",
                                     {engine::Value(s.company)});
    s.companyName = name.isNull() ? QString() : QString::fromStdString(name.asText());

    // The rows the library takes over, as the ERP leaves them.
    conn.execute("DELETE FROM KALVO.KALVO_SESSION WHERE NAME LIKE '*BDE*%'");
    const std::string password = setting("KALVO_DB_PASSWORD", QString()).toStdString();
    // The old rows are deleted first, so reopening the same file does not pile them up. The
    // password row is written even when the password is empty.
    const std::vector<std::pair<std::string, std::string>> rows = {
        {"*BDE*LANGUAGE", "1"},
        {"*BDE*DEFAULT COMPANY", QString::number(s.company).toStdString()},
        {"*BDE*SERVER NAME", QFileInfo(path).absoluteFilePath().toStdString()},
        {"*BDE*USER NAME", s.user.toStdString()},
        {"*BDE*PASSWORD", password},
    };
    // N_VALUE takes the position counted from 1, so LANGUAGE gets 1 and PASSWORD gets 5;
    // reordering the list changes the stored numbers.
    for (size_t i = 0; i < rows.size(); ++i)
        conn.execute("INSERT INTO KALVO.KALVO_SESSION (NAME, C_VALUE, N_VALUE) VALUES (:1, :2, :3)",
                     {engine::Value(rows[i].first), engine::Value(rows[i].second), engine::Value(double(i + 1))});
    return s;
}

// ---- main window ----

MainWindow::MainWindow(Library& library, const Session& session, const QString& dbPath) : library_(library)
{
    // The window keeps a reference to the library, which must therefore outlive it. The object
    // names set here and below are what findControl matches, so renaming one breaks the scripts
    // and --click options that use it.
    setObjectName(QStringLiteral("KalvoHost"));
    setWindowTitle(QStringLiteral("Kalvo ERP — demonstração"));
    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);

    auto* banner = new QLabel(QStringLiteral("<b>Kalvo ERP</b> — Materiais / Fiscal"), central);
    banner->setObjectName(QStringLiteral("Banner"));
    QFont f = banner->font();
    f.setPointSizeF(f.pointSizeF() * 1.4);
    banner->setFont(f);
    layout->addWidget(banner);

    // The first arg() fills %1; the second takes three texts and fills %2 to %4 in a single pass,
    // so a "%" sequence inside the company name or path is not taken for a placeholder.
    auto* who = new QLabel(QStringLiteral("Empresa %1 — %2\nUsuário %3\nBase %4")
                               .arg(session.company)
                               .arg(session.companyName.isEmpty() ? QStringLiteral("(sem cadastro)") : session.companyName,
                                    session.user, QDir::toNativeSeparators(dbPath)),
                           central);
    who->setObjectName(QStringLiteral("Sessao"));
    layout->addWidget(who);

    auto* line = new QFrame(central);
    line->setFrameShape(QFrame::HLine);
    layout->addWidget(line);

    auto* buttons = new QHBoxLayout;
    auto* notas = new QPushButton(QStringLiteral("Notas Entrada"), central);
    notas->setObjectName(QStringLiteral("B_NotasEntrada"));
    auto* notasModal = new QPushButton(QStringLiteral("Notas Entrada (modal)"), central);
    notasModal->setObjectName(QStringLiteral("B_NotasEntradaModal"));
    buttons->addWidget(notas);
    buttons->addWidget(notasModal);
    buttons->addStretch(1);
    layout->addLayout(buttons);
    // Both buttons go through call(), because an exception must not leave a slot and travel
    // through Qt's event loop.
    connect(notas, &QPushButton::clicked, this,
            [this] { call(QStringLiteral("Notas Entrada"), [this] { library_.notasEntrada(false); }, interactive); });
    connect(notasModal, &QPushButton::clicked, this, [this] {
        call(QStringLiteral("Notas Entrada (modal)"), [this] { library_.notasEntrada(true); }, interactive);
    });

    layout->addWidget(new QLabel(QStringLiteral("Registro"), central));
    log_ = new QPlainTextEdit(central);
    log_->setObjectName(QStringLiteral("Log"));
    log_->setReadOnly(true);
    layout->addWidget(log_, 1);
    setCentralWidget(central);
    statusBar()->showMessage(QStringLiteral("Biblioteca: %1").arg(QDir::toNativeSeparators(library.path())));
    resize(640, 400);
}

void MainWindow::log(const QString& line)
{
    log_->appendPlainText(line);
}

// True when `fn` finished, false when it threw. The message reaches the log and stderr before the
// warning box, which blocks until it is closed.
bool MainWindow::call(const QString& what, const std::function<void()>& fn, bool interactive)
{
    try {
        fn();
        return true;
    } catch (const std::exception& e) {
        const QString text = QString::fromUtf8(e.what());
        log(QStringLiteral("%1: %2").arg(what, text));
        fprintf(stderr, "kalvo-host: %s: %s\n", what.toUtf8().constData(), e.what());
        if (interactive) QMessageBox::warning(this, what, text);
    }
    return false;
}

void MainWindow::closeEvent(QCloseEvent* e)
{
    QMainWindow::closeEvent(e);
    // Without this the event loop would go on while windows opened by the library remain.
    QCoreApplication::quit();
}

// ---- finding controls and the screenshot ----

namespace {

bool named(const QObject* o, const QString& name) { return o->objectName().compare(name, Qt::CaseInsensitive) == 0; }

// Checks the root itself, then its widgets at any depth, then its actions; the first match wins. A
// null root gives null, which findControl uses when a screen is not found.
QObject* findIn(QWidget* root, const QString& name)
{
    if (!root) return nullptr;
    if (named(root, name)) return root;
    for (QWidget* w : root->findChildren<QWidget*>())
        if (named(w, name)) return w;
    for (QAction* a : root->findChildren<QAction*>())
        if (named(a, name)) return a;
    return nullptr;
}

// The screens to search, the active one first.
QList<QWidget*> screensInOrder()
{
    // Each window enters once and only if visible, so the order of the add() calls sets the
    // priority: the modal one, the active one, then the other top-level windows in reverse of Qt's
    // list.
    QList<QWidget*> out;
    const auto add = [&out](QWidget* w) {
        if (w && w->isVisible() && !out.contains(w)) out << w;
    };
    add(QApplication::activeModalWidget());
    add(QApplication::activeWindow());
    const QList<QWidget*> tops = QApplication::topLevelWidgets();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it) add(*it);
    return out;
}

} // namespace

QWidget* findScreen(const QString& name)
{
    for (QWidget* w : screensInOrder())
        if (named(w, name)) return w;
    return nullptr;
}

QObject* findControl(const QString& name)
{
    // "Screen.Control" splits at the first dot and searches that screen alone, with no fallback to
    // the others. A name without a dot, or starting with one, is looked up whole on each visible
    // screen in order.
    const qsizetype dot = name.indexOf(u'.');
    if (dot > 0) return findIn(findScreen(name.left(dot)), name.mid(dot + 1));
    for (QWidget* screen : screensInOrder())
        if (QObject* o = findIn(screen, name)) return o;
    return nullptr;
}

bool writeScreenshot(const QString& path, QWidget* main, QString& error)
{
    // The visible windows, the host's first and a modal one last, painted where they stand.
    QList<QWidget*> windows;
    if (main && main->isVisible()) windows << main;
    // A window with this attribute reports itself visible without being on the display, so it is
    // left out.
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && !windows.contains(w) && !w->testAttribute(Qt::WA_DontShowOnScreen)) windows << w;
    // A modal screen stands above the others.
    if (QWidget* modal = QApplication::activeModalWidget(); modal && windows.removeOne(modal)) windows << modal;
    if (windows.isEmpty()) {
        error = QStringLiteral("no window to grab");
        return false;
    }
    QRect area;
    // The smallest rectangle holding all frames. Frames of 640x400 at (100,50) and 500x400 at
    // (300,200) give 700x550 from (100,50).
    for (QWidget* w : windows) area |= w->frameGeometry();
    QImage canvas(area.size(), QImage::Format_RGB32);
    canvas.fill(QColor(0x3A, 0x4A, 0x5E));
    QPainter p(&canvas);
    for (QWidget* w : windows) {
        // grab() paints the window without its frame, so it is placed by its inner geometry; in
        // that example a frameless second window lands at (200,150).
        const QPoint at = w->geometry().topLeft() - area.topLeft();
        p.drawPixmap(at, w->grab());
    }
    // The painter must let go of the image before it is saved.
    p.end();
    if (!canvas.save(path, "PNG")) {
        error = QStringLiteral("cannot write %1").arg(path);
        return false;
    }
    return true;
}

} // namespace host
