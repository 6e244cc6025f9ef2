#pragma once
// A query on the database: SQL held as lines, parameters, open/close, ExecSQL, and the update
// object that writes its cached changes.
#include <functional>
#include <memory>
#include <utility>
#include <vector>
#include "engine/value.h"
#include <QString>
#include <QStringList>
#include "platform/db/DataSet.h"
#include "platform/db/Params.h"

namespace engine { class Statement; }

namespace plat::db {

// SQL text as a list of lines; every change is reported to the owner.
class SqlLines {
public:
    explicit SqlLines(std::function<void()> changed = {}) : changed_(std::move(changed)) {}
    int count() const { return int(lines_.size()); }
    const QString& operator[](int i) const { return lines_[i]; }
    const QStringList& lines() const { return lines_; }
    QString text() const;                       // lines joined with "\n" (and a final one)
    void setText(const QString& text);          // split at line breaks
    void add(const QString& line);
    void clear();
    void insert(int i, const QString& line);
    void removeAt(int i);
    void replace(int i, const QString& line);
    // Index of the first line holding the marker (case-sensitive), -1 when none.
    int indexOf(const QString& marker, int from = 0) const;
    int lastIndexOf(const QString& marker) const;
    void assign(const QStringList& lines);
    bool isEmpty() const { return lines_.isEmpty(); }
    // Several edits reported as one change.
    void beginUpdate() { ++updating_; }
    void endUpdate() { if (updating_ > 0 && --updating_ == 0) changed(); }

private:
    void changed() { if (changed_ && updating_ == 0) changed_(); }
    int updating_ = 0;
    QStringList lines_;
    std::function<void()> changed_;
};

// Modify, insert and delete statements that write one cached change each, bound with the new
// values of the columns (":COLUMN") and the old ones (":OLD_COLUMN"). A statement that is
// empty or only comments writes nothing.
class UpdateSql : public QObject {
public:
    explicit UpdateSql(QObject* parent = nullptr);
    ~UpdateSql() override;
    SqlLines modifySql, insertSql, deleteSql;
    SqlLines& sql(UpdateKind k) { return k == UpdateKind::Modify ? modifySql : k == UpdateKind::Insert ? insertSql : deleteSql; }
    // Runs the statement of one kind for the current record of the dataset.
    void apply(DataSet& ds, UpdateKind kind);

private:
    friend class DataSet;
    struct Prepared;
    // Statements stay prepared while their text is unchanged (one apply writes many rows).
    Prepared& prepared(DataSet& ds, UpdateKind kind);
    void execRow(DataSet& ds, UpdateKind kind, const std::vector<Variant>& cur,
                 const std::vector<Variant>& old);
    // Same, reading the bound columns straight from a cached row (the apply loop).
    void execRec(DataSet& ds, UpdateKind kind, std::int64_t rec);
    std::unique_ptr<Prepared> prep_[3];
};

class Query : public DataSet {
public:
    explicit Query(QObject* parent = nullptr);
    explicit Query(Database* db, QObject* parent = nullptr);
    ~Query() override;

    SqlLines sql;
    Params params;
    // The key pass of a grid's sort: a statement over the same rows as the query (its FROM and
    // WHERE, without the outer joins that cannot change the rows) giving each row's identity
    // (the result columns keyIdentity names, ';' separated; the first one is looked up by) and
    // the columns a grid may sort by. A sort on one of them reads every row's identity and key
    // only, and then the rows shown by their identity; reading every row reads the query in its
    // own order and places each row by the key pass.
    SqlLines keySql;
    QString keyIdentity;
    Param& param(const QString& name) { return params.byName(name); }   // ParamByName
    int paramCount() const { return params.count(); }

    // Runs a statement that returns no rows (DML, blocks); out values are read back into the
    // parameters. Returns the rows changed.
    long long execSql();
    long long rowsAffected() const { return rowsAffected_; }
    // Closes and opens again with the same parameters, keeping the position by record number.
    void refresh();
    bool orderBy(const QString& field, bool descending) override;

protected:
    void doOpen() override;
    void doClose() override;
    void refreshCurrentRow() override;
    std::unique_ptr<engine::Statement> keyedRows(int column, double key) override;

private:
    void sqlChanged();
    void bindParams(engine::Statement& st) const;
    std::unique_ptr<engine::Statement> prepareStatement(const QString& text) const;
    std::unique_ptr<engine::Statement> prepareStatement() const;
    QString orderedText() const;                     // the SQL wrapped in the dataset's order
    // Same, of the rows meeting a condition; equal keys by identity first when identityTies.
    QString sortedText(const QString& condition, bool identityTies = false) const;
    bool openByGroups();                             // the order read one sort key at a time
    struct KeyIdentity {
        std::vector<int> columns;                    // result columns of the identity
        QStringList names;
    };
    KeyIdentity keyPassIdentity() const;             // empty when the query has no usable one
    // The key pass of the column sorted on; null when the key statement does not give it.
    std::unique_ptr<engine::Statement> keyPassStatement() const;
    bool openByKeys(std::unique_ptr<engine::Statement> ks);   // the order of a key pass
    bool identityTies_ = false;                      // the sort orders equal keys by identity
    void bindAsOpened(engine::Statement& st) const;  // the parameters as of the open
    long long rowsAffected_ = 0;
    // The parameters' values the rows held were read with (keyed look-ups read as of the open).
    std::vector<std::pair<QString, engine::Value>> openBinds_;
};

} // namespace plat::db
