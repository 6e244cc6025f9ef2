/*
 * Checks how SQL text is cut into tokens, above all that a colon counts as a parameter only where
 * it should. A table of statements runs through tokenize, and the parameters, strings and comments
 * found are compared. Further tests cover positions, decoded texts, operators, unterminated
 * literals and the separate search for parameters inside comments.
 */
#include <gtest/gtest.h>
#include "engine/error.h"
#include "engine/lexer.h"

using engine::Tok;

namespace {

struct LexCase {
    const char* sql;
    std::vector<std::string> params;   // Param tokens in order
    int strings;                       // String tokens
    int comments;
};

class LexerParams : public ::testing::TestWithParam<LexCase> {};

} // namespace

TEST_P(LexerParams, FindsParametersOutsideLiterals)
{
    const auto& c = GetParam();
    auto toks = engine::tokenize(c.sql);
    std::vector<std::string> params;
    int strings = 0, comments = 0;
    for (auto& t : toks) {
        if (t.kind == Tok::Param) params.push_back(t.text);
        if (t.kind == Tok::String) ++strings;
        if (t.kind == Tok::Comment) ++comments;
    }
    EXPECT_EQ(params, c.params);
    EXPECT_EQ(strings, c.strings);
    EXPECT_EQ(comments, c.comments);
}

// A doubled quote keeps the string open, so 'it''s :x' is one string and no parameter. A double
// colon is a literal colon, so a::b has none either.
INSTANTIATE_TEST_SUITE_P(Cases, LexerParams, ::testing::Values(
    LexCase{"select * from t where a = :a and b = :B_2", {"a", "B_2"}, 0, 0},
    LexCase{"select ':no' from t where x = :1 and y = :OLD_X", {"1", "OLD_X"}, 1, 0},
    LexCase{"select 'it''s :x' from dual", {}, 1, 0},
    LexCase{"select 1 from dual -- :c in a comment\nwhere 1 = :d", {"d"}, 0, 1},
    LexCase{"select '10::30' , a::b from dual", {}, 1, 0},
    LexCase{"begin :x := f(:y); end;", {"x", "y"}, 0, 0},
    LexCase{"select /*PRG# 6773*/ 1 from dual", {}, 0, 1}));

TEST(Lexer, KeepsSourcePositionsAndTexts)
{
    std::string sql = "SELECT \"Nome Completo\", 'a''b', 1.5e3, .5 FROM KALVO.T /*x*/";
    auto toks = engine::tokenize(sql);
    for (auto& t : toks)
        if (t.kind != Tok::End) {
            // Position and length must stay inside the source, so that a caller can cut the
            // original text with them. The end token is left out of this check.
            ASSERT_LE(t.pos + t.len, sql.size());
        }
    // Quoted names and strings lose their quotes and doubled quotes become one, while comments
    // keep their delimiters and numbers their spelling.
    std::vector<std::pair<Tok, std::string>> want = {
        {Tok::Quoted, "Nome Completo"}, {Tok::String, "a'b"}, {Tok::Number, "1.5e3"}, {Tok::Number, ".5"},
        {Tok::Comment, "/*x*/"}};
    std::vector<std::pair<Tok, std::string>> got;
    for (auto& t : toks)
        if (t.kind == Tok::Quoted || t.kind == Tok::String || t.kind == Tok::Number || t.kind == Tok::Comment)
            got.emplace_back(t.kind, t.text);
    EXPECT_EQ(got, want);
    EXPECT_EQ(toks.back().kind, Tok::End);
}

TEST(Lexer, LiteralColonAndOperators)
{
    auto toks = engine::tokenize("a::b || c <> d != e := f");
    std::vector<std::string> ops;
    for (auto& t : toks)
        if (t.kind == Tok::Operator || t.kind == Tok::LiteralColon) ops.push_back(t.text);
    // The double colon comes out as one colon, and two-character operators stay whole.
    EXPECT_EQ(ops, (std::vector<std::string>{":", "||", "<>", "!=", ":="}));
}

TEST(Lexer, UnterminatedTextsFailClearly)
{
    // Each text opens a string, a comment or a quoted name that does not close before the end.
    for (const char* bad : {"select 'abc from dual", "select /* open", "select \"x from t"}) {
        try {
            engine::tokenize(bad);
            ADD_FAILURE() << bad;
        } catch (const engine::Error& e) {
            EXPECT_EQ(std::string(e.what()).rfind("ORA-", 0), 0u) << e.what();
        }
    }
}

TEST(Lexer, ParamsInsideComments)
{
    // Inside a comment the same colon rules hold: t::x and := give no parameter.
    EXPECT_EQ(engine::paramsInComment("/* where a = :a and b = :b_1, t::x, v := 1 */"),
              (std::vector<std::string>{"a", "b_1"}));
}
