/*
 * Decides which operands of a comparison with a number get SQLite's "+0", in two phases. While a
 * statement is being translated, wrap() coerces at once or leaves a numbered marker in the text,
 * and table() collects the tables in use. resolve() then swaps each marker for its column, left
 * bare only if the catalog shows it to be numeric. The markers index columns_, so the text must go
 * back to the object that made them.
 */
#include "coercion.h"
#include <algorithm>
#include <cctype>
#include "translator.h"

namespace engine {

namespace {

constexpr char kOpen = '\x01', kClose = '\x02';

std::string upper(std::string s)
{
    for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

std::string unquoted(const std::string& s)
{
    if (s.size() >= 2 && s.front() == '"' && s.back() == '"') return s.substr(1, s.size() - 2);
    return s;
}

} // namespace

bool isNumericDeclType(const std::string& declType)
{
    const std::string t = upper(declType);
    if (t.empty()) return false;
    // A type matching both lists counts as text, because this loop returns first.
    for (const char* text : {"CHAR", "CLOB", "TEXT", "BLOB", "RAW", "LONG"})
        if (t.find(text) != std::string::npos) return false;
    for (const char* num : {"NUMBER", "INT", "FLOAT", "DEC", "REAL", "DOUBLE", "NUMERIC", "DATE", "TIMESTAMP"})
        if (t.find(num) != std::string::npos) return true;
    return false;
}

NumericCoercion::NumericCoercion(std::string_view source)
    : immediate_(source.find_first_of(std::string_view("\x01\x02", 2)) != std::string_view::npos)
{
}

std::string NumericCoercion::wrap(const std::string& text, bool column)
{
    if (!column || immediate_) return "(" + text + ")+0";
    // The number between the markers is the index in columns_: the first column becomes \x01, "0",
    // \x02.
    columns_.push_back(text);
    return kOpen + std::to_string(columns_.size() - 1) + kClose;
}

void NumericCoercion::table(const std::string& alias, const std::string& storageTable)
{
    const std::string t = unquoted(storageTable);
    if (t.empty() || t.find_first_of("( ") != std::string::npos) {
        derived_ = true;
        aliases_.emplace(upper(unquoted(alias)), std::string());
        return;
    }
    aliases_.emplace(upper(unquoted(alias)), t);
    // The table answers to its own name as well as to its alias, so T.COL is found even when T has
    // an alias.
    aliases_.emplace(upper(t), t);
}

bool NumericCoercion::numericColumn(const std::string& column, const Catalog& catalog) const
{
    if (!catalog.columnType || column.find('"') != std::string::npos) return false;
    const std::size_t dot = column.rfind('.');
    const std::string name = upper(dot == std::string::npos ? column : column.substr(dot + 1));
    std::vector<std::string> tables;
    if (dot != std::string::npos) {
        auto [a, b] = aliases_.equal_range(upper(column.substr(0, dot)));
        for (auto it = a; it != b; ++it) tables.push_back(it->second);
        if (tables.empty()) return false;
    } else {
        // A bare name may belong to any table of the statement, or to a sub-select's column.
        if (derived_) return false;
        for (const auto& [alias, t] : aliases_) tables.push_back(t);
    }
    bool seen = false;
    for (const std::string& t : tables) {
        if (t.empty()) return false;
        const std::string type = catalog.columnType(t, name);
        // An empty type means the table has no such column. A bare name may still belong to
        // another table, so the search goes on; if no table has it, `seen` stays false and the
        // column is coerced.
        if (type.empty()) {
            if (dot != std::string::npos) return false;   // the alias's table lacks it: unknown
            continue;
        }
        if (!isNumericDeclType(type)) return false;
        seen = true;
    }
    return seen;
}

std::string NumericCoercion::resolve(const std::string& sql, const Catalog& catalog) const
{
    // This also serves a source with marker characters of its own: wrap() then stored nothing, so
    // they are copied untouched.
    if (columns_.empty()) return sql;
    std::vector<int> numeric(columns_.size(), -1);
    std::string out;
    out.reserve(sql.size() + columns_.size() * 4);
    for (std::size_t i = 0; i < sql.size(); ++i) {
        if (sql[i] != kOpen) {
            out += sql[i];
            continue;
        }
        const std::size_t end = sql.find(kClose, i);
        const std::size_t k = std::stoul(sql.substr(i + 1, end - i - 1));
        // -1 means undecided, so a marker that occurs twice is looked up once.
        if (numeric[k] < 0) numeric[k] = numericColumn(columns_[k], catalog) ? 1 : 0;
        out += numeric[k] ? columns_[k] : "(" + columns_[k] + ")+0";
        i = end;
    }
    return out;
}

} // namespace engine
