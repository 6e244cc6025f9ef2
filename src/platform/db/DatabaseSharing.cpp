#include "platform/db/DatabaseSharing.h"

#include <sqlite3.h>
#include "engine/connection.h"
#include "platform/db/Database.h"

namespace plat::db {

void shareWritesWithOtherSessions(Database& db)
{
    sqlite3* h = db.connection().handle();
    // The journal cannot change while another session holds the file; the file keeps the mode
    // of an earlier call, and the wait covers the rest.
    sqlite3_exec(h, "PRAGMA journal_mode = WAL", nullptr, nullptr, nullptr);
    sqlite3_busy_timeout(h, 15000);
}

} // namespace plat::db
