/*
 * Splits SQL text into a flat list of tokens in one forward pass. Each token keeps its kind, its
 * text and the stretch of source it came from; blanks and comments are tokens too, so the
 * stretches join up without gaps. The text can differ from the source, because enclosing quotes
 * and the colon of a parameter are left out. Unterminated comments, strings and quoted names raise
 * an Oracle-style error. A separate scan finds parameter names inside a comment.
 */
#include "lexer.h"
#include <cctype>
#include "error.h"

namespace engine {

namespace {
// Bytes from 0x80 up count as letters, so an accented UTF-8 name stays one identifier.
bool identStart(unsigned char c) { return std::isalpha(c) || c == '_' || c >= 0x80; }
bool identChar(unsigned char c) { return std::isalnum(c) || c == '_' || c == '$' || c == '#' || c >= 0x80; }
} // namespace

bool Token::is(std::string_view word) const
{
    // A quoted name has another kind, so it does not match a word even when its letters are the
    // same.
    return kind == Tok::Identifier && iequals(text, word);
}

std::string Token::upper() const { return toUpper(text); }

std::string toUpper(std::string_view s)
{
    std::string r(s);
    for (char& c : r)
        if (c >= 'a' && c <= 'z') c = char(c - 'a' + 'A');
    return r;
}

bool iequals(std::string_view a, std::string_view b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::toupper((unsigned char)a[i]) != std::toupper((unsigned char)b[i])) return false;
    return true;
}

bool isWord(const Token& t, std::initializer_list<std::string_view> words)
{
    if (t.kind != Tok::Identifier) return false;
    for (auto w : words)
        if (t.is(w)) return true;
    return false;
}

std::vector<Token> tokenize(std::string_view s)
{
    std::vector<Token> out;
    out.reserve(s.size() / 3 + 4);
    size_t i = 0, n = s.size();
    // The length is i - start, so each branch moves i past the token before pushing.
    auto push = [&](Tok k, std::string text, size_t start) {
        out.push_back(Token{k, std::move(text), start, i - start});
    };
    while (i < n) {
        size_t start = i;
        unsigned char c = (unsigned char)s[i];
        if (std::isspace(c)) {
            while (i < n && std::isspace((unsigned char)s[i])) ++i;
            push(Tok::Space, std::string(s.substr(start, i - start)), start);
        } else if (c == '-' && i + 1 < n && s[i + 1] == '-') {
            while (i < n && s[i] != '\n') ++i;
            push(Tok::Comment, std::string(s.substr(start, i - start)), start);
        } else if (c == '/' && i + 1 < n && s[i + 1] == '*') {
            size_t e = s.find("*/", i + 2);
            if (e == std::string_view::npos) throw Error(oraText(1742, "comment not terminated properly"));
            i = e + 2;
            push(Tok::Comment, std::string(s.substr(start, i - start)), start);
        } else if (c == '\'') {
            std::string text;
            ++i;
            for (;;) {
                if (i >= n) throw Error(oraText(1756, "quoted string not properly terminated"));
                if (s[i] == '\'') {
                    // A doubled quote stands for one quote: 'it''s' gives the 4 characters it's
                    // from 7 of source.
                    if (i + 1 < n && s[i + 1] == '\'') { text += '\''; i += 2; continue; }
                    ++i;
                    break;
                }
                text += s[i++];
            }
            push(Tok::String, std::move(text), start);
        } else if (c == '"') {
            std::string text;
            ++i;
            for (;;) {
                if (i >= n) throw Error(oraText(1740, "missing double quote in identifier"));
                if (s[i] == '"') {
                    if (i + 1 < n && s[i + 1] == '"') { text += '"'; i += 2; continue; }
                    ++i;
                    break;
                }
                text += s[i++];
            }
            push(Tok::Quoted, std::move(text), start);
        } else if (c == ':') {
            if (i + 1 < n && s[i + 1] == ':') {
                i += 2;
                push(Tok::LiteralColon, ":", start);
            } else if (i + 1 < n && s[i + 1] == '=') {
                i += 2;
                push(Tok::Operator, ":=", start);
            } else if (i + 1 < n && (identChar((unsigned char)s[i + 1]))) {
                // Digits may come first, so ":1" is a parameter too.
                ++i;
                while (i < n && identChar((unsigned char)s[i])) ++i;
                push(Tok::Param, std::string(s.substr(start + 1, i - start - 1)), start);
            } else {
                ++i;
                push(Tok::Operator, ":", start);
            }
        } else if (std::isdigit(c) || (c == '.' && i + 1 < n && std::isdigit((unsigned char)s[i + 1]))) {
            while (i < n && std::isdigit((unsigned char)s[i])) ++i;
            // A dot followed by another dot is not part of the number, while "1." keeps its dot.
            if (i < n && s[i] == '.' && !(i + 1 < n && s[i + 1] == '.')) {
                ++i;
                while (i < n && std::isdigit((unsigned char)s[i])) ++i;
            }
            if (i < n && (s[i] == 'e' || s[i] == 'E')) {
                size_t j = i + 1;
                if (j < n && (s[j] == '+' || s[j] == '-')) ++j;
                // The exponent is taken only when a digit follows: "2e-3" is one number, "2e" is
                // the number 2 and the identifier e.
                if (j < n && std::isdigit((unsigned char)s[j])) {
                    i = j;
                    while (i < n && std::isdigit((unsigned char)s[i])) ++i;
                }
            }
            push(Tok::Number, std::string(s.substr(start, i - start)), start);
        } else if (identStart(c)) {
            while (i < n && identChar((unsigned char)s[i])) ++i;
            push(Tok::Identifier, std::string(s.substr(start, i - start)), start);
        } else {
            // Pairs are tried before the single character, so "<=" is not split. A character that
            // fits nothing above becomes a one-character operator rather than an error.
            static const char* two[] = {"||", "<>", "!=", "^=", "<=", ">=", "=>", "**"};
            std::string op(1, char(c));
            for (const char* t : two)
                if (i + 1 < n && s[i] == t[0] && s[i + 1] == t[1]) { op = t; break; }
            i += op.size();
            push(Tok::Operator, std::move(op), start);
        }
    }
    // Closes the list even for empty input, so a reader finds a stop mark at the end.
    out.push_back(Token{Tok::End, {}, n, 0});
    return out;
}

// Names come back in order with repeats, under the colon rules of tokenize: "::" and ":=" start no
// parameter.
std::vector<std::string> paramsInComment(std::string_view c)
{
    std::vector<std::string> names;
    size_t n = c.size();
    for (size_t i = 0; i < n; ++i) {
        if (c[i] != ':') continue;
        if (i + 1 < n && c[i + 1] == ':') { ++i; continue; }
        if (i + 1 < n && c[i + 1] == '=') continue;
        size_t j = i + 1;
        while (j < n && identChar((unsigned char)c[j])) ++j;
        if (j > i + 1) names.emplace_back(c.substr(i + 1, j - i - 1));
        // Leaves i on the last character used, since the loop adds one.
        i = j - 1;
    }
    return names;
}

} // namespace engine
