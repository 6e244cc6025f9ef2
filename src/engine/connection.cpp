/*
 * Runs Oracle-dialect SQL on a SQLite handle and reports failures as ORA- texts. translationOf()
 * caches the translation of each text; a Statement then takes a prepared statement from the
 * connection's spares or makes one, binds and steps it, and hands it back when destroyed.
 * Registered routines become SQL functions that may run further statements on the same connection,
 * so the caches, the argument vectors and the list of changed rows must all stand nested use. Row
 * changes are collected by a hook while SQLite steps, and their triggers run after the statement
 * has ended.
 */
#include "connection.h"
#include <sqlite3.h>
#include <openssl/evp.h>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>
#include "alter_table.h"
#include "builtins.h"
#include "column_type.h"
#include "dates.h"
#include "lexer.h"
#include "links.h"
#include "plsql.h"
#include "registry.h"
#include "write_lock.h"

namespace engine {

namespace {

// Guards handles(). It is held only around the map itself, not while a connection is being
// installed.
std::mutex g_mapMutex;
// The entries are weak, so the map does not keep a connection alive; the connection's destructor
// removes its own entry.
std::map<sqlite3*, std::weak_ptr<Connection>>& handles()
{
    static std::map<sqlite3*, std::weak_ptr<Connection>> m;
    return m;
}

// "KALVO__LOG_KALVO" -> "KALVO.LOG_KALVO" in texts shown to people.
std::string unmapNames(std::string s)
{
    // Only a "__" with a letter or digit on both sides is a schema separator: "A__B" becomes
    // "A.B", while "A___B" and a leading or trailing "__" stay as they are.
    for (size_t p = s.find("__"); p != std::string::npos; p = s.find("__", p + 1)) {
        if (p > 0 && p + 2 < s.size() && (std::isalnum((unsigned char)s[p - 1])) &&
            std::isalnum((unsigned char)s[p + 2]))
            s.replace(p, 2, ".");
    }
    return s;
}

std::string afterColon(const std::string& msg)
{
    // "UNIQUE constraint failed: T.C" gives "T.C"; a message without ": " comes back whole.
    auto p = msg.find(": ");
    return p == std::string::npos ? msg : msg.substr(p + 2);
}

// Texts and blobs are copied by SQLite's byte count, not up to a terminator, so a zero byte inside
// a value survives. The copy also lets the value outlive the next step, which ends the life of
// SQLite's own pointers.
Value columnValue(sqlite3_stmt* st, int i)
{
    switch (sqlite3_column_type(st, i)) {
    case SQLITE_INTEGER: return Value(std::int64_t(sqlite3_column_int64(st, i)));
    case SQLITE_FLOAT: return Value(sqlite3_column_double(st, i));
    case SQLITE_TEXT:
        return Value(std::string(reinterpret_cast<const char*>(sqlite3_column_text(st, i)),
                                 size_t(sqlite3_column_bytes(st, i))));
    case SQLITE_BLOB: {
        Blob b;
        auto p = static_cast<const unsigned char*>(sqlite3_column_blob(st, i));
        b.bytes.assign(p, p + sqlite3_column_bytes(st, i));
        return Value(std::move(b));
    }
    default: return Value();
    }
}

// idx counts from 1, as SQLite does, while Statement counts its parameters from 0. The cases
// follow the order of the alternatives in Value's storage (null, integer, real, text, blob);
// resultOf() relies on the same order. SQLITE_TRANSIENT makes SQLite copy the bytes, so v need not
// outlive the call.
void bindValue(sqlite3_stmt* st, int idx, const Value& v)
{
    const auto& s = v.storage();
    switch (s.index()) {
    case 0: sqlite3_bind_null(st, idx); break;
    case 1: sqlite3_bind_int64(st, idx, std::get<1>(s)); break;
    case 2: sqlite3_bind_double(st, idx, std::get<2>(s)); break;
    case 3: {
        const auto& t = std::get<3>(s);
        sqlite3_bind_text(st, idx, t.data(), int(t.size()), SQLITE_TRANSIENT);
        break;
    }
    case 4: {
        const auto& b = std::get<4>(s);
        sqlite3_bind_blob(st, idx, b.bytes.data(), int(b.bytes.size()), SQLITE_TRANSIENT);
        break;
    }
    }
}

// Two lower-case digits per byte, high half first: 0xA7 gives "a7", and the 32 bytes of a SHA-256
// give 64 characters. SET ROLE compares this text exactly, so the case of the digits matters.
std::string sha256Hex(const std::string& text)
{
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    EVP_Digest(text.data(), text.size(), md, &len, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned i = 0; i < len; ++i) { out += hex[md[i] >> 4]; out += hex[md[i] & 15]; }
    return out;
}

Value sqliteValue(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Value(std::int64_t(sqlite3_value_int64(v)));
    case SQLITE_FLOAT: return Value(sqlite3_value_double(v));
    case SQLITE_TEXT:
        return Value(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)), size_t(sqlite3_value_bytes(v))));
    case SQLITE_BLOB: {
        Blob b;
        auto p = static_cast<const unsigned char*>(sqlite3_value_blob(v));
        b.bytes.assign(p, p + sqlite3_value_bytes(v));
        return Value(std::move(b));
    }
    default: return Value();
    }
}

