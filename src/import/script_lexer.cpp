#include "import/script_lexer.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>
#include <type_traits>

#include "platform/ascii.h"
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

// kSymbols grouped by first character, each group in table order, so a
// symbol is tried only against those that start with the character at hand.
// The symbols of character c are symbols[begin[c]] up to symbols[begin[c + 1]].
struct SymbolGroups {
    std::array<std::string_view, kSymbols.size()> symbols{};
    std::array<std::size_t, 129> begin{};
};

constexpr SymbolGroups group_symbols() {
    SymbolGroups groups;
    std::size_t n = 0;
    for (std::size_t c = 0; c < 128; ++c) {
        groups.begin[c] = n;
        for (const std::string_view symbol : kSymbols) {
            if (static_cast<unsigned char>(symbol.front()) == c) {
                groups.symbols[n++] = symbol;
            }
        }
    }
    groups.begin[128] = n;
    return groups;
}

constexpr SymbolGroups kSymbolGroups = group_symbols();
static_assert(kSymbolGroups.begin[128] == kSymbols.size(), "every symbol starts with ASCII");

// The earlier game's text colours, \c0 to \c9: the controls that are not
// tab, line feed or carriage return.
constexpr std::array<char32_t, 10> kColourCodes = {0x02, 0x03, 0x04, 0x05, 0x06,
                                                   0x07, 0x0B, 0x0C, 0x0E, 0x0F};

bool is_ascii(char c) {
    return static_cast<unsigned char>(c) < 0x80;
}
bool is_name_start(char c) {
    return is_ascii_letter(c) || c == '_';
}

// Most names are no keyword, and most of those differ from each keyword in
// length or first letter before any further comparison.
bool is_keyword(std::string_view name) {
    return std::any_of(kKeywords.begin(), kKeywords.end(), [&](std::string_view keyword) {
        return keyword.size() == name.size() && keyword.front() == name.front() && keyword == name;
    });
}

std::string line_error(std::uint32_t line, std::string_view message) {
    return "line " + std::to_string(line) + ": " + std::string(message);
}

// One pass over the bytes of one script; the first error stops it. Every
// character the rules name is ASCII, and no byte of a longer UTF-8 sequence,
// valid or not, is below 0x80, so the text is read byte by byte and decoded
// only where a byte above 0x7F stands: a blank between tokens, a character
// of a string, or one that starts no token.
class Lexer {
public:
    explicit Lexer(std::string_view text) : text_(text) {
        // A mission script holds about one token to eight bytes; the
        // reserved room a shorter list leaves unused is never touched.
        tokens_.reserve(text.size() / 4 + 1);
    }

    Result<std::vector<Token>> run() {
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (c == '\n') {
                ++line_;
                ++pos_;
            } else if (is_ascii_space(c)) {
                ++pos_;
            } else if (c == '/' && at(pos_ + 1) == '/') {
                pos_ = std::min(text_.find('\n', pos_), text_.size());
            } else if (c == '/' && at(pos_ + 1) == '*') {
                skip_block_comment();
            } else if ((c == '$' || c == '%') &&
                       (is_name_start(at(pos_ + 1)) || at(pos_ + 1) == ':')) {
                lex_variable();
            } else if (is_name_start(c)) {
                lex_name();
            } else if (is_ascii_digit(c) || (c == '.' && is_ascii_digit(at(pos_ + 1)))) {
                KR_CHECK(lex_number());
            } else if (c == '"' || c == '\'') {
                KR_CHECK(lex_string(c));
            } else if (is_ascii(c)) {
                KR_CHECK(lex_symbol());
            } else {
                KR_CHECK(skip_wide_blank());
            }
        }
        push(Token::Eof{}, line_);
        return std::move(tokens_);
    }

