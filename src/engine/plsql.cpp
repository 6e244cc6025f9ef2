/*
 * Parses an Oracle anonymous block into a tree of statements and runs it on SQLite. parseBlock
 * collects the binds, then the Parser fills a Program with slots for variables, records and
 * cursors, resolves names to indexes and translates the embedded SQL. Each execute makes a new Ctx
 * for the run's values and walks the tree inside a Savepoint, which undoes the work when an error
 * escapes. Prepared statements stay in the Program between runs, so other run-time state belongs
 * in Ctx, not in the nodes. The functions at the end read column and key types from SQLite's
 * schema.
 */
#include "plsql.h"
#include <sqlite3.h>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <optional>
#include "column_type.h"
#include "connection.h"
#include "dates.h"
#include "error.h"
#include "registry.h"
#include "translator.h"
#include "write_lock.h"

// Anonymous blocks are parsed once into a small tree and run by walking it. Cursors read their
// rows when they are opened; records are one local per field. Every SQL statement
// and every expression that is not a plain bind or literal becomes a translation of its own
// ("SELECT <expr> FROM DUAL"), prepared on first use and kept for the next runs. Local variables
// and the binds of the block are bound into those statements by slot.

namespace engine {

namespace {

// ---------------------------------------------------------------------------------------------
// Variables

enum class VarType { Any, Number, Text, Date };

// The rules a slot puts on what is stored in it; Ctx::set applies them through coerce. A maxLen of
// -1 means no limit. constant is checked while parsing, in assignable, and not at run time, which
// lets LoopStmt write its index and BlockStmt write SQLCODE straight into the slot.
struct LocalDef {
    std::string name;    // upper case
    VarType type = VarType::Any;
    long maxLen = -1;    // VARCHAR2(n): characters
    bool constant = false, notNull = false;
};

// Attributes of cursors: c%FOUND, c%NOTFOUND, c%ROWCOUNT, c%ISOPEN (SQL%... for the implicit one).
enum class Attr { None, Found, NotFound, RowCount, IsOpen };

// A name resolved to an index while parsing. Without an attribute, local chooses between
// Ctx::locals and Ctx::binds; with one, index is a cursor number and local is not looked at.
// Indexes, unlike pointers, stay valid while the Program's vectors grow and when it is moved into
// PlsqlBlock.
struct Ref {
    bool local = false;
    std::size_t index = 0;   // bind, local slot, or cursor (kImplicitCursor: SQL%)
    Attr attr = Attr::None;
};

// Implicit locals of every block.
constexpr std::size_t kSqlCode = 0, kSqlErrm = 1, kRowCount = 2;
// The largest index, which no real cursor can reach. Ctx::attribute has to test for it before it
// indexes the cursors.
constexpr std::size_t kImplicitCursor = std::size_t(-1);

// Locals and cursor attributes travel through the translator as parameters whose names the
// tokenizer can never produce.
const std::string kLocalPrefix = "\x01L", kAttrPrefix = "\x01A";

// Counts characters, not bytes: continuation bytes have the form 10xxxxxx and are left out. "Zoë"
// has four bytes and gives 3, so it fits a VARCHAR2(3).
std::size_t utf8Length(const std::string& s)
{
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

// Converts a value to the type of the variable that receives it, or raises the PL/SQL error. NULL
// skips the conversions and is refused only by NOT NULL variables. Variables of type Any take the
// value as it is.
Value coerce(const LocalDef& d, Value v)
{
    if (v.isNull()) {
        if (d.notNull) throw Error(6502, "PL/SQL: numeric or value error: NULL value assigned to NOT NULL variable " + d.name);
        return v;
    }
    switch (d.type) {
    case VarType::Any: return v;
    case VarType::Number:
        if (v.isText()) {
            std::string t = v.asText();
            std::size_t b = t.find_first_not_of(" \t"), e = t.find_last_not_of(" \t");
            t = b == std::string::npos ? std::string() : t.substr(b, e - b + 1);
            char* end = nullptr;
            double d2 = std::strtod(t.c_str(), &end);
            // strtod stops at the first character it cannot read, so end must point at the
            // terminator: '12' passes and '12x' raises 6502. Empty text needs its own test,
            // because strtod consumes nothing there and end points at the terminator too.
            if (t.empty() || *end != '\0')
                throw Error(6502, "PL/SQL: numeric or value error: character to number conversion error");
            // Text without a point or exponent becomes an integer, other text a real: ' 42 ' gives
            // 42 and '1e3' gives 1000.0. The limit of 9e18 keeps the cast inside the 64-bit range,
            // which ends near 9.22e18.
            if (t.find_first_of(".eE") == std::string::npos && std::fabs(d2) < 9e18) return Value(std::int64_t(d2));
            return Value(d2);
        }
        return v;
    case VarType::Text: {
        // Numbers are turned into text first, so the length limit applies to their digits as well:
        // 1234 assigned to a VARCHAR2(3) raises 6502.
        if (v.isNumber()) v = Value(v.asText());
        if (d.maxLen >= 0 && v.isText() && utf8Length(v.asText()) > std::size_t(d.maxLen))
            throw Error(6502, "PL/SQL: numeric or value error: character string buffer too small");
        return v;
    }
    case VarType::Date:
        if (v.isText()) {
            if (auto day = dates::parseSessionDate(v.asText())) return Value(*day);
            throw Error(1861, "literal does not match format string");
        }
        return v;
    }
    return v;
}

// ---------------------------------------------------------------------------------------------
// Run-time state of one execution

struct Program;
class Savepoint;

// An open cursor: its rows are read when it is opened, so what the loop body changes does not
// change what the cursor returns (as Oracle's read consistency promises).
struct CursorState {
    bool open = false;
    std::vector<std::string> names;
    std::vector<std::vector<Value>> rows;
    // Index of the row the next FETCH takes. The rows before it have already been emptied by
    // fetchRow.
    std::size_t next = 0;
    std::int64_t fetched = 0;
    int found = -1;   // -1 before the first FETCH
};

// The state of one run; the Program it refers to is shared by the runs of the block. binds is the
// caller's own vector, so an assignment to :name reaches the caller at once and is not taken back
// when the savepoint undoes the database changes.
struct Ctx {
    Connection& conn;
    std::vector<Value>& binds;
    std::vector<Value> locals;
    const Program& prog;
    std::exception_ptr current;   // the error a handler is running for (RAISE;)
    Savepoint* savepoint = nullptr;
    std::vector<CursorState> cursors;
    bool exiting = false;         // EXIT ran: statements are skipped up to the innermost loop

    Value get(const Ref& r) const
    {
        if (r.attr != Attr::None) return attribute(r);
        return r.local ? locals[r.index] : binds[r.index];
    }
    void set(const Ref& r, Value v);
    Value attribute(const Ref& r) const;
};

// SQL%FOUND and SQL%NOTFOUND are worked out from the last row count and are NULL until a statement
// has set it. For a named cursor %ISOPEN must be answered before the open check, since the other
// attributes raise 1001 on a closed cursor. After a FETCH that got a row found is 1, so %NOTFOUND
// gives 1 - 1 = 0.
Value Ctx::attribute(const Ref& r) const
{
    if (r.index == kImplicitCursor) {
        const Value& n = locals[kRowCount];
        switch (r.attr) {
        case Attr::Found: return n.isNull() ? Value() : Value(n.asInteger() > 0 ? 1 : 0);
        case Attr::NotFound: return n.isNull() ? Value() : Value(n.asInteger() > 0 ? 0 : 1);
        case Attr::RowCount: return n;
        default: return Value(0);   // SQL%ISOPEN is always false
        }
    }
    const CursorState& s = cursors[r.index];
    if (r.attr == Attr::IsOpen) return Value(s.open ? 1 : 0);
    if (!s.open) throw Error(1001, "invalid cursor");
    switch (r.attr) {
    case Attr::Found: return s.found < 0 ? Value() : Value(s.found);
    case Attr::NotFound: return s.found < 0 ? Value() : Value(1 - s.found);
    default: return Value(s.fetched);
    }
}

// ---------------------------------------------------------------------------------------------
// Compiled SQL of the block

struct Sql {
    std::shared_ptr<const Translation> tr;
    std::vector<Ref> args;                 // one per tr->params
    std::string deferredError;             // translation failed: raised when the statement runs
    int deferredCode = 0;
    std::unique_ptr<Statement> stmt;
    // The connection stmt was prepared on. A run on a different one has to prepare it again.
    Connection* conn = nullptr;
    // Set while a StatementUse holds stmt, so that a nested run of the same block prepares a
    // statement of its own instead of resetting the one in use.
    bool busy = false;
};

// Hands out the cached statement of a Sql, or a private one when it is already running
// (a routine that runs the same block again).
class StatementUse {
public:
    // Takes a statement and binds the current values to it. A translation error kept by compile is
    // raised here, at run time, where a handler of the block can take it. The destructor gives the
    // cached statement back, so an object of this class should live no longer than the reading of
    // its rows.
    StatementUse(Sql& s, Ctx& c) : sql_(s)
    {
        if (!s.deferredError.empty()) throw Error(s.deferredError, s.deferredCode);
        if (s.busy) {
            own_ = c.conn.prepare(s.tr);
            st_ = own_.get();
        } else {
            if (!s.stmt || s.conn != &c.conn) {
                s.stmt = c.conn.prepare(s.tr);
                s.conn = &c.conn;
            }
            st_ = s.stmt.get();
            // A constructor that throws gets no destructor call, so the catch below has to clear
            // busy itself. Otherwise later runs would take the statement for running and prepare a
            // private one each time.
            s.busy = true;
            mine_ = true;
        }
        try {
            // args follows the order of the translation's parameters, so argument i belongs to
            // parameter i. The values are read anew for each use, which is how a loop condition
            // sees what the body changed.
            for (std::size_t i = 0; i < s.args.size(); ++i) st_->bind(int(i), c.get(s.args[i]));
        } catch (...) {   // an attribute of a closed cursor
            if (mine_) s.busy = false;
            throw;
        }
    }
    ~StatementUse()
    {
        if (mine_) sql_.busy = false;
    }
    StatementUse(const StatementUse&) = delete;
    StatementUse& operator=(const StatementUse&) = delete;
    Statement& operator*() { return *st_; }
    Statement* operator->() { return st_; }

private:
    Sql& sql_;
    std::unique_ptr<Statement> own_;
    Statement* st_ = nullptr;
    bool mine_ = false;
};

// A value source: constant, variable, or a one-row query.
struct Expr {
    enum Kind { Const, Var, Query } kind = Const;
    Value constant;
    Ref ref;
    std::unique_ptr<Sql> sql;

    // Constants and variables are answered without SQL. A query gives the first column of its
    // first row, or NULL when it returns no row. It is reset after reading, because the statement
    // is kept for later runs and should not stay in the middle of its result.
    Value eval(Ctx& c) const
    {
        switch (kind) {
        case Const: return constant;
        case Var: return c.get(ref);
        case Query: break;
        }
        StatementUse st(*sql, c);
        st->reset();
        Value v = st->next() ? st->column(0) : Value();
        st->reset();
        return v;
    }
};

// ---------------------------------------------------------------------------------------------
// Statements

struct Stmt {
    virtual ~Stmt() = default;
    virtual void run(Ctx& c) const = 0;
};
using Stmts = std::vector<std::unique_ptr<Stmt>>;

// EXIT travels as a flag, not as an exception. Once it is set, each enclosing list stops after its
// current statement, up to LoopStmt::pass, which clears it. IF and nested blocks need no code of
// their own for this, because they return into such a list.
void runList(const Stmts& list, Ctx& c)
{
    for (const auto& s : list) {
        s->run(c);
        if (c.exiting) return;
    }
}

// NULL counts as false, so an unknown condition does not run its branch. Conditions built by
// Parser::condition give 1 or 0.
bool isTrue(const Value& v) { return !v.isNull() && v.asInteger() == 1; }

struct NullStmt final : Stmt {
    void run(Ctx&) const override {}
};

struct TransactionStmt final : Stmt {
    bool commit = true;
    void run(Ctx& c) const override;
};

struct DmlStmt final : Stmt {
    std::unique_ptr<Sql> sql;
    void run(Ctx& c) const override
    {
        StatementUse st(*sql, c);
        long long n = st->execute();
        // Feeds SQL%ROWCOUNT, SQL%FOUND and SQL%NOTFOUND. It is written after the statement has
        // succeeded, so a failing one leaves the earlier count in place.
        c.locals[kRowCount] = Value(std::int64_t(n));
    }
};

constexpr std::size_t kNoRecord = std::size_t(-1);

// Targets of INTO: variables, or one whole record.
struct Into {
    std::vector<Ref> refs;
    // When this is set, refs is empty: intoList accepts either one whole record or a list of
    // single targets.
    std::size_t record = kNoRecord;
};
// Stores a row (with its column names, used by records of cursors) into the targets.
void assignRow(Ctx& c, const Into& into, const std::vector<std::string>& names, const std::vector<Value>& row);

// Reads one row and then asks for a second, since exactly one is allowed. No row raises 1403 and a
// second one raises 1422, in both cases before a target has changed. The inner scope gives the
// statement back before assignRow, whose conversions can raise errors of their own.
struct SelectIntoStmt final : Stmt {
    std::unique_ptr<Sql> sql;
    Into into;
    void run(Ctx& c) const override
    {
        std::vector<Value> row;
        std::vector<std::string> names;
        {
            StatementUse st(*sql, c);
            st->reset();
            if (!st->next()) {
                st->reset();
                c.locals[kRowCount] = Value(0);
                throw Error(1403, "no data found");
            }
            int n = st->columnCount();
            for (int i = 0; i < n; ++i) {
                row.push_back(st->column(i));
                if (into.record != kNoRecord) names.push_back(st->columnName(i));
            }
            bool more = st->next();
            st->reset();
            if (more) throw Error(1422, "exact fetch returns more than requested number of rows");
        }
        assignRow(c, into, names, row);
        c.locals[kRowCount] = Value(1);
    }
};

struct AssignStmt final : Stmt {
    Ref target;
    Expr value;
    void run(Ctx& c) const override { c.set(target, value.eval(c)); }
};

struct CallArg {
    ParamMode mode = ParamMode::In;
    Expr value;    // In and InOut: what is passed
    Ref target;    // Out and InOut: where the result goes
};

struct CallStmt final : Stmt {
    const Routine* routine = nullptr;
    std::string link;   // the routine runs at this link (empty: the connection's own file)
    std::vector<CallArg> args;
    void run(Ctx& c) const override;
};

struct IfStmt final : Stmt {
    std::vector<std::pair<Expr, Stmts>> branches;
    Stmts otherwise;
    // Conditions are evaluated in order and only until one is true, so a later one that would
    // raise an error is not reached.
    void run(Ctx& c) const override
    {
        for (const auto& [cond, body] : branches) {
            if (isTrue(cond.eval(c))) {
                runList(body, c);
                return;
            }
        }
        runList(otherwise, c);
    }
};

struct RaiseAppStmt final : Stmt {
    Expr code, message;
    void run(Ctx& c) const override
    {
        // The code must lie between -20999 and -20000. Error holds codes without the sign, so
        // -20001 is thrown as 20001, and a handler sees it as SQLCODE -20001 again. The message is
        // evaluated only after the code has passed the test.
        Value cv = code.eval(c);
        std::int64_t n = cv.asInteger();
        if (cv.isNull() || n > -20000 || n < -20999)
            throw Error(21000, "error number argument to raise_application_error of " +
                                   (cv.isNull() ? std::string("NULL") : cv.asText()) + " is out of range");
        throw Error(int(-n), message.eval(c).asText());
    }
};

struct RaiseStmt final : Stmt {
    int code = -1;          // -1: re-raise the error being handled
    std::string text;
    void run(Ctx& c) const override
    {
        // Rethrowing the stored exception keeps its code and text. The parser accepts RAISE
        // without a name only inside a handler, and BlockStmt sets current for as long as a
        // handler runs.
        if (code < 0) {
            if (c.current) std::rethrow_exception(c.current);
            throw Error(6510, "PL/SQL: unhandled user-defined exception");
        }
        throw Error(code, text);
    }
};

struct Handler {
    std::vector<int> codes;
    bool others = false;
    Stmts body;
};

struct Decl {
    std::size_t slot;
    std::optional<Expr> init;
};

struct BlockStmt final : Stmt {
    std::vector<Decl> decls;
    std::vector<std::size_t> cursors, records;   // declared here: closed / emptied on each entry
    Stmts body;
    std::vector<Handler> handlers;
    void run(Ctx& c) const override;
};

// ----- Cursors and loops

struct OpenStmt final : Stmt {
    std::size_t cursor = 0;
    std::vector<Expr> args;
    void run(Ctx& c) const override;
};

struct FetchStmt final : Stmt {
    std::size_t cursor = 0;
    Into into;
    void run(Ctx& c) const override;
};

struct CloseStmt final : Stmt {
    std::size_t cursor = 0;
    void run(Ctx& c) const override;
};

struct ExitStmt final : Stmt {
    std::optional<Expr> when;
    void run(Ctx& c) const override
    {
        if (!when || isTrue(when->eval(c))) c.exiting = true;
    }
};

struct LoopStmt final : Stmt {
    enum Kind { Plain, While, Numeric, CursorFor } kind = Plain;
    Expr cond;                        // While
    Expr low, high;                   // Numeric: bounds, evaluated once
    bool reverse = false;
    std::size_t var = 0;              // Numeric: the index variable's slot
    std::size_t cursor = 0;           // CursorFor
    std::vector<Expr> args;
    Into record;                      // CursorFor: the loop's record
    Stmts body;
    void run(Ctx& c) const override;
    // One pass of the body; false when EXIT ended the loop.
    bool pass(Ctx& c) const
    {
        runList(body, c);
        if (!c.exiting) return true;
        // Clearing the flag ends this loop only: an EXIT in an inner loop leaves the outer loop
        // running.
        c.exiting = false;
        return false;
    }
};

// ---------------------------------------------------------------------------------------------

struct CursorDef {
    std::string name;
    std::unique_ptr<Sql> sql;
    std::vector<std::size_t> params;              // local slots of the parameters
    std::vector<std::optional<Expr>> defaults;
};

// A record: one local slot per field. Records of a table (%ROWTYPE) know their fields and take
// rows by position; records of a cursor get the fields the block uses and take them by name.
struct RecordDef {
    std::string name;
    bool byName = false;
    std::size_t cursor = kNoRecord;               // byName: the cursor whose rows it takes
    std::vector<std::pair<std::string, std::size_t>> fields;
};

struct Program {
    std::vector<std::string> params;
    std::vector<LocalDef> locals;
    std::vector<CursorDef> cursors;
    std::vector<RecordDef> records;
    std::unique_ptr<BlockStmt> root;
};

void checkCount(std::size_t values, std::size_t targets)
{
    if (values < targets) throw Error(947, "not enough values");
    if (values > targets) throw Error(913, "too many values");
}

// Column names are compared without regard to case, and of two columns with the same name the
// first one counts. kNoRecord stands for "not found" here.
std::size_t columnOf(const std::vector<std::string>& names, const std::string& field)
{
    for (std::size_t i = 0; i < names.size(); ++i)
        if (iequals(names[i], field)) return i;
    return kNoRecord;
}

[[noreturn]] void noComponent(const std::string& field)
{
    throw Error(6550, "PLS-00302: component '" + field + "' must be declared");
}

// Stores by position into a target list or a table's record, where the number of columns must
// match exactly, and by name into a cursor's record, where columns the block does not use are
// passed over. The count is checked before the first store. Each value then goes through coerce,
// so a conversion error at the third column leaves the first two stored.
void assignRow(Ctx& c, const Into& into, const std::vector<std::string>& names, const std::vector<Value>& row)
{
    if (into.record == kNoRecord) {
        checkCount(row.size(), into.refs.size());
        for (std::size_t i = 0; i < row.size(); ++i) c.set(into.refs[i], row[i]);
        return;
    }
    const RecordDef& r = c.prog.records[into.record];
    if (!r.byName) {
        checkCount(row.size(), r.fields.size());
        for (std::size_t i = 0; i < row.size(); ++i) c.set(Ref{true, r.fields[i].second}, row[i]);
        return;
    }
    for (const auto& [field, slot] : r.fields) {
        std::size_t k = columnOf(names, field);
        if (k == kNoRecord) noComponent(field);
        c.set(Ref{true, slot}, row[k]);
    }
}

// Runs the query to its end and keeps the rows in memory. Parameters are stored first, because the
// query binds them from their local slots; one without an argument takes its default, which
// cursorArgs has checked while parsing. The new state is built apart and moved in last, so a
// failing query leaves the cursor closed.
void openCursor(Ctx& c, std::size_t id, const std::vector<Expr>& args)
{
    const CursorDef& d = c.prog.cursors[id];
    if (c.cursors[id].open) throw Error(6511, "PL/SQL: cursor already open");
    for (std::size_t i = 0; i < d.params.size(); ++i)
        c.set(Ref{true, d.params[i]}, i < args.size() ? args[i].eval(c) : d.defaults[i] ? d.defaults[i]->eval(c) : Value());
    CursorState s;
    {
        StatementUse st(*d.sql, c);
        st->reset();
        int n = st->columnCount();
        for (int i = 0; i < n; ++i) s.names.push_back(st->columnName(i));
        while (st->next()) {
            std::vector<Value> row;
            row.reserve(std::size_t(n));
            for (int i = 0; i < n; ++i) row.push_back(st->column(i));
            s.rows.push_back(std::move(row));
        }
        st->reset();
    }
    // Checked at opening, so a field the query does not return raises 6550 even when there are no
    // rows. If the query gives ID and NAME and the block uses r.CITY, OPEN fails here.
    for (const auto& r : c.prog.records)
        if (r.byName && r.cursor == id)
            for (const auto& f : r.fields)
                if (columnOf(s.names, f.first) == kNoRecord) noComponent(f.first);
    s.open = true;
    c.cursors[id] = std::move(s);
}

CursorState& openState(Ctx& c, std::size_t id)
{
    CursorState& s = c.cursors[id];
    if (!s.open) throw Error(1001, "invalid cursor");
    return s;
}

// Next row of an open cursor into `into`; false (and %NOTFOUND) when there is none.
bool fetchRow(Ctx& c, CursorState& s, const Into& into)
{
    // Past the last row the targets keep their values and the count stays: after two rows, a third
    // FETCH sets %NOTFOUND to 1 and leaves %ROWCOUNT at 2.
    if (s.next >= s.rows.size()) {
        s.found = 0;
        return false;
    }
    // The row is stored before the position moves on and before it is emptied. An error in a
    // conversion therefore leaves it in place, not counted as fetched.
    assignRow(c, into, s.names, s.rows[s.next]);
    std::vector<Value>().swap(s.rows[s.next]);   // fetched rows are not needed again
    ++s.next;
    ++s.fetched;
    s.found = 1;
    return true;
}

void OpenStmt::run(Ctx& c) const { openCursor(c, cursor, args); }
// The result of fetchRow is dropped because running out of rows is not an error; the block learns
// of it from c%NOTFOUND.
void FetchStmt::run(Ctx& c) const { fetchRow(c, openState(c, cursor), into); }
// openState raises 1001 when the cursor is not open. Assigning a fresh state also frees the rows
// that were not fetched.
void CloseStmt::run(Ctx& c) const { openState(c, cursor) = CursorState{}; }

// A bound of a numeric FOR loop: rounded to an integer of the PLS_INTEGER range.
std::int64_t loopBound(Value v)
{
    // Text is converted as for a NUMBER variable, so '3' works as a bound. llround takes halves
    // away from zero: 2.5 gives 3 and -2.5 gives -3.
    v = coerce(LocalDef{"", VarType::Number}, std::move(v));
    if (v.isNull()) throw Error(6502, "PL/SQL: numeric or value error");
    double d = v.asReal();
    if (std::fabs(d) > 2147483647.0) throw Error(1426, "numeric overflow");
    return std::llround(d);
}

void LoopStmt::run(Ctx& c) const
{
    switch (kind) {
    case Plain:
        while (pass(c)) {}
        return;
    case While:
        while (isTrue(cond.eval(c)) && pass(c)) {}
        return;
    case Numeric: {
        // Both bounds are fixed before the first pass, so the body cannot move them. Bounds 1 and
        // 3 give 1, 2, 3, or 3, 2, 1 with REVERSE; a low bound above the high one gives no pass.
        // The 64-bit counter can step past 2147483647 without overflow.
        std::int64_t lo = loopBound(low.eval(c)), hi = loopBound(high.eval(c));
        for (std::int64_t i = reverse ? hi : lo; reverse ? i >= lo : i <= hi; reverse ? --i : ++i) {
            c.locals[var] = Value(i);
            if (!pass(c)) return;
        }
        return;
    }
    case CursorFor: {
        openCursor(c, cursor, args);
        // Closes the cursor at the end of the rows, on EXIT and on an error. The body can also run
        // CLOSE on a named cursor, so the loop asks whether it is still open before it fetches
        // again.
        struct Close {
            CursorState& s;
            ~Close() { s = CursorState{}; }
        } close{c.cursors[cursor]};
        while (close.s.open && fetchRow(c, close.s, record))
            if (!pass(c)) return;
        return;
    }
    }
}

// Locals go through coerce with the definition of their slot, while binds have no declared type
// and are stored as given. The attribute of r is not looked at, so r must not be a cursor
// attribute; assignable ensures this while parsing.
void Ctx::set(const Ref& r, Value v)
{
    if (r.local) locals[r.index] = coerce(prog.locals[r.index], std::move(v));
    else binds[r.index] = std::move(v);
}

// Oracle's error code as PL/SQL sees it; 0 when the failure carries none.
int codeOf(const std::exception& e)
{
    if (auto* err = dynamic_cast<const Error*>(&e)) return err->code();
    return 0;
}

// The block's cursors are closed by a destructor: on normal end, on EXIT and on errors, but not
// before the handler has finished, which may still use them. Variables and records are reset on
// each entry, because a block inside a loop uses the same slots again and must not see the values
// of the last pass.
void BlockStmt::run(Ctx& c) const
{
    struct CloseCursors {
        Ctx& c;
        const std::vector<std::size_t>& ids;
        ~CloseCursors()
        {
            for (std::size_t id : ids) c.cursors[id] = CursorState{};
        }
    } closeCursors{c, cursors};
    for (std::size_t r : records)
        for (const auto& f : c.prog.records[r].fields) c.locals[f.second] = Value();
    // Errors in the declarations go to the enclosing block, as in Oracle.
    for (const auto& d : decls) {
        // Cleared directly, since Ctx::set would refuse NULL for a NOT NULL variable. The
        // initialiser then goes through the usual checks and can use what was declared before it.
        c.locals[d.slot] = Value();
        if (d.init) c.set(Ref{true, d.slot}, d.init->eval(c));
    }
    if (handlers.empty()) {
        runList(body, c);
        return;
    }
    std::exception_ptr caught;
    const Handler* chosen = nullptr;
    // SQLCODE and SQLERRM describe the error only while its handler runs
    Value savedCode = c.locals[kSqlCode], savedErrm = c.locals[kSqlErrm];
    try {
        runList(body, c);
        return;
    } catch (const std::exception& e) {
        int code = codeOf(e);
        // Handlers are tried in the order written and the first match wins, so WHEN OTHERS hides
        // those after it. A failure without an Oracle code has code 0 and is taken by OTHERS only.
        for (const auto& h : handlers) {
            bool hit = h.others;
            for (int k : h.codes) hit = hit || (k == code && code != 0);
            if (hit) {
                chosen = &h;
                break;
            }
        }
        if (!chosen) throw;
        caught = std::current_exception();
        // SQLCODE shows an error as a negative number, so 6502 becomes -6502. Two cases differ:
        // 1403 shows as 100, and an error without a code as 1.
        c.locals[kSqlCode] = Value(std::int64_t(code == 1403 ? 100 : code == 0 ? 1 : -code));
        c.locals[kSqlErrm] = Value(std::string(e.what()));
    }
    // The handler runs after the catch block has ended, with the exception kept alive by the
    // pointer. Restore puts the enclosing handler's error back when this one ends or throws, so
    // nested handlers each re-raise their own. Database changes the body made before the error are
    // kept, as nothing is rolled back here.
    std::exception_ptr saved = c.current;
    c.current = caught;
    struct Restore {
        Ctx& c;
        std::exception_ptr saved;
        Value code, errm;
        ~Restore()
        {
            c.current = saved;
            c.locals[kSqlCode] = std::move(code);
            c.locals[kSqlErrm] = std::move(errm);
        }
    } restore{c, saved, std::move(savedCode), std::move(savedErrm)};
    runList(chosen->body, c);
}

// An implicit savepoint around each run of a block: an error that leaves the block undoes what
// the block did since its start (or since its last COMMIT/ROLLBACK), as a failing call would.
class Savepoint {
public:
    explicit Savepoint(Connection& c) : conn_(c)
    {
        // Blocks can run inside one another or on several threads, so each run gets its own name.
        // ROLLBACK TO and RELEASE pick the most recent savepoint of the given name, and a shared
        // name could make them hit that of another run.
        static std::atomic<unsigned> counter{0};
        name_ = "ORA_BLOCK_" + std::to_string(++counter);
        open();
    }
    ~Savepoint()
    {
        if (open_) undo();
    }
    Savepoint(const Savepoint&) = delete;
    Savepoint& operator=(const Savepoint&) = delete;

    // After a COMMIT or ROLLBACK (or a routine that may have ended the transaction).
    void transactionEnded()
    {
        // COMMIT and ROLLBACK remove the savepoints of the transaction, so a new one is set and a
        // later error undoes only the work done since. If the transaction is still open the old
        // savepoint stays, which is why this can be called after each routine, whether it
        // committed or not.
        if (!conn_.inTransaction()) {
            open_ = false;
            open();
        }
    }
    void release()
    {
        if (!open_) return;
        // Cleared before RELEASE, so the destructor does not try to undo after this method has
        // thrown.
        open_ = false;
        if (!conn_.inTransaction()) return;   // ended by someone else
        std::string sql = "RELEASE " + name_;
        int rc = sqlite3_exec(conn_.handle(), sql.c_str(), nullptr, nullptr, nullptr);
        // When SAVEPOINT started the transaction, RELEASE is what commits it, so a failure means
        // the block's work was not saved and must be reported. The message is read before the
        // ROLLBACK, which would replace the connection's last error.
        if (rc == SQLITE_OK || !startedTransaction_) return;
        std::string msg = oraMessage(sqlite3_extended_errcode(conn_.handle()), sqlite3_errmsg(conn_.handle()));
        if (conn_.inTransaction()) sqlite3_exec(conn_.handle(), "ROLLBACK", nullptr, nullptr, nullptr);
        throw Error(msg);
    }
    void undo()
    {
        if (!open_) return;
        open_ = false;
        if (!conn_.inTransaction()) return;
        // ROLLBACK TO undoes the changes but leaves the savepoint on SQLite's stack. RELEASE takes
        // it off and, when the savepoint had started the transaction, ends that too. This runs
        // from the destructor while an error is under way, so it must not raise one of its own.
        std::string sql = "ROLLBACK TO " + name_ + "; RELEASE " + name_;
        sqlite3_exec(conn_.handle(), sql.c_str(), nullptr, nullptr, nullptr);
    }

private:
    void open()
    {
        // Has to be read before SAVEPOINT, which itself starts a transaction when none is open.
        startedTransaction_ = !conn_.inTransaction();
        takeWriteLock(conn_.handle());
        std::string sql = "SAVEPOINT " + name_;
        open_ = sqlite3_exec(conn_.handle(), sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK;
    }
    Connection& conn_;
    std::string name_;
    bool open_ = false, startedTransaction_ = false;
};

void TransactionStmt::run(Ctx& c) const
{
    if (commit) c.conn.commit();
    else c.conn.rollback();
    if (c.savepoint) c.savepoint->transactionEnded();
}

void CallStmt::run(Ctx& c) const
{
    std::vector<Value> values;
    values.reserve(args.size());
    // An OUT argument goes in as NULL, so the routine does not see the old value of its target. IN
    // OUT arguments are evaluated like IN ones.
    for (const auto& a : args) values.push_back(a.mode == ParamMode::Out ? Value() : a.value.eval(c));
    RoutineContext rc{c.conn};
    {
        // Limits the link to the routine itself: the scope ends, also on an error, before the
        // results are stored.
        std::optional<Connection::LinkScope> at;
        if (!link.empty()) at.emplace(c.conn, link);
        routine->procedure(rc, values);
    }
    if (c.savepoint) c.savepoint->transactionEnded();   // the routine may have committed
    // Results are stored in argument order after the routine has returned; when it throws, no
    // target is changed.
    for (std::size_t i = 0; i < args.size() && i < values.size(); ++i)
        if (args[i].mode != ParamMode::In) c.set(args[i].target, values[i]);
}

// ---------------------------------------------------------------------------------------------
// Parser

struct Predefined {
    const char* name;
    int code;
    const char* text;
};
// The names that RAISE and WHEN know. RAISE throws the code listed here and WHEN compares with it,
// so RAISE NO_DATA_FOUND and the 1403 of a SELECT INTO reach the same handler.
const Predefined kPredefined[] = {
    {"NO_DATA_FOUND", 1403, "no data found"},
    {"TOO_MANY_ROWS", 1422, "exact fetch returns more than requested number of rows"},
    {"DUP_VAL_ON_INDEX", 1, "unique constraint violated"},
    {"ZERO_DIVIDE", 1476, "divisor is equal to zero"},
    {"VALUE_ERROR", 6502, "PL/SQL: numeric or value error"},
    {"INVALID_NUMBER", 1722, "invalid number"},
    {"TIMEOUT_ON_RESOURCE", 51, "timeout occurred while waiting for a resource"},
    {"LOGIN_DENIED", 1017, "invalid username/password; logon denied"},
    {"PROGRAM_ERROR", 6501, "PL/SQL: program error"},
    {"STORAGE_ERROR", 6500, "PL/SQL: storage error"},
};

const Predefined* predefined(const Token& t)
{
    if (t.kind != Tok::Identifier) return nullptr;
    for (const auto& p : kPredefined)
        if (t.is(p.name)) return &p;
    return nullptr;
}

// The declared type of a variable, a cursor parameter or a column.
std::optional<VarType> typeNamed(const std::string& type)
{
    // Expects the name in upper case. BOOLEAN, RAW and BLOB are known types that need no
    // conversion. No result means an unknown name, which typeSpec refuses and columnDef treats as
    // Any.
    if (type == "VARCHAR2" || type == "VARCHAR" || type == "CHAR" || type == "NVARCHAR2" || type == "NCHAR" ||
        type == "LONG" || type == "CLOB" || type == "STRING")
        return VarType::Text;
    if (type == "NUMBER" || type == "INTEGER" || type == "INT" || type == "PLS_INTEGER" ||
        type == "BINARY_INTEGER" || type == "SIMPLE_INTEGER" || type == "FLOAT" || type == "DECIMAL" ||
        type == "NUMERIC" || type == "NATURAL" || type == "POSITIVE" || type == "SMALLINT" ||
        type == "BINARY_DOUBLE" || type == "BINARY_FLOAT" || type == "REAL")
        return VarType::Number;
    if (type == "DATE" || type == "TIMESTAMP") return VarType::Date;
    if (type == "BOOLEAN" || type == "RAW" || type == "BLOB") return VarType::Any;
    return std::nullopt;
}

// A column's declared type as the database keeps it ("VARCHAR2(40)", "NUMBER(10,2)").
LocalDef columnDef(const std::string& name, const std::string& declared)
{
    LocalDef d;
    d.name = name;
    std::string t = toUpper(declared);
    std::size_t paren = t.find('(');
    // The base name ends at the first blank or parenthesis: "VARCHAR2(40 CHAR)" gives VARCHAR2
    // with a limit of 40, "NUMBER(10,2)" gives NUMBER without one. In "DATE" both searches return
    // npos and the whole text is the name.
    std::string base = t.substr(0, std::min(paren, t.find(' ')));
    d.type = typeNamed(base).value_or(VarType::Any);
    if (d.type == VarType::Text && paren != std::string::npos && base != "LONG" && base != "CLOB") {
        long n = std::strtol(t.c_str() + paren + 1, nullptr, 10);
        if (n > 0) d.maxLen = n;
    }
    return d;
}

// Recursive descent over the significant tokens; the statement and declaration methods leave p_
// after what they have read. Token ranges are half-open positions in sig_, not in t_. rawIndex
// turns them into indexes of t_, where the blanks and comments between them are kept for the SQL.
// Errors are thrown, and the half-filled Program goes away with parseBlock.
class Parser {
public:
    Parser(std::string_view src, const std::vector<Token>& toks, const Catalog& cat, const ColumnLookup& columns,
           Program& prog)
        : src_(src), t_(splitRanges(src, toks)), cat_(cat), columns_(columns), prog_(prog)
    {
        for (std::size_t i = 0; i < t_.size(); ++i) {
            Tok k = t_[i].kind;
            if (k == Tok::Space || k == Tok::Comment) continue;
            sig_.push_back(i);
            if (k == Tok::End) break;
        }
        // If the tokens have no End, an npos entry takes its place, which at() maps to endTok_ and
        // rawIndex() to the end of t_. sig_ is therefore not empty after construction, and at()
        // relies on that for positions past the end.
        if (sig_.empty() || t_[sig_.back()].kind != Tok::End) {
            endTok_ = Token{Tok::End, {}, src.size(), 0};
            sig_.push_back(npos);
        }
    }

    void parse()
    {
        // The order must match kSqlCode, kSqlErrm and kRowCount. They are constant, so a block
        // cannot assign to them, while the running statements write the slots directly. The row
        // count gets no name in the scope, because refAt resolves SQL%ROWCOUNT itself.
        prog_.locals = {LocalDef{"SQLCODE", VarType::Number, -1, true, false},
                        LocalDef{"SQLERRM", VarType::Text, -1, true, false},
                        LocalDef{"SQL%ROWCOUNT", VarType::Number, -1, true, false}};
        scopes_.push_back({{"SQLCODE", Name::Local, kSqlCode}, {"SQLERRM", Name::Local, kSqlErrm}});
        prog_.root = block();
        // the closing ';' of the outermost END may be left out; a '/' line may follow
        if (op(";")) ++p_;
        if (op("/")) ++p_;
        if (tok().kind != Tok::End) syntax("end-of-file");
    }

private:
    static constexpr std::size_t npos = std::size_t(-1);
    struct Name {
        std::string name;   // upper case
        enum Kind { Local, Record, Cursor } kind;
        std::size_t index;  // slot, record or cursor
    };
    struct Target {
        Ref ref;
        std::size_t len = 1;   // significant tokens it takes
    };
    std::string_view src_;
    // Must not change after construction: the parsing methods hold references to its tokens while
    // they read on.
    const std::vector<Token> t_;
    const Catalog& cat_;
    const ColumnLookup& columns_;
    Program& prog_;
    std::vector<std::size_t> sig_;   // indices of significant tokens, ending with End
    Token endTok_{Tok::End, {}, 0, 0};
    std::size_t p_ = 0;              // position in sig_
    // The innermost scope is last. A scope is removed when its block, loop or cursor query has
    // been parsed, but the slots of its names stay in the Program.
    std::vector<std::vector<Name>> scopes_;
    std::vector<Ref> attrRefs_;      // cursor attributes used inside SQL, by parameter number
    int handlerDepth_ = 0, loopDepth_ = 0;

    // "1..10" comes from the tokenizer as 1 . .10 (and "1..3.5" as 1 . .3 .5): what follows the
    // range's second dot is split off and read again.
    static std::vector<Token> splitRanges(std::string_view src, const std::vector<Token>& in)
    {
        std::vector<Token> out;
        out.reserve(in.size());
        for (std::size_t i = 0; i < in.size(); ++i) {
            const Token& t = in[i];
            // In "1..10" the token .10 starts at 2, right after a dot. It becomes a dot at 2, and
            // the text from 3 on is read again as 10, with its position moved by 3. In "1..3.5"
            // the tokens .3 and .5 touch, so their text is joined first and read again as 3.5. A
            // blank between the dots keeps the tokens as they are.
            if (t.kind == Tok::Number && t.text.size() > 1 && t.text[0] == '.' && !out.empty() &&
                out.back().isOp(".") && out.back().pos + out.back().len == t.pos && t.pos + t.len <= src.size()) {
                out.push_back(Token{Tok::Operator, ".", t.pos, 1});
                std::size_t end = t.pos + t.len;
                while (i + 1 < in.size() && in[i + 1].kind == Tok::Number && in[i + 1].pos == end &&
                       end + in[i + 1].len <= src.size())
                    end += in[++i].len;
                for (Token a : tokenize(src.substr(t.pos + 1, end - t.pos - 1))) {
                    if (a.kind == Tok::End) break;
                    a.pos += t.pos + 1;
                    out.push_back(std::move(a));
                }
                continue;
            }
            out.push_back(t);
        }
        return out;
    }

    const Token& at(std::size_t q) const
    {
        if (q >= sig_.size()) return sig_.back() == npos ? endTok_ : t_[sig_.back()];
        return sig_[q] == npos ? endTok_ : t_[sig_[q]];
    }
    const Token& tok() const { return at(p_); }
    bool word(std::string_view w, std::size_t ahead = 0) const { return at(p_ + ahead).is(w); }
    bool op(std::string_view o, std::size_t ahead = 0) const { return at(p_ + ahead).isOp(o); }
    std::size_t rawIndex(std::size_t q) const { return sig_[q] == npos ? t_.size() : sig_[q]; }

    std::string where(const Token& t) const
    {
        // Counted from the start of the source each time, as it is needed for errors only. Lines
        // and columns start at 1, and a column is a byte, so a letter of two bytes counts twice.
        std::size_t line = 1, col = 1;
        for (std::size_t i = 0; i < t.pos && i < src_.size(); ++i) {
            if (src_[i] == '\n') {
                ++line;
                col = 1;
            } else {
                ++col;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(col) + ":\n";
    }
    [[noreturn]] void fail(const Token& t, const std::string& pls) const { throw Error(6550, where(t) + pls); }
    [[noreturn]] void syntax(const std::string& expecting) const
    {
        const Token& t = tok();
        std::string sym = t.kind == Tok::End ? "end-of-file" : t.kind == Tok::String ? "'" + t.text + "'" : t.text;
        if (t.kind == Tok::Param) sym = ":" + t.text;
        fail(t, "PLS-00103: Encountered the symbol \"" + sym + "\" when expecting one of the following: " + expecting);
    }
    void expectWord(std::string_view w)
    {
        if (!word(w)) syntax(std::string(w));
        ++p_;
    }
    void expectOp(std::string_view o)
    {
        if (!op(o)) syntax(std::string(o));
        ++p_;
    }

    const Name* lookup(const Token& t) const
    {
        if (t.kind != Tok::Identifier) return nullptr;
        std::string upper = t.upper();
        // Goes from the innermost scope outwards and from the latest name back, so an inner name
        // hides an outer one of any kind. findLocal and lookupKind test the kind only afterwards:
        // an inner record r hides an outer variable r instead of letting it show through.
        for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s)
            for (auto it = s->rbegin(); it != s->rend(); ++it)
                if (it->name == upper) return &*it;
        return nullptr;
    }
    std::optional<std::size_t> findLocal(const Token& t) const
    {
        const Name* n = lookup(t);
        if (n && n->kind == Name::Local) return n->index;
        return std::nullopt;
    }
    const Name* lookupKind(const Token& t, Name::Kind kind) const
    {
        const Name* n = lookup(t);
        return n && n->kind == kind ? n : nullptr;
    }
    static Attr attrNamed(const Token& t)
    {
        if (t.is("FOUND")) return Attr::Found;
        if (t.is("NOTFOUND")) return Attr::NotFound;
        if (t.is("ROWCOUNT")) return Attr::RowCount;
        if (t.is("ISOPEN")) return Attr::IsOpen;
        return Attr::None;
    }
    // Slot of the field `f` of a record; records of cursors get the fields they are asked for.
    std::size_t fieldSlot(std::size_t rec, const Token& f)
    {
        if (f.kind != Tok::Identifier && f.kind != Tok::Quoted) syntax("a field name");
        std::string name = f.kind == Tok::Quoted ? f.text : f.upper();
        RecordDef& r = prog_.records[rec];
        for (const auto& [n, slot] : r.fields)
            if (n == name) return slot;
        if (!r.byName) fail(f, "PLS-00302: component '" + name + "' must be declared");
        // A cursor's record gets a slot when a field is first named, and later uses find the same
        // one. The slot is untyped, and whether the query returns such a column is checked by
        // openCursor. References to elements of prog_.locals must not be held across this call,
        // since the vector can move.
        std::size_t slot = prog_.locals.size();
        prog_.locals.push_back(LocalDef{r.name + "." + name});
        r.fields.emplace_back(name, slot);
        return slot;
    }
    // A value the block names at q: bind, variable, record field, cursor attribute (also SQL%...).
    std::optional<Target> refAt(std::size_t q)
    {
        // No result means that the block does not know the name; the caller then reports an error
        // or takes it for a column or function. len is the number of tokens of the form: 3 for
        // r.name and c%FOUND, 1 for a variable or bind. SQL%ROWCOUNT is an ordinary local, as its
        // slot already holds the number.
        const Token& t = at(q);
        if (t.kind == Tok::Param) return Target{Ref{false, bindIndex(t.text)}};
        if (t.kind != Tok::Identifier) return std::nullopt;
        bool percent = at(q + 1).isOp("%");
        if (percent && t.is("SQL") && attrNamed(at(q + 2)) != Attr::None) {
            Attr a = attrNamed(at(q + 2));
            if (a == Attr::RowCount) return Target{Ref{true, kRowCount}, 3};
            return Target{Ref{true, kImplicitCursor, a}, 3};
        }
        const Name* n = lookup(t);
        if (!n) return std::nullopt;
        if (n->kind == Name::Local) return Target{Ref{true, n->index}};
        if (n->kind == Name::Record && at(q + 1).isOp("."))
            return Target{Ref{true, fieldSlot(n->index, at(q + 2))}, 3};
        if (n->kind == Name::Cursor && percent && attrNamed(at(q + 2)) != Attr::None)
            return Target{Ref{true, n->index, attrNamed(at(q + 2))}, 3};
        return std::nullopt;
    }
    std::size_t bindIndex(const std::string& name) const
    {
        // The names were collected from the same tokens before parsing. :x and :X are one bind,
        // and the index found here is the position in the caller's values.
        for (std::size_t i = 0; i < prog_.params.size(); ++i)
            if (iequals(prog_.params[i], name)) return i;
        throw Error(1008, "not all variables bound (" + name + ")");
    }

    // Target of an assignment or of INTO / OUT: a bind, a local variable or a record field.
    Target assignable(std::size_t q)
    {
        const Token& t = at(q);
        if (lookupKind(t, Name::Record) && !at(q + 1).isOp(".")) unsupported("PL/SQL record assignment");
        auto r = refAt(q);
        if (!r) {
            if (t.kind == Tok::Identifier) fail(t, "PLS-00201: identifier '" + t.upper() + "' must be declared");
            fail(t, "PLS-00363: expression cannot be used as an assignment target");
        }
        // This is where attributes and constants, loop indexes among them, are kept from being
        // assigned; Ctx::set does not look at either property.
        if (r->ref.attr != Attr::None || (r->ref.local && prog_.locals[r->ref.index].constant))
            fail(t, "PLS-00363: expression '" + t.upper() + "' cannot be used as an assignment target");
        return *r;
    }
    // INTO list from q: targets, or one whole record; q is left after it.
    Into intoList(std::size_t& q)
    {
        Into into;
        for (;;) {
            const Name* rec = lookupKind(at(q), Name::Record);
            if (rec && !at(q + 1).isOp(".")) {
                // A whole record must be the only target: INTO r, x fails because a comma follows,
                // and INTO x, r because refs already has an entry.
                if (!into.refs.empty() || into.record != kNoRecord || at(q + 1).isOp(","))
                    fail(at(q), "PLS-00494: coercion into multiple record targets not supported");
                into.record = rec->index;
                ++q;
            } else {
                if (into.record != kNoRecord)
                    fail(at(q), "PLS-00494: coercion into multiple record targets not supported");
                Target t = assignable(q);
                into.refs.push_back(t.ref);
                q += t.len;
            }
            if (!at(q).isOp(",")) return into;
            ++q;
        }
    }

    // Significant position of the first token at paren depth 0 in [q, limit) that `stop` accepts.
    template <class F>
    std::size_t scan(std::size_t q, F stop, bool caseAware = false) const
    {
        // stop is asked before the depth changes, so it can accept the parenthesis that closes the
        // list q is in. With caseAware the tokens from CASE to its END are passed over: in IF CASE
        // WHEN a THEN 1 END = 1 THEN the second THEN is found. Without a match the position of End
        // comes back, so callers must test the token they get.
        int depth = 0, cases = 0;
        for (;; ++q) {
            const Token& t = at(q);
            if (t.kind == Tok::End) return q;
            if (depth == 0 && cases == 0 && stop(t)) return q;
            if (t.isOp("(")) ++depth;
            else if (t.isOp(")")) --depth;
            else if (caseAware && t.is("CASE")) ++cases;
            else if (caseAware && t.is("END") && cases > 0) --cases;
        }
    }
    std::size_t toSemicolon(std::size_t q) const
    {
        return scan(q, [](const Token& t) { return t.isOp(";"); });
    }

    // ----- SQL pieces

    static Token synth(Tok kind, std::string text, std::size_t pos) { return Token{kind, std::move(text), pos, 0}; }

    // Translates the significant tokens [b, e) (with the blanks and comments between them),
    // wrapped in `prefix` and `suffix` words, skipping [skipB, skipE); locals become parameters.
    std::unique_ptr<Sql> compile(std::size_t b, std::size_t e, const std::vector<Token>& prefix,
                                 const std::vector<Token>& suffix, std::size_t skipB = npos,
                                 std::size_t skipE = npos, bool statement = false)
    {
        std::vector<Token> v;
        // Added words have no place in the source. Prefix words get the position of the first
        // token, suffix words that of the token after the range.
        std::size_t here = at(b).pos;
        for (const auto& p : prefix) {
            v.push_back(p);
            v.back().pos = here;
            v.push_back(synth(Tok::Space, " ", here));
        }
        std::vector<bool> column = columnNames(b, e);
        std::size_t rawB = rawIndex(b), rawE = rawIndex(e);
        std::size_t skipRawB = skipB == npos ? npos : rawIndex(skipB), skipRawE = skipE == npos ? npos : rawIndex(skipE);
        std::size_t q = b;
        // k walks all tokens and q follows the significant ones. q moves on for skipped tokens
        // too, or the positions after the skipped range would no longer match.
        for (std::size_t k = rawB; k < rawE && k < t_.size(); ++k) {
            bool significant = q < e && sig_[q] == k;
            if (significant) ++q;
            if (skipRawB != npos && k >= skipRawB && k < skipRawE) continue;
            const Token& tk = t_[k];
            if (!significant) {
                v.push_back(tk);
                continue;
            }
            std::size_t qi = q - 1;
            if (tk.kind == Tok::Identifier) {
                const Token& prev = qi > 0 ? at(qi - 1) : endTok_;
                const Token& next = at(qi + 1);
                // record fields, cursor attributes and SQL%ROWCOUNT
                bool compound = (next.isOp(".") && lookupKind(tk, Name::Record) && !aliasIn(b, e, tk)) ||
                                (next.isOp("%") && (tk.is("SQL") || lookupKind(tk, Name::Cursor)));
                // A compound reference becomes a single parameter. For a field the name carries
                // its slot; an attribute does not fit into one number, so its Ref goes into
                // attrRefs_ and the name carries the index there. k is set to the third token and
                // the loop's own step takes it past that, while q is set past it at once.
                if (!prev.isOp(".") && !column[qi - b] && compound && qi + 2 < e)
                    if (auto r = refAt(qi)) {
                        std::string name = kLocalPrefix + std::to_string(r->ref.index);
                        if (r->ref.attr != Attr::None) {
                            name = kAttrPrefix + std::to_string(attrRefs_.size());
                            attrRefs_.push_back(r->ref);
                        }
                        v.push_back(Token{Tok::Param, name, tk.pos, tk.len});
                        k = rawIndex(qi + 2);
                        q = qi + 3;
                        continue;
                    }
                bool qualified = prev.isOp(".") || next.isOp(".") || next.isOp("(") || next.isOp("=>");
                // Only a bare name can be a variable: in t.id = id the first id follows a dot and
                // stays a column, the second is bound. Names before a dot, a parenthesis or => are
                // left as qualifiers, functions or argument names.
                if (!qualified && !column[qi - b])
                    if (auto slot = findLocal(tk)) {
                        v.push_back(Token{Tok::Param, kLocalPrefix + std::to_string(*slot), tk.pos, tk.len});
                        continue;
                    }
            }
            v.push_back(tk);
        }
        std::size_t tail = at(e).pos;
        for (const auto& s : suffix) {
            v.push_back(synth(Tok::Space, " ", tail));
            v.push_back(s);
            v.back().pos = tail;
        }
        v.push_back(Token{Tok::End, {}, tail, 0});

        auto sql = std::make_unique<Sql>();
        Translation tr;
        try {
            tr = translateTokens(v, 0, v.size(), src_, cat_);
        } catch (const Error& err) {
            // Constructs the engine cannot run fail the whole block now; other faults (a
            // table that does not exist yet) fail when the statement runs, where a handler
            // may take them.
            if (err.code() == 3001 || err.code() == 0) throw;
            sql->deferredError = err.what();
            sql->deferredCode = err.code();
            return sql;
        }
        if (statement && tr.kind != StatementKind::Select && tr.kind != StatementKind::Insert &&
            tr.kind != StatementKind::Update && tr.kind != StatementKind::Delete)
            unsupported("PL/SQL statement " + at(b).upper());
        // args must follow the order of tr.params, because StatementUse binds by position. The
        // prefix tells what a name stands for: after kLocalPrefix comes a slot, after kAttrPrefix
        // an index into attrRefs_, and a name without a prefix is a bind of the block.
        for (const auto& name : tr.params) {
            if (name.rfind(kLocalPrefix, 0) == 0) sql->args.push_back(Ref{true, std::stoul(name.substr(kLocalPrefix.size()))});
            else if (name.rfind(kAttrPrefix, 0) == 0) sql->args.push_back(attrRefs_.at(std::stoul(name.substr(kAttrPrefix.size()))));
            else sql->args.push_back(Ref{false, bindIndex(name)});
        }
        sql->tr = std::make_shared<Translation>(std::move(tr));
        return sql;
    }

    // True when the statement in [b, e) uses `name` on its own: a table alias, which the SQL
    // resolves before a record of the block (as Oracle does).
    bool aliasIn(std::size_t b, std::size_t e, const Token& name) const
    {
        // In SELECT r.id FROM emp r the last r has no dot beside it, so r is an alias and r.id
        // stays a column even if the block has a record r.
        for (std::size_t q = b; q < e; ++q)
            if (at(q).kind == Tok::Identifier && iequals(at(q).text, name.text) && !at(q + 1).isOp(".") &&
                !(q > b && at(q - 1).isOp(".")))
                return true;
        return false;
    }

    // Marks the names in [b, e) that can only be columns, never variables: the column list of
    // an INSERT and the targets of an UPDATE's SET.
    std::vector<bool> columnNames(std::size_t b, std::size_t e) const
    {
        // One flag for each token from b on, the same index compile uses. In INSERT INTO t (id)
        // VALUES (id) the first id is marked and the second can become a variable. In UPDATE t SET
        // name = name the first name is marked, as it stands between SET and =.
        std::vector<bool> col(e > b ? e - b : 0, false);
        if (at(b).is("INSERT")) {
            std::size_t q = b + 1;
            if (!at(q).is("INTO")) return col;
            ++q;
            while (q < e && (at(q).kind == Tok::Identifier || at(q).kind == Tok::Quoted || at(q).isOp("."))) ++q;
            // In INSERT INTO t (SELECT ...) the parenthesis opens a query, not a column list, so
            // nothing is marked.
            if (q >= e || !at(q).isOp("(") || at(q + 1).is("SELECT") || at(q + 1).is("WITH")) return col;
            for (++q; q < e && !at(q).isOp(")"); ++q) col[q - b] = true;
        } else if (at(b).is("UPDATE")) {
            for (std::size_t q = b + 1; q + 1 < e; ++q)
                if ((at(q - 1).is("SET") || at(q - 1).isOp(",")) && at(q + 1).isOp("=")) col[q - b] = true;
        }
        return col;
    }

    static std::vector<Token> words(std::initializer_list<const char*> list)
    {
        std::vector<Token> v;
        for (const char* w : list) {
            std::string s(w);
            Tok k = std::isdigit((unsigned char)s[0]) ? Tok::Number : Tok::Identifier;
            v.push_back(Token{k, s, 0, 0});
        }
        return v;
    }

    // Expression in [b, e).
    Expr expr(std::size_t b, std::size_t e)
    {
        if (e <= b) fail(at(b), "PLS-00103: Encountered the symbol \"" + at(b).text + "\" when expecting an expression");
        Expr x;
        const Token& t = at(b);
        // A single token is answered without SQL where possible, which spares running a SELECT for
        // it each time. NULL returns the untouched Expr, a constant without a value. A name that
        // is not a variable goes on to the query, since it may be a function such as SYSDATE.
        if (e == b + 1) {
            if (t.kind == Tok::Param) {
                x.kind = Expr::Var;
                x.ref = Ref{false, bindIndex(t.text)};
                return x;
            }
            if (t.kind == Tok::String) {
                x.constant = Value(t.text);
                return x;
            }
            if (t.kind == Tok::Number) {
                x.constant = number(t.text, false);
                return x;
            }
            if (t.is("NULL")) return x;
            if (auto slot = findLocal(t)) {
                x.kind = Expr::Var;
                x.ref = Ref{true, *slot};
                return x;
            }
        }
        if (e == b + 3 && (at(b + 1).isOp(".") || at(b + 1).isOp("%")))
            if (auto r = refAt(b); r && r->len == 3) {
                x.kind = Expr::Var;
                x.ref = r->ref;
                return x;
            }
        // The tokenizer gives -5 as two tokens. Joining them here keeps arguments such as -20001
        // constant.
        if (e == b + 2 && t.isOp("-") && at(b + 1).kind == Tok::Number) {
            x.constant = number(at(b + 1).text, true);
            return x;
        }
        x.kind = Expr::Query;
        x.sql = compile(b, e, words({"SELECT"}), words({"FROM", "DUAL"}));
        return x;
    }
    static Value number(const std::string& text, bool negative)
    {
        // Up to 17 digits fit a 64-bit integer, whose limit has 19. Longer numbers, and those with
        // a point or an exponent, become reals.
        if (text.find_first_of(".eE") == std::string::npos && text.size() < 18) {
            std::int64_t n = std::stoll(text);
            return Value(negative ? -n : n);
        }
        double d = std::strtod(text.c_str(), nullptr);
        return Value(negative ? -d : d);
    }
    Expr condition(std::size_t b, std::size_t e)
    {
        if (e <= b) syntax("an expression");
        Expr x;
        x.kind = Expr::Query;
        // The condition is wrapped as CASE WHEN ... THEN 1 ELSE 0 END, so an unknown result gives
        // 0, just like a false one.
        x.sql = compile(b, e, words({"SELECT", "CASE", "WHEN"}), words({"THEN", "1", "ELSE", "0", "END", "FROM", "DUAL"}));
        return x;
    }

    // ----- blocks

    std::unique_ptr<BlockStmt> block()
    {
        auto blk = std::make_unique<BlockStmt>();
        // Opened even without DECLARE and closed after the handlers, which can therefore use the
        // names of the block.
        scopes_.emplace_back();
        if (word("DECLARE")) {
            ++p_;
            while (!word("BEGIN")) declaration(*blk);
        }
        expectWord("BEGIN");
        blk->body = statements();
        if (word("EXCEPTION")) {
            ++p_;
            if (!word("WHEN")) syntax("WHEN");
            while (word("WHEN")) blk->handlers.push_back(handler());
        }
        expectWord("END");
        if (tok().kind == Tok::Identifier && !word("IF")) ++p_;   // END label
        scopes_.pop_back();
        return blk;
    }

    void declaration(BlockStmt& blk)
    {
        const Token& nameTok = tok();
        if (nameTok.kind == Tok::End) syntax("BEGIN");
        if (nameTok.kind != Tok::Identifier) syntax("an identifier");
        if (nameTok.is("CURSOR")) return cursorDeclaration(blk);
        static const std::pair<const char*, const char*> notHere[] = {
            {"TYPE", "PL/SQL type declaration"},     {"SUBTYPE", "PL/SQL subtype"},
            {"PROCEDURE", "PL/SQL local procedure"}, {"FUNCTION", "PL/SQL local function"},
            {"PRAGMA", "PL/SQL PRAGMA"}};
        // Tested before the name is read, so that TYPE or PROCEDURE is reported as unsupported and
        // not taken for a variable of that name.
        for (const auto& [w, what] : notHere)
            if (nameTok.is(w)) unsupported(what);
        LocalDef def;
        def.name = nameTok.upper();
        ++p_;
        if (word("EXCEPTION")) unsupported("PL/SQL user-defined exception");
        if (word("CONSTANT")) {
            def.constant = true;
            ++p_;
        }
        // Has to come before typeSpec, which accepts only TYPE after a percent sign. When it
        // returns false, p_ has not moved.
        if (rowtypeDeclaration(def.name, blk)) return;
        typeSpec(def);
        if (word("NOT") && word("NULL", 1)) {
            def.notNull = true;
            p_ += 2;
        }
        Decl d;
        d.slot = prog_.locals.size();
        if (op(":=") || word("DEFAULT")) {
            ++p_;
            std::size_t e = toSemicolon(p_);
            d.init = expr(p_, e);
            p_ = e;
        } else if (def.constant || def.notNull) {
            fail(nameTok, "PLS-00218: a variable declared NOT NULL must have an initialization assignment");
        }
        expectOp(";");
        prog_.locals.push_back(def);
        // The name becomes visible after its initialiser has been parsed, so in x NUMBER := x the
        // second x is that of an enclosing block.
        scopes_.back().push_back({def.name, Name::Local, d.slot});
        blk.decls.push_back(std::move(d));
    }

    // Dotted name from p_ (p_ is left after it).
    std::vector<std::string> dottedName()
    {
        std::vector<std::string> parts{tok().upper()};
        ++p_;
        while (op(".") && at(p_ + 1).kind == Tok::Identifier) {
            parts.push_back(at(p_ + 1).upper());
            p_ += 2;
        }
        return parts;
    }
    static std::string joined(const std::vector<std::string>& parts, std::size_t n)
    {
        std::string s;
        for (std::size_t i = 0; i < n && i < parts.size(); ++i) s += (i ? "." : "") + parts[i];
        return s;
    }

    // Columns of the table named by the first n parts (NAME or SCHEMA.NAME); none when unknown.
    std::vector<TableColumn> tableColumns(const std::vector<std::string>& parts, std::size_t n) const
    {
        // One part is resolved by the catalog; two parts count only when the first is a schema. An
        // empty result means that the table is not known, which the callers turn into an error.
        if (!columns_) return {};
        std::optional<std::string> storage;
        if (n == 2 && isSchema(parts[0])) storage = storageName(parts[0], parts[1]);
        else if (n == 1 && cat_.resolveBareTable) storage = cat_.resolveBareTable(parts[0]);
        return storage ? columns_(*storage) : std::vector<TableColumn>{};
    }

    // type: name[.name][%TYPE] [(n[, m] [CHAR|BYTE])]
    void typeSpec(LocalDef& def)
    {
        if (tok().kind != Tok::Identifier) syntax("a type name");
        const Token& start = tok();
        std::vector<std::string> parts = dottedName();
        std::string type = joined(parts, parts.size());
        bool anchored = op("%") && word("TYPE", 1);
        if (op("%") && !anchored) syntax("TYPE");
        if (anchored) {
            p_ += 2;
            anchoredType(def, parts, start);
        } else if (auto t = typeNamed(type)) {
            def.type = *t;
        } else {
            unsupported("PL/SQL type " + type);
        }
        if (op("(")) {
            ++p_;
            if (tok().kind != Tok::Number) syntax("a number");
            long n = std::strtol(tok().text.c_str(), nullptr, 10);
            if (n <= 0 || n > 32767) syntax("a length from 1 to 32767");
            ++p_;
            if (op(",")) {
                ++p_;
                if (tok().kind != Tok::Number) syntax("a number");
                ++p_;
            }
            if (word("CHAR") || word("BYTE")) ++p_;
            expectOp(")");
            // Only text types keep the number as a length limit, and LONG and CLOB stay without
            // one.
            if (def.type == VarType::Text && type != "LONG" && type != "CLOB") def.maxLen = n;
        }
    }

    // x%TYPE: of a variable, a record's field, or a column (TABLE.COL, SCHEMA.TABLE.COL).
    void anchoredType(LocalDef& def, const std::vector<std::string>& parts, const Token& start)
    {
        // Type and length are taken over, but NOT NULL and CONSTANT are not.
        auto take = [&](const LocalDef& from) {
            def.type = from.type;
            def.maxLen = from.maxLen;
        };
        Token first{Tok::Identifier, parts[0], start.pos, 0};
        // Names of the block are tried before tables, so a record emp hides a table emp here. When
        // the first part is known but the form does not fit, the search goes on with the tables.
        if (const Name* n = lookup(first)) {
            if (parts.size() == 1 && n->kind == Name::Local) return take(prog_.locals[n->index]);
            if (parts.size() == 2 && n->kind == Name::Record) {
                Token f{Tok::Identifier, parts[1], start.pos, 0};
                return take(prog_.locals[fieldSlot(n->index, f)]);
            }
        }
        if (!columns_) return;   // nothing to ask: any value
        if (parts.size() >= 2) {
            for (const auto& col : tableColumns(parts, parts.size() - 1))
                if (iequals(col.name, parts.back())) return take(columnDef(parts.back(), col.type));
        }
        fail(start, "PLS-00201: identifier '" + joined(parts, parts.size()) + "' must be declared");
    }

    // name [CONSTANT] X%ROWTYPE; where X is a cursor of the block or a table. False when the
    // declaration is of another kind (nothing consumed).
    bool rowtypeDeclaration(const std::string& name, BlockStmt& blk)
    {
        // Looks ahead with q and leaves p_ alone until the form is certain. q ends on the last
        // part of the name; if it still equals p_ the name has no dots, and only then can it be a
        // cursor.
        std::size_t q = p_;
        while (at(q).kind == Tok::Identifier && at(q + 1).isOp(".") && at(q + 2).kind == Tok::Identifier) q += 2;
        if (at(q).kind != Tok::Identifier || !at(q + 1).isOp("%") || !at(q + 2).is("ROWTYPE")) return false;
        const Token& start = tok();
        RecordDef rec;
        rec.name = name;
        const Name* cursor = q == p_ ? lookupKind(start, Name::Cursor) : nullptr;
        std::vector<std::string> parts = dottedName();
        p_ += 2;   // %ROWTYPE
        if (cursor) {
            // Starts without fields; fieldSlot adds those the block names, and assignRow fills
            // them by name.
            rec.byName = true;
            rec.cursor = cursor->index;
        } else {
            auto cols = parts.size() <= 2 ? tableColumns(parts, parts.size()) : std::vector<TableColumn>{};
            if (cols.empty()) fail(start, "PLS-00201: identifier '" + joined(parts, parts.size()) + "' must be declared");
            // A table's record gets its slots at once and in column order, because assignRow fills
            // it by position. Each field takes type and length from its column.
            for (const auto& col : cols) {
                std::string field = toUpper(col.name);
                rec.fields.emplace_back(field, prog_.locals.size());
                prog_.locals.push_back(columnDef(name + "." + field, col.type));
            }
        }
        if (op(":=") || word("DEFAULT")) unsupported("PL/SQL record initialisation");
        expectOp(";");
        std::size_t id = prog_.records.size();
        prog_.records.push_back(std::move(rec));
        scopes_.back().push_back({name, Name::Record, id});
        blk.records.push_back(id);
        return true;
    }

    // CURSOR name [(param [IN] type [:= default], ...)] IS select;
    void cursorDeclaration(BlockStmt& blk)
    {
        ++p_;
        const Token& nameTok = tok();
        if (nameTok.kind != Tok::Identifier) syntax("an identifier");
        ++p_;
        CursorDef d;
        d.name = nameTok.upper();
        scopes_.emplace_back();   // the parameters are seen by the query only
        if (op("(")) {
            ++p_;
            for (;;) {
                const Token& pn = tok();
                if (pn.kind != Tok::Identifier) syntax("an identifier");
                ++p_;
                if (word("IN")) ++p_;
                LocalDef def;
                def.name = pn.upper();
                typeSpec(def);
                std::optional<Expr> dflt;
                if (op(":=") || word("DEFAULT")) {
                    ++p_;
                    std::size_t e = scan(p_, [](const Token& k) { return k.isOp(",") || k.isOp(")") || k.isOp(";"); });
                    dflt = expr(p_, e);
                    p_ = e;
                }
                // Taken after the default has been parsed: naming a field of a cursor's record
                // there can add a local and move the next free slot.
                d.params.push_back(prog_.locals.size());
                d.defaults.push_back(std::move(dflt));
                prog_.locals.push_back(def);
                scopes_.back().push_back({def.name, Name::Local, d.params.back()});
                if (!op(",")) break;
                ++p_;
            }
            expectOp(")");
        }
        if (word("RETURN")) unsupported("PL/SQL cursor RETURN clause");
        expectWord("IS");
        if (!word("SELECT") && !word("WITH")) syntax("SELECT");
        std::size_t e = toSemicolon(p_);
        // Compiled while the scope of the parameters is open, so that their names are bound in the
        // query. The cursor's own name is added afterwards, to the enclosing scope.
        d.sql = compile(p_, e, {}, {}, npos, npos, true);
        p_ = e;
        expectOp(";");
        scopes_.pop_back();
        std::size_t id = prog_.cursors.size();
        scopes_.back().push_back({d.name, Name::Cursor, id});
        prog_.cursors.push_back(std::move(d));
        blk.cursors.push_back(id);
    }

    // Cursor named at p_ (p_ is left after it).
    std::size_t cursorAt()
    {
        const Token& t = tok();
        const Name* n = lookup(t);
        if (!n) {
            if (t.kind == Tok::Identifier) fail(t, "PLS-00201: identifier '" + t.upper() + "' must be declared");
            syntax("a cursor name");
        }
        if (n->kind != Name::Cursor) fail(t, "PLS-00456: item '" + t.upper() + "' is not a cursor");
        ++p_;
        return n->index;
    }
    // Arguments of OPEN c(...) / FOR r IN c(...), checked against the cursor's parameters.
    std::vector<Expr> cursorArgs(std::size_t id, const Token& at)
    {
        std::vector<Expr> list;
        if (op("("))
            for (auto [b, e] : arguments()) list.push_back(expr(b, e));
        const CursorDef& d = prog_.cursors[id];
        // Too many arguments are refused, and a parameter without an argument needs a default.
        // With c(a NUMBER, b NUMBER DEFAULT 5), c(1) passes and c() fails, because a has none.
        bool ok = list.size() <= d.params.size();
        for (std::size_t i = list.size(); ok && i < d.params.size(); ++i) ok = d.defaults[i].has_value();
        if (!ok) fail(at, "PLS-00306: wrong number or types of arguments in call to '" + d.name + "'");
        return list;
    }

    std::unique_ptr<Stmt> openStatement()
    {
        ++p_;
        const Token& start = tok();
        auto s = std::make_unique<OpenStmt>();
        s->cursor = cursorAt();
        s->args = cursorArgs(s->cursor, start);
        if (word("FOR")) unsupported("PL/SQL OPEN FOR");
        expectOp(";");
        return s;
    }

    std::unique_ptr<Stmt> fetchStatement()
    {
        ++p_;
        auto s = std::make_unique<FetchStmt>();
        s->cursor = cursorAt();
        if (word("BULK")) unsupported("PL/SQL BULK COLLECT");
        expectWord("INTO");
        std::size_t q = p_;
        s->into = intoList(q);
        p_ = q;
        expectOp(";");
        return s;
    }

    std::unique_ptr<Stmt> closeStatement()
    {
        ++p_;
        auto s = std::make_unique<CloseStmt>();
        s->cursor = cursorAt();
        expectOp(";");
        return s;
    }

    std::unique_ptr<Stmt> exitStatement()
    {
        const Token& start = tok();
        ++p_;
        // Refused while parsing, since at run time an EXIT outside a loop would set a flag that no
        // loop clears, and the rest of the block would be skipped.
        if (loopDepth_ == 0) fail(start, "PLS-00376: illegal EXIT statement; it must appear inside a loop");
        auto s = std::make_unique<ExitStmt>();
        if (word("WHEN")) {
            ++p_;
            std::size_t e = toSemicolon(p_);
            s->when = condition(p_, e);
            p_ = e;
        } else if (tok().kind == Tok::Identifier) {
            unsupported("PL/SQL label");
        }
        expectOp(";");
        return s;
    }

    // LOOP / WHILE cond LOOP / FOR i IN [REVERSE] a..b LOOP / FOR r IN (select) | c[(args)] LOOP
    std::unique_ptr<Stmt> loopStatement()
    {
        auto s = std::make_unique<LoopStmt>();
        scopes_.emplace_back();
        if (word("WHILE")) {
            ++p_;
            std::size_t e = scan(p_, [](const Token& k) { return k.is("LOOP") || k.isOp(";"); }, true);
            if (!at(e).is("LOOP")) {
                p_ = e;
                syntax("LOOP");
            }
            s->kind = LoopStmt::While;
            s->cond = condition(p_, e);
            p_ = e;
        } else if (word("FOR")) {
            ++p_;
            const Token& var = tok();
            if (var.kind != Tok::Identifier) syntax("an identifier");
            ++p_;
            expectWord("IN");
            // A query written in the loop gets a cursor without a name. It is not entered in the
            // cursors of a block, because LoopStmt closes it itself.
            if (op("(") && (word("SELECT", 1) || word("WITH", 1))) {
                std::size_t close = scan(p_ + 1, [](const Token& k) { return k.isOp(")") || k.isOp(";"); });
                if (!at(close).isOp(")")) {
                    p_ = close;
                    syntax(")");
                }
                CursorDef d;
                d.sql = compile(p_ + 1, close, {}, {}, npos, npos, true);
                s->cursor = prog_.cursors.size();
                prog_.cursors.push_back(std::move(d));
                p_ = close + 1;
                s->kind = LoopStmt::CursorFor;
            } else if (lookupKind(tok(), Name::Cursor) && !op(".", 1)) {
                const Token& start = tok();
                s->cursor = cursorAt();
                s->args = cursorArgs(s->cursor, start);
                s->kind = LoopStmt::CursorFor;
            } else {
                numericRange(*s);
            }
            // The loop variable enters the scope only now, so in the query, arguments or bounds
            // its name still means an outer one. For a cursor it is a record that gets its fields
            // as the body names them. For a range it is a number marked constant, which the body
            // can read but not assign.
            if (s->kind == LoopStmt::CursorFor) {
                RecordDef rec;
                rec.name = var.upper();
                rec.byName = true;
                rec.cursor = s->cursor;
                s->record.record = prog_.records.size();
                prog_.records.push_back(std::move(rec));
                scopes_.back().push_back({var.upper(), Name::Record, s->record.record});
            } else {
                s->var = prog_.locals.size();
                prog_.locals.push_back(LocalDef{var.upper(), VarType::Number, -1, true, false});
                scopes_.back().push_back({var.upper(), Name::Local, s->var});
            }
        }
        expectWord("LOOP");
        ++loopDepth_;
        s->body = statements();
        --loopDepth_;
        expectWord("END");
        expectWord("LOOP");
        if (tok().kind == Tok::Identifier) unsupported("PL/SQL label");
        expectOp(";");
        scopes_.pop_back();
        return s;
    }

    // [REVERSE] low .. high, up to LOOP
    void numericRange(LoopStmt& s)
    {
        s.kind = LoopStmt::Numeric;
        if (word("REVERSE")) {
            s.reverse = true;
            ++p_;
        }
        // Searches for two dots in a row outside parentheses; splitRanges has seen to it that
        // 1..10 arrives as 1 . . 10. The low bound is what lies before them, the high bound what
        // lies between them and LOOP. A semicolon, the end or an early LOOP stops the search with
        // an error at that token.
        int depth = 0;
        std::size_t dots = p_;
        for (;; ++dots) {
            const Token& t = at(dots);
            if (t.kind == Tok::End || t.isOp(";") || (depth == 0 && t.is("LOOP"))) {
                p_ = dots;
                syntax("..");
            }
            if (t.isOp("(")) ++depth;
            else if (t.isOp(")")) --depth;
            else if (depth == 0 && t.isOp(".") && at(dots + 1).isOp(".")) break;
        }
        std::size_t loop = scan(dots + 2, [](const Token& k) { return k.is("LOOP") || k.isOp(";"); }, true);
        if (!at(loop).is("LOOP")) {
            p_ = loop;
            syntax("LOOP");
        }
        s.low = expr(p_, dots);
        s.high = expr(dots + 2, loop);
        p_ = loop;
    }

    Handler handler()
    {
        expectWord("WHEN");
        Handler h;
        for (;;) {
            const Token& n = tok();
            // Names joined by OR share one body, and OTHERS may be among them. Exception names are
            // checked here, so an unknown one fails the block before it runs.
            if (n.is("OTHERS")) h.others = true;
            else if (auto* p = predefined(n)) h.codes.push_back(p->code);
            else if (n.kind == Tok::Identifier) unsupported("PL/SQL user-defined exception " + n.upper());
            else syntax("an exception name");
            ++p_;
            if (!word("OR")) break;
            ++p_;
        }
        expectWord("THEN");
        // Counted so that raise() accepts RAISE without a name, also in blocks nested inside this
        // handler.
        ++handlerDepth_;
        h.body = statements();
        --handlerDepth_;
        return h;
    }

    bool endOfList() const
    {
        // These words end a list without being consumed, and the caller checks that the right one
        // has come. A stray ELSE in a plain block is thus reported by expectWord, which wants END
        // there.
        return tok().kind == Tok::End || word("END") || word("EXCEPTION") || word("ELSIF") || word("ELSE") ||
               word("WHEN");
    }

    Stmts statements()
    {
        Stmts list;
        while (!endOfList()) list.push_back(statement());
        return list;
    }

    std::unique_ptr<Stmt> statement()
    {
        // Chooses the statement by its first token. Keywords are tested before names, and what
        // remains is an assignment or a call. Each branch consumes its own semicolon, so the next
        // statement starts at p_.
        const Token& t = tok();
        if (t.kind == Tok::Param) return assignment();
        if (t.isOp("<") && op("<", 1)) unsupported("PL/SQL label");
        if (t.kind != Tok::Identifier) syntax("a statement");
        if (t.is("NULL")) {
            ++p_;
            expectOp(";");
            return std::make_unique<NullStmt>();
        }
        if (t.is("COMMIT") || t.is("ROLLBACK")) {
            auto s = std::make_unique<TransactionStmt>();
            s->commit = t.is("COMMIT");
            ++p_;
            if (word("WORK")) ++p_;
            if (!op(";")) unsupported(s->commit ? "PL/SQL COMMIT option" : "PL/SQL ROLLBACK TO SAVEPOINT");
            ++p_;
            return s;
        }
        if (t.is("BEGIN") || t.is("DECLARE")) {
            auto b = block();
            expectOp(";");
            return b;
        }
        if (t.is("IF")) return ifStatement();
        if (t.is("SELECT") || t.is("WITH") || t.is("INSERT") || t.is("UPDATE") || t.is("DELETE")) return sqlStatement();
        if (t.is("RAISE_APPLICATION_ERROR")) return raiseApplicationError();
        if (t.is("RAISE")) return raise();
        if (t.is("LOOP") || t.is("WHILE") || t.is("FOR")) return loopStatement();
        if (t.is("EXIT")) return exitStatement();
        if (t.is("OPEN")) return openStatement();
        if (t.is("FETCH")) return fetchStatement();
        if (t.is("CLOSE")) return closeStatement();
        static const std::pair<const char*, const char*> notHere[] = {
            {"FORALL", "PL/SQL FORALL"},     {"CONTINUE", "PL/SQL CONTINUE"},
            {"GOTO", "PL/SQL GOTO"},         {"RETURN", "PL/SQL RETURN"},
            {"CASE", "PL/SQL CASE statement"},
            {"EXECUTE", "PL/SQL EXECUTE IMMEDIATE"}, {"MERGE", "PL/SQL MERGE"},
            {"SAVEPOINT", "PL/SQL SAVEPOINT"}, {"LOCK", "PL/SQL LOCK TABLE"},
            {"SET", "PL/SQL SET TRANSACTION"}, {"PIPE", "PL/SQL PIPE ROW"}};
        for (const auto& [w, what] : notHere)
            if (t.is(w)) unsupported(what);
        // An assignment shows by := after one token, or after three for the field of a record. Any
        // other dotted name goes to call(), which reports it as not declared when := follows.
        if (op(":=", 1) || (op(".", 1) && op(":=", 3) && lookupKind(t, Name::Record))) return assignment();
        return call();
    }

    std::unique_ptr<Stmt> assignment()
    {
        auto s = std::make_unique<AssignStmt>();
        Target t = assignable(p_);
        s->target = t.ref;
        p_ += t.len;
        expectOp(":=");
        std::size_t e = toSemicolon(p_);
        s->value = expr(p_, e);
        p_ = e;
        expectOp(";");
        return s;
    }

    std::unique_ptr<Stmt> ifStatement()
    {
        auto s = std::make_unique<IfStmt>();
        bool more = true;
        while (more) {
            ++p_;   // IF or ELSIF
            // caseAware is needed because a CASE inside the condition has THEN words of its own.
            std::size_t e = scan(p_, [](const Token& k) { return k.is("THEN") || k.isOp(";"); }, true);
            if (!at(e).is("THEN")) {
                p_ = e;
                syntax("THEN");
            }
            Expr cond = condition(p_, e);
            p_ = e + 1;
            Stmts body = statements();
            s->branches.emplace_back(std::move(cond), std::move(body));
            // Each ELSIF becomes another branch of the same statement, so one END IF closes them
            // all.
            more = word("ELSIF");
        }
        if (word("ELSE")) {
            ++p_;
            s->otherwise = statements();
        }
        expectWord("END");
        expectWord("IF");
        expectOp(";");
        return s;
    }

    std::unique_ptr<Stmt> sqlStatement()
    {
        std::size_t b = p_, e = toSemicolon(p_);
        bool select = at(b).is("SELECT") || at(b).is("WITH");
        // scan also stops at the semicolon or the end, so the token at the position it returns has
        // to be tested. Words inside parentheses, such as those of a subquery, are not seen.
        if (!select && at(scan(b, [](const Token& k) { return k.is("RETURNING") || k.isOp(";"); })).is("RETURNING"))
            unsupported("PL/SQL RETURNING INTO");
        std::size_t current = scan(b, [](const Token& k) { return k.is("CURRENT") || k.isOp(";"); });
        if (!select && at(current).is("CURRENT") && at(current + 1).is("OF")) unsupported("PL/SQL WHERE CURRENT OF");
        std::unique_ptr<Stmt> result;
        if (select) {
            std::size_t into = scan(b, [](const Token& k) { return k.is("INTO") || k.isOp(";"); });
            // scan stops at the semicolon when there is no INTO, which is the same position as e.
            if (into >= e)
                fail(at(b), "PLS-00428: an INTO clause is expected in this SELECT statement");
            auto s = std::make_unique<SelectIntoStmt>();
            std::size_t q = into + 1;
            s->into = intoList(q);
            if (!at(q).is("FROM")) {
                p_ = q;
                syntax("FROM");
            }
            // The range from INTO up to FROM is cut out, because assignRow stores the row: SELECT
            // name INTO v FROM emp is translated as SELECT name FROM emp.
            s->sql = compile(b, e, {}, {}, into, q, true);
            result = std::move(s);
        } else {
            auto s = std::make_unique<DmlStmt>();
            s->sql = compile(b, e, {}, {}, npos, npos, true);
            result = std::move(s);
        }
        p_ = e;
        expectOp(";");
        return result;
    }

    // Arguments of a call after its '(' : [begin, end) of each, p_ left after ')'.
    std::vector<std::pair<std::size_t, std::size_t>> arguments()
    {
        std::vector<std::pair<std::size_t, std::size_t>> list;
        expectOp("(");
        if (op(")")) {
            ++p_;
            return list;
        }
        for (;;) {
            // An argument ends at a comma or parenthesis of its own depth, so f(1, 2) inside an
            // argument stays whole. If a semicolon or the end comes first, the expectOp below
            // raises the error.
            std::size_t e = scan(p_, [](const Token& k) { return k.isOp(",") || k.isOp(")") || k.isOp(";"); });
            if (at(p_ + 1).isOp("=>")) unsupported("PL/SQL named notation (=>) in calls");
            if (e == p_) syntax("an expression");
            list.emplace_back(p_, e);
            p_ = e;
            if (op(")")) break;
            expectOp(",");
        }
        ++p_;
        return list;
    }

    std::unique_ptr<Stmt> raiseApplicationError()
    {
        const Token& start = tok();
        ++p_;
        auto args = arguments();
        if (args.size() < 2 || args.size() > 3)
            fail(start, "PLS-00306: wrong number or types of arguments in call to 'RAISE_APPLICATION_ERROR'");
        auto s = std::make_unique<RaiseAppStmt>();
        s->code = expr(args[0].first, args[0].second);
        s->message = expr(args[1].first, args[1].second);
        expectOp(";");
        return s;
    }

    std::unique_ptr<Stmt> raise()
    {
        const Token& start = tok();
        ++p_;
        auto s = std::make_unique<RaiseStmt>();
        if (op(";")) {
            if (handlerDepth_ == 0)
                fail(start, "PLS-00367: a RAISE statement with no exception name must be inside an exception handler");
        } else {
            const Predefined* p = predefined(tok());
            if (!p) {
                if (tok().kind == Tok::Identifier) unsupported("PL/SQL user-defined exception " + tok().upper());
                syntax("an exception name");
            }
            s->code = p->code;
            s->text = p->text;
            ++p_;
        }
        expectOp(";");
        return s;
    }

    std::unique_ptr<Stmt> call()
    {
        const Token& start = tok();
        std::string name = start.upper();
        ++p_;
        while (op(".") && (at(p_ + 1).kind == Tok::Identifier || at(p_ + 1).kind == Tok::Quoted)) {
            name += "." + at(p_ + 1).upper();
            p_ += 2;
        }
        if (op(":=")) fail(start, "PLS-00201: identifier '" + name + "' must be declared");
        // pkg.proc@LINK: the routine runs on the link's file.
        std::string link;
        if (op("@")) {
            ++p_;
            if (tok().kind != Tok::Identifier && tok().kind != Tok::Quoted) syntax("a database link");
            // An unquoted link name is folded to upper case, a quoted one is kept as written.
            link = tok().kind == Tok::Quoted ? tok().text : tok().upper();
            ++p_;
            while (op(".") && (at(p_ + 1).kind == Tok::Identifier || at(p_ + 1).kind == Tok::Quoted)) {
                link += "." + (at(p_ + 1).kind == Tok::Quoted ? at(p_ + 1).text : at(p_ + 1).upper());
                p_ += 2;
            }
            // Without this function in the catalog links cannot be reached, and the block is
            // refused while parsing instead of failing halfway through a run.
            if (!cat_.attachLink) unsupported("database link (@)");
            cat_.attachLink(link);
        }
        std::vector<std::pair<std::size_t, std::size_t>> args;
        if (op("(")) args = arguments();
        if (!op(";")) syntax(";");
        ++p_;
        // Looked up while parsing, so an unknown routine fails the block before anything has run.
        // The statement keeps the pointer, so the registered routine has to stay where it is as
        // long as the Program lives.
        const Routine* r = Registry::instance().find(name);
        if (!r) fail(start, "PLS-00201: identifier '" + name + "' must be declared");
        if (r->isFunction) fail(start, "PLS-00221: '" + name + "' is not a procedure or is undefined");
        auto s = std::make_unique<CallStmt>();
        s->routine = r;
        // Without @LINK the routine runs at the link of the block's catalog; if that is empty too,
        // on the connection's own file.
        s->link = link.empty() ? cat_.link : link;
        for (std::size_t i = 0; i < args.size(); ++i) {
            CallArg a;
            // Arguments beyond the modes the routine lists count as IN.
            a.mode = i < r->modes.size() ? r->modes[i] : ParamMode::In;
            auto [b, e] = args[i];
            if (a.mode != ParamMode::In) {
                // The reference must cover the whole argument: v is accepted, while v + 1 is not,
                // as the single token of v does not reach e. assignable then refuses constants. An
                // IN OUT argument is also compiled as an expression below, for the value that goes
                // in.
                auto t = refAt(b);
                if (!t || e != b + t->len || t->ref.attr != Attr::None)
                    fail(at(b), "PLS-00363: expression cannot be used as an assignment target (argument " +
                                    std::to_string(i + 1) + " of " + name + ")");
                a.target = assignable(b).ref;
            }
            if (a.mode != ParamMode::Out) a.value = expr(b, e);
            s->args.push_back(std::move(a));
        }
        return s;
    }
};

// ---------------------------------------------------------------------------------------------

class PlsqlBlock final : public Block {
public:
    explicit PlsqlBlock(Program p) : prog_(std::move(p)) {}
    const std::vector<std::string>& params() const override { return prog_.params; }

    void execute(Connection& conn, std::vector<Value>& values) override
    {
        // The vector only grows: binds the caller did not supply start as NULL, and extra values
        // stay as they are.
        if (values.size() < prog_.params.size()) values.resize(prog_.params.size());
        Savepoint sp(conn);
        // The initialisers must follow the order of the fields of Ctx. Locals start as NULL except
        // for the two set below, so SQL%ROWCOUNT is NULL until a statement has run.
        Ctx ctx{conn, values, std::vector<Value>(prog_.locals.size()), prog_, nullptr, &sp,
                std::vector<CursorState>(prog_.cursors.size())};
        ctx.locals[kSqlCode] = Value(0);
        ctx.locals[kSqlErrm] = Value("ORA-0000: normal, successful completion");
        prog_.root->run(ctx);   // on error the savepoint's destructor undoes the block's work
        // Reached only when no error has left the block. It can throw itself when it has to commit
        // and that fails, so execute is not certain to have succeeded before it returns.
        sp.release();
    }

private:
    Program prog_;
};

std::vector<std::string> blockParams(const std::vector<Token>& tokens)
{
    std::vector<std::string> names;
    auto add = [&](const std::string& n) {
        // Keeps the order of first appearance and treats :x and :X as one name. Names in comments
        // take a position too: with :a in a comment before :b in the code, a is bind 0 and b is
        // bind 1.
        for (const auto& x : names)
            if (iequals(x, n)) return;
        names.push_back(n);
    };
    for (const auto& t : tokens) {
        if (t.kind == Tok::Param) add(t.text);
        else if (t.kind == Tok::Comment)
            for (const auto& n : paramsInComment(t.text)) add(n);
    }
    return names;
}

} // namespace

bool isBlock(const std::vector<Token>& tokens)
{
    // The first token that is neither blank nor comment decides; a source without such a token is
    // not a block.
    for (const auto& t : tokens) {
        if (t.kind == Tok::Space || t.kind == Tok::Comment) continue;
        return t.is("BEGIN") || t.is("DECLARE");
    }
    return false;
}

std::unique_ptr<Block> parseBlock(std::string_view source, const std::vector<Token>& tokens, const Catalog& catalog,
                                  const ColumnLookup& columns)
{
    Program prog;
    // Must be complete before the parser starts, because bindIndex looks names up here and each
    // Ref keeps the index.
    prog.params = blockParams(tokens);
    Parser(source, tokens, catalog, columns, prog).parse();
    return std::make_unique<PlsqlBlock>(std::move(prog));
}

} // namespace engine

namespace engine {

namespace {
// "LINK.STORAGE" (a table at a link, attached under the link's name) -> the file's schema name and
// the table; a plain storage name is in "main".
std::pair<std::string, std::string> fileAndTable(const std::string& table)
{
    // The last dot separates the two, as a link name may contain dots itself: A.B.EMP is the table
    // EMP in the file attached as A.B.
    const auto dot = table.rfind('.');
    if (dot == std::string::npos) return {"main", table};
    return {table.substr(0, dot), table.substr(dot + 1)};
}
} // namespace

ColumnLookup columnsIn(sqlite3* db)
{
    // The returned function keeps the raw handle, so it may be called only while db is open. An
    // unknown table yields no rows and thus an empty list, the same as a failed prepare.
    return [db](const std::string& qualified) {
        std::vector<TableColumn> cols;
        const auto [file, table] = fileAndTable(qualified);
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(db, "SELECT name, type, pk FROM pragma_table_info(?1, ?2)", -1, &st, nullptr) != SQLITE_OK)
            return cols;
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, file.c_str(), -1, SQLITE_TRANSIENT);
        int keys = 0, integerKey = -1;
        while (sqlite3_step(st) == SQLITE_ROW) {
            auto text = [&](int i) {
                const unsigned char* t = sqlite3_column_text(st, i);
                return std::string(t ? reinterpret_cast<const char*>(t) : "");
            };
            // pk is 0 outside the primary key and counts from 1 inside it, so keys ends up as the
            // number of key columns. integerKey remembers where the INTEGER one is in cols.
            if (sqlite3_column_int(st, 2) > 0) {
                ++keys;
                if (sqlite3_stricmp(text(1).c_str(), "INTEGER") == 0) integerKey = int(cols.size());
            }
            cols.push_back({text(0), declaredFromStored(text(1))});
        }
        sqlite3_finalize(st);
        // The integer key's own type (NUMBER(10)) stays in the table's text.
        if (keys == 1 && integerKey >= 0) {
            std::string k = keyColumnType(db, qualified, cols[std::size_t(integerKey)].name);
            if (!k.empty()) cols[std::size_t(integerKey)].type = std::move(k);
        }
        return cols;
    };
}

std::string keyColumnType(sqlite3* db, const std::string& qualified, const std::string& column)
{
    const auto [file, table] = fileAndTable(qualified);
    sqlite3_stmt* st = nullptr;
    std::string type;
    const std::string q = "SELECT m.sql FROM " + quoteIdent(file) +
                          ".sqlite_master m, pragma_table_info(m.name, ?3) c WHERE m.type = 'table' "
                          "AND m.name = ?1 AND c.name = ?2 COLLATE NOCASE AND c.pk = 1 "
                          "AND (SELECT count(*) FROM pragma_table_info(m.name, ?3) k WHERE k.pk > 0) = 1";
    if (sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr) != SQLITE_OK) return type;
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, column.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 3, file.c_str(), -1, SQLITE_TRANSIENT);
    if (sqlite3_step(st) == SQLITE_ROW)
        if (const unsigned char* t = sqlite3_column_text(st, 0)) type = declaredKeyType(reinterpret_cast<const char*>(t));
    sqlite3_finalize(st);
    return type;
}

