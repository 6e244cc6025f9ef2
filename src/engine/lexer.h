#pragma once
// Tokenizer of the Oracle dialect the system writes (SQL and PL/SQL blocks).
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

enum class Tok {
    Identifier,   // unquoted name; text as written
    Quoted,       // "double quoted" name; text without quotes, "" unescaped
    Number,       // 12, 1.5, .5, 1e3
    String,       // 'literal'; text without quotes, '' unescaped
    Param,        // :name or :1 ; text = name without colon
    Operator,     // ( ) , ; . + - * / || = <> != ^= < > <= >= := => % @
    Comment,      // -- ... or /* ... */ ; text = whole comment as written
    Space,        // blanks and line breaks as written
    LiteralColon, // "::" in the source, standing for one ':'
    End
};

struct Token {
    Tok kind;
    std::string text;   // see Tok
    std::size_t pos;    // offset in the source
    std::size_t len;    // length in the source
    // Case-insensitive keyword test for identifiers.
    bool is(std::string_view word) const;
    bool isOp(std::string_view op) const { return kind == Tok::Operator && text == op; }
    std::string upper() const;
};

// Splits the whole text. Throws engine::Error on an unterminated string or comment.
std::vector<Token> tokenize(std::string_view sql);

// Parameter names found inside a comment ("-- where x = :x" counts :x, as the old engine did).
std::vector<std::string> paramsInComment(std::string_view comment);

std::string toUpper(std::string_view s);   // ASCII
bool iequals(std::string_view a, std::string_view b);
// An identifier that is one of `words` (case-insensitive).
bool isWord(const Token& t, std::initializer_list<std::string_view> words);

} // namespace engine
