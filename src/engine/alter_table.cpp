/*
 * Parses one ALTER TABLE statement and carries it out on the SQLite table behind it.
 * parseStatement cuts the statement into a verb and token ranges, and alterTable hands these to an
 * Alteration, which has loaded the stored CREATE TABLE text and split it into entries. Adding,
 * modifying and dropping edit those entries in memory and test them against the rows still in the
 * old table, so an error there leaves the database untouched. apply then has to be called once,
 * after the last edit, to rebuild the table from the entries. Renaming a column skips that path
 * and runs at once.
 */
#include "alter_table.h"

#include <sqlite3.h>

#include <algorithm>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "column_type.h"
#include "connection.h"
#include "error.h"
#include "lexer.h"
#include "translator.h"

// SQLite cannot change or drop a column in place the way Oracle does, so every ALTER TABLE edits
// the stored CREATE TABLE text and rebuilds the table from it: the old table is renamed aside
// (without touching the views that name it), the new one is created under the old name, the rows
// are copied with their row ids, the old table goes and its indexes and triggers are made again.

namespace engine {

namespace {

using Tokens = std::vector<Token>;
using Range = std::pair<std::size_t, std::size_t>;

bool isName(const Token& t) { return t.kind == Tok::Identifier || t.kind == Tok::Quoted; }
// An unquoted name is folded to upper case and a quoted one keeps its case: abc gives ABC, "abc"
// gives abc.
std::string nameOf(const Token& t) { return t.kind == Tok::Quoted ? t.text : toUpper(t.text); }

// Blanks and comments are left out, but the tokens keep their positions in the full text, so a
// range cut out by those positions gets them back.
Tokens significant(std::string_view text)
{
    Tokens out;
    for (auto& t : tokenize(text))
        if (t.kind != Tok::Space && t.kind != Tok::Comment && t.kind != Tok::End) out.push_back(t);
    return out;
}

// `open` must be the index of a "(". In the tokens NUMBER ( 10 , 2 ) with open = 1 the depth
// returns to 0 at index 5, which is the result.
std::size_t closing(const Tokens& t, std::size_t open)
{
    int depth = 0;
    for (std::size_t k = open; k < t.size(); ++k) {
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")") && --depth == 0) return k;
    }
    throw Error(907, "missing right parenthesis");
}

// The comma-separated items of t[b, e) at the top level.
std::vector<Range> items(const Tokens& t, std::size_t b, std::size_t e)
{
    std::vector<Range> r;
    int depth = 0;
    std::size_t s = b;
    for (std::size_t k = b; k < e; ++k) {
        // Depth keeps the comma of NUMBER(10,2) from splitting a column definition in two.
        if (t[k].isOp("(")) ++depth;
        else if (t[k].isOp(")")) --depth;
        else if (depth == 0 && t[k].isOp(",")) {
            r.emplace_back(s, k);
            s = k + 1;
        }
    }
    // The last item has no comma after it. An empty list or a trailing comma therefore yields an
    // empty range, which the callers have to reject.
    r.emplace_back(s, e);
    return r;
}

// Cuts from the start of the first token to the end of the last, so spacing and comments between
// them survive as written.
std::string slice(const std::string& src, const Tokens& t, Range r)
{
    if (r.first >= r.second) return {};
    const Token& last = t[r.second - 1];
    return src.substr(t[r.first].pos, last.pos + last.len - t[r.first].pos);
}

// One entry of a table's definition list: a column or a table constraint.
struct TableEntry {
    std::string text;   // as stored, with the blanks before it
    bool column = false;
    std::string name;   // of the column
    // Offsets into `text`, to be moved whenever `text` is edited. They are equal when the column
    // declares no type.
    std::size_t typeBegin = 0, typeEnd = 0;   // where the declared type stands in `text`
    std::string type() const { return text.substr(typeBegin, typeEnd - typeBegin); }
};

bool startsConstraint(const Token& t) { return isWord(t, {"CONSTRAINT", "PRIMARY", "UNIQUE", "CHECK", "FOREIGN"}); }

