/*
 * Builds SOAP 1.1 document/literal requests from data objects and reads replies back into them,
 * driven by the member tables in TypeInfo. A request is written in two passes: the first collects
 * the namespace keys that will be needed, the second writes the envelope with those prefixes
 * declared on its root. Replies go the other way: the response element is checked against the
 * operation, then each table member is looked up by name and namespace and set through its
 * accessors. Both directions rely on one process-wide registry of namespaces and types, which has
 * to be filled before any call. Client ties the steps together: it builds the envelope, shows it
 * to the hook, posts it and keeps the last request and reply.
 */
#include "platform/net/SoapDocument.h"

#include <map>
#include <set>
#include <QDate>
#include <QRegularExpression>
#include <QTime>
#include <QXmlStreamWriter>
#include "platform/net/HttpClient.h"
#include "platform/net/SoapEnvelope.h"

namespace plat::net::soap::doc {

namespace {

const QString kEnvNs = QStringLiteral("http://schemas.xmlsoap.org/soap/envelope/");
const QString kXsiNs = QStringLiteral("http://www.w3.org/2001/XMLSchema-instance");
const QString kXsdNs = QStringLiteral("http://www.w3.org/2001/XMLSchema");

struct Namespace {
    QString uri, prefix;
};

struct Registry {
    std::map<QString, Namespace> namespaces;                 // by key
    // The key is part of the identity, so the same wire name can exist in two namespaces as two
    // separate types.
    std::map<std::pair<QString, QString>, TypeInfo> types;   // by (wire name, key)
    std::map<QString, std::pair<QString, QString>> classes;  // class name -> (wire name, key)
    std::set<std::pair<QString, QString>> lists;
};

Registry& registry()
{
    // Being built on first use, the registry is ready even for registrations made by static
    // initialisers of other units, whatever their order. Nothing here locks it, so registration
    // has to be finished before other threads look things up.
    static Registry r;
    return r;
}

QString what(const QString& operation) { return QStringLiteral(" (operação %1)").arg(operation); }

// The types' chain from the root base down to the type itself, with the object as each sees it.
template <class Ptr>
std::vector<std::pair<const TypeInfo*, Ptr>> cadeia(const TypeInfo& t, Ptr o)
{
    std::vector<std::pair<const TypeInfo*, Ptr>> c;
    // Walks from the type up to its root and inserts each step at the front. For C derived from B
    // derived from A the result is A, B, C, the order in which the members are written.
    for (const TypeInfo* atual = &t; atual; atual = atual->base ? atual->base() : nullptr) {
        c.insert(c.begin(), {atual, o});
        if (!atual->base) break;
        // The current type's own cast has to run before moving up. The pointers are void*, so only
        // this cast knows where the base part lies inside the object, and the base's accessors
        // need exactly that address.
        if constexpr (std::is_const_v<std::remove_pointer_t<Ptr>>) o = atual->asBase(o);
        else o = atual->asBaseMutable(o);
    }
    return c;
}

// A required number or boolean is written also when not assigned.
bool sempre(const MemberInfo& m)
{
    // Leaving out Object and List matters beyond the format: their accessors dereference the
    // optional, so they may only run when it is assigned. The scalar accessor copes with an unset
    // member by giving the text of a default value, "0" or "false" for the kinds let through here.
    return m.required && m.kind != Kind::Object && m.kind != Kind::List && m.kind != Kind::String && m.kind != Kind::DateTime
           && m.kind != Kind::Decimal;
}

QString itemName(const MemberInfo& m) { return m.item.isEmpty() ? m.type()->name : m.item; }

// ---- Writing ----

class Escritor {
public:
    // The calls have a fixed order: usados and chave for all parameters, then inicio, then
    // parametro for each one, then fim. The writer appends straight to out, which has to outlive
    // this object.
    Escritor(QByteArray* out, const QString& servico) : w_(out), servico_(servico) { w_.setAutoFormatting(false); }

    // First pass: records the namespace key of each type in the chain that will write at least one
    // member. The test for skipping a member has to stay the same as in membros, or the envelope
    // would declare prefixes it doesn't use or lack ones it does.
    void usados(const TypeInfo& t, const void* o)
    {
        for (const auto& [tipo, obj] : cadeia(t, o)) {
            bool algum = false;
            for (const MemberInfo& m : tipo->members) {
                if (!m.assigned(obj) && !sempre(m)) continue;
                algum = true;
                if (m.kind == Kind::Object) usados(*m.type(), m.object(obj));
                if (m.kind == Kind::List) {
                    // An item's own element is in the item type's namespace, so the key is needed
                    // even if no item has a member to write. A nested object differs: its element
                    // belongs to the type that declares the member.
                    chaves_.insert(m.type()->nsKey);
                    for (const void* i : m.items(obj)) usados(*m.type(), i);
                }
            }
            if (algum) chaves_.insert(tipo->nsKey);
        }
    }

