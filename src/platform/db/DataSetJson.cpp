/*
 * Turns data set rows into JSON: one function maps the current row to an object in field order,
 * the other walks the whole set and collects those objects in an array.
 */
#include "platform/db/DataSetJson.h"

#include <cmath>
#include <cstdint>

#include "platform/core/DateTime.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace plat::db {

nlohmann::ordered_json rowToJson(const DataSet& ds)
{
    nlohmann::ordered_json row = nlohmann::ordered_json::object();
    for (int i = 0; i < ds.fieldCount(); ++i) {
        const Field& f = ds.field(i);
        // Names differing only in case share one key, and the later field's value wins.
        const std::string key = f.fieldName().toLower().toStdString();
        switch (f.dataType()) {
        case FieldType::SmallInt:
        case FieldType::Integer:
        case FieldType::Word:
        case FieldType::LargeInt:
            row[key] = f.isNull() ? 0 : f.asLargeInt();
            break;
        case FieldType::Float:
        case FieldType::Currency: {
            // A whole number (a count, a code) is written without a fraction.
            const double v = f.isNull() ? 0.0 : f.asFloat();
            // 12.0 becomes 12, while 12.5 stays a double. The bound keeps the cast within int64
            // range; NaN and infinities fail the test and stay doubles.
            if (v == std::trunc(v) && std::fabs(v) < 9.0e15) row[key] = std::int64_t(v);
            else row[key] = v;
            break;
        }
        case FieldType::Boolean:
            row[key] = f.isNull() ? 0 : (f.asBoolean() ? 1 : 0);
            break;
        case FieldType::Date:
        case FieldType::Time:
        case FieldType::DateTime:
            // Null dates stay null, whereas null numbers become 0 and null text "".
            if (f.isNull()) row[key] = nullptr;
            else row[key] = f.asDateTime().format(QStringLiteral("yyyy-mm-dd hh:nn:ss")).toStdString();
            break;
        default:
            row[key] = f.isNull() ? std::string() : f.asString().toStdString();
        }
    }
    return row;
}

nlohmann::ordered_json rowsToJson(DataSet& ds)
{
    nlohmann::ordered_json rows = nlohmann::ordered_json::array();
    for (ds.first(); !ds.eof(); ds.next()) rows.push_back(rowToJson(ds));
    // The caller's cursor position is lost: the set ends on its first row.
    ds.first();
    return rows;
}

} // namespace plat::db
