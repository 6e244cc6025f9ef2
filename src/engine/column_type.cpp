/*
 * Turns a declared column type into its family and limits by scanning its tokens: the first one
 * picks the family, the rest give the numbers and flags.
 */
#include "column_type.h"

#include <vector>

#include "lexer.h"

namespace engine {

DeclaredType parseDeclaredType(const std::string& type)
{
    constexpr long long unbounded = 1000;
    DeclaredType ti;
    ti.text = toUpper(type);
    std::vector<Token> t;
    for (auto& x : tokenize(type))
        if (x.kind != Tok::Space && x.kind != Tok::Comment && x.kind != Tok::End) t.push_back(x);
    if (t.empty()) return ti;
    // the numbers in the parentheses ("*" is the largest precision), and whether BYTE is said
    std::vector<long long> args;
    bool bytes = false, minus = false;
    // Only the tokens are looked at, not the parentheses, so BYTE is found in both "VARCHAR2(40
    // BYTE)" and "VARCHAR2 BYTE(40)".
    for (std::size_t k = 1; k < t.size(); ++k) {
        if (t[k].kind == Tok::Number) {
            args.push_back(std::stoll(t[k].text) * (minus ? -1 : 1));
            minus = false;
        } else if (t[k].isOp("*")) {
            args.push_back(38);
        } else if (t[k].isOp("-")) {
            minus = true;
        } else if (t[k].is("BYTE")) {
            bytes = true;
        }
    }
    const Token& base = t[0];
    if (isWord(base, {"VARCHAR2", "VARCHAR", "NVARCHAR2", "CHAR", "NCHAR", "CHARACTER"})) {
        ti.family = DeclaredType::Text;
        // Without a length, the CHAR types hold 1 and the others 4000.
        ti.length = !args.empty() ? args[0] : isWord(base, {"CHAR", "NCHAR", "CHARACTER"}) ? 1 : 4000;
        ti.bytes = bytes && !isWord(base, {"NVARCHAR2", "NCHAR"});
    } else if (isWord(base, {"NUMBER", "NUMERIC", "DECIMAL", "DEC"})) {
        ti.family = DeclaredType::Number;
        if (args.empty()) {
            ti.intDigits = ti.scale = unbounded;
        } else {
            ti.scale = args.size() > 1 ? args[1] : 0;
            // NUMBER(15,2) gives 13 digits before the point and 2 after; NUMBER(5,-2) gives 7 and
            // -2.
            ti.intDigits = args[0] - ti.scale;
            ti.bounded = true;
        }
    } else if (isWord(base, {"INTEGER", "INT", "SMALLINT"})) {
        ti.family = DeclaredType::Number;
        ti.intDigits = 38;
        ti.bounded = true;
    } else if (isWord(base, {"FLOAT", "REAL", "DOUBLE", "BINARY_DOUBLE", "BINARY_FLOAT"})) {
        ti.family = DeclaredType::Number;
        ti.intDigits = ti.scale = unbounded;
    } else if (isWord(base, {"DATE", "TIMESTAMP"})) {
        ti.family = DeclaredType::Date;
    }
    return ti;
}

std::string declaredFromStored(const std::string& stored)
{
    const std::string u = toUpper(stored);
    const std::size_t p = u.find(" BYTE(");
    if (p == std::string::npos) return stored;
    const std::size_t close = u.find(')', p);
    if (close == std::string::npos) return stored;
    // " BYTE(" is 6 long. In "VARCHAR2 BYTE(40)" p is 8 and close is 16, so the 2 characters from
    // 14, "40", are taken, and the text from the closing parenthesis on is kept.
    return stored.substr(0, p) + "(" + stored.substr(p + 6, close - p - 6) + " BYTE" + stored.substr(close);
}

} // namespace engine
