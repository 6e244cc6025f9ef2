#pragma once
// What a report reads its rows from. The dataset layer adapts its datasets to this interface
// (first/next/eof/isEmpty map to the dataset's cursor, value() to a field's value, displayText()
// to the field's own display text with the printable's format); MemoryDataSource is a table of
// rows for code that has its values at hand (and for tests). A report rewinds its source with
// first() when it starts and leaves it at the end.
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantList>
#include <QList>

namespace plat::report {

class DataSource {
public:
    virtual ~DataSource() = default;
    virtual void first() = 0;
    virtual void next() = 0;
    virtual bool eof() const = 0;
    virtual bool isEmpty() const = 0;
    // The value of a field of the current row; an invalid QVariant for an unknown field.
    virtual QVariant value(const QString& field) const = 0;
    // The text a report shows for a field with a display format. The default formats numbers with
    // a number mask ("#,##0.00"), dates and times with a Qt date format ("dd/MM/yyyy"), Booleans
    // as "Sim"/"Não" and everything else as its text; null shows as "".
    virtual QString displayText(const QString& field, const QString& format) const;

    // The default display text of a value, for adapters that only change some fields.
    static QString formatValue(const QVariant& value, const QString& format);
};

class MemoryDataSource : public DataSource {
public:
    MemoryDataSource() = default;
    MemoryDataSource(QStringList fields, QList<QVariantList> rows);

    void addRow(QVariantList row) { rows_.append(std::move(row)); }
    const QStringList& fields() const { return fields_; }
    int rowCount() const { return int(rows_.size()); }
    int recordNumber() const { return pos_ + 1; }

    void first() override { pos_ = 0; }
    void next() override { if (pos_ < rows_.size()) ++pos_; }
    bool eof() const override { return pos_ >= rows_.size(); }
    bool isEmpty() const override { return rows_.isEmpty(); }
    QVariant value(const QString& field) const override;

private:
    QStringList fields_;
    QList<QVariantList> rows_;
    int pos_ = 0;
};

} // namespace plat::report
