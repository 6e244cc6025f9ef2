#pragma once
// A connection of the engine: SQLite underneath, Oracle dialect on top.
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>
#include "error.h"
#include "session.h"
#include "translator.h"
#include "value.h"

struct sqlite3;
struct sqlite3_stmt;

namespace engine {

class Block;
class Connection;

class Statement {
public:
    ~Statement();
    Statement(const Statement&) = delete;
    Statement& operator=(const Statement&) = delete;

    const Translation& translation() const { return *tr_; }
    StatementKind kind() const { return tr_->kind; }
    bool isQuery() const { return tr_->kind == StatementKind::Select; }

    // Parameters: distinct names in order of first appearance.
    int paramCount() const { return int(tr_->params.size()); }
    const std::string& paramName(int i) const { return tr_->params[size_t(i)]; }
    int paramIndex(std::string_view name) const;          // case-insensitive; -1 when unknown
    void bind(int i, const Value& v);                      // "" binds null; a date text stays text
                                                           // unless bindSessionDate is used
    void bind(std::string_view name, const Value& v);
    void clearBindings();
    // Text that reads as a date in the session's date format is bound as a day number.
    void bindSmart(int i, const Value& v);
    const Value& boundValue(int i) const { return values_[size_t(i)]; }   // Out values after exec

    // Runs a statement that returns no rows (DML, DDL, block). Returns the rows changed.
    long long execute();
    // Queries: step through rows. First call runs the statement.
    bool next();
    void reset();                                          // rewinds a query, keeps bindings

    int columnCount() const;
    std::string columnName(int i) const;   // unquoted names upper case, quoted aliases exact
    std::string columnDeclType(int i) const;  // declared type ("NUMBER(15,2)", "DATE") or hint
    Value column(int i) const;
    // Typed reads without building a Value (hot loops).
    bool columnIsNull(int i) const;
    std::string_view columnText(int i) const;   // valid until the next step
    double columnReal(int i) const;
    std::int64_t columnInteger(int i) const;
    // Raw access for hot loops.
    sqlite3_stmt* raw() const { return stmt_; }

private:
    friend class Connection;
    Statement(Connection& c, std::shared_ptr<const Translation> tr);
    void ensurePrepared();
    void bindAll();
    Connection& conn_;
    // Where a finished statement leaves its prepared SQLite statement for the next one of the
    // same text (the connection's, while it lives).
    std::weak_ptr<void> spares_;
    std::shared_ptr<const Translation> tr_;
    std::shared_ptr<Block> block_;
    sqlite3_stmt* stmt_ = nullptr;
    std::vector<Value> values_;
    bool started_ = false, done_ = false, dirty_ = true;
};

class Connection {
public:
    // Opens a company database file (":memory:" for memory).
    static std::shared_ptr<Connection> open(const std::string& path);
    // Opens `path` (":memory:" for memory) holding a copy of the database file `source`; what
    // `path` held before is replaced.
    static std::shared_ptr<Connection> openCopy(const std::string& source, const std::string& path = ":memory:");
    // Adopts a handle opened elsewhere (the host's). The same handle always yields the same
    // Connection object (one session state per handle). The handle is not closed by the engine.
    static std::shared_ptr<Connection> adopt(sqlite3* handle);
    // Looks up the connection of a handle, nullptr when the engine never saw it.
    static std::shared_ptr<Connection> find(sqlite3* handle);
    ~Connection();

    sqlite3* handle() const { return db_; }
    Session& session() { return session_; }

    std::unique_ptr<Statement> prepare(std::string_view oracleSql);
    // A statement from a translation made elsewhere (the statements inside a block).
    std::unique_ptr<Statement> prepare(std::shared_ptr<const Translation> translation);
    // Convenience: prepare, bind in order, execute.
    long long execute(std::string_view oracleSql, const std::vector<Value>& params = {});
    // Convenience: first column of the first row (null when no row).
    Value scalar(std::string_view oracleSql, const std::vector<Value>& params = {});
    // Runs a script of statements separated by ';' lines or '/' lines (DDL files).
    void executeScript(std::string_view script);

    // Transactions of the one session. Outside a transaction every statement autocommits.
    void begin();
    void commit();      // no-op when none active
    void rollback();    // no-op when none active
    bool inTransaction() const;

    // Readers that still have rows to read (datasets fetching on demand). Before any statement
    // that may write, and before commit or rollback, each reads the rest, so that it keeps the
    // rows as they were when it opened; a reader removes itself once it has read everything.
    void addPendingReader(const void* key, std::function<void()> readRest);
    void removePendingReader(const void* key);
    void readPending();

    // The translation of a text, cached per text (and per link the statement runs at).
    std::shared_ptr<const Translation> translationOf(std::string_view oracleSql);

    // Database links (links.h): the file of a link attached under its name (upper case) the
    // first time a statement names it; ORA-02019 when the link is not configured.
    void attachLink(const std::string& upperLink);
    // While one lives, every schema-qualified name of the statements run on the connection is
    // read at that link (a stored routine called as `pkg.proc@LINK`).
    class LinkScope {
    public:
        LinkScope(Connection& c, const std::string& upperLink);
        ~LinkScope();
        LinkScope(const LinkScope&) = delete;
        LinkScope& operator=(const LinkScope&) = delete;

    private:
        Connection& c_;
        std::string before_;
    };
    const std::string& activeLink() const { return activeLink_; }
    const Catalog& catalog() const { return catalog_; }
    // Throws engine::Error with the ORA- text of the last SQLite failure.
    [[noreturn]] void fail(int rc) const;

private:
    explicit Connection(sqlite3* db, bool owned);
    static std::shared_ptr<Connection> own(sqlite3* db);   // wraps and installs a handle it closes
    void install();   // functions, routines, DUAL, sequence table
    sqlite3* db_;
    bool owned_;
    Session session_;
    Catalog catalog_;
    struct Cache;
    std::shared_ptr<Cache> cache_;
    unsigned routinesVersion_ = 0;
    std::string activeLink_;
    std::vector<std::string> attachedLinks_;
    std::map<std::string, Catalog> linkCatalogs_;
    std::string cacheKey(std::string_view sql) const;
    const Catalog& currentCatalog();
    std::vector<std::pair<const void*, std::function<void()>>> pendingReaders_;
    bool readingPending_ = false;
    // Rows changed by the statements now stepping, for the row triggers (see registry.h).
    struct ChangedRow;
    std::vector<ChangedRow> changedRows_;
    int stepping_ = 0;
    static void preupdateHook(void* self, sqlite3* db, int op, const char* dbName, const char* table,
                              long long oldRowid, long long newRowid);
    // Runs the triggers of the rows from `mark` on (they are taken off the list first).
    void runRowTriggers(size_t mark);
    friend class Statement;
public:
    void syncRoutines();   // registers routines added to the registry since the last call
    // Sequences: NEXTVAL and CURRVAL of a schema-qualified sequence name.
    std::int64_t nextval(std::string_view seq);
    std::int64_t currval(std::string_view seq);
};

// Splits a script into statements: ';' ends a statement, a block ends with the ';' after its
// last END, a line holding only '/' ends either. Comments before a statement stay with it.
std::vector<std::string> splitScript(std::string_view script);

// SQLite extended result code -> Oracle-style error text.
std::string oraMessage(int sqliteRc, const char* sqliteMsg);

} // namespace engine
