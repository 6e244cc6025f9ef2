#pragma once
// Oracle built-in functions registered on a SQLite connection, with Oracle's semantics.
#include <cstddef>
struct sqlite3;
struct sqlite3_context;

namespace engine {
class Connection;
// Registers NVL, NVL2, DECODE, TO_CHAR, TO_DATE, TO_NUMBER, TRUNC, ROUND, LPAD, RPAD, SUBSTR,
// INSTR, LENGTH, UPPER, LOWER, INITCAP, TRIM/LTRIM/RTRIM, REPLACE, TRANSLATE, CHR, ASCII, MOD,
// CEIL, FLOOR, ABS, SIGN, POWER, GREATEST, LEAST, ADD_MONTHS, LAST_DAY, MONTHS_BETWEEN and the
// engine's helpers (ORA_SYSDATE, ORA_CONCAT, ORA_NEXTVAL, ORA_CURRVAL, ORA_EXTRACT, ORA_USER,
// ORA_UID, ORA_DATEVAL, ORA_DATETEXT, ORA_DIVISOR, the aggregate ORA_LISTAGG). `conn` gives the session state (SYSDATE offset, date format, sequences).
void registerBuiltins(sqlite3* db, Connection* conn);

// Sets a function's text result of n bytes, kept by SQLite with its terminator:
// SQLite marks a result terminated only when it measures the text itself, and a function that
// reads an unterminated one next (SUBSTR of a routine's result, LOWER of that) reallocates it to
// add one. `terminated`: p[n] is readable and zero.
void setTextResult(sqlite3_context* ctx, const char* p, std::size_t n, bool terminated);
} // namespace engine
