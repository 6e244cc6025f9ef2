/*
 * Builds word-processor packages in memory, with just enough parts to be opened and filled. Both
 * builders take the same input: each paragraph is cut into runs, the runs are escaped and wrapped
 * in the format's own markup, and the finished parts go to writeZip, whose bytes are returned. A
 * test can therefore run the same case on either format. The header part is written even when no
 * header text is given, so a document read back has one more paragraph than the body list.
 */
#pragma once
// Small word-processor documents for the tests: a DOCX and an ODT holding the given paragraphs
// in the body and one paragraph in the header. A paragraph's runs are separated by '|' (an
// editor's split of a tag over runs); the runs' text is written as XML text.
#include <QByteArray>
#include <QString>
#include <QStringList>
#include "platform/office/OfficeDocument.h"

namespace officetest {

// The ampersand has to go first: done last, it would turn the &lt; just written into &amp;lt;. A
// tag such as <<N>> is stored as &lt;&lt;N&gt;&gt;.
inline QString escapa(QString s)
{
    return s.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
}

// The body goes into word/document.xml and the header into word/header1.xml. The content types are
// left empty and no relationship parts are written, so a reader has to find the parts by their
// names in the package.
inline QByteArray docx(const QStringList& corpo, const QString& cabecalho = {})
{
    // Each piece becomes a run with a text element of its own: "VAL|OR" gives two, and the tag is
    // whole in neither. The paragraph and run properties put markup without text between them.
    // Without xml:space, spaces at the edges of a run could be dropped. An empty paragraph still
    // gets one empty run.
    auto para = [](const QString& p) {
        QString x = QStringLiteral("<w:p><w:pPr><w:jc w:val=\"left\"/></w:pPr>");
        for (const QString& run : p.split(u'|'))
            x += QStringLiteral("<w:r><w:rPr><w:b/></w:rPr><w:t xml:space=\"preserve\">") + escapa(run) + QStringLiteral("</w:t></w:r>");
        return x + QStringLiteral("</w:p>");
    };
    const QString ns = QStringLiteral("xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\"");
    QString body;
    for (const QString& p : corpo) body += para(p);
    const QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ") + ns +
                        QStringLiteral("><w:body>") + body + QStringLiteral("<w:sectPr/></w:body></w:document>");
    const QString hdr = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<w:hdr ") + ns + u'>' + para(cabecalho) +
                        QStringLiteral("</w:hdr>");
    return plat::office::writeZip({{QStringLiteral("[Content_Types].xml"), QByteArrayLiteral("<?xml version=\"1.0\"?><Types/>")},
                                   {QStringLiteral("word/document.xml"), doc.toUtf8()},
                                   {QStringLiteral("word/header1.xml"), hdr.toUtf8()}});
}

// The body goes into content.xml. The header belongs to the page style and so goes into
// styles.xml, which means that filling it takes a change in a second part.
inline QByteArray odt(const QStringList& corpo, const QString& cabecalho = {})
{
    auto para = [](const QString& p) {
        QString x = QStringLiteral("<text:p text:style-name=\"P1\">");
        const QStringList runs = p.split(u'|');
        // The first run is bare text of the paragraph and the later ones sit in spans, so a split
        // tag starts at one depth of the markup and ends at another.
        for (int i = 0; i < runs.size(); ++i)
            x += i == 0 ? escapa(runs[i]) : QStringLiteral("<text:span text:style-name=\"T1\">") + escapa(runs[i]) + QStringLiteral("</text:span>");
        return x + QStringLiteral("</text:p>");
    };
    const QString ns = QStringLiteral("xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
                                      "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\"");
    QString body;
    for (const QString& p : corpo) body += para(p);
    const QString content = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content ") + ns +
                            QStringLiteral("><office:body><office:text>") + body +
                            QStringLiteral("</office:text></office:body></office:document-content>");
    const QString styles = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-styles ") + ns +
                           QStringLiteral("><office:master-styles><style:master-page style:name=\"Standard\"><style:header>") +
                           para(cabecalho) +
                           QStringLiteral("</style:header></style:master-page></office:master-styles></office:document-styles>");
    // The media type has to be the first entry and uncompressed, as the format asks, so that the
    // kind of file can be told from its first bytes. The last argument names the entries to store
    // that way.
    return plat::office::writeZip({{QStringLiteral("mimetype"), QByteArrayLiteral("application/vnd.oasis.opendocument.text")},
                                   {QStringLiteral("content.xml"), content.toUtf8()},
                                   {QStringLiteral("styles.xml"), styles.toUtf8()}},
                                  {QStringLiteral("mimetype")});
}

} // namespace officetest