std::optional<IntegerKey> integerKeyOf(sqlite3* db, const std::string& qualified)
{
    const auto [file, table] = fileAndTable(qualified);
    sqlite3_stmt* st = nullptr;
    std::optional<IntegerKey> key;
    if (sqlite3_prepare_v2(db, "SELECT name, type, dflt_value IS NOT NULL FROM pragma_table_info(?1, ?2) WHERE pk > 0", -1,
                           &st, nullptr) != SQLITE_OK)
        return key;
    sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
    sqlite3_bind_text(st, 2, file.c_str(), -1, SQLITE_TRANSIENT);
    int n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        // Counts key columns of any type, so that a composite key is recognised below. With a key
        // of ID and LINE n is 2 and the result is dropped, even though ID alone may be an INTEGER.
        ++n;
        const unsigned char* name = sqlite3_column_text(st, 0);
        const unsigned char* type = sqlite3_column_text(st, 1);
        if (name && type && sqlite3_stricmp(reinterpret_cast<const char*>(type), "INTEGER") == 0)
            key = IntegerKey{toUpper(reinterpret_cast<const char*>(name)), sqlite3_column_int(st, 2) != 0};
    }
    sqlite3_finalize(st);
    if (n != 1) key.reset();
    return key;
}

} // namespace engine
