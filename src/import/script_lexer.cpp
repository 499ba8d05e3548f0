#include "import/script_lexer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>
#include <type_traits>

#include "platform/decimal_text.h"
#include "platform/utf8.h"
#include "ron/error.h"

namespace kr::import {

namespace {

// Delivered as Sym, compared case-sensitively; "switch$" is made from
// "switch" and a "$" right after it.
constexpr std::array<std::string_view, 22> kKeywords = {
    "function", "package", "datablock", "new",  "if",  "else",    "while",  "for",
    "do",       "switch",  "switch$",   "case", "or",  "default", "return", "break",
    "continue", "true",    "false",     "SPC",  "TAB", "NL",
};

// Tried in this order, the first that matches wins: the longer symbols come
// before the ones they begin with.
constexpr std::array<std::string_view, 48> kSymbols = {
    "!$=", "<<=", ">>=", "::", "==", "!=", "<=", ">=", "&&", "||", "<<", ">>",
    "+=",  "-=",  "*=",  "/=", "%=", "&=", "|=", "^=", "++", "--", "$=", "+",
    "-",   "*",   "/",   "%",  "^",  "&",  "|",  "~",  "!",  "<",  ">",  "=",
    ".",   ",",   ";",   ":",  "?",  "(",  ")",  "[",  "]",  "{",  "}",  "@",
};

// The earlier game's text colours, \c0 to \c9: the controls that are not
// tab, line feed or carriage return.
constexpr std::array<char32_t, 10> kColourCodes = {0x02, 0x03, 0x04, 0x05, 0x06,
                                                   0x07, 0x0B, 0x0C, 0x0E, 0x0F};

bool is_ascii_letter(char32_t c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
bool is_digit(char32_t c) {
    return c >= '0' && c <= '9';
}
bool is_name_start(char32_t c) {
    return is_ascii_letter(c) || c == '_';
}
bool is_name_char(char32_t c) {
    return is_name_start(c) || is_digit(c);
}
int hex_value(char32_t c) {
    if (is_digit(c)) {
        return static_cast<int>(c - '0');
    }
    if (c >= 'a' && c <= 'f') {
        return static_cast<int>(c - 'a') + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return static_cast<int>(c - 'A') + 10;
    }
    return -1;
}

std::string line_error(std::uint32_t line, std::string_view message) {
    return "line " + std::to_string(line) + ": " + std::string(message);
}

// One pass over the code points of one script; the first error stops it.
class Lexer {
public:
    explicit Lexer(std::string_view text) {
        cps_.reserve(text.size());
        for (std::size_t i = 0; i < text.size();) {
            const Decoded d = decode_utf8(text, i);
            cps_.push_back(d.cp);
            i += d.len;
        }
    }

    Result<std::vector<Token>> run() {
        while (pos_ < cps_.size()) {
            const char32_t c = cps_[pos_];
            if (is_white_space(c)) {
                if (c == '\n') {
                    ++line_;
                }
                ++pos_;
            } else if (c == '/' && at(pos_ + 1) == '/') {
                while (pos_ < cps_.size() && cps_[pos_] != '\n') {
                    ++pos_;
                }
            } else if (c == '/' && at(pos_ + 1) == '*') {
                skip_block_comment();
            } else if ((c == '$' || c == '%') &&
                       (is_name_start(at(pos_ + 1)) || at(pos_ + 1) == ':')) {
                lex_variable();
            } else if (is_name_start(c)) {
                lex_name();
            } else if (is_digit(c) || (c == '.' && is_digit(at(pos_ + 1)))) {
                KR_CHECK(lex_number());
            } else if (c == '"' || c == '\'') {
                KR_CHECK(lex_string(c));
            } else {
                KR_CHECK(lex_symbol());
            }
        }
        push(Token::Eof{}, line_);
        return std::move(tokens_);
    }

private:
    // The code point at i, or 0 past the end (0 starts nothing here).
    char32_t at(std::size_t i) const { return i < cps_.size() ? cps_[i] : 0; }

    std::string slice(std::size_t begin, std::size_t end) const {
        std::string out;
        out.reserve(end - begin);
        for (std::size_t i = begin; i < end; ++i) {
            append_utf8(out, cps_[i]);
        }
        return out;
    }

    void push(Token::Kind kind, std::uint32_t line) {
        tokens_.push_back(Token{std::move(kind), line});
    }

    // An unclosed comment runs to the end of the text, whose line the Eof
    // then carries.
    void skip_block_comment() {
        pos_ += 2;
        while (pos_ < cps_.size() && !(cps_[pos_] == '*' && at(pos_ + 1) == '/')) {
            if (cps_[pos_] == '\n') {
                ++line_;
            }
            ++pos_;
        }
        if (pos_ < cps_.size()) {
            pos_ += 2;
        }
    }

    // A name of letters, digits and "_", joined by "::" or by a ":" before a
    // letter or "_" ($pref::Audio::channelVolume, %a::b:c).
    void lex_variable() {
        const std::size_t begin = pos_;
        ++pos_;
        while (pos_ < cps_.size()) {
            const char32_t c = cps_[pos_];
            if (is_name_char(c)) {
                ++pos_;
            } else if (c == ':' && at(pos_ + 1) == ':') {
                pos_ += 2;
            } else if (c == ':' && is_name_start(at(pos_ + 1))) {
                ++pos_;
            } else {
                break;
            }
        }
        push(Token::Var{slice(begin, pos_)}, line_);
    }

    void lex_name() {
        const std::size_t begin = pos_;
        while (pos_ < cps_.size() && is_name_char(cps_[pos_])) {
            ++pos_;
        }
        std::string name = slice(begin, pos_);
        if (name == "switch" && at(pos_) == '$') {
            ++pos_;
            name += '$';
        }
        for (const std::string_view keyword : kKeywords) {
            if (name == keyword) {
                push(Token::Sym{std::move(name)}, line_);
                return;
            }
        }
        push(Token::Ident{std::move(name)}, line_);
    }

    Status lex_number() {
        if (cps_[pos_] == '0' && (at(pos_ + 1) == 'x' || at(pos_ + 1) == 'X')) {
            return lex_hex();
        }
        // Only ASCII digits, signs, "." and "e" make up the text, one byte
        // each, so the parts' offsets in it are code-point counts.
        const std::size_t begin = pos_;
        skip_digits();
        const std::size_t int_end = pos_;
        std::size_t frac_end = pos_;
        if (at(pos_) == '.' && is_digit(at(pos_ + 1))) {
            ++pos_;
            skip_digits();
            frac_end = pos_;
        }
        std::size_t exp_begin = pos_;
        if (at(pos_) == 'e' || at(pos_) == 'E') {
            const char32_t next = at(pos_ + 1);
            if (is_digit(next) || ((next == '+' || next == '-') && is_digit(at(pos_ + 2)))) {
                exp_begin = pos_ + 1;
                pos_ += 2;
                skip_digits();
            }
        }
        const bool is_float = pos_ != int_end;
        const std::string text = slice(begin, pos_);
        const char* first = text.data();
        const char* last = first + text.size();
        if (!is_float) {
            std::uint32_t value = 0;
            if (const auto r = std::from_chars(first, last, value);
                r.ec == std::errc{} && r.ptr == last) {
                push(Token::Int{value}, line_);
                return {};
            }
        }
        double value = 0.0;
        const auto r = std::from_chars(first, last, value);
        if (r.ec == std::errc::result_out_of_range) {
            const std::string_view view = text;
            const std::size_t frac_begin = std::min(int_end + 1, frac_end);
            const bool overflow = platform::magnitude_above_one(
                view.substr(0, int_end - begin),
                view.substr(frac_begin - begin, frac_end - frac_begin),
                exp_begin > frac_end ? view.substr(exp_begin - begin) : std::string_view{});
            // A value beyond the doubles is refused, not made an infinity:
            // no script means one. One too small to hold is zero, the
            // nearest double.
            if (!overflow) {
                push(Token::Float{0.0}, line_);
                return {};
            }
        } else if (r.ec == std::errc{} && r.ptr == last) {
            push(Token::Float{value}, line_);
            return {};
        }
        return err(line_error(line_, (is_float ? "bad float " : "bad number ") + text));
    }

    void skip_digits() {
        while (is_digit(at(pos_))) {
            ++pos_;
        }
    }

    // Leading zeros do not count against the 32 bits.
    Status lex_hex() {
        pos_ += 2;
        const std::size_t begin = pos_;
        std::uint64_t value = 0;
        bool too_large = false;
        while (hex_value(at(pos_)) >= 0) {
            if (!too_large) {
                value = value * 16 + static_cast<std::uint64_t>(hex_value(at(pos_)));
                too_large = value > 0xFFFFFFFFu;
            }
            ++pos_;
        }
        if (pos_ == begin || too_large) {
            return err(line_error(line_, "bad hex literal"));
        }
        push(Token::Int{static_cast<std::uint32_t>(value)}, line_);
        return {};
    }

    Status lex_string(char32_t quote) {
        const std::uint32_t first_line = line_;
        ++pos_;
        std::string text;
        while (true) {
            if (pos_ >= cps_.size()) {
                return err(line_error(first_line, "unterminated string"));
            }
            const char32_t c = cps_[pos_];
            if (c == quote) {
                ++pos_;
                break;
            }
            if (c != '\\') {
                if (c == '\n') {
                    ++line_;
                }
                append_utf8(text, c);
                ++pos_;
                continue;
            }
            if (pos_ + 1 >= cps_.size()) {
                return err(line_error(line_, "bad escape"));
            }
            const char32_t e = cps_[pos_ + 1];
            pos_ += 2;
            switch (e) {
                case 'n':
                    text += '\n';
                    break;
                case 'r':
                    text += '\r';
                    break;
                case 't':
                    text += '\t';
                    break;
                case 'x': {
                    const int code = hex_byte();
                    if (code < 0) {
                        return err(line_error(line_, "bad \\x escape"));
                    }
                    append_utf8(text, static_cast<char32_t>(code));
                    pos_ += 2;
                    break;
                }
                case 'c': {
                    const char32_t code = colour_code(at(pos_));
                    if (code == 0) {
                        return err(line_error(line_, "bad \\c escape"));
                    }
                    append_utf8(text, code);
                    ++pos_;
                    break;
                }
                default:
                    if (e == '\n') {
                        ++line_;
                    }
                    append_utf8(text, e);
                    break;
            }
        }
        if (quote == '"') {
            push(Token::Str{std::move(text)}, first_line);
        } else {
            push(Token::Tagged{std::move(text)}, first_line);
        }
        return {};
    }

    // The two characters at the position as an 8-bit hexadecimal number:
    // two digits, or "+" and one digit; -1 when they do not read.
    int hex_byte() const {
        if (pos_ + 2 > cps_.size()) {
            return -1;
        }
        const int high = hex_value(cps_[pos_]);
        const int low = hex_value(cps_[pos_ + 1]);
        if (low < 0) {
            return -1;
        }
        if (cps_[pos_] == '+') {
            return low;
        }
        return high < 0 ? -1 : high * 16 + low;
    }

    // 0 for a character that names no colour.
    static char32_t colour_code(char32_t c) {
        if (is_digit(c)) {
            return kColourCodes[c - '0'];
        }
        switch (c) {
            case 'r':
                return 0x0F;
            case 'p':
                return 0x10;
            case 'o':
                return 0x11;
            default:
                return 0;
        }
    }

    Status lex_symbol() {
        for (const std::string_view symbol : kSymbols) {
            bool matches = true;
            for (std::size_t k = 0; k < symbol.size(); ++k) {
                if (at(pos_ + k) != static_cast<char32_t>(symbol[k])) {
                    matches = false;
                    break;
                }
            }
            if (matches) {
                push(Token::Sym{std::string(symbol)}, line_);
                pos_ += symbol.size();
                return {};
            }
        }
        const std::string quoted = display_quoted(slice(pos_, pos_ + 1));
        return err(line_error(
            line_, "unexpected character '" + quoted.substr(1, quoted.size() - 2) + "'"));
    }

    std::vector<char32_t> cps_;
    std::size_t pos_ = 0;
    std::uint32_t line_ = 1;
    std::vector<Token> tokens_;
};

}  // namespace

bool operator==(const Token& a, const Token& b) {
    if (a.kind.index() != b.kind.index()) {
        return false;
    }
    return std::visit(
        [&](const auto& x) -> bool {
            using T = std::decay_t<decltype(x)>;
            const T& y = std::get<T>(b.kind);
            if constexpr (std::is_same_v<T, Token::Eof>) {
                return true;
            } else if constexpr (std::is_same_v<T, Token::Int> || std::is_same_v<T, Token::Float>) {
                return x.value == y.value;
            } else {
                return x.text == y.text;
            }
        },
        a.kind);
}

std::string display_quoted(std::string_view text) {
    return ron::quote_text(text);
}

std::string display_float(double value) {
    if (std::isnan(value)) {
        return "NaN";
    }
    if (std::isinf(value)) {
        return value < 0 ? "-inf" : "inf";
    }
    char buf[64];
    const double magnitude = std::fabs(value);
    if (magnitude != 0.0 && (magnitude >= 1e16 || magnitude < 1e-4)) {
        // "2.5e-05" from the library becomes 2.5e-5, "1e+16" 1e16.
        const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
        const std::string_view s(buf, static_cast<std::size_t>(r.ptr - buf));
        const std::size_t e = s.find('e');
        std::string out(s.substr(0, e + 1));
        std::string_view exponent = s.substr(e + 1);
        if (exponent.front() == '-') {
            out += '-';
        }
        exponent.remove_prefix(1);
        while (exponent.size() > 1 && exponent.front() == '0') {
            exponent.remove_prefix(1);
        }
        out += exponent;
        return out;
    }
    const auto r = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::fixed);
    std::string out(buf, r.ptr);
    if (out.find('.') == std::string::npos) {
        out += ".0";
    }
    return out;
}

std::string token_display(const Token& token) {
    return std::visit(
        [](const auto& x) -> std::string {
            using T = std::decay_t<decltype(x)>;
            if constexpr (std::is_same_v<T, Token::Ident>) {
                return "Ident(" + display_quoted(x.text) + ")";
            } else if constexpr (std::is_same_v<T, Token::Var>) {
                return "Var(" + display_quoted(x.text) + ")";
            } else if constexpr (std::is_same_v<T, Token::Int>) {
                return "Int(" + std::to_string(x.value) + ")";
            } else if constexpr (std::is_same_v<T, Token::Float>) {
                return "Float(" + display_float(x.value) + ")";
            } else if constexpr (std::is_same_v<T, Token::Str>) {
                return "Str(" + display_quoted(x.text) + ")";
            } else if constexpr (std::is_same_v<T, Token::Tagged>) {
                return "Tagged(" + display_quoted(x.text) + ")";
            } else if constexpr (std::is_same_v<T, Token::Sym>) {
                return "Sym(" + display_quoted(x.text) + ")";
            } else {
                return "Eof";
            }
        },
        token.kind);
}

Result<std::vector<Token>> tokenize(std::string_view text) {
    return Lexer(text).run();
}

}  // namespace kr::import