bool execRaw(sqlite3* db, const char* sql) { return sqlite3_exec(db, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

// Whether a statement's text names one of the tables that have row triggers.
bool touchesTriggerTable(const std::string& sql)
{
    // A plain substring test, so a table's name in a literal or within a longer name matches too.
    // The answer only decides whether a savepoint is opened, so such a match costs one that was
    // not needed.
    const std::string upper = toUpper(sql);
    for (const auto& t : Registry::instance().allRowTriggers())
        if (upper.find(t.storageTable) != std::string::npos) return true;
    return false;
}

// Looked up by a key held anywhere (the arguments' key is built on the stack).
struct KeyHash {
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// SQLite keeps this object's address as the function's user data, so it must not move while the
// function is registered. Cache::slots holds it through a unique_ptr, which leaves the address
// alone when the vector grows.
struct FunctionSlot {
    Connection* conn;
    const Routine* routine;
    // A deterministic routine's results by their arguments: each distinct input is computed
    // once (a list's key calls it for every row with a handful of inputs). Forgotten when the
    // routines change; bounded.
    std::unordered_map<std::string, Value, KeyHash, std::equal_to<>> results;
};

// When a slot is full its whole map is cleared, with no attempt to pick the least used entry.
constexpr size_t kMaxRoutineResults = 4096;

// The arguments as one key: a type tag and the value's bytes each; short keys stay on the stack.
class ArgumentsKey {
public:
    // The tag keeps 1, 1.0 and '1' apart, and a NULL is its tag alone. Texts and blobs carry their
    // length, without which ('ab','c') and ('a','bc') would give the same key. An integer takes 9
    // bytes, so seven of them (63 bytes) fit in short_ and an eighth moves the key to long_.
    ArgumentsKey(int argc, sqlite3_value** argv)
    {
        for (int i = 0; i < argc; ++i) {
            sqlite3_value* v = argv[i];
            const int t = sqlite3_value_type(v);
            const char tag = char('0' + t);
            append(&tag, 1);
            if (t == SQLITE_INTEGER) {
                const std::int64_t n = sqlite3_value_int64(v);
                append(&n, sizeof n);
            } else if (t == SQLITE_FLOAT) {
                const double d = sqlite3_value_double(v);
                append(&d, sizeof d);
            } else if (t == SQLITE_TEXT || t == SQLITE_BLOB) {
                const std::uint32_t n = std::uint32_t(sqlite3_value_bytes(v));
                append(&n, sizeof n);
                append(sqlite3_value_blob(v), n);
            }
        }
    }
    // The view may point into the key object itself, so it is good only while that object lives
    // and stays in place.
    std::string_view view() const { return long_.empty() ? std::string_view(short_, size_) : std::string_view(long_); }

private:
    void append(const void* p, size_t n)
    {
        if (long_.empty() && size_ + n <= sizeof short_) {
            // An empty text or blob may come with a null pointer, which memcpy must not be given.
            if (n) std::memcpy(short_ + size_, p, n);
            size_ += n;
            return;
        }
        // Reached only when the bytes do not fit, so n is above zero and long_ is not empty
        // afterwards. view() and later calls take that as the sign that the whole key now lives in
        // long_.
        if (long_.empty()) long_.assign(short_, size_);
        long_.append(static_cast<const char*>(p), n);
    }
    char short_[64];
    size_t size_ = 0;
    std::string long_;
};

void resultOf(sqlite3_context* ctx, const Value& res)
{
    const auto& s = res.storage();
    switch (s.index()) {
    case 0: sqlite3_result_null(ctx); break;
    case 1: sqlite3_result_int64(ctx, std::get<1>(s)); break;
    case 2: sqlite3_result_double(ctx, std::get<2>(s)); break;
    // A std::string has a zero after its last character, which is what `terminated` promises.
    case 3: setTextResult(ctx, std::get<3>(s).data(), std::get<3>(s).size(), true); break;
    case 4: sqlite3_result_blob(ctx, std::get<4>(s).bytes.data(), int(std::get<4>(s).bytes.size()), SQLITE_TRANSIENT); break;
    }
}

// The entry point SQLite calls for each registered routine, told apart by the slot in the user
// data. It checks the argument count, tries the remembered results of a deterministic routine,
// converts the arguments and runs the body, which may come back here through statements of its
// own.
void callRoutine(sqlite3_context* ctx, int argc, sqlite3_value** argv)
{
    auto* slot = static_cast<FunctionSlot*>(sqlite3_user_data(ctx));
    const Routine& r = *slot->routine;
    // The functions are registered with -1, any number of arguments, so SQLite does not check the
    // count. A negative maxArgs means there is no upper limit.
    if (argc < r.minArgs || (r.maxArgs >= 0 && argc > r.maxArgs)) {
        std::string m = oraText(6553, "PLS-306: wrong number or types of arguments in call to '" + r.name + "'");
        sqlite3_result_error(ctx, m.c_str(), int(m.size()));
        return;
    }
    std::optional<ArgumentsKey> key;
    if (r.deterministic) {
        key.emplace(argc, argv);
        if (const auto it = slot->results.find(key->view()); it != slot->results.end()) {
            resultOf(ctx, it->second);
            return;
        }
    }
    // The arguments' vector of this depth of routine calls (a routine's own statements may call
    // routines again), kept for the next call: a list calls its routines for every row.
    static thread_local std::vector<std::unique_ptr<std::vector<Value>>> argumentVectors;
    // The number of routine calls in progress on this thread, which is also the index of the
    // vector the next call may use. The vectors sit behind unique_ptr, so a nested call that adds
    // one does not move the vector an outer call refers to.
    static thread_local size_t depth = 0;
    if (depth == argumentVectors.size()) argumentVectors.push_back(std::make_unique<std::vector<Value>>());
    std::vector<Value>& args = *argumentVectors[depth];
    struct Depth {
        std::vector<Value>& args;
        // Runs on each way out, an exception included. clear() drops the values but keeps the
        // vector's capacity for the next call at this depth.
        ~Depth() { args.clear(); --depth; }
    } inUse{args};
    ++depth;
    args.clear();
    args.reserve(size_t(argc));
    for (int i = 0; i < argc; ++i) {
        sqlite3_value* v = argv[i];
        switch (sqlite3_value_type(v)) {
        case SQLITE_INTEGER: args.emplace_back(std::int64_t(sqlite3_value_int64(v))); break;
        case SQLITE_FLOAT: args.emplace_back(sqlite3_value_double(v)); break;
        case SQLITE_TEXT:
            args.emplace_back(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                          size_t(sqlite3_value_bytes(v))));
            break;
        case SQLITE_BLOB: {
            Blob b;
            auto p = static_cast<const unsigned char*>(sqlite3_value_blob(v));
            b.bytes.assign(p, p + sqlite3_value_bytes(v));
            args.emplace_back(std::move(b));
            break;
        }
        default: args.emplace_back(); break;
        }
    }
    // An exception must not travel through SQLite's C code, so it becomes the function's error
    // here. Its text reaches oraMessage() later, which passes on a message that starts with "ORA-"
    // without wrapping it again.
    try {
        RoutineContext rc{*slot->conn};
        Value res = r.function(rc, args);
        // The result goes to SQLite before res is moved into the cache. A body that throws skips
        // both, so failures are not remembered and the routine runs again on the next call.
        resultOf(ctx, res);
        if (r.deterministic) {
            if (slot->results.size() >= kMaxRoutineResults) slot->results.clear();
            // A nested call with the same arguments may have stored this key already; emplace()
            // then leaves that entry in place.
            slot->results.emplace(std::string(key->view()), std::move(res));
        }
    } catch (const std::exception& e) {
        sqlite3_result_error(ctx, e.what(), -1);
    }
}

} // namespace

// Turns SQLite's result code and message into an Oracle-style error. Most cases are told by the
// message text, because one code such as SQLITE_ERROR covers a missing table, a missing column and
// a syntax error alike. The tests run from top to bottom and the first match wins, so a broader
// one must stay below the narrower ones.
std::string oraMessage(int rc, const char* msgC)
{
    std::string msg = msgC ? msgC : "";
    if (msg.rfind("ORA-", 0) == 0) return unmapNames(msg);
    // The low byte of an extended code is its primary code: SQLITE_CONSTRAINT_UNIQUE is 2067, and
    // 2067 & 0xff is 19, SQLITE_CONSTRAINT.
    int prim = rc & 0xff;
    if (msg.find("no such table") != std::string::npos)
        return oraText(942, "table or view does not exist (" + unmapNames(afterColon(msg)) + ")");
    if (msg.find("UNIQUE constraint failed") != std::string::npos ||
        rc == SQLITE_CONSTRAINT_PRIMARYKEY || rc == SQLITE_CONSTRAINT_UNIQUE)
        return oraText(1, "unique constraint (" + unmapNames(afterColon(msg)) + ") violated");
    if (msg.find("NOT NULL constraint failed") != std::string::npos)
        return oraText(1400, "cannot insert NULL into (" + unmapNames(afterColon(msg)) + ")");
    if (prim == SQLITE_MISMATCH)
        return oraText(1722, "invalid number (" + unmapNames(msg) + ")");
    if (msg.find("CHECK constraint failed") != std::string::npos)
        return oraText(2290, "check constraint (" + unmapNames(afterColon(msg)) + ") violated");
    if (msg.find("FOREIGN KEY constraint failed") != std::string::npos)
        return oraText(2291, "integrity constraint violated - parent key not found");
    if (auto p = msg.find(" has no column named "); p != std::string::npos)
        return oraText(904, "\"" + msg.substr(p + 21) + "\": invalid identifier");
    if (msg.find("no such column") != std::string::npos)
        return oraText(904, "\"" + unmapNames(afterColon(msg)) + "\": invalid identifier");
    if (msg.find("no such function") != std::string::npos)
        return oraText(904, "\"" + unmapNames(afterColon(msg)) + "\": invalid identifier");
    // "table T has 2 columns but 1 values were supplied", "table T has 1 values for 2 columns"
    long long columns = 0, values = 0;
    char table[2] = {};
    // %*s skips the table's name without counting it. The last %1c matches only when the message
    // goes on after the expected words, which makes the count 3 and rejects it. With 2 columns and
    // 1 value the count is 2 and the answer is ORA-00947.
    if (std::sscanf(msg.c_str(), "table %*s has %lld columns but %lld values were supplied%1c", &columns, &values,
                    table) == 2 ||
        std::sscanf(msg.c_str(), "table %*s has %lld values for %lld columns%1c", &values, &columns, table) == 2) {
        if (values < columns) return oraText(947, "not enough values");
        if (values > columns) return oraText(913, "too many values");
    }
    if (msg.find("already exists") != std::string::npos)
        return oraText(955, "name is already used by an existing object (" + unmapNames(msg) + ")");
    if (msg.find("syntax error") != std::string::npos || msg.find("incomplete input") != std::string::npos)
        return oraText(900, "invalid SQL statement (" + unmapNames(msg) + ")");
    if (prim == SQLITE_BUSY || prim == SQLITE_LOCKED)
        return oraText(54, "resource busy (" + msg + ")");
    return oraText(600, "internal error (" + unmapNames(msg) + ")");
}

// ---------------------------------------------------------------------------------------------
struct Connection::ChangedRow {
    std::string table;
    RowChange change;
    std::vector<Value> values;
};

// SQLite calls this just before it inserts or deletes a row, in the middle of a step. The values
// it lends are good only during the call, so they are copied into changedRows_. The trigger bodies
// may run SQL of their own and therefore wait for runRowTriggers().
void Connection::preupdateHook(void* self, sqlite3* db, int op, const char* dbName, const char* table, long long,
                               long long)
{
    // Updates are not collected, so a row trigger sees inserts and deletes only.
    if (op != SQLITE_INSERT && op != SQLITE_DELETE) return;
    // Tables of an attached link or the temp schema are left out: only changes to the connection's
    // own file count.
    if (!dbName || std::strcmp(dbName, "main") != 0 || !table) return;
    const RowChange change = op == SQLITE_INSERT ? RowChange::Insert : RowChange::Delete;
    auto& reg = Registry::instance();
    if (!reg.hasRowTriggers() || reg.rowTriggers(table, change).empty()) return;
    auto* c = static_cast<Connection*>(self);
    ChangedRow row{table, change, {}};
    const int n = sqlite3_preupdate_count(db);
    row.values.reserve(size_t(n));
    for (int i = 0; i < n; ++i) {
        sqlite3_value* v = nullptr;
        const int rc = change == RowChange::Insert ? sqlite3_preupdate_new(db, i, &v) : sqlite3_preupdate_old(db, i, &v);
        // A value that cannot be read becomes NULL instead of being skipped, since
        // runRowTriggers() pairs values with column names by position.
        row.values.push_back(rc == SQLITE_OK && v ? sqliteValue(v) : Value());
    }
    c->changedRows_.push_back(std::move(row));
}

// Runs the triggers for the rows collected from `mark` on; rows before it belong to a statement
// that is still stepping further out.
void Connection::runRowTriggers(size_t mark)
{
    if (changedRows_.size() <= mark) return;
    // The rows are moved out before a body runs, because the body's own statements add to
    // changedRows_, or clear it when no statement is stepping. Looping over the member itself
    // would leave the loop with dead iterators.
    std::vector<ChangedRow> rows(std::make_move_iterator(changedRows_.begin() + std::ptrdiff_t(mark)),
                                 std::make_move_iterator(changedRows_.end()));
    changedRows_.resize(mark);
    for (auto& row : rows) {
        RowEvent ev;
        ev.change = row.change;
        for (const auto& col : catalog_.tableColumns(row.table)) ev.columns.push_back(col.name);
        ev.values = std::move(row.values);
        for (const RowTrigger* t : Registry::instance().rowTriggers(row.table, row.change)) {
            RoutineContext rc{*this};
            t->body(rc, ev);
        }
    }
}

struct Connection::Cache {
    struct Entry {
        std::shared_ptr<const Translation> tr;
        std::shared_ptr<Block> block;
    };
    // Keyed by cacheKey(), so one text has separate entries for each link. `block` is set only for
    // PL/SQL blocks.
    std::unordered_map<std::string, Entry> byText;
    std::vector<std::unique_ptr<FunctionSlot>> slots;
    // Prepared statements of finished statements, one per SQL text, reset and unbound: a
    // statement run again and again (a routine's read for each row of a list) is not prepared
    // each time. Finalized with the connection.
    std::unordered_map<std::string, sqlite3_stmt*> spare;
    static constexpr size_t kMaxSpare = 256;
    ~Cache()
    {
        for (auto& [text, st] : spare) sqlite3_finalize(st);
    }
    std::map<std::string, std::int64_t> issued;   // highest NEXTVAL handed out per sequence
};

namespace {

sqlite3* openHandle(const std::string& path, int flags)
{
    // No count of SQLite's memory (nothing reads it): each allocation then takes no global lock.
    // It can only be set before SQLite starts; set later it is refused and changes nothing.
    static const bool noMemoryCount = sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
    (void)noMemoryCount;
    sqlite3* db = nullptr;
    // Each connection is used from the user-interface thread only: no per-call locking.
    int rc = sqlite3_open_v2(path.c_str(), &db, flags | SQLITE_OPEN_NOMUTEX, nullptr);
    if (rc != SQLITE_OK) {
        // SQLite usually hands back a handle even when opening fails. It holds the message, so the
        // text is copied before the handle is closed.
        std::string m = db ? sqlite3_errmsg(db) : "out of memory";
        if (db) sqlite3_close_v2(db);
        throw Error(12154, "could not open database '" + path + "': " + m);
    }
    return db;
}

} // namespace

std::shared_ptr<Connection> Connection::open(const std::string& path)
{
    return own(openHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE));
}

