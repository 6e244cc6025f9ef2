/*
 * Converts the values of one dataset column between their stored form, the typed accessors and the
 * texts shown or edited. Field keeps the column's type and attributes, while the values stay in
 * the DataSet. Several readers first try the stored cell directly and fall back on value() and a
 * Variant when that does not serve. Writes end in DataSet::setFieldValue, mostly after convertIn
 * has brought the value to the field's type. Column types come from fieldTypeFromDecl, which reads
 * the declared type text.
 */
#include "platform/db/Field.h"
#include <cmath>
#include <QFile>
#include <QRegularExpression>
#include "platform/core/Formats.h"
#include "platform/db/DataSet.h"

namespace plat::db {

FieldTypeInfo fieldTypeFromDecl(const QString& declType)
{
    // Captures the type name, the length or precision, and the scale. "VARCHAR2(40 CHAR)" gives
    // the name and 40, "NUMBER(15,2)" gives 15 and 2. A "*" as precision counts as none given.
    static const QRegularExpression re(
        QStringLiteral("^\\s*([A-Za-z_][A-Za-z0-9_ ]*?)\\s*(?:\\(\\s*(\\*|\\d+)\\s*(?:(?:BYTE|CHAR)\\s*)?"
                       "(?:,\\s*(-?\\d+)\\s*)?\\))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    FieldTypeInfo r;
    auto m = re.match(declType);
    // Text that does not fit the pattern, the empty string included, stays Unknown with size 0.
    if (!m.hasMatch()) return r;
    const QString base = m.captured(1).toUpper().simplified();
    const bool hasP = m.hasCaptured(2) && !m.captured(2).isEmpty() && m.captured(2) != u"*";
    const int p = hasP ? m.captured(2).toInt() : 0;
    const bool hasS = m.hasCaptured(3) && !m.captured(3).isEmpty();
    const int s = hasS ? m.captured(3).toInt() : 0;
    if (base == u"VARCHAR2" || base == u"VARCHAR" || base == u"NVARCHAR2" || base == u"CHAR" ||
        base == u"NCHAR" || base == u"TEXT" || base == u"CHARACTER VARYING" || base == u"RAWTOHEX") {
        r.type = FieldType::String;
        // Without a length, CHAR and NCHAR hold one character and the other text types 4000.
        // convertIn later cuts values to this size.
        r.size = hasP ? p : (base == u"CHAR" || base == u"NCHAR" ? 1 : 4000);
    } else if (base == u"NUMBER" || base == u"NUMERIC" || base == u"DECIMAL") {
        // The digits choose the smallest type that holds every value: 9999 fits 16 bits, nine
        // digits fit 32 and eighteen fit 64. NUMBER(5) is therefore Integer, since 99999 is beyond
        // 16 bits. Any scale other than 0, or no precision at all, gives Float.
        if (!hasP || s != 0) r.type = FieldType::Float;
        else if (p <= 4) r.type = FieldType::SmallInt;
        else if (p <= 9) r.type = FieldType::Integer;
        else if (p <= 18) r.type = FieldType::LargeInt;
        else r.type = FieldType::Float;
    } else if (base == u"INTEGER" || base == u"INT" || base == u"SMALLINT" || base == u"PLS_INTEGER" ||
               base == u"BINARY_INTEGER") {
        r.type = FieldType::Integer;
    } else if (base == u"FLOAT" || base == u"REAL" || base == u"DOUBLE PRECISION" ||
               base == u"BINARY_DOUBLE" || base == u"BINARY_FLOAT" || base == u"DOUBLE") {
        r.type = FieldType::Float;
    } else if (base == u"DATE" || base == u"TIMESTAMP" || base == u"DATETIME") {
        // A declared DATE becomes DateTime and not Date, so convertIn keeps its time of day.
        r.type = FieldType::DateTime;
    } else if (base == u"CLOB" || base == u"NCLOB" || base == u"LONG") {
        r.type = FieldType::Memo;
    } else if (base == u"BLOB" || base == u"RAW" || base == u"LONG RAW" || base == u"BFILE") {
        r.type = FieldType::Blob;
        r.size = hasP ? p : 0;
    } else if (base == u"BOOLEAN") {
        r.type = FieldType::Boolean;
    }
    return r;
}

const char* fieldTypeName(FieldType t)
{
    switch (t) {
    case FieldType::Unknown: return "Unknown";
    case FieldType::String: return "String";
    case FieldType::SmallInt: return "SmallInt";
    case FieldType::Integer: return "Integer";
    case FieldType::Word: return "Word";
    case FieldType::LargeInt: return "LargeInt";
    case FieldType::Float: return "Float";
    case FieldType::Currency: return "Currency";
    case FieldType::Boolean: return "Boolean";
    case FieldType::Date: return "Date";
    case FieldType::Time: return "Time";
    case FieldType::DateTime: return "DateTime";
    case FieldType::Memo: return "Memo";
    case FieldType::Blob: return "Blob";
    }
    return "?";
}

bool isNumericType(FieldType t)
{
    switch (t) {
    case FieldType::SmallInt: case FieldType::Integer: case FieldType::Word:
    case FieldType::LargeInt: case FieldType::Float: case FieldType::Currency:
        return true;
    default: return false;
    }
}

Field::Field(DataSet& ds, const QString& name, FieldType type, int size, FieldKind kind)
    : ds_(ds), name_(name), type_(type), size_(size), kind_(kind)
{
    // Only a starting value; alignment is public and can be set afterwards.
    if (isNumericType(type)) alignment = Alignment::Right;
}

Variant Field::value() const { return ds_.fieldValue(*this); }

// Brings a value to the field's type before it is stored. Null and empty input become null for
// each type, so the cases below deal with real values only.
Variant Field::convertIn(const Variant& v) const
{
    if (v.isEmptyOrNull()) return Variant::null();
    switch (type_) {
    case FieldType::String: case FieldType::Memo: {
        QString s = v.toString();
        if (s.isEmpty()) return Variant::null();
        // Longer text is cut without an error: with size 3, "abcd" is stored as "abc". A size of 0
        // means no limit, and memos are not cut.
        if (type_ == FieldType::String && size_ > 0 && s.size() > size_) s.truncate(size_);
        return s;
    }
    case FieldType::SmallInt: return Variant::smallInt(std::int16_t(v.toInt()));
    case FieldType::Word: return Variant::word(std::uint16_t(v.toInt()));
    case FieldType::Integer: return v.toInt();
    case FieldType::LargeInt: return v.toInt64();
    case FieldType::Float: return v.toDouble();
    case FieldType::Currency: return v.toCurrency();
    case FieldType::Boolean: return v.toBool();
    case FieldType::Date: return v.toDateTime().datePart();
    case FieldType::Time: return v.toDateTime().timePart();
    case FieldType::DateTime: return v.toDateTime();
    case FieldType::Blob: case FieldType::Unknown: return v;
    }
    return v;
}

void Field::setValue(const Variant& v) { ds_.setFieldValue(*this, convertIn(v)); }

QString Field::asString() const
{
    // The cell's kind says how the value is held: 0 is null, 1 a whole number in i, 2 a floating
    // one in d, 3 text given as offset and length in the dataset's arena. The other readers test
    // the same codes. Without a cell, or with a kind not handled here, the value comes through
    // value().
    if (DataSet::Cell cc; ds_.currentCell(*this, cc)) {
        const DataSet::Cell* c = &cc;
        // Stored text is read without going through a Variant.
        if (c->kind == 3 && isTextType(type_)) {
            storedTextInto(text_, ds_.arena_.data(c->s.off), c->s.len);
            return text_;
        }
        if (c->kind == 0) return QString();
    }
    const Variant v = value();
    if (v.isEmptyOrNull()) return QString();
    // Only a pure Date uses the short date format here; a DateTime takes the Variant's own text.
    if (type_ == FieldType::Date) return v.toDateTime().format(formatSettings().shortDateFormat);
    return v.toString();
}

void Field::setAsString(const QString& s)
{
    // Empty text means null for every type, so the parsers below are not given an empty string.
    if (s.isEmpty()) { clear(); return; }
    switch (type_) {
    case FieldType::SmallInt: case FieldType::Integer: case FieldType::Word:
        setValue(strToInt(s));
        break;
    case FieldType::LargeInt: setValue(strToInt64(s)); break;
    case FieldType::Float: setValue(strToFloat(s)); break;
    case FieldType::Currency: setValue(Currency::parse(s)); break;
    case FieldType::Date: case FieldType::Time: case FieldType::DateTime:
        setValue(DateTime::fromString(s));
        break;
    case FieldType::Boolean: setValue(Variant(s).toBool()); break;
    default: setValue(s); break;
    }
}

double Field::asFloat() const
{
    if (DataSet::Cell cc; ds_.currentCell(*this, cc)) {
        const DataSet::Cell* c = &cc;
        // Numeric cells are returned directly; text cells go through the Variant conversion below.
        // Null reads as 0, so isNull() is needed to tell the two apart.
        if (c->kind == 2) return c->d;
        if (c->kind == 1) return double(c->i);
        if (c->kind == 0) return 0;
    }
    const Variant v = value();
    return v.isEmptyOrNull() ? 0 : v.toDouble();
}
void Field::setAsFloat(double v) { setValue(v); }

int Field::asInteger() const
{
    if (DataSet::Cell cc; ds_.currentCell(*this, cc)) {
        const DataSet::Cell* c = &cc;
        // A stored whole number outside 32 bits, such as 3000000000, is not cast here but left to
        // the Variant's conversion.
        if (c->kind == 1 && c->i >= INT32_MIN && c->i <= INT32_MAX) return int(c->i);
        if (c->kind == 0) return 0;
    }
    const Variant v = value();
    return v.isEmptyOrNull() ? 0 : v.toInt();
}
void Field::setAsInteger(int v) { setValue(v); }

std::int64_t Field::asLargeInt() const
{
    if (DataSet::Cell cc; ds_.currentCell(*this, cc)) {
        const DataSet::Cell* c = &cc;
        if (c->kind == 1) return c->i;
        if (c->kind == 0) return 0;
    }
    const Variant v = value();
    return v.isEmptyOrNull() ? 0 : v.toInt64();
}
void Field::setAsLargeInt(std::int64_t v) { setValue(v); }

Currency Field::asCurrency() const
{
    const Variant v = value();
    return v.isEmptyOrNull() ? Currency() : v.toCurrency();
}
void Field::setAsCurrency(Currency v) { setValue(v); }

DateTime Field::asDateTime() const
{
    if (DataSet::Cell cc; ds_.currentCell(*this, cc)) {
        const DataSet::Cell* c = &cc;
        // The stored number is already the DateTime's own double, so it needs no parsing. Dates
        // stored as text take the route through value().
        if (c->kind == 2) return DateTime(c->d);
        if (c->kind == 1) return DateTime(double(c->i));
        if (c->kind == 0) return DateTime(0);
    }
    const Variant v = value();
    return v.isEmptyOrNull() ? DateTime(0) : v.toDateTime();
}
void Field::setAsDateTime(DateTime v) { setValue(v); }

bool Field::asBoolean() const
{
    const Variant v = value();
    return v.isEmptyOrNull() ? false : v.toBool();
}
void Field::setAsBoolean(bool v) { setValue(v); }

QByteArray Field::asBytes() const
{
    if (DataSet::Cell cc; ds_.currentCell(*this, cc)) {
        const DataSet::Cell* c = &cc;
        // The constructor copies the bytes out of the arena, so the result does not depend on
        // later changes there.
        if (c->kind == 3 || c->kind == 4)
            return QByteArray(ds_.arena_.data(c->s.off), qsizetype(c->s.len));
        if (c->kind == 0) return {};
    }
    const Variant v = value();
    if (v.isEmptyOrNull()) return {};
    // Undoes the Latin-1 packing of setAsBytes: byte E7 was stored as the character U+00E7 and
    // comes back as E7. UTF-8 here would turn it into two bytes.
    if (type_ == FieldType::Blob) return v.toString().toLatin1();
    return v.toString().toUtf8();
}

// Blob bytes go straight to the dataset. For other types the bytes are read as UTF-8 and pass
// through setValue, so the size limit of a String field applies.
void Field::setAsBytes(const QByteArray& b)
{
    if (b.isEmpty()) { clear(); return; }
    // Blob bytes travel as a Latin-1 text inside the Variant (one char per byte).
    if (type_ == FieldType::Blob) ds_.setFieldValue(*this, Variant(QString::fromLatin1(b)));
    else setValue(QString::fromUtf8(b));
}

bool Field::isNull() const
{
    // Stored text of length 0 counts as null, in line with convertIn, which stores empty text as
    // null.
    if (DataSet::Cell cc; ds_.currentCell(*this, cc)) return cc.kind == 0 || (cc.kind == 3 && cc.s.len == 0);
    return value().isEmptyOrNull();
}

void Field::clear() { ds_.setFieldValue(*this, Variant::null()); }

Variant Field::oldValue() const
{
    // There is no old value for a calculated or unbound field, without a current row, or during an
    // insert.
    if (column_ < 0 || ds_.cur_ < 0 || ds_.cur_ >= std::int64_t(ds_.order_.size()) ||
        ds_.state_ == DataSetState::Insert)
        return Variant::null();
    // order_ turns the cursor position into an index in recs_: with cur_ 0 and order_[0] equal to
    // 5, record 5 is read.
    return ds_.oldStored(ds_.recs_[size_t(ds_.order_[size_t(ds_.cur_)])], column_);
}

bool Field::modified() const
{
    // The change flags go by field index and count only during an edit or insert. The bounds test
    // covers a flag list shorter than the field list.
    return (ds_.state_ == DataSetState::Edit || ds_.state_ == DataSetState::Insert) &&
           index_ >= 0 && size_t(index_) < ds_.editChanged_.size() && ds_.editChanged_[size_t(index_)];
}

// The first rule that fits decides: the handler, null, the display format, then the defaults by
// type. The handler comes before the null test, so it can supply a text for a null value.
QString Field::displayText() const
{
    if (onGetText) {
        QString t;
        onGetText(const_cast<Field&>(*this), t, true);
        return t;
    }
    if (isNull()) return QString();
    if (!displayFormat.isEmpty()) {
        if (isNumericType(type_)) return formatFloat(displayFormat, asFloat());
        if (type_ == FieldType::DateTime || type_ == FieldType::Date || type_ == FieldType::Time)
            return asDateTime().format(displayFormat);
    }
    if (type_ == FieldType::Currency) {
        // Money shows with the currency sign and two decimals unless a format says otherwise.
        const double v = asFloat();
        // The amount is formatted without its sign so that the minus can stand before the currency
        // sign. It is added only when a digit from 1 to 9 shows, so -0.001, which rounds to zero,
        // gets no minus.
        const QString t = formatSettings().currencyString + u' ' + formatFloat(QStringLiteral("#,##0.00"), std::fabs(v));
        return v < 0 && t.contains(QRegularExpression(QStringLiteral("[1-9]"))) ? u'-' + t : t;
    }
    if (type_ == FieldType::Memo) return QStringLiteral("(MEMO)");
    if (type_ == FieldType::Blob) return QStringLiteral("(BLOB)");
    if (!editMask.isEmpty() && type_ == FieldType::String) return formatMaskText(editMask, asString());
    return asString();
}

QString Field::displayTextAt(int row) const
{
    if (!ds_.active() || row < 0 || row >= ds_.fetchedCount()) return QString();
    // During an insert the current record is the new one and not the stored row at cur_, so that
    // row has to be peeked like the others.
    const bool current = row == ds_.cur_ && ds_.state_ != DataSetState::Insert;
    // The current row needs no peek and shows its pending edits. A call made from a handler while
    // a peek is running reads the row already peeked and leaves peek_ for the outer call to reset.
    if (current || ds_.peek_ >= 0) return displayText();
    // Every field reads the row while the text is made; restored even when the handler throws.
    struct Peek {
        const DataSet& ds;
        ~Peek() { ds.peek_ = -1; }
    } restore{ds_};
    ds_.peek_ = row;
    return displayText();
}

// Follows displayText but passes false to the handler and uses editFormat. Memos give their
// content here instead of a placeholder, and money has no currency sign added.
QString Field::text() const
{
    if (onGetText) {
        QString t;
        onGetText(const_cast<Field&>(*this), t, false);
        return t;
    }
    if (isNull()) return QString();
    if (!editFormat.isEmpty() && isNumericType(type_)) return formatFloat(editFormat, asFloat());
    return asString();
}

void Field::setText(const QString& t)
{
    // The handler replaces the whole default path; nothing is stored unless it does so itself.
    if (onSetText) { onSetText(*this, t); return; }
    if (!editMask.isEmpty() && type_ == FieldType::String) {
        // The mask turns the typed text into the value to store. If that comes out empty,
        // setAsString clears the field.
        setAsString(EditMask(editMask).value(t));
        return;
    }
    setAsString(t);
}

void Field::loadFromFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly)) throw DatabaseError("Não foi possível abrir o arquivo \"" + path + "\"");
    // Reads the whole file into memory. An empty file clears the field.
    setAsBytes(f.readAll());
}

void Field::saveToFile(const QString& path) const
{
    QFile f(path);
    // Existing content is discarded on opening, so a null field leaves an empty file.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DatabaseError("Não foi possível criar o arquivo \"" + path + "\"");
    f.write(asBytes());
}

} // namespace plat::db
