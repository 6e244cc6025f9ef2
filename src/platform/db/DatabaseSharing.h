#pragma once
// Sessions of the library on the same company file that write one after the other.

namespace plat::db {

class Database;

// Lets the session and the other sessions on the same company file write one after the other
// without failing: the file's write-ahead journal (kept by the file once set) and a wait for a
// session that is writing. Throws when the session is not connected.
void shareWritesWithOtherSessions(Database& db);

} // namespace plat::db
