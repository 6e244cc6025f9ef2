#include "plsql.h"
#include <sqlite3.h>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <optional>
#include "connection.h"
#include "dates.h"
#include "error.h"
#include "registry.h"
#include "translator.h"

// Anonymous blocks are parsed once into a small tree and run by walking it. Every SQL statement
// and every expression that is not a plain bind or literal becomes a translation of its own
// ("SELECT <expr> FROM DUAL"), prepared on first use and kept for the next runs. Local variables
// and the binds of the block are bound into those statements by slot.

namespace engine {

namespace {

// ---------------------------------------------------------------------------------------------
// Variables

enum class VarType { Any, Number, Text, Date };

struct LocalDef {
    std::string name;    // upper case
    VarType type = VarType::Any;
    long maxLen = -1;    // VARCHAR2(n): characters
    bool constant = false, notNull = false;
};

struct Ref {
    bool local = false;
    std::size_t index = 0;
};

// Implicit locals of every block.
constexpr std::size_t kSqlCode = 0, kSqlErrm = 1, kRowCount = 2;

// Locals travel through the translator as parameters with a name no bind can collide with.
// Locals travel as parameters whose names the tokenizer can never produce.
const std::string kLocalPrefix = "\x01L";

std::size_t utf8Length(const std::string& s)
{
    std::size_t n = 0;
    for (unsigned char c : s)
        if ((c & 0xC0) != 0x80) ++n;
    return n;
}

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
            if (t.empty() || *end != '\0')
                throw Error(6502, "PL/SQL: numeric or value error: character to number conversion error");
            if (t.find_first_of(".eE") == std::string::npos && std::fabs(d2) < 9e18) return Value(std::int64_t(d2));
            return Value(d2);
        }
        return v;
    case VarType::Text: {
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

struct Ctx {
    Connection& conn;
    std::vector<Value>& binds;
    std::vector<Value> locals;
    const Program& prog;
    std::exception_ptr current;   // the error a handler is running for (RAISE;)
    Savepoint* savepoint = nullptr;

    Value get(const Ref& r) const { return r.local ? locals[r.index] : binds[r.index]; }
    void set(const Ref& r, Value v);
};

// ---------------------------------------------------------------------------------------------
// Compiled SQL of the block

struct Sql {
    std::shared_ptr<const Translation> tr;
    std::vector<Ref> args;                 // one per tr->params
    std::string deferredError;             // translation failed: raised when the statement runs
    int deferredCode = 0;
    std::unique_ptr<Statement> stmt;
    Connection* conn = nullptr;
    bool busy = false;
};

// Hands out the cached statement of a Sql, or a private one when it is already running
// (a routine that runs the same block again).
class StatementUse {
public:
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
            s.busy = true;
            mine_ = true;
        }
        for (std::size_t i = 0; i < s.args.size(); ++i) st_->bind(int(i), c.get(s.args[i]));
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

void runList(const Stmts& list, Ctx& c)
{
    for (const auto& s : list) s->run(c);
}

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
        c.locals[kRowCount] = Value(std::int64_t(n));
    }
};

