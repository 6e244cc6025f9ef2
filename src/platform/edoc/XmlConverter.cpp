/*
 * Turns parsed TX2 blocks into a tree of elements and writes that tree as XML, led by the layout
 * table of the document's kind and version. convertTx2 reads the text, finds a table for each
 * document and runs a fresh Converter over it. The converter first hangs the fields into the tree
 * in text order, then adds fixed values, resolves groups named by a rule, numbers the items,
 * settles the access key, sorts and writes. These steps depend on one another, so their order in
 * convert matters. The key functions are shared with callers outside, and sendBatchXml wraps
 * documents that are already signed as plain bytes.
 */
#include "platform/edoc/XmlConverter.h"

#include <algorithm>
#include <memory>
#include <vector>
#include <QXmlStreamWriter>
#include "platform/edoc/LayoutTables.h"

namespace plat::edoc {

namespace {

// One element under construction: a leaf with text, or a group with children. Children are owned
// through unique_ptr, so a Node* held in the context stack stays valid while the parent's vector
// grows.
struct Node {
    QString name;       // element name; a "{rule}" until its rule chose
    QString path;       // table path of this group ("" for the inner element)
    // Sort key among the siblings. Nodes with equal keys keep the order in which they were added,
    // because sortTree sorts stably.
    int order = 0;
    int line = 0;
    bool leaf = false;
    QString text;
    QList<std::pair<QString, QString>> attributes;
    std::vector<std::unique_ptr<Node>> children;

    // Takes ownership and hands back a plain pointer that lives as long as this node keeps the
    // child.
    Node* add(std::unique_ptr<Node> n) { children.push_back(std::move(n)); return children.back().get(); }
    // Searches from the end, so for a repeated group it gives the instance opened last. Leaves are
    // passed over even when they carry the same name. The name must come without the "*" of the
    // table path.
    Node* last(const QString& childName) const
    {
        for (auto it = children.rbegin(); it != children.rend(); ++it)
            if ((*it)->name == childName && !(*it)->leaf)
                return it->get();
        return nullptr;
    }
    Node* leafNamed(const QString& childName) const
    {
        for (const auto& c : children)
            if (c->leaf && c->name == childName)
                return c.get();
        return nullptr;
    }
    // The pointer leads into the attribute list and is good only until that list changes.
    const QString* attribute(const QString& attrName) const
    {
        for (const auto& a : attributes)
            if (a.first == attrName)
                return &a.second;
        return nullptr;
    }
};

// A trailing "*" marks a group that may repeat: "det*" gives the element name "det".
QString bare(const QString& segment) { return segment.endsWith(u'*') ? segment.chopped(1) : segment; }

// Compares whole segments: "ide" is a prefix of "ide/x" but not of "idex". The empty prefix, the
// root's path, matches every path.
bool isPrefix(const QString& prefix, const QString& path)
{
    return prefix.isEmpty() || path == prefix || path.startsWith(prefix + u'/');
}

// Converts one document. idLine_ has to be set before convert is called, and the table must
// outlive the object, which keeps only a reference to it.
class Converter {
public:
    Converter(const LayoutTable& t, DocumentKind kind) : t_(t), kind_(kind) {}

