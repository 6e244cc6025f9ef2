#pragma once
// Parameters of a statement: parsed from the SQL text, reachable by name and by position.
#include <memory>
#include <vector>
#include <QByteArray>
#include <QString>
#include <QStringList>
#include "platform/core/Variant.h"
#include "platform/db/Field.h"

namespace engine { class Value; }

namespace plat::db {

enum class ParamType { Unknown, Input, Output, InputOutput, Result };

class Param {
public:
    explicit Param(const QString& name) : name_(name) {}
    const QString& name() const { return name_; }

    FieldType dataType() const { return dataType_; }
    void setDataType(FieldType t) { dataType_ = t; }   // before or after the value
    ParamType paramType = ParamType::Unknown;

    const Variant& value() const { return value_; }
    void setValue(const Variant& v);
    bool isNull() const { return value_.isEmptyOrNull() && blob_.isNull(); }
    bool isBound() const { return bound_; }
    void clear();                                      // null, data type kept

    QString asString() const { return value_.toString(); }
    void setAsString(const QString& v);
    double asFloat() const { return value_.toDouble(); }
    void setAsFloat(double v);
    int asInteger() const { return value_.toInt(); }
    void setAsInteger(int v);
    std::int64_t asLargeInt() const { return value_.toInt64(); }
    DateTime asDateTime() const { return value_.toDateTime(); }
    void setAsDateTime(DateTime v);
    void setAsDate(DateTime v);
    Currency asCurrency() const { return value_.toCurrency(); }
    void setAsCurrency(Currency v);
    bool asBoolean() const { return value_.toBool(); }
    void setAsBoolean(bool v);
    // Blob and memo contents.
    void setAsBlob(const QByteArray& bytes);
    void setAsMemo(const QString& text);
    QByteArray asBytes() const;

    // Value handed to the engine, converted by the data type when one is set.
    engine::Value toEngine() const;
    // Value read back from the engine (out parameters).
    void setFromEngine(const engine::Value& v);

private:
    QString name_;
    FieldType dataType_ = FieldType::Unknown;
    Variant value_;
    QByteArray blob_;
    bool bound_ = false;
};

class Params {
public:
    int count() const { return int(items_.size()); }
    bool isEmpty() const { return items_.empty(); }
    Param& operator[](int i);
    const Param& operator[](int i) const;
    Param& byName(const QString& name);                 // case-insensitive; throws when unknown
    const Param& byName(const QString& name) const;
    Param* find(const QString& name);                    // nullptr when unknown
    const Param* find(const QString& name) const;
    int indexOf(const QString& name) const;
    Param& add(const QString& name, FieldType type = FieldType::Unknown,
               ParamType paramType = ParamType::Unknown);
    void clear() { items_.clear(); }
    // Replaces the list by these names, keeping value and type of names that stay. A name that
    // drops out and comes back (the SQL cleared and written again line by line) gets its value
    // and type back.
    void assignNames(const QStringList& names);
    void clearValues();

private:
    std::vector<std::unique_ptr<Param>> items_;
    std::vector<std::unique_ptr<Param>> dropped_;
};

// Parameter names of an SQL text as the engine sees them: ":name" outside string literals and
// also inside comments, "::" a literal colon, ":1" and ":OLD_X" allowed, a repeated name once
// (case-insensitive, spelled as first written), in order of first appearance.
QStringList parseParamNames(const QString& sql);
// True when a text holds nothing but blanks and comments (a statement that writes nothing).
bool isBlankSql(const QString& sql);

// Conversions between the values of the screens and those of the engine.
engine::Value toEngineValue(const Variant& v, FieldType type = FieldType::Unknown);
Variant fromEngineValue(const engine::Value& v, FieldType type);

} // namespace plat::db