// Copies one database file into another with SQLite's backup interface and returns a connection on
// the copy. Until own() takes the target, both handles are plain pointers, so each way out closes
// them by hand.
std::shared_ptr<Connection> Connection::openCopy(const std::string& source, const std::string& path)
{
    sqlite3* from = openHandle(source, SQLITE_OPEN_READONLY);
    sqlite3* to = nullptr;
    try {
        to = openHandle(path, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE);
    } catch (...) {
        sqlite3_close_v2(from);
        throw;
    }
    sqlite3_backup* b = sqlite3_backup_init(to, "main", from, "main");
    // -1 copies all the pages in one step, so no writer to the source can come between two parts
    // of the copy.
    int rc = b ? sqlite3_backup_step(b, -1) : sqlite3_errcode(to);
    if (b) {
        const int done = sqlite3_backup_finish(b);
        // Finishing can fail after the last page was copied, so its result replaces SQLITE_DONE;
        // an error from the step itself is kept.
        if (rc == SQLITE_DONE) rc = done;
    }
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        // The message belongs to the target handle and has to be read before that handle is
        // closed.
        std::string m = oraMessage(sqlite3_extended_errcode(to), sqlite3_errmsg(to));
        sqlite3_close_v2(from);
        sqlite3_close_v2(to);
        throw Error("could not copy database '" + source + "' to '" + path + "': " + m);
    }
    sqlite3_close_v2(from);
    return own(to);
}

std::shared_ptr<Connection> Connection::own(sqlite3* db)
{
    std::shared_ptr<Connection> c(new Connection(db, true));
    {
        std::lock_guard lk(g_mapMutex);
        // Entered before install(), so a find() or adopt() for this handle during the setup gets
        // this connection and does not make a second one.
        handles()[db] = c;
    }
    c->install();
    return c;
}

std::shared_ptr<Connection> Connection::adopt(sqlite3* handle)
{
    if (!handle) throw Error(3113, "invalid database handle");
    // A handle already known gives back its connection, so functions and hooks are not installed
    // twice. find() locks g_mapMutex itself and the mutex is not recursive, so this call has to
    // stay outside the lock below.
    if (auto c = find(handle)) return c;
    std::shared_ptr<Connection> c(new Connection(handle, false));
    {
        std::lock_guard lk(g_mapMutex);
        handles()[handle] = c;
    }
    c->install();
    return c;
}

