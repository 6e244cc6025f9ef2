/*
 * Runs a stored routine by wrapping its name in a small block with one named placeholder per
 * parameter. The prepared statement's placeholders are matched to the parameter list by name, once
 * to bind the inputs and again after the run to store the results.
 */
#include "platform/db/StoredProc.h"
#include "engine/connection.h"
#include "platform/db/Database.h"

namespace plat::db {

StoredProc::StoredProc(QObject* parent) : QObject(parent) {}
StoredProc::StoredProc(Database* db, QObject* parent) : QObject(parent), database_(db) {}

Database* StoredProc::database() const
{
    // A QPointer turns null when its object is destroyed, so the look-up by name then takes over.
    if (database_) return database_.data();
    return Database::find(databaseName);
}

QString StoredProc::callText() const
{
    QString result;
    QStringList args;
    for (int i = 0; i < params.count(); ++i) {
        const Param& p = params[i];
        // A result goes left of the assignment: R with arguments A and B gives "BEGIN :R :=
        // PROC(:A, :B); END;".
        if (p.paramType == ParamType::Result) result = u':' + p.name();
        else args << u':' + p.name();
    }
    QString call = storedProcName.trimmed();
    if (!args.isEmpty()) call += u'(' + args.join(QStringLiteral(", ")) + u')';
    return QStringLiteral("BEGIN ") + (result.isEmpty() ? QString() : result + QStringLiteral(" := ")) + call +
           QStringLiteral("; END;");
}

void StoredProc::execProc()
{
    if (storedProcName.trimmed().isEmpty()) throw DatabaseError(QStringLiteral("No stored procedure name"));
    Database* db = database();
    if (!db) throw DatabaseError("Database '" + databaseName + "' not found");
    auto st = db->connection().prepare(callText().toStdString());
    for (int i = 0; i < st->paramCount(); ++i) {
        const Param* p = params.find(QString::fromStdString(st->paramName(i)));
        const bool outOnly = p && (p->paramType == ParamType::Output || p->paramType == ParamType::Result);
        // Output-only parameters and unlisted names get an empty value, so nothing left from an
        // earlier call is sent.
        st->bind(i, p && !outOnly ? p->toEngine() : engine::Value());
    }
    st->execute();
    for (int i = 0; i < st->paramCount(); ++i) {
        Param* p = params.find(QString::fromStdString(st->paramName(i)));
        if (p && (p->paramType == ParamType::Output || p->paramType == ParamType::InputOutput ||
                  p->paramType == ParamType::Result))
            p->setFromEngine(st->boundValue(i));
    }
}

} // namespace plat::db
