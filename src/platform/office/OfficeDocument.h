#pragma once
// Word-processor documents filled in place: a DOCX or ODT file read whole (a zip of XML parts),
// its "<<FIELD>>" tags replaced in the body, headers and footers, and written back as a copy.
// A tag may be split over several runs of one paragraph (the editors split text where its
// formatting, spelling marks or edit history change): the replacement takes the formatting of
// the run where the tag begins.
#include <memory>
#include <stdexcept>
#include <vector>
#include <QByteArray>
#include <QString>
#include <QStringList>

namespace plat::office {

// A document that cannot be read or written; the text names the file and the cause.
class OfficeError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class Format { Docx, Odt };

class Document {
public:
    // Reads the file; throws OfficeError when it is not a DOCX or ODT document.
    static std::unique_ptr<Document> open(const QString& path);
    // The same from the file's bytes (path is only named in errors).
    static std::unique_ptr<Document> fromBytes(const QByteArray& bytes, const QString& path = {});
    ~Document();

    Format format() const { return format_; }
    const QString& sourcePath() const { return source_; }

    // Replaces every occurrence of the text in the document's text parts; returns how many.
    // The replacement is never searched again, so a value that holds the tag cannot loop.
    int replaceAll(const QString& tag, const QString& value);
    // The document's text, paragraph by paragraph (one line each), of every text part.
    QString plainText() const;

    // Writes the document to the file (through a temporary name: no partial file is left);
    // throws OfficeError.
    void saveAs(const QString& path);
    QByteArray toBytes() const;
    // The file of the last saveAs (empty before one).
    const QString& savedPath() const { return saved_; }
    // The copy's number in its run (the slot its caller keeps it in).
    int number = 0;

private:
    Document() = default;
    struct Part;
    Format format_ = Format::Docx;
    QString source_;
    QString saved_;
    std::vector<QString> order_;                       // zip entries in their stored order
    std::vector<std::pair<QString, QByteArray>> raw_;  // every entry as stored
    std::vector<std::unique_ptr<Part>> parts_;         // the text parts, parsed
};

// The entries of a zip file (name, bytes), in their stored order; throws OfficeError.
std::vector<std::pair<QString, QByteArray>> readZip(const QByteArray& bytes, const QString& name);
// A zip file of the entries; an entry named in `stored` is kept uncompressed.
QByteArray writeZip(const std::vector<std::pair<QString, QByteArray>>& entries, const QStringList& stored = {});

} // namespace plat::office