std::shared_ptr<Connection> Connection::find(sqlite3* handle)
{
    std::lock_guard lk(g_mapMutex);
    auto it = handles().find(handle);
    if (it == handles().end()) return nullptr;
    // Gives null when the last owner is gone but the destructor has not yet removed the entry.
    return it->second.lock();
}

// Fills the catalog that the translator asks about the database. Its callbacks hold `this`, and
// the copies made for links do too, so none of them may be used after the connection is gone.
Connection::Connection(sqlite3* db, bool owned) : db_(db), owned_(owned), cache_(std::make_shared<Cache>())
{
    catalog_.resolveBareTable = [this](const std::string& upperName) -> std::optional<std::string> {
        sqlite3_stmt* st = nullptr;
        const char* q =
            "SELECT name FROM sqlite_master WHERE type IN ('table','view') AND "
            "(upper(name) = ?1 OR upper(name) LIKE '%\\_\\_' || ?1 ESCAPE '\\') "
            "ORDER BY CASE WHEN upper(name) = ?1 THEN 0 WHEN upper(name) = 'KALVO__' || ?1 THEN 1 ELSE 2 END";
        if (sqlite3_prepare_v2(db_, q, -1, &st, nullptr) != SQLITE_OK) return std::nullopt;
        sqlite3_bind_text(st, 1, upperName.c_str(), -1, SQLITE_TRANSIENT);
        std::vector<std::string> names;
        while (sqlite3_step(st) == SQLITE_ROW)
            names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
        sqlite3_finalize(st);
        if (names.empty()) return std::nullopt;
        std::string first = toUpper(names[0]);
        // An exact name wins, then the KALVO schema, then a single match in some other schema. For
        // EMP, a lone A__EMP is taken, but A__EMP beside B__EMP gives no answer.
        if (first == upperName || first == "KALVO__" + upperName || names.size() == 1) return names[0];
        return std::nullopt;   // ambiguous between schemas: leave it to fail
    };
    catalog_.tableColumns = [this](const std::string& storage) {
        std::vector<ColumnDef> cols;
        for (auto& c : columnsIn(db_)(storage)) cols.push_back({toUpper(c.name), std::move(c.type)});
        return cols;
    };
    catalog_.integerKey = [this](const std::string& table) { return integerKeyOf(db_, table); };
    catalog_.attachLink = [this](const std::string& link) { attachLink(link); };
    catalog_.indexedColumn = [this](const std::string& table, const std::string& upperColumn) {
        if (table.find('.') != std::string::npos) return false;   // a table at a link
        // SQLite lists no index for an INTEGER PRIMARY KEY although it can seek by it, so the
        // integer key is asked for first.
        if (const auto key = integerKeyOf(db_, table); key && key->column == upperColumn) return true;
        sqlite3_stmt* st = nullptr;
        // Only the leading column of an index over the whole table counts: an index on (A, B)
        // answers for A but not for B, and a partial index for neither.
        const char* q = "SELECT 1 FROM pragma_index_list(?1) L, pragma_index_info(L.name) I "
                        "WHERE L.partial = 0 AND I.seqno = 0 AND upper(I.name) = ?2";
        if (sqlite3_prepare_v2(db_, q, -1, &st, nullptr) != SQLITE_OK) return false;
        sqlite3_bind_text(st, 1, table.c_str(), -1, SQLITE_TRANSIENT);
        sqlite3_bind_text(st, 2, upperColumn.c_str(), -1, SQLITE_TRANSIENT);
        const bool found = sqlite3_step(st) == SQLITE_ROW;
        sqlite3_finalize(st);
        return found;
    };
    catalog_.columnType = [this](const std::string& table, const std::string& upperColumn) {
        for (const auto& c : catalog_.tableColumns(table))
            if (c.name == upperColumn) return c.type;
        // An empty type means the column is unknown; NumericCoercion reads it that way and then
        // coerces the value.
        return std::string();
    };
}

Connection::~Connection()
{
    {
        std::lock_guard lk(g_mapMutex);
        handles().erase(db_);
    }
    // The spares are finalized while the handle is certainly there. On an adopted handle they
    // would otherwise stay behind as open statements that its owner knows nothing of.
    for (auto& [text, st] : cache_->spare) sqlite3_finalize(st);
    cache_->spare.clear();
    if (owned_) {
        sqlite3_close_v2(db_);
    } else {
        // The handle lives on with its owner: take our functions and hook off it.
        sqlite3_preupdate_hook(db_, nullptr, nullptr);
        // Registering a name with null callbacks removes the function. This has to happen before
        // the cache goes, since SQLite would otherwise keep the address of a freed slot. The names
        // come from the registry's routines, which must still exist here.
        for (auto& s : cache_->slots)
            sqlite3_create_function_v2(db_, Registry::sqliteName(s->routine->name).c_str(), -1,
                                       SQLITE_UTF8, nullptr, nullptr, nullptr, nullptr, nullptr);
    }
}

// Prepares a handle for the engine: settings first, then functions and the hook, then the tables
// the engine relies on. The DDL creates and fills only what is absent, so it can run each time a
// database is opened.
void Connection::install()
{
    sqlite3_exec(db_, "PRAGMA case_sensitive_like = ON", nullptr, nullptr, nullptr);
    // A double-quoted name is always a name: an unknown one is an error, never a text literal.
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DML, 0, nullptr);
    sqlite3_db_config(db_, SQLITE_DBCONFIG_DQS_DDL, 0, nullptr);
    // A statement that meets another connection's lock retries for up to 5 seconds before it fails
    // as busy.
    sqlite3_busy_timeout(db_, 5000);
    // A company database is read through memory mapping (no copy into the page cache) with a
    // cache for what is written or not mapped: the default 2 MB holds little of a company's
    // tables. Neither changes what a statement gives; ":memory:" ignores both.
    sqlite3_exec(db_, "PRAGMA mmap_size = 1073741824", nullptr, nullptr, nullptr);
    // A negative size is in KiB: 65536 KiB is 64 MiB. The mapping above is limited to 1 GiB.
    sqlite3_exec(db_, "PRAGMA cache_size = -65536", nullptr, nullptr, nullptr);
    registerBuiltins(db_, this);
    syncRoutines();
    sqlite3_preupdate_hook(db_, &Connection::preupdateHook, this);
    const char* ddl =
        "CREATE TABLE IF NOT EXISTS DUAL (DUMMY VARCHAR2(1));"
        "INSERT INTO DUAL SELECT 'X' WHERE NOT EXISTS (SELECT 1 FROM DUAL);"
        "CREATE TABLE IF NOT EXISTS ORA_SEQUENCES (NAME TEXT PRIMARY KEY, LAST_VALUE INTEGER NOT NULL,"
        " INCREMENT_BY INTEGER NOT NULL DEFAULT 1);";
    char* err = nullptr;
    if (sqlite3_exec(db_, ddl, nullptr, nullptr, &err) != SQLITE_OK) {
        std::string m = err ? err : "";
        sqlite3_free(err);
        // A read-only database still works for reading.
        if (m.find("readonly") == std::string::npos) throw Error(oraMessage(SQLITE_ERROR, m.c_str()));
    }
}

