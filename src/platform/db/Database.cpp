/*
 * Holds the database session: it opens or adopts a connection, hands it to callers, and closes the
 * attached datasets before letting it go. The constructor and destructor keep a list of live
 * instances, from which find() picks by name. Datasets add and remove themselves through attach
 * and detach. Work on the connection goes through connection(), which throws while there is none.
 */
#include "platform/db/Database.h"
#include <algorithm>
#include "engine/connection.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"

namespace plat::db {

namespace {
std::vector<Database*>& registry()
{
    static std::vector<Database*> r;
    return r;
}
} // namespace

Database::Database(const QString& databaseName, QObject* parent) : QObject(parent), name_(databaseName)
{
    setObjectName(databaseName);
    registry().push_back(this);
}

Database::~Database()
{
    auto& r = registry();
    r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

Database* Database::find(const QString& name)
{
    // The list is in order of construction, so of two databases with the same name the older one
    // is returned.
    for (Database* d : registry())
        if (d->name_.compare(name, Qt::CaseInsensitive) == 0) return d;
    return nullptr;
}

QString Database::param(const QString& name) const
{
    for (const QString& line : params) {
        qsizetype eq = line.indexOf(u'=');
        if (eq < 0) continue;
        // The first matching line wins. The value is all that follows the first '=', untrimmed:
        // "PATH=a=b" gives "a=b".
        if (line.left(eq).trimmed().compare(name, Qt::CaseInsensitive) == 0) return line.mid(eq + 1);
    }
    return {};
}

void Database::adopt(sqlite3* handle)
{
    if (!handle) throw DatabaseError(QStringLiteral("No database handle to adopt"));
    adopt(engine::Connection::adopt(handle));
}

void Database::adopt(std::shared_ptr<engine::Connection> connection)
{
    // Adopting the connection already held must not close its datasets. A different one goes
    // through close(), so onBeforeDisconnect still runs for the old session.
    if (conn_ && conn_ != connection) close();
    conn_ = std::move(connection);
}

void Database::release()
{
    // The datasets close while the connection still exists. Unlike close(), this does not run
    // onBeforeDisconnect.
    closeDataSets();
    conn_.reset();
}

void Database::open()
{
    if (conn_) return;
    QString path = param(QStringLiteral("PATH"));
    if (path.isEmpty()) path = param(QStringLiteral("DATABASE NAME"));
    if (path.isEmpty()) path = param(QStringLiteral("SERVER NAME"));
    if (path.isEmpty()) throw DatabaseError("Database " + name_ + ": no database file in the parameters");
    conn_ = engine::Connection::open(path.toStdString());
    if (onAfterConnect) {
        try {
            onAfterConnect(*this);
        } catch (...) {
            // The connection is already set while the handler runs, so the handler can use it.
            // When it throws, the session goes back to unconnected and open() can be tried again.
            conn_.reset();
            throw;
        }
    }
}

void Database::close()
{
    if (!conn_) return;
    if (onBeforeDisconnect) onBeforeDisconnect(*this);
    closeDataSets();
    conn_.reset();
}

engine::Connection& Database::connection() const
{
    if (!conn_) throw DatabaseError("Database " + name_ + " is not connected");
    return *conn_;
}

void Database::startTransaction()
{
    // inTransaction() is false without a connection, so an unconnected session gets its error from
    // connection() on the next step.
    if (inTransaction()) throw DatabaseError(QStringLiteral("A transaction is already active"));
    connection().begin();
}

void Database::commit() { connection().commit(); }
void Database::rollback() { connection().rollback(); }
bool Database::inTransaction() const { return conn_ && conn_->inTransaction(); }

void Database::closeDataSets()
{
    // Loops over a copy, because a dataset that detaches while closing would change dataSets_
    // under the loop.
    auto copy = dataSets_;
    for (DataSet* ds : copy) ds->close();
}

void Database::attach(DataSet* ds)
{
    // A dataset is listed once however often it attaches.
    if (std::find(dataSets_.begin(), dataSets_.end(), ds) == dataSets_.end()) dataSets_.push_back(ds);
}

void Database::detach(DataSet* ds)
{
    dataSets_.erase(std::remove(dataSets_.begin(), dataSets_.end(), ds), dataSets_.end());
}

} // namespace plat::db
