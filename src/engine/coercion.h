#pragma once
// Comparisons of a value with a number. Oracle compares a text with a number as numbers; SQLite
// compares them as texts unless the other side is made numeric ("(x)+0"), which also keeps the
// planner off any index on x. A column gets that coercion only when it is declared as text (or
// its type is unknown): the decision waits until the statement's tables are known.
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

struct Catalog;

class NumericCoercion {
public:
    // The markers are control characters; a statement that holds one itself (a literal, say)
    // gets every column coerced at once, as if no type were known.
    explicit NumericCoercion(std::string_view source);
    // Text of a side compared with a number: an expression is coerced at once, a column waits
    // behind a marker.
    std::string wrap(const std::string& text, bool column);
    // A table of the statement under its alias; an empty storage name for a sub-select.
    void table(const std::string& alias, const std::string& storageTable);
    // The statement's text with every marker replaced by its column, coerced or not.
    std::string resolve(const std::string& sql, const Catalog& catalog) const;

private:
    bool numericColumn(const std::string& column, const Catalog& catalog) const;
    std::vector<std::string> columns_;                 // column text per marker
    std::multimap<std::string, std::string> aliases_;  // upper alias -> storage name ("" derived)
    bool derived_ = false;                             // a sub-select or unknown table in FROM
    bool immediate_ = false;                           // the source holds a marker character
};

// Whether a declared type stores numbers (NUMBER, INTEGER, FLOAT, DATE, ...).
bool isNumericDeclType(const std::string& declType);

} // namespace engine
