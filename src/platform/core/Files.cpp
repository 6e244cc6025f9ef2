/*
 * Finds folders, reads and writes whole files, cleans file names and hands files to desktop
 * programs on Linux. Lookups of the user's XDG folders ask Qt first and fall back to a path under
 * the home folder. Opening and printing both end in one launch helper, which passes an argument
 * list to a replaceable function or, by default, starts a detached process; true then means that
 * the program started, not that it finished its work. Failed reads, writes and private folder
 * checks throw FileError, whereas launches report failure by their result.
 */
#include "platform/core/Files.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QSaveFile>
#include <QStandardPaths>
#include <QSysInfo>
#include <cerrno>
#include <sys/stat.h>
#include <unistd.h>

namespace plat::files {

namespace {

// Holds the replacement launcher for the whole process. It starts empty, and launch() takes empty
// as "use QProcess".
Launcher& launcher()
{
    static Launcher l;
    return l;
}

bool launch(const QString& program, const QStringList& arguments)
{
    if (launcher()) return launcher()(program, arguments);
    return QProcess::startDetached(program, arguments);
}

// The size test keeps the root folder "/" from becoming an empty string.
QString stripSlash(QString p)
{
    while (p.size() > 1 && p.endsWith(u'/')) p.chop(1);
    return p;
}

QString xdgOr(QStandardPaths::StandardLocation loc, const QString& fallback)
{
    // Qt returns an empty string when it cannot determine the location; the fallback covers that
    // case.
    const QString p = QStandardPaths::writableLocation(loc);
    return stripSlash(p.isEmpty() ? fallback : p);
}

} // namespace

QString tempFolder()
{
    QString t = QDir::tempPath();
    if (!t.endsWith(u'/')) t += u'/';
    return t;
}

QString privateTempFolder(const QString& name)
{
    const QString folder = tempFolder() + name + u'-' + QString::number(::getuid());
    const QByteArray native = QFile::encodeName(folder);
    struct stat st {};
    // lstat looks at the entry itself, not at what a link points to, so a link to a folder fails
    // the S_ISDIR test below.
    if (::lstat(native.constData(), &st) != 0) {
        // EEXIST is tolerated because another process may create the folder between the lstat and
        // the mkdir. The second lstat then reads whatever is there, so the checks below apply to
        // it too.
        if (!QDir().mkpath(tempFolder()) || (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST))
            throw FileError(("cannot create the folder " + folder).toStdString());
        if (::lstat(native.constData(), &st) != 0) throw FileError(("cannot create the folder " + folder).toStdString());
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::getuid())
        throw FileError(("the folder " + folder + " is not the user's own").toStdString());
    // 077 covers the group and other permission bits: a folder found with mode 0755 gives 055 here
    // and is reset to 0700.
    if ((st.st_mode & 077) != 0 && ::chmod(native.constData(), 0700) != 0)
        throw FileError(("cannot protect the folder " + folder).toStdString());
    return folder + u'/';
}

QString specialFolder(SpecialFolder which)
{
    const QString home = stripSlash(QDir::homePath());
    switch (which) {
    case SpecialFolder::Home: return home;
    case SpecialFolder::Desktop: return xdgOr(QStandardPaths::DesktopLocation, home + "/Desktop");
    case SpecialFolder::Documents: return xdgOr(QStandardPaths::DocumentsLocation, home + "/Documents");
    case SpecialFolder::UserAppData: return xdgOr(QStandardPaths::GenericConfigLocation, home + "/.config");
    case SpecialFolder::UserLocalData: return xdgOr(QStandardPaths::GenericDataLocation, home + "/.local/share");
    case SpecialFolder::UserCache: return xdgOr(QStandardPaths::GenericCacheLocation, home + "/.cache");
    case SpecialFolder::CommonAppData: return QStringLiteral("/var/lib");
    case SpecialFolder::CommonConfig: return QStringLiteral("/etc");
    case SpecialFolder::ProgramFiles: return QStringLiteral("/usr/lib");
    case SpecialFolder::System: return QStringLiteral("/usr/bin");
    case SpecialFolder::Fonts: return QStringLiteral("/usr/share/fonts");
    case SpecialFolder::Temp: return stripSlash(QDir::tempPath());
    }
    // Reached only with a value outside the enumerators, since each case returns.
    return {};
}

QString executableFolder()
{
    // /proc/self/exe names the host's program even when this code sits in a loaded library.
    const QFileInfo exe(QStringLiteral("/proc/self/exe"));
    const QString target = exe.symLinkTarget();
    // The link target is empty when /proc cannot be read; the application's folder and then the
    // current one stand in for it.
    if (!target.isEmpty()) return QFileInfo(target).absolutePath();
    if (QCoreApplication::instance()) return QCoreApplication::applicationDirPath();
    return QDir::currentPath();
}

QString workstationName()
{
    return QSysInfo::machineHostName();
}

void setLauncher(Launcher l)
{
    launcher() = std::move(l);
}

bool openWithDesktop(const QString& path)
{
    if (path.isEmpty()) return false;
    return launch(QStringLiteral("xdg-open"), {QFileInfo(path).absoluteFilePath()});
}

bool printWithDesktop(const QString& path, const QString& printer)
{
    if (path.isEmpty()) return false;
    QStringList args;
    if (!printer.isEmpty()) args << QStringLiteral("-d") << printer;
    args << QFileInfo(path).absoluteFilePath();
    return launch(QStringLiteral("lp"), args);
}

bool printRaw(const QString& path, const QString& queue)
{
    if (path.isEmpty()) return false;
    QStringList args;
    if (!queue.isEmpty()) args << QStringLiteral("-d") << queue;
    // The raw option belongs before the path, which is the last argument as in printWithDesktop().
    args << QStringLiteral("-o") << QStringLiteral("raw") << QFileInfo(path).absoluteFilePath();
    return launch(QStringLiteral("lp"), args);
}

QByteArray readFileToBlob(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw FileError(QStringLiteral("Não foi possível ler o arquivo %1: %2")
                            .arg(path, f.errorString()).toStdString());
    return f.readAll();
}

void writeBlobToFile(const QByteArray& blob, const QString& path)
{
    QSaveFile f(path);
    // The order matters: the bytes go to a temporary file and commit() puts it in place of the
    // target. If a step fails, the later ones are skipped and the target keeps its old content.
    if (!f.open(QIODevice::WriteOnly) || f.write(blob) != blob.size() || !f.commit())
        throw FileError(QStringLiteral("Não foi possível gravar o arquivo %1: %2")
                            .arg(path, f.errorString()).toStdString());
}

QString normaliseFileName(const QString& name)
{
    static const QString refused = QStringLiteral("/\\:*?\"<>|");
    QString out;
    out.reserve(name.size());
    for (QChar c : name) {
        if (c.unicode() < 0x20 || c.unicode() == 0x7f || refused.contains(c)) out += u'_';
        else out += c;
    }
    qsizetype b = 0;
    while (b < out.size() && (out[b] == u'.' || out[b].isSpace())) ++b;
    qsizetype e = out.size();
    while (e > b && (out[e - 1] == u'.' || out[e - 1].isSpace())) --e;
    // The ends are trimmed before the cut, so that leading dots and blanks don't use up the 200
    // characters. "..a/b. " becomes "..a_b. " after the replacement and "a_b" here.
    out = out.mid(b, e - b).left(200);
    // Cutting may leave a trailing dot or blank again.
    while (!out.isEmpty() && (out.back() == u'.' || out.back().isSpace())) out.chop(1);
    return out.isEmpty() ? QStringLiteral("_") : out;
}

QString pathInFolder(const QString& folder, const QString& name)
{
    QString f = folder;
    if (!f.endsWith(u'/')) f += u'/';
    return f + normaliseFileName(name);
}

} // namespace plat::files
