#pragma once
// Oracle built-in functions registered on a SQLite connection, with Oracle's semantics.
struct sqlite3;

namespace engine {
class Connection;
// Registers NVL, NVL2, DECODE, TO_CHAR, TO_DATE, TO_NUMBER, TRUNC, ROUND, LPAD, RPAD, SUBSTR,
// INSTR, LENGTH, UPPER, LOWER, INITCAP, TRIM/LTRIM/RTRIM, REPLACE, TRANSLATE, CHR, ASCII, MOD,
// CEIL, FLOOR, ABS, SIGN, POWER, GREATEST, LEAST, ADD_MONTHS, LAST_DAY, MONTHS_BETWEEN and the
// engine's helpers (ORA_SYSDATE, ORA_CONCAT, ORA_NEXTVAL, ORA_CURRVAL, ORA_EXTRACT, ORA_USER,
// ORA_UID, ORA_DATEVAL, ORA_DATETEXT, ORA_DIVISOR, the aggregate ORA_LISTAGG). `conn` gives the session state (SYSDATE offset, date format, sequences).
void registerBuiltins(sqlite3* db, Connection* conn);
} // namespace engine
