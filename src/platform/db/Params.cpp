/*
 * Carries values between Variant-typed statement parameters and the engine's own values, and keeps
 * a parameter list in step with the SQL text. A value enters through a setter, which fixes the
 * data type, and leaves through toEngine, where that type decides the conversion; setFromEngine is
 * the way back. Blob contents travel as raw bytes in blob_, while other kinds live in value_. The
 * list is rebuilt from the names that parseParamNames finds, and parameters that fall out of it
 * are kept aside so that they can return with their values.
 */
#include "platform/db/Params.h"
#include <cmath>
#include "engine/error.h"
#include "engine/lexer.h"
#include "engine/value.h"
#include "platform/core/Formats.h"

namespace plat::db {

// A type that is already set wins: the value's own type is consulted just for Unknown. A Byte on a
// fresh parameter makes it Integer, and a Double set later leaves it Integer. A null leaves the
// type Unknown but still marks the parameter as bound.
void Param::setValue(const Variant& v)
{
    value_ = v;
    blob_.clear();
    bound_ = true;
    if (dataType_ == FieldType::Unknown) {
        switch (v.type()) {
        case VarType::String: dataType_ = FieldType::String; break;
        case VarType::SmallInt: dataType_ = FieldType::SmallInt; break;
        case VarType::Integer: case VarType::Byte: case VarType::Word: dataType_ = FieldType::Integer; break;
        case VarType::Int64: dataType_ = FieldType::LargeInt; break;
        case VarType::Single: case VarType::Double: dataType_ = FieldType::Float; break;
        case VarType::Currency: dataType_ = FieldType::Currency; break;
        case VarType::DateTime: dataType_ = FieldType::DateTime; break;
        case VarType::Boolean: dataType_ = FieldType::Boolean; break;
        default: break;
        }
    }
}

// A cleared parameter counts as bound to null, which differs from one never set: assignNames
// carries the null over and keeps the parameter when its name drops out.
void Param::clear()
{
    value_ = Variant::null();
    blob_ = QByteArray();
    bound_ = true;
}

// These setters assign the type before calling setValue, so the type inference there is skipped
// and a parameter that held another type changes over.
void Param::setAsString(const QString& v) { dataType_ = FieldType::String; setValue(v); }
void Param::setAsFloat(double v) { dataType_ = FieldType::Float; setValue(v); }
void Param::setAsInteger(int v) { dataType_ = FieldType::Integer; setValue(v); }
void Param::setAsDateTime(DateTime v) { dataType_ = FieldType::DateTime; setValue(v); }
void Param::setAsDate(DateTime v) { dataType_ = FieldType::Date; setValue(v.datePart()); }
void Param::setAsCurrency(Currency v) { dataType_ = FieldType::Currency; setValue(v); }
void Param::setAsBoolean(bool v) { dataType_ = FieldType::Boolean; setValue(v); }

void Param::setAsBlob(const QByteArray& bytes)
{
    dataType_ = FieldType::Blob;
    value_ = Variant::null();
    // QByteArray tells a null array from an empty one, and isNull() and toEngine() test for null,
    // so an empty array is replaced by a null one here.
    blob_ = bytes.isEmpty() ? QByteArray() : bytes;   // empty contents are null
    bound_ = true;
}

void Param::setAsMemo(const QString& text) { dataType_ = FieldType::Memo; setValue(text); }

QByteArray Param::asBytes() const
{
    if (dataType_ == FieldType::Blob) return blob_;
    return value_.toString().toUtf8();
}

// The order of the tests matters. Blobs come first because their contents are in blob_ and value_
// is null for them; the null test must precede the conversions, or a null would be converted as if
// it were a value. Text "12" in an Integer parameter goes out as the integer 12, not as text.
engine::Value Param::toEngine() const
{
    if (dataType_ == FieldType::Blob) {
        if (blob_.isNull()) return engine::Value();
        engine::Blob b;
        b.bytes.assign(blob_.begin(), blob_.end());
        return engine::Value(std::move(b));
    }
    if (value_.isEmptyOrNull()) return engine::Value();
    // A value set as text with a date or number type is converted as the type says.
    if (value_.type() == VarType::String) {
        switch (dataType_) {
        case FieldType::Date: case FieldType::DateTime: case FieldType::Time:
            return engine::Value(value_.toDateTime().days());
        case FieldType::Float: case FieldType::Currency: return engine::Value(value_.toDouble());
        case FieldType::SmallInt: case FieldType::Integer: case FieldType::Word: case FieldType::LargeInt:
            return engine::Value(value_.toInt64());
        default: break;
        }
    }
    // A number or date held under a text type is sent as text, so an integer 5 in a String
    // parameter reaches the engine as "5".
    if (dataType_ == FieldType::String || dataType_ == FieldType::Memo)
        return engine::Value(value_.toString().toStdString());
    return toEngineValue(value_, dataType_);
}

void Param::setFromEngine(const engine::Value& v)
{
    value_ = fromEngineValue(v, dataType_);
    if (dataType_ == FieldType::Blob && v.isBlob()) {
        const auto& b = v.asBlob().bytes;
        // For a blob both members are filled: value_ has the bytes as Latin-1 text from
        // fromEngineValue, and blob_ has the raw bytes that toEngine and asBytes read.
        blob_ = QByteArray(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    }
    bound_ = true;
}

Param& Params::operator[](int i)
{
    if (i < 0 || i >= count()) throw DatabaseError("List index out of bounds (" + std::to_string(i) + ")");
    return *items_[size_t(i)];
}

// The const overloads borrow the non-const lookup; the cast is harmless because that lookup
// changes nothing.
const Param& Params::operator[](int i) const { return const_cast<Params&>(*this)[i]; }

int Params::indexOf(const QString& name) const
{
    // add() does not look for duplicates, so with two equal names the first one is found.
    for (size_t i = 0; i < items_.size(); ++i)
        if (items_[i]->name().compare(name, Qt::CaseInsensitive) == 0) return int(i);
    return -1;
}

Param* Params::find(const QString& name)
{
    int i = indexOf(name);
    return i < 0 ? nullptr : items_[size_t(i)].get();
}

const Param* Params::find(const QString& name) const { return const_cast<Params&>(*this).find(name); }

Param& Params::byName(const QString& name)
{
    if (Param* p = find(name)) return *p;
    throw DatabaseError("Parameter '" + name + "' not found");
}

const Param& Params::byName(const QString& name) const { return const_cast<Params&>(*this).byName(name); }

// The returned reference survives growth of the list, since the vector holds pointers. It does not
// survive clear(), nor an assignNames() that respells the name or discards the parameter.
Param& Params::add(const QString& name, FieldType type, ParamType paramType)
{
    items_.push_back(std::make_unique<Param>(name));
    items_.back()->setDataType(type);
    items_.back()->paramType = paramType;
    return *items_.back();
}

void Params::assignNames(const QStringList& names)
{
    // Moves the match out of its list, so one parameter cannot be handed out twice, and what
    // remains in items_ afterwards is what the new text no longer uses.
    auto take = [](std::vector<std::unique_ptr<Param>>& from, const QString& n) {
        for (size_t i = 0; i < from.size(); ++i) {
            if (from[i]->name().compare(n, Qt::CaseInsensitive) == 0) {
                auto p = std::move(from[i]);
                from.erase(from.begin() + std::ptrdiff_t(i));
                return p;
            }
        }
        return std::unique_ptr<Param>();
    };
    std::vector<std::unique_ptr<Param>> next;
    for (const QString& n : names) {
        auto p = take(items_, n);
        if (!p) p = take(dropped_, n);
        // The name of a Param cannot be changed, so a new spelling needs a new object. The type is
        // copied before the value, otherwise setValue would infer one; blobs go through setAsBlob
        // because value() does not hold their bytes. With :ID rewritten as :id, the value of ID
        // moves to a parameter named "id".
        if (p && p->name() != n) {
            // Same parameter, spelled as the new text writes it.
            auto q = std::make_unique<Param>(n);
            q->setDataType(p->dataType());
            q->paramType = p->paramType;
            if (p->isBound()) {
                if (p->dataType() == FieldType::Blob) q->setAsBlob(p->asBytes());
                else q->setValue(p->value());
            }
            p = std::move(q);
        }
        next.push_back(p ? std::move(p) : std::make_unique<Param>(n));
    }
    // Leftovers with neither a value nor a type have nothing to restore and are destroyed with the
    // old list.
    for (auto& p : items_)
        if (p->isBound() || p->dataType() != FieldType::Unknown) dropped_.push_back(std::move(p));
    items_ = std::move(next);
}

void Params::clearValues()
{
    for (auto& p : items_) p->clear();
}

QStringList parseParamNames(const QString& sql)
{
    QStringList out;
    // The linear search keeps the first spelling and the order of appearance: ":Id ... :ID" yields
    // just "Id".
    auto add = [&](const std::string& n) {
        QString q = QString::fromStdString(n);
        for (const QString& e : out)
            if (e.compare(q, Qt::CaseInsensitive) == 0) return;
        out << q;
    };
    std::vector<engine::Token> toks;
    try {
        toks = engine::tokenize(sql.toStdString());
    } catch (const engine::Error&) {
        // The list is empty at this point. When it is passed to assignNames, bound parameters are
        // set aside, not lost, and return once the text can be read again.
        return out;   // the engine reports the broken text when the statement runs
    }
    for (const auto& t : toks) {
        if (t.kind == engine::Tok::Param) add(t.text);
        else if (t.kind == engine::Tok::Comment)
            for (const auto& n : engine::paramsInComment(t.text)) add(n);
    }
    return out;
}

bool isBlankSql(const QString& sql)
{
    try {
        for (const auto& t : engine::tokenize(sql.toStdString()))
            if (t.kind != engine::Tok::Space && t.kind != engine::Tok::Comment && t.kind != engine::Tok::End)
                return false;
    } catch (const engine::Error&) {
        // Text that cannot be split into tokens counts as not blank, so it is still prepared and
        // its error surfaces there.
        return false;
    }
    return true;
}

// The value's own type chooses the conversion; the field type matters just for strings bound for a
// blob. Booleans become 1 or 0, and dates their count of days.
engine::Value toEngineValue(const Variant& v, FieldType type)
{
    switch (v.type()) {
    case VarType::Empty: case VarType::Null: return engine::Value();
    case VarType::Boolean: return engine::Value(std::int64_t(v.toBool() ? 1 : 0));
    case VarType::SmallInt: case VarType::Integer: case VarType::Int64: case VarType::Byte:
    case VarType::Word:
        return engine::Value(v.toInt64());
    case VarType::Single: case VarType::Double: case VarType::Currency:
        return engine::Value(v.toDouble());
    case VarType::DateTime: return engine::Value(v.toDateTime().days());
    case VarType::String: {
        const QString s = v.toString();
        if (type == FieldType::Blob) {
            if (s.isEmpty()) return engine::Value();
            engine::Blob b;
            // One character becomes one byte, the inverse of the Latin-1 reading in
            // fromEngineValue: the character U+00E9 turns into byte 233 and back.
            const QByteArray l = s.toLatin1();
            b.bytes.assign(l.begin(), l.end());
            return engine::Value(std::move(b));
        }
        return engine::Value(s.toStdString());
    }
    }
    return engine::Value();
}

// Here the field type leads and the engine's kind of value picks the conversion within it. Null is
// answered first, so no branch below has to deal with it.
Variant fromEngineValue(const engine::Value& v, FieldType type)
{
    if (v.isNull()) return Variant::null();
    switch (type) {
    case FieldType::String: case FieldType::Memo:
        if (v.isBlob()) {
            const auto& b = v.asBlob().bytes;
            return QString::fromUtf8(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
        }
        if (v.isReal()) return floatToStr(v.asReal());
        return QString::fromStdString(v.asText());
    case FieldType::SmallInt: case FieldType::Integer: case FieldType::Word:
        if (v.isReal()) return int(roundBankers(v.asReal()));
        if (v.isText()) return Variant(QString::fromStdString(v.asText())).toInt();
        return int(v.asInteger());
    case FieldType::LargeInt:
        if (v.isReal()) return roundBankers(v.asReal());
        if (v.isText()) return Variant(QString::fromStdString(v.asText())).toInt64();
        return v.asInteger();
    case FieldType::Float:
        if (v.isText()) return Variant(QString::fromStdString(v.asText())).toDouble();
        return v.asReal();
    case FieldType::Currency: return Currency::fromDouble(v.asReal());
    case FieldType::Boolean: return v.asInteger() != 0;
    case FieldType::Date: case FieldType::Time: case FieldType::DateTime:
        if (v.isText()) return Variant(QString::fromStdString(v.asText())).toDateTime();
        return DateTime(v.asReal());
    case FieldType::Blob:
        if (v.isBlob()) {
            const auto& b = v.asBlob().bytes;
            // Latin-1 maps each of the 256 byte values to one character, so binary contents
            // survive the trip; UTF-8 decoding, as used for text fields, would damage them.
            return QString::fromLatin1(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
        }
        return QString::fromStdString(v.asText());
    case FieldType::Unknown: break;
    }
    // With no field type to go by, the kind of the engine's value decides.
    if (v.isInteger()) return v.asInteger();
    if (v.isReal()) return v.asReal();
    if (v.isBlob()) {
        const auto& b = v.asBlob().bytes;
        return QString::fromLatin1(reinterpret_cast<const char*>(b.data()), qsizetype(b.size()));
    }
    return QString::fromStdString(v.asText());
}

} // namespace plat::db
