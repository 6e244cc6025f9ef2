#pragma once
// The one shared database session of the library ("Data_Base"): connection, parameters,
// transactions, and the datasets attached to it.
#include <functional>
#include <memory>
#include <vector>
#include <QObject>
#include <QString>
#include <QStringList>

struct sqlite3;
namespace engine { class Connection; }

namespace plat::db {

class DataSet;

class Database : public QObject {
public:
    explicit Database(const QString& databaseName = QStringLiteral("Data_Base"),
                      QObject* parent = nullptr);
    ~Database() override;

    // Registry of databases by name (case-insensitive); nullptr when none has the name.
    static Database* find(const QString& name);

    const QString& databaseName() const { return name_; }
    void setDatabaseName(const QString& name) { name_ = name; }

    // Parameters as "NAME=value" lines; "PATH" (or "DATABASE NAME") names the database file.
    QStringList params;
    QString param(const QString& name) const;     // value of a line, case-insensitive name

    // Adopts a connection opened elsewhere (the host's handle); release() drops it unclosed.
    void adopt(sqlite3* handle);
    void adopt(std::shared_ptr<engine::Connection> connection);
    void release();
    // Opens its own connection from the parameters, then runs onAfterConnect.
    void open();
    // Closes every attached dataset, then drops (or closes, when owned) the connection.
    void close();
    bool connected() const { return bool(conn_); }
    std::function<void(Database&)> onAfterConnect;
    std::function<void(Database&)> onBeforeDisconnect;

    engine::Connection& connection() const;       // throws when not connected
    std::shared_ptr<engine::Connection> connectionPtr() const { return conn_; }

    // Transactions of the session. Outside one every statement commits by itself; a block's
    // own COMMIT commits everything the session holds.
    void startTransaction();                       // throws when one is active
    void commit();
    void rollback();
    bool inTransaction() const;

    void closeDataSets();
    const std::vector<DataSet*>& dataSets() const { return dataSets_; }

private:
    friend class DataSet;
    void attach(DataSet* ds);
    void detach(DataSet* ds);
    QString name_;
    std::shared_ptr<engine::Connection> conn_;
    std::vector<DataSet*> dataSets_;
};

} // namespace plat::db