// Brings the SQL functions in line with the registry. It returns at once while the version is
// unchanged, which makes it cheap enough for each translation to call it first. A version of 0
// does not count as up to date and leads to a full pass.
void Connection::syncRoutines()
{
    auto& reg = Registry::instance();
    if (routinesVersion_ == reg.version() && routinesVersion_ != 0) return;
    routinesVersion_ = reg.version();
    for (auto& s : cache_->slots) s->results.clear();   // a routine's body may have been replaced
    for (const Routine* r : reg.all()) {
        if (!r->isFunction) continue;
        bool have = false;
        for (auto& s : cache_->slots)
            if (s->routine == r) { have = true; break; }
        // A known routine keeps its slot, because the function in SQLite already points to it.
        // Routines are told apart by address, so a body replaced in the same Routine object is
        // picked up without registering it again.
        if (have) continue;
        auto slot = std::make_unique<FunctionSlot>(FunctionSlot{this, r, {}});
        int flags = SQLITE_UTF8 | (r->deterministic ? SQLITE_DETERMINISTIC : 0);
        sqlite3_create_function_v2(db_, Registry::sqliteName(r->name).c_str(), -1, flags, slot.get(),
                                   callRoutine, nullptr, nullptr, nullptr);
        cache_->slots.push_back(std::move(slot));
    }
    cache_->byText.clear();   // translations depend on which routines exist
}

// The code and the message are read from the handle and rc is not used, so callers may pass 0.
// Call it before anything else on this handle replaces the last error.
void Connection::fail(int rc) const
{
    throw Error(oraMessage(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)));
}

std::string Connection::cacheKey(std::string_view sql) const
{
    // A text run at a link reads other tables: it is another translation.
    if (activeLink_.empty()) return std::string(sql);
    return activeLink_ + '\x1f' + std::string(sql);
}

// The catalog for the link in force, or the connection's own without one. A link's catalog is a
// copy that differs only in `link`, made on first use and then kept.
const Catalog& Connection::currentCatalog()
{
    if (activeLink_.empty()) return catalog_;
    auto it = linkCatalogs_.find(activeLink_);
    if (it == linkCatalogs_.end()) {
        Catalog c = catalog_;
        c.link = activeLink_;
        it = linkCatalogs_.emplace(activeLink_, std::move(c)).first;
    }
    return it->second;
}

void Connection::attachLink(const std::string& link)
{
    if (std::find(attachedLinks_.begin(), attachedLinks_.end(), link) != attachedLinks_.end()) return;
    const std::string file = linkFile(link);
    // The name becomes part of the ATTACH text and so has to pass isLinkName(); the file is bound
    // as a parameter.
    if (!isLinkName(link) || file.empty())
        throw Error(2019, "connection description for remote database not found (" + link + ")");
    sqlite3_stmt* st = nullptr;
    const std::string sql = "ATTACH DATABASE ?1 AS " + quoteIdent(link);
    if (sqlite3_prepare_v2(db_, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) fail(0);
    sqlite3_bind_text(st, 1, file.c_str(), -1, SQLITE_TRANSIENT);
    const int rc = sqlite3_step(st);
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE)
        throw Error(2019, "connection description for remote database not found (" + link + ": " +
                              sqlite3_errmsg(db_) + ")");
    // Noted only after ATTACH succeeded, so a link that failed is tried again on its next use.
    attachedLinks_.push_back(link);
}

// Makes a link the active one until the scope ends. The earlier link is remembered, so scopes can
// nest. attachLink() comes first: if it throws, activeLink_ has not changed, and the destructor of
// the unfinished object does not run.
Connection::LinkScope::LinkScope(Connection& c, const std::string& link) : c_(c), before_(c.activeLink_)
{
    c.attachLink(link);
    c.activeLink_ = link;
}

Connection::LinkScope::~LinkScope() { c_.activeLink_ = before_; }

// Finds or makes the translation of a text. Routines are synchronised first because that may clear
// byText, and an entry found before it could be stale or gone. A PL/SQL block is parsed into a
// Block, and its Translation carries just the kind and the parameter names.
std::shared_ptr<const Translation> Connection::translationOf(std::string_view sql)
{
    syncRoutines();
    std::string key = cacheKey(sql);
    const Catalog& catalog = currentCatalog();
    auto it = cache_->byText.find(key);
    if (it != cache_->byText.end()) return it->second.tr;
    auto toks = tokenize(sql);
    Cache::Entry e;
    if (isBlock(toks)) {
        auto block = std::shared_ptr<Block>(parseBlock(sql, toks, catalog, columnsIn(db_)));
        auto tr = std::make_shared<Translation>();
        tr->kind = StatementKind::Block;
        tr->params = block->params();
        e.tr = tr;
        e.block = block;
    } else {
        e.tr = std::make_shared<Translation>(translate(sql, catalog));
    }
    // The whole cache is dropped when it grows past 4096 texts. Statements hold their translation
    // through a shared_ptr, so those in use are not affected.
    if (cache_->byText.size() > 4096) cache_->byText.clear();
    auto res = e.tr;
    cache_->byText.emplace(std::move(key), std::move(e));
    return res;
}

std::unique_ptr<Statement> Connection::prepare(std::string_view sql)
{
    auto tr = translationOf(sql);
    std::unique_ptr<Statement> st(new Statement(*this, tr));
    // translationOf() has just found or stored this entry, after any clearing, so the lookup
    // cannot miss.
    if (tr->kind == StatementKind::Block) st->block_ = cache_->byText[cacheKey(sql)].block;
    return st;
}

std::unique_ptr<Statement> Connection::prepare(std::shared_ptr<const Translation> tr)
{
    return std::unique_ptr<Statement>(new Statement(*this, std::move(tr)));
}

long long Connection::execute(std::string_view sql, const std::vector<Value>& params)
{
    auto st = prepare(sql);
    // Values beyond the statement's parameters are ignored, and parameters without a value stay
    // NULL.
    for (size_t i = 0; i < params.size() && int(i) < st->paramCount(); ++i) st->bind(int(i), params[i]);
    return st->execute();
}

Value Connection::scalar(std::string_view sql, const std::vector<Value>& params)
{
    auto st = prepare(sql);
    for (size_t i = 0; i < params.size() && int(i) < st->paramCount(); ++i) st->bind(int(i), params[i]);
    // No row gives NULL, the same as a row whose first column is NULL.
    if (!st->next()) return Value();
    return st->column(0);
}

std::vector<std::string> splitScript(std::string_view script)
{
    std::vector<std::string> out;
    // The loops below index toks without checking its size, so the list has to end with a Tok::End
    // token.
    auto toks = tokenize(script);
    size_t i = 0;
    auto blank = [&](size_t k) { return toks[k].kind == Tok::Space || toks[k].kind == Tok::Comment; };
    while (true) {
        while (toks[i].kind == Tok::Space) ++i;
        size_t start = i;   // comments before a statement stay with it
        while (blank(i)) ++i;
        if (toks[i].kind == Tok::End) break;
        // A ';' or '/' with no statement before it is skipped and does not give an empty
        // statement.
        if (toks[i].isOp(";") || toks[i].isOp("/")) { ++i; continue; }
        bool block = toks[i].is("BEGIN") || toks[i].is("DECLARE");
        int depth = 0;
        size_t endPos = script.size();
        for (; toks[i].kind != Tok::End; ++i) {
            const Token& t = toks[i];
            if (block) {
                if (t.is("BEGIN") || t.is("CASE")) ++depth;
                else if (t.is("END")) {
                    size_t j = i + 1;
                    while (blank(j)) ++j;
                    // END IF and END LOOP close constructs that did not raise depth, so they must
                    // not lower it. In "BEGIN IF A THEN B; END IF; END;" depth stays 1 until the
                    // last END brings it to 0, and the ';' after that ends the block.
                    if (!(toks[j].is("IF") || toks[j].is("LOOP"))) --depth;
                } else if (t.isOp(";") && depth <= 0) {
                    endPos = t.pos + 1;   // a block keeps its closing ';'
                    ++i;
                    break;
                }
            } else if (t.isOp(";")) {
                endPos = t.pos;
                ++i;
                break;
            } else if (t.isOp("/") && i > 0 && toks[i - 1].kind == Tok::Space &&
                       toks[i - 1].text.find('\n') != std::string::npos) {
                endPos = t.pos;   // a line holding only '/' ends the statement
                ++i;
                break;
            }
        }
        // The text is cut from the script by position and not rebuilt from tokens, so its spacing
        // and comments are kept as written.
        std::string text(script.substr(toks[start].pos, endPos - toks[start].pos));
        while (!text.empty() && std::isspace((unsigned char)text.back())) text.pop_back();
        if (!text.empty()) out.push_back(std::move(text));
    }
    return out;
}

