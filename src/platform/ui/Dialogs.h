#pragma once
// Message dialogs, questions and the standard choosers, through one replaceable service: the real
// one shows Qt dialogs, tests install a scripted one (ScriptedDialogs.h).
#include <memory>
#include <QString>
#include <QStringList>

class QWidget;

namespace plat::ui {

// Results of modal dialogs and forms (the values the screens compare with: 6 is Yes).
struct Result {
    enum : int { None = 0, Ok = 1, Cancel = 2, Abort = 3, Retry = 4, Ignore = 5, Yes = 6, No = 7,
                 All = 8, NoToAll = 9, YesToAll = 10 };
};

enum class MsgType { Warning, Error, Information, Confirmation, Custom };

// Buttons of a message dialog, combined as flags.
struct Btn {
    enum : unsigned { Yes = 1u << 0, No = 1u << 1, Ok = 1u << 2, Cancel = 1u << 3, Abort = 1u << 4,
                      Retry = 1u << 5, Ignore = 1u << 6, All = 1u << 7, NoToAll = 1u << 8,
                      YesToAll = 1u << 9, Help = 1u << 10 };
    enum : unsigned { YesNo = Yes | No, YesNoCancel = Yes | No | Cancel, OkCancel = Ok | Cancel,
                      AbortRetryIgnore = Abort | Retry | Ignore };
};
using Buttons = unsigned;

enum class DialogKind { Message, MessageBox, Input, OpenFile, SaveFile, Folder, Printer };

struct DialogRequest {
    DialogKind kind = DialogKind::Message;
    MsgType type = MsgType::Information;
    QString title;         // empty: the default title of the type
    QString text;          // message, input prompt
    Buttons buttons = Btn::Ok;
    QString value;         // input default, initial file name or folder
    QString filter;        // file dialogs: "Texto (*.txt)|*.txt|Todos (*.*)|*.*" or Qt form
    QString defaultExt;    // file dialogs: added when the chosen name has no extension
    bool overwritePrompt = false;   // save dialog: ask before replacing an existing file
};

struct DialogAnswer {
    int result = Result::Cancel;   // button pressed; Ok/Cancel for inputs and choosers
    QString value;                 // text typed, file or folder chosen, printer name
};

class DialogService {
public:
    virtual ~DialogService() = default;
    virtual DialogAnswer ask(const DialogRequest& request, QWidget* parent) = 0;
};

// The Qt implementation (never used by tests).
class QtDialogService : public DialogService {
public:
    DialogAnswer ask(const DialogRequest& request, QWidget* parent) override;
};

// The service in use; the Qt one until another is installed. Returns the previous one.
DialogService& dialogs();
std::unique_ptr<DialogService> setDialogService(std::unique_ptr<DialogService> service);

// Default title of each message type and caption of each button, as the user sees them.
QString defaultTitle(MsgType type);
QString buttonCaption(unsigned button);
// The buttons of a set in the order they are shown.
QList<unsigned> buttonOrder(Buttons buttons);
int resultOf(unsigned button);

// Message dialog returning the button pressed (a Result value).
int messageDlg(const QString& text, MsgType type, Buttons buttons = Btn::Ok);
void showMessage(const QString& text);
// Message box with its own title and icon.
int messageBox(const QString& text, const QString& title, Buttons buttons = Btn::Ok,
               MsgType icon = MsgType::Information);
// Input box: the value typed, or the default when cancelled.
QString inputBox(const QString& title, const QString& prompt, const QString& defaultValue = {});
// Input query: false when cancelled; value holds the text typed.
bool inputQuery(const QString& title, const QString& prompt, QString& value);

struct FileDialogOptions {
    QString title;
    QString filter;
    QString defaultExt;
    QString initialDir;
    bool overwritePrompt = true;
};
// The chosen file, or empty when cancelled.
QString openFileDialog(const FileDialogOptions& options, const QString& fileName = {});
QString saveFileDialog(const FileDialogOptions& options, const QString& fileName = {});
QString selectDirectory(const QString& title, const QString& initialDir = {});
// Printer choice: the chosen printer's name, or empty when cancelled.
QString choosePrinter(const QString& title = {});

// Converts a "Description|*.ext;*.e2|..." filter into Qt's "Description (*.ext *.e2);;..." form.
QString qtFileFilter(const QString& filter);
// Adds the default extension when the name has none.
QString withDefaultExt(const QString& fileName, const QString& defaultExt);

// Hourglass cursor while the object lives (nested uses keep it until the outermost ends).
class HourglassCursor {
public:
    HourglassCursor();
    ~HourglassCursor();
    HourglassCursor(const HourglassCursor&) = delete;
    HourglassCursor& operator=(const HourglassCursor&) = delete;
};

QString clipboardText();
void setClipboardText(const QString& text);

} // namespace plat::ui