    void chave(const QString& k) { chaves_.insert(k); }

    void inicio(const QString& operacao)
    {
        w_.writeStartDocument(QStringLiteral("1.0"));
        // Declarations made before any element is open are attached to the next one started, here
        // Envelope, so the prefixes hold for the whole document.
        w_.writeNamespace(kEnvNs, QStringLiteral("soap"));
        w_.writeNamespace(kXsiNs, QStringLiteral("xsi"));
        w_.writeNamespace(kXsdNs, QStringLiteral("xsd"));
        // The set yields its keys sorted and without duplicates, so the same content gives the
        // same declarations in the same order.
        for (const QString& k : chaves_) {
            auto it = registry().namespaces.find(k);
            if (it == registry().namespaces.end())
                throw std::invalid_argument(("O namespace " + k + " não está registrado.").toStdString());
            w_.writeNamespace(it->second.uri, it->second.prefix);
        }
        w_.writeStartElement(kEnvNs, QStringLiteral("Envelope"));
        w_.writeStartElement(kEnvNs, QStringLiteral("Body"));
        // The operation declares the service's namespace as its default.
        w_.writeStartElement(operacao);
        // Must follow the start of the operation element at once, while its tag can still take
        // declarations. Parameters written in the service's namespace then need no prefix.
        w_.writeDefaultNamespace(servico_);
    }

    void fim()
    {
        // Closes the operation, Body and Envelope, in that order.
        w_.writeEndElement();
        w_.writeEndElement();
        w_.writeEndElement();
        w_.writeEndDocument();
    }

    void texto(const QString& ns, const QString& nome, const QString& valor, bool nulo)
    {
        if (nulo) {
            w_.writeEmptyElement(ns, nome);
            w_.writeAttribute(kXsiNs, QStringLiteral("nil"), QStringLiteral("true"));
        } else {
            w_.writeTextElement(ns, nome, valor);
        }
    }

    // The object's members (inherited first) inside the element already open.
    void membros(const TypeInfo& t, const void* o)
    {
        for (const auto& [tipo, obj] : cadeia(t, o)) {
            // The namespace is that of the type declaring the member, so one object's children can
            // be in different namespaces when it inherits from a type with another key.
            const QString ns = namespaceUri(tipo->nsKey);
            for (const MemberInfo& m : tipo->members) {
                if (!m.assigned(obj) && !sempre(m)) continue;
                switch (m.kind) {
                case Kind::Object:
                    w_.writeStartElement(ns, m.name);
                    membros(*m.type(), m.object(obj));
                    w_.writeEndElement();
                    break;
                case Kind::List:
                    w_.writeStartElement(ns, m.name);
                    itens(*m.type(), itemName(m), m.items(obj));
                    w_.writeEndElement();
                    break;
                default: {
                    const QString v = m.text(obj);
                    const bool textual = m.kind == Kind::String || m.kind == Kind::DateTime || m.kind == Kind::Decimal;
                    // Null and empty QStrings part ways here: in a nillable member QString()
                    // becomes xsi:nil, while QString("") becomes an element without content.
                    texto(ns, m.name, v, m.nillable && textual && v.isNull());
                }
                }
            }
        }
    }

    void itens(const TypeInfo& t, const QString& nome, const std::vector<const void*>& lista)
    {
        // Items take the namespace of their own type, not that of the list element around them.
        const QString ns = namespaceUri(t.nsKey);
        for (const void* i : lista) {
            w_.writeStartElement(ns, nome);
            membros(t, i);
            w_.writeEndElement();
        }
    }

