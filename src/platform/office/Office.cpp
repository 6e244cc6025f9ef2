/*
 * Drives documents through their working life: opened from a model, saved under a derived name,
 * then shown or printed, and the printer's queue polled until it empties. An Application owns its
 * documents; showing, printing and closing with save go through fileOf, which makes sure a file
 * exists before its path is handed on. The print, open, queue and clock services sit in
 * function-local statics that the set functions swap, so a replacement affects the whole process.
 * The statics have no lock.
 */
#include "platform/office/Office.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include "platform/core/Files.h"

namespace plat::office {

namespace {

PrintFile& impressora()
{
    static PrintFile p;
    return p;
}
OpenFile& abridor()
{
    static OpenFile o;
    return o;
}

// A replacement service gets the copy count as it is; otherwise each copy is a print call of its
// own, and a count of 0 or less still prints one. The call stands before "&& ok" so that a failed
// copy does not stop the rest: with 3 copies and the second failing, the third is still sent and
// the result is false.
bool imprimeArquivo(const QString& path, const QString& printer, int copies)
{
    if (impressora()) return impressora()(path, printer, copies);
    bool ok = true;
    for (int i = 0; i < std::max(copies, 1); ++i) ok = plat::files::printWithDesktop(path, printer) && ok;
    return ok;
}

bool abreArquivo(const QString& path)
{
    if (abridor()) return abridor()(path);
    return plat::files::openWithDesktop(path);
}

// lpstat -o PRINTER: one line per job in the queue.
class FilaSistema : public PrintQueue {
public:
    int jobs(const QString& printer) override
    {
        const QString lpstat = QStandardPaths::findExecutable(QStringLiteral("lpstat"));
        if (lpstat.isEmpty()) return 0;
        QProcess p;
        QStringList args{QStringLiteral("-o")};
        if (!printer.isEmpty()) args << printer;
        p.start(lpstat, args);
        // Covers an lpstat that did not start, ran over 5 seconds, crashed or returned an error.
        // The answer 0 makes waitForSpooler end its wait instead of holding the caller.
        if (!p.waitForFinished(5000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
            p.kill();
            p.waitForFinished(1000);
            return 0;
        }
        int n = 0;
        // Output that ends in a newline splits into one empty last piece, so blank lines are not
        // counted: "a\nb\n" gives three pieces and two jobs.
        for (const QByteArray& l : p.readAllStandardOutput().split('\n'))
            if (!l.trimmed().isEmpty()) ++n;
        return n;
    }
};

class RelogioReal : public Clock {
public:
    RelogioReal() { t_.start(); }
    qint64 elapsedMs() override { return t_.elapsed(); }
    void sleepMs(int ms) override
    {
        // The screen keeps painting and answering while the queue drains.
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
            // Processing events may have used up the time, so the remainder is held at 0 or more;
            // the cap of 20 ms keeps the screen responsive.
            QThread::msleep(std::min<qint64>(20, std::max<qint64>(ms - t.elapsed(), 0)));
        }
    }

private:
    QElapsedTimer t_;
};

std::unique_ptr<PrintQueue>& fila()
{
    static std::unique_ptr<PrintQueue> f = std::make_unique<FilaSistema>();
    return f;
}
std::unique_ptr<Clock>& relogio()
{
    static std::unique_ptr<Clock> c = std::make_unique<RelogioReal>();
    return c;
}

} // namespace

Software configuredSoftware()
{
    // Read at each call, ignoring case and outer blanks: " docx " selects Docx.
    const QString s = qEnvironmentVariable("KALVO_OFFICE_SOFTWARE").trimmed().toUpper();
    if (s == u"DOCX") return Software::Docx;
    if (s == u"ODT") return Software::Odt;
    return Software::None;
}

PrintFile setPrintFile(PrintFile print)
{
    PrintFile old = std::move(impressora());
    impressora() = std::move(print);
    return old;
}

OpenFile setOpenFile(OpenFile open)
{
    OpenFile old = std::move(abridor());
    abridor() = std::move(open);
    return old;
}

// The model's own extension stays inside the name: "carta.odt" with number 2 gives
// "carta.odt2.odt". Copies of one model need different numbers, or they share a file.
QString Application::copyPath(const QString& model, int number, Format format)
{
    return model + QString::number(number) + (format == Format::Docx ? QStringLiteral(".doc") : QStringLiteral(".odt"));
}

// A failed open throws before the list changes. The returned reference survives later opens,
// because the vector holds pointers and not the documents themselves; it ends with close or quit.
Document& Application::open(const QString& path, int number)
{
    std::unique_ptr<Document> d = Document::open(path);
    d->number = number;
    documents_.push_back(std::move(d));
    return *documents_.back();
}

QString Application::fileOf(Document& doc)
{
    // Only a document without a saved path is written here; changes made after that reach the file
    // through another saveAs.
    if (doc.savedPath().isEmpty()) doc.saveAs(copyPath(doc.sourcePath(), doc.number, doc.format()));
    return doc.savedPath();
}

void Application::setVisible(bool on)
{
    visible_ = on;
    if (on) show();
}

QStringList Application::show()
{
    QStringList files;
    for (auto& d : documents_) {
        const QString f = fileOf(*d);
        files << f;
        if (!shown_.contains(f)) {
            shown_ << f;
            abreArquivo(f);
        }
    }
    return files;
}

bool Application::print(Document& doc, const QString& printer, int copies)
{
    return imprimeArquivo(fileOf(doc), printer, copies);
}

void Application::close(Document& doc, bool save)
{
    if (save) fileOf(doc);
    for (auto it = documents_.begin(); it != documents_.end(); ++it)
        if (it->get() == &doc) {
            // Destroys the document, so the caller's reference is dead from here on.
            documents_.erase(it);
            return;
        }
}

PrintQueue& printQueue() { return *fila(); }

std::unique_ptr<PrintQueue> setPrintQueue(std::unique_ptr<PrintQueue> queue)
{
    std::unique_ptr<PrintQueue> old = std::move(fila());
    // A null argument brings the system queue back, so the holder is never left null and
    // printQueue can dereference it.
    fila() = queue ? std::move(queue) : std::make_unique<FilaSistema>();
    return old;
}

Clock& clock() { return *relogio(); }

std::unique_ptr<Clock> setClock(std::unique_ptr<Clock> c)
{
    std::unique_ptr<Clock> old = std::move(relogio());
    relogio() = c ? std::move(c) : std::make_unique<RelogioReal>();
    return old;
}

int spoolWaitLimitMs()
{
    bool ok = false;
    const int v = qEnvironmentVariable("KALVO_OFFICE_SPOOL_LIMIT_MS").toInt(&ok);
    return ok && v > 0 ? v : 120000;
}

// The first sleep gives a job just sent time to appear in the queue. The limit is tested only
// between sleeps, so the wait can overrun it: with a limit of 1200 ms and a stuck job, the checks
// fall at about 500, 1000 and 1500 ms, and the last returns false. The clock must stay in place
// until the wait ends, as its reference is kept throughout.
bool waitForSpooler(const QString& printer, int limitMs)
{
    Clock& c = clock();
    const qint64 inicio = c.elapsedMs();
    c.sleepMs(500);
    while (printQueue().jobs(printer) > 0) {
        if (c.elapsedMs() - inicio >= limitMs) return false;
        c.sleepMs(500);
    }
    return true;
}

} // namespace plat::office
