#pragma once
// Text-mode printing for forms filled on character printers: text placed at row and column
// positions of fixed-size pages, sent unchanged to a printer queue or written to a file. As a
// print job: its lines and columns, 6 or 8 lines and 10, 12, 17 or 20 characters per inch, text in
// the normal or the compressed style, opened and closed, and at the close either shown in a
// preview of its pages or printed (to the job's queue, or to the file the setting names).
#include <functional>
#include <vector>
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace plat::report {

struct Document;

class TextPrinter {
public:
    enum class Encoding { Latin1, Utf8, Ascii };   // Ascii: accents dropped ("Ação" -> "Acao")

    // Page size in characters; rows and columns are counted from 1.
    explicit TextPrinter(int columns = 80, int rowsPerPage = 66);

    int columns() const { return columns_; }
    int rowsPerPage() const { return rows_; }
    int pageCount() const { return int(pages_.size()); }
    int currentPage() const { return int(pages_.size()); }

    // Writes text on the current page from (row, column) on, over what is there; text past the
    // last column is cut; a row or column outside the page is ignored. Returns whether it wrote.
    bool put(int row, int column, const QString& text);
    void newPage();

    // Bytes sent before the first page (printer set-up codes, e.g. condensed mode).
    void setPrologue(const QByteArray& bytes) { prologue_ = bytes; }
    // Whether each page ends with a form feed (otherwise its blank rows are printed).
    void setFormFeed(bool on) { formFeed_ = on; }

    // One page as lines without trailing blanks (trailing empty lines dropped).
    QStringList pageLines(int page) const;
    // The whole job: lines end with CR LF; pages end with a form feed (or their blank rows).
    QString text() const;
    QByteArray bytes(Encoding encoding = Encoding::Latin1) const;

    // Writes the job to a file; throws plat::files::FileError.
    void writeToFile(const QString& path, Encoding encoding = Encoding::Latin1) const;
    // Sends the job raw to a printer queue through the print system; false with the reason.
    bool sendToQueue(const QString& queue, Encoding encoding = Encoding::Latin1, QString* error = nullptr) const;

    static QString withoutAccents(const QString& text);

    // ---- print jobs ----

    // Compressed: 17 characters per inch; normal: pica (10 per inch).
    enum class Style { Normal, Compressed };

    // The geometry of the next job (the open one keeps its own): lines per page, columns, lines
    // per inch (6 or 8) and characters per inch (10, 12, 17 or 20); other values are refused.
    void setLines(int lines);
    void setColumns(int columns);
    bool setLinesPerInch(int lpi);
    bool setCharsPerInch(int cpi);
    int lines() const { return nextRows_; }
    int nextColumns() const { return nextColumns_; }
    int linesPerInch() const { return lpi_; }
    int charsPerInch() const { return cpi_; }

    // Preview (the pages shown) or print at the close; the queue printed to and the encoding.
    void setPreview(bool on) { preview_ = on; }
    bool preview() const { return preview_; }
    void setQueue(const QString& queue) { queue_ = queue; }
    QString queue() const { return queue_; }
    void setEncoding(Encoding e) { encoding_ = e; }
    Encoding encoding() const { return encoding_; }

    // Starts a job of the current geometry on an empty first page.
    void openJob();
    bool jobOpen() const { return open_; }
    // Text of a style at a line and column of the current page (see put).
    bool print(int line, int column, const QString& text, Style style = Style::Compressed);
    Style styleAt(int page, int line, int column) const;
    // Ends the job: the preview gets the pages, or the job is printed; false with the reason when
    // printing failed. A job that is not open does nothing.
    bool closeJob(QString* error = nullptr);
    // Ends the job without showing or printing it.
    void abortJob() { open_ = false; }
    // Prints the pages: to the file of the setting KALVO_TEXT_PRINTER_FILE when set (the text, the
    // job's encoding), else raw to the queue with the printer's set-up codes.
    bool output(QString* error = nullptr) const;
    // The job as the printer takes it: set-up codes (line spacing, pitch), the style changes and
    // the pages.
    QByteArray jobBytes() const;
    // The pages laid out for a preview: one sheet per page, a monospaced font at the pitch.
    Document toDocument() const;

    // What shows the preview of a job (the screens' preview window); none: nothing is shown.
    using Previewer = std::function<void(const Document&)>;
    static Previewer setPreviewer(Previewer previewer);

private:
    int columns_;
    int rows_;
    int nextColumns_;
    int nextRows_;
    int lpi_ = 6;
    int cpi_ = 17;
    bool preview_ = false;
    bool open_ = false;
    QString queue_;
    Encoding encoding_ = Encoding::Ascii;
    std::vector<std::vector<QString>> pages_;
    std::vector<std::vector<QByteArray>> styles_;   // per cell: 0 compressed, 1 normal
    QByteArray prologue_;
    bool formFeed_ = true;
    int putStyle_ = 0;   // the style put() writes with (0 compressed, 1 normal)
};

} // namespace plat::report
