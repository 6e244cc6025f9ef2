/*
 * Rewrites one Oracle statement as SQLite text and fills a Translation with what the text cannot
 * carry: parameters, column hints, the statement's kind, sequence or role data. translateTokens
 * numbers the parameters, build groups the tokens into a tree, and Translator::run picks a method
 * by the first word. FROM items are translated before the expressions that name their columns,
 * because scopes_ supplies the types that decide the conversions. Several methods leave extra
 * results in fields such as selectCols_, lastStorage_ and lookup_, which the next nested query
 * overwrites, so callers copy them at once.
 */
#include "translator.h"
#include "coercion.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <mutex>
#include <set>
#include <unordered_map>

#include "alter_table.h"
#include "column_type.h"
#include "error.h"
#include "registry.h"

// The statement is split into a tree of nodes (atoms, parenthesised groups, CASE ... END groups);
// blanks and comments travel with the node that follows them, so they survive untouched.
// Clauses are found at the top level of each group and each expression is rewritten with Oracle's
// operator precedence (|| binds like + and -).

namespace engine {

namespace {

// Guards schemaSet; isSchema and addSchema both hold it. Being a function-local static it is built
// on first use, so it also works for calls made while other statics are being initialised.
std::mutex& schemaMutex()
{
    static std::mutex m;
    return m;
}

// The names are stored in upper case because lookups fold the name first. addSchema adds to this
// set at run time, and the additions hold for the whole process.
std::set<std::string>& schemaSet()
{
    static std::set<std::string> s{"KALVO",     "KALVO_MAT", "KALVO_FIS", "KALVO_FIN",  "KALVO_VEN", "KALVO_NFE",
                                   "KALVO_PEC", "KALVO_RH",  "KALVO_PDV", "KALVO_GER",  "KALVO_PCP", "KALVO_FRO",
                                   "KALVO_ACAD", "KALVO_COOP", "KALVO_MAN", "SYS"};
    return s;
}

// The token pointers are borrowed from the caller's vector. A tree, and a copy of it such as
// withoutMarks or distributeOverUnion makes, can be used only while that vector exists and does
// not move. An atom has no closing token and no kids.
struct Node {
    enum Kind { Atom, Paren, Case };
    Kind kind = Atom;
    const Token* tok = nullptr;    // the atom, or the opening token of a group
    const Token* close = nullptr;  // closing token of a group
    std::string lead;              // blanks and comments before the node
    std::string closeLead;         // blanks and comments before the closing token
    std::vector<Node> kids;
};
using Nodes = std::vector<Node>;

constexpr std::size_t npos = std::string::npos;

bool hasComment(const std::string& s) { return s.find("--") != npos || s.find("/*") != npos; }
// Used where a word or clause is dropped: its blanks go with it, but a lead that holds a comment
// is kept whole, so the line break after a "--" comment stays and the text that follows is not
// swallowed.
std::string keepComments(const std::string& lead) { return hasComment(lead) ? lead : std::string(); }

// Reads nodes until the token that closes the group, and leaves i on that token for the caller to
// take. Blanks and comments collect in trivia until a node claims them as its lead; what is left
// when the call returns belongs before the closing token or, at the top level, after the last
// node.
void build(const std::vector<Token>& t, std::size_t& i, std::size_t end, Node::Kind closer, Nodes& out,
           std::string& trivia)
{
    while (i < end && t[i].kind != Tok::End) {
        const Token& k = t[i];
        if (k.kind == Tok::Space || k.kind == Tok::Comment) {
            trivia += k.text;
            ++i;
            continue;
        }
        // A right parenthesis closes a parenthesised group only. Inside CASE it means END is
        // missing, and at the top level there is nothing for it to close, so each case gets its
        // own Oracle error number.
        if (k.isOp(")")) {
            if (closer == Node::Paren) return;
            if (closer == Node::Case) throw Error(905, "missing keyword (END of CASE)");
            throw Error(933, "SQL command not properly ended (unbalanced right parenthesis)");
        }
        // END closes only a CASE group; anywhere else it goes into the tree as an ordinary atom.
        if (closer == Node::Case && k.is("END")) return;
        Node n;
        n.tok = &k;
        // A moved-from string has no defined content, so it is cleared before it collects the
        // blanks of the next node.
        n.lead = std::move(trivia);
        trivia.clear();
        ++i;
        if (k.isOp("(") || k.is("CASE")) {
            n.kind = k.isOp("(") ? Node::Paren : Node::Case;
            build(t, i, end, n.kind, n.kids, trivia);
            // The inner call also returns when the tokens run out. Without this test the closing
            // token below would be read past the end, or the End token would be taken for it.
            if (i >= end || t[i].kind == Tok::End) {
                if (n.kind == Node::Paren) throw Error(907, "missing right parenthesis");
                throw Error(905, "missing keyword (END of CASE)");
            }
            n.closeLead = std::move(trivia);
            trivia.clear();
            n.close = &t[i];
            ++i;
        }
        out.push_back(std::move(n));
    }
}

bool isKw(const Node& n, std::string_view w) { return n.kind == Node::Atom && n.tok->is(w); }
bool isOp(const Node& n, std::string_view op) { return n.kind == Node::Atom && n.tok->isOp(op); }
bool isNameTok(const Node& n)
{
    // Keywords pass as well, since the lexer gives them the same Identifier kind. Callers that
    // must tell a name from a keyword ask isKeyword or endsTableRef besides.
    return n.kind == Node::Atom && (n.tok->kind == Tok::Identifier || n.tok->kind == Tok::Quoted);
}
bool kwAt(const Nodes& v, std::size_t i, std::size_t e, std::string_view w) { return i < e && isKw(v[i], w); }

bool inList(std::string_view word, std::initializer_list<std::string_view> list)
{
    for (auto w : list)
        if (iequals(word, w)) return true;
    return false;
}

// Identifiers that never start an operand.
bool isKeyword(const Token& t)
{
    static const std::set<std::string> k{
        "AND",    "OR",     "NOT",       "IN",        "IS",      "LIKE",      "BETWEEN", "ESCAPE",  "EXISTS",
        "AS",     "DISTINCT", "UNIQUE",  "ALL",       "ANY",     "SOME",      "SELECT",  "FROM",    "WHERE",
        "GROUP",  "BY",     "HAVING",    "ORDER",     "UNION",   "MINUS",     "INTERSECT", "EXCEPT", "WHEN",
        "THEN",   "ELSE",   "ON",        "JOIN",      "LEFT",    "RIGHT",     "INNER",   "OUTER",   "FULL",
        "CROSS",  "NATURAL", "USING",    "SET",       "VALUES",  "INTO",      "ASC",     "DESC",    "NULLS",
        "OVER",   "PARTITION", "WITH",   "CHECK",     "DEFAULT", "CONSTRAINT", "REFERENCES", "PRIMARY",
        "FOREIGN"};
    // A quoted token is never a keyword, so a column written "ORDER" in quotes is still read as an
    // operand. For the words of the set primary answers false, and expr then passes them through
    // as separators between operands.
    return t.kind == Tok::Identifier && k.count(t.upper()) != 0;
}

// Words that end a table reference instead of being its alias.
bool endsTableRef(const Node& n)
{
    // Quoted names and groups never end a table reference, so an alias spelled like one of these
    // words works when it is quoted.
    if (n.kind != Node::Atom || n.tok->kind != Tok::Identifier) return false;
    return inList(n.tok->text, {"WHERE", "JOIN", "LEFT", "RIGHT", "INNER", "FULL", "CROSS", "NATURAL", "ON",
                                "USING", "GROUP", "ORDER", "HAVING", "CONNECT", "START", "UNION", "MINUS",
                                "INTERSECT", "EXCEPT", "FOR", "PIVOT", "UNPIVOT", "SET", "VALUES", "SAMPLE",
                                "PARTITION", "WITH", "LOG", "RETURNING", "RETURN", "SELECT", "OUTER", "MODEL",
                                "FETCH", "OFFSET"});
}

bool isJoinStart(const Node& n)
{
    return n.kind == Node::Atom && n.tok->kind == Tok::Identifier &&
           inList(n.tok->text, {"JOIN", "LEFT", "RIGHT", "FULL", "INNER", "CROSS", "NATURAL"});
}

std::string quoteStr(const std::string& s)
{
    std::string r = "'";
    for (char c : s) {
        if (c == '\'') r += '\'';
        r += c;
    }
    return r + "'";
}

// A storage or unquoted name as SQLite reads it ("NUM#" must be quoted there).
std::string sqlName(const std::string& s)
{
    // Bytes from 0x80 up are let through, as SQLite accepts them in bare names. The cast matters:
    // isalnum is undefined for the negative values a plain char can have.
    for (char c : s)
        if (!(std::isalnum((unsigned char)c) || c == '_' || c == '$' || (unsigned char)c >= 0x80)) return quoteIdent(s);
    return s;
}

// An unquoted name goes out as it was typed, since SQLite ignores its case. One with "#" has to be
// quoted, and is put in upper case first as Oracle folds it: num# becomes "NUM#".
std::string written(const Node& n)
{
    if (n.tok->kind == Tok::Quoted) return quoteIdent(n.tok->text);
    if (n.tok->text.find('#') != npos) return quoteIdent(n.tok->upper());
    return n.tok->text;
}
// The form under which names are compared throughout: unquoted names fold to upper case, quoted
// ones keep their exact spelling.
std::string upperName(const Node& n) { return n.tok->kind == Tok::Quoted ? n.tok->text : n.tok->upper(); }

// The offset in the source just after the node. For a group that is the end of its closing token,
// so a slice from the first node's start to here covers the whole expression.
std::size_t nodeEnd(const Node& n)
{
    const Token* t = n.kind == Node::Atom ? n.tok : n.close;
    return t->pos + t->len;
}

// Oracle's heading of an unnamed select item: the text in upper case without blanks.
std::string headingOf(std::string_view src)
{
    // Text inside quotes is copied as it stands, blanks and case included; elsewhere only the
    // letters a to z are raised. So sum( a )||' x' gives SUM(A)||' x'.
    std::string r;
    char quote = 0;
    for (char c : src) {
        if (quote) {
            r += c;
            // A doubled quote inside a literal closes and reopens it at once, so 'it''s' comes
            // through unchanged without a case of its own.
            if (c == quote) quote = 0;
        } else if (c == '\'' || c == '"') {
            quote = c;
            r += c;
        } else if (!std::isspace((unsigned char)c)) {
            r += (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c;
        }
    }
    return r;
}

// A dotted name: NAME, A.NAME, A.B.NAME.
std::vector<const Node*> partsOf(const Nodes& v, std::size_t& i, std::size_t e)
{
    // Expects v[i] to be the first name and i below e. A dot is taken only together with a name
    // after it, so for T.* the loop stops before the dot and leaves ".*" to the caller; i ends on
    // the first node not taken.
    std::vector<const Node*> parts{&v[i]};
    ++i;
    while (i + 1 < e && isOp(v[i], ".") && isNameTok(v[i + 1])) {
        parts.push_back(&v[i + 1]);
        i += 2;
    }
    return parts;
}

// One translated operand and what is known about it. The lead stays apart from the text so that a
// wrapper such as ORA_DATEVAL( can be put after the blanks instead of around them. An Expr with
// empty text stands for "not a single operand", and nothing is assumed about its type.
struct Expr {
    std::string lead, text, hint;
    bool numLit = false;   // a numeric literal (optionally signed)
    bool numList = false;  // a parenthesised list of numeric literals
    bool column = false;   // a plain column reference
    bool star = false;     // "*" or "T.*"
    std::string colName;   // a column reference: its name (upper case)
    std::string starOf;    // "T.*": T (upper case)
    const Node* group = nullptr;   // a parenthesised expression or list (not a sub-select)
    std::string lookup;    // a sub-select of one table's rows of a key: "KEY IN (SELECT COL FROM TABLE A)"
};

// table and alias are overwritten by each item that tableRef reads, so they describe the whole
// FROM clause only while refs is 1.
struct FromInfo {
    int refs = 0;
    bool joins = false;
    std::string table;   // text of the single table (storage name or sub-select)
    std::string alias;   // its alias (written or implicit)
};

// What a FROM item shows to the expressions of its query: its alias and typed columns.
struct SourceCol {
    std::string name, hint;
    bool plain = false;   // a stored column passed on unchanged (its declared type's affinity)
    bool free = false;    // a computed value without affinity (a call, a literal, an operation)
};

// Whether SQLite gives the translated expression no affinity: anything but a column, a CAST, a
// scalar sub-select or a COLLATE (a parenthesised or signed text may hide one: not counted).
bool withoutAffinity(const Expr& x)
{
    // False is the cautious answer here: distributeOverUnion then does not treat the column as
    // computed and may refuse to split the query. That is why COLLATE anywhere in the text, even
    // inside a literal, is enough to answer false.
    if (x.column || x.star || x.text.empty()) return false;
    std::size_t f = x.text.find_first_not_of(" \t\r\n");
    if (f == npos || x.text[f] == '(' || x.text[f] == '+' || x.text[f] == '"') return false;
    std::string u = toUpper(x.text.substr(f));
    return u.rfind("CAST", 0) != 0 && u.find("COLLATE") == npos;
}
// known stays false when no column list could be had. Columns of such an item have no type hint,
// and a star over it cannot be expanded.
struct Source {
    std::string alias;   // upper case, as columns qualify it
    std::vector<SourceCol> cols;
    bool known = false;
};
using Scope = std::vector<Source>;

// "DATE", "NUMBER", "VARCHAR2" or "" for a declared column type.
std::string hintOfType(const std::string& decl)
{
    // The length or precision is cut off first: NUMBER(10,2) is looked up as NUMBER, and
    // TIMESTAMP(6) matches by its prefix. A type in none of the lists gives the empty hint, which
    // means "unknown" to the conversions.
    std::string u = toUpper(decl);
    std::size_t p = u.find('(');
    if (p != npos) u.resize(p);
    while (!u.empty() && u.back() == ' ') u.pop_back();
    if (u == "DATE" || u.rfind("TIMESTAMP", 0) == 0) return "DATE";
    if (inList(u, {"NUMBER", "INTEGER", "INT", "NUMERIC", "DECIMAL", "FLOAT", "REAL", "SMALLINT", "BINARY_DOUBLE",
                   "BINARY_FLOAT"}))
        return "NUMBER";
    if (inList(u, {"VARCHAR2", "VARCHAR", "CHAR", "NCHAR", "NVARCHAR2", "CLOB", "NCLOB", "LONG", "TEXT"})) return "VARCHAR2";
    return "";
}

// The dictionary view ALL_TAB_COLUMNS over the company database: owner = schema, bare table name.
const char* const kAllTabColumns =
    "(SELECT OWNER, TABLE_NAME, COLUMN_NAME, "
    "CASE WHEN BASE IN ('INTEGER', 'INT', 'SMALLINT', 'NUMERIC', 'DECIMAL') THEN 'NUMBER' "
    "WHEN BASE = 'VARCHAR' THEN 'VARCHAR2' ELSE BASE END AS DATA_TYPE, "
    "CASE WHEN BASE IN ('VARCHAR2', 'VARCHAR', 'NVARCHAR2', 'CHAR', 'NCHAR', 'RAW') THEN coalesce(LEN, 1) "
    "WHEN BASE = 'DATE' THEN 7 WHEN substr(BASE, 1, 9) = 'TIMESTAMP' THEN 11 "
    "WHEN BASE IN ('CLOB', 'NCLOB', 'BLOB', 'LONG') THEN 4000 ELSE 22 END AS DATA_LENGTH, NULLABLE "
    "FROM (SELECT upper(substr(m.name, 1, instr(m.name, '__') - 1)) AS OWNER, "
    "upper(substr(m.name, instr(m.name, '__') + 2)) AS TABLE_NAME, upper(c.name) AS COLUMN_NAME, "
    "trim(replace(upper(CASE WHEN instr(c.type, '(') > 0 THEN substr(c.type, 1, instr(c.type, '(') - 1) ELSE c.type END), "
    "' BYTE', '')) AS BASE, CASE WHEN instr(c.type, '(') > 0 THEN CAST(substr(c.type, instr(c.type, '(') + 1) AS INTEGER) END AS LEN, "
    "CASE WHEN c.\"notnull\" OR c.pk THEN 'N' ELSE 'Y' END AS NULLABLE "
    "FROM sqlite_master m, pragma_table_info(m.name) c "
    "WHERE m.type IN ('table', 'view') AND instr(m.name, '__') > 1))";

// These names must match the output columns of kAllTabColumns in number and order, because "*"
// over the view is expanded from this list and not from the SQL.
const std::vector<SourceCol>& allTabColumnsCols()
{
    static const std::vector<SourceCol> c{{"OWNER", "VARCHAR2"},     {"TABLE_NAME", "VARCHAR2"},
                                          {"COLUMN_NAME", "VARCHAR2"}, {"DATA_TYPE", "VARCHAR2"},
                                          {"DATA_LENGTH", "NUMBER"},   {"NULLABLE", "VARCHAR2"}};
    return c;
}

const std::vector<SourceCol>& dualCols()
{
    static const std::vector<SourceCol> c{{"DUMMY", "VARCHAR2"}};
    return c;
}

// The scope is removed also when an error is thrown halfway, so back() is the query being
// translated for as long as its guard lives.
struct ScopeGuard {
    std::vector<Scope>& scopes;
    explicit ScopeGuard(std::vector<Scope>& s) : scopes(s) { scopes.emplace_back(); }
    ~ScopeGuard() { scopes.pop_back(); }
};

// The parser has no token for the mark: "(+)" arrives as a parenthesised group whose only content
// is a plus sign.
bool isOuterMark(const Node& n) { return n.kind == Node::Paren && n.kids.size() == 1 && isOp(n.kids[0], "+"); }
// Looks at the first word inside the parentheses and no deeper, so ((SELECT ...)) is a
// parenthesised expression whose inside is the sub-select.
bool isSubquery(const Node& n)
{
    return n.kind == Node::Paren && !n.kids.empty() && (isKw(n.kids[0], "SELECT") || isKw(n.kids[0], "WITH"));
}

// (+) marks in [b, e), sub-selects not included (they mark their own joins).
bool hasOuterMarks(const Nodes& v, std::size_t b, std::size_t e)
{
    for (std::size_t i = b; i < e; ++i) {
        if (isOuterMark(v[i])) return true;
        if (v[i].kind != Node::Atom && !isSubquery(v[i]) && hasOuterMarks(v[i].kids, 0, v[i].kids.size())) return true;
    }
    return false;
}

// Searches parentheses and CASE groups too, since an OR nested in a condition with (+) makes the
// join ambiguous just as one at the top does. Sub-selects are passed over because their OR is
// their own.
bool hasOr(const Nodes& v, std::size_t b, std::size_t e)
{
    for (std::size_t i = b; i < e; ++i) {
        if (isKw(v[i], "OR")) return true;
        if (v[i].kind != Node::Atom && !isSubquery(v[i]) && hasOr(v[i].kids, 0, v[i].kids.size())) return true;
    }
    return false;
}

// Copy of [b, e) without the (+) marks.
Nodes withoutMarks(const Nodes& v, std::size_t b, std::size_t e)
{
    // The source tree is const and other readers still need it, so the unmarked condition is a
    // copy. A sub-select is copied with its marks, which its own translation will read.
    Nodes r;
    for (std::size_t i = b; i < e; ++i) {
        if (isOuterMark(v[i])) continue;
        Node n = v[i];
        if (n.kind != Node::Atom && !isSubquery(n)) n.kids = withoutMarks(v[i].kids, 0, v[i].kids.size());
        r.push_back(std::move(n));
    }
    return r;
}

// A numeric literal other than zero ("2", "-0.5"): a divisor that needs no check.
bool nonZeroLiteral(const Expr& x)
{
    // Blanks are taken out because the text of a signed literal holds what stood between sign and
    // digits: strtod would read "- 2" as 0, but "-2" gives -2. If a comment stands there the
    // result is 0 and the divisor merely gets a check it did not need.
    if (!x.numLit) return false;
    std::string t;
    for (char c : x.text)
        if (!std::isspace((unsigned char)c)) t += c;
    return std::strtod(t.c_str(), nullptr) != 0;
}

// Oracle's implicit conversion to text of a date (session format) or number (Oracle's digits).
std::string asText(const std::string& text, const std::string& hint)
{
    // An unknown type takes the ORA_CONCAT path as well; only an operand known to be text is left
    // alone.
    if (hint == "DATE") return "ORA_DATETEXT(" + text + ")";
    if (hint == "VARCHAR2") return text;
    return "ORA_CONCAT(" + text + ")";
}

// A text operand where Oracle wants a date: read in the session's date format.
bool toDate(Expr& x)
{
    // Returns true when the operand was wrapped, so callers know to use its new text. An empty
    // text means several operands, and NULL needs no reading. With D a DATE column, D >
    // '01/02/2024' becomes D > ORA_DATEVAL('01/02/2024').
    if (x.text.empty() || x.hint == "DATE" || x.hint == "NUMBER" || x.numLit || iequals(x.text, "NULL")) return false;
    if (x.column && x.hint.empty()) return false;   // a column of unknown type keeps its index
    x.text = "ORA_DATEVAL(" + x.text + ")";
    x.hint = "DATE";
    // The text is a call now, so code that looks for a bare column must not take it for one.
    x.column = false;
    return true;
}

std::string argHint(const std::vector<Expr>& args, std::size_t i) { return i < args.size() ? args[i].hint : ""; }

// Gives the type of a function's result from its name and, where that is not enough, from its
// arguments. Names not listed give the empty hint, so their results are not converted to or from
// dates.
std::string functionHint(const std::string& f, const std::vector<Expr>& args)
{
    if (inList(f, {"TO_DATE", "ADD_MONTHS", "LAST_DAY", "NEXT_DAY", "SYSDATE", "TO_TIMESTAMP"})) return "DATE";
    if (inList(f, {"TRUNC", "ROUND"})) {
        // TRUNC takes dates and numbers alike, so with an argument of unknown type its result
        // stays unknown, whereas ROUND is then taken to be a number.
        std::string h = argHint(args, 0);
        if (h == "DATE") return "DATE";
        if (f == "ROUND" || h == "NUMBER") return "NUMBER";
        return "";
    }
    if (inList(f, {"COUNT", "SUM", "AVG", "TO_NUMBER", "ABS", "MOD", "LENGTH", "INSTR", "FLOOR", "CEIL", "SIGN",
                   "POWER", "SQRT", "MONTHS_BETWEEN", "STDDEV", "VARIANCE", "ROW_NUMBER", "RANK", "DENSE_RANK",
                   "EXP", "LN", "LOG", "BITAND", "ASCII"}))
        return "NUMBER";
    if (inList(f, {"TO_CHAR", "SUBSTR", "UPPER", "LOWER", "LPAD", "RPAD", "TRIM", "LTRIM", "RTRIM", "REPLACE",
                   "INITCAP", "CHR", "CONCAT", "TRANSLATE", "RAWTOHEX", "LISTAGG", "REGEXP_REPLACE",
                   "REGEXP_SUBSTR"}))
        return "VARCHAR2";
    if (inList(f, {"NVL", "COALESCE", "GREATEST", "LEAST", "MIN", "MAX"})) {
        // The first argument with a known type speaks for the result, so NVL(:P, DT) is a date
        // although the type of the parameter is not known.
        for (auto& a : args)
            if (!a.hint.empty()) return a.hint;
        return "";
    }
    if (f == "NVL2") return !argHint(args, 1).empty() ? argHint(args, 1) : argHint(args, 2);
    if (f == "DECODE") {
        // Results stand at positions 2, 4 and so on. An even count means that a default closes the
        // list: in DECODE(X, 1, A, 2, B, C) there are 6 arguments, A and B are at 2 and 4, and C
        // at 5 is asked last.
        for (std::size_t i = 2; i < args.size(); i += 2)
            if (!args[i].hint.empty()) return args[i].hint;
        if (args.size() > 3 && args.size() % 2 == 0) return args.back().hint;
        return "";
    }
    return "";
}

// A date less a date is a number of days, and a date less a number is a date. With an operand of
// unknown type on the right of the minus either may come out, so the hint is empty.
std::string arithHint(const std::string& a, const std::string& op, const std::string& b)
{
    if (op == "+") return (a == "DATE" || b == "DATE") ? "DATE" : "NUMBER";
    if (a == "DATE") return b == "DATE" ? "NUMBER" : (b == "NUMBER" ? "DATE" : "");
    return "NUMBER";
}

// A name counts only when a parenthesis follows it, so a column called COUNT is no aggregate. An
// analytic SUM(...) OVER does count, since nothing after the parenthesis is looked at. CASE and
// parentheses are searched, sub-selects that start with SELECT are not.
bool isAggregate(const Nodes& v, std::size_t b, std::size_t e)
{
    for (std::size_t i = b; i < e; ++i) {
        const Node& n = v[i];
        if (n.kind == Node::Atom) {
            if (n.tok->kind == Tok::Identifier && i + 1 < e && v[i + 1].kind == Node::Paren &&
                inList(n.tok->text, {"COUNT", "SUM", "AVG", "MIN", "MAX", "LISTAGG", "STDDEV", "VARIANCE", "WM_CONCAT"}))
                return true;
        } else if (!(n.kind == Node::Paren && !n.kids.empty() && isKw(n.kids[0], "SELECT"))) {
            if (isAggregate(n.kids, 0, n.kids.size())) return true;
        }
    }
    return false;
}

// Splits [b, e) at top-level commas.
std::vector<std::pair<std::size_t, std::size_t>> splitCommas(const Nodes& v, std::size_t b, std::size_t e)
{
    // Returns at least one range, and an empty one where nothing stands between two commas or the
    // input is empty; callers test for s >= t. For each range but the first, v[s - 1] is the comma
    // before it, which is how callers recover its lead.
    std::vector<std::pair<std::size_t, std::size_t>> r;
    std::size_t s = b;
    for (std::size_t i = b; i < e; ++i)
        if (isOp(v[i], ",")) {
            r.emplace_back(s, i);
            s = i + 1;
        }
    r.emplace_back(s, e);
    return r;
}

// One object translates one statement. The methods return SQLite text and move the index past what
// they read; what else they learn goes into the fields below.
class Translator {
public:
    // The source, the catalog and the result are held by reference, so they must outlive the
    // object.
    Translator(std::string_view src, const Catalog& cat, Translation& out)
        : src_(src), cat_(cat), out_(out), coercion_(src) {}

    // Has to run before anything is translated, because the positions given here are the numbers
    // paramRef writes. Names inside comments count as parameters too, in the order in which they
    // appear.
    void collectParams(const std::vector<Token>& t, std::size_t b, std::size_t e)
    {
        for (std::size_t i = b; i < e && t[i].kind != Tok::End; ++i) {
            if (t[i].kind == Tok::Param) addParam(t[i].text);
            else if (t[i].kind == Tok::Comment)
                for (auto& p : paramsInComment(t[i].text)) addParam(p);
        }
    }

    void run(const Nodes& all, const std::string& tail);

private:
    std::string_view src_;
    const Catalog& cat_;
    Translation& out_;
    std::unordered_map<std::string, int> paramIndex_;
    // Set by the first select list at the top level. Later ones, such as the other branches of a
    // UNION, then leave the hints alone, since a compound result takes its columns from the first
    // branch.
    bool hintsDone_ = false;
    bool rownumAsNumber_ = false;   // ROWNUM in a select list that neither sorts nor groups
    std::set<std::string> cteNames_;   // WITH names: tables that need no lookup
    std::string itemHint_;             // hint of the first item of the last select list
    std::string selectHint_;           // same, of the first branch of the select just translated
    std::vector<Scope> scopes_;        // FROM items of the queries being translated, innermost last
    std::vector<SourceCol> itemCols_, selectCols_;   // output columns: last select list, first branch
    std::vector<std::pair<std::vector<SourceCol>, bool>> branchCols_;   // of each branch of that select
    bool itemColsKnown_ = false, selectColsKnown_ = false;
    std::string lastStorage_;          // stored table the last resolveTable named ("" when none)
    // The last branch translated, when it reads one table's rows of one key given by the outer
    // query ("SELECT 1 FROM T A WHERE A.COL = N.KEY", or COUNT(*) of them): the key looked up
    // in the column.
    struct KeyLookup {
        // The address of the sub-select's nodes. paren compares it with its own group, so that a
        // look-up recorded for a query nested deeper is not taken for this one.
        const Nodes* nodes = nullptr;
        std::size_t begin = 0;
        bool count = false;
        std::string text;   // "N.KEY IN (SELECT A.COL FROM T A)"
    };
    std::optional<KeyLookup> lookup_;
    const std::vector<SourceCol>* lastFixed_ = nullptr;   // its columns when the engine defines them

    NumericCoercion coercion_;         // sides compared with a number

    // The result is neither a literal nor a bare column any more, and both flags are cleared so
    // that no other rewrite treats it as one. The type hint is left as it was.
    void makeNumeric(Expr& x)
    {
        x.text = coercion_.wrap(x.text, x.column);
        x.numLit = false;
        x.column = false;
    }

public:
    // Works on the whole finished statement, so it must come after run and before anything else
    // reads the SQL.
    void finish() { out_.sql = coercion_.resolve(out_.sql, cat_); }

private:

    // :x and :X are one parameter. The spelling of its first appearance is the one reported in
    // params.
    void addParam(const std::string& name)
    {
        std::string u = toUpper(name);
        if (paramIndex_.count(u)) return;
        paramIndex_[u] = int(out_.params.size());
        out_.params.push_back(name);
    }
    // SQLite numbers its parameters from 1 while the index counts from 0: in a statement whose
    // parameters are :A and :B, each :B becomes ?2. A repeated parameter shares one number and so
    // one bound value.
    std::string paramRef(const std::string& name)
    {
        auto it = paramIndex_.find(toUpper(name));
        int idx = it == paramIndex_.end() ? 0 : it->second;
        return "?" + std::to_string(idx + 1);
    }

    std::string atomText(const Node& n);
    std::string expr(const Nodes& v, std::size_t b, std::size_t e, Expr* single = nullptr);
    bool chain(const Nodes& v, std::size_t& i, std::size_t e, Expr& out);
    bool primary(const Nodes& v, std::size_t& i, std::size_t e, Expr& out);
    bool name(const Nodes& v, std::size_t& i, std::size_t e, Expr& out);
    bool nativeCall(const std::string& f, const std::vector<Expr>& a, std::string& out);
    void paren(const Node& n, Expr& out);
    std::string caseExpr(const Node& n, std::string& hint);
    std::string args(const Node& call, std::vector<Expr>& list);
    std::string windowSpec(const Node& n);
    std::string orderItems(const Nodes& v, std::size_t b, std::size_t e, const std::vector<SourceCol>* byName = nullptr);
    void columnType(Expr& out, const std::string& qualifier, const std::string& col) const;
    bool starColumns(const std::string& alias, std::vector<SourceCol>& out) const;
    void dateOperands(std::vector<Expr*>& x, const std::vector<const Node*>& at);
    bool special(const std::string& u, const Node& call, const Nodes& v, std::size_t& i, std::size_t e, Expr& out);
    std::string outerJoins(const Nodes& v, std::size_t fb, std::size_t fe, std::size_t wb, std::size_t we,
                           FromInfo& info, Nodes& rest);
    void outerRefs(const Nodes& v, std::set<std::string>& marked, std::set<std::string>& other) const;
    std::string ownerOf(const std::string& column) const;
    // The check a value assigned to a column passes through: the integer key's, or the length
    // or precision its declared type allows; none when `fn` is empty.
    struct Fit {
        // args starts with its own comma, since fitted writes it straight after the value.
        std::string fn, args;   // "ORA_TEXT_FIT", ", 40, 0, '...'"
    };
    Fit columnFit(const std::string& storage, const ColumnDef& column, const std::optional<IntegerKey>& key,
                  char mode) const;
    static std::string fitted(const std::string& value, const Fit& fit);
    // The columns an INSERT fills, in order, with their checks; empty when the table is unknown.
    std::vector<Fit> insertFits(const std::string& storage, const Node* columns);
    // The checks of columns named in a list ("(A, B)"), for an INSERT or a tuple of an UPDATE.
    std::vector<Fit> listFits(const std::string& storage, const Node& list, char mode);
    static std::string fittedRows(const std::string& rows, const std::vector<Fit>& fits);
    std::string valuesFor(const Node& group, const std::vector<std::string>& targetHints, const std::vector<Fit>& fits);
    std::vector<std::string> targetHints(const Node* list);
    std::string columnHint(const std::string& column) const;
    std::string select(const Nodes& v, std::size_t b, std::size_t e, bool top);
    bool distributeOverUnion(const Nodes& v, std::size_t b, std::size_t e, Nodes& out);
    std::string branch(const Nodes& v, std::size_t b, std::size_t e, bool top, bool compound, bool sorted,
                       std::string& limit);
    std::string selectList(const Nodes& v, std::size_t b, std::size_t e, bool top);
    void keyLookup(const Nodes& v, std::size_t b, std::size_t listEnd, bool aggregate, const std::string& fromText,
                   const std::string& storage, std::size_t wb, std::size_t we);
    std::string where(const Nodes& v, std::size_t b, std::size_t e, std::string& limit, std::string& dropped);
    std::string fromClause(const Nodes& v, std::size_t b, std::size_t e, bool dml, FromInfo& info);
    std::string tableRef(const Nodes& v, std::size_t& i, std::size_t e, bool dml, FromInfo& info);
    std::pair<std::string, std::string> resolveTable(const std::vector<const Node*>& parts, const std::string& link = {});
    std::string linkAt(const Nodes& v, std::size_t& i, std::size_t e);
    std::string bareColumns(const Node& group);
    std::string lastPart(const Nodes& v, std::size_t& i, std::size_t e);

    std::string insert(const Nodes& v, std::size_t e);
    std::string update(const Nodes& v, std::size_t e);
    std::string remove(const Nodes& v, std::size_t e);
    std::string create(const Nodes& v, std::size_t e);
    std::string createTable(const Nodes& v, std::size_t i, std::size_t e);
    std::string tableDefs(const Nodes& v);
    std::string createView(const Nodes& v, std::size_t i, std::size_t e, bool orReplace);
    std::string createIndex(const Nodes& v, std::size_t i, std::size_t e, bool unique);
    void createSequence(const Nodes& v, std::size_t i, std::size_t e);
    std::string drop(const Nodes& v, std::size_t e);
    bool skipStorage(const Nodes& v, std::size_t& i, std::size_t e);
};

// Turns a node into text where it stands alone, outside an operand. Row numbers and hierarchy
// words that get this far were not handled by a rewrite, so they raise an error instead of
// reaching SQLite under a meaning it does not know.
std::string Translator::atomText(const Node& n)
{
    if (n.kind != Node::Atom) {
        Expr ex;
        paren(n, ex);
        return ex.text;
    }
    const Token& t = *n.tok;
    switch (t.kind) {
    case Tok::Quoted: return quoteIdent(t.text);
    case Tok::String: return t.text.empty() ? "NULL" : quoteStr(t.text);
    case Tok::Param: return paramRef(t.text);
    case Tok::LiteralColon: return ":";
    case Tok::Operator:
        if (t.text == "!=" || t.text == "^=") return "<>";
        if (t.text == "=>") unsupported("named arguments (=>)");
        if (t.text == "@") unsupported("database link (@)");
        return t.text;
    case Tok::Identifier:
        if (t.is("ROWNUM")) unsupported("ROWNUM outside a simple row limit");
        if (t.is("PRIOR")) unsupported("PRIOR");
        return t.text;
    default: return t.text;
    }
}

namespace {
// Accepts null because dateOperands keeps a null pointer at every position that holds an operand.
bool isCmpOp(const Node* n)
{
    if (!n || n->kind != Node::Atom || n->tok->kind != Tok::Operator) return false;
    const std::string& o = n->tok->text;
    return o == "=" || o == "<>" || o == "!=" || o == "^=" || o == "<" || o == ">" || o == "<=" || o == ">=";
}
// A column IN a list of a few text literals, as the comparisons it stands for: SQLite looks each
// row's value up in a temporary table for a list of more than two, where a few comparisons cost
// less. The results are the same: IN compares as = does (the list's items have no affinity), and
// a null on either side matches nothing. NOT IN: none of them equal.
bool textComparisons(const Expr& lhs, const Expr* list, bool negated, std::string& out)
{
    // With three to eight literals, UF IN ('SP', 'RJ', 'MG') becomes (UF = 'SP' OR UF = 'RJ' OR UF
    // = 'MG'), and NOT IN gives the same with <> and AND. Shorter and longer lists stay as they
    // are. The column is repeated in each comparison, so only a plain column qualifies, and not a
    // date, whose items need conversion first.
    constexpr std::size_t kMaxItems = 8;
    if (!lhs.column || lhs.hint == "DATE" || !list || !list->group || list->numList) return false;
    const Nodes& g = list->group->kids;
    const auto items = splitCommas(g, 0, g.size());
    if (items.size() < 3 || items.size() > kMaxItems) return false;
    // Each item has to be exactly one text token. An empty literal is null to Oracle and would
    // change what NOT IN returns, so such a list is left to IN itself.
    for (const auto& [b, e] : items)
        if (e != b + 1 || g[b].kind != Node::Atom || g[b].tok->kind != Tok::String || g[b].tok->text.empty()) return false;
    out = "(";
    for (std::size_t n = 0; n < items.size(); ++n)
        out += (n ? (negated ? " AND " : " OR ") : "") + lhs.text + (negated ? " <> " : " = ") + quoteStr(g[items[n].first].tok->text);
    out += ")";
    return true;
}

} // namespace

// Works in three passes. First [b, e) is cut into units: an operand with its arithmetic becomes
// one translated Expr, and a node that starts no operand (a keyword, a comparison, a comma) stays
// raw. Then the conversions run, which need both neighbours of an operator. Last the text is
// joined. `single` gets the operand's details only if the whole range is one operand.
std::string Translator::expr(const Nodes& v, std::size_t b, std::size_t e, Expr* single)
{
    struct Unit {
        bool chain;
        Expr ex;
        const Node* node;
    };
    std::vector<Unit> u;
    std::size_t i = b;
    while (i < e) {
        Expr ex;
        std::size_t j = i;
        if (chain(v, j, e, ex)) {
            u.push_back({true, std::move(ex), nullptr});
            i = j;
            continue;
        }
        u.push_back({false, {}, &v[i]});
        ++i;
    }
    auto kwUnit = [&](std::size_t k, std::string_view w) { return k < u.size() && !u[k].chain && isKw(*u[k].node, w); };
    auto chainAt = [&](std::size_t k) -> Expr* { return k < u.size() && u[k].chain ? &u[k].ex : nullptr; };
    // A column or expression compared with a numeric literal is made numeric, so that a number
    // stored as text still compares by value. When both sides are literals nothing is changed.
    for (std::size_t k = 0; k < u.size(); ++k) {
        if (u[k].chain) continue;
        if (isCmpOp(u[k].node) && k > 0) {
            Expr* l = chainAt(k - 1);
            Expr* r = chainAt(k + 1);
            if (!l || !r) continue;
            if (l->numLit && !r->numLit) makeNumeric(*r);
            else if (r->numLit && !l->numLit) makeNumeric(*l);
        } else if ((kwUnit(k, "BETWEEN") || kwUnit(k, "IN")) && k > 0) {
            // When NOT is the first unit, k - 2 wraps round to a huge index; the test a < k below
            // turns that away, and no left side is found.
            std::size_t a = kwUnit(k - 1, "NOT") ? k - 2 : k - 1;
            Expr* lhs = (a < k) ? chainAt(a) : nullptr;
            if (!lhs || lhs->numLit) continue;
            if (kwUnit(k, "IN")) {
                Expr* g = chainAt(k + 1);
                if (g && g->numList) makeNumeric(*lhs);
            } else {
                // The units are BETWEEN, low, AND, high, so the bounds stand at k + 1 and k + 3.
                // The left side becomes numeric only if both bounds are literals.
                Expr* lo = chainAt(k + 1);
                Expr* hi = chainAt(k + 3);
                if (lo && hi && kwUnit(k + 2, "AND") && lo->numLit && hi->numLit) makeNumeric(*lhs);
            }
        }
    }
    {
        // Two lists of equal length: at each position one pointer is set and the other is null.
        // dateOperands can so look at neighbours without knowing the local Unit type.
        std::vector<Expr*> ex;
        std::vector<const Node*> at;
        for (auto& x : u) {
            ex.push_back(x.chain ? &x.ex : nullptr);
            at.push_back(x.chain ? nullptr : x.node);
        }
        dateOperands(ex, at);
    }
    std::string r;
    for (std::size_t k = 0; k < u.size(); ++k) {
        auto& x = u[k];
        if (x.chain) {
            // The column is at k, followed by IN and the list, or by NOT, IN and the list. After a
            // rewrite k is moved past those 2 or 3 units, and the loop's own step goes on to the
            // next one.
            const bool negated = kwUnit(k + 1, "NOT");
            if (std::string list; kwUnit(k + (negated ? 2 : 1), "IN") && textComparisons(x.ex, chainAt(k + (negated ? 3 : 2)), negated, list)) {
                r += x.ex.lead + list;
                k += negated ? 3 : 2;
                continue;
            }
            r += x.ex.lead + x.ex.text;
        } else if (isKw(*x.node, "EXISTS") && chainAt(k + 1) && !chainAt(k + 1)->lookup.empty()) {
            // EXISTS of a key in one table's column: the same truth as a look-up of the key (a
            // null key, or a null in the column, matches nothing; the look-up's null is false).
            r += x.node->lead + "(CASE WHEN " + chainAt(k + 1)->lookup + " THEN 1 ELSE 0 END)";
            // The sub-select after EXISTS went into the look-up and must not be written a second
            // time.
            ++k;
        }
        else r += x.node->lead + atomText(*x.node);
    }
    // An empty Expr tells the caller that the range was more than one operand or none, so that the
    // type of a part is not taken for the type of the whole.
    if (single) {
        if (u.size() == 1 && u[0].chain) *single = u[0].ex;
        else *single = Expr{};
    }
    return r;
}

// Reads operand, operator, operand and so on, and regroups them by Oracle's precedence. SQLite
// binds || tighter than *, so a concatenation is written as an ORA_CONCAT call: A || B + 1 becomes
// ORA_CONCAT(A, B) + 1, which adds 1 to the joined text. i moves only if at least one operand was
// read.
bool Translator::chain(const Nodes& v, std::size_t& i, std::size_t e, Expr& out)
{
    Expr first;
    std::size_t j = i;
    if (!primary(v, j, e, first)) return false;
    struct Step {
        std::string op, opLead;
        Expr ex;
    };
    std::vector<Step> steps;
    while (j < e) {
        const Node& n = v[j];
        if (n.kind != Node::Atom || n.tok->kind != Tok::Operator) break;
        const std::string& op = n.tok->text;
        if (op != "+" && op != "-" && op != "*" && op != "/" && op != "||") break;
        std::size_t k = j + 1;
        Expr next;
        // An operator with no operand behind it is not taken. It goes back to expr, which writes
        // it as a raw unit.
        if (!primary(v, k, e, next)) break;
        steps.push_back({op, n.lead, std::move(next)});
        j = k;
    }
    i = j;
    if (steps.empty()) {
        out = std::move(first);
        return true;
    }
    // * and / first; division always in real numbers.
    std::vector<Expr> terms;
    // Points into steps, which must not grow from here on. terms ends up one longer than addOps,
    // with addOps[k] standing between terms[k] and terms[k + 1].
    std::vector<const Step*> addOps;
    Expr cur = std::move(first);
    for (auto& s : steps) {
        if (s.op == "*" || s.op == "/") {
            // SQLite divides two integers as integers, so 7 / 2 would be 3. Written 7 / 1.0 / 2 it
            // is 3.5, as in Oracle. A divisor that is not a literal other than zero also passes
            // through ORA_DIVISOR.
            const bool checked = s.op == "/" && !nonZeroLiteral(s.ex);
            cur.text += s.opLead + (s.op == "/" ? "/ 1.0 /" : "*") + s.ex.lead +
                        (checked ? "ORA_DIVISOR(" + s.ex.text + ")" : s.ex.text);
            cur.hint = "NUMBER";
            cur.numLit = cur.column = false;
        } else {
            // A + - or || closes the product collected so far, and the operand after it starts the
            // next one.
            terms.push_back(std::move(cur));
            addOps.push_back(&s);
            cur = s.ex;
        }
    }
    terms.push_back(std::move(cur));
    // + - || left to right, with the same precedence.
    std::string acc = terms[0].text, hint = terms[0].hint;
    std::vector<std::string> parts;
    bool concat = false;
    auto closeConcat = [&] {
        std::string r = "ORA_CONCAT(";
        for (std::size_t k = 0; k < parts.size(); ++k) r += (k ? "," : "") + parts[k];
        acc = r + ")";
        concat = false;
    };
    for (std::size_t k = 0; k < addOps.size(); ++k) {
        const Step& s = *addOps[k];
        const Expr& t = terms[k + 1];
        if (s.op == "||") {
            if (!concat) {
                // A concatenation takes in everything to its left, so in 1 + 2 || 'x' the first
                // part is 1 + 2. Dates are turned into text here; the other values go to
                // ORA_CONCAT as they are.
                parts = {hint == "DATE" ? asText(acc, hint) : acc};
                concat = true;
            }
            parts.push_back(keepComments(s.opLead) + t.lead + (t.hint == "DATE" ? asText(t.text, t.hint) : t.text));
            hint = "VARCHAR2";
        } else {
            if (concat) closeConcat();
            acc += s.opLead + s.op + t.lead + t.text;
            hint = arithHint(hint, s.op, t.hint);
        }
    }
    if (concat) closeConcat();
    // Starts from a fresh Expr: a result built from several operands is neither a column nor a
    // literal nor a list, whatever its first operand was.
    out = Expr{};
    out.lead = terms[0].lead;
    out.text = acc;
    out.hint = hint;
    return true;
}

// Reads a single operand: a group, a CASE, a literal, a parameter, a signed operand or a name.
// When it returns false, i has not moved and the node is for the caller to deal with.
bool Translator::primary(const Nodes& v, std::size_t& i, std::size_t e, Expr& out)
{
    if (i >= e) return false;
    const Node& n = v[i];
    out = Expr{};
    out.lead = n.lead;
    if (n.kind == Node::Paren) {
        paren(n, out);
        out.lead = n.lead;
        ++i;
        return true;
    }
    if (n.kind == Node::Case) {
        out.text = caseExpr(n, out.hint);
        ++i;
        return true;
    }
    const Token& t = *n.tok;
    switch (t.kind) {
    case Tok::Number:
        out.text = t.text;
        out.numLit = true;
        out.hint = "NUMBER";
        ++i;
        return true;
    case Tok::String:
        out.text = atomText(n);
        // An empty literal was written as NULL, which has no type, so it gets no hint.
        if (!t.text.empty()) out.hint = "VARCHAR2";
        ++i;
        return true;
    case Tok::Param:
        out.text = paramRef(t.text);
        ++i;
        return true;
    case Tok::Operator: {
        if (t.text != "-" && t.text != "+") return false;
        std::size_t j = i + 1;
        Expr inner;
        if (!primary(v, j, e, inner)) return false;
        // The blanks between sign and operand must stay: "- -1" closed up would be "--1", which
        // SQLite reads as a comment. A signed literal is still a literal, so X = -5 gets the same
        // conversion as X = 5.
        out.text = t.text + inner.lead + inner.text;
        out.numLit = inner.numLit;
        out.hint = inner.hint.empty() ? "NUMBER" : inner.hint;
        i = j;
        return true;
    }
    case Tok::Identifier:
        // NULL is not among the keywords and goes on to name, which writes it as it is and does
        // not mark it as a column.
        if (isKeyword(t)) return false;
        return name(v, i, e, out);
    case Tok::Quoted: return name(v, i, e, out);
    default: return false;
    }
}

namespace {

// A text literal that is not empty ('' is null).
bool textLiteral(const std::string& t)
{
    // The shortest text accepted has one character between its quotes. The loop below wants the
    // quotes inside in pairs, so an expression such as 'a' || 'b' is turned away at its second
    // quote.
    if (t.size() < 3 || t.front() != '\'' || t.back() != '\'') return false;
    for (std::size_t k = 1; k + 1 < t.size(); ++k)
        if (t[k] == '\'' && t[++k] != '\'') return false;   // quotes inside come doubled
    return true;
}

// An empty literal has become NULL by the time it gets here, so DECODE(X, '', ...) is handled as a
// search for null.
bool nullLiteral(const std::string& t) { return t.size() == 4 && toUpper(t) == "NULL"; }

} // namespace

// NVL and DECODE in SQLite's own expressions, with the same results (the empty text is null):
// no call into the engine for each row. NVL is SQLite's IFNULL, which SQLite evaluates inline
// and which leaves the second argument (a subquery, a stored function) unevaluated when the
// first is not null; COALESCE is the engine's own function (the empty text is null), called with
// every argument evaluated. A DECODE is written so only when it compares a plain column with
// text literals or NULL, where SQLite's comparison is the one DECODE makes.
bool Translator::nativeCall(const std::string& f, const std::vector<Expr>& a, std::string& out)
{
    // NULLIF turns the empty text into null first, so that IFNULL replaces both: NVL(A, 0) becomes
    // IFNULL(NULLIF(A, ''), 0).
    if (f == "NVL" && a.size() == 2) {
        out = "IFNULL(NULLIF(" + a[0].text + ", ''), " + a[1].text + ")";
        return true;
    }
    // The first argument is repeated in each WHEN, hence the demand for a plain column. When this
    // returns false the caller writes an ordinary DECODE call.
    if (f != "DECODE" || a.size() < 3 || !a[0].column) return false;
    const std::string& x = a[0].text;
    std::string cases;
    std::size_t k = 1;
    // Walks the pairs of search value and result. In DECODE(T, 'A', 1, 0) the pair is at 1 and 2,
    // k stops at 3, and the argument left there is the default. If none is left, CASE without ELSE
    // gives null, as DECODE does.
    for (; k + 1 < a.size(); k += 2) {
        const std::string& s = a[k].text;
        if (nullLiteral(s)) cases += " WHEN " + x + " IS NULL OR " + x + " = '' THEN " + a[k + 1].text;
        else if (textLiteral(s)) cases += " WHEN " + x + " = " + s + " THEN " + a[k + 1].text;
        else return false;
    }
    out = "CASE" + cases + (k < a.size() ? " ELSE " + a[k].text : std::string()) + " END";
    return true;
}

// Reads whatever starts with a name. The order of the tests matters: date literals, stars, calls,
// pseudo-columns, sequences and registered functions all look like names, and only what none of
// them claims is taken as a column.
bool Translator::name(const Nodes& v, std::size_t& i, std::size_t e, Expr& out)
{
    const Node& n0 = v[i];
    // After AS the word is an alias or a type, so SYSDATE or USER there must not turn into a call.
    bool afterAs = i > 0 && isKw(v[i - 1], "AS");
    // DATE 'yyyy-mm-dd'
    if (n0.tok->is("DATE") && i + 1 < e && v[i + 1].kind == Node::Atom && v[i + 1].tok->kind == Tok::String) {
        out.text = "TO_DATE(" + quoteStr(v[i + 1].tok->text) + ", 'YYYY-MM-DD')";
        out.hint = "DATE";
        i += 2;
        return true;
    }
    if (n0.tok->is("TIMESTAMP") && i + 1 < e && v[i + 1].kind == Node::Atom && v[i + 1].tok->kind == Tok::String)
        unsupported("TIMESTAMP literal");
    std::size_t j = i;
    auto parts = partsOf(v, j, e);
    bool star = false;
    if (j + 1 < e && isOp(v[j], ".") && isOp(v[j + 1], "*")) {
        star = true;
        j += 2;
    }
    const Node* call = (!star && j < e && v[j].kind == Node::Paren) ? &v[j] : nullptr;
    if (call) ++j;
    // i is moved past the name and its arguments before the kind of name is settled, because the
    // code below looks at v[i] for OVER, KEEP or WITHIN GROUP.
    i = j;
    std::vector<std::string> up, wr;
    for (auto* p : parts) {
        up.push_back(upperName(*p));
        wr.push_back(written(*p));
    }
    std::string dotted;
    for (std::size_t k = 0; k < up.size(); ++k) dotted += (k ? "." : "") + up[k];
    auto joinWr = [&](std::size_t from) {
        std::string r;
        for (std::size_t k = from; k < wr.size(); ++k) r += (k > from ? "." : "") + wr[k];
        return r;
    };
    if (star) {
        // The schema is dropped, since the FROM item is known by its table name or alias:
        // KALVO.CLIENTE.* becomes CLIENTE.*.
        out.star = true;
        out.starOf = up.back();
        out.text = (parts.size() >= 2 && isSchema(up[0]) ? joinWr(1) : joinWr(0)) + ".*";
        return true;
    }
    std::vector<Expr> argList;
    std::string callText;
    // Takes an OVER clause that follows the call and moves i past it. Every ordinary call goes
    // through here, so that a window is not left behind as loose words.
    auto withOver = [&](std::string text) {
        // analytic functions: f(...) OVER (...)
        if (i + 1 < e && isKw(v[i], "OVER") && v[i + 1].kind == Node::Paren) {
            text += v[i].lead + "OVER" + v[i + 1].lead + "(" + windowSpec(v[i + 1]) + v[i + 1].closeLead + ")";
            i += 2;
        }
        if (i < e && isKw(v[i], "KEEP")) unsupported("KEEP (DENSE_RANK ...)");
        return text;
    };
    const std::size_t k = parts.size();
    if (k == 1) {
        const std::string& u = up[0];
        if (call) {
            if (u == "EXTRACT" && parts[0]->tok->kind == Tok::Identifier) {
                // The group holds the field, FROM and the date expression, so EXTRACT(YEAR FROM D)
                // becomes ORA_EXTRACT('YEAR', D).
                const Nodes& g = call->kids;
                if (g.size() < 3 || !isKw(g[1], "FROM") || g[0].tok->kind != Tok::Identifier ||
                    !inList(g[0].tok->text, {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE", "SECOND"}))
                    unsupported("EXTRACT of this field");
                out.text = "ORA_EXTRACT('" + g[0].tok->upper() + "'," + expr(g, 2, g.size()) + call->closeLead + ")";
                out.hint = "NUMBER";
                return true;
            }
            if (parts[0]->tok->kind == Tok::Identifier && special(u, *call, v, i, e, out)) return true;
            // Runs only if special declined the call. special reads the raw nodes, because the
            // inside of CAST, LISTAGG and WM_CONCAT is not a plain argument list.
            callText = args(*call, argList);
            // The inline forms are for plain calls; with OVER behind it the name has to stay a
            // function call.
            if (i >= e || !isKw(v[i], "OVER")) {
                if (std::string t; nativeCall(u, argList, t)) {
                    out.text = t;
                    out.hint = functionHint(u, argList);
                    return true;
                }
            }
            // A registered routine is called under the name given to SQLite. Another function
            // keeps the name as written, so it must exist in SQLite or in the engine's own
            // functions.
            const Routine* r = Registry::instance().find(u);
            std::string fname = r ? Registry::sqliteName(u) : wr[0];
            out.text = withOver(fname + call->lead + callText);
            out.hint = functionHint(u, argList);
            // Without a format TO_CHAR of a date uses the session's format, which is what
            // ORA_DATETEXT applies.
            if (u == "TO_CHAR" && argList.size() == 1 && argList[0].hint == "DATE") {
                out.text = "ORA_DATETEXT" + call->lead + callText;   // the session date format
                out.hint = "VARCHAR2";
            }
            return true;
        }
        // Oracle's pseudo-columns are found only when written without quotes; a quoted "USER" is a
        // column.
        if (parts[0]->tok->kind == Tok::Identifier && !afterAs) {
            if (inList(u, {"SYSDATE", "SYSTIMESTAMP", "CURRENT_DATE", "CURRENT_TIMESTAMP"})) {
                out.text = "ORA_SYSDATE()";
                out.hint = "DATE";
                return true;
            }
            if (u == "USER") {
                out.text = "ORA_USER()";
                out.hint = "VARCHAR2";
                return true;
            }
            if (u == "SESSIONTIMEZONE") {
                out.text = "ORA_SESSIONTIMEZONE()";
                out.hint = "VARCHAR2";
                return true;
            }
            if (u == "UID") {
                out.text = "ORA_UID()";
                out.hint = "NUMBER";
                return true;
            }
            // branch allows this only in a select list that neither sorts nor groups, where
            // numbering the rows as they come matches Oracle. Anywhere else the next test raises.
            if (u == "ROWNUM" && rownumAsNumber_) {
                out.text = "ROW_NUMBER() OVER ()";
                out.hint = "NUMBER";
                return true;
            }
            if (u == "ROWNUM") unsupported("ROWNUM outside a simple row limit");
            if (u == "PRIOR") unsupported("PRIOR");
            if (u == "LEVEL") unsupported("LEVEL");
        }
        out.text = wr[0];
        // NULL is the one plain name that is no column, and for it no type is looked up.
        out.column = u != "NULL";
        if (out.column) columnType(out, "", u);
        return true;
    }
    // The parts before the last are the sequence, so KALVO.SEQ_PEDIDO.NEXTVAL becomes
    // ORA_NEXTVAL('KALVO.SEQ_PEDIDO'). A link, written after it or set for the statement, is added
    // to the name as @LINK.
    if (!call && (up[k - 1] == "NEXTVAL" || up[k - 1] == "CURRVAL") && k <= 3) {
        std::string seq;
        for (std::size_t p = 0; p + 1 < k; ++p) seq += (p ? "." : "") + up[p];
        const std::string link = linkAt(v, i, e);
        if (!link.empty()) seq += "@" + link;
        out.text = std::string(up[k - 1] == "NEXTVAL" ? "ORA_NEXTVAL(" : "ORA_CURRVAL(") + quoteStr(seq) + ")";
        out.hint = "NUMBER";
        return true;
    }
    // Oracle lets a function without arguments be called without parentheses. A dotted name found
    // in the registry is therefore a call even then, and gets empty parentheses; this takes
    // precedence over a column of the same name.
    if (Registry::instance().find(dotted) || call) {
        std::string fname = Registry::sqliteName(dotted);
        if (call) {
            callText = args(*call, argList);
            out.text = withOver(fname + call->lead + callText);
        } else {
            out.text = fname + "()";
        }
        return true;
    }
    // a column: SCHEMA.TABLE.COLUMN -> TABLE.COLUMN
    out.text = (k == 3 && isSchema(up[0])) ? joinWr(1) : joinWr(0);
    // At least two parts are left at this point, so the one before the last exists and is the
    // table or alias that qualifies the column.
    out.column = true;
    columnType(out, up[k - 2], up[k - 1]);
    return true;
}

// Returns the text of the argument list with its parentheses and appends one Expr per argument, in
// order. Callers pick types and literals by position, so an argument made of several operands
// still takes its place as an empty Expr.
std::string Translator::args(const Node& call, std::vector<Expr>& list)
{
    std::string r = "(";
    if (call.kids.size() == 1 && isOp(call.kids[0], "+")) unsupported("(+) outer join");
    auto argRanges = splitCommas(call.kids, 0, call.kids.size());
    // splitCommas would report one empty range here, which would put an argument in the list of a
    // call that has none.
    if (call.kids.empty()) return "(" + call.closeLead + ")";
    for (std::size_t k = 0; k < argRanges.size(); ++k) {
        Expr one;
        if (k) r += call.kids[argRanges[k].first - 1].lead + ",";
        r += expr(call.kids, argRanges[k].first, argRanges[k].second, &one);
        list.push_back(std::move(one));
    }
    return r + call.closeLead + ")";
}

// A group is either a sub-select, translated in a scope of its own, or an expression or list. For
// the latter the node is kept in group, so that dateOperands and textComparisons can go back to
// the single items.
void Translator::paren(const Node& n, Expr& out)
{
    if (n.kind == Node::Case) {
        out.text = caseExpr(n, out.hint);
        return;
    }
    const Nodes& g = n.kids;
    if (g.size() == 1 && isOp(g[0], "+")) unsupported("(+) outer join");
    if (!g.empty() && (isKw(g[0], "SELECT") || isKw(g[0], "WITH"))) {
        // Cleared first, so that whatever stands here after the call was left by the query in this
        // group or by one inside it.
        lookup_.reset();
        out.text = "(" + select(g, 0, g.size(), false) + n.closeLead + ")";
        out.hint = selectHint_;
        if (lookup_ && lookup_->nodes == &g && lookup_->begin == 0) {
            // The rows of a key counted only for a key the table has: the look-up reads the
            // column's index, opened once for the statement, where the sub-select runs again for
            // every row (a key the table lacks, or a null one, counts 0 either way).
            if (lookup_->count) out.text = "(CASE WHEN " + lookup_->text + " THEN " + out.text + " ELSE 0 END)";
            else out.lookup = lookup_->text;
        }
        lookup_.reset();
        return;
    }
    Expr one;
    out.text = "(" + expr(g, 0, g.size(), &one) + n.closeLead + ")";
    out.hint = one.hint;
    // A lone number in parentheses is reported as a list instead, which is what IN (5) looks for.
    out.numLit = false;
    out.group = &n;
    // Counts as a numeric list only if it is made of numbers, commas and minus signs before a
    // number: (1, -2, 3) does, (1, X) does not.
    bool list = !g.empty();
    for (std::size_t k = 0; k < g.size() && list; ++k) {
        const Node& x = g[k];
        if (x.kind != Node::Atom) list = false;
        else if (x.tok->kind == Tok::Number || x.tok->isOp(",")) continue;
        else if (x.tok->isOp("-") && k + 1 < g.size() && g[k + 1].kind == Node::Atom && g[k + 1].tok->kind == Tok::Number)
            continue;
        else list = false;
    }
    out.numList = list;
}

// CASE ... END, one branch at a time; its hint is that of the first result.
std::string Translator::caseExpr(const Node& n, std::string& hint)
{
    // A nested CASE is a single node, so the words found here belong to this one. Each piece
    // between them is translated by itself so that its type can be told.
    const Nodes& g = n.kids;
    std::string r = n.tok->text;
    std::size_t s = 0;
    bool result = false;
    hint.clear();
    // Runs one step past the last node, so that the piece after the last keyword is written too.
    for (std::size_t k = 0; k <= g.size(); ++k) {
        bool kw = k < g.size() && (isKw(g[k], "WHEN") || isKw(g[k], "THEN") || isKw(g[k], "ELSE"));
        if (k < g.size() && !kw) continue;
        Expr one;
        r += expr(g, s, k, &one);
        if (result && hint.empty()) hint = one.hint;
        if (k < g.size()) {
            r += g[k].lead + g[k].tok->text;
            // After THEN or ELSE comes a result, after WHEN a condition. What stands before the
            // first WHEN is the value compared and does not count as a result.
            result = !isKw(g[k], "WHEN");
            s = k + 1;
        }
    }
    return r + n.closeLead + n.close->text;
}

std::string Translator::windowSpec(const Node& n)
{
    const Nodes& g = n.kids;
    std::size_t order = npos;
    for (std::size_t k = 0; k < g.size(); ++k) {
        if (isKw(g[k], "ROWS") || isKw(g[k], "RANGE")) return expr(g, 0, g.size());
        if (isKw(g[k], "ORDER") && k + 1 < g.size() && isKw(g[k + 1], "BY") && order == npos) order = k;
    }
    if (order == npos) return expr(g, 0, g.size());
    // Only the part after ORDER BY goes through orderItems, which adds Oracle's place for nulls to
    // each key; PARTITION BY is an ordinary expression.
    std::string r = expr(g, 0, order);
    return r + g[order].lead + "ORDER" + g[order + 1].lead + "BY" + orderItems(g, order + 2, g.size());
}

// Writes sort keys one at a time. byName holds the output columns of the first branch of a
// compound query and is null otherwise.
std::string Translator::orderItems(const Nodes& v, std::size_t b, std::size_t e, const std::vector<SourceCol>* byName)
{
    std::string r;
    for (auto [s, t] : splitCommas(v, b, e)) {
        if (s > b) r += v[s - 1].lead + ",";
        if (s >= t) throw Error(936, "missing expression (ORDER BY)");
        bool nulls = false;
        // Where the statement says NULLS FIRST or NULLS LAST itself, nothing is added.
        for (std::size_t k = s; k < t; ++k) nulls = nulls || isKw(v[k], "NULLS");
        // A compound query sorts by the names of its first branch, whatever the others read:
        // the name becomes the column's position.
        std::size_t pos = 0;
        if (byName && isNameTok(v[s]) && !(v[s].tok->kind == Tok::Identifier && isKeyword(*v[s].tok)) &&
            !(s + 1 < t && (isOp(v[s + 1], ".") || v[s + 1].kind == Node::Paren)))
            for (std::size_t c = 0; c < byName->size() && !pos; ++c)
                if ((*byName)[c].name == upperName(v[s])) pos = c + 1;
        // Only the name is replaced, and the words after it follow. If NOME is the second column,
        // ORDER BY NOME DESC becomes ORDER BY 2 DESC NULLS FIRST.
        if (pos) r += v[s].lead + std::to_string(pos) + expr(v, s + 1, t);
        else r += expr(v, s, t);
        // Oracle sorts nulls as the greatest value, last when ascending and first when descending.
        // SQLite does the opposite by default, so the place is written out.
        if (!nulls) r += isKw(v[t - 1], "DESC") ? " NULLS FIRST" : " NULLS LAST";
    }
    return r;
}

// ---- SELECT ------------------------------------------------------------------------------------

std::string Translator::select(const Nodes& v, std::size_t b, std::size_t e, bool top)
{
    // Handles a whole query: the WITH list, the branches of set operations, and the closing ORDER
    // BY, OFFSET, FETCH or FOR UPDATE. [b, e) must hold nothing else.
    if (b >= e) throw Error(928, "missing SELECT keyword");
    if (isKw(v[b], "WITH")) {
        std::size_t s = b + 1;
        while (s < e && !isKw(v[s], "SELECT")) ++s;
        if (s >= e) throw Error(928, "missing SELECT keyword");
        // The names are recorded before the WITH text is translated, so a reference from one such
        // query to another, or to itself, is not looked up in the catalog. They stay known for the
        // rest of the statement.
        for (std::size_t k = b + 1; k < s; ++k)
            if (isNameTok(v[k]) && (k == b + 1 || isOp(v[k - 1], ","))) cteNames_.insert(upperName(v[k]));
        std::string with = expr(v, b, s);
        return with + select(v, s, e, top);
    }
    // Branches of UNION / UNION ALL / MINUS / INTERSECT; ORDER BY and FOR UPDATE close the whole.
    std::vector<std::pair<std::size_t, std::size_t>> branches;
    // Each entry carries the blanks before it, so the text keeps its layout; seps[k - 1] stands
    // before branch k.
    std::vector<std::string> seps;
    std::size_t s = b, order = npos, forUpd = npos, fetch = npos;
    for (std::size_t i = b; i < e; ++i) {
        const Node& n = v[i];
        if (isKw(n, "UNION") || isKw(n, "MINUS") || isKw(n, "INTERSECT") || isKw(n, "EXCEPT")) {
            branches.emplace_back(s, i);
            // SQLite calls MINUS by its standard name, EXCEPT.
            std::string sep = n.lead + (isKw(n, "MINUS") ? "EXCEPT" : n.tok->upper());
            if (kwAt(v, i + 1, e, "ALL")) {
                sep += v[i + 1].lead + "ALL";
                ++i;
            }
            seps.push_back(sep);
            s = i + 1;
            // An ORDER BY seen so far stood before this operator and so belongs to an earlier
            // branch; only one after the last branch closes the whole query.
            order = npos;
        } else if (isKw(n, "ORDER") && kwAt(v, i + 1, e, "BY") && order == npos) {
            order = i;
        } else if ((isKw(n, "OFFSET") || isKw(n, "FETCH")) && fetch == npos && i + 1 < e &&
                   (v[i + 1].kind == Node::Atom &&
                    (v[i + 1].tok->kind == Tok::Number || v[i + 1].tok->kind == Tok::Param ||
                     v[i + 1].tok->is("FIRST") || v[i + 1].tok->is("NEXT")))) {
            // Taken as the start of the row limit only because a number, a parameter, FIRST or
            // NEXT follows. A column that happens to be called OFFSET is left alone.
            fetch = i;
        } else if (isKw(n, "FOR") && kwAt(v, i + 1, e, "UPDATE")) {
            forUpd = i;
            break;
        }
    }
    // The last branch ends at the first of ORDER BY, OFFSET or FETCH, and FOR UPDATE, in the order
    // in which they may appear.
    std::size_t tailStart = fetch != npos ? fetch : (forUpd != npos ? forUpd : e);
    std::size_t bodyEnd = order != npos ? order : tailStart;
    branches.emplace_back(s, bodyEnd);
    bool compound = branches.size() > 1;
    if (branches.size() == 1 && order == npos && fetch == npos && forUpd == npos) {
        // The copies form a compound query with at least two branches, so the call below does not
        // come back to this step with them.
        Nodes copies;
        if (distributeOverUnion(v, b, e, copies)) {
            std::string r = select(copies, 0, copies.size(), top);
            // A look-up holds the address of the nodes it came from, and the copies are gone once
            // this returns.
            lookup_.reset();
            return r;
        }
    }
    std::string r, limit, firstHint;
    std::vector<SourceCol> firstCols;
    bool firstKnown = false;
    std::vector<std::pair<std::vector<SourceCol>, bool>> branchCols;
    for (std::size_t k = 0; k < branches.size(); ++k) {
        auto [bb, be] = branches[k];
        if (k) r += seps[k - 1];
        std::string lim;
        if (be == bb + 1 && v[bb].kind == Node::Paren && !v[bb].kids.empty() &&
            (isKw(v[bb].kids[0], "SELECT") || isKw(v[bb].kids[0], "WITH"))) {
            // a parenthesised branch: SQLite wants it bare
            const Node& g = v[bb];
            if (compound)
                for (auto& x : g.kids)
                    if (isKw(x, "ORDER") || isKw(x, "ROWNUM")) unsupported("ORDER BY or ROWNUM in a parenthesised branch of a compound query");
            // Only the first branch may count as top level, since it supplies the column hints of
            // the result. The parentheses are dropped but comments before the closing one are
            // kept.
            r += g.lead + select(g.kids, 0, g.kids.size(), top && k == 0) + keepComments(g.closeLead);
            branchCols.emplace_back(selectCols_, selectColsKnown_);
            if (k == 0) {
                firstHint = selectHint_;
                firstCols = selectCols_;
                firstKnown = selectColsKnown_;
            }
            continue;
        }
        // itemCols_ and itemHint_ are copied right after each branch, because the translation of
        // the next one overwrites them.
        r += branch(v, bb, be, top && k == 0, compound, order != npos, lim);
        branchCols.emplace_back(itemCols_, itemColsKnown_);
        if (k == 0) {
            firstHint = itemHint_;
            firstCols = itemCols_;
            firstKnown = itemColsKnown_;
        }
        // A LIMIT closes the whole compound in SQLite, so it cannot stand for a ROWNUM that limits
        // one branch.
        if (!lim.empty()) {
            if (compound) unsupported("ROWNUM in a compound query");
            limit = lim;
        }
    }
    if (order != npos) {
        std::size_t oe = tailStart;
        r += v[order].lead + "ORDER" + v[order + 1].lead + "BY" + orderItems(v, order + 2, oe, compound && firstKnown ? &firstCols : nullptr);
    }
    if (fetch != npos) {
        // OFFSET n ROWS / FETCH FIRST n ROWS ONLY
        std::size_t fe = forUpd != npos ? forUpd : e, k = fetch;
        std::string off, count;
        // Both helpers move k only when they match. The clause is read by trying each part in
        // turn, and k must have reached fe at the end.
        auto value = [&](std::string& out) {
            if (k < fe && v[k].kind == Node::Atom && (v[k].tok->kind == Tok::Number || v[k].tok->kind == Tok::Param)) {
                out = atomText(v[k]);
                ++k;
                return true;
            }
            return false;
        };
        auto word = [&](std::initializer_list<std::string_view> w) {
            if (k < fe && v[k].kind == Node::Atom && v[k].tok->kind == Tok::Identifier && inList(v[k].tok->text, w)) {
                ++k;
                return true;
            }
            return false;
        };
        if (word({"OFFSET"})) {
            if (!value(off)) unsupported("OFFSET clause");
            // The answer is ignored on purpose: ROW or ROWS after the offset may be missing.
            word({"ROW", "ROWS"});
        }
        if (word({"FETCH"})) {
            if (!word({"FIRST", "NEXT"})) unsupported("FETCH clause");
            // FETCH FIRST ROW ONLY names no count and means one row.
            if (!value(count)) count = "1";
            if (!word({"ROW", "ROWS"}) || !word({"ONLY"})) unsupported("FETCH clause other than ROWS ONLY");
        }
        if (k != fe) unsupported("FETCH clause");
        if (!limit.empty()) unsupported("ROWNUM with FETCH FIRST");
        // SQLite has no OFFSET without LIMIT, and -1 means no limit. OFFSET 10 ROWS FETCH NEXT 5
        // ROWS ONLY becomes LIMIT 5 OFFSET 10, and OFFSET 10 ROWS alone becomes LIMIT -1 OFFSET
        // 10.
        r += " LIMIT " + (count.empty() ? std::string("-1") : count) + (off.empty() ? "" : " OFFSET " + off);
        for (std::size_t x = fetch; x < fe; ++x) r += keepComments(v[x].lead);
    }
    if (!limit.empty()) r += " LIMIT " + limit;
    // A look-up by key stands only for a plain query of one branch; sorting, limits or further
    // branches rule it out.
    if (compound || order != npos || fetch != npos || forUpd != npos || !limit.empty()) lookup_.reset();
    // Set last, from the copies taken after the first branch, because later branches and
    // sub-selects in ORDER BY have used the same fields meanwhile.
    selectHint_ = firstHint;
    selectCols_ = std::move(firstCols);
    selectColsKnown_ = firstKnown;
    branchCols_ = std::move(branchCols);
    if (forUpd != npos) {
        // FOR UPDATE [OF ...] [NOWAIT | WAIT n | SKIP LOCKED]: one writer in SQLite, nothing to lock.
        for (std::size_t k = forUpd; k < e; ++k) r += keepComments(v[k].lead);
    }
    return r;
}

namespace {

// Names a query's text may use as columns: "Q.NAME" under the qualifier, bare names alone.
void columnNamesUsed(const Nodes& v, const std::string& qualifier, std::set<std::string>& qualified,
                     std::set<std::string>& bare)
{
    // Collects on the generous side: keywords and aliases land in bare as well. That does no harm,
    // since the caller only considers names that are columns of the sub-select. Nested queries are
    // searched too, because they may refer to its columns.
    for (std::size_t i = 0; i < v.size(); ++i) {
        const Node& n = v[i];
        if (n.kind != Node::Atom) {
            columnNamesUsed(n.kids, qualifier, qualified, bare);
            continue;
        }
        // A name after a dot was already dealt with together with its qualifier.
        if (!isNameTok(n) || (i > 0 && isOp(v[i - 1], "."))) continue;
        if (i + 2 < v.size() && isOp(v[i + 1], ".") && isNameTok(v[i + 2])) {
            if (upperName(n) == qualifier) qualified.insert(upperName(v[i + 2]));
            continue;
        }
        if (i + 1 < v.size() && v[i + 1].kind == Node::Paren) continue;   // a function
        bare.insert(upperName(n));
    }
}

// A word of the query's own level (sub-selects not searched).
bool wordAtLevel(const Nodes& v, std::size_t b, std::size_t e, std::initializer_list<std::string_view> words)
{
    // A word after a dot does not count, as T.LEVEL is a column and not the pseudo-column.
    for (std::size_t i = b; i < e; ++i) {
        const Node& n = v[i];
        if (n.kind == Node::Atom) {
            if (n.tok->kind == Tok::Identifier && inList(n.tok->text, words) && !(i > b && isOp(v[i - 1], ".")))
                return true;
        } else if (!isSubquery(n) && wordAtLevel(n.kids, 0, n.kids.size(), words)) {
            return true;
        }
    }
    return false;
}

} // namespace

// SELECT ... FROM (A UNION ALL B) V LEFT JOIN T ON ... WHERE ...: SQLite cannot flatten a compound
// sub-select that has joins of its own (nor one whose branches give a column different
// affinities), so it would copy every row of it first, every column computed. The outer query
// distributes over UNION ALL (the sub-select leads the joins, and the outer query neither groups,
// nor sorts, nor counts its rows), so it becomes
//   SELECT ... FROM (A) V LEFT JOIN T ON ... WHERE ... UNION ALL SELECT ... FROM (B) V LEFT JOIN T ...
// which SQLite flattens branch by branch. Only where the result is provably the same: every
// branch shows the same column names, and each column the outer query names is, in every branch,
// a stored column of the same kind (the same comparisons, the same affinity).
bool Translator::distributeOverUnion(const Nodes& v, std::size_t b, std::size_t e, Nodes& out)
{
    // Fills `out` only when it returns true; every refusal leaves the query to the ordinary
    // translation, so a doubtful case costs speed and not correctness.
    if (b >= e || !isKw(v[b], "SELECT")) return false;
    std::size_t from = npos, wh = npos;
    for (std::size_t i = b + 1; i < e; ++i) {
        const Node& n = v[i];
        if (n.kind != Node::Atom || n.tok->kind != Tok::Identifier) continue;
        if (n.tok->is("FROM") && from == npos) from = i;
        else if (n.tok->is("WHERE") && wh == npos) wh = i;
        else if (inList(n.tok->text, {"GROUP", "HAVING", "ORDER", "CONNECT", "START", "MODEL", "INTO", "UNION",
                                      "MINUS", "INTERSECT", "EXCEPT", "FOR", "FETCH", "OFFSET"}))
            return false;
    }
    if (from == npos || from + 1 >= e || (wh != npos && wh < from)) return false;
    // DISTINCT and aggregates work over the rows of all branches together, so doing them once per
    // branch would give other results.
    if (kwAt(v, b + 1, from, "DISTINCT") || kwAt(v, b + 1, from, "UNIQUE") || isAggregate(v, b + 1, from)) return false;
    // Row numbers, windows and hierarchy levels also depend on the whole set of rows. Parentheses
    // and CASE are searched for them, sub-selects are not.
    if (wordAtLevel(v, b, e, {"ROWNUM", "OVER", "LEVEL", "PRIOR"})) return false;
    if (wh != npos && hasOuterMarks(v, wh + 1, e)) return false;
    const Node& sub = v[from + 1];
    if (!isSubquery(sub) || isKw(sub.kids[0], "WITH")) return false;
    // The FROM clause: the sub-select, its alias, then joins that keep its rows on their left.
    std::size_t i = from + 2, fe = wh != npos ? wh : e;
    std::string alias;
    if (i < fe && isNameTok(v[i]) && !(v[i].tok->kind == Tok::Identifier && (isKeyword(*v[i].tok) || endsTableRef(v[i])))) {
        alias = upperName(v[i]);
        ++i;
    }
    // The names used by the outer query are matched against this alias below, so an unnamed
    // sub-select is left as it is.
    if (alias.empty()) return false;
    // Only JOIN, INNER JOIN and LEFT JOIN with an ON condition may follow. In these the
    // sub-select's rows stay on the left, so joining each branch by itself gives the same rows as
    // joining them all.
    while (i < fe) {
        if (isKw(v[i], "LEFT")) {
            ++i;
            if (kwAt(v, i, fe, "OUTER")) ++i;
        } else if (isKw(v[i], "INNER")) {
            ++i;
        }
        if (!kwAt(v, i, fe, "JOIN")) return false;
        ++i;
        std::size_t on = i;
        while (on < fe && !isKw(v[on], "ON")) {
            if (isOp(v[on], ",") || isJoinStart(v[on]) || isKw(v[on], "USING")) return false;
            ++on;
        }
        if (on >= fe) return false;
        i = on + 1;
        while (i < fe && !isOp(v[i], ",") && !isJoinStart(v[i])) ++i;
        if (i < fe && isOp(v[i], ",")) return false;
    }
    // The compound: UNION ALL only, nothing that closes the whole. A sub-select that becomes one
    // (an outer query distributed over its own UNION ALL) counts as one.
    Nodes distributed;
    bool compound = false;
    for (const Node& n : sub.kids)
        if (isKw(n, "UNION") || isKw(n, "MINUS") || isKw(n, "INTERSECT") || isKw(n, "EXCEPT")) compound = true;
    // A sub-select without set operations is offered the same treatment first: if it splits over a
    // UNION ALL of its own, its copies serve as the branches here.
    if (!compound && !distributeOverUnion(sub.kids, 0, sub.kids.size(), distributed)) return false;
    const Nodes& g = compound ? sub.kids : distributed;
    // Branch limits as positions in g. For each branch after the first, the two nodes before its
    // start are UNION and ALL, on which the copying below relies.
    std::vector<std::pair<std::size_t, std::size_t>> parts;
    std::size_t s = 0;
    for (std::size_t k = 0; k < g.size(); ++k) {
        if (isKw(g[k], "UNION")) {
            if (!kwAt(g, k + 1, g.size(), "ALL")) return false;
            parts.emplace_back(s, k);
            s = k + 2;
            ++k;
        } else if (g[k].kind == Node::Atom && g[k].tok->kind == Tok::Identifier &&
                   inList(g[k].tok->text, {"MINUS", "INTERSECT", "EXCEPT", "ORDER", "FETCH", "OFFSET", "FOR"})) {
            return false;
        }
    }
    parts.emplace_back(s, g.size());
    if (parts.size() < 2) return false;
    for (auto [pb, pe] : parts)
        if (pb >= pe) return false;
    // The columns of each branch, as the translation sees them.
    std::vector<std::pair<std::vector<SourceCol>, bool>> cols;
    // A second translator runs over the compound just to learn each branch's columns. It writes to
    // a scratch result, so no hints or aliases leak into the real one, and it gets copies of the
    // parameters, WITH names and scopes so that names resolve alike. The price is that this part
    // is translated twice.
    try {
        Translation scratch;
        Translator probe(src_, cat_, scratch);
        probe.paramIndex_ = paramIndex_;
        probe.cteNames_ = cteNames_;
        probe.scopes_ = scopes_;
        probe.select(g, 0, g.size(), false);
        cols = std::move(probe.branchCols_);
    } catch (const std::exception&) {
        return false;   // the translation proper reports it
    }
    if (cols.size() != parts.size()) return false;
    // Every branch must have known columns, as many as the first, with the same non-empty names in
    // the same places. The name then means the same column in each copy of the outer query.
    for (auto& [c, known] : cols) {
        if (!known || c.size() != cols[0].first.size()) return false;
        for (std::size_t k = 0; k < c.size(); ++k)
            if (c[k].name.empty() || c[k].name != cols[0].first[k].name) return false;
    }
    std::set<std::string> qualified, bare;
    // The outer query without the sub-select itself: the slice up to FROM, then what follows the
    // node at from + 1.
    Nodes outer(v.begin() + std::ptrdiff_t(b), v.begin() + std::ptrdiff_t(from + 1));
    outer.insert(outer.end(), v.begin() + std::ptrdiff_t(from + 2), v.begin() + std::ptrdiff_t(e));
    columnNamesUsed(outer, alias, qualified, bare);
    // A bare name may refer to the sub-select as well, so it is checked like one written with the
    // alias.
    qualified.insert(bare.begin(), bare.end());
    // Columns declared DATE and NUMBER both have numeric affinity in SQLite, so they compare alike
    // and count as one kind.
    auto kind = [](const std::string& hint) { return hint == "DATE" ? std::string("NUMBER") : hint; };
    for (const std::string& name : qualified) {
        std::size_t at = npos;
        for (std::size_t k = 0; k < cols[0].first.size(); ++k)
            if (cols[0].first[k].name == name) {
                if (at != npos) return false;   // a name two columns share
                at = k;
            }
        // Not a column of the sub-select: the name belongs to a joined table, or is a keyword or
        // an alias.
        if (at == npos) continue;
        const SourceCol& first = cols[0].first[at];
        for (auto& [c, known] : cols) {
            // Values computed in both branches have no affinity, so they agree. Otherwise each
            // must be a stored column of a known kind, the same as in the first branch.
            if (first.free && c[at].free) continue;
            if (!c[at].plain || c[at].hint.empty() || kind(c[at].hint) != kind(first.hint)) return false;
        }
    }
    // One copy of the outer query per branch.
    out.clear();
    for (std::size_t k = 0; k < parts.size(); ++k) {
        auto [pb, pe] = parts[k];
        if (k) {
            // Repeats the UNION and ALL nodes of the original before the copy, with their
            // comments.
            out.push_back(g[pb - 2]);
            out.push_back(g[pb - 1]);
        }
        const std::size_t at = out.size();
        out.insert(out.end(), v.begin() + std::ptrdiff_t(b), v.begin() + std::ptrdiff_t(from + 1));
        // Without a blank, a SELECT that had none before it would run into the ALL just written.
        if (k && out[at].lead.empty()) out[at].lead = "\n";
        Node copy = sub;
        // A branch already in parentheses is unwrapped, because the copied sub-select node brings
        // a pair of its own.
        if (pe == pb + 1 && isSubquery(g[pb])) {
            copy.kids = g[pb].kids;
            copy.closeLead = g[pb].closeLead;
        } else {
            copy.kids.assign(g.begin() + std::ptrdiff_t(pb), g.begin() + std::ptrdiff_t(pe));
        }
        out.push_back(std::move(copy));
        out.insert(out.end(), v.begin() + std::ptrdiff_t(from + 2), v.begin() + std::ptrdiff_t(e));
    }
    return true;
}

// Translates one SELECT without set operations. A ROWNUM limit is returned through `limit` for
// select to write as LIMIT, unless it has to be applied inside the FROM clause. The output columns
// are left in the item fields.
std::string Translator::branch(const Nodes& v, std::size_t b, std::size_t e, bool top, bool compound, bool sorted,
                               std::string& limit)
{
    if (b >= e || !isKw(v[b], "SELECT")) throw Error(928, "missing SELECT keyword");
    std::size_t from = npos, wh = npos, group = npos, having = npos, order = npos;
    // Looks at top-level words only, so a FROM or WHERE inside a sub-select or EXTRACT, which is
    // part of a group, is not mistaken for this query's.
    for (std::size_t i = b + 1; i < e; ++i) {
        const Node& n = v[i];
        if (n.kind != Node::Atom || n.tok->kind != Tok::Identifier) continue;
        if (n.tok->is("FROM") && from == npos) from = i;
        else if (n.tok->is("WHERE") && wh == npos) wh = i;
        else if (n.tok->is("GROUP") && kwAt(v, i + 1, e, "BY")) group = i;
        else if (n.tok->is("HAVING")) having = i;
        else if (n.tok->is("ORDER") && kwAt(v, i + 1, e, "BY")) order = i;
        else if (n.tok->is("CONNECT") && kwAt(v, i + 1, e, "BY")) unsupported("CONNECT BY");
        else if (n.tok->is("START") && kwAt(v, i + 1, e, "WITH")) unsupported("START WITH");
        else if (n.tok->is("INTO") && from == npos) unsupported("SELECT ... INTO outside a block");
        else if (n.tok->is("MODEL")) unsupported("MODEL");
    }
    // The nearest clause that starts after the given one, or the end of the branch; it gives each
    // clause its range.
    auto nextClause = [&](std::size_t after) {
        std::size_t m = e;
        for (std::size_t p : {from, wh, group, having, order})
            if (p != npos && p > after && p < m) m = p;
        return m;
    };
    // Clauses out of place ("SELECT a x WHERE FROM t") are refused as Oracle refuses them.
    if ((wh != npos || group != npos || having != npos) && (from == npos || from > std::min({wh, group, having})))
        throw Error(923, "FROM keyword not found where expected");
    if (wh != npos && ((group != npos && group < wh) || (order != npos && order < wh)))
        throw Error(933, "SQL command not properly ended");
    // A WHERE directly followed by the next clause or by the end has no condition.
    if (wh != npos && nextClause(wh) == wh + 1) throw Error(936, "missing expression");
    std::size_t listEnd = nextClause(b);
    bool distinct = b + 1 < listEnd && (isKw(v[b + 1], "DISTINCT") || isKw(v[b + 1], "UNIQUE"));
    bool aggregate = isAggregate(v, b + 1, listEnd);
    // The FROM items first: the expressions of the other clauses read their column types.
    bool saved = rownumAsNumber_;
    // Sub-selects in FROM must not take over the permission given to the outer list. The old value
    // comes back once the list and the condition are done.
    rownumAsNumber_ = false;
    ScopeGuard scope(scopes_);
    std::string fromText, whereText, dropped;
    std::string fromStorage;   // the stored table of a FROM clause of one table
    FromInfo info;
    Nodes rest;   // the condition left when old-style outer joins moved into the FROM clause
    // The condition is read through this pointer: either the original nodes or, after outer joins
    // were moved out, the nodes in rest.
    const Nodes* wv = &v;
    std::size_t wb = wh + 1, we = wh != npos ? nextClause(wh) : 0;
    if (from != npos) {
        std::size_t fb = from + 1, fe = nextClause(from);
        if (wh != npos && hasOuterMarks(v, wb, we)) {
            fromText = v[from].lead + "FROM" + outerJoins(v, fb, fe, wb, we, info, rest);
            wv = &rest;
            wb = 0;
            we = rest.size();
        } else {
            fromText = v[from].lead + "FROM" + fromClause(v, fb, fe, false, info);
            // lastStorage_ speaks of the last table resolved, so it is trusted as the query's
            // table only when there is a single item, it is a name, and its columns come from the
            // catalog.
            if (info.refs == 1 && !lastFixed_ && v[fb].kind == Node::Atom) fromStorage = lastStorage_;
        }
    }
    // Oracle numbers the rows before sorting or grouping: only a plain select list may show ROWNUM.
    rownumAsNumber_ = !compound && !sorted && !distinct && !aggregate && group == npos && having == npos &&
                      order == npos;
    std::string r = v[b].lead + "SELECT" + selectList(v, b + 1, listEnd, top);
    rownumAsNumber_ = false;
    // Sub-selects in WHERE set the same fields, so the list's results are put aside here and
    // restored below.
    std::string firstHint = itemHint_;
    std::vector<SourceCol> firstCols = itemCols_;
    bool firstKnown = itemColsKnown_;

    std::string whereBody;
    if (wh != npos) {
        // An empty result means that the row limit was the whole condition. WHERE then goes too,
        // and only comments remain.
        whereBody = where(*wv, wb, we, limit, dropped);
        if (!whereBody.empty()) whereText = v[wh].lead + "WHERE" + whereBody;
        else whereText = keepComments(v[wh].lead) + dropped;
    }
    if (!limit.empty() && (aggregate || distinct || group != npos || having != npos)) {
        // Oracle counts ROWNUM before grouping: limit the rows of the single table first.
        if (info.refs != 1 || info.joins) unsupported("ROWNUM with aggregates or DISTINCT over a join");
        // SELECT COUNT(*) FROM T WHERE X = 1 AND ROWNUM <= 5 becomes SELECT COUNT(*) FROM (SELECT
        // * FROM T AS T WHERE X = 1 LIMIT 5) AS T. The alias is repeated outside, so that the
        // other clauses still find their columns.
        std::string alias = info.alias.empty() ? "ROWNUM_ROWS" : info.alias;
        fromText = v[from].lead + "FROM (SELECT * FROM " + info.table + " AS " + alias +
                   (whereBody.empty() ? std::string() : " WHERE" + whereBody) + " LIMIT " + limit + ") AS " + alias;
        whereText = dropped;
        // The limit is already inside the FROM clause; cleared so that select does not apply it to
        // the grouped rows as well.
        limit.clear();
    }
    r += fromText + whereText;
    rownumAsNumber_ = saved;
    itemHint_ = firstHint;
    itemCols_ = std::move(firstCols);
    itemColsKnown_ = firstKnown;
    if (group != npos) {
        r += v[group].lead + "GROUP" + v[group + 1].lead + "BY" + expr(v, group + 2, nextClause(group));
    }
    if (having != npos) r += v[having].lead + "HAVING" + expr(v, having + 1, nextClause(having));
    if (order != npos) r += v[order].lead + "ORDER" + v[order + 1].lead + "BY" + orderItems(v, order + 2, e);
    // Recorded only for a nested query with FROM and WHERE over one stored table and nothing else.
    // wv == &v rules out a condition rewritten for outer joins, whose nodes live only in this
    // call.
    if (!top && !compound && !sorted && !distinct && limit.empty() && group == npos && having == npos && order == npos &&
        out_.kind == StatementKind::Select && from != npos && wh != npos && wv == &v && info.refs == 1 && !info.joins &&
        !fromStorage.empty())
        keyLookup(v, b, listEnd, aggregate, fromText, fromStorage, wb, we);
    return r;
}

// SELECT <literal> or COUNT(*) FROM <one table> A WHERE A.COL = X.KEY (either way round), X a
// table of an enclosing query, both columns numbers, A.COL indexed: the key looked up in the
// column gives the same truth as EXISTS of the sub-select (see paren and expr).
void Translator::keyLookup(const Nodes& v, std::size_t b, std::size_t listEnd, bool aggregate, const std::string& fromText,
                           const std::string& storage, std::size_t wb, std::size_t we)
{
    // Only a single literal or COUNT(*) qualifies, because then the list adds nothing to the
    // question whether a matching row exists.
    const bool literal = listEnd == b + 2 && !aggregate && v[b + 1].kind == Node::Atom &&
                         (v[b + 1].tok->kind == Tok::Number || v[b + 1].tok->kind == Tok::String);
    const bool count = listEnd == b + 3 && isKw(v[b + 1], "COUNT") && v[b + 2].kind == Node::Paren &&
                       v[b + 2].kids.size() == 1 && isOp(v[b + 2].kids[0], "*");
    if (!literal && !count) return;
    if (scopes_.empty() || scopes_.back().size() != 1 || scopes_.back()[0].alias.empty()) return;
    const std::string& inner = scopes_.back()[0].alias;
    // The condition must be exactly NAME.COLUMN = NAME.COLUMN. Whatever remains after it, such as
    // a further AND, ends the attempt.
    std::size_t i = wb;
    if (i >= we || !isNameTok(v[i])) return;
    const auto left = partsOf(v, i, we);
    const std::size_t eq = i;
    if (i >= we || !isOp(v[i], "=")) return;
    if (++i >= we || !isNameTok(v[i])) return;
    const auto right = partsOf(v, i, we);
    if (i != we || left.size() != 2 || right.size() != 2) return;
    const bool leftInner = upperName(*left[0]) == inner;
    // One side must belong to the inner table and the other must not; if both or neither do, there
    // is no key handed in from outside.
    if (leftInner == (upperName(*right[0]) == inner)) return;
    Expr l, r;
    expr(v, wb, eq, &l);
    expr(v, eq + 1, we, &r);
    // Both must be columns of type NUMBER, so that IN compares them just as the equal sign does.
    if (!l.column || !r.column || l.hint != "NUMBER" || r.hint != "NUMBER") return;
    const Expr& col = leftInner ? l : r;
    const Expr& key = leftInner ? r : l;
    // Without an index of the column the look-up would first copy the whole table (or view).
    if (!cat_.indexedColumn || col.colName.empty() || !cat_.indexedColumn(storage, col.colName)) return;
    lookup_ = KeyLookup{&v, b, count, key.text + " IN (SELECT " + col.text + fromText + ")"};
}

// Writes the list and records for each output column its name, type and affinity, for outer
// queries that select from this one. Stars are expanded in that record but not in the text.
std::string Translator::selectList(const Nodes& v, std::size_t b, std::size_t e, bool top)
{
    std::string r;
    std::size_t start = b;
    if (start < e && (isKw(v[start], "DISTINCT") || isKw(v[start], "UNIQUE") || isKw(v[start], "ALL"))) {
        r += v[start].lead + (isKw(v[start], "ALL") ? "ALL" : "DISTINCT");
        ++start;
    }
    if (start >= e) throw Error(936, "missing expression");
    bool collect = top && !hintsDone_;
    std::vector<std::string> hints;
    std::vector<SourceCol> cols;   // the output columns, stars expanded
    bool colsKnown = true;
    bool star = false;
    auto items = splitCommas(v, start, e);
    for (std::size_t k = 0; k < items.size(); ++k) {
        auto [s, t] = items[k];
        if (k) r += v[s - 1].lead + ",";
        if (s >= t) throw Error(936, "missing expression");
        // alias: [AS] name after the expression
        std::size_t exprEnd = t;
        const Node* alias = nullptr;
        const Node* asKw = nullptr;
        // An alias can only be the last node of an item. In A.NOME N the last node N follows a
        // name and is one; in A.NOME the last node follows a dot, which is an operator, so it is
        // part of the expression.
        const Node& last = v[t - 1];
        if (t - s >= 2 && isNameTok(last) && !(last.tok->kind == Tok::Identifier && isKeyword(*last.tok))) {
            const Node& prev = v[t - 2];
            if (isKw(prev, "AS")) {
                alias = &last;
                asKw = &prev;
                exprEnd = t - 2;
            } else if (!(prev.kind == Node::Atom && prev.tok->kind == Tok::Operator) &&
                       !(prev.kind == Node::Atom && prev.tok->kind == Tok::Identifier && isKeyword(*prev.tok))) {
                alias = &last;
                exprEnd = t - 1;
            }
        }
        if (exprEnd <= s) throw Error(936, "missing expression");
        Expr one;
        r += expr(v, s, exprEnd, &one);
        // expr leaves the details empty when the item is more than one operand, and then no type
        // is claimed.
        bool single = !one.text.empty();
        bool itemStar = one.star || (exprEnd == s + 1 && isOp(v[s], "*"));
        if (itemStar) star = true;
        hints.push_back(single ? one.hint : "");
        // A star over an item with unknown columns makes the whole record unreliable, since later
        // positions could not be told.
        if (itemStar && !starColumns(one.star ? one.starOf : std::string(), cols)) colsKnown = false;
        if (!itemStar) {
            std::string heading = alias ? upperName(*alias) : one.column ? one.colName : std::string();
            // An unnamed item is recorded under the heading Oracle would give it, cut from the
            // source. The offsets are checked because the slice must lie within the text.
            if (heading.empty() && exprEnd > s && v[s].tok->pos < nodeEnd(v[exprEnd - 1]) &&
                nodeEnd(v[exprEnd - 1]) <= src_.size())
                heading = headingOf(src_.substr(v[s].tok->pos, nodeEnd(v[exprEnd - 1]) - v[s].tok->pos));
            cols.push_back({heading, single ? one.hint : "", single && one.column, single && withoutAffinity(one)});
        }
        if (alias) {
            if (asKw) r += asKw->lead + "AS";
            r += alias->lead + written(*alias);
            // Each quoted alias is listed once, however often the statement uses it.
            if (alias->tok->kind == Tok::Quoted &&
                std::find(out_.quotedAliases.begin(), out_.quotedAliases.end(), alias->tok->text) ==
                    out_.quotedAliases.end())
                out_.quotedAliases.push_back(alias->tok->text);
        } else if (!(single && (one.column || one.star || one.numLit)) && !(exprEnd == s + 1 && isOp(v[s], "*"))) {
            // (tokens made up by a caller may point anywhere: then no heading)
            std::size_t p0 = v[s].tok->pos, p1 = nodeEnd(v[exprEnd - 1]);
            // Gives the column Oracle's heading, so max( x ) is returned as "MAX(X)". Columns,
            // stars and numeric literals need none and are written without it.
            if (p0 < p1 && p1 <= src_.size()) r += " AS " + quoteIdent(headingOf(src_.substr(p0, p1 - p0)));
        }
    }
    // With a star the hints come from the expanded columns. If those are unknown the list stays
    // empty, since hints at wrong positions would be worse than none.
    if (collect) {
        hintsDone_ = true;
        out_.columnHints.clear();
        if (!star) out_.columnHints = hints;
        else if (colsKnown)
            for (auto& c : cols) out_.columnHints.push_back(c.hint);
    }
    // The type is of use only when the query can stand as a single value, so a list of several
    // items reports none.
    itemHint_ = hints.size() == 1 ? hints[0] : "";
    itemCols_ = std::move(cols);
    itemColsKnown_ = colsKnown;
    return r;
}

// WHERE with a ROWNUM row limit: the limit leaves the condition and becomes LIMIT n.
std::string Translator::where(const Nodes& v, std::size_t b, std::size_t e, std::string& limit, std::string& dropped)
{
    // Position of ROWNUM at the top level of the condition. One inside parentheses is not found
    // here; name refuses it later.
    std::size_t rn = npos;
    bool hasOr = false;
    for (std::size_t i = b; i < e; ++i) {
        if (isKw(v[i], "ROWNUM") && !(i > b && isOp(v[i - 1], "."))) {
            if (rn != npos) unsupported("ROWNUM used twice in a condition");
            rn = i;
        }
        if (isKw(v[i], "OR")) hasOr = true;
    }
    if (rn == npos) return expr(v, b, e);
    // With OR the limit does not hold for all rows, so it cannot move out of the condition.
    if (hasOr) unsupported("ROWNUM in a condition with OR");
    // the conjunct: ROWNUM op value  or  value op ROWNUM
    std::size_t cs, ce;
    std::string op, value;
    // Only a number or a parameter can go into LIMIT; an empty answer makes the caller refuse the
    // condition.
    auto valueOf = [&](const Node& n) -> std::string {
        if (n.kind == Node::Atom && (n.tok->kind == Tok::Number || n.tok->kind == Tok::Param)) return atomText(n);
        return {};
    };
    if (rn + 2 < e && v[rn + 1].kind == Node::Atom && v[rn + 1].tok->kind == Tok::Operator) {
        op = v[rn + 1].tok->text;
        value = valueOf(v[rn + 2]);
        cs = rn;
        ce = rn + 3;
    } else if (rn >= b + 2 && v[rn - 1].kind == Node::Atom && v[rn - 1].tok->kind == Tok::Operator) {
        std::string o = v[rn - 1].tok->text;
        // The value stands on the left, so the comparison is turned round: 10 >= ROWNUM is read as
        // ROWNUM <= 10.
        op = o == ">=" ? "<=" : o == ">" ? "<" : o == "<=" ? ">=" : o == "<" ? ">" : o;
        value = valueOf(v[rn - 2]);
        cs = rn - 2;
        ce = rn + 1;
    } else {
        unsupported("ROWNUM outside a simple row limit");
    }
    // The three nodes must fill a whole term between ANDs. ROWNUM <= 5 + 1 is refused here, as the
    // node after them is a plus.
    bool startOk = cs == b || isKw(v[cs - 1], "AND");
    bool endOk = ce == e || isKw(v[ce], "AND");
    if (value.empty() || !startOk || !endOk) unsupported("ROWNUM outside a simple row limit");
    if (cs > b && isKw(v[cs - 1], "BETWEEN")) unsupported("ROWNUM in BETWEEN");
    if (op == "=") {
        // In Oracle no row is ever numbered 2 before one was numbered 1, so an equality makes
        // sense only with 1.
        if (value != "1") unsupported("ROWNUM = " + value);
        limit = "1";
    } else if (op == "<=") {
        limit = value;
    } else if (op == "<") {
        const Node& vn = cs == rn ? v[rn + 2] : v[rn - 2];
        if (vn.tok->kind == Tok::Number) {
            // LIMIT includes its bound, so one is taken off: ROWNUM < 11 gives LIMIT 10. Below 1
            // the limit is 0, because a negative one means no limit in SQLite.
            long long n = std::atoll(vn.tok->text.c_str());
            limit = std::to_string(n > 0 ? n - 1 : 0);
        } else {
            // The value of a parameter is not known yet, so the subtraction is left to SQLite.
            limit = "(" + value + ") - 1";
        }
    } else {
        unsupported("ROWNUM " + op + " " + value);
    }
    // remove the conjunct and one AND next to it
    std::size_t rs = cs, re = ce;
    // One AND goes with the term. A = 1 AND ROWNUM <= 5 AND B = 2 loses the AND before it, leaving
    // A = 1 AND B = 2; when the term comes first, the AND after it goes.
    if (rs > b) --rs;          // the AND before
    else if (re < e) ++re;     // the AND after
    for (std::size_t k = rs; k < re; ++k) dropped += keepComments(v[k].lead);
    // The two sides are translated apart, as the nodes between them are gone. Both are empty when
    // the limit was the only condition.
    std::string left = expr(v, b, rs), right = expr(v, re, e);
    if (left.empty() && right.empty()) return {};
    return left + dropped + right;
}

// "@LINK" after a name: the link (upper case), its file attached; else the link the statement
// runs at (empty for the connection's own file).
std::string Translator::linkAt(const Nodes& v, std::size_t& i, std::size_t e)
{
    // Without "@" the name belongs to the link the whole statement runs at, and i does not move.
    if (i >= e || !isOp(v[i], "@")) return cat_.link;
    std::size_t k = i + 1;
    if (k >= e || !isNameTok(v[k])) throw Error(2019, "connection description for remote database not found");
    std::string link = upperName(v[k]);
    ++k;
    // Link names may hold dots, as domain names do, so further parts are joined to the first.
    while (k + 1 < e && isOp(v[k], ".") && isNameTok(v[k + 1])) {
        link += "." + upperName(v[k + 1]);
        k += 2;
    }
    i = k;
    if (!cat_.attachLink) unsupported("database link (@)");
    cat_.attachLink(link);
    return link;
}

// Returns the table as SQLite should read it and an alias to add when the statement writes none.
// The alias is needed because columns are qualified by the Oracle name: KALVO.CLIENTE is stored as
// KALVO__CLIENTE and gets the alias CLIENTE. lastStorage_ and lastFixed_ tell the caller where the
// columns are to be found, and are reset on each call.
std::pair<std::string, std::string> Translator::resolveTable(const std::vector<const Node*>& parts, const std::string& link)
{
    lastStorage_.clear();
    lastFixed_ = nullptr;
    if (!link.empty() && parts.size() == 2) {
        std::string s = upperName(*parts[0]), n = upperName(*parts[1]);
        // DUAL is the same table under any schema, so the qualifier is dropped and no alias is
        // needed.
        if (n == "DUAL" && (isSchema(s) || s == "SYS" || s == "PUBLIC")) {
            lastFixed_ = &dualCols();
            return {"DUAL", ""};
        }
        if (cat_.attachLink) cat_.attachLink(link);
        // The catalog knows a table at a link as "LINK.STORAGE" (storage names hold no dot).
        lastStorage_ = link + "." + storageName(s, n);
        // The link is the name of the attached database, and the stored table is looked up in it.
        return {quoteIdent(link) + "." + sqlName(storageName(s, n)),
                parts[1]->tok->kind == Tok::Quoted ? quoteIdent(n) : sqlName(n)};
    }
    if (parts.size() == 1 && !link.empty() && link != cat_.link) unsupported("database link on a table without its schema");
    if (parts.size() == 1) {
        std::string u = upperName(*parts[0]);
        if (u == "DUAL") {
            lastFixed_ = &dualCols();
            return {"DUAL", ""};
        }
        // A name given by WITH hides a stored table of the same name, and no catalog lookup is
        // made for it.
        if (cteNames_.count(u)) return {written(*parts[0]), ""};
        if (u == "ALL_TAB_COLUMNS") {
            lastFixed_ = &allTabColumnsCols();
            return {kAllTabColumns, u};
        }
        if (cat_.resolveBareTable) {
            auto r = cat_.resolveBareTable(u);
            // Only a stored name that differs from the one written needs replacing and an alias.
            // Otherwise the name goes out as it is.
            if (r && toUpper(*r) != u) {
                lastStorage_ = *r;
                return {sqlName(*r), sqlName(u)};
            }
        }
        lastStorage_ = u;
        return {written(*parts[0]), ""};
    }
    if (parts.size() == 2) {
        std::string s = upperName(*parts[0]), n = upperName(*parts[1]);
        if (n == "DUAL" && (isSchema(s) || s == "SYS" || s == "PUBLIC")) {
            lastFixed_ = &dualCols();
            return {"DUAL", ""};
        }
        if (n == "ALL_TAB_COLUMNS" && (s == "SYS" || s == "PUBLIC")) {
            lastFixed_ = &allTabColumnsCols();
            return {kAllTabColumns, n};
        }
        lastStorage_ = storageName(s, n);
        return {sqlName(storageName(s, n)), parts[1]->tok->kind == Tok::Quoted ? quoteIdent(n) : sqlName(n)};
    }
    unsupported("table name with more than two parts");
}

// Reads one FROM item with its alias, and records it in the current scope for the column lookups
// that follow. i ends on the node after the alias. `dml` tells that this is the target of INSERT,
// UPDATE or DELETE.
std::string Translator::tableRef(const Nodes& v, std::size_t& i, std::size_t e, bool dml, FromInfo& info)
{
    if (i >= e) throw Error(903, "invalid table name");
    const Node& n = v[i];
    std::string r = n.lead, table, implicit;
    Source src;
    if (n.kind == Node::Paren) {
        Expr ex;
        paren(n, ex);
        table = ex.text;
        // The columns are those the sub-select just translated left behind, so they are copied
        // before anything else is read.
        if (isSubquery(n)) {
            src.cols = selectCols_;
            src.known = selectColsKnown_;
        }
        ++i;
    } else if (isNameTok(n) && !(n.tok->kind == Tok::Identifier && (isKeyword(*n.tok) || endsTableRef(n)))) {
        auto parts = partsOf(v, i, e);
        const std::string link = linkAt(v, i, e);
        auto res = resolveTable(parts, link);
        table = res.first;
        implicit = res.second;
        // Without an alias the item is known by the last part of its name, as Oracle qualifies
        // columns; an alias found below replaces this.
        src.alias = upperName(*parts.back());
        if (lastFixed_) {
            src.cols = *lastFixed_;
            src.known = true;
        } else if (!lastStorage_.empty() && cat_.tableColumns) {
            // An empty answer from the catalog means that the table is unknown, not that it has no
            // columns.
            for (auto& c : cat_.tableColumns(lastStorage_)) src.cols.push_back({c.name, hintOfType(c.type), true});
            src.known = !src.cols.empty();
        }
    } else {
        throw Error(903, "invalid table name");
    }
    r += table;
    if (i < e && isOp(v[i], "@")) unsupported("database link (@)");
    if (i < e && (isKw(v[i], "PIVOT") || isKw(v[i], "UNPIVOT"))) unsupported(v[i].tok->upper());
    if (i < e && isKw(v[i], "SAMPLE")) unsupported("SAMPLE");
    std::string alias;
    if (i + 1 < e && isKw(v[i], "AS") && isNameTok(v[i + 1])) {
        r += v[i].lead + "AS" + v[i + 1].lead + written(v[i + 1]);
        alias = written(v[i + 1]);
        src.alias = upperName(v[i + 1]);
        i += 2;
    } else if (i < e && isNameTok(v[i]) && !(v[i].tok->kind == Tok::Identifier && (isKeyword(*v[i].tok) || endsTableRef(v[i])))) {
        // SQLite takes the alias of a changed table only after AS, whereas in a query the bare
        // form is fine.
        r += v[i].lead + (dml ? "AS " : "") + written(v[i]);
        alias = written(v[i]);
        src.alias = upperName(v[i]);
        ++i;
    } else if (!implicit.empty()) {
        r += (dml ? " AS " : " ") + implicit;
        alias = implicit;
    }
    if (i < e && (isKw(v[i], "PIVOT") || isKw(v[i], "UNPIVOT"))) unsupported(v[i].tok->upper());
    if (!scopes_.empty()) scopes_.back().push_back(std::move(src));
    ++info.refs;
    // Tells the coercion which alias stands for which table, so that it can later judge the
    // columns it wrapped; a sub-select is passed without a table name.
    coercion_.table(alias.empty() ? table : alias,
                    n.kind == Node::Paren ? std::string() : (lastStorage_.find('.') != npos ? lastStorage_ : table));
    info.table = table;
    info.alias = !alias.empty() ? alias : (n.kind == Node::Paren ? std::string() : table);
    return r;
}

// Reads the items in order, so that each ON condition is translated after the tables it joins are
// in scope.
std::string Translator::fromClause(const Nodes& v, std::size_t b, std::size_t e, bool dml, FromInfo& info)
{
    std::string r;
    std::size_t i = b;
    r += tableRef(v, i, e, dml, info);
    while (i < e) {
        const Node& n = v[i];
        if (isOp(n, ",")) {
            r += n.lead + ",";
            ++i;
            r += tableRef(v, i, e, dml, info);
            continue;
        }
        if (isJoinStart(n) || isKw(n, "OUTER")) {
            info.joins = true;
            // Gathers the words before JOIN, such as LEFT OUTER. If they end in anything else,
            // JOIN is missing.
            while (i < e && !isKw(v[i], "JOIN") && (isJoinStart(v[i]) || isKw(v[i], "OUTER"))) {
                r += v[i].lead + v[i].tok->upper();
                ++i;
            }
            if (i >= e || !isKw(v[i], "JOIN")) throw Error(905, "missing keyword (JOIN)");
            r += v[i].lead + "JOIN";
            ++i;
            r += tableRef(v, i, e, dml, info);
            if (i < e && isKw(v[i], "ON")) {
                // The condition runs up to the next comma or join word at the same level.
                std::size_t k = i + 1;
                while (k < e && !isOp(v[k], ",") && !isJoinStart(v[k])) ++k;
                r += v[i].lead + "ON" + expr(v, i + 1, k);
                i = k;
            } else if (i + 1 < e && isKw(v[i], "USING")) {
                r += v[i].lead + "USING" + expr(v, i + 1, i + 2);
                i += 2;
            }
            continue;
        }
        // What is neither a comma nor a join goes through as an expression, and reading stops
        // there.
        r += expr(v, i, e);
        break;
    }
    return r;
}

// ---- column types and Oracle's implicit conversions ------------------------------------------

// The type of a column reference, from the FROM items of its query or of the enclosing ones.
void Translator::columnType(Expr& out, const std::string& qualifier, const std::string& col) const
{
    // The name is stored before the search, so it is there even if no type is found. selectList
    // uses it as the heading and keyLookup to ask for an index.
    out.colName = col;
    // Goes from the innermost query outwards, so that a column of an enclosing query is found only
    // if no nearer item has it.
    for (auto s = scopes_.rbegin(); s != scopes_.rend(); ++s)
        for (const Source& src : *s) {
            if (!qualifier.empty() && src.alias != qualifier) continue;
            for (const SourceCol& c : src.cols)
                if (c.name == col) {
                    out.hint = c.hint;
                    return;
                }
            // A qualifier that matched settles the question. The column is unknown there, and an
            // outer item with the same alias must not answer for it.
            if (!qualifier.empty()) return;
        }
}

// The columns "*" or "T.*" stands for; false when a FROM item's columns are unknown.
bool Translator::starColumns(const std::string& alias, std::vector<SourceCol>& out) const
{
    // Appends to out in the order of the FROM items, which is the order in which a star shows
    // them. A false result may leave part of the columns appended.
    if (scopes_.empty()) return false;
    bool any = false;
    for (const Source& src : scopes_.back()) {
        if (!alias.empty() && src.alias != alias) continue;
        if (!src.known) return false;
        out.insert(out.end(), src.cols.begin(), src.cols.end());
        any = true;
    }
    // False also when the alias matches no item.
    return any;
}

// The column of the single table of an INSERT or UPDATE.
std::string Translator::columnHint(const std::string& column) const
{
    // Reads the last item of the innermost scope, which is the target table because INSERT and
    // UPDATE open a scope for it and sub-selects remove theirs on leaving.
    if (scopes_.empty() || scopes_.back().empty()) return {};
    for (const SourceCol& c : scopes_.back().back().cols)
        if (c.name == column) return c.hint;
    return {};
}

// Hint of each column an INSERT fills: those listed, or all of the table in order.
std::vector<std::string> Translator::targetHints(const Node* list)
{
    std::vector<std::string> r;
    if (scopes_.empty() || scopes_.back().empty()) return r;
    // Without a column list the values fill the table's columns in their declared order.
    if (!list) {
        for (const SourceCol& c : scopes_.back().back().cols) r.push_back(c.hint);
        return r;
    }
    for (auto [s, t] : splitCommas(list->kids, 0, list->kids.size())) {
        // Keeps the last name of the entry, so T.COL is looked up as COL.
        std::string name;
        for (std::size_t k = s; k < t; ++k)
            if (isNameTok(list->kids[k])) name = upperName(list->kids[k]);
        r.push_back(columnHint(name));
    }
    return r;
}

// VALUES (...) of an INSERT: a text going into a DATE column reads in the session date format;
// each value passes its column's check.
std::string Translator::valuesFor(const Node& group, const std::vector<std::string>& targetHints, const std::vector<Fit>& fits)
{
    // Hints and checks go by position. A value beyond the end of either list is written without
    // that treatment.
    const Nodes& g = group.kids;
    auto items = splitCommas(g, 0, g.size());
    std::string r = "(";
    for (std::size_t k = 0; k < items.size(); ++k) {
        auto [s, t] = items[k];
        if (k) r += g[s - 1].lead + ",";
        Expr one;
        std::string value = expr(g, s, t, &one);
        // The date is read first and the check goes around the result. toDate changes only `one`,
        // so when it does nothing the text already translated is used.
        std::string item = k < targetHints.size() && targetHints[k] == "DATE" && toDate(one) ? one.lead + one.text : value;
        r += k < fits.size() ? fitted(item, fits[k]) : item;
    }
    return r + group.closeLead + ")";
}

// A date compared with a text (literal, bind, text column) compares as dates: the text is read
// in the session date format, and a bad text raises instead of matching nothing. LIKE on a
// date matches its text.
void Translator::dateOperands(std::vector<Expr*>& x, const std::vector<const Node*>& at)
{
    // Goes over the units of one expression, with x holding the operands and at the other nodes.
    // It changes operand texts in place, so expr must call it before joining them.
    auto kw = [&](std::size_t k, std::string_view w) { return k < at.size() && at[k] && isKw(*at[k], w); };
    auto chainAt = [&](std::size_t k) { return k < x.size() ? x[k] : nullptr; };
    for (std::size_t k = 1; k < x.size(); ++k) {
        if (!at[k]) continue;
        if (isCmpOp(at[k])) {
            Expr* l = chainAt(k - 1);
            Expr* r = chainAt(k + 1);
            if (!l || !r) continue;
            // One side known as a date converts the other. toDate itself leaves dates and numbers
            // alone, so two dates stay as they are.
            if (l->hint == "DATE") toDate(*r);
            else if (r->hint == "DATE") toDate(*l);
            continue;
        }
        bool between = kw(k, "BETWEEN"), in = kw(k, "IN"), like = kw(k, "LIKE");
        if (!between && !in && !like) continue;
        // As in expr, a leading NOT at position 0 makes the index wrap, and the test below
        // discards it.
        std::size_t a = kw(k - 1, "NOT") ? k - 2 : k - 1;
        Expr* lhs = a < k ? chainAt(a) : nullptr;
        if (!lhs || lhs->hint != "DATE") continue;
        // LIKE needs text on its left, so here the date is converted and not the pattern.
        if (like) {
            lhs->text = asText(lhs->text, "DATE");
            lhs->hint = "VARCHAR2";
        } else if (between) {
            if (Expr* lo = chainAt(k + 1)) toDate(*lo);
            if (Expr* hi = chainAt(k + 3); hi && kw(k + 2, "AND")) toDate(*hi);
        } else if (Expr* list = chainAt(k + 1); list && list->group && !list->numList) {
            // The list was translated as one text, in which single items can no longer be
            // converted. It is therefore built again from its nodes, item by item.
            const Node& g = *list->group;
            std::string r = "(";
            auto items = splitCommas(g.kids, 0, g.kids.size());
            for (std::size_t n = 0; n < items.size(); ++n) {
                if (n) r += g.kids[items[n].first - 1].lead + ",";
                Expr one;
                std::string item = expr(g.kids, items[n].first, items[n].second, &one);
                r += toDate(one) ? one.lead + one.text : item;
            }
            list->text = r + g.closeLead + ")";
        }
    }
}

// Functions written differently in SQLite: CAST to or from dates, WM_CONCAT, LISTAGG.
bool Translator::special(const std::string& u, const Node& call, const Nodes& v, std::size_t& i, std::size_t e,
                         Expr& out)
{
    // Returns false to have the name treated as an ordinary call; out is filled only on true. It
    // may move i past clauses that follow the call, such as WITHIN GROUP.
    const Nodes& g = call.kids;
    if (u == "CAST") {
        std::size_t as = npos;
        for (std::size_t k = 0; k < g.size() && as == npos; ++k)
            if (isKw(g[k], "AS")) as = k;
        if (as == npos || as == 0 || as + 1 >= g.size() || g[as + 1].kind != Node::Atom) return false;
        std::string type = g[as + 1].tok->upper();
        Expr one;
        std::string value = expr(g, 0, as, &one);
        if (type == "DATE" || type == "TIMESTAMP") {
            // A value already known as a date is only put in parentheses, while others are read
            // with the session's format.
            out.text = one.hint == "DATE" ? "(" + value + ")" : "ORA_DATEVAL(" + value + ")";
            out.hint = "DATE";
            return true;
        }
        std::string hint = hintOfType(type);
        // A date cast to text has to show the session's format and not the stored number.
        if (hint == "VARCHAR2" && one.hint == "DATE") {
            out.text = asText(value, "DATE");
            out.hint = hint;
            return true;
        }
        // The other casts exist in SQLite too, so the inside is translated as one argument, AS and
        // the type included.
        std::vector<Expr> list;
        out.text = "CAST" + call.lead + args(call, list);
        out.hint = hint;
        return true;
    }
    if (u == "WM_CONCAT") {
        // the values as Oracle's text, separated by commas
        bool distinct = !g.empty() && (isKw(g[0], "DISTINCT") || isKw(g[0], "UNIQUE"));
        std::size_t s = distinct ? 1 : 0;
        if (s >= g.size()) throw Error(938, "not enough arguments for function (WM_CONCAT)");
        Expr one;
        std::string value = expr(g, s, g.size(), &one);
        std::string text = asText(value, one.text.empty() ? "" : one.hint);
        // SQLite allows DISTINCT in an aggregate only with a single argument, so the separator is
        // left out there; group_concat uses a comma by itself.
        out.text = distinct ? "group_concat(DISTINCT " + text + ")" : "group_concat(" + text + ", ',')";
        out.hint = "VARCHAR2";
        if (i < e && isKw(v[i], "OVER")) unsupported("WM_CONCAT ... OVER");
        return true;
    }
    if (u == "LISTAGG") {
        bool distinct = !g.empty() && isKw(g[0], "DISTINCT");
        // One or two arguments: the value and the separator. DISTINCT is skipped first, as it
        // belongs to neither.
        auto items = splitCommas(g, distinct ? 1 : 0, g.size());
        if (g.empty() || items.size() > 2 || items[0].first >= items[0].second)
            throw Error(909, "invalid number of arguments (LISTAGG)");
        Expr one;
        std::string value = expr(g, items[0].first, items[0].second, &one);
        std::string sep = items.size() == 2 ? expr(g, items[1].first, items[1].second) : std::string("NULL");
        // The first character tells whether duplicates go, and one letter per sort key follows.
        // The keys are passed as further arguments in the same order.
        std::string flags = distinct ? "U" : "-", keys;
        if (i + 2 < e && isKw(v[i], "WITHIN") && isKw(v[i + 1], "GROUP") && v[i + 2].kind == Node::Paren) {
            const Nodes& o = v[i + 2].kids;
            if (o.size() < 3 || !isKw(o[0], "ORDER") || !isKw(o[1], "BY"))
                throw Error(924, "missing BY keyword (WITHIN GROUP (ORDER BY ...))");
            for (auto [s, t] : splitCommas(o, 2, o.size())) {
                // The key ends where its direction or null order begins; only what comes before is
                // an expression.
                std::size_t x = s;
                while (x < t && !isKw(o[x], "ASC") && !isKw(o[x], "DESC") && !isKw(o[x], "NULLS")) ++x;
                if (x == s) throw Error(936, "missing expression (WITHIN GROUP)");
                bool desc = false, nullsFirst = false, nullsLast = false;
                for (std::size_t y = x; y < t; ++y) {
                    desc = desc || isKw(o[y], "DESC");
                    if (isKw(o[y], "FIRST")) nullsFirst = true;
                    if (isKw(o[y], "LAST")) nullsLast = true;
                }
                // Capital letters stand for Oracle's usual place of nulls, last when ascending and
                // first when descending; small letters for the opposite. ORDER BY NOME DESC gives
                // D, with NULLS LAST it gives d.
                flags += desc ? (nullsLast ? 'd' : 'D') : (nullsFirst ? 'a' : 'A');
                keys += ", " + expr(o, s, x);
            }
            i += 3;
        }
        if (i < e && isKw(v[i], "OVER")) unsupported("LISTAGG ... OVER");
        out.text = "ORA_LISTAGG(" + asText(value, one.text.empty() ? "" : one.hint) + ", " + sep + ", '" + flags + "'" +
                   keys + ")";
        out.hint = "VARCHAR2";
        return true;
    }
    return false;
}

// ---- old-style outer joins -------------------------------------------------------------------

// The FROM item of the current query that has an unqualified column ("" when none or unknown).
std::string Translator::ownerOf(const std::string& column) const
{
    // Takes the first item of the current query that has the column. Enclosing queries are not
    // asked, since only this query's tables can be joined here.
    if (scopes_.empty()) return {};
    for (const Source& src : scopes_.back())
        for (const SourceCol& c : src.cols)
            if (c.name == column) return src.alias;
    return {};
}

// Aliases a condition reads: those marked (+) and the others (sub-selects not included).
void Translator::outerRefs(const Nodes& v, std::set<std::string>& marked, std::set<std::string>& other) const
{
    // The loop has no step of its own, because partsOf moves i by as many nodes as the name has.
    for (std::size_t i = 0; i < v.size();) {
        const Node& n = v[i];
        if (n.kind != Node::Atom) {
            if (!isSubquery(n)) outerRefs(n.kids, marked, other);
            ++i;
            continue;
        }
        if (!isNameTok(n) || (n.tok->kind == Tok::Identifier && isKeyword(*n.tok)) || (i > 0 && isOp(v[i - 1], "."))) {
            ++i;
            continue;
        }
        auto parts = partsOf(v, i, v.size());
        bool mark = i < v.size() && isOuterMark(v[i]);
        // i now stands on the argument list, which the next turn searches as a group.
        if (i < v.size() && v[i].kind == Node::Paren && !mark) continue;   // a function: its arguments next
        std::string alias;
        // The part before the column is its table, also in SCHEMA.TABLE.COLUMN.
        if (parts.size() >= 2) alias = upperName(*parts[parts.size() - 2]);
        else alias = ownerOf(upperName(*parts[0]));
        if (mark) {
            // Without a known owner it cannot be told which table is the optional one.
            if (alias.empty()) unsupported("(+) on a column not qualified by its table");
            marked.insert(alias);
            ++i;
        } else if (!alias.empty()) {
            other.insert(alias);
        }
    }
}

// "FROM A, B WHERE A.X = B.X (+) AND B.Y (+) = 'K'": B is optional. The inner items keep their
// order; each optional item follows as LEFT JOIN ... ON its marked conditions, after the items
// those conditions read. The rest of the condition stays in WHERE (returned in `rest`).
std::string Translator::outerJoins(const Nodes& v, std::size_t fb, std::size_t fe, std::size_t wb, std::size_t we,
                                   FromInfo& info, Nodes& rest)
{
    // deps are the items that must stand to the left of this one, because its ON condition reads
    // them. on holds its conditions with the marks removed.
    struct Item {
        std::string text, alias;
        bool outer = false, placed = false;
        std::set<std::string> deps;
        std::vector<Nodes> on;
    };
    std::vector<Item> items;
    // Reads the comma list of tables. tableRef puts each one in scope, from which its alias is
    // taken, and so ownerOf can place unqualified columns later.
    for (std::size_t i = fb;;) {
        std::size_t before = scopes_.back().size();
        Item it;
        it.text = tableRef(v, i, fe, false, info);
        if (scopes_.back().size() > before) it.alias = scopes_.back().back().alias;
        items.push_back(std::move(it));
        if (i < fe && isOp(v[i], ",")) {
            ++i;
            continue;
        }
        if (i < fe && (isJoinStart(v[i]) || isKw(v[i], "OUTER") || isKw(v[i], "ON")))
            throw Error(25156, "old style outer join (+) cannot be used with ANSI joins");
        if (i < fe) throw Error(933, "SQL command not properly ended");
        break;
    }
    info.joins = true;
    for (std::size_t k = wb; k < we; ++k)
        if (isKw(v[k], "OR")) throw Error(1719, "outer join operator (+) not allowed in operand of OR or IN");
    // conjuncts at the top level (the AND of BETWEEN belongs to it)
    std::vector<std::pair<std::size_t, std::size_t>> conj;
    // One AND node of the original, used again between the conditions that stay in WHERE.
    const Node* andNode = nullptr;
    std::size_t s = wb;
    bool between = false;
    for (std::size_t k = wb; k < we; ++k) {
        // The first AND after BETWEEN joins its bounds and does not end the condition.
        if (isKw(v[k], "BETWEEN")) between = true;
        else if (isKw(v[k], "AND")) {
            if (between) {
                between = false;
                continue;
            }
            conj.emplace_back(s, k);
            andNode = &v[k];
            s = k + 1;
        }
    }
    conj.emplace_back(s, we);
    auto keep = [&](const Nodes& src, std::size_t b, std::size_t e) {
        if (!rest.empty() && andNode) rest.push_back(*andNode);
        rest.insert(rest.end(), src.begin() + std::ptrdiff_t(b), src.begin() + std::ptrdiff_t(e));
    };
    for (auto [b, e] : conj) {
        // Conditions without a mark filter the joined rows and so stay in WHERE. Moved into ON
        // they would let unmatched rows through.
        if (!hasOuterMarks(v, b, e)) {
            keep(v, b, e);
            continue;
        }
        if (hasOr(v, b, e)) throw Error(1719, "outer join operator (+) not allowed in operand of OR or IN");
        std::set<std::string> marked, other;
        Nodes part(v.begin() + std::ptrdiff_t(b), v.begin() + std::ptrdiff_t(e));
        // A condition makes its marked table optional, and only one table can be meant by it.
        outerRefs(part, marked, other);
        if (marked.empty()) unsupported("(+) after something other than a column");
        if (marked.size() > 1) throw Error(1468, "a predicate may reference only one outer-joined table");
        auto it = std::find_if(items.begin(), items.end(), [&](const Item& x) { return x.alias == *marked.begin(); });
        if (it == items.end()) unsupported("(+) on a table outside the FROM clause");
        it->outer = true;
        // Only tables of this FROM clause are waited for. An alias of an enclosing query is
        // available anyway, and waiting for it would never end.
        for (auto& o : other)
            if (o != it->alias && std::any_of(items.begin(), items.end(), [&](const Item& x) { return x.alias == o; }))
                it->deps.insert(o);
        it->on.push_back(withoutMarks(v, b, e));
    }
    std::string r;
    std::set<std::string> placed;
    // Adds an item to the text and marks its alias as available to the conditions of later items.
    auto place = [&](Item& it, std::string text) {
        r += text;
        it.placed = true;
        placed.insert(it.alias);
    };
    // Tables without a mark lead, in their original order, so that the optional ones can be joined
    // to them.
    for (auto& it : items)
        if (!it.outer) place(it, (r.empty() ? "" : ",") + it.text);
    if (r.empty()) {
        // every item marked: the first leads when it depends on no other, its conditions filter it
        Item& first = items.front();
        // If even the first table depends on another marked one, there is no table to start from.
        if (!first.deps.empty()) throw Error(1416, "two tables cannot be outer-joined to each other");
        for (auto& c : first.on) keep(c, 0, c.size());
        place(first, first.text);
    }
    auto trimmed = [](std::string t) {
        std::size_t f = t.find_first_not_of(" \t\r\n");
        return f == npos ? std::string() : t.substr(f);
    };
    // Repeats until a pass places nothing: each table goes in once the tables it depends on are
    // there. The example above gives FROM A LEFT JOIN B ON A.X = B.X AND B.Y = 'K'. std::includes
    // needs sorted input, which the sets provide.
    for (bool progress = true; progress;) {
        progress = false;
        for (auto& it : items) {
            if (it.placed || !std::includes(placed.begin(), placed.end(), it.deps.begin(), it.deps.end())) continue;
            std::string on;
            for (auto& c : it.on) on += (on.empty() ? "" : " AND ") + trimmed(expr(c, 0, c.size()));
            place(it, " LEFT JOIN" + it.text + " ON " + on);
            progress = true;
        }
    }
    // What could not be placed waits for itself through other tables.
    for (auto& it : items)
        if (!it.placed) throw Error(1416, "two tables cannot be outer-joined to each other");
    return r;
}

// Columns of an INSERT list or an UPDATE tuple, without qualifiers.
std::string Translator::bareColumns(const Node& g)
{
    // SQLite accepts no qualifier in a column list, so (T.A, T.B) is written (A, B). Commas and
    // anything else are copied.
    std::string r = "(";
    const Nodes& k = g.kids;
    std::size_t i = 0;
    while (i < k.size()) {
        if (isNameTok(k[i])) r += lastPart(k, i, k.size());
        else {
            r += k[i].lead + atomText(k[i]);
            ++i;
        }
    }
    return r + g.closeLead + ")";
}

std::string Translator::lastPart(const Nodes& v, std::size_t& i, std::size_t e)
{
    std::string lead = v[i].lead;
    auto parts = partsOf(v, i, e);
    return lead + written(*parts.back());
}

// ---- DML -------------------------------------------------------------------------------------

std::string Translator::insert(const Nodes& v, std::size_t e)
{
    if (e < 2 || !isKw(v[1], "INTO")) {
        if (e >= 2 && (isKw(v[1], "ALL") || isKw(v[1], "FIRST"))) unsupported("INSERT ALL");
        throw Error(925, "missing INTO keyword");
    }
    std::string r = v[0].lead + "INSERT" + v[1].lead + "INTO";
    std::size_t i = 2;
    FromInfo info;
    ScopeGuard scope(scopes_);
    r += tableRef(v, i, e, true, info);
    // Copied at once, as a table named in the values or in the SELECT would overwrite it.
    const std::string target = lastStorage_;
    const Node* columns = nullptr;
    // A group right after the table is the column list, unless it holds a query, which then
    // supplies the rows.
    if (i < e && v[i].kind == Node::Paren && !(!v[i].kids.empty() && (isKw(v[i].kids[0], "SELECT") || isKw(v[i].kids[0], "WITH")))) {
        columns = &v[i];
        r += v[i].lead + bareColumns(v[i]);
        ++i;
    }
    for (std::size_t k = i; k < e; ++k)
        if (isKw(v[k], "RETURNING") || isKw(v[k], "RETURN")) unsupported("RETURNING");
    // Each value is checked as its column takes it (SQLite would number a null key itself and
    // store a text of any length, a number of any precision).
    const std::vector<Fit> fits = insertFits(target, columns);
    const bool checked = std::any_of(fits.begin(), fits.end(), [](const Fit& f) { return !f.fn.empty(); });
    if (i + 1 < e && isKw(v[i], "VALUES") && v[i + 1].kind == Node::Paren && !isSubquery(v[i + 1])) {
        // The values are rewritten one by one only if some column is a date or has a check.
        // Otherwise they fall through and are translated as a plain list further down.
        auto hints = targetHints(columns);
        if (std::find(hints.begin(), hints.end(), "DATE") != hints.end() || checked)
            return r + v[i].lead + "VALUES" + v[i + 1].lead + valuesFor(v[i + 1], hints, fits) + expr(v, i + 2, e);
    }
    std::string rows;
    if (i < e && (isKw(v[i], "SELECT") || isKw(v[i], "WITH"))) {
        rows = select(v, i, e, false);
        i = e;
    } else if (i < e && v[i].kind == Node::Paren) {
        // A query in parentheses is written without them, since SQLite expects the SELECT bare
        // after the table.
        rows = v[i].lead + select(v[i].kids, 0, v[i].kids.size(), false) + keepComments(v[i].closeLead);
        ++i;
    } else {
        return r + expr(v, i, e);
    }
    if (checked) rows = " " + fittedRows(rows, fits);
    return r + rows + expr(v, i, e);
}

// The selected rows pass through a named list whose columns are checked.
std::string Translator::fittedRows(const std::string& rows, const std::vector<Fit>& fits)
{
    // Columns are named by position, so the names in the query do not matter. With a check on the
    // first of two columns the result is WITH ORA_FIT_ROWS (C1, C2) AS (...) SELECT
    // ORA_TEXT_FIT(C1, ...), C2 FROM ORA_FIT_ROWS.
    std::string names, out;
    for (std::size_t k = 0; k < fits.size(); ++k) {
        const std::string c = "C" + std::to_string(k + 1);
        names += (k ? ", " : "") + c;
        out += (k ? ", " : "") + fitted(c, fits[k]);
    }
    return "WITH ORA_FIT_ROWS (" + names + ") AS (" + rows + ") SELECT " + out + " FROM ORA_FIT_ROWS";
}

Translator::Fit Translator::columnFit(const std::string& storage, const ColumnDef& column,
                                     const std::optional<IntegerKey>& key, char mode) const
{
    auto literal = [](const std::string& text) {
        std::string q = "'";
        for (char c : text) q += c == '\'' ? std::string("''") : std::string(1, c);
        return q + "'";
    };
    // The storage name is taken apart at its first double underscore to name the column as the
    // user knows it.
    const std::size_t sep = storage.find("__");
    const std::string schema = sep == npos ? std::string() : storage.substr(0, sep);
    const std::string table = sep == npos ? storage : storage.substr(sep + 2);
    const DeclaredType type = parseDeclaredType(column.type);
    if (key && column.name == key->column) {
        const std::string label = (schema.empty() ? "" : schema + ".") + table + "." + column.name;
        // Without a usable precision 18 digits are allowed, the most that the translator accepts
        // for an integer key.
        const long long digits = type.family == DeclaredType::Number && type.bounded ? type.intDigits : 18;
        return {"ORA_KEY", ", " + literal(label) + ", '" + mode + "', " + std::to_string(digits)};
    }
    if (type.family == DeclaredType::Text) {
        // The label has each part in double quotes, as in "KALVO"."CLIENTE"."NOME"; literal then
        // makes a SQL text of it.
        const std::string label = (schema.empty() ? "" : "\"" + schema + "\".") + "\"" + table + "\".\"" + column.name + "\"";
        return {"ORA_TEXT_FIT", ", " + std::to_string(type.length) + (type.bytes ? ", 1, " : ", 0, ") + literal(label)};
    }
    if (type.family == DeclaredType::Number && type.bounded)
        return {"ORA_NUMBER_FIT", ", " + std::to_string(type.intDigits) + ", " + std::to_string(type.scale)};
    return {};
}

// The call goes after the blanks in front of the value, so the spacing stays. A value that is
// empty or all blanks comes back unchanged.
std::string Translator::fitted(const std::string& value, const Fit& fit)
{
    const std::size_t f = value.find_first_not_of(" \t\r\n");
    if (fit.fn.empty() || f == npos) return value;
    return value.substr(0, f) + fit.fn + "(" + value.substr(f) + fit.args + ")";
}

// A column list decides by name; without one, the table's columns are taken in order. If the
// catalog cannot tell them, no value is checked.
std::vector<Translator::Fit> Translator::insertFits(const std::string& storage, const Node* columns)
{
    if (columns) return listFits(storage, *columns, 'I');
    if (storage.empty() || !cat_.tableColumns) return {};
    std::optional<IntegerKey> key;
    if (cat_.integerKey) key = cat_.integerKey(storage);
    std::vector<Fit> fits;
    for (const ColumnDef& c : cat_.tableColumns(storage)) fits.push_back(columnFit(storage, c, key, 'I'));
    return fits;
}

// One entry per name in the list, in its order, so that callers can pair them with values by
// position. Used for the column list of an INSERT and for a tuple in an UPDATE.
std::vector<Translator::Fit> Translator::listFits(const std::string& storage, const Node& list, char mode)
{
    if (storage.empty()) return {};
    std::optional<IntegerKey> key;
    if (cat_.integerKey) key = cat_.integerKey(storage);
    const std::vector<ColumnDef> cols = cat_.tableColumns ? cat_.tableColumns(storage) : std::vector<ColumnDef>();
    std::vector<Fit> fits;
    bool keyFilled = false;
    for (auto [s, t] : splitCommas(list.kids, 0, list.kids.size())) {
        std::string name;
        for (std::size_t m = s; m < t; ++m)
            if (isNameTok(list.kids[m])) name = upperName(list.kids[m]);
        auto c = std::find_if(cols.begin(), cols.end(), [&](const ColumnDef& d) { return d.name == name; });
        fits.push_back(columnFit(storage, c == cols.end() ? ColumnDef{name, ""} : *c, key, mode));
        keyFilled = keyFilled || (key && name == key->column);
    }
    // An INSERT that leaves out a key without a default has to fail as in Oracle. SQLite would
    // choose a row id by itself, so the error is raised during translation. The label turns
    // KALVO__CLIENTE.ID into KALVO.CLIENTE.ID.
    if (mode == 'I' && key && !keyFilled && !key->hasDefault) {
        std::string label = storage + "." + key->column;
        if (auto p = label.find("__"); p != npos) label.replace(p, 2, ".");
        throw Error(1400, "cannot insert NULL into (" + label + ")");
    }
    return fits;
}

// Each assignment is translated by itself, because the target column decides whether the value is
// read as a date and which check it passes.
std::string Translator::update(const Nodes& v, std::size_t e)
{
    std::string r = v[0].lead + "UPDATE";
    std::size_t i = 1;
    FromInfo info;
    ScopeGuard scope(scopes_);
    r += tableRef(v, i, e, true, info);
    // Copied before any sub-select in the assignments can change lastStorage_.
    const std::string storage = lastStorage_;
    std::optional<IntegerKey> key;
    std::vector<ColumnDef> cols;
    if (!storage.empty() && cat_.integerKey) key = cat_.integerKey(storage);
    if (!storage.empty() && cat_.tableColumns) cols = cat_.tableColumns(storage);
    auto fitOf = [&](const std::string& column) {
        auto c = std::find_if(cols.begin(), cols.end(), [&](const ColumnDef& d) { return d.name == column; });
        return columnFit(storage, c == cols.end() ? ColumnDef{column, ""} : *c, key, 'U');
    };
    if (i >= e || !isKw(v[i], "SET")) throw Error(971, "missing SET keyword");
    r += v[i].lead + "SET";
    ++i;
    std::size_t wh = e;
    for (std::size_t k = i; k < e; ++k) {
        // The first WHERE at the top level ends the assignments; without one they run to the end.
        if (isKw(v[k], "WHERE") && wh == e) wh = k;
        if (isKw(v[k], "RETURNING") || isKw(v[k], "RETURN")) unsupported("RETURNING");
    }
    auto items = splitCommas(v, i, wh);
    for (std::size_t k = 0; k < items.size(); ++k) {
        auto [s, t] = items[k];
        if (k) r += v[s - 1].lead + ",";
        if (s >= t) throw Error(936, "missing expression");
        std::size_t p = s;
        std::string target;
        if (v[p].kind == Node::Paren) {
            // (A, B) = (SELECT ...): the selected row passes its columns' checks
            const std::vector<Fit> fits = listFits(storage, v[p], 'U');
            r += v[p].lead + bareColumns(v[p]);
            ++p;
            // Only a tuple set from a sub-select, with at least one checked column, is rewritten.
            // Other forms go on to the plain translation below, with p already past the tuple.
            if (p + 2 == t && isOp(v[p], "=") && isSubquery(v[p + 1]) &&
                std::any_of(fits.begin(), fits.end(), [](const Fit& f) { return !f.fn.empty(); })) {
                const Node& q = v[p + 1];
                r += v[p].lead + "=" + q.lead + "(" + fittedRows(select(q.kids, 0, q.kids.size(), false), fits) +
                     keepComments(q.closeLead) + ")";
                continue;
            }
        } else if (isNameTok(v[p])) {
            // The name is read through a copy of the index, as lastPart reads the same nodes again
            // to write them.
            std::size_t q = p;
            target = upperName(*partsOf(v, q, t).back());
            r += lastPart(v, p, t);
        }
        if (target.empty() || p >= t || !isOp(v[p], "=")) {
            r += expr(v, p, t);
            continue;
        }
        // a DATE column assigned a text reads it in the session date format
        Expr one;
        std::string value = expr(v, p + 1, t, &one);
        // The text read as a date replaces the value before the check is put around it.
        if (columnHint(target) == "DATE" && toDate(one)) value = one.lead + one.text;
        r += v[p].lead + "=" + fitted(value, fitOf(target));
    }
    return r + expr(v, wh, e);
}

std::string Translator::remove(const Nodes& v, std::size_t e)
{
    std::string r = v[0].lead + "DELETE";
    std::size_t i = 1;
    if (i < e && isKw(v[i], "FROM")) {
        r += v[i].lead + "FROM";
        ++i;
    } else {
        // Oracle allows DELETE without FROM, SQLite does not.
        r += " FROM";
    }
    FromInfo info;
    ScopeGuard scope(scopes_);
    r += tableRef(v, i, e, true, info);
    for (std::size_t k = i; k < e; ++k)
        if (isKw(v[k], "RETURNING") || isKw(v[k], "RETURN")) unsupported("RETURNING");
    return r + expr(v, i, e);
}

// ---- DDL -------------------------------------------------------------------------------------

bool Translator::skipStorage(const Nodes& v, std::size_t& i, std::size_t e)
{
    // Recognises physical options that mean nothing to SQLite, and moves i past one of them per
    // call. On false i has not moved and the caller decides what the word is.
    const Node& n = v[i];
    if (isKw(n, "TABLESPACE") && i + 1 < e && isNameTok(v[i + 1])) {
        i += 2;
        return true;
    }
    if (isKw(n, "STORAGE") && i + 1 < e && v[i + 1].kind == Node::Paren) {
        i += 2;
        return true;
    }
    if (n.kind == Node::Atom && n.tok->kind == Tok::Identifier &&
        inList(n.tok->text, {"PCTFREE", "PCTUSED", "INITRANS", "MAXTRANS", "FREELISTS"}) && i + 1 < e &&
        v[i + 1].kind == Node::Atom && v[i + 1].tok->kind == Tok::Number) {
        i += 2;
        return true;
    }
    if (n.kind == Node::Atom && n.tok->kind == Tok::Identifier &&
        inList(n.tok->text, {"LOGGING", "NOLOGGING", "COMPRESS", "NOCOMPRESS", "CACHE", "NOCACHE", "MONITORING",
                             "NOMONITORING", "NOPARALLEL", "ENABLE", "NOROWDEPENDENCIES", "ONLINE"})) {
        ++i;
        return true;
    }
    if (isKw(n, "COMPUTE") && kwAt(v, i + 1, e, "STATISTICS")) {
        i += 2;
        return true;
    }
    if (isKw(n, "USING") && kwAt(v, i + 1, e, "INDEX")) {
        // Only the words USING INDEX are dropped; storage options after them are picked up by
        // later calls. An index defined in place cannot be left out without losing it, so that
        // raises.
        if (i + 2 < e && v[i + 2].kind == Node::Paren) unsupported("USING INDEX (CREATE INDEX ...)");
        i += 2;
        return true;
    }
    return false;
}

namespace {

std::string keyTypeComment(const std::string& oracleType) { return "/*" + oracleType + "*/"; }

// An integer NUMBER(p) (p up to 18 digits: a 64-bit row id holds them).
bool integerNumberType(const Nodes& g, std::size_t k, std::size_t t)
{
    // Accepts NUMBER(10) and NUMBER(10,0). A bare NUMBER, NUMBER(10,2) and NUMBER(19) are refused,
    // because such values may have decimals or not fit the row id.
    if (k >= t || !(isKw(g[k], "NUMBER") || isKw(g[k], "NUMERIC") || isKw(g[k], "DECIMAL"))) return false;
    if (k + 1 >= t || g[k + 1].kind != Node::Paren) return false;
    std::vector<long long> args;
    for (const Node& x : g[k + 1].kids) {
        if (x.kind != Node::Atom) return false;
        if (x.tok->kind == Tok::Number) args.push_back(std::atoll(x.tok->text.c_str()));
        else if (!(x.tok->kind == Tok::Operator && x.tok->text == ",")) return false;
    }
    if (args.empty() || args.size() > 2 || args[0] < 1 || args[0] > 18) return false;
    if (args.size() == 2 && args[1] != 0) return false;
    const std::size_t after = k + 2;
    return after >= t || g[after].kind != Node::Atom || g[after].tok->kind != Tok::Identifier ||
           !(isKw(g[after], "VARYING") || isKw(g[after], "PRECISION"));
}

// The column of a single-column primary key declared as an integer NUMBER(p), upper case; ""
// when the table has none (no key, a key of several columns, another type).
std::string integerKeyOf(const Nodes& g, const std::vector<std::pair<std::size_t, std::size_t>>& defs)
{
    std::vector<std::string> keyCols;
    std::string inlineKey;
    for (auto [s, t] : defs) {
        if (s >= t) return {};
        for (std::size_t k = s; k + 1 < t; ++k) {
            if (!(isKw(g[k], "PRIMARY") && isKw(g[k + 1], "KEY"))) continue;
            // The key is declared either as a constraint of the table, with the column in
            // parentheses, or after the column itself; then the first node of the definition is
            // its name.
            const bool tableConstraint = isKw(g[s], "CONSTRAINT") || isKw(g[s], "PRIMARY");
            if (tableConstraint) {
                if (k + 2 >= t || g[k + 2].kind != Node::Paren) return {};
                const Nodes& cols = g[k + 2].kids;
                if (cols.size() != 1 || !isNameTok(cols[0])) return {};
                keyCols.push_back(upperName(cols[0]));
            } else {
                if (!isNameTok(g[s])) return {};
                keyCols.push_back(upperName(g[s]));
            }
        }
    }
    if (keyCols.size() != 1) return {};
    // Looks up the definition of the key column and tests the type that follows its name.
    for (auto [s, t] : defs)
        if (isNameTok(g[s]) && !isKw(g[s], "CONSTRAINT") && !isKw(g[s], "PRIMARY") && upperName(g[s]) == keyCols[0])
            return integerNumberType(g, s + 1, t) ? keyCols[0] : std::string();
    return {};
}

} // namespace

// Rewrites the column and constraint definitions of CREATE TABLE. Types are kept as declared
// because the engine reads them again later for hints and checks; only the integer key gets
// another type.
std::string Translator::tableDefs(const Nodes& g)
{
    std::string r;
    auto defs = splitCommas(g, 0, g.size());
    static const std::initializer_list<std::string_view> constraintWords = {
        "NOT", "NULL", "PRIMARY", "UNIQUE", "CHECK", "CONSTRAINT", "REFERENCES", "ENABLE", "DISABLE", "USING"};
    const std::string key = integerKeyOf(g, defs);
    for (std::size_t d = 0; d < defs.size(); ++d) {
        auto [s, t] = defs[d];
        if (d) r += g[s - 1].lead + ",";
        if (s >= t) throw Error(904, "invalid identifier (empty column definition)");
        std::size_t k = s;
        // A definition that starts with one of these words is a constraint and has no name or type
        // to read.
        bool tableConstraint = isKw(g[s], "CONSTRAINT") || isKw(g[s], "PRIMARY") || isKw(g[s], "UNIQUE") ||
                               isKw(g[s], "CHECK") || isKw(g[s], "FOREIGN");
        if (!tableConstraint) {
            if (!isNameTok(g[k])) throw Error(904, "invalid identifier");
            r += g[k].lead + written(g[k]);
            const bool isKey = !key.empty() && upperName(g[k]) == key;
            ++k;
            // the declared type, verbatim, its BYTE length semantics before the parentheses
            // (SQLite takes none inside them); CHAR semantics are the engine's own
            std::string type;
            // A type may have several words, so reading goes on until a constraint or DEFAULT
            // begins. A length follows its word directly.
            while (k < t && g[k].kind == Node::Atom && g[k].tok->kind == Tok::Identifier &&
                   !inList(g[k].tok->text, constraintWords) && !isKw(g[k], "DEFAULT")) {
                type += g[k].lead + g[k].tok->text;
                ++k;
                if (k < t && g[k].kind == Node::Paren) {
                    const Nodes& args = g[k].kids;
                    // VARCHAR2(40 BYTE) is stored as VARCHAR2 BYTE(40); for CHAR the word is
                    // simply dropped.
                    if (std::any_of(args.begin(), args.end(), [](const Node& x) { return isKw(x, "BYTE"); }))
                        type += " BYTE";
                    type += g[k].lead + "(";
                    for (auto& x : g[k].kids)
                        if (!(isKw(x, "BYTE") || isKw(x, "CHAR"))) type += x.lead + x.tok->text;
                    type += ")";
                    ++k;
                }
            }
            // The integer key is SQLite's row id; the declared type stays behind in a comment.
            if (isKey) {
                const std::size_t f = type.find_first_not_of(" \t\r\n");
                r += type.substr(0, f) + "INTEGER" + keyTypeComment(type.substr(f));
            } else {
                r += type;
            }
        }
        while (k < t) {
            const Node& n = g[k];
            if (isKw(n, "DEFAULT")) {
                std::size_t m = k + 1;
                while (m < t && !(n.kind == Node::Atom && g[m].kind == Node::Atom && g[m].tok->kind == Tok::Identifier &&
                                  inList(g[m].tok->text, constraintWords)))
                    ++m;
                if (m == k + 1) throw Error(936, "missing expression (DEFAULT)");
                std::string x = expr(g, k + 1, m);
                std::size_t f = x.find_first_not_of(" \t\r\n");
                // SQLite takes an expression as default only in parentheses, so DEFAULT SYSDATE
                // becomes DEFAULT (ORA_SYSDATE()).
                r += n.lead + "DEFAULT (" + (f == npos ? x : x.substr(f)) + ")";
                k = m;
            } else if (isKw(n, "REFERENCES")) {
                r += n.lead + "REFERENCES";
                ++k;
                // The referenced table is written under its storage name. The column list after it
                // is an ordinary group, copied by a later turn of the loop.
                if (k < t && isNameTok(g[k])) {
                    std::string lead = g[k].lead;
                    auto parts = partsOf(g, k, t);
                    r += lead + resolveTable(parts).first;
                }
            } else if (isKw(n, "CHECK") && k + 1 < t) {
                r += n.lead + "CHECK" + expr(g, k + 1, k + 2);
                k += 2;
            } else if (isKw(n, "DISABLE")) {
                unsupported("DISABLE constraint");
            } else if (skipStorage(g, k, t)) {
                continue;
            } else {
                r += n.lead + atomText(n);
                ++k;
            }
        }
    }
    return r;
}

// Handles both a list of definitions and CREATE TABLE ... AS SELECT. Storage options after the
// list are skipped, and others raise rather than being dropped silently.
std::string Translator::createTable(const Nodes& v, std::size_t i, std::size_t e)
{
    if (i >= e || !isNameTok(v[i])) throw Error(903, "invalid table name");
    auto parts = partsOf(v, i, e);
    std::string name = parts.size() == 2 ? resolveTable(parts).first : written(*parts[0]);
    if (parts.size() > 2) unsupported("table name with more than two parts");
    std::string r = "CREATE TABLE " + name;
    if (i < e && isKw(v[i], "AS")) return r + " AS" + select(v, i + 1, e, false);
    if (i >= e || v[i].kind != Node::Paren) throw Error(906, "missing left parenthesis");
    const Node& g = v[i++];
    r += g.lead + "(" + tableDefs(g.kids) + g.closeLead + ")";
    while (i < e) {
        if (skipStorage(v, i, e)) continue;
        if (isKw(v[i], "AS")) return r.substr(0, r.find('(')) + " AS" + select(v, i + 1, e, false);
        unsupported("CREATE TABLE option " + (v[i].kind == Node::Atom ? v[i].tok->upper() : std::string("(...)")));
    }
    return r;
}

std::string Translator::createView(const Nodes& v, std::size_t i, std::size_t e, bool orReplace)
{
    if (i >= e || !isNameTok(v[i])) throw Error(903, "invalid view name");
    auto parts = partsOf(v, i, e);
    if (parts.size() > 2) unsupported("view name with more than two parts");
    // A view gets a storage name like a table, so that resolveTable finds both in the same way.
    std::string name = parts.size() == 2 ? sqlName(storageName(upperName(*parts[0]), upperName(*parts[1]))) : written(*parts[0]);
    std::string cols;
    if (i < e && v[i].kind == Node::Paren) {
        cols = v[i].lead + bareColumns(v[i]);
        ++i;
    }
    if (i >= e || !isKw(v[i], "AS")) throw Error(905, "missing keyword (AS)");
    ++i;
    // WITH READ ONLY / WITH CHECK OPTION at the end: SQLite views are read-only anyway.
    std::size_t end = e;
    // Looks for WITH READ or WITH CHECK at the top level only, so a WITH that opens the query
    // itself is not affected. The query ends where the option begins.
    for (std::size_t k = i; k + 1 < e; ++k)
        if (isKw(v[k], "WITH") && (isKw(v[k + 1], "READ") || isKw(v[k + 1], "CHECK"))) {
            if (isKw(v[k + 1], "CHECK")) unsupported("WITH CHECK OPTION");
            end = k;
            break;
        }
    std::string body = select(v, i, end, false);
    // The statement returns no rows, so hints have no meaning for it.
    out_.columnHints.clear();
    // SQLite has no CREATE OR REPLACE VIEW. The text then holds two statements, and whoever runs
    // it must run both.
    return (orReplace ? "DROP VIEW IF EXISTS " + name + ";\n" : std::string()) + "CREATE VIEW " + name + cols +
           " AS" + body;
}

// The index is named like a table, schema and name joined. Key expressions go through expr, so
// functions in them are rewritten too.
std::string Translator::createIndex(const Nodes& v, std::size_t i, std::size_t e, bool unique)
{
    if (i >= e || !isNameTok(v[i])) throw Error(953, "invalid index name");
    auto parts = partsOf(v, i, e);
    std::string name = parts.size() == 2 ? sqlName(storageName(upperName(*parts[0]), upperName(*parts[1]))) : written(*parts[0]);
    if (i >= e || !isKw(v[i], "ON")) throw Error(969, "missing ON keyword");
    ++i;
    if (i >= e || !isNameTok(v[i])) throw Error(903, "invalid table name");
    auto tparts = partsOf(v, i, e);
    std::string table = resolveTable(tparts).first;
    if (i >= e || v[i].kind != Node::Paren) throw Error(906, "missing left parenthesis");
    std::string cols = "(" + expr(v[i].kids, 0, v[i].kids.size()) + v[i].closeLead + ")";
    ++i;
    while (i < e) {
        if (skipStorage(v, i, e)) continue;
        // The byte order of an index does not change results, so the word is left out.
        if (isKw(v[i], "REVERSE")) { ++i; continue; }
        unsupported("CREATE INDEX option " + (v[i].kind == Node::Atom ? v[i].tok->upper() : std::string("(...)")));
    }
    return std::string("CREATE ") + (unique ? "UNIQUE " : "") + "INDEX " + name + " ON " + table + " " + cols;
}

namespace {
// Reads a number with an optional sign and moves i only if there is one, so a failed call leaves
// the position intact.
bool signedNumber(const Nodes& v, std::size_t& i, std::size_t e, long long& out)
{
    bool neg = false;
    std::size_t k = i;
    if (k < e && (isOp(v[k], "-") || isOp(v[k], "+"))) {
        neg = isOp(v[k], "-");
        ++k;
    }
    if (k >= e || v[k].kind != Node::Atom || v[k].tok->kind != Tok::Number) return false;
    out = std::atoll(v[k].tok->text.c_str());
    if (neg) out = -out;
    i = k + 1;
    return true;
}
} // namespace

// Produces no SQL. The definition is handed over in out_.sequence, under a name in upper case with
// its dots kept, the form that drop and ORA_NEXTVAL use as well.
void Translator::createSequence(const Nodes& v, std::size_t i, std::size_t e)
{
    if (i >= e || !isNameTok(v[i])) throw Error(2277, "invalid sequence name");
    auto parts = partsOf(v, i, e);
    std::string name;
    for (std::size_t k = 0; k < parts.size(); ++k) name += (k ? "." : "") + upperName(*parts[k]);
    out_.sequence.name = name;
    while (i < e) {
        const Node& n = v[i];
        long long num = 0;
        if (isKw(n, "START") && kwAt(v, i + 1, e, "WITH")) {
            i += 2;
            if (!signedNumber(v, i, e, num)) throw Error(936, "missing expression (START WITH)");
            out_.sequence.startWith = num;
        } else if (isKw(n, "INCREMENT") && kwAt(v, i + 1, e, "BY")) {
            i += 2;
            if (!signedNumber(v, i, e, num)) throw Error(936, "missing expression (INCREMENT BY)");
            if (num == 0) throw Error(4002, "INCREMENT must be a nonzero integer");
            out_.sequence.incrementBy = num;
        } else if (n.kind == Node::Atom && n.tok->kind == Tok::Identifier &&
                   inList(n.tok->text, {"MINVALUE", "MAXVALUE", "CACHE"})) {
            // These options need a number, and its absence is an error, but the value is not
            // passed on.
            ++i;
            if (!signedNumber(v, i, e, num)) throw Error(936, "missing expression (" + n.tok->upper() + ")");
        } else if (n.kind == Node::Atom && n.tok->kind == Tok::Identifier &&
                   inList(n.tok->text, {"NOMINVALUE", "NOMAXVALUE", "NOCACHE", "NOCYCLE", "ORDER", "NOORDER"})) {
            ++i;
        } else if (isKw(n, "CYCLE")) {
            unsupported("CYCLE sequence");
        } else {
            unsupported("CREATE SEQUENCE option " + (n.kind == Node::Atom ? n.tok->upper() : std::string("(...)")));
        }
    }
}

std::string Translator::create(const Nodes& v, std::size_t e)
{
    std::size_t i = 1;
    bool orReplace = false, unique = false;
    if (i + 1 < e && isKw(v[i], "OR") && isKw(v[i + 1], "REPLACE")) {
        orReplace = true;
        i += 2;
    }
    while (i < e && (isKw(v[i], "FORCE") || isKw(v[i], "NOFORCE") || isKw(v[i], "EDITIONABLE"))) ++i;
    if (i < e && isKw(v[i], "UNIQUE")) {
        unique = true;
        ++i;
    } else if (i < e && isKw(v[i], "BITMAP")) {
        // SQLite has no bitmap indexes, so the word is dropped and an ordinary index is created.
        ++i;
    }
    if (i >= e) throw Error(901, "invalid CREATE command");
    const Node& what = v[i];
    // Set before the kind is known, since each statement that gets through from here changes the
    // catalog.
    out_.changesCatalog = true;
    if (isKw(what, "TABLE") && !orReplace && !unique) {
        out_.kind = StatementKind::CreateTable;
        return createTable(v, i + 1, e);
    }
    if (isKw(what, "VIEW") && !unique) {
        out_.kind = StatementKind::CreateView;
        return createView(v, i + 1, e, orReplace);
    }
    if (isKw(what, "INDEX") && !orReplace) {
        out_.kind = StatementKind::CreateIndex;
        return createIndex(v, i + 1, e, unique);
    }
    if (isKw(what, "SEQUENCE") && !orReplace && !unique) {
        out_.kind = StatementKind::CreateSequence;
        createSequence(v, i + 1, e);
        // The empty text is intended: run returns early for this kind, and the sequence is created
        // from the Translation.
        return {};
    }
    if (isKw(what, "GLOBAL")) unsupported("CREATE GLOBAL TEMPORARY TABLE");
    unsupported("CREATE " + (what.kind == Node::Atom ? what.tok->upper() : std::string("(...)")));
}

std::string Translator::drop(const Nodes& v, std::size_t e)
{
    if (e < 3) throw Error(950, "invalid DROP option");
    const Node& what = v[1];
    std::size_t i = 2;
    if (!isNameTok(v[i])) throw Error(903, "invalid name");
    auto parts = partsOf(v, i, e);
    out_.kind = StatementKind::Drop;
    out_.changesCatalog = true;
    // Gives views and indexes the storage name under which they were created.
    auto two = [&] {
        if (parts.size() > 2) unsupported("name with more than two parts");
        return parts.size() == 2 ? sqlName(storageName(upperName(*parts[0]), upperName(*parts[1]))) : written(*parts[0]);
    };
    std::string r;
    if (isKw(what, "TABLE")) {
        if (parts.size() > 2) unsupported("table name with more than two parts");
        r = "DROP TABLE " + resolveTable(parts).first;
        while (i < e && (isKw(v[i], "CASCADE") || isKw(v[i], "CONSTRAINTS") || isKw(v[i], "PURGE"))) ++i;
    } else if (isKw(what, "VIEW")) {
        r = "DROP VIEW " + two();
        while (i < e && (isKw(v[i], "CASCADE") || isKw(v[i], "CONSTRAINTS"))) ++i;
    } else if (isKw(what, "INDEX")) {
        r = "DROP INDEX " + two();
    } else if (isKw(what, "SEQUENCE")) {
        std::string name;
        for (std::size_t k = 0; k < parts.size(); ++k) name += (k ? "." : "") + upperName(*parts[k]);
        // A sequence is a row of a table and not an object of SQLite, so dropping it deletes that
        // row. The name is built just as createSequence builds it.
        r = "DELETE FROM ORA_SEQUENCES WHERE NAME = " + quoteStr(name);
    } else {
        unsupported("DROP " + (what.kind == Node::Atom ? what.tok->upper() : std::string("(...)")));
    }
    if (i < e) unsupported("DROP option " + (v[i].kind == Node::Atom ? v[i].tok->upper() : std::string("(...)")));
    return r;
}

// Chooses the translation by the first word and sets the kind of statement. SET ROLE, COMMIT,
// ROLLBACK and ALTER TABLE return early, because they are carried out from the fields of the
// Translation and not from SQL text.
void Translator::run(const Nodes& all, const std::string& tail)
{
    std::size_t e = all.size();
    std::string end = tail;
    // A closing semicolon is removed, but comments around it are kept.
    if (e > 0 && isOp(all[e - 1], ";")) {
        end = keepComments(all[e - 1].lead) + tail;
        --e;
    }
    if (e == 0) throw Error(900, "invalid SQL statement (empty)");
    // Any other semicolon at the top level would mean a second statement.
    for (std::size_t k = 0; k < e; ++k)
        if (isOp(all[k], ";")) throw Error(933, "SQL command not properly ended (;)");
    const Node& first = all[0];
    if (first.kind == Node::Paren || isKw(first, "SELECT") || isKw(first, "WITH")) {
        out_.kind = StatementKind::Select;
        out_.sql = select(all, 0, e, true);
    } else if (first.kind != Node::Atom || first.tok->kind != Tok::Identifier) {
        throw Error(900, "invalid SQL statement");
    } else if (first.tok->is("INSERT")) {
        out_.kind = StatementKind::Insert;
        out_.sql = insert(all, e);
    } else if (first.tok->is("UPDATE")) {
        out_.kind = StatementKind::Update;
        out_.sql = update(all, e);
    } else if (first.tok->is("DELETE")) {
        out_.kind = StatementKind::Delete;
        out_.sql = remove(all, e);
    } else if (first.tok->is("CREATE")) {
        out_.sql = create(all, e);
        if (out_.kind == StatementKind::CreateSequence) return;
    } else if (first.tok->is("DROP")) {
        out_.sql = drop(all, e);
    } else if (first.tok->is("ALTER")) {
        // Runs against the table's stored definition (alter_table.cpp), not as SQLite text.
        const Token* last = all[e - 1].close ? all[e - 1].close : all[e - 1].tok;
        out_.kind = StatementKind::AlterTable;
        out_.changesCatalog = true;
        // Cut from the source without translation, from ALTER to the end of the last token or
        // group. It is checked right away, so that an unsupported form fails here.
        out_.alterText = std::string(src_.substr(first.tok->pos, last->pos + last->len - first.tok->pos));
        checkAlterTable(out_.alterText);
        return;
    } else if (first.tok->is("SET")) {
        if (e < 3 || !isKw(all[1], "ROLE")) unsupported("SET " + (e > 1 && all[1].kind == Node::Atom ? all[1].tok->upper() : std::string()));
        out_.kind = StatementKind::SetRole;
        if (!isNameTok(all[2])) throw Error(1919, "role does not exist");
        out_.role = all[2].tok->text;
        std::size_t i = 3;
        if (i < e && isKw(all[i], "IDENTIFIED")) {
            if (i + 2 >= e || !isKw(all[i + 1], "BY") || all[i + 2].kind != Node::Atom)
                throw Error(988, "missing or invalid password(s)");
            // Takes the single token after BY; more than one role or further words raise below.
            out_.rolePassword = all[i + 2].tok->text;
            i += 3;
        }
        if (i < e) unsupported("SET ROLE with several roles");
        return;
    } else if (first.tok->is("COMMIT") || first.tok->is("ROLLBACK")) {
        bool commit = first.tok->is("COMMIT");
        std::size_t i = 1;
        if (i < e && isKw(all[i], "WORK")) ++i;
        if (i < e) unsupported(commit ? "COMMIT option" : "ROLLBACK TO SAVEPOINT");
        out_.kind = commit ? StatementKind::Commit : StatementKind::Rollback;
        return;
    } else if (first.tok->is("BEGIN") || first.tok->is("DECLARE")) {
        unsupported("PL/SQL block as a SQL statement");
    } else {
        unsupported(first.tok->upper());
    }
    // CREATE and DROP build their text anew and so lose what stood before the first word; its
    // comments are put back here.
    if (first.tok && (first.tok->is("CREATE") || first.tok->is("DROP"))) out_.sql = keepComments(first.lead) + out_.sql;
    out_.sql += end;
}

} // namespace

// Quotes inside the name are doubled, so any name can be written this way: A"B becomes "A""B".
std::string quoteIdent(const std::string& s)
{
    std::string r = "\"";
    for (char c : s) {
        if (c == '"') r += '"';
        r += c;
    }
    return r + "\"";
}

// The name under which a schema's table lives in SQLite, which has no schemas inside a file: kalvo
// and cliente give KALVO__CLIENTE. Both parts are folded, even if the statement quoted them.
std::string storageName(std::string_view schema, std::string_view name)
{
    return toUpper(schema) + "__" + toUpper(name);
}

// Takes the lock, as translations may run in several threads while schemas are being added.
bool isSchema(std::string_view name)
{
    std::lock_guard lk(schemaMutex());
    return schemaSet().count(toUpper(name)) != 0;
}

// Adding a name twice has no effect. Translations that come later treat it as a schema.
void addSchema(std::string_view name)
{
    std::lock_guard lk(schemaMutex());
    schemaSet().insert(toUpper(name));
}

namespace {
// A parameter read as a date wherever it occurs ("ORA_DATEVAL(?2)" each time) is converted once
// at bind instead of at every run of the statement.
void dateParameters(Translation& t)
{
    // Compares two counts for each parameter: how often it occurs at all and how often inside
    // ORA_DATEVAL.
    for (std::size_t n = 1; n <= t.params.size(); ++n) {
        const std::string ref = "?" + std::to_string(n), wrapped = "ORA_DATEVAL(" + ref + ")";
        std::size_t uses = 0, dated = 0;
        // The test of the next character keeps ?1 from being counted inside ?12.
        for (std::size_t p = t.sql.find(ref); p != npos; p = t.sql.find(ref, p + 1))
            if (p + ref.size() >= t.sql.size() || !std::isdigit((unsigned char)t.sql[p + ref.size()])) ++uses;
        for (std::size_t p = t.sql.find(wrapped); p != npos; p = t.sql.find(wrapped, p + 1)) ++dated;
        // If the parameter is also used elsewhere in its plain form, a converted value would be
        // wrong there, so the call stays in the text.
        if (uses == 0 || uses != dated) continue;
        // The search can go on from the same position, because the replacement no longer holds the
        // wrapped form. The position in dateParams counts from 0, as params does.
        for (std::size_t p = t.sql.find(wrapped); p != npos; p = t.sql.find(wrapped, p)) t.sql.replace(p, wrapped.size(), ref);
        t.dateParams.push_back(int(n - 1));
    }
}
} // namespace

// Translates the tokens in [begin, end), which may be a statement inside a block. source must be
// the text the tokens were read from, since headings and ALTER text are cut from it by offset.
Translation translateTokens(const std::vector<Token>& tokens, std::size_t begin, std::size_t end,
                            std::string_view source, const Catalog& catalog)
{
    Translation out;
    end = std::min(end, tokens.size());
    // constructs that cannot be rewritten anywhere in the statement
    for (std::size_t i = begin; i < end; ++i) {
        const Token& t = tokens[i];
        if (t.kind != Tok::Identifier) continue;
        // Finds the next token that is neither blank nor comment, so that a construct is
        // recognised even with a comment between its words.
        std::size_t j = i + 1;
        while (j < end && (tokens[j].kind == Tok::Space || tokens[j].kind == Tok::Comment)) ++j;
        const Token* next = j < end ? &tokens[j] : nullptr;
        if (t.is("CONNECT") && next && next->is("BY")) unsupported("CONNECT BY");
        if (t.is("MERGE") && next && next->is("INTO")) unsupported("MERGE");
        if ((t.is("PIVOT") || t.is("UNPIVOT")) && next && next->isOp("(")) unsupported(t.upper());
    }
    Translator tr(source, catalog, out);
    // The order of these calls is fixed: parameters are numbered before the text refers to them,
    // and the coercion is resolved before dateParameters searches the finished text.
    tr.collectParams(tokens, begin, end);
    Nodes nodes;
    std::string trivia;
    std::size_t i = begin;
    // Node::Atom as closer marks the top level, where neither END nor a parenthesis ends the
    // group.
    build(tokens, i, end, Node::Atom, nodes, trivia);
    tr.run(nodes, trivia);
    tr.finish();
    dateParameters(out);
    return out;
}

Translation translate(std::string_view oracleSql, const Catalog& catalog)
{
    auto tokens = tokenize(oracleSql);
    return translateTokens(tokens, 0, tokens.size(), oracleSql, catalog);
}

std::string declaredKeyType(const std::string& createSql)
{
    constexpr std::string_view mark = "INTEGER/*";
    const std::size_t p = createSql.find(mark);
    if (p == std::string::npos) return {};
    const std::size_t b = p + mark.size(), e = createSql.find("*/", b);
    return e == std::string::npos ? std::string() : createSql.substr(b, e - b);
}

} // namespace engine
