#pragma once
// ALTER TABLE of the Oracle dialect: ADD, MODIFY (length or precision), DROP COLUMN and RENAME
// COLUMN.
#include <string_view>

namespace engine {

class Connection;

// Runs one ALTER TABLE statement as written. The table is rebuilt with its new definition in one
// step (its rows, row ids, indexes and triggers are kept), so the declared types the datasets read
// are those of the new definition. Fails with Oracle's errors and changes nothing on failure:
// ORA-00942 missing table, ORA-00904 missing column, ORA-01430 column already there, ORA-00957 a
// column named twice, ORA-01758 NOT NULL without default on a table with rows, ORA-01441 length
// too small for a stored value, ORA-01440 smaller precision or scale on a column with values,
// ORA-01439 other type on a column with values, ORA-12983 dropping every column, ORA-12991
// dropping a column of a constraint over several columns. RENAME COLUMN keeps the column's rows,
// type, indexes and constraints; a missing column gives ORA-00904, a name already taken ORA-00957.
void alterTable(Connection& conn, std::string_view oracleSql);
// The checks that need no database: a form the engine does not run fails naming it (ORA-03001).
void checkAlterTable(std::string_view oracleSql);

} // namespace engine
