#pragma once
// Text-mode printing for forms filled on character printers: text placed at row and column
// positions of fixed-size pages, sent unchanged to a printer queue or written to a file.
#include <vector>
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace plat::report {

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

private:
    int columns_;
    int rows_;
    std::vector<std::vector<QString>> pages_;
    QByteArray prologue_;
    bool formFeed_ = true;
};

} // namespace plat::report
