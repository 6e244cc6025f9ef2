/*
 * Carries values between Variant and QVariant by switching on the type tag of the source. A round
 * trip keeps the value but can change its kind: a Currency comes back as Double, a SmallInt as
 * Integer and an Empty as Null.
 */
#include "platform/core/QtValues.h"
#include <QDate>
#include <QDateTime>

namespace plat {

QVariant toQVariant(const Variant& v)
{
    switch (v.type()) {
    case VarType::Empty: case VarType::Null: return {};
    case VarType::Boolean: return v.toBool();
    case VarType::SmallInt: case VarType::Integer: case VarType::Byte: case VarType::Word:
        return v.toInt();
    case VarType::Int64: return qlonglong(v.toInt64());
    case VarType::Single: case VarType::Double: case VarType::Currency: return v.toDouble();
    case VarType::DateTime: return v.toDateTime().toQt();
    case VarType::String: return v.toString();
    }
    return {};
}

Variant fromQVariant(const QVariant& v)
{
    if (!v.isValid() || v.isNull()) return Variant::null();
    switch (v.typeId()) {
    case QMetaType::Bool: return v.toBool();
    case QMetaType::Int: case QMetaType::Short: case QMetaType::UShort: case QMetaType::UChar:
    case QMetaType::Char:
        return v.toInt();
    // These kinds can exceed an int, so they pass through 64 bits: an unsigned 3000000000 arrives
    // whole as Int64.
    case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong: case QMetaType::Long:
    case QMetaType::ULong:
        return std::int64_t(v.toLongLong());
    case QMetaType::Float: return Variant::single(v.toFloat());
    case QMetaType::Double: return v.toDouble();
    case QMetaType::QDateTime: return DateTime::fromQt(v.toDateTime());
    // A date without a time stands for midnight of its day.
    case QMetaType::QDate: return DateTime::fromQt(QDateTime(v.toDate(), QTime(0, 0)));
    default: return v.toString();
    }
}

} // namespace plat
