// The stored files of the demo's document models: small word-processor documents with their
// tags, and the report templates (as text).
#include <string>
#include <vector>
#include <QString>
#include <QStringList>
#include "engine/connection.h"
#include "platform/office/OfficeDocument.h"

namespace erpdb {

namespace {

// Builds the demo's document models in memory and stores them in KALVO.MODELO_DOCUMENTO. docx and
// odt wrap plain paragraphs in the XML parts of their format and zip them, while the report
// templates are constant texts used as they are. blob turns either kind into the engine's binary
// value, and loadDocumentModelDemo writes each one to a row by its id. The <<NAME>> tags are
// ordinary text here: they are escaped with the rest of the paragraph and nothing in this code
// fills them in.
QString escapa(QString s)
{
    // The ampersand has to go first, or the & of a fresh &lt; would be escaped again. <<VALOR>>
    // becomes &lt;&lt;VALOR&gt;&gt;, which an XML reader turns back into the tag.
    return s.replace(u'&', QStringLiteral("&amp;")).replace(u'<', QStringLiteral("&lt;")).replace(u'>', QStringLiteral("&gt;"));
}

// Makes a minimal word-processor package: one paragraph for each string of corpo and a header part
// with the single paragraph cabecalho. An empty cabecalho still gives a header, with an empty
// paragraph.
QByteArray docx(const QStringList& corpo, const QString& cabecalho)
{
    const QString ns = QStringLiteral("xmlns:w=\"http://schemas.openxmlformats.org/wordprocessingml/2006/main\" "
                                      "xmlns:r=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships\"");
    // The whole text goes into a single run, so a tag is never split between runs and can be found
    // in one piece. xml:space="preserve" keeps spaces at either end of the text.
    auto para = [](const QString& t) {
        return QStringLiteral("<w:p><w:r><w:t xml:space=\"preserve\">") + escapa(t) + QStringLiteral("</w:t></w:r></w:p>");
    };
    QString body;
    for (const QString& p : corpo) body += para(p);
    // The section properties must stay the last element of the body. Their r:id="rId1" is looked
    // up in the document's own relationships, docRels, and leads to header1.xml.
    const QString doc = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:document ") + ns +
                        QStringLiteral("><w:body>") + body +
                        QStringLiteral("<w:sectPr><w:headerReference w:type=\"default\" r:id=\"rId1\"/></w:sectPr></w:body></w:document>");
    const QString hdr = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n<w:hdr ") + ns + u'>' +
                        para(cabecalho) + QStringLiteral("</w:hdr>");
    // Each part needs a content type: the two defaults go by file extension, and the overrides
    // name the document and the header, which would otherwise count as plain XML.
    const QByteArray tipos =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Types xmlns=\"http://schemas.openxmlformats.org/package/2006/content-types\">"
        "<Default Extension=\"rels\" ContentType=\"application/vnd.openxmlformats-package.relationships+xml\"/>"
        "<Default Extension=\"xml\" ContentType=\"application/xml\"/>"
        "<Override PartName=\"/word/document.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml\"/>"
        "<Override PartName=\"/word/header1.xml\" ContentType=\"application/vnd.openxmlformats-officedocument.wordprocessingml.header+xml\"/>"
        "</Types>";
    const QByteArray rels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument\" Target=\"word/document.xml\"/>"
        "</Relationships>";
    // This rId1 does not clash with the one in rels, because relationship ids are local to the
    // part that owns them. It must match the id used in the document's headerReference.
    const QByteArray docRels =
        "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\n"
        "<Relationships xmlns=\"http://schemas.openxmlformats.org/package/2006/relationships\">"
        "<Relationship Id=\"rId1\" Type=\"http://schemas.openxmlformats.org/officeDocument/2006/relationships/header\" Target=\"header1.xml\"/>"
        "</Relationships>";
    // The entry names are tied to the targets and part names written above, so renaming a part
    // means changing it in both places.
    return plat::office::writeZip({{QStringLiteral("[Content_Types].xml"), tipos},
                                   {QStringLiteral("_rels/.rels"), rels},
                                   {QStringLiteral("word/_rels/document.xml.rels"), docRels},
                                   {QStringLiteral("word/document.xml"), doc.toUtf8()},
                                   {QStringLiteral("word/header1.xml"), hdr.toUtf8()}});
}

// Makes a minimal OpenDocument text with one paragraph for each string; unlike docx it has no
// header.
QByteArray odt(const QStringList& corpo)
{
    const QString ns = QStringLiteral("xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
                                      "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" office:version=\"1.2\"");
    QString body;
    for (const QString& p : corpo) body += QStringLiteral("<text:p>") + escapa(p) + QStringLiteral("</text:p>");
    const QString content = QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document-content ") + ns +
                            QStringLiteral("><office:body><office:text>") + body +
                            QStringLiteral("</office:text></office:body></office:document-content>");
    const QByteArray manifest =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
        "<manifest:manifest xmlns:manifest=\"urn:oasis:names:tc:opendocument:xmlns:manifest:1.0\" manifest:version=\"1.2\">"
        "<manifest:file-entry manifest:full-path=\"/\" manifest:media-type=\"application/vnd.oasis.opendocument.text\"/>"
        "<manifest:file-entry manifest:full-path=\"content.xml\" manifest:media-type=\"text/xml\"/>"
        "</manifest:manifest>";
    // OpenDocument wants mimetype as the first entry and uncompressed, so that a reader can
    // recognise the file from its first bytes. Keep it at the head of the list; the second
    // argument singles it out by name.
    return plat::office::writeZip({{QStringLiteral("mimetype"), QByteArrayLiteral("application/vnd.oasis.opendocument.text")},
                                   {QStringLiteral("META-INF/manifest.xml"), manifest},
                                   {QStringLiteral("content.xml"), content.toUtf8()}},
                                  {QStringLiteral("mimetype")});
}

// The bytes are copied into the Blob's own vector, so the QByteArray passed in may be a temporary.
engine::Blob blob(const QByteArray& b) { return engine::Blob{std::vector<unsigned char>(b.begin(), b.end())}; }

// The literals join into one string, so each directive needs its own \n or it would run into the
// next. Elements follow the band they belong to; a label carries fixed text, while a text element
// names a field of the source.
const char* const kRelacao =
    "report name=RelacaoSubcontratados title=\"Relação de CT-e Subcontratados\" paper=210x297 source=CTES\n"
    "band kind=pageheader height=12\n"
    "label at=0,0,190,8 text=\"Relação de CT-e Subcontratados\" font=\"DejaVu Sans\",12,bold\n"
    "band kind=detail height=6\n"
    "text at=0,0,30,5 field=NUMERO_DOCUMENTO\n"
    "text at=35,0,20,5 field=SERIE\n"
    "text at=60,0,40,5 field=VALOR format=\"#,##0.00\" align=right\n";

// Reads the same CTES source as kRelacao, but shows the emission date and the title instead of the
// series and the value.
const char* const kPorEmissao =
    "report name=CTePorEmissao title=\"CT-e por Emissão e Cliente\" paper=210x297 source=CTES\n"
    "band kind=pageheader height=12\n"
    "label at=0,0,190,8 text=\"CT-e por Emissão e Cliente\" font=\"DejaVu Sans\",12,bold\n"
    "band kind=detail height=6\n"
    "text at=0,0,30,5 field=NUMERO_DOCUMENTO\n"
    "text at=35,0,30,5 field=EMISSAO\n"
    "text at=70,0,120,5 field=TITULO\n";

// The branch's commitment term: one line per shipment handed to it.
const char* const kTermoCompromisso =
    "report name=TermoCompromisso title=\"Termo de Compromisso do Romaneio\" paper=210x297 source=ROMANEIOS\n"
    "band kind=pageheader height=12\n"
    "label at=0,0,190,8 text=\"Termo de Compromisso do Romaneio\" font=\"DejaVu Sans\",12,bold\n"
    "band kind=detail height=6\n"
    "text at=0,0,30,5 field=SEQUENCIAL_ROMANEIO\n"
    "text at=35,0,30,5 field=DATA_ROMANEIO\n";

} // namespace

// Only updates, so the rows with these ids must exist beforehand; an id that is absent changes no
// row and raises nothing here. It neither begins nor commits a transaction itself.
void loadDocumentModelDemo(engine::Connection& conn)
{
    // The values are given in the order of the placeholders: first the model, then the id.
    const char* grava = "UPDATE KALVO.MODELO_DOCUMENTO SET MODELO = :modelo WHERE ID_MODELO_DOCUMENTO = :id";
    // The header holds a tag as well, so whoever fills this model has to treat header1.xml along
    // with the body.
    conn.execute(grava, {blob(docx({QStringLiteral("CONTRATO DE PRESTAÇÃO DE SERVIÇO DE TRANSPORTE"),
                                    QStringLiteral("Contratada: <<SUBCONTRATADO>>, CNPJ <<CNPJ_SUBCONTRATADO>>."),
                                    QStringLiteral("Objeto: o transporte do CT-e <<NUMERO_DOCUMENTO>> série <<SERIE>>, chave <<CHAVE_ACESSO>>."),
                                    QStringLiteral("Valor do frete: R$ <<VALOR>>."),
                                    QStringLiteral("Campo Grande, data da assinatura.")},
                                   QStringLiteral("Frigorífico Demo - Contrato do CT-e <<NUMERO_DOCUMENTO>>"))),
                         9001});
    conn.execute(grava, {blob(odt({QStringLiteral("CONTRATO DE TRANSPORTE"),
                                   QStringLiteral("CT-e <<NUMERO_DOCUMENTO>> série <<SERIE>>.")})),
                         9002});
    conn.execute(grava, {blob(docx({QStringLiteral("DECLARAÇÃO"),
                                    QStringLiteral("Declaramos a <<TOMADOR>> (CNPJ <<CNPJ_TOMADOR>>) que o CT-e <<NUMERO_DOCUMENTO>>, "
                                                   "emitido em <<EMISSAO>>, foi prestado por transportador subcontratado.")},
                                   QStringLiteral("Declaração do CT-e <<NUMERO_DOCUMENTO>>"))),
                         9003});
    // A report template is stored as its bare text, without a zip around it, so the rows of this
    // table do not share one file format.
    conn.execute(grava, {blob(QByteArray(kRelacao)), 9004});
    conn.execute(grava, {blob(QByteArray(kPorEmissao)), 9005});
    conn.execute(grava, {blob(docx({QStringLiteral("Parecer <<PARECER>>")}, {})), 9006});
    conn.execute(grava, {blob(QByteArray(kTermoCompromisso)), 9081});
}

} // namespace erpdb