// Stops at the first statement that fails; what the earlier ones did stands unless the caller
// holds a transaction and rolls it back. The error keeps its code and gains the first 160
// characters of the statement.
void Connection::executeScript(std::string_view script)
{
    for (const auto& text : splitScript(script)) {
        try {
            execute(text);
        } catch (const Error& e) {
            throw Error(std::string(e.what()) + "\n  in: " + text.substr(0, 160), e.code());
        }
    }
}

void Connection::begin()
{
    if (inTransaction()) throw Error(1453, "transaction is already active");
    // A plain BEGIN takes no lock yet: the first read or write does. takeWriteLock() deals with a
    // transaction that has read before it writes.
    if (sqlite3_exec(db_, "BEGIN", nullptr, nullptr, nullptr) != SQLITE_OK) fail(0);
}

void Connection::addPendingReader(const void* key, std::function<void()> readRest)
{
    // One reader per key: adding a key again replaces its function and moves it to the end of the
    // queue.
    removePendingReader(key);
    pendingReaders_.emplace_back(key, std::move(readRest));
}

void Connection::removePendingReader(const void* key)
{
    std::erase_if(pendingReaders_, [key](const auto& r) { return r.first == key; });
}

void Connection::readPending()
{
    // A reader's own reading runs only queries; the flag keeps a routine called from it from
    // starting the round again.
    if (readingPending_ || pendingReaders_.empty()) return;
    readingPending_ = true;
    try {
        while (!pendingReaders_.empty()) {
            // A copy, because the reader may remove itself from the list while it runs, which
            // would destroy the function being called. If it throws, it stays in the list unless
            // it has removed itself.
            auto r = pendingReaders_.front();
            r.second();
            removePendingReader(r.first);
        }
    } catch (...) {
        readingPending_ = false;
        throw;
    }
    readingPending_ = false;
}

void Connection::commit()
{
    if (!inTransaction()) return;
    // Statement::execute() has already done this for a COMMIT statement, but callers may also come
    // here directly.
    readPending();
    if (sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr) != SQLITE_OK) fail(0);
}

void Connection::rollback()
{
    if (!inTransaction()) return;
    // Open readers fetch the rest of their rows first, since the rows this transaction wrote are
    // gone after the ROLLBACK.
    readPending();
    if (sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr) != SQLITE_OK) fail(0);
}

// SQLite also leaves autocommit for a savepoint opened outside BEGIN, so this is true while row
// triggers run inside theirs, even if the caller started no transaction.
bool Connection::inTransaction() const { return sqlite3_get_autocommit(db_) == 0; }

// Turns a transaction that has only read so far into a writing one before the real statement runs.
// It reports nothing: if the lock cannot be had, the statement that follows meets the same
// obstacle and gives the error.
void takeWriteLock(sqlite3* db)
{
    if (sqlite3_txn_state(db, nullptr) != SQLITE_TXN_READ) return;
    // WHERE 0 changes no row, but starting an UPDATE is enough for SQLite to take the write lock.
    const char* const nada = "UPDATE ORA_SEQUENCES SET LAST_VALUE = LAST_VALUE WHERE 0";
    if (sqlite3_exec(db, nada, nullptr, nullptr, nullptr) == SQLITE_OK) return;
    // In WAL mode this code means another connection has written since this transaction began to
    // read, so waiting cannot help. Starting over gives a fresh snapshot. Nothing is lost, because
    // the transaction had not written, and execute() has let the pending readers finish.
    if (sqlite3_extended_errcode(db) != SQLITE_BUSY_SNAPSHOT) return;
    if (sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr) == SQLITE_OK
        && sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr) == SQLITE_OK)
        sqlite3_exec(db, nada, nullptr, nullptr, nullptr);
}

// The sequence table of the connection's own file, or of a link's ("SQ_X@LINK").
static std::string sequenceTable(const std::string& link)
{
    return link.empty() ? std::string("ORA_SEQUENCES") : quoteIdent(link) + ".ORA_SEQUENCES";
}

// Resolves a sequence name as written to the stored name ("SQ_X" finds "KALVO.SQ_X").
static std::string resolveSequence(sqlite3* db, const std::string& upper, const std::string& link = {})
{
    sqlite3_stmt* st = nullptr;
    const std::string q = "SELECT NAME FROM " + sequenceTable(link) +
                          " WHERE NAME = ?1 OR NAME LIKE '%.' || ?1 "
                          "ORDER BY CASE WHEN NAME = ?1 THEN 0 WHEN NAME = 'KALVO.' || ?1 THEN 1 ELSE 2 END";
    sqlite3_prepare_v2(db, q.c_str(), -1, &st, nullptr);
    sqlite3_bind_text(st, 1, upper.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::string> names;
    while (sqlite3_step(st) == SQLITE_ROW)
        names.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(st, 0)));
    sqlite3_finalize(st);
    if (names.empty()) throw Error(2289, "sequence does not exist (" + upper + ")");
    // Several schemas have this name and neither the exact one nor KALVO's is among them: SQ_X
    // with only A.SQ_X and B.SQ_X stored counts as not existing.
    if (names.size() > 1 && names[0] != upper && names[0] != "KALVO." + upper)
        throw Error(2289, "sequence does not exist (" + upper + ")");
    return names[0];
}

namespace {
// "KALVO_VEN.SQ_X@MASTER" -> name and link (upper case).
std::pair<std::string, std::string> sequenceAndLink(std::string_view seq)
{
    const std::string upper = toUpper(seq);
    const auto at = upper.find('@');
    if (at == std::string::npos) return {upper, {}};
    return {upper.substr(0, at), upper.substr(at + 1)};
}
} // namespace

std::int64_t Connection::nextval(std::string_view seq)
{
    const auto [written, link] = sequenceAndLink(seq);
    if (!link.empty()) attachLink(link);
    const std::string stored = resolveSequence(db_, written, link);
    // Values handed out and CURRVAL are kept per file.
    const std::string name = link.empty() ? stored : stored + "@" + link;
    sqlite3_stmt* st = nullptr;
    const std::string q = "UPDATE " + sequenceTable(link) +
                          " SET LAST_VALUE = MAX(LAST_VALUE, ?2) + INCREMENT_BY WHERE NAME = ?1 RETURNING LAST_VALUE";
    sqlite3_prepare_v2(db_, q.c_str(), -1, &st, nullptr);
    auto issued = cache_->issued.find(name);
    sqlite3_bind_text(st, 1, stored.c_str(), -1, SQLITE_TRANSIENT);
    // Before the first use there is no number to compare with; half of the smallest integer loses
    // to any ordinary stored value.
    sqlite3_bind_int64(st, 2, issued == cache_->issued.end() ? INT64_MIN / 2 : issued->second);
    int rc = sqlite3_step(st);
    if (rc != SQLITE_ROW) {
        sqlite3_finalize(st);
        fail(rc);
    }
    std::int64_t v = sqlite3_column_int64(st, 0);
    // Steps past the returned row so that the UPDATE runs to its end.
    sqlite3_step(st);
    sqlite3_finalize(st);
    cache_->issued[name] = v;
    session_.currval[name] = v;
    return v;
}

std::int64_t Connection::currval(std::string_view seq)
{
    const auto [written, link] = sequenceAndLink(seq);
    if (!link.empty()) attachLink(link);
    std::string name = resolveSequence(db_, written, link);
    // The same form of name that nextval() stores under. The value comes from the session alone,
    // so a sequence advanced by another connection is still undefined here until NEXTVAL is used.
    if (!link.empty()) name += "@" + link;
    auto it = session_.currval.find(name);
    if (it == session_.currval.end())
        throw Error(8002, "sequence " + name + ".CURRVAL is not yet defined in this session");
    return it->second;
}

