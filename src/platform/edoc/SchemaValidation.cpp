/*
 * Checks an XML document against the XSD that belongs to its root element, using libxml2. The text
 * is parsed, a table maps the root (and for events the event type) to a schema file name, and that
 * file is loaded from the caller's folder through a process-wide cache. Validation keeps the first
 * error reported and turns it into a SchemaError with the path of the offending element. Looking
 * up the schema name alone does not throw for malformed or unknown input; validating does.
 */
#include "platform/edoc/SchemaValidation.h"

#include <memory>
#include <mutex>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QStringList>
#include <libxml/parser.h>
#include <libxml/tree.h>
#include <libxml/xmlschemas.h>

namespace plat::edoc {

namespace {

struct RootSchema {
    const char* root;
    const char* eventType;   // for an event root: the tpEvento it is for; nullptr otherwise
    const char* file;
};

// Each root to its entry schema (the authorities' published file names).
const RootSchema kRoots[] = {
    {"NFe", nullptr, "nfe_v4.00.xsd"},
    {"nfeProc", nullptr, "procNFe_v4.00.xsd"},
    {"enviNFe", nullptr, "enviNFe_v4.00.xsd"},
    {"envEvento", "110111", "envEventoCancNFe_v1.00.xsd"},
    {"envEvento", "110110", "envCCe_v1.00.xsd"},
    {"envEvento", "110140", "envEPEC_v1.00.xsd"},
    {"inutNFe", nullptr, "inutNFe_v4.00.xsd"},
    {"consSitNFe", nullptr, "consSitNFe_v4.00.xsd"},
    {"consStatServ", nullptr, "consStatServ_v4.00.xsd"},
    {"consStatServCTe", nullptr, "consStatServCTe_v4.00.xsd"},
    {"consStatServMDFe", nullptr, "consStatServMDFe_v3.00.xsd"},
    {"CTe", nullptr, "cte_v4.00.xsd"},
    {"eventoCTe", nullptr, "eventoCTe_v4.00.xsd"},
    {"consSitCTe", nullptr, "consSitCTe_v4.00.xsd"},
    {"inutCTe", nullptr, "inutCTe_v4.00.xsd"},
    {"MDFe", nullptr, "mdfe_v3.00.xsd"},
    {"eventoMDFe", nullptr, "eventoMDFe_v3.00.xsd"},
    {"consSitMDFe", nullptr, "consSitMDFe_v3.00.xsd"},
};

struct DocFree { void operator()(xmlDoc* d) const { xmlFreeDoc(d); } };
using Doc = std::unique_ptr<xmlDoc, DocFree>;

Doc parse(const QByteArray& xml)
{
    // No network access is allowed and libxml2's own messages are silenced; malformed input shows
    // up as a null Doc, which callers must test.
    return Doc(xmlReadMemory(xml.constData(), int(xml.size()), "documento.xml", nullptr,
                             XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING));
}

// Depth-first search through the node, its later siblings and everything below them; the first
// match in document order wins. A null string means nothing was found, which is how the recursion
// knows to go on.
QString firstText(xmlNode* node, const char* name)
{
    for (xmlNode* n = node; n; n = n->next) {
        if (n->type != XML_ELEMENT_NODE)
            continue;
        if (xmlStrEqual(n->name, BAD_CAST name)) {
            xmlChar* c = xmlNodeGetContent(n);
            const QString s = QString::fromUtf8(reinterpret_cast<const char*>(c)).trimmed();
            // xmlNodeGetContent hands over a copy that the caller must free; the text has already
            // been converted by then.
            xmlFree(c);
            return s;
        }
        const QString below = firstText(n->children, name);
        if (!below.isNull())
            return below;
    }
    return QString();
}

QString schemaFile(xmlDoc* doc)
{
    xmlNode* root = xmlDocGetRootElement(doc);
    if (!root)
        return {};
    const QString eventType = firstText(root->children, "tpEvento");
    for (const RootSchema& r : kRoots) {
        if (!xmlStrEqual(root->name, BAD_CAST r.root))
            continue;
        // Rows sharing a root are told apart by event type: an envEvento with tpEvento 110110
        // skips the 110111 row and gets envCCe_v1.00.xsd. An event type without a row ends in an
        // empty result.
        if (r.eventType && eventType != QLatin1String(r.eventType))
            continue;
        return QLatin1String(r.file);
    }
    return {};
}

// Parsed schemas, per schema file path; freed at exit.
class SchemaCache {
public:
    // The lock is held while parsing too, so threads asking for the same schema parse it once. The
    // cache keeps ownership: callers must not free the pointer. A failed parse is not stored, so
    // the next call tries again.
    xmlSchemaPtr get(const QString& path)
    {
        std::lock_guard lock(mutex_);
        if (xmlSchemaPtr s = cache_.value(path))
            return s;
        QString error;
        xmlSchemaParserCtxtPtr pc = xmlSchemaNewParserCtxt(QFile::encodeName(path).constData());
        // Must be set before the parse, or the reason would not reach the exception text.
        xmlSchemaSetParserStructuredErrors(pc, &collect, &error);
        xmlSchemaPtr s = xmlSchemaParse(pc);
        xmlSchemaFreeParserCtxt(pc);
        if (!s)
            throw SchemaError(QStringLiteral("Falha no Schema XML: não foi possível ler o schema %1: %2")
                                  .arg(path, error));
        cache_.insert(path, s);
        return s;
    }
    ~SchemaCache()
    {
        for (xmlSchemaPtr s : std::as_const(cache_))
            xmlSchemaFree(s);
    }
    static void collect(void* ctx, xmlError* e)
    {
        auto* out = static_cast<QString*>(ctx);
        // Keeps only the first message.
        if (out->isEmpty() && e && e->message)
            *out = QString::fromUtf8(e->message).trimmed();
    }

private:
    std::mutex mutex_;
    QHash<QString, xmlSchemaPtr> cache_;
};

SchemaCache& cache()
{
    // Built on first use, which the language makes thread-safe, and destroyed at exit, when the
    // schemas are freed.
    static SchemaCache c;
    return c;
}

struct Failure {
    QString message;
    QString path;
};

// Called by libxml2 for each validation error; all but the first are ignored.
void collectFailure(void* ctx, xmlError* e)
{
    auto* f = static_cast<Failure*>(ctx);
    if (!f->message.isEmpty() || !e)
        return;
    f->message = QString::fromUtf8(e->message ? e->message : "erro").trimmed();
    // The element's path by local names, with the position among same-named siblings.
    for (auto* n = static_cast<xmlNode*>(e->node); n && n->type == XML_ELEMENT_NODE; n = n->parent) {
        int same = 0, before = 0;
        for (xmlNode* s = n->parent ? n->parent->children : nullptr; s; s = s->next) {
            if (s->type != XML_ELEMENT_NODE || !xmlStrEqual(s->name, n->name))
                continue;
            ++same;
            if (s == n)
                before = same;
        }
        QString step = QString::fromUtf8(reinterpret_cast<const char*>(n->name));
        if (same > 1)
            step += QStringLiteral("[%1]").arg(before);
        f->path.prepend(u'/' + step);
    }
}

void validateDoc(xmlDoc* doc, const QString& schemaPath)
{
    // Checked on every call, before the cache, so a schema removed from the folder is refused even
    // if its parsed form is still held.
    if (!QFileInfo::exists(schemaPath))
        throw SchemaError(QStringLiteral("Falha no Schema XML: o schema %1 não existe na pasta de schemas")
                              .arg(schemaPath));
    xmlSchemaPtr schema = cache().get(schemaPath);
    // The validation context belongs to this call, while the schema behind it is shared.
    xmlSchemaValidCtxtPtr vc = xmlSchemaNewValidCtxt(schema);
    Failure failure;
    xmlSchemaSetValidStructuredErrors(vc, &collectFailure, &failure);
    const int rc = xmlSchemaValidateDoc(vc, doc);
    xmlSchemaFreeValidCtxt(vc);
    // Zero means valid; a positive code is a validation error and a negative one an internal
    // failure, and both are thrown.
    if (rc != 0) {
        QString text = QStringLiteral("Falha no Schema XML: ") + (failure.message.isEmpty() ? QStringLiteral("documento inválido") : failure.message);
        if (!failure.path.isEmpty())
            text += QStringLiteral(" (em ") + failure.path + u')';
        throw SchemaError(text);
    }
}

} // namespace

QString entrySchemaFor(const QByteArray& xml)
{
    const Doc doc = parse(xml);
    return doc ? schemaFile(doc.get()) : QString();
}

void validateAgainstSchema(const QByteArray& xml, const QString& schemaFolder)
{
    const Doc doc = parse(xml);
    if (!doc)
        throw SchemaError(QStringLiteral("Falha no Schema XML: o XML não está bem formado"));
    const QString file = schemaFile(doc.get());
    if (file.isEmpty())
        throw SchemaError(QStringLiteral("Falha no Schema XML: não há schema para o elemento %1")
                              .arg(QString::fromUtf8(reinterpret_cast<const char*>(xmlDocGetRootElement(doc.get())->name))));
    // Lets a folder written with backslashes work on systems where only the slash separates.
    const QDir folder(QString(schemaFolder).replace(u'\\', u'/'));
    validateDoc(doc.get(), folder.filePath(file));
}

} // namespace plat::edoc