    ConvertedDocument convert(const Tx2Block& doc)
    {
        Node root;
        root.name = t_.inner;
        root.line = doc.line;
        ConvertedDocument out;
        // The root stays at the bottom of the stack with the empty path, so a field or block with
        // no closer open group is placed from the root down.
        std::vector<std::pair<Node*, QString>> context{{&root, QString()}};
        walk(doc, context, out);
        // Has to come before choose: groups are found here by their table names, and choose
        // renames the "{rule}" ones. The leaves added here are also among the values a rule gets
        // to see.
        addConstants(root);
        choose(root);
        numberItems(root);
        // Looks only at direct children of the root, after the rules have given groups their final
        // names.
        for (const QString& group : t_.required)
            if (!root.last(bare(group)))
                throw Tx2Error(QStringLiteral("Linha %1: documento sem o grupo obrigatório %2")
                                   .arg(doc.line).arg(bare(group)));
        // May add the check digit element to the tree, so it must run before the sort.
        out.key = accessKey(root);
        // An Id from the text may come with or without its prefix. It is dropped and written anew,
        // so both forms give the same attribute.
        root.attributes.removeIf([](const auto& a) { return a.first == u"Id"; });
        root.attributes.append({QStringLiteral("Id"), t_.keyPrefix + out.key});
        sortTree(root);
        out.xml = write(root);
        return out;
    }

private:
    // Goes through the entries in text order. A nested block opens its group and stays on the
    // context stack while its own entries are walked, so its fields land in that instance and
    // later fields do not. An exception leaves the stack as it is, which does no harm because the
    // whole conversion ends with it.
    void walk(const Tx2Block& block, std::vector<std::pair<Node*, QString>>& context, ConvertedDocument& out)
    {
        for (const auto& e : block.entries) {
            if (e.block) {
                const QString group = t_.blocks.value(e.block->name);
                if (group.isEmpty())
                    throw Tx2Error(QStringLiteral("Linha %1: bloco %2 desconhecido no leiaute %3 %4")
                                       .arg(e.block->line).arg(e.block->name, t_.root, t_.version));
                auto [node, base] = contextFor(context, group, e.block->line, e.block->name, true);
                // A block marker normally starts a new instance of a repeating group. Blocks
                // listed in sameInstance continue the last one instead.
                Node* opened = descend(node, base, group, e.block->line, QString(), !t_.sameInstance.contains(e.block->name));
                context.push_back({opened, group});
                walk(*e.block, context, out);
                context.pop_back();
                continue;
            }
            const Tx2Field& f = e.field;
            const QString value = f.value.trimmed();
            // Table keys are looked up in lower case: "natOp_B04" is searched as "natop_b04".
            const auto it = t_.fields.constFind(f.id.toLower());
            if (it == t_.fields.cend()) {
                if (t_.outside.contains(f.id.toLower())) {
                    // Kept under the id as written and with the untrimmed value, unlike the fields
                    // that go into the XML.
                    out.outside.insert(f.id, f.value);
                    continue;
                }
                throw Tx2Error(QStringLiteral("Linha %1: campo %2 desconhecido no leiaute %3 %4")
                                   .arg(f.line).arg(f.id, t_.root, t_.version));
            }
            // An empty value leaves no element at all, and neither does a zero such as "0.00"
            // where the table sets omitZero. This comes after the lookup, so an unknown field is
            // an error even when it is empty.
            if (value.isEmpty() || (it->omitZero && value.toDouble() == 0.0))
                continue;
            place(*it, value, f.line, context);
        }
    }

    // Finds the innermost open group from which the wanted one can be reached. When a block is
    // being opened, an open group with the very same path is passed over: descend would have no
    // segments left to walk from there and would return the open instance instead of adding a
    // sibling.
    std::pair<Node*, QString> contextFor(const std::vector<std::pair<Node*, QString>>& context,
                                         const QString& group, int line, const QString& what,
                                         bool opening)
    {
        for (auto it = context.rbegin(); it != context.rend(); ++it)
            if (isPrefix(it->second, group) && (!opening || it->second != group))
                return *it;
        for (auto it = context.rbegin(); it != context.rend(); ++it)
            if (isPrefix(it->second, group))
                return *it;
        throw Tx2Error(QStringLiteral("Linha %1: %2 fora do seu grupo").arg(line).arg(what));
    }

    // Walks from node (at path base) down to group, creating what is missing. The last
    // segment of a repeating group gets a fresh instance when fresh is set, or when it already
    // holds fieldName.
    Node* descend(Node* node, const QString& base, const QString& group, int line,
                  const QString& fieldName, bool fresh)
    {
        const QStringList segs = group.split(u'/', Qt::SkipEmptyParts);
        // The segments already covered by the base: with base "a/b" and group "a/b/c*" the walk
        // starts at index 2. When base and group are equal the loop does not run and the node
        // itself comes back.
        const int skip = base.isEmpty() ? 0 : int(base.split(u'/').size());
        QString path = base;
        for (int i = skip; i < segs.size(); ++i) {
            const QString& seg = segs[i];
            path += (path.isEmpty() ? QString() : QStringLiteral("/")) + seg;
            const bool lastSeg = i == segs.size() - 1;
            // Segments before the last one reuse the newest instance, so a field of a deeper group
            // goes to the repeated parent opened last.
            Node* child = node->last(bare(seg));
            const bool repeats = seg.endsWith(u'*');
            // Where the text has no block marker, a field that comes a second time is the sign of
            // a new instance. With group "x/y*", fields f, g, f give one y holding f and g and a
            // second y holding f. Inside an open block of that group the loop is not reached, so
            // the repeat goes to the duplicate check in place.
            if (child && repeats && lastSeg
                && (fresh || (!fieldName.isEmpty()
                              && (child->leafNamed(fieldName) || child->attribute(fieldName)))))
                child = nullptr;
            if (!child) {
                auto n = std::make_unique<Node>();
                n->name = bare(seg);
                n->path = path;
                n->order = t_.groupOrder.value(path);
                // The line of the field or block that first needed the group, used in later error
                // messages.
                n->line = line;
                child = node->add(std::move(n));
            }
            node = child;
        }
        return node;
    }

