#pragma once
// SOAP 1.1 document/literal on the envelope code of Soap.h: data objects of the services' types
// written into and read from the operations' elements.
//
// A data type is a struct of std::optional members (an unset member is not assigned and is not
// written) with a static member table: name, kind, nillable, the nested or item type and the
// list's item element, in the service's order. A struct derived from another one inherits its
// members, which come first, in the base type's namespace; a type's own members are in its own
// namespace. A required number or boolean goes also when not assigned (as 0 or false). Lists are std::vector members written as an element named after the member with
// one child per item, named after the item type (or the item element the table names). Text
// members (string, dateTime, decimal) of a nillable member holding a null text go as xsi:nil;
// an empty text as an empty element. dateTime values are kept as the text given (validated when
// made), decimals as the text given (unchecked).
//
// Types are registered once (at library load) under their wire name in the namespace of a key
// ("Modelo" -> the data-contract URI); a second class name (the "T2"/"T" pairs of the services)
// may be registered for the same type. Namespaces are registered by key with their URI and the
// prefix the envelopes use.
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <stdexcept>
#include <type_traits>
#include <vector>
#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include "platform/net/Soap.h"

namespace plat::net {
class HttpClient;
}

namespace plat::net::soap::doc {

// An xsd:dateTime kept as the text it was made from; a text that is no XML date-time is refused.
class DateTime {
public:
    DateTime() = default;
    explicit DateTime(const QString& text);  // throws std::invalid_argument
    const QString& text() const { return text_; }
    bool operator==(const DateTime& o) const { return text_ == o.text_; }

private:
    QString text_;
};

// An xsd:decimal kept as the text given, unchecked.
struct Decimal {
    QString text;
    bool operator==(const Decimal& o) const { return text == o.text; }
};

enum class Kind { Int, Short, Long, UnsignedByte, Boolean, Double, String, DateTime, Decimal, Object, List };

// Member flags: nillable; required (a number or boolean not assigned goes as 0 or false).
inline constexpr unsigned kNil = 1;
inline constexpr unsigned kRequired = 2;

struct TypeInfo;

// One member of a type, with the accessors the generic writer and reader use on an object of
// the type that declares it.
struct MemberInfo {
    QString name;
    Kind kind = Kind::String;
    bool nillable = false;
    bool required = false;
    const TypeInfo* (*type)() = nullptr;  // Object: the nested type; List: the item type
    QString item;                         // List: the item element (empty: the item type's name)
    std::function<bool(const void*)> assigned;
    std::function<QString(const void*)> text;                   // scalars (a null text for nil)
    std::function<const void*(const void*)> object;             // Object
    std::function<std::vector<const void*>(const void*)> items; // List
    std::function<void(void*, const QString&)> setText;         // scalars; throws on a bad value
    std::function<void*(void*)> makeObject;                     // Object: assigns an empty one
    std::function<void(void*)> makeList;                        // List: assigns an empty list
    std::function<void*(void*)> addItem;                        // List: appends an empty item
};

struct TypeInfo {
    QString name;   // wire name
    QString nsKey;  // key of its namespace
    const TypeInfo* (*base)() = nullptr;
    std::function<const void*(const void*)> asBase;
    std::function<void*(void*)> asBaseMutable;
    std::vector<MemberInfo> members;
};

// ---- Member tables ----

namespace detail {

template <class V> struct Traits;
template <> struct Traits<int> { static constexpr Kind kind = Kind::Int; };
template <> struct Traits<short> { static constexpr Kind kind = Kind::Short; };
template <> struct Traits<long long> { static constexpr Kind kind = Kind::Long; };
template <> struct Traits<unsigned char> { static constexpr Kind kind = Kind::UnsignedByte; };
template <> struct Traits<bool> { static constexpr Kind kind = Kind::Boolean; };
template <> struct Traits<double> { static constexpr Kind kind = Kind::Double; };
template <> struct Traits<QString> { static constexpr Kind kind = Kind::String; };
template <> struct Traits<DateTime> { static constexpr Kind kind = Kind::DateTime; };
template <> struct Traits<Decimal> { static constexpr Kind kind = Kind::Decimal; };

template <class V> struct IsVector : std::false_type {};
template <class U> struct IsVector<std::vector<U>> : std::true_type { using Item = U; };

template <class V> QString scalarText(const V& v);
template <class V> V scalarValue(const QString& text);  // throws std::invalid_argument

template <class V, class = void> struct HasType : std::false_type {};
template <class V> struct HasType<V, std::void_t<decltype(V::soapType())>> : std::true_type {};

} // namespace detail

// A member of T held in `p`; nested and list types come from their soapType().
template <class T, class V>
MemberInfo member(const char* name, std::optional<V> T::*p, unsigned flags = 0, const char* item = nullptr)
{
    MemberInfo m;
    m.name = QString::fromLatin1(name);
    m.nillable = (flags & kNil) != 0;
    m.required = (flags & kRequired) != 0;
    m.assigned = [p](const void* o) { return (static_cast<const T*>(o)->*p).has_value(); };
    if constexpr (detail::IsVector<V>::value) {
        using U = typename detail::IsVector<V>::Item;
        m.kind = Kind::List;
        m.type = [] { return &U::soapType(); };
        if (item) m.item = QString::fromLatin1(item);
        m.items = [p](const void* o) {
            std::vector<const void*> r;
            for (const U& u : *(static_cast<const T*>(o)->*p)) r.push_back(&u);
            return r;
        };
        m.makeList = [p](void* o) { (static_cast<T*>(o)->*p).emplace(); };
        m.addItem = [p](void* o) {
            auto& l = static_cast<T*>(o)->*p;
            if (!l) l.emplace();
            return static_cast<void*>(&l->emplace_back());
        };
    } else if constexpr (detail::HasType<V>::value) {
        m.kind = Kind::Object;
        m.type = [] { return &V::soapType(); };
        m.object = [p](const void* o) { return static_cast<const void*>(&*(static_cast<const T*>(o)->*p)); };
        m.makeObject = [p](void* o) { return static_cast<void*>(&(static_cast<T*>(o)->*p).emplace()); };
    } else {
        m.kind = detail::Traits<V>::kind;
        m.text = [p](const void* o) {
            const auto& v = static_cast<const T*>(o)->*p;
            return v ? detail::scalarText(*v) : detail::scalarText(V{});
        };
        m.setText = [p](void* o, const QString& t) { static_cast<T*>(o)->*p = detail::scalarValue<V>(t); };
    }
    return m;
}

// The type T (wire name, namespace key, members), its members after those of Base.
template <class T, class Base = void>
TypeInfo type(const char* name, const char* nsKey, std::vector<MemberInfo> members)
{
    TypeInfo t;
    t.name = QString::fromLatin1(name);
    t.nsKey = QString::fromLatin1(nsKey);
    t.members = std::move(members);
    if constexpr (!std::is_void_v<Base>) {
        t.base = [] { return &Base::soapType(); };
        t.asBase = [](const void* o) { return static_cast<const void*>(static_cast<const Base*>(static_cast<const T*>(o))); };
        t.asBaseMutable = [](void* o) { return static_cast<void*>(static_cast<Base*>(static_cast<T*>(o))); };
    }
    return t;
}

// ---- Registry ----

void registerNamespace(const QString& key, const QString& uri, const QString& prefix);
QString namespaceUri(const QString& key);  // empty when the key is not registered
// A type under its wire name (and a class name of the system's for it: "SMPModeloIntegracao2").
void registerType(const TypeInfo& type, const QString& className = {});
// The type registered under that wire name in that namespace key, or under that class name.
const TypeInfo* findType(const QString& wireName, const QString& nsKey);
const TypeInfo* findClass(const QString& className);
// A list type "ArrayOfT" in the namespace of its items.
void registerListType(const QString& name, const QString& nsKey);
bool isListType(const QString& name, const QString& nsKey);

// ---- Calls ----

// One parameter of a call: a scalar as text, or an object or a list of a registered type.
struct Value {
    QString text;
    const TypeInfo* type = nullptr;
    const void* object = nullptr;
    std::vector<const void*> items;  // a list's items (type: the item type)
    bool list = false;
    QString item;                    // a list's item element (empty: the item type's name)
};

inline Value scalar(const QString& text)
{
    Value r;
    r.text = text;
    return r;
}
template <class T> Value object(const T& v)
{
    Value r;
    r.type = &T::soapType();
    r.object = &v;
    return r;
}
template <class T> Value list(const std::vector<T>& items, const QString& item = {})
{
    Value r;
    r.type = &T::soapType();
    r.list = true;
    r.item = item;
    for (const T& t : items) r.items.push_back(&t);
    return r;
}

using Parameter = std::pair<QString, Value>;

// The request envelope of the operation of a document/literal interface: the operation's
// element in the interface's namespace holding the parameters in order (UTF-8). Throws
// std::invalid_argument for an operation the interface does not declare.
QByteArray envelope(const Interface& iface, const QString& operation, const QList<Parameter>& parameters);

// Reads the result element of the operation's reply into `into` (members found by local name
// and namespace; absent members stay unassigned; a nil element stays unassigned). A Fault raises
// Fault; a reply that is no envelope, or without its response element, ReplyError. Without the
// result element the object is left untouched and false is returned.
bool readResult(const QByteArray& reply, const Interface& iface, const QString& operation, const QString& resultElement,
                const TypeInfo& type, void* into);
template <class T>
std::optional<T> readResult(const QByteArray& reply, const Interface& iface, const QString& operation, const QString& resultElement)
{
    T t;
    if (!readResult(reply, iface, operation, resultElement, T::soapType(), &t)) return std::nullopt;
    return t;
}

// Reads a list result: each child of the result element named `item` in the item type's
// namespace, through `add` (which appends an empty item and returns it). False without the result.
bool readListResult(const QByteArray& reply, const Interface& iface, const QString& operation, const QString& resultElement,
                    const TypeInfo& itemType, const QString& item, const std::function<void*()>& add);
template <class T>
std::optional<std::vector<T>> readListResult(const QByteArray& reply, const Interface& iface, const QString& operation,
                                             const QString& resultElement, const QString& item = {})
{
    std::vector<T> r;
    if (!readListResult(reply, iface, operation, resultElement, T::soapType(), item.isEmpty() ? T::soapType().name : item,
                        [&r]() -> void* { return &r.emplace_back(); }))
        return std::nullopt;
    return r;
}

// Posts the envelope with the operation's SOAPAction (text/xml; charset=utf-8) and returns the
// reply envelope. Transport failures raise HttpError; a Fault raises Fault whatever the status;
// another HTTP error status raises HttpError (Status). The envelope never appears in an error.
QByteArray post(HttpClient& http, const QString& endpoint, const Interface& iface, const QString& operation,
                const QByteArray& envelope);

// A client of a registered document/literal interface (the services' "RIO"): the target address,
// an HTTP client with a 30 s timeout (secure addresses verified), a hook that sees each request
// envelope before it goes, and the last request and reply envelopes.
class Client {
public:
    explicit Client(const QString& interfaceName);
    ~Client();
    // The timeout new clients start with (30000 ms; the tests shorten it).
    static void setDefaultTimeout(int milliseconds);
    static int defaultTimeout();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    QString url;
    std::function<void(const QByteArray& envelope)> beforeExecute;
    HttpClient& http() { return *http_; }
    // The registered interface; std::runtime_error when it is not registered.
    const Interface& iface() const;