    void parametro(const QString& nome, const Value& v, const QString& itemDeclarado)
    {
        if (!v.type) {
            w_.writeTextElement(servico_, nome, v.text);
            return;
        }
        w_.writeStartElement(servico_, nome);
        // The item element's name is taken from the value first, then from the operation's
        // declaration, then from the type. With no name in the value and "Item" declared, the
        // items go as "Item"; with neither, a type named "Modelo" gives "Modelo".
        if (v.list) itens(*v.type, !v.item.isEmpty() ? v.item : !itemDeclarado.isEmpty() ? itemDeclarado : v.type->name, v.items);
        else membros(*v.type, v.object);
        w_.writeEndElement();
    }

private:
    QXmlStreamWriter w_;
    QString servico_;
    std::set<QString> chaves_;
};

// ---- Reading ----

bool nulo(const QDomElement& e) { return e.attributeNS(kXsiNs, QStringLiteral("nil")).trimmed() == QLatin1String("true"); }

QDomElement filho(const QDomElement& pai, const QString& nome, const QString& ns)
{
    // Looks at direct children only and returns the first match, so a repeated element is ignored
    // after its first occurrence. Without a match the result is a null element, which callers test
    // with isNull().
    for (QDomNode n = pai.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement()) continue;
        const QDomElement e = n.toElement();
        if (soap::detail::localNameOf(e) == nome && e.namespaceURI() == ns) return e;
    }
    return {};
}

void ler(const QDomElement& elemento, const TypeInfo& t, void* o, const QString& oque)
{
    for (const auto& [tipo, obj] : cadeia(t, o)) {
        const QString ns = namespaceUri(tipo->nsKey);
        for (const MemberInfo& m : tipo->members) {
            // Looking each member up by name makes the order of the elements in the reply
            // irrelevant, and elements the table doesn't know are passed over.
            const QDomElement e = filho(elemento, m.name, ns);
            if (e.isNull() || nulo(e)) continue;
            switch (m.kind) {
            case Kind::Object: ler(e, *m.type(), m.makeObject(obj), oque); break;
            case Kind::List: {
                // Runs before any item is seen, so an element without items gives an assigned,
                // empty list, distinct from the unassigned list of an absent element.
                m.makeList(obj);
                const QString item = itemName(m);
                const QString nsItem = namespaceUri(m.type()->nsKey);
                for (QDomNode n = e.firstChild(); !n.isNull(); n = n.nextSibling()) {
                    if (!n.isElement()) continue;
                    const QDomElement i = n.toElement();
                    if (soap::detail::localNameOf(i) != item || i.namespaceURI() != nsItem) continue;
                    // Each item is read completely before the next is added, because growing the
                    // vector can move the items and invalidate the pointer addItem returned. An
                    // item marked nil still adds a default one.
                    ler(i, *m.type(), m.addItem(obj), oque);
                }
                break;
            }
            default:
                // Only the conversion is inside the try, so a ReplyError from a nested object
                // passes through without being wrapped again. The message names the member and the
                // operation.
                try {
                    m.setText(obj, e.text());
                } catch (const std::invalid_argument& x) {
                    throw ReplyError(("A resposta do serviço traz " + m.name + " inválido" + oque + ": " + QString::fromUtf8(x.what()))
                                         .toStdString());
                }
            }
        }
    }
}

} // namespace

// ---- Values ----

DateTime::DateTime(const QString& text) : text_(text)
{
    // The pattern checks only the shape and captures the parts: 1 to 6 are the date and time, 9
    // and 10 the hours and minutes of a numeric offset. Those two stay empty for "Z" or no offset.
    static const QRegularExpression forma(
        QStringLiteral(R"(^(-?\d{4,})-(\d{2})-(\d{2})T(\d{2}):(\d{2}):(\d{2})(\.\d+)?(Z|[+-](\d{2}):(\d{2}))?$)"));
    const QRegularExpressionMatch m = forma.match(text);
    const auto n = [&](int i) { return m.captured(i).toInt(); };
    // The ranges are checked here: "2024-02-30T10:00:00" has the right shape but fails in QDate.
    // Hour 24 is accepted only as 24:00:00, which QTime refuses. A year too long for an int
    // converts to 0, and QDate has no year 0, so it is refused as well.
    const bool ok = m.hasMatch() && QDate(n(1), n(2), n(3)).isValid()
                    && (QTime(n(4), n(5), n(6)).isValid() || (n(4) == 24 && n(5) == 0 && n(6) == 0))
                    && (m.captured(9).isEmpty() || (n(9) <= 14 && n(10) <= 59));
    if (!ok) throw std::invalid_argument(("'" + text + "' não é uma data e hora XML válida").toStdString());
}

