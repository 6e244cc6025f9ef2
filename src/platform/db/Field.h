#pragma once
// Fields of a dataset: one column of the current record, with its type class and attributes.
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <QByteArray>
#include <QString>
#include "platform/core/Variant.h"

namespace plat::db {

// Errors of the dataset layer ("Field 'X' not found", "Dataset not in edit or insert mode").
class DatabaseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
    explicit DatabaseError(const QString& text) : std::runtime_error(text.toStdString()) {}
};

enum class FieldType { Unknown, String, SmallInt, Integer, Word, LargeInt, Float, Currency,
                       Boolean, Date, Time, DateTime, Memo, Blob };

enum class FieldKind { Data, Calculated };
enum class Alignment { Left, Right, Center };

struct FieldTypeInfo {
    FieldType type = FieldType::Unknown;
    int size = 0;   // characters of text fields
};
// Type class of a declared column type ("NUMBER(15,2)", "VARCHAR2(40)", "DATE", "CLOB") or of an
// expression hint ("DATE", "NUMBER", "VARCHAR2"); Unknown for "".
FieldTypeInfo fieldTypeFromDecl(const QString& declType);
const char* fieldTypeName(FieldType t);
bool isNumericType(FieldType t);
inline bool isTextType(FieldType t) { return t == FieldType::String || t == FieldType::Memo; }

class DataSet;

class Field {
public:
    Field(DataSet& ds, const QString& name, FieldType type, int size, FieldKind kind);
    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    DataSet& dataSet() const { return ds_; }
    const QString& fieldName() const { return name_; }
    FieldType dataType() const { return type_; }
    FieldKind kind() const { return kind_; }
    bool isCalculated() const { return kind_ == FieldKind::Calculated; }
    int size() const { return size_; }
    int index() const { return index_; }             // position in the dataset's fields
    int fieldNo() const { return column_ + 1; }      // 1-based result column, 0 for calculated

    // Values of the current record.
    Variant value() const;
    void setValue(const Variant& v);
    Variant asVariant() const { return value(); }
    void setAsVariant(const Variant& v) { setValue(v); }
    QString asString() const;
    void setAsString(const QString& v);
    double asFloat() const;
    void setAsFloat(double v);
    int asInteger() const;
    void setAsInteger(int v);
    std::int64_t asLargeInt() const;
    void setAsLargeInt(std::int64_t v);
    Currency asCurrency() const;
    void setAsCurrency(Currency v);
    DateTime asDateTime() const;
    void setAsDateTime(DateTime v);
    bool asBoolean() const;
    void setAsBoolean(bool v);
    QByteArray asBytes() const;                      // blob and memo contents
    void setAsBytes(const QByteArray& v);
    bool isNull() const;
    void clear();

    // Cached updates: value as read (or last committed) and the value now held.
    Variant oldValue() const;
    Variant newValue() const { return value(); }
    bool modified() const;                           // changed in the current edit

    // Texts: DisplayText for showing, Text for editing (OnGetText decides when set).
    QString displayText() const;
    QString text() const;
    void setText(const QString& t);                  // OnSetText when set, else AsString
    // Grids: the display text of a stored row (0-based) without moving the dataset; OnGetText
    // runs with every field reading that row (calculated fields read null there).
    QString displayTextAt(int row) const;

    void loadFromFile(const QString& path);          // blob/memo from a file
    void saveToFile(const QString& path) const;

    // Attributes.
    bool readOnly = false;
    bool required = false;
    bool visible = true;
    QString displayLabel;                             // the field name when empty
    QString displayFormat;                            // number mask or date pattern
    QString editFormat;
    QString editMask;                                 // "mask;saveLiterals;blank"
    int displayWidth = 0;
    Alignment alignment = Alignment::Left;
    QString label() const { return displayLabel.isEmpty() ? name_ : displayLabel; }

    // Events.
    std::function<void(Field&)> onChange;
    std::function<void(Field&)> onValidate;           // may throw to refuse the value
    std::function<void(Field&, QString& text, bool displayText)> onGetText;
    std::function<void(Field&, const QString& text)> onSetText;

private:
    friend class DataSet;
    Variant convertIn(const Variant& v) const;        // to the field's type class
    DataSet& ds_;
    QString name_;
    FieldType type_;
    int size_;
    FieldKind kind_;
    int index_ = -1;
    int column_ = -1;      // result column (-1: calculated / not bound)
    // The stored text asString gave last: its buffer is written over by the next one when no
    // copy of it is held any more (reading a field row after row then allocates nothing).
    mutable QString text_;
};

} // namespace plat::db
