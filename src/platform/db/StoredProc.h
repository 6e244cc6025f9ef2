#pragma once
// A stored routine of the database called by name, with IN, OUT, IN OUT and result parameters.
#include <QObject>
#include <QString>
#include <QPointer>
#include "platform/db/Database.h"
#include "platform/db/Params.h"

namespace plat::db {

class Database;

class StoredProc : public QObject {
public:
    explicit StoredProc(QObject* parent = nullptr);
    explicit StoredProc(Database* db, QObject* parent = nullptr);

    QString storedProcName;                 // "KALVO.PKG_X.PROC"
    QString databaseName = QStringLiteral("Data_Base");
    Params params;                          // declared in the routine's order; a Result one first
    Param& param(const QString& name) { return params.byName(name); }
    // Calls the routine; out, in-out and result values are read back into the parameters.
    void execProc();
    void setDatabase(Database* db) { database_ = db; }
    Database* database() const;
    // The block the call runs as (for messages and tests).
    QString callText() const;

private:
    QPointer<Database> database_;
};

} // namespace plat::db