// The type is the run of words after the name, with their parentheses, up to the first constraint
// word. "PRICE NUMBER(10,2) NOT NULL" gives typeBegin 6 and typeEnd 18. A table constraint returns
// early with column false and no name.
TableEntry parseDef(std::string text)
{
    TableEntry d;
    d.text = std::move(text);
    Tokens t = significant(d.text);
    if (t.empty() || !(isName(t[0]) || startsConstraint(t[0]))) throw Error(904, "invalid identifier");
    if (startsConstraint(t[0])) return d;
    d.column = true;
    d.name = nameOf(t[0]);
    // Without a type both offsets stay right after the name, the place where modify inserts one.
    d.typeBegin = d.typeEnd = t[0].pos + t[0].len;
    std::size_t k = 1;
    while (k < t.size() && t[k].kind == Tok::Identifier &&
           !isWord(t[k], {"NOT", "NULL", "PRIMARY", "UNIQUE", "CHECK", "CONSTRAINT", "REFERENCES", "DEFAULT",
                          "COLLATE", "GENERATED", "AS"})) {
        if (k == 1) d.typeBegin = t[k].pos;
        d.typeEnd = t[k].pos + t[k].len;
        ++k;
        if (k < t.size() && t[k].isOp("(")) {
            std::size_t c = closing(t, k);
            d.typeEnd = t[c].pos + t[c].len;
            k = c + 1;
        }
    }
    return d;
}

// A column definition written in the dialect, as the engine stores it (the same text CREATE
// TABLE would store: defaults translated, BYTE length semantics before the parentheses).
TableEntry translatedDef(Connection& conn, const std::string& oracleDef)
{
    Translation tr = translate("CREATE TABLE ALTER_COLUMN__ (" + oracleDef + "\n)", conn.catalog());
    // The first "(" and the last ")" enclose the definition, so parentheses belonging to the type
    // or a default fall inside the cut.
    std::size_t b = tr.sql.find('('), e = tr.sql.rfind(')');
    if (b == std::string::npos || e == std::string::npos || e <= b) throw Error(902, "invalid datatype");
    std::string def = tr.sql.substr(b + 1, e - b - 1);
    def.erase(0, def.find_first_not_of(" \t\r\n"));
    def.erase(def.find_last_not_of(" \t\r\n") + 1);
    // The line break and indent become part of the entry, which puts the column on its own line in
    // the stored text.
    return parseDef("\n  " + def);
}

// Reads the error held by the connection, so it must run before another SQLite call replaces it.
[[noreturn]] void failLast(sqlite3* db)
{
    throw Error(oraMessage(sqlite3_extended_errcode(db), sqlite3_errmsg(db)));
}

void exec(sqlite3* db, const std::string& sql)
{
    if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, nullptr) != SQLITE_OK) failLast(db);
}

// Reads the whole result as text. `arg` is bound only when the SQL has a parameter, and it fills
// the first one.
std::vector<std::vector<std::string>> rows(sqlite3* db, const std::string& sql, const std::string& arg = {})
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &st, nullptr) != SQLITE_OK) failLast(db);
    if (sqlite3_bind_parameter_count(st) > 0) sqlite3_bind_text(st, 1, arg.c_str(), -1, SQLITE_TRANSIENT);
    std::vector<std::vector<std::string>> out;
    int rc;
    while ((rc = sqlite3_step(st)) == SQLITE_ROW) {
        std::vector<std::string> row;
        for (int i = 0; i < sqlite3_column_count(st); ++i) {
            auto p = reinterpret_cast<const char*>(sqlite3_column_text(st, i));
            // NULL becomes an empty string, so a caller that must tell them apart has to do it in
            // the SQL.
            row.emplace_back(p ? p : "");
        }
        out.push_back(std::move(row));
    }
    // The statement is released before the check so that a failed step does not leave it open.
    sqlite3_finalize(st);
    if (rc != SQLITE_DONE) failLast(db);
    return out;
}

