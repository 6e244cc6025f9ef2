#pragma once
// The write lock of a session's transaction, taken before its first write or savepoint.

struct sqlite3;

namespace engine {

// A transaction that has only read sees what other sessions committed since, as each statement
// of the ERP's database does: before its first write (or savepoint) it takes the write lock, and
// when another session committed after its first read it begins again on what is committed now
// (it has written nothing, so nothing is lost). Does nothing outside a transaction or once the
// transaction writes; a lock still held by another session is left to the statement to report.
void takeWriteLock(sqlite3* db);

} // namespace engine