private:
    // The byte at i, or 0 past the end (0 starts nothing here).
    char at(std::size_t i) const { return i < text_.size() ? text_[i] : '\0'; }

    std::string_view slice(std::size_t begin, std::size_t end) const {
        return text_.substr(begin, end - begin);
    }

    void push(Token::Kind kind, std::uint32_t line) {
        tokens_.push_back(Token{std::move(kind), line});
    }

    // A name or symbol is copied once, straight into its place in the list:
    // moving a short string there would copy its bytes again.
    template <typename T>
    void push_text(std::string_view text, std::uint32_t line) {
        Token& token = tokens_.emplace_back();
        token.line = line;
        token.kind.emplace<T>().text = text;
    }

    // The character at the position, decoded, put after `out` as UTF-8: an
    // invalid sequence as U+FFFD.
    void take_char(std::string& out) {
        if (is_ascii(text_[pos_])) {
            out += text_[pos_++];
            return;
        }
        const Decoded d = decode_utf8(text_, pos_);
        append_utf8(out, d.cp);
        pos_ += d.len;
    }

    // A blank beyond ASCII (the ideographic space), or the error for the
    // character that starts no token.
    Status skip_wide_blank() {
        const Decoded d = decode_utf8(text_, pos_);
        if (is_white_space(d.cp)) {
            pos_ += d.len;
            return {};
        }
        return unexpected_character();
    }

    Status unexpected_character() {
        std::string character;
        take_char(character);
        const std::string quoted = display_quoted(character);
        return err(line_error(
            line_, "unexpected character '" + quoted.substr(1, quoted.size() - 2) + "'"));
    }

    // An unclosed comment runs to the end of the text, whose line the Eof
    // then carries.
    void skip_block_comment() {
        const std::size_t close = text_.find("*/", pos_ + 2);
        const std::size_t end = close == std::string_view::npos ? text_.size() : close + 2;
        line_ += static_cast<std::uint32_t>(
            std::count(text_.begin() + static_cast<std::ptrdiff_t>(pos_),
                       text_.begin() + static_cast<std::ptrdiff_t>(end), '\n'));
        pos_ = end;
    }

    // A name of letters, digits and "_", joined by "::" or by a ":" before a
    // letter or "_" ($pref::Audio::channelVolume, %a::b:c).
    void lex_variable() {
        const std::size_t begin = pos_;
        ++pos_;
        while (pos_ < text_.size()) {
            const char c = text_[pos_];
            if (is_ascii_word_char(c)) {
                ++pos_;
            } else if (c == ':' && at(pos_ + 1) == ':') {
                pos_ += 2;
            } else if (c == ':' && is_name_start(at(pos_ + 1))) {
                ++pos_;
            } else {
                break;
            }
        }
        push_text<Token::Var>(slice(begin, pos_), line_);
    }

    void lex_name() {
        const std::size_t begin = pos_;
        while (pos_ < text_.size() && is_ascii_word_char(text_[pos_])) {
            ++pos_;
        }
        if (slice(begin, pos_) == "switch" && at(pos_) == '$') {
            ++pos_;
        }
        const std::string_view name = slice(begin, pos_);
        if (is_keyword(name)) {
            push_text<Token::Sym>(name, line_);
        } else {
            push_text<Token::Ident>(name, line_);
        }
    }

    Status lex_number() {
        if (text_[pos_] == '0' && (at(pos_ + 1) == 'x' || at(pos_ + 1) == 'X')) {
            return lex_hex();
        }
        const std::size_t begin = pos_;
        skip_digits();
        const std::size_t int_end = pos_;
        std::size_t frac_end = pos_;
        if (at(pos_) == '.' && is_ascii_digit(at(pos_ + 1))) {
            ++pos_;
            skip_digits();
            frac_end = pos_;
        }
        std::size_t exp_begin = pos_;
        if (at(pos_) == 'e' || at(pos_) == 'E') {
            const char next = at(pos_ + 1);
            if (is_ascii_digit(next) ||
                ((next == '+' || next == '-') && is_ascii_digit(at(pos_ + 2)))) {
                exp_begin = pos_ + 1;
                pos_ += 2;
                skip_digits();
            }
        }
        const bool is_float = pos_ != int_end;
        const std::string_view text = slice(begin, pos_);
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
            const std::size_t frac_begin = std::min(int_end + 1, frac_end);
            const bool overflow = platform::magnitude_above_one(
                slice(begin, int_end), slice(frac_begin, frac_end),
                exp_begin > frac_end ? slice(exp_begin, pos_) : std::string_view{});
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
        return err(
            line_error(line_, (is_float ? "bad float " : "bad number ") + std::string(text)));
    }

    void skip_digits() {
        while (is_ascii_digit(at(pos_))) {
            ++pos_;
        }
    }

    // Leading zeros do not count against the 32 bits.
    Status lex_hex() {
        pos_ += 2;
        const std::size_t begin = pos_;
        std::uint64_t value = 0;
        bool too_large = false;
        while (ascii_hex_value(at(pos_)) >= 0) {
            if (!too_large) {
                value = value * 16 + static_cast<std::uint64_t>(ascii_hex_value(at(pos_)));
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

    Status lex_string(char quote) {
        const std::uint32_t first_line = line_;
        ++pos_;
        std::string text;
        while (true) {
            // A run of ASCII characters that need no care goes in whole.
            const std::size_t run = pos_;
            while (pos_ < text_.size() && is_plain_in_string(text_[pos_], quote)) {
                ++pos_;
            }
            text += slice(run, pos_);
            if (pos_ >= text_.size()) {
                return err(line_error(first_line, "unterminated string"));
            }
            const char c = text_[pos_];
            if (c == quote) {
                ++pos_;
                break;
            }
            if (c != '\\') {
                if (c == '\n') {
                    ++line_;
                }
                take_char(text);
                continue;
            }
            if (pos_ + 1 >= text_.size()) {
                return err(line_error(line_, "bad escape"));
            }
            ++pos_;
            switch (text_[pos_]) {
                case 'n':
                    text += '\n';
                    ++pos_;
                    break;
                case 'r':
                    text += '\r';
                    ++pos_;
                    break;
                case 't':
                    text += '\t';
                    ++pos_;
                    break;
                case 'x': {
                    ++pos_;
                    const int code = hex_byte();
                    if (code < 0) {
                        return err(line_error(line_, "bad \\x escape"));
                    }
                    append_utf8(text, static_cast<char32_t>(code));
                    pos_ += 2;
                    break;
                }
                case 'c': {
                    ++pos_;
                    const char32_t code = colour_code(at(pos_));
                    if (code == 0) {
                        return err(line_error(line_, "bad \\c escape"));
                    }
                    append_utf8(text, code);
                    ++pos_;
                    break;
                }
                default:
                    if (text_[pos_] == '\n') {
                        ++line_;
                    }
                    take_char(text);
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

    // Not the closing quote, an escape, a line break (which the line count
    // needs) or the start of a longer UTF-8 sequence.
    static bool is_plain_in_string(char c, char quote) {
        return c != quote && c != '\\' && c != '\n' && is_ascii(c);
    }

    // The two characters at the position as an 8-bit hexadecimal number:
    // two digits, or "+" and one digit; -1 when they do not read. A byte of
    // a longer UTF-8 sequence is no digit.
    int hex_byte() const {
        if (pos_ + 2 > text_.size()) {
            return -1;
        }
        const int high = ascii_hex_value(text_[pos_]);
        const int low = ascii_hex_value(text_[pos_ + 1]);
        if (low < 0) {
            return -1;
        }
        if (text_[pos_] == '+') {
            return low;
        }
        return high < 0 ? -1 : high * 16 + low;
    }

    // 0 for a character that names no colour.
    static char32_t colour_code(char c) {
        if (is_ascii_digit(c)) {
            return kColourCodes[static_cast<std::size_t>(c - '0')];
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

    // At an ASCII character.
    Status lex_symbol() {
        const std::string_view rest = text_.substr(pos_);
        const auto first = static_cast<unsigned char>(rest.front());
        for (std::size_t i = kSymbolGroups.begin[first]; i < kSymbolGroups.begin[first + 1]; ++i) {
            const std::string_view symbol = kSymbolGroups.symbols[i];
            if (rest.starts_with(symbol)) {
                push_text<Token::Sym>(symbol, line_);
                pos_ += symbol.size();
                return {};
            }
        }
        return unexpected_character();
    }

    std::string_view text_;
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