namespace detail {

// Uses the fewest digits that still read back as the same double, so 0.1 goes as "0.1" and no
// precision is lost.
QString doubleText(double v) { return QString::number(v, 'g', QLocale::FloatingPointShortest); }

long long integerValue(const QString& text, long long minimo, long long maximo)
{
    bool ok = false;
    const long long v = text.trimmed().toLongLong(&ok);
    // Both limits are inclusive: for an unsigned char "255" passes and "256" throws. Empty text
    // and values beyond 64 bits are caught by ok, which is what protects the long long case, whose
    // limits exclude nothing.
    if (!ok || v < minimo || v > maximo) throw std::invalid_argument(("'" + text + "' não é um número inteiro válido").toStdString());
    return v;
}

bool booleanValue(const QString& text)
{
    const QString t = text.trimmed();
    // The comparison is case-sensitive, so "True" is refused; blanks around the word are
    // tolerated.
    if (t == QLatin1String("true") || t == QLatin1String("1")) return true;
    if (t == QLatin1String("false") || t == QLatin1String("0")) return false;
    throw std::invalid_argument(("'" + text + "' não é um booleano válido").toStdString());
}

double doubleValue(const QString& text)
{
    bool ok = false;
    const double v = text.trimmed().toDouble(&ok);
    if (!ok) throw std::invalid_argument(("'" + text + "' não é um número válido").toStdString());
    return v;
}

} // namespace detail

// ---- Registry ----

void registerNamespace(const QString& key, const QString& uri, const QString& prefix) { registry().namespaces[key] = {uri, prefix}; }

QString namespaceUri(const QString& key)
{
    auto it = registry().namespaces.find(key);
    return it == registry().namespaces.end() ? QString() : it->second.uri;
}

void registerType(const TypeInfo& type, const QString& className)
{
    // Stores a copy; registering the same name and key again overwrites it in place. Map entries
    // don't move, so pointers handed out by findType stay valid as other types are added.
    registry().types[{type.name, type.nsKey}] = type;
    // The class name leads to the type's key rather than to a copy, so several class names can
    // share one registered type.
    if (!className.isEmpty()) registry().classes[className] = {type.name, type.nsKey};
}

const TypeInfo* findType(const QString& wireName, const QString& nsKey)
{
    auto it = registry().types.find({wireName, nsKey});
    return it == registry().types.end() ? nullptr : &it->second;
}

const TypeInfo* findClass(const QString& className)
{
    auto it = registry().classes.find(className);
    return it == registry().classes.end() ? nullptr : findType(it->second.first, it->second.second);
}

void registerListType(const QString& name, const QString& nsKey) { registry().lists.insert({name, nsKey}); }

bool isListType(const QString& name, const QString& nsKey) { return registry().lists.count({name, nsKey}) > 0; }

// ---- Calls ----

QByteArray envelope(const Interface& iface, const QString& operation, const QList<Parameter>& parameters)
{
    const DocumentOperation* op = findOperation(iface, operation);
    if (!op || !iface.operations.contains(operation))
        throw std::invalid_argument(("A interface " + iface.name + " não declara a operação " + operation + ".").toStdString());
    // The caller must pass all declared parameters, in the declared order and with the exact
    // names; a swapped pair is refused by the loop below instead of being reordered.
    if (parameters.size() != op->parameters.size())
        throw std::invalid_argument(("A operação " + operation + " tem " + QString::number(op->parameters.size()) + " parâmetros.").toStdString());
    for (int i = 0; i < parameters.size(); ++i)
        if (parameters[i].first != op->parameters[i].name)
            throw std::invalid_argument(("O parâmetro " + QString::number(i + 1) + " da operação " + operation + " é "
                                         + op->parameters[i].name + ".")
                                            .toStdString());
    QByteArray out;
    Escritor e(&out, iface.ns);
    for (const Parameter& p : parameters) {
        // Scalars are written in the service's namespace, which the operation element declares
        // itself, so they add no key.
        if (!p.second.type) continue;
        if (!p.second.list) {
            e.usados(*p.second.type, p.second.object);
            continue;
        }
        // A list parameter's items are in their type's namespace.
        if (!p.second.items.empty()) e.chave(p.second.type->nsKey);
        for (const void* i : p.second.items) e.usados(*p.second.type, i);
    }
    // All parameters must have been scanned by now, since the Envelope tag written here carries
    // the prefixes for them all.
    e.inicio(operation);
    for (int i = 0; i < parameters.size(); ++i) e.parametro(parameters[i].first, parameters[i].second, op->parameters[i].item);
    e.fim();
    while (out.endsWith('\n')) out.chop(1);
    return out;
}

bool readResult(const QByteArray& reply, const Interface& iface, const QString& operation, const QString& resultElement,
                const TypeInfo& type, void* into)
{
    const QString oque = what(operation);
    const QDomElement resposta = soap::detail::bodyElement(soap::detail::parsedEnvelope(reply, oque), oque);
    // The reply to "Consultar" must be "ConsultarResponse" in the interface's namespace; anything
    // else counts as an answer to another operation.
    if (soap::detail::localNameOf(resposta) != operation + QLatin1String("Response") || resposta.namespaceURI() != iface.ns)
        throw ReplyError(("A resposta do serviço não é a da operação" + oque + ".").toStdString());
    const QDomElement resultado = filho(resposta, resultElement, iface.ns);
    // An absent result and a nil one are treated alike: into keeps what it held.
    if (resultado.isNull() || nulo(resultado)) return false;
    ler(resultado, type, into, oque);
    return true;
}

