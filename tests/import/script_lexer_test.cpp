/*
 * Feeds short scripts to tokenize and compares the outcome as text, so that one table row holds a
 * whole token list. Two helpers make that text, one through token_display and one from the line
 * numbers alone, and a failed call is checked by its one error string. The later tests pin
 * token_display, display_quoted and display_float by themselves, since the earlier tables rest on
 * their exact spelling.
 */
#include "import/script_lexer.h"

#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

namespace kr::import {
namespace {

// The tokens as the parser's messages show them, one space apart, the final
// Eof left out.
std::string shown(const std::vector<Token>& tokens) {
    std::string out;
    // Written as i + 1 < size() because the size is unsigned: size() - 1 would wrap round for an
    // empty list. For a/b the list holds four tokens with Eof, so three are shown.
    for (std::size_t i = 0; i + 1 < tokens.size(); ++i) {
        out += (i == 0 ? "" : " ") + token_display(tokens[i]);
    }
    return out;
}

// The line of each token, Eof included.
std::string lines(const std::vector<Token>& tokens) {
    std::string out;
    for (const Token& t : tokens) {
        // An empty text marks the first number, which works because std::to_string never returns
        // an empty one.
        out += (out.empty() ? "" : " ") + std::to_string(t.line);
    }
    return out;
}

TEST(ScriptLexer, CutsTextsIntoTokens) {
    struct Case {
        const char* text;
        const char* tokens;
    };
    const Case kCases[] = {
        {"", ""},
        {" \t\r\n // only a comment\n/* and\nanother */", ""},
        // Variables: "::" and a ":" before a letter join the name.
        {"%a::b:c", R"(Var("%a::b:c"))"},
        {"%a:1", R"(Var("%a") Sym(":") Int(1))"},
        {"$pref::Audio::channelVolume", R"(Var("$pref::Audio::channelVolume"))"},
        {"$_x $:y", R"(Var("$_x") Var("$:y"))"},
        {"$= % %= $x", R"(Sym("$=") Sym("%") Sym("%=") Var("$x"))"},
        {"a%b a % b 5%2",
         R"(Ident("a") Var("%b") Ident("a") Sym("%") Ident("b") Int(5) Sym("%") Int(2))"},
        // Keywords are case-sensitive; "switch$" only without a space.
        {"switch$ switch $x", R"(Sym("switch$") Sym("switch") Var("$x"))"},
        {"If spc SPC datablock new_x",
         R"(Ident("If") Ident("spc") Sym("SPC") Sym("datablock") Ident("new_x"))"},
        // Numbers.
        {"0x1F 0XfF 0x0000000001 0xFFFFFFFF", "Int(31) Int(255) Int(1) Int(4294967295)"},
        {"007 4294967295 4294967296", "Int(7) Int(4294967295) Float(4294967296.0)"},
        {"1e3 .5 1.25 2E-2 3e+1", "Float(1000.0) Float(0.5) Float(1.25) Float(0.02) Float(30.0)"},
        {"1.e3", R"(Int(1) Sym(".") Ident("e3"))"},
        {"1e 1e+ 1.", R"(Int(1) Ident("e") Int(1) Ident("e") Sym("+") Int(1) Sym("."))"},
        {"a.5", R"(Ident("a") Float(0.5))"},
        {"1e-400", "Float(0.0)"},
        // Strings and their escapes.
        {R"("a\n\r\t\"\\\'\q" 'tag')", R"(Str("a\n\r\t\"\\'q") Tagged("tag"))"},
        {R"("\x41\x+9\xff")", "Str(\"A\\t\xC3\xBF\")"},
        {R"("\c0\c1\c2\c3\c4\c5\c6\c7\c8\c9\cr\cp\co")",
         R"(Str("\u{2}\u{3}\u{4}\u{5}\u{6}\u{7}\u{b}\u{c}\u{e}\u{f}\u{f}\u{10}\u{11}"))"},
        {"\"\xC3\xA9\"", "Str(\"\xC3\xA9\")"},
        // Symbols: the longest first.
        {"!$= <<= >>= :: == != <= >= && || << >> += -= *= /=",
         R"(Sym("!$=") Sym("<<=") Sym(">>=") Sym("::") Sym("==") Sym("!=") Sym("<=") Sym(">=") )"
         R"(Sym("&&") Sym("||") Sym("<<") Sym(">>") Sym("+=") Sym("-=") Sym("*=") Sym("/="))"},
        {"&= |= ^= ++ -- + - * / ^ & | ~ ! < > = . , ; : ? ( ) [ ] { } @",
         R"(Sym("&=") Sym("|=") Sym("^=") Sym("++") Sym("--") Sym("+") Sym("-") Sym("*") )"
         R"(Sym("/") Sym("^") Sym("&") Sym("|") Sym("~") Sym("!") Sym("<") Sym(">") Sym("=") )"
         R"x(Sym(".") Sym(",") Sym(";") Sym(":") Sym("?") Sym("(") Sym(")") Sym("[") Sym("]") )x"
         R"(Sym("{") Sym("}") Sym("@"))"},
        {"a/b /*/ still a comment */ c", R"(Ident("a") Sym("/") Ident("b") Ident("c"))"},
        {"x /* never closed", R"(Ident("x"))"},
        {"x // to the end", R"(Ident("x"))"},
        // The vertical tab and the ideographic space are White_Space.
        {"a\vb\xE3\x80\x80"
         "c",
         R"(Ident("a") Ident("b") Ident("c"))"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto tokens = tokenize(c.text);
        ASSERT_TRUE(tokens.ok()) << tokens.error();
        EXPECT_EQ(shown(*tokens), c.tokens);
        // shown() drops the last token without looking at it, so only this check proves that it
        // was Eof.
        EXPECT_EQ(token_display(tokens->back()), "Eof");
    }
}

TEST(ScriptLexer, FailsWithTheLineAndOneMessage) {
    struct Case {
        std::string text;
        std::string error;
    };
    const Case kCases[] = {
        {"a\n  # b", "line 2: unexpected character '#'"},
        {"$ x", "line 1: unexpected character '$'"},
        {"\n\n\xC3\xA9", "line 3: unexpected character '\xC3\xA9'"},
        {"\x01", "line 1: unexpected character '\\u{1}'"},
        {"0x", "line 1: bad hex literal"},
        {"0xg", "line 1: bad hex literal"},
        {"\n0x100000000", "line 2: bad hex literal"},
        {"x\n\"ab\ncd", "line 2: unterminated string"},
        {"'ab", "line 1: unterminated string"},
        {"\"ab\\", "line 1: bad escape"},
        {"\"\\x4\"", "line 1: bad \\x escape"},
        {"\"\\x4", "line 1: bad \\x escape"},
        {"\"\\xg1\"", "line 1: bad \\x escape"},
        {"\"a\nb\\cz\"", "line 2: bad \\c escape"},
        {"\"\\c", "line 1: bad \\c escape"},
        {"1e400", "line 1: bad float 1e400"},
        {"\n" + std::string(400, '9'), "line 2: bad number " + std::string(400, '9')},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto tokens = tokenize(c.text);
        ASSERT_FALSE(tokens.ok());
        EXPECT_EQ(tokens.error(), c.error);
    }
}

TEST(ScriptLexer, GivesEachTokenTheLineItStartsOn) {
    struct Case {
        const char* text;
        const char* lines;
    };
    const Case kCases[] = {
        // A string over three lines keeps its first line; the next token is
        // two lines further on.
        {"a\n\"one\ntwo\nthree\" b", "1 2 4 4"},
        {"/* one\ntwo */ a // c\n", "2 3"},
        {"\r\n\r\n", "3"},
        {"\"a\\\nb\" c", "1 2 2"},
        {"x /* never\nclosed", "1 2"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        const auto tokens = tokenize(c.text);
        ASSERT_TRUE(tokens.ok()) << tokens.error();
        EXPECT_EQ(lines(*tokens), c.lines);
    }
    const auto three = tokenize("\"one\ntwo\nthree\"");
    ASSERT_TRUE(three.ok());
    EXPECT_EQ(token_display(three->front()), R"(Str("one\ntwo\nthree"))");
}

TEST(ScriptLexer, TokensCompareByKindAndPayloadNotLine) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // The inner parentheses are needed: the preprocessor would take the commas inside the braces
    // for the macro's own.
    EXPECT_EQ((Token{Token::Sym{"{"}, 1}), (Token{Token::Sym{"{"}, 7}));
    EXPECT_EQ((Token{Token::Eof{}, 1}), (Token{Token::Eof{}, 2}));
    EXPECT_EQ((Token{Token::Float{0.5}, 1}), (Token{Token::Float{0.5}, 1}));
    EXPECT_NE((Token{Token::Int{1}, 1}), (Token{Token::Float{1.0}, 1}));
    EXPECT_NE((Token{Token::Ident{"a"}, 1}), (Token{Token::Var{"a"}, 1}));
    EXPECT_NE((Token{Token::Str{"a"}, 1}), (Token{Token::Tagged{"a"}, 1}));
    EXPECT_NE((Token{Token::Sym{"="}, 1}), (Token{Token::Sym{"=="}, 1}));
    // NaN is unequal to itself, so a token holding one doesn't even equal itself. Payloads are
    // compared as doubles and not by their bits.
    const Token not_a_number{Token::Float{nan}, 1};
    EXPECT_FALSE(not_a_number == not_a_number);
    EXPECT_FALSE(not_a_number == (Token{Token::Float{0.0}, 1}));
}

TEST(ScriptLexer, ShowsTokensAsTheParserQuotesThem) {
    EXPECT_EQ(token_display(Token{Token::Int{3}}), "Int(3)");
    EXPECT_EQ(token_display(Token{Token::Sym{"{"}}), R"(Sym("{"))");
    EXPECT_EQ(token_display(Token{Token::Eof{}}), "Eof");
    EXPECT_EQ(token_display(Token{Token::Float{2.5}}), "Float(2.5)");
    EXPECT_EQ(token_display(Token{Token::Tagged{"a\"b"}}), R"(Tagged("a\"b"))");
    // The length 8 is given because the text holds a NUL, at which a plain C string would end,
    // cutting off the four characters after it.
    EXPECT_EQ(display_quoted(std::string("\t\r\n\0\\\"'\x7f", 8)), R"("\t\r\n\0\\\"'\u{7f}")");
}

TEST(ScriptLexer, ShowsFloatsInTheShortestTextThatReadsBack) {
    struct Case {
        double value;
        const char* text;
    };
    // In these rows the plain form runs from 1e-4 up to 1e15, while 1e-5 and 1e16 turn to an
    // exponent. A whole number gets .0 in the plain form only. The sign of -0.0 survives, and
    // 5e-324, the smallest double above zero, needs just one digit.
    const Case kCases[] = {
        {1.0, "1.0"},
        {0.25, "0.25"},
        {0.1, "0.1"},
        {-3.0, "-3.0"},
        {0.0, "0.0"},
        {-0.0, "-0.0"},
        {1e15, "1000000000000000.0"},
        {1e16, "1e16"},
        {-1.5e300, "-1.5e300"},
        {1e-4, "0.0001"},
        {2.5e-5, "2.5e-5"},
        {1e-5, "1e-5"},
        {5e-324, "5e-324"},
        {std::numeric_limits<double>::quiet_NaN(), "NaN"},
        {std::numeric_limits<double>::infinity(), "inf"},
        {-std::numeric_limits<double>::infinity(), "-inf"},
    };
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(display_float(c.value), c.text);
    }
}

}  // namespace
}  // namespace kr::import