    // Sends the operation and returns the reply envelope (errors as post() raises them).
    QByteArray invoke(const QString& operation, const QList<Parameter>& parameters);
    // Sends the operation and reads its declared result (none when the reply holds none).
    template <class R>
    std::optional<R> call(const QString& operation, const QList<Parameter>& parameters)
    {
        const QByteArray reply = invoke(operation, parameters);
        const DocumentOperation* op = findOperation(iface(), operation);
        return readResult<R>(reply, iface(), operation, op->result.name);
    }
    template <class T>
    std::optional<std::vector<T>> callList(const QString& operation, const QList<Parameter>& parameters)
    {
        const QByteArray reply = invoke(operation, parameters);
        const DocumentOperation* op = findOperation(iface(), operation);
        return readListResult<T>(reply, iface(), operation, op->result.name, op->result.item);
    }
    const QByteArray& lastRequest() const { return request_; }
    const QByteArray& lastResponse() const { return response_; }

private:
    QString name_;
    std::unique_ptr<HttpClient> http_;
    QByteArray request_, response_;
};

// The text with the content of every element of that local name replaced by "***" (for logs).
QString masked(const QString& envelopeText, const QString& elementName);

// ---- Scalars ----

namespace detail {
template <> inline QString scalarText<int>(const int& v) { return QString::number(v); }
template <> inline QString scalarText<short>(const short& v) { return QString::number(v); }
template <> inline QString scalarText<long long>(const long long& v) { return QString::number(v); }
template <> inline QString scalarText<unsigned char>(const unsigned char& v) { return QString::number(v); }
template <> inline QString scalarText<bool>(const bool& v) { return v ? QStringLiteral("true") : QStringLiteral("false"); }
QString doubleText(double v);
template <> inline QString scalarText<double>(const double& v) { return doubleText(v); }
template <> inline QString scalarText<QString>(const QString& v) { return v; }
template <> inline QString scalarText<DateTime>(const DateTime& v) { return v.text(); }
template <> inline QString scalarText<Decimal>(const Decimal& v) { return v.text; }

long long integerValue(const QString& text, long long minimo, long long maximo);
template <> inline int scalarValue<int>(const QString& t) { return int(integerValue(t, -2147483648LL, 2147483647LL)); }
template <> inline short scalarValue<short>(const QString& t) { return short(integerValue(t, -32768, 32767)); }
template <> inline long long scalarValue<long long>(const QString& t)
{
    return integerValue(t, std::numeric_limits<long long>::min(), std::numeric_limits<long long>::max());
}
template <> inline unsigned char scalarValue<unsigned char>(const QString& t) { return static_cast<unsigned char>(integerValue(t, 0, 255)); }
bool booleanValue(const QString& text);
template <> inline bool scalarValue<bool>(const QString& t) { return booleanValue(t); }
double doubleValue(const QString& text);
template <> inline double scalarValue<double>(const QString& t) { return doubleValue(t); }
template <> inline QString scalarValue<QString>(const QString& t) { return t; }
template <> inline DateTime scalarValue<DateTime>(const QString& t) { return DateTime(t); }
template <> inline Decimal scalarValue<Decimal>(const QString& t) { return Decimal{t}; }
} // namespace detail

} // namespace plat::net::soap::doc