bool readListResult(const QByteArray& reply, const Interface& iface, const QString& operation, const QString& resultElement,
                    const TypeInfo& itemType, const QString& item, const std::function<void*()>& add)
{
    const QString oque = what(operation);
    const QDomElement resposta = soap::detail::bodyElement(soap::detail::parsedEnvelope(reply, oque), oque);
    if (soap::detail::localNameOf(resposta) != operation + QLatin1String("Response") || resposta.namespaceURI() != iface.ns)
        throw ReplyError(("A resposta do serviço não é a da operação" + oque + ".").toStdString());
    const QDomElement resultado = filho(resposta, resultElement, iface.ns);
    if (resultado.isNull() || nulo(resultado)) return false;
    const QString ns = namespaceUri(itemType.nsKey);
    for (QDomNode n = resultado.firstChild(); !n.isNull(); n = n.nextSibling()) {
        if (!n.isElement()) continue;
        const QDomElement e = n.toElement();
        // add() is called only for a matching child, and the object it returns has to stay valid
        // until ler has filled it. Other children are skipped, and a result element without items
        // still returns true.
        if (soap::detail::localNameOf(e) == item && e.namespaceURI() == ns) ler(e, itemType, add(), oque);
    }
    return true;
}

QByteArray post(HttpClient& http, const QString& endpoint, const Interface& iface, const QString& operation, const QByteArray& envelope)
{
    HttpRequest r;
    r.body = envelope;
    r.contentType = "text/xml; charset=utf-8";
    // SOAP 1.1 carries the action as a quoted URI, so the quotes are part of the header's value.
    r.headers.append({QByteArray("SOAPAction"), QByteArray("\"") + soapAction(iface, operation).toUtf8() + QByteArray("\"")});
    const QString oque = what(operation);
    const HttpResponse resp = soap::detail::postEnvelope(http, endpoint, r, oque);
    soap::detail::bodyElement(soap::detail::parsedEnvelope(resp.raw, oque), oque);  // a Fault with status 200 raises too
    return resp.raw;
}

namespace {
int& tempoPadrao()
{
    static int ms = 30000;
    return ms;
}
} // namespace

void Client::setDefaultTimeout(int milliseconds) { tempoPadrao() = milliseconds; }
int Client::defaultTimeout() { return tempoPadrao(); }

Client::Client(const QString& interfaceName) : name_(interfaceName), http_(std::make_unique<HttpClient>())
{
    // The default is read once, here; changing it later doesn't affect clients that already exist.
    http_->setTimeout(tempoPadrao());
}

// Defined here because the header only forward-declares HttpClient, and unique_ptr needs the
// complete type to delete it.
Client::~Client() = default;

const Interface& Client::iface() const
{
    // Looked up at each use and not in the constructor, so a client can be created before its
    // interface is registered.
    const Interface* i = findInterface(name_);
    if (!i) throw std::runtime_error(("A interface " + name_ + " não está registrada.").toStdString());
    return *i;
}

QByteArray Client::invoke(const QString& operation, const QList<Parameter>& parameters)
{
    const Interface& i = iface();
    // If building the envelope throws, the previous request and reply are both kept. From the next
    // line on, a failure in the hook or in the post leaves the new request with an empty reply, so
    // an old reply is never paired with it.
    request_ = envelope(i, operation, parameters);
    response_.clear();
    if (beforeExecute) beforeExecute(request_);
    response_ = post(*http_, url, i, operation, request_);
    return response_;
}

QString masked(const QString& envelopeText, const QString& elementName)
{
    QString t = envelopeText;
    // Groups 1 and 3 keep the tags with any prefix and attributes, and group 2 is the text
    // replaced: "<a:Senha>abc</a:Senha>" becomes "<a:Senha>***</a:Senha>". The name has to be
    // followed by a blank or ">", so "Senha" doesn't match "SenhaNova", and escaping makes a dot
    // in the name literal.
    const QRegularExpression e(QStringLiteral("(<(?:[A-Za-z_][\\w.-]*:)?%1(?:\\s[^>]*)?>)([^<]*)(</(?:[A-Za-z_][\\w.-]*:)?%1>)")
                                   .arg(QRegularExpression::escape(elementName)));
    t.replace(e, QStringLiteral("\\1***\\3"));
    return t;
}

} // namespace plat::net::soap::doc