    // Puts one value into the tree as an attribute or a leaf. The same field twice in one instance
    // is accepted when the values agree and is an error when they differ.
    void place(const LayoutField& f, const QString& value, int line,
               const std::vector<std::pair<Node*, QString>>& context)
    {
        auto [ctx, base] = contextFor(context, f.group, line, f.id, false);
        Node* group = descend(ctx, base, f.group, line, f.name, false);
        if (f.attribute) {
            if (const QString* old = group->attribute(f.name)) {
                if (*old != value)
                    throw Tx2Error(QStringLiteral("Linha %1: campo %2 repetido com outro valor").arg(line).arg(f.id));
                return;
            }
            group->attributes.append({f.name, value});
            return;
        }
        // A field the table marks as repeating skips the lookup, so each occurrence adds another
        // leaf.
        if (Node* old = f.repeats ? nullptr : group->leafNamed(f.name)) {
            if (old->text != value)
                throw Tx2Error(QStringLiteral("Linha %1: campo %2 repetido com outro valor").arg(line).arg(f.id));
            return;
        }
        auto n = std::make_unique<Node>();
        n->name = f.name;
        n->leaf = true;
        n->text = value;
        n->order = f.order;
        n->line = line;
        group->add(std::move(n));
    }

    // The fixed elements and attributes of the groups that were written.
    void addConstants(Node& root)
    {
        // The last instance of each group on the path; null when the group was not written.
        const auto written = [&root](const QString& path) {
            // An empty path has no segments and yields the root, so a table can fix attributes of
            // the inner element itself.
            Node* n = &root;
            for (const QString& seg : path.split(u'/', Qt::SkipEmptyParts))
                if (n)
                    n = n->last(bare(seg));
            return n;
        };
        for (auto it = t_.fixedAttributes.cbegin(); it != t_.fixedAttributes.cend(); ++it) {
            Node* n = written(it.key());
            if (!n)
                continue;
            for (const auto& [name, value] : it.value()) {
                // A fixed attribute replaces what the text gave. The constants below work the
                // other way round: a leaf from the text stays and the constant is skipped.
                n->attributes.removeIf([&](const auto& a) { return a.first == name; });
                n->attributes.append({name, value});
            }
        }
        for (auto it = t_.constants.cbegin(); it != t_.constants.cend(); ++it) {
            Node* n = written(it.key());
            if (!n)
                continue;
            for (const auto& [name, value] : it.value()) {
                if (n->leafNamed(name))
                    continue;
                auto leaf = std::make_unique<Node>();
                leaf->name = name;
                leaf->leaf = true;
                leaf->text = value;
                // One below the group's own order, so with group order 40 the leaf gets 39 and
                // comes before any sibling whose order is 40 or more.
                leaf->order = t_.groupOrder.value(it.key()) - 1;
                leaf->line = n->line;
                n->add(std::move(leaf));
            }
        }
    }

