#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "platform/result.h"

// The earlier game's script language, as tokens: the first step of reading
// one of its mission scripts.
namespace kr::import {

struct Token {
    // A name that is not a keyword.
    struct Ident {
        std::string text;
    };
    // A local (%) or global ($) variable, sigil included.
    struct Var {
        std::string text;
    };
    struct Int {
        std::uint32_t value = 0;
    };
    struct Float {
        double value = 0.0;
    };
    // A double-quoted string, escapes resolved.
    struct Str {
        std::string text;
    };
    // A single-quoted (tagged) string, escapes resolved.
    struct Tagged {
        std::string text;
    };
    // An operator, punctuation or keyword, from the lexer's fixed tables.
    struct Sym {
        std::string text;
    };
    struct Eof {};
    using Kind = std::variant<Ident, Var, Int, Float, Str, Tagged, Sym, Eof>;

    Kind kind;
    // The line of the token's first character, from 1.
    std::uint32_t line = 1;
};

// Kinds and payloads equal; the line is never compared, and a NaN float
// equals nothing.
bool operator==(const Token& a, const Token& b);

// A text between double quotes with the display escapes (\" \\ \t \r \n \0,
// other controls as \u{hex}): the form tokens and syntax-tree nodes show
// texts in.
std::string display_quoted(std::string_view text);
// The shortest text that reads back to the same double, with a digit after
// the point (1.0, 0.25), in exponent form from 1e16 and below 1e-4 (1e16,
// 2.5e-5); NaN, inf, -inf.
std::string display_float(double value);
// Int(3), Sym("{"), Eof: the form the parser's messages quote.
std::string token_display(const Token& token);

// The whole token list of a script (UTF-8 text), ending in one Eof, or one
// error text; never a partial list.
Result<std::vector<Token>> tokenize(std::string_view text);

}  // namespace kr::import