// ---------------------------------------------------------------------------------------------
Statement::Statement(Connection& c, std::shared_ptr<const Translation> tr)
    : conn_(c), spares_(c.cache_), tr_(std::move(tr)), values_(tr_->params.size()) {}

// Hands the prepared statement back for the next Statement with the same text. The link to the
// cache is weak: a Statement that outlives its connection finds none and finalizes its own, and
// sqlite3_close_v2() keeps an owned handle open until then. It is also finalized when a spare for
// the text exists.
Statement::~Statement()
{
    if (!stmt_) return;
    if (auto cache = std::static_pointer_cast<Connection::Cache>(spares_.lock())) {
        if (!cache->spare.count(tr_->sql)) {
            // Full: one kept statement makes room, so that the statements run now (a routine's
            // read for each row) are kept rather than the ones of a schema created long ago.
            if (cache->spare.size() >= Connection::Cache::kMaxSpare) {
                sqlite3_finalize(cache->spare.begin()->second);
                cache->spare.erase(cache->spare.begin());
            }
            // A statement left in the middle of its rows would keep its read transaction open, and
            // its bindings would hold on to their memory.
            sqlite3_reset(stmt_);
            sqlite3_clear_bindings(stmt_);
            cache->spare.emplace(tr_->sql, stmt_);
            return;
        }
    }
    sqlite3_finalize(stmt_);
}

// Names compare without regard to case; -1 means there is no such parameter.
int Statement::paramIndex(std::string_view name) const
{
    for (size_t i = 0; i < tr_->params.size(); ++i)
        if (iequals(tr_->params[i], name)) return int(i);
    return -1;
}

// Values are kept here and reach SQLite only in bindAll(), so binding works before the statement
// is prepared. i counts from 0. Only a text bound to a date parameter is converted, and one that
// does not fit the session's format throws and leaves the earlier value in place.
void Statement::bind(int i, const Value& v)
{
    if (i < 0 || size_t(i) >= values_.size()) throw Error(1036, "illegal variable name/number");
    const auto& dated = tr_->dateParams;
    if (v.isText() && std::find(dated.begin(), dated.end(), i) != dated.end()) {
        // a text bound where the statement reads a date: the session's date format
        std::string err;
        auto d = dates::parseInSessionFormat(v.asText(), conn_.session().dateFormat, &err);
        if (!d) throw Error(err.empty() ? "ORA-01858: a non-numeric character was found where a numeric was expected" : err);
        values_[size_t(i)] = Value(*d);
    } else {
        values_[size_t(i)] = v;
    }
    // Tells next() to start the query over with the new values.
    dirty_ = true;
}

void Statement::bind(std::string_view name, const Value& v)
{
    int i = paramIndex(name);
    if (i < 0) throw Error(1036, "illegal variable name/number (" + std::string(name) + ")");
    bind(i, v);
}

// A text that reads as a session date is bound as that date for any parameter, not only for those
// the translation marks as dates. Any other text goes to bind() as it is.
void Statement::bindSmart(int i, const Value& v)
{
    if (v.isText()) {
        if (auto d = dates::parseSessionDate(v.asText())) { bind(i, Value(*d)); return; }
    }
    bind(i, v);
}

void Statement::clearBindings()
{
    for (auto& v : values_) v = Value();
    dirty_ = true;
}

// Gets the prepared statement, at the latest when rows or columns are asked for. For a translation
// without SQL, such as a block, stmt_ stays null.
void Statement::ensurePrepared()
{
    if (stmt_ || tr_->sql.empty()) return;
    if (auto it = conn_.cache_->spare.find(tr_->sql); it != conn_.cache_->spare.end()) {
        stmt_ = it->second;
        // A spare is taken out of the cache, not shared: two live Statements with the same text
        // would otherwise move each other's cursor.
        conn_.cache_->spare.erase(it);
        return;
    }
    const char* tail = nullptr;
    int rc = sqlite3_prepare_v3(conn_.db_, tr_->sql.c_str(), int(tr_->sql.size()), SQLITE_PREPARE_PERSISTENT,
                                &stmt_, &tail);
    if (rc != SQLITE_OK) conn_.fail(rc);
    if (!stmt_) return;
}

void Statement::bindAll()
{
    if (!stmt_) return;
    // SQLite numbers parameters from 1, values_ from 0; the smaller of the two counts sets the
    // limit.
    int n = sqlite3_bind_parameter_count(stmt_);
    for (int i = 0; i < n && size_t(i) < values_.size(); ++i) bindValue(stmt_, i + 1, values_[size_t(i)]);
    dirty_ = false;
}