// Holds one table's definition in pieces: head_ up to and including "(", the entries, and tail_
// from the matching ")" on. defs_ is the list being edited, while old_ keeps the list as loaded,
// because apply copies data by the old columns.
class Alteration {
public:
    Alteration(Connection& conn, const std::string& schema, const std::string& name)
        : conn_(conn), db_(conn.handle())
    {
        std::string storage = storageName(schema, name);
        if (schema.empty()) {
            storage = name;
            if (conn.catalog().resolveBareTable)
                if (auto r = conn.catalog().resolveBareTable(name)) storage = *r;
        }
        auto found = rows(db_, "SELECT name, sql FROM sqlite_master WHERE type = 'table' AND upper(name) = upper(?1)",
                          storage);
        if (found.empty()) throw Error(942, "table or view does not exist");
        // The stored spelling replaces the one asked for: the search above ignores case, but apply
        // compares tbl_name exactly.
        table_ = found[0][0];
        parse(found[0][1]);
    }

    void add(const std::string& oracleDef)
    {
        Tokens t = significant(oracleDef);
        if (!t.empty() && startsConstraint(t[0])) unsupported("ALTER TABLE ADD CONSTRAINT");
        TableEntry d = translatedDef(conn_, oracleDef);
        if (find(d.name) != defs_.end()) throw Error(1430, "column being added already exists in table");
        Tokens dt = significant(d.text);
        bool notNull = false, withDefault = false;
        for (std::size_t k = 0; k < dt.size(); ++k) {
            if (dt[k].is("NOT") && k + 1 < dt.size() && dt[k + 1].is("NULL")) notNull = true;
            if (dt[k].is("DEFAULT")) withDefault = true;
        }
        // Existing rows would have no value for the new column, so one row is enough to refuse it.
        if (notNull && !withDefault && any("1 = 1"))
            throw Error(1758, "table must be empty to add mandatory (NOT NULL) column");
        // SQLite accepts column definitions only before the table constraints, so the new column
        // goes in front of the first constraint, or at the end if there is none.
        auto firstConstraint = std::find_if(defs_.begin(), defs_.end(), [](const TableEntry& x) { return !x.column; });
        defs_.insert(firstConstraint, std::move(d));
    }

    void modify(const std::string& oracleDef)
    {
        TableEntry nd = translatedDef(conn_, oracleDef);
        // Whatever follows the type, such as DEFAULT or NOT NULL, is refused, since only the type
        // is replaced below.
        Tokens rest = significant(nd.text.substr(nd.typeEnd));
        if (!rest.empty()) unsupported("ALTER TABLE MODIFY " + rest[0].upper());
        if (nd.typeBegin == nd.typeEnd) throw Error(902, "invalid datatype");
        auto it = column(nd.name);
        // The integer key is declared INTEGER, its own type kept in a comment after it.
        const std::string keyType = declaredKeyType(it->text);
        const DeclaredType from = parseDeclaredType(keyType.empty() ? it->type() : keyType), to = parseDeclaredType(nd.type());
        const std::string c = quoteIdent(it->name);
        if (from.family != to.family || (from.family == DeclaredType::Other && from.text != to.text)) {
            if (any(c + " IS NOT NULL")) throw Error(1439, "column to be modified must be empty to change datatype");
        } else if (from.family == DeclaredType::Text) {
            // A limit in bytes is measured on the blob form, because length() of text counts
            // characters. Going from 5 characters to 5 bytes keeps the number but still needs the
            // check: in UTF-8 "ação" has 4 characters and 6 bytes, so it is refused.
            const std::string length = to.bytes ? "length(CAST(" + c + " AS BLOB))" : "length(" + c + ")";
            if ((to.length < from.length || (to.bytes && !from.bytes)) && any(length + " > " + std::to_string(to.length)))
                throw Error(1441, "cannot decrease column length because some value is too big");
        } else if (from.family == DeclaredType::Number) {
            // Either part shrinking is enough: gaining decimals does not make up for losing
            // integer digits. Rows holding NULL do not stand in the way.
            if ((to.scale < from.scale || to.intDigits < from.intDigits) && any(c + " IS NOT NULL"))
                throw Error(1440, "column to be modified must be empty to decrease precision or scale");
        }
        // A column without a type needs the blank, or its name and the new type would run
        // together.
        std::string type = (it->typeBegin == it->typeEnd ? " " : "") + nd.type();
        if (!keyType.empty()) {
            const std::size_t close = it->text.find("*/", it->typeEnd);
            if (close != std::string::npos) it->typeEnd = close + 2;
            if (to.family == DeclaredType::Number && to.scale == 0 && to.intDigits <= 18)
                type = "INTEGER/*" + nd.type() + "*/";
        }
        it->text.replace(it->typeBegin, it->typeEnd - it->typeBegin, type);
        it->typeEnd = it->typeBegin + type.size();
    }