    // Gives each "{rule}" group its real element name, chosen from the texts of its direct leaves.
    // A group is renamed before its children are visited, and its position among its siblings does
    // not change.
    void choose(Node& node)
    {
        for (auto& c : node.children) {
            if (c->leaf)
                continue;
            if (c->name.startsWith(u'{')) {
                QHash<QString, QString> values;
                for (const auto& l : c->children)
                    if (l->leaf)
                        values.insert(l->name, l->text);
                // Cuts the braces: "{X}" has three characters, so mid(1, 1) gives "X".
                const QString rule = c->name.mid(1, c->name.size() - 2);
                const QString chosen = t_.choose ? t_.choose(rule, values) : QString();
                // A table without a choose function and a rule that finds no match both end here.
                // The message quotes the CSOSN value, or the CST value when there is none.
                if (chosen.isEmpty())
                    throw Tx2Error(QStringLiteral("Linha %1: situação tributária \"%2\" sem grupo %3 no leiaute")
                                       .arg(c->line)
                                       .arg(values.value(QStringLiteral("CSOSN"), values.value(QStringLiteral("CST"))), rule));
                c->name = chosen;
            }
            choose(*c);
        }
    }

    // Counts the items from 1 in text order. Items with their own nItem are counted too, so one
    // without it that follows an item marked "5" at the start gets "2".
    void numberItems(Node& root)
    {
        int n = 0;
        for (auto& c : root.children)
            if (!c->leaf && c->name == u"det") {
                ++n;
                if (!c->attribute(QStringLiteral("nItem")))
                    c->attributes.append({QStringLiteral("nItem"), QString::number(n)});
            }
    }

    // Reads a leaf by a path of plain names, without "*", through the last instance of each group.
    // A missing group or leaf gives an empty string.
    QString leafText(const Node& root, const QString& path) const
    {
        const Node* n = &root;
        const QStringList segs = path.split(u'/');
        for (int i = 0; i < segs.size() - 1 && n; ++i)
            n = n->last(segs[i]);
        const Node* l = n ? n->leafNamed(segs.last()) : nullptr;
        return l ? l->text : QString();
    }

    // Settles the 44 digits of the key. A key given as Id is checked against the document's
    // fields; without one the key is built from them. Both ways pass the same checks, and the
    // result carries no prefix.
    QString accessKey(const Node& root)
    {
        const QString* id = root.attribute(QStringLiteral("Id"));
        // The CNPJ is preferred. A CPF of 11 digits is filled up to 14 below with three zeros in
        // front.
        const QString cnpj = leafText(root, QStringLiteral("emit/CNPJ")).isEmpty()
                                 ? leafText(root, QStringLiteral("emit/CPF")) : leafText(root, QStringLiteral("emit/CNPJ"));
        const QString dh = leafText(root, QStringLiteral("ide/dhEmi"));
        // A date starting "2024-05" gives "24" and "05", so "2405". A shorter text gives an empty
        // part, which makes a key built here too short.
        const QString yymm = dh.size() >= 7 ? dh.mid(2, 2) + dh.mid(5, 2) : QString();
        // The key's parts from the document's own fields, in the key's order.
        const std::pair<QString, QString> parts[] = {
            {QStringLiteral("cUF"), leafText(root, QStringLiteral("ide/cUF")).rightJustified(2, u'0')},
            {QStringLiteral("dhEmi (AAMM)"), yymm},
            {QStringLiteral("CNPJ/CPF do emitente"), cnpj.rightJustified(14, u'0')},
            {QStringLiteral("mod"), leafText(root, QStringLiteral("ide/mod")).rightJustified(2, u'0')},
            {QStringLiteral("serie"), leafText(root, QStringLiteral("ide/serie")).rightJustified(3, u'0')},
            {t_.numberPath.section(u'/', -1), leafText(root, t_.numberPath).rightJustified(9, u'0')},
            {QStringLiteral("tpEmis"), leafText(root, QStringLiteral("ide/tpEmis"))},
            {t_.codePath.section(u'/', -1), leafText(root, t_.codePath).rightJustified(8, u'0')},
        };
        // With all parts present the length is 2 + 4 + 14 + 2 + 3 + 9 + 1 + 8 = 43. Padding never
        // cuts, so an overlong value makes the sum larger and is refused below.
        QString own;
        for (const auto& p : parts)
            own += p.second;
        int line = root.line;
        QString key;
        if (id) {
            key = *id;
            if (key.startsWith(t_.keyPrefix, Qt::CaseInsensitive))
                key = key.mid(t_.keyPrefix.size());
            line = idLine_ ? idLine_ : root.line;
        } else {
            if (own.size() != 43)
                throw Tx2Error(QStringLiteral("Linha %1: campos da chave de acesso incompletos").arg(root.line));
            key = own + QString::number(accessKeyCheckDigit(own));
        }
        // The form is checked first, which also catches characters other than digits that came
        // from the fields.
        checkAccessKey(key, line);
        // The offset moves by each part's length. With full parts they start at 0, 2, 6, 20, 22,
        // 25, 34 and 35, and position 43 holds the check digit.
        int pos = 0;
        for (const auto& p : parts) {
            if (key.mid(pos, p.second.size()) != p.second)
                throw Tx2Error(QStringLiteral("Linha %1: a chave de acesso %2 não confere com o campo %3 do documento")
                                   .arg(line).arg(key, p.first));
            pos += int(p.second.size());
        }
        const QString dv = leafText(root, QStringLiteral("ide/cDV"));
        if (dv.isEmpty()) {
            // The check digit is the key's: written where the text left it out.
            const LayoutField& f = t_.fields.value(t_.checkDigitField);
            Node* ide = root.last(QStringLiteral("ide"));
            // A table without the check digit field yields a default entry with an empty name, and
            // then nothing is added.
            if (ide && !f.name.isEmpty()) {
                auto n = std::make_unique<Node>();
                n->name = f.name;
                n->leaf = true;
                n->text = key.right(1);
                n->order = f.order;
                ide->add(std::move(n));
            }
        } else if (dv != key.right(1))
            throw Tx2Error(QStringLiteral("Linha %1: a chave de acesso %2 não confere com o campo cDV do documento")
                               .arg(line).arg(key));
        (void)kind_;
        return key;
    }

