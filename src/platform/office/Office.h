#pragma once
// The word processors of the workstation as the document models drive them: an application
// that opens documents (copies of a stored model), fills their tags, saves, prints and shows
// them; which filler the installation has; and the printer's queue, waited on after each print.
#include <functional>
#include <memory>
#include <vector>
#include <QString>
#include "platform/office/OfficeDocument.h"

namespace plat::office {

// The filler the installation offers, from the setting KALVO_OFFICE_SOFTWARE: "DOCX" (the
// word-processor documents), "ODT" (the open document format), anything else none.
enum class Software { Docx, Odt, None };
Software configuredSoftware();

// The print and open services the application hands its documents to (the print system's
// queue and the desktop's program for the file). Tests replace them; an empty function restores
// the real one. Each returns the previous one.
using PrintFile = std::function<bool(const QString& path, const QString& printer, int copies)>;
using OpenFile = std::function<bool(const QString& path)>;
PrintFile setPrintFile(PrintFile print);
OpenFile setOpenFile(OpenFile open);

// One running filler with its open documents (all of them, as long as it runs).
class Application {
public:
    explicit Application(Format format) : format_(format) {}
    Format format() const { return format_; }

    // Opens a copy of the file; throws OfficeError. The application keeps it until quit.
    Document& open(const QString& path, int number = 0);
    const std::vector<std::unique_ptr<Document>>& documents() const { return documents_; }

    // Shows the documents: each one that was never saved is saved under its model's path
    // followed by its number and the format's extension, and every copy is opened with the
    // desktop's program (once). Returns the files shown.
    QStringList show();
    bool visible() const { return visible_; }
    void setVisible(bool on);

    // Saves the copy (as show does when it was never saved) and sends it to the printer.
    bool print(Document& doc, const QString& printer, int copies);
    // Saves, when asked, and drops the document.
    void close(Document& doc, bool save);
    void quit() { documents_.clear(); shown_.clear(); }

    // The file name a copy is saved under: the model's path, its number, the extension.
    static QString copyPath(const QString& model, int number, Format format);

private:
    QString fileOf(Document& doc);
    Format format_;
    bool visible_ = false;
    std::vector<std::unique_ptr<Document>> documents_;
    QStringList shown_;
};

// The printer's queue: how many jobs it holds. The real one asks the print system (lpstat) when
// it is installed; any failure answers 0.
class PrintQueue {
public:
    virtual ~PrintQueue() = default;
    virtual int jobs(const QString& printer) = 0;
};
PrintQueue& printQueue();
std::unique_ptr<PrintQueue> setPrintQueue(std::unique_ptr<PrintQueue> queue);

// What the spooler wait measures time with and sleeps on. The real one keeps processing the
// screen's events while it sleeps.
class Clock {
public:
    virtual ~Clock() = default;
    virtual qint64 elapsedMs() = 0;
    virtual void sleepMs(int ms) = 0;
};
Clock& clock();
std::unique_ptr<Clock> setClock(std::unique_ptr<Clock> clock);

// The longest wait for an emptying queue, from the setting KALVO_OFFICE_SPOOL_LIMIT_MS
// (120000 when unset or not a positive number).
int spoolWaitLimitMs();
// Sleeps 500 ms, then again while the printer's queue holds jobs, until the limit has passed.
// True when the queue emptied, false when the limit ended the wait.
bool waitForSpooler(const QString& printer, int limitMs = spoolWaitLimitMs());

} // namespace plat::office