    void drop(const std::vector<std::string>& names)
    {
        std::set<std::string> gone, all;   // upper case
        for (const auto& n : names) gone.insert(toUpper(column(n)->name));
        for (const auto& d : defs_)
            if (d.column) all.insert(toUpper(d.name));
        // `gone` holds only names found among the columns, so equal sizes mean that no column
        // would remain.
        if (gone.size() == all.size()) throw Error(12983, "cannot drop all columns in a table");
        std::vector<TableEntry> kept;
        for (auto& d : defs_) {
            if (d.column) {
                if (!gone.count(toUpper(d.name))) kept.push_back(std::move(d));
                continue;
            }
            // A constraint goes with its columns; one that also names a kept column stops the drop.
            bool hit = false, other = false;
            // With UNIQUE (A, B), dropping A sets both flags and fails, while dropping A and B
            // together sets only `hit` and removes the constraint.
            for (const auto& t : significant(d.text))
                if (isName(t) && all.count(toUpper(t.text))) (gone.count(toUpper(t.text)) ? hit : other) = true;
            if (!hit) kept.push_back(std::move(d));
            else if (other) throw Error(12991, "column is referenced in a multi-column constraint");
        }
        defs_ = std::move(kept);
        dropped_ = std::move(gone);
    }

    // SQLite renames a column in place and rewrites the indexes, triggers and views that name it.
    void rename(const std::string& from, const std::string& to)
    {
        const std::string old = column(from)->name;
        // The comparison ignores case, so changing only the case of a column's name also counts as
        // a name already taken.
        if (find(to) != defs_.end()) throw Error(957, "duplicate column name");
        exec(db_, "ALTER TABLE " + quoteIdent(table_) + " RENAME COLUMN " + quoteIdent(old) + " TO " + quoteIdent(to));
    }

    void apply()
    {
        // Indexes and triggers to make again; Oracle drops the indexes of a dropped column.
        std::vector<std::string> again;
        // Their SQL is read now because dropping the old table deletes them. Indexes SQLite made
        // for UNIQUE or PRIMARY KEY have no SQL and come back with the new table.
        for (const auto& r : rows(db_,
                                  "SELECT type, name, sql FROM sqlite_master WHERE tbl_name = ?1 "
                                  "AND type IN ('index', 'trigger') AND sql IS NOT NULL ORDER BY type, name",
                                  table_)) {
            bool keep = true;
            if (r[0] == "index")
                for (const auto& c : rows(db_, "SELECT name FROM pragma_index_info(?1)", r[1]))
                    if (dropped_.count(toUpper(c[0]))) keep = false;
            if (keep) again.push_back(r[2]);
        }
        std::string cols;
        // Built from old_, so an added column is left out of the copy and takes its default, or
        // NULL.
        for (const auto& d : old_)
            if (d.column && !dropped_.count(toUpper(d.name))) cols += (cols.empty() ? "" : ", ") + quoteIdent(d.name);
        // With an INTEGER key the key column already carries the row id, and a WITHOUT ROWID table
        // has none to copy.
        const bool rowid = tail_.find("WITHOUT") == std::string::npos && !hasRowidAlias();
        if (rowid) cols = "rowid, " + cols;
        std::string text = head_;
        for (std::size_t i = 0; i < defs_.size(); ++i) text += (i ? "," : "") + defs_[i].text;
        text += tail_;
        const std::string aside = quoteIdent(table_ + "__ALTER_OLD");
        // This setting belongs to the connection and is not undone by a rollback, so both ways out
        // restore the value read here.
        const int legacy = std::stoi(rows(db_, "PRAGMA legacy_alter_table")[0][0]);
        exec(db_, "PRAGMA legacy_alter_table = ON");
        // A savepoint works inside a transaction the caller has open as well as outside one, where
        // BEGIN would fail in the first case.
        exec(db_, "SAVEPOINT kalvo_alter_table");
        try {
            // The order matters. Renaming frees the table's name, and dropping the old table frees
            // the index and trigger names before they are made again. Triggers come back after the
            // copy, so they do not fire for the copied rows.
            exec(db_, "ALTER TABLE " + quoteIdent(table_) + " RENAME TO " + aside);
            exec(db_, text);
            exec(db_, "INSERT INTO " + quoteIdent(table_) + " (" + cols + ") SELECT " + cols + " FROM " + aside);
            exec(db_, "DROP TABLE " + aside);
            for (const auto& sql : again) exec(db_, sql);
            exec(db_, "RELEASE kalvo_alter_table");
        } catch (...) {
            // ROLLBACK TO leaves the savepoint open, hence the RELEASE. Results are ignored here
            // so that the original error is the one passed on.
            sqlite3_exec(db_, "ROLLBACK TO kalvo_alter_table; RELEASE kalvo_alter_table", nullptr, nullptr, nullptr);
            sqlite3_exec(db_, legacy ? "PRAGMA legacy_alter_table = ON" : "PRAGMA legacy_alter_table = OFF", nullptr,
                         nullptr, nullptr);
            throw;
        }
        exec(db_, legacy ? "PRAGMA legacy_alter_table = ON" : "PRAGMA legacy_alter_table = OFF");
    }

private:
    Connection& conn_;
    sqlite3* db_;
    std::string table_, head_, tail_;
    std::vector<TableEntry> defs_, old_;
    std::set<std::string> dropped_;