struct SelectIntoStmt final : Stmt {
    std::unique_ptr<Sql> sql;
    std::vector<Ref> targets;
    void run(Ctx& c) const override
    {
        std::vector<Value> row;
        {
            StatementUse st(*sql, c);
            st->reset();
            if (!st->next()) {
                st->reset();
                c.locals[kRowCount] = Value(0);
                throw Error(1403, "no data found");
            }
            int n = st->columnCount();
            if (std::size_t(n) < targets.size()) {
                st->reset();
                throw Error(947, "not enough values");
            }
            if (std::size_t(n) > targets.size()) {
                st->reset();
                throw Error(913, "too many values");
            }
            for (int i = 0; i < n; ++i) row.push_back(st->column(i));
            bool more = st->next();
            st->reset();
            if (more) throw Error(1422, "exact fetch returns more than requested number of rows");
        }
        for (std::size_t i = 0; i < targets.size(); ++i) c.set(targets[i], row[i]);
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
    std::vector<CallArg> args;
    void run(Ctx& c) const override;
};

struct IfStmt final : Stmt {
    std::vector<std::pair<Expr, Stmts>> branches;
    Stmts otherwise;
    void run(Ctx& c) const override
    {
        for (const auto& [cond, body] : branches) {
            Value v = cond.eval(c);
            if (!v.isNull() && v.asInteger() == 1) {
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
    Stmts body;
    std::vector<Handler> handlers;
    void run(Ctx& c) const override;
};

// ---------------------------------------------------------------------------------------------

struct Program {
    std::vector<std::string> params;
    std::vector<LocalDef> locals;
    std::unique_ptr<BlockStmt> root;
};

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

void BlockStmt::run(Ctx& c) const
{
    // Errors in the declarations go to the enclosing block, as in Oracle.
    for (const auto& d : decls) {
        c.locals[d.slot] = Value();
        if (d.init) c.set(Ref{true, d.slot}, d.init->eval(c));
    }
    if (handlers.empty()) {
        runList(body, c);
        return;
    }
    std::exception_ptr caught;
    const Handler* chosen = nullptr;
    try {
        runList(body, c);
        return;
    } catch (const std::exception& e) {
        int code = codeOf(e);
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
        c.locals[kSqlCode] = Value(std::int64_t(code == 1403 ? 100 : code == 0 ? 1 : -code));
        c.locals[kSqlErrm] = Value(std::string(e.what()));
    }
    std::exception_ptr saved = c.current;
    c.current = caught;
    struct Restore {
        Ctx& c;
        std::exception_ptr saved;
        ~Restore() { c.current = saved; }
    } restore{c, saved};
    runList(chosen->body, c);
}

// An implicit savepoint around each run of a block: an error that leaves the block undoes what
// the block did since its start (or since its last COMMIT/ROLLBACK), as a failing call would.
class Savepoint {
public:
    explicit Savepoint(Connection& c) : conn_(c)
    {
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
        if (!conn_.inTransaction()) {
            open_ = false;
            open();
        }
    }
    void release()
    {
        if (!open_) return;
        open_ = false;
        if (!conn_.inTransaction()) return;   // ended by someone else
        std::string sql = "RELEASE " + name_;
        int rc = sqlite3_exec(conn_.handle(), sql.c_str(), nullptr, nullptr, nullptr);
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
        std::string sql = "ROLLBACK TO " + name_ + "; RELEASE " + name_;
        sqlite3_exec(conn_.handle(), sql.c_str(), nullptr, nullptr, nullptr);
    }

private:
    void open()
    {
        startedTransaction_ = !conn_.inTransaction();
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
    for (const auto& a : args) values.push_back(a.mode == ParamMode::Out ? Value() : a.value.eval(c));
    RoutineContext rc{c.conn};
    routine->procedure(rc, values);
    if (c.savepoint) c.savepoint->transactionEnded();   // the routine may have committed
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

class Parser {
public:
    Parser(std::string_view src, const std::vector<Token>& toks, const Catalog& cat, Program& prog)
        : src_(src), t_(toks), cat_(cat), prog_(prog)
    {
        for (std::size_t i = 0; i < t_.size(); ++i) {
            Tok k = t_[i].kind;
            if (k == Tok::Space || k == Tok::Comment) continue;
            sig_.push_back(i);
            if (k == Tok::End) break;
        }
        if (sig_.empty() || t_[sig_.back()].kind != Tok::End) {
            endTok_ = Token{Tok::End, {}, src.size(), 0};
            sig_.push_back(npos);
        }
    }

    void parse()
    {
        prog_.locals = {LocalDef{"SQLCODE", VarType::Number, -1, true, false},
                        LocalDef{"SQLERRM", VarType::Text, -1, true, false},
                        LocalDef{"SQL%ROWCOUNT", VarType::Number, -1, true, false}};
        scopes_.push_back({{"SQLCODE", kSqlCode}, {"SQLERRM", kSqlErrm}});
        prog_.root = block();
        // the closing ';' of the outermost END may be left out; a '/' line may follow
        if (op(";")) ++p_;
        if (op("/")) ++p_;
        if (tok().kind != Tok::End) syntax("end-of-file");
    }

private:
    static constexpr std::size_t npos = std::size_t(-1);
    std::string_view src_;
    const std::vector<Token>& t_;
    const Catalog& cat_;
    Program& prog_;
    std::vector<std::size_t> sig_;   // indices of significant tokens, ending with End
    Token endTok_{Tok::End, {}, 0, 0};
    std::size_t p_ = 0;              // position in sig_
    std::vector<std::vector<std::pair<std::string, std::size_t>>> scopes_;
    int handlerDepth_ = 0;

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

    std::optional<std::size_t> findLocal(const std::string& upper) const
    {
        for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s)
            for (auto it = s->rbegin(); it != s->rend(); ++it)
                if (it->first == upper) return it->second;
        return std::nullopt;
    }
    std::size_t bindIndex(const std::string& name) const
    {
        for (std::size_t i = 0; i < prog_.params.size(); ++i)
            if (iequals(prog_.params[i], name)) return i;
        throw Error(1008, "not all variables bound (" + name + ")");
    }

    // Target of an assignment or of INTO / OUT: a bind or a local variable.
    std::optional<Ref> targetAt(std::size_t q) const
    {
        const Token& t = at(q);
        if (t.kind == Tok::Param) return Ref{false, bindIndex(t.text)};
        if (t.kind == Tok::Identifier)
            if (auto slot = findLocal(t.upper())) return Ref{true, *slot};
        return std::nullopt;
    }
    Ref assignable(std::size_t q) const
    {
        auto r = targetAt(q);
        const Token& t = at(q);
        if (!r) {
            if (t.kind == Tok::Identifier) fail(t, "PLS-00201: identifier '" + t.upper() + "' must be declared");
            fail(t, "PLS-00363: expression cannot be used as an assignment target");
        }
        if (r->local && prog_.locals[r->index].constant)
            fail(t, "PLS-00363: expression '" + t.upper() + "' cannot be used as an assignment target");
        return *r;
    }

    // Significant position of the first token at paren depth 0 in [q, limit) that `stop` accepts.
    template <class F>
    std::size_t scan(std::size_t q, F stop, bool caseAware = false) const
    {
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
                // SQL%ROWCOUNT
                if (tk.is("SQL") && next.isOp("%") && at(qi + 2).is("ROWCOUNT") && qi + 2 < e) {
                    v.push_back(Token{Tok::Param, kLocalPrefix + std::to_string(kRowCount), tk.pos, tk.len});
                    std::size_t last = rawIndex(qi + 2);
                    k = last;
                    q = qi + 3;
                    continue;
                }
                bool qualified = prev.isOp(".") || next.isOp(".") || next.isOp("(") || next.isOp("=>");
                if (!qualified && !column[qi - b])
                    if (auto slot = findLocal(tk.upper())) {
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
        for (const auto& name : tr.params) {
            if (name.rfind(kLocalPrefix, 0) == 0) sql->args.push_back(Ref{true, std::stoul(name.substr(kLocalPrefix.size()))});
            else sql->args.push_back(Ref{false, bindIndex(name)});
        }
        sql->tr = std::make_shared<Translation>(std::move(tr));
        return sql;
    }

    // Marks the names in [b, e) that can only be columns, never variables: the column list of
    // an INSERT and the targets of an UPDATE's SET.
    std::vector<bool> columnNames(std::size_t b, std::size_t e) const
    {
        std::vector<bool> col(e > b ? e - b : 0, false);
        if (at(b).is("INSERT")) {
            std::size_t q = b + 1;
            if (!at(q).is("INTO")) return col;
            ++q;
            while (q < e && (at(q).kind == Tok::Identifier || at(q).kind == Tok::Quoted || at(q).isOp("."))) ++q;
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
            if (t.kind == Tok::Identifier)
                if (auto slot = findLocal(t.upper())) {
                    x.kind = Expr::Var;
                    x.ref = Ref{true, *slot};
                    return x;
                }
        }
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
        x.sql = compile(b, e, words({"SELECT", "CASE", "WHEN"}), words({"THEN", "1", "ELSE", "0", "END", "FROM", "DUAL"}));
        return x;
    }

    // ----- blocks

    std::unique_ptr<BlockStmt> block()
    {
        auto blk = std::make_unique<BlockStmt>();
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
        static const std::pair<const char*, const char*> notHere[] = {
            {"CURSOR", "PL/SQL cursor"},       {"TYPE", "PL/SQL type declaration"},
            {"SUBTYPE", "PL/SQL subtype"},     {"PROCEDURE", "PL/SQL local procedure"},
            {"FUNCTION", "PL/SQL local function"}, {"PRAGMA", "PL/SQL PRAGMA"}};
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
        // type: name[.name][%TYPE] [(n[, m] [CHAR|BYTE])]
        if (tok().kind != Tok::Identifier) syntax("a type name");
        std::string type = tok().upper();
        ++p_;
        while (op(".") && at(p_ + 1).kind == Tok::Identifier) {
            type += "." + at(p_ + 1).upper();
            p_ += 2;
        }
        if (op("%")) {
            if (word("ROWTYPE", 1)) unsupported("PL/SQL %ROWTYPE");
            if (!word("TYPE", 1)) syntax("TYPE");
            p_ += 2;
            type = "%TYPE";
        }
        if (type == "VARCHAR2" || type == "VARCHAR" || type == "CHAR" || type == "NVARCHAR2" || type == "NCHAR" ||
            type == "LONG" || type == "CLOB" || type == "STRING")
            def.type = VarType::Text;
        else if (type == "NUMBER" || type == "INTEGER" || type == "INT" || type == "PLS_INTEGER" ||
                 type == "BINARY_INTEGER" || type == "SIMPLE_INTEGER" || type == "FLOAT" || type == "DECIMAL" ||
                 type == "NUMERIC" || type == "NATURAL" || type == "POSITIVE" || type == "SMALLINT" ||
                 type == "BINARY_DOUBLE" || type == "BINARY_FLOAT" || type == "REAL")
            def.type = VarType::Number;
        else if (type == "DATE" || type == "TIMESTAMP")
            def.type = VarType::Date;
        else if (type == "BOOLEAN" || type == "%TYPE" || type == "RAW" || type == "BLOB")
            def.type = VarType::Any;
        else
            unsupported("PL/SQL type " + type);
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
            if (def.type == VarType::Text && type != "LONG" && type != "CLOB") def.maxLen = n;
        }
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
        scopes_.back().emplace_back(def.name, d.slot);
        blk.decls.push_back(std::move(d));
    }

    Handler handler()
    {
        expectWord("WHEN");
        Handler h;
        for (;;) {
            const Token& n = tok();
            if (n.is("OTHERS")) h.others = true;
            else if (auto* p = predefined(n)) h.codes.push_back(p->code);
            else if (n.kind == Tok::Identifier) unsupported("PL/SQL user-defined exception " + n.upper());
            else syntax("an exception name");
            ++p_;
            if (!word("OR")) break;
            ++p_;
        }
        expectWord("THEN");
        ++handlerDepth_;
        h.body = statements();
        --handlerDepth_;
        return h;
    }

    bool endOfList() const
    {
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
        static const std::pair<const char*, const char*> notHere[] = {
            {"LOOP", "PL/SQL LOOP"},         {"WHILE", "PL/SQL WHILE loop"},
            {"FOR", "PL/SQL FOR loop"},      {"FORALL", "PL/SQL FORALL"},
            {"EXIT", "PL/SQL EXIT"},         {"CONTINUE", "PL/SQL CONTINUE"},
            {"GOTO", "PL/SQL GOTO"},         {"RETURN", "PL/SQL RETURN"},
            {"OPEN", "PL/SQL cursor OPEN"},  {"FETCH", "PL/SQL cursor FETCH"},
            {"CLOSE", "PL/SQL cursor CLOSE"}, {"CASE", "PL/SQL CASE statement"},
            {"EXECUTE", "PL/SQL EXECUTE IMMEDIATE"}, {"MERGE", "PL/SQL MERGE"},
            {"SAVEPOINT", "PL/SQL SAVEPOINT"}, {"LOCK", "PL/SQL LOCK TABLE"},
            {"SET", "PL/SQL SET TRANSACTION"}, {"PIPE", "PL/SQL PIPE ROW"}};
        for (const auto& [w, what] : notHere)
            if (t.is(w)) unsupported(what);
        if (op(":=", 1)) return assignment();
        return call();
    }

    std::unique_ptr<Stmt> assignment()
    {
        auto s = std::make_unique<AssignStmt>();
        s->target = assignable(p_);
        ++p_;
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
            std::size_t e = scan(p_, [](const Token& k) { return k.is("THEN") || k.isOp(";"); }, true);
            if (!at(e).is("THEN")) {
                p_ = e;
                syntax("THEN");
            }
            Expr cond = condition(p_, e);
            p_ = e + 1;
            Stmts body = statements();
            s->branches.emplace_back(std::move(cond), std::move(body));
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
        if (!select && at(scan(b, [](const Token& k) { return k.is("RETURNING") || k.isOp(";"); })).is("RETURNING"))
            unsupported("PL/SQL RETURNING INTO");
        std::unique_ptr<Stmt> result;
        if (select) {
            std::size_t into = scan(b, [](const Token& k) { return k.is("INTO") || k.isOp(";"); });
            if (into >= e)
                fail(at(b), "PLS-00428: an INTO clause is expected in this SELECT statement");
            auto s = std::make_unique<SelectIntoStmt>();
            std::size_t q = into + 1;
            for (;;) {
                s->targets.push_back(assignable(q));
                ++q;
                if (!at(q).isOp(",")) break;
                ++q;
            }
            if (!at(q).is("FROM")) {
                p_ = q;
                syntax("FROM");
            }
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
        std::vector<std::pair<std::size_t, std::size_t>> args;
        if (op("(")) args = arguments();
        if (!op(";")) syntax(";");
        ++p_;
        const Routine* r = Registry::instance().find(name);
        if (!r) fail(start, "PLS-00201: identifier '" + name + "' must be declared");
        if (r->isFunction) fail(start, "PLS-00221: '" + name + "' is not a procedure or is undefined");
        auto s = std::make_unique<CallStmt>();
        s->routine = r;
        for (std::size_t i = 0; i < args.size(); ++i) {
            CallArg a;
            a.mode = i < r->modes.size() ? r->modes[i] : ParamMode::In;
            auto [b, e] = args[i];
            if (a.mode != ParamMode::In) {
                if (e != b + 1 || !targetAt(b))
                    fail(at(b), "PLS-00363: expression cannot be used as an assignment target (argument " +
                                    std::to_string(i + 1) + " of " + name + ")");
                a.target = assignable(b);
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
        if (values.size() < prog_.params.size()) values.resize(prog_.params.size());
        Savepoint sp(conn);
        Ctx ctx{conn, values, std::vector<Value>(prog_.locals.size()), prog_, nullptr, &sp};
        prog_.root->run(ctx);   // on error the savepoint's destructor undoes the block's work
        sp.release();
    }

private:
    Program prog_;
};

std::vector<std::string> blockParams(const std::vector<Token>& tokens)
{
    std::vector<std::string> names;
    auto add = [&](const std::string& n) {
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
    for (const auto& t : tokens) {
        if (t.kind == Tok::Space || t.kind == Tok::Comment) continue;
        return t.is("BEGIN") || t.is("DECLARE");
    }
    return false;
}

std::unique_ptr<Block> parseBlock(std::string_view source, const std::vector<Token>& tokens, const Catalog& catalog)
{
    Program prog;
    prog.params = blockParams(tokens);
    Parser(source, tokens, catalog, prog).parse();
    return std::make_unique<PlsqlBlock>(std::move(prog));
}

} // namespace engine
