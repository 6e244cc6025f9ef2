#pragma once
// Files and the desktop shell on Linux: folders, workstation name, opening and printing a file
// with the desktop's programs, blobs to and from files, and safe file names built from data.
#include <functional>
#include <optional>
#include <stdexcept>
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace plat::files {

// A file operation that failed; the text names the file and the cause.
class FileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The temporary folder ($TMPDIR or /tmp), with a trailing '/'.
QString tempFolder();
// A folder of the user's own in the temporary folder ("<temp>/<name>-<uid>/", with a trailing
// '/'): made with its parents when missing, readable by the user only. Throws FileError when the
// name is taken by anything else (a file, a link, another user's folder).
QString privateTempFolder(const QString& name);

// Special folders of the user and of the system, with their Linux equivalents
// (all returned without a trailing '/'):
//   Home            the user's home folder
//   Desktop         XDG desktop folder (~/Desktop when not configured)
//   Documents       XDG documents folder (~/Documents)
//   UserAppData     the user's configuration folder ($XDG_CONFIG_HOME or ~/.config)
//   UserLocalData   the user's data folder ($XDG_DATA_HOME or ~/.local/share)
//   UserCache       the user's cache folder ($XDG_CACHE_HOME or ~/.cache)
//   CommonAppData   data shared by all users: /var/lib
//   CommonConfig    configuration shared by all users: /etc
//   ProgramFiles    installed programs: /usr/lib
//   System          system programs: /usr/bin
//   Fonts           system fonts: /usr/share/fonts
//   Temp            the temporary folder
enum class SpecialFolder { Home, Desktop, Documents, UserAppData, UserLocalData, UserCache,
                           CommonAppData, CommonConfig, ProgramFiles, System, Fonts, Temp };
QString specialFolder(SpecialFolder which);

// The folder of the running executable (the host program, also when called from a plug-in).
QString executableFolder();
// The workstation's network name.
QString workstationName();

// Starts a program detached with an argument list (never through a shell). Tests replace it to
// see the calls; an empty function restores the real launcher. Returns false when it cannot start.
using Launcher = std::function<bool(const QString& program, const QStringList& arguments)>;
void setLauncher(Launcher launcher);
// Opens a file with the desktop's program for its type (xdg-open <path>).
bool openWithDesktop(const QString& path);
// Prints a file with the print system (lp [-d printer] <path>); an empty printer name means the
// default queue. The path is made absolute so it can never read as an option.
bool printWithDesktop(const QString& path, const QString& printer = {});
// Sends a file unchanged to a queue (lp -d queue -o raw <path>).
bool printRaw(const QString& path, const QString& queue);

// The whole content of a file; throws FileError when it cannot be read.
QByteArray readFileToBlob(const QString& path);
// Writes the bytes to the file (replacing it) through a temporary name, so that a failed write
// leaves no partial file; throws FileError.
void writeBlobToFile(const QByteArray& blob, const QString& path);

// A name built from data turned into a safe single file name: path separators, control characters
// and the characters the common file systems refuse become '_', leading dots and blanks and
// trailing dots and blanks are removed, the result is cut to 200 characters, and an empty
// result becomes "_". The name can then never leave its folder.
QString normaliseFileName(const QString& name);
// The folder joined with the normalised name (a path inside the folder).
QString pathInFolder(const QString& folder, const QString& name);

} // namespace plat::files