    void parse(const std::string& sql)
    {
        Tokens t = significant(sql);
        std::size_t open = 0;
        while (open < t.size() && !t[open].isOp("(")) ++open;
        if (open >= t.size()) unsupported("ALTER TABLE of a table made by CREATE TABLE ... AS SELECT");
        std::size_t close = closing(t, open);
        head_ = sql.substr(0, t[open].pos + 1);
        tail_ = sql.substr(t[close].pos);
        std::size_t from = t[open].pos + 1;
        // Each entry runs from just after one delimiter to the next, so joining the entries with
        // commas restores the stored text. "CREATE TABLE T (A NUMBER, B DATE)" gives "A NUMBER"
        // and " B DATE".
        for (auto [b, e] : items(t, open + 1, close)) {
            std::size_t to = e < close ? t[e].pos : t[close].pos;
            defs_.push_back(parseDef(sql.substr(from, to - from)));
            from = to + 1;
        }
        old_ = defs_;
    }

    std::vector<TableEntry>::iterator find(const std::string& name)
    {
        return std::find_if(defs_.begin(), defs_.end(),
                            [&](const TableEntry& d) { return d.column && iequals(d.name, name); });
    }

    std::vector<TableEntry>::iterator column(const std::string& name)
    {
        auto it = find(name);
        if (it == defs_.end()) throw Error(904, "\"" + name + "\": invalid identifier");
        return it;
    }

    // `where` goes into the SQL as it stands, so callers must quote column names. It sees the
    // table as it was before apply.
    bool any(const std::string& where)
    {
        return !rows(db_, "SELECT 1 FROM " + quoteIdent(table_) + " WHERE " + where + " LIMIT 1").empty();
    }

    // SQLite treats a key as the row id only when it is a single column declared exactly INTEGER;
    // INT or a composite key does not qualify.
    bool hasRowidAlias()
    {
        auto pk = rows(db_, "SELECT type FROM pragma_table_info(?1) WHERE pk > 0", table_);
        return pk.size() == 1 && toUpper(pk[0][0]) == "INTEGER";
    }
};

} // namespace