// Runs the statement to its end and returns the changed rows, or the rows read for a query. Kinds
// that the engine carries out itself are handled in the switch; queries, DDL and plain changes
// follow in that order.
long long Statement::execute()
{
    // A change could alter the rows an open query has yet to fetch, so such queries are read to
    // the end first. This comes before takeWriteLock(), which may roll the transaction back.
    if (tr_->kind != StatementKind::Select) conn_.readPending();
    if (tr_->kind != StatementKind::Select && tr_->kind != StatementKind::Commit && tr_->kind != StatementKind::Rollback)
        takeWriteLock(conn_.db_);
    switch (tr_->kind) {
    case StatementKind::Block: {
        if (!block_) unsupported("block without parse");
        block_->execute(conn_, values_);
        return 0;
    }
    case StatementKind::Commit: conn_.commit(); return 0;
    case StatementKind::AlterTable:
        alterTable(conn_, tr_->alterText);
        // Cached translations may rest on the table's old columns.
        conn_.cache_->byText.clear();
        return 0;
    case StatementKind::Rollback: conn_.rollback(); return 0;
    case StatementKind::CreateSequence: {
        const auto& s = tr_->sequence;
        sqlite3_stmt* st = nullptr;
        sqlite3_prepare_v2(conn_.db_, "INSERT INTO ORA_SEQUENCES (NAME, LAST_VALUE, INCREMENT_BY) VALUES (?1, ?2, ?3)",
                           -1, &st, nullptr);
        sqlite3_bind_text(st, 1, toUpper(s.name).c_str(), -1, SQLITE_TRANSIENT);
        // NEXTVAL adds the step before it returns, so the stored value starts one step lower:
        // START WITH 100 INCREMENT BY 10 stores 90, and the first NEXTVAL gives 100.
        sqlite3_bind_int64(st, 2, s.startWith - s.incrementBy);
        sqlite3_bind_int64(st, 3, s.incrementBy);
        int rc = sqlite3_step(st);
        sqlite3_finalize(st);
        if (rc != SQLITE_DONE) {
            if ((rc & 0xff) == SQLITE_CONSTRAINT) throw Error(955, "name is already used by an existing object");
            conn_.fail(rc);
        }
        return 0;
    }
    case StatementKind::SetRole: {
        sqlite3_stmt* st = nullptr;
        if (sqlite3_prepare_v2(conn_.db_, "SELECT PASSWORD_HASH FROM ORA_ROLES WHERE upper(NAME) = ?1", -1, &st,
                               nullptr) != SQLITE_OK) {
            throw Error(1919, "role '" + toUpper(tr_->role) + "' does not exist");
        }
        sqlite3_bind_text(st, 1, toUpper(tr_->role).c_str(), -1, SQLITE_TRANSIENT);
        int rc = sqlite3_step(st);
        if (rc != SQLITE_ROW) {
            sqlite3_finalize(st);
            throw Error(1919, "role '" + toUpper(tr_->role) + "' does not exist");
        }
        // Copied before the statement is finalized, which frees SQLite's text. A NULL hash is read
        // as an empty one, and the password is compared only when the hash is not empty.
        std::string hash = sqlite3_column_text(st, 0) ? reinterpret_cast<const char*>(sqlite3_column_text(st, 0)) : "";
        sqlite3_finalize(st);
        if (!hash.empty() && sha256Hex(tr_->rolePassword) != hash)
            throw Error(1979, "missing or invalid password for role '" + toUpper(tr_->role) + "'");
        conn_.session_.roles.insert(toUpper(tr_->role));
        return 0;
    }
    default: break;
    }
    if (tr_->kind == StatementKind::Select) {
        reset();
        long long n = 0;
        while (next()) ++n;
        return n;
    }
    // DDL may hold several statements; run each in turn.
    if (tr_->changesCatalog) {
        const char* sql = tr_->sql.c_str();
        // SQLite prepares one statement at a time and returns where the next begins. Each runs
        // before the next is prepared, because a later one may name a table that an earlier one
        // creates. st is null for trailing blanks or comments.
        while (sql && *sql) {
            sqlite3_stmt* st = nullptr;
            const char* tail = nullptr;
            int rc = sqlite3_prepare_v2(conn_.db_, sql, -1, &st, &tail);
            if (rc != SQLITE_OK) conn_.fail(rc);
            if (st) {
                int n = sqlite3_bind_parameter_count(st);
                for (int i = 0; i < n && size_t(i) < values_.size(); ++i) bindValue(st, i + 1, values_[size_t(i)]);
                rc = sqlite3_step(st);
                sqlite3_finalize(st);
                if (rc != SQLITE_DONE && rc != SQLITE_ROW) conn_.fail(rc);
            }
            sql = tail;
        }
        conn_.cache_->byText.clear();
        return 0;
    }
    ensurePrepared();
    if (!stmt_) return 0;
    // SQLite refuses new bindings on a statement that has been stepped and not reset.
    sqlite3_reset(stmt_);
    bindAll();
    // Row triggers run after the statement, inside a savepoint of their own: the statement and
    // what its triggers did stand or fall together, in or out of a transaction.
    const bool triggers = Registry::instance().hasRowTriggers() && touchesTriggerTable(tr_->sql);
    if (conn_.stepping_ == 0) conn_.changedRows_.clear();   // rows of changes made outside statements
    // A statement run by a routine inside an outer statement finds that one's rows already in the
    // list; mark separates them from its own.
    const size_t mark = conn_.changedRows_.size();
    if (triggers && !execRaw(conn_.db_, "SAVEPOINT ENGINE_ROW_TRIGGERS")) conn_.fail(0);
    long long changes = 0;
    try {
        int rc;
        ++conn_.stepping_;
        while ((rc = sqlite3_step(stmt_)) == SQLITE_ROW) {}
        // A routine's exception does not skip this line, because callRoutine() has turned it into
        // a SQLite error by then.
        --conn_.stepping_;
        if (rc != SQLITE_DONE) {
            sqlite3_reset(stmt_);
            conn_.fail(rc);
        }
        // Read before the triggers run, since their own statements would replace the count.
        changes = sqlite3_changes64(conn_.db_);
        sqlite3_reset(stmt_);
        conn_.runRowTriggers(mark);
    } catch (...) {
        // Rows collected by the failed statement must not reach a later one's triggers. The size
        // is checked first because a trigger's own statements may already have cleared the list,
        // and resize() would then add empty rows.
        if (conn_.changedRows_.size() > mark) conn_.changedRows_.resize(mark);
        if (triggers) {
            // ROLLBACK TO undoes the work but leaves the savepoint open, so RELEASE has to follow.
            execRaw(conn_.db_, "ROLLBACK TO ENGINE_ROW_TRIGGERS");
            execRaw(conn_.db_, "RELEASE ENGINE_ROW_TRIGGERS");
        }
        throw;
    }
    // Outside a transaction, releasing this savepoint is what commits the statement together with
    // its triggers' work.
    if (triggers && !execRaw(conn_.db_, "RELEASE ENGINE_ROW_TRIGGERS")) conn_.fail(0);
    return changes;
}

// Moves to the next row of a query and tells whether there is one. Any other kind of statement is
// executed on the first call and gives no rows; later calls do not run it again until reset().
bool Statement::next()
{
    if (tr_->kind != StatementKind::Select) {
        if (!done_) { execute(); done_ = true; }
        return false;
    }
    ensurePrepared();
    if (!started_ || dirty_) {
        sqlite3_reset(stmt_);
        bindAll();
        started_ = true;
        done_ = false;
    }
    // Stepping a finished statement would make SQLite start it over and return the first row
    // again.
    if (done_) return false;
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    done_ = true;
    if (rc != SQLITE_DONE) {
        sqlite3_reset(stmt_);
        // The next call after an error then resets, binds and starts from the first row.
        started_ = false;
        conn_.fail(rc);
    }
    return false;
}

// Back to before the first row. The bound values are kept.
void Statement::reset()
{
    if (stmt_) sqlite3_reset(stmt_);
    started_ = false;
    done_ = false;
}

int Statement::columnCount() const
{
    // Columns can be asked for before the first row is fetched, so these const methods prepare the
    // statement if need be.
    const_cast<Statement*>(this)->ensurePrepared();
    return stmt_ ? sqlite3_column_count(stmt_) : 0;
}

std::string Statement::columnName(int i) const
{
    const_cast<Statement*>(this)->ensurePrepared();
    const char* n = sqlite3_column_name(stmt_, i);
    std::string name = n ? n : "";
    // An alias written in quotes keeps its case; other names are given in upper case, as Oracle
    // does.
    for (auto& q : tr_->quotedAliases)
        if (q == name) return name;
    return toUpper(name);
}

std::string Statement::columnDeclType(int i) const
{
    const_cast<Statement*>(this)->ensurePrepared();
    // SQLite knows a declared type only for a result that is directly a table's column. For an
    // expression it gives null, and the translator's hints are used below.
    const char* t = sqlite3_column_decltype(stmt_, i);
    if (t && *t) {
        // An integer key is declared INTEGER to SQLite; its own type stays in the table's text.
        if (sqlite3_stricmp(t, "INTEGER") == 0) {
            const char* table = sqlite3_column_table_name(stmt_, i);
            const char* column = sqlite3_column_origin_name(stmt_, i);
            const char* file = sqlite3_column_database_name(stmt_, i);
            if (table && column) {
                // A table of the connection's own file goes by its bare name; one at a link gets
                // the link in front, such as LINK.T.
                const std::string at = file && std::strcmp(file, "main") != 0 ? std::string(file) + "." + table : table;
                std::string k = keyColumnType(sqlite3_db_handle(stmt_), at, column);
                if (!k.empty()) return k;
            }
        }
        return declaredFromStored(t);
    }
    // hints only when they cover the row exactly (a star the translator could not expand has none)
    if (size_t(i) < tr_->columnHints.size() && tr_->columnHints.size() == size_t(sqlite3_column_count(stmt_)))
        return tr_->columnHints[size_t(i)];
    return {};
}

Value Statement::column(int i) const { return columnValue(stmt_, i); }

bool Statement::columnIsNull(int i) const { return sqlite3_column_type(stmt_, i) == SQLITE_NULL; }

// The view points into SQLite's own memory and is good only until the next step, reset or
// conversion of this column. NULL gives an empty view, as an empty text does; columnIsNull() tells
// them apart.
std::string_view Statement::columnText(int i) const
{
    auto p = reinterpret_cast<const char*>(sqlite3_column_text(stmt_, i));
    return p ? std::string_view(p, size_t(sqlite3_column_bytes(stmt_, i))) : std::string_view();
}

// SQLite converts as needed: NULL and texts that do not begin with a number give 0.
double Statement::columnReal(int i) const { return sqlite3_column_double(stmt_, i); }

std::int64_t Statement::columnInteger(int i) const { return sqlite3_column_int64(stmt_, i); }

} // namespace engine