    // Puts children into layout order. Equal orders keep their text order, so repeated groups stay
    // as the user listed them.
    void sortTree(Node& node) const
    {
        std::stable_sort(node.children.begin(), node.children.end(),
                         [](const auto& a, const auto& b) { return a->order < b->order; });
        // Exceptions to the numeric order, looked up by the element's final name. With children a,
        // b, c and the pair a after b, the result is b, a, c.
        for (const auto& [name, follows] : t_.after.value(node.name)) {
            auto from = std::find_if(node.children.begin(), node.children.end(), [&](const auto& c) { return c->name == name; });
            if (from == node.children.end())
                continue;
            std::unique_ptr<Node> moved = std::move(*from);
            // The emptied slot must go before the second search, which would otherwise read a null
            // pointer. Erasing also invalidates the iterators, so the target is looked up afresh.
            node.children.erase(from);
            auto to = std::find_if(node.children.begin(), node.children.end(), [&](const auto& c) { return c->name == follows; });
            // When the element to follow is absent, the moved one goes to the end.
            node.children.insert(to == node.children.end() ? to : to + 1, std::move(moved));
        }
        for (auto& c : node.children)
            if (!c->leaf)
                sortTree(*c);
    }

    static void writeNode(QXmlStreamWriter& w, const Node& n)
    {
        w.writeStartElement(n.name);
        // Attributes have to be written before text or children, because the writer closes the
        // start tag with the first content.
        for (const auto& a : n.attributes)
            w.writeAttribute(a.first, a.second);
        if (n.leaf)
            w.writeCharacters(n.text);
        for (const auto& c : n.children)
            writeNode(w, *c);
        w.writeEndElement();
    }

