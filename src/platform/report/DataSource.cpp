/*
 * Turns field values into the text a report prints and gives an in-memory table as a row source.
 * displayText fetches the value through the virtual value(), so a source that overrides only that
 * still gets the default formatting.
 */
#include "platform/report/DataSource.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include "platform/core/Formats.h"

namespace plat::report {

QString DataSource::displayText(const QString& field, const QString& format) const
{
    return formatValue(value(field), format);
}

QString DataSource::formatValue(const QVariant& v, const QString& format)
{
    // Null is settled first; otherwise a null number would print as 0.
    if (!v.isValid() || v.isNull()) return {};
    switch (v.typeId()) {
    case QMetaType::Bool:
        return v.toBool() ? QStringLiteral("Sim") : QStringLiteral("Não");
    case QMetaType::Int: case QMetaType::UInt: case QMetaType::LongLong: case QMetaType::ULongLong:
    case QMetaType::Short: case QMetaType::UShort:
        if (format.isEmpty()) return QString::number(v.toLongLong());
        return plat::formatFloat(format, v.toDouble());
    case QMetaType::Double: case QMetaType::Float:
        if (format.isEmpty()) return plat::floatToStr(v.toDouble());
        return plat::formatFloat(format, v.toDouble());
    case QMetaType::QDate:
        return v.toDate().toString(format.isEmpty() ? QStringLiteral("dd/MM/yyyy") : format);
    case QMetaType::QTime:
        return v.toTime().toString(format.isEmpty() ? QStringLiteral("HH:mm:ss") : format);
    case QMetaType::QDateTime:
        return v.toDateTime().toString(format.isEmpty() ? QStringLiteral("dd/MM/yyyy HH:mm:ss") : format);
    // The format is ignored here, as it is for Booleans.
    default:
        return v.toString();
    }
}

MemoryDataSource::MemoryDataSource(QStringList fields, QList<QVariantList> rows)
    : fields_(std::move(fields)), rows_(std::move(rows))
{
}

// Names match without regard to case, and the first of two equal names wins. A row may be shorter
// than the field list: with three fields and a row of two values, the third field gives an invalid
// QVariant, shown as "".
QVariant MemoryDataSource::value(const QString& field) const
{
    // At the end pos_ equals the row count, so indexing must not be reached.
    if (eof()) return {};
    qsizetype i = 0;
    while (i < fields_.size() && fields_[i].compare(field, Qt::CaseInsensitive) != 0) ++i;
    if (i == fields_.size()) return {};
    const QVariantList& row = rows_[pos_];
    return i < row.size() ? row[i] : QVariant();
}

} // namespace plat::report
