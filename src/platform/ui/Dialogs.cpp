/*
 * Turns each question for the user into a DialogRequest, passes it to the installed DialogService
 * and reads the DialogAnswer back. The free functions fill in the request and give no parent;
 * QtDialogService::ask picks the Qt dialog by kind and reports the outcome as a Result number plus
 * a text. Captions, button order and the mapping from flag to result are separate functions, used
 * while a message box is built and read. The wait cursor and the clipboard go straight to
 * QApplication and bypass the service.
 */
#include "platform/ui/Dialogs.h"
#include <QApplication>
#include <QClipboard>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPrintDialog>
#include <QPrinter>
#include <QPushButton>

namespace plat::ui {

namespace {

// Holds null until dialogs() or setDialogService() fills it. Being a function-local static, it is
// constructed on first use, whatever the initialisation order of other files.
std::unique_ptr<DialogService>& currentDialogs()
{
    static std::unique_ptr<DialogService> s;
    return s;
}

QMessageBox::Icon iconOf(MsgType t)
{
    switch (t) {
    case MsgType::Warning: return QMessageBox::Warning;
    case MsgType::Error: return QMessageBox::Critical;
    case MsgType::Information: return QMessageBox::Information;
    case MsgType::Confirmation: return QMessageBox::Question;
    case MsgType::Custom: break;
    }
    return QMessageBox::NoIcon;
}

// The free functions pass no parent, so the active window becomes the owner and the dialog stays
// above it. With no active window the result is null and the dialog is a top-level one.
QWidget* activeParent(QWidget* parent) { return parent ? parent : QApplication::activeWindow(); }

DialogAnswer showMessageBox(const DialogRequest& r, QWidget* parent)
{
    QMessageBox box(activeParent(parent));
    box.setIcon(iconOf(r.type));
    box.setWindowTitle(r.title.isEmpty() ? defaultTitle(r.type) : r.title);
    box.setText(r.text);
    std::vector<std::pair<QAbstractButton*, unsigned>> map;
    // Qt would add its own OK to a box without buttons, but map would not know that button and the
    // answer would read Cancel.
    const QList<unsigned> order = buttonOrder(r.buttons ? r.buttons : Btn::Ok);
    for (unsigned b : order) {
        // The role guides Qt's layout; the answer is taken from the button clicked, not from its
        // role.
        auto role = (b == Btn::Cancel || b == Btn::No || b == Btn::Abort) ? QMessageBox::RejectRole
                                                                          : QMessageBox::AcceptRole;
        QPushButton* pb = box.addButton(buttonCaption(b), role);
        map.emplace_back(pb, b);
        if (map.size() == 1) box.setDefaultButton(pb);
        // Escape means Cancel where it is offered, otherwise No: with Yes|No|Cancel the No button
        // is passed over, with Yes|No it is chosen.
        if (b == Btn::Cancel || (b == Btn::No && !(r.buttons & Btn::Cancel))) box.setEscapeButton(pb);
    }
    box.exec();
    DialogAnswer a;
    // Stays in force when the clicked button matches none in map.
    a.result = Result::Cancel;
    for (auto& [button, flag] : map)
        if (box.clickedButton() == button) a.result = resultOf(flag);
    return a;
}

} // namespace

// Blocks in the dialog's own event loop until the user is done. A fresh answer already holds
// Cancel, so the file and printer branches write a result only on acceptance.
DialogAnswer QtDialogService::ask(const DialogRequest& r, QWidget* parent)
{
    DialogAnswer a;
    QWidget* p = activeParent(parent);
    switch (r.kind) {
    case DialogKind::Message:
    case DialogKind::MessageBox:
        return showMessageBox(r, parent);
    case DialogKind::Input: {
        bool ok = false;
        a.value = QInputDialog::getText(p, r.title, r.text, QLineEdit::Normal, r.value, &ok);
        a.result = ok ? Result::Ok : Result::Cancel;
        return a;
    }
    case DialogKind::OpenFile:
    case DialogKind::SaveFile: {
        // Starts in the folder part of the value: "/data/a.txt" opens "/data", and the name itself
        // is selected further down.
        QFileDialog dlg(p, r.title, QFileInfo(r.value).path(), qtFileFilter(r.filter));
        dlg.setAcceptMode(r.kind == DialogKind::SaveFile ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
        // AnyFile lets the user save under a name that does not exist yet; ExistingFile would
        // refuse it.
        dlg.setFileMode(r.kind == DialogKind::SaveFile ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
        if (!r.defaultExt.isEmpty()) dlg.setDefaultSuffix(r.defaultExt);
        if (!r.overwritePrompt) dlg.setOption(QFileDialog::DontConfirmOverwrite);
        if (!r.value.isEmpty()) dlg.selectFile(r.value);
        if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
            a.result = Result::Ok;
            a.value = dlg.selectedFiles().constFirst();
        }
        return a;
    }
    case DialogKind::Folder:
        a.value = QFileDialog::getExistingDirectory(p, r.title, r.value);
        // Qt reports a cancelled folder choice as an empty string, with no separate flag.
        a.result = a.value.isEmpty() ? Result::Cancel : Result::Ok;
        return a;
    case DialogKind::Printer: {
        QPrinter printer;
        QPrintDialog dlg(&printer, p);
        if (!r.title.isEmpty()) dlg.setWindowTitle(r.title);
        if (dlg.exec() == QDialog::Accepted) {
            a.result = Result::Ok;
            a.value = printer.printerName();
        }
        return a;
    }
    }
    return a;
}

// The reference holds only while this service stays installed or the owner returned by
// setDialogService() keeps it alive.
DialogService& dialogs()
{
    if (!currentDialogs()) currentDialogs() = std::make_unique<QtDialogService>();
    return *currentDialogs();
}

// Ownership passes both ways: the caller must keep the returned service to reinstall it later. It
// is null if none was created yet, and installing null makes the next dialogs() call build a new
// Qt service.
std::unique_ptr<DialogService> setDialogService(std::unique_ptr<DialogService> service)
{
    std::unique_ptr<DialogService> previous = std::move(currentDialogs());
    currentDialogs() = std::move(service);
    return previous;
}

QString defaultTitle(MsgType type)
{
    switch (type) {
    case MsgType::Warning: return QStringLiteral("Aviso");
    case MsgType::Error: return QStringLiteral("Erro");
    case MsgType::Information: return QStringLiteral("Informação");
    case MsgType::Confirmation: return QStringLiteral("Confirmação");
    case MsgType::Custom: break;
    }
    return QApplication::applicationDisplayName();
}

// Takes a single flag; a combination matches no case and gives an empty caption. The letter after
// & is the Alt key of the button, and no two captions share one, so any set can appear together.
QString buttonCaption(unsigned button)
{
    switch (button) {
    case Btn::Yes: return QStringLiteral("&Sim");
    case Btn::No: return QStringLiteral("&Não");
    case Btn::Ok: return QStringLiteral("OK");
    case Btn::Cancel: return QStringLiteral("Cancelar");
    case Btn::Abort: return QStringLiteral("&Abortar");
    case Btn::Retry: return QStringLiteral("&Repetir");
    case Btn::Ignore: return QStringLiteral("&Ignorar");
    case Btn::All: return QStringLiteral("&Todos");
    case Btn::NoToAll: return QStringLiteral("N&ão para todos");
    case Btn::YesToAll: return QStringLiteral("Sim para t&odos");
    case Btn::Help: return QStringLiteral("A&juda");
    }
    return {};
}

// Tests the flags in table order, so 11 (1 + 2 + 8) gives Yes, No, Cancel. The first entry also
// becomes the default button of the message box.
QList<unsigned> buttonOrder(Buttons buttons)
{
    static const unsigned order[] = {Btn::Yes, Btn::No, Btn::Ok, Btn::Cancel, Btn::Abort, Btn::Retry,
                                     Btn::Ignore, Btn::All, Btn::NoToAll, Btn::YesToAll, Btn::Help};
    QList<unsigned> out;
    for (unsigned b : order)
        if (buttons & b) out << b;
    return out;
}

// Flags and results are numbered differently: Btn::Yes is 1, which as a result would mean Ok,
// while Result::Yes is 6. A flag must therefore pass through here before a caller compares it.
int resultOf(unsigned button)
{
    switch (button) {
    case Btn::Yes: return Result::Yes;
    case Btn::No: return Result::No;
    case Btn::Ok: return Result::Ok;
    case Btn::Cancel: return Result::Cancel;
    case Btn::Abort: return Result::Abort;
    case Btn::Retry: return Result::Retry;
    case Btn::Ignore: return Result::Ignore;
    case Btn::All: return Result::All;
    case Btn::NoToAll: return Result::NoToAll;
    case Btn::YesToAll: return Result::YesToAll;
    }
    return Result::None;
}

// Leaves the title empty, so the Qt service shows the default title of the type.
int messageDlg(const QString& text, MsgType type, Buttons buttons)
{
    DialogRequest r;
    r.kind = DialogKind::Message;
    r.type = type;
    r.text = text;
    r.buttons = buttons ? buttons : Btn::Ok;
    return dialogs().ask(r, nullptr).result;
}

void showMessage(const QString& text) { messageDlg(text, MsgType::Custom, Btn::Ok); }

int messageBox(const QString& text, const QString& title, Buttons buttons, MsgType icon)
{
    DialogRequest r;
    r.kind = DialogKind::MessageBox;
    r.type = icon;
    r.title = title;
    r.text = text;
    r.buttons = buttons ? buttons : Btn::Ok;
    return dialogs().ask(r, nullptr).result;
}

// On cancel the caller's value is left untouched. An empty text confirmed with OK still counts as
// an answer and returns true.
bool inputQuery(const QString& title, const QString& prompt, QString& value)
{
    DialogRequest r;
    r.kind = DialogKind::Input;
    r.title = title;
    r.text = prompt;
    r.value = value;
    r.buttons = Btn::OkCancel;
    const DialogAnswer a = dialogs().ask(r, nullptr);
    if (a.result != Result::Ok) return false;
    value = a.value;
    return true;
}

// Edits a copy, so a confirmed empty text comes back empty and only a cancel gives the default.
QString inputBox(const QString& title, const QString& prompt, const QString& defaultValue)
{
    QString v = defaultValue;
    return inputQuery(title, prompt, v) ? v : defaultValue;
}

namespace {
QString chooseFile(DialogKind kind, const FileDialogOptions& o, const QString& fileName)
{
    DialogRequest r;
    r.kind = kind;
    r.title = o.title;
    r.filter = o.filter;
    r.defaultExt = o.defaultExt;
    r.overwritePrompt = kind == DialogKind::SaveFile && o.overwritePrompt;
    // With both parts given, a relative name is joined to the folder: "/data" and "b.txt" become
    // "/data/b.txt". An absolute name wins over the folder, and if one part is empty the other is
    // used alone.
    r.value = fileName.isEmpty() || o.initialDir.isEmpty() || !QFileInfo(fileName).isRelative()
                  ? (fileName.isEmpty() ? o.initialDir : fileName)
                  : o.initialDir + u'/' + fileName;
    r.buttons = Btn::OkCancel;
    const DialogAnswer a = dialogs().ask(r, nullptr);
    if (a.result != Result::Ok || a.value.isEmpty()) return {};
    // A service may return the name as typed, so the extension is completed here too; a name that
    // has one passes unchanged.
    return withDefaultExt(a.value, o.defaultExt);
}
} // namespace

QString openFileDialog(const FileDialogOptions& o, const QString& f) { return chooseFile(DialogKind::OpenFile, o, f); }
QString saveFileDialog(const FileDialogOptions& o, const QString& f) { return chooseFile(DialogKind::SaveFile, o, f); }

QString selectDirectory(const QString& title, const QString& initialDir)
{
    DialogRequest r;
    r.kind = DialogKind::Folder;
    r.title = title;
    r.value = initialDir;
    r.buttons = Btn::OkCancel;
    const DialogAnswer a = dialogs().ask(r, nullptr);
    return a.result == Result::Ok ? a.value : QString();
}

QString choosePrinter(const QString& title)
{
    DialogRequest r;
    r.kind = DialogKind::Printer;
    r.title = title;
    r.buttons = Btn::OkCancel;
    const DialogAnswer a = dialogs().ask(r, nullptr);
    return a.result == Result::Ok ? a.value : QString();
}

QString qtFileFilter(const QString& filter)
{
    if (!filter.contains(u'|')) return filter;
    const QStringList parts = filter.split(u'|');
    QStringList out;
    // The bound i + 1 drops a last piece without a partner, such as the empty one after a closing
    // bar.
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2) {
        QString desc = parts[i].trimmed();
        const QString patterns = parts[i + 1].split(u';', Qt::SkipEmptyParts).join(u' ');
        // A description that lists its patterns already gets them once, in Qt form.
        if (!desc.contains(u'(')) desc += QStringLiteral(" (") + patterns + u')';
        else desc = desc.left(desc.indexOf(u'(')).trimmed() + QStringLiteral(" (") + patterns + u')';
        out << desc;
    }
    return out.join(QStringLiteral(";;"));
}

// Accepts the extension with or without its dot: "a" with ".txt" or "txt" gives "a.txt", while
// "a.csv" is kept.
QString withDefaultExt(const QString& fileName, const QString& defaultExt)
{
    if (fileName.isEmpty() || defaultExt.isEmpty()) return fileName;
    if (!QFileInfo(fileName).suffix().isEmpty()) return fileName;
    QString ext = defaultExt;
    if (ext.startsWith(u'.')) ext.remove(0, 1);
    return fileName + u'.' + ext;
}

// Qt stacks override cursors, so each push here needs exactly one pop; the deleted copy operations
// keep a second destructor from popping twice.
HourglassCursor::HourglassCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
HourglassCursor::~HourglassCursor() { QApplication::restoreOverrideCursor(); }

QString clipboardText() { return QApplication::clipboard()->text(); }
void setClipboardText(const QString& text) { QApplication::clipboard()->setText(text); }

} // namespace plat::ui