    QByteArray write(const Node& root)
    {
        QByteArray xml;
        QXmlStreamWriter w(&xml);
        w.writeStartElement(t_.root);
        // Declared once on the outer element. The elements inside have no prefix and inherit it.
        w.writeDefaultNamespace(t_.ns);
        writeNode(w, root);
        w.writeEndElement();
        return xml;
    }

public:
    // Line of the key field in the text, or 0 when the document has none. Messages then name the
    // document's first line.
    int idLine_ = 0;

private:
    const LayoutTable& t_;
    DocumentKind kind_;
};

// Looks only at the document's own fields, not into nested blocks. As lines count from 1, 0 can
// stand for "not there".
int idLine(const Tx2Block& doc, const LayoutTable& t)
{
    for (const auto& e : doc.entries)
        if (!e.block && e.field.id.compare(t.idField, Qt::CaseInsensitive) == 0)
            return e.field.line;
    return 0;
}

// Reads the version straight from the block, since the layout table can be picked only once the
// version is known.
QString versionOf(const Tx2Block& doc, DocumentKind kind)
{
    const QString field = versionFieldOf(kind);
    for (const auto& e : doc.entries)
        if (!e.block && e.field.id.compare(field, Qt::CaseInsensitive) == 0)
            return e.field.value.trimmed();
    return QStringLiteral("4.00");
}

} // namespace

// Weights run 2 to 9 from the right and start over. For the short input "12" the sum is 2*2 + 1*3
// = 7, the rest is 7 and the digit 11 - 7 = 4. Rests 0 and 1 would give 11 and 10, which are no
// single digit, so they become 0. Length and characters are not checked here.
int accessKeyCheckDigit(const QString& first43)
{
    int sum = 0, weight = 2;
    for (qsizetype i = first43.size() - 1; i >= 0; --i) {
        sum += (first43[i].unicode() - u'0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int rest = sum % 11;
    return rest < 2 ? 0 : 11 - rest;
}

void checkAccessKey(const QString& key, int line)
{
    // QChar::isDigit also accepts digits of other scripts, hence the limit to ASCII. The length
    // test makes the access to key[43] below valid.
    const bool digits = key.size() == 44 && std::all_of(key.begin(), key.end(), [](QChar c) { return c.isDigit() && c.unicode() < 128; });
    if (!digits)
        throw Tx2Error(QStringLiteral("Linha %1: chave de acesso \"%2\" não tem 44 dígitos").arg(line).arg(key));
    if (accessKeyCheckDigit(key.left(43)) != key[43].unicode() - u'0')
        throw Tx2Error(QStringLiteral("Linha %1: dígito verificador da chave de acesso %2 não confere").arg(line).arg(key));
}

// Builds the envelope by joining bytes. The documents are not parsed and written again, since a
// change inside signed content would break its signature.
QByteArray sendBatchXml(DocumentKind kind, const QString& batchNumber, const QByteArray& signedDocuments,
                        bool synchronous)
{
    const LayoutTable* t = layoutTable(kind, QStringLiteral("4.00"));
    if (!t)
        throw Tx2Error(QStringLiteral("Lote de envio não disponível para este tipo de documento"));
    QByteArray body = signedDocuments.trimmed();
    // An XML declaration may stand only at the start of a document, so it cannot go inside the
    // batch element.
    if (body.startsWith("<?xml"))
        body = body.mid(body.indexOf("?>") + 2);
    QByteArray number = batchNumber.toUtf8().toPercentEncoding();   // digits only in practice
    const QByteArray root = "envi" + t->root.toUtf8();
    return "<" + root + " xmlns=\"" + t->ns.toUtf8() + "\" versao=\"" + t->version.toUtf8()
           + "\"><idLote>" + number + "</idLote><indSinc>" + (synchronous ? "1" : "0") + "</indSinc>" + body
           + "</" + root + ">";
}

// Reads the whole text before converting anything. The first fault in any document throws, so the
// caller gets either all the documents or none.
QList<ConvertedDocument> convertTx2(DocumentKind kind, const QString& tx2)
{
    const Tx2Batch batch = kind == DocumentKind::CTe    ? readTx2GroupsAfterDocument(tx2)
                           : kind == DocumentKind::MDFe ? readTx2GroupsAfterDocument(tx2, QStringLiteral("enviMDFe"))
                                                        : readTx2(tx2);
    // A text may read without error and still hold nothing but header lines.
    if (batch.documents.empty())
        throw Tx2Error(kind == DocumentKind::CTe    ? QStringLiteral("Texto TX2 sem CT-e (incluirCTe ... salvarCTe)")
                       : kind == DocumentKind::MDFe ? QStringLiteral("Texto TX2 sem MDF-e (incluirenviMDFe ... salvarenviMDFe)")
                                                    : QStringLiteral("Lote TX2 sem documentos (INCLUIR ... SALVAR)"));
    QList<ConvertedDocument> out;
    for (const auto& doc : batch.documents) {
        const QString version = versionOf(*doc, kind);
        const LayoutTable* table = layoutTable(kind, version);
        if (!table)
            throw Tx2Error(QStringLiteral("Linha %1: versão de leiaute %2 não suportada").arg(doc->line).arg(version));
        Converter c(*table, kind);
        c.idLine_ = idLine(*doc, *table);
        out.append(c.convert(*doc));
    }
    return out;
}

} // namespace plat::edoc