namespace {

// The statement split into its table and its items, checked without looking at the database.
struct AlterStatement {
    // The ranges index `t`, and the token positions index `src`, so the three must stay together.
    std::string src;
    Tokens t;
    std::string schema, name;
    std::string verb;           // ADD, MODIFY, DROP or RENAME
    std::vector<Range> list;    // one range per item; RENAME: the old name, then the new one
};

AlterStatement parseStatement(std::string_view oracleSql)
{
    AlterStatement s;
    s.src = std::string(oracleSql);
    Tokens& t = s.t;
    t = significant(s.src);
    while (!t.empty() && t.back().isOp(";")) t.pop_back();
    if (t.size() < 2 || !t[0].is("ALTER") || !t[1].is("TABLE"))
        unsupported("ALTER " + (t.size() > 1 ? t[1].upper() : std::string()));
    std::size_t i = 2;
    if (i >= t.size() || !isName(t[i])) throw Error(903, "invalid table name");
    s.name = nameOf(t[i++]);
    if (i + 1 < t.size() && t[i].isOp(".") && isName(t[i + 1])) {
        s.schema = s.name;
        s.name = nameOf(t[i + 1]);
        i += 2;
    }
    if (i >= t.size()) throw Error(1735, "invalid ALTER TABLE option");
    const Token& verb = t[i++];
    if (!isWord(verb, {"ADD", "MODIFY", "DROP", "RENAME"})) unsupported("ALTER TABLE " + verb.upper());
    s.verb = verb.upper();

    // RENAME COLUMN old TO new.
    if (s.verb == "RENAME") {
        if (i >= t.size() || !t[i].is("COLUMN")) unsupported("ALTER TABLE RENAME " + (i < t.size() ? t[i].upper() : std::string()));
        ++i;
        // Exactly three tokens must remain: the old name, TO and the new name.
        if (i + 3 != t.size() || !isName(t[i]) || !t[i + 1].is("TO") || !isName(t[i + 2]))
            throw Error(904, "invalid identifier");
        s.list = {Range(i, i + 1), Range(i + 2, i + 3)};
        return s;
    }

    // The items: "( a, b )" or one item up to the end.
    if (s.verb == "DROP" && i < t.size() && t[i].is("COLUMN")) {
        ++i;
        if (i + 1 != t.size() || !isName(t[i])) throw Error(904, "invalid identifier");
        s.list.emplace_back(i, i + 1);
    } else if (i < t.size() && t[i].isOp("(")) {
        std::size_t close = closing(t, i);
        if (close + 1 != t.size()) throw Error(1735, "invalid ALTER TABLE option");
        s.list = items(t, i + 1, close);
    } else if (s.verb == "DROP") {
        unsupported("ALTER TABLE DROP " + (i < t.size() ? t[i].upper() : std::string()));
    } else {
        // With nothing after the verb this range is empty, and the loop below rejects it.
        s.list.emplace_back(i, t.size());
    }
    // The emptiness test comes first because an empty range may start past the last token.
    for (Range r : s.list)
        if (r.first >= r.second || !isName(t[r.first]) || (s.verb == "DROP" && r.second != r.first + 1))
            throw Error(904, "invalid identifier");
    return s;
}

} // namespace

// The parsed result is discarded: the errors thrown on the way are the check. Whether the table
// and columns exist is left to alterTable.
void checkAlterTable(std::string_view oracleSql) { parseStatement(oracleSql); }

void alterTable(Connection& conn, std::string_view oracleSql)
{
    const AlterStatement s = parseStatement(oracleSql);
    const Tokens& t = s.t;
    Alteration alt(conn, s.schema, s.name);
    if (s.verb == "RENAME") {
        alt.rename(nameOf(t[s.list[0].first]), nameOf(t[s.list[1].first]));
        return;
    }
    std::set<std::string> seen;
    // Names are gathered and dropped in one call, because a constraint over A and B may go only
    // when both are dropped together.
    std::vector<std::string> dropped;
    for (Range r : s.list) {
        if (!seen.insert(toUpper(nameOf(t[r.first]))).second) throw Error(957, "duplicate column name");
        if (s.verb == "ADD") alt.add(slice(s.src, t, r));
        else if (s.verb == "MODIFY") alt.modify(slice(s.src, t, r));
        else dropped.push_back(nameOf(t[r.first]));
    }
    if (!dropped.empty()) alt.drop(dropped);
    alt.apply();
}

} // namespace engine
